// ============================================================================
//  zCSLibrary_test.cpp - the cutscene library: loading, saving, languages,
//  finding lines by name
// ============================================================================
#include "zCSLibrary.h"
#include "zCSTestKit.h"
#include "zConfig.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

// A command that keeps the text it is given (the game's sound command puts
// it into its first parameter).
class zCTextCommand : public zCCSAtomicBlock {
public:
    using zCCSAtomicBlock::zCCSAtomicBlock;
    // The text goes into a field of its own and leaves the parameters alone, so a test can tell
    // which command received it.
    void            SetCommandText(const zTEXT& t) override { text = t; }
    zTEXT           text;
};

// The game's command table: the library knows AI_PLAYSND as 2, AI_PLAYANI as 3.
class zCGameNamesPlayer : public zCCSPlayer {
public:
    // Commands created through the player are of the test's own type, which is what lets a test
    // cast the children of a loaded entry to zCTextCommand.
    void            CreateCommand(int id, zCCSBlockBase*& block) override { block = new zCTextCommand(id); }
    zCGameNamesPlayer()
    {
        // An id is the place in this list, counted from 0. A name inserted ahead of AI_PLAYANI
        // would shift the ids 2 and 3 that the tests use as numbers.
        for (const char* n : { "AI_POINTAT", "AI_OUTPUT", "AI_PLAYSND", "AI_PLAYANI", "AI_GOTO", "AI_LOOKAT",
                               "AI_WAIT", "AI_TURN", "AI_DRAWWEAPON", "AI_REMOVEWEAPON", "AI_SIT", "AI_LIE",
                               "AI_STANDUP" })
            commandNames.Append(n);
        zcsplayer = this;
    }
};

// The role also names the sound, so Entry("A") holds Role (A) and STRING (A_SND). Without the
// animation, the entry is a lone sound command.
std::string Entry(const std::string& role, bool withAnimation = true)
{
    std::string text = "zCCSBlock ()\r\n{\r\nRole (" + role + ");\r\n"
                       "zCCSAtomicBlock (AI_PLAYSND)\r\n{\r\nSTRING (" + role + "_SND);\r\n}\r\n";
    if (withAnimation)
        text += "zCCSAtomicBlock (AI_PLAYANI)\r\n{\r\nSTRING (T_NOD);\r\n}\r\n";
    return text + "}\r\n";
}

// The line holds a sound command without parameters or animation. The raw pointer is meant to be
// handed straight to the library.
zCCSBlock* Line(const char* role)
{
    auto* block = new zCCSBlock;
    block->SetRoleName(role);
    block->AppendChild(new zCCSAtomicBlock(2));
    return block;
}

// The configuration is global, so SetUp points it at the scratch directory, and TearDown clears it
// while that directory still exists. The library is read on first use, which means a test has to
// Put its files before it touches the library through the player. Results are checked in memory
// through the player and on disk through Get and Exists.
class CutsceneLibrary : public ::testing::Test {
protected:
    zCScratchRoot root{ "cs-library" };
    zCLogRecorder log;
    zCGameNamesPlayer player;

    void            SetUp() override { zconfig.InitDefault(root.root); }
    void            TearDown() override { zconfig.Clear(); }

    void            Put(const std::string& file, const std::string& text) const
    {
        // Binary mode keeps the \r\n of the text as it is. The temporary stream closes at the end
        // of the statement, so the file is complete before the player reads it.
        std::ofstream(root.root + "/" + file, std::ios::binary) << text;
    }
    std::string     Get(const std::string& file) const
    {
        // A missing file gives an empty string here, the same as an empty file; Exists tells the
        // two apart.
        std::ifstream in(root.root + "/" + file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool            Exists(const std::string& file) const { return std::ifstream(root.root + "/" + file).good(); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        // The first call of the walk loads the library if that has not happened yet. Names after a
        // Clear therefore shows what the file holds.
        for (zCCSBlock* b = player.GetFirstLibraryBlock(); b; b = player.GetNextLibraryBlock())
            names.push_back(b->GetRoleName());
        return names;
    }
};

TEST_F(CutsceneLibrary, FileNameFollowsTheLanguage)
{
    EXPECT_EQ(player.GetLibraryFileName(), "MINILIB_GER.CSS");
    player.SetLanguage("ENG");
    EXPECT_EQ(player.GetLibraryFileName(), "MINILIB_ENG.CSS");
    EXPECT_EQ(player.GetLanguage(), "ENG");
}

TEST_F(CutsceneLibrary, MissingFileIsAnEmptyLoadedLibraryWithoutReport)
{
    EXPECT_EQ(player.GetFirstLibraryBlock(), nullptr);
    EXPECT_TRUE(player.GetLibrary().IsLoaded());
    EXPECT_FALSE(player.GetLibrary().IsDirty());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(player.AddLibraryBlock(Line("A")), 0);                    // loaded: adding works
}

TEST_F(CutsceneLibrary, LoneSoundGetsAnAnimationAndBrokenEntriesAreDropped)
{
    // The file holds a lone sound, a placeholder, a complete entry and one whose nested block
    // lacks its brace. The two broken ones leave no gap, so TWO ends up at index 1.
    Put("MINILIB_GER.CSS", Entry("ONE", false) + "zCCSBlock (DELETED_FROM_LIB)\r\n" + Entry("TWO")
                               + "zCCSBlock ()\r\n{\r\nRole (BAD);\r\nzCCSBlock ()\r\nRole (CUT);\r\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{ "ONE", "TWO" }));
    zCCSBlock* one = player.GetLibrary().GetBlock(0);
    ASSERT_EQ(one->GetNumChildren(), 2);
    // The test does not fix whether the new animation goes before or after the sound. It looks the
    // place up and then makes sure that it found the animation. Position 0 lets the animation
    // begin together with the sound.
    int anim = one->GetChild(0)->GetCommandID() == 3 ? 0 : 1;
    ASSERT_EQ(one->GetChild(anim)->GetCommandID(), 3);
    EXPECT_EQ(one->GetChildEntry(anim)->position, 0.0f);
    EXPECT_EQ(static_cast<zCCSAtomicBlock*>(one->GetChild(anim))->GetNumParameters(), 0);
    EXPECT_EQ(player.GetLibrary().GetBlock(1)->GetNumChildren(), 2);    // already had one
}

TEST_F(CutsceneLibrary, EmptyEntrySavesAsPlaceholderAndLoadsWithoutIt)
{
    player.AddLibraryBlock(Line("A"));
    // A null entry still takes up index 1. The walk steps over it from 0 to 2, and the index
    // counts as invalid although it lies within the array.
    player.AddLibraryBlock(nullptr);
    player.AddLibraryBlock(Line("B"));
    int index = -1;
    EXPECT_EQ(player.GetFirstLibraryBlock(index)->GetRoleName(), "A");
    EXPECT_EQ(player.GetNextLibraryBlock(index)->GetRoleName(), "B");  // past the empty entry
    EXPECT_EQ(index, 2);
    EXPECT_EQ(player.GetNextLibraryBlock(index), nullptr);
    EXPECT_EQ(player.IsLibraryIndexValid(1), 0);
    EXPECT_EQ(player.IsLibraryIndexValid(2), 1);
    EXPECT_EQ(player.IsLibraryIndexValid(3), 0);

    player.SaveLibrary();
    EXPECT_FALSE(player.GetLibrary().IsDirty());
    const std::string text = Get("MINILIB_GER.CSS");
    // The order in the file matches the order in memory, with the placeholder between A and B.
    // Loading drops the placeholder, so B moves from index 2 to 1.
    const size_t a = text.find("Role (A);"), hole = text.find("zCCSBlock (DELETED_FROM_LIB)\r\n"), b = text.find("Role (B);");
    ASSERT_NE(hole, std::string::npos);
    EXPECT_LT(a, hole);
    EXPECT_LT(hole, b);

    player.GetLibrary().Clear();
    EXPECT_EQ(Names(), (std::vector<std::string>{ "A", "B" }));
    EXPECT_EQ(player.GetLibrary().GetNumInArray(), 2);
}

TEST_F(CutsceneLibrary, AddingNeedsALoadedLibraryAndSavingAChangedOne)
{
    zCCSBlockLibrary library;
    EXPECT_EQ(library.Add(Line("A")), -1);
    zFILE_FILE file("MINILIB_GER.CSS");
    // No file exists, yet the library counts as loaded afterwards, and the same Add that gave -1
    // before now gives index 0.
    library.Load(file);
    library.Save(file);                                                 // not dirty: nothing written
    EXPECT_FALSE(Exists("MINILIB_GER.CSS"));
    EXPECT_EQ(library.Add(Line("A")), 0);
    library.Save(file);
    EXPECT_TRUE(Exists("MINILIB_GER.CSS"));
}

TEST_F(CutsceneLibrary, SameLanguageNeitherSavesNorClears)
{
    player.AddLibraryBlock(Line("A"));
    // GER is already the current language. Treating this as a change would write the file and drop
    // the loaded lines, so the added line has to remain unsaved in memory.
    player.SetLanguage("GER");
    EXPECT_FALSE(Exists("MINILIB_GER.CSS"));
    EXPECT_TRUE(player.GetLibrary().IsDirty());
    EXPECT_EQ(player.GetLibrary().GetNumInArray(), 1);
}

TEST_F(CutsceneLibrary, NewLanguageSavesTheOldFileAndReadsItsOwnOnNextUse)
{
    Put("MINILIB_GER.CSS", Entry("GER_ONE"));
    Put("MINILIB_ENG.CSS", Entry("ENG_ONE") + Entry("ENG_TWO"));
    // Adding loads the German file first, so the new line comes after GER_ONE and gets index 1.
    EXPECT_EQ(player.AddLibraryBlock(Line("ADDED")), 1);
    // The changed library is written under its old language before it is dropped, otherwise ADDED
    // would be lost. The English file is not read until Names asks for the first block.
    player.SetLanguage("ENG");
    EXPECT_FALSE(player.GetLibrary().IsLoaded());
    EXPECT_NE(Get("MINILIB_GER.CSS").find("Role (ADDED);"), std::string::npos);
    EXPECT_EQ(Names(), (std::vector<std::string>{ "ENG_ONE", "ENG_TWO" }));

    player.SaveLibraryAs("POL");                                        // stays loaded, written to the new file
    EXPECT_TRUE(player.GetLibrary().IsLoaded());
    EXPECT_NE(Get("MINILIB_POL.CSS").find("Role (ENG_TWO);"), std::string::npos);
}

TEST_F(CutsceneLibrary, RemovingSavesAlsoForABadIndex)
{
    Put("MINILIB_GER.CSS", Entry("A") + Entry("B") + Entry("C"));
    // Only the indices 0 to 2 exist, so nothing is removed.
    player.RemoveLibraryBlock(7);
    EXPECT_FALSE(player.GetLibrary().IsDirty());
    // Removing closes the gap and rewrites the file at once. C moves from index 2 to 1, and the
    // search by name has to follow that move.
    player.RemoveLibraryBlock(1);
    EXPECT_EQ(Names(), (std::vector<std::string>{ "A", "C" }));
    EXPECT_EQ(Get("MINILIB_GER.CSS").find("Role (B);"), std::string::npos);
    EXPECT_EQ(player.FindLibraryBlock("C"), 1);
    EXPECT_EQ(player.FindLibraryBlock("B"), -1);
}

TEST_F(CutsceneLibrary, SpokenTextGoesToTheSoundCommandWithoutDirtying)
{
    Put("MINILIB_GER.CSS", Entry("A"));
    // Of the two commands in the entry only the sound receives the text. An index without an
    // entry, such as the 5 below, is ignored.
    player.SetLibraryBlockText(0, "Witaj");
    player.SetLibraryBlockText(5, "nothing");
    zCCSBlock* block = player.GetLibrary().GetBlock(0);
    EXPECT_EQ(static_cast<zCTextCommand*>(block->GetChild(0))->text, "Witaj");   // AI_PLAYSND
    EXPECT_EQ(static_cast<zCTextCommand*>(block->GetChild(1))->text, "");        // AI_PLAYANI
    EXPECT_FALSE(player.GetLibrary().IsDirty());
}

TEST_F(CutsceneLibrary, FindGivesTheArrayIndexOfTheFirstOfAName)
{
    Put("MINILIB_GER.CSS", Entry("FIRST") + Entry("SECOND") + Entry("FIRST"));
    EXPECT_EQ(player.FindLibraryBlock("FIRST"), 0);
    EXPECT_EQ(player.FindLibraryBlock("SECOND"), 1);
    EXPECT_EQ(player.FindLibraryBlock("first"), -1);                   // byte for byte
    EXPECT_EQ(player.FindLibraryBlock("MISSING"), -1);
    // The role is changed on the block itself, so the library is not told. A search must therefore
    // compare a hit with the block's present role and go on if it differs: FIRST is now found at
    // 2, and RENAMED at 0 although it was never added under that name.
    player.GetLibrary().GetBlock(0)->SetRoleName("RENAMED");            // behind the index's back
    EXPECT_EQ(player.FindLibraryBlock("FIRST"), 2);
    EXPECT_EQ(player.FindLibraryBlock("RENAMED"), 0);
}

TEST_F(CutsceneLibrary, NameIndexAgreesWithTheWalk)
{
    player.GetFirstLibraryBlock();
    // The fixed seed adds the same names in every run, so a failure can be repeated.
    std::mt19937 random(1234);
    // Every 97th entry is empty, starting with i = 13. The other 9897 draw from only 6000 names,
    // so duplicates are certain and the search has to return the first of each name.
    for (int i = 0; i < 10000; ++i) {
        if (i % 97 == 13)
            player.AddLibraryBlock(nullptr);
        else
            player.AddLibraryBlock(Line(("N" + std::to_string(random() % 6000)).c_str()));
    }
    // This moves every later entry down by one, so positions remembered from before would now be
    // wrong.
    player.RemoveLibraryBlock(5);
    // This plain walk from the start is the yardstick. It returns the array index, empty entries
    // included, of the first block with the name, or -1.
    auto walk = [this](const zTEXT& name) {
        int index = -1;
        for (zCCSBlock* b = player.GetFirstLibraryBlock(index); b; b = player.GetNextLibraryBlock(index))
            if (b->GetRoleName() == name)
                return index;
        return -1;
    };
    // Every seventh name is enough, as each check may walk the whole library. The range goes past
    // N5999, so names that were never added are tried as well and must give -1 both ways.
    for (int n = 0; n < 6100; n += 7) {
        const zTEXT name = "N" + std::to_string(n);
        ASSERT_EQ(player.FindLibraryBlock(name), walk(name)) << name;
    }
}

} // namespace
