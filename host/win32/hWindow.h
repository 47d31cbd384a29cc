// ============================================================================
//  hWindow.h - the window side of the Win32 stand-in: windows, classes,
//  message queues and input state, shared by the hUser* files, hDialog and
//  hGdi
// ============================================================================
#pragma once

#include "hBackend.h"

#include <deque>
#include <map>
#include <vector>

namespace hst {

struct Window {
    HWND        handle = nullptr;
    DWORD       threadId = 0;
    std::string className;
    WNDPROC     proc = nullptr;
    DWORD       style = 0;
    DWORD       exStyle = 0;
    std::string text;
    RECT        rect = {};              // screen coordinates (top level) or parent-client ones (child)
    RECT        restoreRect = {};       // the normal rectangle while minimised or maximised
    HWND        parent = nullptr;
    HMENU       menu = nullptr;         // menu bar of a top-level window
    int         id = 0;                 // control id of a child
    LONG_PTR    userData = 0;
    HICON       classIcon = nullptr;
    bool        visible = false;
    bool        enabled = true;
    bool        invalid = false;
    bool        minimized = false;
    bool        maximized = false;
    bool        topmost = false;
    bool        destroying = false;
    std::vector<HWND> children;         // in creation order
    void*       native = nullptr;       // the back end's window
    bool        fullscreen = false;     // the back end shows it full screen

    // The client image GDI draws into (0x00RRGGBB, top-down), under the GDI lock.
    std::vector<DWORD> image;
    int         imageWidth = 0;
    int         imageHeight = 0;

    // Dialogs and controls
    bool        isDialog = false;
    DLGPROC     dlgProc = nullptr;
    bool        dialogEnded = false;
    INT_PTR     dialogResult = 0;
    LONG_PTR    msgResult = 0;          // DWL_MSGRESULT
    WORD        templateId = 0;
    DWORD       ctrlStyle = 0;          // style bits of a control (button or static kind)
    int         checked = 0;
};

struct SentMessage {
    HWND        hwnd;
    UINT        message;
    WPARAM      wParam;
    LPARAM      lParam;
    LRESULT     result = 0;
    bool        done = false;
    DWORD       senderThread = 0;
};

struct InputEvent {
    enum Type { Key, Mouse } type;
    // keys
    BYTE        vk = 0;
    BYTE        scan = 0;
    bool        extended = false;
    // mouse
    UINT        message = 0;            // WM_MOUSEMOVE, WM_LBUTTONDOWN, ...
    HWND        hwnd = nullptr;
    POINT       pt = {};                // screen coordinates
    bool        down = false;
    DWORD       time = 0;
};

struct Timer {
    HWND        hwnd;
    UINT_PTR    id;
    UINT        period;
    TIMERPROC   proc;
    int64_t     due;                    // monotonic ns
};

struct Queue {
    DWORD       threadId = 0;
    bool        dead = false;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<InputEvent> input;
    std::vector<Timer> timers;
    bool        quitPosted = false;
    int         quitCode = 0;
    std::condition_variable cv;
    HWND        focus = nullptr;
    HWND        active = nullptr;
    HWND        capture = nullptr;
    BYTE        keys[256] = {};         // as of the last input message taken: 0x80 down, 0x01 toggled
    DWORD       lastTime = 0;
};

struct Hook {
    HHOOK       handle;
    int         id;
    HOOKPROC    proc;
    DWORD       threadId;
};

struct WindowClass {
    std::string name;
    WNDPROC     proc = nullptr;
    UINT        style = 0;
    HICON       icon = nullptr;
    HINSTANCE   instance = nullptr;
};

struct MenuItem {
    UINT        type = MFT_STRING;
    UINT        state = 0;
    UINT        id = 0;
    HMENU       subMenu = nullptr;
    std::string text;
};

struct Menu {
    std::vector<MenuItem> items;
};

struct UserState {
    std::mutex  mutex;
    std::map<uintptr_t, std::shared_ptr<Window>> windows;
    uintptr_t   nextWindow = 0x10010;
    std::vector<WindowClass> classes;
    std::map<DWORD, std::shared_ptr<Queue>> queues;
    std::vector<HWND> zorder;           // top-level windows, front first
    HWND        foreground = nullptr;
    DWORD       firstGuiThread = 0;
    std::vector<Hook> hooks;            // newest first
    uintptr_t   nextHook = 0x20010;
    std::map<uintptr_t, Menu> menus;
    uintptr_t   nextMenu = 0x30010;
    BYTE        asyncKeys[256] = {};    // 0x80 down, 0x01 toggled
    POINT       cursor = {};
    int         cursorCount = 0;
    bool        clipped = false;
    RECT        clip = {};
    int         backendKind = -1;       // -1 not chosen yet
    bool        forceHeadless = false;
    const Backend* backend = nullptr;
    DWORD       backendThread = 0;      // the only thread that may call the back end
};

UserState&  U();                        // never destroyed
void        EnsureBackend();            // chooses the back end on first use
bool        OnBackendThread();          // the calling thread may call the back end

std::shared_ptr<Window> WindowPtr(HWND hwnd);           // takes the lock itself
std::shared_ptr<Window> WindowLocked(HWND hwnd);        // lock held
std::shared_ptr<Queue>  QueueLocked(DWORD threadId);    // lock held; null when none
Queue*      CurrentQueue();                             // creates the calling thread's queue

void        NcInsets(const Window& w, RECT* insets);    // non-client widths (left, top, right, bottom)
POINT       ClientOriginLocked(const Window& w);        // client area's top-left in screen coordinates
LRESULT     CallProc(const std::shared_ptr<Window>& w, UINT message, WPARAM wParam, LPARAM lParam);
void        PumpModal(Queue* q);                        // dispatches what is waiting, never blocks
// The window system moved or sized a native window (client coordinates;
// INT32_MIN or -1 for what did not change).
void        NativeGeometry(HWND hwnd, int clientX, int clientY, int clientWidth, int clientHeight);

// Between the user files: windows (hUserWindow.cpp), queues (hUserQueue.cpp)
// and input (hUserInput.cpp).
inline void Notify(Queue* q) { q->cv.notify_all(); }                // wakes the queue's thread
bool        IsChildLocked(HWND parent, HWND child);                 // lock held; at any depth
HWND        WindowFromPointLocked(POINT pt);                        // lock held; the deepest visible window
void        Activate(HWND hwnd);                                    // the calling thread's active window
// The message an input event becomes; with `apply` the queue's key state
// takes the event in (lock held).
MSG         InputToMessageLocked(Queue* q, const InputEvent& ev, bool apply);
LRESULT     CallHooks(int code, WPARAM wParam, LPARAM lParam);      // the calling thread's first keyboard hook

// GDI side (hGdi.cpp): the window's image is shown by the back end.
void        PresentWindowImage(HWND hwnd);

// Dialog side (hDialog.cpp)
LRESULT     DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT     ControlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace hst
