// ============================================================================
//  winExit.h - the exception filter, the error dialogs and the process exit
//
//  winFatal shows the internal-error dialog and ends the program; winMessage
//  informs and goes on; winExceptionFilter explains a fault; winExit is the
//  orderly shutdown, never returning (except to a second caller while one runs).
// ============================================================================
#pragma once

#include "windows.h"

extern BYTE     winExiting;             // the main window then leaves everything to the system
extern BYTE     winExitGuard;
extern BYTE     winFatalGuard;

void        winFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void        winMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
LONG WINAPI winExceptionFilter(PEXCEPTION_POINTERS info);
void        winExit();

// The behaviour every framework dialog shares; the dialog procedure calls it
// first and goes on with its own handling when it answers FALSE.
BOOL        winDialogFrame(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The exception table: description and short name of a code, null when the
// filter does not take the code.
const char* winExceptionDescription(DWORD code);
const char* winExceptionShortName(DWORD code);
// The dialog's message for an exception ("%s has ... at address ...").
void        winExceptionMessage(char* out, size_t size, const EXCEPTION_RECORD* record);

INT_PTR CALLBACK winFatalDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK winExceptionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The teardown's releases, which the tests' reset shares: the main window, its
// menu and the screen-compatible drawing context; a handle closed and cleared
// when one is held.
void        winDestroyWindowObjects();
void        winCloseHandle(HANDLE& handle);

void        winResetExit();             // tests: guards and flags cleared
