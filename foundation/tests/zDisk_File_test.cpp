// ============================================================================
//  zDisk_File_test.cpp - the plain file on a case-sensitive disk
// ============================================================================
#include "zDisk_File.h"

#include "zDiskTestSupport.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class zDiskFile : public zCDiskFixture {
protected:
    std::vector<std::string> ReadAllLines(zFILE& f)
    {
        std::vector<std::string> lines;
        zTEXT line;
        while (!f.Eof()) {
            f.Read(line);
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(zDiskFile, OpensSystemNamesWhateverTheirCaseOnDisk)
{
    Put("_intern/lensflare.txt", "FLARE\n");
    zFILE_FILE f("_INTERN\\LENSFLARE.TXT");
    ASSERT_EQ(f.Open(), 0);
    zTEXT line;
    f.Read(line);
    EXPECT_EQ(line, "FLARE");
    EXPECT_EQ(f.Close(), 0);
    EXPECT_TRUE(zFILE_FILE("\\_Intern\\LensFlare.TXT").Exists());
    EXPECT_FALSE(zFILE_FILE("\\_INTERN\\NONE.TXT").Exists());
}

TEST_F(zDiskFile, CreateKeepsTheSystemSpellingForNewFiles)
{
    Put("_work/keep", "");
    zFILE_FILE f;
    ASSERT_EQ(f.Create("\\_WORK\\NEW.TXT"), 0);
    EXPECT_EQ(f.Write(zTEXT("abc")), 0);
    EXPECT_EQ(f.Write("def"), 0);
    EXPECT_EQ(f.Write("\x01\x02", 2), 2);
    EXPECT_EQ(f.Size(), 8);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(Get("_work/NEW.TXT"), "abcdef\x01\x02");

    // Writing an existing file in another case truncates that file, not a twin.
    ASSERT_EQ(f.Create("\\_work\\new.txt"), 0);
    f.Close();
    EXPECT_EQ(Get("_work/NEW.TXT"), "");
    EXPECT_FALSE(OnDisk("_work/new.txt"));
}

TEST_F(zDiskFile, ReadsLinesAcrossChunkBordersAndLineEnds)
{
    std::string s252(252, 'a'), s253(253, 'b'), s600(600, 'c');
    struct Case { const char* what; std::string content; std::vector<std::string> lines; } cases[] = {
        { "plain",                "one\ntwo\n",            { "one", "two", "" } },
        { "no final line feed",   "one\ntwo",              { "one", "two" } },
        { "CR LF",                "one\r\ntwo\r\n",        { "one", "two", "" } },
        { "CR before border",     s252 + "\r\nnext\n",     { s252, "next", "" } },
        { "line of 253",          s253 + "\nnext",         { s253, "next" } },
        { "line of 254",          s253 + "x\nnext",        { s253 + "x", "next" } },
        { "line of 600",          s600 + "\n" + s600,      { s600, s600 } },
        { "lone CR at a border",  s252 + "\rx\n",          { s252 + "\rx", "" } },
        { "zero bytes",           std::string("a\0b\n", 4), { std::string("a\0b", 3), "" } },
        { "empty lines",          "\n\n",                  { "", "", "" } },
        { "empty file",           "",                      { "" } },
    };
    for (const Case& c : cases) {
        Put("lines.txt", c.content);
        zFILE_FILE f("LINES.TXT");
        ASSERT_EQ(f.Open(), 0);
        EXPECT_EQ(ReadAllLines(f), c.lines) << c.what;
    }
}

TEST_F(zDiskFile, LastLineWithoutLineFeedThenEmptyAndEof)
{
    Put("last.txt", "first\nlast");
    zFILE_FILE f("LAST.TXT");
    ASSERT_EQ(f.Open(), 0);
    zTEXT line;
    f.Read(line);
    EXPECT_EQ(line, "first");
    f.Read(line);
    EXPECT_EQ(line, "last");
    f.Read(line);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(f.Eof());
}

TEST_F(zDiskFile, BufferLineReadTakesAtMost253CharactersAndKeepsTheLineFeed)
{
    Put("long.txt", std::string(600, 'x') + "\nend");
    zFILE_FILE f("LONG.TXT");
    ASSERT_EQ(f.Open(), 0);
    char buffer[256];
    f.Read(buffer);
    EXPECT_EQ(std::string(buffer), std::string(253, 'x'));
    f.Read(buffer);
    f.Read(buffer);
    EXPECT_EQ(std::string(buffer), std::string(94, 'x') + "\n");
    f.Read(buffer);
    EXPECT_STREQ(buffer, "end");
    f.Read(buffer);
    EXPECT_STREQ(buffer, "");
}

// A file saved whole is written beside its path and replaces the old one only
// when closed complete; until then, and after any failure, the old one stays.
TEST_F(zDiskFile, ASavedWholeFileReplacesTheOldOneOnlyWhenComplete)
{
    Put("_work/save.sav", "old");
    chmod((rootPosix + "/_work/save.sav").c_str(), 0640);
    zCLogRecorder log;

    zFILE_FILE f("\\_WORK\\SAVE.SAV");
    ASSERT_EQ(f.CreateReplacing(), 0);
    EXPECT_TRUE(f.IsReplacing());
    EXPECT_EQ(f.Write("new", 3), 3);
    EXPECT_EQ(Get("_work/save.sav"), "old");                        // nothing changes while writing
    EXPECT_EQ(Listing("_work").size(), 2u);                          // the temporary beside it
    EXPECT_EQ(f.Close(), 0);
    EXPECT_FALSE(f.IsReplacing());
    EXPECT_EQ(Get("_work/save.sav"), "new");                        // in place, in its own spelling
    EXPECT_EQ(Listing("_work"), std::vector<std::string>{ "save.sav" });
    struct stat st;
    ASSERT_EQ(stat((rootPosix + "/_work/save.sav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);                            // and its permissions

    // Discarded, or cut short by a full disk: the old file stays whole.
    ASSERT_EQ(f.CreateReplacing(), 0);
    f.Write("discarded", 9);
    f.DiscardReplacing();
    ASSERT_EQ(f.CreateReplacing(), 0);
    {
        zCFileSizeLimit limit(4);
        std::string big(64 * 1024, 'x');
        f.Write(big.data(), long(big.size()));
        EXPECT_EQ(f.Close(), zERR_FILE_ENOSPC);
    }
    EXPECT_TRUE(log.Contains("B:(zFILE_FILE::Close) No space left on device. Maybe your disk is full. (ENOSPC) -> \"\\_WORK\\SAVE.SAV\""));
    EXPECT_EQ(Get("_work/save.sav"), "new");
    EXPECT_EQ(Listing("_work"), std::vector<std::string>{ "save.sav" });

    // A new file appears only when closed; a file behind a link is replaced
    // where it lives; a directory is never replaced.
    zFILE_FILE fresh("\\_WORK\\FRESH.SAV");
    ASSERT_EQ(fresh.CreateReplacing(), 0);
    EXPECT_FALSE(OnDisk("_work/FRESH.SAV"));
    EXPECT_EQ(fresh.Close(), 0);
    EXPECT_EQ(Get("_work/FRESH.SAV"), "");
    ASSERT_EQ(symlink("save.sav", (rootPosix + "/_work/link.sav").c_str()), 0);
    zFILE_FILE linked("\\_WORK\\LINK.SAV");
    ASSERT_EQ(linked.CreateReplacing(), 0);
    linked.Write("through", 7);
    EXPECT_EQ(linked.Close(), 0);
    EXPECT_EQ(Get("_work/save.sav"), "through");
    struct stat lst;
    ASSERT_EQ(lstat((rootPosix + "/_work/link.sav").c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    zFILE_FILE dir("\\_WORK");
    EXPECT_EQ(dir.CreateReplacing(), zERR_FILE_EACCES);
}

// A device, a pipe or a socket at the path of a whole-file save is written
// where it is: renamed over, it would become a regular file (the tests run as
// root, where /dev/null itself could be replaced). The private device node
// goes first, so that /dev/null is saved to only once a node has survived.
TEST_F(zDiskFile, ASaveToADevicePipeOrSocketWritesItInPlace)
{
    const std::string work = rootPosix + "/_work";
    Put("_work/keep", "");
    auto kindOf = [](const std::string& host) {
        struct stat st;
        return lstat(host.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0u;
    };
    auto save = [](const char* path, const std::string& bytes) {
        zFILE_FILE f(path);
        const int rc = f.CreateReplacing();
        if (rc != 0)
            return rc;
        f.Write(bytes.data(), long(bytes.size()));
        return f.Close();
    };
    const std::string bytes = std::string(100000, 'p') + "end";   // more than a pipe holds

    // A pipe: a child reads all that comes and keeps it in a file.
    ASSERT_EQ(mkfifo((work + "/pipe.sav").c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);                                               // never outlives a broken save
        const int in = open((work + "/pipe.sav").c_str(), O_RDONLY);
        const int out = open((work + "/got").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char block[4096];
        ssize_t n;
        while (in >= 0 && (n = read(in, block, sizeof block)) > 0)
            (void)!write(out, block, size_t(n));
        _exit(in >= 0 && out >= 0 ? 0 : 1);
    }
    EXPECT_EQ(save("\\_WORK\\PIPE.SAV", bytes), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Get("_work/got") == bytes) << Get("_work/got").size() << " bytes came";
    EXPECT_EQ(kindOf(work + "/pipe.sav"), unsigned(S_IFIFO));

    // A socket cannot be opened: the save fails, reported, and leaves it be.
    {
        zCLogRecorder log;
        const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string sockPath = work + "/sock.sav";
        ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
        std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
        ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_NE(save("\\_WORK\\SOCK.SAV", "x"), 0);
        EXPECT_TRUE(log.Contains("B:(zFILE_FILE::Create)"));
        EXPECT_EQ(kindOf(sockPath), unsigned(S_IFSOCK));
        close(sock);
    }

    // A device node of our own: a full one (as /dev/full) reports the lost
    // bytes and stays a device; a discarded save leaves it as it was.
    if (geteuid() == 0) {
        zCLogRecorder log;
        const std::string node = work + "/full.sav";
        ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0);
        EXPECT_EQ(save("\\_WORK\\FULL.SAV", "lost"), zERR_FILE_ENOSPC);
        EXPECT_TRUE(log.Contains("B:(zFILE_FILE::Close) No space left on device. Maybe your disk is full. (ENOSPC) -> \"\\_WORK\\FULL.SAV\""));
        zFILE_FILE discarded("\\_WORK\\FULL.SAV");
        ASSERT_EQ(discarded.CreateReplacing(), 0);
        discarded.Write("never", 5);
        discarded.DiscardReplacing();
        struct stat st;
        ASSERT_EQ(lstat(node.c_str(), &st), 0);
        ASSERT_TRUE(S_ISCHR(st.st_mode));                        // else /dev/null is not risked below
        EXPECT_EQ(st.st_rdev, makedev(1, 7));
    } else {
        std::printf("[  NOTE    ] not root: no device node of our own\n");
    }

    // The system's null device, reached through a link: taken in place too.
    ASSERT_EQ(symlink("/dev/null", (work + "/null.sav").c_str()), 0);
    EXPECT_EQ(save("\\_WORK\\NULL.SAV", bytes), 0);
    EXPECT_EQ(kindOf("/dev/null"), unsigned(S_IFCHR));
    EXPECT_EQ(kindOf(work + "/null.sav"), unsigned(S_IFLNK));
    for (const std::string& name : Listing("_work"))
        EXPECT_EQ(name.find(".~"), std::string::npos) << name;   // no temporary was made or left
}

TEST_F(zDiskFile, ReadOnlyFileOpensForReadingAndRefusesWrites)
{
    Put("ro.txt", "protected");
    chmod((rootPosix + "/ro.txt").c_str(), 0444);
    zCLogRecorder log;
    zFILE_FILE f("RO.TXT");
    ASSERT_EQ(f.Open(), 0);
    char data[16] = {};
    EXPECT_EQ(f.Read(data, 16), 9);
    EXPECT_STREQ(data, "protected");
    EXPECT_NE(f.Write(zTEXT("x")), 0);                        // opened for reading only
    f.Close();
    EXPECT_EQ(Get("ro.txt"), "protected");
}

TEST_F(zDiskFile, ReportsOpenErrorsWithCodeTextAndPath)
{
    zCLogRecorder log;
    zFILE_FILE f("\\DATA\\NONE.TXT");
    EXPECT_EQ(f.Open(), zERR_FILE_ENOENT);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(log.Contains("Fault: B:(zFILE_FILE::Open) No such file or directory. (ENOENT) -> \"\\DATA\\NONE.TXT\""))
        << (log.Lines().empty() ? "" : log.Lines().back());
    EXPECT_EQ(zLOG::lastId, zERR_FILE_ENOENT);

    Put("adir/x", "");
    EXPECT_EQ(zFILE_FILE("ADIR").Open(), zERR_FILE_EACCES);   // a directory is no file

    zFILE_FILE noName;
    EXPECT_EQ(noName.Open(), zERR_FILE_NONAME);
    EXPECT_EQ(noName.Create(), zERR_FILE_NONAME);
    EXPECT_EQ(noName.Close(), 0);
}

TEST_F(zDiskFile, SizeOfAClosedFileIsAFault)
{
    zCLogRecorder log;
    zFILE_FILE f("\\DATA\\NAME.EXT");
    EXPECT_EQ(f.Size(), -1);
    EXPECT_TRUE(log.Contains("B: (zFILE_FILE::Size) File not open: NAME.EXT"));
}

TEST_F(zDiskFile, OpenTwiceWarnsAndKeepsThePosition)
{
    Put("twice.bin", "0123456789");
    zCLogRecorder log;
    zFILE_FILE f("TWICE.BIN");
    ASSERT_EQ(f.Open(), 0);
    EXPECT_EQ(f.Seek(4), 0);
    EXPECT_EQ(f.Open(), 0);
    EXPECT_TRUE(log.Contains("B: (zFILE_FILE::Open) File is still opened"));
    EXPECT_EQ(f.Pos(), 4);
    EXPECT_EQ(f.Size(), 10);
    EXPECT_EQ(f.Pos(), 4);
    char ch = 0;
    EXPECT_EQ(f.ReadChar(ch), 0);
    EXPECT_EQ(ch, '4');
    EXPECT_EQ(f.SeekEnd(), 0);
    EXPECT_EQ(f.ReadChar(ch), 2);
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.Rewind(), 0);
    EXPECT_FALSE(f.Eof());
}

TEST_F(zDiskFile, FindLineAndReadLines)
{
    Put("src.d", "instance A\n{\n  name = \"x\";\n}\ninstance B\n");
    zFILE_FILE f("SRC.D");
    ASSERT_EQ(f.Open(), 0);
    EXPECT_EQ(f.FindLine("name"), "  name = \"x\";");
    EXPECT_EQ(f.FindLine("instance"), "instance B");
    EXPECT_EQ(f.FindLine("missing"), "");
    EXPECT_EQ(f.ReadLines(11, 2), "{\n  name = \"x\";\n");
}

TEST_F(zDiskFile, ReplaceLinesRewritesThroughABackup)
{
    Put("scripts/a.d", "l1\nl2\nl3\nl4\n");
    zFILE_FILE("\\SCRIPTS\\").ChangeDir(0);
    zCLogRecorder log;
    zFILE_FILE f("A.D");
    EXPECT_EQ(f.ReplaceLines("new line\n", 3, 2), 0);
    EXPECT_EQ(Get("scripts/a.d"), "l1\nnew line\nl4\n");
    EXPECT_EQ(Get("scripts/A.BAK"), "l1\nl2\nl3\nl4\n");
    EXPECT_TRUE(log.Contains("B: Updating Source (1.27e-002kb)")) << log.Lines().back();   // 13 bytes
    EXPECT_EQ(hpGetCwd(), rootPosix);

    EXPECT_EQ(f.RemoveLines(3, 1), 0);
    EXPECT_EQ(Get("scripts/a.d"), "l1\nl4\n");
    EXPECT_EQ(Get("scripts/A.BAK"), "l1\nnew line\nl4\n");

    EXPECT_EQ(f.RemoveLines(100, 1), 0);                       // past the end: all kept, reported
    EXPECT_TRUE(log.Contains("Delete: Different Positions"));
    EXPECT_EQ(Get("scripts/a.d"), "l1\nl4\n");
}

TEST_F(zDiskFile, ReplaceLinesOfAMissingFileWritesNothing)
{
    zCLogRecorder log;
    zFILE_FILE f("\\SCRIPTS\\NONE.D");
    EXPECT_EQ(f.ReplaceLines("x\n", 0, 1), zERR_FILE_ENOENT);
    EXPECT_FALSE(OnDisk("SCRIPTS/NONE.D"));
    EXPECT_FALSE(OnDisk("SCRIPTS/NONE.BAK"));
}

TEST_F(zDiskFile, SearchFileFindsTwoLevelsDownAndReturnsToTheRoot)
{
    Put("data/a_first/nothing.txt", "");
    Put("data/Level1/level2/Target.TGA", "t");
    Put("data/.hidden/target.tga", "");
    zFILE_FILE("\\DATA\\").ChangeDir(0);
    zFILE_FILE f;
    EXPECT_EQ(f.SearchFile("TARGET.TGA"), 0);
    EXPECT_EQ(f.GetPath(), "\\DATA\\LEVEL1\\LEVEL2\\TARGET.TGA");
    EXPECT_EQ(hpGetCwd(), rootPosix);
    ASSERT_EQ(f.Open(), 0);
    f.Close();

    EXPECT_EQ(f.SearchFile("LEVEL2\\TARGET.TGA"), 0);          // with a directory part
    EXPECT_EQ(f.GetPath(), "\\DATA\\LEVEL1\\LEVEL2\\TARGET.TGA");
    EXPECT_EQ(f.SearchFile("\\DATA\\LEVEL1\\LEVEL2\\TARGET.TGA"), 0);   // a root path
    EXPECT_EQ(f.GetPath(), "\\DATA\\LEVEL1\\LEVEL2\\TARGET.TGA");

    EXPECT_EQ(f.SearchFile("NOWHERE.TGA"), zERR_FILE_NOTFOUND);
    EXPECT_EQ(f.GetLastError(), zERR_FILE_NOTFOUND);
    EXPECT_EQ(hpGetCwd(), rootPosix);
}

// Plain names searched again from one folder answer from its index: the
// same places as the walk, and files added or removed are seen at once.
TEST_F(zDiskFile, RepeatedSearchesFindWhatTheWalkFindsAndSeeChangesAtOnce)
{
    Put("snd/A.WAV", "a");
    Put("snd/sub1/A.WAV", "shadowed");
    Put("snd/sub1/B.WAV", "b");
    Put("snd/sub2/deep/c.wav", "c");
    Put("snd/.hidden/D.WAV", "");
    zFILE_FILE("\\SND\\").ChangeDir(0);
    zFILE_FILE f;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(f.SearchFile("a.wav"), 0);
        EXPECT_EQ(f.GetPath(), "\\SND\\A.WAV");
        EXPECT_EQ(f.SearchFile("C.WAV"), 0);
        EXPECT_EQ(f.GetPath(), "\\SND\\SUB2\\DEEP\\C.WAV");
        EXPECT_EQ(f.SearchFile("B.WAV"), 0);
        EXPECT_EQ(f.GetPath(), "\\SND\\SUB1\\B.WAV");
        EXPECT_EQ(f.SearchFile("D.WAV"), zERR_FILE_NOTFOUND);
        EXPECT_EQ(hpGetCwd(), rootPosix);
    }
    Put("snd/sub1/D.WAV", "d");
    EXPECT_EQ(f.SearchFile("D.WAV"), 0);
    EXPECT_EQ(f.GetPath(), "\\SND\\SUB1\\D.WAV");
    std::filesystem::remove(rootPosix + "/snd/A.WAV");
    EXPECT_EQ(f.SearchFile("A.WAV"), 0);
    EXPECT_EQ(f.GetPath(), "\\SND\\SUB1\\A.WAV");
    ASSERT_EQ(f.Open(), 0);
    f.Close();
}

TEST_F(zDiskFile, ListsTheCurrentDirectory)
{
    Put("tex/b.tga", "");
    Put("tex/A.TGA", "");
    Put("tex/c.txt", "");
    Put("tex/sub.tga/x", "");
    zFILE_FILE("\\TEX\\").ChangeDir(0);
    zFILE_FILE f;
    std::vector<std::string> paths;
    for (bool more = f.FindFirst("*.TGA"); more; more = f.FindNext())
        paths.push_back(f.GetPath());
    EXPECT_EQ(paths, (std::vector<std::string>{ "A.TGA", "B.TGA", "SUB.TGA\\" }));
    EXPECT_FALSE(f.FindNext());

    zFILE_FILE none("KEEP");
    EXPECT_FALSE(none.FindFirst("*.NONE"));
    EXPECT_EQ(none.GetPath(), "KEEP");
    EXPECT_FALSE(none.FindNext());
}

TEST_F(zDiskFile, FileInformationNeedsNoOpenFile)
{
    Put("info.bin", "12345");
    struct stat st;
    ASSERT_EQ(stat((rootPosix + "/info.bin").c_str(), &st), 0);
    zTIMESTAMP expected;
    expected.SetTime(st.st_mtime);

    zTFILEINFO info;
    EXPECT_EQ(zFILE_FILE("\\INFO.BIN").GetFileInfo(info), 0);
    EXPECT_EQ(info.size, 5);
    EXPECT_TRUE(info.modified == expected);
    EXPECT_EQ(zFILE_FILE("\\NONE.BIN").GetFileInfo(info), zERR_FILE_EEXIST);
}

} // namespace

// The root text is taken off a directory only where it leads it, up to a
// component border; anywhere else the directory is the caller's own.
TEST_F(zDiskFile, SetPathRemovesTheRootOnlyAsALeadingDirectory)
{
    zFILE::SetRootDir("\\TMP\\A");
    struct Case { const char* path; const char* dir; };
    const Case cases[] = {
        { "\\TMP\\A\\Y\\F.TXT",     "\\Y\\" },                    // at the start
        { "\\TMP\\A\\F.TXT",        "\\" },
        { "\\X\\TMP\\A\\Y\\F.TXT",  "\\X\\TMP\\A\\Y\\" },         // in the middle
        { "\\X\\Y\\F.TXT",          "\\X\\Y\\" },                 // absent
        { "\\TMP\\AB\\F.TXT",       "\\TMP\\AB\\" },              // a longer name that starts alike
    };
    for (const Case& c : cases) {
        zFILE_FILE f;
        f.SetPath(c.path);
        EXPECT_EQ(std::string(f.GetDir()), c.dir) << c.path;
    }
}
