// ============================================================================
//  oVisFX_Trajectory_test.cpp - lengths, poses along straight and spline
//  paths, bounces and translation of an effect trajectory
// ============================================================================
#include "oVisFX_Trajectory.h"

#include "zKeyframeSpline.h"
#include "zVob.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The rotation stays identity, so a turned axis in a pose built from these keys comes from the
// trajectory and not from its keys.
zMAT4 At(float x, float y, float z)
{
    zMAT4 m = zMAT4::MakeIdentity();
    m.SetTranslation(zVEC3(x, y, z));
    return m;
}

// A NaN distance compares false, so a broken position fails the check too.
bool Near(const zVEC3& a, const zVEC3& b, float tol = 0.01f) { return (a - b).Length() <= tol; }

// Compares the three axes only; the translation is ignored, and callers check it separately with
// Near.
bool IsIdentityRotation(const zMAT4& m)
{
    return Near(m.GetXAxis(), zVEC3(1, 0, 0), 1e-5f) && Near(m.GetYAxis(), zVEC3(0, 1, 0), 1e-5f) &&
           Near(m.GetZAxis(), zVEC3(0, 0, 1), 1e-5f);
}

// Looks at all four components of all four rows, so a NaN in any axis or in the translation is
// found.
bool Finite(const zMAT4& m)
{
    for (int r = 0; r < 4; r++)
        for (float f : { m[r].x, m[r].y, m[r].z, m[r].w })
            if (!std::isfinite(f))
                return false;
    return true;
}

}  // namespace

TEST(FXTrajectory, OneKeyHasNoLengthAndStandsAtItsKey)
{
    // A braced list needs one element type: OR-ing two flags already gives an int, so the single
    // flags are cast to match.
    for (int flags : { int(zFXTRJ_TARGET), int(zFXTRJ_LINE), int(zFXTRJ_SPLINE), zFXTRJ_TARGET | zFXTRJ_RANDOM }) {
        CFXTrajectory trj;
        trj.AddKey(At(10, 20, 30));
        trj.flags = flags;
        trj.Calc();
        EXPECT_EQ(trj.length, 0.0f) << flags;
        // Even SPLINE leaves a lone key alone; with four keys it adds a copy of each end.
        EXPECT_EQ(trj.GetNumKeys(), 1) << flags;
        // Before, at and past the key: with no segment to walk along, the distance must not move
        // the pose.
        for (float d : { -50.0f, 0.0f, 70.0f }) {
            const zMAT4 p = trj.GetPoseAtDistance(d);
            EXPECT_TRUE(IsIdentityRotation(p)) << flags << " " << d;
            EXPECT_TRUE(Near(p.GetTranslation(), zVEC3(10, 20, 30))) << flags << " " << d;
        }
    }
}

// Which flags give which length: only SPLINE, LINE and exactly TARGET measure.
TEST(FXTrajectory, LengthByFlags)
{
    // The last case sets both flags: LINE decides, giving the whole 700 and not the 300 that
    // TARGET alone measures.
    struct { int flags; float length; } cases[] = {
        { zFXTRJ_LINE, 700.0f },                                // 300 + 400
        { zFXTRJ_TARGET, 300.0f },                              // the first segment
        { zFXTRJ_TARGET | zFXTRJ_RANDOM, 0.0f },                // kept (0 after Clear)
        { zFXTRJ_FIXED, 0.0f },
        { zFXTRJ_TARGET | zFXTRJ_LINE, 700.0f },
    };
    for (const auto& c : cases) {
        CFXTrajectory trj;
        trj.AddKey(At(0, 0, 0));
        trj.AddKey(At(300, 0, 0));
        trj.AddKey(At(300, 0, 400));
        // The flags go in before Calc, which reads them to choose what it measures.
        trj.flags = c.flags;
        trj.Calc();
        EXPECT_FLOAT_EQ(trj.length, c.length) << c.flags;
        EXPECT_EQ(trj.GetNumKeys(), 3) << c.flags;
    }
}

// The path is 700 long with its corner at 300. Its two ends behave differently: a negative
// distance runs on backwards along the first segment, while one past 700 stops at the last key.
TEST(FXTrajectory, StraightWalkBeyondEndsAndBehindStart)
{
    CFXTrajectory trj;
    trj.AddKey(At(0, 0, 0));
    trj.AddKey(At(300, 0, 0));
    trj.AddKey(At(300, 0, 400));
    trj.flags = zFXTRJ_LINE;
    trj.Calc();

    zMAT4 p = trj.GetPoseAtDistance(450.0f);                    // 150 into the second segment
    EXPECT_TRUE(Near(p.GetTranslation(), zVEC3(300, 0, 150)));
    EXPECT_TRUE(Near(p.GetZAxis(), zVEC3(0, 0, 1), 1e-4f));
    // keyIndex is left by the query as the index of the key that starts the segment reached.
    EXPECT_EQ(trj.keyIndex, 1);

    p = trj.GetPoseAtDistance(-100.0f);                         // behind the start, along the first segment
    EXPECT_TRUE(Near(p.GetTranslation(), zVEC3(-100, 0, 0)));
    // The keys are unrotated, so a Z axis along x shows that the pose is turned to face its
    // segment.
    EXPECT_TRUE(Near(p.GetZAxis(), zVEC3(1, 0, 0), 1e-4f));
    EXPECT_EQ(trj.keyIndex, 0);

    p = trj.GetPoseAtDistance(5000.0f);                         // the last key, identity rotation
    EXPECT_TRUE(Near(p.GetTranslation(), zVEC3(300, 0, 400)));
    EXPECT_TRUE(IsIdentityRotation(p));

    // Half of 700 is 350, which is 50 past the corner. The result is returned and also kept in the
    // member pose.
    p = trj.GetPoseAtFraction(0.5f);
    EXPECT_TRUE(Near(p.GetTranslation(), zVEC3(300, 0, 50)));
    EXPECT_TRUE(Near(trj.pose.GetTranslation(), zVEC3(300, 0, 50)));
}

// Calc stores the first and last key twice, so four keys become six, with times renumbered 0 to 5.
// The curve still runs only between the original ends.
TEST(FXTrajectory, SplineDuplicatesItsEndsAndRunsFirstToLastKey)
{
    CFXTrajectory trj;
    trj.AddKey(At(0, 0, 0));
    trj.AddKey(At(200, 50, 100));
    trj.AddKey(At(400, 0, 0));
    trj.AddKey(At(600, 0, 300));
    trj.flags = zFXTRJ_SPLINE;
    trj.Calc();

    ASSERT_EQ(trj.GetNumKeys(), 6);
    ASSERT_NE(trj.GetSpline(), nullptr);
    EXPECT_TRUE(Near(trj.GetKey(0).position, zVEC3(0, 0, 0)));
    EXPECT_TRUE(Near(trj.GetKey(5).position, zVEC3(600, 0, 300)));
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(trj.GetKey(i).time, float(i));
    // A loose lower bound: the straight line from first to last key is already about 671 long.
    EXPECT_GT(trj.length, 600.0f);
    EXPECT_FLOAT_EQ(trj.length, trj.GetSpline()->GetTotalLength());

    EXPECT_TRUE(Near(trj.GetPoseAtDistance(0.0f).GetTranslation(), zVEC3(0, 0, 0)));
    EXPECT_EQ(trj.keyIndex, 0);
    EXPECT_TRUE(Near(trj.GetPoseAtDistance(trj.length).GetTranslation(), zVEC3(600, 0, 300)));
    // On a spline keyIndex counts the segments between the original keys, so it ends at 2 although
    // six keys are stored.
    EXPECT_EQ(trj.keyIndex, 2);                                 // the last of three segments
    EXPECT_TRUE(Near(trj.GetPoseAtFraction(1.0f).GetTranslation(), zVEC3(600, 0, 300)));

    // A zero translation leaves the spline as it is; a real one moves the whole path.
    const float before = trj.length;
    trj.Translate(zVEC3(0.0f));
    EXPECT_EQ(trj.GetSpline()->GetTotalLength(), before);
    trj.Translate(zVEC3(0, 100, 0));
    EXPECT_TRUE(Near(trj.GetPoseAtFraction(0.0f).GetTranslation(), zVEC3(0, 100, 0)));
}

// Keys on one spot make a spline of length 0: every query gives the first key's pose.
TEST(FXTrajectory, SplineOfNoLengthGivesTheFirstKeysPose)
{
    CFXTrajectory trj;
    // The quarter turn makes the key's rotation differ from identity, so a fallback to an identity
    // pose would fail the Z axis check below.
    zMAT4 turned = zMAT4::MakeRotationDeg(zVEC3(0, 1, 0), 90.0f);
    turned.SetTranslation(zVEC3(5, 6, 7));
    trj.AddKey(turned);
    trj.AddKey(turned);
    trj.flags = zFXTRJ_SPLINE;
    trj.Calc();
    EXPECT_EQ(trj.length, 0.0f);
    // Dividing any of these distances by the length of 0 would give NaN or infinity, hence the
    // Finite check.
    for (float d : { 0.0f, 10.0f, -3.0f }) {
        const zMAT4 p = trj.GetPoseAtDistance(d);
        EXPECT_TRUE(Finite(p)) << d;
        EXPECT_TRUE(Near(p.GetTranslation(), zVEC3(5, 6, 7))) << d;
        EXPECT_TRUE(Near(p.GetZAxis(), turned.GetZAxis(), 1e-4f)) << d;
    }
    EXPECT_TRUE(Finite(trj.GetPoseAtFraction(0.5f)));
}

TEST(FXTrajectory, BounceReflectsOrFollowsTheNormal)
{
    // Mirroring is move - 2 * (move . normal) * normal. In the glancing case the dot product is
    // -0.6, so x goes from 0.6 to 0.6 - 1.2 = -0.6 and z keeps its 0.8. With alongNormal set, the
    // incoming direction has no influence on the new one.
    struct { int alongNormal; zVEC3 move, normal, expected; } cases[] = {
        { 0, zVEC3(1, 0, 0), zVEC3(-1, 0, 0), zVEC3(-1, 0, 0) },                    // head-on: reversed
        { 0, zVEC3(0.6f, 0, 0.8f), zVEC3(-1, 0, 0), zVEC3(-0.6f, 0, 0.8f) },        // glancing: mirrored
        { 1, zVEC3(0.6f, 0, 0.8f), zVEC3(-1, 0, 0), zVEC3(-1, 0, 0) },              // along the normal
    };
    for (const auto& c : cases) {
        CFXTrajectory trj;
        trj.AddKey(At(0, 0, 0));
        trj.AddKey(At(100, 0, 0));
        trj.AddKey(At(200, 0, 0));
        trj.flags = zFXTRJ_LINE;
        trj.Calc();
        // The query puts the walk in the first segment, where the hit lies; the bounce key is then
        // expected right behind key 0, at index 1.
        trj.GetPoseAtDistance(50.0f);                           // key index 0
        zTCollisionReport report;
        report.normal = c.normal;
        const zVEC3 hit(50, 0, 0);
        trj.InsertBounceKey(hit, c.move, report, c.alongNormal);
        ASSERT_EQ(trj.GetNumKeys(), 4);
        EXPECT_TRUE(Near(trj.GetKey(1).position, hit));
        EXPECT_EQ(trj.GetKey(1).time, 1.0f);
        EXPECT_EQ(trj.GetKey(2).time, 1.0f);                    // 0 before, one later
        // The bounce key's own Z axis holds the new direction, so the turn is stored in the key as
        // well as in the position of the next one.
        EXPECT_TRUE(Near(trj.GetKeyPose(1).GetZAxis(), c.expected, 1e-4f));
        // The next key keeps its distance from the hit (50) but lies along the new way.
        EXPECT_TRUE(Near(trj.GetKey(2).position, hit + c.expected * 50.0f)) << c.alongNormal;
        // Only the key right after the bounce is moved. Head-on it goes from x = 100 to 0,
        // glancing to (20, 0, 40); the path then leads back to the old last key.
        EXPECT_TRUE(Near(trj.GetKey(3).position, zVEC3(200, 0, 0)));
    }
}

// With a single key there is no segment to bounce in, so the call changes nothing. On a spline the
// curve and its length must be made anew after the insertion, or queries would still follow the
// old path.
TEST(FXTrajectory, BounceNeedsTwoKeysAndRebuildsASpline)
{
    zTCollisionReport report;
    report.normal = zVEC3(0, 1, 0);
    CFXTrajectory one;
    one.AddKey(At(0, 0, 0));
    one.InsertBounceKey(zVEC3(0), zVEC3(0, -1, 0), report, 0);
    EXPECT_EQ(one.GetNumKeys(), 1);

    CFXTrajectory trj;
    trj.AddKey(At(0, 100, 0));
    trj.AddKey(At(0, 100, 500));
    trj.AddKey(At(0, 100, 1000));
    trj.flags = zFXTRJ_SPLINE;
    trj.Calc();
    // A tenth of the 1000 long path is about the place of the hit, so the walk stands in the
    // segment that the bounce splits.
    trj.GetPoseAtFraction(0.1f);
    const int before = trj.GetNumKeys();
    trj.InsertBounceKey(zVEC3(0, 100, 100), zVEC3(0, 0, 1), report, 1);
    // Exactly one more: the rebuild must not duplicate the ends a second time, as they were
    // already doubled by Calc.
    EXPECT_EQ(trj.GetNumKeys(), before + 1);
    ASSERT_NE(trj.GetSpline(), nullptr);
    EXPECT_FLOAT_EQ(trj.length, trj.GetSpline()->GetTotalLength());
    EXPECT_TRUE(Finite(trj.GetPoseAtFraction(0.7f)));
}

TEST(FXTrajectory, VobKeysAndClear)
{
    zCVob a, b;
    a.trafoOSToWS = At(1, 2, 3);
    b.trafoOSToWS = At(4, 5, 6);
    zCArray<zCVob*> list;
    list.Append(&a);
    list.Append(&b);
    CFXTrajectory trj;
    trj.AddKey(At(9, 9, 9));
    // Replaces the keys instead of appending: the one at (9, 9, 9) is gone and one per vob
    // remains, in list order.
    trj.SetKeysFromVobs(list);
    ASSERT_EQ(trj.GetNumKeys(), 2);
    EXPECT_TRUE(Near(trj.GetKey(1).position, zVEC3(4, 5, 6)));
    // The result -1 stands for no blocked segment.
    EXPECT_EQ(trj.FindBlockedSegment(&a), -1);                  // in no world
    trj.Clear();
    EXPECT_EQ(trj.GetNumKeys(), 0);
    EXPECT_EQ(trj.length, 0.0f);
    // With no keys left there is nothing to index, and the query answers with an unrotated pose.
    EXPECT_TRUE(IsIdentityRotation(trj.GetPoseAtDistance(10.0f)));
}
