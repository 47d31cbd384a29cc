// ============================================================================
//  zRndTestApp.cpp - the render tests play the game's part for the framework
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel Render Test", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Render Test", "1.0", 0,
    "Skarbel Render Test", "skarbelrender", "skarbelrender.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
