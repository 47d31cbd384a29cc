// ============================================================================
//  oAI_NpcManager_Exec_test.cpp - the executors of weapons, walk modes,
//  states, waits, turns, looks and pointing on an NPC standing on a figure of
//  named animations; following and fleeing in a level
// ============================================================================
#include "oNpcMoveKit.h"

#include "oNpcHandKit.h"
#include "oWorldClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each row holds a name, the animation that follows it and, where given, its length in frames. A
// row that names itself keeps running, as S_RUN does, while T_RUN_2_WALK leads into S_WALK after 5
// frames. An animation that a test starts or expects by name needs its row here.
const std::vector<oTFigureAni>& StandFigureAnis()
{
    static const std::vector<oTFigureAni> anis = {
        { "S_RUN", "S_RUN" }, { "S_WALK", "S_WALK" }, { "S_SNEAK", "S_SNEAK" },
        { "T_RUN_2_WALK", "S_WALK", 5 }, { "T_WALK_2_RUN", "S_RUN", 5 }, { "T_RUN_2_SNEAK", "S_SNEAK", 5 },
        { "T_SNEAK_2_RUN", "S_RUN", 5 },
        { "T_RUNTURNL", "T_RUNTURNL", 10, 20 }, { "S_POINT", "S_POINT", 10, 2 }, { "S_LOOK", "S_LOOK", 10, 3 },
        { "S_LEAN", "S_LEAN" },
        { "T_STAND_2_JUMPSTAND", "S_JUMPSTAND", 5 }, { "S_JUMPSTAND", "S_JUMPSTAND" },
        { "T_JUMPSTAND_2_JUMPUPLOW", "S_JUMPUPLOW", 5 }, { "S_JUMPUPLOW", "S_JUMPUPLOW" },
        { "T_JUMPUPLOW_2_JUMPSTAND", "S_JUMPSTAND", 5 }, { "T_JUMPSTAND_2_JUMPUPMID", "S_JUMPUPMID", 5 },
        { "S_JUMPUPMID", "S_JUMPUPMID" }, { "T_JUMPUPMID_2_STAND", "S_RUN", 5 },
        { "S_RUNBL", "S_RUNBL", 20 }, { "T_RUNBL_2_RUN", "S_RUN", 5 }, { "S_FALLDN", "S_FALLDN" },
        { "S_SWIM", "S_SWIM" }, { "S_FIST", "S_FIST" }, { "T_FIST_2_MAG", "S_MAG", 5 }, { "S_MAG", "S_MAG" },
    };
    return anis;
}

// One NPC on the figure above with its own command queue. Nothing moves by itself: the tests queue
// commands and then call Frame or RunOut, which set the clock and run the queue and the model.
class NpcExec : public ::testing::Test {
protected:
    NpcExec()
    {
        npc = std::make_unique<oCNpc>();
        // Above zero, so that the executors do not meet a dead NPC.
        npc->block.attribute[NPC_ATR_HITPOINTS] = 10;
        npc->SetVisual(oMakeFigure(StandFigureAnis()));          // the NPC's to release
        npc->CreateHumanAI();
        // Needs the figure and the AI from the lines before; it puts the NPC in the stand from
        // which the tests begin.
        npc->humanAI->StartStandAni();
        m = npc->CreateNpcManager();
    }
    // The override is static and may point to a clock local to a test, so it must not be carried
    // into the next one.
    ~NpcExec() override { oCNpcStateMachine::clockOverride = nullptr; }

    // Gives back the command's id. Arguments other than value1.f are set afterwards through
    // Command(id), before the next frame runs the command.
    int Queue(int type, float value1 = 0.0f)
    {
        auto* c = new oCAI_NpcCommand(type);
        c->value1.f = value1;
        return m->AppendNpcCommand(c);
    }
    // Finds a command by its id only while it is in the list, so it is used straight after Queue.
    oCAI_NpcCommand* Command(int id) { return static_cast<oCAI_NpcCommand*>(m->FindCommand(id)); }
    void Frame(float ms = 40.0f)
    {
        // The integer time drops the fraction, so 33.7 becomes 33, while SetFrameTime gets the
        // full value.
        zframeClock.frameTime = uint32_t(ms);
        zframeClock.SetFrameTime(ms);
        // Commands run before the animations advance, so an animation started by a command already
        // moves on in the same frame.
        m->ProcessCommands();
        npc->GetModel()->ProcessAniFrame();
    }
    // Gives the number of frames run, the one in which the queue became idle included, or -1 if
    // the limit was reached. The queue is asked only after a frame, so 1 is the least and means
    // done in the first pass.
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
    // Degrees from +z, positive towards +x: facing (0, 0, 1) gives 0, (1, 0, 0) gives 90 and (-1,
    // 0, 0) gives -90.
    float Heading() const
    {
        const zVEC3 at = npc->GetWorldAtVector();
        return std::atan2(at.x, at.z) * 57.2957795f;
    }

    // Members are built from the top down and destroyed from the bottom up, so the classes and the
    // log are there before the NPC and outlive it.
    oTNpcMoveClasses classes;
    zCLogRecorder   log;
    std::unique_ptr<oCNpc> npc;
    oCAI_NpcManager* m = nullptr;
};

TEST_F(NpcExec, ATurnOfNinetyDegreesAtFiftyMillisecondsTakesSixFrames)
{
    Queue(AIT_TURN, 90.0f);
    // The turn goes at 0.3 degrees a millisecond: 50 ms give 15 degrees, and 90 / 15 = 6 frames.
    EXPECT_EQ(RunOut(20, 50.0f), 6);
    EXPECT_NEAR(Heading(), 90.0f, 0.01f);
    Queue(AIT_TURN, NAN);
    Queue(AIT_TURN, 1e30f);                                     // whole turns add nothing
    // The NAN command is reported and dropped, so the frames counted are mostly those of the huge
    // angle. Twenty frames cover at most 300 degrees, so it can only end in time with its whole
    // turns taken off.
    EXPECT_GT(RunOut(20, 50.0f), 1);
    EXPECT_EQ(log.Count("no angle to turn by"), 1);
}

TEST_F(NpcExec, TurnToPosKeepsItsAnimationUntilTheStepIsBelowThreeDegrees)
{
    // A point 100 units away at -25 degrees, to the left of the starting direction.
    const zVEC3 target = zVEC3(std::sin(-25.0f / 57.2957795f), 0.0f, std::cos(-25.0f / 57.2957795f)) * 100.0f;
    // TurnToPos is called directly and not through Frame, so the clock is set here; 40 ms at 0.3
    // degrees each make a full step of 12.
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
    // This call meets 25 degrees and turns by 12; the next meets 13, still not below 5, and keeps
    // the animation going.
    m->TurnToPosAndStop(target);
    EXPECT_TRUE(Active("T_RUNTURNL"));
    m->TurnToPosAndStop(target);
    EXPECT_TRUE(Active("T_RUNTURNL")) << "13 degrees were left";
    npc->FaceDirection(target);
    // Four degrees off the target is below the limit of 5, so the next call stops the animation
    // although the heading is not exact.
    npc->RotateAroundWorldAxis(zVEC3(0, 1, 0), 4.0f);
    m->TurnToPosAndStop(target);
    EXPECT_FALSE(Active("T_RUNTURNL"));
}

// Both commands find their goal already reached: a fight mode is set before the drawing, and mode
// 0 before the putting away.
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
    // 1.5 seconds are 1500 ms, which is 15 frames of 100.
    EXPECT_EQ(RunOut(100, 100.0f), 15);
    m->QueueWait(0.1f);
    // Three frames count 99 of the 100 ms, so a fourth is needed; with the fraction kept, three
    // would have made 101.1 and been enough.
    EXPECT_EQ(RunOut(100, 33.7f), 4) << "33 whole ms a frame";
    Queue(AIT_WAIT, NAN);
    EXPECT_EQ(RunOut(5), 1);
    EXPECT_EQ(log.Count("no time to wait"), 1);
}

TEST_F(NpcExec, WaitingTillTheEndOfAnotherWhoseQueueHoldsOnlyOverlaysIsDone)
{
    oCNpc other;
    oCAI_NpcManager* otherQueue = other.CreateNpcManager();
    // The other queue is never processed in this test, so what is put in it stays. A look is an
    // overlay and does not hold up the waiting NPC.
    otherQueue->QueueLookAt(npc.get());
    m->QueueWaitTillEnd(&other);
    EXPECT_EQ(RunOut(5), 1);
    // A wait is no overlay, so now the other queue counts as busy and the limit of 5 frames runs
    // out.
    otherQueue->QueueWait(10.0f);
    m->QueueWaitTillEnd(&other);
    EXPECT_EQ(RunOut(5), -1);
}

TEST_F(NpcExec, RunToWalkGoesThroughItsTransitionAndEndsInTheWalkStand)
{
    m->QueueSetWalkMode(1);
    std::vector<std::string> seen;
    // Stays -1 until the queue is idle, which also ends the loop; the check above 1 below rules
    // out a change of mode without its transition.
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
    // Queued past QueueSetWalkMode and changed before the first frame, so the executor itself
    // meets the mode 7, reports it and ends the command.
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
    // 23:00 plus 90 minutes is minute 1470 of the day; less the 1440 of a whole day that leaves
    // 30, so the end is 0:30 and lies before the start as a time of day.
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
    // The removal may stand behind other commands queued by the same step, so the whole list is
    // searched and not just its front.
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
    // The offset has equal parts to the side and upwards, so the azimuth is 90 and the elevation
    // 45 degrees. Right raises combineX from the middle to 1, while up lowers combineY to 0.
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
    // The same target a second time is not merged with the first look: both stay in the list, and
    // one stop has to remove them both.
    m->QueueLookAt(&other);
    Frame();
    EXPECT_EQ(m->GetNumCommands(), 2) << "a look never ends by itself";
    m->QueueStopLookAt();
    EXPECT_EQ(RunOut(5), 1);
}

// The steps, jumps, climbs, the blow and the weapon switch; Seen gives the
// animations they run through, each once in the order they began, and the
// frames until the queue is done (-1: not within `limit`).
class NpcSteps : public NpcExec {
public:
    // The animation is read after the frame and compared only with the last one noted, so one that
    // comes back later is listed again. S_RUN at the front means that the first frame did not
    // start anything else on the model.
    std::vector<std::string> Seen(int limit, int* frames)
    {
        std::vector<std::string> seen;
        *frames = -1;
        for (int i = 1; i <= limit && *frames < 0; ++i) {
            Frame();
            const std::string now = oActorAniOf(npc->GetModel());
            if (seen.empty() || seen.back() != now)
                seen.push_back(now);
            if (oCNpcMoveWorld::Idle(npc.get()))
                *frames = i;
        }
        return seen;
    }
};

TEST_F(NpcSteps, TheJumpsUpRunThroughTheirAnimationsAndTheLowOneWaitsForTheJumpStand)
{
    // The low jump does nothing from the stand...
    Queue(AIT_JUMPUPLOW);
    int frames = 0;
    // Eight frames pass without a change, and -1 shows that the command is still waiting in the
    // queue rather than dropped.
    EXPECT_EQ(Seen(8, &frames), (std::vector<std::string>{ "S_RUN" }));
    EXPECT_EQ(frames, -1);
    // ... and goes on from the jump stand.
    npc->GetModel()->StartAni("S_JUMPSTAND", zCModel::zMDL_STARTANI_DEFAULT);
    // The same command goes on here, with nothing queued anew. It is done while the way back still
    // runs, which is why S_JUMPSTAND does not close the list.
    EXPECT_EQ(Seen(60, &frames), (std::vector<std::string>{ "T_JUMPSTAND_2_JUMPUPLOW", "S_JUMPUPLOW",
                                                            "T_JUMPUPLOW_2_JUMPSTAND" }));
    EXPECT_GT(frames, 0);

    // Back to the run stand before the next jump is queued: unlike the low one, the middle jump
    // goes into the jump stand by itself.
    npc->GetModel()->StartAni("S_RUN", zCModel::zMDL_STARTANI_DEFAULT);
    Frame();
    Queue(AIT_JUMPUPMID);
    EXPECT_EQ(Seen(60, &frames), (std::vector<std::string>{ "T_STAND_2_JUMPSTAND", "S_JUMPSTAND",
                                                            "T_JUMPSTAND_2_JUMPUPMID", "S_JUMPUPMID",
                                                            "T_JUMPUPMID_2_STAND" }));
    EXPECT_GT(frames, 0);
}

// Without a ledge in reach a swimmer's climb is done at once; a climb to a
// place that is none is refused with a warning.
TEST_F(NpcSteps, AClimbFromTheWaterWithoutALedgeIsDoneAndOneToNoPlaceIsRefused)
{
    npc->GetModel()->StartAni("S_SWIM", zCModel::zMDL_STARTANI_DEFAULT);
    Frame();
    Command(Queue(AIT_CLIMBUP))->pos = npc->GetWorldPosition() + zVEC3(0.0f, 0.0f, 100.0f);
    EXPECT_EQ(RunOut(5), 1);
    EXPECT_EQ(oActorAniOf(npc->GetModel()), "S_SWIM");
    for (int type : { AIT_CLIMBUP, AIT_JUMPFORWARD })
        Command(Queue(type))->pos = zVEC3(NAN, 0.0f, 0.0f);
    // Each refused command takes a frame of its own, so two of them take 2 and leave two warnings.
    EXPECT_EQ(RunOut(5), 2);
    EXPECT_EQ(log.Count("the place is no position"), 2);
}

TEST_F(NpcSteps, StepsBackwardCountTheirCyclesAndEndInTheStand)
{
    // Zero and negative counts never start the step backward: the NPC stays in its stand and the
    // command is done in the first frame.
    const struct { int steps; std::vector<std::string> anis; } kCases[] = {
        { 2, { "S_RUNBL", "T_RUNBL_2_RUN", "S_RUN" } },
        { 0, { "S_RUN" } },
        { -1, { "S_RUN" } },
    };
    for (const auto& c : kCases) {
        Command(Queue(AIT_STEPBACKWARD))->intArg4 = c.steps;
        int frames = 0;
        EXPECT_EQ(Seen(80, &frames), c.anis) << c.steps;
        EXPECT_GT(frames, 0) << c.steps;
        // The bound is 2 * 19 = 38, one frame of slack for each cycle. A single cycle with its
        // five-frame transition would come to about 25 and fail.
        if (c.steps > 0)
            EXPECT_GT(frames, 2 * 19) << "two cycles of twenty frames";
        else
            EXPECT_EQ(frames, 1);
    }
}

TEST_F(NpcSteps, BlownAwayTheNpcIsLiftedFallsForItsTimeAndEndsAsAFigure)
{
    const zVEC3 start = npc->GetWorldPosition();
    // The collision class and the root scale are set off the values checked at the end, so that
    // their return to 1 must come from the command.
    npc->collisionClass = 0;
    npc->GetModel()->rootPosTransScale = zVEC3(0.0f, 1.0f, 0.0f);
    // The time is an integer in milliseconds, so value1.i is written over the float that Queue has
    // set.
    Command(Queue(AIT_BLOWAWAY))->value1.i = 200;
    Frame();
    EXPECT_EQ(oActorAniOf(npc->GetModel()), "S_FALLDN");
    EXPECT_NEAR(npc->GetWorldPosition().y, start.y + 30.0f, 0.01f);
    EXPECT_TRUE(npc->physicsEnabled);
    // 200 / 40 = 5 frames in all; one was run above, which leaves 4.
    EXPECT_EQ(RunOut(10, 40.0f), 4) << "200 ms of 40 ms frames, the first included";
    EXPECT_EQ(npc->collisionClass, 1);
    EXPECT_EQ(npc->GetModel()->rootPosTransScale.x, 1.0f);
}

// From the fists to the magic: the transition between the weapon stands,
// done once the new mode's stand runs.
TEST_F(NpcSteps, TheNextWeaponIsTheNextModeTheNpcCanUse)
{
    npc->spells = 1;                                            // a spell of magic
    // The selected mode and the running stand are set to agree, since the transition is taken from
    // the stand of the old mode to that of the new one.
    npc->humanAI->wmodeSelect = 1;
    npc->GetModel()->StartAni("S_FIST", zCModel::zMDL_STARTANI_DEFAULT);
    Frame();
    Command(Queue(AIT_CHOOSENEXTWEAPON))->intArg1 = 1;
    int frames = 0;
    EXPECT_EQ(Seen(40, &frames), (std::vector<std::string>{ "T_FIST_2_MAG", "S_MAG" }));
    EXPECT_GT(frames, 1);
    // The NPC has been given spells and no weapon, so the selection goes from 1 straight to 8.
    EXPECT_EQ(npc->humanAI->wmodeSelect, 8);
}

// ----------------------------------------------------------------------------
//  Equipment: an item given, or the first of its kind the NPC may use
// ----------------------------------------------------------------------------
class NpcEquip : public ::testing::Test {
protected:
    // The two bows differ in what they ask for: 99 strength for the first, nothing for the second.
    // The text is parsed, the members of C_ITEM are tied to the item's script block, and then
    // everything is linked, before any item is made by name.
    NpcEquip()
    {
        kit.kit.parser.ParseText("instance IRONBOW(C_ITEM) { mainCategory = ITEM_CAT_RANGED; flags = ITEM_BOW;\n"
                                 "  requiredAttribute[0] = ATR_STRENGTH; requiredValue[0] = 99; };\n"
                                 "instance SLINGBOW(C_ITEM) { mainCategory = ITEM_CAT_RANGED; flags = ITEM_BOW; };\n",
                                 "BOWS.D");
        kit.kit.parser.RelocateClassMembers("C_ITEM", oCItem::GetScriptBlockOffset());
        kit.kit.parser.Link();
        npc = kit.MakeNpc("ARCHER", zVEC3(0.0f));
        m = npc->CreateNpcManager();
    }
    // Without an item the target stays null and the executor has to choose for itself. The queue
    // is processed just once, so a command that needed a second pass fails here under its type
    // name.
    void Run(int type, oCItem* item = nullptr)
    {
        auto* c = new oCAI_NpcCommand(type);
        c->SetTargetVob(item);
        m->AppendNpcCommand(c);
        m->ProcessCommands();
        EXPECT_TRUE(oCNpcMoveWorld::Idle(npc)) << oCAI_NpcManager::GetTypeName(type) << " is done at once";
    }

    oCHandWorld     kit;
    oCNpc*          npc = nullptr;
    oCAI_NpcManager* m = nullptr;
};

TEST_F(NpcEquip, TheEquipExecutorsTakeTheGivenItemOrTheFirstUsableAndTheUnequipOnesPutItOff)
{
    ASSERT_TRUE(kit.ok);
    // Given first on purpose: a choice that ignored the requirement would take this bow instead of
    // the next one.
    kit.Give(*npc, "IRONBOW");                                  // beyond its strength
    oCItem* bow = kit.Give(*npc, "SLINGBOW");
    oCItem* sword = kit.Give(*npc, "BroadSword");
    oCItem* dagger = kit.Give(*npc, "Dagger");
    oCItem* armor = kit.Give(*npc, "LeatherArmor");
    Run(AIT_EQUIPRANGEDWEAPON);
    EXPECT_EQ(npc->GetEquippedRangedWeapon(), bow);
    // The sword comes earlier in the inventory, so only the item handed over can lead to the
    // dagger.
    Run(AIT_EQUIPMELEEWEAPON, dagger);
    EXPECT_EQ(npc->GetEquippedMeleeWeapon(), dagger);
    Run(AIT_UNEQUIPMELEEWEAPON);
    EXPECT_EQ(npc->GetEquippedMeleeWeapon(), nullptr);
    // With no item given the choice goes back to the sword, although the dagger was the last one
    // worn.
    Run(AIT_EQUIPMELEEWEAPON);
    EXPECT_EQ(npc->GetEquippedMeleeWeapon(), sword) << "the first melee weapon";
    Run(AIT_EQUIPARMOR);
    EXPECT_TRUE(armor->HasFlag(ITEM_EQUIPPED));
    Run(AIT_UNEQUIPARMOR);
    EXPECT_FALSE(armor->HasFlag(ITEM_EQUIPPED));
    Run(AIT_UNEQUIPRANGEDWEAPON);
    EXPECT_EQ(npc->GetEquippedRangedWeapon(), nullptr);
}

} // namespace
