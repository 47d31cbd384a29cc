// ============================================================================
//  zAICamera_Melee_test.cpp - the melee camera: the opponent point, the
//  search order and pull-in, the pose checks seen through a 640 x 480 render
//  camera, the step's mode switch, glide and cut, and the group sphere.
//  Opponents are plain vobs.
// ============================================================================
#include "zCameraTestKit.h"
#include "zMeleeTestKit.h"

#include "cMath.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using zAICameraMeleeTest = zCMeleeCameraTest;

// Compares bytes, not values: even a rounding difference in the last bit counts as a change.
bool Same(const zMAT4& a, const zMAT4& b) { return std::memcmp(&a, &b, sizeof(zMAT4)) == 0; }

// ---- the opponent point ---------------------------------------------------------------------------------------------
TEST_F(zAICameraMeleeTest, OpponentPointIsTheWallAheadOrThreeAndAHalfMetresOut)
{
    // Start takes a function that builds the level, so the wall is in place before the camera
    // runs.
    Start([&] { WallAhead(400.0f); });
    const int rays = cam->rayTestCount;
    const zVEC3 p = cam->CalcSecondaryFocus();
    // One ray per call is part of the contract: the counter must rise by exactly one.
    EXPECT_EQ(cam->rayTestCount, rays + 1);
    EXPECT_NEAR(p.z, 400.0f, 0.1f);
    EXPECT_NEAR(p.x, cam->focusPos.x, 0.1f);
    EXPECT_TRUE(cam->secondaryFocusPos == p);
}

TEST_F(zAICameraMeleeTest, OpponentPointInTheOpenAndOfAListedOpponent)
{
    Start();
    const zVEC3 open = cam->CalcSecondaryFocus();
    // When the ray hits nothing, the point is 350 units along the target's Z axis from the focus.
    EXPECT_TRUE(Near(open, cam->focusPos + cam->targetTrafo.GetZAxis() * 350.0f)) << open.z;
    // Two opponents mirrored across x = 0, so the answer shows which list entry is used: the one
    // appended last. Its position is taken as it is, without a ray, so the counter stays put.
    zCVob* a = Opponent(zVEC3(100, 100, 300));
    zCVob* b = Opponent(zVEC3(-100, 100, 300));
    zCArray<zCVob*> list;
    list.Append(a);
    list.Append(b);
    cam->SetTargetList(list);
    const int rays = cam->rayTestCount;
    EXPECT_TRUE(cam->CalcSecondaryFocus() == b->GetWorldPosition());
    EXPECT_EQ(cam->rayTestCount, rays);
}

// ---- the search -----------------------------------------------------------------------------------------------------
TEST(zAICameraMeleeOrder, SweepsRunTheOwnSideFirstAndTheFlanksBeforeTheBack)
{
    // With a step of 10, the own side runs outwards from 45 to 85 and then inwards from 35 to 15
    // before the other side follows; the angles past 90 come last. That makes 34 entries.
    const std::vector<float> positive = { 45, 55, 65, 75, 85, 35, 25, 15, -45, -55, -65, -75, -85, -35, -25, -15, -5,
                                          5, 135, 125, 115, 105, 95, 145, 155, 165, -135, -125, -115, -105, -95,
                                          -145, -155, -165 };
    // Not an exact mirror of the list above: -5 and 5 come directly after the first side here, but
    // after both sides in the positive order.
    const std::vector<float> negative = { -45, -55, -65, -75, -85, -35, -25, -15, -5, 5, 45, 55, 65, 75, 85, 35, 25,
                                          15, -135, -125, -115, -105, -95, -145, -155, -165, 135, 125, 115, 105, 95,
                                          145, 155, 165 };
    float out[80];
    const int n = zCAICamera::MeleeAzimuthOrder(10.0f, 1, out, 80);
    EXPECT_EQ(std::vector<float>(out, out + n), positive);
    const int m = zCAICamera::MeleeAzimuthOrder(10.0f, 0, out, 80);
    EXPECT_EQ(std::vector<float>(out, out + m), negative);
    // The capacity limits the output: a buffer of 20 gets the first 20 angles, and the count
    // returned is the number written.
    EXPECT_EQ(zCAICamera::MeleeAzimuthOrder(10.0f, 1, out, 20), 20);
    // A step of zero, below zero or NaN could never carry a sweep to its end, so the answer is an
    // empty order.
    for (float bad : { 0.0f, -10.0f, std::nanf("") })
        EXPECT_EQ(zCAICamera::MeleeAzimuthOrder(bad, 1, out, 80), 0) << bad;
}

// A failing search leaves the last candidate: the positive side ends at -165,
// a camera exactly on the fight line runs the negative order, ending at 165.
TEST_F(zAICameraMeleeTest, FailedSearchEndsOnTheLastAzimuthOfTheSideOrder)
{
    Start();
    zCVob* opp = Fight(zVEC3(0, 150, 0), zVEC3(0, 150, 300));
    // One metre is below the record's best range, so the candidates lie too far out.
    cam->modeRecord.maxRange = 1.0f;                            // every check fails
    // The search works in a frame placed at the middle of the fight line with its Z axis along the
    // line; azimuths are measured in that frame.
    const zVEC3 mid(0, 150, 150);
    const zMAT4 pose = cMath::DirToMatrix(mid, zVEC3(0, 0, 1));
    // The sign of the camera's x picks the order. Zero falls to the negative one, so the middle
    // row ends at 165 like the last.
    struct { float camX; float last; } cases[] = { { 120.0f, -165.0f }, { 0.0f, 165.0f }, { -120.0f, 165.0f } };
    for (const auto& c : cases) {
        camVob->SetWorldPosition(zVEC3(c.camX, 150, -200));
        zVEC3 p(0.0f), d(0.0f);
        zCArray<zCVob*> one;
        one.Append(opp);
        // A return of 0 does not leave the outputs untouched: position and direction hold the last
        // candidate judged, which is how the end of the order can be observed.
        EXPECT_EQ(cam->SearchMeleePosition(p, d, one), 0);
        const zVEC3 expected = zCAICamera::OrbitPosition(c.last, cam->modeRecord.bestElevation, cam->modeRecord.bestRange, pose);
        EXPECT_TRUE(Near(p, expected)) << c.camX;
        // The look point is the middle shifted 30 percent towards the focus. With the focus at z =
        // 0 and the middle at 150 that is z = 105.
        zVEC3 look = mid + (cam->focusPos - mid) * 0.3f - expected;
        EXPECT_TRUE(Near(d, look.Normalize(), 1e-4f)) << c.camX;
    }
}

// Walls 1 m from the middle: every candidate is pulled below minRange, tried
// again at maxRange against the same wall and skipped without a check.
TEST_F(zAICameraMeleeTest, CandidatesPulledBelowMinRangeAreSkippedWithoutACheck)
{
    Start([&] { Room(zVEC3(-100, 0, -100), zVEC3(100, 300, 100)); });
    zCVob* opp = Fight(zVEC3(0, 150, -50), zVEC3(0, 150, 50));
    camVob->SetWorldPosition(zVEC3(10, 150, 0));
    // Cleared so that the counter afterwards covers the search alone; a pose check would have
    // raised it.
    cam->rayTestCount = 0;
    // Marker values: the position gets overwritten with the frame's origin, while the direction
    // must come back as 7.
    zVEC3 p(7.0f), d(7.0f);
    zCArray<zCVob*> one;
    one.Append(opp);
    EXPECT_EQ(cam->SearchMeleePosition(p, d, one), 0);
    EXPECT_EQ(cam->rayTestCount, 0);
    EXPECT_TRUE(Near(p, zVEC3(0, 150, 0))) << "the frame's origin";
    EXPECT_TRUE(d == zVEC3(7.0f)) << "no direction was judged";
}

// Walls farther out: the candidate is shortened to the free distance less 0.25 m.
TEST_F(zAICameraMeleeTest, CandidateBeforeAFartherWallStopsAQuarterMetreShort)
{
    Start([&] { Room(zVEC3(-250, 0, -250), zVEC3(250, 500, 250)); });
    zCVob* opp = Fight(zVEC3(0, 150, -50), zVEC3(0, 150, 50));
    camVob->SetWorldPosition(zVEC3(10, 150, 0));
    cam->modeRecord.maxRange = 1.0f;                            // no check passes: the last candidate stays
    zVEC3 p, d;
    zCArray<zCVob*> one;
    one.Append(opp);
    ASSERT_EQ(cam->SearchMeleePosition(p, d, one), 0);
    const zVEC3 mid(0, 150, 0);
    // The last candidate at its full distance, before any shortening. It gives the direction for
    // the ray below, which finds the wall independently of the search.
    const zVEC3 full = zCAICamera::OrbitPosition(-165.0f, cam->modeRecord.bestElevation, cam->modeRecord.bestRange,
                                                 cMath::DirToMatrix(mid, zVEC3(0, 0, 1)));
    ASSERT_TRUE(world.RayTestAny(mid, full - mid, targetVob, 96));
    const float wall = (world.rayReport.foundIntersection - mid).Length();
    // 0.25 m is 25 units.
    EXPECT_NEAR((p - mid).Length(), wall - 25.0f, 0.05f);
    zVEC3 a = p - mid, b = full - mid;
    // The shortening may change the length only: both unit vectors must still point the same way.
    EXPECT_NEAR(a.Normalize() * b.Normalize(), 1.0f, 1e-5f);
}

TEST_F(zAICameraMeleeTest, SearchWithoutTargetsAnswersAtOnce)
{
    Start();
    Fight(zVEC3(0, 150, 0), zVEC3(0, 150, 300));
    const int rays = cam->rayTestCount;
    // With an empty list neither output is written, unlike a search that runs through its
    // candidates and fails.
    zVEC3 p(3.0f), d(4.0f);
    EXPECT_EQ(cam->SearchMeleePosition(p, d, zCArray<zCVob*>()), 0);
    EXPECT_EQ(cam->rayTestCount, rays);
    EXPECT_TRUE(p == zVEC3(3.0f) && d == zVEC3(4.0f));
}

// ---- the pose checks ------------------------------------------------------------------------------------------------
// The player at F, the opponent 3 m ahead, the camera 3 m to the right of the
// player looking at points along the fight line. The horizontal field of view
// is 90 degrees; the central half reaches 26.6 degrees off the axis.
TEST_F(zAICameraMeleeTest, SinglePoseTable)
{
    Start();
    const zVEC3 F(0, 150, 0);
    Fight(F, F + zVEC3(0, 0, 300));
    zCVob other;
    // The check borrows the render camera to project points, so it is given a foreign vob first,
    // to show that the check hands it back.
    renderCamera.SetVob(&other);
    // Results are 0 for refused, 2 for usable but badly framed and 1 for good. In the last row the
    // axis points 18.4 degrees towards the opponent, who is 26.6 degrees off it, as the player is
    // 18.4: both are in the picture. Looking at z = 200 turns the axis to 33.7 degrees, so the
    // player leaves the central half. Looking at z = -200 puts the opponent 78.7 degrees off,
    // beyond the 45 of the screen edge; the off-centre flag then stays 0.
    struct { const char* what; zVEC3 p; zVEC3 lookAt; int result; int offCentre; } cases[] = {
        { "behind the player on the line", F - zVEC3(0, 0, 300), F, 0, 0 },
        { "beyond the opponent on the line", F + zVEC3(0, 0, 450), F, 0, 0 },
        { "nearer than minRange", F + zVEC3(100, 0, 0), F, 0, 0 },
        { "farther than maxRange", F + zVEC3(600, 0, 0), F, 0, 0 },
        { "opponent behind the camera", F + zVEC3(300, 0, 0), F - zVEC3(0, 0, 600), 0, 0 },
        { "opponent off the screen", F + zVEC3(300, 0, 0), F - zVEC3(0, 0, 200), 2, 0 },
        { "player outside the central half", F + zVEC3(300, 0, 0), F + zVEC3(0, 0, 200), 2, 1 },
        { "both framed", F + zVEC3(300, 0, 0), F + zVEC3(0, 0, 100), 1, 0 },
    };
    for (const auto& c : cases) {
        // The off-centre flag is a static, so without the reset a row could pass on the value left
        // by the row before.
        zCAICamera::ResetStatics();
        const zMAT4 before = camVob->trafoOSToWS;
        zVEC3 p = c.p, q = c.lookAt - c.p;
        q.Normalize();
        EXPECT_EQ(cam->CheckMeleePose(p, q), c.result) << c.what;
        EXPECT_EQ(zCAICamera::IsTargetOffCentre(), c.offCentre) << c.what;
        EXPECT_TRUE(Same(camVob->trafoOSToWS, before)) << c.what;
        EXPECT_EQ(renderCamera.GetVob(), &other) << c.what;
    }
    // The local vob dies at the end of the test, and the render camera must not keep pointing at
    // it.
    renderCamera.SetVob(camVob);
}

TEST_F(zAICameraMeleeTest, SinglePoseWithTheOpponentBehindAWallIsRefused)
{
    // The wall at z = 150 crosses the view to the opponent at 300. The pose is the one the table
    // above accepts as framing both, so only the wall can cause the refusal.
    Start([&] { WallAhead(150.0f); });
    const zVEC3 F(0, 150, 0);
    Fight(F, F + zVEC3(0, 0, 300));
    zVEC3 p = F + zVEC3(300, 0, 0), q = F + zVEC3(0, 0, 100) - p;
    q.Normalize();
    EXPECT_EQ(cam->CheckMeleePose(p, q), 0);
}

// Two opponents; the camera 3 m right of the player.
TEST_F(zAICameraMeleeTest, GroupPoseTable)
{
    Start();
    const zVEC3 F(0, 150, 0);
    zCVob* a = Opponent(F + zVEC3(0, 0, 300));
    // Only a placeholder position; each row moves this opponent to its own spot.
    zCVob* b = Opponent(F);
    zCArray<zCVob*> list;
    list.Append(a);
    list.Append(b);
    cam->SetTargetList(list);
    // No Fight call here, so the focus has to be put on the player's spot by hand.
    cam->focusPos = F;
    zCVob other;
    renderCamera.SetVob(&other);
    // The central 40 percent reaches 21.8 degrees off the axis, and looking at z = 130 puts the
    // player 23.4 degrees off. The flag has another meaning than in the single check: an opponent
    // beside the picture sets it, a player outside the centre does not. In the last row the
    // opponent is 50 units from the camera.
    struct { const char* what; zVEC3 second; zVEC3 lookAt; int result; int offCentre; } cases[] = {
        { "both framed", F + zVEC3(-100, 0, 250), F + zVEC3(0, 0, 50), 1, 0 },
        { "one beside the picture", F + zVEC3(0, 0, -250), F + zVEC3(0, 0, 50), 2, 1 },
        { "player outside the central 40 %", F + zVEC3(-100, 0, 250), F + zVEC3(0, 0, 130), 2, 0 },
        { "player behind", F + zVEC3(-100, 0, 250), F + zVEC3(600, 0, 0), 0, 0 },
        { "one too near the camera", F + zVEC3(250, 0, 0), F + zVEC3(0, 0, 50), 0, 0 },
    };
    for (const auto& c : cases) {
        zCAICamera::ResetStatics();
        b->SetWorldPosition(c.second);
        const zMAT4 before = camVob->trafoOSToWS;
        const zVEC3 p = F + zVEC3(300, 0, 0);
        zVEC3 q = c.lookAt - p;
        q.Normalize();
        EXPECT_EQ(cam->CheckMeleePoseMulti(p, q), c.result) << c.what;
        EXPECT_EQ(zCAICamera::IsTargetOffCentre(), c.offCentre) << c.what;
        EXPECT_TRUE(Same(camVob->trafoOSToWS, before)) << c.what;
        EXPECT_EQ(renderCamera.GetVob(), &other) << c.what;
    }
    cam->ClearTargetList();
    // Without listed targets even a position that is good for the player is refused.
    EXPECT_EQ(cam->CheckMeleePoseMulti(F + zVEC3(300, 0, 0), zVEC3(-1, 0, 0)), 0) << "no listed target";
    renderCamera.SetVob(camVob);
}

// ---- the step -------------------------------------------------------------------------------------------------------
TEST_F(zAICameraMeleeTest, SecondOpponentSwitchesToTheGroupModeInTheSameFrameAndBack)
{
    Start();
    zCVob* a = Opponent(zVEC3(0, 100, 300));
    zCVob* b = Opponent(zVEC3(150, 100, 280));
    zCArray<zCVob*> one;
    one.Append(a);
    cam->LoadCamSys(CAMMODMELEE, 1, one);
    EXPECT_EQ(cam->GetMode(), CAMMODMELEE);
    cam->AddTarget(b);
    // The step is called directly, without DoAI, so the switch seen here is made by the melee step
    // itself.
    cam->AI_Melee();
    EXPECT_EQ(cam->GetMode(), CAMMODMELEEMULT);
    // The request follows the switch, so both names agree once the step is over.
    EXPECT_EQ(cam->requestedMode, CAMMODMELEEMULT);
    EXPECT_EQ(cam->instanceName, CAMMODMELEE) << "the name and limits stay";
    // The data of the group mode is bound although instanceName still names the single one: 3.6 m
    // against 3.0 m, which the return to one opponent brings back.
    EXPECT_FLOAT_EQ(cam->modeRecord.bestRange, 3.6f);
    // Asking for the single melee mode still answers yes while the group mode runs, so callers
    // need not know both names.
    EXPECT_TRUE(cam->IsModeActive(CAMMODMELEE));
    EXPECT_EQ(cam->meleeStepActive, 1);
    cam->RemoveTarget(b);
    cam->AI_Melee();
    EXPECT_EQ(cam->GetMode(), CAMMODMELEE);
    EXPECT_FLOAT_EQ(cam->modeRecord.bestRange, 3.0f);
}

// The first candidate sits at azimuth 45, on the right of the fight line.
TEST_F(zAICameraMeleeTest, NewPoseAcrossTheLineIsACutAndOnTheSameSideAGlide)
{
    Start();
    const zVEC3 F(0, 150, 0), mid(0, 150, 150);
    Fight(F, F + zVEC3(0, 0, 300));
    const zTCamModeRecord& m = cam->modeRecord;
    const zMAT4 pose = cMath::DirToMatrix(mid, zVEC3(0, 0, 1));
    const zVEC3 first = zCAICamera::OrbitPosition(45.0f, m.bestElevation, m.bestRange, pose);
    // Ends the transition left over from loading, so that what TransitionStep reports below
    // belongs to the new pose.
    SettleTransition();

    // The camera starts at azimuth -45 and the new pose is at 45, on the other side of the line.
    // It must arrive within this one step, with no transition left to run.
    camVob->SetWorldPosition(zCAICamera::OrbitPosition(-45.0f, m.bestElevation, m.bestRange, pose));
    cam->AI_Melee();
    EXPECT_TRUE(Near(camVob->GetWorldPosition(), first)) << "cut";
    EXPECT_EQ(cam->TransitionStep(), 0);

    // Azimuth 85 lies on the same side as 45, so the camera moves there gradually: after one step
    // it is closer than before but more than a unit away.
    const zVEC3 from = zCAICamera::OrbitPosition(85.0f, m.bestElevation, m.bestRange, pose);
    camVob->SetWorldPosition(from);
    cam->AI_Melee();
    const zVEC3 now = camVob->GetWorldPosition();
    EXPECT_FALSE(Near(now, first, 1.0f)) << "glide";
    EXPECT_LT((now - first).Length(), (from - first).Length());
    EXPECT_NE(cam->TransitionStep(), 0) << "the glide runs on";
}

TEST_F(zAICameraMeleeTest, StandingPoseThatStillPassesIsKept)
{
    Start();
    const zVEC3 F(0, 150, 0), mid(0, 150, 150);
    Fight(F, F + zVEC3(0, 0, 300));
    const zTCamModeRecord& m = cam->modeRecord;
    const zVEC3 first = zCAICamera::OrbitPosition(45.0f, m.bestElevation, m.bestRange, cMath::DirToMatrix(mid, zVEC3(0, 0, 1)));
    SettleTransition();
    camVob->SetWorldPosition(first);
    cam->AI_Melee();
    // Exact equality, without a tolerance: a pose that is kept must not drift even by rounding.
    EXPECT_TRUE(camVob->GetWorldPosition() == first);
    EXPECT_EQ(cam->TransitionStep(), 0);
}

TEST_F(zAICameraMeleeTest, BothSearchesFailingLeaveTheFrameToTheStandardStep)
{
    Start();
    Fight(zVEC3(0, 150, 0), zVEC3(0, 150, 300));
    // Makes the range check fail for candidates at the best range, so the search finds nothing.
    cam->modeRecord.maxRange = 1.0f;
    camVob->SetWorldPosition(zVEC3(900, 150, -900));
    const zVEC3 before = camVob->GetWorldPosition();
    cam->AI_Melee();
    // Movement is the sign that the standard step ran; had the melee step simply given up, the
    // camera would still stand at its starting point.
    EXPECT_FALSE(Near(camVob->GetWorldPosition(), before, 1.0f));

    cam->ClearTargetList();                                     // no opponent: the search answers 0 at once
    // Back to the same start, so that the second way of failing is measured on its own.
    camVob->SetWorldPosition(before);
    cam->AI_Melee();
    EXPECT_FALSE(Near(camVob->GetWorldPosition(), before, 1.0f));
}

// ---- bad input ------------------------------------------------------------------------------------------------------
TEST_F(zAICameraMeleeTest, NoNaNReachesTheCameraWhateverTheOpponents)
{
    Start([&] { WallAhead(300.0f); });
    // Copies, because the frames below keep changing the camera's own focus while the cases still
    // refer to the starting one.
    const zVEC3 focus = cam->focusPos, player = targetVob->GetWorldPosition();
    // Opponents on the focus or on each other give lines of zero length, which cannot be
    // normalised without dividing by zero. The far case puts very large squares into the length
    // calculations.
    struct { const char* what; std::vector<zVEC3> at; } cases[] = {
        { "none", {} },
        { "on the focus", { focus } },
        { "on the player", { player } },
        { "three on one spot", { zVEC3(0, 100, 200), zVEC3(0, 100, 200), zVEC3(0, 100, 200) } },
        { "all on the focus", { focus, focus } },
        { "behind the wall", { zVEC3(0, 100, 600), zVEC3(200, 100, 700) } },
        { "far away", { zVEC3(1.0e7f, 100, 0), zVEC3(-1.0e7f, 3.0e6f, 1.0e7f) } },
    };
    for (const auto& c : cases) {
        zCArray<zCVob*> list;
        for (const zVEC3& at : c.at)
            list.Append(Opponent(at));
        cam->LoadCamSys(CAMMODMELEE, 1, list);
        // Several frames, since a bad value may first enter the carried state and reach the matrix
        // later.
        for (int i = 0; i < 20; i++) {
            Frame();
            ASSERT_TRUE(Finite(camVob->trafoOSToWS)) << c.what << " frame " << i;
            ASSERT_TRUE(Finite(cam->aiPos)) << c.what << " frame " << i;
        }
        // DoAI repairs a broken matrix and logs it, so finite numbers alone could be the result of
        // a repair. The absent log line shows that none was needed.
        EXPECT_FALSE(log.Contains("Matrix-inconsistency")) << c.what;
    }
}

// ---- the group sphere -----------------------------------------------------------------------------------------------
TEST_F(zAICameraMeleeTest, GroupSphereOfOneTwoAndSeveralTargets)
{
    Start();
    targetVob->SetWorldPosition(zVEC3(100, 0, 0));
    // The player has a record of his own even without opponents: a single point gives a sphere of
    // radius 0 around him.
    zSPHERE3D s = cam->CalcTargetGroupSphere(cam->targetRecords);
    EXPECT_TRUE(s.center == zVEC3(100, 0, 0));
    EXPECT_EQ(s.radius, 0.0f);

    cam->AddTarget(Opponent(zVEC3(100, 0, 400)));
    s = cam->CalcTargetGroupSphere(cam->targetRecords);
    // Two points: the centre is halfway between z = 0 and z = 400, and the radius is half their
    // distance.
    EXPECT_TRUE(Near(s.center, zVEC3(100, 0, 200)));
    EXPECT_FLOAT_EQ(s.radius, 200.0f);

    // This opponent is 300 units from the old centre and so outside the old radius of 200, while
    // the next one lies about 87 from it, inside.
    cam->AddTarget(Opponent(zVEC3(400, 0, 200)));
    cam->AddTarget(Opponent(zVEC3(150, 50, 150)));
    s = cam->CalcTargetGroupSphere(cam->targetRecords);
    // The tolerance of 0.01 allows for rounding at points that lie on the surface itself.
    for (const TargetRecord* r : { cam->targetRecords[0], cam->targetRecords[1], cam->targetRecords[2], cam->targetRecords[3] })
        EXPECT_LE((r->vob->GetWorldPosition() - s.center).Length(), s.radius + 0.01f);
    // Widening the old sphere around its old centre would need 300. Moving the centre does better:
    // the circle through the three outer points has a radius of about 217.
    EXPECT_LT(s.radius, 300.0f);
}

} // namespace

namespace {

// Three opponents in front of the player; after 150 frames of 40 ms with the
// debug display on, the boxes of all four fighters lie inside the picture and
// the fans are drawn.
TEST_F(zAICameraMeleeTest, ThreeOpponentsAreAllInThePictureAfterSixSeconds)
{
    Start();
    zCArray<zCVob*> list;
    for (const zVEC3& at : { zVEC3(-150, 100, 280), zVEC3(0, 100, 320), zVEC3(170, 100, 260) }) {
        zCVob* vob = Opponent(at);
        // The box is 40 wide and 180 high around the vob's origin; at y = 100 it spans 10 to 190.
        // Whole bodies have to fit into the picture, not just their centres.
        vob->SetVisual(new zCTestVisual(zVISUAL_KIND_MODEL, zAABB3D{ zVEC3(-20, -90, -20), zVEC3(20, 90, 20) }));
        list.Append(vob);
    }
    // Loaded as the single mode; with three listed opponents the melee step changes to the group
    // mode by itself, as checked after the frames.
    cam->LoadCamSys(CAMMODMELEE, 1, list);
    zTEXT reply;
    // The debug display has to be on while the frames run, because they set the box drawing flags
    // and place the dots examined below.
    cam->EvalConsole("TOGGLE CAMDEBUG", reply);
    for (int i = 0; i < 150; i++)
        Frame();
    EXPECT_EQ(cam->GetMode(), CAMMODMELEEMULT);
    renderCamera.SetVob(camVob);
    // The projection is done with the render camera, so it is bound to the camera's vob and made
    // current after the last frame.
    renderCamera.MakeCurrent();
    std::vector<zCVob*> fighters = { targetVob, list[0], list[1], list[2] };
    for (zCVob* vob : fighters) {
        EXPECT_EQ(vob->drawBBox3D, 1);
        const zAABB3D& box = vob->bbox3DWS;
        for (int k = 0; k < 8; k++) {
            // The three bits of k choose between the low and the high end on x, y and z: k = 5
            // takes the maximum x, the minimum y and the maximum z.
            const zVEC3 corner((k & 1) ? box.maxs.x : box.mins.x, (k & 2) ? box.maxs.y : box.mins.y, (k & 4) ? box.maxs.z : box.mins.z);
            const zVEC3 p = renderCamera.camMatrix * corner;
            float x, y;
            renderCamera.ProjectToScreen(p, x, y);
            // The depth test is needed besides the viewport test, since a point behind the camera
            // can also project to coordinates within the picture.
            EXPECT_TRUE(p.z > 0.0f && renderCamera.IsInViewport(x, y)) << k << ": " << x << " " << y;
        }
    }
    float az[40];
    // The fan is laid out in a frame at the focus that points to the centre of the group sphere,
    // not at the middle of a fight line as in the single search.
    const zMAT4 pose = cMath::DirToMatrix(cam->focusPos, (cam->targetSphereCentre - cam->focusPos).Normalize());
    ASSERT_EQ(zCAICamera::MeleeAzimuthOrder(10.0f, 1, az, 40), 34);
    // Index 67 is the last of 2 x 34 dots. It belongs to the final azimuth, az[33] = -165, and
    // lies at maxRange, so a fan cut short or drawn in another order would miss this spot.
    EXPECT_TRUE(Near(cam->debugDots[67]->GetWorldPosition(),
                     zCAICamera::OrbitPosition(az[33], cam->modeRecord.bestElevation, cam->modeRecord.maxRange, pose), 0.5f));
}

} // namespace
