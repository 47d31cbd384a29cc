// ============================================================================
//  zInputTest.h - what the input, console and menu tests share
//
//  zInputTest brings the 2D layer up headless (zViewTest) with the
//  framework's keyboard hook, so injected host keys and mouse buttons reach
//  the framework's queues through the message pump, as on a desktop. Host
//  keys are USB HID usage ids. The frame clock runs at a fixed step.
// ============================================================================
#pragma once

#include "zViewTest.h"

#include "zConsole.h"
#include "zInput.h"
#include "zMenu.h"
#include "zMenu_Item.h"
#include "zoption.h"

#include "hWin32.h"
#include "win.h"
#include "winInput.h"
#include "winWindow.h"

#include <cstring>
#include <functional>

// USB HID usage ids of the keys the tests press.
enum {
    HID_A = 4, HID_B = 5, HID_Q = 20, HID_S = 22, HID_W = 26, HID_X = 27, HID_1 = 30, HID_2 = 31, HID_0 = 39,
    HID_ENTER = 40, HID_ESCAPE = 41, HID_BACKSPACE = 42, HID_SPACE = 44, HID_MINUS = 45, HID_PERIOD = 55,
    HID_F2 = 59, HID_INSERT = 73, HID_PGUP = 75, HID_DELETE = 76, HID_PGDN = 78, HID_RIGHT = 79, HID_LEFT = 80,
    HID_DOWN = 81, HID_UP = 82, HID_LSHIFT = 225,
};

class zInputTest : public zViewTest {
protected:
    void SetUp() override
    {
        zViewTest::SetUp();
        zCView::ResetInputState();
        zframeClock.SetFrameTime(40.0f);
    }

    void TearDown() override
    {
        zCMenu::ResetState();
        zcon.Reset();
        zCView::ResetInputState();
        zCCommandConsole::ResetFocus();
        winResetInput();
        zViewTest::TearDown();
    }

    // The screen at 640 x 480 and the keyboard hook of this thread.
    void UpInput(int width = 640, int height = 480)
    {
        Up(width, height);
        winMainThreadId = GetCurrentThreadId();
        winInstallKeyHook();
        winResetInput();
        winInstallKeyHook();
        memset(WinKeyState, 0, sizeof(WinKeyState));
    }

public:
    static void Press(int usage)
    {
        hostInjectKey(usage, TRUE);
        hostInjectKey(usage, FALSE);
    }
    // The key table is read when a key is dispatched: Shift stays down until
    // the key has gone through the pump.
    static void Shifted(int usage)
    {
        hostInjectKey(HID_LSHIFT, TRUE);
        Press(usage);
        Pump();
        hostInjectKey(HID_LSHIFT, FALSE);
        Pump();
    }
    // Keys and clicks from the host into the framework's queues, then the pump.
    static void Pump()
    {
        winHandleMessages();
        zCView::PollInput();
    }
    // Screen pixels of a view's top-left corner, plus (dx, dy).
    static void MoveTo(const zCView& v, int dx, int dy)
    {
        int x, y;
        v.GetPos(x, y);
        POINT p = {zCView::s_screen->VirtualToPixelX(x) + dx, zCView::s_screen->VirtualToPixelY(y) + dy};
        ClientToScreen(winMainWindow, &p);
        hostInjectMouseMove(p.x, p.y);
        winHandleMessages();                // moves in a row would merge into one
    }
};

// An input callback that records what it is asked and answers a set value.
class zCRecordingCallback : public zCInputCallback {
public:
    explicit zCRecordingCallback(int reply = 0) : answer(reply) {}
    int HandleEvent(int key) override
    {
        keys.push_back(key);
        if (onEvent)
            onEvent();
        return answer;
    }
    int                     answer;
    std::vector<int>        keys;
    std::function<void()>   onEvent;
};
