// ============================================================================
//  zFileBin_test.cpp - chunked binary files and source stamps
// ============================================================================
#include "zFileBin.h"

#include "zDisk_File.h"
#include "zDiskTestSupport.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <utime.h>

namespace {

// Pins down the chunked binary format from both sides. Chunk() builds the reference bytes: a
// two-byte id and a four-byte length, both low byte first, then the data. Tests either write
// through zCFileBin and compare the file on disk with those bytes, or put hand-made bytes on disk
// and read them back through zCFileBin. The files come from whatever factory zfactory points at,
// so the fixture installs one before each test, and one test swaps in a factory whose files write
// short. The stamp tests at the end set a source file's time and check whether a cache with a
// stored date still counts as fresh.
std::string Chunk(uint16_t id, const std::string& data)
{
    std::string out;
    out += char(id & 0xFF);
    out += char(id >> 8);
    uint32_t len = uint32_t(data.size());
    for (int i = 0; i < 4; ++i)
        out += char((len >> (8 * i)) & 0xFF);
    return out + data;
}

// A plain file whose writes come up short once armed, made by its own factory.
class zCShortWriteFile : public zFILE_FILE {
public:
    using zFILE_FILE::zFILE_FILE;
    using zFILE_FILE::Write;
    // Spends the budget inside the condition: with 8 left, a write of 10 brings it to -2 and only
    // 9 bytes are passed on. Below zero is also the disarmed state, so one write comes up short
    // and the later ones go through whole. The using line above keeps the base's other Write
    // overloads visible, which this override would otherwise hide.
    long Write(const void* data, long count) override
    {
        if (s_failAfter >= 0 && (s_failAfter -= int(count)) < 0)
            return zFILE_FILE::Write(data, count - 1);
        return zFILE_FILE::Write(data, count);
    }
    // Static because the file object is made inside the factory call, where a test has no handle
    // on it.
    static int s_failAfter;                                 // bytes that still succeed; -1: never fail
};
int zCShortWriteFile::s_failAfter = -1;

class zCShortWriteFactory : public zCObjectFactory {
public:
    zFILE* CreateZFile(const zTEXT& path) override { return new zCShortWriteFile(path); }
};

class zFileBin : public zCDiskFixture {
protected:
    void SetUp() override
    {
        zCDiskFixture::SetUp();
        // Must point at a factory before a test opens a file. The pointer is global while the
        // factory is a fixture member, so TearDown has to clear it before the fixture goes.
        zfactory = &factory;
        // The budget outlives a test, and a test that stops at a failed ASSERT would leave it
        // armed for the next one.
        zCShortWriteFile::s_failAfter = -1;
    }
    void TearDown() override
    {
        zfactory = nullptr;
        zCDiskFixture::TearDown();
    }
    zCObjectFactory factory;
};

TEST_F(zFileBin, ChunkLengthsWithAndWithoutEndChunk)
{
    struct Case { const char* what; void (*write)(zCFileBin&); std::string expected; } cases[] = {
        { "back to back", [](zCFileBin& b) {
              // No BinEndChunk here: starting the second chunk settles the first one's length at
              // 3, and BinClose settles the second one's at 5.
              b.BinStartChunk(0xA000); b.BinWrite("abc", 3);
              b.BinStartChunk(0xB000); b.BinWrite("12345", 5); },
          Chunk(0xA000, "abc") + Chunk(0xB000, "12345") },
        { "empty chunk", [](zCFileBin& b) { b.BinStartChunk(0xC000); },
          Chunk(0xC000, "") },
        { "bytes after the end count to the ended chunk", [](zCFileBin& b) {
              // The expected length is 4, not 2, so BinEndChunk does not fix the length for good.
              // It is final once the next chunk starts or the file closes.
              b.BinStartChunk(1); b.BinWrite("ab", 2); b.BinEndChunk();
              b.BinWrite("cd", 2); b.BinStartChunk(2); b.BinEndChunk(); },
          Chunk(1, "abcd") + Chunk(2, "") },
        { "typed values and strings", [](zCFileBin& b) {
              // 2 + 4 + 4 bytes of numbers, low byte first, with 1.0f as 00 00 80 3F. The expected
              // string needs its explicit length of 10 because it contains zero bytes.
              // BinWriteString ends the text with a newline.
              b.BinStartChunk(3); b.BinWriteWord(0x0102); b.BinWriteDWord(0x03040506);
              b.BinWriteFloat(1.0f); b.BinWriteString("NAME"); },
          Chunk(3, std::string("\x02\x01\x06\x05\x04\x03\x00\x00\x80\x3F", 10) + "NAME\n") },
    };
    for (const Case& c : cases) {
        zCFileBin bin;
        ASSERT_EQ(bin.BinCreate("\\CACHE.BIN"), 0);
        c.write(bin);
        bin.BinClose();
        // Compared only after BinClose, because the last chunk's length is not settled before
        // that.
        EXPECT_EQ(Get("CACHE.BIN"), c.expected) << c.what;
        EXPECT_FALSE(bin.BinWriteFailed());
    }
}

TEST_F(zFileBin, ReaderSkipsUnknownChunksAndEndsWithIdZero)
{
    // Each header takes 6 bytes, so the ids sit at 0, 0 + 6 + 3 = 9 and 9 + 6 + 10 = 25.
    Put("cache.bin", Chunk(1, "abc") + Chunk(0x7777, std::string(10, 'u')) + Chunk(3, "\x34\x12"));
    zCFileBin bin;
    // BinOpen answers 1 for success and 0 for a missing file, while BinCreate answers 0 for
    // success.
    ASSERT_EQ(bin.BinOpen("\\CACHE.BIN"), 1);
    std::vector<uint16_t> ids;
    std::vector<long> idPositions;
    while (bin.BinHasMoreChunks()) {
        idPositions.push_back(bin.BinPos());
        uint16_t id;
        bin.BinReadChunk(id);
        ids.push_back(id);
        if (id == 1) {
            char data[3];
            EXPECT_EQ(bin.BinRead(data, 3), 3);
        } else if (id == 3) {
            EXPECT_EQ(bin.BinReadWord(), 0x1234);
        } else {
            bin.BinSkipChunk();
        }
    }
    EXPECT_EQ(ids, (std::vector<uint16_t>{ 1, 0x7777, 3 }));
    EXPECT_EQ(idPositions, (std::vector<long>{ 0, 9, 25 }));   // the skip lands on the next id
    // Starts at a value the reader would not produce, so the 0 below must have been written by
    // BinReadChunk. Running out of chunks is a normal end and does not raise the failure flag.
    uint16_t id = 99;
    bin.BinReadChunk(id);
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(bin.BinReadFailed());
    EXPECT_EQ(bin.BinOpen("\\NONE.BIN"), 0);
}

TEST_F(zFileBin, TruncatedFilesAreReportedAndNeverReadPast)
{
    // Ten bytes of the first case are the 6-byte header and 4 of the 10 data bytes. Three bytes of
    // the second are the id and a single byte of the length, so no data can be read.
    struct Case { const char* what; std::string bytes; long readable; } cases[] = {
        { "data cut short",   Chunk(1, "0123456789").substr(0, 10), 4 },
        { "header cut short", Chunk(1, "0123456789").substr(0, 3),  0 },
        { "empty file",       "",                                   0 },
    };
    for (const Case& c : cases) {
        Put("cut.bin", c.bytes);
        zCLogRecorder log;
        zCFileBin bin;
        ASSERT_EQ(bin.BinOpen("\\CUT.BIN"), 1);
        int rounds = 0;
        // The limit on rounds turns a reader that keeps promising more chunks into a failed check
        // instead of an endless loop.
        while (bin.BinHasMoreChunks() && rounds++ < 10) {
            uint16_t id;
            bin.BinReadChunk(id);
            if (id == 0)
                break;
            char data[10];
            // Filled with a visible character, so that a zero in the last byte proves that BinRead
            // cleared what it could not fill.
            memset(data, '#', sizeof data);
            EXPECT_EQ(bin.BinRead(data, 10), c.readable) << c.what;
            EXPECT_EQ(data[9], '\0') << c.what;           // the rest is zeroed
        }
        EXPECT_LE(rounds, 1) << c.what;
        EXPECT_FALSE(bin.BinHasMoreChunks()) << c.what;
        // An empty file is simply one without chunks; the two cut files must raise the flag.
        EXPECT_EQ(bin.BinReadFailed(), !c.bytes.empty()) << c.what;
    }
}

TEST_F(zFileBin, ReadsStopAtTheEndOfTheChunk)
{
    Put("two.bin", Chunk(1, "\x01\x02") + Chunk(2, "\x05\x06\x07\x08"));
    zCFileBin bin;
    ASSERT_EQ(bin.BinOpen("\\TWO.BIN"), 1);
    uint16_t id;
    bin.BinReadChunk(id);
    // Without the chunk limit the value would take in the first two bytes of the next header. The
    // bytes 01 02 and two zeros give 0x00000201.
    EXPECT_EQ(bin.BinReadDWord(), 0x0201u);                // two bytes of data, the rest zero
    EXPECT_TRUE(bin.BinReadFailed());
    // The first chunk is already used up, so skipping must move nowhere beyond its end for the
    // next id to be 2.
    bin.BinSkipChunk();
    bin.BinReadChunk(id);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(bin.BinReadDWord(), 0x08070605u);
}

TEST_F(zFileBin, AFailedWriteLeavesNoCacheOrThePreviousOne)
{
    zCShortWriteFactory failing;
    zfactory = &failing;
    zCLogRecorder log;
    // An empty string stands for no previous cache, which the *previous tests below rely on.
    for (const char* previous : { "", "old cache" }) {
        if (*previous)
            Put("BROKEN.MSH", previous);
        zCFileBin bin;
        ASSERT_EQ(bin.BinCreate("\\BROKEN.MSH"), 0);
        // Armed after BinCreate, so the file opens normally. The 10 data bytes alone exceed the 8
        // allowed, however the header is written.
        zCShortWriteFile::s_failAfter = 8;
        bin.BinStartChunk(0xB000);
        bin.BinWrite("0123456789", 10);
        EXPECT_TRUE(bin.BinWriteFailed());
        bin.BinClose();
        zCShortWriteFile::s_failAfter = -1;
        EXPECT_EQ(OnDisk("BROKEN.MSH"), *previous != 0);
        EXPECT_EQ(Get("BROKEN.MSH"), previous);
        EXPECT_EQ(Listing().size(), *previous ? 1u : 0u);               // no temporary is left
        EXPECT_TRUE(log.Contains("B: (zCFileBin) writing failed: \"\\BROKEN.MSH\""));
        EXPECT_TRUE(log.Contains("was not written completely, the previous file is kept"));
    }
}

TEST_F(zFileBin, ACallersFileStaysOpenAndIsNotRemoved)
{
    zFILE_FILE world("\\WORLD.TVX");
    ASSERT_EQ(world.Create(), 0);
    world.Write(zTEXT("HEAD"));
    zCFileBin bin;
    // The file is borrowed: BinClose finishes the chunk but leaves closing to the caller. The
    // chunk starts 4 bytes into the file, and TAIL lands behind it only if the position is back at
    // the end once the length is filled in.
    bin.BinSetFile(&world);
    bin.BinStartChunk(0xC000);
    bin.BinWrite("bsp", 3);
    bin.BinClose();
    EXPECT_TRUE(world.IsOpen());
    world.Write(zTEXT("TAIL"));
    world.Close();
    EXPECT_EQ(Get("WORLD.TVX"), "HEAD" + Chunk(0xC000, "bsp") + "TAIL");
}

// ---- source stamps -----------------------------------------------------------

time_t LocalTime(int y, int mo, int d, int h, int mi, int s)
{
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0.
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // Lets mktime work out daylight saving for the date; a fixed 0 would shift summer times by an
    // hour.
    t.tm_isdst = -1;
    return mktime(&t);
}

class zFileBinStamp : public zFileBin {
protected:
    void SetSourceTime(time_t when)
    {
        struct utimbuf times = { when, when };
        // Goes to the real path behind the virtual root, so the file must have been Put first.
        ASSERT_EQ(utime((rootPosix + "/meshes/src.asc").c_str(), &times), 0);
    }
    // A cache holding a stamp chunk: written by the class, or with a stored date.
    void WriteCache(const zTIMESTAMP* stored, const char* name = "SRC.ASC")
    {
        zCFileBin bin;
        ASSERT_EQ(bin.BinCreate("\\CACHE.MSH"), 0);
        bin.BinStartChunk(0xB100);
        if (stored) {
            // Lays down by hand the same 16 date bytes and name that BinWriteSourceFileStats
            // produces, so a test can choose a date unrelated to the source.
            unsigned char bytes[16];
            stored->ToBytes(bytes);
            bin.BinWrite(bytes, 16);
            bin.BinWriteString(name);
        } else {
            bin.BinWriteSourceFileStats(name);
        }
        bin.BinClose();
    }
    // Reads the chunk header first, since the stamp is the chunk's data. Uses EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    bool CacheIsFresh()
    {
        zCFileBin bin;
        EXPECT_EQ(bin.BinOpen("\\CACHE.MSH"), 1);
        uint16_t id;
        bin.BinReadChunk(id);
        return bin.BinReadCompareSrcFileStats();
    }
};

TEST_F(zFileBinStamp, WrittenStampIsTheSourcesTimeAndName)
{
    Put("meshes/src.asc", "x");
    SetSourceTime(LocalTime(2001, 2, 3, 4, 5, 6));
    // The stamp stores a bare name without a directory, so the source is found only while its
    // directory is the current one.
    zFILE_FILE("\\MESHES\\").ChangeDir(0);
    WriteCache(nullptr);
    std::string bytes = Get("CACHE.MSH");
    ASSERT_EQ(bytes.size(), 6u + 16u + 8u);
    // The year takes four bytes, 2001 being 0x07D1, then month, day, hour, minute and second take
    // two each. That makes 14, and two zero bytes fill up the 16.
    const unsigned char stamp[16] = { 0xD1, 0x07, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0, 0 };
    EXPECT_EQ(bytes.substr(6, 16), std::string(reinterpret_cast<const char*>(stamp), 16));
    EXPECT_EQ(bytes.substr(22), "SRC.ASC\n");
    EXPECT_TRUE(CacheIsFresh());

    SetSourceTime(LocalTime(2001, 2, 3, 4, 5, 7));         // touched a second later
    EXPECT_FALSE(CacheIsFresh());
}

TEST_F(zFileBinStamp, StaleAndFreshByDateAndTimeInOrder)
{
    Put("meshes/src.asc", "x");
    zFILE_FILE("\\MESHES\\").ChangeDir(0);
    // Fresh means the stored date is not earlier than the source's. The larger units must decide
    // first: January 31 is older than February 1 although its day and hour are larger numbers.
    struct Case { time_t source; int y, mo, d, h, mi, s; bool fresh; } cases[] = {
        { LocalTime(1999, 1, 31, 12, 0, 0), 1999, 2, 1, 10, 0, 0, true },   // older source, day number larger
        { LocalTime(1999, 2, 1, 10, 0, 0),  1999, 1, 31, 12, 0, 0, false },
        { LocalTime(1999, 5, 5, 5, 5, 5),   1999, 5, 5, 5, 5, 5, true },     // equal
        { LocalTime(2000, 1, 1, 0, 0, 0),   1999, 12, 31, 23, 59, 59, false },
        { LocalTime(1998, 12, 31, 0, 0, 0), 1999, 1, 1, 0, 0, 0, true },
    };
    for (const Case& c : cases) {
        SetSourceTime(c.source);
        zTIMESTAMP stored;
        stored.year = c.y;
        stored.month = uint16_t(c.mo);
        stored.day = uint16_t(c.d);
        stored.hour = uint16_t(c.h);
        stored.minute = uint16_t(c.mi);
        stored.second = uint16_t(c.s);
        WriteCache(&stored);
        EXPECT_EQ(CacheIsFresh(), c.fresh) << c.y << "-" << c.mo << "-" << c.d;
    }
}

TEST_F(zFileBinStamp, AMissingSourceIsReportedAndKeepsTheCache)
{
    zCLogRecorder log;
    WriteCache(nullptr, "GONE.ASC");
    EXPECT_TRUE(log.Contains("Warn:  D: MDL: zFile3D(zCFileBin::BinWriteSourceFileStats): File not found: GONE.ASC"))
        << (log.Lines().empty() ? "" : log.Lines().back());
    // With no source to rebuild from, the comparison answers true and the cache stays in use.
    EXPECT_TRUE(CacheIsFresh());
    EXPECT_TRUE(log.Contains("D: MDL: zFile3D(zCFileBin::BinReadCompareSrcFileStats): File not found: GONE.ASC"));
    EXPECT_EQ(zLOG::lastId, 1000);
}

TEST_F(zFileBinStamp, ADamagedStampRebuildsTheCache)
{
    // Five bytes cannot hold the 16-byte date. The source is missing here as well, yet the answer
    // is false, so the damage outweighs the rule that a missing source keeps the cache.
    Put("cache.msh", Chunk(0xB100, "short"));
    zCLogRecorder log;
    EXPECT_FALSE(CacheIsFresh());
}

} // namespace
