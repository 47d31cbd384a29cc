// ============================================================================
//  ddraw.h - the DirectDraw stand-in: interfaces, records and constants
//
//  Only what the framework uses. The library is "ddraw.dll": the framework
//  loads it with LoadLibraryA and takes DirectDrawCreate by name. With a
//  display it is backed by the Win32 stand-in's window system (full screen,
//  surfaces in memory, a flip presents the front buffer); headless it is
//  absent, as on a machine without DirectDraw.
// ============================================================================
#pragma once

#include "windows.h"

// Declares the binary vocabulary shared by callers and the implementation: result codes, flag
// bits, plain records and abstract interfaces. A caller starts from the create function's type,
// gets an IDirectDraw, and from it obtains palettes and surfaces. Requests and answers travel in
// DDSURFACEDESC, whose dwFlags say which fields count. Lifetime goes through AddRef and Release on
// every interface, as none of them can be deleted directly.
typedef LONG HRESULT;

#define DD_OK                   ((HRESULT)0)
// Failure codes have the top bit set, so they are negative in a 32-bit signed HRESULT, while DD_OK
// is 0.
#define E_NOINTERFACE           ((HRESULT)0x80004002)
#define E_INVALIDARG            ((HRESULT)0x80070057)
#define DDERR_GENERIC           ((HRESULT)0x80004005)
// The same value as E_INVALIDARG, so the two names cannot both be case labels in one switch.
#define DDERR_INVALIDPARAMS     E_INVALIDARG
#define DDERR_INVALIDMODE       ((HRESULT)0x88760078)
#define DDERR_NOEXCLUSIVEMODE   ((HRESULT)0x887600E1)
#define DDERR_NOTLOCKED         ((HRESULT)0x887602E6)
#define DDERR_SURFACEBUSY       ((HRESULT)0x887601AE)
#define DDERR_NOTFOUND          ((HRESULT)0x887600FF)
// E_NOTIMPL is defined on the next line; that works because a macro is expanded where it is used,
// not where it is defined.
#define DDERR_UNSUPPORTED       E_NOTIMPL
#define E_NOTIMPL               ((HRESULT)0x80004001)

// The members take 4 + 2 + 2 + 8 = 16 bytes with no padding, which is what lets hDdraw.cpp compare
// two ids with memcmp.
typedef struct _GUID {
    DWORD   Data1;
    WORD    Data2;
    WORD    Data3;
    BYTE    Data4[8];
} GUID, IID;
typedef const IID& REFIID;

extern const IID IID_IDirectDraw2;
extern const IID IID_IDirect3D2;

// Cooperative levels
#define DDSCL_FULLSCREEN        0x00000001
#define DDSCL_ALLOWREBOOT       0x00000002
#define DDSCL_NORMAL            0x00000008
// SetDisplayMode refuses to work unless the last cooperative level contained this bit.
#define DDSCL_EXCLUSIVE         0x00000010

// Surface description flags
#define DDSD_CAPS               0x00000001
#define DDSD_HEIGHT             0x00000002
#define DDSD_WIDTH              0x00000004
#define DDSD_PITCH              0x00000008
// Without this flag CreateSurface ignores dwBackBufferCount and makes a primary with no chain.
#define DDSD_BACKBUFFERCOUNT    0x00000020
#define DDSD_PIXELFORMAT        0x00001000

// Capabilities
#define DDSCAPS_BACKBUFFER      0x00000004
#define DDSCAPS_COMPLEX         0x00000008
#define DDSCAPS_FLIP            0x00000010
#define DDSCAPS_OFFSCREENPLAIN  0x00000040
#define DDSCAPS_PRIMARYSURFACE  0x00000200
#define DDSCAPS_SYSTEMMEMORY    0x00000800
#define DDSCAPS_VIDEOMEMORY     0x00004000
// Asking GetAvailableVidMem about this pool gives 0 bytes.
#define DDSCAPS_NONLOCALVIDMEM  0x20000000
#define DDSCAPS_LOCALVIDMEM     0x10000000

// Pixel formats
#define DDPF_PALETTEINDEXED8    0x00000020
// An 8-bit format carries this flag together with DDPF_PALETTEINDEXED8, so testing this one alone
// does not rule out a palette.
#define DDPF_RGB                0x00000040

// Lock, flip, palette
#define DDLOCK_WAIT             0x00000001
#define DDLOCK_NOSYSLOCK        0x00000800
#define DDFLIP_WAIT             0x00000001
#define DDPCAPS_8BIT            0x00000004
#define DDPCAPS_INITIALIZE      0x00000008
#define DDPCAPS_ALLOW256        0x00000040
#define DDENUMRET_CANCEL        0
#define DDENUMRET_OK            1

typedef struct _DDSCAPS {
    DWORD   dwCaps;
} DDSCAPS;

typedef struct _DDPIXELFORMAT {
    DWORD   dwSize;
    DWORD   dwFlags;
    DWORD   dwFourCC;
    DWORD   dwRGBBitCount;
    DWORD   dwRBitMask;
    DWORD   dwGBitMask;
    DWORD   dwBBitMask;
    DWORD   dwRGBAlphaBitMask;
} DDPIXELFORMAT;

typedef struct _DDCOLORKEY {
    DWORD   dwColorSpaceLowValue;
    DWORD   dwColorSpaceHighValue;
} DDCOLORKEY;

typedef struct _DDSURFACEDESC {
    DWORD   dwSize;
    DWORD   dwFlags;
    DWORD   dwHeight;
    DWORD   dwWidth;
    // Bytes from one row to the next. Step rows by this and not by the width: a 5-pixel surface at
    // 16 bits uses 10 bytes a row but has a pitch of 12.
    LONG    lPitch;
    DWORD   dwBackBufferCount;
    DWORD   dwRefreshRate;
    DWORD   dwAlphaBitDepth;
    DWORD   dwReserved;
    // Filled by Lock; GetSurfaceDesc leaves it null.
    LPVOID  lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
} DDSURFACEDESC;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG   AddRef() = 0;
    virtual ULONG   Release() = 0;          // the references left
protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile and
    // Release stays the way to let go.
    ~IUnknown() = default;
};

struct IDirectDrawPalette : IUnknown {
    virtual HRESULT GetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* entries) = 0;
    virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY* entries) = 0;
protected:
    ~IDirectDrawPalette() = default;
};

struct IDirectDrawSurface : IUnknown {
    virtual HRESULT Flip(IDirectDrawSurface* target, DWORD flags) = 0;
    // The surface handed out carries no added reference and lives only as long as its primary.
    virtual HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
    virtual HRESULT IsLost() = 0;           // DD_OK while the memory is there
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;
    virtual HRESULT Unlock(LPVOID pixels) = 0;
protected:
    ~IDirectDrawSurface() = default;
};

// Returning DDENUMRET_CANCEL ends the enumeration; other values continue it. The description is
// valid only during the call.
typedef HRESULT (WINAPI* LPDDENUMMODESCALLBACK)(DDSURFACEDESC* desc, LPVOID context);

struct IDirectDraw : IUnknown {
    virtual HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                  IUnknown* outer) = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, IUnknown* outer) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC* desc, LPVOID context,
                                     LPDDENUMMODESCALLBACK callback) = 0;
    virtual HRESULT FlipToGDISurface() = 0;
    virtual HRESULT GetDisplayMode(DDSURFACEDESC* desc) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
protected:
    ~IDirectDraw() = default;
};

// The using line keeps the three-argument SetDisplayMode visible; the five-argument overload
// declared here would otherwise hide it.
struct IDirectDraw2 : IDirectDraw {
    using IDirectDraw::SetDisplayMode;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                   DWORD flags) = 0;
    virtual HRESULT GetAvailableVidMem(DDSCAPS* caps, LPDWORD total, LPDWORD free) = 0;
protected:
    ~IDirectDraw2() = default;
};

typedef IDirectDraw*        LPDIRECTDRAW;
typedef IDirectDraw2*       LPDIRECTDRAW2;
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;
typedef IDirectDrawPalette* LPDIRECTDRAWPALETTE;

// The library's one export.
typedef HRESULT (WINAPI* LPDIRECTDRAWCREATE)(GUID* driver, LPDIRECTDRAW* directDraw, IUnknown* outer);
