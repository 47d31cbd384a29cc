// ============================================================================
//  winPeriphery_test.cpp - whole runs in child processes: processor, network
//  and sound come up and go down with the framework, and a fault under the
//  game's handler reaches that handler (and the work it leaves for after the
//  signal handler) before the framework's exception filter and its dialog
// ============================================================================
#include "winTestSupport.h"

#include "hException.h"

#include <algorithm>

#include <csignal>

namespace {

class WinPeripheryRun : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        winProcessEndHook = nullptr;        // the child really ends
        hostSetBoxEcho(TRUE);
    }
};

__attribute__((noinline, no_sanitize("undefined"))) void WriteThroughNull()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

LONG WINAPI GameHandler(PEXCEPTION_POINTERS info)
{
    fprintf(stderr, "game handler %08X\n", unsigned(info->ExceptionRecord->ExceptionCode));
    hostRunAfterFault([](void*) { fprintf(stderr, "game clean-up\n"); }, nullptr);
    return EXCEPTION_CONTINUE_SEARCH;
}

TEST_F(WinPeripheryRun, TheGamesHandlerAndItsCleanUpRunBeforeTheFrameworksDialog)
{
    winTestMain = [] {
        HOSTEXCEPTIONFRAME frame = {GameHandler, nullptr, nullptr};
        hostPushExceptionFrame(&frame);
        WriteThroughNull();
        hostPopExceptionFrame(&frame);
        return 0;
    };
    EXPECT_EXIT(winTestRunWinMain("-nosound -nonetwork"), testing::KilledBySignal(SIGSEGV),
                "game handler C0000005\ngame clean-up\n(.|\n)*Application Error - Access Violation");
}

TEST_F(WinPeripheryRun, ProcessorNetworkAndSoundComeUpAndGoDownWithTheFramework)
{
    std::string log = TempPath("periphery.log");
    std::string line = "-log=" + log + " -log";
    EXPECT_EXIT(winTestRunWinMain(line.c_str()), testing::ExitedWithCode(0), "");
    auto lines = ReadLines(log);
    auto has = [&lines](const std::string& start) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(has("CPU: Processor Vendor ID '"));
    EXPECT_TRUE(has("NET: WinSock v2.2 "));
    EXPECT_TRUE(has("SND: Detected Windows Multimedia sound driver"));
    auto exiting = std::find(lines.begin(), lines.end(), "---- Exiting program");
    ASSERT_NE(exiting, lines.end());
    EXPECT_EQ(*(exiting + 1), "SND: Closing sound system");
    EXPECT_EQ(*(exiting + 2), "NET: Closing network system");
}

} // namespace
