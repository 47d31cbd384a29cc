// ============================================================================
//  zBSP_SectorRender_test.cpp - sectors seen through portals in the render
//  pass: the fade table, boxes of sectors reached twice, no way back
// ============================================================================
#include "zBspRenderTestKit.h"

namespace {

class zCBspSectorPassTest : public zCBspTestKit {
protected:
    void SetUp() override
    {
        zCBspTestKit::SetUp();
        Look(zVEC3(0, 10, 0));
        zCBspTree::s_renderFrame = 41;
    }
    void TearDown() override
    {
        mesh->Release();
        zCBspTestKit::TearDown();
    }
    // A small portal of `kind` in `from` leading into `to`, its first corner
    // `dist` straight ahead of the eye, facing it.
    zCPolygon* PortalAhead(zCBspSector& from, zCBspSector* to, float dist, int kind, float x = 0.0f)
    {
        zCMaterial* mat = Material(false);
        mat->bspSectorFront = &from;
        mat->bspSectorBack = to;
        zCPolygon* poly = Quad(mesh, zVEC3(x + 1, 11, dist), zVEC3(0, 0, -1), 1.0f, mat);
        poly->flags = uint8_t(kind | 8);
        from.sectorPortals.Append(poly);
        return poly;
    }
    static zAABB2D Screen()
    {
        zAABB2D box;
        box.mins = zVEC2(0, 0);
        box.maxs = zVEC2(640, 480);
        return box;
    }

    zCMesh* mesh = new zCMesh;
    zCBspSector hall, cave, yard;
};

TEST_F(zCBspSectorPassTest, PortalsFadeByKindAndDistance)
{
    struct { int kind; float dist; int alpha; int open; } cases[] = {
        { 1, 1000.0f, 0, 1 },
        { 1, 1500.0f, 115, 1 },                                 // 114.75 rounded
        { 1, 2000.0f, 255, 0 },
        { 3, 1000.0f, 255, 1 },                                 // PN: always opaque ...
        { 3, 3990.0f, 255, 1 },                                 // ... and looked through up to 4000
        { 3, 4100.0f, 255, 0 },
    };
    for (const auto& c : cases) {
        zCBspSector from, to;
        zCPolygon* portal = PortalAhead(from, &to, c.dist, c.kind);
        zCBspTree::s_renderFrame++;
        from.ActivateThroughPortal(Screen(), nullptr);
        ASSERT_EQ(from.sectorPortalInfo.GetNumInArray(), 1);
        EXPECT_EQ(from.sectorPortalInfo[0].alpha, c.alpha) << c.kind << " " << c.dist;
        EXPECT_EQ(from.sectorPortalInfo[0].visible, c.open) << c.kind << " " << c.dist;
        EXPECT_EQ(portal->material->color.alpha, c.alpha) << c.kind << " " << c.dist;
        EXPECT_EQ(to.activated == zCBspTree::s_renderFrame, c.open == 1) << c.kind << " " << c.dist;
        zCBspTree::s_renderState.activatedSectors.numInArray = 0;
    }
}

TEST_F(zCBspSectorPassTest, ASectorReachedTwiceUnitesItsBoxesAndKeepsItsPortalDecisions)
{
    PortalAhead(cave, &yard, 1000.0f, 1);
    zAABB2D left = Screen(), right = Screen();
    left.maxs.x = 330;                                          // both hold the portal (x about 320)
    right.mins.x = 310;
    cave.ActivateThroughPortal(left, nullptr);
    const uint8_t alpha = cave.sectorPortalInfo[0].alpha;
    Look(zVEC3(0, 10, -5000));                                  // would close the portal if recomputed
    cave.ActivateThroughPortal(right, &hall);
    EXPECT_EQ(cave.activePortal.mins.x, 0.0f);
    EXPECT_EQ(cave.activePortal.maxs.x, 640.0f);
    EXPECT_EQ(zCBspTree::s_renderState.numSectorsVisited, 4);  // cave, yard, cave, yard
    EXPECT_EQ(cave.sectorPortalInfo[0].visible, 1);
    EXPECT_EQ(cave.sectorPortalInfo[0].alpha, alpha);
    EXPECT_EQ(zCBspTree::s_renderState.activatedSectors.GetNumInArray(), 2);   // cave and yard, once each
}

TEST_F(zCBspSectorPassTest, NoPortalLeadsBackToTheSectorOfOriginAndRingsEnd)
{
    PortalAhead(hall, &cave, 1000.0f, 1);
    PortalAhead(cave, &hall, 1000.0f, 1);                       // back where we came from
    hall.ActivateThroughPortal(Screen(), nullptr);
    EXPECT_EQ(zCBspTree::s_renderState.numSectorsVisited, 2);

    // hall -> cave -> yard -> hall: the second visit of hall adds nothing.
    PortalAhead(cave, &yard, 1000.0f, 1);
    PortalAhead(yard, &hall, 1000.0f, 1);
    zCBspTree::s_renderFrame++;
    zCBspTree::s_renderState.Reset();
    hall.ActivateThroughPortal(Screen(), nullptr);
    EXPECT_EQ(zCBspTree::s_renderState.numSectorsVisited, 4);  // hall, cave, yard, hall
    EXPECT_EQ(zCBspTree::s_renderState.activatedSectors.GetNumInArray(), 3);
}

} // namespace
