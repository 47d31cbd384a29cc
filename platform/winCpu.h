// ============================================================================
//  winCpu.h - processor detection (start-up step 24; the probes come with the
//  processor code)
// ============================================================================
#pragma once

#include "windows.h"

extern BYTE     winHasFPU;
extern BYTE     winHasMMX;

void        winDetectCPU();
