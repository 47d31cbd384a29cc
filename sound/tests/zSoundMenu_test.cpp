// ============================================================================
//  zSoundMenu_test.cpp - the project's main menu heard through the real
//  sound system on the loopback device: a frame's mix holds the browse
//  sound after Down and the select sound after Enter, nothing in between
// ============================================================================
#include "zMenuTest.h"

#include "zSndMSS.h"

#include <cmath>

namespace {

// One frame's mix: its energy and the crossings of the left channel.
struct zTFrameMix {
    double      energy = 0;
    int         crossings = 0;
};

zTFrameMix Mix(int frames)
{
    std::vector<int16_t> lr(size_t(frames) * 2);
    EXPECT_TRUE(hostSampleLibRender(zCSndSys_MSS::s_driver, lr.data(), frames));
    zTFrameMix mix;
    int side = 0;
    for (size_t i = 0; i < lr.size(); i += 2) {
        mix.energy += double(lr[i]) * lr[i];
        const int now = lr[i] > 300 ? 1 : lr[i] < -300 ? -1 : 0;
        if (now && side && now != side)
            ++mix.crossings;
        if (now)
            side = now;
    }
    return mix;
}

using zSoundMenu = zMenuTest;

TEST_F(zSoundMenu, DownAndEnterAreHeardAtTheirFrames)
{
    for (const char* f : {"scripts/sfx.src", "scripts/SFX/SFX_CLASSES.D", "scripts/SFX/SFX_MENU.D",
                          "scripts/SFX/SFX_WORLD.D", "scripts/SFX/SFX_COLLISION.D", "scripts/SFX/SFX_GAME.D"})
        CopyData(f, std::string(f).substr(8));
    for (const auto& entry : std::filesystem::directory_iterator(std::string(SKARBEL_DATA_DIR) + "/sound/sfx"))
        if (entry.is_regular_file())
            CopyData("sound/sfx/" + entry.path().filename().string(), entry.path().filename().string());
    hostSampleLibUseScript(nullptr);
    hostSampleLibUseLoopback(true);
    auto system = std::make_unique<zCSndSys_MSS>();
    zsound = system.get();
    const int rate = int(zCSndSys_MSS::s_format.samplesPerSec);
    const int perFrame = rate / 25;                             // a frame's worth of mix at 25 frames a second

    Start("", true);
    zCMenu* main = zCMenu::Create("MENU_MAIN");
    std::vector<zTFrameMix> heard(64);
    const int result = RunWithKeys(main, {{12, HID_DOWN}, {30, HID_UP}, {40, HID_ENTER}}, [&](int frame) {
        if (frame < int(heard.size()))
            heard[size_t(frame)] = Mix(perFrame);
    });
    EXPECT_EQ(result, 1);

    // A key pressed after frame n is handled in frame n + 1, whose mix is
    // taken after frame n + 2: Down (12) and Up (30) browse for two frames,
    // Enter (40) selects for three, rising in pitch; nothing else is heard.
    auto loud = [](const zTFrameMix& m) { return m.energy > 1e6; };
    for (int frame = 1; frame < int(heard.size()) && frame < driver.frame; ++frame) {
        SCOPED_TRACE(frame);
        const bool browse = (frame >= 14 && frame <= 15) || (frame >= 32 && frame <= 33);
        const bool select = frame >= 42 && frame <= 44;
        if (frame != 45) {                                      // the select sound's last samples
            EXPECT_EQ(loud(heard[size_t(frame)]), browse || select);
        }
    }
    // Crossings per frame: the browse sound about 1350 Hz, the select sound
    // gliding from 660 to 990 Hz.
    EXPECT_NEAR(heard[14].crossings * 25.0 / 2.0, 1350.0, 150.0);
    EXPECT_NEAR(heard[42].crossings * 25.0 / 2.0, 700.0, 100.0);
    EXPECT_GT(heard[44].crossings, heard[42].crossings);

    zCMenu::ResetState();
    zsound = nullptr;
    system.reset();
    hostSampleLibUseLoopback(false);
    zsound = &sound;
}

} // namespace
