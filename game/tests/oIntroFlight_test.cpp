// ============================================================================
//  oIntroFlight_test.cpp - the intro's camera flight behind the main menu
//
//  The engine starts on the project's data with the real camera-path
//  recorder, which loads the shipped flight (cutscenes/introcutscene.cs).
//  The main menu's frames 0 and 100 over the hall match their golden
//  pictures (game/tests/golden/intro_flight_0.bin and _100.bin,
//  SKARBEL_WRITE_GOLDEN=1 writes them anew) and differ from each other:
//  the hall turns behind the menu.
// ============================================================================
#include "oGameShellTest.h"
#include "zGoldenPicture.h"

#include "oGameHooks.h"
#include "zRndGlide_Headless.h"

namespace {

std::vector<uint16_t> s_first, s_later;
int s_frames = 0;

void RenderAndCapture()
{
    MenuFrameCallback();
    ++s_frames;
    if (s_frames == 1)
        s_first = zRndHeadless_ReadBuffer(GR_BUFFER_FRONTBUFFER);
    else if (s_frames == 101)
        s_later = zRndHeadless_ReadBuffer(GR_BUFFER_FRONTBUFFER);
}

void EnterAndCapture()
{
    MenuEnterCallback();
    zCMenu::renderHook = RenderAndCapture;
}

TEST_F(oGameShellTest, TheIntroFlightTurnsTheHallBehindTheMainMenu)
{
    ogameCalls.CreateCutsceneRecorder = nullptr;                // the real recorder
    StartEngine();
    ASSERT_NE(GetCutsceneRecorder(), nullptr);
    EXPECT_EQ(GetCutsceneRecorder()->GetNumKeys(), 9);
    s_first.clear();
    s_later.clear();
    s_frames = 0;
    zCMenu::enterHook = EnterAndCapture;
    Keys({{130, "UP"}, {140, "ENTER"}});
    manager->Menu();
    EXPECT_TRUE(IsIntroPlaybackStarted());
    StopEngine();

    const int w = 640, h = 480;
    ASSERT_GE(s_first.size(), size_t(w * h));
    ASSERT_GE(s_later.size(), size_t(w * h));
    s_first.resize(size_t(w * h));
    s_later.resize(size_t(w * h));
    int differing = 0;
    for (size_t i = 0; i < s_first.size(); i++)
        differing += s_first[i] != s_later[i];
    EXPECT_GT(differing, w * h / 10) << "the hall behind the menu has moved";
    const std::string golden = SKARBEL_SESSION_GOLDEN;
    const std::string dir = golden.substr(0, golden.rfind('/') + 1);
    zExpectGoldenPicture(s_first, dir + "intro_flight_0.bin", w * h / 4);
    zExpectGoldenPicture(s_later, dir + "intro_flight_100.bin", w * h / 4);
    EXPECT_EQ(log->Count("Cutscene does not exist"), 0);
    EXPECT_EQ(log->Count("Fault:"), 0);
}

} // namespace
