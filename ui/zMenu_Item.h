// ============================================================================
//  zMenu_Item.h - menu items: views bound to item instances of the menu
//  scripts, made by name through a factory that reads the item type
//
//  zCMenuItem        the base: text or picture, open/close animation, glow
//  zCMenuItemText    type 1
//  zCMenuItemSlider  type 2: a float option between 0 and 1 (zMenu_Item_Kinds.cpp)
//  zCMenuItemInput   type 3: a text option
//  zCListBox         type 5: one of the "|"-ended choices of its language line
//  zCMenuItemButton  type 6: a two-state toggle
//
//  Items are registered by name and shared: Create gives the registered item
//  with one more reference, Release drops one and deletes the item at zero.
// ============================================================================
#pragma once

#include "zInput.h"
#include "zScriptBlock.h"
#include "zView.h"

#include <cstddef>

class zCBitmapFont;

// The script block of an item instance: the item class of the menu scripts
// declares exactly these members in this order.
struct zTMenuItemBlock {
    zSTRINGSLOT     fontName;               //   0
    zSTRINGSLOT     texts[10];              //  16
    zSTRINGSLOT     backgroundPicture;      // 176
    zSTRINGSLOT     alphaFunctionName;      // 192
    int32_t         alpha;                  // 208
    int32_t         itemType;               // 212
    int32_t         selectActions[5];       // 216
    zSTRINGSLOT     selectActionParams[5];  // 236
    zSTRINGSLOT     optionName;             // 316
    int32_t         eventFunctions[9];      // 332
    int32_t         reserved1;              // 368
    int32_t         startX, startY;         // 372
    int32_t         posX, posY;             // 380
    int32_t         textX, textY;           // 388
    int32_t         effectAnchorX, effectAnchorY;   // 396
    int32_t         width, height;          // 404
    int32_t         reserved2;              // 412
    int32_t         itemFlags;              // 416
    float           userFloats[2];          // 420
    zSTRINGSLOT     userTexts[2];           // 428
};
static_assert(sizeof(zTMenuItemBlock) == 460);
static_assert(offsetof(zTMenuItemBlock, selectActionParams) == 236);
static_assert(offsetof(zTMenuItemBlock, eventFunctions) == 332);
static_assert(offsetof(zTMenuItemBlock, itemFlags) == 416);
static_assert(offsetof(zTMenuItemBlock, userTexts) == 428);

enum {
    zMENU_ITEM_TEXT     = 1,
    zMENU_ITEM_SLIDER   = 2,
    zMENU_ITEM_INPUT    = 3,
    zMENU_ITEM_LISTBOX  = 5,
    zMENU_ITEM_BUTTON   = 6,
};

// Item flags.
enum {
    zMENU_ITEM_KEYED        = 0x03,     // either bit: blitted with colour keying
    zMENU_ITEM_SELECTABLE   = 0x04,
    zMENU_ITEM_MOVES_IN     = 0x08,     // moves from (startX, startY) while opening
    zMENU_ITEM_CENTERED     = 0x10,
    zMENU_ITEM_FIT_EFFECT   = 0x20,
    zMENU_ITEM_DISABLED     = 0x40,
};

// Where an effect vob goes: the item's rectangle and the anchor point in
// screen pixels. The host back-projects them through the menu camera at
// depth 500, turns and fits the emitter, all inside the vob's movement bracket.
struct zTMenuEffectPlace {
    int             x1, y1, x2, y2;         // the item's screen rectangle
    int             anchorX, anchorY;       // the anchor pixel
    int             fitToItem;              // item flag 0x20
};

// What items ask of the menu world and the particle effects; the layer that
// owns them installs it (zCMenuItem::effectHost). Used only while
// zCMenu::world is set.
class zCMenuEffectHost {
public:
    virtual         ~zCMenuEffectHost() = default;
    virtual int     GetRenderedFrames() = 0;                    // the world's render frame count
    virtual int     CreateEffectVob(const zTEXT& emitterName) = 0;  // effect + vob in the world; its ID, 0 none
    virtual int     HoldsVob(int vobID) = 0;
    virtual void    RemoveVob(int vobID) = 0;
    virtual void    PlaceEffectVob(int vobID, const zTMenuEffectPlace& place) = 0;
};

class zCMenuItem : public zCView, public zCInputCallback {
public:
                    zCMenuItem();
                    ~zCMenuItem() override;                     // unregistered; the loaded font freed

    // ---- Module ---------------------------------------------------------------------------------------------
    static void     Startup();                                  // the prototype item
    static zCMenuItem* Create(const zTEXT& name);               // registered or new, one more reference; null:
                                                                // empty name, or reported (unknown, illegal type,
                                                                // block mismatch)
    static zCMenuItem* GetByName(const zTEXT& name);
    static int      GetRegistryCount();
    static void     ResetState();                               // tests: registry and prototype gone
    static zCMenuEffectHost* effectHost;

    // ---- Reading -------------------------------------------------------------------------------------------
    int             GetType() const { return block.itemType; }
    int             GetFlags() const { return block.itemFlags; }
    const zTEXT&    GetName() const { return name; }
    void            SetName(const zTEXT& text);                 // upper case
    int             GetSelectAction(int i) const { return i >= 0 && i < 5 ? block.selectActions[i] : 0; }
    const zTEXT&    GetSelectActionParam(int i) const;
    int             GetEventFunction(int i) const { return i >= 0 && i < 9 ? block.eventFunctions[i] : 0; }
    zTMenuItemBlock& GetBlock() { return block; }
    int             GetChanged() const { return changed; }
    int             IsActive() const { return active; }
    int             IsInWindow() const { return inWindow; }
    int             IsOpened() const { return opened; }
    int             IsClosed() const { return closed; }
    float           GetOpenFraction() const { return openFraction; }
    float           GetHighlight() const { return highlight; }
    int             GetRefCount() const { return refCount; }
    void            AddRef() { ++refCount; }

    // ---- State -----------------------------------------------------------------------------------------------
    void            SetActive(int flag) { active = flag; }
    void            SetDisabled(int flag, int force);
    void            BeginClose() { closing = 1; closed = 0; }
    void            ShowEffect(const zTEXT& effectName);
    void            InitView();

    // ---- Virtual operations -----------------------------------------------------------------------------------
    void            DrawUnclipped() override;
    void            Draw() override;
    virtual zTEXT   GetText();                                  // the language line
    virtual void    SetText(const zTEXT& text, int line, int redraw);   // -2 all, -1 language line, else [0]
    virtual void    Enter() {}
    virtual void    Leave() {}
    virtual int     Release();                                  // one reference less; 1 when deleted
    virtual void    BeginOpen() { opening = 1; opened = 0; }
    virtual void    SetByScript(const zTEXT& name);
    virtual int     Run();
    virtual zTEXT   Input(int maxLength, const zTEXT& initial);
    virtual void    Redraw();
    virtual void    DrawText();
    virtual void    InsertInWindow(zCView* window);
    virtual void    RemoveFromWindow();
    virtual void    UpdateAnimation();
    int             HandleEvent(int key) override;              // eventFunctions[6], else 0

protected:
    static int      LanguageLine();                             // 1 for "ENG", else 0
    int             KeepStringOption(zTEXT& text);              // the option as a string ("" when unset), set so
                                                                // that it exists; 0 without an option
    void            ShowCursorText(const zTEXT& text);
    void            UpdateBackgroundEffect();
    void            PlaceEffectVob(int vobID);
    void            GetEffectPlace(zTMenuEffectPlace& place) const;
    void            Register();
    void            Unregister();

    zTMenuItemBlock block;

    zTEXT           name = "MENU_ITEM_UNDEF";
    int             inWindow = 0;
    int             changed = 1;
    int             active = 0;
    int             effectPending = 0;
    int             opening = 0, closing = 0, opened = 0, closed = 0;
    int             viewInitialised = 0;
    int             redrawOnInsert = 1;
    int             startScreenX = 0, startScreenY = 0;
    int             targetScreenX = 0, targetScreenY = 0;
    int             effectVobIDs[2] = {};
    zCView*         parentWindow = nullptr;
    float           openFraction = 0.0f;
    float           highlight = 0.0f;
    int             firstInsertion = 1;
    int             refCount = 1;
    int             registered = 0;
    zCBitmapFont*   ownFont = nullptr;                          // loaded per insertion, freed with the next
};

class zCMenuItemText : public zCMenuItem {
public:
                    zCMenuItemText();
};

class zCMenuItemButton : public zCMenuItem {
public:
                    zCMenuItemButton();
                    ~zCMenuItemButton() override;
    void            SetByScript(const zTEXT& name) override;
    void            InsertInWindow(zCView* window) override;
    int             Run() override;
    void            Toggle();
    int             GetState() const { return state; }
    const zTEXT&    GetPictureName() const { return pictureName; }

private:
    void            PickPicture();
    zTEXT           pictureName;
    int             state = 1;
};

class zCMenuItemSlider : public zCMenuItem {
public:
                    zCMenuItemSlider();
                    ~zCMenuItemSlider() override;
    void            SetByScript(const zTEXT& name) override;
    void            InsertInWindow(zCView* window) override;
    void            RemoveFromWindow() override;
    int             Run() override;
    void            UpdateAnimation() override;
    int             HandleEvent(int) override { return 1; }
    void            StepDown();
    void            StepUp();
    void            SetValue(float v);
    float           GetValue() const { return value; }
    zCView*         GetHandle() const { return handle; }
    int             GetStep() const { return step; }

private:
    void            Step(int delta);
    float           ValueFromHandle() const;
    void            WriteOption(float before);
    zCView*         handle = nullptr;
    int             step = 0;
    float           value = 0.75f;
    int             handleWidth = 0;
};

class zCMenuItemInput : public zCMenuItem {
public:
                    zCMenuItemInput();
                    ~zCMenuItemInput() override;
    void            SetByScript(const zTEXT& name) override;
    int             Run() override;
    int             HandleEvent(int) override { return 1; }
};

class zCListBox : public zCMenuItem {
public:
                    zCListBox();
                    ~zCListBox() override;
    void            SetByScript(const zTEXT& name) override;
    void            InsertInWindow(zCView* window) override;
    void            RemoveFromWindow() override;
    void            SetText(const zTEXT& text, int line, int redraw) override;
    void            Redraw() override;
    void            DrawText() override;
    int             Run() override;
    int             GetLineCount();                             // the "|" characters
    zTEXT           GetLine(int i);
    void            FitHeight();
    int             GetChosen() const { return chosen; }
    zCView*         GetSelectionBar() const { return selectionBar; }

private:
    zCView*         selectionBar = nullptr;
    int             chosen = 0;
    int             lineHeight = 0;
};
