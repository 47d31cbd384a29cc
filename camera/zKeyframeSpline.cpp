// ============================================================================
//  zKeyframeSpline.cpp - Kochanek-Bartels segments, arc lengths, sampling by
//  time and distance, poses and the debug drawings
// ============================================================================
#include "zKeyframeSpline.h"

#include "cMath.h"
#include "zCamera.h"
#include "zError.h"
#include "zRenderer.h"

#include <algorithm>
#include <cmath>

namespace {

// Five-point Gauss-Legendre over [0, 1].
constexpr float kNodes[5] = { 0.046910077f, 0.23076534f, 0.5f, 0.76923466f, 0.9530899f };
constexpr float kWeights[5] = { 0.11846344f, 0.23931433f, 0.28444445f, 0.23931433f, 0.11846344f };

constexpr int kNewtonSteps = 32;
constexpr float kNewtonTolerance = 0.000001f;
constexpr int kMaxCurveSamples = 4096;

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const zVEC3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

bool FiniteKey(const zTSplineKey& k)
{
    return Finite(k.time) && Finite(k.position) && Finite(k.rotation.x) && Finite(k.rotation.y) &&
           Finite(k.rotation.z) && Finite(k.rotation.w) && Finite(k.tension) && Finite(k.continuity) &&
           Finite(k.bias);
}

zVEC3 Abs(const zVEC3& v) { return zVEC3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

// Finite coefficients whose magnitudes also sum to finite bounds: then the
// position and the derivative stay finite for every s in [0, 1].
bool FiniteSegment(const zTSplineSegment& s)
{
    return Finite(Abs(s.a0) + Abs(s.a1) + Abs(s.a2) * 2.0f + Abs(s.a3) * 3.0f) && Finite(s.duration);
}

// A rotation made unit length; one that cannot be (zero or overflowing) is none.
zQUAT UnitOrIdentity(zQUAT q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(length > 0.0f) || !Finite(length))
        return zQUAT(0.0f, 0.0f, 0.0f, 1.0f);
    return zQUAT(q.x / length, q.y / length, q.z / length, q.w / length);
}

// Equal key times make these zero: they count as 1, so nothing divides by 0.
float Denominator(float d) { return d == 0.0f ? 1.0f : d; }

void Warn(const zTEXT& text) { zLOG::Report(zERR_WARN, 8000, zTEXT("C: zCKeyframeSpline") + text); }

} // namespace

// ---- segments -------------------------------------------------------------------------------------------------------
float zTSplineSegment::GetSpeed(float s) const
{
    s = std::clamp(s, 0.0f, 1.0f);
    return GetDerivative(s).Length();
}

float zTSplineSegment::GetLength(float s) const
{
    float sum = 0.0f;
    for (int i = 0; i < 5; i++)
        sum += kWeights[i] * GetSpeed(s * kNodes[i]);
    return s * sum;
}

// ---- building -------------------------------------------------------------------------------------------------------
zCKeyframeSpline::zCKeyframeSpline(int numKeys, zTSplineKey** keyList) { Build(numKeys, keyList); }

void zCKeyframeSpline::FreeSegments()
{
    delete[] segments;
    segments = nullptr;
    delete[] arcLength;
    arcLength = nullptr;
    numSegments = 0;
    totalLength = 0.0f;
}

void zCKeyframeSpline::Clear()
{
    FreeSegments();
    keys.FreeArray();
}

int zCKeyframeSpline::Build(int numKeys, zTSplineKey** keyList)
{
    Clear();
    if (numKeys > 0 && keyList)
        for (int i = 0; i < numKeys; i++)
            keys.Append(keyList[i]);
    BuildSegments();
    return numSegments > 0 ? 1 : 0;
}

int zCKeyframeSpline::Rebuild()
{
    FreeSegments();
    BuildSegments();
    return numSegments > 0 ? 1 : 0;
}

void zCKeyframeSpline::BuildSegments()
{
    const int n = keys.GetNumInArray();
    if (n < 4) {
        Warn(zTEXT("::Build: ") + zTEXT(n) + " keys; a path needs at least 4");
        return;
    }
    for (int i = 0; i < n; i++)
        if (!keys[i] || !FiniteKey(*keys[i])) {
            Warn(zTEXT("::Build: key ") + zTEXT(i) + " is missing or not finite");
            return;
        }
    const int count = n - 3;
    segments = new zTSplineSegment[count];
    arcLength = new float[count + 1];
    arcLength[0] = 0.0f;
    for (int i = 0; i < count; i++) {
        const zTSplineKey& k0 = *keys[i];
        const zTSplineKey& k1 = *keys[i + 1];
        const zTSplineKey& k2 = *keys[i + 2];
        const zTSplineKey& k3 = *keys[i + 3];
        const zVEC3 d = k2.position - k1.position;
        const float g = 2.0f * (k2.time - k1.time) / Denominator(k2.time - k0.time);
        const float f = 2.0f * (k2.time - k1.time) / Denominator(k3.time - k1.time);
        const float out = (1.0f - k1.tension) * g;
        const zVEC3 t0 = (k1.position - k0.position) * (out * (1.0f + k1.continuity) * (1.0f + k1.bias) * 0.5f) +
                         d * (out * (1.0f - k1.continuity) * (1.0f - k1.bias) * 0.5f);
        const float in = (1.0f - k2.tension) * f;
        const zVEC3 t1 = d * (in * (1.0f - k2.continuity) * (1.0f + k2.bias) * 0.5f) +
                         (k3.position - k2.position) * (in * (1.0f + k2.continuity) * (1.0f - k2.bias) * 0.5f);
        zTSplineSegment& seg = segments[i];
        seg.a0 = k1.position;
        seg.a1 = t0;
        seg.a2 = d * 3.0f - t0 * 2.0f - t1;
        seg.a3 = d * -2.0f + t0 + t1;
        seg.startTime = k1.time;
        seg.endTime = k2.time;
        seg.duration = k2.time - k1.time;
        const float length = seg.GetLength(1.0f);
        arcLength[i + 1] = arcLength[i] + length;
        if (!FiniteSegment(seg) || !Finite(arcLength[i + 1])) {
            Warn(zTEXT("::Build: segment ") + zTEXT(i) + " overflows; the keys lie too far apart");
            FreeSegments();
            return;
        }
    }
    numSegments = count;
    totalLength = arcLength[count];
}

bool zCKeyframeSpline::Usable(const char* operation) const
{
    if (numSegments > 0)
        return true;
    Warn(zTEXT("::") + operation + ": the spline has no segments");
    return false;
}

// ---- searching ------------------------------------------------------------------------------------------------------
int zCKeyframeSpline::FindSegmentByTime(float time, int& segment, float& s) const
{
    if (!Usable("FindSegmentByTime"))
        return 0;
    if (!(time > segments[0].startTime)) {                      // NaN too
        segment = 0;
        s = 0.0f;
        return 1;
    }
    if (!(time < segments[numSegments - 1].endTime)) {
        segment = numSegments - 1;
        s = 1.0f;
        return 1;
    }
    int i = 0;
    while (i < numSegments - 1 && !(segments[i].endTime > time))
        i++;
    segment = i;
    s = segments[i].duration == 0.0f ? 0.0f : (time - segments[i].startTime) / segments[i].duration;
    return 1;
}

int zCKeyframeSpline::FindSegmentByDistance(float distance, int& segment, float& s) const
{
    if (!Usable("FindSegmentByDistance"))
        return 0;
    if (!(distance > 0.0f)) {
        segment = 0;
        s = 0.0f;
        return 1;
    }
    if (!(distance < totalLength)) {
        segment = numSegments - 1;
        s = 1.0f;
        return 1;
    }
    int i = 0;
    while (i < numSegments - 1 && arcLength[i + 1] < distance)
        i++;
    const zTSplineSegment& seg = segments[i];
    const float local = distance - arcLength[i];
    const float length = arcLength[i + 1] - arcLength[i];
    float u = length == 0.0f ? 0.0f : local / length;
    for (int step = 0; step < kNewtonSteps; step++) {
        const float error = seg.GetLength(u) - local;
        if (std::fabs(error) <= kNewtonTolerance)
            break;
        const float speed = seg.GetSpeed(u);
        if (!(speed > 0.0f))
            break;                                              // a standing point: no direction to go
        const float next = u - error / speed;
        if (!Finite(next))
            break;                                              // a speed too small to divide by
        u = std::clamp(next, 0.0f, 1.0f);
    }
    segment = i;
    s = u;
    return 1;
}

// ---- positions ------------------------------------------------------------------------------------------------------
// Segment and s (clamped) of a time; every evaluation by time moves the cursor.
int zCKeyframeSpline::LocateByTime(float time, int& segment, float& s)
{
    if (!FindSegmentByTime(time, segment, s))
        return 0;
    s = std::clamp(s, 0.0f, 1.0f);
    cursor = int(3.0f * s + float(segment));
    currentSegment = segment;
    return 1;
}

int zCKeyframeSpline::GetPositionAtTime(float time, zVEC3& position)
{
    int segment;
    float s;
    if (!LocateByTime(time, segment, s))
        return 0;
    position = segments[segment].GetPosition(s);
    return 1;
}

int zCKeyframeSpline::GetPositionAtDistance(float distance, zVEC3& position) const
{
    int segment;
    float s;
    if (!FindSegmentByDistance(distance, segment, s))
        return 0;
    position = segments[segment].GetPosition(std::clamp(s, 0.0f, 1.0f));
    return 1;
}

// ---- poses ----------------------------------------------------------------------------------------------------------
// Key j's rotation turned toward key j + 1's. u of exactly 1 is the last key's;
// a u outside the path picks the first or the last pair of keys. Rotations are
// taken at unit length, so that keys of any scale give a rotation matrix.
zQUAT zCKeyframeSpline::KeyRotation(float u, float slerpParam, int j) const
{
    const int n = keys.GetNumInArray();
    if (u == 1.0f)
        return UnitOrIdentity(keys[n - 1]->rotation);
    j = std::clamp(j, 0, n - 2);
    zQUAT q;
    q.Slerp(slerpParam, UnitOrIdentity(keys[j]->rotation), UnitOrIdentity(keys[j + 1]->rotation));
    return UnitOrIdentity(q);
}

void zCKeyframeSpline::PoseMatrix(const zTSplineSegment& seg, float s, const zVEC3& position, int mode,
                                  zMAT4& trafo) const
{
    // A standing point has no direction: the chord of its segment, then the
    // world's forward, stand in for it.
    zVEC3 candidates[3] = { seg.GetDerivative(s), seg.a1 + seg.a2 + seg.a3, zVEC3(0.0f, 0.0f, 1.0f) };
    zVEC3 dir = candidates[2];
    for (zVEC3 c : candidates) {
        if (mode == 1)
            c.y = 0.0f;
        const float length = c.Length();
        if (length > 0.0f && Finite(length)) {
            dir = c / length;
            break;
        }
    }
    trafo = cMath::DirToMatrix(position, dir);
}

// A pose that came out no number (degenerate keys) is the identity.
static void KeepFinite(zMAT4& trafo)
{
    for (int r = 0; r < 4; r++)
        if (!std::isfinite(trafo.v[r].x) || !std::isfinite(trafo.v[r].y) || !std::isfinite(trafo.v[r].z) ||
            !std::isfinite(trafo.v[r].w)) {
            trafo = zMAT4::MakeIdentity();
            return;
        }
}

// The key pair a fraction u of the path falls in, before clamping.
int zCKeyframeSpline::KeyIndex(float u) const
{
    const float n = float(keys.GetNumInArray());
    const float index = u * (n - 1.0f);
    if (std::isnan(index))                                      // no pair: the first
        return 0;
    return int(std::clamp(index, -1.0f, n));
}

// The pose at s of a segment: mode 2 with the rotation of key pair j at
// slerpParam (u the fraction of the path), else a look along the path.
void zCKeyframeSpline::Pose(const zTSplineSegment& seg, float s, int mode, float u, float slerpParam, int j,
                            zMAT4& trafo) const
{
    const zVEC3 position = seg.GetPosition(s);
    if (mode != 2) {
        PoseMatrix(seg, s, position, mode, trafo);
        return;
    }
    trafo = zMAT4::MakeIdentity();
    KeyRotation(u, slerpParam, j).ToMatrix(trafo);
    trafo.SetTranslation(position);
}

int zCKeyframeSpline::GetTrafoAtTime(float time, zMAT4& trafo, int mode)
{
    int segment;
    float s;
    if (!LocateByTime(time, segment, s))
        return 0;
    const float start = GetStartTime();
    float u = (time - start) / Denominator(GetEndTime() - start);
    if (!std::isfinite(u))                                      // a time that is no number: the path's start
        u = 0.0f;
    Pose(segments[segment], s, mode, u, s, KeyIndex(u), trafo);
    KeepFinite(trafo);
    return 1;
}

int zCKeyframeSpline::GetTrafoAtDistance(float distance, zMAT4& trafo, int mode) const
{
    int segment;
    float s;
    if (!FindSegmentByDistance(distance, segment, s))
        return 0;
    s = std::clamp(s, 0.0f, 1.0f);
    const int n = keys.GetNumInArray();
    float u = distance / Denominator(totalLength);
    if (!std::isfinite(u))
        u = 0.0f;
    const int k = std::clamp(KeyIndex(u), 0, n - 2);
    const float param = (u * keys[n - 1]->time - keys[k]->time) / Denominator(keys[k + 1]->time - keys[k]->time);
    Pose(segments[segment], s, mode, u, param, k, trafo);
    KeepFinite(trafo);
    return 1;
}

// ---- debug drawing --------------------------------------------------------------------------------------------------
// A camera-space line, projected with whole pixels, clipped to the screen view
// and drawn with its depths; nothing unless both ends lie at depth 1 or more.
void zCKeyframeSpline::DrawProjected(const zVEC3& worldA, const zVEC3& worldB, int color, bool clipAtEye)
{
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    zVEC3 a = cam->camMatrix * worldA;
    zVEC3 b = cam->camMatrix * worldB;
    if (clipAtEye)
        ClipSegmentToFront(a, b);
    if (!(a.z >= 1.0f && b.z >= 1.0f))
        return;
    const float f = cam->projScale;
    const int cx = zFloatToIntTrunc(cam->vpCenterX), cy = zFloatToIntTrunc(cam->vpCenterY);
    int x1 = cx + zFloatToIntTrunc(a.x * f / a.z), y1 = cy - zFloatToIntTrunc(a.y * f / a.z);
    int x2 = cx + zFloatToIntTrunc(b.x * f / b.z), y2 = cy - zFloatToIntTrunc(b.y * f / b.z);
    const zTCameraViewCalls& view = zCRenderCamera::viewCalls;
    zCView* screen = view.GetScreen ? view.GetScreen() : nullptr;
    if (!screen || !view.ClipLine || !view.ClipLine(screen, x1, y1, x2, y2))
        return;
    if (zrenderer)
        zrenderer->DrawLineDepth(x1, y1, 1.0f / a.z, x2, y2, 1.0f / b.z, color);
}

void zCKeyframeSpline::DrawKeys(int color) const
{
    if (numSegments <= 0 || keys.GetNumInArray() < 4 || !zCRenderCamera::activeCam)
        return;
    for (int i = 0; i + 1 < keys.GetNumInArray(); i++)
        DrawProjected(keys[i]->position, keys[i + 1]->position, color, true);
}

void zCKeyframeSpline::DrawCurve(int color, float detail) const
{
    if (numSegments <= 0 || keys.GetNumInArray() < 4 || !zCRenderCamera::activeCam)
        return;
    const float start = GetStartTime(), end = GetEndTime();
    const float pieces = (detail * 0.35f + 0.05f) * totalLength + 1.0f;
    if (!(pieces > 0.0f) || !(end > start))
        return;
    const float step = (end - start) / pieces;
    // The samples start, start + step, ...; the last one on the end.
    const int count = int(std::min(std::ceil(pieces), float(kMaxCurveSamples)));
    zCKeyframeSpline* self = const_cast<zCKeyframeSpline*>(this);          // the cursor moves
    zVEC3 prev;
    self->GetPositionAtTime(start, prev);
    for (int k = 1; k <= count; k++) {
        const float t = k == count ? end : std::min(start + step * float(k), end);
        zVEC3 p;
        self->GetPositionAtTime(t, p);
        DrawProjected(prev, p, color, false);
        prev = p;
    }
}
