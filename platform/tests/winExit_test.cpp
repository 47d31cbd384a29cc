// ============================================================================
//  winExit_test.cpp - fatal errors, the exception filter, the exit, and whole
//  runs of WinMain in child processes
// ============================================================================
#include "winTestSupport.h"

#include "winExit.h"
#include "winFile.h"
#include "winMem.h"

#include <csignal>
#include <cstring>

namespace {

// ---- In-process ----------------------------------------------------------------------------
TEST_F(WinTest, ExceptionMessagesNameTheFaultAndTheAccess)
{
    // The record is filled in by hand, so no real fault has to happen. For an access violation
    // Windows puts the kind of access in ExceptionInformation[0], 0 for a read and 1 for a write,
    // and the target address in ExceptionInformation[1].
    EXCEPTION_RECORD r = {};
    r.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    r.ExceptionAddress = reinterpret_cast<LPVOID>(0x401000);
    r.NumberParameters = 2;
    // Addresses are padded to eight hex digits but never cut: 0 prints as 00000000h, while
    // 0x7ff123456789 keeps all twelve digits. The wording changes with the access too, "write"
    // going with "to" and "read" with "from".
    const struct { ULONG_PTR access; ULONG_PTR address; const char* text; } cases[] = {
        {1, 0, "Skarbel Test has caused an access violation at address 00401000h by attempting to \"write\" to address 00000000h."},
        {0, 0x7ff123456789, "Skarbel Test has caused an access violation at address 00401000h by attempting to \"read\" from address 7FF123456789h."},
    };
    char text[512];
    for (const auto& c : cases) {
        r.ExceptionInformation[0] = c.access;
        r.ExceptionInformation[1] = c.address;
        winExceptionMessage(text, sizeof(text), &r);
        EXPECT_STREQ(text, c.text);
    }
    // The two information values of the last access case are still in the record. The expected
    // text shows that a division fault uses only the code and the address.
    r.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
    winExceptionMessage(text, sizeof(text), &r);
    EXPECT_STREQ(text, "Skarbel Test has performed a Divide by Zero at address 00401000h.");
    EXPECT_STREQ(winExceptionShortName(EXCEPTION_PRIV_INSTRUCTION), "Private Instruction");
    // A code without a short name gives a null pointer, so a caller must test the result before
    // printing it.
    EXPECT_EQ(winExceptionShortName(EXCEPTION_BREAKPOINT), nullptr);
}

TEST_F(WinTest, TheFilterExplainsKnownFaultsAndPassesOthersOn)
{
    // Only Rip and SegCs are filled in, because the box text checked below is built from them:
    // 0x33 and 0x401234 appear as 0033h:00401234h.
    EXCEPTION_RECORD r = {};
    CONTEXT c = {};
    c.Rip = 0x401234;
    c.SegCs = 0x33;
    EXCEPTION_POINTERS info = {&r, &c};

    // A breakpoint is passed on without a box. The count is checked before the known fault below,
    // which does show one.
    r.ExceptionCode = EXCEPTION_BREAKPOINT;
    EXPECT_EQ(winExceptionFilter(&info), EXCEPTION_CONTINUE_SEARCH);
    EXPECT_EQ(BoxCount(), 0);

    r.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
    EXPECT_EQ(winExceptionFilter(&info), EXCEPTION_CONTINUE_SEARCH);     // the default button passes it on
    EXPECT_EQ(LastBoxCaption(), "Application Error - Divide by Zero");
    EXPECT_NE(LastBoxText().find("0033h:00401234h"), std::string::npos) << LastBoxText();

    // The queued answer replaces the default button for the next box. The same record that was
    // passed on above now gives EXCEPTION_EXECUTE_HANDLER.
    hostQueueAnswer(0);                                                 // closing the box
    EXPECT_EQ(winExceptionFilter(&info), EXCEPTION_EXECUTE_HANDLER);
}

TEST_F(WinTest, ASecondFatalErrorWhileOneIsShownReturnsAtOnce)
{
    // Setting the guard by hand imitates a fatal error that is already on show. winFatal must then
    // return, since a WinTProcessEnd thrown here would fail the test.
    winFatalGuard = 1;
    winFatal("second %d", 2);
    EXPECT_EQ(BoxCount(), 0);
    // The guard has to be cleared first, or the next call would return early as well and never
    // throw. Only that call may add a box, so the count goes from 0 to 1.
    winFatalGuard = 0;
    EXPECT_THROW(winFatal("first"), WinTProcessEnd);
    EXPECT_EQ(BoxCount(), 1);
}

TEST_F(WinTest, ASecondExitWhileOneRunsReturnsAtOnce)
{
    // If the guard were ignored, winExit would go on to end the process, which shows up in these
    // tests as an exception, and SUCCEED would not be reached.
    winExitGuard = 1;
    winExit();
    SUCCEED();
}

TEST_F(WinTest, MessagesAreLoggedAndShownInAnInformationBox)
{
    std::string log = TempPath("msg.log");
    // winOpenLogFile takes its path from this buffer, so the name must be in place before the
    // call.
    snprintf(winLogFileName, sizeof(winLogFileName), "%s", log.c_str());
    winOpenLogFile();
    winMessage("Disk %s is full", "C:");
    winCloseLogFile();
    EXPECT_EQ(LastBoxCaption(), "Information");
    EXPECT_EQ(LastBoxText(), "Disk C: is full");
    // Comparing the whole vector also proves that the message is logged once and that nothing else
    // is written. The prefix belongs to the log line alone; the box shows the bare text.
    EXPECT_EQ(ReadLines(log), (std::vector<std::string>{"WIN: Application notified message: Disk C: is full"}));
}

// ---- Whole runs in a child process ------------------------------------------------------------
class WinRun : public WinTest {
protected:
    // EXPECT_EXIT runs its statement in a child process and sees only its exit status and error
    // stream. The hook therefore has to go, so that a real status results, and the boxes must be
    // echoed, because the child's box records are lost to the parent.
    void SetUp() override
    {
        WinTest::SetUp();
        winProcessEndHook = nullptr;        // the child really ends
        hostSetBoxEcho(TRUE);               // and says what it shows on its error stream
    }
};

// The function is kept out of line and out of the undefined-behaviour checks so that the store
// itself raises the fault.
__attribute__((noinline, no_sanitize("undefined"))) void WriteThroughNull()
{
    // Both the pointer and its target are volatile, so the compiler can neither drop the store nor
    // work out beforehand that the address is null.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

TEST_F(WinRun, ANormalRunLogsItsWayInAndOut)
{
    std::string log = TempPath("run.log");
    std::string line = "-log=" + log + " -log -nosound -nonetwork";
    winTestMain = [] { winLog("in the game"); return 0; };
    EXPECT_EXIT(winTestRunWinMain(line.c_str()), testing::ExitedWithCode(0), "");
    // The child wrote this file and has ended by now. The size check keeps the fixed indices, and
    // those counted from the end, inside the vector.
    auto lines = ReadLines(log);
    ASSERT_GE(lines.size(), 8u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the line is the path of the executable, which depends on the machine.
    EXPECT_EQ(lines[0].rfind("LOG: KESTA (Build 98-114W), Executable: /", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "LOG: Skarbel Test version 1.0");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3].rfind("WIN: Running Microsoft Windows NT", 0), 0u) << lines[3];
    // The number of lines before this marker is not fixed, so it is searched for. The line right
    // after it is left unchecked, and the game's own line comes second.
    auto at = std::find(lines.begin(), lines.end(), "---- Starting execution: invoke MainProg()");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*(at + 2), "in the game");
    // Read from the back, the last three lines fix the order of the exit: the exit notice, then
    // the registry, then the window.
    EXPECT_EQ(lines.back(), "WIN: Closing window");
    EXPECT_EQ(*(lines.end() - 2), "WIN: Writing registry");
    EXPECT_EQ(*(lines.end() - 3), "---- Exiting program");
}

TEST_F(WinRun, ASecondInstanceEndsAtOnceWithCodeOne)
{
    // The mapping name is "Lock_" followed by the program name. Holding it here plays the part of
    // a first instance, and the handle must stay open until the child has ended, because the name
    // disappears with its last handle.
    HANDLE first = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, "Lock_Skarbel Test");
    ASSERT_NE(first, nullptr);
    // The pattern "^$" asks for an empty error stream: the second instance must end without
    // showing a box.
    EXPECT_EXIT(winTestRunWinMain("-log"), testing::ExitedWithCode(1), "^$");
    CloseHandle(first);
}

TEST_F(WinRun, UsageRequestShowsTheUsageAndEndsWithCodeZero)
{
    // The request counts even between other options. The pattern matches the caption, skips a line
    // and finds the usage text; the brackets are escaped because the string is a regular
    // expression.
    EXPECT_EXIT(winTestRunWinMain("-log /? -windowed"), testing::ExitedWithCode(0),
                "Skarbel Test Command-Line Options\n.*\n.*Usage: skarbeltest \\[options\\] \\[SavedGame\\[.sav\\]\\]");
}

TEST_F(WinRun, AWriteThroughNullReachesTheExceptionFilter)
{
    // The box comes first, and its default button passes the fault on, so the child still dies
    // from the signal. The code address varies with the build and is matched as any hex digits,
    // while the target must be zero.
    winTestMain = [] { WriteThroughNull(); return 0; };
    EXPECT_EXIT(winTestRunWinMain("-nosound"), testing::KilledBySignal(SIGSEGV),
                "Application Error - Access Violation(.|\n)*Skarbel Test has caused an access violation at address "
                "[0-9A-F]+h by attempting to \"write\" to address 00000000h\\.");
}

// gcc and clang tell an AddressSanitizer build apart differently.
#if defined(__SANITIZE_ADDRESS__)
#define SKARBEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The inner test has its own #if because a compiler without __has_feature could not parse the
// call. If no branch defines the macro, #if reads it as 0 and the plain check is built.
#define SKARBEL_ADDRESS_SANITIZER 1
#endif
#endif

TEST_F(WinRun, WithoutTheErrorTrapAFaultGoesStraightToTheSystem)
{
    // The fault is the same as in the test before, but now no box text may appear. In a sanitizer
    // build the child may end by signal or by exit code, so anything except a normal exit with 0
    // is accepted there.
    winTestMain = [] { WriteThroughNull(); return 0; };
#if SKARBEL_ADDRESS_SANITIZER
    // The sanitizer is the system's handling in such a build.
    EXPECT_EXIT(winTestRunWinMain("-noerrtrap"), [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; },
                "AddressSanitizer: SEGV");
#else
    EXPECT_EXIT(winTestRunWinMain("-noerrtrap"), testing::KilledBySignal(SIGSEGV), "^$");
#endif
}

TEST_F(WinRun, OldSystemsAndFewColoursEndAfterAMessageBox)
{
    hostSetPlatformId(VER_PLATFORM_WIN32s);
    EXPECT_EXIT(winTestRunWinMain(""), testing::ExitedWithCode(3), "This program cannot be run under Win32s");
    // The platform has to be put back before the second run, which would otherwise end with code 3
    // again and never reach the colour check.
    hostSetPlatformId(VER_PLATFORM_WIN32_NT);
    // Four bits per pixel give 16 colours, below the 256 the message asks for.
    hostSetScreenBitsPerPixel(4);
    EXPECT_EXIT(winTestRunWinMain(""), testing::ExitedWithCode(2), "This program requires a 256 color display mode");
}

// winExit from another thread while the main thread holds the log mutex: the
// main thread stops only once it lets go, and the exit completes.
TEST_F(WinRun, ExitFromAnotherThreadDoesNotWaitForTheMainThreadsLock)
{
    std::string log = TempPath("thread.log");
    std::string line = "-log=" + log + " -log -nosound";
    winTestMain = [] {
        // The event is static so that the thread's lambda can use it without a capture, which it
        // needs to be to convert to a plain thread function.
        static HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE exiter = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
            WaitForSingleObject(held, INFINITE);
            winExit();
            return 0;
        }, nullptr, 0, nullptr);
        // Closing the handle does not stop the thread; it only gives up the right to wait for it.
        CloseHandle(exiter);
        // The mutex is taken before the event is set, so the other thread cannot start winExit
        // until the main thread holds the log.
        WaitForSingleObject(winLogMutex, INFINITE);
        SetEvent(held);
        Sleep(200);                     // the exit thread is waiting for the mutex now
        winLog("main thread, holding the log");
        ReleaseMutex(winLogMutex);
        // The main thread never returns, so exit code 0 can come only from winExit on the other
        // thread. The return below is there to give the lambda its int result.
        for (;;)
            Sleep(1000);
        return 0;
    };
    EXPECT_EXIT(winTestRunWinMain(line.c_str()), testing::ExitedWithCode(0), "");
    auto lines = ReadLines(log);
    ASSERT_FALSE(lines.empty());
    // The last line proves that the exit ran to its end, and the search below that the line
    // written under the lock was not lost.
    EXPECT_EQ(lines.back(), "WIN: Closing window");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "main thread, holding the log"), lines.end());
}

} // namespace
