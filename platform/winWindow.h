// ============================================================================
//  winWindow.h - the main window: class, window procedure, frame sizes and
//  the window position record
//
//  So far the procedure serves the input queues (focus, characters, mouse,
//  menu loop) and keeps the client rectangle; geometry snapping, the window
//  menu and the painted caption come with the window code.
// ============================================================================
#pragma once

#include "windows.h"

// Stored in the registry as one 44-byte binary value, little-endian.
struct WinWindowPosition {
    LONG        left, top, width, height;
    LONG        maximized;
    LONG        spyLeft, spyTop, spyWidth, spyHeight;   // WIN_POS_NONE when none is stored
    LONG        spyState;               // bit 0 maximised, bit 1 minimised
    BYTE        stored;                 // a window geometry is stored
    BYTE        zero[3];
};
static_assert(sizeof(WinWindowPosition) == 44, "the registry value is 44 bytes");

constexpr LONG WIN_POS_NONE = LONG(0x90000000);

extern WinWindowPosition winWindowPos;
extern HWND     winMainWindow;
extern HMENU    winMenu;
extern RECT     winClientRect;          // refreshed on every WM_SIZE
extern int      winFrameWidth, winFrameHeight;
extern BYTE     winCursorMode;          // 0 hidden, 1 shown, 2 hidden in full screen only
extern BYTE     winAppInactive;         // bit 0 another application is active

void        winCalcFrameSize();         // start-up step 25
void        winRegisterClasses();       // step 26; fatal "Could not register window class"
void        winDefaultWindowPosition(); // step 27
BOOL        winCreateMainWindow();      // step 29; false when the window is not had
LRESULT CALLBACK winWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
