// ============================================================================
//  oNpcLiveTable_test.cpp - the table of live characters answers as a plain
//  set of their addresses does, through adding and removing in any order
// ============================================================================
#include "oNpcLiveTable.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <vector>

namespace {

// Addresses only: the table never reads what lies there.
alignas(64) unsigned char g_room[1 << 16];

oCNpc* At(size_t offset)
{
    return reinterpret_cast<oCNpc*>(g_room + offset);
}

TEST(oCNpcLiveTableTest, FindsWhatASetOfTheAddressesHoldsThroughAddsAndRemovals)
{
    // Close addresses (as a heap gives), far ones, and a stride that lands
    // many on the same slots; every address asked after every step.
    for (const size_t stride : { size_t(16), size_t(64), size_t(4096) }) {
        SCOPED_TRACE(stride);
        const size_t addresses = sizeof(g_room) / stride;
        oCNpcLiveTable table;
        std::unordered_set<const void*> live;
        std::mt19937 random{ unsigned(stride) };
        for (int step = 0; step < 3000; ++step) {
            oCNpc* npc = At(stride * (random() % addresses));
            if (random() % 3 == 0) {
                table.Remove(npc);
                live.erase(npc);
            } else {
                table.Add(npc);
                live.insert(npc);
            }
            ASSERT_EQ(table.GetCount(), live.size()) << step;
            for (size_t i = 0; i < addresses; i += 1 + addresses / 97) {
                const void* asked = At(stride * i);
                ASSERT_EQ(table.Find(asked), live.count(asked) ? At(stride * i) : nullptr) << step << " " << i;
            }
            for (const void* held : live)
                ASSERT_EQ(static_cast<const void*>(table.Find(held)), held) << step;
        }
        for (const void* held : std::vector<const void*>(live.begin(), live.end()))
            table.Remove(static_cast<const oCNpc*>(held));
        EXPECT_EQ(table.GetCount(), 0u);
        EXPECT_EQ(table.Find(At(0)), nullptr);
    }
    oCNpcLiveTable empty;
    EXPECT_EQ(empty.Find(nullptr), nullptr);
    EXPECT_EQ(empty.Find(At(16)), nullptr);
    empty.Remove(At(16));
    EXPECT_EQ(empty.GetCount(), 0u);
}

} // namespace
