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
#include <new>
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

struct zTCornerSlot {
    char*           block;                                      // where the polygon's block lies now
    int             first;                                      // where the walk first lists the polygon
    zCPolygon*      poly;
};

struct zTCornerMove {
    char*           from;
    char*           to;
    std::size_t     bytes;
};

// The moves by old address; a pointer into a moved block goes along with it.
class zCCornerMoves {
public:
    std::vector<zTCornerMove> list;

    template <typename T>
    T* Moved(T* pointer) const
    {
        char* at = reinterpret_cast<char*>(pointer);
        auto it = std::upper_bound(list.begin(), list.end(), at,
                                   [](const char* a, const zTCornerMove& m) { return a < m.from; });
        if (it == list.begin())
            return pointer;
        --it;
        if (at >= it->from + it->bytes)
            return pointer;
        return reinterpret_cast<T*>(it->to + (at - it->from));
    }
};

// One pool's blocks: which address each polygon gets, and the contents moved
// there, one cycle of the permutation at a time through one spare block.
void zMoveCornerBlocks(std::vector<zTCornerSlot>& slots, std::size_t bytes, zCCornerMoves& moves)
{
    std::sort(slots.begin(), slots.end(), [](const zTCornerSlot& a, const zTCornerSlot& b) {
        return a.block != b.block ? a.block < b.block : a.first < b.first;
    });
    slots.erase(std::unique(slots.begin(), slots.end(),
                            [](const zTCornerSlot& a, const zTCornerSlot& b) { return a.block == b.block; }),
                slots.end());
    const std::size_t n = slots.size();
    std::vector<uint32_t> byFirst(n);
    for (std::size_t j = 0; j < n; j++)
        byFirst[j] = uint32_t(j);
    std::sort(byFirst.begin(), byFirst.end(), [&](uint32_t a, uint32_t b) { return slots[a].first < slots[b].first; });
    // source[k]: the slot whose contents go to the k-th address.
    const std::vector<uint32_t>& source = byFirst;
    for (std::size_t k = 0; k < n; k++)
        moves.list.push_back({ slots[source[k]].block, slots[k].block, bytes });

    std::vector<char> spare(bytes);
    std::vector<bool> done(n, false);
    for (std::size_t start = 0; start < n; start++) {
        if (done[start])
            continue;
        std::memcpy(spare.data(), slots[start].block, bytes);
        std::size_t at = start;
        while (source[at] != start) {
            std::memcpy(slots[at].block, slots[source[at]].block, bytes);
            done[at] = true;
            at = source[at];
        }
        std::memcpy(slots[at].block, spare.data(), bytes);
        done[at] = true;
    }
}

} // namespace

void zCPolygon::LayOutCornerBlocks(zCPolygon* const* polys, int numPolys, zCPolygon* const* holders, int numHolders)
{
    std::vector<zTCornerSlot> slots[2];                         // triangles, quads
    for (int i = 0; i < numPolys; i++) {
        zCPolygon* poly = polys[i];
        if (poly && poly->vertex && (poly->polyNumVert == 3 || poly->polyNumVert == 4))
            slots[poly->polyNumVert - 3].push_back({ reinterpret_cast<char*>(poly->vertex), i, poly });
    }
    zCCornerMoves moves;
    zMoveCornerBlocks(slots[0], CornerBlockBytes(3), moves);
    zMoveCornerBlocks(slots[1], CornerBlockBytes(4), moves);
    if (moves.list.empty())
        return;
    std::sort(moves.list.begin(), moves.list.end(),
              [](const zTCornerMove& a, const zTCornerMove& b) { return a.from < b.from; });

    // The polygons' own lists; the feature pointers came along with the block
    // and still name the old one.
    for (const std::vector<zTCornerSlot>& group : slots)
        for (const zTCornerSlot& slot : group) {
            zCPolygon* poly = slot.poly;
            poly->vertex = moves.Moved(poly->vertex);
            poly->feature = reinterpret_cast<zCMeshFeature**>(poly->vertex + poly->polyNumVert);
            for (int c = 0; c < poly->polyNumVert; c++)
                poly->feature[c] = moves.Moved(poly->feature[c]);
        }

    // Clipped outlines: a polygon's own lists, a copy's lists (copies share
    // them), or a frame's lists in the clip pools, whose corners may be
    // features of moved blocks. Each polygon and each pool list is mended once.
    std::vector<zCPolygon*> each(holders, holders + std::max(numHolders, 0));
    std::sort(each.begin(), each.end());
    each.erase(std::unique(each.begin(), each.end()), each.end());
    std::unordered_map<zCMeshFeature**, int> mendedLists;
    for (zCPolygon* holder : each) {
        if (!holder)
            continue;
        holder->clipVert = moves.Moved(holder->clipVert);
        zCMeshFeature** const list = moves.Moved(holder->clipFeat);
        if (IsClipPoolList(list)) {
            int& mended = mendedLists[list];
            for (int c = mended; c < std::clamp<int>(holder->numClipVert, 0, MAX_CLIP_VERT); c++)
                list[c] = moves.Moved(list[c]);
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
