// ============================================================================
//  oNpcLiveTable.h - every live character by its address
//
//  An address handed in (a script's object, a vob, a pointer kept from
//  earlier) is a character only when one lives there. The addresses sit in
//  one flat array probed from a hash of the address, so a look-up reads one
//  or two neighbouring entries and no list node of their own.
// ============================================================================
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class oCNpc;

class oCNpcLiveTable {
public:
    void            Add(oCNpc* npc);                            // once per character
    void            Remove(const oCNpc* npc);                   // no entry: nothing
    oCNpc*          Find(const void* object) const;             // null when no character lives there
    size_t          GetCount() const { return count; }

private:
    size_t          SlotOf(const void* object) const;           // where its probe starts
    void            Grow();

    std::vector<oCNpc*> slots;                                  // null: free; a power of two, at most half full
    size_t          count = 0;
    int             shift = 64;                                 // 64 - log2 of the slots
};
