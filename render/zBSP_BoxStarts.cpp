// ============================================================================
//  zBSP_BoxStarts.cpp - where box queries start down an outdoor tree
//  (zBSP_BoxStarts.h), and the tree's box queries that start there
// ============================================================================
#include "zBSP_BoxStarts.h"

#include "zBSP.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace

void zCBspBoxStarts::Build(const zCBspTreeNodeBase* treeRoot, int numLeafs)
{
    root = nullptr;
    levels.clear();
    edges.clear();
    starts.clear();
    startCodes.clear();
    walk.clear();
    generalNodes.clear();
    if (!treeRoot || treeRoot->IsLeaf())
        return;
    const zAABB3D& box = treeRoot->bbox3D;
    const double w = double(box.maxs.x) - double(box.mins.x), d = double(box.maxs.z) - double(box.mins.z);
    if (!(w >= 0.0 && d >= 0.0) || !std::isfinite(w) || !std::isfinite(d) || !std::isfinite(box.mins.x) ||
        !std::isfinite(box.mins.z))
        return;                                                 // nothing sensible: every walk from the root
    // About kCellsPerLeaf of the finest cells a leaf, at most
    // kMaxCellsPerSide a side.
    const double cells = std::max(1.0, double(numLeafs) * kCellsPerLeaf);
    const double finest = std::max({std::sqrt(w * d / cells), std::max(w, d) / kMaxCellsPerSide, 1.0});
    x0 = box.mins.x;
    z0 = box.mins.z;
    const auto axis = [this](double length, double step, float origin) {
        zTAxis a;
        a.n = int(std::floor(length / step)) + 1;
        a.edges = edges.size();
        edges.push_back(-kInf);
        for (int k = 1; k <= a.n; ++k)
            edges.push_back(float(double(origin) + double(k) * step));
        edges.push_back(kInf);
        return a;
    };

    const size_t budget = std::min(size_t(std::max(numLeafs, 1)) * kCopiedPerLeaf + 1024, size_t(kMaxCopied));
    bool copying = true;
    for (double step = finest;; step *= 2.0) {
        zTLevel level;
        level.cell = float(step);
        level.inv = float(1.0 / step);
        level.x = axis(w, step, x0);
        level.z = axis(d, step, z0);
        level.first = starts.size();
        levels.push_back(level);
        copying = copying && levels.size() <= size_t(kCopiedLevels);
        const size_t walkBefore = walk.size(), generalBefore = generalNodes.size();
        for (int j = 0; j < level.z.n; ++j)
            for (int i = 0; i < level.x.n; ++i) {
                const float lo[3] = { edges[level.x.edges + size_t(i)], 0.0f, edges[level.z.edges + size_t(j)] };
                const float hi[3] = { edges[level.x.edges + size_t(i) + 2], 0.0f, edges[level.z.edges + size_t(j) + 2] };
                // The box test of an axis plane (zCBspTreeNode::ClassifyBox):
                // maxs <= c behind, else mins >= c in front. A box the cell
                // holds (lo <= mins, lo < maxs <= hi) goes behind when
                // hi <= c, in front when c <= lo.
                const zCBspTreeNodeBase* node = treeRoot;
                while (!node->IsLeaf()) {
                    const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(node);
                    const int a = inner->planeType & 3;
                    if (inner->planeType < zBSP_PLANE_AXIS || (a != 0 && a != 2))
                        break;                                  // across y, or not an axis: the box decides
                    const float c = inner->plane.distance;
                    const zCBspTreeNodeBase* next = c <= lo[a] ? inner->front : hi[a] <= c ? inner->back : nullptr;
                    if (!next)
                        break;                                  // across the cell, or no child there
                    node = next;
                }
                starts.push_back(node);
                startCodes.push_back(copying ? Copy(node, lo, hi) : kNoCopy);
            }
        if (copying && walk.size() > budget) {
            // Too many: this size and the larger ones walk the nodes.
            copying = false;
            walk.resize(walkBefore);
            generalNodes.resize(generalBefore);
            std::fill(startCodes.begin() + std::ptrdiff_t(level.first), startCodes.end(), kNoCopy);
        }
        if (level.x.n == 1 && level.z.n == 1)
            break;
    }
    root = treeRoot;
}

int32_t zCBspBoxStarts::Copy(const zCBspTreeNodeBase* start, const float lo[3], const float hi[3])
{
    // Depth first, front side first, with a stack of our own: each entry a
    // node still to copy and where its code goes.
    struct zTTodo {
        const zCBspTreeNodeBase* node;
        int32_t     parent;                                     // -1: the copy's root
        int         side;                                       // 0 back, 1 front
    };
    int32_t top = kNone;
    std::vector<zTTodo> todo{ { start, -1, 0 } };
    while (!todo.empty()) {
        const zTTodo at = todo.back();
        todo.pop_back();
        // Down through the planes across x or z the cell lies on one side of
        // (the box tests of Build's descent).
        const zCBspTreeNodeBase* node = at.node;
        while (node && !node->IsLeaf()) {
            const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(node);
            const int a = inner->planeType & 3;
            if (inner->planeType < zBSP_PLANE_AXIS || (a != 0 && a != 2))
                break;
            const float c = inner->plane.distance;
            if (c <= lo[a])
                node = inner->front;
            else if (hi[a] <= c)
                node = inner->back;
            else
                break;
        }
        int32_t code = kNone;
        if (node && node->IsLeaf()) {
            code = int32_t(walk.size());
            zTWalkNode record;
            record.axis = kLeaf;
            record.leaf = node;
            walk.push_back(record);
        } else if (node) {
            const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(node);
            code = int32_t(walk.size());
            zTWalkNode record;
            const int a = inner->planeType & 3;
            if (inner->planeType >= zBSP_PLANE_AXIS && a != 3) {
                record.axis = a;
                record.distance = inner->plane.distance;
            } else {
                record.axis = kGeneral + int32_t(generalNodes.size());
                generalNodes.push_back(node);
            }
            walk.push_back(record);
            todo.push_back({ inner->back, code, 0 });
            todo.push_back({ inner->front, code, 1 });
        }
        if (at.parent < 0)
            top = code;
        else
            walk[size_t(at.parent)].child[at.side] = code;
    }
    return top;
}

int zCBspBoxStarts::ClassifyGeneral(const zCBspTreeNodeBase* node, const zAABB3D& box)
{
    return static_cast<const zCBspTreeNode*>(node)->ClassifyBox(box);
}

int zCBspBoxStarts::CellOf(const zTAxis& axis, float origin, float inv, float lo, float hi) const
{
    const float* edge = edges.data() + axis.edges;
    const int last = axis.n - 1;
    // A first guess by arithmetic, set right by the edges themselves.
    const float at = (lo - origin) * inv;
    int i = at <= 0.0f ? 0 : at >= float(last) ? last : int(at);
    while (i > 0 && lo < edge[i])
        --i;
    while (i < last && lo >= edge[i + 1])
        ++i;
    if (!(hi > edge[i]) && i > 0)
        --i;                                                    // flat on the edge: inside the cell below
    return lo >= edge[i] && hi > edge[i] && hi <= edge[i + 2] ? i : -1;
}

const zCBspTreeNodeBase* zCBspBoxStarts::Find(const zCBspTreeNodeBase* treeRoot, const zAABB3D& box) const
{
    if (root != treeRoot)
        return treeRoot;
    const int slot = FindSlot(box);
    return slot < 0 ? treeRoot : starts[size_t(slot)];
}

int zCBspBoxStarts::FindSlot(const zAABB3D& box) const
{
    if (!(box.mins.x <= box.maxs.x && box.mins.z <= box.maxs.z))
        return -1;                                              // not a number or inside out: from the root
    const float width = std::max(box.maxs.x - box.mins.x, box.maxs.z - box.mins.z);
    // The finest size with a cell holding the box.
    for (const zTLevel& level : levels) {
        if (2.0f * level.cell < width)
            continue;                                           // too small to hold it (but at the border)
        const int i = CellOf(level.x, x0, level.inv, box.mins.x, box.maxs.x);
        const int j = i < 0 ? -1 : CellOf(level.z, z0, level.inv, box.mins.z, box.maxs.z);
        if (j >= 0)
            return int(level.first + size_t(j) * size_t(level.x.n) + size_t(i));
    }
    return -1;
}

// ----------------------------------------------------------------------------
//  The tree's box queries
// ----------------------------------------------------------------------------

void zCBspTree::BuildBoxStarts()
{
    boxStarts.reset();
    if (bspTreeMode != zBSP_MODE_OUTDOOR || !bspRoot || bspRoot->IsLeaf())
        return;
    boxStarts = std::make_unique<zCBspBoxStarts>();
    boxStarts->Build(bspRoot, numLeafs);
}

const zCBspTreeNodeBase* zCBspTree::GetBoxStart(const zAABB3D& box) const
{
    return boxStarts ? boxStarts->Find(bspRoot, box) : bspRoot;
}
