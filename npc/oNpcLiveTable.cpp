// ============================================================================
//  oNpcLiveTable.cpp - every live character by its address (linear probing;
//  a removal moves the later entries of its run back, so a probe ends at the
//  first free slot)
// ============================================================================
#include "oNpcLiveTable.h"


size_t oCNpcLiveTable::SlotOf(const void* object) const
{
    // Fibonacci hashing: the multiplication spreads the address's middle bits
    // (allocations are aligned and close together) into the top ones.
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull) >> shift);
}

void oCNpcLiveTable::Grow()
{
    std::vector<oCNpc*> old = std::move(slots);
    slots.assign(old.empty() ? 64 : old.size() * 2, nullptr);
    shift = 64;
    for (size_t n = slots.size(); n > 1; n >>= 1)
        shift--;
    const size_t mask = slots.size() - 1;
    for (oCNpc* npc : old)
        if (npc) {
            size_t i = SlotOf(npc);
            while (slots[i])
                i = (i + 1) & mask;
            slots[i] = npc;
        }
}

void oCNpcLiveTable::Add(oCNpc* npc)
{
    if (!npc || Find(npc))
        return;
    if (2 * (count + 1) > slots.size())
        Grow();
    const size_t mask = slots.size() - 1;
    size_t i = SlotOf(npc);
    while (slots[i])
        i = (i + 1) & mask;
    slots[i] = npc;
    count++;
}

void oCNpcLiveTable::Remove(const oCNpc* npc)
{
    if (!npc || slots.empty())
        return;
    const size_t mask = slots.size() - 1;
    size_t i = SlotOf(npc);
    while (slots[i] && slots[i] != npc)
        i = (i + 1) & mask;
    if (!slots[i])
        return;
    // The entries after the gap whose probe starts at or before it move in.
    size_t gap = i;
    for (size_t j = (gap + 1) & mask; slots[j]; j = (j + 1) & mask) {
        const size_t home = SlotOf(slots[j]);
        if (((j - home) & mask) >= ((j - gap) & mask)) {
            slots[gap] = slots[j];
            gap = j;
        }
    }
    slots[gap] = nullptr;
    count--;
}

oCNpc* oCNpcLiveTable::Find(const void* object) const
{
    if (!object || slots.empty())
        return nullptr;
    const size_t mask = slots.size() - 1;
    for (size_t i = SlotOf(object);; i = (i + 1) & mask) {
        oCNpc* npc = slots[i];
        if (!npc)
            return nullptr;
        if (static_cast<const void*>(npc) == object)
            return npc;
    }
}
