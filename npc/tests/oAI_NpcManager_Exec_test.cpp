// ============================================================================
//  oAI_NpcManager_Exec_test.cpp - the executors of weapons, walk modes,
//  states, waits, turns, looks and pointing on an NPC standing on a figure of
//  named animations; following and fleeing in a level
// ============================================================================
#include "oNpcMoveKit.h"

#include "oWorldClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const std::vector<oTFigureAni>& StandFigureAnis()
{
    static const std::vector<oTFigureAni> anis = {
        { "S_RUN", "S_RUN" }, { "S_WALK", "S_WALK" }, { "S_SNEAK", "S_SNEAK" },
        { "T_RUN_2_WALK", "S_WALK", 5 }, { "T_WALK_2_RUN", "S_RUN", 5 }, { "T_RUN_2_SNEAK", "S_SNEAK", 5 },
        { "T_SNEAK_2_RUN", "S_RUN", 5 },
        { "T_RUNTURNL", "T_RUNTURNL", 10, 20 }, { "S_POINT", "S_POINT", 10, 2 }, { "S_LOOK", "S_LOOK", 10, 3 },
        { "S_LEAN", "S_LEAN" },
    };
    return anis;
}

class NpcExec : public ::testing::Test {
protected:
    NpcExec()
    {
        npc = std::make_unique<oCNpc>();
        npc->block.attribute[NPC_ATR_HITPOINTS] = 10;
        npc->SetVisual(oMakeFigure(StandFigureAnis()));          // the NPC's to release
        npc->CreateHumanAI();
        npc->humanAI->StartStandAni();
        m = npc->CreateNpcManager();
    }
    ~NpcExec() override { oCNpcStateMachine::clockOverride = nullptr; }

    int Queue(int type, float value1 = 0.0f)
    {
        auto* c = new oCAI_NpcCommand(type);
        c->value1.f = value1;
        return m->AppendNpcCommand(c);
    }
    oCAI_NpcCommand* Command(int id) { return static_cast<oCAI_NpcCommand*>(m->FindCommand(id)); }
    void Frame(float ms = 40.0f)
    {
        zframeClock.frameTime = uint32_t(ms);
        zframeClock.SetFrameTime(ms);
        m->ProcessCommands();
        npc->GetModel()->ProcessAniFrame();
    }
    int RunOut(int limit = 100, float ms = 40.0f)
    {
        for (int i = 1; i <= limit; ++i) {
            Frame(ms);
            if (oCNpcMoveWorld::Idle(npc.get()))
                return i;
        }
        return -1;
    }
    bool Active(const char* name) { return npc->GetModel()->IsAniActiveByName(name) != 0; }
    float Heading() const
    {
        const zVEC3 at = npc->GetWorldAtVector();
        return std::atan2(at.x, at.z) * 57.2957795f;
    }

    oTNpcMoveClasses classes;
    zCLogRecorder   log;
    std::unique_ptr<oCNpc> npc;
    oCAI_NpcManager* m = nullptr;
};

TEST_F(NpcExec, ATurnOfNinetyDegreesAtFiftyMillisecondsTakesSixFrames)
{
    Queue(AIT_TURN, 90.0f);
    EXPECT_EQ(RunOut(20, 50.0f), 6);
    EXPECT_NEAR(Heading(), 90.0f, 0.01f);
    Queue(AIT_TURN, NAN);
    Queue(AIT_TURN, 1e30f);                                     // whole turns add nothing
    EXPECT_GT(RunOut(20, 50.0f), 1);
    EXPECT_EQ(log.Count("no angle to turn by"), 1);
}

TEST_F(NpcExec, TurnToPosKeepsItsAnimationUntilTheStepIsBelowThreeDegrees)
{
    const zVEC3 target = zVEC3(std::sin(-25.0f / 57.2957795f), 0.0f, std::cos(-25.0f / 57.2957795f)) * 100.0f;
    zframeClock.frameTime = 40;
    zframeClock.SetFrameTime(40.0f);
    std::vector<bool> turning;
    for (int i = 0; i < 3; ++i) {
        m->TurnToPos(target);
        turning.push_back(Active("T_RUNTURNL"));
    }
    EXPECT_EQ(turning, (std::vector<bool>{ true, true, false })) << "steps of 12, 12 and 1 degrees";
    // TurnToPosAndStop stops once the whole azimuth is below 5.
    npc->FaceDirection(zVEC3(0.0f, 0.0f, 1.0f));
    m->TurnToPosAndStop(target);
    EXPECT_TRUE(Active("T_RUNTURNL"));
    m->TurnToPosAndStop(target);
    EXPECT_TRUE(Active("T_RUNTURNL")) << "13 degrees were left";
    npc->FaceDirection(target);
    npc->RotateAroundWorldAxis(zVEC3(0, 1, 0), 4.0f);
    m->TurnToPosAndStop(target);
    EXPECT_FALSE(Active("T_RUNTURNL"));
}

TEST_F(NpcExec, DrawingAHeldWeaponAndPuttingAwayNoneAreDoneInTheFirstPass)
{
    npc->SetFightMode(1);
    m->QueueDrawWeapon(-1);
    EXPECT_EQ(RunOut(), 1);
    npc->SetFightMode(0);
    m->QueueRemoveWeapon();
    EXPECT_EQ(RunOut(), 1);
}

TEST_F(NpcExec, AWaitRunsForItsWholeMillisecondsOfFrames)
{
    m->QueueWait(1.5f);
    EXPECT_EQ(RunOut(100, 100.0f), 15);
    m->QueueWait(0.1f);
    EXPECT_EQ(RunOut(100, 33.7f), 4) << "33 whole ms a frame";
    Queue(AIT_WAIT, NAN);
    EXPECT_EQ(RunOut(5), 1);
    EXPECT_EQ(log.Count("no time to wait"), 1);
}

TEST_F(NpcExec, WaitingTillTheEndOfAnotherWhoseQueueHoldsOnlyOverlaysIsDone)
{
    oCNpc other;
    oCAI_NpcManager* otherQueue = other.CreateNpcManager();
    otherQueue->QueueLookAt(npc.get());
    m->QueueWaitTillEnd(&other);
    EXPECT_EQ(RunOut(5), 1);
    otherQueue->QueueWait(10.0f);
    m->QueueWaitTillEnd(&other);
    EXPECT_EQ(RunOut(5), -1);
}

TEST_F(NpcExec, RunToWalkGoesThroughItsTransitionAndEndsInTheWalkStand)
{
    m->QueueSetWalkMode(1);
    std::vector<std::string> seen;
    int frames = -1;
    for (int i = 1; i <= 40 && frames < 0; ++i) {
        Frame();
        const std::string now = oActorAniOf(npc->GetModel());
        if (seen.empty() || seen.back() != now)
            seen.push_back(now);
        if (oCNpcMoveWorld::Idle(npc.get()))
            frames = i;
    }
    EXPECT_GT(frames, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{ "T_RUN_2_WALK", "S_WALK" }));
    EXPECT_EQ(npc->humanAI->GetWalkMode(), 1);
    EXPECT_EQ(m->QueueSetWalkMode(1), 0) << "the mode it is in is not queued";
    Command(Queue(AIT_SETWALKMODE))->intArg4 = 7;               // beyond the walk modes
    EXPECT_EQ(RunOut(5), 1) << m->GetNumCommands();
    EXPECT_EQ(log.Count("no walk mode"), 1);
}

TEST_F(NpcExec, AStateOfNinetyMinutesAtElevenAtNightRunsTillHalfPastMidnight)
{
    oCWorldClock clock;
    clock.SetTime(0, 23, 0);
    oCNpcStateMachine::clockOverride = &clock;
    m->QueueDoState(0, 90, "GATE");
    EXPECT_EQ(RunOut(), 1);
    const oCNpcStateMachine& sm = npc->stateMachine;
    EXPECT_EQ((std::vector<int>{ sm.timeHour1, sm.timeMin1, sm.timeHour2, sm.timeMin2 }),
              (std::vector<int>{ 23, 0, 0, 30 }));
    EXPECT_EQ(std::string(npc->block.scriptWp.Get()), "GATE");
}

TEST_F(NpcExec, SetToIdleStandsEndsTheStateAndQueuesTheWeaponAway)
{
    npc->stateMachine.ChangeProgramState(oCNpcStateMachine::NPC_AISTATE_ATTACK);
    npc->SetFightMode(1);
    m->QueueSetToIdle();
    Frame();
    EXPECT_EQ(npc->stateMachine.GetProgramState(), 0);
    bool removal = false;
    for (int i = 0; i < m->GetNumCommands(); ++i)
        removal |= static_cast<oCAI_NpcCommand*>(m->GetCommand(i))->commandType == AIT_REMOVEWEAPON;
    EXPECT_TRUE(removal);
}

TEST_F(NpcExec, PointingStraightAheadIsTheMiddleOfTheBlendAndStopsWithItsCommands)
{
    m->QueuePointAt(npc->GetWorldPosition() + zVEC3(0.0f, 0.0f, 300.0f));
    Frame();
    const zCModelAniInst* point = npc->GetModel()->GetAniInst("S_POINT");
    ASSERT_TRUE(point->IsActive());
    EXPECT_FLOAT_EQ(point->combineX, 0.5f);
    EXPECT_FLOAT_EQ(point->combineY, 0.5f);
    m->QueuePointAt(npc->GetWorldPosition() + zVEC3(300.0f, 300.0f, 0.0f));     // right, 45 up
    Frame();
    EXPECT_FLOAT_EQ(point->combineX, 1.0f);
    EXPECT_FLOAT_EQ(point->combineY, 0.0f);
    m->QueueStopPointAt();
    EXPECT_EQ(RunOut(5), 1) << "both pointing overlays go with it";
}

TEST_F(NpcExec, StopLookAtRemovesEveryLook)
{
    oCNpc other;
    m->QueueLookAt(&other);
    m->QueueLookAt(&other);
    Frame();
    EXPECT_EQ(m->GetNumCommands(), 2) << "a look never ends by itself";
    m->QueueStopLookAt();
    EXPECT_EQ(RunOut(5), 1);
}

} // namespace
