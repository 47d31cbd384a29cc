// ============================================================================
//  oNpc_Equip.cpp - what a character carries on its body: weapons equipped
//  onto their body slots with their effects on the attributes, the weapon
//  modes they allow, the fists, and what binding puts on again
//
//  These are the forms binding needs: the melee and ranged weapons and the
//  shield go on and off their slots (only their visuals hang on the nodes),
//  armour is checked and never worn. Drinking and using other items come
//  with the items in hand.
// ============================================================================
#include "oNpc.h"

#include "oSessionManagers.h"
#include "zError.h"
#include "zModel.h"
#include "zView.h"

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
constexpr zTKindSlot kKindSlots[] = {
    {FLAG_ONEHANDED, NPC_SLOT_SWORD}, {FLAG_DAGGER, NPC_SLOT_SWORD},        {FLAG_MACE, NPC_SLOT_SWORD},
    {FLAG_LONGSWORD, NPC_SLOT_LONGSWORD}, {FLAG_GREATAXE, NPC_SLOT_LONGSWORD}, {FLAG_SHIELD, NPC_SLOT_SHIELD},
    {FLAG_BOW, NPC_SLOT_BOW},               {FLAG_CROSSBOW, NPC_SLOT_CROSSBOW},
};

int SlotOfItem(const oCItem& item)
{
    for (const zTKindSlot& k : kKindSlots)
        if (item.HasFlag(k.flag))
            return k.slot;
    return -1;
}

bool IsEquipped(const oCItem* item)
{
    return item && item->HasFlag(ITEM_EQUIPPED);
}

// Attribute indices that items name; others name none and count for nothing.
bool NamesAttribute(int index)
{
    return index > 0 && index < NPC_ATR_COUNT;
}

void AddTo(int32_t& value, int32_t delta)
{
    value = int32_t(uint32_t(value) + uint32_t(delta));         // bonuses are not clamped; a huge one wraps
}

const char kRequirementsText[] = "< Die Voraussetzungen zum Benutzen dieses Items sind nicht erf\xfcllt. >\n";

void PrintRequirementsText()
{
    if (oscriptTextView)
        oscriptTextView->PrintWindowText(kRequirementsText);
}

} // namespace

// The inventory's category of an item, by its main category.
int oCNpc::GetItemCategory(const oCItem& item)
{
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
    for (int i = 0; i < 3; i++) {
        const int index = item.block.requiredAttribute[i];
        if (NamesAttribute(index) && block.attribute[index] < item.block.requiredValue[i])
            return false;
    }
    return true;
}

void oCNpc::ApplyItemEffects(oCItem* item)
{
    if (!item)
        return;
    for (int i = 0; i < 3; i++)
        if (NamesAttribute(item->block.bonusAttribute[i]))
            AddTo(block.attribute[item->block.bonusAttribute[i]], item->block.bonusValue[i]);
    AddTo(block.attribute[NPC_ATR_PROTECTION], item->block.protection);
    AddTo(block.attribute[NPC_ATR_PROTECTION2], item->block.protection2);
    if (item->block.wearerGuild > 0)
        block.guild = item->block.wearerGuild;
    item->SetFlag(ITEM_EQUIPPED);
    const int slot = SlotOfItem(*item);
    if (slot >= 0)
        PutInSlot(slot, item, 1);
}

void oCNpc::RemoveItemEffects(oCItem* item)
{
    if (!IsEquipped(item))
        return;
    for (int i = 0; i < 3; i++)
        if (NamesAttribute(item->block.bonusAttribute[i]))
            AddTo(block.attribute[item->block.bonusAttribute[i]], -item->block.bonusValue[i]);
    AddTo(block.attribute[NPC_ATR_PROTECTION], -item->block.protection);
    AddTo(block.attribute[NPC_ATR_PROTECTION2], -item->block.protection2);
    if (item->block.wearerGuild > 0 && item->block.wearerGuild == block.guild)
        block.guild = trueGuild;
    item->ClearFlag(ITEM_EQUIPPED);
    // Only the item itself leaves its slot: another vob there stays.
    const int slot = SlotOfItem(*item);
    if (slot >= 0 && GetSlotVob(slot) == item)
        RemoveFromSlot(slot, 1);
}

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
    switch (block.fightMode) {
    case 2: case 3: case 4: case 5: case 7: return GetSlotItem(NPC_SLOT_RIGHTHAND);
    case 6: case 8: case 9: return GetSlotItem(NPC_SLOT_LEFTHAND);
    default: return nullptr;
    }
}

void oCNpc::EquipMeleeWeapon(oCItem* item)
{
    if (!item || block.fightMode != 0)
        return;
    if (!MeetsRequirements(*item)) {
        if (IsPlayer())
            PrintRequirementsText();
        return;
    }
    if (IsEquipped(item)) {                                     // equipping it again takes it off
        RemoveItemEffects(item->HasFlag(FLAG_SHIELD) ? GetSlotItem(NPC_SLOT_SHIELD) : GetEquippedMeleeWeapon());
        return;
    }
    const auto takeOff = [this](std::initializer_list<int> slots) {
        for (int slot : slots)
            RemoveItemEffects(GetSlotItem(slot));
    };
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
    const bool wasEquipped = IsEquipped(item);
    if (block.fightMode != 0 && !wasEquipped)                   // drawn: only taking it off
        return;
    RemoveItemEffects(GetSlotItem(NPC_SLOT_BOW));
    RemoveItemEffects(GetSlotItem(NPC_SLOT_CROSSBOW));
    if (!wasEquipped && MeetsRequirements(*item))
        ApplyItemEffects(item);
}

void oCNpc::WearItem(oCItem* item)
{
    if (!item || !item->HasFlag(FLAG_ARMOR))
        return;
    if (!MeetsRequirements(*item))
        PrintRequirementsText();
    else if (item->block.wear <= 0)
        zLOG::Fault("U:oNPC (WearItem) Ungueltiger 'wear'-Wert von " + item->GetName());
    // Armour is checked, never put on.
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
        if (item->HasFlag(FLAG_DRINK) && CreateNpcManager()->IsEmpty())
            npcManager->QueueDrink(item);
        break;
    default: break;                                             // used with the items in hand
    }
}

void oCNpc::ReequipInventory()
{
    for (int i = 0; i < inventory.GetNumItemsTotal(); i++) {
        oCItem* item = inventory.GetItemOfAll(i);
        if (!IsEquipped(item))
            continue;
        item->ClearFlag(ITEM_EQUIPPED);
        switch (GetItemCategory(*item)) {
        case 1: EquipMeleeWeapon(item); break;
        case 2: EquipRangedWeapon(item); break;
        case 4: WearItem(item); break;
        default: break;                                         // other categories stay off
        }
    }
}

int oCNpc::GetNextFightMode(int mode, int step)
{
    const oCItem* melee = GetEquippedMeleeWeapon();
    const oCItem* ranged = GetEquippedRangedWeapon();
    const auto meleeHas = [melee](int flag) { return melee && melee->HasFlag(flag); };
    const auto rangedHas = [ranged](int flag) { return ranged && ranged->HasFlag(flag); };
    step = step < 0 ? -1 : 1;
    // Nine steps visit every mode once; with none usable, the fists.
    for (int i = 0; i < 9; i++) {
        mode += step;
        if (mode > 9)
            mode = 1;
        else if (mode <= 0)
            mode = 9;
        bool usable = false;
        switch (mode) {
        case 1: usable = !melee && !ranged; break;
        case 2: usable = meleeHas(FLAG_DAGGER); break;
        case 3: usable = meleeHas(FLAG_MACE) || meleeHas(FLAG_ONEHANDED); break;
        case 4: usable = meleeHas(FLAG_LONGSWORD); break;
        case 5: usable = meleeHas(FLAG_GREATAXE); break;
        case 6: usable = rangedHas(FLAG_BOW); break;
        case 7: usable = rangedHas(FLAG_CROSSBOW); break;
        default: break;                                         // magic and psi come with the spell books
        }
        if (usable)
            return mode;
    }
    return 1;
}

// The controller takes the mode's fight animations in walk mode 0; the camera follows.
void oCNpc::ReadyFightMode(int mode, int startAni)
{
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
    SetFightMode(GetNextFightMode(1, 1));
    ReadyFightMode(block.fightMode, startAni);
}
