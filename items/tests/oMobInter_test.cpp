// ============================================================================
//  oMobInter_test.cpp - the interactive objects: their state machine on a
//  model pair, triggers, hits, archives, the chest's lock and contents, the
//  bed, the dummy generator
// ============================================================================
#include "oMobInterTestKit.h"

#include "zArchiveRoundTrip.h"

namespace {

class oCMobInterTest : public oCMobInterTestBase {};

// A vob that counts what it is told.
class oCCountingVob : public zCVob {
public:
    // Counts and does nothing else: the call is not handed on to zCVob, so the numbers are exactly
    // the messages received.
    void            OnTrigger(zCVob*) override { triggers++; }
    void            OnUntrigger(zCVob*) override { untriggers++; }
    int             triggers = 0;
    int             untriggers = 0;
};

} // namespace

TEST_F(oCMobInterTest, ANewObjectAndItsSchemeFromTheModelName)
{
    oCMobInter fresh;
    EXPECT_EQ(fresh.state, 0);
    EXPECT_EQ(fresh.stateNum, 1);
    EXPECT_EQ(fresh.stateTarget, 0);
    EXPECT_FALSE(fresh.interact);
    EXPECT_EQ(fresh.GetScheme(), "");
    EXPECT_EQ(fresh.triggerTarget, "");
    EXPECT_EQ(fresh.hitpoints, 10);
    EXPECT_EQ(fresh.vobType, 0) << "kind 128 is the scripted mob's";
    EXPECT_TRUE(fresh.showVisual);

    // The scheme is the part before the first underscore. Without an underscore, or with nothing
    // before it, the scheme is empty, and that empty scheme still replaces the chest's preset.
    const struct { const char* model; const char* scheme; } kCases[] = {
        { "CHESTSMALL_OC", "CHESTSMALL" }, { "NOUNDERSCORE", "" }, { "_LEAD", "" }, { "A_B_C", "A" },
    };
    for (const auto& c : kCases) {
        oCMobContainer chest;
        EXPECT_EQ(chest.GetScheme(), "CHEST") << "the preset before a model";
        zCModel* model = MakeModel(c.model, { "ZS_POS0" }, {});
        chest.SetVisual(model);
        EXPECT_EQ(chest.GetScheme(), c.scheme) << c.model;
        EXPECT_EQ(chest.collisionClass, 3);
    }
    // The same rule on a file name: the ending does not count as a separator, so a name whose only
    // break is the dot gives no scheme.
    EXPECT_EQ(oCMobInter::SchemeOfVisualName("CHESTSMALL_OC.MDS"), "CHESTSMALL");
    EXPECT_EQ(oCMobInter::SchemeOfVisualName("CHESTSMALLOC.MDS"), "");
}

TEST_F(oCMobInterTest, TheStateMachineStepsThroughItsAnimationPairs)
{
    zCLogRecorder log;
    oCMobInter* chest = Place(new oCMobInter, "CHESTSMALL_OC");
    // The figure has leave animations for states 0 and 1, so it can let go in either without
    // stepping back first.
    oCMobUser* hero = User("CHESTSMALL", { 0, 1 }, true);
    EXPECT_TRUE(chest->CanInteractWith(hero));

    Step(chest, hero, 1, 0, 0);                                  // action alone: steps in
    EXPECT_TRUE(chest->interact);
    EXPECT_TRUE(log.Contains("U:MI:Interaction on."));
    EXPECT_EQ(camera->GetMode(), "CAMMODFOCUS");
    ASSERT_EQ(camera->targetList.GetNumInArray(), 1);
    EXPECT_EQ(camera->targetList[0], chest);
    // The character starts at z -200. The model's first place lies 80 before its root and the
    // chest stands at the origin, so stepping in moves the character to -80.
    EXPECT_NEAR(hero->GetWorldPosition().z, -80.0f, 0.01f) << "placed on ZS_POS0";
    EXPECT_EQ(chest->GetPosition(0)->occupant, hero);
    // Six frames of 100 ms let the animation from standing into state 0 play out; until it has
    // ended the object is not ready for the next key.
    RunFrames(chest, hero, 1, 0, 0, 6);
    EXPECT_TRUE(chest->IsStateChangeDone(hero, 0));

    Step(chest, hero, 1, 0, 1);                                  // down at 0: nothing
    EXPECT_EQ(chest->stateTarget, 0);
    Step(chest, hero, 1, 1, 0);                                  // up
    EXPECT_EQ(chest->stateTarget, 1);
    // A key only sets the target. The object's and the character's transitions start together, and
    // state follows once they are through.
    EXPECT_EQ(chest->state, 0) << "the state changes when the transition ends";
    EXPECT_TRUE(log.Contains("U:MI:Start MobAni T_S0_2_S1"));
    EXPECT_TRUE(log.Contains("U:MI:Start NpcAni T_CHESTSMALL_S0_2_S1"));
    RunFrames(chest, hero, 1, 0, 0, 8);
    EXPECT_EQ(chest->state, 1);
    EXPECT_TRUE(log.Contains("U:MI:Set State to 1"));
    // A new object has stateNum 1, so 1 is the highest state and up has nowhere to go, just as
    // down had none at 0.
    Step(chest, hero, 1, 1, 0);                                  // up at stateNum: nothing
    EXPECT_EQ(chest->stateTarget, 1);

    // Released in 1 with a leave animation for 1: out at once, state kept.
    Step(chest, hero, 0, 0, 0);
    EXPECT_FALSE(chest->interact);
    EXPECT_EQ(chest->state, 1);
    EXPECT_TRUE(log.Contains("U:MI:Interaction off."));
    EXPECT_EQ(camera->GetMode(), "CAMMODNORMAL");
    EXPECT_EQ(camera->targetList.GetNumInArray(), 0);
    EXPECT_EQ(chest->GetPosition(0)->occupant, nullptr);
    // The interaction is over while the character's leave animation is still playing; the object
    // does not wait for it.
    EXPECT_TRUE(hero->GetModel()->GetAniInst("T_CHESTSMALL_S1_2_STAND")->IsActive());
}

TEST_F(oCMobInterTest, WithoutALeaveAnimationTheObjectStepsBackFirst)
{
    oCMobInter* lever = Place(new oCMobInter, "LEVER_1_OC");
    // There is no T_LEVER_S1_2_STAND on this figure, so a release in state 1 cannot end the
    // interaction directly.
    oCMobUser* npc = User("LEVER", { 0 }, false);               // leaves from 0 only
    RunFrames(lever, npc, 1, 0, 0, 6);
    RunFrames(lever, npc, 1, 1, 0, 10);
    ASSERT_EQ(lever->state, 1);
    Step(lever, npc, 0, 0, 0);
    EXPECT_TRUE(lever->interact);
    EXPECT_EQ(lever->stateTarget, 0) << "back to 0 first";
    // With no key held, the object finishes the way from 1 to 0 by itself and then lets the
    // character out from there.
    RunFrames(lever, npc, 0, 0, 0, 10);
    EXPECT_EQ(lever->state, 0);
    EXPECT_FALSE(lever->interact);
}

TEST_F(oCMobInterTest, OneCharacterAtATime)
{
    oCMobInter* bench = Place(new oCMobInter, "BENCH_1_OC", { "ZS_POS0", "ZS_POS1" });
    oCMobUser* first = User("BENCH", { 0 }, false);
    // Stands nearest to the second place, at x 80 and z -80, which stays free while the first
    // character sits on the other.
    oCMobUser* second = User("BENCH", { 0 }, false, zVEC3(100.0f, 0.0f, 0.0f));
    Step(bench, first, 1, 0, 0);
    ASSERT_TRUE(bench->interact);
    EXPECT_FALSE(bench->CanInteractWith(second)) << "even with a place free";
    zVEC3 place;
    // A free place and leave to use the object are separate questions: the place is found, yet the
    // bench as a whole takes one user.
    EXPECT_TRUE(bench->GetFreePosition(second, place));
    const zVEC3 where = second->GetWorldPosition();
    // The second character presses up as well, so a bench that listened to it would show a target
    // of 1 below.
    Step(bench, second, 1, 1, 0);
    EXPECT_EQ(bench->user, first);
    EXPECT_EQ(bench->stateTarget, 0);
    // Compared exactly, with no tolerance: a refused character must not be moved at all.
    EXPECT_EQ((second->GetWorldPosition() - where).Length(), 0.0f) << "not placed";
}

TEST_F(oCMobInterTest, TheTargetHearsOfStatesOneAndZeroOnly)
{
    auto* target = new oCCountingVob;
    target->SetName("GATE");
    world.InsertVob(target);
    auto* unnamed = new oCCountingVob;
    world.InsertVob(unnamed);
    oCMobInter* wheel = Place(new oCMobWheel, "VWHEEL_1_OC");
    // Allows a state 2, so that a change ending in neither 0 nor 1 can be tried.
    wheel->stateNum = 2;
    wheel->triggerTarget = "GATE";
    // The counts are running totals. Reaching 1 triggers from either side, so 0 to 1 gives the
    // first and 2 to 1 the second; reaching 2 sends nothing, and reaching 0 sends the one
    // untrigger.
    for (const auto& [from, to, triggers, untriggers] :
         std::initializer_list<std::tuple<int, int, int, int>>{ { 0, 1, 1, 0 }, { 1, 2, 1, 0 }, { 2, 1, 2, 0 }, { 1, 0, 2, 1 } }) {
        wheel->state = from;
        wheel->stateTarget = to;
        // No character takes part: state and target are set by hand, and a single update brings
        // the change to its end.
        wheel->UpdateStateChange(nullptr);
        EXPECT_EQ(target->triggers, triggers) << from << " to " << to;
        EXPECT_EQ(target->untriggers, untriggers) << from << " to " << to;
    }
    wheel->triggerTarget = "";
    // Reports directly the two kinds of change that reached the named target above, 0 to 1 and 1
    // to 0.
    wheel->OnEndStateChange(nullptr, 0, 1);
    wheel->OnEndStateChange(nullptr, 1, 0);
    EXPECT_EQ(unnamed->triggers + unnamed->untriggers, 0) << "an empty target names nothing";
}

TEST_F(oCMobInterTest, HitsDestroyOnlyAboveTheHitPoints)
{
    // Damage must exceed the hit points: 10 against 10 leaves the object whole, 11 destroys it.
    // With hit points of 0 or below it cannot be destroyed, however hard the hit.
    const struct { int hitpoints, damage; bool destroyed; } kCases[] = {
        { 10, 10, false }, { 10, 11, true }, { 0, 1000, false }, { -5, 1000, false },
    };
    for (const auto& c : kCases) {
        auto* mob = new oCMOB;
        mob->visualDestroyed = "BROKEN.3DS";                    // stays, so it can be looked at
        mob->hitpoints = c.hitpoints;
        world.InsertVob(mob);
        mob->Hit(c.damage);
        EXPECT_EQ(mob->IsDestroyed(), c.destroyed) << c.hitpoints << " " << c.damage;
    }
    // No destroyed visual is set here, so the object leaves the world instead of staying as a
    // wreck. The default of 10 hit points makes 11 enough.
    auto* gone = new oCMOB;
    world.InsertVob(gone);
    gone->Hit(11);
    gone->Destroy();                                            // a second time: nothing
    EXPECT_FALSE(world.HoldsVob(gone));
    // One and not two: the second Destroy did not queue it again. Until the pending list is
    // emptied the object still exists, which is why it can be used after the hit.
    EXPECT_EQ(oCMob::GetNumDestroyedPending(), 1) << "freed after the frame's pass";
    oCMob::DeleteDestroyedMobs();
}

TEST_F(oCMobInterTest, DestroyingAnObjectInUseLetsTheUserGoFirst)
{
    zCLogRecorder log;
    oCMobInter* chair = Place(new oCMobInter, "CHAIR_1_OC");
    oCMobUser* npc = User("CHAIR", { 0 }, false);
    Step(chair, npc, 1, 0, 0);
    ASSERT_TRUE(chair->interact);
    chair->Hit(100);
    EXPECT_TRUE(log.Contains("U:MI:Interaction interrupted."));
    EXPECT_FALSE(chair->interact);
    EXPECT_EQ(chair->GetUser(), nullptr);
    // Comes after the checks above, since it frees the chair they read.
    oCMob::DeleteDestroyedMobs();

    oCMobInter* stool = Place(new oCMobInter, "CHAIR_5_OC");
    oCMobUser* leaving = User("CHAIR", { 0 }, false);
    Step(stool, leaving, 1, 0, 0);
    ASSERT_EQ(stool->GetUser(), leaving);
    DeleteUser(leaving);
    EXPECT_EQ(stool->GetUser(), nullptr) << "a character deleted inside lets go";
    EXPECT_FALSE(stool->interact);
}

TEST_F(oCMobInterTest, ArchivesKeepRunTimeStateOutsideThePropertyMode)
{
    oCMobSwitch lever;
    lever.focusName = "Hebel";
    lever.hitpoints = 33;
    lever.soundMaterial = 2;
    lever.state = 1;
    lever.stateTarget = 1;
    // Differs from the default of 1, so a value that was lost in the archive shows up; the same
    // goes for the other fields set here.
    lever.stateNum = 3;
    lever.interact = true;
    lever.triggerTarget = "GATE";
    lever.isDestroyed = true;
    for (int mode : { zARC_MODE_BINARY, zARC_MODE_ASCII, zARC_MODE_ASCII_PROPS }) {
        oCMobSwitch back;
        zArchiveChunkRoundTrip(lever, back, mode);
        // In the property mode the run-time fields are left at a new object's defaults, while the
        // name, hit points, material and target come back in all three modes.
        const bool props = mode == zARC_MODE_ASCII_PROPS;
        EXPECT_EQ(back.focusName, "Hebel");
        EXPECT_EQ(back.hitpoints, 33);
        EXPECT_EQ(back.soundMaterial, 2);
        EXPECT_EQ(back.triggerTarget, "GATE");
        EXPECT_EQ(back.stateNum, props ? 1 : 3) << mode;
        EXPECT_EQ(back.state, props ? 0 : 1) << mode;
        EXPECT_EQ(back.interact, !props) << mode;
        EXPECT_EQ(back.isDestroyed, !props) << mode;
    }
    // The round trip alone could not tell a field that is not written from one that is skipped on
    // reading, so the text itself is searched.
    zCArchiver out;
    out.OpenWriteBuffer(zARC_MODE_ASCII_PROPS);
    out.WriteObject(&lever);
    const std::string text(reinterpret_cast<const char*>(out.GetBuffer()->GetData()), out.GetBuffer()->GetUsedSize());
    // The equals sign keeps the keys apart: "state=" does not match inside "stateTarget=".
    for (const char* key : { "state=", "stateTarget=", "stateNum=", "interact=", "isDestroyed=" })
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    EXPECT_NE(text.find("triggerTarget="), std::string::npos);
    EXPECT_NE(text.find("soundMaterial=enum"), std::string::npos);
}

TEST_F(oCMobInterTest, BadArchivedNumbersAreReportedAndClamped)
{
    // The states are held to 0 up to the number of states, after that number has itself been
    // clamped. In the third row -7 becomes 0, which pulls state 1 down to 0 as well. The material
    // stops at 5, so 9 and 200 both become 5.
    const struct { int state, target, num; int wantState, wantTarget, wantNum; int enumValue, wantEnum; } kCases[] = {
        { 5, 1, 2, 2, 1, 2, 3, 3 },
        { -3, -1, 1, 0, 0, 1, 9, 5 },
        { 1, 0, -7, 0, 0, 0, 200, 5 },
        { 1, 1, 1 << 30, 1, 1, oCMobInter::kMaxStateNum, 5, 5 },
    };
    for (const auto& c : kCases) {
        oCMobInter bad;
        bad.state = c.state;
        bad.stateTarget = c.target;
        bad.stateNum = c.num;
        bad.soundMaterial = c.enumValue;
        oCMobInter back;
        zCLogRecorder log;
        zArchiveChunkRoundTrip(bad, back, zARC_MODE_BINARY);
        EXPECT_EQ(back.state, c.wantState);
        EXPECT_EQ(back.stateTarget, c.wantTarget);
        EXPECT_EQ(back.stateNum, c.wantNum);
        EXPECT_EQ(back.soundMaterial, c.wantEnum);
        // Every row has at least one number out of range, and the recorder is new for each, so
        // each row has to produce its own report.
        EXPECT_TRUE(log.Contains("U:MOB:")) << c.state << " " << c.num;
    }
}

// ---- The chest ---------------------------------------------------------------------------------------------
TEST_F(oCMobInterTest, ALockedChestRefusesToOpenUntilPicked)
{
    oCMobContainer* chest = Place(new oCMobContainer, "CHESTBIG_OC");
    chest->locked = true;
    chest->keyInstance = "KEY";
    oCMobUser* thief = User("CHESTBIG", { 0, 1 }, true);
    RunFrames(chest, thief, 1, 0, 0, 6);
    EXPECT_FALSE(chest->CanChangeState(thief, 0, 1));
    // Up, which would open an unlocked chest, is refused before a transition starts, so the target
    // stays at 0.
    Step(chest, thief, 1, 1, 0);
    EXPECT_EQ(chest->stateTarget, 0) << "locked";

    // A pick opens the lock only together with the talent, and the talent alone does nothing. The
    // key opens it with or without the talent.
    const struct { int talents; std::vector<const char*> carried; bool opens; } kCases[] = {
        { 8, { "LOCKPICK" }, true },
        { 0, { "LOCKPICK" }, false },
        { 8, {}, false },
        { 8, { "KEY" }, true },                                 // the talent without a pick: the key
        { 0, { "KEY" }, true },
    };
    for (const auto& c : kCases) {
        // Locked again for every row, as a row that succeeds leaves the chest open.
        chest->locked = true;
        thief->talents = c.talents;
        thief->carried = { c.carried.begin(), c.carried.end() };
        chest->PickLock(thief);
        EXPECT_EQ(chest->locked, !c.opens) << c.talents << " " << c.carried.size();
    }
    // The list still holds the KEY of the last row: opening does not take it away.
    EXPECT_EQ(thief->carried.size(), 1u) << "nothing used up";
}

TEST_F(oCMobInterTest, LockingNeedsTheKeyAndAFailedPickEndsTheInteraction)
{
    oCMobContainer* chest = Place(new oCMobContainer, "CHESTSMALL_OC");
    oCMobUser* npc = User("CHESTSMALL", { 0 }, false);
    npc->talents = 8;
    // Talent and pick are both there, yet neither helps with locking; only the key named by the
    // chest does.
    npc->carried = { "LOCKPICK" };
    chest->Lock(npc);
    EXPECT_FALSE(chest->locked) << "no key instance";
    chest->keyInstance = "KEY";
    chest->Lock(npc);
    EXPECT_FALSE(chest->locked) << "not carried";
    npc->carried = { "KEY" };
    RunFrames(chest, npc, 1, 0, 0, 6);
    Step(chest, npc, 1, 0, 0, 1);                              // action with left: the lock
    EXPECT_TRUE(chest->locked);
    RunFrames(chest, npc, 1, 0, 0, 6);                          // the lock's animation plays out

    // With the key gone and no pick carried, the talent alone cannot open the lock, so the same
    // keys now lead to the failing try.
    npc->carried.clear();
    Step(chest, npc, 1, 0, 0, 1);                              // a failed pick
    EXPECT_TRUE(chest->locked);
    // This animation has no successor, while the one for locking returns to the scheme's state 0.
    // After a failed try the character therefore ends up standing.
    EXPECT_TRUE(npc->GetModel()->GetAniInst("T_CHESTSMALL_S0_TRY")->IsActive());
    RunFrames(chest, npc, 0, 0, 0, 4);                          // the action let go: no step back from 0
    EXPECT_FALSE(chest->interact) << "back to standing ends it";
}

TEST_F(oCMobInterTest, ContentsComeFromTheDescriptionNewestFirst)
{
    // A count that is absent, zero or negative becomes 1, and one too large for an int becomes
    // INT_MAX. Blank entries between or after commas give no item. Each item goes to the front, so
    // the last one named is the first in the list.
    const struct { const char* description; std::vector<std::pair<const char*, int>> items; } kCases[] = {
        { "Apple:3, Nugget:50", { { "NUGGET", 50 }, { "APPLE", 3 } } },
        { "Apple", { { "APPLE", 1 } } },
        { "Apple,", { { "APPLE", 1 } } },
        { "Apple:0, Torch:-4,Nugget:", { { "NUGGET", 1 }, { "TORCH", 1 }, { "APPLE", 1 } } },
        { "Nugget:99999999999999", { { "NUGGET", INT_MAX } } },
        { "", {} },
        { " , ", {} },
    };
    for (const auto& c : kCases) {
        oCMobContainer chest;
        chest.CreateContents(c.description);
        // Stops the test on a wrong count, because the loop below reads the list by index.
        ASSERT_EQ(chest.GetNumItems(), int(c.items.size())) << c.description;
        for (size_t i = 0; i < c.items.size(); i++) {
            oCItem* item = chest.GetItems()->Get(int(i));
            EXPECT_EQ(item->GetInstanceName(), c.items[i].first) << c.description;
            EXPECT_EQ(item->amount, c.items[i].second) << c.description;
        }
    }
}

TEST_F(oCMobInterTest, EveryOpeningShowsTheOnePageAndClosingHidesIt)
{
    zCLogRecorder log;
    oCMobContainer* chest = Place(new oCMobContainer, "CHESTSMALL_OC");
    chest->CreateContents("Apple:3, Nugget:50");
    oCMobUser* hero = User("CHESTSMALL", { 0 }, true);
    oCItemContainer2* page = nullptr;
    // The second round shows that opening again reuses the window made in the first, whose pointer
    // is kept in page.
    for (int round = 0; round < 2; round++) {
        RunFrames(chest, hero, 1, 0, 0, 6);
        RunFrames(chest, hero, 1, 1, 0, 10);
        ASSERT_EQ(chest->state, 1);
        EXPECT_TRUE(log.Contains("U:MI:Kiste offen."));
        ASSERT_NE(chest->containerWindow, nullptr);
        if (round == 0)
            page = chest->containerWindow;
        EXPECT_EQ(chest->containerWindow, page) << "made once";
        EXPECT_TRUE(page->IsOpen());
        // The window works on the chest's own list, not on a copy, so what is taken out there is
        // gone from the chest.
        EXPECT_EQ(page->GetContents(), chest->GetItems());
        // This figure can leave only from state 0, so letting go first takes the chest back from 1
        // to 0, which closes the window, and then frees the character.
        RunFrames(chest, hero, 0, 0, 0, 12);
        EXPECT_EQ(chest->state, 0);
        EXPECT_FALSE(chest->interact);
        EXPECT_TRUE(log.Contains("U:MI:Kiste geschlossen."));
        EXPECT_FALSE(page->IsOpen()) << "state 0 closes it";
    }
}

TEST_F(oCMobInterTest, SavegamesKeepTheChestsItemsAndWorldsRebuildThem)
{
    oCMobContainer chest;
    chest.contains = "Apple:3, Nugget:50";
    chest.locked = true;
    chest.keyInstance = "KEY";
    chest.CreateContents(chest.contains);
    delete chest.GetItems()->Get(0);                            // the nugget taken out
    chest.GetItems()->Remove(chest.GetItems()->Get(0));
    ASSERT_EQ(chest.GetNumItems(), 1);

    // The description still names both items although one was taken out, so the chest read back
    // from a world is full again.
    auto fromWorld = zArchiveRoundTrip<oCMobContainer>(&chest, zARC_MODE_ASCII);
    ASSERT_NE(fromWorld, nullptr);
    EXPECT_EQ(fromWorld->GetNumItems(), 2) << "a world fills the chest from its description";
    EXPECT_TRUE(fromWorld->locked);
    EXPECT_EQ(fromWorld->keyInstance, "KEY");

    for (int mode : { zARC_MODE_BINARY, zARC_MODE_ASCII }) {
        auto fromSave = zArchiveFileRoundTrip<oCMobContainer>(&chest, "CHEST.SAV", mode, 1);
        ASSERT_NE(fromSave, nullptr);
        // Here the list itself is kept, so the description does not bring the nugget back.
        ASSERT_EQ(fromSave->GetNumItems(), 1) << "what was left in it";
        EXPECT_EQ(fromSave->GetItems()->Get(0)->GetInstanceName(), "APPLE");
        EXPECT_EQ(fromSave->GetItems()->Get(0)->amount, 3);
    }
}

// ---- The bed and the dummy generator -----------------------------------------------------------------------
TEST_F(oCMobInterTest, LeavingABedWakesASleeperButNotThePlayer)
{
    for (bool player : { false, true }) {
        oCMobBed* bed = Place(new oCMobBed, "BEDLOW_OC", { "ZS_POS0", "ZS_POS1" });
        oCMobUser* sleeper = User("BEDLOW", { 0 }, player);
        RunFrames(bed, sleeper, 1, 0, 0, 6);
        RunFrames(bed, sleeper, 1, 1, 0, 10);
        ASSERT_EQ(bed->state, 1);
        // Set by hand while the character lies in the bed, so that a reset on leaving can be seen.
        sleeper->programState = 5;
        RunFrames(bed, sleeper, 0, 0, 0, 10);
        ASSERT_EQ(bed->state, 0);
        // Only the character that is not the player goes back to 0; the player's 5 is left as it
        // was.
        EXPECT_EQ(sleeper->programState, player ? 5 : 0) << player;
    }
}

TEST_F(oCMobInterTest, EachTriggerOfTheDummyGeneratorShootsAnArrow)
{
    auto* generator = new oCDummyVobGenerator;
    world.InsertVob(generator);
    EXPECT_FALSE(generator->showVisual);
    for (int n = 1; n <= 3; n++) {
        // Goes through the event manager as a message in the world would, with no vob named as the
        // sender.
        generator->GetEventManager()->OnTrigger(nullptr);
        zCArray<zCVob*> arrows;
        world.SearchVobListByName("Pfeil von Dummy-Generator", arrows);
        // The count grows by one per trigger, so the earlier arrows are still in the world.
        ASSERT_EQ(arrows.GetNumInArray(), n);
        auto* arrow = dynamic_cast<oCItem*>(arrows[0]);
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->block.damage[0], 4);
        EXPECT_NE(dynamic_cast<oCAIArrow*>(arrow->ai), nullptr);
        EXPECT_TRUE(arrow->IsFlying());
    }
}
