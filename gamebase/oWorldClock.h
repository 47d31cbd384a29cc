// ============================================================================
//  oWorldClock.h - the game time of a session
//
//  Day, hour and the milliseconds within the hour, advanced every frame by
//  the frame clock's time. A game hour lasts 333,333 ms of play. Routines,
//  music, the sky and the console read it; scripts read `hour` and `minute`
//  directly.
// ============================================================================
#pragma once

#include <cstdint>

#include "zString.h"

class oCWorldClock {
public:
                    oCWorldClock() = default;

    void            Advance();                                  // by the frame clock's frame time
    void            SetTime(int newDay, int newHour, int newMinute);   // no range checks
    void            GetTime(int& outHour, int& outMinute) const;
    int             GetTotalMinutes() const;
    int             GetMinutesSince(int earlierTotal) const { return GetTotalMinutes() - earlierTotal; }
    zTEXT           GetTimeString() const;                      // "8 : 5"
    bool            IsTimeBetween(int h1, int m1, int h2, int m2) const;   // ends included, may run over midnight
    bool            IsDay() const { return IsTimeBetween(6, 30, 18, 30); }
    float           GetSkyTime() const;                         // 0.5 midnight, 1.0 noon, in (0, 1]
    int             GetFrameTime() const { return frameTime; }
    int             GetMinute() const;                          // of timeInHour, never 60

    void            AdvanceBy(int ms);                          // Advance with a given frame time

    static void     AddTime(int& hour, int& minute, int addHours, int addMinutes);

    // The data, in this order; scripts read hour and minute.
    int             day = 0;
    int             hour = 0;
    int64_t         elapsed = 0;                                // ms since the clock was set
    int             hourChanged = 0;                            // the last advance completed an hour
    int             timeInHour = 0;
    int             minute = 0;
    int             frameTime = 0;                              // ms added by the last advance

    static const int msPerDay;                                  // 8,000,000
    static const int msPerHour;                                 // 333,333
    static const int msPerMinute;                               // 5,555
    static const int msPerSecond;                               // 92
    static constexpr int kMaxFrameTime = 100000;
};
