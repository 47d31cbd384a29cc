// ============================================================================
//  hDdraw_test.cpp - the DirectDraw stand-in: absent headless, and with a
//  display (SKARBEL_DISPLAY_TEST=1, CI runs it under Xvfb) a full-screen primary
//  with a back buffer whose flip shows in the window
// ============================================================================
#include "ddraw.h"
#include "hWin32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Covers both states of the library, using the environment and the active backend to decide which
// test runs and which skips itself. The display test follows a program's route: load the library,
// fetch the create function, set level and mode, build a flip chain, draw, flip and read the
// window back. Along the way it makes calls too early or with bad values, to check that they are
// refused without spoiling the later steps.
bool DisplayWanted()
{
    const char* wanted = getenv("SKARBEL_DISPLAY_TEST");
    // The null test comes first because a std::string cannot be built from a null pointer.
    return wanted && std::string(wanted) == "1" && hostBackend() == HOST_BACKEND_SDL;
}

TEST(HostDdraw, HeadlessTheLibraryIsAbsent)
{
    if (DisplayWanted())
        GTEST_SKIP() << "a display is in use";
    hostUseHeadless();
    // Cleared so that the 126 checked below, Windows' code for a module that was not found, must
    // come from the load.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("ddraw.dll"), nullptr);
    EXPECT_EQ(GetLastError(), 126u);
    EXPECT_EQ(LoadLibraryA("nothing.dll"), nullptr);
}

TEST(HostDdraw, FlipShowsTheBackBufferInTheWindow)
{
    if (!DisplayWanted())
        GTEST_SKIP() << "set SKARBEL_DISPLAY_TEST=1 on an X display";
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DdrawTest";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "DdrawTest", "ddraw test", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);

    // Upper case on purpose: the module was registered as "ddraw.dll", and the lookup must ignore
    // case.
    HMODULE module = LoadLibraryA("DDRAW.DLL");
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<LPDIRECTDRAWCREATE>(GetProcAddress(module, "DirectDrawCreate"));
    ASSERT_NE(create, nullptr);
    LPDIRECTDRAW dd = nullptr;
    ASSERT_EQ(create(nullptr, &dd, nullptr), DD_OK);
    LPDIRECTDRAW2 dd2 = nullptr;
    ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2)), DD_OK);
    void* d3d = nullptr;
    EXPECT_EQ(dd->QueryInterface(IID_IDirect3D2, &d3d), E_NOINTERFACE);

    auto modes = hostDisplayModes();
    ASSERT_FALSE(modes.empty());
    DWORD w = DWORD(modes[0].width), h = DWORD(modes[0].height);
    // Refused because no cooperative level has been set yet.
    EXPECT_EQ(dd2->SetDisplayMode(w, h, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(dd2->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    // One pixel wider than a listed mode, as only exact sizes count.
    EXPECT_EQ(dd2->SetDisplayMode(w + 1, h, 16, 0, 0), DDERR_INVALIDMODE);
    ASSERT_EQ(dd2->SetDisplayMode(w, h, 16, 0, 0), DD_OK);

    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    LPDIRECTDRAWSURFACE primary = nullptr;
    ASSERT_EQ(dd2->CreateSurface(&desc, &primary, nullptr), DD_OK);
    DDSCAPS caps = {DDSCAPS_BACKBUFFER};
    LPDIRECTDRAWSURFACE back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
    DDSURFACEDESC locked = {};
    locked.dwSize = sizeof(locked);
    ASSERT_EQ(back->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    // The failed lock returns before touching the record, so the pointer from the first one is
    // still good for the loop below.
    EXPECT_EQ(back->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    for (DWORD y = 0; y < h; ++y)
        for (DWORD x = 0; x < w; ++x)
            reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.lpSurface) + y * DWORD(locked.lPitch))[x] = 0x07E0;
    ASSERT_EQ(back->Unlock(locked.lpSurface), DD_OK);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);

    std::vector<DWORD> pixels;
    int pw = 0, ph = 0;
    ASSERT_TRUE(hostGetWindowPixels(window, &pixels, &pw, &ph));
    ASSERT_GT(pw, 10);
    ASSERT_GT(ph, 10);
    // Only the back buffer was painted, so green here proves the flip. In 0x07E0 the six green
    // bits are full, and 63 * 255 / 63 = 255 gives 0x00FF00.
    EXPECT_EQ(pixels[size_t(5) * size_t(pw) + 5], 0x00FF00u);

    EXPECT_EQ(dd2->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    primary->Release();
    dd2->Release();
    // Creation and QueryInterface each counted one reference on the same object, so this second
    // release is the one that reaches 0.
    EXPECT_EQ(dd->Release(), 0u);
    FreeLibrary(module);
    DestroyWindow(window);
}

} // namespace
