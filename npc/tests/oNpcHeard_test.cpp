// ============================================================================
//  oNpcHeard_test.cpp - an NPC heard saying a line: the real sound system on
//  the sample library's wave back end, whose clock follows the frames
// ============================================================================
#include "oNpcSimKit.h"
#include "sampleLibWaveCheck.h"
#include "zSoundTestKit.h"

#include <cstdio>

#include <unistd.h>

namespace {

oCAI_NpcHost* s_listener = nullptr;
uint32_t s_clock = 0;                                           // ms; moved on by each frame
uint32_t FrameClock() { return s_clock; }

class NpcHeard : public zCSoundSystemTest {
protected:
    void            TearDown() override
    {
        oCAI_NpcManager::playerHook = nullptr;
        zsound = nullptr;
        hostSampleLibUseWave(nullptr, nullptr);
        zCSoundSystemTest::TearDown();                          // the system closes the file
        std::remove(file.c_str());
    }
    std::string     file = std::string(P_tmpdir) + "/skarbel-heard-" + std::to_string(getpid()) + ".wav";
};

} // namespace

// Frame k runs at k * 40 ms and its sound fills the wave from there to the
// next frame: the line's loud part starts in the frame that started
// PlaySound3D, lasts the wave's length within a frame and is the wave.
TEST_F(NpcHeard, AnNpcSayingTestHelloIsHeardForTheWavesLength)
{
    const std::vector<uint8_t> wave = zSoundDataFile("sound/speech/GER_TEST_HELLO.WAV");
    ASSERT_GT(wave.size(), 44u);
    root->Put("GER_TEST_HELLO.WAV", wave);
    Start("", AILSCRIPT{});
    hostSampleLibUseScript(nullptr);                            // the real library from here
    s_clock = 1000;
    hostSampleLibUseWave(file.c_str(), FrameClock);
    zCSndSys_MSS::s_driver = nullptr;
    zCSndSys_MSS::OpenDigitalDriver();
    ASSERT_NE(zCSndSys_MSS::s_driver, nullptr);
    zsound = sys.get();

    oCSimNpc hero("HERO"), anton("ANTON", nullptr, zVEC3(100, 0, 0));
    s_listener = &hero;
    oCAI_NpcManager::playerHook = [] { return s_listener; };
    sys->SetListener(&hero);
    const int rate = int(zCSndSys_MSS::s_format.samplesPerSec);
    const int perFrame = rate * 40 / 1000;

    // Ten quiet frames, then the line.
    int playFrame = -1, endFrame = -1;
    for (int frame = 0; frame < 160; ++frame) {
        if (frame == 10)
            anton.manager.QueuePlaySound("GER_TEST_HELLO.WAV", "Hallo, Fremder.");
        oSimFrame({ &hero, &anton }, 40.0f);
        const bool saying = anton.manager.GetNumCommands() > 0 &&
                            static_cast<oCAI_NpcCommand*>(anton.manager.GetCommand(0))->soundHandle != 0;
        if (playFrame < 0 && saying)
            playFrame = frame;
        if (playFrame >= 0 && endFrame < 0 && anton.manager.GetNumCommands() == 0)
            endFrame = frame;
        Upkeep(40);
        s_clock += 40;
    }
    ASSERT_EQ(playFrame, 10);
    ASSERT_GT(endFrame, playFrame) << "the line was said to its end";
    EXPECT_EQ(hostSampleLibWaveFrames(zCSndSys_MSS::s_driver), uint64_t(160 * perFrame)) << "the file is whole";

    const waveCheck::Wave heard = waveCheck::Read(file), said = waveCheck::Read(root->root + "/GER_TEST_HELLO.WAV");
    ASSERT_EQ(heard.rate, rate);
    ASSERT_FALSE(said.Empty());
    const waveCheck::Found found = waveCheck::Find(heard, said);
    ASSERT_GE(found.start, 0) << "nothing was heard";
    EXPECT_EQ(found.start / perFrame, playFrame) << found.start;
    EXPECT_NEAR(double(found.heardLength), double(found.sourceLength), perFrame);
    EXPECT_GT(found.correlation, 0.8);
    // The command follows the wave frame by frame: the frame after the one
    // its last sample falls in, the sound system's upkeep finds it done, the
    // executor ends the line in the next frame and the queue lets it go in
    // the one after.
    EXPECT_EQ(endFrame, int(found.start + long(said.Seconds() * rate)) / perFrame + 3);
}
