// ============================================================================
//  zCPU.h - what processor the game runs on and how fast it is clocked
//
//  GetCPUType gives the processor generation (with 0x8000 added for a
//  processor that is not a genuine Intel one), MeasureCPUSpeed the clock rate
//  against the performance counter. The minimum-requirements check calls
//  both once at start-up; only the main thread calls them.
// ============================================================================
#pragma once

#include <cstdint>

struct CPUSpeedInfo {
    uint32_t    cycles;                 // processor cycles counted, all passes
    uint32_t    microseconds;           // time they took
    uint32_t    rawMHz;                 // cycles / microseconds
    uint32_t    normMHz;                // the same, rounded to the nearest MHz
};

enum : uint16_t { zCPU_NOT_INTEL = 0x8000 };

// ---- Identification ------------------------------------------------------------------
int         IsCPUIDSupported();         // 1 when bit 21 of the flags register toggles
uint16_t    GetCPUType();               // 0 8086, 2 286, 3 386, 4 486 without CPUID, else the
                                        // CPUID family; | zCPU_NOT_INTEL for another vendor
uint32_t    GetCPUFeatures();           // CPUID leaf 1 EDX (0 without CPUID); checks the vendor

// Set by the vendor check and by the division test, never cleared.
extern int  cpuNotIntel;

// ---- Clock ---------------------------------------------------------------------------------
// Every vendor's processor is measured: with the time-stamp counter when it
// has one (feature bit 4), else with the timed bit-scan loop (type 3 and up).
CPUSpeedInfo MeasureCPUSpeed();

// ---- The game's minimum requirements -------------------------------------------------------
// Checked once at start-up with the MINSPEC parameter: processor type 6 or
// more (as GetCPUType answers it), 330 MHz, and 128 MiB of physical memory
// counted in whole mebibytes rounded up.
bool        zCPUMeetsMinimumSpec(uint16_t type, uint32_t normMHz, uint64_t physicalBytes);

// ---- Pieces of the measurement, public for tests ----------------------------------------------
// Cycles one bit-scan step takes, by processor type (types above 11 count as 11).
uint32_t    zCPUBitScanCycles(uint16_t type);
// The time-stamp measurement stops once the last three pass frequencies agree:
// |3f - sum| <= 3 for each of them.
bool        zCPUPassesAgree(const uint32_t last[3]);
// The frequency rounded from hundredths to tenths to whole MHz.
uint32_t    zCPUNormMHz(uint64_t cycles, uint64_t microseconds);

void        zCPUReset();                // tests: the not-Intel flag cleared
