// ============================================================================
//  zBSP_RayGrid_test.cpp - ray tests through the grids of large outdoor
//  leaves answer exactly as the leaves' plain polygon lists do; a packed
//  plane never turns away a polygon the full test hits; rays start down
//  the tree where the walk from the root passes
// ============================================================================
#include "zBSP.h"

#include "z3d.h"
#include "zBSP_Constr.h"
#include "zBSP_RayGrid.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A leaf's record passes a segment over only where no polygon of the leaf
// is hit (each tested in full, as the leaf tests call it): segments from
// the leaves' corners and just above, below and beside them, over the tops
// of the blocks and the ground. Whole rays, many of them passing leaves
// over by their records, meet what the plain lists give, in both tests,
// also with leaves whose lists were changed by hand.
TEST_F(zCBspRayGridTest, LeavesPassedOverByTheirRecordsHoldNoHit)
{
    BuildLevel(9);
    ASSERT_TRUE(tree.rayIndex);
    const zTBspRayLeaf* records = tree.rayIndex->Leaves(tree);
    ASSERT_NE(records, nullptr);
    int numRecords = 0;
    for (const zTBspRayNode& n : tree.rayIndex->Columns().walk)
        numRecords = n.axis < 0 ? std::max(numRecords, n.front + 1) : numRecords;
    ASSERT_GT(numRecords, 20);

    std::mt19937 rng(31);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), len(0.5f, 400.0f);
    const float nudges[] = { 0.0f, 0.001f, -0.001f, 0.5f, -0.5f, 2.0f, -2.0f, 30.0f };
    int passed = 0, kept = 0;
    for (int i = 0; i < 40000; ++i) {
        const zTBspRayLeaf& record = records[size_t(rng() % unsigned(numRecords))];
        const zCBspTreeNodeBase* leaf = record.leaf;
        if (leaf->numPolys == 0)
            continue;
        const zCPolygon* poly = leaf->polyList[size_t(rng() % unsigned(leaf->numPolys))];
        zVEC3 a = poly->vertex[size_t(rng() % unsigned(poly->polyNumVert))]->position;
        a[int(rng() % 3)] += nudges[rng() % 8];
        if (i % 16 >= 8) {                                      // anywhere over the leaf's box
            const zAABB3D& box = leaf->bbox3D;
            for (int k = 0; k < 3; ++k)
                a[k] = box.mins[k] + (box.maxs[k] - box.mins[k]) * (unit(rng) * 0.5f + 0.5f);
            a.y += std::fabs(unit(rng)) * 100.0f;
        }
        zVEC3 dir;
        switch (i % 4) {
        case 0: dir = zVEC3(unit(rng), 0.0f, unit(rng)) * len(rng); break;           // level
        case 1: dir = zVEC3(unit(rng), unit(rng), unit(rng)) * len(rng); break;
        case 2: dir = zVEC3(0.0f, -len(rng), 0.0f); break;                          // straight down
        default: { dir = zVEC3(0.0f, 0.0f, 0.0f); dir[int(rng() % 3)] = unit(rng) * len(rng); }   // along an axis
        }
        if (i % 8 < 4)
            a = a - dir * 0.5f;                                 // through the corner's neighbourhood
        if (!record.Misses(a, dir)) {
            ++kept;
            continue;
        }
        ++passed;
        for (int k = 0; k < leaf->numPolys; ++k) {
            zVEC3 point;
            float t;
            ASSERT_FALSE(leaf->polyList[k]->CheckRayIntersection(a, dir, point, t))
                << "segment " << i << " from (" << a.x << ", " << a.y << ", " << a.z << ") along (" << dir.x << ", "
                << dir.y << ", " << dir.z << ") hits polygon " << k << " of a leaf passed over";
        }
    }
    EXPECT_GT(passed, 4000) << kept;
    EXPECT_GT(kept, 4000);

    // Rays as a camera casts them: level and slanted, above and between the
    // blocks, short and long.
    std::uniform_real_distribution<float> pos(-200.0f, 4200.0f), up(1.0f, 420.0f);
    std::vector<std::pair<zVEC3, zVEC3>> rays;
    for (int i = 0; i < 4000; ++i) {
        const zVEC3 a(pos(rng), up(rng), pos(rng));
        const float reach = i % 3 == 0 ? 1500.0f : 200.0f;
        rays.push_back({ a, a + zVEC3(unit(rng), i % 2 ? 0.0f : unit(rng) * 0.3f, unit(rng)) * reach });
    }
    const auto compare = [&](const char* what) {
        for (int mode = 0; mode < 3; ++mode) {
            const int polyTest = mode > 0 ? 1 : 0, opaque = mode == 2 ? 1 : 0;
            std::vector<zTAnswer> indexed;
            for (const auto& [a, b] : rays)
                indexed.push_back(Ray(a, b, polyTest, opaque));
            std::unique_ptr<zCBspRayIndex> index = std::move(tree.rayIndex);
            int hits = 0;
            for (size_t i = 0; i < rays.size(); ++i) {
                const zTAnswer plain = Ray(rays[i].first, rays[i].second, polyTest, opaque);
                ASSERT_EQ(indexed[i].hit, plain.hit) << what << " ray " << i;
                ASSERT_EQ(indexed[i].poly, plain.poly) << what << " ray " << i;
                if (plain.hit) {
                    EXPECT_EQ(indexed[i].point.x, plain.point.x) << what << " ray " << i;
                    EXPECT_EQ(indexed[i].point.y, plain.point.y) << what << " ray " << i;
                    EXPECT_EQ(indexed[i].point.z, plain.point.z) << what << " ray " << i;
                }
                hits += plain.poly ? 1 : 0;
            }
            tree.rayIndex = std::move(index);
            EXPECT_GT(hits, 500) << what;
        }
    };
    compare("as built");
    // Leaves changed by hand: their records no longer answer for them.
    std::vector<const zTBspRayLeaf*> changed;
    for (int i = 0; i < numRecords; i += 3)
        if (records[i].leaf->numPolys > 1) {
            const_cast<zCBspTreeNodeBase*>(records[i].leaf)->numPolys--;
            changed.push_back(&records[i]);
        }
    ASSERT_GT(changed.size(), 5u);
    for (const zTBspRayLeaf* record : changed)
        EXPECT_FALSE(record->Holds(record->leaf));
    compare("changed by hand");
    for (const zTBspRayLeaf* record : changed)
        const_cast<zCBspTreeNodeBase*>(record->leaf)->numPolys++;
}

// Random polygons (triangles to hexagons, flat, tilted, thin, huge and tiny
// coordinates) against random segments, many of them grazing an edge or a
// corner: wherever the full test hits, the packed plane lets the polygon by.
TEST(zTBspRayPlaneTest, NeverTurnsAwayAPolygonTheFullTestHits)
{
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCMesh* mesh = new zCMesh;
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), pick(0.0f, 1.0f);
    const float scales[] = { 1e-3f, 1.0f, 100.0f, 5000.0f, 3e5f };
    int hits = 0, turnedAway = 0;
    for (int n = 0; n < 4000; ++n) {
        const float scale = scales[n % 5];
        const zVEC3 center = zVEC3(unit(rng), unit(rng), unit(rng)) * scale * 10.0f;
        const zVEC3 a = zVEC3(unit(rng), unit(rng), unit(rng)).Normalize();
        zVEC3 b = zVEC3(unit(rng), unit(rng), unit(rng));
        b = (b - a * (a * b)).Normalize();
        if (n % 7 == 0)
            b = zVEC3(b.x, 0.0f, b.z).Normalize();              // a wall
        const int corners = 3 + n % 4;
        std::vector<zCMeshVertex*> verts;
        const float squash = n % 3 == 0 ? 0.01f : 1.0f;         // thin slivers too
        for (int k = 0; k < corners; ++k) {
            const float angle = 6.2831853f * float(k) / float(corners);
            verts.push_back(mesh->AddVertex(center + (a * std::cos(angle) + b * (std::sin(angle) * squash)) * scale));
        }
        zCPolygon* poly = mesh->AddPoly();
        for (zCMeshVertex* v : verts)
            poly->AddVertex(v);
        poly->CalcNormal();
        zTBspRayPlane packed;
        packed.Take(poly);
        for (int r = 0; r < 40; ++r) {
            // Through a point on an edge, a corner, or inside; from either side.
            const zCMeshVertex* p = verts[size_t(rng() % verts.size())];
            const zCMeshVertex* q = verts[(size_t(rng() % verts.size()))];
            const zVEC3 target = r % 3 == 0 ? p->position : p->position + (q->position - p->position) * pick(rng);
            const zVEC3 from = target + zVEC3(unit(rng), unit(rng), unit(rng)) * scale * 3.0f;
            const float reach = r % 4 == 0 ? 1.0f : 0.5f + pick(rng);
            const zVEC3 dir = (target - from) * reach;
            zVEC3 hit;
            float t;
            const bool full = poly->CheckRayIntersection(from, dir, hit, t);
            const bool mayBe = packed.MayBeHit(zTBspRaySegment(from, dir));
            hits += full ? 1 : 0;
            turnedAway += mayBe ? 0 : 1;
            ASSERT_TRUE(!full || mayBe) << "polygon " << n << " ray " << r;
        }
    }
    EXPECT_GT(hits, 10000);
    EXPECT_GT(turnedAway, 10000);                               // the box turns most misses away

    // A corner that is not a number: no box, the plane alone decides.
    zCPolygon* broken = mesh->AddPoly(mesh->AddVertex(zVEC3(0, 0, 0)), mesh->AddVertex(zVEC3(0, 0, 10)),
                                      mesh->AddVertex(zVEC3(10, 0, 0)));
    broken->CalcNormal();
    broken->vertex[2]->position.x = std::numeric_limits<float>::quiet_NaN();
    zTBspRayPlane packedBroken;
    packedBroken.Take(broken);
    const zVEC3 facing = broken->polyPlane.normal;
    EXPECT_TRUE(packedBroken.MayBeHit(zTBspRaySegment(zVEC3(500, 0, 500) + facing * 10.0f, facing * -20.0f)));
    // No corners: nothing is hit.
    zCPolygon* empty = mesh->AddPoly();
    empty->polyPlane = broken->polyPlane;
    zTBspRayPlane packedEmpty;
    packedEmpty.Take(empty);
    EXPECT_FALSE(packedEmpty.MayBeHit(zTBspRaySegment(zVEC3(1, 0, 1) + facing * 10.0f, facing * -20.0f)));
    mesh->Release();
}

// Rays on the tree's own planes, crossing them by a hair, along them, and
// straight down at every grid line: each starts at a node the walk from the
// root passes through, and answers as from the root.
TEST_F(zCBspRayGridTest, RaysStartWhereTheWalkFromTheRootPasses)
{
    BuildLevel(5);
    ASSERT_TRUE(tree.rayIndex);
    std::vector<std::pair<int, float>> planes;                  // axis, coordinate
    for (int i = 0; i < tree.numNodes; ++i) {
        const zCBspTreeNode& node = tree.nodeList[i];
        if (!node.IsLeaf() && (node.front || node.back))
            planes.push_back({ node.planeType & 3, node.plane.distance });
    }
    ASSERT_GT(planes.size(), 20u);
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> pos(-100.0f, 4100.0f), up(0.0f, 400.0f), unit(-1.0f, 1.0f);
    std::vector<std::pair<zVEC3, zVEC3>> rays;
    for (int i = 0; i < 3000; ++i) {
        const auto& [axis, coord] = planes[size_t(rng() % planes.size())];
        zVEC3 a(pos(rng), up(rng), pos(rng));
        a[axis] = coord;
        switch (i % 6) {
        case 0: rays.push_back({ a, a - zVEC3(0, 100000, 0) }); break;             // down the plane
        case 1: { zVEC3 b = a + zVEC3(unit(rng), unit(rng), unit(rng)) * 50.0f; b[axis] = coord; rays.push_back({ a, b }); } break;
        case 2: { zVEC3 b = a; a[axis] = coord - (i % 12 == 2 ? 0.5f : 0.001f); rays.push_back({ a, b }); } break;
        case 3: { zVEC3 b = a; a[axis] = std::nextafter(coord, -INFINITY); b[axis] = coord + 0.5f; rays.push_back({ a, b }); } break;
        case 4: rays.push_back({ a, a + zVEC3(unit(rng), -0.5f, unit(rng)) * 300.0f }); break;
        default: { const zVEC3 c(pos(rng), up(rng), pos(rng)); rays.push_back({ c, c - zVEC3(0, 100000, 0) }); }
        }
    }
    // Vertical rays off the planes and over the level: most start at their leaf.
    int atLeaf = 0, vertical = 0;
    const zAABB3D& all = tree.GetRoot()->bbox3D;
    for (size_t i = 0; i < rays.size(); ++i) {
        const auto& [a, b] = rays[i];
        const zCBspTreeNodeBase* from = tree.rayIndex->StartNode(tree, a, b);
        const zCBspTreeNodeBase* node = tree.GetRoot();
        while (node != from && node && !node->IsLeaf()) {
            const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(node);
            const int axis = inner->planeType & 3;
            const float c = inner->plane.distance;
            node = a[axis] >= c && b[axis] >= c ? inner->front : a[axis] < c && b[axis] < c ? inner->back : nullptr;
        }
        ASSERT_EQ(node, from) << "from (" << a.x << ", " << a.y << ", " << a.z << ") to (" << b.x << ", " << b.y
                              << ", " << b.z << ")";
        if (i % 6 == 5 && a.x > all.mins.x && a.x < all.maxs.x && a.z > all.mins.z && a.z < all.maxs.z) {
            ++vertical;
            atLeaf += from->IsLeaf() ? 1 : 0;
        }
    }
    EXPECT_GT(vertical, 300);
    EXPECT_GT(atLeaf, vertical * 9 / 10);

    for (int polyTest = 0; polyTest <= 1; ++polyTest) {
        std::vector<zTAnswer> indexed;
        for (const auto& [a, b] : rays)
            indexed.push_back(Ray(a, b, polyTest, 0));
        std::unique_ptr<zCBspRayIndex> index = std::move(tree.rayIndex);
        for (size_t i = 0; i < rays.size(); ++i) {
            const zTAnswer plain = Ray(rays[i].first, rays[i].second, polyTest, 0);
            ASSERT_EQ(indexed[i].hit, plain.hit) << i;
            ASSERT_EQ(indexed[i].poly, plain.poly) << i;
            if (plain.hit) {
                EXPECT_EQ(indexed[i].point.x, plain.point.x) << i;
                EXPECT_EQ(indexed[i].point.y, plain.point.y) << i;
                EXPECT_EQ(indexed[i].point.z, plain.point.z) << i;
            }
        }
        tree.rayIndex = std::move(index);
    }
}

// A grid laid over part of its polygons' extent (a leaf's cell of the tree,
// which ground sheets and walls filed in several leaves reach beyond): every
// polygon a segment hits is among its candidates, also beyond the grid and
// with the walk ended early at the nearest hit found, which is the nearest
// of all.
TEST(zTBspLeafRayGridTest, AGridOverPartOfItsPolygonsFindsEveryHitBeyondIt)
{
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCMesh* mesh = new zCMesh;
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> pos(0.0f, 1000.0f), size(5.0f, 120.0f), unit(-1.0f, 1.0f);
    std::vector<zCPolygon*> list;
    auto quad = [&](const zVEC3& a, const zVEC3& b, const zVEC3& c, const zVEC3& d) {
        zCPolygon* p = mesh->AddQuad(mesh->AddVertex(a), mesh->AddVertex(b), mesh->AddVertex(c), mesh->AddVertex(d));
        p->CalcNormal();
        list.push_back(p);
    };
    for (int i = 0; i < 300; ++i) {
        const float x = pos(rng), z = pos(rng), w = size(rng), h = size(rng);
        if (i % 3 == 0)                                         // floors facing up or down
            quad(zVEC3(x, h, z), zVEC3(x, h, z + w), zVEC3(x + w, h, z + w), zVEC3(x + w, h, z));
        else if (i % 3 == 1)
            quad(zVEC3(x, h, z), zVEC3(x + w, h, z), zVEC3(x + w, h, z + w), zVEC3(x, h, z + w));
        else                                                    // walls, either way round
            quad(zVEC3(x, 0, z), zVEC3(x, h, z), zVEC3(x + w, h, z + w * unit(rng)), zVEC3(x + w, 0, z + w * unit(rng)));
    }
    const float region[4] = { 300.0f, 350.0f, 650.0f, 700.0f };
    zTBspLeafRayGrid grid;
    grid.Build(list.data(), int(list.size()), region);
    ASSERT_GT(grid.nx * grid.nz, 16);

    int hits = 0;
    std::vector<char> seen(list.size());
    for (int r = 0; r < 8000; ++r) {
        const zVEC3 start(pos(rng) * 1.4f - 200.0f, pos(rng) * 0.15f, pos(rng) * 1.4f - 200.0f);
        const zVEC3 dir = r % 4 == 0 ? zVEC3(unit(rng), -1.0f, unit(rng)) * 200.0f
                                     : zVEC3(unit(rng), unit(rng) * 0.1f, unit(rng)) * (r % 2 ? 300.0f : 1500.0f);
        // Every candidate, and the nearest with the early end.
        std::fill(seen.begin(), seen.end(), 0);
        ASSERT_TRUE(grid.ForCandidates(start, dir, [&](uint32_t i) { seen[i] = 1; }, [] { return 9999.0f; }));
        float nearest = 9999.0f;
        int nearestIndex = -1;
        ASSERT_TRUE(grid.ForCandidates(start, dir, [&](uint32_t i) {
            zVEC3 hit;
            float t;
            if (list[i]->CheckRayIntersection(start, dir, hit, t) && (t < nearest || (t == nearest && int(i) < nearestIndex))) {
                nearest = t;
                nearestIndex = int(i);
            }
        }, [&] { return nearest; }));
        float best = 9999.0f;
        int bestIndex = -1;
        for (size_t i = 0; i < list.size(); ++i) {
            zVEC3 hit;
            float t;
            if (!list[i]->CheckRayIntersection(start, dir, hit, t))
                continue;
            ++hits;
            ASSERT_TRUE(seen[i]) << "ray " << r << " polygon " << i;
            if (t < best) {
                best = t;
                bestIndex = int(i);
            }
        }
        ASSERT_EQ(nearestIndex, bestIndex) << "ray " << r;
    }
    EXPECT_GT(hits, 1000);
    mesh->Release();
}

// Triangles and quads off their own plane (a corner moved along the normal
// by up to 40 after the plane was taken), tilted walls, floors and slivers:
// the cells a segment's part passes over by their boxes never hold a
// polygon it hits there, and many cells are passed over.
TEST(zTBspLeafRayGridTest, CellsPassedOverByTheirBoxesHoldNoHit)
{
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCMesh* mesh = new zCMesh;
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> pos(0.0f, 2000.0f), size(4.0f, 80.0f), unit(-1.0f, 1.0f);
    std::vector<zCPolygon*> list;
    for (int i = 0; i < 600; ++i) {
        const zVEC3 at(pos(rng), size(rng), pos(rng));
        zVEC3 a, b;
        switch (i % 4) {
        case 0: a = zVEC3(1, 0, 0); b = zVEC3(0, 0, 1); break;                                  // floor
        case 1: a = zVEC3(unit(rng), 0, unit(rng)).Normalize(); b = zVEC3(0, 1, 0); break;       // wall
        case 2: a = zVEC3(1, 0, unit(rng)).Normalize(); b = zVEC3(unit(rng), 1, 0).Normalize(); break;
        default: a = zVEC3(0, 0, 1); b = zVEC3(0.05f, 1, 0).Normalize(); break;                  // along x
        }
        const float w = size(rng), h = i % 5 == 0 ? 0.3f : size(rng);
        zCPolygon* p = mesh->AddQuad(mesh->AddVertex(at), mesh->AddVertex(at + b * h), mesh->AddVertex(at + a * w + b * h),
                                     mesh->AddVertex(at + a * w));
        p->CalcNormal();
        if (i % 3 != 0)                                         // off the plane by up to 30
            p->vertex[rng() % 4]->position += p->polyPlane.normal * (unit(rng) * 40.0f);
        list.push_back(p);
    }
    zTBspLeafRayGrid grid;
    grid.Build(list.data(), int(list.size()));
    ASSERT_GT(grid.nx * grid.nz, 64);
    zTBspLeafRayGrid unboxed = grid;                            // every cell's list read
    for (zTBspLeafRayGrid::zTCellBox& box : unboxed.cellBoxes)
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = -INFINITY;
            box.hi[a] = INFINITY;
        }
    unboxed.BuildRuns();

    int hits = 0;
    long visits = 0, unboxedVisits = 0;
    std::vector<char> seen(list.size());
    for (int r = 0; r < 6000; ++r) {
        // Aimed from the front at the plane just inside a corner (where a
        // polygon off its plane reaches past its corners), or across the level.
        const zCPolygon* aim = list[rng() % list.size()];
        const zVEC3 corner = aim->vertex[rng() % 4]->position * 0.9f + aim->GetCenter() * 0.1f;
        const zVEC3& normal = aim->polyPlane.normal;
        const zVEC3 target = corner + normal * (aim->polyPlane.distance - normal * corner);
        const zVEC3 from = r % 4 == 0 ? zVEC3(pos(rng), pos(rng) * 0.1f, pos(rng))
                                      : target + (normal + zVEC3(unit(rng), unit(rng), unit(rng)) * 0.5f) * 400.0f;
        const zVEC3 dir = (target - from) * 1.2f;
        std::fill(seen.begin(), seen.end(), 0);
        ASSERT_TRUE(grid.ForCandidates(from, dir, [&](uint32_t i) { seen[i] = 1; ++visits; }, [] { return 9999.0f; }));
        ASSERT_TRUE(unboxed.ForCandidates(from, dir, [&](uint32_t) { ++unboxedVisits; }, [] { return 9999.0f; }));
        for (size_t i = 0; i < list.size(); ++i) {
            zVEC3 hit;
            float t;
            if (!list[i]->CheckRayIntersection(from, dir, hit, t))
                continue;
            ++hits;
            ASSERT_TRUE(seen[i]) << "ray " << r << " polygon " << i;
        }
    }
    EXPECT_GT(hits, 3000);
    EXPECT_LT(visits * 4, unboxedVisits * 3);                   // many cells along the tracks passed over
    mesh->Release();
}

// Short segments over the polygons of the test above (off their planes,
// tilted, slivers), aimed at corners, grazing them, straight down and
// along the axes, inside and beyond the grid: the few cells under a short
// track give every polygon the slab walk gives, so every hit, and the walk
// is left for most of them.
TEST(zTBspLeafRayGridTest, ShortTracksGiveEveryPolygonTheSlabWalkGives)
{
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCMesh* mesh = new zCMesh;
    std::mt19937 rng(43);
    std::uniform_real_distribution<float> pos(0.0f, 2000.0f), size(4.0f, 80.0f), unit(-1.0f, 1.0f), pick(0.0f, 1.0f);
    std::vector<zCPolygon*> list;
    for (int i = 0; i < 600; ++i) {
        const zVEC3 at(pos(rng), size(rng), pos(rng));
        const zVEC3 a = i % 2 ? zVEC3(1, 0, 0) : zVEC3(unit(rng), 0, unit(rng)).Normalize();
        const zVEC3 b = i % 3 ? zVEC3(0, 1, 0) : zVEC3(unit(rng), 1, 0).Normalize();
        const float w = size(rng), h = i % 5 == 0 ? 0.3f : size(rng);
        zCPolygon* p = mesh->AddQuad(mesh->AddVertex(at), mesh->AddVertex(at + b * h), mesh->AddVertex(at + a * w + b * h),
                                     mesh->AddVertex(at + a * w));
        p->CalcNormal();
        if (i % 3 != 0)
            p->vertex[rng() % 4]->position += p->polyPlane.normal * (unit(rng) * 40.0f);
        list.push_back(p);
    }
    zTBspLeafRayGrid grid;
    grid.Build(list.data(), int(list.size()));
    ASSERT_GT(grid.nx * grid.nz, 64);
    zTBspLeafRayGrid walked = grid;
    walked.shortCells = 0;
    const float cell = 1.0f / grid.invCell;

    int shortOnes = 0, hits = 0;
    std::vector<char> seen(list.size()), walkSeen(list.size());
    for (int r = 0; r < 8000; ++r) {
        const zCPolygon* aim = list[rng() % list.size()];
        const zVEC3 corner = aim->vertex[rng() % 4]->position;
        zVEC3 from, dir;
        const float reach = cell * (0.05f + 1.5f * pick(rng));
        switch (r % 5) {
        case 0: from = corner + zVEC3(unit(rng), 0.0f, unit(rng)) * 2.0f + zVEC3(0, 50, 0); dir = zVEC3(0, -100, 0); break;
        case 1: from = corner - zVEC3(reach * 0.5f, unit(rng), 0.0f); dir = zVEC3(reach, 0.0f, 0.0f); break;
        case 2: from = corner - zVEC3(0.0f, unit(rng), reach * 0.5f); dir = zVEC3(0.0f, 0.0f, reach); break;
        case 3: from = zVEC3(pos(rng) * 1.2f - 200.0f, size(rng), pos(rng) * 1.2f - 200.0f);
                dir = zVEC3(unit(rng), unit(rng) * 0.3f, unit(rng)) * reach; break;
        default: {
            const zVEC3& n = aim->polyPlane.normal;
            from = corner + (n + zVEC3(unit(rng), unit(rng), unit(rng)) * 0.7f) * (reach * 0.5f);
            dir = (corner - from) * 1.3f;
        }
        }
        std::fill(seen.begin(), seen.end(), 0);
        std::fill(walkSeen.begin(), walkSeen.end(), 0);
        ASSERT_TRUE(grid.ForCandidates(from, dir, [&](uint32_t i) { seen[i] = 1; }, [] { return 9999.0f; }));
        ASSERT_TRUE(walked.ForCandidates(from, dir, [&](uint32_t i) { walkSeen[i] = 1; }, [] { return 9999.0f; }));
        const auto cellsOf = [&](float s, float e, float origin) {
            return int(std::floor((std::max(s, e) + grid.pad - origin) * grid.invCell)) -
                   int(std::floor((std::min(s, e) - grid.pad - origin) * grid.invCell)) + 1;
        };
        shortOnes += cellsOf(from.x, from.x + dir.x, grid.x0) * cellsOf(from.z, from.z + dir.z, grid.z0) <=
                     grid.shortCells ? 1 : 0;
        for (size_t i = 0; i < list.size(); ++i) {
            ASSERT_TRUE(seen[i] || !walkSeen[i]) << "ray " << r << " polygon " << i;
            zVEC3 hit;
            float t;
            if (list[i]->CheckRayIntersection(from, dir, hit, t)) {
                ++hits;
                ASSERT_TRUE(seen[i]) << "ray " << r << " polygon " << i << " hit";
            }
        }
    }
    EXPECT_GT(shortOnes, 4000);
    EXPECT_GT(hits, 500);
    mesh->Release();
}

// A triangle alone in its cells, off its plane: the plane, where hits are
// taken from, reaches up to about 70 past the corners there. Each hit near
// the moved corner is among the candidates.
TEST(zTBspLeafRayGridTest, HitsWhereThePlaneReachesPastTheCornersAreCandidates)
{
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    std::mt19937 rng(37);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), pick(0.0f, 1.0f);
    int hits = 0, past = 0;
    for (int n = 0; n < 1500; ++n) {
        zCMesh* mesh = new zCMesh;
        std::vector<zCPolygon*> list;
        // Specks at the corners of a square of 600 make cells of about 100.
        for (int k = 0; k < 11; ++k) {
            const zVEC3 at(k % 2 ? 600.0f : 0.0f, 0.0f, k % 4 < 2 ? 0.0f : 600.0f);
            list.push_back(mesh->AddPoly(mesh->AddVertex(at), mesh->AddVertex(at + zVEC3(0, 0, 0.5f)),
                                         mesh->AddVertex(at + zVEC3(0.5f, 0, 0))));
            list.back()->CalcNormal();
        }
        const zVEC3 c(300.0f + unit(rng) * 100.0f, unit(rng) * 100.0f, 300.0f + unit(rng) * 100.0f);
        zCPolygon* tri = mesh->AddPoly(mesh->AddVertex(c + zVEC3(unit(rng), unit(rng), unit(rng)) * 60.0f),
                                       mesh->AddVertex(c + zVEC3(unit(rng), unit(rng), unit(rng)) * 60.0f),
                                       mesh->AddVertex(c + zVEC3(unit(rng), unit(rng), unit(rng)) * 60.0f));
        tri->CalcNormal();
        const zVEC3 normal = tri->polyPlane.normal;
        const float distance = tri->polyPlane.distance;
        if (!(normal.LengthSquared() > 0.5f)) {
            mesh->Release();
            continue;
        }
        zCMeshVertex* moved = tri->vertex[n % 3];
        moved->position += normal * ((n % 2 ? 1.0f : -1.0f) * (15.0f + 25.0f * pick(rng)));
        list.push_back(tri);
        zTBspLeafRayGrid grid;
        grid.Build(list.data(), int(list.size()));
        const zVEC3 center = tri->GetCenter();
        for (int r = 0; r < 8; ++r) {
            // At the plane just inside the moved corner, from the front.
            const zVEC3 near = moved->position + (center - moved->position) * (0.02f + 0.1f * pick(rng));
            const zVEC3 target = near + normal * (distance - normal * near);
            const zVEC3 from = target + (normal + zVEC3(unit(rng), unit(rng), unit(rng)) * 0.6f) * 300.0f;
            const zVEC3 dir = (target - from) * 1.1f;
            zVEC3 hit;
            float t;
            if (!tri->CheckRayIntersection(from, dir, hit, t))
                continue;
            ++hits;
            const int w = tri->GetDominantAxis();
            float lo = INFINITY, hi = -INFINITY;
            for (int k = 0; k < 3; ++k) {
                lo = std::min(lo, tri->vertex[k]->position[w]);
                hi = std::max(hi, tri->vertex[k]->position[w]);
            }
            past += hit[w] < lo - 5.0f || hit[w] > hi + 5.0f ? 1 : 0;
            bool found = false;
            ASSERT_TRUE(grid.ForCandidates(from, dir, [&](uint32_t i) { found = found || list[i] == tri; },
                                           [] { return 9999.0f; }));
            ASSERT_TRUE(found) << "triangle " << n << " ray " << r;
        }
        mesh->Release();
    }
    EXPECT_GT(hits, 2000);
    EXPECT_GT(past, 200);
}

// Blocks on a lattice with lanes between them, floors and tilted walls
// here and there, some cells empty: the walk passing whole runs of slabs
// over by their boxes visits the very polygons, in the very order, of the
// walk that reads every slab, with and without the early end at the
// nearest hit; rays along the lanes, over the roofs, across, straight
// down, short and long, from inside and outside the grid.
TEST(zTBspLeafRayGridTest, PassingRunsOverVisitsWhatTheSlabWalkVisits)
{
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCMesh* mesh = new zCMesh;
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), pick(0.0f, 1.0f);
    std::vector<zCPolygon*> list;
    auto quad = [&](const zVEC3& a, const zVEC3& b, const zVEC3& c, const zVEC3& d) {
        zCPolygon* p = mesh->AddQuad(mesh->AddVertex(a), mesh->AddVertex(b), mesh->AddVertex(c), mesh->AddVertex(d));
        p->CalcNormal();
        list.push_back(p);
    };
    for (int i = 0; i < 30; ++i)
        for (int k = 0; k < 30; ++k) {
            if ((i * 7 + k * 3) % 11 == 0 || (i > 12 && i < 17))
                continue;                                       // empty places and a wide lane
            const float x = float(i) * 80.0f, z = float(k) * 80.0f, h = 40.0f + float((i + k) % 7) * 20.0f;
            quad(zVEC3(x, h, z), zVEC3(x, h, z + 20), zVEC3(x + 20, h, z + 20), zVEC3(x + 20, h, z));     // roof
            quad(zVEC3(x, 0, z), zVEC3(x, h, z), zVEC3(x + 20, h, z), zVEC3(x + 20, 0, z));               // walls
            quad(zVEC3(x + 20, 0, z + 20), zVEC3(x + 20, h, z + 20), zVEC3(x, h, z + 20), zVEC3(x, 0, z + 20));
            quad(zVEC3(x, 0, z + 20), zVEC3(x, h, z + 20), zVEC3(x, h, z), zVEC3(x, 0, z));
            if ((i + k) % 5 == 0)                               // tilted, facing either way
                quad(zVEC3(x + 30, 0, z), zVEC3(x + 30 + unit(rng) * 20, 60, z + 10),
                     zVEC3(x + 50, 60, z + 10 + unit(rng) * 20), zVEC3(x + 50, 0, z));
        }
    quad(zVEC3(-100, -5, -100), zVEC3(-100, -5, 2500), zVEC3(2500, -5, 2500), zVEC3(2500, -5, -100));   // ground
    zTBspLeafRayGrid grid;
    grid.Build(list.data(), int(list.size()));
    ASSERT_GT(grid.nx, 8 * zTBspLeafRayGrid::kRun);
    zTBspLeafRayGrid slabs = grid;                              // every slab walked
    slabs.runBoxesX.clear();
    slabs.runBoxesZ.clear();

    auto walk = [&](const zTBspLeafRayGrid& g, const zVEC3& from, const zVEC3& dir, bool early) {
        std::vector<uint32_t> order;
        float nearest = 9999.0f;
        EXPECT_TRUE(g.ForCandidates(from, dir, [&](uint32_t i) {
            order.push_back(i);
            zVEC3 hit;
            float t;
            if (list[i]->CheckRayIntersection(from, dir, hit, t) && t < nearest)
                nearest = t;
        }, [&] { return early ? nearest : 9999.0f; }));
        return order;
    };
    int visited = 0;
    for (int r = 0; r < 6000; ++r) {
        const float lane = float(int(pick(rng) * 30.0f)) * 80.0f + 50.0f + unit(rng) * 8.0f;
        const float along = pick(rng) * 2600.0f - 150.0f, height = pick(rng) * 220.0f;
        const float reach = (r % 3 == 0 ? 2600.0f : 400.0f) * (r % 2 ? 1.0f : -1.0f);
        zVEC3 from, dir;
        switch (r % 6) {
        case 0: from = zVEC3(along, height, lane); dir = zVEC3(reach, unit(rng) * 30.0f, unit(rng) * 4.0f); break;
        case 1: from = zVEC3(lane, height, along); dir = zVEC3(unit(rng) * 4.0f, unit(rng) * 30.0f, reach); break;
        case 2: from = zVEC3(along, 200.0f + height, lane); dir = zVEC3(reach, 0.0f, reach * unit(rng)); break;
        case 3: from = zVEC3(along, height, lane); dir = zVEC3(unit(rng), -0.2f * pick(rng), unit(rng)) * reach; break;
        case 4: from = zVEC3(along, 300.0f, lane + unit(rng) * 40.0f); dir = zVEC3(0.0f, -400.0f, 0.0f); break;
        default: from = zVEC3(lane, height, along); dir = zVEC3(unit(rng), unit(rng) * 0.05f, unit(rng)) * 3000.0f;
        }
        for (const bool early : { false, true }) {
            const std::vector<uint32_t> fast = walk(grid, from, dir, early);
            ASSERT_EQ(fast, walk(slabs, from, dir, early)) << "ray " << r << (early ? " with" : " without")
                                                           << " the early end";
            visited += int(fast.size());
        }
    }
    EXPECT_GT(visited, 60000);
    mesh->Release();
}

} // namespace
