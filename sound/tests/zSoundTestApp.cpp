// ============================================================================
//  zSoundTestApp.cpp - the sound tests play the game's part for the framework
//
//  The libraries they link reach the framework's window; a program that may
//  pull it in names its application.
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel Sound Test", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Sound Test", "1.0", 0,
    "Skarbel Sound Test", "skarbelsound", "skarbelsound.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
