// ============================================================================
//  winDisplay_test.cpp - the window display on a real X display
//
//  Runs only when SKARBEL_DISPLAY_TEST=1 and the SDL2 back end starts (CI runs
//  it under Xvfb): a 640x480x16 window mode is filled with a known pattern
//  and presented; a screenshot of the whole X display (xwd, converted by
//  ImageMagick) must show the pattern in the window titled "Skarbel PL.64b".
//  The screenshot is kept as display-640x480x16.png in the working folder.
// ============================================================================
#include "hWin32.h"
#include "win.h"
#include "winInput.h"
#include "winVid.h"
#include "winWindow.h"

#include "hDisplayTestKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// Draws a test picture through the window layer in a 640x480 window with 16-bit pixels, then takes
// a screenshot of the X root window and compares samples of it. PatternPixel is the one source of
// the picture: the test stores its 16-bit words in the locked screen, and Expected widens the same
// words to 24 bits for the comparison. The window must exist before the mode is set, and the mode
// before the screen is locked. xwininfo finds the window by its title and supplies the origin to
// which the sample positions are added.
const WinApplicationInfo WinAppInfo = {
    "Skarbel PL.64b", "0.64b", "[SavedGame[.sav]]", 1024, "Ostrel Vantis", "Skarbel PL.64b", "0.64b", 0,
    "Skarbel PL.64b", "Skarbel PL.64b", "Skarbel.log", "About Skarbel", "No browser", nullptr,
};

int MainProg() { return 0; }

namespace {

using namespace hDisplayTestKit;

// The pattern: four coloured quarters and an 8-pixel checkerboard band.
WORD PatternPixel(int x, int y)
{
    // The band is tested before the quarters, so it covers the border between them at y = 240. Its
    // 16 rows hold two rows of squares: at x = 0, y = 232 gives 0 + 29, odd and white, while y =
    // 240 gives 0 + 30, even and black.
    if (y >= 232 && y < 248)
        return ((x / 8 + y / 8) & 1) ? 0xFFFF : 0x0000;
    if (y < 240)
        return x < 320 ? 0xF800 : 0x07E0;       // red, green
    return x < 320 ? 0x001F : 0xFFE0;           // blue, yellow
}

DWORD Expected(int x, int y)
{
    WORD p = PatternPixel(x, y);
    // Scales 5, 6 and 5 bits to 0..255. Yellow 0xFFE0 splits into 31, 63 and 0 and becomes
    // 0xFFFF00. The pattern uses only empty or full channels, so the rounding of the division
    // never shows.
    DWORD r = (p >> 11) * 255 / 31, g = ((p >> 5) & 63) * 255 / 63, b = (p & 31) * 255 / 31;
    return r << 16 | g << 8 | b;
}

TEST(WinDisplay, WindowModeShowsThePatternInTheTitledWindow)
{
    const char* wanted = getenv("SKARBEL_DISPLAY_TEST");
    if (!wanted || std::string(wanted) != "1")
        GTEST_SKIP() << "set SKARBEL_DISPLAY_TEST=1 on an X display (CI runs this under Xvfb)";
    // mkdtemp writes the final name over the X letters, so this has to be a writable array.
    char scratch[] = "/tmp/skarbel-display-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    setenv("SKARBEL_REGISTRY_DIR", (std::string(scratch) + "/registry").c_str(), 1);
    setenv("SKARBEL_LOCK_DIR", scratch, 1);
    ASSERT_EQ(hostBackend(), HOST_BACKEND_SDL) << "the SDL2 back end did not start on DISPLAY";

    winInstance = GetModuleHandleA(nullptr);
    winMemDC = CreateCompatibleDC(nullptr);
    winCalcFrameSize();
    winRegisterClasses();
    winDefaultWindowPosition();
    // Set after the default position, which would otherwise replace it, and before the window is
    // created. The comparison does not rely on 40,30, as it reads the real origin back.
    winWindowPos.left = 40;
    winWindowPos.top = 30;
    ASSERT_TRUE(winCreateMainWindow());
    vidInitModes();
    VidModeInfo request = {};
    request.displayKind = VID_KIND_WINDOW;
    request.width = 640;
    request.height = 480;
    request.bitsPerPixel = 16;
    ASSERT_TRUE(vidSetMode(request));
    // PatternPixel yields 5-6-5 words, so another pixel format would make the comparison
    // meaningless.
    ASSERT_EQ(VidPixelFormat.code, 0x565u);

    ASSERT_TRUE(vidLock(nullptr));
    for (int y = 0; y < 480; ++y) {
        // The pitch counts bytes, so the row offset is added to a BYTE pointer before the cast to
        // WORD.
        auto* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(VidScreen.pixels) + y * VidScreen.pitch);
        for (int x = 0; x < 640; ++x)
            row[x] = PatternPixel(x, y);
    }
    ASSERT_TRUE(vidUnlock(nullptr));
    vidPresentWindow();
    PumpFor(500);
    vidPresentWindow();
    PumpFor(300);

    std::string info = Capture("xwininfo -name 'Skarbel PL.64b' 2>&1");
    int left = Field(info, "Absolute upper-left X:"), top = Field(info, "Absolute upper-left Y:");
    int width = Field(info, "Width:"), height = Field(info, "Height:");
    ASSERT_GE(left, 0) << "no window titled \"Skarbel PL.64b\":\n" << info;
    // The window is one pixel larger each way than the mode; the extra column and row are checked
    // at offsets 640 and 480 below.
    EXPECT_EQ(width, 641);
    EXPECT_EQ(height, 481);

    std::string png = "display-640x480x16.png";
    std::string ppm = std::string(scratch) + "/shot.ppm";
    ASSERT_EQ(system(("xwd -root -silent | convert xwd:- -write " + png + " -depth 8 ppm:" + ppm).c_str()), 0);
    Picture shot;
    ASSERT_TRUE(ReadPpm(ppm, &shot));
    int mismatches = 0;
    // Steps of 7 and 5 are smaller than the 8-pixel squares, so no square of the band is missed.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5) {
            int sx = left + x, sy = top + y;
            ASSERT_LT(sx, shot.width);
            ASSERT_LT(sy, shot.height);
            // The counter rises only when the colours differ, so the first four mismatches are
            // printed and the rest are only counted.
            if (shot.At(sx, sy) != Expected(x, y) && ++mismatches < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << shot.At(sx, sy)
                              << ", expected " << Expected(x, y);
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(shot.At(left + 640, top + 100), 0u) << "the last column is black";
    EXPECT_EQ(shot.At(left + 100, top + 480), 0u) << "the last row is black";

    vidShutdown();
    DestroyWindow(winMainWindow);
    winMainWindow = nullptr;
    Capture(std::string("rm -rf ") + scratch);
}

} // namespace
