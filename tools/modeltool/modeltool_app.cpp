// ============================================================================
//  modeltool_app - what the application framework linked with the software
//  board asks of a program: its description and a main it never runs here
// ============================================================================
#include "win.h"

const WinApplicationInfo WinAppInfo = {
    "Skarbel Model Tool", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Model Tool", "1.0", 0,
    "Skarbel Model Tool", "skarbelmodeltool", "skarbelmodeltool.log", "About", "No browser", nullptr,
};

int MainProg()
{
    return 0;
}
