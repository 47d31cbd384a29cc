// ============================================================================
//  oNpc_Equip_test.cpp - what binding puts on a character: the items its
//  initialiser marked equipped, the fists, a weapon in the hand; and the
//  weapons' slots, effects and modes
// ============================================================================
#include "oNpc.h"
#include "oNpcScriptKit.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <vector>

#include "oItem.h"
#include "oSessionManagers.h"
#include "zTestSupport.h"

namespace {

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
    "instance MAIL(C_ITEM) { mainCategory = ITEM_CAT_ARMOR; flags = 8; wear = 1; protection = 6; protection2 = 2;\n"
    "  material = MAT_METAL; };\n"
    "instance HIDE(C_ITEM) { mainCategory = ITEM_CAT_ARMOR; flags = 8; wear = 1; protection = 3; material = MAT_LEATHER; };\n"
    "instance HOOD(C_ITEM) { mainCategory = ITEM_CAT_ARMOR; flags = 8; wear = 2; protection2 = 1; };\n"
    "instance CROSSBOW(C_ITEM) { mainCategory = ITEM_CAT_RANGED; flags = 1048576; };\n"
    "instance ODDBLADE(C_ITEM) { mainCategory = ITEM_CAT_MELEE; flags = ITEM_ONEHANDED; bonusAttribute[0] = 40;\n"
    "  bonusValue[0] = 9; bonusAttribute[1] = ATR_DEXTERITY; bonusValue[1] = 2; requiredAttribute[0] = 30;\n"
    "  requiredValue[0] = 99; };\n"
    "instance HUGEBLADE(C_ITEM) { mainCategory = ITEM_CAT_MELEE; flags = ITEM_ONEHANDED; bonusAttribute[0] = ATR_STRENGTH;\n"
    "  bonusValue[0] = 2147483647; };\n"
    "instance PLAINBLADE(C_ITEM) { mainCategory = ITEM_CAT_MELEE; flags = 1; };\n"
    "instance ARROWS(C_ITEM) { mainCategory = ITEM_CAT_MUNITION; };\n"
    "instance ARMED(C_NPC) { guild = 2; attribute[ATR_STRENGTH] = 10; attribute[ATR_DEXTERITY] = 10;\n"
    "  EquipItem(self, CLEAVER); EquipItem(self, LONGBOW); EquipItem(self, JERKIN); EquipItem(self, BREAD);\n"
    "  EquipItem(self, HEAVYAXE); EquipItem(self, ARMED); level = 4; };\n"
    "instance BRAWLER(C_NPC) { fightMode = 1; attribute[ATR_DEXTERITY] = 10; };\n"
    "instance PLAIN(C_NPC) { guild = 2; attribute[ATR_STRENGTH] = 10; };\n";

class oCNpcEquipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(oParseWithBuiltins(kit, kEquipScripts, "EQUIP.D"));
        oCItem::InstallKind();                                  // stacks split through the world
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

// Armour is worn without a slot, one piece per wear kind: a second piece of
// the same kind replaces the first, wearing it again takes it off; its
// protections count while worn and its material gives the hit sound.
TEST_F(oCNpcEquipTest, ArmourIsWornOnePiecePerWearKind)
{
    oCNpc npc;
    npc.BindScriptInstance(Index("PLAIN"), 0);
    oCItem* mail = Give(npc, "MAIL");
    oCItem* hide = Give(npc, "HIDE");
    oCItem* hood = Give(npc, "HOOD");
    EXPECT_EQ(npc.GetEquippedArmor(), nullptr);

    npc.EquipItem(mail);
    EXPECT_TRUE(mail->HasFlag(ITEM_EQUIPPED));
    EXPECT_EQ(npc.GetEquippedArmor(), mail);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_PROTECTION), 6);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_PROTECTION2), 2);
    int targetClass = -1, material = -1;
    npc.GetArmorHitKind(targetClass, material, 0);
    EXPECT_EQ(targetClass, 0);
    EXPECT_EQ(material, 2) << "metal";
    npc.GetArmorHitKind(targetClass, material, 5);
    EXPECT_EQ(material, 0) << "a hit above 0";

    npc.EquipItem(hood);
    npc.EquipItem(hide);
    EXPECT_FALSE(mail->HasFlag(ITEM_EQUIPPED)) << "the same wear kind";
    EXPECT_TRUE(hood->HasFlag(ITEM_EQUIPPED)) << "another wear kind stays";
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_PROTECTION), 3);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_PROTECTION2), 1);
    npc.GetArmorHitKind(targetClass, material, 0);
    EXPECT_EQ(material, 1) << "leather";

    EXPECT_EQ(npc.UnequipArmor(), 1);
    EXPECT_EQ(npc.GetEquippedArmor(), nullptr);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_PROTECTION), 0);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_PROTECTION2), 0);
    EXPECT_EQ(npc.UnequipArmor(), 0) << "nothing left to take off";
    EXPECT_EQ(npc.EquipBestArmor(), 1);
    EXPECT_EQ(npc.EquipBestArmor(), 0) << "the best is worn already";
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_PROTECTION), 6) << "the first of the armour list";
}

// Item indices outside the attributes count for nothing, with one warning
// per evaluation; sums beyond the int range stay at its end and the rest is
// restored exactly.
TEST_F(oCNpcEquipTest, StrangeItemNumbersAreIgnoredOrSaturate)
{
    oCNpc npc;
    npc.BindScriptInstance(Index("PLAIN"), 0);
    oCItem* odd = Give(npc, "ODDBLADE");
    oCItem* huge = Give(npc, "HUGEBLADE");
    const int dexterity = npc.GetAttribute(NPC_ATR_DEXTERITY);
    npc.EquipItem(odd);
    EXPECT_TRUE(odd->HasFlag(ITEM_EQUIPPED)) << "a requirement naming no attribute is met";
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_DEXTERITY), dexterity + 2);
    EXPECT_EQ(log.Count("names no attribute"), 2) << "requirements and bonuses, once each";
    npc.EquipItem(odd);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_DEXTERITY), dexterity);

    npc.EquipItem(huge);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_STRENGTH), INT32_MAX);
    npc.EquipItem(huge);
    EXPECT_EQ(npc.GetAttribute(NPC_ATR_STRENGTH), 0) << "saturated on, the whole bonus off";
}

// A wearer's guild goes back only while it is still the item's.
TEST_F(oCNpcEquipTest, TheTrueGuildComesBackOnlyWhileTheWearersHolds)
{
    oCNpc npc;
    npc.BindScriptInstance(Index("PLAIN"), 0);
    oCItem* axe = Give(npc, "GREATAXE");
    npc.EquipItem(axe);
    EXPECT_EQ(npc.GetGuild(), 7);
    npc.block.guild = 9;
    npc.EquipItem(axe);
    EXPECT_EQ(npc.GetGuild(), 9) << "changed meanwhile: kept";
}

// Ranged weapons toggle off even while a weapon is drawn; the mode search
// takes what is equipped and stops after nine steps.
TEST_F(oCNpcEquipTest, RangedTogglingAndTheModeSearch)
{
    oCNpc npc;
    npc.BindScriptInstance(Index("PLAIN"), 0);
    oCItem* bow = Give(npc, "LONGBOW");
    oCItem* crossbow = Give(npc, "CROSSBOW");
    npc.EquipItem(bow);
    EXPECT_EQ(npc.GetNextFightMode(9, 1), 6) << "bow only";
    npc.SetFightMode(6);
    npc.EquipItem(crossbow);
    EXPECT_FALSE(crossbow->HasFlag(ITEM_EQUIPPED)) << "drawn: nothing new";
    npc.EquipItem(bow);
    EXPECT_FALSE(bow->HasFlag(ITEM_EQUIPPED)) << "drawn: taken off";
    npc.SetFightMode(0);

    // A melee weapon of no kind on the belt (put there by hand: equipping
    // gives it no slot) leaves no mode usable.
    oCItem* plain = Give(npc, "PLAINBLADE");
    npc.PutInSlot(NPC_SLOT_SWORD, plain, 1);
    EXPECT_EQ(npc.GetNextFightMode(4, 1), 4) << "nothing usable: the mode given";
    npc.spells = 1ull << 5;
    EXPECT_EQ(npc.GetNextFightMode(4, 1), 9) << "a psi spell";
    npc.spells = 1ull << 1;
    EXPECT_EQ(npc.GetNextFightMode(4, -1), 8) << "a magic spell";
    npc.RemoveFromSlot(NPC_SLOT_SWORD, 0);
}

// A stackable item is made once with the amount, another n times.
TEST_F(oCNpcEquipTest, CreateInvItemsStacksOrRepeats)
{
    oCNpc npc;
    npc.BindScriptInstance(Index("PLAIN"), 0);
    npc.CreateInvItems(Index("ARROWS"), 5);
    npc.CreateInvItems(Index("CLEAVER"), 3);
    ASSERT_EQ(npc.inventory.GetNumItemsTotal(), 4);
    oCItem* arrows = npc.FindInInventoryByInstance(Index("ARROWS"), 5);
    ASSERT_NE(arrows, nullptr);
    EXPECT_EQ(arrows->amount, 5);
    EXPECT_EQ(npc.FindInInventory("CLEAVER", 1), npc.FindInInventoryByInstance(Index("CLEAVER"), 1));
    oCItem* two = npc.RemoveFromInventoryByName("ARROWS", 2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->amount, 2);
    EXPECT_EQ(arrows->amount, 3);
    delete two;
    npc.CreateInvItems(Index("PLAIN"), 1);
    EXPECT_EQ(npc.inventory.GetNumItemsTotal(), 4) << "an NPC instance makes no item";
}

namespace {

// What an NPC carries and wears, by the items' places in GetItemOfAll's
// order: each item's instance and flags, the attributes and guild, and the
// place of the item on each body slot (-1: none or not from the inventory).
std::vector<int> Outfit(oCNpc& npc)
{
    std::vector<int> seen;
    const int total = npc.inventory.GetNumItemsTotal();
    for (int i = 0; i < total; i++) {
        oCItem* item = npc.inventory.GetItemOfAll(i);
        seen.push_back(item ? item->GetInstance() : -1);
        seen.push_back(item ? item->block.flags : 0);
    }
    seen.insert(seen.end(), std::begin(npc.block.attribute), std::end(npc.block.attribute));
    seen.push_back(npc.block.guild);
    for (int slot = 0; slot < NPC_SLOT_COUNT; slot++) {
        const oCItem* held = npc.GetSlotItem(slot);
        int at = -1;
        for (int i = 0; i < total && at < 0; i++)
            if (held && npc.inventory.GetItemOfAll(i) == held)
                at = i;
        seen.push_back(at);
    }
    return seen;
}

// Re-equipping by counting every index from the first list: the walk's
// reference.
void ReequipByIndex(oCNpc& npc)
{
    for (int i = 0; i < npc.inventory.GetNumItemsTotal(); i++) {
        oCItem* item = npc.inventory.GetItemOfAll(i);
        if (!item || !item->HasFlag(ITEM_EQUIPPED))
            continue;
        item->ClearFlag(ITEM_EQUIPPED);
        switch (oCNpc::GetItemCategory(*item)) {
        case 1: npc.EquipMeleeWeapon(item); break;
        case 2: npc.EquipRangedWeapon(item); break;
        case 4: npc.WearItem(item); break;
        default: break;
        }
    }
}

} // namespace

// Generated inventories (weapons, shields, bows, armour of two wear kinds,
// food, munition; some marked equipped; strong and weak wearers): binding's
// re-equip walk puts on what indexing item by item puts on, and the armour
// and weapon searches find the item the first index that fits names.
TEST_F(oCNpcEquipTest, ReequipWalkEquipsWhatIndexingEachItemEquips)
{
    static const char* const kPool[] = {"CLEAVER", "BUCKLER", "GREATAXE", "HEAVYAXE", "LONGBOW", "JERKIN",
                                        "BREAD",   "MAIL",    "HIDE",     "HOOD",     "CROSSBOW", "ODDBLADE",
                                        "PLAINBLADE", "ARROWS"};
    std::mt19937 random(68);
    int compared = 0, equippedSomething = 0;
    for (int round = 0; round < 150; round++) {
        oCNpc walked, indexed;
        walked.BindScriptInstance(Index("PLAIN"), 0);
        indexed.BindScriptInstance(Index("PLAIN"), 0);
        const int strength = random() % 2 ? 100 : 10;
        walked.block.attribute[NPC_ATR_STRENGTH] = indexed.block.attribute[NPC_ATR_STRENGTH] = strength;
        const int count = int(random() % 24);
        for (int n = 0; n < count; n++) {
            const char* name = kPool[random() % std::size(kPool)];
            walked.inventory.Insert(new oCItem(Index(name), 1));
            indexed.inventory.Insert(new oCItem(Index(name), 1));
        }
        const int total = walked.inventory.GetNumItemsTotal();
        ASSERT_EQ(indexed.inventory.GetNumItemsTotal(), total);
        for (int i = 0; i < total; i++)
            if (random() % 3 == 0) {
                walked.inventory.GetItemOfAll(i)->SetFlag(ITEM_EQUIPPED);
                indexed.inventory.GetItemOfAll(i)->SetFlag(ITEM_EQUIPPED);
            }
        ASSERT_EQ(Outfit(walked), Outfit(indexed)) << "round " << round;

        walked.ReequipInventory();
        ReequipByIndex(indexed);
        ASSERT_EQ(Outfit(walked), Outfit(indexed)) << "round " << round;
        equippedSomething += walked.GetEquippedMeleeWeapon() || walked.GetEquippedRangedWeapon() ? 1 : 0;

        // The searches that stop at the first fitting item, against indexing.
        oCItem* firstArmour = nullptr;
        for (int i = 0; i < total && !firstArmour; i++)
            if (oCItem* item = walked.inventory.GetItemOfAll(i); item->HasFlag(ITEM_EQUIPPED) && item->HasFlag(8))
                firstArmour = item;
        EXPECT_EQ(walked.GetEquippedArmor(), firstArmour) << "round " << round;
        int firstWeapon = -1, bestArmour = -1;
        for (int i = 0; i < total; i++) {
            oCItem* item = indexed.inventory.GetItemOfAll(i);
            if (firstWeapon < 0 && oCNpc::GetItemCategory(*item) == 1)
                firstWeapon = i;
            if (bestArmour < 0 && oCNpc::GetItemCategory(*item) == 4 && item->HasFlag(8) && indexed.MeetsRequirements(*item))
                bestArmour = i;
        }
        EXPECT_EQ(walked.EquipFirstWeapon(), firstWeapon >= 0 ? 1 : 0) << "round " << round;
        if (firstWeapon >= 0)
            indexed.EquipMeleeWeapon(indexed.inventory.GetItemOfAll(firstWeapon));
        ASSERT_EQ(Outfit(walked), Outfit(indexed)) << "round " << round << ": the first weapon";
        int wore = 0;
        if (oCItem* best = bestArmour >= 0 ? indexed.inventory.GetItemOfAll(bestArmour) : nullptr;
            best && !best->HasFlag(ITEM_EQUIPPED)) {
            indexed.WearItem(best);
            wore = best->HasFlag(ITEM_EQUIPPED) ? 1 : 0;
        }
        EXPECT_EQ(walked.EquipBestArmor(), wore) << "round " << round;
        ASSERT_EQ(Outfit(walked), Outfit(indexed)) << "round " << round << ": the best armour";
        compared++;
    }
    EXPECT_EQ(compared, 150);
    EXPECT_GT(equippedSomething, 50) << "the generated marks put weapons on";
}
