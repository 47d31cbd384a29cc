// ============================================================================
//  zEngineFiles_test.cpp - config.d through the script compiler, and the
//  engine's start-up and shut-down of files, options and logs, on a copy of
//  the project's own data directory
// ============================================================================
#include "zEngineFiles.h"

#include "zConfig.h"
#include "zConfigScript.h"
#include "zConstants.h"
#include "zDisk.h"
#include "zObjectFactory.h"
#include "zParser.h"
#include "zTestSupport.h"
#include "zoption.h"

#include "hostPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A scratch copy of data/ as the process's working directory, with a plain
// object factory, as the engine's start-up has it before InitEngineFiles.
class zEngineFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/skarbel-engine-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        fs::copy(SKARBEL_DATA_DIR, root, fs::copy_options::recursive);
        // Files from an earlier run in the data directory would satisfy the existence checks
        // below; removing one that is absent is no error.
        for (const char* leftover : { "run.log", "LOG_MSG.LOG", "LOG_FILES.LOG", "scripts/OPTIONS.TVX",
                                      "scripts/OPTIONS.BAK" })
            fs::remove(root + "/" + leftover);
        before = hpGetCwd();
        ASSERT_EQ(chdir(root.c_str()), 0);
        // Read back from the system, since the temporary path may run through a symbolic link and
        // the tests compare root with hpGetCwd.
        root = hpGetCwd();
        savedFactory = zfactory;
        zfactory = new zCObjectFactory;
        savedMinLevel = zLOG::minLevel;
        zFILE::ResetDirState();
    }

    // Runs after tests that have already called Stop as well as after those that left the engine
    // files open, so ExitEngineFiles gets called twice in some tests. It comes before the factory
    // is deleted, as the shut-down still saves the options.
    void TearDown() override
    {
        ExitEngineFiles();
        zLOG::Done();                                   // closes log files a test opened
        zLOG::minLevel = savedMinLevel;
        delete zfactory;
        zfactory = savedFactory;
        // The reader and the hook are static members and would otherwise carry over into the next
        // test.
        zCConfig::scriptReader = zTConfigScriptReader();
        zCScriptParser::changeDirHook = nullptr;
        zconfig.SetCommandLine(zSTR_EMPTY);
        zFILE::ResetDirState();
        (void)chdir(before.c_str());
        // Removed last, once the working directory has been set back.
        fs::remove_all(root);
    }

    void Put(const std::string& rel, const std::string& content)
    {
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        // Binary here and in Get, so that bytes compare unchanged. The temporary stream closes at
        // the end of the statement, which puts the content on disk before the engine reads it.
        std::ofstream(root + "/" + rel, std::ios::binary) << content;
    }
    std::string Get(const std::string& rel) const
    {
        // A missing file reads as an empty string; tests that care about the difference use
        // OnDisk.
        std::ifstream in(root + "/" + rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool OnDisk(const std::string& rel) const { return fs::exists(root + "/" + rel); }

    // The engine's shut-down: the files, then whatever factory is current
    // (the next start-up begins with a plain one again).
    void Stop()
    {
        // The start-up may have put a file system factory in place of the plain one, so the
        // factory deleted next need not be the one SetUp made.
        ExitEngineFiles();
        delete zfactory;
        zfactory = new zCObjectFactory;
    }

    static zTEXT OptionText(const char* name)
    {
        zCOptionValue* option = zoptions ? zoptions->Find(name) : nullptr;
        zTEXT text = "<none>";
        if (option)
            option->GetString(text, "<unset>");
        return text;
    }

    std::string     root;
    std::string     before;
    zCObjectFactory* savedFactory = nullptr;
    int             savedMinLevel = 1;
};

// ----------------------------------------------------------------------------
//  config.d
// ----------------------------------------------------------------------------

TEST_F(zEngineFilesTest, TheProjectsConfigNamesEveryKeyAndItsDirectoriesExist)
{
    // The reader must be in place before Init, which compiles config.d through it.
    zInstallConfigScript();
    zconfig.Init("game");
    for (int entry = zDIR_DATA; entry < zNUM_DIR_KEYS; ++entry) {
        const zTEXT& path = zconfig.GetDirPath(entry);
        ASSERT_FALSE(path.empty()) << zDIR_KEY_NAMES[entry];
        // These paths start at the root, hence the leading backslash; JoinToRoot turns each into a
        // full path for the check on disk.
        EXPECT_EQ(path[0], '\\') << zDIR_KEY_NAMES[entry];
        hpFINDDATA info;
        EXPECT_EQ(hpStat(zFILE::JoinToRoot(path), &info), 0) << zDIR_KEY_NAMES[entry];
        EXPECT_TRUE(info.attrib & hpATTR_DIR) << zDIR_KEY_NAMES[entry];
    }
    // A subdirectory entry is a bare name without the leading separator, so it is checked apart
    // from the loop.
    EXPECT_EQ(zconfig.GetDirPath(zDIR_SUBDIR_INTERN), "_INTERN\\");
    EXPECT_EQ(zGetGameParser().GetIndex("DIR_SCRIPTS"), -1);        // the parser was emptied again
}

TEST_F(zEngineFilesTest, StartedTwoDirectoriesBelowTheRootIsFoundWithTheSlotEndingInASeparator)
{
    // The search for config.d has to climb from sound/sfx to the root, and Init leaves the process
    // there, as the check of hpGetCwd shows.
    ASSERT_EQ(chdir((root + "/sound/sfx").c_str()), 0);
    zCLogRecorder log;
    zInstallConfigScript();
    zconfig.Init("game");

    // Builds the engine's form of the path: /tmp/x becomes \TMP\X. GetRootDir gives it without a
    // final separator, the zDIR_ROOT entry with one.
    zTEXT rootSystem = root;
    std::replace(rootSystem.begin(), rootSystem.end(), '/', '\\');
    rootSystem.ToUpper();
    EXPECT_EQ(hpGetCwd(), root);
    EXPECT_EQ(zFILE::GetRootDir(), rootSystem);
    EXPECT_EQ(zconfig.GetDirPath(zDIR_ROOT), rootSystem + "\\");
    EXPECT_TRUE(log.Contains("B: (zCConfig) Found CONFIG.D"));
    EXPECT_TRUE(log.Contains("U:PAR: config.d : Parse..."));
    EXPECT_FALSE(OnDisk("_work"));                                  // no parse cache for config.d
}

TEST_F(zEngineFilesTest, ABrokenOrIncompleteConfigIsFatal)
{
    // The first text compiles but lacks the next key, so the configuration reports it; the second
    // already fails in the parser. Only the start of the parser's message is compared.
    struct Case {
        const char* what;
        const char* text;
        const char* report;
    } cases[] = {
        { "key missing",      "const string SUBDIR_INTERN = \"_intern\\\";\n",
                              "B: (zCConfig) Entry <SUBDIR_BACKUP> not found in config-file" },
        { "syntax error",     "const string SUBDIR_INTERN = ;\n", "U:PAR:" },
    };
    zInstallConfigScript();
    for (const Case& c : cases) {
        // Overwrites the scratch copy's config.d, so each case sees its own text alone.
        Put("config.d", c.text);
        zCFatalCapture fatal;
        EXPECT_THROW(zconfig.Init("game"), zTFatalReport) << c.what;
        EXPECT_NE(fatal.LastFatal().find(c.report), std::string::npos) << c.what << ": " << fatal.LastFatal();
    }
}

// ----------------------------------------------------------------------------
//  Start-up and shut-down
// ----------------------------------------------------------------------------

TEST_F(zEngineFilesTest, StartUpCreatesTheOptionsFileAndShutDownSavesIt)
{
    InitEngineFiles("game");
    ASSERT_NE(zoptions, nullptr);
    EXPECT_TRUE(OnDisk("scripts/OPTIONS.TVX"));
    EXPECT_EQ(zFILE::GetCurrentDirText(), "\\SCRIPTS\\");           // the options' load left it there
    zoptions->SetInt(zOPT_SND_SFX_VOL, 80);
    Stop();
    EXPECT_EQ(zoptions, nullptr);
    const std::string saved = Get("scripts/OPTIONS.TVX");
    // The count is 1 although the start-up also gives options such as zOPT_GAME_WINDOWED a value:
    // those are not written.
    EXPECT_NE(saved.find("Header=string:zOptions v0.1\nNumOptions=int:1\n"), std::string::npos);
    EXPECT_NE(saved.find("ZOPT_SND_SFX_VOL_INT=int:80\n"), std::string::npos);

    zCLogRecorder log;
    zconfig.ChangeDir(zDIR_SCRIPTS);                                // the directory files are gone
    EXPECT_TRUE(log.Contains("directory-entry not defined!"));

    // A second start has only the file to take the value from, and the default of 0 could not pass
    // for 80.
    InitEngineFiles("game");
    int volume = 0;
    EXPECT_EQ(zoptions->GetInt(zOPT_SND_SFX_VOL, volume, 0), 1);
    EXPECT_EQ(volume, 80);
}

// The save at shut-down cut at every 64-byte step (a full disk, a quota):
// the previous options file keeps its bytes, no temporary is left, and the
// next start reads the previous values.
TEST_F(zEngineFilesTest, AShutDownSaveCutShortKeepsThePreviousOptionsFile)
{
    InitEngineFiles("game");
    zoptions->SetInt(zOPT_SND_SFX_VOL, 80);
    Stop();
    std::string previous = Get("scripts/OPTIONS.TVX");
    // Names in the directory before the cut saves; a temporary file left behind would make the
    // later list differ. Sorted, because directory iteration has no fixed order.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(root + "/scripts"))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());

    // Runs from an empty file to beyond the old size: a previous file of 300 bytes gives the cuts
    // 0, 64 and so on up to 448.
    for (size_t cut = 0; cut < previous.size() + 200; cut += 64) {
        InitEngineFiles("game");
        zoptions->SetInt(zOPT_SND_SFX_VOL, 10);
        // The names and values of these eight options alone add 8 * (12 + 26) = 304 bytes, more
        // than the 200 in the loop's bound, so even the largest cut falls short of the new file.
        for (int i = 0; i < 8; ++i)
            zoptions->SetString("ZOPT_ADDED_" + zTEXT(i), "a longer value than before");
        zCLogRecorder log;
        {
            // The limit covers the shut-down alone; the start before it and the checks after it
            // write and read without one.
            zCFileSizeLimit limit(cut);
            Stop();
        }
        EXPECT_TRUE(log.Contains("the previous file is kept")) << cut;
        EXPECT_EQ(Get("scripts/OPTIONS.TVX"), previous) << cut;
        std::vector<std::string> now;
        for (const auto& entry : fs::directory_iterator(root + "/scripts"))
            now.push_back(entry.path().filename().string());
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, files) << cut;

        // A start without the limit shows that the kept file is also readable: the old volume is
        // back and none of the added options got through.
        InitEngineFiles("game");
        int volume = 0;
        EXPECT_EQ(zoptions->GetInt(zOPT_SND_SFX_VOL, volume, 0), 1) << cut;
        EXPECT_EQ(volume, 80) << cut;
        EXPECT_EQ(zoptions->Find("ZOPT_ADDED_0"), nullptr) << cut;
        Stop();
        previous = Get("scripts/OPTIONS.TVX");          // saved again, with a new date line
    }
}

TEST_F(zEngineFilesTest, CommandLineValuesReachTheOptions)
{
    // Flags count in either case of letters, and texts arrive in upper case. Only the first colon
    // separates a name from its value, so -time:12:30 gives 12:30.
    struct Case {
        const char* commandLine;
        const char* option;
        const char* value;
    } cases[] = {
        { "game",                       zOPT_GAME_WINDOWED,   "1" },
        { "game -window",               zOPT_GAME_WINDOWED,   "0" },
        { "game",                       zOPT_SOUND_ENABLED,   "1" },
        { "game -ZNOSOUND",             zOPT_SOUND_ENABLED,   "0" },
        { "game -znomusic",             zOPT_MUSIC_ENABLED,   "0" },
        { "game -ZNOSOUND",             zOPT_MUSIC_ENABLED,   "1" },
        { "game -TESTMODE",             zOPT_GAME_TESTMODE,   "1" },
        { "game",                       zOPT_GAME_TESTMODE,   "<none>" },
        { "game -3d:marsh.tvx",      zOPT_GAME_PATH,       "MARSH.TVX" },
        { "game -player:pc_hero",       zOPT_PLAYER_INSTANCE, "PC_HERO" },
        { "game -gamename:tale",        zOPT_GAME_NAME,       "TALE" },
        { "game -parse:story.src",     zOPT_GAME_SCRIPTS,    "STORY.SRC" },
        { "game -time:12:30",           zOPT_GAME_TIME,       "12:30" },
        { "game -compile:x",            zOPT_GAME_COMPILE,    "X" },
        { "game -time",                 zOPT_GAME_TIME,       "" },             // present without a value
    };
    // Each case is a full start and stop, so a value from one command line must not reach the
    // next: music is 0 after -znomusic and 1 again in the following case.
    for (const Case& c : cases) {
        InitEngineFiles(c.commandLine);
        EXPECT_EQ(OptionText(c.option), c.value) << c.commandLine << " / " << c.option;
        Stop();
    }
}

TEST_F(zEngineFilesTest, OneOffCommandLineValuesAreNotSaved)
{
    InitEngineFiles("game -TESTMODE -3d:marsh.tvx -time:12:30 -player:pc_hero -parse:x.src -window");
    // The value holds while the program runs; only the save leaves it out.
    EXPECT_EQ(OptionText(zOPT_GAME_TESTMODE), "1");
    Stop();

    const std::string saved = Get("scripts/OPTIONS.TVX");
    // Checked twice over: the count is 0, and none of the names occurs anywhere in the file.
    EXPECT_NE(saved.find("NumOptions=int:0\n"), std::string::npos) << saved;
    for (const char* name : { zOPT_GAME_TESTMODE, zOPT_GAME_PATH, zOPT_GAME_TIME, zOPT_PLAYER_INSTANCE,
                              zOPT_GAME_SCRIPTS, zOPT_GAME_WINDOWED })
        EXPECT_EQ(saved.find(name), std::string::npos) << name;

    // A plain start shows the same from the reading side, with the options missing rather than
    // present with a default.
    InitEngineFiles("game");
    EXPECT_EQ(OptionText(zOPT_GAME_TESTMODE), "<none>");
    EXPECT_EQ(OptionText(zOPT_GAME_PATH), "<none>");
}

TEST_F(zEngineFilesTest, TheVirtualFileSystemStartsUnlessNovdfsIsGiven)
{
    {
        // The inner block ends this recorder before the second start, whose log does mention VDFS.
        zCLogRecorder log;
        InitEngineFiles("game -NoVdfs");
        EXPECT_EQ(IsVDFSRunning(), 0);
        // The cast gives null for the plain factory, so this start did not replace it.
        EXPECT_EQ(dynamic_cast<zCObjectFactoryVDFS*>(zfactory), nullptr);
        EXPECT_FALSE(log.Contains("VDFS"));
        Stop();
    }
    zCLogRecorder log;
    InitEngineFiles("game");
    EXPECT_EQ(IsVDFSRunning(), 1);
    EXPECT_NE(dynamic_cast<zCObjectFactoryVDFS*>(zfactory), nullptr);
    EXPECT_TRUE(log.Contains("Info:  B: VDFS initialized: 1 drives, 0 found. Result is 0"));
    Stop();
    EXPECT_EQ(IsVDFSRunning(), 0);
    EXPECT_TRUE(OnDisk("scripts/OPTIONS.TVX"));                     // saved after the file system stopped
}

TEST_F(zEngineFilesTest, SilenceLetsOnlyFatalReportsThrough)
{
    // Made before the start, so that it also catches the configuration's message, which comes
    // before the level is raised.
    zCLogRecorder log;
    InitEngineFiles("game -SILENCE");
    // The level is a static member; TearDown puts the saved one back.
    EXPECT_EQ(zLOG::minLevel, zERR_FATAL);
    EXPECT_TRUE(log.Contains("B: (zCConfig) loading configurations ..."));  // before the switch
    EXPECT_FALSE(log.Contains("VDFS initialized"));
    zLOG::Warn("not shown");
    EXPECT_FALSE(log.Contains("not shown"));
}

TEST_F(zEngineFilesTest, LogFilesAreOpenedOnlyWhenAskedWithTheirHeaders)
{
    InitEngineFiles("game");
    EXPECT_FALSE(zLOG::IsMessageLogOpen());
    EXPECT_FALSE(zLOG::IsOpenedFilesLogOpen());
    Stop();

    InitEngineFiles("game -LOGMSG -logfiles");
    zLOG::Info("after the start");
    // Closes the logs, so that their text is complete on disk before it is read back.
    zLOG::Done();
    const std::string messages = Get("LOG_MSG.LOG");                // DIR_SHARED is the root
    // Searching backwards from position 0 can match only at the start, so this tests that the file
    // begins with the header.
    EXPECT_EQ(messages.rfind("Logfile \"Messages\"\n\n\n\n", 0), 0u);
    // The log is open early enough in the start-up to hold the file system's own message.
    EXPECT_NE(messages.find("Info:  B: VDFS initialized"), std::string::npos);
    EXPECT_NE(messages.find("after the start\n"), std::string::npos);
    // Compared as a whole: the header is all this log holds here.
    EXPECT_EQ(Get("LOG_FILES.LOG"),
              "Logfile \"opened files\"\n\nMorvek opened the following files while the last run of the program.\n\n");
}

TEST_F(zEngineFilesTest, ADamagedOptionsFileDoesNotStopTheStart)
{
    // Written before the start, so the options' load meets it instead of creating a new file.
    Put("scripts/OPTIONS.TVX", "garbage");
    zCLogRecorder log;
    InitEngineFiles("game");
    EXPECT_TRUE(log.Contains("is damaged"));
    // The damaged bytes are kept unchanged under the backup name, while the start goes on with
    // usual values.
    EXPECT_EQ(Get("scripts/OPTIONS.BAK"), "garbage");
    EXPECT_EQ(OptionText(zOPT_GAME_WINDOWED), "1");
}

} // namespace
