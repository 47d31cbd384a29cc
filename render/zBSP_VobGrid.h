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
//  scanned through these boxes alone.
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

#include <cstdint>
#include <vector>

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
    // a box off it and is not loose. zAABB3D::IsIntersecting's test, with
    // every comparison made: a leaf's entries are scanned by this for each
    // ray passing it, where an early out mispredicts on most entries.
    bool            MayMeet(int index, const zAABB3D& box) const
    {
        const zTEntry& e = entries[size_t(index)];
        const bool off = (box.maxs.x < e.box.mins.x) | (box.mins.x > e.box.maxs.x) | (box.maxs.y < e.box.mins.y)
                         | (box.mins.y > e.box.maxs.y) | (box.maxs.z < e.box.mins.z) | (box.mins.z > e.box.maxs.z);
        return (e.loosePos >= 0) | !off;
    }

    void            Append(const zAABB3D& box);                 // the entry appended to the list, by its box
    void            RemoveAt(int index);                        // gone; the last entry now stands at index
    void            Loosen(int index);                          // looked at by every query from now on
    void            Place(int index, const zAABB3D& box);       // in the cells of this box (loose or not)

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
    static zAABB3D  Everywhere();                               // the box of an entry without a vob

    zTRect          RectOf(const zAABB3D& box) const;
    void            Insert(int index);                          // into the cells of its rect
    void            Detach(int index);                          // out of its cells or the loose list
    void            Relabel(int from, int to);                  // the entry's index in its cells or the loose list

    float           originX = 0.0f, originZ = 0.0f;
    float           scaleX = 0.0f, scaleZ = 0.0f;               // cells per unit
    int             dimX = 1, dimZ = 1;
    int             laidOutFor = 0;                             // entries when it was built
    std::vector<std::vector<int>> cells;                        // dimX * dimZ, x fastest
    std::vector<zTEntry> entries;                               // one per entry of the leaf's list
    std::vector<int> loose;                                     // loose entries, any order
};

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
        for (int i = 0; i < count; ++i)
            if (grid->MayMeet(i, *box))
                take(i);
        return;
    }
    for (int i = 0; i < count; ++i)
        take(i);
}
