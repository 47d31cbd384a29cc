// ============================================================================
//  oGameMain_test.cpp - the start banner, font target names, the video-mode
//  choice box and key scripts
// ============================================================================
#include "oGameShellTest.h"

#include "oGameMain.h"

#include "zMenu_Item.h"
#include "zParser.h"
#include "zRenderer.h"

namespace {

// Covers helpers used around the start of the game: the banner, the font file name made from a
// picture name, the text of the video-mode box, and key scripts with the clock that runs beside
// them. The plain tests pass text in and compare the result or the recorded log. The two tests on
// oGameShellTest need its scratch root and log, and the choice-box test also runs the engine to
// reach the menu parser. The command line, the engine and the run driver are global, so a test
// that sets one up puts it back at its end.
TEST(oGameMain, TheStartBannerIsTheTitleInStars)
{
    zCLogRecorder log;
    PrintStartBanner();
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("* Skarbel PL.64b *"), std::string::npos);
}

// The three characters after the first dot give way to "fon" and the rest stays: in "A.B.TGA" they
// are "B.T", which leaves "A.fonGA". A shorter ending grows, so "A.B" becomes "A.fon".
TEST(oGameMain, FontTargetsOverwriteThreeCharactersAfterTheFirstDot)
{
    const struct {
        const char* picture;
        const char* font;           // null: refused
    } cases[] = {
        {"FONT_0.TGA", "FONT_0.fon"}, {"A.B", "A.fon"}, {"X.TGAZ", "X.fonZ"}, {"A.B.TGA", "A.fonGA"},
        {"ARIAL", nullptr}, {"ARIAL.", nullptr}, {"", nullptr}, {".TGA", ".fon"},
        {"FONT.FON", nullptr}, {"FONT.fon", nullptr}, {"FONT.fonX", nullptr},   // its own picture
    };
    for (const auto& c : cases) {
        // The preset text makes sure that a match below comes from the call. For a refused name
        // only the return value is checked.
        zTEXT font = "unchanged";
        const bool made = oFontTargetName(c.picture, font);
        EXPECT_EQ(made, c.font != nullptr) << c.picture;
        if (c.font) {
            EXPECT_EQ(font, c.font) << c.picture;
        }
    }
}

TEST_F(oGameShellTest, FontConvertWithoutAUsableDotIsFatal)
{
    for (const char* name : {"ARIAL", "ARIAL."}) {
        zconfig.Init(std::string("-FONTCONVERT:") + name);
        zCFatalCapture fatal;
        EXPECT_THROW(CheckFontConvertMode(), zTFatalReport);
        // The message holds a single-byte u umlaut. The hex escape ends after FC because l is no
        // hex digit.
        EXPECT_NE(fatal.LastFatal().find(std::string("U:FONTCONV:Ung\xFCltiger Dateiname ") + name), std::string::npos)
            << fatal.LastFatal();
    }
    // An empty command line takes the parameter away again; the check then returns 0 instead of
    // throwing.
    zconfig.Init("");
    EXPECT_EQ(CheckFontConvertMode(), 0);
}

// Each newline turns into one bar and nothing is added at the end, so the last mode has a
// separator only if the list ends with a newline.
TEST(oGameMain, ChoiceTextsEndEveryModeWithASeparator)
{
    EXPECT_EQ(oMakeChoiceText("640x480x16\n800x600x16\n1024x768x16\n"), "640x480x16|800x600x16|1024x768x16|");
    EXPECT_EQ(oMakeChoiceText("640x480x16\n800x600x16"), "640x480x16|800x600x16");
    EXPECT_EQ(oMakeChoiceText(""), "");
    EXPECT_EQ(oMakeChoiceText("\n"), "|");
}

// The built-in as the menu scripts call it: a script of its own is merged
// into the running menu scripts.
void CallChoiceBox(zCScratchRoot& root, const char* name)
{
    static int calls = 0;
    // The counter gives every call its own function and file, so a later merge does not define an
    // earlier function again.
    const std::string function = "Test_Fill_" + std::to_string(++calls);
    zCScriptParser* parser = zCMenu::GetParser();
    const std::string script = "func int " + function + " () { Update_ChoiceBox (\"" + name + "\"); return 0; };\n";
    root.Put("scripts/MENU/" + function + ".D", std::vector<uint8_t>(script.begin(), script.end()));
    zconfig.ChangeDir(zDIR_SCRIPTS);
    parser->MergeFile("MENU\\" + function + ".D");
    const int index = parser->GetIndex(function);
    // A failed ASSERT leaves only this helper, not the calling test; it keeps a negative index
    // away from the script call.
    ASSERT_GE(index, 0);
    zCScriptParser::CallScriptFunction(parser, index);
}

TEST_F(oGameShellTest, TheChoiceBoxBuiltInFillsOnlyTheResolutionBox)
{
    StartEngine();
    zCMenuItem* resolution = zCMenuItem::Create("MENU_ITEM_CHOICEBOX_VID_RESOLUTION");
    zCMenuItem* difficulty = zCMenuItem::Create("MENU_ITEM_CHOICEBOX_DIFFICULTY");
    ASSERT_NE(resolution, nullptr);
    ASSERT_NE(difficulty, nullptr);
    const zTEXT before = difficulty->GetText();

    CallChoiceBox(*root, "MENU_ITEM_CHOICEBOX_VID_RESOLUTION");
    // The expected text comes from the renderer's own list, so the test does not depend on which
    // modes there are; the next line makes sure that the list is not empty.
    EXPECT_EQ(resolution->GetText(), oMakeChoiceText(zrenderer->Vid_GetModeList()));
    EXPECT_NE(resolution->GetText().find("640x480x16|"), zTEXT::npos) << resolution->GetText();
    CallChoiceBox(*root, "MENU_ITEM_CHOICEBOX_DIFFICULTY");
    EXPECT_EQ(difficulty->GetText(), before);

    // A box that exists but is not the resolution box is left alone without a report, while a name
    // with no box is fatal.
    zCFatalCapture fatal;
    EXPECT_THROW(CallChoiceBox(*root, "MENU_ITEM_NOWHERE"), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("C: omenu_main(Update_ChoiceBox()): Box MENU_ITEM_NOWHERE unknown"),
              std::string::npos) << fatal.LastFatal();
    StopEngine();
}

TEST(oKeyScript, ReadsPumpKeyAndStateAndReportsEveryOtherLine)
{
    zCLogRecorder log;
    const auto events = oParseKeyScript("# leave\n30 UP down\n\n31 82 up\n40 ENTER down\n41 ALT down\n42 F12 up\n"
                                        "0 UP down\n12 NOKEY down\n13 UP sideways\n14 UP down more\nx UP up\n"
                                        "15 F13 down\n16 F0 down\n");
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].pump, 30);
    EXPECT_EQ(events[0].key, 82);
    EXPECT_EQ(events[0].down, 1);
    EXPECT_EQ(events[1].key, 82);
    EXPECT_EQ(events[1].down, 0);
    EXPECT_EQ(events[2].key, 40);
    EXPECT_EQ(events[3].key, 226) << "the left Alt, the player's jump";
    EXPECT_EQ(events[4].key, 69) << "F12";
    EXPECT_EQ(log.Count("C: key script: line "), 7);
    EXPECT_TRUE(log.Contains("line 8 "));
}

TEST(oKeyScript, TheClockMovesOnlyWithThePumps)
{
    // No key events, and 40 ms for each pump: two pumps move the clock by 80 ms, however long the
    // test really takes.
    oInstallRunDriver({}, 40);
    const DWORD start = timeGetTime();
    winHandleMessages();
    winHandleMessages();
    EXPECT_EQ(timeGetTime() - start, 80u);
    EXPECT_EQ(oGetRunDriverPumps(), 2);
    oRemoveRunDriver();
}

} // namespace
