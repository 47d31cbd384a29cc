// ============================================================================
//  oAniCtrl_Human_Moves_test.cpp - standing, stopping at the foot-down
//  moments, turning, camera keys, the head and death
// ============================================================================
#include "oAniCtrl_HumanTest.h"

#include "winInput.h"
#include "zFrameClock.h"

#include <cmath>
#include <cstring>

namespace {

using H = oCAniCtrl_Human;

const std::vector<std::string> kKit = {
    "S_RUN", "T_RUN_2_RUNL", "T_RUNL_2_RUN", "S_RUNL", "T_RUNR_2_RUN", "T_RUNTURNL", "T_RUNTURNR",
    "T_RUNSTRAFEL", "S_WALK", "S_LOOK", "S_DEAD", "T_DEADB", "S_HANG", "T_HANG_2_FALLDN", "S_SITF",
    "T_SITF_2_STAND", "S_JUMPSTAND", "T_JUMPSTAND_2_JUMP", "T_JUMPSTAND_2_JUMPUP", "T_1HATTACKL", "S_1HRUN", "S_1HRUNL" };

// Fixture that binds the kit and starts the stand of the current walk mode, so the first call of a
// test acts on a standing character.
class oCAniCtrlMovesTest : public oCAniCtrlTest {
protected:
    oCAniCtrlMovesTest()
    {
        Bind(kKit);
        Start(H::CUR_WALK + H::STEM_S);
    }
    void Start(int row) { model->StartAniInst(ctrl->GetAni(row), zCModel::zMDL_STARTANI_DEFAULT); }
    std::string Newest() const { return oNewestAniName(model); }
    // Gives the heading in degrees from the at vector. 0 looks along +z and positive angles turn
    // toward +x, so (1, 0, 0) gives atan2(1, 0), which is 90. The result lies between -180 and
    // 180.
    float Heading() const
    {
        const zVEC3 at = npc->GetWorldAtVector();
        return std::atan2(at.x, at.z) * 57.29578f;
    }
};

// ----------------------------------------------------------------------------
//  Stopping
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlMovesTest, GoToStandStopsOnlyAtTheFootDownMoments)
{
    // The left stop serves both ends of the loop (0.1 and 0.9), the right stop its middle (0.5).
    // At 0.2 and 0.7 GoToStand starts nothing, so the run loop itself is still the newest ani.
    const struct {
        float progress;
        const char* started;
    } cases[] = { { 0.1f, "T_RUNL_2_RUN" }, { 0.2f, "S_RUNL" }, { 0.5f, "T_RUNR_2_RUN" }, { 0.7f, "S_RUNL" },
                  { 0.9f, "T_RUNL_2_RUN" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        // The loop is started afresh for each case, because the case before may have replaced it
        // with a stop transition.
        Start(H::CUR_WALK + H::STEM_FWDL);
        ctrl->GetAni(H::CUR_WALK + H::STEM_FWDL)->actFrame = c.progress * 10.0f;   // 10 frames
        ctrl->GoToStand();
        EXPECT_EQ(Newest(), c.started);
    }
}

TEST_F(oCAniCtrlMovesTest, CountedStepsWalkWholeCyclesAndEndWithTheLeftStop)
{
    int steps = 3;
    // WalkForwardSteps takes the count by reference and lowers it as the loop passes; the while
    // condition below depends on that. This first call starts the run loop.
    ctrl->WalkForwardSteps(steps);
    zCModelAniInst* loop = ctrl->GetAni(H::CUR_WALK + H::STEM_FWDL);
    EXPECT_EQ(Newest(), "S_RUNL");
    int cycles = 0;
    // The bound of 10 ends the loop even if the count does not fall, and the check for 3 cycles
    // then fails instead of the test hanging.
    while (steps > 0 && cycles < 10) {
        // One cycle is played by hand: a call with the loop at frame 5, then one at frame 9.5 near
        // its end. No model frames are processed in between.
        loop->actFrame = 5.0f;
        ctrl->WalkForwardSteps(steps);
        loop->actFrame = 9.5f;
        ctrl->WalkForwardSteps(steps);
        cycles++;
    }
    EXPECT_EQ(cycles, 3);
    EXPECT_EQ(Newest(), "T_RUNL_2_RUN");
    // A further call after the last step must leave the count at 0 and not take it below.
    ctrl->WalkForwardSteps(steps);
    EXPECT_EQ(steps, 0);
}

TEST_F(oCAniCtrlMovesTest, StandingUpFromASeatLinksTheTransitionToTheStand)
{
    model->StartAni("S_SITF", 0);
    ctrl->StandUp();
    EXPECT_EQ(Newest(), "T_SITF_2_STAND");
    // The link is checked on the instance: nextAni must be the very handle held in the current
    // stand row, so the model goes on into that stand when the transition ends.
    EXPECT_EQ(model->GetAniInst("T_SITF_2_STAND")->nextAni, ctrl->GetAni(H::CUR_WALK + H::STEM_S));
}

// ----------------------------------------------------------------------------
//  Turning
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlMovesTest, TurnScalesByFrameTimeAndSlowsInJumpsAndSideAttacks)
{
    zframeClock.frameTimeFloat = 40.0f;
    // A rate of 1 over a frame time of 40 turns 6 degrees, or 0.15 per unit of frame time. The
    // second argument 1 also starts the turn animation; later calls pass 0 to leave the playing
    // ani alone.
    EXPECT_FLOAT_EQ(ctrl->Turn(1.0f, 1), 6.0f);
    EXPECT_EQ(Newest(), "T_RUNTURNR");
    EXPECT_NEAR(Heading(), 6.0f, 1e-3f);

    model->StartAni("T_JUMPSTAND_2_JUMP", 0);
    // In the jump a third of the 6 degrees remains, which is 2.
    EXPECT_FLOAT_EQ(ctrl->Turn(1.0f, 0), 6.0f * 0.33333334f);
    // The attack is put into the CUR_ATTACKL row by hand, so that the playing T_1HATTACKL counts
    // as the side attack. The turn is then halved, from -6 to -3 degrees.
    ctrl->Slot(H::CUR_ATTACKL) = model->GetAniInst("T_1HATTACKL");
    model->StartAni("T_1HATTACKL", 0);
    EXPECT_FLOAT_EQ(ctrl->Turn(-1.0f, 0), -3.0f);

    // The switch off: no turn, but the animation still starts.
    Start(H::CUR_WALK + H::STEM_S);
    // The switch is static and stays 0 for the rest of this test, so the lean checks below also
    // show that bankTarget is set while turning is off.
    H::turningEnabled = 0;
    EXPECT_EQ(ctrl->Turn(-1.0f, 1), 0.0f);
    EXPECT_EQ(Newest(), "T_RUNTURNL");

    // Running, the body leans against the rate.
    Start(H::CUR_WALK + H::STEM_FWDL);
    ctrl->Turn(0.5f, 0);
    EXPECT_EQ(ctrl->bankTarget, -0.5f);
    // Strafing clears the lean: bankTarget goes from the -0.5 left by the run back to 0.
    Start(H::CUR_WALK + H::STEM_STRAFEL);
    EXPECT_EQ(ctrl->Turn(0.5f, 0), 0.0f);
    EXPECT_EQ(ctrl->bankTarget, 0.0f);
}

TEST_F(oCAniCtrlMovesTest, TurnInPlacePlaysTheLeftTurnBothWaysAndNotWhileSeated)
{
    zframeClock.frameTimeFloat = 40.0f;
    // The whole angle is applied in one call, unlike Turn, which scales a rate by the frame time.
    ctrl->TurnInPlace(-30.0f);
    EXPECT_EQ(Newest(), "T_RUNTURNL");
    EXPECT_NEAR(Heading(), -30.0f, 1e-3f);
    model->StartAni("S_SITF", 0);
    // Seated, the call changes neither the heading nor the ani, so the -30 degrees of the first
    // turn still stand.
    ctrl->TurnInPlace(20.0f);
    EXPECT_NEAR(Heading(), -30.0f, 1e-3f);
    EXPECT_EQ(Newest(), "S_SITF");
}

// ----------------------------------------------------------------------------
//  Camera keys and the head
// ----------------------------------------------------------------------------

std::vector<int> s_cameraEvents;

TEST_F(oCAniCtrlMovesTest, CameraKeysReportTheirEventsAltChangingTheSideways)
{
    // The lambda captures nothing and therefore writes to a vector at namespace scope.
    H::cameraEventHook = [](int code) { s_cameraEvents.push_back(code); };
    // The vectors are compared whole, so the order and repeats of events count: 0x126 together
    // with 0x12 must give 2, 32, 2. Key 0x125 gives 128 alone but 8 when 0x112 is held.
    const struct {
        std::vector<int> keys;
        std::vector<int> events;
    } cases[] = { { { 0x126 }, { 2 } }, { { 0x12, 0x126 }, { 2, 32, 2 } }, { { 0x125 }, { 128 } },
                  { { 0x112, 0x125 }, { 8 } }, { { 0x12, 0x127 }, { 16 } }, { { 0x128 }, { 4 } },
                  { { 'A' }, { 32 } }, { { 'Y' }, { 64 } } };
    for (const auto& c : cases) {
        // WinKeyState is global. Each case clears it so that keys of the case before do not count,
        // and the last clear keeps them out of later tests.
        std::memset(WinKeyState, 0, sizeof(WinKeyState));
        for (int k : c.keys)
            WinKeyState[k] = 1;
        s_cameraEvents.clear();
        ctrl->SendCameraKeyEvents();
        EXPECT_EQ(s_cameraEvents, c.events) << c.keys.back();
    }
    std::memset(WinKeyState, 0, sizeof(WinKeyState));
}

TEST_F(oCAniCtrlMovesTest, HeadTurnsByTheAnglesToTheTargetClampedAndLooksAheadWhenAttacking)
{
    zCModelAniInst* look = ctrl->GetAni(H::ANI_S_LOOK);
    ASSERT_NE(look, nullptr);
    // Nothing is set on the target, because the angles are read from npc->angles. With both at 0
    // the head is centred at 0.5, 0.5.
    oCVob target;
    ctrl->TurnHeadTowards(&target);
    EXPECT_FLOAT_EQ(look->combineX, 0.5f);
    EXPECT_FLOAT_EQ(look->combineY, 0.5f);
    // The two axes run opposite ways: a positive first angle raises combineX to its limit 1, a
    // positive second one lowers combineY to its limit 0.
    npc->angles[0] = 90.0f;
    npc->angles[1] = 45.0f;
    ctrl->TurnHeadTowards(&target);
    EXPECT_FLOAT_EQ(look->combineX, 1.0f);
    EXPECT_FLOAT_EQ(look->combineY, 0.0f);
    // In this program state the look ani is stopped and the stored look goes back to the centre,
    // which is where the next step starts from.
    npc->programState = 3;
    ctrl->TurnHeadTowards(&target);
    EXPECT_FALSE(look->IsActive());
    EXPECT_EQ(ctrl->lookX, 0.5f);
    // From the centre, 0.5 + 0.8 = 1.3 is clamped to 1, and the second value is subtracted: 0.5 -
    // (-0.2) = 0.7.
    ctrl->TurnHeadBy(0.8f, -0.2f);
    EXPECT_FLOAT_EQ(look->combineX, 1.0f);
    EXPECT_FLOAT_EQ(look->combineY, 0.7f);
}

// ----------------------------------------------------------------------------
//  Death
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlMovesTest, DeathIsDecidedByWhatTheCharacterPlays)
{
    npc->hitPoints = 0;
    // A pending command, so that the empty list checked further down shows that CheckDeath cleared
    // it.
    npc->commands = { "X" };
    EXPECT_EQ(ctrl->CheckDeath(), 1);
    EXPECT_EQ(npc->deaths, 1);
    EXPECT_EQ(Newest(), "T_DEADB");
    EXPECT_EQ(ctrl->CheckDeath(), 0);       // the dying animation runs

    // Set awake first, so that the sleeping mode checked below must come from the call. With
    // S_DEAD playing, this call raises deaths from 1 to 2.
    npc->sleepMode = zVOB_AWAKE;
    Start(H::ANI_S_DEAD);
    EXPECT_EQ(ctrl->CheckDeath(), 1);
    EXPECT_TRUE(npc->commands.empty());
    EXPECT_EQ(npc->sleepMode, zVOB_SLEEPING);
    npc->programState = 1;
    EXPECT_EQ(ctrl->CheckDeath(), 1);
    EXPECT_EQ(npc->deaths, 2);              // in the "DEAD" state no second Die

    // A hanging character without hit points first lets go of the ledge; the call returns 0
    // although hitPoints is 0.
    Start(H::ANI_S_HANG);
    EXPECT_EQ(ctrl->CheckDeath(), 0);
    EXPECT_EQ(Newest(), "T_HANG_2_FALLDN");

    npc->hitPoints = 5;
    EXPECT_EQ(ctrl->CheckDeath(), 0);
}

// ----------------------------------------------------------------------------
//  Standing jumps without a ledge
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlMovesTest, AStandingJumpWithoutALedgeGoesForwardUnlessWadingThenUpWithHeadroom)
{
    EXPECT_EQ(ctrl->JumpUpOrForward(), 0);                  // not in the jump stand
    // On dry ground the jump goes forward even with no headroom. At water level 1 it goes up if
    // the headroom exceeds the 40 set below: 50 does, while 10 leaves the jump stand playing and
    // returns 0.
    const struct {
        int waterLevel;
        float headroom;
        int result;
        const char* started;
    } cases[] = { { 0, 0.0f, 4, "T_JUMPSTAND_2_JUMP" }, { 1, 50.0f, 3, "T_JUMPSTAND_2_JUMPUP" }, { 1, 10.0f, 0, "S_JUMPSTAND" } };
    for (const auto& c : cases) {
        Start(H::ANI_S_JUMPSTAND);
        ctrl->waterLevel = c.waterLevel;
        ctrl->headY = 180.0f;
        ctrl->ceilingY = 180.0f + c.headroom;
        ctrl->jumpUpHeadroom = 40.0f;
        EXPECT_EQ(ctrl->JumpUpOrForward(), c.result) << c.waterLevel << " " << c.headroom;
        EXPECT_EQ(Newest(), c.started);
    }
}

// ----------------------------------------------------------------------------
//  The dive timer
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlMovesTest, DiversLoseTheFirstHitPointAtTheLimitThenOneASecondAndNeverWithoutALimit)
{
    zframeClock.frameTimeFloat = 40.0f;
    // At 40 ms a frame, 20 s are 500 frames and one second is 25. Losses fall on frames 500, 525
    // and so on up to 750, which makes 11. Limits of -1000 and 0 both mean no limit, and the
    // display then shows 0.
    const struct {
        float diveSeconds;
        int lostIn30s;
        int display;
    } cases[] = { { 20.0f, 11, 2 }, { -1000.0f, 0, 0 }, { 0.0f, 0, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diveSeconds);
        npc->hitPoints = 100;
        // Leaving mode 5 before the limit is set makes each case enter the dive anew with its own
        // time.
        ctrl->SetWalkMode(0);
        ctrl->SetSwimDiveTime(0.0f, c.diveSeconds);
        ctrl->SetWalkMode(5);
        EXPECT_EQ(ctrl->GetDiveTimeDisplay(), c.display);
        // -1 means that no loss has been seen yet; after the first loss the frame number is kept.
        int firstLossFrame = -1;
        for (int frame = 1; frame <= 750; frame++) {        // 30 s
            ctrl->UpdateSwimDiveTimer();
            if (firstLossFrame < 0 && npc->hitPoints < 100)
                firstLossFrame = frame;
        }
        EXPECT_EQ(100 - npc->hitPoints, c.lostIn30s);
        if (c.lostIn30s) {
            EXPECT_EQ(firstLossFrame, 500);                  // 20 s
        }
    }
    // A swimmer without a limit never dives.
    ctrl->SetWalkMode(4);
    // 100 frames are 4 s. The limits are still the zeros set by the last case.
    for (int i = 0; i < 100; i++)
        ctrl->UpdateSwimDiveTimer();
    EXPECT_EQ(ctrl->walkMode, 4);
}

} // namespace
