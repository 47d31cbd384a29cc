// ============================================================================
//  hDialog.cpp - Win32 stand-in: message boxes, dialogs from the executable's
//  templates, and the controls in them
//
//  Headless, nothing ever waits for a person: a box or dialog writes what it
//  shows to the standard error stream and is answered by a queued answer or
//  its default button. With the SDL back end a person answers it.
// ============================================================================
#include "hWindow.h"

#include <cstring>

using namespace hst;

namespace {

// Shows message boxes and dialogs and gets them answered, by a person through the back end's
// AskBox or from a queue of prepared answers, and records each outcome. DialogBoxParamA builds a
// window and its controls from a registered template, sends WM_INITDIALOG, then pumps messages and
// presses buttons until EndDialog has marked the dialog as ended. Templates must be registered
// before a dialog is opened, and prepared answers queued before the box that takes them. One mutex
// guards the templates, answers and records; window and queue data has its own lock in U().
struct DialogState {
    std::mutex mutex;
    std::map<WORD, const HOSTDLGTEMPLATE*> templates;
    std::deque<INT_PTR> answers;
    std::vector<HOSTBOXRECORD> records;
    bool echo = true;
};

// The state is allocated once and never deleted, so it stays usable while static objects are being
// destroyed at exit.
DialogState& D()
{
    static auto* state = new DialogState;
    return *state;
}

// Takes the oldest answer. With an empty queue *answer is left untouched, and MessageBoxA relies
// on that to keep its default button.
bool TakeAnswer(INT_PTR* answer)
{
    Lock lock(D().mutex);
    if (D().answers.empty())
        return false;
    *answer = D().answers.front();
    D().answers.pop_front();
    return true;
}

void Record(const std::string& kind, const std::string& caption, const std::string& text, INT_PTR answer,
            const std::string& answerText)
{
    bool echo;
    {
        Lock lock(D().mutex);
        D().records.push_back(HOSTBOXRECORD{kind, caption, text, answer});
        // The flag is copied under the lock so that the printing below can run without holding it.
        echo = D().echo;
    }
    if (!echo)
        return;
    EchoLine(kind + " \"" + caption + "\"");
    size_t start = 0;
    // With <= an empty text still prints one indented line. For "a\nb" start goes 0, 2, 4 and the
    // loop ends, as 4 is past the size of 3.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        EchoLine("  " + text.substr(start, end - start));
        start = end + 1;
    }
    EchoLine("  -> " + answerText);
}

bool IsPushButton(const Window& c)
{
    if (strcasecmp(c.className.c_str(), "BUTTON") != 0)
        return false;
    // The low four bits hold the button's kind. Check boxes and radio buttons share the BUTTON
    // class, so the class name alone is not enough.
    DWORD kind = c.ctrlStyle & 0x0F;
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

bool IsTextStatic(const Window& c)
{
    if (strcasecmp(c.className.c_str(), "STATIC") != 0)
        return false;
    // A static control's kind takes five bits. Icons and owner-drawn statics are left out because
    // their text is not what a person would read.
    DWORD kind = c.ctrlStyle & 0x1F;
    return kind != SS_ICON && kind != SS_OWNERDRAW;
}

// The texts a person would read in the dialog, one control per line.
std::string DialogText(const std::shared_ptr<Window>& dlg)
{
    std::string text;
    for (HWND h : dlg->children) {
        auto c = WindowPtr(h);
        if (!c || !IsTextStatic(*c) || c->text.empty())
            continue;
        if (!text.empty())
            text += '\n';
        text += c->text;
    }
    return text;
}

// Id 0 means the dialog was closed without a button, the same convention as in Press. A control
// that is missing or has no text is named by its number.
std::string ButtonText(const std::shared_ptr<Window>& dlg, INT_PTR id)
{
    if (id == 0)
        return "closed";
    for (HWND h : dlg->children)
        if (auto c = WindowPtr(h); c && c->id == id)
            return c->text.empty() ? std::to_string(id) : c->text;
    return std::to_string(id);
}

// The first button styled as default wins, then the first push button of any kind, then IDOK.
// Plain button 10 followed by default button 11 gives 11; without the default style it would be
// 10.
INT_PTR DefaultButton(const std::shared_ptr<Window>& dlg)
{
    INT_PTR first = 0;
    for (HWND h : dlg->children) {
        auto c = WindowPtr(h);
        if (!c || !IsPushButton(*c))
            continue;
        if ((c->ctrlStyle & 0x0F) == BS_DEFPUSHBUTTON)
            return c->id;
        if (!first)
            first = c->id;
    }
    return first ? first : IDOK;
}

// Id 0 closes the dialog through WM_CLOSE, which DialogWindowProc turns into IDCANCEL unless the
// dialog's procedure handles it. Any other id is sent as a click, even when no control has it;
// lParam is then zero.
void Press(const std::shared_ptr<Window>& dlg, INT_PTR id)
{
    if (id == 0) {
        SendMessageA(dlg->handle, WM_CLOSE, 0, 0);
        return;
    }
    HWND control = GetDlgItem(dlg->handle, int(id));
    // A click flips an automatic check box and selects an automatic radio
    // button before the dialog hears of it.
    if (auto c = WindowPtr(control); c && strcasecmp(c->className.c_str(), "BUTTON") == 0) {
        DWORD kind = c->ctrlStyle & 0x0F;
        if (kind == BS_AUTOCHECKBOX)
            c->checked = c->checked ? BST_UNCHECKED : BST_CHECKED;
        else if (kind == BS_AUTORADIOBUTTON)
            c->checked = BST_CHECKED;
    }
    SendMessageA(dlg->handle, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(control));
}

// Runs a dialog with at most one prepared answer and always comes back: press the answer, close
// the dialog if that did not end it, and force a result if closing did not either. A dialog that
// ended before the press takes no answer from the queue and is recorded as closed.
void RunHeadless(const std::shared_ptr<Window>& dlg)
{
    Queue* q;
    {
        Lock lock(U().mutex);
        q = CurrentQueue();
    }
    PumpModal(q);
    // One tick of every timer the dialog started, so that live values show once.
    std::vector<UINT_PTR> timers;
    {
        // The ids are copied first because a WM_TIMER handler may start or stop timers, which
        // would change the list during the walk. It also keeps the lock from being held while the
        // dialog's code runs.
        Lock lock(U().mutex);
        for (const Timer& t : q->timers)
            if (t.hwnd == dlg->handle)
                timers.push_back(t.id);
    }
    for (UINT_PTR id : timers)
        if (!dlg->dialogEnded)
            CallProc(dlg, WM_TIMER, id, 0);

    // The text is read after the timer ticks, so it has the live values, and before the press,
    // which may change it.
    std::string text = DialogText(dlg);
    INT_PTR answer = 0;
    if (!dlg->dialogEnded) {
        if (!TakeAnswer(&answer))
            answer = DefaultButton(dlg);
        Press(dlg, answer);
        PumpModal(q);
    }
    std::string answerText = ButtonText(dlg, answer);
    // A button that does not end the dialog, such as one that only applies settings, is followed
    // by a close instead of a second queued answer.
    if (!dlg->dialogEnded) {
        Press(dlg, 0);
        PumpModal(q);
        answerText += ", then closed";
    }
    // Reached when the procedure ignores both the answer and the close. Setting the result here
    // keeps the caller from waiting forever.
    if (!dlg->dialogEnded) {
        dlg->dialogEnded = true;
        dlg->dialogResult = -1;
        answerText += "; the dialog did not end, -1";
    }
    Record("Dialog " + std::to_string(dlg->templateId), dlg->text, text, answer, answerText);
}

// Asks again after each press until the dialog ends, rebuilding text and buttons every round
// because the dialog's code may have changed them. Only the last round's text and answer are
// recorded.
void RunWithPerson(const std::shared_ptr<Window>& dlg)
{
    Queue* q;
    {
        Lock lock(U().mutex);
        q = CurrentQueue();
    }
    std::string text;
    INT_PTR answer = 0;
    while (!dlg->dialogEnded) {
        PumpModal(q);
        if (dlg->dialogEnded)
            break;
        std::vector<BoxButton> buttons;
        std::vector<std::string> labels;
        int defaultIndex = 0;
        for (HWND h : dlg->children)
            if (auto c = WindowPtr(h); c && IsPushButton(*c)) {
                if ((c->ctrlStyle & 0x0F) == BS_DEFPUSHBUTTON)
                    defaultIndex = int(labels.size());
                labels.push_back(c->text);
                buttons.push_back(BoxButton{c->id, nullptr});
            }
        // The pointers are set only once labels is complete: an earlier push_back could move the
        // strings and leave c_str() results dangling.
        for (size_t i = 0; i < buttons.size(); ++i)
            buttons[i].text = labels[i].c_str();
        text = DialogText(dlg);
        int pressed = U().backend->AskBox(dlg->text.c_str(), text.c_str(), buttons.data(), int(buttons.size()),
                                          defaultIndex);
        // AskBox reports a closed box as a negative number, which becomes 0, the id Press takes as
        // a close.
        answer = pressed < 0 ? 0 : pressed;
        Press(dlg, answer);
        PumpModal(q);
    }
    Record("Dialog " + std::to_string(dlg->templateId), dlg->text, text, answer, ButtonText(dlg, answer));
}

// Only numeric template ids are supported. An unknown id or a template name gives null with
// ERROR_RESOURCE_NAME_NOT_FOUND.
std::shared_ptr<Window> CreateDialogWindow(LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    if (!IS_INTRESOURCE(templateName)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    WORD id = LOWORD(templateName);
    const HOSTDLGTEMPLATE* t = nullptr;
    {
        Lock lock(D().mutex);
        auto it = D().templates.find(id);
        if (it != D().templates.end())
            t = it->second;
    }
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The initialiser of a local static runs once, so the dialog class is registered by the first
    // dialog only.
    static bool registered = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "#32770";
        RegisterClassA(&wc);
        return true;
    }();
    (void)registered;
    // Half the size is taken off the middle of the screen: on 1024 by 768 the 400 by 240 window
    // starts at 312, 264.
    int sw = ScreenWidth(), sh = ScreenHeight();
    HWND hwnd = CreateWindowExA(0, "#32770", t->caption, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                sw / 2 - 200, sh / 2 - 120, 400, 240, owner, nullptr, nullptr, nullptr);
    auto dlg = WindowPtr(hwnd);
    if (!dlg)
        return nullptr;
    dlg->isDialog = true;
    dlg->templateId = id;
    for (int i = 0; i < t->itemCount; ++i) {
        const HOSTDLGITEM& item = t->items[i];
        // Controls are stacked in rows 20 pixels apart, so item 3 sits at y = 68. For a child
        // window the menu parameter carries the control id, which GetDlgItem later searches for.
        HWND c = CreateWindowExA(0, item.className, item.text, WS_CHILD | WS_VISIBLE | item.style, 8, 8 + i * 20, 380, 18,
                                 hwnd, reinterpret_cast<HMENU>(intptr_t(item.id)), nullptr, nullptr);
        if (auto cw = WindowPtr(c))
            cw->ctrlStyle = item.style;
    }
    // The procedure is attached only after all controls exist, so it sees none of the creation
    // messages and can reach every control in WM_INITDIALOG. It may already call EndDialog there.
    dlg->dlgProc = proc;
    HWND first = dlg->children.empty() ? nullptr : dlg->children.front();
    CallProc(dlg, WM_INITDIALOG, WPARAM(first), param);
    return dlg;
}

} // namespace

namespace hst {

// The dialog's own procedure sees each message first. If it returns nonzero, the answer is
// msgResult, cleared beforehand so that no earlier message's result leaks through; WM_INITDIALOG
// instead returns the procedure's value directly.
LRESULT DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto dlg = WindowPtr(hwnd);
    if (!dlg)
        return 0;
    dlg->msgResult = 0;
    INT_PTR handled = dlg->dlgProc ? dlg->dlgProc(hwnd, message, wParam, lParam) : FALSE;
    if (message == WM_INITDIALOG)
        return handled;
    if (handled)
        return dlg->msgResult;
    switch (message) {
    case WM_CLOSE:
        // Closing only asks: the dialog ends when its procedure answers IDCANCEL with EndDialog.
        SendMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    case WM_NCCREATE:
        // Zero from WM_NCCREATE would make window creation fail.
        return TRUE;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// BM_SETCHECK only stores the state and sends the parent nothing, unlike a click made by Press.
LRESULT ControlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto c = WindowPtr(hwnd);
    if (!c)
        return 0;
    switch (message) {
    case BM_SETCHECK:
        c->checked = int(wParam);
        return 0;
    case BM_GETCHECK:
        return c->checked;
    case STM_SETICON: {
        // The icon a static control shows is kept as its user data.
        LRESULT previous = c->userData;
        c->userData = LONG_PTR(wParam);
        return previous;
    }
    case STM_GETICON:
        return c->userData;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace hst

// ---- Stand-in controls --------------------------------------------------------------------------
void hostRegisterDialogs(const HOSTDLGTEMPLATE* templates, int count)
{
    Lock lock(D().mutex);
    // Only pointers are stored, so the array must outlive every dialog made from it. Registering
    // an id again replaces the earlier template.
    for (int i = 0; i < count; ++i)
        D().templates[templates[i].id] = &templates[i];
}

// Message boxes and dialogs draw from the same queue, so answers must be queued in the order the
// boxes will appear. For a dialog, 0 means close it.
void hostQueueAnswer(INT_PTR answer)
{
    Lock lock(D().mutex);
    D().answers.push_back(answer);
}

void hostClearAnswers()
{
    Lock lock(D().mutex);
    D().answers.clear();
}

// Returns a copy, so the caller can walk it while further boxes are recorded.
std::vector<HOSTBOXRECORD> hostBoxRecords()
{
    Lock lock(D().mutex);
    return D().records;
}

void hostClearBoxRecords()
{
    Lock lock(D().mutex);
    D().records.clear();
}

// Turning the echo off stops only the printing; records are still kept.
void hostSetBoxEcho(BOOL echo)
{
    Lock lock(D().mutex);
    D().echo = echo != FALSE;
}

// ---- Message boxes ----------------------------------------------------------------------------------
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    static const BoxButton kOk[] = {{IDOK, "OK"}};
    static const BoxButton kOkCancel[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    static const BoxButton kAbortRetryIgnore[] = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    static const BoxButton kYesNoCancel[] = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    static const BoxButton kYesNo[] = {{IDYES, "Yes"}, {IDNO, "No"}};
    static const BoxButton kRetryCancel[] = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    const BoxButton* buttons = kOk;
    int count = 1;
    // The low four bits of type choose the button set; an unlisted value leaves the single OK
    // button.
    switch (type & 0x0F) {
    case MB_OKCANCEL:         buttons = kOkCancel; count = 2; break;
    case MB_ABORTRETRYIGNORE: buttons = kAbortRetryIgnore; count = 3; break;
    case MB_YESNOCANCEL:      buttons = kYesNoCancel; count = 3; break;
    case MB_YESNO:            buttons = kYesNo; count = 2; break;
    case MB_RETRYCANCEL:      buttons = kRetryCancel; count = 2; break;
    default: break;
    }
    // MB_YESNO with MB_DEFBUTTON3 gives index 2, beyond its two buttons, so the check below falls
    // back to 0, "Yes".
    int defaultIndex = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    if (defaultIndex >= count)
        defaultIndex = 0;
    std::string captionText = caption ? caption : "Error";
    std::string bodyText = text ? text : "";

    INT_PTR answer = buttons[defaultIndex].id;
    EnsureBackend();
    // Only the back end's own thread may ask a person; calls from other threads are answered from
    // the queue or by the default.
    if (OnBackendThread() && U().backend) {
        int pressed = U().backend->AskBox(captionText.c_str(), bodyText.c_str(), buttons, count, defaultIndex);
        // A closed box counts as Cancel if it has that button; otherwise the default set above
        // stands.
        if (pressed >= 0)
            answer = pressed;
        else
            for (int i = 0; i < count; ++i)
                if (buttons[i].id == IDCANCEL)
                    answer = IDCANCEL;
    } else {
        TakeAnswer(&answer);
    }
    // A queued answer that matches none of the buttons is still returned as it is, and recorded by
    // its number.
    std::string answerText = std::to_string(answer);
    for (int i = 0; i < count; ++i)
        if (buttons[i].id == answer)
            answerText = buttons[i].text;
    Record("MessageBox", captionText, bodyText, answer, answerText);
    return int(answer);
}

// ---- Dialogs ------------------------------------------------------------------------------------------
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    EnsureBackend();
    // EnableWindow returns nonzero if the window was already disabled. The owner is therefore
    // enabled again only if this call disabled it, which keeps an outer dialog's lock on it
    // intact.
    bool ownerWasEnabled = owner && IsWindow(owner) && !EnableWindow(owner, FALSE);
    auto dlg = CreateDialogWindow(templateName, owner, proc, param);
    if (!dlg) {
        if (ownerWasEnabled)
            EnableWindow(owner, TRUE);
        return -1;
    }
    // A dialog that ended itself in WM_INITDIALOG is never shown, but still passes through the run
    // function to be recorded.
    if (!dlg->dialogEnded)
        ShowWindow(dlg->handle, SW_SHOW);
    if (OnBackendThread() && U().backend)
        RunWithPerson(dlg);
    else
        RunHeadless(dlg);
    INT_PTR result = dlg->dialogResult;
    // The owner is enabled before the dialog is destroyed, because a disabled window cannot take
    // the activation back.
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    DestroyWindow(dlg->handle);
    return result;
}

// The modeless form returns as soon as the window is shown: it disables no owner, takes no answer
// and makes no record. Destroying the window is up to the caller.
HWND CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    EnsureBackend();
    auto dlg = CreateDialogWindow(templateName, owner, proc, param);
    if (!dlg)
        return nullptr;
    ShowWindow(dlg->handle, SW_SHOWNA);
    return dlg->handle;
}

// This only marks the dialog and stores its result. The window stays valid until DialogBoxParamA
// destroys it, so a procedure can go on using it after this call.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    auto dlg = WindowPtr(dialog);
    if (!dlg || !dlg->isDialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    dlg->dialogEnded = true;
    dlg->dialogResult = result;
    return TRUE;
}

// Searches direct children only; when ids repeat, the first one created is found.
HWND GetDlgItem(HWND dialog, int id)
{
    auto dlg = WindowPtr(dialog);
    if (!dlg)
        return nullptr;
    for (HWND h : dlg->children)
        if (auto c = WindowPtr(h); c && c->id == id)
            return h;
    return nullptr;
}

int GetDlgCtrlID(HWND control)
{
    auto c = WindowPtr(control);
    return c ? c->id : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextA(c, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        // A missing control still leaves an empty string, so the caller never reads an
        // uninitialised buffer.
        if (text && size > 0)
            text[0] = 0;
        return 0;
    }
    return UINT(GetWindowTextA(c, text, size));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageA(c, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c)
        return FALSE;
    SendMessageA(c, BM_SETCHECK, check, 0);
    return TRUE;
}

// A missing control reads as 0, the same as an unchecked button.
UINT IsDlgButtonChecked(HWND dialog, int id)
{
    return UINT(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}
