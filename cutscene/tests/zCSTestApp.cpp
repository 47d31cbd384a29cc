// ============================================================================
//  zCSTestApp.cpp - the cutscene tests play the game's part for the framework
//  (the camera-path recorder reaches the 2D layer and with it the framework)
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel Cutscene Test", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Cutscene Test", "1.0", 0,
    "Skarbel Cutscene Test", "skarbelcutscene", "skarbelcutscene.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
