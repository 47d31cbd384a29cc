// ============================================================================
//  hUserQueue.cpp - Win32 stand-in: the message queues: posting, sending,
//  retrieval, dispatch and timers
// ============================================================================
#include "hWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hst {

namespace {

// Ends a thread's queue when the thread ends: waiting senders get 0, its
// windows and hooks go away without further messages.
struct QueueOwner {
    // Stays 0 on a thread that never got a queue, which makes the destructor do nothing;
    // CurrentQueue sets it.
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
        // SendMessageA loops until done is set, so each pending sender must be marked and woken
        // here or it would wait forever.
        for (auto& s : q->sent) {
            s->done = true;
            if (auto sq = QueueLocked(s->senderThread))
                sq->cv.notify_all();
        }
        q->sent.clear();
        // erase hands back the next element, so the iterator advances by hand only when the window
        // is kept.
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
        // The local q still holds a reference, so the queue outlives its table entry until the
        // destructor returns.
        u.queues.erase(id);
    }
};
thread_local QueueOwner t_queueOwner;

// Needs u.mutex held, because IsChildLocked walks the window table.
bool Matches(const MSG& msg, HWND filter, UINT min, UINT max)
{
    // Both bounds 0 means no range. The range is checked before the WM_QUIT exemption, so a filter
    // of 0x200 to 0x20E also holds back a posted WM_QUIT (0x12).
    if (min || max)
        if (msg.message < min || msg.message > max)
            return false;
    if (msg.message == WM_QUIT || !filter)
        return true;
    // A filter of -1 selects only messages that belong to no window, such as those from
    // PostThreadMessageA.
    if (filter == reinterpret_cast<HWND>(intptr_t(-1)))
        return msg.hwnd == nullptr;
    return msg.hwnd == filter || IsChildLocked(filter, msg.hwnd);
}

// Must be entered without the mutex: each message is taken out under the lock, but its window
// procedure runs unlocked because it may call back into functions that lock.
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
        // If the window went away after the message was sent, the sender gets 0.
        if (auto w = WindowPtr(sent->hwnd))
            result = CallProc(w, sent->message, sent->wParam, sent->lParam);
        Lock lock(u.mutex);
        // Result and done change under one lock, so a sender that sees done also sees the finished
        // result.
        sent->result = result;
        sent->done = true;
        if (auto sq = QueueLocked(sent->senderThread))
            Notify(sq.get());
    }
}

// One step of message retrieval: what Peek and Get share.
bool NextMessage(Queue* q, MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait)
{
    // Each pass answers sent messages first, then tries posted messages, input, paint, due timers
    // and the quit flag, and returns the first match. It returns false only when wait is false.
    UserState& u = U();
    for (;;) {
        ProcessSentMessages(q);
        if (OnBackendThread() && u.backend)
            u.backend->Pump();

        Lock lock(u.mutex);
        // A message sent after ProcessSentMessages returned may already have used up its wake-up;
        // going round again answers it instead of sleeping on it.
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
            // The event is converted with false just to test the filter, and converted again with
            // true only once it is really removed.
            MSG msg = InputToMessageLocked(q, *it, false);
            if (!Matches(msg, filter, min, max))
                continue;
            // A copy is needed because the erase below invalidates the iterator.
            InputEvent ev = *it;
            if (remove) {
                q->input.erase(it);
                msg = InputToMessageLocked(q, ev, true);
            }
            q->lastTime = msg.time;
            // Hooks run unlocked since they may call locking functions. The input list can change
            // meanwhile, so after a dropped key the scan starts over instead of using the old
            // iterator.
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
        // WM_PAINT is never queued here; it is made from the invalid flag and comes back on each
        // retrieval until ValidateRect clears that flag.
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
        // WM_TIMER is also made on demand. Its lParam carries the callback, which DispatchMessageA
        // then calls.
        for (Timer& t : q->timers) {
            MSG msg = {t.hwnd, WM_TIMER, t.id, LPARAM(t.proc), timeGetTime(), u.cursor};
            if (t.due <= now && Matches(msg, filter, min, max)) {
                // Rearmed from now, not from the old due time, so late timers do not fire in
                // bursts: a 100 ms timer due at 1000 ms but fetched at 1350 ms is next due at 1450
                // ms.
                if (remove)
                    t.due = now + int64_t(t.period) * 1000000;
                *out = msg;
                return true;
            }
            nextDue = std::min(nextDue, t.due);
        }
        // Checked last, so the messages that match the filter are handed out before the quit.
        if (q->quitPosted) {
            *out = MSG{nullptr, WM_QUIT, WPARAM(q->quitCode), 0, timeGetTime(), u.cursor};
            if (remove)
                q->quitPosted = false;
            return true;
        }
        if (!wait)
            return false;
        // Sleep no longer than the next timer: one due in 30 ms gives 30000000 ns, which the back
        // end's thread cuts to 5 ms. INT64_MAX stands for no timer at all.
        int64_t waitNs = nextDue == INT64_MAX ? INT64_MAX : std::max<int64_t>(nextDue - now, 0);
        if (OnBackendThread() && u.backend)
            waitNs = std::min<int64_t>(waitNs, 5000000);       // the back end is polled
        // The unlimited case needs its own call, because wait_for adds the duration to the current
        // time and INT64_MAX would overflow. After either wait the loop checks everything again.
        if (waitNs == INT64_MAX)
            q->cv.wait(lock.Unique());
        else
            q->cv.wait_for(lock.Unique(), std::chrono::nanoseconds(waitNs));
    }
}

} // namespace

std::shared_ptr<Queue> QueueLocked(DWORD threadId)
{
    auto it = U().queues.find(threadId);
    return it == U().queues.end() ? nullptr : it->second;
}

// Creates the queue on a thread's first call. The caller must hold u.mutex; the raw pointer stays
// valid on this thread because only QueueOwner removes the entry.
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
    // Keeps just the lowest bit of each key state, so 0x81 becomes 0x01 and no key starts out as
    // held down.
    for (BYTE& k : q->keys)
        k &= 0x01;
    u.queues[id] = q;
    if (!u.firstGuiThread)
        u.firstGuiThread = id;
    // Arms the thread-local cleanup; without it the queue would stay in the table after the thread
    // ends.
    t_queueOwner.id = id;
    return q.get();
}

void PumpModal(Queue*)
{
    MSG msg;
    // Drains what is there without blocking, from the queue of the calling thread.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));   // kept for the caller's own loop
            return;
        }
        if (msg.message == WM_PAINT) {
            // Validating first guarantees progress: a procedure that ignores WM_PAINT would
            // otherwise get it again forever and keep this loop running.
            ValidateRect(msg.hwnd, nullptr);
            DispatchMessageA(&msg);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace hst

using namespace hst;

// ---- Messages -----------------------------------------------------------------------------------------------
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    EnsureBackend();
    Queue* q;
    {
        // The lock covers only the lookup, since NextMessage needs to start unlocked.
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
    // The result can be ignored because a waiting call returns only with a message.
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
    // Nothing is removed, so the message that ended the wait is still there for the next
    // PeekMessageA or GetMessageA.
    NextMessage(q, &msg, nullptr, 0, 0, false, true);
    return TRUE;
}

DWORD GetMessageTime()
{
    Lock lock(U().mutex);
    return CurrentQueue()->lastTime;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    // A timer callback replaces the window procedure, which lets timers without a window work.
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
        // Makes sure the caller has a queue, so that the lookup below finds it.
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
    // No queue is created for the target: posting fails until that thread has made its own through
    // CurrentQueue.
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
    // On the same thread the procedure is called directly, ahead of anything queued.
    if (w->threadId == self)
        return CallProc(w, message, wParam, lParam);

    UserState& u = U();
    // Shared by both threads, so it survives whichever of them lets go first.
    auto sent = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam});
    sent->senderThread = self;
    Queue* own;
    {
        Lock lock(u.mutex);
        // The sender needs a queue of its own, as the receiver wakes it through that queue.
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
        // The 20 ms limit means done is checked again even if no wake-up arrives.
        own->cv.wait_for(lock.Unique(), std::chrono::milliseconds(20));
    }
}

void PostQuitMessage(int exitCode)
{
    Lock lock(U().mutex);
    Queue* q = CurrentQueue();
    // Only a flag is set, so a second call before retrieval just replaces the exit code.
    q->quitPosted = true;
    q->quitCode = exitCode;
    Notify(q);
}

// ---- Timers ----------------------------------------------------------------------------------------------------
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT milliseconds, TIMERPROC proc)
{
    // Shared by all threads and changed only under the lock; the first id given out is 0x7F01.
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
        // The timer goes to the queue of the window's thread, which need not be the caller's.
        thread = w->threadId;
    } else {
        // Without a window the caller's id is ignored, so the returned one is needed for
        // KillTimer.
        id = ++nextId;
        CurrentQueue();
    }
    auto q = QueueLocked(thread);
    if (!q)
        return 0;
    // Periods below 10 ms are raised to 10, so a request for 1 ms is first due after 10000000 ns.
    milliseconds = std::max<UINT>(milliseconds, 10);
    int64_t due = MonotonicNanoseconds() + int64_t(milliseconds) * 1000000;
    // A timer with the same window and id is replaced, not doubled.
    for (Timer& t : q->timers)
        if (t.hwnd == hwnd && t.id == id) {
            t = Timer{hwnd, id, milliseconds, proc, due};
            return id;
        }
    q->timers.push_back(Timer{hwnd, id, milliseconds, proc, due});
    // Wakes a sleeping owner so that it works out its wait again with the new due time.
    Notify(q.get());
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    Lock lock(U().mutex);
    // All queues are searched, as the timer may belong to another thread. Returning right after
    // the erase avoids touching the dead iterator.
    for (auto& [thread, q] : U().queues)
        for (auto it = q->timers.begin(); it != q->timers.end(); ++it)
            if (it->hwnd == hwnd && it->id == id) {
                q->timers.erase(it);
                return TRUE;
            }
    return FALSE;
}
