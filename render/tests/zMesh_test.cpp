// ============================================================================
//  zMesh_test.cpp - the polygon mesh: list and names, arrays, boxes, rays
// ============================================================================
#include "z3d.h"

#include "zMaterial.h"
#include "zMeshWeld.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <unordered_map>

namespace {

// Every test starts with no mesh alive, so the names are predictable.
class zCMeshTest : public ::testing::Test {
protected:
    // The live count is checked at both ends, so a mesh that is not released fails the test that
    // made it. A fatal failure here also skips the test body.
    void SetUp() override { ASSERT_EQ(zCMesh::s_numMeshes, 0); }
    void TearDown() override { EXPECT_EQ(zCMesh::s_numMeshes, 0); }
};

TEST_F(zCMeshTest, NamesFollowTheLiveCountAndRepeatAfterADestruction)
{
    zCMesh* a = new zCMesh;
    zCMesh* b = new zCMesh;
    zCMesh* c = new zCMesh;
    EXPECT_EQ(a->GetMeshName(), zTEXT("#1"));
    EXPECT_EQ(b->GetMeshName(), zTEXT("#2"));
    EXPECT_EQ(c->GetVisualName(), zTEXT("#3"));
    EXPECT_EQ(a->visualKind, zVISUAL_KIND_MESH);
    b->Release();
    zCMesh* d = new zCMesh;
    // The number is the live count including the new mesh. With b gone two remain, so d becomes
    // the third and gets the same name as c, which means that default names are not unique.
    EXPECT_EQ(d->GetMeshName(), zTEXT("#3"));
    for (zCMesh* m : { a, c, d })
        m->Release();
}

TEST_F(zCMeshTest, SearchNameFindsTheNewestExactName)
{
    zCMesh* older = new zCMesh;
    zCMesh* newer = new zCMesh;
    older->SetMeshName("CHAIR.3DS");
    newer->SetMeshName("CHAIR.3DS");
    EXPECT_EQ(zCMesh::SearchName("CHAIR.3DS"), newer);
    // The search is case-sensitive and does not upper-case the text it is given, unlike the search
    // for materials.
    EXPECT_EQ(zCMesh::SearchName("chair.3ds"), nullptr);
    newer->Release();
    EXPECT_EQ(zCMesh::SearchName("CHAIR.3DS"), older);
    older->Release();
}

TEST_F(zCMeshTest, ReleaseCountsDownAndDestroysSilentlyAtOne)
{
    zCLogRecorder log;
    zCMesh* mesh = new zCMesh;
    mesh->AddRef();
    mesh->AddRef();
    // One reference from new and two from AddRef make 3, so the first Release leaves 2.
    EXPECT_EQ(mesh->Release(), 2);
    EXPECT_EQ(mesh->GetRefCtr(), 2);
    EXPECT_EQ(mesh->Release(), 1);
    EXPECT_EQ(mesh->Release(), 0);
    EXPECT_FALSE(log.Contains("Reference-Ctr"));
}

TEST_F(zCMeshTest, ArraysGrowByHalfTheCountAndAtLeastOne)
{
    zCMesh* mesh = new zCMesh;
    // A full array of n grows to n + n / 2 in whole numbers, and by at least one: 1 gives 2, 2
    // gives 3, 3 gives 4, 4 gives 6, 6 gives 9 and 9 gives 13. The entries are the capacities
    // after each of ten additions.
    const int expected[] = { 1, 2, 3, 4, 6, 6, 9, 9, 9, 13 };
    for (int want : expected) {
        mesh->AddVertex(zVEC3(0, 0, 0));
        EXPECT_EQ(mesh->numVertAlloc, want) << mesh->numVert;
    }
    // The polygon array is still empty, so growing it by 5 gives exactly 5 places.
    mesh->GrowPolyArray(5);
    EXPECT_EQ(mesh->numPolyAlloc, 5);
    mesh->Release();
}

TEST_F(zCMeshTest, WeldsOnlyStrictlyBelowOneHundredthPerAxis)
{
    zCMesh* mesh = new zCMesh;
    zCMeshVertex* origin = mesh->AddVertexSmart(zVEC3(0, 0, 0));
    // Each axis is compared by itself. The distance between these points is about 0.0156, over the
    // limit, yet they weld because every single difference is below 0.01.
    EXPECT_EQ(mesh->AddVertexSmart(zVEC3(0.009f, 0.009f, 0.009f)), origin);
    EXPECT_NE(mesh->AddVertexSmart(zVEC3(0.01f, 0, 0)), origin);
    EXPECT_EQ(mesh->numVert, 2);
    EXPECT_EQ(origin->transformed, -1);
    mesh->Release();
}

TEST_F(zCMeshTest, BoxIsZeroWithoutPolygonsAndEnclosesThemOtherwise)
{
    zCMesh* mesh = new zCMesh;
    // A box that is not zero is put in first, so the zeros below must come from ComputeBBox3D. The
    // lone vertex does not count, because the box encloses polygons only.
    mesh->bbox3D.mins = zVEC3(5, 5, 5);
    mesh->AddVertex(zVEC3(1, 2, 3));
    mesh->ComputeBBox3D();
    EXPECT_EQ(mesh->GetBBox3D().mins.x, 0.0f);
    EXPECT_EQ(mesh->GetBBox3D().maxs.z, 0.0f);
    mesh->Release();

    zCMesh* quad = zCMesh::MakeQuadMesh(false);
    EXPECT_NEAR(quad->bbox3D.mins.x, -50.0f, 1e-3f);
    EXPECT_NEAR(quad->bbox3D.maxs.y, 50.0f, 1e-3f);
    quad->Scale(zVEC3(2, 1, 1));
    // Scale refreshes the box itself: 50 * 2 = 100 without another call to ComputeBBox3D.
    EXPECT_NEAR(quad->bbox3D.maxs.x, 100.0f, 1e-3f);
    EXPECT_FALSE(quad->CanTestVisibility());
    quad->Release();
}

TEST_F(zCMeshTest, ReadyMadeMeshesShareTheirCorners)
{
    zCMesh* two = zCMesh::MakeQuadMesh(true);
    EXPECT_EQ(two->numVert, 4);
    EXPECT_EQ(two->numPoly, 2);
    // The second polygon uses the same four vertices in reverse order to face the other way, so
    // the first one's corner 0 turns up as its corner 1.
    EXPECT_EQ(two->polyList[0]->vertex[0], two->polyList[1]->vertex[1]);
    EXPECT_FLOAT_EQ(two->polyList[0]->polyPlane.normal.z, -two->polyList[1]->polyPlane.normal.z);
    EXPECT_EQ(two->polyList[1]->feature[2]->texu, 1.0f);
    EXPECT_EQ(two->polyList[0]->feature[1]->vertNormal.z, two->polyList[0]->polyPlane.normal.z);
    zCMesh* one = zCMesh::MakeQuadMesh(false);
    EXPECT_EQ(one->numPoly, 1);
    zCMesh* tri = zCMesh::MakeTriangleMesh();
    EXPECT_EQ(tri->numVert, 3);
    EXPECT_EQ(tri->polyList[0]->polyNumVert, 3);
    for (zCMesh* m : { two, one, tri })
        m->Release();
}

TEST_F(zCMeshTest, DeletePolyKeepsTheOrderAndIgnoresStrangers)
{
    zCMesh* mesh = new zCMesh;
    zCMeshVertex* a = mesh->AddVertex(zVEC3(0, 0, 0));
    zCMeshVertex* b = mesh->AddVertex(zVEC3(1, 0, 0));
    zCMeshVertex* c = mesh->AddVertex(zVEC3(0, 1, 0));
    zCPolygon* p0 = mesh->AddPoly(a, b, c);
    zCPolygon* p1 = mesh->AddPoly(a, c, b);
    zCPolygon* p2 = mesh->AddPoly(b, a, c);
    zCMaterial* mat = new zCMaterial;
    mesh->SetMaterial(mat);
    // The test's own reference plus one for each of the three polygons.
    EXPECT_EQ(mat->GetRefCtr(), 4);
    zCPolygon stranger;
    // This polygon is not in the mesh, so the call must change nothing. The count of 2 below comes
    // from deleting p1 alone.
    mesh->DeletePoly(&stranger);
    mesh->DeletePoly(p1);
    ASSERT_EQ(mesh->numPoly, 2);
    EXPECT_EQ(mesh->polyList[0], p0);
    EXPECT_EQ(mesh->polyList[1], p2);
    // Deleting p1 gave back its reference, which leaves the test's own and those of p0 and p2.
    // Releasing the mesh drops these two, so the last Release reaches 0.
    EXPECT_EQ(mat->GetRefCtr(), 3);
    mesh->Release();
    EXPECT_EQ(mat->Release(), 0);
}

// A wall facing the ray at x = 10 (ray from the origin along +x, length 5).
TEST_F(zCMeshTest, FirstHitStopsAtTheRayEndNearestHitDoesNotAndSkipsPortals)
{
    zCMesh* mesh = new zCMesh;
    auto wall = [mesh](float x) {
        zCMeshVertex* a = mesh->AddVertex(zVEC3(x, -10, -10));
        zCMeshVertex* b = mesh->AddVertex(zVEC3(x, 10, -10));
        zCMeshVertex* c = mesh->AddVertex(zVEC3(x, 0, 10));
        return mesh->AddPoly(a, b, c);
    };
    zCPolygon* far = wall(10.0f);
    if (far->polyPlane.normal.x > 0) {                          // make it face the ray
        std::swap(far->vertex[0], far->vertex[1]);
        // Swapping two corners reverses the winding, but the stored plane changes only when the
        // normal is computed again.
        far->CalcNormal();
    }
    zVEC3 hit;
    EXPECT_EQ(mesh->TraceRayFirstHit(zVEC3(0, 0, 0), zVEC3(5, 0, 0), hit), nullptr);
    // The second argument is the ray's direction and length in one. The wall at x = 10 is past the
    // end of a ray of length 5, which only the first-hit search respects.
    EXPECT_EQ(mesh->TraceRayNearestHit(zVEC3(0, 0, 0), zVEC3(5, 0, 0), hit), far);
    EXPECT_NEAR(hit.x, 10.0f, 1e-4f);
    EXPECT_EQ(mesh->TraceRayFirstHit(zVEC3(0, 0, 0), zVEC3(20, 0, 0), hit), far);

    far->flags |= 1;                                            // a portal
    EXPECT_EQ(mesh->TraceRayFirstHit(zVEC3(0, 0, 0), zVEC3(20, 0, 0), hit), far);
    // The nearest-hit search passes over a polygon with the portal bit set, while the first-hit
    // search above still returns it.
    EXPECT_EQ(mesh->TraceRayNearestHit(zVEC3(0, 0, 0), zVEC3(20, 0, 0), hit), nullptr);
    mesh->Release();
}

TEST_F(zCMeshTest, MergeAppendsATransformedCopyWeldingSharedCorners)
{
    zCMesh* into = zCMesh::MakeTriangleMesh();
    zCMesh* other = zCMesh::MakeQuadMesh(false);
    zCMaterial* mat = new zCMaterial;
    other->SetMaterial(mat);
    into->MergeMesh(other, zMAT4::MakeIdentity());
    // The triangle has 3 corners and the quad 4, of which 3 coincide: 3 + 4 - 3 = 4.
    EXPECT_EQ(into->numVert, 4);                                // three corners welded
    EXPECT_EQ(into->numPoly, 2);
    EXPECT_EQ(into->polyList[1]->material, mat);
    // The test, the quad's polygon and its merged copy each hold a reference, so the copy keeps
    // its material after other is released.
    EXPECT_EQ(mat->GetRefCtr(), 3);
    EXPECT_EQ(into->polyList[1]->feature[1]->texu, 1.0f);
    other->Release();
    into->Release();
    mat->Release();
}

// Merging welds through cells: every corner must land on the vertex the
// linear search would give, also on cell borders, in chains of near points,
// onto vertices the mesh held before (unwelded twins among them) and for
// points that are not numbers.
TEST_F(zCMeshTest, MergeWeldsOntoTheVertexTheLinearSearchFinds)
{
    // The fixed seed repeats the same points on every run, so a failure can be reproduced.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> cell(-3, 3);
    std::uniform_real_distribution<float> jitter(-0.012f, 0.012f);
    // The jitter reaches just past the weld limit of 0.01 and the z steps are 0.005, so many
    // points lie close to the limit and a point can have several candidates to weld with.
    auto point = [&] { return zVEC3(cell(rng) * 0.5f + jitter(rng), cell(rng) * 1.0f, 1.0f + cell(rng) * 0.005f + jitter(rng)); };
    zCMesh* into = new zCMesh;
    zCMesh* reference = new zCMesh;
    for (int i = 0; i < 200; i++) {
        const zVEC3 p = point();
        // Added without welding, and in the same order to both meshes, so that equal indices mean
        // equal vertices.
        into->AddVertex(p);
        reference->AddVertex(p);
    }
    zCMesh* other = new zCMesh;
    for (int i = 0; i < 300; i++) {
        zVEC3 p[3] = { point(), point(), i == 7 ? zVEC3(NAN, 0.0f, 0.0f) : point() };
        other->AddPoly(other->AddVertex(p[0]), other->AddVertex(p[1]), other->AddVertex(p[2]));
    }
    const zMAT4 shift = zMAT4::MakeTranslation(zVEC3(0.0f, 0.0f, -1.0f));
    into->MergeMesh(other, shift);

    std::unordered_map<const zCMeshVertex*, const zCMeshVertex*> expected;    // other's vertex -> reference's
    for (int i = 0; i < other->numVert; i++) {
        const zVEC3 p = shift * other->vertList[i]->position;
        const zCMeshVertex* found = reference->VertexInMesh(p);
        // The reference replays the merge with the plain search: a corner takes the vertex found
        // or is appended, and an appended one can be found by the corners after it.
        expected[other->vertList[i]] = found ? found : reference->AddVertex(p);
    }
    ASSERT_EQ(into->numVert, reference->numVert);
    for (int p = 0; p < other->numPoly; p++)
        for (int c = 0; c < 3; c++) {
            // The two meshes own separate vertices, so pointers cannot be compared. Each is turned
            // into its index in its own list instead.
            const int want = int(std::find(reference->vertList, reference->vertList + reference->numVert,
                                           expected[other->polyList[p]->vertex[c]]) - reference->vertList);
            // Polygon p of into is the copy of polygon p of other, because into held only vertices
            // before the merge.
            const int got = int(std::find(into->vertList, into->vertList + into->numVert,
                                          into->polyList[p]->vertex[c]) - into->vertList);
            EXPECT_EQ(got, want) << "polygon " << p << " corner " << c;
        }
    other->Release();
    reference->Release();
    into->Release();
}

// A weld also finds the vertices appended to its mesh past it.
TEST_F(zCMeshTest, AWeldFindsVerticesAppendedPastIt)
{
    zCMesh* mesh = new zCMesh;
    mesh->AddVertex(zVEC3(5, 5, 5));
    zCMeshWeld weld(mesh);
    // This vertex goes straight into the mesh after the weld was built, so the weld has to notice
    // it in the list to return it below.
    zCMeshVertex* past = mesh->AddVertex(zVEC3(1, 2, 3));
    EXPECT_EQ(weld.AddVertexSmart(zVEC3(1.005f, 2, 3)), past);
    EXPECT_EQ(weld.VertexInMesh(zVEC3(5, 5, 4.995f)), mesh->vertList[0]);
    EXPECT_EQ(mesh->numVert, 2);
    mesh->Release();
}

TEST_F(zCMeshTest, CanTestVisibilityAboveTwentyPolygons)
{
    zCMesh* mesh = new zCMesh;
    for (int i = 0; i < 21; ++i)
        mesh->AddPoly();
    // The limit is strict: 21 polygons pass and 20 do not. Polygons without corners will do, since
    // only their number matters.
    EXPECT_TRUE(mesh->CanTestVisibility());
    mesh->DeletePoly(mesh->polyList[0]);
    EXPECT_FALSE(mesh->CanTestVisibility());
    mesh->Release();
}

} // namespace
