// ============================================================================
//  winFile.cpp - framework files and the framework log
// ============================================================================
#include "winFile.h"

#include "win.h"
#include "winExit.h"
#include "winMem.h"
#include "winSpy.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Wraps Windows file handles in WinFile records and writes the framework's log through them.
// fileOpen and fileCreate fix a record's mode, which fileRead and fileWrite check; a failed or
// short transfer there goes to winFatal before FALSE is returned. winLog formats one line and
// sends it to the log viewer and the log file under winLogMutex, which also covers the swaps of
// winLogFile.
HANDLE   winLogMutex = nullptr;
WinFile* winLogFile = nullptr;

namespace {

// Names longer than the record holds are refused rather than cut, so that no
// other file is ever opened or emptied in their place.
WinFile* OpenRecord(const char* name, BYTE mode)
{
    if (!name || strlen(name) >= sizeof(WinFile::name))
        return nullptr;
    // Others may read the file while it is open but not write it. CREATE_ALWAYS empties an
    // existing file at once.
    HANDLE handle = mode == WIN_FILE_WRITE
        ? CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                      FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr)
        : CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    auto* file = static_cast<WinFile*>(winAllocBlock(sizeof(WinFile)));
    if (!file) {
        CloseHandle(handle);
        return nullptr;
    }
    file->mode = mode;
    snprintf(file->name, sizeof(file->name), "%s", name);
    file->handle = handle;
    return file;
}

void FileError(const char* operation, const WinFile* file, BOOL succeeded, const char* shortText)
{
    char text[512];
    // Read first, before another call can overwrite the thread's last error.
    DWORD error = GetLastError();
    if (succeeded && error == 0)
        snprintf(text, sizeof(text), "%s", shortText);
    else if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             text, 511, nullptr))
        snprintf(text, sizeof(text), "Error %u", unsigned(error));
    winFatal("Fatal Error in %s on file \"%s\", error: %s", operation, file->name, text);
}

} // namespace

WinFile* fileOpen(const char* name) { return OpenRecord(name, WIN_FILE_READ); }
WinFile* fileCreate(const char* name) { return OpenRecord(name, WIN_FILE_WRITE); }

BOOL fileWrite(WinFile* file, const void* data, DWORD count)
{
    if (!file || file->mode != WIN_FILE_WRITE)
        return FALSE;
    if (count == 0)
        return TRUE;
    DWORD written = 0;
    BOOL ok = WriteFile(file->handle, data, count, &written, nullptr);
    if (!ok || written != count) {
        FileError("fileWrite", file, ok, "Unable to write all bytes");
        return FALSE;
    }
    return TRUE;
}

BOOL fileRead(WinFile* file, void* buffer, DWORD count)
{
    if (!file || file->mode != WIN_FILE_READ)
        return FALSE;
    if (count == 0)
        return TRUE;
    DWORD read = 0;
    BOOL ok = ReadFile(file->handle, buffer, count, &read, nullptr);
    // ReadFile succeeds at the end of the file and just returns fewer bytes: with 100 left and 128
    // asked for, read is 100 and the error is raised. Callers must know how much is left.
    if (!ok || read != count) {
        FileError("fileRead", file, ok, "Input past end of file");
        return FALSE;
    }
    return TRUE;
}

DWORD fileGetPos(WinFile* file)
{
    return file ? SetFilePointer(file->handle, 0, nullptr, FILE_CURRENT) : 0;
}

DWORD fileGetSize(WinFile* file)
{
    if (!file)
        return 0;
    // The size is found by moving to the end, so the old position is noted and then restored.
    DWORD position = SetFilePointer(file->handle, 0, nullptr, FILE_CURRENT);
    DWORD size = SetFilePointer(file->handle, 0, nullptr, FILE_END);
    SetFilePointer(file->handle, LONG(position), nullptr, FILE_BEGIN);
    return size;
}

void fileFlush(WinFile* file)
{
    if (file)
        FlushFileBuffers(file->handle);
}

BOOL fileClose(WinFile* file)
{
    if (!file)
        return FALSE;
    BOOL ok = CloseHandle(file->handle);
    memset(file, 0, sizeof(*file));
    winFreeBlock(file);
    return ok;
}

// ---- The log ------------------------------------------------------------------------------
void winLog(const char* format, ...)
{
    HANDLE mutex = winLogMutex;         // lines before the mutex exists run without it
    // The local copy makes the release act on the same mutex as the wait. Its owner may lock it
    // again, which winFatal needs when a fileWrite below fails and it logs in turn.
    if (mutex)
        WaitForSingleObject(mutex, INFINITE);
    char line[WIN_LOG_LINE_MAX + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (spyWindow)
        spyAddLine(line);
    if (winLogFile) {
        fileWrite(winLogFile, line, DWORD(strlen(line)));
        fileWrite(winLogFile, "\r\n", 2);
        // Flushing each line gets it to the disk even if the program dies right after, at the cost
        // of speed.
        if (winSafeLog)
            fileFlush(winLogFile);
    }
    if (mutex)
        ReleaseMutex(mutex);
}

void winCreateLogMutex()
{
    if (!winLogMutex)
        winLogMutex = CreateMutexA(nullptr, FALSE, nullptr);
}

void winOpenLogFile()
{
    // The old file must be closed first: its handle shares reading only, so creating the same name
    // again would fail.
    winCloseLogFile();
    WinFile* file = fileCreate(winLogFileName);
    HANDLE mutex = winLogMutex;
    if (mutex)
        WaitForSingleObject(mutex, INFINITE);
    winLogFile = file;
    if (mutex)
        ReleaseMutex(mutex);
}

void winCloseLogFile()
{
    HANDLE mutex = winLogMutex;
    if (mutex)
        WaitForSingleObject(mutex, INFINITE);
    // Once the pointer is cleared under the mutex, no later line can pick up the file and one
    // being written has finished, so the closing itself needs no lock. With no log open, fileClose
    // accepts the null.
    WinFile* file = winLogFile;
    winLogFile = nullptr;
    if (mutex)
        ReleaseMutex(mutex);
    fileClose(file);
}
