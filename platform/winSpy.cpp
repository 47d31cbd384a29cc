// ============================================================================
//  winSpy.cpp - the log viewer's and the splash window's entry points while
//  neither window exists
// ============================================================================
#include "winSpy.h"

HWND spyWindow = nullptr;

void spyStart() {}
void spyAddLine(const char*) {}
void spySaveRect() {}
void spyDestroy() {}
void splashShow() {}
void splashClose() {}
