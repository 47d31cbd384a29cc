// ============================================================================
//  zBSP_Render_test.cpp - the indoor and outdoor render walks
// ============================================================================
#include "zBspRenderTestKit.h"

#include <algorithm>

namespace {

// Runs whole render walks over small hand-made trees and checks which polygons, vobs and mode
// changes reach a recording renderer. A test hangs quads on constr or its nodes, calls Build to
// turn them into tree, renders, and then reads rnd.drawn, events or the counters. Render state,
// batches and clip pools are static and shared between trees, so several tests render twice to see
// what carries over. The outdoor fixture reuses these helpers but switches the tree mode before
// Build.
class zCBspRenderTest : public zCBspTestKit {
protected:
    void SetUp() override
    {
        zCBspTestKit::SetUp();
        textured = Material(true);
        plain = Material(false);
        Look(zVEC3(0, 10, 0));
    }

    // A quad at depth z facing the camera (normal -z).
    zCPolygon* Facing(zCBspConstrNode* node, float x, float y, float z, float half, zCMaterial* mat)
    {
        zCPolygon* poly = Quad(constr.mesh, zVEC3(x, y, z), zVEC3(0, 0, -1), half, mat);
        // With a null node the polygon belongs to no leaf. Tests use that to call RenderPoly
        // directly, to hand one polygon to several leaves, or to give the camera a ground polygon.
        if (node)
            node->AddPoly(poly);
        return poly;
    }

    void Build()
    {
        zConstrCalcBoxes(&constr);
        tree.Build(&constr);
    }

    int Draws(const zCPolygon* poly) const { return int(std::count(rnd.drawn.begin(), rnd.drawn.end(), poly)); }

    std::vector<std::string> Without(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.rfind(prefix, 0) != 0)
                out.push_back(e);
        return out;
    }

    zCBspConstrTree constr;
    zCBspTree       tree;
    zCMaterial*     textured = nullptr;
    zCMaterial*     plain = nullptr;
    zTBspTestVob    vob;
};

// ---------------------------------------------------------------------------
//  Indoors
// ---------------------------------------------------------------------------
TEST_F(zCBspRenderTest, IndoorPathsSetTheirRenderModesAroundTheWalk)
{
    // In the first two rows the untextured quad gives the first DrawPoly and the batch the second.
    // With lightmaps and multi-texture both on, the batch is filled but not flushed, so one
    // DrawPoly remains. The middle row runs a lightmap pass though neither quad has a lightmap.
    struct {
        int lightmaps, multiTexture;
        std::vector<std::string> expected;
    } cases[] = {
        {0, 0, {"RenderSkyPre", "SetRenderMode 0", "DrawPoly", "DrawPoly", "SetRenderMode 4", "RenderVob v",
                "RenderSkyPost"}},
        {1, 0, {"RenderSkyPre", "SetRenderMode 2", "DrawPoly", "DrawPoly", "SetRenderMode 3", "DrawLightmapPass 0",
                "SetRenderMode 4", "RenderVob v", "RenderSkyPost"}},
        {1, 1, {"RenderSkyPre", "SetRenderMode 1", "DrawPoly", "SetRenderMode 4", "RenderVob v", "RenderSkyPost"}},
    };
    Facing(&constr, 0, 10, 100, 10, plain);                     // no texture: drawn at once
    Facing(&constr, 30, 10, 100, 10, textured);                 // batched
    Build();
    vob.name = "v";
    tree.leafList[0].leafVobList.Append(&vob);
    for (const auto& c : cases) {
        events.clear();
        tree.drawLightmaps = c.lightmaps;
        rnd.multiTexture = c.multiTexture;
        zCPolygon::ResetClipPools();
        tree.Render();
        EXPECT_EQ(events, c.expected) << "lightmaps " << c.lightmaps << ", multi-texture " << c.multiTexture;
    }
    // Three renders have run by now, so a 1 shows that the counters start afresh instead of adding
    // up to 3.
    EXPECT_EQ(tree.numLeafsRendered, 1);
    EXPECT_EQ(tree.numVobsRendered, 1);
}

TEST_F(zCBspRenderTest, LightmappedPolygonsGoToTheLightmapPassWithBlackDynamicLight)
{
    zCPolygon* lit = Facing(&constr, 0, 10, 100, 10, textured);
    zCPolygon* unlit = Facing(&constr, 30, 10, 100, 10, textured);
    lit->SetLightmap(textures[0]);
    // Both quads get the same static light of 100, so the lightmap alone makes the difference: lit
    // ends with a dynamic light of 0, unlit with 100.
    for (zCPolygon* p : {lit, unlit})
        for (int i = 0; i < p->polyNumVert; i++)
            p->feature[i]->lightStat = zTRGBA{100, 100, 100, 255};
    plain->ambient = 0.0f;
    Build();
    tree.drawLightmaps = 1;
    zCBspTree::s_renderState.camLightRange = 0;                 // no camera light
    tree.Render();
    EXPECT_EQ(rnd.lightmapPass, std::vector<zCPolygon*>{lit});
    EXPECT_EQ(lit->clipFeat[0]->lightDyn.r, 0);
    EXPECT_EQ(unlit->clipFeat[0]->lightDyn.r, 100);
    EXPECT_EQ(rnd.drawn.size(), 2u);                            // one batch, both polygons
}

TEST_F(zCBspRenderTest, RenderPolyCullsRepeatsBackFacesAndPolygonsBeyondTheFarClip)
{
    zCPolygon* ahead = Facing(nullptr, 0, 10, 100, 10, textured);
    zCPolygon* edgeOn = Quad(constr.mesh, zVEC3(0, 10, 100), zVEC3(1, 0, 0), 10, textured);   // plane x = 0 holds the eye
    zCPolygon* away = Quad(constr.mesh, zVEC3(0, 10, 100), zVEC3(0, 0, 1), 10, textured);
    // An untextured polygon is drawn at once, so the empty rnd.drawn below confirms that the far
    // clip at 300 turned this one away at z = 400.
    zCPolygon* far = Facing(nullptr, 0, 10, 400, 10, plain);
    // RenderPoly is called without Render, so the current tree and frame number are set by hand.
    // The 7 comes back below as the stamp on a transformed vertex.
    zCBspTree::s_currentTree = &tree;
    zCBspTree::s_renderFrame = 7;

    EXPECT_EQ(zCBspTree::RenderPoly(ahead, 15), 1);
    EXPECT_EQ(zCBspTree::RenderPoly(ahead, 15), 0);             // once per render
    EXPECT_EQ(zCBspTree::RenderPoly(edgeOn, 15), 0);
    EXPECT_EQ(zCBspTree::RenderPoly(away, 15), 0);
    cam.SetFarClipZ(300.0f);
    EXPECT_EQ(zCBspTree::RenderPoly(far, 0), 0);
    EXPECT_EQ(rnd.drawn.size(), 0u);
    EXPECT_EQ(zCBspTree::s_renderState.texBatchList.GetNumInArray(), 1);
    EXPECT_EQ(zCBspTree::s_renderState.batches[textures[0]].polys.GetNumInArray(), 1);
    EXPECT_EQ(zCBspTree::s_renderState.numPolysRendered, 1);
    EXPECT_EQ(zCBspTree::s_renderState.numTrisRendered, 2);
    EXPECT_EQ(ahead->vertex[0]->transformed, 7);
}

// A leaf's list is walked in order and left at the first portal, so the walk relies on the sorting
// done when the tree is built. With the order before, portal, after, the draw counts are 1, 0 and
// 0.
TEST_F(zCBspRenderTest, IndoorWalkStopsAtTheFirstPortalOfALeaf)
{
    zCPolygon* before = Facing(&constr, 0, 10, 100, 10, plain);
    zCPolygon* portal = Facing(&constr, 10, 10, 100, 10, plain);
    zCPolygon* after = Facing(&constr, 20, 10, 100, 10, plain);
    portal->flags = 1;
    Build();
    // Sorted order keeps portals behind plain polygons; put one in between.
    tree.leafList[0].polyList[0] = before;
    tree.leafList[0].polyList[1] = portal;
    tree.leafList[0].polyList[2] = after;
    tree.Render();
    EXPECT_EQ(Draws(before), 1);
    EXPECT_EQ(Draws(portal), 0);
    EXPECT_EQ(Draws(after), 0);
}

TEST_F(zCBspRenderTest, AFrameDrawnWithoutFlushLeavesNothingForTheNextBatch)
{
    zCPolygon* poly = Facing(&constr, 0, 10, 100, 10, textured);
    Build();
    tree.drawLightmaps = 1;
    rnd.multiTexture = 1;
    tree.Render();                                              // batches filled, never flushed
    rnd.multiTexture = 0;
    tree.drawLightmaps = 0;
    zCPolygon::ResetClipPools();
    tree.Render();
    // rnd.drawn is not cleared in between, so the 1 covers both renders. An entry left over in the
    // batch from the first render would make it 2.
    EXPECT_EQ(Draws(poly), 1);
}

// Each tree counts its renders from 0; the texture batches are shared by all.
// The first render of a second tree (the next level loaded) draws the texture
// the first tree's first render drew.
TEST_F(zCBspRenderTest, ATreeRenderedAfterAnotherDrawsTheTexturesTheOtherDrew)
{
    Facing(&constr, 0, 10, 100, 10, textured);
    Build();
    tree.Render();
    ASSERT_EQ(rnd.drawn.size(), 1u);

    zCBspConstrTree nextConstr;
    zCBspTree next;
    zCPolygon* poly = Quad(nextConstr.mesh, zVEC3(0, 10, 100), zVEC3(0, 0, -1), 10, textured);
    nextConstr.AddPoly(poly);
    zConstrCalcBoxes(&nextConstr);
    next.Build(&nextConstr);
    zCPolygon::ResetClipPools();
    next.Render();
    EXPECT_EQ(Draws(poly), 1);
}

// ---------------------------------------------------------------------------
//  Outdoors
// ---------------------------------------------------------------------------
class zCBspOutdoorTest : public zCBspRenderTest {
protected:
    void SetUp() override
    {
        zCBspRenderTest::SetUp();
        constr.bspTreeMode = 1;
        sectorMat = Material(false);
        sectorMat->bspSectorBack = &sector;
    }

    // A kind-1 portal into `sector` whose first corner lies `dist` ahead of the eye.
    zCPolygon* PortalAt(zCBspConstrTree& ct, float dist)
    {
        zCMesh* mesh = ct.mesh;
        zCPolygon* poly = mesh->AddPoly(mesh->AddVertex(zVEC3(0, 10, dist)), mesh->AddVertex(zVEC3(-100, 110, dist)),
                                        mesh->AddVertex(zVEC3(100, 110, dist)));
        // The plane is written out directly: the normal (0, 0, -1) times the corner (0, 10, dist)
        // gives -dist, so -1200 for a portal at z = 1200.
        poly->polyPlane = zPLANE{-dist, zVEC3(0, 0, -1)};
        poly->SetMaterial(sectorMat);
        poly->flags = 1;
        ct.AddPoly(poly);
        return poly;
    }

    zCBspSector sector;
    zCMaterial* sectorMat = nullptr;
};

TEST_F(zCBspOutdoorTest, PortalsFadeWithDistanceAndTurnIntoWallsBeyondTheirFarLimit)
{
    // The fade works on squared distances between 1200 and 1800: at 1500 it is 810,000 / 1,800,000
    // x 255 = 114.75, rounded to 115. Alpha 0 skips the draw but still opens the sector; one unit
    // past 1800 the portal is opaque and the sector stays shut.
    struct { float dist; int drawn, alpha, alphaFunc, sectors; } cases[] = {
        {1200.0f, 0, 0, 1, 1},                                  // d2 1,440,000: alpha 0, sector still rendered
        {1500.0f, 1, 115, 2, 1},                                // (2,250,000 - 1,440,000) x scale, rounded
        {1800.0f, 1, 255, 2, 1},                                // 3,240,000: 255 by the formula
        {1801.0f, 1, 255, 1, 0},                                // beyond: an opaque wall, no sector pass
    };
    zCPolygon* portal = PortalAt(constr, 1200.0f);
    Build();
    for (const auto& c : cases) {
        Look(zVEC3(0, 10, 1200.0f - c.dist));                   // the first corner lies `dist` ahead
        // A blended case leaves 2 in the material, so the value is put back to keep it out of the
        // next case.
        sectorMat->alphaFunc = 1;
        rnd.drawn.clear();
        tree.Render();
        EXPECT_EQ(Draws(portal), c.drawn) << c.dist;
        EXPECT_EQ(sectorMat->color.alpha, c.alpha) << c.dist;
        EXPECT_EQ(sectorMat->alphaFunc, c.alphaFunc) << c.dist;
        EXPECT_EQ(zCBspTree::s_renderState.numSectorsRendered, c.sectors) << c.dist;
        EXPECT_EQ(portal->GetPortalKind(), 1) << c.dist;
    }
}

TEST_F(zCBspOutdoorTest, InsideASectorWithoutOpeningsTheScreenIsClearedBeforeTheVobs)
{
    Facing(&constr, 0, 10, 100, 10, plain);
    Build();
    zCPolygon* ground = Facing(nullptr, 0, 0, 0, 10, Material(false));
    ground->material->bspSectorFront = &sector;
    ground->flags = 8;
    // The camera's sector comes from its ground polygon, whose material names the sector on its
    // front and whose flag 8 marks a sector polygon.
    camVob.groundPoly = ground;
    vob.name = "v";
    tree.leafList[0].leafVobList.Append(&vob);
    tree.Render();
    // No DrawPoly appears although a quad stands 100 ahead of the eye: the sector has no portals,
    // so the walk does not get out to the tree's leaf.
    EXPECT_EQ(Without("RenderVob"), (std::vector<std::string>{"SetRenderMode 2", "Vid_Clear 0 0 0 255",
                                                              "SetRenderMode 4", "RenderSkyPost"}));
    EXPECT_EQ(vob.renders, 0);                                  // the vob's leaf was never visited
    EXPECT_EQ(zCBspTree::s_renderState.numSectorsVisited, 1);
}

TEST_F(zCBspOutdoorTest, PolygonsAndVobsSharedByLeafsAreDrawnOnceAFrame)
{
    // The root splits at z = 150 and its front side splits again at x = 0. The shared quad lies on
    // the first plane and spans x from -20 to 20, so it touches all three leaves.
    const zTConstrFork fork = zConstrFork(&constr, zPLANE{150.0f, zVEC3(0, 0, 1)}, zPLANE{0.0f, zVEC3(1, 0, 0)});
    zCPolygon* shared = Facing(nullptr, 0, 10, 150, 20, plain);
    for (zCBspConstrNode* leaf : {fork.innerFront, fork.innerBack, fork.back})
        leaf->AddPoly(shared);
    Facing(fork.innerFront, 30, 10, 300, 10, plain);
    Facing(fork.innerBack, -30, 10, 300, 10, plain);
    Facing(fork.back, 0, 10, 100, 5, plain);
    Build();
    vob.name = "v";
    for (int i = 0; i < 3; i++)
        tree.leafList[i].leafVobList.Append(&vob);
    // The second frame shows that the marks which stop repeats in frame 1 do not carry over. The
    // vob's counter does add up, so it is compared with the frame number.
    for (int frame = 1; frame <= 2; frame++) {
        rnd.drawn.clear();
        zCPolygon::ResetClipPools();
        tree.Render();
        EXPECT_EQ(Draws(shared), 1);
        EXPECT_EQ(rnd.drawn.size(), 4u);
        EXPECT_EQ(vob.renders, frame);
        EXPECT_EQ(tree.numLeafsRendered, 3);
    }
}

TEST_F(zCBspOutdoorTest, NearOccludersHideBoxesBehindThemExceptNodesOfTwoPolygons)
{
    // Root splits z at 200; behind it (the camera's side) a wall close to
    // the eye; beyond it one leaf of two polygons and one of three.
    const zTConstrFork fork = zConstrFork(&constr, zPLANE{200.0f, zVEC3(0, 0, 1)}, zPLANE{0.0f, zVEC3(1, 0, 0)});
    zCBspConstrNode *nearLeaf = fork.back, *threeLeaf = fork.innerFront, *twoLeaf = fork.innerBack;
    // At depth 20 with a half width of 150, the wall reaches 7.5 units sideways per unit of depth;
    // the leaves at 300 reach x = 60, or 0.2. Both therefore lie well behind it.
    zCPolygon* wall = Facing(nearLeaf, 0, 10, 20, 150, plain);
    wall->flags = 4;
    std::vector<zCPolygon*> two, three;
    for (int i = 0; i < 2; i++) two.push_back(Facing(twoLeaf, -50, 10, 300.0f + 5 * i, 10, plain));
    for (int i = 0; i < 3; i++) three.push_back(Facing(threeLeaf, 50, 10, 300.0f + 5 * i, 10, plain));
    Build();
    tree.Render();
    EXPECT_EQ(Draws(wall), 1);
    // Both far leaves are equally covered and differ in their polygon count: the leaf of two is
    // drawn all the same, the leaf of three is rejected.
    for (zCPolygon* p : two) EXPECT_EQ(Draws(p), 1);
    for (zCPolygon* p : three) EXPECT_EQ(Draws(p), 0);
    EXPECT_EQ(zCBspTree::s_horizon.minimum, 0.0f);
    EXPECT_EQ(std::count(events.begin(), events.end(), "DrawLightmapPass 0"), 0);
}

} // namespace
