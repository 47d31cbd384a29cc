// ============================================================================
//  winExit.cpp - fatal errors, information boxes, the exception filter and
//  the orderly process exit
// ============================================================================
#include "winExit.h"

#include "win.h"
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

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Reports errors and ends the program in order. winFatal formats its text, closes the display,
// shows a modal dialog and goes on to winExit; winExceptionFilter shows a dialog for the
// exceptions in its table and answers Windows with the user's choice. Both dialog procedures let
// winDialogFrame handle a message first. The guards let winFatal and winExit run once until
// winResetExit clears them, so an error raised during either cannot start it again. The steps of
// winExit depend on their order: logging needs its file and mutex, so those go near the end.
BYTE winExiting = 0;
BYTE winExitGuard = 0;
BYTE winFatalGuard = 0;

namespace {

struct ExceptionKind {
    DWORD       code;
    const char* description;
    const char* shortName;
};

// This is also the filter's list of accepted codes: one that is absent, such as
// EXCEPTION_BREAKPOINT, gets no dialog and is passed on. A new row makes the filter take that
// code.
const ExceptionKind kExceptions[] = {
    {EXCEPTION_ACCESS_VIOLATION,     "caused an access violation", "Access Violation"},
    {EXCEPTION_IN_PAGE_ERROR,        "caused a Page Fault", "Page Fault"},
    {EXCEPTION_ILLEGAL_INSTRUCTION,  "attempted to execute an Illegal Instruction", "Illegal Opcode"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO,   "performed a floating-point Divide by Zero", "Divide by Zero"},
    {EXCEPTION_FLT_STACK_CHECK,      "caused a (floating point) Stack Overflow", "Stack Overflow"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO,   "performed a Divide by Zero", "Divide by Zero"},
    {EXCEPTION_PRIV_INSTRUCTION,     "attempted to execute a Priviledged Instruction", "Private Instruction"},
    {EXCEPTION_STACK_OVERFLOW,       "caused a Stack Overflow", "Stack Overflow"},
};

const ExceptionKind* FindException(DWORD code)
{
    for (const ExceptionKind& k : kExceptions)
        if (k.code == code)
            return &k;
    return nullptr;
}

// WM_DRAWITEM brings no exception with it, so WM_INITDIALOG leaves the short name here for the
// title. It points at a literal and needs no release.
const char* s_exceptionShortName = "";

// The owner-drawn titles: centred, bold Arial a third of an inch high.
void DrawTitle(const DRAWITEMSTRUCT* item, const char* text)
{
    if (!item)
        return;
    // A positive height asks for the cell height: at 96 dots per inch, 96 / 3 gives 32 pixels.
    int height = GetDeviceCaps(item->hDC, LOGPIXELSY) / 3;
    HFONT font = CreateFontA(height, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ previous = SelectObject(item->hDC, font);
    RECT r = item->rcItem;
    DrawTextA(item->hDC, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // A font must not be deleted while it is still selected, so the old one goes back first.
    SelectObject(item->hDC, previous);
    DeleteObject(font);
}

DWORD WINAPI ExitWatchdog(LPVOID)
{
    // Whatever still blocks an exit begun on another thread, the process ends.
    Sleep(10000);
    ExitProcess(0);
}

} // namespace

// ---- The dialog frame ----------------------------------------------------------------------
BOOL winDialogFrame(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongA(dialog, GWL_EXSTYLE, WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
        SetForegroundWindow(dialog);
        // ShowCursor changes a counter and returns it; the cursor shows from 0 up. Code that hid
        // it three times leaves -3, and three calls bring it back.
        while (ShowCursor(TRUE) < 0) {
        }
        return FALSE;
    case WM_SETCURSOR: {
        LPCSTR cursor = IDC_ARROW;
        // The low word is the hit-test code, cast to short because some codes, such as HTERROR,
        // are negative.
        switch (short(LOWORD(lParam))) {
        case HTLEFT: case HTRIGHT:          cursor = IDC_SIZEWE; break;
        case HTTOP: case HTBOTTOM:          cursor = IDC_SIZENS; break;
        case HTTOPLEFT: case HTBOTTOMRIGHT: cursor = IDC_SIZENWSE; break;
        case HTTOPRIGHT: case HTBOTTOMLEFT: cursor = IDC_SIZENESW; break;
        default: break;
        }
        SetCursor(LoadCursorA(nullptr, cursor));
        // A dialog procedure's TRUE says only that the message was handled; the result of
        // WM_SETCURSOR goes through DWL_MSGRESULT, and TRUE there stops further cursor processing.
        SetWindowLongPtrA(dialog, DWL_MSGRESULT, TRUE);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// ---- Fatal errors and messages -----------------------------------------------------------------
INT_PTR CALLBACK winFatalDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (winDialogFrame(dialog, message, wParam, lParam))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG: {
        char text[1200];
        // lParam is winFatal's local text, still valid here because DialogBoxParamA does not
        // return before the dialog ends.
        snprintf(text, sizeof(text), "%s signaled the following internal error:\n\n%s", WinAppInfo.title,
                 reinterpret_cast<const char*>(lParam));
        SetDlgItemTextA(dialog, IDC_FATAL_TEXT, text);
        return TRUE;
    }
    case WM_DRAWITEM:
        if (wParam == IDC_FATAL_TITLE)
            DrawTitle(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), "Fatal Application Error");
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_FATAL_CLOSE)
            EndDialog(dialog, 0);
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

void winFatal(const char* format, ...)
{
    // A second call returns without a word, so callers need a way on after it. This also ends the
    // loop in which a failed log write calls winFatal, which logs and fails again.
    if (winFatalGuard)
        return;
    winFatalGuard = 1;
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    winLog("WIN: Application notified error: %s", text);
    // A full-screen display is closed ahead of the splash and the window; otherwise the call below
    // does it after the window is hidden.
    if (vidCurrentMode.displayKind == VID_KIND_FULLSCREEN)
        vidCloseDisplay(FALSE);
    splashClose();
    if (winMainWindow)
        ShowWindow(winMainWindow, SW_HIDE);
    vidCloseDisplay(FALSE);
    DialogBoxParamA(winInstance, MAKEINTRESOURCE(IDD_INTERNAL_ERROR), nullptr, winFatalDlgProc, LPARAM(text));
    winExit();
}

void winMessage(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    winLog("WIN: Application notified message: %s", text);
    splashClose();
    MessageBoxA(winMainWindow, text, "Information", MB_ICONINFORMATION | MB_SETFOREGROUND);
}

// ---- The exception filter -------------------------------------------------------------------------
const char* winExceptionDescription(DWORD code)
{
    const ExceptionKind* k = FindException(code);
    return k ? k->description : nullptr;
}

const char* winExceptionShortName(DWORD code)
{
    const ExceptionKind* k = FindException(code);
    return k ? k->shortName : nullptr;
}

// Addresses are shown whole: at least eight digits, more on a 64-bit host.
void winExceptionMessage(char* out, size_t size, const EXCEPTION_RECORD* record)
{
    const char* description = winExceptionDescription(record->ExceptionCode);
    int n = snprintf(out, size, "%s has %s at address %08llXh", WinAppInfo.title, description ? description : "",
                     static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(record->ExceptionAddress)));
    // snprintf returns the length it wanted. A cut message ends here, as size - n would wrap round
    // to a huge count below.
    if (n < 0 || size_t(n) >= size)
        return;
    // For an access violation Windows gives the kind of access in element 0 and the address in
    // element 1. A kind of 1 means a write; other values are shown as a read.
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
        n += snprintf(out + n, size - size_t(n), " by attempting to %s address %08llXh",
                      record->ExceptionInformation[0] == 1 ? "\"write\" to" : "\"read\" from",
                      static_cast<unsigned long long>(record->ExceptionInformation[1]));
    if (n >= 0 && size_t(n) < size)
        snprintf(out + n, size - size_t(n), ".");
}

INT_PTR CALLBACK winExceptionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (winDialogFrame(dialog, message, wParam, lParam))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG: {
        const auto* info = reinterpret_cast<const EXCEPTION_POINTERS*>(lParam);
        const CONTEXT& c = *info->ContextRecord;
        char text[600];
        snprintf(text, sizeof(text), "%llXh\n%llXh\n%llXh\n%llXh\n%llXh\n%llXh\n%llXh",
                 (unsigned long long)c.Rax, (unsigned long long)c.Rbx, (unsigned long long)c.Rcx,
                 (unsigned long long)c.Rdx, (unsigned long long)c.Rsi, (unsigned long long)c.Rdi,
                 (unsigned long long)c.Rbp);
        SetDlgItemTextA(dialog, IDC_EXC_REGISTERS, text);
        snprintf(text, sizeof(text), "%04Xh\n%04Xh\n%04Xh\n%04Xh", c.SegDs, c.SegEs, c.SegFs, c.SegGs);
        SetDlgItemTextA(dialog, IDC_EXC_SEGMENTS, text);
        snprintf(text, sizeof(text), "%04Xh:%08llXh\n%04Xh:%08llXh\n%04Xh:%08llXh", c.SegCs, (unsigned long long)c.Rip,
                 c.SegSs, (unsigned long long)c.Rsp, c.SegSs, (unsigned long long)c.Rbp);
        SetDlgItemTextA(dialog, IDC_EXC_POINTERS, text);

        winExceptionMessage(text, sizeof(text), info->ExceptionRecord);
        winLog("WIN: %s", text);
        SetDlgItemTextA(dialog, IDC_EXC_MESSAGE, text);
        const char* shortName = winExceptionShortName(info->ExceptionRecord->ExceptionCode);
        s_exceptionShortName = shortName ? shortName : "";
        char caption[128];
        snprintf(caption, sizeof(caption), "Application Error - %s", s_exceptionShortName);
        SetWindowTextA(dialog, caption);
        return TRUE;
    }
    case WM_DRAWITEM:
        if (wParam == IDC_EXC_TITLE)
            DrawTitle(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), s_exceptionShortName);
        return TRUE;
    case WM_COMMAND:
        // Passing on lets Windows look for another handler, while closing the window below answers
        // EXCEPTION_EXECUTE_HANDLER.
        if (LOWORD(wParam) == IDC_EXC_PASS_ON)
            EndDialog(dialog, EXCEPTION_CONTINUE_SEARCH);
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, EXCEPTION_EXECUTE_HANDLER);
        return TRUE;
    default:
        return FALSE;
    }
}

LONG WINAPI winExceptionFilter(PEXCEPTION_POINTERS info)
{
    // Other codes are declined before anything is touched, so the display and the window stay as
    // they were.
    if (!info || !info->ExceptionRecord || !winExceptionDescription(info->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    vidCloseDisplay(FALSE);
    if (winMainWindow)
        ShowWindow(winMainWindow, SW_HIDE);
    // DialogBoxParamA returns -1 when it fails, the very value of EXCEPTION_CONTINUE_EXECUTION, so
    // the answer is compared and not returned as it is.
    INT_PTR answer = DialogBoxParamA(winInstance, MAKEINTRESOURCE(IDD_EXCEPTION), nullptr, winExceptionDlgProc,
                                     LPARAM(info));
    // A dialog that could not be shown hands the exception on; it never asks
    // to run the faulting instruction again.
    return answer == EXCEPTION_EXECUTE_HANDLER ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

// ---- Releasing what the program holds -------------------------------------------------------------
void winDestroyWindowObjects()
{
    // Each handle is cleared after its release, so a second call finds nothing to do.
    // winMainWindow stays set during DestroyWindow, while the window procedure still receives its
    // last messages.
    if (winMainWindow) {
        DestroyWindow(winMainWindow);
        winMainWindow = nullptr;
    }
    if (winMenu) {
        DestroyMenu(winMenu);
        winMenu = nullptr;
    }
    if (winMemDC) {
        DeleteDC(winMemDC);
        winMemDC = nullptr;
    }
}

void winCloseHandle(HANDLE& handle)
{
    // Only null counts as no handle. The reference clears the caller's own variable, which keeps
    // the handle from being closed twice through it.
    if (handle) {
        CloseHandle(handle);
        handle = nullptr;
    }
}

// ---- The exit -----------------------------------------------------------------------------------------
void winExit()
{
    // 1. One exit at a time. From another thread the main thread is stopped
    //    first; the pool and log mutexes are taken before that, so the main
    //    thread never stops while it holds one (the exit would wait for it for
    //    ever), and a watchdog ends the process should anything else block.
    if (winExitGuard)
        return;
    winExitGuard = 1;
    if (winMainThread && GetCurrentThreadId() != winMainThreadId) {
        if (!winProcessEndHook)
            if (HANDLE watchdog = CreateThread(nullptr, 0, ExitWatchdog, nullptr, 0, nullptr))
                CloseHandle(watchdog);
        // Both mutexes stay owned by this thread from here on. Windows lets an owner take its
        // mutex again, so the winLog calls below still get through.
        if (memPool.mutex)
            WaitForSingleObject(memPool.mutex, INFINITE);
        if (winLogMutex)
            WaitForSingleObject(winLogMutex, INFINITE);
        SuspendThread(winMainThread);
    }

    // 2 - 4.
    winExiting = 1;
    winLog("%s", "");
    winLog("---- Exiting program");
    if (sndEnabled)
        sndStop();
    netStop();

    // 5 - 8. Window geometry, log viewer, registry, video.
    if (vidCurrentMode.displayKind == VID_KIND_WINDOW && winMainWindow) {
        winWindowPos.stored = 1;
        winWindowPos.maximized = IsZoomed(winMainWindow) ? 1 : 0;
        // Place and size are taken only in the normal state; when maximised or minimised, the
        // values already held are kept. Edges at 100 and 900 give a width of 800.
        if (!IsZoomed(winMainWindow) && !IsIconic(winMainWindow)) {
            RECT r;
            GetWindowRect(winMainWindow, &r);
            winWindowPos.left = r.left;
            winWindowPos.top = r.top;
            winWindowPos.width = r.right - r.left;
            winWindowPos.height = r.bottom - r.top;
        }
    }
    spySaveRect();
    regWriteSettings();
    vidShutdown();

    // 9 - 12. Hook, log viewer, window, menu, lock.
    if (winKeyHook) {
        UnhookWindowsHookEx(winKeyHook);
        winKeyHook = nullptr;
    }
    if (spyWindow) {
        winLog("SPY: Closing spy");
        SendMessageA(spyWindow, WM_CLOSE, 0, 0);
    }
    // Deleting item 0 moves the others up, so the first position is deleted until none is left; a
    // count of -1 for a bad menu also ends the loop.
    if (winMenu)
        while (GetMenuItemCount(winMenu) > 0)
            DeleteMenu(winMenu, 0, MF_BYPOSITION);
    winLog("WIN: Closing window");
    winDestroyWindowObjects();
    regCloseSubKey();
    winCloseHandle(winLockHandle);
    spyDestroy();

    // 13 - 15.
    winFreeBlock(winCmdLine);
    winCmdLine = nullptr;
    // winFreeBlock is called for the command line above and, through fileClose, for the log's
    // record; both come before memDestroyPool.
    winCloseLogFile();
    memDestroyPool();
    winLog("WIN: All done! Have a nice day");
    winCloseHandle(winMainThread);
    // winLog locks through this handle, so it goes after the last log line.
    winCloseHandle(winLogMutex);
    winEndProcess(WIN_EXIT_OK);
}

void winResetExit()
{
    winExiting = 0;
    winExitGuard = 0;
    winFatalGuard = 0;
}
