// ============================================================================
//  zFont_test.cpp - the .fon formats, text widths and damaged fonts
// ============================================================================
#include "zViewTest.h"

namespace {

TEST(zFont, TextWidthCountsBlanksAsFourAndOthersAsWidthPlusOne)
{
    zCBitmapFont font;
    // The blank is given width 9 on purpose, to show that text width uses a fixed 4 for it and not
    // the glyph's own width.
    auto bytes = zMakePictureFont(4, {{'a', 7}, {' ', 9}}, 0x1234);
    ASSERT_TRUE(font.LoadFromBytes(bytes.data(), bytes.size(), "p"));
    EXPECT_EQ(font.GetTextWidth(""), 0);
    EXPECT_EQ(font.GetTextWidth(" "), 4);
    EXPECT_EQ(font.GetTextWidth("a"), 8);
    // 8 for each letter and 4 for the blank: 8 + 4 + 8 = 20.
    EXPECT_EQ(font.GetTextWidth("a a"), 20);
    EXPECT_EQ(font.GetWidth(' '), 9);                   // picture glyphs keep the file's blank
    // The text ends at its first zero byte; counting the second letter would give 16.
    const char stops[] = {'a', 0, 'a', 0};
    EXPECT_EQ(font.GetTextWidth(stops), 8);
}

TEST(zFont, BitGlyphsReadLittleEndianWordsLeastSignificantBitFirstWithABlankOfThree)
{
    zCBitmapFont font;
    auto bytes = zMakeBitFont(5, {{' ', 9}, {200, 4}}, 1);
    ASSERT_TRUE(font.LoadFromBytes(bytes.data(), bytes.size(), "b"));
    EXPECT_FALSE(font.IsPictureFont());
    EXPECT_EQ(font.GetGlyphCount(), 256);
    // The file says 9 for the blank, but a bit font replaces it with 3, unlike a picture font.
    EXPECT_EQ(font.GetWidth(' '), 3);
    const uint8_t* g = font.GetGlyph(200);
    ASSERT_NE(g, nullptr);
    // Each glyph takes one 32-bit word here, so glyph 200 starts 800 bytes into the block.
    EXPECT_EQ(g, font.GetGlyph(0) + 200 * 4);           // glyph 200 of the block
    // Bits run on without row padding: 20 bits fill bytes 0 and 1 and the low four bits of byte 2.
    EXPECT_EQ(g[0], 0xFF);                              // 4 x 5 = 20 bits set from bit 0
    EXPECT_EQ(g[2], 0x0F);
}

TEST(zFont, DamagedFontsAreReportedAndStayEmpty)
{
    auto good = zMakePictureFont(4, {{'a', 7}}, 0x1234);
    auto outside = good;
    // The offset table starts at byte 266 with four bytes per code, so the entry of 'a' (97) is at
    // 266 + 388 = 654.
    outside[266 + 4 * 'a'] = 0x40;                      // offset past the data
    auto shortData = good;
    shortData.resize(shortData.size() - 1);
    auto zeroHeight = good;
    zeroHeight[6] = 0;
    auto hugeSize = good;
    hugeSize[1293] = 0x7F;
    auto bits = zMakeBitFont(5, {{'x', 7}}, 2);
    auto bitsTooWide = bits;
    // Widths start at byte 4. The glyph would need 1000 bits, but 2 words hold 64.
    bitsTooWide[4 + 'x'] = 200;                         // 200 x 5 bits in 2 words
    auto bitsShort = bits;
    // 256 glyphs of 8 bytes need 2048 bytes of bit data alone, so 1000 bytes cut into it.
    bitsShort.resize(1000);
    struct Case { const char* what; std::vector<uint8_t> bytes; } cases[] = {
        {"empty", {}}, {"one byte", {1}}, {"header", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
        {"outside", outside}, {"short data", shortData}, {"zero height", zeroHeight}, {"huge size", hugeSize},
        {"bit glyph too wide", bitsTooWide}, {"bit data short", bitsShort},
    };
    // A new recorder and font per case keep an earlier report or glyph from satisfying the checks.
    for (const Case& c : cases) {
        zCLogRecorder log;
        zCBitmapFont font;
        EXPECT_FALSE(font.LoadFromBytes(c.bytes.data(), c.bytes.size(), "bad.fon")) << c.what;
        EXPECT_TRUE(font.IsEmpty()) << c.what;
        EXPECT_EQ(font.GetGlyph('a'), nullptr) << c.what;
        EXPECT_TRUE(log.Contains("U:(zFont) bad.fon")) << c.what;
    }
}

TEST(zFont, AMissingFontIsReportedAndPrintsNothing)
{
    zCScratchRoot root;
    zCLogRecorder log;
    zCBitmapFont font("nothere.fon");
    EXPECT_TRUE(font.IsEmpty());
    EXPECT_TRUE(log.Contains("nothere.fon"));
}

TEST(zFont, FontSetHoldsTheTwoStartUpFontsAndAnswersNullOutOfRange)
{
    // The files must be in place before zCFontSet is constructed, because its constructor loads
    // them. Indices follow the loading order, so the picture font is 0 and the bit font 1.
    zCScratchRoot root;
    root.Put("font_0.fon", zMakePictureFont(4, {{'a', 7}}, 0x1234));
    root.Put("font_1.fon", zMakeBitFont(5, {{'x', 7}}, 2));
    zCFontSet set;
    ASSERT_EQ(set.GetNumFonts(), 2);
    EXPECT_TRUE(set.GetFont(0)->IsPictureFont());
    EXPECT_FALSE(set.GetFont(1)->IsPictureFont());
    EXPECT_EQ(set.GetFont(2), nullptr);
    EXPECT_EQ(set.GetFont(-1), nullptr);
    EXPECT_EQ(set.AddFont("font_1.fon"), 2);            // the same file twice is fine
}

// The project's own fonts in data/fonts.
TEST(zFont, ProjectFontsCoverPrintableAsciiAndTheGermanLetters)
{
    const std::string dir = std::string(SKARBEL_DATA_DIR) + "/fonts/";
    for (const char* name : {"font_0.fon", "font_1.fon"}) {
        // Read straight from the data directory, not through a scratch root, so the test sees the
        // real fonts.
        std::ifstream in(dir + name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        zCBitmapFont font;
        ASSERT_TRUE(font.LoadFromBytes(bytes.data(), bytes.size(), name)) << name;
        EXPECT_GE(font.GetHeight(), 8) << name;
        for (int c = 33; c <= 126; ++c)
            EXPECT_GT(font.GetWidth(static_cast<unsigned char>(c)), 0) << name << " " << c;
        // These are the Latin-1 codes of the umlauts and the sharp s. They lie above 127, so the
        // type must be unsigned char to keep them from turning negative; int(c) prints the number
        // instead of a raw byte.
        for (unsigned char c : {0xC4, 0xD6, 0xDC, 0xE4, 0xF6, 0xFC, 0xDF})
            EXPECT_GT(font.GetWidth(c), 0) << name << " " << int(c);
    }
}

} // namespace
