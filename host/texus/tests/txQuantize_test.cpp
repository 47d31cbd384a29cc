// ============================================================================
//  txQuantize_test.cpp - texel packings, quantiser quality, NCC table forms
//  and the array conversion into a Glide3dfInfo
// ============================================================================
#include "txTestSupport.h"

using namespace txtest;

namespace {

// Builds the level's first texel from the highest byte down, because the data is little-endian:
// the bytes 34 12 give 0x1234. The result compares directly with the words in the test's table.
uint32_t FirstTexel(const TxMip& m)
{
    const int bytes = txFormatBytesPerTexel(m.format);
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; k--)
        v = v << 8 | m.data[size_t(k)];
    return v;
}

// Quantises a picture to yiq or p8, writes and reads the file back, and
// answers the board's mean error on level 0.
double FileError(const Picture& p, int format)
{
    TxMip argb = ToMip(p);
    // The checks in here are EXPECT, not ASSERT, because ASSERT returns without a value and does
    // not compile in a function that answers a double.
    EXPECT_EQ(txMipMipmap(&argb), 1);
    TxMip texture;
    EXPECT_EQ(txMipQuantize(&texture, argb, format, TX_QUALITY_BEST, nullptr), 1);
    // Name and extension join to q.3df in the test's temporary directory, so a second call in the
    // same test overwrites the first file.
    EXPECT_EQ(txMipWrite(&texture, "q", ".3df", 0), 1);
    const File3df f = Read3dfFile("q.3df");
    EXPECT_TRUE(f.ok);
    // The stored texels are decoded by the test's own reader and BoardDecode, not by
    // txMipDequantize, so a mistake shared by the library's encoder and decoder still shows up as
    // error.
    return MeanError(Level0(f), p);
}

}  // namespace

class TxQuantize : public TexusTest {};

TEST_F(TxQuantize, PacksChannelsWhereGlideExpectsThem)
{
    // The colours pin down where each field sits. In ARGB 8332 alpha 0x12 fills the high byte and
    // full red gives 0xE0 below it. In ARGB 1555 alpha 255 sets the top bit (0x83E0) and alpha 127
    // leaves it clear (0x001F).
    const struct {
        int format;
        RGBA colour;
        uint32_t texel;
    } cases[] = {
        { TX_FMT_RGB_332, { 255, 255, 0, 255 }, 0xFC },
        { TX_FMT_RGB_332, { 0, 0, 255, 255 }, 0x03 },
        { TX_FMT_ALPHA_8, { 1, 2, 3, 0x5A }, 0x5A },
        { TX_FMT_INTENSITY_8, { 100, 100, 100, 255 }, 100 },
        { TX_FMT_ALPHA_INTENSITY_44, { 255, 255, 255, 0 }, 0x0F },
        { TX_FMT_ARGB_8332, { 255, 0, 0, 0x12 }, 0x12E0 },
        { TX_FMT_RGB_565, { 255, 0, 0, 255 }, 0xF800 },
        { TX_FMT_RGB_565, { 0, 255, 255, 0 }, 0x07FF },
        { TX_FMT_ARGB_1555, { 0, 255, 0, 255 }, 0x83E0 },
        { TX_FMT_ARGB_1555, { 0, 0, 255, 127 }, 0x001F },
        { TX_FMT_ARGB_4444, { 255, 0, 0, 255 }, 0xFF00 },
        { TX_FMT_ALPHA_INTENSITY_88, { 64, 64, 64, 0x80 }, 0x8040 },
        { TX_FMT_ARGB_8888, { 1, 2, 3, 4 }, 0x04010203 },
    };
    for (const auto& c : cases) {
        Picture p{ 1, 1, { c.colour } };
        TxMip texture;
        ASSERT_EQ(txMipQuantize(&texture, ToMip(p), c.format, 0, nullptr), 1);
        EXPECT_EQ(FirstTexel(texture), c.texel) << txFormatName(c.format);

        // ... and come back as nearly the same colour.
        TxMip back;
        ASSERT_EQ(txMipDequantize(&back, texture), 1);
        const RGBA got = FromArgb(back.Argb(0, 0, 0));
        // ALPHA_8 keeps no colour, so there is nothing to compare. For the rest, 30 limits the sum
        // of the three channel differences, not each one.
        if (c.format != TX_FMT_ALPHA_8) {
            EXPECT_LE(std::abs(got.r - c.colour.r) + std::abs(got.g - c.colour.g) + std::abs(got.b - c.colour.b), 30)
                << txFormatName(c.format);
        }
    }
}

TEST_F(TxQuantize, NccAndPaletteMeanErrorsStayWithinTheirBounds)
{
    // Bounds: mean error per channel on level 0, as the board shows the texels.
    const double nccBound[] = { 3.0, 1.2, 1.0, 5.5, 14.0 };
    // Both bound tables are indexed by PictureKind, so their entries must stay in the enum's
    // order.
    const double paletteBound[] = { 1.5, 0.4, 0.4, 0.8, 0.8 };
    for (int kind = GRADIENT; kind <= PLASMA; kind++) {
        const Picture p = MakePicture(kind, 128, 128);
        const double ncc = FileError(p, TX_FMT_YIQ_422);
        const double pal = FileError(p, TX_FMT_P_8);
        std::printf("[ quality  ] %-8s  yiq mean error %5.2f (bound %4.1f)   p8 mean error %5.2f (bound %4.1f)\n",
                    PictureName(kind), ncc, nccBound[kind], pal, paletteBound[kind]);
        // The measured errors go into the test report even when they are within bounds, so a slow
        // drift in quality can be seen.
        RecordProperty(std::string(PictureName(kind)) + "_yiq", std::to_string(ncc));
        RecordProperty(std::string(PictureName(kind)) + "_p8", std::to_string(pal));
        EXPECT_LE(ncc, nccBound[kind]) << PictureName(kind);
        EXPECT_LE(pal, paletteBound[kind]) << PictureName(kind);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TxQuantize, PaletteKeepsPicturesOfAtMost256ColoursExactly)
{
    Picture p{ 32, 16, {} };
    // Blue runs from 0 to 255, which alone makes the 256 colours distinct; k = 256 starts the same
    // series again.
    for (int k = 0; k < 512; k++)
        p.px.push_back({ (k % 256) * 37 % 256, (k % 256) * 11 % 256, (k % 256), 255 });   // 256 colours, each twice
    // An error of exactly zero needs each of the 256 colours in the palette. FileError also builds
    // smaller levels, and their averaged colours must not push out a colour of level 0.
    EXPECT_EQ(FileError(p, TX_FMT_P_8), 0.0);
}

TEST_F(TxQuantize, NccTableStaysInTheRangesTheFileKeeps)
{
    // Saturated corners of the colour cube push the offsets to their limits.
    Picture p{ 8, 8, {} };
    // The three low bits of k switch red, green and blue: k = 5 gives (255, 0, 255). With a width
    // of 8, each row holds the eight corners once.
    for (int k = 0; k < 64; k++)
        p.px.push_back({ (k & 1) * 255, (k >> 1 & 1) * 255, (k >> 2 & 1) * 255, 255 });
    TxMip texture;
    ASSERT_EQ(txMipQuantize(&texture, ToMip(p), TX_FMT_YIQ_422, TX_QUALITY_BEST, nullptr), 1);
    for (int k = 0; k < 16; k++) {
        EXPECT_GE(texture.ncc.y[k], 0);
        EXPECT_LE(texture.ncc.y[k], 255);
    }
    for (int r = 0; r < 4; r++)
        for (int ch = 0; ch < 3; ch++) {
            // -256 to 255 is what nine bits in two's complement can hold. A larger offset would
            // wrap when packed and come back with the wrong sign.
            EXPECT_GE(texture.ncc.i[r][ch], -256);
            EXPECT_LE(texture.ncc.i[r][ch], 255);
            EXPECT_GE(texture.ncc.q[r][ch], -256);
            EXPECT_LE(texture.ncc.q[r][ch], 255);
        }
    // What the encoder chose is what the file's packed words show.
    ASSERT_EQ(txMipWrite(&texture, "cube", ".3df", 0), 1);
    const File3df f = Read3dfFile("cube.3df");
    TxMip back;
    ASSERT_EQ(txMipDequantize(&back, texture), 1);
    // Texel k lies at column k % 8 and row k / 8. The comparison has no tolerance, so the
    // library's dequantiser must agree with the packed words down to the clamping.
    for (int k = 0; k < 64; k++)
        EXPECT_EQ(DecodeNcc(f.info.table.nccTable, f.data[size_t(k)]), FromArgb(back.Argb(0, k % 8, k / 8)));
}

TEST_F(TxQuantize, NccTablePacksNineBitRowsIntoGlidesWords)
{
    TxNcc ncc{};
    for (int k = 0; k < 16; k++)
        ncc.y[k] = k + 1;
    // These values test the sign handling: -1 becomes 0x1FF and -256 becomes 0x100. Using the
    // first i row and the last q row also fixes which words they land in, 4 and 11.
    ncc.i[0][0] = -1;
    ncc.i[0][1] = 2;
    ncc.i[0][2] = -256;
    ncc.q[3][0] = 255;
    TxNccTable table;
    txNccToTable(ncc, &table);
    // The lowest index goes into the lowest byte, so y values 1 to 4 read as 0x04030201.
    EXPECT_EQ(table.packed[0], 0x04030201u);
    EXPECT_EQ(table.packed[3], 0x100F0E0Du);
    EXPECT_EQ(table.packed[4], (0x1FFu << 18) | (2u << 9) | 0x100u);
    EXPECT_EQ(table.packed[11], 0xFFu << 18);
    EXPECT_EQ(table.iRGB[0][2], -256);
    TxNcc back;
    txNccFromTable(table, &back);
    // The byte comparison also covers the entries left at zero, so a value unpacked into the wrong
    // row or channel fails here.
    EXPECT_EQ(std::memcmp(&back, &ncc, sizeof(ncc)), 0);
}

// ---------------------------------------------------------------------------

class TxConvertArray : public TexusTest {};

namespace {

// A lightmap: soft light spots over a dim base, as 0xAARRGGBB words.
std::vector<uint32_t> Lightmap(int w, int h)
{
    std::vector<uint32_t> texels;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Both distances are divided by the width, which keeps the spot round in a picture
            // that isn't square.
            const double d = std::hypot(x - w / 3.0, y - h / 2.0) / w;
            // At the centre, where d is 0, the sums are 240, 215 and 120; far away they fall
            // towards 40, 35 and 30.
            const int r = Clamp255(40 + 200 * std::exp(-8 * d * d)), g = Clamp255(35 + 180 * std::exp(-9 * d * d)),
                      b = Clamp255(30 + 90 * std::exp(-12 * d * d));
            texels.push_back(0x7F000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
        }
    return texels;
}

// The record borrows the vector's memory, so the vector must outlive it and not be resized. The
// large LOD comes first in the parameters, but the header takes the small one first.
Glide3dfInfo Record(int format, int w, int h, int largeLod, int smallLod, std::vector<uint8_t>* memory)
{
    Glide3dfInfo info{};
    info.header = { w, h, smallLod, largeLod, txAspectFromSize(w, h), format };
    info.data = memory->data();
    info.memRequired = uint32_t(memory->size());
    return info;
}

}  // namespace

TEST_F(TxConvertArray, ConvertsLightmapsToPalettedAndIntensityTextures)
{
    const std::vector<uint32_t> src = Lightmap(64, 16);

    std::vector<uint8_t> p8(64 * 16);
    Glide3dfInfo info = Record(TX_FMT_P_8, 64, 16, TX_LOD_64, TX_LOD_64, &p8);
    ASSERT_EQ(txConvert(&info, TX_FMT_ARGB_8888, 64, 16, src.data(), 257, nullptr), 1);
    // Follows each index through the returned palette and sums the colour differences. Alpha is
    // left out.
    double error = 0;
    for (size_t k = 0; k < src.size(); k++) {
        const RGBA want = FromArgb(src[k]);
        const RGBA got = FromArgb(info.table.palette[p8[k]]);
        error += std::abs(want.r - got.r) + std::abs(want.g - got.g) + std::abs(want.b - got.b);
    }
    EXPECT_LE(error / (3.0 * double(src.size())), 1.0);

    std::vector<uint8_t> i8(64 * 16);
    info = Record(TX_FMT_INTENSITY_8, 64, 16, TX_LOD_64, TX_LOD_64, &i8);
    ASSERT_EQ(txConvert(&info, TX_FMT_ARGB_8888, 64, 16, src.data(), 257, nullptr), 1);
    for (size_t k = 0; k < src.size(); k++) {
        const RGBA c = FromArgb(src[k]);
        // Integer luma with weights that add up to 1000; the 500 rounds to nearest. For (40, 35,
        // 30) the sum is 35925, plus 500 is 36425, which gives 36.
        EXPECT_EQ(i8[k], (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000) << "texel " << k;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TxConvertArray, FillsEveryLevelTheHeaderAsksForAndTheNccTable)
{
    const std::vector<uint32_t> src = Lightmap(64, 16);
    // One byte per texel for seven levels, 1367 in total. The height stops at 1 while the width
    // still halves, hence 4, 2 and 1 at the end.
    std::vector<uint8_t> memory(64 * 16 + 32 * 8 + 16 * 4 + 8 * 2 + 4 + 2 + 1, 0xEE);
    Glide3dfInfo info = Record(TX_FMT_YIQ_422, 64, 16, TX_LOD_64, TX_LOD_1, &memory);
    ASSERT_EQ(txConvert(&info, TX_FMT_ARGB_8888, 64, 16, src.data(), 0, nullptr), 1);
    // The last texel, 1 x 1, is the whole lightmap's average: no longer the fill byte.
    EXPECT_NE(memory.back(), 0xEE);
    uint8_t nonZeroY = 0;
    // ORing the y values together leaves zero only if the whole y table is zero.
    for (uint8_t y : info.table.nccTable.yRGB)
        nonZeroY |= y;
    EXPECT_NE(nonZeroY, 0);
    // The table exists in unpacked and packed form, and both must be filled from the same values.
    EXPECT_EQ(info.table.nccTable.packed[0] & 0xFF, info.table.nccTable.yRGB[0]);

    // A source twice the size is reduced first.
    const std::vector<uint32_t> big = Lightmap(128, 32);
    // The header still asks for 64x16, so only the source size changes; the check is that the call
    // succeeds.
    ASSERT_EQ(txConvert(&info, TX_FMT_ARGB_8888, 128, 32, big.data(), 0, nullptr), 1);
}

TEST_F(TxConvertArray, RefusesWhatItCannotFill)
{
    const std::vector<uint32_t> src = Lightmap(16, 16);
    // One byte short of the 256 that a 16x16 paletted level needs, so the size check is tested
    // right at its limit.
    std::vector<uint8_t> small(16 * 16 - 1);
    std::vector<uint8_t> room(16 * 16 * 2);
    Glide3dfInfo tooSmall = Record(TX_FMT_P_8, 16, 16, TX_LOD_16, TX_LOD_16, &small);
    Glide3dfInfo ok = Record(TX_FMT_P_8, 16, 16, TX_LOD_16, TX_LOD_16, &room);
    Glide3dfInfo badLod = Record(TX_FMT_P_8, 16, 16, TX_LOD_32, TX_LOD_32, &room);
    Glide3dfInfo reserved = Record(TX_FMT_RSVD1, 16, 16, TX_LOD_16, TX_LOD_16, &room);
    const struct {
        const char* name;
        Glide3dfInfo info;
        int srcFormat, w, h;
        const char* error;
    } cases[] = {
        { "too little memory", tooSmall, TX_FMT_ARGB_8888, 16, 16, "txConvert: Texture memory too small (255 of 256 bytes)." },
        { "source not ARGB 8888", ok, TX_FMT_RGB_565, 16, 16, "txConvert: Unsupported source format 10." },
        { "header size against its LOD", badLod, TX_FMT_ARGB_8888, 16, 16, "txConvert: Bad texture header." },
        { "reserved format", reserved, TX_FMT_ARGB_8888, 16, 16, "txConvert: Unsupported format 6." },
        { "array of another shape", ok, TX_FMT_ARGB_8888, 16, 8, "txConvert: Texels of 16x8 do not fit a texture of 16x16." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages pile up within a test, so without this the second case would also see the first
        // one's error.
        Messages().clear();
        Glide3dfInfo info = c.info;
        EXPECT_EQ(txConvert(&info, c.srcFormat, c.w, c.h, src.data(), 257, nullptr), 0);
        // Comparing whole lists demands exactly one fatal message with exactly this text.
        EXPECT_EQ(Errors(), std::vector<std::string>{ c.error });
    }
}
