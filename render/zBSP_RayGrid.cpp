// ============================================================================
//  zBSP_RayGrid.cpp - the ray grids of large outdoor leaves (zBSP_RayGrid.h)
// ============================================================================
#include "zBSP_RayGrid.h"

#include "zBSP.h"
#include "zPolygon.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <functional>

namespace {

constexpr int kMaxCellsPerSide = 128;
constexpr int kWideCells = 16;                                  // a polygon over more is tested once per ray

// The box every point the ray tests can find inside the polygon lies in.
// The outline test looks at the axes u and v after the dominant one m: a
// point inside lies within the corners' range on both. The point is taken
// on the plane, so over the third axis it lies within the plane's range over
// that rectangle (a corner off the plane widens nothing). A plane that is
// steep over the third axis, or a corner that is not a number, gives no box.
void HitBox(const zCPolygon& poly, float lo[3], float hi[3])
{
    for (int a = 0; a < 3; ++a) {
        lo[a] = -INFINITY;
        hi[a] = INFINITY;
    }
    const int m = poly.GetDominantAxis();
    const int u = (m + 1) % 3, v = (m + 2) % 3, w = 3 - u - v;
    float rect[2][2] = { { INFINITY, -INFINITY }, { INFINITY, -INFINITY } };
    for (int k = 0; k < poly.polyNumVert; ++k) {
        const zVEC3& p = poly.vertex[k]->position;
        if (!(p[u] == p[u] && p[v] == p[v]))
            return;
        rect[0][0] = std::min(rect[0][0], p[u]);
        rect[0][1] = std::max(rect[0][1], p[u]);
        rect[1][0] = std::min(rect[1][0], p[v]);
        rect[1][1] = std::max(rect[1][1], p[v]);
    }
    lo[u] = rect[0][0];
    hi[u] = rect[0][1];
    lo[v] = rect[1][0];
    hi[v] = rect[1][1];
    const zVEC3& n = poly.polyPlane.normal;
    if (!(std::fabs(n[w]) >= 0.5f) || !std::isfinite(n[u]) || !std::isfinite(n[v]) ||
        !std::isfinite(poly.polyPlane.distance))
        return;
    double low = INFINITY, high = -INFINITY;
    for (const float cu : rect[0])
        for (const float cv : rect[1]) {
            const double c = (double(poly.polyPlane.distance) - double(n[u]) * cu - double(n[v]) * cv) / double(n[w]);
            low = std::min(low, c);
            high = std::max(high, c);
        }
    if (std::isfinite(low) && std::isfinite(high)) {
        lo[w] = float(low);
        hi[w] = float(high);
    }
}

} // namespace

bool zTBspLeafRayGrid::Covers(const zCBspTreeNodeBase* leaf) const
{
    return nx > 0 && leaf->polyList == polys && leaf->numPolys == numPolys;
}

void zTBspLeafRayGrid::Build(zCPolygon* const* list, int count, const float* region)
{
    polys = list;
    numPolys = count;
    // The polygons' extent over x and z, within the region where it has one.
    float minX = FLT_MAX, minZ = FLT_MAX, maxX = -FLT_MAX, maxZ = -FLT_MAX;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < list[i]->polyNumVert; ++k) {
            const zVEC3& p = list[i]->vertex[k]->position;
            minX = std::fmin(minX, p.x);
            maxX = std::fmax(maxX, p.x);
            minZ = std::fmin(minZ, p.z);
            maxZ = std::fmax(maxZ, p.z);
        }
    if (region) {
        const float x0r = std::fmax(minX, region[0]), z0r = std::fmax(minZ, region[1]);
        const float x1r = std::fmin(maxX, region[2]), z1r = std::fmin(maxZ, region[3]);
        if (x0r <= x1r && z0r <= z1r) {
            minX = x0r;
            minZ = z0r;
            maxX = x1r;
            maxZ = z1r;
        }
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

    // Each polygon's cell rectangle (padded) over its corners and the box
    // its hits lie in (wider only for a polygon off its plane); wide ones
    // apart.
    struct zTRect { int c0, c1, r0, r1; };
    std::vector<zTRect> rects(size_t(count), zTRect{0, -1, 0, -1});
    std::vector<zTCellBox> hitBoxes(static_cast<size_t>(count));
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
        zTCellBox& hits = hitBoxes[size_t(i)];
        HitBox(*poly, hits.lo, hits.hi);
        lx = std::min(lx, hits.lo[0]);
        hx = std::max(hx, hits.hi[0]);
        lz = std::min(lz, hits.lo[2]);
        hz = std::max(hz, hits.hi[2]);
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
    cellBoxes.assign(size_t(nx) * size_t(nz), zTCellBox{ { INFINITY, INFINITY, INFINITY }, { -INFINITY, -INFINITY, -INFINITY } });
    std::vector<uint32_t> fill(cellStart.begin(), cellStart.end() - 1);
    for (int i = 0; i < count; ++i) {
        const zTRect& r = rects[size_t(i)];
        const zTCellBox& hits = hitBoxes[size_t(i)];
        for (int z = r.r0; z <= r.r1; ++z)
            for (int x = r.c0; x <= r.c1; ++x) {
                items[fill[size_t(z * nx + x)]++] = uint32_t(i);
                zTCellBox& box = cellBoxes[size_t(z * nx + x)];
                for (int a = 0; a < 3; ++a) {
                    box.lo[a] = std::min(box.lo[a], hits.lo[a]);
                    box.hi[a] = std::max(box.hi[a], hits.hi[a]);
                }
            }
    }
    BuildRuns();
}

void zTBspLeafRayGrid::BuildRuns()
{
    const zTCellBox none{ { INFINITY, INFINITY, INFINITY }, { -INFINITY, -INFINITY, -INFINITY } };
    auto join = [](zTCellBox& into, const zTCellBox& box) {
        for (int a = 0; a < 3; ++a) {
            into.lo[a] = std::min(into.lo[a], box.lo[a]);
            into.hi[a] = std::max(into.hi[a], box.hi[a]);
        }
    };
    runsX = (nx + kRun - 1) / kRun;
    runsZ = (nz + kRun - 1) / kRun;
    runBoxesX.assign(size_t(runsX) * size_t(nz), none);
    runBoxesZ.assign(size_t(runsZ) * size_t(nx), none);
    contents = none;
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            const zTCellBox& box = cellBoxes[size_t(z) * size_t(nx) + size_t(x)];
            join(runBoxesX[size_t(z) * size_t(runsX) + size_t(x / kRun)], box);
            join(runBoxesZ[size_t(z / kRun) * size_t(nx) + size_t(x)], box);
            join(contents, box);
        }
}

// ----------------------------------------------------------------------------
//  Where rays start
// ----------------------------------------------------------------------------

namespace {

constexpr int kColumnCellsPerLeaf = 4;
constexpr int kMaxColumnCellsPerSide = 256;

} // namespace

void zTBspColumnStarts::Build(const zCBspTreeNodeBase* treeRoot, int numLeafs, int maxNodes)
{
    root = nullptr;
    nx = nz = 0;
    nodes.clear();
    walk.clear();
    starts.clear();
    if (!treeRoot || treeRoot->IsLeaf())
        return;
    const zAABB3D& box = treeRoot->bbox3D;
    const float w = box.maxs.x - box.mins.x, d = box.maxs.z - box.mins.z;
    if (!(w > 0.0f && d > 0.0f) || !std::isfinite(w) || !std::isfinite(d))
        return;                                                 // nothing sensible: every ray from the root

    // Every node's cell, each node after its parent, depth first with the
    // front subtree first. Below a plane across y a cell holds nothing (the
    // segment's height decides there). A tree with more nodes than it says
    // it has is not walked.
    struct zTPending {
        zTNode      entry;
        int         side;                                       // of its parent: 0 front, 1 back
    };
    std::vector<std::array<int, 2>> children;                   // front and back, -1 for none
    std::vector<zTPending> pending{ { { treeRoot, -1, { -INFINITY, -INFINITY }, { INFINITY, INFINITY } }, 0 } };
    while (!pending.empty()) {
        const zTPending next = pending.back();
        pending.pop_back();
        if (int(nodes.size()) >= maxNodes) {
            nodes.clear();
            nx = nz = 0;
            return;
        }
        const int i = int(nodes.size());
        if (next.entry.parent >= 0)
            children[size_t(next.entry.parent)][size_t(next.side)] = i;
        nodes.push_back(next.entry);
        children.push_back({ -1, -1 });
        const zTNode& here = next.entry;
        if (here.node->IsLeaf())
            continue;
        const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(here.node);
        const int axis = inner->planeType & 3;
        const float coord = inner->plane.distance;
        for (const int side : { 1, 0 }) {                       // the back waits below the front
            const zCBspTreeNodeBase* child = side == 0 ? inner->front : inner->back;
            if (!child)
                continue;
            zTNode entry{ child, i, { here.lo[0], here.lo[1] }, { here.hi[0], here.hi[1] } };
            if (axis == 1) {
                entry.lo[0] = entry.lo[1] = INFINITY;
                entry.hi[0] = entry.hi[1] = -INFINITY;
            } else {
                const int k = axis == 0 ? 0 : 1;
                if (side == 0)
                    entry.lo[k] = std::max(entry.lo[k], coord);
                else
                    entry.hi[k] = std::min(entry.hi[k], coord);
            }
            pending.push_back({ entry, side });
        }
    }

    // What a trace reads of each node. A plane type whose axis is not one
    // of the three leaves the nodes to be walked themselves.
    walk.assign(nodes.size(), zTBspRayNode());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const zCBspTreeNodeBase* node = nodes[i].node;
        if (node->IsLeaf()) {
            walk[i].coord = node->bbox3D.maxs.y;
            continue;
        }
        const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(node);
        walk[i] = { inner->plane.distance, inner->planeType & 3, children[i][0], children[i][1] };
        if (walk[i].axis == 3) {
            walk.clear();
            break;
        }
    }

    // About kColumnCellsPerLeaf cells a leaf, square as far as the sides
    // allow, a power of two a side: an outdoor tree halves its box, so the
    // grid's lines fall on its planes. Clamped before the conversion: a long
    // thin level asks for more cells a side than an int holds.
    const double cells = std::max(1.0, double(numLeafs) * kColumnCellsPerLeaf);
    const double side = std::sqrt(double(w) * double(d) / cells);
    const auto cellsAlong = [side](float length) {
        const double wanted = std::clamp(std::ceil(double(length) / side), 1.0, double(kMaxColumnCellsPerSide));
        int n = 1;
        while (n < wanted)
            n *= 2;
        return n;
    };
    nx = cellsAlong(w);
    nz = cellsAlong(d);
    x0 = box.mins.x;
    z0 = box.mins.z;
    const double cellX = double(w) / nx, cellZ = double(d) / nz;
    invX = float(1.0 / cellX);
    invZ = float(1.0 / cellZ);
    // Each grid cell: down from the root while the cell lies on one side of
    // the plane. Only a hint, a lookup checks the node's own cell: a plane
    // that rounding put a hair inside the cell does not stop it.
    starts.assign(size_t(nx) * size_t(nz), 0);
    const double hairX = cellX / 64.0, hairZ = cellZ / 64.0;
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
            const double lo[3] = { x0 + x * cellX + hairX, 0.0, z0 + z * cellZ + hairZ };
            const double hi[3] = { x0 + (x + 1) * cellX - hairX, 0.0, z0 + (z + 1) * cellZ - hairZ };
            int at = 0;
            for (;;) {
                const zCBspTreeNodeBase* node = nodes[size_t(at)].node;
                if (node->IsLeaf())
                    break;
                const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(node);
                const int axis = inner->planeType & 3;
                if (axis == 1)
                    break;
                const double coord = inner->plane.distance;
                const int next = lo[axis] >= coord ? children[size_t(at)][0]
                               : hi[axis] <= coord ? children[size_t(at)][1]
                                                   : -1;
                if (next < 0)
                    break;                              // across the cell, or no child: the trace decides
                at = next;
            }
            starts[size_t(z) * size_t(nx) + size_t(x)] = at;
        }
    root = treeRoot;
}

const zCBspTreeNodeBase* zTBspColumnStarts::Find(const zCBspTreeNodeBase* treeRoot, const zVEC3& start,
                                                  const zVEC3& end) const
{
    if (!root || root != treeRoot)
        return treeRoot;
    return nodes[size_t(Place(start, end))].node;
}

int zTBspColumnStarts::FindPlace(const zCBspTreeNodeBase* treeRoot, const zVEC3& start, const zVEC3& end) const
{
    return !root || root != treeRoot || walk.empty() ? -1 : Place(start, end);
}

int zTBspColumnStarts::Place(const zVEC3& start, const zVEC3& end) const
{
    const float loX = start.x < end.x ? start.x : end.x, hiX = start.x < end.x ? end.x : start.x;
    const float loZ = start.z < end.z ? start.z : end.z, hiZ = start.z < end.z ? end.z : start.z;
    const float cx = (start.x - x0) * invX, cz = (start.z - z0) * invZ;
    if (!(cx >= 0.0f && cz >= 0.0f && cx < float(nx) && cz < float(nz)))
        return 0;                                               // off the grid, or not a number
    for (int at = starts[size_t(int(cz)) * size_t(nx) + size_t(int(cx))]; at > 0; at = nodes[size_t(at)].parent) {
        const zTNode& n = nodes[size_t(at)];
        if (loX >= n.lo[0] && hiX < n.hi[0] && loZ >= n.lo[1] && hiZ < n.hi[1])
            return at;
    }
    return 0;
}

// ----------------------------------------------------------------------------
//  The packed planes
// ----------------------------------------------------------------------------

void zTBspRayPlane::Take(const zCPolygon* polygon)
{
    normal = polygon->polyPlane.normal;
    distance = polygon->polyPlane.distance;
    poly = polygon;
    // The outline test projects along the dominant axis m and looks at
    // u = m + 1 and v = m + 2: a point it finds inside lies within the
    // corners' range on u and v (beyond the last corner on either side no
    // edge is crossed, or every crossing is counted, an even number). A
    // polygon without corners is inside nothing: an empty box. A corner
    // that is not a number breaks that count: no box then.
    const int m = polygon->GetDominantAxis();
    const int u = (m + 1) % 3, v = (m + 2) % 3;
    float boxLo[3] = { -INFINITY, -INFINITY, -INFINITY }, boxHi[3] = { INFINITY, INFINITY, INFINITY };
    bool numbers = true;
    if (polygon->polyNumVert == 0) {
        boxLo[u] = boxLo[v] = INFINITY;
        boxHi[u] = boxHi[v] = -INFINITY;
    }
    for (int k = 0; k < polygon->polyNumVert; ++k)
        for (const int a : {u, v}) {
            const float c = polygon->vertex[k]->position[a];
            numbers = numbers && c == c;
            boxLo[a] = k == 0 ? c : std::min(boxLo[a], c);
            boxHi[a] = k == 0 ? c : std::max(boxHi[a], c);
        }
    for (int a = 0; a < 3; ++a) {
        lo[a] = numbers ? boxLo[a] : -INFINITY;
        hi[a] = numbers ? boxHi[a] : INFINITY;
    }
}

// ----------------------------------------------------------------------------
//  The index
// ----------------------------------------------------------------------------

void zCBspRayIndex::Build(const zCBspTree& tree)
{
    grids.clear();
    leaves.clear();
    columns = zTBspColumnStarts();
    if (tree.bspTreeMode != zBSP_MODE_OUTDOOR || !tree.leafList)
        return;
    columns.Build(tree.GetRoot(), tree.numLeafs, tree.numNodes + tree.numLeafs + 1);
    planes.clear();
    planeList = tree.treePolyList;
    if (planeList)
        for (int i = 0; i < tree.numPolys; ++i) {
            const zCPolygon* poly = planeList[i];
            zTBspRayPlane plane;
            if (poly)
                plane.Take(poly);
            planes.push_back(plane);
        }
    grids.resize(size_t(tree.numLeafs));
    // Each leaf's cell of the tree over x and z: the root's box cut by the
    // planes across x and z on the way down.
    struct zTCell {
        const zCBspTreeNodeBase* node;
        float box[4];                                           // low x, low z, high x, high z
    };
    const zAABB3D& all = tree.GetRoot()->bbox3D;
    std::vector<zTCell> stack{ { tree.GetRoot(), { all.mins.x, all.mins.z, all.maxs.x, all.maxs.z } } };
    while (!stack.empty()) {
        const zTCell cell = stack.back();
        stack.pop_back();
        if (!cell.node)
            continue;
        if (!cell.node->IsLeaf()) {
            const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(cell.node);
            const int axis = inner->planeType & 3;
            zTCell front{ inner->front, { cell.box[0], cell.box[1], cell.box[2], cell.box[3] } };
            zTCell back{ inner->back, { cell.box[0], cell.box[1], cell.box[2], cell.box[3] } };
            if (axis == 0 || axis == 2) {
                const int k = axis == 0 ? 0 : 1;
                front.box[k] = std::fmax(front.box[k], inner->plane.distance);
                back.box[k + 2] = std::fmin(back.box[k + 2], inner->plane.distance);
            }
            stack.push_back(front);
            stack.push_back(back);
            continue;
        }
        const auto* leaf = static_cast<const zCBspTreeLeaf*>(cell.node);
        if (leaf < tree.leafList || leaf >= tree.leafList + tree.numLeafs)
            continue;
        if (leaf->numPolys >= kMinPolys && leaf->polyList)
            grids[size_t(leaf - tree.leafList)].Build(leaf->polyList, leaf->numPolys, cell.box);
    }
    BuildLeaves(tree);
}

void zCBspRayIndex::BuildLeaves(const zCBspTree& tree)
{
    leaves.clear();
    const zAABB3D& all = tree.GetRoot()->bbox3D;
    for (size_t i = 0; i < columns.walk.size(); ++i) {
        zTBspRayNode& entry = columns.walk[i];
        if (entry.axis >= 0)
            continue;
        const zTBspColumnStarts::zTNode& place = columns.nodes[i];
        const zCBspTreeNodeBase* node = place.node;
        zTBspRayLeaf record;
        record.leaf = node;
        record.polys = node->polyList;
        record.numPolys = node->numPolys;
        record.grid = Find(tree, node);
        record.gridPad = record.grid ? record.grid->pad : 0.0f;
        record.planes = PlanesOf(tree, node);
        // The leaf's cell over x and z, within the level's box.
        const float cell[4] = { std::max(place.lo[0], all.mins.x), std::max(place.lo[1], all.mins.z),
                                std::min(place.hi[0], all.maxs.x), std::min(place.hi[1], all.maxs.z) };
        // The hits' boxes over the polygons with corners (a polygon without
        // one is hit nowhere), padded as a grid pads its cells by the
        // magnitude of the coordinates. Which box a polygon goes to changes
        // nothing but how tight they are.
        float magnitude = 0.0f;
        for (int k = 0; k < node->numPolys && node->polyList; ++k) {
            const zCPolygon* poly = node->polyList[k];
            if (!poly || poly->polyNumVert == 0)
                continue;
            float lo[3], hi[3];
            HitBox(*poly, lo, hi);
            const bool sheet = lo[0] <= cell[0] && lo[2] <= cell[1] && hi[0] >= cell[2] && hi[2] >= cell[3];
            zTBspRayLeaf::zTBox& box = sheet ? record.sheets : record.others;
            for (int a = 0; a < 3; ++a) {
                box.lo[a] = std::min(box.lo[a], lo[a]);
                box.hi[a] = std::max(box.hi[a], hi[a]);
                for (const float c : { lo[a], hi[a] })
                    if (std::isfinite(c))
                        magnitude = std::max(magnitude, std::fabs(c));
            }
        }
        const float pad = 1.0f + magnitude * 1.0e-4f;
        for (zTBspRayLeaf::zTBox* box : { &record.sheets, &record.others })
            for (int a = 0; a < 3; ++a) {
                box->lo[a] -= pad;
                box->hi[a] += pad;
            }
        record.reach = std::min(pad * 1.0e5f, FLT_MAX);           // an infinite coordinate is never within
        entry.front = int(leaves.size());
        leaves.push_back(record);
    }
}

bool zTBspRayLeaf::Holds(const zCBspTreeNodeBase* node) const
{
    return node->polyList == polys && node->numPolys == numPolys;
}

const zTBspRayLeaf* zCBspRayIndex::Leaves(const zCBspTree& tree) const
{
    return leaves.empty() || planeList != tree.treePolyList ? nullptr : leaves.data();
}

const zCBspTreeNodeBase* zCBspRayIndex::StartNode(const zCBspTree& tree, const zVEC3& start, const zVEC3& end) const
{
    return columns.Find(tree.GetRoot(), start, end);
}

int zCBspRayIndex::StartPlace(const zCBspTree& tree, const zVEC3& start, const zVEC3& end) const
{
    return columns.FindPlace(tree.GetRoot(), start, end);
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
