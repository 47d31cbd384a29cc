// ============================================================================
//  oNpc_States_test.cpp - the NPC state machine and the daily routine
// ============================================================================
#include "oNpc.h"
#include "oNpcTestKit.h"
#include "oSessionManagers.h"
#include "oWorldClock.h"
#include "zFrameClock.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Drives an NPC's state machine frame by frame and checks how script states, perceptions and the
// daily routine follow one another. The scripts below count their own calls in STARTS, LOOPS, ENDS
// and REACTS, so a test calls DoAI, reads the counters and knows which step ran. Time comes from
// two places: the world clock picks the routine entry, while the frame clock measures waits and
// the talk timer. The PERC_ instances are found by state name, with PERC_DEFAULT standing in where
// a state has none.
const char* kStateScripts = R"(
class C_PERCEPTION { var int priority[22]; };
class C_SMALL { var int priority[3]; };
instance OTHER(C_NPC);
instance PERC_DEFAULT(C_PERCEPTION) { priority[0] = 7; priority[4] = 2; };
instance PERC_ZS_WATCH(C_PERCEPTION) { priority[0] = 3; priority[1] = 5; priority[2] = -1; priority[3] = 4; };
instance PERC_ZS_SMALL(C_SMALL) { priority[0] = 9; };
var int STARTS; var int LOOPS; var int ENDS; var int REACTS;
func void ZS_WATCH() { STARTS = STARTS + 1; };
func void ZS_WATCH_LOOP() { LOOPS = LOOPS + 1; };
func void ZS_WATCH_END() { ENDS = ENDS + 1; };
func void ZS_QUEUE() { AI_Wait(self, 0.04); };
func void ZS_SMALL() { };
func void B_REACT() { REACTS = REACTS + 1; };
var int NOT_A_FUNC;
func void Rtn_Night() { TA(self, 22, 6, ZS_WATCH, "WP_NIGHT"); };
func void Rtn_DayNight() { TA(self, 8, 20, ZS_WATCH, "WP_DAY"); TA(self, 20, 8, ZS_QUEUE, "WP_NIGHT"); };
func void Rtn_Midnight() { TA(self, 0, 0, ZS_WATCH, "WP_ZERO"); };
func void SetRoutineModes(var int value) { AI_SetWalkModeRoutine(self, value); };
)";

class oCNpcStateMachineTest : public ::testing::Test {
protected:
    // Order matters here. The scripts call TA, AI_Wait and AI_SetWalkModeRoutine without declaring
    // them, so the externals are defined before the parse. SELF is bound last, because it needs
    // both the parsed symbol and the NPC; without it the scripts' self would not reach npc. A
    // failed parse ends SetUp, and gtest then skips the test body.
    void SetUp() override
    {
        oCNpcStateMachine::clockOverride = &clock;
        oDefineExternals(&kit.parser, &clock);
        ASSERT_TRUE(kit.Parse(kStateScripts));
        npc.CreateNpcManager();
        kit.parser.SetInstanceByName("SELF", &npc);
    }
    // The override is static and outlives the fixture, so it must not keep pointing at this test's
    // clock.
    void TearDown() override { oCNpcStateMachine::clockOverride = nullptr; }

    int Index(const char* name) { return kit.parser.GetIndex(name); }
    oCNpcStateMachine& sm() { return npc.stateMachine; }
    void Call(const char* name) { zCScriptParser::CallScriptFunction(&kit.parser, Index(name)); }
    void Call(const char* name, int arg) { zCScriptParser::CallScriptFunction(&kit.parser, Index(name), arg); }
    // Counts the commands of one type that are still to run. Entries marked deleted can stay in
    // the queue until it is next processed, so they are left out; a count taken right after
    // DeleteAllCommands therefore covers new commands only. The cast relies on the manager holding
    // nothing but oCAI_NpcCommand objects.
    int Queued(int type)
    {
        int n = 0;
        for (int i = 0; i < npc.npcManager->GetNumCommands(); i++)
            if (static_cast<oCAI_NpcCommand*>(npc.npcManager->GetCommand(i))->commandType == type &&
                !npc.npcManager->GetCommand(i)->IsDeleted())
                n++;
        return n;
    }

    // Members are destroyed in reverse order, so npc goes before the clock and the parser that its
    // state machine uses.
    oCNpcTestWorld kit;
    oCWorldClock clock;
    oCNpc npc;
    zCLogRecorder log;
};

TEST_F(oCNpcStateMachineTest, AOnceStateRunsStartLoopAndEndOnThreeFrames)
{
    ASSERT_EQ(sm().StartScriptState(Index("ZS_WATCH"), -1, 1), 1);
    EXPECT_EQ(sm().GetProgramState(), -1) << "a script state runs";
    EXPECT_EQ(sm().GetStateText(), "ZS_WATCH/S/(0)");
    // One row per frame, in the order STARTS, LOOPS, ENDS. Each DoAI runs exactly one step, so
    // after the second frame the counts are 1, 1, 0.
    const int expected[3][3] = { { 1, 0, 0 }, { 1, 1, 0 }, { 1, 1, 1 } };
    for (const auto& counts : expected) {
        sm().DoAI();
        EXPECT_EQ(kit.GetInt("STARTS"), counts[0]);
        EXPECT_EQ(kit.GetInt("LOOPS"), counts[1]);
        EXPECT_EQ(kit.GetInt("ENDS"), counts[2]);
    }
    EXPECT_EQ(sm().script, 0);
    EXPECT_EQ(sm().GetProgramState(), 0);
}

TEST_F(oCNpcStateMachineTest, AStateWaitsForItsQueueToRunDry)
{
    // The frame is as long as the script's wait: 0.04 s is 40 ms. Even a wait that can finish
    // within one frame keeps the loop step from running in that same call.
    zframeClock.frameTimeFloat = 40.0f;
    ASSERT_EQ(sm().StartScriptState(Index("ZS_QUEUE"), -1, 1), 1);
    sm().DoAI();                                                // start: queues a wait of 40 ms
    EXPECT_EQ(Queued(AIT_WAIT), 1);
    EXPECT_EQ(sm().scriptPhase, 1);
    sm().DoAI();                                                // the wait runs; the loop step waits
    EXPECT_EQ(sm().scriptPhase, 1);
}

TEST_F(oCNpcStateMachineTest, ARoutineWindowOverMidnightLoopsUntilItsEndPassed)
{
    Call("Rtn_Night");
    ASSERT_EQ(sm().GetNumRoutines(), 1);
    EXPECT_EQ(sm().GetRoutineList()->stateFunc, Index("ZS_WATCH")) << "TA's state arrives as its symbol index";
    // SetTime takes day, hour and minute. 23:30 lies in the window from 22 to 6 before midnight,
    // and 5:59 on day 1 lies in it after midnight.
    clock.SetTime(0, 23, 30);
    sm().DoAI();
    sm().DoAI();
    // The first DoAI ran the start and the second the loop, so LOOPS is 1 here and the call at
    // 5:59 makes it 2. The /R is absent from the text of a state begun with StartScriptState.
    EXPECT_EQ(sm().GetStateText(), "ZS_WATCH_LOOP/R/S/(0)");
    EXPECT_EQ(npc.block.scriptWp.Get(), "WP_NIGHT");
    EXPECT_EQ(sm().GetLastRoutine(), Index("ZS_WATCH_LOOP"));
    clock.SetTime(1, 5, 59);
    sm().DoAI();
    EXPECT_EQ(kit.GetInt("LOOPS"), 2);
    EXPECT_EQ(kit.GetInt("ENDS"), 0);
    // Once the window has passed, the next DoAI runs the end step instead of another loop; the
    // routine is looked up again only on the call after that.
    clock.SetTime(1, 6, 1);
    sm().DoAI();
    EXPECT_EQ(kit.GetInt("ENDS"), 1);
    sm().DoAI();                                                // no entry holds now
    EXPECT_EQ(sm().GetProgramState(), 0);
    EXPECT_EQ(sm().GetStateText(), "ZS_NONE/(0)");
}

TEST_F(oCNpcStateMachineTest, NoStateStartsWhileTheRunningCommandForbidsIt)
{
    ASSERT_EQ(sm().StartScriptState(Index("ZS_WATCH"), -1, 0), 1);
    npc.npcManager->QueueWait(1.0f);
    // The ban must hold before anything is touched: a refused call may neither rename the state,
    // clear the queued wait nor run the function.
    sm().stateChangeAllowed = 0;
    EXPECT_EQ(sm().StartScriptState(Index("ZS_SMALL"), -1, 0), 0);
    EXPECT_EQ(sm().CallScriptFunc(Index("B_REACT"), -1, 1), 0);
    EXPECT_EQ(sm().stateName, "ZS_WATCH");
    EXPECT_EQ(Queued(AIT_WAIT), 1) << "nothing cleared";
    EXPECT_EQ(kit.GetInt("REACTS"), 0);
}

TEST_F(oCNpcStateMachineTest, UnknownStatesAreWarnedAndLeaveTheMachineCleared)
{
    struct Case { int state; const char* warning; };
    for (const Case c : { Case{ 8, "U:NPC:Unknown AI-State : 8" }, Case{ 9, "U:NPC:Unknown AI-State : 9" },
                          Case{ -1, "U:NPC:Unknown AI-State : -1" } }) {
        // Each case starts from a running state, so the empty fields checked below show that the
        // failed change cleared them. State -1 is what GetProgramState reports for a script state,
        // yet it cannot be requested.
        sm().StartScriptState(Index("ZS_WATCH"), -1, 0);
        log.Clear();
        sm().ChangeProgramState(c.state);
        EXPECT_TRUE(log.Contains(c.warning)) << c.state;
        EXPECT_EQ(sm().scriptState, 0);
        EXPECT_EQ(sm().script, 0);
        EXPECT_EQ(sm().stateName, "");
    }
    EXPECT_EQ(sm().ChangeProgramStatePerc(12, 0), 0);
    log.Clear();
    // NOT_A_FUNC has a valid symbol index but is an integer variable, so a lookup that only
    // checked the index range would let it through.
    EXPECT_EQ(sm().StartScriptState(Index("NOT_A_FUNC"), -1, 0), 0);
    EXPECT_TRUE(log.Contains("U:NPC:Unknown AI-Script-State : " + std::to_string(Index("NOT_A_FUNC"))));
    EXPECT_EQ(sm().CallScriptFunc(99999, -1, 0), 0);
    EXPECT_TRUE(log.Contains("U:NPC:Unknown AI-Script-Func : 99999"));
}

TEST_F(oCNpcStateMachineTest, PerceptionPrioritiesDecideWhatInterrupts)
{
    sm().StartScriptState(Index("ZS_WATCH"), -1, 0);
    EXPECT_EQ(sm().GetPerceptionPriority(1), 5);
    // The table has 22 entries, so 0 to 21 are valid; an index on either side gives -1 instead of
    // reading outside the array.
    EXPECT_EQ(sm().GetPerceptionPriority(-1), -1);
    EXPECT_EQ(sm().GetPerceptionPriority(22), -1);
    sm().SetCurrentPerception(0);                               // a reaction of priority 3
    EXPECT_TRUE(sm().CanInterrupt(1));
    sm().SetCurrentPerception(1);                               // of priority 5
    // An equal priority does not interrupt: 5 beats the running 3 above, but not a running 5.
    EXPECT_FALSE(sm().CanInterrupt(1));
    EXPECT_EQ(sm().GetHighestPerception(), 1);
    // Perceptions are returned by index and compared by priority. Below the 5 of perception 1
    // comes the 4 of perception 3, then the 3 of perception 0.
    EXPECT_EQ(sm().GetNextLowerPerception(1), 3);
    EXPECT_EQ(sm().GetNextLowerPerception(0), -1) << "priorities of 0 or less never count";
    EXPECT_FALSE(sm().IsPerceptionEnabled(2));
    // A reaction sets the priority of its perception and runs at once.
    ASSERT_EQ(sm().CallScriptFunc(Index("B_REACT"), 3, 1), 1);
    EXPECT_EQ(kit.GetInt("REACTS"), 1);
    // PERC_DEFAULT sets nothing for perception 3, so the 4 can only come from ZS_WATCH's set.
    // Binding the new set before reading the priority would lose it.
    EXPECT_EQ(sm().percCurrent, 4) << "the priority of perception 3 before the reaction's set was bound";
    EXPECT_EQ(sm().percPriority[0], 7) << "B_REACT has no set of its own: PERC_DEFAULT";
}

TEST_F(oCNpcStateMachineTest, AStateWithoutASetBindsTheDefaultOne)
{
    sm().ChangeProgramState(oCNpcStateMachine::NPC_AISTATE_ATTACK);
    EXPECT_EQ(sm().stateName, "ZS_ATTACK");
    EXPECT_EQ(sm().percPriority[0], 7);
    EXPECT_EQ(sm().percPriority[4], 2);
    // A set of another size binds nothing: the priorities stay.
    log.Clear();
    // PERC_ZS_SMALL is a C_SMALL with 3 integers where 22 are needed. Had it been copied, entry 0
    // would now be 9 instead of 7.
    sm().BindPerception("ZS_SMALL");
    EXPECT_TRUE(log.Contains("PERC_ZS_SMALL not bound"));
    EXPECT_EQ(sm().percPriority[0], 7);
}

TEST_F(oCNpcStateMachineTest, NoSetAtAllKeepsThePriorities)
{
    oCNpcTestWorld bare;
    ASSERT_TRUE(bare.Parse("func void ZS_X() { };"));
    oCNpcStateMachine machine;
    // The fixture's own parser does have a PERC_DEFAULT, so the machine is pointed at the bare
    // one. The override is static and is reset before bare goes out of scope.
    oCNpcStateMachine::parserOverride = &bare.parser;
    machine.percPriority[5] = 4;
    machine.BindPerception("ZS_X");
    oCNpcStateMachine::parserOverride = nullptr;
    EXPECT_TRUE(log.Contains("U:NPC:Default-Percetion not found."));
    EXPECT_EQ(machine.percPriority[5], 4);
}

TEST_F(oCNpcStateMachineTest, RoutineEntriesHoldByTheirWindowsFirstInsertedFirst)
{
    Call("Rtn_DayNight");
    struct Case { int hour, minute; const char* waypoint; };
    // At 20:00 the day entry still holds, because a window includes its end, and it was inserted
    // before the night entry. At 21:00 and 7:59 the night entry alone holds.
    for (const Case c : { Case{ 20, 0, "WP_DAY" }, Case{ 21, 0, "WP_NIGHT" }, Case{ 7, 59, "WP_NIGHT" },
                          Case{ 8, 0, "WP_DAY" } }) {
        clock.SetTime(0, c.hour, c.minute);
        oCRtnEntry* entry = sm().FindRoutineEntry();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetWaypoint(), c.waypoint) << c.hour << ":" << c.minute;
    }
    oCNpc other;
    // A window with equal start and end covers that single minute, not the whole day: it holds at
    // 0:00 and no longer at 0:01. The clock override is static, so this second NPC reads the same
    // clock.
    other.stateMachine.InsertRoutine(0, 0, 0, 0, Index("ZS_WATCH"), "WP_ZERO");
    clock.SetTime(0, 0, 0);
    EXPECT_NE(other.stateMachine.FindRoutineEntry(), nullptr);
    clock.SetTime(0, 0, 1);
    EXPECT_EQ(other.stateMachine.FindRoutineEntry(), nullptr);
    EXPECT_EQ(other.stateMachine.GetProgramState(), 0);
    EXPECT_EQ(other.stateMachine.stateName, "ZS_NONE");
}

TEST_F(oCNpcStateMachineTest, TheRoutineModesDrawOrPutAwayTheWeapon)
{
    npc.block.guild = npc.trueGuild = 6;
    // 129 is 128 + 1: the 1 becomes the walk mode and the 128 asks for a drawn weapon. A plain 1
    // gives the same walk mode with weaponRtn 0.
    Call("SetRoutineModes", 129);
    EXPECT_EQ(sm().walkmodeRtn, 1);
    EXPECT_EQ(sm().weaponRtn, 1);
    EXPECT_EQ(Queued(AIT_DRAWWEAPON), 1);
    npc.npcManager->DeleteAllCommands();
    npc.SetFightMode(1);                                        // a weapon drawn the routine does not want
    Call("SetRoutineModes", 1);
    EXPECT_EQ(sm().weaponRtn, 0);
    EXPECT_EQ(Queued(AIT_REMOVEWEAPON), 1);
    // Putting the weapon away comes first, and no walk mode is queued beside it. Only once the
    // fight mode is 0 does the same call queue AIT_SETWALKMODE.
    EXPECT_EQ(Queued(AIT_SETWALKMODE), 0);
    npc.npcManager->DeleteAllCommands();
    npc.SetFightMode(0);
    Call("SetRoutineModes", 1);
    EXPECT_EQ(Queued(AIT_SETWALKMODE), 1);
    // Creatures and the player keep their modes.
    npc.npcManager->DeleteAllCommands();
    // Only trueGuild changes while block.guild stays 6, so it is trueGuild that decides here.
    npc.trueGuild = 18;
    Call("SetRoutineModes", 129);
    EXPECT_EQ(Queued(AIT_DRAWWEAPON), 0);
    EXPECT_EQ(Queued(AIT_SETWALKMODE), 0);
}

TEST_F(oCNpcStateMachineTest, TheDialogStateEndsWhenTheTalkTimerRunsOut)
{
    npc.CreateHumanAI();
    sm().ChangeProgramState(oCNpcStateMachine::NPC_AISTATE_DIALOG);
    // Two frames of 40 ms against 60 ms: the first leaves 20 and the state holds, the second uses
    // up the rest and ends it.
    npc.talkTimer = 60.0f;
    zframeClock.frameTimeFloat = 40.0f;
    npc.humanAI->UpdateDialogTimer();
    EXPECT_TRUE(npc.IsInState(oCNpcStateMachine::NPC_AISTATE_DIALOG));
    npc.humanAI->UpdateDialogTimer();
    EXPECT_TRUE(npc.IsInState(oCNpcStateMachine::NPC_AISTATE_NONE));
}

} // namespace
