// ============================================================================
//  oGameTestApp.cpp - the game shell's tests play the game's part for the
//  framework
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel PL.64b", "0.64b", "", 1024, "Ostrel Vantis", "Skarbel Game Test", "0.64b", 0,
    "Skarbel Game Test", "skarbelgame", "skarbelgame.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
