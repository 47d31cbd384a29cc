// ============================================================================
//  hCommonControls.cpp - Win32 stand-in: the common controls (trackbar, list
//  view) and the rich edit control
//
//  Each keeps its state in a record behind its window's user data and
//  answers the messages the framework sends it. They draw nothing: the
//  framework's own drawing (owner-drawn list items) is done by its dialogs.
// ============================================================================
#include "commctrl.h"
#include "hInternal.h"
#include "hCommonControls.h"
#include "richedit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps the state of three control classes and answers their messages from it, so a program can
// set a value and read it back without any drawing. Each class procedure passes messages it does
// not handle itself to DefWindowProcA, finds its record through State, and frees it through
// DropState on WM_NCDESTROY. RegisterCommonControls has to run before windows of these classes can
// be created. hostMoveTrackbar works from outside, sending a trackbar and its parent the messages
// a drag would cause.
template <typename T>
T* State(HWND hwnd)
{
    T* state = reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
    // The record is made by the first message that needs it. These classes own GWL_USERDATA: any
    // other value stored there would be cast to T and later deleted.
    if (!state) {
        state = new T;
        SetWindowLongPtrA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(state));
    }
    return state;
}

// Deleting null does nothing, so a window that never needed a record passes through. Zeroing the
// slot keeps a later State call from returning freed memory.
template <typename T>
void DropState(HWND hwnd)
{
    delete reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
    SetWindowLongPtrA(hwnd, GWL_USERDATA, 0);
}

// ---- Trackbar ------------------------------------------------------------------------------
struct Trackbar {
    int minimum = 0, maximum = 100, position = 0, ticFrequency = 1;
};

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY) {
        DropState<Trackbar>(hwnd);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    // The range test comes before State, so ordinary window messages never allocate a record.
    // Numbers inside the range that have no case answer 0.
    if (message < WM_USER || message > WM_USER + 40)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    Trackbar* t = State<Trackbar>(hwnd);
    switch (message) {
    case TBM_GETPOS:      return t->position;
    case TBM_GETRANGEMIN: return t->minimum;
    case TBM_GETRANGEMAX: return t->maximum;
    case TBM_SETRANGE:
        // The cast to short restores the sign of each 16-bit half: a minimum of -10 arrives as
        // 0xFFF6 and would otherwise read as 65526.
        t->minimum = short(LOWORD(lParam));
        t->maximum = short(HIWORD(lParam));
        // std::clamp needs its lower bound not above its upper one, hence the max. A range of 0 to
        // 20 pulls position 50 down to 20; an inverted range of 50 to 10 pins the position at 50.
        t->position = std::clamp(t->position, t->minimum, std::max(t->minimum, t->maximum));
        return 0;
    case TBM_SETPOS:
        t->position = std::clamp(int(lParam), t->minimum, std::max(t->minimum, t->maximum));
        return 0;
    case TBM_SETTICFREQ:
        t->ticFrequency = int(wParam);
        return 0;
    default:
        return 0;
    }
}

// ---- List view ---------------------------------------------------------------------------------
struct ListView {
    std::vector<std::string> items;
    std::string column;
    int columnWidth = 0;
    int visible = -1;                   // the item last made visible
};

// The model is one string per row and a single column. Sub-item numbers are ignored, and inserting
// another column overwrites the text and width of the one before.
LRESULT CALLBACK ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY) {
        DropState<ListView>(hwnd);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    if (message < LVM_FIRST || message > LVM_FIRST + 0xFF)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    ListView* v = State<ListView>(hwnd);
    switch (message) {
    case LVM_GETITEMCOUNT:
        return LRESULT(v->items.size());
    case LVM_INSERTITEMA: {
        const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
        if (!item || item->iItem < 0)
            return -1;
        // An index past the end appends: with 3 items, iItem 10 is inserted at 3, and 3 is
        // returned. A row without text is still added, as an empty string.
        size_t at = std::min(size_t(item->iItem), v->items.size());
        const char* text = (item->mask & LVIF_TEXT) && item->pszText ? item->pszText : "";
        v->items.insert(v->items.begin() + ptrdiff_t(at), text);
        return LRESULT(at);
    }
    case LVM_DELETEALLITEMS:
        v->items.clear();
        // The remembered row no longer exists, so LVM_GETTOPINDEX goes back to -1.
        v->visible = -1;
        return TRUE;
    case LVM_ENSUREVISIBLE:
        // WPARAM is unsigned, so a negative index becomes a huge number and this one comparison
        // refuses it too.
        if (wParam >= v->items.size())
            return FALSE;
        v->visible = int(wParam);
        return TRUE;
    case LVM_GETTOPINDEX:
        return v->visible;
    case LVM_INSERTCOLUMNA: {
        const auto* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
        if (!column)
            return -1;
        // Only fields named in the mask are read; the others may be uninitialised in the caller's
        // structure.
        if ((column->mask & LVCF_TEXT) && column->pszText)
            v->column = column->pszText;
        if (column->mask & LVCF_WIDTH)
            v->columnWidth = column->cx;
        return 0;
    }
    case LVM_SETCOLUMNWIDTH:
        v->columnWidth = int(short(LOWORD(lParam)));
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        return v->columnWidth;
    case LVM_GETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(lParam);
        if (!item || wParam >= v->items.size() || !item->pszText || item->cchTextMax <= 0)
            return 0;
        // The row comes from wParam, not from iItem. snprintf cuts and terminates the text:
        // "Hello" with cchTextMax 4 gives "Hel", and the answer is 3.
        snprintf(item->pszText, size_t(item->cchTextMax), "%s", v->items[wParam].c_str());
        return LRESULT(strlen(item->pszText));
    }
    default:
        return 0;
    }
}

// ---- Rich edit --------------------------------------------------------------------------------------
struct RichEdit {
    bool readOnly = false;
};

LRESULT CALLBACK RichEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCDESTROY:
        DropState<RichEdit>(hwnd);
        break;
    case EM_SETREADONLY:
        State<RichEdit>(hwnd)->readOnly = wParam != 0;
        return TRUE;
    case EM_STREAMIN: {
        auto* stream = reinterpret_cast<EDITSTREAM*>(lParam);
        if (!stream || !stream->pfnCallback || !(wParam & SF_TEXT))
            return 0;
        std::string text;
        BYTE buffer[4096];
        // The callback is asked repeatedly until it reports an error or gives no more bytes. Text
        // collected before an error is still put into the window, and the error code goes back in
        // dwError.
        for (;;) {
            LONG given = 0;
            DWORD error = stream->pfnCallback(stream->dwCookie, buffer, LONG(sizeof(buffer)), &given);
            if (error) {
                stream->dwError = error;
                break;
            }
            if (given <= 0)
                break;
            // The cap keeps append inside the buffer even if the callback claims to have written
            // more than it was offered.
            text.append(reinterpret_cast<const char*>(buffer), size_t(std::min<LONG>(given, LONG(sizeof(buffer)))));
        }
        SetWindowTextA(hwnd, text.c_str());
        return LRESULT(text.size());
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void Register(const char* name, WNDPROC proc)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClassA(&wc);                // a repeat is refused, which is as good
}

// Answers every lookup in the rich edit module with null, as the control is reached through its
// window class and not through exported functions.
FARPROC NoEntryPoints(const char*) { return nullptr; }

} // namespace

namespace hst {

void RegisterCommonControls()
{
    Register(TRACKBAR_CLASSA, TrackbarProc);
    Register(WC_LISTVIEWA, ListViewProc);
    Register(RICHEDIT_CLASSA, RichEditProc);
    // The rich edit library: loading it is what the program does before it
    // creates the control; the control class is there either way.
    hostRegisterModule(HOSTMODULE{"RICHED32.DLL", NoEntryPoints, nullptr});
}

} // namespace hst

// The position is read back after setting because the trackbar clamps it: 50 on a range of 0 to 10
// notifies the parent with 10. TBM_SETPOS alone tells the parent nothing, so the thumb and
// end-of-drag notices are sent here, in that order.
void hostMoveTrackbar(HWND trackbar, int position)
{
    SendMessageA(trackbar, TBM_SETPOS, TRUE, position);
    int now = int(SendMessageA(trackbar, TBM_GETPOS, 0, 0));
    UINT notice = (GetWindowLongA(trackbar, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessageA(GetParent(trackbar), notice, MAKEWPARAM(TB_THUMBPOSITION, now), LPARAM(trackbar));
    SendMessageA(GetParent(trackbar), notice, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(trackbar));
}

BOOL HideCaret(HWND) { return TRUE; }   // the stand-in's controls show no caret
