// ============================================================================
//  zFuzzQuiet.h - the reporter as every fuzz target sets it up
//
//  Nothing is printed or shown (the readers' reports are expected), no
//  message box waits, and a Fatal report aborts through the exit callback,
//  which every Fatal calls: bad data must never end the program, and the
//  report's text is no test of that (a name from the data may hold any word).
// ============================================================================
#pragma once

#include "zError.h"

#include <cstdlib>

inline void zFuzzQuiet()
{
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(0);
    zLOG::msgBoxLevel = 99;
    zLOG::exitCallback = [] { abort(); };
}
