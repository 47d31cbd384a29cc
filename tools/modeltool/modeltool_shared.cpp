// ============================================================================
//  modeltool_shared.cpp - number texts of the printouts
// ============================================================================
#include "modeltool_shared.h"

#include <cmath>
#include <cstdio>

std::string zModelToolNum(float v)
{
    double r = std::round(double(v) * 10000.0) / 10000.0;
    if (r == 0.0)
        r = 0.0;                                                    // no "-0.0000"
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", r);
    return buf;
}

std::string zModelToolVec(const zVEC3& v)
{
    return zModelToolNum(v.x) + " " + zModelToolNum(v.y) + " " + zModelToolNum(v.z);
}
