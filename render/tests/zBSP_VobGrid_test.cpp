// ============================================================================
//  zBSP_VobGrid_test.cpp - crowded leaves answer box and ray queries through
//  their vob grids exactly as a scan of their whole lists does
// ============================================================================
#include "zBSP_VobGrid.h"
#include "zBSP_Ray.h"
#include "zBSP_RayGrid.h"

#include "zBspTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

const auto Box = zBspBox;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A bare record whose owner is itself (the BSP only hands owners back).
struct zTGridVob : zCBspVob {
    zTGridVob() : zCBspVob(reinterpret_cast<zCVob*>(this)) {}
};

class zCBspVobGridTest : public ::testing::Test {
protected:
    zCBspTree tree;
    std::deque<zTGridVob> vobs;
    std::deque<zTBspLight> lights;
    unsigned seed = 12345;

    void SetUp() override { zCBspTree::s_renderFrame = 1; }
    void TearDown() override
    {
        for (zTGridVob& v : vobs)
            zCBspTree::UnlinkVob(&v);
        zCBspTree::s_renderFrame = 0;
    }

    float Rand(float lo, float hi)
    {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * float((seed >> 8) & 0xFFFF) / 65535.0f;
    }
    zAABB3D RandomBox(float reach)
    {
        const float x = Rand(-300, 4300), z = Rand(-300, 4300), y = Rand(-50, 50);
        const float w = Rand(1, reach), d = Rand(1, reach);
        return Box(x, y, z, x + w, y + Rand(1, 100), z + d);
    }
    zTGridVob& File(const zAABB3D& box)
    {
        zTGridVob& v = vobs.emplace_back();
        v.bbox3DWS = box;
        tree.InsertVob(&v);
        return v;
    }

    std::vector<zCVob*> Scan(const zAABB3D& box) const { return zBspScanLeafVobs(tree, box); }
    std::vector<zCVob*> Gathered(const zAABB3D& box) const
    {
        zCArray<zCVob*> found;
        tree.bspRoot->GatherVobsInBox(found, box);
        zCLinkList<zCVob*> listed;
        tree.bspRoot->GatherVobsInBox(listed, box);
        zCArray<zCVob*> fromStart;
        tree.GatherVobsInBox(fromStart, box);                  // from the box's start node, when indexed
        std::vector<zCVob*> out, fromList, started;
        for (int i = 0; i < found.GetNumInArray(); ++i)
            out.push_back(found[i]);
        for (const zCLinkList<zCVob*>* n = listed.next; n; n = n->next)
            fromList.insert(fromList.begin(), n->data);         // new ones in front
        for (int i = 0; i < fromStart.GetNumInArray(); ++i)
            started.push_back(fromStart[i]);
        EXPECT_EQ(fromList, out);
        EXPECT_EQ(started, out);
        return out;
    }
    void ExpectLikeScan(const zAABB3D& box, const char* what)
    {
        EXPECT_EQ(Gathered(box), Scan(box)) << what << " " << box.mins.x << " " << box.mins.z << " " << box.maxs.x
                                            << " " << box.maxs.z;
    }
    void ExpectAllLikeScan(int queries, float reach, const char* what)
    {
        for (int i = 0; i < queries; ++i)
            ExpectLikeScan(RandomBox(reach), what);
    }
    // Every filed vob's slots name its entries, and the crowded leaves have
    // grids in step with their lists.
    void ExpectBookkeeping() const
    {
        for (const zTGridVob& v : vobs) {
            ASSERT_EQ(v.leafSlotList.GetNumInArray(), v.leafList.GetNumInArray());
            for (int i = 0; i < v.leafList.GetNumInArray(); ++i)
                EXPECT_EQ(v.leafList[i]->leafVobList[v.leafSlotList[i]], &v);
        }
        for (int i = 0; i < tree.numLeafs; ++i) {
            const zCBspTreeLeaf& leaf = tree.leafList[i];
            if (leaf.leafVobList.GetNumInArray() >= zCBspLeafVobGrid::kMinVobs) {
                ASSERT_NE(leaf.vobGrid, nullptr);
                EXPECT_EQ(leaf.vobGrid->GetNumEntries(), leaf.leafVobList.GetNumInArray());
            }
        }
    }
};

// Crowded leaves (cells) and leaves of a few dozen (their kept boxes only).
class zCBspVobGridFilingTest : public zCBspVobGridTest, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(VobCounts, zCBspVobGridFilingTest, ::testing::Values(600, 80));

TEST_P(zCBspVobGridFilingTest, BoxQueriesFindWhatAScanFindsThroughFilingMovesAndRemovals)
{
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 2, 2000.0f);     // four leaves of 2000 by 2000
    for (int i = 0; i < GetParam(); ++i)
        File(RandomBox(i % 10 == 0 ? 900.0f : 60.0f));
    // Odd ones: a box over the whole level, one inside out, one not a
    // number, one far beyond every leaf.
    zTGridVob& huge = File(Box(-100000, -10, -100000, 100000, 10, 100000));
    File(Box(500, 0, 500, 400, 10, 400));
    File(Box(kNaN, 0, 300, 350, 10, kNaN));
    File(Box(-90000, 0, -90000, -89990, 10, -89990));
    ExpectBookkeeping();
    ASSERT_NE(tree.leafList[0].vobGrid, nullptr);

    const zAABB3D probe = vobs[7].bbox3DWS;
    const struct { zAABB3D box; const char* what; } cases[] = {
        { Box(probe.maxs.x, probe.mins.y, probe.maxs.z, probe.maxs.x + 5, probe.maxs.y, probe.maxs.z + 5), "corner touch" },
        { Box(probe.mins.x - 5, probe.mins.y, probe.mins.z, probe.mins.x, probe.maxs.y, probe.maxs.z), "face touch" },
        { Box(1999, -100, 1999, 2001, 100, 2001), "across the leaves' corner" },
        { Box(1000, -100, 1000, 1000, 100, 1000), "a point" },
        { Box(-1e30f, -100, -1e30f, 1e30f, 100, 1e30f), "everything" },
        { Box(450, -100, 450, 420, 100, 420), "inside out" },
        { Box(kNaN, -100, 100, 200, 100, kNaN), "not a number" },
        { Box(-90005, -100, -90005, -89995, 100, -89995), "far out" },
        { Box(3990, 200, 3990, 4010, 300, 4010), "above everything" },
    };
    for (const auto& c : cases)
        ExpectLikeScan(c.box, c.what);
    ExpectAllLikeScan(300, 200.0f, "filed");

    // Moved (refiled), removed, and a huge one shrunk.
    for (size_t i = 0; i < vobs.size(); i += 3) {
        vobs[i].bbox3DWS = RandomBox(80.0f);
        tree.RefileVob(&vobs[i]);
    }
    for (size_t i = 1; i < vobs.size(); i += 4)
        zCBspTree::UnlinkVob(&vobs[i]);
    huge.bbox3DWS = Box(10, 0, 10, 20, 10, 20);
    tree.RefileVob(&huge);
    ExpectBookkeeping();
    ExpectAllLikeScan(300, 200.0f, "moved and removed");

    // Boxes changed in place: said after the change, or loosened before it.
    for (size_t i = 2; i < vobs.size(); i += 5) {
        vobs[i].bbox3DWS = RandomBox(80.0f);
        zCBspTree::VobBoxChanged(&vobs[i]);
    }
    for (size_t i = 4; i < vobs.size(); i += 7) {
        const zAABB3D filed = vobs[i].bbox3DWS;
        zCBspTree::LoosenVob(&vobs[i]);
        vobs[i].bbox3DWS = RandomBox(80.0f);
        zCBspTree::VobBoxChanged(&vobs[i]);                     // stays loose
        // Off the box it was filed by, mostly still in the same leaves.
        const float step = filed.maxs.x - filed.mins.x + 10.0f;
        vobs[i].bbox3DWS = Box(filed.mins.x + step, filed.mins.y, filed.mins.z, filed.maxs.x + step, filed.maxs.y,
                               filed.maxs.z);
    }
    ExpectAllLikeScan(300, 200.0f, "changed in place");
    for (size_t i = 4; i < vobs.size(); i += 7)
        ExpectLikeScan(vobs[i].bbox3DWS, "a loosened vob's new box");
    for (size_t i = 4; i < vobs.size(); i += 7)
        tree.RefileVob(&vobs[i]);
    for (int i = 0; i < tree.numLeafs; ++i) {
        if (tree.leafList[i].vobGrid) {
            EXPECT_EQ(tree.leafList[i].vobGrid->GetNumLoose(), 0) << "refiled vobs are placed again";
        }
    }
    ExpectBookkeeping();
    ExpectAllLikeScan(100, 200.0f, "refiled");

    // Emptied down to a few: grids go, the lists stay right.
    for (size_t i = 0; i < vobs.size(); ++i)
        if (i % 50 != 0)
            zCBspTree::UnlinkVob(&vobs[i]);
    for (int i = 0; i < tree.numLeafs; ++i)
        EXPECT_EQ(tree.leafList[i].vobGrid, nullptr);
    ExpectAllLikeScan(50, 2000.0f, "few");
}

TEST_F(zCBspVobGridTest, AStaticLightStayingInItsLeavesIsPlacedByItsNewBox)
{
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 1, 4000.0f);
    for (int i = 0; i < 100; ++i)
        File(RandomBox(50.0f));
    zTGridVob& light = File(Box(100, 0, 100, 120, 10, 120));
    zCBspTree::UnlinkVob(&light);
    light.vobType = zVOB_TYPE_LIGHT;
    light.bspLight = &lights.emplace_back(zTBspLight{1, 10.0f});
    light.trafoOSToWS.SetTranslation(zVEC3(110, 5, 110));
    tree.RefileVob(&light);

    zCBspTree::s_renderFrame = 2;                               // a static light stays put on even frames
    light.bbox3DWS = Box(3000, 0, 3000, 3020, 10, 3020);
    tree.RefileVob(&light);
    ASSERT_EQ(light.leafList.GetNumInArray(), 1);
    ExpectLikeScan(Box(2990, -100, 2990, 3010, 100, 3010), "the light's new place");
    ExpectLikeScan(Box(90, -100, 90, 130, 100, 130), "the light's old place");
}

TEST_F(zCBspVobGridTest, ALeafListChangedByHandIsScannedWholeUntilTheNextFiling)
{
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 1, 4000.0f);
    for (int i = 0; i < 100; ++i)
        File(RandomBox(50.0f));
    zTGridVob& stray = vobs.emplace_back();
    stray.bbox3DWS = Box(2000, 0, 2000, 2010, 10, 2010);
    tree.leafList[0].leafVobList.Append(&stray);                // the vob does not know this leaf
    ExpectLikeScan(Box(1995, -100, 1995, 2005, 100, 2005), "by hand");
    File(Box(2001, 0, 2001, 2002, 10, 2002));
    ASSERT_NE(tree.leafList[0].vobGrid, nullptr);
    EXPECT_EQ(tree.leafList[0].vobGrid->GetNumEntries(), 102);
    ExpectLikeScan(Box(1995, -100, 1995, 2005, 100, 2005), "grid again");
    tree.leafList[0].leafVobList.numInArray--;                  // the last filed one, gone by hand
    tree.leafList[0].leafVobList.numInArray--;
    zCBspTree::UnlinkVob(&vobs.back());                         // not found: nothing changes
    vobs.pop_back();
    vobs.pop_back();
    ExpectLikeScan(Box(1995, -100, 1995, 2005, 100, 2005), "removed by hand");
}

// Characters placed row by row: each row lies beyond the cells the grid
// was laid out over, and the grid is laid out again as the leaf grows. Vobs
// loosened before (their boxes changing without a word until refiled) stay
// loose through every new layout.
TEST_F(zCBspVobGridTest, ALeafFilledRowByRowAnswersAsAScanAndKeepsItsLooseVobsLoose)
{
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 1, 100000.0f);
    std::vector<zTGridVob*> loosened;
    for (int row = 0; row < 40; ++row) {
        for (int column = 0; column < 24; ++column)
            for (int part = 0; part < 4; ++part) {
                const float x = float(column) * 50.0f + float(part) * 9.0f - 15.0f, z = float(row) * 50.0f;
                File(Box(x, 0, z, x + 4, 10 + float(part), z + 4));
            }
        if (row % 5 == 2) {
            zTGridVob& v = vobs[vobs.size() / 2];
            zCBspTree::LoosenVob(&v);
            loosened.push_back(&v);
        }
        // Loosened vobs wander off silently.
        for (zTGridVob* v : loosened) {
            const float x = Rand(-100, 1300), z = Rand(-100, float(row) * 50.0f + 100.0f);
            v->bbox3DWS = Box(x, 0, z, x + 6, 10, z + 6);
        }
        ASSERT_NE(tree.leafList[0].vobGrid, nullptr);
        EXPECT_EQ(tree.leafList[0].vobGrid->GetNumLoose(), int(loosened.size())) << "row " << row;
        for (zTGridVob* v : loosened)
            ExpectLikeScan(v->bbox3DWS, "a loosened vob's box");
        for (int i = 0; i < 12; ++i) {
            const float x = Rand(-100, 1300), z = Rand(-100, float(row) * 50.0f + 100.0f), reach = Rand(1, 120);
            ExpectLikeScan(Box(x, -20, z, x + reach, 20, z + reach), "rows");
        }
        ExpectLikeScan(Box(-100, -20, float(row) * 50.0f, 1300, 20, float(row) * 50.0f + 4), "the newest row");
    }
    ExpectBookkeeping();
    for (zTGridVob* v : loosened)
        tree.RefileVob(v);
    EXPECT_EQ(tree.leafList[0].vobGrid->GetNumLoose(), 0);
    ExpectAllLikeScan(50, 200.0f, "refiled");
}

TEST_P(zCBspVobGridFilingTest, RaysListTheVobsMeetingTheirBoxAsAFilterOfTheWholeLeafDoes)
{
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 2, 2000.0f);
    for (int i = 0; i < GetParam(); ++i)
        File(RandomBox(i % 20 == 0 ? 600.0f : 40.0f));
    const auto boxFilter = [](const zCVob* vob, const void* context) {
        return reinterpret_cast<const zCBspVob*>(vob)->bbox3DWS.IsIntersecting(*static_cast<const zAABB3D*>(context));
    };
    const auto Listed = [](const zCLinkList<zCVob*>& list) {
        std::vector<zCVob*> out;
        for (const zCLinkList<zCVob*>* n = list.next; n; n = n->next)
            out.push_back(n->data);
        return out;
    };
    for (int i = 0; i < 200; ++i) {
        const zVEC3 a(Rand(-100, 4100), Rand(-60, 60), Rand(-100, 4100));
        const zVEC3 b = i % 4 == 0 ? a + zVEC3(0, -100000, 0) : zVEC3(Rand(-100, 4100), Rand(-60, 60), Rand(-100, 4100));
        const zAABB3D rayBox = Box(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), std::max(a.x, b.x),
                                   std::max(a.y, b.y), std::max(a.z, b.z));
        zVEC3 hitA, hitB;
        zCPolygon *polyA = nullptr, *polyB = nullptr;
        zCLinkList<zCVob*> byGrid, byFilter;
        const int polyTest = i % 2;
        const int resA = tree.TestRay(a, b, polyTest, 0, 0, hitA, polyA, &byGrid, nullptr, nullptr, &rayBox);
        const int resB = tree.TestRay(a, b, polyTest, 0, 0, hitB, polyB, &byFilter, boxFilter, &rayBox);
        EXPECT_EQ(resA, resB);
        EXPECT_EQ(polyA, polyB);
        EXPECT_EQ(Listed(byGrid), Listed(byFilter)) << "ray " << i;
        // The array form: the same vobs, in the order met (the list holds the last met first).
        std::vector<zCVob*> met{ nullptr };                     // emptied first
        zVEC3 hitC;
        zCPolygon* polyC = nullptr;
        EXPECT_EQ(zBspTestRay(tree, a, b, polyTest, 0, 0, hitC, polyC, met, nullptr, nullptr, &rayBox), resA);
        EXPECT_EQ(polyC, polyA);
        EXPECT_EQ(std::vector<zCVob*>(met.rbegin(), met.rend()), Listed(byGrid)) << "ray " << i;
    }
}

// A ray lists each vob it meets once, however many of the leaves it passes
// hold that vob: none, a few, and the many past the short list a ray keeps
// at first and past the room kept in its record. Indoors without polygon
// tests nothing stops the ray, so it passes every leaf of its row, as the
// box query over its box reaches them.
TEST_F(zCBspVobGridTest, ARayListsEveryVobItMeetsOnceHoweverManyLeavesHoldIt)
{
    zBspGridTree grid(tree, zBSP_MODE_INDOOR, 16, 100.0f);
    for (int i = 0; i < 60; ++i) {                              // along the middle rows, over many leaves
        const float x0 = Rand(-50, 1500), z0 = Rand(700, 880);
        File(Box(x0, Rand(0, 20), z0, x0 + Rand(50, 1600), Rand(30, 50), z0 + Rand(5, 120)));
    }
    for (int i = 0; i < 200; ++i)
        File(RandomBox(80.0f));
    size_t most = 0;
    for (int i = 0; i < 300; ++i) {
        const float y = Rand(1, 49), z = Rand(705, 895);
        const zVEC3 a(Rand(1, 1599), y, z), b(i % 3 == 0 ? a.x + Rand(-300, 300) : Rand(1, 1599), y, z);
        const zAABB3D rayBox = Box(std::min(a.x, b.x), y, z, std::max(a.x, b.x), y, z);
        std::vector<zCVob*> met;
        zVEC3 hit;
        zCPolygon* poly = nullptr;
        zBspTestRay(tree, a, b, 0, 0, 0, hit, poly, met, nullptr, nullptr, &rayBox);
        std::vector<zCVob*> listed = met, scanned = Scan(rayBox);
        std::sort(listed.begin(), listed.end());
        std::sort(scanned.begin(), scanned.end());
        EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end()) << "ray " << i << " lists a vob twice";
        EXPECT_EQ(listed, scanned) << "ray " << i;
        most = std::max(most, met.size());
    }
    EXPECT_GT(most, 16u);                                       // past the room in the record (32, half full)
}

// The ray index's compact copy of an outdoor tree's nodes, walked from
// where the segment starts down the tree, meets the leaves the walk of the
// nodes themselves from the root meets, in the same order: the same hits
// and the same vobs in the same order, short rays, long ones, rays straight
// down and along the planes, in both tests.
TEST_F(zCBspVobGridTest, RaysThroughTheIndexsCopyOfTheNodesMeetWhatTheNodesGive)
{
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 16, 250.0f);
    for (int i = 0; i < 400; ++i)
        File(RandomBox(i % 25 == 0 ? 500.0f : 60.0f));
    tree.BuildRayIndex();
    ASSERT_TRUE(tree.rayIndex);
    ASSERT_FALSE(tree.rayIndex->Columns().walk.empty());
    struct zTAnswer {
        int         hit = 0;
        zCPolygon*  poly = nullptr;
        zVEC3       point;
        std::vector<zCVob*> vobs;
    };
    std::vector<std::pair<zVEC3, zVEC3>> rays;
    for (int i = 0; i < 3000; ++i) {
        const zVEC3 a(Rand(-100, 4100), Rand(-60, 80), Rand(-100, 4100));
        const float reach = i % 3 == 0 ? 2000.0f : 120.0f;
        switch (i % 5) {
        case 0: rays.push_back({ a, a + zVEC3(0, -100000, 0) }); break;
        case 1: rays.push_back({ a, a + zVEC3(Rand(-1, 1), Rand(-0.3f, 0.3f), Rand(-1, 1)) * reach }); break;
        case 2: { zVEC3 on = a; on.x = float(int(a.x / 250.0f)) * 250.0f;   // along a plane across x
                  rays.push_back({ on, on + zVEC3(0.0f, Rand(-1, 1), Rand(-1, 1)) * reach }); } break;
        case 3: rays.push_back({ a, zVEC3(Rand(-100, 4100), Rand(-60, 80), Rand(-100, 4100)) }); break;
        default: rays.push_back({ a, a + zVEC3(Rand(-1, 1), -1.0f, Rand(-1, 1)) * reach });
        }
    }
    int below = 0;
    for (const auto& [a, b] : rays)
        below += tree.rayIndex->StartPlace(tree, a, b) > 0 ? 1 : 0;
    EXPECT_GT(below, 1000);
    auto ask = [&](const zVEC3& a, const zVEC3& b, int polyTest) {
        zTAnswer r;
        const zAABB3D box = Box(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z), std::max(a.x, b.x),
                                std::max(a.y, b.y), std::max(a.z, b.z));
        r.hit = zBspTestRay(tree, a, b, polyTest, 0, 0, r.point, r.poly, r.vobs, nullptr, nullptr, &box);
        return r;
    };
    int hits = 0, listed = 0;
    for (int polyTest = 0; polyTest <= 1; ++polyTest) {
        std::vector<zTAnswer> walked;
        for (const auto& [a, b] : rays)
            walked.push_back(ask(a, b, polyTest));
        std::unique_ptr<zCBspRayIndex> index = std::move(tree.rayIndex);
        for (size_t i = 0; i < rays.size(); ++i) {
            const zTAnswer plain = ask(rays[i].first, rays[i].second, polyTest);
            ASSERT_EQ(walked[i].hit, plain.hit) << "ray " << i;
            ASSERT_EQ(walked[i].poly, plain.poly) << "ray " << i;
            ASSERT_EQ(walked[i].vobs, plain.vobs) << "ray " << i;
            if (plain.hit) {
                EXPECT_EQ(walked[i].point.x, plain.point.x) << "ray " << i;
                EXPECT_EQ(walked[i].point.y, plain.point.y) << "ray " << i;
                EXPECT_EQ(walked[i].point.z, plain.point.z) << "ray " << i;
            }
            hits += plain.poly ? 1 : 0;
            listed += plain.vobs.size() > 1 ? 1 : 0;
        }
        tree.rayIndex = std::move(index);
    }
    EXPECT_GT(hits, 1000);
    EXPECT_GT(listed, 300);
}

// An entry's test answers as the box test of the vob it was placed by, on
// query boxes sharing its edges, just off them, inside out and not numbers
// on each axis in turn; a loose entry meets every box. The scan by fours
// takes the same entries, rising, with the entry count at each remainder of
// four.
TEST_F(zCBspVobGridTest, AnEntryMayMeetExactlyTheBoxesItsVobsBoxMeets)
{
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 1, 4000.0f);
    for (int i = 0; i < 40; ++i)
        File(RandomBox(60.0f));
    File(Box(kNaN, 0, 300, 350, 10, kNaN));
    const zCBspTreeLeaf& leaf = tree.leafList[0];
    ASSERT_NE(leaf.vobGrid, nullptr);
    int met = 0, off = 0, collectedQueries = 0;
    const auto expectLikeBoxTests = [&](const char* what) {
        const zCBspLeafVobGrid& cells = *leaf.vobGrid;
        const int count = leaf.leafVobList.GetNumInArray();
        ASSERT_EQ(cells.GetNumEntries(), count);
        for (int i = 0; i < count; ++i) {
            const zAABB3D own = leaf.leafVobList[i]->bbox3DWS;
            for (int axis = 0; axis < 3; ++axis)
                for (const float lo : { own.mins[axis] - 5.0f, own.mins[axis], own.maxs[axis], own.maxs[axis] + 1.0f, kNaN })
                    for (const float hi : { own.mins[axis] - 1.0f, own.mins[axis], own.maxs[axis], own.maxs[axis] + 5.0f, kNaN }) {
                        zAABB3D q = own;
                        q.mins[axis] = lo;
                        q.maxs[axis] = hi;
                        const bool meets = own.IsIntersecting(q);
                        ASSERT_EQ(cells.MayMeet(i, q), meets || cells.IsLoose(i))
                            << what << " entry " << i << " axis " << axis << " " << lo << " " << hi;
                        (meets ? met : off)++;
                        std::vector<int> byFours, byOne;
                        cells.ForEachMayMeet(q, [&](int k) { byFours.push_back(k); });
                        for (int k = 0; k < count; ++k)
                            if (cells.IsLoose(k) || leaf.leafVobList[k]->bbox3DWS.IsIntersecting(q))
                                byOne.push_back(k);
                        ASSERT_EQ(byFours, byOne) << what << " entry " << i << " axis " << axis << " " << lo << " " << hi;
                        // The cells hold the boxes too: a query they answer
                        // finds the same entries, touching and not-a-number
                        // sides alike.
                        std::vector<int> collected;
                        if (cells.CollectCandidates(q, collected)) {
                            ++collectedQueries;
                            ASSERT_EQ(collected, byOne)
                                << what << " entry " << i << " axis " << axis << " " << lo << " " << hi;
                        }
                    }
        }
    };
    expectLikeBoxTests("filed");
    EXPECT_GT(met, 0);
    EXPECT_GT(off, 0);
    EXPECT_GT(collectedQueries, 0);
    zCBspTree::LoosenVob(&vobs[3]);
    zCBspTree::LoosenVob(&vobs[40]);
    expectLikeBoxTests("two loose");
    for (const int gone : { 5, 0, 17 }) {
        zCBspTree::UnlinkVob(&vobs[size_t(gone)]);
        expectLikeBoxTests("one less");
    }
    vobs[8].bbox3DWS = RandomBox(60.0f);
    tree.RefileVob(&vobs[8]);
    vobs[3].bbox3DWS = RandomBox(60.0f);
    tree.RefileVob(&vobs[3]);
    expectLikeBoxTests("refiled");
}

} // namespace

// A deep tree: boxes lying on the split lines (touching a plane from either
// side), points, flat boxes and boxes that are not numbers reach the same
// leaves in the same order as the shared walk, outdoor (axis planes) and
// indoor (general planes); the outdoor tree's walks start where its index
// says (its cells' edges lie on the split lines too), mostly below the root.
TEST_F(zCBspVobGridTest, BoxQueriesOnSplitLinesOfADeepTreeFindWhatTheSharedWalkFinds)
{
    for (const int mode : { zBSP_MODE_OUTDOOR, zBSP_MODE_INDOOR }) {
        SCOPED_TRACE(mode);
        TearDown();
        vobs.clear();
        zBspGridTree grid(tree, mode, mode == zBSP_MODE_OUTDOOR ? 16 : 4, 250.0f);   // 4000 by 4000
        tree.BuildBoxStarts();
        EXPECT_EQ(tree.boxStarts != nullptr, mode == zBSP_MODE_OUTDOOR);
        for (int i = 0; i < 400; ++i)
            File(RandomBox(i % 10 == 0 ? 700.0f : 80.0f));
        int started = 0, boxes = 0;
        const auto expectLeafs = [&](const zAABB3D& box, const char* what) {
            ExpectLikeScan(box, what);
            const zCBspTreeNodeBase* start = tree.GetBoxStart(box);
            std::vector<const zCBspTreeNodeBase*> fromRoot, fromStart;
            const zCBspTreeNodeBase* root = tree.bspRoot;
            zBspVisitLeafsInBox(root, box, [&](const zCBspTreeNodeBase* n) { fromRoot.push_back(n); });
            zBspVisitLeafsInBox(start, box, [&](const zCBspTreeNodeBase* n) { fromStart.push_back(n); });
            EXPECT_EQ(fromStart, fromRoot) << what << " " << box.mins.x << " " << box.mins.z << " " << box.maxs.x
                                           << " " << box.maxs.z;
            started += start != root;
            boxes++;
        };
        auto line = [this] { return 250.0f * float(int(Rand(0, 16.99f))); };
        for (int i = 0; i < 300; ++i) {
            const float x = line(), z = line(), w = 250.0f * float(int(Rand(0, 3.99f)));
            expectLeafs(Box(x, -10, z, x + w, 10, z + w), "on the lines");
            expectLeafs(Box(x - w, -10, z - w, x, 10, z), "ending on the lines");
            expectLeafs(Box(x, -10, z, x, 10, z), "a point on a corner");
            expectLeafs(Box(x, -10, Rand(0, 4000), x + w, 10, Rand(0, 4000)), "possibly inside out");
            const float e = Rand(0, 0.05f);                     // just either side of a line
            expectLeafs(Box(x - e, -10, z + e, x + e + w, 10, z + w - e), "a hair across");
            expectLeafs(Box(x - 600, -10, z - 600, x - 600 + Rand(0, 900), 10, z - 600 + Rand(0, 900)),
                        "partly outside");
        }
        expectLeafs(Box(kNaN, -10, 1000, 1200, 10, 1300), "not a number");
        expectLeafs(Box(1000, kNaN, 1000, 1200, 10, kNaN), "not a number");
        expectLeafs(Box(1000, -10, 1000, 1200, 10, kNaN), "not a number");
        expectLeafs(Box(-1e30f, -1e30f, -1e30f, 1e30f, 1e30f, 1e30f), "everything");
        expectLeafs(Box(-1e30f, -10, 100, -1e29f, 10, 200), "far off");
        expectLeafs(Box(5000, -10, 5000, 1e30f, 10, 1e30f), "beyond, to far off");
        const float inf = std::numeric_limits<float>::infinity();
        expectLeafs(Box(-inf, -10, 100, 100, 10, 200), "from minus infinity");
        expectLeafs(Box(3900, -10, 100, inf, 10, 200), "to infinity");
        if (mode == zBSP_MODE_OUTDOOR)
            EXPECT_GT(started, boxes / 2);
        else
            EXPECT_EQ(started, 0);
    }
}

// A box spanning more planes down one path than the walk keeps waiting: a
// chain of 150 planes across x, each with a leaf behind it and the next
// plane in front, the last ending in a leaf. Every leaf holds the vob of its
// own and one shared by its neighbour; the gathered vobs come in the order
// the shared walk visits the leaves, each once.
TEST_F(zCBspVobGridTest, ABoxSpanningAChainOfPlanesDeeperThanTheWalksStackGathersInTheSharedWalksOrder)
{
    constexpr int kPlanes = 150;
    std::deque<zCBspTreeNode> nodes(kPlanes);
    std::deque<zCBspTreeLeaf> leafs(kPlanes + 1);
    std::deque<zTGridVob> own(kPlanes + 1), shared(kPlanes);
    for (int i = 0; i < kPlanes; ++i) {
        nodes[size_t(i)].plane.distance = float(i);
        nodes[size_t(i)].planeType = zBSP_PLANE_AXIS + 0;
        nodes[size_t(i)].back = &leafs[size_t(i)];
        nodes[size_t(i)].front = i + 1 < kPlanes ? static_cast<zCBspTreeNodeBase*>(&nodes[size_t(i) + 1])
                                                 : &leafs[size_t(kPlanes)];
    }
    const auto fileIn = [](zTGridVob& v, zCBspTreeLeaf& leaf) {
        leaf.leafVobList.Append(&v);
        v.leafList.Append(&leaf);
    };
    for (int i = 0; i <= kPlanes; ++i) {
        own[size_t(i)].bbox3DWS = Box(float(i) - 0.5f, 0, 0, float(i) - 0.25f, 1, 1);
        fileIn(own[size_t(i)], leafs[size_t(i)]);
        if (i < kPlanes) {
            shared[size_t(i)].bbox3DWS = Box(float(i) - 0.5f, 0, 0, float(i) + 0.5f, 1, 1);
            fileIn(shared[size_t(i)], leafs[size_t(i)]);
            fileIn(shared[size_t(i)], leafs[size_t(i) + 1]);
        }
    }
    // Reaching 10 and 100 planes: the leaves and shared vobs up to there and
    // the one just beyond; 1000: all 150 planes spanned, everything.
    for (const auto& [reach, count] : { std::pair(10.0f, 22), std::pair(100.0f, 202), std::pair(1000.0f, 301) }) {
        const zAABB3D box = Box(-reach, 0, 0, reach, 1, 1);
        std::vector<zCVob*> expected;
        zBspVisitLeafsInBox(static_cast<const zCBspTreeNodeBase*>(&nodes[0]), box, [&](const zCBspTreeNodeBase* n) {
            const zCArray<zCBspVob*>& list = static_cast<const zCBspTreeLeaf*>(n)->leafVobList;
            for (int i = 0; i < list.GetNumInArray(); ++i)
                if (list[i]->bbox3DWS.IsIntersecting(box) &&
                    std::find(expected.begin(), expected.end(), list[i]->owner) == expected.end())
                    expected.push_back(list[i]->owner);
        });
        zCArray<zCVob*> found;
        nodes[0].GatherVobsInBox(found, box);
        EXPECT_EQ(std::vector<zCVob*>(found.array, found.array + found.GetNumInArray()), expected) << reach;
        EXPECT_EQ(found.GetNumInArray(), count) << reach;
    }
}
