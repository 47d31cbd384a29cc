// ============================================================================
//  zBSP_Build_test.cpp - polygon split, portals and the render-BSP build
// ============================================================================
#include "zBspRenderTestKit.h"

#include "zTestSupport.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <set>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
//  SplitPolygon
// ---------------------------------------------------------------------------
class zCPolygonSplitTest : public ::testing::Test {
protected:
    // Mesh and material each begin with a reference held by the test, which TearDown gives back.
    void SetUp() override { mesh = new zCMesh; mat = new zCMaterial; }
    void TearDown() override
    {
        // The halves are not in the mesh's list, so nobody else clears them. They go first because
        // they hold references to the material and point at vertices of the mesh.
        front.Clear();
        back.Clear();
        mat->Release();
        mesh->Release();
    }

    zCPolygon* Triangle(const zVEC3& a, const zVEC3& b, const zVEC3& c)
    {
        zCPolygon* poly = mesh->AddPoly(mesh->AddVertex(a), mesh->AddVertex(b), mesh->AddVertex(c));
        poly->SetMaterial(mat);
        // A value to look for later: both halves must carry the same flags as the polygon they
        // were cut from.
        poly->flags = 4;
        return poly;
    }

    zCMesh*     mesh;
    zCMaterial* mat;
    zCPolygon   front, back;
};

int zCountVertex(const zCPolygon& poly, const zCMeshVertex* v)
{
    // Counts by address, not by position. A split can put a new vertex exactly where an old corner
    // lies, and the two must still be told apart.
    int n = 0;
    for (int i = 0; i < poly.polyNumVert; i++)
        n += poly.vertex[i] == v ? 1 : 0;
    return n;
}

TEST_F(zCPolygonSplitTest, ACornerOnThePlaneGoesToBothHalvesOnceBesideANewCorner)
{
    // Plane x = 0; corner 0 on it, corner 1 in front, corner 2 behind.
    zCPolygon* tri = Triangle(zVEC3(0, 0, 0), zVEC3(10, 0, 10), zVEC3(-10, 0, 10));
    const zPLANE plane{0.0f, zVEC3(1, 0, 0)};
    // New corners are appended to the mesh's vertex list, so they are found from this index on.
    const int vertsBefore = mesh->numVert;
    tri->SplitPolygon(plane, &front, &back, mesh);

    for (const zCPolygon* half : {&front, &back}) {
        EXPECT_EQ(zCountVertex(*half, tri->vertex[0]), 1);
        EXPECT_EQ(half->material, mat);
        EXPECT_EQ(half->flags, 4);
        EXPECT_EQ(half->polyPlane.normal, tri->polyPlane.normal);
    }
    EXPECT_EQ(zCountVertex(front, tri->vertex[1]), 1);
    EXPECT_EQ(zCountVertex(front, tri->vertex[2]), 0);
    EXPECT_EQ(zCountVertex(back, tri->vertex[2]), 1);
    EXPECT_EQ(mat->GetRefCtr(), 4);                             // the test, the triangle, two halves

    // Each class change makes one corner, shared by both halves, back first.
    // The crossing of edge 1-2 lies on the plane at (0, 0, 10).
    const int made = mesh->numVert - vertsBefore;
    // Round the triangle the corners are on the plane, in front and behind, so the class changes
    // on each of the three edges: 0-1, 1-2 and 2-0.
    EXPECT_EQ(made, 3);
    // Edge 1-2 is the second change met, hence the second new vertex. It is the one true crossing;
    // the other two changes start or end at the corner on the plane.
    const zCMeshVertex* crossing = mesh->vertList[vertsBefore + 1];
    EXPECT_EQ(crossing->position, zVEC3(0, 0, 10));
    EXPECT_EQ(crossing->transformed, -1);
    EXPECT_EQ(zCountVertex(front, crossing), 1);
    EXPECT_EQ(zCountVertex(back, crossing), 1);
    // On-plane corner next to a front or back corner: the new corner sits on it.
    EXPECT_EQ(mesh->vertList[vertsBefore]->position, zVEC3(0, 0, 0));
    // Each half has corner 0, its own corner 1 or 2, and the three new ones.
    EXPECT_EQ(front.polyNumVert, 5);
    EXPECT_EQ(back.polyNumVert, 5);
}

TEST_F(zCPolygonSplitTest, NewCornersInterpolateLightByteWiseAndNormaliseTheirNormal)
{
    // Corner 0 lies 10 behind the plane x = 0 and corner 1 lies 30 in front, so the edge is cut at
    // 10 / 40 of its length.
    zCPolygon* tri = Triangle(zVEC3(-10, 0, 0), zVEC3(30, 0, 0), zVEC3(-10, 0, 10));
    zCMeshFeature a, b;
    a.texu = 0.0f; a.texv = 1.0f;
    b.texu = 4.0f; b.texv = 3.0f;
    a.lightStat = zTRGBA{200, 0, 10, 255};
    b.lightStat = zTRGBA{0, 255, 11, 255};
    a.vertNormal = zVEC3(1, 0, 0);
    b.vertNormal = zVEC3(0, 1, 0);
    tri->SetFeature(0, a);
    tri->SetFeature(1, b);
    // No mesh is passed this time, and the two halves must still share the vertex made at the
    // crossing.
    tri->SplitPolygon(zPLANE{0.0f, zVEC3(1, 0, 0)}, &front, &back, nullptr);   // t = 0.25 along 0 -> 1

    ASSERT_GE(back.polyNumVert, 2);
    // Corner 0 is behind, so the back half begins with it and the crossing comes second. The front
    // half has no corner before the crossing, which is why its entry 0 is compared below.
    const zCMeshFeature& f = *back.feature[1];
    EXPECT_EQ(back.vertex[1]->position, zVEC3(0, 0, 0));
    // A quarter of the way from a to b: 0 + 0.25 * 4 = 1 and 1 + 0.25 * 2 = 1.5.
    EXPECT_FLOAT_EQ(f.texu, 1.0f);
    EXPECT_FLOAT_EQ(f.texv, 1.5f);
    // k = trunc(0.25 * 255) = 63; a + floor(63 (b - a) / 256)
    EXPECT_EQ(f.lightStat.r, 200 - 50);                         // floor(-49.2) = -50
    EXPECT_EQ(f.lightStat.g, 62);                               // floor(62.75)
    EXPECT_EQ(f.lightStat.b, 10);                               // floor(0.246)
    EXPECT_EQ(f.lightStat.alpha, 255);
    EXPECT_NEAR(f.vertNormal.Length(), 1.0f, 1e-6f);
    // The mix of (1, 0, 0) and (0, 1, 0) is (0.75, 0.25, 0). Its length is the root of 0.5625 +
    // 0.0625 = 0.625, by which x is divided.
    EXPECT_NEAR(f.vertNormal.x, 0.75f / std::sqrt(0.625f), 1e-6f);
    EXPECT_EQ(front.vertex[0], back.vertex[1]);                 // one vertex for both halves
    EXPECT_EQ(front.feature[0]->lightStat.r, f.lightStat.r);
}

// ---------------------------------------------------------------------------
//  Portals
// ---------------------------------------------------------------------------
TEST(zCPortalTest, CreateFromPlaneSpansTheSquareInTheEngineCornerOrder)
{
    zCMesh* mesh = new zCMesh;
    zCPortal a, b;
    a.CreateFromPlane(zPLANE{100.0f, zVEC3(0, 1, 0)}, mesh);
    b.CreateFromPlane(zPLANE{-5.0f, zVEC3(0, 0, 1)}, mesh);
    ASSERT_EQ(a.polyNumVert, 4);
    // The distance fixes the coordinate along the normal, and the other two run to plus and minus
    // 10000. The order of the corners is part of the check, not just the set.
    const zVEC3 expected[4] = {{10000, 100, -10000}, {-10000, 100, -10000}, {-10000, 100, 10000}, {10000, 100, 10000}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(a.vertex[i]->position, expected[i]) << "corner " << i;
        EXPECT_EQ(a.vertex[i]->transformed, -1);
    }
    EXPECT_EQ(mesh->numVert, 8);
    EXPECT_EQ(a.polyPlane.distance, 100.0f);
    EXPECT_EQ(a.GetPortalKind(), 1);
    EXPECT_EQ(a.portalInt, -1);
    EXPECT_EQ(b.vertex[0]->position.z, -5.0f);
    // One dummy material for every portal, holding a reference per portal.
    EXPECT_EQ(a.material, b.material);
    EXPECT_EQ(a.material->name, zTEXT("Z_PORTALDUMMYMAT"));
    // The two portals account for two references. The third is not theirs, so the material
    // outlives both of them.
    EXPECT_EQ(a.material->GetRefCtr(), 3);
    // The portals are locals whose vertices belong to the mesh, so they let go before the mesh is
    // released.
    a.Clear();
    b.Clear();
    mesh->Release();
}

TEST(zCPortalTest, DetachTakesThePortalOffBothConstructionNodes)
{
    zCBspConstrNode frontNode, backNode;
    zCPortal portal;
    zCPolygon other;
    // Added first, so it ends up behind the portal, as AddPoly inserts at the head. Detach must
    // then take off the head of one list and keep the rest, and empty the other list altogether.
    frontNode.AddPoly(&other);
    frontNode.AddPoly(&portal);
    backNode.AddPoly(&portal);
    portal.frontNode = &frontNode;
    portal.backNode = &backNode;
    portal.Detach();
    EXPECT_EQ(frontNode.numPolys, 1);
    EXPECT_EQ(frontNode.polyList->poly, &other);
    EXPECT_EQ(backNode.numPolys, 0);
    EXPECT_EQ(backNode.polyList, nullptr);
}

// ---------------------------------------------------------------------------
//  Build
// ---------------------------------------------------------------------------
class zCBspBuildTest : public zCBspTestKit {
protected:
    // Puts a quad into both the mesh and the given node; x serves to tell the quads apart. A node
    // lists its quads in reverse order of these calls.
    zCPolygon* Poly(zCBspConstrNode* node, float x)
    {
        zCPolygon* poly = Quad(constr.mesh, zVEC3(x, 0, 100), zVEC3(0, 0, -1), 10, mat);
        node->AddPoly(poly);
        return poly;
    }

    void SetUp() override
    {
        zCBspTestKit::SetUp();
        mat = Material(false);
    }

    zCBspConstrTree constr;
    zCMaterial*     mat = nullptr;
};

TEST_F(zCBspBuildTest, ASingleLeafBecomesTheRootAndTheOneNodeRecordStaysUnused)
{
    zCLogRecorder log;
    Poly(&constr, 0);
    // The nodes are filled by hand, so their boxes have to be worked out before Build, which
    // carries them over to the render nodes.
    zConstrCalcBoxes(&constr);
    zCBspTree tree;
    tree.Build(&constr);
    // numNodes counts leaves as well, so a lone leaf gives 1 although no inner node exists.
    EXPECT_EQ(tree.numNodes, 1);
    EXPECT_EQ(tree.numLeafs, 1);
    ASSERT_NE(tree.bspRoot, nullptr);
    EXPECT_EQ(tree.bspRoot, &tree.leafList[0]);
    EXPECT_EQ(tree.bspRoot->nodeType, zBSP_LEAF);
    EXPECT_EQ(tree.bspRoot->parent, nullptr);
    EXPECT_EQ(tree.bspRoot->numPolys, 1);
    EXPECT_EQ(tree.nodeList[0].front, nullptr);                 // never filled
    EXPECT_EQ(tree.converted, 1);
    EXPECT_EQ(tree.mesh, constr.mesh);
    EXPECT_TRUE(log.Contains("D: RBSP: Building RENDER-BSP from CONSTR-BSP ..."));
    EXPECT_TRUE(log.Contains("D: RBSP: ... Finished Building RENDER-BSP."));
}

TEST_F(zCBspBuildTest, IndoorNodesAreWrittenDepthFirstWithContiguousRanges)
{
    // root R: front N (front A, back B), back C
    const zTConstrFork fork = zConstrFork(&constr, zPLANE{0.0f, zVEC3(1, 0, 0)}, zPLANE{5.0f, zVEC3(0, 0, -1)});
    // Build writes the front side first, so these three leaves become records 0, 1 and 2 in this
    // order.
    zCBspConstrNode *a = fork.innerFront, *b = fork.innerBack, *c = fork.back;
    zCPolygon* pa1 = Poly(a, 10);
    zCPolygon* pa0 = Poly(a, 11);                               // AddPoly puts it first
    zCPolygon* pb = Poly(b, 12);
    zCPolygon* pc1 = Poly(c, -10);
    zCPolygon* pc0 = Poly(c, -11);
    zConstrCalcBoxes(&constr);

    zCBspTree tree;
    tree.Build(&constr);
    // Two inner nodes and three leaves.
    ASSERT_EQ(tree.numNodes, 5);
    ASSERT_EQ(tree.numLeafs, 3);
    EXPECT_EQ(tree.numPolys, 5);
    zCBspTreeNode* root = &tree.nodeList[0];
    zCBspTreeNode* inner = &tree.nodeList[1];
    zCBspTreeLeaf* leafs = tree.leafList;
    EXPECT_EQ(tree.bspRoot, root);
    EXPECT_EQ(root->front, inner);
    EXPECT_EQ(root->back, &leafs[2]);
    EXPECT_EQ(inner->front, &leafs[0]);
    EXPECT_EQ(inner->back, &leafs[1]);
    EXPECT_EQ(inner->plane.distance, 5.0f);
    // Back-links name the node record written just before.
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(inner->parent, root);
    EXPECT_EQ(leafs[0].parent, inner);
    EXPECT_EQ(leafs[1].parent, inner);
    // Leaf C is the back child of the root, yet its parent is the inner node, because that was the
    // last node record written before it. Climbing by parent still ends at the root, but it need
    // not pass through the node that has the leaf as its child.
    EXPECT_EQ(leafs[2].parent, inner);
    // Leaf and polygon ranges.
    EXPECT_EQ(root->firstLeaf, &leafs[0]);
    EXPECT_EQ(root->numLeafs, 3);
    EXPECT_EQ(inner->firstLeaf, &leafs[0]);
    EXPECT_EQ(inner->numLeafs, 2);
    EXPECT_EQ(zLeafPolys(&leafs[0]), (std::vector<zCPolygon*>{pa0, pa1}));
    EXPECT_EQ(zLeafPolys(&leafs[1]), (std::vector<zCPolygon*>{pb}));
    EXPECT_EQ(zLeafPolys(&leafs[2]), (std::vector<zCPolygon*>{pc0, pc1}));
    // An inner node of an indoor tree holds no copy: its range spans those of its leaves. That
    // works because the leaves below a node are written one after the other, so A and B give three
    // polygons in a row and C adds the last two.
    EXPECT_EQ(zLeafPolys(inner), (std::vector<zCPolygon*>{pa0, pa1, pb}));
    EXPECT_EQ(zLeafPolys(root), (std::vector<zCPolygon*>{pa0, pa1, pb, pc0, pc1}));
    EXPECT_EQ(root->bbox3D.mins.x, constr.bbox3D.mins.x);
    EXPECT_EQ(inner->planeType, zPLANE({5.0f, zVEC3(0, 0, -1)}).GetSignBits());
}

TEST_F(zCBspBuildTest, OutdoorNodesKeepTheirOwnPolygonsAsARange)
{
    constr.bspTreeMode = 1;
    zCBspConstrNode* a = new zCBspConstrNode;
    zCBspConstrNode* b = new zCBspConstrNode;
    zConstrInner(&constr, zPLANE{0.0f, zVEC3(0, 0, 1)}, a, b);
    Poly(a, 1);
    Poly(b, 2);
    // This one hangs on the inner node itself and not on a leaf.
    zCPolygon* lod = Poly(&constr, 3);
    zConstrCalcBoxes(&constr);

    zCBspTree tree;
    tree.Build(&constr);
    zCBspTreeNode* root = &tree.nodeList[0];
    EXPECT_EQ(tree.bspTreeMode, 1);
    // Unlike the indoor root, whose range covers its leaves' polygons, this one lists just its
    // own.
    EXPECT_EQ(zLeafPolys(root), (std::vector<zCPolygon*>{lod}));
    EXPECT_EQ(root->lodFlag, 1);
    EXPECT_EQ(root->planeType, 0x82);
    EXPECT_EQ(tree.leafList[0].numPolys, 1);
    EXPECT_EQ(tree.leafList[1].numPolys, 1);
}

// An outdoor tree copies every node's polygons and indexes them for rays:
// the null entries left out must not leave unwritten places in its array.
TEST_F(zCBspBuildTest, AnOutdoorTreeWithNullPolygonsHoldsOnlyWhatWasWritten)
{
    zCLogRecorder log;
    constr.bspTreeMode = zBSP_MODE_OUTDOOR;
    zCBspConstrNode* a = new zCBspConstrNode;
    zCBspConstrNode* b = new zCBspConstrNode;
    zConstrInner(&constr, zPLANE{0.0f, zVEC3(1, 0, 0)}, a, b);
    // AddPoly inserts at the head, so the null ends up behind the real polygon in both leaves. A
    // place kept for the first leaf's null would fall between the two polygons in the tree's
    // array.
    a->AddPoly(nullptr);
    zCPolygon* first = Poly(a, -20);
    b->AddPoly(nullptr);
    zCPolygon* second = Poly(b, 20);
    zConstrCalcBoxes(&constr);

    zCBspTree tree;
    tree.Build(&constr);
    EXPECT_EQ(log.Count("D: zBSP(zCBspTree::BuildRecursive): Illegal Poly in List !"), 2);
    // Four entries went in and two were null, so the count must be what was written and not what
    // the lists held.
    ASSERT_EQ(tree.numPolys, 2);
    EXPECT_EQ(tree.treePolyList[0], first);
    EXPECT_EQ(tree.treePolyList[1], second);
}

TEST_F(zCBspBuildTest, NullPolygonsAreReportedAndLeftOutAndUnlinkedPortalsReportedAndKept)
{
    zCLogRecorder log;
    zCBspConstrNode* a = new zCBspConstrNode;
    zCBspConstrNode* b = new zCBspConstrNode;
    zConstrInner(&constr, zPLANE{0.0f, zVEC3(1, 0, 0)}, a, b);
    zCPortal linked, stray;
    // The links name construction nodes for now. Build must replace them with the render leaves
    // those nodes become: a is the front child and turns into leaf 0, b into leaf 1.
    linked.frontNode = b;
    linked.backNode = a;
    stray.frontNode = &constr;                                  // links neither leaf it lies in
    a->AddPoly(nullptr);
    a->AddPoly(&linked);
    b->AddPoly(&linked);
    b->AddPoly(&stray);
    zConstrCalcBoxes(&constr);

    zCBspTree tree;
    tree.Build(&constr);
    EXPECT_EQ(log.Count("D: zBSP(zCBspTree::BuildRecursive): Illegal Poly in List !"), 1);
    // The linked portal lies in both leaves and matches one of its links in each, so the single
    // report is for the stray one.
    EXPECT_EQ(log.Count("D: zBSP(zCBspTree::BuildRecursive): Illegal Portal Connection !"), 1);
    EXPECT_EQ(linked.backNode, &tree.leafList[0]);
    EXPECT_EQ(linked.frontNode, &tree.leafList[1]);
    // With no matching leaf the link is left as it was, still naming the construction root.
    EXPECT_EQ(stray.frontNode, &constr);
    ASSERT_EQ(tree.leafList[0].numPolys, 1);                    // the null entry is left out
    EXPECT_EQ(tree.leafList[0].polyList[0], &linked);
    // The portals are locals, while the construction tree belongs to the fixture and lives longer.
    // Its lists must drop them before they go out of scope.
    a->DeletePolyList();
    b->DeletePolyList();
    linked.Clear();
    stray.Clear();
}

TEST_F(zCBspBuildTest, LeafListsAreSortedPlainThenPortalsThenSectorPolygons)
{
    constr.bspTreeMode = 1;
    zCPolygon* sectorPoly = Poly(&constr, 0);
    sectorPoly->flags = 8;
    zCPolygon* portal = Poly(&constr, 1);
    // Having bit 2 as well as 8 makes this a portal for the sorting, so it comes before the
    // polygon with 8 alone.
    portal->flags = 2 | 8;
    zCPolygon* plain = Poly(&constr, 2);
    zConstrCalcBoxes(&constr);
    zCBspTree tree;
    tree.Build(&constr);
    EXPECT_EQ(zLeafPolys(tree.bspRoot), (std::vector<zCPolygon*>{plain, portal, sectorPoly}));
}

TEST_F(zCBspBuildTest, VobsOfTheOldTreeAreFiledIntoTheNewOneAndDisposeEmptiesIt)
{
    // Declared ahead of the tree, so they outlive the leaf lists that point at them.
    zTBspTestVob a, b;
    zCBspTree tree;
    // A tree that was never built already has an empty leaf as its root, which is why the cast
    // holds. Just the leaf's side is filled here; the vob's own leafList is left for Build to
    // fill.
    static_cast<zCBspTreeLeaf*>(tree.bspRoot)->leafVobList.Append(&a);   // filed before any build
    Poly(&constr, 0);
    zConstrCalcBoxes(&constr);
    tree.Build(&constr);
    ASSERT_EQ(a.leafList.GetNumInArray(), 1);
    EXPECT_EQ(a.leafList[0], &tree.leafList[0]);
    tree.leafList[0].leafVobList.Append(&b);
    // The first build filed a, so the leaf now lists a, b, a. The next build must bring that down
    // to a, b.
    tree.leafList[0].leafVobList.Append(&a);
    tree.Build(&constr);                                        // again: each vob once, in order
    const zCArray<zCBspVob*>& filed = tree.leafList[0].leafVobList;
    ASSERT_EQ(filed.GetNumInArray(), 2);
    EXPECT_EQ(filed[0], &a);
    EXPECT_EQ(filed[1], &b);
    // The vob's side is made anew as well and does not grow with each build.
    EXPECT_EQ(a.leafList.GetNumInArray(), 1);
    EXPECT_EQ(b.leafList[0], &tree.leafList[0]);
    EXPECT_EQ(constr.mesh->GetRefCtr(), 2);                     // the old tree's reference went with it

    // Any value but zero, so that the reset by DisposeTree can be seen.
    tree.renderStampCtr = 9;
    tree.DisposeTree();
    // A disposed tree is left with an empty leaf as its root and not with null, the same state in
    // which a new tree can take vobs.
    EXPECT_TRUE(tree.bspRoot->IsLeaf());
    EXPECT_EQ(tree.bspRoot->numPolys, 0);
    EXPECT_EQ(tree.numNodes, 0);
    EXPECT_EQ(tree.renderStampCtr, 0);
    EXPECT_EQ(tree.converted, 0);
    EXPECT_EQ(tree.mesh, nullptr);
    EXPECT_EQ(constr.mesh->GetRefCtr(), 1);
}

TEST(zCBspSectorTest, TheCentreIsTheMeanOfThePortalCentresAndZeroWithoutPortals)
{
    zCPolyKit kit;
    zCBspSector sector;
    // With no portals there is nothing to divide by, and the centre must come out as zero.
    sector.CalcCenterByPortals();
    EXPECT_EQ(sector.sectorCenter, zVEC3(0, 0, 0));
    sector.sectorPortals.Append(kit.Make({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, false));
    sector.sectorPortals.Append(kit.Make({{10, 10, 10}, {12, 10, 10}, {10, 12, 10}}, false));
    sector.CalcCenterByPortals();
    const float third = 2.0f / 3.0f;
    // The triangles' centres have x = 2/3 and 10 + 2/3, so the mean is about 5.667. In z they are
    // 0 and 10, which gives 5.
    EXPECT_NEAR(sector.sectorCenter.x, (third + 10 + third) / 2, 1e-5f);
    EXPECT_NEAR(sector.sectorCenter.z, 5.0f, 1e-5f);
}

} // namespace

// ---------------------------------------------------------------------------
//  Corner blocks laid out in leaf order
// ---------------------------------------------------------------------------
namespace {

// What a level answers from its polygons' corners: every polygon's vertices
// and features (bit for bit), the clipped outlines of the polygons drawn, and
// a set of rays' hits.
struct zTCornerAnswers {
    // Vertices keep their addresses when corner blocks move, so they are compared as pointers.
    // Features are compared by content instead, so that equal answers do not depend on where they
    // lie.
    std::vector<const void*> pointers;
    std::vector<uint8_t> bytes;

    void Feature(const zCMeshFeature& f)
    {
        // Raw bytes make the comparison stricter than ==: 0 and -0 differ, while a NaN equals its
        // own copy.
        const auto* at = reinterpret_cast<const uint8_t*>(&f);
        bytes.insert(bytes.end(), at, at + sizeof(f));
    }
    bool operator==(const zTCornerAnswers&) const = default;
};

class zCBspCornerLayoutTest : public zCBspTestKit {
protected:
    void SetUp() override
    {
        zCBspTestKit::SetUp();
        mat = Material(false);
        constr.InitParams(zBSP_MODE_OUTDOOR);
    }

    // Ground quads and triangles at random heights over 2000 x 2000 and some
    // walls, made in a random order with polygons deleted between them, so
    // the corner blocks lie in no order the tree's leaves follow; corners
    // mapped and lit at random. One five-cornered polygon has a block of its own.
    void BuildLevel(unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<int> cells(1600);
        std::iota(cells.begin(), cells.end(), 0);
        std::shuffle(cells.begin(), cells.end(), rng);
        zCMesh* mesh = constr.mesh;
        for (int cell : cells) {
            // 1600 cells make 40 rows of 40, each 50 wide. Cell 83, for example, lies at column 3,
            // row 2: x = 150 and z = 100.
            const float x = float(cell % 40) * 50.0f, z = float(cell / 40) * 50.0f, y = unit(rng) * 20.0f;
            zCPolygon* poly;
            if (cell % 3 == 0)
                poly = mesh->AddPoly(mesh->AddVertex(zVEC3(x, y, z)), mesh->AddVertex(zVEC3(x, y, z + 50)),
                                     mesh->AddVertex(zVEC3(x + 50, y, z)));
            else
                poly = Quad(mesh, zVEC3(x + 25, y, z + 25), zVEC3(0, 1, 0), 25, mat);
            poly->SetMaterial(mat);
            if (cell % 7 == 0)
                mesh->DeletePoly(Quad(mesh, zVEC3(x, 500, z), zVEC3(0, 1, 0), 5, mat));
            if (cell % 11 == 0)
                Quad(mesh, zVEC3(x + 25, 40, z + 25), zVEC3(0, 0, -1), 20, mat);
        }
        zCPolygon* five = mesh->AddPoly();
        for (const zVEC3& v : {zVEC3(900, 60, 900), zVEC3(900, 60, 950), zVEC3(950, 60, 970), zVEC3(990, 60, 930),
                               zVEC3(950, 60, 890)})
            five->AddVertex(mesh->AddVertex(v));
        // The corners were added one by one to an empty polygon, so the normal can be worked out
        // only now.
        five->CalcNormal();
        five->SetMaterial(mat);
        // With random values at the corners, one that ends up with another's feature shows in the
        // compared bytes. They are set before the tree is built, so the answers taken later
        // include them.
        for (int i = 0; i < mesh->numPoly; i++)
            for (int c = 0; c < mesh->polyList[i]->polyNumVert; c++) {
                zCMeshFeature& f = *mesh->polyList[i]->feature[c];
                f.texu = unit(rng);
                f.texv = unit(rng);
                f.lightStat = zTRGBA{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 255};
                f.vertNormal = zVEC3(unit(rng), 1, unit(rng));
            }
        constr.BuildTree(1.0f);
        tree.Build(&constr);
    }

    std::vector<zCPolygon*> Walk() const
    {
        // A polygon listed by several leaves appears once for each of them; whoever uses the walk
        // has to cope with repeats.
        std::vector<zCPolygon*> walk;
        for (int l = 0; l < tree.numLeafs; l++)
            walk.insert(walk.end(), tree.leafList[l].polyList, tree.leafList[l].polyList + tree.leafList[l].numPolys);
        return walk;
    }
    std::vector<zCPolygon*> Holders() const
    {
        // The layout has to redirect the pointers of whoever refers to a block, so it is given the
        // tree's and the mesh's polygons together. One that stands in both lists is passed twice.
        std::vector<zCPolygon*> all(tree.treePolyList, tree.treePolyList + tree.numPolys);
        all.insert(all.end(), tree.mesh->polyList, tree.mesh->polyList + tree.mesh->numPoly);
        return all;
    }

    // The polygons of a walk (each where first met) whose block does not lie
    // after the one before of their size; triangles and quads counted.
    static int OutOfOrder(const std::vector<zCPolygon*>& walk, int* counted = nullptr)
    {
        std::set<const zCPolygon*> met;
        // One entry for triangles and one for quads, as the sizes have separate pools and
        // addresses are compared within a size only. Null makes the first of each size count as in
        // order.
        const void* last[2] = {nullptr, nullptr};
        int wrong = 0;
        for (const zCPolygon* poly : walk) {
            if (!met.insert(poly).second || (poly->polyNumVert != 3 && poly->polyNumVert != 4))
                continue;
            const void*& previous = last[poly->polyNumVert - 3];
            // Compares with the block just before, not with the highest so far: addresses 100,
            // 300, 200, 250 give one wrong step, at 200. An equal address counts as wrong too,
            // since two polygons must not share a block.
            wrong += !(previous < static_cast<const void*>(poly->vertex));
            previous = poly->vertex;
            if (counted)
                ++*counted;
        }
        return wrong;
    }

    void Frame()
    {
        // Leaves just this frame's polygons in the list. The view is fixed, so two frames can be
        // compared entry by entry.
        rnd.drawn.clear();
        Look(zVEC3(1000, 150, -300), zVEC3(0.2f, 0, 1));
        tree.Render();
    }

    zTCornerAnswers Answers()
    {
        zTCornerAnswers a;
        for (int i = 0; i < tree.numPolys; i++) {
            const zCPolygon* poly = tree.treePolyList[i];
            for (int c = 0; c < poly->polyNumVert; c++) {
                a.pointers.push_back(poly->vertex[c]);
                a.Feature(*poly->feature[c]);
            }
        }
        // These outlines were made by the last frame. Read after a layout without a new frame,
        // they come out the same only if the layout redirected them.
        for (const zCPolygon* poly : rnd.drawn) {
            a.pointers.push_back(poly);
            for (int c = 0; c < poly->numClipVert; c++) {
                a.pointers.push_back(poly->clipVert[c]);
                a.Feature(*poly->clipFeat[c]);
            }
        }
        // Seeded anew on each call, so the same 300 rays are cast before and after a layout. They
        // run from height 300 down to -50, through the ground.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-100.0f, 2100.0f);
        for (int r = 0; r < 300; r++) {
            const zVEC3 from(pos(rng), 300, pos(rng)), to(pos(rng), -50, pos(rng));
            // Set to zero for each ray, so that a miss leaves the same bytes every time if TestRay
            // does not write a point.
            zVEC3 hit(0, 0, 0);
            zCPolygon* poly = nullptr;
            // The ray's integer result is packed as a pointer just to be kept in the same list.
            a.pointers.push_back(reinterpret_cast<const void*>(intptr_t(tree.TestRay(from, to, 1, 0, 1, hit, poly, nullptr))));
            a.pointers.push_back(poly);
            a.bytes.insert(a.bytes.end(), reinterpret_cast<const uint8_t*>(&hit),
                           reinterpret_cast<const uint8_t*>(&hit) + sizeof(hit));
        }
        return a;
    }

    zCBspConstrTree constr;
    zCBspTree       tree;
    zCMaterial*     mat = nullptr;
};

TEST_F(zCBspCornerLayoutTest, LeafOrderMovesOnlyAddressesAndEveryPointerFollows)
{
    BuildLevel(5);
    // Scatter the blocks again (the build laid them out), then draw a frame:
    // its clipped outlines point into the blocks, too.
    std::vector<zCPolygon*> scattered = Walk();
    std::shuffle(scattered.begin(), scattered.end(), std::mt19937(9));
    // Gathered before the blocks move; the polygons themselves stay where they are, so the list
    // remains valid.
    const std::vector<zCPolygon*> holders = Holders();
    zCPolygon::LayOutCornerBlocks(scattered.data(), int(scattered.size()), holders.data(), int(holders.size()));
    Frame();
    // With few polygons drawn, hardly any outline would point into the blocks and the comparison
    // would say little.
    ASSERT_GT(rnd.drawn.size(), 50u);
    const zTCornerAnswers before = Answers();

    tree.LayOutLeafCorners();
    // No frame has been drawn since the layout, so this reads the old outlines through the moved
    // blocks. The next check redraws and covers the polygons' own pointers.
    EXPECT_TRUE(Answers() == before) << "the frame's outlines or the corners changed with the layout";
    Frame();
    EXPECT_TRUE(Answers() == before) << "a frame after the layout answers otherwise";

    // The walk now reads each pool's blocks forwards, a polygon where it is
    // first met; the five-cornered one keeps its own block.
    int moved = 0;
    EXPECT_EQ(OutOfOrder(Walk(), &moved), 0);
    // Makes sure the order was judged on a real number of triangles and quads, since an empty walk
    // would also give 0.
    EXPECT_GT(moved, 1000);
    for (int i = 0; i < tree.numPolys; i++) {
        const zCPolygon* poly = tree.treePolyList[i];
        // Within a block the feature list follows straight after the vertex list: with five
        // corners it begins at vertex + 5. This must hold for blocks that moved and for those that
        // did not.
        EXPECT_EQ(static_cast<const void*>(poly->feature), static_cast<const void*>(poly->vertex + poly->polyNumVert));
    }
}

TEST_F(zCBspCornerLayoutTest, RedoneAfterAFrameItMovesNothingThenFollowsAnotherScatter)
{
    BuildLevel(11);
    auto blocks = [&] {
        std::vector<const void*> all;
        // Goes by the tree's polygon list, whose order a layout leaves alone, so equal lists mean
        // that each polygon has the same block.
        for (int i = 0; i < tree.numPolys; i++)
            all.push_back(tree.treePolyList[i]->vertex);
        return all;
    };
    Frame();
    ASSERT_GT(rnd.drawn.size(), 50u);
    const zTCornerAnswers before = Answers();
    const std::vector<const void*> built = blocks();

    // The build left the blocks in leaf order: laying out again, twice, with
    // a frame's outlines in the clip pools, moves nothing.
    tree.LayOutLeafCorners();
    tree.LayOutLeafCorners();
    EXPECT_TRUE(blocks() == built) << "a layout already in leaf order moved blocks";
    EXPECT_TRUE(Answers() == before) << "a layout that moves nothing changed the corners or outlines";

    // Another scatter over the frame's outlines: every pointer follows it,
    // and leaf order gives each polygon its block of before again.
    std::vector<zCPolygon*> scattered = Walk();
    std::shuffle(scattered.begin(), scattered.end(), std::mt19937(21));
    const std::vector<zCPolygon*> holders = Holders();
    zCPolygon::LayOutCornerBlocks(scattered.data(), int(scattered.size()), holders.data(), int(holders.size()));
    // The walk passed in decides the order, whether it follows the leaves or not.
    EXPECT_EQ(OutOfOrder(scattered), 0) << "the blocks do not follow the scatter";
    EXPECT_FALSE(blocks() == built) << "the scatter moved nothing";
    EXPECT_TRUE(Answers() == before) << "a pointer did not follow the scatter";
    Frame();
    EXPECT_TRUE(Answers() == before) << "a frame after the scatter answers otherwise";
    tree.LayOutLeafCorners();
    // A layout deals out the blocks already in use, lowest address first, so the same walk gives
    // each polygon the same block however they lay before.
    EXPECT_TRUE(blocks() == built) << "leaf order depends on the layout before it";
    EXPECT_TRUE(Answers() == before);
}

TEST_F(zCBspCornerLayoutTest, ACopysSharedOutlineAndAPolygonListedTwiceFollowTheirBlocks)
{
    zCPolygon a, b, copy;
    for (zCPolygon* p : {&a, &b}) {
        p->AllocVerts(4);
        // The corners carry 0 to 3 in a and 10 to 13 in b, so a value tells both its corner and
        // its polygon.
        for (int c = 0; c < 4; c++)
            p->feature[c]->texu = float(c) + (p == &a ? 0.0f : 10.0f);
        // Makes the outline the polygon's own corner lists, so it has to move along with the
        // block.
        p->ResetClipVertList();
    }
    // The walk lists the polygon of the higher block first: the two swap.
    zCPolygon* high = a.vertex > b.vertex ? &a : &b;
    zCPolygon* low = high == &a ? &b : &a;
    const void* lowBlock = low->vertex;
    const void* highBlock = high->vertex;
    high->CopyTo(&copy);                                        // the copy's outline is high's own list
    // The first mention decides the block. The second mention of high must not take another one or
    // undo the swap, and among the holders its pointers must not be moved twice.
    zCPolygon* order[] = {high, low, high};
    zCPolygon* holders[] = {&a, &b, &copy, high};
    zCPolygon::LayOutCornerBlocks(order, 3, holders, 4);
    EXPECT_EQ(static_cast<const void*>(high->vertex), lowBlock);
    EXPECT_EQ(static_cast<const void*>(low->vertex), highBlock);
    for (const zCPolygon* p : {&a, &b, &copy}) {
        ASSERT_EQ(p->numClipVert, 4);
        // The copy has to show the values of high, whichever of a and b that is, as its outline
        // was taken from there.
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(p->clipFeat[c]->texu, float(c) + (p == &a || (p == &copy && high == &a) ? 0.0f : 10.0f));
    }
    // The copy is not in the walk, only among the holders, and that alone must be enough for its
    // outline to follow the list it shares.
    EXPECT_EQ(copy.clipFeat, high->feature);
    EXPECT_EQ(a.clipFeat, a.feature);
}

} // namespace
