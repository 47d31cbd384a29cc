// ============================================================================
//  zAlgebra_test.cpp - vectors, matrices, quaternions and scalar helpers
// ============================================================================
#include "zAlgebra.h"
#include "zError.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Pins down the conventions of the algebra types: column vectors with the translation in column 3,
// right-handed axes, products that apply the right operand first, and quaternions that take the
// shorter arc. Most expected values are small enough to work by hand; others come from a second
// route, such as a matrix product set against a post-rotation. Tests of error reports use the
// fixture zAlgebraReports, which clears zLOG's memory and records its lines. The helpers compare
// element by element within an absolute tolerance.
void ExpectVecNear(const zVEC3& a, const zVEC3& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Goes through the rows in v directly and names the element, so a failure shows whether an axis,
// the position or the last row is off.
void ExpectMatNear(const zMAT4& a, const zMAT4& b, float eps = 1e-5f)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(a.v[r][c], b.v[r][c], eps) << "element [" << r << "][" << c << "]";
}

// A pose with rotation, translation and the usual last row.
zMAT4 SomePose()
{
    // The axis has unit length (0.2304 + 0.36 + 0.4096 = 1) and lies along no coordinate axis, so
    // mixed-up rows, columns or signs change the result.
    zMAT4 m = zMAT4::MakeRotationDeg(zVEC3(0.48f, 0.6f, 0.64f), 37.0f);
    m.SetTranslation(zVEC3(10.0f, -4.0f, 2.5f));
    return m;
}

// Resets what the reporter remembers, and records the lines.
class zAlgebraReports : public ::testing::Test {
protected:
    // The remembered level and id are static and would otherwise carry over from an earlier test
    // into the checks for 0.
    void SetUp() override { zLOG::lastLevel = 0; zLOG::lastId = 0; }
    zCLogRecorder log;
};

}   // namespace

// ---------------------------------------------------------------------------
//  Element access
// ---------------------------------------------------------------------------
struct zTBadIndexCase {
    const char*                 text;       // the report, index included
    std::function<float&()>     access;     // the bad access, down to one float
    // Looked at after a write through the bad reference, so it also catches a write that landed in
    // the object itself.
    std::function<bool()>       untouched;  // the object still holds its values
};

TEST_F(zAlgebraReports, IndexOutOfRangeIsReportedAtLevel2Channel1000AndTouchesNothing)
{
    zVEC2 v2(1, 2);
    zVEC3 v3(1, 2, 3);
    zVEC4 v4(1, 2, 3, 4);
    zMAT3 m3 = zMAT3::MakeIdentity();
    zMAT4 m4 = zMAT4::MakeIdentity();
    // The accesses spell out float& as their return type; a plain lambda would return a copy, and
    // the write further down would never reach the spare. The texts must match the reports letter
    // for letter. In the matrix rows only the first index is bad: it yields a spare row, within
    // which the second index is valid.
    const zTBadIndexCase cases[] = {
        { "D: zAlgebra(zVEC2 [] operator): illegal access; index = 2",
          [&]() -> float& { return v2[2]; }, [&] { return v2.x == 1 && v2.y == 2; } },
        { "D: zAlgebra(zVEC3 [] operator): illegal access; index = -1",
          [&]() -> float& { return v3[-1]; }, [&] { return v3 == zVEC3(1, 2, 3); } },
        { "D: zAlgebra(zVEC4 [] operator: illegal access; index = 4",
          [&]() -> float& { return v4[4]; }, [&] { return v4.w == 4 && v4.x == 1; } },
        { "D: zAlgebra(zMAT3 [] operator): illegal access; index = 3",
          [&]() -> float& { return m3[3][0]; }, [&] { return m3.v[2] == zVEC3(0, 0, 1); } },
        { "D: zAlgebra(zMAT4 [] operator): illegal access; index = -7",
          [&]() -> float& { return m4[-7][3]; },
          [&] { return m4.v[0].x == 1 && m4.v[3].w == 1 && m4.v[0].w == 0; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, or the report of the case before would satisfy the checks of this
        // one.
        zLOG::lastLevel = 0;
        zLOG::lastId = 0;
        log.Clear();
        float& spare = c.access();
        EXPECT_EQ(zLOG::lastLevel, 2);
        EXPECT_EQ(zLOG::lastId, 1000);
        // Must come before the second access below, which reports the same text again.
        EXPECT_EQ(log.Count(c.text), 1);
        EXPECT_EQ(spare, 0.0f);                 // a stray read sees 0 ...
        spare = 123.0f;                         // ... and a stray write lands in the spare
        EXPECT_TRUE(c.untouched());
        // The 123 written above has to be gone: the spare is set to 0 on each bad access, not just
        // once.
        EXPECT_EQ(c.access(), 0.0f);            // the next bad access does not see old writes
    }
}

TEST_F(zAlgebraReports, IndicesInRangeReachTheComponentsSilently)
{
    zVEC4 v(0, 0, 0, 0);
    // Writes through the operator and reads back by name, which ties index 0 to x and index 3 to
    // w.
    for (int i = 0; i < 4; i++) v[i] = float(i + 1);
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.w, 4);
    zMAT4 m = zMAT4::MakeIdentity();
    // Row 1, column 3 is the y of the translation, so the first index picks the row.
    m[1][3] = 5.0f;
    EXPECT_EQ(m.GetTranslation().y, 5.0f);
    EXPECT_EQ(zLOG::lastLevel, 0);
    EXPECT_TRUE(log.Lines().empty());
}

// ---------------------------------------------------------------------------
//  Vectors and scalars
// ---------------------------------------------------------------------------
TEST(zVEC3, IsEqualEpsIsStrictlyBelowOneThousandth)
{
    // The value 0.001 itself already counts as different. The negative rows show that the size of
    // the difference decides: a signed comparison would take -0.002 for equal.
    const struct { zVEC3 b; bool equal; } cases[] = {
        { zVEC3(0.0009f, 0, 0),  true  },
        { zVEC3(0.001f, 0, 0),   false },
        { zVEC3(0, -0.0009f, 0), true  },
        { zVEC3(0, 0, -0.002f),  false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(zVEC3(0, 0, 0).IsEqualEps(c.b), c.equal) << c.b.ToString();
}

TEST(zVEC3, ProductsAndLengths)
{
    ExpectVecNear(zVEC3(1, 0, 0) ^ zVEC3(0, 1, 0), zVEC3(0, 0, 1));      // right-handed
    // 1*4 + 2*(-5) + 3*6 = 12; between two vectors, * is the dot product.
    EXPECT_EQ(zVEC3(1, 2, 3) * zVEC3(4, -5, 6), 12.0f);
    EXPECT_EQ(Prod(zVEC3(1, 2, 3), zVEC3(4, -5, 6)), zVEC3(4, -10, 18));
    EXPECT_EQ(zVEC3(1, -2, 3).Negated(), zVEC3(-1, 2, -3));
    // An estimate, not the length: 4.875 where the true value is 5, and 7.5 where it is 8. Code
    // that needs an exact length has to use Length.
    EXPECT_FLOAT_EQ(zVEC3(3, 4, 0).LengthApprox(), 4.875f);
    EXPECT_FLOAT_EQ(zVEC3(0, 0, -8).LengthApprox(), 7.5f);
    EXPECT_FLOAT_EQ(zVEC2(3, 4).Length(), 5.0f);

    zVEC3 n(3, 4, 12);
    n.Normalize();
    EXPECT_FLOAT_EQ(n.Length(), 1.0f);
    zVEC3 f(3, 4, 12);
    // The fast form is held only to 0.002, while Normalize above must reach 1 within float
    // rounding.
    f.NormalizeFast();
    EXPECT_NEAR(f.Length(), 1.0f, 0.002f);
    // Both tolerances are 0.2 percent of the expected value, as the error of the estimate grows
    // with the result.
    EXPECT_NEAR(zFastInvSqrt(4.0f), 0.5f, 0.001f);
    EXPECT_NEAR(zFastInvSqrt(0.01f), 10.0f, 0.02f);

    zVEC3 a(1, 2, 3), b(4, 5, 6);
    a.Swap(b);
    EXPECT_EQ(a, zVEC3(4, 5, 6));
    EXPECT_EQ(b, zVEC3(1, 2, 3));
    EXPECT_EQ(zVEC3(2, 4, 8) / 2.0f, zVEC3(1, 2, 4));
}

TEST(zAlgebraScalars, ClampAndMax)
{
    const struct { float in, out; } clamps[] = { { -1, 0 }, { 0, 0 }, { 0.5f, 0.5f }, { 1, 1 }, { 7, 1 } };
    for (const auto& c : clamps) {
        // zClamp changes its argument in place, so it works on a copy.
        float v = c.in;
        zClamp(v, 0.0f, 1.0f);
        EXPECT_EQ(v, c.out) << c.in;
    }
    EXPECT_EQ(zMax(2, 3), 3);
    EXPECT_EQ(zMax(3, 2), 3);
    // 0.0 and -0.0 compare equal, so only the sign bit can show which argument came back.
    EXPECT_TRUE(std::signbit(zMax(0.0f, -0.0f)));   // equal: the second one
}

// ---------------------------------------------------------------------------
//  Matrices
// ---------------------------------------------------------------------------
TEST(zMAT4, PostRotateZOfIdentityTurnsTheAxesCounterClockwise)
{
    zMAT4 m = zMAT4::MakeIdentity();
    // A quarter turn takes X to +Y and Y to -X; with the opposite sense both signs would be
    // swapped.
    m.PostRotateZ(90.0f);
    ExpectVecNear(m.GetXAxis(), zVEC3(0, 1, 0));
    ExpectVecNear(m.GetYAxis(), zVEC3(-1, 0, 0));
    ExpectVecNear(m.GetZAxis(), zVEC3(0, 0, 1));
}

TEST(zMAT4, PostRotationsMultiplyFromTheRightByTheAxisRotation)
{
    const struct { void (zMAT4::*post)(float); zVEC3 axis; } cases[] = {
        { &zMAT4::PostRotateX, zVEC3(1, 0, 0) },
        { &zMAT4::PostRotateY, zVEC3(0, 1, 0) },
        { &zMAT4::PostRotateZ, zVEC3(0, 0, 1) },
    };
    for (const auto& c : cases) {
        for (float deg : { 30.0f, -115.0f, 180.0f }) {
            // A fresh pose for each angle, since the call changes it. Its tilt and offset make a
            // multiplication from the left give another matrix, which a start from the identity
            // would hide.
            zMAT4 m = SomePose();
            const zMAT4 expected = m * zMAT4::MakeRotationDeg(c.axis, deg);
            (m.*c.post)(deg);
            ExpectMatNear(m, expected);
        }
    }
}

TEST(zMAT4, ProductAppliesTheRightOperandFirst)
{
    const zMAT4 r = zMAT4::MakeRotationDeg(zVEC3(0, 0, 1), 90.0f);
    const zMAT4 t = zMAT4::MakeTranslation(zVEC3(5, 0, 0));
    const zVEC3 p(1, 0, 0);
    // The point (1, 0, 0) turns to (0, 1, 0) and then moves to (5, 1, 0). The other way round it
    // moves to (6, 0, 0) first and then turns to (0, 6, 0).
    ExpectVecNear((t * r) * p, zVEC3(5, 1, 0));     // rotate, then move
    ExpectVecNear((r * t) * p, zVEC3(0, 6, 0));     // move, then rotate
    ExpectVecNear(t.Rotate(p), p);                  // directions ignore the position
    ExpectVecNear(zMAT4::MakeScaling(zVEC3(2, 3, 4)) * zVEC3(1, 1, 1), zVEC3(2, 3, 4));

    zMAT4 s = t;
    // Scales on the right, that is before the translation, so the position of 5 is not doubled.
    s.PostScale(zVEC3(2, 3, 4));
    ExpectMatNear(s, t * zMAT4::MakeScaling(zVEC3(2, 3, 4)));
}

TEST(zMAT4, MakeRotationNormNormalisesTheCallersAxis)
{
    zVEC3 axis(0, 0, 5);
    const zMAT4 m = zMAT4::MakeRotationDegNorm(axis, 90.0f);
    // The Norm forms write the unit axis back into the caller's variable, so they need a variable
    // that may change.
    EXPECT_EQ(axis, zVEC3(0, 0, 1));
    ExpectMatNear(m, zMAT4::MakeRotation(zVEC3(0, 0, 1), 90.0f * zDEG2RAD));
    zVEC3 axis2(2, 0, 0);
    ExpectMatNear(zMAT4::MakeRotationNorm(axis2, 1.0f), zMAT4::MakeRotation(zVEC3(1, 0, 0), 1.0f));
}

TEST(zMAT4, InversesUndoTheMatrix)
{
    const zMAT4 pose = SomePose();
    ExpectMatNear(pose.InverseRigid() * pose, zMAT4::MakeIdentity());
    // The rigid inverse is valid only for rotation plus translation; for such a pose it must agree
    // with the general one.
    ExpectMatNear(pose.Inverse(), pose.InverseRigid());

    // Needs row exchanges: zeros on the diagonal.
    const zMAT4 general(zVEC4(0, 2, 0, 1), zVEC4(3, 0, 1, 0), zVEC4(0, 1, 0, 4), zVEC4(1, 0, 2, 0));
    ExpectMatNear(general * general.Inverse(), zMAT4::MakeIdentity());
    // Transposing only moves elements, so nothing may differ even by rounding.
    ExpectMatNear(general.Transpose().Transpose(), general, 0.0f);

    // Also starts with a zero on the diagonal; its determinant is 5, so an inverse exists.
    const zMAT3 m3(zVEC3(0, 2, 1), zVEC3(3, 0, 1), zVEC3(1, 1, 0));
    const zMAT3 id3 = m3 * m3.Inverse();
    for (int r = 0; r < 3; r++)
        ExpectVecNear(id3.v[r], zMAT3::MakeIdentity().v[r]);
}

TEST_F(zAlgebraReports, SingularInverseIsReported)
{
    const zMAT4 zeroRow(zVEC4(1, 2, 3, 4), zVEC4(0, 0, 0, 0), zVEC4(0, 1, 0, 0), zVEC4(0, 0, 0, 1));
    // The result is dropped, as only the report counts here.
    zeroRow.Inverse();
    EXPECT_EQ(log.Count("D: zAlgebra(zMAT4::Inverse): singular matrix; can't invert"), 1);
    EXPECT_EQ(zLOG::lastLevel, 2);
    EXPECT_EQ(zLOG::lastId, 1000);

    log.Clear();
    // The second row is twice the first, so the determinant is 0.
    const zMAT3 singular3(zVEC3(1, 2, 3), zVEC3(2, 4, 6), zVEC3(0, 0, 1));
    const zMAT3 bad = singular3.Inverse();
    // At least one, where the 4x4 form above must report exactly once.
    EXPECT_GE(log.Count("D: zAlgebra(zMAT3::Inverse): singular matrix; can't invert"), 1);
    bool allFinite = true;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) allFinite = allFinite && std::isfinite(bad.v[r][c]);
    EXPECT_FALSE(allFinite);    // the 3x3 form runs on and says so in its numbers
}

TEST(zMAT4, MakeOrthonormalRepairsTheRotationAndKeepsTheRest)
{
    zMAT4 m = SomePose();
    // Damages all three axes: X is stretched and pushed aside, Y is shortened and tilted towards
    // Z, and Z is doubled. Only the length of Z is wrong, so its direction can serve as the
    // reference.
    m.SetXAxis(m.GetXAxis() * 1.3f + zVEC3(0.05f, 0, 0));
    m.SetYAxis(m.GetYAxis() * 0.7f + m.GetZAxis() * 0.2f);
    const zVEC3 zDir = m.GetZAxis() * 2.0f;
    m.SetZAxis(zDir);
    // Taken after the damage, since it is the Y axis MakeOrthonormal receives that must not be
    // flipped.
    const zVEC3 yBefore = m.GetYAxis();
    m.MakeOrthonormal();

    const zVEC3 x = m.GetXAxis(), y = m.GetYAxis(), z = m.GetZAxis();
    EXPECT_NEAR(x.Length(), 1, 1e-5f);
    EXPECT_NEAR(y.Length(), 1, 1e-5f);
    EXPECT_NEAR(z.Length(), 1, 1e-5f);
    EXPECT_NEAR(x * y, 0, 1e-5f);
    EXPECT_NEAR(y * z, 0, 1e-5f);
    EXPECT_NEAR(x * z, 0, 1e-5f);
    ExpectVecNear(z, zDir / zDir.Length());         // Z keeps its direction
    EXPECT_GT(y * yBefore, 0.0f);                   // Y stays on its side
    ExpectVecNear(m.GetTranslation(), zVEC3(10.0f, -4.0f, 2.5f));
    EXPECT_EQ(m.v[3].w, 1.0f);
}

// ---------------------------------------------------------------------------
//  Quaternions
// ---------------------------------------------------------------------------
TEST(zQUAT, MatrixRoundTripsIncludingHalfTurns)
{
    // About 0.7071, which gives the slanted axes below unit length.
    const float r = std::sqrt(0.5f);
    // At a half turn w is cos(90) = 0, so a conversion that always divides by w breaks down. Turns
    // about x, y and z make a different component the largest each time, and the slanted axes make
    // two equally large; 179.5 degrees comes close to that without reaching it.
    const struct { zVEC3 axis; float deg; } cases[] = {
        { zVEC3(0, 0, 1), 0 },   { zVEC3(0, 1, 0), 90 },    { zVEC3(0.48f, 0.6f, 0.64f), 37 },
        { zVEC3(1, 0, 0), 180 }, { zVEC3(0, 1, 0), 180 },   { zVEC3(0, 0, 1), 180 },   // trace -1
        { zVEC3(r, r, 0), 180 }, { zVEC3(0, r, -r), 180 },  { zVEC3(1, 0, 0), 179.5f },
        { zVEC3(0.6f, 0, 0.8f), -150 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deg);
        zMAT4 rot = zMAT4::MakeRotationDeg(c.axis, c.deg);
        rot.SetTranslation(zVEC3(7, 8, 9));
        zQUAT q;
        q.FromMatrix(rot);
        // The dot product with itself is the squared length, so this asks for a unit quaternion.
        EXPECT_NEAR(q.Dot(q), 1.0f, 1e-5f);

        zMAT4 back = zMAT4::MakeIdentity();
        back.SetTranslation(zVEC3(7, 8, 9));
        back.v[3] = zVEC4(0.5f, 0.5f, 0.5f, 0.5f);   // row 3 must stay as it was
        q.ToMatrix(back);
        // The matrices are compared, not the quaternions, because q and -q stand for the same
        // turn.
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                EXPECT_NEAR(back.v[i][j], rot.v[i][j], 2e-5f) << i << "," << j;
        ExpectVecNear(back.GetTranslation(), zVEC3(7, 8, 9), 0.0f);
        EXPECT_EQ(back.v[3].x, 0.5f);
    }
}

TEST(zQUAT, SlerpHitsItsEndPointsTheShortWay)
{
    zQUAT q0, q1, qFar;
    q0.FromMatrix(zMAT4::MakeIdentity());
    q1.FromMatrix(zMAT4::MakeRotationDeg(zVEC3(0, 0, 1), 90));
    // Negating all four components turns the sign of the dot product with q0, which is what Slerp
    // has to notice.
    qFar = zQUAT(-q1.x, -q1.y, -q1.z, -q1.w);               // same turn, other hemisphere

    zQUAT s;
    s.Slerp(0.0f, q0, q1);
    EXPECT_NEAR(s.x, q0.x, 1e-6f); EXPECT_NEAR(s.w, q0.w, 1e-6f);
    s.Slerp(1.0f, q0, q1);
    EXPECT_NEAR(s.z, q1.z, 1e-6f); EXPECT_NEAR(s.w, q1.w, 1e-6f);

    zQUAT half, halfFar;
    // Halfway to 90 degrees is 45, and the negated end must lead to the same matrix.
    half.Slerp(0.5f, q0, q1);
    halfFar.Slerp(0.5f, q0, qFar);
    zMAT4 m = zMAT4::MakeIdentity(), mFar = zMAT4::MakeIdentity();
    half.ToMatrix(m);
    halfFar.ToMatrix(mFar);
    ExpectMatNear(m, zMAT4::MakeRotationDeg(zVEC3(0, 0, 1), 45));
    ExpectMatNear(mFar, m);                                  // not the long way round

    // Equal inputs leave an angle of 0, whose sine cannot be divided by; the weight, even 2, must
    // then make no difference.
    for (float t : { 0.0f, 0.3f, 1.0f, 2.0f }) {             // equal inputs: the first one
        zQUAT e;
        e.Slerp(t, q0, q0);                                  // dot exactly 1: q0 itself
        EXPECT_EQ(e.w, q0.w);
        EXPECT_EQ(e.z, q0.z);
        e.Slerp(t, q1, q1);                                  // dot 1 within rounding
        EXPECT_NEAR(e.z, q1.z, 1e-6f);
        EXPECT_NEAR(e.w, q1.w, 1e-6f);
    }
}

// Against the sines worked in double precision: the whole range of angles a
// shorter-arc slerp meets, weights inside and outside 0..1, and pairs so
// close that their float dot product is 1.
TEST(zQUAT, SlerpFollowsTheSinesFromNearlyEqualPairsToRightAngles)
{
    // The quaternions lie half the angle apart. For 1e-4 and 3e-4 the cosine of that half rounds
    // to 1 as a float, while 3.0 gives 1.5, just short of the right angle at 1.571 where the
    // shorter arc would change sides.
    for (double angle : { 1e-4, 3e-4, 0.01, 0.5, 1.0, 1.5, 1.57, 3.0 }) {
        const zQUAT q0(0, 0, 0, 1);
        const zQUAT q1(0, float(std::sin(angle / 2)), 0, float(std::cos(angle / 2)));
        // Weights outside 0..1 carry on along the same arc: angle 1.0 with t = 1.5 gives y =
        // sin(0.75) = 0.682.
        for (double t : { 0.0, 0.1, 0.25, 0.5, 0.9, 1.0, -0.5, 1.5 }) {
            zQUAT s;
            s.Slerp(float(t), q0, q1);
            // q0 turned about y by t times the arc between them (the shorter
            // one: for 3.0 the quaternions' own angle is 1.5).
            const double half = angle / 2;
            EXPECT_NEAR(s.y, std::sin(t * half), 2e-6) << angle << " " << t;
            EXPECT_NEAR(s.w, std::cos(t * half), 2e-6) << angle << " " << t;
        }
    }
}

TEST(zQUAT, LerpTakesTheShortWayAndLeavesNormalisingToTheCaller)
{
    // Both b and bNeg are at right angles to a, so the dot product is 0 and neither way is
    // shorter.
    const zQUAT a(0, 0, 0, 1), b(0, 0, 1, 0), bNeg(0, 0, -1, 0);
    zQUAT l;
    l.Lerp(0.5f, a, b);
    EXPECT_FLOAT_EQ(l.z, 0.5f);
    EXPECT_FLOAT_EQ(l.w, 0.5f);                  // length 0.707: not normalised
    const zQUAT c(0, 0, -0.6f, -0.8f);
    l.Lerp(1.0f, a, c);                          // dot < 0: goes to -c
    EXPECT_FLOAT_EQ(l.z, 0.6f);
    EXPECT_FLOAT_EQ(l.w, 0.8f);
    // A quarter of the way the squared length is 0.0625 + 0.5625 = 0.625, so the check below
    // passes only because Normalize was called.
    l.Lerp(0.25f, a, bNeg);
    l.Normalize();
    EXPECT_NEAR(l.Dot(l), 1.0f, 1e-6f);
}

// ---------------------------------------------------------------------------
//  Text forms
// ---------------------------------------------------------------------------
TEST(zAlgebraText, VectorAndMatrixTextForms)
{
    // Whole numbers keep their decimal point but no zero after it: -2 becomes "-2.".
    EXPECT_EQ(zVEC2(1.5f, -2.0f).GetString(), "1.5 -2.");
    EXPECT_EQ(zVEC3(1.0f, 2.5f, -3.0f).ToString(), " (1., 2.5, -3.) ");

    zVEC2 v(9, 9);
    // Numbers without a decimal point are read as well.
    v.SetByString("0.25 100");
    EXPECT_EQ(v.x, 0.25f);
    EXPECT_EQ(v.y, 100.0f);

    zMAT4 m = zMAT4::MakeIdentity();
    m.v[1].x = 2.0f;                             // row 1, column 0: second number (column by column)
    m.SetTranslation(zVEC3(1, -2.5f, 3));
    EXPECT_EQ(m.GetRotationString(), "1. 2. 0. 0. 1. 0. 0. 0. 1. ");
    EXPECT_EQ(m.GetTranslationString(), "1. -2.5 3. ");

    zMAT4 n = zMAT4::MakeIdentity();
    // Starts from the identity and reads back both texts, which must restore the matrix exactly;
    // values like 2 and -2.5 lose nothing in decimal form.
    n.SetRotationByString(m.GetRotationString());
    n.SetTranslationByString(m.GetTranslationString());
    ExpectMatNear(n, m, 0.0f);
}

// ---------------------------------------------------------------------------
//  Segment clipping
// ---------------------------------------------------------------------------
TEST(ClipSegmentToFront, ReplacesTheEndBehindTheCameraOnly)
{
    // The replaced end gets x and y from where the segment crosses z = 0, and a z of 10. In the
    // second row that is halfway, at (3, 1); in the third, three quarters along, at x = 3. An end
    // at z = 0 does not count as in front, so the last row stays as it is.
    const struct { zVEC3 a, b, aOut, bOut; } cases[] = {
        { zVEC3(0, 0, -1), zVEC3(0, 0, 1),  zVEC3(0, 0, 10), zVEC3(0, 0, 1) },
        { zVEC3(2, 0, -1), zVEC3(4, 2, 1),  zVEC3(3, 1, 10), zVEC3(4, 2, 1) },
        { zVEC3(0, 0, 3),  zVEC3(4, 0, -1), zVEC3(0, 0, 3),  zVEC3(3, 0, 10) },
        { zVEC3(1, 1, 0),  zVEC3(2, 2, 5),  zVEC3(1, 1, 0),  zVEC3(2, 2, 5) },    // in front
        { zVEC3(1, 1, -2), zVEC3(2, 2, -5), zVEC3(1, 1, -2), zVEC3(2, 2, -5) },   // behind
        { zVEC3(1, 1, 0),  zVEC3(2, 2, -5), zVEC3(1, 1, 0),  zVEC3(2, 2, -5) },   // none beyond 0
    };
    for (const auto& c : cases) {
        // Copies, because the function moves the end points in place and the table is const.
        zVEC3 a = c.a, b = c.b;
        ClipSegmentToFront(a, b);
        ExpectVecNear(a, c.aOut);
        ExpectVecNear(b, c.bOut);
    }
}
