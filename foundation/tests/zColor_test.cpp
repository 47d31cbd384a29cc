// ============================================================================
//  zColor_test.cpp - zTRGBA packed form and text forms
// ============================================================================
#include "zColor.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(zTRGBA, PackedFormIsTheLittleEndianReadingOfTheBytes)
{
    zTRGBA c{ 1, 2, 3, 4 };
    EXPECT_EQ(c.GetPacked(), 0x04030201u);

    const uint8_t bytes[4] = { 0x10, 0x20, 0x30, 0x40 };   // as an archive stores them
    zTRGBA fromBytes;
    std::memcpy(&fromBytes, bytes, 4);
    EXPECT_EQ(fromBytes.r, 0x10);
    EXPECT_EQ(fromBytes.alpha, 0x40);

    zTRGBA back;
    back.SetPacked(fromBytes.GetPacked());
    EXPECT_EQ(std::memcmp(&back, bytes, 4), 0);
}

TEST(zTRGBA, TextFormsWriteBytesAndFloats)
{
    const zTRGBA c{ 255, 128, 0, 255 };
    EXPECT_EQ(c.ToText(), "255 128 0 255");

    const zTRGBA d{ 0, 128, 255, 7 };
    EXPECT_EQ(d.ToTextRGB(), "0. 128. 255.");   // alpha is not written
}

struct zTColorTextCase {
    const char* text;
    uint8_t     r, g, b, alpha;
};

TEST(zTRGBA, SetByTextTruncatesAndKeepsTheLowEightBits)
{
    const zTColorTextCase cases[] = {
        { "255 128 0 255",      255, 128, 0, 255 },
        { "300 0 0 0",           44,   0, 0,   0 },     // modulo 256
        { "1.9 0 0 0",            1,   0, 0,   0 },     // toward zero
        { "-1 -0.5 2 3",        255,   0, 2,   3 },     // two's complement low byte
        { "10 20",               10,  20, 0,   0 },     // missing channels become 0
        { "",                     0,   0, 0,   0 },
        { "  7   8  9 10 11",     7,   8, 9,  10 },     // repeated blanks, extra words ignored
        { "abc 5 6 7",            0,   5, 6,   7 },     // not a number: atof gives 0
        { "1e20 nan 5 -1e12",     0,   0, 5,   0 },     // beyond any integer: 0, no undefined conversion
    };
    for (const auto& c : cases) {
        zTRGBA col{ 99, 99, 99, 99 };
        col.SetByText(c.text);
        EXPECT_EQ(col.r, c.r) << c.text;
        EXPECT_EQ(col.g, c.g) << c.text;
        EXPECT_EQ(col.b, c.b) << c.text;
        EXPECT_EQ(col.alpha, c.alpha) << c.text;
    }
}

TEST(zTRGBA, TextRoundTripKeepsTheColour)
{
    zTRGBA c;
    c.SetByText("255 128 0 255");
    EXPECT_EQ(c.ToText(), "255 128 0 255");
}
