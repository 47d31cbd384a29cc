// ============================================================================
//  zBSP_VobGrid.cpp - the grid over the vobs of a crowded leaf
// ============================================================================
#include "zBSP_VobGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool IsFiniteBox(const zAABB3D& box)
{
    return std::isfinite(box.mins.x) && std::isfinite(box.mins.z) && std::isfinite(box.maxs.x)
           && std::isfinite(box.maxs.z) && box.mins.x <= box.maxs.x && box.mins.z <= box.maxs.z;
}

// The cell of a coordinate, clamped to the grid; not a number gives `nan`.
int CellOf(float x, float origin, float scale, int dim, int nan)
{
    const float f = (x - origin) * scale;
    if (f != f)
        return nan;
    if (f < 0.0f)
        return 0;
    if (f >= float(dim))
        return dim - 1;
    return int(f);
}

} // namespace

zCBspLeafVobGrid::zCBspLeafVobGrid(const zCBspTreeLeaf& leaf, const zCBspLeafVobGrid* previous)
{
    const zCArray<zCBspVob*>& vobs = leaf.leafVobList;
    const int count = vobs.GetNumInArray();

    // Over the centres of the vobs' boxes: the leaf's own box may be far
    // larger (a ground sheet) or smaller (a vob is filed by the planes above
    // the leaf, so it may stand beyond the leaf's polygons).
    float x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;
    bool any = false;
    auto take = [&](float xa, float za, float xb, float zb) {
        x0 = any ? std::min(x0, xa) : xa;
        z0 = any ? std::min(z0, za) : za;
        x1 = any ? std::max(x1, xb) : xb;
        z1 = any ? std::max(z1, zb) : zb;
        any = true;
    };
    for (int i = 0; i < count; ++i)
        if (vobs[i] && IsFiniteBox(vobs[i]->bbox3DWS)) {
            const zVEC3 c = vobs[i]->bbox3DWS.GetCenter();
            take(c.x, c.z, c.x, c.z);
        }

    // About two vobs per cell, the cells as square as the extents allow.
    const float ex = std::max(x1 - x0, 1.0f), ez = std::max(z1 - z0, 1.0f);
    const double target = std::max(1.0, double(count) / 2.0);
    dimX = std::clamp(int(std::lround(std::sqrt(target * double(ex) / double(ez)))), 1, kMaxCellsPerAxis);
    dimZ = std::clamp(int(std::lround(target / double(dimX))), 1, kMaxCellsPerAxis);
    originX = x0;
    originZ = z0;
    scaleX = float(dimX) / ex;
    scaleZ = float(dimZ) / ez;
    laidOutFor = std::max(count, kMinVobs);
    cells.assign(size_t(dimX) * size_t(dimZ), {});

    const int known = previous ? std::min(previous->GetNumEntries(), count) : 0;
    entries.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        entries[size_t(i)].rect = vobs[i] ? RectOf(vobs[i]->bbox3DWS) : zTRect{};
        entries[size_t(i)].box = vobs[i] ? vobs[i]->bbox3DWS : Everywhere();
        if (i < known && previous->IsLoose(i)) {
            entries[size_t(i)].loosePos = int(loose.size());
            loose.push_back(i);
        } else {
            Insert(i);
        }
        KeepLanes(i);
    }
}

void zCBspLeafVobGrid::KeepLanes(int index)
{
    const size_t need = (entries.size() + 3) / 4 * 24;
    if (lanes.size() < need)
        lanes.resize(need);
    const zTEntry& e = entries[size_t(index)];
    const zAABB3D box = e.loosePos >= 0 ? Everywhere() : e.box;
    float* four = &lanes[size_t(index / 4) * 24 + size_t(index % 4)];
    four[0] = box.mins.x;
    four[4] = box.maxs.x;
    four[8] = box.mins.y;
    four[12] = box.maxs.y;
    four[16] = box.mins.z;
    four[20] = box.maxs.z;
}

zAABB3D zCBspLeafVobGrid::Everywhere()
{
    const float inf = std::numeric_limits<float>::infinity();
    return zAABB3D{ zVEC3(-inf, -inf, -inf), zVEC3(inf, inf, inf) };
}

bool zCBspLeafVobGrid::IsOutgrown() const
{
    if (dimX * dimZ >= kMaxCellsPerAxis * kMaxCellsPerAxis)
        return false;
    const int count = int(entries.size());
    if (count > 2 * laidOutFor)
        return true;
    // The cells span the centres the grid was laid out over: vobs filed
    // beyond them pile into the border cells, which every move and query
    // there then searches. A leaf filling up one side at a time (characters
    // placed row by row) is laid out again once it has grown by an eighth
    // (and has cells at all) and its newest entry stands more than a cell
    // beyond the grid.
    if (count < std::max(laidOutFor + laidOutFor / 8, kMinCellVobs))
        return false;
    const zAABB3D& box = entries.back().box;
    if (!IsFiniteBox(box))
        return false;
    const zVEC3 centre = box.GetCenter();
    const float x = (centre.x - originX) * scaleX, z = (centre.z - originZ) * scaleZ;
    return x < -1.0f || x > float(dimX + 1) || z < -1.0f || z > float(dimZ + 1);
}

zCBspLeafVobGrid::zTRect zCBspLeafVobGrid::RectOf(const zAABB3D& box) const
{
    // The cells are monotone in the coordinate, so a box meeting another
    // (touching counts) covers a cell range meeting the other's; the two
    // ends are ordered for boxes given inside out.
    int xa = CellOf(box.mins.x, originX, scaleX, dimX, 0);
    int xb = CellOf(box.maxs.x, originX, scaleX, dimX, dimX - 1);
    int za = CellOf(box.mins.z, originZ, scaleZ, dimZ, 0);
    int zb = CellOf(box.maxs.z, originZ, scaleZ, dimZ, dimZ - 1);
    if (xa > xb)
        std::swap(xa, xb);
    if (za > zb)
        std::swap(za, zb);
    if (box.mins.x != box.mins.x || box.maxs.x != box.maxs.x)
        xa = 0, xb = dimX - 1;
    if (box.mins.z != box.mins.z || box.maxs.z != box.maxs.z)
        za = 0, zb = dimZ - 1;
    return zTRect{int16_t(xa), int16_t(za), int16_t(xb), int16_t(zb)};
}

void zCBspLeafVobGrid::Insert(int index)
{
    const zTEntry& e = entries[size_t(index)];
    for (int z = e.rect.z0; z <= e.rect.z1; ++z)
        for (int x = e.rect.x0; x <= e.rect.x1; ++x)
            cells[size_t(z * dimX + x)].push_back(zTCellEntry{ e.box, index, e.rect.x0, e.rect.z0 });
}

void zCBspLeafVobGrid::Detach(int index)
{
    zTEntry& e = entries[size_t(index)];
    if (e.loosePos >= 0) {
        const int moved = loose.back();
        loose[size_t(e.loosePos)] = moved;
        entries[size_t(moved)].loosePos = e.loosePos;
        loose.pop_back();
        e.loosePos = -1;
        return;
    }
    for (int z = e.rect.z0; z <= e.rect.z1; ++z)
        for (int x = e.rect.x0; x <= e.rect.x1; ++x) {
            std::vector<zTCellEntry>& cell = cells[size_t(z * dimX + x)];
            const auto it = std::find_if(cell.begin(), cell.end(), [index](const zTCellEntry& c) { return c.index == index; });
            if (it != cell.end()) {
                *it = cell.back();
                cell.pop_back();
            }
        }
}

void zCBspLeafVobGrid::Relabel(int from, int to)
{
    const zTEntry& e = entries[size_t(from)];
    if (e.loosePos >= 0) {
        loose[size_t(e.loosePos)] = to;
        return;
    }
    for (int z = e.rect.z0; z <= e.rect.z1; ++z)
        for (int x = e.rect.x0; x <= e.rect.x1; ++x) {
            for (zTCellEntry& c : cells[size_t(z * dimX + x)])
                if (c.index == from)
                    c.index = to;
        }
}

void zCBspLeafVobGrid::Append(const zAABB3D& box)
{
    entries.push_back(zTEntry{RectOf(box), -1, box});
    Insert(int(entries.size()) - 1);
    KeepLanes(int(entries.size()) - 1);
}

void zCBspLeafVobGrid::RemoveAt(int index)
{
    const int last = int(entries.size()) - 1;
    if (index < 0 || index > last)
        return;
    Detach(index);
    if (index != last) {
        Relabel(last, index);
        entries[size_t(index)] = entries[size_t(last)];
        KeepLanes(index);
    }
    entries.pop_back();
}

void zCBspLeafVobGrid::Loosen(int index)
{
    zTEntry& e = entries[size_t(index)];
    if (e.loosePos >= 0)
        return;
    Detach(index);
    e.loosePos = int(loose.size());
    loose.push_back(index);
    KeepLanes(index);
}

void zCBspLeafVobGrid::Place(int index, const zAABB3D& box)
{
    Detach(index);
    entries[size_t(index)].rect = RectOf(box);
    entries[size_t(index)].box = box;
    Insert(index);
    KeepLanes(index);
}

bool zCBspLeafVobGrid::CollectCandidates(const zAABB3D& box, std::vector<int>& out) const
{
    out.clear();
    const zTRect q = RectOf(box);
    const int area = (q.x1 - q.x0 + 1) * (q.z1 - q.z0 + 1);
    if (2 * area > dimX * dimZ && dimX * dimZ > 1)
        return false;
    if (area == 1)
        CollectInCell(cells[size_t(q.z0 * dimX + q.x0)], box, out);
    else
        // An entry over several of the query's cells is taken in the first
        // of them only: where both rectangles' low ends meet.
        for (int z = q.z0; z <= q.z1; ++z)
            for (int x = q.x0; x <= q.x1; ++x)
                for (const zTCellEntry& c : cells[size_t(z * dimX + x)])
                    if (std::max(c.x0, q.x0) == x && std::max(c.z0, q.z0) == z && c.box.IsIntersecting(box))
                        out.push_back(c.index);
    out.insert(out.end(), loose.begin(), loose.end());
    std::sort(out.begin(), out.end());
    return true;
}

void zCBspLeafVobGrid::CollectInCell(const std::vector<zTCellEntry>& cell, const zAABB3D& box, std::vector<int>& out)
{
    // Each entry's box in two loads, (min x, y, z, max x) and (max x, y, z,
    // index), tested against the query's without a branch an entry: the
    // fourth lanes are compared with not-a-number, which is false, as the
    // ordered comparisons are where either side is not a number (as
    // IsIntersecting's).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const __m128 queryMaxs = _mm_setr_ps(box.maxs.x, box.maxs.y, box.maxs.z, nan);
    const __m128 queryMins = _mm_setr_ps(box.mins.x, box.mins.y, box.mins.z, nan);
    // Through a buffer on the stack a few dozen at a time: growing `out`
    // to the cell's size first would clear what is written over anyway.
    constexpr size_t kChunk = 32;
    int met[kChunk];
    for (size_t first = 0; first < cell.size(); first += kChunk) {
        const size_t end = std::min(cell.size(), first + kChunk);
        int n = 0;
        for (size_t i = first; i < end; ++i) {
            const zTCellEntry& c = cell[i];
            const __m128 off = _mm_or_ps(_mm_cmplt_ps(queryMaxs, _mm_loadu_ps(&c.box.mins.x)),
                                         _mm_cmpgt_ps(queryMins, _mm_loadu_ps(&c.box.maxs.x)));
            met[n] = c.index;
            n += _mm_movemask_ps(off) == 0;
        }
        out.insert(out.end(), met, met + n);
    }
}

// ----------------------------------------------------------------------------
//  Candidate buffers
// ----------------------------------------------------------------------------

namespace {

struct zTVobScratch {
    std::vector<int> indexes;
    bool            taken = false;
};

thread_local zTVobScratch s_vobScratch;

} // namespace

std::vector<int>* zBspAcquireVobScratch()
{
    if (s_vobScratch.taken)
        return nullptr;
    s_vobScratch.taken = true;
    return &s_vobScratch.indexes;
}

void zBspReleaseVobScratch()
{
    s_vobScratch.taken = false;
}
