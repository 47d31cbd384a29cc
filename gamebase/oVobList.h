// ============================================================================
//  oVobList.h - the game vob list: vob pointers sorted by address
//
//  A sorted array as the engine's zCArraySort is, read the same way
//  (GetNumInArray, [i], Search), with room kept at both ends of its storage:
//  a removal closes the gap from the shorter side and an insertion opens it
//  on the shorter side that has room, so taking out the first entries of a
//  large list (a world emptied in the order its objects were made) moves
//  nothing, and any other change at most half the list. The entries keep
//  their order whichever side moves. The list owns its storage only.
// ============================================================================
#pragma once

class zCVob;

class oCVobList {
public:
                    oCVobList() = default;                      // no storage, count 0
                    oCVobList(const oCVobList&) = delete;
    oCVobList&      operator=(const oCVobList&) = delete;
                    ~oCVobList() { FreeArray(); }

    int             GetNumInArray() const { return count; }
    zCVob* const&   operator[](int index) const { return store[start + index]; }   // unchecked

    int             Search(zCVob* vob) const;                   // index of the vob, or -1
    void            InsertSort(zCVob* vob);                     // at its place; in front of an equal one
    void            RemoveIndex(int index);                     // order kept; out-of-range index: nothing
    void            FreeArray();                                // storage freed, count 0

    // Addresses compared as unsigned numbers: -1, 0 or 1.
    static int      Compare(const zCVob* a, const zCVob* b);

private:
    void            Regrow(int atIndex);                        // room for one more, opened at atIndex

    zCVob**         store = nullptr;
    int             capacity = 0;
    int             start = 0;                                  // the first entry's slot
    int             count = 0;
};
