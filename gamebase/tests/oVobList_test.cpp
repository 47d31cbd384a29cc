// ============================================================================
//  oVobList_test.cpp - the game vob list against a sorted model
// ============================================================================
#include "oVobList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

// The list only compares addresses: slots of a byte array stand for vobs.
std::vector<zCVob*> Vobs(std::vector<char>& pool)
{
    std::vector<zCVob*> out;
    for (char& c : pool)
        out.push_back(reinterpret_cast<zCVob*>(&c));
    return out;
}

void ExpectSame(const oCVobList& list, const std::multiset<zCVob*>& model, const char* step)
{
    ASSERT_EQ(list.GetNumInArray(), int(model.size())) << step;
    int i = 0;
    for (zCVob* vob : model) {
        ASSERT_EQ(list[i], vob) << step << " at " << i;
        i++;
    }
}

// Insertions and removals at the front, the back and anywhere, through
// several relayouts, down to empty and up again: the list is always the
// model in order, and Search finds what is there.
TEST(oCVobList, StaysSortedThroughEveryKindOfChange)
{
    std::vector<char> pool(600);
    const std::vector<zCVob*> vobs = Vobs(pool);
    struct { const char* name; bool shuffleIn, shuffleOut, reverseOut; } orders[] = {
        {"ascending in, ascending out", false, false, false},
        {"ascending in, descending out", false, false, true},
        {"shuffled in, shuffled out", true, true, false},
        {"shuffled in, ascending out", true, false, false},
    };
    std::mt19937 random(11);
    oCVobList list;
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        for (int round = 0; round < 2; round++) {                // the second round reuses the grown store
            std::vector<zCVob*> in = vobs;
            if (order.shuffleIn)
                std::shuffle(in.begin(), in.end(), random);
            std::multiset<zCVob*> model;
            for (zCVob* vob : in) {
                list.InsertSort(vob);
                model.insert(vob);
            }
            ExpectSame(list, model, "filled");
            EXPECT_EQ(list.Search(vobs[0]), 0);
            EXPECT_EQ(list.Search(vobs[599]), 599);
            EXPECT_EQ(list.Search(nullptr), -1);
            std::vector<zCVob*> out = vobs;
            if (order.shuffleOut)
                std::shuffle(out.begin(), out.end(), random);
            if (order.reverseOut)
                std::reverse(out.begin(), out.end());
            for (size_t k = 0; k < out.size(); k++) {
                const int at = list.Search(out[k]);
                ASSERT_GE(at, 0);
                list.RemoveIndex(at);
                model.erase(out[k]);
                EXPECT_EQ(list.Search(out[k]), -1);
                if (k % 97 == 0)
                    ExpectSame(list, model, "emptying");
            }
            EXPECT_EQ(list.GetNumInArray(), 0);
        }
    }
    list.RemoveIndex(0);                                        // out of range: nothing
    list.RemoveIndex(-1);
    EXPECT_EQ(list.GetNumInArray(), 0);
}

// A vob listed twice (two insertions) is found and taken out one at a time;
// mixed insertions and removals keep the order.
TEST(oCVobList, MixedChangesAndRepeatedEntries)
{
    std::vector<char> pool(200);
    const std::vector<zCVob*> vobs = Vobs(pool);
    std::mt19937 random(5);
    oCVobList list;
    std::multiset<zCVob*> model;
    for (int step = 0; step < 4000; step++) {
        zCVob* vob = vobs[random() % vobs.size()];
        if (random() % 3 != 0 || model.empty()) {
            list.InsertSort(vob);
            model.insert(vob);
        } else {
            const int at = list.Search(vob);
            ASSERT_EQ(at >= 0, model.count(vob) > 0);
            if (at >= 0) {
                list.RemoveIndex(at);
                model.erase(model.find(vob));
            }
        }
        if (step % 50 == 0)
            ExpectSame(list, model, "mixed");
    }
    ExpectSame(list, model, "end");
    list.FreeArray();
    EXPECT_EQ(list.GetNumInArray(), 0);
    list.InsertSort(vobs[3]);
    EXPECT_EQ(list.Search(vobs[3]), 0);
}

} // namespace
