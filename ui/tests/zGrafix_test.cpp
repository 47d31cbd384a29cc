// ============================================================================
//  zGrafix_test.cpp - pictures: sharing, the PCX, TGA and TEX readers, colours
// ============================================================================
#include "zViewTest.h"

namespace {

// Pictures share static state: records by name, the palette, the screen format and the counter for
// blank names. Resetting it on both sides keeps a test from depending on the one before, which
// matters for names such as "0..".
class zGrafix : public ::testing::Test {
protected:
    void SetUp() override { zCImage2D::ResetState(); }
    void TearDown() override { zCImage2D::ResetState(); }
    zCScratchRoot root;
    zCLogRecorder log;
};

// An 8-bit PCX whose palette entry i is (i, 255 - i, 2 * i).
std::vector<uint8_t> Pcx(int xMin, int yMin, int xMax, int yMax, int bytesPerLine, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> b(128, 0);
    // The fixed part of a PCX header: its mark, version 5, run-length coding, 8 bits per pixel
    // and, at byte 65, one plane.
    b[0] = 10, b[1] = 5, b[2] = 1, b[3] = 8, b[65] = 1;
    // Header numbers are 16 bits wide, low byte first, so each fills two bytes.
    auto put = [&](int at, int v) { b[size_t(at)] = uint8_t(v); b[size_t(at) + 1] = uint8_t(v >> 8); };
    put(4, xMin), put(6, yMin), put(8, xMax), put(10, yMax), put(66, bytesPerLine);
    b.insert(b.end(), data.begin(), data.end());
    // This marker precedes the 768 palette bytes that close the file. It directly follows the
    // pixel data, so a reader that runs past the data meets it.
    b.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
        b.push_back(uint8_t(i));
        b.push_back(uint8_t(255 - i));
        b.push_back(uint8_t(2 * i));
    }
    return b;
}

// The mask repeats the wrap of the palette's blue byte: entry 200 stores 400 as 144, and the
// expected colour must use 144 too.
int PcxColor(int i) { return zCImage2D::RGBToPixel(i, 255 - i, (2 * i) & 0xFF); }

// Width and height fill one byte each, so sizes up to 255 work. A mapLength above 0 announces a
// colour map of 24-bit entries, which the caller must append before the pixels.
std::vector<uint8_t> TgaHeader(int type, int width, int height, int depth, int descriptor, int mapLength = 0)
{
    std::vector<uint8_t> b(18, 0);
    b[1] = mapLength ? 1 : 0;
    b[2] = uint8_t(type);
    b[5] = uint8_t(mapLength), b[6] = uint8_t(mapLength >> 8), b[7] = mapLength ? 24 : 0;
    b[12] = uint8_t(width), b[14] = uint8_t(height), b[16] = uint8_t(depth), b[17] = uint8_t(descriptor);
    return b;
}

uint16_t At(const zCImage2D& p, int x, int y) { return p.GetPixel16(x, y); }

TEST_F(zGrafix, SameNameInAnyCaseSharesOneRecord)
{
    auto tga = TgaHeader(2, 1, 1, 24, 0);
    tga.insert(tga.end(), {0, 0, 255});
    root.Put("A.TGA", tga);
    // Made with new so that the picture that loaded the data can be deleted first. The other must
    // keep the pixels (count 2, then 1), and the record leaves the shared list with its last user.
    auto* a = new zCImage2D("a.tga");
    auto* b = new zCImage2D("A.TGA");
    ASSERT_TRUE(a->HasData());
    EXPECT_EQ(a->GetPixels(), b->GetPixels());
    EXPECT_EQ(b->GetRefCtr(), 2);
    EXPECT_EQ(a->GetName(), "A.TGA");
    EXPECT_EQ(log.Count("Loading Gfx"), 1);
    delete a;
    EXPECT_EQ(b->GetRefCtr(), 1);
    EXPECT_EQ(At(*b, 0, 0), 0xF800);
    delete b;
    EXPECT_EQ(zCImage2D::GetFirstShared(), nullptr);
}

TEST_F(zGrafix, BlankPicturesAreNamedByACounterAndNotShared)
{
    // Declarators are constructed left to right, so a takes number 0 and b number 1.
    zCImage2D a(3, 2), b(1, 1);
    EXPECT_EQ(a.GetName(), "0..");
    EXPECT_EQ(b.GetName(), "1..");
    EXPECT_EQ(a.GetPixels()[0], 0);
    EXPECT_EQ(zCImage2D::GetFirstShared(), nullptr);
}

TEST_F(zGrafix, PcxHonoursPaddedRowsAndTheMinimumCornerAndRunsOfZeroWriteNothing)
{
    // 3 x 2 pixels from (1, 1) to (3, 2), 4 bytes per line (one padding byte).
    // Row 0: 1, 2, 3 and the padding; row 1: a run of 0 (nothing), a run of 2 x 7, 9, padding.
    root.Put("ODD.PCX", Pcx(1, 1, 3, 2, 4, {1, 2, 3, 0x10, 0xC0, 5, 0xC2, 7, 9, 0}));
    zCImage2D p("odd.pcx");
    ASSERT_TRUE(p.HasData());
    ASSERT_EQ(p.GetWidth(), 3);
    ASSERT_EQ(p.GetHeight(), 2);
    const int expect[2][3] = {{1, 2, 3}, {7, 7, 9}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(At(p, x, y), PcxColor(expect[y][x])) << x << "," << y;
    ASSERT_NE(zCImage2D::GetPalette(), nullptr);
    // Palette entries take four bytes in memory, though three in the file. This is entry 3, green:
    // 255 - 3 = 252.
    EXPECT_EQ(zCImage2D::GetPalette()[4 * 3 + 1], 252);
}

TEST_F(zGrafix, DamagedPcxFilesGiveAReportAndNoPicture)
{
    // Each file breaks one rule. The truncated one has 3 of its 4 x 4 = 16 bytes, the wide one
    // asks for 10 pixels from 4-byte lines, and the huge one measures 65536 x 65536, a product
    // that no longer fits 32 bits.
    struct Case { const char* what; std::vector<uint8_t> bytes; } cases[] = {
        {"truncated rows", Pcx(0, 0, 3, 3, 4, {1, 2, 3})},
        {"run without its value", Pcx(0, 0, 1, 0, 2, {0xC1})},  // the 0x0C marker is its value,
        {"width past bytes per line", Pcx(0, 0, 9, 0, 4, {1, 2, 3, 4})},
        {"minimum past maximum", Pcx(5, 0, 1, 0, 4, {1, 2, 3, 4})},
        {"huge size", Pcx(0, 0, 65535, 65535, 65535, {0xFF, 1})},
        {"shorter than a palette", std::vector<uint8_t>(300, 0)},
    };
    for (const Case& c : cases) {
        root.Put("BAD.PCX", c.bytes);
        log.Clear();
        // The picture must go at the end of each pass: a living one would share its record with
        // the next picture of that name, and the new file would not be read.
        zCImage2D p("bad.pcx");
        EXPECT_FALSE(p.HasData()) << c.what;
        EXPECT_TRUE(log.Contains("U:(zGrafix) BAD.PCX")) << c.what;
        EXPECT_TRUE(log.Contains("U:(zGrafix) Failed.")) << c.what;
    }
}

TEST_F(zGrafix, TgaComesOutUprightWhetherStoredBottomUpOrTopDown)
{
    // Pixels (blue, green, red): file order red, green, then blue, white.
    const std::vector<uint8_t> rows = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    // Both files hold the same bytes and differ in descriptor bit 0x20 alone: set, the first file
    // row is y = 0; clear, it is y = 1 of these two rows.
    for (int descriptor : {0x00, 0x20}) {
        auto tga = TgaHeader(2, 2, 2, 24, descriptor);
        tga.insert(tga.end(), rows.begin(), rows.end());
        root.Put("UP.TGA", tga);
        zCImage2D p("up.tga");
        ASSERT_TRUE(p.HasData());
        const int top = descriptor ? 0 : 1;             // the file's first row
        EXPECT_EQ(At(p, 0, top), 0xF800) << descriptor;
        EXPECT_EQ(At(p, 1, top), 0x07E0) << descriptor;
        EXPECT_EQ(At(p, 0, 1 - top), 0x001F) << descriptor;
        EXPECT_EQ(At(p, 1, 1 - top), 0xFFFF) << descriptor;
    }
}

TEST_F(zGrafix, TgaReadsColourMapsRunsAndSixteenBitPixels)
{
    auto mapped = TgaHeader(1, 2, 1, 8, 0x20, 2);
    // The map takes 6 bytes, blue first in each entry: entry 0 is blue, entry 1 red. The last two
    // bytes are the pixels 1 and 0.
    mapped.insert(mapped.end(), {255, 0, 0, 0, 0, 255, 1, 0});   // map: blue, red; pixels red, blue
    root.Put("MAP.TGA", mapped);
    zCImage2D m("map.tga");
    ASSERT_TRUE(m.HasData());
    EXPECT_EQ(At(m, 0, 0), 0xF800);
    EXPECT_EQ(At(m, 1, 0), 0x001F);

    auto rle = TgaHeader(10, 3, 1, 16, 0x20);
    // A packet byte with the top bit set repeats one pixel, and the low bits plus one are the
    // count: 0x81 means twice. 0x00 means one literal. Pixels are 5-5-5 words, low byte first, so
    // red is 0x7C00 and becomes 0xF800 on the 5-6-5 screen.
    rle.insert(rle.end(), {0x81, 0x00, 0x7C, 0x00, 0x1F, 0x00});  // 2 x red, then one blue literal
    root.Put("RLE.TGA", rle);
    zCImage2D r("rle.tga");
    ASSERT_TRUE(r.HasData());
    EXPECT_EQ(At(r, 1, 0), 0xF800);
    EXPECT_EQ(At(r, 2, 0), 0x001F);
}

TEST_F(zGrafix, DamagedOrUnsupportedTgaFilesAreReportedWithoutEndingTheProgram)
{
    auto badIndex = TgaHeader(1, 1, 1, 8, 0, 2);
    // Six bytes fill the two map entries; the last byte is index 2, one past the end.
    badIndex.insert(badIndex.end(), {1, 2, 3, 4, 5, 6, 2});
    auto shortPixels = TgaHeader(2, 4, 4, 24, 0);
    shortPixels.insert(shortPixels.end(), {1, 2, 3});
    // The header promises 200 x 3 = 600 map bytes, and none follow.
    auto shortMap = TgaHeader(1, 1, 1, 8, 0, 200);
    auto rleShort = TgaHeader(10, 8, 8, 24, 0);
    // 0x83 repeats one pixel four times, which leaves 60 of the 64 pixels without data.
    rleShort.insert(rleShort.end(), {0x83, 1, 2, 3});
    struct Case { const char* what; std::vector<uint8_t> bytes; const char* report; } cases[] = {
        {"index past the map", badIndex, "outside the colour map"},
        {"short pixels", shortPixels, "truncated"},
        {"short map", shortMap, "truncated"},
        {"short run-length data", rleShort, "truncated"},
        {"header only", std::vector<uint8_t>(10, 0), "too short"},
        {"zero size", TgaHeader(2, 0, 5, 24, 0), "size out of range"},
        {"grey scale", TgaHeader(3, 1, 1, 8, 0), "TGA-format not supported !"},
        {"15 bits per map entry", TgaHeader(1, 1, 1, 16, 0, 1), "TGA-format not supported !"},
    };
    // In place so that a fatal report would be counted: a damaged file must be logged and leave an
    // empty picture, while a missing one is fatal.
    zCFatalCapture fatal;
    for (const Case& c : cases) {
        root.Put("BAD.TGA", c.bytes);
        log.Clear();
        zCImage2D p("bad.tga");
        EXPECT_FALSE(p.HasData()) << c.what;
        EXPECT_TRUE(log.Contains(c.report)) << c.what;
    }
    EXPECT_EQ(fatal.Count(), 0);
}

TEST_F(zGrafix, MissingPicturesAreFatalWithTheirOwnTexts)
{
    zCFatalCapture fatal;
    // The name is given in small letters but reported in capitals.
    EXPECT_THROW(zCImage2D("gone.pcx"), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("U:zGrafix ( File GONE.PCX not found. )"), std::string::npos);
    EXPECT_THROW(zCImage2D("gone.tga"), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("U: (zGrafix) File GONE.TGA not found."), std::string::npos);
    zCImage2D tex("gone.tex");                          // a missing TEX is quiet
    EXPECT_FALSE(tex.HasData());
}

TEST_F(zGrafix, LoaderIsChosenByTheFirstUpperCaseExtensionFoundAnywhereInTheName)
{
    std::vector<uint8_t> raw(64 * 64);
    // The products wrap at 256, giving a varied pattern in which a shifted or flipped row would
    // show.
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uint8_t(i * 7);
    root.Put("A.TEX.TGA", raw);                         // ".TEX" is looked for before ".TGA"
    // The caller owns the returned record, hence the unique_ptr.
    std::unique_ptr<zTImage2DData> tex(zCImage2D::LoadByExtension("A.TEX.TGA"));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width, 64);
    EXPECT_EQ(tex->pixels, raw);
    // The extension is compared as written, so small letters match no loader. The result is null
    // with a report; the TGA loader would have made the missing file fatal.
    EXPECT_EQ(zCImage2D::LoadByExtension("a.tga"), nullptr);
    EXPECT_TRUE(log.Contains("U:(zGrafix) Loading Gfx : a.tga"));
    EXPECT_TRUE(log.Contains("U:(zGrafix) Failed."));
    root.Put("SHORT.TEX", std::vector<uint8_t>(100));
    EXPECT_EQ(zCImage2D::LoadByExtension("SHORT.TEX"), nullptr);
}

TEST_F(zGrafix, RgbToPixelKeepsTheTopBitsAndOnPaletteScreensAvoidsTheReservedIndices)
{
    EXPECT_EQ(zCImage2D::RGBToPixel(255, 0, 0), 0xF800);
    EXPECT_EQ(zCImage2D::RGBToPixel(255, 255, 255), 0xFFFF);
    EXPECT_EQ(zgfxColors[zGFX_WHITE], 0xFFFF);
    EXPECT_EQ(zgfxColors[zGFX_BLACK], 0);

    zCImage2D::SetScreenFormat({8, 0, 0, 0, 0, 0, 0});
    // Four bytes per entry; the fourth stays 0.
    uint8_t palette[256 * 4] = {};
    for (int i = 0; i < 256; ++i) {
        palette[i * 4] = uint8_t(i);                    // grey ramp: 0..9 and 246..255 would match exactly
        palette[i * 4 + 1] = uint8_t(i);
        palette[i * 4 + 2] = uint8_t(i);
    }
    palette[100 * 4] = 50, palette[100 * 4 + 1] = 50, palette[100 * 4 + 2] = 50;   // ties with 50: first wins
    zCImage2D::SetPalette(palette);
    // Black matches entry 0 exactly, but 0..9 and 246..255 are not handed out, so the nearest
    // usable grey is 10. White ends at 245 in the same way.
    EXPECT_EQ(zCImage2D::RGBToPixel(0, 0, 0), 10);
    EXPECT_EQ(zCImage2D::RGBToPixel(255, 255, 255), 245);
    EXPECT_EQ(zCImage2D::RGBToPixel(50, 50, 50), 50);
    EXPECT_EQ(zgfxColors[zGFX_WHITE], 245);             // the table follows the palette
}

TEST_F(zGrafix, ReloadAllRemakesOnlyPicturesOfAnotherFormat)
{
    auto tga = TgaHeader(2, 1, 1, 24, 0);
    tga.insert(tga.end(), {0, 0, 255});
    root.Put("R.TGA", tga);
    zCImage2D p("r.tga");
    log.Clear();
    zCImage2D::ReloadAll();
    // The picture already has the screen's format, so nothing is loaded.
    EXPECT_EQ(log.Count("Loading Gfx"), 0);
    zCImage2D::SetScreenFormat({32, 8, 8, 8, 16, 8, 0});
    zCImage2D::ReloadAll();
    EXPECT_EQ(log.Count("Loading Gfx"), 1);
    // The same object is refilled in place, so pointers to the picture stay usable, but its pixels
    // are now 4 bytes each. Red is shifted by 16 bits and so lands in byte 2.
    EXPECT_EQ(p.GetColorBits(), 32);
    ASSERT_EQ(p.GetByteSize(), 4u);
    EXPECT_EQ(p.GetPixels()[2], 0xFF);                  // red in 8-8-8
}

} // namespace
