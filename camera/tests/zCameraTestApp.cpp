// ============================================================================
//  zCameraTestApp.cpp - the camera tests play the game's part for the framework
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel Camera Test", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Camera Test", "1.0", 0,
    "Skarbel Camera Test", "skarbelcamera", "skarbelcamera.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
