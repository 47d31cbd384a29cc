// ============================================================================
//  zBSP_Vobs_test.cpp - gathering and drawing the vobs of the visited leafs
// ============================================================================
#include "zBspRenderTestKit.h"

namespace {

class zCBspVobTest : public zCBspTestKit {
protected:
    void SetUp() override
    {
        zCBspTestKit::SetUp();
        Look(zVEC3(0, 10, 0));
        // Three leafs side by side, all in view: x < -20, -20..20, x > 20.
        zCBspConstrNode* left = new zCBspConstrNode;
        zCBspConstrNode* right = new zCBspConstrNode;
        zCBspConstrNode* mid = new zCBspConstrNode;
        zCBspConstrNode* far = new zCBspConstrNode;
        zConstrInner(&constr, zPLANE{-20.0f, zVEC3(1, 0, 0)}, right, left);
        zConstrInner(right, zPLANE{20.0f, zVEC3(1, 0, 0)}, far, mid);
        zCMaterial* mat = Material(false);
        left->AddPoly(Quad(constr.mesh, zVEC3(-40, 10, 100), zVEC3(0, 0, -1), 5, mat));
        mid->AddPoly(Quad(constr.mesh, zVEC3(0, 10, 100), zVEC3(0, 0, -1), 5, mat));
        far->AddPoly(Quad(constr.mesh, zVEC3(40, 10, 100), zVEC3(0, 0, -1), 5, mat));
        zConstrCalcBoxes(&constr);
        tree.Build(&constr);
        for (int i = 0; i < 3; i++)
            leaf[i] = &tree.leafList[i];
    }

    void Put(zTBspTestVob& v, const char* name, std::initializer_list<int> leafs, const zVEC3& pos = zVEC3(0, 10, 100))
    {
        v.name = name;
        v.SetPosition(pos);
        for (int i : leafs)
            leaf[i]->leafVobList.Append(&v);
    }

    int ListCount() const { return tree.renderVobList.GetNumInList(); }

    zCBspConstrTree constr;
    zCBspTree       tree;
    zCBspTreeLeaf*  leaf[3] = {};
};

TEST_F(zCBspVobTest, AVobInSeveralVisitedLeafsIsGatheredAndDrawnOnce)
{
    zTBspTestVob a, b;
    Put(a, "a", {0, 1, 2});
    Put(b, "b", {1});
    tree.Render();
    EXPECT_EQ(a.renders, 1);
    EXPECT_EQ(b.renders, 1);
    EXPECT_EQ(ListCount(), 2);
    EXPECT_EQ(tree.numVobsRendered, 2);
    zCPolygon::ResetClipPools();
    tree.Render();                                              // the next frame gathers afresh
    EXPECT_EQ(a.renders, 2);
    EXPECT_EQ(ListCount(), 2);
}

// Every tree counts its renders from 0, so a vob carried over from another
// tree (an item page renders each item in a world of its own every frame)
// may bring the stamp of this tree's next render: filed into the tree, it
// counts as not gathered yet (it once stayed undrawn).
TEST_F(zCBspVobTest, AVobFiledIntoATreeIsGatheredByItsFirstRender)
{
    zTBspTestVob a;
    a.name = "a";
    a.SetPosition(zVEC3(0, 10, 100));
    a.bbox3DWS.mins = zVEC3(-1, 9, 99);
    a.bbox3DWS.maxs = zVEC3(1, 11, 101);
    a.renderStamp = 0;                                          // another tree's first render
    tree.InsertVob(&a);
    tree.Render();
    EXPECT_EQ(a.renders, 1);
    zCBspTree::UnlinkVob(&a);
}

TEST_F(zCBspVobTest, AVobThatDrawsNothingLeavesTheListAndADrawnOneStays)
{
    zTBspTestVob shown, empty;
    Put(shown, "shown", {0});
    Put(empty, "empty", {1});
    empty.renderResult = 0;
    tree.Render();
    EXPECT_EQ(ListCount(), 1);
    EXPECT_EQ(tree.renderVobList.next->data, &shown);
    EXPECT_EQ(tree.numVobsRendered, 1);
}

TEST_F(zCBspVobTest, HiddenLightsStillAnimateAndFinishedVisualsDestroyTheirVob)
{
    zTBspTestVob light, effect;
    Put(light, "light", {0});
    light.vobType = zVOB_TYPE_LIGHT;
    light.info.showVisual = 0;
    Put(effect, "effect", {2});
    effect.info.showVisual = 0;
    effect.finished = 1;
    tree.Render();
    EXPECT_EQ(light.renders, 0);
    EXPECT_EQ(light.animations, 1);
    EXPECT_EQ(effect.destroyed, 1);
    EXPECT_EQ(ListCount(), 1);
    EXPECT_EQ(tree.numVobsRendered, 0);
}

TEST_F(zCBspVobTest, YawAlignmentTurnsTheVobForGoodAndFullAlignmentDropsTheRotation)
{
    zTBspTestVob yaw, full, above;
    Put(yaw, "yaw", {0}, zVEC3(-40, 50, 100));
    yaw.info.visualCamAlign = 1;
    Put(full, "full", {2}, zVEC3(40, 10, 100));
    full.info.visualCamAlign = 2;
    Put(above, "above", {1}, zVEC3(0, 500, 0));                 // straight above the camera
    above.info.visualCamAlign = 1;
    tree.Render();

    // YAW: at axis horizontal, pointing away from the camera; up stays up.
    const zVEC3 at = yaw.trafoOSToWS.GetZAxis();
    const zVEC3 dir = zVEC3(-40, 0, 100) * (1.0f / zVEC3(-40, 0, 100).Length());
    EXPECT_NEAR(at.x, dir.x, 1e-5f);
    EXPECT_NEAR(at.y, 0.0f, 1e-6f);
    EXPECT_NEAR(yaw.trafoOSToWS.GetYAxis().y, 1.0f, 1e-6f);
    EXPECT_EQ(yaw.trafoOSToWS.GetTranslation(), zVEC3(-40, 50, 100));
    // Straight above: no direction to face, the transform stays.
    EXPECT_EQ(above.trafoOSToWS.GetZAxis(), zVEC3(0, 0, 1));
    EXPECT_FALSE(std::isnan(above.trafoOSToWS.GetXAxis().x));
    // FULL: identity rotation, the vob's position in camera space.
    ASSERT_EQ(full.camAtRender.size(), 1u);
    const zMAT4& m = full.camAtRender[0];
    EXPECT_EQ(m.GetXAxis(), zVEC3(1, 0, 0));
    EXPECT_EQ(m.GetZAxis(), zVEC3(0, 0, 1));
    EXPECT_EQ(m.GetTranslation(), zVEC3(40, 0, 100));
}

TEST_F(zCBspVobTest, EachVobIsDrawnInItsOwnSpaceAndTheCameraKeepsTheLast)
{
    zTBspTestVob a;
    Put(a, "a", {1}, zVEC3(0, 10, 100));
    tree.Render();
    ASSERT_EQ(a.camAtRender.size(), 1u);
    EXPECT_EQ(a.camAtRender[0].GetTranslation(), zVEC3(0, 0, 100));   // camera at (0, 10, 0)
    EXPECT_EQ(zCRenderCamera::activeCamPos, zVEC3(0, 0, -100));       // the eye in the vob's space
    EXPECT_EQ(cam.camMatrix.GetTranslation(), zVEC3(0, 0, 100));
}

TEST_F(zCBspVobTest, DebugDrawingQueuesTheVobsAxesInTheirColours)
{
    zTBspTestVob plain, hidden;
    Put(plain, "plain", {0}, zVEC3(-40, 10, 100));
    plain.info.drawBBox3D = 1;
    plain.bbox3DWS = zAABB3D{zVEC3(-50, 0, 90), zVEC3(-30, 20, 110)};
    tree.Render();
    ASSERT_EQ(rnd.depthLineColors.size(), 12u);                // the world box, red in 5-6-5
    EXPECT_EQ(rnd.depthLineColors[0], 0xF800);
    ASSERT_EQ(zlineCache.GetNumLines(), 3);
    EXPECT_EQ(zlineCache.GetLine(0).color, int(zTRGBA{255, 255, 255, 255}.GetPacked()));
    EXPECT_EQ(zlineCache.GetLine(1).color, int(zTRGBA{255, 255, 0, 255}.GetPacked()));
    EXPECT_EQ(zlineCache.GetLine(2).color, int(zTRGBA{255, 128, 0, 255}.GetPacked()));

    zlineCache.Clear();
    plain.info.drawBBox3D = 0;
    Put(hidden, "hidden", {2}, zVEC3(40, 10, 100));
    hidden.info.hiddenByVisTest = 1;
    tree.drawVobBBox3D = 1;
    zCPolygon::ResetClipPools();
    Look(zVEC3(0, 10, 0));
    tree.Render();
    ASSERT_EQ(zlineCache.GetNumLines(), 6);                     // the list holds the last gathered first
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(zlineCache.GetLine(i).color, int(zTRGBA{0, 0, 255, 255}.GetPacked()));
    EXPECT_EQ(zlineCache.GetLine(3).color, int(zTRGBA{255, 255, 255, 255}.GetPacked()));
}

TEST_F(zCBspVobTest, OutdoorGatheringSkipsVobsStandingInASector)
{
    zCBspSector sector;
    zCMaterial* mat = Material(false);
    mat->bspSectorFront = &sector;
    zCPolygon* ground = Quad(constr.mesh, zVEC3(0, 0, 100), zVEC3(0, 1, 0), 10, mat);
    zTBspTestVob out, in;
    Put(out, "out", {0});
    Put(in, "in", {0});
    in.groundPoly = ground;
    zCBspTree::s_currentTree = &tree;
    zCBspTree::s_renderFrame = 3;
    zCBspTreeLeaf::CollectVobsOutdoor(leaf[0]);
    EXPECT_EQ(ListCount(), 1);
    EXPECT_EQ(tree.renderVobList.next->data, &out);

    // The sector pass takes them by sector and by the screen rectangle of
    // their box.
    in.bbox3DWS = zAABB3D{zVEC3(-10, 0, 90), zVEC3(10, 20, 110)};
    zAABB2D rect;
    in.GetScreenRect(cam, rect.mins.x, rect.mins.y, rect.maxs.x, rect.maxs.y);
    ASSERT_GT(rect.mins.x, 1.0f);
    zCBspTreeLeaf::CollectVobsInSector(leaf[0], &sector, zAABB2D{zVEC2(0, 0), rect.mins - zVEC2(1, 1)});
    EXPECT_EQ(ListCount(), 1);
    zCBspTreeLeaf::CollectVobsInSector(leaf[0], &sector, zAABB2D{zVEC2(0, 0), rect.mins + zVEC2(1, 1)});
    EXPECT_EQ(ListCount(), 2);
}

} // namespace
