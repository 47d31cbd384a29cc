// ============================================================================
//  zView_Text.cpp - the view's formatter, line printing in both glyph
//  formats, and the word-wrapped, scrolling text window
// ============================================================================
#include "zView.h"

#include "zFont.h"
#include "zFrameClock.h"
#include "zGrafix.h"
#include "zRenderer.h"

#include <algorithm>
#include <cstring>

namespace {

// The text window's word scan: delimiters are words of their own, the skip
// set only separates words.
const zTEXT kDelimiters(" ,;.:-_#+*~`\xB4?=)(/&%$\xA7\"!{[]})\\\n");
// '\r' is skipped while '\n' is a delimiter, so "\r\n" comes out as a single "\n" word and
// PrintWindowText breaks the line once.
const zTEXT kSkip("\r\t ");

} // namespace

// ---- Fonts ---------------------------------------------------------------------------------------------------
void zCView::SetFont(int index)
{
    // Without a font set the view keeps the font it had. The set owns the font, so the pointer
    // taken here is valid only as long as the set lives.
    if (!zCFontSet::s_fontSet)
        return;
    font = zCFontSet::s_fontSet->GetFont(index);
}

// The result is in virtual units and is 0 without a usable font. PrintWindowText relies on that 0
// to stop before it divides by the height.
int zCView::GetFontHeight() const
{
    if (!font || font->IsEmpty())
        return 0;
    return PixelToVirtualY(font->GetHeight() - 1);
}

int zCView::GetTextWidth(const zTEXT& text) const
{
    if (!font || font->IsEmpty())
        return 0;
    return PixelToVirtualX(font->GetTextWidth(text));
}

// ---- Formatter ---------------------------------------------------------------------------------------------------
// Only the format's own characters are examined: text inserted from an
// argument is never scanned again. A conversion without an argument, or
// whose argument is of another kind, stays as it is.
zTEXT zCView::FormatText(const zTEXT& format, std::initializer_list<zTViewArg> args)
{
    zTEXT result;
    const zTViewArg* arg = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        const char ch = format[i];
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        // A '%' at the end of the format sees '\0' as its next character and is copied. There is
        // no escape for '%': in "%%d" with the number 5 the first '%' is copied and the second
        // starts the conversion, which gives "%5".
        if (ch != '%' || (next != 'd' && next != 's' && next != 'S') || arg == args.end()) {
            result += ch;
            continue;
        }
        const zTViewArg& a = *arg;
        if (next == 'd' && a.kind == zTViewArg::INT)
            result += zTEXT(a.value);
        else if (next != 'd' && a.kind == zTViewArg::CSTRING)
            result += a.cstring ? a.cstring : "";
        else if (next != 'd' && a.kind == zTViewArg::TEXT)
            result += a.text ? *a.text : zSTR_EMPTY;
        else {
            // Only the '%' is copied here; the letter follows as plain text on the next pass. The
            // argument is not used up and is offered to the next conversion, so "%d %s" with the
            // single text "ab" gives "%d ab".
            result += ch;
            continue;
        }
        ++arg;
        ++i;
    }
    return result;
}

// ---- Printing -----------------------------------------------------------------------------------------------------
void zCView::PrintText(int x, int y, const zTEXT& text)
{
    if (!font || font->IsEmpty())
        return;
    // Any print with a usable font restarts the auto-scroll wait, even if the position is then
    // refused below.
    autoScrollTime = 0.0f;
    // Only the start position is tested, in virtual units. Text that starts inside and runs past
    // the edge is cut later, pixel by pixel or glyph by glyph.
    if (x < 0 || x > zVIEW_VIRTUAL - 1 || y < 0 || y > zVIEW_VIRTUAL)
        return;
    const int px = VirtualToPixelX(x), py = VirtualToPixelY(y);
    if (font->IsPictureFont())
        PrintPictureGlyphs(px, py, text);
    else
        PrintBitGlyphs(px, py, text);
    if (open)
        RaiseRedraw();
}

void zCView::PrintPictureGlyphs(int px, int py, const zTEXT& text)
{
    const int h = font->GetHeight();
    if (mode != zVIEW_BUFFERED) {
        if (!zrenderer)
            return;
        zrenderer->Vid_SetBlitTarget(0);
        zrenderer->Vid_BeginBlitTarget();
    }
    // The glyph pixels are 5-6-5; views of another depth take them converted.
    const bool direct = bytesPerPixel == 2;
    // The unsigned type keeps character codes above 127 from turning negative before they reach
    // the font.
    for (unsigned char ch : text) {
        const int w = font->GetWidth(ch);
        // A space is never drawn and moves on by a fixed 4 pixels, whatever width the font gives
        // for it.
        if (ch == ' ') {
            px += 3 + 1;
            continue;
        }
        const uint8_t* glyph = font->GetGlyph(ch);
        if (w > 0 && glyph) {
            if (mode != zVIEW_BUFFERED) {
                zrenderer->Vid_BlitGfx(reinterpret_cast<const uint16_t*>(glyph), w, h, px, py, 254);
            } else if (pixels && direct && writers->TransparentBlit) {
                int x1 = std::max(px, clipX1), y1 = std::max(py, clipY1);
                int x2 = std::min(px + w - 1, clipX2), y2 = std::min(py + h - 1, clipY2);
                // After clipping, the source must start at the first visible glyph pixel. With px
                // = -3, clipX1 = 0 and no cut at the top, x1 - px is 3 and the pointer moves 6
                // bytes in, while the source row length stays the full w.
                if (px < clipX2 && py < clipY2 && x1 <= x2 && y1 <= y2) {
                    // Glyph pixels of value 0 are the background, the same value that the
                    // per-pixel path below leaves out.
                    transparentKey16 = 0;
                    writers->TransparentBlit(this, x1, y1, x2, y2, w,
                                             glyph + (size_t(y1 - py) * size_t(w) + size_t(x1 - px)) * 2);
                }
            } else if (pixels && writers->PutPixel) {
                for (int r = 0; r < h; ++r)
                    for (int c = 0; c < w; ++c) {
                        const uint8_t* g = glyph + (size_t(r) * size_t(w) + size_t(c)) * 2;
                        // The low byte comes first. Bytes 0x00 and 0xF8 make 0xF800, whose top
                        // five bits are 31, and the shift by 3 turns them into a red of 248.
                        const int v = g[0] | g[1] << 8;
                        if (v != 0)
                            PutPixelClipped(px + c, py + r,
                                            zCImage2D::RGBToPixel((v >> 11) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3));
                    }
            }
        }
        px += w + 1;
    }
}

namespace {

// Calls put(column, row) for every set bit of a bit glyph.
template <typename F>
void ForEachGlyphBit(const uint8_t* glyph, int width, int height, F put)
{
    // The bits run on from row to row without padding. In a glyph 5 pixels wide, row 1 starts at
    // bit 5, so the counter must not be reset for each row.
    int bit = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c, ++bit) {
            // Bit 37, for example, lies in the second word, at byte 4 of the glyph, as bit 5 of
            // that byte.
            const uint8_t* word = glyph + (bit >> 5) * 4;
            const int inWord = bit & 31;
            if (word[inWord >> 3] & (1 << (inWord & 7)))
                put(c, r);
        }
}

// A whole bit glyph into 16-bit pixels, a 32-bit word of bits at a time.
void BitGlyph16(const uint8_t* glyph, int width, int height, uint16_t* dest, int rowPixels, uint16_t color)
{
    uint32_t word = 0;
    int left = 0;
    for (int r = 0; r < height; ++r, dest += rowPixels)
        for (int c = 0; c < width; ++c) {
            // A new word is read only when a pixel needs it, but then all four bytes are read, so
            // glyph data must fill whole 32-bit words. A 5 by 7 glyph has 35 bits and takes 8
            // bytes.
            if (left == 0) {
                word = uint32_t(glyph[0]) | uint32_t(glyph[1]) << 8 | uint32_t(glyph[2]) << 16 | uint32_t(glyph[3]) << 24;
                glyph += 4;
                left = 32;
            }
            if (word & 1)
                dest[c] = color;
            word >>= 1;
            --left;
        }
}

} // namespace

// On screen views the pixels go into the renderer's frame buffer, in the
// renderer's own depth, never outside the screen.
void zCView::PrintBitGlyphs(int px, int py, const zTEXT& text)
{
    const int h = font->GetHeight();
    if (mode == zVIEW_BUFFERED) {
        if (!pixels || !writers->PutPixel)
            return;
        for (unsigned char ch : text) {
            const int w = font->GetWidth(ch);
            const uint8_t* glyph = font->GetGlyph(ch);
            // BitGlyph16 does no clipping, so it may only be used when the whole glyph lies inside
            // the clip rectangle. A glyph that is partly outside, or a view of another depth,
            // takes the slower path that clips each pixel.
            const bool inside = px >= clipX1 && py >= clipY1 && px + w - 1 <= clipX2 && py + h - 1 <= clipY2;
            if (glyph && inside && bytesPerPixel == 2)
                BitGlyph16(glyph, w, h, reinterpret_cast<uint16_t*>(pixels + size_t(py) * size_t(pitch)) + px,
                           pitch / 2, uint16_t(fontColor));
            else if (glyph)
                ForEachGlyphBit(glyph, w, h, [&](int c, int r) { PutPixelClipped(px + c, py + r, fontColor); });
            px += w + 1;
        }
        return;
    }
    if (!zrenderer)
        return;
    // A caller may already hold the lock. It is released at the end only if it was taken here, so
    // that the caller's lock stays in force.
    const bool wasLocked = zrenderer->Vid_IsLocked() != 0;
    if (!wasLocked)
        zrenderer->Vid_Lock();
    auto* lfb = static_cast<uint8_t*>(zrenderer->Vid_GetLfb());
    const zTRndScreenInfo rnd = zGetRendererScreen();
    const int bytes = rnd.bitsPerPixel / 8;
    if (lfb && bytes >= 1 && bytes <= 4) {
        for (unsigned char ch : text) {
            const int w = font->GetWidth(ch);
            if (const uint8_t* glyph = font->GetGlyph(ch))
                ForEachGlyphBit(glyph, w, h, [&](int c, int r) {
                    const int x = px + c, y = py + r;
                    if (x < 0 || y < 0 || x >= rnd.width || y >= rnd.height)
                        return;
                    const uint32_t color = uint32_t(fontColor);
                    // The lowest bytes of the colour are copied, as many as a pixel has. The test
                    // for 1 to 4 bytes above keeps the copy within the four bytes of color.
                    memcpy(lfb + size_t(y) * size_t(rnd.pitch) + size_t(x) * size_t(bytes), &color, size_t(bytes));
                });
            px += w + 1;
        }
    }
    if (!wasLocked)
        zrenderer->Vid_Unlock();
}

// Text clearly wider than the view gets a negative start, which PrintText refuses, so nothing of
// it appears.
void zCView::PrintCenteredXText(int y, const zTEXT& text)
{
    PrintText((zVIEW_VIRTUAL - GetTextWidth(text)) / 2, y, text);
}

void zCView::PrintCenteredText(const zTEXT& text)
{
    PrintText((zVIEW_VIRTUAL - GetTextWidth(text)) / 2, (zVIEW_VIRTUAL - GetFontHeight()) / 2, text);
}

// ---- Text window ---------------------------------------------------------------------------------------------------
void zCView::SetTextWindow(int x1, int y1, int x2, int y2)
{
    winX1 = x1;
    winY1 = y1;
    winX2 = x2;
    winY2 = y2;
    cursorX = x1;
    cursorY = y1;
    // The rectangle must be stored before this call, which paints it and puts the cursor at its
    // top left corner.
    ClearTextWindow();
}

// The view owns the list nodes. linesShown is left alone here, so a caller that empties the window
// must reset it too, as ClearTextWindow does.
void zCView::FreeTextLines()
{
    while (firstLine) {
        zCViewTextLine* next = firstLine->next;
        delete firstLine;
        firstLine = next;
    }
    lastLine = nullptr;
    lineCount = 0;
}

void zCView::RepaintTextWindow()
{
    if (winY1 != 0 || winY2 != zVIEW_VIRTUAL - 1)
        FillRect(winX1, winY1, winX2, winY2, backgroundColor);
    else
        Clear();
}

void zCView::ClearTextWindow()
{
    RepaintTextWindow();
    FreeTextLines();
    currentLine.clear();
    linesShown = 0;
    cursorX = winX1;
    cursorY = winY1;
}

// Moves currentLine to the end of the list, even when it is empty, and keeps the colour of this
// moment with it. Nothing is drawn here; PrintWindowText does that after its word loop.
void zCView::NewLine()
{
    cursorY += GetFontHeight();
    cursorX = winX1;
    auto* line = new zCViewTextLine{fontColor, currentLine, nullptr};
    if (lastLine)
        lastLine->next = line;
    else
        firstLine = line;
    lastLine = line;
    ++lineCount;
    internalState |= 1;
    currentLine.clear();
    ++linesShown;
}

// Works in three steps: words are gathered into currentLine and wrapped into the list, the oldest
// lines are dropped if the window overflows, and the new lines are drawn. Text after the last line
// break waits in currentLine and appears only once a later call ends that line.
void zCView::PrintWindowText(const zTEXT& text)
{
    if (text.empty() || (s_debugInfo == 0 && text[0] == '<'))
        return;
    const int h = GetFontHeight();
    if (h <= 0)
        return;
    const int n = (winY2 - winY1) / h;
    // Both values are taken before the loop because NewLine moves cursorY and linesShown on. They
    // mark where the first new line is drawn and which list index it has.
    int startY = cursorY;
    int firstNew = linesShown;

    for (int i = 1;; ++i) {
        zTEXT word = text.GetWord(i, kDelimiters, kSkip);
        if (word.empty())
            break;
        if (word == "\n") {
            NewLine();
            continue;
        }
        word += ' ';
        const int w = GetTextWidth(word);
        // The width includes the added space. Words are never split: one wider than the window is
        // placed whole on a line of its own.
        if (cursorX + w >= winX2)
            NewLine();
        currentLine += word;
        cursorX += w;
    }

    if (lineCount > n) {
        // With room for 3 lines, 3 held and 2 added, the two oldest are freed. The other three
        // have moved up, so the window is repainted and all are drawn from winY1.
        while (lineCount > n && firstLine) {
            zCViewTextLine* old = firstLine;
            firstLine = old->next;
            delete old;
            --lineCount;
        }
        // A window lower than one line loses all its lines here. lastLine would then point to
        // freed memory, and the next NewLine would write to it.
        if (!firstLine)
            lastLine = nullptr;
        linesShown = lineCount;
        startY = winY1;
        firstNew = 0;
        RepaintTextWindow();
    }

    int y = startY, index = 0;
    for (zCViewTextLine* line = firstLine; line; line = line->next, ++index) {
        if (index < firstNew)
            continue;
        // Each line is printed in its stored colour. The last one drawn was made in this call, so
        // fontColor ends with the value it had before.
        fontColor = line->color;
        const int offset = (flags & zVIEW_CENTER_LINES) ? (zVIEW_VIRTUAL - GetTextWidth(line->text)) / 2 : 0;
        PrintText(winX1 + offset, y, line->text);
        y += h;
    }
    textY = y;
}

void zCView::PrintToTextWindow(const zTEXT& text)
{
    if (s_textWindowView)
        s_textWindowView->PrintWindowText(text);
}

// A period of zero or less switches scrolling off.
void zCView::SetAutoScroll(float periodMs)
{
    if (periodMs > 0.0f) {
        flags |= zVIEW_AUTOSCROLL;
        autoScrollPeriod = periodMs;
        autoScrollTime = 0.0f;
    } else {
        flags &= ~zVIEW_AUTOSCROLL;
    }
}

// Adds one frame's time per call, so it has to run once a frame.
void zCView::AutoScrollStep()
{
    if (!(flags & zVIEW_AUTOSCROLL))
        return;
    autoScrollTime += zframeClock.frameTimeFloat;
    if (autoScrollTime >= autoScrollPeriod) {
        // The line break also stores any text still waiting in currentLine; once the window is
        // full, the oldest line drops out.
        PrintWindowText("\n");
        autoScrollTime -= autoScrollPeriod;
    }
}
