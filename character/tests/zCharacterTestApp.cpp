// ============================================================================
//  zCharacterTestApp.cpp - the character tests play the game's part for the framework
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel Character Test", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Character Test", "1.0", 0,
    "Skarbel Character Test", "skarbelcharacter", "skarbelcharacter.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
