// ============================================================================
//  oVob_test.cpp - the game vob's placement services and debug read-out
//
//  The level is one closed room, x and z from 1 to 999, floor at y 0,
//  ceiling at 500; the vobs carry box visuals with one-box trees.
// ============================================================================
#include "oVob.h"

#include <gtest/gtest.h>

#include "oGameBaseTest.h"
#include "zCamera.h"
#include "zTestSupport.h"
#include "zVobMoveTestKit.h"

namespace {

// Puts game vobs into a closed test room and checks where their placement services say they fit,
// where a search or drop leaves them, and what reaches the log. Tests place blockers, origins and
// the vob under test through `AddBox`, then compare positions, collision flags and recorded
// warnings. Vobs declared as locals instead belong to no world, which reaches the refusal paths.
// The debug tests at the end need no room: one projects a vob through a hand-set camera, the other
// works on the debug list shared by all game vobs.
class oCVobTest : public ::testing::Test {
protected:
    oCVobTest() : game(zGetGameBaseClassList()) {}

    // A game vob with a box visual, its low corner at `at`.
    template <class T = oCCountingVob>
    T* AddBox(const zVEC3& size, const zVEC3& at, bool collides = true)
    {
        // Tests hand the new vob to the level and never delete it themselves.
        T* vob = new T;
        // A box running from 0 to `size` has its centre and its half extents in the same vector,
        // so `half` is passed twice: a 4-unit cube gives (2, 2, 2) for both.
        const zVEC3 half = size * 0.5f;
        level.Place(vob, new zCBoxTreeVisual(zMakeBox(size.x, size.y, size.z), half, half), at, collides);
        return vob;
    }

    zCMoveTestLevel level;
    zCClassRegistration game;
    zCLogRecorder log;
};

} // namespace

TEST_F(oCVobTest, ClassRecord)
{
    ASSERT_NE(oCVob::classDef, nullptr);
    oCCountingVob vob;
    EXPECT_EQ(vob.GetClassDef(), oCVob::classDef);
    EXPECT_EQ(zCClassDef::GetClassDefByName("oCVob"), oCVob::classDef);
    // The record is found by name, yet asking it for an instance yields null.
    EXPECT_EQ(zCClassDef::CreateNewInstanceByName("oCVob"), nullptr);
    EXPECT_EQ(vob.GetInstance(), -1);
    EXPECT_EQ(vob.GetInstanceName(), zTEXT());
    EXPECT_FALSE(vob.IsOwnedByGuild(3));
    // A null NPC must not match a vob that has no owner.
    EXPECT_FALSE(vob.IsOwnedByNpc(nullptr));
}

// With no world to test against, the answer is still true; only the log line tells this apart from
// a real free space.
TEST_F(oCVobTest, SpaceTestOutsideAWorldWarnsAndAnswersFree)
{
    oCCountingVob vob;
    EXPECT_TRUE(vob.SpaceTest(zVEC3(0.0f)));
    EXPECT_TRUE(log.Contains("U:OVOB:Space-Test failed : Vob not in World."));
}

TEST_F(oCVobTest, SpaceTestSeesVobsAndKeepsTheCollisionSettings)
{
    AddBox(zVEC3(100, 100, 100), zVEC3(400, 0, 400));
    // The second round has the vob's own collision off and must still find the blocker, so the
    // answer may not depend on the caller's flags. The blocker spans 400 to 500 in x and z: 420
    // lies inside it, 200 well clear.
    for (bool on : {true, false}) {
        oCCountingVob* vob = AddBox(zVEC3(4, 4, 4), zVEC3(100, 10, 100), on);
        vob->collisionVolume = zVOB_CDVOLUME_SMALL_MESH;
        const zVEC3 home = vob->GetWorldPosition();
        EXPECT_FALSE(vob->SpaceTest(zVEC3(420, 10, 420))) << on;
        EXPECT_TRUE(vob->SpaceTest(zVEC3(200, 10, 200))) << on;
        EXPECT_EQ(bool(vob->cdStatic), on);
        EXPECT_EQ(bool(vob->cdDyn), on);
        EXPECT_EQ(vob->collisionVolume, zVOB_CDVOLUME_SMALL_MESH);
        EXPECT_EQ(vob->GetWorldPosition(), home);
    }
}

// A null origin and an origin outside any world are refused alike, each with one warning, and
// `pos` is left as it came in.
TEST_F(oCVobTest, SearchFreePositionNeedsAnOriginInAWorld)
{
    oCCountingVob* vob = AddBox(zVEC3(4, 4, 4), zVEC3(100, 10, 100));
    oCCountingVob stray;
    zVEC3 pos(300, 10, 300);
    EXPECT_FALSE(vob->SearchFreePosition(pos, nullptr));
    EXPECT_FALSE(vob->SearchFreePosition(pos, &stray));
    EXPECT_EQ(log.Count("U:OVOB:SearchPos failed : Origin or HomeWorld = NULL."), 2);
    EXPECT_EQ(pos, zVEC3(300, 10, 300));
}

TEST_F(oCVobTest, SearchFreePositionKeepsAFreeStart)
{
    // The origin has collision off, so it only gives a direction and cannot block a cell.
    oCCountingVob* origin = AddBox(zVEC3(4, 4, 4), zVEC3(500, 10, 400), false);
    oCCountingVob* vob = AddBox(zVEC3(4, 4, 4), zVEC3(100, 10, 100));
    zVEC3 pos(500, 10, 500);
    EXPECT_TRUE(vob->SearchFreePosition(pos, origin));
    EXPECT_EQ(pos, zVEC3(500, 10, 500));
    EXPECT_TRUE(vob->cdStatic && vob->cdDyn);
}

// A 4-unit vob steps by half extents of 10. A blocker over every forward
// cell (x 450..550, z 495..570) sends the search to the backward pass, whose
// second step (z 490) is the first free cell.
TEST_F(oCVobTest, SearchFreePositionFallsBackToTheBackwardPass)
{
    AddBox(zVEC3(100, 100, 75), zVEC3(450, 0, 495));
    // Origin and start share x and y, so the line between them runs along z and forward means
    // growing z. At z 500 the vob is inside the blocker; at 490 it ends at 494, one unit short of
    // the blocker's 495.
    oCCountingVob* origin = AddBox(zVEC3(4, 4, 4), zVEC3(500, 10, 300), false);
    oCCountingVob* vob = AddBox(zVEC3(4, 4, 4), zVEC3(100, 10, 100));
    zVEC3 pos(500, 10, 500);
    EXPECT_TRUE(vob->SearchFreePosition(pos, origin));
    EXPECT_EQ(pos, zVEC3(500, 10, 490));
}

TEST_F(oCVobTest, SearchFreePositionAllBlockedKeepsTheStart)
{
    // The blocker covers x 400 to 600 and z 350 to 650, leaving 100 units or more from the start
    // to each side, beyond what the search tries.
    AddBox(zVEC3(200, 100, 300), zVEC3(400, 0, 350));
    oCCountingVob* origin = AddBox(zVEC3(4, 4, 4), zVEC3(900, 10, 900), false);
    oCCountingVob* vob = AddBox(zVEC3(4, 4, 4), zVEC3(100, 10, 100));
    zVEC3 pos(500, 10, 500);
    EXPECT_FALSE(vob->SearchFreePosition(pos, origin));
    EXPECT_EQ(pos, zVEC3(500, 10, 500));
}

TEST_F(oCVobTest, SetOnFloorReachesOnly1000UnitsDown)
{
    oCCountingVob* low = AddBox(zVEC3(4, 4, 4), zVEC3(300, 300, 300), false);
    low->SetOnFloor(low->GetWorldPosition());
    EXPECT_FLOAT_EQ(low->GetWorldPosition().y, 0.0f + 0.0f + 4.0f);   // floor + height above the box's foot + 4

    // The floor is 1500 units below, out of reach, so the height stays as it was.
    oCCountingVob* high = AddBox(zVEC3(4, 4, 4), zVEC3(600, 1500, 600), false);
    high->SetOnFloor(high->GetWorldPosition());
    EXPECT_FLOAT_EQ(high->GetWorldPosition().y, 1500.0f);

    // Without a world the call must simply return; there is no value to check.
    oCCountingVob stray;
    stray.SetOnFloor(zVEC3(0.0f));
}

TEST_F(oCVobTest, DebugReadOutOnlyWithin1000UnitsInFront)
{
    zCRenderCamera camera;
    camera.projScale = 320.0f;
    camera.vpCenterX = 320.0f;
    camera.vpCenterY = 240.0f;
    oCCountingVob vob;
    // The far limit is exclusive and points behind the camera are refused. At z 999 the offset
    // 3200 / 999 truncates to 3, giving x 323; at z 1 it gives 3520, which is still reported as
    // drawn.
    struct { float z; bool drawn; } cases[] = { {999.0f, true}, {1000.0f, false}, {-1.0f, false}, {1.0f, true} };
    for (auto c : cases) {
        vob.SetWorldPosition(zVEC3(10.0f, 0.0f, c.z));
        int x = -1, y = -1;
        EXPECT_EQ(vob.GetDebugScreenPos(camera, x, y), c.drawn) << c.z;
        if (c.drawn) {
            EXPECT_EQ(x, static_cast<int>(320.0f * 10.0f / c.z) + 320) << c.z;
            EXPECT_EQ(y, 240) << c.z;
        }
    }
}

TEST_F(oCVobTest, ToggleDebugInfoTwiceRestoresTheList)
{
    oCCountingVob a, b;
    zCLinkList<oCVob*>& list = oCVob::GetDebugList();
    oCVob::ToggleDebugInfo(&a);
    oCVob::ToggleDebugInfo(&b);
    EXPECT_EQ(list.Get(0), &b);                                     // the newest in front
    EXPECT_EQ(list.Get(1), &a);
    // Both vobs are locals, so they must be off the shared list before the test ends.
    oCVob::ToggleDebugInfo(&b);
    oCVob::ToggleDebugInfo(&a);
    EXPECT_EQ(list.GetNumInList(), 0);
}
