// ============================================================================
//  oItemsTestApp.cpp - the item tests play the game's part for the framework
//  (the effects reach the 2D layer and with it the framework)
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel Items Test", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Items Test", "1.0", 0,
    "Skarbel Items Test", "skarbelitems", "skarbelitems.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
