// ============================================================================
//  winWindow.cpp - the main window's class, procedure, geometry, style
//  switches and window menu
// ============================================================================
#include "winWindow.h"

#include "win.h"
#include "winExit.h"
#include "winFile.h"
#include "winInput.h"
#include "winNet.h"
#include "winSnd.h"
#include "winSpy.h"
#include "winVid.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Runs the main window, from class registration to the answers to its messages. winWindowProc
// passes caption, cursor, sizing and menu work to helpers, which consult vidCurrentMode and
// vidSettings. Window sizes derive from the current mode: winCalcFrameSize supplies the frame,
// winSizeWindow snaps a drag to whole multiples of the mode and remembers them, and winSnapWindow
// applies them again. winBuildMenu turns the game's table into menu items whose ids winMenuCommand
// decodes. The frame size, classes and window position must be ready before winCreateMainWindow
// runs.
WinWindowPosition winWindowPos = {};
HWND    winMainWindow = nullptr;
HMENU   winMenu = nullptr;
RECT    winClientRect = {};
int     winFrameWidth = 0, winFrameHeight = 0;
BYTE    winWindowState = 0;
// 0 hides the cursor over the client area, 2 hides it there in full screen alone, and other values
// show it.
BYTE    winCursorMode = 2;
// A set of bits: 1 while another application is active, 4 while paused from the menu.
BYTE    winAppInactive = 0;
// While nonzero, winSizeWindow and winSnapWindow leave the window's size alone.
DWORD   winFreeScale = 0;
// Filled from the front, with winSnapPresetCount entries in use. The key packs a mode's height and
// width, the value the vertical and horizontal multiples, each pair with the vertical part in the
// high word.
WinSnapPreset winSnapPresets[WIN_SNAP_PRESETS] = {};
DWORD   winSnapPresetCount = 0;
WinCaption winCaption = {};
// Indexed by menu id minus WIN_CMD_MODE_FIRST. AddModeItems packs a size and kind into each slot
// it uses; a slot of zero is ignored when its command arrives.
DWORD   winModeCommands[WIN_MODE_COMMANDS] = {};

namespace {

int     s_cursorCount = 0;              // what ShowCursor last answered
bool    s_cursorKnown = false;

bool Windowed() { return vidCurrentMode.displayKind == VID_KIND_WINDOW; }
bool FullScreen() { return vidCurrentMode.displayKind == VID_KIND_FULLSCREEN; }
// True while the display is being left or taken back. The ShowWindow calls made then raise
// messages of their own, which must not lead to frame painting or another mode change.
bool DisplayChanging() { return (vidDisplayFlags & (VID_FLAG_SUSPENDING | VID_FLAG_RESTORING)) != 0; }
bool HaveMode() { return vidCurrentMode.width > 0 && vidCurrentMode.height > 0; }

// 640 by 480 gives 480 << 16 | 640, or 0x01E00280. The width is cut to 16 bits so that it cannot
// spill into the height.
DWORD PresetKey(LONG width, LONG height) { return DWORD(height) << 16 | (DWORD(width) & 0xFFFF); }

// The answer points into winSnapPresets. Removing an entry moves another into its place, so the
// pointer holds only until the table changes.
WinSnapPreset* FindPreset(DWORD key)
{
    for (DWORD i = 0; i < winSnapPresetCount; ++i)
        if (winSnapPresets[i].key == key)
            return &winSnapPresets[i];
    return nullptr;
}

// Shows or hides the cursor, never twice in a row in the same direction.
void ShowCursorOnce(bool show)
{
    if (!s_cursorKnown) {
        s_cursorCount = 0;              // the system starts with the cursor shown
        s_cursorKnown = true;
    }
    // Windows counts these calls and shows the cursor while the count is 0 or more. One hide goes
    // from 0 to -1 and one show back to 0; a second hide would reach -2, and a single show would
    // no longer bring the cursor back.
    if (show && s_cursorCount < 0)
        s_cursorCount = ShowCursor(TRUE);
    else if (!show && s_cursorCount >= 0)
        s_cursorCount = ShowCursor(FALSE);
}

LRESULT OnSetCursor(LPARAM lParam)
{
    // The hit code is signed: HTERROR and HTTRANSPARENT are negative.
    int hit = short(LOWORD(lParam));
    if (hit == HTCLIENT) {
        if (winCursorMode == 0 || (winCursorMode == 2 && FullScreen())) {
            ShowCursorOnce(false);
        } else {
            ShowCursorOnce(true);
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        }
        return 1;
    }
    // Outside the client area the cursor is shown whatever winCursorMode says, shaped for the
    // border or corner under it.
    ShowCursorOnce(true);
    LPCSTR cursor = IDC_ARROW;
    switch (hit) {
    case HTLEFT: case HTRIGHT:          cursor = IDC_SIZEWE; break;
    case HTTOP: case HTBOTTOM:          cursor = IDC_SIZENS; break;
    case HTTOPLEFT: case HTBOTTOMRIGHT: cursor = IDC_SIZENWSE; break;
    case HTTOPRIGHT: case HTBOTTOMLEFT: cursor = IDC_SIZENESW; break;
    default: break;
    }
    SetCursor(LoadCursorA(nullptr, cursor));
    return 1;
}

// Lays the caption out again when the width has changed in either direction, narrower as well as
// wider. A change of height alone does nothing.
void LayoutCaptionIfWider(HWND window)
{
    RECT r;
    if (!GetWindowRect(window, &r))
        return;
    if (r.right - r.left != winCaption.lastWidth) {
        winCaption.lastWidth = r.right - r.left;
        winCaptionLayout(window, &winCaption);
    }
}

LRESULT OnSysCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    switch (wParam & 0xFFF0) {
    case SC_MINIMIZE:
        if (Windowed() && vidSettings.allowNormalMinimize)
            break;
        // Blocks inside this message until the window is restored. Returning 0 afterwards keeps
        // the default handler from minimising it once more.
        vidSuspend(TRUE);
        return 0;
    case SC_KEYMENU:
        if (vidSettings.swallowKeyMenu)
            return 0;
        break;
    case SC_SCREENSAVE:
        // The difference is taken as signed, so the test survives a wrap of the clock: time
        // 0xFFFFFFF0 with a deadline of 100 gives -116, still too early. Returning 0 then keeps
        // the screen saver from starting.
        if (int32_t(winGetTime() - winScreenSaveDeadline) < 0)
            return 0;
        winLog("WIN: Screensaver activating");
        winScreenSaverRequest = 1;
        break;
    case SC_MONITORPOWER:
        if (int32_t(winGetTime() - winLowPowerDeadline) < 0)
            return 0;
        winLog("WIN: Monitor low-power activating");
        winScreenSaverRequest = 1;
        break;
    default:
        break;
    }
    return DefWindowProcA(window, WM_SYSCOMMAND, wParam, lParam);
}

LRESULT OnNcPaint(HWND window, WPARAM wParam, LPARAM lParam)
{
    if (!Windowed() || IsIconic(window) || DisplayChanging())
        return 0;
    if (!winCaption.takenOver)
        return DefWindowProcA(window, WM_NCPAINT, wParam, lParam);
    LayoutCaptionIfWider(window);
    HRGN region = reinterpret_cast<HRGN>(wParam);
    // A wParam of 1 means the entire frame and is no region handle. A region of the window's size
    // in screen coordinates takes its place and is deleted here, while a region handed in by the
    // system is left alone.
    bool own = wParam <= 1;
    if (own) {
        RECT r;
        GetWindowRect(window, &r);
        region = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    }
    winCaptionDraw(window, &winCaption, GetActiveWindow() == window, region);
    LRESULT result = DefWindowProcA(window, WM_NCPAINT, WPARAM(region), lParam);
    if (own)
        DeleteObject(region);
    return result;
}

// The mode change the window asks for: through the game's handler when it
// has one.
void RequestMode(const VidModeInfo& request)
{
    if (vidSettings.setModeHandler)
        vidSettings.setModeHandler(request);
    else
        vidSetMode(request);
}

// ---- Menu building ---------------------------------------------------------------------------------
void AddItem(HMENU menu, const char* text, UINT id, UINT state, UINT type = MFT_STRING, HMENU sub = nullptr)
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_TYPE | MIIM_ID | MIIM_STATE | (sub ? MIIM_SUBMENU : 0);
    info.fType = type;
    info.fState = state;
    info.wID = id;
    info.hSubMenu = sub;
    info.dwTypeData = const_cast<LPSTR>(text ? text : "");
    // A position equal to the item count appends, so the order of calls is the order in the menu.
    InsertMenuItemA(menu, UINT(GetMenuItemCount(menu)), TRUE, &info);
}

// Lets winBuildMenu avoid double separators and drop a trailing one. An empty menu answers false.
bool LastIsSeparator(HMENU menu)
{
    int count = GetMenuItemCount(menu);
    if (count <= 0)
        return false;
    MENUITEMINFOA info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_TYPE;
    return GetMenuItemInfoA(menu, UINT(count - 1), TRUE, &info) && (info.fType & MFT_SEPARATOR);
}

UINT FlagState(BYTE flags)
{
    return ((flags & 0x10) ? MFS_GRAYED : 0) | ((flags & 0x60) ? MFS_CHECKED : 0);
}

// The checked and grayed state of an item from its type's rule.
UINT RuleState(const WinMenuEntry& e)
{
    // A missing target reads as 0 instead of being followed. Otherwise it must point to a BYTE for
    // the two byte types and to a DWORD for the word and radio types.
    auto byteAt = [&] { return e.target ? *static_cast<const BYTE*>(e.target) : BYTE(0); };
    auto wordAt = [&] { return e.target ? *static_cast<const DWORD*>(e.target) : DWORD(0); };
    switch (e.type) {
    case WIN_MENU_BYTE_TOGGLE: return byteAt() ? MFS_CHECKED : 0;
    case WIN_MENU_BYTE_BIT:    return (byteAt() & e.value) ? MFS_CHECKED : 0;
    case WIN_MENU_WORD_BIT:    return (wordAt() & e.value) ? MFS_CHECKED : 0;
    case WIN_MENU_RADIO:       return wordAt() == e.value ? MFS_CHECKED : 0;
    case WIN_MENU_FREE_SCALE:  return winFreeScale ? MFS_CHECKED : 0;
    case WIN_MENU_SOUND_SETTINGS: return sndEnabled ? 0 : MFS_GRAYED;
    case WIN_MENU_MUSIC:       return (sndEnabled ? 0 : MFS_GRAYED) | (sndMusicActive ? MFS_CHECKED : 0);
    case WIN_MENU_EFFECTS:     return (sndEnabled ? 0 : MFS_GRAYED) | (sndEffectsActive ? MFS_CHECKED : 0);
    case WIN_MENU_PAUSE:       return winAppInactive ? MFS_CHECKED : 0;
    default:                   return 0;
    }
}

void AddDepthItems(HMENU menu, const WinMenuEntry& e)
{
    // Bit k of both settings stands for a depth of 8 * (k + 1), so bit 0 is 8 and bit 3 is 32.
    // depthMenuItems decides whether the entry appears, enabledDepthItems whether it can be
    // chosen. The entry's text is a printf format taking the depth as one unsigned value.
    for (int k = 0; k < 4; ++k) {
        if (!(vidSettings.depthMenuItems & (1 << k)))
            continue;
        int depth = 8 * (k + 1);
        char text[128];
        snprintf(text, sizeof(text), e.text ? e.text : "%u", unsigned(depth));
        UINT state = (vidCurrentMode.bitsPerPixel == depth ? MFS_CHECKED : 0) |
                     ((vidSettings.enabledDepthItems & (1 << k)) ? 0 : MFS_GRAYED);
        AddItem(menu, text, UINT(WIN_CMD_DEPTH_FIRST + k), state);
    }
}

// next runs on across calls, so window and full-screen entries share winModeCommands without
// overlapping, and modes beyond its size are left out. The entry's text is a printf format for
// width and height, followed in full screen by a string.
void AddModeItems(HMENU menu, const WinMenuEntry& e, BYTE kind, int* next)
{
    // At least one element, so that data() has storage behind it even when no modes are known.
    std::vector<VidModeInfo> modes(size_t(vidModeCount > 0 ? vidModeCount : 1));
    int count = vidGetModes(nullptr, modes.data(), int(modes.size()));
    for (int i = 0; i < count && *next < WIN_MODE_COMMANDS; ++i) {
        const VidModeInfo& m = modes[size_t(i)];
        if (m.displayKind != kind || m.bitsPerPixel != vidCurrentMode.bitsPerPixel)
            continue;
        char text[128];
        if (kind == VID_KIND_WINDOW)
            snprintf(text, sizeof(text), e.text ? e.text : "%u x %u", unsigned(m.width), unsigned(m.height));
        else
            snprintf(text, sizeof(text), e.text ? e.text : "%u x %u %s", unsigned(m.width), unsigned(m.height),
                     "DirectDraw");
        // Width in bits 0 to 15, height in 16 to 27, kind in 28 to 31. 640 by 480 with a kind of 2
        // would give 0x21E00280. The height field holds at most 4095.
        winModeCommands[*next] = (DWORD(m.width) & 0xFFFF) | (DWORD(m.height) & 0xFFF) << 16 | DWORD(kind) << 28;
        bool current = m.width == vidCurrentMode.width && m.height == vidCurrentMode.height &&
                       kind == vidCurrentMode.displayKind;
        AddItem(menu, text, UINT(WIN_CMD_MODE_FIRST + *next), current ? MFS_CHECKED : 0);
        ++*next;
    }
}

} // namespace

// ---- Class, frame and creation -----------------------------------------------------------------------
void winCalcFrameSize()
{
    // The amount by which the window exceeds the mode, with borders on both sides. noMenuBar must
    // be settled before this runs, as a menu bar adds its own height.
    winFrameWidth = 2 * GetSystemMetrics(SM_CXFRAME) + 5;
    winFrameHeight = 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + 5;
    if (!vidSettings.noMenuBar)
        winFrameHeight += GetSystemMetrics(SM_CYMENU);
}

// The main class has neither cursor nor background brush, so winWindowProc answers WM_SETCURSOR
// and WM_ERASEBKGND itself. If either registration fails, winMenu is not created.
void winRegisterClasses()
{
    WNDCLASSA main = {};
    main.style = CS_HREDRAW | CS_VREDRAW;
    main.lpfnWndProc = winWindowProc;
    main.hInstance = winInstance;
    main.hIcon = LoadIconA(winInstance, MAKEINTRESOURCE(102));
    main.lpszClassName = "DDWndClass";
    WNDCLASSA network = {};
    network.lpfnWndProc = netWindowProc;
    network.hInstance = winInstance;
    network.lpszClassName = "DDWinSock";
    if (!RegisterClassA(&main) || !RegisterClassA(&network)) {
        winFatal("Could not register window class");
        return;
    }
    winMenu = CreateMenu();
}

void winDefaultWindowPosition()
{
    winWindowPos = WinWindowPosition{};
    winWindowPos.left = CW_USEDEFAULT;
    winWindowPos.top = CW_USEDEFAULT;
    // Needs winCalcFrameSize first: the size is a 320 by 240 area plus the frame.
    winWindowPos.width = winFrameWidth + 320;
    winWindowPos.height = winFrameHeight + 240;
    winWindowPos.maximized = 0;
    winWindowPos.spyLeft = winWindowPos.spyTop = winWindowPos.spyWidth = winWindowPos.spyHeight = WIN_POS_NONE;
    winWindowPos.spyState = 0;
    // No rectangle is saved yet. This keeps winSetWindowStyle from moving the window to the
    // CW_USEDEFAULT values.
    winWindowPos.stored = 0;
}

BOOL winCreateMainWindow()
{
    DWORD style = WS_OVERLAPPEDWINDOW | (winWindowPos.maximized ? WS_MAXIMIZE : 0);
    // WM_CREATE and other messages reach winWindowProc before this call returns, while
    // winMainWindow is not yet set. The procedure therefore works with its own window argument.
    winMainWindow = CreateWindowExA(WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE, "DDWndClass", WinAppInfo.title, style,
                                    winWindowPos.left, winWindowPos.top, winWindowPos.width, winWindowPos.height,
                                    nullptr, nullptr, winInstance, nullptr);
    return winMainWindow != nullptr;
}

// ---- The window procedure ---------------------------------------------------------------------------------
LRESULT CALLBACK winWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Once the exit has begun the default handler alone answers, so no message touches the game's
    // state any more.
    if (winExiting)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_CREATE: {
        winCaption.icon = LoadIconA(winInstance, MAKEINTRESOURCE(102));
        winCaption.style = WIN_CAPTION_CLOSE | WIN_CAPTION_MAXIMIZE | WIN_CAPTION_MINIMIZE;
        winCaption.thickFrame = 1;
        RECT r;
        GetWindowRect(window, &r);
        // Gives LayoutCaptionIfWider a real width to compare with at the first WM_SIZE.
        winCaption.lastWidth = r.right - r.left;
        winCaptionLayout(window, &winCaption);
        break;
    }
    case WM_SIZE:
        GetClientRect(window, &winClientRect);
        LayoutCaptionIfWider(window);
        // In scaling mode 4 the mode follows the window: a resize asks the game's handler for a
        // new size and keeps the other fields. Minimising and the steps of vidSuspend also send
        // WM_SIZE and must not count as a resize.
        if (Windowed() && wParam != SIZE_MINIMIZED && !DisplayChanging() && vidSettings.scalingMode == 4 &&
            vidSettings.setModeHandler) {
            VidModeInfo mode = vidCurrentMode;
            mode.width = winClientRect.right - winClientRect.left - 1;
            mode.height = winClientRect.bottom - winClientRect.top - 1;
            vidSettings.setModeHandler(mode);
        }
        return 0;
    case WM_SETFOCUS:
        winKeysFocusGained();
        break;
    case WM_KILLFOCUS:
        winKeysFocusLost();
        break;
    case WM_SETTEXT:
        if (winWindowState == WIN_STATE_WINDOWED && winCaption.takenOver) {
            // The default handler stores the text but also draws the system's caption. The lock
            // keeps that off the screen until the window's own caption is laid out and drawn.
            LockWindowUpdate(window);
            DefWindowProcA(window, message, wParam, lParam);
            LockWindowUpdate(nullptr);
            winCaptionLayout(window, &winCaption);
            winCaptionDraw(window, &winCaption, GetActiveWindow() == window, nullptr);
            return 1;
        }
        break;
    case WM_PAINT:
        if (FullScreen()) {
            PAINTSTRUCT paint;
            // BeginPaint marks the window as painted. Without it Windows would keep sending
            // WM_PAINT.
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 1;
        }
        vidPaintWindow(window);
        return 0;
    case WM_CLOSE:
        return 0;                       // the window stays; the game decides when to end
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
    case WM_DEVMODECHANGE:
        // Border and caption metrics may have changed. The frame size comes first because
        // winSnapWindow uses it.
        winCalcFrameSize();
        winSnapWindow();
        vidRebuildModeList();
        winCaptionLayout(window, &winCaption);
        return 0;
    case WM_ACTIVATEAPP:
        // Changes bit 0 and keeps the others, so a pause from the menu survives a switch of
        // application: 4 becomes 5 on leaving and 4 again on return.
        winAppInactive = BYTE((winAppInactive & ~1) | (wParam ? 0 : 1));
        break;
    case WM_SETCURSOR:
        return OnSetCursor(lParam);
    case WM_ERASEBKGND:
        // Reports the background as erased, so that nothing is drawn beneath the picture between
        // paints.
        return 1;
    case WM_GETMINMAXINFO:
        // Windows sends this during creation too, when there may be no mode yet.
        if (!HaveMode())
            return 1;
        if (vidSettings.scalingMode != 4 && lParam) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = vidCurrentMode.width + winFrameWidth;
            info->ptMinTrackSize.y = vidCurrentMode.height + winFrameHeight;
        }
        return 0;
    case WM_NCPAINT:
        return OnNcPaint(window, wParam, lParam);
    case WM_NCACTIVATE:
        if (Windowed() && !IsIconic(window) && !DisplayChanging() && winCaption.takenOver) {
            // The default handler would draw the system's caption here. Returning 1 lets the
            // change of activation go ahead; 0 would hold back a deactivation.
            winCaptionDraw(window, &winCaption, wParam != 0, nullptr);
            return 1;
        }
        break;
    case WM_NCLBUTTONDOWN:
        if (winWindowState == WIN_STATE_WINDOWED && winCaption.takenOver) {
            // The default handler follows the mouse action to its end and may draw on the caption
            // meanwhile, so the window's own caption is drawn afterwards.
            DefWindowProcA(window, message, wParam, lParam);
            winCaptionDraw(window, &winCaption, GetActiveWindow() == window, nullptr);
            return 1;
        }
        break;
    case WM_CHAR:
    case WM_DEADCHAR:
        winAddChar(BYTE(wParam));
        return 0;
    case WM_COMMAND:
        winMenuCommand(LOWORD(wParam));
        break;
    case WM_SYSCOMMAND:
        return OnSysCommand(window, wParam, lParam);
    case WM_INITMENU:
        // Rebuilt when a menu is about to open, so checks and grayed entries show present values
        // and commands need not update them.
        winBuildMenu();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        SetForegroundWindow(window);
        winAddMouseEvent(wParam, lParam);
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        winAddMouseEvent(wParam, lParam);
        break;
    case WM_ENTERMENULOOP:
        winMenuLoopEnter();
        return 0;
    case WM_EXITMENULOOP:
        winMenuLoopExit();
        return 0;
    case WM_SIZING:
        // lParam is the drag rectangle in screen coordinates. Changing it in place changes the
        // size Windows uses.
        winSizeWindow(wParam, reinterpret_cast<RECT*>(lParam));
        return 1;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---- Geometry -----------------------------------------------------------------------------------------------
void winSizeWindow(WPARAM edge, RECT* r)
{
    if (!r || winFreeScale || !HaveMode())
        return;
    const LONG mw = vidCurrentMode.width, mh = vidCurrentMode.height;
    const LONG fw = winFrameWidth, fh = winFrameHeight;
    // A corner sets one flag for each axis, so both axes are snapped; a side sets a single flag
    // and leaves the other axis as it is.
    bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
    bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
    bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
    bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
    int mode = vidSettings.scalingMode;
    if (mode == 4)
        return;
    // Mode 0 allows no scaling: the dragged edge is put back at one mode plus frame from the
    // opposite edge.
    if (mode == 0) {
        if (left) r->left = r->right - fw - mw;
        if (right) r->right = r->left + fw + mw;
        if (top) r->top = r->bottom - fh - mh;
        if (bottom) r->bottom = r->top + fh + mh;
        return;
    }
    // The whole screen stands in as the work area should the call below fail.
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Rounded to the nearest whole multiple, never below one mode; then
    // shrunk while the moved edge would leave the work area.
    auto snap = [](LONG size, LONG frame, LONG unit) {
        // With a frame of 13 and a unit of 320, a size of 800 gives (160 + 787) / 320 = 2 and so
        // 653, while 830 gives 977 / 320 = 3 and so 973.
        LONG multiple = (unit / 2 + size - frame) / unit;
        return frame + unit * (multiple < 1 ? 1 : multiple);
    };
    if (left || right) {
        LONG size = snap(r->right - r->left, fw, mw);
        for (;;) {
            if (right)
                r->right = r->left + size;
            else
                r->left = r->right - size;
            // With the left edge at 500, a size of 653 ends at 1153, outside a work area that ends
            // at 1024. One unit less gives 333 and an end at 833, which fits. At a single unit the
            // loop stops even if the edge is still outside.
            bool outside = right ? r->right > work.right : r->left < work.left;
            if (!outside || size <= fw + mw)
                break;
            size -= mw;
        }
    }
    if (top || bottom) {
        LONG size = snap(r->bottom - r->top, fh, mh);
        for (;;) {
            if (bottom)
                r->bottom = r->top + size;
            else
                r->top = r->bottom - size;
            bool outside = bottom ? r->bottom > work.bottom : r->top < work.top;
            if (!outside || size <= fh + mh)
                break;
            size -= mh;
        }
    }
    // Both axes are counted, including one that was not dragged. The division rounds down, so a
    // window smaller than one mode would give 0 and is raised to 1.
    LONG horizontal = (r->right - fw - r->left) / mw;
    LONG vertical = (r->bottom - r->top - fh) / mh;
    if (horizontal < 1)
        horizontal = 1;
    if (vertical < 1)
        vertical = 1;
    DWORD key = PresetKey(mw, mh);
    WinSnapPreset* preset = FindPreset(key);
    if (horizontal == 1 && vertical == 1) {
        // One by one is what winSnapWindow uses without a preset, so the entry is dropped. The
        // last entry fills the gap, which keeps the table dense but not in order.
        if (preset) {
            *preset = winSnapPresets[winSnapPresetCount - 1];
            --winSnapPresetCount;
        }
        return;
    }
    // Two across and three down give 0x00030002. When the table is full, the multiples for a
    // further mode size are not remembered.
    DWORD value = DWORD(vertical) << 16 | (DWORD(horizontal) & 0xFFFF);
    if (preset)
        preset->value = value;
    else if (winSnapPresetCount < WIN_SNAP_PRESETS)
        winSnapPresets[winSnapPresetCount++] = WinSnapPreset{key, value};
}

// Keeps the top left corner and sizes the window to the current mode plus frame. Scaling modes 2
// and 3 apply the remembered multiples; without a preset, and in the other modes, the factor is 1.
void winSnapWindow()
{
    if (winFreeScale || !winMainWindow || IsZoomed(winMainWindow) || IsIconic(winMainWindow) || !HaveMode())
        return;
    LONG horizontal = 1, vertical = 1;
    if (vidSettings.scalingMode == 2 || vidSettings.scalingMode == 3)
        if (const WinSnapPreset* preset = FindPreset(PresetKey(vidCurrentMode.width, vidCurrentMode.height))) {
            horizontal = LONG(preset->value & 0xFFFF);
            vertical = LONG(preset->value >> 16);
        }
    RECT r;
    GetWindowRect(winMainWindow, &r);
    MoveWindow(winMainWindow, r.left, r.top, horizontal * vidCurrentMode.width + winFrameWidth,
               vertical * vidCurrentMode.height + winFrameHeight, TRUE);
    RedrawWindow(winMainWindow, nullptr, nullptr, RDW_INVALIDATE);
}

void winSetWindowStyle(BOOL fullScreen, BOOL show)
{
    if (!winMainWindow)
        return;
    if (fullScreen) {
        // The rectangle is saved on the way out of the window style alone. A repeated full-screen
        // call would otherwise overwrite it with the full-screen rectangle.
        if (winWindowState == WIN_STATE_WINDOWED) {
            RECT r;
            GetWindowRect(winMainWindow, &r);
            winWindowPos.left = r.left;
            winWindowPos.top = r.top;
            winWindowPos.width = r.right - r.left;
            winWindowPos.height = r.bottom - r.top;
            winWindowPos.stored = 1;
        }
        // Detaches the menu without destroying it, so that winBuildMenu can attach it again.
        SetMenu(winMainWindow, nullptr);
        SetWindowLongA(winMainWindow, GWL_STYLE, LONG(WS_POPUP));
        SetWindowLongA(winMainWindow, GWL_EXSTYLE, WS_EX_TOPMOST);
        winWindowState = WIN_STATE_FULLSCREEN;
        if (show) {
            // SWP_FRAMECHANGED makes Windows apply the new style. HWND_TOPMOST is given as well,
            // since setting the style bit does not itself raise the window.
            SetWindowPos(winMainWindow, HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                         GetSystemMetrics(SM_CYSCREEN), SWP_FRAMECHANGED);
            if (!IsZoomed(winMainWindow))
                ShowWindow(winMainWindow, SW_SHOW);
        }
        return;
    }
    // Hidden first, so that the moves are not seen. winSnapWindow then replaces the saved size
    // with one made from the mode, unless it returns early, as under free scaling; the saved
    // position stays.
    if (winWindowState == WIN_STATE_FULLSCREEN && winWindowPos.stored) {
        ShowWindow(winMainWindow, SW_HIDE);
        MoveWindow(winMainWindow, winWindowPos.left, winWindowPos.top, winWindowPos.width, winWindowPos.height, FALSE);
        winSnapWindow();
        winCaptionLayout(winMainWindow, &winCaption);
    }
    SetWindowLongA(winMainWindow, GWL_STYLE, LONG(WS_OVERLAPPEDWINDOW));
    SetWindowLongA(winMainWindow, GWL_EXSTYLE, WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
    // winBuildMenu goes by vidCurrentMode and not by the fullScreen argument, so the current mode
    // must no longer be a full-screen one here, or no menu is attached.
    winBuildMenu();
    SetWindowPos(winMainWindow, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    winWindowState = WIN_STATE_WINDOWED;
    if (show) {
        ShowWindow(winMainWindow, SW_SHOW);
        SetForegroundWindow(winMainWindow);
        UpdateWindow(winMainWindow);
        // A null handle makes Windows redraw all windows, not just this one.
        InvalidateRect(nullptr, nullptr, TRUE);
    }
}

void winActivateWindow()
{
    if (!winMainWindow)
        return;
    // Raises the window without moving, sizing or redrawing it.
    SetWindowPos(winMainWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOSENDCHANGING);
    SetForegroundWindow(winMainWindow);
    SetFocus(winMainWindow);
}

// ---- The window menu ---------------------------------------------------------------------------------------
void winBuildMenu()
{
    if (FullScreen() || !winMenu)
        return;
    // DeleteMenu also destroys a popup below the entry, so rebuilding does not pile up menu
    // handles.
    while (GetMenuItemCount(winMenu) > 0)
        DeleteMenu(winMenu, 0, MF_BYPOSITION);
    if (vidSettings.noMenuBar)
        return;
    // A stack of the menus being filled, the innermost last. winMenu stays at the bottom, so a
    // surplus POPUPEND cannot empty it.
    std::vector<HMENU> open = {winMenu};
    int modeItems = 0;
    const WinMenuEntry* table = WinAppInfo.menu;
    for (int i = 0; table && i < 256 && table[i].type != WIN_MENU_END; ++i) {
        const WinMenuEntry& e = table[i];
        if (e.flags & 0x80)
            continue;
        HMENU menu = open.back();
        // The id carries the table index, which winMenuCommand turns back into the entry. Entries
        // left out still count, so ids do not shift when one is hidden.
        UINT id = UINT(WIN_CMD_MENU_FIRST + i);
        UINT type = (e.flags & 0x40) ? MFT_RADIOCHECK : MFT_STRING;
        switch (e.type) {
        case WIN_MENU_NONE:
            break;
        case WIN_MENU_POPUP: {
            HMENU sub = CreatePopupMenu();
            AddItem(menu, e.text, id, FlagState(e.flags), MFT_STRING, sub);
            open.push_back(sub);
            break;
        }
        case WIN_MENU_POPUPEND:
            // The entries after a separator may have been left out, which would leave it dangling
            // at the end of the popup.
            if (LastIsSeparator(menu))
                DeleteMenu(menu, UINT(GetMenuItemCount(menu) - 1), MF_BYPOSITION);
            if (open.size() > 1)
                open.pop_back();
            break;
        case WIN_MENU_SEPARATOR:
            if (GetMenuItemCount(menu) > 0 && !LastIsSeparator(menu))
                AddItem(menu, "", id, 0, MFT_SEPARATOR);
            break;
        case WIN_MENU_DEPTHS:
            AddDepthItems(menu, e);
            break;
        case WIN_MENU_WINDOW_MODES:
            if (vidDDrawWindowed == 0)
                AddModeItems(menu, e, VID_KIND_WINDOW, &modeItems);
            break;
        case WIN_MENU_FULLSCREEN_MODES:
            AddModeItems(menu, e, VID_KIND_FULLSCREEN, &modeItems);
            break;
        case WIN_MENU_FREE_SCALE:
            if (vidSettings.scalingMode == 3)
                AddItem(menu, e.text, id, FlagState(e.flags) | RuleState(e), type);
            break;
        default:
            AddItem(menu, e.text, id, FlagState(e.flags) | RuleState(e), type);
            break;
        }
    }
    // Attached once filled; changes to a menu bar need DrawMenuBar to show.
    SetMenu(winMainWindow, winMenu);
    DrawMenuBar(winMainWindow);
}

void winMenuCommand(UINT command)
{
    if (command >= WIN_CMD_MENU_FIRST && command < WIN_CMD_MENU_FIRST + 256) {
        const WinMenuEntry* table = WinAppInfo.menu;
        if (!table)
            return;
        UINT index = command - WIN_CMD_MENU_FIRST;
        // The index comes from the message, so the table is walked to make sure it does not end
        // earlier. If the entry itself is the end mark, the switch below does nothing.
        for (UINT i = 0; i < index; ++i)
            if (table[i].type == WIN_MENU_END)
                return;                     // not an entry of the table
        const WinMenuEntry& e = table[index];
        switch (e.type) {
        case WIN_MENU_COMMAND:
            // Here the target is a function that receives the entry's value; for the toggle, bit
            // and radio types below it is the variable to change.
            if (e.target)
                reinterpret_cast<void (*)(DWORD)>(e.target)(e.value);
            break;
        case WIN_MENU_BYTE_TOGGLE:
            if (e.target)
                *static_cast<BYTE*>(e.target) = !*static_cast<BYTE*>(e.target);
            break;
        case WIN_MENU_BYTE_BIT:
            if (e.target)
                *static_cast<BYTE*>(e.target) ^= BYTE(e.value);
            break;
        case WIN_MENU_WORD_BIT:
            if (e.target)
                *static_cast<DWORD*>(e.target) ^= e.value;
            break;
        case WIN_MENU_RADIO:
            if (e.target)
                *static_cast<DWORD*>(e.target) = e.value;
            break;
        case WIN_MENU_FREE_SCALE: {
            DWORD wasOn = winFreeScale;
            // Changed before the call below, as winSnapWindow does nothing while free scaling is
            // on. Turning it on leaves the size as it is.
            winFreeScale = wasOn ? 0 : 1;
            if (wasOn)
                winSnapWindow();
            break;
        }
        case WIN_MENU_DOCUMENT: {
            HINSTANCE result = ShellExecuteA(winMainWindow, "open", static_cast<const char*>(e.target), nullptr,
                                             nullptr, SW_SHOWNORMAL);
            // ShellExecuteA reports success with a value above 32; 2, for example, means that the
            // file was not found.
            if (reinterpret_cast<uintptr_t>(result) <= 32)
                winMessage("%s", WinAppInfo.browserMessage ? WinAppInfo.browserMessage : "");
            break;
        }
        case WIN_MENU_VIEW_FILE:
            if (e.target)
                viewFile(static_cast<const char*>(e.target));
            break;
        case WIN_MENU_SOUND_SETTINGS:
            if (sndEnabled)
                sndShowSettings();
            break;
        case WIN_MENU_MUSIC:
            if (sndEnabled) {
                sndMusicActive = !sndMusicActive;
                sndApplyVolumes();
            }
            break;
        case WIN_MENU_EFFECTS:
            if (sndEnabled) {
                sndEffectsActive = !sndEffectsActive;
                sndApplyVolumes();
            }
            break;
        case WIN_MENU_PAUSE:
            // Flips the pause bit alone; the activation bit belongs to WM_ACTIVATEAPP.
            winAppInactive ^= 4;
            break;
        default:
            break;
        }
        return;
    }
    if (command >= WIN_CMD_DEPTH_FIRST && command < WIN_CMD_DEPTH_FIRST + 4) {
        static const unsigned kDepths[4] = {8, 16, 0, 32};      // 24 bits does not switch
        unsigned depth = kDepths[command - WIN_CMD_DEPTH_FIRST];
        if (!depth)
            return;
        winLog("WIN: Switch to bit depth %u BPP", depth);
        // Size and kind carry over from the last request. Masks given for the old depth do not,
        // hence the cleared flag below.
        VidModeInfo request = vidRequestedMode;
        request.bitsPerPixel = BYTE(depth);
        request.masksGiven = 0;
        RequestMode(request);
        return;
    }
    if (command >= WIN_CMD_MODE_FIRST && command < WIN_CMD_MODE_FIRST + WIN_MODE_COMMANDS) {
        DWORD entry = winModeCommands[command - WIN_CMD_MODE_FIRST];
        if (!entry)
            return;
        // Starts from zero, so nothing of the earlier request carries over but what is set here.
        // The shifts undo the packing of AddModeItems: 0x21E00280 gives 640, 480 and kind 2.
        VidModeInfo request = {};
        request.width = LONG(entry & 0xFFFF);
        request.height = LONG((entry >> 16) & 0xFFF);
        request.displayKind = BYTE(entry >> 28);
        request.bitsPerPixel = BYTE(vidCurrentMode.bitsPerPixel);
        RequestMode(request);
    }
}

// ---- Tests -----------------------------------------------------------------------------------------------------
void winResetWindow()
{
    // Freed before the structure is cleared, which would lose whatever it still holds.
    winCaptionFree(&winCaption);
    winCaption = WinCaption{};
    // Zeroes, not the startup values: winDefaultWindowPosition has to run before another window is
    // created.
    winWindowPos = WinWindowPosition{};
    winClientRect = RECT{};
    winFrameWidth = winFrameHeight = 0;
    winWindowState = 0;
    winCursorMode = 2;
    winAppInactive = 0;
    winFreeScale = 0;
    winSnapPresetCount = 0;
    memset(winSnapPresets, 0, sizeof(winSnapPresets));
    memset(winModeCommands, 0, sizeof(winModeCommands));
    s_cursorKnown = false;
    s_cursorCount = 0;
}

// winResetState comes first so that it cannot undo what is set up here. The frame size feeds the
// default position, and the classes and position must precede creation. The result speaks for the
// window alone: the modes are set up even if creation failed.
BOOL winStartWindowOnly()
{
    winResetState();
    winInstance = GetModuleHandleA(nullptr);
    winMemDC = CreateCompatibleDC(nullptr);
    winCalcFrameSize();
    winRegisterClasses();
    winDefaultWindowPosition();
    const BOOL created = winCreateMainWindow();
    vidDDraw = 0;
    vidInitModes();
    return created;
}
