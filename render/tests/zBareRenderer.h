// ============================================================================
//  zBareRenderer.h - a test renderer that draws nothing
//
//  Gives every operation a renderer must define itself an empty body, so that
//  a test can derive from it and override only the calls it records.
// ============================================================================
#pragma once

#include "zRenderer.h"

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

// Becomes `zrenderer` for its lifetime and makes textures of type T.
template <class T>
class zCTextureMakingRenderer : public zCBareRenderer {
public:
    zCTextureMakingRenderer() : saved(zrenderer) { zrenderer = this; }
    ~zCTextureMakingRenderer() override { zrenderer = saved; }
    zCTexture*  CreateTexture() override { return new T; }

private:
    zCRenderer* saved;
};

} // namespace
