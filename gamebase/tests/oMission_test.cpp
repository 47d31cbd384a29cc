// ============================================================================
//  oMission_test.cpp
//
//  The NPCs are stand-ins holding a player index and 15 mission slots; the
//  mission class of the test scripts is 13 words.
// ============================================================================
#include "oMission.h"

#include <gtest/gtest.h>

#include "zParser_Symbol.h"
#include "zTestSupport.h"

namespace {

// The tests pass its address off as an oCNpc, so it can be reached only through the npcAccess
// hooks that the fixture installs, which cast it back. Reading it as a real oCNpc would run over
// foreign memory.
struct oTNpcStandIn {
    int playerIndex = 0;
    int slots[oCMission::kNumSlots] = {};
    oCNpc* Npc() { return reinterpret_cast<oCNpc*>(this); }
};

// The hook lambdas capture nothing, so the player hook finds the running fixture's player through
// this pointer. It is null outside a fixture's lifetime.
oTNpcStandIn* playerStandIn = nullptr;

// Thirteen 4-byte ints make C_MISSION 52 bytes, while C_SMALL has only 4. COND and OFFER leave
// traces a test can read: a return value of 7 and a counter.
const char* const kScripts =
    "class C_MISSION { var int w0; var int w1; var int w2; var int w3; var int w4; var int w5;\n"
    "  var int w6; var int w7; var int w8; var int w9; var int w10; var int w11; var int w12; };\n"
    "class C_SMALL { var int a; };\n"
    "var int offered;\n"
    "func int COND() { return 7; };\n"
    "func void OFFER() { offered = offered + 1; };\n"
    "instance MIS_ONE(C_MISSION) { w0 = 11; w2 = 5; w12 = 13; };\n"
    "instance MIS_TWO(C_MISSION) { w0 = 22; };\n"
    "instance MIS_SMALL(C_SMALL) { a = 1; };\n";

class oCMissionTest : public ::testing::Test {
protected:
    // The parser and hook globals are saved in the initialiser list, before the body overwrites
    // them.
    oCMissionTest() : previousParser(ogameParser), previousAccess(oCMission::npcAccess)
    {
        parser.SetStopOnError(0);
        EXPECT_EQ(parser.ParseText(kScripts, "MISSIONS.D"), 0);
        parser.Link();
        ogameParser = &parser;
        oCMission::npcAccess.playerIndex = [](oCNpc* npc) { return &reinterpret_cast<oTNpcStandIn*>(npc)->playerIndex; };
        oCMission::npcAccess.missionSlots = [](oCNpc* npc) { return reinterpret_cast<oTNpcStandIn*>(npc)->slots; };
        oCMission::npcAccess.player = []() { return playerStandIn ? playerStandIn->Npc() : nullptr; };
        playerStandIn = &player;
        one = parser.GetIndex("MIS_ONE");
        two = parser.GetIndex("MIS_TWO");
    }
    ~oCMissionTest() override
    {
        // The mission list is shared by all tests, so records left here would break those that
        // expect an empty list. The parser member dies after this body, so ogameParser must stop
        // pointing at it here.
        oCMission::DeleteAll();
        ogameParser = previousParser;
        oCMission::npcAccess = previousAccess;
        playerStandIn = nullptr;
    }

    zCScriptParser parser;
    zCScriptParser* previousParser;
    oTMissionNpcAccess previousAccess;
    oTNpcStandIn player, trader, guard;
    int one = -1, two = -1;
};

} // namespace

TEST_F(oCMissionTest, FindOrCreateBindsOnceAndKeepsTheFirstNpcs)
{
    oCMission* m = oCMission::FindOrCreate(player.Npc(), trader.Npc(), one);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->block[0], 11);
    EXPECT_EQ(m->block[2], 5);                                      // the initialiser runs after word 2 is cleared
    EXPECT_EQ(m->block[12], 13);
    EXPECT_EQ(m->instance, one);
    EXPECT_EQ(m->other, player.Npc());
    EXPECT_EQ(m->self, trader.Npc());
    // The instance alone decides the match: the guard arguments are ignored and the first record
    // comes back unchanged.
    EXPECT_EQ(oCMission::FindOrCreate(guard.Npc(), guard.Npc(), one), m);
    EXPECT_EQ(m->other, player.Npc());
    EXPECT_EQ(m->self, trader.Npc());

    oCMission* second = oCMission::FindOrCreate(player.Npc(), trader.Npc(), two);
    EXPECT_EQ(oCMission::GetList(), second);                        // newest first
    EXPECT_EQ(second->next, m);
}

TEST_F(oCMissionTest, AClassNotOf52BytesMakesNoRecord)
{
    zCLogRecorder log;
    // Three ways to be refused: an instance of a 4-byte class, a function instead of an instance,
    // and an index beyond the symbols. Each returns null and logs one line, hence the count of 3.
    EXPECT_EQ(oCMission::FindOrCreate(player.Npc(), trader.Npc(), parser.GetIndex("MIS_SMALL")), nullptr);
    EXPECT_EQ(oCMission::FindOrCreate(player.Npc(), trader.Npc(), parser.GetIndex("COND")), nullptr);
    EXPECT_EQ(oCMission::FindOrCreate(player.Npc(), trader.Npc(), 99999), nullptr);
    EXPECT_EQ(oCMission::GetList(), nullptr);
    EXPECT_EQ(log.Count("U:MIS:"), 3);
}

TEST_F(oCMissionTest, GetFirstMissionTakesTheFirstPositiveSlot)
{
    // With all slots zero there is nothing to find, and the search must not leave a record behind.
    EXPECT_EQ(oCMission::GetFirstMission(player.Npc(), trader.Npc()), nullptr);
    EXPECT_EQ(oCMission::GetList(), nullptr);
    // The slots searched are those of the second NPC. Slot 0 is negative and slots 1 and 2 are
    // zero, so slot 3 wins and slot 4 is not considered. The list was empty, so the record is made
    // by this call.
    trader.slots[0] = -5;
    trader.slots[3] = two;
    trader.slots[4] = one;
    oCMission* m = oCMission::GetFirstMission(player.Npc(), trader.Npc());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->instance, two);
}

TEST_F(oCMissionTest, CancelClearsEverySlotAndMarksOnlyAHeldMission)
{
    // The player's index picks the status entry that Cancel writes, here status[3].
    player.playerIndex = 3;
    oCMission* m = oCMission::FindOrCreate(player.Npc(), trader.Npc(), one);
    player.slots[1] = one;
    player.slots[7] = one;
    player.slots[2] = two;
    oCMission::Cancel(one);
    EXPECT_EQ(player.slots[1], 0);
    EXPECT_EQ(player.slots[7], 0);
    EXPECT_EQ(player.slots[2], two);
    EXPECT_EQ(m->status[3], oCMission::zMIS_CANCELLED);

    // Set by hand to a different value, so that a second Cancel writing the status without a slot
    // holding the mission would show.
    m->status[3] = oCMission::zMIS_COMPLETED;
    oCMission::Cancel(one);                                         // no slot holds it now
    EXPECT_EQ(m->status[3], oCMission::zMIS_COMPLETED);
}

TEST_F(oCMissionTest, CompletedAndFailedWithoutASlot)
{
    player.playerIndex = 2;
    // No record exists for this instance yet, so there is nothing to mark and the result is 0.
    EXPECT_EQ(oCMission::SetCompleted(one), 0);
    // The player is neither NPC of this record. SetCompleted still marks it, under the player's
    // index 2, whereas GetStatus reads under the index of the record's `other`, the trader.
    oCMission* m = oCMission::FindOrCreate(trader.Npc(), guard.Npc(), one);
    EXPECT_EQ(oCMission::SetCompleted(one), 1);
    EXPECT_EQ(m->status[2], oCMission::zMIS_COMPLETED);
    trader.playerIndex = 2;                                         // any OTHER of that index reads it
    EXPECT_EQ(m->GetStatus(), oCMission::zMIS_COMPLETED);
    // Entry 0 was not written, so the same record reads as open for this index.
    trader.playerIndex = 0;
    EXPECT_EQ(m->GetStatus(), oCMission::zMIS_OPEN);
    EXPECT_EQ(oCMission::SetFailed(one), 1);
    EXPECT_EQ(m->status[2], oCMission::zMIS_FAILED);
    EXPECT_EQ(oCMission::SetFailed(two), 0);
}

TEST_F(oCMissionTest, PlayerIndexOutside0To15ReadsZeroAndWritesNothing)
{
    zCLogRecorder log;
    oCMission* m = oCMission::FindOrCreate(trader.Npc(), guard.Npc(), one);
    // -1 and 16 lie just outside the valid range, 1 << 30 far beyond it. SetCompleted still
    // returns 1 because the record exists, although no status is stored.
    for (int bad : {-1, 16, 1 << 30}) {
        player.playerIndex = bad;
        EXPECT_EQ(oCMission::SetCompleted(one), 1);
        trader.playerIndex = bad;
        EXPECT_EQ(m->GetStatus(), 0);
    }
    for (int s : m->status)
        EXPECT_EQ(s, 0);
    // Three bad indices, each refused once on the write and once on the read, give 6 lines.
    EXPECT_EQ(log.Count("player index out of range"), 6);
}

TEST_F(oCMissionTest, ConditionAndOfferRunTheirFunctions)
{
    oCMission* m = oCMission::FindOrCreate(player.Npc(), trader.Npc(), one);
    // The words hold symbol indices of script functions, which the record calls through the
    // parser. CheckCondition hands back the function's own return value.
    m->block[oCMission::kConditionWord] = parser.GetIndex("COND");
    m->block[oCMission::kOfferWord] = parser.GetIndex("OFFER");
    EXPECT_EQ(m->CheckCondition(), 7);
    m->Offer();
    m->Offer();
    int offered = 0;
    // The script variable is the only trace of Offer: two calls raise it from 0 to 2.
    parser.GetSymbol(parser.GetIndex("OFFERED"))->GetValue(offered);
    EXPECT_EQ(offered, 2);
}

TEST_F(oCMissionTest, DeleteAllEmptiesTheList)
{
    oCMission::FindOrCreate(player.Npc(), trader.Npc(), one);
    oCMission::FindOrCreate(player.Npc(), trader.Npc(), two);
    oCMission::DeleteAll();
    EXPECT_EQ(oCMission::GetList(), nullptr);
    // The same instance had a record before DeleteAll, so 0 shows that the lookup no longer finds
    // it.
    EXPECT_EQ(oCMission::SetCompleted(one), 0);
}
