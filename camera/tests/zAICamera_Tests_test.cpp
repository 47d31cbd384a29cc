// ============================================================================
//  zAICamera_Tests_test.cpp - the position tests in levels built in code
// ============================================================================
#include "zCameraTestKit.h"

#include "zBSP_RayGrid.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace {

using zAICameraPositionTest = zCCameraTest;

bool Near(const zVEC3& a, const zVEC3& b, float tol = 0.01f) { return zCAICamera::NearlyEqual(a, b, tol) != 0; }

TEST_F(zAICameraPositionTest, WithoutCollisionEveryPositionIsValid)
{
    OutdoorWall(-300.0f);
    Attach();
    cam->modeRecord.positionTests = 1;
    cam->validityMode = 0;
    EXPECT_EQ(cam->IsValidCamPos(zVEC3(0, 100, -600)), 0);      // behind the wall
    cam->collisionEnabled = 0;
    EXPECT_EQ(cam->IsValidCamPos(zVEC3(0, 100, -600)), 1);
    cam->collisionEnabled = 1;
    cam->modeRecord.positionTests = 0;
    EXPECT_EQ(cam->IsValidCamPos(zVEC3(0, 100, -600)), 1);
}

TEST_F(zAICameraPositionTest, TouchingTheLevelCountsWithinFifteenButNotInWater)
{
    const struct { const char* level; int group; float distance; int touches; } cases[] = {
        { "STONE", 2, 14.0f, 1 }, { "STONE", 2, 16.0f, 0 }, { "WATER", 5, 14.0f, 0 },
    };
    for (const auto& c : cases) {
        world.ClearWorld();
        OutdoorWall(-300.0f, c.level, c.group);
        Attach();
        EXPECT_EQ(cam->TouchesGeometry(zVEC3(0, 200, -300.0f + c.distance)), c.touches) << c.level << c.distance;
    }
}

TEST_F(zAICameraPositionTest, OutdoorWallPullsThePositionInFrontWithinTheRanges)
{
    OutdoorWall(-300.0f);
    Attach();
    cam->focusPos = zVEC3(0, 100, 0);
    cam->modeRecord.minRange = 1.0f;
    cam->modeRecord.maxRange = 5.0f;
    zVEC3 p(0, 100, -400);
    cam->rayTestCount = 0;
    EXPECT_EQ(cam->IsInsideWorld(p), 1);
    EXPECT_TRUE(Near(p, zVEC3(0, 100, -284.7f), 0.01f));
    EXPECT_EQ(cam->rayTestCount, 1);
    zVEC3 q(0, 100, -400);
    EXPECT_EQ(cam->IsSightFree(q, 0), 1);
    EXPECT_TRUE(Near(q, p));
    cam->validityMode = 0;
    zVEC3 r(0, 100, -400);
    EXPECT_EQ(cam->IsInsideWorld(r), 0);
    EXPECT_TRUE(r == zVEC3(0, 100, -400));
    cam->validityMode = 1;
    cam->modeRecord.maxRange = 2.0f;
    EXPECT_EQ(cam->IsInsideWorld(r), 0);
}

TEST_F(zAICameraPositionTest, PathAndSecondaryTargetsBlockAPosition)
{
    OutdoorWall(-300.0f);
    Attach();
    cam->modeRecord.positionTests = 1;
    cam->modeRecord.minRange = 1.0f;
    cam->modeRecord.maxRange = 9.0f;
    cam->focusPos = zVEC3(0, 100, 0);
    // In front of the wall with the camera vob behind it: the way there is blocked.
    camVob->SetWorldPosition(zVEC3(0, 100, -600));
    EXPECT_EQ(cam->IsPathFree(zVEC3(0, 100, -200)), 0);
    EXPECT_EQ(cam->IsValidCamPos(zVEC3(0, 100, -200)), 0);
    EXPECT_EQ(cam->IsValidCamPos(zVEC3(0, 100, -200), 1), 1);

    zCVob* enemy = new zCVob;
    world.InsertVob(enemy);
    enemy->SetWorldPosition(zVEC3(0, 100, -500));              // behind the wall
    cam->AddTarget(enemy);
    cam->secondaryFocusPos = enemy->GetWorldPosition();
    EXPECT_EQ(cam->IsValidCamPos(zVEC3(0, 100, -200), 1), 0);
    cam->secondaryCheckPause = 1;
    EXPECT_EQ(cam->IsValidCamPos(zVEC3(0, 100, -200), 1), 1);
}

TEST_F(zAICameraPositionTest, SpherePushFreesThePositionOrGivesUp)
{
    OutdoorWall(-300.0f);
    Attach();
    // A sphere of radius 20 at 10 in front of the wall, pushed back toward the focus.
    zVEC3 p(0, 200, -290);
    EXPECT_EQ(cam->PushSphereClear(p, zVEC3(0, 200, 0), 20.0f), 1);
    EXPECT_GE(p.z, -300.0f + 20.0f);
    EXPECT_EQ(cam->TouchesGeometry(zVEC3(p.x, p.y, p.z)), 0);

    // A push of less than 1 % of a long way: nothing moves.
    zVEC3 q(0, 200, -299);
    const zVEC3 before = q;
    EXPECT_EQ(cam->PushSphereClear(q, zVEC3(0, 200, 3000), 1.5f), 0);
    EXPECT_TRUE(q == before);
}

// A sphere of radius 20 in a corridor 30 wide along z, pushed toward a focus
// far down its axis: each step clears the walls at the side by one radius,
// moves it a fixed 14.7 along the axis, and leaves it touching them again.
// Out of a corridor that ends within 64 such steps it comes free; out of a
// longer one the push gives up after 64 steps and the position stays.
TEST_F(zAICameraPositionTest, SpherePushGivesUpAfterSixtyFourSteps)
{
    const float step = std::sqrt(21.0f * 21.0f - 15.0f * 15.0f);
    const struct { float corridorEnd; int cleared; } cases[] = {
        { 45.0f, 1 },                                           // free after about 52 steps
        { 25.0f, 0 },                                           // would need about 72
    };
    for (const auto& c : cases) {
        world.ClearWorld();
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder b(mesh);
        b.Ground(-2000.0f, -2000.0f, 4000.0f, 4, 0.0f, Mat("GRASS"));
        const float z0 = -100.0f * step, z1 = -c.corridorEnd * step;
        b.Quad(zVEC3(-15, 0, z0), zVEC3(-15, 0, z1), zVEC3(-15, 400, z1), zVEC3(-15, 400, z0), zVEC3(1, 0, 0), Mat("STONE"));
        b.Quad(zVEC3(15, 0, z1), zVEC3(15, 0, z0), zVEC3(15, 400, z0), zVEC3(15, 400, z1), zVEC3(-1, 0, 0), Mat("STONE"));
        AddCompo(mesh);
        world.CompileWorld(1, 0.5f, 1, 1, nullptr);
        Attach(zVEC3(0, 100, 500));
        zVEC3 p(0, 200, -95.0f * step);
        const zVEC3 before = p;
        EXPECT_EQ(cam->PushSphereClear(p, zVEC3(0, 200, 0), 20.0f), c.cleared) << c.corridorEnd;
        if (c.cleared)
            EXPECT_GT(p.z, z1);                                 // past the end of the walls
        else
            EXPECT_TRUE(p == before);
    }
}

TEST_F(zAICameraPositionTest, NearestPointOfAPolygon)
{
    zCMesh* mesh = new zCMesh;
    zCLevelMeshBuilder b(mesh);
    zCPolygon* tri = b.Tri(zVEC3(0, 0, 0), zVEC3(100, 0, 0), zVEC3(0, 0, 100), zVEC3(0, 1, 0), Mat("STONE"));
    EXPECT_TRUE(Near(zCAICamera::NearestPolyPoint(zVEC3(10, 50, 10), tri), zVEC3(10, 0, 10)));
    EXPECT_TRUE(Near(zCAICamera::NearestPolyPoint(zVEC3(50, 5, -30), tri), zVEC3(50, 0, 0)));
    EXPECT_TRUE(Near(zCAICamera::NearestPolyPoint(zVEC3(-20, 0, -20), tri), zVEC3(0, 0, 0)));
    mesh->Release();
}

} // namespace

namespace {

TEST_F(zCCameraTest, IndoorsThePositionMustLieInALeaf)
{
    Room(zVEC3(-100, 0, -1000), zVEC3(100, 300, 1000));        // a corridor along z
    Attach(zVEC3(0, 100, 0));
    zVEC3 inside(0, 150, -400), outside(600, 150, -400);
    EXPECT_EQ(cam->IsInsideWorld(inside), 1);
    EXPECT_EQ(cam->IsInsideWorld(outside), 0);
    EXPECT_TRUE(outside == zVEC3(600, 150, -400));              // indoors nothing is pulled
}

TEST_F(zCCameraTest, LowCeilingTouchesAHighCamera)
{
    Room(zVEC3(-500, 0, -500), zVEC3(500, 160, 500));
    Attach(zVEC3(0, 90, 0));
    EXPECT_EQ(cam->TouchesGeometry(zVEC3(0, 150, -200)), 1);
    EXPECT_EQ(cam->TouchesGeometry(zVEC3(0, 120, -200)), 0);
}

} // namespace

namespace {

// The sphere tests of a crowded outdoor level read only the polygons the
// tree's ray grids and packed planes leave them: the same polygons touch,
// in the same order, as when every polygon in the box is read (the same
// level with its ray index taken away). Spheres placed at random, and just
// off polygon corners where the tests turn.
TEST_F(zCCameraTest, SphereTestsThroughTheRayGridsMeetWhatTheWholeBoxMeets)
{
    std::mt19937 rng(62);
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    zCMesh* mesh = new zCMesh;
    zCLevelMeshBuilder b(mesh);
    b.Ground(-1200.0f, -1200.0f, 2400.0f, 12, 0.0f, Mat("GRASS"));
    for (int i = 0; i < 600; ++i) {
        const zVEC3 lo(uniform(-1100, 1100), uniform(-20, 60), uniform(-1100, 1100));
        b.Block(lo, lo + zVEC3(uniform(4, 60), uniform(10, 200), uniform(4, 60)), Mat("STONE"));
    }
    for (int i = 0; i < 300; ++i) {                             // tilted quads and slivers
        const zVEC3 a(uniform(-1100, 1100), uniform(0, 150), uniform(-1100, 1100));
        const zVEC3 u(uniform(-60, 60), uniform(-60, 60), uniform(-60, 60));
        const zVEC3 v(uniform(-60, 60), uniform(-60, 60), uniform(-60, 60));
        b.Quad(a, a + u, a + u + v, a + v, zVEC3(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x),
               Mat(i % 5 ? "STONE" : "WATER"));
    }
    b.Quad(zVEC3(-1200, 80, -5), zVEC3(1200, 80, -5), zVEC3(1200, 90, 5), zVEC3(-1200, 90, 5), zVEC3(0, 1, 0),
           Mat("STONE"));                                       // a long thin sheet over many cells
    AddCompo(mesh);
    world.CompileWorld(1, 0.5f, 1, 1, nullptr);
    Attach();
    zCBspTree& tree = world.bspTree;
    ASSERT_TRUE(tree.rayIndex);
    int grids = 0;
    for (int i = 0; i < tree.numLeafs; ++i)
        grids += tree.rayIndex->Find(tree, &tree.leafList[i]) != nullptr;
    ASSERT_GT(grids, 4);

    struct zTResult { int touches, cleared; zVEC3 pushed; };
    auto run = [&](const zVEC3& p, float radius) {
        zTResult r{ cam->TouchesGeometry(p), 0, p };
        r.cleared = cam->PushSphereClear(r.pushed, p + zVEC3(0, 300, 0), radius);
        return r;
    };
    int touching = 0, moved = 0;
    for (int i = 0; i < 4000; ++i) {
        zVEC3 p(uniform(-1150, 1150), uniform(-10, 220), uniform(-1150, 1150));
        if (i % 2) {                                            // near a corner of some polygon
            const zCPolygon* poly = tree.treePolyList[std::uniform_int_distribution<int>(0, tree.numPolys - 1)(rng)];
            p = poly->vertex[i % poly->polyNumVert]->position + zVEC3(uniform(-24, 24), uniform(-24, 24), uniform(-24, 24));
        }
        const float radius = i % 3 == 0 ? 15.0f : uniform(2.0f, 20.0f);
        const zTResult fast = run(p, radius);
        std::unique_ptr<zCBspRayIndex> index = std::move(tree.rayIndex);
        const zTResult whole = run(p, radius);
        tree.rayIndex = std::move(index);
        ASSERT_EQ(fast.touches, whole.touches) << i;
        ASSERT_EQ(fast.cleared, whole.cleared) << i;
        ASSERT_EQ(std::memcmp(&fast.pushed, &whole.pushed, sizeof(zVEC3)), 0) << i;
        touching += whole.touches;
        moved += !(whole.pushed == p);
    }
    EXPECT_GT(touching, 400);
    EXPECT_GT(moved, 400);
}

} // namespace
