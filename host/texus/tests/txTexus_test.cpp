// ============================================================================
//  txTexus_test.cpp - the command-line conversion the renderer runs:
//  format choice, round trips through .3DF files, fitting, names and errors
// ============================================================================
#include "txTestSupport.h"

using namespace txtest;

namespace {

// A 16 x 16 picture; `key` puts one chroma-key texel in it.
Picture Source(bool key)
{
    // Since 37 is odd, k * 37 % 256 takes each of the 256 alpha values once (k = 7 gives 259 % 256
    // = 3). Both sides of the one-bit threshold at 128 are covered, and an alpha that lands on the
    // wrong texel shows.
    Picture p = MakePicture(BRICKS, 16, 16);
    for (size_t k = 0; k < p.px.size(); k++)
        p.px[k].a = int(k * 37 % 256);
    // The round-trip test looks for this texel at (5, 9) again, so the two places must change
    // together.
    if (key)
        p.at(5, 9) = { 0, 255, 255, 255 };
    return p;
}

// A colour-mapped version of a picture with few colours.
TgaSpec Mapped(const Picture& p)
{
    // Collects the map in order of first appearance and stores, for a texel, the position of its
    // colour. Alpha is set to 255 before the search, so texels that differ only in alpha share an
    // entry. Indices are 8 bits wide, so the picture must not have more than 256 different
    // colours.
    TgaSpec spec = Tga(1, 8);
    for (const RGBA& c : p.px) {
        const RGBA opaque{ c.r, c.g, c.b, 255 };
        auto it = std::find(spec.map.begin(), spec.map.end(), opaque);
        // insert() returns an iterator to the new entry, which keeps the subtraction below valid
        // even when the vector has moved its storage.
        if (it == spec.map.end())
            it = spec.map.insert(spec.map.end(), opaque);
        spec.index.push_back(int(it - spec.map.begin()));
    }
    return spec;
}

Picture FewColours(bool key)
{
    Picture p{ 16, 16, {} };
    const RGBA colours[] = { { 200, 30, 30, 255 }, { 30, 200, 30, 255 }, { 30, 30, 200, 255 }, { 90, 90, 90, 255 } };
    // The colour changes every three texels, and k / 16 shifts the pattern by one more step per
    // row: k = 3 gives colour 1, k = 16 gives 5 + 1 = 6 and so colour 2. Four colours fit a
    // palette without loss, which lets the p8 case demand zero error.
    for (int k = 0; k < 256; k++)
        p.px.push_back(colours[(k / 3 + k / 16) % 4]);
    if (key)
        p.at(2, 3) = { 0, 255, 255, 255 };
    return p;
}

}  // namespace

class TexusCommandLine : public TexusTest {};

TEST_F(TexusCommandLine, ChoosesTheFormatFromTheSourceFirst)
{
    // The rows pin the order of precedence in txChooseFormat: key, then palette, then alpha bits,
    // then the request. Rows with two properties set, such as paletted with 8 alpha bits, are the
    // ones that fail if two of its tests are swapped.
    const struct {
        int paletted, alphaBits, key, requested, chosen;
    } table[] = {
        { 0, 0, 0, TX_FMT_YIQ_422, TX_FMT_YIQ_422 },      // nothing special: as requested
        { 0, 0, 0, TX_FMT_RGB_565, TX_FMT_RGB_565 },
        { 1, 0, 0, TX_FMT_YIQ_422, TX_FMT_P_8 },          // colour-mapped
        { 1, 8, 0, TX_FMT_RGB_565, TX_FMT_P_8 },          // ... even with alpha
        { 0, 1, 0, TX_FMT_YIQ_422, TX_FMT_ARGB_1555 },    // one alpha bit
        { 0, 8, 0, TX_FMT_RGB_565, TX_FMT_AYIQ_8422 },    // wider alpha
        { 0, 4, 0, TX_FMT_YIQ_422, TX_FMT_AYIQ_8422 },
        { 0, 0, 1, TX_FMT_YIQ_422, TX_FMT_RGB_565 },      // a chroma-key texel beats everything
        { 1, 0, 1, TX_FMT_YIQ_422, TX_FMT_RGB_565 },
        { 0, 1, 1, TX_FMT_YIQ_422, TX_FMT_RGB_565 },
        { 0, 8, 1, TX_FMT_YIQ_422, TX_FMT_RGB_565 },
    };
    for (const auto& t : table)
        EXPECT_EQ(txChooseFormat(t.paletted, t.alphaBits, t.key, t.requested), t.chosen)
            << "paletted " << t.paletted << ", alpha bits " << t.alphaBits << ", key " << t.key;
}

TEST_F(TexusCommandLine, RoundTripsEveryFormatTheChoiceProduces)
{
    const Picture plain = Source(false);
    const Picture keyed = Source(true);
    const Picture few = FewColours(false);
    // The bounds follow from the formats. In rgb565 neighbouring 5-bit levels lie at most 9 apart
    // (24 and 33), so the nearest is never more than 4 away. The p8 and argb1555 cases must be
    // exact: one has four colours, the other starts from a source that already has 5 bits a
    // channel. The keyed 32-bit case expects opaque texels, as rgb565 has no room for alpha.
    const struct {
        const char* name;
        Picture pic;
        TgaSpec spec;
        const char* request;
        const char* format;
        uint32_t chroma, alpha;
        int alphaMode;                      // 0 opaque, 1 one bit, 8 full
        double meanBound;                   // mean error per channel
        int maxBound;                       // largest error of any channel
    } cases[] = {
        { "24-bit as yiq", plain, Tga(2, 24), "yiq", "yiq", 0, 0, 0, 1.0, 8 },
        { "24-bit as rgb565", plain, Tga(2, 24), "rgb565", "rgb565", 0, 0, 0, 2.5, 4 },
        { "colour-mapped as p8", few, Mapped(few), "yiq", "p8", 0, 0, 0, 0.0, 0 },
        { "RLE 16-bit with alpha bit", plain, Tga(10, 16, 1), "yiq", "argb1555", 0, 1, 1, 0.0, 0 },
        { "32-bit with alpha", plain, Tga(2, 32, 8, true), "rgb565", "ayiq8422", 0, 1, 8, 1.0, 8 },
        { "24-bit with a key texel", keyed, Tga(2, 24), "yiq", "rgb565", 1, 0, 0, 2.5, 4 },
        { "32-bit alpha with a key texel", keyed, Tga(2, 32, 8), "yiq", "rgb565", 1, 0, 0, 2.5, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message list carries over between cases; without clearing it, an error from one case
        // would also fail the later ones.
        Messages().clear();
        // What the source holds once stored (16-bit keeps 5 bits a channel).
        Picture stored = c.pic;
        for (RGBA& px : stored.px) {
            // Keeps the top five bits and repeats the top three of them below: 200 becomes 200 | 6
            // = 206. That is how a 5-bit value widens to 8 bits, so a correct reader gives exactly
            // this number.
            if (c.spec.bits == 16)
                px = { (px.r >> 3) << 3 | px.r >> 5, (px.g >> 3) << 3 | px.g >> 5, (px.b >> 3) << 3 | px.b >> 5, px.a };
            // One-bit alpha switches at 128: 127 becomes 0 and 128 becomes 255.
            px.a = c.alphaMode == 0 ? 255 : c.alphaMode == 1 ? (px.a >= 128 ? 255 : 0) : px.a;
        }
        WriteFile("SRC.TGA", MakeTga(c.pic, c.spec));
        // ASSERT leaves the whole test, not just this case, so a failed run here hides the cases
        // after it. Going on would only compare a file that was not written.
        ASSERT_EQ(RunTexus({ "-t", c.request, "-o", ".3df", "SRC.TGA" }), 0);
        EXPECT_TRUE(Errors().empty());

        const File3df f = Read3dfFile("SRC.3df");
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.version, 512);
        EXPECT_EQ(f.formatName, c.format);
        EXPECT_EQ(f.smallest, 1);
        EXPECT_EQ(f.largest, 16);
        EXPECT_EQ(f.aspect, "1 1");
        ASSERT_EQ(f.trailerBytes, 11u);
        EXPECT_EQ(f.chromaKeyed, c.chroma);
        EXPECT_EQ(f.alpha, c.alpha);

        // The mean colour is that of the source as read.
        int sum[3] = {};
        for (const RGBA& px : stored.px) {
            sum[0] += px.r;
            sum[1] += px.g;
            sum[2] += px.b;
        }
        // Adding half of the 256 texels rounds to nearest: a sum of 25727 gives 100, 25728 gives
        // 101. txMipSourceFacts rounds the same way, so the match has to be exact.
        for (int ch = 0; ch < 3; ch++)
            EXPECT_EQ(f.mean[ch], (sum[ch] + 128) / 256) << "channel " << ch;

        const Picture back = Level0(f);
        EXPECT_LE(MeanError(back, stored), c.meanBound);
        EXPECT_LE(MaxError(back, stored), c.maxBound);
        // Colour may drift within the bounds, but alpha has to come back unchanged, even in the
        // formats that lose colour. The first wrong texel ends the test instead of reporting up to
        // 256 failures.
        for (size_t k = 0; k < back.px.size(); k++)
            ASSERT_EQ(back.px[k].a, stored.px[k].a) << "alpha of texel " << k;
        if (c.chroma) {                     // the key survives exactly
            EXPECT_EQ(back.at(5, 9), (RGBA{ 0, 255, 255, 255 }));
        }
    }
}

TEST_F(TexusCommandLine, FourToOneTextureHoldsEveryLevelDownToOneTexel)
{
    WriteFile("long.tga", MakeTga(MakePicture(GRASS, 256, 64), Tga(2, 24)));
    ASSERT_EQ(RunTexus({ "-t", "rgb565", "-o", ".3df", "long.tga" }), 0);
    const File3df f = Read3dfFile("long.3df");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.smallest, 1);
    EXPECT_EQ(f.largest, 256);
    EXPECT_EQ(f.aspect, "4 1");
    EXPECT_EQ(f.info.header.width, 256);
    EXPECT_EQ(f.info.header.height, 64);
    // Nine levels: 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 2 + 1 = 21847 texels of two bytes.
    // The height reaches 1 at 4x1 and stays there while the width goes on halving.
    EXPECT_EQ(f.data.size(), 21847u * 2);   // 256x64 + 128x32 + ... + 2x1 + 1x1
    EXPECT_EQ(f.trailerBytes, 11u);
}

TEST_F(TexusCommandLine, FitsOversizeAndOverlongSourcesToWhatGlideHolds)
{
    // 512 is twice the largest level size, so the picture must come out at 256 with its aspect
    // kept. No -o is given here, which also covers the default output name.
    WriteFile("big.tga", MakeTga(MakePicture(GRADIENT, 512, 512), Tga(2, 24)));
    ASSERT_EQ(RunTexus({ "-t", "rgb565", "big.tga" }), 0);
    File3df f = Read3dfFile("big.3df");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.largest, 256);
    EXPECT_EQ(f.aspect, "1 1");

    // 256x16 is 16 to 1, beyond the 8 to 1 limit of txAspectFromSize. The expected result keeps
    // the width and doubles the height to 32.
    WriteFile("strip.tga", MakeTga(MakePicture(GRADIENT, 256, 16), Tga(2, 24)));
    ASSERT_EQ(RunTexus({ "-t", "rgb565", "strip.tga" }), 0);
    f = Read3dfFile("strip.3df");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.aspect, "8 1");
    EXPECT_EQ(f.info.header.height, 32);
    EXPECT_EQ(f.trailerBytes, 11u);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TexusCommandLine, KeyTexelsStayKeyOnEveryLevel)
{
    // Half the picture is key, with the border between columns 3 and 4. A level 1 texel stands for
    // a 2x2 block, and no block straddles that border, so a clean result has no mixed colours
    // there.
    Picture p = MakePicture(GRADIENT, 8, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 4; x++)
            p.at(x, y) = { 0, 255, 255, 255 };
    WriteFile("hole.tga", MakeTga(p, Tga(2, 24)));
    // No format is requested, so the rgb565 checked below comes from the key texels and not from
    // the command line.
    ASSERT_EQ(RunTexus({ "hole.tga" }), 0);
    const File3df f = Read3dfFile("hole.3df");
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.formatName, "rgb565");
    // Level 1 (4 x 4) starts after 64 texels: its left half is the key, its right half no cyan.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            // Two bytes per texel, low byte first: texel (2, 1) is at (64 + 4 + 2) * 2 = byte 140.
            // The format check above must come first, because this arithmetic holds for 16-bit
            // formats only.
            const uint8_t* t = &f.data[size_t(64 + y * 4 + x) * 2];
            const int v = t[0] | t[1] << 8;
            if (x < 2)
                EXPECT_EQ(v, 0x07FF) << x << "," << y;
            else
                EXPECT_NE(v & 0xF800, 0) << x << "," << y;    // still has red: not blended with the key
        }
}

TEST_F(TexusCommandLine, FindsTheSourceWhateverItsCaseAndKeepsTheOutputSpelling)
{
    // The source sits in a subfolder while the output is expected in the current one, and the
    // argument differs from the real path in case and in its separator.
    std::filesystem::create_directory("textures");
    WriteFile("textures/Wall.tga", MakeTga(MakePicture(BRICKS, 8, 8), Tga(2, 24)));
    WriteFile("wall.3df", { 0 });           // an old compiled texture in another spelling
    ASSERT_EQ(RunTexus({ "-t", "rgb565", "-o", ".3df", "TEXTURES\\WALL.TGA" }), 0);
    // This needs a file system that tells upper and lower case apart; elsewhere WALL.3df and
    // wall.3df are the same file. The one-byte old file is no valid texture, so reading a format
    // name from it proves that it was overwritten.
    EXPECT_FALSE(std::filesystem::exists("WALL.3df"));
    EXPECT_EQ(Read3dfFile("wall.3df").formatName, "rgb565");

    // An output name instead of an extension, and a .3DF as source.
    ASSERT_EQ(RunTexus({ "-t", "argb4444", "-o", "again.3df", "WALL.3DF" }), 0);
    EXPECT_EQ(Read3dfFile("again.3df").formatName, "argb4444");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(TexusCommandLine, SendsProgressDotsAndTrailerLinesAsMessages)
{
    WriteFile("dots.tga", MakeTga(MakePicture(GRASS, 8, 2), Tga(2, 24)));
    ASSERT_EQ(RunTexus({ "-v", "dots.tga" }), 0);
    int dots = 0;
    // The comparison yields 0 or 1, so the sum counts the non-fatal messages that are exactly one
    // dot, one per level.
    for (const Message& m : Messages())
        dots += m.text == "." && !m.fatal;
    EXPECT_EQ(dots, 4);                     // 8x2, 4x1, 2x1, 1x1
    EXPECT_TRUE(Said("Writing file \"dots.3df\" (format: yiq)"));
    EXPECT_TRUE(Said("Alpha Component: 0 "));
    // The flag is a single variable shared by the whole process, so a run that left it set would
    // make the following runs verbose too.
    EXPECT_EQ(txVerbose(), 0);              // -v lasts one run
}

TEST_F(TexusCommandLine, ReportsBadRunsAndWritesNothing)
{
    WriteFile("odd.tga", MakeTga(MakePicture(GRADIENT, 100, 64), Tga(2, 24)));
    WriteFile("broken.tga", { 0, 0, 2, 0 });
    WriteFile("picture.bmp", { 0 });
    // The bad argument lists reuse odd.tga, which would fail by itself; the expected text shows
    // that the arguments are refused before the picture is converted. txFormatFromName does know
    // rsvd1 and returns code 6, so its refusal has to happen outside that lookup.
    const struct {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        { { "odd.tga" }, "txMipWrite: size not power of 2!" },
        { { "broken.tga" }, "txReadTGA: Truncated header." },
        { { "MISSING.TGA" }, "txMipRead: Unable to open input file \"MISSING.TGA\"." },
        { { "picture.bmp" }, "txMipRead: Unknown input file type \"picture.bmp\"." },
        { { "-t", "rgb5650", "odd.tga" }, "texus: Unknown format \"rgb5650\"." },
        { { "-t", "rsvd1", "odd.tga" }, "texus: Unknown format \"rsvd1\"." },
        { {}, "Usage: texus [-v] [-t format] [-o .3df|.tga|outfile] file" },
        { { "-x", "odd.tga" }, "Usage: texus [-v] [-t format] [-o .3df|.tga|outfile] file" },
        { { "odd.tga", "broken.tga" }, "Usage: texus [-v] [-t format] [-o .3df|.tga|outfile] file" },
        { { "-t" }, "Usage: texus [-v] [-t format] [-o .3df|.tga|outfile] file" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Messages().clear();
        EXPECT_EQ(RunTexus(c.args), 1);
        // Comparing the whole list demands exactly one error, so a second, follow-up message also
        // fails.
        EXPECT_EQ(Errors(), std::vector<std::string>{ c.error });
    }
    // Looks at the current folder without descending. It relies on the test starting in a folder
    // that holds no .3df from earlier tests.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_NE(entry.path().extension(), ".3df") << entry.path();
}
