// ============================================================================
//  oGame_Externals_Npc_test.cpp - the built-ins that ask and change an NPC,
//  called from scripts through the real parser: news, attitudes, fight
//  modes, talents and spells, the inventory, weapons, way points and the
//  special states, and what they do with missing or mismatched objects
// ============================================================================
#include "oItem.h"
#include "oNpc.h"
#include "oNpcScriptKit.h"
#include "oSessionManagers.h"
#include "oSpellLooksKit.h"
#include "zParser_Symbol.h"
#include "zTestSupport.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each function wraps one or a few built-ins so that the tests can pass arguments and read
// answers. Equipped and Readied pack several yes-or-no answers into decimal digits, and the
// functions that fetch an object or a name leave it in the globals item and text, where C++ reads
// it.
const char kScripts[] = R"(
instance SWORD(C_ITEM) { mainCategory = ITEM_CAT_MELEE; flags = ITEM_SWORD; };
instance BOW(C_ITEM) { mainCategory = ITEM_CAT_RANGED; flags = ITEM_BOW; };
instance ARROW(C_ITEM) { mainCategory = ITEM_CAT_MUNITION; };
instance Spell_Fireball(C_SPELL) { stepTime = 10; spellCategory = 2; };
class C_PERCEPTION { var int priority[22]; };
instance PERC_DEFAULT(C_PERCEPTION) { priority[0] = 2; };
var string text;

func void Remember(var int id) { Npc_MemoryEntry(self, 0, other, id, victim); };
func void RememberGuild(var int id) { Npc_MemoryEntryGuild(self, 1, other, id, victim); };
func void Perceive(var string name) { Npc_SetPerception(self, name); };
func int GuildAttitude() { return Npc_GetGuildAttitude(self, other); };
func int Annoyed() { return Npc_IsAnnoyed(self); };
func int Furious() { return Npc_IsFurious(self); };
func int NearFriendlyPC() { return PC_IsNearFriendlyPC(self, other); };
func void ChangeGuilds() {
    Npc_IncreaseGuildAttitude(self, 1); Npc_DecreaseGuildAttitude(self, 1);
    Npc_IncreaseCampAttitude(self, 1); Npc_DecreaseCampAttitude(self, 1);
};
func void SetTempAttitude(var int value) { Npc_SetTempAttitude(self, value); };
func int Attitude() { return Npc_GetAttitude(self, other); };
func int TrueGuild() { return Npc_GetTrueGuild(self); };
func int IsPlayer() { return Npc_IsPlayer(self); };
func int IsNear() { return Npc_IsNear(self, other); };
func int Detected() { return Npc_HasDetectedNpc(self, other); };
func int InFightMode(var int category) { return Npc_IsInFightMode(self, category); };
func void LearnTalent(var int mask) { Npc_LearnTalent(self, mask); };
func int HasTalent(var int mask) { return Npc_HasTalent(self, mask); };
func void LearnFightTalent(var int mask) { Npc_LearnFightTalent(self, mask); };
func int HasFightTalent(var int mask) { return Npc_HasFightTalent(self, mask); };
func void LearnSpell(var int id) { Npc_LearnSpell(self, id); };
func int ActiveSpell() { return Npc_GetActiveSpell(self); };
func int ActiveSpellCat() { return Npc_GetActiveSpellCat(self); };
func int HasItem(var int instance) { return NpcHasItem(self, instance); };
func void CreateItem(var int instance) { CreateInvItem(self, instance); };
func void CreateItems(var int instance, var int count) { CreateInvItems(self, instance, count); };
func void Equip(var int instance) { EquipItem(self, instance); };
func void Give() { Npc_GiveItem(self, item, other); };
func int Equipped() {
    return Npc_HasEquippedWeapon(self) * 1000 + Npc_HasEquippedMeleeWeapon(self) * 100
         + Npc_HasEquippedRangedWeapon(self) * 10 + Npc_HasEquippedArmor(self);
};
func int Readied() {
    return Npc_HasReadiedWeapon(self) * 100 + Npc_HasReadiedMeleeWeapon(self) * 10 + Npc_HasReadiedRangedWeapon(self);
};
func void GetReadied() { item = Npc_GetReadiedWeapon(self); };
func void GetMelee() { item = Npc_GetEquippedMeleeWeapon(self); };
func void GetRanged() { item = Npc_GetEquippedRangedWeapon(self); };
func void GetArmor() { item = Npc_GetEquippedArmor(self); };
func void FistMode() { Npc_SetToFistMode(self); };
func void FightMode(var int instance) { Npc_SetToFightMode(self, instance); };
func void NearestWP() { text = Npc_GetNearestWP(self); };
func void NextWP() { text = Npc_GetNextWP(self); };
func void TeleportPos() { Npc_SetTeleportPos(self); };
func void Drunk(var int seconds) { Npc_SetToDrunk(self, seconds); };
func void Mad(var int seconds) { Npc_SetToMad(self, seconds); };
func void EnableReactions() { Npc_EnableReactions(self); };
func void WarnFriends() { Npc_WarnFriends(self, other); };
func int CallGobbo() { return Npc_CanTrollCallGobbo(self); };
func void DisableReactions() { Npc_DisableReactions(self); };
)";

// A session whose news service the news built-ins reach.
class oCNewsTestWorld : public oCNpcTestWorld {
public:
    oCNewsSystem*   GetNewsSystem() override { return &news; }
    oCNewsSystem    news;
};

// Every test starts with three NPCs bound to SELF, OTHER and VICTIM and a loaded world that none
// of them has entered. A test that needs a place in the world must enable the NPC and disable it
// again.
class oGameExternalsNpcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oCItem::InstallKind();
        ASSERT_TRUE(oParseWithBuiltins(kit, kScripts, "NPCBUILTINS.D"));
        kit.world.LoadWorld("no world here", 0);                 // the session's game world
        Bind("SELF", &npc);
        Bind("OTHER", &other);
        Bind("VICTIM", &victim);
    }

    // Passes any arguments on to the script function and copies its int answer before the next
    // call can change it. Instances are passed as symbol indices from Index(), since the scripts
    // take them as ints.
    template <class... T>
    int Call(const char* name, const T&... args)
    {
        const int index = kit.parser.GetIndex(name);
        EXPECT_GE(index, 0) << name;
        return *zCScriptParser::CallScriptFunction(&kit.parser, index, args...);
    }
    // Binding null makes the name a missing object, which the built-ins treat differently from a
    // bound object of the wrong kind.
    void Bind(const char* instance, void* object) { kit.parser.SetInstanceByName(instance, object); }
    int Index(const char* name) { return kit.parser.GetIndex(name); }
    zTEXT Text()
    {
        zTEXT value;
        kit.parser.GetSymbolByName("TEXT")->GetValue(value);
        return value;
    }
    // What the last getter assigned to item, or what a test bound there. Null means the getter
    // found nothing, so the getters can be checked without knowing the object's type.
    void* BoundItem() { return kit.parser.GetSymbolByName("ITEM")->GetInstanceObject(); }
    // Counted before and after a call, this shows whether a built-in that had to fail still made
    // an item in the world.
    int GameVobs() { return kit.world.GetVobList().GetNumInArray(); }

    // The NPC's items of an instance: their number and their amounts' sum.
    std::pair<int, int> Holding(oCNpc& who, const char* instance)
    {
        // Two numbers are needed to tell stacks from single objects: four swords give (4, 4),
        // while eight arrows in one stack give (1, 8).
        std::pair<int, int> held{ 0, 0 };
        for (int i = 0; i < who.inventory.GetNumItemsTotal(); i++)
            if (who.inventory.GetItemOfAll(i)->GetInstance() == Index(instance)) {
                held.first++;
                held.second += who.inventory.GetItemOfAll(i)->amount;
            }
        return held;
    }
    // Null when the NPC holds none. The pointer belongs to the inventory, and a later insert may
    // merge stacks, so it should be fetched again after changes.
    oCItem* First(oCNpc& who, const char* instance) { return who.inventory.IsIn(Index(instance), 1); }

    oCNewsTestWorld kit;
    oCNpc npc, other, victim;
    zCLogRecorder log;
};

TEST_F(oGameExternalsNpcTest, NewsGoIntoTheWitnessesMemoryWithTheirGuildMark)
{
    // The two script functions differ in the mark passed as second argument, 0 or 1. That mark
    // ends up both as guildNews and as spreadBlocked, so news for the guild is also news that does
    // not spread.
    Call("Remember", 7);
    Call("RememberGuild", 8);
    ASSERT_EQ(npc.knownNews.GetCount(), 2);
    const oCNews* news = npc.knownNews.SearchNews(7, &other, &victim);
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->guildNews, 0);
    EXPECT_EQ(news->spreadBlocked, 0);
    news = npc.knownNews.SearchNews(8, &other, &victim);
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->guildNews, 1);
    EXPECT_EQ(news->spreadBlocked, 1);

    // Unbound, not dead: the entry is dropped as a whole instead of being stored without its
    // victim, so the count stays at 2.
    Bind("VICTIM", nullptr);
    Call("Remember", 9);
    EXPECT_EQ(npc.knownNews.GetCount(), 2) << "a missing victim: no news";
}

TEST_F(oGameExternalsNpcTest, APerceptionSetFallsBackToTheDefault)
{
    // No perception instance has this name, so the values come from PERC_DEFAULT, whose first
    // priority the scripts set to 2.
    Call("Perceive", zTEXT("NOSUCHSTATE"));
    EXPECT_EQ(npc.stateMachine.percPriority[0], 2);
}

TEST_F(oGameExternalsNpcTest, TheFixedAnswersHoldForEveryNpc)
{
    // The attitude and the two guilds are set to values that would show in the answers if the
    // built-ins looked at them, and hostile would visibly move if one of the changers did
    // anything.
    npc.SetAttitude(NPC_ATT_HOSTILE);
    npc.trueGuild = 3;
    other.trueGuild = 14;
    EXPECT_EQ(Call("GuildAttitude"), 2);
    EXPECT_EQ(Call("Annoyed"), 1) << "a calm NPC";
    EXPECT_EQ(Call("Furious"), 1);
    EXPECT_EQ(Call("NearFriendlyPC"), 0);
    Call("ChangeGuilds");
    EXPECT_EQ(npc.attitude, NPC_ATT_HOSTILE) << "the guild and camp changers change nothing";
    EXPECT_EQ(Call("TrueGuild"), 3);
}

TEST_F(oGameExternalsNpcTest, AttitudesRelationsAndThePlayer)
{
    EXPECT_EQ(Call("IsPlayer"), 0);
    kit.parser.SetInstanceByName("OTHER", &npc);
    npc.SetAsPlayer();
    EXPECT_EQ(Call("IsPlayer"), 1);
    Call("SetTempAttitude", 9);
    EXPECT_EQ(npc.tmpAttitude, NPC_ATT_MAX) << "clamped";
    // The roles are swapped: other now asks about npc, which has just become the player. Toward
    // the player the temporary attitude counts, which is why only that one is set.
    Bind("SELF", &other);
    Bind("OTHER", &npc);
    other.SetTmpAttitude(NPC_ATT_FRIENDLY);
    EXPECT_EQ(Call("Attitude"), NPC_ATT_FRIENDLY) << "toward the player: the temporary one";
    EXPECT_EQ(Call("Detected"), 0) << "nothing detected yet";

    // Near means less than 500 units. 499 along x passes, while (300 0 400) lies at exactly 500,
    // the root of 90000 + 160000, and no longer counts.
    npc.SetWorldPosition(zVEC3(0, 0, 0));
    other.SetWorldPosition(zVEC3(499.0f, 0, 0));
    EXPECT_EQ(Call("IsNear"), 1);
    other.SetWorldPosition(zVEC3(300.0f, 0, 400.0f));
    EXPECT_EQ(Call("IsNear"), 0) << "500 units is not near";
}

// The warner is the player, so that attitudes toward it are the temporary ones.
TEST_F(oGameExternalsNpcTest, OnlyFriendsAWarningOutranksWhirlRoundTowardTheEnemy)
{
    oCNpc calm, busy, stranger;
    npc.SetAsPlayer();
    // Each NPC differs from calm in one respect: busy is already occupied with a perception of
    // priority 5, which the warning's 5 does not outrank, and stranger is neutral instead of
    // friendly.
    for (oCNpc* near : { &calm, &busy, &stranger }) {
        near->SetTmpAttitude(near == &stranger ? NPC_ATT_NEUTRAL : NPC_ATT_FRIENDLY);
        near->stateMachine.percPriority[4] = 5;
    }
    busy.stateMachine.percCurrent = 5;
    // The enemy and the warner are in the list too, so the test also shows that neither of them is
    // warned.
    npc.vobList = { &other, &calm, &busy, &stranger, &npc };
    Call("WarnFriends");
    // Fatal checks, because the lines below read through the manager and take its first command.
    ASSERT_NE(calm.npcManager, nullptr);
    ASSERT_EQ(calm.npcManager->GetNumCommands(), 1);
    const auto* whirl = static_cast<oCAI_NpcCommand*>(calm.npcManager->GetCommand(0));
    EXPECT_EQ(whirl->commandType, AIT_WHIRLAROUND);
    // The friend turns toward the enemy the warning is about, not toward the NPC that gave it.
    EXPECT_EQ(whirl->GetTargetVob(), &other);
    for (oCNpc* quiet : { &busy, &stranger, &other, &npc })
        EXPECT_TRUE(!quiet->npcManager || quiet->npcManager->GetNumCommands() == 0);
}

TEST_F(oGameExternalsNpcTest, ATrollWithNothingQueuedFollowsTheFirstFreeLivingGobbo)
{
    oCNpc dead, taken, gobbo, later;
    for (oCNpc* g : { &dead, &taken, &gobbo, &later }) {
        g->trueGuild = 19;
        g->block.attribute[NPC_ATR_HITPOINTS] = 10;
    }
    dead.block.attribute[NPC_ATR_HITPOINTS] = 0;
    taken.hasFollower = 1;
    // The order matters, since the first fitting gobbo is taken: other is none, dead has no hit
    // points, taken has a follower already. later would fit too and shows that the search stops at
    // gobbo.
    npc.vobList = { &other, &dead, &taken, &gobbo, &later };
    EXPECT_EQ(Call("CallGobbo"), 0) << "no troll";
    npc.trueGuild = 20;
    EXPECT_EQ(Call("CallGobbo"), 1);
    EXPECT_EQ(npc.leader, &gobbo);
    EXPECT_EQ(std::count(gobbo.followers.begin(), gobbo.followers.end(), &npc), 1);
    // A troll that already has its gobbo gets the same answer again, but must not enter the list
    // of followers a second time.
    EXPECT_EQ(Call("CallGobbo"), 1);
    EXPECT_EQ(std::distance(gobbo.followers.begin(), gobbo.followers.end()), 1) << "joined once";

    oCNpc busy;
    busy.trueGuild = 20;
    busy.vobList = { &later };
    // A free living gobbo is in sight, so the queued wait is the only reason left for the answer
    // 0.
    busy.CreateNpcManager()->QueueWait(1.0f);
    Bind("SELF", &busy);
    EXPECT_EQ(Call("CallGobbo"), 0) << "something queued";
    EXPECT_EQ(busy.leader, nullptr);
}

TEST_F(oGameExternalsNpcTest, FightModesMatchTheirCategories)
{
    const int categories[] = { 0, 1, 2, 3, 6, 8, -1 };
    // Indexed by fight mode: modes 2 to 5 all answer to category 2, 6 and 7 to category 6, 8 and 9
    // to category 8. The categories 3 and -1 match no mode and must give 0 throughout.
    const int matching[10] = { 0, 1, 2, 2, 2, 2, 6, 6, 8, 8 };     // the category of each mode
    for (int mode = 0; mode <= 9; mode++) {
        // Written straight into the block, so that each mode can be tried without the weapon or
        // spell it would need.
        npc.block.fightMode = mode;
        for (int category : categories)
            EXPECT_EQ(Call("InFightMode", category), category == matching[mode] ? 1 : 0)
                << "mode " << mode << " category " << category;
    }
    // The loop left mode 9 behind, so the 1 checked below can only come from this call.
    Call("FistMode");
    EXPECT_EQ(npc.block.fightMode, 1);
}

// A fight talent is the NPC's own learning: the player hears its jingle.
TEST_F(oGameExternalsNpcTest, TalentsAreLearntBitByBit)
{
    // 0x5 sets the bits 0x1 and 0x4. Asking for 0x4 succeeds, 0x2 fails, and 0x6 succeeds because
    // one shared bit is enough.
    Call("LearnTalent", 0x5);
    EXPECT_EQ(Call("HasTalent", 0x4), 1);
    EXPECT_EQ(Call("HasTalent", 0x2), 0);
    EXPECT_EQ(Call("HasTalent", 0x6), 1) << "any bit";
    oCJingleRecorder music;
    zCMusicSystem* previous = zmusic;
    // The global music system is swapped for the recorder and must be put back before the recorder
    // goes out of scope at the end of the test.
    zmusic = &music;
    Call("LearnFightTalent", 0x10);
    EXPECT_EQ(Call("HasFightTalent", 0x10), 1);
    EXPECT_EQ(npc.block.talents, 0x5) << "the fight talents are apart";
    EXPECT_TRUE(music.jingles.empty()) << "not the player";
    oCNpc::player = &npc;
    // The bits add up: 0x10 from the call before and 0x200 from this one give 0x210. The jingle
    // list was empty until now, so its single entry belongs to this call.
    Call("LearnFightTalent", 0x200);
    EXPECT_EQ(npc.block.fightTalents, 0x210);
    EXPECT_EQ(music.jingles, std::vector<std::string>{ "JINGLELEARNTALENT" }) << "the player hears what it learnt";
    oCNpc::player = nullptr;
    zmusic = previous;
}

TEST_F(oGameExternalsNpcTest, ASpellIsLearntOnceAndOnlyByItsBit)
{
    oCBareSpellLooks looks;
    Call("LearnSpell", 1);
    // Learning spell 1 sets bit 1, which is 0x2, and learning it again changes nothing.
    Call("LearnSpell", 1);
    EXPECT_EQ(npc.spells, uint64_t(0x2));
    // The mask has 64 bits, so ids run from 0 to 63. Shifting by 64 or by -1 is undefined in C++,
    // which is why such ids have to be turned away before the shift.
    Call("LearnSpell", 64);
    Call("LearnSpell", -1);
    EXPECT_EQ(npc.spells, uint64_t(0x2)) << "ids outside the mask name no spell";
}

TEST_F(oGameExternalsNpcTest, TheActiveSpellIsTheSelectedOneInTheMagicModes)
{
    oCBareSpellLooks looks;
    // Two spells are learnt so that the two magic modes can be told apart: mode 8 gives 5 and mode
    // 9 gives 13. Outside these modes the answer is -1, since 0 is itself a valid id and category.
    Call("LearnSpell", 5);
    Call("LearnSpell", 13);
    npc.SetFightMode(1);
    EXPECT_EQ(Call("ActiveSpell"), -1);
    EXPECT_EQ(Call("ActiveSpellCat"), -1);
    npc.SetFightMode(8);
    EXPECT_EQ(Call("ActiveSpell"), 5);
    EXPECT_EQ(Call("ActiveSpellCat"), 0) << "from the spell's script data";
    npc.SetFightMode(9);
    EXPECT_EQ(Call("ActiveSpell"), 13);
    Bind("SELF", &other);
    // The mode is set without SetFightMode, so other is in a magic mode without having learnt a
    // spell, and the answer has to be -1 instead of a read through a missing book.
    other.block.fightMode = 8;
    EXPECT_EQ(Call("ActiveSpell"), -1) << "no book";
}

// Each inserted object may be merged into a stack and freed by the insert:
// the built-ins never touch it afterwards.
TEST_F(oGameExternalsNpcTest, InventoryItemsAreMadeOnceStackedOrOneByOne)
{
    // The rows build on each other in one inventory. A count of 0 still makes one sword, and three
    // more give four objects. Arrows stack: a count of 0 leaves an object of amount 0, then 5
    // makes it 5 and 3 makes it 8, always in one object.
    const struct {
        const char* instance;
        int count;
        std::pair<int, int> held;                              // objects, amount
    } cases[] = {
        { "SWORD", 0, { 1, 1 } },
        { "SWORD", 3, { 4, 4 } },
        { "ARROW", 0, { 1, 0 } },
        { "ARROW", 5, { 1, 5 } },
        { "ARROW", 3, { 1, 8 } },
    };
    for (const auto& c : cases) {
        Call("CreateItems", Index(c.instance), c.count);
        EXPECT_EQ(Holding(npc, c.instance), c.held) << c.instance << " " << c.count;
    }
    Call("CreateItem", Index("ARROW"));
    EXPECT_EQ(Holding(npc, "ARROW"), std::make_pair(1, 9));
    EXPECT_EQ(Call("HasItem", Index("BOW")), 0);
    Call("CreateItem", Index("BOW"));
    EXPECT_EQ(Call("HasItem", Index("BOW")), 1);
    EXPECT_TRUE(First(npc, "BOW")->IsInInventory());

    Call("Equip", Index("ARROW"));
    EXPECT_EQ(Holding(npc, "ARROW"), std::make_pair(1, 10)) << "an equipped stackable joins the stack";
    // An instance that is no item is refused with a warning that names the built-in and the
    // symbol, and no object is made for it.
    Call("Equip", Index("PERC_DEFAULT"));
    EXPECT_TRUE(log.Contains("U:Skript: EquipItem: PERC_DEFAULT is no item"));
    Call("CreateItems", Index("OTHER"), 2);
    EXPECT_TRUE(log.Contains("U:Skript: CreateInvItems: OTHER is no item"));
    // Four swords, one stack of arrows and one bow. The two refused instances added nothing.
    EXPECT_EQ(npc.inventory.GetNumItemsTotal(), 6);
}

TEST_F(oGameExternalsNpcTest, GivingMovesOneItemOfTheInstance)
{
    Call("CreateItems", Index("ARROW"), 3);
    Call("Equip", Index("SWORD"));
    // Puts the sword into use as the equipped melee weapon. The gift below then has to take it off
    // first, or npc would keep pointing at an item that other holds.
    npc.ReequipInventory();
    oCItem* sword = First(npc, "SWORD");
    ASSERT_EQ(npc.GetEquippedMeleeWeapon(), sword);

    Bind("ITEM", sword);
    Call("Give");
    EXPECT_EQ(Holding(npc, "SWORD").first, 0);
    EXPECT_EQ(First(other, "SWORD"), sword);
    EXPECT_EQ(npc.GetEquippedMeleeWeapon(), nullptr) << "taken off before it left";
    EXPECT_FALSE(sword->HasFlag(ITEM_EQUIPPED));

    // ITEM is still bound to the sword, which other holds by now. The item to give is searched in
    // the giver's inventory by instance, so nothing is found and nothing moves.
    Call("Give");
    EXPECT_EQ(First(other, "SWORD"), sword) << "the giver holds none: nothing";
    EXPECT_EQ(Holding(other, "SWORD").first, 1);

    // From a stack of three only one leaves: npc keeps a stack of 2 and other gets an object of
    // amount 1, whereas the single sword moved as the very same object.
    Bind("ITEM", First(npc, "ARROW"));
    Call("Give");
    EXPECT_EQ(Holding(npc, "ARROW"), std::make_pair(1, 2));
    EXPECT_EQ(Holding(other, "ARROW"), std::make_pair(1, 1));

    Bind("ITEM", &victim);
    Call("Give");
    EXPECT_EQ(Holding(npc, "ARROW"), std::make_pair(1, 2)) << "an NPC where the item is meant";
    EXPECT_FALSE(log.Contains("GetInstance failure.")) << "the item is of any kind";
}

TEST_F(oGameExternalsNpcTest, WeaponsEquippedAndReadied)
{
    EXPECT_EQ(Call("Equipped"), 0);
    EXPECT_EQ(Call("Readied"), 0);
    Call("Equip", Index("BOW"));
    npc.ReequipInventory();
    // Digit by digit: a weapon is equipped (1000), no melee weapon (0), a ranged one (10), no
    // armour (0).
    EXPECT_EQ(Call("Equipped"), 1010);
    Call("GetRanged");
    EXPECT_EQ(BoundItem(), First(npc, "BOW"));
    Call("GetMelee");
    EXPECT_EQ(BoundItem(), nullptr);
    Call("GetArmor");
    EXPECT_EQ(BoundItem(), nullptr) << "armour is never worn";

    // npc holds no sword yet, so the built-in makes one and puts it into the right hand.
    Call("FightMode", Index("SWORD"));
    oCItem* sword = First(npc, "SWORD");
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(npc.GetSlotItem(NPC_SLOT_RIGHTHAND), sword);
    // Whether a weapon is readied depends on the fight mode as well as the hand. With mode 2 the
    // answer is 110: a weapon, a melee one, no ranged one. With mode 0 further down it is 0,
    // although nothing takes the sword out of the hand.
    npc.block.fightMode = 2;
    EXPECT_EQ(Call("Readied"), 110);
    Call("GetReadied");
    EXPECT_EQ(BoundItem(), sword);
    npc.block.fightMode = 0;
    EXPECT_EQ(Call("Readied"), 0);
}

TEST_F(oGameExternalsNpcTest, WayPointsAreTheNearestTwoByTheirFlatDistance)
{
    Call("NearestWP");
    EXPECT_EQ(Text(), "") << "outside a world";
    zCWayNet* net = kit.world.GetWayNet();
    const struct { const char* name; zVEC3 at; } points[] = {
        { "WP_GATE", zVEC3(100, 0, 0) }, { "WP_HALL", zVEC3(0, 900, 40) }, { "WP_FAR", zVEC3(1000, 0, 1000) } };
    // Each way point is a vob in the world plus a node in the net. The node takes its data from
    // the vob, so name and position must be set before InitFromVob.
    for (const auto& p : points) {
        auto* vob = new zCVobWaypoint;
        vob->SetName(p.name);
        vob->SetWorldPosition(p.at);
        kit.world.InsertVob(vob);
        auto* node = new zCWayNode;
        node->InitFromVob(vob);
        net->AddWayNode(node);
    }
    // At the origin the flat distances are 40 for WP_HALL, whose height of 900 is left out, 100
    // for WP_GATE and about 1414 for WP_FAR. The nearest is therefore the hall and the next one
    // the gate.
    npc.Enable(0, 0, 0, nullptr, &kit.world);
    Call("NearestWP");
    EXPECT_EQ(Text(), "WP_HALL") << "the height does not count";
    Call("NextWP");
    EXPECT_EQ(Text(), "WP_GATE");
    npc.SetWorldPosition(zVEC3(900, 0, 900));
    Call("NearestWP");
    EXPECT_EQ(Text(), "WP_FAR");
    // The text still holds WP_FAR from the call before, so an empty result shows that it was
    // overwritten and not just left alone.
    npc.Disable();
    Call("NearestWP");
    EXPECT_EQ(Text(), "") << "emptied before each call";
}

TEST_F(oGameExternalsNpcTest, SpecialStatesAndReactions)
{
    npc.SetWorldPosition(zVEC3(10, 20, 30));
    Call("TeleportPos");
    EXPECT_EQ(npc.canTeleport, 1);
    // The index 1 is the height, 20 of (10 20 30), so the stored target is the position of the NPC
    // at the time of the call.
    EXPECT_EQ(npc.targetTeleport[1], 20.0f);
    Call("Drunk", 3);
    EXPECT_EQ(npc.drunkTime, 3000);
    Call("Mad", 2);
    EXPECT_EQ(npc.madTime, 2000);
    // The seconds are multiplied by 1000, which overflows an int for this value. A wrapped product
    // could turn negative and end the state at once, so the result has to stay positive.
    Call("Drunk", INT32_MAX);
    EXPECT_GT(npc.drunkTime, 0) << "a long time stays long";

    npc.block.senses = 7;
    // Switching the reactions off clears all the senses and puts the state machine into the
    // cutscene state. Switching them on again has to lead back out of that state.
    Call("DisableReactions");
    EXPECT_EQ(npc.block.senses, 0);
    EXPECT_EQ(npc.GetProgramState(), oCNpcStateMachine::NPC_AISTATE_CUTSCENE);
    Call("EnableReactions");
    EXPECT_EQ(npc.GetProgramState(), oCNpcStateMachine::NPC_AISTATE_NONE);
}

TEST_F(oGameExternalsNpcTest, AnItemForAnNpcFailsAndMissingNpcsGiveTheDefaults)
{
    oCItem sword(Index("SWORD"), 1);
    Bind("SELF", &sword);
    EXPECT_EQ(Call("IsPlayer"), 0);
    EXPECT_TRUE(log.Contains("GetInstance failure."));
    log.Clear();
    // Taken before the call, because the built-in makes the sword itself and must find out that
    // the NPC is unusable before it does so.
    const int vobs = GameVobs();
    Call("FightMode", Index("SWORD"));
    EXPECT_TRUE(log.Contains("GetInstance failure."));
    EXPECT_EQ(GameVobs(), vobs) << "no item made for a missing NPC";
    EXPECT_EQ(Call("Annoyed"), 0) << "any kind: an item is no NPC, silently";

    Bind("SELF", nullptr);
    // Removes the messages of the mismatched calls above, so that the last check speaks only for
    // the unbound names.
    log.Clear();
    EXPECT_EQ(Call("TrueGuild"), 0);
    EXPECT_EQ(Call("Annoyed"), 0);
    Bind("ITEM", &sword);
    Call("GetReadied");
    EXPECT_EQ(BoundItem(), nullptr);
    // A known old value, so that the empty text afterwards proves that the answer was written even
    // without an NPC.
    kit.parser.GetSymbolByName("TEXT")->SetValue(zTEXT("old"));
    Call("NearestWP");
    EXPECT_EQ(Text(), "");
    Call("CreateItems", Index("SWORD"), 2);
    Call("Give");
    EXPECT_EQ(GameVobs(), vobs);
    EXPECT_FALSE(log.Contains("GetInstance failure.")) << "unbound is missing, not mismatched";
}

} // namespace
