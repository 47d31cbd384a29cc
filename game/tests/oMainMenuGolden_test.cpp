// ============================================================================
//  oMainMenuGolden_test.cpp - the main menu as the game shell shows it:
//  the engine started on the project's data, the main menu's frame when it
//  has opened matches the golden picture of the project's main menu
//
//  The golden picture is the 2D layer's of the project's main menu
//  (ui/tests/golden/menu_main.bin, written by its test): the shell must show
//  the menu exactly as the menu system alone draws it.
// ============================================================================
#include "oGameShellTest.h"
#include "zGoldenPicture.h"

#include "zRndGlide_Headless.h"

namespace {

std::vector<uint16_t> s_picture;
int s_frames = 0;

// The menu's own frame, read back from the board once the menu has opened.
void RenderAndCapture()
{
    zCMenu::RenderScreen();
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
    zExpectGoldenPicture(s_picture, SKARBEL_MENU_GOLDEN, w * h / 4);     // the backdrop shows
}

} // namespace
