// ============================================================================
//  zFuzzApp.h - the framework's application record for fuzz targets that
//  link the 2D layer (it reaches the renderer and with it the framework).
//  Included by exactly one source of each such target.
// ============================================================================
#pragma once

#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel Fuzz", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Fuzz", "1.0", 0,
    "Skarbel Fuzz", "skarbelfuzz", "skarbelfuzz.log", "About", "No browser", nullptr,
};

int MainProg() { return 0; }
