// ============================================================================
//  zMenu_Run.cpp - a menu's modal run: the frame, the open and close
//  animation of its window, its keys, its selection and its actions
// ============================================================================
#include "zMenu.h"

#include "zConfig.h"
#include "zConsole.h"
#include "zFrameClock.h"
#include "zGrafix.h"
#include "zMenu_Item.h"
#include "zParser.h"
#include "zRenderer.h"
#include "zView.h"
#include "zWorldServices.h"
#include "zoption.h"
#include "winInput.h"

#include <algorithm>
#include <cstdint>

// Runs a menu as a modal loop that returns only when the menu is left. Run opens the window
// through Enter, then repeats frames until runState is set: 0 means running, 1 back and 2 a
// choice. Enter and Escape are only recorded in runState and events; HandleSelection acts on them
// after the frame, through ExecCommand and the item's script functions, and its result decides
// between another round and Leave. ScreenInit and ScreenDone are a pair guarded by screenClosed,
// so a submenu can have its caller's window closed and the caller's next round opens it again.
void zMenuPushActive(zCMenu* menu);
void zMenuPopActive(zCMenu* menu);

int zMenuCallScript(int function)
{
    zCScriptParser* parser = zCMenu::GetParser();
    if (!parser || !function)
        return 0;
    int* result = zCScriptParser::CallScriptFunction(parser, function);
    return result ? *result : 0;
}

// ---- Run ------------------------------------------------------------------------------------------------------------
int zCMenu::Run()
{
    runState = 0;
    zMenuPushActive(this);
    Enter();
    if (runState == 0) {
        do {
            // A selection that keeps the menu open leaves runState non-zero; without this reset
            // the frame loop would be skipped. ScreenInit returns at once unless the window was
            // closed for a submenu.
            runState = 0;
            ScreenInit();
            while (runState == 0)
                HandleFrame();
        } while (!HandleSelection());
    }
    Leave();
    zMenuPopActive(this);
    // For a submenu this is the result of the caller's action: a choice gives 1 and makes the
    // caller leave too, while back gives 0 and lets the caller go on.
    return runState == 2 ? 1 : 0;
}

void zCMenu::Enter()
{
    if (enterHook)
        enterHook();
    if (zmusic)
        zmusic->PlayThemeByScript(block.musicThemeName.Get());
    ScreenInit();
}

void zCMenu::Leave()
{
    ScreenDone();
    if (leaveHook)
        leaveHook();
}

void zCMenu::RenderScreen()
{
    if (zCView::s_screen)
        zCView::s_screen->redrawCounter = 1;
    if (zrenderer) {
        zTRGBA black = {0, 0, 0, 0};
        zrenderer->Vid_Clear(black);
    }
    zCView::RenderAndPresent();
    if (zsound)
        zsound->DoSoundUpdate();
}

void zCMenu::Render()
{
    // A hook replaces the whole of RenderScreen, the sound update included.
    if (renderHook)
        renderHook();
    else
        RenderScreen();
}

// The timer counts frames, not keys: the frame time is added once per frame,
// so the timer event comes while nobody touches a key. Its event function runs
// at once; a non-zero result leaves the menu as a back action does.
void zCMenu::HandleFrame()
{
    winHandleMessages();
    Render();
    zCView::PollInput();
    if (block.timerInterval <= 0)
        return;
    // The fraction of each frame time is dropped. With interval 100 and frames of 16.7 the timer
    // grows by 16, fires at 112 in the seventh frame and starts again from 0.
    timer += int(zframeClock.frameTimeFloat);
    if (timer <= block.timerInterval)
        return;
    timer = 0;
    events[4] = 1;
    zCMenuItem* item = GetCurrentItem();
    // The function is called first; the test of runState after it keeps an Enter or Escape taken
    // in this same frame from being overwritten.
    if (item && zMenuCallScript(item->GetEventFunction(4)) && runState == 0)
        runState = 1;
    // Cleared so that a later selection does not call the timer function again.
    events[4] = 0;
}

// ---- The window ---------------------------------------------------------------------------------------------------------
void zCMenu::ApplyWindowOpening()
{
    if (!window)
        return;
    // Truncated like an int cast, but script values of any size stay in range.
    auto toInt = [](float v) { return v == v ? int(std::clamp(v, -2.0e9f, 2.0e9f)) : 0; };
    // The size grows from the scaled to the full window: width 4000, scale 0.5 and fraction 0.4
    // give 2000 + 2000 * 0.4 = 2800, while alpha 200 gives 80.
    const float s = block.openScale, f = openFraction;
    const float w = float(block.windowWidth), h = float(block.windowHeight);
    window->SetAlpha(toInt(float(block.windowAlpha) * f));
    window->SetSize(toInt(w * s + (w - w * s) * f), toInt(h * s + (h - h * s) * f));
}

void zCMenu::ScreenInit()
{
    if (!screenClosed)
        return;
    screenClosed = 0;
    zconfig.ChangeDir(zDIR_TEX_DESKTOP);
    // Input left from before the menu opened is dropped, so an old key press cannot act on it.
    winClearCharQueue();
    zCView::FlushKeyEvents();
    // Script values of any size: the far corner is taken in 64 bits and clamped.
    auto farEdge = [](int from, int size) {
        return int(std::clamp<int64_t>(int64_t(from) + size, INT32_MIN, INT32_MAX));
    };
    window = new zCViewWindow(block.windowX, block.windowY, farEdge(block.windowX, block.windowWidth),
                              farEdge(block.windowY, block.windowHeight), zVIEW_BUFFERED);
    if (zCView::s_screen)
        zCView::s_screen->InsertChild(window);
    if (!block.backgroundPicture.Get().empty()) {
        window->LoadBackgroundByName(block.backgroundPicture.Get());
    } else {
        window->SetBackgroundColor(zgfxColors[zGFX_BLACK]);
        window->SetTransparentColor(0);
    }
    window->SetInputHandler(this);
    window->SetFlags(zVIEW_KEYED);
    window->SetAlpha(block.windowAlpha);
    for (zCMenuItem* item : items)
        item->InsertInWindow(window);
    for (zCMenuItem* item : items)
        item->BeginOpen();
    if (zCMenuItem* current = GetCurrentItem())
        current->SetActive(1);
    for (;;) {
        winHandleMessages();
        // Five frames take the fraction from 0 to 1, but the loop also waits until the items are
        // open; with no items all_of is true and only the window counts. Keys are already polled
        // meanwhile.
        openFraction = std::min(openFraction + 0.2f, 1.0f);
        ApplyWindowOpening();
        Render();
        zCView::PollInput();
        const bool itemsOpen = std::all_of(items.begin(), items.end(), [](zCMenuItem* i) { return i->IsOpened(); });
        if (itemsOpen && openFraction >= 1.0f)
            break;
    }
}

void zCMenu::ScreenDone()
{
    if (screenClosed)
        return;
    screenClosed = 1;
    for (zCMenuItem* item : items)
        item->BeginClose();
    for (;;) {
        winHandleMessages();
        openFraction = std::max(openFraction - 0.2f, 0.0f);
        ApplyWindowOpening();
        // The items decide when closing ends, not openFraction; a menu without items ends on the
        // first pass.
        if (items.empty() || std::all_of(items.begin(), items.end(), [](zCMenuItem* i) { return i->IsClosed(); }))
            break;
        Render();
        zCView::PollInput();
    }
    if (window) {
        // The items outlive the window and are inserted again by the next ScreenInit, so they are
        // taken out before the window is deleted.
        window->SetInputHandler(nullptr);
        for (zCMenuItem* item : items)
            item->RemoveFromWindow();
        delete window;
        window = nullptr;
    }
    zCView::FlushKeyEvents();
    winFlushKeys();
}

// ---- Keys ------------------------------------------------------------------------------------------------------------------
void zCMenu::Play(zCSoundFX* sound)
{
    if (zsound && sound)
        zsound->PlaySound(sound, 0);
}

int zCMenu::HandleEvent(int key)
{
    switch (key) {
    case zKEY_ENTER:
        Play(s_selectSound);
        events[1] = 1;
        runState = 2;
        return 1;
    case zKEY_ESCAPE:
        events[3] = 1;
        runState = 1;
        return 1;
    case zKEY_UP:
        PreviousItem();
        Play(s_browseSound);
        events[7] = 1;
        return 1;
    case zKEY_DOWN:
        NextItem();
        Play(s_browseSound);
        events[8] = 1;
        return 1;
    case zKEY_LEFT:
    case zKEY_RIGHT: {
        zCMenuItem* item = GetCurrentItem();
        // If the current item is no slider, the one after it is tried, so a selected label can
        // drive the slider that follows it. The type check below is what makes the cast valid.
        if (!item || item->GetType() != zMENU_ITEM_SLIDER)
            item = GetItem(currentItem + 1);
        if (item && item->GetType() == zMENU_ITEM_SLIDER) {
            zCMenuItemSlider* slider = static_cast<zCMenuItemSlider*>(item);
            if (key == zKEY_LEFT)
                slider->StepDown();
            else
                slider->StepUp();
        }
        return 0;
    }
    default:
        return 0;
    }
}

// ---- Selection -------------------------------------------------------------------------------------------------------------
void zCMenu::CallEventFunctions(int& result)
{
    zCMenuItem* item = GetCurrentItem();
    if (!item)
        return;
    // Flags are served in index order, not in the order of the keys: after Down and then Enter,
    // function 1 runs before function 8. The result is only raised here, so an earlier 1 stays.
    for (int i = 1; i <= 8; ++i)
        if (events[i] && item->GetEventFunction(i) && zMenuCallScript(item->GetEventFunction(i)))
            result = 1;
}

int zCMenu::HandleSelection()
{
    if (runState == 0)
        return 0;
    if (runState == 1)
        return 1;
    OnSelection();
    zCMenuItem* item = GetCurrentItem();
    if (!item)
        return 0;
    int result = 0;
    // Up to five actions run, the first 0 ending the list; a non-zero result does not stop the
    // ones after it.
    for (int i = 0; i < 5 && item->GetSelectAction(i); ++i)
        if (ExecCommand(item->GetSelectAction(i), item->GetSelectActionParam(i), nullptr))
            result = 1;
    if (runState == 1)
        Play(s_escSound);
    CallEventFunctions(result);
    ClearEvents();
    // Makes the menu the window's key handler again after the actions; window is null here if it
    // was closed for a submenu.
    if (window)
        window->SetInputHandler(this);
    return result;
}

int zCMenu::ExecCommand(int action, const zTEXT& parameter, zCMenuItem* item)
{
    if (!item)
        item = GetCurrentItem();
    switch (action) {
    case 1:
        runState = 1;
        return 1;
    case 2: {
        zCMenu* sub = Create(parameter);
        if (sub == this)
            return 0;                       // a menu never runs inside itself
        // The caller's window goes before the submenu opens its own; if the submenu returns 0, Run
        // can open it again on the next round.
        if (sub->block.menuFlags & zMENU_FLAG_CLOSE_CALLER)
            ScreenDone();
        const int result = sub->Run();
        delete sub;
        return result;
    }
    case 3: {
        zCMenuItem* started = zCMenuItem::Create(parameter);
        if (!started)
            return 0;
        int result;
        // An item already in a window runs where it stands. Any other is inserted just for its
        // run, and the event functions are called before it is taken out again.
        if (started->IsInWindow() && started->GetParent()) {
            result = started->Run();
            events[2] = started->GetChanged();
        } else {
            started->InsertInWindow(window);
            result = started->Run();
            events[2] = started->GetChanged();
            CallEventFunctions(result);
            started->RemoveFromWindow();
        }
        started->Release();
        return result;
    }
    case 4:
        // The action itself is not carried out here: its parameter is stored under MENU_ACTION and
        // the result 1 ends the menu.
        if (zoptions)
            zoptions->SetString("MENU_ACTION", parameter);
        return 1;
    case 5: {
        // Parts split at "|", each evaluated upper-cased, until the first empty one.
        size_t start = 0;
        for (;;) {
            const size_t bar = parameter.find('|', start);
            zTEXT part(parameter.substr(start, bar == zTEXT::npos ? zTEXT::npos : bar - start));
            if (part.empty())
                break;
            part.ToUpper();
            zcon.Evaluate(part);
            if (bar == zTEXT::npos)
                break;
            start = bar + 1;
        }
        return 1;
    }
    case 6:
        if (zsound)
            if (zCSoundFX* sound = zsound->LoadSoundFXByIdentifier(parameter)) {
                zsound->PlaySound(sound, 0);
                sound->Release();
            }
        return 1;
    case 7:
        if (world && item)
            item->ShowEffect(parameter);
        return 1;
    case 8:
        return HandleCustomAction(parameter);
    default:
        return 1;
    }
}
