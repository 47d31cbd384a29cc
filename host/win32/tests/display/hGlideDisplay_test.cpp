// ============================================================================
//  hGlideDisplay_test.cpp - the 3D board's picture in a stand-in window
//
//  Runs only when SKARBEL_DISPLAY_TEST=1 and the SDL2 back end starts (CI runs it
//  under Xvfb): a window is opened through the stand-in, "glide2x.dll" is
//  loaded through LoadLibraryA and bound by name, its present hook puts every
//  swapped frame into the window, and a textured, fogged quad is drawn and
//  swapped. A screenshot of the X display (xwd, converted by ImageMagick)
//  must show the quad's checker cells, fogged, on the cleared background.
//  The screenshot is kept as glide-display.png in the working folder.
// ============================================================================
#include "hWin32.h"
#include "windows.h"
#include "zGlideHost.h"

#include "hDisplayTestKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace hDisplayTestKit;

// Checks the rendering path end to end by looking only at the finished screen. Glide calls go
// through pointers looked up at run time. Each buffer swap should reach PresentIntoWindow, which
// widens the 16-bit frame to 32-bit pixels and hands it to the window passed as the hook's user
// pointer. The test then finds that window by its title, photographs the whole X screen and
// samples points relative to the window's corner. The order matters: the window and hook exist
// before the board opens, and messages are pumped after each swap before the screen is read.
const char kTitle[] = "Glide display test";
constexpr int kWidth = 640, kHeight = 480;
// Spans 160 to 416 across and 120 to 376 down, leaving cleared background on every side to sample.
constexpr int kQuadLeft = 160, kQuadTop = 120, kQuadSize = 256;     // 1 screen pixel per 1/4 texel
constexpr int kCell = 8;                                            // checker cell in texels (64 x 64 texture)

// The board's frame into the window, 5-6-5 widened to 8 bits a channel.
void PresentIntoWindow(const FxU16* pixels, int width, int height, int stride, void* user)
{
    std::vector<DWORD> image(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            FxU16 p = pixels[size_t(y) * size_t(stride) + size_t(x)];
            DWORD r = (p >> 11) * 255 / 31, g = ((p >> 5) & 63) * 255 / 63, b = (p & 31) * 255 / 31;
            image[size_t(y) * size_t(width) + size_t(x)] = r << 16 | g << 8 | b;
        }
    hostPresentPixels(static_cast<HWND>(user), image.data(), width, height, width);
}

// Needs no painting of its own, because the picture arrives through hostPresentPixels.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Takes the pointer type from the header's declaration but the address from the loaded library, so
// the name is never linked directly. Expects a variable called module in scope.
#define GLIDE_PROC(fn) auto fn##_ = reinterpret_cast<decltype(&fn)>(GetProcAddress(module, #fn))

// The same oow at every corner keeps the texture mapping free of perspective. Coordinates run to
// 256 across the 64-texel texture, so s = 32 is texel 8, the start of the second cell.
GrVertex Corner(float x, float y, float s, float t)
{
    GrVertex v = {};
    v.x = x;
    v.y = y;
    v.r = v.g = v.b = v.a = 255.0f;
    v.oow = 1.0f;
    v.tmuvtx[0].sow = s;
    v.tmuvtx[0].tow = t;
    v.tmuvtx[0].oow = 1.0f;
    return v;
}

TEST(GlideDisplay, SwappedTexturedFoggedQuadShowsInTheWindow)
{
    const char* wanted = getenv("SKARBEL_DISPLAY_TEST");
    // The null test must come first, as a std::string cannot be built from a null pointer.
    if (!wanted || std::string(wanted) != "1")
        GTEST_SKIP() << "set SKARBEL_DISPLAY_TEST=1 on an X display (CI runs this under Xvfb)";
    // Once the test has been asked for, a missing display back end is a failure rather than a
    // skip.
    ASSERT_EQ(hostBackend(), HOST_BACKEND_SDL) << "the SDL2 back end did not start on DISPLAY";

    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = "GlideDisplayTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
    // A popup has no caption or border, so the client area is the full 640 x 480 the board's frame
    // fills.
    HWND window = CreateWindowExA(0, "GlideDisplayTest", kTitle, WS_POPUP | WS_VISIBLE, 40, 30, kWidth, kHeight,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    PumpFor(300);

    HMODULE module = LoadLibraryA("C:\\WINDOWS\\glide2x.dll");
    ASSERT_NE(module, nullptr) << "libglide2x.so not found (SKARBEL_GLIDE_PATH)";
    GLIDE_PROC(hostGlideSetPresentHook);
    GLIDE_PROC(hostGlideSetBoard);
    GLIDE_PROC(grGlideInit);
    GLIDE_PROC(grSstWinOpen);
    GLIDE_PROC(grSstControl);
    GLIDE_PROC(grDitherMode);
    GLIDE_PROC(grBufferClear);
    GLIDE_PROC(grBufferSwap);
    GLIDE_PROC(grColorCombine);
    GLIDE_PROC(grTexCombine);
    GLIDE_PROC(grTexFilterMode);
    GLIDE_PROC(grTexMinAddress);
    GLIDE_PROC(grTexDownloadMipMap);
    GLIDE_PROC(grTexSource);
    GLIDE_PROC(grFogMode);
    GLIDE_PROC(grFogColorValue);
    GLIDE_PROC(grFogTable);
    GLIDE_PROC(grDrawTriangle);
    GLIDE_PROC(grGlideShutdown);
    // Checks every entry point before the first call, since a missing one would be called through
    // null.
    for (void* proc : {(void*)hostGlideSetPresentHook_, (void*)hostGlideSetBoard_, (void*)grGlideInit_,
                       (void*)grSstWinOpen_, (void*)grSstControl_, (void*)grDitherMode_, (void*)grBufferClear_,
                       (void*)grBufferSwap_, (void*)grColorCombine_, (void*)grTexCombine_, (void*)grTexFilterMode_,
                       (void*)grTexMinAddress_, (void*)grTexDownloadMipMap_, (void*)grTexSource_, (void*)grFogMode_,
                       (void*)grFogColorValue_, (void*)grFogTable_, (void*)grDrawTriangle_, (void*)grGlideShutdown_})
        ASSERT_NE(proc, nullptr);

    ASSERT_TRUE(hostGlideSetBoard_("voodoo"));
    hostGlideSetPresentHook_(&PresentIntoWindow, window);
    grGlideInit_();
    // The upper-left origin makes y grow downwards as in the window, and the ARGB format governs
    // how the clear and fog colours below are read.
    ASSERT_TRUE(grSstWinOpen_(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT,
                              2, 1));
    grSstControl_(GR_CONTROL_ACTIVATE);
    // Dithering would scatter neighbouring values through the flat areas and disturb single-pixel
    // samples.
    grDitherMode_(GR_DITHER_DISABLE);

    // A 64 x 64 checker of white and green cells, point sampled.
    std::vector<FxU16> texels(64 * 64);
    // A cell is green when its column and row numbers add up to an odd number: s = 8, t = 0 gives
    // 1 + 0, so green.
    for (int t = 0; t < 64; ++t)
        for (int s = 0; s < 64; ++s)
            texels[size_t(t) * 64 + size_t(s)] = ((s / kCell + t / kCell) & 1) ? 0x07E0 : 0xFFFF;
    GrTexInfo info = {GR_LOD_64, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, texels.data()};
    FxU32 at = grTexMinAddress_(GR_TMU0);
    grTexDownloadMipMap_(GR_TMU0, at, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource_(GR_TMU0, at, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexFilterMode_(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
    grTexCombine_(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
                  GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE);
    // Passes the texture colour through alone, so the corners' own colours do not affect the
    // result.
    grColorCombine_(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                    GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    // Half-way fog towards red everywhere.
    GrFog_t fog[GR_FOG_TABLE_SIZE];
    // With every entry equal, the fog amount does not depend on depth.
    for (GrFog_t& f : fog)
        f = 128;
    grFogTable_(fog);
    grFogColorValue_(0xFFFF0000);
    grFogMode_(GR_FOG_WITH_TABLE);

    grBufferClear_(0xFF202060, 0, 0xFFFF);
    const float l = kQuadLeft, t = kQuadTop, r = kQuadLeft + kQuadSize, b = kQuadTop + kQuadSize;
    GrVertex a = Corner(l, t, 0, 0), c = Corner(r, b, 256, 256);
    GrVertex v1 = Corner(r, t, 256, 0), v2 = Corner(l, b, 0, 256);
    // The two triangles share the diagonal from a to c and wind the same way.
    grDrawTriangle_(&a, &v1, &c);
    grDrawTriangle_(&a, &c, &v2);
    grBufferSwap_(1);
    PumpFor(500);
    // A second frame, once the window is surely mapped.
    grBufferClear_(0xFF202060, 0, 0xFFFF);
    grDrawTriangle_(&a, &v1, &c);
    grDrawTriangle_(&a, &c, &v2);
    grBufferSwap_(1);
    PumpFor(300);

    // Error output is merged in so that a failed lookup explains itself in the assertion message
    // below.
    std::string xinfo = Capture(std::string("xwininfo -name '") + kTitle + "' 2>&1");
    int left = Field(xinfo, "Absolute upper-left X:"), top = Field(xinfo, "Absolute upper-left Y:");
    ASSERT_GE(left, 0) << "no window titled \"" << kTitle << "\":\n" << xinfo;
    EXPECT_GE(Field(xinfo, "Width:"), kWidth);
    EXPECT_GE(Field(xinfo, "Height:"), kHeight);

    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char scratch[] = "/tmp/skarbel-glide-display-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    std::string ppm = std::string(scratch) + "/shot.ppm";
    // The depth of 8 gives the maxval of 255 that ReadPpm insists on. The status checked is that
    // of convert, the last command in the pipe.
    ASSERT_EQ(system(("xwd -root -silent | convert xwd:- -write glide-display.png -depth 8 ppm:" + ppm).c_str()), 0);
    Picture shot;
    ASSERT_TRUE(ReadPpm(ppm, &shot));
    Capture(std::string("rm -rf ") + scratch);
    // Picture::At does no range check, so the window's right and bottom edges must lie within the
    // screenshot.
    ASSERT_LE(left + kWidth, shot.width);
    ASSERT_LE(top + kHeight, shot.height);

    // Background outside the quad; white cells fog to (255, 128, 128), green to (255, 128, 0)/2 + red/2.
    const DWORD background = 0x202063, fogWhite = 0xFF8080, fogGreen = 0x808000;
    int mismatches = 0, checked = 0;
    auto expect = [&](int x, int y, DWORD want) {
        ++checked;
        DWORD got = shot.At(left + x, top + y);
        // A slack of 12 absorbs one step of a 5-bit channel, about 8 of 255. Only the first five
        // mismatches are reported singly; the rest are just counted.
        if (!Near(got, want, 12) && ++mismatches < 6)
            ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got << ", expected about " << want;
    };
    for (int y : {20, 100, 400, 470})
        for (int x : {10, 150, 500, 630})
            expect(x, y, background);
    const int cellPixels = kQuadSize / (64 / kCell);            // 32 screen pixels a cell
    // Samples cell centres, away from the colour edges; the first is at 176,136 and white. Cells
    // with cx equal to cy lie on the triangles' shared diagonal, so a gap along it would show.
    for (int cy = 0; cy < 8; ++cy)
        for (int cx = 0; cx < 8; ++cx)
            expect(kQuadLeft + cx * cellPixels + cellPixels / 2, kQuadTop + cy * cellPixels + cellPixels / 2,
                   ((cx + cy) & 1) ? fogGreen : fogWhite);
    EXPECT_EQ(mismatches, 0) << "of " << checked << " sampled pixels";

    // The hook holds the window handle, so it is removed before the window goes, and while the
    // library that provides the call is still loaded.
    grGlideShutdown_();
    hostGlideSetPresentHook_(nullptr, nullptr);
    FreeLibrary(module);
    DestroyWindow(window);
}

} // namespace
