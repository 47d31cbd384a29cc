// ============================================================================
//  oNpcVobList.cpp - the nearby vobs and their index by vob
// ============================================================================
#include "oNpcVobList.h"

#include <algorithm>

// Keeps each character's ordered vob list in step with one map, shared by all lists, from a vob to
// the lists that hold it. Insertions go through File, which adds one map entry per list entry;
// removals take those entries out again, and a vob's key goes with its last one. The map stores
// bare list pointers, so a list has to clear itself before it dies. Null entries may stand in a
// list but are not filed.
std::unordered_map<const zCVob*, std::vector<oCNpcVobList*>>& oCNpcVobList::Index()
{
    // Never destroyed: characters held in statics go at exit after it.
    static auto* index = new std::unordered_map<const zCVob*, std::vector<oCNpcVobList*>>;
    return *index;
}

void oCNpcVobList::File(const zCVob* vob)
{
    if (vob)
        Index()[vob].push_back(this);
}

void oCNpcVobList::Unfile(const zCVob* vob, bool everyEntry)
{
    auto& index = Index();
    const auto at = vob ? index.find(vob) : index.end();
    if (at == index.end())
        return;
    std::vector<oCNpcVobList*>& lists = at->second;
    // With everyEntry all filings of this list go; otherwise just one, matching a single list
    // entry. The last element fills the hole, so the order of lists means nothing: [A, B, C]
    // without A becomes [C, B].
    if (everyEntry) {
        std::erase(lists, this);
    } else if (const auto entry = std::find(lists.begin(), lists.end(), this); entry != lists.end()) {
        *entry = lists.back();
        lists.pop_back();
    }
    if (lists.empty())
        index.erase(at);
}

oCNpcVobList& oCNpcVobList::operator=(std::initializer_list<zCVob*> list)
{
    clear();
    auto tail = before_begin();
    for (zCVob* vob : list)
        tail = insert_after(tail, vob);
    return *this;
}

void oCNpcVobList::assign(zCVob* const* list, int count)
{
    int same = 0;
    auto it = vobs.cbegin();
    while (same < count && it != vobs.cend() && *it == list[same]) {
        ++it;
        ++same;
    }
    // Both must run out together: a list A, B, C given A, B reaches same = 2 with C left over, and
    // is rebuilt.
    if (same == count && it == vobs.cend())
        return;
    clear();
    auto tail = before_begin();
    for (int i = 0; i < count; i++)
        tail = insert_after(tail, list[i]);
}

void oCNpcVobList::clear()
{
    // One filing per entry: a vob held twice comes up twice here and is unfiled twice.
    for (zCVob* vob : vobs)
        Unfile(vob, false);
    vobs.clear();
}

void oCNpcVobList::push_front(zCVob* vob)
{
    vobs.push_front(vob);
    File(vob);
}

oCNpcVobList::const_iterator oCNpcVobList::insert_after(const_iterator at, zCVob* vob)
{
    const_iterator inserted = vobs.insert_after(at, vob);
    File(vob);
    return inserted;
}

void oCNpcVobList::remove(zCVob* vob)
{
    if (vobs.remove(vob) > 0)
        Unfile(vob, true);
}

void oCNpcVobList::ForgetEverywhere(const zCVob* vob)
{
    auto& index = Index();
    const auto at = vob ? index.find(vob) : index.end();
    if (at == index.end())
        return;
    // The holders are moved out and the key erased first, so the loop can take the vob straight
    // from each list without Unfile.
    const std::vector<oCNpcVobList*> lists = std::move(at->second);
    index.erase(at);
    // A list holding the vob twice is named twice; the second pass finds none.
    for (oCNpcVobList* list : lists)
        list->vobs.remove(const_cast<zCVob*>(vob));
}

std::size_t oCNpcVobList::NumListsHolding(const zCVob* vob)
{
    const auto& index = Index();
    const auto at = index.find(vob);
    return at != index.end() ? at->second.size() : 0;
}
