// ============================================================================
//  zRndGlideState_test.cpp - render states and video modes as Glide calls
//
//  The board's recorder gives every Glide call as one line of text; the
//  goldens below are the sequences the renderer must issue.
// ============================================================================
#include "zRndGlideTest.h"

#include <functional>

using Lines = std::vector<std::string>;

// Drives the Glide renderer on a headless board and compares the text lines recorded for its calls
// with the sequences expected. Each test brings a renderer up, runs setters or mode changes inside
// Calls, then checks the returned lines together with the state kept in the renderer object and in
// the global zrndGlide. State carries over from one step to the next within a test, so the order
// of steps and table rows is part of what is tested. Recording covers just the action passed in,
// which keeps start-up calls out of the goldens.
TEST_F(zRndGlideTest, FirstModeSetOpensGlideAndAppliesTheDefaultsInOrder)
{
    // Brings the board up directly instead of through Up, which would set 640 x 480 itself before
    // recording starts and leave this mode change with nothing to issue.
    zCRnd_Glide* r = zRndHeadless_Up("voodoo");
    Lines calls = Calls([&] { r->Vid_SetMode(640, 480, 16); });
    const Lines want = {
        "grSstWinOpen(0, 7, 0, 2, 0, 2, 1)",
        // render mode 0: wrap, opaque blend, depth less, depth writes, colour path 4
        "grTexClampMode(0, 0, 0)",
        "grAlphaBlendFunction(4, 0, 0, 0)",
        "grDepthBufferFunction(1)",
        "grDepthMask(1)",
        "grColorCombine(3, 1, 0, 1, 0)",
        "grColorCombine(3, 1, 0, 1, 0)",
        "grTexCombine(0, 1, 0, 1, 0, 0, 0)",
        "grDepthBufferMode(2)",
        "grDepthBiasLevel(0)",
        "grDepthMask(1)",
        "grDepthBufferFunction(1)",
        "grAlphaBlendFunction(4, 0, 0, 0)",
        "grAlphaCombine(3, 1, 1, 0, 0)",
        "grColorCombine(3, 1, 0, 1, 0)",
        "grTexCombine(0, 1, 0, 1, 0, 0, 0)",
        "grColorCombine(3, 1, 0, 1, 0)",
        "grColorMask(1, 0)",
        "grTexCombine(0, 1, 0, 1, 0, 0, 0)",
        "grTexMipMapMode(0, 1, 0)",
        "grTexFilterMode(0, 1, 1)",
        "grTexClampMode(0, 0, 0)",
        "grTexNCCTable(0, 0)",
        "grTexLodBiasValue(0, 0.5)",
        "grGammaCorrectionValue(2)",
        "grDepthBufferMode(2)",
        "grDepthBufferFunction(1)",
        "grDepthMask(1)",
        "grLfbConstantDepth(0)",
        "grBufferClear(0, 0, 65535)",
        "grBufferSwap(1)",
        "grFogColorValue(255)",
    };
    // The whole vector is compared, so repeated lines count too: dropping a redundant
    // grColorCombine or swapping two calls fails here even if the final Glide state is the same.
    EXPECT_EQ(calls, want);
    EXPECT_EQ(r->GetPolyDrawMode(), zRND_DRAW_MATERIAL);
    // The stored gamma differs from the value Glide gets. The goldens in these tests fit 0.75 +
    // 1.25 * gamma: 1.0 gives 2, 0.4 gives 1.25 and 0.0 gives 0.75.
    EXPECT_EQ(r->Vid_GetGammaCorrection(), 1.0f);
    EXPECT_EQ(r->GetFog(), 1);
    float nearZ, farZ;
    int mode;
    r->GetFogRange(nearZ, farZ, mode);
    EXPECT_EQ(nearZ, 450.0f);
    EXPECT_EQ(farZ, 1450.0f);
    EXPECT_EQ(mode, 0);
    // Index 2 is the third row of the mode list, after 512x384 and 640x400.
    EXPECT_EQ(zrndGlide.modeIndex, 2);
    EXPECT_EQ(r->resolution, GR_RESOLUTION_640x480);
}

TEST_F(zRndGlideTest, SettingTheCurrentCodeAgainOnlyStoresTheSize)
{
    zCRnd_Glide* r = Up();
    EXPECT_TRUE(Calls([&] { r->Vid_SetMode(640, 480, 16); }).empty());
    // a size no row has keeps the code: no reopening either
    EXPECT_TRUE(Calls([&] { r->Vid_SetMode(700, 500, 16); }).empty());
    // The new size is stored although the resolution code stays at 640x480, so these fields can
    // disagree with the mode Glide has open.
    EXPECT_EQ(r->screenWidth, 700);
    EXPECT_EQ(r->screenHeight, 500);
    EXPECT_EQ(r->resolution, GR_RESOLUTION_640x480);
}

TEST_F(zRndGlideTest, FogReachesGlideOnlyFromTheFirstFrame)
{
    zCRnd_Glide* r = Up();
    // Before the first frame the fog setters only store their values. The next BeginFrame has to
    // deliver them.
    EXPECT_TRUE(Calls([&] {
                    r->SetFog(1);
                    r->SetFogRange(100.0f, 200.0f, 3);
                }).empty());
    // Every frame starts with the statistics reset (Glide's counters among them).
    Lines first = Calls([&] { r->BeginFrame(); });
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0], "grSstResetPerfStats()");
    // rfind with position 0 matches at the start of the line only, which makes it a prefix test.
    // The remaining arguments are not compared here.
    EXPECT_EQ(first[1].rfind("guFogGenerateLinear(", 0), 0u);
    EXPECT_NE(first[1].find("100, 200)"), std::string::npos) << first[1];
    EXPECT_EQ(first[2].rfind("grFogTable(", 0), 0u);
    EXPECT_EQ(first[3], "grFogMode(2)");
    // A second frame with unchanged fog must not build or upload the table again, so just the
    // statistics reset remains.
    EXPECT_EQ(Calls([&] { r->BeginFrame(); }), Lines{"grSstResetPerfStats()"});
    // Once a frame has begun, SetFog reaches Glide at once instead of waiting for the next
    // BeginFrame.
    EXPECT_EQ(Calls([&] { r->SetFog(0); }), Lines{"grFogMode(0)"});
}

TEST_F(zRndGlideTest, SettersIssueTheirGlideCalls)
{
    zCRnd_Glide* r = Up();
    // The rows run in order on one renderer and each starts from the state the row before left.
    // "The current blend calls nothing" holds only because the previous row set blend 6, so
    // inserting or moving a row can change what its neighbours expect.
    struct {
        const char* what;
        std::function<void()> set;
        Lines want;
    } cases[] = {
        {"draw mode 2 from 0", [&] { r->SetPolyDrawMode(2); },
         {"grColorCombine(1, 0, 0, 2, 0)", "grTexCombine(0, 0, 0, 1, 0, 0, 0)"}},
        {"draw mode 1 after 2 repeats the combines", [&] { r->SetPolyDrawMode(1); },
         {"grColorCombine(1, 0, 0, 2, 0)", "grTexCombine(0, 0, 0, 1, 0, 0, 0)"}},
        {"the current draw mode calls nothing", [&] { r->SetPolyDrawMode(1); }, {}},
        {"draw mode 0", [&] { r->SetPolyDrawMode(0); },
         {"grColorCombine(3, 1, 0, 1, 0)", "grTexCombine(0, 1, 0, 1, 0, 0, 0)"}},
        {"bias 2.9 truncated", [&] { r->SetZBias(2.9f); }, {"grDepthBiasLevel(2)"}},
        {"bias -1.7 truncated towards zero", [&] { r->SetZBias(-1.7f); }, {"grDepthBiasLevel(-1)"}},
        {"poly alpha 0.5", [&] { r->SetPolyAlpha(0.5f); }, {"grConstantColorValue(127)"}},
        {"blend 6 has no row: one, zero", [&] { r->Vid_SetLfbAlphaFunc(6); }, {"grAlphaBlendFunction(4, 0, 0, 0)"}},
        {"the current blend calls nothing", [&] { r->Vid_SetLfbAlphaFunc(6); }, {}},
        {"blend ADD", [&] { r->Vid_SetLfbAlphaFunc(3); }, {"grAlphaBlendFunction(1, 4, 0, 0)"}},
        {"blend SUB", [&] { r->Vid_SetLfbAlphaFunc(4); }, {"grAlphaBlendFunction(0, 6, 0, 0)"}},
        {"blend MUL", [&] { r->Vid_SetLfbAlphaFunc(5); }, {"grAlphaBlendFunction(2, 0, 0, 0)"}},
        {"gamma 0.0", [&] { r->Vid_SetGammaCorrection(0.0f); }, {"grGammaCorrectionValue(0.75)"}},
        {"compare 7 is stored only", [&] { r->SetZBufferCompare(7); }, {}},
        {"compare 3", [&] { r->SetZBufferCompare(3); }, {"grDepthBufferFunction(3)"}},
        {"compare 0", [&] { r->SetZBufferCompare(0); }, {"grDepthBufferFunction(7)"}},
        {"z-buffer mode 0", [&] { r->SetZBufferMode(0); }, {"grDepthBufferMode(0)"}},
        {"depth writes off", [&] { r->SetZBufferWriteEnabled(0); }, {"grDepthMask(0)"}},
        {"colour writes off", [&] { r->SetColorWriteEnabled(0); }, {"grColorMask(0, 0)"}},
        {"fog colour", [&] {
             // Red goes into the top byte and the alpha of 40 is not passed on: 10 * 2^24 + 20 *
             // 2^16 + 30 * 2^8 = 169090560.
             zTRGBA c = {10, 20, 30, 40};
             r->SetFogColor(c);
         },
         {"grFogColorValue(169090560)"}},
        {"overrides and state values are stored only", [&] {
             r->SetAlphaOverride(1);
             r->SetAlphaFuncOverride(3);
             r->SetStateValueA(77);
             r->SetStateValueB(78);
         },
         {}},
    };
    for (auto& c : cases)
        EXPECT_EQ(Calls(c.set), c.want) << c.what;

    EXPECT_EQ(r->GetPolyDrawMode(), 0);
    // The getter returns the bias as it was given, while Glide received the truncated -1.
    EXPECT_EQ(r->GetZBias(), -1.7f);
    EXPECT_EQ(r->GetPolyAlpha(), 1.0f);
    // 0.5 * 255 = 127.5, truncated to 127. GetPolyAlpha above still answers 1.0, so the value in
    // effect has to be read from zrndGlide.
    EXPECT_EQ(zrndGlide.polyAlpha, 127);
    EXPECT_EQ(r->Vid_GetGammaCorrection(), 0.0f);
    EXPECT_EQ(r->GetZBufferCompare(), 0);
    EXPECT_EQ(r->GetZBufferWriteEnabled(), 0);
    EXPECT_EQ(r->GetColorWriteEnabled(), 0);
    // The two override getters keep answering 0 after the setters ran. The stored values 1 and 3
    // show up in zrndGlide, checked just below.
    EXPECT_EQ(r->GetAlphaOverride(), 0);
    EXPECT_EQ(r->GetAlphaFuncOverride(), 0);
    EXPECT_EQ(zrndGlide.alphaOverride, 1);
    EXPECT_EQ(zrndGlide.alphaFuncOverride, 3);
    EXPECT_EQ(r->GetStateValueA(), 77u);
    EXPECT_EQ(r->GetStateValueB(), 78u);
    EXPECT_EQ(r->GetFogColor().GetPacked(), 0xFF000000u) << "the base answer stays";
    for (int cap : {0, 1, 2})
        EXPECT_EQ(r->HasCapability(cap), cap == 1 ? 1 : 0);
}

TEST_F(zRndGlideTest, StoredStateSurvivesAModeChange)
{
    zCRnd_Glide* r = Up("voodoo2");
    // These five values differ from the defaults issued by a first mode set (bias 0, depth
    // function 1, blend 4 and 0, gamma 2), so a mode change that fell back to defaults would be
    // noticed.
    r->SetPolyDrawMode(2);
    r->SetZBias(3.0f);
    r->SetZBufferCompare(3);
    r->Vid_SetLfbAlphaFunc(3);
    r->Vid_SetGammaCorrection(0.4f);
    Lines calls = Calls([&] { r->Vid_SetMode(800, 600, 16); });
    // Looks for an exact line anywhere in the recording. It tells neither the position nor how
    // often the call was made.
    auto has = [&](const std::string& call) {
        for (const std::string& c : calls)
            if (c == call)
                return true;
        return false;
    };
    EXPECT_TRUE(has("grSstWinOpen(0, 8, 0, 2, 0, 2, 1)"));
    EXPECT_TRUE(has("grDepthBiasLevel(3)"));
    EXPECT_TRUE(has("grDepthBufferFunction(3)"));
    EXPECT_TRUE(has("grAlphaBlendFunction(1, 4, 0, 0)"));
    EXPECT_TRUE(has("grColorCombine(1, 0, 0, 2, 0)")) << "the wire mode's combine after the material one";
    EXPECT_TRUE(has("grGammaCorrectionValue(1.25)"));
    EXPECT_EQ(r->screenWidth, 800);
    EXPECT_EQ(zrndGlide.modeIndex, 3);
}

TEST_F(zRndGlideTest, ModeNamesCyclingAndTheModeList)
{
    zCRnd_Glide* r = Up("voodoo2");         // 4 MB: four usable modes
    // Two colour buffers and a depth buffer at 16 bits need 800 * 600 * 2 * 3 = 2,880,000 bytes,
    // which fits 4 MB but not 2 MB. 1024 x 768 would need 4,718,592.
    EXPECT_EQ(r->Vid_GetModeList(), "glide 512x384x16\nglide 640x400x16\nglide 640x480x16\nglide 800x600x16\n");
    r->Vid_CycleMode();
    EXPECT_EQ(zrndGlide.modeIndex, 3);
    EXPECT_EQ(r->screenWidth, 800);
    EXPECT_TRUE(log.Contains("C: Switching Mode to : glide 800x600x16"));
    // Index 3 is the last usable mode on this board, so the next step wraps round to 0.
    r->Vid_CycleMode();
    EXPECT_EQ(zrndGlide.modeIndex, 0);
    EXPECT_EQ(r->screenWidth, 512);

    r->Vid_SetModeName("glide 640x480x16");
    EXPECT_EQ(r->modeName, "glide 640x480x16");
    EXPECT_EQ(zrndGlide.modeIndex, 2);
    // Clears what the earlier switches logged, so the warning looked for below must come from the
    // unknown name.
    log.Clear();
    r->Vid_SetModeName("glide 640x480x32");
    EXPECT_TRUE(log.Contains("unknown mode \"glide 640x480x32\""));
    EXPECT_EQ(r->modeName, "glide 640x480x16");
    EXPECT_EQ(r->screenWidth, 640);

    r->Vid_FullScreen(zRND_SCRMODE_WINDOWED);
    // The current index is 2. Fullscreen cycling went from 2 to 3 above, while in a window 3 is
    // passed over and the index wraps to 0.
    r->Vid_CycleMode();
    EXPECT_EQ(zrndGlide.modeIndex, 0) << "windowed cycling skips the largest usable mode";
}

TEST_F(zRndGlideTest, ThreeUsableModesListThreeNames)
{
    zCRnd_Glide* r = Up("voodoo");
    EXPECT_EQ(r->Vid_GetModeList(), "glide 512x384x16\nglide 640x400x16\nglide 640x480x16\n");
}

TEST_F(zRndGlideTest, UnsupportedModeWarnsAndFallsBackToTheLastGoodOne)
{
    zCRnd_Glide* r = Up("voodoo");          // 2 MB cannot hold 1024 x 768
    r->Vid_SetMode(1024, 768, 16);
    EXPECT_TRUE(log.Contains("Warn:  C: zRndGlide(zCRnd_Glide::Vid_SetMode) : Mode not supported"));
    EXPECT_EQ(r->screenWidth, 640);
    EXPECT_EQ(r->screenHeight, 480);
    EXPECT_EQ(r->resolution, GR_RESOLUTION_640x480);
    EXPECT_EQ(zrndGlide.modeIndex, 2);
    EXPECT_EQ(zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER).size(), 640u * 480u) << "Glide is open again";
}

TEST_F(zRndGlideTest, DisplayStateTransitionsPerBoardFamily)
{
    struct Step {
        int   state;
        Lines want;
        const char* line;
    };
    // add-on board: the output is switched, Glide stays open
    {
        zCRnd_Glide* r = Up("voodoo2");
        // The steps form a chain, each starting from the state the one before set. Hiding and
        // windowed mode issue the same grSstControl(2) and differ in the log line, and the last
        // step repeats the current state, which must neither call Glide nor log.
        const Step steps[] = {
            {zRND_SCRMODE_WINDOWED, {"grSstControl(2)"}, "C: Switching to windowed mode   ..."},
            {zRND_SCRMODE_FULLSCREEN, {"grSstControl(1)"}, "C: Switching to fullscreen mode ..."},
            {zRND_SCRMODE_HIDE, {"grSstControl(2)"}, "C: Disabling 3d display         ..."},
            {zRND_SCRMODE_FULLSCREEN, {"grSstControl(1)"}, "C: Switching to fullscreen mode ..."},
            {zRND_SCRMODE_FULLSCREEN, {}, nullptr},
        };
        for (const Step& s : steps) {
            log.Clear();
            EXPECT_EQ(Calls([&] { r->Vid_FullScreen(s.state); }), s.want) << s.state;
            EXPECT_EQ(r->Vid_GetFullScreen(), s.state);
            if (s.line)
                EXPECT_TRUE(log.Contains(s.line)) << s.line;
            else
                EXPECT_TRUE(log.Lines().empty());
            // Task switching is held off in fullscreen only, so leaving that state by either route
            // has to allow it again.
            EXPECT_EQ(IsTaskSwitchingDisabled(), s.state == zRND_SCRMODE_FULLSCREEN ? 1 : 0);
        }
        zRndHeadless_Down();
    }
    // primary-display board: Glide is reopened around the saved state
    {
        zCRnd_Glide* r = Up("banshee");
        Lines windowed = Calls([&] { r->Vid_FullScreen(zRND_SCRMODE_WINDOWED); });
        // An ASSERT rather than an EXPECT, because the lines below index the vector and would read
        // past its end if calls were missing.
        ASSERT_EQ(windowed.size(), 4u);
        EXPECT_EQ(windowed[0], "grGlideGetState(ptr)");
        EXPECT_EQ(windowed[1], "grSstWinClose()");
        EXPECT_EQ(windowed[2].rfind("grSstWinOpen(", 0), 0u);
        // The match starts after the first argument, which is therefore not compared. The
        // resolution argument is 255 in a window, against 7 once the board is back in fullscreen.
        EXPECT_NE(windowed[2].find(", 255, 0, 2, 0, 2, 1)"), std::string::npos) << windowed[2];
        EXPECT_EQ(windowed[3].rfind("grGlideSetState(", 0), 0u);
        EXPECT_EQ(zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER).size(), 640u * 480u) << "the window's size";
        Lines full = Calls([&] { r->Vid_FullScreen(zRND_SCRMODE_FULLSCREEN); });
        ASSERT_EQ(full.size(), 4u);
        EXPECT_EQ(full[0], "grGlideGetState(ptr)");
        EXPECT_EQ(full[1], "grSstWinClose()");
        EXPECT_NE(full[2].find(", 7, 0, 2, 0, 2, 1)"), std::string::npos) << full[2];
        EXPECT_EQ(full[3].rfind("grGlideSetState(", 0), 0u);
    }
}
