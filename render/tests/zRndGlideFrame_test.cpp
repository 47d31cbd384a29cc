// ============================================================================
//  zRndGlideFrame_test.cpp - frames, presentation and 2D frame-buffer access
//  on the software board, read back from its buffers and from the window
// ============================================================================
#include "zRndGlideTest.h"

#include "hostPath.h"
#include "hWin32.h"
#include "texus.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <cstring>

namespace {

using Lines = std::vector<std::string>;

// Rows are packed without padding, so the vector can be handed to a blit as it is. The sizes must
// not be negative, because the casts would turn them into huge counts.
std::vector<uint16_t> Solid(int w, int h, uint16_t value)
{
    return std::vector<uint16_t>(size_t(w) * size_t(h), value);
}

// Column x of row y holds x + 1000 * y (as far as 16 bits go).
std::vector<uint16_t> Numbered(int w, int h)
{
    // The value tells which source pixel landed where: column 7 of row 3 holds 3007. Pixel (0, 0)
    // holds 0 and so looks like a black screen, and from row 66 on the values wrap at 65536.
    std::vector<uint16_t> p(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[size_t(y) * size_t(w) + size_t(x)] = uint16_t(x + 1000 * y);
    return p;
}

// The width must be the row length of the buffer that was read, 640 or 800 here. Nothing checks x
// and y, so callers compare the buffer's size first or stay within known bounds.
uint16_t At(const std::vector<uint16_t>& screen, int width, int x, int y)
{
    return screen[size_t(y) * size_t(width) + size_t(x)];
}

// The process id keeps test runs that go on at the same time from sharing a file. Only the name is
// made here, not the file.
std::string TempName(const std::string& name)
{
    return "/tmp/skarbel-render-" + std::to_string(getpid()) + "-" + name;
}

} // namespace

TEST_F(zRndGlideTest, ClearThenBlitLandsInTheBackBuffer)
{
    zCRnd_Glide* r = Up();
    zTRGBA blue = {0, 0, 255, 255};
    r->Vid_Clear(blue);
    // The 8 by 4 picture covers columns 100 to 107 and rows 50 to 53. Its first pixel is 0 and
    // must replace the blue, its last is 7 + 1000 * 3 = 3007, and column 108 must still show the
    // clear colour.
    auto picture = Numbered(8, 4);
    r->Vid_BlitGfx(picture.data(), 8, 4, 100, 50, 255);
    auto screen = zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER);
    ASSERT_EQ(screen.size(), 640u * 480u);
    EXPECT_EQ(At(screen, 640, 0, 0), 0x001F);
    EXPECT_EQ(At(screen, 640, 100, 50), 0);
    EXPECT_EQ(At(screen, 640, 107, 53), 3007);
    EXPECT_EQ(At(screen, 640, 108, 53), 0x001F);
}

TEST_F(zRndGlideTest, BlitGfxClipsBothPathsToTheScreen)
{
    // Each case names the first visible screen pixel and the source pixel expected there. For
    // {-10, -2, 20, 4} ten columns and two rows are cut off, so screen (0, 0) shows source (10,
    // 2), which is 10 + 1000 * 2 = 2010. Alpha 255 takes the region path and 128 the alpha path.
    // The two far off positions check that clipping copes with coordinates near the limits of an
    // int.
    struct {
        int  x, y, w, h, alpha;
        bool written;
        int  firstX, firstY;        // where the rectangle's first visible pixel lands
        int  srcX, srcY;            // and which source pixel that is
    } cases[] = {
        {600, 10, 40, 5, 255, true, 600, 10, 0, 0},       // exactly to the right edge
        {620, 10, 40, 5, 255, true, 620, 10, 0, 0},       // clipped on the right
        {10, 470, 5, 500, 255, true, 10, 470, 0, 0},      // height 500 clipped at the bottom
        {10, 500, 5, 5, 255, false, 0, 0, 0, 0},          // below the screen
        {-10, 5, 20, 3, 128, true, 0, 5, 10, 0},          // alpha path, left edge
        {-10, -2, 20, 4, 255, true, 0, 0, 10, 2},         // region path, left and top edges
        {630, 475, 20, 20, 128, true, 630, 475, 0, 0},    // alpha path, right and bottom edges
        {-50, 0, 20, 3, 255, false, 0, 0, 0, 0},          // wholly left
        {2000000000, 0, 20, 3, 255, false, 0, 0, 0, 0},   // far off
        {-2000000000, 0, 20, 3, 128, false, 0, 0, 0, 0},
    };
    zCRnd_Glide* r = Up();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h) + " alpha " + std::to_string(c.alpha));
        zTRGBA black = {0, 0, 0, 0};
        // Picture and log start empty in every round, so the pixel count and the off-screen
        // message can only come from this case.
        r->Vid_Clear(black);
        auto picture = Numbered(c.w, c.h);
        log.Clear();
        // 2D drawing happens inside the access bracket: there the pixel
        // pipeline takes the picture's colour as it is.
        r->Vid_BeginLfbAccess();
        r->Vid_BlitGfx(picture.data(), c.w, c.h, c.x, c.y, c.alpha);
        r->Vid_EndLfbAccess();
        auto screen = zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER);
        int nonBlack = 0;
        for (uint16_t p : screen)
            nonBlack += p != 0;
        // A picture wholly outside must leave the screen black and say so in the log. There is no
        // first pixel to compare, so the round ends here.
        if (!c.written) {
            EXPECT_EQ(nonBlack, 0);
            EXPECT_TRUE(log.Contains("is off screen"));
            continue;
        }
        EXPECT_GT(nonBlack, 0);
        uint16_t want = uint16_t(c.srcX + 1000 * c.srcY);
        // An opaque pixel arrives unchanged. A blended one over black has no exact value here,
        // only the demand that it is not black, and a source pixel of 0 is left out because it
        // stays black at any strength.
        if (c.alpha == 255) {
            EXPECT_EQ(At(screen, 640, c.firstX, c.firstY), want);
        } else if (want != 0) {
            EXPECT_NE(At(screen, 640, c.firstX, c.firstY), 0) << "blended at half strength";
        }
        // Neither path may leave the frame buffer locked behind it, and that includes the alpha
        // path.
        EXPECT_EQ(r->Vid_IsLocked(), 0);
    }
}

TEST_F(zRndGlideTest, BlitGfxClipsAtEightHundredBySixHundred)
{
    // At 800 by 600 the 40 by 40 picture at (780, 580) keeps only its first 20 columns and rows,
    // ending in the corner pixel (799, 599). Column 779 shows that nothing moved to the left to
    // make it fit.
    zCRnd_Glide* r = Up("voodoo2", 800, 600);
    auto picture = Solid(40, 40, 0xFFFF);
    r->Vid_BlitGfx(picture.data(), 40, 40, 780, 580, 255);
    auto screen = zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER);
    ASSERT_EQ(screen.size(), 800u * 600u);
    EXPECT_EQ(At(screen, 800, 799, 599), 0xFFFF);
    EXPECT_EQ(At(screen, 800, 780, 580), 0xFFFF);
    EXPECT_EQ(At(screen, 800, 779, 580), 0);
    // Rows 500 to 539 would be lost if clipping used a fixed height of 480 instead of the height
    // of the current mode.
    r->Vid_BlitGfx(picture.data(), 40, 40, 10, 500, 255);    // beyond 480, within 600
    screen = zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER);
    EXPECT_EQ(At(screen, 800, 10, 539), 0xFFFF);
}

TEST_F(zRndGlideTest, ColourKeyIsOnAroundEveryBlitAndOffAfterIt)
{
    zCRnd_Glide* r = Up();
    // The key goes to the board as it was given: 0xFFFF00 is the 16776960 in the recorded call.
    r->Vid_SetBlitTarget(0xFFFF00);
    EXPECT_EQ(r->Vid_GetBlitTarget(), 0xFFFF00);
    r->Vid_BeginBlitTarget();
    auto picture = Solid(4, 4, 0x1234);
    Lines written = Calls([&] { r->Vid_BlitGfx(picture.data(), 4, 4, 0, 0, 255); });
    ASSERT_GE(written.size(), 3u);
    EXPECT_EQ(written[0], "grChromakeyMode(1)");
    EXPECT_EQ(written[1], "grChromakeyValue(16776960)");
    EXPECT_EQ(written.back(), "grChromakeyMode(0)");
    // Row 500 lies below the 480 visible ones, so no pixel is written. The key must still be
    // switched off on this early way out, or later drawing would be keyed too.
    Lines skipped = Calls([&] { r->Vid_BlitGfx(picture.data(), 4, 4, 0, 500, 255); });
    EXPECT_EQ(skipped, (Lines{"grChromakeyMode(1)", "grChromakeyValue(16776960)", "grChromakeyMode(0)"}));
    // Once the blit target has ended, a clipped blit has no key to set and makes no board call at
    // all.
    r->Vid_EndBlitTarget();
    skipped = Calls([&] { r->Vid_BlitGfx(picture.data(), 4, 4, 0, 500, 255); });
    EXPECT_TRUE(skipped.empty());
}

TEST_F(zRndGlideTest, BadRectanglesAreReportedAndWriteNothing)
{
    zCRnd_Glide* r = Up();
    auto picture = Solid(4, 4, 0xFFFF);
    // A null picture, a negative width and a zero height give the same message, one for each call,
    // whichever alpha is asked for.
    r->Vid_BlitGfx(nullptr, 4, 4, 0, 0, 255);
    r->Vid_BlitGfx(picture.data(), -4, 4, 0, 0, 255);
    r->Vid_BlitGfx(picture.data(), 4, 0, 0, 0, 128);
    EXPECT_EQ(log.Count("no picture to blit"), 3);
    // The marker value shows whether a refused read touched the caller's memory. The stride counts
    // bytes: four 16-bit pixels need 8, so 4 is too small.
    std::vector<uint16_t> out(16, 0xABCD);
    r->Vid_GetRect(out.data(), 4, 4, 4, 0, 0);              // stride too small
    r->Vid_GetRect(out.data(), 4, 4, 8, -1, 0);
    r->Vid_GetRect(nullptr, 4, 4, 8, 0, 0);
    EXPECT_EQ(log.Count("bad rectangle"), 3);
    EXPECT_EQ(out[0], 0xABCD);
    // Columns 638 to 641 pass the first argument check but not the 640 columns of the screen, so
    // this failure has a message of its own.
    r->Vid_GetRect(out.data(), 4, 4, 8, 638, 0);            // reaches past the right edge
    EXPECT_TRUE(log.Contains("C:zRndGlide(zCRnd_Glide::Vid_GetRect):GetRect failed."));
    // A valid read replaces the marker with the black of the untouched back buffer, which shows
    // that the refusals above were due to their arguments.
    r->Vid_GetRect(out.data(), 4, 4, 8, 0, 0);
    EXPECT_EQ(out[0], 0);
}

TEST_F(zRndGlideTest, PointsAndLinesGetTheirColourFromTheFiveSixFivePixel)
{
    zCRnd_Glide* r = Up();
    // 0xF800 has all five red bits set and no others, so it widens to red 255, green 0, blue 0.
    // The constant colour carries red in its low byte, hence 255.
    Lines point = Calls([&] { r->DrawPoint2D(5, 6, 0xF800); });
    ASSERT_EQ(point.size(), 6u);
    EXPECT_EQ(point[0], "grConstantColorValue(255)");
    // Finding the text at position 0 is a test for a prefix: position and colour are compared, the
    // rest of the vertex is left open.
    EXPECT_EQ(point[3].rfind("grDrawPoint({5, 6, 0, 255, 0, 0, ", 0), 0u) << point[3];
    EXPECT_EQ(r->GetPolyDrawMode(), 0) << "the draw mode is back";
    // The first and last recorded calls are the saving and the restoring of the board's state, so
    // drawing a line must not change the settings of whatever is drawn next.
    Lines line = Calls([&] { r->DrawLine2D(1, 2, 30, 2, 0x07E0); });
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.front(), "grGlideGetState(ptr)");
    EXPECT_EQ(line.back().rfind("grGlideSetState(", 0), 0u);
    bool drawn = false;
    for (const std::string& c : line)
        drawn |= c.rfind("grDrawLine({1, 2, 0, 0, 255, 0, ", 0) == 0;
    EXPECT_TRUE(drawn);
    auto screen = zRndHeadless_ReadBuffer(GR_BUFFER_BACKBUFFER);
    // Both ends included, x = 1 to 30 would be 30 pixels. The board leaves out the end point, so
    // 29 remain.
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0x07E0), 29) << "30 columns, the last end open";
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0xF800), 1);
}

TEST_F(zRndGlideTest, VisibilityTestCountsPixelsThatPassTheDepthTest)
{
    zCRnd_Glide* r = Up();
    r->BeginFrame();
    zTRGBA black = {0, 0, 0, 0};
    r->Vid_Clear(black);
    // Of the depth arguments used here the larger one is nearer: 1.0 hides 0.01 where the lines
    // cross the same pixels.
    r->DrawLineDepth(10, 10, 1.0f, 100, 10, 1.0f, 0xFFFF);     // near

    r->BeginVisibilityTest();
    EXPECT_EQ(r->EndVisibilityTest(), 0) << "nothing drawn";
    r->BeginVisibilityTest();
    // Columns 20 to 90 of row 10 lie wholly within the near line's 10 to 100, so no pixel passes
    // the depth test.
    r->DrawLineDepth(20, 10, 0.01f, 90, 10, 0.01f, 0xF800);    // far, behind the near line
    EXPECT_EQ(r->EndVisibilityTest(), 0);
    r->BeginVisibilityTest();
    r->DrawLineDepth(20, 40, 0.01f, 90, 40, 0.01f, 0xF800);    // far, in the open
    // The answer is a yes or no rather than a count: the line covers dozens of pixels and the
    // result is still 1.
    EXPECT_EQ(r->EndVisibilityTest(), 1);
    // The hidden line accounts for the depth failures. Reading the statistics does not clear them,
    // only the explicit reset does.
    zTRnd_Stats stats;
    r->GetStatistics(stats);
    EXPECT_GT(stats.pixelsIn, 0u);
    EXPECT_GT(stats.depthTestFails, 0u);
    r->ResetStatistics();
    r->GetStatistics(stats);
    EXPECT_EQ(stats.pixelsIn, 0u);
}

TEST_F(zRndGlideTest, LockIsHeldOnceAndAccessBracketsDoNotNest)
{
    zCRnd_Glide* r = Up();
    r->Vid_Lock();
    ASSERT_EQ(r->Vid_IsLocked(), 1);
    EXPECT_NE(r->Vid_GetLfb(), nullptr);
    // The stride is in bytes, so a row of 640 pixels of 16 bits needs at least 1280. The board may
    // use longer rows, and code that walks the buffer has to step by this value.
    EXPECT_GE(r->lfbStride, 1280);
    EXPECT_TRUE(Calls([&] { r->Vid_Lock(); }).empty()) << "a held lock is kept";

    r->Vid_BeginLfbAccess();
    EXPECT_EQ(r->Vid_IsLocked(), 0) << "beginning access releases a held lock";
    EXPECT_TRUE(log.Contains("C: zRndGlide (zCRnd_Glide::Vid_BeginLfbAccess) : Framebuffer locked !"));
    EXPECT_TRUE(Calls([&] { r->Vid_BeginLfbAccess(); }).empty()) << "a second begin does nothing";
    // Closing the bracket is one call that puts the saved state back. A second end finds no open
    // bracket and must not restore that state again.
    Lines end = Calls([&] { r->Vid_EndLfbAccess(); });
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].rfind("grGlideSetState(", 0), 0u);
    EXPECT_TRUE(Calls([&] { r->Vid_EndLfbAccess(); }).empty());
}

TEST_F(zRndGlideTest, ScreenDumpWritesTheFrontBufferBottomUp)
{
    zCRnd_Glide* r = Up();
    zTRGBA black = {0, 0, 0, 0};
    r->Vid_Clear(black);
    // The dump stores five bits for each colour, so green loses its lowest bit and red and green
    // move down one place: 0xF800 becomes 0x7C00 and 0x07E0 becomes 0x03E0, while blue 0x001F
    // stays.
    const uint16_t colours[] = {0xFFFF, 0xF800, 0x07E0, 0x001F};
    for (int i = 0; i < 4; ++i) {
        auto p = Solid(1, 1, colours[i]);
        // The file starts with the bottom row, so these four pixels on row 479 come directly after
        // the header.
        r->Vid_BlitGfx(p.data(), 1, 1, i, 479, 255);        // bottom row, left
    }
    auto top = Solid(1, 1, 0x8410);
    r->Vid_BlitGfx(top.data(), 1, 1, 0, 0, 255);
    r->Vid_Blit();                                          // the picture becomes the front buffer

    std::string name = TempName("dump.tga");
    ASSERT_EQ(r->ScreenDump(name.c_str()), 1);
    EXPECT_TRUE(log.Contains("C: Dumping screen to " + name));
    std::ifstream in(name, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 18 header bytes and 640 * 480 pixels of 2 bytes: 18 + 614400 = 614418.
    ASSERT_EQ(file.size(), 614418u);
    // Type 2 is an uncompressed true-colour TGA. Sizes are stored low byte first, so 0x80, 2 is
    // 640 and 0xE0, 1 is 480. Then come 16 bits per pixel and a descriptor of 0, which puts the
    // origin at the bottom left.
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0xE0, 1, 16, 0};
    EXPECT_TRUE(std::equal(header, header + 18, file.begin()));
    const uint16_t want[] = {0x7FFF, 0x7C00, 0x03E0, 0x001F};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(file[18 + 2 * i] | file[19 + 2 * i] << 8, want[i]) << i;

    // An independent reader sees the picture upright.
    TxMip argb;
    // The reader turns the rows over, so row 479 is the bottom one again and its second pixel is
    // the red one. The mask drops the low three bits of each colour, since widening five bits to
    // eight may fill them in different ways: 0x8410 gives 0x80 in each colour after masking.
    TxSourceInfo info;
    ASSERT_TRUE(txReadTGA(file.data(), file.size(), &argb, &info));
    ASSERT_EQ(argb.width, 640);
    EXPECT_EQ(argb.Argb(0, 1, 479) & 0xF8F8F8, 0xF80000u);
    EXPECT_EQ(argb.Argb(0, 0, 0) & 0xF8F8F8, 0x808080u);
    remove(name.c_str());
}

TEST_F(zRndGlideTest, AFailedDumpReturnsZeroAndLeavesNoFile)
{
    zCRnd_Glide* r = Up();
    // The directory is never made, so opening the file fails before anything is written.
    std::string missingDir = TempName("no-such-dir") + "/dump.tga";
    EXPECT_EQ(r->ScreenDump(missingDir.c_str()), 0);
    EXPECT_TRUE(log.Contains("C: zRndGlide (zCRnd_Glide::ScreenDump) : Could not dump screen to :" + missingDir));
    // a device that takes no data: the write fails, the device stays
    EXPECT_EQ(WriteScreenDump("/dev/full", 640, 480), 0);
    EXPECT_EQ(access("/dev/full", F_OK), 0);
    // An empty name and a width of zero are turned down with the same 0 as a failed write.
    EXPECT_EQ(WriteScreenDump("", 640, 480), 0);
    EXPECT_EQ(WriteScreenDump(TempName("zero.tga").c_str(), 0, 480), 0);
}

// A frame with red at the top left and blue at the bottom left, presented;
// the window must show it upright. Returns the calls of the presentation.
static Lines ShowMarkedFrame(zCRnd_Glide* r, zRndGlideTest& test)
{
    zTRGBA black = {0, 0, 0, 0};
    r->Vid_Clear(black);
    // The two corners carry different colours, so a picture turned upside down on its way to the
    // window cannot pass.
    auto red = Solid(10, 10, 0xF800), blue = Solid(10, 10, 0x001F);
    r->Vid_BlitGfx(red.data(), 10, 10, 0, 0, 255);
    r->Vid_BlitGfx(blue.data(), 10, 10, 0, 470, 255);
    // Only the presentation is recorded. The clear and the blits come earlier, so callers can
    // compare the list with exactly the calls they expect.
    Lines calls = test.RecordCalls([&] { r->Vid_Blit(); });
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(zRndHeadless_WindowPixels(pixels, w, h));
    // The ASSERT macros return without a value and cannot be used in a function that returns one.
    // This check takes their place and keeps the reads below inside the vector.
    if (w < 640 || h < 480) {
        ADD_FAILURE() << "window " << w << " x " << h;
        return calls;
    }
    EXPECT_EQ(pixels[0], zRndWiden565(0xF800)) << "the top row stays on top";
    // The row is found with the window's own width, which may be more than 640.
    EXPECT_EQ(pixels[size_t(479) * size_t(w)], zRndWiden565(0x001F));
    return calls;
}

TEST_F(zRndGlideTest, FullScreenFramesReachTheWindowUpright)
{
    zCRnd_Glide* r = Up("voodoo");
    // In full screen the frame reaches the window by a single buffer swap, with no read back from
    // the board.
    EXPECT_EQ(ShowMarkedFrame(r, *this), Lines{"grBufferSwap(1)"});
}

TEST_F(zRndGlideTest, AddOnBoardInAWindowShowsTheCopiedFrameUpright)
{
    zCRnd_Glide* r = Up("voodoo2");
    // An add-on board cannot draw into a desktop window, so windowed mode needs a bitmap. The
    // frame is fetched into it by a read lock (0) on the back buffer (1), which is why the lock
    // comes first in the list.
    r->Vid_FullScreen(zRND_SCRMODE_WINDOWED);
    ASSERT_NE(zrndGlide.windowDIB, nullptr);
    Lines blit = ShowMarkedFrame(r, *this);
    ASSERT_FALSE(blit.empty());
    EXPECT_EQ(blit.front(), "grLfbLock(0, 1, 0, 255, 0, ptr)");
}

TEST_F(zRndGlideTest, PrimaryBoardInAWindowRendersIntoIt)
{
    zCRnd_Glide* r = Up("banshee");
    r->Vid_FullScreen(zRND_SCRMODE_WINDOWED);
    // A board that is also the primary display needs no bitmap: it draws into the window itself
    // and presents by the same swap as in full screen.
    EXPECT_EQ(zrndGlide.windowDIB, nullptr);
    EXPECT_EQ(ShowMarkedFrame(r, *this), Lines{"grBufferSwap(1)"});
}

TEST_F(zRndGlideTest, WindowBitmapRowsAreRoundedUpButPresentShowsTheArea)
{
    Up();
    ASSERT_NE(zrndGlide.glideWindow, nullptr);
    // 641 columns are one more than a multiple of four, so the bitmap's rows grow to 644 pixels.
    // The three extra columns are filled with red to make them visible if they were ever
    // presented.
    RECT area = {0, 0, 641, 4};
    zCWindowDIB dib;
    dib.Init(zrndGlide.glideWindow, &area);
    EXPECT_EQ(dib.GetRowPixels(), 644);
    ASSERT_NE(dib.GetPixels(), nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 644; ++x)
            dib.GetPixels()[y * 644 + x] = x < 641 ? 0x07E0 : 0xF800;
    // What was there before shows where the bitmap does not reach.
    std::vector<DWORD> blank(size_t(700) * 4, 0x123456);
    // The window first gets a wider picture in a colour that the bitmap does not use. Column 640
    // must then turn green, while column 641 must keep the old colour.
    hostPresentPixels(zrndGlide.glideWindow, blank.data(), 700, 4, 700);
    dib.Present();
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(zRndHeadless_WindowPixels(pixels, w, h));
    // The window needs at least 642 columns, or index 641 would already belong to the second row.
    ASSERT_GE(w, 642);
    EXPECT_EQ(pixels[640], zRndWiden565(0x07E0));
    EXPECT_EQ(pixels[641], 0x123456u) << "641 columns shown, not the padding";
}

TEST_F(zRndGlideTest, TaskSwitchLockHoldsOneHookAndHonoursTheParameter)
{
    Up();
    // Enabling with nothing disabled must be harmless. The lock is a switch and not a counter:
    // after two disables a single enable releases it.
    EnableTaskSwitching();
    DisableTaskSwitching();
    DisableTaskSwitching();
    EXPECT_EQ(IsTaskSwitchingDisabled(), 1);
    EnableTaskSwitching();
    EXPECT_EQ(IsTaskSwitchingDisabled(), 0);
    EnableTaskSwitching();
    // With this parameter on the command line, a request to disable leaves task switching on.
    zconfig.SetCommandLine("-ENABLETASKSWITCH");
    DisableTaskSwitching();
    EXPECT_EQ(IsTaskSwitchingDisabled(), 0);
}

// ---- A board whose chosen calls fail ------------------------------------------------------------------
namespace {

const char kWindowsCopy[] = "C:\\WINDOWS\\glide2x.dll";
// The replacements must have the board's plain function signatures, so a test can steer them only
// through variables outside. They start off, which makes every call pass through.
bool s_failPipelineLock = false, s_failWriteLock = false, s_failReadLock = false, s_failRegionWrite = false;

// Loaded at the first use and then kept, so every replacement forwards to the same library.
HMODULE Board()
{
    static HMODULE board = LoadLibraryA("glide2x.dll");
    return board;
}

FxBool FailingLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t mode, GrOriginLocation_t origin,
                   FxBool pipeline, GrLfbInfo_t* info)
{
    // A lock that is not for writing counts as a read. With only s_failPipelineLock set, a write
    // lock with the pipeline fails and the same lock without it goes through; s_failWriteLock
    // makes both fail.
    bool write = type == GR_LFB_WRITE_ONLY;
    if ((write && pipeline && s_failPipelineLock) || (write && s_failWriteLock) || (!write && s_failReadLock))
        return FXFALSE;
    // The decorated name ends in the number of argument bytes, six of four bytes here. The type is
    // taken from the declaration, so the call keeps the board's signature and calling convention.
    auto lock = reinterpret_cast<decltype(&grLfbLock)>(GetProcAddress(Board(), "_grLfbLock@24"));
    return lock(type, buffer, mode, origin, pipeline, info);
}

FxBool FailingRegionWrite(GrBuffer_t buffer, FxU32 x, FxU32 y, GrLfbSrcFmt_t format, FxU32 w, FxU32 h,
                          FxI32 stride, void* data)
{
    if (s_failRegionWrite)
        return FXFALSE;
    auto write = reinterpret_cast<decltype(&grLfbWriteRegion)>(GetProcAddress(Board(), "_grLfbWriteRegion@32"));
    return write(buffer, x, y, format, w, h, stride, data);
}

// Lookup for the replaced library: two names lead to the functions above and every other name to
// the real board, so start-up and drawing work as usual until a flag is set.
FARPROC FailingBoard(const char* name)
{
    if (strcmp(name, "_grLfbLock@24") == 0)
        return reinterpret_cast<FARPROC>(&FailingLock);
    if (strcmp(name, "_grLfbWriteRegion@32") == 0)
        return reinterpret_cast<FARPROC>(&FailingRegionWrite);
    return GetProcAddress(Board(), name);
}

class FailingCalls : public zRndGlideTest {
protected:
    void SetUp() override
    {
        zRndGlideTest::SetUp();
        // The replacement has to be registered before the test calls Up, since the renderer
        // fetches its board functions at start-up.
        hostRegisterModule({kWindowsCopy, &FailingBoard, nullptr});
    }
    void TearDown() override
    {
        // The base class finishes first, while the replacement is still registered. Clearing the
        // flags afterwards keeps a failure from reaching the next test.
        zRndGlideTest::TearDown();
        hostUnregisterModule(kWindowsCopy);
        s_failPipelineLock = s_failWriteLock = s_failReadLock = s_failRegionWrite = false;
    }
};

} // namespace

TEST_F(FailingCalls, LockRetriesWithoutThePipelineThenGivesUp)
{
    zCRnd_Glide* r = Up();
    s_failPipelineLock = true;
    r->Vid_Lock();
    EXPECT_TRUE(log.Contains("C: zCRnd_Glide::grLfbLock with pixel pipeline enabled failed. No transparency! "));
    EXPECT_EQ(r->Vid_IsLocked(), 1) << "locked without the pipeline";
    // Without this unlock the next Vid_Lock would keep the held lock and never reach the failing
    // call.
    r->Vid_Unlock();

    s_failWriteLock = true;
    log.Clear();
    r->Vid_Lock();
    EXPECT_TRUE(log.Contains("Warn:  C: zCRnd_Glide::grLfbLock failed"));
    EXPECT_EQ(r->Vid_IsLocked(), 0);
    // After a failed lock there must be neither a pointer nor a stride left over from the lock
    // before, since code that draws through them would write into released memory.
    EXPECT_EQ(r->Vid_GetLfb(), nullptr);
    EXPECT_EQ(r->lfbStride, 0);
    auto picture = Solid(4, 4, 0xFFFF);
    r->Vid_BlitGfx(picture.data(), 4, 4, 0, 0, 128);        // the alpha path writes nothing then
}

TEST_F(FailingCalls, AddOnWindowWithoutItsReadLockIsFatal)
{
    zCRnd_Glide* r = Up("voodoo2");
    r->Vid_FullScreen(zRND_SCRMODE_WINDOWED);
    // Set only now, so that start-up and the change to windowed mode run with working locks.
    s_failReadLock = true;
    zCFatalCapture fatal;
    EXPECT_THROW(r->Vid_Blit(), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("C: zRndGlide(zCRnd_Glide::Vid_Blit):Could not lock backbuffer !"),
              std::string::npos);
}

TEST_F(FailingCalls, AFailedRegionWriteIsAWarning)
{
    zCRnd_Glide* r = Up();
    s_failRegionWrite = true;
    auto picture = Solid(4, 4, 0xFFFF);
    // Alpha 255 takes the region path, the one that uses the failing call. The failure is logged
    // and the call returns, unlike the fatal read lock above.
    r->Vid_BlitGfx(picture.data(), 4, 4, 0, 0, 255);
    EXPECT_TRUE(log.Contains("Warn:  C:zRndGlide(zCRnd_Glide::Vid_BlitGfx):BlitRect failed."));
}
