// ============================================================================
//  zInput.cpp - input callbacks, the per-frame input pump, key dispatch in
//  the view tree, the modal line input and the yes/no box
// ============================================================================
#include "zInput.h"

#include "zGrafix.h"
#include "zView.h"
#include "winInput.h"

#include <cstring>

// ---- The dispatch list ------------------------------------------------------------------------------------------
namespace {

// Drains the framework's key and mouse queues and passes the codes to the focus view, the list of
// enabled receivers or the view tree. The list may change while it is walked: removal only empties
// a node, and the outermost walk frees emptied nodes when it ends. PollInput handles keys first
// and then the mouse, keeping held keys, button states, mouse target and drag in s_pump between
// calls. The modal line input reads the key queue itself and bypasses that state.
struct zTCallbackNode {
    zCInputCallback*    callback;           // null once removed during a walk
    zTCallbackNode*     next;
};

zTCallbackNode* s_head = nullptr;
int             s_walkDepth = 0;            // walks in progress (a receiver may dispatch again)
int             s_removedDuringWalk = 0;

zTCallbackNode* FindNode(const zCInputCallback* cb)
{
    for (zTCallbackNode* n = s_head; n; n = n->next)
        if (n->callback == cb)
            return n;
    return nullptr;
}

// Frees the nodes emptied while walks were running.
void Sweep()
{
    // at is the link leading to the current node, so unlinking the head needs no special case;
    // after a removal it stays put and meets the successor next.
    for (zTCallbackNode** at = &s_head; *at;) {
        if ((*at)->callback) {
            at = &(*at)->next;
            continue;
        }
        zTCallbackNode* dead = *at;
        *at = dead->next;
        delete dead;
    }
    s_removedDuringWalk = 0;
}

void Remove(const zCInputCallback* cb)
{
    zTCallbackNode* n = FindNode(cb);
    if (!n)
        return;
    // Emptying the node at once keeps running walks from calling the object again, even though the
    // node itself must stay while a walk may still point to it.
    n->callback = nullptr;
    if (s_walkDepth > 0)
        s_removedDuringWalk = 1;
    else
        Sweep();
}

void InsertAtHead(zCInputCallback* cb)
{
    // A node added during a walk lies before the walk's position, so that walk does not reach it.
    s_head = new zTCallbackNode{cb, s_head};
}

} // namespace

zCInputCallback::~zCInputCallback()
{
    Remove(this);
}

void zCInputCallback::SetEnableHandler(int on)
{
    if (!on)
        Remove(this);
    else if (!FindNode(this))
        InsertAtHead(this);
}

// Also enables an object that was not listed. Called during a walk, it leaves the old node empty,
// so that walk does not ask the object a second time.
void zCInputCallback::SetOnTop()
{
    Remove(this);
    InsertAtHead(this);
}

int zCInputCallback::IsEnabled() const
{
    return FindNode(this) != nullptr;
}

int zCInputCallback::DispatchToCallbacks(int key)
{
    int consumed = 0;
    ++s_walkDepth;
    for (zTCallbackNode* n = s_head; n;) {
        zTCallbackNode* next = n->next;     // read first: the asked object may leave the list
        if (n->callback && n->callback->HandleEvent(key)) {
            consumed = 1;
            break;
        }
        n = next;
    }
    // Only the outermost walk sweeps: an inner one, started by a receiver, could free the node the
    // outer loop holds in next.
    if (--s_walkDepth == 0 && s_removedDuringWalk)
        Sweep();
    return consumed;
}

// Frees the nodes and leaves the receivers alone. It must not be called from HandleEvent, because
// the running walk could go on with a freed node.
void zCInputCallback::ResetState()
{
    while (s_head) {
        zTCallbackNode* next = s_head->next;
        delete s_head;
        s_head = next;
    }
    s_walkDepth = 0;
    s_removedDuringWalk = 0;
}

// ---- Key mapping ------------------------------------------------------------------------------------------------
int zKeyToChar(int key, int shift)
{
    if (key >= 'A' && key <= 'Z')
        return shift ? key : key + ('a' - 'A');
    if (shift && key == '0')
        return '=';
    if (shift && key == '8')
        return '(';
    if (shift && key == '9')
        return ')';
    if (key == zKEY_MINUS)
        return shift ? '_' : '-';
    if (key == zKEY_PERIOD)
        return '.';
    return key;
}

// ---- The pump's state -----------------------------------------------------------------------------------------------
namespace {

const int kUnknown = -2;                    // no button state seen yet: the first event is a change

struct zTInputPump {
    unsigned char   pressed[WIN_KEY_CODES] = {};
    int             lastLeft = kUnknown, lastRight = kUnknown, lastMiddle = kUnknown;
    int             middleMark = 0;
    zCView*         target = nullptr;
    int             dragging = 0;
    int             dragX = 0, dragY = 0;
};

zTInputPump s_pump;

} // namespace

zCView* zCView::s_yesNoBox = nullptr;
zCView* zCView::s_yesButton = nullptr;
zCView* zCView::s_noButton = nullptr;

void zCView::ResetInputState()
{
    s_pump = zTInputPump{};
    zCInputCallback::ResetState();
    delete s_yesButton;
    delete s_noButton;
    delete s_yesNoBox;
    s_yesNoBox = s_yesButton = s_noButton = nullptr;
}

// ---- Key dispatch in the tree -----------------------------------------------------------------------------------------
int zCView::HandleKey(int key)
{
    if (inputHandler) {
        int result = inputHandler->HandleEvent(key);
        if (result)
            return result;
    }
    return keyFunc ? keyFunc(key) : 0;
}

int zCView::DispatchKey(int key)
{
    // Siblings are asked from last to first, and children before this view's own handlers. Only an
    // answer of exactly 1 ends the search; another non-zero answer keeps the key from that view's
    // keyFunc, but the next view is still asked.
    for (zCView* child = lastChild; child; child = child->prevSibling) {
        const int answer = child->firstChild ? child->DispatchKey(key) : child->HandleKey(key);
        if (answer == 1)
            return 1;
    }
    return HandleKey(key) == 1 ? 1 : 0;
}

// The mouse target of the view left behind must not outlive it.
namespace {

void ForgetDeletedTarget()
{
    if (!s_pump.target)
        return;
    // The target may already be freed, so its address is only compared with the listed views and
    // never followed.
    for (zCView* v = zCView::s_viewList; v; v = v->GetNextInViewList())
        if (v == s_pump.target)
            return;
    s_pump.target = nullptr;
    s_pump.dragging = 0;
}

void DeliverKey(int code)
{
    // A focus view takes keys exclusively: one it leaves unused reaches neither the callbacks nor
    // the screen.
    if (zCView::s_focus)
        zCView::s_focus->DispatchKey(code);
    else if (!zCInputCallback::DispatchToCallbacks(code) && zCView::s_screen)
        zCView::s_screen->DispatchKey(code);
}

void PumpKeys()
{
    for (WORD event = winGetKeyEvent(); event; event = winGetKeyEvent()) {
        const int code = event;
        // The mask lets press and release share one slot of pressed, which needs WIN_KEY_CODES to
        // be a power of two. The unmasked code is delivered, so receivers can tell the two apart.
        const int key = code & (WIN_KEY_CODES - 1);
        if (code & zINPUT_RELEASE) {
            s_pump.pressed[key] = 0;
        } else {
            if (s_pump.pressed[key])
                continue;                   // a held key repeats: passed on once
            s_pump.pressed[key] = 1;
        }
        DeliverKey(code);
    }
}

zCView* HitTest(int x, int y)
{
    // With a focus view, a press that hits nothing inside it still goes to the focus view; without
    // one the result may be null.
    if (zCView::s_focus) {
        zCView* hit = zCView::s_focus->FindViewAt(x, y);
        return hit ? hit : zCView::s_focus;
    }
    return zCView::s_screen ? zCView::s_screen->FindViewAt(x, y) : nullptr;
}

void PumpMouseEvent(const WinMouseEvent& e)
{
    zCView* screen = zCView::s_screen;
    const int left = e.buttons & 1, right = (e.buttons >> 1) & 1, middle = (e.buttons >> 2) & 1;
    const int leftChanged = left != s_pump.lastLeft;
    // The first event only learns that the right button is up: no drag was
    // running, so it ends none (and must not hide a first left press).
    const int rightChanged = right != s_pump.lastRight && !(s_pump.lastRight == kUnknown && !right);
    s_pump.lastLeft = left;
    s_pump.lastRight = right;
    if (middle == s_pump.lastMiddle) {
        // Held over four events, lastMiddle goes 1, -1, 1, -1, so the code is set on the first and
        // third.
        s_pump.lastMiddle = -1;             // equals neither state: held, it fires every second event
    } else {
        s_pump.lastMiddle = middle;
        s_pump.middleMark = 1;
    }
    const int vx = screen ? screen->PixelToVirtualX(e.x) : 0;
    const int vy = screen ? screen->PixelToVirtualY(e.y) : 0;

    // One event yields at most one code: a right-button change replaces a left press, and the
    // middle button replaces both.
    int code = 0;
    if (leftChanged && left) {
        s_pump.target = HitTest(vx, vy);
        code = zINPUT_MOUSE_LEFT;
    }
    if (rightChanged && right) {
        s_pump.target = HitTest(vx, vy);
        if (s_pump.target) {
            int tx, ty;
            // The grip offset keeps the view from jumping to the pointer: a view at 3000 gripped
            // at 3500 gives dragX 500, and moving the pointer to 4000 then places it at 3500.
            s_pump.target->GetPos(tx, ty);
            s_pump.dragX = vx - tx;
            s_pump.dragY = vy - ty;
            s_pump.dragging = 1;
        }
        code = zINPUT_MOUSE_RIGHT;
    } else if (rightChanged && !right) {
        s_pump.dragging = 0;
        code = zINPUT_MOUSE_RIGHT_UP;
    }
    // The middle button makes no hit test; its code goes to the target left by the latest left or
    // right press.
    if (s_pump.middleMark && s_pump.lastMiddle == 1)
        code = zINPUT_MOUSE_MIDDLE;

    zCView* target = s_pump.target;
    if (code && target) {
        // Without a target nobody gets the code, callbacks included. Unlike keys, mouse codes are
        // offered to the callbacks even while a focus view is set.
        target->RaiseToTop();
        if (!zCInputCallback::DispatchToCallbacks(code)) {
            ForgetDeletedTarget();
            target = s_pump.target;
            // A target with a handler of its own is asked alone, whatever it answers; one without
            // passes the code to its direct parent and no further.
            if (target && (target->GetKeyHandler() || target->GetInputHandler()))
                target->HandleKey(code);
            else if (target && target->GetParent())
                target->GetParent()->HandleKey(code);
        }
        // The receiver just called may have deleted the target; forgetting it here also ends the
        // drag before the move below.
        ForgetDeletedTarget();
    }
    if (s_pump.dragging && s_pump.target && e.x <= 32768)
        s_pump.target->SetPos(vx - s_pump.dragX, vy - s_pump.dragY, 0);
}

} // namespace

void zCView::PollInput()
{
    // Keys go first, so a key handler that changes the focus view also changes where this call's
    // mouse events are hit-tested.
    PumpKeys();
    for (WinMouseEvent* e = winGetMouseEvent(); e; e = winGetMouseEvent())
        PumpMouseEvent(*e);
}

void zCView::FlushKeyEvents()
{
    while (winGetKeyEvent()) {
    }
}

// ---- Modal line input -------------------------------------------------------------------------------------------------
zTEXT zCView::InputText(int maxLength, const zTEXT& initial)
{
    zTEXT text = initial;
    if (s_screen)
        s_screen->redrawCounter = 2;
    Clear();
    PrintCenteredText(text + "|");
    // Only Enter ends the loop. Each pass takes at most one event straight from the queue, without
    // the held-key filter of PumpKeys.
    for (;;) {
        winHandleMessages();
        Sleep(10);
        RenderAndPresent();
        const int event = winGetKeyEvent();
        if (!event || (event & zINPUT_RELEASE))
            continue;
        if (event == zKEY_ENTER)
            break;
        // With maxLength 3 and "ab", key 67 without Shift gives "abc", and a further letter is
        // ignored. The limit applies only to adding, so a longer initial text is not cut.
        if (event == zKEY_BACKSPACE) {
            if (!text.empty())
                text.pop_back();
        } else if (event >= zKEY_SPACE && event <= 255 && int(text.size()) < maxLength) {
            // Extended keys (above 255) have no character: they are ignored.
            text += char(zKeyToChar(event, WinKeyState[zKEY_SHIFT]));
        }
        Clear();
        PrintCenteredText(text + "|");
    }
    Clear();
    PrintCenteredText(text);
    return text;
}

// ---- The yes/no box ---------------------------------------------------------------------------------------------------
void zCView::CreateYesNoDialog()
{
    delete s_yesButton;
    delete s_noButton;
    delete s_yesNoBox;
    s_yesNoBox = new zCView(3000, 3000, 5000, 4000, zVIEW_BUFFERED);
    s_yesNoBox->SetFlags(zVIEW_DRAGGABLE | zVIEW_FOCUS);
    s_yesButton = new zCView(1000, 5000, 3000, 7000, zVIEW_BUFFERED);
    s_noButton = new zCView(5000, 5000, 7000, 7000, zVIEW_BUFFERED);
    s_yesNoBox->InsertChild(s_yesButton);
    s_yesNoBox->InsertChild(s_noButton);
    s_yesButton->SetBackgroundColor(zCImage2D::RGBToPixel(0, 100, 0));
    s_yesButton->PrintCenteredText("Ja");
    s_noButton->SetBackgroundColor(zCImage2D::RGBToPixel(255, 99, 71));
    s_noButton->PrintCenteredText("Nein");
}
