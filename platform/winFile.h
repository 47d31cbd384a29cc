// ============================================================================
//  winFile.h - framework files on Win32 handles, and the framework log
//
//  Every short read or write is a fatal error. winLog writes one line to the
//  log viewer (when open) and to the log file (with "-log"), each line one
//  unit under the log mutex whatever thread logs.
// ============================================================================
#pragma once

#include "windows.h"

enum { WIN_FILE_READ = 0, WIN_FILE_WRITE = 1 };

struct WinFile {
    BYTE        mode;                   // WIN_FILE_READ or WIN_FILE_WRITE
    char        name[261];
    HANDLE      handle;
};

WinFile*    fileOpen(const char* name);         // reading; null when it cannot be opened
WinFile*    fileCreate(const char* name);       // writing, emptied; null when it cannot be made
BOOL        fileWrite(WinFile* file, const void* data, DWORD count);   // a short write is fatal
BOOL        fileRead(WinFile* file, void* buffer, DWORD count);        // a short read is fatal
DWORD       fileGetPos(WinFile* file);
DWORD       fileGetSize(WinFile* file);
void        fileFlush(WinFile* file);
BOOL        fileClose(WinFile* file);           // frees the record

// ---- The log ---------------------------------------------------------------------------
enum { WIN_LOG_LINE_MAX = 2047 };               // longer lines are cut

extern HANDLE   winLogMutex;
extern WinFile* winLogFile;

void        winLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void        winCreateLogMutex();                // start-up step 13
void        winOpenLogFile();                   // creates the file under winLogFileName
void        winCloseLogFile();
