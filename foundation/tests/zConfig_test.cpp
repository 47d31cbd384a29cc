// ============================================================================
//  zConfig_test.cpp - the search for config.d, the directory entries and the
//  command-line queries
// ============================================================================
#include "zConfig.h"

#include "zConfigTestSupport.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace {

// Runs the configuration against a scratch game root whose directory keys come from a table the
// tests may alter. Init climbs from the current directory until it finds config.d, makes that
// place the root, reads the keys and keeps the command line; GetDirPath and ChangeDir then work on
// the entries it filled. Before Init or after ReleaseDirFiles, ChangeDir only reports a fault,
// while the path texts stay readable after the release. The parameter queries at the end need
// nothing but a command line, so they use their own zCConfig without the fixture.
class zConfigTest : public zCConfigFixture {};

TEST_F(zConfigTest, FindsConfigTwoLevelsUpAndMakesThatDirectoryTheRoot)
{
    // The placeholder file is there only to bring the folders a and a/b into being, so that the
    // search has two levels to climb.
    Put("a/b/.keep", "");
    ASSERT_EQ(chdir((rootPosix + "/a/b").c_str()), 0);
    zCLogRecorder log;

    InitConfig("game -window");

    EXPECT_EQ(hpGetCwd(), rootPosix);
    EXPECT_EQ(zFILE::GetRootDir(), rootSystem);                     // no trailing separator
    EXPECT_EQ(zconfig.GetDirPath(zDIR_ROOT), rootSystem + "\\");     // the root slot keeps one
    EXPECT_TRUE(log.Contains("Info:  B: (zCConfig) loading configurations ..."));
    EXPECT_TRUE(log.Contains("Info:  B: (zCConfig) Found CONFIG.D"));
    // One compile is paired with one release: the reader has been let go by the time Init returns.
    EXPECT_EQ(Compiled(), 1);
    EXPECT_EQ(Released(), 1);
    EXPECT_EQ(zconfig.GetCommandLine(), "GAME -WINDOW ");
}

TEST_F(zConfigTest, StoresEveryPathInUpperCaseAndLeavesTheKeylessSlotsEmpty)
{
    InitConfig();
    EXPECT_EQ(zconfig.GetDirPath(zDIR_SUBDIR_INTERN), "_INTERN\\");
    EXPECT_EQ(zconfig.GetDirPath(zDIR_SCRIPTS), "\\SCRIPTS\\");
    EXPECT_EQ(zconfig.GetDirPath(zDIR_WORLD), "\\WORLDS\\");
    // The 25 keys fill slots 0 to 24. Slots 25 and 27 have no key, and -1 and 28 lie outside the
    // table; all four answer with an empty text.
    EXPECT_EQ(zconfig.GetDirPath(25), "");
    EXPECT_EQ(zconfig.GetDirPath(27), "");
    EXPECT_EQ(zconfig.GetDirPath(-1), "");
    EXPECT_EQ(zconfig.GetDirPath(28), "");
}

TEST_F(zConfigTest, ChangeDirMakesTheEntryCurrentForRelativeFiles)
{
    InitConfig();
    zconfig.ChangeDir(zDIR_SCRIPTS);
    EXPECT_EQ(zFILE::GetCurrentDirText(), "\\SCRIPTS\\");
    zFILE_FILE file("NEW.TXT");
    ASSERT_EQ(file.Create(), 0);
    file.Close();
    EXPECT_TRUE(OnDisk("scripts/NEW.TXT"));

    zconfig.ChangeDir(zDIR_ROOT);
    zFILE_FILE top("TOP.TXT");
    ASSERT_EQ(top.Create(), 0);
    top.Close();
    EXPECT_TRUE(OnDisk("TOP.TXT"));
}

TEST_F(zConfigTest, ChangeDirWithoutFileObjectReportsAndChangesNothing)
{
    zCLogRecorder log;
    zconfig.ChangeDir(zDIR_WORLD);                                  // before Init
    EXPECT_EQ(log.Count("Fault: B: (zCConfig::ChangeDir) directory-entry not defined!"), 1);

    InitConfig();
    zconfig.ChangeDir(zDIR_SCRIPTS);
    zconfig.ReleaseDirFiles();
    // Clearing the log here limits the count below to the faults from the loop.
    log.Clear();
    // zDIR_WORLD is a valid entry that has lost its file object, the others are out of range; each
    // must give the same fault and leave the current directory alone.
    for (int entry : { int(zDIR_WORLD), -1, 28, 1000 })
        zconfig.ChangeDir(entry);
    EXPECT_EQ(log.Count("directory-entry not defined!"), 4);
    EXPECT_EQ(zFILE::GetCurrentDirText(), "\\SCRIPTS\\");
    EXPECT_EQ(zconfig.GetDirPath(zDIR_WORLD), "\\WORLDS\\");         // the texts outlive the files
}

TEST_F(zConfigTest, MissingKeyIsFatal)
{
    Keys().erase("DIR_WORLD");
    zCFatalCapture fatal;
    EXPECT_THROW(InitConfig(), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("B: (zCConfig) Entry <DIR_WORLD> not found in config-file"), std::string::npos);
}

TEST_F(zConfigTest, MissingKeyKeepsThePreviousTextWhenTheFatalReportReturns)
{
    // A key that is not found leaves the text of the key read before it, and that text is stored
    // in the slot. The first key has no predecessor and gives an empty text; NUM_BACKUPS does not
    // touch the DIR_WORLD slot.
    struct Case {
        const char* missing;
        int         entry;
        const char* expected;
    } cases[] = {
        { "SUBDIR_INTERN",  zDIR_SUBDIR_INTERN, "" },
        { "DIR_WORLD",      zDIR_WORLD,         "\\" },                // DIR_TEX_DECALS' text
        { "NUM_BACKUPS",    zDIR_WORLD,         "\\WORLDS\\" },
    };
    zLOG::zTExitCallback savedExit = zLOG::exitCallback;
    // With an exit callback that does nothing, Fatal returns and Init carries on past the missing
    // key. The callback is shared by the whole process, so the saved one has to be put back after
    // the loop.
    zLOG::exitCallback = [] {};
    for (const Case& c : cases) {
        // Starting from the full table in each round keeps exactly one key missing.
        Keys() = DefaultKeys();
        Keys().erase(c.missing);
        zCLogRecorder log;
        InitConfig();
        EXPECT_TRUE(log.Contains(std::string("Fatal: B: (zCConfig) Entry <") + c.missing + "> not found in config-file"))
            << c.missing;
        EXPECT_EQ(zconfig.GetDirPath(c.entry), c.expected) << c.missing;
    }
    zLOG::exitCallback = savedExit;
}

TEST_F(zConfigTest, ConfigFoundNowhereEndsAtTheTopWithTheCompilersFatalReport)
{
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a pointer to a literal.
    char elsewhere[] = "/tmp/zcfgXXXXXX";
    ASSERT_NE(mkdtemp(elsewhere), nullptr);
    ASSERT_EQ(chdir(elsewhere), 0);
    zCLogRecorder log;
    zCFatalCapture fatal;

    EXPECT_THROW(InitConfig(), zTFatalReport);

    EXPECT_NE(fatal.LastFatal().find("config.d not found"), std::string::npos);
    // The climb leaves the process at the top of the file system, where the root entry is nothing
    // but the separator.
    EXPECT_EQ(hpGetCwd(), "/");
    EXPECT_EQ(zconfig.GetDirPath(zDIR_ROOT), "\\");
    EXPECT_FALSE(log.Contains("Found"));
    std::filesystem::remove_all(elsewhere);
}

TEST(zConfigParams, AnswersQueriesOnTheUpperCasedCommandLine)
{
    // A value runs from the colon to the next blank, so "12:30" keeps its second colon while the
    // number stops there and gives 12. A parameter without a colon, or one that is absent, answers
    // -1; one with a colon but no leading digits answers 0.
    struct Case {
        const char* commandLine;
        const char* name;
        int         has;
        const char* value;
        int         number;
    } cases[] = {
        { "game -Window -time:12:30 -zsound", "WINDOW",   1, "",        -1 },
        { "game -Window -time:12:30 -zsound", "time",     1, "12:30",   12 },
        { "game -Window -time:12:30 -zsound", "ZSOUND",   1, "",        -1 },
        { "game -Window -time:12:30 -zsound", "NOVDFS",   0, "",        -1 },
        { "game -ZNOSOUND",                   "ZNO",      1, "",        -1 },   // a substring counts
        { "game -player:pc_hero -x",          "PLAYER",   1, "PC_HERO", 0 },
        { "game -3d:marsh.tvx",            "3D",       1, "MARSH.TVX", 0 },
        { "-time:7",                          "TIME",     1, "7",       7 },    // ends at the appended blank
        { "-count:abc -n:",                   "COUNT",    1, "ABC",     0 },
        { "-count:abc -n:",                   "N",        1, "",        0 },
        { "-level:-5",                        "LEVEL",    1, "-5",      -5 },
        { "",                                 "WINDOW",   0, "",        -1 },
    };
    // One object serves all rows, so each SetCommandLine must replace the previous line
    // completely.
    zCConfig config;
    for (const Case& c : cases) {
        config.SetCommandLine(c.commandLine);
        EXPECT_EQ(config.HasParam(c.name), c.has) << c.commandLine << " / " << c.name;
        EXPECT_EQ(config.GetParamValue(c.name), c.value) << c.commandLine << " / " << c.name;
        EXPECT_EQ(config.GetParamValueInt(c.name), c.number) << c.commandLine << " / " << c.name;
    }
    config.SetCommandLine("game -Window -time:12:30 -zsound");
    EXPECT_EQ(config.GetCommandLine(), "GAME -WINDOW -TIME:12:30 -ZSOUND ");
}

} // namespace
