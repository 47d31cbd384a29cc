// ============================================================================
//  zAICamera_Orbit.cpp - positions on the sphere around the focus,
//  interpolation and the scripted camera transitions
// ============================================================================
#include "zAICamera.h"

#include "cMath.h"
#include "zError.h"
#include "zVob.h"
#include "zWorld.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

// State of the one scripted move, shared by every camera in the process. StartTransition fills it
// and each TransitionStep advances it. time is a fraction of the duration from 0 to 1, not
// seconds.
struct zTCamTransition {
    int     active = 0;
    int     mode = 0;
    float   time = 0.0f;
    float   duration = 0.0f;
    zVEC3   startPos = zVEC3(0.0f);
    zVEC3   targetPos = zVEC3(0.0f);
    zQUAT   startRot = zQUAT(0.0f, 0.0f, 0.0f, 1.0f);
    zQUAT   targetRot = zQUAT(0.0f, 0.0f, 0.0f, 1.0f);
};
zTCamTransition s_transition;

constexpr float kPi = 3.14159265f;

// Nine significant digits tell any two floats apart, so a warning shows a value just outside the
// range instead of a rounded 1.
zTEXT Digits9(float t)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%.9g", double(t));
    return zTEXT(buf);
}

// A vertical or zero vector comes back as zero, not NaN. Callers must allow for that.
zVEC3 FlatUnit(zVEC3 v)
{
    v.y = 0.0f;
    if (v.LengthSquared() > 0.0f)
        v.Normalize();
    return v;
}

} // namespace

void zCamResetTransition() { s_transition = zTCamTransition(); }

// Azimuth 0 lies behind the pose, 90 on its right, and positive elevation lies above. Range is in
// metres, positions are in centimetres. Range 2, azimuth 0 and elevation 30 give a = 180 degrees,
// so the point is 173 units behind the centre and 100 above it.
zVEC3 zCAICamera::OrbitPosition(float azimuth, float elevation, float range, const zMAT4& pose)
{
    const zVEC3 c = pose.GetTranslation();
    const zVEC3 f = FlatUnit(pose.GetZAxis());
    const zVEC3 r = FlatUnit(pose.GetXAxis());
    const float d = range * 100.0f;
    const float a = (180.0f - azimuth) * zDEG2RAD;
    zVEC3 h = c + f * (std::cos(a) * d) + r * (std::sin(a) * d);
    h.y = c.y;
    zVEC3 dir = h - c;
    // Range 0, or a pose whose axes have no horizontal part, leaves no direction to raise.
    if (dir.LengthSquared() <= 0.0f)
        return c;
    dir.Normalize();
    const zVEC3 up(0.0f, 1.0f, 0.0f);
    zVEC3 u = up - dir * (up * dir);
    u.Normalize();
    const float e = (elevation + 360.0f) * zDEG2RAD;
    return c + dir * (std::cos(e) * d) + u * (std::sin(e) * d);
}

// Pulls the orbit point in front of whatever blocks the ray from the centre. A failure is told
// through candidate.score = -FLT_MAX, and the returned centre is then no usable position, so
// callers must test the score. On success the score is left untouched.
zVEC3 zCAICamera::OrbitPositionClear(float azimuth, float elevation, zTCamCandidate& candidate, const zMAT4& pose)
{
    const zVEC3 c = pose.GetTranslation();
    const zVEC3 p = OrbitPosition(azimuth, elevation, candidate.range, pose);
    if (!world || !world->RayTestAny(c, p - c, target, zTRACERAY_OPAQUE_ONLY | zTRACERAY_IGNORE_MODELS))
        return p;
    // Metres from the centre to the hit, less a quarter metre kept clear of the surface. A hit at
    // 300 units gives 2.75. With range 4 the offset is then scaled by 0.6875, from 400 units to
    // 275.
    const float d = (world->rayReport.foundIntersection - c).Length() * 0.01f - 0.15f - 0.1f;
    // The zero test also guards the division below.
    if (d < modeRecord.minRange || candidate.range == 0.0f) {
        candidate.score = -FLT_MAX;
        return c;
    }
    return c + (p - c) * (d / candidate.range);
}

// Builds a point behind the focus at the length of the target's forward vector, turns it to both
// angles and takes the view from there to the focus. The inverse target frame makes the result
// relative to the target, as DoSlerpRotQuat expects.
zQUAT zCAICamera::RotationAtAngles(float azimuth, float elevation) const
{
    const zVEC3 at = target ? target->GetWorldAtVector() : targetTrafo.GetZAxis();
    const float d = std::sqrt(at.x * at.x + at.z * at.z);
    zVEC3 back = focusPos - FlatUnit(targetTrafo.GetZAxis()) * d;
    back.y = focusPos.y - at.y;
    zVEC3 p = SetElevation(SetAzimuth(back, azimuth), elevation);
    zVEC3 dir = focusPos - p;
    if (dir.LengthSquared() > 0.0f)
        dir.Normalize();
    zQUAT q;
    q.FromMatrix(targetInvTrafo * cMath::DirToMatrix(p, dir));
    return q;
}

// Turns a blended rotation back into a position: the target frame is rotated by it and the point
// lies behind the focus along the new forward axis, at the present distance of aiPos. A t outside
// 0 to 1 is reported but still used.
zVEC3 zCAICamera::DoSlerpRotQuat(const zQUAT& q0, const zQUAT& q1, float t) const
{
    if (t < 0.0f || t > 1.0f)
        zLOG::Report(zERR_WARN, 8000,
                     zTEXT("C: zAICamera.cpp(zCAICamera::DoSlerpRotQuat):rotTime not in range [0..1]:") + Digits9(t));
    zQUAT q;
    q.Slerp(t, q0, q1);
    zMAT4 rot = zMAT4::MakeIdentity();
    q.ToMatrix(rot);
    const zMAT4 m = targetTrafo * rot;
    const float dist = (aiPos - focusPos).Length();
    return focusPos - m.GetZAxis() * dist;
}

zVEC3 zCAICamera::DoLerpTransVec(const zVEC3& a, const zVEC3& b, float t)
{
    if (t < 0.0f || t > 1.0f)
        zLOG::Report(zERR_WARN, 8000,
                     zTEXT("C: zAICamera.cpp(zCAICamera::DoLerpTransVec):t not in range [0..1]:") + Digits9(t));
    return a + (b - a) * t;
}

// Takes the first step at once, so the current frame time already counts. Without targetRot the
// rotation goal of the previous transition stays in force.
int zCAICamera::StartTransition(const zVEC3& targetPos, const zQUAT* targetRot, float duration, int mode)
{
    s_transition.mode = mode;
    s_transition.targetPos = targetPos;
    s_transition.duration = duration;
    s_transition.time = 0.0f;
    if (camVob) {
        s_transition.startPos = camVob->GetWorldPosition();
        s_transition.startRot.FromMatrix(camVob->trafoOSToWS);
    }
    if (targetRot)
        s_transition.targetRot = *targetRot;
    s_transition.active = 1;
    return TransitionStep();
}

int zCAICamera::TransitionStep()
{
    zTCamTransition& tr = s_transition;
    if (!tr.active)
        return 0;
    // A duration of zero or less completes the whole way in one step.
    tr.time += tr.duration > 0.0f ? frameTimeSec / tr.duration : 1.0f;
    // Written as a negated test so that a NaN time also ends the transition.
    if (!(tr.time <= 1.0f)) {
        tr.time = 1.0f;
        tr.active = 0;
    }
    // Mode 1 is a jump: it happens if the sight is free, and the transition ends in the same call
    // either way.
    if (tr.mode == 1) {
        zVEC3 p = tr.targetPos;
        if (IsSightFree(p, 0))
            ResetCamPosRing(tr.targetPos);
        tr.active = 0;
        return 0;
    }
    if (tr.mode == 2) {
        // Sine easing, slow at both ends: time 0.25 gives 0.15, time 0.5 gives 0.5 and time 1
        // gives 1.
        const float s = (std::sin(tr.time * kPi - kPi / 2.0f) + 1.0f) / 2.0f;
        const zVEC3 p = tr.time >= 1.0f ? tr.targetPos : DoLerpTransVec(tr.startPos, tr.targetPos, s);
        zQUAT q;
        q.Slerp(s, tr.startRot, tr.targetRot);
        zMAT4 m = zMAT4::MakeIdentity();
        q.ToMatrix(m);
        // The path point goes through the averaging ring and the vob is put at the average, so
        // avgCamPos must be read after this call.
        SuggestCamPos(p);
        m.SetTranslation(avgCamPos);
        if (camVob)
            camVob->SetLocalTransform(m);
        return tr.active;
    }
    return tr.active;
}
