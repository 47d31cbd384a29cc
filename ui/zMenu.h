// ============================================================================
//  zMenu.h - script-defined menus: the module, the registry of live menus,
//  the stack of running menus, and a menu's modal run
//
//  A menu is bound to a menu instance of the menu scripts ("menu.src"); its
//  items are item instances (zMenu_Item.h). The game shell makes the parser,
//  registers its built-ins, starts the module, sets the hooks, then creates
//  and runs menus by name and reads the choice from the option "MENU_ACTION".
//
//  zMenu.cpp       module, registry, binding, item stepping
//  zMenu_Run.cpp   Run, the frame, open/close animation, keys, actions
// ============================================================================
#pragma once

#include "zInput.h"
#include "zScriptBlock.h"
#include "zString.h"

#include <cstddef>
#include <vector>

class zCMenuItem;
class zCRenderCamera;
class zCScriptParser;
class zCSoundFX;
class zCView;
class zCViewWindow;
class zCWorld;

// The script block of a menu instance: the menu class of the menu scripts
// declares exactly these members in this order.
struct zTMenuBlock {
    zSTRINGSLOT     backgroundPicture;      //   0
    zSTRINGSLOT     backgroundWorld;        //  16
    int32_t         windowX, windowY;       //  32
    int32_t         windowWidth, windowHeight;  // 40
    float           openScale;              //  48
    int32_t         windowAlpha;            //  52
    zSTRINGSLOT     musicThemeName;         //  56
    int32_t         timerInterval;          //  72
    zSTRINGSLOT     itemNames[20];          //  76
    int32_t         menuFlags;              // 396
    int32_t         initialItem;            // 400
};
static_assert(sizeof(zTMenuBlock) == 404);
static_assert(offsetof(zTMenuBlock, itemNames) == 76);
static_assert(offsetof(zTMenuBlock, menuFlags) == 396);

enum {
    zMENU_MAX_ITEMS         = 20,
    zMENU_FLAG_CLOSE_CALLER = 2,            // menuFlags: the caller closes its window meanwhile
};

// Binds an engine block to a script instance of the menu parser after
// checking that the instance's class has the block's size; a mismatch is
// reported with the class and both sizes, and nothing is bound.
bool zMenuBindBlock(zTEXT name, void* block, int blockSize, const char* reporter);

// Calls a script function of the menu parser without arguments (symbol index;
// 0 is none) and gives its int result, 0 without one.
int zMenuCallScript(int function);

class zCMenu : public zCInputCallback {
public:
                    zCMenu();
                    ~zCMenu() override;                         // items released, unregistered

    // ---- Module ---------------------------------------------------------------------------------------------
    static void     CreateParser();
    static void     Startup();                                  // parses and links "menu.src"
    static zCScriptParser* GetParser();
    static zCMenu*  Create(const zTEXT& name);                  // registered or new; never null
    static zCMenu*  GetByName(const zTEXT& name);
    static zCMenu*  GetActive();
    static const char* GetIntroFileName() { return "intro.dat"; }
    static int      GetRegistryCount();
    static void     ResetState();                               // tests: parser, registry, stack, hooks

    static void     (*enterHook)();
    static void     (*leaveHook)();
    static void     (*renderHook)();
    static zCWorld* world;
    static zCRenderCamera* camera;
    static zCSoundFX* s_browseSound;
    static zCSoundFX* s_selectSound;
    static zCSoundFX* s_escSound;

    // ---- The menu ----------------------------------------------------------------------------------------------
    virtual int     Run();                                      // 1: ended with a selection
    virtual void    Enter();
    virtual void    Leave();
    virtual void    Render();
    virtual void    HandleFrame();
    virtual void    ScreenInit();
    virtual void    ScreenDone();
    virtual int     HandleSelection();
    virtual int     ExecCommand(int action, const zTEXT& parameter, zCMenuItem* item);
    virtual void    SetByScript(const zTEXT& name);
    virtual void    OnSelection() {}
    virtual int     HandleCustomAction(const zTEXT&) { return 1; }
    int             HandleEvent(int key) override;
    static void     RenderScreen();                             // the menu frame without the hook

    const zTEXT&    GetName() const { return name; }
    void            SetName(const zTEXT& text);                 // upper case
    const zTEXT&    GetWorldName() const { return block.backgroundWorld.Get(); }
    void            NextItem();
    void            PreviousItem();
    void            ClearEvents();

    zTMenuBlock&    GetBlock() { return block; }
    int             GetItemCount() const { return int(items.size()); }
    zCMenuItem*     GetItem(int i) const { return i >= 0 && i < int(items.size()) ? items[size_t(i)] : nullptr; }
    zCMenuItem*     GetCurrentItem() const { return GetItem(currentItem); }
    int             GetCurrentIndex() const { return currentItem; }
    int             GetEvent(int i) const { return i >= 0 && i < 9 ? events[i] : 0; }
    int             GetRunState() const { return runState; }
    zCViewWindow*   GetWindow() const { return window; }
    float           GetOpenFraction() const { return openFraction; }
    int             IsScreenClosed() const { return screenClosed; }

protected:
    void            Register();
    void            Unregister();
    void            CallEventFunctions(int& result);
    void            ApplyWindowOpening();
    void            StepItem(int direction);
    void            Play(zCSoundFX* sound);

    zTMenuBlock     block;
    int             runState = 0;
    zCViewWindow*   window = nullptr;
    int             currentItem = 1;
    int             events[9] = {};
    int             timer = 0;
    float           openFraction = 0.0f;
    zTEXT           name = "MENU_UNDEFINED";
    std::vector<zCMenuItem*> items;
    int             screenClosed = 1;
    int             registered = 0;
};
