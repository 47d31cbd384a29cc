// ============================================================================
//  win.h - KESTA, the Windows application framework: process entry
//
//  WinMain owns the process: it reads the game's application record, takes
//  the single-instance lock, brings memory, clock, command line, log,
//  exception filter, keyboard hook, window, video, log viewer, network and
//  sound up in a fixed order, and calls the game's MainProg. The process ends
//  in winExit (winExit.h), never by returning to the run-time.
//
//  The framework is plain functions with module prefixes and plain module
//  state: win (entry, pump, exit), mem, file, vid, snd, net, spy, reg.
// ============================================================================
#pragma once

#include "windows.h"

// ---- The application record (defined by the game, read only here) -------------
enum {
    WIN_MENU_NONE     = 0,
    WIN_MENU_POPUP    = 1,      // popup start (text)
    WIN_MENU_POPUPEND = 2,
    WIN_MENU_END      = 17,     // ends the table
};

struct WinMenuEntry {
    BYTE        type;
    BYTE        flags;          // 0x80 skip, 0x10 grayed, 0x20/0x40 checked, 0x40 radio mark
    const char* text;
    void*       target;
    DWORD       value;
};

struct WinApplicationInfo {
    const char* title;              // caption, "LOG: %s version %s", dialog texts
    const char* version;
    const char* usageArgs;          // last "%s" of the usage text
    DWORD       poolSize;           // bytes of the framework memory pool
    const char* company;            // registry path
    const char* product;            // registry path and the single-instance lock
    const char* regVersion;
    BYTE        splash;             // 1: splash window at start
    const char* splashCaption;
    const char* programName;        // second "%s" of the usage text
    const char* logFileName;        // default framework log file
    const char* aboutText;
    const char* browserMessage;
    const WinMenuEntry* menu;       // the window-menu table, ended by WIN_MENU_END
};

extern const WinApplicationInfo WinAppInfo;     // the game's record
int         MainProg();                         // the game's main; its result is ignored

// ---- Process entry ------------------------------------------------------------------
// Returns 0 only when the main window cannot be created; every other road ends
// the process (winExit, or an early exit with the codes below).
int WINAPI  WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

enum {
    WIN_EXIT_OK        = 0,     // normal end and after "/?"
    WIN_EXIT_RUNNING   = 1,     // a second instance
    WIN_EXIT_COLORS    = 2,     // a display below 8 bits per pixel
    WIN_EXIT_WIN32S    = 3,
};

// ---- Switches and settings (defaults as the program starts) ---------------------------
extern BYTE     winSafeMode;            // "-safe"
extern BYTE     winDisplayRequest;      // 0 registry, 1 "-windowed", 2 "-fullscreen", 4 safe mode
extern BYTE     winLogging;             // "-log" 1, "-nolog" 0
extern char     winLogFileName[260];    // the record's name, or "-log=" (case kept)
extern BYTE     winSafeLog;             // "-safelog": flush after every line
extern int      spyEnabled;             // log viewer: -1 not given, "-spy" 1, "-nospy" 0
extern BYTE     sndEnabled;             // "-nosound" 0
extern int      sndDirectSound;         // -1 not given, "-nodsound" 0
extern BYTE     netEnabled;             // "-nonetwork" 0
extern int      vidDDrawWindowed;       // -1, "-noddrawwin" 0
extern int      vidDDraw;               // -1, "-noddraw" 0
extern BYTE     vidMemCheck;            // "-noddrawmemcheck" 0
extern BYTE     regEnabled;             // "-noreg" 0
extern BYTE     winJoystick;            // "-nojoy" 0
extern BYTE     winErrorTrap;           // "-noerrtrap" 0
extern BYTE     winCpuCheck;            // "-nocpucheck" 0

// ---- Process state ---------------------------------------------------------------------
extern HINSTANCE winInstance;
extern DWORD    winMainThreadId;
extern HANDLE   winMainThread;          // a real handle of the main thread
extern HANDLE   winLockHandle;          // the single-instance lock
extern char*    winCmdLine;             // the kept copy of the command line, in its given case
extern HDC      winMemDC;               // compatible with the screen, for colour-depth queries
extern BYTE     winIsNT;

// ---- Millisecond clock -----------------------------------------------------------------
struct WinClock {
    BYTE        usePerfCounter;         // the performance counter is in use
    DWORD       countsPerMs;
    DWORD       start;                  // the first reading, in milliseconds
};
extern WinClock winClock;

void        winInitClock();             // calibration (start-up step 7)
DWORD       winGetTime();               // ms since framework start, wrapping at 2^32

// ---- Command line -----------------------------------------------------------------------
// True when `sw` occurs in the lower-case working copy followed by NUL, tab or
// blank; with `remove` the switch and one following blank or tab are deleted
// from the working copy and at the same place from the kept copy.
BOOL        winCheckSwitch(char* work, const char* sw, BOOL remove);

// Start-up steps 8 to 11: the kept copy, "-log=", the switch table and safe
// mode. Bounded: a "-log=" name of 260 characters or more is not taken.
void        winReadCommandLine(const char* commandLine);

// ---- Random numbers (stepped inline by game code, so the layout is fixed) -----------------
struct WinRandomState {
    BYTE        table[260];             // 64 words, then a copy of the first four bytes
    DWORD       position;               // byte position, a multiple of 4
};
extern WinRandomState winRandomState;

void        winSeedRandom();            // start-up step 20

inline DWORD winRandom()
{
    WinRandomState& s = winRandomState;
    DWORD readAt = (s.position - 44) & 0xFF;
    DWORD r = DWORD(s.table[readAt]) | DWORD(s.table[readAt + 1]) << 8 | DWORD(s.table[readAt + 2]) << 16 |
              DWORD(s.table[readAt + 3]) << 24;
    s.position = (s.position + 4) & 0xFF;
    for (int i = 0; i < 4; ++i)
        s.table[s.position + i] ^= BYTE(r >> (8 * i));
    return r;
}

// ---- Dialogs -------------------------------------------------------------------------------
// One modal framework dialog owned by the main window; a DirectDraw full-screen
// display steps aside for it.
INT_PTR     winDialogBox(int templateId, DLGPROC proc, LPARAM param);
INT_PTR     winDialogBox(int templateId, DLGPROC proc);

// ---- Ending the process ----------------------------------------------------------------------
// Every road out of the framework passes here. Tests install a hook that
// records the code and unwinds (throws) instead of ending the test program.
typedef void (*WinProcessEndHook)(UINT code);
extern WinProcessEndHook winProcessEndHook;

[[noreturn]] void winEndProcess(UINT code);     // ExitProcess
[[noreturn]] void winRuntimeExit(int code);     // the run-time's exit (exit handlers run)

// Returns every module's state to how the program starts (tests).
void        winResetState();
