// ============================================================================
//  oNpc_test.cpp - the least forms of NPCs, items and scripted mobs
// ============================================================================
#include "oNpc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "oAniCtrl_Human.h"
#include "oItem.h"
#include "oMission.h"
#include "oWorld.h"
#include "zParser.h"
#include "zTestSupport.h"
#include "zModel.h"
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
    EXPECT_EQ(item->GetInstance(), 17);                             // kept, though no parser bound it
    EXPECT_EQ(item->GetInstanceName(), "");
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

// A focus never names a vob that was destroyed or left the character's world.
TEST_F(oCNpcTest, TheFocusLetsGoOfWhatIsDestroyedOrLeavesTheWorld)
{
    oCWorld& world = session.world;
    auto* player = new oCNpc;
    auto* other = new oCNpc;
    auto* item = static_cast<oCItem*>(world.CreateVob(zVOB_TYPE_ITEM));
    for (oCVob* vob : {static_cast<oCVob*>(player), static_cast<oCVob*>(other), static_cast<oCVob*>(item)})
        world.InsertVob(vob);
    player->SetFocusNpc(other);
    player->SetFocusVob(item);
    other->SetFocusNpc(player);
    ASSERT_EQ(player->GetFocusNpc(), other);
    ASSERT_EQ(player->GetFocusVob(), item);

    world.RemoveVob(item);                                          // taken out, not destroyed
    EXPECT_EQ(player->GetFocusVob(), nullptr);
    player->SetFocusVob(other);
    delete other;                                                   // the focus of the other goes with it
    EXPECT_EQ(player->focusNpc, nullptr);
    EXPECT_EQ(player->focusVob, nullptr);
    EXPECT_EQ(player->GetFocusNpc(), nullptr);

    auto* third = new oCNpc;
    world.InsertVob(third);
    player->SetFocusVob(third);
    world.RemoveFromVobList(item);                                  // a vob nobody focuses: nothing changes
    EXPECT_EQ(player->GetFocusVob(), third);
    delete third;
    EXPECT_EQ(player->focusVob, nullptr);
    delete player;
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

// What the animation controller asks of a character comes from the script
// block (guild, fight talents, fight mode) and the NPC's own fields.
TEST_F(oCNpcTest, TheCharacterInterfaceReadsTheBlockAndBindsAController)
{
    zCScriptParser parser;
    ASSERT_EQ(parser.ParseText("class C_NPC { var int pad1[44]; var int guild; var int pad2[19]; var int fightTalents;\n"
                               "              var int pad3[21]; var int fightMode; };\n"
                               "instance FIGHTER(C_NPC) { guild = 5; fightTalents = 8; fightMode = 3; };\n", "NPC.D"), 0);
    parser.RelocateClassMembers("C_NPC", oCNpc::GetScriptBlockOffset());
    parser.Link();
    zCScriptParser* previous = ogameParser;
    ogameParser = &parser;
    auto* npc = dynamic_cast<oCNpc*>(session.world.CreateVob(zVOB_TYPE_NSC, zTEXT("FIGHTER")));
    ogameParser = previous;
    ASSERT_NE(npc, nullptr);
    oCNpcInterface& character = *npc;
    EXPECT_EQ(character.GetGuild(), 5);
    EXPECT_EQ(character.GetTrueGuild(), 5);
    npc->block[oCNpc::kGuildOffset / 4] = 7;                    // an item's guild: the true one stays
    EXPECT_EQ(character.GetGuild(), 7);
    EXPECT_EQ(character.GetTrueGuild(), 5);
    EXPECT_EQ(character.GetFightMode(), 3);
    EXPECT_TRUE(character.HasFightTalent(0x38));
    EXPECT_FALSE(character.HasFightTalent(0x7));
    EXPECT_EQ(character.GetModel(), nullptr);
    EXPECT_FALSE(character.IsPlayer());
    oCNpc::player = npc;
    EXPECT_TRUE(character.IsPlayer());
    oCNpc::player = nullptr;
    character.SetFightRanges(45, 400, 80);
    character.SetFightRangeBase(90);
    EXPECT_EQ(npc->fightRangeStep, 45);
    EXPECT_EQ(npc->fightRangeFar, 400);
    EXPECT_EQ(npc->fightRangeExtra, 80);
    EXPECT_EQ(npc->fightRangeBase, 90);

    // A controller bound to it builds its table on the NPC's model.
    zCModelPrototype* proto = new zCModelPrototype;
    for (const char* name : { "S_1HRUN", "S_1HSAIM" }) {
        zCModelAni* ani = new zCModelAni;
        ani->aniName = name;
        proto->AddAni(ani);
    }
    npc->SetVisual(new zCModel(proto));                         // the NPC owns it
    ASSERT_NE(character.GetModel(), nullptr);
    {
        oCAniCtrl_Human ctrl;
        ctrl.SetVob(npc);
        EXPECT_EQ(ctrl.npc, npc);
        ASSERT_NE(ctrl.GetAni(oCAniCtrl_Human::ANI_RUN, 3), nullptr);
        EXPECT_EQ(ctrl.GetAni(oCAniCtrl_Human::ANI_RUN, 3)->protoAni->aniName, "S_1HRUN");
        EXPECT_EQ(ctrl.GetAni(oCAniCtrl_Human::CUR_WALK), ctrl.GetAni(oCAniCtrl_Human::ANI_RUN, 3));
        EXPECT_EQ(npc->fightRangeStep, 0);                      // no guild values: the ranges are 0
    }
    delete npc;
}

// The melee side of the least NPC: ranges measured to its enemy over the
// ground, the attack sound's kind by the body part named, and no enemy left
// pointing at a character that is gone.
TEST_F(oCNpcTest, TheEnemyIsMeasuredByRangeClassAndForgottenWhenItGoes)
{
    auto* npc = new oCNpc;
    auto* enemy = new oCNpc;
    float distance = -1.0f;
    EXPECT_EQ(npc->GetFightRangeClass(distance), 2);            // no enemy
    EXPECT_EQ(distance, -1.0f);
    npc->enemy = enemy;
    npc->SetFightRanges(50, 100, 20);
    npc->SetFightRangeBase(100);
    EXPECT_EQ(npc->GetThirdFightRange(), 20);
    const struct { float x, z; int rangeClass; } kCases[] = {
        { 99, 0, 0 }, { 0, 149, 1 }, { 120, 120, 2 }, { 299, 0, 3 }, { 0, 399, 4 }, { 400, 0, 5 } };
    for (const auto& c : kCases) {
        enemy->SetWorldPosition(zVEC3(c.x, 500.0f, c.z));       // height does not count
        EXPECT_EQ(npc->GetFightRangeClass(distance), c.rangeClass) << c.x << ", " << c.z;
        EXPECT_FLOAT_EQ(distance, std::sqrt(c.x * c.x + c.z * c.z));
    }
    const struct { const char* name; int material; } kKinds[] = {
        { "FIST", 0 }, { "BIP01 JAW", 1 }, { "TAIL_AND_JAW", 1 }, { "ZS_TAIL", 2 }, { "BIP01 R HAND", 0 } };
    for (const auto& k : kKinds) {
        int attackerClass = -1, material = -1;
        npc->GetAttackKind(k.name, attackerClass, material);
        EXPECT_EQ(attackerClass, 0) << k.name;
        EXPECT_EQ(material, k.material) << k.name;
    }
    delete enemy;
    EXPECT_EQ(npc->GetEnemy(), nullptr);
    delete npc;
}
