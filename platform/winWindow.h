// ============================================================================
//  winWindow.h - the main window: class, window procedure, frame sizes,
//  geometry snapping, style switches, the window menu and the window
//  position record
//
//  In window mode the window is sized in whole multiples of the video mode
//  (plus the frame), remembered per mode as snap presets; in full screen it
//  is a borderless topmost popup. The window menu is built from the
//  application's menu table on every WM_INITMENU.
// ============================================================================
#pragma once

#include "winCaption.h"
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

// Snap presets: key (mode height << 16) | mode width, value (vertical
// multiple << 16) | horizontal multiple.
struct WinSnapPreset {
    DWORD       key;
    DWORD       value;
};
enum { WIN_SNAP_PRESETS = 32 };

enum {
    WIN_STATE_WINDOWED = 1, WIN_STATE_FULLSCREEN = 2,
    WIN_CMD_MENU_FIRST = 40400,         // + table index, 256 entries at most
    WIN_CMD_DEPTH_FIRST = 41000,        // + depth index: 8, 16, 24, 32 bits
    WIN_CMD_MODE_FIRST = 41010,         // + mode item, 100 at most
    WIN_MODE_COMMANDS = 100,
};

// Menu item types of the application's menu table (WinMenuEntry, win.h).
enum {
    WIN_MENU_SEPARATOR = 16,
    WIN_MENU_COMMAND = 33, WIN_MENU_BYTE_TOGGLE = 34, WIN_MENU_BYTE_BIT = 35, WIN_MENU_WORD_BIT = 36,
    WIN_MENU_RADIO = 37,
    WIN_MENU_DEPTHS = 48, WIN_MENU_WINDOW_MODES = 49, WIN_MENU_FULLSCREEN_MODES = 50, WIN_MENU_FREE_SCALE = 51,
    WIN_MENU_DOCUMENT = 64, WIN_MENU_VIEW_FILE = 65, WIN_MENU_SOUND_SETTINGS = 66, WIN_MENU_MUSIC = 67,
    WIN_MENU_EFFECTS = 68, WIN_MENU_EXIT = 69, WIN_MENU_PAUSE = 70,
};

extern WinWindowPosition winWindowPos;
extern HWND     winMainWindow;
extern HMENU    winMenu;
extern RECT     winClientRect;          // refreshed on every WM_SIZE
extern int      winFrameWidth, winFrameHeight;
extern BYTE     winWindowState;         // WIN_STATE_*, 0 before the first switch
extern BYTE     winCursorMode;          // 0 hidden, 1 shown, 2 hidden in full screen only
extern BYTE     winAppInactive;         // bit 0 another application is active, bit 2 paused from the menu
extern DWORD    winFreeScale;           // 0 or 1 (registry "Free Scale")
extern WinSnapPreset winSnapPresets[WIN_SNAP_PRESETS];
extern DWORD    winSnapPresetCount;
extern WinCaption winCaption;           // the main window's caption painter
extern DWORD    winModeCommands[WIN_MODE_COMMANDS];    // width | height << 16 | kind << 28

void        winCalcFrameSize();         // start-up step 25
void        winRegisterClasses();       // step 26; fatal "Could not register window class"
void        winDefaultWindowPosition(); // step 27
BOOL        winCreateMainWindow();      // step 29; false when the window is not had
// The framework state reset, then only what drawing needs of start-up: the
// instance, the memory DC, the window classes, geometry and main window and
// the video modes without DirectDraw. For programs that drive the renderer
// without WinMain (tests, benchmarks, tools); false when the window is not had.
BOOL        winStartWindowOnly();
LRESULT CALLBACK winWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void        winSnapWindow();            // size = preset multiples of the mode + frame
void        winSetWindowStyle(BOOL fullScreen, BOOL show);
void        winBuildMenu();
void        winActivateWindow();        // front, foreground and focus, without moving or redrawing
// WM_SIZING: snaps the proposed window rectangle for the dragged edge and
// keeps the mode's snap preset.
void        winSizeWindow(WPARAM edge, RECT* rect);
void        winMenuCommand(UINT command);

void        winResetWindow();           // tests: geometry, presets, menu state as at start
