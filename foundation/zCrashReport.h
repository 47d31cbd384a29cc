// ============================================================================
//  zCrashReport.h - the crash report, appended to "errorlog.txt" beside the
//  executable when an exception escapes the game's main code
//
//  The handler around the game's main calls WriteCrashReport with the fault
//  and the place it sits ("main thread"), then lets the fault travel on to
//  the framework's filter. The report names the fault and its module, gives
//  time, user, processors and memory, the registers, the code bytes at the
//  faulting address, a dump of the stack and the list of loaded modules.
//
//  It is written from inside the fault's signal handler with plain system
//  calls only (no heap, no locks of ours, no engine file layer or log), and
//  every read of memory that may be invalid is checked, so that a broken
//  heap or a bad pointer cannot stop it. The clean-up it does after the
//  stack dump (the game's exit hook, deleting renderer, music and sound) and
//  the module list run after the signal handler has returned, on the
//  faulting thread, before the framework's filter is asked.
// ============================================================================
#pragma once

#include "windows.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

// Appends one report (the first call in a process only; later ones return at
// once) and answers 0, EXCEPTION_CONTINUE_SEARCH.
LONG        WriteCrashReport(EXCEPTION_POINTERS* info, const char* where);

// ---- The clean-up after the stack dump -----------------------------------------------
// The objects it ends live in layers above the foundation; each layer
// installs its step when it creates the object (null removes it). The steps
// run in this order; a fault in any of them ends the clean-up and is noted
// in the report.
enum zTCrashCleanup {
    zCRASH_GAME_EXIT_HOOK = 0,          // the game's exit hook
    zCRASH_DELETE_RENDERER,             // deletes zrenderer when it exists
    zCRASH_DELETE_MUSIC,                // deletes the music system
    zCRASH_DELETE_SOUND,                // deletes the sound system when it exists
    zCRASH_CLEANUP_COUNT
};
void        zCrashReportSetCleanup(zTCrashCleanup step, void (*hook)());

// ---- Pieces of the report, public for tests and tools -----------------------------------
const char* GetExceptionKindText(DWORD code);       // "an Access Violation", ...
// Local time as "month/day/year hh:mm:ss" with even seconds; empty when the
// time cannot be converted. Returns the length written.
size_t      FormatFileTime(time_t when, char* out, size_t size);
uint32_t    zCrashMegabytes(uint64_t bytes);        // rounded up to whole mebibytes

// The stack dump: 64-bit words from `start` up to `end`, eight to a line,
// each line led by its address. False when a word could not be read (what
// was dumped before it has gone to the sink).
typedef void (*zTCrashSink)(void* user, const char* text, size_t length);
bool        WriteStackDump(zTCrashSink sink, void* user, uintptr_t start, uintptr_t end);

// Copies memory that may not be readable; false (and nothing copied) when
// any of it is not.
bool        zCrashSafeRead(void* destination, uintptr_t source, size_t bytes);

// ---- Tests ---------------------------------------------------------------------------------
void        zCrashReportReset();                    // a report may be written again
// Writes "errorlog.txt" into `directory` instead of beside the executable
// (null: beside it again).
void        zCrashReportSetDirectory(const char* directory);
