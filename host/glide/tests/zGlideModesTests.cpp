// ============================================================================
//  zGlideModesTests.cpp - clears, colour formats, buffers, anti-aliasing,
//  the alpha buffer and depth compared to the bias
// ============================================================================
#include "zGlideTestSupport.h"

#include <cstring>

namespace {

// Passes the interpolated vertex colour and vertex alpha straight through both combine units. The
// alpha unit matters here as well: the anti-aliasing and alpha buffer tests read results that
// depend on it.
void Iterated()
{
    grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_NONE, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_NONE, FXFALSE);
}

// Draws an axis-aligned quad as a four-vertex fan, clockwise from the upper left corner. One
// colour, alpha and oow goes to all corners, so any inner pixel can stand for the whole. Square(0,
// 0, 4, ...) covers pixels 0 to 3 each way, which is why callers read (1, 1).
void Square(float x, float y, float size, float r, float g, float b, float a = 255, float oow = 1)
{
    const GrVertex v[4] = {Vtx(x, y, r, g, b, a, oow), Vtx(x + size, y, r, g, b, a, oow),
                           Vtx(x + size, y + size, r, g, b, a, oow), Vtx(x, y + size, r, g, b, a, oow)};
    grDrawPolygonVertexList(4, v);
}

} // namespace

TEST_F(GlideTest, ClearKeepsToTheClipWindowAndTheMasks)
{
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthMask(FXTRUE);
    // The right and bottom limits are exclusive: x runs from 10 to 29 and y from 20 to 24, which
    // gives the 20 * 5 = 100 pixels read below. Column 9 and row 25 lie just outside and must keep
    // their earlier contents.
    grClipWindow(10, 20, 30, 25);
    grBufferClear(0x0000FF00, 0, 0x1234);
    EXPECT_EQ(Read(10, 20, 20, 5), std::vector<uint16_t>(100, 0x07E0));
    EXPECT_EQ(Read(10, 20, 20, 5, GR_BUFFER_AUXBUFFER), std::vector<uint16_t>(100, 0x1234));
    EXPECT_EQ(Read(9, 20, 1, 1)[0], 0);
    EXPECT_EQ(Read(10, 25, 1, 1, GR_BUFFER_AUXBUFFER)[0], 0xFFFF);
    // With colour writes off and the depth mask still on, the red clear must leave the green
    // 0x07E0 alone while the depth moves from 0x1234 to 0x5555. The next step swaps the two masks
    // and expects the opposite.
    grColorMask(FXFALSE, FXFALSE);
    grBufferClear(0x00FF0000, 0, 0x5555);               // depth only
    EXPECT_EQ(Read(12, 22, 1, 1)[0], 0x07E0);
    EXPECT_EQ(Read(12, 22, 1, 1, GR_BUFFER_AUXBUFFER)[0], 0x5555);
    grColorMask(FXTRUE, FXFALSE);
    grDepthMask(FXFALSE);
    grBufferClear(0x00FF0000, 0, 0x7777);               // colour only
    EXPECT_EQ(Read(12, 22, 1, 1)[0], 0xF800);
    EXPECT_EQ(Read(12, 22, 1, 1, GR_BUFFER_AUXBUFFER)[0], 0x5555);
}

// A plain TEST without the fixture, because the colour format is fixed when the window opens and
// so each case has to open and shut down a window of its own.
TEST(GlideColorFormats, EveryFormatReadsItsOwnByteOrder)
{
    struct {
        int      format;
        uint32_t color;             // red 0x10, green 0x80, blue 0xF0, alpha 0x40 in the format
    } cases[] = {{GR_COLORFORMAT_ARGB, 0x401080F0}, {GR_COLORFORMAT_ABGR, 0x40F08010},
                 {GR_COLORFORMAT_RGBA, 0x1080F040}, {GR_COLORFORMAT_BGRA, 0xF0801040}};
    for (const auto& c : cases) {
        hostGlideReset();
        hostGlideSetThreads(1);
        hostGlideSetBoard("voodoo");
        grGlideInit();
        ASSERT_TRUE(grSstWinOpen(0, GR_RESOLUTION_320x240, GR_REFRESH_60Hz, c.format, GR_ORIGIN_UPPER_LEFT, 2, 1));
        // Dithering would shift the low bits of a colour by pixel position, and the exact
        // comparison with Rgb565 would then fail.
        grDitherMode(GR_DITHER_DISABLE);
        grBufferClear(c.color, 0, 0xFFFF);
        uint16_t px = 0;
        grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, 1, 1, 2, &px);
        EXPECT_EQ(px, Rgb565(0x10, 0x80, 0xF0)) << "clear, format " << c.format;
        // the constant colour and its alpha, through a blend with the constant's alpha
        grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                       GR_COMBINE_OTHER_NONE, FXFALSE);
        grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                       GR_COMBINE_OTHER_NONE, FXFALSE);
        // Only a pixel whose alpha is exactly 0x40 passes, so the triangle appears only if the
        // alpha byte was taken from the right place in the format. A wrong byte, such as 0x10 or
        // 0xF0, leaves the pixel black.
        grAlphaTestFunction(GR_CMP_EQUAL);
        grAlphaTestReferenceValue(0x40);
        grConstantColorValue(c.color);
        // Wipes the first clear, which had the very colour expected of the triangle. Without this
        // the second check would pass even if the triangle drew nothing.
        grBufferClear(0, 0, 0xFFFF);
        const GrVertex v[3] = {Vtx(0, 0), Vtx(8, 0), Vtx(0, 8)};
        grDrawTriangle(&v[0], &v[1], &v[2]);
        grLfbReadRegion(GR_BUFFER_BACKBUFFER, 1, 1, 1, 1, 2, &px);
        EXPECT_EQ(px, Rgb565(0x10, 0x80, 0xF0)) << "constant colour, format " << c.format;
        grGlideShutdown();
    }
    // The board, thread count and other host settings are global, so they are put back for the
    // tests that run afterwards.
    hostGlideReset();
}

TEST_F(GlideTest, RenderingToTheFrontBufferAndTripleBuffering)
{
    Iterated();
    grRenderBuffer(GR_BUFFER_FRONTBUFFER);
    Square(0, 0, 4, 255, 0, 0);
    EXPECT_EQ(Read(1, 1, 1, 1, GR_BUFFER_FRONTBUFFER)[0], 0xF800);
    EXPECT_EQ(Read(1, 1, 1, 1, GR_BUFFER_BACKBUFFER)[0], 0);
    // Drawing goes back to the back buffer before the window is reopened, so that the second half
    // tests swapping and not direct front buffer drawing.
    grRenderBuffer(GR_BUFFER_BACKBUFFER);

    grSstWinClose();
    // Three colour buffers and no auxiliary buffer this time. Dithering and the combine units are
    // set again afterwards, so the test does not rely on state outliving the window.
    ASSERT_TRUE(grSstWinOpen(0, GR_RESOLUTION_320x240, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 3, 0));
    grDitherMode(GR_DITHER_DISABLE);
    Iterated();
    const uint16_t colors[3] = {0xF800, 0x07E0, 0x001F};
    // Each frame draws its own pure colour, red, green, then blue, so the value read back tells
    // which frame a buffer holds.
    for (int frame = 0; frame < 3; ++frame) {
        Square(0, 0, 4, frame == 0 ? 255 : 0, frame == 1 ? 255 : 0, frame == 2 ? 255 : 0);
        grBufferSwap(1);
        EXPECT_EQ(Read(1, 1, 1, 1, GR_BUFFER_FRONTBUFFER)[0], colors[frame]);
    }
    // three frames later the first buffer comes round again as the back buffer
    EXPECT_EQ(Read(1, 1, 1, 1, GR_BUFFER_BACKBUFFER)[0], colors[0]);
    // After three swaps the front holds frame 2, the back frame 0, and the third buffer frame 1,
    // which is next in line after the back buffer.
    EXPECT_EQ(Read(1, 1, 1, 1, GR_BUFFER_TRIPLEBUFFER)[0], colors[1]);
}

TEST_F(GlideTest, AntiAliasedLinesFadeOutOverOnePixel)
{
    Iterated();
    // White is weighted by alpha over black, so the brightness read back is the coverage that the
    // anti-aliasing put into alpha.
    grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
    // The line runs along y = 10.5, the centre of row 10. The column read below starts at row 8,
    // so index 2 is the line and indices 1 and 3 are its fringes.
    GrVertex a = Vtx(2.5f, 10.5f), b = Vtx(20.5f, 10.5f);
    grAADrawLine(&a, &b);
    const std::vector<uint16_t> column = Read(10, 8, 1, 5);
    EXPECT_EQ(column[0], 0);                    // two rows away: nothing
    EXPECT_EQ(column[2], 0xFFFF);               // the line itself
    EXPECT_EQ(column[4], 0);
    // The shift keeps the five red bits, 0 to 31. A partly covered fringe must lie strictly
    // between the two ends.
    const int above = column[1] >> 11, below = column[3] >> 11;
    EXPECT_GT(above, 0);                        // the fringes: partly covered
    EXPECT_LT(above, 31);
    EXPECT_GT(below, 0);
    EXPECT_LT(below, 31);

    // the edges of an anti-aliased triangle get fringes on the outside only
    Clear();
    GrVertex t0 = Vtx(40, 10), t1 = Vtx(60, 10), t2 = Vtx(40, 30);
    // The three flags belong to the edges t0-t1, t1-t2 and t2-t0. Only the top edge at y = 10 is
    // smoothed, so row 9 above it gets a fringe while column 39, beside the left edge at x = 40,
    // stays black.
    grAADrawTriangle(&t0, &t1, &t2, FXTRUE, FXFALSE, FXFALSE);
    EXPECT_EQ(Read(45, 12, 1, 1)[0], 0xFFFF);
    const int fringe = Read(45, 9, 1, 1)[0] >> 11;
    EXPECT_GT(fringe, 0);
    EXPECT_LT(fringe, 31);
    EXPECT_EQ(Read(39, 15, 1, 1)[0], 0);        // the left edge was not asked for
}

TEST_F(GlideTest, AlphaBufferTakesAlphaWhenDepthBufferingIsOff)
{
    Iterated();
    grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    // The second argument enables alpha writes. With depth buffering off the auxiliary buffer is
    // free to hold alpha, so the vertex alpha 77 can be read back from it.
    grColorMask(FXTRUE, FXTRUE);
    Square(0, 0, 4, 255, 255, 255, 77);
    EXPECT_EQ(Read(1, 1, 1, 1, GR_BUFFER_AUXBUFFER)[0], 77);
    // destination alpha 77 weighs the new colour
    grAlphaBlendFunction(GR_BLEND_DST_ALPHA, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
    // The red result is (255 * 77) >> 8 = 76. The alpha factors are one and zero, so the new alpha
    // 200 replaces 77 instead of mixing with it.
    Square(0, 0, 4, 255, 0, 0, 200);
    EXPECT_EQ(Read(1, 1, 1, 1)[0], Rgb565((255 * 77) >> 8, 0, 0));
    EXPECT_EQ(Read(1, 1, 1, 1, GR_BUFFER_AUXBUFFER)[0], 200);
}

TEST_F(GlideTest, DepthComparedToTheBiasWritesTheIteratedDepth)
{
    Iterated();
    // In this mode the bias level is what gets compared with the stored depth, while the iterated
    // ooz is what gets written. The first quad therefore passes with 1000 and stores 30000.
    grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS);
    grDepthMask(FXTRUE);
    grDepthBufferFunction(GR_CMP_LESS);
    grDepthBiasLevel(1000);                     // 1000 < 0xFFFF everywhere: all pass
    GrVertex v[4] = {Vtx(0, 0), Vtx(4, 0), Vtx(4, 4), Vtx(0, 4)};
    for (GrVertex& x : v)
        x.ooz = 30000;
    grDrawPolygonVertexList(4, v);
    EXPECT_EQ(Read(1, 1, 1, 1, GR_BUFFER_AUXBUFFER)[0], 30000);
    grDepthBiasLevel(31000);                    // 31000 is not below 30000: all fail
    // The second quad has no red and would come out cyan, so a pixel that is still 0xFFFF proves
    // that the depth test rejected it.
    for (GrVertex& x : v)
        x.r = 0;
    grDrawPolygonVertexList(4, v);
    EXPECT_EQ(Read(1, 1, 1, 1)[0], 0xFFFF);
}

TEST_F(GlideTest, TextureMemoryOutlivesAWindowReopening)
{
    const std::vector<uint16_t> texels(64, 0x07E0);
    GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, (void*)texels.data()};
    // The texels are downloaded once, before the window closes. After the reopening only
    // grTexSource is called, so green pixels can come only from texture memory that was kept.
    grTexDownloadMipMap(GR_TMU0, 4096, GR_MIPMAPLEVELMASK_BOTH, &info);
    grSstWinClose();
    ASSERT_TRUE(grSstWinOpen(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1));
    grTexSource(GR_TMU0, 4096, GR_MIPMAPLEVELMASK_BOTH, &info);
    guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
    // The last two arguments are s and t. Their range 0 to 256 spans the whole texture whatever
    // its size, here 8 texels over 8 pixels.
    const GrVertex v[4] = {Vtx(0, 0, 255, 255, 255, 255, 1, 0, 0), Vtx(8, 0, 255, 255, 255, 255, 1, 256, 0),
                           Vtx(8, 8, 255, 255, 255, 255, 1, 256, 256), Vtx(0, 8, 255, 255, 255, 255, 1, 0, 256)};
    grDrawPolygonVertexList(4, v);
    EXPECT_EQ(Read(4, 4, 1, 1)[0], 0x07E0);
}

TEST_F(GlideTest, GuCombineHelpersSetThePublishedUnits)
{
    // Constant and vertices differ in every channel, and the alphas are 0x80 and 10, so a helper
    // that picks the wrong source gives a visibly wrong colour or fails the alpha test.
    grConstantColorValue(0x80204060);
    const GrVertex v[3] = {Vtx(0, 0, 200, 100, 50, 10), Vtx(8, 0, 200, 100, 50, 10), Vtx(0, 8, 200, 100, 50, 10)};
    struct {
        int      function;
        uint16_t want;
    } cases[] = {{GR_COLORCOMBINE_ZERO, 0},
                 {GR_COLORCOMBINE_CCRGB, Rgb565(0x20, 0x40, 0x60)},
                 {GR_COLORCOMBINE_ITRGB, Rgb565(200, 100, 50)},
                 {GR_COLORCOMBINE_ONE, 0xFFFF}};
    for (const auto& c : cases) {
        guColorCombineFunction(c.function);
        grDrawTriangle(&v[0], &v[1], &v[2]);
        EXPECT_EQ(Read(1, 1, 1, 1)[0], c.want) << "colour combine " << c.function;
    }
    // alpha from the constant colour, shown through the alpha test
    guColorCombineFunction(GR_COLORCOMBINE_ITRGB);
    guAlphaSource(GR_ALPHASOURCE_CC_ALPHA);
    grAlphaTestFunction(GR_CMP_EQUAL);
    grAlphaTestReferenceValue(0x80);
    Clear();
    grDrawTriangle(&v[0], &v[1], &v[2]);
    EXPECT_EQ(Read(1, 1, 1, 1)[0], Rgb565(200, 100, 50));
    guAlphaSource(GR_ALPHASOURCE_ITERATED_ALPHA);
    // The earlier triangle left the expected colour here. Without the clear, a triangle rejected
    // by the alpha test would look as if it had been drawn.
    Clear();
    grDrawTriangle(&v[0], &v[1], &v[2]);
    EXPECT_EQ(Read(1, 1, 1, 1)[0], 0);          // alpha 10 is not 0x80
}
