// ============================================================================
//  zAICamera_Melee.cpp - the melee camera: the step of the two melee modes,
//  the search for a pose beside the fight, the pose checks through the render
//  camera and the bounding sphere of the target group
//
//  The camera holds the player and the opponent (or the opponents) side by
//  side from the flank. It stays while its pose passes the check, else it
//  tries azimuths around the fight, its own side first, and glides to the
//  pose found on its side of the fight line, or cuts across it.
// ============================================================================
#include "zAICamera.h"

#include "cMath.h"
#include "zCamera.h"
#include "zGrafix.h"
#include "zVob.h"
#include "zWorld.h"

#include <cfloat>
#include <cmath>

namespace {

int s_targetOffCentre = 0;                                      // one for the process

constexpr int kOpponentFlags = zTRACERAY_POLY_TEST | 0x02;                       // 18
constexpr int kSightFlags = zTRACERAY_OPAQUE_ONLY | zTRACERAY_IGNORE_MODELS;     // 96
constexpr int kGroupFlags = zTRACERAY_IGNORE_MODELS;                             // 64
constexpr float kRadToDeg = 57.29578f;
constexpr int kMaxAzimuths = 80;

// The unit vector of v. Fighters on one spot have no line between them: a
// zero or broken v gives `fallback`, so that no pose is built from NaN.
zVEC3 UnitOr(zVEC3 v, const zVEC3& fallback)
{
    const float len2 = v.LengthSquared();
    if (!(len2 > 0.0f) || !std::isfinite(len2))
        return fallback;
    return v.Normalize();
}

// The angle between the two directions from `from`, in degrees; NaN for a
// direction of no length, which no range of angles accepts.
float SideAngle(const zVEC3& from, const zVEC3& a, const zVEC3& b)
{
    zVEC3 u = a - from, v = b - from;
    u.Normalize();
    v.Normalize();
    const float c = u * v;
    if (c > 1.0f)
        return 0.0f;
    if (c < -1.0f)
        return 180.0f;
    return std::acos(c) * kRadToDeg;
}

bool SideAngleFits(float angle) { return angle >= 45.0f && angle <= 135.0f; }

int Sign(float x) { return x > 0.0f ? 1 : (x < 0.0f ? -1 : 0); }

// Screen points of the tried pose: camera space from the render camera's
// matrices, the screen in the renderer's pixels.
struct zTCamScreen {
    const zCRenderCamera* view;
    int width, height;

    zVEC3 ToCamera(const zVEC3& world) const { return view->camMatrix * world; }
    bool Behind(const zVEC3& world) const { return view && ToCamera(world).z < 0.0f; }
    bool Project(const zVEC3& world, float& x, float& y) const
    {
        if (!view) {
            x = y = 0.0f;
            return false;
        }
        view->ProjectToScreen(ToCamera(world), x, y);
        return true;
    }
    // Without a render camera nothing can leave the picture.
    bool InViewport(const zVEC3& world) const
    {
        float x, y;
        return !Project(world, x, y) || view->IsInViewport(x, y);
    }
    bool InCentre(const zVEC3& world, float lo, float hi) const
    {
        float x, y;
        if (!Project(world, x, y))
            return true;
        return x >= lo * float(width) && x <= hi * float(width) && y >= lo * float(height) && y <= hi * float(height);
    }
};

zTCamScreen ScreenOf(const zCRenderCamera* view)
{
    const zTRndScreenInfo screen = zGetRendererScreen();
    return zTCamScreen{ view, screen.width, screen.height };
}

} // namespace

void zCamResetMeleeStatics() { s_targetOffCentre = 0; }

int zCAICamera::IsTargetOffCentre() { return s_targetOffCentre; }

// ---- the opponent point ---------------------------------------------------------------------------------------------
zVEC3 zCAICamera::CalcSecondaryFocus()
{
    const int last = numSecondaryTargets - 1;
    if (numSecondaryTargets > 0 && last < targetList.GetNumInArray()) {
        secondaryFocusPos = targetList[last]->GetWorldPosition();
        return secondaryFocusPos;
    }
    const zVEC3 at = targetTrafo.GetZAxis();
    rayTestCount++;
    if (world && world->RayTestAny(focusPos, at * 700.0f, target, kOpponentFlags))
        secondaryFocusPos = world->rayReport.foundIntersection;
    else
        secondaryFocusPos = focusPos + at * 350.0f;
    return secondaryFocusPos;
}

// ---- the melee step -------------------------------------------------------------------------------------------------
void zCAICamera::AI_Melee()
{
    if (aiMeleeHook) {
        aiMeleeHook(*this);
        return;
    }
    if (!camVob)
        return;
    s_targetOffCentre = 0;
    zVEC3 pos = camVob->GetWorldPosition();
    zVEC3 dir = camVob->GetWorldAtVector();
    CalcSecondaryFocus();
    meleeStepActive = 1;
    const zVEC3 forward = targetTrafo.GetZAxis();

    if (numSecondaryTargets > 1) {
        const zSPHERE3D sphere = CalcTargetGroupSphere(targetRecords);
        targetSphereCentre = sphere.center;
        targetSphereRadius = sphere.radius;
        SwitchMeleeMode(CAMMODMELEEMULT);
        if (CheckMeleePoseMulti(pos, dir) != 1) {
            zVEC3 p = pos;
            if (SearchMeleePosition(p, dir, targetList)) {
                pos = p;
            } else {
                // The opponent nearest to the player alone.
                zCVob* nearest = nullptr;
                float best = FLT_MAX;
                for (int i = 0; i < targetList.GetNumInArray(); i++) {
                    const float d = (targetList[i]->GetWorldPosition() - focusPos).LengthApprox();
                    if (!nearest || d < best) {
                        nearest = targetList[i];
                        best = d;
                    }
                }
                zCArray<zCVob*> one;
                if (nearest)
                    one.Append(nearest);
                if (!SearchMeleePosition(p, dir, one)) {
                    StandardFollowStep();
                    return;
                }
                pos = p;
            }
        }
    } else {
        SwitchMeleeMode(CAMMODMELEE);
        const zVEC3 mid = focusPos + (secondaryFocusPos - focusPos) * 0.5f;
        const zMAT4 pose = cMath::DirToMatrix(mid, UnitOr(secondaryFocusPos - mid, forward));
        zTCamCandidate candidate;
        candidate.range = modeRecord.bestRange;
        zVEC3 p = OrbitPositionClear(45.0f, modeRecord.bestElevation, candidate, pose);
        zVEC3 q = UnitOr(mid + (focusPos - mid) * 0.3f - p, forward);
        if (candidate.score != -FLT_MAX && CheckMeleePose(p, q) == 1) {
            pos = p;
            dir = q;
        } else if (!SearchMeleePosition(pos, dir, targetList)) {
            StandardFollowStep();
            return;
        }
    }
    PlaceMeleeCamera(pos, dir);
}

// Glides to the pose on the camera's side of the fight line when the way is
// free, else cuts. Returns 0 (nothing to do), 1 (glide) or 2 (cut).
int zCAICamera::PlaceMeleeCamera(const zVEC3& position, const zVEC3& direction)
{
    const zVEC3 now = camVob->GetWorldPosition();
    if ((position - now).Length() == 0.0f)
        return 0;
    const zVEC3 mid = focusPos + (secondaryFocusPos - focusPos) * 0.5f;
    const zMAT4 inv = cMath::DirToMatrix(mid, UnitOr(secondaryFocusPos - focusPos, targetTrafo.GetZAxis())).InverseRigid();
    const int sideNow = Sign((inv * now).x), sideNew = Sign((inv * position).x);
    const zMAT4 pose = cMath::DirToMatrix(position, direction);
    if (sideNow == sideNew && IsSegmentFree(position, now)) {
        zQUAT rot;
        rot.FromMatrix(pose);
        StartTransition(position, &rot, 0.5f, 2);
        return 1;
    }
    ResetCamPosRing(position);
    camVob->SetLocalTransform(pose);
    return 2;
}

void zCAICamera::SwitchMeleeMode(const zTEXT& mode)
{
    if (GetMode() == mode)
        return;
    SetCurMode(mode);
    requestedMode = mode;
    LoadModeRecord(mode);
    ApplyModeSmoothing();
}

// ---- the position search --------------------------------------------------------------------------------------------
int zCAICamera::MeleeAzimuthOrder(float step, int positiveSide, float* out, int capacity)
{
    if (!(step > 0.0f) || !std::isfinite(step))
        return 0;
    struct zTSweep { float first, step, bound; bool testFirst; };
    const float s = step;
    const zTSweep sweeps[8] = {
        { 45.0f, s, 90.0f, false },    { 45.0f - s, -s, 10.0f, true },      // A, B
        { -45.0f, -s, -90.0f, false }, { -45.0f + s, s, 10.0f, true },      // C, D
        { 135.0f, -s, 90.0f, false },  { 135.0f + s, s, 170.0f, true },     // E, F
        { -135.0f, s, -90.0f, false }, { -135.0f - s, -s, -170.0f, true },  // G, H
    };
    static const int positiveOrder[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    static const int negativeOrder[8] = { 2, 3, 0, 1, 6, 7, 4, 5 };
    const int* order = positiveSide ? positiveOrder : negativeOrder;
    int count = 0;
    for (int k = 0; k < 8; k++) {
        const zTSweep& w = sweeps[order[k]];
        auto within = [&](float a) { return w.step > 0.0f ? a <= w.bound : a >= w.bound; };
        float a = w.first;
        if (w.testFirst && !within(a))
            continue;
        do {
            if (count >= capacity)
                return count;
            out[count++] = a;
            a += w.step;
        } while (within(a));
    }
    return count;
}

int zCAICamera::SearchMeleePosition(zVEC3& position, zVEC3& direction, zCArray<zCVob*> targets)
{
    // No opponent: nothing to frame, and the checks would read the nearest of nothing.
    if (targets.GetNumInArray() == 0 || !camVob)
        return 0;
    const zVEC3 forward = targetTrafo.GetZAxis();
    const bool single = targets.GetNumInArray() == 1;
    zVEC3 mid = focusPos;
    zMAT4 pose;
    if (single) {
        mid = focusPos + (targets[0]->GetWorldPosition() - focusPos) * 0.5f;
        pose = cMath::DirToMatrix(mid, UnitOr(secondaryFocusPos - focusPos, forward));
    } else {
        pose = cMath::DirToMatrix(focusPos, UnitOr(targetSphereCentre - focusPos, forward));
    }
    const int positiveSide = (pose.InverseRigid() * camVob->GetWorldPosition()).x > 0.0f ? 1 : 0;
    const zVEC3 look = mid + (focusPos - mid) * 0.3f;

    float azimuths[kMaxAzimuths];
    const int count = MeleeAzimuthOrder(meleeAzimuthStep, positiveSide, azimuths, kMaxAzimuths);
    for (int i = 0; i < count; i++) {
        zTCamCandidate candidate;
        candidate.range = modeRecord.bestRange;
        position = OrbitPositionClear(azimuths[i], modeRecord.bestElevation, candidate, pose);
        if (candidate.score == -FLT_MAX) {
            candidate = zTCamCandidate();
            candidate.range = modeRecord.maxRange;
            position = OrbitPositionClear(azimuths[i], modeRecord.bestElevation, candidate, pose);
            if (candidate.score == -FLT_MAX)
                continue;
        }
        direction = UnitOr((single ? look : focusPos) - position, forward);
        const int result = single ? CheckMeleePose(position, direction) : CheckMeleePoseMulti(position, direction);
        if (result == 1)
            return 1;
    }
    return 0;
}

// ---- the pose checks ------------------------------------------------------------------------------------------------
zCRenderCamera* zCAICamera::SceneCamera() const { return renderCamera ? renderCamera : zCRenderCamera::activeCam; }

// The camera vob in the pose, seen through the render camera; what it was is
// kept for RestorePose. Null without a render camera.
zCRenderCamera* zCAICamera::TryPose(const zVEC3& position, const zVEC3& direction, zMAT4& savedTrafo, zCBspVob*& savedVob)
{
    savedTrafo = camVob->trafoOSToWS;
    zCRenderCamera* view = SceneCamera();
    savedVob = view ? view->connectedVob : nullptr;
    camVob->SetWorldTransform(cMath::DirToMatrix(position, direction));
    if (view) {
        view->SetVob(camVob);
        view->MakeCurrent();
    }
    return view;
}

// The render camera keeps the tried pose's matrices until it is made current again.
void zCAICamera::RestorePose(zCRenderCamera* view, const zMAT4& savedTrafo, zCBspVob* savedVob)
{
    camVob->SetWorldTransform(savedTrafo);
    if (view)
        view->SetVob(savedVob);
}

int zCAICamera::CheckMeleePose(zVEC3& position, const zVEC3& direction)
{
    if (!camVob)
        return 0;
    const zTCamModeRecord& m = modeRecord;
    const float toPlayer = (position - focusPos).LengthApprox() * 0.01f;
    if (toPlayer > m.maxRange)
        return 0;
    if (toPlayer < m.minRange || (position - secondaryFocusPos).LengthApprox() * 0.01f < m.minRange)
        return 0;
    if (!SideAngleFits(SideAngle(focusPos, secondaryFocusPos, position)))
        return 0;

    zCArray<zCVob*> ignore;
    ignore.Append(target);
    if (numSecondaryTargets > 0 && numSecondaryTargets - 1 < targetList.GetNumInArray())
        ignore.Append(targetList[numSecondaryTargets - 1]);
    rayTestCount++;
    if (world && world->RayTestAnyIgnoreList(position, secondaryFocusPos - position, &ignore, kSightFlags))
        return 0;

    zMAT4 savedTrafo;
    zCBspVob* savedVob;
    zCRenderCamera* view = TryPose(position, direction, savedTrafo, savedVob);
    const zTCamScreen screen = ScreenOf(view);
    int result = -1;
    if (screen.Behind(secondaryFocusPos))
        result = 0;
    else if (!screen.InViewport(secondaryFocusPos))
        result = 2;
    else if (screen.Behind(focusPos))
        result = 0;
    else if (!screen.InCentre(focusPos, 0.25f, 0.75f)) {
        s_targetOffCentre = 1;
        result = 2;
    }
    RestorePose(view, savedTrafo, savedVob);
    if (result >= 0)
        return result;
    return IsSightFree(position, 0);
}

int zCAICamera::CheckMeleePoseMulti(const zVEC3& position, const zVEC3& direction)
{
    // The nearest listed target is the check's reference: without one there is nothing to frame.
    if (!camVob || targetList.GetNumInArray() == 0)
        return 0;
    const zTCamModeRecord& m = modeRecord;
    zMAT4 savedTrafo;
    zCBspVob* savedVob;
    zCRenderCamera* view = TryPose(position, direction, savedTrafo, savedVob);
    const zTCamScreen screen = ScreenOf(view);
    auto restored = [&](int result) {
        RestorePose(view, savedTrafo, savedVob);
        return result;
    };

    const float d = (position - focusPos).LengthApprox() * 0.01f;
    if (!(d >= m.minRange && d <= m.maxRange))
        return restored(0);
    zVEC3 nearest = targetList[0]->GetWorldPosition();
    float best = (nearest - position).LengthApprox();
    for (int i = 1; i < targetList.GetNumInArray(); i++) {
        const zVEC3 s = targetList[i]->GetWorldPosition();
        const float e = (s - position).LengthApprox();
        if (e < best) {
            best = e;
            nearest = s;
        }
    }
    if (!SideAngleFits(SideAngle(focusPos, nearest, position)))
        return restored(0);
    rayTestCount++;
    if (world && world->RayTestAnyIgnoreList(position, focusPos - position, &targetList, kGroupFlags))
        return restored(0);
    if (screen.Behind(focusPos))
        return restored(0);
    if (!screen.InCentre(focusPos, 0.3f, 0.7f))
        return restored(2);
    RestorePose(view, savedTrafo, savedVob);

    for (int i = 1; i <= numSecondaryTargets && i < targetRecords.GetNumInArray(); i++) {
        const zCVob* vob = targetRecords[i]->vob;
        if (!vob)
            continue;
        const zVEC3 s = vob->GetWorldPosition();
        if ((position - s).LengthApprox() * 0.01f < m.minRange)
            return 0;
        rayTestCount++;
        if (world && world->RayTestAnyIgnoreList(position, s - position, &targetList, kGroupFlags))
            return 0;
        if (screen.Behind(s))
            return 0;
        if (!screen.InViewport(s)) {
            s_targetOffCentre = 1;
            return 2;
        }
    }
    return 1;
}

// ---- the bounding sphere of the target group ------------------------------------------------------------------------
zSPHERE3D zCAICamera::CalcTargetGroupSphere(const zCArray<TargetRecord*>& records) const
{
    auto positionOf = [&](int i, zVEC3& p) {
        const zCVob* vob = i < targetRecords.GetNumInArray() ? targetRecords[i]->vob : nullptr;
        if (vob)
            p = vob->GetWorldPosition();
        return vob != nullptr;
    };
    const int count = records.GetNumInArray();
    // Extremes along x, y and z: the first of equal points is kept.
    zVEC3 lo[3] = { zVEC3(0.0f), zVEC3(0.0f), zVEC3(0.0f) }, hi[3] = { zVEC3(0.0f), zVEC3(0.0f), zVEC3(0.0f) };
    float minV[3] = { 1e8f, 1e8f, 1e8f }, maxV[3] = { -1e8f, -1e8f, -1e8f };
    for (int i = 0; i < count; i++) {
        zVEC3 p;
        if (!positionOf(i, p))
            continue;
        for (int axis = 0; axis < 3; axis++) {
            if (p[axis] < minV[axis]) {
                minV[axis] = p[axis];
                lo[axis] = p;
            }
            if (p[axis] > maxV[axis]) {
                maxV[axis] = p[axis];
                hi[axis] = p;
            }
        }
    }
    int pair = 0;
    for (int axis = 1; axis < 3; axis++)
        if ((hi[axis] - lo[axis]).LengthSquared() > (hi[pair] - lo[pair]).LengthSquared())
            pair = axis;
    zVEC3 centre = (lo[pair] + hi[pair]) * 0.5f;
    float radius = (lo[pair] - centre).Length();
    for (int i = 0; i < count; i++) {
        zVEC3 p;
        if (!positionOf(i, p))
            continue;
        const float d2 = (p - centre).LengthSquared();
        if (d2 > radius * radius) {
            const float d = std::sqrt(d2);
            const float grown = (d + radius) * 0.5f;
            centre = (centre * grown + p * (d - grown)) / d;
            radius = grown;
        }
    }
    return zSPHERE3D{ centre, radius };
}
