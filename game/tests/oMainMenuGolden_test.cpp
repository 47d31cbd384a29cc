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
    std::vector<uint8_t> bytes;
    for (uint16_t p : s_picture) {
        bytes.push_back(uint8_t(p));
        bytes.push_back(uint8_t(p >> 8));
    }
    const std::string path = SKARBEL_MENU_GOLDEN;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(golden.size(), bytes.size()) << path;
    int differ = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        differ += golden[i] != bytes[i];
    EXPECT_EQ(differ, 0);
    int lit = 0;
    for (uint16_t p : s_picture)
        lit += p != 0;
    EXPECT_GT(lit, w * h / 4);                          // the backdrop shows
}

} // namespace
