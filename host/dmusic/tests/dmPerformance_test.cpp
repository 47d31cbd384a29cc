// ============================================================================
//  dmPerformance_test.cpp - the library's objects over the sequencer: where
//  segments, embellishments and motifs start on the sample clock, what a
//  stop and the master volume do to the sound, and the objects' lifetimes
// ============================================================================
#include "dmHost.h"
#include "dmMidiBuilder.h"

#include "windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// 120 beats a minute in 4/4 at 44100 frames a second.
constexpr int64_t kBeatFrames = 22050;
// One measure is 88200 frames, two seconds of sound; the literal sample numbers in the tests below
// are multiples of a beat or a measure counted from a segment's start.
constexpr int64_t kMeasureFrames = 4 * kBeatFrames;

// Eight beats of 480 ticks make 3840 ticks, two measures of 4/4, and that is the length the music
// repeats over. No tempo or meter is written, so the reader's 120 beats a minute in 4/4 apply and
// the frame constants above hold.
std::vector<uint8_t> Theme(int program)
{
    dmMidiBuilder midi(480);
    // Program and volume stand at tick 0, ahead of the first note, so the reader takes them out of
    // the music as the channel's band.
    auto& music = midi.Track("music").Program(0, program).Control(0, 0, 7, 127);
    for (int beat = 0; beat < 8; ++beat)
        music.Note(uint32_t(beat * 480), 400, 0, 60 + beat % 3 * 4, 110);
    // The track name decides the role: "fill" becomes the embellishment that DMCOMMAND_FILL asks
    // for, and the word after "motif" is the name GetMotif looks up.
    midi.Track("fill").Note(0, 400, 9, 38, 100);
    midi.Track("motif FANFARE").Note(0, 200, 3, 72, 110);
    return midi.Bytes();
}

std::vector<WCHAR> Wide(const std::string& s)
{
    // Characters are widened one by one with no code page, which is right for ASCII text. The zero
    // at the end is part of the vector, so data() can be passed as a string while the vector
    // lives.
    std::vector<WCHAR> w(s.begin(), s.end());
    w.push_back(0);
    return w;
}

double Rms(const std::vector<int16_t>& samples)
{
    // Summed as double, because one square can reach 2^30 and a few of them would overflow an int.
    // Samples 300 and -400 give sqrt(250000 / 2), about 354; an empty buffer gives 0 instead of a
    // division by zero.
    double sum = 0;
    for (int16_t s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

class dmPerformanceTest : public ::testing::Test {
protected:
    // An ASSERT that fails here leaves SetUp early, yet TearDown still runs; the interface
    // pointers therefore start as null and are tested before release.
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("skarbel-dm-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        Put("THEME.MID", Theme(0));
        Put("OTHER.MID", Theme(40));
        // The tests move the sample clock themselves through Render, which is what makes exact
        // start samples predictable.
        hostDMusicUsePull(true);
        hostDMusicUseScript(&script);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IDirectMusicPerformance, reinterpret_cast<void**>(&performance)), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader,
                                   reinterpret_cast<void**>(&loader)), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicComposer, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IDirectMusicComposer, reinterpret_cast<void**>(&composer)), S_OK);
        IDirectMusic* music = nullptr;
        ASSERT_EQ(performance->Init(&music, nullptr, nullptr), S_OK);
        // The flag marks the channel group count, here 1, as the value to honour; one group is
        // sixteen MIDI channels.
        DMPORTPARAMS params = {sizeof(DMPORTPARAMS), DMPORT_CHANNELGROUPS, 0, 1, 0, 0, 0, 0};
        IDirectMusicPort* port = nullptr;
        ASSERT_EQ(music->CreatePort(CLSID_DirectMusicSynth, &params, &port, nullptr), S_OK);
        ASSERT_EQ(music->Activate(TRUE), S_OK);
        ASSERT_EQ(performance->AddPort(port), S_OK);
        port->Release();
        music->Release();
        const std::vector<WCHAR> wideDir = Wide(dir.string());
        loader->SetSearchDirectory(GUID_DirectMusicAllTypes, wideDir.data(), FALSE);
    }
    // Interfaces go first, then COM is closed, then the live objects are counted. The script
    // pointer is cleared while the fixture still exists, because script is a member and dies with
    // it.
    void TearDown() override
    {
        for (IDirectMusicSegment* s : segments)
            s->Release();
        if (composer)
            composer->Release();
        if (loader)
            loader->Release();
        if (performance) {
            performance->CloseDown();
            performance->Release();
        }
        CoUninitialize();
        // A reference that a test took and did not release shows up here, so styles, bands and
        // motifs fetched in a test must be released there.
        EXPECT_EQ(hostDMusicLiveObjects(), 0);
        hostDMusicUseScript(nullptr);
        hostDMusicUsePull(false);
        std::filesystem::remove_all(dir);
    }

    void Put(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a following Load reads it.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Returns null when the loader refuses the file. A loaded segment is also kept in segments,
    // which owns the reference; callers must not release it.
    IDirectMusicSegment* Load(const std::string& file)
    {
        DMOBJDESC desc = {};
        desc.size = sizeof(desc);
        desc.validData = DMDESC_CLASS | DMDESC_FILENAME;
        desc.classId = CLSID_DirectMusicSegment;
        const std::vector<WCHAR> wide = Wide(file);
        std::copy(wide.begin(), wide.end(), desc.fileName);
        IDirectMusicSegment* segment = nullptr;
        if (loader->GetObject(&desc, IID_IDirectMusicSegment, reinterpret_cast<void**>(&segment)) == S_OK)
            segments.push_back(segment);
        return segment;
    }
    // The caller owns the returned style and must release it. The group mask 0xFFFFFFFF asks in
    // every group, at index 0 and time 0.
    IDirectMusicStyle* StyleOf(IDirectMusicSegment* segment)
    {
        IDirectMusicStyle* style = nullptr;
        segment->GetParam(GUID_IDirectMusicStyle, 0xFFFFFFFF, 0, 0, nullptr, &style);
        return style;
    }
    void Download(IDirectMusicSegment* segment)
    {
        IDirectMusicStyle* style = StyleOf(segment);
        IDirectMusicBand* band = nullptr;
        style->GetDefaultBand(&band);
        band->Download(performance);
        band->Release();
        style->Release();
    }
    std::vector<int16_t> Render(int64_t frames)
    {
        // Frames are stereo, so the buffer holds two samples for each. Rendering n frames also
        // moves the clock by n.
        std::vector<int16_t> out(size_t(2 * frames));
        hostDMusicRender(out.data(), int(frames));
        return out;
    }
    static bool Recorded(const std::string& line)
    {
        // The whole line must match, at any place in the list; the order of the calls is not
        // checked.
        const std::vector<std::string> calls = hostDMusicCalls();
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }

    std::filesystem::path dir;
    DMSCRIPT script;
    IDirectMusicPerformance* performance = nullptr;
    IDirectMusicLoader* loader = nullptr;
    IDirectMusicComposer* composer = nullptr;
    std::vector<IDirectMusicSegment*> segments;
};

} // namespace

TEST_F(dmPerformanceTest, SegmentsMotifsAndTransitionsStartOnThePrimarysGrid)
{
    IDirectMusicSegment* theme = Load("THEME.MID");
    IDirectMusicSegment* other = Load("other.mid");             // names are found whatever their case
    ASSERT_TRUE(theme && other);
    // The primary starts at sample 0, so its beats fall on multiples of 22050 and its measures on
    // multiples of 88200.
    EXPECT_EQ(performance->PlaySegment(theme, DMPLAY_IMMEDIATE, 0, nullptr), S_OK);
    EXPECT_TRUE(Recorded("segment THEME at sample 0, now"));

    Render(30000);
    IDirectMusicStyle* style = StyleOf(theme);
    IDirectMusicSegment* motif = nullptr;
    ASSERT_EQ(style->GetMotif(u"fanfare", &motif), S_OK);
    IDirectMusicSegment* none = nullptr;
    EXPECT_EQ(style->GetMotif(u"NOTHING", &none), DMUS_NOT_FOUND);
    EXPECT_EQ(none, nullptr);
    style->Release();
    // The clock stands at 30000, between the beats at 22050 and 44100, so the motif waits for the
    // later one.
    performance->PlaySegment(motif, DMPLAY_BEAT | DMPLAY_SECONDARY, 0, nullptr);
    motif->Release();                                           // the sequencer keeps what it plays
    EXPECT_TRUE(Recorded("motif FANFARE at sample 44100, beat, secondary"));

    Render(20000);                                              // now 50000
    // From 50000 the next measure is 88200. The fill takes that whole measure, which moves the new
    // segment on to 176400.
    composer->AutoTransition(performance, other, DMCOMMAND_FILL, DMPLAY_MEASURE, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(Recorded("fill of OTHER at sample 88200, measure"));
    EXPECT_TRUE(Recorded("segment OTHER at sample 176400, measure"));
    // A second request before the first has started replaces it.
    composer->AutoTransition(performance, other, DMCOMMAND_GROOVE, DMPLAY_BEAT, nullptr, nullptr, nullptr, nullptr);
    // The theme has no groove track, so no embellishment comes first and the segment takes the
    // next beat after 50000, which is 3 * 22050.
    EXPECT_TRUE(Recorded("segment OTHER at sample 66150, beat"));
    Render(200000);
    // The music repeats every two measures (eight beats): the next measure
    // after 250000 lies in its second round.
    composer->AutoTransition(performance, theme, DMCOMMAND_INTRO, DMPLAY_MEASURE, nullptr, nullptr, nullptr, nullptr);
    // The grid now counts from OTHER's start at 66150: its measures fall at 154350, 242550 and
    // 330750, and the last is the first one after 250000. There is no intro track to play before
    // it.
    EXPECT_TRUE(Recorded("segment THEME at sample " + std::to_string(66150 + 3 * kMeasureFrames) + ", measure"));
}

TEST_F(dmPerformanceTest, TheBandIsSetByDownloadAndTheSoundFollowsStopAndVolume)
{
    IDirectMusicSegment* theme = Load("OTHER.MID");             // violin (40) on channel 0
    ASSERT_TRUE(theme);
    Download(theme);
    performance->PlaySegment(theme, 0, 0, nullptr);
    const std::vector<int16_t> full = Render(kMeasureFrames);
    EXPECT_GT(Rms(full), 100.0);
    EXPECT_EQ(hostDMusicChannelProgram(0), 40);
    EXPECT_TRUE(Recorded("band OTHER at sample 0"));

    // The volume is in hundredths of a decibel: -2000 is -20 dB, a tenth of the amplitude. The
    // test asks for less than a third, since the two measures hold different notes.
    int32_t quieter = -2000;
    performance->SetGlobalParam(GUID_PerfMasterVolume, &quieter, sizeof(quieter));
    const std::vector<int16_t> soft = Render(kMeasureFrames);
    EXPECT_LT(Rms(soft), Rms(full) / 3);
    EXPECT_GT(Rms(soft), 0.0);

    performance->Stop(nullptr, nullptr, 0, 0);
    Render(kMeasureFrames);                                     // the reverb's tail
    EXPECT_LT(Rms(Render(kBeatFrames)), 1.0);
    // The clock goes on after Stop: three measures and one beat were rendered, 286650 frames.
    EXPECT_EQ(hostDMusicSampleTime(), 3 * kMeasureFrames + kBeatFrames);
}

TEST_F(dmPerformanceTest, ARepeatingSegmentSoundsInEveryRoundOfOneLongRender)
{
    dmMidiBuilder midi(480);
    midi.Track("music").Program(0, 0).Note(0, 240, 0, 64, 120);  // a measure: one note on its first beat
    Put("KNOCK.MID", midi.Bytes());
    IDirectMusicSegment* knock = Load("KNOCK.MID");
    ASSERT_TRUE(knock);
    performance->PlaySegment(knock, 0, 0, nullptr);
    // One call covers three rounds, so the repeats at frames 88200 and 176400 must be scheduled
    // inside it and not between calls.
    const std::vector<int16_t> rounds = Render(3 * kMeasureFrames);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Iterators count samples, two to a frame, so round 1 begins at index 176400.
        const auto beat = rounds.begin() + 2 * round * kMeasureFrames;
        const auto rest = beat + 2 * 2 * kBeatFrames;         // the measure's second half
        EXPECT_GT(Rms(std::vector<int16_t>(beat, beat + 2 * kBeatFrames)),
                  4 * Rms(std::vector<int16_t>(rest, rest + 2 * kBeatFrames)));
    }
}

TEST_F(dmPerformanceTest, LoaderRefusesMissingAndBrokenFilesAndReportsWhy)
{
    // Static because a lambda passed as a plain function pointer cannot capture a local.
    static std::string s_reported;
    hostDMusicSetReport([](const char* text) { s_reported = text; });
    Put("BROKEN.MID", dmMidiBuilder::Header(1, 1, 0));
    EXPECT_EQ(Load("MISSING.MID"), nullptr);
    EXPECT_EQ(Load("BROKEN.MID"), nullptr);
    EXPECT_EQ(s_reported, "dmusic: the music file BROKEN.MID is refused: division 0");
    hostDMusicSetReport(nullptr);

    DMOBJDESC desc = {};
    desc.size = 840;                                            // a description of another size
    IDirectMusicSegment* segment = nullptr;
    EXPECT_EQ(loader->GetObject(&desc, IID_IDirectMusicSegment, reinterpret_cast<void**>(&segment)), E_INVALIDARG);
    EXPECT_EQ(performance->PlaySegment(nullptr, 0, 0, nullptr), E_POINTER);
}

TEST(dmCom, ScriptedFailuresHappenWhereTheScriptSays)
{
    DMSCRIPT script;
    script.failCoInitialize = true;
    script.failCreate = &CLSID_DirectMusicComposer;
    hostDMusicUseScript(&script);
    EXPECT_EQ(CoInitialize(nullptr), E_FAIL);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicComposer, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicComposer, &object), E_FAIL);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicComposer, &object),
              E_NOINTERFACE);
    // The full list is compared, so failed calls must be recorded in order too, and nothing from
    // an earlier test may remain in it.
    EXPECT_EQ(hostDMusicCalls(), (std::vector<std::string>{"CoInitialize", "CoCreateInstance Composer", "CoCreateInstance Loader"}));
    hostDMusicUseScript(nullptr);
    // The loader that lacked the requested interface must have been destroyed again, as no pointer
    // to it was handed out.
    EXPECT_EQ(hostDMusicLiveObjects(), 0);
}

TEST(dmCodePage, AnsiTextBecomesUtf16WithinItsBuffer)
{
    WCHAR wide[8];
    // The literal is split because "\x80a" would read the a as a further hex digit. Length -1
    // means zero-terminated, and the result counts the terminator: 3 + 1.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "\x80" "a\xFC", -1, wide, 8), 4);
    EXPECT_EQ(wide[0], 0x20AC);
    EXPECT_EQ(wide[1], u'a');
    EXPECT_EQ(wide[2], 0xFC);
    EXPECT_EQ(wide[3], 0);
    // Fifteen characters and a terminator do not fit in eight, so the call returns 0 and the
    // buffer holds an empty string in place of the earlier text.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "too long a text", -1, wide, 8), 0);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // A buffer size of 0 asks for the room needed, terminator included, and writes nothing.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "abc", -1, nullptr, 0), 4);
}
