// ============================================================================
//  zRndGlide.h - zCRnd_Glide, the renderer over a Glide 2.x board
//
//  The one concrete renderer. Its code is split by concern:
//    zRndGlide_Init.cpp   construction (binding, board detection, memory),
//                         destruction, texture-converter messages, console
//    zRndGlide.cpp        render states and polygon dispatch
//    zRndGlide_Poly.cpp   polygon paths, render modes, deferred polygons
//    zRndGlide_Vid.cpp    video modes, display switching, gamma
//    zRndGlide_Frame.cpp  frames, presentation, 2D frame-buffer access
//    zRndGlide_Dump.cpp   screen dump, window DIB, task-switch lock
//
//  Many states live twice: in the renderer and in the process-wide values of
//  zrndGlide below, which the polygon draw paths read and write directly.
//  The stored values are the source of truth across mode changes: every
//  mode set re-applies them to the new Glide context.
// ============================================================================
#pragma once

#include "zRenderer.h"
#include "zRndGlide_Lib.h"
#include "zRndGlide_Poly.h"

#include <cstdint>

class zCWindowDIB;
class zCRnd_Glide;

// One polygon draw path: chosen by SetRenderMode, called by DrawPoly.
typedef void (*zTRndGlide_DrawPath)(zCRnd_Glide* renderer, zCPolygon* poly);

// ---- Process-wide renderer state ------------------------------------------------------------------
// Shared with the polygon draw paths; set to the construction values by
// every renderer construction.
struct zTRndGlide_Shared {
    // start-up
    int         texusDebug;                 // console "TOGGLE TEXUSDEBUG"
    float       mipRange;                   // 10000.0; MIPRANGE
    float       mipRangeInv;                // 1 / mipRange
    // render states
    int         polyDrawMode;               // the draw mode copy the setter compares with
    int         colorCombine;               // 4 material combine set, 3 vertex-colour combine
    int         alphaFunc;                  // the blend programmed into Glide (2, BLEND)
    int         alphaOverride;
    int         alphaFuncOverride;
    int         polyAlpha;                  // 0..255
    uintptr_t   stateValueA, stateValueB;   // 0 and 1
    int         glideRunning;               // set by the first BeginFrame
    int         multiTexture;               // set by the render-mode selection
    int         renderMode;                 // the last SetRenderMode
    // 2D access
    int         colorKeyOn;
    int         colorKeyValue;              // as Vid_SetBlitTarget gave it
    int         lfbAccess;                  // inside Vid_BeginLfbAccess .. Vid_EndLfbAccess
    // video modes
    uint16_t    usableModes;                // rows 0 .. usableModes-1 cycle and list
    uint16_t    modeIndex;                  // row of the current mode (5 at start)
    int         lastGoodWidth, lastGoodHeight, lastGoodBpp, lastGoodResolution;
    int         firstMode;                  // 1 until the first Vid_SetMode
    HWND        glideWindow;                // the window Glide renders into or that shows the copies
    zCWindowDIB* windowDIB;                 // add-on boards in a window
    // polygon paths (zRndGlide_Poly.cpp): Glide state caches and switches
    int         ditherMode;                 // the dither mode programmed (Glide's own 4x4 at open)
    int         alphaCombine;               // 0 constant x iterated alpha, 1 texture x iterated alpha
    GrColor_t   constantColor;              // the last grConstantColorValue
    int         mipMapping;                 // textures drawn with mip-mapping (0: nearest level only)
    int         lightmapFilter;             // render mode 3 keeps bilinear filtering (on)
    int         sortAlphaPolys;             // deferred polygons sorted far first (on)

    void        Reset();                    // the construction values
};
extern zTRndGlide_Shared zrndGlide;

// One array of Glide vertices for every polygon draw path and the lightmap pass:
// room for any clipped outline (255 corners and one more per side plane).
const int zRND_GLIDE_MAX_VERTS = 255 + 4;
extern GrVertex zrndGlideVerts[zRND_GLIDE_MAX_VERTS];

// A 5-6-5 pixel widened as the window system widens it: 0x00RRGGBB.
inline uint32_t zRndWiden565(uint16_t p)
{
    uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    return (r * 255 / 31) << 16 | (g * 255 / 63) << 8 | b * 255 / 31;
}

// The red, green and blue of a Glide vertex from a 5-6-5 pixel (0..255);
// multiplied before the division, so that full channels give exactly 255.
inline void zRndSetVertexColor565(GrVertex& v, int color565)
{
    v.r = float((color565 >> 11) & 31) * 255.0f / 31.0f;
    v.g = float((color565 >> 5) & 63) * 255.0f / 63.0f;
    v.b = float(color565 & 31) * 255.0f / 31.0f;
}

// ---- The console, reached through hooks the console installs ----------------------------------------
typedef int (*zTConsoleEvalFunc)(const zTEXT& line, zTEXT& reply);     // 1 when it handled the line
struct zTRndConsoleHooks {
    void        (*registerCommand)(const zTEXT& command, const zTEXT& help) = nullptr;
    void        (*addEvalFunc)(zTConsoleEvalFunc eval) = nullptr;
};
extern zTRndConsoleHooks zrndConsole;

// ---- The renderer -------------------------------------------------------------------------------------------
class zCRnd_Glide : public zCRenderer {
public:
                        zCRnd_Glide();                  // start-up; failures are Fatal
                        ~zCRnd_Glide() override;        // shut-down
                        zCRnd_Glide(const zCRnd_Glide&) = delete;
    zCRnd_Glide&        operator=(const zCRnd_Glide&) = delete;

    // Frames and drawing
    void                BeginFrame() override;
    void                EndFrame() override {}
    void                DrawDeferredPolys() override;                   // far first; empties the list
    void                DrawPoly(zCPolygon* poly) override;             // the current draw path
    void                DrawPolyList(int count, zCPolygon** polys) override;
    void                DrawLightmapPass(zCPolygon** polys, int count) override;  // poly draw mode 0 only
    void                DrawLine2D(int x1, int y1, int x2, int y2, int color565) override;
    void                DrawLineDepth(int x1, int y1, float invW1, int x2, int y2, float invW2,
                                      int color565) override;
    void                DrawPoint2D(int x, int y, int color565) override;

    // Fog
    void                SetFog(int enabled) override;                   // reaches Glide once it runs
    int                 GetFog() override { return fogOn; }
    void                SetFogColor(const zTRGBA& color) override;
    void                SetFogRange(float nearZ, float farZ, int mode) override;
    void                GetFogRange(float& nearZ, float& farZ, int& mode) override;

    // Render state
    void                SetPolyDrawMode(const int& mode) override;      // nothing for the current mode
    void                SetZBufferMode(const int& mode) override;
    int                 GetZBufferWriteEnabled() override { return zWriteOn; }
    void                SetZBufferWriteEnabled(int enabled) override;
    int                 GetZBufferCompare() override { return zCompare; }
    void                SetZBufferCompare(const int& func) override;    // other than 0..3: stored only
    float               GetZBias() override { return zBias; }
    void                SetZBias(const float& bias) override;           // Glide gets it truncated
    int                 GetColorWriteEnabled() override { return colorWriteOn; }
    void                SetColorWriteEnabled(int enabled) override;
    void                SetStateValueA(uintptr_t value) override { zrndGlide.stateValueA = value; }
    uintptr_t           GetStateValueA() override { return zrndGlide.stateValueA; }
    void                SetStateValueB(uintptr_t value) override { zrndGlide.stateValueB = value; }
    uintptr_t           GetStateValueB() override { return zrndGlide.stateValueB; }
    void                SetAlphaOverride(const int& on) override { zrndGlide.alphaOverride = on; }
    void                SetAlphaFuncOverride(const int& func) override { zrndGlide.alphaFuncOverride = func; }
    void                SetPolyAlpha(const float& alpha) override;      // GetPolyAlpha keeps answering 1.0
    void                SetRenderMode(int mode) override;
    int                 HasCapability(int capability) override { return capability == zRND_CAP_VISIBILITY_TEST; }
    void                BeginVisibilityTest() override;
    int                 EndVisibilityTest() override;

    // Textures and statistics
    void                ConvertTextures() override;
    zCTexture*          CreateTexture() override;                       // a new zCTex_RndGlide
    zTEXT               GetTextureFileExt() override { return ".3DF"; }
    void                GetStatistics(zTRnd_Stats& stats) override;
    void                ResetStatistics() override;

    // Video output and 2D frame-buffer access
    void                Vid_BeginBlitTarget() override { zrndGlide.colorKeyOn = 1; }
    void                Vid_EndBlitTarget() override { zrndGlide.colorKeyOn = 0; }
    void                Vid_SetBlitTarget(int keyColor) override { zrndGlide.colorKeyValue = keyColor; }
    int                 Vid_GetBlitTarget() override { return zrndGlide.colorKeyValue; }
    void                Vid_SetModeName(const zTEXT& name) override;    // an unknown name keeps the mode
    void                Vid_SetMode(int width, int height, int bitsPerPixel) override;
    void*               Vid_GetLfb() override { return lockedPtr; }
    void                Vid_Lock() override;
    void                Vid_Unlock() override;
    int                 Vid_IsLocked() override { return locked; }
    void                Vid_Blit() override;
    void                Vid_BlitGfx(const uint16_t* pixels, int width, int height, int x, int y,
                                    int alpha) override;                // clipped to the screen
    void                Vid_GetRect(void* dest, int width, int height, int destStride, int x, int y) override;
    void                Vid_BeginLfbAccess() override;                  // does not nest
    void                Vid_EndLfbAccess() override;
    void                Vid_SetLfbAlpha(int alpha) override;
    void                Vid_SetLfbAlphaFunc(const int& func) override;
    void                Vid_Clear(zTRGBA& color) override;
    void                Vid_CycleMode() override;
    zTEXT               Vid_GetModeList() override;
    void                Vid_SetGammaCorrection(float gamma) override;   // Glide gets gamma * 1.25 + 0.75
    float               Vid_GetGammaCorrection() override { return gamma; }
    void                Vid_FullScreen(int screenMode) override;
    int                 Vid_GetFullScreen() override { return screenMode; }
    int                 ScreenDump(const zTEXT& fileName) override;     // in the root directory; 1 written

    // Desktop window: the framework's window mode for Glide to render into
    // or to show the copied frames. 1 when the framework gave the mode.
    int                 OpenVidWindow(int width, int height, int bitsPerPixel);
    void                CloseVidWindow();

    // Read directly by later code.
    int                 screenWidth, screenHeight, bitsPerPixel;
    int                 lfbStride;                      // bytes, valid while locked

    // Board facts
    int                 numTMU, fbMemoryMB, texMemoryMB;
    int                 lfbAlphaOk;                     // constant-alpha frame-buffer writes through the pipeline
    int                 lfbPipelineOk;                  // the back buffer locks with the pixel pipeline on
    GrHwConfiguration   hwConfig;
    int                 resolution;                     // current GR_RESOLUTION_*
    zTEXT               modeName;
    int                 primaryDisplay;                 // the board drives the display itself

private:
    friend class zCRndGlide_PolyPaths;

    void                Classify();                     // board 0 of hwConfig into the facts above
    void                ApplyAlphaFunc(int func);       // the blend table, no equality test
    void                ApplyMaterialCombine();         // mode 0's colour and texture combine
    void                ApplyVertexColorCombine();      // modes 1 and 2
    int                 OpenGlide(int code);            // grSstWinOpen with this board's window handle
    void                ReapplyState();                 // mode set step 8
    void                PresentAddOnWindow();           // Vid_Blit for an add-on board in a window
    int                 ScreenRect(int& x, int& y, int& w, int& h, int& skipX, int& skipY) const;

    static void         TexusMessage(const char* message, int fatal);
    static int          ConsoleEval(const zTEXT& line, zTEXT& reply);

    float               gamma;
    GrFog_t             fogTable[GR_FOG_TABLE_SIZE];
    GrState             savedState;
    GrVertex            scratch[4];                     // 2D points and lines
    GrVertex            scratchDepth[2];                // depth lines
    GrLfbInfo_t         lockInfo;
    void*               lockedPtr;
    int                 locked;
    float               fogNear, fogFar;
    int                 fogMode;
    int                 screenMode;                     // zTRnd_ScreenMode
    int                 fogOn;
    zTRGBA              fogColor;
    int                 swapInterval;
    int                 zWriteOn;
    float               zBias;
    int                 zCompare;
    int                 texFilter;
    uint32_t            visPixelsIn, visChromaFails, visAlphaFails, visDepthFails, visPixelsOut;
    int                 colorWriteOn;
    zTRndGlide_DrawPath drawPath;
    zTRndAlphaPolyList  alphaPolys;                     // deferred this frame
};

// ---- Screen dump, window DIB, task-switch lock -------------------------------------------------------------
// Writes the front buffer as an uncompressed 16-bit TGA, bottom row first.
// 1 when the file was written whole, else 0 and no file is left behind.
int         WriteScreenDump(const char* fileName, int width, int height);

class zCWindowDIB {
public:
                        zCWindowDIB() = default;
                        ~zCWindowDIB() { Destroy(); }
                        zCWindowDIB(const zCWindowDIB&) = delete;
    zCWindowDIB&        operator=(const zCWindowDIB&) = delete;

    zCWindowDIB*        Init(HWND window, const RECT* area = nullptr);  // null area: the client rectangle
    void                Create(HWND window, const RECT& area);
    void                CreateGreyPalette();
    void                RealizePalette(HDC dc);
    void                Present();                      // width x height pixels into the window at 0, 0
    void                Destroy();

    int                 GetWidth() const { return area.right - area.left; }
    int                 GetHeight() const { return area.bottom - area.top; }
    int                 GetRowPixels() const { return int(info.header.biWidth); }  // width rounded up to 4
    uint16_t*           GetPixels() const { return pixels; }

private:
    RECT                area = {};
    HWND                window = nullptr;
    HPALETTE            palette = nullptr;
    HDC                 memDC = nullptr;
    HBITMAP             bitmap = nullptr;
    HGDIOBJ             previousBitmap = nullptr;
    struct {
        BITMAPINFOHEADER header;
        DWORD           masks[3];
        RGBQUAD         colors[256];
    } info = {};
    uint16_t*           pixels = nullptr;
};

void        DisableTaskSwitching();                     // nothing with ENABLETASKSWITCH
void        EnableTaskSwitching();
int         IsTaskSwitchingDisabled();                  // a mouse hook is installed
