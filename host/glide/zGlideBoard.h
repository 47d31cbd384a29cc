// ============================================================================
//  zGlideBoard.h - the software 3D board behind the Glide entry points
//
//  One zCGlideBoard per loaded library. The entry points (zGlideExports.cpp)
//  record the call and forward to it; it keeps the settable state (the
//  GrState contents), the frame buffers, the texture memory of each texture
//  unit and the statistics, and hands triangles to the rasterizer
//  (zGlideRaster.cpp), directly or through the band workers
//  (zGlideWorkers.cpp).
//
//  Arithmetic contract of the pixel pipeline (the tests' reference
//  rasterizer follows the same definitions, and every loop here must give
//  the same pixels, on any number of threads):
//  - Vertices snap to 1/16 pixel (round to nearest even); pixel (x, y) has its
//    centre at (x + 0.5, y + 0.5). A pixel belongs to a triangle when its
//    centre lies inside, or on a top or left edge (top-left rule).
//  - Every iterated value v is a plane over the triangle, evaluated in
//    single precision as (base + gy * dy) + gx * dx, with dx, dy the pixel's
//    offset from the pixel holding vertex A; base, gx and gy are computed in
//    double from the vertices and rounded to float.
//  - Colours and alpha are clamped to 0..255 and truncated; a factor f scales
//    as (v * (f + (f >> 7))) >> 8, in the combine units, fog and blending.
//  - W depth and the fog-table position come from the bits of 1/w (oow):
//    depth = (0x3F800000 - bits) >> 11 clamped to 0..65535; fog index with 8
//    fraction bits = (0x3F800000 - bits) >> 13, between two table entries
//    linearly. Z depth is ooz clamped to 0..65535 and truncated.
//  - Textures: w = 1 / q per pixel, s = S w, t = T w. The level of detail is
//    log2 of the largest of |dS/dx - s dq/dx| ... times w, as the float bits
//    (bits - 0x3F800000) >> 15 (8 fraction bits), plus the bias; the level is
//    its floor (plus the 4x4 dither for dithered mip-mapping), clamped to the
//    texture's levels. Texel coordinates are floor(s * 2^(8 - level)) in
//    1/256 texel (less 128 for bilinear); bilinear weights from the fractions
//    fu, fv: w11 = fu fv >> 8, w10 = fu - w11, w01 = fv - w11, the rest w00.
//  - 5-6-5 output: without dithering the top bits; with it
//    ((v * 496) / 255 + d) >> 4 for red and blue, ((v * 1008) / 255 + d) >> 4
//    for green, d the 4x4 or 2x2 matrix entry 0..15. Frame-buffer colours
//    read back for blending widen by repeating their top bits.
// ============================================================================
#pragma once

#include "glide.h"
#include "zGlideHost.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class zCGlideWorkers;

// ---- settable state (what GrState holds) -------------------------------------
struct zTGlideTmuState {
    FxU32 startAddress;
    FxU32 evenOdd;
    FxI32 smallLod, largeLod, aspect, format;
    FxI32 sourceSet;                    // grTexSource was called
    FxI32 minFilter, magFilter;
    FxI32 clampS, clampT;
    FxI32 mipMode, lodBlend;
    FxI32 lodBias;                      // 1/256 LOD, quarter steps
    FxI32 rgbFunction, rgbFactor, alphaFunction, alphaFactor, rgbInvert, alphaInvert;
    FxI32 detailBias, detailScale, detailMax;   // detailMax 0..255
    FxI32 nccTable;
    FxI32 multibase;
    FxU32 multibaseAddress[4];
};

struct zTGlideState {
    FxI32 ccFunction, ccFactor, ccLocal, ccOther, ccInvert;
    FxI32 acFunction, acFactor, acLocal, acOther, acInvert;
    FxI32 alphaControlsItrgb;
    FxI32 alphaTestFunction, alphaTestRef;
    FxI32 blendRgbSrc, blendRgbDst, blendAlphaSrc, blendAlphaDst;
    FxI32 chromaMode;
    FxU32 chromaKey;                    // 0xAARRGGBB
    FxU32 constantColor;                // 0xAARRGGBB
    FxI32 clipMinX, clipMinY, clipMaxX, clipMaxY;
    FxI32 colorMaskRgb, colorMaskAlpha;
    FxI32 cullMode;
    FxI32 depthBias, depthFunction, depthMode, depthMask;
    FxI32 ditherMode;
    FxU32 fogColor;                     // 0xAARRGGBB
    FxI32 fogMode;
    FxU8  fogTable[GR_FOG_TABLE_SIZE];
    float gamma;
    FxI32 renderBuffer, origin;
    FxI32 lfbConstantAlpha, lfbConstantDepth, lfbColorFormat, lfbSwizzleBytes, lfbSwapWords;
    FxU32 hints[GR_HINTTYPE_MAX + 1];
    zTGlideTmuState tmu[GLIDE_NUM_TMU];
};
static_assert(sizeof(zTGlideState) <= sizeof(GrState), "the state must fit GrState");

// ---- board description ---------------------------------------------------------
struct zTGlideBoardConfig {
    int       count;                    // boards present (0 or 1)
    GrSstType type;
    int       fbiRev;
    int       fbRam;                    // MB
    int       tmuRam;                   // MB per unit
    int       units;                    // texture units, 1 or 2
    bool      addOn;                    // takes the monitor over (no windowed output)
    bool      broken;                   // counted, but the hardware query and windows fail
};

bool zGlideParseBoard(const char* spec, zTGlideBoardConfig& out);

// ---- pixel pipeline snapshot -------------------------------------------------------
// Everything a triangle needs, resolved from the state and the board: the
// rasterizer reads nothing else. Immutable once built, so queued triangles
// can share it.
struct zTGlideLevel {
    const FxU32*  texels;               // decoded 0xAARRGGBB, rows of 1 << wlog texels
    int           wlog, wmask, hmask;
    float         scale;                // 2^(8 - level): s and t to texels in 1/256
};

struct zTGlideSampler {
    bool          enabled;              // a valid texture source
    bool          bilinearMin, bilinearMag;
    bool          needLod;              // level or filter depends on the derivative
    FxI32         largeLod, smallLod;
    FxI32         clampS, clampT;
    FxI32         mipMode;              // effective (dither needs the hint)
    FxI32         lodBias;
    FxU32         evenOdd;
    zTGlideLevel  level[9];             // largeLod..smallLod: the level sampled for each (a
                                        // level the even/odd mask left out borrows a neighbour)
    FxI32         rgbFunction, rgbFactor, alphaFunction, alphaFactor, rgbInvert, alphaInvert;
    FxI32         detailBias, detailScale, detailMax;
    FxU32         stSource;             // vertex tmuvtx index for s and t
    bool          ownW;                 // uses tmuvtx[n].oow instead of oow
};

struct zTGlideTri;
struct zTGlideCounters;
// Draws the rows rowFirst..rowLast of a triangle.
using zTGlideRowFn = void (*)(const zTGlideTri& tri, int rowFirst, int rowLast, zTGlideCounters& counters);

struct zTGlidePipe {
    FxU16*  color;                      // render buffer
    FxU16*  aux;                        // depth or alpha buffer, null without
    int     stride;                     // pixels per row
    int     width, height;
    int     clipX0, clipY0, clipX1, clipY1;    // half-open, within the screen
    bool    flipY;                      // lower-left origin

    FxI32   ccFunction, ccFactor, ccLocal, ccOther, ccInvert;
    FxI32   acFunction, acFactor, acLocal, acOther, acInvert;
    bool    alphaControlsItrgb;
    FxI32   alphaTestFunction, alphaTestRef;
    FxI32   blendRgbSrc, blendRgbDst, blendAlphaSrc, blendAlphaDst;
    bool    blendOff;                   // one, zero: the colour passes unchanged
    bool    chroma;
    FxU32   chromaKey;                  // 0x00RRGGBB
    FxU32   constantColor;              // 0xAARRGGBB
    bool    writeRgb, writeAlpha, writeDepth;
    bool    alphaBuffer;                // aux holds alpha (depth buffering off)
    FxI32   depthMode, depthFunction, depthBias;
    FxI32   ditherMode;
    FxI32   fogMode;                    // low bits, plus GR_FOG_MULT2 / GR_FOG_ADD2
    FxU32   fogColor;
    FxU8    fogTable[GR_FOG_TABLE_SIZE];

    bool    texUsed;                    // the combine units read the texture
    int     tmuCount;                   // texture units sampled (1 or 2)
    zTGlideSampler tmu[2];
    bool    earlyDepth;                 // depth test may run before texturing
    int     vector;                     // pixel loops, HOST_GLIDE_VECTOR_*
    zTGlideRowFn rows;                  // the loops for this state (zGlidePickRows), chosen once
};

// ---- triangles -----------------------------------------------------------------------
struct zTGlidePlane {
    float base, gx, gy;                 // value at the origin pixel's centre, per-pixel steps
};

// A triangle ready for rasterizing: three edge functions over pixel indices,
// inside where a * x + b * y + c > 0 (the top-left bias is folded into c),
// and the iterated planes.
struct zTGlideTri {
    int64_t      ea[3], eb[3], ec[3];
    int          minX, minY, maxX, maxY;   // inclusive, clipped
    int          ox, oy;                   // origin pixel of the planes
    zTGlidePlane rgba[4];
    zTGlidePlane z, q;
    zTGlidePlane tex[2][3];                // s, t, q per sampled unit
    const zTGlidePipe* pipe;
};

struct zTGlideCounters {
    FxU32 pixelsIn, chromaFail, zFuncFail, aFuncFail, pixelsOut;
};

// Builds the triangle (false: nothing to draw: degenerate, culled, not finite).
bool zGlideSetupTriangle(const GrVertex& a, const GrVertex& b, const GrVertex& c, const zTGlidePipe& pipe,
                         FxI32 cullMode, zTGlideTri& out, bool& culled);
// The pixel loops that draw triangles with this state (all else filled in).
zTGlideRowFn zGlidePickRows(const zTGlidePipe& pipe);
// Draws the rows rowFirst..rowLast of the triangle (a worker's band; 0 and
// INT_MAX draw all of it).
void zGlideRasterTriangle(const zTGlideTri& tri, int rowFirst, int rowLast, zTGlideCounters& counters);
// Clears the rows rowFirst..rowLast within the clip window.
struct zTGlideClear {
    const zTGlidePipe* pipe;
    FxU32 argb;                         // colour to write
    FxU16 auxValue;
    bool  color, aux;
};
void zGlideRasterClear(const zTGlideClear& clear, int rowFirst, int rowLast);

// Helpers shared with the LFB pipeline path.
FxU32 zGlideColorToArgb(GrColor_t c, FxI32 format);
GrColor_t zGlideArgbToColor(FxU32 argb, FxI32 format);
// One pixel through the pipeline as if a triangle covered it with these
// iterated values (LFB writes with the pixel pipeline).
void zGlidePipelinePixel(const zTGlidePipe& pipe, int x, int y, FxU32 argb, FxU16 depth, zTGlideCounters& counters);

// ---- texture memory ------------------------------------------------------------------
int   zGlideTexBytesPerTexel(FxI32 format);                     // 1 or 2
void  zGlideLevelSize(FxI32 lod, FxI32 aspect, int& w, int& h);  // texels of one level
FxU32 zGlideLevelBytes(FxI32 lod, FxI32 aspect, FxI32 format);
bool  zGlideTexInfoValid(FxI32 smallLod, FxI32 largeLod, FxI32 aspect, FxI32 format);
FxU32 zGlideTexMemRequired(FxI32 smallLod, FxI32 largeLod, FxI32 aspect, FxI32 format, FxU32 evenOdd);

struct zTGlideTmuMemory {
    std::vector<FxU8> bytes;
    FxU32  palette[256];                 // 0xAARRGGBB as decoded (alpha 255)
    uint64_t  paletteHash;
    FxU32  ncc[2][48];                   // decoded tables: 16 Y, 4 x (r,g,b) I, 4 x (r,g,b) Q
    uint64_t  nccHash[2];
};

// ---- the board ---------------------------------------------------------------------
class zCGlideBoard {
public:
    zCGlideBoard();
    ~zCGlideBoard();

    // reports: log hook, then the Glide error callback
    void        Report(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // library and board
    void        Init();
    void        Shutdown();
    void        ResetAll();
    bool        SetBoard(const char* spec);
    FxBool      QueryBoards(GrHwConfiguration* hw);
    FxBool      QueryHardware(GrHwConfiguration* hw);
    void        Select(int which);
    FxBool      WinOpen(FxU32 hWnd, FxI32 resolution, FxI32 refresh, FxI32 colorFormat, FxI32 origin,
                        int nColBuffers, int nAuxBuffers);
    void        WinClose();
    FxBool      Control(FxU32 code);
    void        SetThreads(int count);
    int         SetVector(int level);       // returns the level in effect

    // drawing
    void        DrawTriangle(const GrVertex& a, const GrVertex& b, const GrVertex& c);
    void        DrawPolygonFan(int n, const int* indices, const GrVertex* vertices);
    void        DrawPoint(const GrVertex& v);
    void        DrawLine(const GrVertex& a, const GrVertex& b);
    void        DrawAALine(const GrVertex& a, const GrVertex& b);
    void        DrawAAPoint(const GrVertex& v);
    void        DrawAATriangle(const GrVertex& a, const GrVertex& b, const GrVertex& c, bool ab, bool bc, bool ca);
    void        DrawAAPolygonFan(int n, const int* indices, const GrVertex* vertices);
    void        BufferClear(GrColor_t color, GrAlpha_t alpha, FxU16 depth);
    void        BufferSwap(int interval);
    void        Flush();                    // waits until every queued triangle is drawn

    // frame-buffer access
    FxBool      LfbLock(FxI32 type, FxI32 buffer, FxI32 writeMode, FxI32 origin, FxBool pipeline, GrLfbInfo_t* info);
    FxBool      LfbUnlock(FxI32 type, FxI32 buffer);
    FxBool      LfbWriteRegion(FxI32 buffer, FxU32 x, FxU32 y, FxI32 format, FxU32 w, FxU32 h, FxI32 stride,
                               const void* data, size_t dataSize);
    FxBool      LfbReadRegion(FxI32 buffer, FxU32 x, FxU32 y, FxU32 w, FxU32 h, FxU32 stride, void* data);

    // textures
    FxU32       TexMinAddress(FxI32 tmu);
    FxU32       TexMaxAddress(FxI32 tmu);
    void        TexSource(FxI32 tmu, FxU32 start, FxU32 evenOdd, const GrTexInfo* info);
    void        TexDownloadMipMap(FxI32 tmu, FxU32 start, FxU32 evenOdd, const GrTexInfo* info, size_t dataSize);
    void        TexDownloadLevel(FxI32 tmu, FxU32 start, FxI32 thisLod, FxI32 largeLod, FxI32 aspect, FxI32 format,
                                 FxU32 evenOdd, const void* data, int firstRow, int lastRow, size_t dataSize);
    void        TexDownloadTable(FxI32 tmu, FxI32 type, const void* data, int first, int last);
    void        TexMultibaseAddress(FxI32 tmu, FxI32 range, FxU32 start, FxU32 evenOdd, const GrTexInfo* info);
    void        ConvertAndDownloadRle(FxI32 tmu, FxU32 start, FxI32 thisLod, FxI32 largeLod, FxI32 aspect,
                                      FxI32 format, FxU32 evenOdd, const FxU8* data, size_t dataSize, long rows,
                                      FxU32 u0, FxU32 v0, FxU32 w, FxU32 h, FxU32 dw, FxU32 dh, const FxU16* tlut);

    // state
    zTGlideState& State()               { StateChanged(); return state; }
    const zTGlideState& ReadState() const { return state; }
    void        StateChanged()          { pipeDirty = true; }
    void        SetState(const zTGlideState& s);
    void        DefaultState();
    bool        ValidTmu(FxI32 tmu, const char* who);
    FxI32       ColorFormat() const     { return colorFormat; }

    // statistics
    void        PerfStats(GrSstPerfStats_t* out);
    void        ResetPerfStats();
    FxU32       trisProcessed = 0, trisDrawn = 0;

    // queries
    bool        IsOpen() const          { return open; }
    int         Width() const           { return open ? width : 0; }
    int         Height() const          { return open ? height : 0; }
    const zTGlideBoardConfig& Board()   { EnsureBoard(); return board; }

    // hooks
    HostGlidePresentFnc presentHook = nullptr;
    void*       presentUser = nullptr;
    HostGlideLogFnc logHook = nullptr;
    GrErrorCallbackFnc_t errorCallback = nullptr;
    int         windowWidth = 640, windowHeight = 480;

private:
    friend class zCGlideWorkers;
    void        EnsureBoard();
    const zTGlidePipe* CurrentPipe();
    void        BuildPipe(zTGlidePipe& pipe);
    static int  ResolveVector(int level);   // -1: from the environment, else the widest
    void        BuildSampler(int unit, zTGlideSampler& out);
    FxU16*      ColorBuffer(FxI32 buffer);
    void        Submit(const zTGlideTri& tri);
    void        DrawQuad(const GrVertex& a, const GrVertex& b, const GrVertex& c, const GrVertex& d);
    void        AAFringe(const GrVertex& a, const GrVertex& b, float ox, float oy);
    void        FreeBuffers();
    void        InvalidateTextures(FxI32 tmu, FxU32 lo, FxU32 hi);
    void        WriteTexMemory(FxI32 tmu, FxU32 address, const FxU8* src, size_t bytes);
    void        ProcessPipelineLock();

    struct zTDecoded;
    const zTDecoded* Decoded(int unit);

    zTGlideState state{};
    zTGlideBoardConfig board{};
    bool        boardChosen = false;
    bool        initialised = false;
    bool        open = false;
    bool        active = true;
    int         width = 0, height = 0;
    FxI32       colorFormat = GR_COLORFORMAT_ARGB;
    int         numColor = 0, numAux = 0;
    int         front = 0;
    std::vector<FxU16> colorBuffers[3];
    std::vector<FxU16> auxBuffer;
    std::vector<FxU16> presentBuffer;
    zTGlideTmuMemory tmuMemory[2];

    // decoded-texture cache, keyed by everything that decides the texels
    struct zTDecodedKey {
        FxU32 start, evenOdd;
        FxI32 unit, smallLod, largeLod, aspect, format, multibase;
        FxU32 multibaseAddress[4];
        uint64_t tableHash;
        bool operator==(const zTDecodedKey& o) const;
    };
    struct zTDecodedKeyHash { size_t operator()(const zTDecodedKey& k) const; };
    struct zTDecoded {
        std::vector<FxU32> texels;
        size_t  offset[9];
        bool    present[9];
        FxU8    wlog[9], hlog[9];
        FxU32   lo, hi;                     // texture-memory bytes it was decoded from
        FxI32   unit;
        uint64_t   lastUse;
    };
    std::unordered_map<zTDecodedKey, std::unique_ptr<zTDecoded>, zTDecodedKeyHash> decoded;
    size_t      decodedBytes = 0;
    uint64_t       useClock = 0;
    void        TrimDecoded();

    // pipeline snapshots: the current one, and those queued triangles hold
    bool        pipeDirty = true;
    std::vector<std::unique_ptr<zTGlidePipe>> pipes;     // in use since the last flush
    std::vector<std::unique_ptr<zTGlidePipe>> spare;
    const zTGlidePipe* current = nullptr;

    zTGlideCounters counters{};
    std::unique_ptr<zCGlideWorkers> workers;
    int         threadSetting = -1;         // -1: from the environment
    int         vectorLevel = -1;           // -1: not yet chosen

    // frame-buffer locks
    struct zTLock {
        bool    held = false;
        FxI32   buffer = 0, writeMode = 0, origin = 0;
        bool    pipeline = false;
        bool    shadowed = false;           // the caller writes a copy
        std::vector<FxU8> shadow, before;
        int     bytesPerPixel = 2;
    };
    zTLock      readLock[6], writeLock[6];
    int         locksHeld = 0;
    void        FinishWriteLock(zTLock& lock);

public:
    // gu texture-memory manager
    struct zTGuMipMap {
        GrMipMapInfo info;
        FxU32        size;
    };
    std::vector<zTGuMipMap> guMipMaps;
    FxU32       guNextAddress[2] = {0, 0};
    GrMipMapId_t guCurrent[2] = {GR_NULL_MIPMAP_HANDLE, GR_NULL_MIPMAP_HANDLE};
};

zCGlideBoard& zGlideBoard();     // the library's one board
