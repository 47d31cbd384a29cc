// ============================================================================
//  winSpy_test.cpp - the log viewer on its thread, its colours and memory
//  line, the file viewer and the splash window
// ============================================================================
#include "winTestSupport.h"

#include "commctrl.h"
#include "winFile.h"
#include "winMem.h"
#include "winSpy.h"
#include "winWindow.h"

#include <fstream>

namespace {

// Fixture for the viewer tests. Items and Item read the list view with SendMessage, so each call
// blocks until the viewer's thread has answered and the test needs no lock of its own. A test that
// logs a line calls Settle before it looks at the list.
class WinSpyTest : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        // Registers the common control classes, the list view among them. A dialog whose template
        // holds a list view cannot be created before this.
        InitCommonControls();
        winCreateLogMutex();
        // No remembered rectangle and state 0, so a viewer opened by a test does not depend on a
        // position saved earlier.
        winWindowPos.spyLeft = winWindowPos.spyTop = winWindowPos.spyWidth = winWindowPos.spyHeight = WIN_POS_NONE;
        winWindowPos.spyState = 0;
    }

    static HWND List() { return GetDlgItem(spyWindow, IDC_SPY_LIST); }
    static int Items() { return int(SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0)); }
    static std::string Item(int index)
    {
        char text[256] = "";
        LVITEMA item = {};
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        // Subitem 0, from the zeroed item, is the line itself. The control copies at most 255
        // characters and the terminator into the local buffer, and the preset empty string is the
        // answer if nothing is copied.
        SendMessageA(List(), LVM_GETITEMTEXTA, WPARAM(index), LPARAM(&item));
        return text;
    }
    // Lets the viewer's thread take what was posted to it. A sent message is
    // served before posted ones, so after the round trip the viewer may still
    // have to scroll to its newest line: wait (bounded) until it has.
    static void Settle()
    {
        SendMessageA(spyWindow, WM_NULL, 0, 0);
        // At most 2000 sleeps of a millisecond or more. Running out is not reported here; the
        // expectations that follow then fail instead of the test hanging.
        for (int waited = 0; waited < 2000; ++waited) {
            int items = Items();
            // Settled means that the first visible row is the last item, for example top index 1
            // with two lines. An empty list has nothing to scroll and counts as settled at once.
            if (items == 0 || SendMessageA(List(), LVM_GETTOPINDEX, 0, 0) == items - 1)
                return;
            Sleep(1);
        }
    }
};

TEST_F(WinSpyTest, LinesAreColouredByTheirExactFourCharacterPrefix)
{
    // The last four cases fall back to the window text colour: a prefix in lower case, one without
    // its colon, an unknown one and an empty line. So the match is case sensitive and needs all
    // four characters.
    const struct { const char* line; COLORREF color; } cases[] = {
        {"SND: x", RGB(0, 160, 112)}, {"MEM: x", RGB(112, 0, 160)}, {"WIN: x", RGB(128, 128, 0)},
        {"NET: x", RGB(204, 0, 0)},   {"SPY: x", RGB(187, 0, 187)}, {"VID: x", RGB(0, 0, 204)},
        {"net: x", GetSysColor(COLOR_WINDOWTEXT)}, {"NET", GetSysColor(COLOR_WINDOWTEXT)},
        {"LOG: x", GetSysColor(COLOR_WINDOWTEXT)}, {"", GetSysColor(COLOR_WINDOWTEXT)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spyLineColor(c.line), c.color) << c.line;
}

TEST_F(WinSpyTest, TheViewerRunsOnItsOwnThreadAndListsEveryLogLine)
{
    spyStart();
    ASSERT_NE(spyWindow, nullptr);
    ASSERT_NE(spyThread, nullptr);
    // A wait of zero milliseconds only polls. A thread handle is signalled once the thread has
    // ended, so a time-out proves that it still runs.
    EXPECT_EQ(WaitForSingleObject(spyThread, 0), DWORD(WAIT_TIMEOUT));     // its thread runs
    winLog("WIN: first");
    winLog("NET: second");
    Settle();
    EXPECT_EQ(Items(), 2);
    EXPECT_EQ(Item(0), "WIN: first");
    EXPECT_EQ(Item(1), "NET: second");
    EXPECT_EQ(SendMessageA(List(), LVM_GETTOPINDEX, 0, 0), 1);    // scrolled to the newest
    EXPECT_EQ(spyLineCount, 2u);

    // The same message a click on the button sends, as the notification code of a click is 0. The
    // send returns after the viewer has handled it, so no Settle is needed before counting.
    SendMessageA(spyWindow, WM_COMMAND, IDC_SPY_CLEAR, 0);
    EXPECT_EQ(Items(), 0);
    EXPECT_EQ(spyLineCount, 0u);
    winLog("MEM: after clearing");
    Settle();
    // Index 0 again: the first line after clearing starts a new list.
    EXPECT_EQ(Item(0), "MEM: after clearing");
}

TEST_F(WinSpyTest, AViewerClosedByTheUserCostsNothingAfterwards)
{
    spyStart();
    // Kept because spyWindow is null once WM_CLOSE has been handled, while the test still has to
    // watch the old window go.
    HWND viewer = spyWindow;
    SendMessageA(viewer, WM_CLOSE, 0, 0);
    EXPECT_EQ(spyWindow, nullptr);
    winLog("WIN: nobody listens");
    // With no viewer, winLog does not count the line either.
    EXPECT_EQ(spyLineCount, 0u);
    // spyWindow is cleared before the window itself is gone, so its destruction is polled for, up
    // to 500 times 2 ms or about a second.
    for (int i = 0; i < 500 && IsWindow(viewer); ++i)
        Sleep(2);
    EXPECT_FALSE(IsWindow(viewer));                     // its thread destroyed it on the way out
}

TEST_F(WinSpyTest, TheMemoryLineShowsThePoolInKilobytesWhenItChanges)
{
    memCreatePool();
    spyStart();
    // Sent by hand, so the test does not depend on when a real timer fires, and the text is in
    // place when the call returns.
    SendMessageA(spyWindow, WM_TIMER, 1, 0);
    char text[64] = "";
    GetDlgItemTextA(spyWindow, IDC_SPY_MEMORY, text, sizeof(text));
    char expected[64];
    // Both figures are whole kilobytes rounded down: 1536 bytes would show as 1KB.
    snprintf(expected, sizeof(expected), "%uKB (%uKB free)", unsigned(memGetPoolSize() / 1024),
             unsigned(memGetFreeSize() / 1024));
    EXPECT_STREQ(text, expected);
    // Unchanged values leave the line alone.
    SetDlgItemTextA(spyWindow, IDC_SPY_MEMORY, "untouched");
    // The pool has not changed since the last tick. A viewer that rewrote the line on each tick
    // would replace the marker text.
    SendMessageA(spyWindow, WM_TIMER, 1, 0);
    GetDlgItemTextA(spyWindow, IDC_SPY_MEMORY, text, sizeof(text));
    EXPECT_STREQ(text, "untouched");
}

TEST_F(WinSpyTest, TheViewerKeepsItsRectangleAndReopensThere)
{
    spyStart();
    // The expected values below come from here: left 40, top 50, width 300 and height 200.
    SetWindowPos(spyWindow, nullptr, 40, 50, 300, 200, SWP_NOZORDER);
    spySaveRect();
    EXPECT_EQ(winWindowPos.spyState, 0);
    EXPECT_EQ(winWindowPos.spyLeft, 40);
    EXPECT_EQ(winWindowPos.spyWidth, 300);
    // Minimised: the state says so and the rectangle stays as it was.
    ShowWindow(spyWindow, SW_MINIMIZE);
    // Gives the minimised window another position and size. Had spySaveRect stored them, spyLeft
    // would be 0 below and no longer 40.
    SetWindowPos(spyWindow, nullptr, 0, 0, 10, 10, SWP_NOZORDER);
    spySaveRect();
    EXPECT_EQ(winWindowPos.spyState, 2);
    EXPECT_EQ(winWindowPos.spyLeft, 40);
    spyResetState();

    // The last save left 2 here, for minimised. State 0 makes the second viewer open as a normal
    // window, whose rectangle can be compared with the saved one.
    winWindowPos.spyState = 0;
    spyStart();
    RECT r;
    GetWindowRect(spyWindow, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);
}

TEST_F(WinSpyTest, ALineIsDrawnOnTheWindowColourInItsOwnColour)
{
    spyStart();
    winLog("NET: drawn red");
    Settle();
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD unused[3];
    } info = {};
    // The negative height makes the bitmap top-down, so pixel (x, y) is pixels[y * 200 + x]. At 32
    // bits a pixel the rows need no padding.
    info.header = {sizeof(BITMAPINFOHEADER), 200, -14, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    // Asks for item 0, the line just logged, drawn into the memory bitmap instead of the screen.
    // The item's rectangle has the bitmap's size, 200 by 14, so every pixel should be painted.
    DRAWITEMSTRUCT item = {ODT_LISTVIEW, IDC_SPY_LIST, 0, ODA_DRAWENTIRE, 0, List(), dc, {0, 0, 200, 14}, 0};
    SendMessageA(spyWindow, WM_DRAWITEM, IDC_SPY_LIST, LPARAM(&item));
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    int red = 0, white = 0;
    for (int i = 0; i < 200 * 14; ++i) {
        // A 32-bit DIB pixel reads as 0xRRGGBB, the reverse of a COLORREF: the viewer's RGB(204,
        // 0, 0) arrives as 0xCC0000. The mask drops the unused top byte.
        red += (pixels[i] & 0xFFFFFF) == 0xCC0000;
        white += (pixels[i] & 0xFFFFFF) == 0xFFFFFF;
    }
    EXPECT_GT(red, 0);
    // The background covers more than the letters do. The check relies on a white window colour.
    EXPECT_GT(white, red);
    // Row 7 is the middle of the 14 rows, where letters would show if the text began further left.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(pixels[7 * 200 + x] & 0xFFFFFF, 0xFFFFFFu) << "text starts 4 pixels in";
    // A bitmap cannot be deleted while it is selected into a DC, so the previous one goes back
    // first.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);

    MEASUREITEMSTRUCT measure = {ODT_LISTVIEW, IDC_SPY_LIST, 0, 0, 0, 0};
    SendMessageA(spyWindow, WM_MEASUREITEM, IDC_SPY_LIST, LPARAM(&measure));
    EXPECT_EQ(measure.itemHeight, 14u);
}

// ---- File viewer ------------------------------------------------------------------------------------
TEST_F(WinSpyTest, AMissingFileGetsTheNotFoundBox)
{
    std::string name = TempPath("missing.txt");
    viewFile(name.c_str());
    auto records = hostBoxRecords();
    // An assertion, not an expectation, because the lines below index both records. The box that
    // names the path comes before dialog 137.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, "Dialog 140");
    EXPECT_NE(records[0].text.find(name), std::string::npos);
    EXPECT_EQ(records[1].kind, "Dialog 137");
}

TEST_F(WinSpyTest, AFileIsShownReadOnlyWhole)
{
    std::string name = TempPath("shown.txt");
    std::string content;
    // Each line is 7 characters plus its number, so the 2000 lines make 20890 bytes.
    for (int i = 0; i < 2000; ++i)
        content += "line " + std::to_string(i) + "\r\n";    // more than one stream request
    // Binary mode keeps each CR LF as written. The temporary stream closes at the end of this
    // statement, so the file is complete before the dialog reads it.
    std::ofstream(name, std::ios::binary) << content;
    // Created without a modal loop, so the test keeps control and can inspect the controls. The
    // path travels as the dialog's init parameter.
    HWND dialog = CreateDialogParamA(winInstance, MAKEINTRESOURCE(IDD_VIEW_FILE), nullptr, viewFileDlgProc,
                                     LPARAM(name.c_str()));
    ASSERT_NE(dialog, nullptr);
    char caption[400];
    GetWindowTextA(dialog, caption, sizeof(caption));
    EXPECT_EQ(std::string(caption), "Viewing File: " + name);
    HWND edit = GetDlgItem(dialog, IDC_VIEW_EDIT);
    ASSERT_NE(edit, nullptr);
    // One character more than the text, for the terminator that GetWindowTextA writes; the resize
    // below takes it off again.
    std::string shown(size_t(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, '\0');
    GetWindowTextA(edit, shown.data(), int(shown.size()));
    shown.resize(shown.size() - 1);
    EXPECT_EQ(shown, content);
    RECT client, editRect;
    GetClientRect(dialog, &client);
    GetClientRect(edit, &editRect);
    EXPECT_EQ(editRect.right, client.right - 2);
    DestroyWindow(dialog);
}

// ---- Splash ------------------------------------------------------------------------------------------
TEST_F(WinSpyTest, TheSplashIsCentredOnTheDesktopUntilClosed)
{
    splashShow();
    ASSERT_NE(splashWindow, nullptr);
    RECT desktop, r;
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(splashWindow, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    // Each edge is halved before adding, which can differ by one pixel from halving the sum when
    // both edges are odd. On a desktop from 0 to 1024, a splash 400 wide starts at 512 - 200 =
    // 312.
    EXPECT_EQ(r.left, desktop.left / 2 + desktop.right / 2 - width / 2);
    EXPECT_EQ(r.top, desktop.top / 2 + desktop.bottom / 2 - height / 2);
    DWORD style = DWORD(GetWindowLongA(splashWindow, GWL_STYLE));
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_TRUE(style & WS_DISABLED);
    EXPECT_TRUE(IsWindowVisible(splashWindow));
    // splashClose clears splashWindow, so the handle is copied to check that the window itself is
    // gone.
    HWND shown = splashWindow;
    splashClose();
    EXPECT_EQ(splashWindow, nullptr);
    EXPECT_FALSE(IsWindow(shown));
    splashClose();                                      // a second close has nothing to do
}

} // namespace
