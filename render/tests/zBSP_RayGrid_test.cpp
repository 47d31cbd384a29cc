// ============================================================================
//  zBSP_RayGrid_test.cpp - ray tests through the grids of large outdoor
//  leaves answer exactly as the leaves' plain polygon lists do
// ============================================================================
#include "zBSP.h"

#include "z3d.h"
#include "zBSP_Constr.h"
#include "zBSP_RayGrid.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

class zCBspRayGridTest : public ::testing::Test {
protected:
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCBspConstrTree constr;
    zCBspTree       tree;
    zCMaterial*     stone = nullptr;
    zCMaterial*     glass = nullptr;
    std::vector<zVEC3> corners;                                 // every corner, for rays aimed at them

    void SetUp() override
    {
        stone = new zCMaterial;
        stone->name = "RAYGRID_STONE";
        glass = new zCMaterial;
        glass->name = "RAYGRID_GLASS";
        glass->alphaFunc = 2;
        constr.InitParams(1);
    }
    void TearDown() override
    {
        stone->Release();
        glass->Release();
    }

    zCPolygon* Quad(const zVEC3& a, const zVEC3& b, const zVEC3& c, const zVEC3& d, zCMaterial* mat)
    {
        zCMesh* mesh = constr.mesh;
        zCPolygon* p = mesh->AddQuad(mesh->AddVertex(a), mesh->AddVertex(b), mesh->AddVertex(c), mesh->AddVertex(d));
        p->SetMaterial(mat);
        p->CalcNormal();
        for (const zVEC3& v : {a, b, c, d})
            corners.push_back(v);
        return p;
    }
    // A box's six faces, seen from outside.
    void Block(const zVEC3& lo, const zVEC3& hi, zCMaterial* mat)
    {
        const zVEC3 c[8] = { {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                             {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z} };
        const int faces[6][4] = { {0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0} };
        const zVEC3 middle = (lo + hi) * 0.5f;
        for (const auto& f : faces) {
            zCPolygon* p = Quad(c[f[0]], c[f[1]], c[f[2]], c[f[3]], mat);
            if (p->polyPlane.normal * (c[f[0]] - middle) < 0.0f) {
                constr.mesh->DeletePoly(p);
                Quad(c[f[3]], c[f[2]], c[f[1]], c[f[0]], mat);
            }
        }
    }

    // A cluttered outdoor level over 4000 x 4000: a ground sheet, blocks,
    // some of glass, thin walls, twin faces (equal hits: the order decides)
    // and a few tilted quads.
    void BuildLevel(unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(0.0f, 4000.0f), size(4.0f, 60.0f), height(10.0f, 300.0f);
        Quad(zVEC3(0, 0, 0), zVEC3(0, 0, 4000), zVEC3(4000, 0, 4000), zVEC3(4000, 0, 0), stone);
        for (int i = 0; i < 1500; ++i) {
            const float x = pos(rng), z = pos(rng), w = size(rng), d = size(rng), h = height(rng);
            Block(zVEC3(x, -5.0f, z), zVEC3(x + w, h, z + d), i % 9 == 0 ? glass : stone);
        }
        for (int i = 0; i < 100; ++i) {
            const float x = pos(rng), z = pos(rng), len = size(rng) * 4.0f;
            const zVEC3 a(x, 0, z), b(x + len, 0, z + len * 0.3f);
            Quad(a, a + zVEC3(0, 200, 0), b + zVEC3(0, 200, 0), b, stone);
            Quad(a, a + zVEC3(0, 200, 0), b + zVEC3(0, 200, 0), b, stone);   // the same face once more
            Quad(a + zVEC3(0, 300, 0), a + zVEC3(0, 320, 40), b + zVEC3(0, 380, 40), b + zVEC3(0, 300, 0), stone);
        }
        constr.BuildTree(1.0f);
        tree.Build(&constr);
    }

    struct zTAnswer {
        int         hit = 0;
        zCPolygon*  poly = nullptr;
        zVEC3       point;
    };
    zTAnswer Ray(const zVEC3& a, const zVEC3& b, int polyTest, int opaqueOnly)
    {
        zTAnswer r;
        r.hit = tree.TestRay(a, b, polyTest, opaqueOnly, 1, r.point, r.poly, nullptr);
        return r;
    }
};

TEST_F(zCBspRayGridTest, RaysThroughTheGridsFindWhatTheWholeListsFind)
{
    BuildLevel(7);
    ASSERT_TRUE(tree.rayIndex);
    int gridded = 0;
    for (int i = 0; i < tree.numLeafs; ++i)
        gridded += tree.rayIndex->Find(tree, &tree.leafList[i]) ? 1 : 0;
    ASSERT_GT(gridded, 0) << "the level must have leaves large enough for a grid";

    // Rays of every kind: straight down, level, slanted, long across the
    // level, short, aimed at corners (edges are where padding matters).
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-200.0f, 4200.0f), up(-20.0f, 500.0f), unit(-1.0f, 1.0f);
    std::vector<std::pair<zVEC3, zVEC3>> rays;
    for (int i = 0; i < 600; ++i) {
        const zVEC3 a(pos(rng), up(rng), pos(rng));
        rays.push_back({a, a - zVEC3(0, 100000, 0)});
        rays.push_back({a, zVEC3(pos(rng), up(rng), pos(rng))});
        rays.push_back({a, a + zVEC3(unit(rng), 0.0f, unit(rng)) * 700.0f});
        rays.push_back({a, a + zVEC3(unit(rng), unit(rng), unit(rng)) * 60.0f});
        // Low and almost along an axis: past many faces at a slant, where a
        // far hit on one polygon and a nearer one on the next cells lie close.
        const zVEC3 low(a.x, 2.0f + std::fabs(a.y) * 0.1f, a.z);
        rays.push_back({low, low + zVEC3(unit(rng) > 0 ? 900.0f : -900.0f, 0.0f, unit(rng) * 40.0f)});
        rays.push_back({low, low + zVEC3(unit(rng) * 40.0f, 0.0f, unit(rng) > 0 ? 900.0f : -900.0f)});
        const zVEC3& c = corners[size_t(rng() % corners.size())];
        rays.push_back({a, c});
        rays.push_back({c + zVEC3(0, 400, 0), c});
        rays.push_back({c + zVEC3(unit(rng), 0.0f, unit(rng)) * 300.0f + zVEC3(0, 1, 0), c + zVEC3(0, 1, 0)});
    }

    int hits = 0;
    for (int opaque = 0; opaque <= 1; ++opaque)
        for (int polyTest = 0; polyTest <= 1; ++polyTest) {
            std::vector<zTAnswer> gridAnswers;
            for (const auto& [a, b] : rays)
                gridAnswers.push_back(Ray(a, b, polyTest, opaque));
            std::unique_ptr<zCBspRayIndex> index = std::move(tree.rayIndex);
            for (size_t i = 0; i < rays.size(); ++i) {
                const zTAnswer plain = Ray(rays[i].first, rays[i].second, polyTest, opaque);
                const zTAnswer& grid = gridAnswers[i];
                ASSERT_EQ(grid.hit, plain.hit) << i << " polyTest " << polyTest << " opaque " << opaque;
                ASSERT_EQ(grid.poly, plain.poly) << i << " polyTest " << polyTest << " opaque " << opaque;
                if (plain.hit) {
                    EXPECT_EQ(grid.point.x, plain.point.x) << i;
                    EXPECT_EQ(grid.point.y, plain.point.y) << i;
                    EXPECT_EQ(grid.point.z, plain.point.z) << i;
                }
                hits += plain.poly ? 1 : 0;
            }
            tree.rayIndex = std::move(index);
        }
    EXPECT_GT(hits, int(rays.size()));                          // most rays meet something
}

TEST_F(zCBspRayGridTest, RaysThatAreNotNumbersAndChangedLeavesTakeThePlainLists)
{
    BuildLevel(3);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const zVEC3& bad : {zVEC3(nan, 100, 100), zVEC3(100, 100, inf), zVEC3(-inf, nan, 0)}) {
        const zTAnswer grid = Ray(bad, zVEC3(2000, -10, 2000), 1, 0);
        std::unique_ptr<zCBspRayIndex> index = std::move(tree.rayIndex);
        const zTAnswer plain = Ray(bad, zVEC3(2000, -10, 2000), 1, 0);
        tree.rayIndex = std::move(index);
        EXPECT_EQ(grid.hit, plain.hit);
        EXPECT_EQ(grid.poly, plain.poly);
    }

    // A leaf whose list was changed after the build is no longer the grid's.
    zCBspTreeLeaf* big = nullptr;
    for (int i = 0; i < tree.numLeafs && !big; ++i)
        if (tree.rayIndex->Find(tree, &tree.leafList[i]))
            big = &tree.leafList[i];
    ASSERT_NE(big, nullptr);
    big->numPolys--;
    EXPECT_EQ(tree.rayIndex->Find(tree, big), nullptr);
    big->numPolys++;
    EXPECT_EQ(tree.rayIndex->Find(tree, big) != nullptr, true);
}

} // namespace
