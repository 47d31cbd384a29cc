// ============================================================================
//  sampleLib_test.cpp - the sample library: what AIL_WAV_info reads of every
//  generated file, the files both readers refuse, and what a loopback driver
//  really mixes
// ============================================================================
#include "sampleLib.h"
#include "sampleLibWaveCheck.h"

#include "hWin32.h"
#include "windows.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exercises a sample library through its AIL_ calls, first on files alone and then on sound it has
// really mixed. Small helpers build WAV images in memory or read fixtures; the tests feed them to
// AIL_WAV_info or to a sample handle on an opened driver. The script, loopback and wave settings
// are global to the process and are chosen before AIL_waveOutOpen, so a test has to put them back
// when it ends. Loopback tests pull frames by hand, while the wave tests let a clock drive the mix
// into a file and then measure that file.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector and no error, so the caller has to look,
    // as the format test does before it reads anything from the fixture.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Fixture(const std::string& name)
{
    return ReadFile(std::string(SKARBEL_DATA_DIR) + "/sound/sfx/fixtures/" + name);
}

// Overwrites four bytes in place, lowest first, and does not grow the vector: at + 4 must lie
// within it. 100000 is 0x186A0 and is stored as A0 86 01 00.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Same order as Put32. Signed samples come in cast to uint16_t, so -2 arrives as 0xFFFE and is
// stored as FE FF.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }

// A PCM WAV: RIFF, a 16-byte fmt chunk at 12, the data chunk at 36.
std::vector<uint8_t> Wav(int channels, int rate, int bits, const std::vector<uint8_t>& samples, int tag = 1, int align = -1)
{
    // 44 bytes of headers are 12 for RIFF and WAVE, 24 for the fmt chunk and 8 for the data
    // chunk's head. No pad byte follows odd data, so 201 sample bytes make a file of 245.
    std::vector<uint8_t> b(44 + samples.size());
    memcpy(b.data(), "RIFF", 4);
    // The RIFF size leaves out its own id and size field: with 200 sample bytes the file has 244
    // bytes and the field says 236.
    Put32(b, 4, uint32_t(b.size() - 8));
    memcpy(b.data() + 8, "WAVEfmt ", 8);
    Put32(b, 16, 16);
    Put16(b, 20, uint16_t(tag));
    Put16(b, 22, uint16_t(channels));
    Put32(b, 24, uint32_t(rate));
    // A negative align means "derive it": mono 16-bit gives 1 * 16 / 8 = 2. The broken cases pass
    // their own value where the formula would bring in a second fault, as with 0 channels, where
    // it would give 0.
    const int blockAlign = align >= 0 ? align : channels * bits / 8;
    Put32(b, 28, uint32_t(rate * blockAlign));
    Put16(b, 32, uint16_t(blockAlign));
    Put16(b, 34, uint16_t(bits));
    memcpy(b.data() + 36, "data", 4);
    Put32(b, 40, uint32_t(samples.size()));
    std::copy(samples.begin(), samples.end(), b.begin() + 44);
    return b;
}

// A mono 16-bit sine: `frames` frames, `periods` whole periods.
std::vector<uint8_t> Sine(int rate, int frames, int periods)
{
    std::vector<uint8_t> s(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // The peak of 12000 stays well inside 16 bits. As the phase covers whole periods over the
        // frames, the value after the last frame would be the first again, so a looped tone joins
        // without a step.
        const int16_t v = int16_t(12000.0 * std::sin(2.0 * M_PI * periods * i / frames));
        Put16(s, size_t(i) * 2, uint16_t(v));
    }
    return Wav(1, rate, 16, s);
}

} // namespace

// ---- WAV information -----------------------------------------------------------------------------------------
TEST(SampleLibWavInfo, ReadsEveryGeneratedFormatAndRate)
{
    // The kind is the middle part of the fixture's name, and the other columns are what the reader
    // must report for it. ADPCM counts 4 bits a sample.
    const struct {
        const char* kind;
        int         format, bits, channels;
    } kinds[] = {
        {"M8", AIL_FORMAT_MONO_8, 8, 1},           {"M16", AIL_FORMAT_MONO_16, 16, 1},
        {"S8", AIL_FORMAT_STEREO_8, 8, 2},         {"S16", AIL_FORMAT_STEREO_16, 16, 2},
        {"MADPCM", AIL_FORMAT_ADPCM_MONO, 4, 1},   {"SADPCM", AIL_FORMAT_ADPCM_STEREO, 4, 2},
    };
    for (auto& k : kinds)
        for (int rate : {11025, 22050, 44100}) {
            const std::string name = std::string("TONE_") + k.kind + "_" + std::to_string(rate) + ".WAV";
            SCOPED_TRACE(name);
            const std::vector<uint8_t> file = Fixture(name);
            ASSERT_FALSE(file.empty());
            AILSOUNDINFO info{};
            ASSERT_EQ(AIL_WAV_info(file.data(), &info, int(file.size())), 1) << AIL_last_error();
            EXPECT_EQ(info.format, k.format);
            EXPECT_EQ(info.rate, rate);
            EXPECT_EQ(info.bits, k.bits);
            EXPECT_EQ(info.channels, k.channels);
            // 0.1 s; ADPCM files end on a whole block.
            EXPECT_GE(info.frames, rate / 10);
            // The division is whole, so 11025 Hz gives 1102 frames. With one frame per block the
            // two bounds leave just that value; a larger block allows for the frames that fill up
            // the last one.
            EXPECT_LT(info.frames, rate / 10 + info.framesPerBlock);
        }
}

TEST(SampleLibWavInfo, BothReadersRefuseBrokenFilesWithAReason)
{
    const std::vector<uint8_t> good = Wav(1, 22050, 16, std::vector<uint8_t>(200, 0));
    // Each change works on a fresh copy of the good file, so a case carries its own fault and none
    // of an earlier one.
    auto with = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    std::vector<uint8_t> adpcm = Fixture("TONE_MADPCM_22050.WAV");
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"riff size past the end", with([](auto& b) { Put32(b, 4, 100000); })},
        {"data size past the end", with([](auto& b) { Put32(b, 40, 100000); })},
        {"short fmt chunk", with([](auto& b) { Put32(b, 16, 12); })},
        {"no channels", Wav(0, 22050, 16, std::vector<uint8_t>(200, 0), 1, 2)},
        {"three channels", Wav(3, 22050, 16, std::vector<uint8_t>(210, 0))},
        {"rate 0", Wav(1, 0, 16, std::vector<uint8_t>(200, 0))},
        {"12 bits", Wav(1, 22050, 12, std::vector<uint8_t>(200, 0), 1, 2)},
        {"ADPCM block align 0", Wav(1, 22050, 4, std::vector<uint8_t>(200, 0), 0x11, 0)},
        {"no data", Wav(1, 22050, 16, {})},
        {"cut last frame", Wav(1, 22050, 16, std::vector<uint8_t>(201, 0))},
        {"cut last ADPCM block", [&] {
             std::vector<uint8_t> b = adpcm;
             // The seven bytes come off the end of the file, which fits a fixture whose data chunk
             // is the last one.
             b.resize(b.size() - 7);
             // the chunk sizes still fit the file: the data ends inside a block
             for (size_t at = 12; at + 8 <= b.size();) {
                 const uint32_t size = uint32_t(b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | b[at + 7] << 24);
                 if (memcmp(&b[at], "data", 4) == 0) {
                     Put32(b, at + 4, size - 7);
                     break;
                 }
                 // Chunks start at even offsets: an odd size is followed by a pad byte that the
                 // size does not count. A 20-byte fmt chunk moves on by 28, a 21-byte one by 30.
                 at += 8 + size + (size & 1);
             }
             // Done last, from the shortened length. With the old RIFF size the file would be
             // refused for running past its end, and the cut block would not be what is tested.
             Put32(b, 4, uint32_t(b.size() - 8));
             return b;
         }()},
        {"not a WAV", std::vector<uint8_t>(64, 'x')},
    };
    hostSampleLibUseScript(nullptr);
    AIL_startup();
    AILWAVEFORMAT format{1, 1, 22050, 44100, 2, 16};
    // Has to come before AIL_waveOutOpen, so that the driver opened next is a loopback one and
    // needs no sound device.
    hostSampleLibUseLoopback(true);
    HAILDRIVER driver = nullptr;
    ASSERT_EQ(AIL_waveOutOpen(&driver, nullptr, 0, &format), 0) << AIL_last_error();
    HAILSAMPLE sample = AIL_allocate_sample_handle(driver);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        AILSOUNDINFO info{};
        EXPECT_EQ(AIL_WAV_info(c.file.data(), &info, int(c.file.size())), 0);
        EXPECT_NE(std::string(AIL_last_error()), "");
        // One handle serves the whole table, so it is set back before each file; what a refused
        // file left in it must not decide the next case.
        AIL_init_sample(sample);
        EXPECT_EQ(AIL_set_sample_file(sample, c.file.data(), int(c.file.size())), 0);
        // The two readers are held to different standards: AIL_WAV_info need only leave some text,
        // while the text of AIL_set_sample_file must contain "refused".
        EXPECT_NE(std::string(AIL_last_error()).find("refused"), std::string::npos) << AIL_last_error();
    }
    // The same handle then takes the unbroken file, which shows that the refusals came from the
    // files and not from a handle that accepts nothing.
    EXPECT_EQ(AIL_set_sample_file(sample, good.data(), int(good.size())), 1) << AIL_last_error();
    AIL_shutdown();
    hostSampleLibUseLoopback(false);
}

// ---- What a loopback driver mixes --------------------------------------------------------------------------------
class SampleLibLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostSampleLibUseScript(nullptr);
        hostSampleLibUseLoopback(true);
        AIL_startup();
        // Stereo at 16 bits: a frame has 4 bytes, so a second has 22050 * 4 = 88200.
        AILWAVEFORMAT format{1, 2, kRate, kRate * 4, 4, 16};
        // A fatal failure in SetUp makes gtest skip the test's body but still run TearDown, so no
        // test works with a null driver and the loopback setting is put back.
        ASSERT_EQ(AIL_waveOutOpen(&driver, nullptr, 0, &format), 0) << AIL_last_error();
    }
    void TearDown() override
    {
        AIL_shutdown();
        hostSampleLibUseLoopback(false);
    }

    // Returns the handle loaded but not started, so that a test can set rate, pan or loop count
    // first. A refused file is reported as a failure, yet the handle is still returned.
    HAILSAMPLE Load(const std::vector<uint8_t>& file)
    {
        HAILSAMPLE s = AIL_allocate_sample_handle(driver);
        AIL_init_sample(s);
        EXPECT_EQ(AIL_set_sample_file(s, file.data(), int(file.size())), 1) << AIL_last_error();
        return s;
    }
    // Left and right of `frames` rendered frames.
    std::vector<int16_t> Render(int frames)
    {
        // Two values a frame, left then right. Each call goes on where the one before it stopped;
        // the loop test relies on this when it renders three lengths and throws them away.
        std::vector<int16_t> out(size_t(frames) * 2);
        EXPECT_TRUE(hostSampleLibRender(driver, out.data(), frames));
        return out;
    }
    // Crossings of the left channel, with some hysteresis so that the mixer's
    // ripple around silence counts nothing.
    static int ZeroCrossings(const std::vector<int16_t>& lr)
    {
        int n = 0, side = 0;
        for (size_t i = 0; i < lr.size(); i += 2) {
            // The tone's peak is 12000, so a band of 500 either way is narrow beside it and wide
            // beside ripple.
            const int now = lr[i] > 500 ? 1 : lr[i] < -500 ? -1 : 0;
            // Compares with the last side outside the band. Left values 600, 100, -50, -700 count
            // one crossing, at -700; 600, 100, 600 count none. The first side reached counts
            // nothing, as side is still 0.
            if (now && side && now != side)
                ++n;
            if (now)
                side = now;
        }
        return n;
    }
    // The sum of the squares of one channel, 0 for left and 1 for right. It is kept in a double
    // because two squares of -32768, 2^30 each, already overflow an int.
    static double Energy(const std::vector<int16_t>& lr, int channel)
    {
        double e = 0;
        for (size_t i = size_t(channel); i < lr.size(); i += 2)
            e += double(lr[i]) * lr[i];
        return e;
    }

    // Tones are made at the driver's own rate, so at normal speed one rendered frame uses up one
    // source frame and the expected numbers can be worked out by hand.
    static constexpr int kRate = 22050;
    HAILDRIVER driver = nullptr;
};

TEST_F(SampleLibLoopback, TwiceTheRateGivesTwiceTheZeroCrossings)
{
    const std::vector<uint8_t> tone = Sine(kRate, kRate, 100);         // 1 s, 100 Hz
    HAILSAMPLE plain = Load(tone);
    AIL_start_sample(plain);
    // A quarter of a second at 100 Hz holds 25 periods with two crossings each, which is where the
    // 50 below comes from.
    const int base = ZeroCrossings(Render(kRate / 4));
    // Ended before the second tone starts, as otherwise the next rendering would hold both.
    AIL_end_sample(plain);
    HAILSAMPLE fast = Load(tone);
    AIL_set_sample_playback_rate(fast, kRate * 2);
    AIL_start_sample(fast);
    // At twice the rate these 5512 frames use up 11024 of the tone's 22050, so the sample does not
    // run out while it is being counted.
    const int doubled = ZeroCrossings(Render(kRate / 4));
    EXPECT_NEAR(base, 50, 2);
    EXPECT_NEAR(doubled, 2 * base, 3);
}

TEST_F(SampleLibLoopback, PanMovesTheEnergyFromLeftToRight)
{
    const std::vector<uint8_t> tone = Sine(kRate, kRate, 200);
    double leftShare[3];
    const int pans[3] = {0, 64, 127};
    for (int i = 0; i < 3; ++i) {
        HAILSAMPLE s = Load(tone);
        AIL_set_sample_pan(s, pans[i]);
        AIL_start_sample(s);
        const std::vector<int16_t> lr = Render(4096);
        AIL_end_sample(s);
        AIL_release_sample_handle(s);
        // A share does not depend on how loud the mix is. Were nothing heard at all, 0 / 0 would
        // give NaN, which fails all three checks below.
        leftShare[i] = Energy(lr, 0) / (Energy(lr, 0) + Energy(lr, 1));
    }
    EXPECT_GT(leftShare[0], 0.8);
    // The middle of 0 ... 127 is 63.5, so 64 lies a little to one side and the share need not be
    // exactly a half.
    EXPECT_NEAR(leftShare[1], 0.5, 0.05);
    EXPECT_LT(leftShare[2], 0.2);
}

TEST_F(SampleLibLoopback, LoopCountZeroKeepsSoundingAndOnePlaysOnce)
{
    const int length = kRate / 10;
    const std::vector<uint8_t> tone = Sine(kRate, length, 20);
    HAILSAMPLE looping = Load(tone);
    AIL_set_sample_loop_count(looping, 0);
    AIL_start_sample(looping);
    // Goes past the point where a single playing, or even three, would have ended; the energy is
    // then taken from the next half length.
    Render(3 * length);
    EXPECT_GT(Energy(Render(length / 2), 0), 1e6);
    EXPECT_EQ(AIL_sample_status(looping), AIL_SAMPLE_PLAYING);
    // The endless sample would otherwise sound on and spoil the silence expected after the second
    // one.
    AIL_end_sample(looping);

    HAILSAMPLE once = Load(tone);
    AIL_set_sample_loop_count(once, 1);
    AIL_start_sample(once);
    // The 256 frames beyond the length let the end of the tone leave the mixer before the silence
    // is measured.
    Render(length + 256);
    // 1e4 over 1102 frames is a mean square of about 9, or some 3 steps of a 16-bit sample.
    EXPECT_LT(Energy(Render(length / 2), 0), 1e4);              // the mixer's ripple at most
    EXPECT_EQ(AIL_sample_status(once), AIL_SAMPLE_DONE);
}

TEST_F(SampleLibLoopback, StatusFollowsStartStopResumeEndAndRelease)
{
    HAILSAMPLE s = Load(Sine(kRate, kRate, 100));
    std::vector<int> seen = {AIL_sample_status(s)};
    AIL_start_sample(s);
    seen.push_back(AIL_sample_status(s));
    AIL_stop_sample(s);
    seen.push_back(AIL_sample_status(s));
    AIL_resume_sample(s);
    seen.push_back(AIL_sample_status(s));
    AIL_end_sample(s);
    seen.push_back(AIL_sample_status(s));
    AIL_release_sample_handle(s);
    seen.push_back(AIL_sample_status(s));
    // The numbers themselves are pinned: 2 both when loaded and after the end, 4 while playing, 8
    // when stopped, and 1 once released. The last is read through a handle already given back, so
    // that call must still answer. Nothing is rendered in between, so the tone cannot finish by
    // itself.
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 8, 4, 2, 1}));
}

TEST_F(SampleLibLoopback, SampleHandlesLastUpToTheLimit)
{
    for (int i = 0; i < AIL_MAX_SAMPLES; ++i)
        EXPECT_NE(AIL_allocate_sample_handle(driver), nullptr) << i;
    // No handle was released, so the request after the last of AIL_MAX_SAMPLES must get null and
    // not a handle already in use.
    EXPECT_EQ(AIL_allocate_sample_handle(driver), nullptr);
}

// ---- Preferences, the script and the module -------------------------------------------------------------------------
TEST(SampleLib, PreferencesStartAsTheSoundSystemExpects)
{
    hostSampleLibUseScript(nullptr);
    EXPECT_EQ(AIL_get_preference(AIL_PREF_DEFAULT_VOLUME), 127);
    EXPECT_EQ(AIL_get_preference(AIL_PREF_USE_WAVEOUT), 0);
    EXPECT_EQ(AIL_set_preference(AIL_PREF_USE_WAVEOUT, 1), 0);
    EXPECT_NE(AIL_get_preference(AIL_PREF_USE_WAVEOUT), 0);
    hostSampleLibUseScript(nullptr);
}

TEST(SampleLib, AScriptAnswersOpensAndRecordsEveryCall)
{
    AILSCRIPT script;
    // This rule answers 5 to an open at 22100 Hz and 16 bits. Its -1 stands in the place of the
    // channel count and matches the 2 channels asked for.
    script.opens = {{22100, 16, -1, 5}};
    script.lastError = "device busy";
    hostSampleLibUseScript(&script);
    AILWAVEFORMAT format{1, 2, 22100, 88400, 4, 16};
    HAILDRIVER driver = nullptr;
    EXPECT_EQ(AIL_waveOutOpen(&driver, nullptr, 0, &format), 5);
    EXPECT_STREQ(AIL_last_error(), "device busy");
    // No rule names 11050 Hz, so the second open succeeds.
    format.samplesPerSec = 11050;
    ASSERT_EQ(AIL_waveOutOpen(&driver, nullptr, 0, &format), 0);
    HAILSAMPLE s = AIL_allocate_sample_handle(driver);
    AIL_set_sample_pan(s, 64);
    AIL_waveOutClose(driver);
    // The record is compared whole and in order, and AIL_last_error is part of it. Any AIL_ call
    // added to this test therefore has to be added here too.
    EXPECT_EQ(hostSampleLibCalls(), (std::vector<std::string>{
                                        "AIL_waveOutOpen 22100 16 2 0", "AIL_last_error", "AIL_waveOutOpen 11050 16 2 0",
                                        "AIL_allocate_sample_handle 1", "AIL_set_sample_pan 1 64", "AIL_waveOutClose"}));
    hostSampleLibUseScript(nullptr);
}

TEST(SampleLib, RegistersItsModuleWithItsVersionAsString1)
{
    HMODULE module = LoadLibraryA("MSS32.DLL");
    ASSERT_NE(module, nullptr);
    char text[81] = {};
    EXPECT_EQ(LoadStringA(module, 1, text, 80), int(strlen(hostSampleLibVersion())));
    EXPECT_STREQ(text, hostSampleLibVersion());
    char small[6] = {};
    // LoadStringA returns the characters copied without the closing zero: six bytes hold five of
    // them.
    EXPECT_EQ(LoadStringA(module, 1, small, sizeof(small)), 5);         // cut, and ended by a zero
    EXPECT_EQ(LoadStringA(module, 2, text, 80), 0);
    // The buffer still held the version from the first call, so an empty string shows that the
    // lookup of an unknown id cleared it.
    EXPECT_STREQ(text, "");
    FreeLibrary(module);
}

// ---- The wave writer ---------------------------------------------------------------------------------------------------
// SKARBEL_SAMPLE_OUTPUT is read once per process, at the first open, so the
// writer plays in a process of its own: this test program run again on the
// child's case below, with the variable naming the file. Its clock is the
// real one there: the child waits for the tone's end.
namespace {

constexpr int kWriterRate = 22050;
constexpr int kWriterTone = 441;                                        // Hz, half a second of it

} // namespace

TEST(SampleLibWaveWriter, DISABLED_ChildPlaysAToneIntoTheOutput)
{
    // The DISABLED_ prefix keeps this case out of an ordinary run. Started by hand without the
    // variable, it stops here before any driver is opened.
    ASSERT_NE(getenv("SKARBEL_SAMPLE_OUTPUT"), nullptr);
    hostSampleLibUseScript(nullptr);
    AIL_startup();
    AILWAVEFORMAT format{1, 2, kWriterRate, kWriterRate * 4, 4, 16};
    HAILDRIVER driver = nullptr;
    ASSERT_EQ(AIL_waveOutOpen(&driver, nullptr, 0, &format), 0) << AIL_last_error();
    char text[AIL_DESCRIPTION_SIZE] = {};
    AIL_digital_configuration(driver, nullptr, nullptr, text);
    EXPECT_NE(strstr(text, "OpenAL Soft"), nullptr) << text;
    HAILSAMPLE s = AIL_allocate_sample_handle(driver);
    AIL_init_sample(s);
    // 441 / 2 is 220 in whole numbers, so the half second holds 220 periods and sounds at 440 Hz;
    // the parent's tolerance covers the difference.
    const std::vector<uint8_t> tone = Sine(kWriterRate, kWriterRate / 2, kWriterTone / 2);
    ASSERT_EQ(AIL_set_sample_file(s, tone.data(), int(tone.size())), 1) << AIL_last_error();
    AIL_start_sample(s);
    // The writer mixes in real time: wait for the end, a few seconds at most.
    for (int i = 0; i < 500 && AIL_sample_status(s) == AIL_SAMPLE_PLAYING; ++i) {
        AIL_serve();
        // 500 rounds of 10 ms bound the wait to about 5 s, so a sample that never ends fails the
        // check below and does not hang the child.
        usleep(10000);
    }
    EXPECT_EQ(AIL_sample_status(s), AIL_SAMPLE_DONE);
    usleep(200000);                                                     // silence after it, then closed
    AIL_shutdown();
}

TEST(SampleLibWaveWriter, WritesWhatASamplePlaysIntoTheNamedFile)
{
    // The process id keeps test runs that go on side by side from writing the same file.
    const std::string file = std::string(P_tmpdir) + "/skarbel-wave-writer-" + std::to_string(getpid()) + ".wav";
    std::remove(file.c_str());
    const std::string output = "SKARBEL_SAMPLE_OUTPUT=wave:" + file;
    std::vector<std::string> env = {output};
    // An inherited SKARBEL_SAMPLE_OUTPUT would compete with the one put in front, and ALSOFT_
    // variables could change how OpenAL Soft behaves in the child. 22 and 7 are the lengths of the
    // two prefixes.
    for (char** e = environ; *e; ++e)
        if (strncmp(*e, "SKARBEL_SAMPLE_OUTPUT=", 22) != 0 && strncmp(*e, "ALSOFT_", 7) != 0)
            env.push_back(*e);
    std::vector<char*> envp;
    // The pointers are taken once env is complete: a later push_back could move the strings and
    // leave them dangling.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    // Spells the child's suite and case exactly, so renaming it means changing this too. The
    // filter alone is not enough, as a disabled case also needs the flag below.
    std::string filter = "--gtest_filter=SampleLibWaveWriter.DISABLED_ChildPlaysAToneIntoTheOutput";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A gtest program exits with a value other than 0 when a check failed, so the child's own
    // EXPECTs count here as well.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the playing child failed";

    SF_INFO info{};
    SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, kWriterRate);
    ASSERT_GE(info.channels, 1);
    std::vector<float> mix(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(sf, mix.data(), info.frames);
    sf_close(sf);
    std::remove(file.c_str());
    // The loud stretch of the first channel: half a second, with the tone's
    // crossings in it.
    long first = -1, last = -1;
    int crossings = 0, side = 0;
    for (long i = 0; i < long(info.frames); ++i) {
        const float v = mix[size_t(i) * size_t(info.channels)];
        // libsndfile scales to -1 ... 1, where the source tone peaks at 12000 / 32768, about 0.37;
        // 0.05 is well below that and above faint ripple.
        const int now = v > 0.05f ? 1 : v < -0.05f ? -1 : 0;
        if (!now)
            continue;
        if (first < 0)
            first = i;
        // Quiet values were skipped above, so first and last enclose the tone and leave out the
        // silence written before and after it.
        last = i;
        if (side && now != side)
            ++crossings;
        side = now;
    }
    ASSERT_GE(first, 0) << "nothing audible was written";
    EXPECT_NEAR(double(last - first) / kWriterRate, 0.5, 0.02);
    // 220 periods cross about 440 times; 441 / 20 = 22 lets 419 ... 463 pass.
    EXPECT_NEAR(crossings, kWriterTone, kWriterTone / 20);
}

// ---- The wave back end on a clock of the test's own ------------------------------------------------------------
// The mix reaches the file only as far as the clock has gone: a sample
// started at 120 ms begins there to the sample, and at 40 ms a step it plays
// for exactly as many steps as its length needs.
namespace {

uint32_t s_testClock = 0;
uint32_t TestClock() { return s_testClock; }

} // namespace

TEST(SampleLibWaveWriter, FollowsItsClockStepByStep)
{
    const std::string file = std::string(P_tmpdir) + "/skarbel-wave-clock-" + std::to_string(getpid()) + ".wav";
    hostSampleLibUseScript(nullptr);
    // Starts away from 0, so the frame count below shows that the time since the open is what
    // matters and not the clock's reading.
    s_testClock = 5000;
    hostSampleLibUseWave(file.c_str(), TestClock);
    AILWAVEFORMAT format{1, 2, kWriterRate, kWriterRate * 4, 4, 16};
    HAILDRIVER driver = nullptr;
    ASSERT_EQ(AIL_waveOutOpen(&driver, nullptr, 0, &format), 0) << AIL_last_error();
    // The open driver keeps its file and clock, as the rest of the test shows; clearing the
    // setting here spares later opens from it even if an assertion ends this test early.
    hostSampleLibUseWave(nullptr, nullptr);
    HAILSAMPLE s = AIL_allocate_sample_handle(driver);
    AIL_init_sample(s);
    const std::vector<uint8_t> tone = Sine(kWriterRate, kWriterRate / 2, kWriterTone / 2);      // 500 ms
    ASSERT_EQ(AIL_set_sample_file(s, tone.data(), int(tone.size())), 1) << AIL_last_error();
    for (int step = 0; step < 3; ++step) {
        s_testClock += 40;
        AIL_serve();
    }
    // Three steps of 40 ms are 120 ms, and 22050 * 120 / 1000 = 2646 frames.
    EXPECT_EQ(hostSampleLibWaveFrames(driver), uint64_t(kWriterRate) * 120 / 1000);
    AIL_start_sample(s);
    int steps = 0;
    // Nothing calls AIL_serve here, so asking for the status must itself bring the mix up to the
    // clock. After 12 steps, 480 ms, the tone still plays; after 13, 520 ms, it is done. The limit
    // of 40 ends the loop if it never is.
    for (; steps < 40 && AIL_sample_status(s) == AIL_SAMPLE_PLAYING; ++steps)
        s_testClock += 40;
    EXPECT_EQ(steps, 13) << "500 ms end within the 13th step of 40";
    // No call comes between this step and the close, so the close has to write the last 200 ms
    // itself: 120 + 520 + 200 = 840 ms, or 18522 frames.
    s_testClock += 200;
    AIL_waveOutClose(driver);

    const waveCheck::Wave heard = waveCheck::Read(file);
    std::remove(file.c_str());
    ASSERT_EQ(heard.rate, kWriterRate);
    EXPECT_EQ(long(heard.samples.size()), long(kWriterRate) * (120 + 13 * 40 + 200) / 1000) << "up to the close";
    waveCheck::Wave source;
    source.rate = kWriterRate;
    for (size_t i = 44; i + 1 < tone.size(); i += 2)
        source.samples.push_back(float(int16_t(tone[i] | tone[i + 1] << 8)) / 32768.0f);
    const waveCheck::Found found = waveCheck::Find(heard, source);
    EXPECT_NEAR(found.start, kWriterRate * 120 / 1000, kWriterRate / 200) << "it starts at the clock's reading (the mixer's fade-in within 5 ms)";
    // Measured against the source, the tone may be at most two frames longer or shorter; a block
    // lost or played twice between steps would show here.
    EXPECT_NEAR(found.heardLength, found.sourceLength, 2);
    EXPECT_GT(found.correlation, 0.99);
    // Half the rate heard as a second wave: the check finds it all the same.
    EXPECT_GT(waveCheck::Correlation(heard, found.start, waveCheck::Resampled(source, kWriterRate / 2)), 0.95);
}
