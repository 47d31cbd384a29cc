// ============================================================================
//  simrunner_app.cpp - the runner plays the game's part for the framework
//  (the game vobs of the table dump reach the 2D layer and with it the
//  framework)
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel Scenario Runner", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Scenario Runner", "1.0", 0,
    "Skarbel Scenario Runner", "simrunner", "simrunner.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
