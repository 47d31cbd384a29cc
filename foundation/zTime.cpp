// ============================================================================
//  zTime.cpp - local time and the millisecond clock
// ============================================================================
#include "zTime.h"

#include <chrono>

namespace {

bool        s_fixed = false;
struct tm   s_fixedTm = {};
unsigned int (*s_msSource)() = nullptr;

const std::chrono::steady_clock::time_point s_processStart = std::chrono::steady_clock::now();

} // namespace

time_t zGetTime()
{
    if (s_fixed) {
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
    auto elapsed = std::chrono::steady_clock::now() - s_processStart;
    return static_cast<unsigned int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void zSetMillisecondSource(unsigned int (*source)())
{
    s_msSource = source;
}
