// ============================================================================
//  item_script_fuzz.cpp - items and mobs whose script members hold any values
//
//  The input fills the item's and the mob's blocks word by word (the string
//  members stay the engine's: a script writes texts, not addresses), then
//  the engine binds, values, poses, hits and destroys them, reading only
//  what it may. Every answer must be defined and the lists clean afterwards.
// ============================================================================
#include "oItemFuzz.h"

#include "zFrameClock.h"

#include <cmath>
#include <cstring>

namespace {

oCItemFuzzSession* session = nullptr;

// The int words of a block, taken from the input; the string slots skipped.
void FillWords(void* block, int count, const bool* isString, const uint8_t*& data, size_t& size)
{
    for (int i = 0; i < count; i++) {
        if (isString[i] || size < 4)
            continue;
        std::memcpy(static_cast<char*>(block) + 4 * i, data, 4);
        data += 4;
        size -= 4;
    }
}

void MarkStrings(bool* isString, std::initializer_list<size_t> offsets)
{
    for (size_t offset : offsets)
        for (size_t b = offset; b < offset + 16; b += 4)
            isString[b / 4] = true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    session = oItemFuzzInit("itemscriptfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int instancePick = data[0] % 4;
    const int direction = int(int8_t(data[1]));
    data += 2;
    size -= 2;

    static bool itemStrings[248 / 4] = {};
    static bool mobStrings[108 / 4] = {};
    static bool marked = false;
    if (!marked) {
        MarkStrings(itemStrings, {offsetof(oSItemBlock, name), offsetof(oSItemBlock, secondName),
                                               offsetof(oSItemBlock, visual), offsetof(oSItemBlock, altVisual),
                                               offsetof(oSItemBlock, slotName)});
        MarkStrings(mobStrings, {offsetof(oSMobBlock, name), offsetof(oSMobBlock, visual),
                                             offsetof(oSMobBlock, visualDestroyed)});
        marked = true;
    }

    {
        oCItem item(instancePick < 2 ? (instancePick ? "RING" : "APPLE") : "NOSUCH", 1);
        FillWords(&item.block, 248 / 4, itemStrings, data, size);
        // The functions may name any symbol: binding again runs them.
        item.InitByScript(item.GetInstance(), 1);
        int amount = 0;
        (void)item.GetFoodAttribute(amount);
        (void)item.GetValue();
        (void)item.GetName();
        (void)item.GetCategory();
        (void)item.IsStackable();
        (void)item.GetDamageTotal();
        for (int i = -1; i < 5; i++)
            if (int d = item.GetDamage(i); d < 0 || d > 100)
                abort();
        (void)item.GetMaterial();
        item.SetInventoryPose(direction);
        zframeClock.SetFrameTime(float(direction & 0x7F));
        if (!std::isfinite(item.GetZoomStep()))
            abort();
        (void)item.GetViewDistance();
        item.CallUseFunction();
        item.InsertInWorld(zVEC3(0.0f, float(direction), 0.0f), nullptr);
        item.RemoveFromWorld();
    }
    {
        auto* mob = new oCMob(ogameParser->GetIndex(instancePick & 1 ? "MOB_CRATE" : "MOB_STONE"));
        FillWords(&mob->block, 108 / 4, mobStrings, data, size);
        mob->AddToWorld(zVEC3(0.0f), nullptr);
        (void)mob->GetMaterial();
        mob->CountReaction();
        int damage = 0;
        if (size >= 4)
            std::memcpy(&damage, data, 4);
        mob->Hit(damage);
        if (!mob->IsDestroyed()) {
            mob->RemoveFromWorld();
            delete mob;
        } else if (mob->homeWorld) {
            mob->RemoveFromWorld();                     // kept with its destroyed visual
            delete mob;
        }
    }
    oItemFuzzCheckClean(session);
    return 0;
}
