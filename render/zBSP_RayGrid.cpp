// ============================================================================
//  zBSP_RayGrid.cpp - the ray grids of large outdoor leaves (zBSP_RayGrid.h)
// ============================================================================
#include "zBSP_RayGrid.h"

#include "zBSP.h"
#include "zPolygon.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

namespace {

constexpr int kMaxCellsPerSide = 128;
constexpr int kWideCells = 16;                                  // a polygon over more is tested once per ray

} // namespace

bool zTBspLeafRayGrid::Covers(const zCBspTreeNodeBase* leaf) const
{
    return nx > 0 && leaf->polyList == polys && leaf->numPolys == numPolys;
}

void zTBspLeafRayGrid::Build(zCPolygon* const* list, int count)
{
    polys = list;
    numPolys = count;
    // The polygons' extent over x and z.
    float minX = FLT_MAX, minZ = FLT_MAX, maxX = -FLT_MAX, maxZ = -FLT_MAX;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < list[i]->polyNumVert; ++k) {
            const zVEC3& p = list[i]->vertex[k]->position;
            minX = std::fmin(minX, p.x);
            maxX = std::fmax(maxX, p.x);
            minZ = std::fmin(minZ, p.z);
            maxZ = std::fmax(maxZ, p.z);
        }
    const float w = maxX - minX, d = maxZ - minZ;
    if (!(w >= 0.0f && d >= 0.0f) || !std::isfinite(w) || !std::isfinite(d)) {
        nx = nz = 0;                                            // nothing sensible to file: the plain list
        return;
    }
    // About two polygons a cell, square cells.
    const float magnitude = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minZ), std::fabs(maxZ)});
    pad = 1.0f + magnitude * 1.0e-4f;
    const float side = std::max(std::sqrt(std::max(w * d, 1.0f) / (float(count) * 0.5f)), 2.0f * pad);
    nx = std::clamp(int(std::ceil(w / side)), 1, kMaxCellsPerSide);
    nz = std::clamp(int(std::ceil(d / side)), 1, kMaxCellsPerSide);
    const float cell = std::max(w / float(nx), d / float(nz));
    invCell = cell > 0.0f ? 1.0f / cell : 1.0f;
    x0 = minX;
    z0 = minZ;

    // Each polygon's cell rectangle (padded); wide ones apart.
    struct zTRect { int c0, c1, r0, r1; };
    std::vector<zTRect> rects(size_t(count), zTRect{0, -1, 0, -1});
    auto toCell = [this](float v, float origin, int n) {
        const float c = (v - origin) * invCell;
        return c <= 0.0f ? 0 : c >= float(n - 1) ? n - 1 : int(c);
    };
    std::vector<uint32_t> counts(size_t(nx) * size_t(nz) + 1, 0);
    wide.clear();
    for (int i = 0; i < count; ++i) {
        const zCPolygon* poly = list[i];
        float lx = FLT_MAX, lz = FLT_MAX, hx = -FLT_MAX, hz = -FLT_MAX;
        for (int k = 0; k < poly->polyNumVert; ++k) {
            const zVEC3& p = poly->vertex[k]->position;
            lx = std::fmin(lx, p.x);
            hx = std::fmax(hx, p.x);
            lz = std::fmin(lz, p.z);
            hz = std::fmax(hz, p.z);
        }
        if (poly->polyNumVert == 0)
            continue;                                           // no corner: no hit
        zTRect r{toCell(lx - pad, x0, nx), toCell(hx + pad, x0, nx), toCell(lz - pad, z0, nz), toCell(hz + pad, z0, nz)};
        if ((r.c1 - r.c0 + 1) * (r.r1 - r.r0 + 1) > kWideCells) {
            wide.push_back(uint32_t(i));
            continue;
        }
        rects[size_t(i)] = r;
        for (int z = r.r0; z <= r.r1; ++z)
            for (int x = r.c0; x <= r.c1; ++x)
                counts[size_t(z * nx + x)]++;
    }
    cellStart.assign(counts.size(), 0);
    uint32_t sum = 0;
    for (size_t c = 0; c + 1 < counts.size(); ++c) {
        cellStart[c] = sum;
        sum += counts[c];
    }
    cellStart.back() = sum;
    items.assign(sum, 0);
    std::vector<uint32_t> fill(cellStart.begin(), cellStart.end() - 1);
    for (int i = 0; i < count; ++i) {
        const zTRect& r = rects[size_t(i)];
        for (int z = r.r0; z <= r.r1; ++z)
            for (int x = r.c0; x <= r.c1; ++x)
                items[fill[size_t(z * nx + x)]++] = uint32_t(i);
    }
}

// ----------------------------------------------------------------------------
//  Where rays start
// ----------------------------------------------------------------------------

namespace {

constexpr int kColumnCellsPerLeaf = 4;
constexpr int kMaxColumnCellsPerSide = 256;

} // namespace

void zTBspColumnStarts::Build(const zCBspTreeNodeBase* treeRoot, int numLeafs)
{
    root = nullptr;
    nx = nz = 0;
    starts.clear();
    if (!treeRoot || treeRoot->IsLeaf())
        return;
    const zAABB3D& box = treeRoot->bbox3D;
    const float w = box.maxs.x - box.mins.x, d = box.maxs.z - box.mins.z;
    if (!(w > 0.0f && d > 0.0f) || !std::isfinite(w) || !std::isfinite(d))
        return;                                                 // nothing sensible: every ray from the root
    // About kColumnCellsPerLeaf cells a leaf, square as far as the sides allow.
    const double cells = std::max(1.0, double(numLeafs) * kColumnCellsPerLeaf);
    const double side = std::sqrt(double(w) * double(d) / cells);
    // Clamped before the conversion: a long thin level asks for more cells
    // a side than an int holds.
    const auto cellsAlong = [side](float length) {
        return int(std::clamp(std::ceil(double(length) / side), 1.0, double(kMaxColumnCellsPerSide)));
    };
    nx = cellsAlong(w);
    nz = cellsAlong(d);
    x0 = box.mins.x;
    z0 = box.mins.z;
    const float cellX = w / float(nx), cellZ = d / float(nz);
    invX = 1.0f / cellX;
    invZ = 1.0f / cellZ;
    // Cells are padded well beyond any rounding of a lookup, so a point
    // filed in a cell lies within what its node was chosen by.
    const float magnitude = std::max({std::fabs(box.mins.x), std::fabs(box.maxs.x), std::fabs(box.mins.z),
                                      std::fabs(box.maxs.z)});
    const float pad = 1.0f + magnitude * 1.0e-4f;
    starts.assign(size_t(nx) * size_t(nz), treeRoot);
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            const float lo[3] = { x0 + float(x) * cellX - pad, 0.0f, z0 + float(z) * cellZ - pad };
            const float hi[3] = { x0 + float(x + 1) * cellX + pad, 0.0f, z0 + float(z + 1) * cellZ + pad };
            const zCBspTreeNodeBase* node = treeRoot;
            while (!node->IsLeaf()) {
                const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(node);
                const int axis = inner->planeType & 3;
                if (axis == 1)
                    break;                                      // across y: the segment's height decides
                const float coord = inner->plane.distance;
                const zCBspTreeNodeBase* next = lo[axis] >= coord ? inner->front
                                              : hi[axis] < coord  ? inner->back
                                                                  : nullptr;
                if (!next)
                    break;                                      // across the cell, or no child: the trace decides
                node = next;
            }
            starts[size_t(z) * size_t(nx) + size_t(x)] = node;
        }
    root = treeRoot;
}

const zCBspTreeNodeBase* zTBspColumnStarts::Find(const zCBspTreeNodeBase* treeRoot, const zVEC3& start,
                                                  const zVEC3& end) const
{
    if (root != treeRoot)
        return treeRoot;
    // The cells of the track's low and high corners over x and z; not a
    // number or outside the grid fails the tests and starts at the root.
    const float ax = (std::fmin(start.x, end.x) - x0) * invX, bx = (std::fmax(start.x, end.x) - x0) * invX;
    const float az = (std::fmin(start.z, end.z) - z0) * invZ, bz = (std::fmax(start.z, end.z) - z0) * invZ;
    if (!(ax >= 0.0f && az >= 0.0f && bx < float(nx) && bz < float(nz)))
        return treeRoot;
    const int x = int(ax), z = int(az);
    if (int(bx) != x || int(bz) != z)
        return treeRoot;
    return starts[size_t(z) * size_t(nx) + size_t(x)];
}

// ----------------------------------------------------------------------------
//  The index
// ----------------------------------------------------------------------------

void zCBspRayIndex::Build(const zCBspTree& tree)
{
    grids.clear();
    columns = zTBspColumnStarts();
    if (tree.bspTreeMode != zBSP_MODE_OUTDOOR || !tree.leafList)
        return;
    columns.Build(tree.GetRoot(), tree.numLeafs);
    planes.clear();
    planeList = tree.treePolyList;
    if (planeList)
        for (int i = 0; i < tree.numPolys; ++i) {
            const zCPolygon* poly = planeList[i];
            zTBspRayPlane plane;
            if (poly) {
                plane.normal = poly->polyPlane.normal;
                plane.distance = poly->polyPlane.distance;
                plane.poly = poly;
            }
            planes.push_back(plane);
        }
    grids.resize(size_t(tree.numLeafs));
    for (int i = 0; i < tree.numLeafs; ++i) {
        const zCBspTreeLeaf& leaf = tree.leafList[i];
        if (leaf.numPolys >= kMinPolys && leaf.polyList)
            grids[size_t(i)].Build(leaf.polyList, leaf.numPolys);
    }
}

const zCBspTreeNodeBase* zCBspRayIndex::StartNode(const zCBspTree& tree, const zVEC3& start, const zVEC3& end) const
{
    return columns.Find(tree.GetRoot(), start, end);
}

const zTBspRayPlane* zCBspRayIndex::PlanesOf(const zCBspTree& tree, const zCBspTreeNodeBase* leaf) const
{
    if (!planeList || planeList != tree.treePolyList || !leaf->polyList || planes.empty())
        return nullptr;
    const std::less<zCPolygon* const*> before;
    zCPolygon* const* first = leaf->polyList;
    if (before(first, planeList) || before(planeList + planes.size(), first + leaf->numPolys) || leaf->numPolys < 0)
        return nullptr;
    return planes.data() + (first - planeList);
}

const zTBspLeafRayGrid* zCBspRayIndex::Find(const zCBspTree& tree, const zCBspTreeNodeBase* leaf) const
{
    if (grids.empty() || leaf < tree.leafList || leaf >= tree.leafList + tree.numLeafs)
        return nullptr;
    const zTBspLeafRayGrid& grid = grids[size_t(static_cast<const zCBspTreeLeaf*>(leaf) - tree.leafList)];
    return grid.Covers(leaf) ? &grid : nullptr;
}
