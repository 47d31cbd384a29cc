// ============================================================================
//  oNpcTestApp.cpp - the NPC tests play the game's part for the framework
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel Npc Test", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Npc Test", "1.0", 0,
    "Skarbel Npc Test", "skarbelnpc", "skarbelnpc.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
