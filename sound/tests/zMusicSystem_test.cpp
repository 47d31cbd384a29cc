// ============================================================================
//  zMusicSystem_test.cpp - the music start-up with ZNOMUSIC, and the option
//  handlers it installs: volumes, language, gamma and resolution
// ============================================================================
#include "zMusicSystem.h"

#include "zConfig.h"
#include "zConstants.h"
#include "zMusic.h"
#include "zRenderer.h"
#include "zSndMSS.h"
#include "zTestSupport.h"
#include "zView.h"
#include "zoption.h"

#include "zBareRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Records the two video calls the handlers make.
class zCVideoRecorder : public zCBareRenderer {
public:
    // Each call adds one entry, so comparing the whole list shows a missing or doubled call as
    // well as a wrong value.
    void Vid_SetMode(int w, int h, int bpp) override { modes.push_back({w, h, bpp}); }
    void Vid_SetGammaCorrection(float gamma) override { gammas.push_back(gamma); }
    std::vector<std::vector<int>> modes;
    std::vector<float> gammas;
};

} // namespace

// The handlers reach their targets through globals and statics, so SetUp gives each test fresh
// options and a master volume of 1, and TearDown puts the shared state back. The music system is
// not made in SetUp, because a test may first script the sample library, set a renderer or choose
// other switches.
class zMusicSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zoptions = new zCOption;
        // Installing a script also empties the library's call record, which lets a test count
        // calls from a chosen point.
        hostSampleLibUseScript(&sample);
        zCSndSys_MSS::s_config.masterVolume = 1.0f;
    }
    void TearDown() override
    {
        // Released while the options object still exists. For a test that has released the system
        // itself this is a second call, made with zmusic already null.
        ReleaseMusicSystem();
        delete zoptions;
        zoptions = nullptr;
        hostSampleLibUseScript(nullptr);
        zconfig.SetCommandLine("");
        zrenderer = nullptr;
        zCSndSys_MSS::s_config.masterVolume = 1.0f;
    }

    // The silent music system, the handlers installed, the volumes read and set.
    void Start(const char* commandLine = "-ZNOMUSIC")
    {
        // The switches must be set before the system is made, because -ZNOMUSIC decides there that
        // zmusic becomes the dummy.
        zconfig.SetCommandLine(commandLine);
        CreateMusicSystem();
    }
    static int MasterVolumeCalls()
    {
        const std::vector<std::string> c = hostSampleLibCalls();
        // rfind with position 0 matches only at the start of a line, so a call counts whatever
        // volume follows its name.
        return int(std::count_if(c.begin(), c.end(), [](const std::string& l) {
            return l.rfind("AIL_set_digital_master_volume", 0) == 0;
        }));
    }

    AILSCRIPT   sample;
    zCLogRecorder log;
};

TEST_F(zMusicSystemTest, WithoutMusicNothingPlaysAndTheVolumeIsTheOption)
{
    Start();
    ASSERT_NE(dynamic_cast<zCMusicSys_Dummy*>(zmusic), nullptr);
    zmusic->PlayThemeByScript("SYS_MENU");
    EXPECT_EQ(zmusic->GetActiveTheme(), nullptr);
    // The options object began empty, so 0.75 is the default that the start-up entered.
    EXPECT_FLOAT_EQ(zmusic->GetVolume(), 0.75f);
    zCMusicJingle* jingle = zmusic->LoadJingleByScript("JINGLELEARNTALENT");
    EXPECT_EQ(jingle->refCtr, 1);
    EXPECT_TRUE(jingle->name.empty());
    EXPECT_EQ(jingle->Release(), 0);
    zoptions->SetFloat(zOPT_SND_MUSIC_VOL, 0.25f);
    EXPECT_FLOAT_EQ(zmusic->GetVolume(), 0.25f);
    ReleaseMusicSystem();
    EXPECT_EQ(zmusic, nullptr);
    EXPECT_EQ(zoptions->SetFloat(zOPT_SND_MUSIC_VOL, 0.5f), 1);    // no system any more: nothing happens
}

TEST_F(zMusicSystemTest, AFreshOptionsFileGainsBothVolumesAndTheSfxHandlerRunsTwice)
{
    Start();
    float sfx = 0, music = 0;
    ASSERT_TRUE(zoptions->GetFloat(zOPT_SND_SFX_VOL, sfx, 0.0f));
    ASSERT_TRUE(zoptions->GetFloat(zOPT_SND_MUSIC_VOL, music, 0.0f));
    EXPECT_FLOAT_EQ(sfx, 1.0f);
    EXPECT_FLOAT_EQ(music, 0.75f);
    EXPECT_EQ(MasterVolumeCalls(), 2);
    EXPECT_EQ(zoptions->Find(zOPT_SND_SPEECH_VOL), nullptr);    // no handler, so never made
}

TEST_F(zMusicSystemTest, SfxVolumeGoesToTheSampleLibrary)
{
    // An option value of -1 asks for this preference: 100 on a scale up to 127 becomes 100/127,
    // about 0.787, in the configuration.
    sample.preferences = {{AIL_PREF_DEFAULT_VOLUME, 100}};
    hostSampleLibUseScript(&sample);
    Start();
    // Empties the record again, so the start-up's two calls stay out of the final count: 0.5 and
    // -1 make one call each.
    hostSampleLibUseScript(&sample);
    zoptions->SetFloat(zOPT_SND_SFX_VOL, 0.5f);
    EXPECT_FLOAT_EQ(zCSndSys_MSS::s_config.masterVolume, 0.5f);
    zoptions->SetFloat(zOPT_SND_SFX_VOL, -1.0f);               // the library's own default
    EXPECT_FLOAT_EQ(zCSndSys_MSS::s_config.masterVolume, 100.0f / 127.0f);
    EXPECT_EQ(hostSampleLibCalls().back(), "AIL_set_digital_master_volume 100");
    // The option itself still holds -1; the resolved 100 goes only to the library and the
    // configuration.
    float kept = 0;
    zoptions->GetFloat(zOPT_SND_SFX_VOL, kept, 0.0f);
    EXPECT_FLOAT_EQ(kept, -1.0f);
    EXPECT_EQ(MasterVolumeCalls(), 2);
}

TEST_F(zMusicSystemTest, WithoutSoundTheSfxVolumeChangesNothing)
{
    Start("-ZNOMUSIC -ZNOSOUND");
    zoptions->SetFloat(zOPT_SND_SFX_VOL, 0.2f);
    EXPECT_EQ(MasterVolumeCalls(), 0);
    EXPECT_FLOAT_EQ(zCSndSys_MSS::s_config.masterVolume, 1.0f);
}

TEST_F(zMusicSystemTest, LanguageGammaAndResolutionReachTheirPlaces)
{
    zCVideoRecorder renderer;
    zrenderer = &renderer;
    Start();
    zoptions->SetString(zOPT_LANGUAGE, "ENG");
    EXPECT_TRUE(log.Contains("C: Options: Language set toENG"));
    zoptions->SetFloat(zOPT_VID_GAMMA, 0.4f);
    EXPECT_EQ(renderer.gammas, std::vector<float>{0.4f});
    zoptions->SetString(zOPT_VID_RES, "glide 800x600x16");
    // The one mode the system runs in, whatever the option names.
    EXPECT_EQ(renderer.modes, (std::vector<std::vector<int>>{{640, 480, 16}}));
    // The screen is a static that outlives the test, so it is freed and nulled here, while the
    // local renderer still exists.
    delete zCView::s_screen;
    zCView::s_screen = nullptr;
}
