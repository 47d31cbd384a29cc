// ============================================================================
//  zVobLight_test.cpp - light vobs: range, animation, summed colour, archive
//  and text forms
// ============================================================================
#include "zVobLight.h"

#include "zBSP.h"
#include "zDisk_File.h"
#include "zPolygon.h"
#include "zWorld.h"

#include "zLevelVobTestKit.h"

#include <cfloat>

namespace {

// Checks a light from its bare settings up to the vob that carries them. Range, colour and frame
// lists live in `lightData`; some tests drive that settings object alone, others go through the
// light, which adds the boxes, the BSP filing and the archive. DoAnimation takes its time step
// from the global `zframeClock`, so the animation tests set the frame time before they call it.
// The number of loaded lens flares is static state too, and the test that raises it puts it back
// to 0.
class zVobLightTest : public zCLevelVobTest {};

// A new range has to reach four places together: the inverse (1 / 500 = 0.002), the base range,
// the local box (-500 to 500) and the world box, which is the local one moved by the light's
// position (100 - 500 = -400, 100 + 500 = 600). The return value tells whether the light was
// refiled.
TEST_F(zVobLightTest, SetLightRangeSetsTheInverseTheBoxesAndRefilesOnlyWhenAsked)
{
    zCVobLight* light = Insert(new zCVobLight, "LAMP");
    light->trafoOSToWS.SetTranslation(zVEC3(100.0f, 0.0f, 0.0f));
    // Emptied before the unlink so that the single leaf counted further down can only come from
    // SetLightRange.
    light->leafList.numInArray = 0;
    zCBspTree::UnlinkVob(light);

    EXPECT_EQ(light->SetLightRange(500.0f, true), 1);
    EXPECT_FLOAT_EQ(light->lightData.rangeInv, 0.002f);
    EXPECT_EQ(light->lightData.rangeBase, 500.0f);
    EXPECT_EQ(light->bbox3DLocal.mins.x, -500.0f);
    EXPECT_EQ(light->bbox3DLocal.maxs.z, 500.0f);
    EXPECT_EQ(light->bbox3DWS.mins.x, -400.0f);
    EXPECT_EQ(light->bbox3DWS.maxs.x, 600.0f);
    EXPECT_EQ(light->leafList.GetNumInArray(), 1);              // filed in the world's one leaf

    zCBspTree::UnlinkVob(light);
    // A negative range is clamped to 0, whose inverse is the largest float instead of a division
    // by zero.
    EXPECT_EQ(light->SetLightRange(-5.0f, false), 0);
    EXPECT_EQ(light->lightData.range, 0.0f);
    EXPECT_EQ(light->lightData.rangeInv, 3.4028235e38f);
    EXPECT_EQ(light->lightData.rangeBase, 500.0f);               // the base stays without refile
    EXPECT_EQ(light->leafList.GetNumInArray(), 0);

    zCVobLight loose;
    EXPECT_EQ(loose.SetLightRange(100.0f, true), 0);             // no world: nothing to refile in
}

// Two frames at 0.002 frames per millisecond and 250 ms a call move the position by 0.5 each time.
// The factors 1, 0.75, 0.5, 0.75 and 1 times the base of 400 give the expected ranges; the fourth
// blends the last frame back into the first.
TEST_F(zVobLightTest, RangeAnimationBlendsTheFactorsAndWraps)
{
    zCVobLight light;
    light.lightData.rangeAniScale.Append(1.0f);
    light.lightData.rangeAniScale.Append(0.5f);
    light.lightData.rangeBase = 400.0f;
    light.lightData.rangeAniFPS = 2.0f * 0.001f;
    zframeClock.SetFrameTime(250.0f);
    const float expected[] = {400.0f, 300.0f, 200.0f, 300.0f, 400.0f};   // at 0, 250, 500, 750, 1000 ms
    for (float range : expected) {
        // The first call yields 400, so the range is worked out from the current position and the
        // position advances afterwards.
        light.DoAnimation();
        EXPECT_FLOAT_EQ(light.lightData.range, range);
    }
    // The factors scale the base, so the base must stay fixed or each step would compound the one
    // before.
    EXPECT_EQ(light.lightData.rangeBase, 400.0f);

    light.lightData.rangeAniSmooth = 0;
    // Position 0.9 still counts as frame 0 with factor 1. Blending would have given 0.55 * 400 =
    // 220.
    light.lightData.rangeAniActFrame = 0.9f;
    light.DoAnimation();
    EXPECT_FLOAT_EQ(light.lightData.range, 400.0f);              // steps without smoothing
}

TEST_F(zVobLightTest, ColourAnimationWeighsTheNextFrameAndKeepsAlpha)
{
    zCVobLight light;
    light.lightData.colorAniList.Append(zTRGBA{0, 200, 100, 7});
    light.lightData.colorAniList.Append(zTRGBA{255, 0, 100, 9});
    light.lightData.colorAniFPS = 1.0f;
    light.lightData.colorAniActFrame = 0.5f;                     // w = round(127.5) = 128 (ties to even)
    zframeClock.SetFrameTime(1.0f);
    light.DoAnimation();
    EXPECT_EQ(light.lightData.color.r, 127);                     // 0 + (255 * 128 >> 8)
    EXPECT_EQ(light.lightData.color.g, 100);                     // 200 + (-200 * 128 >> 8)
    EXPECT_EQ(light.lightData.color.b, 100);
    // Alpha is that of frame 0; blending it like the other channels would give 7 + (2 * 128 >> 8)
    // = 8.
    EXPECT_EQ(light.lightData.color.alpha, 7);
    EXPECT_FLOAT_EQ(light.lightData.colorAniActFrame, 1.5f);

    // NaN fails every ordered comparison, so a plain bounds check could let it through to the
    // frame index. Red 0 is frame 0 with no share of frame 1.
    light.lightData.colorAniActFrame = NAN;                      // a position no frame has starts over
    light.DoAnimation();
    EXPECT_EQ(light.lightData.color.r, 0);
}

TEST_F(zVobLightTest, SummedColourUsesTheApproximateDistance)
{
    zCVobLight white;
    white.SetLightRange(1000.0f, false);
    zCVobLight far;
    far.SetLightRange(100.0f, false);
    // 1000 units away with a range of 100, this light must add nothing, not a negative share.
    far.trafoOSToWS.SetTranslation(zVEC3(1000.0f, 0.0f, 0.0f));
    zCArray<zCVobLight*> lights;
    EXPECT_EQ(zCVobLight::SumLightColorAtPos(lights, zVEC3(0.0f)).GetPacked(), 0u);
    lights.Append(&white);
    lights.Append(&far);
    const zTRGBA c = zCVobLight::SumLightColorAtPos(lights, zVEC3(0.0f, 0.0f, 500.0f));
    EXPECT_EQ(c.r, 134);                                         // L 468.75, u 135
    EXPECT_EQ(c.g, 134);
    EXPECT_EQ(c.b, 134);
    EXPECT_EQ(c.alpha, 0);

    // The same light listed three times is added three times, which pushes the sum past 255 and
    // shows that it is capped instead of wrapping round.
    lights.Append(&white);
    lights.Append(&white);
    EXPECT_EQ(zCVobLight::SumLightColorAtPos(lights, zVEC3(0.0f, 0.0f, 10.0f)).r, 255);   // capped
}

TEST_F(zVobLightTest, FrameListsHaveTheirArchiveTexts)
{
    zCVobLightSettings s;
    s.rangeAniScale.Append(1.0f / 3.0f);
    s.rangeAniScale.Append(1.0f);
    EXPECT_EQ(s.GetRangeAniScaleText(), "0.33 1. ");

    // A bare number is a grey level for all three channels, a bracketed group is red, green and
    // blue, and a word that is no number is skipped without leaving an entry. Entries get alpha
    // 255.
    s.SetColorAniListText("255 (255 0 0) abc 0", '(', ')');
    ASSERT_EQ(s.colorAniList.GetNumInArray(), 3);
    // Packed values hold red in the lowest byte and alpha in the highest, so 0xFF0000FF is opaque
    // red.
    const uint32_t expected[] = {0xFFFFFFFFu, 0xFF0000FFu, 0xFF000000u};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.colorAniList[i].GetPacked(), expected[i]) << i;
    const zTRGBA red = {255, 0, 0, 255};
    // Equal channels are written back as one number, and a space follows each entry, the last
    // included.
    EXPECT_EQ(s.GetColorAniListText('(', ')'), "255 (" + red.ToTextRGB() + ") 0 ");

    // Its own text reads back, also with the text form's brackets.
    zCVobLightSettings back;
    back.SetColorAniListText(s.GetColorAniListText('[', ']'), '[', ']');
    ASSERT_EQ(back.colorAniList.GetNumInArray(), 3);
    EXPECT_EQ(back.colorAniList[1].GetPacked(), expected[1]);
}

// RANGE is also the start of RANGEANISCALE and RANGEANIFPS. If the short keyword were tried first,
// the frame list line would set the range to 1 instead of leaving it at 250.
TEST_F(zVobLightTest, PropertyLinesAreMatchedLongestKeywordFirst)
{
    zCVobLightSettings s;
    s.ParsePropertyLine(" RANGE (250)");
    EXPECT_EQ(s.range, 250.0f);
    EXPECT_EQ(s.rangeBase, 250.0f);
    s.ParsePropertyLine(" RANGEANISCALE (1 0.5 )");
    EXPECT_EQ(s.range, 250.0f);
    EXPECT_EQ(s.rangeAniScale.GetNumInArray(), 2);
    // The text gives frames per second, the settings hold frames per millisecond: 4 becomes 0.004.
    s.ParsePropertyLine(" RANGEANIFPS (4)");
    EXPECT_FLOAT_EQ(s.rangeAniFPS, 0.004f);
    s.ParsePropertyLine(" COLORRGBA (1 2 3 4)");
    EXPECT_EQ(s.color.GetPacked(), 0x04030201u);
    s.ParsePropertyLine(" RANGE 999");                           // no "(": nothing
    s.ParsePropertyLine(" UNKNOWN (7)");
    EXPECT_EQ(s.range, 250.0f);
}

// The light is given values for both animations, then written, read into a fresh light and
// compared, so a property lost in either direction shows up.
TEST_F(zVobLightTest, TextFormHasThirteenLinesAndReadsBack)
{
    zCVobLight light;
    light.lightData.SetRange(321.5f, true);
    light.lightData.color = zTRGBA{10, 20, 30, 40};
    light.lightData.lightStatic = 0;
    light.lightData.lightQuality = zVOBLIGHT_QUAL_LOW_FASTEST;
    light.lightData.rangeAniScale.Append(0.5f);
    light.lightData.rangeAniFPS = 0.003f;
    light.lightData.colorAniList.Append(zTRGBA{1, 2, 3, 255});
    light.lightData.colorAniFPS = 0.001f;
    light.lightData.colorAniSmooth = 0;
    const zTEXT text = light.lightData.GetPropertyText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
    EXPECT_EQ(text.substr(0, 16), "{\n range (321.5)");
    EXPECT_NE(text.find(" colorRGBA (10 20 30 40)\n"), std::string::npos);
    // The list already sits inside the property's round brackets, so its colours use square ones.
    // Alpha is not written here; reading fills in 255, hence 0xFF030201 below.
    EXPECT_NE(text.find(" colorAniList ([1. 2. 3.] )\n"), std::string::npos);

    {
        zFILE_FILE file;
        ASSERT_EQ(file.Create(zTEXT("LIGHT.TXT")), 0);
        light.WriteTextProps(file, 0);
        // A line after the light's block shows that the reader consumes its own block and no more,
        // which matters when other data follows in the same file.
        file.Write("after\n");
        file.Close();
    }
    zCVobLight back;
    zFILE_FILE file;
    ASSERT_EQ(file.Open(zTEXT("LIGHT.TXT")), 0);
    back.ReadTextProps(file, 0);
    zTEXT next;
    file.Read(next);
    EXPECT_EQ(next, "after");                                   // stops at its closing brace
    EXPECT_EQ(back.lightData.range, 321.5f);
    EXPECT_EQ(back.lightData.color.GetPacked(), light.lightData.color.GetPacked());
    EXPECT_EQ(back.lightData.lightStatic, 0);
    EXPECT_EQ(back.lightData.lightQuality, zVOBLIGHT_QUAL_LOW_FASTEST);
    EXPECT_FLOAT_EQ(back.lightData.rangeAniFPS, 0.003f);
    ASSERT_EQ(back.lightData.colorAniList.GetNumInArray(), 1);
    EXPECT_EQ(back.lightData.colorAniList[0].GetPacked(), 0xFF030201u);
    EXPECT_EQ(back.lightData.colorAniSmooth, 0);
}

// Valid numbers run up to and including the loaded count: 3 of 3 is accepted, while 4 and -1 leave
// the earlier choice in place.
TEST_F(zVobLightTest, LensFlareNumberMustNameALoadedEffect)
{
    zCVobLightSettings s;
    s.SetLensFlareFX(1);
    EXPECT_EQ(s.lensflareFXNo, 0);                               // none loaded
    zCVobLightSettings::s_numLensFlareFX = 3;
    s.SetLensFlareFX(3);
    EXPECT_EQ(s.lensflareFXNo, 3);
    s.SetLensFlareFX(4);
    s.SetLensFlareFX(-1);
    EXPECT_EQ(s.lensflareFXNo, 3);
    // The count is static and outlives this test; the check for "none loaded" above relies on
    // finding it at 0.
    zCVobLightSettings::s_numLensFlareFX = 0;
}

// Settings must survive each archive mode, with and without the save game flag. The animation
// position is the exception: 0.7 goes in and 0 comes back, so a loaded light starts its animation
// from the first frame.
TEST_F(zVobLightTest, ArchiveKeepsSettingsAndBadValuesAreReportedAndIgnored)
{
    zCVobLight light;
    light.lightPresetInUse = "TORCH";
    light.lightData.SetRange(700.0f, true);
    light.lightData.color = zTRGBA{1, 2, 3, 4};
    light.lightData.rangeAniScale.Append(0.25f);
    light.lightData.rangeAniFPS = 0.005f;
    light.lightData.rangeAniActFrame = 0.7f;
    light.lightData.colorAniList.Append(zTRGBA{9, 9, 9, 255});
    for (const zTArchiveCase& c : kArchiveCases) {
        SCOPED_TRACE(c.name);
        auto back = RoundTrip<zCVobLight>(&light, c.mode, c.saveGame);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->lightPresetInUse, "TORCH");
        EXPECT_EQ(back->lightData.range, 700.0f);
        EXPECT_EQ(back->lightData.rangeBase, 700.0f);
        EXPECT_EQ(back->lightData.color.GetPacked(), 0x04030201u);
        EXPECT_FLOAT_EQ(back->lightData.rangeAniFPS, 0.005f);
        EXPECT_EQ(back->lightData.rangeAniActFrame, 0.0f);
        ASSERT_EQ(back->lightData.rangeAniScale.GetNumInArray(), 1);
        EXPECT_EQ(back->lightData.rangeAniScale[0], 0.25f);
        EXPECT_EQ(back->lightData.colorAniList.GetNumInArray(), 1);
    }

    std::string text;
    // Run only for the ASCII text it hands back, in which two entries are then spoiled.
    RoundTrip<zCVobLight>(&light, zARC_MODE_ASCII, 0, &text);
    zReplaceEntryValue(text, "range", "nan");
    zReplaceEntryValue(text, "lightQuality", "9");
    // The recorder has to exist before the text is read, since the messages appear during reading.
    zCLogRecorder log;
    std::unique_ptr<zCVobLight> back(ReadText<zCVobLight>(text));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->lightData.range, 0.0f);
    EXPECT_EQ(back->lightData.lightQuality, zVOBLIGHT_QUAL_MEDIUM);
    EXPECT_TRUE(log.Contains("\"range\" is not a finite number"));
    EXPECT_TRUE(log.Contains("\"lightQuality\" is out of range (9)"));
}

// The `fake` vob carries the light kind code but is a plain zCVob without `lightData`. Range,
// static flag, render hook and import hook must go by the real class, or they would read and write
// past the object.
TEST_F(zVobLightTest, TheRendererAndTheBspReadOnlyRealLights)
{
    zCVobLight light;
    light.SetLightRange(250.0f, false);
    light.lightData.lightStatic = 0;
    light.lightData.color = zTRGBA{5, 6, 7, 8};
    zCVob fake;
    fake.vobType = zVOB_TYPE_LIGHT;                              // a kind code from outside data
    EXPECT_EQ(light.GetLightRange(), 250.0f);
    EXPECT_FALSE(light.IsStaticLight());
    light.lightData.lightStatic = 1;                            // the BSP reads the settings themselves
    EXPECT_TRUE(light.IsStaticLight());
    light.lightData.lightStatic = 0;
    EXPECT_EQ(fake.GetLightRange(), 0.0f);
    EXPECT_FALSE(fake.IsStaticLight());

    zTPolyLight out;
    zCPolygon::getLightHook(&light, out);
    EXPECT_EQ(out.range, 250.0f);
    EXPECT_EQ(out.color.GetPacked(), light.lightData.color.GetPacked());
    // `out` still holds 250 from the real light, so a range of 0 proves that the hook writes its
    // result for a vob that is no light as well.
    zCPolygon::getLightHook(&fake, out);
    EXPECT_EQ(out.range, 0.0f);

    // A light handed over by a level importer becomes static with its range.
    ASSERT_NE(zCWorld::importedLightSetup, nullptr);
    zCWorld::importedLightSetup(&light, 1020.0f);
    EXPECT_EQ(light.lightData.lightStatic, 1);
    EXPECT_EQ(light.lightData.range, 1020.0f);
    zCWorld::importedLightSetup(&fake, 1020.0f);                 // not a light: left alone
}

} // namespace
