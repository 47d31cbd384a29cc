// ============================================================================
//  zBSP_RayGrid.h - grids over the polygons of large outdoor leaves, for ray
//  tests
//
//  An outdoor leaf stops splitting at a fixed floor area, so in a dense level
//  one leaf holds hundreds of polygons, and a ray through it tested every one.
//  A zTBspLeafRayGrid files the leaf's polygons (by their index in the leaf's
//  list) in cells over x and z; a ray tests only the polygons of the cells its
//  track over x and z passes, plus the few that cover many cells (ground
//  sheets), which are kept apart and tested once. Cells and polygon boxes are
//  padded, so every polygon a ray can hit is among those it tests: the answer
//  (the nearest hit, or the hit of the lowest index) is the one a test of the
//  whole list gives.
//
//  Built with the tree (zCBspTree::Build, LoadBIN) and never changed after;
//  a grid answers only for the very polygon range it was built over, so a
//  leaf changed by hand falls back to the plain list.
// ============================================================================
#pragma once

#include "zAlgebra.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

class zCBspTree;
class zCBspTreeNodeBase;
class zCPolygon;

struct zTBspLeafRayGrid {
    zCPolygon* const* polys = nullptr;                          // the leaf's range it was built over
    int             numPolys = 0;
    float           x0 = 0.0f, z0 = 0.0f;                       // the grid's low corner
    float           invCell = 0.0f;                             // cells per unit
    float           pad = 0.0f;                                 // units added around rays and polygons
    int             nx = 0, nz = 0;
    std::vector<uint32_t> cellStart;                            // nx * nz + 1 offsets into items
    std::vector<uint32_t> items;                                // polygon indexes, rising within a cell
    std::vector<uint32_t> wide;                                 // polygons over many cells

    bool            Covers(const zCBspTreeNodeBase* leaf) const;
    void            Build(zCPolygon* const* list, int count);

    // Calls visit(index) for every polygon the segment from `start` along
    // `dir` may hit (some more than once); false when the segment is not
    // finite and the caller must test the whole list.
    template <class Visit>
    bool            ForCandidates(const zVEC3& start, const zVEC3& dir, Visit&& visit) const;
};

class zCBspRayIndex {
public:
    static constexpr int kMinPolys = 32;                        // smaller leaves test their list

    void            Build(const zCBspTree& tree);               // outdoor trees only; empty otherwise
    const zTBspLeafRayGrid* Find(const zCBspTree& tree, const zCBspTreeNodeBase* leaf) const;

private:
    std::vector<zTBspLeafRayGrid> grids;                        // per leaf of the leaf array
};

template <class Visit>
bool zTBspLeafRayGrid::ForCandidates(const zVEC3& start, const zVEC3& dir, Visit&& visit) const
{
    const float sx = start.x, sz = start.z, dx = dir.x, dz = dir.z;
    const float ex = sx + dx, ez = sz + dz;
    if (!std::isfinite(sx) || !std::isfinite(sz) || !std::isfinite(ex) || !std::isfinite(ez))
        return false;
    for (uint32_t index : wide)
        visit(index);
    // Cell coordinates of a world coordinate, and a range of them clamped to
    // the grid (false: wholly outside).
    auto range = [this](float lo, float hi, float origin, int n, int& c0, int& c1) {
        const float a = (lo - pad - origin) * invCell, b = (hi + pad - origin) * invCell;
        if (b < 0.0f || a >= float(n))
            return false;
        c0 = a <= 0.0f ? 0 : int(a);
        c1 = b >= float(n - 1) ? n - 1 : int(b);
        return true;
    };
    int r0, r1;
    if (!range(std::fmin(sz, ez), std::fmax(sz, ez), z0, nz, r0, r1))
        return true;
    for (int r = r0; r <= r1; ++r) {
        // The part of the segment within this row (padded), over x.
        float xa = sx, xb = ex;
        if (dz != 0.0f) {
            const float zlo = z0 + float(r) / invCell - pad, zhi = z0 + float(r + 1) / invCell + pad;
            float t0 = (zlo - sz) / dz, t1 = (zhi - sz) / dz;
            if (t0 > t1)
                std::swap(t0, t1);
            t0 = std::fmax(t0, 0.0f);
            t1 = std::fmin(t1, 1.0f);
            if (t0 > t1)
                continue;
            xa = sx + dx * t0;
            xb = sx + dx * t1;
        }
        int c0, c1;
        if (!range(std::fmin(xa, xb), std::fmax(xa, xb), x0, nx, c0, c1))
            continue;
        for (int c = c0; c <= c1; ++c) {
            const int cell = r * nx + c;
            for (uint32_t k = cellStart[size_t(cell)]; k < cellStart[size_t(cell) + 1]; ++k)
                visit(items[k]);
        }
    }
    return true;
}
