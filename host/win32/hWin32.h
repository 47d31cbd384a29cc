// ============================================================================
//  hWin32.h - controls of the Win32 stand-in that the platform lacks
//
//  The back end choice, the C run-time's start-up, the executable's dialog
//  resources, and what tests need: injected keyboard and mouse input, answers
//  for message boxes and dialogs, a record of what they showed, and a few
//  host facts that tests may fix.
// ============================================================================
#pragma once

#include "windows.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- Back end ------------------------------------------------------------------
enum {
    HOST_BACKEND_HEADLESS = 0,  // no window system: nothing is drawn, nobody is asked
    HOST_BACKEND_SDL      = 1,  // real windows, keyboard and mouse through SDL2
};

// Chosen on first use: SDL when a display is present (DISPLAY or
// WAYLAND_DISPLAY), SKARBEL_HEADLESS is not set to a non-empty value other than
// "0", and the SDL2 library can be loaded and started; headless otherwise.
int     hostBackend();
void    hostUseHeadless();              // before the first window: stay headless whatever the environment

// ---- Start-up ---------------------------------------------------------------------
typedef int (WINAPI* HOSTWINMAIN)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

// What the C run-time does before WinMain: builds the command line from the
// arguments after the program name (each argument holding a blank or tab is
// quoted), and returns WinMain's result as the process's exit code.
int     hostRunWinMain(int argc, char** argv, HOSTWINMAIN winMain);
std::string hostCommandLine(int argc, char** argv);

// ---- Resources: dialog templates -----------------------------------------------------
struct HOSTDLGITEM {
    const char* className;      // "STATIC", "BUTTON", "EDIT"
    const char* text;           // initial text, may be empty
    WORD        id;
    DWORD       style;          // BS_DEFPUSHBUTTON marks the default button
};

struct HOSTDLGTEMPLATE {
    WORD        id;             // the template number (MAKEINTRESOURCE)
    const char* caption;
    const HOSTDLGITEM* items;
    int         itemCount;
};

// Makes the templates the executable's dialog resources (replacing earlier ones
// of the same number).
void    hostRegisterDialogs(const HOSTDLGTEMPLATE* templates, int count);

// ---- Injected input (both back ends) ---------------------------------------------------
// Host keys are USB HID usage ids (the numbering of SDL scancodes); they reach
// the process as Windows virtual keys with the extended flag, through the
// thread that owns the focus window (else the active window, else the thread
// that installed a keyboard hook, else the first thread that used windows).
void    hostInjectKey(int usage, BOOL down);
void    hostInjectMouseMove(int x, int y);              // screen coordinates
void    hostInjectMouseButton(int button, BOOL down);   // 0 left, 1 right, 2 middle

// The translation of one host key. vkNumLockOff differs from vk for the
// numeric pad, whose keys are navigation keys while Num Lock is off.
struct HOSTKEY {
    BYTE    usage;
    BYTE    vk;
    BYTE    vkNumLockOff;
    BYTE    scanCode;
    BYTE    extended;
};
const HOSTKEY* hostKeyFromUsage(int usage);     // null for keys without a virtual key

// ---- Message boxes and dialogs in headless mode -----------------------------------------
// Queued answers are taken in order: a message box answers with the queued
// button id; a dialog has the queued control id pressed (0 sends WM_CLOSE).
// Without one the default button answers.
void    hostQueueAnswer(INT_PTR answer);
void    hostClearAnswers();

struct HOSTBOXRECORD {
    std::string kind;           // "MessageBox" or "Dialog <number>"
    std::string caption;
    std::string text;           // message box text, or the dialog's static texts one per line
    INT_PTR     answer;         // the button or control that answered
};
std::vector<HOSTBOXRECORD> hostBoxRecords();    // every box and dialog shown since the last clear
void    hostClearBoxRecords();
void    hostSetBoxEcho(BOOL echo);              // write boxes to the standard error stream (default on)

// ---- Host facts tests may fix --------------------------------------------------------------
void    hostFailLocalAlloc(int count);          // the next count LocalAlloc/LocalReAlloc calls fail
void    hostSetPerformanceFrequency(int64_t hz);// 0 returns to the real counter
void    hostSetScreenBitsPerPixel(int bits);    // headless screen depth (32)
void    hostSetScreenSize(int width, int height);   // headless screen and work area (1024 x 768; 0 resets)
void    hostSetPlatformId(DWORD platform);      // what GetVersionExA reports (VER_PLATFORM_WIN32_NT)
void    hostSetPhysicalMemory(uint64_t bytes);  // what GlobalMemoryStatus reports as physical memory (0: the real)
// A clock that only moves when told: the performance counter, timeGetTime and
// GetTickCount then read it (waits, timers and Sleep keep the real clock).
void    hostUseSteppedClock(BOOL on);           // on: starts from the real reading; off: the real clock again
void    hostAdvanceClock(DWORD milliseconds);

// ---- Modules for LoadLibraryA ---------------------------------------------------------------
// A stand-in library (such as "ddraw.dll") registers its entry points by
// name; `available` answers whether it can load now (a display library is
// absent headless). A later registration of the same name replaces the
// earlier one, so tests can put a recording double in its place.
struct HOSTMODULE {
    const char* name;                               // compared without case
    FARPROC     (*getProc)(const char* name);       // null for unknown names
    BOOL        (*available)();                     // null: always
    const char* (*getString)(UINT id) = nullptr;    // its string resources for LoadStringA; null: none
};
void    hostRegisterModule(const HOSTMODULE& module);
void    hostUnregisterModule(const char* name);

// ---- Window images ----------------------------------------------------------------------------
// The client image of a window as GDI last drew it: 0x00RRGGBB pixels, rows
// top-down; false for an unknown window. Headless as with a display.
BOOL    hostGetWindowPixels(HWND window, std::vector<DWORD>* pixels, int* width, int* height);
// Shows an image in a window's client area (top-left; the rest keeps what it
// had), as the stand-in's display libraries present their frames.
BOOL    hostPresentPixels(HWND window, const DWORD* pixels, int width, int height, int pitchPixels);

// ---- Display facts for the stand-in's display libraries -------------------------------------------
struct HOSTDISPLAYMODE { int width, height; };
std::vector<HOSTDISPLAYMODE> hostDisplayModes();    // the display's sizes, largest first; empty headless
// Puts the window full screen at that size (true) or back into a window.
BOOL    hostSetWindowFullscreen(HWND window, BOOL fullscreen, int width, int height);
