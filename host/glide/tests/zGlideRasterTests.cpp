// ============================================================================
//  zGlideRasterTests.cpp - coverage rules, the pixel pipeline against the
//  reference rasterizer, bad vertices and threads
// ============================================================================
#include "zGlideTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace {

// White in 565, the colour of a vertex made without colour arguments.
const uint16_t kWhite = 0xFFFF;

// The 16 x 16 region as a mask of drawn pixels, row by row ("#" drawn).
std::string Mask(const std::vector<uint16_t>& pixels, int w, int h)
{
    // Any value other than 0 counts as drawn, so a shape shown this way must not be drawn in a
    // colour that becomes black in 565. The function works for any w and h, provided pixels holds
    // at least w * h values.
    std::string out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            out += pixels[(size_t)y * w + x] ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Sets the colour unit only. Alpha combine, blending, depth and the rest stay as they were, so a
// test that changed them earlier must undo that itself.
void Flat()
{
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_NONE, FXFALSE);
}

// Source and destination are summed, so a pixel drawn twice shows twice the colour, which a plain
// overwrite would hide.
void Additive()
{
    Flat();
    grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ZERO);
}

// Takes a snapshot of the running counters. They add up over draws, so a test that has drawn
// before should call grSstResetPerfStats first to count only its own pixels.
GrSstPerfStats_t Stats()
{
    GrSstPerfStats_t s;
    grSstPerfStats(&s);
    return s;
}

} // namespace

// ---- coverage -----------------------------------------------------------------------
TEST_F(GlideTest, TriangleCoversThePixelsWhoseCentresLieInsideWithTopLeftEdges)
{
    Flat();
    // The long edge runs where the coordinates add up to 12, and a pixel's centre adds up to x + y
    // + 1. Pixel (8, 2) gives 11 and is inside, while (9, 2) gives 12, lies on the edge and is
    // left out. The rows shrink from 7 pixels to 1, 28 in all.
    GrVertex a = Vtx(2, 2), b = Vtx(10, 2), c = Vtx(2, 10);
    grDrawTriangle(&a, &b, &c);
    // x >= 2, y >= 2 and x + y <= 10: centres on the long edge (x + y = 11) belong to the right side
    const std::string want =
        "................\n"
        "................\n"
        "..#######.......\n"
        "..######........\n"
        "..#####.........\n"
        "..####..........\n"
        "..###...........\n"
        "..##............\n"
        "..#.............\n"
        "................\n"
        "................\n";
    EXPECT_EQ(Mask(Read(0, 0, 16, 11), 16, 11), want);
    EXPECT_EQ(Stats().pixelsOut, 28u);
}

TEST_F(GlideTest, PointsAndLinesDrawTheirPixelsAndLeaveTheLineEnd)
{
    Flat();
    // The point lands in the pixel that contains it: (5.7, 3.2) gives column 5, row 3.
    GrVertex p = Vtx(5.7f, 3.2f);
    grDrawPoint(&p);
    // The start pixel is drawn and the end pixel is not: columns 2 to 8 for this line, rows 1 to 5
    // for the vertical one. Joined lines therefore do not draw their common pixel twice.
    GrVertex h0 = Vtx(2.5f, 6.5f), h1 = Vtx(9.5f, 6.5f);
    grDrawLine(&h0, &h1);
    GrVertex v0 = Vtx(12.5f, 1.5f), v1 = Vtx(12.5f, 6.5f);
    grDrawLine(&v0, &v1);
    const std::string want =
        "................\n"
        "............#...\n"
        "............#...\n"
        ".....#......#...\n"
        "............#...\n"
        "............#...\n"
        "..#######.......\n"
        "................\n";
    EXPECT_EQ(Mask(Read(0, 0, 16, 8), 16, 8), want);
}

TEST_F(GlideTest, SnappingBiasGivesTheSamePixelsAsPlainCoordinates)
{
    Flat();
    // Each corner has its own pure colour, so the comparison covers the interpolated gradient as
    // well as the outline.
    GrVertex a = Vtx(3.3f, 1.1f, 255, 0, 0), b = Vtx(40.7f, 9.9f, 0, 255, 0), c = Vtx(11.2f, 30.4f, 0, 0, 255);
    grDrawTriangle(&a, &b, &c);
    const std::vector<uint16_t> plain = Read(0, 0, 48, 32);
    Clear();
    GrVertex ba = Biased(a), bb = Biased(b), bc = Biased(c);
    grDrawTriangle(&ba, &bb, &bc);
    EXPECT_EQ(Read(0, 0, 48, 32), plain);
}

// Every pixel of a mesh with shared edges is drawn exactly once: additive
// blending would show a double pixel, a black pixel a crack.
TEST_F(GlideTest, MeshOfSharedEdgesHasNoCracksAndNoDoublePixels)
{
    Additive();
    // The fixed seed gives the same mesh in every run, so a failure can be repeated.
    std::mt19937 rng(7);
    // With a step of 16, a jitter of at most 3.4 leaves neighbouring vertices at least 16 - 6.8 =
    // 9.2 apart along the grid direction, so the quads do not fold over one another.
    std::uniform_real_distribution<float> jitter(-3.4f, 3.4f);
    const int cols = 9, rows = 7, x0 = 10, y0 = 12, step = 16;
    std::vector<GrVertex> grid;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i) {
            float x = (float)(x0 + i * step), y = (float)(y0 + j * step);
            // Vertices of the outer columns keep their x and those of the outer rows keep their y.
            // The outline thus stays an exact rectangle, which the pixel count and the inside test
            // below rely on.
            if (i > 0 && i < cols)
                x += jitter(rng);
            if (j > 0 && j < rows)
                y += jitter(rng);
            grid.push_back(Biased(Vtx(x, y, 8, 8, 8)));
        }
    grSstResetPerfStats();
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            const GrVertex& a = grid[(size_t)j * (cols + 1) + i];
            const GrVertex& b = grid[(size_t)j * (cols + 1) + i + 1];
            const GrVertex& c = grid[(size_t)(j + 1) * (cols + 1) + i + 1];
            const GrVertex& d = grid[(size_t)(j + 1) * (cols + 1) + i];
            // Neighbouring quads are split along different diagonals, one as a fan and one as two
            // triangles, so edges are shared between both ways of drawing.
            if ((i + j) & 1) {
                const GrVertex quad[4] = {a, b, c, d};      // a fan over the quad
                grDrawPolygonVertexList(4, quad);
            } else {
                grDrawTriangle(&a, &b, &d);                 // the other diagonal, opposite winding
                grDrawTriangle(&c, &d, &b);
            }
        }
    const int w = cols * step, h = rows * step;
    // The mesh is 9 * 16 = 144 by 7 * 16 = 112 pixels, 16128 in all. A crack and a double pixel
    // could cancel out in this total, so the picture is also checked pixel by pixel.
    EXPECT_EQ(Stats().pixelsOut, (FxU32)(w * h));
    const std::vector<uint16_t> all = Read(0, 0, 320, 240);
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            if (all[(size_t)y * 320 + x] != (inside ? Rgb565(8, 8, 8) : 0))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GlideTest, ClipWindowAndCullingLimitWhatIsDrawn)
{
    Flat();
    // The limits are half open: columns 4 to 8 and rows 3 to 6, which is 5 * 4 = 20 pixels. The
    // two triangles share the edge b-c and cover the square once, so pixelsIn must be exactly 20.
    grClipWindow(4, 3, 9, 7);
    GrVertex a = Vtx(0, 0), b = Vtx(16, 0), c = Vtx(0, 16), d = Vtx(16, 16);
    grDrawTriangle(&a, &b, &c);
    grDrawTriangle(&b, &d, &c);
    grClipWindow(0, 0, 320, 240);
    const std::vector<uint16_t> px = Read(0, 0, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(px[(size_t)y * 16 + x] != 0, x >= 4 && x < 9 && y >= 3 && y < 7) << x << "," << y;
    EXPECT_EQ(Stats().pixelsIn, 20u);

    // a, b, c runs clockwise on the screen: positive area
    Clear();
    // Starts the triangle counters from zero, so that only the three triangles of the culling part
    // are counted.
    grResetTriStats();
    grCullMode(GR_CULL_POSITIVE);
    grDrawTriangle(&a, &b, &c);
    grCullMode(GR_CULL_NEGATIVE);
    // Swapping b and c turns the winding round, so this triangle has negative area and is dropped
    // by the opposite mode. The third triangle is positive under the same mode and is the only one
    // drawn, though all three count as processed.
    grDrawTriangle(&a, &c, &b);
    EXPECT_EQ(Read(0, 0, 16, 16), std::vector<uint16_t>(256, 0));
    grDrawTriangle(&a, &b, &c);
    FxU32 processed = 0, drawn = 0;
    grTriStats(&processed, &drawn);
    EXPECT_EQ(processed, 3u);
    EXPECT_EQ(drawn, 1u);
    EXPECT_NE(Read(2, 2, 1, 1)[0], 0);
}

TEST_F(GlideTest, LowerLeftOriginCountsRowsFromTheBottom)
{
    Flat();
    // With the lower left origin, y from 0 to 2 addresses the two bottom rows, 238 and 239 of a
    // 240 row screen.
    grSstOrigin(GR_ORIGIN_LOWER_LEFT);
    GrVertex a = Vtx(0, 0), b = Vtx(4, 0), c = Vtx(4, 2), d = Vtx(0, 2);
    const GrVertex quad[4] = {a, b, c, d};
    grDrawPolygonVertexList(4, quad);
    // region reads count rows from the top whatever the origin
    EXPECT_EQ(Read(0, 238, 4, 2), std::vector<uint16_t>(8, kWhite));
    EXPECT_EQ(Read(0, 0, 4, 2), std::vector<uint16_t>(8, 0));
    // Changing the origin back must not move what has already been drawn, so the same read gives
    // the same pixels.
    grSstOrigin(GR_ORIGIN_UPPER_LEFT);
    EXPECT_EQ(Read(0, 238, 4, 2), std::vector<uint16_t>(8, kWhite));
}

// ---- the pipeline against the reference ------------------------------------------------
namespace {

// One pipeline state to test. The setup function has to make every change twice, once by a gr call
// and once in the zTRefState; a change made on one side alone shows up as a mismatch with the
// reference.
struct zTScene {
    const char* name;
    std::function<void(zTRefState&)> setup;     // sets the board's state and mirrors it
    bool textured;
    // Handed to SceneTriangles: true gives each vertex its own oow, false gives all of them 1.
    bool perspective;
};

// A 16 x 16 texture with distinct texels and a translucent half.
std::vector<uint16_t> TestTexture16()
{
    // Red follows the column, green the row and blue their exclusive or, so a texel fetched from
    // the wrong place has the wrong colour. Index 5 is column 5, row 0: red 10, green 0, blue 10,
    // or 0x500A.
    std::vector<uint16_t> t(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            t[(size_t)y * 16 + x] = (uint16_t)(((x * 2) << 11) | ((y * 4) << 5) | ((x ^ y) * 2) | 0);
    return t;
}

// Loads the 16 x 16 texture at address 0, lets the texture unit pass it through unchanged, and
// describes the same texture, filter and clamping to the reference.
void TextureOn(zTRefState& r, bool bilinear, bool clamp)
{
    // Static, so the texels stay in memory after the call, while the reference texture built from
    // their address is still in use.
    static std::vector<uint16_t> tex = TestTexture16();
    GrTexInfo info{GR_LOD_16, GR_LOD_16, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, tex.data()};
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    const int filter = bilinear ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED;
    grTexFilterMode(GR_TMU0, filter, filter);
    const int mode = clamp ? GR_TEXTURECLAMP_CLAMP : GR_TEXTURECLAMP_WRAP;
    grTexClampMode(GR_TMU0, mode, mode);
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL,
                 GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
    r.texture = true;
    r.tex = RefTexture(GR_LOD_16, GR_LOD_16, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, tex.data());
    r.tex.bilinearMin = r.tex.bilinearMag = bilinear;
    r.tex.clampS = r.tex.clampT = clamp;
}

// A 64 x 64 mip chain down to 1 x 1, each texel distinct.
void MipTextureOn(zTRefState& r, int mipMode, bool bilinearMin, bool bilinearMag, float bias)
{
    // Built on the first call and kept. The levels follow one another from the largest down, 4096
    // + 1024 + 256 + 64 + 16 + 4 + 1 = 5461 texels, in step with the download from GR_LOD_64 to
    // GR_LOD_1.
    static std::vector<uint16_t> tex;
    if (tex.empty())
        for (int side = 64; side >= 1; side /= 2)
            for (int i = 0; i < side * side; ++i)
                tex.push_back((uint16_t)((i * 2654435761u + (unsigned)side * 977u) >> 11));
    GrTexInfo info{GR_LOD_1, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, tex.data()};
    // Address 4096 lies clear of the texture that TextureOn puts at 0, which takes 16 * 16 * 2 =
    // 512 bytes.
    grTexDownloadMipMap(GR_TMU0, 4096, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU0, 4096, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexFilterMode(GR_TMU0, bilinearMin ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED,
                    bilinearMag ? GR_TEXTUREFILTER_BILINEAR : GR_TEXTUREFILTER_POINT_SAMPLED);
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
    grTexMipMapMode(GR_TMU0, mipMode, FXFALSE);
    grHints(GR_HINT_ALLOW_MIPMAP_DITHER, 1);
    grTexLodBiasValue(GR_TMU0, bias);
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL,
                 GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
    r.texture = true;
    r.tex = RefTexture(GR_LOD_1, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, tex.data());
    r.tex.bilinearMin = bilinearMin;
    r.tex.bilinearMag = bilinearMag;
    r.tex.mipMode = mipMode;
    // The bias is rounded to quarter levels and held in units of 1/256 level: 0.5 becomes 2 * 64 =
    // 128, and -1.25 becomes -5 * 64 = -320.
    r.tex.lodBias = (int)std::lround(bias * 4) * 64;
}

// Gives the same function, factor, local and other to the board and to the reference, so the two
// cannot drift apart. The final FXFALSE means the output is not inverted.
void ColorCombine(zTRefState& r, int f, int k, int l, int o)
{
    grColorCombine(f, k, l, o, FXFALSE);
    r.ccFunction = f;
    r.ccFactor = k;
    r.ccLocal = l;
    r.ccOther = o;
}

void AlphaCombine(zTRefState& r, int f, int k, int l, int o)
{
    grAlphaCombine(f, k, l, o, FXFALSE);
    r.acFunction = f;
    r.acFactor = k;
    r.acLocal = l;
    r.acOther = o;
}

// Mirrors mode, function and mask, but not the depth bias. A scene that needs a bias sets it on
// both sides itself.
void Depth(zTRefState& r, int mode, int function, bool mask)
{
    grDepthBufferMode(mode);
    grDepthBufferFunction(function);
    grDepthMask(mask);
    r.depthMode = mode;
    r.depthFunction = function;
    r.depthMask = mask;
}

// Only the colour factors are passed on and mirrored. The alpha factors are fixed at zero on the
// board.
void Blend(zTRefState& r, int src, int dst)
{
    grAlphaBlendFunction(src, dst, GR_BLEND_ZERO, GR_BLEND_ZERO);
    r.blendSrc = src;
    r.blendDst = dst;
}

// Overlapping triangles with colours, alpha, depths and texture coordinates.
std::vector<GrVertex> SceneTriangles(bool perspective)
{
    // The generator is created anew with the same seed in each call, so two calls with the same
    // argument return the same triangles.
    std::mt19937 rng(1234);
    // Positions reach from just outside the upper left corner to 70, so some triangles are clipped
    // there and all fit the 80 x 80 region that the reference test reads. The s and t range passes
    // 0 and 256 on both sides, which makes wrapping and clamping matter.
    std::uniform_real_distribution<float> pos(-6.f, 70.f), col(0.f, 255.f), w(0.002f, 0.9f), st(-20.f, 300.f);
    std::vector<GrVertex> v;
    for (int i = 0; i < 3 * 10; ++i) {
        // Without perspective no random number is drawn for oow, so the two kinds of scene differ
        // in positions and colours too, not only in depth.
        const float oow = perspective ? w(rng) : 1.0f;
        GrVertex x = Vtx(pos(rng), pos(rng), col(rng), col(rng), col(rng), col(rng), oow, st(rng), st(rng));
        // Colours stop at 255, so ooz stays below 255 * 250 = 63750 and fits a 16-bit depth.
        x.ooz = col(rng) * 250.f;
        v.push_back(Biased(x));
    }
    return v;
}

// Each entry becomes a separate test case in both GlideScene tests. To add a pipeline state, add
// an entry here; the helpers above keep the board and the reference in step, and direct gr calls
// need their matching field set by hand.
const zTScene kScenes[] = {
    {"gouraud", [](zTRefState& r) { ColorCombine(r, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE); }, false, false},
    {"constant", [](zTRefState& r) {
         ColorCombine(r, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_NONE);
         grConstantColorValue(0x80C04020);
         r.constant = 0x80C04020;
     }, false, false},
    {"w-buffer less", [](zTRefState& r) {
         ColorCombine(r, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE);
         Depth(r, GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, true);
     }, false, true},
    {"z-buffer greater, bias", [](zTRefState& r) {
         ColorCombine(r, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE);
         Depth(r, GR_DEPTHBUFFER_ZBUFFER, GR_CMP_GREATER, true);
         // The bias has no helper, so it is set on the board and in the reference here.
         grDepthBiasLevel(-300);
         r.depthBias = -300;
     }, false, false},
    {"alpha blend", [](zTRefState& r) {
         ColorCombine(r, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE);
         Blend(r, GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA);
     }, false, false},
    {"alpha test", [](zTRefState& r) {
         ColorCombine(r, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE);
         grAlphaTestFunction(GR_CMP_GREATER);
         // Iterated alpha is spread over 0 to 255, so a reference value in the middle makes some
         // pixels pass and others fail.
         grAlphaTestReferenceValue(128);
         r.alphaTest = GR_CMP_GREATER;
         r.alphaRef = 128;
     }, false, false},
    {"dither 4x4", [](zTRefState& r) {
         ColorCombine(r, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE);
         grDitherMode(GR_DITHER_4x4);
         r.dither = GR_DITHER_4x4;
     }, false, false},
    {"dither 2x2", [](zTRefState& r) {
         ColorCombine(r, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE);
         grDitherMode(GR_DITHER_2x2);
         r.dither = GR_DITHER_2x2;
     }, false, false},
    {"decal point", [](zTRefState& r) {
         TextureOn(r, false, false);
         ColorCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_TEXTURE);
     }, true, false},
    {"modulate bilinear perspective w-buffer", [](zTRefState& r) {
         TextureOn(r, true, false);
         ColorCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE);
         AlphaCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_ITERATED);
         Depth(r, GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, true);
     }, true, true},
    {"modulate clamp, fog, blend", [](zTRefState& r) {
         TextureOn(r, true, true);
         ColorCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE);
         Blend(r, GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA);
         GrFog_t fog[64];
         // The table rises evenly from 0 to 63 * 4 = 252, so each of its entries is different and
         // a wrong index changes the fog.
         for (int i = 0; i < 64; ++i)
             fog[i] = (GrFog_t)(i * 4);
         grFogTable(fog);
         grFogMode(GR_FOG_WITH_TABLE);
         grFogColorValue(0x00306090);
         r.fogMode = GR_FOG_WITH_TABLE;
         std::memcpy(r.fogTable, fog, 64);
         r.fogColor = 0x00306090;
     }, true, true},
    {"texture plus iterated, multiply blend", [](zTRefState& r) {
         TextureOn(r, false, false);
         ColorCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE);
         Blend(r, GR_BLEND_DST_COLOR, GR_BLEND_ZERO);
         // The mask is off, so pixels are compared with the depth buffer but never change it, and
         // later triangles are not hidden by earlier ones.
         Depth(r, GR_DEPTHBUFFER_WBUFFER, GR_CMP_LEQUAL, false);
     }, true, true},
    {"chroma key on the texture", [](zTRefState& r) {
         TextureOn(r, false, false);
         ColorCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE);
         grChromakeyMode(GR_CHROMAKEY_ENABLE);
         // The key is a colour that really occurs in the texture, texel 0x500A, widened to eight
         // bits per channel. The mask drops the top byte and leaves the 24 colour bits to compare.
         const uint32_t key = Expand565(TestTexture16()[5]) & 0xFFFFFF;
         grChromakeyValue(key);
         r.chroma = true;
         r.chromaKey = key;
     }, true, false},
    {"blend with texture alpha times iterated", [](zTRefState& r) {
         TextureOn(r, true, false);
         ColorCombine(r, GR_COMBINE_FUNCTION_BLEND, GR_COMBINE_FACTOR_LOCAL_ALPHA, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE);
         AlphaCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE);
         Blend(r, GR_BLEND_ONE, GR_BLEND_ONE_MINUS_SRC_COLOR);
     }, true, true},
    {"mip-mapped, point minification, bilinear magnification", [](zTRefState& r) {
         MipTextureOn(r, GR_MIPMAP_NEAREST, false, true, 0.5f);
         ColorCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE);
         Depth(r, GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, true);
     }, true, true},
    {"mip-mapped with dither, bilinear, bias", [](zTRefState& r) {
         MipTextureOn(r, GR_MIPMAP_NEAREST_DITHER, true, true, -1.25f);
         ColorCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_TEXTURE);
     }, true, true},
    {"mip-mapped with dither, one filter, blended", [](zTRefState& r) {
         // lanes of one vector on several levels, drawn by the loops that
         // take each lane's texel on its own
         MipTextureOn(r, GR_MIPMAP_NEAREST_DITHER, true, true, 0.0f);
         ColorCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_TEXTURE);
         Blend(r, GR_BLEND_ONE, GR_BLEND_ONE_MINUS_SRC_COLOR);
     }, true, true},
    {"texture blended by its level fraction", [](zTRefState& r) {
         MipTextureOn(r, GR_MIPMAP_NEAREST, true, true, 0.0f);
         // Has to follow MipTextureOn, which sets the texture unit to pass the texel through. This
         // call replaces that setting, and the two texRgb fields tell the reference about it.
         grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL, GR_COMBINE_FACTOR_LOD_FRACTION,
                      GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE);
         r.texRgbFunction = GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL;
         r.texRgbFactor = GR_COMBINE_FACTOR_LOD_FRACTION;
         ColorCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_TEXTURE);
     }, true, true},
    {"renderer's blend: fog, constant times iterated alpha", [](zTRefState& r) {
         TextureOn(r, true, false);
         ColorCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE);
         AlphaCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_ITERATED);
         // Alpha is the vertex alpha scaled by the constant's 0xB0, so the blend weight depends on
         // both. The white colour bits are not used by this colour combine.
         grConstantColorValue(0xB0FFFFFF);
         r.constant = 0xB0FFFFFF;
         Blend(r, GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA);
         Depth(r, GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, true);
         grDitherMode(GR_DITHER_4x4);
         r.dither = GR_DITHER_4x4;
         GrFog_t fog[64];
         for (int i = 0; i < 64; ++i)
             fog[i] = (GrFog_t)(255 - i * 3);
         grFogTable(fog);
         grFogMode(GR_FOG_WITH_TABLE);
         grFogColorValue(0x00200810);          // darker than the colours: negative differences
         r.fogMode = GR_FOG_WITH_TABLE;
         std::memcpy(r.fogTable, fog, 64);
         r.fogColor = 0x00200810;
     }, true, true},
    {"additive blend, texture alpha times iterated, alpha test", [](zTRefState& r) {
         TextureOn(r, false, true);
         ColorCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE);
         AlphaCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE);
         Blend(r, GR_BLEND_SRC_ALPHA, GR_BLEND_ONE);
         // The tested alpha is the product of texture and vertex alpha, so the test must see the
         // output of the alpha combine and not the vertex value.
         grAlphaTestFunction(GR_CMP_GEQUAL);
         grAlphaTestReferenceValue(90);
         r.alphaTest = GR_CMP_GEQUAL;
         r.alphaRef = 90;
         Depth(r, GR_DEPTHBUFFER_ZBUFFER, GR_CMP_LEQUAL, true);
     }, true, true},
    {"chroma key, iterated alpha test, decal", [](zTRefState& r) {
         TextureOn(r, false, false);
         ColorCombine(r, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_TEXTURE);
         AlphaCombine(r, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_NONE);
         grAlphaTestFunction(GR_CMP_LESS);
         grAlphaTestReferenceValue(200);
         r.alphaTest = GR_CMP_LESS;
         r.alphaRef = 200;
         grChromakeyMode(GR_CHROMAKEY_ENABLE);
         // Index 17 is column 1, row 1 of the texture: red 2, green 4, blue 0. The key, alpha test
         // and depth test are all on here, so the counters show which stage rejected a pixel.
         const uint32_t key = Expand565(TestTexture16()[17]) & 0xFFFFFF;
         grChromakeyValue(key);
         r.chroma = true;
         r.chromaKey = key;
         Depth(r, GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, true);
     }, true, true},
    {"constant colour, multiply blend, no depth", [](zTRefState& r) {
         ColorCombine(r, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_NONE);
         grConstantColorValue(0x80C08040);
         r.constant = 0x80C08040;
         Blend(r, GR_BLEND_DST_COLOR, GR_BLEND_ZERO);
     }, false, false},
};

// GoogleTest finds this overload through the namespace of zTScene and prints the name of the scene
// where it would otherwise dump the bytes of the struct.
void PrintTo(const zTScene& s, std::ostream* os)
{
    *os << s.name;
}

} // namespace

// Joins the window set-up of GlideTest with a scene as parameter. Both TEST_P bodies below run
// once for every entry of kScenes.
class GlideScene : public GlideTest, public ::testing::WithParamInterface<zTScene> {};

TEST_P(GlideScene, MatchesTheReferenceRasterizer)
{
    const zTScene& scene = GetParam();
    zTRefState ref;
    scene.setup(ref);
    // Starts the counters from zero, because they are compared with those of a reference
    // rasterizer that has just been created.
    grSstResetPerfStats();
    zCRefRaster r(320, 240);
    const std::vector<GrVertex> v = SceneTriangles(scene.perspective);
    // Both sides get each triangle in the same order. Depth tests and blending depend on what is
    // already on the screen, so another order would give other pixels.
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        grDrawTriangle(&v[i], &v[i + 1], &v[i + 2]);
        r.Triangle(ref, v[i], v[i + 1], v[i + 2]);
    }
    const std::vector<uint16_t> got = Read(0, 0, 80, 80), want = r.Region(0, 0, 80, 80);
    EXPECT_EQ(got, want) << scene.name << "\n" << Differences(got, want, 80);
    const GrSstPerfStats_t s = Stats();
    // The counters catch what the picture cannot: a pixel dropped by the wrong stage looks the
    // same but is counted in the wrong place.
    EXPECT_EQ(s.pixelsIn, r.counters.in);
    EXPECT_EQ(s.chromaFail, r.counters.chroma);
    EXPECT_EQ(s.zFuncFail, r.counters.depth);
    EXPECT_EQ(s.aFuncFail, r.counters.alpha);
    EXPECT_EQ(s.pixelsOut, r.counters.out);
}

INSTANTIATE_TEST_SUITE_P(Pipeline, GlideScene, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<zTScene>& i) {
                             // Test names may hold only letters, digits and underscores, so
                             // "w-buffer less" becomes "w_buffer_less". Two scenes must not end up
                             // with the same name after this.
                             std::string n;
                             // The cast is needed because std::isalnum is undefined for negative
                             // values, which a plain char can have.
                             for (const char* c = i.param.name; *c; ++c)
                                 n += std::isalnum((unsigned char)*c) ? *c : '_';
                             return n;
                         });

TEST_F(GlideTest, EveryDepthFunctionAndBlendFactorMatchesTheReference)
{
    const GrVertex near0 = Biased(Vtx(2, 2, 200, 100, 50, 160, 0.5f)), near1 = Biased(Vtx(30, 4, 10, 220, 90, 60, 0.5f));
    const GrVertex near2 = Biased(Vtx(12, 28, 90, 30, 250, 250, 0.5f));
    // The second triangle's 1/w runs from 0.1 to 0.6, to either side of the constant 0.5 of the
    // first, so its depth is not simply in front or behind.
    const GrVertex far0 = Biased(Vtx(0, 10, 250, 250, 0, 40, 0.25f)), far1 = Biased(Vtx(32, 12, 0, 250, 250, 200, 0.6f));
    const GrVertex far2 = Biased(Vtx(16, 30, 250, 0, 250, 120, 0.1f));
    // Counts through the compare functions as consecutive numbers from GR_CMP_NEVER to
    // GR_CMP_ALWAYS.
    for (int function = GR_CMP_NEVER; function <= GR_CMP_ALWAYS; ++function) {
        Clear(Rgb565(40, 80, 120));
        zTRefState ref;
        zCRefRaster r(320, 240, Rgb565(40, 80, 120));
        Flat();
        // The first triangle always uses GR_CMP_LESS to put known depths into the buffer. Only the
        // second one is drawn with the function under test.
        Depth(ref, GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, true);
        grDrawTriangle(&near0, &near1, &near2);
        r.Triangle(ref, near0, near1, near2);
        Depth(ref, GR_DEPTHBUFFER_WBUFFER, function, true);
        grDrawTriangle(&far0, &far1, &far2);
        r.Triangle(ref, far0, far1, far2);
        EXPECT_EQ(Read(0, 0, 34, 32), r.Region(0, 0, 34, 32)) << "depth function " << function;
    }
    const int srcFactors[] = {GR_BLEND_ZERO, GR_BLEND_SRC_ALPHA, GR_BLEND_DST_COLOR, GR_BLEND_DST_ALPHA, GR_BLEND_ONE,
                              GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE_MINUS_DST_COLOR, GR_BLEND_ONE_MINUS_DST_ALPHA,
                              GR_BLEND_ALPHA_SATURATE};
    const int dstFactors[] = {GR_BLEND_ZERO, GR_BLEND_SRC_ALPHA, GR_BLEND_SRC_COLOR, GR_BLEND_DST_ALPHA, GR_BLEND_ONE,
                              GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_COLOR, GR_BLEND_ONE_MINUS_DST_ALPHA};
    // The loop above leaves w-buffering on. A fresh zTRefState is used for each blend pair without
    // a call to Depth, so the board must be back to no depth buffering to agree with it.
    grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    for (int src : srcFactors)
        for (int dst : dstFactors) {
            // A background that is neither black nor white lets the destination factors show. All
            // 9 * 8 = 72 pairs start from this same colour on both sides.
            Clear(Rgb565(200, 100, 40));
            zTRefState ref;
            zCRefRaster r(320, 240, Rgb565(200, 100, 40));
            Flat();
            Blend(ref, src, dst);
            grDrawTriangle(&near0, &near1, &near2);
            r.Triangle(ref, near0, near1, near2);
            EXPECT_EQ(Read(0, 0, 34, 32), r.Region(0, 0, 34, 32)) << "blend " << src << ", " << dst;
        }
}

// ---- bad input -------------------------------------------------------------------------
TEST_F(GlideTest, NonFiniteAndOutOfRangeVerticesDrawNothingAndNeverCrash)
{
    Flat();
    // The last value is finite and not even huge, but still beyond the accepted coordinate range,
    // so a check for NaN and infinity alone would not be enough.
    const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 3.0e5f};
    grSstResetPerfStats();
    for (float b : bad) {
        // The bad value is once an x and once a y, while d is good. Each primitive below has at
        // least one bad vertex and must be dropped as a whole, before any pixel is counted.
        GrVertex a = Vtx(b, 10), c = Vtx(10, b), d = Vtx(20, 20);
        grDrawTriangle(&a, &c, &d);
        grDrawLine(&a, &d);
        grDrawPoint(&a);
        grAADrawLine(&c, &d);
        GrVertex list[3] = {a, c, d};
        grDrawPolygonVertexList(3, list);
    }
    EXPECT_EQ(Stats().pixelsIn, 0u);
    // attributes that are not finite draw, with something finite
    GrVertex a = Vtx(0, 0, NAN, INFINITY, -INFINITY, NAN, NAN, NAN, INFINITY), b = Vtx(40, 0), c = Vtx(0, 40);
    grDrawTriangle(&a, &b, &c);
    // Null vertices and a negative count must simply return. The pixels counted below come from
    // the triangle before.
    grDrawTriangle(nullptr, &b, &c);
    grDrawPolygonVertexList(3, nullptr);
    grDrawPolygonVertexList(-5, &a);
    EXPECT_GT(Stats().pixelsOut, 0u);
}

TEST_F(GlideTest, OutOfRangeAttributesDrawTheSameWithEveryPixelLoop)
{
    // values past +-1e30 on the way into the planes or out of them (set-up
    // takes another path for them with the wider loops)
    struct zTCase {
        const char* what;
        GrVertex a, b, c;
    };
    const zTCase cases[] = {
        {"huge colour", Vtx(10, 10, 3e30f, 40, 90), Vtx(60, 14, 0, 200, 30), Vtx(20, 50, 100, 100, 250)},
        // green past 1e30 at the first pixel's centre, less by about as much a pixel on
        {"steep green", Vtx(10.9f, 10, 20, 1e30f, 90), Vtx(12.72f, 10, 200, -1e30f, 30), Vtx(10.9f, 50, 100, 1e30f, 250)},
        {"bad 1/w and s", Vtx(10, 10, 20, 40, 90, 255, NAN, INFINITY, 3), Vtx(60, 14, 0, 200, 30, 255, 0.5f, 4, 9),
         Vtx(20, 50, 100, 100, 250, 255, 0.25f, 1, 1)},
        {"huge t", Vtx(10, 10, 20, 40, 90, 255, 1, 2, -5e30f), Vtx(60, 14, 0, 200, 30, 255, 0.5f, 4, 9),
         Vtx(20, 50, 100, 100, 250, 255, 0.25f, 1, 1)},
    };
    // The helpers need a state to fill in, but no reference picture is drawn in this test. The
    // pixel-at-a-time loops serve as the standard instead.
    zTRefState ref;
    TextureOn(ref, true, false);
    ColorCombine(ref, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_TEXTURE);
    for (const zTCase& k : cases) {
        auto draw = [&](int vector) {
            hostGlideSetVector(vector);
            Clear(Rgb565(10, 20, 30));
            grDrawTriangle(&k.a, &k.b, &k.c);
            return Read(0, 0, 64, 64);
        };
        const std::vector<uint16_t> want = draw(HOST_GLIDE_VECTOR_NONE);
        // Equal pictures would prove nothing if neither loop had drawn, so the triangle must first
        // change something on the background.
        EXPECT_NE(want, std::vector<uint16_t>(64 * 64, Rgb565(10, 20, 30))) << k.what;
        EXPECT_EQ(draw(HOST_GLIDE_VECTOR_AVX2), want) << k.what;
    }
    // The choice of loops is global, so the forced one is taken back for the tests that follow.
    hostGlideSetVector(-1);
}

TEST_F(GlideTest, HugeTrianglesAreClippedToTheScreenExactly)
{
    Flat();
    zTRefState ref;
    zCRefRaster r(320, 240);
    // The corners lie far off the screen but within the accepted range, and the triangle covers
    // every pixel. The colours come from gradients across tens of thousands of pixels, so an error
    // in stepping from the clipped start would show.
    const GrVertex a = Vtx(-20000, -15000, 10, 200, 30), b = Vtx(30000, 100, 250, 20, 90), c = Vtx(100, 31000, 60, 60, 250);
    grDrawTriangle(&a, &b, &c);
    r.Triangle(ref, a, b, c);
    const std::vector<uint16_t> got = Read(0, 0, 320, 240);
    EXPECT_EQ(got, r.Region(0, 0, 320, 240)) << Differences(got, r.Region(0, 0, 320, 240), 320);
    EXPECT_EQ(Stats().pixelsIn, 320u * 240u);
}

// ---- threads ------------------------------------------------------------------------------
TEST_F(GlideTest, BandThreadsDrawTheSamePixelsAsOneThread)
{
    const std::vector<GrVertex> v = SceneTriangles(true);
    // The order matters: the alpha combine is set only in the second round and never reset, so
    // running true first would carry it into the other round.
    for (bool rendererAlpha : {false, true}) {
    auto draw = [&](int threads) {
        hostGlideSetThreads(threads);
        Clear(Rgb565(10, 20, 30));
        grSstResetPerfStats();
        zTRefState ref;
        TextureOn(ref, true, false);
        ColorCombine(ref, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                     GR_COMBINE_OTHER_TEXTURE);
        Depth(ref, GR_DEPTHBUFFER_WBUFFER, GR_CMP_LESS, true);
        Blend(ref, GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA);
        if (rendererAlpha)      // the renderer's alpha: its own four-pixel loops
            AlphaCombine(ref, GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_CONSTANT,
                         GR_COMBINE_OTHER_ITERATED);
        grDitherMode(GR_DITHER_4x4);
        // Forty copies in 8 columns and 5 rows, 30 pixels apart, overlap heavily and reach over
        // much of the screen. The result then depends on each thread keeping the drawing order
        // within its part.
        for (int k = 0; k < 40; ++k)
            for (size_t i = 0; i + 2 < v.size(); i += 3) {
                GrVertex t[3] = {v[i], v[i + 1], v[i + 2]};
                for (GrVertex& x : t) {
                    x.x += (float)(k % 8) * 30.f;
                    x.y += (float)(k / 8) * 30.f;
                }
                grDrawTriangle(&t[0], &t[1], &t[2]);
            }
        grBufferClear(0, 0, 0xFFFF);    // a clear in the middle of the queue keeps its place
        // The same triangles again on the cleared screen. If the clear ran too early, older copies
        // would remain; if too late, these would be missing.
        for (size_t i = 0; i + 2 < v.size(); i += 3)
            grDrawTriangle(&v[i], &v[i + 1], &v[i + 2]);
        return std::make_pair(Read(0, 0, 320, 240), Stats());
    };
    const auto one = draw(1);
    const auto four = draw(4);
    EXPECT_EQ(one.first, four.first);
    EXPECT_EQ(one.second.pixelsIn, four.second.pixelsIn);
    // Depth failures depend on the order of overlapping triangles, so this total also shows
    // whether the order was kept.
    EXPECT_EQ(one.second.zFuncFail, four.second.zFuncFail);
    EXPECT_EQ(one.second.pixelsOut, four.second.pixelsOut);
    }
}

// Every pipeline state, drawn over the whole screen in copies and across a
// clear, then in small copies, is the same byte for byte with any number of threads and with the
// pixel-at-a-time loops, the four-pixel SSE2 loops or the AVX2 ones.
TEST_P(GlideScene, IsTheSameForAnyThreadCountAndPixelLoops)
{
    const zTScene& scene = GetParam();
    zTRefState ref;
    // The state is set once and shared by all the runs below, which change only the thread count
    // and the kind of pixel loop.
    scene.setup(ref);
    const std::vector<GrVertex> v = SceneTriangles(scene.perspective);
    auto draw = [&](int threads, int vector) {
        hostGlideSetThreads(threads);
        hostGlideSetVector(vector);
        Clear(Rgb565(10, 20, 30));
        grSstResetPerfStats();
        for (int pass = 0; pass < 2; ++pass) {
            // Twelve copies in a 4 by 3 grid, 75 pixels apart, spread the scene over the screen.
            // The second pass is moved 3 pixels to the right, so its edges fall on other columns
            // than in the first.
            for (int k = 0; k < 12; ++k)
                for (size_t i = 0; i + 2 < v.size(); i += 3) {
                    GrVertex t[3] = {v[i], v[i + 1], v[i + 2]};
                    for (GrVertex& x : t) {
                        x.x += (float)(k % 4) * 75.f + (float)pass * 3.f;
                        x.y += (float)(k / 4) * 75.f;
                    }
                    grDrawTriangle(&t[0], &t[1], &t[2]);
                }
            if (pass == 0)
                grBufferClear(0x00405060, 0, 0xC000);   // a clear between keeps its place in the queue
        }
        // narrow triangles (the wide loops draw them two rows at a time), out
        // over the right and bottom edges
        for (int k = 0; k < 48; ++k)
            for (size_t i = 0; i + 2 < v.size(); i += 3) {
                GrVertex t[3] = {v[i], v[i + 1], v[i + 2]};
                // The scale takes the values 0.05, 0.09, 0.13, 0.17 and 0.21, which turns
                // triangles up to 76 pixels wide into ones of at most about 16.
                const float scale = 0.05f + 0.04f * (float)(k % 5);
                for (GrVertex& x : t) {
                    // Shrinks the triangle towards its own first vertex, then moves it to its
                    // place in an 8 by 6 grid. The last column starts at 7 * 41 + 1 = 288, so some
                    // triangles cross the right edge at 320.
                    x.x = v[i].x + (x.x - v[i].x) * scale + (float)(k % 8) * 41.f + 1.f;
                    x.y = v[i].y + (x.y - v[i].y) * scale + (float)(k / 8) * 37.f + 2.f;
                }
                grDrawTriangle(&t[0], &t[1], &t[2]);
            }
        return std::make_pair(Read(0, 0, 320, 240), Stats());
    };
    // One thread with the pixel-at-a-time loops is the standard that all other runs are measured
    // against.
    const auto want = draw(1, HOST_GLIDE_VECTOR_NONE);
    struct zTRun {
        int threads, vector;
    };
    // Every kind of loop is run with one thread and with eight, and 2 and 3 threads add other ways
    // of dividing the screen among them.
    const zTRun runs[] = {{1, HOST_GLIDE_VECTOR_SSE2}, {1, HOST_GLIDE_VECTOR_AVX2}, {2, HOST_GLIDE_VECTOR_NONE},
                          {2, HOST_GLIDE_VECTOR_AVX2}, {3, HOST_GLIDE_VECTOR_SSE2}, {3, HOST_GLIDE_VECTOR_AVX2},
                          {8, HOST_GLIDE_VECTOR_NONE}, {8, HOST_GLIDE_VECTOR_SSE2}, {8, HOST_GLIDE_VECTOR_AVX2}};
    for (const zTRun& run : runs) {
        const auto got = draw(run.threads, run.vector);
        EXPECT_EQ(got.first, want.first) << scene.name << ", " << run.threads << " threads, loops " << run.vector
                                         << "\n" << Differences(got.first, want.first, 320);
        // Each thread counts its own share of the pixels, so equal totals show that none were lost
        // or counted twice when the shares were added up.
        EXPECT_EQ(got.second.pixelsIn, want.second.pixelsIn);
        EXPECT_EQ(got.second.chromaFail, want.second.chromaFail);
        EXPECT_EQ(got.second.zFuncFail, want.second.zFuncFail);
        EXPECT_EQ(got.second.aFuncFail, want.second.aFuncFail);
        EXPECT_EQ(got.second.pixelsOut, want.second.pixelsOut);
    }
    hostGlideSetVector(-1);
}
