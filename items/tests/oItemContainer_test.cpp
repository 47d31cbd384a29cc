// ============================================================================
//  oItemContainer_test.cpp - sorted lists, item pages (scrolling, neighbours,
//  chest keys, savegames) and the NPC inventory (categories and their orders,
//  stacks, taking amounts out, navigation and keys)
// ============================================================================
#include "oItemTestKit.h"

#include "oItemContainer.h"
#include "oNpcInterface.h"
#include "winInput.h"
#include "zArchiver.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// SetUp hands this source to LoadScripts, so Make can build the instances by name. The order test
// shows where each mainCategory lands: 1 goes to list 1, 2 and 4 to list 2, 16 to list 3, 8 to
// list 4, 32 to list 5, 256 to list 6, 64 and 512 to list 7 and 128 to list 8. Oddity's 0 maps to
// nothing. Changing damage, protection or foodValue here changes the expected orders below.
const char* const kItems = R"(
instance Sword (C_ITEM) { name = "Sword"; mainCategory = 1; flags = 8192; damage[0] = 20; value = 50; };
instance Axe (C_ITEM) { name = "Axe"; mainCategory = 1; damage[0] = 40; };
instance Dagger (C_ITEM) { name = "Dagger"; mainCategory = 1; damage[0] = 5; };
instance Buckler (C_ITEM) { name = "Buckler"; mainCategory = 1; flags = 262144; protection = 5; };
instance Tower (C_ITEM) { name = "Tower"; mainCategory = 1; flags = 262144; protection = 15; };
instance Bow (C_ITEM) { name = "Bow"; mainCategory = 2; damage[0] = 30; };
instance LongBow (C_ITEM) { name = "LongBow"; mainCategory = 2; damage[0] = 60; };
instance Arrow (C_ITEM) { name = "Arrow"; mainCategory = 4; };
instance Bolt (C_ITEM) { name = "Bolt"; mainCategory = 4; };
instance Trap (C_ITEM) { name = "Trap"; mainCategory = 16; damage[0] = 9; };
instance Robe (C_ITEM) { name = "Robe"; mainCategory = 8; wear = 2; protection = 1; };
instance Mail (C_ITEM) { name = "Mail"; mainCategory = 8; wear = 1; protection = 10; };
instance Plate (C_ITEM) { name = "Plate"; mainCategory = 8; wear = 1; protection = 30; };
instance Apple (C_ITEM) { name = "Apple"; mainCategory = 32; foodValue = 5; value = 2; };
instance Melon (C_ITEM) { name = "Melon"; mainCategory = 32; foodValue = 9; };
instance Tonic (C_ITEM) { name = "Tonic"; mainCategory = 32; bonusAttribute[0] = 2; bonusValue[0] = 5; };
instance Scroll (C_ITEM) { name = "Scroll"; mainCategory = 256; };
instance Nugget (C_ITEM) { name = "Nugget"; mainCategory = 512; flags = 512; value = 1; };
instance Ring (C_ITEM) { name = "Ring"; mainCategory = 64; flags = 4096; };
instance Bone (C_ITEM) { name = "Bone"; mainCategory = 64; };
instance Key (C_ITEM) { name = "Key"; mainCategory = 128; };
instance Oddity (C_ITEM) { name = "Oddity"; mainCategory = 0; };
)";

// An owner that records what the inventory asks of it.
class oCTraceOwner : public oCNpcInterface {
public:
    // The overrides from here to ReceiveHitFromVob return constants or do nothing, apart from
    // IsPlayer, which reads its field. None of them adds to `calls`, so a test cannot tell from
    // the record that one was reached.
    int GetGuild() override { return 0; }
    int GetTrueGuild() override { return 0; }
    int GetFightMode() override { return 0; }
    void SetFightMode(int) override {}
    int GetNextFightMode(int, int) override { return 1; }
    void OpenSpellBook(int) override {}
    void CloseSpellBook(int, int) override {}
    zCModel* GetModel() override { return nullptr; }
    bool HasFightTalent(int) override { return false; }
    void SetFightRanges(int, int, int) override {}
    void SetFightRangeBase(int) override {}
    bool IsPlayer() override { return isPlayer; }
    bool HasAnyTalent(int) override { return false; }
    bool IsInState(int) override { return false; }
    void StartAIState(int) override {}
    void GetAngles(zCVob*, float&, float&) override {}
    int GetAttribute(int) override { return 1; }
    void ChangeAttribute(int, int) override {}
    bool IsDead() override { return false; }
    void Die() override {}
    void DeleteAllCommands() override {}
    void QueueRemoveWeapon() override {}
    void QueueDropAll() override {}
    void SetTorchAni(int) override {}
    void ApplyFallDamage(float) override {}
    oCNpcInterface* GetEnemy() override { return nullptr; }
    oCAniCtrl_Human* GetAniCtrl() override { return nullptr; }
    int GetFightRangeClass(float&) override { return 2; }
    int GetFightRangeBase() override { return 0; }
    int GetThirdFightRange() override { return 0; }
    int GetWeaponDamage() override { return 0; }
    void GetAttackKind(const zTEXT&, int&, int&) override {}
    void GetArmorHitKind(int&, int&, int) override {}
    void ReceiveHitFromVob(zCVob*, oCNpcInterface*, const zVEC3*) override {}

    // Tests set the field to 0 to play an owner that still has commands queued.
    int IsAIQueueEmpty() override { return queueEmpty; }
    void SetMoveLock(int on) override { moveLock = on; }
    // Passes on Insert's result, which may be an older stack instead of `item`. With no inventory
    // attached the item comes straight back.
    oCItem* InsertIntoInventory(oCItem* item) override { return inventory ? inventory->Insert(item) : item; }
    void EquipItem(oCItem* item) override
    {
        calls.push_back("Equip " + std::string(item->GetName().c_str()));
        // Works as a toggle, because one call serves both directions: Ctrl+Up on an unequipped
        // sword sets the flag, and RemoveAmount on an equipped one has to end with it cleared.
        item->HasFlag(ITEM_EQUIPPED) ? item->ClearFlag(ITEM_EQUIPPED) : item->SetFlag(ITEM_EQUIPPED);
    }
    // This and the next three only record. They leave ITEM_EQUIPPED alone, so the cleared flags in
    // the ReequipAll test cannot come from here, and a "dropped" item stays in its list.
    void EquipMeleeWeapon(oCItem* item) override { calls.push_back("Melee " + std::string(item->GetName().c_str())); }
    void EquipRangedWeapon(oCItem* item) override { calls.push_back("Ranged " + std::string(item->GetName().c_str())); }
    void WearItem(oCItem* item) override { calls.push_back("Wear " + std::string(item->GetName().c_str())); }
    void QueueDropItem(oCItem* item) override { calls.push_back("Drop " + std::string(item->GetName().c_str())); }
    void QueueDrawWeapon(int mode) override { calls.push_back("Draw " + std::to_string(mode)); }
    int CloseInventory() override
    {
        // Recorded before the page closes, so whatever the closing asks of the owner lands after
        // "Close" in `calls`.
        calls.push_back("Close");
        if (inventory)
            inventory->Close();
        return 0;
    }
    void StopStealingAndPlundering() override { calls.push_back("Stop"); }

    // Not owned. It has to be set as well as the inventory's own owner pointer, since calls run
    // both ways: the inventory asks the owner, and CloseInventory comes back to the inventory.
    oCNpcInventory2* inventory = nullptr;
    // Kept in call order and not emptied during a test, so a comparison covers all recorded calls
    // since SetUp.
    std::vector<std::string> calls;
    int queueEmpty = 1;
    // The last value passed, not a count of locks.
    int moveLock = 0;
    bool isPlayer = true;
};

// The lambda that SetUp installs as the player hook captures nothing and reads the player from
// here. It points at the running test's owner from SetUp until TearDown.
oCTraceOwner* s_player = nullptr;

// Gives each test the compiled item scripts, released keys, and an owner and inventory that know
// each other. Tests add further pages as locals and compare lists as strings through Names and
// Shown.
class oCItemContainerTest : public oCItemTestBase {
protected:
    void SetUp() override
    {
        oCItemTestBase::SetUp();
        LoadScripts(kItems);
        // The key table is global, so a key left down by an earlier test would change how
        // HandleEvent reads the next one.
        std::fill(std::begin(WinKeyState), std::end(WinKeyState), 0);
        s_player = &owner;
        // The hook is static and shared by all pages, which is why TearDown has to take it back.
        oCItemContainer2::s_getPlayer = [] { return static_cast<oCNpcInterface*>(s_player); };
        owner.inventory = &inventory;
        inventory.SetOwner(&owner);
    }
    void TearDown() override
    {
        // The hook would otherwise outlive the owner it leads to. The fixture's members are
        // destroyed after TearDown, so the inventory's destructor already runs without a player
        // hook.
        oCItemContainer2::s_getPlayer = nullptr;
        s_player = nullptr;
        std::fill(std::begin(WinKeyState), std::end(WinKeyState), 0);
        oCItemTestBase::TearDown();
    }

    // Hands out a raw object. An inventory deletes its contents along with itself, while tests
    // free the items that are only in a plain page. Insert may merge a stackable into an older
    // stack, so go on with the pointer Insert returns.
    oCItem* Make(const char* instance, int amount = 1) { return new oCItem(instance, amount); }

    // Walks from the node given, which has to carry an item, and joins the names with blanks. An
    // amount above 1 is appended: five arrows and a sword give "Arrowx5 Sword". A null node gives
    // the empty string.
    static std::string Names(oTItemList* node)
    {
        std::string out;
        for (; node; node = node->next)
            out += (out.empty() ? "" : " ") + std::string(node->data->GetName().c_str()) +
                   (node->data->amount > 1 ? "x" + std::to_string(node->data->amount) : "");
        return out;
    }
    // A page's contents begin with a head node that carries no item, so the walk starts at the
    // node after it. GetCategoryList needs no such step, as it returns the first item's node.
    static std::string Shown(oCItemContainer2& page) { return Names(page.GetContents() ? page.GetContents()->next : nullptr); }

    // Sends one key press to the page and returns HandleEvent's answer, where 0 means the key was
    // not consumed. That does not mean nothing happened: Ctrl+Right in a chest moves an item and
    // still gives 0.
    int Key(oCItemContainer2& page, int key, bool ctrl = false)
    {
        // HandleEvent gets only the key, so Ctrl has to be down in the global table during the
        // call and up again afterwards, or the next plain key would count as a Ctrl key.
        WinKeyState[0x11] = ctrl ? 1 : 0;
        const int consumed = page.HandleEvent(key);
        WinKeyState[0x11] = 0;
        return consumed;
    }

    // Enters the next chunk whatever its name and version, and returns false if there is none to
    // enter. The caller leaves the chunk with ReadChunkEnd.
    static bool NextChunk(zCArchiver& in)
    {
        zTEXT name;
        uint16_t version = 0;
        return in.ReadChunkStart(name, version);
    }

    // The page's savegame entries into a chunk of a savegame file, read back into `to`.
    void SaveAndLoad(oCItemContainer2& from, oCItemContainer2& to, int mode)
    {
        {
            // The writer lives in its own block, so it is closed and destroyed before the same
            // file is opened for reading.
            zCArchiver out;
            // A failing ASSERT returns from this helper only; the calling test carries on with
            // whatever `to` holds by then.
            ASSERT_TRUE(out.OpenWriteFile("PAGE.SAV", mode, 1));
            out.WriteChunkStart("page", 0);
            from.Archive(out);
            out.WriteChunkEnd();
            ASSERT_EQ(out.Close(), 1);
        }
        zCArchiver in;
        ASSERT_TRUE(in.OpenFile("PAGE.SAV"));
        ASSERT_TRUE(NextChunk(in));
        to.Unarchive(in);
        in.ReadChunkEnd();
        EXPECT_FALSE(in.HasReadError());
    }

    // Declared before the inventory and so destroyed after it: the inventory's owner pointer stays
    // valid throughout its destructor.
    oCTraceOwner    owner;
    oCNpcInventory2 inventory;
};

} // namespace

// ---- Lists ------------------------------------------------------------------------------------------------------
TEST(zCListSortTest, SortedInsertGoesBeforeTheFirstNodeItMustPrecedeElseLast)
{
    // The two 5s are told apart by address. Inserting in this order gives 5, then 3 5, then 3 5 5,
    // then 3 5 5 9, and finally 1 3 5 5 9, with values[0] ahead of values[2].
    int values[] = {5, 3, 5, 9, 1};
    zCListSort<int> list;
    // A negative result means the first argument goes in front. 0 does not, so an equal value
    // moves on past the ones already there.
    list.SetCompare([](int* a, int* b) { return *a < *b ? -1 : (*a > *b ? 1 : 0); });
    // Has to be a reference: the list stores the address, and a copy would give every node the
    // address of the loop variable.
    for (int& v : values)
        list.InsertSort(&v);
    // The list object itself is the head and carries no value, so the walk starts at its next.
    std::vector<int*> order;
    for (auto* at = list.next; at; at = at->next)
        order.push_back(at->data);
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], &values[4]);
    EXPECT_EQ(order[1], &values[1]);
    EXPECT_EQ(order[2], &values[0]) << "ties keep their insertion order";
    EXPECT_EQ(order[3], &values[2]);
    EXPECT_EQ(order[4], &values[3]);
    EXPECT_EQ(list.Remove(&values[0]), 1);
    // Removing a value that is no longer listed reports 0 and leaves the list as it is.
    EXPECT_EQ(list.Remove(&values[0]), 0);
    EXPECT_EQ(list.GetNumInList(), 4);
    // Indices run from 0 to 3 once four values are left, so 4 is the first one past the end.
    EXPECT_EQ(list.Get(4), nullptr);
    // Frees the nodes only. The values are elements of a local array and must not be deleted.
    list.DeleteListNodes();
}

// ---- Inventory categories and orders -----------------------------------------------------------------------------
TEST_F(oCItemContainerTest, EveryListKeepsItsOrderWhateverTheInsertOrder)
{
    // Each instance of the script once, except Oddity, which would add a warning and a fourth name
    // to list 7.
    const char* const scrambled[] = {"Buckler", "Dagger", "Arrow", "Robe", "Tonic", "Bone", "Sword", "Bow", "Tower",
                                     "Plate", "Melon", "Nugget", "Axe", "Bolt", "LongBow", "Mail", "Apple", "Ring",
                                     "Trap", "Scroll", "Key"};
    for (const char* name : scrambled)
        inventory.Insert(Make(name));
    // List 1 puts weapons by falling damage (40, 20, 5) before shields by falling protection (15,
    // 5). List 2 puts bows (60, 30) before munition. List 4 falls with protection (30, 10, 1), and
    // list 5 with foodValue (9, 5), with Tonic, which has none, at the end.
    const struct { int list; const char* order; } cases[] = {
        {0, ""},
        {1, "Axe Sword Dagger Tower Buckler"},
        {2, "LongBow Bow Bolt Arrow"},                          // the newer munition first
        {3, "Trap"},
        {4, "Plate Mail Robe"},
        {5, "Melon Apple Tonic"},
        {6, "Scroll"},
        {7, "Nugget Ring Bone"},
        {8, "Key"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(inventory.GetCategoryList(c.list)), c.order) << "list " << c.list;
    // All 21 inserts are still separate objects, so nothing was merged or lost on the way to the
    // lists.
    EXPECT_EQ(inventory.GetNumItemsTotal(), 21);
}

// Inserts walk on from where the instance's last object went in; taking
// that object (or another) out must leave the order a walk from the start
// gives. The reference list takes the same inserts and removals.
TEST_F(oCItemContainerTest, InsertsBetweenRemovalsKeepTheOrderOfAWalkFromTheStart)
{
    // All of these belong to list 1 and do not stack. The repeats matter: a second Sword is what
    // makes an insert start from the place of an earlier one.
    const char* const names[] = {"Sword", "Axe", "Sword", "Dagger", "Tower", "Sword", "Buckler", "Axe", "Sword", "Dagger"};
    oTItemList reference;
    // In insertion order, so front() is the oldest object still listed and back() the newest.
    std::vector<oCItem*> held;
    auto order = [](oTItemList* node) {
        std::vector<oCItem*> out;
        for (; node; node = node->next)
            out.push_back(node->data);
        return out;
    };
    for (int round = 0; round < 4; round++)
        for (const char* name : names) {
            oCItem* made = Make(name);
            // If the object had been merged into another, `made` would dangle in both `reference`
            // and `held`, so the test stops here.
            ASSERT_EQ(inventory.Insert(made), made) << name << " stacked";
            // Borrowed from the inventory after the first insert, when list 1 has a node to read
            // it from. Both lists then sort by the same rule and can differ only in where a walk
            // begins.
            if (!reference.compare)
                reference.SetCompare(inventory.GetCategoryList(1)->compare);
            reference.InsertSort(made);
            held.push_back(made);
            if (held.size() % 3 != 0)
                continue;
            // The newest object (where its instance's next insert would begin)
            // and, every other time, the oldest one leave.
            for (oCItem* gone : {held.back(), held.size() % 2 ? held.front() : nullptr}) {
                // Both pointers were read when the braced list was built, before anything is
                // erased. `held` has at least three entries at that point, so front and back are
                // different objects and none is deleted twice.
                if (!gone)
                    continue;
                // The object has to be out of both lists and of `held` before the delete;
                // `reference` is a bare list that would otherwise keep a node pointing at freed
                // memory.
                inventory.Remove(gone);
                reference.Remove(gone);
                std::erase(held, gone);
                delete gone;
            }
            // Compares addresses, since several Swords share a name and two of them in the wrong
            // order would look the same as text.
            ASSERT_EQ(order(inventory.GetCategoryList(1)), order(reference.next)) << "round " << round << ", " << name;
        }
    EXPECT_EQ(order(inventory.GetCategoryList(1)), order(reference.next));
    EXPECT_EQ(inventory.GetNumItemsTotal(), int(held.size()));
    // The items still belong to the inventory, which deletes them later; only the reference's
    // nodes are freed here.
    reference.DeleteListNodes();
}

TEST_F(oCItemContainerTest, AnUnmappedMainCategoryGoesToSevenWithAWarning)
{
    // Has to exist before the insert, because it is the insert that logs the first message.
    zCLogRecorder log;
    inventory.Insert(Make("Oddity"));
    EXPECT_EQ(Names(inventory.GetCategoryList(7)), "Oddity");
    EXPECT_TRUE(log.Contains("U: NPC: Item Oddity has no Category !"));
    // Not inserted anywhere, so the second message can only come from GetItemCategory. The two
    // texts differ, which keeps the two paths apart.
    oCItem odd("Oddity", 1);
    EXPECT_EQ(oCNpcInventory2::GetItemCategory(&odd), 7);
    EXPECT_TRUE(log.Contains("U: (oNPC) Item Oddity has no Category !"));
}

// ---- Stacks and amounts -------------------------------------------------------------------------------------------
TEST_F(oCItemContainerTest, StackablesMergeAndTheInsertedObjectIsGone)
{
    oCItem* first = Make("Arrow", 3);
    oCItem* second = Make("Arrow", 2);
    EXPECT_EQ(inventory.Insert(first), first);
    // `second` must not be used from here on: its amount went into the first stack, 3 + 2 = 5, and
    // the object is gone.
    EXPECT_EQ(inventory.Insert(second), first) << "the stack that holds it now";
    EXPECT_EQ(first->amount, 5);
    EXPECT_EQ(Names(inventory.GetCategoryList(2)), "Arrowx5");

    inventory.Insert(Make("Sword"));
    inventory.Insert(Make("Sword"));
    EXPECT_EQ(Names(inventory.GetCategoryList(1)), "Sword Sword") << "swords do not stack";
    // The return value alone would not show a second node for the same object; the null `next`
    // below does.
    EXPECT_EQ(inventory.Insert(first), first) << "an object in its list already stays once";
    EXPECT_EQ(inventory.GetCategoryList(2)->next, nullptr);
}

TEST_F(oCItemContainerTest, RemoveAmountSplitsTakesWholeOrFindsNothing)
{
    // Starting with 5, taking 2 splits off a new object and leaves 3. Asking for 4 of those 3
    // gives null and takes nothing. Asking for exactly 3 returns the stack object itself, now out
    // of the list.
    oCItem* stack = inventory.Insert(Make("Arrow", 5));
    oCItem* part = inventory.RemoveAmount(stack, 2);
    ASSERT_NE(part, nullptr);
    EXPECT_NE(part, stack);
    EXPECT_EQ(part->amount, 2);
    EXPECT_EQ(part->GetInstance(), stack->GetInstance());
    EXPECT_EQ(stack->amount, 3);
    EXPECT_EQ(inventory.IsIn(part, 1), nullptr) << "the new object is in no list";
    // A split-off part is in no list, so the caller owns it.
    delete part;

    EXPECT_EQ(inventory.RemoveAmount(stack, 4), nullptr);
    EXPECT_EQ(inventory.RemoveAmount(stack, 3), stack);
    EXPECT_TRUE(inventory.IsEmpty());
    delete stack;

    // Two objects of one instance: the one asked for leaves when it qualifies.
    oCItem* a = inventory.Insert(Make("Sword"));
    oCItem* b = inventory.Insert(Make("Sword"));
    // Set directly, bypassing the owner, so `calls` is still empty and the one "Equip Sword"
    // expected below has to come from RemoveAmount.
    b->SetFlag(ITEM_EQUIPPED);
    EXPECT_EQ(inventory.RemoveAmount(b, 1), b);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"Equip Sword"}) << "the equipped one is taken off";
    EXPECT_FALSE(b->HasFlag(ITEM_EQUIPPED));
    EXPECT_EQ(inventory.IsIn(a, 1), a);
    // Only `a` is left in the inventory, so the search by instance can find nothing else.
    EXPECT_EQ(inventory.RemoveAmountByInstance(a->GetInstance(), 1), a);
    delete a;
    delete b;
}

TEST_F(oCItemContainerTest, IsInByObjectInstanceAndName)
{
    oCItem* stack = inventory.Insert(Make("Apple", 4));
    oCItem* key = inventory.Insert(Make("Key"));
    // The amount is a minimum: a stack of 4 answers for 4 but not for 5.
    EXPECT_EQ(inventory.IsIn(stack, 4), stack);
    EXPECT_EQ(inventory.IsIn(stack, 5), nullptr);
    EXPECT_EQ(inventory.IsIn(key->GetInstance(), 1), key);
    EXPECT_EQ(inventory.IsIn(zTEXT("apple"), 2), stack);
    EXPECT_EQ(inventory.IsIn(zTEXT("NoSuchThing"), 1), nullptr);
    // Same instance as the Key in the inventory but another object. A search by object goes by
    // identity, so it finds nothing.
    oCItem outside("Key", 1);
    EXPECT_EQ(inventory.IsIn(&outside, 1), nullptr);

    // Two objects of one instance: the first in its list, or the first with the amount.
    oCItem* second = inventory.Insert(Make("Key"));
    // Raised by hand to tell the two objects apart: asking for 1 stops at `key`, while asking for
    // 2 passes it, as it holds 1, and reaches `second`.
    second->amount = 3;
    EXPECT_EQ(inventory.IsIn(key->GetInstance(), 1), key);
    EXPECT_EQ(inventory.IsIn(key->GetInstance(), 2), second);
    // Remove takes the object out without deleting it, so `key` is still a valid pointer for the
    // next query and has to be deleted by the test.
    inventory.Remove(key);
    EXPECT_EQ(inventory.IsIn(key, 1), nullptr);
    EXPECT_EQ(inventory.IsIn(key->GetInstance(), 1), second);
    delete key;
}

TEST_F(oCItemContainerTest, ADestroyedItemLeavesEveryPage)
{
    oCItem* key = inventory.Insert(Make("Key"));
    oCItemContainer2 chest;
    // An item may be listed in several pages at once. Deleting it directly, without a Remove, has
    // to take it out of each, or the pages would keep pointers to freed memory.
    chest.Insert(key);
    delete key;
    EXPECT_TRUE(inventory.IsEmpty());
    EXPECT_TRUE(chest.IsEmpty());
}

// An item two inventories hold leaves both whichever way it goes: deleted on
// its own, or with the other inventory's contents; taken out of one first,
// it still leaves the other.
TEST_F(oCItemContainerTest, AnItemInTwoInventoriesLeavesBothWhenItGoes)
{
    // Stays behind in each round as the witness that only the key left. It also shows that
    // GetNumItemsTotal counts objects, not amounts: two apples in one stack count as 1.
    oCItem* apple = inventory.Insert(Make("Apple", 2));
    for (int way = 0; way < 3; way++) {
        SCOPED_TRACE(way);
        oCItem* key = inventory.Insert(Make("Key"));
        // On the heap so that the second way can delete it in the middle of the round.
        auto* other = new oCNpcInventory2;
        ASSERT_EQ(other->Insert(key), key);
        oCItemContainer2 chest;
        chest.Insert(key);
        if (way == 0) {
            delete key;
        } else if (way == 1) {
            delete other;                                       // its contents go with it
            // Keeps the check and the delete at the end of the round from touching the object
            // again; deleting null does nothing.
            other = nullptr;
        } else {
            // After this, deleting the key still has to find the chest and the other inventory,
            // although one of its holders is already gone.
            inventory.Remove(key);
            delete key;
        }
        EXPECT_EQ(inventory.GetNumItemsTotal(), 1);
        EXPECT_EQ(inventory.GetItemOfAll(0), apple);
        EXPECT_TRUE(chest.IsEmpty());
        if (other)
            EXPECT_TRUE(other->IsEmpty());
        delete other;
    }
}

TEST_F(oCItemContainerTest, ReequipAllPutsOnByCategory)
{
    // The mark is set on every item, wearable or not. Apple and Key must lose it without any call
    // to the owner, hence five items and three calls.
    for (const char* name : {"Sword", "Bow", "Mail", "Apple", "Key"})
        inventory.Insert(Make(name))->SetFlag(ITEM_EQUIPPED);
    inventory.ReequipAll();
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"Melee Sword", "Ranged Bow", "Wear Mail"}));
    for (int c = 0; c < oCNpcInventory2::kNumCategories; c++)
        for (oTItemList* at = inventory.GetCategoryList(c); at; at = at->next)
            EXPECT_FALSE(at->data->HasFlag(ITEM_EQUIPPED)) << at->data->GetName().c_str();
}

// ---- Pages: scrolling and neighbours -----------------------------------------------------------------------------
TEST_F(oCItemContainerTest, ScrollingKeepsTheSelectionVisible)
{
    oCItemContainer2 chest;
    std::vector<oCItem*> items;
    for (int i = 0; i < 6; i++)
        items.push_back(chest.Insert(Make("Key")));
    chest.Open(0, 0);
    // Five steps reach the last of the six items, and the two extra ones must not run past it.
    // Five rows are shown, so selecting index 5 scrolls the first row to index 1.
    for (int i = 0; i < 7; i++)
        chest.NextItem();
    EXPECT_EQ(chest.selected, 5);
    EXPECT_EQ(chest.firstVisible, 1) << "rows 2 to 6";
    for (int i = 0; i < 6; i++)
        chest.PrevItem();
    EXPECT_EQ(chest.selected, 0);
    EXPECT_EQ(chest.firstVisible, 0);

    // GetFirstVisible does the clamping, so `selected` is only read after that call. The first
    // visible row is still the top of the list, which holds the newest item.
    chest.selected = 9;                                         // beyond the list: clamped
    EXPECT_EQ(chest.GetFirstVisible(), items[5]) << "the list is prepended: the first made is last";
    EXPECT_EQ(chest.selected, 5);
    // Each item leaves the page as it is deleted, so the chest is empty by the time it is
    // destroyed.
    for (oCItem* item : items)
        delete item;
}

TEST_F(oCItemContainerTest, NeighboursAreTheFarthestOnEachSide)
{
    oCItemContainer2 left, middle, right;
    // The first argument places the pages from left to right. The right page's left neighbour is
    // therefore the one at 0, not the nearer one at 3000.
    left.Open(0, 0);
    middle.Open(3000, 0);
    right.Open(6000, 0);
    EXPECT_EQ(right.GetNeighbour(-1), &left);
    EXPECT_EQ(left.GetNeighbour(1), &right);
    EXPECT_EQ(middle.GetNeighbour(-1), &left);
    EXPECT_EQ(left.GetNeighbour(-1), nullptr);

    oCItem* key = right.Insert(Make("Key"));
    // The target comes from the same search, so the key skips the middle page and lands in the
    // left one.
    EXPECT_EQ(right.TransferSelected(-1), 1);
    EXPECT_TRUE(left.Contains(key));
    EXPECT_TRUE(right.IsEmpty());
    EXPECT_EQ(right.TransferSelected(-1), 0) << "nothing selected";
    // A closed page is no longer found by others but can still search from its own position.
    middle.Close();
    EXPECT_EQ(middle.GetNeighbour(1), &right) << "a closed page looks too";
    EXPECT_EQ(left.GetNeighbour(1), &right);
    EXPECT_TRUE(right.IsActive()) << "the last opened";
    EXPECT_EQ(right.ActivateNeighbour(-1), 1);
    EXPECT_TRUE(left.IsActive());
    EXPECT_FALSE(right.IsActive());
    delete key;
}

// ---- Chest keys ----------------------------------------------------------------------------------------------------
TEST_F(oCItemContainerTest, ChestKeysMoveItemsToThePlayerAndCloseWhenEmpty)
{
    // A plain page prepends, so it shows Apple, Key. Down selects the Key, the first Ctrl+Right
    // moves it, and the second moves the Apple stack that is left.
    oCItemContainer2 chest;
    chest.Insert(Make("Key"));
    chest.Insert(Make("Apple", 2));
    chest.Open(0, 0);
    EXPECT_EQ(owner.moveLock, 1);
    EXPECT_EQ(Key(chest, oINV_KEY_RIGHT), 0);
    EXPECT_EQ(chest.GetNumItems(), 2) << "Right alone does nothing";
    EXPECT_EQ(Key(chest, oINV_KEY_DOWN), 1);
    EXPECT_EQ(chest.selected, 1);
    // The move takes effect even though the key is reported as not consumed, so the return value
    // cannot be used to tell whether an item went.
    EXPECT_EQ(Key(chest, oINV_KEY_RIGHT, true), 0) << "not consumed";
    EXPECT_EQ(Key(chest, oINV_KEY_RIGHT, true), 0);
    EXPECT_TRUE(chest.IsEmpty());
    EXPECT_FALSE(chest.IsOpen()) << "closed once empty";
    EXPECT_EQ(owner.moveLock, 0);
    // The stack arrives whole, with its amount of 2, after a single key press.
    EXPECT_EQ(Names(inventory.GetCategoryList(5)), "Applex2");
    EXPECT_EQ(Names(inventory.GetCategoryList(8)), "Key");
    EXPECT_EQ(Key(chest, oINV_KEY_ESC), 0) << "a closed page takes no keys";
}

// ---- Inventory navigation and keys ---------------------------------------------------------------------------------
TEST_F(oCItemContainerTest, OpensOnTheOnlyFilledCategoryAndLeftGoesToTheLeftPage)
{
    inventory.Insert(Make("Apple"));
    oCItemContainer2 chest;
    // Opened first and further left, so Left has a page to go to once there is no earlier
    // category.
    chest.Open(0, 0);
    inventory.Open(6000, 0);
    EXPECT_EQ(inventory.GetCategory(), 5);
    EXPECT_EQ(Shown(inventory), "Apple");
    // Consumed although nothing changes: 5 is the only filled category.
    EXPECT_EQ(Key(inventory, oINV_KEY_RIGHT), 1);
    EXPECT_EQ(inventory.GetCategory(), 5);
    EXPECT_EQ(Key(inventory, oINV_KEY_LEFT), 1);
    EXPECT_TRUE(chest.IsActive());
    EXPECT_FALSE(inventory.IsActive());
}

TEST_F(oCItemContainerTest, CategoriesRememberTheirSelectionAndZeroIsNeverChosenBack)
{
    inventory.Insert(Make("Key"));
    inventory.Insert(Make("Sword"));
    inventory.Insert(Make("Axe"));
    inventory.Open(6000, 0);
    EXPECT_EQ(inventory.GetCategory(), 1);
    // Shown as Axe, Sword. The selection moves to index 1 so that coming back can be told from a
    // fresh start at 0.
    inventory.NextItem();
    // Steps over the empty categories 2 to 7 straight to 8.
    EXPECT_EQ(inventory.NextCategory(), 1);
    EXPECT_EQ(inventory.GetCategory(), 8);
    EXPECT_EQ(inventory.selected, 0);
    EXPECT_EQ(inventory.PrevCategory(), 1);
    EXPECT_EQ(inventory.selected, 1) << "remembered";
    EXPECT_EQ(inventory.PrevCategory(), 0) << "nothing before 1";
    // The lists run from 0 to 8, so 9 is refused.
    EXPECT_EQ(inventory.SwitchCategory(9), 0);

    oCNpcInventory2 empty;
    empty.Open(0, 0);
    // With nothing to show, the page opens on category 0, the one that PrevCategory would not
    // enter above.
    EXPECT_EQ(empty.GetCategory(), 0);
    EXPECT_EQ(empty.SelectFirstFilledCategory(), 0);
}

TEST_F(oCItemContainerTest, KeysWaitForTheOwnersQueueAndActThroughTheOwner)
{
    oCItem* sword = inventory.Insert(Make("Sword"));
    inventory.Insert(Make("Axe"));
    inventory.Open(6000, 0);
    // While the owner has commands waiting, the page leaves the key alone: 0 comes back and the
    // selection stays.
    owner.queueEmpty = 0;
    EXPECT_EQ(Key(inventory, oINV_KEY_DOWN), 0) << "a busy owner";
    EXPECT_EQ(inventory.selected, 0);
    owner.queueEmpty = 1;
    EXPECT_EQ(Key(inventory, oINV_KEY_DOWN), 1);
    // The list is Axe, Sword, so one step down reaches the sword, which the next keys act on.
    EXPECT_EQ(inventory.GetSelectedItem(), sword);
    EXPECT_EQ(Key(inventory, oINV_KEY_UP, true), 1);
    EXPECT_TRUE(sword->HasFlag(ITEM_EQUIPPED));
    EXPECT_EQ(Key(inventory, oINV_KEY_DOWN, true), 1);
    EXPECT_EQ(Key(inventory, oINV_KEY_SPACE), 1);
    // One ordered record checks the whole chain: Ctrl+Up equips, Ctrl+Down drops, and Space puts
    // the weapon request ahead of closing. The sword is still listed after "Drop", as this owner
    // only notes the call.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"Equip Sword", "Drop Sword", "Draw -1", "Close", "Stop"}));
    EXPECT_FALSE(inventory.IsOpen());
    EXPECT_EQ(Key(inventory, 'A'), 0);
}

TEST_F(oCItemContainerTest, AnOwnerlessInventoryTakesKeysAndClosesItself)
{
    // Has no SetOwner call, so keys that would normally go through the owner have to be consumed
    // without one.
    oCNpcInventory2 test;
    oCItem* key = test.Insert(Make("Key"));
    test.Insert(Make("Sword"));
    test.SelectFirstFilledCategory();
    test.Open(0, 0);
    EXPECT_EQ(Key(test, oINV_KEY_UP, true), 1);
    EXPECT_EQ(Key(test, oINV_KEY_DOWN, true), 1);
    EXPECT_EQ(Key(test, oINV_KEY_RIGHT), 1);
    EXPECT_EQ(test.GetCategory(), 8);
    EXPECT_EQ(Key(test, oINV_KEY_LEFT, true), 1) << "no page on the left: nothing moves";
    EXPECT_EQ(test.IsIn(key, 1), key);
    // With an owner, closing goes through its CloseInventory; here the page has to close on its
    // own.
    EXPECT_EQ(Key(test, oINV_KEY_TAB), 1);
    EXPECT_FALSE(test.IsOpen());
}

TEST_F(oCItemContainerTest, CtrlLeftMovesTheSelectionToTheLeftPageAndKeepsACategoryShown)
{
    oCItem* key = inventory.Insert(Make("Key"));
    inventory.Insert(Make("Apple"));
    oCItemContainer2 chest;
    chest.Open(0, 0);
    inventory.Open(6000, 0);
    // The key's category has to be the one shown, because Ctrl+Left moves the selected item of the
    // current category.
    inventory.SwitchCategory(8);
    EXPECT_EQ(Key(inventory, oINV_KEY_LEFT, true), 1);
    EXPECT_TRUE(chest.Contains(key));
    EXPECT_EQ(inventory.GetCategory(), 5) << "the emptied category is left";
    // The plain chest now holds the key, so the test frees it.
    delete key;
}

// ---- Savegames -----------------------------------------------------------------------------------------------------
TEST_F(oCItemContainerTest, SavegamesKeepStacksOrderAndEquippedMarks)
{
    // Both archive formats have to give the same result; the mode is printed with a failure to
    // tell them apart.
    for (int mode : {zARC_MODE_BINARY, zARC_MODE_ASCII}) {
        oCNpcInventory2 saved, loaded;
        saved.Insert(Make("Sword"))->SetFlag(ITEM_EQUIPPED);
        saved.Insert(Make("Axe"));
        saved.Insert(Make("Arrow", 7));
        saved.Insert(Make("Apple", 3));
        SaveAndLoad(saved, loaded, mode);
        EXPECT_EQ(Names(loaded.GetCategoryList(1)), "Axe Sword") << mode;
        EXPECT_EQ(Names(loaded.GetCategoryList(2)), "Arrowx7") << mode;
        EXPECT_EQ(Names(loaded.GetCategoryList(5)), "Applex3") << mode;
        ASSERT_NE(loaded.GetCategoryList(1), nullptr);
        // The sword sorts behind the axe, so its mark is checked on the second node.
        EXPECT_TRUE(loaded.GetCategoryList(1)->next->data->HasFlag(ITEM_EQUIPPED)) << mode;

        // A plain page prepends on Insert, so loading has to allow for that or the order would
        // come back reversed. Shown compares both pages in full.
        oCItemContainer2 chest, chestLoaded;
        oCItem* a = chest.Insert(Make("Key"));
        oCItem* b = chest.Insert(Make("Apple", 2));
        SaveAndLoad(chest, chestLoaded, mode);
        EXPECT_EQ(Shown(chestLoaded), Shown(chest)) << mode;
        while (chestLoaded.GetNumItems() > 0)                      // a deleted item leaves the page
            delete chestLoaded.GetItem(0);
        delete a;
        delete b;
    }
}

// Two stacks of one instance in an inventory's entries merge into the first;
// the second object lives on until the archive is read through, so a later
// entry naming it again (here a chest page's) finds it whole.
TEST_F(oCItemContainerTest, TwoSavedStacksOfOneInstanceMergeAndTheSecondOutlivesTheRead)
{
    for (int mode : {zARC_MODE_BINARY, zARC_MODE_ASCII}) {
        // These three are inserted nowhere, so they stay the test's own and are deleted at the end
        // of the round.
        oCItem* first = Make("Arrow", 3);
        oCItem* second = Make("Arrow", 2);
        oCItem* sword = Make("Sword");
        {
            zCArchiver out;
            ASSERT_TRUE(out.OpenWriteFile("STACKS.SAV", mode, 1));
            // Written by hand, since an inventory filled through Insert would already have merged
            // the arrows. The layout is the one Unarchive reads: a count "itemNr", then item0,
            // item1 and so on.
            out.WriteChunkStart("inventory", 0);
            out.WriteInt("itemNr", 3);
            out.WriteObject("item0", first);
            out.WriteObject("item1", sword);
            out.WriteObject("item2", second);
            out.WriteChunkEnd();
            out.WriteChunkStart("chest", 0);
            out.WriteInt("itemNr", 1);
            // The same object as item2 above, so the second chunk refers back to an object already
            // read.
            out.WriteObject("item0", second);
            out.WriteChunkEnd();
            ASSERT_EQ(out.Close(), 1);
        }
        oCNpcInventory2 loaded;
        oCItemContainer2 chest;
        // One archiver reads both chunks; a reference from the second to an object of the first
        // needs the same read.
        zCArchiver in;
        ASSERT_TRUE(in.OpenFile("STACKS.SAV"));
        ASSERT_TRUE(NextChunk(in));
        loaded.Unarchive(in);
        in.ReadChunkEnd();
        ASSERT_TRUE(NextChunk(in));
        chest.Unarchive(in);
        in.ReadChunkEnd();
        EXPECT_FALSE(in.HasReadError()) << mode;
        in.Close();
        // Runs once the archive is closed, when no further entry can name a merged object. The
        // chest's arrows have to survive it, as the checks below show.
        zCVob::ReleaseObjectsReadAside();
        EXPECT_EQ(Names(loaded.GetCategoryList(2)), "Arrowx5") << mode;
        // Two objects: the merged stack of 3 + 2 arrows and the sword. The chest's object keeps
        // its own amount of 2.
        EXPECT_EQ(loaded.GetNumItemsTotal(), 2) << mode;
        ASSERT_EQ(chest.GetNumItems(), 1) << mode;
        EXPECT_EQ(Shown(chest), "Arrowx2") << mode;
        oCItem* kept = loaded.IsIn(chest.GetItem(0)->GetInstance(), 1);
        ASSERT_NE(kept, nullptr);
        EXPECT_NE(kept, chest.GetItem(0)) << "the chest's object is not the inventory's stack";
        delete chest.GetItem(0);
        delete first;
        delete second;
        delete sword;
    }
}

TEST_F(oCItemContainerTest, BadSavegameEntriesAreReportedAndSkipped)
{
    // `itemNr` is the count written to the file, whatever is really there; `twice` and `stranger`
    // choose what follows item0, and `report` is a part of the expected message.
    const struct { const char* what; int itemNr; bool twice; bool stranger; const char* report; } cases[] = {
        {"more than written", 3, false, false, "only 1 of 3 items"},
        {"negative", -2, false, false, "with -2 items"},
        {"one object twice", 2, true, false, "named twice"},
        {"no item", 2, false, true, "is no item"},
    };
    for (const auto& c : cases) {
        oCItem* key = Make("Key");
        // A plain vob: the archive can store it, but it is not an oCItem.
        zCVob stranger;
        {
            zCArchiver out;
            ASSERT_TRUE(out.OpenWriteFile("BAD.SAV", zARC_MODE_ASCII, 1));
            out.WriteChunkStart("page", 0);
            out.WriteInt("itemNr", c.itemNr);
            out.WriteObject("item0", key);
            if (c.twice)
                out.WriteObject("item1", key);
            if (c.stranger)
                out.WriteObject("item1", &stranger);
            out.WriteChunkEnd();
            ASSERT_EQ(out.Close(), 1);
        }
        // Created after the file is written, so only messages from reading are recorded.
        zCLogRecorder log;
        oCNpcInventory2 loaded;
        zCArchiver in;
        ASSERT_TRUE(in.OpenFile("BAD.SAV"));
        ASSERT_TRUE(NextChunk(in));
        loaded.Unarchive(in);
        in.Close();
        zCVob::ReleaseObjectsReadAside();                       // as the world's loader does once read through
        EXPECT_TRUE(log.Contains(c.report)) << c.what;
        // An upper bound: a bad entry must not add a second object, whether or not the one good
        // key is kept.
        EXPECT_LE(loaded.GetNumItemsTotal(), 1) << c.what;
        delete key;
    }
}
