// ============================================================================
//  cMath_test.cpp - ease curve, pose from direction, inverse with caller name
// ============================================================================
#include "cMath.h"
#include "zError.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks the ease curve, the pose built from a direction and the inverse that names its caller,
// each against values worked out by hand or by a second route. Tests that care about reports use
// this fixture: it clears the last level and id that zLOG remembers and records the lines written,
// so a test can demand either one exact report or none. The pose tests look only at numbers and do
// without it.
class cMathTest : public ::testing::Test {
protected:
    // Both are static in zLOG and outlive a test; without the reset, a warning from an earlier
    // test would fail the check for level 0.
    void SetUp() override { zLOG::lastLevel = 0; zLOG::lastId = 0; }
    zCLogRecorder log;
};

// The tolerance is absolute and holds for each component alone; an eps of 0 asks for equal values.
void ExpectVecNear(const zVEC3& a, const zVEC3& b, float eps = 1e-6f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}   // namespace

TEST_F(cMathTest, EaseRunsFromZeroToOneThroughTheMiddle)
{
    // With k1 = 0 no t in range is below k1, and with k2 = 1 none is above k2, so the divisions by
    // k1 and by 1 - k2 are not reached. The middle case gives a = b = 0.159, so (0.159 + 0.25) /
    // 0.818 = 0.5.
    const struct { float k1, k2, t, eased; } cases[] = {
        { 0.25f, 0.75f, 0.0f, 0.0f }, { 0.25f, 0.75f, 1.0f, 1.0f }, { 0.25f, 0.75f, 0.5f, 0.5f },
        { 0.0f,  0.75f, 0.0f, 0.0f }, { 0.0f,  0.75f, 1.0f, 1.0f },     // no ease-in phase
        { 0.25f, 1.0f,  0.0f, 0.0f }, { 0.25f, 1.0f,  1.0f, 1.0f },     // no ease-out phase
        { 0.0f,  1.0f,  0.3f, 0.3f },                                    // plain linear
    };
    for (const auto& c : cases)
        EXPECT_NEAR(cMath::Ease(c.t, c.k1, c.k2), c.eased, 1e-6f)
            << "k1 " << c.k1 << " k2 " << c.k2 << " t " << c.t;
    // The ends 0 and 1 belong to the range and must not be reported.
    EXPECT_EQ(zLOG::lastLevel, 0);
}

TEST_F(cMathTest, EaseIsMonotonicWithAContinuousSlopeAtBothKnees)
{
    // The step h is small enough for the chord to stand for the slope, yet large enough to keep
    // float rounding far below the 0.01 allowed. Both sides should come to about 1 / 0.818 = 1.22.
    const float k1 = 0.25f, k2 = 0.75f, h = 1e-3f;
    auto slope = [&](float from, float to) { return (cMath::Ease(to, k1, k2) - cMath::Ease(from, k1, k2)) / (to - from); };
    for (float knee : { k1, k2 }) {
        const float left = slope(knee - h, knee), right = slope(knee, knee + h);
        EXPECT_NEAR(left, right, 0.01f) << "at " << knee;
    }
    // Starts below the curve, so that the value 0 at i = 0 passes the strict comparison.
    float previous = -1.0f;
    for (int i = 0; i <= 100; i++) {
        const float v = cMath::Ease(i / 100.0f, k1, k2);
        EXPECT_GT(v, previous) << i;
        previous = v;
    }
}

TEST_F(cMathTest, EaseReportsATimeOutOfRangeAndStillComputes)
{
    const float k1 = 0.25f, k2 = 0.75f;
    const float v = cMath::Ease(1.5f, k1, k2);
    EXPECT_EQ(log.Count("C: cMath(cMath:: Ease) : time t = 1.5 is not in range [0..1]"), 1);
    EXPECT_EQ(zLOG::lastLevel, 2);
    EXPECT_EQ(zLOG::lastId, 8000);
    // Past k2 the sine phase runs on: sin(3 pi / 2) = -1.
    const double a = 0.25 * 2.0 / M_PI;
    // The two a in the numerator cancel: 0.5 / 0.818 = 0.611, so a time past the end gives less
    // than 1, not a clamped 1.
    EXPECT_NEAR(v, (a + 0.5 - a) / (2 * a + 0.5), 1e-5);

    log.Clear();
    // NaN fails every comparison, so only a range test written as "not inside" catches it; "below
    // 0 or above 1" would let it through unreported.
    cMath::Ease(std::numeric_limits<float>::quiet_NaN(), k1, k2);
    EXPECT_EQ(log.Count("is not in range [0..1]"), 1);
}

TEST(cMathDirToMatrix, BuildsAnUprightRightHandedPose)
{
    const zVEC3 pos(1, 2, 3);
    const struct { zVEC3 dir, x, y; } cases[] = {
        { zVEC3(0, 0, 1),  zVEC3(1, 0, 0),  zVEC3(0, 1, 0) },
        { zVEC3(0, 1, 0),  zVEC3(1, 0, 0),  zVEC3(0, 0, -1) },     // straight up
        { zVEC3(0, -1, 0), zVEC3(1, 0, 0),  zVEC3(0, 0, 1) },      // straight down
        { zVEC3(1, 0, 0),  zVEC3(0, 0, -1), zVEC3(0, 1, 0) },
    };
    for (const auto& c : cases) {
        const zMAT4 m = cMath::DirToMatrix(pos, c.dir);
        ExpectVecNear(m.GetZAxis(), c.dir);
        ExpectVecNear(m.GetXAxis(), c.x);
        ExpectVecNear(m.GetYAxis(), c.y);
        // No tolerance: the position is stored, not computed.
        ExpectVecNear(m.GetTranslation(), pos, 0.0f);
        EXPECT_EQ(m.v[3].x, 0.0f);
        EXPECT_EQ(m.v[3].w, 1.0f);
    }

    zVEC3 slanted(0.3f, -0.5f, 0.8f);
    // DirToMatrix takes the direction as a unit vector and stores it unchanged as the Z axis.
    slanted.Normalize();
    const zMAT4 m = cMath::DirToMatrix(pos, slanted);
    const zVEC3 x = m.GetXAxis(), y = m.GetYAxis(), z = m.GetZAxis();
    EXPECT_NEAR(x * y, 0, 1e-6f);
    EXPECT_NEAR(y * z, 0, 1e-6f);
    EXPECT_NEAR(x.y, 0, 1e-6f);                     // the right axis stays level
    EXPECT_GT(y.y, 0.0f);                           // up stays up
    // Tells a right-handed pose from a mirrored one, which would pass the perpendicular checks
    // above.
    ExpectVecNear(x ^ y, z, 1e-6f);
}

// Directions a hair off straight up or down, whose horizontal part is lost
// in rounding, still give a whole pose: the one of straight up or down.
TEST(cMathDirToMatrix, NearlyVerticalDirectionsGiveAWholePose)
{
    const float kDen = std::numeric_limits<float>::denorm_min();
    // The limit is a squared horizontal part of 1e-8 of the squared length. A horizontal 3e-5
    // gives 9e-10 and counts as vertical, while the 1e-3 used after the loop gives 1e-6 and does
    // not.
    const struct { zVEC3 dir, y; } cases[] = {
        { zVEC3(0, 1, 1e-30f),   zVEC3(0, 0, -1) },
        { zVEC3(1e-30f, 1, 0),   zVEC3(0, 0, -1) },
        { zVEC3(kDen, 1, kDen),  zVEC3(0, 0, -1) },
        { zVEC3(0, -1, 1e-25f),  zVEC3(0, 0, 1) },
        { zVEC3(-1e-22f, -1, 0), zVEC3(0, 0, 1) },
        { zVEC3(0, -0.99999994f, 0), zVEC3(0, 0, 1) },          // not quite of unit length
        { zVEC3(3e-5f, -0.99999994f, 0), zVEC3(0, 0, 1) },
    };
    for (const auto& c : cases) {
        const zMAT4 m = cMath::DirToMatrix(zVEC3(0, 0, 0), c.dir);
        ExpectVecNear(m.GetZAxis(), c.dir);
        ExpectVecNear(m.GetYAxis(), c.y);
        // Wider than the default because the X axis follows the small slant: for x = 3e-5 it comes
        // out near (1, 3e-5, 0).
        ExpectVecNear(m.GetXAxis(), zVEC3(1, 0, 0), 1e-4f);
    }
    // Slightly more slanted, the horizontal part still leads the way.
    zVEC3 slanted(1e-3f, 1, 0);
    slanted.Normalize();
    const zMAT4 m = cMath::DirToMatrix(zVEC3(0, 0, 0), slanted);
    // Taking the direction out of the world's up leaves about (-0.001, 0.000001, 0), which
    // normalises to nearly -x.
    EXPECT_NEAR(m.GetYAxis().x, -1.0f, 1e-3f);
}

TEST_F(cMathTest, InverseMatDNamesItsCallerOnceForASingularMatrix)
{
    const zMAT4 zero(zVEC4(0, 0, 0, 0), zVEC4(0, 0, 0, 0), zVEC4(0, 0, 0, 0), zVEC4(0, 0, 0, 0));
    cMath::InverseMatD(zero, "UpdateCameraPath");
    EXPECT_EQ(log.Count("C: cMath(InverseMatD): singular matrix; can't invert, called from function UpdateCameraPath"), 1);
    // Counts the bare word as well, so a second report under another name, such as that of
    // zMAT4::Inverse, would show.
    EXPECT_EQ(log.Count("singular"), 1);
    EXPECT_EQ(zLOG::lastLevel, 2);
    EXPECT_EQ(zLOG::lastId, 1000);

    log.Clear();
    zMAT4 pose = zMAT4::MakeRotationDeg(zVEC3(0, 1, 0), 30);
    pose.SetTranslation(zVEC3(4, 5, 6));
    const zMAT4 inv = cMath::InverseMatD(pose, "test");
    const zMAT4 expected = pose.Inverse();
    // Compared without tolerance: both inverses must arrive at exactly the same numbers.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_EQ(inv.v[r][c], expected.v[r][c]);
    EXPECT_TRUE(log.Lines().empty());
}
