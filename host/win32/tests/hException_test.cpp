// ============================================================================
//  hException_test.cpp - handler frames in front of the unhandled-exception
//  filter: order of the search, resuming at a frame, and work that runs once
//  the signal handler has returned
// ============================================================================
#include "hException.h"
#include "hWin32.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

__attribute__((noinline, no_sanitize("undefined"))) void WriteThroughNull()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

volatile int s_bottom = -1;             // never reached: the stack ends first

__attribute__((noinline)) int Recurse(int depth)
{
    volatile char block[512];
    block[0] = char(depth);
    if (depth == s_bottom)
        return 0;
    return Recurse(depth + 1) + block[0];
}

std::string s_order;
DWORD s_code = 0;
ULONG_PTR s_access = 99;

LONG WINAPI Take(PEXCEPTION_POINTERS info)
{
    s_order += "take ";
    s_code = info->ExceptionRecord->ExceptionCode;
    s_access = info->ExceptionRecord->ExceptionInformation[0];
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG WINAPI PassOn(PEXCEPTION_POINTERS)
{
    s_order += "pass ";
    return EXCEPTION_CONTINUE_SEARCH;
}

// Runs `body` under a frame with `handler` that resumes here; true when it did.
bool Guarded(LPTOP_LEVEL_EXCEPTION_FILTER handler, void (*body)())
{
    sigjmp_buf resume;
    HOSTEXCEPTIONFRAME frame = {handler, &resume, nullptr};
    if (sigsetjmp(resume, 1))
        return true;
    hostPushExceptionFrame(&frame);
    body();
    hostPopExceptionFrame(&frame);
    return false;
}

TEST(HostExceptionFrames, AFrameThatTakesTheFaultResumesAtItsPoint)
{
    s_order.clear();
    EXPECT_TRUE(Guarded(Take, WriteThroughNull));
    EXPECT_EQ(s_code, DWORD(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(s_access, ULONG_PTR(1));                      // a write
    // The frame is gone: the next fault under a new frame is taken again.
    EXPECT_TRUE(Guarded(Take, WriteThroughNull));
    EXPECT_FALSE(Guarded(Take, [] {}));
}

TEST(HostExceptionFrames, InnerFramesAreAskedFirstAndPassingOnReachesTheOuter)
{
    s_order.clear();
    EXPECT_TRUE(Guarded(Take, [] {
        HOSTEXCEPTIONFRAME inner = {PassOn, nullptr, nullptr};
        hostPushExceptionFrame(&inner);
        WriteThroughNull();
    }));
    EXPECT_EQ(s_order, "pass take ");
}

TEST(HostExceptionFrames, WorkOutsideAFaultRunsAtOnce)
{
    int ran = 0;
    hostRunAfterFault([](void* p) { ++*static_cast<int*>(p); }, &ran);
    EXPECT_EQ(ran, 1);
}

// The deferred work runs outside the signal handler (a fault in it can be
// taken by a frame, which a handler never could: its signal is blocked
// there), before the outer frames and the filter are asked.
LONG WINAPI Defer(PEXCEPTION_POINTERS info)
{
    fprintf(stderr, "frame %08X\n", unsigned(info->ExceptionRecord->ExceptionCode));
    hostRunAfterFault(
        [](void*) {
            bool taken = Guarded(Take, WriteThroughNull);
            fprintf(stderr, "work %s\n", taken ? "took a fault of its own" : "ran");
        },
        nullptr);
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI FilterSays(PEXCEPTION_POINTERS)
{
    fprintf(stderr, "filter\n");
    return EXCEPTION_CONTINUE_SEARCH;
}

void FaultUnderADeferringFrame(void (*fault)())
{
    SetUnhandledExceptionFilter(FilterSays);
    HOSTEXCEPTIONFRAME frame = {Defer, nullptr, nullptr};
    hostPushExceptionFrame(&frame);
    fault();
}

TEST(HostExceptionFramesDeathTest, DeferredWorkRunsBeforeTheFilterOutsideTheHandler)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FaultUnderADeferringFrame(WriteThroughNull), testing::KilledBySignal(SIGSEGV),
                "frame C0000005\nwork took a fault of its own\nfilter\n");
}

TEST(HostExceptionFramesDeathTest, AStackOverflowIsNamedAndItsWorkHasAStackOfItsOwn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FaultUnderADeferringFrame([] { fprintf(stderr, "%d\n", Recurse(0)); }),
                testing::KilledBySignal(SIGSEGV), "frame C00000FD\nwork took a fault of its own\nfilter\n");
}

} // namespace
