// ============================================================================
//  hUserWindow.cpp - Win32 stand-in: window classes, windows, focus and
//  activation, default handling and painting
// ============================================================================
#include "hWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hst {

namespace {

// Climbs only through WS_CHILD windows, so a popup with an owner is its own top level. A missing
// parent on the way gives null.
HWND TopLevelLocked(HWND hwnd)
{
    auto w = WindowLocked(hwnd);
    while (w && w->parent && (w->style & WS_CHILD))
        w = WindowLocked(w->parent);
    return w ? w->handle : nullptr;
}

// zorder runs from front to back and holds top-level windows only, hence the early return for
// children.
void BringToFrontLocked(HWND hwnd)
{
    UserState& u = U();
    auto w = WindowLocked(hwnd);
    if (!w || (w->style & WS_CHILD))
        return;
    u.zorder.erase(std::remove(u.zorder.begin(), u.zorder.end(), hwnd), u.zorder.end());
    auto pos = u.zorder.begin();
    // An ordinary window goes behind the leading topmost ones: with T1 and T2 topmost, raising B
    // in T1, T2, A, B gives T1, T2, B, A.
    if (!w->topmost)
        while (pos != u.zorder.end() && WindowLocked(*pos) && WindowLocked(*pos)->topmost)
            ++pos;
    u.zorder.insert(pos, hwnd);
}

// Goes through the children from last to first, so the one added latest wins where two overlap,
// and descends to the deepest visible child under the point.
HWND ChildFromPointLocked(const Window& w, POINT screen)
{
    POINT origin = ClientOriginLocked(w);
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
        auto c = WindowLocked(*it);
        if (!c || !c->visible)
            continue;
        // Child rectangles are relative to the parent's client area: one from (10,10) to (50,30)
        // under an origin of (100,200) is tested as (110,210) to (150,230).
        RECT r = c->rect;
        r.left += origin.x; r.right += origin.x; r.top += origin.y; r.bottom += origin.y;
        if (PtInRect(&r, screen)) {
            HWND deeper = ChildFromPointLocked(*c, screen);
            return deeper ? deeper : c->handle;
        }
    }
    return nullptr;
}

std::shared_ptr<Window> NewWindowLocked()
{
    UserState& u = U();
    auto w = std::make_shared<Window>();
    w->handle = reinterpret_cast<HWND>(u.nextWindow);
    // Handles only count upwards, so the handle of a destroyed window is not given to the next
    // one.
    u.nextWindow += 2;
    u.windows[reinterpret_cast<uintptr_t>(w->handle)] = w;
    return w;
}

// Call without the mutex: GetClientRect takes it, and the window procedure may do so too.
void SendSizeAndMove(const std::shared_ptr<Window>& w)
{
    RECT client;
    GetClientRect(w->handle, &client);
    // Minimized is tested first because a maximized window keeps its maximized flag while
    // minimized.
    WPARAM kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    CallProc(w, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
    POINT origin;
    {
        Lock lock(U().mutex);
        // WM_MOVE reports a child's position within its parent, but the screen position of the
        // client area for a top-level window.
        origin = (w->style & WS_CHILD) ? POINT{w->rect.left, w->rect.top} : ClientOriginLocked(*w);
    }
    // The WORD casts keep the low 16 bits, so -8 travels as 0xFFF8 and reads as -8 again through a
    // signed short.
    CallProc(w, WM_MOVE, 0, MAKELPARAM(WORD(origin.x), WORD(origin.y)));
}

// Pushes the stored state to the back end's window. Does nothing on other threads or for windows
// without a native counterpart.
void MirrorNative(const std::shared_ptr<Window>& w)
{
    UserState& u = U();
    if (!w->native || !u.backend || !OnBackendThread())
        return;
    RECT client;
    GetClientRect(w->handle, &client);
    POINT origin;
    {
        Lock lock(u.mutex);
        origin = ClientOriginLocked(*w);
    }
    // A fullscreen window keeps its native geometry; only its show state is passed on.
    if (!w->fullscreen)
        u.backend->MoveNative(w->native, origin.x, origin.y, client.right, client.bottom);
    u.backend->ShowNative(w->native, w->visible, w->minimized, w->maximized);
}

} // namespace

// Follows every parent link whatever the style, so owned popups count as well. A window is not its
// own child.
bool IsChildLocked(HWND parent, HWND child)
{
    for (auto w = WindowLocked(child); w && w->parent; w = WindowLocked(w->parent))
        if (w->parent == parent)
            return true;
    return false;
}

// The first visible, unminimized window from the front that contains the point decides; windows
// behind it are not asked.
HWND WindowFromPointLocked(POINT pt)
{
    for (HWND h : U().zorder) {
        auto w = WindowLocked(h);
        if (!w || !w->visible || w->minimized || !PtInRect(&w->rect, pt))
            continue;
        HWND child = ChildFromPointLocked(*w, pt);
        return child ? child : h;
    }
    return nullptr;
}

// The active window belongs to the calling thread's queue, while foreground is shared by all
// threads. A null hwnd only deactivates the previous window.
void Activate(HWND hwnd)
{
    HWND previous;
    {
        Lock lock(U().mutex);
        Queue* q = CurrentQueue();
        previous = q->active;
        // Stops repeated messages, and also endless recursion when a handler activates the same
        // window again.
        if (previous == hwnd)
            return;
        q->active = hwnd;
        if (hwnd) {
            BringToFrontLocked(hwnd);
            U().foreground = hwnd;
        }
    }
    // Messages go out after the lock is released, with the new state already stored. The old
    // window hears first, then the new one, which finally gets the focus.
    if (auto p = WindowPtr(previous))
        CallProc(p, WM_ACTIVATE, WA_INACTIVE, LPARAM(hwnd));
    if (auto w = WindowPtr(hwnd)) {
        CallProc(w, WM_NCACTIVATE, TRUE, 0);
        CallProc(w, WM_ACTIVATE, WA_ACTIVE, LPARAM(previous));
        SetFocus(hwnd);
    }
}

// The caller must hold u.mutex. An unknown handle gives null.
std::shared_ptr<Window> WindowLocked(HWND hwnd)
{
    auto it = U().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == U().windows.end() ? nullptr : it->second;
}

// For callers without the lock. The returned reference keeps the object alive even if the window
// is destroyed meanwhile, so being non-null later does not prove the window still exists.
std::shared_ptr<Window> WindowPtr(HWND hwnd)
{
    Lock lock(U().mutex);
    return WindowLocked(hwnd);
}

// Works out the frame between outer and client rectangle. GetClientRect, ClientOriginLocked and
// NativeGeometry all rely on it, so a change here shifts size, position and hit testing together.
void NcInsets(const Window& w, RECT* insets)
{
    int border = 0;
    if (w.style & WS_THICKFRAME)
        border = GetSystemMetrics(SM_CXFRAME);
    else if ((w.style & WS_CAPTION) == WS_CAPTION || (w.style & WS_DLGFRAME))
        border = 3;
    else if (w.style & WS_BORDER)
        border = 1;
    // Added to whatever was chosen above: WS_BORDER with a client edge makes 1 + 2 = 3.
    if (w.exStyle & WS_EX_CLIENTEDGE)
        border += 2;
    insets->left = insets->right = insets->bottom = border;
    insets->top = border;
    if ((w.style & WS_CAPTION) == WS_CAPTION)
        insets->top += GetSystemMetrics(SM_CYCAPTION);
    // Children are left out because CreateWindowExA stores their menu argument as a control id.
    if (w.menu && !(w.style & WS_CHILD))
        insets->top += GetSystemMetrics(SM_CYMENU);
}

// Adds up origins through the parents: if the parent's client area starts at (103,122), a
// borderless child at (10,20) starts at (113,142). Windows without WS_CHILD are already in screen
// coordinates.
POINT ClientOriginLocked(const Window& w)
{
    RECT in;
    NcInsets(w, &in);
    POINT p = {w.rect.left + in.left, w.rect.top + in.top};
    if ((w.style & WS_CHILD) && w.parent)
        if (auto parent = WindowLocked(w.parent)) {
            POINT po = ClientOriginLocked(*parent);
            p.x += po.x;
            p.y += po.y;
        }
    return p;
}

// The one way into a window's procedure from this code. Call it without the mutex. Dialogs take
// their own route, and a null procedure falls back to DefWindowProcA.
LRESULT CallProc(const std::shared_ptr<Window>& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (w->isDialog)
        return DialogWindowProc(w->handle, message, wParam, lParam);
    WNDPROC proc = w->proc;
    return proc ? proc(w->handle, message, wParam, lParam) : DefWindowProcA(w->handle, message, wParam, lParam);
}

// Takes client coordinates on the screen and stores the matching outer rectangle. A clientX of
// INT32_MIN leaves the position alone, and a negative clientWidth leaves the size alone.
void NativeGeometry(HWND hwnd, int clientX, int clientY, int clientWidth, int clientHeight)
{
    auto w = WindowPtr(hwnd);
    if (!w)
        return;
    RECT before = w->rect;
    {
        Lock lock(U().mutex);
        RECT in;
        NcInsets(*w, &in);
        if (clientX != INT32_MIN) {
            // Taken before the move so the size survives it. With a left inset of 3, a clientX of
            // 200 puts the outer edge at 197.
            LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
            w->rect.left = clientX - in.left;
            w->rect.top = clientY - in.top;
            w->rect.right = w->rect.left + width;
            w->rect.bottom = w->rect.top + height;
        }
        if (clientWidth >= 0) {
            // Comes after the move because right and bottom are measured from the new left and
            // top: 640 wide with insets of 3 and 3 gives 646.
            w->rect.right = w->rect.left + clientWidth + in.left + in.right;
            w->rect.bottom = w->rect.top + clientHeight + in.top + in.bottom;
        }
        // restoreRect follows the normal state only, so that SW_RESTORE has something to go back
        // to.
        if (!w->minimized && !w->maximized)
            w->restoreRect = w->rect;
    }
    // The procedure hears only of real changes, and MirrorNative is not called, so the geometry is
    // not sent straight back to the back end.
    if (memcmp(&before, &w->rect, sizeof(RECT)) != 0)
        SendSizeAndMove(w);
}

} // namespace hst

using namespace hst;

// ---- Classes -------------------------------------------------------------------------------------
ATOM RegisterClassA(const WNDCLASSA* wc)
{
    // Class names must be real strings; atoms in place of a name are refused.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UserState& u = U();
    Lock lock(u.mutex);
    // Names are compared without regard to case, here and in every other class lookup below.
    for (const WindowClass& c : u.classes)
        if (strcasecmp(c.name.c_str(), wc->lpszClassName) == 0) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    WindowClass c;
    c.name = wc->lpszClassName;
    c.proc = wc->lpfnWndProc;
    c.style = wc->style;
    c.icon = wc->hIcon;
    c.instance = wc->hInstance;
    u.classes.push_back(c);
    // Built from the number of classes after the insertion, so the first one gives 0xC001.
    return ATOM(0xC000 + u.classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    UserState& u = U();
    Lock lock(u.mutex);
    for (auto it = u.classes.begin(); it != u.classes.end(); ++it)
        if (className && strcasecmp(it->name.c_str(), className) == 0) {
            // Existing windows go on working, since CreateWindowExA copied the procedure and icon
            // into them.
            u.classes.erase(it);
            return TRUE;
        }
    return FALSE;
}

// ---- Windows -------------------------------------------------------------------------------------
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE, LPVOID parameter)
{
    EnsureBackend();
    UserState& u = U();
    std::shared_ptr<Window> w;
    {
        Lock lock(u.mutex);
        // Gives the thread a queue before it owns a window; otherwise PostMessageA would find
        // nowhere to put the window's messages.
        CurrentQueue();
        std::string name = className && !IS_INTRESOURCE(className) ? className : "";
        WNDPROC proc = nullptr;
        HICON icon = nullptr;
        bool found = false;
        for (const WindowClass& c : u.classes)
            if (strcasecmp(c.name.c_str(), name.c_str()) == 0) {
                proc = c.proc;
                icon = c.icon;
                found = true;
            }
        // These three names need no registration, and they use ControlWindowProc even if a class
        // of the same name was registered.
        bool control = strcasecmp(name.c_str(), "STATIC") == 0 || strcasecmp(name.c_str(), "BUTTON") == 0 ||
                       strcasecmp(name.c_str(), "EDIT") == 0;
        if (!found && !control) {
            SetLastError(1407);             // ERROR_CANNOT_FIND_WND_CLASS
            return nullptr;
        }
        // Only children need a valid parent; for other windows the handle is stored unchecked.
        if ((style & WS_CHILD) && !WindowLocked(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (x == CW_USEDEFAULT) {
            // Cascades by the number of top-level windows: the first lands at 32, the fourth at 32
            // + 3 * 24 = 104, and the ninth at 32 again. The y passed in is ignored.
            x = 32 + int(u.zorder.size() % 8) * 24;
            y = x;
        }
        if (width == CW_USEDEFAULT) {
            width = 640;
            height = 480;
        }
        w = NewWindowLocked();
        w->threadId = GetCurrentThreadId();
        w->className = name;
        w->proc = control ? ControlWindowProc : proc;
        w->classIcon = icon;
        // Visibility lives in w->visible alone. The bit is removed here, ShowWindow sets the flag
        // at the end, and GetWindowLongPtrA puts the bit back for readers.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
        w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
        w->parent = parent;
        if (style & WS_CHILD) {
            // For a child the menu argument carries its control id.
            w->id = int(reinterpret_cast<intptr_t>(menu));
            WindowLocked(parent)->children.push_back(w->handle);
        } else {
            w->menu = menu;
            w->maximized = (style & WS_MAXIMIZE) != 0;
            // Saved here because ShowWindow does not save it for a window already marked
            // maximized; without this, restoring would have no normal size.
            w->restoreRect = w->rect;
            u.zorder.insert(u.zorder.begin(), w->handle);
            if (exStyle & WS_EX_TOPMOST)
                w->topmost = true;
        }
    }
    // Only top-level windows made on the back end's thread get a native window; the rest exist in
    // these tables alone.
    if (!(style & WS_CHILD) && OnBackendThread() && u.backend) {
        RECT client;
        GetClientRect(w->handle, &client);
        POINT origin;
        {
            Lock lock(u.mutex);
            origin = ClientOriginLocked(*w);
        }
        w->native = u.backend->CreateNative(w->handle, w->text.c_str(), origin.x, origin.y, client.right, client.bottom);
    }

    // The structure's order is height, width, y, x. The values are those left after the
    // CW_USEDEFAULT handling.
    CREATESTRUCTA cs = {parameter, nullptr, menu, parent, height, width, y, x, LONG(style), windowName, className, exStyle};
    // A 0 from WM_NCCREATE stops before WM_CREATE is sent; a -1 from WM_CREATE also refuses the
    // window. The error is set after DestroyWindow so the teardown cannot replace it.
    if (!CallProc(w, WM_NCCREATE, 0, LPARAM(&cs)) || CallProc(w, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        DestroyWindow(w->handle);
        SetLastError(1400);
        return nullptr;
    }
    // The procedure learns its size and position before the window is first shown.
    SendSizeAndMove(w);
    if (style & WS_VISIBLE)
        ShowWindow(w->handle, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    return w->handle;
}

BOOL DestroyWindow(HWND hwnd)
{
    auto w = WindowPtr(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);      // only the owning thread may destroy it
        return FALSE;
    }
    // A WM_DESTROY handler may call this again; the flag lets that call succeed without repeating
    // the messages.
    if (w->destroying)
        return TRUE;
    w->destroying = true;
    UserState& u = U();
    {
        Lock lock(u.mutex);
        Queue* q = CurrentQueue();
        // The state is cleared before WM_DESTROY, so handlers no longer find this window focused
        // or active. No focus or activation messages are sent for it.
        if (q->focus == hwnd || IsChildLocked(hwnd, q->focus))
            q->focus = nullptr;
        if (q->active == hwnd)
            q->active = nullptr;
        if (q->capture == hwnd)
            q->capture = nullptr;
        if (u.foreground == hwnd)
            u.foreground = nullptr;
    }
    // The parent gets WM_DESTROY while its children still exist, and WM_NCDESTROY once they have
    // been dealt with.
    CallProc(w, WM_DESTROY, 0, 0);
    // A copy, because each child removes itself from w->children while the loop runs.
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        DestroyWindow(c);
    CallProc(w, WM_NCDESTROY, 0, 0);
    if (w->native && u.backend && OnBackendThread())
        u.backend->DestroyNative(w->native);
    Lock lock(u.mutex);
    if (auto p = WindowLocked(w->parent))
        p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
    u.zorder.erase(std::remove(u.zorder.begin(), u.zorder.end(), hwnd), u.zorder.end());
    // Leftover timers would go on producing WM_TIMER for a dead handle.
    for (auto& [id, q] : u.queues)
        q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                        q->timers.end());
    u.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return WindowPtr(hwnd) != nullptr; }

BOOL IsWindowVisible(HWND hwnd)
{
    Lock lock(U().mutex);
    // Each window up to the first one without WS_CHILD must be visible; a parent that cannot be
    // found counts as hidden.
    for (auto w = WindowLocked(hwnd); w; w = WindowLocked(w->parent)) {
        if (!w->visible)
            return FALSE;
        if (!(w->style & WS_CHILD))
            return TRUE;
    }
    return FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    auto w = WindowPtr(hwnd);
    return w && w->minimized;
}

BOOL IsZoomed(HWND hwnd)
{
    auto w = WindowPtr(hwnd);
    return w && w->maximized;
}

// State changes under the lock; messages, native window and activation follow in that order once
// it is released. The result is the earlier visibility, not success.
BOOL ShowWindow(HWND hwnd, int command)
{
    auto w = WindowPtr(hwnd);
    if (!w)
        return FALSE;
    BOOL wasVisible = w->visible;
    bool wasMin = w->minimized, wasMax = w->maximized;
    bool activate = false;
    {
        Lock lock(U().mutex);
        switch (command) {
        case SW_HIDE:
            w->visible = false;
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            // The rectangle is saved only from the normal state. Minimizing a maximized window
            // must not overwrite it with the screen-sized one.
            if (!w->minimized && !w->maximized)
                w->restoreRect = w->rect;
            w->visible = true;
            w->minimized = true;
            break;
        case SW_SHOWMAXIMIZED:
            if (!w->minimized && !w->maximized)
                w->restoreRect = w->rect;
            w->visible = true;
            w->minimized = false;
            w->maximized = true;
            // A window from (50,50) to (690,530) now fills the screen, and SW_RESTORE brings those
            // numbers back from restoreRect.
            w->rect = {0, 0, ScreenWidth(), ScreenHeight()};
            activate = true;
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            if (w->minimized || w->maximized)
                w->rect = w->restoreRect;
            w->minimized = w->maximized = false;
            w->visible = true;
            activate = true;
            break;
        default:                            // SW_SHOW, SW_SHOWNA, SW_SHOWDEFAULT
            w->visible = true;
            activate = command != SW_SHOWNA;
            break;
        }
        // Showing always asks for a repaint. The owner may be asleep in NextMessage, hence the
        // wake-up of the queues below.
        if (w->visible)
            w->invalid = true;
        // These style bits copy the flags, so that GetWindowLongPtrA reports the current state.
        if (w->minimized)
            w->style |= WS_MINIMIZE;
        else
            w->style &= ~WS_MINIMIZE;
        if (w->maximized)
            w->style |= WS_MAXIMIZE;
        else
            w->style &= ~WS_MAXIMIZE;
        for (auto& [id, q] : U().queues)
            Notify(q.get());
    }
    // WM_SHOWWINDOW, and the size and move messages below, are sent only when the matching state
    // changed.
    if (bool(wasVisible) != w->visible)
        CallProc(w, WM_SHOWWINDOW, w->visible, 0);
    if (wasMin != w->minimized || wasMax != w->maximized)
        SendSizeAndMove(w);
    MirrorNative(w);
    // Activate works on the calling thread's queue, so only the owning thread may use it here.
    if (activate && !(w->style & WS_CHILD) && w->threadId == GetCurrentThreadId() && !w->minimized)
        Activate(hwnd);
    // A hidden or minimized window gives up activation and focus quietly, and no other window is
    // activated in its place.
    if (!w->visible || w->minimized) {
        Lock lock(U().mutex);
        Queue* q = CurrentQueue();
        if (q->active == hwnd) {
            q->active = nullptr;
            if (q->focus == hwnd || IsChildLocked(hwnd, q->focus))
                q->focus = nullptr;
        }
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd)
{
    auto w = WindowPtr(hwnd);
    if (!w)
        return FALSE;
    // Calls the procedure at once, past the queue. The invalid flag is left for the procedure to
    // clear, through BeginPaint or ValidateRect.
    if (w->invalid && w->visible)
        CallProc(w, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (!WindowPtr(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Sent as a message so that it runs on the window's own thread and the procedure can react;
    // DefWindowProcA stores the text.
    return SendMessageA(hwnd, WM_SETTEXT, 0, LPARAM(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR text, int size)
{
    auto w = WindowPtr(hwnd);
    if (!w || !text || size <= 0)
        return 0;
    // One byte is kept for the terminator: "Hello" with size 4 yields "Hel" and returns 3.
    int n = std::min<int>(int(w->text.size()), size - 1);
    memcpy(text, w->text.data(), size_t(n));
    text[n] = 0;
    return n;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    auto w = WindowPtr(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_STYLE:     return LONG_PTR(w->style | (w->visible ? WS_VISIBLE : 0));
    case GWL_EXSTYLE:   return LONG_PTR(w->exStyle);
    case GWL_USERDATA:  return w->userData;
    case GWL_ID:        return w->id;
    case GWL_WNDPROC:   return LONG_PTR(w->proc);
    default:
        if (w->isDialog && index == DWL_MSGRESULT)
            return w->msgResult;
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    auto w = WindowPtr(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR previous = GetWindowLongPtrA(hwnd, index);
    switch (index) {
    case GWL_STYLE:
        // Setting WS_VISIBLE shows the window without messages, but leaving the bit out does not
        // hide it; that takes ShowWindow.
        w->style = DWORD(value) & ~WS_VISIBLE;
        if ((DWORD(value) & WS_VISIBLE) && !w->visible)
            w->visible = true;
        break;
    // The topmost flag changes, but the place in zorder stays until the window is next raised.
    case GWL_EXSTYLE:   w->exStyle = DWORD(value); w->topmost = (value & WS_EX_TOPMOST) != 0; break;
    case GWL_USERDATA:  w->userData = value; break;
    case GWL_ID:        w->id = int(value); break;
    case GWL_WNDPROC:   w->proc = reinterpret_cast<WNDPROC>(value); break;
    default:
        if (w->isDialog && index == DWL_MSGRESULT) {
            w->msgResult = value;
            break;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return previous;
}

LONG GetWindowLongA(HWND hwnd, int index) { return LONG(GetWindowLongPtrA(hwnd, index)); }
// Both narrow to LONG, so values of pointer size need the Ptr versions.
LONG SetWindowLongA(HWND hwnd, int index, LONG value) { return LONG(SetWindowLongPtrA(hwnd, index, value)); }

namespace {

// What GetWindowRect and GetClientRect share: the desktop answers with the
// screen; `get` reads a window's rectangle under the lock.
template <typename Get>
BOOL QueryRect(HWND hwnd, LPRECT rect, Get get)
{
    if (!rect)
        return FALSE;
    // The desktop is recognized by its fixed handle before the window table is searched.
    if (hwnd == GetDesktopWindow()) {
        *rect = {0, 0, ScreenWidth(), ScreenHeight()};
        return TRUE;
    }
    Lock lock(U().mutex);
    auto w = WindowLocked(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    get(*w, rect);
    return TRUE;
}

} // namespace

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    // Runs under the lock, so only Locked helpers may be used. A child's rectangle is moved from
    // its parent's client area to the screen.
    return QueryRect(hwnd, rect, [](const Window& w, LPRECT r) {
        *r = w.rect;
        if ((w.style & WS_CHILD) && w.parent)
            if (auto p = WindowLocked(w.parent)) {
                POINT o = ClientOriginLocked(*p);
                r->left += o.x; r->right += o.x; r->top += o.y; r->bottom += o.y;
            }
    });
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    // Always starts at (0,0). A frame wider than the window gives 0, not a negative size: 4 wide
    // with insets of 3 and 3 is clamped from -2.
    return QueryRect(hwnd, rect, [](const Window& w, LPRECT r) {
        RECT in;
        NcInsets(w, &in);
        *r = {0, 0, std::max<LONG>(0, w.rect.right - w.rect.left - in.left - in.right),
              std::max<LONG>(0, w.rect.bottom - w.rect.top - in.top - in.bottom)};
    });
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto w = WindowPtr(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Kept to tell later whether anything really changed.
    RECT before = w->rect;
    {
        Lock lock(U().mutex);
        if (!(flags & SWP_NOMOVE)) {
            // The move keeps the size, and the resize below then measures from the new corner: x
            // 10 with cx 300 ends at 310.
            LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
            w->rect = {x, y, x + width, y + height};
        }
        if (!(flags & SWP_NOSIZE)) {
            w->rect.right = w->rect.left + std::max(cx, 0);
            w->rect.bottom = w->rect.top + std::max(cy, 0);
        }
        if (!(flags & SWP_NOZORDER)) {
            // Only these special values have an effect. HWND_NOTOPMOST clears the flag without
            // moving the window, and naming another window as insertAfter changes nothing.
            if (insertAfter == HWND_TOPMOST)
                w->topmost = true;
            else if (insertAfter == HWND_NOTOPMOST)
                w->topmost = false;
            if (insertAfter == HWND_TOPMOST || insertAfter == HWND_TOP)
                BringToFrontLocked(hwnd);
        }
        if (!w->minimized && !w->maximized)
            w->restoreRect = w->rect;
        w->invalid = true;
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    // SWP_FRAMECHANGED sends the messages even for an equal rectangle, since a new style can
    // change the insets and with them the client area.
    if (memcmp(&before, &w->rect, sizeof(RECT)) != 0 || (flags & SWP_FRAMECHANGED))
        SendSizeAndMove(w);
    MirrorNative(w);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL)
{
    // SWP_NOZORDER matters here: a null insertAfter equals HWND_TOP and would otherwise raise the
    // window.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    Lock lock(U().mutex);
    auto w = WindowLocked(hwnd);
    if (!w || !point)
        return FALSE;
    POINT o = ClientOriginLocked(*w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    Lock lock(U().mutex);
    auto w = WindowLocked(hwnd);
    if (!w || !point)
        return FALSE;
    POINT o = ClientOriginLocked(*w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    // A null or desktop handle keeps the origin (0,0), which means screen coordinates.
    POINT a = {0, 0}, b = {0, 0};
    if (from && from != GetDesktopWindow())
        ClientToScreen(from, &a);
    if (to && to != GetDesktopWindow())
        ClientToScreen(to, &b);
    // From a client origin of (100,50) to the screen the offset is (100,50), so (5,5) becomes
    // (105,55). The return value packs the low 16 bits of both offsets.
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(WORD(dx), WORD(dy));
}

HWND WindowFromPoint(POINT point)
{
    Lock lock(U().mutex);
    HWND hit = WindowFromPointLocked(point);
    return hit ? hit : GetDesktopWindow();
}

// A fixed value with no Window object created for it; callers compare against it.
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(uintptr_t(0x10000)); }

HWND GetParent(HWND hwnd)
{
    auto w = WindowPtr(hwnd);
    // For a window without WS_CHILD this is the parent handle given at creation, if there was one.
    return w ? w->parent : nullptr;
}

// Invalidation covers the whole window and the rectangle is not used. A null or desktop handle
// marks every window.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL)
{
    UserState& u = U();
    Lock lock(u.mutex);
    if (!hwnd || hwnd == GetDesktopWindow()) {
        for (auto& [key, w] : u.windows)
            w->invalid = true;
    } else {
        auto w = WindowLocked(hwnd);
        if (!w)
            return FALSE;
        w->invalid = true;
    }
    // The paint flag is seen only when a thread runs through NextMessage, so sleeping threads must
    // be woken.
    for (auto& [id, q] : u.queues)
        Notify(q.get());
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*)
{
    Lock lock(U().mutex);
    auto w = WindowLocked(hwnd);
    if (!w)
        return FALSE;
    w->invalid = false;
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags)
{
    // Must come before the update, because UpdateWindow paints only a window that is already
    // invalid.
    if (flags & RDW_INVALIDATE)
        InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
    if (flags & RDW_UPDATENOW)
        UpdateWindow(hwnd);
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    auto w = WindowPtr(hwnd);
    if (!w)
        return FALSE;
    // Returns whether the window was disabled before, not whether the call worked.
    BOOL wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    return wasDisabled;
}

BOOL PtInRect(const RECT* rect, POINT point)
{
    // Right and bottom edges are outside, so touching rectangles never share a point: 0 to 10
    // contains 9 but not 10.
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

// ---- Focus and activation ----------------------------------------------------------------------------
HWND SetFocus(HWND hwnd)
{
    std::shared_ptr<Window> w;
    HWND previous;
    {
        Lock lock(U().mutex);
        Queue* q = CurrentQueue();
        if (hwnd) {
            w = WindowLocked(hwnd);
            // Focus is kept per thread, so a window of another thread is refused.
            if (!w || w->threadId != q->threadId)
                return nullptr;
        }
        previous = q->focus;
        if (previous == hwnd)
            return previous;
        q->focus = hwnd;
    }
    // Sent unlocked and after the change, so a handler asking GetFocus gets the new window. The
    // loser is told before the winner.
    if (auto p = WindowPtr(previous))
        CallProc(p, WM_KILLFOCUS, WPARAM(hwnd), 0);
    if (w)
        CallProc(w, WM_SETFOCUS, WPARAM(previous), 0);
    return previous;
}

HWND GetFocus()
{
    Lock lock(U().mutex);
    return CurrentQueue()->focus;
}

HWND GetActiveWindow()
{
    Lock lock(U().mutex);
    return CurrentQueue()->active;
}

HWND GetForegroundWindow()
{
    Lock lock(U().mutex);
    return U().foreground;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    auto w = WindowPtr(hwnd);
    if (!w)
        return FALSE;
    HWND top;
    {
        Lock lock(U().mutex);
        // Asking for a child brings its top-level window forward.
        top = TopLevelLocked(hwnd);
        U().foreground = top;
        BringToFrontLocked(top);
    }
    // A window of another thread is raised and recorded as foreground, but gets no activation
    // messages from here.
    if (w->threadId == GetCurrentThreadId())
        Activate(top);
    return TRUE;
}

HWND SetCapture(HWND hwnd)
{
    Lock lock(U().mutex);
    Queue* q = CurrentQueue();
    HWND previous = q->capture;
    // Only recorded in this thread's queue; the window losing the capture is not told.
    q->capture = hwnd;
    return previous;
}

BOOL ReleaseCapture()
{
    Lock lock(U().mutex);
    CurrentQueue()->capture = nullptr;
    return TRUE;
}

// ---- Default handling ---------------------------------------------------------------------------------
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto w = WindowPtr(hwnd);
    if (!w)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        // CreateWindowExA takes 0 as a refusal, so windows relying on default handling need this
        // TRUE.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        w->text = text ? text : "";
        // The native title is updated only on the back end's thread; elsewhere just the stored
        // text changes.
        if (w->native && U().backend && OnBackendThread())
            U().backend->SetTitle(w->native, w->text.c_str());
        return TRUE;
    }
    case WM_GETTEXT: {
        char* out = reinterpret_cast<char*>(lParam);
        // A zero size must leave here, because wParam is unsigned and wParam - 1 below would wrap
        // to a huge length.
        if (!out || wParam == 0)
            return 0;
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        memcpy(out, w->text.data(), n);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(w->text.size());
    case WM_PAINT:
        // Without this, NextMessage would produce WM_PAINT again and again for a window that does
        // not paint itself.
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command: 0xF063 is handled as SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        // Sent instead of destroying directly, so the window's own procedure can decline to close.
        case SC_CLOSE:    SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE:  ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_NCHITTEST: {
        // The casts to short keep coordinates left of or above the screen negative: 0xFFF6 is -10.
        POINT pt = {short(LOWORD(lParam)), short(HIWORD(lParam))};
        RECT wr, client;
        GetWindowRect(hwnd, &wr);
        GetClientRect(hwnd, &client);
        // A RECT has the layout of two POINTs, so one call moves both corners to screen
        // coordinates.
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<LPPOINT>(&client), 2);
        if (PtInRect(&client, pt))
            return HTCLIENT;
        if (!PtInRect(&wr, pt))
            return HTNOWHERE;
        // Everything in the window above the client area counts as caption, menu and top border
        // included; the side and bottom borders report HTNOWHERE.
        return pt.y < client.top ? HTCAPTION : HTNOWHERE;
    }
    default:
        return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcA(hwnd, message, wParam, lParam);
}

// ---- Paint ----------------------------------------------------------------------------------------------------
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    // Validated before drawing, so an InvalidateRect made while painting survives and leads to
    // another WM_PAINT.
    ValidateRect(hwnd, nullptr);
    HDC dc = GetDC(hwnd);
    if (paint) {
        memset(paint, 0, sizeof(*paint));
        paint->hdc = dc;
        // No partial area is tracked, so the paint rectangle is the whole client area.
        GetClientRect(hwnd, &paint->rcPaint);
    }
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    // Gives back the device context that BeginPaint obtained, so each BeginPaint needs its
    // EndPaint.
    if (paint)
        ReleaseDC(hwnd, paint->hdc);
    return TRUE;
}
