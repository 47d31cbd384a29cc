// ============================================================================
//  spline_fuzz.cpp - key-frame splines built from any keys
//
//  Keys come later from cutscene files and effect scripts: any count, any
//  times, any positions. The first byte gives the key count (0 to 15); then
//  each key is 11 floats (time, position, rotation, tension, continuity,
//  bias), taken bit for bit; every float after the keys is a query by time
//  and by distance in all three pose modes. A spline that builds must answer
//  every query with finite values; one that does not must refuse them and
//  leave the outputs as they were.
// ============================================================================
#include "zFuzzApp.h"
#include "zFuzzQuiet.h"

#include "zKeyframeSpline.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool Finite(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const zMAT4& m)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++)
            if (!std::isfinite(m.v[r][c]))
                return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t keyBytes = sizeof(float) * 11;
    size_t numKeys = data[0] & 15;
    if (numKeys * keyBytes > size - 1)
        numKeys = (size - 1) / keyBytes;
    std::vector<zTSplineKey> keys(numKeys);
    std::vector<zTSplineKey*> list;
    for (size_t i = 0; i < numKeys; i++) {
        float f[11];
        std::memcpy(f, data + 1 + i * keyBytes, keyBytes);
        keys[i] = zTSplineKey{ f[0], zVEC3(f[1], f[2], f[3]), zQUAT(f[4], f[5], f[6], f[7]), f[8], f[9], f[10] };
        list.push_back(&keys[i]);
    }
    zCKeyframeSpline spline(int(numKeys), list.data());
    const bool built = spline.GetNumSegments() > 0;
    if (built && !std::isfinite(spline.GetTotalLength()))
        abort();

    for (size_t at = 1 + numKeys * keyBytes; at + 4 <= size; at += 4) {
        float x;
        std::memcpy(&x, data + at, 4);
        zVEC3 p(1.0f, 2.0f, 3.0f);
        zMAT4 m = zMAT4::MakeIdentity();
        const int answers = spline.GetPositionAtTime(x, p) + spline.GetPositionAtDistance(x, p);
        if (built != (answers == 2) || (built && !Finite(p)) || (!built && !(p == zVEC3(1.0f, 2.0f, 3.0f))))
            abort();
        for (int mode = 0; mode < 3; mode++) {
            if (spline.GetTrafoAtTime(x, m, mode) != int(built) || (built && !Finite(m)))
                abort();
            if (spline.GetTrafoAtDistance(x, m, mode) != int(built) || (built && !Finite(m)))
                abort();
        }
        if (built && (spline.GetCursor() < 0 || spline.GetCursor() > 3 * spline.GetNumSegments()))
            abort();
    }
    spline.Rebuild();
    spline.DrawKeys(0xFFFF);                                    // no active camera: nothing drawn
    spline.DrawCurve(0xFFFF, 1.0f);
    return 0;
}
