// ============================================================================
//  GameMain.cpp - the program's entry: the application record the framework
//  reads, the C run-time's start into WinMain, and MainProg
// ============================================================================
#include "hostWin32.h"
#include "win.h"
#include "zError.h"
#include "zObject.h"
#include "zObjectFactory.h"

// The window menu: one popup without text, then the end of the table.
static const WinMenuEntry s_menuTable[] = {
    {WIN_MENU_POPUP, 0, "", nullptr, 0},
    {WIN_MENU_END, 0, nullptr, nullptr, 0},
};

const WinApplicationInfo WinAppInfo = {
    "Skarbel PL.64b",                                           // title
    "0.64b",                                                    // version
    "[SavedGame[.sav]]",                                        // usage arguments
    1024,                                                       // pool size
    "Ostrel Vantis",                                            // company
    "Skarbel PL.64b",                                           // product
    "0.64b",                                                    // registry version
    1,                                                          // splash
    "Skarbel PL.64b",                                           // splash caption
    "Skarbel PL.64b",                                           // program name
    "Skarbel.log",                                              // log file name
    "About Skarbel",                                            // about text
    "You must have a web browser installed to view HTML pages", // browser message
    s_menuTable,
};

// Until the game shell exists: bring the engine's foundation up (log, class
// registry, object factory) and take it down again.
int MainProg()
{
    zLOG::Init();
    zLOG::SetConsoleOutput(1);
    zCClassDef::RegisterList(zGetFoundationClassList());
    zfactory = new zCObjectFactory;
    zLOG::Info("N: Skarbel PL.64b - engine foundation up");

    zLOG::Info("N: Skarbel PL.64b - shutting down");
    delete zfactory;
    zfactory = nullptr;
    zCClassDef::UnregisterList(zGetFoundationClassList());
    zLOG::Done();
    return 0;
}

int main(int argc, char** argv)
{
    return hostRunWinMain(argc, argv, WinMain);
}
