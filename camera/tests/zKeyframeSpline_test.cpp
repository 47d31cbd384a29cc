// ============================================================================
//  zKeyframeSpline_test.cpp - segments, sampling by time and distance, poses,
//  bad keys and the debug drawing of the key-frame spline
// ============================================================================
#include "zKeyframeSpline.h"

#include "../../render/tests/zCameraTestKit.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Keys owned by the test; the spline holds pointers to them.
struct zTKeys {
    std::vector<zTSplineKey> keys;
    std::vector<zTSplineKey*> ptrs;

    // Returns the fixture itself so that calls chain. Adding a key can move the vector's storage,
    // so add them all before List is called; pointers handed out earlier would dangle.
    zTKeys& Add(float time, const zVEC3& p, float tension = 0.0f, float continuity = 0.0f, float bias = 0.0f)
    {
        keys.push_back(zTSplineKey{ time, p, zQUAT(0.0f, 0.0f, 0.0f, 1.0f), tension, continuity, bias });
        return *this;
    }
    // Builds the pointer list afresh on each call from the present addresses of the keys. The
    // fixture has to outlive the spline, since both the keys and the list live in it.
    zTSplineKey** List()
    {
        ptrs.clear();
        for (zTSplineKey& k : keys)
            ptrs.push_back(&k);
        return ptrs.data();
    }
    int Count() const { return int(keys.size()); }
};

// The tolerance is inclusive, so 0 asks for an exact match, and a NaN distance compares false and
// fails the check.
bool Near(const zVEC3& a, const zVEC3& b, float tol) { return (a - b).Length() <= tol; }

// A hand-written Catmull-Rom point between p1 and p2.
zVEC3 CatmullRom(const zVEC3& p0, const zVEC3& p1, const zVEC3& p2, const zVEC3& p3, float s)
{
    // The polynomial gives p1 at s = 0. At s = 1 the terms inside the bracket add up to twice p2,
    // and the closing half makes that p2.
    const float s2 = s * s, s3 = s2 * s;
    return (p1 * 2.0f + (p2 - p0) * s + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * s2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * s3) * 0.5f;
}

// Arc length of a segment by a dense polyline in double precision.
double DenseLength(const zTSplineSegment& seg, int steps = 100000)
{
    // The positions are floats, but squares and sum are kept in double, so adding 100000 tiny
    // chords does not lose them against the growing total.
    double sum = 0.0;
    zVEC3 prev = seg.GetPosition(0.0f);
    for (int i = 1; i <= steps; i++) {
        // The parameter is worked out from i each time instead of being stepped, so no rounding
        // error builds up and the last point lies at exactly s = 1.
        const zVEC3 p = seg.GetPosition(float(double(i) / steps));
        const zVEC3 d = p - prev;
        sum += std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        prev = p;
    }
    return sum;
}

// Six keys give three segments, because the first and last key only shape the tangents. The path
// therefore runs from key 1 to key 4, in times 1 to 4.
TEST(zKeyframeSplineTest, CatmullRomThroughTheInnerKeysWithEqualSpacing)
{
    zTKeys k;
    const zVEC3 p[6] = { zVEC3(0, 0, 0), zVEC3(1, 0, 0), zVEC3(2, 1, 0), zVEC3(3, 1, 1), zVEC3(3, 2, 2), zVEC3(4, 2, 2) };
    for (int i = 0; i < 6; i++)
        k.Add(float(i), p[i]);
    zCKeyframeSpline spline(k.Count(), k.List());
    ASSERT_EQ(spline.GetNumSegments(), 3);
    EXPECT_FLOAT_EQ(spline.GetStartTime(), 1.0f);
    EXPECT_FLOAT_EQ(spline.GetEndTime(), 4.0f);
    for (int i = 0; i < 3; i++) {
        // Segment i joins keys i + 1 and i + 2 and draws on keys i to i + 3. For i = 0 the start
        // tangent is half of (2, 1, 0), that is (1, 0.5, 0).
        const zTSplineSegment& seg = spline.GetSegments()[i];
        // g = f = 1: the tangents are half the neighbours' difference.
        EXPECT_TRUE(Near(seg.a1, (p[i + 2] - p[i]) * 0.5f, 1e-5f)) << i;
        for (float s : { 0.0f, 0.3f, 0.75f, 1.0f })
            EXPECT_TRUE(Near(seg.GetPosition(s), CatmullRom(p[i], p[i + 1], p[i + 2], p[i + 3], s), 1e-5f)) << i << s;
        EXPECT_FLOAT_EQ(seg.duration, 1.0f);
    }
}

TEST(zKeyframeSplineTest, UnequalSpacingScalesTheTangentsAndTensionOneFlattensThem)
{
    zTKeys k;
    k.Add(0, zVEC3(0, 0, 0)).Add(1, zVEC3(1, 0, 0)).Add(3, zVEC3(2, 0, 0)).Add(4, zVEC3(3, 0, 0));
    zCKeyframeSpline spline(k.Count(), k.List());
    ASSERT_EQ(spline.GetNumSegments(), 1);                      // four keys: the second to the third
    const zTSplineSegment& seg = spline.GetSegments()[0];
    // The key intervals are 1, 2 and 1. The segment's own interval of 2 is doubled and divided by
    // the sum with its neighbour, 2 x 2 / (1 + 2) = 4/3; half the neighbours' difference is 1
    // along x at both keys, so both tangents are 4/3.
    const float g = 2.0f * 2.0f / 3.0f, f = 2.0f * 2.0f / 3.0f;
    EXPECT_TRUE(Near(seg.a1, zVEC3(g, 0, 0), 1e-6f));
    // The cubic's derivative a1 + 2 a2 s + 3 a3 s^2, taken at s = 1.
    EXPECT_TRUE(Near(seg.a1 + seg.a2 * 2.0f + seg.a3 * 3.0f, zVEC3(f, 0, 0), 1e-5f));   // incoming tangent at k2
    EXPECT_TRUE(Near(seg.GetPosition(0.0f), zVEC3(1, 0, 0), 0.0f));
    EXPECT_TRUE(Near(seg.GetPosition(1.0f), zVEC3(2, 0, 0), 1e-6f));

    // The keys are changed in place behind the spline's pointers, and the segments take up the new
    // tension when Rebuild is called. Both keys are changed because key 1 sets the outgoing
    // tangent and key 2 the incoming one.
    k.keys[1].tension = 1.0f;
    k.keys[2].tension = 1.0f;
    spline.Rebuild();
    // Fetched again after the rebuild rather than relying on the earlier reference into the old
    // segments.
    const zTSplineSegment& flat = spline.GetSegments()[0];
    EXPECT_TRUE(Near(flat.a1, zVEC3(0.0f), 0.0f));
    EXPECT_TRUE(Near(flat.GetDerivative(1.0f), zVEC3(0.0f), 1e-6f));
}

// With keys every half second from 0 to 2.5, the path covers times 0.5 to 2.0. Sampling outside it
// still succeeds and gives the position of key 1 or key 4.
TEST(zKeyframeSplineTest, TimesOutsideThePathClampToItsInnerEndsAndSetTheCursor)
{
    zTKeys k;
    for (int i = 0; i < 6; i++)
        k.Add(float(i) * 0.5f, zVEC3(float(i) * 10.0f, float(i % 2), 0));
    zCKeyframeSpline spline(k.Count(), k.List());
    zVEC3 p;
    ASSERT_TRUE(spline.GetPositionAtTime(-5.0f, p));
    EXPECT_TRUE(Near(p, k.keys[1].position, 1e-6f));
    EXPECT_EQ(spline.GetCursor(), 0);
    ASSERT_TRUE(spline.GetPositionAtTime(9.0f, p));
    EXPECT_TRUE(Near(p, k.keys[4].position, 1e-5f));
    EXPECT_EQ(spline.GetCursor(), 3 + 2);                       // s = 1 in the last segment
    // Segment 1 runs from 1.0 to 1.5, so s is 0.25 / 0.5 = 0.5. The expected cursors fit the
    // segment index plus the whole part of s times three segments: 0 + 0 at the start, 1 +
    // int(1.5) = 2 here and 2 + 3 = 5 at the end.
    ASSERT_TRUE(spline.GetPositionAtTime(1.25f, p));            // the middle of the second segment
    EXPECT_EQ(spline.GetCursor(), 2);
    EXPECT_TRUE(Near(p, spline.GetSegments()[1].GetPosition(0.5f), 1e-6f));
}

// Uneven times together with tension, continuity and bias make the segments differ, so a length
// that holds only for plain Catmull-Rom would show up here.
TEST(zKeyframeSplineTest, ArcLengthsAndDistanceSearchMatchDenseIntegration)
{
    zTKeys k;
    k.Add(0, zVEC3(0, 0, 0)).Add(1, zVEC3(1, 0, 0)).Add(2, zVEC3(2, 0.5f, 0), 0.2f, -0.1f, 0.2f)
        .Add(2.8f, zVEC3(3, 1, 0.5f)).Add(4, zVEC3(4, 1, 1), 0.0f, 0.1f).Add(5, zVEC3(5, 1, 1));
    zCKeyframeSpline spline(k.Count(), k.List());
    ASSERT_EQ(spline.GetNumSegments(), 3);
    double total = 0.0;
    for (int i = 0; i < 3; i++) {
        const double dense = DenseLength(spline.GetSegments()[i]);
        // The arc lengths are running sums with one entry more than there are segments: entry i is
        // where segment i starts, entry i + 1 where it ends. The tolerance is relative to the
        // segment's length.
        EXPECT_NEAR(spline.GetArcLengths()[i + 1] - spline.GetArcLengths()[i], dense, 1e-4 * dense) << i;
        total += dense;
    }
    EXPECT_NEAR(spline.GetTotalLength(), total, 1e-4 * total);

    for (float frac : { 0.05f, 0.33f, 0.5f, 0.71f, 0.98f }) {
        const float d = frac * spline.GetTotalLength();
        int segment;
        float s;
        ASSERT_TRUE(spline.FindSegmentByDistance(d, segment, s));
        // The search works along the whole path, while GetLength measures from the start of its
        // own segment, so the length before that segment is taken off first.
        const float local = d - spline.GetArcLengths()[segment];
        // The found s is checked against the segment's own length function, not the dense
        // polyline, which is why the tolerance can be far tighter than the one above.
        EXPECT_LE(std::fabs(spline.GetSegments()[segment].GetLength(s) - local), 1e-6f) << frac;
    }
    zVEC3 p;
    // Distances clamp as times do: below zero gives key 1 and beyond the total length gives key 4.
    ASSERT_TRUE(spline.GetPositionAtDistance(-1.0f, p));
    EXPECT_TRUE(Near(p, k.keys[1].position, 1e-6f));
    ASSERT_TRUE(spline.GetPositionAtDistance(1e9f, p));
    EXPECT_TRUE(Near(p, k.keys[4].position, 1e-5f));
}

// Mode 2 takes the rotation from the keys, mode 1 looks along the level part of the path and mode
// 0 along the path itself. Five keys give a path from key 1 at time 1 to key 3 at time 3.
TEST(zKeyframeSplineTest, PosesFollowKeyRotationsTheLevelPathOrThePath)
{
    zTKeys k;
    for (int i = 0; i < 5; i++)
        k.Add(float(i), zVEC3(float(i) * 100.0f, float(i) * 50.0f, 0.0f));
    // With h as the sine and cosine of 45 degrees, the quaternions turn 90 degrees, key 3 about y
    // and key 4 about x. The two matrices differ clearly, so the test can tell which key was used.
    const float h = std::sqrt(0.5f);
    k.keys[3].rotation = zQUAT(0.0f, h, 0.0f, h);
    k.keys[4].rotation = zQUAT(h, 0.0f, 0.0f, h);               // the last key, beyond the path's end
    zCKeyframeSpline spline(k.Count(), k.List());

    // u exactly 1: the last key's rotation, not that of the path's end key.
    zMAT4 m, expect = zMAT4::MakeIdentity();
    ASSERT_TRUE(spline.GetTrafoAtTime(spline.GetEndTime(), m, 2));
    k.keys[4].rotation.ToMatrix(expect);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(m.v[r][c], expect.v[r][c], 1e-6f);
    // Only the rotation comes from the last key at this point; the position is still that of key
    // 3, where the path ends.
    EXPECT_TRUE(Near(m.GetTranslation(), k.keys[3].position, 1e-4f));
    ASSERT_TRUE(spline.GetTrafoAtDistance(spline.GetTotalLength(), m, 2));
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(m.v[r][c], expect.v[r][c], 1e-6f);
    // Past the end in time the index stays on the last pair of keys.
    ASSERT_TRUE(spline.GetTrafoAtTime(100.0f, m, 2));
    EXPECT_TRUE(std::isfinite(m.v[0][0]));

    // Mode 1 looks along the level part of the climb, mode 0 along the climb.
    ASSERT_TRUE(spline.GetTrafoAtTime(2.0f, m, 1));
    // The keys rise 50 for each 100 along x. Without the height the view direction is plain +x;
    // with it the direction is (2, 1, 0) over the square root of 5.
    EXPECT_NEAR(m.GetZAxis().y, 0.0f, 1e-6f);
    EXPECT_NEAR(m.GetZAxis().x, 1.0f, 1e-5f);
    ASSERT_TRUE(spline.GetTrafoAtTime(2.0f, m, 0));
    EXPECT_TRUE(Near(m.GetZAxis(), zVEC3(2, 1, 0) * (1.0f / std::sqrt(5.0f)), 1e-5f));
    EXPECT_TRUE(Near(m.GetTranslation(), zVEC3(200, 100, 0), 1e-3f));
}

TEST(zKeyframeSplineTest, BadKeysAreRefusedAndNeverGiveNaN)
{
    zCLogRecorder log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero to three keys are too few for a segment. Such a spline can still be built and asked,
    // but every query returns 0.
    for (int n = 0; n < 4; n++) {
        zTKeys k;
        for (int i = 0; i < n; i++)
            k.Add(float(i), zVEC3(float(i)));
        zCKeyframeSpline spline(n, k.List());
        EXPECT_EQ(spline.GetNumSegments(), 0);
        // The 7s and the identity matrix are marks to recognise: if a refused query wrote to its
        // output, the comparisons below would fail.
        zVEC3 p(7.0f);
        zMAT4 m = zMAT4::MakeIdentity();
        EXPECT_EQ(spline.GetPositionAtTime(0.5f, p), 0);
        EXPECT_EQ(spline.GetPositionAtDistance(0.5f, p), 0);
        EXPECT_EQ(spline.GetTrafoAtTime(0.5f, m, 2), 0);
        EXPECT_EQ(spline.GetTrafoAtDistance(0.5f, m, 0), 0);
        EXPECT_TRUE(p == zVEC3(7.0f));                           // outputs left as they were
        EXPECT_TRUE(m.GetTranslation() == zVEC3(0.0f));
    }
    EXPECT_TRUE(log.Contains("a path needs at least 4"));

    // Equal, falling or standing keys still have to build. NaN input must not, nor may positions
    // whose difference leaves the float range: 3e38 minus -3e38 is 6e38, above the largest float
    // of about 3.4e38.
    const struct { const char* name; float time[5]; zVEC3 pos[5]; bool builds; } cases[] = {
        { "equal times", { 1, 1, 1, 1, 1 }, { zVEC3(0), zVEC3(1), zVEC3(2), zVEC3(3), zVEC3(4) }, true },
        { "falling times", { 4, 3, 2, 1, 0 }, { zVEC3(0), zVEC3(1), zVEC3(2), zVEC3(3), zVEC3(4) }, true },
        { "standing keys", { 0, 1, 2, 3, 4 }, { zVEC3(5), zVEC3(5), zVEC3(5), zVEC3(5), zVEC3(5) }, true },
        { "NaN position", { 0, 1, 2, 3, 4 }, { zVEC3(0), zVEC3(nan), zVEC3(2), zVEC3(3), zVEC3(4) }, false },
        { "NaN time", { 0, nan, 2, 3, 4 }, { zVEC3(0), zVEC3(1), zVEC3(2), zVEC3(3), zVEC3(4) }, false },
        { "huge positions", { 0, 1, 2, 3, 4 }, { zVEC3(-3e38f), zVEC3(3e38f), zVEC3(-3e38f), zVEC3(3e38f), zVEC3(0) }, false },
    };
    for (const auto& c : cases) {
        zTKeys k;
        for (int i = 0; i < 5; i++)
            k.Add(c.time[i], c.pos[i]);
        zCKeyframeSpline spline(k.Count(), k.List());
        EXPECT_EQ(spline.GetNumSegments() > 0, c.builds) << c.name;
        if (!c.builds)
            continue;
        // The same values serve as times and as distances: before the start, inside, past the end,
        // and NaN. Each query has to succeed with finite output.
        for (float x : { -1.0f, 0.0f, 0.5f, 1.0f, 2.5f, 9.0f, nan }) {
            zVEC3 p;
            zMAT4 m;
            ASSERT_TRUE(spline.GetPositionAtTime(x, p));
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name << x;
            ASSERT_TRUE(spline.GetPositionAtDistance(x, p));
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name << x;
            // Keys that all stand in one place give modes 0 and 1 no direction of travel to look
            // along, yet the matrix has to stay finite.
            for (int mode = 0; mode < 3; mode++) {
                ASSERT_TRUE(spline.GetTrafoAtTime(x, m, mode));
                for (int r = 0; r < 3; r++)
                    for (int col = 0; col < 4; col++)
                        EXPECT_TRUE(std::isfinite(m.v[r][col])) << c.name << x << mode;
                ASSERT_TRUE(spline.GetTrafoAtDistance(x, m, mode));
                for (int r = 0; r < 3; r++)
                    for (int col = 0; col < 4; col++)
                        EXPECT_TRUE(std::isfinite(m.v[r][col])) << c.name << x << mode;
            }
        }
    }
}

TEST(zKeyframeSplineTest, KeyRotationsOfAnyScaleGiveARotation)
{
    zTKeys k;
    for (int i = 0; i < 5; i++)
        k.Add(float(i), zVEC3(float(i) * 10.0f, 0.0f, 0.0f));
    // Squaring 3e38 overflows a float, and the zero quaternion has no direction at all, so neither
    // can be normalised by simply dividing by its length.
    k.keys[1].rotation = zQUAT(3e38f, 0.0f, 0.0f, 3e38f);
    k.keys[2].rotation = zQUAT(0.0f, 0.0f, 0.0f, 0.0f);
    k.keys[3].rotation = zQUAT(0.0f, 2.0f, 0.0f, 0.0f);         // 180 degrees about y, twice as long
    zCKeyframeSpline spline(k.Count(), k.List());
    for (float t : { 1.0f, 1.5f, 2.0f, 2.5f, 3.0f }) {
        zMAT4 m;
        ASSERT_TRUE(spline.GetTrafoAtTime(t, m, 2));
        for (int r = 0; r < 3; r++) {
            // A scale left over from a key's quaternion would show as a row whose length is not 1.
            // The times run from key 1 to key 3 and take in the blends halfway between them.
            const zVEC3 row(m.v[r][0], m.v[r][1], m.v[r][2]);
            EXPECT_NEAR(row.Length(), 1.0f, 1e-4f) << t << " " << r;
        }
    }
}

// ---- drawing --------------------------------------------------------------------------------------------------------
class zKeyframeSplineDrawTest : public zCRenderTestKit {
protected:
    zCRenderCamera cam;
    zTTestVob vob;
    void SetUp() override
    {
        // This override replaces the kit's set-up, so the kit's part has to be called by hand
        // before the camera is placed.
        zCRenderTestKit::SetUp();
        SetUpCamera(cam, vob, zVEC3(0, 0, 0));                  // looking along +z
    }
};

TEST_F(zKeyframeSplineDrawTest, KeyLinesCrossingTheCameraPlaneMatchTheGolden)
{
    zTKeys k;
    k.Add(0, zVEC3(-50, 20, 200)).Add(1, zVEC3(30, -10, 100)).Add(2, zVEC3(60, 40, -100))   // crosses z = 0
        .Add(3, zVEC3(-40, 0, -300)).Add(4, zVEC3(10, 10, 400));
    zCKeyframeSpline spline(k.Count(), k.List());
    // The golden pixels follow from a scale of 320 about the centre (320, 240): key 0 gives 320 -
    // 50 x 320 / 200 = 240. Keys 1 and 2 cross z = 0 at (45, 15), which at depth 10 lands on 320 +
    // 45 x 32 = 1760 and 240 - 15 x 32 = -240. Unlike the curve, the key lines include the first
    // and last key.
    spline.DrawKeys(0x1234);
    std::vector<std::vector<float>> lines;
    for (const auto& l : renderer.depthLines)
        lines.push_back({ float(l.x1), float(l.y1), l.invZ1, float(l.x2), float(l.y2), l.invZ2, float(l.color) });
    // Key 0 to 1 as it is; 1 to 2 ends at the crossing moved to depth 10; 2 to 3
    // lies behind the camera; 3 to 4 starts at its crossing.
    const std::vector<std::vector<float>> golden = {
        { 240, 208, 0.005f, 416, 272, 0.01f, 0x1234 },
        { 416, 272, 0.01f, 1760, -240, 0.1f, 0x1234 },
        { -274, 103, 0.1f, 328, 232, 0.0025f, 0x1234 },
    };
    // The count is asserted first because the loop below indexes both lists alike; a missing line
    // would otherwise be read out of bounds.
    ASSERT_EQ(lines.size(), golden.size());
    for (size_t i = 0; i < golden.size(); i++)
        for (size_t j = 0; j < 7; j++)
            EXPECT_NEAR(lines[i][j], golden[i][j], 1e-6f) << i << " " << j;

    // The earlier lines are cleared so that the empty check counts new ones only. The three keys
    // lie in front of the camera, so nothing is drawn because of their number, not because of
    // clipping.
    renderer.depthLines.clear();
    zTKeys three;
    three.Add(0, zVEC3(0, 0, 100)).Add(1, zVEC3(10, 0, 100)).Add(2, zVEC3(20, 0, 100));
    zCKeyframeSpline tooFew(three.Count(), three.List());
    tooFew.DrawKeys(1);
    tooFew.DrawCurve(1, 1.0f);
    EXPECT_TRUE(renderer.depthLines.empty());
}

TEST_F(zKeyframeSplineDrawTest, CurveIsDrawnInStepsFromStartToEnd)
{
    zTKeys k;
    // The one segment runs straight from x = -50 to 50 at a fixed depth, so the path length is
    // 100, the factor in the piece count below.
    k.Add(0, zVEC3(-100, 0, 300)).Add(1, zVEC3(-50, 0, 300)).Add(2, zVEC3(50, 0, 300)).Add(3, zVEC3(100, 0, 300));
    zCKeyframeSpline spline(k.Count(), k.List());
    // (0 x 0.35 + 0.05) x 100 + 1 = 6 pieces of one sixth of the time each.
    spline.DrawCurve(0x0F0F, 0.0f);
    ASSERT_EQ(renderer.depthLines.size(), 6u);
    const int first = renderer.depthLines.front().x1, last = renderer.depthLines.back().x2;
    // The offset from the centre is cut to whole pixels, not rounded: at a scale of 320 it is
    // 53.33, which gives 267 on the left and 373 on the right.
    EXPECT_EQ(first, 320 + int(-50.0f * cam.projScale / 300.0f));
    EXPECT_EQ(last, 320 + int(50.0f * cam.projScale / 300.0f));
    // Each piece starts on the very pixel where the one before it ended, so the curve has no gaps.
    for (size_t i = 1; i < renderer.depthLines.size(); i++)
        EXPECT_EQ(renderer.depthLines[i].x1, renderer.depthLines[i - 1].x2);
}

} // namespace
