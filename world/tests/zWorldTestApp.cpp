// ============================================================================
//  zWorldTestApp.cpp - the world tests play the game's part for the framework
//
//  The render library they link holds the Glide renderer, which reaches the
//  framework's window; a program that may pull it in names its application.
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel World Test", "1.0", "", 1024, "Ostrel Vantis", "Skarbel World Test", "1.0", 0,
    "Skarbel World Test", "skarbelworld", "skarbelworld.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
