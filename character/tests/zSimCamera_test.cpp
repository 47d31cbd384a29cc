// ============================================================================
//  zSimCamera_test.cpp - the runner's camera scenarios: goldens (100 frames
//  of 40 ms), the range after settling, the fallback reached through the
//  real search, and the pictures of the camera's view
// ============================================================================
#include "zAICamera.h"
#include "zAIPlayer.h"
#include "zSimCamera.h"
#include "zSimGoldenKit.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class zCCameraSimTest : public ::testing::Test {
protected:
    zCWorldTestClasses classes;
    zCClassRegistration character{ zGetCharacterClassList() };
    zCClassRegistration camera{ zGetCameraClassList() };
};

// The pixels of one colour in a shot (24-bit TGA, 640 x 480, top row first):
// how many, and the rectangle they span.
struct zTShotColour {
    int count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

zTShotColour FindColour(const std::vector<unsigned char>& tga, bool (*match)(int r, int g, int b))
{
    zTShotColour found;
    const int w = zCSimBoard::kWidth, h = zCSimBoard::kHeight;
    if (tga.size() != 18 + size_t(w) * size_t(h) * 3)
        return found;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char* p = &tga[18 + (size_t(y) * size_t(w) + size_t(x)) * 3];
            if (!match(p[2], p[1], p[0]))
                continue;
            found.count++;
            found.left = std::min(found.left, x), found.right = std::max(found.right, x);
            found.top = std::min(found.top, y), found.bottom = std::max(found.bottom, y);
        }
    return found;
}

// The boxes' red (dimmed with the distance) and the debug display's yellow.
zTShotColour Red(const std::vector<unsigned char>& tga)
{
    return FindColour(tga, [](int r, int g, int b) { return r >= 128 && g == 0 && b == 0; });
}
zTShotColour Yellow(const std::vector<unsigned char>& tga)
{
    return FindColour(tga, [](int r, int g, int b) { return r == 248 && g == 252 && b == 0; });
}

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

// ---- pictures -------------------------------------------------------------------------------------------------------
TEST_F(zCCameraSimTest, CorridorShotHoldsTheTargetsRedBoxInTheCentralThird)
{
    std::vector<unsigned char> shot;
    ASSERT_EQ(zCCameraSim::Run(SKARBEL_DATA_DIR, "corridor", 200, 40.0f, 199, &shot).size(), 200u);
    ASSERT_EQ(shot.size(), 18u + 640u * 480u * 3u);
    const zTShotColour red = Red(shot);
    ASSERT_GT(red.count, 50);
    EXPECT_GE(red.left, 640 / 3);
    EXPECT_LE(red.right, 640 * 2 / 3);
    const int middle = (red.top + red.bottom) / 2;
    EXPECT_GE(middle, 480 / 3);
    EXPECT_LE(middle, 480 * 2 / 3);
}

// Three opponents before the player, the debug display on: after 150 frames
// all four boxes lie inside the picture and the fans of dots are drawn.
TEST_F(zCCameraSimTest, Melee3ShotFramesAllFourFightersAndDrawsTheFans)
{
    zCSimBoard board;
    zCCameraSim sim(SKARBEL_DATA_DIR);
    ASSERT_TRUE(sim.Setup("melee3"));
    EXPECT_EQ(camDebug, 1);
    EXPECT_EQ(sim.cam->showDots, 1);
    for (int frame = 0; frame < 150; frame++)
        sim.Frame(40.0f);
    const std::vector<unsigned char> shot = sim.ShotFrame(40.0f);
    EXPECT_EQ(sim.cam->GetMode(), CAMMODMELEEMULT);
    ASSERT_EQ(sim.opponents.size(), 3u);
    std::vector<zCVob*> fighters = sim.opponents;
    fighters.push_back(sim.target);
    for (zCVob* vob : fighters) {
        const zAABB3D& box = vob->bbox3DWS;
        for (int k = 0; k < 8; k++) {
            const zVEC3 corner((k & 1) ? box.maxs.x : box.mins.x, (k & 2) ? box.maxs.y : box.mins.y,
                               (k & 4) ? box.maxs.z : box.mins.z);
            const zVEC3 p = sim.renderCamera.camMatrix * corner;
            float x, y;
            sim.renderCamera.ProjectToScreen(p, x, y);
            EXPECT_TRUE(p.z > 0.0f && sim.renderCamera.IsInViewport(x, y)) << k << ": " << x << " " << y;
        }
    }
    const zTShotColour red = Red(shot);
    EXPECT_GT(red.count, 200);
    EXPECT_GT(red.left, 0);
    EXPECT_LT(red.right, 639);
    EXPECT_GT(red.top, 0);
    EXPECT_LT(red.bottom, 479);
    // The fans' 34 lines from the nearest to the farthest range run out of
    // the picture: far more yellow than the group's circle alone (about
    // 1,600 pixels here).
    EXPECT_GT(Yellow(shot).count, 3000);
}

TEST_F(zCCameraSimTest, ShotWithoutTheBoardIsEmpty)
{
    zCCameraSim sim(SKARBEL_DATA_DIR);
    ASSERT_TRUE(sim.Setup("stand"));
    EXPECT_TRUE(sim.ShotFrame(40.0f).empty());
    EXPECT_EQ(sim.frame, 1);                                    // the frame ran all the same
}
