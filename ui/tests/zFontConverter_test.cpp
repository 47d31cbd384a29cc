// ============================================================================
//  zFontConverter_test.cpp - a grid picture becomes a picture-glyph font
// ============================================================================
#include "zFontConverter.h"
#include "zViewTest.h"

namespace {

using zFontConvert = zViewTest;

// A font picture of 73 x 63 pixels: grid lines (red) at x = 45, 54, 63, 72
// and y = 40, 51, 62, giving 3 x 2 cells of 8 x 10 pixels from (46, 41).
struct zTFontPicture {
    static constexpr int W = 73, H = 63;
    std::vector<uint32_t> rgb = std::vector<uint32_t>(W * H, 0);     // 0xRRGGBB
    // The lines enclose the cells: columns 46..53 lie between x = 45 and 54, rows 41..50 between y
    // = 40 and 51. Everything else stays black.
    zTFontPicture()
    {
        for (int x : {45, 54, 63, 72})
            for (int y = 40; y <= 62; ++y)
                rgb[size_t(y) * W + size_t(x)] = 0xFF0000;
        for (int y : {40, 51, 62})
            for (int x = 45; x <= 72; ++x)
                rgb[size_t(y) * W + size_t(x)] = 0xFF0000;
    }
    // Ink at (column, row) of cell j.
    void Ink(int j, int column, int row, uint32_t color = 0xFFFFFF)
    {
        // Cells count left to right, then down; the steps 9 and 11 are a cell plus one grid line.
        // Ink(4, 5, 1) gives x = 46 + 9 + 5 = 60 and y = 41 + 11 + 1 = 53.
        int x = 46 + (j % 3) * 9 + column, y = 41 + (j / 3) * 11 + row;
        rgb[size_t(y) * W + size_t(x)] = color;
    }
    std::vector<uint8_t> Tga() const
    {
        std::vector<uint8_t> b(18, 0);
        // Uncompressed true colour, 24 bits. W and H are below 256, so their high bytes stay 0.
        // Descriptor 0x20 puts the top row first, so rgb can be written in its own order, blue
        // byte first.
        b[2] = 2, b[12] = W, b[14] = H, b[16] = 24, b[17] = 0x20;
        for (uint32_t c : rgb)
            b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        return b;
    }
};

TEST_F(zFontConvert, MeasuresEveryCellAndCropsAllGlyphsToTheInkedRows)
{
    Up();
    zCScratchRoot root;
    zTFontPicture pic;
    for (int r = 2; r <= 6; ++r)
        for (int c = 1; c <= 3; ++c)
            pic.Ink(1, c, r);                           // code 33: 3 wide, rows 2..6
    pic.Ink(1, 2, 4, 0x00FF00);
    // These two pixels set the crop shared by all glyphs: row 1 is the topmost ink of any cell and
    // row 7 the lowest, so the height is 7 - 1 + 1 = 7.
    pic.Ink(4, 5, 1);                                   // code 36: rows 1 and 7, columns 5..6
    pic.Ink(4, 6, 7);
    pic.Ink(5, 0, 4);                                   // code 37: one pixel
    root.Put("GRID.TGA", pic.Tga());
    log.Clear();
    zCFontConverter conv;
    ASSERT_EQ(conv.Convert("grid.tga", "GRID.FON"), 1);
    EXPECT_EQ(conv.GetCellsPerRow(), 3);
    EXPECT_EQ(conv.GetCellRows(), 2);
    EXPECT_TRUE(log.Contains("U:FONTCONV : Converting Font : grid.tga"));
    EXPECT_TRUE(log.Contains("U:FONTCONV : Saving Font : GRID.FON"));
    EXPECT_TRUE(log.Contains("U:FONTCONV:Done..."));

    std::vector<uint8_t> bytes = root.Get("GRID.FON");
    zCBitmapFont font;
    ASSERT_TRUE(font.LoadFromBytes(bytes.data(), bytes.size(), "GRID.FON"));
    EXPECT_EQ(font.GetGlyphCount(), 6);
    EXPECT_EQ(font.GetHeight(), 7);                     // rows 1..7 over all cells
    // Codes 32, 34 and 35 have no ink and get width 0, yet they still count among the six glyphs.
    const int widths[] = {0, 3, 0, 0, 2, 1};
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(font.GetWidth(static_cast<unsigned char>(32 + j)), widths[j]) << j;
    // Code 33, its row 4 of the cell is glyph row 3: white, green, white.
    const uint8_t* g = font.GetGlyph('!');
    // Glyph pixels are 16-bit words, low byte first, in rows of exactly w pixels without padding,
    // so w must be the width of that glyph.
    auto px = [&](const uint8_t* glyph, int w, int x, int y) { return glyph[(y * w + x) * 2] | glyph[(y * w + x) * 2 + 1] << 8; };
    EXPECT_EQ(px(g, 3, 0, 3), 0xFFFF);
    EXPECT_EQ(px(g, 3, 1, 3), 0x07E0);
    EXPECT_EQ(px(g, 3, 0, 0), 0);                       // cell row 1: above this glyph's ink
    const uint8_t* d = font.GetGlyph('$');
    EXPECT_EQ(px(d, 2, 0, 0), 0xFFFF);
    // Cell column 6, row 7 becomes (6 - 5, 7 - 1) = (1, 6): columns are cropped per glyph, rows by
    // the common top.
    EXPECT_EQ(px(d, 2, 1, 6), 0xFFFF);
    EXPECT_EQ(px(d, 2, 1, 0), 0);
}

TEST_F(zFontConvert, APictureWithoutAUsableGridGivesNoFont)
{
    Up();
    zCScratchRoot root;
    zTFontPicture blank;
    blank.rgb.assign(blank.rgb.size(), 0);
    zTFontPicture tooFar;                               // row 50 meets ink before any grid line
    tooFar.rgb[size_t(50) * zTFontPicture::W + 3] = 0xFFFFFF;
    // The grid is complete here, so this case fails for its empty cells alone.
    zTFontPicture noInk;
    struct Case { const char* what; std::vector<uint8_t> tga; } cases[] = {
        {"nothing in row 50", blank.Tga()}, {"no grid line in column 50", tooFar.Tga()}, {"no ink", noInk.Tga()},
    };
    for (const Case& c : cases) {
        root.Put("BAD.TGA", c.tga);
        log.Clear();
        zCFontConverter conv;
        EXPECT_EQ(conv.Convert("bad.tga", "BAD.FON"), 0) << c.what;
        EXPECT_FALSE(root.OnDisk("BAD.FON")) << c.what;
        EXPECT_TRUE(log.Contains("U:FONTCONV : bad.tga")) << c.what;
    }
    // A missing picture takes the fatal path instead of returning 0; with the capture in place the
    // report arrives as an exception.
    zCFatalCapture fatal;
    zCFontConverter conv;
    EXPECT_THROW(conv.Convert("missing.tga", "M.FON"), zTFatalReport);
}

} // namespace
