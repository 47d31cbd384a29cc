// ============================================================================
//  zDisk_test.cpp - path parts, the directory state, file dates, zCFilePath
// ============================================================================
#include "zDisk.h"
#include "zDisk_File.h"

#include "zDiskTestSupport.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The path rules under the root 'C:\GAME', without touching the disk.
class zDiskPath : public ::testing::Test {
protected:
    // Root and current directory are static and outlive a test, so they are reset on both sides:
    // no test inherits a directory from the one before, and C:\GAME does not leak into later ones.
    void SetUp() override
    {
        zFILE::ResetDirState();
        zFILE::SetRootDir("C:\\GAME");
    }
    void TearDown() override { zFILE::ResetDirState(); }
};

TEST_F(zDiskPath, SplitsAndRebuildsPaths)
{
    // Each row gives the input and the parts expected from it. For c:/game/data/x.tga the text is
    // upper-cased, slashes become backslashes and the leading C:\GAME is cut off, which leaves
    // \DATA\X.TGA with no drive. The last dot behind the last backslash splits off the extension,
    // so A.B\C has none and A.B.C has C. GetFilename puts the dot in even without an extension
    // ("X."), GetPath does not.
    struct Case {
        const char* input;
        const char* drive; const char* dir; const char* name; const char* ext;
        const char* path; const char* dirPath; const char* filename;
    } cases[] = {
        { "X",                  "",  "",           "X",   "",    "X",                "",            "X." },
        { "A.B\\C",             "",  "A.B\\",      "C",   "",    "A.B\\C",           "A.B\\",       "C." },
        { "D:\\TMP\\F.TXT",     "D", "\\TMP\\",    "F",   "TXT", "D:\\TMP\\F.TXT",   "D:\\TMP\\",   "F.TXT" },
        { "D:\\BACKUP\\GAME\\F","D", "\\BACKUP\\GAME\\", "F", "", "D:\\BACKUP\\GAME\\F", "D:\\BACKUP\\GAME\\", "F." },  // root text inside stays
        { "c:/game/data/x.tga", "",  "\\DATA\\",   "X",   "TGA", "\\DATA\\X.TGA",    "\\DATA\\",    "X.TGA" },
        { "A.B.C",              "",  "",           "A.B", "C",   "A.B.C",            "",            "A.B.C" },
        { "\\DATA\\SUB\\",      "",  "\\DATA\\SUB\\", "", "",    "\\DATA\\SUB\\",    "\\DATA\\SUB\\", "." },
        { "",                   "",  "",           "",    "",    "",                 "",            "." },
        { "_intern/lensflare.txt", "", "_INTERN\\", "LENSFLARE", "TXT", "_INTERN\\LENSFLARE.TXT", "_INTERN\\", "LENSFLARE.TXT" },
    };
    for (const Case& c : cases) {
        zFILE_FILE f(c.input);
        EXPECT_EQ(f.GetDrive(), c.drive) << c.input;
        EXPECT_EQ(f.GetDir(), c.dir) << c.input;
        EXPECT_EQ(f.GetName(), c.name) << c.input;
        EXPECT_EQ(f.GetExt(), c.ext) << c.input;
        EXPECT_EQ(f.GetPath(), c.path) << c.input;
        EXPECT_EQ(f.GetDirPath(), c.dirPath) << c.input;
        EXPECT_EQ(f.GetFilename(), c.filename) << c.input;
    }
}

TEST_F(zDiskPath, SettersReplaceOnePartAndNeverMakeItRootRelative)
{
    zFILE_FILE f("\\DATA\\X.TGA");
    // SetFilename splits at the first dot, giving A and B.C, whereas the constructor would split
    // the same text at the last one.
    f.SetFilename("a.b.c");
    EXPECT_EQ(f.GetName(), "A");
    EXPECT_EQ(f.GetExt(), "B.C");
    // A closing backslash is added, but no leading one; GAME is an ordinary directory here, not
    // the root.
    f.SetDir("game/sub");
    EXPECT_EQ(f.GetDir(), "GAME\\SUB\\");                  // not made root-relative
    f.SetExt("bak");
    f.SetName("y");
    EXPECT_EQ(f.GetPath(), "GAME\\SUB\\Y.BAK");
    f.SetDrive("e");
    EXPECT_EQ(f.GetPath(), "E:GAME\\SUB\\Y.BAK");
    // A name without a dot also clears the old extension BAK.
    f.SetFilename("NOEXT");
    EXPECT_EQ(f.GetPath(), "E:GAME\\SUB\\NOEXT");
    EXPECT_EQ(f.GetFilename(), "NOEXT.");
}

TEST_F(zDiskPath, FullPathJoinsRootCurrentDirectoryAndPath)
{
    // Without a current directory a relative path hangs directly below the root.
    EXPECT_EQ(zFILE_FILE("X").GetFullPath(), "C:\\GAME\\X");              // no current directory yet
    EXPECT_EQ(zFILE_FILE("\\DATA\\Y.Z").GetFullPath(), "C:\\GAME\\DATA\\Y.Z");
    // A path with its own drive is already full and gets neither root nor current directory.
    EXPECT_EQ(zFILE_FILE("D:\\TMP\\F.TXT").GetFullPath(), "D:\\TMP\\F.TXT");

    // ChangeDir only updates the static text; the directory need not exist, which is why these
    // tests can do without a disk.
    zFILE_FILE("\\DATA\\").ChangeDir(0);
    EXPECT_EQ(zFILE::GetCurrentDirText(), "\\DATA\\");
    EXPECT_EQ(zFILE_FILE("X").GetFullPath(), "C:\\GAME\\DATA\\X");
    EXPECT_EQ(zFILE_FILE("SUB\\X").GetFullPath(), "C:\\GAME\\DATA\\SUB\\X");
}

TEST_F(zDiskPath, ChangeDirFollowsAbsoluteRelativeAndDriveParts)
{
    zFILE_FILE("\\DATA\\SCRIPTS\\").ChangeDir(0);
    EXPECT_EQ(zFILE::GetCurrentDirText(), "\\DATA\\SCRIPTS\\");
    EXPECT_EQ(zFILE::GetPhysicalCurrentDir(), "C:\\GAME\\DATA\\SCRIPTS\\");

    zFILE_FILE("CONTENT\\X.D").ChangeDir(0);                        // relative: below the current one
    EXPECT_EQ(zFILE::GetCurrentDirText(), "\\DATA\\SCRIPTS\\CONTENT\\");

    // A leading backslash replaces the current directory instead of going below it.
    zFILE_FILE("\\_WORK\\").ChangeDir(0);
    EXPECT_EQ(zFILE::GetCurrentDirText(), "\\_WORK\\");

    // With a drive the text keeps it, so it is no longer relative to the root.
    zFILE_FILE("E:\\OTHER\\").ChangeDir(0);
    EXPECT_EQ(zFILE::GetCurrentDirText(), "E:\\OTHER\\");
}

TEST_F(zDiskPath, ExpandRootPathOnlyTouchesRootRelativePaths)
{
    // Changed in place. Only the first has a leading backslash; the empty text must pass through
    // without a first character to look at.
    zTEXT a = "\\DATA\\X", b = "DATA\\X", c = "";
    ExpandRootPath(a);
    ExpandRootPath(b);
    ExpandRootPath(c);
    EXPECT_EQ(a, "C:\\GAME\\DATA\\X");
    EXPECT_EQ(b, "DATA\\X");
    EXPECT_EQ(c, "");
}

TEST_F(zDiskPath, FilePathHelperTakesPathsApartWithoutAFactory)
{
    zCFilePath p("\\meshes\\human\\body.3ds");
    EXPECT_EQ(p.GetName(), "BODY");
    EXPECT_EQ(p.GetExt(), "3DS");
    EXPECT_EQ(p.GetDir(), "\\MESHES\\HUMAN\\");
    EXPECT_EQ(p.GetDirPath(), "\\MESHES\\HUMAN\\");
    // Replaces one part in the held file object; name and directory stay as they were.
    p.SetExt("MSH");
    EXPECT_EQ(p.GetPath(), "\\MESHES\\HUMAN\\BODY.MSH");
    zCFilePath empty;
    EXPECT_EQ(empty.GetPath(), "");
    // Even an empty helper holds a file object, and it is the plain disk kind.
    EXPECT_NE(dynamic_cast<zFILE_FILE*>(empty.GetFile()), nullptr);
}

TEST(zDiskHostPath, FoldsCaseExactlyAsTheEngineUpperCases)
{
    // The host path layer keeps its own copy of the upper-casing table.
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += char(c);
    zTEXT engine = all;
    engine.ToUpper();
    EXPECT_EQ(hpUpper(all), std::string(engine));
}

// ---- file dates ------------------------------------------------------------

zTIMESTAMP Stamp(int y, int mo, int d, int h, int mi, int s)
{
    zTIMESTAMP t;
    t.year = y;
    t.month = uint16_t(mo);
    t.day = uint16_t(d);
    t.hour = uint16_t(h);
    t.minute = uint16_t(mi);
    t.second = uint16_t(s);
    return t;
}

TEST(zTimestamp, EarlierComparesDateAndTimeInOrder)
{
    // In the first pair the day falls from 31 to 1 while the month rises, so the larger unit must
    // decide before the smaller one is looked at. Equal stamps are not earlier in either
    // direction.
    struct Case { zTIMESTAMP a, b; bool earlier, equal; } cases[] = {
        { Stamp(1999, 1, 31, 0, 0, 0),  Stamp(1999, 2, 1, 0, 0, 0),   true,  false },  // across months
        { Stamp(1999, 1, 1, 10, 0, 0),  Stamp(1999, 2, 2, 11, 0, 0),  true,  false },
        { Stamp(1999, 3, 5, 10, 0, 0),  Stamp(1999, 3, 5, 10, 0, 1),  true,  false },  // same month
        { Stamp(1999, 12, 31, 23, 59, 59), Stamp(2000, 1, 1, 0, 0, 0), true, false },  // across years
        { Stamp(2000, 1, 1, 0, 0, 0),   Stamp(1999, 12, 31, 23, 59, 59), false, false },
        { Stamp(2001, 6, 7, 8, 9, 10),  Stamp(2001, 6, 7, 8, 9, 10),  false, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.earlier) << c.a.year << "-" << c.a.month << "-" << c.a.day;
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

TEST(zTimestamp, KeysAndFileFormAreTheSystemsOwn)
{
    zTIMESTAMP t = Stamp(1999, 2, 3, 4, 5, 6);
    // The date key holds year and month only, here 511746. The day moves to the top byte of the
    // time key, which is 0x03040506 for day 3, 04:05:06.
    EXPECT_EQ(t.GetDateKey(), 1999u * 256u + 2u);
    EXPECT_EQ(t.GetTimeKey(), ((3u * 256u + 4u) * 256u + 5u) * 256u + 6u);

    unsigned char bytes[16];
    // The 0xEE filling exposes bytes that ToBytes leaves unwritten; the last two must come out as
    // zero.
    memset(bytes, 0xEE, sizeof bytes);
    t.ToBytes(bytes);
    // Little-endian: the year takes four bytes (0x07CF is 1999), then month, day, hour, minute and
    // second take two each.
    const unsigned char expected[16] = { 0xCF, 0x07, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0, 0 };
    EXPECT_EQ(memcmp(bytes, expected, 16), 0);
    zTIMESTAMP back;
    back.FromBytes(bytes);
    EXPECT_TRUE(back == t);
}

TEST(zTimestamp, TakesLocalTime)
{
    // This is 4 January 2000, 01:00 UTC. West of Greenwich it can still be the 3rd, so the
    // expected values come from localtime_r and not from constants.
    time_t when = 946684800 + 3 * 86400 + 3600;            // some day in January 2000
    struct tm local;
    localtime_r(&when, &local);
    zTIMESTAMP t;
    t.SetTime(when);
    // struct tm counts years from 1900 and months from 0.
    EXPECT_EQ(t.year, local.tm_year + 1900);
    EXPECT_EQ(t.month, local.tm_mon + 1);
    EXPECT_EQ(t.day, local.tm_mday);
    EXPECT_EQ(t.hour, local.tm_hour);
    EXPECT_EQ(t.second, local.tm_sec);
}

// ---- the process directory ---------------------------------------------------

class zDiskProcessDir : public zCDiskFixture {};

TEST_F(zDiskProcessDir, SetProcessDirMovesBetweenRootAndCurrentDirectory)
{
    Put("Data/Scripts/x.d", "");
    zFILE_FILE("\\DATA\\SCRIPTS\\").ChangeDir(0);
    EXPECT_EQ(hpGetCwd(), rootPosix);                       // ChangeDir leaves the process alone
    SetProcessDir(1);
    // The process directory gets the spelling on disk, although ChangeDir was given upper case.
    EXPECT_EQ(hpGetCwd(), rootPosix + "/Data/Scripts");
    zFILE_FILE here("NAME.EXT");
    // GetCurrentDir puts the object's own file name behind the current directory.
    EXPECT_EQ(here.GetCurrentDir(), "\\DATA\\SCRIPTS\\NAME.EXT");
    // Back to the root, so the process does not stay in a directory of this test.
    SetProcessDir(0);
    EXPECT_EQ(hpGetCwd(), rootPosix);
}

} // namespace
