// ============================================================================
//  zMenu_Item_test.cpp - item texts and kinds: buttons, sliders, inputs and
//  list boxes editing their options
// ============================================================================
#include "zMenuTest.h"

namespace {

using zMenuItems = zMenuTest;

// M_ITEMS lists its items in the order toggle, left, slider, input, choices, no-choices, and the
// runs below count their Down keys by that order, so a new item belongs at the end. IT_TEXT is in
// no menu and has to be created by the test itself. The items whose DO_START_ENTRY names
// themselves are started by Enter on them.
const char kItemScript[] =
    "instance IT_TEXT (P_MENUENTRY) { texts[0] = \"null\"; texts[1] = \"one\"; texts[5] = \"five\"; };\n"
    "instance IT_TOGGLE (P_MENUENTRY) { itemType = ENTRY_TOGGLE; backgroundPicture = \"skarbel_frame.tga\";\n"
    "    userTexts[0] = \"SKARBEL_LOADING.PCX\"; optionName = \"ZOPT_TOGGLE\"; posY = 1000; width = 1000;\n"
    "    height = 800; selectActions[0] = DO_START_ENTRY; selectActionParams[0] = \"IT_TOGGLE\"; };\n"
    "instance IT_LEFT (P_MENUENTRY) { texts[1] = \"left of\"; posY = 500; itemFlags = ENTRY_SELECTABLE; };\n"
    "instance IT_SLIDER (P_MENUENTRY) { itemType = ENTRY_SLIDER; itemFlags = ENTRY_SELECTABLE; posX = 1000;\n"
    "    posY = 2000; width = 4000; height = 400; optionName = \"ZOPT_LEVEL\"; userFloats[0] = 10.0; };\n"
    "instance IT_NAME (P_MENUENTRY) { itemType = ENTRY_INPUT; texts[1] = \"Old\"; optionName = \"ZOPT_NAME\";\n"
    "    posY = 3000; selectActions[0] = DO_START_ENTRY; selectActionParams[0] = \"IT_NAME\";\n"
    "    eventFunctions[2] = Note_Changed; };\n"
    "instance IT_CHOICES (P_MENUENTRY) { itemType = ENTRY_CHOICES; texts[1] = \"Low|Mid|High|\";\n"
    "    optionName = \"ZOPT_QUALITY\"; posY = 4000; selectActions[0] = DO_START_ENTRY;\n"
    "    selectActionParams[0] = \"IT_CHOICES\"; };\n"
    "instance IT_NO_CHOICES (P_MENUENTRY) { itemType = ENTRY_CHOICES; texts[1] = \"nothing\"; posY = 5000;\n"
    "    selectActions[0] = DO_START_ENTRY; selectActionParams[0] = \"IT_NO_CHOICES\"; };\n"
    "instance M_ITEMS (P_MENUSCREEN) { backgroundPicture = \"\"; itemNames[0] = \"IT_TOGGLE\";\n"
    "    itemNames[1] = \"IT_LEFT\"; itemNames[2] = \"IT_SLIDER\"; itemNames[3] = \"IT_NAME\";\n"
    "    itemNames[4] = \"IT_CHOICES\"; itemNames[5] = \"IT_NO_CHOICES\"; };\n";

// IT_NAME binds Note_Changed in its eventFunctions[2], so the items need this prefix to be
// complete. The function counts its calls in a script variable, which the input test reads back by
// name.
const std::string kScript = std::string("var int changes;\nfunc int Note_Changed () { changes = changes + 1; return 0; };\n") +
                            kItemScript;

// The line shown depends on ZOPT_LANGUAGE: "ENG" or no option at all gives texts[1], while "DEU"
// and an empty value give texts[0].
TEST_F(zMenuItems, LanguageLineFollowsTheOptionAndSetTextTargetsItsLine)
{
    Start(kScript);
    zCMenuItem* item = zCMenuItem::Create("IT_TEXT");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetText(), "one");                  // no option yet: "ENG"
    for (const char* language : {"DEU", ""}) {
        zoptions->SetString("ZOPT_LANGUAGE", language);
        EXPECT_EQ(item->GetText(), "null") << language;
    }
    item->SetText("t", 5, 0);
    EXPECT_EQ(item->GetBlock().texts[0].Get(), "t");
    EXPECT_EQ(item->GetBlock().texts[5].Get(), "five");
    item->SetText("all", -2, 0);
    EXPECT_EQ(item->GetBlock().texts[9].Get(), "all");
    zoptions->SetString("ZOPT_LANGUAGE", "ENG");
    item->SetText("eng", -1, 0);
    EXPECT_EQ(item->GetBlock().texts[1].Get(), "eng");
    EXPECT_EQ(item->GetBlock().texts[0].Get(), "all");
    // Names are matched without regard to case, and a second Create hands out the same object. Two
    // references are now held, so the first Release returns 0 and the second, the last one,
    // returns 1.
    EXPECT_EQ(zCMenuItem::Create("it_text"), item);     // shared, one more reference
    EXPECT_EQ(item->Release(), 0);
    EXPECT_EQ(item->Release(), 1);
}

TEST_F(zMenuItems, ButtonShowsItsOffPictureAndATogglePutsAnIntOption)
{
    Start(kScript);
    // The option is set before the menu is created, so the item is built with a known 0 in it and
    // shows the picture from userTexts[0].
    zoptions->SetInt("ZOPT_TOGGLE", 0);
    zCMenu* m = zCMenu::Create("M_ITEMS");
    auto* button = static_cast<zCMenuItemButton*>(zCMenuItem::GetByName("IT_TOGGLE"));
    ASSERT_EQ(button->GetType(), zMENU_ITEM_BUTTON);
    EXPECT_EQ(button->GetState(), 0);
    EXPECT_EQ(button->GetPictureName(), "SKARBEL_LOADING.PCX");
    // Toggling does not end the run, so Escape has to, and the result is 0. Enter takes the state
    // from 0 to 1, which swaps in the background picture.
    EXPECT_EQ(RunWithKeys(m, {{15, HID_ENTER}, {18, HID_ESCAPE}}), 0);
    EXPECT_EQ(button->GetState(), 1);
    EXPECT_EQ(button->GetPictureName(), "SKARBEL_FRAME.TGA");
    // -1 is both the start value and the default, so a missing option could not pass for a stored
    // 0 or 1.
    int stored = -1;
    EXPECT_EQ(zoptions->GetInt("ZOPT_TOGGLE", stored, -1), 1);
    EXPECT_EQ(stored, 1);
}

TEST_F(zMenuItems, SliderSitsFlushAtItsEndsStepsClampedAndWritesItsFloat)
{
    Start(kScript);
    zoptions->SetFloat("ZOPT_LEVEL", 0.0f);
    zCMenu* m = zCMenu::Create("M_ITEMS");
    auto* slider = static_cast<zCMenuItemSlider*>(zCMenuItem::GetByName("IT_SLIDER"));
    // Opens the screen without the modal loop, so the test can move the slider and send events
    // itself. The handle is checked only after this, and ScreenDone at the end closes the screen
    // again.
    m->ScreenInit();
    ASSERT_NE(slider->GetHandle(), nullptr);
    int ix1, iy1, ix2, iy2, hx1, hy1, hx2, hy2;
    slider->GetScreenRect(ix1, iy1, ix2, iy2);
    slider->GetHandle()->GetScreenRect(hx1, hy1, hx2, hy2);
    EXPECT_EQ(hx1, ix1);
    slider->StepDown();                                 // at the left end: nothing moves
    EXPECT_EQ(slider->GetValue(), 0.0f);
    // SetValue moves the handle as well, so its rectangle is read again before the right edges are
    // compared.
    slider->SetValue(1.0f);
    slider->GetHandle()->GetScreenRect(hx1, hy1, hx2, hy2);
    EXPECT_NEAR(hx2, ix2, 20);             // within a pixel
    slider->StepUp();
    EXPECT_EQ(slider->GetValue(), 1.0f);

    slider->SetValue(0.5f);
    // The step is the item's width divided by userFloats[0]: 4000 / 10 = 400, a distance along the
    // bar and not a value between 0 and 1. Starting from 0.5 leaves room for the step to the
    // right.
    const int step = slider->GetStep();
    EXPECT_EQ(step, 4000 / 10);
    // Cursor right on the item before the slider moves the slider without starting it.
    m->NextItem();
    ASSERT_EQ(m->GetCurrentItem()->GetName(), "IT_LEFT");
    m->HandleEvent(zKEY_RIGHT);
    float level = 0.0f;
    zoptions->GetFloat("ZOPT_LEVEL", level, -1.0f);
    EXPECT_GT(slider->GetValue(), 0.5f);
    // The option is written in the same step, with exactly the slider's value.
    EXPECT_EQ(level, slider->GetValue());
    m->ScreenDone();
}

// The string is stored before the slider is created, because the mismatch is reported during
// creation. The slider then stands at 0.75 and does not fail.
TEST_F(zMenuItems, SliderOnAnOptionOfAnotherTypeIsReported)
{
    Start(kScript);
    zoptions->SetString("ZOPT_LEVEL", "high");
    zCMenuItem* slider = zCMenuItem::Create("IT_SLIDER");
    EXPECT_TRUE(log.Contains("option ZOPT_LEVEL holds no float"));
    EXPECT_EQ(static_cast<zCMenuItemSlider*>(slider)->GetValue(), 0.75f);
    // No menu holds this item, so the test gives back the reference that Create handed out.
    slider->Release();
}

TEST_F(zMenuItems, InputEditsItsTextAndRaisesTheChangedEvent)
{
    Start(kScript);
    zoptions->SetString("ZOPT_NAME", "Old");            // the item shows what the option holds
    zCMenu* m = zCMenu::Create("M_ITEMS");
    // Down to the input item (button, left, slider, input), Enter starts it, then
    // Backspace twice, "x", Enter ends the edit; Escape leaves.
    EXPECT_EQ(RunWithKeys(m, {{15, HID_DOWN}, {16, HID_DOWN}, {17, HID_DOWN}, {19, HID_ENTER}, {22, HID_BACKSPACE},
                              {23, HID_BACKSPACE}, {24, HID_X}, {25, HID_ENTER}, {40, HID_ESCAPE}}),
              0);
    // "Old" loses "d" and "l" to the two Backspaces and gains "x", which leaves "Ox" in both the
    // option and the item.
    EXPECT_EQ(Option("ZOPT_NAME"), "Ox");
    zCMenuItem* input = zCMenuItem::GetByName("IT_NAME");
    EXPECT_EQ(input->GetText(), "Ox");
    EXPECT_EQ(input->GetChanged(), 1);
    // The edit took three key strokes but the event is raised once, so the counter stands at 1.
    int changes = 0;
    zCMenu::GetParser()->GetSymbol(zCMenu::GetParser()->GetIndex("CHANGES"))->GetValue(changes, 0);
    EXPECT_EQ(changes, 1);
}

TEST_F(zMenuItems, ListBoxWrapsAndWritesTheChosenTextAndIndex)
{
    Start(kScript);
    zCMenu* m = zCMenu::Create("M_ITEMS");
    auto* list = static_cast<zCListBox*>(zCMenuItem::GetByName("IT_CHOICES"));
    // Each "|" ends a choice, so "Low|Mid|High|" has three with indices 0 to 2, and asking for
    // index 3 gives an empty text.
    EXPECT_EQ(list->GetLineCount(), 3);
    EXPECT_EQ(list->GetLine(1), "Mid");
    EXPECT_EQ(list->GetLine(3), "");
    // Down four times to the list, Enter starts it; down four times wraps to
    // the second choice; Enter chooses it.
    std::vector<zTMenuDriver::Step> keys = {{15, HID_DOWN}, {16, HID_DOWN}, {17, HID_DOWN}, {18, HID_DOWN},
                                            {20, HID_ENTER}};
    // From choice 0 the four Downs go to 1, 2, 0 and 1, at frames 23 to 26. Enter at 28 then
    // chooses "Mid".
    for (int i = 0; i < 4; ++i)
        keys.push_back({23 + i, HID_DOWN});
    keys.push_back({28, HID_ENTER});
    keys.push_back({40, HID_ESCAPE});
    EXPECT_EQ(RunWithKeys(m, keys), 0);
    EXPECT_EQ(list->GetChosen(), 1);
    EXPECT_EQ(Option("ZOPT_QUALITY"), "Mid");
    // The text goes to the option itself, the index to a second option with "_OPTION" added to the
    // name.
    int index = -1;
    zoptions->GetInt("ZOPT_QUALITY_OPTION", index, -1);
    EXPECT_EQ(index, 1);

    // A list without "|" has nothing to choose and returns at once.
    auto* none = static_cast<zCListBox*>(zCMenuItem::GetByName("IT_NO_CHOICES"));
    EXPECT_EQ(none->GetLineCount(), 0);
    // If Escape did not end this run, the driver would report a failure at frame 400.
    EXPECT_EQ(RunWithKeys(m, {{15, HID_DOWN}, {17, HID_ENTER}, {20, HID_ESCAPE}}), 0);
}

TEST_F(zMenuItems, DisabledItemIsDarkenedAndSkipped)
{
    Start(kScript);
    zCMenu* m = zCMenu::Create("M_ITEMS");
    m->ScreenInit();
    zCMenuItem* left = zCMenuItem::GetByName("IT_LEFT");
    // White gives the pixel a known start of 31, 63, 31 in 5-6-5. Disabling takes off 10, 20 and
    // 10, which leaves 21, 43, 21.
    left->SetBackgroundColor(zCImage2D::RGBToPixel(255, 255, 255));
    left->SetDisabled(1, 1);
    EXPECT_EQ(Px(*left, 0, 0), uint16_t((31 - 10) << 11 | (63 - 20) << 5 | (31 - 10)));
    EXPECT_TRUE(left->GetFlags() & zMENU_ITEM_DISABLED);
    // The skip shows only when stepping starts right before the disabled item, so the menu is
    // first brought to IT_TOGGLE.
    while (m->GetCurrentItem()->GetName() != "IT_TOGGLE")
        m->NextItem();
    m->NextItem();
    EXPECT_EQ(m->GetCurrentItem()->GetName(), "IT_SLIDER");
    m->ScreenDone();
}

} // namespace
