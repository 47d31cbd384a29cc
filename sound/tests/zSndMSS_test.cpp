// ============================================================================
//  zSndMSS_test.cpp - the sound system's start-up against the sample
//  library's call record: the driver's fallbacks, the configuration, the
//  console, the waves and their cache, and the shut-down
// ============================================================================
#include "zSndMSS.h"

#include "zConsole.h"
#include "zParser.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"

#include "hWin32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// The script classes are checked by size against what the program expects, so dropping a member
// from C_SFX here stops the start-up with a fatal report.
const char kClasses[] =
    "class C_SFX { var string waveFile; var int pitchShift; var int pitchSpread; var int volume;\n"
    "  var int looped; var float reverbAmount; var string extraName; };\n"
    "class C_SNDSYS_CFG { var float masterVolume; var int bitsPerSample; var int outputRate; var int stereoOutput;\n"
    "  var int maxSamples; var int mssPreference40; var float reverbReflectTime; var float reverbDecayTime; };\n";

// A file that cannot be opened gives an empty vector and no error, so a mistyped fixture name
// shows up later as an empty file.
std::vector<uint8_t> DataFile(const std::string& rel)
{
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/" + rel, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Position of the first line equal to call, or -1. Check for -1 before comparing two positions: a
// missing call would otherwise count as the earliest.
int Index(const std::vector<std::string>& calls, const std::string& call)
{
    auto it = std::find(calls.begin(), calls.end(), call);
    return it == calls.end() ? -1 : int(it - calls.begin());
}

} // namespace

// Builds the sound system directly on a scratch directory, so each test decides which scripts and
// waves exist and how the sample library answers before start-up runs.
class zSndMSSTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<zCScratchRoot>("skarbel-snd");
        // The log level and the console are shared by the whole program, so they are put back both
        // before and after a test.
        zLOG::minLevel = 1;
        zcon.Reset();
    }
    void TearDown() override
    {
        // The system goes first: its shut-down still calls the sample library and writes to the
        // log, so the script and the scratch directory have to outlast it.
        sys.reset();
        hostSampleLibUseScript(nullptr);
        zcon.Reset();
        zLOG::minLevel = 1;
        root.reset();
    }

    // The sound script: the classes and, unless left out, a configuration instance.
    void Script(const std::string& config = "instance sndSysConfig (C_SNDSYS_CFG) { maxSamples = 8; };\n",
                const std::string& classes = kClasses)
    {
        // The source list names one script, and in it the classes come before the instance that is
        // built from them.
        root->Put("sfx.src", Text("SFX.D\n"));
        root->Put("SFX.D", Text(classes + config));
    }
    void Start(const AILSCRIPT& script)
    {
        // The script must be in place before the constructor runs, because the constructor already
        // opens the driver.
        hostSampleLibUseScript(&script);
        sys = std::make_unique<zCSndSys_MSS>();
    }
    static std::vector<std::string> Calls() { return hostSampleLibCalls(); }
    // Counts lines that match in full, arguments included, so the same call with another value is
    // not counted.
    static int Count(const std::string& call)
    {
        const std::vector<std::string> c = Calls();
        return int(std::count(c.begin(), c.end(), call));
    }
    // The first name is the place under the scratch root, the second the fixture that supplies the
    // bytes; a test can so give one recording many names.
    void PutWave(const std::string& rel, const std::string& fixture = "DEFAULT.WAV")
    {
        root->Put(rel, DataFile("sound/sfx/" + fixture));
    }

    std::unique_ptr<zCScratchRoot> root;
    std::unique_ptr<zCSndSys_MSS> sys;
    zCLogRecorder log;
};

// ---- The digital output --------------------------------------------------------------------------------------
TEST_F(zSndMSSTest, DriverFallbacksFollowTheOpenResults)
{
    // An entry in opens lists rate, bits, the driver kind with -1 for either, and the result,
    // where 0 is success; others is the result for formats not listed. In the last case 22100/16
    // and 11050/16 fail and 22100/8 opens, so the rate is halved once and then restored for 8
    // bits: three tries.
    const struct {
        const char* name;
        std::vector<AILSCRIPTOPEN> opens;
        int         others;
        int         rate, bits;
        int         opensTried;
    } cases[] = {
        {"22100/16 opens at once", {}, 0, 22100, 16, 1},
        {"halved rate", {{22100, 16, -1, 1}}, 0, 11050, 16, 2},
        {"every 16-bit rate refused: 8 bits", {{22100, 8, -1, 0}}, 1, 22100, 8, 3},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script();
        AILSCRIPT script;
        script.opens = c.opens;
        script.otherOpens = c.others;
        Start(script);
        EXPECT_EQ(zCSndSys_MSS::s_config.outputRate, c.rate);
        EXPECT_EQ(zCSndSys_MSS::s_config.bitsPerSample, c.bits);
        const std::vector<std::string> calls = Calls();
        // Matches the start of the line, since the arguments differ from one try to the next.
        EXPECT_EQ(int(std::count_if(calls.begin(), calls.end(),
                                    [](const std::string& l) { return l.rfind("AIL_waveOutOpen", 0) == 0; })),
                  c.opensTried);
        EXPECT_NE(zCSndSys_MSS::s_driver, nullptr);
        EXPECT_TRUE(log.Contains("C: success :Device: Scripted output"));
        // Destroyed here and not by the next assignment, which would build the new system before
        // the old one is gone; much of its state is static and shared by both.
        sys.reset();
        log.Clear();
    }
}

TEST_F(zSndMSSTest, DirectSoundFailingEverywhereWarnsAndSwitchesToMME)
{
    Script();
    AILSCRIPT script;
    // Opens just for driver kind 1, the one chosen by setting preference 15 to 1; the rest fail
    // with 4, so the DirectSound tries run out first.
    script.opens = {{22100, 16, 1, 0}};
    script.otherOpens = 4;
    script.lastError = "no DirectSound";
    Start(script);
    EXPECT_TRUE(log.Contains("C: failed opening DirectSound, MSS reported error: no DirectSound"));
    EXPECT_TRUE(log.Contains("C: trying to open standard windows MME driver (not recommended)"));
    const std::vector<std::string> calls = Calls();
    const int switched = Index(calls, "AIL_set_preference 15 1");
    // Asserted because the position is used as an index next. After the switch the search begins
    // again at the full 22100/16 and does not carry on from the last reduced format.
    ASSERT_GE(switched, 0);
    EXPECT_EQ(calls[size_t(switched) + 2], "AIL_waveOutOpen 22100 16 2 0");
    EXPECT_NE(zCSndSys_MSS::s_driver, nullptr);
}

// The first open succeeds and is given up because of its description: one close and two opens of
// the same format. The second device describes itself the same way and is kept, so the check is
// not repeated after the switch.
TEST_F(zSndMSSTest, EmulatedDirectSoundSwitchesToMMEWithoutAWarning)
{
    Script();
    AILSCRIPT script;
    script.description = "Emulated sound card";
    Start(script);
    EXPECT_TRUE(log.Contains("C: DirectSound is emulated, switching to MME"));
    EXPECT_FALSE(log.Contains("Warn"));
    EXPECT_EQ(Count("AIL_waveOutClose"), 1);
    EXPECT_EQ(Count("AIL_waveOutOpen 22100 16 2 0"), 2);
    EXPECT_TRUE(log.Contains("C: success :Device: Emulated sound card"));
}

TEST_F(zSndMSSTest, NothingOpeningIsFatalWithTheLastErrorAndTheLogLevelRestored)
{
    Script();
    AILSCRIPT script;
    script.otherOpens = 3;
    script.lastError = "no device at all";
    // Different from the level that SetUp sets, so the last check can tell a restored level from a
    // fixed one.
    zLOG::minLevel = 2;
    zCFatalCapture fatal;
    hostSampleLibUseScript(&script);
    {
        // The report is thrown out of the constructor, and C++ runs no destructor for an object
        // that was not finished, so what it had allocated by then stays behind. The inner braces
        // keep the exemption to this one statement.
        zCFatalLeaksIgnored unwound;
        EXPECT_THROW(zCSndSys_MSS(), zTFatalReport);
    }
    EXPECT_NE(fatal.LastFatal().find("C: failed to initialize sound, MSS reported: no device at all"), std::string::npos);
    EXPECT_EQ(zLOG::minLevel, 2);
}

// ---- Configuration and banner -----------------------------------------------------------------------------------
TEST_F(zSndMSSTest, WithoutSndSysConfigTheDefaultsStay)
{
    // The classes are there but no configuration instance.
    Script("");
    Start(AILSCRIPT{});
    const zTSndSysConfig& c = zCSndSys_MSS::s_config;
    EXPECT_EQ(c.masterVolume, 1.0f);
    EXPECT_EQ(c.bitsPerSample, 16);
    EXPECT_EQ(c.outputRate, 22100);
    EXPECT_EQ(c.stereoOutput, 1);
    EXPECT_EQ(c.maxSamples, 16);
    EXPECT_EQ(c.mssPreference40, 262144);
    EXPECT_EQ(c.reverbReflectTime, 1.0f);
    EXPECT_EQ(c.reverbDecayTime, 2.0f);
    // The limit is taken from maxSamples, and the master volume of 1.0 reaches the library as 127.
    EXPECT_EQ(zCSndSys_MSS::s_sampleLimit, 16);
    EXPECT_EQ(Count("AIL_set_preference 40 262144"), 1);
    EXPECT_EQ(Count("AIL_set_digital_master_volume 127"), 1);
    EXPECT_EQ(sys->GetDefaultRadius(), 1500.0f);
}

// maxSamples is read into the limit at start-up; a later edit changes the configuration value and
// leaves the limit at 8.
TEST_F(zSndMSSTest, SndSysConfigSetsTheSampleLimitOnce)
{
    Script();
    Start(AILSCRIPT{});
    EXPECT_EQ(zCSndSys_MSS::s_sampleLimit, 8);
    zCSndSys_MSS::s_config.maxSamples = 30;
    zCSndSys_MSS::OnPrefsEdited("MAXSAMPLES");
    EXPECT_EQ(zCSndSys_MSS::s_sampleLimit, 8);
}

TEST_F(zSndMSSTest, AWrongClassSizeIsReported)
{
    std::string classes = kClasses;
    // Cuts out exactly the 22 characters of the member, which leaves the class one string short.
    classes.replace(classes.find(" var string extraName;"), 22, "");
    Script("", classes);
    zCFatalCapture fatal;
    hostSampleLibUseScript(nullptr);
    {
        zCFatalLeaksIgnored unwound;
        EXPECT_THROW(zCSndSys_MSS(), zTFatalReport);
    }
    EXPECT_NE(fatal.LastFatal().find("Class-size not compatible : C_SFX"), std::string::npos);
}

TEST_F(zSndMSSTest, TheBannerNamesTheLibraryVersionOrNothing)
{
    Script();
    Start(AILSCRIPT{});
    EXPECT_TRUE(log.Contains("C: *** Miles Sound System implementation v 0.03d"));
    EXPECT_TRUE(log.Contains(std::string("C: *** mss.dll version ") + hostSampleLibVersion()));
    // The first system has to be gone before the second is built, and the log is emptied so that
    // its banner is not found again.
    sys.reset();
    log.Clear();

    // Without the module there is no version text to read. Start-up carries on and prints the line
    // with nothing after the label.
    hostUnregisterModule("MSS32.DLL");
    Start(AILSCRIPT{});
    // Registered again straight after the start, because the module list outlives this test.
    // String 1 is the version text.
    HOSTMODULE again{"MSS32.DLL", [](const char*) -> FARPROC { return nullptr; }, nullptr};
    again.getString = [](UINT id) -> const char* { return id == 1 ? hostSampleLibVersion() : nullptr; };
    hostRegisterModule(again);
    bool empty = false;
    // The label is 23 characters long, so a line that ends in it has no version behind it.
    for (const std::string& l : log.Lines())
        empty = empty || (l.size() >= 23 && l.compare(l.size() - 23, 23, "C: *** mss.dll version ") == 0);
    EXPECT_TRUE(empty);
}

// ---- Console ---------------------------------------------------------------------------------------------------------
TEST_F(zSndMSSTest, ConsoleCommandsAnswer)
{
    Script();
    Start(AILSCRIPT{});
    // The rows run in order on one system: the first toggle switches the messages on and the
    // second off, and their spelling shows that case does not matter. Commands that belong to
    // others return 0 and leave the reply empty.
    const struct {
        const char* line;
        int         handled;
        const char* reply;
    } cases[] = {
        {"toggle soundinfo", 1, "sound debug messages enabled"},
        {"TOGGLE SOUNDINFO", 1, "sound debug messages disabled"},
        {"soundstat", 1, "sound Mem Used: 0"},
        {"toggle music", 0, ""},
        {"play sound", 0, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        zTEXT reply;
        EXPECT_EQ(zCSndSys_MSS::EvalConsoleCommand(c.line, reply), c.handled);
        EXPECT_EQ(reply, zTEXT(c.reply));
    }
    // Start-up also registers the commands with the console, apart from being able to answer them.
    for (const char* command : {"TOGGLE SOUNDINFO", "EDIT SOUNDSYSPREFS", "EDIT SOUND", "SOUNDSTAT"})
        EXPECT_NE(zcon.FindEntry(command), nullptr) << command;
}

TEST_F(zSndMSSTest, EditSoundWithoutANameHidesTheConsoleAndIsNotHandled)
{
    Script();
    Start(AILSCRIPT{});
    // Shown first, so that finding it hidden afterwards is the command's doing. The console is
    // hidden even though the command returns 0.
    zcon.Show();
    zTEXT reply;
    EXPECT_EQ(zCSndSys_MSS::EvalConsoleCommand("EDIT SOUND", reply), 0);
    EXPECT_FALSE(zcon.IsVisible());
}

TEST_F(zSndMSSTest, AnEditedRateReopensTheDriverAfterTheSamplesAreReleased)
{
    Script();
    Start(AILSCRIPT{});
    // Nothing has been played, so a sample is put into the table by hand to give the reopening
    // something to release.
    zCSndSys_MSS::s_samples.Append(AIL_allocate_sample_handle(zCSndSys_MSS::s_driver));
    zCSndSys_MSS::s_config.outputRate = 11025;
    zCSndSys_MSS::OnPrefsEdited("OUTPUTRATE");
    const std::vector<std::string> calls = Calls();
    const int released = Index(calls, "AIL_release_sample_handle 1");
    const int closed = Index(calls, "AIL_waveOutClose");
    // A release that never happened would be -1 and would pass the next comparison, so it is ruled
    // out first.
    ASSERT_GE(released, 0);
    EXPECT_LT(released, closed);
    // The master volume is sent again as the last step, after the new driver is open.
    EXPECT_EQ(calls.back(), "AIL_set_digital_master_volume 127");
    EXPECT_GE(Index(calls, "AIL_waveOutOpen 11025 16 2 0"), closed);
}

TEST_F(zSndMSSTest, AnEditThatOpensNothingFallsBackToThePreviousValues)
{
    Script();
    AILSCRIPT script;
    // One format opens and no other. The edit to 44100 fails, and so does its half, 22050, which
    // is not 22100; the previous values are then tried and do open.
    script.opens = {{22100, 16, -1, 0}};
    script.otherOpens = 1;
    Start(script);
    zCFatalCapture fatal;
    zCSndSys_MSS::s_config.outputRate = 44100;
    zCSndSys_MSS::OnPrefsEdited("OUTPUTRATE");
    // The failed edit must not end in the fatal report that the same failure causes at start-up.
    EXPECT_EQ(fatal.Count(), 0);
    EXPECT_NE(zCSndSys_MSS::s_driver, nullptr);
    EXPECT_EQ(zCSndSys_MSS::s_config.outputRate, 22100);
    EXPECT_EQ(Calls().back(), "AIL_set_digital_master_volume 127");
}

// ---- Waves --------------------------------------------------------------------------------------------------------
TEST_F(zSndMSSTest, FramesShareOneWaveByName)
{
    Script();
    Start(AILSCRIPT{});
    // The frames ask for the bare name, and the wave is found in the SFX directory.
    PutWave("SFX/door.wav");
    const int fileSize = int(DataFile("sound/sfx/DEFAULT.WAV").size());
    zTSfxFrame a, b;
    // The two spellings differ in case alone and must lead to the same wave, with one reference
    // for each frame.
    a.block.waveFile.Set("door.wav");
    b.block.waveFile.Set("DOOR.WAV");
    a.AttachWave();
    b.AttachWave();
    ASSERT_NE(a.wave, nullptr);
    EXPECT_EQ(a.wave, b.wave);
    EXPECT_EQ(a.wave->refCtr, 2);
    EXPECT_EQ(zCSndSys_MSS::s_waves.GetNumInArray(), 1);
    zTEXT reply;
    zCSndSys_MSS::EvalConsoleCommand("SOUNDSTAT", reply);
    // The bytes are counted once for both frames, and they are those of the whole file, headers
    // included.
    EXPECT_EQ(reply, "sound Mem Used: " + zTEXT(fileSize));
    EXPECT_EQ(a.wave->info->channels, 1);
    // The data stays while another frame uses it; the last release removes the wave from the table
    // and brings the byte count back to zero.
    a.ReleaseWave();
    EXPECT_EQ(zCSndSys_MSS::s_waves.GetNumInArray(), 1);
    EXPECT_NE(b.wave->data, nullptr);
    b.ReleaseWave();
    EXPECT_EQ(zCSndSys_MSS::s_waves.GetNumInArray(), 0);
    EXPECT_EQ(zCSndSys_MSS::s_cachedBytes, 0);
}

TEST_F(zSndMSSTest, CacheInReadsOnceAndAgainAfterACacheOut)
{
    Script();
    Start(AILSCRIPT{});
    PutWave("door.wav");
    zTSfxFrame frame;
    frame.block.waveFile.Set("door.wav");
    frame.AttachWave();
    CWaveData* wave = frame.wave;
    const int bytes = zCSndSys_MSS::s_cachedBytes;
    EXPECT_EQ(bytes, wave->size);
    // The file is closed once the bytes are in memory; a later CacheIn has to open it again.
    EXPECT_FALSE(wave->file->IsOpen());
    // With the data present this does nothing. Reading or counting twice would leave the byte
    // count too high after the single CacheOut below.
    wave->CacheIn();
    EXPECT_EQ(zCSndSys_MSS::s_cachedBytes, bytes);
    // Drops the bytes but not the wave, which keeps its name and size and can be filled again.
    wave->CacheOut();
    EXPECT_EQ(zCSndSys_MSS::s_cachedBytes, 0);
    EXPECT_EQ(wave->data, nullptr);
    wave->CacheIn();
    ASSERT_NE(wave->data, nullptr);
    EXPECT_EQ(zCSndSys_MSS::s_cachedBytes, bytes);
    const std::vector<uint8_t> file = DataFile("sound/sfx/DEFAULT.WAV");
    // The buffer holds the file byte for byte, not just its samples.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), wave->data));
    frame.ReleaseWave();
}

TEST_F(zSndMSSTest, AMissingWaveFallsBackToDefaultAndNoDefaultIsFatal)
{
    Script();
    Start(AILSCRIPT{});
    PutWave("SOUND/DEFAULT.WAV");
    zTSfxFrame frame;
    frame.block.waveFile.Set("gone.wav");
    frame.AttachWave();
    EXPECT_TRUE(log.Contains("C: zSndMSS(CWaveData::CWaveData): Wave not found: gone.wav"));
    // The fallback also writes the new name into the frame's own block, so the frame no longer
    // asks for the missing file.
    EXPECT_EQ(frame.block.waveFile.Get(), "DEFAULT.WAV");
    ASSERT_NE(frame.wave, nullptr);
    EXPECT_EQ(frame.wave->name, "DEFAULT.WAV");
    // Lets go of the shared DEFAULT.WAV before its file is deleted, so the next lookup cannot be
    // answered from memory.
    frame.ReleaseWave();

    std::filesystem::remove(root->root + "/SOUND/DEFAULT.WAV");
    zCFatalCapture fatal;
    zTSfxFrame lost;
    lost.block.waveFile.Set("gone.wav");
    // The constructor does the search itself. The report names DEFAULT.WAV and not gone.wav,
    // because the second lookup is the one that ends in the fatal error.
    EXPECT_THROW(CWaveData wave(lost), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("Wave not found: DEFAULT.WAV"), std::string::npos);
}

TEST_F(zSndMSSTest, ABrokenWaveIsReportedWithItsName)
{
    Script();
    Start(AILSCRIPT{});
    root->Put("broken.wav", Text("RIFF\x10\x00\x00\x00WAVEjunk"));
    zTSfxFrame frame;
    frame.block.waveFile.Set("broken.wav");
    frame.AttachWave();
    EXPECT_TRUE(log.Contains("BROKEN.WAV: WAV file refused"));
    // A refused wave is still attached and just marked as not valid, so whoever plays a frame has
    // to look at valid as well as at the pointer. The log gives the name in capitals.
    EXPECT_EQ(frame.wave->valid, 0);
    frame.ReleaseWave();
}

// ---- The sample cache in pool mode --------------------------------------------------------------------------------------
TEST(zLRUCachePool, CarvesBlocksLargestFirstAndNeverMerges)
{
    // Pool mode over 1000 bytes. Blocks are cut from the front of the largest free piece: a takes
    // 0 to 299, b takes 300 to 799, and 200 bytes stay free at the end.
    zCLRUCache<CWaveData> cache(1000, 1);
    CWaveData a, b, c, d;
    a.size = 300, b.size = 500, c.size = 300, d.size = 200;
    cache.AddElement(&a);
    cache.AddElement(&b);
    EXPECT_EQ(a.data, cache.poolStart);
    EXPECT_EQ(b.data, cache.poolStart + 300);
    EXPECT_EQ(cache.usedBytes, 800);
    {
        zCFatalCapture fatal;
        // c needs 300 and the one free piece has 200. The pool does not throw out other elements
        // to make room.
        EXPECT_THROW(cache.AddElement(&c), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find("C: Cache full"), std::string::npos);
    }
    cache.RemoveElement(&a);
    ASSERT_EQ(cache.freeBlocks.GetNumInArray(), 2);
    EXPECT_EQ(cache.freeBlocks[0].size, 300);                  // largest first
    EXPECT_EQ(cache.freeBlocks[1].size, 200);
    // The pool is now empty, yet it is split into 500 at 300, 300 at 0 and 200 at 800. They touch
    // but stay apart, so a block of more than 500 would no longer fit.
    cache.RemoveElement(&b);
    EXPECT_EQ(cache.freeBlocks.GetNumInArray(), 3);             // three pieces, none merged
    EXPECT_EQ(cache.freeBlocks[0].size, 500);
    // The 200 bytes come from the front of the 500 piece although the piece of 200 would fit
    // exactly. That leaves 1000 - 200 = 800 free.
    cache.AddElement(&d);
    EXPECT_EQ(d.data, cache.poolStart + 300);                   // from the largest block
    EXPECT_EQ(cache.freeBytes, 800);
    cache.RemoveElement(&d);
    a.refCtr = b.refCtr = c.refCtr = d.refCtr = 0;
}

// ---- Shut-down -----------------------------------------------------------------------------------------------------------
TEST_F(zSndMSSTest, ShutDownReleasesEverySampleInOrder)
{
    Script();
    Start(AILSCRIPT{});
    zCSndSys_MSS::s_samples.Append(AIL_allocate_sample_handle(zCSndSys_MSS::s_driver));
    zCSndSys_MSS::s_samples.Append(AIL_allocate_sample_handle(zCSndSys_MSS::s_driver));
    // Remembers how long the record is, so that the lines from start-up can be cut off and the
    // shut-down compared as a whole.
    const size_t before = Calls().size();
    sys.reset();
    std::vector<std::string> calls = Calls();
    calls.erase(calls.begin(), calls.begin() + ptrdiff_t(before));
    // Every sample is stopped and released before the library is shut down, and the driver is
    // closed last.
    EXPECT_EQ(calls, (std::vector<std::string>{"AIL_sample_status 1", "AIL_stop_sample 1", "AIL_release_sample_handle 1",
                                               "AIL_sample_status 2", "AIL_stop_sample 2", "AIL_release_sample_handle 2",
                                               "AIL_shutdown", "AIL_waveOutClose"}));
    const int down = int(std::find_if(log.Lines().begin(), log.Lines().end(),
                                      [](const std::string& l) { return l.find("C: Shutting down MSS") != std::string::npos; }) -
                         log.Lines().begin());
    // A line that was not found gives the size of the log, which fails here.
    ASSERT_LT(down, int(log.Lines().size()));
    EXPECT_NE(log.Lines().back().find("C: done"), std::string::npos);
}

// ---- On the project's data, with the real output ----------------------------------------------------------------------------
TEST_F(zSndMSSTest, StartsAndStopsOnTheProjectsDataWithTheRealOutput)
{
    root->Put("sfx.src", DataFile("scripts/sfx.src"));
    // The project's own scripts are copied, so a change to them that the sound system cannot parse
    // fails here too.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SKARBEL_DATA_DIR) + "/scripts/SFX"))
        root->Put("SFX/" + entry.path().filename().string(), DataFile("scripts/SFX/" + entry.path().filename().string()));
    for (const char* f : {"DEFAULT.WAV", "MENU_BROWSE.WAV", "MENU_SELECT.WAV", "MENU_ESC.WAV"})
        PutWave(f, f);
    // No script means the real library, so this run opens an actual output device.
    hostSampleLibUseScript(nullptr);
    sys = std::make_unique<zCSndSys_MSS>();
    EXPECT_TRUE(log.Contains("C: *** Miles Sound System implementation v 0.03d"));
    EXPECT_TRUE(log.Contains("C: success :Device: OpenAL Soft"));
    zTSfxFrame frame;
    frame.block.waveFile.Set("MENU_SELECT.WAV");
    frame.AttachWave();
    ASSERT_NE(frame.wave, nullptr);
    EXPECT_EQ(frame.wave->valid, 1);
    HAILSAMPLE sample = AIL_allocate_sample_handle(zCSndSys_MSS::s_driver);
    // Put into the table so that the shut-down stops and releases it; the sample is still playing
    // when the system goes down.
    zCSndSys_MSS::s_samples.Append(sample);
    AIL_init_sample(sample);
    EXPECT_EQ(AIL_set_sample_file(sample, frame.wave->data, frame.wave->size), 1);
    AIL_start_sample(sample);
    frame.ReleaseWave();
    sys.reset();
    EXPECT_NE(log.Lines().back().find("C: done"), std::string::npos);
}
