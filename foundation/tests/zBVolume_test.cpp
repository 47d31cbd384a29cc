// ============================================================================
//  zBVolume_test.cpp - boxes, spheres, cylinders and planes
// ============================================================================
#include "zBVolume.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Stores the corners as given, without sorting them, so the caller must pass each minimum before
// its maximum.
zAABB3D Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    zAABB3D b;
    b.mins = zVEC3(x0, y0, z0);
    b.maxs = zVEC3(x1, y1, z1);
    return b;
}

// The normal is not normalized here. Points p on the plane satisfy normal * p = distance, so a
// positive distance moves the plane along its normal.
zPLANE Plane(const zVEC3& normal, float distance)
{
    zPLANE p;
    p.normal = normal;
    p.distance = distance;
    return p;
}

// The tolerance is absolute and applies to each component separately. It suits results that pass
// through rotations or divisions, where the last bits may differ.
void ExpectVecNear(const zVEC3& a, const zVEC3& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Relies on the vectors' own operator== and adds no tolerance, so the tests use it where the
// expected numbers come out exactly.
void ExpectBoxEq(const zAABB3D& a, const zAABB3D& b)
{
    EXPECT_EQ(a.mins, b.mins);
    EXPECT_EQ(a.maxs, b.maxs);
}

}   // namespace

// ---------------------------------------------------------------------------
//  Box states and measures
// ---------------------------------------------------------------------------
TEST(zAABB3D, EmptyBoxIsSetByTheFirstPointAndNeutralInUnion)
{
    zAABB3D e;
    e.InitEmpty();
    // The two patterns differ only in the sign bit: mins is a huge positive number and maxs the
    // same number negated. Because mins lies above maxs, the first point added replaces both.
    EXPECT_EQ(std::bit_cast<uint32_t>(e.mins.x), 0x7C23D6FFu);
    EXPECT_EQ(std::bit_cast<uint32_t>(e.maxs.z), 0xFC23D6FFu);

    zAABB3D b = e;
    b.AddPoint(zVEC3(1, 2, 3));
    ExpectBoxEq(b, Box(1, 2, 3, 1, 2, 3));
    // Only x min and y max move. The z of 3 equals both existing limits and leaves them alone.
    b.AddPoint(zVEC3(-1, 5, 3));
    ExpectBoxEq(b, Box(-1, 2, 3, 1, 5, 3));

    zAABB3D u = b;
    // The empty box's huge mins and hugely negative maxs lose each min/max comparison, so no
    // special case is needed for the result to stay b.
    u.Union(e);
    ExpectBoxEq(u, b);
    u.Union(Box(0, 0, 0, 2, 2, 2));
    ExpectBoxEq(u, Box(-1, 0, 0, 2, 5, 3));

    zAABB3D c = Box(0, 0, 0, 4, 4, 4);
    // Clipping keeps the larger of the two mins and the smaller of the two maxs on each axis: x
    // becomes 2..4, y 0..1 and z 3..4.
    c.ClipToBBox3D(Box(2, -1, 3, 6, 1, 9));
    ExpectBoxEq(c, Box(2, 0, 3, 4, 1, 4));

    zAABB3D m;
    m.SetMaximum();
    // The signs are the reverse of the empty box: mins is hugely negative and maxs hugely
    // positive, so this box is as good as unbounded. Mixing up the two states would turn "contains
    // nothing" into "contains everything".
    EXPECT_EQ(std::bit_cast<uint32_t>(m.mins.y), 0xFF7FFFEEu);
    EXPECT_EQ(std::bit_cast<uint32_t>(m.maxs.y), 0x7F7FFFEEu);
}

TEST(zAABB3D, MeasuresOfABoxWithEdges248)
{
    const zAABB3D b = Box(0, 0, 0, 2, 4, 8);
    // Extents are half edges: the shortest edge is 2, so the result is 1. The volume uses the full
    // edges, 2 * 4 * 8 = 64.
    EXPECT_EQ(b.GetMinExtent(), 1.0f);
    EXPECT_EQ(b.GetVolume(), 64.0f);
    EXPECT_EQ(b.GetCenter(), zVEC3(1, 2, 4));
    zSPHERE3D s;
    b.GetSphere3D(s);
    EXPECT_EQ(s.center, zVEC3(1, 2, 4));
    // The radius is the smallest half edge, so the sphere fits within the box and does not enclose
    // it. The corners lie sqrt(1 + 4 + 16), about 4.6, from the center.
    EXPECT_EQ(s.radius, 1.0f);

    zAABB3D scaled = b;
    // Scaling works about the center, not the origin. Half edges 1, 2, 4 shrink to 0.5, 1, 2
    // around (1, 2, 4), which gives x 0.5..1.5, y 1..3 and z 2..6.
    scaled.Scale(0.5f);
    ExpectBoxEq(scaled, Box(0.5f, 1, 2, 1.5f, 3, 6));

    zVEC3 c[8];
    // The six limits all differ, so each corner shows which limit it took on each axis. The order
    // is part of the contract: mins, maxs, then the six mixed corners.
    Box(0, 1, 2, 10, 11, 12).GetCorners(c);
    const zVEC3 expected[8] = { zVEC3(0, 1, 2),  zVEC3(10, 11, 12), zVEC3(0, 1, 12),  zVEC3(0, 11, 2),
                                zVEC3(0, 11, 12), zVEC3(10, 1, 2),  zVEC3(10, 1, 12), zVEC3(10, 11, 2) };
    for (int i = 0; i < 8; i++) EXPECT_EQ(c[i], expected[i]) << "corner " << i;
}

TEST(zAABB3D, TransformEnclosesTheMovedCorners)
{
    // The axis has unit length (0.2304 + 0.36 + 0.4096 = 1) and is not aligned with x, y or z.
    // With the uneven scale, each output limit then depends on several input axes.
    zMAT4 m = zMAT4::MakeRotationDeg(zVEC3(0.48f, 0.6f, 0.64f), 50);
    m.PostScale(zVEC3(1, 2, 0.5f));
    m.SetTranslation(zVEC3(5, -3, 1));
    const zAABB3D box = Box(-1, 0, 2, 3, 1, 6);

    // The reference result is built the long way, by moving all eight corners and collecting them.
    // It must start empty, or the origin or stale values could widen it.
    zAABB3D around;
    around.InitEmpty();
    zVEC3 c[8];
    box.GetCorners(c);
    for (const zVEC3& p : c) around.AddPoint(m * p);

    zAABB3D t;
    box.Transform(m, t);
    ExpectVecNear(t.mins, around.mins);
    ExpectVecNear(t.maxs, around.maxs);

    zAABB3D self = box;                         // the output may be the box itself
    // With the output aliased to the input, Transform must not overwrite a limit it still has to
    // read. The shift uses whole numbers, so the result can be compared without a tolerance.
    self.Transform(zMAT4::MakeTranslation(zVEC3(1, 1, 1)), self);
    ExpectBoxEq(self, Box(0, 1, 3, 4, 2, 7));
}

TEST(zAABB3D, TextAndBinaryForms)
{
    const zAABB3D b = Box(1, -2.5f, 0.25f, 100, 3, 4);
    // The text holds the three mins and then the three maxs, separated by spaces. Whole numbers
    // keep a trailing dot. These values survive the round trip below exactly.
    EXPECT_EQ(b.GetDescription(), "1. -2.5 0.25 100. 3. 4.");
    zAABB3D r;
    r.SetByDescription(b.GetDescription());
    ExpectBoxEq(r, b);
    r.SetByDescription("7 8");
    ExpectBoxEq(r, Box(7, 8, 0, 0, 0, 0));      // missing words give 0

    // Six 4-byte floats make 24 bytes, with mins at offset 0 and maxs at offset 12. Checking raw
    // bytes as well as the round trip catches a layout change made in both the writer and the
    // reader.
    uint8_t bytes[24];
    b.GetBinary(bytes);
    const uint8_t minsX[4] = { 0x00, 0x00, 0x80, 0x3F };   // 1.0f, little-endian
    EXPECT_EQ(std::memcmp(bytes, minsX, 4), 0);
    const uint8_t maxsX[4] = { 0x00, 0x00, 0xC8, 0x42 };   // 100.0f
    EXPECT_EQ(std::memcmp(bytes + 12, maxsX, 4), 0);
    zAABB3D back;
    back.SetByBinary(bytes);
    ExpectBoxEq(back, b);
}

// ---------------------------------------------------------------------------
//  Box tests
// ---------------------------------------------------------------------------
TEST(zAABB3D, IntersectionAndSegmentsCountTouching)
{
    const zAABB3D a = Box(0, 0, 0, 1, 1, 1);
    const struct { zAABB3D b; bool hit; } cases[] = {
        { Box(1, 0, 0, 2, 1, 1),          true  },      // shared face
        { Box(1, 1, 1, 2, 2, 2),          true  },      // shared corner
        { Box(0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f), true },
        { Box(1.01f, 0, 0, 2, 1, 1),      false },
        { Box(0, 0, -3, 1, 1, -0.5f),     false },
    };
    // Each pair is tested both ways round, since overlap must not depend on which box makes the
    // call.
    for (const auto& c : cases) {
        EXPECT_EQ(a.IsIntersecting(c.b), c.hit) << c.b.GetDescription();
        EXPECT_EQ(c.b.IsIntersecting(a), c.hit) << c.b.GetDescription();
    }
    EXPECT_TRUE(a.IsSegmentInside(zVEC3(0, 0, 0), zVEC3(1, 0, 0)));     // along an edge of a face
    // The second argument is the end point, not a direction: as a direction it would lead to (0.7,
    // 1.4, 2), outside the box. Here both ends lie on the top face z = 1.
    EXPECT_TRUE(a.IsSegmentInside(zVEC3(0.5f, 0.5f, 1), zVEC3(0.2f, 0.9f, 1)));
    // The start is inside, but the end passes z = 1 by 0.01, and one end outside is enough to
    // fail.
    EXPECT_FALSE(a.IsSegmentInside(zVEC3(0.5f, 0.5f, 0.5f), zVEC3(0.5f, 0.5f, 1.01f)));
}

TEST(zAABB3D, ClassifyToPlaneAndItsSignTypeVariants)
{
    const zVEC3 up(0, 1, 0);
    // The two sides are not symmetric. A box whose lowest corner touches the plane is in front,
    // but one whose highest corner touches it is spanning; behind needs the whole box strictly
    // below. For the slanted plane, box 2..3 has its largest dot product at mins, -1.2 - 1.6 =
    // -2.8, which is below -1 and so behind.
    const struct { zAABB3D box; zPLANE plane; int code; } cases[] = {
        { Box(0, 0, 0, 1, 1, 1),   Plane(up, 0),  zPLANE_INFRONT  },   // lowest corner on the plane
        { Box(0, -1, 0, 1, 0, 1),  Plane(up, 0),  zPLANE_SPANNING },   // highest corner on it
        { Box(0, -2, 0, 1, -1, 1), Plane(up, 0),  zPLANE_BEHIND   },
        { Box(0, -1, 0, 1, 1, 1),  Plane(up, 0),  zPLANE_SPANNING },
        { Box(2, 2, 2, 3, 3, 3),   Plane(zVEC3(-0.6f, 0, -0.8f), -1.0f), zPLANE_BEHIND },
        { Box(-3, 0, -3, -2, 1, -2), Plane(zVEC3(-0.6f, 0, -0.8f), -1.0f), zPLANE_INFRONT },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box.GetDescription());
        EXPECT_EQ(c.box.ClassifyToPlane(c.plane), c.code);
        EXPECT_EQ(c.box.ClassifyToPlaneType(c.plane, c.plane.GetSignBits()), c.code);
        const int mask = c.code == zPLANE_INFRONT ? zPLANE_MASK_FRONT
                       : c.code == zPLANE_BEHIND  ? zPLANE_MASK_BEHIND : zPLANE_MASK_SPANNING;
        EXPECT_EQ(c.box.GetPlaneSideMask(c.plane, c.plane.GetSignBits()), mask);
    }

    // Every octant of normals: the sign-type variant agrees with the plain test.
    const zAABB3D box = Box(-1, 0.5f, -2, 1, 2, 0.25f);
    // Bits 0, 1 and 2 of the type stand for x, y and z, and a set bit means that component is not
    // negative. The type tells which box corners are nearest and farthest along the normal.
    for (int type = 0; type < 8; type++) {
        const zVEC3 n((type & 1) ? 0.6f : -0.6f, (type & 2) ? 0.48f : -0.48f, (type & 4) ? 0.64f : -0.64f);
        // Over the eight normals the box's dot products stay within -2.84..2.84, so -3 and 3 give
        // a clear front and behind each time. The middle distances produce spanning results and
        // near misses.
        for (float d : { -3.0f, -0.5f, 0.0f, 0.7f, 3.0f }) {
            const zPLANE p = Plane(n, d);
            // An assert, because comparing the two variants below means nothing if the type does
            // not match the normal.
            ASSERT_EQ(p.GetSignBits(), type);
            EXPECT_EQ(box.ClassifyToPlaneType(p, type), box.ClassifyToPlane(p)) << type << " " << d;
        }
    }
    // A type of 8 is outside 0..7 and gives the front result, although this box tops out at y = 2,
    // far below the plane at 100. Callers need to pass the plane's own sign bits.
    EXPECT_EQ(box.ClassifyToPlaneType(Plane(up, 100), 8), zPLANE_INFRONT);
    EXPECT_EQ(box.GetPlaneSideMask(Plane(up, 100), 8), zPLANE_MASK_FRONT);
}

TEST(zAABB3D, ClassifyToAxisPlaneAtTheBoxFaces)
{
    // The axes have separate ranges, so reading the wrong one shows up: 10.5 spans on y, but would
    // be behind on x and in front on z. Unlike ClassifyToPlane, a plane touching the maximum gives
    // behind, not spanning.
    const zAABB3D b = Box(0, 10, 20, 1, 11, 21);
    const struct { float coord; int axis, code, mask; } cases[] = {
        { 10.0f, 1, zPLANE_INFRONT,  zPLANE_MASK_FRONT },     // equal to the minimum
        { 11.0f, 1, zPLANE_BEHIND,   zPLANE_MASK_BEHIND },    // equal to the maximum
        { 10.5f, 1, zPLANE_SPANNING, zPLANE_MASK_SPANNING },
        { -5.0f, 0, zPLANE_INFRONT,  zPLANE_MASK_FRONT },
        { 99.0f, 2, zPLANE_BEHIND,   zPLANE_MASK_BEHIND },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b.ClassifyToAxisPlane(c.coord, c.axis), c.code) << c.coord;
        EXPECT_EQ(b.GetAxisPlaneSideMask(c.coord, c.axis), c.mask) << c.coord;
    }
}

TEST(zAABB3D, TraceRaySlabTest)
{
    const zAABB3D b = Box(0, 0, 0, 2, 2, 2);
    // The direction sets only the heading: in the third row y falls from 5 to 2 at 0.01 per unit,
    // t = 300, and still hits. The last row misses because the ray leaves the y slab at t = 0.5,
    // before it enters the x slab at t = 3. A ray parallel to a slab and starting on its face
    // plane also counts as a miss.
    const struct { const char* name; zVEC3 start, dir; bool hit; zVEC3 at; } cases[] = {
        { "from outside: the entry point",     zVEC3(-3, 1, 1),  zVEC3(1, 0, 0),    true,  zVEC3(0, 1, 1) },
        { "from inside: the exit point",       zVEC3(1, 1, 1),   zVEC3(0, 0, 0.5f), true,  zVEC3(1, 1, 2) },
        { "ray length does not matter",        zVEC3(1, 5, 1),   zVEC3(0, -0.01f, 0), true, zVEC3(1, 2, 1) },
        { "diagonal through a corner region",  zVEC3(-1, -1, 1), zVEC3(1, 1, 0),    true,  zVEC3(0, 0, 1) },
        { "parallel, starting on a face plane", zVEC3(-3, 0, 1), zVEC3(1, 0, 0),    false, zVEC3(0, 0, 0) },
        { "parallel, outside the slab",        zVEC3(-3, 3, 1),  zVEC3(1, 0, 0),    false, zVEC3(0, 0, 0) },
        { "pointing away",                     zVEC3(-3, 1, 1),  zVEC3(-1, 0, 0),   false, zVEC3(0, 0, 0) },
        { "passing beside the box",            zVEC3(-3, 1, 1),  zVEC3(1, 2, 0),    false, zVEC3(0, 0, 0) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker value that no expected hit uses, so the miss rows can prove that the output
        // stays untouched.
        zVEC3 hit(-99.0f);
        EXPECT_EQ(b.TraceRay(c.start, c.dir, hit), c.hit);
        if (c.hit) ExpectVecNear(hit, c.at);
        else       EXPECT_EQ(hit, zVEC3(-99.0f));
    }
}

// ---------------------------------------------------------------------------
//  Planes
// ---------------------------------------------------------------------------
TEST(zPLANE, ClassifyPointTolerances)
{
    // With this normal and distance 0, a point's signed distance is simply its z; the 7 and -3
    // play no part. The normal test allows 0.001 either side and the BSP build test 0.5, both
    // limits included.
    const zPLANE p = Plane(zVEC3(0, 0, 1), 0);
    const struct { float z; int code, bspCode; } cases[] = {
        { 0.001f,   zPLANE_ONPLANE, zPLANE_ONPLANE },
        { 0.0011f,  zPLANE_INFRONT, zPLANE_ONPLANE },
        { -0.001f,  zPLANE_ONPLANE, zPLANE_ONPLANE },
        { -0.0011f, zPLANE_BEHIND,  zPLANE_ONPLANE },
        { 0.5f,     zPLANE_INFRONT, zPLANE_ONPLANE },
        { 0.51f,    zPLANE_INFRONT, zPLANE_INFRONT },
        { -0.51f,   zPLANE_BEHIND,  zPLANE_BEHIND },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p.ClassifyPoint(zVEC3(7, -3, c.z)), c.code) << c.z;
        EXPECT_EQ(p.ClassifyPointBSPBuild(zVEC3(7, -3, c.z)), c.bspCode) << c.z;
    }
    EXPECT_EQ(Plane(zVEC3(0, 0, 0), 0).ClassifyPoint(zVEC3(5, 5, 5)), zPLANE_ONPLANE);  // zero normal
}

TEST(zPLANE, SegmentIntersectionIncludesTheEnds)
{
    const zPLANE p = Plane(zVEC3(0, 1, 0), 2);
    // The direction is a full segment here, so its length counts, unlike in TraceRay: t = (2 -
    // start.y) / dir.y must lie in 0..1. The third row gives -2 / -4 = 0.5, the fourth 2 / 1.9,
    // just over 1. A parallel segment misses even when it lies in the plane.
    const struct { zVEC3 start, dir; bool hit; zVEC3 at; } cases[] = {
        { zVEC3(1, 0, 1), zVEC3(0, 2, 0),  true,  zVEC3(1, 2, 1) },   // ends exactly on it (t = 1)
        { zVEC3(1, 2, 1), zVEC3(3, 5, 0),  true,  zVEC3(1, 2, 1) },   // starts on it (t = 0)
        { zVEC3(0, 4, 0), zVEC3(4, -4, 0), true,  zVEC3(2, 2, 0) },
        { zVEC3(1, 0, 1), zVEC3(0, 1.9f, 0), false, zVEC3(0) },        // too short
        { zVEC3(1, 2, 1), zVEC3(5, 0, 0),  false, zVEC3(0) },          // in the plane, parallel
        { zVEC3(1, 3, 1), zVEC3(0, 1, 0),  false, zVEC3(0) },          // moving away
    };
    for (const auto& c : cases) {
        zVEC3 hit(0);
        EXPECT_EQ(p.Intersection(c.start, c.dir, hit), c.hit) << c.start.ToString() << c.dir.ToString();
        ExpectVecNear(hit, c.at);
    }
}

TEST(zPLANE, CalcComparisonAndTextureFrame)
{
    zPLANE p;
    // The order of the points decides which way the normal faces; swapping the first and last
    // would flip it. The distance is the normal times a point on the plane, here 5.
    p.Calc(zVEC3(1, 0, 5), zVEC3(0, 0, 5), zVEC3(0, 1, 5));   // (a - b) ^ (c - b) = x ^ y
    ExpectVecNear(p.normal, zVEC3(0, 0, 1));
    EXPECT_FLOAT_EQ(p.distance, 5.0f);
    // Zero components count as not negative, so (0, 0, 1) sets all three bits: 1 + 2 + 4 = 7.
    EXPECT_EQ(p.GetSignBits(), 7);
    EXPECT_EQ(Plane(zVEC3(-1, 0, -0.0f), 0).GetSignBits(), 6);      // -0 counts as >= 0

    EXPECT_TRUE(p.IsEqual(Plane(zVEC3(0, 0.1f, 1), 5.05f), 0.1f));   // squared normal difference 0.01
    // The squared normal difference is 0.16, above the 0.1 limit. In the next line the normals
    // match, but the distances differ by 0.2.
    EXPECT_FALSE(p.IsEqual(Plane(zVEC3(0, 0.4f, 1), 5.0f), 0.1f));
    EXPECT_FALSE(p.IsEqual(Plane(zVEC3(0, 0, 1), 5.2f), 0.1f));
    // The test is whether the dot product of the normals is zero or less. The distances, 5 and 0,
    // do not matter, and the last case fails with a dot product of 0.8.
    EXPECT_TRUE(p.IsOpposite(Plane(zVEC3(0, 0, -1), 0)));
    EXPECT_TRUE(p.IsOpposite(Plane(zVEC3(1, 0, 0), 0)));             // perpendicular counts
    EXPECT_FALSE(p.IsOpposite(Plane(zVEC3(0, 0.6f, 0.8f), 0)));

    // In each row right equals up ^ normal, and the origin is the normal times the distance, which
    // is the plane's point nearest the world origin.
    const struct { zVEC3 normal; float distance; zVEC3 up, right; } frames[] = {
        { zVEC3(0, 1, 0), 2, zVEC3(0, 0, 1), zVEC3(-1, 0, 0) },      // floor: up is world z
        { zVEC3(0, 0, 1), 3, zVEC3(1, 0, 0), zVEC3(0, -1, 0) },      // wall facing z: up is world x
        { zVEC3(1, 0, 0), 1, zVEC3(0, 0, 1), zVEC3(0, 1, 0) },
    };
    for (const auto& f : frames) {
        zVEC3 origin, up, right;
        Plane(f.normal, f.distance).GetUpRight(origin, up, right);
        ExpectVecNear(origin, f.normal * f.distance);
        ExpectVecNear(up, f.up);
        ExpectVecNear(right, f.right);
    }
    zVEC3 origin, up, right;
    // A slanted normal shows that up is really made perpendicular to the plane; for the
    // axis-aligned normals above, a fixed world axis would already pass.
    zVEC3 n(0.3f, -0.8f, 0.5f);
    n.Normalize();
    Plane(n, 1).GetUpRight(origin, up, right);
    EXPECT_NEAR(up * n, 0, 1e-6f);
    EXPECT_NEAR(right * n, 0, 1e-6f);
    EXPECT_NEAR(right * up, 0, 1e-6f);
}

// ---------------------------------------------------------------------------
//  2D box, sphere, cylinder
// ---------------------------------------------------------------------------
TEST(zAABB2D, ClassifyAndClip)
{
    zAABB2D screen{ zVEC2(0, 0), zVEC2(640, 480) };
    // A box that encloses the whole screen is crossing, not inside: inside means the other box
    // lies within this one.
    const struct { zAABB2D other; int code; } cases[] = {
        { { zVEC2(10, 10), zVEC2(20, 20) },     zBOX2D_INSIDE },
        { { zVEC2(0, 0), zVEC2(640, 480) },     zBOX2D_INSIDE },       // touching edges
        { { zVEC2(600, 10), zVEC2(700, 20) },   zBOX2D_CROSSING },
        { { zVEC2(-10, -10), zVEC2(700, 500) }, zBOX2D_CROSSING },
        { { zVEC2(641, 10), zVEC2(700, 20) },   zBOX2D_OUTSIDE },
        { { zVEC2(10, -50), zVEC2(20, -1) },    zBOX2D_OUTSIDE },
    };
    for (const auto& c : cases)
        EXPECT_EQ(screen.Classify(c.other), c.code) << c.other.mins.GetString() << " " << c.other.maxs.GetString();
    // This changes screen itself, so it has to come after the classification loop. The mins become
    // (0, 100) and the maxs (320, 480).
    screen.ClipToBBox2D({ zVEC2(-10, 100), zVEC2(320, 900) });
    EXPECT_EQ(screen.mins.GetString(), "0. 100.");
    EXPECT_EQ(screen.maxs.GetString(), "320. 480.");
}

TEST(zSPHERE3D, PlaneAndSegmentTests)
{
    // The center is at height 5, so the signed distances to the three planes are 1.1, 1 and -1.1.
    // Only a distance beyond the radius counts as clear of the plane.
    const zSPHERE3D s{ zVEC3(0, 5, 0), 1 };
    const zVEC3 up(0, 1, 0);
    EXPECT_EQ(s.ClassifyToPlane(Plane(up, 3.9f)), zPLANE_INFRONT);
    EXPECT_EQ(s.ClassifyToPlane(Plane(up, 4.0f)), zPLANE_ONPLANE);     // touching: crossing
    EXPECT_EQ(s.ClassifyToPlane(Plane(up, 6.1f)), zPLANE_BEHIND);

    // The second vector runs from start to end, and the nearest point is kept within the segment.
    // The second row comes nearest at (0, 6, 0), exactly one radius away, and hits. In the fourth
    // the line would pass the center only before the start, so the start's distance of 2 decides.
    const struct { zVEC3 start, dir; bool hit; } cases[] = {
        { zVEC3(-5, 5, 0), zVEC3(10, 0, 0), true  },   // straight through
        { zVEC3(-5, 6, 0), zVEC3(10, 0, 0), true  },   // grazing at the radius
        { zVEC3(-5, 6.1f, 0), zVEC3(10, 0, 0), false },
        { zVEC3(0, 7, 0), zVEC3(0, 3, 0),   false },   // moving away: the start is nearest
        { zVEC3(0, 8, 0), zVEC3(0, 1.9f, 0), false },  // stops short: the end is nearest
        { zVEC3(0, 8, 0), zVEC3(0, -2, 0),  true  },   // ends on the surface
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.IsIntersectingSegment(c.start, c.dir), c.hit) << c.start.ToString() << c.dir.ToString();
}

TEST(zCYLINDER3D, FromBoxAndOverlap)
{
    zCYLINDER3D c;
    // heightY is half the full height, 10 / 2 = 5. The radius of 1 is half the shorter ground
    // edge, so the longer z edge and the box corners stick out of the cylinder.
    c.SetByBBox3D(Box(0, 0, 0, 2, 10, 4));
    EXPECT_EQ(c.center, zVEC3(1, 5, 2));
    EXPECT_EQ(c.heightY, 5.0f);
    EXPECT_EQ(c.radius, 1.0f);

    const zCYLINDER3D a{ zVEC3(0, 0, 0), 1, 1 };
    // The values after the center are the radius and the half height. Overlap needs the ground
    // distance to be within the sum of the radii and the y distance within the sum of the half
    // heights, limits included: 3 against 1 + 2 hits, 3 against 1 + 1.9 misses.
    const struct { zCYLINDER3D b; bool hit; } cases[] = {
        { { zVEC3(1, 0, 1), 1, 1 },   true  },
        { { zVEC3(3, 0, 0), 2, 1 },   true  },      // rims touch
        { { zVEC3(3, 0, 0), 1.9f, 1 }, false },
        { { zVEC3(0, 2, 0), 1, 1 },   true  },      // stacked: bottom on top
        { { zVEC3(0, 2.1f, 0), 1, 1 }, false },
        { { zVEC3(0, -2.1f, 0), 1, 1 }, false },
    };
    for (const auto& k : cases) {
        EXPECT_EQ(a.IsIntersecting(k.b), k.hit) << k.b.center.ToString();
        EXPECT_EQ(k.b.IsIntersecting(a), k.hit) << k.b.center.ToString();
    }
}
