// ============================================================================
//  winInput.h - the message pump and the input queues
//
//  Keyboard input comes from a thread keyboard hook that keeps the key-down
//  table WinKeyState (read directly by game code) and a key-event queue;
//  mouse messages of the main window fill the mouse queue, characters the
//  character queue. winHandleMessages is the game's once-per-pass pump.
// ============================================================================
#pragma once

#include "windows.h"

// ---- Key-down table ---------------------------------------------------------------
// One byte per key code (virtual key, + 256 for extended keys), 1 while down;
// then the three lock bytes (1 while the lock is on).
enum {
    WIN_KEY_CODES   = 512,
    WIN_KEY_CAPS    = 512,
    WIN_KEY_NUM     = 513,
    WIN_KEY_SCROLL  = 514,
    WIN_KEY_RELEASE = 0x8000,           // key-queue entries: bit 15 set for a release
};
extern BYTE     WinKeyState[WIN_KEY_CODES + 3];

// ---- Queues --------------------------------------------------------------------------
extern WORD     winKeyQueue[256];
extern DWORD    winKeyWrite, winKeyRead;        // counters; the slot is counter mod 256
extern BYTE     winCharQueue[256];
extern DWORD    winCharWrite, winCharRead;

enum {
    WIN_MOUSE_MOVE = 1, WIN_MOUSE_LDOWN, WIN_MOUSE_LUP, WIN_MOUSE_RDOWN, WIN_MOUSE_RUP,
    WIN_MOUSE_MDOWN, WIN_MOUSE_MUP,
    WIN_MOUSE_LEFT_WINDOW = 65535,      // x and y of a move out of the client area
};

#pragma pack(push, 1)
struct WinMouseEvent {
    BYTE        event;                  // WIN_MOUSE_*
    BYTE        buttons;                // bit 0 left, 1 right, 2 middle
    WORD        x;
    WORD        y;
};
#pragma pack(pop)
static_assert(sizeof(WinMouseEvent) == 6, "the record games read is 6 bytes");

extern WinMouseEvent winMouseQueue[64];
extern DWORD    winMouseWrite, winMouseRead;

// ---- Requests and idle deadlines ----------------------------------------------------------
extern BYTE     winFullScreenRequest;   // Alt+Enter flips it
extern BYTE     winScreenSaverRequest;  // set by the window procedure
extern BYTE     winInputSuspended;      // set by the video code: keys count as releases, mouse ignored
extern BYTE     winMenuLoop;            // the window's menu loop runs
extern DWORD    winScreenSaveTimeout, winLowPowerTimeout;       // ms
extern DWORD    winScreenSaveDeadline, winLowPowerDeadline;     // winGetTime scale
extern HHOOK    winKeyHook;

// ---- Pump ------------------------------------------------------------------------------------
void        winHandleMessages();        // re-entry is ignored
// Called at the start of every pump before the messages are read; a driver
// of the program (key script, stepped clock) installs it. Null: nothing.
extern void (*winPumpHook)();
// Pumps the upkeep and drops messages of the main window until one matches
// (message number, masked wParam and lParam); with `stopWhenRestored` it also
// returns once the main window is no longer minimised.
void        winWaitMessage(UINT message, WPARAM wValue, WPARAM wMask, LPARAM lValue, LPARAM lMask,
                           BOOL stopWhenRestored);
void        winSleep(DWORD milliseconds);

// ---- Reading input -------------------------------------------------------------------------------
WORD        winGetKeyEvent();           // next entry, 0 when none
void        winFlushKeys();             // does nothing
void        winClearCharQueue();
WinMouseEvent* winGetMouseEvent();      // next event or null; valid for 64 further events
void        winClearMouseQueue();       // start-up step 17
void        winShowCursor();            // cursor mode 1: the arrow shows over the client area

// ---- Feeding input (keyboard hook and window procedure) --------------------------------------------
void        winInstallKeyHook();        // start-up step 21; fatal when no hook is had
void        winResetIdleDeadlines();    // start-up step 23
LRESULT CALLBACK winKeyHookProc(int code, WPARAM wParam, LPARAM lParam);
void        winAddMouseEvent(WPARAM flags, LPARAM data);        // MK_ flags, x low and y high 16 bits
void        winAddChar(BYTE ch);        // WM_CHAR and WM_DEADCHAR, unless the menu loop runs
void        winKeysFocusGained();       // WM_SETFOCUS: table rebuilt from the keyboard
void        winKeysFocusLost();         // WM_KILLFOCUS: table cleared
void        winMenuLoopEnter();         // WM_ENTERMENULOOP
void        winMenuLoopExit();          // WM_EXITMENULOOP: keys still down get release events

void        winResetInput();            // tests: queues, table, requests and latches cleared
