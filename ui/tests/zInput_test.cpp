// ============================================================================
//  zInput_test.cpp - the input pump, key dispatch in the tree, input
//  callbacks, mouse targets and drags, and the modal line input
// ============================================================================
#include "zInputTest.h"

namespace {

using zInput = zInputTest;

// Key functions record into one shared log: (view tag, code).
std::vector<std::pair<int, int>> s_calls;
// Each pair of TAG and ANSWER makes a plain function of its own, which needs no captured state.
// All of them append to s_calls, so a test must clear that first.
template <int TAG, int ANSWER>
int Recorder(int key)
{
    s_calls.push_back({TAG, key});
    return ANSWER;
}

TEST_F(zInput, HeldKeyGivesOnePressAndItsReleaseCarriesBit15)
{
    UpInput();
    zCRecordingCallback cb;
    cb.SetEnableHandler(1);
    // Three downs and one up must arrive as two events: repeats of a held key are dropped, and the
    // release is the same code with an extra bit.
    hostInjectKey(HID_A, TRUE);
    hostInjectKey(HID_A, TRUE);     // the host repeats a held key
    hostInjectKey(HID_A, TRUE);
    hostInjectKey(HID_A, FALSE);
    Pump();
    EXPECT_EQ(cb.keys, (std::vector<int>{'A', 'A' | zINPUT_RELEASE}));
}

TEST_F(zInput, FocusViewTakesKeysAloneAndStarvesTheCallbacks)
{
    UpInput();
    // This callback would take any key it is offered, so its empty list proves that it was not
    // asked.
    zCRecordingCallback cb(1);
    cb.SetEnableHandler(1);
    zCView box(1000, 1000, 3000, 3000, zVIEW_BUFFERED);
    // The flag is set before insertion because InsertChild is what hands over the focus.
    box.SetFlags(zVIEW_FOCUS);
    s_calls.clear();
    box.SetKeyHandler(Recorder<1, 0>);
    zCView::s_screen->InsertChild(&box);
    ASSERT_EQ(zCView::s_focus, &box);
    Press(HID_B);
    Pump();
    EXPECT_TRUE(cb.keys.empty());
    // Press and release both reach the box, although it answers 0.
    EXPECT_EQ(s_calls.size(), 2u);
    // Removing the box gives the focus up, and the next key reaches the callback again. It also
    // takes the local view out of the tree.
    zCView::s_screen->RemoveChild(&box);
    EXPECT_EQ(zCView::s_focus, nullptr);
    Press(HID_B);
    Pump();
    EXPECT_EQ(cb.keys.size(), 2u);
}

TEST_F(zInput, CallbackAnswerOtherThanZeroConsumesHeadFirst)
{
    zCRecordingCallback first(0), second(2), third(1);
    // Enabling puts a callback at the head of the list, so this reversed order yields first,
    // second, third.
    third.SetEnableHandler(1);
    second.SetEnableHandler(1);
    first.SetEnableHandler(1);
    second.SetEnableHandler(1);                     // listed already: keeps its place
    EXPECT_EQ(zCInputCallback::DispatchToCallbacks(65), 1);
    EXPECT_EQ(first.keys.size(), 1u);
    EXPECT_EQ(second.keys.size(), 1u);
    EXPECT_TRUE(third.keys.empty());                // 2 consumed it
    // Moved to the head, it answers 1 and ends the walk, so the first callback keeps its single
    // key.
    third.SetOnTop();
    zCInputCallback::DispatchToCallbacks(66);
    EXPECT_EQ(third.keys, (std::vector<int>{66}));
    EXPECT_EQ(first.keys.size(), 1u);
}

TEST_F(zInput, ReceiversMayLeaveOrDeleteOthersWhileAsked)
{
    // On the heap so that it can be deleted in the middle of the walk. The list is self, later,
    // last.
    auto* later = new zCRecordingCallback(0);
    zCRecordingCallback last(1), self(0);
    last.SetEnableHandler(1);
    later->SetEnableHandler(1);
    self.SetEnableHandler(1);
    self.onEvent = [&] {
        // The node being asked leaves the list and the one after it is destroyed. The walk must
        // still find the last callback, so it cannot rely on a next pointer saved before the call.
        self.SetEnableHandler(0);
        delete later;                               // the next node of the walk
    };
    EXPECT_EQ(zCInputCallback::DispatchToCallbacks(70), 1);
    EXPECT_EQ(last.keys, (std::vector<int>{70}));
    EXPECT_FALSE(self.IsEnabled());
    EXPECT_EQ(zCInputCallback::DispatchToCallbacks(71), 1);
    EXPECT_EQ(self.keys.size(), 1u);
}

TEST_F(zInput, DispatchKeyAsksChildrenLastToFirstSubtreesFirstAndStopsOnlyOnOne)
{
    Up();
    // root: a (leaf), b (with child b1), c (leaf); inserted in that order.
    zCView root(0, 0, 8191, 8191, zVIEW_BUFFERED), a(0, 0, 100, 100, zVIEW_BUFFERED), b(0, 0, 100, 100, zVIEW_BUFFERED),
        b1(0, 0, 100, 100, zVIEW_BUFFERED), c(0, 0, 100, 100, zVIEW_BUFFERED);
    zCView::s_screen->InsertChild(&root);
    root.InsertChild(&a);
    root.InsertChild(&b);
    b.InsertChild(&b1);
    root.InsertChild(&c);
    root.SetKeyHandler(Recorder<0, 0>);
    a.SetKeyHandler(Recorder<1, 0>);
    b.SetKeyHandler(Recorder<2, 2>);                // 2 does not stop the walk
    b1.SetKeyHandler(Recorder<3, 0>);
    c.SetKeyHandler(Recorder<4, 0>);
    s_calls.clear();
    // The answer 2 from b neither ends the walk nor becomes its result.
    EXPECT_EQ(root.DispatchKey(65), 0);
    std::vector<int> order;
    for (auto [tag, key] : s_calls)
        order.push_back(tag);
    // c is the last child and goes first; then b's subtree, with b1 before b; then a; root comes
    // after all its children.
    EXPECT_EQ(order, (std::vector<int>{4, 3, 2, 1, 0}));
    // An answer of 1 ends the whole walk, not just b's subtree: b, a and root are not asked.
    b1.SetKeyHandler(Recorder<3, 1>);
    s_calls.clear();
    EXPECT_EQ(root.DispatchKey(65), 1);
    EXPECT_EQ(s_calls.size(), 2u);                  // c, then b1 took it
}

TEST_F(zInput, ClickOnAChildRaisesItAndItsBoxAndReachesTheChildOrElseTheBox)
{
    UpInput();
    zCView box(1000, 1000, 5000, 5000, zVIEW_BUFFERED), other(6000, 6000, 8000, 8000, zVIEW_BUFFERED);
    zCView child(0, 0, 4000, 4000, zVIEW_BUFFERED), sibling(5000, 5000, 8000, 8000, zVIEW_BUFFERED);
    zCView::s_screen->InsertChild(&box);
    zCView::s_screen->InsertChild(&other);          // last: the box is below it
    box.InsertChild(&child);
    // Inserted after the child, so the child starts below its sibling and the click has something
    // to raise.
    box.InsertChild(&sibling);
    box.SetKeyHandler(Recorder<1, 0>);
    child.SetKeyHandler(Recorder<2, 0>);
    s_calls.clear();
    MoveTo(child, 3, 3);
    hostInjectMouseButton(0, TRUE);
    hostInjectMouseButton(0, FALSE);
    Pump();
    // One entry for press and release: the left button's release gives no call. The box is not
    // asked although the child answered 0, because a click goes to one receiver.
    EXPECT_EQ(s_calls, (std::vector<std::pair<int, int>>{{2, zINPUT_MOUSE_LEFT}}));
    EXPECT_EQ(zCView::s_screen->GetLastChild(), &box);
    EXPECT_EQ(box.GetLastChild(), &child);

    child.SetKeyHandler(nullptr);                   // neither key function nor handler: the box gets it
    s_calls.clear();
    hostInjectMouseButton(0, TRUE);
    hostInjectMouseButton(0, FALSE);
    Pump();
    EXPECT_EQ(s_calls, (std::vector<std::pair<int, int>>{{1, zINPUT_MOUSE_LEFT}}));

    zCRecordingCallback cb(1);                      // a callback asked first takes it
    cb.SetEnableHandler(1);
    s_calls.clear();
    hostInjectMouseButton(0, TRUE);
    Pump();
    EXPECT_TRUE(s_calls.empty());
    EXPECT_EQ(cb.keys, (std::vector<int>{zINPUT_MOUSE_LEFT}));
}

// Mouse records straight into the framework's queue (client pixels, MK_
// button flags), each taken by the pump before the next: a drag's moves and
// a held button's moves need the buttons reported with them. The host's
// cursor is put into the window first (CursorIn): with it outside, the
// framework adds a record of its own for the pointer having left.
void CursorIn(const zCView& v)
{
    // The record of this move is taken at once, so it cannot mix with those a test adds
    // afterwards.
    zInputTest::MoveTo(v, 1, 1);
    zInputTest::Pump();
}

// The position is counted from the view's corner at the time of the call. After a drag the same dx
// and dy therefore name another point of the screen.
void Mouse(WPARAM buttons, const zCView& v, int dx, int dy)
{
    int x, y;
    v.GetPos(x, y);
    winAddMouseEvent(buttons, MAKELPARAM(zCView::s_screen->VirtualToPixelX(x) + dx,
                                         zCView::s_screen->VirtualToPixelY(y) + dy));
    zCView::PollInput();
}

TEST_F(zInput, RightDragMovesOnlyDraggableViewsAndReleaseEndsIt)
{
    UpInput();
    zCView fixed(0, 0, 2000, 2000, zVIEW_BUFFERED), loose(4000, 4000, 6000, 6000, zVIEW_BUFFERED);
    loose.SetFlags(zVIEW_DRAGGABLE);
    zCView::s_screen->InsertChild(&fixed);
    zCView::s_screen->InsertChild(&loose);
    // Done before the callback exists, so that this move is not among the recorded keys.
    CursorIn(fixed);
    zCRecordingCallback cb(0);
    cb.SetEnableHandler(1);
    for (zCView* v : {&fixed, &loose}) {
        int x0, y0;
        v->GetPos(x0, y0);
        // Hover, press, drag by 40 pixels right and 20 down, release, then a move without buttons
        // that must have no effect.
        Mouse(0, *v, 5, 5);
        Mouse(MK_RBUTTON, *v, 5, 5);
        Mouse(MK_RBUTTON, *v, 45, 25);
        Mouse(0, *v, 45, 25);
        Mouse(0, *v, 85, 85);                       // after the release: no move
        int x1, y1;
        v->GetPos(x1, y1);
        if (v == &fixed) {
            EXPECT_EQ(x1, x0);
            EXPECT_EQ(y1, y0);
        } else {
            // The virtual screen is about 8192 units each way, so a pixel is 8192 / 640 = 12.8
            // units wide and 8192 / 480 = 17.1 high; the tolerances are these rounded up.
            EXPECT_NEAR(x1, x0 + zCView::s_screen->PixelToVirtualX(40), 13);   // within a pixel
            EXPECT_NEAR(y1, y0 + zCView::s_screen->PixelToVirtualY(20), 18);
        }
    }
    // One press and one release per view. The held move adds no further press, and the fixed view
    // reports its clicks although it does not move.
    EXPECT_EQ(std::count(cb.keys.begin(), cb.keys.end(), int(zINPUT_MOUSE_RIGHT)), 2);
    EXPECT_EQ(std::count(cb.keys.begin(), cb.keys.end(), int(zINPUT_MOUSE_RIGHT_UP)), 2);
}

TEST_F(zInput, HeldMiddleButtonFiresAtItsFirstEventThenEverySecond)
{
    UpInput();
    zCView box(0, 0, 8191, 8191, zVIEW_BUFFERED);
    zCView::s_screen->InsertChild(&box);
    CursorIn(box);
    zCRecordingCallback cb(1);
    cb.SetEnableHandler(1);
    Mouse(MK_LBUTTON, box, 10, 10);                 // gives the target
    // Five events with the button held: the first, third and fifth fire, which makes 3. The x
    // changes each time, so that every record is a real move.
    for (int i = 0; i < 5; ++i)
        Mouse(MK_LBUTTON | MK_MBUTTON, box, 11 + i, 10);
    EXPECT_EQ(std::count(cb.keys.begin(), cb.keys.end(), int(zINPUT_MOUSE_MIDDLE)), 3);
}

TEST_F(zInput, InputTextMapsLettersByShiftAndHonoursTheLength)
{
    UpInput();
    zCView line(0, 0, 8191, 1000, zVIEW_BUFFERED);
    zCView::s_screen->InsertChild(&line);
    struct Case {
        const char* name;
        int maxLength;
        bool shift;
        std::vector<int> keys;
        const char* initial;
        const char* result;
    } cases[] = {
        {"small letters", 10, false, {HID_A, HID_0, HID_MINUS, HID_PERIOD}, "", "a0-."},
        {"Shift held", 10, true, {HID_A, HID_0, HID_MINUS, HID_PERIOD}, "", "A=_."},
        {"backspace", 10, false, {HID_BACKSPACE, HID_BACKSPACE, HID_BACKSPACE, HID_B}, "x", "b"},
        {"length 0", 0, false, {HID_A, HID_1, HID_BACKSPACE}, "q", ""},
        {"extended keys ignored", 10, false, {HID_UP, HID_DELETE, HID_2}, "", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shift stays down until InputText has returned, because letters are mapped when the
        // queued keys are dispatched, which happens inside that call.
        if (c.shift)
            hostInjectKey(HID_LSHIFT, TRUE);
        for (int key : c.keys)
            Press(key);
        // All keys are queued before the call. InputText is modal and returns on Enter, so without
        // this key the test would hang.
        Press(HID_ENTER);
        // In the backspace case the first one removes the "x", the other two find an empty line
        // and do nothing, and "b" remains. With length 0 no letter is accepted, and the initial
        // "q" does not survive either.
        EXPECT_EQ(line.InputText(c.maxLength, c.initial), c.result);
        // Released and pumped here, or the next case would still see Shift as held.
        hostInjectKey(HID_LSHIFT, FALSE);
        winHandleMessages();
    }
}

TEST_F(zInput, YesNoBoxHasTwoButtonsAndIsNotInserted)
{
    Up();
    zCView::CreateYesNoDialog();
    ASSERT_NE(zCView::s_yesNoBox, nullptr);
    EXPECT_FALSE(zCView::s_yesNoBox->IsOpen());
    // The children's order is fixed: yes first, no last.
    EXPECT_EQ(zCView::s_yesNoBox->GetFirstChild(), zCView::s_yesButton);
    EXPECT_EQ(zCView::s_yesNoBox->GetLastChild(), zCView::s_noButton);
    // Comparing with the mask itself demands both bits; a plain test for non-zero would accept
    // either one.
    EXPECT_EQ(zCView::s_yesNoBox->GetFlags() & 0x41, 0x41);
    zCView::s_screen->InsertChild(zCView::s_yesNoBox);
    EXPECT_EQ(zCView::s_focus, zCView::s_yesNoBox);
    zCView::s_screen->RemoveChild(zCView::s_yesNoBox);
}

} // namespace
