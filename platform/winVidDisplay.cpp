// ============================================================================
//  winVidDisplay.cpp - switching the display, surfaces, locking, the palette
//  and presenting the window's DIB section
// ============================================================================
#include "winVid.h"

#include "win.h"
#include "winExit.h"
#include "winFile.h"
#include "winInput.h"
#include "winMem.h"
#include "winSpy.h"
#include "winWindow.h"

#include <cstring>

// Switches the display and owns its surfaces, in two forms: a DirectDraw flip chain in full
// screen, or a DIB section stretched into the main window. vidSetMode picks a listed mode, closes
// the old display, sets up the new one and publishes VidScreen and VidPixelFormat. Drawing happens
// between vidLock and vidUnlock with null, which map the first extra surface into VidScreen;
// vidPresentWindow copies the DIB section to the window. Surfaces are pool blocks linked into
// vidSurfaceList, except back buffer records, which only vidFlipChain holds. Colours are kept in
// vidPalette and passed from there to GDI or DirectDraw.
VidScreenInfo      VidScreen = {};
VidPixelFormatInfo VidPixelFormat = {};
VidModeInfo vidRequestedMode = {};
VidModeInfo vidCurrentMode = {0, 0, 0, 0, 0, 0, 0, 0, VID_KIND_NONE, 0, 0, 0, {0, 0, 0, 0, 0, 0}};
DWORD   vidDisplayFlags = 0;
VidSurface* vidFlipChain[3] = {};
VidSurface* vidExtraSurfaces[3] = {};
VidSurface* vidSurfaceList = nullptr;
LPDIRECTDRAWPALETTE vidDDPalette = nullptr;
HBITMAP vidDibSection = nullptr;
HDC     vidDibDC = nullptr;
HPALETTE vidGdiPalette = nullptr;
PALETTEENTRY vidPalette[256] = {};

namespace {

BYTE    s_splashClosed = 0;

// Laid out as LOGPALETTE with room for 256 entries, since the Windows type declares only one;
// version and count must stay first.
struct LogPalette {
    WORD            version;
    WORD            count;
    PALETTEENTRY    entries[256];
};

HPALETTE CreateLogicalPalette()
{
    LogPalette p = {0x300, 256, {}};
    memcpy(p.entries, vidPalette, sizeof(p.entries));
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&p));
}

VidSurface* NewRecord(size_t extraBytes = 0)
{
    return static_cast<VidSurface*>(winAllocBlock(DWORD(sizeof(VidSurface) + extraBytes)));
}

void CopyModeFields(VidSurface* s, const VidModeInfo& m)
{
    s->width = m.width;
    s->height = m.height;
    s->bitsPerPixel = m.bitsPerPixel;
    s->masksGiven = m.masksGiven;
    s->redMask = m.redMask;
    s->greenMask = m.greenMask;
    s->blueMask = m.blueMask;
}

void Link(VidSurface* s)
{
    s->previous = nullptr;
    s->next = vidSurfaceList;
    if (vidSurfaceList)
        vidSurfaceList->previous = s;
    vidSurfaceList = s;
}

// A record without a predecessor moves the list head only if it is the head, so one with empty
// links that was never in the list leaves it alone.
void Unlink(VidSurface* s)
{
    if (s->previous)
        s->previous->next = s->next;
    else if (vidSurfaceList == s)
        vidSurfaceList = s->next;
    if (s->next)
        s->next->previous = s->previous;
    s->previous = s->next = nullptr;
}

// Unlock, release, unlink, free. A memory surface's pixels live in its
// record's block (or in the DIB section), so freeing the record is all.
void DestroySurface(VidSurface* s)
{
    if (!s)
        return;
    if (s->lockedPixels)
        vidUnlock(s);
    if (s->storageKind == VID_STORAGE_DDRAW && s->ddSurface)
        s->ddSurface->Release();
    Unlink(s);
    winFreeBlock(s);
}

// Zeroes row by row, because the pitch can be wider than the pixels: a 640 wide 16-bit row clears
// 1280 bytes, whatever lockedPitch is. A surface that is already locked is skipped, as vidLock
// refuses it.
void ClearSurface(VidSurface* s)
{
    if (!s || !vidLock(s))
        return;
    size_t rowBytes = size_t(s->width) * s->bitsPerPixel / 8;
    for (LONG y = 0; y < s->height; ++y)
        memset(static_cast<BYTE*>(s->lockedPixels) + size_t(y) * size_t(s->lockedPitch), 0, rowBytes);
    vidUnlock(s);
}

bool CreateDDSurface(VidSurface* s, DWORD placement)
{
    if (!vidDirectDraw2)
        return false;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = DWORD(s->width);
    desc.dwHeight = DWORD(s->height);
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = s->bitsPerPixel == 8 ? DDPF_RGB | DDPF_PALETTEINDEXED8 : DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = s->bitsPerPixel;
    // 8-bit pixels are palette indices and have no masks. For deeper ones the alpha mask is taken
    // from the primary, so that both formats agree.
    if (s->bitsPerPixel != 8) {
        desc.ddpfPixelFormat.dwRBitMask = s->redMask;
        desc.ddpfPixelFormat.dwGBitMask = s->greenMask;
        desc.ddpfPixelFormat.dwBBitMask = s->blueMask;
        if (vidFlipChain[0] && vidFlipChain[0]->ddSurface) {
            DDPIXELFORMAT primary = {};
            primary.dwSize = sizeof(primary);
            if (vidFlipChain[0]->ddSurface->GetPixelFormat(&primary) == DD_OK)
                desc.ddpfPixelFormat.dwRGBAlphaBitMask = primary.dwRGBAlphaBitMask;
        }
    }
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (placement == 2   ? DDSCAPS_NONLOCALVIDMEM | DDSCAPS_VIDEOMEMORY
                                                    : placement == 3 ? DDSCAPS_SYSTEMMEMORY
                                                                     : DDSCAPS_VIDEOMEMORY);
    if (!vidCheckResult(vidDirectDraw2->CreateSurface(&desc, &s->ddSurface, nullptr)))
        return false;
    s->storageKind = VID_STORAGE_DDRAW;
    return true;
}

// The primary takes its size and format from the display mode, so SetDisplayMode has to come
// first. The back buffer count excludes the primary itself: flipBuffers 3 asks for 2 back buffers,
// and 1 asks for a plain surface without flipping.
bool CreatePrimary(VidSurface* s, int flipBuffers)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (flipBuffers > 1) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        desc.dwBackBufferCount = DWORD(flipBuffers - 1);
    }
    if (!vidCheckResult(vidDirectDraw2->CreateSurface(&desc, &s->ddSurface, nullptr)))
        return false;
    s->storageKind = VID_STORAGE_DDRAW;
    return true;
}

// Does nothing unless an 8-bit DirectDraw primary is up. The first call creates the palette and
// attaches it to the chain; later calls only replace the entries of the attached object.
void UpdateDDPalette()
{
    VidSurface* primary = vidFlipChain[0];
    if (!primary || primary->storageKind != VID_STORAGE_DDRAW || primary->bitsPerPixel != 8 || !vidDirectDraw2)
        return;
    if (vidDDPalette) {
        vidCheckResult(vidDDPalette->SetEntries(0, 0, 256, vidPalette));
        return;
    }
    if (!vidCheckResult(vidDirectDraw2->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE | DDPCAPS_ALLOW256,
                                                      vidPalette, &vidDDPalette, nullptr)))
        return;
    for (VidSurface* s : vidFlipChain)
        if (s && s->ddSurface)
            vidCheckResult(s->ddSurface->SetPalette(vidDDPalette));
}

void ReleaseDDPalette()
{
    if (vidDDPalette)
        vidDDPalette->Release();
    vidDDPalette = nullptr;
}

// The window display: the extra images stacked top-down in one DIB section,
// rows rounded up to 4 pixels.
bool SetupDibDisplay(const VidModeInfo& mode)
{
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info = {};
    // A DIB row has to end on a 4-byte boundary, and rounding to 4 pixels gives that at each depth
    // used here: 322 pixels become 324, while 640 stays.
    LONG rowPixels = (mode.width + 3) & ~3;
    info.header.biSize = 40;
    info.header.biWidth = rowPixels;
    // A negative height makes the DIB top-down, so the first row in memory is the top one and
    // image i starts i * height rows in.
    info.header.biHeight = -(LONG(mode.extraSurfaces) * mode.height);
    info.header.biPlanes = 1;
    info.header.biBitCount = mode.bitsPerPixel;
    UINT usage = DIB_RGB_COLORS;
    if (mode.bitsPerPixel == 8) {
        HDC screen = GetDC(nullptr);
        int screenBits = GetDeviceCaps(screen, BITSPIXEL);
        ReleaseDC(nullptr, screen);
        // On a 256-colour screen the colour table holds 16-bit indices into the palette selected
        // in the DC; on other screens it holds the RGB values themselves.
        if (screenBits == 8) {
            auto* indices = reinterpret_cast<WORD*>(info.colors);
            for (int i = 0; i < 256; ++i)
                indices[i] = WORD(i);
            usage = DIB_PAL_COLORS;
        } else {
            for (int i = 0; i < 256; ++i)
                info.colors[i] = RGBQUAD{vidPalette[i].peBlue, vidPalette[i].peGreen, vidPalette[i].peRed, 0};
        }
    } else {
        // BI_BITFIELDS expects three masks where the colour table would start; the default is
        // 5-6-5 for 16 bits. They also go into vidCurrentMode, from which the surface records and
        // vidComputePixelFormat take them.
        DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        if (mode.bitsPerPixel == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0x00FF00;
            masks[2] = 0x0000FF;
        }
        info.header.biCompression = BI_BITFIELDS;
        memcpy(info.colors, masks, sizeof(masks));
        vidCurrentMode.redMask = masks[0];
        vidCurrentMode.greenMask = masks[1];
        vidCurrentMode.blueMask = masks[2];
        vidCurrentMode.masksGiven = 1;
    }

    if (vidDibDC)
        DeleteDC(vidDibDC);
    vidDibDC = CreateCompatibleDC(nullptr);
    if (mode.bitsPerPixel == 8) {
        // The palette is selected before CreateDIBSection, because DIB_PAL_COLORS resolves its
        // indices through the palette of this DC.
        if (!vidGdiPalette)
            vidGdiPalette = CreateLogicalPalette();
        SelectPalette(vidDibDC, vidGdiPalette, FALSE);
        RealizePalette(vidDibDC);
    }
    void* bits = nullptr;
    vidDibSection = CreateDIBSection(vidDibDC, reinterpret_cast<const BITMAPINFO*>(&info), usage, &bits, nullptr, 0);
    if (!vidDibSection || !bits) {
        winFatal("Could not create DIBSection");
        return false;
    }
    LONG pitch = rowPixels * mode.bitsPerPixel / 8;
    memset(bits, 0, size_t(pitch) * size_t(mode.extraSurfaces) * size_t(mode.height));
    SelectObject(vidDibDC, vidDibSection);

    for (int i = 0; i < mode.extraSurfaces; ++i) {
        VidSurface* s = NewRecord();
        if (!s)
            return false;
        CopyModeFields(s, vidCurrentMode);
        s->placement = 3;
        s->storageKind = VID_STORAGE_MEMORY;
        // The images share the DIB section's memory: at 640x480 in 16 bits the pitch is 1280, so a
        // second image would start at byte 614400.
        s->memory = static_cast<BYTE*>(bits) + size_t(i) * size_t(mode.height) * size_t(pitch);
        s->memoryPitch = pitch;
        Link(s);
        vidExtraSurfaces[i] = s;
    }
    // This record is given no pixels. It marks the display as open, because vidCloseDisplay
    // returns at once without vidFlipChain[0], and its storage kind sends that function down the
    // DIB path.
    VidSurface* primary = NewRecord();
    if (!primary)
        return false;
    CopyModeFields(primary, vidCurrentMode);
    primary->placement = 3;
    primary->storageKind = VID_STORAGE_MEMORY;
    Link(primary);
    vidFlipChain[0] = primary;
    return true;
}

bool SetupFullScreen(const VidModeInfo& mode, bool sameKind)
{
    winSetWindowStyle(TRUE, TRUE);
    // The cooperative level is still held when the display stays full screen, since
    // vidCloseDisplay keeps it while resizing; only a change of kind sets it.
    bool ok = sameKind || vidCheckResult(vidDirectDraw2->SetCooperativeLevel(
                              winMainWindow, vidSettings.blockRebootKeys ? DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN
                                                                         : DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN |
                                                                               DDSCL_ALLOWREBOOT));
    ok = ok && vidCheckResult(vidDirectDraw2->SetDisplayMode(DWORD(mode.width), DWORD(mode.height),
                                                              mode.bitsPerPixel, 0, 0));
    if (!ok) {
        if (sameKind)
            ReleaseDDPalette();
        return false;
    }
    int flips = mode.flipBuffers < 1 ? 1 : mode.flipBuffers > 3 ? 3 : mode.flipBuffers;
    for (int i = 0; i < flips; ++i) {
        VidSurface* s = NewRecord();
        if (!s)
            return false;
        CopyModeFields(s, mode);
        s->placement = 1;
        s->storageKind = VID_STORAGE_DDRAW;
        vidFlipChain[i] = s;
    }
    if (!CreatePrimary(vidFlipChain[0], flips)) {
        for (VidSurface*& s : vidFlipChain) {
            winFreeBlock(s);
            s = nullptr;
        }
        return false;
    }
    // Only the primary is linked. The back buffers belong to its complex surface and go with it,
    // so vidCloseDisplay just frees their records.
    Link(vidFlipChain[0]);
    if (flips >= 2) {
        DDSCAPS caps = {DDSCAPS_BACKBUFFER};
        vidCheckResult(vidFlipChain[0]->ddSurface->GetAttachedSurface(&caps, &vidFlipChain[1]->ddSurface));
    }
    if (flips == 3 && vidFlipChain[1]->ddSurface) {
        DDSCAPS caps = {DDSCAPS_FLIP};
        vidCheckResult(vidFlipChain[1]->ddSurface->GetAttachedSurface(&caps, &vidFlipChain[2]->ddSurface));
    }
    // The attached surfaces must be known by now, because a new palette is set on each chain
    // surface that exists.
    UpdateDDPalette();
    if (mode.bitsPerPixel > 8) {
        DDPIXELFORMAT format = {};
        format.dwSize = sizeof(format);
        if (vidCheckResult(vidFlipChain[0]->ddSurface->GetPixelFormat(&format))) {
            vidCurrentMode.redMask = format.dwRBitMask;
            vidCurrentMode.greenMask = format.dwGBitMask;
            vidCurrentMode.blueMask = format.dwBBitMask;
            vidCurrentMode.masksGiven = 1;
        }
    }
    return true;
}

} // namespace

// ---- Pixel format --------------------------------------------------------------------------------------
void vidComputePixelFormat(int bitsPerPixel, DWORD redMask, DWORD greenMask, DWORD blueMask, VidPixelFormatInfo* out)
{
    *out = VidPixelFormatInfo{};
    if (bitsPerPixel <= 8)
        return;
    // Finds the lowest set bit, then the length of the run of ones above it: 0xF800 gives shift 11
    // and 5 bits. The test against 32 ends the count for a mask that reaches bit 31, where the
    // next shift would be undefined.
    auto split = [](DWORD mask, DWORD* shift, DWORD* bits) {
        *shift = *bits = 0;
        if (!mask)
            return;
        while (!(mask & (1u << *shift)))
            ++*shift;
        while (*shift + *bits < 32 && (mask & (1u << (*shift + *bits))))
            ++*bits;
    };
    split(redMask, &out->redShift, &out->redBits);
    split(greenMask, &out->greenShift, &out->greenBits);
    split(blueMask, &out->blueShift, &out->blueBits);
    out->redMask = redMask;
    out->greenMask = greenMask;
    out->blueMask = blueMask;
    // 5, 6 and 5 bits give 1280 + 96 + 5 = 1381, which is 0x565.
    out->code = out->redBits * 256 + out->greenBits * 16 + out->blueBits;
}

// ---- Switching -------------------------------------------------------------------------------------------
BOOL vidSetMode(VidModeInfo request)
{
    vidDisplayFlags |= VID_FLAG_MODE_CHANGE;
    VidModeInfo matched;
    if (vidGetModes(&request, &matched, 1) != 1) {
        vidDisplayFlags &= ~VID_FLAG_MODE_CHANGE;
        return FALSE;
    }
    // Unlocked through null so that VidScreen is cleared with the surface; closing the display
    // would unlock the surface record alone.
    if (VidScreen.pixels)
        vidUnlock(nullptr);
    VidScreen.pixels = nullptr;
    VidScreen.pitch = 0;
    // Read before vidCurrentMode is replaced below. Before the first mode the kind is 255, which
    // equals no listed one, so this is false.
    bool sameKind = vidCurrentMode.displayKind == matched.displayKind;
    bool fullScreen = matched.displayKind == VID_KIND_FULLSCREEN;
    // Buffer counts are kept within the three slots each chain has.
    if (request.explicitBuffers == 1) {
        matched.flipBuffers = request.flipBuffers > 3 ? 3 : request.flipBuffers;
        matched.extraSurfaces = request.extraSurfaces > 3 ? 3 : request.extraSurfaces;
    } else {
        // Without explicit counts, full screen gets a primary, one back buffer and one drawing
        // surface; a window gets one image and no flip buffers.
        matched.extraSurfaces = 1;
        matched.flipBuffers = fullScreen ? 2 : 0;
    }
    if (!fullScreen && matched.extraSurfaces == 0)
        matched.extraSurfaces = 1;          // the window is drawn from the first image
    if (!s_splashClosed) {
        splashClose();
        s_splashClosed = 1;
    }
    // The screen follows the matched mode, so a request that left width,
    // height or depth open still publishes the real size.
    VidScreen.width = matched.width;
    VidScreen.height = matched.height;
    VidScreen.bitsPerPixel = matched.bitsPerPixel;
    VidScreen.pixelShift = matched.bitsPerPixel >> 4;
    vidRequestedMode = request;
    vidCurrentMode = matched;
    // Closes what the previous mode set up, although vidCurrentMode already names the new one; the
    // function goes by the storage kind of the old primary, not by the mode.
    vidCloseDisplay(sameKind);

    if (!fullScreen) {
        if (!SetupDibDisplay(vidCurrentMode)) {
            vidDisplayFlags &= ~VID_FLAG_MODE_CHANGE;
            return FALSE;
        }
        winSnapWindow();
        winSetWindowStyle(FALSE, TRUE);
    } else if (!vidDirectDraw2 || !SetupFullScreen(vidCurrentMode, sameKind)) {
        vidDisplayFlags &= ~VID_FLAG_MODE_CHANGE;
        return FALSE;
    }
    vidComputePixelFormat(vidCurrentMode.bitsPerPixel, vidCurrentMode.redMask, vidCurrentMode.greenMask,
                          vidCurrentMode.blueMask, &VidPixelFormat);
    if (fullScreen) {
        // The template is copied after the setup has filled in the masks, so the drawing surfaces
        // get the primary's pixel layout; placement 3 puts them in system memory.
        VidModeInfo surfaceTemplate = vidCurrentMode;
        surfaceTemplate.placement = 3;
        for (int i = 0; i < vidCurrentMode.extraSurfaces; ++i) {
            vidExtraSurfaces[i] = vidCreateSurface(surfaceTemplate, TRUE);
            if (!vidExtraSurfaces[i]) {
                vidDisplayFlags &= ~VID_FLAG_MODE_CHANGE;
                return FALSE;
            }
        }
    }
    SetForegroundWindow(winMainWindow);
    vidDisplayFlags &= ~VID_FLAG_MODE_CHANGE;
    return TRUE;
}

void vidCloseDisplay(BOOL resizing)
{
    // Without a primary record no display is open, so a second call does nothing. The flag turns
    // away a call made while the GDI or DirectDraw part is being torn down.
    if ((vidDisplayFlags & VID_FLAG_CLOSING) || !vidFlipChain[0])
        return;
    const char* text = resizing ? "Resizing display " : "Closing display ";
    bool fullScreen = vidFlipChain[0]->storageKind == VID_STORAGE_DDRAW;
    for (int i = 0; i < 3; ++i) {
        DestroySurface(vidExtraSurfaces[i]);
        vidExtraSurfaces[i] = nullptr;
        if (fullScreen && vidFlipChain[i] && vidFlipChain[i]->ddSurface)
            ClearSurface(vidFlipChain[i]);
    }
    DestroySurface(vidFlipChain[0]);
    for (int i = 1; i < 3; ++i)
        if (vidFlipChain[i])
            winFreeBlock(vidFlipChain[i]);
    vidFlipChain[0] = vidFlipChain[1] = vidFlipChain[2] = nullptr;
    vidDisplayFlags |= VID_FLAG_CLOSING;
    if (fullScreen) {
        winLog("VID: %s(DirectDraw)", text);
        // Resizing keeps the exclusive level for the mode set that follows; only a real close
        // gives the screen back to GDI.
        if (!resizing && vidDirectDraw2) {
            vidCheckResult(vidDirectDraw2->SetCooperativeLevel(winMainWindow, DDSCL_NORMAL));
            vidDirectDraw2->FlipToGDISurface();
        }
        ReleaseDDPalette();
    } else {
        winLog("VID: %s(DIBSection)", text);
        if (vidDibSection)
            DeleteObject(vidDibSection);
        if (vidGdiPalette)
            DeleteObject(vidGdiPalette);
        if (vidDibDC)
            DeleteDC(vidDibDC);
        vidDibSection = nullptr;
        vidGdiPalette = nullptr;
        vidDibDC = nullptr;
    }
    vidDisplayFlags &= ~VID_FLAG_CLOSING;
}

// ---- Surfaces --------------------------------------------------------------------------------------------
VidSurface* vidCreateSurface(VidModeInfo t, BOOL directDraw)
{
    if (t.width <= 0 || t.height <= 0)
        return nullptr;
    BYTE placement = t.placement ? t.placement : 3;
    // Depth 0 asks for the format of the current display. Before the first mode is set that depth
    // is 0 too, and the call returns null.
    if (t.bitsPerPixel == 0) {
        t.bitsPerPixel = vidCurrentMode.bitsPerPixel;
        t.masksGiven = vidCurrentMode.masksGiven;
        t.redMask = vidCurrentMode.redMask;
        t.greenMask = vidCurrentMode.greenMask;
        t.blueMask = vidCurrentMode.blueMask;
    }
    if (t.bitsPerPixel == 0)
        return nullptr;
    VidSurface* s;
    if (directDraw) {
        s = NewRecord();
        if (!s)
            return nullptr;
        CopyModeFields(s, t);
        s->placement = placement;
        if (!CreateDDSurface(s, placement)) {
            winFreeBlock(s);
            return nullptr;
        }
    } else {
        if (placement != 3)
            return nullptr;
        // One block: the record, then the pixels from the next 32-byte boundary.
        uint64_t pixels = uint64_t(t.width) * uint64_t(t.height) * t.bitsPerPixel / 8;
        // The size is computed in 64 bits and limited here, so that the record plus 32 more bytes
        // still fits the DWORD that NewRecord passes on.
        if (pixels > 0x7FFFFFFFu)
            return nullptr;
        s = NewRecord(size_t(pixels) + 32);
        if (!s)
            return nullptr;
        CopyModeFields(s, t);
        s->placement = placement;
        uintptr_t start = reinterpret_cast<uintptr_t>(s) + sizeof(VidSurface);
        // Rounding up skips at most 31 bytes, which the 32 extra bytes cover: a start ending in
        // 0x44 moves to 0x60.
        s->memory = reinterpret_cast<BYTE*>((start + 31) & ~uintptr_t(31));
        s->memoryPitch = t.width * t.bitsPerPixel / 8;
        s->storageKind = VID_STORAGE_MEMORY;
    }
    Link(s);
    return s;
}

BOOL vidLock(VidSurface* s)
{
    if (!s) {
        // The call fails if the drawing surface is already mapped, if there is none, or if it was
        // locked through its own pointer, because locks do not nest.
        if (VidScreen.pixels || !vidExtraSurfaces[0] || !vidLock(vidExtraSurfaces[0]))
            return FALSE;
        VidScreen.pixels = vidExtraSurfaces[0]->lockedPixels;
        VidScreen.pitch = vidExtraSurfaces[0]->lockedPitch;
        return TRUE;
    }
    if (s->lockedPixels)
        return FALSE;
    if (s->storageKind == VID_STORAGE_DDRAW) {
        if (!s->ddSurface)
            return FALSE;
        DDSURFACEDESC desc = {};
        desc.dwSize = sizeof(desc);
        HRESULT r = s->ddSurface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, nullptr);
        // A DirectDraw that does not know DDLOCK_NOSYSLOCK answers E_INVALIDARG, so the lock is
        // tried again without it.
        if (r == E_INVALIDARG)
            r = s->ddSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
        if (!vidCheckResult(r))
            return FALSE;
        s->lockedPixels = desc.lpSurface;
        s->lockedPitch = desc.lPitch;
        return TRUE;
    }
    if (!s->memory)
        return FALSE;
    s->lockedPixels = s->memory;
    s->lockedPitch = s->memoryPitch;
    return TRUE;
}

BOOL vidUnlock(VidSurface* s)
{
    if (!s) {
        if (!VidScreen.pixels || !vidExtraSurfaces[0])
            return FALSE;
        BOOL ok = vidUnlock(vidExtraSurfaces[0]);
        VidScreen.pixels = nullptr;
        VidScreen.pitch = 0;
        return ok;
    }
    if (!s->lockedPixels)
        return FALSE;
    BOOL ok = TRUE;
    if (s->storageKind == VID_STORAGE_DDRAW && s->ddSurface)
        ok = vidCheckResult(s->ddSurface->Unlock(s->lockedPixels));
    // The record counts as unlocked whatever DirectDraw answered, so a later vidLock tries again.
    s->lockedPixels = nullptr;
    s->lockedPitch = 0;
    return ok;
}

// ---- Palette ------------------------------------------------------------------------------------------------
void vidSetPalette(const BYTE* entries, BOOL keepSystemColours)
{
    if (VidScreen.pixels || !entries)
        return;
    for (int i = 0; i < 256; ++i) {
        vidPalette[i].peRed = entries[4 * i];
        vidPalette[i].peGreen = entries[4 * i + 1];
        vidPalette[i].peBlue = entries[4 * i + 2];
    }
    bool window = vidCurrentMode.displayKind == VID_KIND_WINDOW;
    HDC screen = GetDC(nullptr);
    if (window || keepSystemColours) {
        // Windows keeps the first and last 10 entries for its own colours, so they are read back
        // over the caller's, which leaves 10 to 245, or 236 colours.
        GetSystemPaletteEntries(screen, 0, 10, vidPalette);
        GetSystemPaletteEntries(screen, 246, 10, vidPalette + 246);
    }
    if (window) {
        SetSystemPaletteUse(screen, SYSPAL_NOSTATIC);
        SetSystemPaletteUse(screen, SYSPAL_STATIC);
        // PC_NOCOLLAPSE asks for a slot of its own for each of these colours instead of a match
        // with an equal one already in the system palette.
        for (int i = 0; i < 256; ++i)
            vidPalette[i].peFlags = i >= 10 && i <= 245 ? PC_NOCOLLAPSE : 0;
        if (vidDibDC) {
            HPALETTE fresh = CreateLogicalPalette();
            HPALETTE previous = SelectPalette(vidDibDC, fresh, FALSE);
            RealizePalette(vidDibDC);
            // A palette should not be deleted while selected, so the new one is selected first;
            // the old one goes only if it is what this DC gave back.
            if (vidGdiPalette && previous == vidGdiPalette)
                DeleteObject(vidGdiPalette);
            vidGdiPalette = fresh;
            RGBQUAD colours[256];
            for (int i = 0; i < 256; ++i)
                colours[i] = RGBQUAD{vidPalette[i].peBlue, vidPalette[i].peGreen, vidPalette[i].peRed, 0};
            // The DIB section got its colour table when it was created, so new colours have to be
            // written into it.
            SetDIBColorTable(vidDibDC, 0, 256, colours);
        }
    } else {
        UpdateDDPalette();
    }
    ReleaseDC(nullptr, screen);
}

// ---- Presenting the window ----------------------------------------------------------------------------------
void vidPresentWindow()
{
    if (!winMainWindow || !vidDibDC)
        return;
    int width = winClientRect.right - winClientRect.left;
    int height = winClientRect.bottom - winClientRect.top;
    HDC dc = GetDC(winMainWindow);
    if (!dc)
        return;
    int saved = SaveDC(dc);
    HPALETTE previous = vidGdiPalette ? SelectPalette(dc, vidGdiPalette, FALSE) : nullptr;
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    RealizePalette(dc);
    // Copies the first image, one pixel short in both directions. In an 800x600 client the picture
    // covers columns 0 to 798 and rows 0 to 598; the black outline then takes column 799 and row
    // 599, while its left and top edges fall outside at -1.
    StretchBlt(dc, 0, 0, width - 1, height - 1, vidDibDC, 0, 0, vidCurrentMode.width, vidCurrentMode.height, SRCCOPY);
    // The last column and row stay black.
    Rectangle(dc, -1, -1, width, height);
    RestoreDC(dc, saved);
    if (previous)
        SelectPalette(dc, previous, FALSE);
    ReleaseDC(winMainWindow, dc);
}

void vidPaintWindow(HWND window)
{
    RECT client;
    if (!GetClientRect(window, &client))
        return;
    PAINTSTRUCT paint;
    // BeginPaint validates the window even though vidPresentWindow draws through a DC of its own;
    // without it Windows would send WM_PAINT again and again.
    BeginPaint(window, &paint);
    if (vidCurrentMode.displayKind == VID_KIND_WINDOW)
        vidPresentWindow();
    else
        FillRect(paint.hdc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(window, &paint);
}

// ---- Tests ----------------------------------------------------------------------------------------------------
void vidResetState()
{
    if (VidScreen.pixels)
        vidUnlock(nullptr);
    vidCloseDisplay(FALSE);
    // Surfaces created outside vidSetMode are in neither chain and are still listed here.
    // DestroySurface unlinks the head, so the loop ends; they go before vidShutdown releases
    // DirectDraw.
    while (vidSurfaceList)
        DestroySurface(vidSurfaceList);
    vidShutdown();
    vidResetModeCache();
    vidSettings = VidSettings{0, 0, 0, 0, 0, 0, 0, 0, 2, nullptr, nullptr, nullptr};
    vidWindowModesWanted = 1;
    VidScreen = VidScreenInfo{};
    VidPixelFormat = VidPixelFormatInfo{};
    vidRequestedMode = VidModeInfo{};
    vidCurrentMode = VidModeInfo{};
    vidCurrentMode.displayKind = VID_KIND_NONE;
    vidDisplayFlags = 0;
    memset(vidFrameTimes, 0, sizeof(vidFrameTimes));
    vidFramePosition = 0;
    memset(vidPalette, 0, sizeof(vidPalette));
    vidLastError[0] = 0;
    vidOutputWasRunning = 0;
    s_splashClosed = 0;
}
