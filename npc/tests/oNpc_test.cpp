// ============================================================================
//  oNpc_test.cpp - the least forms of NPCs, items and scripted mobs
// ============================================================================
#include "oNpc.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "oItem.h"
#include "oMission.h"
#include "oWorld.h"
#include "zParser.h"
#include "zTestSupport.h"
#include "zVob.h"

namespace {

class oCTestSession : public oCGameSessionLink {
public:
    oCWorld* GetWorld() override { return &world; }
    oCWorld world;
};

class oCNpcTest : public ::testing::Test {
protected:
    oCNpcTest() : previousLink(ogameSessionLink)
    {
        std::copy(std::begin(oCWorld::vobMakers), std::end(oCWorld::vobMakers), savedMakers);
        oCMob::InstallKind();
        oCItem::InstallKind();
        oCNpc::InstallKind();
        ogameSessionLink = &session;
    }
    ~oCNpcTest() override
    {
        ogameSessionLink = previousLink;
        std::copy(std::begin(savedMakers), std::end(savedMakers), oCWorld::vobMakers);
        oCWorld::wakeAllNpcsHook = nullptr;
        oCMission::npcAccess = oTMissionNpcAccess();
        zCVob::createVobHook = nullptr;
    }

    oCTestSession session;
    oCGameSessionLink* previousLink;
    oTGameVobMaker savedMakers[3];
};

} // namespace

TEST_F(oCNpcTest, KindsAndScriptBlocks)
{
    oCWorld& world = session.world;
    struct { int kind; int blockSize; } cases[] = { {128, 108}, {129, 248}, {130, 664} };
    for (auto c : cases) {
        zCVob* vob = world.CreateVob(c.kind);
        ASSERT_NE(vob, nullptr) << c.kind;
        EXPECT_EQ(vob->vobType, c.kind);
        EXPECT_EQ(world.voblist.Search(vob) >= 0, true) << c.kind;   // entered the session world's list
        world.RemoveFromVobList(vob);
    }
    EXPECT_EQ(world.voblist.GetNumInArray(), 0);
    EXPECT_EQ(world.CreateVob(4), nullptr);

    oCNpc npc;
    EXPECT_EQ(reinterpret_cast<char*>(&npc.PlayerIndex()), reinterpret_cast<char*>(npc.block));
    EXPECT_EQ(reinterpret_cast<char*>(npc.MissionSlots()) - reinterpret_cast<char*>(npc.block), 192);
    EXPECT_GT(oCNpc::GetScriptBlockOffset(), 0);
    EXPECT_EQ(oCItem::GetScriptBlockOffset(), oCNpc::GetScriptBlockOffset());   // right after the zCVob part
}

TEST_F(oCNpcTest, AnItemMadeWithAnIndexHoldsOne)
{
    zCVob* vob = session.world.CreateVob(zVOB_TYPE_ITEM, 17);
    auto* item = dynamic_cast<oCItem*>(vob);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->amount, 1);
    EXPECT_EQ(item->GetInstance(), -1);                             // no parser: not bound
    session.world.RemoveFromVobList(vob);
}

TEST_F(oCNpcTest, BindingRunsTheInstanceOnTheScriptBlock)
{
    zCScriptParser parser;
    ASSERT_EQ(parser.ParseText("class C_NPC { var int playerIndex; var int hp; };\n"
                               "instance HERO(C_NPC) { playerIndex = 4; hp = 40; };\n", "NPC.D"), 0);
    parser.RelocateClassMembers("C_NPC", oCNpc::GetScriptBlockOffset());
    parser.Link();
    zCScriptParser* previous = ogameParser;
    ogameParser = &parser;
    zCVob* vob = session.world.CreateVob(zVOB_TYPE_NSC, zTEXT("HERO"));
    ogameParser = previous;
    auto* npc = dynamic_cast<oCNpc*>(vob);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(npc->GetInstance(), parser.GetIndex("HERO"));
    EXPECT_EQ(npc->PlayerIndex(), 4);
    EXPECT_EQ(npc->block[1], 40);
    delete npc;
}

TEST_F(oCNpcTest, DestroyedNpcsLeaveEveryList)
{
    auto* a = new oCNpc;
    auto* b = new oCNpc;
    oCNpc::player = a;
    EXPECT_EQ(oCNpc::GetNpcList(), b);
    EXPECT_EQ(b->nextNpc, a);
    EXPECT_EQ(session.world.voblist.GetNumInArray(), 2);
    delete a;
    EXPECT_EQ(oCNpc::player, nullptr);
    EXPECT_EQ(oCNpc::GetNpcList(), b);
    EXPECT_EQ(b->nextNpc, nullptr);
    EXPECT_EQ(session.world.voblist.GetNumInArray(), 1);
    delete b;
    EXPECT_EQ(oCNpc::GetNpcList(), nullptr);
    EXPECT_EQ(session.world.voblist.GetNumInArray(), 0);
}

TEST_F(oCNpcTest, InsertVobInWorldPutsGameObjectsAtTheirPlace)
{
    oCWorld other;
    auto* npc = new oCNpc;
    npc->SetWorldPosition(zVEC3(10, 20, 30));
    other.InsertVobInWorld(npc);
    EXPECT_EQ(npc->homeWorld, &other);
    EXPECT_EQ(npc->GetWorldPosition(), zVEC3(10, 20, 30));
    other.RemoveVob(npc);
    delete npc;
}

TEST_F(oCNpcTest, NpcsAreAwakeAfterAnyLoad)
{
    oCNpc a, b;
    a.SetSleepMode(zVOB_SLEEPING);
    b.SetSleepMode(zVOB_SLEEPING);
    session.world.LoadWorld("no world here", 0);
    EXPECT_EQ(a.sleepMode, zVOB_AWAKE);
    EXPECT_EQ(b.sleepMode, zVOB_AWAKE);
}

TEST_F(oCNpcTest, MissionsReachTheNpcsBlock)
{
    oCNpc hero;
    oCNpc::player = &hero;
    hero.PlayerIndex() = 2;
    hero.MissionSlots()[0] = 9;
    hero.MissionSlots()[14] = 9;
    oCMission::Cancel(9);
    EXPECT_EQ(hero.MissionSlots()[0], 0);
    EXPECT_EQ(hero.MissionSlots()[14], 0);
    oCNpc::player = nullptr;
}
