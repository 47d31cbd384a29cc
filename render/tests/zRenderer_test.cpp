// ============================================================================
//  zRenderer_test.cpp - the renderer interface's base answers
// ============================================================================
#include "zRenderer.h"

#include <gtest/gtest.h>

namespace {

// A renderer with only the operations every renderer must give itself.
class zCBareRenderer : public zCRenderer {
public:
    void        BeginFrame() override {}
    void        EndFrame() override {}
    void        DrawDeferredPolys() override {}
    void        DrawPoly(zCPolygon*) override {}
    void        DrawPolyList(int, zCPolygon**) override {}
    void        DrawLine2D(int, int, int, int, int) override {}
    void        DrawPoint2D(int, int, int) override {}
    void        SetFog(int) override {}
    void        SetFogColor(const zTRGBA&) override {}
    void        SetFogRange(float, float, int) override {}
    void        ConvertTextures() override {}
    zCTexture*  CreateTexture() override { return nullptr; }
    zTEXT       GetTextureFileExt() override { return ""; }
    void        GetStatistics(zTRnd_Stats&) override {}
    void        ResetStatistics() override {}
    void        Vid_BeginBlitTarget() override {}
    void        Vid_EndBlitTarget() override {}
    void        Vid_SetBlitTarget(int) override {}
    int         Vid_GetBlitTarget() override { return 0; }
    void        Vid_SetModeName(const zTEXT&) override {}
    void        Vid_SetMode(int, int, int) override {}
    void*       Vid_GetLfb() override { return nullptr; }
    void        Vid_Lock() override {}
    void        Vid_Unlock() override {}
    int         Vid_IsLocked() override { return 0; }
    void        Vid_Blit() override {}
    void        Vid_BlitGfx(const uint16_t*, int, int, int, int, int) override {}
    void        Vid_GetRect(void*, int, int, int, int, int) override {}
    void        Vid_BeginLfbAccess() override {}
    void        Vid_EndLfbAccess() override {}
    void        Vid_SetLfbAlpha(int) override {}
    void        Vid_SetLfbAlphaFunc(const int&) override {}
    void        Vid_Clear(zTRGBA&) override {}
    void        Vid_CycleMode() override {}
    zTEXT       Vid_GetModeList() override { return ""; }
    void        Vid_SetGammaCorrection(float) override {}
    float       Vid_GetGammaCorrection() override { return 1.0f; }
    void        Vid_FullScreen(int) override {}
    int         Vid_GetFullScreen() override { return 0; }
    int         ScreenDump(const zTEXT&) override { return 0; }
};

TEST(zRenderer, BaseAnswersOfARendererThatGivesOnlyTheRequiredOperations)
{
    zCBareRenderer rnd;
    EXPECT_EQ(rnd.GetZBufferCompare(), zRND_ZBUFFER_CMP_LESS);
    const zTRGBA fog = rnd.GetFogColor();
    EXPECT_EQ(fog.GetPacked(), 0xFF000000u);
    EXPECT_EQ(rnd.GetLightmapVersion(), 0);
    EXPECT_EQ(rnd.GetPolyAlpha(), 1.0f);
    rnd.SetPolyAlpha(0.5f);
    EXPECT_EQ(rnd.GetPolyAlpha(), 1.0f);
    EXPECT_EQ(rnd.EndVisibilityTest(), 1);
    for (int cap : {0, 1, 2})
        EXPECT_EQ(rnd.HasCapability(cap), 0) << cap;

    float nearZ = -1, farZ = -1;
    int mode = -1;
    rnd.GetFogRange(nearZ, farZ, mode);             // writes nothing
    EXPECT_EQ(nearZ, -1.0f);
    EXPECT_EQ(farZ, -1.0f);
    EXPECT_EQ(mode, -1);

    rnd.SetPolyDrawMode(zRND_DRAW_WIRE);
    rnd.SetZBufferMode(1);
    EXPECT_EQ(rnd.GetPolyDrawMode(), zRND_DRAW_WIRE);
    EXPECT_EQ(rnd.GetZBufferMode(), 1);
}

} // namespace
