// ============================================================================
//  zAICamera_Tests.cpp - whether a camera position is acceptable: sight
//  lines, the way there, the level around it; sphere pushing
// ============================================================================
#include "zAICamera.h"

#include "cMath.h"
#include "zBSP.h"
#include "zBSP_RayGrid.h"
#include "zCamera.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zVob.h"
#include "zWorld.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kSightFlags = zTRACERAY_OPAQUE_ONLY | zTRACERAY_IGNORE_MODELS;   // 96
constexpr int kPushFlags = zTRACERAY_OPAQUE_ONLY | zTRACERAY_POLY_TEST;        // 48
constexpr int kPushStepLimit = 64;

bool IsWater(const zCPolygon* poly) { return poly->material && poly->material->matGroup == zMAT_GROUP_WATER; }

// A polygon the sphere touches (zCPolygon::CheckSphereIntersection) has a
// point within 1.5 radius of its centre on each axis: the nearest point of
// an edge lies within the radius; the hit along the normal lies at most
// 2 radius |normal| away, and at most the plane's distance (the radius)
// over |normal|, so within the root of 2 radius. Both lie within the
// polygon's corners on the axes of its outline test (the hit inside the
// outline, the edge point on every axis). The slack covers the rounding of
// those sums, a few parts in ten million of the numbers involved.
float SphereReach(float radius, float magnitude) { return radius * 1.5f + 0.01f + magnitude * 1.0e-4f; }

// Whether the packed plane's corners lie so far off the sphere that its
// polygon cannot touch it. Not a number anywhere: kept.
bool SphereMissesPlaneBox(const zTBspRayPlane& plane, const zSPHERE3D& sphere)
{
    for (int a = 0; a < 3; ++a) {
        const float lo = plane.lo[a], hi = plane.hi[a], c = sphere.center[a];
        const float reach = SphereReach(sphere.radius, std::fabs(c) + std::fabs(lo) + std::fabs(hi));
        if (c + reach < lo || c - reach > hi)
            return true;
    }
    return false;
}

// The polygons of a leaf's ray grid filed in the cells over x and z within
// `reach` of `center`, and the wide ones: their indexes in the leaf's list,
// rising, each once. False (and nothing) when the range is not finite.
bool GridPolysNear(const zTBspLeafRayGrid& grid, const zVEC3& center, float reach, std::vector<uint32_t>& out)
{
    out.clear();
    const float x0 = center.x - reach, x1 = center.x + reach, z0 = center.z - reach, z1 = center.z + reach;
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(z0) || !std::isfinite(z1))
        return false;
    // Cells as the grid files corners: clamped to its border cells.
    auto cellOf = [&grid](float v, float origin, int n) {
        const float c = (v - origin) * grid.invCell;
        return c <= 0.0f ? 0 : c >= float(n - 1) ? n - 1 : int(c);
    };
    const int c0 = cellOf(x0, grid.x0, grid.nx), c1 = cellOf(x1, grid.x0, grid.nx);
    const int r0 = cellOf(z0, grid.z0, grid.nz), r1 = cellOf(z1, grid.z0, grid.nz);
    out.assign(grid.wide.begin(), grid.wide.end());
    for (int z = r0; z <= r1; ++z)
        for (int x = c0; x <= c1; ++x) {
            const size_t at = size_t(z) * size_t(grid.nx) + size_t(x);
            out.insert(out.end(), grid.items.begin() + grid.cellStart[at], grid.items.begin() + grid.cellStart[at + 1]);
        }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

// Calls test(poly) for the level polygons in the box `position` ± half, in
// the order GatherPolysInBox lists them, until it returns true; a polygon
// the sphere at `position` of `radius` cannot touch (by an outdoor tree's
// ray grids and packed planes, without fetching the polygon) may be left
// out: the grid files every polygon in the cells over its corners (and
// over its hit box), so every point of it SphereReach names. The world has
// a tree.
template <class Test>
void ForPolysAround(zCWorld* world, const zVEC3& position, float half, float radius, Test&& test)
{
    zAABB3D box;
    box.mins = position - zVEC3(half);
    box.maxs = position + zVEC3(half);
    const zCBspTree& tree = world->bspTree;
    const zCBspRayIndex* index = tree.rayIndex.get();
    const zSPHERE3D sphere{ position, radius };
    const float reach = SphereReach(radius, std::fabs(position.x) + std::fabs(position.z));
    thread_local std::vector<uint32_t> near;
    bool done = false;
    auto visit = [&](const zCBspTreeNodeBase* leaf, const zTBspRayPlane* planes, int i) {
        const zCPolygon* poly = leaf->polyList[i];
        if (planes && planes[i].poly == poly && SphereMissesPlaneBox(planes[i], sphere))
            return;
        if (poly->GetPortalKind() == 0)
            done = test(poly);
    };
    zBspVisitLeafsInBox(tree.GetBoxStart(box), box, [&](const zCBspTreeNodeBase* leaf) {
        if (done || leaf->numPolys <= 0 || !leaf->bbox3D.IsIntersecting(box))
            return;
        const zTBspRayPlane* planes = index ? index->PlanesOf(tree, leaf) : nullptr;
        const zTBspLeafRayGrid* grid = planes && radius >= 0.0f ? index->Find(tree, leaf) : nullptr;
        if (grid && GridPolysNear(*grid, position, reach, near)) {
            for (size_t k = 0; k < near.size() && !done; ++k)
                visit(leaf, planes, int(near[k]));
            return;
        }
        for (int i = 0; i < leaf->numPolys && !done; ++i)
            visit(leaf, planes, i);
    });
}

} // namespace

int zCAICamera::CastRay(const zVEC3& from, const zVEC3& to, zCVob* ignore, int flags, bool counted)
{
    if (counted)
        rayTestCount++;
    return world ? world->RayTestAny(from, to - from, ignore, flags) : 0;
}

int zCAICamera::CastRayIgnoring(const zVEC3& from, const zVEC3& to, zCVob* a, zCVob* b, int flags)
{
    rayTestCount++;
    if (!world)
        return 0;
    zCArray<zCVob*> ignore;
    ignore.Append(a);
    ignore.Append(b);
    return world->RayTestAnyIgnoreList(from, to - from, &ignore, flags);
}

// The hit point moved 15.3 toward `from`, when the hit lies within the mode's ranges.
int zCAICamera::PullInFront(zVEC3& position, const zVEC3& from, const zVEC3& hit)
{
    const float d = (hit - from).Length() * 0.01f;
    if (d < modeRecord.minRange || d > modeRecord.maxRange)
        return 0;
    zVEC3 back = from - hit;
    if (back.LengthSquared() > 0.0f)
        back.Normalize();
    position = hit + back * 15.3f;
    return 1;
}

// A camera at `from` looking at `lookAt` has `point` in front of it and on screen.
bool zCAICamera::SeesOnScreen(const zVEC3& from, const zVEC3& lookAt, const zVEC3& point) const
{
    zVEC3 dir = lookAt - from;
    if (dir.LengthSquared() <= 0.0f)
        return false;
    dir.NormalizeFast();
    const zVEC3 p = cMath::DirToMatrix(from, dir).InverseRigid() * point;
    if (p.z < 0.0f)
        return false;
    if (!renderCamera)
        return true;
    float x, y;
    if (p.z > 0.0f) {
        renderCamera->ProjectToScreen(p, x, y);
        return renderCamera->IsInViewport(x, y);
    }
    return false;
}

// The nearest point of a level polygon in the box `position` ± boxHalf that is
// not water, touches the sphere of `radius` and has `position` in front of it,
// within `radius`. Equal distances: the first polygon found, or the last.
int zCAICamera::NearestWallPoint(const zVEC3& position, float boxHalf, float radius, bool firstWins, zVEC3& contact) const
{
    if (!world || !world->bspTree.GetRoot())
        return 0;
    const zSPHERE3D sphere{ position, radius };
    float best = radius * radius;
    bool found = false;
    ForPolysAround(world, position, boxHalf, radius, [&](const zCPolygon* poly) {
        if (IsWater(poly) || !poly->CheckSphereIntersection(sphere) || poly->polyPlane.ClassifyPoint(position) != 0)
            return false;
        const zVEC3 p = NearestPolyPoint(position, poly);
        const float d2 = (p - position).LengthSquared();
        if (d2 < best || (d2 == best && !(firstWins && found))) {
            best = d2;
            contact = p;
            found = true;
        }
        return false;
    });
    return found ? 1 : 0;
}

int zCAICamera::IsValidCamPos(zVEC3 position, int noPathTest, int usePoints, int screenTest)
{
    return IsValidCamPosAt(position, noPathTest, usePoints, screenTest);
}

// As IsValidCamPos; the sight test may have pulled `position` in front of an obstacle.
int zCAICamera::IsValidCamPosAt(zVEC3& position, int noPathTest, int usePoints, int screenTest)
{
    if (!collisionEnabled || !modeRecord.positionTests)
        return 1;
    auto onScreen = [&](const zVEC3& point) { return SeesOnScreen(position, secondaryFocusPos, point); };
    if (screenTest) {
        if (CastRay(lookAtHitPos, position, target, kSightFlags, true))
            return 0;
        if (!onScreen(lookAtHitPos))
            return 0;
    }
    if (numSecondaryTargets > 0 && !secondaryCheckPause && !meleeStepActive) {
        zCVob* last = targetList.GetNumInArray() > 0 ? targetList[targetList.GetNumInArray() - 1] : nullptr;
        if (CastRayIgnoring(position, secondaryFocusPos, target, last, kSightFlags))
            return 0;
        if (!onScreen(probePoints[1]))
            return 0;
    }
    if (!IsSightFree(position, usePoints))
        return 0;
    if (noPathTest || IsPathFree(position))
        return TouchesGeometry(position) ? 0 : 1;
    return 0;
}

int zCAICamera::IsSightFree(zVEC3& position, int usePoints)
{
    if (!usePoints) {
        if (!CastRay(focusPos, position, target, kSightFlags, true))
            return 1;
        return validityMode ? PullInFront(position, focusPos, world->rayReport.foundIntersection) : 0;
    }
    if (CastRay(probePoints[0], position, target, kSightFlags, true)) {
        if (!validityMode || !PullInFront(position, probePoints[0], world->rayReport.foundIntersection))
            return 0;
    }
    if (CastRay(probePoints[1], position, target, kSightFlags, true))
        return 0;
    return CastRay(probePoints[2], position, target, kSightFlags, true) ? 0 : 1;
}

int zCAICamera::IsPathFree(const zVEC3& position)
{
    if (!modeRecord.positionTests || !camVob)
        return 1;
    return CastRay(position, camVob->GetWorldPosition(), nullptr, kSightFlags, true) ? 0 : 1;
}

int zCAICamera::TouchesGeometry(const zVEC3& position) const
{
    if (!world || !world->bspTree.GetRoot())
        return 0;
    const zSPHERE3D sphere{ position, 15.0f };
    bool touches = false;
    ForPolysAround(world, position, 15.0f * 1.3f, 15.0f, [&](const zCPolygon* poly) {
        touches = !IsWater(poly) && poly->CheckSphereIntersection(sphere);
        return touches;
    });
    return touches ? 1 : 0;
}

int zCAICamera::IsInsideWorld(zVEC3& position)
{
    if (!world || !world->bspTree.GetRoot())
        return 1;
    if (world->bspTree.GetBspTreeMode() != zBSP_MODE_OUTDOOR)
        return world->bspTree.GetRoot()->FindLeaf(position) ? 1 : 0;
    if (!CastRay(focusPos, position, target, kSightFlags, true))
        return 1;
    if (!validityMode)
        return 0;
    return PullInFront(position, focusPos, world->rayReport.foundIntersection);
}

// Moves the sphere toward `origin` until it is clear. The steps are bounded:
// after 64 of them the search counts as failed.
int zCAICamera::PushSphereClear(zVEC3& position, const zVEC3& origin, float radius)
{
    const zVEC3 start = position;
    if (!world || !world->bspTree.GetRoot())
        return 1;
    for (int step = 0; step < kPushStepLimit; step++) {
        zVEC3 contact;
        if (world->RayTestAny(origin, position - origin, target, kPushFlags)) {
            contact = world->rayReport.foundIntersection;
        } else if (!NearestWallPoint(position, 1.4f * radius, radius, false, contact)) {
            return 1;
        }
        // The smaller positive root of |position + f (origin - position) - contact| = radius + 1.
        const zVEC3 d = origin - position;
        const zVEC3 m = position - contact;
        const float r = radius + 1.0f;
        const float a = d * d, b = 2.0f * (m * d), c = m * m - r * r;
        float f = -1.0f;
        const float disc = b * b - 4.0f * a * c;
        if (a > 0.0f && disc >= 0.0f) {
            const float s = std::sqrt(disc);
            const float f0 = (-b - s) / (2.0f * a), f1 = (-b + s) / (2.0f * a);
            f = f0 > 0.0f ? f0 : f1;
        }
        if (!(f >= 0.01f && f <= 0.96f)) {
            position = start;
            return 0;
        }
        position += d * f;
    }
    position = start;
    return 0;
}

zVEC3 zCAICamera::NearestPolyPoint(const zVEC3& point, const zCPolygon* poly)
{
    zVEC3 hit;
    float t;
    if (poly->CheckRayIntersection(point, poly->polyPlane.normal * -1.0e5f, hit, t))
        return hit;
    zVEC3 best = point;
    float bestD = FLT_MAX;
    const int n = poly->polyNumVert;
    for (int i = 0; i < n; i++) {
        const zVEC3 a = poly->vertex[i]->position;
        const zVEC3 b = poly->vertex[(i + 1) % n]->position;
        const zVEC3 e = b - a;
        zVEC3 cand = a;
        const float len2 = e * e;
        if (len2 > 0.0f) {
            const float u = ((point - a) * e) / len2;
            if (u >= 0.0f && u <= 1.0f)
                cand = a + e * u;
        }
        const float d = (cand - point).LengthSquared();
        if (d < bestD) {
            bestD = d;
            best = cand;
        }
    }
    return best;
}

int zCAICamera::NearlyEqual(const zVEC3& a, const zVEC3& b, float tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}
