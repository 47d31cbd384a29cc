// ============================================================================
//  oNpc_Equip.cpp - what a character carries on its body: weapons equipped
//  onto their body slots with their effects on the attributes, the weapon
//  modes they allow, the fists, and what binding puts on again
//
//  Melee and ranged weapons and the shield go on and off their slots (only
//  their visuals hang on the nodes); armour is worn without a slot, one
//  piece per `wear` kind. Also here: the hands and the carried vob, the
//  torch animation, the fight talents, and the inventory calls by instance.
// ============================================================================
#include "oNpc.h"

#include "oAI_NpcManager.h"
#include "oMission.h"
#include "oSessionManagers.h"
#include "oWorld.h"
#include "zError.h"
#include "zModel.h"
#include "zMusic.h"
#include "zParser.h"
#include "zView.h"

#include <algorithm>
#include <cstdint>

namespace {

// Item flags of the weapon kinds (whole masks).
enum {
    FLAG_MELEE = 0x1, FLAG_RANGED = 0x2, FLAG_ARMOR = 0x8,
    FLAG_DAGGER = 0x2000, FLAG_ONEHANDED = 0x4000, FLAG_MACE = 0x8000, FLAG_LONGSWORD = 0x10000,
    FLAG_GREATAXE = 0x20000, FLAG_SHIELD = 0x40000, FLAG_BOW = 0x80000, FLAG_CROSSBOW = 0x100000,
    FLAG_DRINK = 0x8000000,
};

// The body slot an equipped item hangs on: the first kind it has, in this order.
struct zTKindSlot {
    int flag;
    int slot;
};
// An item with several kind flags gets the slot of its first match here: one with both
// FLAG_ONEHANDED and FLAG_LONGSWORD goes to NPC_SLOT_SWORD. FLAG_MELEE, FLAG_RANGED and FLAG_ARMOR
// have no row, so they alone give no slot.
constexpr zTKindSlot kKindSlots[] = {
    {FLAG_ONEHANDED, NPC_SLOT_SWORD}, {FLAG_DAGGER, NPC_SLOT_SWORD},        {FLAG_MACE, NPC_SLOT_SWORD},
    {FLAG_LONGSWORD, NPC_SLOT_LONGSWORD}, {FLAG_GREATAXE, NPC_SLOT_LONGSWORD}, {FLAG_SHIELD, NPC_SLOT_SHIELD},
    {FLAG_BOW, NPC_SLOT_BOW},               {FLAG_CROSSBOW, NPC_SLOT_CROSSBOW},
};

// The result -1 tells ApplyItemEffects and RemoveItemEffects to leave the body slots alone; this
// is how armour can count without hanging anywhere.
int SlotOfItem(const oCItem& item)
{
    for (const zTKindSlot& k : kKindSlots)
        if (item.HasFlag(k.flag))
            return k.slot;
    return -1;
}

// Takes null as "not equipped", so the contents of an empty slot can be passed in unchecked.
bool IsEquipped(const oCItem* item)
{
    return item && item->HasFlag(ITEM_EQUIPPED);
}

// The inventory's items in GetItemOfAll's order (list by list), one node
// after the other: a walk over n items costs n steps, not the n squared of
// counting each index from the first list. Whoever changes the lists while
// walking seeks the place again by its index, which counts from the first
// list as GetItemOfAll does.
class zTItemWalk {
public:
    // Keeps a reference to the inventory, not a copy: the inventory must outlive the walk, and
    // changes to its lists are met while walking.
    explicit zTItemWalk(const oCNpcInventory2& items) : inventory(items) { Seek(0); }

    bool    AtEnd() const { return node == nullptr; }
    oCItem* Item() const { return node->GetData(); }
    int     Index() const { return index; }
    void    Next()                                              // at the end: stays there
    {
        if (!node)
            return;
        node = node->GetNextInList();
        index++;
        SkipEmptyLists();
    }
    // Starts over from the first list and touches no old node, so it may be called after the node
    // it stood on has gone. With lists of 2 and 5 items, Seek(3) passes indexes 0, 1 and 2 and
    // stops at the second item of the second list. If fewer items are left than asked for, the
    // walk is at its end.
    void    Seek(int at)
    {
        category = 0;
        node = inventory.GetCategoryList(0);
        index = 0;
        SkipEmptyLists();
        while (node && index < at)
            Next();
    }

private:
    // Leaves a node that is set untouched; otherwise it tries the following categories until one
    // has items. Node stays null when the categories run out, and that null is what AtEnd reports.
    void SkipEmptyLists()
    {
        while (!node && ++category < oCNpcInventory2::kNumCategories)
            node = inventory.GetCategoryList(category);
    }

    const oCNpcInventory2& inventory;
    int                    category = 0;
    oTItemList*            node = nullptr;
    int                    index = 0;
};

// Whether an item's attribute index names an attribute this NPC has; an index
// outside 0..17 names none: it counts for nothing, and one warning per call
// tells of the first such index.
bool NamesAttribute(const oCItem& item, int index, bool& warned)
{
    if (index >= 0 && index < NPC_ATR_COUNT)
        return true;
    if (!warned) {
        warned = true;
        zLOG::Warn("U:NPC: item " + const_cast<oCItem&>(item).GetInstanceName() + " names no attribute: " + zTEXT(index));
    }
    return false;
}

// Bonuses are not clamped, but a sum beyond the int range stays at its end.
void AddTo(int32_t& value, int32_t delta)
{
    // The sum needs 64 bits: 2147483647 + 5 gives 2147483652 here and is stored as 2147483647,
    // while a 32-bit addition would overflow, which is undefined for signed numbers.
    const int64_t sum = int64_t(value) + int64_t(delta);
    value = int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

const char kRequirementsText[] = "< Die Voraussetzungen zum Benutzen dieses Items sind nicht erf\xfcllt. >\n";
constexpr int kRequirementsColor = 0xFF4040;                    // the message stands out in red

void PrintRequirementsText()
{
    zCView* view = oscriptTextView;
    if (!view)
        return;
    // The view is shared with other messages, so its colour is kept and put back after printing;
    // otherwise later text would come out red too.
    const int color = view->GetFontColor();
    view->SetFontColor(kRequirementsColor);
    view->PrintWindowText(kRequirementsText);
    view->SetFontColor(color);
}

// The first fight-talent bit of a weapon kind, in the order the levels ask.
int FirstTalentBit(const oCItem& item)
{
    // Each kind's bit is eight times the one before, which leaves three bits per kind, one for
    // each level SetFightTalentLevel can give: the dagger has 1, 2 and 4, the next kind starts at
    // 8.
    static const struct { int flag, bit; } kBits[] = {
        {FLAG_DAGGER, 1}, {FLAG_ONEHANDED, 8}, {FLAG_MACE, 64}, {FLAG_LONGSWORD, 512},
        {FLAG_GREATAXE, 4096}, {FLAG_BOW, 0x8000}, {FLAG_CROSSBOW, 0x40000},
    };
    for (const auto& k : kBits)
        if (item.HasFlag(k.flag))
            return k.bit;
    // With 0 the shifts in SetFightTalentLevel also give 0, so no talent bit is cleared or set.
    return 0;
}

bool IsItemInstance(int instanceIndex)
{
    // A missing parser or a negative index yields a null symbol, and the && below then stops
    // before the parser is used.
    const zCScriptSymbol* symbol = ogameParser && instanceIndex >= 0 ? ogameParser->GetSymbol(instanceIndex) : nullptr;
    return symbol && symbol->type == zPAR_TYPE_INSTANCE && ogameParser->IsInstanceOfClass(instanceIndex, "C_ITEM");
}

constexpr uint64_t kMagicSpells = 0xB;                          // spells 0, 1 and 3; any other is psi
// The three level bits of FLAG_ONEHANDED, as FirstTalentBit starts them at 8. LearnFightTalent
// rebuilds the animations of mode 3 when one of them is learnt.
constexpr int kTalentMode3Bits = 8 | 16 | 32;

} // namespace

// The inventory's category of an item, by its main category.
int oCNpc::GetItemCategory(const oCItem& item)
{
    // The value is compared whole, not bit by bit: a main category of 3, with bits 1 and 2 both
    // set, matches no case and lands in category 7 with a warning. The equip methods build on the
    // results 1 (melee), 2 (ranged) and 4 (armour).
    switch (item.block.mainCategory) {
    case 1: return 1;
    case 2: case 4: return 2;
    case 8: return 4;
    case 16: return 3;
    case 32: return 5;
    case 64: case 512: case 4096: return 7;
    case 128: return 8;
    case 256: return 6;
    default:
        zLOG::Warn("U: (oNPC) Item " + item.GetName() + " has no Category !");
        return 7;
    }
}

bool oCNpc::MeetsRequirements(const oCItem& item) const
{
    bool warned = false;
    for (int i = 0; i < 3; i++) {
        const int index = item.block.requiredAttribute[i];
        // Index 0 means "no requirement", so attribute 0 cannot be asked for, and an index that
        // names no attribute counts as met. Reaching the value is enough: with 30 required, 30
        // passes and 29 fails.
        if (index > 0 && NamesAttribute(item, index, warned) && block.attribute[index] < item.block.requiredValue[i])
            return false;
    }
    return true;
}

// Puts the item on without asking: requirements, the equipped flag and whatever holds the slot are
// the caller's business. A second call without RemoveItemEffects in between would add the bonuses
// twice.
void oCNpc::ApplyItemEffects(oCItem* item)
{
    if (!item)
        return;
    bool warned = false;
    for (int i = 0; i < 3; i++) {
        const int index = item->block.bonusAttribute[i];
        if (index > 0 && NamesAttribute(*item, index, warned))
            AddTo(block.attribute[index], item->block.bonusValue[i]);
    }
    AddTo(block.attribute[NPC_ATR_PROTECTION], item->block.protection);
    AddTo(block.attribute[NPC_ATR_PROTECTION2], item->block.protection2);
    // The guild is overwritten, not stacked: with several such items the last one put on decides.
    // RemoveItemEffects goes back to trueGuild, not to the guild of another worn item.
    if (item->block.wearerGuild > 0)
        block.guild = item->block.wearerGuild;
    // Set before the script function runs, so the script already meets the item as equipped.
    item->SetFlag(ITEM_EQUIPPED);
    // The player's equip function: SELF is the wearer, ITEM the item.
    if (item->block.equipFunction > 0 && IsPlayer() && ogameParser) {
        ogameParser->SetInstanceByName("SELF", this);
        ogameParser->SetInstanceByName("ITEM", item);
        zCScriptParser::CallScriptFunction(ogameParser, item->block.equipFunction);
    }
    const int slot = SlotOfItem(*item);
    if (slot >= 0)
        PutInSlot(slot, item, 1);
}

// Undoes ApplyItemEffects. The equipped flag is the guard: null or an item not marked is left
// alone, so callers can pass slot contents straight in, and a second call takes nothing off again.
void oCNpc::RemoveItemEffects(oCItem* item)
{
    if (!IsEquipped(item))
        return;
    bool warned = false;
    for (int i = 0; i < 3; i++) {
        const int index = item->block.bonusAttribute[i];
        // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow;
        // INT32_MAX is added in its place, one short of the exact value. A bonus of 10 simply adds
        // -10.
        if (index > 0 && NamesAttribute(*item, index, warned))
            AddTo(block.attribute[index], item->block.bonusValue[i] == INT32_MIN ? INT32_MAX : -item->block.bonusValue[i]);
    }
    AddTo(block.attribute[NPC_ATR_PROTECTION], item->block.protection == INT32_MIN ? INT32_MAX : -item->block.protection);
    AddTo(block.attribute[NPC_ATR_PROTECTION2], item->block.protection2 == INT32_MIN ? INT32_MAX : -item->block.protection2);
    // The guild goes back only while it is still the one this item gave; a guild set by something
    // else in the meantime is kept.
    if (item->block.wearerGuild > 0 && item->block.wearerGuild == block.guild)
        block.guild = trueGuild;
    item->ClearFlag(ITEM_EQUIPPED);
    // Only the item itself leaves its slot: another vob there stays.
    const int slot = SlotOfItem(*item);
    if (slot >= 0 && GetSlotVob(slot) == item)
        RemoveFromSlot(slot, 1);
}

// The sword slot wins if both are filled. EquipMeleeWeapon empties both before it puts a sword or
// a two-handed weapon on, so normally one at most is.
oCItem* oCNpc::GetEquippedMeleeWeapon() const
{
    oCItem* sword = GetSlotItem(NPC_SLOT_SWORD);
    return sword ? sword : GetSlotItem(NPC_SLOT_LONGSWORD);
}

oCItem* oCNpc::GetEquippedRangedWeapon() const
{
    oCItem* bow = GetSlotItem(NPC_SLOT_BOW);
    return bow ? bow : GetSlotItem(NPC_SLOT_CROSSBOW);
}

oCItem* oCNpc::GetWeapon() const
{
    // Which hand holds the weapon follows from the mode: the melee modes 2 to 5 and the crossbow's
    // 7 use the right, the bow's 6 and the spell modes 8 and 9 the left. Modes 0 and 1 have no
    // weapon, even if a hand holds something.
    switch (block.fightMode) {
    case 2: case 3: case 4: case 5: case 7: return GetSlotItem(NPC_SLOT_RIGHTHAND);
    case 6: case 8: case 9: return GetSlotItem(NPC_SLOT_LEFTHAND);
    default: return nullptr;
    }
}

void oCNpc::EquipMeleeWeapon(oCItem* item)
{
    // Works in fight mode 0 alone, so nothing is put on or taken off here while a weapon is drawn
    // or the fists are up.
    if (!item || block.fightMode != 0)
        return;
    if (!MeetsRequirements(*item)) {
        if (IsPlayer())
            PrintRequirementsText();
        return;
    }
    if (IsEquipped(item)) {                                     // equipping it again takes it off
        // A shield is looked up in its own slot because GetEquippedMeleeWeapon knows just the
        // sword and longsword slots.
        RemoveItemEffects(item->HasFlag(FLAG_SHIELD) ? GetSlotItem(NPC_SLOT_SHIELD) : GetEquippedMeleeWeapon());
        return;
    }
    const auto takeOff = [this](std::initializer_list<int> slots) {
        for (int slot : slots)
            RemoveItemEffects(GetSlotItem(slot));
    };
    // The order of the tests matters. A two-handed weapon needs both hands and clears the shield
    // as well; a shield is asked before FLAG_MELEE, so one that carries both flags does not push
    // the sword off. Empty slots yield null, which RemoveItemEffects ignores.
    if (item->HasFlag(FLAG_LONGSWORD) || item->HasFlag(FLAG_GREATAXE))
        takeOff({NPC_SLOT_SWORD, NPC_SLOT_LONGSWORD, NPC_SLOT_SHIELD});
    else if (item->HasFlag(FLAG_SHIELD))
        takeOff({NPC_SLOT_SHIELD});
    else if (item->HasFlag(FLAG_MELEE))
        takeOff({NPC_SLOT_SWORD, NPC_SLOT_LONGSWORD});
    ApplyItemEffects(item);
}

void oCNpc::EquipRangedWeapon(oCItem* item)
{
    if (!item || !item->HasFlag(FLAG_RANGED))
        return;
    // Must be read before the slots are emptied: RemoveItemEffects clears the flag, and a later
    // look would find the item unequipped and put it straight back on.
    const bool wasEquipped = IsEquipped(item);
    if (block.fightMode != 0 && !wasEquipped)                   // drawn: only taking it off
        return;
    RemoveItemEffects(GetSlotItem(NPC_SLOT_BOW));
    RemoveItemEffects(GetSlotItem(NPC_SLOT_CROSSBOW));
    // If the item was on at the start, emptying the slots above has already done the toggle, and
    // it stays off.
    if (!wasEquipped && MeetsRequirements(*item))
        ApplyItemEffects(item);
}

// Armour toggles: worn armour comes off; a new piece replaces the worn piece
// of its `wear` kind. Unmet requirements print the message for any NPC.
void oCNpc::WearItem(oCItem* item)
{
    if (!item || !item->HasFlag(FLAG_ARMOR))
        return;
    // Comes before the requirements, so a worn piece can be taken off even when its wearer no
    // longer meets them.
    if (IsEquipped(item)) {
        RemoveItemEffects(item);
        return;
    }
    if (!MeetsRequirements(*item)) {
        PrintRequirementsText();
        return;
    }
    // Checked before the loop, so a piece with an unusable kind is refused while the armour
    // already worn stays on.
    if (item->block.wear <= 0) {
        zLOG::Fault("U:oNPC (WearItem) Ungueltiger 'wear'-Wert von " + item->GetName());
        return;
    }
    // Goes on after a match, so if several pieces of the same kind are marked as worn, they all
    // come off. Pieces of another kind stay.
    for (zTItemWalk walk(inventory); !walk.AtEnd(); walk.Next()) {
        oCItem* worn = walk.Item();
        if (worn != item && IsEquipped(worn) && worn->HasFlag(FLAG_ARMOR) && worn->block.wear == item->block.wear) {
            RemoveItemEffects(worn);
            walk.Seek(walk.Index());                            // taking off may have changed the lists
        }
    }
    ApplyItemEffects(item);
}

// Finds the first worn piece in inventory order; when several kinds are worn, the others show up
// only after this one is taken off, which is how UnequipArmor works through them.
oCItem* oCNpc::GetEquippedArmor() const
{
    for (zTItemWalk walk(inventory); !walk.AtEnd(); walk.Next()) {
        oCItem* item = walk.Item();
        if (IsEquipped(item) && item->HasFlag(FLAG_ARMOR))
            return item;
    }
    return nullptr;
}

// No values are compared: the first armour in list order whose requirements are met is taken, so
// the choice rests on how the inventory sorts its items. If that piece is worn already, the result
// is 0 and nothing changes.
int oCNpc::EquipBestArmor()
{
    for (zTItemWalk walk(inventory); !walk.AtEnd(); walk.Next()) {
        oCItem* item = walk.Item();
        if (!item || GetItemCategory(*item) != 4 || !item->HasFlag(FLAG_ARMOR) || !MeetsRequirements(*item))
            continue;
        if (IsEquipped(item))                                   // worn already: nothing to do
            return 0;
        WearItem(item);
        // Read from the flag because WearItem may still refuse the piece, for instance when its
        // `wear` is 0.
        return IsEquipped(item) ? 1 : 0;
    }
    return 0;
}

int oCNpc::UnequipArmor()
{
    int done = 0;
    // Ends because RemoveItemEffects clears the flag GetEquippedArmor looks for. The search starts
    // afresh each time, so no place in the lists has to survive the removal.
    while (oCItem* armor = GetEquippedArmor()) {
        RemoveItemEffects(armor);
        done = 1;
    }
    return done;
}

int oCNpc::EquipFirstWeapon()
{
    for (zTItemWalk walk(inventory); !walk.AtEnd(); walk.Next()) {
        oCItem* item = walk.Item();
        if (item && GetItemCategory(*item) == 1) {
            EquipMeleeWeapon(item);
            // Tells that a melee item was found and handed on, not that it is now equipped:
            // EquipMeleeWeapon may refuse it, or take it off if it was on.
            return 1;
        }
    }
    return 0;
}

// The result tells whether a weapon was there to take off. The fight mode is not looked at, so
// unlike EquipMeleeWeapon this also works with a weapon drawn; UnequipRangedWeapon does the same
// for bow and crossbow.
int oCNpc::UnequipMeleeWeapon()
{
    oCItem* weapon = GetEquippedMeleeWeapon();
    RemoveItemEffects(weapon);
    return weapon ? 1 : 0;
}

int oCNpc::UnequipRangedWeapon()
{
    oCItem* weapon = GetEquippedRangedWeapon();
    RemoveItemEffects(weapon);
    return weapon ? 1 : 0;
}

void oCNpc::EquipItem(oCItem* item)
{
    if (!item)
        return;
    switch (GetItemCategory(*item)) {
    case 1: EquipMeleeWeapon(item); break;
    case 2: EquipRangedWeapon(item); break;
    case 4: WearItem(item); break;
    case 5:
        // A drink is queued only while the manager reports itself empty; otherwise the request is
        // dropped, not kept for later.
        if (item->HasFlag(FLAG_DRINK) && CreateNpcManager()->IsEmpty())
            npcManager->QueueDrink(item);
        break;
    default:
        // Marked equipped (an initialiser's mark, a savegame): taking it off
        // must not use it up.
        if (IsEquipped(item))
            RemoveItemEffects(item);
        else
            UseItem(item);
        break;
    }
}

void oCNpc::ReequipInventory()
{
    if (inventory.IsEmpty())                                    // most characters bind with nothing
        return;
    for (zTItemWalk walk(inventory); !walk.AtEnd(); walk.Next()) {
        oCItem* item = walk.Item();
        if (!IsEquipped(item))
            continue;
        // The equip methods toggle, so with the flag still set they would take the item off.
        // Clearing the flag by hand leaves the attributes as they are and the bonuses are then
        // added in full, so the attributes must not hold them yet. An item refused by its method
        // stays unmarked.
        item->ClearFlag(ITEM_EQUIPPED);
        switch (GetItemCategory(*item)) {
        case 1: EquipMeleeWeapon(item); break;
        case 2: EquipRangedWeapon(item); break;
        case 4: WearItem(item); break;
        default: break;                                         // other categories stay off
        }
        walk.Seek(walk.Index());                                // equipping may have changed the lists
    }
}

// Steps through modes 1 to 9 in a ring from the given mode and returns the first one the equipped
// weapons or the spells allow. With just a bow equipped, mode 1 and step 1 it passes 2 to 5 and
// returns 6. It only computes: setting the mode is left to the caller.
int oCNpc::GetNextFightMode(int mode, int step)
{
    const oCItem* melee = GetEquippedMeleeWeapon();
    const oCItem* ranged = GetEquippedRangedWeapon();
    const auto meleeHas = [melee](int flag) { return melee && melee->HasFlag(flag); };
    const auto rangedHas = [ranged](int flag) { return ranged && ranged->HasFlag(flag); };
    // Any step size becomes one place forward or back, and 0 counts as forward.
    step = step < 0 ? -1 : 1;
    // Bit 2 or 15 of spellRunning is enough for mode 8, even with none of the magic bits set in
    // spells.
    const bool magic = (spells & kMagicSpells) != 0 || (spellRunning & ((1ull << 15) | (1ull << 2))) != 0;
    const bool psi = (spells & ~kMagicSpells) != 0;
    // Nine steps visit every mode once; with none usable the mode stays.
    const int given = mode;
    for (int i = 0; i < 9; i++) {
        mode += step;
        // Wraps at both ends: 9 + 1 becomes 1 and 1 - 1 becomes 9. Mode 0 is not part of the ring
        // and is never chosen by a step.
        if (mode > 9)
            mode = 1;
        else if (mode <= 0)
            mode = 9;
        bool usable = false;
        switch (mode) {
        // The fists count only with no weapon equipped at all, so stepping skips them as soon as a
        // melee or ranged weapon hangs on its slot.
        case 1: usable = !melee && !ranged; break;
        case 2: usable = meleeHas(FLAG_DAGGER); break;
        case 3: usable = meleeHas(FLAG_MACE) || meleeHas(FLAG_ONEHANDED); break;
        case 4: usable = meleeHas(FLAG_LONGSWORD); break;
        case 5: usable = meleeHas(FLAG_GREATAXE); break;
        case 6: usable = rangedHas(FLAG_BOW); break;
        case 7: usable = rangedHas(FLAG_CROSSBOW); break;
        case 8: usable = magic; break;
        default: usable = psi; break;
        }
        if (usable)
            return mode;
    }
    return given;
}

// This and the four methods after it hand an order to the manager and change no fight mode
// themselves; without a manager the order is dropped.
void oCNpc::QueueDrawWeapon1(int mode)
{
    if (oCAI_NpcManager* manager = CreateNpcManager())
        manager->QueueDrawWeapon1(mode);
}

void oCNpc::QueueRemoveWeapon1()
{
    if (oCAI_NpcManager* manager = CreateNpcManager())
        manager->QueueRemoveWeapon1();
}

void oCNpc::QueueDrawWeapon2()
{
    if (oCAI_NpcManager* manager = CreateNpcManager())
        manager->QueueDrawWeapon2();
}

void oCNpc::QueueRemoveWeapon2()
{
    if (oCAI_NpcManager* manager = CreateNpcManager())
        manager->QueueRemoveWeapon2();
}

void oCNpc::QueueChooseNextWeapon(int step)
{
    if (oCAI_NpcManager* manager = CreateNpcManager())
        manager->QueueChooseNextWeapon(step);
}

// The controller takes the mode's fight animations in walk mode 0; the camera follows.
void oCNpc::ReadyFightMode(int mode, int startAni)
{
    // Does not set block.fightMode: SetupFistMode and EquipAndDrawWeapon do that first, so a
    // character without a controller still has its mode, just no animations or camera for it.
    if (!humanAI)
        return;
    humanAI->SelectFightAnis(mode);
    humanAI->SetWalkMode(0);
    humanAI->wmodeSelect = mode;
    if (startAni)
        humanAI->StartStandAni();
    humanAI->SetCamModeForWeapon(-1);
}

void oCNpc::SetupFistMode()
{
    SetFightMode(1);
    // Only the picture on the hand node is removed; what the right-hand slot holds is not touched
    // here.
    if (zCModel* model = GetModel())
        if (zCModelNodeState* hand = model->FindNode(oNpcSlotNodeNames[NPC_SLOT_RIGHTHAND]))
            model->AssignNodeVisual(hand, nullptr, 0);
    ReadyFightMode(1, 1);
}

void oCNpc::EquipAndDrawWeapon(oCItem* item, int startAni)
{
    if (!item || GetItemCategory(*item) != 1)
        return;
    if (oCItem* inHand = GetWeapon())
        EquipItem(inHand);
    EquipMeleeWeapon(item);
    SetFightMode(1);
    // Searching upward from 1 asks the melee modes 2 to 5 before bow, crossbow and spells, so a
    // melee weapon is preferred. A longsword fails at 2 and 3 and gives 4.
    SetFightMode(GetNextFightMode(1, 1));
    ReadyFightMode(block.fightMode, startAni);
}

int oCNpc::GetWeaponDamage()
{
    const oCItem* weapon = GetWeapon();
    return weapon ? weapon->GetDamageTotal() : 0;
}

// ---- Hands and the carried vob ------------------------------------------------------------------------------
namespace {

bool HeldByInventory(oCNpc& npc, zCVob* vob)
{
    // The type is checked before the cast, since a vob of another type must not be treated as an
    // item. The answer becomes the last argument of PutInSlot in SetRightHand and SetLeftHand.
    return vob && vob->vobType == zVOB_TYPE_ITEM && npc.inventory.IsIn(static_cast<oCItem*>(vob), 1) != nullptr;
}

} // namespace

void oCNpc::SetRightHand(zCVob* vob)
{
    // Null is ignored, so this cannot be used to empty the hand; SetLeftHand behaves the same.
    if (vob)
        PutInSlot(NPC_SLOT_RIGHTHAND, vob, HeldByInventory(*this, vob) ? 1 : 0);
}

void oCNpc::SetLeftHand(zCVob* vob)
{
    if (vob)
        PutInSlot(NPC_SLOT_LEFTHAND, vob, HeldByInventory(*this, vob) ? 1 : 0);
}

void oCNpc::SetCarryVob(zCVob* vob)
{
    // A carried vob takes both hands. With null, the right hand is emptied only if it holds a mob,
    // so an item or a drawn weapon there stays.
    if (vob)
        PutInTwoSlots(NPC_SLOT_RIGHTHAND, NPC_SLOT_LEFTHAND, vob, 0);
    else if (zCVob* held = GetRightHand(); held && held->vobType == zVOB_TYPE_MOB)
        RemoveFromSlot(NPC_SLOT_RIGHTHAND, 1);
    carryVob = vob;
    FileHeldVob(vob);
}

bool oCNpc::IsInHand(const zCVob* vob) const
{
    // Without the null test, asking for null would match an empty hand.
    return vob && (GetRightHand() == vob || GetLeftHand() == vob);
}

bool oCNpc::IsInHandByInstance(int instanceIndex) const
{
    for (int slot : {NPC_SLOT_RIGHTHAND, NPC_SLOT_LEFTHAND})
        if (oCItem* item = GetSlotItem(slot); item && item->GetInstance() == instanceIndex)
            return true;
    return false;
}

void oCNpc::ClearHandsExceptWeapon()
{
    // With no weapon drawn this is null, and whatever either hand holds is then removed.
    const oCItem* weapon = GetWeapon();
    for (int slot : {NPC_SLOT_RIGHTHAND, NPC_SLOT_LEFTHAND})
        if (GetSlotVob(slot) && GetSlotVob(slot) != weapon)
            RemoveFromSlot(slot, 1);
}

void oCNpc::DropHandVobs()
{
    DropFromSlot(NPC_SLOT_RIGHTHAND);
    DropFromSlot(NPC_SLOT_LEFTHAND);
    // The dead drop what they hold too, but get no walk mode or standing animation afterwards.
    if (IsDead() || !humanAI)
        return;
    const int level = humanAI->GetWaterLevel();
    // Levels 0 and 1 serve directly as the walk mode. Anything deeper gets walk mode 4 with the
    // water level set to 2, so a level of 3 is also stored as 2.
    if (level <= 1) {
        humanAI->SetWalkMode(level);
        humanAI->StartStandAni();
    } else {
        humanAI->SetWalkMode(4);
        humanAI->waterLevel = 2;
        humanAI->StartStandAni();
    }
}

bool oCNpc::HasTorchInLeftHand() const
{
    const oCItem* item = GetSlotItem(NPC_SLOT_LEFTHAND);
    return item && item->HasFlag(ITEM_TORCH);
}

void oCNpc::SetTorchAni(int on)
{
    // Asking for the animation without a torch in the left hand counts as switching it off. The
    // state is stored before the model is looked up, so it is right even without a model.
    torchAni = on && HasTorchInLeftHand() ? 1 : 0;
    zCModel* model = GetModel();
    if (!model)
        return;
    zCModelAniInst* ani = humanAI ? humanAI->GetAni(oCAniCtrl_Human::ANI_S_TORCH) : model->GetAniInst("S_TORCH");
    if (torchAni) {
        if (ani)
            model->StartAniInst(ani, zCModel::zMDL_STARTANI_DEFAULT);
        // Random animations are off for as long as the torch animation is on, and switching the
        // torch off allows them again.
        model->EnableRandomAnis(0);
    } else {
        if (ani)
            model->StopAniInst(ani);
        model->EnableRandomAnis(1);
    }
}

// ---- Fight talents -------------------------------------------------------------------------------------------
void oCNpc::LearnFightTalent(int bits)
{
    block.fightTalents |= bits;
    // The table of mode 3 is rebuilt as soon as one of its bits is learnt, and selected anew only
    // if that mode is current; otherwise the next selection of the mode picks it up.
    if ((bits & kTalentMode3Bits) && humanAI) {
        humanAI->BuildFightAniTable(3);
        if (block.fightMode == 3)
            humanAI->SelectFightAnis(3);
    }
    if (IsPlayer() && zmusic)
        zmusic->PlayJingleByScript("JINGLELEARNTALENT");
}

void oCNpc::ClearFightTalent(int bits)
{
    block.fightTalents &= ~bits;
}

void oCNpc::SetFightTalentLevel(int level)
{
    // The level is kept even with no weapon in hand, but the talent bits then stay as they were.
    fightTalentLevel = level;
    const oCItem* weapon = GetWeapon();
    if (!weapon)
        return;
    const int first = FirstTalentBit(*weapon);
    if (oscriptTextView)
        oscriptTextView->PrintWindowText("< FightTalent Level : " + zTEXT(level) + ">\n");
    // All three bits go first, so the level can also fall. For a longsword 512, 1024 and 2048 are
    // cleared, and level 2 sets 512 and 1024 again. Levels above 3 count as 3; 0 or less leaves
    // the kind without a bit.
    ClearFightTalent(first | first << 1 | first << 2);
    for (int i = 1; i <= std::min(level, 3); i++)
        LearnFightTalent(first << (i - 1));
    if (humanAI) {
        humanAI->SelectFightAnis(block.fightMode);
        humanAI->BuildFightAniTable(block.fightMode);
        humanAI->StartStandAni();
    }
}

// ---- Items made for the inventory and the inventory by instance ---------------------------------------------
void oCNpc::CreateInvItems(int instanceIndex, int amount)
{
    oCWorld* world = ogameSessionLink ? ogameSessionLink->GetWorld() : nullptr;
    const auto make = [&]() -> oCItem* {
        // Asked before anything is made, so a wrong index creates neither a vob nor an item.
        if (!IsItemInstance(instanceIndex))
            return nullptr;
        zCVob* vob = world ? world->CreateVob(zVOB_KIND_ITEM, instanceIndex) : nullptr;
        if (vob && vob->vobType == zVOB_TYPE_ITEM)
            return static_cast<oCItem*>(vob);
        // Reached with null, where delete does nothing, or with a vob that is no item and would
        // otherwise leak.
        delete vob;
        return new oCItem(instanceIndex, 1);                    // a world without the item maker
    };
    oCItem* first = make();
    if (!first) {
        zLOG::Warn("U:NPC: CreateInvItems: no item instance " + zTEXT(instanceIndex));
        return;
    }
    // An amount of 5 makes one item of amount 5 if it stacks, else five single items. The first is
    // made before the amount is looked at, so 0 or less still gives one.
    if (first->IsStackable()) {
        first->amount = std::max(amount, 1);
        InsertIntoInventory(first);
        return;
    }
    InsertIntoInventory(first);
    for (int i = 1; i < amount; i++)
        if (oCItem* item = make())
            InsertIntoInventory(item);
}

oCItem* oCNpc::IsInInventory(oCItem* item, int amount)
{
    return item ? inventory.IsIn(item, amount) : nullptr;
}

oCItem* oCNpc::FindInInventoryByInstance(int instanceIndex, int amount)
{
    return inventory.IsIn(instanceIndex, amount);
}

oCItem* oCNpc::FindInInventory(const zTEXT& instanceName, int amount)
{
    return inventory.IsIn(instanceName, amount);
}

oCItem* oCNpc::RemoveFromInventoryByInstance(int instanceIndex, int amount)
{
    // Search and removal use the same amount. If the search finds nothing, nothing is removed and
    // the result is null; the variant by name works alike.
    oCItem* item = FindInInventoryByInstance(instanceIndex, amount);
    return item ? RemoveFromInventory(item, amount) : nullptr;
}

oCItem* oCNpc::RemoveFromInventoryByName(const zTEXT& instanceName, int amount)
{
    oCItem* item = FindInInventory(instanceName, amount);
    return item ? RemoveFromInventory(item, amount) : nullptr;
}
