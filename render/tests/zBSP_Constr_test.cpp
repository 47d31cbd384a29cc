// ============================================================================
//  zBSP_Constr_test.cpp - construction BSP: split choice, outdoor boxes,
//  straddling polygons, merged leafs, the build's log, portals
// ============================================================================
#include "zBSP_Constr.h"

#include "z3d.h"
#include "zBSP.h"
#include "zPortal.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class zCBspConstrTest : public ::testing::Test {
protected:
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCBspConstrTree tree;

    // A quad in the plane x = at, facing +x (or -x), 10 x 10 in y and z.
    zCPolygon* WallX(float at, bool facingPlusX = true)
    {
        zCMesh* m = tree.mesh;
        zCMeshVertex* a = m->AddVertex(zVEC3(at, 0, 0));
        zCMeshVertex* b = m->AddVertex(zVEC3(at, 10, 0));
        zCMeshVertex* c = m->AddVertex(zVEC3(at, 10, 10));
        zCMeshVertex* d = m->AddVertex(zVEC3(at, 0, 10));
        return facingPlusX ? m->AddQuad(d, c, b, a) : m->AddQuad(a, b, c, d);
    }
    // A ground quad facing up over x0..x1, z0..z1.
    zCPolygon* Ground(float x0, float x1, float z0, float z1)
    {
        zCMesh* m = tree.mesh;
        return m->AddQuad(m->AddVertex(zVEC3(x0, 0, z0)), m->AddVertex(zVEC3(x0, 0, z1)),
                          m->AddVertex(zVEC3(x1, 0, z1)), m->AddVertex(zVEC3(x1, 0, z0)));
    }
    // A root with two children; the front one is split again. Returns it.
    static zCBspConstrNode& TwoLevels(zCBspConstrTree& t, const zPLANE& rootPlane, const zPLANE& childPlane)
    {
        t.plane = rootPlane;
        t.GetBack();
        zCBspConstrNode& f = *t.GetFront();
        f.plane = childPlane;
        f.GetFront();
        f.GetBack();
        return f;
    }
    std::vector<std::string> Lines(const zCLogRecorder& log, const char* prefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : log.Lines()) {
            const size_t at = line.find(prefix);
            if (at != std::string::npos)
                out.push_back(line.substr(at));
        }
        return out;
    }
};

TEST_F(zCBspConstrTest, OptimizeZeroTriesOnlyTheFirstCandidateAndAFullSearchFindsTheBalancedPlane)
{
    WallX(0);
    WallX(10, false);                                           // splits the other two evenly: score 0
    WallX(20);
    tree.BuildTree(0.0f);                                       // the list's head is the last polygon
    EXPECT_EQ(tree.plane.distance, 20.0f);
    EXPECT_EQ(tree.params.optimize, 0.00001f);

    tree.DeleteTree();
    tree.BuildTree(1.0f);
    EXPECT_EQ(tree.plane.distance, -10.0f);
    EXPECT_EQ(tree.plane.normal.x, -1.0f);
}

TEST_F(zCBspConstrTest, EqualScoresKeepTheFirstCandidateAndTheBuildLogsItsSteps)
{
    WallX(0);
    WallX(10);                                                  // first in the list; both score 0.1
    zCLogRecorder log;
    tree.BuildTree(1.0f);
    EXPECT_EQ(tree.plane.distance, 10.0f);

    const long bytes = 4 * long(sizeof(zCBspTreeNode)) + 2 * long(sizeof(zCBspTreeLeaf));
    const std::vector<std::string> expected = {
        "D: BSP: Start BuildTree...",
        "D: BSP: Optimize: 1.",
        "D: BSP: ... Finished BuildTree.",
        "D: BSP: * Polys, before: 2, after: 2",
        "D: BSP: * Num Nodes: 4, Leafs: 2(" + std::to_string(bytes) + " bytes)",
        "D: BSP: * Depth, min: 1, max: 2, avg: 1",
    };
    EXPECT_EQ(Lines(log, "D: BSP:"), expected);
}

TEST_F(zCBspConstrTest, ASingleLeafReportsDepthZero)
{
    zCLogRecorder log;
    tree.BuildTree(1.0f);
    EXPECT_TRUE(tree.IsLeaf());
    EXPECT_TRUE(log.Contains("D: BSP: * Depth, min: 0, max: 0, avg: 0"));
}

TEST_F(zCBspConstrTest, PolygonsInTheSplitPlaneGoByFacing)
{
    WallX(5);
    WallX(5, false);
    tree.BuildTree(1.0f);
    ASSERT_NE(tree.front, nullptr);
    ASSERT_NE(tree.back, nullptr);
    EXPECT_EQ(tree.front->numPolys, 1);
    EXPECT_EQ(tree.back->numPolys, 1);
    // The splitter (the list's head, facing -x) goes to the front; the other
    // faces against the plane.
    EXPECT_LT(tree.front->polyList->poly->polyPlane.normal.x, 0.0f);
    EXPECT_GT(tree.back->polyList->poly->polyPlane.normal.x, 0.0f);
}

// Outdoor splits: the child boxes are halves of the parent's; a child under
// 1,000,000 square units stays a leaf.
TEST_F(zCBspConstrTest, OutdoorBoxesHalveAndStopBelowTheArea)
{
    struct zTCase { float width; int nodes; float normalZ; };
    const zTCase cases[] = {
        { 1998.0f, 3, 0.0f },                                   // children 999 x 1000: leafs
        { 2000.0f, 7, 0.0f },                                   // children 1000 x 1000 split again
        { 1000.0f, 3, 1.0f },                                   // a square is split in z
    };
    for (const zTCase& c : cases) {
        zCBspConstrTree t;
        t.InitParams(1);
        zCMesh* m = t.mesh;
        const float half = c.width * 0.5f;
        for (float x0 : {0.0f, half})
            for (float z0 : {0.0f, 500.0f})
                m->AddQuad(m->AddVertex(zVEC3(x0, 0, z0)), m->AddVertex(zVEC3(x0, 0, z0 + 500)),
                           m->AddVertex(zVEC3(x0 + half, 0, z0 + 500)), m->AddVertex(zVEC3(x0 + half, 0, z0)));
        t.BuildTree(1.0f);
        EXPECT_EQ(t.CountNodes(), c.nodes) << c.width;
        EXPECT_EQ(t.plane.normal.z, c.normalZ) << c.width;
    }
}

TEST_F(zCBspConstrTest, AStraddlingPolygonGoesToBothChildrenAndEqualSiblingLeafsMerge)
{
    tree.InitParams(1);
    zCPolygon* big = Ground(0, 2000, 0, 1000);
    zCLogRecorder log;
    tree.BuildTree(1.0f);
    EXPECT_TRUE(log.Contains("D: BSP: * Num Nodes: 3, Leafs: 2"));     // both halves hold it
    EXPECT_TRUE(log.Contains("D: BSP: Killed Nodes: 1"));
    EXPECT_TRUE(tree.IsLeaf());
    ASSERT_EQ(tree.numPolys, 1);
    EXPECT_EQ(tree.polyList->poly, big);
}

TEST_F(zCBspConstrTest, ClassifyPolyInCellKeepsToTheCell)
{
    // Root x = 0; its front child splits at z = 0. A ground polygon behind
    // the root's plane does not count for the child, even when it crosses z.
    zCBspConstrNode& f = *tree.GetFront();
    tree.plane = zPLANE{0.0f, zVEC3(1, 0, 0)};
    f.plane = zPLANE{0.0f, zVEC3(0, 0, 1)};
    const zCPolygon* inside = Ground(10, 20, -5, 5);
    const zCPolygon* outside = Ground(-20, -10, -5, 5);
    const zCPolygon* frontOnly = Ground(-20, 20, 5, 10);
    EXPECT_EQ(f.ClassifyPolyInCell(inside), zBSP_CELL_BOTH);
    EXPECT_EQ(f.ClassifyPolyInCell(outside), zBSP_CELL_FRONT);  // nothing inside the cell
    EXPECT_EQ(f.ClassifyPolyInCell(frontOnly), zBSP_CELL_FRONT);
}

TEST_F(zCBspConstrTest, PortalsLinkBothSidesAndLoneLeafsAreReported)
{
    tree.plane = zPLANE{0.0f, zVEC3(1, 0, 0)};
    tree.GetFront();
    tree.GetBack();
    zCLogRecorder log;
    tree.Portalize();
    EXPECT_EQ(log.Count("D: BSP: * Num Portals: 2"), 2);
    ASSERT_EQ(tree.front->numPolys, 1);
    EXPECT_EQ(tree.front->polyList->poly, tree.back->polyList->poly);
    EXPECT_EQ(tree.CheckPortals(), 2);

    zCBspConstrTree lone;
    lone.plane = zPLANE{0.0f, zVEC3(1, 0, 0)};
    lone.GetFront();                                            // nothing behind
    log.Clear();
    lone.Portalize();
    EXPECT_TRUE(log.Contains("D: BSP: * Num Portals: 1"));
    EXPECT_TRUE(log.Contains("D: BSP: * Num Portals: 0"));
    EXPECT_TRUE(log.Contains("D: BSP:PORTAL: Leaf without Portals !"));
}

TEST_F(zCBspConstrTest, APortalWithinToleranceOfAnAncestorPortalIsNotClipped)
{
    // Root z = 0, its front child z = 0.0005 (parallel, within 0.001); the
    // child's portal keeps its full square. A crossing one is clipped.
    zCBspConstrNode& f = TwoLevels(tree, zPLANE{0.0f, zVEC3(0, 0, 1)}, zPLANE{0.0005f, zVEC3(0, 0, 1)});
    tree.Portalize();
    int full = 0;
    for (const zTBspConstrPolyEntry* e = f.front->polyList; e; e = e->next)
        if (e->poly->polyPlane.distance == 0.0005f && e->poly->polyNumVert == 4)
            full++;
    EXPECT_EQ(full, 1);

    zCBspConstrTree crossing;
    zCBspConstrNode& g = TwoLevels(crossing, zPLANE{0.0f, zVEC3(0, 0, 1)}, zPLANE{0.0f, zVEC3(1, 0, 0)});
    crossing.Portalize();
    zAABB3D box;
    box.InitEmpty();
    for (const zTBspConstrPolyEntry* e = g.front->polyList; e; e = e->next)
        if (e->poly->polyPlane.normal.x == 1.0f)
            for (int i = 0; i < e->poly->polyNumVert; i++)
                box.AddPoint(e->poly->vertex[i]->position);
    EXPECT_NEAR(box.mins.z, 0.0f, 0.01f);                       // cut at the root's plane
    EXPECT_NEAR(box.maxs.z, 10000.0f, 0.01f);
}

} // namespace
