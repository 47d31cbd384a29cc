// ============================================================================
//  hSdl.cpp - Win32 stand-in: the SDL2 back end (real windows, keyboard and
//  mouse, message boxes that wait for a person)
//
//  Compiled when the SDL2 headers are found; the library itself is loaded at
//  run time, only when a display is present, so that no headless run ever
//  needs it. Every entry point is taken by name into one table.
// ============================================================================
#include "hWindow.h"

#if defined(HOST_HAVE_SDL2)

#include <SDL.h>
#include <dlfcn.h>

#include <string>

namespace hst {
namespace {

// Runs windows, input, cursor, message boxes and display modes through SDL functions fetched at
// run time. StartSdlBackend has to succeed first: it fills s_sdl, starts SDL and returns
// kSdlBackend, whose functions call through that table. A window is a Native record that travels
// as an untyped pointer. Pump takes the reverse path, from an SDL window id to the HWND, and
// passes events on to the Input functions. Without the SDL headers only a starter that returns
// null remains.
#define SDL_ENTRY(name) decltype(&::name) name = nullptr;
// decltype reads the type from the header without using the function, so nothing here needs SDL at
// link time. The :: is required because each member has the same name as its function.
struct SdlApi {
    SDL_ENTRY(SDL_Init)
    SDL_ENTRY(SDL_GetError)
    SDL_ENTRY(SDL_CreateWindow)
    SDL_ENTRY(SDL_DestroyWindow)
    SDL_ENTRY(SDL_ShowWindow)
    SDL_ENTRY(SDL_HideWindow)
    SDL_ENTRY(SDL_MinimizeWindow)
    SDL_ENTRY(SDL_MaximizeWindow)
    SDL_ENTRY(SDL_RestoreWindow)
    SDL_ENTRY(SDL_SetWindowPosition)
    SDL_ENTRY(SDL_SetWindowSize)
    SDL_ENTRY(SDL_SetWindowTitle)
    SDL_ENTRY(SDL_GetWindowFromID)
    SDL_ENTRY(SDL_SetWindowData)
    SDL_ENTRY(SDL_GetWindowData)
    SDL_ENTRY(SDL_PollEvent)
    SDL_ENTRY(SDL_ShowMessageBox)
    SDL_ENTRY(SDL_ShowCursor)
    SDL_ENTRY(SDL_WarpMouseGlobal)
    SDL_ENTRY(SDL_GetGlobalMouseState)
    SDL_ENTRY(SDL_GetDesktopDisplayMode)
    SDL_ENTRY(SDL_GetModState)
    SDL_ENTRY(SDL_StartTextInput)
    SDL_ENTRY(SDL_GetWindowSurface)
    SDL_ENTRY(SDL_UpdateWindowSurface)
    SDL_ENTRY(SDL_CreateRGBSurfaceWithFormatFrom)
    SDL_ENTRY(SDL_FreeSurface)
    SDL_ENTRY(SDL_UpperBlit)
    SDL_ENTRY(SDL_GetNumDisplayModes)
    SDL_ENTRY(SDL_GetDisplayMode)
    SDL_ENTRY(SDL_SetWindowFullscreen)
    SDL_ENTRY(SDL_SetWindowDisplayMode)
};
#undef SDL_ENTRY

// The pointers are null until LoadApi has run, and they are called without a check.
SdlApi s_sdl;

bool LoadApi()
{
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    // The versioned name comes first; the plain one is a second try for systems that have only
    // that.
    if (!lib)
        lib = dlopen("libSDL2.so", RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return false;
    // All or nothing: one missing function makes the whole load fail, which is why later code need
    // not test single entries. The library is left open because the table points into it.
    bool ok = true;
#define SDL_BIND(name) \
    s_sdl.name = reinterpret_cast<decltype(s_sdl.name)>(dlsym(lib, #name)); \
    ok = ok && s_sdl.name;
    SDL_BIND(SDL_Init) SDL_BIND(SDL_GetError) SDL_BIND(SDL_CreateWindow) SDL_BIND(SDL_DestroyWindow)
    SDL_BIND(SDL_ShowWindow) SDL_BIND(SDL_HideWindow) SDL_BIND(SDL_MinimizeWindow) SDL_BIND(SDL_MaximizeWindow)
    SDL_BIND(SDL_RestoreWindow) SDL_BIND(SDL_SetWindowPosition) SDL_BIND(SDL_SetWindowSize)
    SDL_BIND(SDL_SetWindowTitle) SDL_BIND(SDL_GetWindowFromID) SDL_BIND(SDL_SetWindowData)
    SDL_BIND(SDL_GetWindowData) SDL_BIND(SDL_PollEvent) SDL_BIND(SDL_ShowMessageBox) SDL_BIND(SDL_ShowCursor)
    SDL_BIND(SDL_WarpMouseGlobal) SDL_BIND(SDL_GetGlobalMouseState) SDL_BIND(SDL_GetDesktopDisplayMode)
    SDL_BIND(SDL_GetModState) SDL_BIND(SDL_StartTextInput) SDL_BIND(SDL_GetWindowSurface)
    SDL_BIND(SDL_UpdateWindowSurface) SDL_BIND(SDL_CreateRGBSurfaceWithFormatFrom) SDL_BIND(SDL_FreeSurface)
    SDL_BIND(SDL_UpperBlit) SDL_BIND(SDL_GetNumDisplayModes) SDL_BIND(SDL_GetDisplayMode)
    SDL_BIND(SDL_SetWindowFullscreen) SDL_BIND(SDL_SetWindowDisplayMode)
#undef SDL_BIND
    return ok;
}

struct Native {
    SDL_Window* window = nullptr;
    HWND        hwnd = nullptr;
    // The state last asked for. -1 means nothing yet and differs from both 0 and 1, so the first
    // ShowNative call counts as a change.
    int         shown = -1, minimized = -1, maximized = -1;
};

// Null if the id has no window any more or the window carries no Native record; events can arrive
// after their window is gone.
HWND HwndOf(Uint32 windowId)
{
    SDL_Window* w = s_sdl.SDL_GetWindowFromID(windowId);
    if (!w)
        return nullptr;
    auto* native = static_cast<Native*>(s_sdl.SDL_GetWindowData(w, "win32"));
    return native ? native->hwnd : nullptr;
}

// The window starts hidden until ShowNative shows it. The caller owns the returned record and
// gives it back through DestroyNative.
void* CreateNative(HWND hwnd, const char* title, int x, int y, int width, int height)
{
    auto* native = new Native;
    native->hwnd = hwnd;
    // Sizes of zero or less become 1, so SDL is never asked for an empty window.
    native->window = s_sdl.SDL_CreateWindow(title, x, y, width > 0 ? width : 1, height > 0 ? height : 1,
                                            SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!native->window) {
        delete native;
        return nullptr;
    }
    // HwndOf looks the record up under this same word.
    s_sdl.SDL_SetWindowData(native->window, "win32", native);
    return native;
}

void DestroyNative(void* p)
{
    auto* native = static_cast<Native*>(p);
    // The window goes first, since its data points to the record.
    if (native->window)
        s_sdl.SDL_DestroyWindow(native->window);
    delete native;
}

void ShowNative(void* p, int show, int minimized, int maximized)
{
    auto* n = static_cast<Native*>(p);
    // SDL is called only on a change, so repeating the same state costs nothing.
    if (n->shown != show) {
        show ? s_sdl.SDL_ShowWindow(n->window) : s_sdl.SDL_HideWindow(n->window);
        n->shown = show;
    }
    // Minimized wins if both are set. Restore is called only when one of them was 1 before: a
    // first call with 0, 0 moves the record from -1, -1 without touching the window.
    if (n->minimized != minimized || n->maximized != maximized) {
        if (minimized)
            s_sdl.SDL_MinimizeWindow(n->window);
        else if (maximized)
            s_sdl.SDL_MaximizeWindow(n->window);
        else if (n->minimized == 1 || n->maximized == 1)
            s_sdl.SDL_RestoreWindow(n->window);
        n->minimized = minimized;
        n->maximized = maximized;
    }
}

void MoveNative(void* p, int x, int y, int width, int height)
{
    auto* n = static_cast<Native*>(p);
    s_sdl.SDL_SetWindowPosition(n->window, x, y);
    s_sdl.SDL_SetWindowSize(n->window, width > 0 ? width : 1, height > 0 ? height : 1);
}

void SetTitle(void* p, const char* title) { s_sdl.SDL_SetWindowTitle(static_cast<Native*>(p)->window, title); }

// System texts are Windows-1252; SDL hands over UTF-8.
void TextToChars(const char* utf8)
{
    // Entry i is the Unicode value of byte 0x80 + i; 0 marks bytes without a character. Those
    // zeros match nothing, as values below 0x80 take the other branch.
    static const unsigned short k80[32] = {
        0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
        0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        unsigned cp = *s++;
        // The lead byte tells how many bytes follow, and the mask strips its length bits. The euro
        // sign E2 82 AC gives 2, then 0x82, then 0x20AC, which is entry 0 and so byte 0x80.
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra)
            cp &= 0x3F >> extra;
        // Stops at any byte that does not continue the sequence, including the closing zero, so
        // cut-off text is not read past its end.
        for (; extra > 0 && (*s & 0xC0) == 0x80; --extra)
            cp = (cp << 6) | (*s++ & 0x3F);
        BYTE ch = '?';
        // Windows-1252 agrees with Unicode in these ranges. The rest is looked up in the table,
        // and what is not there becomes '?'.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
            ch = BYTE(cp);
        else
            for (int i = 0; i < 32; ++i)
                if (k80[i] == cp)
                    ch = BYTE(0x80 + i);
        InputChar(ch);
    }
}

// Empties the SDL queue, so one call may deliver many inputs.
void Pump()
{
    SDL_Event ev;
    while (s_sdl.SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The scancode already is the USB usage id that hostKeyFromUsage searches for. Presses
            // repeated by a held key are passed on like first ones.
            InputKey(ev.key.keysym.scancode, ev.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            TextToChars(ev.text.text);
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HWND hwnd = HwndOf(ev.type == SDL_MOUSEMOTION ? ev.motion.windowID : ev.button.windowID);
            POINT pt = ev.type == SDL_MOUSEMOTION ? POINT{ev.motion.x, ev.motion.y} : POINT{ev.button.x, ev.button.y};
            // SDL reports positions relative to the window, while the move below takes screen
            // positions.
            if (hwnd)
                ClientToScreen(hwnd, &pt);
            // The move goes ahead of the button, so that a click counts at its own position.
            InputMouseMove(pt.x, pt.y);
            if (ev.type != SDL_MOUSEMOTION) {
                // Left is 0, right 1, middle 2; side buttons become -1.
                int button = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
                           : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
                InputMouseButton(button, ev.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        }
        case SDL_WINDOWEVENT: {
            HWND hwnd = HwndOf(ev.window.windowID);
            if (!hwnd)
                break;
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED: InputFocus(hwnd, true); break;
            case SDL_WINDOWEVENT_FOCUS_LOST:   InputFocus(hwnd, false); break;
            case SDL_WINDOWEVENT_CLOSE:        InputClose(hwnd); break;
            case SDL_WINDOWEVENT_EXPOSED:      InvalidateRect(hwnd, nullptr, FALSE); break;
            // This event carries no size and the next one no position. The gap is filled with -1
            // for a size, but with INT32_MIN for a position, because -1 is a real coordinate when
            // a window sticks out over the screen edge.
            case SDL_WINDOWEVENT_MOVED:        NativeGeometry(hwnd, ev.window.data1, ev.window.data2, -1, -1); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: NativeGeometry(hwnd, INT32_MIN, INT32_MIN, ev.window.data1, ev.window.data2); break;
            default: break;
            }
            break;
        }
        default:
            break;
        }
    }
}

// Blocks until the box is answered and returns the id of the button, not its index, so the
// reversed order below does not affect the answer.
int AskBox(const char* caption, const char* text, const BoxButton* buttons, int count, int defaultIndex)
{
    std::vector<SDL_MessageBoxButtonData> data;
    // SDL lays buttons out right to left; keep the order a person reads.
    for (int i = count - 1; i >= 0; --i) {
        SDL_MessageBoxButtonData b = {};
        b.flags = i == defaultIndex ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
        b.buttonid = buttons[i].id;
        b.text = buttons[i].text;
        data.push_back(b);
    }
    SDL_MessageBoxData box = {};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = caption;
    box.message = text;
    box.numbuttons = int(data.size());
    box.buttons = data.data();
    int pressed = -1;
    // If the box cannot be shown, the default button counts as pressed, or -1 without buttons.
    // defaultIndex must therefore be a valid index whenever count is above 0.
    if (s_sdl.SDL_ShowMessageBox(&box, &pressed) != 0)
        return count > 0 ? buttons[defaultIndex].id : -1;
    return pressed;
}

void ShowCursor(int show) { s_sdl.SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
// Takes desktop coordinates, the same ones GetCursor reports.
void WarpCursor(int x, int y) { s_sdl.SDL_WarpMouseGlobal(x, y); }

int GetCursor(int* x, int* y)
{
    s_sdl.SDL_GetGlobalMouseState(x, y);
    return 1;
}

void ScreenInfo(int* width, int* height, int* bitsPerPixel)
{
    // Asks the first display only. On failure the three outputs keep what the caller put there.
    SDL_DisplayMode mode = {};
    if (s_sdl.SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return;
    *width = mode.w;
    *height = mode.h;
    // SDL counts only the bits in use, so a format with 8 bits per colour and an unused byte gives
    // 24.
    int bits = int(SDL_BITSPERPIXEL(mode.format));
    *bitsPerPixel = bits == 24 ? 32 : bits;     // 24-bit desktops keep 32-bit pixels
}

int KeyToggles()
{
    SDL_Keymod mod = s_sdl.SDL_GetModState();
    // Caps Lock is bit 0, Num Lock bit 1 and Scroll Lock bit 2: Caps and Num together give 3.
    return ((mod & KMOD_CAPS) ? 1 : 0) | ((mod & KMOD_NUM) ? 2 : 0) | ((mod & KMOD_SCROLL) ? 4 : 0);
}

// The window surface takes the image as it is (SDL converts the format);
// what the image does not cover keeps its pixels.
void Present(void* p, const DWORD* pixels, int width, int height, int pitchPixels)
{
    auto* n = static_cast<Native*>(p);
    // Fetched for each image, since SDL replaces the surface when the window is resized.
    SDL_Surface* target = s_sdl.SDL_GetWindowSurface(n->window);
    if (!target)
        return;
    // Wraps the caller's pixels without copying them; they are only read, which makes the
    // const_cast harmless, and freeing the surface leaves them alone. The pitch is in bytes here:
    // 640 pixels are 2560.
    SDL_Surface* source = s_sdl.SDL_CreateRGBSurfaceWithFormatFrom(const_cast<DWORD*>(pixels), width, height, 32,
                                                                   pitchPixels * 4, SDL_PIXELFORMAT_RGB888);
    if (!source)
        return;
    // The blit does not scale; parts beyond the window are clipped.
    SDL_Rect to = {0, 0, width, height};
    s_sdl.SDL_UpperBlit(source, nullptr, target, &to);
    s_sdl.SDL_FreeSurface(source);
    // The blit changes only memory; this puts it on the screen.
    s_sdl.SDL_UpdateWindowSurface(n->window);
}

// Writes at most max sizes and returns how many. SDL reports an error as a negative total, which
// skips the loop and gives 0.
int DisplayModes(HOSTDISPLAYMODE* out, int max)
{
    int count = 0;
    int total = s_sdl.SDL_GetNumDisplayModes(0);
    for (int i = 0; i < total && count < max; ++i) {
        SDL_DisplayMode mode = {};
        if (s_sdl.SDL_GetDisplayMode(0, i, &mode) != 0)
            continue;
        // SDL lists a size again for each refresh rate, so 800x600 at 60 and 75 Hz must end up as
        // one entry.
        bool seen = false;
        for (int k = 0; k < count; ++k)
            seen = seen || (out[k].width == mode.w && out[k].height == mode.h);
        if (!seen)
            out[count++] = HOSTDISPLAYMODE{mode.w, mode.h};
    }
    return count;
}

int SetFullscreen(void* p, int fullscreen, int width, int height)
{
    auto* n = static_cast<Native*>(p);
    if (!fullscreen)
        return s_sdl.SDL_SetWindowFullscreen(n->window, 0) == 0;
    // Only the size is asked for; format and refresh rate stay 0.
    SDL_DisplayMode mode = {};
    mode.w = width;
    mode.h = height;
    // Set before the switch below, which uses this mode.
    s_sdl.SDL_SetWindowDisplayMode(n->window, &mode);
    return s_sdl.SDL_SetWindowFullscreen(n->window, SDL_WINDOW_FULLSCREEN) == 0;
}

// Filled by position, so the order has to follow the members of Backend.
const Backend kSdlBackend = {CreateNative, DestroyNative, ShowNative, MoveNative, SetTitle, Pump,
                             AskBox, ShowCursor, WarpCursor, GetCursor, ScreenInfo, KeyToggles,
                             Present, DisplayModes, SetFullscreen};

} // namespace

// Null means no SDL back end is available. A library that does not load is passed over silently,
// while a failed SDL start is reported.
const Backend* StartSdlBackend()
{
    if (!LoadApi())
        return nullptr;
    if (s_sdl.SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        EchoLine(std::string("SDL2 could not start (") + s_sdl.SDL_GetError() + "), running headless");
        return nullptr;
    }
    // Characters reach Pump only as SDL_TEXTINPUT events, which SDL sends while text input is on.
    s_sdl.SDL_StartTextInput();
    return &kSdlBackend;
}

} // namespace hst

#else

namespace hst {
// Gives callers the same answer as a failed start, so they need no case for builds without SDL.
const Backend* StartSdlBackend() { return nullptr; }
} // namespace hst

#endif
