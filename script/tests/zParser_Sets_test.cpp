// ============================================================================
//  zParser_Sets_test.cpp - script sets on disk: source lists, parse caches,
//  compiled images, MergeFile and the instance writer
// ============================================================================
#include "zParser.h"
#include "zScriptFileKit.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ----------------------------------------------------------------------------
//  The engine side of the game fixture: C_NPC bound to oCTestNpc
// ----------------------------------------------------------------------------
struct oSNpcBlock {                         // script class C_NPC
    int32_t         id;                     //  0
    zSTRINGSLOT     name;                   //  4
    int32_t         attribute[4];           // 20
    float           speed;                  // 36
    int32_t         dailyRoutine;           // 40
};
// Start compares the same size with the compiled class C_NPC, so the struct and the script class
// are tied together from both sides.
static_assert(sizeof(oSNpcBlock) == 44);

// The virtual destructor and engineOwn come before block, so the script members do not begin at
// the object's address. That makes the test depend on the relocation in Start: without it scripts
// would write over the head of the object.
class oCTestNpc {
public:
    virtual         ~oCTestNpc() = default;
    double          engineOwn = 0.0;
    oSNpcBlock      block = {};
};

// Engine_Echo reaches this function from the script. The argument 20 comes back there as 41, so
// one is added to the doubled value on the script side.
int WldTwice()                              // int Wld_Twice(int x)
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    int x;
    parser->GetParameter(x);
    parser->SetReturnInt(2 * x);
    return 0;
}

// What a run of the game set computes; equal across the three ways of loading.
struct zTGameResults {
    std::vector<int> numbers;
    std::vector<std::string> texts;
    // Compares numbers and texts exactly, which works because speed is stored as hundredths in an
    // int and strings are copied out of the objects.
    bool operator==(const zTGameResults& other) const { return numbers == other.numbers && texts == other.texts; }
};

class ScriptSets : public zCScriptFileFixture {
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the fixtures are copied into the directories it
        // provides.
        zCScriptFileFixture::SetUp();
        CopyFixtures("game");
        Age("", 3600);                              // the sources are an hour old
    }

    // One start of the game: Parse (with the engine's functions registered),
    // relocation, Link.
    std::unique_ptr<zCScriptParser> Start(const char* name)
    {
        std::unique_ptr<zCScriptParser> parser(new zCScriptParser(5000));
        // Registered before Parse, so that a source can call it by name and a loaded image can
        // bind it by name.
        parser->DefineExternal("Wld_Twice", WldTwice, zPAR_TYPE_INT, zPAR_TYPE_INT);
        EXPECT_EQ(parser->Parse(name), 0);
        // Comes after Parse, when the class exists, and before any instance is created. It is done
        // on every start, also for a loaded image, and all ways of loading must then give the same
        // results.
        parser->RelocateClassMembers("C_NPC", zSCRIPT_BLOCK_OFFSET(oCTestNpc, block));
        parser->Link();
        EXPECT_FALSE(parser->HasError());
        EXPECT_TRUE(parser->CheckClassSizeByName("C_NPC", sizeof(oSNpcBlock)));
        return parser;
    }

    // Creates three NPCs, runs the script functions on them and collects everything as plain
    // values. Nothing in the result points into the parser or the objects, so it can be compared
    // after both are gone.
    zTGameResults Results(zCScriptParser& parser)
    {
        zTGameResults r;
        oCTestNpc npcs[3];
        zTEXT names[] = { "BDT_1", "BDT_2", "VLK_1" };
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(parser.CreateInstanceByName(names[i], &npcs[i]));
            const oSNpcBlock& b = npcs[i].block;
            // Seven numbers for each NPC, in the order of the block's members. The speed is scaled
            // by 100, so 1.25 becomes 125.
            r.numbers.insert(r.numbers.end(), { b.id, b.attribute[0], b.attribute[1], b.attribute[2], b.attribute[3],
                                                int(b.speed * 100), b.dailyRoutine });
            r.texts.push_back(b.name.Get());
        }
        // SELF becomes the second NPC, BDT_2, so Self_Strength must give that one's attribute[2],
        // which is 35.
        EXPECT_TRUE(parser.SetInstanceByName("SELF", &npcs[1]));
        r.numbers.push_back(*zCScriptParser::CallScriptFunction(&parser, parser.GetIndex("Self_Strength")));
        r.numbers.push_back(*zCScriptParser::CallScriptFunction(&parser, parser.GetIndex("Npc_Power"), 4));
        r.numbers.push_back(*zCScriptParser::CallScriptFunction(&parser, parser.GetIndex("Engine_Echo"), 20));
        r.texts.push_back(parser.GetStringElement(parser.GetIndex("TOWN_NAME"), 0));
        // Called for its effect alone: MOTD is read right after it and has to show the new text.
        zCScriptParser::CallScriptFunction(&parser, parser.GetIndex("Set_Motd"));
        r.texts.push_back(parser.GetStringElement(parser.GetIndex("MOTD"), 0));
        // The NPCs are local to this function, so neither the current instance nor SELF may go on
        // pointing at one of them.
        zCScriptSymbol::SetInstance(nullptr);
        parser.SetInstanceByName("SELF", nullptr);
        return r;
    }

    zCLogRecorder log;
};

// In the order the list files name them. The position of a source here is also its fileIndex, so
// BANDITS.D is 1.
const char* const kSources[] = { "CLASSES.D", "STORY\\BANDITS.D", "STORY\\TOWN.D", "AI\\AI_FUNCS.D" };

} // namespace

// ----------------------------------------------------------------------------
//  Three starts: from the text, from the image, from the parse caches
// ----------------------------------------------------------------------------
TEST_F(ScriptSets, ThreeStartsCompileLoadTheImageAndUseTheCaches)
{
    zTGameResults first;
    {
        // The block ends this parser's life before the next start, so what the second start knows
        // can come only from the disk. The name is given in small letters, yet the image is
        // GAME.DAT.
        auto parser = Start("game.src");
        for (const char* source : kSources)
            EXPECT_TRUE(log.Contains(std::string("U:PAR: ") + source + " : Parse...")) << source;
        EXPECT_TRUE(log.Contains("U:PAR: Linking ok ("));
        EXPECT_TRUE(log.Contains("U:PAR: Saving GAME.DAT"));
        first = Results(*parser);
    }
    EXPECT_TRUE(OnDisk("_COMPILED/GAME.DAT"));
    for (const char* cache : { "_WORK/CLASSES.TRE", "_WORK/STORY/BANDITS.TRE", "_WORK/STORY/TOWN.TRE", "_WORK/AI/AI_FUNCS.TRE" })
        EXPECT_TRUE(OnDisk(cache)) << cache;

    // Three rows of seven numbers, then the results of the three functions; 41 is 2 * 20 + 1.
    // BDT_1's routine is a symbol index, so it is compared with itself here and checked to be
    // positive below.
    ASSERT_EQ(first.numbers, (std::vector<int>{ 1, 40, 40, 20, 0, 100, first.numbers[6],
                                                2, 40, 40, 35, 15, 125, 0,
                                                10, 40, 40, 0, 0, 100, 0,
                                                35, 30, 41 }));
    EXPECT_GT(first.numbers[6], 0);                 // BDT_1's routine: the index of Rtn_Bandit
    EXPECT_EQ(first.texts, (std::vector<std::string>{ "Bandit", "Bandit leader", "Smith", "Riverside\non the bay",
                                                      "Welcome,\nstranger" }));

    log.Clear();
    {
        auto parser = Start("GAME.DAT");
        EXPECT_TRUE(parser->IsLinked());
        EXPECT_TRUE(log.Contains("U:PAR: Loading GAME.DAT"));
        // Start calls Link on every path. For an image it must find the work done and leave the
        // file as it is, hence no line about saving either.
        EXPECT_TRUE(log.Contains("U:PAR: Linking skipped."));
        EXPECT_TRUE(log.Contains("U:PAR: Symbols   : "));
        EXPECT_TRUE(log.Contains("U:PAR: Code Size : "));
        EXPECT_FALSE(log.Contains("Saving"));
        EXPECT_FALSE(log.Contains(" : Parse..."));
        EXPECT_EQ(Results(*parser), first);
    }

    // Only the image goes. The caches stay, so the third start has to be served from them.
    std::filesystem::remove(Path("_COMPILED/GAME.DAT"));
    log.Clear();
    {
        auto parser = Start("GAME.SRC");
        for (const char* source : kSources)
            EXPECT_TRUE(log.Contains(std::string("U:PAR: ") + source + " : Load...")) << source;
        EXPECT_FALSE(log.Contains(" : Parse..."));
        EXPECT_FALSE(log.Contains("Saving"));
        EXPECT_EQ(Results(*parser), first);
    }
    // A start that took every source from its cache links but writes no new image.
    EXPECT_FALSE(OnDisk("_COMPILED/GAME.DAT"));
}

TEST_F(ScriptSets, ASourceNewerThanItsCacheIsParsedAgain)
{
    Start("GAME.SRC");
    // The first start wrote the caches, so these results come from a set loaded from them. They
    // are the measure for the mixed start below.
    zTGameResults before = Results(*Start("GAME.SRC"));
    // A negative age puts the file's time 60 seconds ahead of now, past that of the cache just
    // written.
    Age("STORY/BANDITS.D", -60);                    // touched: now newer than its cache
    log.Clear();
    auto parser = Start("GAME.SRC");
    EXPECT_TRUE(log.Contains("U:PAR: STORY\\BANDITS.D : Parse..."));
    // One newer source costs one parse; the sources beside it still come from their caches.
    EXPECT_TRUE(log.Contains("U:PAR: STORY\\TOWN.D : Load..."));
    EXPECT_EQ(Results(*parser), before);
}

TEST_F(ScriptSets, DamagedOrForeignCachesAreIgnored)
{
    Start("GAME.SRC");
    std::string cache = Get("_WORK/STORY/BANDITS.TRE");
    // An empty file, a wrong first byte, a file cut in half and one cut after nine bytes. The
    // reader meets the end of the data at different depths, and each time the source has to be
    // used instead.
    const std::string damaged[] = { "", "X" + cache.substr(1), cache.substr(0, cache.size() / 2), cache.substr(0, 9) };
    for (const std::string& bytes : damaged) {
        // Written now, while the source is an hour old, so the time check alone would accept the
        // cache. It has to be turned down by its content.
        Put("_WORK/STORY/BANDITS.TRE", bytes);
        log.Clear();
        auto parser = Start("GAME.SRC");
        EXPECT_TRUE(log.Contains("U:PAR: STORY\\BANDITS.D : Parse...")) << bytes.size();
        EXPECT_TRUE(log.Contains("U:PAR: STORY\\TOWN.D : Load..."));
        // Falling back to the text must not shift the numbering of the sources, as the entry for
        // this file is kept at its place in the list.
        EXPECT_EQ(parser->GetSymbolByName("BDT_2")->fileIndex, 1);
    }
}

TEST_F(ScriptSets, SourcesOfTheSameNameKeepCachesOfTheirOwn)
{
    Put("TWINS.SRC", "ONE\\X.D\nTWO\\X.D\n");
    Put("ONE/X.D", "const int ONE_VALUE = 1;\n");
    Put("TWO/X.D", "const int TWO_VALUE = 2;\n");
    // The two sources have just been written. They are aged so that the caches of the first run
    // count as newer in the second.
    Age("", 3600);
    // Run 0 compiles both files and writes the caches, run 1 reads them. If both shared one cache
    // named after X.D, one of the two constants would be missing in run 1.
    for (int run = 0; run < 2; ++run) {
        zCScriptParser parser;
        ASSERT_EQ(parser.Parse("TWINS.SRC"), 0);
        EXPECT_EQ(parser.GetSymbolByName("ONE_VALUE") ? 1 : 0, 1) << run;
        EXPECT_EQ(parser.GetSymbolByName("TWO_VALUE") ? 1 : 0, 1) << run;
    }
    // The log is not cleared between the runs, so two lines in all mean that run 0 loaded nothing
    // and run 1 loaded both.
    EXPECT_EQ(log.Count(" : Load..."), 2);
}

TEST_F(ScriptSets, ASourceOutsideTheScriptsDirectoryIsReadWhereItWasFound)
{
    std::filesystem::create_directories(rootPosix + "/OTHER");
    std::ofstream(rootPosix + "/OTHER/ONE.D") << "const int ONE = 1;\n";
    zFILE_FILE other;
    other.SetPath("\\OTHER\\");
    // Makes the other directory current, so that the bare name ONE.D is found there and not among
    // the scripts.
    other.ChangeDir();
    zCScriptParser parser;
    EXPECT_EQ(parser.ParseFile("ONE.D"), 0);       // no cache: the text, from \OTHER\ still
    EXPECT_NE(parser.GetSymbolByName("ONE"), nullptr);
    // ParseFile leaves the caller's current directory as it was, although it wrote its cache
    // somewhere else.
    EXPECT_EQ(zFILE::GetCurrentDirText(), "\\OTHER\\");
    EXPECT_TRUE(OnDisk("_WORK/ONE.TRE"));           // the cache went to the scripts directory
}

// ----------------------------------------------------------------------------
//  Source lists
// ----------------------------------------------------------------------------
TEST_F(ScriptSets, ListsReadPatternsAndNestedListsRelativeToThemselves)
{
    auto parser = Start("GAME.SRC");
    ASSERT_EQ(parser->GetNumSourceFiles(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(parser->GetSourceFile(i)->fileName, kSources[i]);
    EXPECT_EQ(parser->GetSymbolByName("BDT_2")->fileIndex, 1);
}

TEST_F(ScriptSets, ParseTellsTheKindByItsName)
{
    zCScriptParser parser;
    EXPECT_EQ(parser.Parse("CLASSES.D"), 0);
    EXPECT_NE(parser.GetSymbolByName("C_NPC"), nullptr);
    log.Clear();
    EXPECT_EQ(parser.Parse("NOTES.TXT"), -1);
    // An unknown ending is turned down without a word: the result -1 is the only sign of it, even
    // with stop-on-error left on.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ScriptSets, MissingFilesAndEmptyPatternsAreReported)
{
    // A missing source and a pattern without a match are treated differently. After GONE.D the
    // list goes on, while NOTHING\*.D ends it, so AI.SRC behind it is never read.
    Put("BROKEN.SRC", "CLASSES.D\nGONE.D\nSTORY\\TOWN.D\nNOTHING\\*.D\nAI\\AI.SRC\n");
    Put("SELF.SRC", "CLASSES.D\nSELF.SRC\n");
    zCScriptParser parser;
    parser.SetStopOnError(0);

    EXPECT_EQ(parser.Parse("MISSING.SRC"), -1);
    EXPECT_TRUE(log.Contains("U:PAR: Source-File MISSING.SRC not found."));

    EXPECT_EQ(parser.Parse("BROKEN.SRC"), -1);
    EXPECT_TRUE(log.Contains("U:PAR: File GONE.D not found."));
    EXPECT_TRUE(log.Contains("U:PAR: Found no matching File : NOTHING\\*.D"));
    EXPECT_NE(parser.GetSymbolByName("TOWN_NAME"), nullptr);        // the list went on after GONE.D
    EXPECT_EQ(parser.GetSymbolByName("NPC_POWER"), nullptr);        // and stopped at the pattern
    EXPECT_EQ(parser.GetNumSourceFiles(), 2);                       // no entry for the missing source

    parser.Reset();
    // Set again after Reset, so the test does not depend on whether Reset keeps the setting.
    parser.SetStopOnError(0);
    // A list that names itself is reported but does not count as an error, and the entry is not
    // followed, which would never end.
    EXPECT_EQ(parser.Parse("SELF.SRC"), 0);
    EXPECT_TRUE(log.Contains("U:PAR: Source-File SELF.SRC includes itself."));

    zCScriptParser strict;
    // Has to exist before Parse runs, since it keeps the text of the fatal report that is thrown.
    zCFatalCapture fatal;
    EXPECT_THROW(strict.Parse("MISSING.SRC"), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("U:PAR: Source-File MISSING.SRC not found."), std::string::npos);
}

// ----------------------------------------------------------------------------
//  Compiled images
// ----------------------------------------------------------------------------
TEST_F(ScriptSets, ForeignOrMissingImagesAreRefused)
{
    const char* const kRefusal = "U:PAR: Dat-File is not compatible. Please use the \"SRC\"-File.";
    // The length is given because the text holds zero bytes, at which the string would otherwise
    // end. The first byte is 0x3B here, while the images written by these tests begin with 0x3C.
    Put("_COMPILED/OLD.DAT", std::string("\x3B\0\0\0\0", 5));
    // The first byte is right, but the count of 5 symbols has no data behind it, so the refusal
    // must come from running out of bytes.
    Put("_COMPILED/SHORT.DAT", std::string("\x3C\x05\0\0\0", 5));
    for (const char* name : { "OLD.DAT", "NONE.DAT", "SHORT.DAT" }) {
        zCScriptParser parser;
        parser.DefineExternal("Wld_Twice", WldTwice, zPAR_TYPE_INT, zPAR_TYPE_INT);
        zCFatalCapture fatal;
        EXPECT_THROW(parser.Parse(name), zTFatalReport) << name;
        EXPECT_NE(fatal.LastFatal().find(kRefusal), std::string::npos) << name;

        // Without stop-on-error the set stays as it was.
        zCScriptParser lenient;
        lenient.SetStopOnError(0);
        lenient.DefineExternal("Wld_Twice", WldTwice, zPAR_TYPE_INT, zPAR_TYPE_INT);
        EXPECT_EQ(lenient.Parse(name), -1) << name;
        EXPECT_FALSE(lenient.IsLinked());
        ASSERT_NE(lenient.GetSymbolByName("WLD_TWICE"), nullptr);
        // The engine function was registered before the failed load. It must keep its routine, so
        // that the caller can go on to parse the sources with the same parser.
        EXPECT_NE(lenient.GetSymbolByName("WLD_TWICE")->GetExternal(), nullptr);
    }
}

TEST_F(ScriptSets, EngineFunctionsAreBoundAgainByNameAfterLoading)
{
    Start("GAME.SRC");
    zCScriptParser parser;
    // GAME.DAT holds no function of this name. Loading still succeeds and the function without a
    // partner is just reported.
    parser.DefineExternal("Wld_Unknown", WldTwice, zPAR_TYPE_VOID);
    ASSERT_EQ(parser.Parse("GAME.DAT"), 0);
    EXPECT_TRUE(log.Contains("U:PAR:External WLD_UNKNOWN not found."));

    // Registered after loading: found in the image and bound silently.
    log.Clear();
    parser.DefineExternal("Wld_Twice", WldTwice, zPAR_TYPE_INT, zPAR_TYPE_INT);
    EXPECT_FALSE(log.Contains("Redefined"));
    parser.Link();
    // 2 * 5 + 1 = 11 shows that the call in the loaded code reaches the routine registered only
    // after loading.
    EXPECT_EQ(*zCScriptParser::CallScriptFunction(&parser, parser.GetIndex("Engine_Echo"), 5), 11);

    // The symbols are chained in index order, as after compiling.
    zCScriptSymbolTable& table = parser.GetSymbolTable();
    // Written with i + 1 on the left, so the last symbol, which has no successor to compare, is
    // left out.
    for (int i = 0; i + 1 < table.GetCount(); ++i)
        ASSERT_EQ(table.GetSymbol(i)->GetNext(), table.GetSymbol(i + 1));
}

TEST_F(ScriptSets, AnImageNeverBindsObjectsOrRoutinesOfTheProcessThatWroteIt)
{
    // An image as another process could have written it: an instance with an
    // object address and an engine function with a routine address.
    zCScriptByteWriter out;
    // Writes one symbol record: a leading 1, the name, ten words, one content word for instances
    // and functions, then the parent. The order must match what the loader reads, since a word too
    // many or too few shifts everything after it.
    auto symbol = [&out](const char* name, int type, int flags, int offset, int content, int parent) {
        out.WriteInt(1);
        out.WriteLine(name);
        for (int word : { type == zPAR_TYPE_FUNC ? 0 : 1, type, flags, 0x7F001000, offset, 0, 0, 0, 0, 0 })
            out.WriteInt(word);
        if (type == zPAR_TYPE_INSTANCE || type == zPAR_TYPE_FUNC)
            out.WriteInt(content);
        out.WriteInt(parent);
    };
    out.WriteByte(0x3C);
    out.WriteInt(4);
    // The numbers are positions in the order the symbols are written below: INSTANCE_HELP 0,
    // ROUTINE 1, MAIN 2, OBJ 3. The name beginning with the byte 0xFF sorts last.
    for (int index : { 2, 3, 1, 0 })                // MAIN, OBJ, ROUTINE, INSTANCE_HELP in name order
        out.WriteInt(index);
    symbol("\xFF" "INSTANCE_HELP", zPAR_TYPE_INSTANCE, 0, 0x12345678, 0, -1);
    symbol("ROUTINE", zPAR_TYPE_FUNC, zPAR_FLAG_CONST | zPAR_FLAG_EXTERNAL, 0, 0x401000, -1);
    symbol("MAIN", zPAR_TYPE_FUNC, zPAR_FLAG_CONST, 0, 0, -1);
    // The content 6 is the code address of OBJ: MAIN takes five bytes for its call and one for its
    // return, so the next free byte is number 6.
    symbol("OBJ", zPAR_TYPE_INSTANCE, zPAR_FLAG_CONST, 0x0BADF00D, 6, -1);
    out.WriteInt(7);                                // MAIN: call ROUTINE, return; OBJ: return
    // The call byte 0x3E is followed by the symbol index 1, low byte first, which is ROUTINE. Each
    // 0x3C is a return.
    out.WriteBytes("\x3E\x01\x00\x00\x00\x3C\x3C", 7);
    Put("_COMPILED/CRAFTED.DAT", out.GetData());

    zCScriptParser parser;
    ASSERT_EQ(parser.Parse("CRAFTED.DAT"), 0);
    // The address in the file meant something only to the process that wrote it. After loading,
    // the instance has to be unbound until this process binds an object.
    EXPECT_EQ(parser.GetSymbolByName("OBJ")->GetInstanceObject(), nullptr);
    EXPECT_EQ(parser.GetSymbol(parser.GetInstanceHelpIndex())->GetInstanceObject(), nullptr);
    EXPECT_EQ(parser.GetSymbolByName("ROUTINE")->GetExternal(), nullptr);
    int word;
    parser.GetSymbolByName("ROUTINE")->GetValue(word, 0);
    EXPECT_EQ(word, 0);

    zCFatalCapture fatal;
    // With the stored routine address dropped, the call has nothing to jump to and must end in a
    // report that names the function.
    EXPECT_THROW(zCScriptParser::CallScriptFunction(&parser, parser.GetIndex("MAIN")), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("U:PAR: No engine function : ROUTINE"), std::string::npos);
}

// ----------------------------------------------------------------------------
//  MergeFile
// ----------------------------------------------------------------------------
TEST_F(ScriptSets, MergingAppliesOnlyTheNewAssignmentsOfABoundInstance)
{
    auto parser = Start("GAME.SRC");
    oCTestNpc leader;
    ASSERT_TRUE(parser->CreateInstance(parser->GetIndex("BDT_2"), &leader));
    // Differs from the 40 the script assigns, so a second run of the whole instance body on this
    // object would show.
    leader.block.attribute[0] = 7;                  // the game changed it since
    Put("PATCH.D", "instance BDT_2 (P_NPC)\n{\n    attribute[ATR_STRENGTH] = 50;\n};\n");

    log.Clear();
    EXPECT_EQ(parser->MergeFile("PATCH.D"), 0);
    EXPECT_TRUE(log.Contains("U:PAR: Instance BDT_2 merged."));
    EXPECT_FALSE(log.Contains("Saving"));
    // The patch names the element by ATR_STRENGTH, which is index 2; creating the instance had set
    // it to 35.
    EXPECT_EQ(leader.block.attribute[2], 50);
    EXPECT_EQ(leader.block.attribute[0], 7);        // untouched by the old initialiser
    EXPECT_EQ(leader.block.attribute[3], 15);
    EXPECT_FALSE(OnDisk("_WORK/PATCH.TRE"));        // merging writes no cache

    // A new object bound to the merged instance gets the old and the new values.
    oCTestNpc fresh;
    ASSERT_TRUE(parser->CreateInstance(parser->GetIndex("BDT_2"), &fresh));
    EXPECT_EQ(fresh.block.attribute[0], 40);
    EXPECT_EQ(fresh.block.attribute[2], 50);
    EXPECT_EQ(fresh.block.name.Get(), "Bandit leader");
    // The current instance is static, and both NPCs end with this test.
    zCScriptSymbol::SetInstance(nullptr);
}

// ----------------------------------------------------------------------------
//  WriteInstanceSource
// ----------------------------------------------------------------------------
TEST_F(ScriptSets, RewrittenInstancesKeepTheLaterOnesFindable)
{
    auto parser = Start("GAME.SRC");
    // Read before any rewriting, since the expected text takes its header from the file as it was.
    std::string original = Get("STORY/BANDITS.D");
    oCTestNpc first, second;
    ASSERT_TRUE(parser->CreateInstance(parser->GetIndex("BDT_1"), &first));
    ASSERT_TRUE(parser->CreateInstance(parser->GetIndex("BDT_2"), &second));
    first.block.attribute[2] = 25;
    first.block.name.Set("Bandit \"Knife\"");
    // Members that are zero are left out when an instance is written, so speed and attribute[3]
    // must vanish from BDT_2.
    second.block.speed = 0.0f;
    second.block.attribute[3] = 0;

    // The order is the point of the test. Rewriting BDT_1 changes the length of its text, so the
    // stored position of BDT_2 must move along, or the second call would cut into the wrong place.
    ASSERT_TRUE(parser->WriteInstanceSource(parser->GetIndex("BDT_1"), &first));
    ASSERT_TRUE(parser->WriteInstanceSource(parser->GetIndex("BDT_2"), &second));
    EXPECT_EQ(Get("STORY/BANDITS.BAK").substr(0, 80), original.substr(0, 80));

    std::string header = original.substr(0, original.find("instance BDT_1"));
    // BDT_1 has no attribute[3] and BDT_2 no speed, attribute[3] or daily_routine, as those are
    // zero. The routine is written by its symbol name, not by its index.
    std::string expected = header +
        "INSTANCE BDT_1 (P_NPC)\n"
        "{\n"
        "     id = 1;\n"
        "     name = \"Bandit \"Knife\"\";\n"
        "     attribute[0] = 40;\n"
        "     attribute[1] = 40;\n"
        "     attribute[2] = 25;\n"
        "     speed = " + std::string(zTEXT(1.0f, 9)) + ";\n"
        "     daily_routine = RTN_BANDIT;\n"
        "};\n"
        "\n"
        "INSTANCE BDT_2 (P_NPC)\n"
        "{\n"
        "     id = 2;\n"
        "     name = \"Bandit leader\";\n"
        "     attribute[0] = 40;\n"
        "     attribute[1] = 40;\n"
        "     attribute[2] = 35;\n"
        "};\n";
    EXPECT_EQ(Get("STORY/BANDITS.D"), expected);

    int line, lines, charPos, chars;
    parser->GetSymbolByName("BDT_2")->GetPosition(line, lines, charPos, chars);
    EXPECT_EQ(charPos, static_cast<int>(expected.find("INSTANCE BDT_2")));
    // One line for the head, one for each brace and five for the members.
    EXPECT_EQ(lines, 8);
    // The extent ends with the closing brace: the semicolon and the line feed after it are the two
    // characters taken off.
    EXPECT_EQ(chars, static_cast<int>(expected.size() - expected.find("INSTANCE BDT_2")) - 2);
}

TEST_F(ScriptSets, AnInstanceWithNothingSetIsWrittenAsThreeLines)
{
    auto parser = Start("GAME.SRC");
    oCTestNpc nobody;
    // The object was never run through a script, so every member is still zero and no assignment
    // is written.
    ASSERT_TRUE(parser->WriteInstanceSource(parser->GetIndex("BDT_1"), &nobody));
    EXPECT_NE(Get("STORY/BANDITS.D").find("INSTANCE BDT_1 (P_NPC)\n{\n};\n\ninstance BDT_2"), std::string::npos);
    // C_NPC is a class and not an instance, so there is no instance text to replace. A null object
    // is turned down in the same way.
    EXPECT_FALSE(parser->WriteInstanceSource(parser->GetIndex("C_NPC"), &nobody));
    EXPECT_FALSE(parser->WriteInstanceSource(parser->GetIndex("BDT_1"), nullptr));
}

// ----------------------------------------------------------------------------
//  Texts in the serial forms
// ----------------------------------------------------------------------------
TEST(ScriptSerialText, TextsWithLineFeedsAndEscapeBytesComeBackUnchanged)
{
    // Texts are stored one to a line, so a line feed inside one has to be escaped. The byte 0x10
    // appears alone, before n, before a line feed, doubled and at the end, where a reader could
    // take it for the start of an escape.
    const std::string texts[] = { "", "plain", "two\nlines", "\n", "\x10", "\x10n", "a\x10\nb\x10\x10", "end\x10" };
    zCScriptByteWriter out;
    for (const std::string& text : texts)
        out.WriteText(text);
    // The empty text leaves just its line feed, and "plain" follows it unchanged, which makes the
    // six characters.
    EXPECT_EQ(out.GetData().substr(0, 6), "\nplain");     // ordinary texts are written as they stand
    zCScriptByteReader in(out.GetData());
    for (const std::string& text : texts)
        EXPECT_EQ(in.ReadText(), text);
    EXPECT_FALSE(in.Failed());
    // Nothing may be left over: a text that was read too short would leave bytes behind even if
    // the values before it were right.
    EXPECT_EQ(in.GetRemaining(), 0u);
}
