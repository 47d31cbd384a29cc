// ============================================================================
//  winTime.cpp - the framework's millisecond clock
//
//  Kept apart from the process entry so that code below the game (the
//  engine's frame clock) can read the clock without the rest of start-up.
// ============================================================================
#include "win.h"

WinClock winClock = {};

void winInitClock()
{
    LARGE_INTEGER frequency = {};
    QueryPerformanceFrequency(&frequency);
    winClock.usePerfCounter = frequency.HighPart == 0 && frequency.LowPart >= 1000;
    if (winClock.usePerfCounter) {
        winClock.countsPerMs = frequency.LowPart / 1000;
        LARGE_INTEGER count = {};
        QueryPerformanceCounter(&count);
        winClock.start = DWORD(count.QuadPart / winClock.countsPerMs);
    } else {
        winClock.countsPerMs = 0;
        winClock.start = timeGetTime();
    }
}

DWORD winGetTime()
{
    if (winClock.usePerfCounter && winClock.countsPerMs) {
        LARGE_INTEGER count = {};
        QueryPerformanceCounter(&count);
        return DWORD(count.QuadPart / winClock.countsPerMs) - winClock.start;
    }
    return timeGetTime() - winClock.start;
}

