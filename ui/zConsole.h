// ============================================================================
//  zConsole.h - zCCommandConsole, the in-game command line
//
//  A console is a view with a title bar, an optional list of editable
//  variables, a reply line and an input line. Subsystems register their
//  commands on it (for completion only) and evaluation functions that are
//  offered every entered line; the console never matches commands itself.
//  Variables make it an editor: "NAME = value" sets them in place, and a
//  script instance can be opened with one variable per member and saved
//  back into its source with "SAVE".
//
//  zConsole.cpp        entries, evaluation, keys, completion, drawing
//  zConsole_Edit.cpp   variables, assignments, instance editing, SAVE
//
//  zcon, the default console, is placed by zCView::StartupViews.
// ============================================================================
#pragma once

#include "zString.h"

class zCView;
class zCWorld;
class zCScriptParser;

// Variable kinds: what the address of a variable entry holds.
enum {
    zCON_TYPE_INT       = 0,            // 32-bit int
    zCON_TYPE_FLOAT     = 1,            // 32-bit float, shown with 9 digits
    zCON_TYPE_STRING    = 2,            // zTEXT
    zCON_TYPE_STRINGP   = 3,            // zTEXT* (null shows nothing)
    // Members of script blocks keep their strings in slots (zScriptBlock.h).
    zCON_TYPE_STRINGSLOT  = 4,          // zSTRINGSLOT: a STRING member
    zCON_TYPE_STRINGPSLOT = 5,          // zSTRINGPSLOT: a STRINGP member
};

// One registered line: a command (no address) or a variable.
struct zCConsoleEntry {
    zTEXT           help;               // help text or a variable's description
    zTEXT           name;               // upper case; commands may have several words
    int             kind;               // command: 0 or the completed word's number; variable: zCON_TYPE_*
    void*           address;            // null for commands
    zCConsoleEntry* next;
};

typedef int (*zTConsoleEvalFunc)(const zTEXT& line, zTEXT& reply);    // non-zero: handled
typedef int (*zTConsoleChangedFunc)(const zTEXT& name);

class zCCommandConsole {
public:
    enum { zCON_MAX_EVAL = 14 };

                    zCCommandConsole();                             // empty; auto-completion on
                    zCCommandConsole(int x, int y, const zTEXT& title);  // 4000 wide, auto-sized
                    ~zCCommandConsole();                            // hidden, entries freed, unlisted
                    zCCommandConsole(const zCCommandConsole&) = delete;
    zCCommandConsole& operator=(const zCCommandConsole&) = delete;

    // ---- Set-up -------------------------------------------------------------------------------------------
    void            SetPosition(int x, int y) { px = x; py = y; }
    void            SetDimension(int width, int height);            // fixed size: auto-size off
    void            SetAutoCompletion(int on) { autoCompletion = on; }
    int             GetAutoCompletion() const { return autoCompletion; }
    void            SetParser(zCScriptParser* p) { parser = p; }
    zCScriptParser* GetParser() const { return parser; }
    void            SetWorld(zCWorld* w) { world = w; }
    zCWorld*        GetWorld() const { return world; }
    void            Register(const zTEXT& command, const zTEXT& help);
    void            RegisterSymbolCommand(const zTEXT& command, const zTEXT& help, int wordNumber);
    void            AddEvalFunc(zTConsoleEvalFunc func);            // at most 14; later ones ignored
    zCConsoleEntry* FindEntry(const zTEXT& name) const;             // exact upper-case name

    // ---- Variables and instances (zConsole_Edit.cpp) ---------------------------------------------------------
    void            RegisterVariable(const zTEXT& description, const zTEXT& name, int kind, void* address);
    void            SetChangedFunc(zTConsoleChangedFunc func) { changedFunc = func; }
    void            SetVariable(const zTEXT& line);
    int             EditInstance(const zTEXT& instanceName, void* address);
    int             EditInstanceByIndex(int symbolIndex, void* address);   // 1 when set up
    static int      EvalSave(const zTEXT& line, zTEXT& reply);      // every line consumed

    // ---- Use -------------------------------------------------------------------------------------------------
    void            Show();
    void            Hide();
    void            Toggle();
    int             IsVisible() const;
    void            SetFocus();
    int             Evaluate(const zTEXT& line);                    // 0 only for an empty line
    void            ProcessKey(int key);
    void            AutoComplete(zTEXT& line);
    void            Scroll(int delta);
    void            Redraw();
    void            DrawInputLine();
    static int      HandleKeyEvent(int key);                        // the focused console's key function

    // ---- Read by tests and tools -------------------------------------------------------------------------------
    const zTEXT&    GetInput() const { return input; }
    void            SetInput(const zTEXT& text) { input = text; }
    const zTEXT&    GetReply() const { return reply; }
    const zTEXT&    GetLastCommand() const { return lastCommand; }
    const zTEXT&    GetTitle() const { return title; }
    int             GetEntryCount() const { return entryCount; }
    const zCConsoleEntry* GetFirstEntry() const { return firstEntry; }
    int             GetEvalCount() const { return evalCount; }
    int             GetEditMode() const { return editMode; }
    int             GetRowsShown() const { return rowsShown; }
    int             GetScrollOffset() const { return scrollOffset; }
    int             GetHeight() const { return height; }
    zCView*         GetView() const { return view; }
    zCCommandConsole* GetNextConsole() const { return nextConsole; }   // in s_list

    static zCCommandConsole* s_focused;                             // null when none has the focus
    static zCCommandConsole* s_list;                                // every console, newest first
    static void     ResetFocus() { s_focused = nullptr; }           // tests
    void            Reset();                                        // hidden; no view, entries, evaluators or texts
    static void     ReleaseViews();                                 // every console's view; made again when shown

private:
    void            Append(const zTEXT& name, const zTEXT& help, int kind, void* address);
    void            Link();
    void            Unlink();
    int             IsAssignment(const zTEXT& line) const;
    zTEXT           ValueText(const zCConsoleEntry& e) const;

    zTEXT           title;
    zTEXT           input;
    zTEXT           reply;
    zTEXT           lastCommand;
    int             px = 0, py = 0;
    int             width = 0, height = 0;
    int             rowsShown = 0;
    int             scrollOffset = 0;
    int             autoSize = 0;
    int             editMode = 0;
    int             autoCompletion = 1;
    int             entryCount = 0;
    zCConsoleEntry* lastEntry = nullptr;
    zCConsoleEntry* firstEntry = nullptr;
    zCView*         view = nullptr;
    int             evalCount = 0;
    zTConsoleEvalFunc evalFuncs[zCON_MAX_EVAL] = {};
    zTConsoleChangedFunc changedFunc = nullptr;
    zCWorld*        world = nullptr;
    zCScriptParser* parser = nullptr;
    int             editIndex = -1;
    void*           editAddress = nullptr;
    zCCommandConsole* nextConsole = nullptr;
};

extern zCCommandConsole zcon;                                       // the default console
