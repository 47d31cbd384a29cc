// ============================================================================
//  zPolygon.cpp - building, editing and the geometric queries of polygons
// ============================================================================
#include "zPolygon.h"

#include "zBlockPool.h"
#include "zError.h"
#include "zMaterial.h"
#include "zTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <vector>

// ============================================================================
//  Building and editing
// ============================================================================
zCPolygon::~zCPolygon()
{
    Clear();
}

void zCPolygon::Clear()
{
    DeleteVertexLists();
    SetMaterial(nullptr);
    SetLightmap(nullptr);
}

// ----------------------------------------------------------------------------
//  The corner lists of a polygon lie in one block: the vertex pointers, the
//  feature pointers, then the features. Triangles and quads, nearly all the
//  polygons there are, take theirs from pools.
// ----------------------------------------------------------------------------
namespace {

constexpr std::size_t CornerBlockBytes(int count)
{
    return zBlockPoolSize(size_t(count) * (sizeof(zCMeshVertex*) + sizeof(zCMeshFeature*) + sizeof(zCMeshFeature)));
}

void* NewCornerBlock(int count)
{
    switch (count) {
    case 3:  return zTBlockPool<CornerBlockBytes(3)>::Alloc();
    case 4:  return zTBlockPool<CornerBlockBytes(4)>::Alloc();
    default: return ::operator new(CornerBlockBytes(count));
    }
}

void FreeCornerBlock(void* block, int count)
{
    switch (count) {
    case 3:  zTBlockPool<CornerBlockBytes(3)>::Free(block); break;
    case 4:  zTBlockPool<CornerBlockBytes(4)>::Free(block); break;
    default: ::operator delete(block); break;
    }
}

} // namespace

void zCPolygon::DeleteVertexLists()
{
    if (vertex)
        FreeCornerBlock(vertex, polyNumVert);
    feature = nullptr;
    vertex = nullptr;
    polyNumVert = 0;
}

int zCPolygon::AllocVerts(int n)
{
    if (n <= 0)
        return polyNumVert;
    const int count = polyNumVert + n;
    if (count > MAX_VERT) {
        zLOG::Report(2, 1000, zTEXT("D: z3d(zCPolygon::AllocVerts): a polygon holds at most 255 vertices, asked for ")
                                  + zTEXT(count));
        return polyNumVert;
    }
    static_assert(std::is_trivially_destructible_v<zCMeshFeature>);
    void* raw = NewCornerBlock(count);
    zCMeshVertex** newVert = static_cast<zCMeshVertex**>(raw);
    zCMeshFeature** newFeat = reinterpret_cast<zCMeshFeature**>(newVert + count);
    zCMeshFeature* block = reinterpret_cast<zCMeshFeature*>(newFeat + count);
    for (int i = 0; i < count; i++) {
        newVert[i] = i < polyNumVert ? vertex[i] : nullptr;
        newFeat[i] = i < polyNumVert ? new (&block[i]) zCMeshFeature(*feature[i]) : new (&block[i]) zCMeshFeature;
    }
    DeleteVertexLists();
    vertex = newVert;
    feature = newFeat;
    polyNumVert = uint8_t(count);
    return count;
}

bool zCPolygon::GrowTo(int count)
{
    if (count > polyNumVert)
        AllocVerts(count - polyNumVert);
    return polyNumVert >= count;
}

void zCPolygon::AddVertex(zCMeshVertex* vert)
{
    const int before = polyNumVert;
    if (AllocVerts(1) > before)
        vertex[before] = vert;
}

void zCPolygon::AddVertexAndFeature(zCMeshVertex* vert, const zCMeshFeature* feat)
{
    const int before = polyNumVert;
    if (AllocVerts(1) > before) {
        vertex[before] = vert;
        if (feat)
            *feature[before] = *feat;
    }
}

void zCPolygon::SetVertices(zCMeshVertex* a, zCMeshVertex* b, zCMeshVertex* c)
{
    if (!GrowTo(3))
        return;
    vertex[polyNumVert - 3] = a;
    vertex[polyNumVert - 2] = b;
    vertex[polyNumVert - 1] = c;
    CalcNormal();
}

void zCPolygon::SetVertices(zCMeshVertex* a, zCMeshVertex* b, zCMeshVertex* c, zCMeshVertex* d, bool calcNormal)
{
    if (!GrowTo(4))
        return;
    vertex[polyNumVert - 4] = a;
    vertex[polyNumVert - 3] = b;
    vertex[polyNumVert - 2] = c;
    vertex[polyNumVert - 1] = d;
    if (calcNormal)
        CalcNormal();
}

void zCPolygon::SetVertex(int index, zCMeshVertex* vert)
{
    if (index >= 0 && GrowTo(index + 1))
        vertex[index] = vert;
}

void zCPolygon::SetFeature(int index, const zCMeshFeature& feat)
{
    if (index >= 0 && GrowTo(index + 1))
        *feature[index] = feat;
}

void zCPolygon::SetMapping(const zVEC2& a, const zVEC2& b, const zVEC2& c)
{
    SetMapping(0, a);
    SetMapping(1, b);
    SetMapping(2, c);
}

void zCPolygon::SetMapping(int index, const zVEC2& uv)
{
    if (index < 0 || index >= polyNumVert)
        return;
    feature[index]->texu = uv.x;
    feature[index]->texv = uv.y;
}

// A counted slot takes a reference to its new value and gives up the old one.
template <typename T>
static void zSetCounted(T*& slot, T* value)
{
    if (value == slot)
        return;
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

void zCPolygon::SetMaterial(zCMaterial* mat)
{
    zSetCounted(material, mat);
}

void zCPolygon::SetLightmap(zCTexture* lm)
{
    zSetCounted(lightmap, lm);
}

void zCPolygon::CopyValuesTo(zCPolygon* target) const
{
    if (!target || target == this)
        return;
    target->polyPlane = polyPlane;
    target->flags = flags;
    target->axisFlags = axisFlags;
    target->SetMaterial(material);
    // The target keeps its own outline; the corners both have get copies.
    const int n = std::min<int>(polyNumVert, target->polyNumVert);
    for (int i = 0; i < n; i++)
        *target->feature[i] = *feature[i];
}

void zCPolygon::CopyTo(zCPolygon* target) const
{
    if (!target || target == this)
        return;
    target->DeleteVertexLists();
    target->AllocVerts(polyNumVert);
    for (int i = 0; i < polyNumVert; i++) {
        target->vertex[i] = vertex[i];
        *target->feature[i] = *feature[i];
    }
    target->numClipVert = numClipVert;
    target->clipVert = clipVert;
    target->clipFeat = clipFeat;
    target->renderStamp = renderStamp;
    target->polyPlane = polyPlane;
    target->flags = flags;
    target->axisFlags = axisFlags;
    target->SetMaterial(material);
    target->SetLightmap(lightmap);
}

// ----------------------------------------------------------------------------
//  Laying the corner blocks out again. The blocks of a size trade contents:
//  the k-th polygon of the walk gets the k-th lowest of their addresses, so a
//  walk over them reads memory forwards. Pointers into a block keep their
//  offset in it.
// ----------------------------------------------------------------------------
namespace {

// Nearly every polygon of a level is a triangle or a quad.
constexpr int kCornerPools = 2;

// One pool's blocks met on the walk, in the order of their addresses.
struct zTCornerPool {
    std::size_t     bytes = 0;
    // A block's old address above, the walk's index where its polygon is
    // first met below: sorted, one key per block.
    std::vector<unsigned __int128> keys;
    std::vector<uint32_t> source;                               // source[k]: the block whose contents go to
                                                                // the k-th address (the walk's k-th polygon)
    std::vector<uint32_t> dest;                                 // its inverse: where block j's contents go

    char*           Block(std::size_t j) const { return reinterpret_cast<char*>(uintptr_t(keys[j] >> 64)); }
    int             First(std::size_t j) const { return int(uint32_t(keys[j])); }
    // The block holding `at`, or -1.
    long            Find(const char* at) const
    {
        const auto it = std::upper_bound(keys.begin(), keys.end(), uintptr_t(at),
                                         [](uintptr_t a, unsigned __int128 key) { return a < uintptr_t(key >> 64); });
        if (it == keys.begin())
            return -1;
        const long j = long(it - keys.begin()) - 1;
        return at < Block(size_t(j)) + bytes ? j : -1;
    }
};

// The layout of a walk's corner blocks: which address each block's contents
// get, the contents moved, and the pointers into the blocks mended. Little
// is kept per block: fresh memory is slow to come by on some systems, and a
// level has hundreds of thousands of blocks.
class zCCornerLayout {
public:
    zCCornerLayout(zCPolygon* const* polys, int numPolys);

    bool            Empty() const { return pools[0].keys.empty() && pools[1].keys.empty(); }
    void            MoveBlocks() const;
    void            MendOwnLists() const;
    template <typename T>
    T*              Moved(T* pointer) const;                    // where a pointer into a moved block goes

private:
    static void     MoveBlocks(const zTCornerPool& pool);

    zCPolygon* const* polys;
    zTCornerPool    pools[kCornerPools];
};

// The blocks of each pool by address, a polygon listed twice kept where it
// is first met (one sort of keys), and in one pass over the walk which block
// each address gets.
zCCornerLayout::zCCornerLayout(zCPolygon* const* polys_, int numPolys)
    : polys(polys_)
{
    pools[0].bytes = CornerBlockBytes(3);
    pools[1].bytes = CornerBlockBytes(4);
    for (zTCornerPool& pool : pools)
        pool.keys.reserve(size_t(std::max(numPolys, 0)));       // what goes unused is never touched
    for (int i = 0; i < numPolys; i++) {
        const zCPolygon* poly = polys[i];
        if (poly && poly->vertex && (poly->polyNumVert == 3 || poly->polyNumVert == 4))
            pools[poly->polyNumVert - 3].keys.push_back((unsigned __int128)uintptr_t(poly->vertex) << 64 | uint32_t(i));
    }
    if (Empty())
        return;
    std::vector<int32_t> atWalk(size_t(numPolys), -1);          // a block's index by address * 2 + its pool
    for (int p = 0; p < kCornerPools; p++) {
        std::vector<unsigned __int128>& keys = pools[p].keys;
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end(),
                               [](unsigned __int128 a, unsigned __int128 b) { return a >> 64 == b >> 64; }),
                   keys.end());
        for (size_t j = 0; j < keys.size(); j++)
            atWalk[size_t(pools[p].First(j))] = int32_t(j * kCornerPools + size_t(p));
        pools[p].source.reserve(keys.size());
        pools[p].dest.resize(keys.size());
    }
    for (const int32_t at : atWalk)
        if (at >= 0) {
            zTCornerPool& pool = pools[at % kCornerPools];
            pool.dest[size_t(at / kCornerPools)] = uint32_t(pool.source.size());
            pool.source.push_back(uint32_t(at / kCornerPools));
        }
}

template <typename T>
T* zCCornerLayout::Moved(T* pointer) const
{
    const char* at = reinterpret_cast<const char*>(pointer);
    for (const zTCornerPool& pool : pools) {
        const long j = pool.Find(at);
        if (j >= 0)
            return reinterpret_cast<T*>(pool.Block(pool.dest[size_t(j)]) + (at - pool.Block(size_t(j))));
    }
    return pointer;
}

void zCCornerLayout::MoveBlocks() const
{
    for (const zTCornerPool& pool : pools)
        MoveBlocks(pool);
}

// The contents moved to their new addresses, one cycle of the permutation at
// a time through one spare block. The blocks lie scattered: the one a few
// steps ahead on the cycle is asked for while the current one is copied (a
// step writes the block the step before read).
void zCCornerLayout::MoveBlocks(const zTCornerPool& pool)
{
    constexpr int kAhead = 8;
    const std::size_t n = pool.keys.size(), bytes = pool.bytes;
    auto prefetch = [bytes](const char* block) {
        for (std::size_t at = 0; at < bytes; at += 64)
            __builtin_prefetch(block + at);
        __builtin_prefetch(block + bytes - 1);
    };
    std::vector<char> spare(bytes);
    std::vector<bool> done(n, false);
    for (std::size_t start = 0; start < n; start++) {
        if (done[start])
            continue;
        std::size_t ahead = start;
        for (int s = 0; s < kAhead; s++)
            ahead = pool.source[ahead];
        std::memcpy(spare.data(), pool.Block(start), bytes);
        std::size_t at = start;
        while (pool.source[at] != start) {
            ahead = pool.source[ahead];
            prefetch(pool.Block(ahead));
            const std::size_t from = pool.source[at];
            std::memcpy(pool.Block(at), pool.Block(from), bytes);
            done[at] = true;
            at = from;
        }
        std::memcpy(pool.Block(at), spare.data(), bytes);
        done[at] = true;
    }
}

// A polygon's own lists: the walk's k-th polygon has the k-th address. The
// feature pointers came along with the block and still name the old one.
void zCCornerLayout::MendOwnLists() const
{
    constexpr std::size_t kAhead = 8;
    for (const zTCornerPool& pool : pools)
        for (std::size_t k = 0; k < pool.source.size(); k++) {
            if (k + kAhead < pool.source.size())                // the polygons lie anywhere, their
                __builtin_prefetch(polys[pool.First(pool.source[k + kAhead])], 1);   // blocks now in order
            const std::size_t j = pool.source[k];
            zCPolygon* poly = polys[pool.First(j)];
            char* const old = pool.Block(j);
            char* const now = pool.Block(k);
            poly->vertex = reinterpret_cast<zCMeshVertex**>(now);
            poly->feature = reinterpret_cast<zCMeshFeature**>(poly->vertex + poly->polyNumVert);
            for (int c = 0; c < poly->polyNumVert; c++) {
                char* const at = reinterpret_cast<char*>(poly->feature[c]);
                poly->feature[c] = at >= old && at < old + pool.bytes
                                       ? reinterpret_cast<zCMeshFeature*>(now + (at - old))
                                       : Moved(poly->feature[c]);
            }
        }
}

} // namespace

void zCPolygon::LayOutCornerBlocks(zCPolygon* const* polys, int numPolys, zCPolygon* const* holders, int numHolders)
{
    const zCCornerLayout layout(polys, numPolys);
    if (layout.Empty())
        return;
    layout.MoveBlocks();
    layout.MendOwnLists();

    // Clipped outlines: a polygon's own lists, a copy's lists (copies share
    // them), or a frame's lists in the clip pools, whose corners may be
    // features of moved blocks. Each polygon and each pool list is mended
    // once: holders listed twice are sorted out, unless the caller did.
    numHolders = holders ? std::max(numHolders, 0) : 0;
    std::vector<zCPolygon*> each;
    if (!std::is_sorted(holders, holders + numHolders, std::less_equal<>())) {
        each.assign(holders, holders + numHolders);
        std::sort(each.begin(), each.end());
        each.erase(std::unique(each.begin(), each.end()), each.end());
        holders = each.data();
        numHolders = int(each.size());
    }
    std::unordered_map<zCMeshFeature**, int> mendedLists;
    for (zCPolygon* holder : std::span(holders, size_t(numHolders))) {
        if (!holder)
            continue;
        holder->clipVert = layout.Moved(holder->clipVert);
        zCMeshFeature** const list = layout.Moved(holder->clipFeat);
        if (IsClipPoolList(list)) {
            int& mended = mendedLists[list];
            for (int c = mended; c < std::clamp<int>(holder->numClipVert, 0, MAX_CLIP_VERT); c++)
                list[c] = layout.Moved(list[c]);
            mended = std::max(mended, std::clamp<int>(holder->numClipVert, 0, MAX_CLIP_VERT));
        }
        holder->clipFeat = list;
    }
}

// ============================================================================
//  Geometry
// ============================================================================
bool zCPolygon::CalcNormal()
{
    if (polyNumVert >= 3) {
        const zVEC3& p0 = vertex[0]->position;
        const zVEC3& p1 = vertex[1]->position;
        zVEC3 a = p1 - p0;
        a.Normalize();
        for (int i = 2; i < polyNumVert; i++) {
            const zVEC3& pi = vertex[i]->position;
            zVEC3 b = pi - p1;
            b.Normalize();
            if (a.IsEqualEps(b))
                continue;
            // An outline that turns straight back gives no direction either.
            const zVEC3 cross = (p0 - p1) ^ (pi - p1);
            const float len = cross.Length();
            if (!(len > 0.0f) || !std::isfinite(len))
                continue;
            polyPlane.normal = cross / len;
            polyPlane.distance = polyPlane.normal * p1;
            CalcDominantAxis();
            return true;
        }
    }
    zLOG::Report(2, 1000, zTEXT("D: z3d(zCPolygon::CalcNormal): Degenerate Polygon, center at:") + GetCenter().ToString());
    return false;
}

void zCPolygon::CalcDominantAxis()
{
    const float ax = std::fabs(polyPlane.normal.x);
    const float ay = std::fabs(polyPlane.normal.y);
    const float az = std::fabs(polyPlane.normal.z);
    int axis = 0;
    if (az > ax && az > ay) axis = 2;
    else if (ay > ax)       axis = 1;
    axisFlags = uint8_t((axisFlags & ~3) | axis);
}

void zCPolygon::GetCenter(zVEC3& center) const
{
    center = zVEC3(0.0f, 0.0f, 0.0f);
    if (polyNumVert == 0)
        return;
    for (int i = 0; i < polyNumVert; i++)
        center += vertex[i]->position;
    center *= 1.0f / float(polyNumVert);
}

void zCPolygon::GetBBox3D(zAABB3D& box) const
{
    box.InitEmpty();
    for (int i = 0; i < polyNumVert; i++)
        box.AddPoint(vertex[i]->position);
}

float zCPolygon::GetArea() const
{
    zVEC3 sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < polyNumVert; i++)
        sum += vertex[i]->position ^ vertex[(i + 1) % polyNumVert]->position;
    return 0.5f * std::fabs(polyPlane.normal * sum);
}

bool zCPolygon::HasVertex(const zCMeshVertex* vert) const
{
    for (int i = 0; i < polyNumVert; i++)
        if (vertex[i] == vert)
            return true;
    return false;
}

bool zCPolygon::HasEdge(const zCMeshVertex* a, const zCMeshVertex* b) const
{
    for (int i = 0; i < polyNumVert; i++)
        if (vertex[i] == a && vertex[(i + 1) % polyNumVert] == b)
            return true;
    return false;
}

namespace {

// 2 all on, else 0 none behind, else 1 none in front, else 3.
template <class Classify>
int ClassifyCorners(const zCPolygon& poly, Classify classify)
{
    bool front = false, behind = false;
    for (int i = 0; i < poly.polyNumVert; i++) {
        const int side = classify(poly.vertex[i]->position);
        front  |= side == zPLANE_INFRONT;
        behind |= side == zPLANE_BEHIND;
    }
    if (!front && !behind) return zPLANE_ONPLANE;
    if (!behind)           return zPLANE_INFRONT;
    if (!front)            return zPLANE_BEHIND;
    return zPLANE_SPANNING;
}

} // namespace

int zCPolygon::ClassifyPlane(const zPLANE& plane) const
{
    return ClassifyCorners(*this, [&](const zVEC3& p) { return plane.ClassifyPoint(p); });
}

int zCPolygon::ClassifyPlaneBSPBuild(const zPLANE& plane) const
{
    return ClassifyCorners(*this, [&](const zVEC3& p) { return plane.ClassifyPointBSPBuild(p); });
}

// Crossing count in the plane of the two axes after the dominant one: the
// edges are walked from the closing edge on, toggling for each edge that
// crosses the horizontal line through the point to its right.
bool zCPolygon::IsPointInside2D(const zVEC3& hit) const
{
    if (polyNumVert == 0)
        return false;
    const int m = GetDominantAxis();
    const int u = (m + 1) % 3, v = (m + 2) % 3;
    const float hu = hit[u], hv = hit[v];
    bool inside = false;
    const zVEC3* prev = &vertex[polyNumVert - 1]->position;
    for (int i = 0; i < polyNumVert; i++) {
        const zVEC3* cur = &vertex[i]->position;
        const float cu = (*cur)[u], cv = (*cur)[v], pu = (*prev)[u], pv = (*prev)[v];
        if ((cv >= hv) != (pv >= hv)) {
            const bool cRight = cu >= hu, pRight = pu >= hu;
            if (cRight && pRight)
                inside = !inside;
            else if (cRight || pRight) {
                if (hu <= cu + (cv - hv) / (cv - pv) * (pu - cu))
                    inside = !inside;
            }
        }
        prev = cur;
    }
    return inside;
}

bool zCPolygon::CheckRayIntersection(const zVEC3& start, const zVEC3& dir, zVEC3& hit, float& t) const
{
    const float d = polyPlane.normal * dir;
    if (d >= 0.0f)
        return false;                               // parallel, or the back face
    const float b = polyPlane.distance - polyPlane.normal * start;
    t = b;
    if (b > 0.0f)
        return false;                               // the start lies behind the plane
    if (b < d)
        return false;                               // the plane lies beyond the end
    t = b / d;
    hit = start + dir * t;
    return IsPointInside2D(hit);
}

bool zCPolygon::CheckRayPolyIntersection(const zVEC3& start, const zVEC3& dir, zVEC3& hit, float& t) const
{
    const float d = polyPlane.normal * dir;
    if (d == 0.0f)
        return false;
    t = (polyPlane.distance - polyPlane.normal * start) / d;
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    hit = start + dir * t;
    return IsPointInside2D(hit);
}

bool zCPolygon::CheckBBoxIntersection(const zAABB3D& box) const
{
    if (polyNumVert == 0)
        return false;
    // Quick reject: every corner beyond the same face of the box.
    for (int axis = 0; axis < 3; axis++) {
        bool allBelow = true, allAbove = true;
        for (int i = 0; i < polyNumVert; i++) {
            const float c = vertex[i]->position[axis];
            allBelow &= c < box.mins[axis];
            allAbove &= c > box.maxs[axis];
        }
        if (allBelow || allAbove)
            return false;
    }
    if (box.ClassifyToPlane(polyPlane) != zPLANE_SPANNING)
        return false;

    // An edge of the polygon through a face of the box.
    for (int i = 0; i < 3; i++) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        for (int c = 0; c < polyNumVert; c++) {
            const zVEC3& p = vertex[c]->position;
            const zVEC3 edge = vertex[(c + 1) % polyNumVert]->position - p;
            if (edge[i] == 0.0f)
                continue;
            for (const float face : {box.mins[i], box.maxs[i]}) {
                const float t = (face - p[i]) / edge[i];
                if (!(t >= 0.0f && t <= 1.0f))
                    continue;
                const zVEC3 q = p + edge * t;
                if (q[j] >= box.mins[j] && q[j] <= box.maxs[j] && q[k] >= box.mins[k] && q[k] <= box.maxs[k])
                    return true;
            }
        }
    }

    // A diagonal of the box through the polygon.
    const zVEC3& a = box.mins;
    const zVEC3& b = box.maxs;
    const zVEC3 diagonals[4][2] = {
        { zVEC3(a.x, a.y, a.z), zVEC3(b.x, b.y, b.z) },
        { zVEC3(a.x, b.y, a.z), zVEC3(b.x, a.y, b.z) },
        { zVEC3(b.x, a.y, a.z), zVEC3(a.x, b.y, b.z) },
        { zVEC3(a.x, a.y, b.z), zVEC3(b.x, b.y, a.z) },
    };
    for (const auto& diag : diagonals) {
        zVEC3 hit;
        float t;
        if (CheckRayPolyIntersection(diag[0], diag[1] - diag[0], hit, t))
            return true;
    }
    return false;
}

bool zCPolygon::CheckSphereIntersection(const zSPHERE3D& sphere) const
{
    if (sphere.ClassifyToPlane(polyPlane) != zPLANE_ONPLANE)
        return false;
    zVEC3 hit;
    float t;
    if (CheckRayPolyIntersection(sphere.center, polyPlane.normal * (-2.0f * sphere.radius), hit, t))
        return true;
    for (int i = 0; i < polyNumVert; i++) {
        const zVEC3& p = vertex[i]->position;
        const zVEC3 edge = vertex[(i + 1) % polyNumVert]->position - p;
        if (edge.LengthSquared() != 0.0f && sphere.IsIntersectingSegment(p, edge))
            return true;
    }
    return false;
}
