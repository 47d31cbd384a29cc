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
//
//  For the cells of the finest sizes it also keeps a compact copy of the
//  part of the tree below the cell's start that a box in the cell can
//  reach (16 bytes a node): the planes the whole cell lies on one side of
//  are left out, the walk goes straight to that side, as every walk of a
//  box in the cell would. A small box's walk then tests only the planes its
//  cell spans, however deep the tree above and around it.
// ============================================================================
#pragma once

#include "zBVolume.h"

#include <cstddef>
#include <climits>
#include <cstdint>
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
    // zBspVisitLeafsInBox(treeRoot, box, visit) (the same leaves in the same
    // order), walked over the copy of the box's cell; false (nothing
    // visited) when the starts were built from another root or the box's
    // cell has no copy: then walk from Find's node.
    static constexpr int kCopiedLevels = 3;                     // the finest sizes get copies,
    static constexpr int kCopiedPerLeaf = 96;                   // up to this many nodes and leaves a leaf
    static constexpr int kMaxCopied = 1 << 18;                  // and in all (16 bytes each)
    template <class Visit>
    bool            VisitLeafsInBox(const zCBspTreeNodeBase* treeRoot, const zAABB3D& box, Visit&& visit) const;

private:
    // A child: >= 0 an inner node's or a leaf's record in `walk`, kNone
    // none (solid space). kNoCopy: a cell without a copy.
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kNoCopy = INT32_MIN;
    static constexpr int     kWalkStack = 64;                   // back sides a walk keeps waiting
    // An inner node's record, or a leaf's: the leaf itself lies among the
    // nodes of its copy, so a walk reaching it reads no list of leaves.
    struct zTWalkNode {
        float       distance = 0.0f;                            // axis planes: the plane's coordinate
        int32_t     axis = 0;                                   // 0 x, 1 y, 2 z; kGeneral + i: the test of
                                                                // generalNodes[i]; kLeaf: a leaf's record
        union {
            int32_t child[2] = { kNone, kNone };                // an inner node's: back, front
            const zCBspTreeNodeBase* leaf;                      // a leaf's
        };
    };
    static constexpr int32_t kGeneral = 3;
    static constexpr int32_t kLeaf = -1;

    // Copies the part of the tree below `node` a box lying in [lo, hi] over
    // x and z can reach; its code.
    int32_t         Copy(const zCBspTreeNodeBase* node, const float lo[3], const float hi[3]);
    // The index in starts of the cell a box starts in, or -1: from the root.
    int             FindSlot(const zAABB3D& box) const;
    static int      ClassifyGeneral(const zCBspTreeNodeBase* node, const zAABB3D& box);
    template <class Visit>
    void            Walk(int32_t code, const zAABB3D& box, Visit& visit) const;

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
    std::vector<int32_t> startCodes;                            // per cell: its copy's code, or kNoCopy
    std::vector<zTWalkNode> walk;                               // the copies' inner nodes and leaves
    std::vector<const zCBspTreeNodeBase*> generalNodes;         // the nodes of the copied general planes
};

template <class Visit>
bool zCBspBoxStarts::VisitLeafsInBox(const zCBspTreeNodeBase* treeRoot, const zAABB3D& box, Visit&& visit) const
{
    if (!root || root != treeRoot)
        return false;
    const int slot = FindSlot(box);
    if (slot < 0 || startCodes[size_t(slot)] == kNoCopy)
        return false;
    Walk(startCodes[size_t(slot)], box, visit);
    return true;
}

template <class Visit>
void zCBspBoxStarts::Walk(int32_t code, const zAABB3D& box, Visit& visit) const
{
    // zBspVisitLeafsInBox's walk, front side first, the back sides of the
    // planes the box spans on a stack of its own (a stack full, a tree
    // deeper than any level makes, walks that front side by recursion).
    int32_t pending[kWalkStack];
    int top = 0;
    const float lo[3] = { box.mins.x, box.mins.y, box.mins.z };
    const float hi[3] = { box.maxs.x, box.maxs.y, box.maxs.z };
    for (;;) {
        while (code >= 0) {
            const zTWalkNode& node = walk[size_t(code)];
            if (node.axis == kLeaf) {
                visit(node.leaf);
                break;
            }
            if (node.axis >= kGeneral) {
                const int side = ClassifyGeneral(generalNodes[size_t(node.axis - kGeneral)], box);
                if (side != zPLANE_SPANNING) {
                    code = node.child[side == zPLANE_INFRONT];
                    continue;
                }
            } else {
                // zCBspTreeNode::ClassifyBox's axis test: maxs <= c behind,
                // else mins >= c in front, else spanning.
                if (hi[node.axis] <= node.distance) {
                    code = node.child[0];
                    continue;
                }
                if (lo[node.axis] >= node.distance) {
                    code = node.child[1];
                    continue;
                }
            }
            if (top == kWalkStack) {
                Walk(node.child[1], box, visit);
                code = node.child[0];
                continue;
            }
            pending[top++] = node.child[0];
            code = node.child[1];
        }
        if (top == 0)
            return;
        code = pending[--top];
    }
}
