// ============================================================================
//  winSpy.h - three small windows of the framework: the log viewer ("Spy"),
//  the file viewer and the splash window
//
//  The log viewer is a modeless dialog on a thread of its own that lists
//  every framework log line in a colour by its prefix, with the memory
//  pool's use below. The file viewer shows a text file read-only. The splash
//  is a borderless picture centred on the desktop from the first moments of
//  start-up until the first display mode is set or an error box shows.
// ============================================================================
#pragma once

#include "windows.h"

extern HWND     spyWindow;              // the log viewer, null while closed
extern HANDLE   spyThread;
extern DWORD    spyLineCount;           // lines in the viewer's list

// ---- Log viewer -----------------------------------------------------------------------------
void        spyStart();                 // start-up step 31, with the log viewer on
void        spyAddLine(const char* text);   // under the log mutex; nothing while closed
void        spySaveRect();              // the viewer's rectangle and state into the window record
void        spyDestroy();               // the window if it still exists, and the thread handle
INT_PTR CALLBACK spyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The colour a line is drawn in, by its first four characters (compared exactly).
COLORREF    spyLineColor(const char* text);

// ---- File viewer ------------------------------------------------------------------------------
void        viewFile(const char* fileName); // from the window menu; a missing file gets its own box
INT_PTR CALLBACK viewFileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Splash ----------------------------------------------------------------------------------------
void        splashShow();               // start-up step 3, when the application record asks for it
void        splashClose();              // when the first display mode is set, and before error boxes
extern HWND splashWindow;

// ---- Resources ---------------------------------------------------------------------------------------
enum {
    IDD_SPY                 = 102,
    IDD_VIEW_FILE           = 137,
    IDD_FILE_NOT_FOUND      = 140,
    IDC_SPY_CLEAR           = 1000,
    IDC_SPY_LIST            = 1002,
    IDC_SPY_MEMORY          = 1043,
    IDC_SPY_DUMP_POOLS      = 1044,
    IDC_VIEW_EDIT           = 1001,     // the rich edit child the file viewer creates
    IDC_NOT_FOUND_NAME      = 1038,
    IDC_NOT_FOUND_ICON      = 1053,
    IDI_VIEW_FILE           = 138,
    IDB_SPLASH              = 112,
};

void        spyRegisterResources();     // the three dialog templates
void        spyResetState();            // tests: the viewer and splash forgotten
