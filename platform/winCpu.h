// ============================================================================
//  winCpu.h - processor detection (start-up step 24, skipped with
//  "-nocpucheck" and in safe mode)
//
//  The sound kit's processor module probes the processor; this builds a
//  readable name and the raw identification for the log, sets the FPU and
//  MMX flags, and on a processor of family 5 or later with a floating-point
//  unit makes the kit's fast copy the framework's block copy.
// ============================================================================
#pragma once

#include "windows.h"

#include <cstddef>

extern BYTE     winHasFPU;
extern BYTE     winHasMMX;

void        winDetectCPU();

// The readable name from the kit's probe results, e.g. "Intel Pentium II
// processor " (the log adds "found").
void        winCpuName(char* out, size_t size);
