// ============================================================================
//  zBSP_VobGrid.h - a grid over the vobs filed in one crowded leaf
//
//  An outdoor leaf stops splitting at a fixed floor area, so a level crowded
//  with objects files hundreds or thousands of vobs in one leaf, and every box
//  query or ray passing it looked at each of them. A leaf holding many vobs
//  keeps a zCBspLeafVobGrid beside its list: cells over x and z, each holding
//  the indexes (in the leaf's list) of the vobs whose box reached into it when
//  they were filed. A query takes the entries of the cells its box covers,
//  in the order of the leaf's list, and tests those only; the answer is the
//  one a scan of the whole list gives, since a box meeting the query's box
//  always shares a cell with it (cells are clamped at the grid's border, and
//  a box that is not a number covers every cell).
//
//  Each entry also keeps the box its vob was placed by, packed beside the
//  others, so a query passes over the vobs whose boxes lie off its box
//  without reading the vobs themselves; a leaf too small for cells is
//  scanned through these boxes alone. The cells hold that box with each
//  index, so a query reads its cells' lists and nothing else of the grid.
//
//  The grid follows the list: filing appends an entry, unlinking moves the
//  last entry into the freed slot. A vob whose box may change before it is
//  filed again is loosened: it leaves the cells for a short list every query
//  looks at, until it is unlinked. A leaf whose list was changed by hand (the
//  counts differ) is scanned whole and gets a new grid when a vob is filed.
// ============================================================================
#pragma once

#include "zBSP.h"
#include "zBVolume.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <xmmintrin.h>

class zCBspTreeLeaf;

class zCBspLeafVobGrid {
public:
    static constexpr int kMinVobs = 12;                         // leaves holding fewer are scanned whole
    static constexpr int kMinCellVobs = 32;                     // fewer: the kept boxes are scanned, no cells
    static constexpr int kMaxCellsPerAxis = 256;                // about two vobs a cell up to 130,000 vobs

    // Over the leaf's list as it stands, each vob placed by its box; entries
    // of `previous` (a grid of the list's first entries) that were loose stay
    // loose.
    explicit        zCBspLeafVobGrid(const zCBspTreeLeaf& leaf, const zCBspLeafVobGrid* previous = nullptr);

    int             GetNumEntries() const { return int(entries.size()); }
    bool            IsOutgrown() const;                         // twice the entries it was laid out for
    bool            IsLoose(int index) const { return entries[size_t(index)].loosePos >= 0; }
    int             GetNumLoose() const { return int(loose.size()); }
    // False only when the entry's vob cannot meet the box: it was placed by
    // a box off it and is not loose.
    bool            MayMeet(int index, const zAABB3D& box) const
    {
        const zTEntry& e = entries[size_t(index)];
        return e.loosePos >= 0 || e.box.IsIntersecting(box);
    }

    // Calls take(i) for each index i whose entry may meet the box (as
    // MayMeet), rising: the kept boxes four at a time.
    template <class Take>
    void            ForEachMayMeet(const zAABB3D& box, Take&& take) const;

    void            Append(const zAABB3D& box);                 // the entry appended to the list, by its box
    void            RemoveAt(int index);                        // gone; the last entry now stands at index
    void            Loosen(int index);                          // looked at by every query from now on
    void            Place(int index, const zAABB3D& box);       // in the cells of this box (loose or not)

    // Ask for what taking the entry out reads, in two steps a little apart:
    // its entry and its boxes' lanes, then (the entry being there) the cells
    // it stands in, their lists' heads with `lists` false, the lists
    // themselves (the heads being there) with `lists` true. Nothing changes.
    // Always inlined: the compiler drops a call whose only effects are
    // prefetches.
    [[gnu::always_inline]] void PrefetchEntry(int index) const
    {
        if (index < 0 || size_t(index) >= entries.size())
            return;
        __builtin_prefetch(&entries[size_t(index)]);
        const size_t lane = size_t(index / 4) * 24;
        if (lane + 24 <= lanes.size()) {
            __builtin_prefetch(&lanes[lane]);
            __builtin_prefetch(&lanes[lane + 23]);
        }
    }
    [[gnu::always_inline]] void PrefetchCells(int index, bool lists) const
    {
        if (index < 0 || size_t(index) >= entries.size())
            return;
        const zTEntry& e = entries[size_t(index)];
        if (e.loosePos >= 0)
            return;
        for (int z = e.rect.z0; z <= e.rect.z1 && z < e.rect.z0 + 2; ++z)
            for (int x = e.rect.x0; x <= e.rect.x1 && x < e.rect.x0 + 2; ++x) {
                const size_t at = size_t(z * dimX + x);
                if (at >= cells.size())
                    return;
                if (lists)
                    __builtin_prefetch(cells[at].data());
                else
                    __builtin_prefetch(&cells[at]);
            }
    }

    // The indexes of the entries that may meet the box, rising, into `out`
    // (emptied first). False when the box covers most of the grid: the
    // caller scans the kept boxes then.
    bool            CollectCandidates(const zAABB3D& box, std::vector<int>& out) const;

private:
    struct zTRect {
        int16_t     x0 = 0, z0 = 0, x1 = -1, z1 = -1;           // cells covered, inclusive
    };
    struct zTEntry {
        zTRect      rect;
        int         loosePos = -1;                              // place in `loose`, or -1 when in cells
        zAABB3D     box{};                                      // the box it was placed by
    };
    // An entry as a cell holds it: with its box, so that a query passes
    // over the entries of its cells without reading `entries` (one line a
    // vob, scattered, when a crowd's grid is out of the cache).
    struct zTCellEntry {
        zAABB3D     box;
        int         index;                                      // right after the box: read with its last row
        int16_t     x0, z0;                                     // the entry's first cell
    };
    static_assert(sizeof(zAABB3D) == 24 && offsetof(zTCellEntry, index) == 24 && sizeof(zTCellEntry) == 32);
    static zAABB3D  Everywhere();                               // the box of an entry without a vob

    zTRect          RectOf(const zAABB3D& box) const;
    void            Insert(int index);                          // into the cells of its rect
    void            Detach(int index);                          // out of its cells or the loose list
    void            Relabel(int from, int to);                  // the entry's index in its cells or the loose list
    void            KeepLanes(int index);                       // the entry's box into `lanes` (loose: everywhere)
    // Appends the entries of a cell whose box meets `box`, in the cell's order.
    static void     CollectInCell(const std::vector<zTCellEntry>& cell, const zAABB3D& box, std::vector<int>& out);

    float           originX = 0.0f, originZ = 0.0f;
    float           scaleX = 0.0f, scaleZ = 0.0f;               // cells per unit
    int             dimX = 1, dimZ = 1;
    int             laidOutFor = 0;                             // entries when it was built
    std::vector<std::vector<zTCellEntry>> cells;                // dimX * dimZ, x fastest
    std::vector<zTEntry> entries;                               // one per entry of the leaf's list
    std::vector<int> loose;                                     // loose entries, any order
    // The entries' boxes by fours, each four as min x, max x, min y, max y,
    // min z, max z of the four; a loose entry's box is everywhere, so it
    // meets every box as MayMeet says. Beyond the last entry: unused.
    std::vector<float> lanes;
};

template <class Take>
void zCBspLeafVobGrid::ForEachMayMeet(const zAABB3D& box, Take&& take) const
{
    const int count = int(entries.size());
    const __m128 minX = _mm_set1_ps(box.mins.x), maxX = _mm_set1_ps(box.maxs.x);
    const __m128 minY = _mm_set1_ps(box.mins.y), maxY = _mm_set1_ps(box.maxs.y);
    const __m128 minZ = _mm_set1_ps(box.mins.z), maxZ = _mm_set1_ps(box.maxs.z);
    const float* four = lanes.data();
    for (int base = 0; base < count; base += 4, four += 24) {
        // Ordered comparisons: false where either side is not a number, as
        // the scalar test's.
        __m128 off = _mm_or_ps(_mm_cmplt_ps(maxX, _mm_loadu_ps(four)), _mm_cmpgt_ps(minX, _mm_loadu_ps(four + 4)));
        off = _mm_or_ps(off, _mm_or_ps(_mm_cmplt_ps(maxY, _mm_loadu_ps(four + 8)), _mm_cmpgt_ps(minY, _mm_loadu_ps(four + 12))));
        off = _mm_or_ps(off, _mm_or_ps(_mm_cmplt_ps(maxZ, _mm_loadu_ps(four + 16)), _mm_cmpgt_ps(minZ, _mm_loadu_ps(four + 20))));
        unsigned meet = ~unsigned(_mm_movemask_ps(off)) & 15u;
        if (count - base < 4)
            meet &= (1u << (count - base)) - 1u;
        for (; meet; meet &= meet - 1u)
            take(base + std::countr_zero(meet));
    }
}

// Calls take(i) for each index i of the leaf's vob list whose vob may meet
// `box`, rising; every index when box is null or the leaf has no grid in
// step with its list. Only a superset: take() does its own box test.
template <class Take>
void zBspForVobsNear(const zCBspTreeLeaf& leaf, const zAABB3D* box, Take&& take);

// A buffer of candidates per thread; a query nested in another's take()
// finds it taken (null) and scans its leaf whole.
std::vector<int>* zBspAcquireVobScratch();
void            zBspReleaseVobScratch();

template <class Take>
void zBspForVobsNear(const zCBspTreeLeaf& leaf, const zAABB3D* box, Take&& take)
{
    const int count = leaf.leafVobList.GetNumInArray();
    const zCBspLeafVobGrid* grid = leaf.vobGrid;
    if (box && grid && grid->GetNumEntries() == count) {
        if (count >= zCBspLeafVobGrid::kMinCellVobs)
            if (std::vector<int>* near = zBspAcquireVobScratch()) {
                const bool found = grid->CollectCandidates(*box, *near);
                if (found)
                    for (int i : *near)
                        take(i);
                zBspReleaseVobScratch();
                if (found)
                    return;
            }
        grid->ForEachMayMeet(*box, take);
        return;
    }
    for (int i = 0; i < count; ++i)
        take(i);
}
