// ============================================================================
//  commctrl.h - the common controls of the Win32 stand-in
// ============================================================================
#pragma once

#include "windows.h"

// Registers the common control classes; the stand-in has nothing to register.
void    InitCommonControls();
