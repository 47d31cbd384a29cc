// ============================================================================
//  oNpcHeard_test.cpp - an NPC heard saying a line: the real sound system on
//  the sample library's loopback device, mixed frame by frame
// ============================================================================
#include "oNpcSimKit.h"
#include "zSoundTestKit.h"

#include <cmath>

namespace {

oCAI_NpcHost* s_listener = nullptr;

class NpcHeard : public zCSoundSystemTest {
protected:
    void            TearDown() override
    {
        oCAI_NpcManager::playerHook = nullptr;
        zsound = nullptr;
        zCSoundSystemTest::TearDown();
    }
};

// Mean square of each `size` values.
std::vector<double> Energies(const std::vector<float>& values, size_t size)
{
    std::vector<double> out;
    for (size_t i = 0; i + size <= values.size(); i += size) {
        double e = 0;
        for (size_t k = i; k < i + size; ++k)
            e += double(values[k]) * values[k];
        out.push_back(e / double(size));
    }
    return out;
}

// First and last index whose energy is above a fiftieth of the loudest's.
std::pair<int, int> LoudSpan(const std::vector<double>& energies)
{
    const double top = *std::max_element(energies.begin(), energies.end());
    int first = -1, last = -1;
    for (int i = 0; i < int(energies.size()); ++i)
        if (energies[size_t(i)] > top / 2500.0) {            // 1/50 of the amplitude
            first = first < 0 ? i : first;
            last = i;
        }
    return { first, last };
}

double Correlation(const std::vector<float>& a, const std::vector<float>& b, size_t offset)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < b.size() && i + offset < a.size(); ++i) {
        ab += double(a[i + offset]) * b[i];
        aa += double(a[i + offset]) * a[i + offset];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

} // namespace

TEST_F(NpcHeard, AnNpcSayingTestHelloIsHeardForTheWavesLength)
{
    const std::vector<uint8_t> wave = zSoundDataFile("sound/speech/GER_TEST_HELLO.WAV");
    ASSERT_GT(wave.size(), 44u);
    root->Put("GER_TEST_HELLO.WAV", wave);
    hostSampleLibUseLoopback(true);
    Start("", AILSCRIPT{});
    hostSampleLibUseScript(nullptr);                            // the real library from here
    zCSndSys_MSS::s_driver = nullptr;
    zCSndSys_MSS::OpenDigitalDriver();
    ASSERT_NE(zCSndSys_MSS::s_driver, nullptr);
    zsound = sys.get();

    oCSimNpc hero("HERO"), anton("ANTON", nullptr, zVEC3(100, 0, 0));
    s_listener = &hero;
    oCAI_NpcManager::playerHook = [] { return s_listener; };
    sys->SetListener(&hero);
    const int rate = int(zCSndSys_MSS::s_format.samplesPerSec), channels = int(zCSndSys_MSS::s_format.channels);
    const int perFrame = rate * 40 / 1000;

    anton.manager.QueuePlaySound("GER_TEST_HELLO.WAV", "Hallo, Fremder.");
    std::vector<float> heard;
    int playFrame = -1, frame = 0;
    for (; frame < 150; ++frame) {
        oSimFrame({ &hero, &anton }, 40.0f);
        if (playFrame < 0 && anton.manager.GetNumCommands() > 0
            && static_cast<oCAI_NpcCommand*>(anton.manager.GetCommand(0))->soundHandle != 0)
            playFrame = frame;
        Upkeep(40);
        std::vector<int16_t> mix(size_t(perFrame * channels));
        ASSERT_TRUE(hostSampleLibRender(zCSndSys_MSS::s_driver, mix.data(), perFrame));
        for (int i = 0; i < perFrame; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += mix[size_t(i * channels + c)];
            heard.push_back(sum / float(channels));
        }
    }
    ASSERT_EQ(playFrame, 0);
    EXPECT_EQ(anton.manager.GetNumCommands(), 0);               // the line was said to its end

    // The wave at the driver's rate (linear), by the frames of the game.
    std::vector<float> said;
    const size_t samples = (wave.size() - 44) / 2;
    auto at = [&](size_t i) { return float(int16_t(wave[44 + 2 * i] | (wave[45 + 2 * i] << 8))); };
    for (size_t j = 0;; ++j) {
        const double t = double(j) * 22050.0 / rate;
        const size_t i = size_t(t);
        if (i + 1 >= samples)
            break;
        said.push_back(float(at(i) + (at(i + 1) - at(i)) * (t - double(i))));
    }
    const auto span = LoudSpan(Energies(heard, size_t(perFrame)));
    const int waveFrames = int(std::ceil(double(said.size()) / perFrame));
    EXPECT_EQ(span.first, playFrame);
    EXPECT_NEAR(span.second - span.first + 1, waveFrames, 1);

    double best = 0;
    for (size_t lag = 0; lag < 64; ++lag)
        best = std::max(best, Correlation(heard, said, size_t(playFrame * perFrame) + lag));
    EXPECT_GT(best, 0.8);
}
