// ============================================================================
//  txTga_test.cpp - reading .TGA pictures: every storage form, every lie
// ============================================================================
#include "txTestSupport.h"

using namespace txtest;

namespace {

// Widens 0..31 to 0..255 by repeating the top bits: 4 gives 32 | 1 = 33, and 31 gives 248 | 7 =
// 255. A plain shift would stop at 248, and white would not stay white.
int Expand5(int v) { return (v << 3) | (v >> 2); }

// 5 x 3, colours that 5-bit channels hold exactly, alphas of all kinds.
Picture StoragePicture()
{
    Picture p{ 5, 3, {} };
    // 7, 11 and 5 are odd, so within a channel the 15 values differ, and a swapped row, column or
    // channel is noticed. Alpha is 0 at every third texel and otherwise runs from 53 (k = 1) to
    // 222 (k = 14), on both sides of 128.
    for (int k = 0; k < 15; k++)
        p.px.push_back({ Expand5((k * 7) % 32), Expand5((k * 11 + 3) % 32), Expand5((k * 5 + 9) % 32), k % 3 == 0 ? 0 : 40 + k * 13 });
    return p;
}

// Works on its own copy, so the caller's picture keeps its alphas for the next case. In mode 1 an
// alpha of 105 becomes 0 and 131 becomes 255.
Picture WithAlpha(Picture p, int mode)       // 0 opaque, 1 one bit, 8 as stored
{
    for (RGBA& c : p.px)
        c.a = mode == 0 ? 255 : mode == 1 ? (c.a >= 128 ? 255 : 0) : c.a;
    return p;
}

// The two alpha fields check different outputs: alphaMode the decoded texels, alphaBits the number
// that txChooseFormat uses to pick a format. A reader could get one right and the other wrong.
struct StorageCase {
    const char* name;
    TgaSpec spec;
    int alphaMode;                          // what the decoded alpha must be
    int alphaBits;                          // what the header must announce
};

}  // namespace

class TgaReader : public TexusTest {};

TEST_F(TgaReader, DecodesEveryStorageFormToTheSamePicture)
{
    const Picture pic = StoragePicture();
    // The origin flags change the order of texels in the file, not the picture, so the same (x, y)
    // is compared throughout. The 32-bit form that announces no alpha must decode as opaque
    // although its fourth byte is there.
    const StorageCase cases[] = {
        { "24-bit, bottom origin", Tga(2, 24), 0, 0 },
        { "24-bit, top origin", Tga(2, 24, 0, true), 0, 0 },
        { "24-bit, right to left", Tga(2, 24, 0, false, true), 0, 0 },
        { "32-bit with 8 alpha bits", Tga(2, 32, 8), 8, 8 },
        { "32-bit whose header names no alpha", Tga(2, 32), 0, 0 },
        { "16-bit with the alpha bit", Tga(2, 16, 1, true), 1, 1 },
        { "16-bit without alpha", Tga(2, 16), 0, 0 },
        { "15-bit", Tga(2, 15), 0, 0 },
        { "RLE 24-bit", Tga(10, 24), 0, 0 },
        { "RLE 32-bit, top origin", Tga(10, 32, 8, true), 8, 8 },
        { "RLE 16-bit with the alpha bit", Tga(10, 16, 1), 1, 1 },
    };
    for (const StorageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = MakeTga(pic, c.spec);
        // Fresh objects per case, so a field the reader forgets to set cannot pass with the value
        // of the case before.
        TxMip mip;
        TxSourceInfo info;
        ASSERT_EQ(txReadTGA(file.data(), file.size(), &mip, &info), 1);
        EXPECT_EQ(info.paletted, 0);
        EXPECT_EQ(info.alphaBits, c.alphaBits);
        // Size is asserted before the texels are read, because TxMip::Argb indexes the data
        // without a bounds check and a smaller image would be read past its end.
        ASSERT_EQ(mip.width, 5);
        ASSERT_EQ(mip.height, 3);
        const Picture expected = WithAlpha(pic, c.alphaMode);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 5; x++)
                EXPECT_EQ(FromArgb(mip.Argb(0, x, y)), expected.at(x, y)) << "texel " << x << "," << y;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TgaReader, DecodesColourMappedAndGreyPictures)
{
    // Colour-mapped, 8-bit indices, map starting at index 2, plain and RLE.
    TgaSpec mapped = Tga(1, 8);
    // Stored indices count from 2, so entry 1 is written as 3 and the four entries use 2 to 5.
    mapped.mapFirst = 2;
    mapped.map = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 10, 20, 30, 255 } };
    Picture pic{ 4, 2, {} };
    for (int k = 0; k < 8; k++) {
        const int entry = (k * 3) % 4;
        mapped.index.push_back(entry + 2);
        pic.px.push_back(mapped.map[size_t(entry)]);
    }
    for (int type : { 1, 9 }) {
        mapped.type = type;
        const std::vector<uint8_t> file = MakeTga(pic, mapped);
        TxMip mip;
        TxSourceInfo info;
        ASSERT_EQ(txReadTGA(file.data(), file.size(), &mip, &info), 1) << "type " << type;
        EXPECT_EQ(info.paletted, 1);
        ASSERT_EQ(info.palette.size(), 6u);          // addressed by the stored index
        // Stored index 3 means map entry 3 - 2 = 1. The palette therefore has 2 + 4 = 6 places,
        // the first two without a colour from the file.
        EXPECT_EQ(info.palette[3], ToArgb(mapped.map[1]));
        for (int k = 0; k < 8; k++)
            EXPECT_EQ(FromArgb(mip.Argb(0, k % 4, k / 4)), pic.px[size_t(k)]) << "type " << type << " texel " << k;
    }

    // Grey, plain and RLE.
    Picture grey{ 3, 2, {} };
    // Six different greys from 0 to 200, so a misplaced texel cannot match by chance.
    for (int k = 0; k < 6; k++)
        grey.px.push_back({ k * 40, k * 40, k * 40, 255 });
    for (int type : { 3, 11 }) {
        const std::vector<uint8_t> file = MakeTga(grey, Tga(type, 8, 0, true));
        TxMip mip;
        TxSourceInfo info;
        ASSERT_EQ(txReadTGA(file.data(), file.size(), &mip, &info), 1) << "type " << type;
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(FromArgb(mip.Argb(0, k % 3, k / 3)), grey.px[size_t(k)]);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TgaReader, RefusesBrokenFilesWithAReason)
{
    const Picture pic = StoragePicture();
    const std::vector<uint8_t> good = MakeTga(pic, Tga(2, 24));
    const std::vector<uint8_t> goodRle = MakeTga(pic, Tga(10, 24));
    // A map of two entries with fifteen indices of 1. The last byte of this file is an index,
    // which the out-of-range case below turns into 7.
    TgaSpec mappedSpec = Tga(1, 8);
    mappedSpec.map = { { 1, 2, 3, 255 }, { 4, 5, 6, 255 } };
    mappedSpec.index.assign(15, 1);
    const std::vector<uint8_t> mapped = MakeTga(pic, mappedSpec);

    // Both helpers take the bytes by value and return the changed copy, so the good files stay
    // intact for the other cases. The position is not checked and must lie inside the file.
    auto with = [](std::vector<uint8_t> b, size_t at, uint8_t v) { b[at] = v; return b; };
    auto cut = [](std::vector<uint8_t> b, size_t size) { b.resize(size); return b; };

    // A 4000 x 4000 picture announced in a file of a few bytes: refused before any allocation.
    std::vector<uint8_t> liar = good;
    // Width and height are stored low byte first: 0xA0 + 0x0F * 256 = 4000. That is under the 8192
    // limit, so the size check lets it through and the file length has to give it away.
    liar[12] = 0xA0; liar[13] = 0x0F; liar[14] = 0xA0; liar[15] = 0x0F;
    std::vector<uint8_t> rleLiar = goodRle;
    // Run-length coding makes the length harder to judge, as one packet can cover 128 pixels. Even
    // so, 16,000,000 pixels need at least 125,000 packets, far more than this file can hold.
    rleLiar[12] = 0xA0; rleLiar[13] = 0x0F; rleLiar[14] = 0xA0; rleLiar[15] = 0x0F;

    // An RLE packet of 16 pixels in a 15-pixel picture.
    std::vector<uint8_t> overRun(good.begin(), good.begin() + 18);
    overRun[2] = 10;
    // In 0x8F the high bit marks a run and the low seven bits hold the count less one, so 15 means
    // 16 pixels. One colour of three bytes follows.
    overRun.insert(overRun.end(), { 0x8F, 1, 2, 3 });

    // The cases patch header bytes by position: 1 map type, 2 image type, 7 map entry bits, 12 to
    // 15 size, 16 pixel depth. Setting byte 13 to 0x21 makes the width 5 + 33 * 256 = 8453. The
    // 0x3 in the zero-width message is width 0 by height 3, not a hexadecimal number. Cutting the
    // mapped file to 20 bytes leaves the 18-byte header and two bytes of map.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        { "empty file", {}, "txReadTGA: Truncated header." },
        { "half a header", cut(good, 10), "txReadTGA: Truncated header." },
        { "unknown image type", with(good, 2, 4), "txReadTGA: Unsupported image type 4." },
        { "zero width", with(with(good, 12, 0), 13, 0), "txReadTGA: Bad image size 0x3." },
        { "beyond 8192 texels", with(good, 13, 0x21), "txReadTGA: Bad image size 8453x3." },
        { "12-bit pixels", with(good, 16, 12), "txReadTGA: Unsupported pixel depth 12." },
        { "mapped without a map", with(mapped, 1, 0), "txReadTGA: Bad colour map." },
        { "20-bit map entries", with(mapped, 7, 20), "txReadTGA: Bad colour map." },
        { "map type 2", with(good, 1, 2), "txReadTGA: Bad colour map." },
        { "map cut short", cut(mapped, 20), "txReadTGA: Unexpected end of file." },
        { "pixels cut short", cut(good, good.size() - 1), "txReadTGA: Unexpected end of file." },
        { "RLE cut inside a packet", cut(goodRle, goodRle.size() - 1), "txReadTGA: Unexpected end of file." },
        { "RLE run past the end", overRun, "txReadTGA: RLE packet runs past the end of the image." },
        { "index beyond the map", with(mapped, mapped.size() - 1, 7), "txReadTGA: Colour index 7 outside the colour map." },
        { "huge size, few bytes", liar, "txReadTGA: Unexpected end of file." },
        { "huge RLE size, few bytes", rleLiar, "txReadTGA: Unexpected end of file." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Messages().clear();
        TxMip mip;
        TxSourceInfo info;
        // For the empty file data() may be null, so the reader has to test the size before it
        // touches a byte.
        EXPECT_EQ(txReadTGA(c.bytes.data(), c.bytes.size(), &mip, &info), 0);
        EXPECT_EQ(Errors(), std::vector<std::string>{ c.error });
    }
}
