// ============================================================================
//  hUserInput.cpp - Win32 stand-in: keyboard and mouse: input from injection or
//  the back end, key state, keyboard hooks, text and the cursor
// ============================================================================
#include "hWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hst {

namespace {

// Routes keyboard and mouse input to the thread that should get it and later turns it into window
// messages. The Input functions update the shared key table and cursor under the lock and push an
// event to one thread's queue; InputToMessageLocked then builds the message and can apply it to
// that queue's own key table. GetAsyncKeyState thus shows input as it arrives, while GetKeyState
// shows what the thread has taken in. Functions ending in Locked expect the caller to hold
// U().mutex.
DWORD KeyTargetThreadLocked()
{
    UserState& u = U();
    // A foreground handle that no longer names a window falls through to the choices below.
    if (u.foreground)
        if (auto w = WindowLocked(u.foreground))
            return w->threadId;
    for (auto& [id, q] : u.queues)
        if (q->focus)
            return id;
    // Lets a thread with a keyboard hook get keys although no window has the focus.
    for (const Hook& h : u.hooks)
        if (h.id == WH_KEYBOARD && QueueLocked(h.threadId))
            return h.threadId;
    return u.firstGuiThread;
}

void PushInputLocked(DWORD threadId, const InputEvent& ev)
{
    auto q = QueueLocked(threadId);
    if (!q)
        return;
    // Moves waiting in the queue are merged into the newest one, as the
    // platform does.
    if (ev.type == InputEvent::Mouse && ev.message == WM_MOUSEMOVE && !q->input.empty()) {
        // Only the newest entry is compared, so move, press, move stays three events and the press
        // keeps its place.
        InputEvent& last = q->input.back();
        if (last.type == InputEvent::Mouse && last.message == WM_MOUSEMOVE && last.hwnd == ev.hwnd) {
            last = ev;
            Notify(q.get());
            return;
        }
    }
    q->input.push_back(ev);
    Notify(q.get());
}

// A mouse message for the window holding the capture, else the one under the
// cursor.
void PushMouseLocked(UINT message, bool down)
{
    UserState& u = U();
    HWND target = nullptr;
    for (auto& [id, q] : u.queues)
        if (q->capture)
            target = q->capture;
    if (!target)
        target = WindowFromPointLocked(u.cursor);
    // With no window to receive it the event is dropped, but the callers have already updated the
    // cursor or button state.
    auto w = WindowLocked(target);
    if (!w)
        return;
    InputEvent ev{InputEvent::Mouse};
    ev.message = message;
    ev.hwnd = target;
    ev.pt = u.cursor;
    ev.down = down;
    ev.time = timeGetTime();
    PushInputLocked(w->threadId, ev);
}

} // namespace

// The message an input event becomes; with `apply` the queue's key state
// takes the event in.
MSG InputToMessageLocked(Queue* q, const InputEvent& ev, bool apply)
{
    MSG msg = {};
    msg.time = ev.time;
    msg.pt = U().cursor;
    if (ev.type == InputEvent::Key) {
        BYTE* keys = q->keys;
        bool previous = (keys[ev.vk] & 0x80) != 0;
        // For Alt itself the event decides, because the key table does not hold the change yet;
        // pressing Alt without Ctrl therefore gives WM_SYSKEYDOWN.
        bool alt = ev.vk == VK_MENU ? ev.down : (keys[VK_MENU] & 0x80) != 0;
        bool ctrl = (keys[VK_CONTROL] & 0x80) != 0;
        // Ctrl together with Alt counts as ordinary input, not as a system key; F10 is a system
        // key in either case.
        bool sys = (alt && !ctrl) || ev.vk == VK_F10;
        msg.hwnd = q->focus ? q->focus : q->active;
        msg.message = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        msg.wParam = ev.vk;
        // Scan code 0x1E without Alt gives 0x001E0001 on the first press, 0x401E0001 on a repeat
        // (bit 30, already down) and 0xC01E0001 on release (bit 31 as well).
        DWORD data = 1u | (DWORD(ev.scan) << 16) | (ev.extended ? 1u << 24 : 0) | (alt && !ctrl ? 1u << 29 : 0);
        if (previous || !ev.down)
            data |= 1u << 30;
        if (!ev.down)
            data |= 1u << 31;
        msg.lParam = LPARAM(data);
        if (apply) {
            if (ev.down) {
                // The toggle bit flips only on the first press, so holding Caps Lock down does not
                // switch it back and forth on each repeat.
                if (!previous)
                    keys[ev.vk] ^= 0x01;
                keys[ev.vk] |= 0x80;
            } else {
                keys[ev.vk] &= BYTE(~0x80);
            }
        }
        return msg;
    }
    msg.hwnd = ev.hwnd;
    msg.message = ev.message;
    BYTE* keys = q->keys;
    auto setButton = [&](int vk, bool down) {
        if (apply)
            keys[vk] = BYTE(down ? (keys[vk] | 0x80) : (keys[vk] & ~0x80));
    };
    switch (ev.message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: setButton(VK_LBUTTON, ev.down); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: setButton(VK_RBUTTON, ev.down); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: setButton(VK_MBUTTON, ev.down); break;
    default: break;
    }
    // These are copies, so a call without apply can adjust them while the queue's key table stays
    // as it was.
    BYTE l = keys[VK_LBUTTON], r = keys[VK_RBUTTON], m = keys[VK_MBUTTON];
    if (!apply) {
        // the state the message reports is the one after the event
        if (ev.message == WM_LBUTTONDOWN) l |= 0x80; else if (ev.message == WM_LBUTTONUP) l &= ~0x80;
        if (ev.message == WM_RBUTTONDOWN) r |= 0x80; else if (ev.message == WM_RBUTTONUP) r &= ~0x80;
        if (ev.message == WM_MBUTTONDOWN) m |= 0x80; else if (ev.message == WM_MBUTTONUP) m &= ~0x80;
    }
    WPARAM flags = 0;
    if (l & 0x80) flags |= MK_LBUTTON;
    if (r & 0x80) flags |= MK_RBUTTON;
    if (m & 0x80) flags |= MK_MBUTTON;
    if (keys[VK_SHIFT] & 0x80) flags |= MK_SHIFT;
    if (keys[VK_CONTROL] & 0x80) flags |= MK_CONTROL;
    msg.wParam = flags;
    POINT origin = {0, 0};
    if (auto w = WindowLocked(ev.hwnd))
        origin = ClientOriginLocked(*w);
    // Client coordinates can be negative when the mouse is captured: point (90, 60) with origin
    // (100, 50) gives x -10 and y 10, packed as 0x000AFFF6. Readers must treat each half as a
    // signed 16-bit value.
    msg.lParam = MAKELPARAM(WORD(ev.pt.x - origin.x), WORD(ev.pt.y - origin.y));
    return msg;
}

// Runs only the calling thread's newest keyboard hook, since SetWindowsHookExA inserts at the
// front; older ones run if that hook calls CallNextHookEx. The procedure is called after the lock
// here is released, so this function does not hold up other threads while application code runs.
LRESULT CallHooks(int code, WPARAM wParam, LPARAM lParam)
{
    HOOKPROC first = nullptr;
    DWORD self = GetCurrentThreadId();
    {
        Lock lock(U().mutex);
        for (const Hook& h : U().hooks)
            if (h.id == WH_KEYBOARD && h.threadId == self) {
                first = h.proc;
                break;
            }
    }
    return first ? first(code, wParam, lParam) : 0;
}

// ---- Input from injection or the SDL back end -----------------------------------------------
void InputKey(int usage, bool down)
{
    const HOSTKEY* key = hostKeyFromUsage(usage);
    if (!key)
        return;
    UserState& u = U();
    Lock lock(u.mutex);
    // The Num Lock toggle selects which of the key's two virtual codes the event carries; the scan
    // code is the same for both.
    bool numLock = (u.asyncKeys[VK_NUMLOCK] & 0x01) != 0;
    InputEvent ev{InputEvent::Key};
    ev.vk = numLock ? key->vk : key->vkNumLockOff;
    ev.scan = key->scanCode;
    ev.extended = key->extended != 0;
    ev.down = down;
    ev.time = timeGetTime();
    // The shared table changes now, before the target thread reads the event, and follows the same
    // first-press rule for the toggle bit as the queue's table.
    BYTE& async = u.asyncKeys[ev.vk];
    if (down) {
        if (!(async & 0x80))
            async ^= 0x01;
        async |= 0x80;
    } else {
        async &= BYTE(~0x80);
    }
    PushInputLocked(KeyTargetThreadLocked(), ev);
}

void InputMouseMove(int x, int y)
{
    UserState& u = U();
    Lock lock(u.mutex);
    if (u.clipped) {
        // Right and bottom are exclusive: a clip from 0 to 640 allows x up to 639. The inner max
        // covers an empty rectangle, where the upper limit would fall below the lower one and
        // std::clamp would be undefined.
        x = std::clamp<int>(x, u.clip.left, std::max<int>(u.clip.left, u.clip.right - 1));
        y = std::clamp<int>(y, u.clip.top, std::max<int>(u.clip.top, u.clip.bottom - 1));
    }
    u.cursor = {x, y};
    PushMouseLocked(WM_MOUSEMOVE, false);
}

void InputMouseButton(int button, bool down)
{
    static const UINT kMessages[3][2] = {{WM_LBUTTONUP, WM_LBUTTONDOWN}, {WM_RBUTTONUP, WM_RBUTTONDOWN},
                                         {WM_MBUTTONUP, WM_MBUTTONDOWN}};
    static const int kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    // Button numbers index both tables, 0 left, 1 right and 2 middle, so others must be turned
    // away first.
    if (button < 0 || button > 2)
        return;
    UserState& u = U();
    Lock lock(u.mutex);
    u.asyncKeys[kVk[button]] = BYTE(down ? (u.asyncKeys[kVk[button]] | 0x80) : (u.asyncKeys[kVk[button]] & ~0x80));
    PushMouseLocked(kMessages[button][down ? 1 : 0], down);
}

// Tells a window that the application gained or lost the focus. On loss the order matters:
// foreground and focus are given up first, then WM_ACTIVATE is delivered, and only then is the
// queue's active window cleared. SetFocus and CurrentQueue work on the calling thread, not on a
// thread looked up from the window.
void InputFocus(HWND window, bool gained)
{
    auto w = WindowPtr(window);
    if (!w)
        return;
    CallProc(w, WM_ACTIVATEAPP, gained ? TRUE : FALSE, 0);
    if (gained) {
        Activate(window);
    } else {
        {
            Lock lock(U().mutex);
            // Another window may have become the foreground one meanwhile, and it must not be
            // cleared.
            if (U().foreground == window)
                U().foreground = nullptr;
        }
        SetFocus(nullptr);
        CallProc(w, WM_ACTIVATE, WA_INACTIVE, 0);
        Lock lock(U().mutex);
        CurrentQueue()->active = nullptr;
    }
}

void InputClose(HWND window)
{
    // Posted, not sent, so the window procedure meets the close request in its normal message
    // loop.
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void InputChar(BYTE ch)
{
    UserState& u = U();
    Lock lock(u.mutex);
    auto q = QueueLocked(KeyTargetThreadLocked());
    if (!q)
        return;
    HWND target = q->focus ? q->focus : q->active;
    // Text goes straight to the posted messages with a repeat count of 1; no key event or key
    // table is involved.
    q->posted.push_back(MSG{target, WM_CHAR, ch, 1, timeGetTime(), u.cursor});
    Notify(q.get());
}

} // namespace hst

using namespace hst;

namespace {
// A US keyboard layout for the headless back end; with SDL the text comes
// from the window system instead.
BYTE CharFromKey(BYTE vk, bool shift, bool caps)
{
    // Letter key codes equal the capital letters, and adding 32 gives the small one. Shift and
    // Caps Lock cancel out: with both on, 'A' (65) becomes 'a' (97).
    if (vk >= 'A' && vk <= 'Z')
        return BYTE((shift != caps) ? vk : vk + 32);
    // The digit indexes the shifted symbols of a US keyboard: Shift+2 picks index 2, '@'.
    if (vk >= '0' && vk <= '9')
        return shift ? BYTE(")!@#$%^&*("[vk - '0']) : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return BYTE('0' + vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE:      return ' ';
    case VK_RETURN:     return '\r';
    case VK_BACK:       return 8;
    case VK_TAB:        return '\t';
    case VK_ESCAPE:     return 27;
    case VK_OEM_MINUS:  return shift ? '_' : '-';
    case VK_OEM_PLUS:   return shift ? '+' : '=';
    case VK_OEM_4:      return shift ? '{' : '[';
    case VK_OEM_6:      return shift ? '}' : ']';
    case VK_OEM_5:      return shift ? '|' : '\\';
    case VK_OEM_1:      return shift ? ':' : ';';
    case VK_OEM_7:      return shift ? '"' : '\'';
    case VK_OEM_3:      return shift ? '~' : '`';
    case VK_OEM_COMMA:  return shift ? '<' : ',';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2:      return shift ? '?' : '/';
    case VK_MULTIPLY:   return '*';
    case VK_ADD:        return '+';
    case VK_SUBTRACT:   return '-';
    case VK_DIVIDE:     return '/';
    case VK_DECIMAL:    return '.';
    default:            return 0;
    }
}
} // namespace

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    // Posting here as well would double the typed characters.
    if (U().backendKind == HOST_BACKEND_SDL)
        return FALSE;
    // GetKeyState puts "down" in the top bit of a SHORT, so a held key reads as negative.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    BYTE ch = CharFromKey(BYTE(msg->wParam), shift, caps);
    // Ctrl with a letter gives a control code, the same for either case: Ctrl+C is 99 - 97 + 1 =
    // 3.
    if (ctrl && ch >= 'a' && ch <= 'z')
        ch = BYTE(ch - 'a' + 1);
    else if (ctrl && ch >= 'A' && ch <= 'Z')
        ch = BYTE(ch - 'A' + 1);
    if (!ch)
        return FALSE;
    UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    Lock lock(U().mutex);
    Queue* q = CurrentQueue();
    // Put at the front so the character comes before messages that were already posted.
    q->posted.push_front(MSG{msg->hwnd, message, ch, msg->lParam, msg->time, msg->pt});
    return TRUE;
}

// ---- Hooks and keys --------------------------------------------------------------------------------------------
HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    if ((idHook != WH_KEYBOARD && idHook != WH_MOUSE) || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    UserState& u = U();
    Lock lock(u.mutex);
    if (threadId == 0)
        threadId = GetCurrentThreadId();
    // The result is not used. KeyTargetThreadLocked sends keys to a hooked thread only if that
    // thread has a queue.
    if (threadId == GetCurrentThreadId())
        CurrentQueue();
    else if (!QueueLocked(threadId) && !ThreadById(threadId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Hook h{reinterpret_cast<HHOOK>(u.nextHook), idHook, proc, threadId};
    u.nextHook += 4;
    // Newest first is the order that CallHooks and CallNextHookEx rely on.
    u.hooks.insert(u.hooks.begin(), h);
    return h.handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    UserState& u = U();
    Lock lock(u.mutex);
    for (auto it = u.hooks.begin(); it != u.hooks.end(); ++it)
        if (it->handle == hook) {
            u.hooks.erase(it);
            return TRUE;
        }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam)
{
    HOOKPROC next = nullptr;
    {
        UserState& u = U();
        Lock lock(u.mutex);
        bool passed = false;
        for (const Hook& h : u.hooks) {
            // Tested before the handle comparison below, so the hook that was passed in is not
            // chosen as its own successor. An unknown handle never sets passed, and the result is
            // 0.
            if (passed && h.id == WH_KEYBOARD && h.threadId == GetCurrentThreadId()) {
                next = h.proc;
                break;
            }
            if (h.handle == hook)
                passed = true;
        }
    }
    return next ? next(code, wParam, lParam) : 0;
}

SHORT GetKeyState(int virtualKey)
{
    Lock lock(U().mutex);
    BYTE k = CurrentQueue()->keys[virtualKey & 0xFF];
    // A key that is down and toggled on, 0x81, becomes 0x8001.
    return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    Lock lock(U().mutex);
    // Only the top bit is reported; the toggle bit is left out.
    return SHORT((U().asyncKeys[virtualKey & 0xFF] & 0x80) ? 0x8000 : 0);
}

// ---- Cursor ------------------------------------------------------------------------------------------------------
int ShowCursor(BOOL show)
{
    UserState& u = U();
    int count;
    {
        Lock lock(u.mutex);
        count = u.cursorCount += show ? 1 : -1;
    }
    // Visibility changes between -1 and 0, so going from -1 to -2 needs no call. Coming down from
    // 1 to 0 merely repeats "show".
    if (u.backend && OnBackendThread() && (count == 0 || count == -1))
        u.backend->ShowCursor(count >= 0);
    return count;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name)
{
    // The handle is made from the low 16 bits of the name: resource 0x7F00 gives 0x57F00.
    // LoadIconA uses base 0x60000, so the two ranges cannot overlap.
    return reinterpret_cast<HCURSOR>(uintptr_t(0x50000) + (reinterpret_cast<uintptr_t>(name) & 0xFFFF));
}

HCURSOR SetCursor(HCURSOR cursor)
{
    static HCURSOR current = nullptr;
    HCURSOR previous = current;
    current = cursor;
    return previous;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    UserState& u = U();
    int x, y;
    // On the back-end thread the real position refreshes the stored one first; other threads get
    // the last stored position.
    if (u.backend && OnBackendThread() && u.backend->GetCursor(&x, &y)) {
        Lock lock(u.mutex);
        u.cursor = {x, y};
    }
    Lock lock(u.mutex);
    *point = u.cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    UserState& u = U();
    {
        Lock lock(u.mutex);
        // Only the stored position changes here; no mouse event is queued.
        u.cursor = {x, y};
    }
    if (u.backend && OnBackendThread())
        u.backend->WarpCursor(x, y);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect)
{
    Lock lock(U().mutex);
    // Null lifts the limit. A new rectangle does not move the cursor now; it takes effect at the
    // next InputMouseMove.
    U().clipped = rect != nullptr;
    if (rect)
        U().clip = *rect;
    return TRUE;
}

HICON LoadIconA(HINSTANCE, LPCSTR name)
{
    return reinterpret_cast<HICON>(uintptr_t(0x60000) + (reinterpret_cast<uintptr_t>(name) & 0xFFFF));
}
