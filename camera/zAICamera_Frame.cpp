// ============================================================================
//  zAICamera_Frame.cpp - the camera AI's frame: sensing the target, the cut
//  and look events, the debug keys, the frame preparation and snapshot, the
//  look mode step and the shoulder fallback
// ============================================================================
#include "zAICamera.h"

#include "cMath.h"
#include "ctools.h"
#include "zCamera.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zKeyframeSpline.h"
#include "zVob.h"
#include "zVobLight.h"
#include "zWorld.h"
#include "winInput.h"

#include <algorithm>
#include <cmath>

// These statics hold what has to outlast a frame: the half-second delay before the fallback is
// left, the pause of the checks for further targets, the mode to return to after looking around,
// and the last state of the debug keys. DoAI drives them in a fixed order: keys, frame
// preparation, one mode step, matrix repair, then the snapshot that the next frame measures its
// motion against.
int zCAICamera::fallbackTimerRunning = 0;
float zCAICamera::fallbackTimer = 0.0f;
float zCAICamera::pauseTimer = 0.0f;
zTEXT zCAICamera::savedLookMode;
int zCAICamera::debugKeysHeld = 0;
int zCAICamera::lastClearanceSteps = 0;
void (*zCAICamera::drawControlDotsHook)(zCAICamera&) = nullptr;
void (*zCAICamera::drawDebugInfoHook)(zCAICamera&) = nullptr;

// Leaves the two drawing hooks alone, so hooks that were set stay set after a reset.
void zCamResetFrameStatics()
{
    zCAICamera::fallbackTimerRunning = 0;
    zCAICamera::fallbackTimer = 0.0f;
    zCAICamera::pauseTimer = 0.0f;
    zCAICamera::savedLookMode = zTEXT();
    zCAICamera::debugKeysHeld = 0;
    zCAICamera::lastClearanceSteps = 0;
}

namespace {

// Windows virtual key codes, used as indices into WinKeyState.
constexpr int kKeyCtrl = 17, kKeyAlt = 18, kKeyX = 88;
constexpr int kLookAtFlags = 50;
constexpr int kClearFlags = zTRACERAY_OPAQUE_ONLY | zTRACERAY_POLY_TEST;          // 48
constexpr int kSightFlags = zTRACERAY_OPAQUE_ONLY | zTRACERAY_IGNORE_MODELS;      // 96
constexpr float kLookTurnRate = 100.0f;                         // degrees per second
constexpr float kLookGrowth = 2.0f;                             // metres per second
// The pull radius is one unit larger than the clear radius, so a pulled position does not touch
// the same wall point again through rounding. The box half-size is larger than both.
constexpr float kClearRadius = 15.0f, kPullRadius = 16.0f, kClearBoxHalf = 16.5f;
constexpr int kClearStepLimit = 64;

float FrameTimeMs() { return zframeClock.frameTimeFloat; }

// Takes its text by value, so the caller's mode name keeps its case.
zTEXT Upper(zTEXT text)
{
    text.ToUpper();
    return text;
}

// One bad element among the sixteen is enough. NaN needs its own test because it compares unequal
// to everything, itself included.
bool MatrixIsBroken(const zMAT4& m)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            const float v = m[r][c];
            if (v == invalidMarker || std::isnan(v))
                return true;
        }
    return false;
}

} // namespace

// ---- the frame step -------------------------------------------------------------------------------------------------
void zCAICamera::DoAI(zCVob* vob, int& deleteRequested)
{
    if (FrameTimeMs() == 0.0f)
        return;                                                 // a paused clock touches nothing
    deleteRequested = 0;
    if (!vob && !camVob)
        return;
    // Compared with the camera object that EndFrame noted, so the switch is made once and not on
    // every frame.
    if (vob && vob != prevCamVob)
        SwitchCamera(vob, 1);
    if (!camVob)
        return;
    // Held in a local so that the movement is ended on the same object it was begun on, even if
    // camVob changes during the step.
    zCVob* const moved = camVob;
    moved->BeginMovement();
    // Has to run before PrepareFrame: it may change eventWord, which UpdateMovements copies into
    // this frame's moveFlags.
    CheckDebugKeys();
    PrepareFrame();
    DrawControlDots();
    // Without a target there is nothing to follow: no mode is loaded or run
    // (the game's camera runs so until the player is set up).
    if (target && !TransitionStep()) {
        // A change of mode uses up the whole frame; the new mode takes its first step in the next
        // one. Case is ignored on both sides.
        if (Upper(GetMode()) != Upper(requestedMode)) {
            // A copy, so that the list handed to LoadCamSys is not the member itself.
            zCArray<zCVob*> targets = targetList;
            LoadCamSys(requestedMode, 1, targets);
        } else if (!HandleSpecialEvents()) {
            // Looking around goes before the fallback, and the fallback before melee and the
            // standard step. A special event that was handled leaves no step for this frame.
            if (lookActive) {
                LookModeStep();
            } else if (fallbackActive) {
                FallbackStep();
            } else if (Upper(curMode) == CAMMODMELEE || Upper(curMode) == CAMMODMELEEMULT) {
                AI_Melee();
            } else {
                meleeStepActive = 0;
                StandardFollowStep();
            }
        }
    }

    // The division keeps the marker at the machine's infinity.
    volatile float zero = 0.0f;
    invalidMarker = invalidMarker / zero;
    // Either the pose is repaired from the last good one or it becomes the last good one, so a
    // broken matrix does not get into lastGoodCamTrafo here.
    if (MatrixIsBroken(moved->trafoOSToWS)) {
        zLOG::Report(zERR_WARN, 8000, "C: zAICamera.cpp(zCAICamera::DoAI):Matrix-inconsistency!");
        moved->SetLocalTransform(lastGoodCamTrafo);
    } else {
        lastGoodCamTrafo = moved->trafoOSToWS;
    }
    moved->EndMovement();
    // The bracket's collision response moves from the pose it saved at its
    // start; a broken one there breaks the repaired matrix again. The last
    // good one is then set outright.
    if (MatrixIsBroken(moved->trafoOSToWS)) {
        moved->trafo = lastGoodCamTrafo;
        moved->UpdateTrafoWorld();
    }
    // Runs after the repair, so the next frame compares itself with a usable pose.
    EndFrame();
    if (camDebug)
        DrawDebugInfo();
}

int zCAICamera::UpdateMovements()
{
    frameTimeSec = FrameTimeMs() * 0.001f;
    // The floor of one millisecond keeps later divisions by the frame time finite.
    if (frameTimeSec == 0.0f)
        frameTimeSec = 0.001f;
    if (camVob)
        aiPos = camVob->GetWorldPosition();
    UpdatePosMemory(1);
    if (camVob)
        camInvTrafo = cMath::InverseMatD(camVob->trafoOSToWS, "UpdateMovements");
    CalcFocusPose();
    UpdateFocusMotion();
    // Both positions go through the same, present camera matrix. The result is therefore the
    // target's own motion as seen along the camera's axes, without the camera's turning.
    avgTargetMotion = camInvTrafo * avgTargetPos - camInvTrafo * prevAvgTargetPos;
    const float ms = FrameTimeMs() != 0.0f ? FrameTimeMs() : 1.0f;
    distanceDelta = std::fabs(distance - prevDistance) * 1000.0f / ms;
    distance = DistanceToFocus();
    const int n = targetList.GetNumInArray();
    // The last entry of the list is the second point to keep in view; with an empty list it falls
    // back to the focus.
    secondaryFocusPos = n > 0 ? targetList[n - 1]->GetWorldPosition() : focusPos;
    int flags = 0;
    // A jump of more than 5 metres, or 500 units, since the last frame is treated as a cut, so the
    // camera is set down anew instead of flying after the target.
    if (target && (target->GetWorldPosition() - prevTargetSample).Length() * 0.01f > 5.0f)
        flags = zCAM_EVENT_CUT;
    return flags | eventWord;
}

void zCAICamera::UpdateFocusMotion()
{
    focusMotion = camInvTrafo * focusPos - camInvTrafo * prevFocusPos;
    // Uses the target's matrix of the last frame for both points, which gives the motion relative
    // to the way the target faced before it moved.
    focusMotionTargetFrame = prevTargetInvTrafo * focusPos - prevTargetInvTrafo * prevFocusPos;
}

int zCAICamera::HandleSpecialEvents()
{
    if ((moveFlags & zCAM_EVENT_CUT) && target) {
        const zVEC3 at = target->GetWorldPosition();
        // The rings are refilled with the new place first; otherwise positions from before the cut
        // would still weigh on the averages. The camera is then put on the ideal position at once,
        // with no path.
        ResetFocusRing(at);
        ResetTargetRing(at);
        const zVEC3 ideal = IdealPosition();
        ResetCamPosRing(ideal);
        if (camVob) {
            zVEC3 dir = focusPos - ideal;
            // If the ideal position is the focus itself there is no direction to look in, so only
            // the position is set and the rotation stays.
            if (dir.LengthSquared() > 0.0f) {
                dir.Normalize();
                camVob->SetLocalTransform(cMath::DirToMatrix(ideal, dir));
            } else {
                camVob->SetWorldPosition(ideal);
            }
        }
        return 1;
    }
    // The event has to be present on every frame of looking around. The first one loads the mode,
    // later ones return 0 so that LookModeStep runs, and the first frame without it goes back.
    if (moveFlags & zCAM_EVENT_LOOK) {
        if (lookActive)
            return 0;
        // Has to be read before the load, after which GetMode would no longer give the mode to
        // return to.
        savedLookMode = GetMode();
        LoadCamSys(CAMMODLOOK, 1, zCArray<zCVob*>());
        lookRange = modeRecord.bestRange;
        lookActive = 1;
        return 1;
    }
    if (lookActive) {
        LoadCamSys(savedLookMode, 1, zCArray<zCVob*>());
        lookActive = 0;
        return 1;
    }
    return 0;
}

// Alt+Ctrl+X switches the debug display once per press: held down it would
// flip on every frame and end up wherever the frame count leaves it.
void zCAICamera::CheckDebugKeys()
{
    const int held = WinKeyState[kKeyAlt] && WinKeyState[kKeyCtrl] && WinKeyState[kKeyX] ? 1 : 0;
    if (held && !debugKeysHeld) {
        camDebug = camDebug ? 0 : 1;
        zLOG::Info(zTEXT("showDebug: ") + zTEXT(camDebug));
    }
    debugKeysHeld = held;
    const zTEXT mode = Upper(GetMode());
    // While swimming or diving, Alt counts as movement. Clearing the stand bit also keeps the
    // follow step from its choices for a standing target.
    if ((mode == CAMMODSWIM || mode == CAMMODDIVE) && WinKeyState[kKeyAlt])
        eventWord = (eventWord | TARGET_MOVED) & ~TARGET_STAND;
}

void zCAICamera::EndFrame()
{
    prevAvgTargetPos = avgTargetPos;
    prevFocusPos = focusPos;
    prevTargetSample = targetSample;
    prevTargetInvTrafo = targetInvTrafo;
    // The distance and angles below are measured while aiPos still holds this frame's working
    // position; only the last statement replaces it with the camera's real place.
    prevAiPos = aiPos;
    prevCamVob = camVob;
    prevTarget = target;
    prevDistance = DistanceToFocus();
    prevElevation = MeasureElevation();
    prevAzimuth = MeasureAzimuth();
    if (camVob)
        aiPos = camVob->GetWorldPosition();
}

// ---- frame preparation ----------------------------------------------------------------------------------------------
void zCAICamera::PrepareFrame()
{
    moveFlags = UpdateMovements();
    // The offsets are written into the record every frame, since loading a mode may have replaced
    // it.
    modeRecord.rotOffsetX = rotOffset.x;
    modeRecord.rotOffsetY = rotOffset.y;
    modeRecord.rotOffsetZ = rotOffset.z;
    frameTimeSec = FrameTimeMs() * 0.001f;
    rayTestCount = 0;
    if (secondaryCheckPause) {
        pauseTimer += frameTimeSec;
        if (pauseTimer > 2.0f) {
            secondaryCheckPause = 0;
            pauseTimer = 0.0f;
        }
    }
    // The camera AI's own render camera is the current one while it runs.
    const zCRenderCamera* view = renderCamera ? renderCamera : zCRenderCamera::activeCam;
    // Looks from the focus along the target's forward axis as far as the far clip plane. Without a
    // render camera the length is zero, no ray is cast, and lookAtHitPos becomes the focus.
    const zVEC3 dir = targetTrafo.GetZAxis() * (view ? view->GetFarClipZ() : 0.0f);
    if (world && dir.LengthSquared() > 0.0f && world->RayTestNearest(focusPos, dir, target, kLookAtFlags)) {
        const zVEC3 hit = world->rayReport.foundIntersection;
        zVEC3 back = focusPos - hit;
        if (back.LengthSquared() > 0.0f)
            back.Normalize();
        // One unit back toward the focus, so the point lies in front of the surface and not on it.
        lookAtHitPos = hit + back;
    } else {
        lookAtHitPos = focusPos + dir;
    }
    // Comes after moveFlags has taken its copy; resetting the events earlier would lose them for
    // this frame.
    ResetEventFlags();
    ResetDebugWindow();
}

// ---- the look mode --------------------------------------------------------------------------------------------------
// Pulls `position` toward the focus until a sphere around it is clear of walls.
// The pulls are bounded: after 64 the position goes back to where it started.
// Returns the number of pulls made.
int zCAICamera::ClearLookPosition(zVEC3& position)
{
    const zVEC3 start = position;
    for (int step = 0; step < kClearStepLimit; step++) {
        zVEC3 nearPoint;
        // A wall between focus and position is dealt with first. Only with a free line is the
        // nearest wall around the position looked for, and when there is none, the position is
        // clear.
        if (world && world->RayTestAny(focusPos, position - focusPos, target, kClearFlags))
            nearPoint = world->rayReport.foundIntersection;
        else if (!NearestWallPoint(position, kClearBoxHalf, kClearRadius, true, nearPoint))
            return step;
        const zVEC3 g = position - focusPos, h = nearPoint - position;
        const float gg = g * g;
        float s = -1.0f;
        if (gg > 0.0f) {
            // Solves for the share s of the way to the focus at which the wall point is 16 units
            // off. With the focus at 0, the position at 100 and the wall at 110 on one line, b is
            // 0.1, c is -0.0156 and s is 0.06: the position moves to 94.
            const float b = (g * h) / gg, c = (h * h - kPullRadius * kPullRadius) / gg;
            const float disc = b * b - c;
            if (disc >= 0.0f) {
                s = std::sqrt(disc) - b;
                if (s <= 0.0f)
                    s = -b - std::sqrt(disc);
            }
        }
        // Also catches the -1 that stands for no solution. A share below 0.01 would hardly move
        // the position, and one above 0.96 would put it almost on the focus; both give up and
        // restore the start.
        if (!(s >= 0.01f && s <= 0.96f)) {
            position = start;
            return step;
        }
        position += (focusPos - position) * s;
    }
    position = start;
    return kClearStepLimit;
}

void zCAICamera::LookModeStep()
{
    zTCamModeRecord& m = modeRecord;

    // Last frame's view.
    AI_SuggestCam(SetAzimuth(aiPos, prevAzimuth));
    // Starts from aiPos as it is after the azimuth call, so these suggestions depend on their
    // order.
    AI_SuggestCam(SetElevation(aiPos, prevElevation));
    zVEC3 away = aiPos - focusPos;
    if (away.LengthSquared() > 0.0f)
        away.Normalize();
    AI_SuggestCam(focusPos + away * (prevDistance * 100.0f));
    // Refills the ring with this position, so the averaging further down does not pull toward
    // older places.
    ResetCamPosRing(aiPos);

    // The look keys: the first bit of each pair acts.
    const float d = frameTimeSec * kLookTurnRate;
    // The turn is written into the mode record itself and so adds up over the frames: at 100
    // degrees per second, a frame of 0.02 seconds turns by 2 degrees, up to the effective limits.
    if (moveFlags & 0x100000)
        m.bestElevation = std::max(m.bestElevation - d, effMinElevation);
    else if (moveFlags & 0x200000)
        m.bestElevation = std::min(m.bestElevation + d, effMaxElevation);
    if (moveFlags & 0x400000)
        m.bestAzimuth = std::min(m.bestAzimuth + d, effMaxAzimuth);
    else if (moveFlags & 0x800000)
        m.bestAzimuth = std::max(m.bestAzimuth - d, effMinAzimuth);

    // Growing back out toward the mode's range.
    if (lookRange != m.bestRange) {
        // Grows by 2 metres per second and stops at the best range: from 1.0, a frame of 0.02
        // seconds gives 1.04. A lookRange above the best range drops to it in one step.
        const float r = std::min(lookRange + kLookGrowth * frameTimeSec, m.bestRange);
        const zVEC3 c = OrbitPosition(m.bestAzimuth, m.bestElevation, r, targetTrafo);
        auto clearHere = [&]() {
            // The sight test gets a copy, so c is unchanged for the geometry test and the other
            // checks.
            zVEC3 probe = c;
            return IsSightFree(probe, 0) && !TouchesGeometry(c);
        };
        bool accept;
        if (!collisionEnabled || !m.positionTests) {
            accept = true;
        } else if (numSecondaryTargets == 0 || secondaryCheckPause || meleeStepActive) {
            accept = clearHere();
        } else {
            zCVob* last = targetList.GetNumInArray() > 0 ? targetList[targetList.GetNumInArray() - 1] : nullptr;
            // With further targets the new place must also have a free line to the last of them
            // and pass the on-screen test before the usual checks are made.
            accept = !CastRayIgnoring(c, secondaryFocusPos, target, last, kSightFlags) &&
                     SeesOnScreen(c, secondaryFocusPos, probePoints[1]) && clearHere();
        }
        if (accept)
            lookRange = r;
    }

    zVEC3 r = OrbitPosition(m.bestAzimuth, m.bestElevation, lookRange, targetTrafo);
    lastClearanceSteps = ClearLookPosition(r);
    // Takes over the distance after the pulls, so that the next frame grows from where the wall
    // allowed and not from the range that was asked for.
    lookRange = (r - focusPos).Length() * 0.01f;

    // Approach.
    const zVEC3 camPos = camVob ? camVob->GetWorldPosition() : aiPos;
    zVEC3 probe = r;
    if (IsSightFree(probe, 1)) {
        // Covers three tenths of the remaining way per frame: 100 units become 70, then 49. The
        // share does not depend on the frame time.
        r = camPos + (r - camPos) * 0.3f;
    } else {
        zTSplineKey keys[5];
        // Without free sight the path leads through remembered position 1 before it reaches the
        // goal, as the detour in ApplyCameraMove does with position 0.
        const zVEC3 points[5] = { prevAiPos, camPos, GetRememberedPos(1), r, focusPos };
        zTSplineKey* list[5];
        for (int i = 0; i < 5; i++) {
            keys[i] = zTSplineKey{ 0.5f * float(i), points[i], zQUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, 0.0f, 0.0f };
            list[i] = &keys[i];
        }
        zCKeyframeSpline spline(5, list);
        zVEC3 p = r;
        // If the keys make no path, r stays the goal itself.
        if (spline.GetPositionAtDistance(spline.GetTotalLength() * frameTimeSec * m.strategyValue, p))
            r = p;
    }

    auto place = [&](const zVEC3& p) {
        if (camVob) {
            camVob->trafo.SetTranslation(p);
            camVob->trafoOSToWS.SetTranslation(p);
        }
    };
    SuggestCamPos(r);
    r = avgCamPos;
    place(r);
    // The averaged place is not the one cleared above, so it is checked again and, if need be,
    // pushed out of the geometry and averaged once more.
    if (!IsValidCamPos(r, 0, 0, 0)) {
        PushSphereClear(r, focusPos, kClearRadius);
        SuggestCamPos(r);
        place(r);
    }
    LookAtFocus(6.0f);

    // Closes the movement that DoAI began and opens a new one below, since DoAI will end it again.
    // The two calls have to stay paired.
    if (camVob)
        camVob->EndMovement();
    if (debugLight) {
        debugLight->showVisual = 1;
        debugLight->SetWorldPosition(focusPos);
    }
    if (camVob)
        camVob->BeginMovement();
    aiPos = r;
}

// ---- the shoulder fallback ------------------------------------------------------------------------------------------
void zCAICamera::FallbackStep()
{
    // On leaving, the test has already loaded the current mode's record again, and the camera
    // stays put for this frame.
    if (aiKind == 1 && FallbackLeaveTest()) {
        fallbackActive = 0;
        return;
    }
    // Loaded anew on every frame, which the mirroring below relies on: applied to a record already
    // mirrored, it would flip the camera from side to side.
    LoadModeRecord(CAMMODSHOULDER);
    ApplyModeSmoothing();
    zTCamModeRecord& m = modeRecord;
    // A negative x in the target's frame means that the camera is on its left. The three sideways
    // values change sign together, so the camera stays on the side it is on.
    if (camVob && (targetInvTrafo * camVob->GetWorldPosition()).x < 0.0f) {
        m.bestAzimuth = -m.bestAzimuth;
        m.rotOffsetY = -m.rotOffsetY;
        m.targetOffsetX = -m.targetOffsetX;
    }
    newCamPos = IdealPosition();
    turnSpeed = fallbackTimerRunning ? 15.0f : 3.0f;
    zVEC3 probe = newCamPos;
    // State 4 takes the path by way of the remembered position. It is chosen when the goal fails
    // the sight test or, with position tests on, when something lies between the goal and the
    // camera.
    if (!IsSightFree(probe, 1))
        moveState = 4;
    else if (m.positionTests && camVob && CastRay(newCamPos, camVob->GetWorldPosition(), nullptr, kSightFlags, true))
        moveState = 4;
    else
        moveState = 2;
    ApplyCameraMove();
    LookAtFocus(turnSpeed);
}

int zCAICamera::FallbackLeaveTest()
{
    // A forward event starts a delay that then runs on without the event. At 0.2 seconds per frame
    // the sums are 0.2, 0.4 and 0.6, so the third frame leaves. Without a delay, any movement or
    // turn of the target leaves at once.
    if ((moveFlags & zCAM_EVENT_FORWARD) || fallbackTimerRunning) {
        fallbackTimerRunning = 1;
        fallbackTimer += frameTimeSec;
        if (fallbackTimer <= 0.5f)
            return 0;
        fallbackTimerRunning = 0;
    } else if (!(moveFlags & (TARGET_MOVED | TARGET_ROTATED))) {
        return 0;
    }
    // Replaces the shoulder values, which FallbackStep may have mirrored, with those of the
    // current mode.
    LoadModeRecord(curMode);
    ApplyModeSmoothing();
    fallbackTimer = 0.0f;
    return 1;
}

void zCAICamera::ResetFallback()
{
    fallbackActive = 0;
    fallbackTimerRunning = 0;
    moveState = 3;
    fallbackTimer = 0.0f;
    // Starts the next path at the camera's present place; an old point here would bend the first
    // spline toward where the camera used to be.
    if (camVob)
        prevMovePos = camVob->GetWorldPosition();
    // Called last, so the hook sees the state after the reset.
    if (resetFallbackHook)
        resetFallbackHook(*this);
}
