// ============================================================================
//  zOBBox_test.cpp - oriented boxes, their trees and the eigen solver
// ============================================================================
#include "zCameraTestKit.h"

#include "z3d.h"
#include "zFileBin.h"
#include "zOBBox.h"
#include "zObjectFactory.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Runs each test in a scratch working directory (eigen.err, box files).
class zOBB3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zobbXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        before = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        savedFactory = zfactory;
        zfactory = &factory;
    }
    void TearDown() override
    {
        zfactory = savedFactory;
        std::filesystem::current_path(before);
        std::filesystem::remove_all(dir);
    }
    std::string EigenErr() const
    {
        std::ifstream in(dir + "/eigen.err");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Two corners that span the box from lo to hi.
    zCPolygon* Span(const zVEC3& lo, const zVEC3& hi) { return kit.Make({lo, hi}, false); }

    zCPolyKit kit;
    zCObjectFactory factory;
    zCObjectFactory* savedFactory = nullptr;
    std::string dir;
    std::filesystem::path before;
};

void ExpectVec(const zVEC3& got, const zVEC3& want, float eps = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

int CountChildren(const zOBB3D& box)
{
    int n = 0;
    for (const zCLinkList<zOBB3D*>* node = box.children.next; node; node = node->next)
        n++;
    return n;
}

TEST_F(zOBB3DTest, DepthOneIsOneAxisAlignedBox)
{
    zCPolygon* polys[] = { kit.Make({zVEC3(0, 0, 0), zVEC3(8, 1, 0), zVEC3(2, 4, 2)}),
                           kit.Make({zVEC3(-2, 0, 1), zVEC3(8, 1, 0), zVEC3(0, 0, 0)}) };
    zOBB3D box;
    box.BuildOBBTree(2, polys, 1);
    EXPECT_TRUE(box.IsLeaf());
    ExpectVec(box.center, zVEC3(3, 2, 1));
    ExpectVec(box.extent, zVEC3(5, 2, 1));
    EXPECT_EQ(box.axis[0], zVEC3(1, 0, 0));
    EXPECT_EQ(box.axis[2], zVEC3(0, 0, 1));
}

TEST_F(zOBB3DTest, ExtentsAreOrderedByCyclicRotationOnly)
{
    struct { zVEC3 half; zVEC3 extent; zVEC3 axis0; } cases[] = {
        { zVEC3(1, 3, 2), zVEC3(3, 2, 1), zVEC3(0, 1, 0) },
        { zVEC3(1, 2, 3), zVEC3(3, 1, 2), zVEC3(0, 0, 1) },
        { zVEC3(2, 2, 1), zVEC3(2, 2, 1), zVEC3(1, 0, 0) },     // ties do not rotate
    };
    for (const auto& c : cases) {
        zCPolygon* poly = Span(c.half.Negated(), c.half);
        zOBB3D box;
        box.BuildOBB(1, &poly, true);
        ExpectVec(box.extent, c.extent);
        ExpectVec(box.axis[0], c.axis0);
        ExpectVec(box.axis[0] ^ box.axis[1], box.axis[2]);       // still right-handed
    }
}

// The axis-aligned box walks every corner: shared vertices met again,
// signed zeros and undefined coordinates leave the bounds the distinct
// vertices in first-met order give.
TEST_F(zOBB3DTest, AlignedBoxOverEveryCornerIsTheBoxOfTheDistinctVertices)
{
    zCMesh* mesh = new zCMesh;
    const zVEC3 places[] = { zVEC3(0.0f, -0.0f, 5), zVEC3(-0.0f, 0.0f, 5), zVEC3(3, NAN, -2), zVEC3(-1, 7, 0.0f),
                             zVEC3(2, -0.0f, -0.0f), zVEC3(NAN, 1, 9) };
    for (const zVEC3& p : places)
        mesh->AddVertex(p);
    zCMeshVertex** v = mesh->vertList;
    mesh->AddPoly(v[1], v[0], v[2]);
    mesh->AddPoly(v[0], v[3], v[1]);
    mesh->AddPoly(v[4], v[1], v[5]);
    mesh->AddPoly(v[2], v[4], v[3]);
    zCPolygon* polys[] = { mesh->polyList[0], nullptr, mesh->polyList[1], mesh->polyList[2], mesh->polyList[3] };
    zAABB3D want;
    want.InitEmpty();
    for (int i : { 1, 0, 2, 3, 4, 5 })                          // first met
        want.AddPoint(places[i]);
    const zVEC3 centre = want.GetCenter(), extent = (want.maxs - want.mins) * 0.5f;
    zOBB3D box;
    box.BuildOBB(5, polys, true);
    EXPECT_EQ(std::memcmp(&box.center, &centre, sizeof centre), 0);
    for (int k = 0; k < 3; k++) {
        const int j = box.axis[k].x == 1.0f ? 0 : box.axis[k].y == 1.0f ? 1 : 2;
        EXPECT_EQ(std::bit_cast<uint32_t>(box.extent[k]), std::bit_cast<uint32_t>(extent[j])) << k;
    }
    mesh->Release();
}

TEST_F(zOBB3DTest, FittedBoxFollowsTheOutlineAndCoversEveryVertex)
{
    // A long thin slab along the diagonal of x and y.
    zCPolygon* poly = kit.Make({zVEC3(0, 0, 0), zVEC3(10, 10, 0), zVEC3(10.5f, 9.5f, 0), zVEC3(0.5f, -0.5f, 0)});
    zOBB3D box;
    box.BuildOBB(1, &poly, false);
    EXPECT_NEAR(std::fabs(box.axis[0] * zVEC3(0.70710678f, 0.70710678f, 0)), 1.0f, 1e-5f);
    EXPECT_NEAR(box.extent[0], 7.0710678f, 1e-4f);
    zAABB3D bbox;
    box.GetBBox3D(bbox);
    for (int i = 0; i < 4; i++) {
        const zVEC3& p = poly->vertex[i]->position;
        for (int k = 0; k < 3; k++) {
            EXPECT_GE(p[k], bbox.mins[k] - 1e-4f);
            EXPECT_LE(p[k], bbox.maxs[k] + 1e-4f);
        }
    }
}

TEST_F(zOBB3DTest, PolygonsWithoutCornersOrAllInOnePointGiveAZeroBox)
{
    zCPolygon* empty = kit.Make({}, false);
    zCPolygon* point = kit.Make({zVEC3(4, 4, 4), zVEC3(4, 4, 4)}, false);
    for (bool aligned : {false, true})
        for (zCPolygon* poly : {empty, point}) {
            zOBB3D box;
            box.BuildOBB(1, &poly, aligned);
            EXPECT_EQ(box.extent, zVEC3(0, 0, 0));
            EXPECT_EQ(box.axis[1], zVEC3(0, 1, 0));
            EXPECT_FALSE(std::isnan(box.center.x));
        }
}

TEST_F(zOBB3DTest, TreeSplitsAcrossTheLongestAxisBackChildFirst)
{
    // Left and right blocks, and a triangle across the split whose centre lies on it.
    zCPolygon* polys[] = {
        kit.Make({zVEC3(-10, 0, 0), zVEC3(-8, 0, 0), zVEC3(-9, 1, 0)}),
        kit.Make({zVEC3(8, 0, 0), zVEC3(10, 0, 0), zVEC3(9, 1, 0)}),
        kit.Make({zVEC3(-1, 0, 0), zVEC3(1, 0, 0), zVEC3(0, 1, 0)}),
    };
    zOBB3D root;
    root.BuildOBBTree(3, polys, 2);
    ASSERT_EQ(CountChildren(root), 2);
    zAABB3D first, second;
    root.children.next->data->GetBBox3D(first);
    root.children.next->next->data->GetBBox3D(second);
    // The split plane's normal points to -x: the back child holds the right
    // block and the spanning triangle.
    EXPECT_LE(first.mins.x, -1.0f + 1e-4f);
    EXPECT_GE(first.maxs.x, 10.0f - 1e-4f);
    EXPECT_LE(second.maxs.x, -8.0f + 1e-4f);
    EXPECT_TRUE(root.children.next->data->IsLeaf());

    // Everything on one side: no children.
    zCPolygon* same[] = { polys[0], polys[0] };
    zOBB3D lone;
    lone.BuildOBBTree(2, same, 3);
    EXPECT_TRUE(lone.IsLeaf());
    lone.BuildOBBTree(0, same, 3);                  // nothing to build
    EXPECT_TRUE(lone.IsLeaf());
}

TEST_F(zOBB3DTest, BoxesThatTouchOverlapAndSeparatedOnesDoNot)
{
    zCPolygon* unit = Span(zVEC3(-1, -1, -1), zVEC3(1, 1, 1));
    zOBB3D a, b;
    a.BuildOBB(1, &unit, true);
    b.BuildOBB(1, &unit, true);
    const zMAT4 rotated = zMAT4::MakeRotationDeg(zVEC3(0, 0, 1), 45.0f);
    struct { zMAT4 place; bool overlap; const char* what; } cases[] = {
        { zMAT4::MakeTranslation(zVEC3(2, 0, 0)),      true,  "face to face" },
        { zMAT4::MakeTranslation(zVEC3(2.01f, 0, 0)),  false, "a gap" },
        { zMAT4::MakeTranslation(zVEC3(2.4f, 0, 0)) * rotated, true, "a rotated corner inside" },
        { zMAT4::MakeTranslation(zVEC3(2.42f, 0, 0)) * rotated, false, "a rotated corner just off" },
        { zMAT4::MakeTranslation(zVEC3(1.9f, 1.9f, 0)) * rotated, false, "apart along a rotated axis" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(a.TestOBBTree(&b, c.place), c.overlap) << c.what;
}

TEST_F(zOBB3DTest, TreesOverlapOnlyWhereSomeLeafPairDoes)
{
    zCPolygon* polys[] = {
        kit.Make({zVEC3(-10, 0, 0), zVEC3(-8, 0, 0), zVEC3(-9, 1, 0)}),
        kit.Make({zVEC3(8, 0, 0), zVEC3(10, 0, 0), zVEC3(9, 1, 0)}),
    };
    zOBB3D a, b;
    a.BuildOBBTree(2, polys, 3);
    b.BuildOBBTree(2, polys, 3);
    ASSERT_EQ(CountChildren(a), 2);
    // Shifted by 18 the right block of one meets the left block of the other;
    // shifted by 9 the roots overlap but no leaves do.
    EXPECT_TRUE(a.TestOBBTree(&b, zMAT4::MakeTranslation(zVEC3(18, 0, 0))));
    EXPECT_FALSE(a.TestOBBTree(&b, zMAT4::MakeTranslation(zVEC3(9, 0, 0))));
    EXPECT_FALSE(a.TestOBBTree(&b, zMAT4::MakeTranslation(zVEC3(0, 50, 0))));
}

TEST_F(zOBB3DTest, PolygonTestRestoresVerticesAndPlane)
{
    zCPolygon* unit = Span(zVEC3(-1, -1, -1), zVEC3(1, 1, 1));
    zOBB3D box;
    box.BuildOBB(1, &unit, true);
    box.Transform(zMAT4::MakeTranslation(zVEC3(10, 0, 0)) * zMAT4::MakeRotationDeg(zVEC3(0, 1, 0), 30.0f));

    zCPolygon* wall = kit.Make({zVEC3(10, -5, -5), zVEC3(10, 5, -5), zVEC3(10, 5, 5), zVEC3(10, -5, 5)});
    zCPolygon* far = kit.Make({zVEC3(20, -5, -5), zVEC3(20, 5, -5), zVEC3(20, 5, 5)});
    const zPLANE plane = wall->polyPlane;
    const zVEC3 corner = wall->vertex[2]->position;
    EXPECT_TRUE(box.CheckOBBPolyIntersection(wall, zMAT4::MakeIdentity()));
    EXPECT_FALSE(box.CheckOBBPolyIntersection(far, zMAT4::MakeIdentity()));
    EXPECT_TRUE(box.CheckOBBPolyIntersection(far, zMAT4::MakeTranslation(zVEC3(-10, 0, 0))));
    EXPECT_EQ(wall->vertex[2]->position, corner);
    EXPECT_EQ(wall->polyPlane.normal, plane.normal);
    EXPECT_EQ(wall->polyPlane.distance, plane.distance);
}

// A small box turned on its side through the middle of a large floor: no
// edge of the floor comes near it, only its diagonals cross the floor, and
// in the box's frame the floor's dominant axis is another than in the world.
TEST_F(zOBB3DTest, ATurnedBoxThroughTheMiddleOfALargeFloorMeetsIt)
{
    zCPolygon* floor = kit.Make({zVEC3(-500, 0, -500), zVEC3(-500, 0, 500), zVEC3(500, 0, 500)});
    ASSERT_EQ(floor->GetDominantAxis(), 1);
    zOBB3D box;
    box.extent = zVEC3(5, 4, 4);
    box.axis[0] = zVEC3(0, 1, 0);                               // its longest side upright
    box.axis[1] = zVEC3(0, 0, 1);
    box.axis[2] = zVEC3(1, 0, 0);
    for (const auto& [height, meets] : {std::pair{2.0f, true}, std::pair{-4.9f, true}, std::pair{5.5f, false},
                                        std::pair{-5.5f, false}}) {
        box.center = zVEC3(-100, height, 200);
        EXPECT_EQ(box.CheckOBBPolyIntersection(floor, zMAT4::MakeIdentity()), meets) << height;
    }
    EXPECT_EQ(floor->GetDominantAxis(), 1) << "restored";
}

TEST_F(zOBB3DTest, TransformMovesOnlyThisBoxAndTheBoundingBoxHoldsTheCorners)
{
    zCPolygon* unit = Span(zVEC3(-1, -1, -1), zVEC3(1, 1, 1));
    zOBB3D box;
    box.BuildOBB(1, &unit, true);
    box.Transform(zMAT4::MakeTranslation(zVEC3(0, 0, 5)) * zMAT4::MakeRotationDeg(zVEC3(0, 0, 1), 45.0f));
    ExpectVec(box.center, zVEC3(0, 0, 5));
    ExpectVec(box.extent, zVEC3(1, 1, 1));
    zAABB3D bbox;
    box.GetBBox3D(bbox);
    ExpectVec(bbox.maxs, zVEC3(1.4142135f, 1.4142135f, 6), 1e-5f);
    ExpectVec(bbox.mins, zVEC3(-1.4142135f, -1.4142135f, 4), 1e-5f);
}

TEST_F(zOBB3DTest, SixtyBytesRoundTripThroughAChunkedFile)
{
    zCPolygon* poly = kit.Make({zVEC3(0, 0, 0), zVEC3(10, 10, 0), zVEC3(10.5f, 9.5f, 3)});
    zOBB3D box;
    box.BuildOBB(1, &poly, false);
    {
        zCFileBin bin;
        ASSERT_EQ(bin.BinCreate("BOX.BIN"), 0);
        box.SaveBIN(bin);
        bin.BinClose();
    }
    EXPECT_EQ(std::filesystem::file_size(dir + "/BOX.BIN"), 60u);
    zOBB3D loaded;
    {
        zCFileBin bin;
        ASSERT_EQ(bin.BinOpen("BOX.BIN"), 1);
        loaded.LoadBIN(bin);
    }
    uint8_t a[60], b[60];
    box.GetBinary(a);
    loaded.GetBinary(b);
    EXPECT_EQ(std::memcmp(a, b, 60), 0);
    const uint32_t centerX = std::bit_cast<uint32_t>(box.center.x);    // centre x first, little-endian
    EXPECT_EQ(a[0], uint8_t(centerX));
    EXPECT_EQ(a[3], uint8_t(centerX >> 24));
    uint8_t any[60];
    for (int i = 0; i < 60; i++)
        any[i] = uint8_t(0xFF - i * 3);              // NaNs included
    loaded.SetByBinary(any);
    loaded.GetBinary(b);
    EXPECT_EQ(std::memcmp(any, b, 60), 0);
}

TEST_F(zOBB3DTest, EigenSolverDiagonalisesAndReportsBadSizes)
{
    zCMgcEigenD eigen(3);
    const double m[3][3] = {{2, 1, 0.5}, {1, 3, 0.25}, {0.5, 0.25, 4}};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            eigen.Matrix(r, c) = m[r][c];
    ASSERT_TRUE(eigen.EigenStuff3());
    for (int k = 0; k < 3; k++) {
        const double lambda = eigen.GetEigenvalue(k);
        for (int r = 0; r < 3; r++) {
            double mv = 0;
            for (int c = 0; c < 3; c++)
                mv += m[r][c] * eigen.GetEigenvector(c, k);
            EXPECT_NEAR(mv, lambda * eigen.GetEigenvector(r, k), 1e-9);
        }
    }
    EXPECT_EQ(EigenErr(), "");

    zCMgcEigenD bad(1);
    EXPECT_EQ(bad.mat, nullptr);
    EXPECT_FALSE(bad.EigenStuff3());
    EXPECT_EQ(EigenErr(), "zCMgcEigenD: invalid matrix size\n");
}

TEST_F(zOBB3DTest, NonNumberCoordinatesEndWithAnEigenReportNotALoop)
{
    const float nan = std::nanf("");
    zCPolygon* poly = kit.Make({zVEC3(0, 0, 0), zVEC3(nan, 1, 0), zVEC3(2, 3, 4)}, false);
    zOBB3D box;
    box.BuildOBBTree(1, &poly, 1);
    box.BuildOBB(1, &poly, false);
    EXPECT_NE(EigenErr().find("zCMgcEigenD: QL algorithm - exceeded maximum iterations\n"), std::string::npos);
}

} // namespace
