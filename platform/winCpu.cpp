// ============================================================================
//  winCpu.cpp - processor detection's entry point while no probe is bound:
//  nothing is logged and the block copy stays as it is
// ============================================================================
#include "winCpu.h"

BYTE winHasFPU = 0;
BYTE winHasMMX = 0;

void winDetectCPU() {}
