// ============================================================================
//  zGlideTestSupport.h - fixture, vertex helpers and the reference rasterizer
//
//  The reference rasterizer draws triangles the plain way: every pixel of
//  the bounding box is tested against the three edges, every value is
//  evaluated from its plane, every stage is spelled out. It covers one
//  texture unit and follows the arithmetic contract written at the top of
//  zGlideBoard.h, so the board's optimised paths must match it pixel for
//  pixel.
// ============================================================================
#pragma once

#include "glide.h"
#include "zGlideHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// ---- vertices ------------------------------------------------------------------
GrVertex Vtx(float x, float y, float r = 255, float g = 255, float b = 255, float a = 255, float oow = 1.0f,
             float s = 0, float t = 0);
GrVertex Biased(GrVertex v);                        // adds the 786432 snapping bias to x and y

// ---- colours ---------------------------------------------------------------------
inline uint16_t Rgb565(int r, int g, int b) { return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
uint32_t Expand565(uint16_t c);                     // 0xFFRRGGBB with the board's bit replication

// ---- fixture -----------------------------------------------------------------------
// A fresh Voodoo Graphics board, one thread, 320 x 240, ARGB colours, upper
// left origin, double buffered with a depth buffer, dithering off.
class GlideTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<uint16_t> Read(int x, int y, int w, int h, GrBuffer_t buffer = GR_BUFFER_BACKBUFFER);
    void        Clear(uint16_t color565 = 0, uint16_t depth = 0xFFFF);
    bool        Reported(const std::string& part) const;    // a board report holds `part`

public:
    static std::vector<std::string> reports;                // every board report since SetUp
};

// ---- reference rasterizer ---------------------------------------------------------
struct zTRefTexture {
    int   largeLod = 0, smallLod = 0;
    int   wlog[9] = {}, hlog[9] = {};
    std::vector<uint32_t> level[9];                 // decoded 0xAARRGGBB, empty when absent
    bool  bilinearMin = false, bilinearMag = false;
    bool  clampS = false, clampT = false;
    int   mipMode = GR_MIPMAP_DISABLE;
    int   lodBias = 0;                              // 1/256 LOD
};

struct zTRefState {
    int      ccFunction = GR_COMBINE_FUNCTION_LOCAL, ccFactor = GR_COMBINE_FACTOR_NONE;
    int      ccLocal = GR_COMBINE_LOCAL_ITERATED, ccOther = GR_COMBINE_OTHER_ITERATED, ccInvert = 0;
    int      acFunction = GR_COMBINE_FUNCTION_LOCAL, acFactor = GR_COMBINE_FACTOR_NONE;
    int      acLocal = GR_COMBINE_LOCAL_ITERATED, acOther = GR_COMBINE_OTHER_ITERATED, acInvert = 0;
    int      texRgbFunction = GR_COMBINE_FUNCTION_LOCAL, texRgbFactor = GR_COMBINE_FACTOR_NONE;
    int      texAlphaFunction = GR_COMBINE_FUNCTION_LOCAL, texAlphaFactor = GR_COMBINE_FACTOR_NONE;
    uint32_t constant = 0xFFFFFFFF;                 // 0xAARRGGBB
    bool     texture = false;
    zTRefTexture tex;
    int      depthMode = GR_DEPTHBUFFER_DISABLE, depthFunction = GR_CMP_LESS, depthBias = 0;
    bool     depthMask = false;
    int      blendSrc = GR_BLEND_ONE, blendDst = GR_BLEND_ZERO;
    int      alphaTest = GR_CMP_ALWAYS, alphaRef = 0;
    bool     chroma = false;
    uint32_t chromaKey = 0;                         // 0x00RRGGBB
    int      fogMode = GR_FOG_DISABLE;
    uint8_t  fogTable[64] = {};
    uint32_t fogColor = 0;
    int      dither = GR_DITHER_DISABLE;
    bool     writeRgb = true;
    int      clipX0 = 0, clipY0 = 0, clipX1 = 1 << 20, clipY1 = 1 << 20;
};

struct zTRefCounters {
    uint32_t in = 0, chroma = 0, depth = 0, alpha = 0, out = 0;
};

class zCRefRaster {
public:
    zCRefRaster(int width, int height, uint16_t color = 0, uint16_t depth = 0xFFFF);
    void        Triangle(const zTRefState& s, const GrVertex& a, const GrVertex& b, const GrVertex& c);
    uint16_t    Pixel(int x, int y) const { return color[(size_t)y * width + x]; }
    std::vector<uint16_t> Region(int x, int y, int w, int h) const;

    int         width, height;
    std::vector<uint16_t> color, depth;
    zTRefCounters counters;
};

// Decodes one texel the way the board's formats are published (independent
// of the board's own decoder). palette: 256 entries 0x00RRGGBB; ncc: the
// table as downloaded.
uint32_t RefDecodeTexel(int format, int value, const uint32_t* palette, const GuNccTable* ncc);
// Builds the reference texture from host mip data (largest level first).
zTRefTexture RefTexture(int smallLod, int largeLod, int aspect, int format, const void* data,
                        const uint32_t* palette = nullptr, const GuNccTable* ncc = nullptr);

// Pixels that differ, as "x,y: got g want w" lines (at most `limit`).
std::string Differences(const std::vector<uint16_t>& got, const std::vector<uint16_t>& want, int width, int limit = 8);
