// ============================================================================
//  zCrashReport_test.cpp - the crash report: its pieces in-process, and whole
//  reports left by child processes that really crash under a handler like
//  the game's MainProg
// ============================================================================
#include "zCrashReport.h"

#include "hException.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One folder per test process, shared with its death-test children (they
// inherit the environment).
std::string ReportFolder()
{
    // The initialiser runs once per process. A death-test child finds the variable its parent has
    // set and uses the same folder, so the parent can read the child's report; only the process
    // that created the folder registers its removal.
    static std::string folder = [] {
        const char* inherited = getenv("SKARBEL_CRASH_DIR");
        if (inherited && *inherited)
            return std::string(inherited);
        std::string pattern = std::string(testing::TempDir()) + "skarbel-crash-XXXXXX";
        // mkdtemp writes the final name into its argument, which calls for a mutable,
        // zero-terminated copy.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        // The fallback is the shared temporary folder itself, so it returns before any removal is
        // registered.
        if (!mkdtemp(buffer.data()))
            return std::string(testing::TempDir());
        setenv("SKARBEL_CRASH_DIR", buffer.data(), 1);
        // atexit takes a plain function pointer, so the lambda captures nothing and fetches the
        // path from the environment. The error_code overload keeps a failed removal from throwing
        // during exit.
        atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(getenv("SKARBEL_CRASH_DIR"), ignored);
        });
        return std::string(buffer.data());
    }();
    return folder;
}

std::string ReportPath() { return ReportFolder() + "/errorlog.txt"; }

std::string ReadReport()
{
    // If no report was written the result is an empty string, and the text checks of the tests
    // fail on that.
    std::ifstream in(ReportPath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In this style the child starts the test program anew and runs SetUp itself, removing any
        // older report before it crashes and writes its own.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        zCrashReportSetDirectory(ReportFolder().c_str());
        std::filesystem::remove(ReportPath());
        // A process writes a single report until it is reset, so without this call only the first
        // test here would get one.
        zCrashReportReset();
        // The clean-up slots outlive a test; one left filled would run in the next test's report.
        for (int i = 0; i < zCRASH_CLEANUP_COUNT; ++i)
            zCrashReportSetCleanup(zTCrashCleanup(i), nullptr);
    }
    void TearDown() override
    {
        for (int i = 0; i < zCRASH_CLEANUP_COUNT; ++i)
            zCrashReportSetCleanup(zTCrashCleanup(i), nullptr);
        zCrashReportSetDirectory(nullptr);
        zCrashReportReset();
    }
};

// A page that cannot be read.
struct NoAccessPage {
    // Mapping a real page without access rights guarantees an address that faults and that no
    // other allocation can occupy meanwhile.
    NoAccessPage() : page(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~NoAccessPage() { munmap(page, 4096); }
    uintptr_t Address() const { return reinterpret_cast<uintptr_t>(page); }
    void* page;
};

// Matches the dump's output callback: user carries the target string, and the explicit length
// means that the text need not be terminated.
void AppendTo(void* user, const char* text, size_t length) { static_cast<std::string*>(user)->append(text, length); }

// ---- Pieces ----------------------------------------------------------------------------------
TEST_F(CrashReportTest, KindTextsNameTheExceptionCodes)
{
    // The last row is a code without a text of its own and must get the fallback.
    const struct { DWORD code; const char* text; } cases[] = {
        {0xC0000005, "an Access Violation"},   {0xC0000094, "an Integer Divide by Zero"},
        {0xC00000FD, "a Stack Overflow"},      {0xC000008C, "a Array Bounds Exceeded"},
        {0x40010005, "a Control-C"},           {0xE06D7363, "a Microsoft C++ Exception"},
        {0x12345678, "Unknown exception type"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetExceptionKindText(c.code), c.text);
}

TEST_F(CrashReportTest, FileTimesAreLocalWithEvenSeconds)
{
    // struct tm counts years from 1900 and months from 0, so 99 and 2 mean March 1999. With
    // tm_isdst at -1 mktime works out daylight saving itself. The odd second 7 comes out as 6.
    struct tm t = {};
    t.tm_year = 99;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 7;
    t.tm_isdst = -1;
    char text[40];
    EXPECT_GT(FormatFileTime(mktime(&t), text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "3/7/1999 14:05:06");
    // The buffer still holds the date from above; a failure must return 0 and also empty it.
    EXPECT_EQ(FormatFileTime(time_t(INT64_MAX), text, sizeof(text)), 0u);     // no such local time
    EXPECT_STREQ(text, "");
}

TEST_F(CrashReportTest, MemoryIsRoundedUpToWholeMebibytes)
{
    EXPECT_EQ(zCrashMegabytes(256ull << 20), 256u);
    EXPECT_EQ(zCrashMegabytes((255ull << 20) + (1 << 19)), 256u);
    EXPECT_EQ(zCrashMegabytes(0), 0u);
}

TEST_F(CrashReportTest, TwentyStackWordsDumpAsTwoFullLinesAndOneOfFour)
{
    // Twenty words at eight to a line make 8 + 8 + 4. The values count up from 0x1000, so the last
    // word is 0x1013.
    uint64_t words[20];
    for (int i = 0; i < 20; ++i)
        words[i] = 0x1000 + uint64_t(i);
    std::string text;
    auto start = reinterpret_cast<uintptr_t>(words);
    EXPECT_TRUE(WriteStackDump(AppendTo, &text, start, start + sizeof(words)));
    std::regex line("[0-9a-f]{16}: ([0-9a-f]{16} ){0,7}[0-9a-f]{16}\r\n");
    auto lines = std::vector<std::string>(std::sregex_token_iterator(text.begin(), text.end(), line, 0),
                                          std::sregex_token_iterator());
    ASSERT_EQ(lines.size(), 3u) << text;
    // The address and ": " take 18 characters and each word 17, its 16 digits and one separator.
    // After the last word that separator is the carriage return, and the 1 is the line feed: 18 +
    // 136 + 1 = 155.
    EXPECT_EQ(lines[0].size(), 18u + 8 * 17 + 1);
    EXPECT_EQ(lines[2].size(), 18u + 4 * 17 + 1);
    char first[64];
    snprintf(first, sizeof(first), "%016llx: 0000000000001000 ", static_cast<unsigned long long>(start));
    EXPECT_EQ(lines[0].rfind(first, 0), 0u);
    EXPECT_NE(lines[2].find("0000000000001013\r\n"), std::string::npos);
    // If the matched lines joined together equal the text, nothing stood between them that the
    // pattern skipped.
    EXPECT_EQ(lines[0] + lines[1] + lines[2], text);
}

TEST_F(CrashReportTest, AnUnreadableStackWordEndsTheDumpWithWhatCameBefore)
{
    // Two words at the end of a readable page, then the page no one may read.
    void* pages = mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    mprotect(static_cast<char*>(pages) + 4096, 4096, PROT_NONE);
    // The start lies 16 bytes before the forbidden page. The dump is asked for 64 bytes, eight
    // words, of which only the first two can be read.
    uintptr_t start = reinterpret_cast<uintptr_t>(pages) + 4096 - 16;
    std::string text;
    EXPECT_FALSE(WriteStackDump(AppendTo, &text, start, start + 64));
    // The broken-off line has its address and two words, 18 + 34 = 52 characters, and no line end.
    EXPECT_EQ(text.size(), 18u + 2 * 17);
    munmap(pages, 8192);
}

// ---- A report in-process ----------------------------------------------------------------------
int s_order[zCRASH_CLEANUP_COUNT];
int s_steps = 0;

// A clean-up slot takes a function without arguments, so the step number is a template argument;
// each instance appends its own number to s_order.
template <int Step>
void Note() { s_order[s_steps++] = Step; }

// The volatile pointer hides the null from the optimiser, which could otherwise drop the store.
// The attributes keep the function a separate call and let the fault reach the exception handler
// instead of a sanitizer report.
__attribute__((noinline, no_sanitize("undefined"))) void WriteThroughNull()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

TEST_F(CrashReportTest, AReportWithUnreadableCodeShowsQuestionMarksAndRunsTheCleanUpInOrder)
{
    s_steps = 0;
    // The slots are filled out of order on purpose: the calls must follow the slot numbers, which
    // the loop below expects as 0 to 3, and not the order of registration.
    zCrashReportSetCleanup(zCRASH_DELETE_SOUND, Note<zCRASH_DELETE_SOUND>);
    zCrashReportSetCleanup(zCRASH_GAME_EXIT_HOOK, Note<zCRASH_GAME_EXIT_HOOK>);
    zCrashReportSetCleanup(zCRASH_DELETE_RENDERER, Note<zCRASH_DELETE_RENDERER>);
    zCrashReportSetCleanup(zCRASH_DELETE_MUSIC, Note<zCRASH_DELETE_MUSIC>);

    NoAccessPage code;
    uint64_t stack[4] = {1, 2, 3, 4};
    EXCEPTION_RECORD rec = {};
    rec.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    rec.ExceptionAddress = code.page;
    // An access violation carries two parameters: 0 for a read, then the address. Together they
    // give the line "Read from location 00001234".
    rec.NumberParameters = 2;
    rec.ExceptionInformation[0] = 0;
    rec.ExceptionInformation[1] = 0x1234;
    CONTEXT ctx = {};
    ctx.SegCs = 0x33;
    ctx.Rip = code.Address();
    ctx.Rsp = reinterpret_cast<uintptr_t>(stack);
    EXCEPTION_POINTERS info = {&rec, &ctx};
    // The return value passes the exception on to the next handler; writing a report does not
    // count as handling the fault.
    EXPECT_EQ(WriteCrashReport(&info, "a test"), EXCEPTION_CONTINUE_SEARCH);

    std::string report = ReadReport();
    EXPECT_EQ(report.rfind("\r\n\r\n\r\n\r\n", 0), 0u);
    EXPECT_NE(report.find(" caused an Access Violation in module Unknown at 0033:"), std::string::npos) << report;
    EXPECT_NE(report.find("Exception handler called in a test.\r\n"), std::string::npos);
    EXPECT_NE(report.find("Read from location 00001234 caused an access violation.\r\n"), std::string::npos);
    EXPECT_NE(report.find("Bytes at CS:RIP:\r\n?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? \r\nStack dump:\r\n"),
              std::string::npos) << report;
    EXPECT_NE(report.find("\r\n\tModule list: names, addresses, sizes, time stamps and file times:\r\n"),
              std::string::npos);
    // Unreadable code bytes are dealt with where they are read, so they must not show up as an
    // exception inside the report.
    EXPECT_EQ(report.find("Exception encountered"), std::string::npos);
    ASSERT_EQ(s_steps, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s_order[i], i);

    // One report per process.
    EXPECT_EQ(WriteCrashReport(&info, "again"), EXCEPTION_CONTINUE_SEARCH);
    EXPECT_EQ(ReadReport(), report);
    EXPECT_EQ(s_steps, 4);
}

TEST_F(CrashReportTest, AFaultInTheCleanUpIsNotedAndTheModuleListFollows)
{
    // This callback faults while the report is being written; the report has to survive that and
    // go on.
    zCrashReportSetCleanup(zCRASH_DELETE_RENDERER, WriteThroughNull);
    EXCEPTION_RECORD rec = {};
    rec.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
    CONTEXT ctx = {};
    EXCEPTION_POINTERS info = {&rec, &ctx};
    WriteCrashReport(&info, "main thread");
    std::string report = ReadReport();
    size_t fault = report.find("Exception encountered during stack dump.\r\n");
    size_t modules = report.find("\tModule list:");
    ASSERT_NE(fault, std::string::npos) << report;
    EXPECT_LT(fault, modules);
    EXPECT_NE(report.find("caused an Integer Divide by Zero"), std::string::npos);
}

TEST_F(CrashReportTest, AReportThatCannotBeCreatedSaysSoAndEnds)
{
    // The folder does not exist, so the file cannot be opened. The error goes to stderr, and the
    // caller still gets the answer that lets the exception travel on.
    zCrashReportSetDirectory("/nonexistent-folder/for-sure");
    EXCEPTION_RECORD rec = {};
    CONTEXT ctx = {};
    EXCEPTION_POINTERS info = {&rec, &ctx};
    testing::internal::CaptureStderr();
    EXPECT_EQ(WriteCrashReport(&info, "main thread"), EXCEPTION_CONTINUE_SEARCH);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error creating exception report\n");
}

// ---- Child processes that crash ---------------------------------------------------------------
LONG WINAPI MainProgHandler(PEXCEPTION_POINTERS info) { return WriteCrashReport(info, "main thread"); }

// What the game's MainProg does around the game: the crash report first,
// then the fault goes on (here to the system, which ends the child).
void RunAsMainProg(void (*game)())
{
    // EXPECT_EXIT matches the child's stderr, so this line is the proof that the clean-up ran in
    // the crashing process.
    zCrashReportSetCleanup(zCRASH_GAME_EXIT_HOOK, [] { fprintf(stderr, "game exit hook\n"); });
    // Pushing and popping bracket the game, so the handler is in force just while it runs. In the
    // tests that crash, the pop is not reached.
    HOSTEXCEPTIONFRAME frame = {MainProgHandler, nullptr, nullptr};
    hostPushExceptionFrame(&frame);
    game();
    hostPopExceptionFrame(&frame);
}

__attribute__((noinline, no_sanitize("undefined"))) int Divide(int a, int b)
{
    // Volatile operands keep the division at run time; with plain constants the compiler could
    // fold or remove it and no fault would occur.
    volatile int numerator = a, denominator = b;
    return numerator / denominator;
}

volatile int s_bottom = -1;             // never reached: the stack ends first

__attribute__((noinline)) int Recurse(int depth)
{
    // The array makes every frame at least 256 bytes large, and reading block[0] after the inner
    // call keeps the recursion from being turned into a loop that uses no stack.
    volatile char block[256];
    block[0] = char(depth);
    // s_bottom is volatile, so the compiler has to assume that this exit may be taken and cannot
    // treat the recursion as endless.
    if (depth == s_bottom)
        return 0;
    return Recurse(depth + 1) + block[0];
}

void CheckWholeReport(const std::string& report, const char* kind)
{
    std::string program = "foundation_tests";
    // The program is named twice, as the process and as the module that holds the faulting
    // address, since the crashing functions are part of the test program.
    EXPECT_NE(report.find(program + " caused " + kind + " in module " + program + " at 0033:"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Exception handler called in main thread.\r\nError occurred at "), std::string::npos);
    EXPECT_TRUE(std::regex_search(report, std::regex("\r\n[0-9]+ processor\\(s\\), type 8664\\.\r\n[0-9]+ MBytes "
                                                     "physical memory\\.\r\n")));
    EXPECT_TRUE(std::regex_search(report, std::regex("\r\nRegisters:\r\nRAX=[0-9a-f]{16} CS=0033 RIP=[0-9a-f]{16} "
                                                     "EFLGS=[0-9a-f]{8}\r\nRBX=")))
        << report;
    EXPECT_TRUE(std::regex_search(report, std::regex("Bytes at CS:RIP:\r\n([0-9a-f]{2} ){16}\r\n")));
    EXPECT_TRUE(std::regex_search(report, std::regex("\r\nStack dump:\r\n[0-9a-f]{16}: [0-9a-f]{16} ")));
    // The pattern wants a size that does not begin with 0, so a module listed with no size fails.
    EXPECT_TRUE(std::regex_search(report, std::regex("/" + program + ", loaded at 0x[0-9a-f]+ - [1-9][0-9]* bytes - "
                                                     "[0-9a-f]{8} - file date is [0-9]+/[0-9]+/[0-9]{4} ")))
        << report;
    EXPECT_EQ(report.find("Exception encountered"), std::string::npos);
}

TEST_F(CrashReportTest, ANullWriteLeavesAReportNamingTheWrite)
{
    // Death by SIGSEGV shows that the handler passed the fault on after reporting it. The parent
    // then reads the file the child left behind.
    EXPECT_EXIT(RunAsMainProg(WriteThroughNull), testing::KilledBySignal(SIGSEGV), "game exit hook\n");
    std::string report = ReadReport();
    CheckWholeReport(report, "an Access Violation");
    EXPECT_NE(report.find("\r\nWrite to location 00000000 caused an access violation.\r\n"), std::string::npos);
}

TEST_F(CrashReportTest, AnIntegerDivisionByZeroLeavesAReport)
{
    // On x86 an integer division by zero arrives as SIGFPE, so the child must end with that signal
    // and not with SIGSEGV.
    EXPECT_EXIT(RunAsMainProg([] { fprintf(stderr, "%d\n", Divide(1, 0)); }), testing::KilledBySignal(SIGFPE),
                "game exit hook\n");
    std::string report = ReadReport();
    CheckWholeReport(report, "an Integer Divide by Zero");
    // The line with the kind of access and its address belongs to access violations and must be
    // absent here.
    EXPECT_EQ(report.find("caused an access violation"), std::string::npos);
}

TEST_F(CrashReportTest, AStackOverflowLeavesAReport)
{
    // An exhausted stack also arrives as SIGSEGV, so the report has to tell it from an ordinary
    // bad access, and it has to be written although the recursion has used up the stack.
    EXPECT_EXIT(RunAsMainProg([] { fprintf(stderr, "%d\n", Recurse(0)); }), testing::KilledBySignal(SIGSEGV),
                "game exit hook\n");
    CheckWholeReport(ReadReport(), "a Stack Overflow");
}

} // namespace
