// ============================================================================
//  zTime.h - the process's one source of local time and of the millisecond
//  clock, so that tests can fix the date and drive time themselves
// ============================================================================
#pragma once

#include <ctime>

// The calendar time now, or the fixed time while one is set.
time_t      zGetTime();

// Local time of `when` (C library rules, TZ honoured). While a fixed time is
// set, zGetLocalTime() without argument returns it field for field.
struct tm   zGetLocalTime();
struct tm   zGetLocalTime(time_t when);

// Fixes what zGetTime and zGetLocalTime answer; null returns to the real clock.
void        zFixLocalTime(const struct tm* fixed);

// The framework's millisecond clock (winGetTime), unsigned 32-bit, wrapping
// after 49 days; tests can replace the source.
unsigned int zGetMilliseconds();
void        zSetMillisecondSource(unsigned int (*source)());   // null restores the real clock
