// ============================================================================
//  zVob_Filing_test.cpp - vobs and lights filed in the render BSP's leaves
// ============================================================================
#include "zBSP.h"

#include "../../render/tests/zBspTestKit.h"
#include "zVob.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace {

// Checks how a BSP tree files vobs and lights in its leaves: which leaves a vob lands in, how
// refiling, unlinking and destruction undo that, and how box queries and ray tests read the leaf
// lists back. A test builds a small tree, makes vobs through the fixture, files them with
// InsertVob, then compares both sides of the link: the vob's own leafList and the leaf's
// leafVobList. Filing works from the box and position stored in the vob at the time of the call,
// so changing those fields moves nothing until RefileVob runs. The render frame counter is static
// and shared between tests, so the fixture resets it around each one.
const auto Box = zBspBox;

class zCBspVobs : public ::testing::Test {
protected:
    zCWorldTestClasses classes;

    void SetUp() override
    {
        zCBspTree::s_renderFrame = 0;
    }
    void TearDown() override
    {
        // Vobs are unlinked while they and the tree still exist. A test may already have unlinked
        // some of them, so UnlinkVob also gets called here for vobs that are filed nowhere.
        for (zCVob* vob : vobs)
            tree.UnlinkVob(vob);
        vobs.clear();
        zCBspTree::s_renderFrame = 0;
    }

    zCVob* MakeVob(const zAABB3D& box)
    {
        owned.push_back(std::make_unique<zCVob>());
        zCVob* vob = owned.back().get();
        vob->bbox3DWS = box;
        vob->trafoOSToWS.SetTranslation(box.GetCenter());
        vobs.push_back(vob);
        return vob;
    }
    // Position and box are given separately because light filing looks at both: the range around
    // the position, and the box. MakeVob has put the light at the box's centre, so the position is
    // set again here.
    zCVob* MakeLight(const zVEC3& at, float range, int lightStatic, const zAABB3D& box)
    {
        zCVob* light = MakeVob(box);
        light->vobType = zVOB_TYPE_LIGHT;
        light->trafoOSToWS.SetTranslation(at);
        lights.push_back(zTBspLight{lightStatic, range});          // a light's settings, as the BSP reads them
        // The vob keeps a pointer into the deque, which stays valid as more lights are added at
        // the end; a vector could move its elements.
        light->bspLight = &lights.back();
        return light;
    }
    // Keeps the order of the vob's own list, so comparisons with the result check filing order as
    // well as membership.
    static std::vector<zCBspTreeLeaf*> Leafs(const zCVob* vob)
    {
        std::vector<zCBspTreeLeaf*> leafs;
        for (int i = 0; i < vob->leafList.GetNumInArray(); ++i)
            leafs.push_back(vob->leafList[i]);
        return leafs;
    }
    zCBspTreeLeaf* LeafAt(float x, float z) { return tree.bspRoot->FindLeaf(zVEC3(x, 0, z)); }
    static std::vector<zCVob*> Listed(const zCLinkList<zCVob*>& list)
    {
        std::vector<zCVob*> out;
        // Starts at list.next because the list object itself is only the head and carries no
        // entry.
        for (const zCLinkList<zCVob*>* n = list.next; n; n = n->next)
            out.push_back(n->data);
        return out;
    }

    // Declared before the owned vobs, so it is destroyed after them: a vob's destructor can still
    // reach the leaves it is filed in.
    zCBspTree tree;
    std::vector<std::unique_ptr<zCVob>> owned;
    std::vector<zCVob*> vobs;
    std::deque<zTBspLight> lights;
};

TEST_F(zCBspVobs, VobsAreFiledInTheLeavesTheirBoxTouchesAndRefiledWhenMoved)
{
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 4);
    zCVob* vob = MakeVob(Box(150, 0, 150, 250, 10, 180));       // two cells along x
    tree.InsertVob(vob);
    // Cells are 100 units wide, so x from 150 to 250 crosses the border at 200. The leaf on the
    // higher side is expected first.
    EXPECT_EQ(Leafs(vob), (std::vector<zCBspTreeLeaf*>{ LeafAt(250, 150), LeafAt(150, 150) }));
    EXPECT_EQ(LeafAt(150, 150)->leafVobList.GetNumInArray(), 1);

    vob->bbox3DWS = Box(10, 0, 10, 20, 10, 20);
    tree.RefileVob(vob);
    EXPECT_EQ(Leafs(vob), (std::vector<zCBspTreeLeaf*>{ LeafAt(15, 15) }));
    EXPECT_EQ(LeafAt(150, 150)->leafVobList.GetNumInArray(), 0);
    EXPECT_EQ(LeafAt(250, 150)->leafVobList.GetNumInArray(), 0);

    // Filing twice without unlinking lists the vob twice; RefileVob never does.
    tree.bspRoot->AddVobToLeafs(vob);
    EXPECT_EQ(LeafAt(15, 15)->leafVobList.GetNumInArray(), 2);
    // Both entries have to go before the vob is filed again, which is why the count ends at 1 and
    // not 2.
    tree.RefileVob(vob);
    EXPECT_EQ(LeafAt(15, 15)->leafVobList.GetNumInArray(), 1);
}

TEST_F(zCBspVobs, UnlinkingTakesTheLastEntryIntoTheFreedSlot)
{
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 2);
    zCVob* a = MakeVob(Box(10, 0, 10, 20, 10, 20));
    zCVob* b = MakeVob(Box(30, 0, 30, 40, 10, 40));
    zCVob* c = MakeVob(Box(50, 0, 50, 60, 10, 60));
    for (zCVob* v : { a, b, c })
        tree.InsertVob(v);
    // The list goes from a, b, c to c, b: the last entry fills slot 0, so order is not kept on
    // removal.
    tree.UnlinkVob(a);
    const zCArray<zCBspVob*>& list = LeafAt(15, 15)->leafVobList;
    ASSERT_EQ(list.GetNumInArray(), 2);
    EXPECT_EQ(list[0], c);
    EXPECT_EQ(list[1], b);
    EXPECT_EQ(a->leafList.GetNumInArray(), 0);
}

TEST_F(zCBspVobs, AVobLeavingTheWorldLeavesItsLeaves)
{
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 2);
    zCVob* a = MakeVob(Box(10, 0, 10, 20, 10, 20));
    zCVob* b = MakeVob(Box(10, 0, 10, 20, 10, 20));
    tree.InsertVob(a);
    tree.InsertVob(b);
    a->DetachFromWorld();
    EXPECT_EQ(a->leafList.GetNumInArray(), 0);
    owned.pop_back();                                           // b destroyed while filed
    // The raw pointer must go together with the owner, or TearDown would unlink a destroyed vob.
    vobs.pop_back();
    const zCArray<zCBspVob*>& list = LeafAt(15, 15)->leafVobList;
    EXPECT_EQ(list.GetNumInArray(), 0);
}

TEST_F(zCBspVobs, GatherVobsInBoxListsEachVobOnceAcrossCalls)
{
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 4);
    zCVob* wide = MakeVob(Box(50, 0, 50, 250, 10, 60));         // three cells
    zCVob* small = MakeVob(Box(210, 0, 10, 220, 10, 20));
    zCVob* far = MakeVob(Box(350, 0, 350, 360, 10, 360));
    for (zCVob* v : { wide, small, far })
        tree.InsertVob(v);
    zCLinkList<zCVob*> list;
    // The box covers x from 0 to 120 and so meets two of the cells wide is filed in, yet wide is
    // listed once.
    tree.bspRoot->GatherVobsInBox(list, Box(0, 0, 0, 120, 10, 120));
    EXPECT_EQ(Listed(list), (std::vector<zCVob*>{ wide }));
    // The same list is passed on without being cleared. The cell from 200 to 300 holds both wide
    // and small, and only small is new.
    tree.bspRoot->GatherVobsInBox(list, Box(200, 0, 0, 260, 10, 100));
    EXPECT_EQ(Listed(list), (std::vector<zCVob*>{ small, wide }));  // new ones in front, none twice

    // A box that reaches a vob's leaf but not the vob itself adds nothing.
    tree.bspRoot->GatherVobsInBox(list, Box(300, 0, 300, 340, 10, 340));
    EXPECT_EQ(list.GetNumInList(), 2);
}

TEST_F(zCBspVobs, RayTestsCollectTheVobsOfTheLeavesTheyPass)
{
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 4);
    zCVob* onPath = MakeVob(Box(150, 50, 150, 250, 60, 160));   // two cells on the path
    zCVob* offPath = MakeVob(Box(10, 50, 350, 20, 60, 360));
    tree.InsertVob(onPath);
    tree.InsertVob(offPath);
    zCLinkList<zCVob*> list;
    list.Insert(offPath);                                       // emptied first
    zVEC3 hit;
    zCPolygon* poly = nullptr;
    // The ray runs at y = -50 while onPath's box starts at y = 50, so it never touches the box.
    // The vob is collected through its leaves alone, and once although the ray passes two of them.
    tree.TestRay(zVEC3(110, -50, 155), zVEC3(390, -50, 155), 0, 0, 0, hit, poly, &list);   // below the ground
    EXPECT_EQ(Listed(list), (std::vector<zCVob*>{ onPath }));
}

TEST_F(zCBspVobs, LightsAreFiledByRangeAndReachIntoChildBoxesTheirBoxMeets)
{
    // Two leaves split at x = 0: x >= 0 in front, x < 0 behind.
    zBspTreeStorage(tree, 1, 2, 0);
    tree.leafList[0].bbox3D = Box(0, 0, 0, 100, 100, 100);
    tree.leafList[1].bbox3D = Box(-100, 0, 0, 0, 100, 100);
    zBspLinkNode(tree, &tree.nodeList[0], zPLANE{ 0, zVEC3(1, 0, 0) }, &tree.leafList[0], &tree.leafList[1]);
    tree.bspRoot = &tree.nodeList[0];
    zCBspTreeLeaf* front = &tree.leafList[0];
    zCBspTreeLeaf* back = &tree.leafList[1];

    // A light goes to both sides when its distance to the plane is within its range, or when its
    // box meets the other leaf's box. At x = 50 with range 10 it is clear in front, but a box
    // starting at x = -5 still adds the back leaf. At x = 5 the range reaches x = -5, so both are
    // listed although the box, from 4 to 6, stays in front.
    const struct { zVEC3 at; float range; zAABB3D box; std::vector<zCBspTreeLeaf*> leafs; const char* what; } cases[] = {
        { zVEC3(50, 50, 50),  10, Box(40, 40, 40, 60, 60, 60),   { front },       "clear in front" },
        { zVEC3(50, 50, 50),  10, Box(-5, 40, 40, 60, 60, 60),   { front, back }, "box reaches behind" },
        { zVEC3(-50, 50, 50), 10, Box(-60, 40, 40, -40, 60, 60), { back },        "clear behind" },
        { zVEC3(-50, 50, 50), 10, Box(-60, 40, 40, 5, 60, 60),   { front, back }, "box reaches in front" },
        { zVEC3(5, 50, 50),   10, Box(4, 49, 49, 6, 51, 51),     { front, back }, "range across the plane" },
    };
    for (const auto& c : cases) {
        zCVob* light = MakeLight(c.at, c.range, 0, c.box);
        tree.InsertVob(light);
        EXPECT_EQ(Leafs(light), c.leafs) << c.what;
        tree.UnlinkVob(light);
    }
}

TEST_F(zCBspVobs, AFiledStaticLightIsRefiledOnlyOnOddRenderFrames)
{
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 4);
    zCVob* light = MakeLight(zVEC3(50, 0, 50), 10, 1, Box(40, -10, 40, 60, 10, 60));
    zCVob* moving = MakeLight(zVEC3(50, 0, 50), 10, 0, Box(40, -10, 40, 60, 10, 60));
    tree.InsertVob(light);                                      // not filed yet: filed on any frame
    tree.InsertVob(moving);
    ASSERT_EQ(Leafs(light), (std::vector<zCBspTreeLeaf*>{ LeafAt(50, 50) }));

    // Only the fields change here; both lights remain filed in their old leaf until RefileVob is
    // called.
    for (zCVob* v : { light, moving }) {
        v->trafoOSToWS.SetTranslation(zVEC3(350, 0, 350));
        v->bbox3DWS = Box(340, -10, 340, 360, 10, 360);
    }
    // On an even frame the static light keeps its old leaf even though it has moved, while the
    // other light is refiled at once. Frame 3 is odd, so the same call then takes effect for the
    // static one too.
    zCBspTree::s_renderFrame = 2;
    tree.RefileVob(light);
    tree.RefileVob(moving);
    EXPECT_EQ(Leafs(light), (std::vector<zCBspTreeLeaf*>{ LeafAt(50, 50) }));
    EXPECT_EQ(Leafs(moving), (std::vector<zCBspTreeLeaf*>{ LeafAt(350, 350) }));
    zCBspTree::s_renderFrame = 3;
    tree.RefileVob(light);
    EXPECT_EQ(Leafs(light), (std::vector<zCBspTreeLeaf*>{ LeafAt(350, 350) }));
}

} // namespace
