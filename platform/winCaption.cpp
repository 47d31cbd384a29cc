// ============================================================================
//  winCaption.cpp - rendering the two caption images and drawing them
// ============================================================================
#include "winCaption.h"

#include "win.h"

#include <cstring>

// Thresholds from 0 to 15 that Dither compares with a remainder from 0 to 16. Remainder 0 is
// therefore never raised and 16 always is.
const BYTE winDitherMatrix[8][8] = {
    {0, 11, 2, 14, 0, 12, 3, 15}, {7, 3, 10, 6, 8, 4, 11, 7}, {1, 13, 0, 12, 2, 14, 1, 12},
    {9, 5, 8, 4, 10, 6, 9, 5},    {0, 11, 3, 14, 0, 11, 3, 14}, {8, 4, 10, 6, 7, 3, 10, 6},
    {2, 13, 1, 12, 2, 13, 0, 12}, {9, 6, 9, 5, 9, 5, 8, 4},
};

namespace {

// Falls back to a borrowed screen DC as long as winMemDC has not been created.
int ScreenBits()
{
    if (winMemDC)
        return GetDeviceCaps(winMemDC, BITSPIXEL);
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    return bits;
}

// Packs 0x00RRGGBB, the layout of a 32-bit DIB. A COLORREF has red in the low byte instead (pure
// red is 0x0000FF there and 0xFF0000 here), so the two must not be mixed.
DWORD Pixel(BYTE r, BYTE g, BYTE b) { return DWORD(r) << 16 | DWORD(g) << 8 | b; }
BYTE Red(DWORD p) { return BYTE(p >> 16); }
BYTE Green(DWORD p) { return BYTE(p >> 8); }
BYTE Blue(DWORD p) { return BYTE(p); }

// A view of pixels that it does not own; row 0 is the top one. At makes no range check.
struct Image {
    DWORD*  pixels;
    LONG    row;                        // pixels per row
    DWORD&  At(LONG x, LONG y) const { return pixels[size_t(y) * size_t(row) + size_t(x)]; }
};

// The first row: a ramp of each component over the part left of the
// buttons (16.16 fixed point, rising to the full value), the full colour
// under the buttons.
void FillRamp(const Image& im, LONG top, LONG rampWidth, LONG solidWidth, COLORREF base)
{
    BYTE full[3] = {GetRValue(base), GetGValue(base), GetBValue(base)};
    DWORD step[3], acc[3] = {0, 0, 0};
    // For a full value of 255 over 100 pixels the step is 167116, so the ramp starts at 2 and,
    // through rounding down, ends at 254. A width of zero or less skips the division.
    for (int c = 0; c < 3; ++c)
        step[c] = rampWidth > 0 ? (DWORD(full[c]) * 65536u) / DWORD(rampWidth) : 0;
    LONG x = 0;
    for (; x < rampWidth && x < im.row; ++x) {
        for (int c = 0; c < 3; ++c)
            acc[c] += step[c];
        im.At(x, top) = Pixel(BYTE(acc[0] >> 16), BYTE(acc[1] >> 16), BYTE(acc[2] >> 16));
    }
    // The solid part is clipped to the row, so callers may ask for more than fits.
    for (LONG end = x + solidWidth; x < end && x < im.row; ++x)
        im.At(x, top) = Pixel(full[0], full[1], full[2]);
}

// Works in place, so the left and upper neighbours are already averaged and the blur trails to the
// right and down. Starting at top + 1 keeps it from reading rows of the image above.
void Smooth(const Image& im, LONG top, LONG height)
{
    for (LONG y = top + 1; y < top + height; ++y)
        for (LONG x = 1; x < im.row; ++x) {
            DWORD a = im.At(x, y), l = im.At(x - 1, y), u = im.At(x, y - 1), ul = im.At(x - 1, y - 1);
            im.At(x, y) = Pixel(BYTE((Red(a) + Red(l) + Red(u) + Red(ul)) / 4),
                                BYTE((Green(a) + Green(l) + Green(u) + Green(ul)) / 4),
                                BYTE((Blue(a) + Blue(l) + Blue(u) + Blue(ul)) / 4));
        }
}

// Brings each component to one of the 16 levels 0, 17 ... 255. For 100, q is 5 and r is 15:
// thresholds below 15 give 102, the others 85. At 255 the remainder is 0, so nothing exceeds a
// byte.
void Dither(const Image& im, LONG top, LONG height)
{
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < im.row; ++x) {
            DWORD p = im.At(x, top + y);
            BYTE c[3] = {Red(p), Green(p), Blue(p)};
            for (BYTE& v : c) {
                int q = v / 17, r = v % 17;
                v = BYTE(17 * q + (winDitherMatrix[y & 7][x & 7] < r ? 17 : 0));
            }
            im.At(x, top + y) = Pixel(c[0], c[1], c[2]);
        }
}

// Tiles a pattern of 32 rows over the image and multiplies by it. The row length must be above
// zero, which the caller checks. Components of 255 and 200 give 199; blue in the active image is
// halved further, to 99.
void MultiplyPattern(const Image& im, LONG top, LONG height, const WinCaption* c, bool active)
{
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < im.row; ++x) {
            DWORD p = im.At(x, top + y);
            DWORD m = c->pattern[size_t(y % 32) * size_t(c->patternRowLength) + size_t(x % c->patternRowLength)];
            DWORD r = DWORD(Red(p)) * Red(m) / 256, g = DWORD(Green(p)) * Green(m) / 256;
            DWORD b = DWORD(Blue(p)) * Blue(m) / (active ? 512 : 256);
            im.At(x, top + y) = Pixel(BYTE(r), BYTE(g), BYTE(b));
        }
}

} // namespace

COLORREF winCaptionTextColour(COLORREF colour)
{
    // Black becomes white; it has no brightness to scale and would make the divisor w below zero.
    if ((colour & 0xFFFFFF) == 0)
        return 0xFFFFFF;
    DWORD r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    DWORD w = 14471 * r + 35470 * g + 17595 * b;
    if (w >= 0x300000)
        return colour;
    // 0x30000000 is the threshold times 256, so s is a factor in 1/256 units that lifts the colour
    // to about the threshold. For RGB(0, 0, 128), w is 2252160 and s is 357, giving a blue of 178.
    DWORD s = 0x30000000u / w;
    auto scale = [&](DWORD v) { DWORD n = v * s / 256; return n > 255 ? 255u : n; };
    return RGB(scale(r), scale(g), scale(b));
}

void winCaptionFree(WinCaption* c)
{
    if (!c)
        return;
    // The DC goes first because a bitmap cannot be deleted while it is selected into one. The
    // pixels belong to the bitmap and are just forgotten. With the fields cleared, a second call
    // does nothing.
    if (c->dc)
        DeleteDC(c->dc);
    if (c->bitmap)
        DeleteObject(c->bitmap);
    c->dc = nullptr;
    c->bitmap = nullptr;
    c->pixels = nullptr;
    c->takenOver = 0;
}

// Renders both states in advance into one bitmap, the inactive image above the active one, so that
// winCaptionDraw merely copies. Changes of size, title, colours or font need another call.
void winCaptionLayout(HWND window, WinCaption* c)
{
    if (!c)
        return;
    COLORREF base[2] = {GetSysColor(COLOR_INACTIVECAPTION), GetSysColor(COLOR_ACTIVECAPTION)};
    COLORREF text[2] = {winCaptionTextColour(GetSysColor(COLOR_INACTIVECAPTIONTEXT)),
                        winCaptionTextColour(GetSysColor(COLOR_CAPTIONTEXT))};
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    // Set again at the very end, so each early return leaves it at 0.
    c->takenOver = 0;
    int screenBits = ScreenBits();
    if (screenBits == 8)
        return;

    winCaptionFree(c);
    int buttons = ((c->style & 1) ? 1 : 0) + ((c->style & 2) ? 1 : 0) + ((c->style & 4) ? 1 : 0);
    LONG buttonWidth = metrics.iCaptionWidth;
    LONG h = metrics.iCaptionHeight;
    c->inset = c->thickFrame ? metrics.iBorderWidth + 3 : 3;
    RECT wr;
    if (!GetWindowRect(window, &wr))
        return;
    c->captionWidth = (wr.right - wr.left) - 2 * c->inset;
    c->captionHeight = h;
    if (c->captionWidth <= 0 || h <= 0)
        return;
    // Rounds up to a multiple of 4 pixels: 301 becomes 304.
    c->rowLength = (c->captionWidth + 3) & ~3;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = c->rowLength;
    // A negative height makes the bitmap top-down, as Image::At expects.
    info.bmiHeader.biHeight = -(2 * h + 1);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC windowDc = GetDC(window);
    c->dc = CreateCompatibleDC(windowDc);
    ReleaseDC(window, windowDc);
    void* bits = nullptr;
    c->bitmap = CreateDIBSection(c->dc, &info, DIB_PAL_COLORS, &bits, nullptr, 0);
    if (!c->bitmap || !bits) {
        winCaptionFree(c);
        return;
    }
    c->pixels = static_cast<DWORD*>(bits);
    SelectObject(c->dc, c->bitmap);

    LOGFONTA fontInfo = metrics.lfCaptionFont;
    fontInfo.lfOutPrecision = OUT_TT_PRECIS;
    fontInfo.lfQuality = ANTIALIASED_QUALITY;
    HFONT font = CreateFontIndirectA(&fontInfo);
    HGDIOBJ previousFont = SelectObject(c->dc, font);
    // A negative lfHeight is the character height, so the sum is the free space and half of it
    // centres the title: 18 and -11 give 3.
    LONG titleY = (h + fontInfo.lfHeight) / 2 - h / 20;
    char title[257] = "";
    GetWindowTextA(window, title, 256);
    LONG iconShift = c->icon ? buttonWidth : 0;
    Image im{c->pixels, c->rowLength};

    for (int i = 0; i < 2; ++i) {
        LONG top = i * h;
        COLORREF colour = c->pattern ? RGB(255, 255, 255) : base[i];
        // The extra 4 covers the padding of the row. With a width of 300 and three buttons of 18,
        // ramp 246 and solid 58 fill all 304 pixels.
        FillRamp(im, top, c->captionWidth - buttonWidth * buttons, buttonWidth * buttons + 4, colour);
        for (LONG y = 1; y < h; ++y)
            memcpy(&im.At(0, top + y), &im.At(0, top), size_t(c->rowLength) * 4);
        SetBkMode(c->dc, TRANSPARENT);
        SetTextColor(c->dc, RGB(0, 0, 0));
        // The title's shadow, one pixel right of and below the final text. It is drawn before
        // Smooth so that it blurs, while the real title comes after and stays sharp.
        TextOutA(c->dc, 4 + iconShift, top + titleY, title, int(strlen(title)));
        for (LONG x = 0; x + 1 < c->rowLength; ++x) {
            DWORD p = im.At(x, top);
            im.At(x, top) = c->pattern ? 0x3F3F3F : Pixel(Red(p) >> 1, Green(p) >> 1, Blue(p) >> 1);
        }
        Smooth(im, top, h);
        if (c->pattern && c->patternRowLength > 0)
            MultiplyPattern(im, top, h, c, i == 1);
        SetTextColor(c->dc, text[i]);
        TextOutA(c->dc, 3 + iconShift, top + titleY - 1, title, int(strlen(title)));
        // Runs after the title but before the buttons and icon, which keep their own colours.
        if (screenBits < 24)
            Dither(im, top, h);

        // The slots run from right to left and are stepped over even when a button is absent. For
        // width 300 and buttons of 18: close 282-298, maximize 264-280, minimize 248-264.
        RECT button = {c->captionWidth - buttonWidth, top + 2, c->captionWidth - 2, top + h - 2};
        if (c->style & WIN_CAPTION_CLOSE)
            DrawFrameControl(c->dc, &button, DFC_CAPTION, DFCS_CAPTIONCLOSE);
        button.left -= buttonWidth;
        button.right -= buttonWidth;
        if (c->style & WIN_CAPTION_MAXIMIZE)
            DrawFrameControl(c->dc, &button, DFC_CAPTION, IsZoomed(window) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX);
        button.left -= buttonWidth - 2;
        button.right -= buttonWidth - 2;
        if (c->style & WIN_CAPTION_MINIMIZE)
            DrawFrameControl(c->dc, &button, DFC_CAPTION, DFCS_CAPTIONMIN);
        if (c->icon)
            DrawIconEx(c->dc, 1, top + 1, c->icon, buttonWidth - 2, h - 2, 0, nullptr, DI_NORMAL);
    }
    // The font has to be out of the DC before it can be deleted.
    SelectObject(c->dc, previousFont);
    DeleteObject(font);
    c->takenOver = 1;
    // Posted rather than sent, so the repaint waits for the message loop; the 1 stands for the
    // whole frame.
    PostMessageA(window, WM_NCPAINT, 1, 0);
}

void winCaptionDraw(HWND window, WinCaption* c, BOOL active, HRGN region)
{
    RECT wr;
    if (!c || !c->dc || !IsWindowVisible(window) || IsIconic(window) || !GetWindowRect(window, &wr))
        return;
    RECT r = {c->inset, c->inset, (wr.right - wr.left) - c->inset, c->inset + c->captionHeight};
    HDC dc = GetWindowDC(window);
    if (region) {
        // The region is in screen coordinates and the window DC counts from the window's corner.
        // For a window at (100, 50), the offset turns (110, 60) into (10, 10).
        SelectClipRgn(dc, region);
        OffsetClipRgn(dc, -wr.left, -wr.top);
    }
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, c->dc, 0, active ? c->captionHeight : 0, SRCCOPY);
    if (region) {
        // Hands the caller's region back without the caption, again in screen coordinates, so that
        // later frame painting clipped to it leaves the caption alone.
        ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
        OffsetClipRgn(dc, wr.left, wr.top);
        GetClipRgn(dc, region);
    }
    ReleaseDC(window, dc);
}
