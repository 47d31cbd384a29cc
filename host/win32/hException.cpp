// ============================================================================
//  hException.cpp - Win32 stand-in: the unhandled-exception filter on the
//  fault signals, and the handler frames asked before it
// ============================================================================
#include "hInternal.h"
#include "hException.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>

using namespace hst;

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kAltStackSize = 64 * 1024;

volatile LPTOP_LEVEL_EXCEPTION_FILTER s_filter = nullptr;
bool s_installed = false;
struct sigaction s_previous[4];

// Lowest address of each thread's stack, for telling a stack overflow from
// another access violation.
thread_local uintptr_t t_stackLow = 0;

DWORD ExceptionCode(int sig, const siginfo_t* info)
{
    switch (sig) {
    case SIGSEGV:
        return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
        return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG) ? EXCEPTION_PRIV_INSTRUCTION
                                                                           : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB: return EXCEPTION_FLT_STACK_CHECK;
        default:         return EXCEPTION_FLT_INVALID_OPERATION;
        }
    default:
        return 0;
    }
}

void FillContext(CONTEXT& ctx, EXCEPTION_RECORD& rec, void* uc)
{
#if defined(__x86_64__)
    const greg_t* g = static_cast<ucontext_t*>(uc)->uc_mcontext.gregs;
    ctx.Rax = uint64_t(g[REG_RAX]); ctx.Rbx = uint64_t(g[REG_RBX]);
    ctx.Rcx = uint64_t(g[REG_RCX]); ctx.Rdx = uint64_t(g[REG_RDX]);
    ctx.Rsi = uint64_t(g[REG_RSI]); ctx.Rdi = uint64_t(g[REG_RDI]);
    ctx.Rbp = uint64_t(g[REG_RBP]); ctx.Rsp = uint64_t(g[REG_RSP]);
    ctx.Rip = uint64_t(g[REG_RIP]);
    ctx.R8 = uint64_t(g[REG_R8]);   ctx.R9 = uint64_t(g[REG_R9]);
    ctx.R10 = uint64_t(g[REG_R10]); ctx.R11 = uint64_t(g[REG_R11]);
    ctx.R12 = uint64_t(g[REG_R12]); ctx.R13 = uint64_t(g[REG_R13]);
    ctx.R14 = uint64_t(g[REG_R14]); ctx.R15 = uint64_t(g[REG_R15]);
    ctx.EFlags = DWORD(g[REG_EFL]);
    uint64_t csgsfs = uint64_t(g[REG_CSGSFS]);
    ctx.SegCs = WORD(csgsfs);
    ctx.SegGs = WORD(csgsfs >> 16);
    ctx.SegFs = WORD(csgsfs >> 32);
    rec.ExceptionAddress = reinterpret_cast<LPVOID>(ctx.Rip);
    if (rec.ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        uint64_t err = uint64_t(g[REG_ERR]);
        rec.ExceptionInformation[0] = (err & 0x10) ? 8 : (err & 0x2) ? 1 : 0;  // execute, write, read
    }
#else
    (void)ctx;
    (void)rec;
    (void)uc;
#endif
}

void RestoreSystemHandling(int sig)
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// ---- Handler frames --------------------------------------------------------------------
// The calling thread's innermost frame, and the fault being searched on it.
struct FaultSearch {
    int         sig = 0;
    bool        sent = false;               // sent by another process or raise(), not a fault
    EXCEPTION_RECORD rec = {};
    CONTEXT     ctx = {};
    EXCEPTION_POINTERS pointers = {};
    HOSTEXCEPTIONFRAME* next = nullptr;     // the frame to ask next
    void        (*work)(void*) = nullptr;   // requested by a handler, runs after the signal handler
    void*       workArgument = nullptr;
};

thread_local HOSTEXCEPTIONFRAME* t_frames = nullptr;
thread_local FaultSearch* t_search = nullptr;   // set while handlers run inside the signal handler
thread_local bool t_prepared = false;
std::atomic<int> s_framesPushed{0};

// The search goes on after deferred work in an ordinary context; one thread at
// a time has that stack (another thread's work then runs inside its handler).
constexpr size_t kAfterFaultStackSize = 1024 * 1024;
void* s_afterFaultStack = nullptr;
std::atomic<bool> s_afterFaultBusy{false};
thread_local FaultSearch t_afterFault;      // the search that continues there

constexpr LONG kDeferred = 2;               // a handler asked for work outside the signal handler

// Pops the calling thread's frames down to `outer` (which stays).
void DropFramesTo(HOSTEXCEPTIONFRAME* outer)
{
    while (t_frames && t_frames != outer) {
        t_frames = t_frames->outer;
        --s_framesPushed;
    }
}

void OnFault(int sig, siginfo_t* info, void* uc);

void InstallHandlers()
{
    if (s_installed)
        return;
    for (int i = 0; i < 4; ++i) {
        struct sigaction sa = {};
        sa.sa_sigaction = OnFault;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        sigaction(kSignals[i], &sa, &s_previous[i]);
    }
    s_installed = true;
}

// Asks the frames from f.next outward, then the filter. A handler that wants
// work done outside the signal handler pauses the search (kDeferred).
LONG Search(FaultSearch& f, bool inSignalHandler)
{
    while (HOSTEXCEPTIONFRAME* frame = f.next) {
        f.next = frame->outer;
        if (inSignalHandler)
            t_search = &f;
        LONG answer = frame->handler ? frame->handler(&f.pointers) : EXCEPTION_CONTINUE_SEARCH;
        t_search = nullptr;
        if (answer == EXCEPTION_EXECUTE_HANDLER) {
            DropFramesTo(frame->outer);
            if (frame->resume)
                siglongjmp(*frame->resume, 1);
            _exit(128 + f.sig);
        }
        if (answer == EXCEPTION_CONTINUE_EXECUTION)
            return answer;
        if (f.work)
            return kDeferred;
    }
    LPTOP_LEVEL_EXCEPTION_FILTER filter = s_filter;
    return filter ? filter(&f.pointers) : EXCEPTION_CONTINUE_SEARCH;
}

// The deferred work and the rest of the search, on the faulting thread after
// its signal handler returned. It never returns.
[[noreturn]] void AfterFault()
{
    FaultSearch& f = t_afterFault;
    void (*work)(void*) = f.work;
    f.work = nullptr;
    work(f.workArgument);
    LONG answer = Search(f, false);
    if (answer == EXCEPTION_EXECUTE_HANDLER)
        _exit(128 + f.sig);
    RestoreSystemHandling(f.sig);
    raise(f.sig);
    _exit(128 + f.sig);
}

// Sends the thread to AfterFault when the signal handler returns; false when
// that is not possible here (the work then runs in the handler).
bool RedirectToAfterFault(FaultSearch& f, void* uc)
{
#if defined(__x86_64__)
    if (!s_afterFaultStack || s_afterFaultBusy.exchange(true))
        return false;
    t_afterFault = f;
    t_afterFault.pointers = {&t_afterFault.rec, &t_afterFault.ctx};
    // A fresh stack (the thread's own may be the one that overflowed), with a
    // null return address so that nothing unwinds past the entry.
    uintptr_t top = (reinterpret_cast<uintptr_t>(s_afterFaultStack) + kAfterFaultStackSize) & ~uintptr_t(15);
    top -= 8;
    *reinterpret_cast<uintptr_t*>(top) = 0;
    greg_t* g = static_cast<ucontext_t*>(uc)->uc_mcontext.gregs;
    g[REG_RSP] = greg_t(top);
    g[REG_RBP] = 0;
    g[REG_RIP] = greg_t(reinterpret_cast<uintptr_t>(&AfterFault));
    return true;
#else
    (void)f;
    (void)uc;
    return false;
#endif
}

void OnFault(int sig, siginfo_t* info, void* uc)
{
    LPTOP_LEVEL_EXCEPTION_FILTER filter = s_filter;
    if (!filter && !t_frames) {
        RestoreSystemHandling(sig);
        if (info->si_code <= 0)
            raise(sig);
        return;
    }
    FaultSearch f;
    f.sig = sig;
    f.sent = info->si_code <= 0;
    EXCEPTION_RECORD& rec = f.rec;
    CONTEXT& ctx = f.ctx;
    rec.ExceptionCode = ExceptionCode(sig, info);
    rec.ExceptionAddress = info->si_addr;
    if (sig == SIGSEGV || sig == SIGBUS) {
        rec.NumberParameters = 2;
        rec.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
    }
    FillContext(ctx, rec, uc);
    uintptr_t addr = reinterpret_cast<uintptr_t>(info->si_addr);
    if (sig == SIGSEGV && t_stackLow && addr < t_stackLow + 64 * 1024 && addr + (1 << 20) >= t_stackLow) {
        rec.ExceptionCode = EXCEPTION_STACK_OVERFLOW;
        rec.NumberParameters = 2;
    }
    f.pointers = {&rec, &ctx};
    f.next = t_frames;

    LONG answer = Search(f, true);
    while (answer == kDeferred) {
        if (RedirectToAfterFault(f, uc))
            return;
        void (*work)(void*) = f.work;
        f.work = nullptr;
        work(f.workArgument);
        answer = Search(f, true);
    }
    if (answer == EXCEPTION_CONTINUE_EXECUTION)
        return;
    if (answer == EXCEPTION_EXECUTE_HANDLER)
        _exit(128 + sig);
    // Handed on to the system: the default action ends the process by the
    // signal when the faulting instruction runs again (or at once for a
    // signal that was sent rather than raised by a fault).
    RestoreSystemHandling(sig);
    if (f.sent)
        raise(sig);
}

} // namespace

namespace hst {

void InstallAltStack(Thread* t)
{
    // A thread that has an alternate stack already (a sanitizer gives every
    // thread one) keeps it; one made here is the thread's until it ends.
    stack_t current = {};
    if (!t->altStack && sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) {
            stack_t ss = {};
            ss.ss_sp = memory;
            ss.ss_size = kAltStackSize;
            if (sigaltstack(&ss, nullptr) == 0)
                t->altStack = memory;
            else
                munmap(memory, kAltStackSize);
        }
    }
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* base = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &base, &size) == 0)
            t_stackLow = reinterpret_cast<uintptr_t>(base);
        pthread_attr_destroy(&attr);
    }
}

void RemoveAltStack(Thread* t)
{
    if (!t->altStack)
        return;
    stack_t ss = {};
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, nullptr);
    munmap(t->altStack, kAltStackSize);
    t->altStack = nullptr;
}

} // namespace hst

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    LPTOP_LEVEL_EXCEPTION_FILTER previous = s_filter;
    s_filter = filter;
    if (filter && !s_installed) {
        InstallAltStack(CurrentThread());
        InstallHandlers();
    } else if (!filter && s_installed && s_framesPushed == 0) {
        for (int i = 0; i < 4; ++i)
            sigaction(kSignals[i], &s_previous[i], nullptr);
        s_installed = false;
    }
    return previous;
}

// ---- Handler frames ------------------------------------------------------------------------------
void hostPushExceptionFrame(HOSTEXCEPTIONFRAME* frame)
{
    if (!frame)
        return;
    if (!t_prepared) {
        InstallAltStack(CurrentThread());
        t_prepared = true;
    }
    static bool stackMade = [] {
        void* memory = mmap(nullptr, kAfterFaultStackSize, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        s_afterFaultStack = memory == MAP_FAILED ? nullptr : memory;
        return true;
    }();
    (void)stackMade;
    frame->outer = t_frames;
    t_frames = frame;
    ++s_framesPushed;
    InstallHandlers();
}

void hostPopExceptionFrame(HOSTEXCEPTIONFRAME* frame)
{
    for (HOSTEXCEPTIONFRAME* f = t_frames; f; f = f->outer)
        if (f == frame) {
            DropFramesTo(frame->outer);
            return;
        }
}

void hostRunAfterFault(void (*work)(void* argument), void* argument)
{
    if (!work)
        return;
    FaultSearch* search = t_search;
    if (search && !search->work) {
        search->work = work;
        search->workArgument = argument;
        return;
    }
    work(argument);
}
