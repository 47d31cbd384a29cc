// ============================================================================
//  zBVolume.cpp - bounding volumes and planes: the less frequent operations
// ============================================================================
#include "zBVolume.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
//  zPLANE
// ---------------------------------------------------------------------------
bool zPLANE::IsEqual(const zPLANE& other, float tolerance) const
{
    // Distances are compared as signed numbers, so the same plane facing the other way is not
    // equal. At tolerance 0.01 the normals may differ by a vector up to 0.1 long.
    if (std::fabs(distance - other.distance) > tolerance) return false;
    const zVEC3 d = normal - other.normal;
    return d.LengthSquared() <= tolerance;      // the tolerance itself, not its square
}

// dir spans the whole segment and is not normalised, so t is a fraction of it: normal (0,1,0),
// distance 5, start y 0 and dir y 10 give t = 0.5. hit is written only on success.
bool zPLANE::Intersection(const zVEC3& start, const zVEC3& dir, zVEC3& hit) const
{
    const float denominator = normal * dir;
    if (denominator == 0.0f) return false;      // parallel: never hits, not even when lying in the plane
    const float t = (distance - normal * start) / denominator;
    if (t < 0.0f || t > 1.0f) return false;
    hit = start + dir * t;
    return true;
}

void zPLANE::Calc(const zVEC3& a, const zVEC3& b, const zVEC3& c)
{
    // The winding decides the facing: swapping a and c flips the normal and the sign of the
    // distance.
    normal = (a - b) ^ (c - b);
    normal.Normalize();
    distance = normal * b;
}

void zPLANE::GetUpRight(zVEC3& origin, zVEC3& up, zVEC3& right) const
{
    // The axis the normal leans on most picks the seed for up. A seed along the normal would leave
    // nothing once its normal part is removed.
    const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    int dominant = 0;
    if (ay > ax) dominant = 1;
    if (az > (dominant == 0 ? ax : ay)) dominant = 2;

    up = (dominant == 2) ? zVEC3(1.0f, 0.0f, 0.0f) : zVEC3(0.0f, 0.0f, 1.0f);
    // Taking off the part along the normal lays the seed in the plane. Normal (0.6,0,0.8) has seed
    // (1,0,0), leaving (0.64,0,-0.48), which normalises to (0.8,0,-0.6). This relies on a unit
    // normal.
    up -= normal * (normal * up);
    up.Normalize();
    right = up ^ normal;
    right.Normalize();
    // The point of the plane nearest the world origin, again only for a unit normal.
    origin = normal * distance;
}

// ---------------------------------------------------------------------------
//  zAABB3D: states and growth
// ---------------------------------------------------------------------------
void zAABB3D::InitEmpty()
{
    // With mins above maxs, the first point passes both the lower and the upper test in AddPoint
    // and becomes both corners.
    mins = zVEC3(zBOX_EMPTY_VALUE);
    maxs = zVEC3(-zBOX_EMPTY_VALUE);
}

void zAABB3D::SetMaximum()
{
    // The corners are finite, but maxs - mins overflows to infinity, so measures built on edge
    // lengths do too.
    mins = zVEC3(-zBOX_MAX_VALUE);
    maxs = zVEC3(zBOX_MAX_VALUE);
}

// Component-wise, not by adding the other's corners: an empty (inverted)
// box then leaves this one unchanged.
void zAABB3D::Union(const zAABB3D& o)
{
    for (int i = 0; i < 3; i++) {
        if (o.mins[i] < mins[i]) mins[i] = o.mins[i];
        if (o.maxs[i] > maxs[i]) maxs[i] = o.maxs[i];
    }
}

// Without overlap the result is inverted: 0..1 clipped to 3..4 becomes mins 3, maxs 1.
void zAABB3D::ClipToBBox3D(const zAABB3D& o)
{
    for (int i = 0; i < 3; i++) {
        if (o.mins[i] > mins[i]) mins[i] = o.mins[i];
        if (o.maxs[i] < maxs[i]) maxs[i] = o.maxs[i];
    }
}

void zAABB3D::Scale(float factor)
{
    // Centre and half edge are both taken before either corner changes. An edge 2..6 with factor
    // 0.5 has centre 4 and half 1, giving 3..5. A negative factor inverts a valid box.
    const zVEC3 center = GetCenter();
    const zVEC3 half = (maxs - mins) * (0.5f * factor);
    mins = center - half;
    maxs = center + half;
}

// ---------------------------------------------------------------------------
//  zAABB3D: measures
// ---------------------------------------------------------------------------
float zAABB3D::GetVolume() const
{
    return (maxs.z - mins.z) * (maxs.y - mins.y) * (maxs.x - mins.x);
}

float zAABB3D::GetMinExtent() const
{
    // An inverted axis has a negative edge and wins the search, so the result can be negative.
    const zVEC3 edge = maxs - mins;
    float smallest = edge.x;
    if (edge.y < smallest) smallest = edge.y;
    if (edge.z < smallest) smallest = edge.z;
    return smallest * 0.5f;
}

void zAABB3D::GetSphere3D(zSPHERE3D& sphere) const
{
    // The sphere touches only the closest pair of faces; the box's corners lie outside it. A box
    // of 2 x 4 x 10 gets radius 1.
    sphere.center = GetCenter();
    sphere.radius = GetMinExtent();
}

void zAABB3D::GetCorners(zVEC3 c[8]) const
{
    // Corners 0 and 1 are the two ends of the diagonal. For 2 to 7, the index less one reads as
    // bits x=4, y=2, z=1, a set bit meaning maxs: corner 6 is 101, so maxs.x, mins.y, maxs.z.
    c[0] = zVEC3(mins.x, mins.y, mins.z);
    c[1] = zVEC3(maxs.x, maxs.y, maxs.z);
    c[2] = zVEC3(mins.x, mins.y, maxs.z);
    c[3] = zVEC3(mins.x, maxs.y, mins.z);
    c[4] = zVEC3(mins.x, maxs.y, maxs.z);
    c[5] = zVEC3(maxs.x, mins.y, mins.z);
    c[6] = zVEC3(maxs.x, mins.y, maxs.z);
    c[7] = zVEC3(maxs.x, maxs.y, mins.z);
}

// Each output axis is the translation plus, per input axis, the smaller or
// larger of the two scaled extremes: the tight box around the moved corners.
void zAABB3D::Transform(const zMAT4& m, zAABB3D& out) const
{
    const zVEC3 t = m.GetTranslation();
    zAABB3D r;
    r.mins = t;
    r.maxs = t;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // A negative coefficient swaps the extremes: -2 on the range 1..3 gives a = -2 and b =
            // -6, so b goes to mins. The same sorting turns an inverted box upright, so an empty
            // box does not stay empty.
            const float a = m.v[i][j] * mins[j];
            const float b = m.v[i][j] * maxs[j];
            if (a < b) { r.mins[i] += a; r.maxs[i] += b; }
            else       { r.mins[i] += b; r.maxs[i] += a; }
        }
    }
    out = r;    // via a copy, so that `out` may be this box
}

// ---------------------------------------------------------------------------
//  zAABB3D: segment and ray
// ---------------------------------------------------------------------------
static bool PointInside(const zAABB3D& box, const zVEC3& p)
{
    return p.x >= box.mins.x && p.x <= box.maxs.x &&
           p.y >= box.mins.y && p.y <= box.maxs.y &&
           p.z >= box.mins.z && p.z <= box.maxs.z;
}

bool zAABB3D::IsSegmentInside(const zVEC3& start, const zVEC3& end) const
{
    // A box is convex, so with both ends inside everything between them is inside too.
    return PointInside(*this, start) && PointInside(*this, end);
}

// Slab test: intersect the ray's parameter ranges inside the three slabs.
bool zAABB3D::TraceRay(const zVEC3& start, const zVEC3& dir, zVEC3& hit) const
{
    float tNear = -FLT_MAX, tFar = FLT_MAX;
    for (int i = 0; i < 3; i++) {
        float nearT, farT;
        // The threshold is absolute, so the length of dir matters as well as its direction.
        if (std::fabs(dir[i]) >= 0.0001f) {
            const float t1 = (mins[i] - start[i]) / dir[i];
            const float t2 = (maxs[i] - start[i]) / dir[i];
            nearT = t1 < t2 ? t1 : t2;
            farT  = t1 < t2 ? t2 : t1;
            // Both faces of this slab lie behind the start.
            if (farT < 0.0f) return false;
        } else {
            // Parallel to this slab: it must start strictly between the faces.
            if (!(mins[i] < start[i] && start[i] < maxs[i])) return false;
            nearT = -FLT_MAX;
            farT  = FLT_MAX;
        }
        // The ray is in the box from its last entry to its first exit. For a box 0..1 on each
        // axis, start (-1,0.5,0.5) and dir (1,0,0), x gives 1..2 and the other axes set no limit,
        // so the hit is at t = 1.
        if (nearT > tNear) tNear = nearT;
        if (farT < tFar)   tFar = farT;
    }
    // One slab is left before another is entered. Equal values pass, so grazing an edge counts.
    if (tFar < tNear) return false;
    const float t = tNear >= 0.0f ? tNear : tFar;   // from inside: the exit point
    hit = start + dir * t;
    return true;
}

// ---------------------------------------------------------------------------
//  zAABB3D: text and binary forms
// ---------------------------------------------------------------------------
zTEXT zAABB3D::GetDescription() const
{
    return zTEXT(mins.x, 8) + " " + zTEXT(mins.y, 8) + " " + zTEXT(mins.z, 8) + " " +
           zTEXT(maxs.x, 8) + " " + zTEXT(maxs.y, 8) + " " + zTEXT(maxs.z, 8);
}

void zAABB3D::SetByDescription(const zTEXT& text)
{
    // GetWord is asked for words 1 to 3 here and 4 to 6 below, matching the order GetDescription
    // writes. atof follows the C locale's decimal point.
    for (int i = 0; i < 3; i++) mins[i] = float(std::atof(text.GetWord(1 + i, " ").c_str()));
    for (int i = 0; i < 3; i++) maxs[i] = float(std::atof(text.GetWord(4 + i, " ").c_str()));
}

static void PutFloatLE(uint8_t* out, float value)
{
    // Shifting the bits out, rather than copying memory, gives the same bytes on any host: 1.0f is
    // 0x3F800000 and is stored as 00 00 80 3F.
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    out[0] = uint8_t(bits);
    out[1] = uint8_t(bits >> 8);
    out[2] = uint8_t(bits >> 16);
    out[3] = uint8_t(bits >> 24);
}

static float GetFloatLE(const uint8_t* in)
{
    // Each byte is widened to unsigned first, since shifting a promoted int by 24 could run into
    // its sign bit.
    const uint32_t bits = uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
    return std::bit_cast<float>(bits);
}

void zAABB3D::GetBinary(uint8_t out[24]) const
{
    // Bytes 0 to 11 hold mins and 12 to 23 maxs; SetByBinary must keep the same offsets.
    for (int i = 0; i < 3; i++) PutFloatLE(out + 4 * i, mins[i]);
    for (int i = 0; i < 3; i++) PutFloatLE(out + 12 + 4 * i, maxs[i]);
}

void zAABB3D::SetByBinary(const uint8_t in[24])
{
    for (int i = 0; i < 3; i++) mins[i] = GetFloatLE(in + 4 * i);
    for (int i = 0; i < 3; i++) maxs[i] = GetFloatLE(in + 12 + 4 * i);
}

// ---------------------------------------------------------------------------
//  zAABB2D
// ---------------------------------------------------------------------------
int zAABB2D::Classify(const zAABB2D& o) const
{
    // Strict comparisons, so a box that only touches from outside goes on to the next test: 1..2
    // against 0..1 is crossing. So is a larger box that encloses this one.
    if (o.maxs.x < mins.x || o.mins.x > maxs.x || o.maxs.y < mins.y || o.mins.y > maxs.y)
        return zBOX2D_OUTSIDE;
    if (o.mins.x < mins.x || o.maxs.x > maxs.x || o.mins.y < mins.y || o.maxs.y > maxs.y)
        return zBOX2D_CROSSING;
    return zBOX2D_INSIDE;
}

void zAABB2D::ClipToBBox2D(const zAABB2D& o)
{
    if (o.mins.x > mins.x) mins.x = o.mins.x;
    if (o.mins.y > mins.y) mins.y = o.mins.y;
    if (o.maxs.x < maxs.x) maxs.x = o.maxs.x;
    if (o.maxs.y < maxs.y) maxs.y = o.maxs.y;
}

// ---------------------------------------------------------------------------
//  zSPHERE3D
// ---------------------------------------------------------------------------
int zSPHERE3D::ClassifyToPlane(const zPLANE& plane) const
{
    // Comparing with the radius needs a true distance, hence a unit normal. A sphere just touching
    // the plane counts as crossing.
    const float e = plane.GetDistanceToPlane(center);
    if (e < -radius) return zPLANE_BEHIND;
    if (e > radius)  return zPLANE_INFRONT;
    return zPLANE_ONPLANE;      // crossing
}

bool zSPHERE3D::IsIntersectingSegment(const zVEC3& start, const zVEC3& dir) const
{
    const zVEC3 w = center - start;
    // g / h is the centre's projection as a fraction of the segment. A zero dir gives g = 0 and
    // takes the start branch, so the division is reached only with h above zero. Start at 0, dir
    // (10,0,0) and centre (4,3,0) give 40 / 100, leaving (0,3,0): a radius of 3 just touches.
    const float g = w * dir;
    zVEC3 diff;
    if (g <= 0.0f) {
        diff = w;                               // nearest point is the start
    } else {
        const float h = dir * dir;
        if (g >= h) diff = w - dir;             // nearest point is the end
        else        diff = w - dir * (g / h);
    }
    return radius * radius >= diff.LengthSquared();
}

// ---------------------------------------------------------------------------
//  zCYLINDER3D
// ---------------------------------------------------------------------------
void zCYLINDER3D::SetByBBox3D(const zAABB3D& box)
{
    center  = box.GetCenter();
    heightY = (box.maxs.y - box.mins.y) * 0.5f;
    // The shortest edge may be the height, so a flat box of 4 x 1 x 4 gets radius 0.5, not 2.
    radius  = box.GetMinExtent();
}

bool zCYLINDER3D::IsIntersecting(const zCYLINDER3D& o) const
{
    if (center.y - heightY > o.center.y + o.heightY) return false;     // entirely above
    if (center.y + heightY < o.center.y - o.heightY) return false;     // entirely below
    const float dx = center.x - o.center.x, dz = center.z - o.center.z;
    // Upright cylinders whose heights overlap meet exactly when their circles in x-z do. Comparing
    // squares avoids a root: radii 1 and 2 with axes 3 apart give 9 >= 9.
    const float r = radius + o.radius;
    return r * r >= dx * dx + dz * dz;
}
