// ============================================================================
//  hUser.cpp - Win32 stand-in: window classes, windows, message queues,
//  keyboard hooks, input, focus, timers, cursor and system metrics
// ============================================================================
#include "hWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace hst {

UserState& U()
{
    static auto* state = new UserState;
    return *state;
}

namespace {

int s_headlessWidth = 1024;
int s_headlessHeight = 768;
int s_headlessBits = 32;

bool WantsHeadless()
{
    const char* forced = getenv("SKARBEL_HEADLESS");
    if (forced && *forced && strcmp(forced, "0") != 0)
        return true;
    const char* x = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return !(x && *x) && !(wayland && *wayland);
}

// Ends a thread's queue when the thread ends: waiting senders get 0, its
// windows and hooks go away without further messages.
struct QueueOwner {
    DWORD id = 0;
    ~QueueOwner()
    {
        if (!id)
            return;
        UserState& u = U();
        std::lock_guard<std::mutex> lock(u.mutex);   // the thread's own record may be gone by now
        auto q = QueueLocked(id);
        if (!q)
            return;
        q->dead = true;
        for (auto& s : q->sent) {
            s->done = true;
            if (auto sq = QueueLocked(s->senderThread))
                sq->cv.notify_all();
        }
        q->sent.clear();
        for (auto it = u.windows.begin(); it != u.windows.end();) {
            if (it->second->threadId == id) {
                u.zorder.erase(std::remove(u.zorder.begin(), u.zorder.end(), it->second->handle), u.zorder.end());
                if (u.foreground == it->second->handle)
                    u.foreground = nullptr;
                it = u.windows.erase(it);
            } else {
                ++it;
            }
        }
        u.hooks.erase(std::remove_if(u.hooks.begin(), u.hooks.end(), [&](const Hook& h) { return h.threadId == id; }),
                      u.hooks.end());
        u.queues.erase(id);
    }
};
thread_local QueueOwner t_queueOwner;

bool IsChildLocked(HWND parent, HWND child)
{
    for (auto w = WindowLocked(child); w && w->parent; w = WindowLocked(w->parent))
        if (w->parent == parent)
            return true;
    return false;
}

bool Matches(const MSG& msg, HWND filter, UINT min, UINT max)
{
    if (min || max)
        if (msg.message < min || msg.message > max)
            return false;
    if (msg.message == WM_QUIT || !filter)
        return true;
    if (filter == reinterpret_cast<HWND>(intptr_t(-1)))
        return msg.hwnd == nullptr;
    return msg.hwnd == filter || IsChildLocked(filter, msg.hwnd);
}

void Notify(Queue* q) { q->cv.notify_all(); }

HWND TopLevelLocked(HWND hwnd)
{
    auto w = WindowLocked(hwnd);
    while (w && w->parent && (w->style & WS_CHILD))
        w = WindowLocked(w->parent);
    return w ? w->handle : nullptr;
}

void BringToFrontLocked(HWND hwnd)
{
    UserState& u = U();
    auto w = WindowLocked(hwnd);
    if (!w || (w->style & WS_CHILD))
        return;
    u.zorder.erase(std::remove(u.zorder.begin(), u.zorder.end(), hwnd), u.zorder.end());
    auto pos = u.zorder.begin();
    if (!w->topmost)
        while (pos != u.zorder.end() && WindowLocked(*pos) && WindowLocked(*pos)->topmost)
            ++pos;
    u.zorder.insert(pos, hwnd);
}

HWND ChildFromPointLocked(const Window& w, POINT screen)
{
    POINT origin = ClientOriginLocked(w);
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
        auto c = WindowLocked(*it);
        if (!c || !c->visible)
            continue;
        RECT r = c->rect;
        r.left += origin.x; r.right += origin.x; r.top += origin.y; r.bottom += origin.y;
        if (PtInRect(&r, screen)) {
            HWND deeper = ChildFromPointLocked(*c, screen);
            return deeper ? deeper : c->handle;
        }
    }
    return nullptr;
}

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

DWORD KeyTargetThreadLocked()
{
    UserState& u = U();
    if (u.foreground)
        if (auto w = WindowLocked(u.foreground))
            return w->threadId;
    for (auto& [id, q] : u.queues)
        if (q->focus)
            return id;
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
        bool alt = ev.vk == VK_MENU ? ev.down : (keys[VK_MENU] & 0x80) != 0;
        bool ctrl = (keys[VK_CONTROL] & 0x80) != 0;
        bool sys = (alt && !ctrl) || ev.vk == VK_F10;
        msg.hwnd = q->focus ? q->focus : q->active;
        msg.message = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        msg.wParam = ev.vk;
        DWORD data = 1u | (DWORD(ev.scan) << 16) | (ev.extended ? 1u << 24 : 0) | (alt && !ctrl ? 1u << 29 : 0);
        if (previous || !ev.down)
            data |= 1u << 30;
        if (!ev.down)
            data |= 1u << 31;
        msg.lParam = LPARAM(data);
        if (apply) {
            if (ev.down) {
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
    msg.lParam = MAKELPARAM(WORD(ev.pt.x - origin.x), WORD(ev.pt.y - origin.y));
    return msg;
}

void ProcessSentMessages(Queue* q)
{
    UserState& u = U();
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            Lock lock(u.mutex);
            if (q->sent.empty())
                return;
            sent = q->sent.front();
            q->sent.pop_front();
        }
        LRESULT result = 0;
        if (auto w = WindowPtr(sent->hwnd))
            result = CallProc(w, sent->message, sent->wParam, sent->lParam);
        Lock lock(u.mutex);
        sent->result = result;
        sent->done = true;
        if (auto sq = QueueLocked(sent->senderThread))
            Notify(sq.get());
    }
}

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

// One step of message retrieval: what Peek and Get share.
bool NextMessage(Queue* q, MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait)
{
    UserState& u = U();
    for (;;) {
        ProcessSentMessages(q);
        if (OnBackendThread() && u.backend)
            u.backend->Pump();

        Lock lock(u.mutex);
        if (!q->sent.empty())
            continue;
        for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
            if (Matches(*it, filter, min, max)) {
                *out = *it;
                if (remove)
                    q->posted.erase(it);
                q->lastTime = out->time;
                return true;
            }
        }
        bool retry = false;
        for (auto it = q->input.begin(); it != q->input.end(); ++it) {
            MSG msg = InputToMessageLocked(q, *it, false);
            if (!Matches(msg, filter, min, max))
                continue;
            InputEvent ev = *it;
            if (remove) {
                q->input.erase(it);
                msg = InputToMessageLocked(q, ev, true);
            }
            q->lastTime = msg.time;
            if (ev.type == InputEvent::Key) {
                lock.Unlock();
                LRESULT dropped = CallHooks(remove ? HC_ACTION : HC_NOREMOVE, msg.wParam, msg.lParam);
                lock.Relock();
                if (dropped) {
                    if (!remove && !q->input.empty())
                        q->input.pop_front();
                    retry = true;
                    break;
                }
            }
            *out = msg;
            return true;
        }
        if (retry)
            continue;
        for (auto& [key, w] : u.windows) {
            if (w->threadId != q->threadId || !w->invalid || !w->visible)
                continue;
            MSG msg = {w->handle, WM_PAINT, 0, 0, timeGetTime(), u.cursor};
            if (Matches(msg, filter, min, max)) {
                *out = msg;
                return true;
            }
        }
        int64_t now = MonotonicNanoseconds();
        int64_t nextDue = INT64_MAX;
        for (Timer& t : q->timers) {
            MSG msg = {t.hwnd, WM_TIMER, t.id, LPARAM(t.proc), timeGetTime(), u.cursor};
            if (t.due <= now && Matches(msg, filter, min, max)) {
                if (remove)
                    t.due = now + int64_t(t.period) * 1000000;
                *out = msg;
                return true;
            }
            nextDue = std::min(nextDue, t.due);
        }
        if (q->quitPosted) {
            *out = MSG{nullptr, WM_QUIT, WPARAM(q->quitCode), 0, timeGetTime(), u.cursor};
            if (remove)
                q->quitPosted = false;
            return true;
        }
        if (!wait)
            return false;
        int64_t waitNs = nextDue == INT64_MAX ? INT64_MAX : std::max<int64_t>(nextDue - now, 0);
        if (OnBackendThread() && u.backend)
            waitNs = std::min<int64_t>(waitNs, 5000000);       // the back end is polled
        if (waitNs == INT64_MAX)
            q->cv.wait(lock.Unique());
        else
            q->cv.wait_for(lock.Unique(), std::chrono::nanoseconds(waitNs));
    }
}

std::shared_ptr<Window> NewWindowLocked()
{
    UserState& u = U();
    auto w = std::make_shared<Window>();
    w->handle = reinterpret_cast<HWND>(u.nextWindow);
    u.nextWindow += 2;
    u.windows[reinterpret_cast<uintptr_t>(w->handle)] = w;
    return w;
}

void SendSizeAndMove(const std::shared_ptr<Window>& w)
{
    RECT client;
    GetClientRect(w->handle, &client);
    WPARAM kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    CallProc(w, WM_SIZE, kind, MAKELPARAM(client.right, client.bottom));
    POINT origin;
    {
        Lock lock(U().mutex);
        origin = (w->style & WS_CHILD) ? POINT{w->rect.left, w->rect.top} : ClientOriginLocked(*w);
    }
    CallProc(w, WM_MOVE, 0, MAKELPARAM(WORD(origin.x), WORD(origin.y)));
}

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
    if (!w->fullscreen)
        u.backend->MoveNative(w->native, origin.x, origin.y, client.right, client.bottom);
    u.backend->ShowNative(w->native, w->visible, w->minimized, w->maximized);
}

void Activate(HWND hwnd)
{
    HWND previous;
    {
        Lock lock(U().mutex);
        Queue* q = CurrentQueue();
        previous = q->active;
        if (previous == hwnd)
            return;
        q->active = hwnd;
        if (hwnd) {
            BringToFrontLocked(hwnd);
            U().foreground = hwnd;
        }
    }
    if (auto p = WindowPtr(previous))
        CallProc(p, WM_ACTIVATE, WA_INACTIVE, LPARAM(hwnd));
    if (auto w = WindowPtr(hwnd)) {
        CallProc(w, WM_NCACTIVATE, TRUE, 0);
        CallProc(w, WM_ACTIVATE, WA_ACTIVE, LPARAM(previous));
        SetFocus(hwnd);
    }
}

} // namespace

void EnsureBackend()
{
    UserState& u = U();
    {
        Lock lock(u.mutex);
        if (u.backendKind >= 0)
            return;
        u.backendKind = HOST_BACKEND_HEADLESS;
        u.backendThread = GetCurrentThreadId();
    }
    if (U().forceHeadless || WantsHeadless())
        return;
    const Backend* sdl = StartSdlBackend();
    Lock lock(u.mutex);
    if (sdl) {
        u.backend = sdl;
        u.backendKind = HOST_BACKEND_SDL;
        int toggles = sdl->KeyToggles();
        u.asyncKeys[VK_CAPITAL] |= (toggles & 1) ? 1 : 0;
        u.asyncKeys[VK_NUMLOCK] |= (toggles & 2) ? 1 : 0;
        u.asyncKeys[VK_SCROLL] |= (toggles & 4) ? 1 : 0;
    }
}

bool OnBackendThread()
{
    UserState& u = U();
    return u.backendKind == HOST_BACKEND_SDL && u.backendThread == GetCurrentThreadId();
}

std::shared_ptr<Window> WindowLocked(HWND hwnd)
{
    auto it = U().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == U().windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> WindowPtr(HWND hwnd)
{
    Lock lock(U().mutex);
    return WindowLocked(hwnd);
}

std::shared_ptr<Queue> QueueLocked(DWORD threadId)
{
    auto it = U().queues.find(threadId);
    return it == U().queues.end() ? nullptr : it->second;
}

Queue* CurrentQueue()
{
    DWORD id = GetCurrentThreadId();
    UserState& u = U();
    auto it = u.queues.find(id);
    if (it != u.queues.end())
        return it->second.get();
    auto q = std::make_shared<Queue>();
    q->threadId = id;
    memcpy(q->keys, u.asyncKeys, sizeof(q->keys));
    for (BYTE& k : q->keys)
        k &= 0x01;
    u.queues[id] = q;
    if (!u.firstGuiThread)
        u.firstGuiThread = id;
    t_queueOwner.id = id;
    return q.get();
}

void NcInsets(const Window& w, RECT* insets)
{
    int border = 0;
    if (w.style & WS_THICKFRAME)
        border = GetSystemMetrics(SM_CXFRAME);
    else if ((w.style & WS_CAPTION) == WS_CAPTION || (w.style & WS_DLGFRAME))
        border = 3;
    else if (w.style & WS_BORDER)
        border = 1;
    if (w.exStyle & WS_EX_CLIENTEDGE)
        border += 2;
    insets->left = insets->right = insets->bottom = border;
    insets->top = border;
    if ((w.style & WS_CAPTION) == WS_CAPTION)
        insets->top += GetSystemMetrics(SM_CYCAPTION);
    if (w.menu && !(w.style & WS_CHILD))
        insets->top += GetSystemMetrics(SM_CYMENU);
}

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

LRESULT CallProc(const std::shared_ptr<Window>& w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (w->isDialog)
        return DialogWindowProc(w->handle, message, wParam, lParam);
    WNDPROC proc = w->proc;
    return proc ? proc(w->handle, message, wParam, lParam) : DefWindowProcA(w->handle, message, wParam, lParam);
}

void PumpModal(Queue*)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));   // kept for the caller's own loop
            return;
        }
        if (msg.message == WM_PAINT) {
            ValidateRect(msg.hwnd, nullptr);
            DispatchMessageA(&msg);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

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
            LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
            w->rect.left = clientX - in.left;
            w->rect.top = clientY - in.top;
            w->rect.right = w->rect.left + width;
            w->rect.bottom = w->rect.top + height;
        }
        if (clientWidth >= 0) {
            w->rect.right = w->rect.left + clientWidth + in.left + in.right;
            w->rect.bottom = w->rect.top + clientHeight + in.top + in.bottom;
        }
        if (!w->minimized && !w->maximized)
            w->restoreRect = w->rect;
    }
    if (memcmp(&before, &w->rect, sizeof(RECT)) != 0)
        SendSizeAndMove(w);
}

// ---- Input from injection or the SDL back end -----------------------------------------------
void InputKey(int usage, bool down)
{
    const HOSTKEY* key = hostKeyFromUsage(usage);
    if (!key)
        return;
    UserState& u = U();
    Lock lock(u.mutex);
    bool numLock = (u.asyncKeys[VK_NUMLOCK] & 0x01) != 0;
    InputEvent ev{InputEvent::Key};
    ev.vk = numLock ? key->vk : key->vkNumLockOff;
    ev.scan = key->scanCode;
    ev.extended = key->extended != 0;
    ev.down = down;
    ev.time = timeGetTime();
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
        x = std::clamp<int>(x, u.clip.left, std::max<int>(u.clip.left, u.clip.right - 1));
        y = std::clamp<int>(y, u.clip.top, std::max<int>(u.clip.top, u.clip.bottom - 1));
    }
    u.cursor = {x, y};
    HWND target = nullptr;
    for (auto& [id, q] : u.queues)
        if (q->capture)
            target = q->capture;
    if (!target)
        target = WindowFromPointLocked(u.cursor);
    auto w = WindowLocked(target);
    if (!w)
        return;
    InputEvent ev{InputEvent::Mouse};
    ev.message = WM_MOUSEMOVE;
    ev.hwnd = target;
    ev.pt = u.cursor;
    ev.time = timeGetTime();
    PushInputLocked(w->threadId, ev);
}

void InputMouseButton(int button, bool down)
{
    static const UINT kMessages[3][2] = {{WM_LBUTTONUP, WM_LBUTTONDOWN}, {WM_RBUTTONUP, WM_RBUTTONDOWN},
                                         {WM_MBUTTONUP, WM_MBUTTONDOWN}};
    static const int kVk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    if (button < 0 || button > 2)
        return;
    UserState& u = U();
    Lock lock(u.mutex);
    u.asyncKeys[kVk[button]] = BYTE(down ? (u.asyncKeys[kVk[button]] | 0x80) : (u.asyncKeys[kVk[button]] & ~0x80));
    HWND target = nullptr;
    for (auto& [id, q] : u.queues)
        if (q->capture)
            target = q->capture;
    if (!target)
        target = WindowFromPointLocked(u.cursor);
    auto w = WindowLocked(target);
    if (!w)
        return;
    InputEvent ev{InputEvent::Mouse};
    ev.message = kMessages[button][down ? 1 : 0];
    ev.hwnd = target;
    ev.pt = u.cursor;
    ev.down = down;
    ev.time = timeGetTime();
    PushInputLocked(w->threadId, ev);
}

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
    q->posted.push_back(MSG{target, WM_CHAR, ch, 1, timeGetTime(), u.cursor});
    Notify(q.get());
}

int ScreenWidth()
{
    int w = s_headlessWidth, h = s_headlessHeight, b = s_headlessBits;
    if (U().backend)
        U().backend->ScreenInfo(&w, &h, &b);
    return w;
}

int ScreenHeight()
{
    int w = s_headlessWidth, h = s_headlessHeight, b = s_headlessBits;
    if (U().backend)
        U().backend->ScreenInfo(&w, &h, &b);
    return h;
}

int ScreenBitsPerPixel()
{
    int w = s_headlessWidth, h = s_headlessHeight, b = s_headlessBits;
    if (U().backend)
        U().backend->ScreenInfo(&w, &h, &b);
    return b;
}

} // namespace hst

using namespace hst;

// ---- Stand-in controls ---------------------------------------------------------------------------
int hostBackend()
{
    EnsureBackend();
    return U().backendKind;
}

void hostUseHeadless() { U().forceHeadless = true; }
void hostSetScreenBitsPerPixel(int bits) { s_headlessBits = bits; }

void hostSetScreenSize(int width, int height)
{
    s_headlessWidth = width > 0 ? width : 1024;
    s_headlessHeight = height > 0 ? height : 768;
}
void hostInjectKey(int usage, BOOL down) { InputKey(usage, down != FALSE); }
void hostInjectMouseMove(int x, int y) { InputMouseMove(x, y); }
void hostInjectMouseButton(int button, BOOL down) { InputMouseButton(button, down != FALSE); }

// ---- Classes -------------------------------------------------------------------------------------
ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    UserState& u = U();
    Lock lock(u.mutex);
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
    return ATOM(0xC000 + u.classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    UserState& u = U();
    Lock lock(u.mutex);
    for (auto it = u.classes.begin(); it != u.classes.end(); ++it)
        if (className && strcasecmp(it->name.c_str(), className) == 0) {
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
        bool control = strcasecmp(name.c_str(), "STATIC") == 0 || strcasecmp(name.c_str(), "BUTTON") == 0 ||
                       strcasecmp(name.c_str(), "EDIT") == 0;
        if (!found && !control) {
            SetLastError(1407);             // ERROR_CANNOT_FIND_WND_CLASS
            return nullptr;
        }
        if ((style & WS_CHILD) && !WindowLocked(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if (x == CW_USEDEFAULT) {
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
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
        w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
        w->parent = parent;
        if (style & WS_CHILD) {
            w->id = int(reinterpret_cast<intptr_t>(menu));
            WindowLocked(parent)->children.push_back(w->handle);
        } else {
            w->menu = menu;
            w->maximized = (style & WS_MAXIMIZE) != 0;
            w->restoreRect = w->rect;
            u.zorder.insert(u.zorder.begin(), w->handle);
            if (exStyle & WS_EX_TOPMOST)
                w->topmost = true;
        }
    }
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

    CREATESTRUCTA cs = {parameter, nullptr, menu, parent, height, width, y, x, LONG(style), windowName, className, exStyle};
    if (!CallProc(w, WM_NCCREATE, 0, LPARAM(&cs)) || CallProc(w, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        DestroyWindow(w->handle);
        SetLastError(1400);
        return nullptr;
    }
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
    if (w->destroying)
        return TRUE;
    w->destroying = true;
    UserState& u = U();
    {
        Lock lock(u.mutex);
        Queue* q = CurrentQueue();
        if (q->focus == hwnd || IsChildLocked(hwnd, q->focus))
            q->focus = nullptr;
        if (q->active == hwnd)
            q->active = nullptr;
        if (q->capture == hwnd)
            q->capture = nullptr;
        if (u.foreground == hwnd)
            u.foreground = nullptr;
    }
    CallProc(w, WM_DESTROY, 0, 0);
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
        if (w->visible)
            w->invalid = true;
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
    if (bool(wasVisible) != w->visible)
        CallProc(w, WM_SHOWWINDOW, w->visible, 0);
    if (wasMin != w->minimized || wasMax != w->maximized)
        SendSizeAndMove(w);
    MirrorNative(w);
    if (activate && !(w->style & WS_CHILD) && w->threadId == GetCurrentThreadId() && !w->minimized)
        Activate(hwnd);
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
    return SendMessageA(hwnd, WM_SETTEXT, 0, LPARAM(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR text, int size)
{
    auto w = WindowPtr(hwnd);
    if (!w || !text || size <= 0)
        return 0;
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
        w->style = DWORD(value) & ~WS_VISIBLE;
        if ((DWORD(value) & WS_VISIBLE) && !w->visible)
            w->visible = true;
        break;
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
LONG SetWindowLongA(HWND hwnd, int index, LONG value) { return LONG(SetWindowLongPtrA(hwnd, index, value)); }

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (!rect)
        return FALSE;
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
    *rect = w->rect;
    if ((w->style & WS_CHILD) && w->parent)
        if (auto p = WindowLocked(w->parent)) {
            POINT o = ClientOriginLocked(*p);
            rect->left += o.x; rect->right += o.x; rect->top += o.y; rect->bottom += o.y;
        }
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!rect)
        return FALSE;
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
    RECT in;
    NcInsets(*w, &in);
    *rect = {0, 0, std::max<LONG>(0, w->rect.right - w->rect.left - in.left - in.right),
             std::max<LONG>(0, w->rect.bottom - w->rect.top - in.top - in.bottom)};
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto w = WindowPtr(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT before = w->rect;
    {
        Lock lock(U().mutex);
        if (!(flags & SWP_NOMOVE)) {
            LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
            w->rect = {x, y, x + width, y + height};
        }
        if (!(flags & SWP_NOSIZE)) {
            w->rect.right = w->rect.left + std::max(cx, 0);
            w->rect.bottom = w->rect.top + std::max(cy, 0);
        }
        if (!(flags & SWP_NOZORDER)) {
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
    if (memcmp(&before, &w->rect, sizeof(RECT)) != 0 || (flags & SWP_FRAMECHANGED))
        SendSizeAndMove(w);
    MirrorNative(w);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL)
{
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
    POINT a = {0, 0}, b = {0, 0};
    if (from && from != GetDesktopWindow())
        ClientToScreen(from, &a);
    if (to && to != GetDesktopWindow())
        ClientToScreen(to, &b);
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

HWND GetDesktopWindow() { return reinterpret_cast<HWND>(uintptr_t(0x10000)); }

HWND GetParent(HWND hwnd)
{
    auto w = WindowPtr(hwnd);
    return w ? w->parent : nullptr;
}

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
    BOOL wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    return wasDisabled;
}

BOOL PtInRect(const RECT* rect, POINT point)
{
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
            if (!w || w->threadId != q->threadId)
                return nullptr;
        }
        previous = q->focus;
        if (previous == hwnd)
            return previous;
        q->focus = hwnd;
    }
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
        top = TopLevelLocked(hwnd);
        U().foreground = top;
        BringToFrontLocked(top);
    }
    if (w->threadId == GetCurrentThreadId())
        Activate(top);
    return TRUE;
}

HWND SetCapture(HWND hwnd)
{
    Lock lock(U().mutex);
    Queue* q = CurrentQueue();
    HWND previous = q->capture;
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
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        w->text = text ? text : "";
        if (w->native && U().backend && OnBackendThread())
            U().backend->SetTitle(w->native, w->text.c_str());
        return TRUE;
    }
    case WM_GETTEXT: {
        char* out = reinterpret_cast<char*>(lParam);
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
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:    SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE:  ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_NCHITTEST: {
        POINT pt = {short(LOWORD(lParam)), short(HIWORD(lParam))};
        RECT wr, client;
        GetWindowRect(hwnd, &wr);
        GetClientRect(hwnd, &client);
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<LPPOINT>(&client), 2);
        if (PtInRect(&client, pt))
            return HTCLIENT;
        if (!PtInRect(&wr, pt))
            return HTNOWHERE;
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

// ---- Messages -----------------------------------------------------------------------------------------------
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    EnsureBackend();
    Queue* q;
    {
        Lock lock(U().mutex);
        q = CurrentQueue();
    }
    return NextMessage(q, msg, window, filterMin, filterMax, (remove & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax)
{
    EnsureBackend();
    Queue* q;
    {
        Lock lock(U().mutex);
        q = CurrentQueue();
    }
    NextMessage(q, msg, window, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage()
{
    MSG msg;
    Queue* q;
    {
        Lock lock(U().mutex);
        q = CurrentQueue();
    }
    NextMessage(q, &msg, nullptr, 0, 0, false, true);
    return TRUE;
}

DWORD GetMessageTime()
{
    Lock lock(U().mutex);
    return CurrentQueue()->lastTime;
}

namespace {
// A US keyboard layout for the headless back end; with SDL the text comes
// from the window system instead.
BYTE CharFromKey(BYTE vk, bool shift, bool caps)
{
    if (vk >= 'A' && vk <= 'Z')
        return BYTE((shift != caps) ? vk : vk + 32);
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
    if (U().backendKind == HOST_BACKEND_SDL)
        return FALSE;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    BYTE ch = CharFromKey(BYTE(msg->wParam), shift, caps);
    if (ctrl && ch >= 'a' && ch <= 'z')
        ch = BYTE(ch - 'a' + 1);
    else if (ctrl && ch >= 'A' && ch <= 'Z')
        ch = BYTE(ch - 'A' + 1);
    if (!ch)
        return FALSE;
    UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    Lock lock(U().mutex);
    Queue* q = CurrentQueue();
    q->posted.push_front(MSG{msg->hwnd, message, ch, msg->lParam, msg->time, msg->pt});
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    auto w = WindowPtr(msg->hwnd);
    if (!w)
        return 0;
    return CallProc(w, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    UserState& u = U();
    Lock lock(u.mutex);
    DWORD thread;
    if (!hwnd) {
        thread = GetCurrentThreadId();
        CurrentQueue();
    } else {
        auto w = WindowLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        thread = w->threadId;
    }
    auto q = QueueLocked(thread);
    if (!q)
        return FALSE;
    q->posted.push_back(MSG{hwnd, message, wParam, lParam, timeGetTime(), u.cursor});
    Notify(q.get());
    return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    UserState& u = U();
    Lock lock(u.mutex);
    auto q = QueueLocked(threadId);
    if (!q) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    q->posted.push_back(MSG{nullptr, message, wParam, lParam, timeGetTime(), u.cursor});
    Notify(q.get());
    return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto w = WindowPtr(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    DWORD self = GetCurrentThreadId();
    if (w->threadId == self)
        return CallProc(w, message, wParam, lParam);

    UserState& u = U();
    auto sent = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam});
    sent->senderThread = self;
    Queue* own;
    {
        Lock lock(u.mutex);
        own = CurrentQueue();
        auto target = QueueLocked(w->threadId);
        if (!target || target->dead)
            return 0;
        target->sent.push_back(sent);
        Notify(target.get());
    }
    // While waiting, messages sent to this thread are still answered, so two
    // threads sending to each other do not lock up.
    for (;;) {
        ProcessSentMessages(own);
        Lock lock(u.mutex);
        if (sent->done)
            return sent->result;
        if (!own->sent.empty())
            continue;
        own->cv.wait_for(lock.Unique(), std::chrono::milliseconds(20));
    }
}

void PostQuitMessage(int exitCode)
{
    Lock lock(U().mutex);
    Queue* q = CurrentQueue();
    q->quitPosted = true;
    q->quitCode = exitCode;
    Notify(q);
}

// ---- Timers ----------------------------------------------------------------------------------------------------
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT milliseconds, TIMERPROC proc)
{
    static UINT_PTR nextId = 0x7F00;
    UserState& u = U();
    Lock lock(u.mutex);
    DWORD thread = GetCurrentThreadId();
    if (hwnd) {
        auto w = WindowLocked(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        thread = w->threadId;
    } else {
        id = ++nextId;
        CurrentQueue();
    }
    auto q = QueueLocked(thread);
    if (!q)
        return 0;
    milliseconds = std::max<UINT>(milliseconds, 10);
    int64_t due = MonotonicNanoseconds() + int64_t(milliseconds) * 1000000;
    for (Timer& t : q->timers)
        if (t.hwnd == hwnd && t.id == id) {
            t = Timer{hwnd, id, milliseconds, proc, due};
            return id;
        }
    q->timers.push_back(Timer{hwnd, id, milliseconds, proc, due});
    Notify(q.get());
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    Lock lock(U().mutex);
    for (auto& [thread, q] : U().queues)
        for (auto it = q->timers.begin(); it != q->timers.end(); ++it)
            if (it->hwnd == hwnd && it->id == id) {
                q->timers.erase(it);
                return TRUE;
            }
    return FALSE;
}

// ---- Paint ----------------------------------------------------------------------------------------------------
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    ValidateRect(hwnd, nullptr);
    HDC dc = GetDC(hwnd);
    if (paint) {
        memset(paint, 0, sizeof(*paint));
        paint->hdc = dc;
        GetClientRect(hwnd, &paint->rcPaint);
    }
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (paint)
        ReleaseDC(hwnd, paint->hdc);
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
    if (threadId == GetCurrentThreadId())
        CurrentQueue();
    else if (!QueueLocked(threadId) && !ThreadById(threadId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Hook h{reinterpret_cast<HHOOK>(u.nextHook), idHook, proc, threadId};
    u.nextHook += 4;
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
    return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    Lock lock(U().mutex);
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
    if (u.backend && OnBackendThread() && (count == 0 || count == -1))
        u.backend->ShowCursor(count >= 0);
    return count;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name)
{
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
        u.cursor = {x, y};
    }
    if (u.backend && OnBackendThread())
        u.backend->WarpCursor(x, y);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect)
{
    Lock lock(U().mutex);
    U().clipped = rect != nullptr;
    if (rect)
        U().clip = *rect;
    return TRUE;
}

HICON LoadIconA(HINSTANCE, LPCSTR name)
{
    return reinterpret_cast<HICON>(uintptr_t(0x60000) + (reinterpret_cast<uintptr_t>(name) & 0xFFFF));
}

// ---- Metrics and parameters --------------------------------------------------------------------------------
int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:   return ScreenWidth();
    case SM_CYSCREEN:   return ScreenHeight();
    case SM_CXVSCROLL:  return 16;
    case SM_CYCAPTION:  return 19;
    case SM_CYMENU:     return 19;
    case SM_CXFRAME:    return 4;
    case SM_CYFRAME:    return 4;
    default:            return 0;
    }
}

BOOL SystemParametersInfoA(UINT action, UINT, LPVOID data, UINT)
{
    switch (action) {
    case SPI_GETNONCLIENTMETRICS: {
        if (!data)
            return FALSE;
        auto* m = static_cast<NONCLIENTMETRICSA*>(data);
        UINT size = m->cbSize;
        memset(m, 0, sizeof(*m));
        m->cbSize = size;
        m->iBorderWidth = 1;
        m->iScrollWidth = m->iScrollHeight = 16;
        m->iCaptionWidth = 18;
        m->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
        m->iSmCaptionWidth = m->iSmCaptionHeight = 12;
        m->iMenuWidth = m->iMenuHeight = 18;
        LOGFONTA font = {};
        font.lfHeight = -11;
        font.lfWeight = 400;
        snprintf(font.lfFaceName, sizeof(font.lfFaceName), "MS Sans Serif");
        m->lfMenuFont = m->lfStatusFont = m->lfMessageFont = m->lfSmCaptionFont = font;
        font.lfWeight = 700;
        m->lfCaptionFont = font;
        return TRUE;
    }
    case SPI_GETWORKAREA:
        if (!data)
            return FALSE;
        *static_cast<RECT*>(data) = {0, 0, ScreenWidth(), ScreenHeight()};
        return TRUE;
    case SPI_SETSCREENSAVERRUNNING:
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

// ---- Menus -----------------------------------------------------------------------------------------------------
namespace {

HMENU NewMenu()
{
    UserState& u = U();
    Lock lock(u.mutex);
    uintptr_t id = u.nextMenu;
    u.nextMenu += 4;
    u.menus[id] = Menu{};
    return reinterpret_cast<HMENU>(id);
}

Menu* MenuLocked(HMENU menu)
{
    auto it = U().menus.find(reinterpret_cast<uintptr_t>(menu));
    return it == U().menus.end() ? nullptr : &it->second;
}

// The item's index, or -1.
int FindItemLocked(Menu* m, UINT item, bool byPosition)
{
    if (byPosition)
        return item < m->items.size() ? int(item) : -1;
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].id == item && !m->items[i].subMenu)
            return int(i);
    return -1;
}

void DestroyMenuLocked(HMENU menu)
{
    Menu* m = MenuLocked(menu);
    if (!m)
        return;
    std::vector<MenuItem> items = m->items;
    U().menus.erase(reinterpret_cast<uintptr_t>(menu));
    for (const MenuItem& item : items)
        if (item.subMenu)
            DestroyMenuLocked(item.subMenu);
}

} // namespace

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU menu)
{
    Lock lock(U().mutex);
    if (!MenuLocked(menu))
        return FALSE;
    DestroyMenuLocked(menu);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    Lock lock(U().mutex);
    Menu* m = MenuLocked(menu);
    int index = m ? FindItemLocked(m, position, (flags & MF_BYPOSITION) != 0) : -1;
    if (index < 0)
        return FALSE;
    HMENU sub = m->items[size_t(index)].subMenu;
    m->items.erase(m->items.begin() + index);
    if (sub)
        DestroyMenuLocked(sub);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    Lock lock(U().mutex);
    Menu* m = MenuLocked(menu);
    int index = m ? FindItemLocked(m, position, (flags & MF_BYPOSITION) != 0) : -1;
    if (index < 0)
        return FALSE;
    m->items.erase(m->items.begin() + index);
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    Lock lock(U().mutex);
    Menu* m = MenuLocked(menu);
    return m ? int(m->items.size()) : -1;
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info)
{
    if (!info)
        return FALSE;
    Lock lock(U().mutex);
    Menu* m = MenuLocked(menu);
    if (!m)
        return FALSE;
    MenuItem n;
    if (info->fMask & MIIM_TYPE) {
        n.type = info->fType;
        if (!(info->fType & MFT_SEPARATOR) && info->dwTypeData)
            n.text = info->dwTypeData;
    }
    if (info->fMask & MIIM_STATE)
        n.state = info->fState;
    if (info->fMask & MIIM_ID)
        n.id = info->wID;
    if (info->fMask & MIIM_SUBMENU)
        n.subMenu = info->hSubMenu;
    int index = byPosition ? (item < m->items.size() ? int(item) : int(m->items.size()))
                           : FindItemLocked(m, item, false);
    if (index < 0)
        index = int(m->items.size());
    m->items.insert(m->items.begin() + index, n);
    return TRUE;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info)
{
    if (!info)
        return FALSE;
    Lock lock(U().mutex);
    Menu* m = MenuLocked(menu);
    int index = m ? FindItemLocked(m, item, byPosition != FALSE) : -1;
    if (index < 0)
        return FALSE;
    const MenuItem& it = m->items[size_t(index)];
    if (info->fMask & MIIM_TYPE) {
        info->fType = it.type;
        if (info->dwTypeData && info->cch > 0) {
            size_t n = std::min<size_t>(it.text.size(), info->cch - 1);
            memcpy(info->dwTypeData, it.text.data(), n);
            info->dwTypeData[n] = 0;
        }
        info->cch = UINT(it.text.size());
    }
    if (info->fMask & MIIM_STATE)
        info->fState = it.state;
    if (info->fMask & MIIM_ID)
        info->wID = it.id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = it.subMenu;
    return TRUE;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    auto w = WindowPtr(hwnd);
    if (!w)
        return FALSE;
    w->menu = menu;
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    auto w = WindowPtr(hwnd);
    return w ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }

HINSTANCE ShellExecuteA(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, int)
{
    return reinterpret_cast<HINSTANCE>(uintptr_t(SE_ERR_NOASSOC));
}

// ---- Display facts for the display libraries ---------------------------------------------------------------
std::vector<HOSTDISPLAYMODE> hostDisplayModes()
{
    EnsureBackend();
    std::vector<HOSTDISPLAYMODE> modes;
    UserState& u = U();
    if (!u.backend || !u.backend->DisplayModes)
        return modes;
    HOSTDISPLAYMODE found[64];
    int n = u.backend->DisplayModes(found, 64);
    modes.assign(found, found + std::max(0, std::min(n, 64)));
    return modes;
}

BOOL hostSetWindowFullscreen(HWND window, BOOL fullscreen, int width, int height)
{
    UserState& u = U();
    auto w = WindowPtr(window);
    if (!w || !w->native || !u.backend || !u.backend->SetFullscreen || !OnBackendThread())
        return FALSE;
    if (!u.backend->SetFullscreen(w->native, fullscreen ? 1 : 0, width, height))
        return FALSE;
    w->fullscreen = fullscreen != FALSE;
    return TRUE;
}
