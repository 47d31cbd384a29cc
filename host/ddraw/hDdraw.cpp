// ============================================================================
//  hDdraw.cpp - the DirectDraw stand-in ("ddraw.dll") on the Win32
//  stand-in's window system
//
//  Surfaces live in memory. The primary surface shows in the cooperative
//  window: a flip rotates the chain's pixels and presents the new front
//  buffer, and unlocking the primary presents it too. Display modes are the
//  display's sizes at 8, 16 and 32 bits; setting one puts the window full
//  screen. Without a display the library does not load.
//
//  Attached back buffers belong to their primary: GetAttachedSurface hands
//  them out without a reference, and they go when the primary goes.
// ============================================================================
#include "ddraw.h"

#include "hWin32.h"

#include <cstring>
#include <memory>
#include <vector>

// Builds the library from three reference-counted classes, reached by way of a module entry
// registered during static initialisation. GetProc yields DirectDrawCreate, which makes the
// DirectDraw object, and that object makes palettes and surfaces. It also keeps the window,
// cooperative level and mode, and these must be set in that order: a mode needs the exclusive
// level, and a primary surface needs a mode. Surfaces copy window, size and format when created,
// so a later mode change does not alter them. Pixels are written through Lock's pointer, moved
// between buffers by Flip, and turned into 0x00RRGGBB by Present for the window.
const IID IID_IDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const IID IID_IDirect3D2 = {0x6AAE1EC1, 0x662A, 0x11D0, {0x88, 0x9D, 0x00, 0xAA, 0x00, 0xBB, 0xB7, 0x6A}};

namespace {

bool SameIid(REFIID a, REFIID b) { return memcmp(&a, &b, sizeof(IID)) == 0; }

// Gives the usual channel layout for a depth: 5-6-5 at 16 bits and 8-8-8 at 24 and 32. Other
// depths, 8 included, get zero masks because their colours do not lie in the pixel itself.
void MasksFor(DWORD bits, DWORD* r, DWORD* g, DWORD* b)
{
    *r = *g = *b = 0;
    if (bits == 16) {
        *r = 0xF800; *g = 0x07E0; *b = 0x001F;
    } else if (bits == 32 || bits == 24) {
        *r = 0xFF0000; *g = 0x00FF00; *b = 0x0000FF;
    }
}

void FillFormat(DDPIXELFORMAT* f, DWORD bits, DWORD r, DWORD g, DWORD b)
{
    // Clearing first leaves dwFourCC and the alpha mask at 0, as neither is set below.
    memset(f, 0, sizeof(*f));
    f->dwSize = sizeof(*f);
    f->dwFlags = bits == 8 ? DDPF_RGB | DDPF_PALETTEINDEXED8 : DDPF_RGB;
    f->dwRGBBitCount = bits;
    f->dwRBitMask = r;
    f->dwGBitMask = g;
    f->dwBBitMask = b;
}

// Counts the zero bits below a mask's lowest set bit, so 0x07E0 gives 5. The test on m ends the
// loop for an empty mask, which gives 0.
int LowBit(DWORD m) { int s = 0; while (m && !(m & 1)) { m >>= 1; ++s; } return s; }
// Counts the unbroken run of ones starting at the lowest set bit, so 0x07E0 gives 6. In a mask
// with a gap only the first run counts.
int Bits(DWORD m) { m >>= LowBit(m); int n = 0; while (m & 1) { m >>= 1; ++n; } return n; }

// Takes one channel out of a pixel and brings it to 0..255. An empty mask gives 0, which also
// keeps the division below from having a zero divisor.
BYTE Expand(DWORD v, DWORD mask)
{
    int bits = Bits(mask);
    if (!bits)
        return 0;
    DWORD c = (v & mask) >> LowBit(mask);
    // Wide fields keep their top eight bits. Narrow ones are scaled so that the largest value
    // reaches 255: with 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
    return BYTE(bits >= 8 ? c >> (bits - 8) : c * 255 / ((1u << bits) - 1));
}

class Palette final : public IDirectDrawPalette {
public:
    // A non-null pointer must lead to all 256 entries, since the whole table is copied. With null
    // the table stays zero, which is black.
    explicit Palette(const PALETTEENTRY* e) { if (e) memcpy(entries, e, sizeof(entries)); }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        ULONG left = --refs;
        if (!left)
            delete this;
        return left;
    }
    HRESULT GetEntries(DWORD, DWORD start, DWORD count, PALETTEENTRY* out) override
    {
        if (!out || start + count > 256)
            return DDERR_INVALIDPARAMS;
        memcpy(out, entries + start, count * sizeof(PALETTEENTRY));
        return DD_OK;
    }
    // Changes only the table. The window shows the new colours at the next Present, that is, at a
    // flip or when the primary is unlocked.
    HRESULT SetEntries(DWORD, DWORD start, DWORD count, PALETTEENTRY* in) override
    {
        if (!in || start + count > 256)
            return DDERR_INVALIDPARAMS;
        memcpy(entries + start, in, count * sizeof(PALETTEENTRY));
        return DD_OK;
    }

    PALETTEENTRY entries[256] = {};

private:
    // Private, so a palette cannot live on the stack or be deleted from outside; Release is what
    // ends it.
    ~Palette() = default;
    ULONG refs = 1;
};

class DirectDraw;

class Surface final : public IDirectDrawSurface {
public:
    Surface(HWND window, DWORD w, DWORD h, DWORD b, DWORD r, DWORD g, DWORD bl, bool isPrimary)
        : window(window), width(w), height(h), bits(b), red(r), green(g), blue(bl), primary(isPrimary)
    {
        // Rounds the row size up to a multiple of four bytes: 5 pixels at 24 bits need 15 bytes
        // and get 16.
        pitch = LONG(((w * b / 8) + 3) & ~3u);
        pixels.assign(size_t(pitch) * h, 0);
    }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    // An attached back buffer is not deleted when its count reaches 0, because the primary's chain
    // owns it and would delete it a second time. It can therefore be released again while it
    // exists, and the test on refs keeps the count at 0 instead of wrapping.
    ULONG Release() override
    {
        ULONG left = refs ? --refs : 0;
        if (!left && !attachedTo)
            delete this;
        return left;
    }
    // Only pixel storage changes hands; the Surface objects stay put, so callers' interface
    // pointers and the primary's palette remain as they were. With front A and backs B and C, the
    // result is front B and backs C and A. The target and flags are ignored.
    HRESULT Flip(IDirectDrawSurface*, DWORD) override
    {
        if (!primary || chain.empty())
            return DDERR_NOTFOUND;
        // The front takes the first back buffer's picture; the rest move up.
        std::vector<BYTE> front = std::move(pixels);
        pixels = std::move(chain[0]->pixels);
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            chain[i]->pixels = std::move(chain[i + 1]->pixels);
        // The old front goes to the end of the chain. With a single back buffer the loop above
        // does nothing and this completes a plain swap.
        chain.back()->pixels = std::move(front);
        Present();
        return DD_OK;
    }
    // A primary answers with its first back buffer. A back buffer asked for DDSCAPS_FLIP answers
    // with the one after it, so a caller can walk the chain until the last returns DDERR_NOTFOUND.
    HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** out) override
    {
        if (!caps || !out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        Surface* next = nullptr;
        if (primary && (caps->dwCaps & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP)) && !chain.empty())
            next = chain[0].get();
        else if (attachedTo && (caps->dwCaps & DDSCAPS_FLIP)) {
            auto& c = attachedTo->chain;
            for (size_t i = 0; i + 1 < c.size(); ++i)
                if (c[i].get() == this)
                    next = c[i + 1].get();
        }
        if (!next)
            return DDERR_NOTFOUND;
        *out = next;
        return DD_OK;
    }
    HRESULT GetPixelFormat(DDPIXELFORMAT* f) override
    {
        if (!f)
            return DDERR_INVALIDPARAMS;
        FillFormat(f, bits, red, green, blue);
        return DD_OK;
    }
    HRESULT GetSurfaceDesc(DDSURFACEDESC* d) override
    {
        if (!d)
            return DDERR_INVALIDPARAMS;
        // The caller's dwSize is kept across the clearing and handed back unchanged. The whole
        // record is written whatever that size says.
        DWORD size = d->dwSize;
        memset(d, 0, sizeof(*d));
        d->dwSize = size;
        d->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        d->dwWidth = width;
        d->dwHeight = height;
        d->lPitch = pitch;
        FillFormat(&d->ddpfPixelFormat, bits, red, green, blue);
        d->ddsCaps.dwCaps = primary ? DDSCAPS_PRIMARYSURFACE : DDSCAPS_OFFSCREENPLAIN;
        return DD_OK;
    }
    HRESULT IsLost() override { return DD_OK; }
    // Gives direct access to the pixels. The rectangle is ignored, so lpSurface is the top left of
    // the whole surface. A second lock before Unlock gets DDERR_SURFACEBUSY and leaves the
    // caller's record untouched.
    HRESULT Lock(RECT*, DDSURFACEDESC* d, DWORD, HANDLE) override
    {
        if (!d)
            return DDERR_INVALIDPARAMS;
        if (locked)
            return DDERR_SURFACEBUSY;
        // Must come before lpSurface is set, because it clears the whole record.
        GetSurfaceDesc(d);
        d->lpSurface = pixels.data();
        locked = true;
        return DD_OK;
    }
    HRESULT Restore() override { return DD_OK; }
    HRESULT SetPalette(IDirectDrawPalette* p) override
    {
        // The new palette gains its reference before the old one loses its own; in the other
        // order, setting the same palette again could destroy it. Holding a reference lets the
        // caller release the palette straight away. Null detaches the current one.
        if (p)
            p->AddRef();
        if (palette)
            palette->Release();
        // The cast holds only for palettes made by this library's CreatePalette.
        palette = static_cast<Palette*>(p);
        return DD_OK;
    }
    HRESULT Unlock(LPVOID) override
    {
        if (!locked)
            return DDERR_NOTLOCKED;
        locked = false;
        if (primary)
            Present();
        return DD_OK;
    }

    // Shows the front buffer in the window.
    void Present()
    {
        std::vector<DWORD> image(size_t(width) * height);
        for (DWORD y = 0; y < height; ++y) {
            const BYTE* row = pixels.data() + size_t(y) * size_t(pitch);
            for (DWORD x = 0; x < width; ++x) {
                DWORD out = 0;
                if (bits == 8) {
                    // An 8-bit surface with no palette is presented as black.
                    const PALETTEENTRY* e = palette ? &palette->entries[row[x]] : nullptr;
                    out = e ? DWORD(e->peRed) << 16 | DWORD(e->peGreen) << 8 | e->peBlue : 0;
                } else {
                    DWORD v = 0;
                    // Copies just the pixel's own bytes into the low end of v, which relies on
                    // little-endian order. At 24 bits that is three bytes, and the fourth stays 0.
                    memcpy(&v, row + x * (bits / 8), bits / 8);
                    out = DWORD(Expand(v, red)) << 16 | DWORD(Expand(v, green)) << 8 | Expand(v, blue);
                }
                image[size_t(y) * width + x] = out;
            }
        }
        hostPresentPixels(window, image.data(), int(width), int(height), int(width));
    }

    HWND        window;
    DWORD       width, height, bits, red, green, blue;
    bool        primary;
    LONG        pitch = 0;
    std::vector<BYTE> pixels;
    bool        locked = false;
    Palette*    palette = nullptr;
    // Set for back buffers and null for others; it points back without owning.
    Surface*    attachedTo = nullptr;
    // Owns the back buffers in flip order. The deleter is a function because unique_ptr's default
    // one cannot reach the private destructor.
    std::vector<std::unique_ptr<Surface, void (*)(Surface*)>> chain;

private:
    friend class DirectDraw;
    // Gives back the reference taken by SetPalette. The chain member is destroyed after this body,
    // and the back buffers go with it.
    ~Surface()
    {
        if (palette)
            palette->Release();
    }
    static void DeleteAttached(Surface* s) { delete s; }
    ULONG refs = 1;
};

class DirectDraw final : public IDirectDraw2 {
public:
    // Only the IDirectDraw2 id is answered, with a new reference to this same object, so both
    // interface pointers share one count.
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (!SameIid(iid, IID_IDirectDraw2))
            return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IDirectDraw2*>(this);
        return DD_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // The last release takes the window out of full screen before the object that knows about it
    // is gone.
    ULONG Release() override
    {
        ULONG left = refs ? --refs : 0;
        if (!left) {
            if (fullscreen)
                hostSetWindowFullscreen(window, FALSE, 0, 0);
            delete this;
        }
        return left;
    }
    HRESULT CreatePalette(DWORD, PALETTEENTRY* entries, IDirectDrawPalette** out, IUnknown*) override
    {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = new Palette(entries);
        return DD_OK;
    }
    HRESULT CreateSurface(DDSURFACEDESC* d, IDirectDrawSurface** out, IUnknown*) override
    {
        if (!d || !out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        // A primary takes its size and depth from the current mode; the width, height and format
        // in the request are not read.
        if (d->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
            if (!modeSet)
                return DDERR_NOEXCLUSIVEMODE;
            DWORD r, g, b;
            MasksFor(modeBits, &r, &g, &b);
            auto* primary = new Surface(window, modeWidth, modeHeight, modeBits, r, g, b, true);
            DWORD backs = (d->dwFlags & DDSD_BACKBUFFERCOUNT) ? d->dwBackBufferCount : 0;
            // At most two back buffers are made: a request for five succeeds with two.
            for (DWORD i = 0; i < backs && i < 2; ++i) {
                auto* back = new Surface(window, modeWidth, modeHeight, modeBits, r, g, b, false);
                back->attachedTo = primary;
                primary->chain.emplace_back(back, Surface::DeleteAttached);
            }
            *out = primary;
            return DD_OK;
        }
        // Off-screen surfaces need both sizes, non-zero, and at most 2^26 pixels, so 8192 x 8192
        // just passes. The product is taken in 64 bits because 65536 x 65536 would come out as 0
        // in 32.
        if (!(d->dwFlags & DDSD_WIDTH) || !(d->dwFlags & DDSD_HEIGHT) || !d->dwWidth || !d->dwHeight ||
            uint64_t(d->dwWidth) * d->dwHeight > (uint64_t(1) << 26))
            return DDERR_INVALIDPARAMS;
        // Without a format in the request, the surface matches the current mode, or uses 32 bits
        // when none is set.
        DWORD bits = modeSet ? modeBits : 32, r, g, b;
        MasksFor(bits, &r, &g, &b);
        if (d->dwFlags & DDSD_PIXELFORMAT) {
            bits = d->ddpfPixelFormat.dwRGBBitCount;
            r = d->ddpfPixelFormat.dwRBitMask;
            g = d->ddpfPixelFormat.dwGBitMask;
            b = d->ddpfPixelFormat.dwBBitMask;
        }
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return DDERR_INVALIDPARAMS;
        *out = new Surface(window, d->dwWidth, d->dwHeight, bits, r, g, b, false);
        return DD_OK;
    }
    // Reports each display size three times, once per depth, so two sizes give six calls. The
    // caller's filter is not read. A cancel leaves both loops and still counts as success.
    HRESULT EnumDisplayModes(DWORD, DDSURFACEDESC*, LPVOID context, LPDDENUMMODESCALLBACK callback) override
    {
        if (!callback)
            return DDERR_INVALIDPARAMS;
        static const DWORD kDepths[3] = {8, 16, 32};
        for (const HOSTDISPLAYMODE& m : hostDisplayModes())
            for (DWORD bits : kDepths) {
                // Made afresh for each call, so whatever the callback writes into it does not
                // reach the next one.
                DDSURFACEDESC d = {};
                d.dwSize = sizeof(d);
                d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
                d.dwWidth = DWORD(m.width);
                d.dwHeight = DWORD(m.height);
                d.lPitch = LONG(d.dwWidth * bits / 8);
                DWORD r, g, b;
                MasksFor(bits, &r, &g, &b);
                FillFormat(&d.ddpfPixelFormat, bits, r, g, b);
                if (callback(&d, context) == DDENUMRET_CANCEL)
                    return DD_OK;
            }
        return DD_OK;
    }
    HRESULT FlipToGDISurface() override { return DD_OK; }
    HRESULT GetDisplayMode(DDSURFACEDESC* d) override
    {
        if (!d)
            return DDERR_INVALIDPARAMS;
        DWORD size = d->dwSize;
        memset(d, 0, sizeof(*d));
        d->dwSize = size;
        d->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        HDC screen = GetDC(nullptr);
        // Until a mode is set, the answer describes the desktop as the system reports it.
        d->dwWidth = modeSet ? modeWidth : DWORD(GetSystemMetrics(SM_CXSCREEN));
        d->dwHeight = modeSet ? modeHeight : DWORD(GetSystemMetrics(SM_CYSCREEN));
        DWORD bits = modeSet ? modeBits : DWORD(GetDeviceCaps(screen, BITSPIXEL));
        ReleaseDC(nullptr, screen);
        DWORD r, g, b;
        MasksFor(bits, &r, &g, &b);
        FillFormat(&d->ddpfPixelFormat, bits, r, g, b);
        d->lPitch = LONG(d->dwWidth * bits / 8);
        return DD_OK;
    }
    // Also forgets the mode, so creating a primary is refused until SetDisplayMode succeeds again.
    // Calling it with no mode set is harmless.
    HRESULT RestoreDisplayMode() override
    {
        if (fullscreen)
            hostSetWindowFullscreen(window, FALSE, 0, 0);
        fullscreen = modeSet = false;
        return DD_OK;
    }
    HRESULT SetCooperativeLevel(HWND w, DWORD flags) override
    {
        if (!IsWindow(w))
            return DDERR_INVALIDPARAMS;
        window = w;
        // Remembered because SetDisplayMode later looks for the exclusive bit here.
        level = flags;
        if (flags & DDSCL_NORMAL)
            RestoreDisplayMode();
        return DD_OK;
    }
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits) override
    {
        return SetDisplayMode(width, height, bits, 0, 0);
    }
    // The refresh rate and flags are ignored. The mode fields change only after every check and
    // the window switch have succeeded, so a failed call keeps the previous mode.
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD, DWORD) override
    {
        if (!(level & DDSCL_EXCLUSIVE))
            return DDERR_NOEXCLUSIVEMODE;
        if (bits != 8 && bits != 16 && bits != 32)
            return DDERR_INVALIDMODE;
        bool listed = false;
        // Width and height must both match the same listed size; nothing is rounded to a near one.
        for (const HOSTDISPLAYMODE& m : hostDisplayModes())
            listed = listed || (DWORD(m.width) == width && DWORD(m.height) == height);
        if (!listed)
            return DDERR_INVALIDMODE;
        if (!hostSetWindowFullscreen(window, TRUE, int(width), int(height)))
            return DDERR_GENERIC;
        fullscreen = modeSet = true;
        modeWidth = width;
        modeHeight = height;
        modeBits = bits;
        return DD_OK;
    }
    // The figures are constant and do not shrink as surfaces are made: 32 << 20 = 33,554,432
    // bytes. Either output may be null when the caller does not want it.
    HRESULT GetAvailableVidMem(DDSCAPS* caps, LPDWORD total, LPDWORD free) override
    {
        if (!caps)
            return DDERR_INVALIDPARAMS;
        // Memory surfaces only: report a local pool and no AGP memory.
        bool agp = (caps->dwCaps & DDSCAPS_NONLOCALVIDMEM) != 0;
        if (total)
            *total = agp ? 0 : 32u << 20;
        if (free)
            *free = agp ? 0 : 32u << 20;
        return DD_OK;
    }

private:
    ~DirectDraw() = default;
    ULONG   refs = 1;
    HWND    window = nullptr;
    DWORD   level = 0;
    bool    modeSet = false, fullscreen = false;
    DWORD   modeWidth = 0, modeHeight = 0, modeBits = 0;
};

HRESULT WINAPI DirectDrawCreate(GUID* driver, LPDIRECTDRAW* out, IUnknown*)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Only the default driver, named by null, is supported.
    if (driver)
        return DDERR_INVALIDPARAMS;
    *out = new DirectDraw;
    return DD_OK;
}

FARPROC GetProc(const char* name)
{
    // The comparison is case-sensitive, and other names get null.
    return strcmp(name, "DirectDrawCreate") == 0 ? reinterpret_cast<FARPROC>(&DirectDrawCreate) : nullptr;
}

// Handed over as a function, so the backend is looked up when this is called and not during static
// initialisation.
BOOL Available() { return hostBackend() == HOST_BACKEND_SDL; }

// The library is there whenever the program links it, as ddraw.dll is on
// every machine with DirectDraw; whether it loads depends on the display.
const bool s_registered = [] {
    hostRegisterModule(HOSTMODULE{"ddraw.dll", GetProc, Available});
    return true;
}();

} // namespace
