// ============================================================================
//  tx3df_test.cpp - the .3DF writer (layout, trailer, per-level form, errors)
//  and the library's .3DF reader
// ============================================================================
#include "txTestSupport.h"

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

using namespace txtest;

namespace {

// A mip of the given format with recognisable texel bytes and tables.
TxMip SomeMip(int format, int w, int h, int depth)
{
    TxMip m;
    m.format = format;
    m.width = w;
    m.height = h;
    m.depth = depth;
    // TotalSize is asked after format, size and depth are set, since the number of bytes follows
    // from them.
    m.data.resize(m.TotalSize());
    for (size_t k = 0; k < m.data.size(); k++)
        m.data[k] = uint8_t(k * 7 + 3);
    for (int k = 0; k < 16; k++)
        m.ncc.y[k] = k * 16 + 5;
    for (int r = 0; r < 4; r++)
        for (int ch = 0; ch < 3; ch++) {
            // Rows start at -120, -60, 0 and 60, so both signs go through the writer's 16-bit
            // form.
            m.ncc.i[r][ch] = (r - 2) * 60 + ch;
            // Rows start at 255, 85, -85 and -256, and the channel moves each by one, so that no
            // two entries of a row are equal.
            m.ncc.q[r][ch] = r < 3 ? 255 - r * 170 - ch : -256 + ch;   // both ends of the range
        }
    // Entry 1 is 0xFF010203: four different bytes, so a wrong byte order shows.
    for (int k = 0; k < 256; k++)
        m.palette[k] = 0xFF000000u | uint32_t(k * 0x010203);
    m.chromaKeyed = 1;
    m.meanRed = 11;
    m.meanGreen = 22;
    m.meanBlue = 33;
    return m;
}

std::string Text(const std::vector<uint8_t>& bytes, size_t from, size_t n)
{
    // Does not check the range: from + n must lie within the bytes, which is why the tests assert
    // the file's size before they call this.
    return std::string(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + n));
}

}  // namespace

class Tx3dfWriter : public TexusTest {};

TEST_F(Tx3dfWriter, WritesHeaderTexelsAndTrailerByteForByte)
{
    TxMip mip = SomeMip(TX_FMT_RGB_565, 256, 256, 9);
    mip.chromaKeyed = 0;
    mip.meanRed = 1;
    mip.meanGreen = 2;
    mip.meanBlue = 3;
    ASSERT_EQ(txMipWrite(&mip, "wall", ".3df", 0), 1);

    const std::vector<uint8_t> bytes = ReadFile("wall.3df");
    const std::string header = "3df v2.0\nrgb565\nlod range: 1 256\naspect ratio: 1 1\n";
    // The nine levels from 256 x 256 down to 1 x 1 have 87381 texels, 174762 bytes at two each; 11
    // bytes of trailer follow.
    ASSERT_EQ(bytes.size(), header.size() + 174762 + 11);
    EXPECT_EQ(Text(bytes, 0, header.size()), header);
    EXPECT_TRUE(std::equal(mip.data.begin(), mip.data.end(), bytes.begin() + std::ptrdiff_t(header.size())));
    const std::vector<uint8_t> trailer(bytes.end() - 11, bytes.end());
    // Eight bytes of flags, chroma key from offset 0 and alpha from offset 4, then the mean red,
    // green and blue.
    EXPECT_EQ(trailer, (std::vector<uint8_t>{ 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3 }));

    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(Said("Chromakeyed    : 0 "));
    EXPECT_TRUE(Said("Alpha Component: 0 "));
    EXPECT_TRUE(Said("average color  : R: 1, G: 2, B: 3 "));
}

TEST_F(Tx3dfWriter, NamesFormatAspectTableAndAlphaOfEachTexture)
{
    // The lod range gives the longer side of the smallest level and then of the largest: 32 x 8
    // with three levels runs 32, 16, 8 and reads "8 32". The table column is the bytes between
    // header and texels: 80 for the 40 NCC values at two bytes each, 1024 for 256 palette entries
    // of four.
    const struct {
        int format, w, h, depth;
        const char* header;
        size_t table;
        uint8_t alpha;
    } cases[] = {
        { TX_FMT_ARGB_4444, 64, 32, 7, "3df v2.0\nargb4444\nlod range: 1 64\naspect ratio: 2 1\n", 0, 1 },
        { TX_FMT_INTENSITY_8, 16, 128, 8, "3df v2.0\ni8\nlod range: 1 128\naspect ratio: 1 8\n", 0, 0 },
        { TX_FMT_YIQ_422, 32, 8, 3, "3df v2.0\nyiq\nlod range: 8 32\naspect ratio: 4 1\n", 80, 0 },
        { TX_FMT_AYIQ_8422, 8, 8, 4, "3df v2.0\nayiq8422\nlod range: 1 8\naspect ratio: 1 1\n", 80, 1 },
        { TX_FMT_P_8, 4, 16, 5, "3df v2.0\np8\nlod range: 1 16\naspect ratio: 1 4\n", 1024, 0 },
        { TX_FMT_AP_88, 128, 16, 8, "3df v2.0\nap88\nlod range: 1 128\naspect ratio: 8 1\n", 1024, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const TxMip mip = SomeMip(c.format, c.w, c.h, c.depth);
        ASSERT_EQ(txMipWrite(&mip, "t", ".3df", 0), 1);
        const std::vector<uint8_t> bytes = ReadFile("t.3df");
        const size_t head = std::strlen(c.header);
        // Fatal on purpose, as the lines below index from both ends of the file and rely on this
        // length.
        ASSERT_EQ(bytes.size(), head + c.table + mip.data.size() + 11);
        EXPECT_EQ(Text(bytes, 0, head), c.header);
        EXPECT_EQ(bytes[bytes.size() - 11], 1);                 // chroma-key flag
        EXPECT_EQ(bytes[bytes.size() - 7], c.alpha);            // alpha flag
        if (c.table == 80) {                                    // big-endian: Y[0], then I row 0 red
            EXPECT_EQ(bytes[head], 0);
            EXPECT_EQ(bytes[head + 1], 5);
            EXPECT_EQ(bytes[head + 32], 0xFF);                  // -120 as 16 bits
            EXPECT_EQ(bytes[head + 33], 0x88);
        } else if (c.table == 1024) {
            // Skips entry 0 and reads entry 1, 0xFF010203, again high byte first. The length is
            // given so that the comparison covers exactly four bytes.
            EXPECT_EQ(Text(bytes, head + 4, 4), std::string("\xFF\x01\x02\x03", 4));
        }
    }
}

TEST_F(Tx3dfWriter, PerLevelFormWritesOneFilePerLevelWithoutTrailer)
{
    // The levels are 8 x 4, 4 x 2, 2 x 1 and 1 x 1. The short side cannot go below 1, so the last
    // header says 1 1 where the others say 2 1.
    const TxMip mip = SomeMip(TX_FMT_RGB_565, 8, 4, 4);
    ASSERT_EQ(txMipWrite(&mip, "lvl", ".3df", 1), 1);
    const char* const headers[] = {
        "3df v2.0\nrgb565\nlod range: 8 8\naspect ratio: 2 1\n",
        "3df v2.0\nrgb565\nlod range: 4 4\naspect ratio: 2 1\n",
        "3df v2.0\nrgb565\nlod range: 2 2\naspect ratio: 2 1\n",
        "3df v2.0\nrgb565\nlod range: 1 1\naspect ratio: 1 1\n",
    };
    for (int level = 0; level < 4; level++) {
        const std::vector<uint8_t> bytes = ReadFile("lvl" + std::to_string(level) + ".3df");
        const size_t head = std::strlen(headers[level]);
        // Header and texels account for the whole size, so a trailer written by mistake would fail
        // here.
        ASSERT_EQ(bytes.size(), head + mip.LevelSize(level)) << "level " << level;
        EXPECT_EQ(Text(bytes, 0, head), headers[level]);
        EXPECT_TRUE(std::equal(bytes.begin() + std::ptrdiff_t(head), bytes.end(),
                               mip.data.begin() + std::ptrdiff_t(mip.LevelOffset(level))));
    }

    // The .tga form writes each ARGB 8888 level as a picture of its own.
    TxMip argb = ToMip(MakePicture(PLASMA, 4, 2));
    ASSERT_EQ(txMipMipmap(&argb), 1);
    ASSERT_EQ(txMipWrite(&argb, "pic", ".tga", 1), 1);
    for (int level = 0; level < argb.depth; level++) {
        const std::vector<uint8_t> bytes = ReadFile("pic" + std::to_string(level) + ".tga");
        TxMip back;
        TxSourceInfo info;
        ASSERT_EQ(txReadTGA(bytes.data(), bytes.size(), &back, &info), 1);
        // Compares the picture read back with its slice of the mip. For the last level,
        // LevelOffset(level + 1) has to give the end of the data.
        EXPECT_EQ(back.data, std::vector<uint8_t>(argb.data.begin() + std::ptrdiff_t(argb.LevelOffset(level)),
                                                  argb.data.begin() + std::ptrdiff_t(argb.LevelOffset(level + 1))));
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Tx3dfWriter, VerboseNamesEachFileAndItsFormat)
{
    const TxMip mip = SomeMip(TX_FMT_ARGB_1555, 2, 2, 2);
    // First without the verbose setting, to show that the message stays away until txVerboseSet
    // asks for it.
    ASSERT_EQ(txMipWrite(&mip, "quiet", ".3df", 0), 1);
    EXPECT_FALSE(Said("Writing file \"quiet.3df\" (format: argb1555)"));
    txVerboseSet(1);
    ASSERT_EQ(txMipWrite(&mip, "loud", ".3df", 0), 1);
    EXPECT_TRUE(Said("Writing file \"loud.3df\" (format: argb1555)"));
}

TEST_F(Tx3dfWriter, ReportsEachRefusalAndLeavesNoFileBehind)
{
    // Opening /dev/full works but writing to it fails for lack of space, so the link gives a full
    // disk without filling one.
    std::filesystem::create_symlink("/dev/full", "full.3df");
    TxMip deep = SomeMip(TX_FMT_RGB_565, 4, 4, 1);
    deep.depth = 4;                         // 4 x 4 has three levels
    // The data is grown to match the false depth, so the level count is the one thing wrong with
    // this mip.
    deep.data.resize(deep.TotalSize());
    const struct {
        const char* name;
        TxMip mip;
        const char* path;
        const char* ext;
        const char* error;
        const char* leftover;               // file that must not exist afterwards
    } cases[] = {
        { "100 x 64", SomeMip(TX_FMT_RGB_565, 100, 64, 1), "odd", ".3df", "txMipWrite: size not power of 2!", "odd.3df" },
        { "unknown extension", SomeMip(TX_FMT_RGB_565, 4, 4, 1), "x", ".bmp", "txMipWrite: Bad output format", "x.bmp" },
        { "upper-case extension", SomeMip(TX_FMT_RGB_565, 4, 4, 1), "x", ".3DF", "txMipWrite: Bad output format", "x.3DF" },
        { "tga of rgb565", SomeMip(TX_FMT_RGB_565, 4, 4, 1), "x", ".tga", "txMipWrite: TGA format must be ARGB_8888", "x.tga" },
        { "missing directory", SomeMip(TX_FMT_RGB_565, 4, 4, 1), "nowhere/x", ".3df", "Unable to open output file.", "nowhere" },
        { "full disk", SomeMip(TX_FMT_RGB_565, 4, 4, 1), "full", ".3df", "txMipWrite: Write failed.", "full.3df" },
        { "16 : 1", SomeMip(TX_FMT_RGB_565, 16, 1, 1), "long", ".3df", "txMipWrite: aspect ratio not supported!", "long.3df" },
        { "levels beyond 1 x 1", deep, "deep", ".3df", "txMipWrite: Bad mipmap.", "deep.3df" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the check below demands exactly one error and that it belongs
        // to this case.
        Messages().clear();
        EXPECT_EQ(txMipWrite(&c.mip, c.path, c.ext, 0), 0);
        EXPECT_EQ(Errors(), std::vector<std::string>{ c.error });
        // symlink_status looks at the link and does not follow it: for "full.3df" the link itself
        // must be gone, while /dev/full naturally still exists. For the missing directory, the
        // name checked is the directory, which the writer must not create.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(c.leftover)));
    }
}

TEST_F(Tx3dfWriter, FailedTrailerWriteIsReportedAndTheFileRemoved)
{
    const TxMip mip = SomeMip(TX_FMT_RGB_565, 4, 4, 3);
    // Header length plus 42 bytes, the 16 + 4 + 1 texels of three levels at two bytes each.
    const size_t body = std::strlen("3df v2.0\nrgb565\nlod range: 1 4\naspect ratio: 1 1\n") + mip.data.size();

    // Files may grow to exactly the 3DF part: the trailer is the write that fails.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // A write past the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it turns into a failed write that the writer can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    // The soft limit alone is lowered. An unprivileged process may raise that again up to the hard
    // limit, but could not undo a lowered hard one.
    limit.rlim_cur = body;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int ok = txMipWrite(&mip, "cut", ".3df", 0);
    // Put back before any check, since the limit holds for every file of the process, including
    // one the test output may go to. The signal's handler returns after the limit, so no write
    // meets the limit unprotected.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ok, 0);
    // This text differs from "txMipWrite: Write failed." in the full-disk case, which proves that
    // the body was written and the trailer was what failed.
    EXPECT_EQ(Errors(), std::vector<std::string>{ "write failed." });
    EXPECT_FALSE(std::filesystem::exists("cut.3df"));
}

TEST_F(Tx3dfWriter, CallbackThatThrowsMidWriteLeavesNoFile)
{
    // The renderer's fatal-report path unwinds out of the callback.
    txErrorSetCallback([](const char* text, int) {
        // rfind with position 0 tests for a prefix. The message with this beginning is sent while
        // the file is being written, so the exception leaves txMipWrite with a file already begun,
        // and that file has to be removed on the way out.
        if (std::string(text).rfind("Chromakeyed", 0) == 0)
            throw std::runtime_error(text);
    });
    const TxMip mip = SomeMip(TX_FMT_RGB_565, 4, 4, 3);
    EXPECT_THROW(txMipWrite(&mip, "thrown", ".3df", 0), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists("thrown.3df"));
}

TEST_F(Tx3dfWriter, ReplacesAnExistingFileWhateverItsCase)
{
    // The old file has lower-case letters and other contents. The write under "WALL" must end up
    // in it and not add a second file beside it.
    WriteFile("wall.3df", { 1, 2, 3 });
    const TxMip mip = SomeMip(TX_FMT_RGB_565, 2, 2, 2);
    ASSERT_EQ(txMipWrite(&mip, "WALL", ".3df", 0), 1);
    EXPECT_FALSE(std::filesystem::exists("WALL.3df"));
    EXPECT_EQ(Read3dfFile("wall.3df").formatName, "rgb565");
}

// ---------------------------------------------------------------------------

class Tx3dfReader : public TexusTest {};

TEST_F(Tx3dfReader, ReadsBackWhatTheWriterWroteInEveryFormat)
{
    for (int format : { 0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, int(TX_FMT_ARGB_8888) }) {
        SCOPED_TRACE(txFormatName(format));
        // 16 x 4 with five levels goes down to 1 x 1, so the smaller levels, where the short side
        // has stopped at 1, are read back as well.
        const TxMip mip = SomeMip(format, 16, 4, 5);
        ASSERT_EQ(txMipWrite(&mip, "rt", ".3df", 0), 1);
        const std::vector<uint8_t> bytes = ReadFile("rt.3df");
        TxMip back;
        int trailer = 0;
        ASSERT_EQ(txRead3DF(bytes.data(), bytes.size(), &back, &trailer), 1);
        // Started at 0, so the 1 can come only from the reader having found a trailer.
        EXPECT_EQ(trailer, 1);
        EXPECT_EQ(back.format, format);
        EXPECT_EQ(back.width, 16);
        EXPECT_EQ(back.height, 4);
        EXPECT_EQ(back.depth, 5);
        EXPECT_EQ(back.data, mip.data);
        // The tables are compared just for the formats that carry them; for the others the file
        // holds none, and the mip's own tables are not written.
        if (txFormatHasNcc(format)) {
            EXPECT_EQ(std::memcmp(&back.ncc, &mip.ncc, sizeof(TxNcc)), 0);
        }
        if (txFormatHasPalette(format)) {
            EXPECT_EQ(std::memcmp(back.palette, mip.palette, sizeof(mip.palette)), 0);
        }
        EXPECT_EQ(back.chromaKeyed, 1);
        EXPECT_EQ(back.meanBlue, 33);
    }
}

TEST_F(Tx3dfReader, RefusesBadHeadersAndShortFiles)
{
    const TxMip mip = SomeMip(TX_FMT_RGB_565, 256, 64, 9);
    ASSERT_EQ(txMipWrite(&mip, "ok", ".3df", 0), 1);
    const std::vector<uint8_t> good = ReadFile("ok.3df");
    const size_t head = std::strlen("3df v2.0\nrgb565\nlod range: 1 256\naspect ratio: 4 1\n");
    // Everything after the header, trailer included.
    const std::vector<uint8_t> texels(good.begin() + std::ptrdiff_t(head), good.end());
    // Puts another header before the same bytes, so that a refusal can come from the header alone.
    auto file = [&](const std::string& header) {
        std::vector<uint8_t> b(header.begin(), header.end());
        b.insert(b.end(), texels.begin(), texels.end());
        return b;
    };

    // The header of the edge case: 256 x 64, LODs 0..8, 21847 texels of two bytes.
    TxMip back;
    ASSERT_EQ(txRead3DF(good.data(), good.size(), &back, nullptr), 1);
    // Level by level: 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 2 + 1 = 21847.
    EXPECT_EQ(back.TotalSize(), 21847u * 2);
    // The capital D in the magic must be accepted, whereas "3xf" in the table below is not.
    const std::vector<uint8_t> upper = file("3Df v2.0\nrgb565\nlod range: 1 256\naspect ratio: 4 1\n");
    EXPECT_EQ(txRead3DF(upper.data(), upper.size(), &back, nullptr), 1);

    // The header cases keep the full texel data and the two cut ones keep a valid beginning, so
    // the expected error tells which check refused the file. Twenty bytes end inside the third
    // line: the first two take 9 + 7 = 16.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        { "wrong magic", file("3xf v2.0\nrgb565\nlod range: 1 256\naspect ratio: 4 1\n"), "txRead3DF: Not a 3DF file." },
        { "unknown format", file("3df v2.0\nrgb555\nlod range: 1 256\naspect ratio: 4 1\n"), "txRead3DF: Bad 3DF header." },
        { "smallest above largest", file("3df v2.0\nrgb565\nlod range: 256 128\naspect ratio: 4 1\n"), "txRead3DF: Bad 3DF header." },
        { "lod beyond 256", file("3df v2.0\nrgb565\nlod range: 1 512\naspect ratio: 4 1\n"), "txRead3DF: Bad 3DF header." },
        { "lod not a power of two", file("3df v2.0\nrgb565\nlod range: 3 256\naspect ratio: 4 1\n"), "txRead3DF: Bad 3DF header." },
        { "aspect 3 : 1", file("3df v2.0\nrgb565\nlod range: 1 256\naspect ratio: 3 1\n"), "txRead3DF: Bad 3DF header." },
        { "aspect 2 : 2", file("3df v2.0\nrgb565\nlod range: 1 256\naspect ratio: 2 2\n"), "txRead3DF: Bad 3DF header." },
        { "texels cut short", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(head + 100)), "txRead3DF: Unexpected end of file." },
        { "header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 20), "txRead3DF: Unexpected end of file." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Messages().clear();
        EXPECT_EQ(txRead3DF(c.bytes.data(), c.bytes.size(), &back, nullptr), 0);
        EXPECT_EQ(Errors(), std::vector<std::string>{ c.error });
    }
}
