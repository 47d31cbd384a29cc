// ============================================================================
//  zBSP_BoxStarts.h - where box queries start down an outdoor tree
//
//  A box query walks from the root, and in a large outdoor level the first
//  dozen planes it meets (axis planes across x or z) each send a small box
//  one way only: the walk fetches a node from memory at each before it
//  reaches the part of the tree its box lies in. zCBspBoxStarts keeps, for
//  square cells over x and z at doubling sizes, the node every walk of a box
//  lying in the cell reaches in this way: from the root, through the planes
//  across x or z the whole cell lies on one side of. The cells overlap (one
//  of side 2s every s), so a box no wider than s lies in one cell of that
//  size; its walk starts at that cell's node and finds the leaves the walk
//  from the root finds, in the same order (it would have passed every node
//  above the same way).
//
//  The cells' edges are kept as the very numbers the nodes were chosen by,
//  and a box is filed by comparing it with them, so no rounding comes
//  between the two; the cells along the grid's border reach out to
//  infinity, so a box sticking out of the level still finds a cell. A box
//  that is not a number or inside out over x or z starts at the root. Built
//  with the tree (zCBspTree::Build, LoadBIN); the nodes never change
//  afterwards.
// ============================================================================
#pragma once

#include "zBVolume.h"

#include <cstddef>
#include <vector>

class zCBspTreeNodeBase;

class zCBspBoxStarts {
public:
    static constexpr int kCellsPerLeaf = 4;                     // cells of the finest size per leaf
    static constexpr int kMaxCellsPerSide = 256;                // of the finest size

    void            Build(const zCBspTreeNodeBase* root, int numLeafs);
    // The node a walk of `box` from `treeRoot` may start at: treeRoot itself
    // when the starts were built from another root or know no deeper one.
    const zCBspTreeNodeBase* Find(const zCBspTreeNodeBase* treeRoot, const zAABB3D& box) const;

private:
    // Along one axis, cell i of a size spans [edge[i], edge[i + 2]]: edge[0]
    // is minus infinity, edge[k] = low + k s, edge[n + 1] plus infinity.
    // A box lies in it when edge[i] <= mins, edge[i] < maxs <= edge[i + 2].
    struct zTAxis {
        int         n = 0;                                      // cells
        size_t      edges = 0;                                  // its n + 2 edges in `edges`
    };
    struct zTLevel {
        float       cell = 0.0f;                                // the step s; cells are 2s wide
        float       inv = 0.0f;                                 // 1 / s
        zTAxis      x, z;
        size_t      first = 0;                                  // its first entry in starts
    };
    // The cell along one axis of a level holding [lo, hi] (lo <= hi), or -1.
    int             CellOf(const zTAxis& axis, float origin, float inv, float lo, float hi) const;

    const zCBspTreeNodeBase* root = nullptr;                    // the root it was built from
    float           x0 = 0.0f, z0 = 0.0f;                       // the root box's low corner
    std::vector<zTLevel> levels;                                // finest first; the last is one cell
    std::vector<float> edges;
    std::vector<const zCBspTreeNodeBase*> starts;               // per level x.n * z.n, x fastest
};
