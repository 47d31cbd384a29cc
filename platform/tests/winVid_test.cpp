// ============================================================================
//  winVid_test.cpp - the video layer headless (no DirectDraw): the mode list,
//  mode requests, the window display and its DIB section, locking, the
//  palette, presenting, the frame-time ring; and full screen through a
//  recording DirectDraw double
// ============================================================================
#include "winTestSupport.h"

#include "winFile.h"
#include "winInput.h"
#include "winVid.h"
#include "winWindow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fields that are not passed stay 0, so masks, explicit buffers and placement are off unless a
// test sets them. In the request table below a 0 in width, height or depth leaves that value open,
// and kind 0 accepts window modes as kind 1 does.
VidModeInfo Request(BYTE kind, LONG width, LONG height, BYTE bits)
{
    VidModeInfo r = {};
    r.displayKind = kind;
    r.width = width;
    r.height = height;
    r.bitsPerPixel = bits;
    return r;
}

class WinVidTest : public WinTest {
protected:
    void SetUp() override
    {
        // Order matters here: the log name is set before the log is opened, and the window class
        // is registered before a window is created from it. A failed assertion in SetUp makes
        // GoogleTest skip the test body, so the tests can rely on winMainWindow.
        WinTest::SetUp();
        logPath = TempPath("vid.log");
        snprintf(winLogFileName, sizeof(winLogFileName), "%s", logPath.c_str());
        winLogging = 1;
        winCreateLogMutex();
        winOpenLogFile();
        winMemDC = CreateCompatibleDC(nullptr);
        winCalcFrameSize();
        winRegisterClasses();
        winDefaultWindowPosition();
        ASSERT_TRUE(winCreateMainWindow());
    }

    // Closing the file first puts buffered lines on disk before they are read. Since logging then
    // continues in a new file, a second call returns just the lines written after the first.
    std::vector<std::string> Log()
    {
        winCloseLogFile();
        auto lines = ReadLines(logPath);
        winOpenLogFileAppend();
        return lines;
    }

    // The counter is raised before use, so the first switch gives vid-1.log. logPath and
    // winLogFileName change together; otherwise the next Log() would read a file that is no longer
    // written.
    void winOpenLogFileAppend()
    {
        // Later lines go to a second file; the tests read each part once.
        logPath = TempPath("vid-" + std::to_string(++logParts) + ".log");
        snprintf(winLogFileName, sizeof(winLogFileName), "%s", logPath.c_str());
        winOpenLogFile();
    }

    // PeekMessage returns 0 on an empty queue, so the loop ends where GetMessage would block the
    // test. A null window handle takes in the messages of any window of this thread, WM_PAINT
    // included.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    std::string logPath;
    int logParts = 0;
};

// Gives "kind:widthxheightxbits", for example 4:640x480x16, so a failed comparison is readable.
// Masks and buffer settings are left out and need checks of their own.
std::string Describe(const VidModeInfo& m)
{
    return std::to_string(m.displayKind) + ":" + std::to_string(m.width) + "x" + std::to_string(m.height) + "x" +
           std::to_string(m.bitsPerPixel);
}

// ---- The mode list -----------------------------------------------------------------------------------
TEST_F(WinVidTest, WithoutDirectDrawTheListHoldsTheTwentyOneWindowModesInOrder)
{
    // Must be cleared before vidInitModes, which tests it to decide whether to look for DirectDraw
    // at all.
    vidDDraw = 0;                           // "-noddraw"
    vidInitModes();
    auto lines = Log();
    EXPECT_EQ(lines, (std::vector<std::string>{"VID: Checking for available video modes",
                                               "VID: DirectDraw check skipped on user request"}));
    VidModeInfo modes[32];
    // A null request applies no filter. The count is 7 sizes times 3 depths, and the room for 32
    // entries keeps capacity from cutting the list short.
    ASSERT_EQ(vidGetModes(nullptr, modes, 32), 21);
    std::vector<std::string> got;
    for (int i = 0; i < 21; ++i)
        got.push_back(Describe(modes[i]));
    // Deepest first, then largest first.
    const char* sizes[7] = {"800x600", "640x480", "640x400", "512x384", "400x300", "320x240", "320x200"};
    std::vector<std::string> expected;
    // With depth as the outer loop, index 0 is 800x600x32, index 7 is 800x600x16 and index 20 is
    // 320x200x8.
    for (const char* bits : {"32", "16", "8"})
        for (const char* size : sizes)
            expected.push_back(std::string("4:") + size + "x" + bits);
    EXPECT_EQ(got, expected);
    // Describe does not show these two fields, so the string comparison above would miss a wrong
    // value in them.
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(modes[i].explicitBuffers, 0);
        EXPECT_EQ(modes[i].masksGiven, 0);
    }
}

TEST_F(WinVidTest, HeadlessTheDirectDrawCheckFindsNoLibrary)
{
    // Here vidDDraw is not cleared beforehand, so the real check runs. It fails without a library
    // and switches both DirectDraw flags off itself, while the 21 window modes remain because they
    // do not depend on it.
    vidInitModes();
    auto lines = Log();
    EXPECT_EQ(lines, (std::vector<std::string>{"VID: Checking for available video modes",
                                               "VID:     DirectDraw not found or too old - Disabled",
                                               "VID:     Direct3D not found - Disabled"}));
    EXPECT_EQ(vidDDraw, 0);
    EXPECT_EQ(vidDDrawWindowed, 0);
    EXPECT_EQ(vidModeCount, 21);
}

// One row of the request table. The name becomes part of the test name, so it has to be unique and
// made of letters and digits. The capacity must not exceed 32, the size of the array the test
// hands to vidGetModes.
struct RequestCase {
    const char* name;
    VidModeInfo request;
    int         capacity;
    std::vector<std::string> expected;
};

// Joining the fixture with the parameter interface gives a row its own SetUp, and so a new window
// and a newly built mode list.
class WinVidRequests : public WinVidTest, public testing::WithParamInterface<RequestCase> {};

TEST_P(WinVidRequests, ReturnMatchingModesInListOrder)
{
    vidDDraw = 0;
    vidInitModes();
    VidModeInfo out[32];
    int n = vidGetModes(&GetParam().request, out, GetParam().capacity);
    std::vector<std::string> got;
    // The return value is the number of modes written, so reading stops there; a request that
    // matches nothing gives 0 and an empty list.
    for (int i = 0; i < n; ++i)
        got.push_back(Describe(out[i]));
    EXPECT_EQ(got, GetParam().expected);
}

// Takes the request by value and returns the changed copy, so it can wrap Request() inside the
// table. Without masksGiven the three masks would play no part in the match.
VidModeInfo WithMasks(VidModeInfo r, DWORD red, DWORD green, DWORD blue)
{
    r.masksGiven = 1;
    r.redMask = red;
    r.greenMask = green;
    r.blueMask = blue;
    return r;
}

// Explicit buffers rule out window modes. With DirectDraw off, a request that would otherwise find
// 640x480x16 therefore finds nothing.
VidModeInfo WithExplicitBuffers(VidModeInfo r)
{
    r.explicitBuffers = 1;
    return r;
}

// Capacity 8 is more than any of these rows can fill, apart from CapacityStopsTheWalk: seven
// 16-bit modes match there, but room for 2 returns 800x600 and 640x480, the first two in list
// order. The mask row comes back empty because the window modes in the list carry no masks.
INSTANTIATE_TEST_SUITE_P(
    Table, WinVidRequests,
    testing::Values(
        RequestCase{"ExactWindowMode", Request(4, 640, 480, 16), 8, {"4:640x480x16"}},
        RequestCase{"AnyKindOfThatSize", Request(0, 640, 480, 0), 8, {"4:640x480x32", "4:640x480x16", "4:640x480x8"}},
        RequestCase{"AnyWindowOfEveryDepth", Request(1, 320, 200, 0), 8, {"4:320x200x32", "4:320x200x16", "4:320x200x8"}},
        RequestCase{"AnyWidthIsOpen", Request(1, 0, 480, 8), 8, {"4:640x480x8"}},
        RequestCase{"CapacityStopsTheWalk", Request(1, 0, 0, 16), 2, {"4:800x600x16", "4:640x480x16"}},
        RequestCase{"NoFullScreenWithoutDirectDraw", Request(2, 640, 480, 16), 8, {}},
        RequestCase{"ExplicitBuffersNeedFullScreen", WithExplicitBuffers(Request(0, 640, 480, 16)), 8, {}},
        RequestCase{"MasksAreComparedOnlyWhenGiven", WithMasks(Request(1, 640, 480, 16), 0xF800, 0x7E0, 0x1F), 8, {}},
        RequestCase{"UnknownSize", Request(4, 641, 480, 16), 8, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinVidTest, TheFilterDecidesAndFullScreenOnlyDropsWindowModes)
{
    vidDDraw = 0;
    vidInitModes();
    VidSettings s = vidSettings;
    // Keeps the 16-bit modes, 7 of the 21. The lambda captures nothing, so it converts to a plain
    // function pointer.
    s.modeFilter = [](VidModeInfo m) { return m.bitsPerPixel == 16 ? 1 : 0; };
    // vidConfigure rebuilds the list by itself; the count changes without another vidInitModes.
    vidConfigure(s);
    EXPECT_EQ(vidModeCount, 7);
    // The filter is still set in s, so the seven modes that passed it are now dropped for being
    // window modes.
    s.fullScreenOnly = 1;
    vidConfigure(s);
    EXPECT_EQ(vidModeCount, 0);
}

// ---- The window display --------------------------------------------------------------------------------
TEST_F(WinVidTest, SixteenBitWindowModePublishesScreenAndFiveSixFiveFormat)
{
    vidDDraw = 0;
    vidInitModes();
    ASSERT_TRUE(vidSetMode(Request(4, 640, 480, 16)));
    EXPECT_EQ(vidCurrentMode.displayKind, VID_KIND_WINDOW);
    EXPECT_EQ(VidScreen.width, 640);
    EXPECT_EQ(VidScreen.height, 480);
    EXPECT_EQ(VidScreen.bitsPerPixel, 16);
    EXPECT_EQ(VidScreen.pixelShift, 1);
    // The hexadecimal digits of the code are the bits of red, green and blue. Red has 5 bits
    // starting at bit 11, which gives the mask 0xF800; green has 6 from bit 5 and blue 5 from bit
    // 0.
    EXPECT_EQ(VidPixelFormat.code, 0x565u);
    EXPECT_EQ(VidPixelFormat.redShift, 11u);
    EXPECT_EQ(VidPixelFormat.redBits, 5u);
    EXPECT_EQ(VidPixelFormat.greenShift, 5u);
    EXPECT_EQ(VidPixelFormat.greenBits, 6u);
    EXPECT_EQ(VidPixelFormat.blueShift, 0u);
    EXPECT_EQ(VidPixelFormat.blueBits, 5u);
    EXPECT_EQ(VidPixelFormat.redMask, 0xF800u);
    // The one extra surface is the DIB section that the program draws into; a window has no
    // buffers to flip.
    EXPECT_EQ(vidCurrentMode.extraSurfaces, 1);
    EXPECT_EQ(vidCurrentMode.flipBuffers, 0);
    EXPECT_EQ(winWindowState, WIN_STATE_WINDOWED);
    EXPECT_TRUE(IsWindowVisible(winMainWindow));
    // The window is one mode plus the frame, so the client area is the mode
    // and one black column and row.
    RECT client;
    GetClientRect(winMainWindow, &client);
    EXPECT_EQ(client.right, 641);
    EXPECT_EQ(client.bottom, 481);
}

TEST_F(WinVidTest, FormatsOfEveryDepth)
{
    // The same structure is passed to the three calls, so the last check also shows that an
    // earlier code (0x555) is overwritten and not left standing.
    VidPixelFormatInfo f;
    vidComputePixelFormat(32, 0xFF0000, 0xFF00, 0xFF, &f);
    EXPECT_EQ(f.code, 0x888u);
    EXPECT_EQ(f.redShift, 16u);
    // Five bits per colour: green still starts at bit 5 but is one bit narrower than in 565, so
    // the shift alone would not tell the two formats apart.
    vidComputePixelFormat(16, 0x7C00, 0x3E0, 0x1F, &f);
    EXPECT_EQ(f.code, 0x555u);
    EXPECT_EQ(f.greenShift, 5u);
    // Eight-bit pixels are palette indices with no colour masks, which the code 0 stands for.
    vidComputePixelFormat(8, 0, 0, 0, &f);
    EXPECT_EQ(f.code, 0u);
}

TEST_F(WinVidTest, ARequestLeavingTheSizeOpenStillPublishesTheMatchedSize)
{
    vidDDraw = 0;
    vidInitModes();
    // Only the depth is fixed, so the first 16-bit window mode in list order wins, and that is
    // 800x600.
    ASSERT_TRUE(vidSetMode(Request(1, 0, 0, 16)));
    EXPECT_EQ(VidScreen.width, 800);
    EXPECT_EQ(VidScreen.height, 600);
    EXPECT_EQ(vidRequestedMode.width, 0) << "the request is kept as it was made";
    EXPECT_EQ(vidCurrentMode.width, 800);
}

TEST_F(WinVidTest, ARequestThatMatchesNothingChangesNothing)
{
    vidDDraw = 0;
    vidInitModes();
    ASSERT_TRUE(vidSetMode(Request(4, 320, 240, 8)));
    // No mode is 333 wide. The failure has to come before the running display is torn down, so the
    // 320x240 mode and its surface must still be there afterwards.
    EXPECT_FALSE(vidSetMode(Request(4, 333, 240, 8)));
    EXPECT_EQ(vidCurrentMode.width, 320);
    EXPECT_EQ(VidScreen.width, 320);
    EXPECT_EQ(vidDisplayFlags, 0u);
    EXPECT_NE(vidExtraSurfaces[0], nullptr);
}

TEST_F(WinVidTest, AnOddWidthGetsRowsRoundedToFourPixels)
{
    vidDDraw = 0;
    vidInitModes();
    ASSERT_TRUE(vidSetMode(Request(4, 640, 480, 16)));
    // 640 is already a multiple of 4, so nothing is added: 1280 bytes a row.
    EXPECT_EQ(vidExtraSurfaces[0]->memoryPitch, 640 * 2);
    // A table entry of 641 pixels: its DIB rows hold 644.
    vidWindowSizes[6][0] = 641;
    bool set = vidSetMode(Request(4, 641, 600, 16));
    // The table is shared by the whole program. It is restored before the assertion, because a
    // failing ASSERT_TRUE leaves the test at once and later tests would see the width 641.
    vidWindowSizes[6][0] = 800;
    ASSERT_TRUE(set);
    EXPECT_EQ(VidScreen.width, 641);
    // 641 pixels take 1282 bytes. Rounding to a DWORD would give 1284, so 1288 shows that the row
    // is rounded in pixels, from 641 to 644.
    EXPECT_EQ(vidExtraSurfaces[0]->memoryPitch, 644 * 2);
    ASSERT_TRUE(vidLock(nullptr));
    EXPECT_EQ(VidScreen.pitch, 644 * 2);
    vidUnlock(nullptr);
}

TEST_F(WinVidTest, LockingTwiceFailsAndUnlockingClearsTheScreen)
{
    vidDDraw = 0;
    vidInitModes();
    // A null surface means the display's drawing surface, and before the first vidSetMode there is
    // none to lock.
    EXPECT_FALSE(vidLock(nullptr)) << "no display yet";
    ASSERT_TRUE(vidSetMode(Request(4, 320, 200, 32)));
    ASSERT_TRUE(vidLock(nullptr));
    EXPECT_NE(VidScreen.pixels, nullptr);
    EXPECT_EQ(VidScreen.pitch, 320 * 4);
    // Locks do not nest: the second one fails and leaves the first in force, so a single unlock is
    // enough to release the screen.
    EXPECT_FALSE(vidLock(nullptr));
    EXPECT_TRUE(vidUnlock(nullptr));
    // The pointer is cleared on unlock, so code that draws without a lock meets a null pointer and
    // not old memory.
    EXPECT_EQ(VidScreen.pixels, nullptr);
    EXPECT_FALSE(vidUnlock(nullptr));
    // A mode change unlocks the drawing surface first.
    ASSERT_TRUE(vidLock(nullptr));
    ASSERT_TRUE(vidSetMode(Request(4, 640, 480, 32)));
    EXPECT_EQ(VidScreen.pixels, nullptr);
}

TEST_F(WinVidTest, ModeChangesLogTheClosedDisplay)
{
    vidDDraw = 0;
    vidInitModes();
    ASSERT_TRUE(vidSetMode(Request(4, 320, 200, 16)));
    ASSERT_TRUE(vidSetMode(Request(4, 640, 480, 16)));
    // The first vidSetMode had no display to close and the second one replaces a display, which is
    // logged as resizing. This call ends the last one, which is logged as closing.
    vidCloseDisplay(FALSE);
    auto lines = Log();
    std::vector<std::string> closing;
    // rfind with position 0 tests for the prefix without searching the whole line. The second test
    // keeps just the lines that name a display, so other log output does not disturb the
    // comparison.
    for (const auto& l : lines)
        if (l.rfind("VID: ", 0) == 0 && l.find("display") != std::string::npos)
            closing.push_back(l);
    EXPECT_EQ(closing, (std::vector<std::string>{"VID: Resizing display (DIBSection)",
                                                 "VID: Closing display (DIBSection)"}));
    EXPECT_EQ(vidSurfaceList, nullptr);
}

TEST_F(WinVidTest, PresentingShowsTheFrameAndABlackLastColumnAndRow)
{
    vidDDraw = 0;
    vidInitModes();
    ASSERT_TRUE(vidSetMode(Request(4, 320, 240, 16)));
    ASSERT_TRUE(vidLock(nullptr));
    for (int y = 0; y < 240; ++y) {
        // The pitch counts bytes, so the row offset is added to a BYTE pointer before the cast to
        // 16-bit pixels.
        auto* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(VidScreen.pixels) + y * VidScreen.pitch);
        for (int x = 0; x < 320; ++x)
            row[x] = x < 160 ? WORD(0xF800) : WORD(0x001F);       // red, then blue
    }
    vidUnlock(nullptr);
    vidPresentWindow();
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(hostGetWindowPixels(winMainWindow, &pixels, &w, &h));
    ASSERT_EQ(w, 321);
    ASSERT_EQ(h, 241);
    // The copy of the window is indexed as y * w + x with w = 321, the client width, not with the
    // mode's 320. The 565 value 0xF800 comes out as full red, 0xFF0000.
    EXPECT_EQ(pixels[10 * w + 5], 0xFF0000u);
    EXPECT_EQ(pixels[200 * w + 300], 0x0000FFu);
    EXPECT_EQ(pixels[100 * w + 320], 0u) << "last column";
    EXPECT_EQ(pixels[240 * w + 10], 0u) << "last row";
}

TEST_F(WinVidTest, EightBitWindowsKeepTheTwentySystemColours)
{
    vidDDraw = 0;
    vidInitModes();
    ASSERT_TRUE(vidSetMode(Request(4, 320, 200, 8)));
    EXPECT_EQ(VidPixelFormat.code, 0u);
    // Four bytes per colour: red, green, blue and flags. Colour 100 is therefore (100, 7, 9).
    BYTE entries[256 * 4];
    for (int i = 0; i < 256; ++i) {
        entries[4 * i] = BYTE(i);
        entries[4 * i + 1] = 7;
        entries[4 * i + 2] = 9;
        entries[4 * i + 3] = 0;
    }
    vidSetPalette(entries, FALSE);
    PALETTEENTRY system[256];
    GetSystemPaletteEntries(nullptr, 0, 256, system);
    // Windows reserves the first ten and the last ten palette entries. The samples take both ends
    // of these ranges, 9 and 246 being the innermost.
    for (int i : {0, 5, 9, 246, 255}) {
        EXPECT_EQ(vidPalette[i].peRed, system[i].peRed) << i;
        EXPECT_EQ(vidPalette[i].peFlags, 0) << i;
    }
    EXPECT_EQ(vidPalette[100].peRed, 100);
    EXPECT_EQ(vidPalette[100].peFlags, PC_NOCOLLAPSE);
    // The section draws with the new colours.
    ASSERT_TRUE(vidLock(nullptr));
    // One byte is one pixel at this depth, so this fills the first 16 pixels with colour 100,
    // which shows as 0x640709.
    memset(VidScreen.pixels, 100, 16);
    vidUnlock(nullptr);
    vidPresentWindow();
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(hostGetWindowPixels(winMainWindow, &pixels, &w, &h));
    EXPECT_EQ(pixels[0], 0x640709u);
    // While the screen is locked the palette stays.
    ASSERT_TRUE(vidLock(nullptr));
    // Byte 400 is the red part of colour 100 (4 * 100). Had the call taken effect under the lock,
    // red would be 1.
    entries[400] = 1;
    vidSetPalette(entries, FALSE);
    EXPECT_EQ(vidPalette[100].peRed, 100);
    vidUnlock(nullptr);
}

TEST_F(WinVidTest, PaintingTheWindowPresentsTheDisplay)
{
    vidDDraw = 0;
    vidInitModes();
    ASSERT_TRUE(vidSetMode(Request(4, 320, 200, 32)));
    ASSERT_TRUE(vidLock(nullptr));
    static_cast<DWORD*>(VidScreen.pixels)[0] = 0x123456;
    vidUnlock(nullptr);
    // The test never calls vidPresentWindow. The frame can reach the window just through the
    // WM_PAINT that this causes and that Pump delivers.
    InvalidateRect(winMainWindow, nullptr, FALSE);
    Pump();
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(hostGetWindowPixels(winMainWindow, &pixels, &w, &h));
    EXPECT_EQ(pixels[0], 0x123456u);
}

// ---- Surfaces ------------------------------------------------------------------------------------------------
TEST_F(WinVidTest, MemorySurfacesAreAlignedAndLinkedNewestFirst)
{
    // No mode has been set, so these surfaces depend on no display. A row of 17 pixels at 16 bits
    // is 34 bytes, and the pitch is exactly that: memory surfaces are not rounded to four pixels
    // as the DIB section is.
    VidModeInfo t = Request(0, 17, 3, 16);
    VidSurface* a = vidCreateSurface(t, FALSE);
    VidSurface* b = vidCreateSurface(t, FALSE);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(vidSurfaceList, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a->memory) % 32, 0u);
    EXPECT_EQ(a->memoryPitch, 34);
    EXPECT_EQ(a->storageKind, DWORD(VID_STORAGE_MEMORY));
    ASSERT_TRUE(vidLock(a));
    memset(a->lockedPixels, 0xAB, 34 * 3);     // the whole image is inside the block
    EXPECT_FALSE(vidLock(a));
    EXPECT_TRUE(vidUnlock(a));
    // An empty size is refused with a null result.
    t.width = 0;
    EXPECT_EQ(vidCreateSurface(t, FALSE), nullptr);
    t = Request(0, 8, 8, 16);
    t.placement = 1;
    EXPECT_EQ(vidCreateSurface(t, FALSE), nullptr) << "video memory needs DirectDraw";
    t.placement = 3;
    // Depth 0 asks for the depth of the display, and here there is no display that could supply
    // it.
    t.bitsPerPixel = 0;
    EXPECT_EQ(vidCreateSurface(t, FALSE), nullptr) << "no display depth to take";
}

// ---- Frame times ---------------------------------------------------------------------------------------------
TEST_F(WinVidTest, FrameRateCountsTheTicksOfTheLastSecond)
{
    winInitClock();
    // Moving the start back makes the clock read about 10000 ms, so base - 5000 below does not
    // wrap around zero.
    winClock.start -= 10000;                // as if the program ran for ten seconds
    EXPECT_EQ(vidGetFrameRate(), 0) << "no tick in the last second";
    // 60 ticks spread over the last second, the rest long ago.
    DWORD base = winGetTime();
    for (DWORD& t : vidFrameTimes)
        t = base - 5000;
    // The oldest of the 60 ticks is 59 * 16 = 944 ms old. That leaves some 50 ms for the test
    // itself to run before this tick drops out of the last second.
    for (int i = 0; i < 60; ++i)
        vidFrameTimes[i] = base - DWORD(i * 16);
    EXPECT_EQ(vidGetFrameRate(), 60);
    // 255 is the last slot of the ring. The tick is stored there, over an old time, and then the
    // position wraps to 0. Storing it in slot 0 would replace a recent tick and the count would
    // stay at 60.
    vidFramePosition = 255;
    vidFrameTick();
    EXPECT_EQ(vidFramePosition, 0u);
    EXPECT_EQ(vidGetFrameRate(), 61);
}

// ---- Switch requests and suspension in window mode ----------------------------------------------------
TEST_F(WinVidTest, WindowSuspensionOnlyMinimisesAndTheRestoreEndsTheWait)
{
    vidDDraw = 0;
    vidInitModes();
    ASSERT_TRUE(vidSetMode(Request(4, 320, 200, 16)));
    vidSuspend(FALSE);
    EXPECT_TRUE(IsIconic(winMainWindow));
    EXPECT_EQ(winInputSuspended, 1);
    vidResume();
    EXPECT_EQ(winInputSuspended, 0);
    ShowWindow(winMainWindow, SW_RESTORE);

    // vidSuspend(TRUE) does not return until the window is restored, and nothing else on this
    // thread could restore it meanwhile. The command is therefore posted beforehand and waits in
    // the queue; sent directly, it would be handled before the window was minimised.
    PostMessageA(winMainWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
    vidSuspend(TRUE);
    EXPECT_FALSE(IsIconic(winMainWindow));
    EXPECT_EQ(winInputSuspended, 0);
    EXPECT_EQ(vidDisplayFlags, 0u);
}

TEST_F(WinVidTest, TheSwitchRequestAsksTheHandlerForTheOtherKind)
{
    vidDDraw = 0;
    vidInitModes();
    // Static, because a lambda without captures can reach them and the handler is a plain function
    // pointer. They outlive the test, so the counter is reset below.
    static VidModeInfo handed;
    static int calls;
    calls = 0;
    VidSettings s = vidSettings;
    s.setModeHandler = [](VidModeInfo m) { handed = m; ++calls; return 1; };
    vidConfigure(s);
    ASSERT_TRUE(vidSetMode(Request(4, 640, 480, 16)));
    // The handler is asked for the opposite kind with size and depth unchanged. A count of exactly
    // 1 also shows that the vidSetMode before it did not go through the handler.
    vidHandleSwitchRequest();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(handed.displayKind, VID_KIND_ANY_FULLSCREEN);
    EXPECT_EQ(handed.width, 640);
    EXPECT_EQ(handed.bitsPerPixel, 16);

    // Without a handler the layer switches itself: no full-screen mode here,
    // so the window stays.
    s.setModeHandler = nullptr;
    vidConfigure(s);
    vidHandleSwitchRequest();
    EXPECT_EQ(vidCurrentMode.displayKind, VID_KIND_WINDOW);

    static int minimised;
    // -1 differs from the expected 0, so the check fails if the handler is not called at all.
    minimised = -1;
    s.minimizeHandler = [](int v) { minimised = v; };
    vidConfigure(s);
    vidHandleSwitchRequest();
    EXPECT_EQ(minimised, 0);
}

} // namespace
