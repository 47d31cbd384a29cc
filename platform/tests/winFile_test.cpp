// ============================================================================
//  winFile_test.cpp - framework files and the log
// ============================================================================
#include "winTestSupport.h"

#include "winFile.h"

#include <cstring>
#include <fstream>

namespace {

class WinLogTest : public WinTest {
protected:
    // The file name must be set before the log is opened. An assertion that fails in here leaves
    // only this helper, not the test that called it.
    void OpenLog()
    {
        path = TempPath("run.log");
        snprintf(winLogFileName, sizeof(winLogFileName), "%s", path.c_str());
        winCreateLogMutex();
        winOpenLogFile();
        ASSERT_NE(winLogFile, nullptr);
    }
    std::string path;
};

struct LoggerArgs {
    const char* tag;
    int         lines;
};

// The body repeats the tag's letter 700 times. A line mixed from two threads would then show a
// foreign letter or a wrong length.
DWORD WINAPI Logger(LPVOID p)
{
    const auto* args = static_cast<const LoggerArgs*>(p);
    std::string body(700, args->tag[0]);
    for (int i = 0; i < args->lines; ++i)
        winLog("%s: %05d %s", args->tag, i, body.c_str());
    return 0;
}

TEST_F(WinLogTest, TwoThreadsLoggingAtOnceNeverShareALine)
{
    OpenLog();
    // The threads receive pointers to these two locals, so both must have ended before the
    // function returns.
    LoggerArgs a = {"A", 1500}, b = {"B", 1500};
    HANDLE threads[2] = {CreateThread(nullptr, 0, Logger, &a, 0, nullptr), CreateThread(nullptr, 0, Logger, &b, 0, nullptr)};
    for (HANDLE t : threads) {
        ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
        CloseHandle(t);
    }
    winCloseLogFile();
    auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3000u);
    // The two threads may interleave in any way, but each one's own lines must keep their order.
    // The array holds the next number expected from A and from B.
    int next[2] = {0, 0};
    for (const std::string& line : lines) {
        // The head is nine characters, as in "A: 00042 ": letter, colon, space, five digits,
        // space. The 700 letters of the body follow.
        ASSERT_EQ(line.size(), 9 + 700u) << line.substr(0, 40);
        int who = line[0] == 'A' ? 0 : 1;
        char expected[16];
        snprintf(expected, sizeof(expected), "%c: %05d ", line[0], next[who]++);
        ASSERT_EQ(line.compare(0, 9, expected), 0) << line.substr(0, 20);
        // From index 9 on, any character other than the line's own letter means that two lines
        // were mixed.
        ASSERT_EQ(line.find_first_not_of(line[0], 9), std::string::npos);
    }
}

TEST_F(WinLogTest, LinesAreCutAt2047Characters)
{
    OpenLog();
    // The text is longer than one log line can hold. The cut must still leave room for the line
    // end, or "after" would be joined to the 2047 characters and only one line be read back.
    std::string huge(5000, 'x');
    winLog("%s", huge.c_str());
    winLog("after");
    winCloseLogFile();
    auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(2047, 'x'));
    EXPECT_EQ(lines[1], "after");
}

TEST_F(WinLogTest, AnUncreatableLogFileLeavesLoggingSilent)
{
    // The folder does not exist, so creating the file fails. That leaves winLogFile null, and
    // winLog must then do nothing rather than report an error through a box.
    snprintf(winLogFileName, sizeof(winLogFileName), "%s", "/nonexistent-folder/x.log");
    winCreateLogMutex();
    winOpenLogFile();
    EXPECT_EQ(winLogFile, nullptr);
    winLog("nowhere");
    EXPECT_EQ(BoxCount(), 0);
}

TEST_F(WinTest, FileRecordsReadWriteAndMeasure)
{
    std::string path = TempPath("data.bin");
    // fileCreate gives a record for writing and fileOpen one for reading. The wrong operation on
    // either returns FALSE and is not fatal.
    WinFile* out = fileCreate(path.c_str());
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(fileWrite(out, "", 0));                 // no system call needed
    EXPECT_TRUE(fileWrite(out, "0123456789", 10));
    EXPECT_FALSE(fileRead(out, nullptr, 1));            // wrong mode
    // Ten bytes show that neither the empty write nor the refused read moved the position.
    EXPECT_EQ(fileGetPos(out), 10u);
    EXPECT_EQ(fileGetSize(out), 10u);
    EXPECT_TRUE(fileClose(out));

    WinFile* in = fileOpen(path.c_str());
    ASSERT_NE(in, nullptr);
    char buffer[4] = {};
    EXPECT_TRUE(fileRead(in, buffer, 4));
    // The buffer holds exactly four bytes and no terminator, so the length is given.
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(fileGetSize(in), 10u);
    EXPECT_EQ(fileGetPos(in), 4u);                      // measuring keeps the position
    EXPECT_FALSE(fileWrite(in, "x", 1));
    EXPECT_TRUE(fileClose(in));

    // A file that cannot be opened gives a null record, which the caller must check. The other
    // functions accept null as well and answer with FALSE or 0.
    EXPECT_EQ(fileOpen(TempPath("missing").c_str()), nullptr);
    EXPECT_EQ(fileOpen(std::string(300, 'n').c_str()), nullptr);   // longer than the record holds
    EXPECT_FALSE(fileWrite(nullptr, "x", 1));
    EXPECT_FALSE(fileClose(nullptr));
    EXPECT_EQ(fileGetSize(nullptr), 0u);
}

TEST_F(WinTest, ReadingPastTheEndIsFatal)
{
    std::string path = TempPath("short.bin");
    // The stream is a temporary that is destroyed at the end of the statement, so the three bytes
    // are written and the file is closed before it is opened below.
    std::ofstream(path) << "abc";
    WinFile* in = fileOpen(path.c_str());
    ASSERT_NE(in, nullptr);
    char buffer[8];
    // Eight bytes are asked of a file of three. A short read is not reported by a return value but
    // ends the program, with the path in the message.
    EXPECT_THROW(fileRead(in, buffer, 8), WinTProcessEnd);
    EXPECT_NE(LastBoxText().find("Fatal Error in fileRead on file \"" + path + "\", error: Input past end of file"),
              std::string::npos) << LastBoxText();
    // The exception left the record open, so it is closed here.
    fileClose(in);
}

} // namespace
