// ============================================================================
//  winVid.h - the video layer: mode list, display switching, surfaces,
//  palette, suspension and the frame-time ring
//
//  Two kinds of display: DirectDraw full screen (kind 5) and a window (kind
//  4) whose picture lives in a DIB section stretched into the main window's
//  client area. DirectDraw is loaded at run time ("ddraw.dll"); without it
//  the layer offers window modes only. The game configures the layer once
//  (vidConfigure) and reads VidScreen and VidPixelFormat directly.
// ============================================================================
#pragma once

#include "ddraw.h"
#include "windows.h"

// ---- Modes ----------------------------------------------------------------------------------
// Passed by value and copied whole, never stored in a file: natural alignment.
struct VidModeInfo {
    BYTE        placement;              // surface templates: where the surface lives; 0 in modes
    LONG        width, height;
    BYTE        bitsPerPixel;           // 8, 16, 24 or 32
    BYTE        masksGiven;             // the three masks describe the pixel layout
    DWORD       redMask, greenMask, blueMask;
    BYTE        displayKind;            // 4 window, 5 full screen; requests also 0 any, 1 any window, 2 any full screen
    BYTE        explicitBuffers;        // 1: the next two fields count
    BYTE        flipBuffers;            // primary plus back buffers
    BYTE        extraSurfaces;          // off-screen drawing surfaces
    DWORD       reserved[6];
};

enum {
    VID_KIND_ANY = 0, VID_KIND_ANY_WINDOW = 1, VID_KIND_ANY_FULLSCREEN = 2,
    VID_KIND_WINDOW = 4, VID_KIND_FULLSCREEN = 5, VID_KIND_NONE = 255,
};

struct VidSettings {
    BYTE        fullScreenOnly;         // no window modes; the switch request minimises
    BYTE        noMenuBar;
    BYTE        swallowKeyMenu;         // SC_KEYMENU answered without action
    BYTE        noAltEnter;
    BYTE        blockRebootKeys;        // full screen without DDSCL_ALLOWREBOOT
    BYTE        allowNormalMinimize;    // window mode: SC_MINIMIZE handled by the system
    int         depthMenuItems;         // bit i: the window menu offers 8 * (i + 1) bits
    int         enabledDepthItems;      // bit i: that item is enabled
    int         scalingMode;            // 0 to 4; 2 before any configuration
    void        (*minimizeHandler)(int);        // replaces the switch request's own handling
    int         (*modeFilter)(VidModeInfo);     // nonzero keeps a mode; null keeps all
    int         (*setModeHandler)(VidModeInfo);  // replaces vidSetMode when the layer switches on its own (1: done)
};

extern VidSettings vidSettings;
extern BYTE     vidWindowModesWanted;   // 1
extern VidModeInfo* vidModes;           // the mode list, sorted: full screen first, deep first, large first
extern int      vidModeCount, vidModeCapacity;
extern LONG     vidWindowSizes[7][2];   // 320x200 ... 800x600, in the order the list is built

void        vidInitModes();             // start-up: the DirectDraw check and the first mode list
int         vidConfigure(VidSettings settings);        // returns 1
void        vidRebuildModeList();
// Copies the modes matching `request` (all with null) in list order; the count written.
int         vidGetModes(const VidModeInfo* request, VidModeInfo* out, int capacity);
int         vidCheckResult(HRESULT result);            // 1 for DD_OK
void        vidShutdown();

// ---- Frame times -----------------------------------------------------------------------------
extern DWORD    vidFrameTimes[256];
extern DWORD    vidFramePosition;
void        vidFrameTick();             // at the start of every frame
int         vidGetFrameRate();          // frames of the last 1000 ms

// ---- DirectDraw ---------------------------------------------------------------------------------
extern HMODULE  vidDDrawModule;
extern LPDIRECTDRAWCREATE vidDirectDrawCreate;
extern LPDIRECTDRAW  vidDirectDraw;
extern LPDIRECTDRAW2 vidDirectDraw2;
extern char     vidLastError[128];      // the text of the last DirectDraw failure

// ---- Surfaces and the display --------------------------------------------------------------------
struct VidSurface {
    BYTE        placement;              // 0/1 video memory, 2 AGP, 3 system memory
    LONG        width, height;
    BYTE        bitsPerPixel;
    BYTE        masksGiven;
    DWORD       redMask, greenMask, blueMask;
    void*       lockedPixels;           // null while not locked
    LONG        lockedPitch;
    LPDIRECTDRAWSURFACE ddSurface;      // storage 5
    BYTE*       memory;                 // storage 4
    LONG        memoryPitch;
    DWORD       storageKind;            // VID_STORAGE_*
    VidSurface* previous;
    VidSurface* next;
};
enum { VID_STORAGE_MEMORY = 4, VID_STORAGE_DDRAW = 5 };

enum {
    VID_FLAG_SUSPENDING = 1, VID_FLAG_RESTORING = 2, VID_FLAG_MODE_CHANGE = 4, VID_FLAG_CLOSING = 8,
};

struct VidScreenInfo {
    int         pixelShift;             // bits per pixel >> 4: 0 for 8, 1 for 16, 2 for 32
    int         bitsPerPixel;
    int         height;
    int         width;
    int         pitch;                  // of the locked drawing surface
    void*       pixels;                 // null while the drawing surface is not locked
};

struct VidPixelFormatInfo {
    DWORD       code;                   // red bits * 256 + green bits * 16 + blue bits (0x565)
    DWORD       blueBits, blueMask;
    DWORD       greenShift, greenBits, greenMask;
    DWORD       redShift, redBits, redMask;
    DWORD       blueShift;
};

extern VidScreenInfo      VidScreen;
extern VidPixelFormatInfo VidPixelFormat;
extern VidModeInfo vidRequestedMode;    // the last request made to vidSetMode
extern VidModeInfo vidCurrentMode;      // displayKind is the current display kind (255: none set)
extern DWORD    vidDisplayFlags;
extern VidSurface* vidFlipChain[3];     // primary and back buffers
extern VidSurface* vidExtraSurfaces[3]; // the first is the drawing surface
extern VidSurface* vidSurfaceList;      // every live surface, newest first
extern LPDIRECTDRAWPALETTE vidDDPalette;
extern HBITMAP  vidDibSection;
extern HDC      vidDibDC;
extern HPALETTE vidGdiPalette;
extern PALETTEENTRY vidPalette[256];    // the logical palette

BOOL        vidSetMode(VidModeInfo request);
void        vidCloseDisplay(BOOL resizing);
VidSurface* vidCreateSurface(VidModeInfo surfaceTemplate, BOOL directDraw);
BOOL        vidLock(VidSurface* surface);       // null: the drawing surface, into VidScreen
BOOL        vidUnlock(VidSurface* surface);
// 256 entries of red, green, blue, ignored.
void        vidSetPalette(const BYTE* entries, BOOL keepSystemColours);
void        vidPaintWindow(HWND window);
void        vidPresentWindow();
// The pixel layout of a depth and its masks: 0 for 8 bits.
void        vidComputePixelFormat(int bitsPerPixel, DWORD redMask, DWORD greenMask, DWORD blueMask,
                                  VidPixelFormatInfo* out);

// ---- Suspension and switch requests ----------------------------------------------------------------
extern BYTE     vidOutputWasRunning;
void        vidSuspend(BOOL wait);
void        vidResume();
void        vidHandleSwitchRequest();
void        vidWaitAfterScreenSaver();
BOOL        vidIsLost();
void        vidRestoreSurfaces(BOOL reset);

void        vidResetState();            // tests: display closed, DirectDraw released, settings as at start
void        vidResetModeCache();        // forgets the enumerated full-screen modes
