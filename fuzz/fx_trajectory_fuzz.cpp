// ============================================================================
//  fx_trajectory_fuzz.cpp - effect trajectories from any keys and queries
//
//  Byte 0 gives the trajectory flags (0 to 31), byte 1 the key count (0 to
//  15); then each key is three 16-bit positions (world units / 4) and a
//  heading byte, as vob transforms give them: finite. Every 4 bytes after
//  the keys are one step: a query by distance or fraction, a translation or
//  a bounce at the last pose, by the step's first byte. Every pose handed out
//  must be finite.
// ============================================================================
#include "zFuzzApp.h"
#include "zFuzzQuiet.h"

#include "oVisFX_Trajectory.h"
#include "zVob.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool Finite(const zMAT4& m)
{
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++)
            if (!std::isfinite(m.v[r][c]))
                return false;
    return true;
}

float Coord(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return float(v) * 0.25f;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    constexpr size_t keyBytes = 7;
    size_t numKeys = data[1] & 15;
    if (numKeys * keyBytes > size - 2)
        numKeys = (size - 2) / keyBytes;
    CFXTrajectory trj;
    for (size_t i = 0; i < numKeys; i++) {
        const uint8_t* k = data + 2 + i * keyBytes;
        zMAT4 pose = zMAT4::MakeRotationDeg(zVEC3(0.0f, 1.0f, 0.0f), float(k[6]) * (360.0f / 256.0f));
        pose.SetTranslation(zVEC3(Coord(k), Coord(k + 2), Coord(k + 4)));
        trj.AddKey(pose);
    }
    trj.flags = data[0] & 31;
    trj.Calc();
    if (!std::isfinite(trj.length))
        abort();
    for (size_t at = 2 + numKeys * keyBytes; at + 4 <= size; at += 4) {
        const uint8_t* s = data + at;
        const float x = Coord(s + 1) * 4.0f;
        zMAT4 pose = zMAT4::MakeIdentity();
        switch (s[0] & 3) {
        case 0: pose = trj.GetPoseAtDistance(x); break;
        case 1: pose = trj.GetPoseAtFraction(x / 8192.0f); break;
        case 2: trj.Translate(zVEC3(x, 0.0f, float(s[3]))); break;
        default: {
            zTCollisionReport report;
            report.normal = zFXPoseAlong(zVEC3(0.0f), zVEC3(float(s[1]) - 128.0f, float(s[2]) - 128.0f,
                                                             float(s[3]) - 128.0f)).GetZAxis();
            trj.InsertBounceKey(trj.pose.GetTranslation(), trj.pose.GetZAxis(), report, s[0] & 4);
            break;
        }
        }
        if (!Finite(pose) || !Finite(trj.pose) || !std::isfinite(trj.length))
            abort();
    }
    return 0;
}
