// ============================================================================
//  zSimCamera_test.cpp - the runner's camera scenarios: goldens (100 frames
//  of 40 ms), the range after settling, and the fallback reached through the
//  real search
// ============================================================================
#include "zAICamera.h"
#include "zAIPlayer.h"
#include "zSimCamera.h"
#include "zSimGoldenKit.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class zCCameraSimTest : public ::testing::Test {
protected:
    zCWorldTestClasses classes;
    zCClassRegistration character{ zGetCharacterClassList() };
    zCClassRegistration camera{ zGetCameraClassList() };
};

} // namespace

TEST_F(zCCameraSimTest, ScenariosEqualTheirGoldens)
{
    for (const std::string& name : zCCameraSim::ScenarioNames())
        zExpectGoldenTrace("camsim_" + name + ".txt", zCCameraSim::Run(SKARBEL_DATA_DIR, name, 100, 40.0f));
}

TEST_F(zCCameraSimTest, AfterSettlingTheRangeStaysWithinTheLimits)
{
    // (A walking or running target draws the camera out beyond its largest
    // range: those runs are held by their goldens only.)
    for (const char* name : { "stand", "corridor", "teleport", "wall" }) {
        zCCameraSim sim(SKARBEL_DATA_DIR);
        ASSERT_TRUE(sim.Setup(name));
        for (int frame = 0; frame < 100; frame++) {
            sim.Frame(40.0f);
            const zVEC3 p = sim.camVob->GetWorldPosition();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << name << " " << frame;
            if (frame < 50)
                continue;                                       // settling
            const float range = (p - sim.cam->focusPos).Length() * 0.01f;
            EXPECT_GE(range, sim.cam->effMinRange - 0.05f) << name << " " << frame;
            EXPECT_LE(range, sim.cam->effMaxRange + 0.05f) << name << " " << frame;
        }
    }
}

// Shut in a closet, the target leaves the real search nothing: the first
// frame's search fails and the shoulder fallback runs from the next frame on.
TEST_F(zCCameraSimTest, AFailedRealSearchReachesTheFallback)
{
    zCCameraSim sim(SKARBEL_DATA_DIR);
    ASSERT_TRUE(sim.Setup("blocked"));
    ASSERT_EQ(zCAICamera::evaluateCandidateHook, nullptr);
    sim.Frame(40.0f);
    EXPECT_EQ(sim.cam->fallbackActive, 0);                      // the set-up frame: no search yet
    sim.Frame(40.0f);
    EXPECT_EQ(sim.cam->fallbackActive, 1);
    EXPECT_GT(sim.cam->rayTestCount, 10);                       // the search ran its strategies
    for (int frame = 0; frame < 20; frame++) {
        sim.Frame(40.0f);
        EXPECT_EQ(sim.cam->fallbackActive, 1) << frame;         // a standing target keeps it
        EXPECT_EQ(sim.cam->GetMode(), CAMMODNORMAL);            // the shoulder is bound, the mode kept
    }
}

TEST_F(zCCameraSimTest, UnknownScenarioOrDataRunsNothing)
{
    EXPECT_TRUE(zCCameraSim::Run(SKARBEL_DATA_DIR, "no such place", 10, 40.0f).empty());
    EXPECT_TRUE(zCCameraSim::Run("/no/such/folder", "walk", 10, 40.0f).empty());
}
