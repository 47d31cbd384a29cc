// ============================================================================
//  zAICamera_Console_test.cpp - the camera's console commands: registration,
//  the switches and their replies, the mode editor and its change callback
// ============================================================================
#include "zMeleeTestKit.h"

#include "zConsole.h"

#include <string>

namespace {

using zAICameraConsoleTest = zCMeleeCameraTest;

// The help texts are compared as whole strings, so trailing blanks count: the first three end in
// one, the last two don't.
TEST_F(zAICameraConsoleTest, FiveCommandsAreRegisteredWithTheirHelpTextsByteForByte)
{
    Start();
    const struct { const char* name; const char* help; } expected[] = {
        { "EDIT CAMERA", "Camerainstanz editieren " },
        { "TOGGLE NOCLIP", "Toggles collision of camera with world " },
        { "TOGGLE SWITCHAI", "Toggles camera ai switches/normal (melee cam only) " },
        { "TOGGLE CAMDEBUG", "Toggles visualizing of the camera control dots used by the melee AI" },
        { "TOGGLE INDOLENCETARGET", "Toggles averaging of target position (for camera)" },
    };
    for (const auto& e : expected) {
        const zCConsoleEntry* entry = zcon.FindEntry(e.name);
        // ASSERT rather than EXPECT, as a command that isn't registered would be dereferenced on
        // the next line.
        ASSERT_NE(entry, nullptr) << e.name;
        EXPECT_EQ(std::string(entry->help.c_str()), e.help) << e.name;
    }
    // The command is registered in upper case and typed in lower case here, so the lookup has to
    // ignore case.
    EXPECT_EQ(zcon.Evaluate("toggle noclip"), 1);
    EXPECT_EQ(std::string(zcon.GetReply().c_str()), "Camera collision disabled") << "through the main console";
}

TEST_F(zAICameraConsoleTest, SwitchesAnswerWithTheirNewState)
{
    Start();
    // The rows run in order on one camera, and each reply depends on the switches thrown before
    // it: the first NOCLIP turns collision off, the second on again. Words after a command are
    // ignored, while a bare "TOGGLE" or a command without its verb is left to others. The escape
    // \xE4 ends at the "g", which is no hex digit.
    const struct { const char* line; int handled; const char* reply; } cases[] = {
        { "toggle noclip", 1, "Camera collision disabled" },
        { "TOGGLE NOCLIP", 1, "Camera collision enabled" },
        { "TOGGLE SWITCHAI", 1, "Camera AI normal" },
        { "Toggle SwitchAI and more words", 1, "Camera AI switch" },
        { "TOGGLE INDOLENCETARGET", 1, "target tr\xE4gheit aus" },
        { "TOGGLE INDOLENCETARGET", 1, "target tr\xE4gheit an" },
        { "TOGGLE", 0, "untouched" },
        { "TOGGLE MUSIC", 0, "untouched" },
        { "EDIT SOUND", 0, "untouched" },
        { "NOCLIP", 0, "untouched" },
        { "", 0, "untouched" },
    };
    for (const auto& c : cases) {
        // Filled anew for each row, so that a line the camera doesn't handle is seen to leave the
        // reply alone.
        zTEXT reply = "untouched";
        EXPECT_EQ(zCAICamera::EvalConsoleFunc(c.line, reply), c.handled) << c.line;
        EXPECT_EQ(std::string(reply.c_str()), c.reply) << c.line;
    }
    // Each switch was thrown twice, which brings all three fields back to where they were:
    // collision on, switchAI 0 and a window of 10 samples.
    EXPECT_EQ(cam->collisionEnabled, 1);
    EXPECT_EQ(cam->switchAI, 0);
    EXPECT_EQ(cam->targetAvgWindow, 10);
}

TEST_F(zAICameraConsoleTest, InertiaSwitchRefillsTheTargetRingWithTheAverage)
{
    Start();
    // A write index and an entry that the refill must overwrite; without them an untouched ring
    // could pass.
    cam->targetRing.writeIndex = 3;
    cam->targetRing.entries[0] = zVEC3(1, 2, 3);
    zTEXT reply;
    cam->EvalConsole("TOGGLE INDOLENCETARGET", reply);
    EXPECT_EQ(cam->targetAvgWindow, 1);
    EXPECT_EQ(cam->targetRing.writeIndex, 0);
    EXPECT_TRUE(cam->targetRing.entries[0] == cam->avgTargetPos);
    cam->EvalConsole("TOGGLE INDOLENCETARGET", reply);
    // With the window back at 10, each slot has to hold the average, or old samples would pull the
    // target position away.
    for (int i = 0; i < 10; i++)
        EXPECT_TRUE(cam->targetRing.entries[i] == cam->avgTargetPos) << i;
}

TEST_F(zAICameraConsoleTest, DebugSwitchMakesAndRemovesTheMarkers)
{
    Start();
    // Counted after Start, so the test holds however many vobs the fixture inserts.
    const int vobs = world.CountVobs();
    zTEXT reply;
    EXPECT_EQ(cam->EvalConsole("TOGGLE CAMDEBUG", reply), 1);
    EXPECT_EQ(std::string(reply.c_str()), "visualizing camera control dots enabled");
    EXPECT_EQ(cam->showDots, 1);
    EXPECT_EQ(camDebug, 1);
    // 81 markers: the 80 control dots and the debug light.
    EXPECT_EQ(world.CountVobs(), vobs + 81);
    EXPECT_EQ(targetVob->drawBBox3D, 1);
    EXPECT_EQ(cam->EvalConsole("toggle camdebug", reply), 1);
    EXPECT_EQ(std::string(reply.c_str()), "visualizing camera control dots disabled");
    EXPECT_EQ(cam->showDots, 0);
    EXPECT_EQ(camDebug, 0);
    EXPECT_EQ(world.CountVobs(), vobs);
    EXPECT_EQ(targetVob->drawBBox3D, 0);
}

// The editor writes into the mode record; the callback derives the limits
// again, the minimum range without the loader's floor of 0.5.
TEST_F(zAICameraConsoleTest, ModeEditorEditsTheRecordLive)
{
    Start();
    // A tolerance of 1 pushes the derived minimum below zero: 0.2 - 1.0 = -0.8, which a floor of
    // 0.5 would hide.
    cam->modeRecord.rangeTolerance = 1.0f;
    zcon.Show();
    zTEXT reply;
    EXPECT_EQ(cam->EvalConsole("EDIT CAMERA", reply), 1);
    EXPECT_FALSE(zcon.IsVisible());
    // EDIT CAMERA hides the main console and gives the focus to the editor, so the editor is
    // reached through s_focused.
    zCCommandConsole* editor = zCCommandConsole::s_focused;
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, &zcon);
    EXPECT_EQ(std::string(editor->GetTitle().c_str()), "CAMMODMELEE(CCAMSYS)");
    editor->Evaluate("MINRANGE = 0.2");
    EXPECT_FLOAT_EQ(cam->modeRecord.minRange, 0.2f);
    EXPECT_FLOAT_EQ(cam->effMinRange, -0.8f);
    EXPECT_FLOAT_EQ(cam->effMaxRange, cam->modeRecord.maxRange + 1.0f);
    editor->Evaluate("ROTOFFSETY = 7.5");
    EXPECT_FLOAT_EQ(cam->rotOffset.y, 7.5f);

    EXPECT_EQ(cam->EvalConsole("EDIT CAMERA", reply), 1);      // a second editor replaces the first
    EXPECT_NE(zCCommandConsole::s_focused, nullptr);
    cam->LoadCamSys(CAMMODMELEE, 1, None());
    // Written straight into the record, which derives nothing by itself; the callback called by
    // hand must reach the same -0.8 as the editor did.
    cam->modeRecord.minRange = 0.2f;
    cam->modeRecord.rangeTolerance = 1.0f;
    zCAICamera::OnModeRecordEdited("MINRANGE");
    EXPECT_FLOAT_EQ(cam->effMinRange, -0.8f);
}

TEST_F(zAICameraConsoleTest, WithoutACameraAINothingIsHandled)
{
    Start();
    // The static entry points find their camera through this pointer; it is set back at the end,
    // before the fixture is torn down.
    currentCamAI = nullptr;
    zTEXT reply = "untouched";
    EXPECT_EQ(zCAICamera::EvalConsoleFunc("TOGGLE NOCLIP", reply), 0);
    EXPECT_EQ(zCAICamera::OnModeRecordEdited("MINRANGE"), 0);
    currentCamAI = cam;
}

} // namespace
