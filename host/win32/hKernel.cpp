// ============================================================================
//  hKernel.cpp - Win32 stand-in: handles, synchronisation, threads, local heap,
//  time, process and system facts, on POSIX
// ============================================================================
#include "hInternal.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <unordered_map>

namespace hst {

// ---- Handle table ------------------------------------------------------------------
namespace {
// Process-wide tables live until the process ends (never destroyed, so that
// threads still running at exit find them intact).
std::mutex& HandleMutex() { static auto* m = new std::mutex; return *m; }
// Each entry holds one shared reference to its object, so several handles can name the same
// object, and it lives until the last holder lets go. Read and change the table only under
// HandleMutex.
std::unordered_map<uintptr_t, std::shared_ptr<Object>>& Handles()
{
    static auto* table = new std::unordered_map<uintptr_t, std::shared_ptr<Object>>;
    return *table;
}
// Handle values run 0x100, 0x104, 0x108 and so on, guarded by HandleMutex. A closed value is not
// handed out again, so a stale handle is simply not found.
uintptr_t s_nextHandle = 0x100;
} // namespace

HANDLE AddHandle(std::shared_ptr<Object> object)
{
    Lock lock(HandleMutex());
    uintptr_t value = s_nextHandle;
    s_nextHandle += 4;
    Handles()[value] = std::move(object);
    return reinterpret_cast<HANDLE>(value);
}

// The caller gets its own reference, so the object stays valid even if another thread closes the
// handle in the meantime.
std::shared_ptr<Object> FromHandle(HANDLE handle)
{
    Lock lock(HandleMutex());
    auto it = Handles().find(reinterpret_cast<uintptr_t>(handle));
    return it == Handles().end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle)
{
    std::shared_ptr<Object> keep;      // destroyed after the table lock is gone
    Lock lock(HandleMutex());
    auto it = Handles().find(reinterpret_cast<uintptr_t>(handle));
    if (it == Handles().end())
        return false;
    keep = std::move(it->second);
    Handles().erase(it);
    // The explicit unlock comes before the object can be destroyed. Lock's destructor then sees
    // that it owns nothing and only does the LeaveNoSuspend step.
    lock.Unlock();
    return true;
}

// One mutex and one condition serve the waits on all objects. Whoever changes a state notifies
// everybody, and each waiter tests its own object again.
std::mutex& WaitMutex() { static auto* m = new std::mutex; return *m; }
std::condition_variable& WaitCondition() { static auto* c = new std::condition_variable; return *c; }

// ---- Threads and suspension --------------------------------------------------------------
namespace {

// Null until the thread is registered, and null again once t_selfOwner is destroyed. The signal
// handler relies on that to recognise a thread without a record.
thread_local Thread* t_self = nullptr;

// Keeps the calling thread's record alive until the thread's last
// thread-local object is gone; a later call registers the thread anew.
struct SelfHolder {
    std::shared_ptr<Thread> t;
    ~SelfHolder() { t_self = nullptr; }
};
thread_local SelfHolder t_selfOwner;
std::atomic<DWORD> s_nextThreadId{1000};
std::atomic<int> s_suspendedThreads{0};     // threads with a suspend count above 0

std::mutex& ThreadMapMutex() { static auto* m = new std::mutex; return *m; }
// Weak references let a lookup find a thread by id without keeping its record alive.
std::map<DWORD, std::weak_ptr<Thread>>& ThreadMap()
{
    static auto* map = new std::map<DWORD, std::weak_ptr<Thread>>;
    return *map;
}

// A function and not a constant, because SIGRTMIN is a run-time value in glibc.
int SuspendSignal() { return SIGRTMIN + 4; }

// The count decides, not the semaphore. If a suspend and its resume both happen before the signal
// handler runs, one post is left over; at the next suspension sem_wait returns at once on that
// post, the loop still sees a count of 1 and waits again.
void Park(Thread* t)
{
    while (t->suspendCount.load() > 0) {
        while (sem_wait(&t->resume) != 0 && errno == EINTR) {
        }
    }
}

// Runs in the thread to be suspended. It parks at once unless it holds a lock
// of the stand-in or a Win32 mutex; then it parks when it lets go of the last.
void OnSuspendSignal(int)
{
    Thread* t = t_self;
    if (!t)
        return;
    // The handler interrupts arbitrary code, and sem_wait may change errno, so the interrupted
    // code must get its own value back.
    int saved = errno;
    // Parking with a lock held would block every thread that needs it, even the one that is to
    // call ResumeThread, since that looks up its handle under HandleMutex. The pending flag is
    // picked up by LeaveNoSuspend.
    if (t->noSuspend > 0 || t->ownedMutexes > 0)
        t->suspendPending = 1;
    else
        Park(t);
    errno = saved;
}

void InstallSuspendHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa = {};
        sa.sa_handler = OnSuspendSignal;
        // With SA_RESTART, restartable system calls that the signal interrupts go on afterwards
        // instead of failing with EINTR.
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(SuspendSignal(), &sa, nullptr);
    });
}

// Registration without the stand-in's locks, since Lock itself needs the
// current thread.
void Register(const std::shared_ptr<Thread>& t)
{
    // The owning reference is stored before the raw pointer, and both before the map entry, so
    // whoever finds the thread by id finds it fully registered.
    t_selfOwner.t = t;
    t_self = t.get();
    std::lock_guard<std::mutex> lock(ThreadMapMutex());
    ThreadMap()[t->id] = t;
}

void Unregister(Thread* t)
{
    {
        // The flag is set under the wait lock so that a waiter cannot test it, find it false and
        // then miss the notification. The wake-up also reaches threads waiting for a mutex that
        // this thread still owns, which TryTake then reports as abandoned.
        std::lock_guard<std::mutex> lock(WaitMutex());
        t->finished = true;
    }
    WaitCondition().notify_all();
    std::lock_guard<std::mutex> lock(ThreadMapMutex());
    ThreadMap().erase(t->id);
}

} // namespace

Thread* CurrentThread()
{
    if (t_self)
        return t_self;
    // Reached by threads that CreateThread did not start, such as the main thread. They get a
    // record and an id on their first call.
    InstallSuspendHandler();
    auto t = std::make_shared<Thread>();
    t->id = s_nextThreadId.fetch_add(4);
    t->pthread = pthread_self();
    Register(t);
    return t_self;
}

std::shared_ptr<Thread> ThreadById(DWORD id)
{
    std::lock_guard<std::mutex> lock(ThreadMapMutex());
    auto it = ThreadMap().find(id);
    // The result is also null when the entry is still there but the record behind it is gone.
    return it == ThreadMap().end() ? nullptr : it->second.lock();
}

void LeaveNoSuspend(Thread* t)
{
    // The count allows nested locks: only the outermost release can park. A signal that arrives
    // before this decrement sets the pending flag, tested below; one that arrives after it parks
    // in the handler, unless a Win32 mutex is still held.
    --t->noSuspend;
    if (t->noSuspend == 0 && t->ownedMutexes == 0 && t->suspendPending) {
        // The flag is cleared before parking. If the suspension has been resumed by now, the count
        // is 0 and Park returns at once.
        t->suspendPending = 0;
        Park(t);
    }
}

namespace {

// A destructor does the clean-up because a thread can end in two ways: by returning from its start
// routine, or through ExitThread, where glibc's pthread_exit unwinds the stack. The alternate
// stack goes first, as Unregister announces the end to waiters.
struct ThreadEnd {
    Thread* t;
    ~ThreadEnd()
    {
        RemoveAltStack(t);
        Unregister(t);
    }
};

void* ThreadMain(void* arg)
{
    // The argument is a heap-allocated shared_ptr made by CreateThread. This thread copies it and
    // frees it, and the copy outlives the ThreadEnd object declared below.
    std::shared_ptr<Thread> t(*static_cast<std::shared_ptr<Thread>*>(arg));
    delete static_cast<std::shared_ptr<Thread>*>(arg);
    t->pthread = pthread_self();
    Register(t);
    InstallAltStack(t.get());
    ThreadEnd end{t.get()};
    // A thread created with CREATE_SUSPENDED has a count of 1 here and waits for ResumeThread;
    // with a count of 0 this returns at once.
    Park(t.get());                          // created suspended
    DWORD code = t->start(t->parameter);
    // Declared after the ThreadEnd object, so it is released before that destructor runs. The
    // order matters, because Unregister takes the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(WaitMutex());
    if (t->exitCode == STILL_ACTIVE)
        t->exitCode = code;
    return nullptr;
}

std::shared_ptr<Thread> ThreadFromHandle(HANDLE handle)
{
    // The pseudo-handle is not in the table. CurrentThread is called for its side effect: it fills
    // t_selfOwner if this thread has no record yet.
    if (handle == GetCurrentThread()) {
        CurrentThread();
        return t_selfOwner.t;
    }
    auto object = FromHandle(handle);
    if (!object || object->kind != Kind::Thread)
        return nullptr;
    return std::static_pointer_cast<Thread>(object);
}

} // namespace

// ---- Helpers ------------------------------------------------------------------------------
DWORD ErrnoToWin32(int error)
{
    // Several errno values share one Win32 code, so the mapping cannot be reversed. Values not
    // listed end up as ERROR_INVALID_PARAMETER.
    switch (error) {
    case 0:         return ERROR_SUCCESS;
    case ENOENT:    return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:   return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:     return ERROR_ACCESS_DENIED;
    case EBADF:     return ERROR_INVALID_HANDLE;
    case ENOMEM:    return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST:    return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:    return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:    return ERROR_TOO_MANY_OPEN_FILES;
    case EIO:       return ERROR_WRITE_FAULT;
    case EBUSY:
    case ETXTBSY:   return ERROR_SHARING_VIOLATION;
    default:        return ERROR_INVALID_PARAMETER;
    }
}

int64_t MonotonicNanoseconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A null name gives an empty path. Only the separators change: "a\b\c" becomes "a/b/c", while
// letter case and drive prefixes stay as they are.
std::string PosixPath(const char* name)
{
    std::string path = name ? name : "";
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

void EchoLine(const std::string& line)
{
    // The line is put together first and written with a single fwrite, so that notes from several
    // threads do not mix within a line.
    std::string text = "win32: " + line + "\n";
    fwrite(text.data(), 1, text.size(), stderr);
    fflush(stderr);
}

} // namespace hst

using namespace hst;

// ---- Last error -----------------------------------------------------------------------------
namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

// Serves system messages only; source, language and arguments are ignored. The result is the
// length without the terminator: "Access is denied." has 17 characters, the line break makes it
// 19, so the buffer needs at least 20 bytes.
DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*)
{
    static const std::map<DWORD, const char*> texts = {
        {ERROR_SUCCESS, "The operation completed successfully."},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
        {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_INVALID_HANDLE, "The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
        {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
        {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
        {ERROR_READ_FAULT, "The system cannot read from the specified device."},
        {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
        {ERROR_HANDLE_EOF, "Reached the end of the file."},
        {ERROR_FILE_EXISTS, "The file exists."},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
        {ERROR_DISK_FULL, "There is not enough space on the disk."},
        {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
        {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
    };
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto it = texts.find(messageId);
    if (it == texts.end()) {
        SetLastError(317);                  // ERROR_MR_MID_NOT_FOUND
        return 0;
    }
    // System texts end with a line break, as the platform's do.
    int n = snprintf(buffer, size, "%s\r\n", it->second);
    // snprintf returns the length it would have needed, so a value equal to size already means a
    // cut text. The buffer is then emptied rather than left with half a message.
    if (n < 0 || DWORD(n) >= size) {
        buffer[0] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return DWORD(n);
}

// ---- Mutexes and events ------------------------------------------------------------------------
namespace {

struct Mutex : Object {
    Mutex() : Object(Kind::Mutex) {}
    // A shared reference keeps the record of an ended owner readable, so that TryTake can still
    // test its finished flag.
    std::shared_ptr<Thread> owner;          // under the wait lock
    int     count = 0;
};

struct Event : Object {
    Event() : Object(Kind::Event) {}
    bool    manualReset = false;
    bool    signaled = false;
};

// Under the wait lock: takes the object when it is signalled. 0 no, 1 yes,
// 2 taken abandoned (the owner of a mutex ended without releasing it).
int TryTake(Object* object, Thread* self, const std::shared_ptr<Thread>& selfOwner)
{
    switch (object->kind) {
    case Kind::Mutex: {
        auto* m = static_cast<Mutex*>(object);
        // The owner may take its mutex again without waiting; each further take needs one more
        // ReleaseMutex.
        if (m->owner.get() == self) {
            ++m->count;
            return 1;
        }
        bool abandoned = m->owner && m->owner->finished;
        if (m->owner && !abandoned)
            return 0;
        m->owner = selfOwner;
        m->count = 1;
        // While this count is above 0 the suspend handler only notes the request, so a thread is
        // not parked while it owns a Win32 mutex.
        ++self->ownedMutexes;
        return abandoned ? 2 : 1;
    }
    case Kind::Event: {
        auto* e = static_cast<Event*>(object);
        if (!e->signaled)
            return 0;
        // An auto-reset event is used up by the first thread that takes it. The others woken by
        // the same notification find it unsignalled and wait on.
        if (!e->manualReset)
            e->signaled = false;
        return 1;
    }
    case Kind::Thread:
        // Nothing is used up here: an ended thread stays signalled for every later wait.
        return static_cast<Thread*>(object)->finished ? 1 : 0;
    default:
        // Files and mappings cannot be waited on; WaitForSingleObject turns this value into
        // WAIT_FAILED.
        return -1;
    }
}

} // namespace

// The name is ignored, so each call makes a new mutex. The last error is set to success so that a
// caller testing for ERROR_ALREADY_EXISTS sees a new object.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR)
{
    auto m = std::make_shared<Mutex>();
    if (initialOwner) {
        Thread* self = CurrentThread();
        std::lock_guard<std::mutex> lock(WaitMutex());
        TryTake(m.get(), self, ThreadById(self->id));
    }
    SetLastError(ERROR_SUCCESS);
    return AddHandle(m);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = FromHandle(mutex);
    if (!object || object->kind != Kind::Mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto* m = static_cast<Mutex*>(object.get());
    Thread* self = CurrentThread();
    // Waiters are woken before this thread may park for a pending suspension.
    Lock lock(WaitMutex());
    if (m->owner.get() != self) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // After two takes the count is 2: the first release leaves 1 and the mutex stays owned, the
    // second reaches 0 and frees it.
    if (--m->count > 0)
        return TRUE;
    m->owner.reset();
    // Lock still holds noSuspend above 0 here, so a pending suspension takes effect only in its
    // destructor, after the wait lock has been released.
    --self->ownedMutexes;
    WaitCondition().notify_all();
    return TRUE;
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR)
{
    auto e = std::make_shared<Event>();
    e->manualReset = manualReset != FALSE;
    e->signaled = initialState != FALSE;
    SetLastError(ERROR_SUCCESS);
    return AddHandle(e);
}

static BOOL SetEventState(HANDLE event, bool state)
{
    auto object = FromHandle(event);
    if (!object || object->kind != Kind::Event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Lock lock(WaitMutex());
    // The state is a flag, not a counter: setting an event that is already set adds nothing. On a
    // reset, woken waiters find nothing to take and wait again.
    static_cast<Event*>(object.get())->signaled = state;
    WaitCondition().notify_all();
    return TRUE;
}

BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }
BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    std::shared_ptr<Object> object = handle == GetCurrentThread() ? nullptr : FromHandle(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    Thread* self = CurrentThread();
    std::shared_ptr<Thread> selfOwner = ThreadById(self->id);
    // The deadline is fixed once, because each change to any object wakes this wait and a fresh
    // timeout per round would stretch it. It is not used for INFINITE.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Waiting on the condition frees the mutex but leaves noSuspend raised, so a suspension that
    // arrives during the wait takes effect when this function returns.
    Lock lock(WaitMutex());
    for (;;) {
        int taken = TryTake(object.get(), self, selfOwner);
        if (taken < 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (taken == 1)
            return WAIT_OBJECT_0;
        if (taken == 2)
            return WAIT_ABANDONED;
        if (milliseconds == INFINITE)
            WaitCondition().wait(lock.Unique());
        else if (WaitCondition().wait_until(lock.Unique(), deadline) == std::cv_status::timeout) {
            // The state may have changed just as the time ran out, so one last try is made. A
            // timeout of 0 also comes through here: try, expire at once, try again, then
            // WAIT_TIMEOUT.
            taken = TryTake(object.get(), self, selfOwner);
            if (taken == 1)
                return WAIT_OBJECT_0;
            if (taken == 2)
                return WAIT_ABANDONED;
            return WAIT_TIMEOUT;
        }
    }
}

// Only the table entry goes. A running thread, or a wait in progress on the object, holds its own
// reference and carries on.
BOOL CloseHandle(HANDLE object)
{
    if (!RemoveHandle(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD options)
{
    std::shared_ptr<Object> object;
    // The pseudo-handle means whichever thread uses it. Duplicating it gives a table handle for
    // this particular thread, which other threads can use.
    if (source == GetCurrentThread()) {
        CurrentThread();
        object = ThreadById(GetCurrentThreadId());
    } else {
        object = FromHandle(source);
    }
    if (!object || !target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *target = AddHandle(object);
    if (options & DUPLICATE_CLOSE_SOURCE)
        RemoveHandle(source);
    return TRUE;
}

// ---- Threads -----------------------------------------------------------------------------------
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId)
{
    // Makes sure the suspend handler is installed before the new thread can be signalled;
    // ThreadMain calls Register directly, which does not install it. Without a handler, the
    // signal's default action would end the process.
    CurrentThread();
    auto t = std::make_shared<Thread>();
    t->id = s_nextThreadId.fetch_add(4);
    t->start = start;
    t->parameter = parameter;
    if (flags & CREATE_SUSPENDED)
        t->suspendCount = 1;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins these threads. Their end is seen through the finished flag, under the wait
    // lock.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Smaller sizes, 0 included, keep the default stack size of the pthread library.
    if (stackSize >= SIZE_T(PTHREAD_STACK_MIN))
        pthread_attr_setstacksize(&attr, stackSize);
    HANDLE handle = AddHandle(t);
    pthread_t pt;
    int rc = pthread_create(&pt, &attr, ThreadMain, new std::shared_ptr<Thread>(t));
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        RemoveHandle(handle);
        // pthread_create returns its error code and does not set errno.
        SetLastError(ErrnoToWin32(rc));
        return nullptr;
    }
    if (threadId)
        *threadId = t->id;
    return handle;
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(intptr_t(-2)); }
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(intptr_t(-1)); }
DWORD GetCurrentThreadId() { return CurrentThread()->id; }
DWORD GetCurrentProcessId() { return DWORD(getpid()); }

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    auto t = ThreadFromHandle(thread);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The value is only stored for GetThreadPriority; the scheduler is not told.
    t->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    auto t = ThreadFromHandle(thread);
    return t ? t->priority : 0x7FFFFFFF;
}

DWORD SuspendThread(HANDLE thread)
{
    auto t = ThreadFromHandle(thread);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return DWORD(-1);
    }
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        if (t->finished)
            return 0;
    }
    int previous = t->suspendCount.fetch_add(1);
    // Only the step from 0 to 1 sends the signal; further calls just raise the count. The call
    // does not wait for the target to park, so that thread may still run for a moment.
    if (previous == 0) {
        ++s_suspendedThreads;
        pthread_kill(t->pthread, SuspendSignal());
    }
    return DWORD(previous);
}

DWORD ResumeThread(HANDLE thread)
{
    auto t = ThreadFromHandle(thread);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return DWORD(-1);
    }
    int previous = t->suspendCount.load();
    // A failed exchange reloads previous, so the loop tests the fresh count and never goes below
    // 0. From a count of 2, the first call returns 2 and posts nothing; the second returns 1 and
    // wakes the thread.
    while (previous > 0 && !t->suspendCount.compare_exchange_weak(previous, previous - 1)) {
    }
    if (previous == 1) {
        --s_suspendedThreads;
        sem_post(&t->resume);
    }
    return DWORD(previous);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    auto t = ThreadFromHandle(thread);
    if (!t || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(WaitMutex());
    *exitCode = t->exitCode;
    return TRUE;
}

void ExitThread(DWORD exitCode)
{
    Thread* t = CurrentThread();
    {
        std::lock_guard<std::mutex> lock(WaitMutex());
        // The inner block frees the wait lock before pthread_exit, because the unwinding runs
        // ThreadEnd, which takes that lock again.
        t->exitCode = exitCode;
    }
    pthread_exit(nullptr);
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    struct timespec ts = {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // nanosleep writes the remaining time back into ts, so an interruption, for instance by the
    // suspend signal, does not start the whole sleep over. 2500 ms starts as 2 s and 500000000 ns.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void ExitProcess(UINT exitCode)
{
    // A suspended thread may hold a stream's lock: then only the streams that
    // can be had at once are flushed, so that ending never waits.
    if (s_suspendedThreads.load() == 0) {
        fflush(nullptr);
    } else {
        for (FILE* f : {stdout, stderr})
            if (ftrylockfile(f) == 0) {
                fflush_unlocked(f);
                funlockfile(f);
            }
    }
    // _exit skips atexit handlers and static destructors, hence the flushing by hand above. The
    // parent process sees only the low 8 bits of the code, so 256 arrives as 0.
    _exit(int(exitCode));
}

// ---- Modules -------------------------------------------------------------------------------------
HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    if (moduleName) {
        SetLastError(126);                  // ERROR_MOD_NOT_FOUND
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(uintptr_t(0x400000));
}

DWORD GetModuleFileNameA(HMODULE, LPSTR fileName, DWORD size)
{
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n < 0) {
        SetLastError(ErrnoToWin32(errno));
        fileName[0] = 0;
        return 0;
    }
    // readlink does not terminate the text, which is why one byte of the array was kept back.
    path[n] = 0;
    // A path of exactly size characters has no room for the terminator either. With "/opt/prog"
    // and a size of 5, the caller gets "/opt" and the result 5.
    if (DWORD(n) >= size) {
        memcpy(fileName, path, size - 1);
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    memcpy(fileName, path, size_t(n) + 1);
    return DWORD(n);
}

// ---- Local heap ------------------------------------------------------------------------------------
// Each block carries its size in a 16-byte header, so that LocalReAlloc can
// zero the part that grows.
namespace {
std::atomic<int> s_failLocalAlloc{0};
// A size_t needs less, but 16 bytes keep the block that callers see on the 16-byte alignment
// malloc gives on 64-bit Linux.
constexpr size_t kLocalHeader = 16;

bool ShouldFail()
{
    // Each failing call uses up one unit, also when several threads allocate at once. After
    // hostFailLocalAlloc(2), two allocations fail and the third goes through.
    int n = s_failLocalAlloc.load();
    while (n > 0 && !s_failLocalAlloc.compare_exchange_weak(n, n - 1)) {
    }
    return n > 0;
}

size_t& BlockSize(void* block) { return *reinterpret_cast<size_t*>(static_cast<char*>(block) - kLocalHeader); }
} // namespace

void hostFailLocalAlloc(int count) { s_failLocalAlloc = count; }

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes)
{
    // The limit of 2^40 bytes also keeps the addition of the header size from overflowing.
    if (ShouldFail() || bytes > (SIZE_T(1) << 40)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    char* raw = static_cast<char*>((flags & LMEM_ZEROINIT) ? calloc(1, bytes + kLocalHeader)
                                                           : malloc(bytes + kLocalHeader));
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* block = raw + kLocalHeader;
    BlockSize(block) = bytes;
    return block;
}

HLOCAL LocalReAlloc(HLOCAL memory, SIZE_T bytes, UINT flags)
{
    if (!memory) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    size_t old = BlockSize(memory);
    // Without LMEM_MOVEABLE a block may shrink but not grow. On each failure here the old block
    // stays valid and unchanged, still owned by the caller.
    if (ShouldFail() || bytes > (SIZE_T(1) << 40) || (bytes > old && !(flags & LMEM_MOVEABLE))) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    char* raw = static_cast<char*>(realloc(static_cast<char*>(memory) - kLocalHeader, bytes + kLocalHeader));
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* block = raw + kLocalHeader;
    BlockSize(block) = bytes;
    // Growing from 10 to 16 bytes clears bytes 10 to 15. The old size had to be read before
    // realloc, as the header is overwritten above.
    if ((flags & LMEM_ZEROINIT) && bytes > old)
        memset(static_cast<char*>(block) + old, 0, bytes - old);
    return block;
}

HLOCAL LocalFree(HLOCAL memory)
{
    if (memory)
        free(static_cast<char*>(memory) - kLocalHeader);
    return nullptr;
}

SIZE_T LocalSize(HLOCAL memory) { return memory ? BlockSize(memory) : 0; }

namespace {
std::atomic<uint64_t> s_physicalMemory{0};
}

void hostSetPhysicalMemory(uint64_t bytes) { s_physicalMemory = bytes; }

void GlobalMemoryStatus(LPMEMORYSTATUS status)
{
    if (!status)
        return;
    struct sysinfo info = {};
    sysinfo(&info);
    SIZE_T unit = info.mem_unit ? info.mem_unit : 1;
    SIZE_T availPhys = SIZE_T(info.freeram + info.bufferram) * unit;
    // MemAvailable is the better figure when the kernel offers it.
    if (FILE* f = fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kb;
        while (fgets(line, sizeof(line), f))
            if (sscanf(line, "MemAvailable: %llu kB", &kb) == 1)
                availPhys = SIZE_T(kb) * 1024;
        fclose(f);
    }
    status->dwLength = sizeof(*status);
    status->dwTotalPhys = SIZE_T(info.totalram) * unit;
    if (uint64_t fixed = s_physicalMemory.load()) {        // a machine of another size (tests)
        status->dwTotalPhys = SIZE_T(fixed);
        // Available memory must not exceed the pretended total, or the load percentage below would
        // fall under 0.
        availPhys = std::min<SIZE_T>(availPhys, status->dwTotalPhys);
    }
    status->dwAvailPhys = availPhys;
    status->dwTotalPageFile = status->dwTotalPhys + SIZE_T(info.totalswap) * unit;
    status->dwAvailPageFile = availPhys + SIZE_T(info.freeswap) * unit;
    status->dwTotalVirtual = SIZE_T(1) << 47;
    status->dwAvailVirtual = SIZE_T(1) << 47;
    // With 8 GiB in total and 2 GiB available, this is 100 - 25 = 75. A total of 0 would divide by
    // zero and gives 0 instead.
    status->dwMemoryLoad = status->dwTotalPhys
        ? DWORD(100 - (availPhys * 100) / status->dwTotalPhys) : 0;
}

// ---- Time -----------------------------------------------------------------------------------------
namespace {
std::atomic<int64_t> s_frequencyOverride{0};
// The stepped clock: while it is on, the program's clock readings
// (performance counter, timeGetTime, GetTickCount) see only what
// hostAdvanceClock added; waits and timers keep the real clock.
std::atomic<bool>    s_steppedClock{false};
std::atomic<int64_t> s_steppedNanoseconds{0};

int64_t ClockNanoseconds()
{
    return s_steppedClock.load() ? s_steppedNanoseconds.load() : MonotonicNanoseconds();
}
}

void hostSetPerformanceFrequency(int64_t hz) { s_frequencyOverride = hz; }

void hostUseSteppedClock(BOOL on)
{
    // Only switching from off to on takes the real reading; switching on again keeps the stepped
    // time. The start value is stored before the flag, so a reader that sees the flag sees a valid
    // time.
    if (on && !s_steppedClock.load())
        s_steppedNanoseconds = MonotonicNanoseconds();     // it goes on from the real reading
    s_steppedClock = on != FALSE;
}

void hostAdvanceClock(DWORD milliseconds) { s_steppedNanoseconds += int64_t(milliseconds) * 1000000; }

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    int64_t hz = s_frequencyOverride.load();
    frequency->QuadPart = hz > 0 ? hz : 1000000000;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    int64_t ns = ClockNanoseconds();
    int64_t hz = s_frequencyOverride.load();
    // The 128-bit product is needed: after about 12 days ns is near 10^15, and times 3000000 Hz
    // that is far beyond 64 bits. At that rate, 2.5 s give a count of 7500000.
    // QueryPerformanceFrequency reports the same override, so count divided by frequency stays in
    // seconds.
    count->QuadPart = hz > 0 ? int64_t((__int128)ns * hz / 1000000000) : ns;
    return TRUE;
}

// The DWORD wraps after 2^32 ms, about 49.7 days. Compare times by unsigned subtraction, not by
// which is larger.
DWORD timeGetTime() { return DWORD(ClockNanoseconds() / 1000000); }
DWORD GetTickCount() { return timeGetTime(); }

// ---- System version ----------------------------------------------------------------------------------
namespace {
std::atomic<DWORD> s_platformId{VER_PLATFORM_WIN32_NT};
}

void hostSetPlatformId(DWORD platform) { s_platformId = platform; }

BOOL GetVersionExA(LPOSVERSIONINFOA info)
{
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    struct utsname name = {};
    uname(&name);
    unsigned major = 0, minor = 0, patch = 0;
    // A release such as "6.8.0-45-generic" gives 6, 8 and 0. Parts that cannot be read keep their
    // 0.
    sscanf(name.release, "%u.%u.%u", &major, &minor, &patch);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = patch;
    info->dwPlatformId = s_platformId.load();
    std::string host = std::string("(") + name.sysname + " " + name.release + ")";
    snprintf(info->szCSDVersion, sizeof(info->szCSDVersion), "%.126s", host.c_str());
    return TRUE;
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    int64_t product = int64_t(number) * numerator;
    bool negative = (product < 0) != (denominator < 0);
    int64_t p = product < 0 ? -product : product;
    // Widened before the negation, since the smallest int has no positive counterpart in 32 bits.
    int64_t d = denominator < 0 ? -int64_t(denominator) : denominator;
    // For 7 * 1 / 2 this is (7 + 1) / 2 = 4, and for -7 it gives -4, because the sign is put back
    // only afterwards.
    int64_t q = (p + d / 2) / d;            // rounds half away from zero
    return int(negative ? -q : q);
}
