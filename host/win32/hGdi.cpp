// ============================================================================
//  hGdi.cpp - Win32 stand-in: device contexts, DIB sections, palettes and the
//  little drawing the framework does (blits, rectangles, text, frame controls)
//
//  A memory DC draws into the DIB section selected into it; a window DC into
//  the window's client image, which the back end shows when the DC is
//  released (headless the image is only kept, so tests can read it back). A
//  window's non-client DC and the screen DC draw nowhere.
// ============================================================================
#include "hWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "commctrl.h"

using namespace hst;

namespace {

// ---- Objects -------------------------------------------------------------------------------------
enum class GdiKind { Bitmap, Palette, Brush, Pen, Font, Region };

// One struct serves all six kinds, and kind says which group of fields has meaning. Objects live
// by value in the map of GdiState, whose nodes do not move, so a pointer to one stays good until
// DeleteObject erases it.
struct GdiObject {
    explicit GdiObject(GdiKind k) : kind(k) {}

    GdiKind     kind;
    bool        stock = false;

    // bitmap (a DIB section)
    int         width = 0, height = 0, bits = 0, pitch = 0;
    // False is the DIB default: the last picture row comes first in memory, and RowOf does the
    // flip.
    bool        topDown = false;
    // When set, the blue and green bytes of a table entry hold the low and high byte of a palette
    // index, and ReadPixel looks the colour up in the source DC's palette.
    bool        palColors = false;          // the colour table holds palette indices
    // Red, green and blue masks in that order. They are set at creation and not changed
    // afterwards, which is what lets lut16 be kept once it is built.
    DWORD       masks[3] = {};
    RGBQUAD     colors[256] = {};
    std::vector<BYTE> pixels;
    std::vector<DWORD> lut16;               // 16-bit pixel -> 0x00RRGGBB, made on the first read

    // palette
    std::vector<PALETTEENTRY> entries;

    // brush, pen (null: draws nothing)
    bool        null = false;
    // A COLORREF has red in the low byte, while pixels here are 0x00RRGGBB with blue in the low
    // byte. ColourOf converts, so do not hand this value to FillLocked directly.
    COLORREF    color = 0;

    // font
    LOGFONTA    font = {};

    // region: a rectangle, empty when right <= left
    RECT        rect = {};
};

enum class DcKind { Screen, Window, NonClient, Memory };

// The part of a DC that SaveDC copies. It names objects by id and not by pointer, so deleting a
// selected object leaves an id that is no longer found instead of a dangling pointer.
struct DcState {
    uintptr_t   bitmap = 0, palette = 0, brush = 0, pen = 0, font = 0;
    COLORREF    textColor = 0;
    int         bkMode = OPAQUE;
    // While this is false, clip is ignored and the whole surface may be drawn on. True with an
    // empty rectangle means nothing gets drawn.
    bool        clipped = false;
    RECT        clip = {};                  // in DC coordinates
};

struct Dc {
    DcKind      kind = DcKind::Screen;
    HWND        hwnd = nullptr;
    bool        drew = false;               // a window DC drew into the window's image
    DcState     state;
    std::vector<DcState> saved;
};

// The process-wide tables. The mutex guards both maps, the DCs and objects in them and the window
// images; functions ending in Locked expect the caller to hold it. Ids rise by 4 and are not
// reused, so a stale handle cannot come to mean a newer object. DCs and objects have separate
// maps, so equal numbers in the two would not clash.
struct GdiState {
    std::mutex  mutex;
    std::map<uintptr_t, Dc> dcs;
    std::map<uintptr_t, GdiObject> objects;
    uintptr_t   nextDc = 0x70010;
    uintptr_t   nextObject = 0xA0010;
    // Indexed directly by the stock object constants. Entries that G() does not fill stay 0, which
    // GetStockObject hands out as a null handle.
    uintptr_t   stock[9] = {};
    uintptr_t   defaultBitmap = 0;
    uintptr_t   defaultPalette = 0;
    uintptr_t   defaultFont = 0;
};

// The order matters: GetSystemPaletteEntries puts the first ten at the bottom of the 256 system
// entries and the last ten at the top. The default palette uses all twenty in a row.
const PALETTEENTRY kSystemColours[20] = {
    {0, 0, 0, 0}, {128, 0, 0, 0}, {0, 128, 0, 0}, {128, 128, 0, 0}, {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0}, {0, 255, 0, 0},
    {255, 255, 0, 0}, {0, 0, 255, 0}, {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},
};

GdiState& G();

// The caller holds the mutex. The object is taken by value and moved into the map, so a caller
// that passes an rvalue does not pay for a copy of its pixels.
uintptr_t AddObjectLocked(GdiObject object)
{
    GdiState& g = G();
    uintptr_t id = g.nextObject;
    g.nextObject += 4;
    g.objects.emplace(id, std::move(object));
    return id;
}

GdiState& G()
{
    // Built once, on the first call, and never freed, so it can still be used while other statics
    // are being destroyed. The initialiser has to work through s: calling AddObjectLocked would
    // enter G() again while its static is still being initialised.
    static GdiState* state = [] {
        auto* s = new GdiState;
        auto stock = [&](GdiKind kind, bool null, COLORREF color) {
            GdiObject o{kind};
            o.stock = true;
            o.null = null;
            o.color = color;
            uintptr_t id = s->nextObject;
            s->nextObject += 4;
            s->objects.emplace(id, o);
            return id;
        };
        s->stock[WHITE_BRUSH] = stock(GdiKind::Brush, false, RGB(255, 255, 255));
        s->stock[BLACK_BRUSH] = stock(GdiKind::Brush, false, RGB(0, 0, 0));
        s->stock[NULL_BRUSH] = stock(GdiKind::Brush, true, 0);
        s->stock[WHITE_PEN] = stock(GdiKind::Pen, false, RGB(255, 255, 255));
        s->stock[BLACK_PEN] = stock(GdiKind::Pen, false, RGB(0, 0, 0));
        s->stock[NULL_PEN] = stock(GdiKind::Pen, true, 0);
        // A new memory DC holds this 1 by 1 bitmap until a real one is selected. Its masks stay
        // zero, so Reduce and Expand answer 0 and it reads as black whatever is drawn into it.
        GdiObject bitmap{GdiKind::Bitmap};
        bitmap.stock = true;
        bitmap.width = bitmap.height = 1;
        bitmap.bits = 32;
        bitmap.pitch = 4;
        bitmap.pixels.assign(4, 0);
        s->defaultBitmap = s->nextObject;
        s->objects.emplace(s->nextObject, bitmap);
        s->nextObject += 4;
        GdiObject palette{GdiKind::Palette};
        palette.stock = true;
        palette.entries.assign(kSystemColours, kSystemColours + 20);
        s->defaultPalette = s->nextObject;
        s->objects.emplace(s->nextObject, palette);
        s->nextObject += 4;
        GdiObject font{GdiKind::Font};
        font.stock = true;
        font.font.lfHeight = -11;
        s->defaultFont = s->nextObject;
        s->objects.emplace(s->nextObject, font);
        s->nextObject += 4;
        return s;
    }();
    return *state;
}

// Answers null both for an unknown id and for an object of another kind, so a handle of the wrong
// type is refused here. Use the pointer only while the mutex is held, as another thread may delete
// the object after that.
GdiObject* ObjectLocked(uintptr_t id, GdiKind kind)
{
    auto it = G().objects.find(id);
    return it != G().objects.end() && it->second.kind == kind ? &it->second : nullptr;
}

Dc* DcLocked(HDC dc)
{
    auto it = G().dcs.find(reinterpret_cast<uintptr_t>(dc));
    return it == G().dcs.end() ? nullptr : &it->second;
}

// Takes the mutex itself, which is not recursive, so call it without the lock. The defaults fill
// every slot, so the first SelectObject of a kind has a previous object to return.
HDC NewDc(DcKind kind, HWND hwnd)
{
    GdiState& g = G();
    Lock lock(g.mutex);
    Dc dc;
    dc.kind = kind;
    dc.hwnd = hwnd;
    dc.state.bitmap = g.defaultBitmap;
    dc.state.palette = g.defaultPalette;
    dc.state.brush = g.stock[WHITE_BRUSH];
    dc.state.pen = g.stock[BLACK_PEN];
    dc.state.font = g.defaultFont;
    uintptr_t id = g.nextDc;
    g.nextDc += 4;
    g.dcs.emplace(id, dc);
    return reinterpret_cast<HDC>(id);
}

// ---- Pixels --------------------------------------------------------------------------------------------
int LowBit(DWORD mask)
{
    // Answers the position of the lowest set bit, for instance 10 for 0x7C00. The test of mask
    // itself ends the loop for a zero mask, which gives 0.
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int BitCount(DWORD mask)
{
    // Counts the unbroken run of ones that starts at the lowest set bit: 0x03E0 gives 5, a zero
    // mask 0. The colour masks are expected to be contiguous.
    mask >>= LowBit(mask);
    int n = 0;
    while (mask & 1) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// Scales a masked field to 0..255 so that the full field becomes 255. With mask 0x7C00 a field of
// 31 gives 255 and 16 gives 16 * 255 / 31 = 131. Fields of eight bits or more keep their top
// eight. A missing mask gives 0.
BYTE Expand(DWORD value, DWORD mask)
{
    int bits = BitCount(mask);
    if (!bits)
        return 0;
    DWORD v = (value & mask) >> LowBit(mask);
    return BYTE(bits >= 8 ? v >> (bits - 8) : v * 255 / ((1u << bits) - 1));
}

// The reverse of Expand. Adding 127 rounds to the nearest step, so a value that Expand made
// returns to its field: 131 in five bits is (131 * 31 + 127) / 255 = 16. Plain truncation would
// give 15 and darken the pixel.
DWORD Reduce(BYTE component, DWORD mask)
{
    int bits = BitCount(mask);
    if (!bits)
        return 0;
    DWORD v = bits >= 8 ? DWORD(component) << (bits - 8) : (DWORD(component) * ((1u << bits) - 1) + 127) / 255;
    return (v << LowBit(mask)) & mask;
}

DWORD Xrgb(BYTE r, BYTE g, BYTE b) { return DWORD(r) << 16 | DWORD(g) << 8 | b; }

// Maps a picture row, counted from the top, to its memory. In a bottom-up bitmap of height 10, row
// 0 is the tenth stored row. The row is not checked here; callers have clipped it before.
BYTE* RowOf(GdiObject& b, int y)
{
    int row = b.topDown ? y : b.height - 1 - y;
    return b.pixels.data() + size_t(row) * size_t(b.pitch);
}

// An index outside the palette, or no palette at all, reads as black.
DWORD PaletteColour(const GdiObject* palette, int index)
{
    if (!palette || index < 0 || index >= int(palette->entries.size()))
        return 0;
    const PALETTEENTRY& e = palette->entries[size_t(index)];
    return Xrgb(e.peRed, e.peGreen, e.peBlue);
}

// Coordinates must already be inside the bitmap. The bitmap is not const because the first 16-bit
// read fills lut16, which is one more reason to hold the mutex. The palette matters only for 8-bit
// tables of palette indices.
DWORD ReadPixel(GdiObject& b, int x, int y, const GdiObject* dcPalette)
{
    const BYTE* row = RowOf(b, y);
    switch (b.bits) {
    case 8: {
        BYTE index = row[x];
        if (b.palColors) {
            const RGBQUAD& c = b.colors[index];
            // Puts the WORD index together again that CreateDIBSection split: blue 0x02 and green
            // 0x01 make index 0x0102.
            return PaletteColour(dcPalette, c.rgbBlue | c.rgbGreen << 8);
        }
        const RGBQUAD& c = b.colors[index];
        return Xrgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
    case 16: {
        // The table depends on the masks and not on the pixels, so it stays right when the caller
        // writes through the pointer from CreateDIBSection.
        if (b.lut16.empty()) {
            b.lut16.resize(65536);
            for (DWORD v = 0; v < 65536; ++v)
                b.lut16[v] = Xrgb(Expand(v, b.masks[0]), Expand(v, b.masks[1]), Expand(v, b.masks[2]));
        }
        return b.lut16[DWORD(row[2 * x]) | DWORD(row[2 * x + 1]) << 8];
    }
    case 24:
        return Xrgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: {
        DWORD v = DWORD(row[4 * x]) | DWORD(row[4 * x + 1]) << 8 | DWORD(row[4 * x + 2]) << 16 |
                  DWORD(row[4 * x + 3]) << 24;
        // A shortcut for the usual layout: dropping the top byte gives the same value as the three
        // Expand calls below.
        if (b.masks[0] == 0xFF0000 && b.masks[1] == 0xFF00 && b.masks[2] == 0xFF)
            return v & 0xFFFFFF;
        return Xrgb(Expand(v, b.masks[0]), Expand(v, b.masks[1]), Expand(v, b.masks[2]));
    }
    }
}

void WritePixel(GdiObject& b, int x, int y, DWORD xrgb)
{
    BYTE* row = RowOf(b, y);
    BYTE r = BYTE(xrgb >> 16), g = BYTE(xrgb >> 8), bl = BYTE(xrgb);
    switch (b.bits) {
    case 8: {
        // Finds the table entry with the smallest squared distance. The greatest possible distance
        // is 3 * 255 * 255 = 195075, far below the starting value, so some entry is found for any
        // colour. The strict comparison keeps the lowest index on a tie. This is a scan of 256
        // entries for each pixel, so drawing into 8-bit bitmaps is slow.
        int best = 0, bestDistance = 1 << 30;
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD& c = b.colors[i];
            int d = (c.rgbRed - r) * (c.rgbRed - r) + (c.rgbGreen - g) * (c.rgbGreen - g) +
                    (c.rgbBlue - bl) * (c.rgbBlue - bl);
            if (d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        row[x] = BYTE(best);
        break;
    }
    case 16: {
        DWORD v = Reduce(r, b.masks[0]) | Reduce(g, b.masks[1]) | Reduce(bl, b.masks[2]);
        row[2 * x] = BYTE(v);
        row[2 * x + 1] = BYTE(v >> 8);
        break;
    }
    case 24:
        row[3 * x] = bl;
        row[3 * x + 1] = g;
        row[3 * x + 2] = r;
        break;
    default: {
        DWORD v = Reduce(r, b.masks[0]) | Reduce(g, b.masks[1]) | Reduce(bl, b.masks[2]);
        // Copies in host byte order, which on a little-endian machine is the low byte first that
        // ReadPixel expects.
        memcpy(row + 4 * x, &v, 4);
        break;
    }
    }
}

// Where a DC draws: a bitmap, a window image, or nowhere.
struct Target {
    // A valid target has either bitmap or image set, not both. Both point into shared state, so a
    // Target must not outlive the lock under which TargetLocked made it.
    GdiObject*  bitmap = nullptr;
    std::vector<DWORD>* image = nullptr;
    int         width = 0, height = 0;
    RECT        clip = {};
    Dc*         dc = nullptr;

    bool Valid() const { return bitmap || image; }
    // Right and bottom are excluded. TargetLocked keeps clip within the surface, so this test is
    // also what keeps Put from writing outside the pixel memory.
    bool Inside(int x, int y) const { return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom; }
    // Unlike Put this does no range check; the caller must have limited x and y to width and
    // height.
    DWORD Get(int x, int y, const GdiObject* palette) const
    {
        return bitmap ? ReadPixel(*bitmap, x, y, palette) : (*image)[size_t(y) * size_t(width) + size_t(x)];
    }
    // Pixels outside the clip are dropped silently. The drew mark is set only when a pixel was
    // really written, and ReleaseDC uses it to decide whether the window has to be shown.
    void Put(int x, int y, DWORD colour) const
    {
        if (!Inside(x, y))
            return;
        if (bitmap)
            WritePixel(*bitmap, x, y, colour);
        else
            (*image)[size_t(y) * size_t(width) + size_t(x)] = colour;
        if (dc)
            dc->drew = true;
    }
};

// Brings a window's image to its client size (new pixels black) and
// answers it; lock held.
std::vector<DWORD>* WindowImageLocked(HWND hwnd, int* width, int* height)
{
    auto w = WindowPtr(hwnd);
    if (!w)
        return nullptr;
    RECT client = {};
    GetClientRect(hwnd, &client);
    int cw = client.right, ch = client.bottom;
    // The image follows the client size lazily, when it is next asked for. Going from 100 by 50 to
    // 120 by 40 keeps the top left 100 by 40 pixels and leaves 20 black columns at the right. The
    // swap replaces the pixel memory, so fetch data pointers after this call.
    if (cw != w->imageWidth || ch != w->imageHeight) {
        std::vector<DWORD> resized(size_t(cw) * size_t(ch), 0);
        for (int y = 0; y < std::min(ch, w->imageHeight); ++y)
            for (int x = 0; x < std::min(cw, w->imageWidth); ++x)
                resized[size_t(y) * size_t(cw) + size_t(x)] = w->image[size_t(y) * size_t(w->imageWidth) + size_t(x)];
        w->image.swap(resized);
        w->imageWidth = cw;
        w->imageHeight = ch;
    }
    *width = cw;
    *height = ch;
    return &w->image;
}

// Turns a DC into something to draw on. An invalid Target comes back for a null DC, for one that
// draws nowhere, and for a memory DC whose bitmap was deleted; the drawing functions mostly treat
// that as success with nothing to do.
Target TargetLocked(Dc* dc)
{
    Target t;
    if (!dc)
        return t;
    if (dc->kind == DcKind::Memory) {
        GdiObject* b = ObjectLocked(dc->state.bitmap, GdiKind::Bitmap);
        if (!b || b->pixels.empty())
            return t;
        t.bitmap = b;
        t.width = b->width;
        t.height = b->height;
    } else if (dc->kind == DcKind::Window) {
        t.image = WindowImageLocked(dc->hwnd, &t.width, &t.height);
        if (!t.image)
            return t;
    } else {
        return t;
    }
    t.dc = dc;
    t.clip = {0, 0, t.width, t.height};
    // The DC's clip may reach beyond the surface, so the two are intersected. If they do not
    // overlap, left may end up past right; Inside and the loops of FillLocked then simply match no
    // pixel.
    if (dc->state.clipped) {
        t.clip.left = std::max(t.clip.left, dc->state.clip.left);
        t.clip.top = std::max(t.clip.top, dc->state.clip.top);
        t.clip.right = std::min(t.clip.right, dc->state.clip.right);
        t.clip.bottom = std::min(t.clip.bottom, dc->state.clip.bottom);
    }
    return t;
}

// RGB(0, 0, 128) is the COLORREF 0x800000 and becomes 0x000080 here.
DWORD ColourOf(COLORREF c) { return Xrgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Fills left..right-1 and top..bottom-1. The loops are cut to the clip first, so a huge rectangle
// costs only its visible part. Inverted or empty rectangles draw nothing.
void FillLocked(const Target& t, int left, int top, int right, int bottom, DWORD colour)
{
    for (int y = std::max(top, int(t.clip.top)); y < std::min(bottom, int(t.clip.bottom)); ++y)
        for (int x = std::max(left, int(t.clip.left)); x < std::min(right, int(t.clip.right)); ++x)
            t.Put(x, y, colour);
}

// ---- The built-in face: 5 by 7 glyphs of the printable ASCII characters ---------------------------
const BYTE kGlyphs[95][7] = {
#include "hFont5x7.inc"
};

// The sign of lfHeight is ignored. Whole multiples keep the glyphs crisp: a height of 11 gives
// scale 1, 24 gives scale 2 with glyphs 14 pixels high, and 0 still gives 1.
int GlyphScale(const LOGFONTA& font)
{
    int height = std::abs(int(font.lfHeight));
    return std::max(1, height / 10);
}

} // namespace

// ---- Showing window images ---------------------------------------------------------------------------
void hst::PresentWindowImage(HWND hwnd)
{
    UserState& u = U();
    auto w = WindowPtr(hwnd);
    // Does nothing without a native window or a back end that can present, and also when called
    // from a thread other than the back end's. The image keeps the drawing in each case.
    if (!w || !w->native || !u.backend || !OnBackendThread() || !u.backend->Present)
        return;
    std::vector<DWORD> copy;
    int width, height;
    {
        // Takes the mutex itself, so callers must have let go of it. The image is copied under the
        // lock and presented after it, so the back end neither runs with the mutex held nor sees
        // the image change or move meanwhile.
        Lock lock(G().mutex);
        copy = w->image;
        width = w->imageWidth;
        height = w->imageHeight;
    }
    if (width > 0 && height > 0)
        u.backend->Present(w->native, copy.data(), width, height, width);
}

BOOL hostGetWindowPixels(HWND window, std::vector<DWORD>* pixels, int* width, int* height)
{
    if (!pixels || !width || !height)
        return FALSE;
    Lock lock(G().mutex);
    // Brings the image to the current client size first, so the answer matches the window even if
    // nothing was drawn since a resize.
    auto image = WindowImageLocked(window, width, height);
    if (!image)
        return FALSE;
    *pixels = *image;
    return TRUE;
}

BOOL hostPresentPixels(HWND window, const DWORD* pixels, int width, int height, int pitchPixels)
{
    if (!pixels)
        return FALSE;
    {
        // The braces matter: PresentWindowImage locks the same mutex and would deadlock if this
        // lock still lived.
        Lock lock(G().mutex);
        int cw, ch;
        auto image = WindowImageLocked(window, &cw, &ch);
        if (!image)
            return FALSE;
        // The picture is cropped to the client area, and client pixels it does not cover keep what
        // they had. pitchPixels counts pixels, not bytes, from one row to the next.
        for (int y = 0; y < std::min(height, ch); ++y)
            for (int x = 0; x < std::min(width, cw); ++x)
                (*image)[size_t(y) * size_t(cw) + size_t(x)] = pixels[size_t(y) * size_t(pitchPixels) + size_t(x)];
    }
    PresentWindowImage(window);
    return TRUE;
}

// ---- Device contexts ------------------------------------------------------------------------------------
HDC GetDC(HWND window)
{
    EnsureBackend();
    if (!window || window == GetDesktopWindow())
        return NewDc(DcKind::Screen, nullptr);
    if (!IsWindow(window))
        return nullptr;
    // Each call makes a new DC with default state. It must go back through ReleaseDC, which
    // removes it from the table and shows what was drawn.
    return NewDc(DcKind::Window, window);
}

HDC GetWindowDC(HWND window)
{
    EnsureBackend();
    if (window && window != GetDesktopWindow() && !IsWindow(window))
        return nullptr;
    return NewDc(DcKind::NonClient, window);
}

// The window argument is ignored, since the DC remembers its own. Memory DCs are refused; they
// belong to DeleteDC.
int ReleaseDC(HWND, HDC dc)
{
    HWND present = nullptr;
    {
        Lock lock(G().mutex);
        Dc* d = DcLocked(dc);
        if (!d || d->kind == DcKind::Memory)
            return 0;
        // The window has to be noted before the DC is erased, and shown only after the lock is
        // gone, because PresentWindowImage locks again.
        if (d->kind == DcKind::Window && d->drew)
            present = d->hwnd;
        G().dcs.erase(reinterpret_cast<uintptr_t>(dc));
    }
    if (present)
        PresentWindowImage(present);
    return 1;
}

HDC CreateCompatibleDC(HDC) { EnsureBackend(); return NewDc(DcKind::Memory, nullptr); }

BOOL DeleteDC(HDC dc)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    // Only memory DCs are deleted here. Objects selected into the DC live on in the table until
    // DeleteObject.
    if (!d || d->kind != DcKind::Memory)
        return FALSE;
    G().dcs.erase(reinterpret_cast<uintptr_t>(dc));
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index)
{
    {
        // The lock covers only the check that the DC exists; the answers below do not depend on
        // which DC it is.
        Lock lock(G().mutex);
        if (!DcLocked(dc))
            return 0;
    }
    switch (index) {
    case HORZRES:    return ScreenWidth();
    case VERTRES:    return ScreenHeight();
    case BITSPIXEL:  return ScreenBitsPerPixel();
    case PLANES:     return 1;
    case LOGPIXELSY: return 96;
    default:         return 0;
    }
}

int SaveDC(HDC dc)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    if (!d)
        return 0;
    d->saved.push_back(d->state);
    // The level counts from 1, so this number can be passed to RestoreDC as it is.
    return int(d->saved.size());
}

BOOL RestoreDC(HDC dc, int saved)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    if (!d || d->saved.empty())
        return FALSE;
    // A positive number names a level, a negative one counts back from the newest. With three
    // saved states, 3 and -1 both give index 2. Counting back too far wraps to a huge size_t,
    // which the next test rejects.
    size_t level = saved < 0 ? d->saved.size() - size_t(-saved) : size_t(saved) - 1;
    if (saved == 0 || level >= d->saved.size())
        return FALSE;
    d->state = d->saved[level];
    // Drops the restored state and all saved after it, so a level can be restored once.
    d->saved.resize(level);
    return TRUE;
}

// ---- Objects ----------------------------------------------------------------------------------------------
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    if (!d)
        return nullptr;
    uintptr_t id = reinterpret_cast<uintptr_t>(object);
    auto it = G().objects.find(id);
    if (it == G().objects.end()) {
        // Fonts made by CreateFontA before the object table knew them.
        return reinterpret_cast<HGDIOBJ>(d->state.font);
    }
    uintptr_t* slot = nullptr;
    switch (it->second.kind) {
    case GdiKind::Bitmap:
        // Window and screen DCs take no bitmap; their target comes from the window.
        if (d->kind != DcKind::Memory)
            return nullptr;
        slot = &d->state.bitmap;
        break;
    case GdiKind::Brush:   slot = &d->state.brush; break;
    case GdiKind::Pen:     slot = &d->state.pen; break;
    case GdiKind::Font:    slot = &d->state.font; break;
    case GdiKind::Palette: slot = &d->state.palette; break;
    case GdiKind::Region:
        // The rectangle is copied, so the region may be changed or deleted afterwards without
        // touching the DC. As in Win32 the answer is a region code and not the previous object.
        d->state.clipped = it->second.rect.right > it->second.rect.left;
        d->state.clip = it->second.rect;
        return reinterpret_cast<HGDIOBJ>(uintptr_t(SIMPLEREGION));
    }
    // The previous id goes back to the caller, who needs it to put the old object in place again
    // before deleting the new one.
    uintptr_t previous = *slot;
    *slot = id;
    return reinterpret_cast<HGDIOBJ>(previous);
}

BOOL DeleteObject(HGDIOBJ object)
{
    Lock lock(G().mutex);
    auto it = G().objects.find(reinterpret_cast<uintptr_t>(object));
    // Stock objects are shared by the DCs and stay. Whether an object is still selected is not
    // checked: a DC holding a deleted brush or pen draws without it, and one holding a deleted
    // bitmap draws nowhere. For a DIB section the pixel pointer given to the caller dies here too.
    if (it == G().objects.end() || it->second.stock)
        return FALSE;
    G().objects.erase(it);
    return TRUE;
}

HGDIOBJ GetStockObject(int object)
{
    // The range check protects the array. No lock is needed, because the stock ids do not change
    // once G() has built them.
    if (object < 0 || object > NULL_PEN)
        return nullptr;
    GdiState& g = G();
    return reinterpret_cast<HGDIOBJ>(g.stock[object]);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    Lock lock(G().mutex);
    GdiObject o{GdiKind::Brush};
    o.color = color;
    return reinterpret_cast<HBRUSH>(AddObjectLocked(o));
}

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font)
        return nullptr;
    Lock lock(G().mutex);
    GdiObject o{GdiKind::Font};
    // The whole description is kept, but the built-in face takes only lfHeight from it.
    o.font = *font;
    return reinterpret_cast<HFONT>(AddObjectLocked(o));
}

HFONT CreateFontA(int height, int width, int, int, int weight, DWORD italic, DWORD underline, DWORD strikeOut,
                  DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                  LPCSTR face)
{
    LOGFONTA f = {};
    f.lfHeight = height;
    f.lfWidth = width;
    f.lfWeight = weight;
    f.lfItalic = BYTE(italic);
    f.lfUnderline = BYTE(underline);
    f.lfStrikeOut = BYTE(strikeOut);
    f.lfCharSet = BYTE(charSet);
    f.lfOutPrecision = BYTE(outPrecision);
    f.lfClipPrecision = BYTE(clipPrecision);
    f.lfQuality = BYTE(quality);
    f.lfPitchAndFamily = BYTE(pitchAndFamily);
    // snprintf cuts a long name to the field and still terminates it.
    if (face)
        snprintf(f.lfFaceName, sizeof(f.lfFaceName), "%s", face);
    // No lock is taken here because CreateFontIndirectA takes it.
    return CreateFontIndirectA(&f);
}

// ---- DIB sections -------------------------------------------------------------------------------------------
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD)
{
    // Cleared first, so that each failure below leaves the caller with null and not an old
    // pointer.
    if (bits)
        *bits = nullptr;
    if (!info)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int bitCount = h.biBitCount;
    // A negative height is legal and means the rows are stored from the top down; only zero is
    // refused.
    if (h.biWidth <= 0 || h.biHeight == 0 || (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32))
        return nullptr;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32)))
        return nullptr;
    // Rows are padded to whole DWORDs. Five pixels of 24 bits are 120 bits: (120 + 31) / 32 = 4
    // DWORDs, 16 bytes for 15 bytes of pixels. The 64-bit arithmetic keeps width times bit count
    // from overflowing.
    int64_t pitch = ((int64_t(h.biWidth) * bitCount + 31) / 32) * 4;
    int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    if (pitch * rows > (int64_t(1) << 31)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    GdiObject b{GdiKind::Bitmap};
    b.width = h.biWidth;
    b.height = int(rows);
    b.bits = bitCount;
    b.pitch = int(pitch);
    b.topDown = h.biHeight < 0;
    b.palColors = usage == DIB_PAL_COLORS;
    b.pixels.assign(size_t(pitch * rows), 0);
    if (h.biCompression == BI_BITFIELDS) {
        // With BI_BITFIELDS three DWORD masks stand where the colour table would begin.
        memcpy(b.masks, info->bmiColors, sizeof(b.masks));
    } else if (bitCount == 16) {
        // Plain 16-bit DIBs are 5-5-5 with the top bit unused; 5-6-5 has to come with
        // BI_BITFIELDS.
        b.masks[0] = 0x7C00; b.masks[1] = 0x03E0; b.masks[2] = 0x001F;
    } else {
        b.masks[0] = 0xFF0000; b.masks[1] = 0x00FF00; b.masks[2] = 0x0000FF;
    }
    if (bitCount == 8) {
        // Zero stands for the full table. Larger counts are cut to 256, the size of colors;
        // entries beyond a smaller count stay black or index 0.
        int count = h.biClrUsed ? std::min<int>(int(h.biClrUsed), 256) : 256;
        if (b.palColors) {
            // The table holds WORD indices into the DC's palette.
            const auto* indices = reinterpret_cast<const WORD*>(info->bmiColors);
            // The index is split over two bytes of an RGBQUAD: 0x0102 is stored as blue 0x02 and
            // green 0x01, and ReadPixel joins them.
            for (int i = 0; i < count; ++i)
                b.colors[i] = RGBQUAD{BYTE(indices[i]), BYTE(indices[i] >> 8), 0, 0};
        } else {
            memcpy(b.colors, info->bmiColors, sizeof(RGBQUAD) * size_t(count));
        }
    }
    Lock lock(G().mutex);
    uintptr_t id = AddObjectLocked(std::move(b));
    // The pointer is taken from the stored object, after the move. The pixel vector is not resized
    // later, so the caller may draw through this pointer until DeleteObject.
    if (bits)
        *bits = G().objects.at(id).pixels.data();
    return reinterpret_cast<HBITMAP>(id);
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    GdiObject* b = d ? ObjectLocked(d->state.bitmap, GdiKind::Bitmap) : nullptr;
    if (!b || b->bits != 8 || !colors || start >= 256)
        return 0;
    // Start 250 with count 20 sets the last 6 entries and answers 6. Since start is below 256, the
    // subtraction cannot wrap.
    count = std::min<UINT>(count, 256 - start);
    memcpy(b->colors + start, colors, sizeof(RGBQUAD) * count);
    // The new entries are colours, so reads must stop treating the table as palette indices.
    b->palColors = false;
    return count;
}

// ---- Palettes ------------------------------------------------------------------------------------------------
HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (!palette || palette->palNumEntries == 0)
        return nullptr;
    Lock lock(G().mutex);
    GdiObject o{GdiKind::Palette};
    o.entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return reinterpret_cast<HPALETTE>(AddObjectLocked(o));
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    // Checked by kind, so some other handle cannot land in the palette slot. The palette takes
    // effect when this DC is the source of a blit from a bitmap whose table holds palette indices.
    if (!d || !ObjectLocked(reinterpret_cast<uintptr_t>(palette), GdiKind::Palette))
        return nullptr;
    uintptr_t previous = d->state.palette;
    d->state.palette = reinterpret_cast<uintptr_t>(palette);
    return reinterpret_cast<HPALETTE>(previous);
}

UINT RealizePalette(HDC dc)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    GdiObject* p = d ? ObjectLocked(d->state.palette, GdiKind::Palette) : nullptr;
    // No hardware palette is behind this, so nothing is mapped; the answer is simply the number of
    // entries.
    return p ? UINT(p->entries.size()) : 0;
}

UINT GetSystemPaletteEntries(HDC, UINT start, UINT count, PALETTEENTRY* entries)
{
    // Without a buffer the answer is the size of the system palette.
    if (!entries)
        return 256;
    for (UINT i = 0; i < count && start + i < 256; ++i) {
        UINT index = start + i;
        // Indices 0 to 9 take the first ten colours and 246 to 255 the last ten: 246 - 236 = 10
        // and 255 - 236 = 19. Those between are black.
        entries[i] = index < 10 ? kSystemColours[index] : index >= 246 ? kSystemColours[index - 236]
                                                                       : PALETTEENTRY{0, 0, 0, 0};
    }
    return count;
}

UINT SetSystemPaletteUse(HDC, UINT use)
{
    // One setting for the process, not for a DC. It is kept so that the caller gets the previous
    // value back.
    static UINT current = SYSPAL_STATIC;
    UINT previous = current;
    current = use;
    return previous;
}

// ---- Drawing --------------------------------------------------------------------------------------------------
BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, DWORD)
{
    // The raster operation is ignored: each blit is a plain copy.
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    Dc* s = DcLocked(source);
    if (!d || !s)
        return FALSE;
    Target to = TargetLocked(d);
    Target from = TargetLocked(s);
    if (!to.Valid() || !from.Valid())
        return TRUE;                        // a DC that draws nowhere takes every blit
    if (width == 0 || height == 0 || sw == 0 || sh == 0)
        return TRUE;
    const GdiObject* palette = ObjectLocked(s->state.palette, GdiKind::Palette);
    if (width == sw && height == sh && width > 0 && height > 0) {
        // Unscaled: the same pixels without a division per pixel.
        int x0 = std::max({0, int(to.clip.left) - x, -sx}), x1 = std::min({width, int(to.clip.right) - x, from.width - sx});
        // x0..x1 and y0..y1 are offsets into the blit, limited by the request, the target's clip
        // and the source. With x = -10, width 100, sx = 0, a target 50 wide and a large source, x0
        // is 10 and x1 is 60, which fills target columns 0 to 49.
        int y0 = std::max({0, int(to.clip.top) - y, -sy}), y1 = std::min({height, int(to.clip.bottom) - y, from.height - sy});
        if (from.bitmap && from.bitmap->bits == 16 && to.image && x0 < x1) {
            // A 16-bit bitmap into a window image: row by row through the
            // bitmap's colour table (as ReadPixel builds it).
            from.Get(sx + x0, sy + y0, palette);
            // The Get call above is made for its side effect: it fills lut16 if this bitmap was
            // not read before. Without it the table could still be empty here.
            const std::vector<DWORD>& lut = from.bitmap->lut16;
            for (int dy = y0; dy < y1; ++dy) {
                const BYTE* row = RowOf(*from.bitmap, sy + dy) + size_t(sx) * 2;
                DWORD* out = to.image->data() + size_t(y + dy) * size_t(to.width) + size_t(x);
                for (int dx = x0; dx < x1; ++dx)
                    out[dx] = lut[DWORD(row[2 * dx]) | DWORD(row[2 * dx + 1]) << 8];
            }
            // This path writes past Put, so it must set the mark itself, or ReleaseDC would not
            // show the window.
            if (to.dc)
                to.dc->drew = true;
            return TRUE;
        }
        for (int dy = y0; dy < y1; ++dy)
            for (int dx = x0; dx < x1; ++dx)
                to.Put(x + dx, y + dy, from.Get(sx + dx, sy + dy, palette));
        return TRUE;
    }
    // The scaled or mirrored case takes the nearest source pixel without blending. A negative
    // width or height makes the target coordinate count down from x or y, which flips the picture.
    for (int dy = 0; dy < std::abs(height); ++dy) {
        int ty = height > 0 ? y + dy : y - dy;
        if (ty < to.clip.top || ty >= to.clip.bottom)
            continue;
        // From 5 source rows to 10 target rows, dy = 3 reads row 3 * 5 / 10 = 1. With height -4,
        // sh 4 and y = 3, dy = 1 writes row 2 and gives ry = -1, whose sign is dropped, so it
        // reads sy + 1. The product is 64-bit so that large sizes do not overflow.
        int ry = int(int64_t(dy) * sh / height);
        int fy = sy + (ry < 0 ? -ry : ry);
        if (fy < 0 || fy >= from.height)
            continue;
        for (int dx = 0; dx < std::abs(width); ++dx) {
            int tx = width > 0 ? x + dx : x - dx;
            if (tx < to.clip.left || tx >= to.clip.right)
                continue;
            int rx = int(int64_t(dx) * sw / width);
            int fx = sx + (rx < 0 ? -rx : rx);
            if (fx < 0 || fx >= from.width)
                continue;
            to.Put(tx, ty, from.Get(fx, fy, palette));
        }
    }
    return TRUE;
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
{
    // Equal sizes lead to the unscaled path of StretchBlt when they are positive.
    return StretchBlt(dc, x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    if (!d)
        return FALSE;
    Target t = TargetLocked(d);
    if (!t.Valid())
        return TRUE;
    GdiObject* pen = ObjectLocked(d->state.pen, GdiKind::Pen);
    GdiObject* brush = ObjectLocked(d->state.brush, GdiKind::Brush);
    // The inside stops one pixel short of each edge, as the frame belongs to the pen. Rectangle(0,
    // 0, 10, 5) fills columns 1 to 8 and rows 1 to 3 and frames columns 0 and 9 and rows 0 and 4.
    // With a null pen that outer ring stays as it was.
    if (brush && !brush->null)
        FillLocked(t, left + 1, top + 1, right - 1, bottom - 1, ColourOf(brush->color));
    if (pen && !pen->null) {
        DWORD c = ColourOf(pen->color);
        FillLocked(t, left, top, right, top + 1, c);
        FillLocked(t, left, bottom - 1, right, bottom, c);
        FillLocked(t, left, top, left + 1, bottom, c);
        FillLocked(t, right - 1, top, right, bottom, c);
    }
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!rect)
        return 0;
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    // The brush passed in is used, not the one selected into the DC. A null brush or a DC that
    // draws nowhere still counts as success.
    GdiObject* b = ObjectLocked(reinterpret_cast<uintptr_t>(brush), GdiKind::Brush);
    if (!d || !b)
        return 0;
    Target t = TargetLocked(d);
    if (t.Valid() && !b->null)
        FillLocked(t, rect->left, rect->top, rect->right, rect->bottom, ColourOf(b->color));
    return 1;
}

int SetBkMode(HDC dc, int mode)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    if (!d)
        return 0;
    int previous = d->state.bkMode;
    d->state.bkMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    if (!d)
        return 0xFFFFFFFF;
    COLORREF previous = d->state.textColor;
    d->state.textColor = color;
    return previous;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count)
{
    if (!text)
        return FALSE;
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    if (!d)
        return FALSE;
    Target t = TargetLocked(d);
    if (!t.Valid())
        return TRUE;
    GdiObject* font = ObjectLocked(d->state.font, GdiKind::Font);
    LOGFONTA f = font ? font->font : LOGFONTA{};
    int scale = GlyphScale(f);
    // The 7-row glyph is centred in the font's height. Height -11 gives scale 1 and a cell of 11,
    // so the glyph starts at y + 2; height -24 gives scale 2 and a start at y + 5.
    int cell = std::max(std::abs(int(f.lfHeight)), 7 * scale);
    int top = y + (cell - 7 * scale) / 2;
    DWORD colour = ColourOf(d->state.textColor);
    // A negative count means the text ends at its zero byte; otherwise no terminator is needed.
    if (count < 0)
        count = int(strlen(text));
    for (int i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Each character advances by six columns, five for the glyph and one as a gap. DrawTextA
        // measures with the same 6, so change both together.
        int left = x + i * 6 * scale;
        // Everything outside printable ASCII is shown as a question mark, which also keeps the
        // index below within the 95 glyphs.
        if (c < 32 || c > 126)
            c = '?';
        const BYTE* glyph = kGlyphs[c - 32];
        // Bit 0x10 is the leftmost of the five columns. A set bit becomes a square of scale by
        // scale pixels; clear bits paint nothing, so the background shows through.
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph[row] & (0x10 >> col))
                    FillLocked(t, left + col * scale, top + row * scale, left + (col + 1) * scale,
                               top + (row + 1) * scale, colour);
    }
    return TRUE;
}

int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    if (!text || !rect)
        return 0;
    LOGFONTA f = {};
    {
        // The font is copied and the lock dropped, because TextOutA takes the same mutex below.
        Lock lock(G().mutex);
        Dc* d = DcLocked(dc);
        if (!d)
            return 0;
        if (GdiObject* font = ObjectLocked(d->state.font, GdiKind::Font))
            f = font->font;
    }
    int scale = GlyphScale(f);
    int n = count < 0 ? int(strlen(text)) : count;
    // These repeat the sizes TextOutA uses and must stay in step with it, or centred text would be
    // off. Two characters at scale 1 are 12 wide, so centred between 0 and 100 they start at 44.
    // The text is one line without wrapping or clipping to rect.
    int width = n * 6 * scale, height = std::max(std::abs(int(f.lfHeight)), 7 * scale);
    int x = (format & DT_CENTER) ? (rect->left + rect->right - width) / 2 : rect->left;
    int y = (format & DT_VCENTER) ? (rect->top + rect->bottom - height) / 2 : rect->top;
    TextOutA(dc, x, y, text, n);
    return height;
}

DWORD GetSysColor(int index)
{
    switch (index) {
    case COLOR_ACTIVECAPTION:       return RGB(0, 0, 128);
    case COLOR_INACTIVECAPTION:     return RGB(128, 128, 128);
    case COLOR_CAPTIONTEXT:         return RGB(255, 255, 255);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(192, 192, 192);
    case COLOR_WINDOW:              return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:          return RGB(0, 0, 0);
    // Any other index gets the light grey of buttons and dialogs.
    default:                        return RGB(192, 192, 192);
    }
}

BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state)
{
    if (!rect || type != DFC_CAPTION)
        return FALSE;
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    if (!d)
        return FALSE;
    Target t = TargetLocked(d);
    if (!t.Valid())
        return TRUE;
    const RECT r = *rect;
    // A raised grey button with the glyph of its kind in black.
    FillLocked(t, r.left, r.top, r.right, r.bottom, Xrgb(192, 192, 192));
    // Light falls on the top and left, shadow on the bottom and right. The dark edges are drawn
    // last, so they win the two corners where light and dark meet.
    FillLocked(t, r.left, r.top, r.right, r.top + 1, Xrgb(255, 255, 255));
    FillLocked(t, r.left, r.top, r.left + 1, r.bottom, Xrgb(255, 255, 255));
    FillLocked(t, r.left, r.bottom - 1, r.right, r.bottom, Xrgb(64, 64, 64));
    FillLocked(t, r.right - 1, r.top, r.right, r.bottom, Xrgb(64, 64, 64));
    int w = r.right - r.left, h = r.bottom - r.top;
    // The glyph box is inset by a quarter on each side: a button of 16 by 14 leaves 4 at the sides
    // and 3 above and below, a box of 8 by 8.
    int gl = r.left + w / 4, gt = r.top + h / 4, gr = r.right - w / 4, gb = r.bottom - h / 4;
    DWORD black = 0;
    // The low byte tells the kind of button; the flags above it, such as pushed or inactive, do
    // not change the picture.
    switch (state & 0xFF) {
    case DFCS_CAPTIONCLOSE:
        // Draws both diagonals of the cross and stops at the shorter side, so a box that is not
        // square cuts them off.
        for (int i = 0; i < gr - gl && i < gb - gt; ++i) {
            t.Put(gl + i, gt + i, black);
            t.Put(gr - 1 - i, gt + i, black);
        }
        break;
    case DFCS_CAPTIONMIN:
        FillLocked(t, gl, gb - 2, gr, gb, black);
        break;
    case DFCS_CAPTIONMAX:
        FillLocked(t, gl, gt, gr, gt + 2, black);
        FillLocked(t, gl, gb - 1, gr, gb, black);
        FillLocked(t, gl, gt, gl + 1, gb, black);
        FillLocked(t, gr - 1, gt, gr, gb, black);
        break;
    case DFCS_CAPTIONRESTORE: {
        // Two overlapping windows: the one behind shows only its top and right edge, the one in
        // front fills the lower left quarter up to the middle and has a thicker top as its
        // caption.
        int mx = (gl + gr) / 2, my = (gt + gb) / 2;
        FillLocked(t, mx - 1, gt, gr, gt + 1, black);
        FillLocked(t, gr - 1, gt, gr, my + 1, black);
        FillLocked(t, gl, my - 1, mx + 1, my + 1, black);
        FillLocked(t, gl, gb - 1, mx + 1, gb, black);
        FillLocked(t, gl, my - 1, gl + 1, gb, black);
        FillLocked(t, mx, my - 1, mx + 1, gb, black);
        break;
    }
    default:
        break;
    }
    return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT)
{
    if (!icon)
        return FALSE;
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    if (!d)
        return FALSE;
    Target t = TargetLocked(d);
    if (!t.Valid())
        return TRUE;
    // The stand-in's icons are one picture: a framed yellow tile.
    FillLocked(t, x, y, x + width, y + height, Xrgb(0, 0, 0));
    // One pixel smaller on each side, so the black fill above remains as the frame.
    FillLocked(t, x + 1, y + 1, x + width - 1, y + height - 1, Xrgb(255, 208, 0));
    return TRUE;
}

// ---- Regions -----------------------------------------------------------------------------------------------
HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    Lock lock(G().mutex);
    GdiObject o{GdiKind::Region};
    // Stored as given, also when empty; such a region can serve as the receiver for GetClipRgn.
    o.rect = {left, top, right, bottom};
    return reinterpret_cast<HRGN>(AddObjectLocked(o));
}

int SelectClipRgn(HDC dc, HRGN region)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    if (!d)
        return ERROR_REGION;
    // A null region lifts the clip, so the whole surface can be drawn on again.
    if (!region) {
        d->state.clipped = false;
        return SIMPLEREGION;
    }
    GdiObject* r = ObjectLocked(reinterpret_cast<uintptr_t>(region), GdiKind::Region);
    if (!r)
        return ERROR_REGION;
    // An empty region still turns clipping on, and then nothing is drawn. The rectangle is copied,
    // so later changes to the region do not reach the DC.
    d->state.clipped = true;
    d->state.clip = r->rect;
    return r->rect.right > r->rect.left && r->rect.bottom > r->rect.top ? SIMPLEREGION : NULLREGION;
}

int OffsetClipRgn(HDC dc, int x, int y)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    if (!d)
        return ERROR_REGION;
    // Without a clip there is nothing to move, and the DC stays unclipped.
    if (!d->state.clipped)
        return NULLREGION;
    d->state.clip.left += x;
    d->state.clip.right += x;
    d->state.clip.top += y;
    d->state.clip.bottom += y;
    return SIMPLEREGION;
}

// A rectangle cannot have a hole: the clip keeps the largest part that is
// left beside the excluded rectangle.
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    if (!d || !d->state.clipped)
        return d ? NULLREGION : ERROR_REGION;
    RECT& c = d->state.clip;
    // The excluded rectangle misses the clip, so the clip stays whole.
    if (right <= c.left || left >= c.right || bottom <= c.top || top >= c.bottom)
        return SIMPLEREGION;
    // The strips above, below, left and right of the hole, each as long as the clip allows. Taking
    // (20, 0, 100, 10) out of a clip of 100 by 100 leaves 9000 pixels below and 2000 at the left,
    // so the clip becomes rows 10 to 99, and the 20 by 10 corner beside the hole is lost as well.
    RECT parts[4] = {{c.left, c.top, c.right, top}, {c.left, bottom, c.right, c.bottom},
                     {c.left, c.top, left, c.bottom}, {right, c.top, c.right, c.bottom}};
    RECT best = {0, 0, 0, 0};
    int64_t bestArea = 0;
    for (const RECT& p : parts) {
        // A hole that reaches past an edge of the clip makes the strip there negative; it has to
        // count as 0, or two negative sides would multiply to a positive area.
        int64_t area = int64_t(std::max<LONG>(0, p.right - p.left)) * std::max<LONG>(0, p.bottom - p.top);
        if (area > bestArea) {
            best = p;
            bestArea = area;
        }
    }
    // If the hole covers the whole clip, best is still the empty rectangle. The DC remains
    // clipped, so nothing is drawn until the clip is replaced.
    c = best;
    return bestArea ? SIMPLEREGION : NULLREGION;
}

int GetClipRgn(HDC dc, HRGN region)
{
    Lock lock(G().mutex);
    Dc* d = DcLocked(dc);
    GdiObject* r = ObjectLocked(reinterpret_cast<uintptr_t>(region), GdiKind::Region);
    if (!d || !r)
        return -1;
    if (!d->state.clipped)
        return 0;
    // The clip is copied into the caller's region, which can go to SelectClipRgn later to bring it
    // back. The answer 0 means there was no clip and the region is untouched; -1 means a bad
    // handle.
    r->rect = d->state.clip;
    return 1;
}

// Only checks the window and holds back no drawing; null, the call that unlocks, is accepted too.
BOOL LockWindowUpdate(HWND window) { return !window || IsWindow(window); }

void InitCommonControls() { hst::RegisterCommonControls(); }
