// ============================================================================
//  zView_Draw.cpp - the render pass, software drawing into view buffers and
//  the pixel writers of each colour depth
// ============================================================================
#include "zView.h"

#include "zGrafix.h"
#include "zRenderer.h"

#include <algorithm>
#include <cstring>

// The writers' window into the view record.
struct zTViewWriterAccess {
    // Pitch counts bytes, not pixels, so a row may be longer than its visible pixels. y is not
    // checked here.
    static uint8_t* Row(zCView* v, int y) { return v->pixels + size_t(y) * size_t(v->pitch); }
    static int      Pitch(zCView* v) { return v->pitch; }
    static int      Width(zCView* v) { return v->pixelWidth; }
    static int      Height(zCView* v) { return v->pixelHeight; }
    static int      Key(zCView* v) { return v->transparentColor; }
    static int      Key16(zCView* v) { return v->transparentKey16; }
    static int      Bytes(zCView* v) { return v->bytesPerPixel; }
};

namespace {

using A = zTViewWriterAccess;

// Pixels go through memcpy because a 3-byte pixel has no integer type and may sit at an unaligned
// address. Bytes the pixel does not fill stay zero, so on a little-endian machine the result
// compares directly with a colour value.
template <int B> inline uint32_t Load(const uint8_t* p)
{
    uint32_t v = 0;
    memcpy(&v, p, B);
    return v;
}
// Writes exactly B bytes, the low ones on a little-endian machine, so a 24-bit store leaves the
// first byte of the next pixel alone.
template <int B> inline void Store(uint8_t* p, uint32_t c) { memcpy(p, &c, B); }

// ---- One writer set per pixel size; Key picks the keying of each depth -------------------------------------
enum KeyKind { KEY_VIEW, KEY_PASSED, KEY_FIRST_BYTE, KEY_NONE };

// Makes no bounds check: a coordinate outside the buffer writes to foreign memory. PutPixelClipped
// and Line do the clipping first.
template <int B>
void PutPixel(zCView* v, int x, int y, int color)
{
    Store<B>(A::Row(v, y) + size_t(x) * B, uint32_t(color));
}

template <int B>
void HLine(zCView* v, int x1, int x2, int y, int color)
{
    uint8_t* p = A::Row(v, y) + size_t(x1) * B;
    for (int x = x1; x <= x2; ++x, p += B)
        Store<B>(p, uint32_t(color));
}

template <int B>
void VLine(zCView* v, int x, int y1, int y2, int color)
{
    for (int y = y1; y <= y2; ++y)
        Store<B>(A::Row(v, y) + size_t(x) * B, uint32_t(color));
}

template <int B>
void Fill(zCView* v, int color)
{
    const int w = A::Width(v), h = A::Height(v);
    if (w <= 0 || h <= 0)
        return;
    // memset repeats a single byte, so it serves only 1-byte pixels, and only when the rows follow
    // each other without padding. Otherwise the fill goes row by row and leaves the padding bytes
    // as they were.
    if (B == 1 && A::Pitch(v) == w) {
        memset(A::Row(v, 0), color & 0xFF, size_t(w) * size_t(h));
        return;
    }
    for (int y = 0; y < h; ++y)
        HLine<B>(v, 0, w - 1, y, color);
}

// One copy routine for every depth: rows of whole pixels.
void Blit(zCView* v, int x1, int y1, int x2, int y2, int srcWidth, const uint8_t* src)
{
    // The pixel size comes from the view at run time, so this one function can stand in every
    // table. The source must already have the view's pixel format, as nothing is converted.
    const int b = A::Bytes(v);
    const size_t rowBytes = size_t(x2 - x1 + 1) * size_t(b);
    for (int y = y1; y <= y2; ++y, src += size_t(srcWidth) * size_t(b))
        memcpy(A::Row(v, y) + size_t(x1) * b, src, rowBytes);
}

// Tells whether a source pixel is to be skipped. K is resolved at compile time, so KEY_NONE costs
// nothing in the inner loops. KEY_VIEW cuts the view's colour to the pixel size first, for 2 bytes
// with the mask 0xFFFF; 4 bytes need their own case because shifting a 32-bit value by 32 is
// undefined.
template <int B, KeyKind K>
bool Keyed(zCView* v, const uint8_t* s)
{
    if constexpr (K == KEY_NONE)
        return false;
    else if constexpr (K == KEY_FIRST_BYTE)
        return s[0] == uint8_t(A::Key(v));
    else if constexpr (K == KEY_PASSED)
        return Load<B>(s) == uint32_t(A::Key16(v)) ;
    else
        return Load<B>(s) == (uint32_t(A::Key(v)) & (B == 4 ? 0xFFFFFFFFu : (1u << (8 * B)) - 1));
}

// src points at the first visible source pixel, not at the picture's start. Stepping it by the
// full srcWidth passes over the columns clipped away on both sides.
template <int B, KeyKind K>
void TransparentBlit(zCView* v, int x1, int y1, int x2, int y2, int srcWidth, const uint8_t* src)
{
    for (int y = y1; y <= y2; ++y, src += size_t(srcWidth) * B) {
        uint8_t* d = A::Row(v, y) + size_t(x1) * B;
        const uint8_t* s = src;
        for (int x = x1; x <= x2; ++x, d += B, s += B)
            if (!Keyed<B, K>(v, s))
                memcpy(d, s, B);
    }
}

// Nearest-pixel scaling: the upper 16 bits of sx and sy choose the source column and row, the
// lower 16 carry the fraction. With a step of 32768 (half a pixel) sx runs 0, 32768, 65536, 98304
// and reads columns 0, 0, 1, 1.
template <int B, KeyKind K>
void StretchBlit(zCView* v, int x1, int y1, int x2, int y2, int xStep, int yStep, int srcX, int srcY,
                 int srcWidth, const uint8_t* src)
{
    // Unsigned, because a source position of 32768 or more sets the top bit, and shifting it as a
    // signed int would give a negative row.
    uint32_t sy = uint32_t(srcY);
    for (int y = y1; y <= y2; ++y, sy += uint32_t(yStep)) {
        const uint8_t* row = src + size_t(sy >> 16) * size_t(srcWidth) * B;
        uint8_t* d = A::Row(v, y) + size_t(x1) * B;
        uint32_t sx = uint32_t(srcX);
        for (int x = x1; x <= x2; ++x, d += B, sx += uint32_t(xStep)) {
            const uint8_t* s = row + size_t(sx >> 16) * B;
            if (!Keyed<B, K>(v, s))
                memcpy(d, s, B);
        }
    }
}

// 16-bit Fill covers pitch x height bytes in one go.
void Fill16(zCView* v, int color)
{
    // The width only serves to reject an empty view. The fill itself includes the row padding, so
    // the buffer must really hold pitch times height bytes: a pitch of 1280 and 480 rows give 640
    // * 480 = 307200 pixels.
    const int h = A::Height(v), w = A::Width(v);
    if (w <= 0 || h <= 0)
        return;
    uint16_t* p = reinterpret_cast<uint16_t*>(A::Row(v, 0));
    std::fill(p, p + size_t(A::Pitch(v)) / 2 * size_t(h), uint16_t(color));
}

// The entries are positional and must keep the member order of zTViewWriters; several members
// share a signature, so a swapped pair would still compile.
const zTViewWriters kWriters8 = {PutPixel<1>, HLine<1>, VLine<1>, Fill<1>, Blit,
                                 StretchBlit<1, KEY_NONE>, TransparentBlit<1, KEY_VIEW>, StretchBlit<1, KEY_VIEW>};
// TransparentBlit takes its key from transparentKey16, which BlitImageTransparent sets for each
// call, while the stretched version compares with the view's transparentColor.
const zTViewWriters kWriters16 = {PutPixel<2>, HLine<2>, VLine<2>, Fill16, Blit,
                                  StretchBlit<2, KEY_NONE>, TransparentBlit<2, KEY_PASSED>, StretchBlit<2, KEY_VIEW>};
const zTViewWriters kWriters24 = {PutPixel<3>, HLine<3>, VLine<3>, Fill<3>, Blit,
                                  StretchBlit<3, KEY_NONE>, TransparentBlit<3, KEY_FIRST_BYTE>, StretchBlit<3, KEY_NONE>};
const zTViewWriters kWriters32 = {PutPixel<4>, HLine<4>, VLine<4>, Fill<4>, Blit,
                                  StretchBlit<4, KEY_NONE>, TransparentBlit<4, KEY_VIEW>, StretchBlit<4, KEY_VIEW>};
// Other depths: the plain copy alone; the operations that need another
// writer do nothing on such views.
const zTViewWriters kWritersOther = {nullptr, nullptr, nullptr, nullptr, Blit, nullptr, nullptr, nullptr};

} // namespace

// The tables live as long as the program, so a view may keep the address. A depth such as 15 gets
// the table with null entries, which is why callers test a writer before using it; Blit alone is
// set in every table.
const zTViewWriters& zGetViewWriters(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 8: return kWriters8;
    case 16: return kWriters16;
    case 24: return kWriters24;
    case 32: return kWriters32;
    default: return kWritersOther;
    }
}

// ---- Render pass -----------------------------------------------------------------------------------------------
void zCView::Render()
{
    // Whichever view is rendered, it is the screen view's counter that permits the pass and is
    // used up by it.
    if (!s_screen || s_screen->redrawCounter <= 0)
        return;
    // The counter is read before drawing and written back afterwards, so a RaiseRedraw made during
    // the pass is overwritten and cannot keep the screen redrawing forever. From 2, two passes run
    // and the third call returns at once.
    const int counter = s_screen->redrawCounter;
    if (drawUnclippedEntry)
        DrawUnclipped();
    else
        Draw();
    if (s_screen)
        s_screen->redrawCounter = counter - 1;
}

void zCView::RenderAndPresent()
{
    if (!zrenderer || !s_screen)
        return;
    // Drawing has to happen between the begin and end of the buffer access, and the unlock comes
    // before the blit. The blit takes place even when Render returned early because the counter
    // was 0.
    zrenderer->Vid_BeginLfbAccess();
    s_screen->Render();
    zrenderer->Vid_EndLfbAccess();
    zrenderer->Vid_Unlock();
    zrenderer->Vid_Blit();
}

void zCView::DrawUnclipped()
{
    // A virtual call, so a subclass that overrides only Draw is reached through both slots.
    Draw();
}

void zCView::Draw()
{
    AutoScrollStep();
    // Vid_BlitGfx takes 16-bit pixels, so buffers of another pixel size are not shown. The root
    // has no parent and is left out too. A view that fails this test still draws its children.
    if (mode == zVIEW_BUFFERED && parent && pixels && bytesPerPixel == 2 && zrenderer && s_screen) {
        const bool keyed = (flags & zVIEW_KEYED) != 0;
        // Held in a local so that the begin and end calls stay paired around the blit.
        if (keyed) {
            zrenderer->Vid_SetBlitTarget(transparentColor);
            zrenderer->Vid_BeginBlitTarget();
        }
        // screenX and screenY are in the screen's virtual units, so the screen view converts them,
        // not this one: 4096 on a 640 pixel wide screen gives 320.
        zrenderer->Vid_BlitGfx(reinterpret_cast<const uint16_t*>(pixels), pixelWidth, pixelHeight,
                               s_screen->VirtualToPixelX(screenX), s_screen->VirtualToPixelY(screenY), alpha);
        if (keyed)
            zrenderer->Vid_EndBlitTarget();
    }
    // Children come after the view's own picture and from first to last, so a later sibling covers
    // an earlier one. The next link is read after the child has drawn, so a child must not delete
    // itself while drawing.
    for (zCView* child = firstChild; child; child = child->nextSibling) {
        if (child->flags & zVIEW_UNCLIPPED)
            child->DrawUnclipped();
        else
            child->Draw();
    }
}

// ---- Lines and rectangles ---------------------------------------------------------------------------------------
int zCView::ClipLine(int& x1, int& y1, int& x2, int& y2) const
{
    // Outcode of a point: 8 below, 4 above, 2 right and 1 left of the clip rectangle; 0 means
    // inside, with the borders counted as inside.
    auto code = [this](int x, int y) {
        int c = y > clipY2 ? 8 : (y < clipY1 ? 4 : 0);
        return c | (x > clipX2 ? 2 : (x < clipX1 ? 1 : 0));
    };
    int c1 = code(x1, y1), c2 = code(x2, y2);
    while (c1 || c2) {
        // A shared bit means both ends lie beyond the same edge, so no part is visible. The
        // arguments may already have been moved by earlier rounds when 0 is returned.
        if (c1 & c2)
            return 0;
        const int c = c1 ? c1 : c2;
        // 64-bit products: pixel coordinates of far-off virtual points do not overflow.
        int64_t x = 0, y = 0;
        // Each round moves one outside end onto one edge. The divisor cannot be 0: the other end
        // lacks this bit, so the two differ on that axis. With a clip of 0..99, the line (-50, 10)
        // to (50, 60) has its start moved to x = 0, y = 10 + 50 * 50 / 100 = 35.
        if (c & 8) {
            y = clipY2;
            x = x1 + int64_t(x2 - x1) * (clipY2 - y1) / (y2 - y1);
        } else if (c & 4) {
            y = clipY1;
            x = x1 + int64_t(x2 - x1) * (clipY1 - y1) / (y2 - y1);
        } else if (c & 2) {
            x = clipX2;
            y = y1 + int64_t(y2 - y1) * (clipX2 - x1) / (x2 - x1);
        } else {
            x = clipX1;
            y = y1 + int64_t(y2 - y1) * (clipX1 - x1) / (x2 - x1);
        }
        if (c == c1) {
            x1 = int(x);
            y1 = int(y);
            c1 = code(x1, y1);
        } else {
            x2 = int(x);
            y2 = int(y);
            c2 = code(x2, y2);
        }
    }
    return 1;
}

void zCView::Line(int x1, int y1, int x2, int y2, int color)
{
    x1 = VirtualToPixelX(x1);
    y1 = VirtualToPixelY(y1);
    x2 = VirtualToPixelX(x2);
    y2 = VirtualToPixelY(y2);
    // A line wholly outside ends here and asks for no redraw.
    if (!ClipLine(x1, y1, x2, y2))
        return;
    if (mode != zVIEW_BUFFERED) {
        if (zrenderer)
            zrenderer->DrawLine2D(x1, y1, x2, y2, color);
    } else if (pixels && writers->PutPixel) {
        // Bresenham stepping for all directions: the longer axis advances every time, the shorter
        // one only when the error reaches n.
        const int dx = x2 - x1, dy = y2 - y1;
        const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        const int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
        int n, shortLen, stepX, stepY;
        if (adx > ady) {
            n = adx, shortLen = ady, stepX = sx, stepY = 0;
        } else {
            n = ady, shortLen = adx, stepX = 0, stepY = sy;
        }
        // Starting at half of n centres the steps. From (0, 0) to (4, 2), n is 4 and the pixels
        // are (0, 0), (1, 1), (2, 1) and (3, 2). A line whose ends fall on the same pixel has n =
        // 0 and draws nothing.
        int error = n / 2, x = x1, y = y1;
        for (int i = 0; i < n; ++i) {
            writers->PutPixel(this, x, y, color);
            error += shortLen;
            if (error < n) {
                x += stepX;
                y += stepY;
            } else {
                x += sx;
                y += sy;
                error -= n;
            }
        }
    }
    if (open)
        RaiseRedraw();
}

void zCView::FillRect(int x1, int y1, int x2, int y2, int color)
{
    x1 = VirtualToPixelX(x1);
    y1 = VirtualToPixelY(y1);
    x2 = VirtualToPixelX(x2);
    y2 = VirtualToPixelY(y2);
    // Ordered after the conversion, so the clipping below can rely on x1 <= x2 and y1 <= y2. Both
    // corners are included, so an unclipped rectangle covers at least one pixel.
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    x1 = std::max(x1, clipX1);
    y1 = std::max(y1, clipY1);
    // Needed even for legal coordinates: 8191 in a 640 pixel wide view rounds to 640, one past the
    // last column.
    x2 = std::min(x2, clipX2);
    y2 = std::min(y2, clipY2);
    if (x1 <= x2 && y1 <= y2) {
        if (mode == zVIEW_BUFFERED) {
            if (pixels && writers->HLine)
                for (int y = y1; y <= y2; ++y)
                    writers->HLine(this, x1, x2, y, color);
        } else if (zrenderer) {
            for (int y = y1; y <= y2; ++y)
                zrenderer->DrawLine2D(x1, y, x2, y, color);
        }
    }
    // Asked for even when clipping left nothing, unlike in Line.
    if (open)
        RaiseRedraw();
}

// Ignores the clip rectangle and does nothing for a view without its own pixels. It raises no
// redraw, so a caller who wants the change shown has to see to that.
void zCView::Fill(int color)
{
    if (pixels && writers->Fill)
        writers->Fill(this, color);
}

void zCView::PutPixelClipped(int x, int y, int color)
{
    if (pixels && writers->PutPixel && x >= clipX1 && x <= clipX2 && y >= clipY1 && y <= clipY2)
        writers->PutPixel(this, x, y, color);
}

// ---- Picture blits ----------------------------------------------------------------------------------------------
namespace {

// The destination rectangle of a picture of w x h pixels at (px, py) within
// the clip, and how many source columns and rows it skips; false when
// nothing is drawn (a picture starting on the last column or row included).
bool PlacePicture(int px, int py, int w, int h, int cx1, int cy1, int cx2, int cy2, int& x1, int& y1, int& x2,
                  int& y2, int& skipX, int& skipY)
{
    // The sums are 64-bit because a picture placed far off could overflow an int.
    if (px >= cx2 || py >= cy2 || int64_t(px) + w - 1 < cx1 || int64_t(py) + h - 1 < cy1)
        return false;
    x1 = std::max(px, cx1);
    y1 = std::max(py, cy1);
    x2 = int(std::min<int64_t>(int64_t(px) + w - 1, cx2));
    y2 = int(std::min<int64_t>(int64_t(py) + h - 1, cy2));
    // With px = -10, w = 64 and a clip of 0..99, the picture covers columns 0 to 53 and skips 10
    // source columns.
    skipX = x1 - px;
    skipY = y1 - py;
    // Also catches a picture of zero width or height, whose far edge lies before its near one.
    return x1 <= x2 && y1 <= y2;
}

// The picture holds w x h pixels of the view's size.
bool Fits(const zCImage2D* picture, int bytes)
{
    // The byte size is checked against the view's pixel size, so a picture loaded for a smaller
    // depth is refused instead of being read past its end.
    return picture && picture->GetPixels() && bytes > 0 &&
           picture->GetByteSize() >= size_t(picture->GetWidth()) * size_t(picture->GetHeight()) * size_t(bytes);
}

} // namespace

// The clipped destination of a picture with its top-left corner at virtual
// (x, y), and its first source pixel; null when nothing is drawn. The source
// offset counts in the view's own pixel size for both blits: a picture's
// colour bits / 8 is no byte count on 15-bit or 8-bit screens.
const uint8_t* zCView::PictureSource(int x, int y, const zCImage2D* picture, int& x1, int& y1, int& x2, int& y2) const
{
    if (!pixels || !Fits(picture, bytesPerPixel))
        return nullptr;
    const int w = picture->GetWidth(), h = picture->GetHeight();
    int skipX, skipY;
    if (!PlacePicture(VirtualToPixelX(x), VirtualToPixelY(y), w, h, clipX1, clipY1, clipX2, clipY2, x1, y1, x2, y2,
                      skipX, skipY))
        return nullptr;
    // Picture rows are packed without padding. Skipping 2 rows and 10 columns of a 64 pixel wide
    // picture at 2 bytes gives (2 * 64 + 10) * 2 = 276 bytes.
    return picture->GetPixels() + (size_t(skipY) * size_t(w) + size_t(skipX)) * size_t(bytesPerPixel);
}

void zCView::BlitImage(int x, int y, zCImage2D* picture)
{
    int x1, y1, x2, y2;
    if (const uint8_t* src = PictureSource(x, y, picture, x1, y1, x2, y2)) {
        // The writer gets the picture's full width, not the clipped one, as its row step.
        writers->Blit(this, x1, y1, x2, y2, picture->GetWidth(), src);
        if (open)
            RaiseRedraw();
    }
}

void zCView::BlitImageTransparent(int x, int y, zCImage2D* picture, int keyColor)
{
    if (!writers->TransparentBlit)
        return;
    // Must be set before the writer runs. Only the 16-bit writer reads it; the other depths key on
    // their own view colour.
    transparentKey16 = keyColor;
    int x1, y1, x2, y2;
    if (const uint8_t* src = PictureSource(x, y, picture, x1, y1, x2, y2)) {
        writers->TransparentBlit(this, x1, y1, x2, y2, picture->GetWidth(), src);
        if (open)
            RaiseRedraw();
    }
}

void zCView::BlitImageStretched(int x1, int y1, int x2, int y2, zCImage2D* picture)
{
    if (x1 > zVIEW_VIRTUAL || x2 < 0 || y1 > zVIEW_VIRTUAL || y2 < 0)
        return;
    if (!pixels || !writers->StretchBlit || !Fits(picture, bytesPerPixel))
        return;
    const int px1 = VirtualToPixelX(x1), py1 = VirtualToPixelY(y1);
    const int px2 = VirtualToPixelX(x2), py2 = VirtualToPixelY(y2);
    // A reversed rectangle has no steps (the division would be by zero or negative).
    if (px2 < px1 || py2 < py1)
        return;
    // Source pixels per destination pixel in 16.16, taken from the unclipped size so that clipping
    // never changes the scale. 64 columns onto 128 give 32768. Rounding down keeps the last
    // position inside the picture: 127 * 32768 >> 16 is 63.
    const int64_t xStep = int64_t(picture->GetWidth()) * 65536 / (int64_t(px2) - px1 + 1);
    const int64_t yStep = int64_t(picture->GetHeight()) * 65536 / (int64_t(py2) - py1 + 1);
    const int dx1 = std::max(px1, clipX1), dy1 = std::max(py1, clipY1);
    const int dx2 = std::min(px2, clipX2), dy2 = std::min(py2, clipY2);
    if (dx1 > dx2 || dy1 > dy2)
        return;
    // Clipped columns still advance the source: 10 hidden columns at a step of 32768 start at
    // 327680, which is column 5.
    const int64_t srcX = px1 < clipX1 ? (int64_t(clipX1) - px1) * xStep : 0;
    const int64_t srcY = py1 < clipY1 ? (int64_t(clipY1) - py1) * yStep : 0;
    // The source pointer is the picture's very start, since srcX and srcY already carry the
    // skipped part.
    writers->StretchBlit(this, dx1, dy1, dx2, dy2, int(xStep), int(yStep), int(srcX), int(srcY),
                         picture->GetWidth(), picture->GetPixels());
    if (open)
        RaiseRedraw();
}
