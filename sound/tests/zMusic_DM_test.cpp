// ============================================================================
//  zMusic_DM_test.cpp - the music system on the project's music script and
//  themes, against the music library's call record and its pulled output:
//  the start-up and its failures, themes, jingles, the switch, the volume,
//  the console, and the menu theme as it sounds
// ============================================================================
#include "zMusic_DM.h"

#include "zConfig.h"
#include "zConfigScript.h"
#include "zConsole.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"

#include "dmHost.h"
#include "dmMidiBuilder.h"
#include "hWin32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// 120 beats a minute in 4/4: a theme, its motif, and a jingle for each case.
const char kTestScript[] =
    "instance TEST_THEME (C_MUSICTHEME) { file = \"test.mid\"; boundary = MUSIC_BOUNDARY_NOW; };\n"
    "instance TEST_JINGLE (C_MUSICJINGLE) { motif = \"fanfare\"; boundary = MUSIC_BOUNDARY_BEAT; };\n"
    "instance TEST_NOMOTIF (C_MUSICJINGLE) { motif = \"NOTHERE\"; };\n"
    "instance TEST_NOFILE (C_MUSICTHEME) { file = \"NOFILE.MID\"; };\n";

// Builds eight notes, one on each beat of 480 ticks. Each lasts 400 ticks, which leaves a gap of
// 80 before the next. The pitch climbs in threes and starts over every four beats: 60, 63, 66, 69,
// 60 and so on. The track called "motif fanfare" supplies the motif that TEST_JINGLE asks for by
// name.
std::vector<uint8_t> TestTheme()
{
    dmMidiBuilder midi(480);
    auto& music = midi.Track("music").Program(0, 0);
    for (int beat = 0; beat < 8; ++beat)
        music.Note(uint32_t(beat * 480), 400, 0, 60 + beat % 4 * 3, 110);
    midi.Track("motif fanfare").Note(0, 200, 3, 72, 110);
    return midi.Bytes();
}

// The root of the mean square, used as a measure of loudness: 3 and 4 give sqrt(25 / 2), about
// 3.54. Squaring in double matters, since a few full-scale samples at about a thousand million
// each would overflow an int sum. An empty buffer gives 0 instead of a division by zero.
double Rms(const std::vector<int16_t>& samples)
{
    double sum = 0;
    for (int16_t s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// A file that cannot be opened gives an empty list, so the comparison in the calling test fails
// rather than this reader.
std::vector<std::string> GoldenLines(const std::string& name)
{
    std::ifstream in(std::string(SKARBEL_SOUND_GOLDEN) + "/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// Each test works on its own copy of the project's data with a test script and theme added. It
// then judges the music system by the calls the library recorded and by the samples pulled from
// it. SetUp stops short of making the system, so a test can still change files or script a library
// failure before calling Start.
class zMusicDMTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<zCScratchRoot>("skarbel-music");
        for (const char* part : {"config.d", "scripts/music.src", "scripts/MUSIC", "sound/music"}) {
            // Only the parent folder is made beforehand; the copy creates the last part itself,
            // whether that is a file or a whole folder.
            std::filesystem::create_directories(std::filesystem::path(root->root + "/" + part).parent_path());
            std::filesystem::copy(std::string(SKARBEL_DATA_DIR) + "/" + part, root->root + "/" + part,
                                  std::filesystem::copy_options::recursive);
        }
        // Appended, not overwritten, so the project's own themes and jingles stay available beside
        // the test instances. The entry must name the file written on the next line.
        std::ofstream(root->root + "/scripts/music.src", std::ios::app) << "MUSIC\\TEST.D\n";
        std::ofstream(root->root + "/scripts/MUSIC/TEST.D") << kTestScript;
        root->Put("sound/music/test.mid", TestTheme());
        zInstallConfigScript();
        zconfig.Init("game");
        zcon.Reset();
        // With pulled output the sample clock moves only when a test renders, which makes the
        // start positions in the record exact and repeatable.
        hostDMusicUsePull(true);
        hostDMusicUseScript(&script);
        hostClearBoxRecords();
        hostSetBoxEcho(FALSE);
    }
    void TearDown() override
    {
        // The order matters: the system goes first, then the module state it leaves behind, and
        // only then can the count of live library objects be expected to be zero.
        sys.reset();
        zCMusicSys_DirectMusic::ReleaseModule();
        EXPECT_EQ(hostDMusicLiveObjects(), 0);
        // The library was given the address of a fixture member, so it must let go of it before
        // the fixture is destroyed.
        hostDMusicUseScript(nullptr);
        hostDMusicUsePull(false);
        hostSetBoxEcho(TRUE);
        zcon.Reset();
        zconfig.Clear();
        root.reset();
    }

    void Start() { sys = std::make_unique<zCMusicSys_DirectMusic>(); }
    static std::vector<std::string> Calls() { return hostDMusicCalls(); }
    static bool Recorded(const std::string& line)
    {
        const std::vector<std::string> c = Calls();
        return std::find(c.begin(), c.end(), line) != c.end();
    }
    static bool StartScheduled()                                // a part was put on the sample clock
    {
        const std::vector<std::string> c = Calls();
        return std::any_of(c.begin(), c.end(), [](const std::string& l) { return l.find(" at sample ") != std::string::npos; });
    }
    // Gives the position of the first matching line, or -1 if the line was not recorded. Tests use
    // it both to compare the order of two calls and to show that a call is absent.
    static int Index(const std::string& line)
    {
        const std::vector<std::string> c = Calls();
        const auto it = std::find(c.begin(), c.end(), line);
        return it == c.end() ? -1 : int(it - c.begin());
    }
    // Pulls the next stretch of sound and so moves the sample clock on by that many frames. A
    // frame holds two samples, so 30000 frames fill 60000 values.
    static std::vector<int16_t> Render(int frames)
    {
        std::vector<int16_t> out(size_t(2 * frames));
        hostDMusicRender(out.data(), frames);
        return out;
    }
    // Sums up a console command in one string. A command that is declined but still writes a reply
    // gets a text of its own, so it cannot pass for a plain refusal. The command handler is static
    // and can be called without a system.
    static std::string Eval(const std::string& line)
    {
        zTEXT reply;
        const int handled = zCMusicSys_DirectMusic::EvalMusicCommand(line, reply);
        return handled ? std::string(reply) : reply.empty() ? "(not handled)" : "(not handled, but replied)";
    }

    std::unique_ptr<zCScratchRoot> root;
    std::unique_ptr<zCMusicSys_DirectMusic> sys;
    DMSCRIPT script;
    zCLogRecorder log;
};

// ---- Start-up --------------------------------------------------------------------------------------------
TEST_F(zMusicDMTest, StartUpCallsTheLibraryInItsOrder)
{
    Start();
    // The whole record is compared, so an added, dropped or moved start-up call fails the test.
    EXPECT_EQ(Calls(), GoldenLines("music_init.txt"));
    EXPECT_FLOAT_EQ(sys->GetVolume(), 1.0f);
    EXPECT_EQ(sys->GetActiveTheme(), nullptr);
}

TEST_F(zMusicDMTest, EachScriptedFailureEndsInItsFatalReport)
{
    // Each script makes one start-up step fail: the COM initialisation, the creation of the object
    // with the given class ID, the port, or the activation.
    const struct {
        const char* name;
        DMSCRIPT script;
        const char* fatal;
    } cases[] = {
        {"CoInitialize", {true, nullptr, false, false}, "Failed to init com object!"},
        {"loader", {false, &CLSID_DirectMusicLoader, false, false}, "Failed to create loader object!"},
        {"performance", {false, &CLSID_DirectMusicPerformance, false, false}, "Failed to create performance object!"},
        {"composer", {false, &CLSID_DirectMusicComposer, false, false}, "Failed to create composer object!"},
        {"CreatePort", {false, nullptr, true, false}, "Failed to initialize synth!"},
        {"Activate", {false, nullptr, false, true}, "Failed to initialize synth!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hostDMusicUseScript(&c.script);
        hostClearBoxRecords();
        {
            zCFatalCapture fatal;
            {
                zCFatalLeaksIgnored unwinding;
                // The constructor throws before make_unique can return, so sys stays null and the
                // next case can start again.
                EXPECT_THROW(Start(), zTFatalReport);
            }
            EXPECT_NE(fatal.LastFatal().find(std::string("C:zMusic_DM(zCMusicSys_DirectMusic::Init()) ") + c.fatal),
                      std::string::npos) << fatal.LastFatal();
        }
        const std::vector<HOSTBOXRECORD> boxes = hostBoxRecords();
        // A failed port and a failed activation end in the same fatal text. The message box tells
        // them apart, as only the activation shows one.
        if (c.script.failActivate) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "Could not activate DMusic");
            EXPECT_EQ(boxes[0].caption, "PlayMotf");
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // The failed start may leave module state behind, so it is cleared as TearDown would do
        // between two tests.
        zCMusicSys_DirectMusic::ReleaseModule();
        zcon.Reset();
    }
}

TEST(zMusicSysDirectMusic, BoundariesAndEmbellishmentsOutOfRangeMeanNoneAndGroove)
{
    // The results return as the last number of the play calls below: 4 is at once, 16 the next
    // beat, 32 the next measure. Inputs outside 1 to 3 give 0, with negative ones included.
    const int boundaries[][2] = {{1, 4}, {2, 16}, {3, 32}, {0, 0}, {4, 0}, {-1, 0}, {99, 0}};
    for (const auto& b : boundaries)
        EXPECT_EQ(zCMusicSys_DirectMusic::MapBoundary(b[0]), b[1]) << b[0];
    // The mapping is no plain shift by one: 3 stays 3 while 4 becomes 2. Anything outside 2 to 5
    // gives 0, the groove.
    const int embellishments[][2] = {{2, 1}, {3, 3}, {4, 2}, {5, 4}, {1, 0}, {0, 0}, {6, 0}, {-3, 0}};
    for (const auto& e : embellishments)
        EXPECT_EQ(zCMusicSys_DirectMusic::MapEmbellishment(e[0]), e[1]) << e[0];
}

// ---- Themes -------------------------------------------------------------------------------------------------
TEST_F(zMusicDMTest, EachThemeStartsByItsBoundaryWithItsEmbellishment)
{
    Start();
    // The boundary also decides which call is made. At once and the next beat go straight to
    // PlaySegment, which takes no embellishment, while the measure and no boundary go through
    // AutoTransition with the embellishment first and the boundary second.
    const struct {
        const char* id;
        const char* call;
    } cases[] = {
        {"OW_FIGHT", "PlaySegment OW_FIGHT 4"},                     // boundary 1: at once
        {"OW_DAYTHREAT", "PlaySegment OW_DAYTHREAT 16"},            // 2: the next beat
        {"OW_NIGHTTHREAT", "AutoTransition OW_NIGHTTHREAT 3 32"},   // 3, break
        {"OW_NIGHTSTD", "AutoTransition OW_NIGHTSTD 4 0"},          // 0, end
        {"OW_DAYSTD", "AutoTransition OW_DAYSTD 1 32"},             // fill
        {"SYS_MENU", "AutoTransition SYS_MENU 2 32"},               // intro
        {"OC_", "AutoTransition OC_DAYSTD 0 32"},                   // groove
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Emptied for each theme, so a call left from an earlier row cannot satisfy the check.
        hostDMusicUseScript(&script);
        sys->PlayThemeByScript(c.id);
        EXPECT_TRUE(Recorded(c.call));
        ASSERT_NE(sys->GetActiveTheme(), nullptr);
        // The active theme goes by its instance name while the recorded call shows the segment's
        // name. In the last row these differ: OC_ plays the segment OC_DAYSTD.
        EXPECT_EQ(sys->GetActiveTheme()->name, c.id);
    }
    // The theme's own values give way to the caller's.
    zCMusicTheme* theme = sys->LoadThemeByScript("OW_DAYSTD");
    hostDMusicUseScript(&script);
    // The last argument, 2, maps to 16, the next beat. That turns the AutoTransition this theme
    // got in the table into a PlaySegment.
    sys->PlayTheme(theme, -1.0f, 3, 2);
    EXPECT_TRUE(Recorded("PlaySegment OW_DAYSTD 16"));
}

TEST_F(zMusicDMTest, TheActiveThemeInAnyCaseChangesNothing)
{
    Start();
    sys->PlayThemeByScript("ow_daystd");
    zCMusicTheme* active = sys->GetActiveTheme();
    // From here on the record must stay empty: neither the same name in another case, nor an empty
    // name, nor the active theme's own pointer may reach the library.
    hostDMusicUseScript(&script);
    sys->PlayThemeByScript("Ow_DayStd");
    sys->PlayThemeByScript("");
    EXPECT_EQ(sys->LoadThemeByScript("OW_DAYSTD"), active);
    sys->PlayTheme(active, -1.0f, 0, 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(sys->GetActiveTheme(), active);
}

TEST_F(zMusicDMTest, UnknownThemesAndMissingFilesAreFatal)
{
    Start();
    const struct {
        const char* id;
        const char* fatal;
    } cases[] = {
        {"NoSuchTheme", "C: zMusic_DM(zCMusicSys_DirectMusic :: LoadThemeByScript):Unknown Theme ID: NoSuchTheme"},
        {"JINGLELEARNTALENT", "LoadThemeByScript):Unknown Theme ID: JINGLELEARNTALENT"},    // no theme's class
        {"TEST_NOFILE", "C: zMusic_DM(zCMusicSys_DirectMusic :: LoadThemeByScript):file not found: NOFILE.MID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        zCFatalCapture fatal;
        zCFatalLeaksIgnored unwinding;
        // The exception leaves the system usable, so all the rows run on the same one. None of the
        // failed themes becomes the active one, as the check after the loop shows.
        EXPECT_THROW(sys->PlayThemeByScript(c.id), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find(c.fatal), std::string::npos) << fatal.LastFatal();
    }
    EXPECT_EQ(sys->GetActiveTheme(), nullptr);
}

TEST_F(zMusicDMTest, ARefusedSegmentIsReportedAndFatal)
{
    // Replaces the theme with a bare MIDI header. The top bit of the division field, 0x8000, marks
    // SMPTE timing instead of ticks per quarter note, and the loader refuses that.
    root->Put("sound/music/test.mid", dmMidiBuilder::Header(1, 1, 0x8000 | 25));
    Start();
    zCFatalCapture fatal;
    zCFatalLeaksIgnored unwinding;
    EXPECT_THROW(sys->PlayThemeByScript("TEST_THEME"), zTFatalReport);
    // The fatal text is the same as for a missing file, although the file is there; the real
    // reason is found only in the log.
    EXPECT_NE(fatal.LastFatal().find("file not found: TEST.MID"), std::string::npos);
    EXPECT_TRUE(log.Contains("C: zMusic_DM: dmusic: the music file TEST.MID is refused: an SMPTE division"));
}

// ---- Jingles -------------------------------------------------------------------------------------------------
TEST_F(zMusicDMTest, AJingleStartsOnTheNextBeatOverTheTheme)
{
    Start();
    sys->PlayThemeByScript("TEST_THEME");
    EXPECT_TRUE(Recorded("segment TEST at sample 0, now"));
    // At 120 beats a minute and 44100 samples a second a beat is 22050 samples. Position 30000
    // lies within the second beat, so the jingle has to wait until 44100.
    Render(30000);
    hostDMusicUseScript(&script);
    EXPECT_EQ(sys->PlayJingleByScript("test_jingle"), 0);
    EXPECT_TRUE(Recorded("motif fanfare at sample 44100, beat, secondary"));
    // 144 is the beat boundary 16 plus 128 for a secondary segment. Being secondary, it sounds
    // over the theme, which is why no Stop is recorded.
    EXPECT_TRUE(Recorded("PlaySegment motif fanfare 144"));
    EXPECT_FALSE(Recorded("Stop 0 0"));

    hostDMusicUseScript(&script);
    // A missing motif also returns 0, so the result does not tell it from success; the log line
    // and the absent start do.
    EXPECT_EQ(sys->PlayJingleByScript("TEST_NOMOTIF"), 0);
    EXPECT_TRUE(log.Contains("C: zMusic_DM(zCMusicSys_DirectMusic::PlayJingle): No such motif: NOTHERE"));
    // This jingle's script sets no boundary, so its call would carry the bare 128.
    EXPECT_EQ(Index("PlaySegment motif NOTHERE 128"), -1);
    EXPECT_FALSE(StartScheduled());

    zCFatalCapture fatal;
    EXPECT_THROW(sys->PlayJingleByScript("OW_DAYSTD"), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("C: zMusic_DM(zCMusicSys_DirectMusic :: LoadJingleByScript):Unknown Jingle ID: OW_DAYSTD"),
              std::string::npos);
}

TEST_F(zMusicDMTest, AJingleWithoutAThemeOnlyWarns)
{
    Start();
    hostDMusicUseScript(&script);
    // The missing theme is noticed before anything is asked of the library, hence the empty
    // record. The call still returns 0.
    EXPECT_EQ(sys->PlayJingleByScript("JINGLELEARNTALENT"), 0);
    EXPECT_TRUE(log.Contains("C:zMusic_DM(zCMusicSys_DirectMusic :: PlayJingleByScript): No active Theme!"));
    EXPECT_TRUE(Calls().empty());
}

// ---- The switch and the volume --------------------------------------------------------------------------------
TEST_F(zMusicDMTest, ToggleStopsThenResumesTheThemeAtTheNextMeasure)
{
    Start();
    // The first switch stops the music. The second finds no active theme to resume, so it adds no
    // transition.
    sys->ToggleMusic();                                         // before any theme: stop only
    sys->ToggleMusic();
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Stop 0 0"), 1);
    EXPECT_EQ(Index("AutoTransition TEST 0 32"), -1);

    sys->PlayThemeByScript("TEST_THEME");
    Render(30000);
    hostDMusicUseScript(&script);
    sys->ToggleMusic();
    sys->ToggleMusic();
    // The resume asks for the measure boundary, 32, yet the segment is placed at the current
    // sample, 30000. The stopped theme's measure would have ended only at 4 x 22050 = 88200.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Stop 0 0", "AutoTransition TEST 0 32", "segment TEST at sample 30000, measure"}));
}

TEST_F(zMusicDMTest, AThemePlayedWhileMusicIsOffWaitsForTheSwitch)
{
    Start();
    sys->ToggleMusic();
    hostDMusicUseScript(&script);
    // The theme becomes the active one at once, but the library is not told to play it.
    sys->PlayThemeByScript("OW_FIGHT");
    EXPECT_EQ(Index("PlaySegment OW_FIGHT 4"), -1);
    EXPECT_FALSE(StartScheduled());
    ASSERT_NE(sys->GetActiveTheme(), nullptr);
    EXPECT_EQ(sys->GetActiveTheme()->name, "OW_FIGHT");
    sys->ToggleMusic();
    // The switch resumes with groove and measure, 0 and 32, not with the theme's own boundary,
    // which would have given PlaySegment with 4. Nothing has been rendered yet, so it starts at
    // sample 0.
    EXPECT_EQ(Calls().back(), "segment OW_FIGHT at sample 0, measure");
    EXPECT_TRUE(Recorded("AutoTransition OW_FIGHT 0 32"));
}

TEST_F(zMusicDMTest, VolumeIsTheMasterVolumeInHundredthsOfADecibel)
{
    Start();
    sys->PlayThemeByScript("TEST_THEME");
    hostDMusicUseScript(&script);
    double loudness[3] = {};
    // The scale is linear in hundredths of a decibel, (volume - 1) x 10000, so 0.5 is -50 dB and 0
    // is -100 dB.
    const float volumes[3] = {1.0f, 0.5f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        sys->SetVolume(volumes[i]);
        EXPECT_FLOAT_EQ(sys->GetVolume(), volumes[i]);
        // The theme lasts eight beats, or four seconds, so all three one-second stretches fall
        // where notes are playing.
        loudness[i] = Rms(Render(44100));
    }
    std::vector<std::string> volumeCalls;
    for (const std::string& call : Calls())
        if (call.rfind("SetGlobalParam", 0) == 0)
            volumeCalls.push_back(call);
    EXPECT_EQ(volumeCalls, (std::vector<std::string>{"SetGlobalParam MasterVolume 0", "SetGlobalParam MasterVolume -5000",
                                                     "SetGlobalParam MasterVolume -10000"}));
    // A floor for full volume, so that the comparisons below are made against real sound.
    EXPECT_GT(loudness[0], 100.0);
    EXPECT_LT(loudness[1], loudness[0] / 10);
    EXPECT_LT(loudness[2], loudness[1]);
    // Out of range values pass unchecked, kept within the int range.
    sys->SetVolume(1e30f);
    // The formula gives about 1e34 here. Converting that to an int unchecked would be undefined,
    // so the value has to be limited first.
    EXPECT_EQ(Calls().back(), "SetGlobalParam MasterVolume 2147483647");
}

// ---- Console --------------------------------------------------------------------------------------------------
TEST_F(zMusicDMTest, ConsoleCommandsReplyWhatHappened)
{
    Start();
    // The rows share one system and depend on their order. The first needs no theme to be active,
    // the second starts TEST_THEME, and the jingle rows after it rely on that theme. Replies give
    // the name in capitals, and unknown names get a reply here, not the fatal report that
    // PlayThemeByScript makes.
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"play jingle jinglelearntalent", "no active theme, jingle not played: JINGLELEARNTALENT"},
        {"PLAY THEME TEST_THEME", "now playing theme TEST_THEME"},
        {"play theme nosuch", "theme identifier not found: NOSUCH"},
        {"play theme musicSysConfig", "theme identifier not found: MUSICSYSCONFIG"},
        {"play jingle test_jingle", "now playing jingle TEST_JINGLE"},
        {"play jingle test_nomotif", "no such motif, jingle not played: TEST_NOMOTIF"},
        {"play jingle OW_FIGHT", "jingle identifier not found: OW_FIGHT"},
        {"stop jingle test_jingle", "jingles cannot be stopped yet: TEST_JINGLE"},
        {"stop jingle nosuch", "jingle identifier not found: NOSUCH"},
        {"toggle music", "ok"},
        {"play sound", "(not handled)"},
        {"toggle soundinfo", "(not handled)"},
        {"", "(not handled)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.line), c.reply) << c.line;
    // The rows with unknown names have not displaced the theme.
    EXPECT_EQ(sys->GetActiveTheme()->name, "TEST_THEME");
    sys.reset();
    EXPECT_EQ(Eval("toggle music"), "(not handled)");           // the system is gone
}

// ---- The menu theme as it sounds --------------------------------------------------------------------------------
TEST_F(zMusicDMTest, TheMenuThemeSoundsOnItsBandsPrograms)
{
    Start();
    sys->PlayThemeByScript("SYS_MENU");
    // The instruments have to be downloaded before the segment starts, or its notes would have
    // nothing to play on.
    EXPECT_LT(Index("Download SYS_MENU"), Index("AutoTransition SYS_MENU 2 32"));
    std::vector<int16_t> sound;
    for (int second = 0; second < 10; ++second) {
        const std::vector<int16_t> part = Render(hostDMusicRate);
        sound.insert(sound.end(), part.begin(), part.end());
    }
    EXPECT_GT(Rms(sound), 300.0);
    EXPECT_EQ(hostDMusicChannelProgram(0), 48);
    EXPECT_EQ(hostDMusicChannelProgram(1), 32);
    EXPECT_EQ(hostDMusicChannelProgram(2), 73);
    // Set to a path, this variable also saves the rendered ten seconds for listening; the test's
    // result does not depend on it.
    if (const char* keep = getenv("SKARBEL_MUSIC_WAV"))
        hostDMusicWriteWav(keep, sound);
}
