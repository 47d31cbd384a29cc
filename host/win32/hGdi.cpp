// ============================================================================
//  hGdi.cpp - Win32 stand-in: device contexts and the few drawing objects the
//  framework's windows use (nothing is drawn headless)
// ============================================================================
#include "hWindow.h"

#include <set>

#include "commctrl.h"

using namespace hst;

namespace {

struct GdiState {
    std::mutex mutex;
    std::set<uintptr_t> dcs;
    uintptr_t next = 0x70010;
};

GdiState& G()
{
    static auto* state = new GdiState;
    return *state;
}

HDC NewDc()
{
    Lock lock(G().mutex);
    uintptr_t id = G().next;
    G().next += 4;
    G().dcs.insert(id);
    return reinterpret_cast<HDC>(id);
}

bool ValidDc(HDC dc)
{
    Lock lock(G().mutex);
    return G().dcs.count(reinterpret_cast<uintptr_t>(dc)) != 0;
}

bool RemoveDc(HDC dc)
{
    Lock lock(G().mutex);
    return G().dcs.erase(reinterpret_cast<uintptr_t>(dc)) != 0;
}

} // namespace

HDC GetDC(HWND window)
{
    EnsureBackend();
    if (window && window != GetDesktopWindow() && !IsWindow(window))
        return nullptr;
    return NewDc();
}

int ReleaseDC(HWND, HDC dc) { return RemoveDc(dc) ? 1 : 0; }

HDC CreateCompatibleDC(HDC) { EnsureBackend(); return NewDc(); }

BOOL DeleteDC(HDC dc) { return RemoveDc(dc) ? TRUE : FALSE; }

int GetDeviceCaps(HDC dc, int index)
{
    if (!ValidDc(dc))
        return 0;
    switch (index) {
    case HORZRES:    return ScreenWidth();
    case VERTRES:    return ScreenHeight();
    case BITSPIXEL:  return ScreenBitsPerPixel();
    case PLANES:     return 1;
    case LOGPIXELSY: return 96;
    default:         return 0;
    }
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ) { return ValidDc(dc) ? reinterpret_cast<HGDIOBJ>(uintptr_t(0x80000)) : nullptr; }

BOOL DeleteObject(HGDIOBJ object) { return object != nullptr; }

HFONT CreateFontA(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPCSTR)
{
    static uintptr_t next = 0x90010;
    next += 4;
    return reinterpret_cast<HFONT>(next);
}

int DrawTextA(HDC dc, LPCSTR, int, LPRECT, UINT) { return ValidDc(dc) ? 16 : 0; }

void InitCommonControls() {}
