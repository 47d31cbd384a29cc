// ============================================================================
//  oVobList.cpp
// ============================================================================
#include "oVobList.h"

#include <algorithm>
#include <cstdint>

int oCVobList::Compare(const zCVob* a, const zCVob* b)
{
    const auto x = reinterpret_cast<uintptr_t>(a);
    const auto y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int oCVobList::Search(zCVob* vob) const
{
    zCVob* const* first = store + start;
    zCVob* const* at = std::lower_bound(first, first + count, vob,
                                        [](const zCVob* a, const zCVob* b) { return Compare(a, b) < 0; });
    return at != first + count && *at == vob ? int(at - first) : -1;
}

void oCVobList::InsertSort(zCVob* vob)
{
    zCVob** first = store + start;
    const int at = int(std::lower_bound(first, first + count, vob,
                                        [](const zCVob* a, const zCVob* b) { return Compare(a, b) < 0; }) - first);
    // The shorter side moves; when it has no room left, the store is laid
    // out anew with room at both ends.
    const bool front = at < count - at;
    if (front && start > 0) {
        std::move(first, first + at, first - 1);                // the entries before move down one slot
        start--;
    } else if (!front && start + count < capacity) {
        std::move_backward(first + at, first + count, first + count + 1);
    } else {
        Regrow(at);
    }
    store[start + at] = vob;
    count++;
}

void oCVobList::RemoveIndex(int index)
{
    if (index < 0 || index >= count)
        return;
    zCVob** first = store + start;
    if (index < count - 1 - index) {
        std::move_backward(first, first + index, first + index + 1);
        store[start] = nullptr;
        start++;
    } else {
        std::move(first + index + 1, first + count, first + index);
        first[count - 1] = nullptr;
    }
    if (--count == 0)
        start = capacity / 2;
}

void oCVobList::FreeArray()
{
    delete[] store;
    store = nullptr;
    capacity = start = count = 0;
}

// The entries go to a new store, centred, with a free slot at atIndex; it
// grows when they would fill more than two thirds of the old one, so every
// layout leaves room for a third of the store's worth of insertions.
void oCVobList::Regrow(int atIndex)
{
    const int newCapacity = 3 * (count + 1) > 2 * capacity ? std::max(16, capacity + capacity / 2 + 1) : capacity;
    zCVob** fresh = new zCVob*[size_t(newCapacity)]();
    const int newStart = (newCapacity - count - 1) / 2;
    zCVob** first = store + start;
    std::copy(first, first + atIndex, fresh + newStart);
    std::copy(first + atIndex, first + count, fresh + newStart + atIndex + 1);
    delete[] store;
    store = fresh;
    capacity = newCapacity;
    start = newStart;
}
