// ============================================================================
//  zUiTestApp.cpp - the 2D tests play the game's part for the framework
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel View Test", "1.0", "", 1024, "Ostrel Vantis", "Skarbel View Test", "1.0", 0,
    "Skarbel View Test", "skarbelview", "skarbelview.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
