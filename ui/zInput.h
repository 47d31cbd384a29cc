// ============================================================================
//  zInput.h - input dispatch: the receivers of keys and mouse codes
//
//  zCView::PollInput (zInput.cpp) is the one per-frame pump: it reads the
//  framework's key and mouse queues and hands every code to exactly one
//  chain of receivers: the focus view alone, else the dispatch list of
//  zCInputCallback objects (head first), else the view tree. Mouse presses
//  are hit-tested against the tree, raise the view they hit and can drag it.
//
//  Key codes: Windows virtual keys, + 256 for extended keys, bit 0x8000 on a
//  release. Mouse codes below.
// ============================================================================
#pragma once

enum {
    zINPUT_RELEASE      = 0x8000,       // set on the code of a released key
    zINPUT_MOUSE_LEFT   = 513,          // left button pressed
    zINPUT_MOUSE_RIGHT  = 514,          // right button pressed: a drag starts
    zINPUT_MOUSE_MIDDLE = 515,          // middle button held
    zINPUT_MOUSE_RIGHT_UP = 517,        // right button released: the drag ends
};

// Virtual keys the 2D layer reads.
enum {
    zKEY_BACKSPACE = 8, zKEY_ENTER = 13, zKEY_SHIFT = 16, zKEY_CTRL = 17, zKEY_ALT = 18, zKEY_ESCAPE = 27,
    zKEY_SPACE = 32, zKEY_F2 = 113, zKEY_MINUS = 189, zKEY_PERIOD = 190, zKEY_OEM_BACKSLASH = 220,
    zKEY_RCTRL = 273, zKEY_RALT = 274, zKEY_PGUP = 289, zKEY_PGDN = 290, zKEY_LEFT = 293, zKEY_UP = 294,
    zKEY_RIGHT = 295, zKEY_DOWN = 296, zKEY_INSERT = 301, zKEY_DELETE = 302,
};

// The character a key gives in a line editor: letters small unless Shift is
// held, Shift+0 "=", Shift+8 "(", Shift+9 ")", 189 "-" or "_", 190 ".";
// any other code stands for itself. Shared by every text input of the layer.
int zKeyToChar(int key, int shift);

class zCInputCallback {
public:
                    zCInputCallback() = default;                // not registered
    virtual         ~zCInputCallback();                         // leaves the dispatch list
                    zCInputCallback(const zCInputCallback&) = delete;
    zCInputCallback& operator=(const zCInputCallback&) = delete;

    virtual int     HandleEvent(int /*key*/) { return 0; }      // slot 0; non-zero: consumed

    void            SetEnableHandler(int on);                   // on: at the head unless listed; off: removed
    void            SetOnTop();                                 // removed, then at the head
    int             IsEnabled() const;

    // Asks the listed objects head first until one consumes the code; 1 then.
    // An object may enable, disable or delete receivers while it is asked:
    // nodes removed during a walk are unlinked only when the walk is over.
    static int      DispatchToCallbacks(int key);
    static void     ResetState();                               // tests: the list emptied
};
