// ============================================================================
//  cMath.cpp - ease curve, pose from direction, inverse with caller name
// ============================================================================
#include "cMath.h"
#include "zError.h"

#include <cmath>

namespace {
const float TWO_OVER_PI = 0.63661975f;
const float HALF_PI     = 1.5707964f;
}

float cMath::Ease(const float& t, const float& k1, const float& k2)
{
    if (!(t >= 0.0f && t <= 1.0f))
        zLOG::Report(zERR_WARN, 8000, zTEXT("C: cMath(cMath:: Ease) : time t = ") + zTEXT(t, 9) +
                                      " is not in range [0..1]");
    // The sine phases are scaled so that their end slopes match the constant
    // middle speed: the curve and its slope are continuous at k1 and k2.
    const float a = k1 * TWO_OVER_PI;
    const float b = (1.0f - k2) * TWO_OVER_PI;
    float v;
    if (t < k1)
        v = a * (std::sin(t / k1 * HALF_PI - HALF_PI) + 1.0f);
    else if (t <= k2)
        v = a + (t - k1);
    else
        v = a + (k2 - k1) + b * std::sin((t - k2) / (1.0f - k2) * HALF_PI);
    return v / (a + b + (k2 - k1));
}

zMAT4 cMath::DirToMatrix(const zVEC3& pos, const zVEC3& dir)
{
    // Straight up or down has no horizontal part: pick an up that stays
    // perpendicular and keeps the X axis at world x. A direction within a
    // ten-thousandth of vertical counts as vertical too: there the world's up
    // left after taking out the direction is mostly rounding, and the axes
    // made from it were skewed or NaN.
    zVEC3 up(0.0f, 1.0f, 0.0f);
    const float horizontal = dir.x * dir.x + dir.z * dir.z;
    if (!(horizontal > 1e-8f * dir.LengthSquared()))
        up = dir.y > 0.0f ? zVEC3(0.0f, 0.0f, -1.0f) : zVEC3(0.0f, 0.0f, 1.0f);

    up -= dir * (up * dir);
    up.Normalize();
    zVEC3 right = up ^ dir;
    right.Normalize();

    zMAT4 m = zMAT4::MakeIdentity();
    m.SetZAxis(dir);
    m.SetYAxis(up);
    m.SetXAxis(right);
    m.SetTranslation(pos);
    return m;
}

zMAT4 cMath::InverseMatD(zMAT4 m, const zTEXT& caller)
{
    zMAT4 result;
    if (!zInvertGaussJordan(m, result))
        zLOG::Report(zERR_WARN, 1000,
                     "C: cMath(InverseMatD): singular matrix; can't invert, called from function " + caller);
    return result;
}
