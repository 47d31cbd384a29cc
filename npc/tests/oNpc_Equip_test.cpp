// ============================================================================
//  oNpc_Equip_test.cpp - what binding puts on a character: the items its
//  initialiser marked equipped, the fists, a weapon in the hand; and the
//  weapons' slots, effects and modes
// ============================================================================
#include "oNpc.h"
#include "oNpcTestKit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "oItem.h"
#include "oSessionManagers.h"
#include "zTestSupport.h"

namespace {

std::string Shipped(const std::string& rel)
{
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + rel, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const char kEquipScripts[] =
    "const int ITEM_ONEHANDED = 16384; const int ITEM_GREATAXE = 131072; const int ITEM_SHIELD = 262144;\n"
    "instance CLEAVER(C_ITEM) { mainCategory = ITEM_CAT_MELEE; flags = ITEM_ONEHANDED; damage[0] = 9;\n"
    "  bonusAttribute[0] = ATR_STRENGTH; bonusValue[0] = 5; protection = 2; };\n"
    "instance BUCKLER(C_ITEM) { mainCategory = ITEM_CAT_MELEE; flags = ITEM_SHIELD; protection2 = 3; };\n"
    "instance GREATAXE(C_ITEM) { mainCategory = ITEM_CAT_MELEE; flags = ITEM_GREATAXE; wearerGuild = 7; };\n"
    "instance HEAVYAXE(C_ITEM) { mainCategory = ITEM_CAT_MELEE; flags = ITEM_GREATAXE;\n"
    "  requiredAttribute[0] = ATR_STRENGTH; requiredValue[0] = 99; };\n"
    "instance LONGBOW(C_ITEM) { mainCategory = ITEM_CAT_RANGED; flags = ITEM_BOW; };\n"
    "instance JERKIN(C_ITEM) { mainCategory = ITEM_CAT_ARMOR; protection = 4; };\n"
    "instance BREAD(C_ITEM) { mainCategory = ITEM_CAT_FOOD; foodValue = 5; };\n"
    "instance ARMED(C_NPC) { guild = 2; attribute[ATR_STRENGTH] = 10; attribute[ATR_DEXTERITY] = 10;\n"
    "  EquipItem(self, CLEAVER); EquipItem(self, LONGBOW); EquipItem(self, JERKIN); EquipItem(self, BREAD);\n"
    "  EquipItem(self, HEAVYAXE); EquipItem(self, ARMED); level = 4; };\n"
    "instance BRAWLER(C_NPC) { fightMode = 1; attribute[ATR_DEXTERITY] = 10; };\n"
    "instance PLAIN(C_NPC) { guild = 2; attribute[ATR_STRENGTH] = 10; };\n";

class oCNpcEquipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oScriptBound::ResetClassSizeChecks();
        zCScriptParser& parser = kit.parser;
        parser.SetStopOnError(0);
        oDefineExternals(&parser, nullptr);
        ASSERT_EQ(parser.ParseText(Shipped("GAME/GAME_CLASSES.D"), "CLASSES.D"), 0);
        ASSERT_EQ(parser.ParseText(kEquipScripts, "EQUIP.D"), 0);
        ASSERT_EQ(parser.HasError(), 0);
        parser.RelocateClassMembers("C_NPC", oCNpc::GetScriptBlockOffset());
        parser.RelocateClassMembers("C_ITEM", oCItem::GetScriptBlockOffset());
        parser.Link();
        ASSERT_EQ(parser.HasError(), 0);
        ogameParser = &parser;
    }

    int Index(const char* name) { return kit.parser.GetIndex(name); }

    oCItem* Find(oCNpc& npc, const char* instance)
    {
        for (int i = 0; i < npc.inventory.GetNumItemsTotal(); i++)
            if (npc.inventory.GetItemOfAll(i)->GetInstance() == Index(instance))
                return npc.inventory.GetItemOfAll(i);
        return nullptr;
    }

    // An item the NPC's inventory owns.
    oCItem* Give(oCNpc& npc, const char* instance)
    {
        auto* item = new oCItem(Index(instance), 1);
        npc.inventory.Insert(item);
        return item;
    }

    oCNpcTestWorld kit;
    zCLogRecorder log;
};

} // namespace

// The initialiser's EquipItem only marks; binding puts the weapons on their
// slots with their effects. Armour is checked and stays off, other
// categories and unmet requirements stay off, an NPC instance makes no item.
TEST_F(oCNpcEquipTest, BindingPutsOnWhatTheInitialiserMarkedEquipped)
{
    oCNpc npc;
    npc.BindScriptInstance(Index("ARMED"), 0);
    ASSERT_EQ(npc.inventory.GetNumItemsTotal(), 5);
    EXPECT_TRUE(log.Contains("U:Skript: EquipItem: ARMED is no item"));
    EXPECT_EQ(npc.block.level, 4) << "the initialiser writes on into the NPC after making an item";

    oCItem* cleaver = Find(npc, "CLEAVER");
    ASSERT_NE(cleaver, nullptr);
    EXPECT_TRUE(cleaver->HasFlag(ITEM_EQUIPPED));
    EXPECT_EQ(npc.GetSlotItem(NPC_SLOT_SWORD), cleaver);
    EXPECT_EQ(npc.bodySlots[NPC_SLOT_SWORD].inInventory, 1) << "only its visual hangs on the node";
    EXPECT_EQ(npc.GetEquippedMeleeWeapon(), cleaver);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_STRENGTH), 15);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_PROTECTION), 2);

    oCItem* bow = Find(npc, "LONGBOW");
    EXPECT_EQ(npc.GetEquippedRangedWeapon(), bow);
    EXPECT_TRUE(bow->HasFlag(ITEM_EQUIPPED));

    const struct { const char* instance; } off[] = {{"JERKIN"}, {"BREAD"}, {"HEAVYAXE"}};
    for (auto c : off) {
        oCItem* item = Find(npc, c.instance);
        ASSERT_NE(item, nullptr) << c.instance;
        EXPECT_FALSE(item->HasFlag(ITEM_EQUIPPED)) << c.instance;
    }
    EXPECT_EQ(npc.GetSlotVob(NPC_SLOT_LONGSWORD), nullptr);
    EXPECT_TRUE(log.Contains("U:oNPC (WearItem) Ungueltiger 'wear'-Wert von ")) << "armour of wear 0";

    // The weapon modes follow what is equipped: the one-hander 3, the bow 6,
    // round past the crossbow, magic, psi and the fists back to 3.
    EXPECT_EQ(npc.GetNextFightMode(0, 1), 3);
    EXPECT_EQ(npc.GetNextFightMode(3, 1), 6);
    EXPECT_EQ(npc.GetNextFightMode(6, 1), 3);
    EXPECT_EQ(npc.GetNextFightMode(3, -1), 6);
    EXPECT_EQ(npc.GetFightMode(), 0);
}

// From a savegame the archive brings the equipment: the marks stay as they
// are and nothing goes on a slot.
TEST_F(oCNpcEquipTest, BindingFromASavegamePutsNothingOn)
{
    oCNpc npc;
    npc.BindScriptInstance(Index("ARMED"), 1);
    oCItem* cleaver = Find(npc, "CLEAVER");
    ASSERT_NE(cleaver, nullptr);
    EXPECT_TRUE(cleaver->HasFlag(ITEM_EQUIPPED));
    EXPECT_EQ(npc.GetSlotVob(NPC_SLOT_SWORD), nullptr);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_STRENGTH), 10);
}

TEST_F(oCNpcEquipTest, FightMode1AtBindingSetsUpTheFists)
{
    oCNpc npc;
    npc.BindScriptInstance(Index("BRAWLER"), 0);
    ASSERT_NE(npc.GetHumanAI(), nullptr);
    EXPECT_EQ(npc.GetFightMode(), 1);
    EXPECT_EQ(npc.GetHumanAI()->wmodeSelect, 1);
    EXPECT_EQ(npc.GetHumanAI()->GetWalkMode(), 0);
}

// A melee weapon in the right hand at binding is equipped again and drawn:
// the mode its kind gives.
TEST_F(oCNpcEquipTest, AWeaponInTheRightHandIsEquippedAndDrawnAgain)
{
    oCNpc npc;
    npc.BindScriptInstance(Index("PLAIN"), 0);
    oCItem* cleaver = Give(npc, "CLEAVER");
    npc.PutInSlot(NPC_SLOT_RIGHTHAND, cleaver, 1);
    npc.BindScriptInstance(Index("PLAIN"), 0);
    EXPECT_TRUE(cleaver->HasFlag(ITEM_EQUIPPED));
    EXPECT_EQ(npc.GetEquippedMeleeWeapon(), cleaver);
    EXPECT_EQ(npc.GetFightMode(), 3);
    EXPECT_EQ(npc.GetWeapon(), cleaver);
    EXPECT_EQ(npc.GetHumanAI()->wmodeSelect, 3);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_STRENGTH), 15);
}

// A two-hander takes off the one-hander and the shield; equipping what is
// equipped takes it off; a wearer's guild goes back to the true guild.
TEST_F(oCNpcEquipTest, TwoHandersClearTheBeltAndShieldAndEquippingAgainTakesOff)
{
    oCNpc npc;
    npc.BindScriptInstance(Index("PLAIN"), 0);
    oCItem* cleaver = Give(npc, "CLEAVER");
    oCItem* buckler = Give(npc, "BUCKLER");
    oCItem* axe = Give(npc, "GREATAXE");
    npc.EquipItem(cleaver);
    npc.EquipItem(buckler);
    EXPECT_EQ(npc.GetSlotItem(NPC_SLOT_SHIELD), buckler);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_PROTECTION2), 3);

    npc.EquipItem(axe);
    EXPECT_FALSE(cleaver->HasFlag(ITEM_EQUIPPED));
    EXPECT_FALSE(buckler->HasFlag(ITEM_EQUIPPED));
    EXPECT_EQ(npc.GetSlotVob(NPC_SLOT_SWORD), nullptr);
    EXPECT_EQ(npc.GetSlotVob(NPC_SLOT_SHIELD), nullptr);
    EXPECT_EQ(npc.GetSlotItem(NPC_SLOT_LONGSWORD), axe);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_STRENGTH), 10);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_PROTECTION), 0);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_PROTECTION2), 0);
    EXPECT_EQ(npc.GetGuild(), 7) << "the axe's wearer guild";
    EXPECT_EQ(npc.GetNextFightMode(1, 1), 5);

    npc.EquipItem(axe);
    EXPECT_FALSE(axe->HasFlag(ITEM_EQUIPPED));
    EXPECT_EQ(npc.GetSlotVob(NPC_SLOT_LONGSWORD), nullptr);
    EXPECT_EQ(npc.GetGuild(), 2);
    EXPECT_EQ(npc.GetNextFightMode(9, 1), 1) << "nothing equipped: the fists";

    // Drawn, a melee weapon is not equipped; a ranged one only comes off.
    npc.SetFightMode(1);
    npc.EquipItem(cleaver);
    EXPECT_FALSE(cleaver->HasFlag(ITEM_EQUIPPED));
}
