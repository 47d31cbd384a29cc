// ============================================================================
//  zRndGlideTex_test.cpp - .3DF files, TGA conversion, loading by name and
//  the lightmap binary
// ============================================================================
#include "zRndGlideTexTestKit.h"

#include "texus.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zResourceFile.h"
#include "zRndGlide_Tex.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Textures are counted: a test's texture goes by Release.
struct zTTexRelease {
    void operator()(zCTex_RndGlide* tex) const { tex->Release(); }
};
using zTTex = std::unique_ptr<zCTex_RndGlide, zTTexRelease>;
zTTex NewTex() { return zTTex(new zCTex_RndGlide); }

// A literal passed here ends at its first zero byte, and the terminator is not part of the result.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class zGlideTexFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.Clear();
        // The call hands back the callback that was installed before, which TearDown puts in place
        // again so that later tests are not silenced.
        savedTexus = txErrorSetCallback([](const char*, int) {});   // the converter's chatter
    }
    void TearDown() override { txErrorSetCallback(savedTexus); }

    // `bytes` as the compiled texture NAME, opened for reading.
    std::unique_ptr<zFILE> Compiled(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The file is written first and then opened by its bare name, which works because the
        // current directory is switched to the compiled textures in between.
        dirs.Put("_compiled/textures/" + name, bytes);
        zconfig.ChangeDir(zDIR_COMPILED_TEXTURES);
        std::unique_ptr<zFILE> file = zResourceMakeFile(name);
        // An ASSERT cannot be used here, because it returns without a value and this function
        // returns the file.
        EXPECT_EQ(file->Open(), 0);
        return file;
    }

    // Converts a picture put into DIR_TEX (as REL) and loads the result.
    zTTex ConvertAndLoad(const std::string& rel, const std::vector<uint8_t>& tga)
    {
        dirs.Put("textures/" + rel, tga);
        // The converter is given a game-style path with backslashes: "16BIT/DEEP.TGA" becomes
        // "\TEXTURES\16BIT\DEEP.TGA".
        zTEXT source = "\\TEXTURES\\" + zTEXT(rel);
        std::replace(source.begin(), source.end(), '/', '\\');
        ConvertTgaTo3df(source);
        zTTex tex = NewTex();
        zconfig.ChangeDir(zDIR_COMPILED_TEXTURES);
        // The subdirectory is dropped before the name is changed, since compiled files sit side by
        // side in one directory. The picture above is loaded back as DEEP.3DF.
        tex->Load3df(Get3dfName(zResourceWithoutDir(source)));
        return tex;
    }

    // Declared first, so the scratch tree and configuration exist before the recorder and the
    // capture are built and outlive both of them.
    zCTexDirs       dirs;
    zCLogRecorder   log;
    zCFatalCapture  fatal;
    TxErrorCallback savedTexus = nullptr;
};

// ----------------------------------------------------------------------------
//  Reading
// ----------------------------------------------------------------------------

TEST_F(zGlideTexFiles, HeaderReaderAcceptsAndRefusesAsTheTableSays)
{
    struct {
        const char* text;
        // A level number is 8 minus the base-2 logarithm of the longer side, so 256 is level 0, 32
        // is level 3 and 1 is level 8. The version is major * 256 + minor, so v2.0 reads as 512.
        // Aspect ratios count from 0 for 8:1 over 3 for 1:1 to 6 for 1:8.
        int         ok = 0, version = 0, width = 0, height = 0, largeLod = 0, smallLod = 0, aspect = 0, format = 0;
        // The size of all levels together, with the shorter side held at one texel once it would
        // drop below that. For 256 x 64 down to 1 x 1 this is 16384 + 4096 + 1024 + 256 + 64 + 16
        // + 4 + 2 + 1 = 21847 texels, at two bytes each for rgb565.
        uint32_t    bytes = 0;
    } cases[] = {
        {"3Df v2.0\nrgb565\nlod range: 1 256\naspect ratio: 4 1\n", 1, 512, 256, 64, 0, 8, 1, 10, 21847 * 2},
        {"3df v1.0\nyiq\nlod range: 8 8\naspect ratio: 1 1\n", 1, 256, 8, 8, 5, 5, 3, 1, 64},
        {"3df v2.0\n# made by hand\n#\nai88\nlod range: 16 32\naspect ratio: 1 2\n", 1, 512, 16, 32, 3, 4, 4, 13,
         (16 * 32 + 8 * 16) * 2},
        {"3df v2.0\np8\nlod range: 0x1 0x8\naspect ratio: 1 8\n", 1, 512, 1, 8, 5, 8, 6, 5, 8 + 4 + 2 + 1},
        {"3df v2.0\nRGB565\nlod range: 1 256\naspect ratio: 1 1\n", 0, 512},
        {"3df v2.0\nrgb565xyzzy\nlod range: 1 256\naspect ratio: 1 1\n", 0, 512},
        {"3df v2.0\nrgb565\nlod range: 256 128\naspect ratio: 1 1\n", 0, 512},
        {"3df v2.0\nrgb565\nlod range: 1 512\naspect ratio: 1 1\n", 0, 512},
        {"3df v2.0\nrgb565\nlod range: 3 64\naspect ratio: 1 1\n", 0, 512},
        {"3df v2.0\nrgb565\nlod range: 1 256\naspect ratio: 3 1\n", 0, 512},
        {"3df v2.0\nrgb565\nlod range: 1 4\naspect ratio: 8 1\n", 0, 512},
        {"3df v2.0\nrgb565\n", 0, 512},
        {"3x", 0, -7},
    };
    // The accepted rows show that the magic word may be in mixed case, that # lines are skipped
    // and that sizes may be hexadecimal. Among the refused rows, RGB565 fails because format names
    // are case-sensitive, and "1 4" with 8:1 fails because the largest level would be half a texel
    // high.
    for (const auto& c : cases) {
        std::unique_ptr<zFILE> file = Compiled("H.3DF", Bytes(c.text));
        Glide3dfInfo info{};
        // A value no file can produce: "3x" must leave it alone, whereas a header refused after
        // its first line must still report the version.
        int version = -7;
        EXPECT_EQ(Read3dfHeader(*file, info, version), c.ok) << c.text;
        EXPECT_EQ(version, c.version) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(info.header.width, c.width) << c.text;
        EXPECT_EQ(info.header.height, c.height) << c.text;
        EXPECT_EQ(info.header.largeLod, c.largeLod) << c.text;
        EXPECT_EQ(info.header.smallLod, c.smallLod) << c.text;
        EXPECT_EQ(info.header.aspectRatio, c.aspect) << c.text;
        EXPECT_EQ(info.header.format, c.format) << c.text;
        EXPECT_EQ(info.memRequired, c.bytes) << c.text;
    }
}

TEST_F(zGlideTexFiles, TablesAndTexelsComeBackAsTheConverterWroteThem)
{
    TxMip argb;
    argb.width = argb.height = 16;
    argb.depth = 1;
    argb.data.resize(16 * 16 * 4);
    for (int i = 0; i < 256; ++i) {
        // Blue runs from 255 down to 0, so all 256 texels differ. The averaged smaller levels add
        // further colours, so the palette format has to approximate.
        const uint32_t c = 0xFF000000u | uint32_t(i * 7 % 256) << 16 | uint32_t(i * 13 % 256) << 8 | uint32_t(255 - i);
        memcpy(&argb.data[size_t(i) * 4], &c, 4);
    }
    txMipSourceFacts(&argb);
    ASSERT_TRUE(txMipMipmap(&argb));
    // One format for each table kind: an NCC table, a palette and no table at all.
    for (int format : {TX_FMT_YIQ_422, TX_FMT_P_8, TX_FMT_RGB_565}) {
        TxMip mip;
        ASSERT_TRUE(txMipQuantize(&mip, argb, format, 0, nullptr));
        // Set after quantizing, so the trailer has to carry these stored values and not a mean
        // worked out again from the texels.
        mip.meanRed = 1;
        mip.meanGreen = 2;
        mip.meanBlue = 3;
        ASSERT_TRUE(txMipWrite(&mip, dirs.Path("_compiled/textures/RT").c_str(), ".3df", 0));
        zconfig.ChangeDir(zDIR_COMPILED_TEXTURES);
        // Written with the suffix .3df but opened as .3DF, so this also relies on file lookup that
        // ignores case.
        std::unique_ptr<zFILE> file = zResourceMakeFile("RT.3DF");
        ASSERT_EQ(file->Open(), 0);
        Glide3dfInfo info{};
        int version = 0;
        ASSERT_EQ(Read3dfHeader(*file, info, version), 1);
        ASSERT_EQ(info.memRequired, mip.data.size());
        // The reader fills memory owned by the caller, and memRequired from the header gives its
        // size. Header, data and trailer must be read in this order, because each read goes on
        // from where the one before it stopped.
        std::vector<uint8_t> texels(info.memRequired);
        info.data = texels.data();
        ASSERT_EQ(Read3dfData(*file, info), 1);
        EXPECT_EQ(texels, mip.data) << format;
        if (format == TX_FMT_YIQ_422) {
            TxNccTable want{};
            txNccToTable(mip.ncc, &want);
            for (int w = 0; w < 12; ++w)
                EXPECT_EQ(info.table.nccTable.packed[w], want.packed[w]) << "packed word " << w;
            EXPECT_EQ(memcmp(info.table.nccTable.yRGB, want.yRGB, 16), 0);
        }
        if (format == TX_FMT_P_8) {
            // The top byte is masked off, so just the colour channels of an entry have to survive.
            for (int i = 0; i < 256; ++i)
                EXPECT_EQ(info.table.palette[i] & 0xFFFFFF, mip.palette[i] & 0xFFFFFF) << "entry " << i;
        }
        zTRndGlide_3dfTrailer trailer;
        ASSERT_EQ(Read3dfTrailer(*file, trailer), 1);
        EXPECT_EQ(trailer.hasAlpha, 0);
        // Weights the channels by 1, 10 and 100, so a mix-up shows: 1 + 20 + 300 is 321, while red
        // and blue swapped would give 123.
        EXPECT_EQ(trailer.meanRed + trailer.meanGreen * 10 + trailer.meanBlue * 100, 321);
        info.data = nullptr;
    }
}

TEST_F(zGlideTexFiles, ShortTablesAndTexelsAreRefused)
{
    const std::string head = "3df v2.0\nyiq\nlod range: 4 4\naspect ratio: 1 1\n";
    // A complete file has 96 bytes here. The four lengths stand for no table, a table one byte
    // short, a full table without texels, and texels one byte short.
    for (size_t keep : {size_t(0), size_t(79), size_t(80), size_t(95)}) {
        std::vector<uint8_t> bytes = Bytes(head);
        bytes.resize(bytes.size() + keep, 0x11);            // table 80 bytes, texels 16
        std::unique_ptr<zFILE> file = Compiled("S.3DF", bytes);
        Glide3dfInfo info{};
        int version = 0;
        // The header is still accepted, because it is complete in itself; the shortage must be
        // noticed by Read3dfData.
        ASSERT_EQ(Read3dfHeader(*file, info, version), 1);
        std::vector<uint8_t> texels(info.memRequired);
        info.data = texels.data();
        EXPECT_EQ(Read3dfData(*file, info), 0) << keep << " bytes after the header";
    }
}

// ----------------------------------------------------------------------------
//  Conversion
// ----------------------------------------------------------------------------

TEST_F(zGlideTexFiles, ConversionChoosesTheFormatFromTheSourceFirst)
{
    auto plain = [](int x, int y) { return 0xFF000000u | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x40u; };
    // Alpha climbs from 0 to 240 across the picture. In the 1555 file, where it shrinks to one
    // bit, columns 0 to 7 are clear and 8 to 15 are opaque.
    auto alpha = [](int x, int y) { return uint32_t(x * 16) << 24 | uint32_t(y * 16) << 16 | 0x8080u; };
    // A single cyan texel among 256 must be enough to mark the texture as chroma-keyed. It also
    // moves a 24-bit source from the YIQ format to RGB 565.
    auto keyed = [](int x, int y) { return x == 3 && y == 5 ? 0xFF00FFFFu : 0xFF804020u; };
    struct {
        const char* rel;
        zETga       kind;
        std::function<uint32_t(int, int)> color;
        int         format, alphaFlag, chroma;
    } cases[] = {
        {"RGB24.TGA", zETga::Rgb24, plain, TX_FMT_YIQ_422, 0, 0},
        {"ARGB32.TGA", zETga::Argb32, alpha, TX_FMT_AYIQ_8422, 1, 0},
        {"A1555.TGA", zETga::Argb1555, alpha, TX_FMT_ARGB_1555, 1, 0},
        {"PAL8.TGA", zETga::Paletted, plain, TX_FMT_P_8, 0, 0},
        {"KEYED.TGA", zETga::Rgb24, keyed, TX_FMT_RGB_565, 0, 1},
        {"16BIT/DEEP.TGA", zETga::Rgb24, plain, TX_FMT_RGB_565, 0, 0},
    };
    // The last row has the same pixels and source kind as the first. Only its 16BIT directory
    // differs, and that alone must change the format.
    for (const auto& c : cases) {
        zTTex tex = ConvertAndLoad(c.rel, TgaFile(c.kind, 16, 16, c.color));
        ASSERT_EQ(tex->dataLoaded, 1) << c.rel;
        EXPECT_EQ(tex->fileData.header.format, c.format) << c.rel;
        EXPECT_EQ(tex->hasAlpha, c.alphaFlag) << c.rel;
        EXPECT_EQ(tex->GetChromakeyed(), c.chroma) << c.rel;
        const bool table = txFormatHasNcc(c.format) || txFormatHasPalette(c.format);
        const uint8_t* raw = tex->fileData.table.raw;
        // Works in both directions: a format with a table must have filled some of these 1024
        // bytes, and a format without one must have left them all zero.
        EXPECT_EQ(std::any_of(raw, raw + 1024, [](uint8_t b) { return b != 0; }), table) << c.rel;
    }
    EXPECT_EQ(log.Count("to 3DF..."), 6);
}

TEST_F(zGlideTexFiles, MeanColourAndScalesComeFromTheFile)
{
    zTTex tex =
        ConvertAndLoad("FLAT.TGA", TgaFile(zETga::Rgb24, 32, 8, [](int, int) { return 0xFF0AC81Eu; }));
    // With one flat colour, 0x0AC81E, the mean can be checked exactly as 10, 200, 30, although the
    // YIQ texels themselves are lossy.
    const zTRGBA mean = tex->GetMeanColor();
    EXPECT_EQ(mean.r, 10);
    EXPECT_EQ(mean.g, 200);
    EXPECT_EQ(mean.b, 30);
    EXPECT_EQ(mean.alpha, 255);
    EXPECT_EQ(tex->width, 32);
    EXPECT_EQ(tex->height, 8);
    // The longer side spans 256 units whatever its size in texels, and the shorter one follows in
    // proportion: 256 * 8 / 32 = 64.
    EXPECT_FLOAT_EQ(tex->sScale, 256.0f);
    EXPECT_FLOAT_EQ(tex->tScale, 64.0f);
    EXPECT_EQ(tex->texInfo.aspectRatio, GR_ASPECT_4x1);
    // Loading fills main memory and must not mark the texture as being on the card.
    EXPECT_EQ(tex->IsResident(), 0);
}

TEST_F(zGlideTexFiles, TreeConversionRedoesOnlyMissingAndOlderFiles)
{
    auto pic = TgaFile(zETga::Rgb24, 8, 8, [](int x, int) { return 0xFF000000u | uint32_t(x * 30); });
    dirs.Put("textures/SAME.TGA", pic);
    dirs.Put("textures/OLD.TGA", pic);
    dirs.Put("textures/NEW.TGA", pic);
    dirs.Put("textures/sub/A.B.TGA", pic);
    dirs.Put("textures/.hidden/SECRET.TGA", pic);
    dirs.Put("textures/STAGE.TGAX", pic);
    // The short texts serve as markers: a file that still has its 9 or 5 bytes was not converted
    // again.
    dirs.Put("_compiled/textures/SAME.3DF", Bytes("untouched"));
    dirs.Put("_compiled/textures/OLD.3DF", Bytes("stale"));
    const auto when = fs::last_write_time(dirs.Path("textures/SAME.TGA"));
    // The times are set explicitly, because files written one after the other could otherwise come
    // out in either order. SAME gets exactly its source's time, and OLD gets one an hour earlier.
    fs::last_write_time(dirs.Path("_compiled/textures/SAME.3DF"), when);
    fs::last_write_time(dirs.Path("_compiled/textures/OLD.3DF"), when - std::chrono::hours(1));

    zconfig.ChangeDir(zDIR_TEX);
    // Tree conversion runs in this mode, which is global, so it is switched off again right after
    // the call.
    SetProcessDir(1);
    int found = 0;
    EXPECT_EQ(ConvertTextureTree(found), 1);
    SetProcessDir(0);

    // Counts the pictures met, not those converted: SAME is included although its compiled file is
    // kept. The file in .hidden and the .TGAX file do not count.
    EXPECT_EQ(found, 5) << "DEFAULT, SAME, OLD, NEW and A.B";
    EXPECT_EQ(fs::file_size(dirs.Path("_compiled/textures/SAME.3DF")), 9u) << "equal time: kept";
    // The new output lands in the existing OLD.3DF, whose spelling stays, whereas a file created
    // from nothing gets the lower-case .3df suffix checked below.
    EXPECT_GT(fs::file_size(dirs.Path("_compiled/textures/OLD.3DF")), 5u) << "older: converted again";
    EXPECT_TRUE(dirs.OnDisk("_compiled/textures/NEW.3df"));
    EXPECT_TRUE(dirs.OnDisk("_compiled/textures/A.B.3df")) << "named up to the last dot, as Load names it";
    EXPECT_FALSE(dirs.OnDisk("_compiled/textures/SECRET.3df")) << "dot directories are skipped";
    EXPECT_FALSE(dirs.OnDisk("_compiled/textures/STAGE.3df"));
    EXPECT_EQ(Get3dfName("A.B.TGA"), "A.B.3DF");
    // The dot in the directory part is not taken for a suffix, so .3DF is appended and nothing is
    // cut off.
    EXPECT_EQ(Get3dfName("\\X.Y\\WALL"), "\\X.Y\\WALL.3DF");
}

// ----------------------------------------------------------------------------
//  Loading by name
// ----------------------------------------------------------------------------

TEST_F(zGlideTexFiles, LoadConvertsOnceThenReadsTheCompiledFile)
{
    // Stored in a subdirectory but loaded below by its bare name, so Load has to find the picture
    // within the texture tree.
    dirs.Put("textures/outdoor/OW_W_MOUNTAIN.TGA", TgaFile(zETga::Rgb24, 64, 64, [](int x, int y) {
                 return 0xFF000000u | uint32_t(x * 4) << 8 | uint32_t(y * 4);
             }));
    zTTex first = NewTex();
    first->Load("ow_w_mountain.tga");
    EXPECT_EQ(first->fullDetail, 1) << "upper-cased before the full-detail list is asked";
    EXPECT_EQ(first->dataLoaded, 1);
    EXPECT_EQ(log.Count("C: Converting TGA texture "), 1);
    EXPECT_TRUE(log.Contains("C: Loading 3DF Texture (single): OW_W_MOUNTAIN.3DF"));

    // Emptied so that the zero count below covers the second load alone.
    log.Clear();
    zTTex second = NewTex();
    second->Load("OW_W_MOUNTAIN.TGA");
    EXPECT_EQ(log.Count("C: Converting TGA texture "), 0);
    EXPECT_EQ(second->fileData.memRequired, first->fileData.memRequired);
    // Both textures are still held here, so the two texel blocks can be compared directly.
    EXPECT_EQ(memcmp(second->fileData.data, first->fileData.data, first->fileData.memRequired), 0);
}

TEST_F(zGlideTexFiles, MissingSourceFallsBackToTheDefaultTexture)
{
    zTTex tex = NewTex();
    tex->Load("NOWHERE.TGA");
    EXPECT_TRUE(log.Contains("C: zRndGlide(zCTex_RndGlide::Load):Texture not found 'NOWHERE.TGA', using Default-Texture"));
    EXPECT_EQ(tex->dataLoaded, 1);
    // The fallback goes through the usual route: the default picture is itself converted on first
    // use.
    EXPECT_TRUE(dirs.OnDisk("_compiled/textures/DEFAULT.3df"));
    EXPECT_EQ(fatal.Count(), 0);

    // The picture and its compiled form both go, which leaves nothing to convert and nothing to
    // read.
    fs::remove(dirs.Path("textures/DEFAULT.TGA"));
    fs::remove(dirs.Path("_compiled/textures/DEFAULT.3df"));
    zTTex none = NewTex();
    // The capture turns the fatal report into an exception, so the test carries on and the texture
    // is still released by its holder.
    EXPECT_THROW(none->Load("NOWHERE.TGA"), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("C: zCTex_RndGlide : Default Texture not found!"), std::string::npos);
}

TEST_F(zGlideTexFiles, OldVersionIsReconvertedAndLoaded)
{
    dirs.Put("textures/WALL.TGA", TgaFile(zETga::Rgb24, 8, 8, [](int, int) { return 0xFF102030u; }));
    std::vector<uint8_t> old = Bytes("3df v1.0\nrgb565\nlod range: 1 1\naspect ratio: 1 1\n");
    // Two bytes for the single rgb565 texel and 11 for the trailer, so the file is complete and
    // its version is the one thing that is out of date.
    old.insert(old.end(), 2 + 11, 0);
    dirs.Put("_compiled/textures/WALL.3DF", old);

    zTTex tex = NewTex();
    tex->Load("WALL.TGA");
    EXPECT_TRUE(log.Contains("C: zRndGlide(zCTex_RndGlide::Load3df): Wrong 3df binary format version, recompiling "
                             "WALL.3DFversion recognized:256, should be : 512"));
    EXPECT_EQ(tex->dataLoaded, 1);
    // The stale file describes a 1 x 1 texture, so a width of 8 proves that the data came from the
    // picture.
    EXPECT_EQ(tex->width, 8);
    EXPECT_EQ(fatal.Count(), 0);
}

TEST_F(zGlideTexFiles, DamagedCompiledFilesAreFatal)
{
    struct {
        const char* what;
        std::string bytes;
        const char* report;
    } cases[] = {
        {"no magic", "xx", "Could not load 3df header for file BAD.3DF"},
        {"short texels", "3df v2.0\nrgb565\nlod range: 4 4\naspect ratio: 1 1\nabc", "Could not load 3df file BAD.3DF"},
        {"no trailer", "3df v2.0\ni8\nlod range: 2 2\naspect ratio: 1 1\n1234", "Could not load 3df file BAD.3DF"},
    };
    // Each row fails at a later stage: the magic word, then 3 of 32 texel bytes, then a missing
    // trailer after all 4 texels. The last two share a report, because texels and trailer both
    // count as the file's data.
    for (const auto& c : cases) {
        dirs.Put("_compiled/textures/BAD.3DF", Bytes(c.bytes));
        zTTex tex = NewTex();
        zconfig.ChangeDir(zDIR_COMPILED_TEXTURES);
        EXPECT_THROW(tex->Load3df("BAD.3DF"), zTFatalReport) << c.what;
        EXPECT_NE(fatal.LastFatal().find(c.report), std::string::npos) << c.what << ": " << fatal.LastFatal();
        // After the exception the texture must not claim to hold usable data.
        EXPECT_EQ(tex->dataLoaded, 0) << c.what;
    }
}

TEST_F(zGlideTexFiles, LoadLogNamesMultiAndSingleTextures)
{
    const std::vector<uint8_t> tiny = [] {
        std::vector<uint8_t> b = Bytes("3df v2.0\ni8\nlod range: 1 1\naspect ratio: 1 1\n");
        // The smallest complete file: one i8 texel and the 11-byte trailer.
        b.insert(b.end(), 1 + 11, 0);
        return b;
    }();
    struct {
        const char* name;
        const char* line;                                   // null: nothing logged
    } cases[] = {
        {"WATER_A0.3DF", "C: Loading 3DF Texture (multi): WATER_A0.3DF"},
        {"WATER_A1.3DF", nullptr},
        {"WALL.3DF", "C: Loading 3DF Texture (single): WALL.3DF"},
        {"SKY_A0_A1.3DF", "C: Loading 3DF Texture (multi): SKY_A0_A1.3DF"},
    };
    // Animation frames are logged once, at the frame with _A0, and a later frame such as _A1 stays
    // silent. A name with both marks counts as a first frame, so _A0 has to win.
    for (const auto& c : cases) {
        dirs.Put(std::string("_compiled/textures/") + c.name, tiny);
        log.Clear();
        zTTex tex = NewTex();
        zconfig.ChangeDir(zDIR_COMPILED_TEXTURES);
        tex->Load3df(c.name);
        EXPECT_EQ(tex->dataLoaded, 1) << c.name;
        // Counts the common beginning of both messages, so a wrong "single" line for a silent
        // frame would be noticed too.
        EXPECT_EQ(log.Count("C: Loading 3DF Texture"), c.line ? 1 : 0) << c.name;
        if (c.line) {
            EXPECT_TRUE(log.Contains(c.line)) << c.name;
        }
    }
}

// ----------------------------------------------------------------------------
//  Lightmaps
// ----------------------------------------------------------------------------

class zGlideLightmap : public ::testing::Test {
protected:
    // Lightmaps are read and written through plain file objects, so this fixture needs a directory
    // but no game configuration or object factory.
    void SetUp() override
    {
        char tmpl[] = "/tmp/skarbel-lm-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes through SavePortableBinary, reads back into a new texture.
    std::vector<uint8_t> Save(zCTex_RndGlide& tex)
    {
        {
            // The inner scope ends the writer's life before the file is read back.
            zFILE_FILE out(dir + "/LM.BIN");
            EXPECT_EQ(out.Create(), 0);
            tex.SavePortableBinary(out);
            out.Close();
        }
        std::ifstream in(dir + "/LM.BIN", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    int Load(const std::vector<uint8_t>& bytes, zCTex_RndGlide& into)
    {
        // The temporary stream is closed by the end of this statement, so the reader below sees
        // all the bytes.
        std::ofstream(dir + "/LM.BIN", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        zFILE_FILE in(dir + "/LM.BIN");
        EXPECT_EQ(in.Open(), 0);
        return into.LoadPortableBinary(in);
    }
    static std::vector<uint8_t> Header(uint16_t version, int32_t type, int32_t w, int32_t h, uint32_t n)
    {
        // The layout has no padding: version at 0, type at 2, width at 6, height at 10 and byte
        // count at 14. The 32-bit fields are therefore not aligned, which is why they are copied
        // in with memcpy.
        std::vector<uint8_t> b(18);
        memcpy(&b[0], &version, 2);
        memcpy(&b[2], &type, 4);
        memcpy(&b[6], &w, 4);
        memcpy(&b[10], &h, 4);
        memcpy(&b[14], &n, 4);
        return b;
    }

    std::string     dir;
    zCLogRecorder   log;
    zCFatalCapture  fatal;
};

TEST_F(zGlideLightmap, ShapeGivesScalesAspectAndLevel)
{
    struct {
        int     w, h;
        float   s, t;
        // The level follows from the longer side: 64 gives 2, 32 gives 3, 256 gives 0 and 2 gives
        // 7. A lightmap has a single level, so the largest and smallest are the same.
        int     lod, aspect;
    } cases[] = {
        {64, 16, 256.0f, 64.0f, 2, GR_ASPECT_4x1},
        {16, 64, 64.0f, 256.0f, 2, GR_ASPECT_1x4},
        {32, 32, 256.0f, 256.0f, 3, GR_ASPECT_1x1},
        {256, 32, 256.0f, 32.0f, 0, GR_ASPECT_8x1},
        {1, 2, 128.0f, 256.0f, 7, GR_ASPECT_1x2},
    };
    for (const auto& c : cases) {
        // Type 2 takes three floats per texel.
        std::vector<float> texels(size_t(c.w) * size_t(c.h) * 3, 100.0f);
        zTTex lm = NewTex();
        lm->SetByArray(texels.data(), c.w, c.h, 2);
        EXPECT_FLOAT_EQ(lm->sScale, c.s) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(lm->tScale, c.t) << c.w << "x" << c.h;
        EXPECT_EQ(lm->GetLargestLod(), c.lod) << c.w << "x" << c.h;
        EXPECT_EQ(lm->GetSmallestLod(), c.lod) << c.w << "x" << c.h;
        EXPECT_EQ(lm->texInfo.aspectRatio, c.aspect) << c.w << "x" << c.h;
        EXPECT_EQ(lm->dataLoaded, 1);
    }
}

TEST_F(zGlideLightmap, RgbTexelsArePackedFiveSixFive)
{
    const float texels[] = {255, 255, 255, 128, 128, 128, 0, 0, 0, 300, -5, 255};
    zTTex lm = NewTex();
    lm->SetByArray(texels, 2, 2, 2);
    const uint16_t* p = static_cast<const uint16_t*>(lm->fileData.data);
    EXPECT_EQ(p[0], 0xFFFF);
    // Channels are scaled and cut off, not shifted: 128 * 31 / 255 is 15.6 and gives 15, where 128
    // >> 3 would give 16. In the last texel 300 is held to 255 and -5 to 0, so red and blue are
    // full and green is empty.
    EXPECT_EQ(p[1], 15 << 11 | 31 << 5 | 15);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 31 << 11 | 31) << "out-of-range channels are held to 0..255";
}

TEST_F(zGlideLightmap, FormatsRoundTripThroughTheBinary)
{
    std::vector<uint32_t> argb(32 * 8);
    // There are 256 texels and blue takes a different value in each, so the colours exactly fill a
    // 256-entry palette.
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000u | uint32_t(i * 5 % 256) << 16 | uint32_t(i % 7 * 30) << 8 | uint32_t(i % 256);
    std::vector<float> rgb(32 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = float(i % 256);
    struct {
        int         type;
        // The type decides how this is read: packed 32-bit colours for 0 and 1, three floats per
        // texel for 2.
        const void* texels;
        // An 18-byte header, then 256 texels at one byte each for types 0 and 1 or two bytes for
        // type 2. Type 0 adds a palette of 256 four-byte entries, which makes 1298 bytes.
        size_t      size;                                   // the whole binary
    } cases[] = {
        {0, argb.data(), 18 + 256 + 1024},
        {1, argb.data(), 18 + 256},
        {2, rgb.data(), 18 + 512},
    };
    for (const auto& c : cases) {
        zTTex lm = NewTex();
        lm->SetByArray(c.texels, 32, 8, c.type);
        ASSERT_EQ(lm->dataLoaded, 1);
        const std::vector<uint8_t> bytes = Save(*lm);
        EXPECT_EQ(bytes.size(), c.size) << "type " << c.type;
        zTTex back = NewTex();
        ASSERT_EQ(Load(bytes, *back), 1) << "type " << c.type;
        EXPECT_EQ(back->width, 32);
        EXPECT_EQ(back->height, 8);
        EXPECT_EQ(back->lightmapFormat, c.type);
        EXPECT_EQ(back->fileData.header.format, lm->fileData.header.format);
        EXPECT_EQ(back->fileData.memRequired, lm->fileData.memRequired);
        EXPECT_EQ(memcmp(back->fileData.data, lm->fileData.data, lm->fileData.memRequired), 0);
        if (c.type == 0) {
            EXPECT_EQ(memcmp(back->fileData.table.raw, lm->fileData.table.raw, 1024), 0);
        }
        // Saving the loaded copy must give identical bytes, which would reveal a header field that
        // loading had dropped or changed.
        EXPECT_EQ(Save(*back), bytes);
    }
}

TEST_F(zGlideLightmap, AnotherVersionIsFatal)
{
    zTTex lm = NewTex();
    // The shape and the count agree (4 * 4 * 2 = 32), so the version is the sole reason to fail.
    // No texels follow, so it has to be checked before any are read.
    EXPECT_THROW(Load(Header(1, 2, 4, 4, 32), *lm), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("Lightmap Format version incompatible, resaving necessary"), std::string::npos);
}

TEST_F(zGlideLightmap, SizesThatDoNotAddUpAreRefusedBeforeAllocating)
{
    struct {
        const char*         what;
        // In the rows about shape the count matches width times height times texel size, so the
        // shape rule itself must refuse them: 6 * 4 * 2 = 48, and 32 x 2 is 16:1. The cut-short
        // rows have valid headers, and their loading fails on the missing bytes instead.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a lying count", Header(0, 2, 4, 4, 0x7FFFFFF0)},
        {"a count one short", Header(0, 2, 4, 4, 31)},
        {"width not a power of two", Header(0, 2, 6, 4, 48)},
        {"beyond 256", Header(0, 1, 512, 64, 512 * 64)},
        {"sides beyond 8:1", Header(0, 1, 32, 2, 64)},
        {"negative height", Header(0, 1, 4, -4, 16)},
        {"texels cut short", Header(0, 1, 4, 4, 16)},
        {"palette cut short", [] {
             std::vector<uint8_t> b = Header(0, 0, 4, 4, 16);
             // All 16 texels are present, but the palette has 1000 of its 1024 bytes.
             b.resize(b.size() + 16 + 1000);
             return b;
         }()},
        {"header cut short", std::vector<uint8_t>{0, 0, 2, 0}},
    };
    for (const auto& c : cases) {
        zTTex lm = NewTex();
        EXPECT_EQ(Load(c.bytes, *lm), 0) << c.what;
        EXPECT_EQ(lm->dataLoaded, 0) << c.what;
        // This holds for the cut-short rows as well, so a load that fails during reading must not
        // leave a partly filled block behind.
        EXPECT_EQ(lm->fileData.data, nullptr) << c.what;
    }
    // Damaged sizes are reported by the return value, unlike a foreign version, which is fatal.
    EXPECT_EQ(fatal.Count(), 0);
    // 2147483632 is the 0x7FFFFFF0 from the first row, where 4 x 4 texels of two bytes need just
    // 32.
    EXPECT_TRUE(log.Contains("claims 2147483632 bytes, refused"));
}

} // namespace
