// ============================================================================
//  winWindow.cpp - the main window's class, procedure, frame sizes and
//  default position
// ============================================================================
#include "winWindow.h"

#include "win.h"
#include "winExit.h"
#include "winInput.h"
#include "winNet.h"
#include "winVid.h"

WinWindowPosition winWindowPos = {};
HWND    winMainWindow = nullptr;
HMENU   winMenu = nullptr;
RECT    winClientRect = {};
int     winFrameWidth = 0, winFrameHeight = 0;
BYTE    winCursorMode = 2;
BYTE    winAppInactive = 0;

void winCalcFrameSize()
{
    winFrameWidth = 2 * GetSystemMetrics(SM_CXFRAME) + 5;
    winFrameHeight = 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + 5;
    if (!vidSettings.noMenuBar)
        winFrameHeight += GetSystemMetrics(SM_CYMENU);
}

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
    winWindowPos.width = winFrameWidth + 320;
    winWindowPos.height = winFrameHeight + 240;
    winWindowPos.maximized = 0;
    winWindowPos.spyLeft = winWindowPos.spyTop = winWindowPos.spyWidth = winWindowPos.spyHeight = WIN_POS_NONE;
    winWindowPos.spyState = 0;
    winWindowPos.stored = 0;
}

BOOL winCreateMainWindow()
{
    DWORD style = WS_OVERLAPPEDWINDOW | (winWindowPos.maximized ? WS_MAXIMIZE : 0);
    winMainWindow = CreateWindowExA(WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE, "DDWndClass", WinAppInfo.title, style,
                                    winWindowPos.left, winWindowPos.top, winWindowPos.width, winWindowPos.height,
                                    nullptr, nullptr, winInstance, nullptr);
    return winMainWindow != nullptr;
}

LRESULT CALLBACK winWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (winExiting)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        GetClientRect(window, &winClientRect);
        return 0;
    case WM_SETFOCUS:
        winKeysFocusGained();
        break;
    case WM_KILLFOCUS:
        winKeysFocusLost();
        break;
    case WM_PAINT:
        if (vidCurrentMode.displayKind == VID_KIND_FULLSCREEN) {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 1;
        }
        vidPaintWindow(window);
        return 0;
    case WM_CLOSE:
        return 0;                       // the window stays; the game decides when to end
    case WM_ERASEBKGND:
        return 1;
    case WM_ACTIVATEAPP:
        winAppInactive = BYTE((winAppInactive & ~1) | (wParam ? 0 : 1));
        break;
    case WM_CHAR:
    case WM_DEADCHAR:
        winAddChar(BYTE(wParam));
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
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
