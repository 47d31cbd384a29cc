// ============================================================================
//  zBSP_BoxStarts_test.cpp - box walks of a built outdoor level start below
//  the root and reach the leaves the walk from the root reaches, in order
// ============================================================================
#include "zBSP_BoxStarts.h"

#include "z3d.h"
#include "zBSP.h"
#include "zBSP_Constr.h"
#include "zBspTestKit.h"
#include "zPolygon.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace {

// Holds walks that begin at a start chosen for the box, or that run over copies kept for cells,
// against the plain walk from the root: the same leaves must come in the same order. The fixture
// builds a level from a fixed seed and gathers plane coordinates, so that boxes can be laid right
// on the planes, where a choice of side is most delicate. The function here gives the reference
// list for a node and a box. Further tests measure how deep the starts lie and which trees get
// none.
std::vector<const zCBspTreeNodeBase*> LeafsFrom(const zCBspTreeNodeBase* node, const zAABB3D& box)
{
    std::vector<const zCBspTreeNodeBase*> leafs;
    zBspVisitLeafsInBox(node, box, [&](const zCBspTreeNodeBase* leaf) { leafs.push_back(leaf); });
    return leafs;
}

// An uneven outdoor level over 8000 by 6000 from the construction: ground
// tiles at varying heights and blocks of all sizes, some standing off the
// ground, so the tree splits across x, z and y.
class zCBspBoxStartsTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the registrations are in place before the two
    // trees are made and stay until both are gone.
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCBspConstrTree constr;
    zCBspTree       tree;
    // One generator with a fixed seed feeds both the level and the boxes, so a failing box comes
    // up again on the next run. An extra draw anywhere changes what follows it.
    std::mt19937    rng{ 72 };
    std::vector<float> planes;                                  // every axis plane's coordinate
    bool            slanted = false;                            // slanted roofs too: planes of no axis

    void SetUp() override
    {
        constr.InitParams(1);
        zCMesh* mesh = constr.mesh;
        const auto quad = [mesh](const zVEC3& a, const zVEC3& b, const zVEC3& c, const zVEC3& d) {
            mesh->AddQuad(mesh->AddVertex(a), mesh->AddVertex(b), mesh->AddVertex(c), mesh->AddVertex(d))->CalcNormal();
        };
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        // 16 by 12 tiles, each flat at its own height below 40, so neighbours meet in a step and
        // not in a shared edge.
        for (float x = 0; x < 8000; x += 500)
            for (float z = 0; z < 6000; z += 500) {
                const float y = 40.0f * unit(rng);
                quad(zVEC3(x, y, z), zVEC3(x, y, z + 500), zVEC3(x + 500, y, z + 500), zVEC3(x + 500, y, z));
            }
        for (int i = 0; i < 300; ++i) {
            // Every tenth block is up to 900 wide and the others 5 to 65; every third has its foot
            // between 200 and 1000, the rest stand at height 0.
            const float x = 8000 * unit(rng), z = 6000 * unit(rng), s = i % 10 == 0 ? 900 * unit(rng) : 5 + 60 * unit(rng);
            const float y0 = i % 3 == 0 ? 200 + 800 * unit(rng) : 0.0f, y1 = y0 + 10 + 300 * unit(rng);
            // A block is three quads: its sides at z and at z + s, and its top. It has no sides
            // across x and no bottom.
            quad(zVEC3(x, y0, z), zVEC3(x + s, y0, z), zVEC3(x + s, y1, z), zVEC3(x, y1, z));
            quad(zVEC3(x, y1, z + s), zVEC3(x + s, y1, z + s), zVEC3(x + s, y0, z + s), zVEC3(x, y0, z + s));
            quad(zVEC3(x, y1, z), zVEC3(x + s, y1, z), zVEC3(x + s, y1, z + s), zVEC3(x, y1, z + s));
        }
        // With slanted false the loop ends before its first draw, so the random sequence is that
        // of the plain level. A roof climbs from y0 at x to y1 at x + s, which tilts its normal
        // between x and y.
        for (int i = 0; slanted && i < 80; ++i) {
            const float x = 8000 * unit(rng), z = 6000 * unit(rng), s = 50 + 400 * unit(rng);
            const float y0 = 100 + 500 * unit(rng), y1 = y0 + 20 + 200 * unit(rng);
            quad(zVEC3(x, y0, z), zVEC3(x, y0, z + s), zVEC3(x + s, y1, z + s), zVEC3(x + s, y1, z));
        }
        constr.BuildTree(1.0f);
        tree.Build(&constr);
        // Plane() supplies x and z edges of boxes, so nodes whose low two planeType bits are 1 are
        // passed over.
        for (int i = 0; i < tree.numNodes; ++i)
            if ((tree.nodeList[i].planeType & 3) != 1)
                planes.push_back(tree.nodeList[i].plane.distance);
    }

    float Rand(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // The 0.01 keeps the index below the size: with 10 planes the draw runs from 0 to 9.99 and
    // truncates to 0 to 9. The list must not be empty.
    float Plane() { return planes[size_t(Rand(0.0f, float(planes.size()) - 0.01f))]; }
};

TEST_F(zCBspBoxStartsTest, BoxesReachTheLeafsOfTheWalkFromTheRootInItsOrder)
{
    // Without box starts the root would be both start and reference, and the comparison would
    // prove nothing.
    ASSERT_TRUE(tree.boxStarts);
    ASSERT_FALSE(planes.empty());
    const zCBspTreeNodeBase* root = tree.GetRoot();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    int started = 0, boxes = 0;
    const auto expectLikeRoot = [&](const zAABB3D& box, const char* what) {
        const zCBspTreeNodeBase* start = tree.GetBoxStart(box);
        EXPECT_EQ(LeafsFrom(start, box), LeafsFrom(root, box))
            << what << " " << box.mins.x << " " << box.mins.z << " " << box.maxs.x << " " << box.maxs.z;
        started += start != root;
        boxes++;
    };
    for (int i = 0; i < 3000; ++i) {
        // Corners fall up to 1500 outside the 8000 by 6000 level, so boxes that hang over its edge
        // or miss it are tried too.
        const float x = Rand(-1500, 9500), z = Rand(-1500, 7500), y = Rand(-100, 1200);
        const float w = i % 3 == 0 ? Rand(0, 200) : i % 3 == 1 ? Rand(500, 1100) : Rand(0, 4000);
        // About one box in five has no depth; the others are half to one and a half times as deep
        // as wide.
        const float d = Rand(0, 1) < 0.2f ? 0.0f : w * Rand(0.5f, 1.5f);
        expectLikeRoot(zBspBox(x, y, z, x + w, y + Rand(0, 300), z + d), "anywhere");
        // Edges on the tree's planes, or a hair off them.
        const float px = Plane(), pz = Plane(), e = i % 2 ? 0.0f : Rand(-0.01f, 0.01f);
        expectLikeRoot(zBspBox(px + e, y, pz, px + e + w, y + 10, pz + d), "from planes");
        // Here the planes meet the box's upper edges, so touching is tried from the other side as
        // well.
        expectLikeRoot(zBspBox(px - w, y, pz - d + e, px, y + 10, pz + e), "up to planes");
        expectLikeRoot(zBspBox(px, y, pz, px, y, pz), "a point on two planes");
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Inside out in x (100 to 50), inside out in z (300 to 200), then NaN, infinite and huge
    // edges. No particular leaves are expected, just whatever the walk from the root finds.
    for (const zAABB3D& box : { zBspBox(100, 0, 100, 50, 10, 200), zBspBox(100, 0, 300, 200, 10, 200),
                                zBspBox(nan, 0, 100, 200, 10, 200), zBspBox(100, nan, 100, 200, nan, 200),
                                zBspBox(-kInf, 0, 100, 200, 10, 200), zBspBox(100, 0, 100, kInf, 10, kInf),
                                zBspBox(-kInf, -kInf, -kInf, kInf, kInf, kInf), zBspBox(kInf, 0, kInf, kInf, 0, kInf),
                                zBspBox(-1e30f, 0, -1e30f, -1e30f, 0, -1e30f), zBspBox(1e30f, 0, 1e30f, 1e30f, 0, 1e30f) })
        expectLikeRoot(box, "odd");
    // Equal lists would also come from starts that are always the root, so over half the boxes
    // must start elsewhere.
    EXPECT_GT(started, boxes / 2);
}

class zCBspBoxStartsSlantedTest : public zCBspBoxStartsTest {
protected:
    // GoogleTest runs SetUp after the constructor, so the flag is set by the time the level is
    // built.
    zCBspBoxStartsSlantedTest() { slanted = true; }

public:
    // The walks over the cells' copies reach the leaves the walk from the
    // root reaches, in its order; most small boxes take them.
    void ExpectCopiesWalkLikeTheRoot()
    {
        ASSERT_TRUE(tree.boxStarts);
        const zCBspTreeNodeBase* root = tree.GetRoot();
        int copied = 0, small = 0, smallCopied = 0;
        const auto expectLikeRoot = [&](const zAABB3D& box, const char* what) {
            std::vector<const zCBspTreeNodeBase*> leafs;
            // The result tells whether the copies served the box. On false the visitor must not
            // have been called, or a caller falling back to the root would see leaves twice.
            const bool walked = tree.boxStarts->VisitLeafsInBox(root, box, [&](const zCBspTreeNodeBase* leaf) {
                leafs.push_back(leaf);
            });
            if (!walked) {
                EXPECT_TRUE(leafs.empty());
                return;
            }
            copied++;
            EXPECT_EQ(leafs, LeafsFrom(root, box))
                << what << " " << box.mins.x << " " << box.mins.y << " " << box.mins.z << " " << box.maxs.x << " "
                << box.maxs.y << " " << box.maxs.z;
        };
        for (int i = 0; i < 3000; ++i) {
            const float x = Rand(-1500, 9500), z = Rand(-1500, 7500), y = Rand(-100, 1200);
            const float w = i % 3 == 0 ? Rand(0, 200) : i % 3 == 1 ? Rand(500, 1100) : Rand(0, 4000);
            const float d = Rand(0, 1) < 0.2f ? 0.0f : w * Rand(0.5f, 1.5f);
            // Taken before the first box alone, so the three plane boxes further down do not count
            // towards the small ones.
            const int before = copied;
            expectLikeRoot(zBspBox(x, y, z, x + w, y + Rand(0, 300), z + d), "anywhere");
            if (i % 3 == 0)
                small++, smallCopied += copied - before;
            const float px = Plane(), pz = Plane(), e = i % 2 ? 0.0f : Rand(-0.01f, 0.01f);
            expectLikeRoot(zBspBox(px + e, y, pz, px + e + w, y + 10, pz + d), "from planes");
            expectLikeRoot(zBspBox(px - w, y, pz - d + e, px, y + 10, pz + e), "up to planes");
            expectLikeRoot(zBspBox(px, y, pz, px, y, pz), "a point on two planes");
        }
        constexpr float kInf = std::numeric_limits<float>::infinity();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (const zAABB3D& box : { zBspBox(100, nan, 100, 200, nan, 200), zBspBox(100, -kInf, 100, 200, kInf, 200),
                                    zBspBox(-1e30f, 0, -1e30f, -1e30f, 0, -1e30f), zBspBox(1e30f, 0, 1e30f, 1e30f, 0, 1e30f),
                                    zBspBox(nan, 0, 100, 200, 10, 200), zBspBox(100, 0, 100, 50, 10, 200) })
            expectLikeRoot(box, "odd");
        // A third of the 3000 rounds, 1000 boxes, are at most 200 wide, so more than 900 of them
        // must be walked over the copies.
        EXPECT_GT(smallCopied, small * 9 / 10);

        // Built from another root: nothing walked.
        zCBspTree other;
        zBspGridTree grid(other, zBSP_MODE_OUTDOOR, 4);
        bool visited = false;
        EXPECT_FALSE(tree.boxStarts->VisitLeafsInBox(other.GetRoot(), zBspBox(10, 0, 10, 20, 10, 20),
                                                     [&](const zCBspTreeNodeBase*) { visited = true; }));
        EXPECT_FALSE(visited);
    }
};

TEST_F(zCBspBoxStartsSlantedTest, CellCopiesWalkLikeTheRootWithSlantedRoofs)
{
    ExpectCopiesWalkLikeTheRoot();
}

TEST_F(zCBspBoxStartsTest, SmallBoxesStartDeepAndOthersAtTheRoot)
{
    ASSERT_TRUE(tree.boxStarts);
    const zCBspTreeNodeBase* root = tree.GetRoot();
    const auto depth = [](const zCBspTreeNodeBase* n) {
        int k = 0;
        for (; n->parent; n = n->parent)
            ++k;
        return k;
    };
    // The deepest node a box's walk could start at holds every leaf it
    // reaches; a box of a tenth of the level's side starts at least half as
    // deep on average.
    const auto holder = [&](const std::vector<const zCBspTreeNodeBase*>& leafs) {
        // Starts at the first leaf and climbs the parent links until the node holds each leaf in
        // turn. An empty list has no first leaf, so the caller must rule that out.
        const zCBspTreeNodeBase* n = leafs.front();
        // Climbs from b looking for a, so a node holds itself.
        const auto holds = [](const zCBspTreeNodeBase* a, const zCBspTreeNodeBase* b) {
            for (; b; b = b->parent)
                if (a == b)
                    return true;
            return false;
        };
        for (const zCBspTreeNodeBase* leaf : leafs)
            while (!holds(n, leaf))
                n = n->parent;
        return n;
    };
    double sum = 0.0, best = 0.0;
    for (int i = 0; i < 500; ++i) {
        // The ranges keep the 800 by 600 box inside the level: 7200 + 800 is 8000 and 5400 + 600
        // is 6000.
        const float x = Rand(0, 7200), z = Rand(0, 5400);
        const zAABB3D box = zBspBox(x, 0, z, x + 800, 100, z + 600);
        const std::vector<const zCBspTreeNodeBase*> leafs = LeafsFrom(root, box);
        ASSERT_FALSE(leafs.empty());
        sum += depth(tree.GetBoxStart(box));
        best += depth(holder(leafs));
    }
    EXPECT_GT(sum, best / 2.0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(tree.GetBoxStart(zBspBox(100, 0, 100, 50, 10, 200)), root);           // inside out
    EXPECT_EQ(tree.GetBoxStart(zBspBox(100, 0, nan, 200, 10, 200)), root);
    EXPECT_EQ(tree.GetBoxStart(zBspBox(-1, 0, -1, 9000, 10, 7000)), root);          // the whole level

    // Another root, a tree wired by hand, an indoor tree: from their roots.
    zCBspTree other;
    zBspGridTree grid(other, zBSP_MODE_OUTDOOR, 4);
    EXPECT_FALSE(other.boxStarts);
    EXPECT_EQ(other.GetBoxStart(zBspBox(10, 0, 10, 20, 10, 20)), other.GetRoot());
    // Find is given a root other than the one its starts were built from and must hand that root
    // back, not a node of its own tree.
    EXPECT_EQ(tree.boxStarts->Find(other.GetRoot(), zBspBox(10, 0, 10, 20, 10, 20)), other.GetRoot());
    zBspGridTree rooms(other, zBSP_MODE_INDOOR, 4);
    // Asking for the starts outright makes no difference for an indoor tree: none are made.
    other.BuildBoxStarts();
    EXPECT_FALSE(other.boxStarts);
}

} // namespace
