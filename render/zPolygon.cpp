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
#include <new>
#include <type_traits>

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
