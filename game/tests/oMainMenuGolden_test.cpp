// ============================================================================
//  oMainMenuGolden_test.cpp - the main menu as the game shell shows it:
//  the engine started on the project's data, the main menu's frame when it
//  has opened matches the golden picture of the main menu over the hall
//
//  The menu system alone draws the menu over black (its own golden,
//  ui/tests/golden/menu_main.bin); the shell puts the hall behind it, seen
//  from the level's start point through the main menu's scripts INTRO.DAT
//  (game/tests/golden/menu_over_halls.bin, SKARBEL_WRITE_GOLDEN=1 writes it
//  anew). The display test compares the program's window with it.
// ============================================================================
#include "oGameShellTest.h"
#include "zGoldenPicture.h"

#include "zRndGlide_Headless.h"

namespace {

std::vector<uint16_t> s_picture;
int s_frames = 0;

// The menu's frame over the session behind it, read back from the board
// once the menu has opened.
void RenderAndCapture()
{
    MenuFrameCallback();
    if (++s_frames == 14)
        s_picture = zRndHeadless_ReadBuffer(GR_BUFFER_FRONTBUFFER);
}

void EnterAndCapture()
{
    MenuEnterCallback();
    zCMenu::renderHook = RenderAndCapture;
}

TEST_F(oGameShellTest, TheMainMenuOpensToItsGoldenPicture)
{
    StartEngine();
    s_picture.clear();
    s_frames = 0;
    zCMenu::enterHook = EnterAndCapture;
    Keys({{30, "UP"}, {40, "ENTER"}});
    manager->Menu();
    EXPECT_TRUE(manager->IsExitGame());
    StopEngine();

    const int w = 640, h = 480;
    ASSERT_GE(s_picture.size(), size_t(w * h));
    s_picture.resize(size_t(w * h));
    const std::string golden = SKARBEL_SESSION_GOLDEN;
    zExpectGoldenPicture(s_picture, golden.substr(0, golden.rfind('/') + 1) + "menu_over_halls.bin", w * h / 4);
    EXPECT_EQ(log->Count("U: Loading world: HALLS.TVX (intro.dat)"), 1);
    EXPECT_EQ(log->Count("External"), 0) << "the image binds every built-in";
    EXPECT_EQ(log->Count("Fault:"), 0);
}

} // namespace
