// ============================================================================
//  zBSP_RayGrid.cpp - the ray grids of large outdoor leaves (zBSP_RayGrid.h)
// ============================================================================
#include "zBSP_RayGrid.h"

#include "zBSP.h"
#include "zPolygon.h"

#include <algorithm>
#include <cfloat>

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

void zCBspRayIndex::Build(const zCBspTree& tree)
{
    grids.clear();
    if (tree.bspTreeMode != zBSP_MODE_OUTDOOR || !tree.leafList)
        return;
    grids.resize(size_t(tree.numLeafs));
    for (int i = 0; i < tree.numLeafs; ++i) {
        const zCBspTreeLeaf& leaf = tree.leafList[i];
        if (leaf.numPolys >= kMinPolys && leaf.polyList)
            grids[size_t(i)].Build(leaf.polyList, leaf.numPolys);
    }
}

const zTBspLeafRayGrid* zCBspRayIndex::Find(const zCBspTree& tree, const zCBspTreeNodeBase* leaf) const
{
    if (grids.empty() || leaf < tree.leafList || leaf >= tree.leafList + tree.numLeafs)
        return nullptr;
    const zTBspLeafRayGrid& grid = grids[size_t(static_cast<const zCBspTreeLeaf*>(leaf) - tree.leafList)];
    return grid.Covers(leaf) ? &grid : nullptr;
}
