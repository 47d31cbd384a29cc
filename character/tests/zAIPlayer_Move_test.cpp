// ============================================================================
//  zAIPlayer_Move_test.cpp - floor, water, falls, steps, slopes, chasms,
//  walls, ledges and effects on levels built in code
// ============================================================================
#include "zAIPlayer.h"
#include "zCamera.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zParticleFX.h"
#include "zSimPlayer.h"
#include "zVob.h"
#include "zVobRigidBody.h"
#include "zScratchRoot.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// Builds small levels from planes and blocks, puts a simulated character into them and checks how
// zCAIPlayer moves, stops, slides, turns or hangs there. Many tests open a movement bracket, call
// BeginFrame and then run single steps of the AI by hand, so that state set between the calls
// reaches just the step under test; others run whole frames through the sim. Level geometry has to
// be complete before Compile, and the character is added after that. Tests with a table of cases
// build a new sim for each row, which keeps the state of one case out of the next.
constexpr float kPi = 3.14159265358979f;

// A horizontal unit vector, counted from +z towards +x: 0 degrees gives (0, 0, 1) and 90 gives (1,
// 0, 0).
zVEC3 Heading(float degrees)
{
    const float r = degrees * kPi / 180.0f;
    return zVEC3(std::sin(r), 0.0f, std::cos(r));
}

// The inverse of Heading(), hence x before z in atan2. The result lies within -180 to 180, so
// differences of two headings only hold away from that seam.
float HeadingOf(const zCVob* vob)
{
    const zVEC3 at = vob->GetWorldAtVector();
    return std::atan2(at.x, at.z) * 180.0f / kPi;
}

class zCAIPlayerMoveTest : public ::testing::Test {
protected:
    // Both registrations stand before sim because members are built in this order and destroyed in
    // reverse: the classes exist before the sim is built and outlast it.
    zCWorldTestClasses classes;
    zCClassRegistration character{ zGetCharacterClassList() };
    zCPlayerSim sim;
    zCAIPlayer* ai = nullptr;

    // The frame clock is global, so each test starts it afresh. The 40 ms also hold for tests that
    // call single steps without Frames().
    zCAIPlayerMoveTest() { zframeClock.Reset(); zframeClock.SetFrameTime(40.0f); }

    void Ground() { sim.level.Ground(-2000, -2000, 2000, 2000); }
    // Compiles the level first, so a test must add its geometry before this call. It also sets
    // `ai`, which is null until then, and clears `decide` so that only the test drives the
    // character.
    zCVob* Character(const zVEC3& feet, const zVEC3& at = zVEC3(0, 0, 1))
    {
        sim.level.Compile();
        zCVob* vob = sim.AddCharacter(feet, at);
        ai = sim.ai;
        sim.ai->decide = nullptr;
        return vob;
    }
    // Steps 1 and 2 inside an open bracket; the bracket stays open.
    void Measure()
    {
        // The order matters: BeginFrame works on a vob whose movement is already open, and the
        // floor is measured from the frame it sets up. The caller ends the bracket with Close().
        sim.player->BeginMovement();
        ai->BeginFrame(sim.player);
        ai->DetectFloorAndWater();
    }
    void Close() { sim.player->EndMovement(); }
    // Runs complete sim frames, so no bracket may be left open by Measure() before it.
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            sim.Frame(40.0f);
    }
};

} // namespace

// ---- water ----

TEST_F(zCAIPlayerMoveTest, WaterDepthGivesTheLevel)
{
    // The rows sit on the limits 50 and 151, the wade and swim depths of an unscaled character. A
    // depth equal to a limit already counts as the deeper level, while 49.9 is still level 0.
    struct { float depth; int level; } cases[] = { { 49.9f, 0 }, { 50.0f, 1 }, { 151.0f, 2 } };
    for (const auto& c : cases) {
        zCPlayerSim local;
        local.level.Ground(-2000, -2000, 2000, 2000);
        local.level.WaterSurface(-500, -500, 500, 500, c.depth);
        local.level.Compile();
        // The feet start 10 above the surface, so both the water and the ground below it lie under
        // the character.
        local.AddCharacter(zVEC3(0, c.depth + 10.0f, 0), zVEC3(0, 0, 1));
        local.player->BeginMovement();
        local.ai->BeginFrame(local.player);
        local.ai->DetectFloorAndWater();
        EXPECT_EQ(local.ai->waterLevel, c.level) << c.depth;
        EXPECT_FLOAT_EQ(local.ai->waterDepth, c.depth);
        local.player->EndMovement();
    }
}

TEST_F(zCAIPlayerMoveTest, DiverUnderRockStaysInDeepWater)
{
    Ground();
    sim.level.Block(zVEC3(-300, 300, -300), zVEC3(300, 400, 300));
    Character(zVEC3(0, 50, 0));
    // The level holds no water surface at all. The level and state left over from the frame before
    // are the only signs of diving, so they are set ahead of Measure().
    ai->waterLevel = 2;
    ai->moveState = zMV_STATE_DIVE;
    Measure();
    EXPECT_EQ(ai->waterLevel, 2);
    // With rock overhead and no surface found, the surface is placed a million units above the
    // ceiling, so a depth taken from it stays far beyond the swim limit.
    EXPECT_FLOAT_EQ(ai->waterY, ai->ceilingY + 1000000.0f);
    Close();
}

// The bottom ray finding nothing leaves the surface as the floor.
TEST_F(zCAIPlayerMoveTest, WaterWithoutBottomKeepsTheSurfaceAsFloor)
{
    sim.level.WaterSurface(-500, -500, 500, 500, 0);
    Character(zVEC3(0, 20, 0));
    Measure();
    EXPECT_FLOAT_EQ(ai->floorY, 0.0f);
    // Stops the test here on a null polygon, since the next line reads its material.
    ASSERT_NE(ai->floorPoly, nullptr);
    EXPECT_EQ(ai->floorPoly->material->matGroup, zMAT_GROUP_WATER);
    Close();
}

// ---- steps, drops, chasms ----

TEST_F(zCAIPlayerMoveTest, DropsAndRisesAgainstTheStepHeight)
{
    // The step height is 70: a floor exactly 70 lower is still a step, and one unit more starts a
    // fall, with physics on and S_FALLDN active.
    struct { float floorBelow; bool falls; } drops[] = { { -70.0f, false }, { -71.0f, true } };
    for (const auto& d : drops) {
        zCPlayerSim local;
        local.level.Ground(-2000, -2000, 2000, 2000, d.floorBelow);
        local.level.Compile();
        local.AddCharacter(zVEC3(0.0f), zVEC3(0, 0, 1));
        local.ai->decide = nullptr;
        local.player->BeginMovement();
        local.ai->BeginFrame(local.player);
        // Set after BeginFrame, so that the floor check starts from a known floor at the height of
        // the feet and the drop equals floorBelow.
        local.ai->floorY = 0.0f;
        local.ai->DetectFloorAndWater();
        local.ai->CheckFallOrStep();
        EXPECT_EQ(bool(local.player->physicsEnabled), d.falls) << d.floorBelow;
        EXPECT_EQ(local.model->IsAniActiveByName("S_FALLDN"), d.falls ? 1 : 0);
        local.player->EndMovement();
    }
    // A rise of 71 within one frame is undone and stops the character.
    Ground();
    // The top at 71 is one unit over the step height. The front edge at z 100 lies between the
    // start at 60 and the moved position at 110, so the move ends over the block.
    sim.level.Block(zVEC3(-200, -10, 100), zVEC3(200, 71, 400));
    zCVob* vob = Character(zVEC3(0, 0, 60));
    // The bracket opens before the move, so the start at z 60 is the place the character is put
    // back to.
    vob->BeginMovement();
    vob->SetWorldPosition(vob->GetWorldPosition() + zVEC3(0, 0, 50));   // this frame's root motion
    vob->UpdateTrafoWorld();
    ai->BeginFrame(vob);
    ai->DetectFloorAndWater();
    ai->CheckFallOrStep();
    EXPECT_EQ(ai->stopRequest, 1);
    EXPECT_NEAR(vob->GetWorldPosition().z, 60.0f, 0.01f);
    vob->EndMovement();
}

TEST_F(zCAIPlayerMoveTest, ChasmCheckFromSpeed1600)
{
    // The limit is on the squared speed, so 1600 stands for a speed of 40. Just below it the
    // character may go on over the edge.
    struct { float speedSq; bool stopped; } cases[] = { { 1599.0f, false }, { 1600.0f, true } };
    for (const auto& c : cases) {
        zCPlayerSim local;
        // The ground ends at z 100. The character goes from 90 to 95 and still stands on it, so a
        // stop can only come from looking ahead.
        local.level.Ground(-2000, -2000, 2000, 100);
        local.level.Compile();
        zCVob* vob = local.AddCharacter(zVEC3(0, 0, 90), zVEC3(0, 0, 1));
        vob->BeginMovement();
        vob->SetWorldPosition(vob->GetWorldPosition() + zVEC3(0, 0, 5));
        vob->UpdateTrafoWorld();
        local.ai->BeginFrame(vob);
        // Set by hand after BeginFrame, so that these values and not the 5 units just moved
        // decide. speedSq is given directly because squaring the root again could miss the limit
        // by rounding.
        local.ai->velocity = zVEC3(0, 0, std::sqrt(c.speedSq));
        local.ai->speedSq = c.speedSq;
        EXPECT_EQ(local.ai->UpdateAirState(), c.stopped ? 1 : 0) << c.speedSq;
        EXPECT_NEAR(vob->GetWorldPosition().z, c.stopped ? 90.0f : 95.0f, 0.01f);
        vob->EndMovement();
    }
}

TEST_F(zCAIPlayerMoveTest, NoRoomForwardUnderALowCeiling)
{
    Ground();
    // The underside at 150 is too low for the character, and the block begins at z 10, in front of
    // it. Behind it nothing hangs down, so only the way forward is closed.
    sim.level.Block(zVEC3(-300, 150, 10), zVEC3(300, 250, 300));
    Character(zVEC3(0.0f));
    Measure();
    Close();
    // Both queries come after the bracket is closed and rest on what Measure() found.
    EXPECT_EQ(ai->HasRoomForward(), 0);
    EXPECT_EQ(ai->HasRoomBackward(), 1);
}

// ---- slopes ----

TEST_F(zCAIPlayerMoveTest, SlopesWalkedSlidOrBounced)
{
    // The slope rises towards +z, the way the character faces, so at 45 degrees it slides down
    // backwards with S_SLIDEB. A null `ani` means that no animation is checked, not that none
    // runs.
    struct { float degrees; int slides; const char* ani; bool physics; } cases[] = {
        { 40.0f, 0, nullptr, false }, { 45.0f, 1, "S_SLIDEB", true }, { 60.0f, 1, nullptr, true },
    };
    for (const auto& c : cases) {
        zCPlayerSim local;
        // The height at the near edge is chosen so that the surface passes through y 0 at z 0,
        // under the feet: for 45 degrees it starts at -300 and climbs 300 over the 300 units to
        // the character.
        local.level.Slope(-300, 300, -300, -300.0f * std::tan(c.degrees * kPi / 180.0f), c.degrees, 600);
        local.level.Compile();
        local.AddCharacter(zVEC3(0.0f), zVEC3(0, 0, 1));
        local.StartAni("S_STAND");
        local.player->BeginMovement();
        local.ai->BeginFrame(local.player);
        local.ai->DetectFloorAndWater();
        EXPECT_EQ(local.ai->CheckSlope(), c.slides) << c.degrees;
        EXPECT_EQ(bool(local.player->physicsEnabled), c.physics) << c.degrees;
        if (c.ani) {
            EXPECT_EQ(local.model->IsAniActiveByName(c.ani), 1) << c.degrees;
        }
        local.player->EndMovement();
    }
}

TEST_F(zCAIPlayerMoveTest, WalkingIntoASteepSlopeBlocksWithoutSliding)
{
    sim.level.Slope(-300, 300, -300, -300.0f * std::tan(50.0f * kPi / 180.0f), 50.0f, 600);
    Character(zVEC3(0.0f));
    Measure();
    // Set after Measure(), as that runs BeginFrame. Moving uphill is what turns the slide into a
    // block: the test above expects slopes of 45 and 60 degrees to slide a character that has no
    // such velocity.
    ai->velocity = zVEC3(0, 0, 200);                            // uphill, into the slope
    EXPECT_EQ(ai->CheckSlope(), 0);
    EXPECT_EQ(ai->collisionKind, 2);
    EXPECT_FALSE(sim.player->physicsEnabled);
    Close();
}

TEST_F(zCAIPlayerMoveTest, SlideEndsInWadingWater)
{
    // The slope is at y 0 under the feet and the water at 60, which makes a depth of 60: past the
    // wade limit of 50, short of the swim limit of 151.
    sim.level.Slope(-300, 300, -300, -300.0f, 45.0f, 600);
    sim.level.WaterSurface(-300, -300, 300, 300, 60.0f);
    Character(zVEC3(0.0f));
    Measure();
    // Puts the character into the slide by hand. On dry ground 45 degrees is steep enough to
    // slide, so it is the water that ends it.
    sim.player->EnablePhysics(true);
    sim.player->rigidBody->SetMode(zPHY_RBMODE_SLIDE);
    ai->CheckSlope();
    EXPECT_FALSE(ai->IsSliding());
    Close();
}

// ---- walls ----

TEST_F(zCAIPlayerMoveTest, CorridorPushIsTheMeanOfBothSides)
{
    Ground();
    sim.level.Wall(zVEC3(-18, 0, 0), zVEC3(1, 0, 0), 2000, 0, 300);
    sim.level.Wall(zVEC3(18, 0, 0), zVEC3(-1, 0, 0), 2000, 0, 300);
    zCVob* vob = Character(zVEC3(1, 0, 0));
    Frames(1);
    // Reach 20; the walls 17 and 19 away by the fast length (15/16 along an axis).
    const float right = -(20.0f - 17.0f * 15.0f / 16.0f), left = 20.0f - 19.0f * 15.0f / 16.0f;
    EXPECT_NEAR(vob->GetWorldPosition().x, 1.0f + (right + left) * 0.5f, 0.05f);   // one side alone: -3.06
}

TEST_F(zCAIPlayerMoveTest, FrontAndBackWithOneSideIsNoSidePush)
{
    // By the corridor's reckoning each wall is within reach: 20 * 15/16 = 18.75 in front and
    // behind, and 15 * 15/16 = 14.06 at the side. The side wall alone would push by about -5.94,
    // so an unchanged x shows that the push was dropped.
    Ground();
    sim.level.Wall(zVEC3(0, 0, 20), zVEC3(0, 0, -1), 400, 0, 300);
    sim.level.Wall(zVEC3(0, 0, -20), zVEC3(0, 0, 1), 400, 0, 300);
    sim.level.Wall(zVEC3(15, 0, 0), zVEC3(-1, 0, 0), 400, 0, 300);
    zCVob* vob = Character(zVEC3(0.0f));
    Frames(1);
    EXPECT_NEAR(vob->GetWorldPosition().x, 0.0f, 0.01f);
}

TEST_F(zCAIPlayerMoveTest, WallAnglesStopOrSlideAndTurn)
{
    // The wall faces straight back along -z, so the heading is also the angle to its normal. Up to
    // 24.9 degrees the character counts as running head-on and stops without turning; at 45 it
    // slides along and is turned.
    struct { float heading; bool slides; } cases[] = { { 0.0f, false }, { 24.9f, false }, { 45.0f, true } };
    for (const auto& c : cases) {
        zCPlayerSim local;
        local.level.Ground(-2000, -2000, 2000, 2000);
        local.level.Wall(zVEC3(0, 0, 40), zVEC3(0, 0, -1), 2000, 0, 300);
        local.level.Compile();
        zCVob* vob = local.AddCharacter(zVEC3(0.0f), Heading(c.heading));
        local.ai->decide = nullptr;
        local.StartAni("S_RUN");
        std::vector<std::string> seen;
        zCAIPlayer::traceHook = [](const zCAIPlayer&, const zTEXT&) {};
        for (int i = 0; i < 3; i++)                             // the run's root moves from the second frame
            local.Frame(40.0f);
        const float turned = std::fabs(HeadingOf(vob) - c.heading);
        if (c.slides) {
            EXPECT_GT(turned, 0.0f);
            EXPECT_GT(local.ai->turnImpulseTime, 0.0f);
            // An impulse lasts 200 ms at most. Two of the three 40 ms frames come after the root
            // starts to move and use up 80, so no more than 120 may be left.
            EXPECT_LE(local.ai->turnImpulseTime + 80.0f, 200.0f);
        } else {
            EXPECT_EQ(local.ai->stopRequest, 1) << c.heading;
            EXPECT_NEAR(turned, 0.0f, 0.001f) << c.heading;
        }
    }
}

TEST_F(zCAIPlayerMoveTest, FullTurnImpulseTurns14To28Degrees)
{
    Ground();
    zCVob* vob = Character(zVEC3(0.0f));
    // Steps of 20 ms divide both durations evenly: 200 ms takes ten calls and 100 ms takes five.
    zframeClock.SetFrameTime(20.0f);
    for (const float q : { 0.0f, 1.0f }) {
        // Read anew in each pass, because the pass before has already turned the character.
        const float before = HeadingOf(vob);
        // The time falls from 200 ms at q 0 to 100 ms at q 1, and the angle from 28 to 14 degrees
        // with it, so both come to 0.14 degrees per ms on average.
        ai->turnImpulseTime = (2.0f - q) * 100.0f;
        ai->turnImpulseAxis = zVEC3(0, 1, 0);
        ai->turnImpulseSign = 1.0f;
        // Ends only because each call takes the frame time off turnImpulseTime.
        while (ai->turnImpulseTime > 0.0f)
            ai->ApplyTurnImpulse();
        EXPECT_NEAR(std::fabs(HeadingOf(vob) - before), 28.0f - 14.0f * q, 0.01f);
    }
}

TEST_F(zCAIPlayerMoveTest, InsideCornerStops)
{
    Ground();
    sim.level.Wall(zVEC3(0, 0, 20), zVEC3(0, 0, -1), 400, 0, 300);
    sim.level.Wall(zVEC3(15, 0, 0), zVEC3(-1, 0, 0), 400, 0, 300);
    // Heading 30 points between the two walls, 30 degrees off the normal of the front one and 60
    // off that of the side one. Sliding along either would lead into the other, so the character
    // stops and keeps its heading.
    zCVob* vob = Character(zVEC3(0.0f), Heading(30));
    sim.StartAni("S_RUN");
    const float heading = HeadingOf(vob);
    Frames(1);
    EXPECT_EQ(ai->stopRequest, 1);
    EXPECT_FLOAT_EQ(HeadingOf(vob), heading);
}

TEST_F(zCAIPlayerMoveTest, ProbesNeedACameraAndThinOutBeyond900)
{
    Ground();
    Character(zVEC3(0.0f));
    // Without an active camera the probes cast no rays at all, which the unchanged ray count
    // shows.
    zCRenderCamera::activeCam = nullptr;
    int before = ai->numRays;
    // No BeginFrame runs in this test, so the point the probes start from is filled in by hand.
    ai->centerPos = sim.player->GetWorldPosition();
    ai->ProbeWalls();
    EXPECT_EQ(ai->numRays, before);

    // About 1000 away, beyond the 900 limit, where only every second call probes: two of the four.
    // The count leaves open which call of a pair it is.
    sim.PlaceCamera(zVEC3(0, 100, -1000));
    int probing = 0;
    for (int i = 0; i < 4; i++) {
        before = ai->numRays;
        ai->ProbeWalls();
        probing += ai->numRays > before ? 1 : 0;
    }
    EXPECT_EQ(probing, 2);
}

// ---- ledges ----

namespace {

// A wall ahead, its face turned by `wallTurn` from facing the character,
// with a top of `topSlope` degrees, 150 high.
void LedgeLevel(zCSimLevel& level, float wallTurn, float topSlope)
{
    // Only adds geometry, so the caller still has to compile the level.
    level.Ground(-2000, -2000, 2000, 2000);
    const zVEC3 n = Heading(180.0f + wallTurn);                 // the face looks back at the character
    level.Wall(zVEC3(0, 0, 60), n, 400, 0, 150);
    const zVEC3 into = n.Negated();
    // Horizontal and at right angles to `into`. With wallTurn 0, `into` is (0, 0, 1) and `side` is
    // (1, 0, 0), so the front edge of the top runs from x 200 to -200 at z 60, right along the 400
    // wide wall.
    const zVEC3 side(into.z, 0, -into.x);
    const zVEC3 a = zVEC3(0, 150, 60) + side * 200.0f, b = zVEC3(0, 150, 60) - side * 200.0f;
    // The top is 300 deep, so its back edge is raised by tan(topSlope) * 300, about 357 for 50
    // degrees. The front edge stays at 150 whatever the slope.
    const float rise = std::tan(topSlope * kPi / 180.0f) * 300.0f;
    level.Quad(a, b, b + into * 300.0f + zVEC3(0, rise, 0), a + into * 300.0f + zVEC3(0, rise, 0), zVEC3(0, 1, 0));
}

} // namespace

TEST_F(zCAIPlayerMoveTest, LedgeWallsAndTops)
{
    // The first two rows accept a wall turned by up to 40 degrees with a flat top. The last two
    // each break one condition: a wall turned by 50, or a top too steep to hold.
    struct { float wallTurn, topSlope; int found; } cases[] = {
        { 0.0f, 0.0f, 1 }, { 40.0f, 0.0f, 1 }, { 50.0f, 0.0f, 0 }, { 0.0f, 50.0f, 0 },
    };
    for (const auto& c : cases) {
        zCPlayerSim local;
        LedgeLevel(local.level, c.wallTurn, c.topSlope);
        local.level.Compile();
        local.AddCharacter(zVEC3(0.0f), zVEC3(0, 0, 1));
        local.player->BeginMovement();
        local.ai->BeginFrame(local.player);
        EXPECT_EQ(local.ai->DetectLedge(1), c.found) << c.wallTurn << " " << c.topSlope;
        if (c.found) {
            EXPECT_NEAR(local.ai->ledgePos.y, 150.0f, 0.01f);
        }
        local.player->EndMovement();
    }
}

TEST_F(zCAIPlayerMoveTest, NoLedgeSearchUnderACeiling20AboveTheHead)
{
    LedgeLevel(sim.level, 0.0f, 0.0f);
    // Covers the character but ends at z 40, short of the wall at 60. The ledge itself is the flat
    // one that LedgeWallsAndTops finds, so the ceiling is what prevents the search.
    sim.level.Block(zVEC3(-100, 220, -100), zVEC3(100, 260, 40));
    Character(zVEC3(0.0f));
    Measure();
    const int rays = ai->numRays;
    EXPECT_EQ(ai->DetectLedge(0), 0);
    EXPECT_EQ(ai->numRays, rays + 1);                           // the ceiling ray only
    Close();
}

TEST_F(zCAIPlayerMoveTest, MidAirCollisionHangsOrStumbles)
{
    // The ledge is at 150 and the hands are 160 above the feet: 160 - 150 = 10 is close enough to
    // grab, while 220 - 150 = 70 is not.
    struct { float feetY; bool hangs; } cases[] = { { 0.0f, true }, { 60.0f, false } };  // hands 10 or 70 off
    for (const auto& c : cases) {
        zCPlayerSim local;
        LedgeLevel(local.level, 0.0f, 0.0f);
        local.level.Compile();
        local.AddCharacter(zVEC3(0, c.feetY, 0), zVEC3(0, 0, 1));
        local.StartAni("S_JUMP");
        local.model->ProcessAniFrame();                         // the jump's fly flag takes effect
        zCAIPlayer& a = *local.ai;
        // The stumble is allowed in both cases, so the first row also shows that a ledge within
        // reach comes before it.
        a.SetCollisionReaction(zAIPL_STUMBLE_REACTION, 1);
        local.player->BeginMovement();
        a.BeginFrame(local.player);
        // Set after BeginFrame, in place of a real jump into the wall: the character was in the
        // air and a collision waits for its reaction.
        a.prevMoveState = zMV_STATE_AIR;
        a.stateBits |= zAIPL_COLLISION_PENDING;
        // Only the hang returns 1. A stumble returns 0 although it starts T_OOPS, which is why the
        // animation is checked as well.
        EXPECT_EQ(a.ReactToCollision(), c.hangs ? 1 : 0) << c.feetY;
        EXPECT_EQ(local.model->IsAniActiveByName(c.hangs ? "S_HANG" : "T_OOPS"), 1) << c.feetY;
        local.player->EndMovement();
        if (c.hangs) {
            // Hanging moves the character until the midpoint of its hands lies on the ledge, which
            // closes the gap of 10.
            EXPECT_NEAR((a.GetHandsMidpoint() - a.ledgePos).Length(), 0.0f, 0.01f);
        }
    }
}

TEST_F(zCAIPlayerMoveTest, GroundCollisionWhileSlidingOnlyStops)
{
    Ground();
    Character(zVEC3(0.0f));
    sim.StartAni("S_STAND");
    ai->SetCollisionReaction(zAIPL_STUMBLE_REACTION, 1);
    Measure();
    // The slide is set up after Measure() and overrides the stumble, even though that reaction is
    // enabled above.
    sim.player->EnablePhysics(true);
    sim.player->rigidBody->SetMode(zPHY_RBMODE_SLIDE);
    ai->stateBits |= zAIPL_COLLISION_PENDING;
    EXPECT_EQ(ai->ReactToCollision(), 0);
    EXPECT_EQ(ai->stopRequest, 1);
    // Needed beside the return value, because a stumble would return 0 too.
    EXPECT_EQ(sim.model->IsAniActiveByName("T_OOPS"), 0);
    Close();
}

// ---- effects ----

// The shipped particle effects, loaded from a scratch root for as long as it lives.
class zCShippedEffects {
public:
    zCShippedEffects()
    {
        std::string text;
        for (const char* name : { "PFX_CLASSES.D", "PFX_WORLD.D" }) {
            std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/PFX/" + name, std::ios::binary);
            // The added line break keeps the last line of one script apart from the first of the
            // next. A file that can't be opened adds only that break and raises no error here.
            text += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) + "\n";
        }
        root.Put("ParticleFX.src", { 'P', 'F', 'X', '.', 'D', '\n' });
        root.Put("PFX.D", std::vector<uint8_t>(text.begin(), text.end()));
        zCParticleFX::InitSystem();
    }
    ~zCShippedEffects() { zCParticleFX::ShutdownSystem(); }

private:
    zCScratchRoot   root{ "skarbel-character-pfx" };
    zCClassRegistration effects{ zGetParticleFXClassList() };
};

TEST_F(zCAIPlayerMoveTest, DustRateFromTheBox)
{
    zCShippedEffects shipped;
    // Catches scripts that were not found or not parsed before the cases rely on the emitter.
    ASSERT_NE(zCParticleFX::FindEmitterProto("PFX_DUST"), nullptr);
    // In proportion to 16 for a width of 100, the other two would get 1.6 and 160. The expected 8
    // and 64 show that the rate is kept within limits.
    struct { float size; float rate; } cases[] = { { 100.0f, 16.0f }, { 10.0f, 8.0f }, { 1000.0f, 64.0f } };
    for (const auto& c : cases) {
        zCPlayerSim local;
        local.level.Ground(-2000, -2000, 2000, 2000);
        local.level.Compile();
        zCVob* vob = local.AddCharacter(zVEC3(0.0f), zVEC3(0, 0, 1));
        local.model->bbox3D = zAABB3D{ zVEC3(-c.size / 2, -100, -c.size / 2), zVEC3(c.size / 2, 100, c.size / 2) };
        // The box was changed after the character was added, so the vob and then the AI have to
        // take it over again before the frame begins.
        vob->UpdateBBoxFromVisual();
        local.ai->SetVob(vob);
        vob->BeginMovement();
        local.ai->BeginFrame(vob);
        local.ai->stateBits |= zAIPL_DUST_PENDING;
        local.ai->CreateEffects();
        vob->EndMovement();
        zCParticleFX* fx = nullptr;
        // The effect is looked for among the top-level vobs of the world. Each case has its own
        // world, so an effect of the case before can't be found by mistake.
        for (zCVobTreeNode* n = local.level.world.globalVobTree.GetFirstChild(); n; n = n->GetNextChild())
            if (n->GetVob() && n->GetVob()->visual && n->GetVob()->visual->visualKind == zVISUAL_KIND_PARTICLEFX)
                fx = static_cast<zCParticleFX*>(n->GetVob()->visual);
        ASSERT_NE(fx, nullptr) << c.size;
        EXPECT_FLOAT_EQ(fx->GetEmitter()->emitRate, c.rate) << c.size;
    }
}

TEST_F(zCAIPlayerMoveTest, NoEffectsWithoutEmitters)
{
    Ground();
    Character(zVEC3(0.0f));
    Measure();
    ai->stateBits |= zAIPL_DUST_PENDING;
    ai->CreateEffects();
    Close();
    // No effects are loaded here, so the dust can't be created and its request stays pending.
    EXPECT_NE(ai->stateBits & zAIPL_DUST_PENDING, 0);
}

// ---- bad input ----

TEST_F(zCAIPlayerMoveTest, NonFinitePlaceEndsTheFrame)
{
    Ground();
    zCVob* vob = Character(zVEC3(0.0f));
    sim.StartAni("S_RUN");
    // One NaN coordinate is enough. The frame must still close its movement bracket when it gives
    // up, and the second frame shows that this holds on repeated calls.
    vob->SetWorldPosition(zVEC3(std::nanf(""), 0.0f, 0.0f));
    Frames(2);
    EXPECT_FALSE(vob->IsInMovement());
    EXPECT_EQ(ai->frameInvalid, 1);
}

// No fixture, no world and no SetVob: these calls have to return without a vob, and the two
// queries answer 0.
TEST(zCAIPlayerUnbound, DoesNothing)
{
    zCAIPlayer ai;
    ai.DetectFloorAndWater();
    ai.CheckFallOrStep();
    ai.EndFrame();
    EXPECT_EQ(ai.HasRoomForward(), 0);
    EXPECT_EQ(ai.ReactToCollision(), 0);
    ai.StartStandAni();
}

// ---- the head check, pitch ----

TEST_F(zCAIPlayerMoveTest, LowCeilingDeflectsWhenSlopedElseStops)
{
    // The ceiling hangs at 150 over the character in both rows. A flat one stops it with kind 0, a
    // tilted one deflects it with kind 1 and no stop; the block is reported either way.
    struct { float degrees; int kind; int stop; } cases[] = { { 0.0f, 0, 1 }, { 45.0f, 1, 0 } };
    for (const auto& c : cases) {
        zCPlayerSim local;
        local.level.Ground(-2000, -2000, 2000, 2000);
        // A ceiling 150 above the floor over the character, tilted about x.
        const float t = std::tan(c.degrees * kPi / 180.0f) * 300.0f;
        local.level.Quad(zVEC3(-300, 150 - t, -300), zVEC3(300, 150 - t, -300), zVEC3(300, 150 + t, 300),
                         zVEC3(-300, 150 + t, 300), zVEC3(0, -1, 0));
        local.level.Compile();
        local.AddCharacter(zVEC3(0.0f), zVEC3(0, 0, 1));
        local.player->BeginMovement();
        local.ai->BeginFrame(local.player);
        local.ai->DetectFloorAndWater();
        EXPECT_EQ(local.ai->collisionKind, c.kind) << c.degrees;
        EXPECT_EQ(local.ai->stopRequest, c.stop) << c.degrees;
        EXPECT_NE(local.ai->stateBits & zAIPL_BLOCK_REPORTED, 0) << c.degrees;
        local.player->EndMovement();
    }
}

TEST_F(zCAIPlayerMoveTest, PitchStopsAt80Degrees)
{
    Ground();
    zCVob* vob = Character(zVEC3(0.0f));
    auto pitch = [&] { return std::asin(vob->GetWorldAtVector().y) * 180.0f / kPi; };
    // A turn about the own x axis by a positive angle lowers the at-vector.
    ai->PitchClamped(70.0f);
    EXPECT_NEAR(pitch(), -70.0f, 0.01f);
    // Requests beyond the limit are expected to end on it: 30 more from 70 down gives 80 down, and
    // turning back by 200 gives 80 up.
    ai->PitchClamped(30.0f);
    EXPECT_NEAR(pitch(), -80.0f, 0.01f);
    ai->PitchClamped(-200.0f);
    EXPECT_NEAR(pitch(), 80.0f, 0.01f);
}

TEST_F(zCAIPlayerMoveTest, BankMovesToItsTargetAndRolls)
{
    Ground();
    zCVob* vob = Character(zVEC3(0.0f));
    ai->bankFactor = 0.0f;
    ai->bankTarget = 1.0f;
    // Each frame adds 0.003 * 40 = 0.12, so the ninth reaches the target and the tenth shows that
    // it doesn't overshoot.
    for (int i = 0; i < 10; i++)
        ai->UpdateBank();                                       // 0.003 per ms, 40 ms frames
    EXPECT_FLOAT_EQ(ai->bankFactor, 1.0f);
    // The angle of the right vector above the horizon, 10 degrees at full bank. The check takes
    // its absolute value and leaves the side open.
    const float roll = 90.0f - std::acos(vob->GetWorldRightVector().y) * 180.0f / kPi;
    EXPECT_NEAR(std::fabs(roll), 10.0f, 0.01f);
}
