// ============================================================================
//  zVobTable.cpp - the flat table from vob addresses to a number
//
//  Open addressing with linear probing, at most half full. Erasing moves the
//  later entries of a run back into the gap, so the table never fills with
//  tombstones however many vobs come and go.
// ============================================================================
#include "zVobTable.h"

namespace {

constexpr int kMinCapacity = 16;

} // namespace

int zCVobTable::Home(const zCVob* vob) const
{
    // Fibonacci hashing of the address: allocations 16 bytes apart spread out.
    return int((uint64_t(reinterpret_cast<uintptr_t>(vob)) * 0x9E3779B97F4A7C15ull) >> shift);
}

int zCVobTable::Slot(const zCVob* vob) const
{
    if (!count || !vob)
        return -1;
    const int mask = int(entries.size()) - 1;
    for (int i = Home(vob);; i = (i + 1) & mask) {
        if (entries[size_t(i)].key == vob)
            return i;
        if (!entries[size_t(i)].key)
            return -1;
    }
}

void zCVobTable::Prefetch(const zCVob* vob) const
{
    if (count)
        __builtin_prefetch(&entries[size_t(Home(vob))]);
}

const int* zCVobTable::Find(const zCVob* vob) const
{
    const int i = Slot(vob);
    return i >= 0 ? &entries[size_t(i)].value : nullptr;
}

int* zCVobTable::Find(const zCVob* vob)
{
    const int i = Slot(vob);
    return i >= 0 ? &entries[size_t(i)].value : nullptr;
}

bool zCVobTable::Insert(const zCVob* vob, int value)
{
    if (!vob)
        return false;
    if (size_t(count + 1) * 2 > entries.size())
        Resize(entries.empty() ? kMinCapacity : int(entries.size()) * 2);
    const int mask = int(entries.size()) - 1;
    int i = Home(vob);
    for (; entries[size_t(i)].key; i = (i + 1) & mask)
        if (entries[size_t(i)].key == vob)
            return false;
    entries[size_t(i)] = { vob, value };
    ++count;
    return true;
}

bool zCVobTable::Erase(const zCVob* vob)
{
    int gap = Slot(vob);
    if (gap < 0)
        return false;
    const int mask = int(entries.size()) - 1;
    for (int j = (gap + 1) & mask; entries[size_t(j)].key; j = (j + 1) & mask) {
        // An entry may fill the gap unless its home lies after the gap, up to
        // itself: then it would be found no more.
        const int home = Home(entries[size_t(j)].key);
        const bool homeBetween = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
        if (homeBetween)
            continue;
        entries[size_t(gap)] = entries[size_t(j)];
        gap = j;
    }
    entries[size_t(gap)] = { nullptr, 0 };
    --count;
    // A world emptied gives its memory back by halves.
    if (int(entries.size()) > kMinCapacity && size_t(count) * 8 < entries.size())
        Resize(int(entries.size()) / 2);
    return true;
}

void zCVobTable::Clear()
{
    std::vector<zTEntry>().swap(entries);
    count = 0;
    shift = 64;
}

void zCVobTable::Resize(int capacity)
{
    std::vector<zTEntry> old(size_t(capacity), zTEntry{ nullptr, 0 });
    old.swap(entries);
    int bits = 0;
    while ((1 << bits) < capacity)
        ++bits;
    shift = 64 - bits;
    count = 0;
    for (const zTEntry& entry : old)
        if (entry.key)
            Insert(entry.key, entry.value);
}
