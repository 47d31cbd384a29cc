// ============================================================================
//  GameMain.cpp - the program's entry: the application record the framework
//  reads, the C run-time's start into WinMain, and MainProg
// ============================================================================
#include "oGameMain.h"
#include "oGameServices.h"

#include "hException.h"
#include "hWin32.h"
#include "win.h"
#include "zCrashReport.h"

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

// The handler around the game's main: the crash report ("errorlog.txt"),
// then the fault goes on to the framework's filter and its dialog.
static LONG WINAPI MainProgFilter(PEXCEPTION_POINTERS info)
{
    return WriteCrashReport(info, "main thread");
}

int MainProg()
{
    sigjmp_buf handled;
    HOSTEXCEPTIONFRAME frame = {MainProgFilter, &handled, nullptr};
    if (sigsetjmp(handled, 1))
        return -1;                      // the handler took the fault (its filter passes every one on)
    hostPushExceptionFrame(&frame);
    oInstallGameServices();
    GameMain();                         // ends the process
    hostPopExceptionFrame(&frame);
    return 0;
}

int main(int argc, char** argv)
{
    return hostRunWinMain(argc, argv, WinMain);
}
