// ============================================================================
//  zFont.h - bitmap fonts (".fon") and the global font set
//
//  Two formats: picture glyphs (16-bit pixels carrying their own colours,
//  made by the font converter) and bit glyphs (one bit per pixel, drawn in
//  the view's font colour). The loader checks the file, the header and that
//  every glyph lies inside the data; a damaged or missing font is reported
//  and stays empty (height 0), which prints nothing.
//
//  Picture-glyph file, little-endian:
//      u16 format (non-zero), i32 glyph count, i32 height, u8 widths[256],
//      u32 offsets[256], u32 data size, data (per glyph: height rows of
//      width 16-bit pixels)
//  Bit-glyph file:
//      u16 format 0, u16 height, u8 widths[256], u16 glyph size in words,
//      256 glyphs of glyph size 32-bit LE words (width x height bits row
//      after row, least significant bit first, no padding)
// ============================================================================
#pragma once

#include "zString.h"

#include <cstdint>
#include <vector>

class zCBitmapFont {
public:
    explicit            zCBitmapFont(const zTEXT& fileName);    // from DIR_FONTS
                        zCBitmapFont();                         // empty (height 0)
                        ~zCBitmapFont() = default;

    // Reads a font from bytes; false (and an empty font) with a report when damaged.
    bool                LoadFromBytes(const uint8_t* bytes, size_t size, const zTEXT& name);

    bool                IsPictureFont() const { return format != 0; }
    bool                IsEmpty() const { return height <= 0; }
    int                 GetFormat() const { return format; }
    int                 GetGlyphCount() const { return glyphCount; }
    int                 GetHeight() const { return height; }
    int                 GetWidth(unsigned char ch) const { return widths[ch]; }
    const uint8_t*      GetGlyph(unsigned char ch) const;       // null for an empty font
    int                 GetGlyphSize() const { return glyphSize; }  // bit glyphs: 32-bit words per glyph
    int                 GetTextWidth(const char* text) const;   // blank 4, others width + 1; stops at NUL
    int                 GetTextWidth(const zTEXT& text) const { return GetTextWidth(text.c_str()); }

private:
    void                Clear();

    uint16_t            format;
    int                 glyphCount;
    int                 height;
    uint8_t             widths[256];
    uint32_t            offsets[256];
    std::vector<uint8_t> glyphData;
    int                 glyphSize;
};

class zCFontSet {
public:
                        zCFontSet();                            // "font_0.fon" and "font_1.fon"
                        ~zCFontSet();
                        zCFontSet(const zCFontSet&) = delete;
    zCFontSet&          operator=(const zCFontSet&) = delete;

    int                 AddFont(const zTEXT& fileName);         // the new font's index
    zCBitmapFont*       GetFont(int index) const;               // null out of range
    int                 GetNumFonts() const { return int(fonts.size()); }

    // The global set: made by the 2D start-up, deleted by its shut-down.
    static zCFontSet*   s_fontSet;

private:
    std::vector<zCBitmapFont*> fonts;
};
