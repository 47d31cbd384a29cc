// ============================================================================
//  win.cpp - KESTA process entry: WinMain, clock, command line, random
//  numbers, the dialog host and the roads out of the process
// ============================================================================
#include "win.h"

#include "commctrl.h"
#include "winCpu.h"
#include "winExit.h"
#include "winFile.h"
#include "winInput.h"
#include "winMem.h"
#include "winNet.h"
#include "winReg.h"
#include "winRes.h"
#include "winSnd.h"
#include "winSpy.h"
#include "winVid.h"
#include "winWindow.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- Settings -------------------------------------------------------------------------
BYTE    winSafeMode = 0;
// "-windowed" and "-fullscreen" write 1 and 2 here, and the table order decides between them: with
// both given, 2 stays, whichever came first on the command line. Safe mode then replaces either
// with 4.
BYTE    winDisplayRequest = 0;
BYTE    winLogging = 0;
char    winLogFileName[260] = "";
BYTE    winSafeLog = 0;
// Three states, so that "not given" (-1) stays distinct from an explicit 0. WinMain compares with
// 1, because a plain truth test would also accept -1.
int     spyEnabled = -1;
BYTE    sndEnabled = 1;
int     sndDirectSound = -1;
BYTE    netEnabled = 1;
int     vidDDrawWindowed = -1;
int     vidDDraw = -1;
BYTE    vidMemCheck = 1;
BYTE    regEnabled = 1;
BYTE    winJoystick = 1;
BYTE    winErrorTrap = 1;
BYTE    winCpuCheck = 1;

// ---- Process state ------------------------------------------------------------------------
HINSTANCE winInstance = nullptr;
DWORD   winMainThreadId = 0;
HANDLE  winMainThread = nullptr;
HANDLE  winLockHandle = nullptr;
char*   winCmdLine = nullptr;
HDC     winMemDC = nullptr;
BYTE    winIsNT = 0;
WinRandomState winRandomState = {};
WinProcessEndHook winProcessEndHook = nullptr;

namespace {

// Length of a "-log=" name that was too long to take (0: none), reported once
// the log exists.
size_t s_refusedLogNameLength = 0;

// The generator's seed. The first sixteen bytes are the system's; the rest
// only have to be fixed.
const BYTE kRandomSeed[256] = {
    0xc6, 0x7e, 0x81, 0x6b, 0x4b, 0xfb, 0xe2, 0xfb, 0x54, 0xf6, 0xbd, 0xdf, 0x7c, 0x1c, 0xe1, 0x87,
    0x3a, 0x91, 0x0d, 0xe4, 0x62, 0xb7, 0x1f, 0xa8, 0x45, 0xcc, 0x09, 0x73, 0xd2, 0x36, 0x9e, 0x58,
    0xf1, 0x2b, 0x84, 0x6e, 0xc0, 0x17, 0xad, 0x4f, 0x93, 0xe8, 0x25, 0x7a, 0xbb, 0x06, 0x5d, 0xf9,
    0x31, 0xa4, 0xd7, 0x68, 0x0e, 0xc5, 0x7f, 0x12, 0x89, 0xeb, 0x40, 0xb2, 0x6c, 0x1d, 0xf4, 0x97,
    0x2e, 0xd1, 0x53, 0xa0, 0x78, 0x0b, 0xce, 0x65, 0xb9, 0x3c, 0xe2, 0x47, 0x9a, 0x15, 0xfd, 0x81,
    0x5e, 0xa7, 0x24, 0xdb, 0x70, 0x0f, 0xc8, 0x3b, 0x96, 0xef, 0x42, 0xb5, 0x19, 0x8c, 0x63, 0xda,
    0x07, 0xbe, 0x52, 0xe9, 0x2d, 0x94, 0x6a, 0xc3, 0x38, 0xf0, 0x8d, 0x21, 0xa6, 0x5b, 0xd4, 0x0a,
    0x7d, 0xe6, 0x33, 0x9f, 0x48, 0xbc, 0x11, 0xf7, 0x85, 0x2a, 0xcf, 0x64, 0xa9, 0x1e, 0xdd, 0x56,
    0x92, 0x3f, 0xe0, 0x75, 0x08, 0xb4, 0x69, 0xc1, 0x27, 0xfa, 0x4d, 0x98, 0x13, 0xae, 0x5a, 0xd6,
    0x3e, 0x83, 0xf5, 0x28, 0xcb, 0x60, 0x14, 0xb8, 0x4a, 0xed, 0x71, 0x9c, 0x05, 0xd9, 0x37, 0xa2,
    0x8e, 0x1b, 0xc6, 0x59, 0xf3, 0x26, 0xba, 0x4c, 0x02, 0x9d, 0x66, 0xe3, 0x30, 0xa5, 0x7b, 0xd0,
    0x18, 0xc9, 0x5f, 0xf6, 0x43, 0x8a, 0x2c, 0xb1, 0x76, 0x0c, 0xe7, 0x39, 0x95, 0x6d, 0xd3, 0x4e,
    0xa3, 0x10, 0xfc, 0x87, 0x34, 0xca, 0x61, 0x1a, 0xbf, 0x57, 0xe5, 0x29, 0x90, 0x04, 0xd8, 0x7e,
    0x46, 0xab, 0x1c, 0xf2, 0x6f, 0xc4, 0x35, 0x99, 0x0d, 0xb6, 0x51, 0xec, 0x22, 0x8b, 0x74, 0xdf,
    0x3d, 0xa1, 0x67, 0xfe, 0x16, 0xc7, 0x8f, 0x2f, 0xb3, 0x54, 0xea, 0x01, 0x9b, 0x44, 0xde, 0x79,
    0x20, 0xaf, 0x5c, 0xf8, 0x32, 0xcd, 0x6b, 0x03, 0xb0, 0x86, 0xee, 0x41, 0x97, 0x23, 0xd5, 0x7c,
};

// Pairs a switch with the setting it changes. The text must be lower case, since it is searched
// for in the lower-cased working copy. The lambdas capture nothing, which is what lets them
// convert to a plain function pointer.
struct WinSwitch {
    const char* text;
    void        (*apply)();
};

// Tested in this order; later switches override earlier ones on the same setting.
const WinSwitch kSwitches[] = {
    {"-safe",            [] { winSafeMode = 1; }},
    {"-windowed",        [] { winDisplayRequest = 1; }},
    {"-fullscreen",      [] { winDisplayRequest = 2; }},
    {"-log",             [] { winLogging = 1; }},
    {"-nolog",           [] { winLogging = 0; }},
    {"-safelog",         [] { winSafeLog = 1; }},
    {"-spy",             [] { spyEnabled = 1; }},
    {"-nospy",           [] { spyEnabled = 0; }},
    {"-nosound",         [] { sndEnabled = 0; }},
    {"-nodsound",        [] { sndDirectSound = 0; }},
    {"-nonetwork",       [] { netEnabled = 0; }},
    {"-noddrawwin",      [] { vidDDrawWindowed = 0; }},
    {"-noddraw",         [] { vidDDraw = 0; }},
    {"-noddrawmemcheck", [] { vidMemCheck = 0; }},
    {"-noreg",           [] { regEnabled = 0; }},
    {"-nojoy",           [] { winJoystick = 0; }},
    {"-noerrtrap",       [] { winErrorTrap = 0; }},
    {"-nocpucheck",      [] { winCpuCheck = 0; }},
};

// Deletes `count` characters at `pos` from a string, if they are there.
void DeleteAt(char* text, size_t pos, size_t count)
{
    // A null string is accepted because winCheckSwitch passes winCmdLine on without testing it.
    if (!text)
        return;
    size_t length = strlen(text);
    if (pos > length)
        return;
    // Clamps a count that runs past the end: in "ab cd" with pos 3 and count 5, count becomes 2
    // and "ab " remains.
    if (pos + count > length)
        count = length - pos;
    // The ranges overlap, so memmove is needed rather than memcpy. The extra 1 moves the
    // terminating NUL along with the tail.
    memmove(text + pos, text + pos + count, length - pos - count + 1);
}

// Overwrites settings that the switches may just have made, so it has to run after the whole
// table: "-safe -spy" still ends with spyEnabled 0. Logging, registry and video memory check
// settings are left as the switches set them.
void ApplySafeMode()
{
    winLog("WIN: Safe mode startup");
    winDisplayRequest = 4;
    sndEnabled = 0;
    spyEnabled = 0;
    sndDirectSound = 0;
    netEnabled = 0;
    winJoystick = 0;
    vidDDraw = 0;
    vidDDrawWindowed = 0;
    winCpuCheck = 0;
    winErrorTrap = 0;
}

// winDialogFrame sees each message first, and the switch below handles just what it declines. The
// dialog ends with the button's id, or with IDCANCEL when it is closed from the frame.
INT_PTR CALLBACK UsageDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (winDialogFrame(dialog, message, wParam, 0))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG: {
        char text[1024];
        snprintf(text, sizeof(text), "%s Command-Line Options\n\nUsage: %s [options] %s", WinAppInfo.title,
                 WinAppInfo.programName, WinAppInfo.usageArgs);
        SetDlgItemTextA(dialog, IDC_USAGE_TEXT, text);
        // A system icon loaded with a null instance is shared, so nothing here has to destroy it.
        SendDlgItemMessageA(dialog, IDC_USAGE_ICON, STM_SETICON, WPARAM(LoadIconA(nullptr, IDI_INFORMATION)), 0);
        return TRUE;
    }
    case WM_COMMAND:
        // The dialog manager also sends IDCANCEL for the Esc key, so that key closes the dialog
        // even without a Cancel button.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

// Either returns with winIsNT set and the system logged, or ends the process through
// winRuntimeExit. It has to run after the log is opened for its version line to reach the file.
void CheckSystem()
{
    OSVERSIONINFOA version = {};
    // GetVersionExA reads this size to learn which structure it was given, and fails if it is not
    // set before the call.
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    if (version.dwPlatformId == VER_PLATFORM_WIN32s) {
        MessageBoxA(nullptr, "This program cannot be run under Win32s.\nYou must this program under Windows 95 or Windows NT.",
                    nullptr, MB_ICONERROR | MB_SETFOREGROUND);
        winRuntimeExit(WIN_EXIT_WIN32S);
    }
    // winMemDC is created later in start-up, so the depth is read from a borrowed screen DC, which
    // must be given back. A depth of 8 passes, 4 does not.
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    if (bits < 8) {
        MessageBoxA(nullptr, "This program requires a 256 color display mode.", nullptr, MB_ICONERROR | MB_SETFOREGROUND);
        winRuntimeExit(WIN_EXIT_COLORS);
    }

    char name[200];
    const char* system = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? "Microsoft Windows"
                       : version.dwPlatformId == VER_PLATFORM_WIN32_NT      ? "Microsoft Windows NT"
                                                                            : "an unknown operating system";
    winIsNT = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    // The service pack text is cut at 128 characters. With the longest system name (27) and a
    // blank this makes 156 characters, which fits the buffer of 200.
    if (version.szCSDVersion[0])
        snprintf(name, sizeof(name), "%s %.128s", system, version.szCSDVersion);
    else
        snprintf(name, sizeof(name), "%s", system);
    // On the Windows 95 family the high word of the build number repeats the version, so just the
    // low word is printed: 0x040003B6 gives 950.
    winLog("WIN: Running %s version %u.%u, Build %u", name, unsigned(version.dwMajorVersion),
           unsigned(version.dwMinorVersion), unsigned(version.dwBuildNumber & 0xFFFF));
}

} // namespace

// ---- Command line ----------------------------------------------------------------------------
BOOL winCheckSwitch(char* work, const char* sw, BOOL remove)
{
    // An empty switch is refused here, since strstr would find it at the start of any text.
    if (!work || !sw || !*sw)
        return FALSE;
    size_t n = strlen(sw);
    // A hit inside a longer word does not end the search. Looking for "-noddraw" in "-noddrawwin
    // -noddraw", the hit at 0 is followed by 'w' and skipped, and the one at 12 is followed by NUL
    // and taken.
    for (char* p = strstr(work, sw); p; p = strstr(p + 1, sw)) {
        char after = p[n];
        if (after != 0 && after != '\t' && after != ' ')
            continue;
        if (remove) {
            size_t pos = size_t(p - work);
            // Takes the separator along, if there is one: removing "-safe" from "-safe -log"
            // deletes 6 characters and leaves "-log". At the end of the text the NUL is not
            // counted.
            size_t count = n + (after ? 1 : 0);
            // The position was found in the working copy but is used for both, so the two must
            // have had the same deletions so far. One call removes one occurrence; a repeated
            // switch keeps its second copy.
            DeleteAt(work, pos, count);
            DeleteAt(winCmdLine, pos, count);
        }
        return TRUE;
    }
    return FALSE;
}

// Edits two copies in step: the lower-cased one is searched, the kept one supplies text in its
// given case. What remains in winCmdLine afterwards is the command line without the recognised
// switches.
void winReadCommandLine(const char* commandLine)
{
    if (!commandLine)
        commandLine = "";
    size_t length = strlen(commandLine);
    winCmdLine = static_cast<char*>(winAllocBlock(DWORD(length + 2)));
    // Without memory for the kept copy no switch is read, and the settings keep their defaults.
    if (!winCmdLine)
        return;
    memcpy(winCmdLine, commandLine, length + 1);
    // The working copy has the kept copy's length, so no command line can
    // overflow it and positions in both stay the same.
    char* work = static_cast<char*>(winAllocBlock(DWORD(length + 2)));
    // Here the kept copy survives complete, but again no switch takes effect.
    if (!work)
        return;
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast. Running to i == length copies the NUL too.
    for (size_t i = 0; i <= length; ++i)
        work[i] = char(tolower(static_cast<unsigned char>(commandLine[i])));

    // Taken out before the table is tried, because a name containing "-spy" at its end would
    // otherwise switch the viewer on. It sets just the name; logging itself still needs "-log".
    if (char* at = strstr(work, "-log=")) {
        size_t pos = size_t(at - work);
        const char* name = winCmdLine + pos + 5;
        size_t n = strcspn(name, " ");
        // 259 characters is the longest name that leaves room for the NUL. A refused or empty name
        // leaves the default that WinMain stored earlier.
        if (n >= sizeof(winLogFileName))
            s_refusedLogNameLength = n;
        else if (n > 0) {
            memcpy(winLogFileName, name, n);
            winLogFileName[n] = 0;
        }
        // The option is removed even when its name was refused. For "-log=Game.log -log" the count
        // is 5 + 8 + 1 = 14, which leaves "-log" for the table.
        size_t count = 5 + n + (name[n] == ' ' ? 1 : 0);
        DeleteAt(work, pos, count);
        DeleteAt(winCmdLine, pos, count);
    }

    for (const WinSwitch& s : kSwitches)
        if (winCheckSwitch(work, s.text, TRUE))
            s.apply();
    winFreeBlock(work);

    // Comes last so that safe mode wins over every switch in the table.
    if (winSafeMode)
        ApplySafeMode();
}

// ---- Random numbers -----------------------------------------------------------------------------
void winSeedRandom()
{
    // Entries 256 to 259 wrap round to the first four seed bytes. From position 0 the first
    // winRandom reads the word at (0 - 44) & 0xFF = 212, then moves to 4 and mixes it in there.
    // The seed is constant, so the sequence repeats after each call.
    for (int i = 0; i < 260; ++i)
        winRandomState.table[i] = kRandomSeed[i % 256];
    winRandomState.position = 0;
}

// ---- Dialogs ----------------------------------------------------------------------------------------
INT_PTR winDialogBox(int templateId, DLGPROC proc, LPARAM param)
{
    // The answer is kept in a local so that vidSuspend and vidResume stay paired, whatever happens
    // to the mode while the dialog is up.
    BOOL fullScreen = vidCurrentMode.displayKind == VID_KIND_FULLSCREEN;
    if (fullScreen)
        vidSuspend(FALSE);
    INT_PTR result = DialogBoxParamA(winInstance, MAKEINTRESOURCE(templateId), winMainWindow, proc, param);
    if (fullScreen)
        vidResume();
    return result;
}

INT_PTR winDialogBox(int templateId, DLGPROC proc) { return winDialogBox(templateId, proc, 0); }

// ---- Ending the process -------------------------------------------------------------------------------
void winEndProcess(UINT code)
{
    // The hook runs first and may leave by throwing. If it returns, the process still ends below,
    // which the noreturn declaration depends on.
    if (winProcessEndHook)
        winProcessEndHook(code);
    ExitProcess(code);
}

void winRuntimeExit(int code)
{
    if (winProcessEndHook)
        winProcessEndHook(UINT(code));
    exit(code);
}

// ---- Process entry ------------------------------------------------------------------------------------
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    // 1. Instance and the executable's resources.
    winInstance = instance;
    winRegisterResources();

    // 2. Single-instance lock: a second start ends at once, silently.
    char lockName[300];
    // "Lock_", at most 290 characters of the product name and the NUL make 296 bytes, so the name
    // is not cut by the buffer.
    snprintf(lockName, sizeof(lockName), "Lock_%.290s", WinAppInfo.product);
    // A small named mapping backed by the page file; its 32 bytes are not used here, the name is
    // what matters. The name lasts as long as a handle to it is open, so winLockHandle is held on
    // to.
    winLockHandle = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, lockName);
    // When the name exists the call still returns a valid handle, and just the last error tells
    // the difference. It must be read before any other API call. If no handle could be made,
    // start-up goes on without the lock.
    if (winLockHandle && GetLastError() == ERROR_ALREADY_EXISTS)
        winEndProcess(WIN_EXIT_RUNNING);

    // 3 - 7. Splash, log name, main thread, pool, clock.
    if (WinAppInfo.splash)
        splashShow();
    // Must precede winReadCommandLine, whose "-log=" replaces this default.
    snprintf(winLogFileName, sizeof(winLogFileName), "%s", WinAppInfo.logFileName ? WinAppInfo.logFileName : "");
    winMainThreadId = GetCurrentThreadId();
    // GetCurrentThread returns a pseudo handle that means "the calling thread" to whoever uses it.
    // Duplicating it gives a handle that other threads can use for this one.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &winMainThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    memCreatePool();
    winInitClock();

    // 8 - 12. Command line; "/?" shows the usage and ends.
    winReadCommandLine(commandLine);
    // Looks in what is left after the switches were removed, and anywhere in it. This happens
    // before the log, the system check and the main window exist.
    if (winCmdLine && strstr(winCmdLine, "/?")) {
        winDialogBox(IDD_USAGE, UsageDlgProc);
        winEndProcess(WIN_EXIT_OK);
    }

    // 13 - 14. Log.
    winCreateLogMutex();
    if (winLogging)
        winOpenLogFile();
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    winLog("LOG: KESTA (Build 98-114W), Executable: %s", path);
    winLog("LOG: %s version %s", WinAppInfo.title, WinAppInfo.version);
    winLog("%s", "");
    // The name was refused before the log was opened, so the message had to wait until here.
    if (s_refusedLogNameLength)
        winLog("WIN: Log file name of %u characters is too long, logging to %s", unsigned(s_refusedLogNameLength),
               winLogFileName);

    // 15 - 23.
    InitCommonControls();
    // Depends on "-noerrtrap" and safe mode, so it cannot move ahead of the command line.
    if (winErrorTrap)
        SetUnhandledExceptionFilter(winExceptionFilter);
    winClearMouseQueue();
    CheckSystem();
    winSeedRandom();
    winInstallKeyHook();
    // Lives on after start-up; the caption code asks it for the colour depth of the screen.
    winMemDC = CreateCompatibleDC(nullptr);
    winResetIdleDeadlines();

    // 24 - 29. Processor, window classes and geometry, registry, main window.
    if (winCpuCheck)
        winDetectCPU();
    winCalcFrameSize();
    winRegisterClasses();
    winDefaultWindowPosition();
    regReadSettings();
    if (!winCreateMainWindow())
        return 0;

    // 30 - 33. Video, log viewer, network, sound.
    vidInitModes();
    if (spyEnabled == 1)
        spyStart();
    netStart();
    sndStart();

    // 34. The game.
    winLog("---- Starting execution: invoke MainProg()");
    winLog("%s", "");
    MainProg();
    winExit();
    return 0;
}

// ---- Tests ------------------------------------------------------------------------------------------------
void winResetState()
{
    // Lets a test run WinMain again in the same process. The settings below repeat the
    // initialisers at the top of the file, so a new setting has to be added in both places.
    winResetExit();
    regResetState();
    vidResetState();
    winResetWindow();
    winCloseLogFile();
    winCloseHandle(winLogMutex);
    if (memPool.first)
        memDestroyPool();
    winResetInput();
    // Cleared after freeing, so that a second reset does not free the block twice.
    if (winCmdLine) {
        winFreeBlock(winCmdLine);
        winCmdLine = nullptr;
    }
    // Closing the lock gives up its name; otherwise the next WinMain in this process would find it
    // and take itself for a second instance.
    winCloseHandle(winLockHandle);
    winCloseHandle(winMainThread);
    winDestroyWindowObjects();
    // UnregisterClassA fails while a window of the class still exists, so the windows have to be
    // gone by now.
    UnregisterClassA("DDWndClass", winInstance);
    UnregisterClassA("DDWinSock", winInstance);
    // A null filter returns the process to the system's default handling of exceptions.
    SetUnhandledExceptionFilter(nullptr);
    winSafeMode = 0;
    winDisplayRequest = 0;
    winLogging = 0;
    winLogFileName[0] = 0;
    winSafeLog = 0;
    spyEnabled = -1;
    sndEnabled = 1;
    sndDirectSound = -1;
    netEnabled = 1;
    vidDDrawWindowed = -1;
    vidDDraw = -1;
    vidMemCheck = 1;
    regEnabled = 1;
    winJoystick = 1;
    winErrorTrap = 1;
    winCpuCheck = 1;
    winMainThreadId = 0;
    winClock = {};
    winRandomState = {};
    s_refusedLogNameLength = 0;
    vidCurrentMode.displayKind = VID_KIND_NONE;
    sndResetState();
    spyResetState();
}
