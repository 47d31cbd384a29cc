// ============================================================================
//  oNpc_Actor_test.cpp - the commands that carry, drop, throw and drink run
//  on a real character: bound from the game's scripts, standing in a game
//  world on a figure of named animations, its items in its own inventory,
//  hands and slots
// ============================================================================
#include "oActorCmdKit.h"
#include "oNpcHandKit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "oAIDrop.h"
#include "oAIThrow.h"
#include "zModel.h"
#include "zVobRigidBody.h"

namespace {

class NpcActor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(w.ok);
        oCAniCtrl_Human::ResetStatics();
        zframeClock.Reset();
        npc = Figure("ARCHER", zVEC3(0.0f, 0.0f, 0.0f), oHumanFigureAnis());
        m = npc->CreateNpcManager();
    }
    void TearDown() override
    {
        for (oCNpc* one : made) {
            one->Disable();
            delete one;
        }
        zframeClock.Reset();
        oCAniCtrl_Human::ResetStatics();
    }

    // A bound character on a figure, standing.
    oCNpc* Figure(const char* instance, const zVEC3& at, const std::vector<oTFigureAni>& anis)
    {
        auto* one = new oCNpc;
        one->BindScriptInstance(w.Index(instance), 0);
        one->SetVisual(oMakeFigure(anis));
        one->CreateHumanAI();
        one->humanAI->Init(one);                                // its table from the figure
        one->humanAI->StartStandAni();
        one->Enable(at.x, at.y, at.z, nullptr, &w.kit.world);
        made.push_back(one);
        return one;
    }
    oCItem* InWorld(const char* instance, const zVEC3& at, int amount = 1)
    {
        auto* item = new oCItem(w.Index(instance), amount);
        item->InsertInWorld(at, nullptr, &w.kit.world);
        return item;
    }
    void Frame()
    {
        zframeClock.frameTime = 40;
        zframeClock.SetFrameTime(40.0f);
        for (oCNpc* one : made) {
            if (one->npcManager && !one->npcManager->IsEmpty())
                one->npcManager->ProcessCommands();
            if (zCModel* model = one->GetModel())
                model->ProcessAniFrame();
        }
    }
    // Frames until the queue is empty (at most `limit`); the frames it took.
    int RunOut(int limit = 200)
    {
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (m->GetNumCommands() == 0 || (m->GetNumCommands() == 1 && m->GetCommand(0)->IsDeleted()))
                return i;
        }
        return -1;
    }
    int Count(const char* instance)
    {
        oCItem* item = npc->FindInInventory(instance, 1);
        return item ? item->amount : 0;
    }

    oCHandWorld w;
    oCNpc* npc = nullptr;
    oCAI_NpcManager* m = nullptr;
    std::vector<oCNpc*> made;
};

} // namespace

// An apple on the ground joins the stack in the inventory through the get
// stand; dropped, a unit falls with its drop AI and stays ignored only until
// the character stands again.
TEST_F(NpcActor, AnItemIsTakenIntoTheStackAndDroppedAgain)
{
    w.Give(*npc, "GREENAPPLE", 2);
    oCItem* apple = InWorld("GREENAPPLE", zVEC3(0.0f, 0.0f, 80.0f));
    m->QueueTakeItem(apple);
    ASSERT_GT(RunOut(), 1) << "the get sequence plays";
    EXPECT_EQ(Count("GREENAPPLE"), 3);
    EXPECT_TRUE(npc->GetModel()->IsAniActiveByName("S_RUN"));

    oCItem* stack = npc->FindInInventory("GREENAPPLE", 3);
    m->QueueDropItem(stack);
    bool ignored = false;
    for (int i = 0; i < 100 && !m->IsEmpty(); ++i) {
        Frame();
        ignored = ignored || !npc->humanAI->ignoreList.empty();
    }
    EXPECT_TRUE(m->IsEmpty());
    EXPECT_TRUE(ignored);
    EXPECT_EQ(Count("GREENAPPLE"), 0) << "the whole stack leaves";
    EXPECT_TRUE(npc->humanAI->ignoreList.empty());
    EXPECT_EQ(stack->homeWorld, &w.kit.world);
    EXPECT_FALSE(stack->IsInInventory());
    EXPECT_NE(dynamic_cast<oCAIDrop*>(stack->ai), nullptr);
}

// The instance in hand: nothing; else a unit from the inventory, else a new
// item, into the slot its script names or the right hand; an instance of
// another class makes nothing.
TEST_F(NpcActor, LookingForAnItemUsesTheInventoryThenMakesOne)
{
    w.Give(*npc, "LOCKPICK", 2);
    m->QueueLookForItem(w.Index("LOCKPICK"));
    EXPECT_EQ(RunOut(), 1);
    auto* held = dynamic_cast<oCItem*>(npc->GetRightHand());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetInstance(), w.Index("LOCKPICK"));
    EXPECT_EQ(Count("LOCKPICK"), 1);
    m->QueueLookForItem(w.Index("LOCKPICK"));
    EXPECT_EQ(RunOut(), 1);
    EXPECT_EQ(npc->GetRightHand(), held) << "in hand already";
    EXPECT_EQ(Count("LOCKPICK"), 1);

    npc->DropFromSlot(NPC_SLOT_RIGHTHAND);
    m->QueueLookForItem(w.Index("CANDLE"));
    EXPECT_EQ(RunOut(), 1);
    auto* made = dynamic_cast<oCItem*>(npc->GetRightHand());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetInstance(), w.Index("CANDLE"));
    EXPECT_EQ(made->homeWorld, &w.kit.world);

    w.log.Clear();
    npc->DropFromSlot(NPC_SLOT_RIGHTHAND);
    m->QueueLookForItem(w.Index("DUMMY"));
    EXPECT_EQ(RunOut(), 1);
    EXPECT_EQ(npc->GetRightHand(), nullptr);
    EXPECT_EQ(w.log.Count("no item of instance"), 1);
}

// A potion of a stack of two: a unit into the left hand at 0.15, drunk at
// 0.65, gone at 0.85; the stack keeps the other.
TEST_F(NpcActor, APotionIsDrunkFromTheStack)
{
    oCItem* potions = w.Give(*npc, "HEALINGPOTION", 2);
    const int before = npc->GetAttribute(NPC_ATR_HITPOINTS);
    m->QueueDrink(potions);
    bool inHand = false;
    for (int i = 0; i < 60 && !m->IsEmpty(); ++i) {
        Frame();
        inHand = inHand || npc->GetLeftHand();
    }
    EXPECT_TRUE(m->IsEmpty());
    EXPECT_TRUE(inHand);
    EXPECT_EQ(npc->GetLeftHand(), nullptr);
    EXPECT_EQ(Count("HEALINGPOTION"), 1);
    EXPECT_EQ(npc->GetAttribute(NPC_ATR_HITPOINTS), std::min(before + 25, npc->GetAttribute(NPC_ATR_HITPOINTS_MAX)));
    EXPECT_GT(npc->GetAttribute(NPC_ATR_HITPOINTS), before);
    EXPECT_EQ(w.GetInt("ITEM_USED_POTION"), 1);
}

// What is in the right hand flies with the command's force under a throw AI.
TEST_F(NpcActor, AnItemInHandIsThrownWithItsForce)
{
    oCItem* apple = w.Give(*npc, "GREENAPPLE", 1);
    oCItem* unit = npc->RemoveFromInventory(apple, 1);
    unit->SetFlag(ITEM_THROWABLE);
    npc->PutInSlot(NPC_SLOT_RIGHTHAND, unit, 0);
    ASSERT_NE(m->QueueThrowItemInHand(400.0f), 0);
    ASSERT_GT(RunOut(), 1);
    EXPECT_EQ(npc->GetRightHand(), nullptr);
    auto* ai = dynamic_cast<oCAIThrow*>(unit->ai);
    ASSERT_NE(ai, nullptr);
    EXPECT_NEAR(unit->rigidBody->velocity.Length(), 400.0f, 0.01f);
    EXPECT_EQ(ai->CanCollideWith(npc), 0);
}

// A weapon from the ground goes into the inventory, equipped and being
// drawn (the figure has no draw animation to bring it into the hand).
TEST_F(NpcActor, AWeaponPickedUpIsDrawn)
{
    oCItem* sword = InWorld("SHORTSWORD", zVEC3(0.0f, 0.0f, 80.0f));
    auto* take = new oCAI_NpcCommand(AIT_TAKEWEAPON);
    take->SetTargetVob(sword);
    m->AppendNpcCommand(take);
    for (int i = 0; i < 60 && !sword->IsInInventory(); ++i)
        Frame();
    EXPECT_TRUE(sword->IsInInventory());
    EXPECT_EQ(npc->GetEquippedMeleeWeapon(), sword);
    EXPECT_GE(npc->GetFightMode(), 2);
    m->DeleteAllCommands();
}

// A large creature grabs the small one standing at its right hand and throws
// it at its enemy straight ahead: the small one flies under its flight AI.
TEST_F(NpcActor, TheLargeCreatureGrabsTheSmallOneAndThrowsIt)
{
    oCNpc* large = Figure("DUMMY", zVEC3(0.0f, 0.0f, -1000.0f), oLargeCreatureAnis());
    oCNpc* small = Figure("DUMMY", zVEC3(0.0f, 0.0f, -960.0f), oSmallCreatureAnis());
    large->SetEnemy(npc);
    large->GetModel()->StartAni("S_RUN", zCModel::zMDL_STARTANI_DEFAULT);
    oCAI_NpcManager* grabber = large->CreateNpcManager();
    grabber->QueueTrollGrabsGobbo();
    bool held = false;
    for (int i = 0; i < 200 && !grabber->IsEmpty(); ++i) {
        Frame();
        held = held || large->GetRightHand() == small;
    }
    EXPECT_TRUE(grabber->IsEmpty());
    EXPECT_TRUE(held);
    EXPECT_EQ(large->GetRightHand(), nullptr);
    auto* flight = dynamic_cast<oCAIGobboFlies*>(small->ai);
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->gobbo, small);
    EXPECT_EQ(flight->CanCollideWith(large), 0);
    EXPECT_EQ(large->aiHost.GetModelFlag(), 1);
}

// The thrown creature flies sneaking and lands running: through its landing
// animation into the run stand where its model has one, else straight into
// the run stand; either way its fists come out into a stand its controller
// counts as drawn, and it fights.
TEST_F(NpcActor, TheThrownCreatureLandsRunningAndDrawsItsFists)
{
    struct oTCase {
        const char* what;
        bool landingAni;
    };
    for (const oTCase& c : { oTCase{ "with a landing", true }, oTCase{ "without one", false } }) {
        SCOPED_TRACE(c.what);
        std::vector<oTFigureAni> anis;
        for (const oTFigureAni& a : oSmallCreatureAnis())
            if (c.landingAni || std::string(a.name) != oCAIGobboFlies::kLandingAni)
                anis.push_back(a);
        anis.push_back({ "S_SNEAK", "S_SNEAK" });
        anis.push_back({ "T_RUN_2_FIST", "S_FIST" });
        anis.push_back({ "S_FIST", "S_FIST" });
        anis.push_back({ "T_FIST_2_FISTRUN", "S_FISTRUN" });
        anis.push_back({ "T_FIST_2_FISTSNEAK", "S_FISTSNEAK" });
        anis.push_back({ "S_FISTSNEAK", "S_FISTSNEAK" });
        oCNpc* small = Figure("DUMMY", zVEC3(0.0f, 0.0f, 600.0f), anis);
        small->SetEnemy(npc);
        auto* flight = new oCAIGobboFlies;
        small->ai = flight;
        flight->Init(small, nullptr, npc);
        EXPECT_EQ(small->humanAI->GetWalkMode(), oCAniCtrl_Human::WALKMODE_SNEAK);
        zTCollisionReport report;
        report.kind = 1;
        report.otherVob = npc;
        int restart = 0;
        flight->OnCollision(report, restart);
        EXPECT_TRUE(zCAIBase::ReleaseIfEnded(small, flight));
        EXPECT_EQ(small->humanAI->GetWalkMode(), oCAniCtrl_Human::WALKMODE_RUN);
        zCModel* model = small->GetModel();
        EXPECT_EQ(model->IsAniActiveByName(oCAIGobboFlies::kLandingAni) != 0, c.landingAni);
        EXPECT_EQ(model->IsAniActiveByName("S_SNEAKL"), 0);
        oCAI_NpcManager* own = small->CreateNpcManager();
        own->DeleteAllCommands();
        own->QueueDrawWeapon(-1);
        for (int i = 0; i < 200 && !own->IsEmpty(); ++i)
            if (own->GetNumCommands() == 1 && own->GetCommand(0)->IsDeleted())
                break;
            else
                Frame();
        EXPECT_EQ(small->GetFightMode(), 1);
        EXPECT_NE(model->IsAniActiveByName("S_FISTRUN"), 0);
        own->DeleteAllCommands();
    }
}

// A character without a model has no animation to wait for: the command
// finishes at once without effect.
TEST_F(NpcActor, ACharacterWithoutAModelFinishesAtOnce)
{
    oCNpc* bare = w.MakeNpc("DUMMY", zVEC3(0.0f, 0.0f, 300.0f));
    made.push_back(bare);
    oCItem* apple = InWorld("GREENAPPLE", zVEC3(0.0f, 0.0f, 380.0f));
    oCAI_NpcManager* bareQueue = bare->CreateNpcManager();
    bareQueue->QueueTakeItem(apple);
    bareQueue->ProcessCommands();
    EXPECT_TRUE(bareQueue->IsEmpty() || bareQueue->GetCommand(0)->IsDeleted());
    EXPECT_EQ(apple->homeWorld, &w.kit.world);
}
