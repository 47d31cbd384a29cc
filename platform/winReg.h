// ============================================================================
//  winReg.h - registry settings as the rest of the framework sees them
//  (reading and writing the values come with the registry code)
// ============================================================================
#pragma once

#include "windows.h"

void        regReadSettings();          // start-up step 28
void        regWriteSettings();         // within winExit
void        regCloseSubKey();
