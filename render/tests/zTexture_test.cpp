// ============================================================================
//  zTexture_test.cpp - textures by name, animated frames and the controller
// ============================================================================
#include "zTexture.h"

#include "zFrameClock.h"
#include "zTestSupport.h"
#include "zTextureTestKit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exercises texture loading by name, the linking of animation frames and the animation controller.
// The fixture's renderer makes plain record textures, and the names put in Frames() decide which
// frame files appear to exist, so no test needs a real texture file. Each fixture test releases
// what it loads, because TearDown compares the live texture count with the count at the start. The
// controller tests below build their own renderer, set the global frame clock, raise the frame
// counter before a round of advances and reset the clock at the end.
class zCTextureTest : public ::testing::Test {
protected:
    // Declared ahead of the counter below, so the renderer is installed before the count is taken
    // and still installed when TearDown checks it.
    zCTestTexRenderer renderer;
    int before = zCTexture::GetNumTextures();

    void TearDown() override { EXPECT_EQ(zCTexture::GetNumTextures(), before); }   // nothing leaked
    static void AddFrames(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            zCTestTexRenderer::Frames().insert(n);
    }
};

TEST_F(zCTextureTest, SameNameTwiceGivesOneObjectWithTwoReferences)
{
    // Directory and extension do not tell textures apart: both requests end up as STONE.TGA.
    zCTexture* a = zCTexture::Load("TEX\\STONE.BMP");
    zCTexture* b = zCTexture::Load("STONE.TGA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->name, zTEXT("STONE.TGA"));
    EXPECT_EQ(a->refCtr, 2);
    EXPECT_EQ(a->isAnimated, 0);
    // The second Load hands out the existing object without a further LoadData. The cast holds
    // because the fixture's renderer creates nothing but zCTestTexture.
    EXPECT_EQ(static_cast<zCTestTexture*>(a)->loads, 1);
    EXPECT_EQ(zCTexture::SearchName("STONE.TGA"), a);
    // a and b are one object, so both references go through a; the second Release reaches 0.
    EXPECT_EQ(a->Release(), 1);
    EXPECT_EQ(a->Release(), 0);
    EXPECT_EQ(zCTexture::Load(""), nullptr);
}

TEST_F(zCTextureTest, NewTextureIsNamedByItsAddressUntilRenamed)
{
    zCTexture* tex = renderer.CreateTexture();
    EXPECT_EQ(tex->name, zTEXT(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(tex))));
    EXPECT_EQ(tex->refCtr, 1);
    tex->Release();
}

TEST_F(zCTextureTest, OneAnimationPartLinksItsFramesInChannelZero)
{
    // Frame names are entered without extension, in the form the existence check receives them.
    AddFrames({ "WATER_A0", "WATER_A1", "WATER_A2", "WATER_A3" });
    zCTexture* first = zCTexture::Load("WATER_A0.TGA");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, zTEXT("WATER_A0.TGA"));
    EXPECT_EQ(first->isAnimated, 1);
    EXPECT_EQ(first->numAniFrames[0], 4);
    EXPECT_EQ(first->numAniFrames[1], 0);
    EXPECT_EQ(zCTexture::GetNumTextures(), before + 4);
    zCTexture* t = first;
    for (const char* name : { "WATER_A1.TGA", "WATER_A2.TGA", "WATER_A3.TGA" }) {
        ASSERT_NE(t->aniNext[0], nullptr);
        EXPECT_EQ(t->aniNext[0]->aniPrev[0], t);
        t = t->aniNext[0];
        EXPECT_EQ(t->name, zTEXT(name));
        EXPECT_EQ(t->isAnimated, 0);
    }
    EXPECT_EQ(t->aniNext[0], nullptr);
    // Frame 2 lies two aniNext steps from the first texture: A0, A1, A2.
    first->actAniFrame[0] = 2;
    EXPECT_EQ(first->GetAniTexture()->name, zTEXT("WATER_A2.TGA"));
    first->Release();                                           // the later frames go with the first
}

TEST_F(zCTextureTest, DigitWordSearchesFromZeroAndMissingFramesLoadSingly)
{
    AddFrames({ "STONE_0", "STONE_1" });
    // The digit in the requested name does not select a frame: asking for STONE_1 returns the head
    // of the chain, STONE_0.
    zCTexture* stone = zCTexture::Load("STONE_1.TGA");
    EXPECT_EQ(stone->name, zTEXT("STONE_0.TGA"));
    EXPECT_EQ(stone->numAniFrames[0], 2);
    stone->Release();

    zCTexture* single = zCTexture::Load("LAVA_A0.TGA");         // no frame files
    EXPECT_EQ(single->name, zTEXT("LAVA_A0.TGA"));
    EXPECT_EQ(single->isAnimated, 0);
    single->Release();
}

TEST_F(zCTextureTest, TwoPartsGiveRowsAndActAniFrameSelectsBoth)
{
    AddFrames({ "FIRE_A0_B0", "FIRE_A0_B1", "FIRE_A0_B2", "FIRE_A1_B0", "FIRE_A1_B1", "FIRE_A1_B2" });
    zCTexture* first = zCTexture::Load("FIRE_A0_B0.TGA");
    EXPECT_EQ(first->numAniFrames[0], 2);
    EXPECT_EQ(first->numAniFrames[1], 3);
    // Two A rows of three B frames make 2 x 3 = 6 textures.
    EXPECT_EQ(zCTexture::GetNumTextures(), before + 6);
    first->actAniFrame[0] = 1;
    first->actAniFrame[1] = 2;
    EXPECT_EQ(first->GetAniTexture()->name, zTEXT("FIRE_A1_B2.TGA"));
    first->actAniFrame[1] = 7;                                  // stops at the end of the chain
    EXPECT_EQ(first->GetAniTexture()->name, zTEXT("FIRE_A1_B2.TGA"));
    first->Release();
}

TEST_F(zCTextureTest, ThreePartsNeverAdvanceTheFirstAndMoreThanThreeLoadSingly)
{
    // X_A1_B0_C0 exists but is not loaded. The A0 names alone give three textures, since there is
    // no X_A0_B1_C1 to complete the 2 x 2 grid.
    AddFrames({ "X_A0_B0_C0", "X_A0_B0_C1", "X_A0_B1_C0", "X_A1_B0_C0" });
    zCTexture* first = zCTexture::Load("X_A0_B0_C0.TGA");
    EXPECT_EQ(first->numAniFrames[0], 1);
    EXPECT_EQ(first->numAniFrames[1], 2);
    EXPECT_EQ(first->numAniFrames[2], 2);
    EXPECT_EQ(zCTexture::GetNumTextures(), before + 3);
    first->Release();

    zCLogRecorder log;
    AddFrames({ "Y_A0_B0_C0_D0" });
    zCTexture* four = zCTexture::Load("Y_A0_B0_C0_D0.TGA");
    EXPECT_EQ(four->isAnimated, 0);
    EXPECT_TRUE(log.Contains("more than 3 animation parts"));
    four->Release();
}

TEST(zCTexture, LightmapMappingDividesEachEdgeByItsSquaredLength)
{
    zCTestTexRenderer renderer;
    zCTexture* lm = renderer.CreateTexture();
    // Dividing by the squared length turns (0, 4, 0) into 4 / 16 = 0.25 and (2, 0, 0) into 2 / 4 =
    // 0.5.
    lm->SetLightmapMapping(zVEC3(1, 2, 3), zVEC3(0, 4, 0), zVEC3(2, 0, 0));
    EXPECT_EQ(lm->lmOrigin.z, 3.0f);
    EXPECT_FLOAT_EQ(lm->lmAxisT.y, 0.25f);
    EXPECT_FLOAT_EQ(lm->lmAxisS.x, 0.5f);
    lm->Release();
}

// 0.01 frames per ms at 50 ms a frame on four frames.
std::vector<int> Advance(bool oneShot, int steps)
{
    zCTestTexRenderer renderer;
    zCTestTexRenderer::Frames() = { "CLK_0", "CLK_1", "CLK_2", "CLK_3" };
    zCTexture* tex = zCTexture::Load("CLK_0.TGA");
    zCTexAniControl ctrl;
    ctrl.aniFPS = 0.01f;
    ctrl.bOneShotAni = oneShot;
    zframeClock.SetFrameTime(50.0f);
    std::vector<int> shown;
    for (int i = 0; i < steps; ++i) {
        // Without a new counter value the texture would not advance again, as the shared-texture
        // test below shows.
        ++zCTexture::s_frameCtr;
        ctrl.AdvanceAni(tex);
        shown.push_back(tex->actAniFrame[0]);
    }
    tex->Release();
    zframeClock.Reset();
    return shown;
}

TEST(zCTexAniControl, AdvancesWrapsOrHolds)
{
    // Each step adds 0.01 x 50 = 0.5 frames, so the shown frame changes every second step. Step 8
    // reaches 4.0, which wraps to 0 when looping and holds at 3 for one shot.
    EXPECT_EQ(Advance(false, 10), (std::vector<int>{ 0, 1, 1, 2, 2, 3, 3, 0, 0, 1 }));
    EXPECT_EQ(Advance(true, 9), (std::vector<int>{ 0, 1, 1, 2, 2, 3, 3, 3, 3 }));
}

TEST(zCTexAniControl, TwoMaterialsSharingATextureAdvanceItOncePerFrameCounter)
{
    zCTestTexRenderer renderer;
    zCTestTexRenderer::Frames() = { "CLK_0", "CLK_1", "CLK_2", "CLK_3" };
    zCTexture* tex = zCTexture::Load("CLK_0.TGA");
    zCTexAniControl a, b;
    // 0.02 x 50 ms is one whole frame per advance, so a second advance under the same counter
    // would show at once.
    a.aniFPS = b.aniFPS = 0.02f;
    zframeClock.SetFrameTime(50.0f);
    ++zCTexture::s_frameCtr;
    a.AdvanceAni(tex);
    b.AdvanceAni(tex);
    a.AdvanceAni(tex);
    EXPECT_EQ(tex->actAniFrame[0], 1);
    ++zCTexture::s_frameCtr;
    // The order is swapped here: whichever controller comes first moves the texture.
    b.AdvanceAni(tex);
    a.AdvanceAni(tex);
    EXPECT_EQ(tex->actAniFrame[0], 2);
    tex->Release();
    zframeClock.Reset();
}

} // namespace
