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

#include <algorithm>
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
    // Per cell, the box every hit on its polygons lies in (empty for an
    // empty cell): a segment whose part over the cell's slab stays off it
    // passes the cell without reading its list. Over the two axes of a
    // polygon's outline test, the range of its corners; over the third,
    // the range of its plane over those, where the hit point is taken from.
    struct zTCellBox {
        float       lo[3], hi[3];
    };
    std::vector<zTCellBox> cellBoxes;
    // Coarser boxes over the same cells, for long walks past cells that hold
    // nothing the segment meets: per run of kRun slabs across x, per cell
    // row over z, the box of their cells (runBoxesX, the row's runs side by
    // side), and the same with x and z swapped (runBoxesZ, by run, then
    // cell across); `contents` the box of every cell. A run whose box the
    // segment's part in it stays off is passed over whole. Empty: no runs.
    static constexpr int kRun = 4;
    // A track over at most this many cells reads them without the slab
    // walk (0: every track walks the slabs).
    int             shortCells = 4;
    int             runsX = 0, runsZ = 0;
    std::vector<zTCellBox> runBoxesX, runBoxesZ;
    zTCellBox       contents{ { INFINITY, INFINITY, INFINITY }, { -INFINITY, -INFINITY, -INFINITY } };

    bool            Covers(const zCBspTreeNodeBase* leaf) const;
    // Over the polygons' extent within `region` (low x, low z, high x, high
    // z: the leaf's cell of the tree; null for none): a ground sheet filed
    // in every leaf stretches the extent far beyond the leaf. A polygon or a
    // track beyond the grid goes to its border cells, and the border slabs
    // reach to infinity.
    void            Build(zCPolygon* const* list, int count, const float* region = nullptr);
    // The run boxes and `contents` over the cell boxes as they are.
    void            BuildRuns();

    // Calls visit(index) for every polygon the segment from `start` along
    // `dir` may hit (some more than once), nearer cells first (a track over
    // at most shortCells cells: its cells row by row); stops early once
    // best() (the parameter of the nearest hit so far, along dir) lies before
    // every polygon still to come. False when the segment is not finite and
    // the caller must test the whole list.
    template <class Visit, class Best>
    bool            ForCandidates(const zVEC3& start, const zVEC3& dir, Visit&& visit, Best&& best) const;
};

// Where rays start down an outdoor tree. Most rays (every one straight up or
// down, and the short probes) lie over x and z within a small patch, and a
// trace walked the same planes across x and z from the root to it, a node
// fetched from memory at each. Every node knows its cell over x and z: the
// planes across x and z on the way down from the root bound it (a segment
// wholly in front of a plane, at or past it, or wholly behind it); a node
// below a plane across y has none. A segment whose track over x and z lies
// in a node's cell goes down to that node from the root without a turn, so
// its trace may start there. Cells of a grid over x and z keep the deepest
// node whose cell holds them whole; a lookup takes the grid cell of the
// track's start and goes up from its node to the first whose cell holds the
// track (the root holds every track, or is where a track that is not a
// number starts).
//
// The nodes are kept depth first, the front subtree right after its node,
// with a compact copy of what a trace reads of each (`walk`, 16 bytes a
// node): a short segment's trace goes down a few nodes that lie side by
// side there, where the nodes themselves lie a hundred bytes apart.
struct zTBspRayNode {
    float           coord = 0.0f;                               // the plane's coordinate; a leaf: its top
    int             axis = -1;                                  // 0 x, 1 y, 2 z; a leaf: -1
    int             front = -1, back = -1;                      // places in walk; -1: no child (solid);
                                                                // a leaf's front: its record in the
                                                                // index's leaves (-1: none)
};

struct zTBspColumnStarts {
    struct zTNode {
        const zCBspTreeNodeBase* node = nullptr;
        int         parent = -1;                                // the root's is -1
        float       lo[2] = { 0.0f, 0.0f };                     // x and z: the track's low end at or past
        float       hi[2] = { 0.0f, 0.0f };                     // x and z: its high end before
    };
    const zCBspTreeNodeBase* root = nullptr;                    // the root it was built from
    float           x0 = 0.0f, z0 = 0.0f;                       // the grid's low corner
    float           invX = 0.0f, invZ = 0.0f;                   // cells per unit
    int             nx = 0, nz = 0;
    std::vector<zTNode> nodes;                                  // the root first, depth first, front first
    std::vector<zTBspRayNode> walk;                             // per entry of nodes; empty: trace the nodes
    std::vector<int> starts;                                    // nx * nz, x fastest: places in nodes

    void            Build(const zCBspTreeNodeBase* root, int numLeafs, int maxNodes);
    const zCBspTreeNodeBase* Find(const zCBspTreeNodeBase* treeRoot, const zVEC3& start, const zVEC3& end) const;
    // As Find, the place in nodes and walk; -1 when the trace must start at
    // the tree's root and walk the nodes themselves.
    int             FindPlace(const zCBspTreeNodeBase* treeRoot, const zVEC3& start, const zVEC3& end) const;

private:
    int             Place(const zVEC3& start, const zVEC3& end) const;  // of a tree it was built from
};

// The part of the segment from `start` along `dir` (the parameter from 0 to
// 1) a polygon test can take its hit point from, as the ray tests compute
// that point: start + dir * t with t in [0, 1]. Rounding to nearest never
// leaves the range between start and start + dir, so every such point lies
// within lo and hi on each axis (a part that is not a number compares false
// everywhere and rejects nothing).
struct zTBspRaySegment {
    zVEC3           start, dir;
    float           lo[3], hi[3];

    zTBspRaySegment(const zVEC3& s, const zVEC3& d) : start(s), dir(d)
    {
        for (int a = 0; a < 3; ++a) {
            const float e = s[a] + d[a];
            lo[a] = e < s[a] ? e : s[a];
            hi[a] = e < s[a] ? s[a] : e;
        }
    }
};

// A polygon's plane as the ray tests read it, packed beside the others in
// the order of the tree's polygon list, with the box of its corners over
// the two axes its inside test looks at: a ray passes over the faces turned
// away from it, whose plane it does not reach, or whose corners lie off its
// track, without fetching the polygons. `poly` is the polygon it was taken
// from; a list entry that no longer holds it is tested in full.
struct zTBspRayPlane {
    zVEC3           normal;
    float           distance = 0.0f;
    float           lo[3] = { 0.0f, 0.0f, 0.0f };               // the corners' box; the axis the polygon
    float           hi[3] = { -1.0f, -1.0f, -1.0f };            // is projected along is unbounded
    const zCPolygon* poly = nullptr;

    void            Take(const zCPolygon* polygon);
    // False only where zCPolygon::CheckRayIntersection is false for the same
    // start and direction: the plane by the same sums; a hit point inside
    // the polygon's outline lies within its corners' range on both axes of
    // the outline test, and every hit point lies within the segment's box.
    bool            MayBeHit(const zTBspRaySegment& seg) const
    {
        if (seg.hi[0] < lo[0] || seg.lo[0] > hi[0] || seg.hi[1] < lo[1] || seg.lo[1] > hi[1] || seg.hi[2] < lo[2] ||
            seg.lo[2] > hi[2])
            return false;
        const float d = normal * seg.dir;
        if (d >= 0.0f)
            return false;
        const float b = distance - normal * seg.start;
        return !(b > 0.0f) && !(b < d);
    }
};

// What a trace reaching a leaf of the compact copy needs of it, in one
// record: the leaf, its ray grid and packed planes as the index's lookups
// give them for the polygon range it was made over, and two boxes every hit
// on those polygons lies in (padded as a grid's cells are): one over the
// polygons that span the leaf's whole cell (ground sheets), one over the
// others, so that a segment passing over the sheets beside the objects
// stays off both. A segment whose tested part stays off both hits nothing
// there, and the leaf's polygon test is passed over without its set-up.
struct zTBspRayLeaf {
    struct zTBox {
        float       lo[3] = { INFINITY, INFINITY, INFINITY };   // empty: no polygon
        float       hi[3] = { -INFINITY, -INFINITY, -INFINITY };
    };
    zTBox           sheets, others;
    float           reach = 0.0f;                               // the boxes only for coordinates within
    const zCBspTreeNodeBase* leaf = nullptr;
    zCPolygon* const* polys = nullptr;                          // the range it was made over
    int             numPolys = 0;
    float           gridPad = 0.0f;                             // the grid's padding
    const zTBspLeafRayGrid* grid = nullptr;
    const zTBspRayPlane* planes = nullptr;

    // The record answers for the leaf as it is (its list not changed by hand).
    bool            Holds(const zCBspTreeNodeBase* node) const;
    // True only when no polygon of the range can be hit by the segment from
    // `start` along `dir` (parameter 0 to 1), as the leaf tests find hits
    // (start + dir * t, t in [0, 1]: within the segment's box).
    bool            Misses(const zVEC3& start, const zVEC3& dir) const
    {
        // Branchless: which leaves a ray passes over follows no pattern.
        const float ex = start.x + dir.x, ey = start.y + dir.y, ez = start.z + dir.z;
        const float s[3] = { std::min(start.x, ex), std::min(start.y, ey), std::min(start.z, ez) };
        const float e[3] = { std::max(start.x, ex), std::max(start.y, ey), std::max(start.z, ez) };
        const bool near = (std::fabs(start.x) + std::fabs(dir.x) <= reach) &    // false for not a number
                          (std::fabs(start.y) + std::fabs(dir.y) <= reach) &
                          (std::fabs(start.z) + std::fabs(dir.z) <= reach);
        const auto off = [&](const zTBox& b) {
            return (b.lo[0] > e[0]) | (b.hi[0] < s[0]) | (b.lo[1] > e[1]) | (b.hi[1] < s[1]) | (b.lo[2] > e[2]) |
                   (b.hi[2] < s[2]);
        };
        return near & off(sheets) & off(others);
    }
    // True when the leaf's grid reads its cells for the segment along `dir`
    // (zTBspLeafRayGrid::ForCandidates does not send the caller to the
    // whole list), given a segment Misses passes.
    bool            GridTakes(const zVEC3& dir) const
    {
        return grid && !((std::fabs(dir.x) + std::fabs(dir.z)) * 1.0e-6f > gridPad);
    }
};

class zCBspRayIndex {
public:
    static constexpr int kMinPolys = 12;                        // smaller leaves test their list

    void            Build(const zCBspTree& tree);               // outdoor trees only; empty otherwise
    const zTBspLeafRayGrid* Find(const zCBspTree& tree, const zCBspTreeNodeBase* leaf) const;
    // The node the trace of the segment from `start` to `end` may start at
    // (the tree's root when the index knows no deeper one).
    const zCBspTreeNodeBase* StartNode(const zCBspTree& tree, const zVEC3& start, const zVEC3& end) const;
    // The compact copy of the tree a trace may walk instead of the nodes,
    // and where in it the segment's trace starts (-1: walk the nodes from
    // the root).
    const zTBspColumnStarts& Columns() const { return columns; }
    int             StartPlace(const zCBspTree& tree, const zVEC3& start, const zVEC3& end) const;
    // The packed planes of the leaf's polygon list, entry i for its i-th
    // polygon; null when the list is not a range of the tree's list.
    const zTBspRayPlane* PlanesOf(const zCBspTree& tree, const zCBspTreeNodeBase* leaf) const;
    // The leaves' records the compact copy's leaves point at; null when
    // the tree's polygon list is no longer the one the planes were taken
    // from (the leaves are looked up one by one then).
    const zTBspRayLeaf* Leaves(const zCBspTree& tree) const;

private:
    void            BuildLeaves(const zCBspTree& tree);         // the records, after the grids and planes

    std::vector<zTBspLeafRayGrid> grids;                        // per leaf of the leaf array
    std::vector<zTBspRayPlane> planes;                          // per entry of the tree's polygon list
    zCPolygon* const* planeList = nullptr;                      // the list they were taken from
    zTBspColumnStarts columns;
    std::vector<zTBspRayLeaf> leaves;                           // per leaf of the compact copy
};

template <class Visit, class Best>
bool zTBspLeafRayGrid::ForCandidates(const zVEC3& start, const zVEC3& dir, Visit&& visit, Best&& best) const
{
    // Not a number and infinities are turned away first: below, every
    // value is a finite number (plain comparisons take the place of fmin).
    // So is a track so long that rounding along it (a few parts in ten
    // million of its length) might outgrow the padding.
    const float sx = start.x, sz = start.z, dx = dir.x, dz = dir.z;
    const float ex = sx + dx, ez = sz + dz;
    if (!std::isfinite(sx) || !std::isfinite(sz) || !std::isfinite(ex) || !std::isfinite(ez) ||
        (std::fabs(dx) + std::fabs(dz)) * 1.0e-6f > pad)
        return false;
    for (uint32_t index : wide)
        visit(index);
    // Where every coordinate of the segment is small enough that rounding
    // along it stays far within the padding, a cell whose box the segment's
    // part in the slab stays off is passed over.
    const float reach = pad * 1.0e5f;
    const bool boxed = std::fabs(sx) + std::fabs(dx) <= reach && std::fabs(sz) + std::fabs(dz) <= reach &&
                       std::fabs(start.y) + std::fabs(dir.y) <= reach;
    // Slabs across the axis the segment runs most along, in its direction;
    // within each the cells its part of the track (padded) passes.
    const bool alongX = std::fabs(dx) > std::fabs(dz);
    const float ms = alongX ? sx : sz, md = alongX ? dx : dz, ns = alongX ? sz : sx, nd = alongX ? dz : dx;
    const float mOrigin = alongX ? x0 : z0, nOrigin = alongX ? z0 : x0;
    const int mCount = alongX ? nx : nz, nCount = alongX ? nz : nx;
    // Cell coordinates of a range of world coordinates, clamped to the grid
    // as the polygons' were.
    auto range = [this](float lo, float hi, float origin, int n, int& c0, int& c1) {
        const float a = (lo - pad - origin) * invCell, b = (hi + pad - origin) * invCell;
        c0 = a <= 0.0f ? 0 : a >= float(n - 1) ? n - 1 : int(a);
        c1 = b <= 0.0f ? 0 : b >= float(n - 1) ? n - 1 : int(b);
    };
    int m0, m1;
    range(std::min(ms, ms + md), std::max(ms, ms + md), mOrigin, mCount, m0, m1);
    const int step = md < 0.0f ? -1 : 1;
    const float cell = 1.0f / invCell;
    const float perUnit = md != 0.0f ? 1.0f / md : 0.0f;        // the parameter per unit along m
    // The segment's part within slabs `a` to `b` (padded; the border slabs
    // reach to infinity): its parameters, and the cells across it passes.
    // A part over more slabs holds the part over fewer, its cells and its
    // box (every step below keeps the order of its inputs).
    auto part = [&](int a, int b, float& t0, float& t1, int& c0, int& c1) {
        t0 = 0.0f;
        t1 = 1.0f;
        if (md != 0.0f) {
            const float low = a == 0 ? -INFINITY : mOrigin + float(a) * cell - pad;
            const float high = b == mCount - 1 ? INFINITY : mOrigin + float(b + 1) * cell + pad;
            float u = (low - ms) * perUnit, v = (high - ms) * perUnit;
            if (u > v)
                std::swap(u, v);
            t0 = u > 0.0f ? u : 0.0f;
            t1 = v < 1.0f ? v : 1.0f;
        }
        if (t0 <= t1) {
            const float na = ns + nd * t0, nb = ns + nd * t1;
            range(std::min(na, nb), std::max(na, nb), nOrigin, nCount, c0, c1);
        }
        return t0 <= t1;
    };
    // The box of the segment's part from t0 to t1, padded: a hit in one of
    // the cells it passes lies there (its parameter within t0 to t1).
    auto partBox = [&](float t0, float t1, float lo[3], float hi[3]) {
        for (int a = 0; a < 3; ++a) {
            const float p = start[a] + dir[a] * t0, q = start[a] + dir[a] * t1;
            lo[a] = (p < q ? p : q) - pad;
            hi[a] = (p < q ? q : p) + pad;
        }
    };
    // All six sides compared at once: the boxes a ray meets are far apart
    // or near in no order a branch could foretell.
    auto off = [](const zTCellBox& b, const float lo[3], const float hi[3]) {
        return bool((b.lo[0] > hi[0]) | (b.hi[0] < lo[0]) | (b.lo[1] > hi[1]) | (b.hi[1] < lo[1]) |
                    (b.lo[2] > hi[2]) | (b.hi[2] < lo[2]));
    };
    float whole[2][3] = {};                                     // the whole segment's box (padded) when boxed
    if (boxed)
        partBox(0.0f, 1.0f, whole[0], whole[1]);
    if (boxed && !runBoxesX.empty() && !runBoxesZ.empty() && off(contents, whole[0], whole[1]))
        return true;                                            // no cell holds anything near the segment
    // A short segment: the few cells under its whole track (padded), each
    // passed over when the whole segment's box stays off its box. They hold
    // every cell the slab walk below would visit, and the segment's box
    // every part's box there (a part's ends lie between its ends), so no
    // polygon the walk visits is missed; the order differs, which neither
    // of the tree's leaf tests looks at (the nearest hit, or the hit of the
    // lowest index, is the same in any order).
    if (boxed) {
        int x0c, x1c, z0c, z1c;
        range(std::min(sx, ex), std::max(sx, ex), x0, nx, x0c, x1c);
        range(std::min(sz, ez), std::max(sz, ez), z0, nz, z0c, z1c);
        if ((x1c - x0c + 1) * (z1c - z0c + 1) <= shortCells) {
            for (int z = z0c; z <= z1c; ++z)
                for (int x = x0c; x <= x1c; ++x) {
                    const size_t at = size_t(z) * size_t(nx) + size_t(x);
                    if (off(cellBoxes[at], whole[0], whole[1]))
                        continue;
                    for (uint32_t k = cellStart[at], end = cellStart[at + 1]; k < end; ++k)
                        visit(items[k]);
                }
            return true;
        }
    }
    // Every polygon still to come past slab m is met no earlier than where
    // the track enters the next slab (padded): a nearer hit found ends the
    // walk.
    auto endsAfter = [&](int m) {
        if (md == 0.0f)
            return false;
        const float edge = step > 0 ? mOrigin + float(m + 1) * cell - pad : mOrigin + float(m) * cell + pad;
        return best() < (edge - ms) * perUnit;
    };
    const int last = step > 0 ? m1 : m0;
    // Runs only pay on walks longer than one.
    const bool runs = boxed && !runBoxesX.empty() && !runBoxesZ.empty() && m1 - m0 >= kRun;
    for (int m = step > 0 ? m0 : m1;; m += step) {
        float t0, t1;
        int c0 = 0, c1 = -1;
        // Entering a run: when the segment's part over it stays off every
        // run box it passes, its slabs are passed over together (a slab's
        // cells would all be passed over by their own boxes; the walk would
        // end within the run as it ends after it: nothing was met there).
        if (runs && (m % kRun == (step > 0 ? 0 : kRun - 1) || m == (step > 0 ? m0 : m1))) {
            const int a = m - m % kRun, b = std::min(a + kRun - 1, mCount - 1);
            bool near = false;
            if (part(a, b, t0, t1, c0, c1)) {
                float lo[3], hi[3];
                partBox(t0, t1, lo, hi);
                const int r = a / kRun;
                for (int c = c0; c <= c1 && !near; ++c)
                    near = !off(alongX ? runBoxesX[size_t(c) * size_t(runsX) + size_t(r)]
                                       : runBoxesZ[size_t(r) * size_t(nx) + size_t(c)], lo, hi);
            }
            if (!near) {
                const int exit = step > 0 ? std::min(b, last) : std::max(a, last);
                if (exit == last || endsAfter(exit))
                    break;
                m = exit;
                continue;
            }
        }
        if (part(m, m, t0, t1, c0, c1)) {
            const size_t first = alongX ? size_t(c0) * size_t(nx) + size_t(m) : size_t(m) * size_t(nx) + size_t(c0);
            const size_t stride = alongX ? size_t(nx) : 1;
            float lo[3], hi[3];
            partBox(t0, t1, lo, hi);
            for (int c = c0; c <= c1; ++c) {
                const size_t at = first + size_t(c - c0) * stride;
                if (boxed && off(cellBoxes[at], lo, hi))
                    continue;
                for (uint32_t k = cellStart[at], end = cellStart[at + 1]; k < end; ++k)
                    visit(items[k]);
            }
        }
        if (m == last || endsAfter(m))
            break;
    }
    return true;
}
