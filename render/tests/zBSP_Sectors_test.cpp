// ============================================================================
//  zBSP_Sectors_test.cpp - sectors spread from portals, the leak test and the
//  occluder marks
// ============================================================================
#include "zBSP.h"

#include "z3d.h"
#include "zBSP_Constr.h"
#include "zConfig.h"
#include "zMaterial.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds small meshes by hand, lets sectors spread from portals recognised by their material
// names, and checks the resulting materials, flags, counts and log lines. A sector test adds its
// geometry to a tree's mesh, puts it into the root with FillRoot and then calls CreateBspSectors.
// The derived fixture builds a real tree instead, to test leaks and occluder marks. Trees and
// materials made through Tree and Mat are recorded by the fixture, and TearDown frees them.
class zCBspSectorsTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse after TearDown has run, so both
    // class lists stay registered while TearDown frees trees and materials.
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };

    void TearDown() override
    {
        // The configuration is global, so a sector filter set by one test must not reach the next.
        zconfig.SetCommandLine("");
        for (zCBspConstrTree* t : trees) {
            // The sectors are reached through the tree's list, so they have to go before the tree
            // does.
            for (int i = 0; i < t->sectorList.GetNumInArray(); i++)
                delete t->sectorList[i];
            delete t;
        }
        for (zCMaterial* mat : mats)
            mat->Release();
    }
    zCBspConstrTree* Tree()
    {
        trees.push_back(new zCBspConstrTree);
        return trees.back();
    }
    zCMaterial* Mat(const char* name)
    {
        zCMaterial* mat = new zCMaterial;
        mat->name = name;
        mats.push_back(mat);
        return mat;
    }
    // A floor of n x n cells of 100 units at y = 0 sharing their corners.
    static std::vector<zCPolygon*> Floor(zCMesh* mesh, int n, zCMaterial* mat)
    {
        std::vector<zCMeshVertex*> v;
        for (int z = 0; z <= n; z++)
            for (int x = 0; x <= n; x++)
                v.push_back(mesh->AddVertex(zVEC3(x * 100.0f, 0, z * 100.0f)));
        std::vector<zCPolygon*> polys;
        for (int z = 0; z < n; z++)
            for (int x = 0; x < n; x++) {
                // Corners are stored row by row, n + 1 to a row. With n = 2 the cell x = 1, z = 1
                // has i = 4 and takes corners 4, 5, 8 and 7. Reusing the vertices gives
                // neighbouring cells the common edges a sector spreads over.
                const int i = z * (n + 1) + x;
                zCPolygon* p = mesh->AddQuad(v[i], v[i + 1], v[i + n + 2], v[i + n + 1]);   // facing up
                p->SetMaterial(mat);
                polys.push_back(p);
            }
        return polys;
    }
    // A rectangle through the given corners (counter-clockwise from its front).
    static zCPolygon* Rect(zCMesh* mesh, zVEC3 a, zVEC3 b, zVEC3 c, zVEC3 d, zCMaterial* mat)
    {
        zCPolygon* p = mesh->AddQuad(mesh->AddVertex(a), mesh->AddVertex(b), mesh->AddVertex(c), mesh->AddVertex(d));
        p->SetMaterial(mat);
        return p;
    }
    // Every mesh polygon into the root, which stays one leaf.
    static void FillRoot(zCBspConstrTree* t)
    {
        // Takes the mesh as it stands, so a test has to add its geometry before this call.
        for (int i = 0; i < t->mesh->numPoly; i++)
            t->AddPoly(t->mesh->polyList[i]);
    }
    // A portal standing on the floor's z = 0 edge, facing into it (+z).
    zCPolygon* EdgePortal(zCBspConstrTree* t, const char* name, float width = 100.0f, float height = 100.0f)
    {
        zCPolygon* p = Rect(t->mesh, zVEC3(20, 0, 0), zVEC3(20, height, 0), zVEC3(20 + width, height, 0), zVEC3(20 + width, 0, 0), Mat(name));
        p->CalcNormal();
        return p;
    }

    // A wall across the far side facing the portals: the ray along a
    // portal's normal needs something to hit.
    zCPolygon* FarWall(zCBspConstrTree* t, zCMaterial* mat)
    {
        zCPolygon* p = Rect(t->mesh, zVEC3(200, 0, 300), zVEC3(200, 100, 300), zVEC3(0, 100, 300), zVEC3(0, 0, 300), mat);
        p->CalcNormal();
        return p;
    }

    std::vector<zCBspConstrTree*> trees;
    std::vector<zCMaterial*> mats;
};

TEST_F(zCBspSectorsTest, ASectorSpreadsOverSharedEdgesAndItsMaterialIsFoundAgain)
{
    zCBspConstrTree* t = Tree();
    zCMaterial* stone = Mat("STONE");
    const std::vector<zCPolygon*> floor = Floor(t->mesh, 2, stone);
    zCPolygon* portal = EdgePortal(t, "P:HALL_OUT");
    FarWall(t, stone);
    FillRoot(t);
    zCLogRecorder log;
    t->CreateBspSectors();
    ASSERT_EQ(t->sectorList.GetNumInArray(), 1);
    zCBspSector* hall = t->sectorList[0];
    EXPECT_EQ(hall->sectorName, zTEXT("HALL"));
    EXPECT_TRUE(log.Contains("D: BSP: numPortalTypes: 1, 0, 0"));
    EXPECT_TRUE(log.Contains("D: BSP: Sector#: 0, \"HALL\", portals: 1"));
    // The mask keeps bits 1, 2, 8 and 0x20; the expected 9 is 1 + 8, with the other two clear.
    EXPECT_EQ(portal->flags & 0x2B, 0x09);                      // sector polygon, kind 1, front side
    zCMaterial* sectorMat = floor[0]->material;
    EXPECT_EQ(sectorMat->name, zTEXT("S:HALL_STONE"));
    EXPECT_EQ(sectorMat->bspSectorFront, hall);
    for (zCPolygon* p : floor) {
        EXPECT_EQ(p->material, sectorMat);
        EXPECT_TRUE(p->flags & 8);
    }

    // A second run over new polygons of the same material reuses it.
    zCBspConstrTree* again = Tree();
    const std::vector<zCPolygon*> floor2 = Floor(again->mesh, 1, stone);
    EdgePortal(again, "P:HALL_OUT");
    FarWall(again, stone);
    FillRoot(again);
    again->CreateBspSectors();
    EXPECT_EQ(floor2[0]->material, sectorMat);
}

TEST_F(zCBspSectorsTest, AnEdgeSharedWithTwoCandidatesStopsTheSpread)
{
    zCBspConstrTree* t = Tree();
    zCMaterial* stone = Mat("STONE");
    const std::vector<zCPolygon*> floor = Floor(t->mesh, 1, stone);
    EdgePortal(t, "P:HALL_OUT");
    FarWall(t, stone);
    // Two fins on the floor's far edge (100..0 at z = 100), both running it backwards.
    zCPolygon* start = floor[0];
    zCMeshVertex* a = start->vertex[1];
    zCMeshVertex* b = start->vertex[2];
    std::vector<zCPolygon*> fins;
    for (float y : {50.0f, -50.0f}) {
        // The fin takes the corners as b, a, against the floor's own a to b, as two neighbours do
        // along a common edge. One fin goes up and one down, giving two candidates for the same
        // edge, and neither is taken.
        zCPolygon* fin = t->mesh->AddPoly(b, a, t->mesh->AddVertex((a->position + b->position) * 0.5f + zVEC3(0, y, 20)));
        fin->SetMaterial(stone);
        fins.push_back(fin);
    }
    FillRoot(t);
    t->CreateBspSectors();
    EXPECT_EQ(start->material->name, zTEXT("S:HALL_STONE"));
    for (zCPolygon* fin : fins)
        EXPECT_EQ(fin->material, stone);
}

TEST_F(zCBspSectorsTest, AHorizontalPortalIsFoundByTheRayAlongItsNormal)
{
    zCBspConstrTree* t = Tree();
    const std::vector<zCPolygon*> floor = Floor(t->mesh, 1, Mat("STONE"));
    // The portal hangs 300 above the floor and shares no edge with it. From its centre (50, 300,
    // 50) the downward ray meets the floor at (50, 0, 50), inside the one cell.
    zCPolygon* roof = Rect(t->mesh, zVEC3(20, 300, 80), zVEC3(80, 300, 80), zVEC3(80, 300, 20), zVEC3(20, 300, 20), Mat("P:ATTIC_"));
    roof->CalcNormal();
    ASSERT_LT(roof->polyPlane.normal.y, -0.99f);                // facing down onto the floor
    FillRoot(t);
    t->CreateBspSectors();
    EXPECT_EQ(floor[0]->material->name, zTEXT("S:ATTIC_STONE"));
}

TEST_F(zCBspSectorsTest, PortalKindsFiltersAndSkipping)
{
    struct zTCase {
        const char* commandLine;
        int sectors;
        const char* kinds;
    };
    // The log counts small P portals, big P portals and PN portals. Areas 485,000 and 10,000 are
    // small and 486,000 is big, which gives 2, 1, 1 for the sectors HALL and CAVE. The filter for
    // HALL drops the PN portal.
    const zTCase cases[] = {
        { "", 2, "D: BSP: numPortalTypes: 2, 1, 1" },
        { "-ZSKIPSECTORS", 0, "D: BSP: numPortalTypes: 0, 0, 0" },
        { "-ZSECTOR:HALL", 1, "D: BSP: numPortalTypes: 2, 1, 0" },
    };
    for (const zTCase& c : cases) {
        // CreateBspSectors changes polygons and fills the sector list, so each case gets a new
        // tree. The recorder is new as well, so a line logged by an earlier case cannot satisfy
        // this one.
        zCBspConstrTree* t = Tree();
        Floor(t->mesh, 1, Mat("STONE"));
        EdgePortal(t, "P:HALL_OUT", 1000.0f, 485.0f);           // area 485000: still small
        EdgePortal(t, "P:HALL_OUT", 1000.0f, 486.0f);           // big
        EdgePortal(t, "P:HALL_OUT");
        EdgePortal(t, "PN:CAVE_OUT");
        FillRoot(t);
        zconfig.SetCommandLine(c.commandLine);
        zCLogRecorder log;
        t->CreateBspSectors();
        EXPECT_EQ(t->sectorList.GetNumInArray(), c.sectors) << c.commandLine;
        EXPECT_TRUE(log.Contains(c.kinds)) << c.commandLine;
        EXPECT_TRUE(log.Contains("D: BSP: Creating BSP Sectors: " + std::to_string(c.sectors))) << c.commandLine;
    }
}

TEST_F(zCBspSectorsTest, ASectorWhosePortalsAllFaceAwayIsFatal)
{
    zCBspConstrTree* t = Tree();
    Floor(t->mesh, 1, Mat("STONE"));
    // The name stands after the underscore here, unlike in P:HALL_OUT, and this is the sole
    // portal, so HALL has none that faces into it.
    EdgePortal(t, "P:_HALL");
    FillRoot(t);
    zCFatalCapture fatal;
    EXPECT_THROW(t->CreateBspSectors(), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("D: zBSP(zCBspTree::CreateBspSectors): Illegal Sector Portals: HALL"), std::string::npos);
}

// ---------------------------------------------------------------------------
//  Leaks and occluders
// ---------------------------------------------------------------------------
class zCBspMarksTest : public zCBspSectorsTest {
protected:
    zCBspConstrTree constr;
    zCBspTree       tree;

    // The six inward walls of a box 0..100; the one named by `skip` is left out.
    void Box(zCMaterial* mat)
    {
        // Corners 0 to 3 are the ring at y = 0, and corner i + 4 lies above corner i. The top face
        // runs its ring the opposite way from the bottom one, so both look into the box.
        const zVEC3 c[8] = { {0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100},
                             {0, 100, 0}, {100, 100, 0}, {100, 100, 100}, {0, 100, 100} };
        const int faces[6][4] = { {0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0} };
        for (const auto& f : faces) {
            zCPolygon* p = Rect(constr.mesh, c[f[0]], c[f[1]], c[f[2]], c[f[3]], mat);
            p->CalcNormal();
        }
    }
};

TEST_F(zCBspMarksTest, AClosedBoxHasNoLeaksAndAPanelWithRoomBehindItLeaksGreen)
{
    zCMaterial* stone = Mat("STONE");
    Box(stone);
    zCMaterial* water = Mat("WATER");
    water->matGroup = zMAT_GROUP_WATER;
    // Pond and panel both stand free inside the box with room behind them; the water group is what
    // exempts the pond.
    zCPolygon* pond = Rect(constr.mesh, zVEC3(60, 10, 10), zVEC3(60, 10, 90), zVEC3(60, 90, 90), zVEC3(60, 90, 10), water);
    pond->CalcNormal();
    zCPolygon* panel = Rect(constr.mesh, zVEC3(40, 10, 10), zVEC3(40, 10, 90), zVEC3(40, 90, 90), zVEC3(40, 90, 10), stone);
    panel->CalcNormal();
    constr.BuildTree(1.0f);
    tree.Build(&constr);

    zCArray<zCPolygon*> leaks;
    zCLogRecorder log;
    EXPECT_EQ(tree.FindLeaks(leaks), 1);
    ASSERT_EQ(leaks.GetNumInArray(), 1);                        // the panel; never the water
    EXPECT_EQ(leaks[0], panel);
    EXPECT_EQ(panel->material->color.g, 255);
    EXPECT_EQ(panel->material->color.r, 0);
    EXPECT_TRUE(log.Contains("D: RBSP: Leaks found, numLeakPolys: 1"));

    zCBspConstrTree closed;
    closed.mesh->Release();
    closed.mesh = new zCMesh;
    // Box writes to constr.mesh, so the meshes trade places: constr gets an empty one, and the
    // first is parked in closed.
    std::swap(closed.mesh, constr.mesh);                        // keep the first mesh for the tree above
    Box(stone);
    constr.DeleteTree();
    constr.BuildTree(1.0f);
    zCBspTree closedTree;
    closedTree.Build(&constr);
    log.Clear();
    EXPECT_EQ(closedTree.FindLeaks(leaks), 0);
    EXPECT_TRUE(log.Contains("D: RBSP: No Leaks found !"));
    // Swapping back returns the first mesh to constr, which outlives tree, and leaves the second
    // to closed, which is destroyed after closedTree.
    std::swap(closed.mesh, constr.mesh);
}

TEST_F(zCBspMarksTest, WallsAreOccludersUnlessTheyStandOverAFloorAndSlopesAreNot)
{
    constr.InitParams(1);
    zCMaterial* stone = Mat("STONE");
    Rect(constr.mesh, zVEC3(0, 0, 0), zVEC3(100, 0, 0), zVEC3(100, 0, 100), zVEC3(0, 0, 100), stone)->CalcNormal();
    zCPolygon* overFloor = Rect(constr.mesh, zVEC3(10, 0, 50), zVEC3(10, 50, 50), zVEC3(90, 50, 50), zVEC3(90, 0, 50), stone);
    // The same wall as overFloor moved 500 along x, past the floor's end at 100, so the ground
    // below is what differs.
    zCPolygon* overVoid = Rect(constr.mesh, zVEC3(510, 0, 50), zVEC3(510, 50, 50), zVEC3(590, 50, 50), zVEC3(590, 0, 50), stone);
    zCPolygon* slope = Rect(constr.mesh, zVEC3(1000, 0, 0), zVEC3(1000, 0, 100), zVEC3(1100, 10, 100), zVEC3(1100, 10, 0), stone);
    for (zCPolygon* p : {overFloor, overVoid, slope})
        p->CalcNormal();
    constr.BuildTree(1.0f);
    tree.Build(&constr);
    EXPECT_FALSE(overFloor->flags & 4);
    EXPECT_TRUE(overVoid->flags & 4);

    // The limits are probed from both sides: 0.8 and -0.01 still count, 0.81 and -0.02 do not. The
    // expected results alternate, so MarkOccluders must clear an old mark as well as set a new
    // one.
    struct { float ny; bool occluder; } slopes[] = { {0.8f, true}, {0.81f, false}, {-0.01f, true}, {-0.02f, false} };
    for (const auto& s : slopes) {
        // The normal is written straight into the plane, with x chosen to keep its length at 1:
        // for 0.8 that is 0.6.
        slope->polyPlane.normal = zVEC3(std::sqrt(1.0f - s.ny * s.ny), s.ny, 0.0f);
        tree.MarkOccluders();
        EXPECT_EQ((slope->flags & 4) != 0, s.occluder) << s.ny;
    }
}

TEST_F(zCBspMarksTest, GhostOccludersLoseTheirTextureAndAreCounted)
{
    zCMaterial* ghost = Mat("WALL_GHOSTOCCLUDER");
    ghost->SetTexture(nullptr);
    zCPolygon* p = Rect(constr.mesh, zVEC3(0, 0, 0), zVEC3(0, 10, 0), zVEC3(10, 10, 0), zVEC3(10, 0, 0), ghost);
    zCLogRecorder log;
    // No tree is built here; the polygon sits in the mesh alone, and the marking finds it there.
    constr.MarkGhostOccluders();
    // 0x45 is 0x40 + 4 + 1, so the occluder mark 4 and the portal bit 1 are set together with
    // 0x40, while bit 2 stays clear.
    EXPECT_EQ(p->flags & 0x47, 0x45);
    EXPECT_TRUE(log.Contains("D: BSP: Num GhostOccluder: 1"));
}

} // namespace
