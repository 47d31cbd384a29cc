// ============================================================================
//  hException.cpp - Win32 stand-in: the unhandled-exception filter on the
//  fault signals
// ============================================================================
#include "hInternal.h"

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

void OnFault(int sig, siginfo_t* info, void* uc)
{
    LPTOP_LEVEL_EXCEPTION_FILTER filter = s_filter;
    if (!filter) {
        RestoreSystemHandling(sig);
        if (info->si_code <= 0)
            raise(sig);
        return;
    }
    EXCEPTION_RECORD rec = {};
    CONTEXT ctx = {};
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

    EXCEPTION_POINTERS pointers = {&rec, &ctx};
    LONG answer = filter(&pointers);
    if (answer == EXCEPTION_CONTINUE_EXECUTION)
        return;
    if (answer == EXCEPTION_EXECUTE_HANDLER)
        _exit(128 + sig);
    // Handed on to the system: the default action ends the process by the
    // signal when the faulting instruction runs again (or at once for a
    // signal that was sent rather than raised by a fault).
    RestoreSystemHandling(sig);
    if (info->si_code <= 0)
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
        for (int i = 0; i < 4; ++i) {
            struct sigaction sa = {};
            sa.sa_sigaction = OnFault;
            sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&sa.sa_mask);
            sigaction(kSignals[i], &sa, &s_previous[i]);
        }
        s_installed = true;
    } else if (!filter && s_installed) {
        for (int i = 0; i < 4; ++i)
            sigaction(kSignals[i], &s_previous[i], nullptr);
        s_installed = false;
    }
    return previous;
}
