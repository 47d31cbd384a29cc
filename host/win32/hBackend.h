// ============================================================================
//  hBackend.h - the window-system back ends of the Win32 stand-in
//
//  The window side keeps every window, queue and key state itself; a back end
//  only mirrors top-level windows as native ones, feeds host input into the
//  stand-in (hst::Input*) and asks a person in message boxes. The headless
//  back end has no entry points; the SDL2 one is loaded at run time, so that
//  a program never needs the SDL2 library unless a display is used.
// ============================================================================
#pragma once

#include "hInternal.h"

namespace hst {

struct BoxButton {
    int         id;             // the answer when it is pressed
    const char* text;
};

struct Backend {
    void*   (*CreateNative)(HWND window, const char* title, int x, int y, int width, int height);
    void    (*DestroyNative)(void* native);
    void    (*ShowNative)(void* native, int show, int minimized, int maximized);
    void    (*MoveNative)(void* native, int x, int y, int width, int height);   // client area
    void    (*SetTitle)(void* native, const char* title);
    void    (*Pump)();                              // feeds the Input* functions; owner thread only
    int     (*AskBox)(const char* caption, const char* text, const BoxButton* buttons, int count,
                      int defaultIndex);            // the pressed button's id, -1 when closed
    void    (*ShowCursor)(int show);
    void    (*WarpCursor)(int x, int y);
    int     (*GetCursor)(int* x, int* y);           // 0 when the back end cannot tell
    void    (*ScreenInfo)(int* width, int* height, int* bitsPerPixel);
    int     (*KeyToggles)();                        // bit 0 Caps, 1 Num, 2 Scroll Lock at start
    // Shows 0x00RRGGBB pixels (top-down) in the window's client area.
    void    (*Present)(void* native, const DWORD* pixels, int width, int height, int pitchPixels);
    int     (*DisplayModes)(HOSTDISPLAYMODE* out, int max);         // the count written, largest first
    int     (*SetFullscreen)(void* native, int fullscreen, int width, int height);  // 1 on success
};

// The SDL2 back end, or null when the library or a display is missing.
const Backend* StartSdlBackend();

} // namespace hst
