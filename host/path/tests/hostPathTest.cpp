// ============================================================================
//  hostPathTest.cpp - system names on a case-sensitive disk
// ============================================================================
#include "hostPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Gives each test a new temporary directory and an empty listing cache, and deletes the directory
// afterwards. Tests create files with Touch in their disk spelling, then pass names built by Sys
// to the functions under test.
class HostPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/hostPathXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        // The cache belongs to the process and outlives a single test, so each test starts by
        // emptying it.
        hpFlushCache();
    }
    void TearDown() override { fs::remove_all(root); }

    void Touch(const std::string& rel, const std::string& content = "x")
    {
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        // The temporary stream is closed at the end of the statement, so the content is written
        // before the test goes on. An existing file is overwritten.
        std::ofstream(root + "/" + rel) << content;
    }
    // The system's spelling of a path below the fixture's directory.
    std::string Sys(const std::string& rel) const
    {
        std::string s = root + "\\" + rel;
        // The root's slashes are turned as well, so the resolver gets a path with backslashes from
        // its first character on.
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }

    std::string root;
};

TEST_F(HostPath, ResolvesEveryComponentIgnoringCase)
{
    Touch("_intern/lensflare.txt");
    Touch("Data/Sub/File.Tga");
    // The small letter ends in byte 0xA4, which the code page table folds to 0xA5; that is why the
    // name looked up below has 0xC3 0xA5 in its place.
    Touch("j\xC3\xA4ger/x");                              // "jäger" in UTF-8
    struct Case { const char* system; const char* expected; } cases[] = {
        { "_INTERN\\LENSFLARE.TXT", "_intern/lensflare.txt" },
        { "DATA\\SUB\\FILE.TGA",     "Data/Sub/File.Tga" },
        { "data/sub/file.tga",       "Data/Sub/File.Tga" },
        { "_INTERN\\NEW.TXT",        "_intern/NEW.TXT" },        // new file: the system's spelling
        { "MISSING\\DIR\\X.TXT",     "MISSING/DIR/X.TXT" },
        { "DATA\\.\\SUB\\..\\SUB\\FILE.TGA", "Data/./Sub/../Sub/File.Tga" },
        { "J\xC3\xA5GER\\X",          "j\xC3\xA4ger/x" },      // as the engine upper-cased it
    };
    for (const Case& c : cases)
        EXPECT_EQ(hpResolve(Sys(c.system)), root + "/" + c.expected) << c.system;
}

TEST_F(HostPath, DropsTheDriveAndKeepsRelativePathsRelative)
{
    EXPECT_EQ(hpResolve("C:" + Sys("X")), root + "/X");
    EXPECT_EQ(hpResolve(""), ".");
    // Counts on the working directory having no entry that matches "SOME" in any case, since its
    // disk spelling would be returned instead.
    EXPECT_EQ(hpResolve("SOME\\REL"), "SOME/REL");
}

TEST_F(HostPath, ExactSpellingWinsOverCaseVariants)
{
    Touch("Mix.txt", "a");
    Touch("mix.txt", "b");
    Touch("MIX.TXT", "c");
    // Three variants share one folded key. The exact "mix.txt" is returned although "MIX.TXT" is
    // smaller, and only the spelling that matches none exactly falls back to byte order.
    EXPECT_EQ(hpResolve(Sys("mix.txt")), root + "/mix.txt");
    EXPECT_EQ(hpResolve(Sys("MiX.TxT")), root + "/MIX.TXT");    // smallest in byte order
}

TEST_F(HostPath, AComponentThatMoreFollowIsTheDirectoryOfCaseTwins)
{
    Touch("Foo/inner.txt", "in");
    Touch("FOO", "plain file");
    // Here the directory "Bar" is smaller in byte order than the file "bar", the reverse of the
    // "FOO" and "Foo" pair, so both orders are covered.
    Touch("bar", "plain file");
    Touch("Bar/deep/x.txt", "x");
    struct Case { const char* system; const char* expected; } cases[] = {
        { "FOO\\INNER.TXT",     "Foo/inner.txt" },      // the exact spelling is the file: its twin directory
        { "foo\\inner.txt",     "Foo/inner.txt" },
        { "Foo\\inner.txt",     "Foo/inner.txt" },      // the exact spelling is the directory
        { "FOO",                "FOO" },                // the last component may be the file
        { "BAR\\DEEP\\X.TXT",   "Bar/deep/x.txt" },     // no exact spelling: the directory among the variants
        { "BAR",                "Bar" },                // no exact spelling: the smallest in byte order
        { "FOO\\NEW.TXT",       "Foo/NEW.TXT" },        // a new file goes into the directory
    };
    for (const Case& c : cases)
        EXPECT_EQ(hpResolve(Sys(c.system)), root + "/" + c.expected) << c.system;
    FILE* f = hpFOpen(Sys("FOO\\INNER.TXT"), "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
}

TEST_F(HostPath, SeesFilesCreatedAfterTheDirectoryWasListed)
{
    Touch("dir/a.txt");
    EXPECT_EQ(hpResolve(Sys("DIR\\B.TXT")), root + "/dir/B.TXT");   // lists and caches dir
    // Adding the file changes the directory's times, so the cached listing no longer matches and
    // is read again without a flush.
    Touch("dir/b.txt");
    EXPECT_EQ(hpResolve(Sys("DIR\\B.TXT")), root + "/dir/b.txt");
}

TEST_F(HostPath, OpensRenamesAndRemovesBySystemNames)
{
    Touch("sub/old.txt", "hello");
    FILE* f = hpFOpen(Sys("SUB\\OLD.TXT"), "rb");
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    EXPECT_EQ(fread(buf, 1, sizeof buf, f), 5u);
    fclose(f);

    EXPECT_EQ(hpRename(Sys("SUB\\OLD.TXT"), Sys("SUB\\OLD.BAK")), 0);
    // "sub" exists and keeps its disk spelling, while "OLD.BAK" is new and keeps the spelling that
    // was passed in.
    EXPECT_TRUE(fs::exists(root + "/sub/OLD.BAK"));
    EXPECT_FALSE(hpExists(Sys("SUB\\OLD.TXT")));
    EXPECT_TRUE(hpExists(Sys("sub\\old.bak")));
    EXPECT_EQ(hpRemove(Sys("SUB\\OLD.BAK")), 0);
    EXPECT_FALSE(fs::exists(root + "/sub/OLD.BAK"));
    EXPECT_EQ(hpRemove(Sys("SUB\\OLD.BAK")), -1);
}

TEST_F(HostPath, StatsSizeTimesAndDirectoryBit)
{
    Touch("d/f.bin", "12345");
    hpFINDDATA info;
    ASSERT_EQ(hpStat(Sys("D\\F.BIN"), &info), 0);
    EXPECT_EQ(info.size, 5);
    EXPECT_STREQ(info.name, "f.bin");
    EXPECT_EQ(info.attrib & hpATTR_DIR, 0u);
    EXPECT_GT(info.timeWrite, 0);
    ASSERT_EQ(hpStat(Sys("D"), &info), 0);
    EXPECT_NE(info.attrib & hpATTR_DIR, 0u);
    EXPECT_EQ(hpStat(Sys("D\\NONE"), &info), -1);

    // Mode 0444 clears all three write bits, which is the condition for the read-only flag. The
    // fixture can still delete the file, since that depends on the directory's permissions.
    chmod((root + "/d/f.bin").c_str(), 0444);
    ASSERT_EQ(hpStat(Sys("D\\F.BIN"), &info), 0);
    EXPECT_NE(info.attrib & hpATTR_READONLY, 0u);
}

TEST_F(HostPath, ChangesAndReadsTheWorkingDirectory)
{
    Touch("Work/x");
    std::string before = hpGetCwd();
    ASSERT_EQ(hpChDir(Sys("WORK")), 0);
    // getcwd reports a path free of links, so the expected path is made canonical too, in case the
    // temporary directory is reached through one.
    EXPECT_EQ(hpGetCwd(), fs::canonical(root + "/Work").string());
    // The working directory is shared by the whole process, so it is restored before the fixture
    // deletes the one in use.
    ASSERT_EQ(hpChDir(before), 0);
}

TEST(HostPathPattern, MatchesLikeTheWindowsListing)
{
    // Pure string tests that need no files. "*.TGA" rejects "tga" because the rule for names
    // without a dot applies only to patterns ending in ".*".
    struct Case { const char* pattern; const char* name; bool match; } cases[] = {
        { "*.*",   "README",    true },
        { "*.*",   "a.b.c",     true },
        { "*",     "x.tga",     true },
        { "*.TGA", "wall.tga",  true },
        { "*.TGA", "wall.tgax", false },
        { "*.TGA", "tga",       false },
        { "A?C.*", "abc.d",     true },
        { "A?C.*", "abcd.d",    false },
        { "X.*",   "x",         true },
        { "*ab*b", "xabab",     true },
        { "",      "x",         false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hpMatchPattern(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST_F(HostPath, ListsMatchingEntriesSortedIgnoringCase)
{
    Touch("list/b.TGA");
    Touch("list/A.tga");
    Touch("list/c.txt");
    // The directory matches by its own name; "inner" must not appear, as a search does not
    // descend.
    Touch("list/Sub.tga/inner");
    hpFINDDATA e;
    std::vector<std::string> names;
    std::vector<bool> dirs;
    intptr_t h = hpFindFirst(Sys("LIST\\*.TGA"), &e);
    ASSERT_GE(h, 1);
    // hpFindFirst has already filled the first entry, so the body runs once before hpFindNext is
    // asked for more.
    do {
        names.push_back(e.name);
        dirs.push_back((e.attrib & hpATTR_DIR) != 0);
    } while (hpFindNext(h, &e) == 0);
    EXPECT_EQ(hpFindClose(h), 0);
    // Plain byte order would put "Sub.tga" before "b.TGA", so this list also checks that sorting
    // ignores case.
    EXPECT_EQ(names, (std::vector<std::string>{ "A.tga", "b.TGA", "Sub.tga" }));
    EXPECT_EQ(dirs, (std::vector<bool>{ false, false, true }));

    EXPECT_EQ(hpFindFirst(Sys("LIST\\*.NONE"), &e), -1);
    EXPECT_EQ(hpFindNext(h, &e), -1);                   // closed handle
    EXPECT_EQ(hpFindClose(h), -1);
}

} // namespace
