// ============================================================================
//  zError_test.cpp - zLOG: line format, filters, outputs, error box, Fatal
// ============================================================================
#include "zError.h"
#include "zTestSupport.h"
#include "zTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives the static reporter zLOG with its outlets replaced by recorders, and checks what comes
// out of each. A report that passes the minimum level becomes one line of elapsed time, prefix and
// text, which goes to the viewer, the console and the message log as far as they are on. From the
// box level up a message box follows, and level 4 then calls the exit callback. Settings and hooks
// are static, so LogReporter fixes the clock and calls Init before each of its tests and undoes
// both afterwards.
struct BoxCall { std::string caption, text; };
std::vector<BoxCall> g_boxes;
// Box and leave-full-screen calls share this one list, because their order relative to each other
// is tested.
std::vector<std::string> g_order;

void RecordBox(const zTEXT& caption, const zTEXT& text)
{
    g_boxes.push_back({ caption, text });
    g_order.push_back("box");
}

void RecordLeaveFullScreen()
{
    g_order.push_back("leave");
}

// The reporter in a known state: started at a fixed time, boxes recorded
// instead of shown. Every test leaves it as the test program found it.
class LogReporter : public ::testing::Test {
protected:
    // The clock has to be fixed before Init, which takes the starting time that elapsed times are
    // counted from. Without AdvanceSeconds each line therefore starts with 0:0.
    void SetUp() override
    {
        start = {};
        // Years count from 1900 and the month stays 0, so this is noon on 1 January 2000.
        start.tm_year = 100;
        start.tm_mday = 1;
        start.tm_hour = 12;
        // Leaves it to the time functions to find out whether daylight saving applies.
        start.tm_isdst = -1;
        zFixLocalTime(&start);
        zLOG::Init();
        zLOG::messageBoxHook = &RecordBox;
        g_boxes.clear();
        g_order.clear();
        log.Clear();                    // drop what Init sent to the viewer
    }

    // The real clock is back before Init runs, so the reporter's new starting time is a real one.
    // Init also puts levels, switches and the exit callback back, so tests may change these
    // freely.
    void TearDown() override
    {
        zLOG::messageBoxHook = nullptr;
        zLOG::leaveFullScreenHook = nullptr;
        zFixLocalTime(nullptr);
        zLOG::Init();
    }

    // Counts from the start and not from the last call: 10 and then 5 gives 5 seconds, not 15. The
    // seconds field may pass 59, as with 65, and is left to be carried into minutes.
    void AdvanceSeconds(int seconds)
    {
        struct tm later = start;
        later.tm_sec += seconds;
        zFixLocalTime(&later);
    }

    // The file layer keeps paths in upper case, as the system names its
    // files; the tests name theirs that way so they find them again.
    static std::string TempPath(const char* name)
    {
        return (std::filesystem::path(::testing::TempDir()) / name).string();
    }

    // Binary mode keeps line ends as they were written. A file that cannot be opened gives an
    // empty string, so a comparison with expected text fails instead of crashing.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    struct tm start;
    zCLogRecorder log;
};

// ---------------------------------------------------------------------------
// Line format
// ---------------------------------------------------------------------------
TEST_F(LogReporter, LineIsElapsedTimePrefixAndText)
{
    AdvanceSeconds(65);
    zLOG::Info("hello");
    ASSERT_EQ(log.Lines().size(), 1u);
    // 65 seconds are 1:5, with no leading zero. The time is filled up to 8 characters, then come a
    // blank, the six-character prefix, another blank and the text.
    EXPECT_EQ(log.Lines()[0], "1:5      Info:  hello");
}

TEST(LogFormat, ElapsedTextIsMinutesColonSecondsPaddedToEight)
{
    // Minutes are not carried into hours: 3600 seconds stay 60:0.
    struct { long seconds; const char* text; } cases[] = {
        { 0,    "0:0     " },
        { 59,   "0:59    " },
        { 65,   "1:5     " },
        { 3600, "60:0    " },
        { 6000000, "100000:0" },     // longer than 8: not cut
        { -5,   "0:0     " },        // a clock set back counts from zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(zLOG::ElapsedText(c.seconds), c.text) << c.seconds;
}

TEST_F(LogReporter, EachLevelHasItsPrefixIdAndBoxRule)
{
    // Level 4 is not in the table because it would call the exit callback; it has its own tests.
    struct { int level; const char* prefix; bool box; } cases[] = {
        { 1, "Info: ", false },
        { 2, "Warn: ", false },
        { 3, "Fault:", true },
        { 5, "",       true },      // unknown level: no prefix, above the box level
        { 0, "",       false },     // below the minimum level: dropped
    };
    for (const auto& c : cases) {
        log.Clear();
        g_boxes.clear();
        // The id comes back even when the report is dropped, so callers can return it directly.
        EXPECT_EQ(zLOG::Report(c.level, 4711, "text"), 4711);
        // A dropped report stores nothing, so the last id and level are not checked for it.
        if (c.level < zLOG::minLevel) {
            EXPECT_TRUE(log.Lines().empty());
            continue;
        }
        ASSERT_EQ(log.Lines().size(), 1u) << c.level;
        // An empty prefix still leaves the blanks on both sides of it.
        EXPECT_EQ(log.Lines()[0], "0:0      " + std::string(c.prefix) + " text");
        EXPECT_EQ(g_boxes.size(), c.box ? 1u : 0u) << c.level;
        EXPECT_EQ(zLOG::lastId, 4711);
        EXPECT_EQ(zLOG::lastLevel, c.level);
    }
}

TEST_F(LogReporter, WrappersPassTheirLevelAndId)
{
    EXPECT_EQ(zLOG::Info("i"), 0);
    EXPECT_EQ(zLOG::lastLevel, 1);
    // Warn and Fault share the id 2, so only lastLevel tells them apart.
    EXPECT_EQ(zLOG::Warn("w"), 2);
    EXPECT_EQ(zLOG::lastLevel, 2);
    EXPECT_EQ(zLOG::Fault("f"), 2);
    EXPECT_EQ(zLOG::lastLevel, 3);
}

TEST_F(LogReporter, LongLinesAreNeverCutShort)
{
    zTEXT text(std::string(5000, 'x'));
    // Init leaves the console off, so it is switched on before the capture starts.
    zLOG::SetConsoleOutput(1);
    ::testing::internal::CaptureStdout();
    zLOG::Info(text);
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "0:0      Info:  " + text + "\n");
}

// ---------------------------------------------------------------------------
// Filters and outputs
// ---------------------------------------------------------------------------
TEST_F(LogReporter, ReportsBelowTheMinimumLevelLeaveNoTrace)
{
    // Leaves id 2 and level 2 behind as a known last report. The dropped one with level 3 and id
    // 77 would show if it were stored.
    zLOG::Warn("first");
    zLOG::minLevel = 4;
    log.Clear();
    EXPECT_EQ(zLOG::Info("i"), 0);
    EXPECT_EQ(zLOG::Warn("w"), 2);
    EXPECT_EQ(zLOG::Report(3, 77, "f"), 77);
    EXPECT_EQ(zLOG::lastId, 2);
    EXPECT_EQ(zLOG::lastLevel, 2);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(LogReporter, WithBothOutputsOffFatalReturnsAndTheProgramGoesOn)
{
    zCFatalCapture fatal;
    // With both switches off a report ends before it is stored or boxed, and even Fatal returns to
    // its caller. A viewer that is switched on but does not answer is a different case, tested
    // further down.
    zLOG::SetViewerOutput(0);
    zLOG::SetConsoleOutput(0);
    EXPECT_EQ(zLOG::Fatal("no way out"), 2);
    EXPECT_EQ(fatal.Count(), 0);
    // Still the value from Init, since no report was stored.
    EXPECT_EQ(zLOG::lastLevel, 0);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(LogReporter, FatalShowsTheBoxThenReachesTheExitCallback)
{
    zCFatalCapture fatal;
    zLOG::leaveFullScreenHook = &RecordLeaveFullScreen;
    // The capture turns the exit callback into an exception. Anything recorded by then, the box
    // included, happened before the program would have ended.
    EXPECT_THROW(zLOG::Fatal("engine broken"), zTFatalReport);
    EXPECT_EQ(fatal.Count(), 1);
    EXPECT_EQ(fatal.LastFatal(), "0:0      Fatal: engine broken");
    EXPECT_EQ(zLOG::lastLevel, 4);
    // Full screen is left first, so the box does not come up behind it.
    EXPECT_EQ(g_order, (std::vector<std::string>{ "leave", "box" }));
}

TEST_F(LogReporter, LevelFiveShowsTheBoxButDoesNotEndTheProgram)
{
    zCFatalCapture fatal;
    // The box shows from its level upwards, but the end depends on level 4 exactly.
    EXPECT_EQ(zLOG::Report(5, 9, "odd"), 9);
    EXPECT_EQ(fatal.Count(), 0);
    EXPECT_EQ(g_boxes.size(), 1u);
}

TEST_F(LogReporter, ViewerOffConsoleOnWritesOnlyTheConsole)
{
    zLOG::SetViewerOutput(0);
    zLOG::SetConsoleOutput(1);
    ::testing::internal::CaptureStdout();
    zLOG::Warn("careful");
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "0:0      Warn:  careful\n");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(zLOG::lastLevel, 2);
}

TEST_F(LogReporter, ViewerGetsLongLinesIn255CharacterPieces)
{
    zTEXT text(std::string(600, 'y'));
    // The line has 16 characters before the text, so 616 are cut into 255, 255 and 106. Joined
    // again they give the line, with nothing added at the cuts.
    zLOG::Info(text);
    const std::string line = "0:0      Info:  " + text;      // 616 characters
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0].size(), 255u);
    EXPECT_EQ(log.Lines()[1].size(), 255u);
    EXPECT_EQ(log.Lines()[0] + log.Lines()[1] + log.Lines()[2], line);
}

TEST_F(LogReporter, SeparatorAndCommandsGoToTheViewerEvenWhenItIsOff)
{
    zLOG::SetViewerOutput(0);
    // Separators and commands bypass the viewer switch, which holds back reports only.
    zLOG::SendSeparator();
    zLOG::ShowViewer(0);
    zLOG::ShowViewer(1);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{ "---------------" }));
    EXPECT_EQ(log.Commands(), (std::vector<std::string>{ "HIDE", "SHOW" }));
}

TEST_F(LogReporter, InitAndDoneSendTheirViewerSequence)
{
    log.Clear();
    zLOG::Done();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{ "---------------" }));
    EXPECT_EQ(log.Commands(), (std::vector<std::string>{ "HIDE" }));

    log.Clear();
    // Each setting is moved off its default first; otherwise the checks after Init would pass even
    // if it reset nothing.
    zLOG::minLevel = 4;
    zLOG::msgBoxLevel = 1;
    zLOG::SetConsoleOutput(1);
    zLOG::SetViewerOutput(0);
    zLOG::Init();
    EXPECT_EQ(log.Commands(), (std::vector<std::string>{ "START", "SHOW" }));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{ "---------------", "---------------" }));
    EXPECT_EQ(zLOG::minLevel, 1);
    EXPECT_EQ(zLOG::msgBoxLevel, 3);
    EXPECT_EQ(zLOG::GetConsoleOutput(), 0);
    EXPECT_EQ(zLOG::GetViewerOutput(), 1);
    // Since Init puts the default callback back, a test has to install its own after SetUp, as the
    // captures in the test bodies do.
    EXPECT_EQ(zLOG::exitCallback, &zLOG::DefaultExit);
}

// ---------------------------------------------------------------------------
// Error box
// ---------------------------------------------------------------------------
TEST(LogErrorBox, TextGetsFramedAndSplitBehindTheFirstParenthesis)
{
    // Text up to the first closing parenthesis, an empty line, then the rest without one leading
    // blank, all between newlines. For ")" the rest is empty, which leaves three newlines at the
    // end.
    struct { const char* text; const char* box; } cases[] = {
        { "plain",     "\nplain\n" },
        { "x) y",      "\nx)\n\ny\n" },
        { "x)y",       "\nx)\n\ny\n" },
        { "x)  y",     "\nx)\n\n y\n" },          // only one blank is removed
        { "a) b) c",   "\na)\n\nb) c\n" },        // only the first parenthesis
        { ")",         "\n)\n\n\n" },
        { "B: (zCBuffer::Write) Maximum size (", "\nB: (zCBuffer::Write)\n\nMaximum size (\n" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(zLOG::ErrorBoxText(c.text), c.box) << c.text;
}

TEST_F(LogReporter, BoxShowsTheReportTextNotTheLine)
{
    // Gives the line a time other than zero; the box must show neither it nor the prefix.
    AdvanceSeconds(10);
    zLOG::Fault("B: (zCFoo::Bar) went wrong");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "Error-Message");
    EXPECT_EQ(g_boxes[0].text, "\nB: (zCFoo::Bar)\n\nwent wrong\n");
}

TEST_F(LogReporter, HeadlessBoxWritesToStderrAndDoesNotWait)
{
    // Without a hook the box goes to stderr as caption, colon and framed text with one more
    // newline, and the call returns at once.
    zLOG::messageBoxHook = nullptr;
    ::testing::internal::CaptureStderr();
    zLOG::Fault("disk) full");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error-Message: \ndisk)\n\nfull\n\n");
}

TEST_F(LogReporter, MessageBoxLevelIsAdjustable)
{
    zLOG::msgBoxLevel = 2;
    zLOG::Warn("now boxed");
    EXPECT_EQ(g_boxes.size(), 1u);
}

// A game without a console and with no viewer running: its lines go nowhere,
// yet each report is still the last one, the box still shows from its level
// and a Fatal still ends the program; any one output that appears takes the
// lines again.
int g_exits = 0;
// Returns instead of throwing, so Report comes back even after level 4 and the table can go on
// with further reports.
void CountExit() { g_exits++; }

TEST_F(LogReporter, LinesNoOutputTakesStillSetTheLastReportTheBoxAndTheEnd)
{
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(1);
    // The recorder is reached through this hook, so it is kept and put back for the last part.
    const auto viewer = zLOG::viewerHook;
    zLOG::viewerHook = nullptr;                                 // no viewer answers
    zLOG::exitCallback = &CountExit;
    g_exits = 0;
    // Boxes and exits are running totals. Level 3 makes the first box, level 4 the second and the
    // only exit, level 5 the third box; the closing Info adds nothing.
    struct { int level, id; size_t boxes; int exits; } cases[] = {
        {1, 0, 0, 0}, {2, 2, 0, 0}, {3, 31, 1, 0}, {4, 2, 2, 1}, {5, 55, 3, 1}, {1, 7, 3, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zLOG::Report(c.level, c.id, "nobody reads this"), c.id) << c.level;
        EXPECT_EQ(zLOG::lastId, c.id) << c.level;
        EXPECT_EQ(zLOG::lastLevel, c.level) << c.level;
        EXPECT_EQ(g_boxes.size(), c.boxes) << c.level;
        EXPECT_EQ(g_exits, c.exits) << c.level;
    }
    // The message log alone takes them.
    const std::string path = TempPath("ZLOG_ALONE.LOG");
    zLOG::OpenMessageLog(path.c_str());
    zLOG::Info("for the file");
    // Closes the file so that it can be read, and leaves the console as the only output in the
    // next step. The reporter takes reports again after Done.
    zLOG::Done();
    EXPECT_NE(ReadFile(path).find("0:0      Info:  for the file\n"), std::string::npos);
    std::remove(path.c_str());
    // So does the console alone, with the viewer off.
    zLOG::SetViewerOutput(0);
    zLOG::SetConsoleOutput(1);
    ::testing::internal::CaptureStdout();
    zLOG::Info("for the console");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "0:0      Info:  for the console\n");
    zLOG::SetConsoleOutput(0);
    // And a viewer that runs.
    zLOG::SetViewerOutput(1);
    zLOG::viewerHook = viewer;
    // Drops whatever the recorder received earlier, so exactly one line is expected.
    log.Clear();
    zLOG::Info("for the viewer");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"0:0      Info:  for the viewer"}));
}

// ---------------------------------------------------------------------------
// Log files
// ---------------------------------------------------------------------------
TEST_F(LogReporter, MessageLogHasItsHeaderAndEveryLaterLine)
{
    const std::string path = TempPath("ZLOG_MESSAGES.LOG");
    zLOG::Info("not in the file");
    zLOG::OpenMessageLog(path.c_str());
    ASSERT_TRUE(zLOG::IsMessageLogOpen());
    AdvanceSeconds(65);
    zLOG::Info("first");
    // A second opening must not empty the file or repeat the header, or "first" would be missing
    // below.
    zLOG::OpenMessageLog(path.c_str());            // already open: nothing happens
    zLOG::Warn("second");
    // The file is read only after Done has closed it, when its lines are sure to be written out.
    zLOG::Done();
    EXPECT_FALSE(zLOG::IsMessageLogOpen());
    EXPECT_EQ(ReadFile(path),
              "Logfile \"Messages\"\n\n\n\n"
              "1:5      Info:  first\n"
              "1:5      Warn:  second\n");
    std::remove(path.c_str());
}

TEST_F(LogReporter, MessageLogGetsLinesEvenWhenBelowTheBoxLevelAndWhole)
{
    const std::string path = TempPath("ZLOG_WHOLE.LOG");
    zLOG::OpenMessageLog(path.c_str());
    // Long enough to be cut for the viewer, while the file has to receive it in one piece.
    zTEXT text(std::string(3000, 'z'));
    zLOG::Info(text);
    zLOG::Done();
    EXPECT_NE(ReadFile(path).find("Info:  " + text + "\n"), std::string::npos);
    std::remove(path.c_str());
}

TEST_F(LogReporter, OpenedFilesLogHasItsHeaderOnly)
{
    const std::string path = TempPath("ZLOG_FILES.LOG");
    zLOG::OpenOpenedFilesLog(path.c_str());
    ASSERT_TRUE(zLOG::IsOpenedFilesLogOpen());
    // Reports go to the message log only; this file must stay without the line.
    zLOG::Info("a report");
    zLOG::Done();
    EXPECT_EQ(ReadFile(path),
              "Logfile \"opened files\"\n\n"
              "Morvek opened the following files while the last run of the program.\n\n");
    std::remove(path.c_str());
}

TEST_F(LogReporter, LogFileThatCannotBeCreatedIsReportedAndStaysClosed)
{
    // The directory does not exist, so creating the file fails.
    const std::string path = TempPath("no_such_dir/zlog.log");
    zLOG::OpenMessageLog(path.c_str());
    EXPECT_FALSE(zLOG::IsMessageLogOpen());
    EXPECT_TRUE(log.Contains("cannot create log file"));
    EXPECT_TRUE(log.Contains(path));
    // The failed opening does not disturb the other outputs.
    zLOG::Info("still fine");
    EXPECT_TRUE(log.Contains("still fine"));
}

} // namespace
