// ============================================================================
//  zRndGlide_Dump.cpp - screen dump, window DIB and task-switch lock
//
//  Three small services between Glide and the window system: the TGA
//  screen dump of the front buffer, the 16-bit top-down bitmap through which
//  an add-on board's frames reach a desktop window, and the lock that keeps
//  the user from switching away while the renderer runs full screen.
// ============================================================================
#include "zRndGlide.h"

#include "hostPath.h"
#include "zConfig.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

// ---- Screen dump ---------------------------------------------------------------------------------------------
namespace {

// Stores the low byte first, as TGA fields need, whatever the host's byte order: 640 becomes 80
// 02. The vector must already reach at + 1.
void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

} // namespace

// Reads the whole image before opening the file, so a failed read leaves an existing file of that
// name alone.
int WriteScreenDump(const char* fileName, int width, int height)
{
    // The TGA header has only 16 bits for each side.
    if (!fileName || !*fileName || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
        return 0;
    std::vector<uint16_t> image(size_t(width) * size_t(height));
    // The stride is in bytes, two per pixel, so the rows lie in image without gaps.
    if (!zglide.grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 0, 0, FxU32(width), FxU32(height), FxU32(width) * 2,
                                image.data()))
        return 0;

    // The header, then the rows bottom-up in 1-5-5-5.
    const size_t kHeader = 18;
    std::vector<uint8_t> file(kHeader + image.size() * 2, 0);
    // Type 2 is uncompressed true colour. The descriptor byte 17 stays 0, which puts the origin at
    // the bottom left and is why the rows are written in reverse.
    file[2] = 2;
    PutU16(file, 12, uint16_t(width));
    PutU16(file, 14, uint16_t(height));
    file[16] = 16;
    size_t at = kHeader;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x, at += 2) {
            uint16_t v = image[size_t(y) * size_t(width) + size_t(x)];
            // Drops the lowest green bit and moves red and green down by one; blue stays in place.
            // White 0xFFFF gives 0xFFC0 >> 1 = 0x7FE0, then 0x7FFF with blue.
            PutU16(file, at, uint16_t(((v & 0xF800) | (v & 0x07C0)) >> 1 | (v & 0x001F)));
        }

    // A file that could not be written whole is not left behind.
    FILE* out = hpFOpen(fileName, "wb");
    if (!out)
        return 0;
    bool ok = fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose writes out what is still buffered and can fail on its own. It stands before ok so
    // that the file is closed even after a failed fwrite.
    ok = fclose(out) == 0 && ok;
    struct stat st;
    // Only a regular file is removed, so a name that leads to a device or the like is left alone.
    if (!ok && stat(hpResolve(fileName).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        hpRemove(fileName);
    return ok ? 1 : 0;
}

// ---- Window DIB ------------------------------------------------------------------------------------------------
zCWindowDIB* zCWindowDIB::Init(HWND target, const RECT* givenArea)
{
    // Declared outside the branch because givenArea may point to it until Create has copied it.
    RECT client = {};
    if (!givenArea) {
        GetClientRect(target, &client);
        givenArea = &client;
    }
    Create(target, *givenArea);
    return this;
}

// May be called again for a new window or size; the old bitmap is released first, so pointers from
// GetPixels become invalid.
void zCWindowDIB::Create(HWND target, const RECT& givenArea)
{
    Destroy();
    area = givenArea;
    window = target;
    const LONG width = area.right - area.left, height = area.bottom - area.top;
    info = {};
    info.header.biSize = 40;
    // Rounds up to a multiple of four pixels: 637 gives 640. Code that fills the bitmap must step
    // by GetRowPixels, not GetWidth.
    info.header.biWidth = (width + 3) & ~LONG(3);
    info.header.biHeight = -height;             // rows run top-down
    info.header.biPlanes = 1;
    info.header.biBitCount = 16;
    // With this setting the three masks are read from directly behind the header, so the order of
    // the members in info matters. They describe 5-6-5 pixels.
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    memDC = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    // An empty area gets no bitmap, and GetPixels then returns null.
    if (width > 0 && height > 0)
        bitmap = CreateDIBSection(memDC, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = bitmap ? static_cast<uint16_t*>(bits) : nullptr;
    // The DC's original bitmap is kept so that Destroy can put it back.
    if (bitmap)
        previousBitmap = SelectObject(memDC, bitmap);
    CreateGreyPalette();
}

void zCWindowDIB::CreateGreyPalette()
{
    // Mirrors the layout of LOGPALETTE with room for 256 entries, which the cast below relies on.
    struct {
        WORD         version, count;
        PALETTEENTRY entries[256];
    } grey = {0x300, 256, {}};
    for (int i = 0; i < 256; ++i)
        grey.entries[i] = PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), 0};
    // Allows a repeated call without leaking the previous palette.
    if (palette)
        DeleteObject(palette);
    palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&grey));
    HDC screen = GetDC(nullptr);
    if (screen) {
        SelectPalette(screen, palette, FALSE);
        ::RealizePalette(screen);
        ReleaseDC(nullptr, screen);
    }
}

void zCWindowDIB::RealizePalette(HDC dc)
{
    SelectPalette(dc, palette, FALSE);
    ::RealizePalette(dc);
}

void zCWindowDIB::Present()
{
    if (!window || !memDC)
        return;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    RealizePalette(dc);
    // Copies the true width, so the padding columns on the right never show.
    BitBlt(dc, 0, 0, GetWidth(), GetHeight(), memDC, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
}

// Runs from both Create and the destructor. Clearing the handles makes a second call do nothing.
void zCWindowDIB::Destroy()
{
    if (palette)
        DeleteObject(palette);
    palette = nullptr;
    if (memDC) {
        // A bitmap cannot be deleted while it is selected into a DC, so the original goes back in
        // first.
        if (previousBitmap)
            SelectObject(memDC, previousBitmap);
        if (bitmap)
            DeleteObject(bitmap);
        DeleteDC(memDC);
    }
    memDC = nullptr;
    bitmap = nullptr;
    previousBitmap = nullptr;
    pixels = nullptr;
}

// ---- Task-switch lock ------------------------------------------------------------------------------------------
namespace {

// Also serves as the flag that the lock is on.
HHOOK s_mouseHook = nullptr;

// No mouse message reaches a window of the thread while the lock is on.
LRESULT CALLBACK SwallowMouse(int, WPARAM, LPARAM)
{
    // A nonzero result makes the window system discard the message.
    return 1;
}

} // namespace

void DisableTaskSwitching()
{
    if (zconfig.HasParam("ENABLETASKSWITCH"))
        return;
    UINT dummy = 0;
    // Claims that a screen saver is running, which on Windows 95 and its successors blocks Alt+Tab
    // and Ctrl+Alt+Del.
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &dummy, 0);
    // The hook covers only the calling thread, so the call must come from the thread that owns the
    // windows. A repeated call keeps the hook but renews the cursor limits below.
    if (!s_mouseHook)
        s_mouseHook = SetWindowsHookExA(WH_MOUSE, &SwallowMouse, nullptr, GetCurrentThreadId());
    RECT rect = {};
    if (zrndGlide.glideWindow && GetWindowRect(zrndGlide.glideWindow, &rect))
        ClipCursor(&rect);
}

void EnableTaskSwitching()
{
    // The same test as when locking, so with this parameter neither function touches the system's
    // settings.
    if (zconfig.HasParam("ENABLETASKSWITCH"))
        return;
    ClipCursor(nullptr);
    UINT dummy = 0;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &dummy, 0);
    if (s_mouseHook) {
        UnhookWindowsHookEx(s_mouseHook);
        s_mouseHook = nullptr;
    }
}

int IsTaskSwitchingDisabled()
{
    return s_mouseHook ? 1 : 0;
}
