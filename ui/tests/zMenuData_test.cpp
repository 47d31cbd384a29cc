// ============================================================================
//  zMenuData_test.cpp - the project's own menu script: it compiles and
//  links, its main menu opens to the golden picture, Enter starts a new game
//  and the options sub-menu fills its resolutions through the game's built-in
//
//  The golden picture (tests/golden/menu_main.bin) is the presented frame,
//  5-6-5 pixels, little-endian, top row first, at 640 x 480.
//  SKARBEL_WRITE_GOLDEN=1 writes it anew after a deliberate change.
// ============================================================================
#include "zMenuTest.h"
#include "zGoldenPicture.h"

namespace {

using zMenuData = zMenuTest;

const int kW = 640, kH = 480;

TEST_F(zMenuData, MainMenuOpensToItsGoldenPictureAndEnterStartsANewGame)
{
    Start("", true, kW, kH);
    zCMenu* main = zCMenu::Create("MENU_MAIN");
    ASSERT_EQ(main->GetItemCount(), 8);
    std::vector<int> kinds;
    for (int i = 0; i < main->GetItemCount(); ++i)
        kinds.push_back(main->GetItem(i)->GetType());
    for (int kind : {1, 2, 3, 5, 6})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << kind;
    EXPECT_EQ(main->GetCurrentItem()->GetName(), "MENU_ITEM_NEW_GAME");

    std::vector<uint16_t> picture;
    const int result = RunWithKeys(main, {{16, HID_ENTER}}, [&](int frame) {
        if (frame == 14)
            picture = zRndHeadless_ReadBuffer(GR_BUFFER_FRONTBUFFER);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Option("MENU_ACTION"), "NEW_GAME");
    ASSERT_GE(picture.size(), size_t(kW * kH));
    picture.resize(size_t(kW * kH));

    zExpectGoldenPicture(picture, std::string(SKARBEL_UI_GOLDEN_DIR) + "/menu_main.bin", kW * kH / 4);  // the backdrop shows
}

TEST_F(zMenuData, OptionsSubMenuFillsItsResolutionsAndComesBack)
{
    Start("", true, kW, kH);
    zCMenu* game = zCMenu::Create("MENU_MAIN_GAME");
    EXPECT_EQ(game->GetCurrentItem()->GetName(), "MENU_ITEM_RESUME");
    // Down to the options, Enter opens them; Escape leaves them, Enter resumes.
    EXPECT_EQ(RunWithKeys(game, {{12, HID_DOWN}, {14, HID_ENTER}, {60, HID_ESCAPE}, {100, HID_UP}, {102, HID_ENTER}}), 1);
    EXPECT_EQ(s_choiceBoxCalls, (std::vector<std::string>{"MENU_ITEM_CHOICEBOX_VID_RESOLUTION"}));
    EXPECT_EQ(Option("MENU_ACTION"), "RESUME_GAME");
    float gamma = -1.0f;
    EXPECT_EQ(zoptions->GetFloat("ZOPT_VID_GAMMA", gamma, -1.0f), 1);
    EXPECT_EQ(gamma, 0.75f);
}

} // namespace
