// ============================================================================
//  oAI_CmdItems_test.cpp - items picked up, dropped, looked for and thrown,
//  carried objects, torches and potions
// ============================================================================
#include "oActorCmdFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Tests of the item commands on the hero. Most check the animations played, the trace of calls
// made on the actor, and the place where the item ends up.
class Items : public ActorCommands {
protected:
    // An apple on the ground, taken standing: through the get stand and back.
    oCItem*         TakeAppleStanding()
    {
        oCItem* apple = Item("APPLE");
        hero->ground.insert(apple);
        hero->manager.QueueTakeItem(apple);
        // This method returns a value, so it has to use EXPECT: the ASSERT macros of GoogleTest
        // can only be used in functions that return void.
        EXPECT_GT(RunOut(), 0);
        EXPECT_EQ(anis, (std::vector<std::string>{ "T_STAND_2_IGET", "S_IGET", "T_IGET_2_STAND", "S_RUN" }));
        EXPECT_EQ(hero->IsInInventory(apple), 1);
        return apple;
    }
};

// The only animation in the list is the S_SWIM that the test starts itself, so the command took
// the item in one frame without playing any of its own.
TEST_F(Items, SwimmingTakesTheItemAtOnceWithoutAnimation)
{
    hero->model->StartAni("S_SWIM", zCModel::zMDL_STARTANI_DEFAULT);
    oCItem* apple = Item("APPLE");
    hero->ground.insert(apple);
    hero->manager.QueueTakeItem(apple);
    EXPECT_EQ(RunOut(), 1);
    EXPECT_EQ(hero->IsInInventory(apple), 1);
    EXPECT_EQ(anis, (std::vector<std::string>{ "S_SWIM" }));
}

TEST_F(Items, StandingTakesTheItemThroughTheGetStandAndBack)
{
    oCItem* apple = TakeAppleStanding();
    EXPECT_EQ(hero->PlacesOf(apple), 1);
    EXPECT_EQ(trace, (oTActorLog{ "HERO take APPLE" }));
}

// A manager's table of handles is not cleared when it is made: the first
// command looks every handle up, whatever its record held before.
TEST_F(Items, TheFirstCommandLooksUpEveryHandleWhateverTheRecordHeld)
{
    // A real handle is used as the old content, as a null one could not show the difference. If
    // the first command kept entries that are not null, it would play S_SWIM and the animation
    // list in TakeAppleStanding would not match.
    zCModelAniInst* const stale = hero->model->GetAniInst("S_SWIM");
    ASSERT_NE(stale, nullptr);
    std::fill(std::begin(hero->manager.actorAnis), std::end(hero->manager.actorAnis), stale);
    TakeAppleStanding();
}

// Collision with the apple has to be off from the first frame, before it leaves the hand, and on
// again when the command is over. Otherwise the hero could collide with the item he is just
// letting go.
TEST_F(Items, DroppingKeepsTheItemOnTheIgnoreListUntilBackInTheStand)
{
    oCItem* apple = Item("APPLE");
    hero->inventory.push_back(apple);
    hero->manager.QueueDropItem(apple);
    Frames(1);
    EXPECT_EQ(hero->ai->CanCollideWith(apple), 0);
    int frames = RunOut();
    ASSERT_GT(frames, 0);
    EXPECT_EQ(anis, (std::vector<std::string>{ "T_STAND_2_IAIM", "S_IAIM", "T_IAIM_2_IDROP", "S_IDROP",
                                               "T_IDROP_2_STAND", "S_RUN" }));
    EXPECT_NE(hero->ai->CanCollideWith(apple), 0);
    EXPECT_TRUE(hero->ground.count(apple));
    EXPECT_EQ(hero->PlacesOf(apple), 1);
}

// Each case says where the item starts, whether instance 7 is known, and where an item of that
// instance must be after one frame.
TEST_F(Items, LookingForAnItemTakesTheOneInHandTheInventoryOrANewOne)
{
    struct Case {
        const char* what;
        bool inHand, inInventory, known;
        const char* slotName;
        const char* expect;                                     // where the item ends up
    };
    // Slot 0 is the right hand and ZS_LEFTHAND leads to slot 1. An unknown slot name such as
    // ZS_TAIL leaves the item in the inventory and is logged once.
    const Case cases[] = {
        { "in hand", true, false, true, "", "right hand, untouched" },
        { "in the inventory", false, true, true, "", "right hand" },
        { "a new one", false, false, true, "", "right hand" },
        { "by its slot name", false, true, true, "ZS_LEFTHAND", "left hand" },
        { "no such instance", false, false, false, "", "nowhere" },
        { "an unknown slot", false, true, true, "ZS_TAIL", "inventory" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hero = std::make_unique<oCActorNpc>("HERO", oMakeFigure(oHumanFigureAnis()), &trace);
        log.Clear();
        if (c.known)
            hero->knownInstances.insert(7);
        // The item is made in every case, even when it is put neither in the hand nor in the
        // inventory. In the case of a new one it is thus out of the command's reach, and the
        // command has to make another.
        oCItem* item = hero->NewItem(7);
        item->block.slotName.Set(c.slotName);
        if (c.inHand)
            hero->slots[0] = item;
        if (c.inInventory)
            hero->inventory.push_back(item);
        hero->manager.QueueLookForItem(7);
        EXPECT_EQ(RunOut(), 1);
        const std::string expect = c.expect;
        if (expect == "right hand, untouched") {
            EXPECT_EQ(hero->slots[0], item);
            // A count of 1 shows that no second item was made when one was already in the hand.
            EXPECT_EQ(hero->places->owned.size(), 1u);
        } else if (expect == "right hand" || expect == "left hand") {
            zCVob* held = hero->slots[expect == "left hand" ? 1 : 0];
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(static_cast<oCItem*>(held)->GetInstance(), 7);
            // An item from the inventory must be the very one that is now held. With nothing in
            // the inventory, the held item must be a different object of the same instance.
            EXPECT_EQ(held == item, c.inInventory);
            EXPECT_EQ(hero->PlacesOf(held), 1);
        } else if (expect == "inventory") {
            EXPECT_EQ(hero->IsInInventory(item), 1);
            EXPECT_EQ(log.Count("unknown slot"), 1);
        } else {
            EXPECT_EQ(hero->slots[0], nullptr);
            EXPECT_EQ(log.Count("no item of instance 7"), 1);
        }
    }
}

// Run twice: with nothing carried the command ends in one frame and leaves no trace, and with a
// crate it throws the crate and clears the carried pointer in that same frame.
TEST_F(Items, DropFallWithoutACarriedVobIsDoneAtOnce)
{
    hero->manager.AppendNpcCommand(new oCAI_NpcCommand(AIT_DROPFALL));
    EXPECT_EQ(RunOut(), 1);
    EXPECT_TRUE(trace.empty());

    oCItem* crate = Item("CRATE");
    hero->carried = crate;
    hero->manager.AppendNpcCommand(new oCAI_NpcCommand(AIT_DROPFALL));
    EXPECT_EQ(RunOut(), 1);
    EXPECT_EQ(hero->carried, nullptr);
    EXPECT_TRUE(Traced("HERO throw AI 100 0 CRATE"));
}

// Having nothing to throw is not enough to end this command. It waits for as long as S_IAIM plays,
// here five frames, and ends one frame after the hero is put into S_RUN.
TEST_F(Items, ThrowMobWithoutACarriedVobFinishesOnceStanding)
{
    hero->model->StartAni("S_IAIM", zCModel::zMDL_STARTANI_DEFAULT);
    hero->manager.QueueThrowMob(300.0f);
    Frames(5);
    EXPECT_EQ(hero->manager.GetNumCommands(), 1);               // not in the stand
    hero->model->StartAni("S_RUN", zCModel::zMDL_STARTANI_DEFAULT);
    EXPECT_EQ(RunOut(), 1);
}

TEST_F(Items, CarriedCrateIsLiftedAndThrown)
{
    oCItem* crate = Item("CRATE");
    hero->ground.insert(crate);
    hero->manager.QueueTakeMob(crate);
    ASSERT_GT(RunOut(), 0);
    // Lifted the way a crate is: the item goes on the back here, as TakeVob puts it.
    EXPECT_TRUE(Traced("HERO take CRATE"));
    // The crate is moved from the inventory to the carried pointer by hand. Without the clear it
    // would be in two places, and the count at the end of the test could not be 1.
    hero->inventory.clear();
    hero->carried = crate;
    // Drops the animations of the lifting, so that the list below holds those of the throw alone.
    anis.clear();
    hero->manager.QueueThrowMob(300.0f);
    ASSERT_GT(RunOut(), 0);
    EXPECT_EQ(anis, (std::vector<std::string>{ "T_OGET_2_OSTAND", "S_OSTAND", "T_OSTAND_2_OAIM", "S_OAIM", "T_OAIM_2_OTHROW", "S_OTHROW",
                                               "T_OTHROW_2_STAND", "S_RUN" }));
    EXPECT_TRUE(Traced("HERO throw 300 CRATE"));
    EXPECT_EQ(hero->PlacesOf(crate), 1);
}

// Follows the drink through the stage number that the command keeps in intArg4 and notes how far
// the animation was at each change.
TEST_F(Items, APotionIsTakenUsedAndDestroyedAtItsStages)
{
    oCItem* potion = Item("POTION");
    hero->inventory.push_back(potion);
    const int id = hero->manager.QueueDrink(potion);
    std::vector<std::pair<int, float>> stages;                  // each new stage and the progress it came at
    for (int i = 0; i < 60 && hero->manager.HasCommand(id) && !Command(id)->IsDeleted(); ++i) {
        Frames(1);
        oCAI_NpcCommand* c = Command(id);
        // The progress can be read only while the command has an animation. A stage that lasts
        // several frames is stored once, with the progress of the first frame it was seen in.
        if (c->ani && (stages.empty() || stages.back().first != c->intArg4))
            stages.push_back({ c->intArg4, c->ani->GetProgress() });
    }
    // The starting stage and three changes. The assertion also guards the indexes up to 3 used
    // below.
    ASSERT_EQ(stages.size(), 4u);
    // The change must come no earlier than 0.15 and soon after it, as the progress moves in steps.
    // A change seen at 0.20 is 0.05 late and passes; one at 0.22 is 0.07 late and fails.
    EXPECT_LT(stages[1].second - 0.15f, 0.06f);
    EXPECT_GE(stages[1].second, 0.15f);
    EXPECT_GE(stages[2].second, 0.65f);
    EXPECT_GE(stages[3].second, 0.85f);
    // The order matters: the potion goes into the left hand, is used, leaves the hand, and is
    // destroyed only then.
    EXPECT_EQ(trace, (oTActorLog{ "HERO slot 1 POTION", "HERO use POTION", "HERO out of slot 1 POTION",
                                  "HERO destroy POTION" }));
    EXPECT_EQ(hero->PlacesOf(potion), 1);
    EXPECT_TRUE(hero->destroyed.count(potion));
}

// With the potion missing the command still has to come to an end. The empty trace shows that
// nothing was put in the hand, used or destroyed.
TEST_F(Items, NoPotionLeftAtFifteenPercentEndsTheDrinkWithoutDrinking)
{
    oCItem* potion = Item("POTION");
    const int id = hero->manager.QueueDrink(potion);            // not in the inventory
    ASSERT_GT(RunOut(), 0);
    EXPECT_FALSE(hero->manager.HasCommand(id) && !Command(id)->IsDeleted());
    EXPECT_FALSE(Traced("HERO use POTION"));
    EXPECT_TRUE(trace.empty());
}

// The two directions differ in when the torch moves. Going up, it changes hands in the middle of
// the animation; going down, it must be back in the right hand within two frames.
TEST_F(Items, TheTorchChangesHandsAtFrameFourGoingUpAndAtOnceGoingDown)
{
    oCItem* torch = Item("TORCH");
    hero->slots[0] = torch;
    hero->manager.QueuePutTorchLeft();
    // The handle is fetched before the loop so that the frame number can be read in the very step
    // in which the torch turns up in the other hand.
    zCModelAniInst* up = hero->ai->GetAni(oCAniCtrl_Human::ANI_T_STAND_2_TORCH);
    ASSERT_NE(up, nullptr);
    // Stands for no change yet and keeps the loop going. If the torch never moves, the value stays
    // below 4 and the check after the loop fails.
    float swappedAt = -1.0f;
    for (int i = 0; i < 40 && swappedAt < 0.0f; ++i) {
        Frames(1);
        if (hero->slots[1] == torch)
            swappedAt = up->actFrame;
    }
    EXPECT_GE(swappedAt, 4.0f);
    // The animation advances in steps and may jump past frame 4, so a little room is left: a
    // change seen at 4.8 passes, while one at 6 came too late.
    EXPECT_LT(swappedAt, 5.5f);
    ASSERT_GT(RunOut(), 0);
    EXPECT_TRUE(Traced("HERO torch ani 1"));

    hero->manager.QueuePutTorchRight();
    Frames(2);
    EXPECT_EQ(hero->slots[0], torch);                           // back at the start of the way down
    ASSERT_GT(RunOut(), 0);
    EXPECT_TRUE(Traced("HERO torch ani 0"));
    // One change of hands for each direction. A third would mean that the swap was repeated in a
    // later frame.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "HERO swap hands"), 2);
}

TEST_F(Items, AThrowWithABadForceIsReportedOnceAndDoesNothing)
{
    // NaN needs its own case because every ordered comparison with it is false, so a check such as
    // force < 0 or force > limit would let it through.
    const float forces[] = { std::numeric_limits<float>::quiet_NaN(), -1.0f, 1.0e9f,
                             std::numeric_limits<float>::infinity() };
    oCItem* stone = Item("STONE");
    // The stone is marked as throwable so that the force is the one thing left to refuse.
    stone->SetFlag(ITEM_THROWABLE);
    for (float force : forces) {
        SCOPED_TRACE(force);
        log.Clear();
        hero->slots[0] = stone;
        // Queueing still returns a valid number. The bad force is noticed when the command runs,
        // which then ends in its first frame, leaves the stone in the hand and logs one line.
        ASSERT_GT(hero->manager.QueueThrowItemInHand(force), 0);
        EXPECT_EQ(RunOut(), 1);
        EXPECT_EQ(hero->slots[0], stone);
        EXPECT_EQ(log.Count("AIT_THROWITEMINHAND"), 1);
    }
    hero->manager.QueueThrowMob(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(RunOut(), 1);
}

// The good case next to the refused forces above: 250 passes through the command unchanged and
// turns up in the trace, and the hand is empty afterwards.
TEST_F(Items, AnItemThrownFromTheHandFliesWithItsForce)
{
    oCItem* stone = Item("STONE");
    stone->SetFlag(ITEM_THROWABLE);
    hero->slots[0] = stone;
    hero->manager.QueueThrowItemInHand(250.0f);
    ASSERT_GT(RunOut(), 0);
    EXPECT_EQ(anis, (std::vector<std::string>{ "T_RUN_2_IAIM", "S_IAIM", "T_IAIM_2_ITHROW", "S_ITHROW",
                                               "T_ITHROW_2_STAND", "S_RUN" }));
    EXPECT_TRUE(Traced("HERO throw 250 STONE"));
    EXPECT_EQ(hero->slots[0], nullptr);
    EXPECT_EQ(hero->PlacesOf(stone), 1);
}

TEST_F(Items, ATargetDestroyedMeanwhileEndsTheCommandOnItsNextFrame)
{
    // Hero and apple are both put into a world for this test, so the apple is destroyed as a vob
    // that the world knows.
    zCWorld* world = new zCWorld;
    world->InsertVob(hero.get());
    oCItem* apple = Item("APPLE");
    world->InsertVob(apple);
    hero->ground.insert(apple);
    hero->manager.QueueTakeItem(apple);
    // Two frames bring the command under way without finishing it, which the assertion confirms.
    // The apple then disappears in the middle of the command and not before its start.
    Frames(2);
    ASSERT_EQ(hero->manager.GetNumCommands(), 1);
    hero->DestroyItem(apple);                                   // eaten by somebody else
    Frames(1);
    // The command is marked as deleted within one frame, and the trace shows that the destroyed
    // apple was not taken.
    EXPECT_TRUE(hero->manager.GetCommand(0)->IsDeleted());
    EXPECT_FALSE(Traced("HERO take APPLE"));
    // The hero belongs to the fixture and outlives this world, so he is taken out before the world
    // is deleted.
    world->TakeOutVob(hero.get());
    delete world;
}

// Both guilds end up with the axe as their weapon. They differ in the old club: guild 5 keeps it,
// while guild 19, being above 17, leaves it on the ground.
TEST_F(Items, WeaponsPickedUpGoIntoTheHandAndCreaturesLetGoOfTheirs)
{
    for (int guild : { 5, 19 }) {
        SCOPED_TRACE(guild);
        trace.clear();
        hero = std::make_unique<oCActorNpc>("HERO", oMakeFigure(oHumanFigureAnis()), &trace);
        hero->trueGuild = guild;
        oCItem* club = Item("CLUB");
        oCItem* axe = Item("AXE");
        // The club is entered both as the current weapon and in the inventory, so the hero holds a
        // weapon that he also owns when he picks up the axe.
        hero->weapon_ = club;
        hero->inventory.push_back(club);
        hero->ground.insert(axe);
        auto* command = new oCAI_NpcCommand(AIT_TAKEWEAPON);
        command->SetTargetVob(axe);
        hero->manager.AppendNpcCommand(command);
        ASSERT_GT(RunOut(), 0);
        EXPECT_EQ(hero->GetWeapon(), axe);
        EXPECT_EQ(hero->ground.count(club), guild > 17 ? 1u : 0u);
        EXPECT_EQ(hero->PlacesOf(axe), 1);
    }
}

// Starts in S_IAIM with both hands full. One frame has to be enough to put both items on the
// ground and to bring back S_RUN.
TEST_F(Items, DropAllEmptiesBothHandsAndStandsAgain)
{
    oCItem* a = Item("A");
    oCItem* b = Item("B");
    hero->slots[0] = a;
    hero->slots[1] = b;
    hero->model->StartAni("S_IAIM", zCModel::zMDL_STARTANI_DEFAULT);
    hero->manager.QueueDropAll();
    EXPECT_EQ(RunOut(), 1);
    EXPECT_TRUE(hero->ground.count(a) && hero->ground.count(b));
    EXPECT_EQ(anis.back(), "S_RUN");
}
