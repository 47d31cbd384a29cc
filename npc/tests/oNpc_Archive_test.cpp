// ============================================================================
//  oNpc_Archive_test.cpp - characters in world files and savegames: what a
//  world file keeps, the savegame's entries and their order, state machines,
//  enemies, the player and queues brought back, a world of 200 characters
//  round trip, and damaged entries
// ============================================================================
#include "oNpc.h"
#include "oNpcSaveKit.h"

#include "zDisk_File.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Reads in binary mode, so line ends and raw bytes reach the comparisons unchanged. A file that
// cannot be opened gives an empty string and no error, so a test that reads one fails later, at
// its first search or comparison.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the file is complete when the
// function returns and can be loaded at once. An existing file is replaced.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Compares with a golden file, or writes it with SKARBEL_WRITE_GOLDEN=1.
void ExpectGolden(const std::string& text, const char* name)
{
    const std::string path = std::string(SKARBEL_NPC_GOLDEN_DIR) + "/" + name;
    // Only the presence of the variable counts: set to 0 it still writes. A run that writes
    // compares nothing, so a golden has to be checked by a second run without the variable.
    if (getenv("SKARBEL_WRITE_GOLDEN")) {
        WriteFile(path, text);
        return;
    }
    EXPECT_EQ(text, ReadFile(path)) << name;
}

// The text from the first line holding `from` up to (not including) the first
// later line holding `to`.
std::string Between(const std::string& text, const std::string& from, const std::string& to)
{
    // The search for `to` starts from.size() characters after the start of the line, not after the
    // match. If `to` also stands later in that first line, the result is empty, so callers pick a
    // `to` that first occurs on a later line.
    size_t at = text.find(from);
    if (at == std::string::npos)
        return std::string();
    // On the very first line rfind finds no newline and returns npos; adding 1 wraps to 0, which
    // is the start of the text, so that case needs no branch.
    at = text.rfind('\n', at) + 1;
    const size_t end = text.find(to, at + from.size());
    // Without a later `to` the rest of the text is returned. Otherwise the cut lies at the start
    // of the line holding it: with at = 10, `to` found at 57 and the newline before it at 49, the
    // length is 49 + 1 - 10 = 40.
    return text.substr(at, end == std::string::npos ? std::string::npos : text.rfind('\n', end) + 1 - at);
}

bool Asleep(const zCVob* vob)
{
    return vob->sleepMode == zVOB_SLEEPING;
}

// Every vob of the tree, depth first.
std::vector<zCVob*> Vobs(zCWorld& world)
{
    std::vector<zCVob*> vobs;
    // An explicit stack replaces recursion. Children are pushed first to last and popped last to
    // first, so siblings come out in reverse order. Dump depends on this order: two dumps agree
    // only if the trees also hold their children in the same order.
    std::vector<zCVobTreeNode*> stack{&world.GetGlobalVobTree()};
    while (!stack.empty()) {
        zCVobTreeNode* node = stack.back();
        stack.pop_back();
        // A node may carry no vob; it is left out of the result, but its children are still
        // walked.
        if (node->GetVob())
            vobs.push_back(node->GetVob());
        for (zCVobTreeNode* child = node->GetFirstChild(); child; child = child->GetNextChild())
            stack.push_back(child);
    }
    return vobs;
}

// The tree as text: each vob's class, name and place; a character's instance,
// attributes, state, enemy, inventory, slots and queue besides.
std::string Dump(zCWorld& world)
{
    // Numbers go out with the stream's default of six significant digits, so smaller differences
    // in a position do not show. Objects are named, never printed as pointers, because a loaded
    // world holds new objects at other addresses.
    std::ostringstream out;
    for (zCVob* vob : Vobs(world)) {
        const zVEC3 at = vob->GetWorldPosition();
        out << vob->GetClassDef()->GetClassName() << " " << vob->GetName() << " " << at.x << " " << at.y << " "
            << at.z << " sleep " << vob->sleepMode;
        if (auto* npc = dynamic_cast<oCNpc*>(vob)) {
            out << " " << npc->GetInstanceName() << " state " << npc->stateMachine.stateName << " "
                << npc->stateMachine.scriptPhase << " enemy " << (npc->enemy ? npc->enemy->GetInstanceName() : "-")
                << " items " << npc->inventory.GetNumItemsTotal();
            for (int i = 0; i < NPC_ATR_COUNT; ++i)
                out << " " << npc->block.attribute[i];
            for (const oSNpcSlot& slot : npc->bodySlots)
                out << " slot " << slot.used << (slot.vob ? slot.vob->GetName() : "");
            if (npc->npcManager)
                for (int i = 0; i < npc->npcManager->GetNumCommands(); ++i) {
                    auto* command = static_cast<oCAI_NpcCommand*>(npc->npcManager->GetCommand(i));
                    out << " cmd " << command->GetID() << ":" << command->commandType << ":" << command->name;
                }
        }
        out << "\n";
    }
    return out.str();
}

// The archive's text without its header's date line.
std::string WithoutDate(std::string text)
{
    // The leading newline ties the match to the start of a line, so the word inside a value is not
    // hit. The erase begins after that newline and stops before the next one, which leaves an
    // empty line in place of the date.
    const size_t at = text.find("\ndate ");
    if (at != std::string::npos)
        text.erase(at + 1, text.find('\n', at + 1) - at);
    return text;
}

// The queue as text: per command its id, type, name and arguments.
std::string Queue(oCNpc* npc)
{
    // The fields are id:type:name:value1:intArg1:flag, and a character without a manager gives an
    // empty string. Two queues compare equal only when order and ids agree too.
    std::ostringstream out;
    for (int i = 0; npc->npcManager && i < npc->npcManager->GetNumCommands(); ++i) {
        auto* c = static_cast<oCAI_NpcCommand*>(npc->npcManager->GetCommand(i));
        out << c->GetID() << ":" << c->commandType << ":" << c->name << ":" << c->value1.f << ":" << c->intArg1
            << ":" << c->flag << " ";
    }
    return out.str();
}

class oCNpcArchiveTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(save.ok);
        zCVob::ResetNextFreeVobID();                            // the golden's vob id
    }
    // The vobs go while the world and its scripts, held by `save`, still exist. The NPC list and
    // the player pointer are static and would reach into the next test, so the statics are reset
    // after the characters are gone.
    void TearDown() override
    {
        kit().world.DeleteVobs(nullptr);
        oCNpc::ResetStatics();
    }

    oCNpcTestWorld& kit() { return save.kit; }
    oCWorld& world() { return save.kit.world; }
    int Index(const char* name) { return save.Index(name); }

    // saveGame picks the kind of archive and has to match the value later given to Load; binary 0
    // writes the ASCII form that the text searches need. The callers take 1 as success.
    int Save(const char* file, int saveGame, int binary = 0)
    {
        return saveGame ? world().SaveWorldArchive(file, zWLD_SAVE_GAME_SAVED_DYN, binary, 0)
                        : world().SaveWorldArchive(file, zWLD_SAVE_EDITOR_UNCOMPILED, binary, 0);
    }
    int Load(const char* file, int saveGame)
    {
        return world().LoadWorldArchive(file, saveGame ? zWLD_LOAD_GAME_SAVED_DYN : zWLD_LOAD_GAME_STARTUP);
    }
    std::string Text(const char* file) { return ReadFile(root.root + "/" + file); }

    // The character of an instance in the NPC list, or null.
    oCNpc* Find(const char* instance)
    {
        // The first match in list order wins. Where two characters share an instance, as the
        // living and the dead RIVAL do, this cannot tell them apart and the test walks the list
        // itself.
        for (oCNpc* npc = oCNpc::GetNpcList(); npc; npc = npc->nextNpc)
            if (npc->GetInstance() == Index(instance))
                return npc;
        return nullptr;
    }

    // Members are built in this order and destroyed in reverse, so the scratch root is there
    // before the save world is built and outlasts it.
    zCScratchRoot root{"npc-archive"};
    oCNpcSaveWorld save;
    zCLogRecorder log;
};

// ---- World files -----------------------------------------------------------------------------------------

// A world file keeps the vob and the instance's name alone; loading binds a
// new character to the instance, which makes its AI and manager, re-equips
// it and runs its routine.
TEST_F(oCNpcArchiveTest, AWorldFileKeepsTheVobAndTheInstanceAndLoadingBindsAnew)
{
    oCNpc* guard = save.Make("GUARD", zVEC3(100, 0, 200));
    // Differs from the instance's own name, Guard, so the check after loading shows which of the
    // two wins.
    guard->SetName("GATE GUARD");
    guard->block.attribute[NPC_ATR_HITPOINTS] = 3;              // not kept
    guard->InsertIntoInventory(new oCItem(Index("Apple"), 2));  // not kept
    ASSERT_EQ(Save("WORLD.TVX", 0), 1);
    const std::string text = Text("WORLD.TVX");
    ExpectGolden(Between(text, "oCNpc:zCVob", "childs"), "npc_world.txt");
    // Both entries belong to the savegame form, where the test of the entry order finds them;
    // their absence shows that none of that part slipped into a world file.
    EXPECT_EQ(text.find("player="), std::string::npos);
    EXPECT_EQ(text.find("invSlot"), std::string::npos);

    // The counter is read just before the load, so the later difference of exactly 1 means that
    // binding ran the routine function once, whatever ran when the guard was made.
    const int routines = kit().GetInt("ROUTINES");
    ASSERT_EQ(Load("WORLD.TVX", 0), 1);
    oCNpc* loaded = Find("GUARD");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetName(), "Guard") << "the instance's, not the saved vob's";
    EXPECT_EQ(loaded->GetAttribute(NPC_ATR_HITPOINTS), 40);
    EXPECT_TRUE(loaded->inventory.IsEmpty());
    ASSERT_NE(loaded->GetHumanAI(), nullptr);
    EXPECT_EQ(loaded->ai, loaded->GetHumanAI());
    EXPECT_NE(loaded->npcManager, nullptr);
    EXPECT_EQ(kit().GetInt("ROUTINES"), routines + 1);
    EXPECT_EQ(loaded->stateMachine.GetNumRoutines(), 1);
}

// A savegame binds without making AI objects: they come from the archive.
// The routine is rebuilt by binding all the same.
TEST_F(oCNpcArchiveTest, ASavegameBringsTheAIAndManagerAndRebuildsTheRoutine)
{
    oCNpc* guard = save.MakeBusy("GUARD", zVEC3(0, 0, 0));
    // Kept as text before the load, because the load brings a new character and the old pointer
    // must not be used after it.
    const std::string queue = Queue(guard);
    ASSERT_EQ(Save("SAVE.TVX", 1), 1);
    const int routines = kit().GetInt("ROUTINES");
    ASSERT_EQ(Load("SAVE.TVX", 1), 1);
    oCNpc* loaded = Find("GUARD");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(kit().GetInt("ROUTINES"), routines + 1);
    EXPECT_EQ(loaded->stateMachine.GetNumRoutines(), 1);
    ASSERT_NE(loaded->GetHumanAI(), nullptr);
    // The vob's AI and the character's human AI must be one object after reading; two equal copies
    // would pass a comparison by value but not this one.
    EXPECT_EQ(loaded->ai, loaded->GetHumanAI()) << "the vob's AI read back";
    EXPECT_EQ(loaded->GetHumanAI()->GetNpc(), loaded);
    ASSERT_NE(loaded->npcManager, nullptr);
    EXPECT_EQ(loaded->npcManager->GetNpc(), &loaded->aiHost);
    EXPECT_EQ(Queue(loaded), queue) << "ids, types and arguments";
    // In the fields of Queue this reads as type 54, an empty name and a value1 of 1500, the 1.5 s
    // in milliseconds.
    EXPECT_NE(queue.find(":54::1500:"), std::string::npos) << "the wait of 1.5 s is among them";
    // Every command carries its own pointer to the host besides the manager's, so each has to lead
    // to the loaded character and not to the one that was saved.
    for (int i = 0; i < loaded->npcManager->GetNumCommands(); ++i)
        EXPECT_EQ(static_cast<oCAI_NpcCommand*>(loaded->npcManager->GetCommand(i))->npc, &loaded->aiHost);
    EXPECT_EQ(loaded->inventory.GetNumItemsTotal(), 10);
    ASSERT_NE(loaded->inventory.IsIn(Index("Arrow"), 12), nullptr);
}

// ---- The savegame's entries --------------------------------------------------------------------------------

TEST_F(oCNpcArchiveTest, TheSavegameWritesTheEntriesInTheirOrderAndAFreeSlotAsItsFlagAlone)
{
    oCNpc* guard = save.MakeBusy("GUARD", zVEC3(0, 0, 0));
    guard->block.attribute[NPC_ATR_HITPOINTS] = 17;
    // Raw values are written byte by byte, lowest first, so 0x01020304 appears as 04030201. The
    // key below includes the line end, which shows that variable 49 closes the block.
    guard->block.scriptVars[49] = 0x01020304;
    guard->spells = 0x1122334455667788ull;
    // 1.0f has the bits 0x3f800000 and is written as 0000803f, followed by two zero floats for the
    // other components.
    guard->targetTeleport[0] = 1.0f;
    guard->bodySlots[NPC_SLOT_SWORD].rotY = 90.0f;
    ASSERT_EQ(Save("SAVE.TVX", 1), 1);
    const std::string text = Text("SAVE.TVX");
    // The list is in file order. Keys that end in an equals sign check presence and position
    // alone; the others fix the value as well.
    const std::string keys[] = {
        "npcInstance=string:GUARD", "player=bool:0", "atr0=int:17", "atr17=int:0", "memoryFlag=", "guild=int:2",
        "level=", "exp=", "mission0=", "mission14=", "talents=", "fightTalents=", "fightTactic=", "fightMode=",
        "scriptVars=raw:", "04030201\n", "scriptWp=string:WP_GATE", "attitude=", "tmpAttitude=", "nameNr=",
        "spells=raw:8877665544332211", "spellRunning=raw:0000000000000000", "[pushVob % 0 0]", "[carryVob % 0 0]",
        "[enemySlotHolder % 0 0]", "enemySlots=", "enemySlotDegree=", "enemySlotDist=", "[enemy % 0 0]",
        "moveLock=", "wounded=", "drunk=", "drunkTime=", "mad=", "madTime=", "healTime=", "manaTime=",
        "willTime=", "canTeleport=", "targetTeleport=raw:0000803f0000000000000000", "itemNr=int:10",
        "invSlot0Used=bool:0", "invSlot1Used=bool:0", "invSlot2Used=bool:1", "invSlot2Node2=int:-1",
        "invSlot2InInv=bool:1", "[invSlot2Vob ", "invSlot2Rx=float:0.", "invSlot2Ry=float:90.",
        "invSlot2Rz=float:0.", "invSlot3Used=bool:0", "invSlot7Used=bool:1", "invSlot8Used=bool:0",
        "[npc \xA7", "percCurrent=", "script=bool:1", "scriptFunc=bool:0", "scriptOnce=bool:0",
        "scriptName=string:ZS_KEEPWATCH", "scriptState=", "scriptPhase=", "timeHour1=", "timeMin1=", "timeHour2=",
        "timeMin2=", "lastState=", "inRoutine=", "lastRoutine=", "lastRtnPhase=", "walkmodeRtn=", "weaponRtn=",
        "inCutscene=", "[npcManager oCAI_NpcManager"};
    size_t at = text.find("oCNpc:zCVob");
    ASSERT_NE(at, std::string::npos);
    for (const std::string& key : keys) {
        const size_t next = text.find(key, at);
        ASSERT_NE(next, std::string::npos) << key << " after " << text.substr(at, 80);
        // The next search starts one character past the start of this match, so an entry in the
        // wrong place fails even if it exists. Later keys may still match within the same line, as
        // the script variable's bytes do after their key.
        at = next + 1;
    }
    // A free slot is its flag alone; the next slot follows at once.
    std::string slots = Between(text, "invSlot0Used", "invSlot3Used");
    // Indentation is dropped so that the comparison holds at any nesting depth; line ends stay,
    // because they prove that nothing follows the flag of a free slot.
    std::erase(slots, '\t');
    const std::string expected = "invSlot0Used=bool:0\ninvSlot1Used=bool:0\ninvSlot2Used=bool:1\ninvSlot2Node2";
    EXPECT_EQ(slots.substr(0, expected.size()), expected) << slots;
}

// ---- States, enemies, the player, the dead ----------------------------------------------------------------

TEST_F(oCNpcArchiveTest, AScriptStateComesBackWithItsFunctionsAndPerceptionSet)
{
    oCNpc* guard = save.Make("GUARD");
    guard->stateMachine.DoAI();                                 // the routine starts ZS_KEEPWATCH
    guard->stateMachine.DoAI();
    ASSERT_EQ(guard->stateMachine.stateName, "ZS_KEEPWATCH");
    guard->stateMachine.scriptPhase = 1;                        // in its loop
    int priorities[oCNpcStateMachine::NPC_PERC_COUNT];
    std::copy(std::begin(guard->stateMachine.percPriority), std::end(guard->stateMachine.percPriority), priorities);
    ASSERT_EQ(Save("SAVE.TVX", 1), 1);
    ASSERT_EQ(Load("SAVE.TVX", 1), 1);
    oCNpc* loaded = Find("GUARD");
    ASSERT_NE(loaded, nullptr);
    const oCNpcStateMachine& sm = loaded->stateMachine;
    EXPECT_EQ(sm.script, 1);
    EXPECT_EQ(sm.scriptPhase, 1);
    EXPECT_EQ(sm.stateFunc, Index("ZS_KEEPWATCH"));
    EXPECT_EQ(sm.scriptState, Index("ZS_KEEPWATCH"));
    EXPECT_EQ(sm.loopFunc, Index("ZS_KEEPWATCH_LOOP"));
    EXPECT_EQ(sm.endFunc, Index("ZS_KEEPWATCH_END"));
    EXPECT_TRUE(std::equal(std::begin(sm.percPriority), std::end(sm.percPriority), priorities));
    // PERC_DEFAULT gives 5 at this index, as the FOLLOW case in the next test shows, so the 6
    // proves that the state's own set was bound.
    EXPECT_EQ(sm.percPriority[2], 6) << "PERC_ZS_KEEPWATCH";
}

// A program state is saved under its own name; its set binds again, or the
// default one when it has none. The enemy, the player and the dead stay.
TEST_F(oCNpcArchiveTest, AnAttackerKeepsItsStateSetEnemyAndThePlayerAndTheDeadStayAsTheyWere)
{
    oCNpc* guard = save.Make("GUARD", zVEC3(0, 0, 0));
    oCNpc* rival = save.Make("RIVAL", zVEC3(300, 0, 0));
    guard->SetEnemy(rival);
    guard->stateMachine.ChangeProgramState(oCNpcStateMachine::NPC_AISTATE_ATTACK);
    // The two name each other, so neither can be read complete before the other; the load has to
    // join the cycle back to the same two objects.
    rival->SetEnemy(guard);
    rival->stateMachine.ChangeProgramState(oCNpcStateMachine::NPC_AISTATE_FOLLOW);
    rival->SetAsPlayer();
    // Shares the living rival's instance on purpose of the check below: only its zero hitpoints
    // tell the two apart after the load.
    oCNpc* corpse = save.Make("RIVAL", zVEC3(600, 0, 0));
    corpse->block.attribute[NPC_ATR_HITPOINTS] = 0;
    corpse->SetAsleep(true);
    ASSERT_EQ(Save("SAVE.TVX", 1), 1);
    EXPECT_NE(Text("SAVE.TVX").find("scriptName=string:ZS_ATTACK"), std::string::npos);
    // Cleared so that the later check can pass only if the load itself sets the player.
    oCNpc::player = nullptr;
    ASSERT_EQ(Load("SAVE.TVX", 1), 1);

    oCNpc* guardBack = Find("GUARD");
    ASSERT_NE(guardBack, nullptr);
    oCNpc *rivalBack = nullptr, *corpseBack = nullptr;
    // The conditional yields the variable to assign to, so the dead and the living RIVAL are
    // sorted in one pass; with several of a kind the last in the list would stay.
    for (oCNpc* npc = oCNpc::GetNpcList(); npc; npc = npc->nextNpc)
        if (npc->GetInstance() == Index("RIVAL"))
            (npc->IsDead() ? corpseBack : rivalBack) = npc;
    ASSERT_NE(rivalBack, nullptr);
    ASSERT_NE(corpseBack, nullptr);
    EXPECT_EQ(guardBack->stateMachine.GetProgramState(), oCNpcStateMachine::NPC_AISTATE_ATTACK);
    EXPECT_EQ(guardBack->stateMachine.stateName, "ZS_ATTACK");
    EXPECT_EQ(guardBack->stateMachine.percPriority[0], 9) << "PERC_ZS_ATTACK";
    EXPECT_EQ(guardBack->stateMachine.percPriority[5], 8);
    EXPECT_EQ(rivalBack->stateMachine.percPriority[2], 5) << "no PERC_ZS_FOLLOW: PERC_DEFAULT";
    EXPECT_EQ(guardBack->enemy, rivalBack);
    EXPECT_EQ(rivalBack->enemy, guardBack);
    EXPECT_EQ(oCNpc::player, rivalBack);
    EXPECT_FALSE(Asleep(guardBack));
    EXPECT_TRUE(Asleep(corpseBack)) << "the dead are not woken";
}

// ---- A world of 200 ------------------------------------------------------------------------------------

TEST_F(oCNpcArchiveTest, TwoHundredBusyCharactersRoundTripInBothModes)
{
    // Odd numbers become GUARD, even ones RIVAL, on a grid of 20 by 10 places 150 apart. Number 47
    // is a GUARD at x = 7 * 150 = 1050 and z = 2 * 150 = 300.
    for (int i = 0; i < 200; ++i)
        save.MakeBusy(i % 2 ? "GUARD" : "RIVAL", zVEC3(float(i % 20) * 150.0f, 0.0f, float(i / 20) * 150.0f));
    for (int frame = 0; frame < 3; ++frame)
        for (oCNpc* npc = oCNpc::GetNpcList(); npc; npc = npc->nextNpc)
            npc->stateMachine.DoAI();
    ASSERT_EQ(Save("A.TVX", 1), 1);
    ASSERT_EQ(Load("A.TVX", 1), 1);
    EXPECT_EQ(oCNpc::GetNpcListCount(), 200);
    ASSERT_EQ(Save("B.TVX", 1), 1);
    const std::string a = WithoutDate(Text("A.TVX")), b = WithoutDate(Text("B.TVX"));
    // Two missing files would both read as empty and compare equal; the minimum size rules that
    // out.
    EXPECT_GT(a.size(), 200u * 1000u);
    // Compared inside EXPECT_TRUE, so a difference does not print both long texts.
    EXPECT_TRUE(a == b) << "the ASCII savegame written again differs";

    ASSERT_EQ(Save("C.BIN.TVX", 1, 1), 1);
    // The binary form is checked through the world's content instead of its bytes. This dump
    // describes the world already loaded from A, the same one that was just written to C.
    const std::string before = Dump(world());
    ASSERT_EQ(Load("C.BIN.TVX", 1), 1);
    EXPECT_EQ(Dump(world()), before);
    EXPECT_EQ(oCNpc::GetNpcListCount(), 200);
    EXPECT_FALSE(log.Contains("Fault"));
}

// ---- Damaged entries ----------------------------------------------------------------------------------

TEST_F(oCNpcArchiveTest, EntriesOutOfRangeAreReportedAndTakeTheirDefaults)
{
    oCNpc* guard = save.MakeBusy("GUARD", zVEC3(0, 0, 0));
    oCNpc* rival = save.Make("RIVAL", zVEC3(300, 0, 0));
    guard->SetEnemy(rival);
    ASSERT_EQ(Save("SAVE.TVX", 1), 1);
    std::string text = Text("SAVE.TVX");
    // Changes the first match alone, so the guard's entries have to precede the rival's in the
    // file. A failed ASSERT leaves only the lambda; the test itself goes on.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("fightMode=int:0", "fightMode=int:12");
    replace("invSlot2Node2=int:-1", "invSlot2Node2=int:9");
    replace("walkmodeRtn=int:0", "walkmodeRtn=int:7");
    // The enemy names the manager: another class.
    const size_t manager = text.find("[npcManager oCAI_NpcManager:zCAIManager 0 ");
    ASSERT_NE(manager, std::string::npos);
    // The searched prefix is 42 characters long, so offset 41 is its closing space. What stands
    // between that space and the bracket is the manager's object index.
    const size_t space = text.find(' ', manager + 41);
    const std::string index = text.substr(space + 1, text.find(']', space) - space - 1);
    const size_t enemy = text.find("[enemy \xA7 0 ");
    ASSERT_NE(enemy, std::string::npos);
    // The range ends before the closing bracket, which therefore stays. The entry is now well
    // formed but refers to the manager's index, so the fault lies in the class of the object and
    // not in the syntax.
    text.replace(enemy, text.find(']', enemy) - enemy, "[enemy \xA7 0 " + index);
    WriteFile(root.root + "/BAD.TVX", text);
    ASSERT_EQ(Load("BAD.TVX", 1), 1);
    oCNpc* loaded = Find("GUARD");
    ASSERT_NE(loaded, nullptr);
    // This default, like the two below, equals the value saved before the damage, so it is the log
    // checks further down that prove the altered entries were read and rejected.
    EXPECT_EQ(loaded->GetFightMode(), 0);
    EXPECT_EQ(loaded->bodySlots[NPC_SLOT_SWORD].linkedSlot, -1);
    EXPECT_EQ(loaded->stateMachine.walkmodeRtn, 0);
    EXPECT_EQ(loaded->enemy, nullptr);
    EXPECT_NE(loaded->npcManager, nullptr) << "the manager itself stays the character's";
    EXPECT_TRUE(log.Contains("fightMode 12"));
    EXPECT_TRUE(log.Contains("invSlot2Node2 9"));
    EXPECT_TRUE(log.Contains("walkmodeRtn 7"));
    EXPECT_TRUE(log.Contains("enemy of Guard holds an object of another class"));
}

// A name the scripts lack is reported and the character kept out of the
// game; saving never writes a placeholder but the name it had.
TEST_F(oCNpcArchiveTest, AnUnknownInstanceIsAFaultAndLeavesTheCharacterAsleepAndUnlisted)
{
    save.MakeBusy("GUARD", zVEC3(0, 0, 0));
    ASSERT_EQ(Save("SAVE.TVX", 1), 1);
    std::string text = Text("SAVE.TVX");
    const size_t at = text.find("npcInstance=string:GUARD");
    ASSERT_NE(at, std::string::npos);
    // 24 is the length of the old entry, npcInstance=string:GUARD; the new name is one character
    // longer and the rest of the text moves along.
    text.replace(at, 24, "npcInstance=string:NOBODY");
    WriteFile(root.root + "/BAD.TVX", text);
    ASSERT_EQ(Load("BAD.TVX", 1), 1);
    EXPECT_EQ(oCNpc::GetNpcListCount(), 0);
    EXPECT_TRUE(log.Contains("U:NPC:Load:Instance not found : NOBODY"));
    oCNpc* unbound = nullptr;
    // The character is missing from the NPC list, so Find cannot reach it; the vob tree still
    // holds it.
    for (zCVob* vob : Vobs(world()))
        if (auto* npc = dynamic_cast<oCNpc*>(vob))
            unbound = npc;
    ASSERT_NE(unbound, nullptr);
    EXPECT_TRUE(Asleep(unbound));
    EXPECT_EQ(unbound->GetArchiveInstanceName(), "NOBODY");
    ASSERT_EQ(Save("AGAIN.TVX", 1), 1);
    EXPECT_NE(Text("AGAIN.TVX").find("npcInstance=string:NOBODY"), std::string::npos);
    EXPECT_EQ(Text("AGAIN.TVX").find("(Error)"), std::string::npos);
}

} // namespace
