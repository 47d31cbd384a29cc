// ============================================================================
//  zGlideTextureTests.cpp - texture memory sizes, formats and tables,
//  downloads, level selection and the second texture unit
// ============================================================================
#include "zGlideTestSupport.h"

#include <algorithm>
#include <cstring>

namespace {

// Texels of one level: the longer side 256 >> lod, the shorter one divided
// by the aspect ratio, never below one.
void Dims(int lod, int aspect, int& w, int& h)
{
    // The rows follow the aspect codes 0 to 6, from 8 to 1 down to 1 to 8. With lod 5 and aspect 0
    // the side is 8, giving 8 x 1. With lod 7 it is 2, and the height 2 * 1 / 8 comes out as 0,
    // which the outer max lifts to 1.
    const int ratio[7][2] = {{8, 1}, {4, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 4}, {1, 8}};
    const int side = 256 >> lod;
    w = std::max(1, side * ratio[aspect][0] / std::max(ratio[aspect][0], ratio[aspect][1]));
    h = std::max(1, side * ratio[aspect][1] / std::max(ratio[aspect][0], ratio[aspect][1]));
}

// A quad from (x, y) to (x + size, y + size) mapping s and t 0..256.
void Quad(float x, float y, float size, float oow = 1.0f)
{
    // The texture range stays at 0 to 256 whatever the size, so the size alone sets the texel to
    // pixel ratio. A quad of size 8 over an 8 x 8 texture shows one texel per pixel, which lets
    // the tests compare whole blocks of pixels with the source data.
    const GrVertex v[4] = {Vtx(x, y, 255, 255, 255, 255, oow, 0, 0), Vtx(x + size, y, 255, 255, 255, 255, oow, 256, 0),
                           Vtx(x + size, y + size, 255, 255, 255, 255, oow, 256, 256),
                           Vtx(x, y + size, 255, 255, 255, 255, oow, 0, 256)};
    grDrawPolygonVertexList(4, v);
}

// Puts the texel on the screen unchanged: the colour unit takes the texture as its other input and
// scales it by one, and the texture unit passes its own texel through. Point sampling and clamping
// keep neighbouring texels out of the result, so exact comparisons hold.
void Decal()
{
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_NONE,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_FUNCTION_LOCAL,
                 GR_COMBINE_FACTOR_NONE, FXFALSE, FXFALSE);
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
}

// Fills the table in both its forms, the separate yRGB, iRGB and qRGB fields and the packed words,
// from the same numbers. A caller that changes one form afterwards, as the second table test does,
// has two forms that no longer agree.
GuNccTable TestNcc()
{
    GuNccTable t;
    std::memset(&t, 0, sizeof(t));
    // Sixteen even steps over the full range: entry 0 is 0 and entry 15 is 15 * 17 = 255.
    for (int i = 0; i < 16; ++i)
        t.yRGB[i] = (FxU8)(i * 17);
    const int iq[2][4][3] = {{{-60, 20, 100}, {40, -30, -90}, {0, 70, -20}, {-255, 255, 12}},
                             {{30, -40, 50}, {-70, 10, 80}, {90, -90, 0}, {5, -5, 200}}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            t.iRGB[r][c] = (FxI16)iq[0][r][c];
            t.qRGB[r][c] = (FxI16)iq[1][r][c];
        }
    // The first four words take four luminance bytes each, lowest entry in the lowest byte. Word 0
    // holds 0, 17, 34 and 51 and so reads 0x33221100.
    for (int i = 0; i < 4; ++i)
        t.packed_data[i] = (FxU32)t.yRGB[4 * i] | ((FxU32)t.yRGB[4 * i + 1] << 8) | ((FxU32)t.yRGB[4 * i + 2] << 16) |
                           ((FxU32)t.yRGB[4 * i + 3] << 24);
    // The next eight words take three signed 9 bit numbers each, the first at bit 18, the second
    // at bit 9, the third at bit 0. The mask keeps the two's complement form: -60 becomes 0x1C4.
    // Without it the sign bits would run into the fields above.
    for (int r = 0; r < 4; ++r) {
        t.packed_data[4 + r] = ((FxU32)(t.iRGB[r][0] & 0x1FF) << 18) | ((FxU32)(t.iRGB[r][1] & 0x1FF) << 9) |
                               (FxU32)(t.iRGB[r][2] & 0x1FF);
        t.packed_data[8 + r] = ((FxU32)(t.qRGB[r][0] & 0x1FF) << 18) | ((FxU32)(t.qRGB[r][1] & 0x1FF) << 9) |
                               (FxU32)(t.qRGB[r][2] & 0x1FF);
    }
    return t;
}

// The factors 7 and 13 are odd, so red and blue run through 256 different values, as green does.
// Entry 3 is 0xAB15FC27. The top byte is set although the reference decoder takes entries as
// 0x00RRGGBB, so a decoder that let it reach the colour or alpha would fail the comparison.
GuTexPalette TestPalette()
{
    GuTexPalette p;
    for (int i = 0; i < 256; ++i)
        p.data[i] = ((FxU32)(i * 7 & 255) << 16) | ((FxU32)(255 - i) << 8) | (FxU32)(i * 13 & 255) | 0xAB000000u;
    return p;
}

} // namespace

TEST(GlideTexMemory, CalcMemRequiredSumsTheLevelsRoundedToEightBytes)
{
    // A higher lod number means a smaller level, so the small end of the range starts at the large
    // one and a single level counts as a range too.
    for (int format = 0; format <= 15; ++format)
        for (int aspect = 0; aspect <= 6; ++aspect)
            for (int large = 0; large <= 8; ++large)
                for (int small = large; small <= 8; ++small) {
                    // The plain byte sum of the levels is rounded up once at the end, not level by
                    // level. Codes from 8 upwards take two bytes per texel, those below take one.
                    FxU32 bytes = 0;
                    for (int l = large; l <= small; ++l) {
                        int w, h;
                        Dims(l, aspect, w, h);
                        bytes += (FxU32)(w * h * (format >= 8 ? 2 : 1));
                    }
                    ASSERT_EQ(grTexCalcMemRequired(small, large, aspect, format), (bytes + 7) / 8 * 8)
                        << "format " << format << " aspect " << aspect << " lods " << large << ".." << small;
                }
    // Nine square levels hold 87381 texels, at two bytes 174762, rounded up to 174768. The 8 to 1
    // chain below holds 10927 one byte texels because its last three levels stay one texel high,
    // and rounds to 10928.
    EXPECT_EQ(grTexCalcMemRequired(GR_LOD_1, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565), 174768u);
    EXPECT_EQ(grTexCalcMemRequired(GR_LOD_1, GR_LOD_256, GR_ASPECT_8x1, GR_TEXFMT_P_8), 10928u);
    EXPECT_EQ(grTexCalcMemRequired(GR_LOD_1, GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_INTENSITY_8), 8u);
    EXPECT_EQ(grTexCalcMemRequired(GR_LOD_1, GR_LOD_256, 9, GR_TEXFMT_RGB_565), 0u);     // no such aspect

    GrTexInfo info{GR_LOD_1, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
    // With both masks the answer equals the plain request. The even levels hold 69905 texels,
    // 139810 bytes before rounding, and the odd ones 17476 texels, whose 34952 bytes are a
    // multiple of eight already.
    EXPECT_EQ(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_BOTH, &info), 174768u);
    EXPECT_EQ(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_EVEN, &info), 139816u);   // levels 256, 64, 16, 4, 1
    EXPECT_EQ(grTexTextureMemRequired(GR_MIPMAPLEVELMASK_ODD, &info), 34952u);          // 128, 32, 8, 2
}

// The fixture's board has one texture unit, so asking for the second unit's range must give 0 and
// leave a report instead of an address.
TEST_F(GlideTest, TextureMemoryRangeFollowsTheBoard)
{
    EXPECT_EQ(grTexMinAddress(GR_TMU0), 0u);
    EXPECT_EQ(grTexMaxAddress(GR_TMU0), 2u << 20);
    EXPECT_EQ(grTexMaxAddress(GR_TMU1), 0u);
    EXPECT_TRUE(Reported("no texture unit 1"));
}

// Every format code through the texture path: colour and alpha as published.
TEST_F(GlideTest, EveryTextureFormatDecodesAsPublished)
{
    Decal();
    // The tables go in before the loop because the table based formats depend on them, while the
    // other formats ignore them. The same ncc and palette objects serve the reference decoder
    // below, so both sides work from equal input.
    const GuNccTable ncc = TestNcc();
    const GuTexPalette palette = TestPalette();
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_NCC0, (void*)&ncc);
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, (void*)&palette);
    grTexNCCTable(GR_TMU0, GR_NCCTABLE_NCC0);
    for (int format = 0; format <= 14; ++format) {
        std::vector<FxU8> data;
        for (int i = 0; i < 64; ++i) {
            // Both multipliers are odd, so the 64 texels get 64 different values spread over the
            // format's range. The 16 bit ones are stored low byte first, and the expectation below
            // puts them together in the same order.
            const unsigned v = format >= 8 ? (i * 40503u + 12345u) & 0xFFFF : (i * 37u + 11u) & 0xFF;
            data.push_back((FxU8)v);
            if (format >= 8)
                data.push_back((FxU8)(v >> 8));
        }
        GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, format, data.data()};
        grTexDownloadMipMap(GR_TMU0, 256, GR_MIPMAPLEVELMASK_BOTH, &info);
        grTexSource(GR_TMU0, 256, GR_MIPMAPLEVELMASK_BOTH, &info);
        std::vector<uint16_t> wantColor, wantAlpha;
        for (int i = 0; i < 64; ++i) {
            const int v = format >= 8 ? data[2 * i] | (data[2 * i + 1] << 8) : data[i];
            const uint32_t t = RefDecodeTexel(format, v, palette.data, &ncc);
            wantColor.push_back(Rgb565((t >> 16) & 255, (t >> 8) & 255, t & 255));
            // The expected grey is the constant's 255 scaled by the texel's alpha. Adding the top
            // bit stretches 0..255 to 0..256, so alpha 255 gives (255 * 256) >> 8 = 255 and full
            // alpha loses nothing; alpha 128 gives (255 * 129) >> 8 = 128.
            const int a = t >> 24, e = (255 * (a + (a >> 7))) >> 8;
            wantAlpha.push_back(Rgb565(e, e, e));
        }
        // Needed again in each round, because the alpha pass below leaves the colour unit scaling
        // the constant colour.
        Decal();
        Quad(0, 0, 8);
        EXPECT_EQ(Read(0, 0, 8, 8), wantColor) << "format " << format;
        // Alpha is made visible by using it as the factor on the constant colour, which is white
        // by default. The quad goes beside the first one, so the two results do not overlap.
        grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_TEXTURE_ALPHA, GR_COMBINE_LOCAL_NONE,
                       GR_COMBINE_OTHER_CONSTANT, FXFALSE);
        Quad(8, 0, 8);
        EXPECT_EQ(Read(8, 0, 8, 8), wantAlpha) << "alpha of format " << format;
    }
}

TEST_F(GlideTest, SecondNccTableAndPartialPaletteTakeEffect)
{
    Decal();
    GuNccTable a = TestNcc(), b = TestNcc();
    // Only the packed luminance words of the second table change, to 0x10101010, 0x20202020 and so
    // on. The chroma words stay equal in both tables, so a different result comes from the
    // luminance of the selected table.
    for (int i = 0; i < 4; ++i)
        b.packed_data[i] = 0x10101010u * (FxU32)(i + 1);
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_NCC0, &a);
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_NCC1, &b);
    // A texture of one texel gives the quad a single colour wherever it is sampled, so reading one
    // pixel is enough.
    const FxU8 texels[1] = {0x25};
    GrTexInfo info{GR_LOD_1, GR_LOD_1, GR_ASPECT_1x1, GR_TEXFMT_YIQ_422, (void*)texels};
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexNCCTable(GR_TMU0, GR_NCCTABLE_NCC1);
    Quad(0, 0, 2);
    const uint32_t want1 = RefDecodeTexel(GR_TEXFMT_YIQ_422, 0x25, nullptr, &b);
    EXPECT_EQ(Read(0, 0, 1, 1)[0], Rgb565((want1 >> 16) & 255, (want1 >> 8) & 255, want1 & 255));
    // The table changes while the texel in memory stays as it was. The draw must therefore decode
    // it again with the newly selected table and not reuse the result of the previous quad.
    grTexNCCTable(GR_TMU0, GR_NCCTABLE_NCC0);
    Quad(0, 0, 2);
    const uint32_t want0 = RefDecodeTexel(GR_TEXFMT_YIQ_422, 0x25, nullptr, &a);
    EXPECT_EQ(Read(0, 0, 1, 1)[0], Rgb565((want0 >> 16) & 255, (want0 >> 8) & 255, want0 & 255));

    GuTexPalette p = TestPalette(), q;
    grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, &p);
    for (FxU32& e : q.data)
        e = 0x0000FF00;                                  // green everywhere
    grTexDownloadTablePartial(GR_TMU0, GR_TEXTABLE_PALETTE, &q, 3, 3);   // only entry 3 turns green
    // Level 4 with a 4 to 1 aspect is four texels wide and one high. Across four pixels s advances
    // by one texel per pixel, and with a single row and clamping the t values cannot reach another
    // row. Indices 2 and 4 enclose the replaced entry 3, so a range that is off by one on either
    // side shows.
    const FxU8 idx[4] = {2, 3, 4, 3};
    GrTexInfo pinfo{GR_LOD_4, GR_LOD_4, GR_ASPECT_4x1, GR_TEXFMT_P_8, (void*)idx};
    grTexDownloadMipMap(GR_TMU0, 64, GR_MIPMAPLEVELMASK_BOTH, &pinfo);
    grTexSource(GR_TMU0, 64, GR_MIPMAPLEVELMASK_BOTH, &pinfo);
    const GrVertex v[4] = {Vtx(0, 0, 255, 255, 255, 255, 1, 0, 0), Vtx(4, 0, 255, 255, 255, 255, 1, 256, 0),
                           Vtx(4, 1, 255, 255, 255, 255, 1, 256, 128), Vtx(0, 1, 255, 255, 255, 255, 1, 0, 128)};
    grDrawPolygonVertexList(4, v);
    const uint32_t e2 = p.data[2], e4 = p.data[4];
    EXPECT_EQ(Read(0, 0, 4, 1), (std::vector<uint16_t>{Rgb565((e2 >> 16) & 255, (e2 >> 8) & 255, e2 & 255),
                                                        Rgb565(0, 255, 0),
                                                        Rgb565((e4 >> 16) & 255, (e4 >> 8) & 255, e4 & 255),
                                                        Rgb565(0, 255, 0)}));
}

TEST_F(GlideTest, LevelOfDetailFollowsTheScreenSizeAndTheBias)
{
    Decal();
    grTexMipMapMode(GR_TMU0, GR_MIPMAP_NEAREST, FXFALSE);
    // The colours expected of the generated mip-map, indexed by lod number: entry 0 for the 256
    // level, entry 8 for the 1 x 1 level.
    const FxU16 colors[9] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F, 0x07FF, 0xFFFF, 0x8410, 0x0000};
    GrTexInfo info{GR_LOD_1, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, guTexCreateColorMipMap()};
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    // The expected level is log2(256 / size) plus the bias, rounded down and held within 0..8.
    // Size 64 gives 2, and with a bias of -0.5 it gives 1.5 and so level 1. Size 200 gives about
    // 0.36 and so level 0. Size 2 with 7.75 gives 14.75, which ends at level 8.
    struct {
        float size, bias;
        int   level;
    } cases[] = {{128, 0, 1}, {64, 0, 2}, {32, 0, 3}, {16, 0, 4}, {4, 0, 6}, {64, 1.0f, 3}, {64, -0.5f, 1},
                 {200, 0, 0}, {2, 7.75f, 8}};
    for (const auto& c : cases) {
        grTexLodBiasValue(GR_TMU0, c.bias);
        Clear();
        Quad(20, 20, c.size);
        EXPECT_EQ(Read(20 + (int)c.size / 2, 20 + (int)c.size / 2, 1, 1)[0], colors[c.level])
            << "size " << c.size << " bias " << c.bias;
    }
    // mip-mapping off keeps the largest level
    grTexMipMapMode(GR_TMU0, GR_MIPMAP_DISABLE, FXFALSE);
    // The last case left a bias of 7.75 behind. A quad of size 16 would take level 4 with
    // mip-mapping on, so finding the colour of level 0 shows that the mode was obeyed.
    grTexLodBiasValue(GR_TMU0, 0);
    Quad(20, 20, 16);
    EXPECT_EQ(Read(28, 28, 1, 1)[0], colors[0]);
}

TEST_F(GlideTest, DownloadsByLevelPartAndWholeFillTheSameMemory)
{
    Decal();
    // Holds the levels back to back, 64 + 16 + 4 + 1 = 85 texels, the layout a whole download
    // reads. The side enters the formula so that texels at equal positions differ between levels.
    std::vector<uint16_t> chain;
    for (int side = 8; side >= 1; side /= 2)
        for (int i = 0; i < side * side; ++i)
            chain.push_back((uint16_t)(0x1234 + i * 0x0731 + side * 0x1111));
    GrTexInfo info{GR_LOD_1, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, chain.data()};
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    Quad(0, 0, 8);
    const std::vector<uint16_t> whole = Read(0, 0, 8, 8);

    // the same levels one by one at another address, the largest in two parts
    const FxU32 start = 1024;
    // Counts texels, not bytes: the levels begin at 0, 64, 80 and 84. It must advance for the
    // level sent in parts as well, or the later levels would read from the wrong place.
    size_t offset = 0;
    for (int lod = GR_LOD_8; lod <= GR_LOD_1; ++lod) {
        const int side = 256 >> lod;
        if (lod == GR_LOD_8) {
            // The row limits are inclusive, 0 to 2 and then 3 to 7, together the eight rows. Both
            // calls pass the start of the level, so the second has to find row 3 by itself;
            // reading from the pointer directly would put row 0 there.
            grTexDownloadMipMapLevelPartial(GR_TMU0, start, lod, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                                            GR_MIPMAPLEVELMASK_BOTH, chain.data(), 0, 2);
            grTexDownloadMipMapLevelPartial(GR_TMU0, start, lod, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                                            GR_MIPMAPLEVELMASK_BOTH, chain.data(), 3, 7);
        } else
            grTexDownloadMipMapLevel(GR_TMU0, start, lod, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                                     GR_MIPMAPLEVELMASK_BOTH, chain.data() + offset);
        offset += (size_t)side * side;
    }
    grTexSource(GR_TMU0, start, GR_MIPMAPLEVELMASK_BOTH, &info);
    Clear();
    Quad(0, 0, 8);
    EXPECT_EQ(Read(0, 0, 8, 8), whole);
    // The first comparison shows only that both ways agree; this one ties them to the source data.
    // Expanding a texel and packing it again gives the same 16 bits, since packing drops the
    // replicated low bits.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(whole[(size_t)i], Rgb565(((Expand565(chain[(size_t)i]) >> 16) & 255),
                                           (Expand565(chain[(size_t)i]) >> 8) & 255, Expand565(chain[(size_t)i]) & 255));

    // a later download over the same memory shows at once
    std::vector<uint16_t> red(64, 0xF800);
    // This address has already been drawn from and grTexSource is not called again, so a decoded
    // copy kept from the earlier quad has to be renewed by the download itself.
    grTexDownloadMipMapLevel(GR_TMU0, start, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                             GR_MIPMAPLEVELMASK_BOTH, red.data());
    Quad(0, 0, 8);
    EXPECT_EQ(Read(0, 0, 8, 8), std::vector<uint16_t>(64, 0xF800));
}

TEST_F(GlideTest, TextureWithoutDataOrOutsideMemoryDrawsBlackAndIsReported)
{
    Decal();
    GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
    // The description is valid but nothing was ever written there. The white clear makes a quad
    // that was skipped tell apart from one drawn in black.
    grTexSource(GR_TMU0, 512, GR_MIPMAPLEVELMASK_BOTH, &info);     // never downloaded
    Clear(0xFFFF);
    Quad(0, 0, 8);
    EXPECT_EQ(Read(0, 0, 8, 8), std::vector<uint16_t>(64, 0));
    // The 8 x 8 level needs 128 bytes and 16 are left. The next address goes further: adding 128
    // to it in 32 bits wraps round to 112, which would look like a good end address. These draws
    // have no pixel check; they have to come back without touching memory outside the range.
    grTexSource(GR_TMU0, (2u << 20) - 16, GR_MIPMAPLEVELMASK_BOTH, &info);   // runs past the end
    Quad(0, 0, 8);
    grTexSource(GR_TMU0, 0xFFFFFFF0u, GR_MIPMAPLEVELMASK_BOTH, &info);
    Quad(0, 0, 8);
    std::vector<uint16_t> data(64, 0xFFFF);
    info.data = data.data();
    grTexDownloadMipMap(GR_TMU0, (2u << 20) - 16, GR_MIPMAPLEVELMASK_BOTH, &info);
    EXPECT_TRUE(Reported("past the end of texture memory"));
    // Aspect codes end at 6, so 12 would index past a table of ratios. Both the source and the
    // download call have to refuse it, and a null description has to be survived in the same way.
    GrTexInfo bad{GR_LOD_1, GR_LOD_256, 12, GR_TEXFMT_RGB_565, data.data()};
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &bad);
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &bad);
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, nullptr);
    EXPECT_TRUE(Reported("bad texture description"));
}

TEST_F(GlideTest, MultibaseAddressesPlaceLevelsApart)
{
    Decal();
    grTexMipMapMode(GR_TMU0, GR_MIPMAP_NEAREST, FXFALSE);
    const std::vector<uint16_t> level64(64 * 64, 0x07E0), level32(32 * 32, 0x001F);
    GrTexInfo info{GR_LOD_32, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, nullptr};
    // Each level is sent as a texture of its own, with the same lod as level and as largest level,
    // so the address given is exactly where it lands. The smaller level lies below the larger one,
    // which a single base address with levels in sequence could not describe.
    grTexDownloadMipMapLevel(GR_TMU0, 100000, GR_LOD_64, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                             GR_MIPMAPLEVELMASK_BOTH, (void*)level64.data());
    grTexDownloadMipMapLevel(GR_TMU0, 40000, GR_LOD_32, GR_LOD_32, GR_ASPECT_1x1, GR_TEXFMT_RGB_565,
                             GR_MIPMAPLEVELMASK_BOTH, (void*)level32.data());
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexMultibase(GR_TMU0, FXTRUE);
    grTexMultibaseAddress(GR_TMU0, GR_TEXBASE_64, 100000, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexMultibaseAddress(GR_TMU0, GR_TEXBASE_32_TO_1, 40000, GR_MIPMAPLEVELMASK_BOTH, &info);
    // A quad of 64 pixels selects lod 2, the 64 level, and one of 32 pixels lod 3. Each is thus
    // fetched through a different base address.
    Quad(0, 0, 64);
    EXPECT_EQ(Read(32, 32, 1, 1)[0], 0x07E0);
    Quad(100, 0, 32);
    EXPECT_EQ(Read(116, 16, 1, 1)[0], 0x001F);
}

// Works without the fixture, since it needs a board with two texture units. It has to set up the
// threads, the board and the window itself and to turn off dithering, which is on by default and
// would alter the compared colours.
TEST(GlideTwoUnits, SecondUnitFeedsTheFirst)
{
    hostGlideReset();
    hostGlideSetThreads(1);
    ASSERT_TRUE(hostGlideSetBoard("voodoo2"));
    grGlideInit();
    ASSERT_TRUE(grSstWinOpen(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1));
    grDitherMode(GR_DITHER_DISABLE);
    const std::vector<uint16_t> red(64, 0xF800), green(64, 0x07E0);
    GrTexInfo info{GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, (void*)red.data()};
    grTexDownloadMipMap(GR_TMU1, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU1, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    // The description is shared and only its data pointer changes. Both textures sit at address 0,
    // which is no clash because each unit has its own memory.
    info.data = (void*)green.data();
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexCombineFunction(GR_TMU1, GR_TEXTURECOMBINE_DECAL);
    grTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_ADD);        // TMU0's texel plus TMU1's
    guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
    Quad(0, 0, 8);
    uint16_t px = 0;
    grLfbReadRegion(GR_BUFFER_BACKBUFFER, 4, 4, 1, 1, 2, &px);
    EXPECT_EQ(px, 0xFFE0);       // yellow
    // With decal the first unit passes its own texel and no longer reads the second, so red drops
    // out although the second unit is still set up.
    grTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
    Quad(0, 0, 8);
    grLfbReadRegion(GR_BUFFER_BACKBUFFER, 4, 4, 1, 1, 2, &px);
    EXPECT_EQ(px, 0x07E0);
    grGlideShutdown();
    // The board object is shared by the whole program, so the two unit board must not remain for
    // the tests that follow.
    hostGlideReset();
}

// Follows one handle through its life: memory is reserved, filled, selected and drawn from, then
// the manager is filled up and reset. The order matters, because the free space seen at the start
// is the measure for both the later amounts.
TEST_F(GlideTest, GuTextureManagerAllocatesDownloadsAndSelects)
{
    const FxU32 avail = guTexMemQueryAvail(GR_TMU0);
    EXPECT_EQ(avail, 2u << 20);
    const GrMipMapId_t id = guTexAllocateMemory(GR_TMU0, GR_MIPMAPLEVELMASK_BOTH, 8, 8, GR_TEXFMT_RGB_565,
                                                GR_MIPMAP_DISABLE, GR_LOD_8, GR_LOD_8, GR_ASPECT_1x1,
                                                GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP,
                                                GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED, 0.f,
                                                FXFALSE);
    ASSERT_NE(id, GR_NULL_MIPMAP_HANDLE);
    // 8 x 8 texels of two bytes are 128 bytes, already a multiple of eight, so no padding is
    // added.
    EXPECT_EQ(guTexMemQueryAvail(GR_TMU0), avail - 128);
    const std::vector<uint16_t> blue(64, 0x001F);
    guTexDownloadMipMap(id, blue.data(), nullptr);
    guTexSource(id);
    EXPECT_EQ(guTexGetCurrentMipMap(GR_TMU0), id);
    ASSERT_NE(guTexGetMipMapInfo(id), nullptr);
    EXPECT_EQ(guTexGetMipMapInfo(id)->format, GR_TEXFMT_RGB_565);
    guColorCombineFunction(GR_COLORCOMBINE_DECAL_TEXTURE);
    guTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
    Quad(0, 0, 8);
    EXPECT_EQ(Read(3, 3, 1, 1)[0], 0x001F);
    EXPECT_EQ(guTexAllocateMemory(GR_TMU0, GR_MIPMAPLEVELMASK_BOTH, 256, 256, GR_TEXFMT_RGB_565, GR_MIPMAP_NEAREST,
                                  GR_LOD_1, GR_LOD_256, GR_ASPECT_1x1, 0, 0, 0, 0, 0.f, FXFALSE) == GR_NULL_MIPMAP_HANDLE,
              false);
    // A full chain takes 174768 bytes and one was reserved just above. Ten more fit next to it and
    // the small texture, so the loop runs into the limit well before it ends.
    for (int i = 0; i < 20; ++i)        // 2 MB hold eleven full 256 x 256 chains
        guTexAllocateMemory(GR_TMU0, GR_MIPMAPLEVELMASK_BOTH, 256, 256, GR_TEXFMT_RGB_565, GR_MIPMAP_NEAREST, GR_LOD_1,
                            GR_LOD_256, GR_ASPECT_1x1, 0, 0, 0, 0, 0.f, FXFALSE);
    EXPECT_TRUE(Reported("texture memory full"));
    // The reset gives back the memory and also drops the handles: the first id, valid until now,
    // no longer leads to any information.
    guTexMemReset();
    EXPECT_EQ(guTexMemQueryAvail(GR_TMU0), avail);
    EXPECT_EQ(guTexGetMipMapInfo(id), nullptr);
}

// s and t run 0..256 over the longer side and over the shorter side's share
// of it: a texture drawn at one texel per pixel shows each texel once.
TEST_F(GlideTest, EveryAspectRatioMapsItsTexelsOneToOne)
{
    Decal();
    for (int aspect = GR_ASPECT_8x1; aspect <= GR_ASPECT_1x8; ++aspect) {
        int w, h;
        Dims(GR_LOD_16, aspect, w, h);          // 16 texels on the longer side
        std::vector<uint16_t> texels((size_t)w * h);
        // The odd factor 0x0801 gives up to 256 texels different values, so a swapped or repeated
        // texel shows in the comparison.
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = (uint16_t)(0x0801 * (i + 1) + aspect);
        GrTexInfo info{GR_LOD_16, GR_LOD_16, aspect, GR_TEXFMT_RGB_565, texels.data()};
        grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
        grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
        // The texture range shrinks with the shorter side. At 8 to 1 the level is 16 x 2, so s
        // runs to 256 and t to 32, which is 16 units per texel on both axes.
        const float sMax = 256.f * w / 16, tMax = 256.f * h / 16;
        const GrVertex v[4] = {Vtx(0, 0, 255, 255, 255, 255, 1, 0, 0), Vtx((float)w, 0, 255, 255, 255, 255, 1, sMax, 0),
                               Vtx((float)w, (float)h, 255, 255, 255, 255, 1, sMax, tMax),
                               Vtx(0, (float)h, 255, 255, 255, 255, 1, 0, tMax)};
        Clear();
        grDrawPolygonVertexList(4, v);
        EXPECT_EQ(Read(0, 0, w, h), texels) << "aspect " << aspect;
    }
}
