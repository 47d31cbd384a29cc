// ============================================================================
//  zVobRigidBody_test.cpp - integration, sliding, bouncing, archive entries
// ============================================================================
#include "zVobRigidBody.h"

#include "zArchiver.h"
#include "zFrameClock.h"

#include "zArchiveRoundTrip.h"
#include "zTestSupport.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Tests the rigid body on its own: each test builds one, sets its state by hand and compares the
// result of a step, bounce or slide with numbers worked out beforehand. SetVelocity and AddForce
// put motion in, Integrate turns it into velocity and position, and Bounce and StartSliding change
// what the following step applies. The frame clock test changes the global zframeClock and resets
// it at both ends. The archive tests run once per archive mode and carry the body's entries into a
// second body.
bool IsFinite(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(zVobRigidBody, StartsAsATenUnitMassWithGravity)
{
    zCVobRigidBody body;
    EXPECT_EQ(body.mass, 10.0f);
    EXPECT_FLOAT_EQ(body.invMass, 0.1f);
    EXPECT_TRUE(body.gravityOn);
    EXPECT_EQ(body.gravityScale, 1.0f);
    EXPECT_EQ(body.mode, zPHY_RBMODE_FLY);
    EXPECT_EQ(body.velocity, zVEC3(0.0f));
    EXPECT_EQ(body.bounced, 0);
    // Box 50^3: mass / 12 * (50^2 + 50^2) on the diagonal.
    EXPECT_FLOAT_EQ(body.inertia[0].x, 10.0f / 12.0f * 5000.0f);
    EXPECT_FLOAT_EQ(body.invInertia[1].y, 12.0f / (10.0f * 5000.0f));

    // Each diagonal entry takes the two edges across its own axis: x gets 2^2 + 3^2 = 13, y 1^2 +
    // 3^2 = 10, z 1^2 + 2^2 = 5. Three different edges make a mix-up of axes show.
    body.SetInertiaBox(1.0f, 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(body.inertia[0].x, 10.0f / 12.0f * 13.0f);
    EXPECT_FLOAT_EQ(body.inertia[1].y, 10.0f / 12.0f * 10.0f);
    EXPECT_FLOAT_EQ(body.inertia[2].z, 10.0f / 12.0f * 5.0f);
    EXPECT_EQ(body.inertia[0].y, 0.0f);
}

TEST(zVobRigidBody, StepsUnderGravityAndSpreadsForcesOverTheStep)
{
    zCVobRigidBody fall;
    fall.Integrate(0.01f);
    EXPECT_FLOAT_EQ(fall.velocity.y, -9.81f);
    // The position moves with the velocity already updated in this step: -9.81 * 0.01 = -0.0981.
    // Moving with the old velocity would leave it at 0.
    EXPECT_FLOAT_EQ(fall.position.y, -0.0981f);
    EXPECT_EQ(fall.force, zVEC3(0.0f));

    // A force added once changes the velocity by force / mass whatever the step.
    for (float dt : { 0.005f, 0.02f }) {
        zCVobRigidBody push;
        push.gravityOn = false;
        push.AddForce(zVEC3(100.0f, 0.0f, 0.0f));
        push.Integrate(dt);
        EXPECT_FLOAT_EQ(push.velocity.x, 10.0f) << dt;
        push.Integrate(dt);
        EXPECT_FLOAT_EQ(push.velocity.x, 10.0f) << dt;          // used up
    }

    zCVobRigidBody light;
    light.gravityScale = 0.5f;
    light.Integrate(0.01f);
    EXPECT_FLOAT_EQ(light.velocity.y, -4.905f);
}

TEST(zVobRigidBody, RunsOnTheFrameClockOnlyForStepsOfSomeLength)
{
    zCVobRigidBody body;
    zframeClock.Reset();
    // A frame without length must leave the body alone. Forces are spread over the step, and
    // dividing by a zero step would bring in infinities or NaN.
    zframeClock.SetFrameTime(0.0f);
    body.RunSimulation();
    EXPECT_EQ(body.velocity, zVEC3(0.0f));
    body.Integrate(0.0f);
    body.Integrate(-1.0f);
    EXPECT_EQ(body.velocity, zVEC3(0.0f));
    EXPECT_TRUE(IsFinite(body.position));

    // The clock counts in milliseconds and the step in seconds: 10 gives the same -9.81 as
    // Integrate(0.01).
    zframeClock.SetFrameTime(10.0f);
    body.RunSimulation();
    EXPECT_FLOAT_EQ(body.velocity.y, -9.81f);
    zframeClock.Reset();
}

TEST(zVobRigidBody, ABounceStepLiftsOnceThenGravityReturns)
{
    zCVobRigidBody body;
    body.SetVelocity(zVEC3(0.0f, -100.0f, 0.0f));
    body.Bounce(zVEC3(0.0f, 1.0f, 0.0f), 123.0f);
    EXPECT_EQ(body.bounced, 1);
    EXPECT_FLOAT_EQ(body.velocity.y, 30.0f);                   // reflected, 0.3 of the speed
    EXPECT_FLOAT_EQ(body.momentum.y, 300.0f);

    // This step uses up the bounce mark, so the next one falls under gravity again.
    body.Integrate(0.01f);
    EXPECT_EQ(body.bounced, 0);
    // The lift is a force and goes through the mass: 1 / 10 * 0.01 = 0.001 on top of 30.
    EXPECT_FLOAT_EQ(body.velocity.y, 30.001f);                 // (0, 1, 0) instead of gravity
    body.Integrate(0.01f);
    EXPECT_FLOAT_EQ(body.velocity.y, 30.001f - 9.81f);

    // A slanted hit keeps the tangential part: (100, -100, 0) on flat ground.
    zCVobRigidBody slant;
    slant.SetVelocity(zVEC3(100.0f, -100.0f, 0.0f));
    slant.Bounce(zVEC3(0.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_NEAR(slant.velocity.x, 30.0f, 1e-4f);
    EXPECT_NEAR(slant.velocity.y, 30.0f, 1e-4f);
}

TEST(zVobRigidBody, ARestingBodyBouncesAndSlidesWithoutNaN)
{
    zCVobRigidBody body;
    EXPECT_FALSE(body.CanSlideOn(zVEC3(0.0f, 1.0f, 0.0f)));
    body.Bounce(zVEC3(0.0f, 1.0f, 0.0f), 0.0f);
    EXPECT_EQ(body.velocity, zVEC3(0.0f));
    EXPECT_EQ(body.bounced, 1);
    body.Integrate(0.01f);
    // On flat ground the downhill direction has length zero, so normalising it anywhere would give
    // NaN.
    body.StartSliding(zVEC3(0.0f, 1.0f, 0.0f));
    body.Integrate(0.01f);
    EXPECT_TRUE(IsFinite(body.velocity));
    EXPECT_TRUE(IsFinite(body.position));
    EXPECT_TRUE(IsFinite(body.slideDir));
}

TEST(zVobRigidBody, SlidesOnlyOnGentleSlopesAcrossItsPath)
{
    const float s = std::sqrt(0.5f);
    struct Case { zVEC3 normal; zVEC3 velocity; bool slides; };
    // The rows pin three limits: the speed must stay below 700, a 45 degree slope passes while a
    // wall does not, and the normal must stand at least 45 degrees from -v. For (100, -90, 0) the
    // cosine is 90 / 134.5 = 0.669, or 48 degrees, so it slides. The wall row has 90 degrees to
    // -v, so the slope alone refuses it.
    const Case cases[] = {
        { zVEC3(0.0f, 1.0f, 0.0f), zVEC3(100.0f, 0.0f, 0.0f),    true },    // 90 degrees to -v
        { zVEC3(0.0f, 1.0f, 0.0f), zVEC3(0.0f, -100.0f, 0.0f),   false },   // falls straight onto it
        { zVEC3(0.0f, 1.0f, 0.0f), zVEC3(100.0f, -100.0f, 0.0f), true },    // 45 degrees to -v
        { zVEC3(0.0f, 1.0f, 0.0f), zVEC3(100.0f, -90.0f, 0.0f),  true },
        { zVEC3(0.0f, 1.0f, 0.0f), zVEC3(100.0f, -130.0f, 0.0f), false },   // 37.6 degrees to -v
        { zVEC3(0.0f, 1.0f, 0.0f), zVEC3(699.0f, 0.0f, 0.0f),    true },
        { zVEC3(0.0f, 1.0f, 0.0f), zVEC3(700.0f, 0.0f, 0.0f),    false },   // too fast
        { zVEC3(s, s, 0.0f),       zVEC3(0.0f, 0.0f, 100.0f),    true },    // 45 degree slope
        { zVEC3(1.0f, 0.0f, 0.0f), zVEC3(0.0f, 0.0f, 100.0f),    false },   // a wall
        { zVEC3(0.0f, 1.0f, 0.0f), zVEC3(0.0f, 100.0f, 0.0f),    false },   // 180 degrees to -v
    };
    for (const Case& c : cases) {
        zCVobRigidBody body;
        body.SetVelocity(c.velocity);
        EXPECT_EQ(body.CanSlideOn(c.normal), c.slides) << c.normal.ToString() << c.velocity.ToString();
    }
    // The plain product of these two vectors is 2, and acos gives NaN beyond 1; the opposite pair
    // below gives -2.
    EXPECT_EQ(zCVobRigidBody::AngleDeg(zVEC3(2.0f, 0.0f, 0.0f), zVEC3(1.0f, 0.0f, 0.0f)), 0.0f);   // clamped
    EXPECT_EQ(zCVobRigidBody::AngleDeg(zVEC3(-2.0f, 0.0f, 0.0f), zVEC3(1.0f, 0.0f, 0.0f)), 180.0f);
}

TEST(zVobRigidBody, SlidingRunsDownhillAlongTheUnnormalisedSlope)
{
    const float s = std::sqrt(0.5f);
    const zVEC3 n(s, s, 0.0f);                                  // falls off towards +x
    zCVobRigidBody body;
    body.SetVelocity(zVEC3(0.0f, -10.0f, 10.0f));
    body.StartSliding(n);
    EXPECT_EQ(body.mode, zPHY_RBMODE_SLIDE);
    EXPECT_NEAR(body.slideAngle, 45.0f, 1e-3f);
    // v - (v.n) n, then 5 up.
    EXPECT_NEAR(body.velocity.x, 5.0f, 1e-4f);
    // v.n is -7.07, so (v.n) n is (-5, -5, 0) and removing it from (0, -10, 10) leaves (5, -5,
    // 10). The lift of 5 then brings y to 0.
    EXPECT_NEAR(body.velocity.y, -5.0f + 5.0f, 1e-4f);
    EXPECT_NEAR(body.velocity.z, 10.0f, 1e-4f);
    EXPECT_EQ(body.force, zVEC3(0.0f));
    // (n.z, 0, -n.x) x n points downhill, length = horizontal length of n.
    EXPECT_NEAR(body.slideDir.x, 0.5f, 1e-5f);
    EXPECT_NEAR(body.slideDir.y, -0.5f, 1e-5f);
    EXPECT_NEAR(body.slideDir.z, 0.0f, 1e-5f);

    // One step: damping -mass v, gravity projected on slideDir as stored.
    const zVEC3 v0 = body.velocity;
    body.Integrate(0.01f);
    const zVEC3 g(0.0f, -9810.0f, 0.0f);
    // Between two vectors * is the dot product: g * slideDir is 4905, which makes f (2402.5,
    // -2452.5, -100) and the new x velocity 5 + 2.4025. A slideDir of length 1 would double the
    // pull, as its length counts twice.
    const zVEC3 f = v0 * -10.0f + body.slideDir * (g * body.slideDir);
    EXPECT_NEAR(body.velocity.x, v0.x + f.x * 0.01f / 10.0f, 1e-3f);
    EXPECT_NEAR(body.velocity.y, v0.y + f.y * 0.01f / 10.0f, 1e-3f);
    EXPECT_NEAR(body.velocity.z, v0.z + f.z * 0.01f / 10.0f, 1e-3f);
}

// The entries through a memory archive of each mode.
class zVobRigidBodyArchive : public ::testing::TestWithParam<int> {
protected:
    zCWorldTestClasses classes;
};

TEST_P(zVobRigidBodyArchive, EntriesRoundTrip)
{
    zCVobRigidBody from;
    from.SetVelocity(zVEC3(1.5f, -2.25f, 300.0f));
    // Set directly, since StartSliding would alter the velocity that is compared below.
    from.mode = zPHY_RBMODE_SLIDE;
    from.gravityOn = false;
    from.gravityScale = 0.25f;
    from.slideDir = zVEC3(0.5f, -0.5f, 0.0f);

    zCVobRigidBody to;
    to.AddForce(zVEC3(9.0f));
    zArchiveChunkRoundTrip(from, to, GetParam());
    EXPECT_EQ(to.velocity, from.velocity);
    EXPECT_EQ(to.momentum, from.velocity * 10.0f);              // through SetVelocity
    EXPECT_EQ(to.force, zVEC3(0.0f));
    EXPECT_EQ(to.mode, zPHY_RBMODE_SLIDE);
    EXPECT_FALSE(to.gravityOn);
    EXPECT_EQ(to.gravityScale, 0.25f);
    EXPECT_EQ(to.slideDir, from.slideDir);
}

TEST_P(zVobRigidBodyArchive, ValuesThatAreNotNumbersAreRefused)
{
    zCVobRigidBody from;
    from.SetVelocity(zVEC3(NAN, 0.0f, 0.0f));
    from.gravityScale = INFINITY;
    from.slideDir = zVEC3(0.0f, -INFINITY, 0.0f);

    zCLogRecorder log;
    zCVobRigidBody to;
    // A velocity other than zero, so that the zero expected below proves a reset and not a value
    // left as it was. One NaN component refuses the whole vector.
    to.SetVelocity(zVEC3(1.0f, 2.0f, 3.0f));
    zArchiveChunkRoundTrip(from, to, GetParam());
    EXPECT_EQ(to.velocity, zVEC3(0.0f));
    EXPECT_EQ(to.gravityScale, 1.0f);
    EXPECT_EQ(to.slideDir, zVEC3(0.0f));
    EXPECT_EQ(log.Count("zCVobRigidBody::Unarchive"), 3);
}

INSTANTIATE_TEST_SUITE_P(Modes, zVobRigidBodyArchive,
                         ::testing::Values(zARC_MODE_BINARY, zARC_MODE_ASCII, zARC_MODE_ASCII_PROPS));

} // namespace
