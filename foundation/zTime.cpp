// ============================================================================
//  zTime.cpp - local time and the millisecond clock
// ============================================================================
#include "zTime.h"

#include "win.h"

namespace {

// Answers date and millisecond queries from the system clocks unless overridden; the date override
// (flag plus record) and the millisecond override (function pointer) are independent, so setting
// one leaves the other as it was.
bool        s_fixed = false;
struct tm   s_fixedTm = {};
unsigned int (*s_msSource)() = nullptr;

} // namespace

time_t zGetTime()
{
    if (s_fixed) {
        // mktime may normalise the record it is given, so it works on a copy and the fixed fields
        // stay as set.
        struct tm copy = s_fixedTm;
        return mktime(&copy);
    }
    return time(nullptr);
}

struct tm zGetLocalTime()
{
    if (s_fixed)
        return s_fixedTm;
    return zGetLocalTime(time(nullptr));
}

struct tm zGetLocalTime(time_t when)
{
    struct tm result = {};
    localtime_r(&when, &result);
    return result;
}

void zFixLocalTime(const struct tm* fixed)
{
    s_fixed = fixed != nullptr;
    if (fixed)
        s_fixedTm = *fixed;
}

unsigned int zGetMilliseconds()
{
    if (s_msSource)
        return s_msSource();
    return winGetTime();
}

void zSetMillisecondSource(unsigned int (*source)())
{
    s_msSource = source;
}
