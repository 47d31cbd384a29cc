// ============================================================================
//  winInput_test.cpp - the keyboard hook fed by injected host keys, and the
//  mouse queue
// ============================================================================
#include "winTestSupport.h"

#include "winInput.h"
#include "winVid.h"
#include "winWindow.h"

namespace {

// USB HID usage ids of the keys used below.
enum {
    // These numbers name positions on the keyboard, not virtual keys. Usage 4 for the A key, for
    // example, arrives in the queue as 'A', which is 65.
    KEY_A = 4, KEY_ENTER = 40, KEY_CAPS = 57, KEY_PAUSE = 72, KEY_UP = 82, KEY_NUMLOCK = 83,
    KEY_PAD_ENTER = 88, KEY_PAD8 = 96, KEY_LCTRL = 224, KEY_LALT = 226, KEY_RCTRL = 228, KEY_RSHIFT = 229,
    KEY_RALT = 230,
};

class WinKeys : public WinTest {
protected:
    // Input left over from before is taken out first, and the queue and table are emptied after
    // the hook is in. Each test then sees only the keys it injects itself.
    void SetUp() override
    {
        WinTest::SetUp();
        Pump();                     // whatever an earlier test left in the thread's queue
        winMainThreadId = GetCurrentThreadId();
        winInstallKeyHook();
        ASSERT_NE(winKeyHook, nullptr);
        Drain();
        memset(WinKeyState, 0, sizeof(WinKeyState));
    }

    // Takes the waiting input through the queue without the pump's last step,
    // which would clear the requests the hook raised.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // An entry of 0 means that the queue is empty, so no real key entry can have that value.
    static std::vector<WORD> Drain()
    {
        std::vector<WORD> entries;
        for (WORD e = winGetKeyEvent(); e; e = winGetKeyEvent())
            entries.push_back(e);
        return entries;
    }

    // This only injects the two changes. The hook's results can be checked once Pump or
    // winHandleMessages has taken the input.
    static void Press(int usage)
    {
        hostInjectKey(usage, TRUE);
        hostInjectKey(usage, FALSE);
    }
};

struct KeyStep {
    int         usage;
    BOOL        down;
};

// The table list names only the entries worth checking, including some that must have stayed 0.
// Entries not named are not compared, whereas the queue must match completely.
struct KeyCase {
    const char*             name;
    std::vector<KeyStep>    steps;
    std::vector<WORD>       queued;             // key-queue entries in order
    std::vector<std::pair<int, BYTE>> table;    // WinKeyState entries afterwards
};

TEST_F(WinKeys, InjectedHostKeysReachTableAndQueueAsVirtualKeys)
{
    // A release is the same code with this flag set. Extended keys have 256 added to the virtual
    // key: right Alt is 18 + 256 = 274, right Control 17 + 256 = 273, pad Enter 13 + 256 = 269,
    // cursor up 38 + 256 = 294 and Num Lock 144 + 256 = 400.
    const WORD R = WIN_KEY_RELEASE;
    const KeyCase cases[] = {
        {"letter", {{KEY_A, 1}}, {'A'}, {{'A', 1}}},
        {"letter released", {{KEY_A, 1}, {KEY_A, 0}}, {'A', WORD('A' | R)}, {{'A', 0}}},
        {"held key repeats", {{KEY_A, 1}, {KEY_A, 1}}, {'A', 'A'}, {{'A', 1}}},
        {"right Alt is extended", {{KEY_RALT, 1}}, {274}, {{274, 1}, {18, 0}}},
        {"left Alt is not", {{KEY_LALT, 1}}, {18}, {{18, 1}, {274, 0}}},
        {"both Controls", {{KEY_LCTRL, 1}, {KEY_RCTRL, 1}}, {17, 273}, {{17, 1}, {273, 1}}},
        {"right Shift is not extended", {{KEY_RSHIFT, 1}}, {16}, {{16, 1}}},
        {"cursor block", {{KEY_UP, 1}}, {294}, {{294, 1}}},
        {"pad 8 without Num Lock", {{KEY_PAD8, 1}}, {38}, {{38, 1}, {294, 0}}},
        {"pad 8 with Num Lock", {{KEY_NUMLOCK, 1}, {KEY_NUMLOCK, 0}, {KEY_PAD8, 1}},
         {400, WORD(400 | R), 104}, {{104, 1}, {WIN_KEY_NUM, 1}}},
        {"pad Enter", {{KEY_PAD_ENTER, 1}}, {269}, {{269, 1}}},
        {"Caps Lock toggles its byte", {{KEY_CAPS, 1}, {KEY_CAPS, 0}}, {20, WORD(20 | R)}, {{WIN_KEY_CAPS, 1}, {20, 0}}},
        {"Caps Lock twice", {{KEY_CAPS, 1}, {KEY_CAPS, 0}, {KEY_CAPS, 1}, {KEY_CAPS, 0}},
         {20, WORD(20 | R), 20, WORD(20 | R)}, {{WIN_KEY_CAPS, 0}}},
        {"Pause latches, never queued", {{KEY_PAUSE, 1}, {KEY_PAUSE, 0}}, {}, {{19, 1}}},
        {"Pause twice", {{KEY_PAUSE, 1}, {KEY_PAUSE, 0}, {KEY_PAUSE, 1}, {KEY_PAUSE, 0}}, {}, {{19, 0}}},
        {"Alt+Enter never reaches table or queue", {{KEY_LALT, 1}, {KEY_ENTER, 1}, {KEY_ENTER, 0}}, {18},
         {{18, 1}, {13, 0}}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The input is reset and the hook installed anew for each case, so a queue or table left
        // by one case cannot decide the next.
        winResetInput();
        winInstallKeyHook();
        memset(WinKeyState, 0, sizeof(WinKeyState));
        for (const KeyStep& s : c.steps)
            hostInjectKey(s.usage, s.down);
        // The steps are only injected up to here; the pump has to run before the queue and the
        // table are compared.
        Pump();
        EXPECT_EQ(Drain(), c.queued);
        for (auto [code, value] : c.table)
            EXPECT_EQ(WinKeyState[code], value) << "code " << code;
        // Let go of everything and switch the locks off, so that the next case
        // starts from a quiet keyboard.
        for (const KeyStep& s : c.steps)
            hostInjectKey(s.usage, FALSE);
        Pump();
        // Bit 0 of GetKeyState is the lock state, not whether the key is down. A case that pressed
        // Caps Lock once leaves it on, and one more press turns it off; after two presses nothing
        // is needed.
        if (GetKeyState(VK_CAPITAL) & 1)
            Press(KEY_CAPS);
        if (GetKeyState(VK_NUMLOCK) & 1)
            Press(KEY_NUMLOCK);
        Pump();
    }
}

TEST_F(WinKeys, AltEnterFlipsTheSwitchRequestOncePerPress)
{
    // Alt stays down for the whole test, so every Press of Enter below is one complete Alt+Enter.
    hostInjectKey(KEY_LALT, TRUE);
    Press(KEY_ENTER);
    Pump();
    EXPECT_EQ(winFullScreenRequest, 1);
    Press(KEY_ENTER);
    Pump();
    EXPECT_EQ(winFullScreenRequest, 0);         // twice before the pump acts cancels it
    // No Pump here: winHandleMessages takes the keys itself, so the request is raised and cleared
    // within that one call. The checks above use Pump because it leaves the request standing.
    Press(KEY_ENTER);
    winHandleMessages();
    EXPECT_EQ(winFullScreenRequest, 0);         // the pump clears what it handled
}

TEST_F(WinKeys, AltEnterIsAnOrdinaryKeyWhenTheVideoSettingsForbidIt)
{
    // The setting must stay on until the pump has run, since the keys are handled there and not
    // when they are injected.
    vidSettings.noAltEnter = 1;
    hostInjectKey(KEY_LALT, TRUE);
    hostInjectKey(KEY_ENTER, TRUE);
    Pump();
    vidSettings.noAltEnter = 0;
    EXPECT_EQ(winFullScreenRequest, 0);
    // Without the switch, Enter goes the ordinary way: both keys are queued as presses, 18 and
    // then 13, and the table shows Enter as held.
    EXPECT_EQ(Drain(), (std::vector<WORD>{18, 13}));
    EXPECT_EQ(WinKeyState[13], 1);
}

TEST_F(WinKeys, SuspendedInputCountsEveryKeyAsReleased)
{
    // While input is suspended even a key going down is queued with the release flag, and its
    // table entry stays 0. No key can seem held in that time.
    winInputSuspended = 1;
    hostInjectKey(KEY_A, TRUE);
    Pump();
    EXPECT_EQ(WinKeyState['A'], 0);
    EXPECT_EQ(Drain(), (std::vector<WORD>{WORD('A' | WIN_KEY_RELEASE)}));
}

TEST_F(WinKeys, MenuLoopRecordsNothingAndReleasesWhatIsHeldWhenItEnds)
{
    hostInjectKey(KEY_A, TRUE);
    hostInjectKey(KEY_RALT, TRUE);
    Pump();
    // The two presses are removed from the queue, so that what is found after the menu loop can
    // only come from its end.
    Drain();
    winMenuLoopEnter();
    // A whole press inside the menu loop must leave no entry, neither the down nor the up.
    Press(KEY_UP);
    Pump();
    EXPECT_TRUE(Drain().empty());
    winMenuLoopExit();
    // Both keys are still down on the keyboard, yet each gets a release entry. The right Alt keeps
    // its extended code, 18 + 256 = 274.
    EXPECT_EQ(Drain(), (std::vector<WORD>{WORD('A' | WIN_KEY_RELEASE), WORD(274 | WIN_KEY_RELEASE)}));
    EXPECT_EQ(WinKeyState['A'], 0);
}

TEST_F(WinKeys, FocusLossClearsTheTableAndFocusRebuildsItFromTheKeyboard)
{
    hostInjectKey(KEY_A, TRUE);
    Press(KEY_CAPS);
    Pump();
    // Losing the focus clears the held keys but not the lock state: 'A' drops to 0 while the Caps
    // Lock byte stays 1.
    winKeysFocusLost();
    EXPECT_EQ(WinKeyState['A'], 0);
    EXPECT_EQ(WinKeyState[WIN_KEY_CAPS], 1);    // the lock bytes are not key entries
    winKeysFocusGained();
    EXPECT_EQ(WinKeyState['A'], 1);             // still held on the keyboard
    EXPECT_EQ(WinKeyState[WIN_KEY_CAPS], 1);
    // Switches the lock off again and lets go of A, since the injected keys change the keyboard's
    // own state and not just the table.
    Press(KEY_CAPS);
    hostInjectKey(KEY_A, FALSE);
    Pump();
}

TEST_F(WinKeys, KeyQueueOverflowOverwritesTheOldestSlots)
{
    // Nothing is read in between, so 300 presses leave 300 downs and 300 ups, and the counters end
    // 600 apart. Reading must still deliver an entry after that.
    for (int i = 0; i < 300; ++i)
        Press(KEY_A);
    Pump();
    EXPECT_EQ(winKeyWrite - winKeyRead, 600u);  // counters are not corrected
    EXPECT_NE(winGetKeyEvent(), 0);
}

// ---- Mouse ----------------------------------------------------------------------------------
class WinMouse : public WinTest {
protected:
    // Packs the position as a mouse message does, x in the low word and y in the high word.
    static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
    // The events are copied out of the queue's own records, so they can still be compared after
    // more events have been added. A null pointer ends the reading.
    static std::vector<WinMouseEvent> ReadAll()
    {
        std::vector<WinMouseEvent> events;
        while (WinMouseEvent* e = winGetMouseEvent())
            events.push_back(*e);
        return events;
    }
};

TEST_F(WinMouse, MovesBetweenTwoReadsCoalesceIntoTheLastPosition)
{
    // Twenty moves leave one event, that of i = 19, at x 19 and y 2 * 19 = 38.
    for (int i = 0; i < 20; ++i)
        winAddMouseEvent(0, At(i, 2 * i));
    auto events = ReadAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, WIN_MOUSE_MOVE);
    EXPECT_EQ(events[0].x, 19);
    EXPECT_EQ(events[0].y, 38);
}

TEST_F(WinMouse, ButtonsGiveOneEventEachAndOnlyTheLowestChangeCounts)
{
    // Each row starts from the buttons the row before left down. In the expected mask left is 1,
    // right 2 and middle 4, so left and right together give 3, although only the left press is
    // reported. An event of 0 marks a row that must produce nothing.
    const struct { WPARAM flags; LPARAM at; int event; int buttons; } steps[] = {
        {MK_LBUTTON, At(5, 5), WIN_MOUSE_LDOWN, 1},
        {0, At(5, 5), WIN_MOUSE_LUP, 0},
        {MK_MBUTTON, At(5, 5), WIN_MOUSE_MDOWN, 4},
        {0, At(5, 5), WIN_MOUSE_MUP, 0},
        {MK_LBUTTON | MK_RBUTTON, At(5, 5), WIN_MOUSE_LDOWN, 3},    // right's change is lost
        {MK_LBUTTON | MK_RBUTTON, At(5, 5), 0, 0},                  // nothing changed, no move
        {MK_LBUTTON, At(6, 5), WIN_MOUSE_RUP, 1},                   // a change wins over a move
    };
    for (const auto& s : steps) {
        // The queue is read after every step, so moves cannot merge across rows and each event
        // belongs to its own row.
        winAddMouseEvent(s.flags, s.at);
        auto events = ReadAll();
        if (s.event == 0) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].event, s.event);
        EXPECT_EQ(events[0].buttons, s.buttons);
    }
}

TEST_F(WinMouse, PressAndReleaseWithinOnePassStayTwoEvents)
{
    // Five calls become three events: the first move is replaced by the press, the release stands
    // alone, and the move to 3,3 is replaced by the one to 4,4.
    winAddMouseEvent(0, At(1, 1));
    winAddMouseEvent(MK_LBUTTON, At(1, 1));
    winAddMouseEvent(0, At(1, 1));
    winAddMouseEvent(0, At(3, 3));
    winAddMouseEvent(0, At(4, 4));
    // A pending move is overwritten by whatever comes next, a button included:
    // the button event carries the position.
    auto events = ReadAll();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].event, WIN_MOUSE_LDOWN);
    EXPECT_EQ(events[1].event, WIN_MOUSE_LUP);
    EXPECT_EQ(events[2].event, WIN_MOUSE_MOVE);
    EXPECT_EQ(events[2].x, 4);
}

TEST_F(WinMouse, AReaderSeesAtMostTheNewest62Events)
{
    // The right button goes down on even i and up on odd i, so every call is a change and none can
    // be merged. The row number i is kept in y to show which events survive.
    for (int i = 0; i < 100; ++i)
        winAddMouseEvent(i % 2 ? 0 : MK_RBUTTON, At(0, i));
    auto events = ReadAll();
    ASSERT_EQ(events.size(), 62u);
    // Of the events 0 to 99 the newest 62 remain, and 100 - 62 = 38 is the first of them.
    EXPECT_EQ(events.front().y, 38);
    EXPECT_EQ(events.back().y, 99);
    // Counters were rebased: the queue goes on working.
    winAddMouseEvent(0, At(7, 7));
    ASSERT_EQ(ReadAll().size(), 1u);
}

TEST_F(WinMouse, SuspendedInputIgnoresTheMouse)
{
    // Even a button press is dropped while input is suspended; the keyboard, by contrast, still
    // queues a release.
    winInputSuspended = 1;
    winAddMouseEvent(MK_LBUTTON, At(1, 1));
    EXPECT_TRUE(ReadAll().empty());
}

TEST_F(WinMouse, WindowedDisplayScalesToTheModeAndReportsLeavingTheWindow)
{
    winCalcFrameSize();
    winRegisterClasses();
    winDefaultWindowPosition();
    // A fixed corner away from the screen's edge makes sure that the point 5,5 used below lies
    // outside the window.
    winWindowPos.left = 100;
    winWindowPos.top = 100;
    ASSERT_TRUE(winCreateMainWindow());
    ShowWindow(winMainWindow, SW_SHOW);
    RECT client;
    GetClientRect(winMainWindow, &client);
    vidCurrentMode.displayKind = VID_KIND_WINDOW;
    // The two axes get different scales on purpose. The client point 10,20 must be reported as
    // 20,20: x doubled, y unchanged.
    vidCurrentMode.width = 2 * (client.right + 1);      // the mode is twice the client size
    vidCurrentMode.height = client.bottom + 1;

    POINT inside = {10, 20};
    // The injected position is in screen coordinates, so the client point has to be converted
    // first.
    ClientToScreen(winMainWindow, &inside);
    hostInjectMouseMove(inside.x, inside.y);
    winHandleMessages();
    auto events = ReadAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].x, 20);
    EXPECT_EQ(events[0].y, 20);

    // Leaving the window gives one event with the marker in both coordinates. A reader must test
    // for it before using them as a position.
    hostInjectMouseMove(5, 5);                  // outside the window
    winHandleMessages();
    events = ReadAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].x, WIN_MOUSE_LEFT_WINDOW);
    EXPECT_EQ(events[0].y, WIN_MOUSE_LEFT_WINDOW);
    EXPECT_EQ(winGetMouseEvent(), nullptr);     // once only
}

} // namespace
