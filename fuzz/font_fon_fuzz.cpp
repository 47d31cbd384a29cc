// ============================================================================
//  font_fon_fuzz.cpp - the .fon reader on any bytes
//
//  A font the reader takes must keep every glyph inside its data: each glyph
//  of each code is read whole, and text widths are taken over all codes.
// ============================================================================
#include "zFuzzApp.h"
#include "zFuzzQuiet.h"
#include "zFont.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zCBitmapFont font;
    if (!font.LoadFromBytes(data, size, "FUZZ.FON")) {
        if (!font.IsEmpty() || font.GetGlyph('a'))
            abort();                                    // a refused font kept something
        return 0;
    }
    volatile unsigned sum = 0;
    char text[2] = {0, 0};
    for (int code = 0; code < 256; ++code) {
        const uint8_t* glyph = font.GetGlyph(static_cast<unsigned char>(code));
        const int w = font.GetWidth(static_cast<unsigned char>(code)), h = font.GetHeight();
        const size_t bytes = font.IsPictureFont() ? size_t(w) * size_t(h) * 2 : (size_t(w) * size_t(h) + 7) / 8;
        if (!glyph && bytes)
            abort();                                    // a glyph with pixels but no data
        for (size_t i = 0; i < bytes; ++i)
            sum = sum + glyph[i];
        text[0] = char(code ? code : 1);
        sum = sum + unsigned(font.GetTextWidth(text));
    }
    return 0;
}
