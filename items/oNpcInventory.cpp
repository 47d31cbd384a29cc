// ============================================================================
//  oNpcInventory.cpp - oCNpcInventory2: a character's items in nine sorted
//  category lists, stacks of one instance merged, the page over them and
//  its keys
// ============================================================================
#include "oItemContainer.h"

#include "oMission.h"
#include "oNpcInterface.h"
#include "oWorld.h"
#include "winInput.h"
#include "zArchiver.h"
#include "zError.h"
#include "zParser.h"

#include <string>

namespace {

// ---- The orders of the nine lists. Below 0: a goes before b. ----
int ByInsertion(oCItem*, oCItem*) { return 0; }

// Puts the larger value first: 5 against 3 gives -1. Comparing instead of subtracting can't
// overflow.
int Descending(int a, int b) { return a > b ? -1 : (a < b ? 1 : 0); }
int Ascending(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Weapons by damage, shields after them by protection.
int MeleeOrder(oCItem* a, oCItem* b)
{
    // Different kinds are settled here, so below this test a and b are both shields or both
    // weapons and asking sa is enough.
    const bool sa = a->HasFlag(ITEM_SHIELD), sb = b->HasFlag(ITEM_SHIELD);
    if (sa != sb)
        return sa ? 1 : -1;
    return sa ? Descending(a->block.protection, b->block.protection)
              : Descending(a->GetDamageTotal(), b->GetDamageTotal());
}

// Ranged weapons by damage, munition after them; a new munition item goes
// before the munition listed already.
int RangedOrder(oCItem* a, oCItem* b)
{
    const bool ma = a->HasFlag(ITEM_CAT_MUNITION), mb = b->HasFlag(ITEM_CAT_MUNITION);
    if (ma != mb)
        return ma ? 1 : -1;
    // Two munition items give -1 whichever way round they are passed. That suits inserting a
    // newcomer as a, but it is no consistent order for a general sort.
    return ma ? -1 : Descending(a->GetDamageTotal(), b->GetDamageTotal());
}

int DamageOrder(oCItem* a, oCItem* b) { return Descending(a->GetDamageTotal(), b->GetDamageTotal()); }

int ArmourOrder(oCItem* a, oCItem* b)
{
    // Protection counts only between pieces with equal wear value.
    const int byWear = Ascending(a->block.wear, b->block.wear);
    return byWear ? byWear : Descending(a->block.protection, b->block.protection);
}

int FoodOrder(oCItem* a, oCItem* b)
{
    int amountA = 0, amountB = 0;
    // The calls also fill amountA and amountB, so they must come before the amounts are compared.
    const int byKind = Ascending(a->GetFoodAttribute(amountA), b->GetFoodAttribute(amountB));
    return byKind ? byKind : Descending(amountA, amountB);
}

int MiscRank(oCItem* item)
{
    // The first match wins: an item with both flags has rank 0.
    if (item->HasFlag(0x200))
        return 0;
    return item->HasFlag(0x1000) ? 1 : 2;
}

int MiscOrder(oCItem* a, oCItem* b) { return Ascending(MiscRank(a), MiscRank(b)); }

// Indexed by category number, so the entries must stay in step with MapCategory. Lists 0, 6 and 8
// treat all items as equal.
constexpr oTItemList::Compare kOrders[oCNpcInventory2::kNumCategories] = {
    ByInsertion, MeleeOrder, RangedOrder, DamageOrder, ArmourOrder, FoodOrder, ByInsertion, MiscOrder, ByInsertion,
};

} // namespace

// ---- Construction -----------------------------------------------------------------------------------------
oCNpcInventory2::oCNpcInventory2()
{
    oCItemContainer2::DeleteContents();                         // shows its lists, owns none
    LeavePlainPages();                                          // it knows where its items are
    ownsContents = 0;
    // Each array element is only a head without an item; the first item hangs at its next. The
    // head carries the order used for inserting.
    for (int i = 0; i < kNumCategories; i++)
        lists[i].SetCompare(kOrders[i]);
}

oCNpcInventory2::~oCNpcInventory2()
{
    Close();
    // After a category switch contents points into the lists array, which is a member of this
    // object, so the base class must not find it there when its own destructor runs.
    contents = nullptr;
    ClearContents();
}

void oCNpcInventory2::ClearContents()
{
    // The nodes leave first: a deleted item asks every page to forget it.
    for (const auto& [item, category] : listOfItem)
        LeaveHolders(item);
    // The index is emptied before any item is deleted, so a call to ForgetItemEverywhere during
    // the deletion finds nothing and returns.
    listOfItem.clear();
    itemsOfInstance.clear();
    lastInsertOf.clear();
    for (oTItemList& list : lists) {
        // Cuts the chain off its head first. Whoever looks at the list while items are being
        // deleted sees it empty, not half freed.
        oTItemList* nodes = list.next;
        list.next = nullptr;
        while (nodes) {
            oTItemList* node = nodes;
            // The successor is read before the node is freed.
            nodes = node->next;
            delete node->data;
            delete node;
        }
    }
    selected = firstVisible = 0;
}

// ---- Categories -----------------------------------------------------------------------------------------
int oCNpcInventory2::MapCategory(oCItem* item, const char* warning)
{
    // Matches whole values, not single bits, so a value with two category bits set falls to the
    // default. Anything unknown goes to list 7; a null warning keeps that silent. No value maps to
    // list 0.
    switch (item->block.mainCategory) {
    case 1:   return 1;
    case 2:
    case 4:   return 2;
    case 8:   return 4;
    case 16:  return 3;
    case 32:  return 5;
    case 64:
    case 512:
    case 4096: return 7;
    case 128: return 8;
    case 256: return 6;
    default:
        if (warning)
            zLOG::Warn(zTEXT(warning) + item->GetName() + " has no Category !");
        return 7;
    }
}

int oCNpcInventory2::GetInventoryCategory(oCItem* item)
{
    return MapCategory(item, "U: NPC: Item ");
}

int oCNpcInventory2::GetItemCategory(oCItem* item)
{
    return MapCategory(item, "U: (oNPC) Item ");
}

oTItemList* oCNpcInventory2::GetCategoryList(int category) const
{
    // Hands out the first item node, not the head; null stands for an empty list as well as for a
    // number out of range.
    return category >= 0 && category < kNumCategories ? lists[category].next : nullptr;
}

int oCNpcInventory2::IsEmpty() const
{
    for (const oTItemList& list : lists)
        if (list.next)
            return 0;
    return 1;
}

int oCNpcInventory2::IsCategoryEmpty(int category) const
{
    // A number out of range, such as -1, asks about the current category. If that is not set
    // either, the answer is empty.
    if (category < 0 || category >= kNumCategories)
        category = current;
    return category < 0 || category >= kNumCategories || !lists[category].next;
}

int oCNpcInventory2::GetNumItemsTotal() const
{
    // Counts list entries, not amounts: a stack of 50 adds 1.
    int n = 0;
    for (const oTItemList& list : lists)
        n += list.GetNumInList();
    return n;
}

oCItem* oCNpcInventory2::GetItemOfAll(int index) const
{
    for (const oTItemList& list : lists) {
        // Carries the rest of the index on from list to list. With 3 items in list 1 and 5 in list
        // 2, index 4 becomes 1 there and gives that list's second item. A negative index ends at
        // the first list with null.
        const int n = list.GetNumInList();
        if (index < n)
            return index >= 0 ? list.Get(index) : nullptr;
        index -= n;
    }
    return nullptr;
}

oTItemList* oCNpcInventory2::FindList(oCItem* item)
{
    const auto at = listOfItem.find(item);
    return at != listOfItem.end() ? &lists[at->second] : nullptr;
}

// ---- The index ---------------------------------------------------------------------------------------------
std::unordered_map<const oCItem*, std::vector<oCNpcInventory2*>>& oCNpcInventory2::Holders()
{
    static auto* holders = new std::unordered_map<const oCItem*, std::vector<oCNpcInventory2*>>;
    return *holders;                                            // never destroyed: items may go at exit
}

const std::vector<oCNpcInventory2*>& oCNpcInventory2::HoldersOf(const oCItem* item)
{
    // A shared empty vector lets the method return a reference for an item nobody holds, without
    // adding an entry to the map.
    static const std::vector<oCNpcInventory2*> none;
    const auto& holders = Holders();
    const auto at = holders.find(item);
    return at != holders.end() ? at->second : none;
}

void oCNpcInventory2::LeaveHolders(const oCItem* item)
{
    auto& holders = Holders();
    const auto at = holders.find(item);
    if (at == holders.end())
        return;
    std::erase(at->second, this);
    // Drops the empty entry too, so the map holds only items that lie in some inventory.
    if (at->second.empty())
        holders.erase(at);
}

void oCNpcInventory2::Indexed(oCItem* item, int category)
{
    // Registers this inventory as a holder only when the item is new to it; otherwise just the
    // category is updated.
    if (listOfItem.emplace(item, category).second)
        Holders()[item].push_back(this);
    else
        listOfItem[item] = category;
    itemsOfInstance[item->GetInstance()].push_back(item);
}

void oCNpcInventory2::Unindexed(oCItem* item)
{
    // The first erase doubles as the test, so a second call for the same item does nothing. The
    // item must still have the instance it was filed under, since the maps below are searched by
    // it.
    if (!listOfItem.erase(item))
        return;
    LeaveHolders(item);
    // Compared by the object alone: its node may be gone already.
    if (const auto hint = lastInsertOf.find(item->GetInstance()); hint != lastInsertOf.end() && hint->second.item == item)
        lastInsertOf.erase(hint);
    const auto at = itemsOfInstance.find(item->GetInstance());
    if (at == itemsOfInstance.end())
        return;
    std::erase(at->second, item);
    if (at->second.empty())
        itemsOfInstance.erase(at);
}

oCItem* oCNpcInventory2::FirstOfInstance(int instance, int amount, int category)
{
    // Finds what a walk through the lists from 0 upwards would meet first, but looks only at items
    // of this instance. A negative category admits every list.
    const auto at = itemsOfInstance.find(instance);
    if (at == itemsOfInstance.end())
        return nullptr;
    // The candidates' first list; the one candidate there is the answer,
    // several are told apart by their order in the list.
    int first = kNumCategories, inFirst = 0;
    oCItem* only = nullptr;
    for (oCItem* item : at->second) {
        const int list = listOfItem[item];
        // Skips stacks that are too small, other categories, and lists behind the best one so far.
        if (item->amount < amount || (category >= 0 && list != category) || list > first)
            continue;
        // An earlier list makes the candidates counted so far irrelevant, so the count starts
        // again.
        if (list < first) {
            first = list;
            inFirst = 0;
        }
        inFirst++;
        only = item;
    }
    // With none found this is null. For stacks of 3 and 8 in one list and a wanted amount of 5,
    // only the 8 counts and is returned without a walk. Two or more need the walk, because the
    // index keeps the order of insertion, not that of the list.
    if (inFirst <= 1)
        return only;
    for (oTItemList* node = lists[first].next; node; node = node->next)
        if (node->data->GetInstance() == instance && node->data->amount >= amount)
            return node->data;
    return nullptr;
}

oCItem* oCNpcInventory2::FindStack(oCItem* item, int category)
{
    if (!item->IsStackable())
        return nullptr;
    // An amount of 0 accepts a stack of any size.
    oCItem* stack = FirstOfInstance(item->GetInstance(), 0, category);
    // An item already listed must not be taken for its own stack, or it would be merged into
    // itself.
    return stack != item ? stack : nullptr;
}

oCItem* oCNpcInventory2::StackFor(oCItem* item)
{
    // Tells in advance which stack Insert would merge the item into, without changing anything or
    // warning about its category. Null if it is listed already.
    return item && !listOfItem.count(item) ? FindStack(item, MapCategory(item, nullptr)) : nullptr;
}

// ---- Items in and out ------------------------------------------------------------------------------------
oCItem* oCNpcInventory2::Insert(oCItem* item)
{
    // Callers must go on with the returned pointer: when the item merges into a stack, the object
    // passed in no longer exists.
    if (!item)
        return nullptr;
    const int category = GetInventoryCategory(item);
    if (listOfItem.count(item))
        return item;                                            // in already: no second place
    if (oCItem* kept = FindStack(item, category)) {
        // 5 arrows put to a stack of 20 make it 25, and the newcomer is deleted. The stack keeps
        // its node, so the index needs no change.
        kept->amount += item->amount;
        kept->SetInventoryPose(1);
        delete item;
        return kept;
    }
    item->SetInventoryPose(1);
    oTItemList& list = lists[category];
    // A walk from the start passes every node up to the instance's last
    // insert when the newcomer does not sort before that object: begin there.
    oTItemList* start = &list;
    // The shortcut needs the same category and a result of 0 or more. In a list ordered by
    // ByInsertion the result is 0, so equal items don't walk the whole list again; new munition
    // gives -1 and starts at the head.
    const auto hint = lastInsertOf.find(item->GetInstance());
    if (hint != lastInsertOf.end() && hint->second.category == category && list.compare &&
        list.compare(item, const_cast<oCItem*>(hint->second.item)) >= 0)
        start = hint->second.node;
    oTItemList* node = list.InsertSortFrom(start, item);
    Indexed(item, category);
    // The newest insert replaces the older hint. Unindexed has to drop it when the item leaves, or
    // a later insert would start from a freed node.
    lastInsertOf[item->GetInstance()] = {item, node, category};
    return item;
}

void oCNpcInventory2::Remove(oCItem* item)
{
    oTItemList* list = item ? FindList(item) : nullptr;
    if (!list)
        return;
    // The item leaves list and index before the owner is told about an equipped one. It is not
    // deleted; that is up to the caller.
    list->Remove(item);
    Unindexed(item);
    if (item->HasFlag(ITEM_EQUIPPED) && owner)
        owner->EquipItem(item);
}

void oCNpcInventory2::ForgetItemEverywhere(oCItem* item)
{
    oTItemList* list = FindList(item);
    if (!list)
        return;                                                 // in none of the lists
    // Goes on until no node for the item is left, and only in the list the index names. Unlike
    // Remove, it doesn't call the owner.
    while (list->Remove(item)) {
    }
    Unindexed(item);
}

oCItem* oCNpcInventory2::RemoveAmount(oCItem* item, int amount)
{
    if (!item || amount <= 0)
        return nullptr;
    const int category = GetInventoryCategory(item);
    // The given object leaves when it qualifies; else the first match.
    oCItem* match = nullptr;
    const auto held = listOfItem.find(item);
    // The object passed in must be listed here, still belong to its category and hold enough.
    // Otherwise another stack of the same instance may take its place, so the result can be a
    // different object.
    if (held != listOfItem.end() && held->second == category && item->amount >= amount)
        match = item;
    else
        match = FirstOfInstance(item->GetInstance(), amount, category);
    if (!match)
        return nullptr;
    // The exact amount needs no split: the listed object itself is handed out.
    if (match->amount == amount) {
        lists[category].Remove(match);
        Unindexed(match);
        if (match->HasFlag(ITEM_EQUIPPED) && owner)
            owner->EquipItem(match);
        return match;
    }
    // A smaller amount needs a second object, which only a world can create. Without a session or
    // a world nothing is taken.
    oCWorld* world = ogameSessionLink ? ogameSessionLink->GetWorld() : nullptr;
    auto* part = world ? dynamic_cast<oCItem*>(world->CreateVob(zVOB_TYPE_ITEM, match->GetInstance())) : nullptr;
    if (!part) {
        zLOG::Warn("U:ITEM: Could not take " + zTEXT(amount) + " of " + match->GetName() + " out of the inventory");
        return nullptr;
    }
    // Reduced only once the new object exists, so a failure leaves the stack whole. Taking 3 of 10
    // leaves 7 here and returns a new item with 3.
    match->amount -= amount;
    part->amount = amount;
    if (part->HasFlag(ITEM_EQUIPPED) && owner)
        owner->EquipItem(part);
    return part;
}

oCItem* oCNpcInventory2::RemoveAmountByInstance(int instance, int amount)
{
    // Any stack will do to start with. If it holds 2 and 5 are wanted, RemoveAmount looks for a
    // larger one of the same instance.
    oCItem* first = IsIn(instance, 0);
    return first ? RemoveAmount(first, amount) : nullptr;
}

oCItem* oCNpcInventory2::IsIn(oCItem* item, int amount)
{
    if (!item)
        return nullptr;
    // Asks about this very object; another item of the same instance doesn't count. It also fails
    // if the item's category has changed since it was listed.
    const auto held = listOfItem.find(item);
    return held != listOfItem.end() && held->second == GetInventoryCategory(item) && item->amount >= amount ? item
                                                                                                              : nullptr;
}

oCItem* oCNpcInventory2::IsIn(int instance, int amount)
{
    return FirstOfInstance(instance, amount, -1);
}

oCItem* oCNpcInventory2::IsIn(const zTEXT& instanceName, int amount)
{
    if (!ogameParser)
        return nullptr;
    zTEXT name = instanceName;
    // The lookup uses upper case, on a copy, so the caller may write the name in any case. The
    // symbol index found serves as the instance number; an unknown name gives null.
    name.ToUpper();
    const int index = ogameParser->GetIndex(name);
    return index >= 0 ? IsIn(index, amount) : nullptr;
}

void oCNpcInventory2::ReequipAll()
{
    for (oTItemList& list : lists)
        for (oTItemList* at = list.next; at; at = at->next) {
            oCItem* item = at->data;
            if (!item->HasFlag(ITEM_EQUIPPED))
                continue;
            // Cleared before the owner is called, so the item is put on as one not yet equipped.
            // Without an owner the flag simply stays cleared.
            item->ClearFlag(ITEM_EQUIPPED);
            if (!owner)
                continue;
            // Only melee weapons, ranged weapons and armour are put on again; equipped items of
            // other categories just lose the flag.
            switch (GetItemCategory(item)) {
            case 1: owner->EquipMeleeWeapon(item); break;
            case 2: owner->EquipRangedWeapon(item); break;
            case 4: owner->WearItem(item); break;
            default: break;
            }
        }
}

// ---- Category navigation -----------------------------------------------------------------------------------
int oCNpcInventory2::GetNextCategory() const
{
    // Returns the current category when nothing follows. From -1 the search starts at 0, which
    // Open uses to find the first filled list.
    for (int c = current + 1; c < kNumCategories; c++)
        if (lists[c].next)
            return c;
    return current;
}

int oCNpcInventory2::GetPrevCategory() const
{
    // Stops at 1, so going back never leads to list 0.
    for (int c = current - 1; c >= 1; c--)
        if (lists[c].next)
            return c;
    return current;
}

int oCNpcInventory2::SwitchCategory(int category)
{
    if (category < 0 || category >= kNumCategories)
        return 0;
    // Before the first switch current may be below 0; the position is then stored in slot 0
    // instead of outside the array.
    const int from = current >= 0 && current < kNumCategories ? current : 0;
    if (category == current)
        return 0;
    // Stored before the new values are loaded, so each category comes back with its own scroll
    // position and selection.
    firstVisibleOf[from] = firstVisible;
    selectedOf[from] = selected;
    firstVisible = firstVisibleOf[category];
    selected = selectedOf[category];
    current = category;
    // Only the rows the page shows are posed again: every item was posed
    // when it went in, and posing a whole long list on each switch made a
    // switch cost as much as the list is long.
    ownsContents = 0;
    contents = &lists[category];
    int index = 0;
    // With firstVisible 4 and 3 rows, the loop runs over indexes 0 to 6 and poses 4, 5 and 6.
    for (oTItemList* at = contents->next; at && index < firstVisible + rows; at = at->next, index++)
        if (index >= firstVisible)
            at->data->SetInventoryPose(1);
    return 1;
}

int oCNpcInventory2::ValidateCategory()
{
    // A result of 0 says the current list was empty, even when a filled one was then found. Later
    // categories are tried before earlier ones.
    if (!IsCategoryEmpty(current))
        return 1;
    if (!NextCategory())
        PrevCategory();
    return 0;
}

int oCNpcInventory2::SelectFirstCategory()
{
    int first = 0;
    for (int c = 0; c < kNumCategories; c++)
        if (lists[c].next) {
            first = c;
            break;
        }
    // The return value is the category chosen, whether or not a switch was needed; it is 0 if all
    // lists are empty.
    SwitchCategory(first);
    return first;
}

// ---- The page --------------------------------------------------------------------------------------------------
void oCNpcInventory2::Open(int x, int y)
{
    oCItemContainer2::Open(x, y);
    if (IsEmpty())
        SwitchCategory(0);
    else if (current < 0)
        SwitchCategory(GetNextCategory());
}

void oCNpcInventory2::PrepareDraw()
{
    // Items can leave between two draws, so an open page moves off an emptied category before it
    // is drawn.
    if (open)
        ValidateCategory();
    oCItemContainer2::PrepareDraw();
}

int oCNpcInventory2::HandleEvent(int key)
{
    // Returning 0 reports the key as unused. Keys wait until the owner has worked off its queue.
    if (!active || (owner && !owner->IsAIQueueEmpty()))
        return 0;
    const int ctrl = CtrlDown();
    switch (key) {
    case oINV_KEY_LEFT:
        if (ctrl) {
            // Handing over the last item may empty the category, hence the check afterwards.
            // Without Ctrl, left goes to the neighbouring page once there is no earlier category.
            TransferSelected(-1);
            ValidateCategory();
        } else if (!PrevCategory())
            ActivateNeighbour(-1);
        return 1;
    case oINV_KEY_RIGHT:
        // With Ctrl the key does nothing but still counts as used.
        if (!ctrl)
            NextCategory();
        return 1;
    case oINV_KEY_UP:
        if (!ctrl)
            PrevItem();
        else if (oCItem* item = GetSelectedItem(); item && owner) {
            owner->EquipItem(item);
            ValidateCategory();
        }
        return 1;
    case oINV_KEY_DOWN:
        if (!ctrl)
            NextItem();
        else if (oCItem* item = GetSelectedItem(); item && owner) {
            owner->QueueDropItem(item);
            ValidateCategory();
        }
        return 1;
    case oINV_KEY_SPACE:
        // For the player, space queues drawing a weapon and then closes the inventory just as Esc
        // and Tab do.
        if (owner && owner->IsPlayer())
            owner->QueueDrawWeapon(-1);
        [[fallthrough]];
    case oINV_KEY_ESC:
    case oINV_KEY_TAB:
        // An inventory without owner (the debug keys' test inventory) closes itself.
        if (owner) {
            owner->CloseInventory();
            owner->StopStealingAndPlundering();
        } else
            Close();
        return 1;
    default:
        return 0;
    }
}

// ---- Savegames -----------------------------------------------------------------------------------------------
void oCNpcInventory2::Archive(zCArchiver& arc)
{
    // Outside a savegame nothing is written, not even an empty group.
    if (!arc.InSaveGame())
        return;
    arc.WriteGroupBegin("contents");
    arc.WriteInt("itemNr", GetNumItemsTotal());
    // Numbered on across all lists: two items in list 1 and one in list 2 become item0, item1 and
    // item2. The category is not written beside them.
    int i = 0;
    for (oTItemList& list : lists)
        for (oTItemList* at = list.next; at; at = at->next, i++)
            arc.WriteObject(("item" + std::to_string(i)).c_str(), at->data);
    arc.WriteGroupEnd("contents");
}
