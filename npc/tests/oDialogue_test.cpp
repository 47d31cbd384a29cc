// ============================================================================
//  oDialogue_test.cpp - what the scripts give a conversation: dialogue infos
//  and their unit names, the guild attitude table and the voice modules
// ============================================================================
#include "oGuilds.h"
#include "oInfo.h"
#include "oNpcSimKit.h"
#include "oNpcTestKit.h"
#include "oSVM.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "oCSPlayer.h"
#include "zParser_Symbol.h"
#include "zTestSupport.h"

namespace {

// Put in front of the info scripts below. It also declares the instance OTHER, through which a
// condition function can ask about the player it is evaluated for.
const char* const kInfoClass =
    "class C_INFO { var int npc; var int nr; var func condition; var string openingText;\n"
    "  var string playerText[6]; var string answerText; };\n"
    "instance OTHER(C_NPC);\n";

class oCDialogueTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the world already exists, but before a test
    // creates its first NPC. ForgetClassCheck matters because a class of the wrong size is
    // reported once: without it, a report made in one test would be absent in the next.
    oCDialogueTest()
    {
        oCNpc::InstallKind();
        oCDialogInfoList::ForgetClassCheck();
    }

    // Creates an NPC from a script instance. The fixture owns it through npcs and the caller gets
    // a plain pointer, good until the fixture ends. A vob of another type would come back as
    // nullptr.
    oCNpc* Make(const char* instance)
    {
        npcs.emplace_back(dynamic_cast<oCNpc*>(kit.world.CreateVob(zVOB_TYPE_NSC, zTEXT(instance))));
        return npcs.back().get();
    }
    // Follows the next pointers and keeps the list's order, so index 0 is the head. Pointers alone
    // are copied, so the list has to outlive the result.
    std::vector<oCDialogInfo*> Infos(const oCDialogInfoList& list)
    {
        std::vector<oCDialogInfo*> all;
        for (oCDialogInfo* info = list.GetFirst(); info; info = info->next)
            all.push_back(info);
        return all;
    }

    oCNpcTestWorld kit;
    zCLogRecorder log;
    std::vector<std::unique_ptr<oCNpc>> npcs;                       // gone before the world
};

} // namespace

// ---- dialogue infos ---------------------------------------------------------

TEST_F(oCDialogueTest, TheListHoldsEveryInfoNewestFirstAndWarnsOfMissingNumbers)
{
    // INFO_LOOSE sets neither npc nor nr. Both warnings quote its answer text, which is how they
    // can be told to belong to it.
    ASSERT_TRUE(kit.Parse(std::string(kInfoClass) +
        "func int YES() { return 1; };\n"
        "instance INFO_A(C_INFO) { npc = 305; nr = 12; condition = YES; openingText = \"Hallo\"; };\n"
        "instance INFO_B(C_INFO) { npc = 305; nr = 13; condition = YES; };\n"
        "instance INFO_LOOSE(C_INFO) { answerText = \"Wer?\"; };\n"));
    oCDialogInfoList list(&kit.parser);
    EXPECT_EQ(list.GetCount(), 3);
    std::vector<oCDialogInfo*> infos = Infos(list);
    ASSERT_EQ(infos.size(), 3u);
    // INFO_LOOSE is declared last and so stands first; its nr was not set and reads 0.
    EXPECT_EQ(infos[0]->block.nr, 0) << "the last instance at the front";
    EXPECT_EQ(infos[1]->block.nr, 13);
    EXPECT_EQ(infos[2]->block.nr, 12);
    EXPECT_EQ(infos[2]->block.openingText.Get(), "Hallo");
    // A func member holds the symbol index of the function, not its result.
    EXPECT_EQ(infos[2]->block.condition, kit.parser.GetIndex("YES"));
    EXPECT_TRUE(log.Contains("U:INF: 3 Infos found."));
    EXPECT_TRUE(log.Contains("U:INF:Skriptinfo:npc is not/wrong initialised:Wer?"));
    EXPECT_TRUE(log.Contains("U:INF:Skriptinfo:nr  is not/wrong initialised:Wer?"));
    // Two warnings for three infos: INFO_A and INFO_B caused none.
    EXPECT_EQ(log.Count("not/wrong initialised"), 2);
}

TEST_F(oCDialogueTest, WithoutInfosOrTheirClassTheListIsEmpty)
{
    // The class text alone still holds the instance OTHER. It is a C_NPC and must not be counted
    // as an info.
    ASSERT_TRUE(kit.Parse(kInfoClass));
    oCDialogInfoList list(&kit.parser);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(log.Contains("U:INF: 0 Infos found."));

    zCScriptParser bare;
    ASSERT_EQ(bare.ParseText("var int x;\n", "BARE.D"), 0);
    // The first list has already logged "Infos found"; left in the log, it would fail the check
    // below.
    log.Clear();
    oCDialogInfoList none(&bare);
    EXPECT_EQ(none.GetFirst(), nullptr);
    EXPECT_FALSE(log.Contains("Infos found")) << "no class: no message";
}

// A class of another size is reported once; its instances are listed but
// never written into the record's block.
TEST_F(oCDialogueTest, AnInfoClassOfAnotherSizeIsReportedAndNotBound)
{
    // more adds 40 ints to the normal class, and more[39] is the last of them. Run on a record of
    // the normal size, BIG_A would write 99 far behind the end of its block.
    ASSERT_TRUE(kit.Parse(
        "class C_INFO { var int npc; var int nr; var func condition; var string openingText;\n"
        "  var string playerText[6]; var string answerText; var int more[40]; };\n"
        "instance BIG_A(C_INFO) { npc = 7; nr = 1; more[39] = 99; };\n"
        "instance BIG_B(C_INFO) { npc = 7; nr = 2; };\n"));
    oCDialogInfoList list(&kit.parser);
    EXPECT_EQ(list.GetCount(), 2);
    // Two instances share the class, yet there is one report.
    EXPECT_EQ(log.Count("Class-size not compatible : C_INFO"), 1);
    for (oCDialogInfo* info : Infos(list)) {
        // The scripts say npc = 7; the 0 shows that the instance code did not run on the block.
        EXPECT_EQ(info->block.npc, 0);
    }
}

// The list is walked from the last declared info to the first. For the thief, INFO_NEG answers -1,
// INFO_NO answers 0 and INFO_OTHER_NPC belongs to 306, so INFO_THIEF with its 2 is taken: a
// condition holds when it is above 0, not just at 1.
TEST_F(oCDialogueTest, GetInfoTakesTheLatestUntoldInfoOfTheNpcWhoseConditionHolds)
{
    ASSERT_TRUE(kit.Parse(std::string(kInfoClass) +
        "var int asked;\n"
        "func int YES() { asked = asked + 1; return 1; };\n"
        "func int NO() { return 0; };\n"
        "func int NEG() { return -1; };\n"
        "func int THIEF_ONLY() { if (other.id == 1) { return 2; }; return 0; };\n"
        "instance SMITH(C_NPC) { id = 305; };\n"
        "instance PC_THIEF(C_NPC) { id = 1; };\n"
        "instance PC_HERO(C_NPC) { id = 2; };\n"
        "instance INFO_EARLY(C_INFO) { npc = 305; nr = 1; condition = YES; };\n"
        "instance INFO_THIEF(C_INFO) { npc = 305; nr = 2; condition = THIEF_ONLY; };\n"
        "instance INFO_OTHER_NPC(C_INFO) { npc = 306; nr = 3; condition = YES; };\n"
        "instance INFO_NO(C_INFO) { npc = 305; nr = 4; condition = NO; };\n"
        "instance INFO_NEG(C_INFO) { npc = 305; nr = 5; condition = NEG; };\n"));
    oCNpc* smith = Make("SMITH");
    oCNpc* thief = Make("PC_THIEF");
    oCNpc* hero = Make("PC_HERO");
    oCDialogInfoList list(&kit.parser);

    oCDialogInfo* info = list.GetInfo(thief, smith);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->block.nr, 2) << "later in the scripts first; 0 and -1 skipped; OTHER bound";
    // For the hero THIEF_ONLY gives 0, because other.id is 2 now. The walk goes on to INFO_EARLY,
    // the last candidate left.
    info = list.GetInfo(hero, smith);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->block.nr, 1);
    // INFO_EARLY was the hero's one match, so once it is told there is nothing to fall back on.
    info->SetTold(1);
    EXPECT_EQ(list.GetInfo(hero, smith), nullptr) << "told infos are never offered again";
    // The hero's id is 2 and no info names that npc. A null npc is accepted as well and finds
    // nothing.
    EXPECT_EQ(list.GetInfo(hero, hero), nullptr);
    EXPECT_EQ(list.GetInfo(hero, nullptr), nullptr);
}

TEST_F(oCDialogueTest, UnitNamesComeFromTheNumbersUnlessATextNamesAPhrase)
{
    ASSERT_TRUE(kit.Parse(std::string(kInfoClass) +
        "instance PC_THIEF(C_NPC) { id = 1; };\n"
        "instance PC_PSIONIC(C_NPC) { id = 3; };\n"
        "instance STRANGER(C_NPC) { id = 2; };\n"
        "instance INFO_PLAIN(C_INFO) { npc = 305; nr = 12; openingText = \"Tag\"; playerText[3] = \"Ja\";\n"
        "  answerText = \"Gut\"; };\n"
        "instance INFO_PHRASES(C_INFO) { npc = 305; nr = 12; openingText = \"$Hello\"; playerText[0] = \"$Yes\";\n"
        "  playerText[5] = \"Psi\"; answerText = \"$Bye\"; };\n"));
    oCNpc* thief = Make("PC_THIEF");
    oCNpc* psionic = Make("PC_PSIONIC");
    oCNpc* stranger = Make("STRANGER");
    oCDialogInfoList list(&kit.parser);
    // INFO_PHRASES is declared last, so it is the head and INFO_PLAIN follows it.
    oCDialogInfo* phrases = list.GetFirst();
    oCDialogInfo* plain = phrases->next;

    struct Case { oCDialogInfo* info; oCNpc* player; const char* opening; const char* playerUnit; const char* answer; };
    const Case cases[] = {
        { plain, thief, "I12_305_1", "I12_305_5", "I12_305_8" },
        { plain, stranger, "I12_305_1", "I12_305_2", "I12_305_8" },  // no player character: 0
        { plain, psionic, "I12_305_1", "I12_305_2", "I12_305_8" },   // its line empty: 0's
        { phrases, thief, "$Hello", "$Yes", "$Bye" },                // empty: 0's, a phrase
        { phrases, psionic, "$Hello", "I12_305_7", "$Bye" },
        { phrases, nullptr, "$Hello", "$Yes", "$Bye" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.info->GetOpeningUnit(), c.opening);
        EXPECT_EQ(c.info->GetPlayerUnit(c.player), c.playerUnit) << (c.player ? c.player->GetInstanceName() : "none");
        EXPECT_EQ(c.info->GetAnswerUnit(), c.answer);
    }
}

// ---- guild attitudes --------------------------------------------------------

namespace {

// Writes an array of count entries that are all 2 except the one at element. AttitudeScript(3, 1,
// 0) gives "const int GIL_ATTITUDES[3] = {2,0,2};" and a line break.
std::string AttitudeScript(int count, int element, int value)
{
    std::string text = "const int GIL_ATTITUDES[" + std::to_string(count) + "] = {";
    for (int i = 0; i < count; i++)
        text += (i ? "," : "") + std::to_string(i == element ? value : 2);
    return text + "};\n";
}

} // namespace

// The scripts hold 17 by 17 = 289 values, and GetAttitude(a, b) answers with element b * 17 + a.
// Element 1 is therefore (1, 0), while (0, 1) reads element 17 and (16, 16) the last one, 288. Of
// 260 the low byte is kept: 260 - 256 = 4. Pairs outside the scripts' table answer 3.
TEST_F(oCDialogueTest, GuildAttitudesAreReadTransposedIntoTheirLowByte)
{
    struct Case { int element, value, a, b, expected; };
    const Case cases[] = {
        { 1, 0, 1, 0, 0 },      // row 0, column 1 answers (1, 0)
        { 1, 0, 0, 1, 2 },
        { 1, 0, 16, 16, 2 },
        { 5, 260, 5, 0, 4 },    // the low byte
        { 1, 0, 20, 3, 3 },     // beyond the scripts' guilds
        { 1, 0, 3, 33, 3 },
        { 1, 0, 34, 0, 3 },     // no guild at all
        { 1, 0, -1, 2, 3 },
    };
    for (const Case& c : cases) {
        // A new parser for each case, because every script defines GIL_ATTITUDES again.
        zCScriptParser parser;
        ASSERT_EQ(parser.ParseText(AttitudeScript(289, c.element, c.value).c_str(), "GIL.D"), 0);
        oCGuildAttitudeTable table(&parser);
        EXPECT_EQ(table.GetAttitude(c.a, c.b), c.expected) << c.a << ", " << c.b;
    }
    // The log is not cleared between the cases, so this speaks for all of them.
    EXPECT_FALSE(log.Contains("U:GUILDS:"));
}

// Ten values fill part of row 0, elements 0 to 9. They are used in spite of the size warning, and
// everything behind them keeps the default 3: (10, 0) would need element 10 and (0, 1) element 17.
TEST_F(oCDialogueTest, AShortOrMissingAttitudeArrayIsReportedAndLeavesThree)
{
    zCScriptParser parser;
    ASSERT_EQ(parser.ParseText(AttitudeScript(10, 9, 1).c_str(), "GIL.D"), 0);
    oCGuildAttitudeTable table(&parser);
    EXPECT_TRUE(log.Contains("U:GUILDS:Guild-attitude-table size mismatch : Size has to be 17"));
    EXPECT_EQ(table.GetAttitude(9, 0), 1);
    EXPECT_EQ(table.GetAttitude(8, 0), 2);
    EXPECT_EQ(table.GetAttitude(10, 0), 3) << "element 10 is not there";
    EXPECT_EQ(table.GetAttitude(0, 1), 3);

    zCScriptParser none;
    ASSERT_EQ(none.ParseText("var int x;\n", "NONE.D"), 0);
    oCGuildAttitudeTable empty(&none);
    EXPECT_TRUE(log.Contains("U:GUILDS:Guild-Attitudes not found (GIL_ATTITUDES)."));
    EXPECT_EQ(empty.GetAttitude(0, 0), 3);
}

// ---- voice modules ----------------------------------------------------------

namespace {

// SVM_MODULES promises three modules, but SVM_1 has no instance. SVM_2 leaves Bye unset, and no
// module sets Empty, so each way of having no text can be asked for.
const char* const kVoiceScripts =
    "class C_SVM { var string Hello; var string Bye; var string Empty; };\n"
    "const int SVM_MODULES = 3;\n"
    "instance SVM_0(C_SVM) { Hello = \"V0_HELLO\"; Bye = \"V0_BYE\"; };\n"
    "instance SVM_2(C_SVM) { Hello = \"V2_HELLO\"; };\n";

// Fills the player's library in memory, without a file. A block's place in names becomes its unit
// number, starting at 0, and the tests below compare against these numbers. The dirty mark left by
// adding is taken away at the end.
void AddUnits(CCSPlayer& player, std::initializer_list<const char*> names)
{
    player.GetLibrary().loaded = 1;
    for (const char* name : names) {
        auto* block = new zCCSBlock;
        block->SetRoleName(name);
        player.GetLibrary().Add(block);
    }
    player.GetLibrary().SetDirty(0);
}

} // namespace

// The modules are given the parser alone, yet they answer with places in this player's library.
// They reach it through shared state, so the player has to be set up first and stay alive while
// they are asked.
TEST_F(oCDialogueTest, VoiceModulesAnswerPhrasesInEachVoiceAndNamesDirectly)
{
    CCSPlayer player;
    // Unit numbers in this order: FIRST 0, V0_HELLO 1, V0_BYE 2, V2_HELLO 3, I1_301_1 4. FIRST
    // keeps a real hit apart from a plain 0.
    AddUnits(player, {"FIRST", "V0_HELLO", "V0_BYE", "V2_HELLO", "I1_301_1"});
    zCScriptParser parser;
    ASSERT_EQ(parser.ParseText(kVoiceScripts, "SVM.D"), 0);
    parser.Link();
    oCVoiceModules modules(&parser);
    // The missing SVM_1 still counts, so voice 2 goes on meaning SVM_2.
    EXPECT_EQ(modules.GetCount(), 3);
    EXPECT_TRUE(log.Contains("U:SVM:Voice Module not found :SVM_1"));
    log.Clear();

    // unit is the place in the library, or -1 for none. A null warning means that no U:SVM:
    // message may appear.
    struct Case { const char* text; int voice; int unit; const char* warning; };
    // "$Hello" in voice 2 takes the member Hello of SVM_2, finds the text V2_HELLO there and
    // answers its unit, 3. The member's name is matched without regard to case. A text without $
    // is looked up as a unit name and needs no module, so voice 1 finds I1_301_1. Voices run from
    // 0 to 2; both 3 and -1 are refused before a member is looked up.
    const Case cases[] = {
        { "$Hello", 0, 1, nullptr },
        { "$hello", 0, 1, nullptr },
        { "$HELLO", 0, 1, nullptr },
        { "$bye", 0, 2, nullptr },
        { "$Hello", 2, 3, nullptr },
        { "$Bye", 2, -1, "U:SVM:Output-Unit \"$Bye\" not found (SVM_2)" },      // an empty member
        { "$Empty", 0, -1, "U:SVM:Output-Unit \"$Empty\" not found (SVM_0)" },
        { "$Hello", 1, -1, "U:SVM:Output-Unit \"$Hello\" not found (SVM_1)" },  // the module is missing
        { "$Nothing", 0, -1, "U:SVM:Output-Unit \"$Nothing\" not found (SVM_0)" },
        { "I1_301_1", 1, 4, nullptr },                                            // a unit's own name
        { "I9_301_1", 0, -1, "U:SVM:Output-Unit \"I9_301_1\" not found." },
        { "", 0, -1, "U:SVM:Output-Unit \"\" not found." },
        { "$Hello", 3, -1, "U:SVM:Voice-number too high (3)" },
        { "$Hello", -1, -1, "U:SVM:Voice-number too high (-1)" },
    };
    for (const Case& c : cases) {
        // Cleared for each case, or a warning from an earlier one would satisfy or break the
        // checks below.
        log.Clear();
        EXPECT_EQ(modules.GetOutputUnit(c.text, c.voice), c.unit) << c.text << " voice " << c.voice;
        if (c.warning) {
            EXPECT_TRUE(log.Contains(c.warning)) << c.warning;
        } else {
            EXPECT_FALSE(log.Contains("U:SVM:")) << c.text;
        }
    }
}

TEST_F(oCDialogueTest, BrokenVoiceModuleScriptsAreReportedAndLeaveModulesEmpty)
{
    CCSPlayer player;
    // The unit itself exists, so a -1 further down comes from the module and not from a missing
    // line.
    AddUnits(player, {"V0_HELLO"});
    struct Case { const char* scripts; int count; const char* warning; };
    // A module is filled when its instance is of class C_SVM and that class holds single strings
    // alone. An int member, an array member or an instance of another class leaves it empty. The
    // count still follows SVM_MODULES then; a number out of range makes it 0.
    const Case cases[] = {
        { "var int x;\n", 0, "U:SVM: No Voice-Modules found." },
        { "const int SVM_MODULES = 1;\n", 1, "U:SVM:Voice Module not found :SVM_0" },
        { "class C_OTHER { var string Hello; };\nconst int SVM_MODULES = 1;\n"
          "instance SVM_0(C_OTHER) { Hello = \"V0_HELLO\"; };\n", 1, "U:SVM:Voice Module Class (C_SVM) not found." },
        { "class C_SVM { var string Hello; var int Loud; };\nconst int SVM_MODULES = 1;\n"
          "instance SVM_0(C_SVM) { Hello = \"V0_HELLO\"; Loud = 5; };\n", 1, "left empty: no instance of a class C_SVM" },
        { "class C_SVM { var string Hello[2]; };\nconst int SVM_MODULES = 1;\n"
          "instance SVM_0(C_SVM) { Hello[1] = \"V0_HELLO\"; };\n", 1, "left empty: no instance of a class C_SVM" },
        { "class C_SVM { var string Hello; };\nclass C_OTHER { var string Hello; var string More; };\n"
          "const int SVM_MODULES = 1;\ninstance SVM_0(C_OTHER) { More = \"V0_HELLO\"; };\n", 1,
          "left empty: no instance of a class C_SVM" },
        { "const int SVM_MODULES = -4;\n", 0, "U:SVM: SVM_MODULES -4 out of 0.." },
        { "const int SVM_MODULES = 100000000;\n", 0, "U:SVM: SVM_MODULES 100000000 out of 0.." },
    };
    for (const Case& c : cases) {
        log.Clear();
        zCScriptParser parser;
        parser.SetStopOnError(0);
        ASSERT_EQ(parser.ParseText(c.scripts, "SVM.D"), 0) << c.scripts;
        parser.Link();
        oCVoiceModules modules(&parser);
        EXPECT_EQ(modules.GetCount(), c.count) << c.scripts;
        EXPECT_TRUE(log.Contains(c.warning)) << c.scripts;
        // With no modules, voice 0 does not exist either, so there is nothing to ask.
        if (c.count > 0) {
            EXPECT_EQ(modules.GetOutputUnit("$Hello", 0), -1) << c.scripts;
        }
    }
}
