// ============================================================================
//  winTestSupport.cpp - the test program's application record and fixture
// ============================================================================
#include "winTestSupport.h"

#include "winExit.h"
#include "winRes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

// The array ends at its first WIN_MENU_END entry, so a test that fills it must put one after its
// last item, within the 64.
WinMenuEntry winTestMenu[64] = {{WIN_MENU_END, 0, nullptr, nullptr, 0}};

// The record points at winTestMenu and does not copy it, so a test changes the menu by writing to
// the array although the record is const.
const WinApplicationInfo WinAppInfo = {
    "Skarbel Test", "1.0", "[SavedGame[.sav]]", 1024, "Ostrel Vantis", "Skarbel Test", "1.0", 0,
    "Skarbel Test", "skarbeltest", "skarbeltest.log", "About", "No browser", winTestMenu,
};

std::function<int()> winTestMain;

int MainProg()
{
    // Calling an empty std::function would throw, so a test that sets no body gets exit code 0.
    return winTestMain ? winTestMain() : 0;
}

namespace {

// One scratch folder per test process, shared with its death-test children
// (they inherit the environment), which also holds the single-instance locks.
std::string ScratchFolder()
{
    static std::string folder = [] {
        // A death-test child finds the variable set by its parent and uses the same folder. It
        // returns before the atexit below, so it does not delete the folder while the parent still
        // needs it.
        const char* inherited = getenv("SKARBEL_LOCK_DIR");
        if (inherited && *inherited)
            return std::string(inherited);
        char pattern[] = "/tmp/skarbel-platform-XXXXXX";
        // mkdtemp writes the real name over the XXXXXX, so pattern is the folder's path from here
        // on. On failure /tmp itself is used, with no variable set and no removal registered.
        if (!mkdtemp(pattern))
            return std::string("/tmp");
        setenv("SKARBEL_LOCK_DIR", pattern, 1);
        // The registry of the tests lives here too, never in the user's own.
        setenv("SKARBEL_REGISTRY_DIR", (std::string(pattern) + "/registry").c_str(), 1);
        // atexit takes a plain function, so the lambda captures nothing and reads the path back
        // from the environment. The error_code overload keeps a failed removal from throwing
        // during exit.
        atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(getenv("SKARBEL_LOCK_DIR"), ignored);
        });
        return std::string(pattern);
    }();
    return folder;
}

void ThrowProcessEnd(UINT code) { throw WinTProcessEnd{code}; }

} // namespace

void WinTest::SetUp()
{
    // Death-test children start the program afresh instead of continuing from a fork, which
    // matters once threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Called for its side effect: the environment variables must be set before the framework is
    // reset and used.
    ScratchFolder();
    hostUseHeadless();
    hostSetBoxEcho(FALSE);
    hostClearBoxRecords();
    hostClearAnswers();
    winResetState();
    winInstance = GetModuleHandleA(nullptr);
    winRegisterResources();
    winProcessEndHook = ThrowProcessEnd;
    winTestMain = nullptr;
    winTestMenu[0] = WinMenuEntry{WIN_MENU_END, 0, nullptr, nullptr, 0};
}

void WinTest::TearDown()
{
    // Removed before the reset, so a process end from here on no longer throws out of TearDown.
    winProcessEndHook = nullptr;
    winResetState();
    hostFailLocalAlloc(0);
    hostSetPerformanceFrequency(0);
    hostSetScreenBitsPerPixel(32);
    hostSetPlatformId(VER_PLATFORM_WIN32_NT);
    hostClearAnswers();
    hostSetBoxEcho(TRUE);
}

std::string WinTest::TempPath(const std::string& name) const
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name goes in front, as in "AFileIsShownReadOnlyWhole-shown.txt", so tests with
    // different names can use the same file name. Outside a running test info is null and the name
    // stands alone.
    return ScratchFolder() + "/" + (info ? std::string(info->name()) + "-" : "") + name;
}

std::string WinTest::ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> WinTest::ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::string text = ReadText(path);
    size_t start = 0;
    // "a\r\nb" gives "a" and "b". A CR LF at the very end adds no empty line, an empty line in the
    // middle is kept, and a lone LF stays inside its line.
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string WinTest::LastBoxText()
{
    auto records = hostBoxRecords();
    return records.empty() ? std::string() : records.back().text;
}

std::string WinTest::LastBoxCaption()
{
    auto records = hostBoxRecords();
    return records.empty() ? std::string() : records.back().caption;
}

int winTestRunWinMain(const char* commandLine)
{
    std::string line = commandLine;
    // WinMain takes a writable string, so it gets a terminated copy.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    return WinMain(GetModuleHandleA(nullptr), nullptr, buffer.data(), SW_SHOWDEFAULT);
}
