// ============================================================================
//  oNpcVobList.h - oCNpcVobList, the vobs a character has noticed nearby
//
//  A singly linked list in the order the scan found the vobs; beside it every
//  entry is filed under its vob, so that a vob that goes leaves each list
//  holding it without a walk over all characters. Entries are written only
//  through the list's own calls; its iterators read.
// ============================================================================
#pragma once

#include <cstddef>
#include <forward_list>
#include <initializer_list>
#include <unordered_map>
#include <vector>

class zCVob;

class oCNpcVobList {
public:
    using const_iterator = std::forward_list<zCVob*>::const_iterator;

                    oCNpcVobList() = default;
                    oCNpcVobList(const oCNpcVobList&) = delete;
    oCNpcVobList&   operator=(const oCNpcVobList&) = delete;
                    ~oCNpcVobList() { clear(); }
    oCNpcVobList&   operator=(std::initializer_list<zCVob*> vobs);  // in that order

    const_iterator  begin() const { return vobs.cbegin(); }
    const_iterator  end() const { return vobs.cend(); }
    const_iterator  before_begin() const { return vobs.cbefore_begin(); }
    bool            empty() const { return vobs.empty(); }
    zCVob*          front() const { return vobs.front(); }

    void            clear();
    void            push_front(zCVob* vob);
    const_iterator  insert_after(const_iterator at, zCVob* vob);
    void            remove(zCVob* vob);                         // every entry of it
    // The list becomes vobs[0..count-1] in that order; a list that already
    // reads so is left as it is (nothing filed again).
    void            assign(zCVob* const* vobs, int count);

    // The vob leaves every list; cost follows the lists holding it.
    static void     ForgetEverywhere(const zCVob* vob);
    static std::size_t NumListsHolding(const zCVob* vob);       // counted per entry

private:
    void            File(const zCVob* vob);
    void            Unfile(const zCVob* vob, bool everyEntry);
    static std::unordered_map<const zCVob*, std::vector<oCNpcVobList*>>& Index();

    std::forward_list<zCVob*> vobs;
};
