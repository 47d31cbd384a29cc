// ============================================================================
//  oNpc_Inventory_test.cpp - stealing (what the page offers, who may steal,
//  the witness checks, the victim noticing), plundering, the own page and
//  what a character that goes ends
// ============================================================================
#include "oNpc.h"
#include "oNpcTestKit.h"
#include "oStealContainer.h"

#include "winInput.h"
#include "zFrameClock.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A victim whose perception the test decides, and a thief that counts its
// witness checks.
class oCStealNpc : public oCNpc {
public:
    // The answer comes from the detects flag, so a test can switch the noticing on between two
    // frames. A null vob counts as not detected.
    bool HasVobDetected(zCVob* vob) override { return detects && vob; }
    // Records the thief instead of reacting, so a test can tell a stealing that ended by being
    // caught from one that ended silently.
    void CatchThief(oCNpc* thief) override { caught.push_back(thief); }
    // Called on the thief with the victim as argument, so the count is read from thief, not from
    // victim.
    void CheckWitnesses(oCNpc* victim, int deed) override
    {
        witnessChecks++;
        lastDeed = deed;
        (void)victim;
    }
    bool detects = false;
    std::vector<oCNpc*> caught;
    int witnessChecks = 0;
    int lastDeed = 0;
};

class oCNpcInventoryTest : public ::testing::Test {
protected:
    // The stealing mode, its pages, the key states and the player pointer are globals that outlive
    // a fixture, so they are put into a known state here and again in TearDown.
    void SetUp() override
    {
        oResetStealing();
        std::fill(std::begin(WinKeyState), std::end(WinKeyState), 0);
        SetFocusMode(0);
        // The range is given as a square: 300 * 300 = 90000.
        GetFocusMode()->npcMaxRange = 300.0f * 300.0f;
        // Both characters start alive. Plundering refuses a living victim, so the plundering test
        // sets the victim's hit points to 0 itself.
        thief.block.attribute[NPC_ATR_HITPOINTS] = 10;
        victim.block.attribute[NPC_ATR_HITPOINTS] = 10;
        thief.SetTalent(4);
        thief.SetFocusNpc(&victim);
        oCNpc::player = &thief;
        // Each UpdateStealing call now stands for 100 ms, which the frame counts of the witness
        // test are built on.
        zframeClock.SetFrameTime(100.0f);
    }
    // Runs before the fixture's members are destroyed, so the stealing state and the player
    // pointer let go of thief and victim while both still exist.
    void TearDown() override
    {
        oResetStealing();
        oCNpc::player = nullptr;
        std::fill(std::begin(WinKeyState), std::end(WinKeyState), 0);
    }

    // An unbound item of a made-up instance with a value and a main category.
    oCItem* Give(oCNpc& npc, int instance, int value, int amount = 1, int category = 64, bool equipped = false)
    {
        auto* item = new oCItem;
        item->instance = instance;
        item->block.value = value;
        item->block.mainCategory = category;
        item->block.flags = category | (equipped ? ITEM_EQUIPPED : 0);
        item->amount = amount;
        return npc.InsertIntoInventory(item);
    }

    // Counts the commands of one type still waiting in the character's queue. Messages of other
    // classes are passed over, and a character without a manager counts as 0.
    int Queued(oCNpc& npc, int type)
    {
        int n = 0;
        if (npc.npcManager)
            for (int i = 0; i < npc.npcManager->GetNumCommands(); i++)
                if (auto* c = dynamic_cast<oCAI_NpcCommand*>(npc.npcManager->GetCommand(i)))
                    n += c->commandType == type ? 1 : 0;
        return n;
    }

    // Sorted, so that expectations do not depend on the page's order. A stack gives one entry with
    // the value of a single piece, and a null page gives an empty list.
    static std::vector<int> Values(oCItemContainer2* page)
    {
        std::vector<int> out;
        for (int i = 0; page && i < page->GetNumItems(); i++)
            out.push_back(page->GetItem(i)->block.value);
        std::sort(out.begin(), out.end());
        return out;
    }

    // Ctrl is held through the global key state for this one event and released afterwards, so it
    // cannot leak into the next key.
    int Key(oCItemContainer2* page, int key, bool ctrl = false)
    {
        WinKeyState[0x11] = ctrl ? 1 : 0;
        const int consumed = page->HandleEvent(key);
        WinKeyState[0x11] = 0;
        return consumed;
    }

    // Declared before the two characters, so the world is built first and destroyed last.
    oCNpcTestWorld kit;
    oCStealNpc thief;
    oCStealNpc victim;
};

} // namespace

// ---- What a steal page offers --------------------------------------------------------------------------------------
TEST_F(oCNpcInventoryTest, TheStealPageSpendsABudgetOfAThousandAndSkipsEquippedItems)
{
    // 600 and 400 make exactly 1000 and fit, while 600 and 500 would make 1100.
    Give(victim, 1, 600);
    Give(victim, 2, 500);
    Give(victim, 3, 400);
    Give(victim, 4, 50, 1, 64, true);
    thief.StartStealing(&victim);
    ASSERT_NE(ostealContainer, nullptr);
    EXPECT_EQ(Values(ostealContainer), (std::vector<int>{400, 600}));
    EXPECT_EQ(ostealMode, oSTEAL_STEALING);
    EXPECT_TRUE(ostealContainer->IsOpen());

    oCStealContainer stacks;                                    // a stack costs its value times its amount
    oCStealNpc owner;
    // The stack costs 300 * 3 = 900 and the next one 10 * 2 = 20, together 920 of the 1000.
    Give(owner, 5, 300, 3);
    Give(owner, 6, 10, 2, 8);
    // Setting the owner is enough to fill the page; no stealing has to be running.
    stacks.SetOwner(&owner);
    EXPECT_EQ(Values(&stacks), (std::vector<int>{10, 300})) << "exactly the budget is taken";
}

TEST_F(oCNpcInventoryTest, NothingAffordableOrNoTalentOrADetectedThiefShrugs)
{
    // Each row breaks one condition and keeps the other two. 1001 is one more than the whole
    // budget.
    const struct { const char* what; int value; bool talent; bool detects; } cases[] = {
        {"all too dear", 1001, true, false},
        {"no talent", 10, false, false},
        {"the victim saw the thief", 10, true, true},
    };
    for (const auto& c : cases) {
        oCStealNpc mark;
        mark.block.attribute[NPC_ATR_HITPOINTS] = 10;
        mark.detects = c.detects;
        Give(mark, 1, c.value);
        thief.SetFocusNpc(&mark);
        c.talent ? thief.SetTalent(4) : thief.ClearTalent(4);
        // The thief's queue is carried from case to case, so each case is measured against the
        // count before it.
        const int before = Queued(thief, AIT_PLAYANI);
        thief.StartStealing(&mark);
        EXPECT_EQ(Queued(thief, AIT_PLAYANI), before + 1) << c.what << ": S_DONTKNOW";
        EXPECT_EQ(ostealMode, oSTEAL_NONE) << c.what;
        EXPECT_TRUE(!ostealContainer || !ostealContainer->IsOpen()) << c.what;
        // mark ends with this pass of the loop while thief lives on, so the focus and the stealing
        // state must drop it first.
        thief.SetFocusNpc(nullptr);
        oResetStealing();
    }
}

// ---- While stealing ---------------------------------------------------------------------------------------------------
TEST_F(oCNpcInventoryTest, WitnessesAreCheckedAtOnceThenEveryThreeSecondsAcrossStealings)
{
    Give(victim, 1, 10);
    thief.StartStealing(&victim);
    thief.UpdateStealing();
    EXPECT_EQ(thief.witnessChecks, 1) << "the first frame";
    EXPECT_EQ(thief.lastDeed, 12);
    // Ten more frames are 1000 ms, still inside the period that the first check began.
    for (int i = 0; i < 10; i++)
        thief.UpdateStealing();
    EXPECT_EQ(thief.witnessChecks, 1);
    thief.StopStealing();
    for (int i = 0; i < 10; i++)
        thief.UpdateStealing();                                 // 1000 ms without stealing: the timer rests
    thief.StartStealing(&victim);
    // With the first frame, 1 + 10 + 18 = 29 frames of stealing make 2900 ms, and the next one
    // completes 3000. Had the stop reset the timer, or had it run on during the pause, a check
    // would have come earlier.
    for (int i = 0; i < 18; i++)
        thief.UpdateStealing();
    EXPECT_EQ(thief.witnessChecks, 1) << "the rest of the first period";
    thief.UpdateStealing();
    EXPECT_EQ(thief.witnessChecks, 2);
}

TEST_F(oCNpcInventoryTest, TheVictimNoticingCatchesTheThiefAndAnotherFocusStopsSilently)
{
    Give(victim, 1, 10);
    thief.StartStealing(&victim);
    oCStealNpc other;
    thief.SetFocusNpc(&other);
    thief.UpdateStealing();
    EXPECT_EQ(ostealMode, oSTEAL_NONE);
    EXPECT_TRUE(victim.caught.empty());
    EXPECT_NE(ostealContainer, nullptr) << "the page stays until the next start";
    EXPECT_FALSE(ostealContainer->IsOpen());

    thief.SetFocusNpc(&victim);
    thief.StartStealing(&victim);
    // Switched on after the start, because a victim that already detects the thief prevents the
    // stealing from starting at all.
    victim.detects = true;
    thief.UpdateStealing();
    EXPECT_EQ(victim.caught, std::vector<oCNpc*>{&thief});
    EXPECT_EQ(ostealMode, oSTEAL_NONE);
    thief.SetFocusNpc(nullptr);
}

TEST_F(oCNpcInventoryTest, CtrlRightOnTheStealPageTakesTheItemToTheThief)
{
    oCItem* apples = Give(victim, 1, 2, 3, 32);
    thief.StartStealing(&victim);
    ASSERT_TRUE(ostealContainer->IsActive());
    // The page consumes the key even without Ctrl, but nothing moves.
    EXPECT_EQ(Key(ostealContainer, 0x127), 1);
    EXPECT_EQ(thief.inventory.GetNumItemsTotal(), 0) << "Right alone";
    EXPECT_EQ(Key(ostealContainer, 0x127, true), 1);
    EXPECT_TRUE(victim.inventory.IsEmpty());
    // The same item object arrives with all three pieces, so the stack is handed over, not copied.
    EXPECT_EQ(thief.inventory.IsIn(apples, 3), apples);
    EXPECT_EQ(Key(ostealContainer, 27), 1);
    EXPECT_EQ(ostealMode, oSTEAL_NONE);
    EXPECT_FALSE(ostealContainer->IsOpen());
    thief.SetFocusNpc(nullptr);
}

// ---- Plundering --------------------------------------------------------------------------------------------------------
TEST_F(oCNpcInventoryTest, PlunderingShowsBothPagesAndMovesWholeStacks)
{
    victim.block.attribute[NPC_ATR_HITPOINTS] = 0;
    oCItem* apples = Give(victim, 1, 2, 3, 32);
    // A second stack keeps the page filled after the first move, so the change of the active page
    // can be seen when the last one leaves.
    Give(victim, 2, 50, 1, 1);
    thief.StartPlundering(&victim);
    ASSERT_NE(oplunderContainer, nullptr);
    EXPECT_EQ(ostealMode, oSTEAL_PLUNDERING);
    EXPECT_TRUE(thief.inventory.IsOpen());
    int x = 0, y = 0, width = 0, height = 0;
    thief.inventory.GetPosition(x, y);
    thief.inventory.GetSize(width, height);
    EXPECT_EQ(x, 8192 - width) << "the own page at the right edge";
    oplunderContainer->GetPosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(oplunderContainer->IsActive());

    // The page's order is not assumed. The loop ends because the apples are known to be on the
    // page.
    while (oplunderContainer->GetSelectedItem() != apples)
        oplunderContainer->NextItem();
    EXPECT_EQ(Key(oplunderContainer, 0x127, true), 1);
    EXPECT_EQ(thief.inventory.IsIn(apples, 3), apples) << "the whole stack";
    EXPECT_EQ(victim.inventory.IsIn(apples, 1), nullptr);
    EXPECT_EQ(oplunderContainer->GetNumItems(), 1);
    // No selection is made in between: after a move the page already has the next item selected.
    EXPECT_EQ(Key(oplunderContainer, 0x127, true), 1);
    EXPECT_TRUE(oplunderContainer->IsEmpty());
    EXPECT_TRUE(thief.inventory.IsActive()) << "the emptied page hands the keys on";

    // Sent to the own page, the key ends the plundering and closes both pages.
    EXPECT_EQ(Key(&thief.inventory, 9), 1);
    EXPECT_EQ(ostealMode, oSTEAL_NONE);
    EXPECT_FALSE(oplunderContainer->IsOpen());
    EXPECT_FALSE(thief.inventory.IsOpen());
    thief.SetFocusNpc(nullptr);
}

TEST_F(oCNpcInventoryTest, PlunderingTheLivingSaysNo)
{
    thief.StartPlundering(&victim);
    EXPECT_EQ(Queued(thief, AIT_PLAYANI), 1);
    // The refusal comes before a page is created, unlike a closed page, which would still exist.
    EXPECT_EQ(oplunderContainer, nullptr);
    EXPECT_EQ(ostealMode, oSTEAL_NONE);
    thief.SetFocusNpc(nullptr);
}

// ---- The own page and characters that go ----------------------------------------------------------------------------
TEST_F(oCNpcInventoryTest, TheOwnPageOpensOnceAndPutsTheWeaponAway)
{
    thief.trueGuild = 18;
    thief.OpenInventory();
    EXPECT_FALSE(thief.inventory.IsOpen()) << "above guild 17 no inventory";
    thief.trueGuild = 1;
    thief.SetFightMode(1);
    thief.OpenInventory();
    EXPECT_TRUE(thief.inventory.IsOpen());
    EXPECT_EQ(Queued(thief, AIT_REMOVEWEAPON), 1);
    // The open page holds one move lock, which closing must give back, or the character would stay
    // locked.
    EXPECT_EQ(thief.GetMoveLock(), 1);
    EXPECT_EQ(thief.CloseInventory(), 0) << "no camera AI";
    EXPECT_FALSE(thief.inventory.IsOpen());
    EXPECT_EQ(thief.GetMoveLock(), 0);
    thief.SetFocusNpc(nullptr);
}

TEST_F(oCNpcInventoryTest, AVictimThatGoesEndsTheStealingAndItsPage)
{
    // On the heap, so that the test can end the victim in the middle of the stealing.
    auto* mark = new oCStealNpc;
    mark->block.attribute[NPC_ATR_HITPOINTS] = 10;
    Give(*mark, 1, 10);
    thief.SetFocusNpc(mark);
    thief.StartStealing(mark);
    ASSERT_EQ(ostealMode, oSTEAL_STEALING);
    thief.SetFocusNpc(nullptr);
    delete mark;
    EXPECT_EQ(ostealMode, oSTEAL_NONE);
    // A normal stop keeps the closed page, but here the page goes with its owner.
    EXPECT_EQ(ostealContainer, nullptr);
    EXPECT_EQ(ostealVictim, nullptr);
    thief.UpdateStealing();                                     // nothing left to touch
}
