// ============================================================================
//  hInternal.h - what the parts of the Win32 stand-in share
// ============================================================================
#pragma once

#include "hWin32.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace hst {

// ---- Kernel objects behind HANDLE values -------------------------------------------
enum class Kind { Mutex, Event, Thread, File, Mapping };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
};

HANDLE                  AddHandle(std::shared_ptr<Object> object);
std::shared_ptr<Object> FromHandle(HANDLE handle);          // null for unknown handles
bool                    RemoveHandle(HANDLE handle);

// ---- Threads ---------------------------------------------------------------------------
struct Thread : Object {
    Thread() : Object(Kind::Thread) { sem_init(&resume, 0, 0); }
    ~Thread() override { sem_destroy(&resume); }

    DWORD       id = 0;
    pthread_t   pthread = {};
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID      parameter = nullptr;
    int         priority = THREAD_PRIORITY_NORMAL;
    bool        finished = false;           // under the wait lock
    DWORD       exitCode = STILL_ACTIVE;

    // Suspension: the count is changed by other threads; the rest is touched
    // only by this thread and its signal handler.
    std::atomic<int> suspendCount{0};
    sem_t       resume;
    // (lock-free atomics, so that the signal handler may read them)
    std::atomic<int> noSuspend{0};          // inside a lock of the stand-in
    std::atomic<int> ownedMutexes{0};       // Win32 mutexes held
    std::atomic<int> suspendPending{0};
    void*       altStack = nullptr;
};

Thread*         CurrentThread();            // registers the calling thread on first use
std::shared_ptr<Thread> ThreadById(DWORD id);
void            LeaveNoSuspend(Thread* t);  // parks the thread when a suspension waits for it
void            InstallAltStack(Thread* t); // for the exception filter's stack-overflow case
void            RemoveAltStack(Thread* t);  // the calling thread's, as it ends

// A std::mutex lock during which the holding thread is not parked by SuspendThread.
class Lock {
public:
    explicit Lock(std::mutex& m) : self(CurrentThread()), lock(m, std::defer_lock) { ++self->noSuspend; lock.lock(); }
    ~Lock() { if (lock.owns_lock()) lock.unlock(); LeaveNoSuspend(self); }
    std::unique_lock<std::mutex>& Unique() { return lock; }
    void Unlock() { lock.unlock(); }
    void Relock() { lock.lock(); }
private:
    Thread* self;
    std::unique_lock<std::mutex> lock;
};

// The lock and condition of every wait on kernel objects.
std::mutex&              WaitMutex();
std::condition_variable& WaitCondition();

// ---- Small helpers ----------------------------------------------------------------------
DWORD       ErrnoToWin32(int error);
int64_t     MonotonicNanoseconds();
std::string PosixPath(const char* name);    // backslashes become slashes
void        EchoLine(const std::string& line);  // the stand-in's own notes, on standard error

// ---- Window side, for the back ends --------------------------------------------------------
void        InputKey(int usage, bool down);         // from injection or the SDL back end
void        InputMouseMove(int x, int y);
void        InputMouseButton(int button, bool down);
void        InputFocus(HWND window, bool gained);   // the window system moved the focus
void        InputClose(HWND window);                // the window system asked the window to close
void        InputChar(BYTE ch);                     // text input of the SDL back end

// Common controls (hCommonControls.cpp), registered by InitCommonControls.
void        RegisterCommonControls();

int         ScreenWidth();
int         ScreenHeight();
int         ScreenBitsPerPixel();

} // namespace hst
