// ============================================================================
//  zAICamera_Pose_test.cpp - rings, suggestions, position memory, focus,
//  orbit geometry and transitions
// ============================================================================
#include "zCameraTestKit.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using zAICameraPoseTest = zCCameraTest;

// Drives the camera's pose code one call at a time: the tests write fields such as the frame time,
// the focus and the mode record by hand, make a call, then read the resulting position or log
// line. Time advances only by frameTimeSec, so results don't depend on a clock. World positions
// count 100 units to the metre of a range; around an unrotated pose, azimuth 0 lies toward -z and
// 90 toward +x. Near allows for rounding in computed points, while == is kept for values that must
// come through unchanged.
bool Near(const zVEC3& a, const zVEC3& b, float tol = 0.01f) { return zCAICamera::NearlyEqual(a, b, tol) != 0; }

// Negative infinity passes the check and lands in aiPos, so callers can't rely on a finite value
// there.
TEST_F(zAICameraPoseTest, SuggestionsRejectPositiveInfinityAndNaNOnly)
{
    const float inf = std::numeric_limits<float>::infinity();
    cam->AI_SuggestCam(zVEC3(1, 2, 3));
    cam->AI_SuggestCam(zVEC3(inf, 0, 0));
    cam->AI_SuggestCam(zVEC3(0, std::nanf(""), 0));
    // Both rejected suggestions leave the earlier one standing; nothing is reset to zero.
    EXPECT_TRUE(cam->aiPos == zVEC3(1, 2, 3));
    EXPECT_EQ(log.Count("C:zAICamera(zCAICamera::AI_SuggestCam):illegal Value for aiPos-Suggestion"), 2);
    cam->AI_SuggestCam(zVEC3(0, 0, -inf));
    EXPECT_EQ(cam->aiPos.z, -inf);
}

TEST_F(zAICameraPoseTest, TargetRingAveragesItsWindow)
{
    cam->frameTimeSec = 0.05f;
    // More pushes than the ring has entries, so no start value is left in the average.
    for (int i = 0; i < 25; i++)
        cam->PushTargetSample(zVEC3(10, 20, 30));
    EXPECT_TRUE(Near(cam->avgTargetPos, zVEC3(10, 20, 30)));
    cam->ResetTargetRing(zVEC3(-5, 0, 5));
    EXPECT_TRUE(Near(cam->avgTargetPos, zVEC3(-5, 0, 5)));
    cam->PushTargetSample(zVEC3(5, 0, 5));                      // one of ten entries changes
    // Nine entries at -5 and one at 5 give (-45 + 5) / 10 = -4.
    EXPECT_NEAR(cam->avgTargetPos.x, -4.0f, 1e-4f);
    // The time a frame covers decides how many entries a sample fills. Here one push must
    // overwrite the whole ring, and the filling has to stop there rather than run once for each
    // interval in 1e30 seconds.
    cam->frameTimeSec = 1.0e30f;                                // a huge frame still ends
    cam->PushTargetSample(zVEC3(7, 7, 7));
    EXPECT_TRUE(Near(cam->avgTargetPos, zVEC3(7, 7, 7)));
}

TEST_F(zAICameraPoseTest, MemoryStoresAVisibleProbeEveryThreeTenthsAndAnswersByKind)
{
    OpenField();
    Attach();
    cam->ResetPosMemory(zVEC3(0.0f), 0);
    cam->aiPos = zVEC3(0, 150, -300);
    cam->frameTimeSec = 0.1f;
    for (int k = 0; k < 3; k++)
        cam->probePoints[k] = zVEC3(float(k), 100, 0);
    for (int frame = 0; frame < 3; frame++)
        cam->UpdatePosMemory(0);                                // 0.3 s: not above yet
    EXPECT_TRUE(cam->posMemory[0][0] == zVEC3(0.0f));
    // The fourth frame brings the timer to about 0.4 s, past the strict limit: probe 0 is stored,
    // the write index moves on and the timer starts again at 0.
    cam->UpdatePosMemory(0);
    EXPECT_TRUE(cam->posMemory[0][0] == zVEC3(0, 100, 0));
    EXPECT_EQ(cam->posMemoryIndex[0], 1);
    // Just stored (timer 0): the entry before the newest; later the newest.
    EXPECT_TRUE(cam->GetRememberedPos(0) == zVEC3(0.0f));
    cam->UpdatePosMemory(0);
    cam->UpdatePosMemory(0);
    EXPECT_TRUE(cam->GetRememberedPos(0) == zVEC3(0, 100, 0));
    // Kinds 2 to 4 answer with probe point kind - 2, told apart here by their x of 0, 1 and 2.
    // Kind 5 has no point in this setup and gives the zero vector.
    EXPECT_TRUE(cam->GetRememberedPos(2) == zVEC3(0, 100, 0));
    EXPECT_TRUE(cam->GetRememberedPos(3) == zVEC3(1, 100, 0));
    EXPECT_TRUE(cam->GetRememberedPos(4) == zVEC3(2, 100, 0));
    EXPECT_TRUE(cam->GetRememberedPos(5) == zVEC3(0.0f));
    // The second argument picks the memory to fill; kind 1 reads this one, as kind 0 reads memory
    // 0.
    cam->ResetPosMemory(zVEC3(9, 9, 9), 1);
    EXPECT_TRUE(cam->GetRememberedPos(1) == zVEC3(9, 9, 9));
}

TEST_F(zAICameraPoseTest, FocusHoldsWhileTheTargetRestsInItsWalk)
{
    UseShippedScript();
    OpenField();
    Attach();
    cam->LoadCamSys(CAMMODNORMAL, 1, None());
    anis.active = { "S_WALK" };
    cam->frameTimeSec = 0.1f;
    // The flags, not the measured position, decide whether the target rests. That is why the 40
    // unit shift below leaves the focus alone until TARGET_MOVED is set.
    cam->moveFlags = TARGET_STAND | TARGET_ROT_NONE;
    cam->CalcFocusPose();
    const zVEC3 settled = cam->focusPos;
    EXPECT_EQ(cam->holdWhenSettled, 1);
    targetVob->SetWorldPosition(zVEC3(40, 100, 0));             // moved, but no events: still at rest
    for (int i = 0; i < 5; i++)
        cam->CalcFocusPose();
    EXPECT_TRUE(cam->focusPos == settled);

    cam->moveFlags = TARGET_MOVED | TARGET_ROT_NONE;            // moving: samples again
    // Twenty frames make 2 s, time for the averaged target to draw the focus along x; a single
    // frame need not show it.
    for (int i = 0; i < 20; i++)
        cam->CalcFocusPose();
    EXPECT_EQ(cam->holdWhenSettled, 0);
    EXPECT_GT(cam->focusPos.x, settled.x + 10.0f);
}

TEST_F(zAICameraPoseTest, LeadFollowsTheAverageTarget)
{
    Attach();
    cam->frameTimeSec = 0.1f;
    cam->leadTimer = 0.0f;
    cam->focusPos = zVEC3(0, 100, -10);
    cam->avgTargetPos = zVEC3(0, 100, 0);
    // A sample would overwrite the average set by hand just above.
    targetVob->SetVisual(nullptr);                              // no samples taken
    cam->CalcFocusPose();
    // Lead 100 units per second: the focus moves 10 units in this frame.
    EXPECT_TRUE(Near(cam->focusPos, zVEC3(0, 100, 0), 1e-3f));
}

TEST_F(zAICameraPoseTest, AnglesAroundTheFocus)
{
    Attach();
    cam->focusPos = zVEC3(0, 100, 0);
    cam->targetTrafo = zMAT4::MakeTranslation(cam->focusPos);
    const zVEC3 p(0, 100, -200);
    EXPECT_TRUE(Near(cam->SetAzimuth(p, 0.0f), zVEC3(0, 100, -200)));
    EXPECT_TRUE(Near(cam->SetAzimuth(p, 90.0f), zVEC3(200, 100, 0)));
    EXPECT_TRUE(Near(cam->SetElevation(p, 0.0f), p));
    // Elevation turns the point about the focus at its own distance: 200 units straight up from y
    // = 100 gives y = 300.
    EXPECT_TRUE(Near(cam->SetElevation(p, 90.0f), zVEC3(0, 300, 0)));
    cam->aiPos = zVEC3(200, 100, 0);
    EXPECT_NEAR(cam->MeasureAzimuth(), 90.0f, 1e-3f);
    // 200 to the side and 200 up from the focus: elevation 45, and a distance of sqrt(2² + 2²) =
    // sqrt(8) metres, about 2.83.
    cam->aiPos = zVEC3(-200, 300, 0);
    EXPECT_NEAR(cam->MeasureAzimuth(), -90.0f, 1e-3f);
    EXPECT_NEAR(cam->MeasureElevation(), 45.0f, 1e-3f);
    EXPECT_NEAR(cam->DistanceToFocus(), std::sqrt(8.0f), 1e-4f);

    const zMAT4 pose = zMAT4::MakeTranslation(zVEC3(10, 20, 30));
    // The arguments are azimuth, elevation, range in metres and the pose to circle: 2 m behind z =
    // 30 is 30 - 200 = -170.
    EXPECT_TRUE(Near(zCAICamera::OrbitPosition(0, 0, 2, pose), zVEC3(10, 20, -170)));
    EXPECT_TRUE(Near(zCAICamera::OrbitPosition(90, 0, 2, pose), zVEC3(210, 20, 30)));
    EXPECT_TRUE(Near(zCAICamera::OrbitPosition(0, 90, 2, pose), zVEC3(10, 220, 30)));

    cam->modeRecord.bestRange = 3.0f;
    cam->modeRecord.bestAzimuth = 90.0f;
    cam->modeRecord.bestElevation = 0.0f;
    EXPECT_TRUE(Near(cam->IdealPosition(), zVEC3(300, 100, 0)));
}

TEST_F(zAICameraPoseTest, OrbitClearPullsInFrontOrMarksTheCandidate)
{
    OutdoorWall(-300.0f);
    Attach();
    cam->modeRecord.minRange = 1.0f;
    const zMAT4 pose = zMAT4::MakeTranslation(zVEC3(0, 100, 0));
    zTCamCandidate cand{ 5.0f, 0.0f };
    // A range of 5 m would end at z = -500, beyond the wall at -300. The point is pulled to 25
    // units in front of it, and its 2.75 m still exceed the least range of 1 m.
    EXPECT_TRUE(Near(cam->OrbitPositionClear(0, 0, cand, pose), zVEC3(0, 100, -275), 0.1f));
    // With the wall 3 m away no place in front of it is 4 m out. The call then returns the centre
    // of the pose and gives the candidate the lowest score a float can hold, so a caller must look
    // at the score before using the position.
    cam->modeRecord.minRange = 4.0f;
    EXPECT_TRUE(Near(cam->OrbitPositionClear(0, 0, cand, pose), zVEC3(0, 100, 0)));
    EXPECT_EQ(cand.score, -std::numeric_limits<float>::max());
}

TEST_F(zAICameraPoseTest, InterpolationWarnsOutsideTheRangeAndExtrapolates)
{
    const zVEC3 r = zCAICamera::DoLerpTransVec(zVEC3(0, 0, 0), zVEC3(10, 20, 30), 1.5f);
    EXPECT_TRUE(r == zVEC3(15, 30, 45));
    EXPECT_TRUE(log.Contains("C: zAICamera.cpp(zCAICamera::DoLerpTransVec):t not in range [0..1]:1.5"));
    // The upper bound itself is inside the range, so the count of warnings stays at 1.
    zCAICamera::DoLerpTransVec(zVEC3(0.0f), zVEC3(1.0f), 1.0f);
    EXPECT_EQ(log.Count("not in range"), 1);
}

TEST_F(zAICameraPoseTest, SmoothTransitionEndsExactlyOnItsTarget)
{
    Attach();
    const zVEC3 goal(300, 200, 100);
    const zQUAT rot(0.0f, 0.0f, 0.0f, 1.0f);
    cam->frameTimeSec = 0.1f;
    // StartTransition already carries out the first step, hence frames begins at 1. The last
    // argument selects the kind: 2 glides over the given time, 1 jumps.
    int running = cam->StartTransition(goal, &rot, 0.5f, 2);
    int frames = 1;
    float lastX = camVob->GetWorldPosition().x;
    // The cap keeps a transition that never finishes from hanging the test.
    while (running && frames < 20) {
        running = cam->TransitionStep();
        // The x coordinate may stand still but never turn back, which rules out overshooting the
        // goal.
        EXPECT_GE(camVob->GetWorldPosition().x, lastX);
        lastX = camVob->GetWorldPosition().x;
        frames++;
    }
    EXPECT_LE(frames, 6);                                       // 0.5 s in steps of 0.1 s, float sums
    // Compared exactly: the last step has to set the goal itself, not the sum of the steps.
    EXPECT_TRUE(camVob->GetWorldPosition() == goal);
    EXPECT_EQ(cam->TransitionStep(), 0);
}

TEST_F(zAICameraPoseTest, RejectedJumpLeavesTheCamera)
{
    OutdoorWall(-300.0f);
    Attach();
    cam->modeRecord.minRange = 1.0f;
    cam->modeRecord.maxRange = 2.0f;                            // the wall at 3 m is out of range
    cam->frameTimeSec = 0.1f;
    const zVEC3 before = cam->aiPos;
    // The goal lies behind the wall, and a place pulled in front of it would still be farther than
    // the 2 m allowed.
    EXPECT_EQ(cam->StartTransition(zVEC3(0, 100, -500), nullptr, 1.0f, 1), 0);
    EXPECT_TRUE(cam->aiPos == before);
    // An accepted jump returns 0 as well, since nothing is left to run. Only aiPos tells it from a
    // rejected one.
    EXPECT_EQ(cam->StartTransition(zVEC3(0, 100, -200), nullptr, 1.0f, 1), 0);
    EXPECT_TRUE(cam->aiPos == zVEC3(0, 100, -200));
}

} // namespace

namespace {

// In the normal mode the pitch offset is scaled by current over best elevation: 10 * 0 / 20 = 0, a
// level view. In the dialog mode the elevation plays no part and the full 10 degrees remain.
TEST_F(zCCameraTest, IdealRotationScalesThePitchOnlyInNormalAndRun)
{
    UseShippedScript();
    Attach();
    cam->LoadCamSys(CAMMODNORMAL, 1, None());
    cam->focusPos = zVEC3(0, 100, 0);
    cam->targetTrafo = zMAT4::MakeTranslation(cam->focusPos);
    camVob->SetWorldPosition(zVEC3(0, 100, -300));
    cam->aiPos = camVob->GetWorldPosition();                    // level with the focus: elevation 0
    cam->modeRecord.rotOffsetX = 10.0f;
    cam->modeRecord.rotOffsetY = 0.0f;
    cam->modeRecord.rotOffsetZ = 0.0f;
    cam->modeRecord.bestElevation = 20.0f;
    const zVEC3 lookAt = cam->IdealRotation().GetZAxis();
    EXPECT_TRUE(zCAICamera::NearlyEqual(lookAt, zVEC3(0, 0, 1), 1e-4f));    // pitch scaled to 0
    cam->SetCurMode(CAMMODDIALOG);
    const zVEC3 pitched = cam->IdealRotation().GetZAxis();
    // Only the size of the tilt is checked, about 0.174, not its direction.
    EXPECT_NEAR(std::fabs(pitched.y), std::sin(10.0f * zDEG2RAD), 1e-4f);    // the whole offset

    cam->modeRecord.flags = 1;                                  // the look-at turn is off
    const zMAT4 before = camVob->trafoOSToWS;
    cam->frameTimeSec = 0.1f;
    cam->LookAtFocus(5.0f);
    // Compared byte by byte, so even a turn too small for a tolerance would show.
    EXPECT_EQ(std::memcmp(&before, &camVob->trafoOSToWS, sizeof(before)), 0);
}

TEST_F(zCCameraTest, PoseTargetsGiveBothPosesAtTheirRanges)
{
    Attach();
    cam->focusPos = zVEC3(0, 100, 0);
    cam->targetTrafo = zMAT4::MakeTranslation(cam->focusPos);
    // Set by hand together with targetTrafo; the two must stay inverse to each other.
    cam->targetInvTrafo = cam->targetTrafo.InverseRigid();
    cam->aiPos = zVEC3(0, 100, -150);
    // Two triples of azimuth, elevation and range: the first pose 2 m behind the focus, the second
    // 3 m to its side.
    const float angles[6] = { 0, 0, 2, 90, 0, 3 };
    zVEC3 a, b;
    cam->PoseTargets(angles, a, b);
    EXPECT_TRUE(zCAICamera::NearlyEqual(a, zVEC3(0, 100, -200), 0.05f));
    EXPECT_TRUE(zCAICamera::NearlyEqual(b, zVEC3(300, 100, 0), 0.05f));
    // Working out the two poses must not move the camera's own position.
    EXPECT_TRUE(cam->aiPos == zVEC3(0, 100, -150));
}

} // namespace
