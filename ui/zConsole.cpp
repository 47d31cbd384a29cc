// ============================================================================
//  zConsole.cpp - console entries, evaluation, key handling, word-by-word
//  completion, showing, hiding and drawing
// ============================================================================
#include "zConsole.h"

#include "zGrafix.h"
#include "zInput.h"
#include "zParser.h"
#include "zScriptBlock.h"
#include "zView.h"
#include "winInput.h"

#include <algorithm>
#include <string_view>

// Runs text consoles that sit in one linked list and share a single focus pointer, through which a
// static key handler passes each accepted key to one console. Typed letters build an input line
// that may be completed word by word from the registered entries; Enter offers the line first to
// the variable assignment code and then to the evaluators in the order they were added. Showing
// creates or reattaches the view, takes the focus and redraws, while hiding detaches the view and
// hands the focus to another visible console. Entries and evaluators outlast a hidden or deleted
// view, so a console can be shown again with its contents.
zCCommandConsole* zCCommandConsole::s_focused = nullptr;
zCCommandConsole* zCCommandConsole::s_list = nullptr;
zCCommandConsole zcon;

namespace {

// Word n (from 1) of a blank-separated text, or an empty view when there is none.
std::string_view Word(std::string_view text, int n)
{
    size_t pos = 0;
    for (int i = 1;; ++i) {
        // Each round skips blanks, then measures one word. For "SET TIME" and n = 2, the first
        // round ends at 3, the second finds a start at 4 and an end at 8, and returns "TIME". The
        // view points into the caller's text and must not outlive it.
        pos = text.find_first_not_of(' ', pos);
        if (pos == std::string_view::npos)
            return {};
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos)
            end = text.size();
        if (i == n)
            return text.substr(pos, end - pos);
        pos = end;
    }
}

// Words 1..n of both texts are equal (and present in both).
bool SameLeadingWords(std::string_view a, std::string_view b, int n)
{
    for (int i = 1; i <= n; ++i) {
        std::string_view wa = Word(a, i);
        if (wa.empty() || wa != Word(b, i))
            return false;
    }
    return true;
}

zTEXT Lower(std::string_view w)
{
    zTEXT t(w);
    t.ToLower();
    return t;
}

} // namespace

// ---- Construction ------------------------------------------------------------------------------------------------
zCCommandConsole::zCCommandConsole()
{
    Link();
}

// The height stays 0 here because Show works it out from the number of entries when it creates the
// view.
zCCommandConsole::zCCommandConsole(int x, int y, const zTEXT& titleText)
    : title(titleText), px(x), py(y), width(4000), height(0), autoSize(1)
{
    Link();
}

zCCommandConsole::~zCCommandConsole()
{
    Reset();
    // Without this the list would keep a pointer to a destroyed console, and the next walk through
    // it in Hide or ReleaseViews would follow it.
    Unlink();
}

void zCCommandConsole::Reset()
{
    Hide();
    // Hide returns early for a console that is not visible, yet SetFocus may have been called on
    // it without an open view, so the focus has to be dropped separately.
    if (s_focused == this)
        s_focused = nullptr;
    delete view;
    view = nullptr;
    while (firstEntry) {
        zCConsoleEntry* next = firstEntry->next;
        delete firstEntry;
        firstEntry = next;
    }
    lastEntry = nullptr;
    // Clearing editMode makes Evaluate stop looking for assignments until a variable is registered
    // again. Title, position, size and parser are kept.
    entryCount = evalCount = editMode = scrollOffset = rowsShown = 0;
    input.clear();
    reply.clear();
    lastCommand.clear();
    changedFunc = nullptr;
}

// The views' fonts and screen go when the engine shuts down, while the
// consoles (zcon among them) live on with their lines and evaluators: a view
// kept over that would print with a freed font in the next engine's run.
void zCCommandConsole::ReleaseViews()
{
    for (zCCommandConsole* c = s_list; c; c = c->nextConsole) {
        // Hiding may pass the focus to another visible console. That one has to be further down
        // the list, since those before it have already lost their views, so the loop reaches it as
        // well and no console ends up with the focus.
        c->Hide();
        if (s_focused == c)
            s_focused = nullptr;
        delete c->view;
        c->view = nullptr;
    }
}

void zCCommandConsole::Link()
{
    nextConsole = s_list;
    s_list = this;
}

void zCCommandConsole::Unlink()
{
    // Walking the links themselves rather than the consoles lets the head of the list be removed
    // in the same way as any other element.
    for (zCCommandConsole** at = &s_list; *at; at = &(*at)->nextConsole)
        if (*at == this) {
            *at = nextConsole;
            break;
        }
}

void zCCommandConsole::SetDimension(int w, int h)
{
    // Show reads these values only while creating a view, so a view that already exists keeps its
    // size.
    width = w;
    height = h;
    autoSize = 0;
}

// ---- Entries ---------------------------------------------------------------------------------------------------------
void zCCommandConsole::Append(const zTEXT& name, const zTEXT& help, int kind, void* address)
{
    // Names are stored in upper case because FindEntry compares exactly and AutoComplete matches
    // against an upper-cased copy of the line.
    zTEXT upper = name;
    upper.ToUpper();
    zCConsoleEntry* e = new zCConsoleEntry{help, upper, kind, address, nullptr};
    if (lastEntry)
        lastEntry->next = e;
    else
        firstEntry = e;
    lastEntry = e;
    ++entryCount;
}

void zCCommandConsole::Register(const zTEXT& command, const zTEXT& help)
{
    // Kind 0 can never equal a word number, which starts at 1, so such a command is completed from
    // its own words only.
    Append(command, help, 0, nullptr);
}

void zCCommandConsole::RegisterSymbolCommand(const zTEXT& command, const zTEXT& help, int wordNumber)
{
    // The kind carries the word number. With a command "INSERT" and number 2, typing "insert wo"
    // makes AutoComplete ask the parser to complete "WO" as an instance name.
    Append(command, help, wordNumber, nullptr);
}

void zCCommandConsole::AddEvalFunc(zTConsoleEvalFunc func)
{
    if (evalCount < zCON_MAX_EVAL)
        evalFuncs[evalCount++] = func;
}

zCConsoleEntry* zCCommandConsole::FindEntry(const zTEXT& name) const
{
    for (zCConsoleEntry* e = firstEntry; e; e = e->next)
        if (e->name == name)
            return e;
    return nullptr;
}

// ---- Evaluation ------------------------------------------------------------------------------------------------------
int zCCommandConsole::Evaluate(const zTEXT& line)
{
    reply.clear();
    if (line.empty())
        return 0;
    // Assignments come before the evaluators, so a line that counts as one is never offered to
    // them, even if SetVariable ends up storing nothing.
    if (editMode && IsAssignment(line)) {
        SetVariable(line);
        return 1;
    }
    for (int i = 0; i < evalCount; ++i) {
        // The reply is emptied before each evaluator so that text left by one that declined does
        // not mix with the answer of the next.
        reply.clear();
        if (evalFuncs[i](line, reply))
            break;
    }
    // Only fixed-size consoles print the reply as running text; an auto-sized one has a reply row
    // of its own, which Redraw fills.
    if (!reply.empty() && !autoSize && view) {
        view->SetFontColor(zgfxColors[zGFX_YELLOW]);
        view->PrintWindowText(reply + "\n");
        view->SetFontColor(zgfxColors[zGFX_WHITE]);
    }
    return 1;
}

// ---- Keys ------------------------------------------------------------------------------------------------------------
int zCCommandConsole::HandleKeyEvent(int key)
{
    if (!s_focused)
        return 0;
    // Keys pressed together with Ctrl or Alt are reported as unhandled, so they do not end up as
    // text in the input line.
    if (WinKeyState[zKEY_CTRL] || WinKeyState[zKEY_ALT] || WinKeyState[zKEY_RCTRL] || WinKeyState[zKEY_RALT])
        return 0;
    const bool handled = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == zKEY_PERIOD ||
                         key == zKEY_MINUS || key == zKEY_BACKSPACE || key == zKEY_ENTER || key == zKEY_ESCAPE ||
                         key == zKEY_SPACE || key == zKEY_F2 || key == zKEY_OEM_BACKSLASH || key == zKEY_PGUP ||
                         key == zKEY_PGDN || key == zKEY_INSERT || key == zKEY_DELETE;
    if (!handled)
        return 0;
    s_focused->ProcessKey(key);
    return 1;
}

// `key` is the virtual key: the close keys are told apart before letters are
// mapped, so the Q key (whose small letter has the code of F2) types a "q".
void zCCommandConsole::ProcessKey(int key)
{
    switch (key) {
    case zKEY_ESCAPE:
    case zKEY_F2:
    case zKEY_OEM_BACKSLASH:
        Hide();
        // The callback lasts for one showing only: after closing by key it must be set again
        // before the console is next used.
        changedFunc = nullptr;
        return;
    // Completion is not run after erasing, or a word just shortened from "set " to "set" would be
    // completed straight back.
    case zKEY_BACKSPACE:
        if (!input.empty())
            input.pop_back();
        break;
    case zKEY_ENTER:
        // Entry names are upper case, so the line must be too before it is looked up. As a result,
        // string values typed here are stored in upper case.
        input.ToUpper();
        if (Evaluate(input)) {
            // The variable rows still show the old values at this point, and the input line drawn
            // at the end does not cover them.
            if (editMode)
                Redraw();
            if (!input.empty())
                lastCommand = input;
            input.clear();
        }
        break;
    case zKEY_PGUP:
    case zKEY_PGDN:
        Scroll(key == zKEY_PGUP ? -1 : 1);
        Redraw();
        break;
    case zKEY_INSERT:
        input = lastCommand;
        input.ToLower();
        break;
    case zKEY_DELETE:
        input.clear();
        break;
    default:
        // A blank is refused on an empty line, so typed text cannot start with one.
        if (key == zKEY_SPACE && input.empty())
            break;
        input += char(zKeyToChar(key, WinKeyState[zKEY_SHIFT]));
        if (autoCompletion)
            AutoComplete(input);
        break;
    }
    DrawInputLine();
}

// ---- Completion ----------------------------------------------------------------------------------------------------------
void zCCommandConsole::AutoComplete(zTEXT& line)
{
    zTEXT upper = line;
    upper.ToUpper();
    zTEXT prefix;
    int completed = 0;
    // Each round settles one word and adds it to the prefix. With "SET TIME" and "SET TEXT"
    // registered, "s" becomes "set "; "set t" fits both second words and stays as typed; "set ti"
    // becomes "set time ". In edit mode a variable HP turns "h" into "hp = ".
    for (int i = 1;; ++i) {
        const std::string_view word = Word(upper, i);
        if (word.empty()) {
            if (completed)
                line = editMode ? prefix + "= " : prefix;
            return;
        }
        std::string_view candidate;
        bool ambiguous = false;
        for (const zCConsoleEntry* e = firstEntry; e; e = e->next) {
            // From the second word on, only entries whose earlier words equal the typed ones
            // count, so earlier words must already be complete.
            if (i > 1 && !SameLeadingWords(upper, e->name, i - 1))
                continue;
            if (!editMode && parser && !e->address && e->kind == i) {
                zTEXT name(word);
                if (parser->CompleteInstanceName(name)) {
                    line = prefix + Lower(name) + " ";
                    return;
                }
            }
            const std::string_view theirs = Word(e->name, i);
            if (theirs.size() < word.size() || theirs.compare(0, word.size(), word) != 0)
                continue;
            if (candidate.empty())
                candidate = theirs;
            else if (candidate != theirs)
                ambiguous = true;
        }
        if (candidate.empty() || ambiguous)
            return;                         // the line stays as typed
        prefix += Lower(candidate) + " ";
        completed = 1;
    }
}

// ---- Showing and hiding ----------------------------------------------------------------------------------------------------
void zCCommandConsole::Show()
{
    scrollOffset = 0;
    rowsShown = entryCount;
    zCView* screen = zCView::s_screen;
    if (!view && screen) {
        // The minimum of 1 keeps the division below from failing on a zero font height.
        const int h = std::max(screen->GetFontHeight(), 1);
        if (autoSize) {
            // Three rows are set aside for the title, the reply and the input line. With a font
            // height of 256, at most 8192 / 256 - 3 = 29 entries fit; ten entries give a height of
            // 256 * 13 = 3328.
            rowsShown = std::min(rowsShown, std::max(8192 / h - 3, 0));
            height = h * (rowsShown + 3);
        } else {
            if (width < 0)
                width = 4000;
            if (height < 0)
                height = 2000;
        }
        view = new zCView(px, py, px + width, py + height, zVIEW_BUFFERED);
        screen->InsertChild(view);
        view->SetAlpha(150);
        view->ClearFlags(zVIEW_CENTER_LINES);
    } else if (view && !view->IsOpen() && screen) {
        screen->AddChild(view);
    }
    SetFocus();
    if (view)
        view->SetTextWindow(0, 0, zVIEW_VIRTUAL - 1, zVIEW_VIRTUAL - 1 - view->GetFontHeight());
    Redraw();
}

void zCCommandConsole::Hide()
{
    if (!IsVisible())
        return;
    s_focused = nullptr;
    if (zCView* p = view->GetParent())
        p->RemoveChild(view);
    view->SetKeyHandler(nullptr);
    zCCommandConsole* next = nullptr;
    // The list runs from newest to oldest, so the most recently created console that is still
    // visible takes over the focus.
    for (zCCommandConsole* c = s_list; c && !next; c = c->nextConsole)
        if (c != this && c->IsVisible())
            next = c;
    if (!next && &zcon != this && zcon.IsVisible())
        next = &zcon;
    if (next) {
        next->SetFocus();
        next->Redraw();
    }
}

void zCCommandConsole::Toggle()
{
    if (IsVisible())
        Hide();
    else
        Show();
}

int zCCommandConsole::IsVisible() const
{
    return view && view->IsOpen();
}

void zCCommandConsole::SetFocus()
{
    // The previous console's view must give up the key handler before the focus pointer moves,
    // because afterwards there is no way to tell which view held it.
    if (s_focused && s_focused->view)
        s_focused->view->SetKeyHandler(nullptr);
    s_focused = this;
    if (view)
        view->SetKeyHandler(HandleKeyEvent);
}

void zCCommandConsole::Scroll(int delta)
{
    // The outer maximum also catches a negative limit when everything fits. With 40 entries and 29
    // rows the offset runs from 0 to 11, moving one entry per key press.
    scrollOffset = std::max(0, std::min(scrollOffset + delta, entryCount - rowsShown));
}

// ---- Drawing ------------------------------------------------------------------------------------------------------------
zTEXT zCCommandConsole::ValueText(const zCConsoleEntry& e) const
{
    switch (e.kind) {
    case zCON_TYPE_INT: return zTEXT(*static_cast<const int*>(e.address));
    case zCON_TYPE_FLOAT: return zTEXT(*static_cast<const float*>(e.address), 9);
    case zCON_TYPE_STRING: return *static_cast<const zTEXT*>(e.address);
    case zCON_TYPE_STRINGP: {
        // The address leads to a pointer, not to the text itself, hence the second step and the
        // null test.
        const zTEXT* p = *static_cast<zTEXT* const*>(e.address);
        return p ? *p : zTEXT();
    }
    case zCON_TYPE_STRINGSLOT: return static_cast<const zSTRINGSLOT*>(e.address)->Get();
    case zCON_TYPE_STRINGPSLOT: {
        const zTEXT* p = static_cast<const zSTRINGPSLOT*>(e.address)->Get();
        return p ? *p : zTEXT();
    }
    default: return zTEXT();
    }
}

void zCCommandConsole::Redraw()
{
    if (!firstEntry || !view)
        return;
    view->Clear();
    const int fh = view->GetFontHeight();
    int y = 0;
    if (!title.empty()) {
        view->FillRect(0, 0, zVIEW_VIRTUAL - 1, fh, zgfxColors[zGFX_BLUE]);
        view->PrintCenteredXText(0, title);
        y = fh;
    }
    const zCConsoleEntry* e = firstEntry;
    for (int skip = 0; e && skip < scrollOffset; ++skip)
        e = e->next;
    for (int row = 0; e && row < rowsShown; e = e->next) {
        // Commands must be skipped before their kind is looked at: kind 0 of a plain command
        // equals zCON_TYPE_INT, and ValueText would read through a null address.
        if (!e->address)
            continue;
        if (!e->help.empty()) {
            view->PrintText(0, y, e->help);
            view->PrintText(4000, y, e->name);
        } else {
            view->PrintText(0, y, e->name);
        }
        view->PrintText(6000, y, ":  " + ValueText(*e));
        y += fh;
        ++row;
    }
    if (autoSize) {
        view->SetFontColor(zgfxColors[zGFX_YELLOW]);
        view->PrintText(0, zVIEW_VIRTUAL - 1 - 2 * fh, reply);
        view->SetFontColor(zgfxColors[zGFX_WHITE]);
    }
    DrawInputLine();
}

void zCCommandConsole::DrawInputLine()
{
    if (!view)
        return;
    const int fh = view->GetFontHeight();
    // Painting the strip first removes the previous text, which would otherwise show through when
    // the new line is shorter.
    view->FillRect(0, zVIEW_VIRTUAL - 1 - fh, zVIEW_VIRTUAL - 1, zVIEW_VIRTUAL - 1, zgfxColors[zGFX_BLACK]);
    view->PrintText(0, zVIEW_VIRTUAL - 1 - fh, ": " + input + (s_focused == this ? "|" : ""));
}
