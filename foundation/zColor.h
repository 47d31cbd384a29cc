// ============================================================================
//  zColor.h - zTRGBA, the engine's packed colour
//
//  Four unsigned bytes in memory order red, green, blue, alpha. Archives store
//  it byte by byte, properties as four blank-separated numbers, editors as
//  three float numbers. A plain value: no constructor work, copied by value.
// ============================================================================
#pragma once

#include "zString.h"

#include <cstddef>
#include <cstdint>

struct zTRGBA {
    uint8_t     r, g, b, alpha;

    uint32_t    GetPacked() const;                  // r + g<<8 + b<<16 + alpha<<24 (little-endian reading)
    void        SetPacked(uint32_t packed);         // inverse of GetPacked

    zTEXT       ToText() const;                     // "255 128 0 255": r g b alpha in decimal
    zTEXT       ToTextRGB() const;                  // "0. 128. 255.": r g b as 8-digit float text, no alpha
    void        SetByText(const zTEXT& text);       // words 1..4 by atof, truncated, low 8 bits; missing words give 0
};

static_assert(sizeof(zTRGBA) == 4, "zTRGBA is four bytes");
static_assert(offsetof(zTRGBA, r) == 0 && offsetof(zTRGBA, g) == 1 &&
              offsetof(zTRGBA, b) == 2 && offsetof(zTRGBA, alpha) == 3,
              "zTRGBA keeps red, green, blue, alpha in memory order");
