// ============================================================================
//  oWorldClock.cpp
// ============================================================================
#include "oWorldClock.h"

#include <algorithm>

#include "zFrameClock.h"

namespace {
constexpr int kDayFactor = 8;
}

const int oCWorldClock::msPerDay    = kDayFactor * 1000000;
const int oCWorldClock::msPerHour   = kDayFactor * 1000000 / 24;
const int oCWorldClock::msPerMinute = kDayFactor * 1000000 / 1440;
const int oCWorldClock::msPerSecond = kDayFactor * 1000000 / 86400;

// An hour holds 333,333 ms but sixty minutes of 5,555 ms end at 333,300: the
// last 33 ms of every hour are still minute 59.
int oCWorldClock::GetMinute() const
{
    return std::min(timeInHour / msPerMinute, 59);
}

void oCWorldClock::Advance()
{
    AdvanceBy(static_cast<int>(zframeClock.frameTimeFloat));
}

void oCWorldClock::AdvanceBy(int ms)
{
    if (ms < 0 || ms > kMaxFrameTime)
        ms = 0;
    frameTime = ms;
    elapsed += ms;
    timeInHour += ms;
    minute = GetMinute();
    if (timeInHour >= msPerHour) {
        hour++;
        if (hour >= 24) {
            hour -= 24;
            day++;
        }
        timeInHour -= msPerHour;
        minute = GetMinute();
        hourChanged = 1;
    } else {
        hourChanged = 0;
    }
}

void oCWorldClock::SetTime(int newDay, int newHour, int newMinute)
{
    day = newDay;
    hour = newHour;
    elapsed = static_cast<int64_t>(newDay) * msPerDay + static_cast<int64_t>(newHour) * msPerHour;
    timeInHour = newMinute * msPerMinute;
    minute = newMinute;
}

void oCWorldClock::GetTime(int& outHour, int& outMinute) const
{
    outHour = hour;
    outMinute = GetMinute();
}

int oCWorldClock::GetTotalMinutes() const
{
    return day * 1440 + hour * 60 + GetMinute();
}

zTEXT oCWorldClock::GetTimeString() const
{
    return zTEXT(hour) + " : " + zTEXT(GetMinute());
}

// Scripts may give any hours: the minutes of the day are counted wide.
bool oCWorldClock::IsTimeBetween(int h1, int m1, int h2, int m2) const
{
    const int64_t start = int64_t(h1) * 60 + m1;
    const int64_t end = int64_t(h2) * 60 + m2;
    const int64_t now = int64_t(hour) * 60 + GetMinute();
    if (end >= start)
        return start <= now && now <= end;
    return now >= start || now <= end;
}

// The share within the hour is timeInHour of an hour, a 24th of the day, so
// the value grows steadily and meets the next hour's share at the full hour.
float oCWorldClock::GetSkyTime() const
{
    float t = static_cast<float>(hour) / 24.0f
            + static_cast<float>(timeInHour) / static_cast<float>(msPerHour) / 24.0f + 0.5f;
    if (t > 1.0f)
        t -= 1.0f;
    return t;
}

void oCWorldClock::AddTime(int& hour, int& minute, int addHours, int addMinutes)
{
    minute += addMinutes;
    hour += minute / 60;
    minute %= 60;
    hour += addHours;
    if (hour > 23)
        hour %= 24;
}
