// ============================================================================
//  oAIHuman_Player_test.cpp - the human AI's frame in its order and the
//  player's keys: a recording character on the runner's
//  human figure, in levels built in code
// ============================================================================
#include "oAIHuman.h"

#include <gtest/gtest.h>

#include "oItem.h"
#include "oMob.h"
#include "oNpc.h"
#include "oWorld.h"
#include "winInput.h"
#include "z3d.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zSimHuman.h"
#include "zSimKeys.h"
#include "zSimNpc.h"
#include "zSimPlayer.h"
#include "zTestSupport.h"
#include "zVob.h"
#include "zWorldClasses.h"

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kCtrl = 17, kAlt = 18, kSpace = 32;
constexpr int kLeft = 293, kUp = 294;

// The session's message window, as the texts printed into it.
class oCRecordingSession : public oCGameSessionLink {
public:
    oCRecordingSession() : previous(ogameSessionLink) { ogameSessionLink = this; }
    ~oCRecordingSession() override { ogameSessionLink = previous; }
    oCWorld* GetWorld() override { return nullptr; }
    void PrintMessage(const zTEXT& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
    oCGameSessionLink* previous;
};

class oCPlayerKeysTest : public ::testing::Test {
protected:
    oCPlayerKeysTest()
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), world(zGetWorldClassList()),
          gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList()), items(zGetItemClassList()),
          npcs(zGetNpcClassList())
    {
        oCAIHuman::ResetStatics();
        std::memset(WinKeyState, 0, sizeof WinKeyState);
        zframeClock.Reset();
    }
    ~oCPlayerKeysTest() override
    {
        std::memset(WinKeyState, 0, sizeof WinKeyState);
        oCAIHuman::scenePlayer = nullptr;
        ResetFocusModes();
        oCAIHuman::ResetStatics();
        oCAniCtrl_Human::ResetStatics();
        zframeClock.frameTimeFloat = 0.0f;
    }

    // The level (ground and what `extra` adds), the player at the origin
    // facing +z with the human AI.
    void Setup(void (*extra)(zCSimLevel&) = nullptr)
    {
        sim.level.Ground(-3000, -3000, 3000, 3000);
        if (extra)
            extra(sim.level);
        sim.level.Compile();
        ai = new oCAIHuman;
        sim.AddHuman(zVEC3(0.0f), zVEC3(0.0f, 0.0f, 1.0f), ai);
        ai->Init(sim.humanNpc);
        ai->StartStandAni();
        hero = sim.humanNpc;
        oCAIHuman::scenePlayer = hero;
    }
    // Another character on the figure at `feet` with its own human AI.
    zCSimNpc* AddNpc(const zVEC3& feet)
    {
        auto* model = new zCModel(zSimBuildHumanFigure());       // the figure's reference goes to the model
        model->rootPosLocal = zVEC3(0.0f, 100.0f, 0.0f);
        auto* other = new zCSimNpc;
        other->model = model;
        other->vobType = zVOB_TYPE_NSC;
        other->SetVisual(model);                                // the character's to release
        other->SetSleepMode(zVOB_AWAKE);
        sim.level.world.InsertVob(other);                       // the world's to release
        other->SetWorldPosition(feet + zVEC3(0.0f, 100.0f, 0.0f));
        auto* otherAI = new oCAIHuman;
        other->ai = otherAI;
        otherAI->Init(other);
        otherAI->StartStandAni();
        return other;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
            sim.Frame(40.0f);
    }
    // Frames until the named animation is active; false after `limit`.
    bool FramesUntil(const char* name, int limit = 100)
    {
        for (int i = 0; i < limit; i++) {
            if (Active(name))
                return true;
            sim.Frame(40.0f);
        }
        return Active(name);
    }
    bool Active(const char* name) const { return sim.model->IsAniActiveByName(name); }
    float RunProgress() const
    {
        const zCModelAniInst* run = sim.model->GetAniInst("S_RUNL");
        return run ? run->GetProgress() : -1.0f;
    }
    static void Key(int code, bool down) { WinKeyState[code] = down ? 1 : 0; }

    zCClassRegistration foundation, render, world, gameBase, character, items, npcs;
    zCPlayerSim sim;
    oCAIHuman* ai = nullptr;
    zCSimNpc* hero = nullptr;
};

// The frame's calls in order: the player's control only with an empty
// queue, an NPC perceives and takes its own step, a far standing NPC sleeps
// after the attitude's upkeep.
TEST_F(oCPlayerKeysTest, TheFrameCallsInItsOrderForThePlayerAndAnNpc)
{
    Setup();
    zCSimNpc* near = AddNpc(zVEC3(1000.0f, 0.0f, 0.0f));
    zCSimNpc* far = AddNpc(zVEC3(0.0f, 0.0f, 4000.0f));
    const std::vector<std::string> kUpkeep = { "UpdateSpellBooks", "UpdateSlotVobs", "UpdateStatusTimers", "UpdateNews" };
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), kUpkeep.begin(), kUpkeep.end());
        return head;
    };
    const struct { zCSimNpc* who; int queueEmpty; std::vector<std::string> calls; } kCases[] = {
        { hero, 1, with({ "UpdateTempAttitude", "StateMachineDoAI", "UpdateStealing", "IsAIQueueEmpty",
                          "IsAIQueueEmpty" }) },                // the control step asks again before its states
        { hero, 0, with({ "UpdateTempAttitude", "StateMachineDoAI", "UpdateStealing", "IsAIQueueEmpty" }) },
        { near, 1, with({ "UpdateTempAttitude", "StateMachineDoAI", "PerceiveSurroundings", "NpcAIStep" }) },
        { far, 1, { "UpdateTempAttitude" } },
    };
    for (const auto& c : kCases) {
        c.who->queueEmpty = c.queueEmpty;
        c.who->calls.clear();
        auto* whoAI = static_cast<oCAIHuman*>(c.who->ai);
        whoAI->bankTarget = 1.0f;
        int deleteRequested = 3;
        zframeClock.SetFrameTime(40.0f);
        whoAI->DoAI(c.who, deleteRequested);
        EXPECT_EQ(deleteRequested, 0);
        EXPECT_EQ(c.who->calls, c.calls) << (c.who == hero ? "player" : c.who == near ? "near NPC" : "far NPC")
                                         << ", queue empty " << c.queueEmpty;
        if (c.who == near) {
            EXPECT_EQ(whoAI->bankTarget, 0.0f) << "NPCs do not bank";
        }
    }
    EXPECT_EQ(far->sleepMode, zVOB_AWAKE_DOAI_ONLY);
}

// A carried vob is dropped when the carrier falls ("S_FALLDN" alone) and
// the focus mode goes to 0; standing, it stays in the hands.
TEST_F(oCPlayerKeysTest, AFallDropsTheCarriedVob)
{
    Setup();
    ResetFocusModes();
    zCVob crate;
    hero->carried = &crate;
    hero->queueEmpty = 0;                                       // no keys in the way
    Frames(2);
    EXPECT_EQ(hero->carried, &crate);
    EXPECT_TRUE(hero->commands.empty());
    sim.model->StartAni("S_FALLDN", zCModel::zMDL_STARTANI_DEFAULT);
    sim.model->StopAniInst(sim.model->GetAniInst("S_RUN"));
    ASSERT_TRUE(sim.model->IsAniActiveAloneByName("S_FALLDN"));
    int deleteRequested = 0;
    zframeClock.SetFrameTime(40.0f);
    ai->DoAI(hero, deleteRequested);
    EXPECT_EQ(hero->commands, std::vector<std::string>{ "DROPFALL" });
    EXPECT_EQ(GetFocusModeName(), "Focus_Normal");
}

TEST_F(oCPlayerKeysTest, UpFacingAWallStartsNothing)
{
    Setup([](zCSimLevel& level) { level.Block(zVEC3(-300, -10, 60), zVEC3(300, 400, 200)); });
    Key(kUp, true);
    Frames(8);
    EXPECT_FALSE(Active("T_RUN_2_RUNL"));
    EXPECT_FALSE(Active("S_RUNL"));
    EXPECT_NEAR(hero->GetWorldPosition().z, 0.0f, 0.01f);
    EXPECT_TRUE(hero->noises.empty()) << "no start, no noise";
}

// Alt during the run jumps at the next phase point of the loop, not at once;
// in walk mode 1 the run-jump never starts. Up released stops the run only
// at the loop's phase points.
TEST_F(oCPlayerKeysTest, RunJumpsAndStopsWaitForThePhasePoints)
{
    Setup();
    Key(kUp, true);
    ASSERT_TRUE(FramesUntil("S_RUNL"));
    EXPECT_EQ(hero->noises, std::vector<int>{ 4 }) << "the start makes its noise at once";
    // Into the loop's first quarter, between the phase points.
    for (int i = 0; i < 40 && !(RunProgress() > 0.12f && RunProgress() < 0.3f); i++)
        Frames(1);
    ASSERT_GT(RunProgress(), 0.12f);
    Key(kAlt, true);
    Frames(1);
    Key(kAlt, false);
    EXPECT_FALSE(Active("T_RUNL_2_JUMP") || Active("T_RUNR_2_JUMP")) << "not at once";
    EXPECT_EQ(ai->jumpRequested, 1);
    ASSERT_TRUE(FramesUntil("T_RUNR_2_JUMP", 10)) << "at the middle phase point";
    EXPECT_EQ(ai->jumpRequested, 0);
    Key(kUp, false);
    ASSERT_TRUE(FramesUntil("S_RUN", 40));

    // Up released between the phase points: the loop runs on until the next one.
    Key(kUp, true);
    ASSERT_TRUE(FramesUntil("S_RUNL"));
    for (int i = 0; i < 40 && !(RunProgress() > 0.12f && RunProgress() < 0.3f); i++)
        Frames(1);
    Key(kUp, false);
    Frames(1);
    EXPECT_FALSE(Active("T_RUNL_2_RUN") || Active("T_RUNR_2_RUN")) << "no stop between the phase points";
    EXPECT_TRUE(FramesUntil("T_RUNR_2_RUN", 10)) << "the stop at the middle phase point";

    // Walk mode 1: Alt and Up walk on without a jump.
    ASSERT_TRUE(FramesUntil("S_RUN", 40));
    ai->SetWalkMode(oCAniCtrl_Human::WALKMODE_WALK);
    ai->StartStandAni();
    Key(kUp, true);
    ASSERT_TRUE(FramesUntil("S_WALKL"));
    Key(kAlt, true);
    for (int i = 0; i < 40; i++) {
        Frames(1);
        ASSERT_FALSE(Active("T_RUNL_2_JUMP") || Active("T_RUNR_2_JUMP") || Active("S_JUMPSTAND")) << "frame " << i;
    }
    EXPECT_TRUE(Active("S_WALKL"));
}

TEST_F(oCPlayerKeysTest, StepsMakeANoiseEvery500MsButNotSneaking)
{
    Setup();
    const struct { int walkMode; std::vector<int> noiseFrames; } kCases[] = {
        { oCAniCtrl_Human::WALKMODE_RUN, { 0, 13, 25, 38 } },  // reset at once, then 520, 500, 520 ms (remainders kept)
        { oCAniCtrl_Human::WALKMODE_WALK, { 0, 13, 25, 38 } },
        { oCAniCtrl_Human::WALKMODE_SNEAK, {} },
    };
    zframeClock.SetFrameTime(40.0f);
    for (const auto& c : kCases) {
        ai->walkMode = c.walkMode;
        std::vector<int> frames;
        for (int frame = 0; frame < 50; frame++) {
            hero->noises.clear();
            ai->UpdateMoveNoise(frame == 0);
            if (!hero->noises.empty()) {
                EXPECT_EQ(hero->noises, std::vector<int>{ 4 });
                frames.push_back(frame);
            }
        }
        EXPECT_EQ(frames, c.noiseFrames) << "walk mode " << c.walkMode;
    }
}

// Space in the stand: a torch in the left hand (nothing in the right) is
// dropped instead of drawing a weapon; empty hands draw the last weapon.
TEST_F(oCPlayerKeysTest, SpaceDropsALeftHandTorchBeforeDrawing)
{
    Setup();
    zCVob torch;
    Frames(1);
    const struct { zCVob* left; std::vector<std::string> commands; std::vector<int> noises; } kCases[] = {
        { &torch, { "DROPITEM1" }, {} },
        { nullptr, { "DRAWWEAPON3" }, { 6 } },
    };
    ai->wmodeLast = 3;
    for (const auto& c : kCases) {
        hero->leftHand = c.left;
        hero->commands.clear();
        hero->noises.clear();
        Key(kSpace, true);
        Frames(1);
        Key(kSpace, false);
        EXPECT_EQ(hero->commands, c.commands);
        EXPECT_EQ(hero->noises, c.noises);
    }
}

// Ctrl and Up at an NPC in focus: beyond 600 it is called from afar, nearer
// the player talks to it; a dead one is plundered.
TEST_F(oCPlayerKeysTest, AnNpcBeyond600IsCalledNearerOneTalkedTo)
{
    oCRecordingSession session;
    Setup();
    zCSimNpc* other = AddNpc(zVEC3(0.0f, 0.0f, 601.0f));
    hero->focus = other;
    Frames(1);
    const struct { float z; int hitPoints; std::vector<std::string> commands; bool called; } kCases[] = {
        { 601.0f, 1, { "CALL ZS_DIALOG" }, true },
        { 599.0f, 1, { "TALK" }, false },
        { 599.0f, 0, { "PLUNDER" }, false },
    };
    for (const auto& c : kCases) {
        other->SetWorldPosition(zVEC3(0.0f, 100.0f, c.z));
        other->hitPoints = c.hitPoints;
        hero->commands.clear();
        session.messages.clear();
        Key(kCtrl, true);
        Key(kUp, true);
        Frames(1);
        Key(kCtrl, false);
        Key(kUp, false);
        EXPECT_EQ(hero->commands, c.commands) << c.z;
        EXPECT_EQ(session.messages, c.called ? std::vector<std::string>{ "< Zurufen >\n" } : std::vector<std::string>{})
            << c.z;
        EXPECT_NEAR(hero->GetWorldPosition().z, 0.0f, 0.01f) << "Ctrl takes the key before Up";
    }
}

// The use key in the stand, case by case: what is in the hands, what is in
// focus, and Up and Right held.
TEST_F(oCPlayerKeysTest, TheUseKeyActsByHandsFocusAndKeys)
{
    oCRecordingSession session;
    Setup();
    ResetFocusModes();
    zCSimNpc* other = AddNpc(zVEC3(0.0f, 0.0f, 300.0f));
    auto* aimable = new oCItem;
    aimable->SetFlag(0x20000000);
    auto* plain = new oCItem;
    auto* torch = new oCItem;
    torch->SetFlag(0x10000000);
    auto* mob = new oCMob;
    auto* user = new oCMobInter;
    for (zCVob* v : std::initializer_list<zCVob*>{ aimable, plain, torch, mob, user })
        sim.level.world.InsertVob(v);                           // the world's to release
    enum { NONE, ITEM, TORCH, OTHER, MOB, USER };
    const struct {
        const char* what;
        int fightMode, mobFlags, guild, mayTake, talents;
        bool up, right;
        zCVob *rightHand, *leftHand;
        int focus;
        int acted;
        std::vector<std::string> commands;
    } kCases[] = {
        { "melee drawn", 3, 0, 1, 1, 0, false, false, nullptr, nullptr, NONE, 1, { "FIGHTAIM" } },
        { "magic drawn", 8, 0, 1, 1, 0, false, false, nullptr, nullptr, NONE, 0, {} },
        { "item that aims", 0, 0, 1, 1, 0, false, false, aimable, nullptr, NONE, 1, {} },
        { "item that does not", 0, 0, 1, 1, 0, true, false, plain, nullptr, ITEM, 0, {} },
        { "torch to the right", 0, 0, 1, 1, 0, false, true, nullptr, torch, NONE, 1, { "TORCHRIGHT" } },
        { "stealing", 0, 0, 1, 1, 1 << 4, false, true, nullptr, nullptr, OTHER, 1, { "STEAL" } },
        { "no thief", 0, 0, 1, 1, 0, false, true, nullptr, nullptr, OTHER, 0, {} },
        { "object to use", 0, 0, 1, 1, 0, false, false, nullptr, nullptr, USER, 1, {} },
        { "item without Up", 0, 0, 1, 1, 0, false, false, nullptr, nullptr, ITEM, 0, {} },
        { "item taken", 0, 0, 1, 1, 0, true, false, nullptr, nullptr, ITEM, 1, { "TAKEITEM" } },
        { "item not ours", 0, 0, 1, 0, 0, true, false, nullptr, nullptr, ITEM, 0, {} },
        { "guild 23 taken", 0, 0, 23, 1, 0, true, false, nullptr, nullptr, OTHER, 1, { "TAKENPC" } },
        { "mob taken", 0, 2, 1, 1, 0, true, false, nullptr, nullptr, MOB, 1, { "TAKEMOB" } },
        { "mob handled", 0, 1, 1, 1, 0, true, false, nullptr, nullptr, MOB, 1, {} },
        { "mob of nothing", 0, 0, 1, 1, 0, true, false, nullptr, nullptr, MOB, 0, {} },
    };
    for (const auto& c : kCases) {
        zCVob* focus[] = { nullptr, plain, torch, other, mob, user };
        hero->fightMode = c.fightMode;
        hero->rightHand = c.rightHand;
        hero->leftHand = c.leftHand;
        hero->focus = focus[c.focus];
        hero->mayTake = c.mayTake;
        hero->talents = c.talents;
        other->trueGuild = c.guild;
        mob->block.flags = c.mobFlags;
        ai->mobInteraction = nullptr;
        hero->commands.clear();
        Key(kUp, c.up);
        Key(295, c.right);
        EXPECT_EQ(ai->UseAction(), c.acted) << c.what;
        EXPECT_EQ(hero->commands, c.commands) << c.what;
        EXPECT_EQ(ai->mobInteraction, c.focus == USER ? user : nullptr) << c.what;
    }
    EXPECT_EQ(GetFocusModeName(), "Focus_Throw_Mob") << "a mob taken to throw";
}

// An object in use takes the keys until it lets the player go; the move
// lock makes the player stand.
class oCHeldMob : public oCMobInter {
public:
    void Interact(oCVob* user, int ctrl, int up, int down, int left, int right) override
    {
        (void)user;
        keys.push_back({ ctrl, up, down, left, right });
    }
    int IsInteracting(oCVob* user) override { return user && framesLeft-- > 0; }
    std::vector<std::array<int, 5>> keys;
    int framesLeft = 2;
};

TEST_F(oCPlayerKeysTest, AnObjectInUseTakesTheKeysUntilItLetsGo)
{
    Setup();
    oCHeldMob held;
    ai->mobInteraction = &held;
    Key(kUp, true);
    Key(kCtrl, true);
    Frames(2);
    Key(kCtrl, false);
    Frames(1);
    ASSERT_EQ(held.keys.size(), 3u);
    EXPECT_EQ(held.keys[0], (std::array<int, 5>{ 1, 1, 0, 0, 0 }));
    EXPECT_EQ(held.keys[2], (std::array<int, 5>{ 0, 1, 0, 0, 0 }));
    EXPECT_EQ(ai->mobInteraction, nullptr);
    EXPECT_TRUE(Active("T_RUN_2_RUNL") || Active("S_RUNL")) << "the keys are the player's again in the third frame";
    EXPECT_LT(hero->GetWorldPosition().z, 20.0f) << "no farther than one frame of the start";
    Key(kUp, false);
    ASSERT_TRUE(FramesUntil("S_RUN", 40));
    hero->moveLock = 1;
    Key(kUp, true);
    Frames(5);
    EXPECT_TRUE(Active("S_RUN"));
    EXPECT_FALSE(Active("T_RUN_2_RUNL"));
}

// Carrying: the probes reach over the carried vob for the step only (back
// to whole units), the turn keys turn the vob 0.075 degrees a millisecond.
TEST_F(oCPlayerKeysTest, CarryingTurnsByTimeAndRestoresTheProbes)
{
    Setup();
    zCVob crate;
    crate.bbox3DWS = zAABB3D{ zVEC3(-40.0f), zVEC3(40.0f) };
    hero->carried = &crate;
    Frames(1);
    ai->spaceProbeDist = 50.7f;
    ai->chasmProbeDist = 80.2f;
    Key(kLeft, true);
    Frames(10);
    EXPECT_EQ(ai->spaceProbeDist, 50.0f);
    EXPECT_EQ(ai->chasmProbeDist, 80.0f);
    const zVEC3 at = hero->GetWorldAtVector();
    EXPECT_NEAR(std::fabs(std::atan2(at.x, at.z)) * 180.0f / 3.14159265f, 30.0f, 0.01f) << "10 frames of 40 ms";
}

// Alt in the stand goes into the jump stand; released, back to the stand;
// Down there without a weapon kneels, and Space while kneeling draws the
// last weapon with its noise.
TEST_F(oCPlayerKeysTest, TheJumpStandLeadsBackOrDownOnAKnee)
{
    Setup();
    Key(kAlt, true);
    ASSERT_TRUE(FramesUntil("S_JUMPSTAND", 20));
    Key(kAlt, false);
    EXPECT_TRUE(FramesUntil("T_JUMPSTAND_2_STAND", 2));
    ASSERT_TRUE(FramesUntil("S_RUN", 20));
    Key(kAlt, true);
    ASSERT_TRUE(FramesUntil("S_JUMPSTAND", 20));
    Key(296, true);
    ASSERT_TRUE(FramesUntil("S_KNEEL", 20));
    Key(kAlt, false);
    Key(296, false);
    ai->wmodeLast = 1;
    hero->noises.clear();
    Key(kSpace, true);
    Frames(1);
    EXPECT_EQ(hero->commands, std::vector<std::string>{ "DRAWWEAPON1" });
    EXPECT_EQ(hero->noises, std::vector<int>{ 6 });
}

// Key scripts: frames in order, names and host numbers; junk, unknown keys
// and frames out of order reported by line and left out.
TEST_F(oCPlayerKeysTest, KeyScriptsReportBadLinesAndKeepTheRest)
{
    zCLogRecorder log;
    std::vector<std::string> errors;
    const auto events = zSimParseKeyScript("# a comment\n0 UP down\n\n5 ALT down\n4 SPACE down\n6 WHAT down\n"
                                           "7 UP sideways\nnonsense\n8 82 up\n9 INSERT down extra\n10 PAGEUP down\n",
                                           &errors);
    ASSERT_EQ(events.size(), 4u);
    const int expected[][3] = { { 0, 294, 1 }, { 5, 18, 1 }, { 8, 294, 0 }, { 10, 289, 1 } };
    for (size_t i = 0; i < events.size(); i++) {
        EXPECT_EQ(events[i].frame, expected[i][0]) << i;
        EXPECT_EQ(events[i].code, expected[i][1]) << i;
        EXPECT_EQ(events[i].down, expected[i][2]) << i;
    }
    ASSERT_EQ(errors.size(), 5u);
    const char* kLines[] = { "line 5 comes before frame 5", "line 6 names no key", "line 7 is not",
                             "line 8 is not", "line 10 is not" };
    for (size_t i = 0; i < errors.size(); i++) {
        EXPECT_NE(errors[i].find(kLines[i]), std::string::npos) << errors[i];
        EXPECT_TRUE(log.Contains(errors[i]));
    }
    EXPECT_EQ(zSimKeyCode("INSERT"), 45) << "the keypad's Insert with Num Lock off";
    EXPECT_EQ(zSimKeyCode("CTRL"), 17);
    EXPECT_EQ(zSimKeyCode("LEFT"), 293);
}

} // namespace
