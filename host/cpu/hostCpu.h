// ============================================================================
//  hostCpu.h - the processor itself: its identification instruction (CPUID),
//  its time-stamp counter and a timed bit-scan loop, on an x86-64 host
//
//  What the engine's processor identification and the sound kit's processor
//  probe ask of the processor. The tests of a 32-bit processor that has no
//  identification instruction (toggling the alignment-check flag, the flags
//  register's upper bits, the division's effect on the flags) cannot run on
//  x86-64, whose processors all have CPUID: their answers exist only on a
//  scripted processor, which tests install to reach every branch.
// ============================================================================
#pragma once

#include <cstdint>

struct HOSTCPUID {
    uint32_t    eax, ebx, ecx, edx;
};

// ---- The processor ------------------------------------------------------------------
bool        hostCpuidPresent();                         // the identification flag (bit 21) toggles
void        hostCpuid(uint32_t leaf, HOSTCPUID* out);   // zeros without CPUID
uint64_t    hostReadTimeStamp();                        // the time-stamp counter (0 without one)
void        hostBitScanLoop(uint32_t steps);            // `steps` bit scans forward of 0x80000000

// What the flag tests of a processor without CPUID find (never asked on x86-64).
enum {
    HOST_CPU_8086 = 0,      // bits 12 to 15 of the flags stay set
    HOST_CPU_286  = 2,      // they stay clear
    HOST_CPU_386  = 3,      // the alignment-check flag does not toggle
    HOST_CPU_486  = 4,      // it does
};
int         hostCpuLegacyType();
bool        hostCpuDivisionKeepsFlags();                // a non-Intel processor's division leaves the zero flag
int         hostCpuCoprocessor();                       // 0 none, 1 present, 2 a 287, 3 a 387

// ---- A scripted processor (tests) ------------------------------------------------------
struct HOSTCPUSCRIPT {
    bool        hasCpuid;
    char        vendor[13];             // leaf 0: EBX, EDX, ECX as text
    uint32_t    signature;              // leaf 1 EAX: stepping 0-3, model 4-7, family 8-11
    uint32_t    features;               // leaf 1 EDX
    int         legacyType;             // HOST_CPU_* without CPUID
    bool        divisionKeepsFlags;
    int         coprocessor;
    uint32_t    clockMHz;               // the time-stamp counter advances this much per microsecond
                                        // of the monotonic clock (0: no counter)
};

// Null returns to the real processor.
void        hostCpuUseScript(const HOSTCPUSCRIPT* script);
