// ============================================================================
//  winCpu.cpp - processor detection: the name, the log lines, the FPU and
//  MMX flags and the choice of block copy
// ============================================================================
#include "winCpu.h"

#include "soundKit.h"
#include "winFile.h"
#include "winMem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Turns the sound kit's processor probe into a readable name, log lines, two feature flags and the
// choice of block copy. winDetectCPU runs the kit's probes first, because the flags and winCpuName
// work from the kit globals that hold the results. The name is built piece by piece in the
// caller's buffer: the vendor, then the family, then extras. The block copy is chosen last, once
// the FPU flag has its final value.
BYTE winHasFPU = 0;
BYTE winHasMMX = 0;

namespace {

enum CpuKind { CPU_INTEL, CPU_AMD, CPU_CYRIX, CPU_UMC, CPU_NEXGEN };

// Bits of the CPUID feature word: 0 reports a floating-point unit on the chip, 23 the MMX
// instructions.
constexpr DWORD kFeatureFPU = 1u << 0;
constexpr DWORD kFeatureMMX = 1u << 23;

struct Vendor {
    const char* id;
    const char* name;
    CpuKind     kind;
};

// Tested in this order; each match overrides the previous one.
const Vendor kVendors[] = {
    {"GenuineIntel", "Intel ", CPU_INTEL},
    {"AuthenticAMD", "AMD ", CPU_AMD},
    {"AMD ISBETTER", "AMD ", CPU_AMD},
    {"CyrixInstead", "Cyrix ", CPU_CYRIX},
    {"UMC UMC UMC ", "United Microelectronics Corporation ", CPU_UMC},
    {"NexGenDriven", "NexGen ", CPU_NEXGEN},
};

// Appends to a name that always stays terminated.
void Append(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Append(char* out, size_t size, const char* format, ...)
{
    size_t used = strlen(out);
    // A string that already fills the buffer is left alone; otherwise the new text is cut to fit,
    // since size - used still counts the terminator.
    if (used + 1 >= size)
        return;
    va_list args;
    va_start(args, format);
    vsnprintf(out + used, size - used, format, args);
    va_end(args);
}

} // namespace

void winCpuName(char* out, size_t size)
{
    if (!out || size == 0)
        return;
    out[0] = 0;
    // Without CPUID, or with a vendor not in the table, there is no vendor prefix and the family
    // is named as if it were Intel's.
    CpuKind kind = CPU_INTEL;
    if (kitCpuidPresent)
        for (const Vendor& v : kVendors)
            if (memcmp(kitCpuVendor, v.id, 12) == 0) {
                snprintf(out, size, "%s", v.name);
                kind = v.kind;
            }
    bool mmx = (kitCpuFeatures & kFeatureMMX) != 0;
    bool coprocessor = kitCoprocessor != 0;
    switch (kitCpuFamily) {
    case 0: case 1: case 2:
        break;
    case 3:
        Append(out, size, "386 processor ");
        if (kitCoprocessor == 2)
            Append(out, size, "with 287 coprocessor unit");
        else if (kitCoprocessor == 3)
            Append(out, size, "with 387 coprocessor unit");
        break;
    case 4:
        if (kind == CPU_CYRIX)
            Append(out, size, "5x86 processor");
        else
            Append(out, size, "486%s processor ", coprocessor ? "DX" : "SX");
        break;
    case 5:
        // Models up to 5 are K5, 6 and 7 K6, 8 K6 3D, higher ones K6+ 3D. An AMD model 8 with MMX
        // and a coprocessor ends up as "AMD K6 3D (Model 8) MMX processor ".
        if (kind == CPU_AMD)
            Append(out, size, kitCpuModel <= 5 ? "K5 (Model %u) " : kitCpuModel <= 7 ? "K6 (Model %u) "
                              : kitCpuModel == 8 ? "K6 3D (Model %u) " : "K6+ 3D (Model %u) ",
                   unsigned(kitCpuModel));
        else if (kind == CPU_CYRIX)
            Append(out, size, "6x86 ");
        else if (kind == CPU_NEXGEN)
            Append(out, size, "Nx586 ");
        else
            Append(out, size, "Pentium ");
        if (mmx)
            Append(out, size, "MMX ");
        Append(out, size, "processor ");
        if (!coprocessor)
            Append(out, size, "(without coprocessor)");
        break;
    case 6:
        // For Intel, MMX is what tells a Pentium II from a Pentium Pro, as both report family 6.
        if (kind == CPU_INTEL && mmx)
            Append(out, size, "Pentium II ");
        else if (kind == CPU_CYRIX && mmx)
            Append(out, size, "M2-MMX ");
        else
            Append(out, size, "Pentium Pro %s", mmx ? "MMX " : "");
        Append(out, size, "processor ");
        if (!coprocessor)
            Append(out, size, "(without coprocessor)");
        break;
    default:
        Append(out, size, "Unknown processor, type %u ", unsigned(kitCpuFamily));
        break;
    }
}

void winDetectCPU()
{
    kitProbeCPU();
    kitProbeFPU();
    winHasFPU = (kitCpuFeatures & kFeatureFPU) ? 1 : 0;
    winHasMMX = (kitCpuFeatures & kFeatureMMX) ? 1 : 0;

    char name[160];
    winCpuName(name, sizeof(name));
    winLog("CPU: %sfound", name);
    if (kitCpuidPresent) {
        winLog("CPU: Processor Vendor ID '%s', Family %u, Model %u, Stepping %u", kitCpuVendor, unsigned(kitCpuFamily),
               unsigned(kitCpuModel), unsigned(kitCpuStepping));
        winLog("CPU: Processor Features %08X (%sFPU, %sMMX)", unsigned(kitCpuFeatures), winHasFPU ? "" : "No ",
               winHasMMX ? "" : "No ");
    } else {
        winLog("CPU: CPUID Not supported, no more information available");
    }

    // On family 4 the coprocessor probe counts too, so a 486 whose feature bit is clear still gets
    // the flag. The block copy below is unaffected, as it asks for family 5.
    if (kitCpuFamily == 4 && kitCoprocessor)
        winHasFPU = 1;
    if (winHasFPU && kitCpuFamily >= 5)
        winBlockCopy = kitFastCopy;
}
