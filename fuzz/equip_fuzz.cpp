// ============================================================================
//  equip_fuzz.cpp - items of any fields equipped, taken off and used
//
//  The input fills the number fields of an item (categories, flags, damage,
//  protections, requirements and bonuses at any index, the wearer's guild,
//  the amount) and, byte by byte, a list of steps: equip, equip again (off),
//  use, take it out of the inventory. An NPC that takes an item off has the
//  attributes it had before putting it on, unless a sum met the int range's
//  end; its guild is its own again unless another item changed it.
// ============================================================================
#include "zFuzzApp.h"
#include "oNpcFuzz.h"

#include "oNpcTestKit.h"

#include "oItem.h"
#include "oNpc.h"

#include <cstring>
#include <string>

namespace {

constexpr size_t kFields = 31;                                  // ints read from the input

int IntAt(const uint8_t* p)
{
    int32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

bool NearTheEnd(const oCNpc& npc)
{
    for (int value : npc.block.attribute)
        if (value > (1 << 30) || value < -(1 << 30))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    oNpcFuzzInit("equipfuzz");
    oCItem::InstallKind();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kFields * 4 || size > kFields * 4 + 64)
        return 0;
    oCNpcTestWorld kit;
    if (!kit.Parse("instance HERO(C_NPC) { guild = 2; attribute[0] = 50;\n"
                   "  attribute[1] = 50; attribute[6] = 20; attribute[7] = 20; };\n"))
        abort();
    auto* npc = new oCNpc;
    npc->BindScriptInstance(kit.parser.GetIndex("HERO"), 0);
    npc->Enable(0.0f, 0.0f, 0.0f, nullptr);

    auto* item = new oCItem;
    oSItemBlock& b = item->block;
    int32_t* fields[kFields] = {
        &b.mainCategory, &b.flags, &b.damage[0], &b.damage[1], &b.damage[2], &b.damage[3], &b.protection, &b.wear,
        &b.protection2, &b.burnTime, &b.foodValue, &b.requiredAttribute[0], &b.requiredAttribute[1],
        &b.requiredAttribute[2], &b.requiredValue[0], &b.requiredValue[1], &b.requiredValue[2],
        &b.bonusAttribute[0], &b.bonusAttribute[1], &b.bonusAttribute[2], &b.bonusValue[0], &b.bonusValue[1],
        &b.bonusValue[2], &b.wearerGuild, &b.material, &b.value, &b.condition, &b.conditionMax, &b.ownerGuild,
        &b.owner, &b.useFunction,
    };
    for (size_t i = 0; i < kFields; i++)
        *fields[i] = IntAt(data + i * 4);
    b.useFunction = b.equipFunction = b.magicFunction = 0;      // no script function
    b.flags &= ~ITEM_EQUIPPED;
    item->amount = 1 + (data[0] & 7);
    oCItem* held = npc->InsertIntoInventory(item);

    // The item is the inventory's only one: whatever a step left of it.
    const auto left = [&]() { return npc->inventory.GetNumItemsTotal() > 0 ? npc->inventory.GetItemOfAll(0) : nullptr; };
    int32_t beforeOn[NPC_ATR_COUNT];
    std::memcpy(beforeOn, npc->block.attribute, sizeof beforeOn);
    bool nearTheEnd = NearTheEnd(*npc);                         // sums saturate there: taking off cannot give back
    for (size_t i = kFields * 4; i < size && held; i++) {
        nearTheEnd = nearTheEnd || NearTheEnd(*npc);
        switch (data[i] & 3) {
        case 0: {
            int32_t now[NPC_ATR_COUNT];
            std::memcpy(now, npc->block.attribute, sizeof now);
            const bool wasOn = held->HasFlag(ITEM_EQUIPPED);
            npc->EquipItem(held);
            held = left();
            const bool isOn = held && held->HasFlag(ITEM_EQUIPPED);
            if (!wasOn && isOn) {
                std::memcpy(beforeOn, now, sizeof now);
                nearTheEnd = NearTheEnd(*npc);
            } else if (wasOn && held && !isOn && !nearTheEnd && !NearTheEnd(*npc) &&
                     std::memcmp(beforeOn, npc->block.attribute, sizeof beforeOn) != 0)
                abort();                                        // taken off: the attributes as before
            break;
        }
        case 1:
            if (held->HasFlag(ITEM_EQUIPPED))
                npc->EquipItem(held);
            npc->UseItem(held);
            held = left();
            break;
        case 2:
            if (oCItem* out = npc->RemoveFromInventory(held, 1)) {
                if (out->HasFlag(ITEM_EQUIPPED))
                    abort();                                    // a removed item is taken off
                delete out;
            }
            held = left();
            break;
        default:
            (void)npc->GetNextFightMode(int(data[i] >> 2) % 12 - 1, data[i] & 0x80 ? -1 : 1);
            break;
        }
    }
    npc->Disable();
    delete npc;
    if (oCNpc::GetNpcListCount() != 0)
        abort();
    return 0;
}
