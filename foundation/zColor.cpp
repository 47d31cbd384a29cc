// ============================================================================
//  zColor.cpp - zTRGBA packed form and text forms
// ============================================================================
#include "zColor.h"

#include <cmath>
#include <cstdlib>

uint32_t zTRGBA::GetPacked() const
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(alpha) << 24);
}

void zTRGBA::SetPacked(uint32_t packed)
{
    r     = uint8_t(packed);
    g     = uint8_t(packed >> 8);
    b     = uint8_t(packed >> 16);
    alpha = uint8_t(packed >> 24);
}

zTEXT zTRGBA::ToText() const
{
    return zTEXT(unsigned(r)) + " " + zTEXT(unsigned(g)) + " " +
           zTEXT(unsigned(b)) + " " + zTEXT(unsigned(alpha));
}

zTEXT zTRGBA::ToTextRGB() const
{
    return zTEXT(float(r), 8) + " " + zTEXT(float(g), 8) + " " + zTEXT(float(b), 8);
}

// A text number truncated toward zero, keeping the low 8 bits of the integer
// (300 gives 44, -1 gives 255). Texts from files can hold anything: a value
// that no 32-bit integer can hold (or a non-number) gives 0 instead of an
// undefined conversion.
static uint8_t ColorByteFromWord(const zTEXT& word)
{
    const double value = std::atof(word.c_str());
    if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;
    return uint8_t(uint32_t(int32_t(value)));
}

void zTRGBA::SetByText(const zTEXT& text)
{
    r     = ColorByteFromWord(text.GetWord(1, " "));
    g     = ColorByteFromWord(text.GetWord(2, " "));
    b     = ColorByteFromWord(text.GetWord(3, " "));
    alpha = ColorByteFromWord(text.GetWord(4, " "));
}
