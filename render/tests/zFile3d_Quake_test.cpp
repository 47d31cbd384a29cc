// ============================================================================
//  zFile3d_Quake_test.cpp - Quake BSP import: space conversion, materials by
//  orientation, planes, surface edges, statistics, damaged files
// ============================================================================
#include "zFile3d.h"

#include "z3d.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zQuakeBspTestKit.h"
#include "zScratchRootTest.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs small Quake BSP files, assembled in memory and written to the scratch root, through
// zCFile3DS::LoadQuakeBSP and checks the mesh and the log that come out. Import takes either a
// builder or the name of a file already on disk and returns the polygon count of the fixture's
// mesh. That mesh is made in SetUp and released in TearDown, so a test that swaps it must release
// the old one and leave a live one behind. TearDown also compares the global material count with
// the one taken in SetUp, so extra meshes must be released by the test.
class zQuakeImport : public zCScratchRootTest {
protected:
    // Members are built top to bottom and destroyed bottom to top, so the foundation registration
    // stands before the render one and outlives it.
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCLogRecorder log;
    zCMesh* mesh = nullptr;

    void SetUp() override
    {
        zCScratchRootTest::SetUp();
        // Taken before a test can import anything, which makes it the level TearDown must find
        // again.
        materialsBefore = zCMaterial::GetNumMaterials();
        mesh = new zCMesh;
    }
    void TearDown() override
    {
        // The release has to come before the count, because the polygons hold their materials
        // until the mesh goes.
        mesh->Release();
        EXPECT_EQ(zCMaterial::GetNumMaterials(), materialsBefore);   // only the polygons held them
        zCScratchRootTest::TearDown();
    }

    // The mesh's polygon count afterwards.
    int Import(const zCQuakeBspBuilder& file, const char* name = "LEVEL.BSP")
    {
        PutBytes(file.Build(), name);
        return Import(name);
    }
    int Import(const char* name)
    {
        zCFile3DS::LoadQuakeBSP(name, mesh, nullptr);
        return mesh->numPoly;
    }

    // A triangle on the plane of the given file normal, corners 0, 1, 2.
    static zCQuakeBspBuilder Triangle(float nx, float ny, float nz, int side = 0)
    {
        // The corners span a plane through the origin, while the plane record says distance 10. A
        // polygon plane with a distance other than 0 can therefore only come from the record.
        zCQuakeBspBuilder file;
        file.AddVertex(10, 20, 30);
        file.AddVertex(0, 0, 0);
        file.AddVertex(100, 0, 0);
        file.AddFace(file.AddPlane(nx, ny, nz, 10), side, {0, 1, 2});
        return file;
    }

    int materialsBefore = 0;
};

TEST_F(zQuakeImport, PointsSwapYAndZAndScaleCornersComeReversed)
{
    ASSERT_EQ(Import(Triangle(0, 0, 1)), 1);
    ASSERT_EQ(mesh->numVert, 3);
    // File point (10, 20, 30) becomes (10, 30, 20) times 3.4, which is (34, 102, 68).
    EXPECT_EQ(mesh->vertList[0]->position, zVEC3(34.0f, 102.0f, 68.0f));
    ASSERT_EQ(mesh->numPoly, 1);
    const zCPolygon* poly = mesh->polyList[0];
    ASSERT_EQ(poly->polyNumVert, 3);
    // Face corners 0, 1, 2 arrive as 2, 1, 0, while the vertex list keeps the file's order.
    EXPECT_EQ(poly->vertex[0], mesh->vertList[2]);
    EXPECT_EQ(poly->vertex[1], mesh->vertList[1]);
    EXPECT_EQ(poly->vertex[2], mesh->vertList[0]);
    EXPECT_EQ(poly->feature[0]->texu, 0.0f);
    EXPECT_EQ(mesh->GetMeshName(), zTEXT("LEVEL.BSP"));
    EXPECT_TRUE(log.Contains("D: QBSP: Loading QuakeBSP: \"LEVEL.BSP\""));
    // The Mat figure is the global count, so it includes the three materials of this import
    // although the single polygon uses one of them.
    EXPECT_TRUE(log.Contains("D: QBSP: ... Finished. Verts: 3 Polys: 1 Mat: "
                             + std::to_string(materialsBefore + 3) + " Tex: "));
    EXPECT_FALSE(log.Contains("light"));                          // no world: entities unread
}

TEST_F(zQuakeImport, FacesGetTheirMaterialByOrientation)
{
    // The last row has its smallest component along the file's z, 0.52 against 0.6, and still
    // expects the floor material, so the choice does not go by the largest component.
    struct { float nx, ny, nz; const char* name; uint8_t r, g, b; } const cases[] = {
        { 0, 0, 1, ".BSPMAT2", 128, 42, 42 },          // a floor
        { 0, 1, 0, ".BSPMAT1", 200, 200, 200 },        // a wall facing the file's y
        { 1, 0, 0, ".BSPMAT3", 150, 150, 170 },        // a wall facing x
        { 0.6f, 0.6f, -0.52f, ".BSPMAT2", 128, 42, 42 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mesh->Release();
        // A fresh mesh per row keeps the count at 1 and makes polyList[0] the polygon of this row.
        mesh = new zCMesh;
        ASSERT_EQ(Import(Triangle(c.nx, c.ny, c.nz)), 1);
        const zCMaterial* mat = mesh->polyList[0]->material;
        ASSERT_NE(mat, nullptr);
        EXPECT_EQ(mat->name, zTEXT(c.name));
        EXPECT_EQ(mat->color.r, c.r);
        EXPECT_EQ(mat->color.g, c.g);
        EXPECT_EQ(mat->color.b, c.b);
        EXPECT_EQ(mat->color.alpha, 255);
        // One reference means the importer has given up its own and the polygon is the sole
        // holder.
        EXPECT_EQ(mat->GetRefCtr(), 1);
    }
}

TEST_F(zQuakeImport, EveryImportMakesThreeNewMaterials)
{
    zCQuakeBspBuilder file = Triangle(0, 0, 1);
    ASSERT_EQ(Import(file), 1);
    const zCMaterial* first = mesh->polyList[0]->material;
    zCMesh* second = new zCMesh;
    // Rereads the file the first import wrote under the default name. The first mesh is still
    // alive, so the address of its material cannot have been reused, and a different pointer
    // proves a new object.
    zCFile3DS::LoadQuakeBSP("LEVEL.BSP", second, nullptr);
    ASSERT_EQ(second->numPoly, 1);
    EXPECT_NE(second->polyList[0]->material, first);
    EXPECT_EQ(second->polyList[0]->material->name, first->name);
    second->Release();
}

TEST_F(zQuakeImport, ThePlaneIsTakenFromTheFileAndNegatedOnTheBackSide)
{
    for (int side : {0, 1}) {
        SCOPED_TRACE(side);
        mesh->Release();
        mesh = new zCMesh;
        ASSERT_EQ(Import(Triangle(0, 0, 1, side)), 1);
        const zPLANE& plane = mesh->polyList[0]->polyPlane;
        // Side 0 turns normal (0, 0, 1) and distance 10 into (0, 1, 0) and 10 * 3.4 = 34; side 1
        // flips the sign of both.
        const float sign = side ? -1.0f : 1.0f;
        EXPECT_EQ(plane.normal, zVEC3(0.0f, sign, 0.0f));
        EXPECT_FLOAT_EQ(plane.distance, sign * 34.0f);
        EXPECT_EQ(mesh->polyList[0]->material->name, zTEXT(".BSPMAT2"));
    }
}

TEST_F(zQuakeImport, SurfaceEdgesPickTheirVertexBySign)
{
    zCQuakeBspBuilder file;
    for (int i = 0; i < 20; ++i)
        file.AddVertex(float(i), 0, 0);
    file.edges.assign(10, {0, 0});
    file.edges[5] = {11, 12};
    file.edges[7] = {13, 14};
    file.edges[9] = {15, 16};
    // A positive entry takes the second vertex of its edge, a negative one the first vertex of the
    // edge at its absolute value: 5 gives 12, -7 gives 13, 9 gives 16. Reversed, the polygon reads
    // 16, 13, 12.
    file.AddFaceEdges(file.AddPlane(0, 0, 1, 0), 0, {5, -7, 9});
    ASSERT_EQ(Import(file), 1);
    const zCPolygon* poly = mesh->polyList[0];
    ASSERT_EQ(poly->polyNumVert, 3);
    EXPECT_EQ(poly->vertex[0], mesh->vertList[16]);
    EXPECT_EQ(poly->vertex[1], mesh->vertList[13]);
    EXPECT_EQ(poly->vertex[2], mesh->vertList[12]);
}

TEST_F(zQuakeImport, BadSurfaceEdgesAreReportedZeroIsStillUsed)
{
    zCQuakeBspBuilder file;
    for (int i = 0; i < 4; ++i)
        file.AddVertex(float(i), float(i * i), 0);
    file.edges = {{3, 0}, {0, 1}, {0, 2}};
    // Only edges 0 to 2 exist, so 12 is reported and skipped, and four entries leave three
    // corners. The result 0, 1, 0 also shows that a repeated vertex is not merged away.
    file.AddFaceEdges(file.AddPlane(0, 0, 1, 0), 0, {0, 1, 12, -2});
    ASSERT_EQ(Import(file), 1);
    EXPECT_TRUE(log.Contains("D: QBSP: Error: Illegal edgeList index: _0_"));
    EXPECT_TRUE(log.Contains("D: QBSP: Error: Illegal edgeList index :12"));
    const zCPolygon* poly = mesh->polyList[0];
    ASSERT_EQ(poly->polyNumVert, 3);
    EXPECT_EQ(poly->vertex[0], mesh->vertList[0]);              // -2: vertex 1 of edge 2
    EXPECT_EQ(poly->vertex[1], mesh->vertList[1]);              // 1: vertex 2 of edge 1
    EXPECT_EQ(poly->vertex[2], mesh->vertList[0]);              // 0: vertex 2 of edge 0
}

TEST_F(zQuakeImport, FacesOfMoreThanTwentyOneEdgesAreDroppedButCounted)
{
    zCQuakeBspBuilder file;
    std::vector<int> corners22, corners21;
    for (int i = 0; i < 22; ++i)
        corners22.push_back(file.AddVertex(float(i), 0, 0));
    corners21.assign(corners22.begin(), corners22.begin() + 21);
    const int plane = file.AddPlane(0, 0, 1, 0);
    file.AddFace(plane, 0, corners22);
    file.AddFace(plane, 0, corners21);
    ASSERT_EQ(Import(file), 1);
    EXPECT_EQ(mesh->polyList[0]->polyNumVert, 21);
    // Both faces enter the statistics, (22 + 21) / 2 = 21.5, though only the second becomes a
    // polygon.
    EXPECT_TRUE(log.Contains("D: QBSP: Verts per Poly. Max: 22, Avg: 21.5"));
}

TEST_F(zQuakeImport, OnlyFacesFromTheWorldModelsFirstFaceOnAreRead)
{
    zCQuakeBspBuilder file = Triangle(0, 0, 1);
    file.AddFace(0, 0, {2, 1, 0});
    file.AddFace(0, 0, {1, 2, 0});
    file.modelFirstFace = 1;
    file.modelNumFaces = 2;                                     // faces 0 and 1 read, face 1 used
    ASSERT_EQ(Import(file), 1);
    ASSERT_EQ(mesh->numPoly, 1);
    // Face 1 lists 2, 1, 0 and is reversed to 0, 1, 2; face 0 would have put vertex 2 first.
    EXPECT_EQ(mesh->polyList[0]->vertex[0], mesh->vertList[0]);
}

TEST_F(zQuakeImport, DamagedFilesAreReportedAndLeaveTheMeshEmpty)
{
    const std::string good = Triangle(0, 0, 1).Build();
    // Overwrites four bytes in a copy of the intact file, so a patched row differs from it in one
    // header field.
    const auto patched = [&good](size_t at, int32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    zCQuakeBspBuilder badEdge = Triangle(0, 0, 1);
    badEdge.edges[1][1] = 3;
    zCQuakeBspBuilder badPlane = Triangle(0, 0, 1);
    badPlane.faces[0].plane = 1;
    zCQuakeBspBuilder badSurfEdges = Triangle(0, 0, 1);
    badSurfEdges.faces[0].firstEdge = 1;
    zCQuakeBspBuilder tooManyFaces = Triangle(0, 0, 1);
    tooManyFaces.modelNumFaces = 2;
    zCQuakeBspBuilder noModel = Triangle(0, 0, 1);

    // The BSP header is a 4-byte version and 15 lump entries of 8 bytes, 124 in all: 100 bytes cut
    // it short, 124 leave it whole with no lump data behind it. An entry holds the offset first
    // and the size 4 bytes later. The 60 bytes given to lump 14 are fewer than the 64 of one model
    // record.
    struct { const char* name; std::string bytes; const char* report; } const cases[] = {
        { "empty", "", "too short for its header" },
        { "cut header", good.substr(0, 100), "too short for its header" },
        { "header only", good.substr(0, 124), "lies outside the file" },
        { "lump past the end", patched(zCQuakeBspBuilder::LumpEntry(3), int32_t(good.size() - 8)),
          "lump 3 (offset" },
        { "negative lump size", patched(zCQuakeBspBuilder::LumpEntry(12) + 4, -4), "lump 12 (offset" },
        { "edge names no vertex", badEdge.Build(), "edge 1 names vertex 3 of 3" },
        { "plane index", badPlane.Build(), "face 0 names plane 1 of 1" },
        { "surface edges past their lump", badSurfEdges.Build(), "face 0 names surface edges 1 + 3 of 3" },
        { "model faces past the lump", tooManyFaces.Build(), "do not fit the 1 faces" },
        { "no world model", patched(zCQuakeBspBuilder::LumpEntry(14) + 4, 60), "no world model" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing makes a report count only for its own row. The rows can share one mesh because
        // a rejected file must add nothing to it.
        log.Clear();
        PutBytes(c.bytes, "BAD.BSP");
        EXPECT_EQ(Import("BAD.BSP"), 0);
        EXPECT_EQ(mesh->numVert, 0);
        EXPECT_EQ(mesh->numPoly, 0);
        EXPECT_TRUE(log.Contains(c.report));
        EXPECT_TRUE(log.Contains("D: QBSP: Error: \"BAD.BSP\" is damaged; the mesh stays empty"));
    }
    EXPECT_EQ(Import("MISSING.BSP"), 0);
    EXPECT_TRUE(log.Contains("D: QBSP: Error: could not open \"MISSING.BSP\""));
}

TEST_F(zQuakeImport, MeshLoadImportsNamesWithBspInTheirExtension)
{
    PutBytes(Triangle(0, 0, 1).Build(), "E1M1.BSP");
    // The cache is switched off so that the mesh comes from the BSP file. The flag is static, so
    // it is put back ahead of the assertions, since a failed ASSERT leaves the test at once.
    const bool cache = zCMesh::s_useMeshCache;
    zCMesh::s_useMeshCache = false;
    zCMesh* loaded = zCMesh::Load("e1m1.bsp");
    zCMesh::s_useMeshCache = cache;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->numPoly, 1);
    EXPECT_EQ(loaded->GetMeshName(), zTEXT("E1M1.BSP"));
    // This mesh is not the fixture's; left unreleased, its polygon's material would still be
    // counted in TearDown.
    loaded->Release();
}

} // namespace
