// ============================================================================
//  oAIHuman_test.cpp - the human AI on the animation controller: its
//  construction, binding to an NPC, ignore list and savegame entry
// ============================================================================
#include "oAIHuman.h"

#include <gtest/gtest.h>

#include "oItem.h"
#include "oNpc.h"
#include "oWorld.h"
#include "z3d.h"
#include "zArchiver.h"
#include "zModel.h"
#include "zRandom.h"
#include "zFrameClock.h"
#include "zScratchRoot.h"
#include "zSimAniTable.h"
#include "zSimLevel.h"
#include "zTestSupport.h"
#include "zVob.h"
#include "zWorldClasses.h"

namespace {

// A human AI that saves an item where the interactive object belongs.
class oCWrongMobAI : public oCAIHuman {
    zCLASS_DECLARATION(oCWrongMobAI)
public:
    void Archive(zCArchiver& arc) override
    {
        // Calls the controller's Archive directly and passes over oCAIHuman's own, so that the
        // entry mobInteract is written once, with the wrong object in it.
        oCAniCtrl_Human::Archive(arc);
        arc.WriteObject("mobInteract", wrong);
    }
    // Borrowed: the test that sets it also releases it.
    zCObject* wrong = nullptr;
};
zCLASS_DEFINITION(oCWrongMobAI)

const zTClassEntry kTestClasses[] = {
    zCLASS_ENTRY(oCWrongMobAI, oCAIHuman, 0),
};

// Registers the class lists the tests need and puts the static camera modes back around each test.
// Members are built in the order of their declaration and destroyed in reverse, so the test's own
// class, which names oCAIHuman as its base, is registered last and goes first.
class oCAIHumanTest : public ::testing::Test {
protected:
    oCAIHumanTest()
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), world(zGetWorldClassList()), gameBase(zGetGameBaseClassList()),
          character(zGetCharacterClassList()), items(zGetItemClassList()), npcs(zGetNpcClassList()),
          testClasses(kTestClasses)
    {
        // The camera mode texts are static and tests overwrite them, so each test starts from the
        // reset values whatever ran before it.
        oCAIHuman::ResetStatics();
    }
    ~oCAIHumanTest() override
    {
        // Runs before the registrations are destroyed, as a destructor's body precedes its
        // members, so the classes are still known here.
        oCAIHuman::ResetStatics();
        oCAniCtrl_Human::ResetStatics();
    }

    // An NPC whose model has exactly these animations.
    static oCNpc* MakeNpc(const std::vector<std::string>& names)
    {
        auto* npc = new oCNpc;
        npc->block.attribute[NPC_ATR_HITPOINTS] = npc->block.attribute[NPC_ATR_HITPOINTS_MAX] = 10;  // alive
        npc->SetVisual(zSimMakeAniModel(names));                // the NPC's to release
        return npc;
    }

    zCClassRegistration foundation, render, world, gameBase, character, items, npcs, testClasses;
};

TEST_F(oCAIHumanTest, ConstructionRestoresTheBankAndBindingMakesItTheNpcsController)
{
    // A value that construction has to replace: the check below expects CAMMODRUN.
    oCAIHuman::camModeRun = "CAMMODMELEE";
    // The movement AI's random frame counter is drawn though a human keeps
    // 0: later draws (the NPC's perception timer) follow one draw on.
    zSRand(11);
    // The first draw is thrown away and the second kept. After the same seed the constructor must
    // use up exactly the first, so the test's next draw equals secondDraw; a constructor drawing
    // nothing or twice would shift it.
    zRand();
    const int secondDraw = zRand();
    zSRand(11);
    auto* ai = new oCAIHuman;
    EXPECT_EQ(zRand(), secondDraw) << "construction draws one random value";
    EXPECT_EQ(ai->bankTarget, 1.0f);
    EXPECT_EQ(ai->bankRate, 0.003f);
    EXPECT_EQ(ai->bankMaxDegrees, 10.0f);
    EXPECT_EQ(ai->bankEnabled, 1);
    EXPECT_EQ(ai->frameCounter, 0) << "no random start for humans";
    EXPECT_EQ(ai->weaponMode, 1);
    EXPECT_EQ(oCAIHuman::camModeStand, "CAMMODNORMAL");
    EXPECT_EQ(oCAIHuman::camModeRun, "CAMMODRUN");
    EXPECT_EQ(oCAIHuman::camModeFight, "CAMMODNORMAL");
    EXPECT_EQ(ai->GetThreatLevel(), 0) << "unbound: no owner to threaten";

    zCClassDef* def = zCClassDef::GetClassDefByName("oCAIHuman");
    // An assertion, not an expectation, because the next line dereferences the pointer.
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetBaseClassName(), "oCAniCtrl_Human");

    oCNpc* npc = MakeNpc({"S_RUN", "S_WALK"});
    // From here the AI goes with the NPC: the test never releases it itself.
    npc->humanAI = ai;
    ai->Init(npc);
    EXPECT_EQ(ai->GetNpc(), npc);
    EXPECT_EQ(ai->humanAI, ai);
    EXPECT_EQ(npc->GetAniCtrl(), ai) << "the NPC's controller is its human AI";
    // The index is the start of the walk group plus the offset of the stem. It must lead to
    // S_WALK, which shows that Init looked up the model's animations.
    ASSERT_NE(ai->GetAni(oCAniCtrl_Human::ANI_WALK + oCAniCtrl_Human::STEM_S), nullptr);
    EXPECT_EQ(ai->GetAni(oCAniCtrl_Human::ANI_WALK + oCAniCtrl_Human::STEM_S)->protoAni->aniName, "S_WALK");
    delete npc;                                                 // and its human AI
}

// A far character that stands sleeps in sleep mode 2 and its frame stops
// there; the player, or a character nearer than 4000, is woken.
TEST_F(oCAIHumanTest, FarStandingCharactersSleepAndNearOnesWake)
{
    // The hero is never moved from where it was created, so the x given to a character below
    // serves as its distance from the player.
    oCNpc* hero = MakeNpc({"S_RUN"});
    oCNpc::player = hero;
    // The limit itself counts as far: 4000 goes to sleep and 3999 wakes. The second and fourth
    // rows show that a mode that already fits is kept, and the last that the player wakes even at
    // 9000.
    const struct { float distance; bool isPlayer; int before, after; } kCases[] = {
        { 4000.0f, false, zVOB_AWAKE, zVOB_AWAKE_DOAI_ONLY },
        { 5000.0f, false, zVOB_AWAKE_DOAI_ONLY, zVOB_AWAKE_DOAI_ONLY },
        { 3999.0f, false, zVOB_AWAKE_DOAI_ONLY, zVOB_AWAKE },
        { 3999.0f, false, zVOB_AWAKE, zVOB_AWAKE },
        { 9000.0f, true, zVOB_AWAKE_DOAI_ONLY, zVOB_AWAKE },
    };
    for (const auto& c : kCases) {
        oCNpc* npc = MakeNpc({"S_RUN"});
        auto* ai = new oCAIHuman;
        npc->humanAI = ai;
        ai->Init(npc);
        npc->SetWorldPosition(zVEC3(c.distance, 0.0f, 0.0f));
        if (c.isPlayer)
            oCNpc::player = npc;
        npc->SetSleepMode(c.before);
        // Sleep is for standing characters, so a case that did not stand would test something
        // else.
        ASSERT_TRUE(ai->IsInStandState());
        // Starts at a value other than 0, so the check below proves that DoAI writes it.
        int deleteRequested = 7;
        ai->DoAI(npc, deleteRequested);
        EXPECT_EQ(deleteRequested, 0);
        EXPECT_EQ(npc->sleepMode, c.after) << c.distance << (c.isPlayer ? " (player)" : "");
        // Put back before the delete, so that the static player never points to a deleted NPC.
        oCNpc::player = hero;
        delete npc;
    }
    oCNpc::player = nullptr;
    delete hero;
}

// Hit points that the NPC keeps and spends.
class oCHitPointNpc : public oCNpc {
public:
    // Index 0 reads and changes the test's own counter, and other indices read 1 and ignore
    // changes. With 3 points the third loss is the deadly one.
    int  GetAttribute(int index) override { return index == 0 ? hitPoints : 1; }
    void ChangeAttribute(int index, int delta) override { if (index == 0) hitPoints += delta; }
    int  hitPoints = 3;
};

TEST_F(oCAIHumanTest, AGuild30CreatureInWaterLosesAHitPointASecondAndDies)
{
    auto* npc = new oCHitPointNpc;
    npc->SetVisual(zSimMakeAniModel({ "S_RUN", "T_DEAD" }));
    auto* ai = new oCAIHuman;
    npc->humanAI = ai;
    ai->Init(npc);
    // Values chosen to be recognised at the end: the damage must neither use up nor reset the swim
    // and dive times.
    ai->swimTimeLimit = 30000.0f;
    ai->diveTimeLimit = 20000.0f;
    ai->diveTime = 1234.0f;
    zframeClock.frameTimeFloat = 40.0f;
    ai->waterLevel = 1;
    // A hundred frames with the neighbouring guild number come first. They must not fill the timer
    // either, or the first loss for guild 30 would come before frame 27.
    npc->block.guild = 29;
    for (int frame = 0; frame < 100; frame++)
        ai->UpdateOutOfWaterDamage();
    EXPECT_EQ(npc->hitPoints, 3) << "only guild 30";
    npc->block.guild = 30;
    std::vector<int> lossFrames;
    for (int frame = 1; frame <= 100; frame++) {
        const int before = npc->hitPoints;
        ai->UpdateOutOfWaterDamage();
        if (npc->hitPoints < before)
            lossFrames.push_back(frame);
    }
    // 25 frames make exactly 1000 ms, which is not yet enough, so losses lie 26 frames or 1040 ms
    // apart: 27, 53, 79. The next would fall on frame 105, after the loop.
    EXPECT_EQ(lossFrames, (std::vector<int>{ 27, 53, 79 })) << "every 1040 ms at 40 ms a frame";
    // The points reach 0 in frame 79 and the loop runs 21 frames more, so this also shows that a
    // dead creature does not die again.
    EXPECT_EQ(npc->deathCount, 1);
    // The death animation waits in the NPC's command queue; nothing started it.
    ASSERT_NE(npc->npcManager, nullptr);
    ASSERT_EQ(npc->npcManager->GetNumCommands(), 1);
    const auto* queued = dynamic_cast<const oCAI_NpcCommand*>(npc->npcManager->GetCommand(0));
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->commandType, AIT_PLAYANI);
    if (queued->ani) {                                          // once the manager knows its NPC's model
        EXPECT_EQ(queued->ani->protoAni->aniName, "T_DEAD");
    }
    ASSERT_NE(npc->GetModel(), nullptr);
    EXPECT_FALSE(npc->GetModel()->IsAniActiveByName("T_DEAD"));
    EXPECT_EQ(ai->swimTimeLimit, 30000.0f) << "the controller's limits stay";
    EXPECT_EQ(ai->diveTimeLimit, 20000.0f);
    EXPECT_EQ(ai->diveTime, 1234.0f);
    ai->waterLevel = 0;
    const float timer = ai->waterDamageTime;
    ai->UpdateOutOfWaterDamage();
    EXPECT_EQ(ai->waterDamageTime, timer) << "out of water nothing runs";
    // The frame clock is global, so the 40 ms are taken back for the tests that follow.
    zframeClock.frameTimeFloat = 0.0f;
    delete npc;
}

TEST_F(oCAIHumanTest, TheStandAIPutsAVobsBox4AboveTheFloorBelowIt)
{
    zCSimLevel level;
    // The floor lies at height 0 and ends at 500 in x and z, which is why the vob at x 900 has
    // nothing below it.
    level.Ground(-500.0f, -500.0f, 500.0f, 500.0f, 0.0f);
    level.Compile();
    // Only a vob that finds a floor is moved and has its physics switched off. In the second row
    // the box's bottom is at 1050, more than 1000 above the floor, so the vob keeps both its
    // height and its physics.
    const struct { float x, y; float expectY; bool physics; } kCases[] = {
        { 0.0f, 300.0f, 54.0f, false },                         // box from -50: its bottom at 4
        { 0.0f, 1100.0f, 1100.0f, true },                       // the floor beyond 1000 below
        { 900.0f, 300.0f, 300.0f, true },                       // nothing below
    };
    for (const auto& c : kCases) {
        auto* vob = new zCVob;
        vob->bbox3DLocal = zAABB3D{ zVEC3(-20.0f, -50.0f, -20.0f), zVEC3(20.0f, 50.0f, 20.0f) };
        vob->SetWorldPosition(zVEC3(c.x, c.y, 0.0f));
        level.world.InsertVob(vob);                             // the level's to release
        vob->EnablePhysics(true);
        // The AI is never attached to the vob, because DoAI gets the vob as an argument; it can
        // live on the stack.
        oCAIHuman_Stand stand;
        int deleteRequested = 5;
        stand.DoAI(vob, deleteRequested);
        EXPECT_EQ(deleteRequested, 0);
        EXPECT_NEAR(vob->GetWorldPosition().y, c.expectY, 0.01f) << c.x << ", " << c.y;
        EXPECT_EQ(vob->physicsEnabled != 0, c.physics) << c.x << ", " << c.y;
    }
}

TEST_F(oCAIHumanTest, TheCameraModesFollowTheWeapon)
{
    auto* npc = new oCNpc;
    auto* ai = new oCAIHuman;
    npc->humanAI = ai;
    ai->Init(npc);                                              // no model: the NPC is kept all the same
    // The rows run in order on one AI, and the order matters: mode 0 expects CAMMODMELEE after
    // mode 1 but CamModMagic after mode 12. Moving a row can change what a following 0 must show.
    const struct { int mode; const char* stand; const char* fight; } kCases[] = {
        { 1, "CAMMODNORMAL", "CAMMODMELEE" }, { 0, "CAMMODNORMAL", "CAMMODMELEE" },   // 0 keeps the fight text
        { 7, "CAMMODNORMAL", "CAMMODRANGED" }, { 5, "CAMMODNORMAL", "CAMMODMELEE" },
        { 6, "CAMMODNORMAL", "CAMMODRANGED" }, { 9, "CamModMagic", "CamModMagic" },
        { 12, "CamModMagic", "CamModMagic" }, { 0, "CAMMODNORMAL", "CamModMagic" },
    };
    for (const auto& c : kCases) {
        // A marker that no mode sets, so each call has to write the run text again.
        oCAIHuman::camModeRun = "X";
        ai->SetCamModeForWeapon(c.mode);
        EXPECT_EQ(oCAIHuman::camModeStand, c.stand) << c.mode;
        EXPECT_EQ(oCAIHuman::camModeRun, "CAMMODRUN") << c.mode;
        EXPECT_EQ(oCAIHuman::camModeFight, c.fight) << c.mode;
    }
    npc->SetFightMode(6);
    npc->SetAsPlayer();                                         // the NPC's own mode
    // The last row left CamModMagic here, so the ranged text shows that the mode was taken from
    // the NPC's fight mode 6.
    EXPECT_EQ(oCAIHuman::camModeFight, "CAMMODRANGED");
    // Cleared before the NPC is deleted, as SetAsPlayer made it the player.
    oCNpc::player = nullptr;
    ResetFocusModes();
    delete npc;
}

TEST_F(oCAIHumanTest, TheIgnoreListDecidesCollisions)
{
    oCAIHuman ai;
    zCVob a, b, c;
    ai.AddIgnoredVob(&a);
    ai.AddIgnoredVob(&b);
    // Listed a second time on purpose: the steps below show that the list keeps duplicates.
    ai.AddIgnoredVob(&a);
    // The steps build on each other. The first removal of a takes out one of its two entries, so
    // it is still ignored; the second lets it collide. Removing c, which was never listed, changes
    // nothing, and after the last step the list is empty.
    const struct { int remove; int a, b, c; } kSteps[] = {
        // remove: 0 nothing, 1 a, 2 b, 3 c (not listed)
        { 0, 0, 0, 1 }, { 1, 0, 0, 1 }, { 1, 1, 0, 1 }, { 3, 1, 0, 1 }, { 2, 1, 1, 1 },
    };
    // The position matches the remove code of the steps. Slot 0 is never used, since a step with 0
    // removes nothing.
    zCVob* vobs[] = { nullptr, &a, &b, &c };
    for (const auto& s : kSteps) {
        if (s.remove)
            ai.RemoveIgnoredVob(vobs[s.remove]);
        EXPECT_EQ(ai.CanCollideWith(&a), s.a) << "after removing " << s.remove;
        EXPECT_EQ(ai.CanCollideWith(&b), s.b) << "after removing " << s.remove;
        EXPECT_EQ(ai.CanCollideWith(&c), s.c) << "after removing " << s.remove;
    }
}

TEST_F(oCAIHumanTest, ASavegameKeepsNoInteractiveObjectOfAnotherClass)
{
    zCScratchRoot root;
    zCLogRecorder log;
    auto* ai = new oCWrongMobAI;
    auto* item = new oCItem;
    ai->wrong = item;
    {
        // The inner block ends the writing archiver before the same file is opened for reading.
        zCArchiver arc;
        ASSERT_EQ(arc.OpenWriteFile("\\SAVE.SAV", zARC_MODE_ASCII, 1), 1);
        arc.WriteObject("ai", ai);
        ASSERT_EQ(arc.Close(), 1);
    }
    zCArchiver arc;
    ASSERT_EQ(arc.OpenFile("\\SAVE.SAV"), 1);
    zCObject* read = arc.ReadObject("ai", nullptr);
    arc.Close();
    auto* readAI = dynamic_cast<oCAIHuman*>(read);
    // The wrong entry must not spoil the whole load: the AI itself still comes back, only without
    // an interactive object and with a line in the log.
    ASSERT_NE(readAI, nullptr);
    EXPECT_EQ(readAI->mobInteraction, nullptr);
    EXPECT_TRUE(log.Contains("U:AIH:Unarchive: mobInteract holds no interactive object; none in use"));
    read->Release();
    ai->Release();
    // The writing AI only borrowed the item, so the test gives back its own reference here.
    item->Release();
    zCVob::ReleaseObjectsReadAside();                           // the item read for the AI, as a world load does
}

} // namespace
