// ============================================================================
//  zVobTable_test.cpp - the flat table of vob addresses, and the world's
//  awake list kept through it
// ============================================================================
#include "zVobTable.h"

#include "zVob.h"
#include "zWorld.h"

#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

const zCVob* Fake(uintptr_t address) { return reinterpret_cast<const zCVob*>(address); }

// Random inserts and erases against a map, over addresses close together
// and far apart, so runs wrap round the table's end and gaps are filled
// from behind; the table grows and shrinks on the way.
TEST(zVobTable, AgreesWithAMapThroughGrowthShrinkingAndWrappedRuns)
{
    for (const uintptr_t stride : { uintptr_t(16), uintptr_t(4096), uintptr_t(1) << 20 }) {
        zCVobTable table;
        std::map<const zCVob*, int> model;
        uint32_t seed = 7;
        auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 8) % 3000u; };
        for (int step = 0; step < 40000; ++step) {
            const zCVob* vob = Fake(0x10000 + stride * (next() % (step < 20000 ? 3000u : 200u)));
            if (next() % 3 != 0) {
                const bool fresh = !model.count(vob);
                ASSERT_EQ(table.Insert(vob, step), fresh);
                if (fresh)
                    model[vob] = step;
            } else {
                ASSERT_EQ(table.Erase(vob), model.erase(vob) == 1);
            }
            ASSERT_EQ(table.GetNum(), int(model.size()));
        }
        for (uintptr_t i = 0; i < 3000; ++i) {
            const zCVob* vob = Fake(0x10000 + stride * i);
            const auto it = model.find(vob);
            const int* value = table.Find(vob);
            ASSERT_EQ(value != nullptr, it != model.end()) << i;
            if (value)
                EXPECT_EQ(*value, it->second);
            EXPECT_EQ(table.Contains(vob), it != model.end());
        }
    }
}

TEST(zVobTable, NullIsNeverAKeyAndAnEmptiedTableAnswersNo)
{
    zCVobTable table;
    EXPECT_FALSE(table.Contains(Fake(0x40)));
    EXPECT_FALSE(table.Erase(Fake(0x40)));
    EXPECT_FALSE(table.Insert(nullptr));
    EXPECT_FALSE(table.Contains(nullptr));
    ASSERT_TRUE(table.Insert(Fake(0x40), 3));
    table.Clear();
    EXPECT_EQ(table.GetNum(), 0);
    EXPECT_EQ(table.Find(Fake(0x40)), nullptr);
    EXPECT_TRUE(table.Insert(Fake(0x40), 4));
    EXPECT_EQ(*table.Find(Fake(0x40)), 4);
}

// The awake list keeps each vob once, and a vob falling asleep gives its
// place to the last one, however the vobs wake and sleep.
TEST(zWorldAwakeList, FollowsAnyOrderOfWakingAndSleeping)
{
    zCWorldTestClasses classes;
    zCWorld world;
    std::vector<std::unique_ptr<zCVob>> vobs;
    for (int i = 0; i < 60; ++i) {
        vobs.push_back(std::make_unique<zCVob>());
        world.InsertVob(vobs.back().get());
    }
    std::vector<zCVob*> model;
    uint32_t seed = 11;
    for (int step = 0; step < 3000; ++step) {
        seed = seed * 1103515245u + 12345u;
        zCVob* vob = vobs[(seed >> 8) % vobs.size()].get();
        const auto at = std::find(model.begin(), model.end(), vob);
        if ((seed >> 20) & 1) {
            vob->SetSleepMode(zVOB_AWAKE);
            if (at == model.end())
                model.push_back(vob);
        } else {
            vob->SetSleepMode(zVOB_SLEEPING);
            if (at != model.end()) {
                *at = model.back();
                model.pop_back();
            }
        }
        ASSERT_EQ(world.activeVobList.GetNumInArray(), int(model.size()));
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(world.activeVobList[int(i)], model[i]) << "step " << step;
    }
    vobs.clear();                                               // each leaves the list as it goes
    EXPECT_EQ(world.activeVobList.GetNumInArray(), 0);
}

} // namespace
