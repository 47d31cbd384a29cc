// ============================================================================
//  winWindow_test.cpp - the main window headless: WM_SIZING snapping and the
//  snap presets, snapping on mode changes, the style switches, the messages
//  the procedure answers itself, the window menu and the caption painter
// ============================================================================
#include "winTestSupport.h"

#include "winCaption.h"
#include "winInput.h"
#include "winSnd.h"
#include "winVid.h"
#include "winWindow.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Sets up a window and the mode list without DirectDraw, so the tests see window modes alone. The
// helpers drive the window through settings, mode changes and messages, as the program does.
class WinWindowTest : public WinTest {
protected:
    void SetUp() override
    {
        WinTest::SetUp();
        winMemDC = CreateCompatibleDC(nullptr);
        winCalcFrameSize();
        winRegisterClasses();
        winDefaultWindowPosition();
        ASSERT_TRUE(winCreateMainWindow());
        vidDDraw = 0;
        vidInitModes();
    }
    void TearDown() override
    {
        // The screen size belongs to the host layer and not to the fixture, so a size chosen by
        // one test is dropped before the next one starts.
        hostSetScreenSize(0, 0);
        WinTest::TearDown();
    }

    // Starts from a copy of the current settings, since vidConfigure takes the whole structure;
    // anything set earlier is kept and one field changes.
    static void SetScaling(int mode)
    {
        VidSettings s = vidSettings;
        s.scalingMode = mode;
        vidConfigure(s);
    }

    // A failed assertion in here returns from this helper but not from the calling test, which
    // then carries on with the mode it had.
    static void UseMode(LONG width, LONG height)
    {
        VidModeInfo r = {};
        r.displayKind = VID_KIND_WINDOW;
        r.width = width;
        r.height = height;
        r.bitsPerPixel = 16;
        ASSERT_TRUE(vidSetMode(r));
    }

    // The rectangle WM_SIZING leaves for a window of `client` pixels dragged
    // at `edge`, starting at (left, top).
    static RECT Sizing(WPARAM edge, LONG left, LONG top, LONG clientWidth, LONG clientHeight)
    {
        // winFrameWidth and winFrameHeight already contain the extra black column and row, so a
        // client size of exactly 640 stands for one mode width.
        RECT r = {left, top, left + winFrameWidth + clientWidth, top + winFrameHeight + clientHeight};
        // The procedure writes the snapped rectangle back through the pointer. SendMessage returns
        // after the message has been handled, so passing the address of a local is sound.
        EXPECT_EQ(SendMessageA(winMainWindow, WM_SIZING, edge, LPARAM(&r)), 1);
        return r;
    }

    // A key holds the height in the upper and the width in the lower 16 bits; a value holds the
    // vertical and horizontal multiples in the same order. 1 << 16 | 2 means twice the width at
    // single height, and 0 means that no preset is stored.
    static DWORD PresetOf(LONG width, LONG height)
    {
        for (DWORD i = 0; i < winSnapPresetCount; ++i)
            if (winSnapPresets[i].key == (DWORD(height) << 16 | DWORD(width)))
                return winSnapPresets[i].value;
        return 0;
    }
};

TEST_F(WinWindowTest, FrameIsTheWindowBeyondAClientOfModePlusOne)
{
    // That is 13 and 51. A 320 pixel mode gives a window 333 wide with a client area of 321, so
    // the borders take 12 and the last pixel is the black column.
    EXPECT_EQ(winFrameWidth, 2 * 4 + 5);
    EXPECT_EQ(winFrameHeight, 2 * 4 + 19 + 5 + 19);
    UseMode(320, 240);
    RECT w, c;
    GetWindowRect(winMainWindow, &w);
    GetClientRect(winMainWindow, &c);
    EXPECT_EQ(w.right - w.left, 320 + winFrameWidth);
    EXPECT_EQ(w.bottom - w.top, 240 + winFrameHeight);
    EXPECT_EQ(c.right, 321);
    EXPECT_EQ(c.bottom, 241);
    EXPECT_EQ(winClientRect.right, 321) << "kept from WM_SIZE";
}

TEST_F(WinWindowTest, DraggingTheRightEdgeSnapsToTheNearerMultiple)
{
    // Twice 640 plus the frame is 1293 pixels, which needs a screen wider than 1024.
    hostSetScreenSize(1600, 1200);
    SetScaling(2);
    UseMode(640, 480);
    // The halfway point between one and two mode widths is 960, so 1000 snaps up to 1280 and the
    // 900 further down snaps back to 640.
    RECT r = Sizing(WMSZ_RIGHT, 0, 0, 1000, 481);
    EXPECT_EQ(r.right - r.left, winFrameWidth + 1280) << "1000 is nearer to 1280 than to 640";
    EXPECT_EQ(PresetOf(640, 480), 1u << 16 | 2);
    r = Sizing(WMSZ_RIGHT, 0, 0, 900, 481);
    EXPECT_EQ(r.right - r.left, winFrameWidth + 640);
    EXPECT_EQ(PresetOf(640, 480), 0u) << "one mode size removes the preset";
    EXPECT_EQ(winSnapPresetCount, 0u);
}

TEST_F(WinWindowTest, SnappingShrinksWhileTheEdgeWouldLeaveTheWorkArea)
{
    SetScaling(2);                          // work area 1024 x 768
    UseMode(640, 480);
    RECT r = Sizing(WMSZ_RIGHT, 0, 0, 1000, 481);
    EXPECT_EQ(r.right - r.left, winFrameWidth + 640);
    // The right edge is fixed at 100 + 13 + 1000 = 1113. Two mode widths would put the left edge
    // at 1113 - 1293 = -180, so one is used. The height of 1000 is nearest to 960, but with the
    // frame that is 1011 and does not fit into 768, so it drops to 480.
    r = Sizing(WMSZ_BOTTOMLEFT, 100, 0, 1000, 1000);
    EXPECT_EQ(r.right, 100 + winFrameWidth + 1000) << "the right edge stays where it was";
    EXPECT_EQ(r.right - r.left, winFrameWidth + 640) << "a left edge below 0 gives back a mode width";
    EXPECT_EQ(r.bottom - r.top, winFrameHeight + 480);
}

TEST_F(WinWindowTest, ScalingModesZeroAndFourAndFreeScale)
{
    SetScaling(0);
    UseMode(320, 200);
    // Scaling mode 0 permits one mode size, however far the corner is dragged. The right edge
    // stays at 813, so the left edge ends up at 813 - 333 = 480.
    RECT r = Sizing(WMSZ_TOPLEFT, 100, 100, 700, 500);
    EXPECT_EQ(r.right - r.left, winFrameWidth + 320);
    EXPECT_EQ(r.bottom - r.top, winFrameHeight + 200);
    EXPECT_EQ(r.right, 100 + winFrameWidth + 700) << "the dragged corner moves";

    // Mode 4 does not snap: the dragged width of 777 passes through unchanged.
    SetScaling(4);
    r = Sizing(WMSZ_RIGHT, 0, 0, 777, 333);
    EXPECT_EQ(r.right - r.left, winFrameWidth + 777);

    SetScaling(3);
    // Set after SetScaling, because vidConfigure may change this flag itself, as it does for
    // scaling mode 1. With it on, mode 3 stops snapping and stores no preset.
    winFreeScale = 1;
    r = Sizing(WMSZ_RIGHT, 0, 0, 777, 333);
    EXPECT_EQ(r.right - r.left, winFrameWidth + 777);
    EXPECT_EQ(winSnapPresetCount, 0u);
}

TEST_F(WinWindowTest, ThirtyTwoPresetsAtMost)
{
    hostSetScreenSize(4000, 4000);
    SetScaling(2);
    for (LONG i = 0; i < 33; ++i) {
        // Written straight into the current mode, because vidSetMode would refuse sizes such as
        // 100x50 that are not in the mode list.
        vidCurrentMode.width = 100 + i;
        vidCurrentMode.height = 50;
        // Twice the width at single height is not the plain mode size, so a preset is due for this
        // size. Widths 100 to 131 fill the 32 places and 132 finds none left.
        Sizing(WMSZ_RIGHT, 0, 0, 2 * (100 + i), 51);
    }
    EXPECT_EQ(winSnapPresetCount, 32u);
    EXPECT_EQ(PresetOf(132, 50), 0u) << "the 33rd size is not stored";
    EXPECT_EQ(PresetOf(131, 50), 1u << 16 | 2);
    // Removing one moves the last pair into its place.
    vidCurrentMode.width = 100;
    // Back at one mode size, the preset for 100x50 in slot 0 is removed.
    Sizing(WMSZ_RIGHT, 0, 0, 100, 51);
    EXPECT_EQ(winSnapPresetCount, 31u);
    // The pair for 131x50 came from the last slot. Entries stay without gaps but not in the order
    // they were stored, so presets must be looked up by key and not by position.
    EXPECT_EQ(winSnapPresets[0].key, 50u << 16 | 131);
}

TEST_F(WinWindowTest, AModeChangeSizesTheWindowByItsPreset)
{
    hostSetScreenSize(1600, 1200);
    SetScaling(3);
    // Stands for an earlier drag of a 320x240 window to three times its width and twice its
    // height. Setting the mode must then give a window of 973 by 531 pixels.
    winSnapPresets[0] = {240u << 16 | 320, 2u << 16 | 3};
    winSnapPresetCount = 1;
    UseMode(320, 240);
    RECT w;
    GetWindowRect(winMainWindow, &w);
    EXPECT_EQ(w.right - w.left, 3 * 320 + winFrameWidth);
    EXPECT_EQ(w.bottom - w.top, 2 * 240 + winFrameHeight);
    SetScaling(1);                          // whole multiples, but no presets; free scale on
    EXPECT_EQ(winFreeScale, 1u);
}

TEST_F(WinWindowTest, FullScreenStyleStoresTheWindowAndComesBackToIt)
{
    UseMode(320, 200);
    // Puts the window at a known place, so coming back to (50, 60) shows that the position was
    // stored and not worked out anew.
    MoveWindow(winMainWindow, 50, 60, 320 + winFrameWidth, 200 + winFrameHeight, TRUE);
    winSetWindowStyle(TRUE, TRUE);
    EXPECT_EQ(winWindowState, WIN_STATE_FULLSCREEN);
    EXPECT_EQ(winWindowPos.stored, 1);
    EXPECT_EQ(winWindowPos.left, 50);
    // GetWindowLong returns a signed value and WS_POPUP is the top bit, so both sides are cast to
    // DWORD before they are compared.
    EXPECT_EQ(DWORD(GetWindowLongA(winMainWindow, GWL_STYLE)) & WS_POPUP, DWORD(WS_POPUP));
    // Compared for equality and not by a mask: the edge styles of the window must be gone as well.
    EXPECT_EQ(DWORD(GetWindowLongA(winMainWindow, GWL_EXSTYLE)), DWORD(WS_EX_TOPMOST));
    RECT w;
    GetWindowRect(winMainWindow, &w);
    EXPECT_EQ(w.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(GetMenu(winMainWindow), nullptr);

    // Going back has to restore the position, the edge styles and the visibility together.
    winSetWindowStyle(FALSE, TRUE);
    EXPECT_EQ(winWindowState, WIN_STATE_WINDOWED);
    GetWindowRect(winMainWindow, &w);
    EXPECT_EQ(w.left, 50);
    EXPECT_EQ(w.top, 60);
    EXPECT_EQ(DWORD(GetWindowLongA(winMainWindow, GWL_EXSTYLE)), DWORD(WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE));
    EXPECT_TRUE(IsWindowVisible(winMainWindow));
}

TEST_F(WinWindowTest, ProcedureAnswersItself)
{
    UseMode(320, 200);
    // The default procedure would destroy the window on this message, so the test shows that it is
    // not passed on.
    SendMessageA(winMainWindow, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(winMainWindow)) << "WM_CLOSE leaves the window open";
    MINMAXINFO info = {};
    EXPECT_EQ(SendMessageA(winMainWindow, WM_GETMINMAXINFO, 0, LPARAM(&info)), 0);
    // The user cannot drag the window below one mode plus the frame, here 333 by 251.
    EXPECT_EQ(info.ptMinTrackSize.x, 320 + winFrameWidth);
    EXPECT_EQ(info.ptMinTrackSize.y, 200 + winFrameHeight);
    // A nonzero answer tells Windows that the background needs no erasing, so the frame on show is
    // not painted over before WM_PAINT.
    EXPECT_EQ(SendMessageA(winMainWindow, WM_ERASEBKGND, 0, 0), 1);

    SendMessageA(winMainWindow, WM_ACTIVATEAPP, FALSE, 0);
    // Bit 0 stands for the inactive program. Other bits of the same variable have their own
    // meaning (the pause item uses 4), hence the mask.
    EXPECT_EQ(winAppInactive & 1, 1);
    SendMessageA(winMainWindow, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_EQ(winAppInactive & 1, 0);

    // The system-menu key is swallowed when the settings say so.
    VidSettings s = vidSettings;
    s.swallowKeyMenu = 1;
    vidConfigure(s);
    // The default procedure would enter the menu loop here.
    EXPECT_EQ(SendMessageA(winMainWindow, WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
}

// The cursor's display count, unchanged by asking.
int CursorCount()
{
    // ShowCursor returns the count after the change. Raising it gives n + 1 and the second call
    // brings it back to n, so one is subtracted.
    int count = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return count - 1;
}

TEST_F(WinWindowTest, CursorStaysOverWindowsAndHidesInFullScreen)
{
    // Brings the count to exactly 0 from any start. From 3, for example, the first loop goes down
    // to -1 and the second stops at 0.
    while (ShowCursor(FALSE) >= 0) {
    }
    while (ShowCursor(TRUE) < 0) {
    }
    UseMode(320, 200);
    auto setCursor = [](int hit) {
        // The low word is the hit-test code and the high word the mouse message that caused the
        // query.
        SendMessageA(winMainWindow, WM_SETCURSOR, WPARAM(winMainWindow), MAKELPARAM(hit, WM_MOUSEMOVE));
    };
    setCursor(HTCLIENT);
    EXPECT_EQ(CursorCount(), 0) << "windowed with cursor mode 2: shown";
    // Only the field is changed; the window stays as it is, since no full-screen mode can be set
    // here.
    vidCurrentMode.displayKind = VID_KIND_FULLSCREEN;
    setCursor(HTCLIENT);
    // ShowCursor counts its calls, so hiding again on a repeated message would give -2, and one
    // later call to show the cursor would not bring it back.
    setCursor(HTCLIENT);
    EXPECT_EQ(CursorCount(), -1) << "hidden once, not twice";
    setCursor(HTLEFT);
    EXPECT_EQ(CursorCount(), 0) << "shown over the frame";
    vidCurrentMode.displayKind = VID_KIND_WINDOW;
    winCursorMode = 0;
    setCursor(HTCLIENT);
    EXPECT_EQ(CursorCount(), -1) << "cursor mode 0 hides it in a window too";
    // Ends with the cursor over the caption and not over the client area, because the display
    // count outlives this test.
    setCursor(HTCAPTION);
}

// ---- The window menu ---------------------------------------------------------------------------------
BYTE s_toggle = 0;
DWORD s_radio = 0;
DWORD s_commandValue = 0;
void MenuCommand(DWORD value) { s_commandValue = value; }

// The position in this table is the command number: Toggle is 1, Command 5, Free Scale 7 and Pause
// 8. An entry inserted earlier would shift the numbers used below. The two neighbouring separators
// and the one at the end of the popup are there to show that the menu keeps one and drops the
// others.
const WinMenuEntry kMenu[] = {
    {WIN_MENU_POPUP, 0, "&Game", nullptr, 0},
    {WIN_MENU_BYTE_TOGGLE, 0, "Toggle", &s_toggle, 0},
    {WIN_MENU_SEPARATOR, 0, nullptr, nullptr, 0},
    {WIN_MENU_SEPARATOR, 0, nullptr, nullptr, 0},
    {WIN_MENU_RADIO, 0x40, "Radio", &s_radio, 3},
    {WIN_MENU_COMMAND, 0x10, "Command", reinterpret_cast<void*>(&MenuCommand), 77},
    {WIN_MENU_COMMAND, 0x80, "Skipped", nullptr, 0},
    {WIN_MENU_FREE_SCALE, 0, "Free Scale", nullptr, 0},
    {WIN_MENU_PAUSE, 0, "Pause", nullptr, 0},
    {WIN_MENU_SEPARATOR, 0, nullptr, nullptr, 0},
    {WIN_MENU_POPUPEND, 0, nullptr, nullptr, 0},
    {WIN_MENU_POPUP, 0, "&Video", nullptr, 0},
    {WIN_MENU_DEPTHS, 0, "%u bits", nullptr, 0},
    {WIN_MENU_WINDOW_MODES, 0, "%u x %u", nullptr, 0},
    {WIN_MENU_POPUPEND, 0, nullptr, nullptr, 0},
    {WIN_MENU_END, 0, nullptr, nullptr, 0},
};

std::vector<std::string> Items(HMENU menu)
{
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof(info);
        // The structure is filled anew for each item, because GetMenuItemInfo replaces cch with
        // the length of the text; a kept value would cut off the next item.
        info.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID;
        info.dwTypeData = text;
        info.cch = sizeof(text);
        GetMenuItemInfoA(menu, UINT(i), TRUE, &info);
        std::string item = (info.fType & MFT_SEPARATOR) ? "-" : text;
        if (info.fState & MFS_CHECKED)
            item += " [x]";
        // MFS_GRAYED consists of two bits, so the whole mask is compared and a single set bit does
        // not count as gray.
        if ((info.fState & MFS_GRAYED) == MFS_GRAYED)
            item += " (gray)";
        items.push_back(item);
    }
    return items;
}

// Looks the item up by position in the bar. The structure starts zeroed, so an item without a
// submenu gives a null handle.
HMENU Popup(int index)
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_SUBMENU;
    GetMenuItemInfoA(winMenu, UINT(index), TRUE, &info);
    return info.hSubMenu;
}

class WinMenuTest : public WinWindowTest {
protected:
    void SetUp() override
    {
        WinWindowTest::SetUp();
        // Must happen before WM_INITMENU, which builds the menu from this table. winTestMenu needs
        // room for 16 entries, the end mark included.
        std::copy(std::begin(kMenu), std::end(kMenu), winTestMenu);
        vidDDrawWindowed = 0;               // as the DirectDraw check leaves it
        // These targets are globals and keep their values between tests. The radio value 3 equals
        // the value in its entry, so that item starts out checked.
        s_toggle = 0;
        s_radio = 3;
        VidSettings s = vidSettings;
        // Bits 0 to 3 stand for 8, 16, 24 and 32 bits. 11 is binary 1011 and leaves out the 24-bit
        // item; the 3 below enables 8 and 16, so the 32-bit item is shown gray.
        s.depthMenuItems = 11;
        s.enabledDepthItems = 3;
        s.scalingMode = 3;
        vidConfigure(s);
        UseMode(320, 200);
    }
};

TEST_F(WinMenuTest, TheTableBecomesTheMenuBar)
{
    SendMessageA(winMainWindow, WM_INITMENU, WPARAM(winMenu), 0);
    EXPECT_EQ(GetMenu(winMainWindow), winMenu);
    EXPECT_EQ(Items(winMenu), (std::vector<std::string>{"&Game", "&Video"}));
    // The entry with flag 0x80 is missing, the one with 0x10 is gray, and the radio item is
    // checked because its target holds its value.
    EXPECT_EQ(Items(Popup(0)), (std::vector<std::string>{"Toggle", "-", "Radio [x]", "Command (gray)",
                                                         "Free Scale", "Pause"}));
    EXPECT_EQ(Items(Popup(1)),
              (std::vector<std::string>{"8 bits", "16 bits [x]", "32 bits (gray)", "800 x 600", "640 x 480",
                                        "640 x 400", "512 x 384", "400 x 300", "320 x 240", "320 x 200 [x]"}));
    // A mode is packed into one DWORD with the width in the low 16 bits, the height from bit 16
    // and the display kind from bit 28. Index 6 is the seventh window size, 320x200.
    EXPECT_EQ(winModeCommands[6], DWORD(320 | 200 << 16 | 4u << 28));
}

TEST_F(WinMenuTest, CommandsActOnTheirTargets)
{
    SendMessageA(winMainWindow, WM_INITMENU, WPARAM(winMenu), 0);
    SendMessageA(winMainWindow, WM_COMMAND, WIN_CMD_MENU_FIRST + 1, 0);
    EXPECT_EQ(s_toggle, 1);
    // The item is shown gray, but that stops only the user: a command sent directly still calls
    // the function with the value 77 from the table.
    SendMessageA(winMainWindow, WM_COMMAND, WIN_CMD_MENU_FIRST + 5, 0);
    EXPECT_EQ(s_commandValue, 77u);
    SendMessageA(winMainWindow, WM_COMMAND, WIN_CMD_MENU_FIRST + 8, 0);
    EXPECT_EQ(winAppInactive & 4, 4);
    SendMessageA(winMainWindow, WM_COMMAND, WIN_CMD_MENU_FIRST + 7, 0);
    EXPECT_EQ(winFreeScale, 1u);
    // A window-mode item asks the video layer for that mode.
    SendMessageA(winMainWindow, WM_COMMAND, WIN_CMD_MODE_FIRST + 1, 0);
    EXPECT_EQ(vidCurrentMode.width, 640);
    EXPECT_EQ(vidCurrentMode.height, 480);
    // So does a depth item.
    SendMessageA(winMainWindow, WM_COMMAND, WIN_CMD_DEPTH_FIRST + 3, 0);
    EXPECT_EQ(vidCurrentMode.bitsPerPixel, 32);
    // Number 2 is the 24-bit depth, for which the mode list has no entry, so the 32-bit mode
    // stays.
    SendMessageA(winMainWindow, WM_COMMAND, WIN_CMD_DEPTH_FIRST + 2, 0);
    EXPECT_EQ(vidCurrentMode.bitsPerPixel, 32) << "24 bits does not switch";
}

TEST_F(WinMenuTest, NoMenuBarLeavesTheBarEmpty)
{
    VidSettings s = vidSettings;
    s.noMenuBar = 1;
    vidConfigure(s);
    // The menu handle remains valid; the bar is just built without items.
    SendMessageA(winMainWindow, WM_INITMENU, WPARAM(winMenu), 0);
    EXPECT_EQ(GetMenuItemCount(winMenu), 0);
}

// ---- The caption painter ------------------------------------------------------------------------------
TEST(WinCaptionColours, TextColoursAreMadeReadable)
{
    // Black has no channel that could be scaled up, so it becomes white.
    EXPECT_EQ(winCaptionTextColour(RGB(0, 0, 0)), RGB(255, 255, 255));
    // The strongest channel is raised to 178, here from 64. A colour that already reaches 178 is
    // kept, so applying the function twice changes nothing more.
    EXPECT_EQ(winCaptionTextColour(RGB(0, 0, 64)), RGB(0, 0, 178));
    EXPECT_EQ(winCaptionTextColour(RGB(0, 0, 178)), RGB(0, 0, 178)) << "not scaled again";
    EXPECT_EQ(winCaptionTextColour(RGB(200, 200, 200)), RGB(200, 200, 200));
}

TEST_F(WinWindowTest, CaptionImagesHoldARampAndTheButtons)
{
    ASSERT_EQ(winCaption.takenOver, 1) << "laid out at WM_CREATE";
    // A separate structure, so the layout starts from zero and leaves the window's own caption
    // data alone.
    WinCaption c = {};
    c.style = WIN_CAPTION_CLOSE;
    c.thickFrame = 1;
    // 408 pixels less an inset of 4 on both sides gives the caption width of 400.
    MoveWindow(winMainWindow, 0, 0, 408, 300, FALSE);
    winCaptionLayout(winMainWindow, &c);
    ASSERT_EQ(c.takenOver, 1);
    EXPECT_EQ(c.inset, 4);
    EXPECT_EQ(c.captionWidth, 400);
    EXPECT_EQ(c.rowLength, 400);
    LONG h = c.captionHeight;
    // Inactive image (grey 128): a ramp from near black on its middle row,
    // the full colour under the button area's edge.
    DWORD first = c.pixels[(h / 2) * c.rowLength + 2];
    DWORD late = c.pixels[(h / 2) * c.rowLength + 360];
    EXPECT_LT(first & 0xFF, 20u);
    EXPECT_GT(late & 0xFF, 100u);
    // The close button's face sits at the right end of both images.
    LONG bx = c.captionWidth - 18 + 4, by = 2 + h / 2;
    EXPECT_EQ(c.pixels[by * c.rowLength + bx] & 0xFFFFFF, 0xC0C0C0u);
    EXPECT_EQ(c.pixels[(h + by) * c.rowLength + bx] & 0xFFFFFF, 0xC0C0C0u);
    winCaptionFree(&c);
}

TEST_F(WinWindowTest, CaptionIsDitheredBelowTwentyFourBitsAndLeftAloneAtEight)
{
    hostSetScreenBitsPerPixel(16);
    WinCaption c = {};
    c.style = WIN_CAPTION_CLOSE;
    winCaptionLayout(winMainWindow, &c);
    ASSERT_EQ(c.takenOver, 1);
    for (LONG y = 0; y < 2 * c.captionHeight; ++y)
        for (LONG x = 0; x < c.captionWidth - 18 - 4; ++x) {
            DWORD p = c.pixels[y * c.rowLength + x];
            // Dithering reduces a channel to 16 levels spread over 0 to 255, which are 17 apart:
            // 0x00, 0x11 and so on up to 0xFF.
            ASSERT_EQ((p & 0xFF) % 17, 0u) << x << "," << y;
            ASSERT_EQ(((p >> 8) & 0xFF) % 17, 0u) << x << "," << y;
            ASSERT_EQ(((p >> 16) & 0xFF) % 17, 0u) << x << "," << y;
        }
    winCaptionFree(&c);
    // With 8 bits per pixel the layout declines and creates no device context, so nothing has to
    // be freed after the second call.
    hostSetScreenBitsPerPixel(8);
    winCaptionLayout(winMainWindow, &c);
    EXPECT_EQ(c.takenOver, 0);
    EXPECT_EQ(c.dc, nullptr);
}

} // namespace
