// ============================================================================
//  hUser.cpp - Win32 stand-in: the user state, the back end's choice, the
//  stand-in controls, system metrics and the display facts
// ============================================================================
#include "hWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace hst {

// Holds the one shared user state, picks the back end on demand and answers questions about the
// screen. EnsureBackend settles the choice once, between headless and SDL. Afterwards the size and
// mode functions ask the back end if one is set; without one, the size functions use the headless
// values and the mode list is empty. hostUseHeadless therefore has to run before the first call
// that reaches EnsureBackend, such as hostBackend or hostDisplayModes.
UserState& U()
{
    // Created on first use and not deleted, so it can still be used while other static objects are
    // destroyed at exit.
    static auto* state = new UserState;
    return *state;
}

namespace {

int s_headlessWidth = 1024;
int s_headlessHeight = 768;
int s_headlessBits = 32;

bool WantsHeadless()
{
    const char* forced = getenv("SKARBEL_HEADLESS");
    // An unset or empty variable, or exactly "0", does not force headless; the two display
    // variables then decide, and one non-empty value is enough to try SDL.
    if (forced && *forced && strcmp(forced, "0") != 0)
        return true;
    const char* x = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return !(x && *x) && !(wayland && *wayland);
}

} // namespace

void EnsureBackend()
{
    UserState& u = U();
    {
        Lock lock(u.mutex);
        if (u.backendKind >= 0)
            return;
        // Headless is recorded before the lock is released, so a second caller returns at once
        // instead of starting SDL again. It also remains the result when SDL does not start.
        u.backendKind = HOST_BACKEND_HEADLESS;
        u.backendThread = GetCurrentThreadId();
    }
    if (U().forceHeadless || WantsHeadless())
        return;
    const Backend* sdl = StartSdlBackend();
    Lock lock(u.mutex);
    if (sdl) {
        u.backend = sdl;
        u.backendKind = HOST_BACKEND_SDL;
        // Bits 1, 2 and 4 are Caps, Num and Scroll Lock; a value of 3 marks the first two as on.
        // InputKey reads the Num Lock bit set here.
        int toggles = sdl->KeyToggles();
        u.asyncKeys[VK_CAPITAL] |= (toggles & 1) ? 1 : 0;
        u.asyncKeys[VK_NUMLOCK] |= (toggles & 2) ? 1 : 0;
        u.asyncKeys[VK_SCROLL] |= (toggles & 4) ? 1 : 0;
    }
}

bool OnBackendThread()
{
    UserState& u = U();
    // False for headless even on the thread that made the choice, so callers can use it to guard
    // native calls.
    return u.backendKind == HOST_BACKEND_SDL && u.backendThread == GetCurrentThreadId();
}

int ScreenWidth()
{
    // The headless values are the answer when no back end is set.
    int w = s_headlessWidth, h = s_headlessHeight, b = s_headlessBits;
    if (U().backend)
        U().backend->ScreenInfo(&w, &h, &b);
    return w;
}

int ScreenHeight()
{
    int w = s_headlessWidth, h = s_headlessHeight, b = s_headlessBits;
    if (U().backend)
        U().backend->ScreenInfo(&w, &h, &b);
    return h;
}

int ScreenBitsPerPixel()
{
    int w = s_headlessWidth, h = s_headlessHeight, b = s_headlessBits;
    if (U().backend)
        U().backend->ScreenInfo(&w, &h, &b);
    return b;
}

} // namespace hst

using namespace hst;

// ---- Stand-in controls ---------------------------------------------------------------------------
int hostBackend()
{
    EnsureBackend();
    return U().backendKind;
}

void hostUseHeadless() { U().forceHeadless = true; }
void hostSetScreenBitsPerPixel(int bits) { s_headlessBits = bits; }

void hostSetScreenSize(int width, int height)
{
    // Each side falls back by itself: 0 by 600 gives 1024 by 600.
    s_headlessWidth = width > 0 ? width : 1024;
    s_headlessHeight = height > 0 ? height : 768;
}
void hostInjectKey(int usage, BOOL down) { InputKey(usage, down != FALSE); }
void hostInjectMouseMove(int x, int y) { InputMouseMove(x, y); }
void hostInjectMouseButton(int button, BOOL down) { InputMouseButton(button, down != FALSE); }

// ---- Metrics and parameters --------------------------------------------------------------------------------
int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:   return ScreenWidth();
    case SM_CYSCREEN:   return ScreenHeight();
    case SM_CXVSCROLL:  return 16;
    case SM_CYCAPTION:  return 19;
    case SM_CYMENU:     return 19;
    case SM_CXFRAME:    return 4;
    case SM_CYFRAME:    return 4;
    default:            return 0;
    }
}

BOOL SystemParametersInfoA(UINT action, UINT, LPVOID data, UINT)
{
    switch (action) {
    case SPI_GETNONCLIENTMETRICS: {
        if (!data)
            return FALSE;
        auto* m = static_cast<NONCLIENTMETRICSA*>(data);
        // The caller's cbSize has to be kept across the memset, which clears the whole structure.
        UINT size = m->cbSize;
        memset(m, 0, sizeof(*m));
        m->cbSize = size;
        m->iBorderWidth = 1;
        m->iScrollWidth = m->iScrollHeight = 16;
        m->iCaptionWidth = 18;
        m->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
        m->iSmCaptionWidth = m->iSmCaptionHeight = 12;
        m->iMenuWidth = m->iMenuHeight = 18;
        LOGFONTA font = {};
        // A negative height asks for character height, not cell height.
        font.lfHeight = -11;
        font.lfWeight = 400;
        snprintf(font.lfFaceName, sizeof(font.lfFaceName), "MS Sans Serif");
        m->lfMenuFont = m->lfStatusFont = m->lfMessageFont = m->lfSmCaptionFont = font;
        font.lfWeight = 700;
        m->lfCaptionFont = font;
        return TRUE;
    }
    case SPI_GETWORKAREA:
        if (!data)
            return FALSE;
        *static_cast<RECT*>(data) = {0, 0, ScreenWidth(), ScreenHeight()};
        return TRUE;
    case SPI_SETSCREENSAVERRUNNING:
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

HINSTANCE ShellExecuteA(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, int)
{
    // ShellExecute reports failure by a value of 32 or less, so callers see that nothing was
    // opened.
    return reinterpret_cast<HINSTANCE>(uintptr_t(SE_ERR_NOASSOC));
}

// ---- Display facts for the display libraries ---------------------------------------------------------------
std::vector<HOSTDISPLAYMODE> hostDisplayModes()
{
    EnsureBackend();
    std::vector<HOSTDISPLAYMODE> modes;
    UserState& u = U();
    if (!u.backend || !u.backend->DisplayModes)
        return modes;
    HOSTDISPLAYMODE found[64];
    int n = u.backend->DisplayModes(found, 64);
    // The count is limited to 0 to 64, so a negative result gives an empty list and a large one
    // stays inside the array.
    modes.assign(found, found + std::max(0, std::min(n, 64)));
    return modes;
}

BOOL hostSetWindowFullscreen(HWND window, BOOL fullscreen, int width, int height)
{
    UserState& u = U();
    auto w = WindowPtr(window);
    if (!w || !w->native || !u.backend || !u.backend->SetFullscreen || !OnBackendThread())
        return FALSE;
    if (!u.backend->SetFullscreen(w->native, fullscreen ? 1 : 0, width, height))
        return FALSE;
    // Recorded only after the back end has accepted the change.
    w->fullscreen = fullscreen != FALSE;
    return TRUE;
}
