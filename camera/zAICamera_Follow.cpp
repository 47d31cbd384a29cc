// ============================================================================
//  zAICamera_Follow.cpp - the standard follow step, the camera move along a
//  short key-frame spline and the strategy search for a free position
// ============================================================================
#include "zAICamera.h"

#include "ctools.h"
#include "zBSP.h"
#include "zKeyframeSpline.h"
#include "zVob.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>

// These statics carry the camera's course from one frame to the next. The follow step, or the
// shoulder fallback, puts the wanted place in newCamPos and the way to get there in moveState;
// ApplyCameraMove then takes one step along a spline and leaves the point it reached in
// prevMovePos, which bends the next frame's path. Being static, they are shared by all camera
// objects.
zVEC3 zCAICamera::newCamPos(0.0f);
zVEC3 zCAICamera::prevMovePos(0.0f);
int zCAICamera::moveState = 3;
zVEC3 zCAICamera::detourPos(0.0f);
float zCAICamera::turnSpeed = 6.0f;
zTCamSearchBest zCAICamera::searchBest;

// Puts back the same values as the initialisers above, so a changed start value has to be changed
// in both places.
void zCamResetFollowStatics()
{
    zCAICamera::newCamPos = zVEC3(0.0f);
    zCAICamera::prevMovePos = zVEC3(0.0f);
    zCAICamera::moveState = 3;
    zCAICamera::detourPos = zVEC3(0.0f);
    zCAICamera::turnSpeed = 6.0f;
    zCAICamera::searchBest = zTCamSearchBest();
}

namespace {

constexpr int kSegmentFlags = zTRACERAY_IGNORE_MODELS;          // 64

// Drops the height and normalises the rest. A vertical vector comes back as zero, not as a unit
// vector, so callers have to handle a zero direction.
zVEC3 FlatUnit(zVEC3 v)
{
    v.y = 0.0f;
    if (v.LengthSquared() > 0.0f)
        v.Normalize();
    return v;
}

// Axes that are not given keep direction 0. The search function gets pointers to the three axes of
// this entry when RunStrategySearch reaches it.
void AddStrategy(zCArray<zTCamStrategy>& list, int (*search)(zTCamAxis*, zTCamAxis*, zTCamAxis*), int azimuth = 0,
                 int elevation = 0, int range = 0)
{
    zTCamStrategy entry;
    entry.search = search;
    entry.azimuthAxis.directions = azimuth;
    entry.elevationAxis.directions = elevation;
    entry.rangeAxis.directions = range;
    list.Append(entry);
}

} // namespace

// ---- the strategies' entry points ----------------------------------------------------------------------------------
int zCAICamera::StrategySphere(zTCamAxis* a, zTCamAxis* e, zTCamAxis* r)
{
    // The list holds plain function pointers, so the entry points are static and find their object
    // through currentCamAI. Without one they return 0, which counts as nothing found and lets the
    // next strategy try.
    return currentCamAI ? currentCamAI->SphereSearch(a, e, r) : 0;
}

int zCAICamera::StrategySphereElevFirst(zTCamAxis* a, zTCamAxis* e, zTCamAxis* r)
{
    return currentCamAI ? currentCamAI->SphereSearchElevFirst(a, e, r) : 0;
}

int zCAICamera::StrategyBesideOpponent(zTCamAxis*, zTCamAxis*, zTCamAxis*)
{
    return currentCamAI && currentCamAI->SearchBesideOpponent() ? 1 : 0;
}

int zCAICamera::StrategyLastResort(zTCamAxis*, zTCamAxis*, zTCamAxis*)
{
    return currentCamAI && currentCamAI->SearchLastResort() ? 1 : 0;
}

// ---- helpers --------------------------------------------------------------------------------------------------------
int zCAICamera::IsSegmentFree(const zVEC3& a, const zVEC3& b)
{
    // The ray takes a start and a difference vector, not two end points. Without a world there is
    // nothing to hit, so the segment counts as free.
    rayTestCount++;
    return world && world->RayTestAny(a, b - a, target, kSegmentFlags) ? 0 : 1;
}

// A point on the focus side of nothing (the point is the focus itself) lies
// behind the target.
zVEC3 zCAICamera::PosFromFocusDir(float range, const zVEC3& p) const
{
    zVEC3 dir = p - focusPos;
    if (dir.LengthSquared() > 0.0f)
        dir.Normalize();
    else
        dir = HorizontalForward().Negated();
    // Ranges are in metres and positions in units of a hundredth of that: a range of 2.5 puts the
    // point 250 units from the focus.
    return focusPos + dir * (range * 100.0f);
}

// Keeps the camera's present direction from the focus and corrects only its distance.
zVEC3 zCAICamera::PosAtRangeOnLine(float range) const { return PosFromFocusDir(range, aiPos); }

// ---- the follow step ------------------------------------------------------------------------------------------------
void zCAICamera::StandardFollowStep()
{
    // The places are tried from best to worst: the mode's ideal, the high and low alternatives,
    // the present line at the best range or the goal already held, and at last the strategy
    // search. The first that passes becomes newCamPos, and only then is the camera moved and
    // turned.
    const zTCamModeRecord& m = modeRecord;
    // Nonzero only while the target both stands and does not turn. It makes the check of the held
    // goal stricter and turns a following search into request 3.
    const int extraTest = (moveFlags & TARGET_STAND) && (moveFlags & TARGET_ROT_NONE) ? m.stillSwitch : 0;
    const zVEC3 ideal = IdealPosition();

    // Fallback candidates above and below the ideal, near and far.
    const zVEC3 at = FlatUnit(targetTrafo.GetZAxis());
    const zVEC3 right = FlatUnit(targetTrafo.GetXAxis());
    // The limits keep the alternatives off the vertical, where azimuth has no meaning: a best
    // elevation of 60 would give 90 and is held at 80.
    const float highElevation = std::min(m.bestElevation + 30.0f, 80.0f);
    const float lowElevation = std::max(m.bestElevation - 30.0f, -80.0f);
    auto high = [&](float range) {
        const float d = range * 100.0f;
        // Azimuth 0 means behind the target: the angle becomes 180 degrees, the cosine -1, and the
        // point lies against the target's forward axis. Azimuth 90 gives a sine of 1 and lies to
        // its right.
        const float a = (180.0f - m.bestAzimuth) * zDEG2RAD;
        zVEC3 h = focusPos + at * (std::cos(a) * d) + right * (std::sin(a) * d);
        zVEC3 dir = h - focusPos;
        if (dir.LengthSquared() > 0.0f)
            dir.Normalize();
        // A target whose forward axis is vertical has no flat forward direction, so the sum above
        // can vanish. The direction is then rebuilt from the measured azimuth.
        if (dir.LengthSquared() <= 0.0f || NearlyEqual(dir, zVEC3(0.0f, 1.0f, 0.0f), 0.01f) ||
            NearlyEqual(dir, zVEC3(0.0f, -1.0f, 0.0f), 0.01f)) {
            const zVEC3 behind = focusPos - targetTrafo.GetZAxis();
            dir = FlatUnit(focusPos - SetAzimuth(behind, MeasureAzimuth()));
        }
        const zVEC3 up(0.0f, 1.0f, 0.0f);
        // Takes from the up vector its part along dir, which leaves a unit vector at right angles
        // to it. The cosine and sine below then move on a circle, so the distance stays d at any
        // elevation.
        zVEC3 u = up - dir * (up * dir);
        if (u.LengthSquared() > 0.0f)
            u.Normalize();
        // The added full turn does not change sine or cosine: 30 degrees becomes 390, and the
        // point still lies half of d above the focus.
        const float e = (highElevation + 360.0f) * zDEG2RAD;
        return focusPos + dir * (std::cos(e) * d) + u * (std::sin(e) * d);
    };
    auto low = [&](float range) {
        const zVEC3 p = PosFromFocusDir(range, focusPos - targetTrafo.GetZAxis());
        return SetElevation(SetAzimuth(p, m.bestAzimuth), lowElevation);
    };
    const zVEC3 highNear = high(m.bestRange), highFar = high(1.5f * m.bestRange);
    const zVEC3 lowNear = low(m.bestRange), lowFar = low(1.5f * m.bestRange);

    // Measures last frame's goal against the present focus, in metres like the mode's range
    // limits. It has to be taken before newCamPos is overwritten.
    const float dist = (newCamPos - focusPos).Length() / 100.0f;
    validityMode = 1;
    auto search = [&](int request) {
        // On success, level 1 is mapped to state 4, the path by way of a remembered position. On
        // failure the old goal stays, and fallbackActive sends the following frames to the
        // shoulder fallback.
        if (RunStrategySearch(request)) {
            newCamPos = searchResult.resultPosition;
            moveState = searchResult.level == 1 ? 4 : searchResult.level;
        } else {
            fallbackActive = 1;
        }
    };

    if (IsValidCamPos(ideal, 0, 1, 0)) {
        newCamPos = ideal;
        moveState = 2;
    } else {
        bool placed = false;
        // Tried for a standing target, or when the focus moved more than one unit backward along
        // the camera's z axis during this frame.
        if ((moveFlags & TARGET_STAND) || focusMotion.z < -1.0f) {
            validityMode = 0;
            // The far point is tested but the near one is taken: with a best range of 2 the test
            // is made at 3 metres and the camera goes to 2.
            if (IsValidCamPos(highFar, 0, 1, 0)) {
                newCamPos = highNear;
                placed = true;
            } else if (IsValidCamPos(lowFar, 0, 1, 0)) {
                newCamPos = lowNear;
                placed = true;
            }
            if (placed)
                moveState = 2;
        }
        if (!placed) {
            // The high and low tests ran with mode 0, so mode 1 has to be set again before the
            // remaining checks.
            validityMode = 1;
            // Outside the range limits the old goal is given up. Inside them it is only checked
            // again, and if it still passes, both newCamPos and moveState stay as they were.
            if (dist < m.minRange || dist > m.maxRange) {
                const zVEC3 p = PosAtRangeOnLine(m.bestRange);
                if (IsValidCamPos(p, 0, 1, 0)) {
                    newCamPos = p;
                    moveState = 2;
                } else {
                    search(0);
                }
            } else if (!IsValidCamPos(newCamPos, 0, 1, extraTest)) {
                search(extraTest ? 3 : 0);
            }
        }
    }

    // The settled camera holds still.
    if (camVob) {
        const zVEC3 camPos = camVob->GetWorldPosition();
        const float dPrev = (camPos - prevMovePos).Length();
        const float dNew = (camPos - newCamPos).Length();
        // Settled means that the camera is still where the last move left it and within 30 units
        // of the goal, or that a detour has come within 0.1 units of its end.
        const bool settled = (dPrev < 0.1f && dNew < 30.0f) || (moveState == 4 && dNew < 0.1f);
        if (!(holdWhenSettled && settled))
            ApplyCameraMove();
    }
    // Stands outside the settled test, so a camera that holds its place still turns to follow the
    // focus.
    if (m.lookAtTarget)
        LookAtFocus(turnSpeed);
}

// ---- the camera move ------------------------------------------------------------------------------------------------
void zCAICamera::ApplyCameraMove()
{
    if (!camVob || moveState < 2 || moveState > 4)
        return;
    const zVEC3 camPos = camVob->GetWorldPosition();
    zTSplineKey keys[5];
    int numKeys = 4;
    auto key = [&](int i, float time, const zVEC3& p) {
        keys[i] = zTSplineKey{ time, p, zQUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, 0.0f, 0.0f };
    };
    // States 2 and 3 go straight for the goal. The last move and the camera's place come first, so
    // the path continues the motion so far instead of starting with a corner.
    if (moveState != 4) {
        key(0, 0.0f, prevMovePos);
        key(1, 0.5f, camPos);
        key(2, 1.0f, newCamPos);
        key(3, 1.5f, focusPos);
    } else {
        detourPos = GetRememberedPos(0);
        // A camera no nearer to the detour than the last move was has reached or passed it, and
        // heads for the goal. If the last move was 3 metres away and the camera is 2, it is still
        // approaching, and the detour stays a key on the way.
        if ((camPos - detourPos).Length() * 0.01f >= (prevMovePos - detourPos).Length() * 0.01f) {
            key(0, 0.0f, detourPos);
            key(1, 0.5f, camPos);
            key(2, 1.0f, newCamPos);
            key(3, 1.5f, focusPos);
        } else {
            key(0, 0.0f, prevMovePos);
            key(1, 0.5f, camPos);
            key(2, 1.0f, detourPos);
            key(3, 1.5f, newCamPos);
            key(4, 2.0f, focusPos);
            numKeys = 5;
        }
    }
    // All five slots are filled even for four keys; numKeys tells the spline how many count.
    zTSplineKey* list[5] = { &keys[0], &keys[1], &keys[2], &keys[3], &keys[4] };
    zCKeyframeSpline spline(numKeys, list);
    zVEC3 p = camPos;
    // The step is a share of the path's length: 500 units, a frame of 0.02 seconds and a
    // strategyValue of 2 give a distance of 20 units.
    if (!spline.GetPositionAtDistance(spline.GetTotalLength() * frameTimeSec * modeRecord.strategyValue, p))
        return;                                                 // keys that make no path: no move
    // Keeps the spline's own point, while the camera is given avgCamPos, read after the point has
    // been handed to SuggestCamPos.
    prevMovePos = p;
    SuggestCamPos(p);
    camVob->trafo.SetTranslation(avgCamPos);
    camVob->trafoOSToWS.SetTranslation(avgCamPos);
}

// ---- the strategy search --------------------------------------------------------------------------------------------
int zCAICamera::BuildStrategyList(zCArray<zTCamStrategy>& list, int /*request*/)
{
    // Where the view is blocked: a probe point hidden from the camera, moved
    // by its motion since it was last seen along the camera's axes.
    auto hit = [&](const zVEC3& from, const zVEC3& to) {
        rayTestCount++;
        return world && world->RayTestAny(from, to - from, target, kSegmentFlags);
    };
    // Probe point 0 is the default and is not tested itself. Each probe point has its own
    // remembered position, so reference and kind have to change together.
    zVEC3 reference = probePoints[0];
    int kind = 2;
    if (hit(probePoints[1], aiPos)) {
        reference = probePoints[1];
        kind = 3;
    } else if (hit(probePoints[2], aiPos)) {
        reference = probePoints[2];
        kind = 4;
    }
    const zVEC3 seen = GetRememberedPos(kind);
    // The motion since the point was last seen, turned into the camera's frame, so that x, y and z
    // can be tested one by one as sideways, vertical and depth.
    const zVEC3 d = camInvTrafo.Rotate(reference - seen);
    const zMAT4 camTrafo = camInvTrafo.InverseRigid();
    const zVEC3 camPos = camVob ? camVob->GetWorldPosition() : aiPos;
    const zVEC3 axes[3] = { camTrafo.GetXAxis(), camTrafo.GetYAxis(), camTrafo.GetZAxis() };
    const float parts[3] = { d.x, d.y, d.z };
    int blocked = -1;
    for (int i = 0; i < 3 && blocked < 0; i++)
        if (hit(camPos, seen + axes[i] * parts[i]))
            blocked = i;

    list.FreeArray();
    // Further targets take precedence over the blocked axis found above.
    if (numSecondaryTargets > 0) {
        DebugPrint("Melee AI!");
        AddStrategy(list, StrategyBesideOpponent);
        AddStrategy(list, StrategySphere, 3, 3, 2);
    } else if (blocked < 0) {
        DebugPrint("AI Universal!");
        AddStrategy(list, StrategySphere, 3, 3, 2);
    } else if (blocked == 2) {
        DebugPrint(d.z > 0.0f ? "AI Forward" : "AI Backward");
        AddStrategy(list, d.z > 0.0f ? StrategySphereElevFirst : StrategySphere, 3, 3, 2);
    } else if (blocked == 1) {
        const bool up = d.y > 0.0f;
        DebugPrint(up ? "AI Up" : "AI Down");
        AddStrategy(list, StrategySphereElevFirst, 3, up ? 3 : 1, 2);
        // A second, narrower try that leaves azimuth at 0; the sideways case below does the same
        // with elevation.
        AddStrategy(list, StrategySphereElevFirst, 0, up ? 2 : 1, 2);
    } else {
        const bool left = d.x < 0.0f;
        DebugPrint(left ? "AI Left" : "AI Right");
        AddStrategy(list, StrategySphere, left ? 1 : 2, 3, 2);
        AddStrategy(list, StrategySphere, left ? 1 : 2, 0, 2);
    }
    // Added in every case and at the end, since the search stops at the first strategy that
    // succeeds.
    AddStrategy(list, StrategyLastResort);
    return 1;
}

int zCAICamera::RunStrategySearch(int request)
{
    searchResult = zTCamSearchResult();
    // The strategies work on the object's own aiPos, so every way out of this method has to put
    // the saved one back.
    const zVEC3 savedAiPos = aiPos;
    zCArray<zTCamStrategy> list;
    BuildStrategyList(list, request);

    zTCamSearchState& st = searchState;
    const int flags = modeRecord.flags;
    st.azimuth = MeasureAzimuth();
    st.elevation = MeasureElevation();
    st.range = (aiPos - focusPos).Length() * 0.01f;
    st.active = 1;
    st.extraTest = request == 3 ? 1 : 0;
    // Compares the whole word, not bits: flags of 5 contain bit 1 but still ask for level 3.
    const int required = flags == 1 ? 1 : flags == 2 ? 2 : 3;

    // The focus where the target will be: its motion, turned from the
    // camera's frame into the world, ahead by 0.7 of a second's worth.
    const zVEC3 savedFocus = focusPos, savedSample = targetSample;
    zVEC3 predicted = focusPos;
    // The motion is per frame, so dividing by the frame time gives a speed: 4 units in 0.02
    // seconds are 200 per second and move the point 140 units ahead. A zero frame time is kept out
    // of the division.
    if (!(avgTargetMotion == zVEC3(0.0f)) && frameTimeSec != 0.0f)
        predicted = targetSample + camInvTrafo.InverseRigid().Rotate(avgTargetMotion) / frameTimeSec * 0.7f;
    bool inLevel = true;
    // A predicted point is dropped if it leaves the level: outdoors it has to pass the sight test,
    // indoors it has to fall into a leaf of the tree. Without a tree it is taken as it is.
    if (world && world->bspTree.GetRoot())
        inLevel = world->bspTree.GetBspTreeMode() == zBSP_MODE_OUTDOOR ? IsSightFree(predicted, 0) != 0
                                                                       : world->bspTree.GetRoot()->FindLeaf(predicted) != nullptr;
    if (inLevel) {
        focusPos = predicted;
        targetSample = predicted;
    }

    // Every strategy starts from the level the mode asks for: a failed sphere
    // search leaves 0, which would let the next one take anything.
    int found = 0;
    for (int i = 0; i < list.GetNumInArray() && !found; i++) {
        zTCamStrategy& s = list[i];
        st.requiredLevel = required;
        found = s.enabled && s.search ? s.search(&s.azimuthAxis, &s.elevationAxis, &s.rangeAxis) : 0;
    }
    // Has to come before the result is worked out, so that only the search sees the predicted
    // focus.
    focusPos = savedFocus;
    targetSample = savedSample;
    if (!found) {
        // Pauses the checks for further targets; PrepareFrame ends the pause after more than two
        // seconds.
        if (numSecondaryTargets > 0)
            secondaryCheckPause = 1;
        aiPos = savedAiPos;
        return 0;
    }

    int level = st.requiredLevel;
    // The level reached is now matched with the mode's flag bits, and 0 turns the find down. Level
    // 1 passes with flags 0 or with one of the bits 0x1, 0x10 and 0x200, so flags of 2 refuse it.
    if (level == 1) {
        if (flags != 0 && !(flags & 0x11) && !(flags & 0x200))
            level = 0;
    } else if (level == 2) {
        if (flags & 0x4)
            level = 0;
        else if (flags & 0x1)
            level = 1;
    } else if (level == 3) {
        if (flags & 0x2) {
            // The start pose and the found pose, three values each, are turned into two points. A
            // free line between them lowers the level to 2, a blocked one rejects the find.
            const float angles[6] = { st.azimuth, st.elevation, st.range, st.candAzimuth, st.candElevation, st.candRange };
            zVEC3 from, to;
            PoseTargets(angles, from, to);
            rayTestCount++;
            level = world && world->RayTestAny(from, to - from, target, kSegmentFlags) ? 0 : 2;
        } else if (flags & 0x1) {
            level = 1;
        }
    }
    if (level == 0) {
        aiPos = savedAiPos;
        return 0;
    }
    // min before max: limits the wrong way round give the maximum, never undefined.
    const float range = std::min(std::max(st.candRange, modeRecord.minRange), modeRecord.maxRange);
    searchResult.valid = 1;
    searchResult.level = level;
    searchResult.resultAzimuth = st.candAzimuth;
    searchResult.resultElevation = st.candElevation;
    searchResult.resultRange = range;
    // Worked out anew from the angles and the limited range, so it can differ from the point the
    // strategy accepted.
    searchResult.resultPosition = OrbitPosition(st.candAzimuth, st.candElevation, range, targetTrafo);
    aiPos = savedAiPos;
    return 1;
}
