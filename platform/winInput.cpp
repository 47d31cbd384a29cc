// ============================================================================
//  winInput.cpp - the message pump, the keyboard hook and the input queues
// ============================================================================
#include "winInput.h"

#include "win.h"
#include "winExit.h"
#include "winNet.h"
#include "winSnd.h"
#include "winVid.h"
#include "winWindow.h"

#include <cstring>

// Turns the messages and keyboard hook calls of the main window's thread into queues and a key
// table that the game polls. The winHandleMessages loop fetches and dispatches messages, and on
// the way winKeyHookProc, winAddMouseEvent and winAddChar fill the three ring buffers.
// winGetKeyEvent and winGetMouseEvent drain them, while WinKeyState is read directly. Requests
// such as Alt+Enter are just flagged during dispatch and acted on once the message queue is empty.
// The menu loop and the suspended state filter what gets in.
BYTE    WinKeyState[WIN_KEY_CODES + 3] = {};
WORD    winKeyQueue[256] = {};
// The counters run freely and just their use as an index is reduced; 2^32 is a multiple of 256, so
// a counter wrap keeps the slot order. Writers do not wait for the reader: after 256 unread
// entries the oldest slots are reused.
DWORD   winKeyWrite = 0, winKeyRead = 0;
BYTE    winCharQueue[256] = {};
DWORD   winCharWrite = 0, winCharRead = 0;
WinMouseEvent winMouseQueue[64] = {};
DWORD   winMouseWrite = 0, winMouseRead = 0;

BYTE    winFullScreenRequest = 0;
BYTE    winScreenSaverRequest = 0;
BYTE    winInputSuspended = 0;
BYTE    winMenuLoop = 0;
DWORD   winScreenSaveTimeout = 0, winLowPowerTimeout = 0;
DWORD   winScreenSaveDeadline = 0, winLowPowerDeadline = 0;
HHOOK   winKeyHook = nullptr;
void    (*winPumpHook)() = nullptr;

namespace {

BYTE    s_pumpGuard = 0;
// Flipped by each Pause event, so that press and release can be told apart by turn.
BYTE    s_pauseLatch = 0;
BYTE    s_mouseButtons = 0;             // the current button bits
BYTE    s_mousePreviousButtons = 0;     // the bits of the previous event
// -1 cannot come from a 16-bit message coordinate, so the first position after a reset always
// counts as a move.
LONG    s_mouseLastX = -1, s_mouseLastY = -1;

void QueueKey(WORD entry)
{
    winKeyQueue[winKeyWrite % 256] = entry;
    ++winKeyWrite;
}

void RefreshLockBytes()
{
    // Bit 0 of GetKeyState is the toggle state; the high bit, masked away here, says whether the
    // key is held.
    WinKeyState[WIN_KEY_CAPS] = BYTE(GetKeyState(VK_CAPITAL) & 1);
    WinKeyState[WIN_KEY_NUM] = BYTE(GetKeyState(VK_NUMLOCK) & 1);
    WinKeyState[WIN_KEY_SCROLL] = BYTE(GetKeyState(VK_SCROLL) & 1);
}

} // namespace

// ---- Pump --------------------------------------------------------------------------------
void winHandleMessages()
{
    // The pump hook, a dispatched handler or the video switch code may pump again; the nested call
    // returns at once and leaves the requests to the outer pass.
    if (s_pumpGuard)
        return;
    s_pumpGuard = 1;
    if (winPumpHook)
        winPumpHook();
    sndUpdate();
    netPoll();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Runs after the queue is drained, so requests raised by the messages just dispatched are
    // served in the same pass. The screen saver goes first, and a display switch asked for in that
    // pass is dropped by the clearing below.
    if (winScreenSaverRequest)
        vidWaitAfterScreenSaver();
    else if (winFullScreenRequest || vidIsLost())
        vidHandleSwitchRequest();
    winScreenSaverRequest = 0;
    winFullScreenRequest = 0;
    s_pumpGuard = 0;
}

void winWaitMessage(UINT message, WPARAM wValue, WPARAM wMask, LPARAM lValue, LPARAM lMask, BOOL stopWhenRestored)
{
    // Messages are taken without being dispatched, so no posted input reaches the queues from
    // here. wValue and lValue must have no bits outside their masks, or nothing can match; a mask
    // and value of 0 accept anything.
    for (;;) {
        sndUpdate();
        netPoll();
        if (stopWhenRestored && !IsIconic(winMainWindow))
            return;
        MSG msg;
        if (!PeekMessageA(&msg, winMainWindow, 0, 0, PM_REMOVE)) {
            Sleep(2);
            continue;
        }
        if (msg.message == LOWORD(message) && (msg.wParam & wMask) == wValue && (msg.lParam & lMask) == lValue)
            return;
        // Dropped. A repaint request stays pending until the window is
        // validated, so a dropped one is validated here.
        if (msg.message == WM_PAINT)
            ValidateRect(msg.hwnd, nullptr);
    }
}

void winSleep(DWORD milliseconds) { Sleep(milliseconds); }

// ---- Reading input -------------------------------------------------------------------------
WORD winGetKeyEvent()
{
    if (winKeyRead == winKeyWrite)
        return 0;
    WORD entry = winKeyQueue[winKeyRead % 256];
    ++winKeyRead;
    return entry;
}

void winFlushKeys() {}

void winClearCharQueue()
{
    winCharWrite = 0;
    winCharRead = 0;
}

WinMouseEvent* winGetMouseEvent()
{
    if (winMouseRead == winMouseWrite) {
        // On an empty queue in window mode, the rest of this branch checks whether the cursor has
        // left the client area and, if so, makes up the move that reports it.
        if (vidCurrentMode.displayKind != VID_KIND_WINDOW)
            return nullptr;
        // The newest slot is looked at although it has been read: if it already reports the leave,
        // no second one is made. With the write counter at 0 this is slot 63, which is zero after
        // a clear.
        const WinMouseEvent& newest = winMouseQueue[(winMouseWrite - 1) % 64];
        if (newest.x == WIN_MOUSE_LEFT_WINDOW && newest.y == WIN_MOUSE_LEFT_WINDOW)
            return nullptr;
        POINT cursor;
        RECT client;
        GetCursorPos(&cursor);
        GetClientRect(winMainWindow, &client);
        // Two points convert the whole rectangle to screen coordinates, the space GetCursorPos
        // uses. A window covering the cursor counts as having left too, hence the WindowFromPoint
        // test.
        MapWindowPoints(winMainWindow, nullptr, reinterpret_cast<LPPOINT>(&client), 2);
        HWND under = WindowFromPoint(cursor);
        if (under == winMainWindow && PtInRect(&client, cursor))
            return nullptr;
        // Puts the middle button back from bit 2 to the MK_MBUTTON bit (4 becomes 16), so
        // winAddMouseEvent decodes the same buttons and sees no button change.
        WPARAM flags = (s_mouseButtons & 3) | ((s_mouseButtons & 4) << 2);
        winAddMouseEvent(flags, LPARAM(MAKELONG(0xFFFF, 0xFFFF)));
        if (winMouseRead == winMouseWrite)
            return nullptr;             // nothing was added: no stale slot is handed out
    }
    // Skips to the newest 62 events when the reader is further behind: with write 100 and read 10,
    // reading resumes at 38.
    DWORD start = winMouseWrite >= 62 && winMouseWrite - 62 > winMouseRead ? winMouseWrite - 62 : winMouseRead;
    // Takes a multiple of 64 off both counters, which leaves the slots unchanged and keeps the
    // read counter below 64. With read 100 and write 130, slot 36 is returned, rebase is 64, and
    // the counters become 37 and 66.
    DWORD rebase = (start + 1) - (start + 1) % 64;
    winMouseRead = start + 1 - rebase;
    winMouseWrite -= rebase;
    return &winMouseQueue[start % 64];
}

void winClearMouseQueue()
{
    // The records must be zeroed along with the counters, because winGetMouseEvent inspects the
    // newest slot even when the queue is empty.
    memset(winMouseQueue, 0, sizeof(winMouseQueue));
    winMouseWrite = winMouseRead = 0;
    s_mouseButtons = s_mousePreviousButtons = 0;
    s_mouseLastX = s_mouseLastY = -1;
}

void winShowCursor() { winCursorMode = 1; }

// ---- Feeding input ----------------------------------------------------------------------------
void winInstallKeyHook()
{
    // The hook is bound to the calling thread, so this must run on the thread that pumps the
    // messages.
    winKeyHook = SetWindowsHookExA(WH_KEYBOARD, winKeyHookProc, winInstance, GetCurrentThreadId());
    if (!winKeyHook) {
        winFatal("Could not obtain keyboard hook!");
        return;
    }
    winKeysFocusGained();
}

void winResetIdleDeadlines()
{
    UINT screenSave = 0, lowPower = 0;
    SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &screenSave, 0);
    // The system values are in seconds. A zero, or a query that left the zero in place, falls back
    // to 300 s for the saver and twice the saver time for low power, here 600000 ms.
    if (!screenSave)
        screenSave = 300;
    SystemParametersInfoA(SPI_GETLOWPOWERTIMEOUT, 0, &lowPower, 0);
    if (!lowPower)
        lowPower = 2 * screenSave;
    winScreenSaveTimeout = screenSave * 1000;
    winLowPowerTimeout = lowPower * 1000;
    DWORD now = winGetTime();
    winScreenSaveDeadline = now + winScreenSaveTimeout;
    winLowPowerDeadline = now + winLowPowerTimeout;
}

LRESULT CALLBACK winKeyHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    // The hook contract requires negative codes to be passed on unprocessed.
    if (code < 0)
        return CallNextHookEx(winKeyHook, code, wParam, lParam);
    // Bit 31 of lParam is set on a release, bit 24 for an extended key.
    DWORD data = DWORD(lParam);
    BOOL down = !(data & 0x80000000u);
    BOOL extended = (data & 0x01000000u) != 0;
    if (winInputSuspended)
        down = FALSE;
    // Comes before the filters below, so a press inside the menu loop still postpones both idle
    // deadlines.
    if (down) {
        DWORD now = winGetTime();
        winScreenSaveDeadline = now + winScreenSaveTimeout;
        winLowPowerDeadline = now + winLowPowerTimeout;
    }
    WPARAM key = wParam;
    if (key >= 256 || winMenuLoop)
        return 0;
    // The Pause entry is a toggle, not a held state: the first press sets it to 1, the release
    // just resets the latch, and the next press sets it back to 0. Pause is not queued.
    if (key == VK_PAUSE) {
        if (!s_pauseLatch)
            WinKeyState[VK_PAUSE] ^= 1;
        s_pauseLatch ^= 1;
        return 0;
    }
    // Alt+Enter asks for the other display form; its key never reaches the
    // table or the queue, and only the press flips the request.
    if (key == VK_RETURN && (WinKeyState[VK_MENU] || WinKeyState[VK_MENU + 256]) && !vidSettings.noAltEnter) {
        // Exclusive or, so two presses before the pump looks cancel out.
        if (down)
            winFullScreenRequest ^= 1;
        return 0;
    }
    // Right Ctrl, virtual key 17 and extended, becomes 273 (0x111); its release is queued as
    // 0x8111.
    WORD keyCode = WORD(key + (extended ? 256 : 0));
    if (key == VK_CAPITAL)
        WinKeyState[WIN_KEY_CAPS] = BYTE(GetKeyState(VK_CAPITAL) & 1);
    else if (key == VK_SCROLL)
        WinKeyState[WIN_KEY_SCROLL] = BYTE(GetKeyState(VK_SCROLL) & 1);
    else if (keyCode == VK_NUMLOCK + 256)
        WinKeyState[WIN_KEY_NUM] = BYTE(GetKeyState(VK_NUMLOCK) & 1);
    WinKeyState[keyCode] = down ? 1 : 0;
    QueueKey(WORD(keyCode | (down ? 0 : WIN_KEY_RELEASE)));
    return 0;
}

void winAddMouseEvent(WPARAM flags, LPARAM data)
{
    if (winInputSuspended)
        return;
    // MK_LBUTTON and MK_RBUTTON already sit in bits 0 and 1; MK_MBUTTON (16) moves down to bit 2.
    BYTE bits = BYTE((flags & 3) | ((flags >> 2) & 4));
    LONG x = LOWORD(data), y = HIWORD(data);
    if (x != WIN_MOUSE_LEFT_WINDOW && vidCurrentMode.displayKind == VID_KIND_WINDOW) {
        // Scales window pixels to mode pixels: with a client rectangle from 0 to 799 and a mode
        // 400 wide, x 600 gives 300. The 64-bit product cannot overflow, and the +1 keeps an empty
        // rectangle from dividing by zero. The leave marker is not scaled.
        x = LONG(int64_t(x) * vidCurrentMode.width / (winClientRect.right - winClientRect.left + 1));
        y = LONG(int64_t(y) * vidCurrentMode.height / (winClientRect.bottom - winClientRect.top + 1));
    }
    s_mouseButtons = bits;
    bool moved = x != s_mouseLastX || y != s_mouseLastY;
    s_mouseLastX = x;
    s_mouseLastY = y;

    BYTE event = 0;
    BYTE changed = bits ^ s_mousePreviousButtons;
    if (changed) {
        // Each button has a down and an up number in sequence: left pressed gives 3 - 1 = 2,
        // middle released 4 + 3 = 7. When several change at once, one event is made for the lowest
        // bit, and the buttons byte carries the full state.
        int index = (changed & 1) ? 0 : (changed & 2) ? 1 : 2;
        event = BYTE(2 * index + 3 - ((bits >> index) & 1));
    } else if (moved) {
        event = WIN_MOUSE_MOVE;
    } else {
        return;
    }
    s_mousePreviousButtons = bits;

    // A button event also takes over the slot of an unread move, as it carries the newer position.
    // The test for unread events keeps a record already handed out from being overwritten.
    DWORD slot = winMouseWrite;
    if (winMouseWrite != winMouseRead && winMouseQueue[(winMouseWrite - 1) % 64].event == WIN_MOUSE_MOVE)
        slot = winMouseWrite - 1;       // moves coalesce into the newest one
    else
        ++winMouseWrite;
    winMouseQueue[slot % 64] = WinMouseEvent{event, bits, WORD(x), WORD(y)};
}

void winAddChar(BYTE ch)
{
    if (winMenuLoop)
        return;
    winCharQueue[winCharWrite % 256] = ch;
    ++winCharWrite;
}

void winKeysFocusGained()
{
    memset(WinKeyState, 0, sizeof(WinKeyState));
    // Entries of extended codes stay 0 until the hook sees those keys. No queue entries are made
    // for keys found down.
    for (int vk = 2; vk < 256; ++vk)
        WinKeyState[vk] = GetAsyncKeyState(vk) < 0 ? 1 : 0;
    RefreshLockBytes();
}

// Stops short of the three lock bytes, which keep their values; no releases are queued.
void winKeysFocusLost() { memset(WinKeyState, 0, WIN_KEY_CODES); }

void winMenuLoopEnter() { winMenuLoop = 1; }

void winMenuLoopExit()
{
    winMenuLoop = 0;
    // The hook ignores keys while the menu loop runs, so a key let go there would stay down in the
    // table; every entry at 1 is released here instead.
    for (int code = 0; code < WIN_KEY_CODES; ++code)
        if (WinKeyState[code] == 1) {
            WinKeyState[code] = 0;
            QueueKey(WORD(code | WIN_KEY_RELEASE));
        }
}

// Timeouts, deadlines and winPumpHook keep their values. Unhooking means winInstallKeyHook must
// run again before keys arrive.
void winResetInput()
{
    memset(WinKeyState, 0, sizeof(WinKeyState));
    memset(winKeyQueue, 0, sizeof(winKeyQueue));
    winKeyWrite = winKeyRead = 0;
    memset(winCharQueue, 0, sizeof(winCharQueue));
    winCharWrite = winCharRead = 0;
    winClearMouseQueue();
    winFullScreenRequest = winScreenSaverRequest = winInputSuspended = winMenuLoop = 0;
    s_pumpGuard = s_pauseLatch = 0;
    if (winKeyHook) {
        UnhookWindowsHookEx(winKeyHook);
        winKeyHook = nullptr;
    }
}
