// ============================================================================
//  winSpy.h - the log viewer and the splash window as the rest of the
//  framework sees them (the windows themselves come with their own code)
// ============================================================================
#pragma once

#include "windows.h"

extern HWND     spyWindow;              // the log viewer, null while closed

void        spyStart();                 // start-up step 31, with the log viewer on
void        spyAddLine(const char* text);   // under the log mutex
void        spySaveRect();
void        spyDestroy();
void        splashShow();               // start-up step 3
void        splashClose();
