// ============================================================================
//  oAniCtrl_Human_Jump_test.cpp - standing jumps against ledges and walls,
//  the climbs, the ceiling, falls and landings, and the probe for a drop, on
//  levels built in code with the runner's human
// ============================================================================
#include "oAniCtrl_Human.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zSimHuman.h"
#include "zSimNpc.h"
#include "zSimPlayer.h"
#include "zTestSupport.h"
#include "zVob.h"
#include "zVobRigidBody.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using H = oCAniCtrl_Human;

class oCAniCtrlJumpTest : public ::testing::Test {
protected:
    zCWorldTestClasses classes;
    zCClassRegistration gameBase{ zGetGameBaseClassList() };
    zCClassRegistration character{ zGetCharacterClassList() };
    zCPlayerSim sim;
    zCHumanSimAI* ctrl = nullptr;
    zCSimNpc* npc = nullptr;

    oCAniCtrlJumpTest()
    {
        oCAniCtrl_Human::ResetStatics();
        zframeClock.Reset();
        zframeClock.SetFrameTime(40.0f);
    }
    ~oCAniCtrlJumpTest() override { oCAniCtrl_Human::ResetStatics(); }

    // Compiles the level and puts the human in it, its keys `keys`.
    void Human(const zVEC3& feet, void (*keys)(zCHumanSimAI&) = nullptr)
    {
        sim.level.Compile();
        sim.AddHuman(feet, zVEC3(0, 0, 1));
        ctrl = sim.human;
        npc = sim.humanNpc;
        ctrl->decide = keys;
    }
    // The frame's first measurements, as the movement frame makes them.
    void Measure()
    {
        sim.player->BeginMovement();
        ctrl->BeginFrame(sim.player);
        ctrl->DetectFloorAndWater();
        sim.player->EndMovement();
    }
    void Play(int row) { sim.model->StartAniInst(ctrl->GetAni(row), zCModel::zMDL_STARTANI_DEFAULT); }
    bool Active(const char* name) const { return sim.model->IsAniActiveByName(name) != 0; }
    // Runs frames until `until` holds (true) or `limit` frames passed (false).
    template <class F>
    bool RunUntil(F until, int limit = 200)
    {
        for (int i = 0; i < limit; i++) {
            sim.Frame(40.0f);
            if (until())
                return true;
        }
        return false;
    }
};

// The keys of the standing jumps: into the jump stand, then the jump.
void JumpKeys(zCHumanSimAI& ai)
{
    if (ai.IsInJumpStand())
        ai.JumpUpOrForward();
    else if (ai.IsInStandState() && ai.frame == 1)
        ai.model->StartAniInst(ai.GetAni(H::ANI_T_STAND_2_JUMPSTAND), zCModel::zMDL_STARTANI_DEFAULT);
}

// Forward at once and never stopping; no chasm stops the run.
void RunKeys(zCHumanSimAI& ai)
{
    ai.SetCollisionReaction(zAIPL_DETECT_CHASMS, 0);
    if (ai.frame == 1)
        ai.StartForward();
}

} // namespace

// ----------------------------------------------------------------------------
//  Standing jumps
// ----------------------------------------------------------------------------

// Each height strictly above its limit (step 70, middle 105, high 200 for
// the 200 high figure) takes the next jump.
TEST_F(oCAniCtrlJumpTest, LedgeHeightsChooseTheJumpStrictlyAboveEachLimit)
{
    const struct {
        float height;
        int result;
        const char* started;
    } cases[] = { { 70, 4, "T_JUMPSTAND_2_JUMP" },       { 71, 1, "T_JUMPSTAND_2_JUMPUPLOW" },
                  { 105, 1, "T_JUMPSTAND_2_JUMPUPLOW" }, { 106, 2, "T_JUMPSTAND_2_JUMPUPMID" },
                  { 200, 2, "T_JUMPSTAND_2_JUMPUPMID" }, { 201, 3, "T_JUMPSTAND_2_JUMPUP" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        zCPlayerSim local;
        local.level.Ground(-2000, -2000, 2000, 2000);
        local.level.Block(zVEC3(-300, -10, 60), zVEC3(300, c.height, 400));
        local.level.Compile();
        local.AddHuman(zVEC3(0.0f), zVEC3(0, 0, 1));
        zCHumanSimAI& ai = *local.human;
        local.model->StartAniInst(ai.GetAni(H::ANI_S_JUMPSTAND), zCModel::zMDL_STARTANI_DEFAULT);
        ai.BeginFrame(local.player);
        ASSERT_FLOAT_EQ(ai.feetY, 0.0f);
        EXPECT_EQ(ai.JumpUpOrForward(), c.result);
        EXPECT_TRUE(local.model->IsAniActiveByName(c.started));
        EXPECT_EQ(ai.ledgeFound, c.result == 4 ? 0 : 1);
        EXPECT_FLOAT_EQ(ai.ledgePos.y, c.height);
    }
}

// A wall too high for a ledge: straight up with 50 of headroom, not at all with 49.
TEST_F(oCAniCtrlJumpTest, AWallWithoutALedgeJumpsUpOnlyWithTheHeadroom)
{
    for (const float headroom : { 50.0f, 49.0f }) {
        SCOPED_TRACE(headroom);
        zCPlayerSim local;
        local.level.Ground(-2000, -2000, 2000, 2000);
        local.level.Block(zVEC3(-300, -10, 60), zVEC3(300, 1000, 400));
        // A ceiling slab short of the wall; the ceiling measures 0.5 below its face.
        local.level.Block(zVEC3(-300, 200.5f + headroom, -300), zVEC3(300, 300, 50));
        local.level.Compile();
        local.AddHuman(zVEC3(0.0f), zVEC3(0, 0, 1));
        zCHumanSimAI& ai = *local.human;
        local.model->StartAniInst(ai.GetAni(H::ANI_S_JUMPSTAND), zCModel::zMDL_STARTANI_DEFAULT);
        local.player->BeginMovement();
        ai.BeginFrame(local.player);
        ai.DetectFloorAndWater();
        local.player->EndMovement();
        ASSERT_FLOAT_EQ(ai.ceilingY - ai.headY, headroom);
        EXPECT_EQ(ai.JumpUpOrForward(), headroom >= 50.0f ? 3 : 0);
        EXPECT_EQ(local.model->IsAniActiveByName("T_JUMPSTAND_2_JUMPUP") != 0, headroom >= 50.0f);
        EXPECT_EQ(ai.ledgeFound, 0);
    }
}

// The middle climb: lifted by the loop at the climb speed of the figure's
// root rise, then put with its hands on the ledge, facing into it; the
// climb's last motion stands it on the ledge.
TEST_F(oCAniCtrlJumpTest, TheMiddleClimbPutsTheHandsOnTheLedgeAndEndsOnIt)
{
    sim.level.Ground(-2000, -2000, 2000, 2000);
    sim.level.Block(zVEC3(-300, -10, 60), zVEC3(300, 150, 400));
    Human(zVEC3(0.0f), JumpKeys);
    ASSERT_TRUE(RunUntil([&] { return ctrl->climbPhase == 1; }));
    // The figure's climb rises 160 at its root; the loop lasts 400 ms.
    EXPECT_NEAR(ctrl->climbSpeed, -((160.0f * 1.2f - (150.0f - ctrl->floorY)) / 400.0f), 1e-5f);
    EXPECT_EQ(sim.player->cdStatic, 0);                     // the climb passes through the ledge's edge
    ASSERT_TRUE(RunUntil([&] { return ctrl->climbPhase == 2; }));
    EXPECT_NEAR((ctrl->GetHandsMidpoint() - ctrl->ledgePos).Length(), 0.0f, 0.01f);
    EXPECT_NEAR(ctrl->ledgePos.z, 60.0f, 0.01f);
    ASSERT_TRUE(RunUntil([&] { return ctrl->IsInStandState() != 0; }));
    RunUntil([] { return false; }, 2);
    EXPECT_NEAR(sim.player->GetWorldPosition().y, 150.5f + 100.0f, 0.01f);   // the feet on the ledge
    EXPECT_GT(sim.player->GetWorldPosition().z, 60.0f);
}

// A climb loop of no length (a model script's frame rate of 0) gives no
// lift and a warning, not a speed that is not a number.
TEST_F(oCAniCtrlJumpTest, AClimbLoopWithoutLengthLiftsNothing)
{
    sim.level.Ground(-2000, -2000, 2000, 2000);
    sim.level.Block(zVEC3(-300, -10, 60), zVEC3(300, 150, 400));
    Human(zVEC3(0.0f), JumpKeys);
    zCModelAni* loop = ctrl->GetAni(H::ANI_S_JUMPUPMID)->protoAni;
    const float fps = loop->fpsRate;
    loop->fpsRate = 0.0f;
    zCLogRecorder log;
    EXPECT_EQ(ctrl->GetClimbSpeed(H::ANI_T_JUMPSTAND_2_JUMPUPMID, H::ANI_S_JUMPUPMID, H::ANI_T_JUMPUPMID_2_STAND, 1.2f),
              0.0f);
    EXPECT_TRUE(log.Contains("S_JUMPUPMID has no length"));
    loop->fpsRate = fps;
}

// The low climb puts the feet on the ledge.
TEST_F(oCAniCtrlJumpTest, TheLowClimbPutsTheFeetOnTheLedge)
{
    sim.level.Ground(-2000, -2000, 2000, 2000);
    sim.level.Block(zVEC3(-300, -10, 60), zVEC3(300, 90, 400));
    Human(zVEC3(0.0f), JumpKeys);
    ASSERT_TRUE(RunUntil([&] { return ctrl->climbPhase == 2; }));
    EXPECT_NEAR((ctrl->GetFeetMidpoint() - ctrl->ledgePos).Length(), 0.0f, 0.01f);
    ASSERT_TRUE(RunUntil([&] { return ctrl->IsInStandState() != 0; }));
    RunUntil([] { return false; }, 2);
    EXPECT_NEAR(sim.player->GetWorldPosition().y, 90.5f + 100.0f, 0.01f);
}

// Rising in the jump up with the head above the ceiling (the collision
// lets it through): the body stops and the head is put 4 below the
// ceiling. Falling, the jump turns into the fall down.
TEST_F(oCAniCtrlJumpTest, AJumpUpWithTheHeadThroughTheCeilingStopsItFourBelow)
{
    sim.level.Ground(-2000, -2000, 2000, 2000);
    Human(zVEC3(0.0f));
    Play(H::ANI_S_JUMPUP);
    Measure();
    ctrl->UpdateJump();                                     // the push off
    ASSERT_TRUE(sim.player->physicsEnabled);
    EXPECT_GT(sim.player->rigidBody->force.y, 0.0f);
    Measure();
    ctrl->velocity.y = 300.0f;
    ctrl->ceilingY = ctrl->headY - 10.0f;
    const float y = sim.player->GetWorldPosition().y;
    ctrl->UpdateJump();
    EXPECT_NEAR(sim.player->GetWorldPosition().y, y - 14.0f, 0.01f);
    EXPECT_EQ(sim.player->rigidBody->velocity.y, 0.0f);
    EXPECT_FALSE(Active("T_JUMPUP_2_FALLDN"));

    ctrl->velocity.y = -10.0f;
    ctrl->feetY = ctrl->floorY + 50.0f;
    ctrl->UpdateJump();
    EXPECT_TRUE(Active("T_JUMPUP_2_FALLDN"));
}

// The forward jump: in the air it flies on with its velocity, on the ground
// it lands, with the feet in deep water it falls in; the jump from the jump
// stand lands only late in its way down; a flying jump falls from 350 on.
TEST_F(oCAniCtrlJumpTest, AForwardJumpFliesOnLandsOrFallsIntoTheWater)
{
    sim.level.Ground(-2000, -2000, 2000, 2000);
    Human(zVEC3(0, 100, 0));
    Play(H::ANI_S_JUMP);
    Measure();
    ctrl->velocity = zVEC3(0, 50, 300);
    ctrl->UpdateForwardJump();                              // 100 over the ground
    EXPECT_TRUE(sim.player->physicsEnabled);
    EXPECT_FLOAT_EQ(sim.player->rigidBody->velocity.z, 300.0f);
    ctrl->waterLevel = 2;
    ctrl->waterY = ctrl->feetY;
    ctrl->UpdateForwardJump();
    EXPECT_TRUE(Active("T_JUMP_2_FALLDN"));

    Play(H::ANI_S_JUMP);
    sim.model->isFlying = 1;
    for (const float fall : { 349.0f, 350.0f }) {
        ctrl->fallDistance = fall;
        ctrl->UpdateJump();
        EXPECT_EQ(Active("S_FALLDN"), fall >= 350.0f) << fall;
    }

    sim.player->EnablePhysics(false);
    sim.player->SetWorldPosition(zVEC3(0, 100, 0));
    for (const float progress : { 0.5f, 0.8f }) {
        Play(H::ANI_T_JUMPSTAND_2_JUMP);
        zCModelAniInst* jump = ctrl->GetAni(H::ANI_T_JUMPSTAND_2_JUMP);
        jump->actFrame = progress * float(jump->protoAni->numFrames);
        Measure();
        ctrl->velocity.y = -10.0f;
        ctrl->UpdateJump();
        EXPECT_EQ(Active("T_JUMP_2_STAND"), progress > 0.7f) << progress;
        EXPECT_NEAR(sim.player->GetWorldPosition().y, 100.5f, 0.01f);   // held at the floor
    }
    Play(H::ANI_S_JUMP);
    Measure();
    ctrl->UpdateForwardJump();                              // on the ground
    EXPECT_TRUE(Active("T_JUMP_2_STAND"));
}

// ----------------------------------------------------------------------------
//  Falls
// ----------------------------------------------------------------------------

// Off a cliff of 150: the fall down lands through T_FALLDN_2_STAND without
// damage; off 400: after 200 of fall with no ground near it falls (the
// transition made to fly and move), lands fallen and takes the damage of
// the whole fall.
TEST_F(oCAniCtrlJumpTest, FallsLandWithoutDamageBefore200AndFallenWithTheDamageAfter)
{
    for (const float height : { 150.0f, 400.0f }) {
        SCOPED_TRACE(height);
        zCPlayerSim local;
        local.level.Ground(-2000, -2000, 2000, 2000);
        local.level.Block(zVEC3(-300, -10, -400), zVEC3(300, height, 100));
        local.level.Compile();
        local.AddHuman(zVEC3(0, height, 0), zVEC3(0, 0, 1));
        local.human->decide = RunKeys;
        bool landedStanding = false, fell = false;
        for (int i = 0; i < 120; i++) {
            local.Frame(40.0f);
            landedStanding |= local.model->IsAniActiveByName("T_FALLDN_2_STAND") != 0;
            fell |= local.model->IsAniActiveByName("T_FALLDN_2_FALL") != 0;
        }
        EXPECT_EQ(landedStanding, height < 200.0f);
        EXPECT_EQ(fell, height > 200.0f);
        if (height < 200.0f) {
            EXPECT_TRUE(local.humanNpc->fallDamages.empty());
            EXPECT_NEAR(local.human->feetY, 0.5f, 0.01f);
            continue;
        }
        const zCModelAni* fall = local.model->GetAniInst("T_FALLDN_2_FALL")->protoAni;
        EXPECT_EQ(fall->aniFlags & (zCModelAni::zMDL_ANIFLAG_MOVE | zCModelAni::zMDL_ANIFLAG_FLY),
                  zCModelAni::zMDL_ANIFLAG_MOVE | zCModelAni::zMDL_ANIFLAG_FLY);
        ASSERT_EQ(local.humanNpc->fallDamages.size(), 1u);
        EXPECT_NEAR(local.humanNpc->fallDamages[0], 400.0f, 40.0f);
        EXPECT_TRUE(local.model->IsAniActiveByName("S_FALLEN"));
        EXPECT_EQ(local.humanNpc->torchAni.empty(), false);  // the torch went away in the fall down
        EXPECT_EQ(local.humanNpc->torchAni.back(), 0);
    }
}

// Into water 300 deep from 400 up: the fall down turns into a dive once
// the head is under; no fall, no damage.
TEST_F(oCAniCtrlJumpTest, AFallIntoDeepWaterDivesWithoutDamage)
{
    sim.level.Ground(-2000, -2000, 2000, 2000, -300);
    sim.level.Block(zVEC3(-300, -310, -400), zVEC3(300, 400, 100));
    sim.level.WaterSurface(-2000, 100, 2000, 2000, 0);
    Human(zVEC3(0, 400, 0), RunKeys);
    ASSERT_TRUE(RunUntil([&] { return Active("T_FALLDN_2_DIVE"); }));
    EXPECT_LT(ctrl->headY, ctrl->waterY);
    EXPECT_EQ(ctrl->walkMode, H::WALKMODE_DIVE);
    EXPECT_FALSE(sim.player->physicsEnabled);
    RunUntil([] { return false; }, 20);
    EXPECT_TRUE(npc->fallDamages.empty());
    EXPECT_FALSE(Active("T_FALLDN_2_FALL"));
}

// ----------------------------------------------------------------------------
//  The drop ahead
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlJumpTest, ProbeGroundFindsTheDropAndItsFaceNotFlatGroundOrAWall)
{
    // A platform 300 high ending at z 100, and a wall to the side at x 100.
    sim.level.Ground(-2000, -2000, 2000, 2000);
    sim.level.Block(zVEC3(-300, -10, -400), zVEC3(100, 300, 100));
    sim.level.Block(zVEC3(100, -10, -400), zVEC3(200, 1000, 100));
    Human(zVEC3(0, 300, 0));
    Measure();
    const zVEC3 start = sim.player->GetWorldPosition();
    const struct {
        zVEC3 dir;
        int drop;
    } cases[] = { { zVEC3(0, 0, 50), 0 },           // flat ground
                  { zVEC3(0, 0, 150), 1 },          // over the edge
                  { zVEC3(150, 0, 0), 0 },          // into the wall
                  { zVEC3(0, 40, 150), 1 } };       // the height of the direction counts for nothing
    for (const auto& c : cases) {
        zVEC3 face(-1.0f);
        EXPECT_EQ(ctrl->ProbeGroundAt(start, c.dir, face), c.drop) << c.dir.x << " " << c.dir.z;
        if (c.drop) {
            EXPECT_NEAR(face.z, 100.0f, 0.01f);         // the cliff's face
            EXPECT_NEAR(face.y, ctrl->feetY - 100.0f, 0.01f);
        } else {
            EXPECT_EQ(face.z, -1.0f);
        }
    }
}
