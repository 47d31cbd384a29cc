// ============================================================================
//  zRenderer.h - the one renderer every subsystem draws through
//
//  zCRenderer is the abstract interface: 3D drawing and render state, texture
//  creation and statistics, and the video output ("Vid_" operations: modes,
//  display state, presentation, 2D frame-buffer access). The engine creates
//  one concrete renderer at start-up and keeps it in `zrenderer` for the whole
//  run; everything else reaches it only through that pointer.
//
//  The virtual operations below are declared in slot order (0 is the
//  destructor). Operations without a body here are pure; the others give the
//  base answers a concrete renderer may keep.
// ============================================================================
#pragma once

#include "zColor.h"
#include "zString.h"

#include <cstdint>

class zCPolygon;
class zCTexture;

// Polygon draw mode: the console's "ZRMODE MAT", "ZRMODE FLAT" and "ZRMODE WIRE".
enum zTRnd_PolyDrawMode {
    zRND_DRAW_MATERIAL  = 0,            // textured and lit
    zRND_DRAW_FLAT      = 1,            // vertex colour only
    zRND_DRAW_WIRE      = 2,
};

enum zTRnd_ZBufferCmp {
    zRND_ZBUFFER_CMP_ALWAYS     = 0,
    zRND_ZBUFFER_CMP_NEVER      = 1,
    zRND_ZBUFFER_CMP_LESS       = 2,
    zRND_ZBUFFER_CMP_LESS_EQUAL = 3,
};

// Alpha blend functions, shared with materials ("MAT_DEFAULT", "NONE", ...).
enum zTRnd_AlphaBlendFunc {
    zRND_ALPHA_FUNC_MAT_DEFAULT = 0,
    zRND_ALPHA_FUNC_NONE        = 1,
    zRND_ALPHA_FUNC_BLEND       = 2,
    zRND_ALPHA_FUNC_ADD         = 3,
    zRND_ALPHA_FUNC_SUB         = 4,
    zRND_ALPHA_FUNC_MUL         = 5,
};

// What the code that transforms and hands over polygons counts per frame
// (meshes, the BSP); whoever shows statistics resets it.
struct zTRnd_DrawStats {
    int         numVertTransformed = 0;         // each shared vertex once per draw
    int         numPolysDrawn = 0;
    int         numTrisDrawn = 0;               // a polygon of c corners counts c - 2
};

// Display state.
enum zTRnd_ScreenMode {
    zRND_SCRMODE_FULLSCREEN = 0,
    zRND_SCRMODE_WINDOWED   = 1,
    zRND_SCRMODE_HIDE       = 2,        // 3D output off
};

// The one capability a renderer may answer with 1: the pixel-count
// visibility test of BeginVisibilityTest / EndVisibilityTest.
const int zRND_CAP_VISIBILITY_TEST = 1;

// The renderer's statistics record, filled by GetStatistics.
struct zTRnd_Stats {
    uint32_t    pixelsIn;
    uint32_t    chromaKeyFails;
    uint32_t    alphaTestFails;
    uint32_t    depthTestFails;
    uint32_t    pixelsOut;
    uint32_t    texBytesUsed;
    uint32_t    texBytesDownloaded;
};
static_assert(sizeof(zTRnd_Stats) == 28);

class zCRenderer {
public:
    // Neither field is set here: each concrete renderer starts them itself.
                        zCRenderer() {}
    virtual             ~zCRenderer() = default;                                         //  0

    // Frames and drawing
    virtual void        BeginFrame() = 0;                                                //  1
    virtual void        EndFrame() = 0;                                                  //  2
    virtual void        DrawDeferredPolys() = 0;                                         //  3 the polygons queued for alpha sorting
    virtual void        DrawPoly(zCPolygon* poly) = 0;                                   //  4
    virtual void        DrawPolyList(int count, zCPolygon** polys) = 0;                  //  5
    virtual void        DrawLightmapPass(zCPolygon** /*polys*/, int /*count*/) {}        //  6
    virtual void        DrawLine2D(int x1, int y1, int x2, int y2, int color565) = 0;    //  7
    virtual void        DrawLineDepth(int /*x1*/, int /*y1*/, float /*invW1*/,           //  8 1/w at each end
                                      int /*x2*/, int /*y2*/, float /*invW2*/,
                                      int /*color565*/) {}
    virtual void        DrawPoint2D(int x, int y, int color565) = 0;                     //  9

    // Fog
    virtual void        SetFog(int enabled) = 0;                                         // 10
    virtual int         GetFog() { return 0; }                                           // 11
    virtual void        SetFogColor(const zTRGBA& color) = 0;                            // 12
    virtual zTRGBA      GetFogColor() { return zTRGBA{0, 0, 0, 255}; }                   // 13 opaque black
    virtual void        SetFogRange(float nearZ, float farZ, int mode) = 0;              // 14
    virtual void        GetFogRange(float& /*nearZ*/, float& /*farZ*/, int& /*mode*/) {} // 15 writes nothing

    // Render state
    virtual int         GetPolyDrawMode() { return polyDrawMode; }                       // 16
    virtual void        SetPolyDrawMode(const int& mode) { polyDrawMode = mode; }        // 17
    virtual int         GetZBufferMode() { return zBufferMode; }                         // 18
    virtual void        SetZBufferMode(const int& mode) { zBufferMode = mode; }          // 19
    virtual int         GetZBufferWriteEnabled() { return 1; }                           // 20
    virtual void        SetZBufferWriteEnabled(int /*enabled*/) {}                       // 21
    virtual int         GetZBufferCompare() { return zRND_ZBUFFER_CMP_LESS; }            // 22
    virtual void        SetZBufferCompare(const int& /*func*/) {}                        // 23
    virtual float       GetZBias() { return 0.0f; }                                      // 24
    virtual void        SetZBias(const float& /*bias*/) {}                               // 25
    virtual int         GetColorWriteEnabled() { return 1; }                             // 26
    virtual void        SetColorWriteEnabled(int /*enabled*/) {}                         // 27
    virtual void        SetStateValueA(uintptr_t /*value*/) {}                           // 28 two set/get pairs
    virtual uintptr_t   GetStateValueA() { return 0; }                                   // 29 with no other effect
    virtual void        SetStateValueB(uintptr_t /*value*/) {}                           // 30
    virtual uintptr_t   GetStateValueB() { return 0; }                                   // 31
    virtual void        SetAlphaOverride(const int& /*on*/) {}                           // 32
    virtual int         GetAlphaOverride() { return 0; }                                 // 33
    virtual void        SetAlphaFuncOverride(const int& /*func*/) {}                     // 34
    virtual int         GetAlphaFuncOverride() { return 0; }                             // 35
    virtual float       GetPolyAlpha() { return 1.0f; }                                  // 36
    virtual void        SetPolyAlpha(const float& /*alpha*/) {}                          // 37 0..1
    virtual void        SetRenderMode(int /*mode*/) {}                                   // 38
    virtual int         GetRenderMode(int /*unused*/) { return 0; }                      // 39
    virtual int         HasCapability(int /*capability*/) { return 0; }                  // 40
    virtual void        BeginVisibilityTest() {}                                         // 41
    virtual int         EndVisibilityTest() { return 1; }                                // 42 1: a pixel passed the depth test
    virtual uint16_t    GetLightmapVersion() { return 0; }                               // 43

    // Textures and statistics
    virtual void        ConvertTextures() = 0;                                           // 44
    virtual zCTexture*  CreateTexture() = 0;                                             // 45
    virtual zTEXT       GetTextureFileExt() = 0;                                         // 46
    virtual void        GetStatistics(zTRnd_Stats& stats) = 0;                           // 47
    virtual void        ResetStatistics() = 0;                                           // 48

    // Video output and 2D frame-buffer access
    virtual void        Vid_BeginBlitTarget() = 0;                                       // 49 colour keying on for 2D blits
    virtual void        Vid_EndBlitTarget() = 0;                                         // 50
    virtual void        Vid_SetBlitTarget(int keyColor) = 0;                             // 51
    virtual int         Vid_GetBlitTarget() = 0;                                         // 52
    virtual void        Vid_SetModeName(const zTEXT& name) = 0;                          // 53
    virtual void        Vid_SetMode(int width, int height, int bitsPerPixel) = 0;        // 54
    virtual void*       Vid_GetLfb() = 0;                                                // 55 the current lock's frame buffer
    virtual void        Vid_Lock() = 0;                                                  // 56
    virtual void        Vid_Unlock() = 0;                                                // 57
    virtual int         Vid_IsLocked() = 0;                                              // 58
    virtual void        Vid_Blit() = 0;                                                  // 59 presents the finished frame
    virtual void        Vid_BlitGfx(const uint16_t* pixels, int width, int height,       // 60 alpha 255 opaque
                                    int x, int y, int alpha) = 0;
    virtual void        Vid_GetRect(void* dest, int width, int height,                   // 61
                                    int destStride, int x, int y) = 0;
    virtual void        Vid_BeginLfbAccess() = 0;                                        // 62
    virtual void        Vid_EndLfbAccess() = 0;                                          // 63
    virtual void        Vid_SetLfbAlpha(int alpha) = 0;                                  // 64 0..255
    virtual void        Vid_SetLfbAlphaFunc(const int& func) = 0;                        // 65
    virtual void        Vid_Clear(zTRGBA& color) = 0;                                    // 66
    virtual void        Vid_CycleMode() = 0;                                             // 67
    virtual zTEXT       Vid_GetModeList() = 0;                                           // 68
    virtual void        Vid_SetGammaCorrection(float gamma) = 0;                         // 69
    virtual float       Vid_GetGammaCorrection() = 0;                                    // 70
    virtual void        Vid_FullScreen(int screenMode) = 0;                              // 71 zTRnd_ScreenMode
    virtual int         Vid_GetFullScreen() = 0;                                         // 72
    virtual int         ScreenDump(const zTEXT& fileName) = 0;                           // 73 non-zero when written

    // Alpha-function names: the first of "MAT_DEFAULT", "NONE", "BLEND", "ADD",
    // "SUB", "MUL" the text contains (substring, in that order); a text with
    // none of them answers 0 (MAT_DEFAULT, which also means "no override").
    static int          AlphaFuncFromString(const zTEXT& text);
    static zTEXT        AlphaFuncToString(int func);                                     // "" beyond 0..5

    zTRnd_DrawStats     drawStats;

protected:
    int                 zBufferMode;            // 1: depth buffering on
    int                 polyDrawMode;           // zTRnd_PolyDrawMode
};

// The renderer of the run: null until the engine's start-up creates it.
extern zCRenderer* zrenderer;
