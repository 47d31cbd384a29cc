// ============================================================================
//  zBVolume.h - bounding volumes and planes
//
//  The small geometric values the engine passes around: the axis-aligned box
//  zAABB3D, the screen box zAABB2D, the sphere zSPHERE3D, the vertical
//  cylinder zCYLINDER3D and the plane zPLANE. Plain values, no ownership, no
//  reports: degenerate input simply runs through the arithmetic. The box and
//  plane tests run thousands of times per frame, so they stay inline and use
//  only comparisons, products and sums.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zString.h"

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct zPLANE;
struct zSPHERE3D;

// ---------------------------------------------------------------------------
//  Classification codes
// ---------------------------------------------------------------------------
enum {
    // A point, box or sphere against a plane (ClassifyPoint, ClassifyToPlane,
    // ClassifyToAxisPlane); a point or sphere is never "crossing", a box
    // never "on the plane".
    zPLANE_INFRONT  = 0,
    zPLANE_BEHIND   = 1,
    zPLANE_ONPLANE  = 2,
    zPLANE_SPANNING = 3,

    // The side masks (GetPlaneSideMask, GetAxisPlaneSideMask): one bit per side touched.
    zPLANE_MASK_FRONT    = 1,
    zPLANE_MASK_BEHIND   = 2,
    zPLANE_MASK_SPANNING = 3,

    // zAABB2D::Classify
    zBOX2D_INSIDE    = 0,   // inside, touching edges included
    zBOX2D_OUTSIDE   = 1,   // entirely beyond one edge
    zBOX2D_CROSSING  = 2,   // sticks out on some side
};

// Sentinels of the box states; the odd bit patterns are the engine's own and
// show up in stored boxes.
constexpr float zBOX_EMPTY_VALUE = std::bit_cast<float>(uint32_t(0x7C23D6FF));    //  3.4028201e36
constexpr float zBOX_MAX_VALUE   = std::bit_cast<float>(uint32_t(0x7F7FFFEE));    // ~3.40282e38

// ---------------------------------------------------------------------------
//  zPLANE - normal . p = distance; signed distance positive in front
// ---------------------------------------------------------------------------
struct zPLANE {
    float       distance;
    zVEC3       normal;                                 // unit length by convention

    float       GetDistanceToPlane(const zVEC3& p) const { return normal * p - distance; }  // signed

    int         ClassifyPoint(const zVEC3& p) const;    // 0 front, 1 behind, 2 on (tolerance 0.001)
    int         ClassifyPointBSPBuild(const zVEC3& p) const;  // the same with tolerance 0.5
    int         GetSignBits() const;                    // bit 0/1/2 set when normal.x/y/z >= 0
    bool        IsEqual(const zPLANE& other, float tolerance) const; // distances and squared normal difference
    bool        IsOpposite(const zPLANE& other) const { return normal * other.normal <= 0.0f; }
    bool        Intersection(const zVEC3& start, const zVEC3& dir, zVEC3& hit) const; // segment start..start+dir, ends included
    void        Calc(const zVEC3& a, const zVEC3& b, const zVEC3& c);   // normal = unit((a-b) ^ (c-b))
    void        GetUpRight(zVEC3& origin, zVEC3& up, zVEC3& right) const; // texture frame on the plane
};

// ---------------------------------------------------------------------------
//  zAABB3D - axis-aligned box; valid when mins <= maxs on every axis
// ---------------------------------------------------------------------------
struct zAABB3D {
    zVEC3       mins;
    zVEC3       maxs;

    // States and growth
    void        InitEmpty();                            // inverted, so the first point or box sets it
    void        SetMaximum();                           // just inside the float range on every axis
    void        AddPoint(const zVEC3& p);
    void        Union(const zAABB3D& other);            // grows to contain the other
    void        ClipToBBox3D(const zAABB3D& other);     // shrinks to the overlap (inverted when none)
    void        Scale(float factor);                    // edges times factor about the centre

    // Measures
    zVEC3       GetCenter() const       { return (mins + maxs) * 0.5f; }
    float       GetVolume() const;                      // negative or zero for inverted boxes
    float       GetMinExtent() const;                   // half the shortest edge
    void        GetSphere3D(zSPHERE3D& sphere) const;   // centre, radius = GetMinExtent (fits inside)
    void        GetCorners(zVEC3 corners[8]) const;     // the engine's fixed corner order
    void        Transform(const zMAT4& m, zAABB3D& out) const; // box enclosing this box moved by m

    // Tests (touching counts as overlap)
    bool        IsIntersecting(const zAABB3D& other) const;
    bool        IsSegmentInside(const zVEC3& start, const zVEC3& end) const;  // both ends inside, faces included
    bool        TraceRay(const zVEC3& start, const zVEC3& dir, zVEC3& hit) const; // unbounded ray; from inside: the exit point

    // Against planes (codes above)
    int         ClassifyToPlane(const zPLANE& plane) const;             // 0 front, 1 behind, 3 crossing
    int         ClassifyToPlaneType(const zPLANE& plane, int signType) const;  // corners by sign type; type > 7 gives 0
    int         GetPlaneSideMask(const zPLANE& plane, int signType) const;     // 1 front, 2 behind, 3; type > 7 gives 1
    int         ClassifyToAxisPlane(float coord, int axis) const;       // 1 when maxs <= coord, 0 when coord <= mins, else 3
    int         GetAxisPlaneSideMask(float coord, int axis) const;      // the same with codes 2, 1, 3

    // Text and binary forms
    zTEXT       GetDescription() const;                 // "mins.x mins.y mins.z maxs.x maxs.y maxs.z", 8 digits
    void        SetByDescription(const zTEXT& text);    // words 1..6 (atof); missing words give 0
    void        GetBinary(uint8_t out[24]) const;       // six little-endian floats, mins then maxs
    void        SetByBinary(const uint8_t in[24]);
};

// ---------------------------------------------------------------------------
//  zAABB2D - screen or view box
// ---------------------------------------------------------------------------
struct zAABB2D {
    zVEC2       mins;
    zVEC2       maxs;

    int         Classify(const zAABB2D& other) const;   // zBOX2D_INSIDE / _OUTSIDE / _CROSSING
    void        ClipToBBox2D(const zAABB2D& other);     // shrinks to the overlap
};

// ---------------------------------------------------------------------------
//  zSPHERE3D
// ---------------------------------------------------------------------------
struct zSPHERE3D {
    zVEC3       center;
    float       radius;

    int         ClassifyToPlane(const zPLANE& plane) const;   // 0 front, 1 behind, 2 crossing
    bool        IsIntersectingSegment(const zVEC3& start, const zVEC3& dir) const; // segment start..start+dir within radius
};

// ---------------------------------------------------------------------------
//  zCYLINDER3D - upright cylinder (radius in x-z, half height along y)
// ---------------------------------------------------------------------------
struct zCYLINDER3D {
    zVEC3       center;
    float       radius;
    float       heightY;                                // half the height

    void        SetByBBox3D(const zAABB3D& box);        // radius = the box's GetMinExtent
    bool        IsIntersecting(const zCYLINDER3D& other) const; // touching counts
};

static_assert(sizeof(zAABB3D) == 24 && offsetof(zAABB3D, maxs) == 12, "zAABB3D: mins then maxs, 24 bytes");
static_assert(sizeof(zAABB2D) == 16, "zAABB2D: mins then maxs");
static_assert(sizeof(zPLANE) == 16 && offsetof(zPLANE, distance) == 0 && offsetof(zPLANE, normal) == 4,
              "zPLANE: distance first, then normal");
static_assert(sizeof(zSPHERE3D) == 16 && sizeof(zCYLINDER3D) == 20, "sphere and cylinder sizes");
static_assert(std::is_trivial_v<zAABB3D> && std::is_trivial_v<zPLANE>, "bounding volumes are plain values");

// ===========================================================================
//  Inline bodies of the per-frame tests
// ===========================================================================
inline int zPLANE::ClassifyPoint(const zVEC3& p) const
{
    const float d = GetDistanceToPlane(p);
    if (d > 0.001f)  return zPLANE_INFRONT;
    if (d < -0.001f) return zPLANE_BEHIND;
    return zPLANE_ONPLANE;
}

inline int zPLANE::ClassifyPointBSPBuild(const zVEC3& p) const
{
    const float d = GetDistanceToPlane(p);
    if (d > 0.5f)  return zPLANE_INFRONT;
    if (d < -0.5f) return zPLANE_BEHIND;
    return zPLANE_ONPLANE;
}

inline int zPLANE::GetSignBits() const
{
    return (normal.x >= 0.0f ? 1 : 0) | (normal.y >= 0.0f ? 2 : 0) | (normal.z >= 0.0f ? 4 : 0);
}

inline void zAABB3D::AddPoint(const zVEC3& p)
{
    if (p.x < mins.x) mins.x = p.x;
    if (p.y < mins.y) mins.y = p.y;
    if (p.z < mins.z) mins.z = p.z;
    if (p.x > maxs.x) maxs.x = p.x;
    if (p.y > maxs.y) maxs.y = p.y;
    if (p.z > maxs.z) maxs.z = p.z;
}

inline bool zAABB3D::IsIntersecting(const zAABB3D& o) const
{
    return !(o.maxs.x < mins.x || o.mins.x > maxs.x ||
             o.maxs.y < mins.y || o.mins.y > maxs.y ||
             o.maxs.z < mins.z || o.mins.z > maxs.z);
}

// Far corner: maxs on the axes where the normal is >= 0; the near corner is
// its opposite. Behind when even the far corner is behind; in front when even
// the near corner is in front or on the plane.
inline int zAABB3D::ClassifyToPlane(const zPLANE& plane) const
{
    return ClassifyToPlaneType(plane, plane.GetSignBits());
}

inline int zAABB3D::ClassifyToPlaneType(const zPLANE& plane, int signType) const
{
    if (unsigned(signType) > 7) return zPLANE_INFRONT;
    const zVEC3 farCorner ((signType & 1) ? maxs.x : mins.x, (signType & 2) ? maxs.y : mins.y, (signType & 4) ? maxs.z : mins.z);
    const zVEC3 nearCorner((signType & 1) ? mins.x : maxs.x, (signType & 2) ? mins.y : maxs.y, (signType & 4) ? mins.z : maxs.z);
    if (plane.normal * farCorner < plane.distance)   return zPLANE_BEHIND;
    if (plane.normal * nearCorner >= plane.distance) return zPLANE_INFRONT;
    return zPLANE_SPANNING;
}

inline int zAABB3D::GetPlaneSideMask(const zPLANE& plane, int signType) const
{
    if (unsigned(signType) > 7) return zPLANE_MASK_FRONT;
    switch (ClassifyToPlaneType(plane, signType)) {
        case zPLANE_INFRONT: return zPLANE_MASK_FRONT;
        case zPLANE_BEHIND:  return zPLANE_MASK_BEHIND;
        default:             return zPLANE_MASK_SPANNING;
    }
}

inline int zAABB3D::ClassifyToAxisPlane(float coord, int axis) const
{
    if (maxs[axis] <= coord) return zPLANE_BEHIND;
    if (coord <= mins[axis]) return zPLANE_INFRONT;
    return zPLANE_SPANNING;
}

inline int zAABB3D::GetAxisPlaneSideMask(float coord, int axis) const
{
    if (maxs[axis] <= coord) return zPLANE_MASK_BEHIND;
    if (coord <= mins[axis]) return zPLANE_MASK_FRONT;
    return zPLANE_MASK_SPANNING;
}
