// ============================================================================
//  winVidFullScreen_test.cpp - DirectDraw full screen through a recording
//  double registered as "ddraw.dll": the check and its log, the mode list
//  with full-screen modes, switching between full-screen modes and back to
//  a window, the 8-bit palette, lost surfaces and the release at shutdown
// ============================================================================
#include "winTestSupport.h"

#include "winFile.h"
#include "winVid.h"
#include "winWindow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The fakes append a line for each call the tests care about, with flags in hex. Tests clear it
// just before the step they examine and compare the whole list where the order matters.
std::vector<std::string> s_calls;          // what the framework asked, in order
bool    s_direct3D = true;
DWORD   s_agpTotal = 0;
// Counts palettes, surfaces and DirectDraw objects alike: up in each constructor, down on
// destruction. TearDown expects 0, so a missing Release anywhere in a test shows up there.
int     s_liveObjects = 0;

std::string Hex(DWORD v)
{
    char text[16];
    snprintf(text, sizeof(text), "%X", unsigned(v));
    return text;
}

// Starts with one reference, the one CreatePalette hands to its caller. The private destructor
// leaves Release as the way to destroy it.
class FakePalette final : public IDirectDrawPalette {
public:
    FakePalette() { ++s_liveObjects; }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        if (--refs == 0) {
            --s_liveObjects;
            delete this;
            return 0;
        }
        return refs;
    }
    HRESULT GetEntries(DWORD, DWORD, DWORD, PALETTEENTRY*) override { return DD_OK; }
    HRESULT SetEntries(DWORD, DWORD start, DWORD count, PALETTEENTRY*) override
    {
        // The range is recorded but not the colours; tests read those from vidPalette.
        s_calls.push_back("Palette.SetEntries " + std::to_string(start) + " " + std::to_string(count));
        return DD_OK;
    }

private:
    ~FakePalette() = default;
    ULONG refs = 1;
};

// A surface with real memory behind it, so the framework can lock it and write pixels. The name
// given at creation ("primary", "back" or "offscreen") starts its lines in s_calls, which shows
// the surface a call went to.
class FakeSurface final : public IDirectDrawSurface {
public:
    FakeSurface(std::string name, DWORD w, DWORD h, DWORD bits) : name(std::move(name)), width(w), bits(bits)
    {
        ++s_liveObjects;
        // Width times height times bytes a pixel: 640 x 480 at 16 bits takes 614400 bytes.
        pixels.assign(size_t(w) * h * bits / 8, 0);
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        if (--refs == 0) {
            // The primary owns its back buffer. GetAttachedSurface lends it out without adding a
            // reference, so it goes here together with the primary, whatever its own count says.
            delete back;
            delete this;
            return 0;
        }
        return refs;
    }
    HRESULT Flip(IDirectDrawSurface*, DWORD) override { return DD_OK; }
    HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** out) override
    {
        s_calls.push_back(name + ".GetAttachedSurface " + Hex(caps->dwCaps));
        *out = back;
        return back ? DD_OK : DDERR_NOTFOUND;
    }
    HRESULT GetPixelFormat(DDPIXELFORMAT* f) override
    {
        memset(f, 0, sizeof(*f));
        f->dwRGBBitCount = bits;
        // Masks of 5, 6 and 5 bits. Other depths leave the masks at zero.
        if (bits == 16) {
            f->dwRBitMask = 0xF800;
            f->dwGBitMask = 0x07E0;
            f->dwBBitMask = 0x001F;
        }
        return DD_OK;
    }
    HRESULT GetSurfaceDesc(DDSURFACEDESC*) override { return DD_OK; }
    HRESULT IsLost() override { return lost ? HRESULT(0x887601C2) : DD_OK; }
    HRESULT Lock(RECT*, DDSURFACEDESC* d, DWORD flags, HANDLE) override
    {
        s_calls.push_back(name + ".Lock " + Hex(flags));
        d->lpSurface = pixels.data();
        // Bytes from one row to the next: 640 x 16 / 8 = 1280, the pitch the switching test
        // expects in VidScreen.
        d->lPitch = LONG(width * bits / 8);
        return DD_OK;
    }
    HRESULT Restore() override
    {
        s_calls.push_back(name + ".Restore");
        // Restoring clears the flag that a test sets by hand, so IsLost answers DD_OK again.
        lost = false;
        return DD_OK;
    }
    HRESULT SetPalette(IDirectDrawPalette*) override
    {
        s_calls.push_back(name + ".SetPalette");
        return DD_OK;
    }
    HRESULT Unlock(LPVOID) override { return DD_OK; }

    std::string name;
    DWORD width, bits;
    std::vector<BYTE> pixels;
    bool lost = false;
    FakeSurface* back = nullptr;

private:
    ~FakeSurface() { --s_liveObjects; }
    ULONG refs = 1;
};

// The primary created last, so that a test can mark it or its back buffer as lost. It holds no
// reference and is valid only while the framework keeps the surface.
FakeSurface* s_primary = nullptr;

// Stands in for the whole driver: it makes the surfaces and palettes, remembers the mode set last
// and reports fixed display modes and memory sizes. The two switches s_direct3D and s_agpTotal let
// a test change what the check finds.
class FakeDirectDraw final : public IDirectDraw2 {
public:
    FakeDirectDraw() { ++s_liveObjects; }
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        // The same object answers for the newer interface with one more reference, so the caller
        // has to release both pointers before the object goes.
        if (memcmp(&iid, &IID_IDirectDraw2, sizeof(IID)) == 0) {
            ++refs;
            *out = static_cast<IDirectDraw2*>(this);
            return DD_OK;
        }
        // Direct3D counts as present when this query succeeds. The pointer handed out is again
        // this object and holds a reference of its own.
        if (memcmp(&iid, &IID_IDirect3D2, sizeof(IID)) == 0 && s_direct3D) {
            ++refs;
            *out = static_cast<IUnknown*>(this);
            return DD_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        if (--refs == 0) {
            --s_liveObjects;
            delete this;
            return 0;
        }
        return refs;
    }
    HRESULT CreatePalette(DWORD flags, PALETTEENTRY*, IDirectDrawPalette** out, IUnknown*) override
    {
        s_calls.push_back("CreatePalette " + Hex(flags));
        *out = new FakePalette;
        return DD_OK;
    }
    HRESULT CreateSurface(DDSURFACEDESC* d, IDirectDrawSurface** out, IUnknown*) override
    {
        // Recorded as flags, capabilities and back buffer count, so "CreateSurface 21 218 1" asks
        // for one back buffer.
        s_calls.push_back("CreateSurface " + Hex(d->dwFlags) + " " + Hex(d->ddsCaps.dwCaps) + " " +
                          std::to_string(d->dwBackBufferCount));
        if (d->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
            // The size and depth of the primary come from the display mode, not from the
            // description, so SetDisplayMode has to come first. Before it the mode is 0 x 0 and
            // the surface would have no pixels.
            s_primary = new FakeSurface("primary", mode[0], mode[1], mode[2]);
            if (d->dwBackBufferCount)
                s_primary->back = new FakeSurface("back", mode[0], mode[1], mode[2]);
            *out = s_primary;
        } else {
            *out = new FakeSurface("offscreen", d->dwWidth, d->dwHeight, d->ddpfPixelFormat.dwRGBBitCount);
        }
        return DD_OK;
    }
    HRESULT EnumDisplayModes(DWORD, DDSURFACEDESC*, LPVOID context, LPDDENUMMODESCALLBACK callback) override
    {
        // Deliberately out of order, so the sorted list the test expects must come from the
        // framework. Of these seven the 24-bit one is dropped, which leaves six.
        const DWORD modes[][3] = {{640, 480, 16}, {1024, 768, 32}, {640, 480, 8}, {800, 600, 24},
                                  {800, 600, 32}, {320, 200, 8}, {800, 600, 16}};
        for (const auto& m : modes) {
            DDSURFACEDESC d = {};
            d.dwWidth = m[0];
            d.dwHeight = m[1];
            d.ddpfPixelFormat.dwFlags = DDPF_RGB;
            d.ddpfPixelFormat.dwRGBBitCount = m[2];
            // The callback's answer is ignored, so each mode is offered even if the framework asks
            // to stop.
            callback(&d, context);
        }
        DDSURFACEDESC yuv = {};                 // not RGB: skipped
        yuv.dwWidth = 512;
        yuv.dwHeight = 384;
        yuv.ddpfPixelFormat.dwRGBBitCount = 16;
        callback(&yuv, context);
        return DD_OK;
    }
    HRESULT FlipToGDISurface() override
    {
        s_calls.push_back("FlipToGDISurface");
        return DD_OK;
    }
    HRESULT GetDisplayMode(DDSURFACEDESC* d) override
    {
        // The desktop takes 1024 x 768 x 4 bytes, or 3072Kb. That is the difference between the
        // 8192Kb total reported by GetAvailableVidMem and the 11264Kb the log shows.
        d->dwWidth = 1024;
        d->dwHeight = 768;
        d->dwBackBufferCount = 0;
        d->ddpfPixelFormat.dwRGBBitCount = 32;
        return DD_OK;
    }
    HRESULT RestoreDisplayMode() override { return DD_OK; }
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override
    {
        s_calls.push_back("SetCooperativeLevel " + Hex(flags));
        return DD_OK;
    }
    // Both overloads end in the same record, so the tests do not depend on which one the framework
    // calls.
    HRESULT SetDisplayMode(DWORD w, DWORD h, DWORD b) override { return SetDisplayMode(w, h, b, 0, 0); }
    HRESULT SetDisplayMode(DWORD w, DWORD h, DWORD b, DWORD, DWORD) override
    {
        s_calls.push_back("SetDisplayMode " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(b));
        mode[0] = w;
        mode[1] = h;
        mode[2] = b;
        return DD_OK;
    }
    HRESULT GetAvailableVidMem(DDSCAPS* caps, LPDWORD total, LPDWORD free) override
    {
        // The request for non-local memory gets the AGP figures, half of it free: a total of 16 <<
        // 20 is logged as 16384Kb with 8192Kb free. Any other request gets 8 MB, 4 MB of it free.
        bool agp = caps->dwCaps == DDSCAPS_NONLOCALVIDMEM;
        *total = agp ? s_agpTotal : 8u << 20;
        *free = agp ? s_agpTotal / 2 : 4u << 20;
        return DD_OK;
    }

private:
    ~FakeDirectDraw() = default;
    ULONG refs = 1;
    DWORD mode[3] = {0, 0, 0};
};

HRESULT WINAPI FakeCreate(GUID*, LPDIRECTDRAW* out, IUnknown*)
{
    *out = new FakeDirectDraw;
    return DD_OK;
}

FARPROC FakeProc(const char* name)
{
    // Any other name gets null, like an export the library does not have.
    return strcmp(name, "DirectDrawCreate") == 0 ? reinterpret_cast<FARPROC>(&FakeCreate) : nullptr;
}

// Kind 2 leads to a full-screen mode in these tests and kind 1 to a window. The fields left at
// zero, such as the buffer counts, are for the framework to fill in.
VidModeInfo Request(BYTE kind, LONG width, LONG height, BYTE bits)
{
    VidModeInfo r = {};
    r.displayKind = kind;
    r.width = width;
    r.height = height;
    r.bitsPerPixel = bits;
    return r;
}

// Prepares what a mode switch needs: the fake library, an open log and a main window. The fakes
// keep their state in globals, so SetUp puts the call list, the two switches and the object count
// back for each test.
class WinFullScreen : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        hostRegisterModule(HOSTMODULE{"ddraw.dll", FakeProc, nullptr});
        s_calls.clear();
        s_direct3D = true;
        s_agpTotal = 0;
        s_liveObjects = 0;
        logPath = TempPath("fs.log");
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
    void TearDown() override
    {
        // The base class resets the framework first, while the fake library is still registered.
        // Only after that can the object count be expected to be 0.
        WinTest::TearDown();
        hostUnregisterModule("ddraw.dll");
        EXPECT_EQ(s_liveObjects, 0) << "every DirectDraw object released";
    }

    std::vector<std::string> Log()
    {
        // Closing the file first makes sure that its text can be read. Logging then goes on in a
        // new file with one more "+" in its name, so each call returns only the lines written
        // since the previous one.
        winCloseLogFile();
        auto lines = ReadLines(logPath);
        logPath += "+";
        snprintf(winLogFileName, sizeof(winLogFileName), "%s", logPath.c_str());
        winOpenLogFile();
        return lines;
    }

    static std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& start)
    {
        std::vector<std::string> out;
        // A search from the back that may only match at position 0 is a test for the prefix.
        for (const auto& l : lines)
            if (l.rfind(start, 0) == 0)
                out.push_back(l);
        return out;
    }

    std::string logPath;
};

TEST_F(WinFullScreen, TheCheckLogsDirectDrawMemoryAndDirect3D)
{
    vidInitModes();
    EXPECT_EQ(Log(), (std::vector<std::string>{"VID: Checking for available video modes", "VID:     DirectDraw found",
                                               "VID:     Video memory 11264Kb (4096Kb Free), AGP memory N/A",
                                               "VID:     Direct3D found"}));
    EXPECT_EQ(vidDDraw, 1);
    vidShutdown();

    s_agpTotal = 16u << 20;
    s_direct3D = false;
    // The first check left 1 here. Putting -1 back makes the next vidInitModes look for DirectDraw
    // again, now with AGP memory and without Direct3D.
    vidDDraw = -1;
    vidInitModes();
    auto lines = Log();
    EXPECT_EQ(lines[2], "VID:     Video memory 11264Kb (4096Kb Free), AGP memory 16384Kb (8192Kb Free)");
    EXPECT_EQ(lines[3], "VID:     Direct3D not found - Disabled");
    vidMemCheck = 0;                        // "-noddrawmemcheck": no memory line
    vidShutdown();
    vidDDraw = -1;
    vidInitModes();
    EXPECT_TRUE(Matching(Log(), "VID:     Video memory").empty());
}

TEST_F(WinFullScreen, FullScreenModesComeFirstDeepestAndLargestFirst)
{
    vidInitModes();
    VidModeInfo modes[64];
    int n = vidGetModes(nullptr, modes, 64);
    ASSERT_EQ(n, 6 + 21) << "the 24-bit and the non-RGB mode are skipped";
    auto describe = [](const VidModeInfo& m) {
        return std::to_string(m.displayKind) + ":" + std::to_string(m.width) + "x" + std::to_string(m.height) + "x" +
               std::to_string(m.bitsPerPixel);
    };
    // Depth decides before size: both 32-bit modes, then 800x600 and 640x480 at 16 bits, then the
    // same 640x480 and 320x200 at 8. The entries of kind 4 start over at index 6.
    EXPECT_EQ(describe(modes[0]), "5:1024x768x32");
    EXPECT_EQ(describe(modes[1]), "5:800x600x32");
    EXPECT_EQ(describe(modes[2]), "5:800x600x16");
    EXPECT_EQ(describe(modes[5]), "5:320x200x8");
    EXPECT_EQ(describe(modes[6]), "4:800x600x32");
    EXPECT_EQ(describe(modes[n - 1]), "4:320x200x8");
    EXPECT_EQ(modes[0].explicitBuffers, 1);
    EXPECT_EQ(modes[0].flipBuffers, 1);

    VidModeInfo out[4];
    // The request says kind 2, while the mode found reports kind 5, as the full-screen entries of
    // the list do.
    VidModeInfo r = Request(2, 640, 480, 16);
    ASSERT_EQ(vidGetModes(&r, out, 4), 1);
    EXPECT_EQ(describe(out[0]), "5:640x480x16");
    r.explicitBuffers = 1;
    EXPECT_EQ(vidGetModes(&r, out, 4), 1) << "full-screen modes have explicit buffers";
    vidShutdown();
}

TEST_F(WinFullScreen, SwitchingSetsTheDisplayAndBuildsTheFlipChain)
{
    vidInitModes();
    s_calls.clear();
    ASSERT_TRUE(vidSetMode(Request(2, 640, 480, 16)));
    // The order is part of the contract. The display mode is set before the primary is created,
    // and the back buffer is fetched from the primary. The off-screen surface that drawing goes to
    // comes last.
    EXPECT_EQ(s_calls, (std::vector<std::string>{
                           "SetCooperativeLevel 13", "SetDisplayMode 640x480x16", "CreateSurface 21 218 1",
                           "primary.GetAttachedSurface 4", "CreateSurface 1007 840 0"}));
    EXPECT_EQ(vidCurrentMode.displayKind, VID_KIND_FULLSCREEN);
    // The request left the counts at 0. The framework chose two flip buffers, the primary and one
    // back buffer, and one extra surface.
    EXPECT_EQ(vidCurrentMode.flipBuffers, 2);
    EXPECT_EQ(vidCurrentMode.extraSurfaces, 1);
    // The masks 0xF800, 0x07E0 and 0x001F are 5, 6 and 5 bits wide, which gives the code 0x565.
    EXPECT_EQ(VidPixelFormat.code, 0x565u) << "read from the primary";
    EXPECT_EQ(winWindowState, WIN_STATE_FULLSCREEN);
    ASSERT_NE(vidFlipChain[1], nullptr);
    EXPECT_NE(vidFlipChain[1]->ddSurface, nullptr);
    ASSERT_TRUE(vidLock(nullptr));
    // Drawing locks the extra surface, not the back buffer.
    EXPECT_EQ(s_calls.back(), "offscreen.Lock 801");
    EXPECT_EQ(VidScreen.pitch, 640 * 2);
    vidUnlock(nullptr);

    // Another full-screen mode keeps the cooperative level.
    s_calls.clear();
    ASSERT_TRUE(vidSetMode(Request(2, 800, 600, 16)));
    EXPECT_EQ(s_calls[0], "primary.Lock 801") << "the old flip chain is cleared first";
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "SetCooperativeLevel 13"), 0);
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "SetDisplayMode 800x600x16"), 1);

    // Back to a window: the desktop returns and the DIB section is made.
    s_calls.clear();
    // Cooperative level 8 is also what suspending asks for: the exclusive hold on the display is
    // given up and the desktop's own surface is shown again.
    ASSERT_TRUE(vidSetMode(Request(1, 640, 480, 16)));
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "SetCooperativeLevel 8"), 1);
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "FlipToGDISurface"), 1);
    EXPECT_EQ(Matching(Log(), "VID: ") .size() >= 2, true);
    EXPECT_NE(vidDibSection, nullptr);
    EXPECT_EQ(winWindowState, WIN_STATE_WINDOWED);
    vidShutdown();
}

TEST_F(WinFullScreen, ClosingLogsTheKindOfTheDisplayClosed)
{
    vidInitModes();
    ASSERT_TRUE(vidSetMode(Request(2, 640, 480, 16)));
    ASSERT_TRUE(vidSetMode(Request(2, 800, 600, 16)));
    ASSERT_TRUE(vidSetMode(Request(1, 640, 480, 16)));
    // Three switches log two lines. Entering full screen from nothing adds none, the change of
    // size logs the resizing, and the last one names the DirectDraw display being left, not the
    // window being opened.
    EXPECT_EQ(Matching(Log(), "VID: ") , (std::vector<std::string>{
                  "VID: Checking for available video modes", "VID:     DirectDraw found",
                  "VID:     Video memory 11264Kb (4096Kb Free), AGP memory N/A", "VID:     Direct3D found",
                  "VID: Resizing display (DirectDraw)", "VID: Closing display (DirectDraw)"}));
    vidShutdown();
}

TEST_F(WinFullScreen, BlockedRebootKeysAndExplicitBuffers)
{
    vidInitModes();
    // Works on a copy of the current settings, so only the one field differs when they are
    // configured again.
    VidSettings s = vidSettings;
    s.blockRebootKeys = 1;
    vidConfigure(s);
    s_calls.clear();
    VidModeInfo r = Request(2, 640, 480, 16);
    // With explicit buffers the counts are taken as given: one flip buffer is the primary alone,
    // and no extra surface is made. That is why the calls below show a back buffer count of 0 and
    // no off-screen surface.
    r.explicitBuffers = 1;
    r.flipBuffers = 1;
    r.extraSurfaces = 0;
    ASSERT_TRUE(vidSetMode(r));
    // The level is 11 here and 13 in the other tests; the bit worth 2 is missing because the
    // reboot keys are blocked.
    EXPECT_EQ(s_calls, (std::vector<std::string>{"SetCooperativeLevel 11", "SetDisplayMode 640x480x16",
                                                 "CreateSurface 1 200 0"}));
    EXPECT_EQ(vidExtraSurfaces[0], nullptr);
    EXPECT_FALSE(vidLock(nullptr)) << "no drawing surface asked for";
    vidShutdown();
}

TEST_F(WinFullScreen, EightBitsGetADirectDrawPalette)
{
    vidInitModes();
    s_calls.clear();
    ASSERT_TRUE(vidSetMode(Request(2, 640, 480, 8)));
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "CreatePalette 4C"), 1);
    // Both surfaces of the flip chain get the palette.
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "primary.SetPalette"), 1);
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "back.SetPalette"), 1);
    // At 8 bits the fake reports no colour masks, and the code stays 0.
    EXPECT_EQ(VidPixelFormat.code, 0u);
    BYTE entries[1024] = {};
    // Entries are four bytes each with red first, so byte 12 is the red of entry 3.
    entries[4 * 3] = 200;
    s_calls.clear();
    vidSetPalette(entries, FALSE);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"Palette.SetEntries 0 256"}));
    EXPECT_EQ(vidPalette[3].peRed, 200) << "full screen keeps every entry";
    // Entry 3 lies among the first ten, which Windows reserves for its own colours, so the 200
    // passed in must not survive this call.
    vidSetPalette(entries, TRUE);
    EXPECT_NE(vidPalette[3].peRed, 200) << "unless asked to keep the system colours";
    vidShutdown();
}

TEST_F(WinFullScreen, LostSurfacesAreRestoredAfterTheDisplayIsReset)
{
    vidInitModes();
    ASSERT_TRUE(vidSetMode(Request(2, 640, 480, 16)));
    EXPECT_FALSE(vidIsLost());
    // Each surface carries its own flag, so both have to be set and both must be restored. The
    // off-screen surface is not marked and gets no Restore.
    s_primary->lost = true;
    s_primary->back->lost = true;
    EXPECT_TRUE(vidIsLost());
    s_calls.clear();
    vidRestoreSurfaces(TRUE);
    // The mode comes back before the surfaces, since DirectDraw does not restore a surface made
    // for a different display mode.
    EXPECT_EQ(s_calls, (std::vector<std::string>{"SetCooperativeLevel 13", "SetDisplayMode 640x480x16",
                                                 "primary.Restore", "back.Restore"}));
    EXPECT_FALSE(vidIsLost());
    vidShutdown();
}

TEST_F(WinFullScreen, SuspendingReturnsTheDesktopAndResumingRestoresTheMode)
{
    vidInitModes();
    ASSERT_TRUE(vidSetMode(Request(2, 640, 480, 16)));
    s_calls.clear();
    vidSuspend(FALSE);
    // Suspending leaves the surfaces alone: no Restore or CreateSurface follows, here or on
    // resuming.
    EXPECT_EQ(s_calls, (std::vector<std::string>{"SetCooperativeLevel 8", "FlipToGDISurface"}));
    EXPECT_TRUE(IsIconic(winMainWindow));
    s_calls.clear();
    vidResume();
    EXPECT_EQ(s_calls, (std::vector<std::string>{"SetCooperativeLevel 13", "SetDisplayMode 640x480x16"}));
    // No suspend flag may remain, or the display would still count as inactive after the resume.
    EXPECT_EQ(vidDisplayFlags, 0u);
    vidShutdown();
}

TEST_F(WinFullScreen, FullScreenOnlyMakesTheSwitchRequestMinimiseAndWait)
{
    vidInitModes();
    VidSettings s = vidSettings;
    s.fullScreenOnly = 1;
    vidConfigure(s);
    ASSERT_TRUE(vidSetMode(Request(2, 640, 480, 16)));
    // Posted beforehand because vidHandleSwitchRequest minimises the window and then waits in the
    // same thread. The queued restore command is what ends that wait.
    PostMessageA(winMainWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
    s_calls.clear();
    vidHandleSwitchRequest();
    EXPECT_EQ(vidCurrentMode.displayKind, VID_KIND_FULLSCREEN) << "no switch to a window";
    EXPECT_EQ(s_calls.front(), "SetCooperativeLevel 8");
    // The mode is set exactly once, on the way back from the minimised state.
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "SetDisplayMode 640x480x16"), 1) << "restored";
    vidShutdown();
}

} // namespace
