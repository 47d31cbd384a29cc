// ============================================================================
//  oGameTestApp.cpp - the game-base tests play the game's part for the framework
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel Game Base Test", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Game Base Test", "1.0", 0,
    "Skarbel Game Base Test", "skarbelgamebase", "skarbelgamebase.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
