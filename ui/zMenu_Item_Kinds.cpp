// ============================================================================
//  zMenu_Item_Kinds.cpp - the items that edit options: slider, text input
//  and list box
// ============================================================================
#include "zMenu_Item.h"

#include "zConfig.h"
#include "zError.h"
#include "zGrafix.h"
#include "zMenu.h"
#include "zParser.h"
#include "zRenderer.h"
#include "zoption.h"
#include "winInput.h"

#include <algorithm>

namespace {

// One pass of an item's own input loop: pump, draw the item and the running
// menu, take one key (0 when none).
int ItemLoopKey(zCMenuItem* item)
{
    winHandleMessages();
    item->Draw();
    if (zCMenu* menu = zCMenu::GetActive())
        menu->Render();
    return winGetKeyEvent();
}

} // namespace

// ---- Slider ------------------------------------------------------------------------------------------------------
zCMenuItemSlider::zCMenuItemSlider()
{
    SetFlags(zVIEW_CENTER_LINES);
    SetFontColor(zgfxColors[zGFX_WHITE]);
}

zCMenuItemSlider::~zCMenuItemSlider()
{
    zCMenuItemSlider::RemoveFromWindow();
}

// Takes the start value from the named option and writes it back even after a failed read, so the
// option then holds a float. Without an option name nothing is read or stored.
void zCMenuItemSlider::SetByScript(const zTEXT& itemName)
{
    zCMenuItem::SetByScript(itemName);
    const zTEXT& option = block.optionName.Get();
    if (!option.empty() && zoptions) {
        if (!zoptions->GetFloat(option, value, value))
            zLOG::Report(zERR_WARN, 8000, "C: zmenu_item.cpp(zCMenuItemSlider::SetByScript): option " + option +
                                              " holds no float");
        zoptions->SetFloat(option, value);
    }
    // The first user float is the number of steps over the full width: width 1000 and 10 give 100
    // units per key press. Without it a step is a hundredth of the width.
    step = block.userFloats[0] != 0.0f ? int(float(block.width) / block.userFloats[0]) : block.width / 100;
}

void zCMenuItemSlider::InsertInWindow(zCView* window)
{
    zCMenuItem::InsertInWindow(window);
    if (!window)
        return;
    handleWidth = block.userFloats[1] != 0.0f ? int(block.userFloats[1]) : block.width / 20;
    delete handle;                          // the handle of the previous insertion
    handle = new zCViewWindow(block.posX, block.posY + 2, block.posX + handleWidth, block.posY + block.height - 2,
                              zVIEW_BUFFERED);
    window->InsertChild(handle);
    handle->ClearFlags(zVIEW_CENTER_LINES);
    handle->SetFlags(0x13);
    zconfig.ChangeDir(zDIR_TEX_DESKTOP);
    if (!block.userTexts[0].Get().empty())
        handle->LoadBackgroundByName(block.userTexts[0].Get());
    else
        handle->SetBackgroundColor(zgfxColors[zGFX_RED]);
    handle->SetAlpha(254);
    handle->SetAlphaFunc(zRND_ALPHA_FUNC_ADD);
    // The handle was created at the left edge; this moves it to where the stored value belongs.
    SetValue(value);
}

// Setting the pointer to null after the delete lets the destructor call this again after a normal
// removal without touching the handle twice.
void zCMenuItemSlider::RemoveFromWindow()
{
    if (handle) {
        if (handle->GetParent() && handle->IsOpen())
            handle->GetParent()->RemoveChild(handle);
        delete handle;
        handle = nullptr;
    }
    zCMenuItem::RemoveFromWindow();
}

// Values from 0 to 1 spread over the width minus the handle's own width: with width 1000, handle
// 50 and v 0.5 the handle sits 475 units from the left. v is not clamped, and SetPos, called
// without force, moves the handle only while it has zVIEW_DRAGGABLE.
void zCMenuItemSlider::SetValue(float v)
{
    value = v;
    if (handle)
        handle->SetPos(targetScreenX + int(float(block.width - handleWidth) * v), targetScreenY + 2, 0);
}

// The inverse of SetValue: 475 units over a span of 950 give 0.5. The handle must exist, which the
// callers check; one as wide as the item leaves no span and gives 0.
float zCMenuItemSlider::ValueFromHandle() const
{
    int x, y;
    handle->GetPos(x, y);
    const int span = block.width - handleWidth;
    return span > 0 ? float(x - targetScreenX) / float(span) : 0.0f;
}

void zCMenuItemSlider::WriteOption(float before)
{
    if (value != before && zoptions && !block.optionName.Get().empty())
        zoptions->SetFloat(block.optionName.Get(), value);
}

// The handle is moved first and the value read back from it, so the two cannot disagree. With step
// 100 and a span of 950, a press at 900 stops at 950 and gives the value 1.
void zCMenuItemSlider::Step(int delta)
{
    if (!handle)
        return;
    const float before = value;
    int x, y;
    handle->GetPos(x, y);
    const int left = targetScreenX, right = targetScreenX + block.width - handleWidth;
    // std::clamp needs an upper bound not below the lower one, and a handle wider than the item
    // would put right before left.
    handle->SetPos(std::clamp(x + delta, left, std::max(left, right)), y, 0);
    value = ValueFromHandle();
    WriteOption(before);
}

void zCMenuItemSlider::StepDown() { Step(-step); }
void zCMenuItemSlider::StepUp() { Step(step); }

int zCMenuItemSlider::Run()
{
    Enter();
    SetActive(1);
    SetInputHandler(this);
    const float start = value;
    for (;;) {
        const int key = ItemLoopKey(this);
        if (key == zKEY_LEFT)
            StepDown();
        else if (key == zKEY_RIGHT)
            StepUp();
        // The value is read back on each pass, not only after a key, so a handle moved in another
        // way counts too. If a key brings the value back to its start, nothing is written here, as
        // Step has already stored it.
        if (handle) {
            value = ValueFromHandle();
            WriteOption(start);
        }
        if (key == zKEY_ENTER)
            break;
    }
    SetActive(0);
    SetInputHandler(nullptr);
    Leave();
    return 0;
}

void zCMenuItemSlider::UpdateAnimation()
{
    zCMenuItem::UpdateAnimation();
    if (handle)
        handle->SetAlpha(int(float(block.alpha) * openFraction));
}

// ---- Text input ----------------------------------------------------------------------------------------------------
zCMenuItemInput::zCMenuItemInput()
{
    SetName("MENU_ITEM_INPUT");
}

zCMenuItemInput::~zCMenuItemInput()
{
    SetInputHandler(nullptr);
}

void zCMenuItemInput::SetByScript(const zTEXT& itemName)
{
    zCMenuItem::SetByScript(itemName);
    zTEXT text;
    if (KeepStringOption(text))
        SetText(text, -1, 0);
}

int zCMenuItemInput::Run()
{
    SetActive(1);
    SetInputHandler(this);
    Enter();
    const zTEXT before = GetText();
    const zTEXT after = Input(80, before);
    changed = after != before;
    if (changed) {
        if (zoptions && !block.optionName.Get().empty())
            zoptions->SetString(block.optionName.Get(), after);
        SetText(after, -1, 0);
    }
    Leave();
    SetActive(0);
    SetInputHandler(nullptr);
    return 0;
}

// ---- List box --------------------------------------------------------------------------------------------------------
zCListBox::zCListBox() = default;

zCListBox::~zCListBox()
{
    zCListBox::RemoveFromWindow();
}

void zCListBox::SetByScript(const zTEXT& itemName)
{
    zCMenuItem::SetByScript(itemName);
    zTEXT text;
    if (KeepStringOption(text))
        zoptions->GetInt(block.optionName.Get() + "_OPTION", chosen, 0);
}

// Counts the bars, so each choice has to end with one: "low|mid|high|" gives 3, and without the
// last bar it gives 2.
int zCListBox::GetLineCount()
{
    const zTEXT text = GetText();
    return int(std::count(text.begin(), text.end(), '|'));
}

// Skips i bars and returns the text up to the next one: for "low|mid|high|" and i = 1 the part
// starts at 4, ends before 7 and is "mid". An index past the end gives an empty text.
zTEXT zCListBox::GetLine(int i)
{
    const zTEXT text = GetText();
    size_t start = 0;
    for (int n = 0; n < i; ++n) {
        const size_t bar = text.find('|', start);
        if (bar == zTEXT::npos)
            return zTEXT();
        start = bar + 1;
    }
    const size_t end = text.find('|', start);
    return end == zTEXT::npos ? zTEXT() : zTEXT(text.substr(start, end - start));
}

void zCListBox::InsertInWindow(zCView* window)
{
    // Redraw does nothing while this is 0, so text set during insertion or by the script below
    // does not draw a half-built list; one Redraw follows at the end.
    redrawOnInsert = 0;
    zCMenuItem::InsertInWindow(window);
    if (!window)
        return;
    delete selectionBar;
    selectionBar = new zCViewWindow(0, 0, zVIEW_VIRTUAL - 1, GetFontHeight(), zVIEW_BUFFERED);
    InsertChild(selectionBar);
    selectionBar->ClearFlags(zVIEW_CENTER_LINES);
    selectionBar->SetFlags(0x13);
    selectionBar->SetBackgroundColor(zCImage2D::RGBToPixel(255, 128, 0));
    selectionBar->SetAlpha(100);
    selectionBar->SetAlphaFunc(zRND_ALPHA_FUNC_ADD);
    zMenuCallScript(block.eventFunctions[6]);
    redrawOnInsert = 1;
    Redraw();
}

void zCListBox::RemoveFromWindow()
{
    if (selectionBar) {
        if (selectionBar->IsOpen())
            RemoveChild(selectionBar);
        delete selectionBar;
        selectionBar = nullptr;
    }
    zCMenuItem::RemoveFromWindow();
}

// SetSize measures in the parent's units, so the line height is taken from the window with the
// item's font lent to it. The window's own font has to be put back before anything else prints
// there.
void zCListBox::FitHeight()
{
    zCView* window = parentWindow ? parentWindow : GetParent();
    if (!window)
        return;
    zCBitmapFont* windowFont = window->GetFont();
    window->SetFont(GetFont());
    const int h = GetLineCount() * window->GetFontHeight();
    window->SetFont(windowFont);
    SetSize(block.width, h);
}

void zCListBox::Redraw()
{
    if (!redrawOnInsert)
        return;
    // Resizing and the black fill can both wipe the view's content, so the text is printed after
    // them.
    FitHeight();
    SetBackgroundColor(zgfxColors[zGFX_BLACK]);
    zCView::Clear();
    DrawText();
    Draw();
}

void zCListBox::DrawText()
{
    const zTEXT text = GetText();
    const int fh = GetFontHeight();
    size_t start = 0;
    for (int n = 1;; ++n) {
        const size_t bar = text.find('|', start);
        const zTEXT part(text.substr(start, bar == zTEXT::npos ? zTEXT::npos : bar - start));
        // An empty part ends the list, whether it follows the last bar or stands between two bars:
        // "a||b|" draws only a.
        if (part.empty())
            break;
        if (block.itemFlags & zMENU_ITEM_CENTERED)
            PrintCenteredXText((n - 1) * fh, part);
        else
            PrintText(block.textX, (n - 1) * fh, part);
        if (bar == zTEXT::npos)
            break;
        start = bar + 1;
    }
}

void zCListBox::SetText(const zTEXT& text, int line, int)
{
    zCMenuItem::SetText(text, line, 0);
    Redraw();
}

// A list without choices has nothing to choose: it returns at once.
int zCListBox::Run()
{
    const int count = GetLineCount();
    if (count <= 0)
        return 0;
    Enter();
    SetActive(1);
    // Taken before the clamp, so a stored index that is out of range, say 7 in a list of 3,
    // becomes 2 and counts as a change to be saved.
    const int before = chosen;
    chosen = std::clamp(chosen, 0, count - 1);
    int x1, y1, x2, y2;
    GetScreenRect(x1, y1, x2, y2);
    lineHeight = (y2 - y1) / count;
    for (;;) {
        const int key = ItemLoopKey(this);
        if (key == zKEY_UP)
            chosen = chosen == 0 ? count - 1 : chosen - 1;
        else if (key == zKEY_DOWN)
            chosen = chosen == count - 1 ? 0 : chosen + 1;
        if (selectionBar)
            selectionBar->SetPos(targetScreenX, targetScreenY + chosen * lineHeight, 0);
        if (key == zKEY_ENTER)
            break;
    }
    // Text and index are saved as a pair, as SetByScript reads the index back from the "_OPTION"
    // entry. Nothing is stored before Enter.
    if (chosen != before && zoptions && !block.optionName.Get().empty()) {
        zoptions->SetString(block.optionName.Get(), GetLine(chosen));
        zoptions->SetInt(block.optionName.Get() + "_OPTION", chosen);
    }
    SetActive(0);
    Leave();
    return 0;
}
