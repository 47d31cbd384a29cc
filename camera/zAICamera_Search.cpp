// ============================================================================
//  zAICamera_Search.cpp - free places on the sphere around the focus: the
//  candidate rating, the two grid orders of the sphere search, the last
//  resort and the search beside the opponent
// ============================================================================
#include "zAICamera.h"

#include "ctools.h"
#include "zVob.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHidingFlags = 2;                                 // the mutual-hiding rays
constexpr float kRadToDeg = 57.29578f;

// 15/16 of the largest component plus 3/8 of the other two.
float LengthApprox(const zVEC3& v)
{
    const float a = std::fabs(v.x), b = std::fabs(v.y), c = std::fabs(v.z);
    const float largest = std::max(a, std::max(b, c));
    return largest * (15.0f / 16.0f) + (a + b + c - largest) * (3.0f / 8.0f);
}

// The signs an axis is walked with, smaller values first; none for a
// non-zero `directions` without either bit.
int AxisSigns(const zTCamAxis* axis, int signs[2])
{
    const int directions = axis ? axis->directions : 0;
    if (directions == 0) {
        signs[0] = 0;
        return 1;
    }
    int n = 0;
    if (directions & 2)
        signs[n++] = -1;
    if (directions & 1)
        signs[n++] = 1;
    return n;
}

} // namespace

// ---- rating ---------------------------------------------------------------------------------------------------------
int zCAICamera::EvaluateCandidate(zTCamSearchState& state)
{
    if (evaluateCandidateHook)
        return evaluateCandidateHook(*this, state);
    return RateCandidate(state, LookRotationAt(state.azimuth, state.elevation),
                         LookRotationAt(state.candAzimuth, state.candElevation));
}

// The same rating with the grid's orientations (RotationAtAngles); a walk
// hands in the base orientation, which stays the same for all its points.
int zCAICamera::RateGridPoint(zTCamSearchState& state, const zQUAT* qBase)
{
    if (evaluateCandidateHook)
        return evaluateCandidateHook(*this, state);
    return RateCandidate(state, qBase ? *qBase : RotationAtAngles(state.azimuth, state.elevation),
                         RotationAtAngles(state.candAzimuth, state.candElevation));
}

// The quality (0 to 3) of the candidate in `state`, turned from qBase to qCand.
int zCAICamera::RateCandidate(zTCamSearchState& state, const zQUAT& qBase, const zQUAT& qCand)
{
    const zVEC3 saved = aiPos;
    aiPos = PosAtRangeOnLine(state.range);
    const zVEC3 start = DoSlerpRotQuat(qBase, qCand, 0.0f);
    aiPos = PosAtRangeOnLine(state.candRange);
    zVEC3 cand = DoSlerpRotQuat(qBase, qCand, 1.0f);
    aiPos = saved;

    // Ranges or angles that give no place (NaN, overflow) rate as invalid.
    if (!std::isfinite(cand.x) || !std::isfinite(cand.y) || !std::isfinite(cand.z) ||
        !IsValidCamPosAt(cand, state.active == 0 ? 1 : 0, 0, state.extraTest))
        return 0;
    if (validityMode)
        state.candRange = (cand - focusPos).Length() * 0.01f;   // the test may have pulled it closer
    aiPos = saved;

    // The main target and the last secondary one must not hide each other.
    if ((modeRecord.flags & 0x200) && numSecondaryTargets > 0 && numSecondaryTargets <= targetList.GetNumInArray()) {
        zCVob* last = targetList[numSecondaryTargets - 1];
        rayTestCount++;
        if (world && world->RayTestAny(cand, secondaryFocusPos - cand, last, kHidingFlags) &&
            world->rayReport.foundVob == target)
            return 0;
        rayTestCount++;
        if (world && world->RayTestAny(cand, focusPos - cand, target, kHidingFlags) &&
            world->rayReport.foundVob == last)
            return 0;
    }
    if (!state.active)
        return 1;

    // The turn from the current place to the candidate, in steps.
    AI_SuggestCam(PosAtRangeOnLine(state.range));
    float steps = std::min((LengthApprox(cand - start) + 200.0f) * 0.005f, 5.0f);
    if (!(steps >= 1.0f))
        steps = 1.0f;                                           // a start without a place (NaN): one step
    const float dt = 1.0f / steps;
    zVEC3 prev = start;
    float t = dt;
    int quality;
    for (;;) {
        aiPos = DoLerpTransVec(PosAtRangeOnLine(state.range), PosAtRangeOnLine(state.candRange), t);
        const zVEC3 p = DoSlerpRotQuat(qBase, qCand, t);
        if (!IsSegmentFree(prev, p)) {
            quality = IsSegmentFree(start, cand) ? 2 : 1;
            break;
        }
        t += dt;
        prev = p;
        if (t > 1.0f) {
            quality = 3;
            break;
        }
    }
    aiPos = saved;
    return quality;
}

// ---- sphere search --------------------------------------------------------------------------------------------------
// One walk of the grid with the azimuth and elevation signs; 1 when a
// candidate reached the required level.
int zCAICamera::GridWalk(int azimuthSign, int elevationSign, bool elevationFirst)
{
    zTCamSearchState& st = searchState;
    const zTCamModeRecord& m = modeRecord;
    const float azimuthStep = float(azimuthSign) * 20.0f;
    const float elevationStep = float(elevationSign) * 30.0f;
    auto azimuthGoesOn = [&](float v) {
        return azimuthSign < 0 ? v > effMinAzimuth : azimuthSign > 0 ? v < effMaxAzimuth : false;
    };
    auto elevationGoesOn = [&](float v) {
        return elevationSign < 0 ? v > effMinElevation : elevationSign > 0 ? v < effMaxElevation : false;
    };
    const zQUAT qBase = RotationAtAngles(st.azimuth, st.elevation);
    auto rate = [&]() {
        const int q = RateGridPoint(st, &qBase);
        if (q >= st.requiredLevel)
            return true;
        if (q > searchBest.level)
            searchBest = zTCamSearchBest{ q, st.candAzimuth, st.candElevation, st.candRange };
        return false;
    };

    st.candRange = m.minRange <= st.range && st.range <= m.maxRange ? st.range : m.bestRange;
    const bool elevationInside = m.minElevation <= st.elevation && st.elevation <= m.maxElevation;
    // A walk never goes round more than once (far limits, or angles so large
    // that a step no longer changes them, would never end it).
    constexpr int kAzimuthSteps = 18, kElevationSteps = 12;
    if (!elevationFirst) {
        st.candElevation = elevationInside ? st.elevation : m.bestElevation;
        int e = 0;
        do {
            st.candAzimuth = st.azimuth + azimuthStep;
            int a = 0;
            do {
                if (rate())
                    return 1;
                st.candAzimuth += azimuthStep;
            } while (++a < kAzimuthSteps && azimuthGoesOn(st.candAzimuth));
            st.candElevation += elevationStep;
        } while (++e < kElevationSteps && elevationGoesOn(st.candElevation));
    } else {
        st.candAzimuth = st.azimuth;
        int a = 0;
        do {
            st.candElevation = elevationInside ? st.elevation + elevationStep : m.bestElevation;
            int e = 0;
            do {
                if (rate())
                    return 1;
                st.candElevation += elevationStep;
            } while (++e < kElevationSteps && elevationGoesOn(st.candElevation));
            st.candAzimuth += azimuthStep;
        } while (++a < kAzimuthSteps && azimuthGoesOn(st.candAzimuth));
    }
    return 0;
}

int zCAICamera::RunSphereSearch(zTCamAxis* azimuth, zTCamAxis* elevation, zTCamAxis* range, bool elevationFirst)
{
    zTCamSearchState& st = searchState;
    searchBest = zTCamSearchBest();
    int a[2], e[2], r[2];
    const int na = AxisSigns(azimuth, a), ne = AxisSigns(elevation, e), nr = AxisSigns(range, r);
    auto still = [](const zTCamAxis* axis) { return !axis || axis->directions == 0; };
    if (still(azimuth) && still(elevation) && still(range))
        return 0;
    for (int i = 0; i < na; i++)
        for (int j = 0; j < ne; j++)
            for (int k = 0; k < nr; k++)                        // the range sign only repeats the walk
                if (GridWalk(a[i], e[j], elevationFirst)) {
                    DebugPrint("spheresearch successfull!");
                    return 1;
                }
    if (searchBest.level == 0) {
        st.requiredLevel = 0;
        DebugPrint("spheresearch failed!");
        return 0;
    }
    DebugPrint("spheresearch successfull!");
    st.requiredLevel = searchBest.level;
    st.candAzimuth = searchBest.azimuth;
    st.candElevation = searchBest.elevation;
    st.candRange = searchBest.range;
    return 1;
}

int zCAICamera::SphereSearch(zTCamAxis* azimuth, zTCamAxis* elevation, zTCamAxis* range)
{
    return RunSphereSearch(azimuth, elevation, range, false);
}

int zCAICamera::SphereSearchElevFirst(zTCamAxis* azimuth, zTCamAxis* elevation, zTCamAxis* range)
{
    return RunSphereSearch(azimuth, elevation, range, true);
}

// ---- fallback searches ----------------------------------------------------------------------------------------------
// The camera's azimuth against the target's forward direction, signed by the
// side of the camera's right axis the target's front lies on.
float zCAICamera::CurrentAzimuth() const
{
    zVEC3 dir = focusPos - aiPos;
    if (dir.LengthSquared() <= 0.0f)
        return 0.0f;
    dir.Normalize();
    zVEC3 up(0.0f, 1.0f, 0.0f);
    if (dir == zVEC3(0.0f, 1.0f, 0.0f))
        up = zVEC3(0.0f, 0.0f, -1.0f);
    else if (dir == zVEC3(0.0f, -1.0f, 0.0f))
        up = zVEC3(0.0f, 0.0f, 1.0f);
    up = up - dir * (up * dir);
    up.Normalize();
    zVEC3 right = up ^ dir;
    right.Normalize();
    const zVEC3 at = targetTrafo.GetZAxis();
    const float side = ((focusPos + at) - aiPos) * right;
    zVEC3 flatAt(at.x, 0.0f, at.z), flatDir(dir.x, 0.0f, dir.z);
    if (flatAt.LengthSquared() <= 0.0f || flatDir.LengthSquared() <= 0.0f)
        return 0.0f;
    flatAt.Normalize();
    flatDir.Normalize();
    const float angle = std::acos(std::clamp(flatAt * flatDir, -1.0f, 1.0f)) * kRadToDeg;
    return side > 0.0f ? angle : -angle;
}

int zCAICamera::SearchLastResort()
{
    zTCamSearchState& st = searchState;
    const zTCamModeRecord& m = modeRecord;
    st.candAzimuth = m.bestAzimuth;
    st.candElevation = m.bestElevation;
    st.candRange = m.bestRange;
    st.active = 0;
    if (RateGridPoint(st)) {
        st.requiredLevel = 1;
        return 1;
    }
    const float reach = m.maxRange - m.bestRange;
    struct { float azimuth, elevation; int rangeKind; float range; } rows[8] = {
        { 0.0f, 30.0f, 1, m.bestRange },
        { 90.0f, 30.0f, 1, m.bestRange },
        { -90.0f, 30.0f, 0, 0.0f },                             // the range row 2 left
        { 0.0f, 0.0f, 0, 0.0f },
        { 0.0f, 80.0f, 1, m.bestRange + reach * 0.5f },
        { 0.0f, 60.0f, 1, m.bestRange + reach * 0.3f },
        { 0.0f, 40.0f, 1, m.bestRange + reach * 0.1f },
        { 0.0f, 85.0f, 1, m.minRange },
    };
    for (int i = 0; i < 8; i++) {
        st.candAzimuth = i == 7 ? CurrentAzimuth() : rows[i].azimuth;
        st.candElevation = rows[i].elevation;
        if (rows[i].rangeKind)
            st.candRange = rows[i].range;
        const int q = EvaluateCandidate(st);
        if (q) {
            st.requiredLevel = q;
            return 1;
        }
    }
    return 0;
}

// From the current candAzimuth in steps of `step` up to the working limit;
// the first fully free turn wins at once, else the first quality 2, else the
// first quality 1.
int zCAICamera::Sweep(float step)
{
    zTCamSearchState& st = searchState;
    const float current = CurrentAzimuth();
    float score = 0.0f, remembered = 0.0f;
    for (;;) {
        st.candAzimuth += step;
        if (step > 0.0f ? !(st.candAzimuth <= effMaxAzimuth) : !(st.candAzimuth >= effMinAzimuth))
            break;
        const int q = EvaluateCandidate(st);
        if (q == 3)
            return 1;
        if (q == 2 && score < 0.5f) {
            score = 0.5f;
            remembered = st.candAzimuth;
        } else if (q == 1 && score < 0.2f) {
            score = 0.2f;
            remembered = st.candAzimuth;
        }
    }
    if (score == 0.0f) {
        st.candAzimuth = current;
        return 0;
    }
    st.requiredLevel = score == 0.5f ? 2 : 1;
    st.candAzimuth = remembered;
    return 1;
}

int zCAICamera::SweepAzimuthUp() { return Sweep(15.0f); }
int zCAICamera::SweepAzimuthDown() { return Sweep(-15.0f); }

// Steps 1 to 4 of the search beside the opponent at secondaryFocusPos.
int zCAICamera::BesideOpponentPass(bool first)
{
    zTCamSearchState& st = searchState;
    const float side = 80.0f / ((secondaryFocusPos - aiPos).Length() * 0.01f + 1.0f) + 10.0f;
    st.candAzimuth = side;
    const int q = first ? RateGridPoint(st) : EvaluateCandidate(st);
    if (q == 3) {
        st.requiredLevel = 3;
        return 1;
    }
    st.candAzimuth = -side;
    if (EvaluateCandidate(st) == 3) {
        st.requiredLevel = 3;
        return 1;
    }
    st.candAzimuth = 10.0f;
    if (SweepAzimuthUp())
        return 1;
    st.candAzimuth = -10.0f;
    return SweepAzimuthDown();
}

int zCAICamera::SearchBesideOpponent()
{
    if (BesideOpponentPass(true))
        return 1;
    // Again from the midpoint between camera and opponent: a wider angle.
    const zVEC3 saved = secondaryFocusPos;
    secondaryFocusPos = aiPos + (secondaryFocusPos - aiPos) * 0.5f;
    if (BesideOpponentPass(false))
        return 1;
    secondaryFocusPos = saved;
    return 0;
}
