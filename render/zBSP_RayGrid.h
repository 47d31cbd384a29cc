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
    // `dir` may hit (some more than once), nearer cells first; stops early once
    // best() (the parameter of the nearest hit so far, along dir) lies before
    // every polygon still to come. False when the segment is not finite and
    // the caller must test the whole list.
    template <class Visit, class Best>
    bool            ForCandidates(const zVEC3& start, const zVEC3& dir, Visit&& visit, Best&& best) const;
};

// Where rays start down an outdoor tree. Most rays (every one straight up or
// down, and the short probes) lie over x and z within a small patch, and a
// trace walked the same planes across x and z from the root to it, a node
// fetched from memory at each. Cells over x and z keep the node reached from
// the root through planes across x or z that the whole cell (padded) lies
// on one side of; a segment whose track over x and z stays within one cell
// starts there. The trace is the one from the root: every node passed over
// would have sent the segment the same way.
struct zTBspColumnStarts {
    const zCBspTreeNodeBase* root = nullptr;                    // the root it was built from
    float           x0 = 0.0f, z0 = 0.0f;                       // the grid's low corner
    float           invX = 0.0f, invZ = 0.0f;                   // cells per unit
    int             nx = 0, nz = 0;
    std::vector<const zCBspTreeNodeBase*> starts;               // nx * nz, x fastest

    void            Build(const zCBspTreeNodeBase* root, int numLeafs);
    const zCBspTreeNodeBase* Find(const zCBspTreeNodeBase* treeRoot, const zVEC3& start, const zVEC3& end) const;
};

// A polygon's plane as the ray tests read it, packed beside the others in
// the order of the tree's polygon list: a ray passes over the faces turned
// away from it, or whose plane it does not reach, without fetching the
// polygons. `poly` is the polygon it was taken from; a list entry that no
// longer holds it is tested in full.
struct zTBspRayPlane {
    zVEC3           normal;
    float           distance = 0.0f;
    const zCPolygon* poly = nullptr;

    // False only where zCPolygon::CheckRayIntersection is false for the same
    // start and direction before it looks inside the polygon: the same sums.
    bool            MayBeHit(const zVEC3& start, const zVEC3& dir) const
    {
        const float d = normal * dir;
        if (d >= 0.0f)
            return false;
        const float b = distance - normal * start;
        return !(b > 0.0f) && !(b < d);
    }
};

class zCBspRayIndex {
public:
    static constexpr int kMinPolys = 32;                        // smaller leaves test their list

    void            Build(const zCBspTree& tree);               // outdoor trees only; empty otherwise
    const zTBspLeafRayGrid* Find(const zCBspTree& tree, const zCBspTreeNodeBase* leaf) const;
    // The node the trace of the segment from `start` to `end` may start at
    // (the tree's root when the index knows no deeper one).
    const zCBspTreeNodeBase* StartNode(const zCBspTree& tree, const zVEC3& start, const zVEC3& end) const;
    // The packed planes of the leaf's polygon list, entry i for its i-th
    // polygon; null when the list is not a range of the tree's list.
    const zTBspRayPlane* PlanesOf(const zCBspTree& tree, const zCBspTreeNodeBase* leaf) const;

private:
    std::vector<zTBspLeafRayGrid> grids;                        // per leaf of the leaf array
    std::vector<zTBspRayPlane> planes;                          // per entry of the tree's polygon list
    zCPolygon* const* planeList = nullptr;                      // the list they were taken from
    zTBspColumnStarts columns;
};

template <class Visit, class Best>
bool zTBspLeafRayGrid::ForCandidates(const zVEC3& start, const zVEC3& dir, Visit&& visit, Best&& best) const
{
    const float sx = start.x, sz = start.z, dx = dir.x, dz = dir.z;
    const float ex = sx + dx, ez = sz + dz;
    if (!std::isfinite(sx) || !std::isfinite(sz) || !std::isfinite(ex) || !std::isfinite(ez))
        return false;
    for (uint32_t index : wide)
        visit(index);
    // Slabs across the axis the segment runs most along, in its direction;
    // within each the cells its part of the track (padded) passes.
    const bool alongX = std::fabs(dx) > std::fabs(dz);
    const float ms = alongX ? sx : sz, md = alongX ? dx : dz, ns = alongX ? sz : sx, nd = alongX ? dz : dx;
    const float mOrigin = alongX ? x0 : z0, nOrigin = alongX ? z0 : x0;
    const int mCount = alongX ? nx : nz, nCount = alongX ? nz : nx;
    // Cell coordinates of a range of world coordinates, clamped to the grid
    // (false: wholly outside).
    auto range = [this](float lo, float hi, float origin, int n, int& c0, int& c1) {
        const float a = (lo - pad - origin) * invCell, b = (hi + pad - origin) * invCell;
        if (b < 0.0f || a >= float(n))
            return false;
        c0 = a <= 0.0f ? 0 : int(a);
        c1 = b >= float(n - 1) ? n - 1 : int(b);
        return true;
    };
    int m0, m1;
    if (!range(std::fmin(ms, ms + md), std::fmax(ms, ms + md), mOrigin, mCount, m0, m1))
        return true;
    const int step = md < 0.0f ? -1 : 1;
    const float cell = 1.0f / invCell;
    for (int m = step > 0 ? m0 : m1, last = step > 0 ? m1 : m0;; m += step) {
        // The segment's part within this slab (padded): its parameters.
        float t0 = 0.0f, t1 = 1.0f;
        if (md != 0.0f) {
            float a = (mOrigin + float(m) * cell - pad - ms) / md, b = (mOrigin + float(m + 1) * cell + pad - ms) / md;
            if (a > b)
                std::swap(a, b);
            t0 = std::fmax(a, 0.0f);
            t1 = std::fmin(b, 1.0f);
        }
        int c0, c1;
        if (t0 <= t1) {
            const float na = ns + nd * t0, nb = ns + nd * t1;
            if (range(std::fmin(na, nb), std::fmax(na, nb), nOrigin, nCount, c0, c1))
                for (int c = c0; c <= c1; ++c) {
                    const size_t at = alongX ? size_t(c) * size_t(nx) + size_t(m) : size_t(m) * size_t(nx) + size_t(c);
                    for (uint32_t k = cellStart[at]; k < cellStart[at + 1]; ++k)
                        visit(items[k]);
                }
        }
        if (m == last)
            break;
        // Every polygon still to come is met no earlier than where the track
        // enters the next slab (padded): a nearer hit found ends the walk.
        if (md != 0.0f) {
            const float edge = step > 0 ? mOrigin + float(m + 1) * cell - pad : mOrigin + float(m) * cell + pad;
            if (best() < (edge - ms) / md)
                break;
        }
    }
    return true;
}
