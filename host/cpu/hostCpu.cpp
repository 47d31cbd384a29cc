// ============================================================================
//  hostCpu.cpp - CPUID, the time-stamp counter and the bit-scan loop on
//  x86-64, or the scripted processor that tests install
// ============================================================================
#include "hostCpu.h"

#include <atomic>
#include <cstring>
#include <ctime>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace {

std::atomic<const HOSTCPUSCRIPT*> s_script{nullptr};

uint64_t MonotonicNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

#if defined(__x86_64__)
// Bit 21 of the flags register can be flipped only where CPUID exists.
bool IdFlagToggles()
{
    uint64_t before, after;
    // Stepping over the red zone first: the pushes must not land on the
    // compiler's data below the stack pointer.
    __asm__ volatile(
        "sub $128, %%rsp\n\t"
        "pushfq\n\t"
        "pop %0\n\t"
        "mov %0, %1\n\t"
        "xor $0x200000, %1\n\t"
        "push %1\n\t"
        "popfq\n\t"
        "pushfq\n\t"
        "pop %1\n\t"
        "push %0\n\t"           // the flags as they were
        "popfq\n\t"
        "add $128, %%rsp\n\t"
        : "=&r"(before), "=&r"(after)
        :
        : "cc", "memory");
    return ((before ^ after) & 0x200000) != 0;
}
#endif

} // namespace

bool hostCpuidPresent()
{
    if (const HOSTCPUSCRIPT* s = s_script.load())
        return s->hasCpuid;
#if defined(__x86_64__)
    return IdFlagToggles();
#else
    return false;
#endif
}

void hostCpuid(uint32_t leaf, HOSTCPUID* out)
{
    if (!out)
        return;
    *out = {};
    if (const HOSTCPUSCRIPT* s = s_script.load()) {
        if (!s->hasCpuid)
            return;
        if (leaf == 0) {
            out->eax = 1;
            memcpy(&out->ebx, s->vendor, 4);
            memcpy(&out->edx, s->vendor + 4, 4);
            memcpy(&out->ecx, s->vendor + 8, 4);
        } else if (leaf == 1) {
            out->eax = s->signature;
            out->edx = s->features;
        }
        return;
    }
#if defined(__x86_64__)
    __cpuid(leaf, out->eax, out->ebx, out->ecx, out->edx);
#endif
}

uint64_t hostReadTimeStamp()
{
    if (const HOSTCPUSCRIPT* s = s_script.load())
        return s->clockMHz ? MonotonicNanoseconds() * s->clockMHz / 1000 : 0;
#if defined(__x86_64__)
    return __rdtsc();
#else
    return 0;
#endif
}

void hostBitScanLoop(uint32_t steps)
{
#if defined(__x86_64__)
    uint32_t value = 0x80000000u, index;
    for (uint32_t i = 0; i < steps; ++i)
        __asm__ volatile("bsf %1, %0" : "=r"(index) : "r"(value) : "cc");
    (void)index;
#else
    for (volatile uint32_t i = 0; i < steps; ++i) {
    }
#endif
}

int hostCpuLegacyType()
{
    const HOSTCPUSCRIPT* s = s_script.load();
    return s ? s->legacyType : HOST_CPU_486;
}

bool hostCpuDivisionKeepsFlags()
{
    const HOSTCPUSCRIPT* s = s_script.load();
    return s ? s->divisionKeepsFlags : false;
}

int hostCpuCoprocessor()
{
    // Every x86-64 processor has its floating-point unit built in.
    const HOSTCPUSCRIPT* s = s_script.load();
    return s ? s->coprocessor : 1;
}

void hostCpuUseScript(const HOSTCPUSCRIPT* script) { s_script = script; }
