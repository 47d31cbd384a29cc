// ============================================================================
//  zVobTable.h - a table from vob addresses to a number, for the world's own
//  bookkeeping
//
//  The world asks, for every vob that enters, leaves, wakes or falls asleep,
//  whether it is one of its own and where it stands in its list of awake
//  vobs. Worlds hold up to a few hundred thousand vobs, so these questions
//  must cost the same at any size: the table is one flat array searched
//  from the address's slot onwards (no allocation per entry, one cache line
//  per question as a rule). A key is only compared, never followed, so a
//  vob deleted since may be asked about.
// ============================================================================
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class zCVob;

class zCVobTable {
public:
    bool            Contains(const zCVob* vob) const { return Slot(vob) >= 0; }
    const int*      Find(const zCVob* vob) const;               // the vob's number, or null
    int*            Find(const zCVob* vob);
    bool            Insert(const zCVob* vob, int value = 0);    // false (and unchanged) when already there
    bool            Erase(const zCVob* vob);                    // false when not there
    void            Clear();                                    // the memory goes too
    int             GetNum() const { return count; }
    void            Prefetch(const zCVob* vob) const;           // asks for the line a question about the vob reads first

private:
    int             Slot(const zCVob* vob) const;               // -1: not there
    int             Home(const zCVob* vob) const;
    void            Resize(int capacity);                       // a power of two above the entries' count

    struct zTEntry {
        const zCVob* key;                                       // null: free
        int         value;
    };
    std::vector<zTEntry> entries;                               // key and number side by side: one cache line
    int             count = 0;
    int             shift = 64;                                 // 64 - log2 of the capacity
};
