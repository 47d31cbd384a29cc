// ============================================================================
//  soundKitCpu.cpp - the kit's processor module: the processor and
//  coprocessor probes, and the fast block copy
// ============================================================================
#include "soundKit.h"

#include "hostCpu.h"

#include <cstring>

BYTE    kitCpuFamily = 0;
BYTE    kitCpuidPresent = 0;
char    kitCpuVendor[13] = "";
BYTE    kitCpuModel = 0;
BYTE    kitCpuStepping = 0;
DWORD   kitCpuFeatures = 0;
BYTE    kitCoprocessor = 0;

void kitProbeCPU()
{
    kitCpuidPresent = hostCpuidPresent() ? 1 : 0;
    memset(kitCpuVendor, 0, sizeof(kitCpuVendor));
    kitCpuModel = kitCpuStepping = 0;
    kitCpuFeatures = 0;
    if (!kitCpuidPresent) {
        // A processor that cannot toggle the alignment-check flag is a 386;
        // one that can, but has no CPUID, a 486 (older ones run no 32-bit code).
        kitCpuFamily = hostCpuLegacyType() >= HOST_CPU_486 ? 4 : 3;
        return;
    }
    HOSTCPUID r;
    hostCpuid(0, &r);
    memcpy(kitCpuVendor, &r.ebx, 4);
    memcpy(kitCpuVendor + 4, &r.edx, 4);
    memcpy(kitCpuVendor + 8, &r.ecx, 4);
    hostCpuid(1, &r);
    kitCpuFamily = BYTE((r.eax >> 8) & 0xF);
    kitCpuModel = BYTE((r.eax >> 4) & 0xF);
    kitCpuStepping = BYTE(r.eax & 0xF);
    kitCpuFeatures = r.edx;
}

void kitProbeFPU() { kitCoprocessor = BYTE(hostCpuCoprocessor()); }

// Copies as the run-time's copy does; overlapping ranges are allowed, so that
// it can stand in for any block copy of the framework.
void* kitFastCopy(void* destination, const void* source, size_t bytes) { return memmove(destination, source, bytes); }
