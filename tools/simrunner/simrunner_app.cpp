// ============================================================================
//  simrunner_app.cpp - the runner plays the game's part for the framework
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel Scenario Runner", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Scenario Runner", "1.0", 0,
    "Skarbel Scenario Runner", "skarbelsimrunner", "skarbelsimrunner.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
