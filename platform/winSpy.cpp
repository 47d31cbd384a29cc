// ============================================================================
//  winSpy.cpp - the log viewer on its own thread, the file viewer and the
//  splash window
// ============================================================================
#include "winSpy.h"

#include "commctrl.h"
#include "hWin32.h"
#include "richedit.h"
#include "win.h"
#include "winExit.h"
#include "winFile.h"
#include "winMem.h"
#include "winWindow.h"

#include <atomic>
#include <cstdio>
#include <cstring>

// Runs three windows: a log list on its own thread, a read-only file viewer and a splash picture.
// spyStart waits until the log dialog has been made; after that spyAddLine sends lines across to
// it, and a null spyWindow means there is no viewer to send to. Closing the log ends its message
// loop, and its thread then destroys the window and gives up the thread handle. The file viewer
// streams a file into a rich edit control while its dialog opens. The splash keeps its bitmap and
// palette from splashShow to splashClose, since its painting draws from them.
HWND    spyWindow = nullptr;
HANDLE  spyThread = nullptr;
// Also the index at which the next line goes in, so it has to match the number of rows: Clear
// empties the list and sets this to 0 together.
DWORD   spyLineCount = 0;
HWND    splashWindow = nullptr;

namespace {

constexpr UINT_PTR kSpyTimer = 1;
constexpr UINT kSpyTimerMs = 250;       // the memory line updates at most four times a second
constexpr int kSpyItemHeight = 14;

// Atomic because the viewer's thread and spyDestroy may both come to close the handle.
std::atomic<HANDLE> s_threadHandle{nullptr};
int     s_marginWidth = 0, s_marginHeight = 0;      // between the dialog's rectangle and the list's
// The figures last shown. No 32-bit byte count divided by 1024 can reach this value (the most is
// 4194303), so the first timer tick always writes the text.
DWORD   s_shownPoolKB = 0xFFFFFFFF, s_shownFreeKB = 0xFFFFFFFF;

HBITMAP  s_splashBitmap = nullptr;
HPALETTE s_splashPalette = nullptr;
int      s_splashWidth = 0, s_splashHeight = 0;

// ---- Dialog templates ----------------------------------------------------------------------
constexpr WORD IDC_STATIC = 0xFFFF;

const HOSTDLGITEM kSpy[] = {
    {WC_LISTVIEWA, "", IDC_SPY_LIST, LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED},
    {"STATIC", "", IDC_SPY_MEMORY, SS_LEFT},
    {"BUTTON", "Clear", IDC_SPY_CLEAR, BS_PUSHBUTTON},
    {"BUTTON", "Dump pools", IDC_SPY_DUMP_POOLS, BS_PUSHBUTTON},
};

const HOSTDLGITEM kViewFile[] = {
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON},
};

const HOSTDLGITEM kFileNotFound[] = {
    {"STATIC", "", IDC_NOT_FOUND_ICON, SS_ICON},
    {"STATIC", "The file could not be found:", IDC_STATIC, SS_LEFT},
    {"STATIC", "", IDC_NOT_FOUND_NAME, SS_LEFT},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON},
};

template <int N>
constexpr int Count(const HOSTDLGITEM (&)[N]) { return N; }

const HOSTDLGTEMPLATE kTemplates[] = {
    {IDD_SPY, "Spy", kSpy, Count(kSpy)},
    {IDD_VIEW_FILE, "Viewing File", kViewFile, Count(kViewFile)},
    {IDD_FILE_NOT_FOUND, "File Not Found", kFileNotFound, Count(kFileNotFound)},
};

// ---- The log viewer ------------------------------------------------------------------------------
void CloseThreadHandleOnce()
{
    // exchange hands the handle to one caller and null to any other, so it is closed once even
    // when two threads get here together.
    if (HANDLE h = s_threadHandle.exchange(nullptr))
        CloseHandle(h);
    spyThread = nullptr;
}

DWORD WINAPI SpyThreadMain(LPVOID parameter)
{
    HWND viewer = CreateDialogParamA(winInstance, MAKEINTRESOURCE(IDD_SPY), nullptr, spyDlgProc, 0);
    spyWindow = viewer;
    // Signalled after spyWindow is set, and also when the dialog could not be made. spyStart
    // therefore finds the window in place when it wakes, and does not wait forever after a
    // failure.
    SetEvent(static_cast<HANDLE>(parameter));
    if (viewer) {
        MSG msg;
        // Both WM_QUIT, which gives 0, and an error, which gives -1, end the loop; testing for
        // nonzero alone would go on after an error.
        while (GetMessageA(&msg, viewer, 0, 0) > 0)
            DispatchMessageA(&msg);
        // WM_CLOSE only hides the dialog and asks the loop to quit. The window is destroyed here
        // because DestroyWindow works only on the thread that made the window.
        if (IsWindow(viewer))
            DestroyWindow(viewer);
    }
    CloseThreadHandleOnce();
    return 0;
}

void SizeList(HWND dialog)
{
    RECT r;
    GetWindowRect(dialog, &r);
    HWND list = GetDlgItem(dialog, IDC_SPY_LIST);
    // The margins were measured once at the start, so the list grows with the dialog: with a
    // dialog 400 wide and a list 380 wide the margin is 20, and at 600 the list becomes 580.
    MoveWindow(list, 0, 0, (r.right - r.left) - s_marginWidth, (r.bottom - r.top) - s_marginHeight, TRUE);
    RECT client;
    GetClientRect(list, &client);
    // The single column leaves room for a vertical scroll bar, so that one appearing does not
    // bring a horizontal one with it.
    SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(client.right - GetSystemMetrics(SM_CXVSCROLL), 0));
}

void DrawLine(const DRAWITEMSTRUCT* item)
{
    char text[WIN_LOG_LINE_MAX + 1] = "";
    // Zeroed, so iSubItem is 0 and the text asked for is that of the first column.
    LVITEMA get = {};
    get.pszText = text;
    get.cchTextMax = int(sizeof(text));
    SendMessageA(item->hwndItem, LVM_GETITEMTEXTA, item->itemID, LPARAM(&get));
    RECT r = item->rcItem;
    // Opaque and clipped to the item: its background, then the text.
    int saved = SaveDC(item->hDC);
    HRGN clip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    SelectClipRgn(item->hDC, clip);
    HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(item->hDC, &r, background);
    SetBkMode(item->hDC, TRANSPARENT);
    // The colour comes from the text's prefix each time the row is drawn, so nothing about it is
    // stored with the line. The item's state is not looked at, so a selected row looks like the
    // others.
    SetTextColor(item->hDC, spyLineColor(text));
    TextOutA(item->hDC, r.left + 4, r.top + 1, text, int(strlen(text)));
    // The list's DC gets its old clipping, colours and mode back. SelectClipRgn works on a copy of
    // the region and the brush was never selected, so both can be deleted below.
    RestoreDC(item->hDC, saved);
    DeleteObject(background);
    DeleteObject(clip);
}

void ShowPoolUse(HWND dialog)
{
    DWORD poolKB = memGetPoolSize() / 1024, freeKB = memGetFreeSize() / 1024;
    // The timer comes four times a second, but the text is set only when a figure changed, which
    // spares the control needless repaints.
    if (poolKB == s_shownPoolKB && freeKB == s_shownFreeKB)
        return;
    s_shownPoolKB = poolKB;
    s_shownFreeKB = freeKB;
    char text[64];
    snprintf(text, sizeof(text), "%uKB (%uKB free)", unsigned(poolKB), unsigned(freeKB));
    SetDlgItemTextA(dialog, IDC_SPY_MEMORY, text);
}

// ---- The file viewer ----------------------------------------------------------------------------------
DWORD CALLBACK StreamFile(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* given)
{
    WinFile* file = reinterpret_cast<WinFile*>(cookie);
    // Gives the control the next piece of the file, never more than is left. With 10000 bytes and
    // requests of 4096 the pieces are 4096, 4096 and 1808; the next call gives 0, which ends the
    // streaming.
    DWORD left = fileGetSize(file) - fileGetPos(file);
    DWORD n = count > 0 && DWORD(count) < left ? DWORD(count) : left;
    if (n)
        fileRead(file, buffer, n);
    *given = LONG(n);
    // 0 means no error; a nonzero result would break off the streaming.
    return 0;
}

INT_PTR CALLBACK FileNotFoundDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (winDialogFrame(dialog, message, wParam, lParam))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG:
        // The name arrives as the dialog's start parameter and is copied into the control here, so
        // the pointer is not needed afterwards.
        SetDlgItemTextA(dialog, IDC_NOT_FOUND_NAME, reinterpret_cast<const char*>(lParam));
        SendDlgItemMessageA(dialog, IDC_NOT_FOUND_ICON, STM_SETICON, WPARAM(LoadIconA(nullptr, IDI_INFORMATION)), 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
            EndDialog(dialog, IDOK);
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, IDOK);
        return TRUE;
    default:
        return FALSE;
    }
}

void FitEditor(HWND dialog)
{
    RECT r;
    GetClientRect(dialog, &r);
    // Leaves one pixel free on each side: a client area of 300 x 200 gives an editor of 298 x 198.
    // If WM_SIZE comes before the editor exists, GetDlgItem finds nothing and MoveWindow just
    // fails.
    MoveWindow(GetDlgItem(dialog, IDC_VIEW_EDIT), 1, 1, r.right - 2, r.bottom - 2, TRUE);
}

// ---- The splash -----------------------------------------------------------------------------------------
// The program's picture (bitmap 112): an 8-bit image whose colours 10 to 245
// are its own, the rest left to the system, as a 256-colour screen wants it.
// This executable has no resource section for pictures, so it is drawn here.
HBITMAP MakeSplashBitmap(int* width, int* height, RGBQUAD* colors)
{
    const int w = 400, h = 160;
    for (int i = 0; i < 256; ++i) {
        // Spreads the 236 own colours over 0 to 255: index 10 gives 0, 128 gives 118 * 255 / 235 =
        // 128, and 245 gives 255. Green is then three quarters of that and blue a third, so index
        // 128 is (128, 96, 42).
        int v = i < 10 ? 0 : i > 245 ? 255 : (i - 10) * 255 / 235;
        colors[i] = RGBQUAD{BYTE(v), BYTE(v * 3 / 4), BYTE(v / 3), 0};
    }
    // BITMAPINFO declares room for one colour only, so this struct puts the full table of 256
    // behind the header.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = w;
    // A negative height makes the top row come first in memory, so y counts downwards in the loop
    // below.
    info.header.biHeight = -h;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 256;
    memcpy(info.colors, colors, sizeof(info.colors));
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
    // On failure the caller gets null, and width and height are left as they were.
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }
    BYTE* pixels = static_cast<BYTE*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool frame = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            // Inside the frame the index rises from 10 by up to 147 downwards and 79 across, 236
            // at most, so it stays within the picture's own colours. Rows of a DIB are padded to 4
            // bytes; the width of 400 divides by 4, so y * w finds each row, and another width
            // might not.
            pixels[y * w + x] = BYTE(frame ? 245 : 10 + (y * 150 / h) + (x * 80 / w));
        }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    const char* title = WinAppInfo.splashCaption ? WinAppInfo.splashCaption : "";
    TextOutA(dc, 24, h / 2 - 8, title, int(strlen(title)));
    // The bitmap has to leave the DC before the DC is deleted, and before splash painting can
    // select it into another.
    SelectObject(dc, previous);
    DeleteDC(dc);
    *width = w;
    *height = h;
    return bitmap;
}

LRESULT CALLBACK SplashWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    // The palette is selected and realized before the copy, so that on a 256-colour screen the
    // picture's indexes meet the colours they were made for. The old one goes back before EndPaint
    // releases the DC.
    HPALETTE oldPalette = SelectPalette(dc, s_splashPalette, FALSE);
    RealizePalette(dc);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(source, s_splashBitmap);
    BitBlt(dc, 0, 0, s_splashWidth, s_splashHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
    SelectPalette(dc, oldPalette, FALSE);
    EndPaint(window, &paint);
    return 0;
}

} // namespace

// ---- Log viewer -------------------------------------------------------------------------------------------
void spyStart()
{
    // An auto-reset event that starts unsignalled, used for one wait.
    HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, SpyThreadMain, ready, 0, nullptr);
    s_threadHandle = thread;
    spyThread = thread;
    // Without a thread nobody would signal the event, so the wait is skipped. After a wait the
    // thread has done with the event, and it can be closed.
    if (thread)
        WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
}

void spyAddLine(const char* text)
{
    // Read once into a local, so that the viewer closing on its own thread cannot turn it null
    // between the test and the use.
    HWND viewer = spyWindow;
    if (!viewer || !text)
        return;
    HWND list = GetDlgItem(viewer, IDC_SPY_LIST);
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = int(spyLineCount);
    item.pszText = const_cast<char*>(text);
    // SendMessage waits until the viewer's thread has put the line in, so the text need only last
    // for this call. Scrolling to the line is posted instead, and the caller does not wait for it.
    SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item));
    PostMessageA(list, LVM_ENSUREVISIBLE, spyLineCount, FALSE);
    ++spyLineCount;
}

void spySaveRect()
{
    HWND viewer = spyWindow;
    if (!viewer)
        return;
    // 1 is maximized, 2 minimized and 0 normal. The rectangle is stored only for 0, so a maximized
    // or minimized viewer keeps the last normal size and place.
    LONG state = (IsZoomed(viewer) ? 1 : 0) | (IsIconic(viewer) ? 2 : 0);
    winWindowPos.spyState = state;
    if (state == 0) {
        RECT r;
        GetWindowRect(viewer, &r);
        winWindowPos.spyLeft = r.left;
        winWindowPos.spyTop = r.top;
        winWindowPos.spyWidth = r.right - r.left;
        winWindowPos.spyHeight = r.bottom - r.top;
    }
}

void spyDestroy()
{
    HWND viewer = spyWindow;
    if (viewer && IsWindow(viewer))
        DestroyWindow(viewer);
    spyWindow = nullptr;
    CloseThreadHandleOnce();
}

COLORREF spyLineColor(const char* text)
{
    static const struct {
        const char* prefix;
        COLORREF    color;
    } kColors[] = {
        {"SND:", RGB(0, 160, 112)}, {"MEM:", RGB(112, 0, 160)}, {"WIN:", RGB(128, 128, 0)},
        {"NET:", RGB(204, 0, 0)},   {"SPY:", RGB(187, 0, 187)}, {"VID:", RGB(0, 0, 204)},
    };
    if (text)
        for (const auto& c : kColors)
            if (strncmp(text, c.prefix, 4) == 0)
                return c.color;
    return GetSysColor(COLOR_WINDOWTEXT);
}

INT_PTR CALLBACK spyDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (winDialogFrame(dialog, message, wParam, lParam))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG: {
        SetTimer(dialog, kSpyTimer, kSpyTimerMs, nullptr);
        RECT outer, list;
        GetWindowRect(dialog, &outer);
        GetWindowRect(GetDlgItem(dialog, IDC_SPY_LIST), &list);
        // Taken before the first SizeList, while the list still has its size from the template.
        // Both are window rectangles, so the margin includes the dialog's frame and caption.
        s_marginWidth = (outer.right - outer.left) - (list.right - list.left);
        s_marginHeight = (outer.bottom - outer.top) - (list.bottom - list.top);
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH;
        column.fmt = LVCFMT_LEFT;
        column.cx = (list.right - list.left) - GetSystemMetrics(SM_CXVSCROLL);
        SendDlgItemMessageA(dialog, IDC_SPY_LIST, LVM_INSERTCOLUMNA, 0, LPARAM(&column));
        SizeList(dialog);
        s_shownPoolKB = s_shownFreeKB = 0xFFFFFFFF;
        // Without a stored place the dialog stays where the template put it. spyWindow is still
        // null at this point, so the WM_SIZE that this call causes does not save over the stored
        // values.
        if (winWindowPos.spyLeft != WIN_POS_NONE) {
            SetWindowPos(dialog, nullptr, winWindowPos.spyLeft, winWindowPos.spyTop, winWindowPos.spyWidth,
                         winWindowPos.spyHeight, SWP_NOZORDER);
            ShowWindow(dialog, SW_SHOW);
        }
        return TRUE;
    }
    case WM_SIZE:
        SizeList(dialog);
        spySaveRect();
        return TRUE;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!measure || measure->CtlID != IDC_SPY_LIST)
            return FALSE;
        // The list style gives all the rows one height, so a single answer serves the whole list.
        measure->itemHeight = kSpyItemHeight;
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item || item->CtlID != IDC_SPY_LIST)
            return FALSE;
        DrawLine(item);
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == kSpyTimer)
            ShowPoolUse(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SPY_CLEAR:
            SendDlgItemMessageA(dialog, IDC_SPY_LIST, LVM_DELETEALLITEMS, 0, 0);
            spyLineCount = 0;
            return TRUE;
        case IDC_SPY_DUMP_POOLS:
            memDumpPools();
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        // Cleared first, so that lines logged from now on are dropped instead of being sent to a
        // dialog that is closing. For a dialog made with CreateDialog, EndDialog only hides it;
        // PostQuitMessage then ends the loop in SpyThreadMain.
        spyWindow = nullptr;
        EndDialog(dialog, 0);
        KillTimer(dialog, kSpyTimer);
        PostQuitMessage(0);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- File viewer ----------------------------------------------------------------------------------------------
void viewFile(const char* fileName)
{
    winDialogBox(IDD_VIEW_FILE, viewFileDlgProc, LPARAM(fileName));
}

INT_PTR CALLBACK viewFileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (winDialogFrame(dialog, message, wParam, lParam))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG: {
        const char* name = reinterpret_cast<const char*>(lParam);
        WinFile* file = name ? fileOpen(name) : nullptr;
        if (!file) {
            // The message box runs inside the viewer's own WM_INITDIALOG, and EndDialog then
            // closes the viewer before it is ever shown.
            winDialogBox(IDD_FILE_NOT_FOUND, FileNotFoundDlgProc, LPARAM(name ? name : ""));
            EndDialog(dialog, 0);
            return TRUE;
        }
        char caption[300];
        // A long name is cut to fit the caption, terminator included.
        snprintf(caption, sizeof(caption), "Viewing File: %s", name);
        SetWindowTextA(dialog, caption);
        // The rich edit window class comes from this library, so it has to be loaded before the
        // control is created.
        LoadLibraryA("RICHED32.DLL");
        RECT r;
        GetClientRect(dialog, &r);
        HWND edit = CreateWindowExA(0, RICHEDIT_CLASSA, "",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | ES_MULTILINE |
                                        ES_AUTOHSCROLL | ES_READONLY,
                                    1, 1, r.right - 2, r.bottom - 2, dialog,
                                    reinterpret_cast<HMENU>(intptr_t(IDC_VIEW_EDIT)), winInstance, nullptr);
        EDITSTREAM stream = {DWORD_PTR(file), 0, StreamFile};
        // The control calls StreamFile until the file is used up and only then returns, so the
        // file can be closed on the next line.
        SendMessageA(edit, EM_STREAMIN, SF_TEXT, LPARAM(&stream));
        fileClose(file);
        SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
        HideCaret(edit);
        SendMessageA(dialog, WM_SETICON, ICON_BIG, LPARAM(LoadIconA(winInstance, MAKEINTRESOURCE(IDI_VIEW_FILE))));
        return TRUE;
    }
    case WM_SIZE:
        FitEditor(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
            EndDialog(dialog, IDOK);
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, IDOK);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- Splash ---------------------------------------------------------------------------------------------------------
namespace {

void FreeSplash()
{
    // Works from any half-built state, since each part is tested before it is freed; splashShow
    // uses it when the window could not be made. The pointers are nulled, so a second call does
    // nothing.
    if (s_splashPalette)
        DeleteObject(s_splashPalette);
    if (s_splashBitmap)
        DeleteObject(s_splashBitmap);
    s_splashPalette = nullptr;
    s_splashBitmap = nullptr;
    if (splashWindow)
        DestroyWindow(splashWindow);
    splashWindow = nullptr;
}

} // namespace

void splashShow()
{
    if (splashWindow)
        return;
    RGBQUAD colors[256];
    s_splashBitmap = MakeSplashBitmap(&s_splashWidth, &s_splashHeight, colors);
    if (!s_splashBitmap)
        return;                         // no picture: no splash, and nothing to say
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);

    // LOGPALETTE declares a single entry, so this struct gives the same layout with room for 256.
    // 0x300 is the version number that Windows expects there.
    struct {
        WORD version, count;
        PALETTEENTRY entries[256];
    } palette = {0x300, 256, {}};
    HDC screen = GetDC(nullptr);
    // The first and last ten entries are the system's own colours and are copied from the screen.
    // With the picture's colours at 10 to 245, palette and bitmap use the same indexes.
    GetSystemPaletteEntries(screen, 0, 10, palette.entries);
    GetSystemPaletteEntries(screen, 246, 10, palette.entries + 246);
    ReleaseDC(nullptr, screen);
    for (int i = 10; i < 246; ++i)
        palette.entries[i] = PALETTEENTRY{colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
    for (PALETTEENTRY& e : palette.entries)
        e.peFlags = PC_NOCOLLAPSE;
    s_splashPalette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&palette));

    WNDCLASSA wc = {};
    wc.style = CS_SAVEBITS | CS_NOCLOSE | CS_DBLCLKS;
    wc.lpfnWndProc = SplashWindowProc;
    wc.hInstance = winInstance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "DDSplashClass";
    // The result is not looked at: on a second showing the class is still registered from the
    // first, and the window is made from that.
    RegisterClassA(&wc);
    // Centres the picture: on a desktop 1920 x 1080 the corner is at 960 - 200 = 760 and 540 - 80
    // = 460.
    int left = desktop.left / 2 + desktop.right / 2 - s_splashWidth / 2;
    int top = desktop.top / 2 + desktop.bottom / 2 - s_splashHeight / 2;
    splashWindow = CreateWindowExA(0, "DDSplashClass", WinAppInfo.splashCaption ? WinAppInfo.splashCaption : "",
                                   WS_POPUP | WS_VISIBLE | WS_DISABLED, left, top, s_splashWidth, s_splashHeight,
                                   nullptr, nullptr, winInstance, nullptr);
    if (!splashWindow) {
        FreeSplash();
        return;
    }
    // Paints at once instead of waiting for a message loop, which may not be running yet during
    // start-up.
    UpdateWindow(splashWindow);
}

// Only a splash that was shown has anything to close.
void splashClose()
{
    if (splashWindow || s_splashBitmap)
        FreeSplash();
}

// ---- Resources and tests ---------------------------------------------------------------------------------
void spyRegisterResources() { hostRegisterDialogs(kTemplates, int(sizeof(kTemplates) / sizeof(kTemplates[0]))); }

void spyResetState()
{
    HANDLE thread = nullptr;
    // The viewer's thread closes its own handle as it ends, so the wait below needs a duplicate
    // that stays valid until it is closed here.
    if (HANDLE h = s_threadHandle.load())
        DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &thread, 0, FALSE, DUPLICATE_SAME_ACCESS);
    if (spyWindow && thread) {
        // The viewer's own thread ends it, as a person closing it would.
        PostMessageA(spyWindow, WM_CLOSE, 0, 0);
        // Waits five seconds at most, so a viewer that hangs cannot hang the caller too.
        WaitForSingleObject(thread, 5000);
    }
    if (thread)
        CloseHandle(thread);
    // After a normal end spyWindow and the thread handle are already null, and this finds nothing
    // to do.
    spyDestroy();
    spyLineCount = 0;
    splashClose();
}
