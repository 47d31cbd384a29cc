// ============================================================================
//  oVisFX_Trajectory.cpp - keys, length, poses and bounces of an effect path
// ============================================================================
#include "oVisFX_Trajectory.h"

#include "cMath.h"
#include "zCamera.h"
#include "zKeyframeSpline.h"
#include "zVob.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWhite565 = 0xFFFF;

bool FiniteVec(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Only position and rotation are taken from the pose. The key's time stays 0 until Calc or
// InsertBounceKey sets it.
zTSplineKey* NewKey(const zMAT4& pose)
{
    zTSplineKey* key = new zTSplineKey{};
    key->position = pose.GetTranslation();
    key->rotation.FromMatrix(pose);
    return key;
}

zVEC3 Between(const zTSplineKey* a, const zTSplineKey* b) { return b->position - a->position; }

}  // namespace

// A direction that is near zero, infinite or NaN gives the position with no rotation; normalising
// it would put bad numbers into the matrix.
zMAT4 zFXPoseAlong(const zVEC3& position, const zVEC3& dir)
{
    const float len = dir.Length();
    // Written as a negated comparison so that NaN fails it too; infinity needs the second test.
    if (!(len > 1e-6f) || !std::isfinite(len)) {
        zMAT4 m = zMAT4::MakeIdentity();
        m.SetTranslation(position);
        return m;
    }
    return cMath::DirToMatrix(position, dir * (1.0f / len));
}

CFXTrajectory::CFXTrajectory() : pose(zMAT4::MakeIdentity()) {}

CFXTrajectory::~CFXTrajectory() { Clear(); }

// Neither length nor spline follows a new key: Calc must run once all keys are in.
void CFXTrajectory::AddKey(const zMAT4& p) { keys.Append(NewKey(p)); }

// The keys are always the trajectory's own, with or without a spline.
void CFXTrajectory::Clear()
{
    delete spline;
    spline = nullptr;
    for (int i = 0; i < keys.GetNumInArray(); i++)
        delete keys[i];
    keys.FreeArray();
    length = 0.0f;
}

// The index isn't checked, so the caller must pass one that exists.
zMAT4 CFXTrajectory::GetKeyPose(int i) const
{
    zMAT4 m = zMAT4::MakeIdentity();
    keys[i]->rotation.ToMatrix(m);
    m.SetTranslation(keys[i]->position);
    return m;
}

void CFXTrajectory::BuildSpline()
{
    delete spline;
    spline = new zCKeyframeSpline();
    // Only the pointers are copied. The spline works on the trajectory's own keys, which is why
    // Clear deletes it before them.
    zCArray<zTSplineKey*> copy(keys);
    spline->Build(copy.GetNumInArray(), copy.array);
    length = spline->GetTotalLength();
}

// Turns the finished key list into a measured path. With fewer than two keys, length stays as it
// was.
void CFXTrajectory::Calc()
{
    const int n = keys.GetNumInArray();
    if (n < 2)
        return;
    if (flags & zFXTRJ_SPLINE) {
        // The end keys are doubled: A B C becomes A A B C C with times 0 to 4. Another Calc on the
        // same keys would double them again.
        keys.InsertFront(NewKey(GetKeyPose(0)));
        keys.Append(NewKey(GetKeyPose(n)));                     // the old last key, now at n
        for (int i = 0; i < keys.GetNumInArray(); i++)
            keys[i]->time = float(i);
        BuildSpline();
    } else if (flags & zFXTRJ_LINE) {
        float sum = 0.0f;
        for (int i = 1; i < n; i++)
            sum += Between(keys[i - 1], keys[i]).Length();
        length = sum;
    } else if (flags == zFXTRJ_TARGET) {
        length = Between(keys[0], keys[1]).Length();
    }
}

zMAT4 CFXTrajectory::FirstKeyPose()
{
    keyIndex = 0;
    return GetKeyPose(0);
}

// Walks the path by distance and leaves in keyIndex the key before the point found, which
// InsertBounceKey uses later. This and GetPoseAtFraction hand over to each other on opposite tests
// of spline, so they can't loop.
zMAT4 CFXTrajectory::GetPoseAtDistance(float d)
{
    pose = zMAT4::MakeIdentity();
    const int n = keys.GetNumInArray();
    if (n == 0)
        return pose;
    if (spline) {
        // A path of no length (or an unusable spline) stands at its first key.
        if (!(length > 0.0f) || !std::isfinite(d) || spline->GetNumSegments() == 0)
            return pose = FirstKeyPose();
        return GetPoseAtFraction(d / length);               // t0 + d / length * (t1 - t0)
    }
    if (d < length) {
        float sum = 0.0f;
        for (int i = 1; i < n; i++) {
            const zVEC3 seg = Between(keys[i - 1], keys[i]);
            const float segLen = seg.Length();
            if (!(segLen > 0.0f))
                continue;                                       // no direction to walk along
            // Keys at x = 0, 10 and 30 with d = 15: the first segment ends at 10, the second
            // reaches 30, so the point lies 5 into it, at x = 15, with keyIndex 1. A negative d
            // lands behind the start of the first segment.
            if (sum + segLen >= d) {
                const zVEC3 dir = seg * (1.0f / segLen);
                keyIndex = i - 1;
                pose = zFXPoseAlong(keys[i - 1]->position + dir * (d - sum), dir);
                return pose;
            }
            sum += segLen;
        }
    }
    // At or past the end: the last key's position without rotation, and keyIndex unchanged.
    pose.SetTranslation(keys[n - 1]->position);
    return pose;
}

zMAT4 CFXTrajectory::GetPoseAtFraction(float f)
{
    if (!spline)
        return GetPoseAtDistance(f * length);
    pose = zMAT4::MakeIdentity();
    if (!(length > 0.0f) || !std::isfinite(f) || spline->GetNumSegments() == 0)
        return pose = FirstKeyPose();
    const float t0 = spline->GetStartTime(), t1 = spline->GetEndTime();
    zMAT4 m;
    if (!spline->GetTrafoAtTime(t0 + f * (t1 - t0), m, 0))
        return pose = FirstKeyPose();
    keyIndex = spline->GetCurrentSegment();
    return pose = m;
}

// Moving all keys alike changes no distance, so length stays valid. A non-finite shift is refused
// because it would spoil every key for good.
void CFXTrajectory::Translate(const zVEC3& v)
{
    if (v == zVEC3(0.0f) || !FiniteVec(v))
        return;
    for (int i = 0; i < keys.GetNumInArray(); i++)
        keys[i]->position += v;
    if (spline)
        spline->Rebuild();
}

// Null entries are skipped, so a key's index can differ from its vob's. Length is 0 until Calc.
void CFXTrajectory::SetKeysFromVobs(zCArray<zCVob*> vobs)
{
    Clear();
    for (int i = 0; i < vobs.GetNumInArray(); i++)
        if (vobs[i])
            AddKey(vobs[i]->trafoOSToWS);
}

// The vob's own box is tested along each segment: a test of the whole world
// would meet the vob at a segment's start first and never the one asked about.
int CFXTrajectory::FindBlockedSegment(zCVob* vob)
{
    if (!vob || !vob->homeWorld || !vob->showVisual || !vob->visual)
        return -1;
    const zAABB3D& box = vob->bbox3DWS;
    for (int i = 1; i < keys.GetNumInArray(); i++) {
        const zVEC3 start = keys[i - 1]->position;
        const zVEC3 ray = Between(keys[i - 1], keys[i]);
        zVEC3 hit;
        if (box.IsSegmentInside(start, start + ray) ||
            (box.TraceRay(start, ray, hit) && (hit - start).LengthSquared() <= ray.LengthSquared()))
            return i;
    }
    return -1;
}

// Bends the path at p. The keyIndex left by the last pose query decides the segment, so query
// first.
void CFXTrajectory::InsertBounceKey(const zVEC3& p, const zVEC3& m, const zTCollisionReport& report, int alongNormal)
{
    const int n = keys.GetNumInArray();
    if (n < 2)
        return;
    const zVEC3& normal = report.normal;
    // Mirrors m at the surface, given a unit normal: m (1,-1,0) on normal (0,1,0) gives (1,1,0).
    const zVEC3 r = alongNormal ? normal : m - normal * (2.0f * (m * normal));
    const int at = std::clamp(keyIndex + 1, 1, n);              // after the key at the key index
    zTSplineKey* key = NewKey(zFXPoseAlong(p, r));
    key->time = float(at);
    keys.Append(nullptr);
    // Runs from the back so that no pointer is overwritten before it moves. Times shift with the
    // keys: with at = 2, the old key 2 becomes key 3, one time unit later.
    for (int i = keys.GetNumInArray() - 1; i > at; i--) {
        keys[i] = keys[i - 1];
        keys[i]->time += 1.0f;
    }
    keys[at] = key;
    if (at + 1 < keys.GetNumInArray()) {
        zTSplineKey* next = keys[at + 1];
        // The next key keeps its distance from p but swings onto the new direction; keys after it
        // stay in place.
        const float dist = (next->position - p).Length();
        const zVEC3 dir = zFXPoseAlong(p, r).GetZAxis();       // unit r, or +Z when r has no direction
        next->position = p + dir * dist;
        next->rotation.FromMatrix(zFXPoseAlong(next->position, r));
    }
    // The key count has changed, so the spline is made anew and length is taken from it.
    if (spline)
        BuildSpline();
}

void CFXTrajectory::Draw()
{
    if (!zCRenderCamera::activeCam)
        return;
    if (spline) {
        spline->DrawCurve(kWhite565, 1.0f);
        return;
    }
    for (int i = 1; i < keys.GetNumInArray(); i++)
        zCKeyframeSpline::DrawProjected(keys[i - 1]->position, keys[i]->position, kWhite565, false);
}
