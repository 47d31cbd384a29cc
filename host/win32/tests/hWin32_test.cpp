// ============================================================================
//  hWin32_test.cpp - the Win32 stand-in's own promises: waiting and
//  suspension, files, named mappings, queues across threads, hooks, the key
//  table, headless boxes and dialogs, and faults reaching the filter
// ============================================================================
#include "hWin32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

class HostTest : public ::testing::Test {
protected:
    // Box tests check exact record counts and indices, so a record or an unused answer left by an
    // earlier test would shift their results.
    void SetUp() override
    {
        hostUseHeadless();
        hostSetBoxEcho(FALSE);
        hostClearBoxRecords();
        hostClearAnswers();
    }
    void TearDown() override { hostSetBoxEcho(TRUE); }

    // The process id in the name keeps test runs going on at the same time from opening each
    // other's files.
    static std::string Scratch(const char* name)
    {
        return std::string(testing::TempDir()) + "hWin32-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    }
};

// ---- Waiting, mutexes, events, threads ---------------------------------------------------
TEST_F(HostTest, MutexesAreRecursiveAndOnlyTheOwnerReleases)
{
    HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    // The second thread folds its three checks into its exit code: 1 only if the wait timed out,
    // the release was refused and the error was ERROR_NOT_OWNER. The 20 ms limit matters, since
    // the mutex stays owned until this thread has ended.
    HANDLE other = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        HANDLE mutex = static_cast<HANDLE>(p);
        DWORD taken = WaitForSingleObject(mutex, 20);
        BOOL released = ReleaseMutex(mutex);
        return taken == WAIT_TIMEOUT && !released && GetLastError() == ERROR_NOT_OWNER ? 1 : 0;
    }, m, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(other, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(other, &code);
    EXPECT_EQ(code, 1u);
    // Two successful waits need two releases; the third finds no owner and is refused.
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    CloseHandle(other);
    CloseHandle(m);
    // A closed handle must be reported as a failed wait, neither as a time-out nor as a mutex that
    // was taken.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
}

TEST_F(HostTest, EventsResetByThemselvesOrByHand)
{
    // The third argument starts both events signalled. The second one decides what a wait does:
    // the automatic event is used up by the first wait, the manual one satisfies each wait until
    // ResetEvent.
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(automatic);
    CloseHandle(manual);
}

// The worker of the next test loops without end, so it may still run after that test has returned.
// Once it has released the mutex it touches only this static counter, not the test's local struct.
std::atomic<int> s_progress{0};

// A suspended thread that holds a mutex goes on until it lets go of it, so
// that the suspending thread can take the mutex; then it stays put until it
// is resumed.
TEST_F(HostTest, SuspensionWaitsUntilTheThreadHoldsNoMutex)
{
    struct Shared { HANDLE mutex, holding, release; } shared = {
        CreateMutexA(nullptr, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr),
        CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    s_progress = 0;
    HANDLE worker = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto* s = static_cast<Shared*>(p);
        WaitForSingleObject(s->mutex, INFINITE);
        SetEvent(s->holding);
        WaitForSingleObject(s->release, INFINITE);
        ReleaseMutex(s->mutex);
        for (;;) {
            ++s_progress;
            Sleep(1);
        }
        return 0;
    }, &shared, 0, nullptr);
    // Suspending before the worker owns the mutex would test nothing, so the test waits for the
    // worker's signal first.
    WaitForSingleObject(shared.holding, INFINITE);
    // The return value is the suspend count before the call: 0 here, and 1 when ResumeThread is
    // called below.
    EXPECT_EQ(SuspendThread(worker), 0u);
    // Set only after the suspension was requested: the worker has to wake from this wait and
    // release the mutex although its suspend count is already 1. If it stopped at once, the wait
    // below would run into its 5 second limit.
    SetEvent(shared.release);
    ASSERT_EQ(WaitForSingleObject(shared.mutex, 5000), WAIT_OBJECT_0);
    // A running worker counts up about once a millisecond, so an unchanged value after 50 ms shows
    // that it is parked.
    int parked = s_progress;
    Sleep(50);
    EXPECT_EQ(s_progress, parked);
    EXPECT_EQ(ResumeThread(worker), 1u);
    // Polls for about a second at most (500 times 2 ms) and leaves as soon as the counter moves,
    // so a slow machine does not fail the test.
    for (int i = 0; i < 500 && s_progress == parked; ++i)
        Sleep(2);
    EXPECT_GT(s_progress, parked);
    ReleaseMutex(shared.mutex);
}

TEST_F(HostTest, ThreadsReportTheirExitCode)
{
    // Created suspended, the thread cannot reach ExitThread, so the 30 ms wait has to time out.
    // The 42 comes from ExitThread; the lambda itself never returns a value.
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { ExitThread(42); }, nullptr, CREATE_SUSPENDED, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);
    ResumeThread(t);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(t);
}

// ---- Files and named mappings ------------------------------------------------------------------
TEST_F(HostTest, FilesBehaveAsTheFrameworkExpects)
{
    std::string name = Scratch("file.bin");
    HANDLE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 0u);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(f, "hello", 5, &n, nullptr));
    // Moving by 0 from the current position changes nothing and returns the position, 5 after
    // writing "hello".
    EXPECT_EQ(SetFilePointer(f, 0, nullptr, FILE_CURRENT), 5u);
    CloseHandle(f);

    f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));     // emptied, and says it existed
    EXPECT_EQ(GetFileSize(f, nullptr), 0u);
    WriteFile(f, "abc", 3, &n, nullptr);
    CloseHandle(f);

    f = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    char buffer[8] = {};
    // A marker value: the 0 expected below proves that the successful read cleared the last error,
    // and is not just left over from an earlier call.
    SetLastError(99);
    EXPECT_TRUE(ReadFile(f, buffer, 8, &n, nullptr));           // the end is no error
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(GetLastError(), 0u);
    // The handle was opened with GENERIC_READ alone, so writing through it is refused.
    EXPECT_FALSE(WriteFile(f, "x", 1, &n, nullptr));
    CloseHandle(f);

    EXPECT_EQ(CreateFileA(Scratch("missing").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    char text[256];
    EXPECT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, text, sizeof(text), nullptr), 0u);
    EXPECT_STREQ(text, "The system cannot find the file specified.\r\n");
    remove(name.c_str());
}

TEST_F(HostTest, ANamedMappingIsHeldUntilItsLastHandleCloses)
{
    // Keeps the lock file in the test directory, replacing any value the environment already has.
    setenv("SKARBEL_LOCK_DIR", testing::TempDir().c_str(), 1);
    std::string name = "Lock_host-test-" + std::to_string(GetCurrentProcessId());
    HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, name.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    // The second create still returns a usable handle; only the last error tells that the name was
    // taken. Callers must therefore read GetLastError straight after the call.
    HANDLE b = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, name.c_str());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    CloseHandle(a);
    HANDLE c = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, name.c_str());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));    // b still holds it
    CloseHandle(b);
    CloseHandle(c);
    // With a, b and c closed nothing holds the name, so creating it counts as the first time
    // again.
    HANDLE d = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, name.c_str());
    EXPECT_EQ(GetLastError(), 0u);
    CloseHandle(d);
    remove((testing::TempDir() + "/" + name + ".lck").c_str());
}

// ---- Queues, windows and hooks -------------------------------------------------------------------
LRESULT CALLBACK Doubler(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        return LRESULT(wParam * 2 + (GetCurrentThreadId() == DWORD(lParam) ? 0 : 1));
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(HostTest, SendMessageFromAnotherThreadRunsInTheWindowsThread)
{
    // A static, so the class is registered once per process; a repeated registration returns 0,
    // which would fail the test if it were run again in the same process.
    static bool registered = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Doubler;
        wc.lpszClassName = "HostDoubler";
        return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    HWND window = CreateWindowExA(0, "HostDoubler", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    struct Ask { HWND window; DWORD owner; LRESULT answer; } ask = {window, GetCurrentThreadId(), 0};
    HANDLE sender = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto* a = static_cast<Ask*>(p);
        a->answer = SendMessageA(a->window, WM_USER, 21, LPARAM(a->owner));
        PostThreadMessageA(a->owner, WM_USER + 1, 0, 0);
        return 0;
    }, &ask, 0, nullptr);
    MSG msg;
    // SendMessageA blocks the sender until this thread answers, so the queue must be pumped before
    // waiting for the sender to end. The thread message WM_USER + 1 is posted after the answer is
    // stored and ends the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) && msg.message != WM_USER + 1)
        DispatchMessageA(&msg);
    WaitForSingleObject(sender, INFINITE);
    CloseHandle(sender);
    EXPECT_EQ(ask.answer, 42);          // computed on this, the window's own thread
    DestroyWindow(window);
}

TEST_F(HostTest, TimersAndQuitReachGetMessage)
{
    // Without a window the system picks the timer's id, which comes back in wParam of WM_TIMER.
    UINT_PTR timer = SetTimer(nullptr, 0, 10, nullptr);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    EXPECT_EQ(msg.wParam, timer);
    KillTimer(nullptr, timer);
    PostQuitMessage(7);
    // WM_QUIT makes GetMessageA return 0, yet the message is still filled in: its wParam carries
    // the exit code.
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 7u);
}

std::vector<std::pair<WPARAM, LPARAM>> s_hooked;
// Records the virtual key and its key data for messages really taken from the queue, not for mere
// peeks. A non-zero return drops the message, and letter keys use their capital's character code,
// hence 'Q'.
LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION)
        s_hooked.push_back({wParam, lParam});
    return wParam == 'Q';               // Q is swallowed
}

TEST_F(HostTest, TheKeyboardHookSeesVirtualKeysWithTheirKeyData)
{
    MSG msg;
    // Empties the queue first, so that messages left by earlier tests do not reach the hook or the
    // delivered list.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    s_hooked.clear();
    HHOOK hook = SetWindowsHookExA(WH_KEYBOARD, Hook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    hostInjectKey(82, TRUE);            // cursor up: extended
    hostInjectKey(82, FALSE);
    hostInjectKey(20, TRUE);            // Q
    std::vector<UINT> delivered;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        delivered.push_back(msg.message);
    UnhookWindowsHookEx(hook);
    // Releases Q once the hook is gone and drains the message, so the key is not left held down
    // for later tests.
    hostInjectKey(20, FALSE);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // Three events reach the hook, but only the two for cursor up are delivered, because Q is
    // swallowed.
    ASSERT_EQ(s_hooked.size(), 3u);
    EXPECT_EQ(s_hooked[0].first, WPARAM(VK_UP));
    // 0x01480001 is repeat count 1, scan code 0x48 in bits 16 to 23 and the extended bit 24. The
    // release adds bits 30 and 31 (0xC0000000), which gives 0xC1480001.
    EXPECT_EQ(DWORD(s_hooked[0].second), 0x01480001u);        // scan 0x48, extended
    EXPECT_EQ(DWORD(s_hooked[1].second), 0xC1480001u);        // released, was down
    EXPECT_EQ(delivered, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    EXPECT_EQ(GetKeyState(VK_UP) & 0x8000, 0);
}

// Walks all 256 usages; an entry must carry the very usage it was looked up by, so no two usages
// can share one.
TEST(HostKeys, TheTableMapsEachHostKeyOnce)
{
    std::set<int> seen;
    int mapped = 0;
    for (int usage = 0; usage < 256; ++usage)
        if (const HOSTKEY* k = hostKeyFromUsage(usage)) {
            EXPECT_TRUE(seen.insert(k->usage).second);
            EXPECT_EQ(k->usage, usage);
            EXPECT_NE(k->vk, 0);
            ++mapped;
        }
    EXPECT_GE(mapped, 100);
    // Samples where the extended flag or the Num Lock state matters: right Alt and right Control
    // are extended but right Shift is not, and keypad 8 (96) turns into cursor up when Num Lock is
    // off while its own flag stays 0.
    const struct { int usage; BYTE vk, off; BYTE extended; } keys[] = {
        {230, VK_MENU, VK_MENU, 1}, {228, VK_CONTROL, VK_CONTROL, 1}, {229, VK_SHIFT, VK_SHIFT, 0},
        {83, VK_NUMLOCK, VK_NUMLOCK, 1}, {88, VK_RETURN, VK_RETURN, 1}, {96, VK_NUMPAD8, VK_UP, 0},
        {82, VK_UP, VK_UP, 1}, {72, VK_PAUSE, VK_PAUSE, 0},
    };
    for (const auto& k : keys) {
        const HOSTKEY* key = hostKeyFromUsage(k.usage);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->vk, k.vk) << k.usage;
        EXPECT_EQ(key->vkNumLockOff, k.off) << k.usage;
        EXPECT_EQ(key->extended, k.extended) << k.usage;
    }
}

// ---- Boxes and dialogs without a person --------------------------------------------------------
TEST_F(HostTest, MessageBoxesAnswerWithTheirDefaultButtonOrAQueuedOne)
{
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Title", MB_OK), IDOK);
    // With no queued answer the default button replies: the first one, Yes, or with MB_DEFBUTTON2
    // the second, which is Cancel in a Retry/Cancel box.
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Title", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "Title", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
    hostQueueAnswer(IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "text", nullptr, MB_YESNO), IDNO);
    auto records = hostBoxRecords();
    ASSERT_EQ(records.size(), 4u);
    // The fourth box was given a null caption, which is recorded as "Error".
    EXPECT_EQ(records[3].caption, "Error");
    EXPECT_EQ(records[3].answer, IDNO);
}

const HOSTDLGITEM kItems[] = {
    {"STATIC", "Static text", 100, SS_LEFT},
    {"STATIC", "", 101, SS_LEFT},
    {"BUTTON", "Again", 200, BS_DEFPUSHBUTTON},
    {"BUTTON", "Stop", 201, BS_PUSHBUTTON},
};
// The last number is the count of entries in kItems and has to change along with that array.
const HOSTDLGTEMPLATE kTemplate[] = {{900, "Host dialog", kItems, 4}};

// Puts the text passed as the dialog's parameter into item 101, so lParam must point to a C string
// whenever this dialog is created. Returning TRUE for WM_CLOSE without calling EndDialog is what
// refuses the closing.
INT_PTR CALLBACK Stubborn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dialog, 101, reinterpret_cast<const char*>(lParam));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == 201)
            EndDialog(dialog, 5);       // only "Stop" ends it; "Again" and closing do not
        return TRUE;
    case WM_CLOSE:
        return TRUE;
    default:
        return FALSE;
    }
}

TEST_F(HostTest, DialogsAreAnsweredAndNeverWait)
{
    hostRegisterDialogs(kTemplate, 1);
    // Stands in for pressing "Stop": button 201 ends the dialog with 5, and that becomes
    // DialogBoxParamA's result.
    hostQueueAnswer(201);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(900), nullptr, Stubborn, LPARAM("from init")), 5);
    auto records = hostBoxRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, "Dialog 900");
    EXPECT_EQ(records[0].caption, "Host dialog");
    // The recorded text joins both static items with a line break and already holds what
    // WM_INITDIALOG set, so the record is made after that message.
    EXPECT_EQ(records[0].text, "Static text\nfrom init");

    // The default button does not end it and closing is refused: it ends with -1.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(900), nullptr, Stubborn, LPARAM("")), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(901), nullptr, Stubborn, 0), -1);   // no such template
}

// ---- Faults --------------------------------------------------------------------------------------
LONG WINAPI ExplainAndEnd(PEXCEPTION_POINTERS info)
{
    fprintf(stderr, "code %08X\n", unsigned(info->ExceptionRecord->ExceptionCode));
    return EXCEPTION_EXECUTE_HANDLER;
}

// The volatile operands keep the compiler from working out 1 / 0 beforehand, and the attributes
// keep the division in a function of its own, without the sanitizer's check reporting it first.
// The processor then raises the fault itself.
__attribute__((noinline, no_sanitize("undefined"))) int Divide(int a, int b)
{
    volatile int numerator = a, denominator = b;
    return numerator / denominator;
}

TEST_F(HostTest, AFaultReachesTheFilterWithItsCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The filter prints the code and answers EXCEPTION_EXECUTE_HANDLER, which ends the process
    // with 128 plus the signal number: 136 for SIGFPE, which is 8. A filter that was never asked
    // would leave a death by signal and no "code" line.
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(ExplainAndEnd);
            fprintf(stderr, "%d\n", Divide(1, 0));
        },
        testing::ExitedWithCode(128 + SIGFPE), "code C0000094");
}

} // namespace
