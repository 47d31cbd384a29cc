// ============================================================================
//  winVid.cpp - the video layer's start: the DirectDraw check, the video
//  settings, the mode list, the frame-time ring and the shutdown
// ============================================================================
#include "winVid.h"

#include "win.h"
#include "winFile.h"
#include "winMem.h"
#include "winWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Loads DirectDraw at run time, builds a sorted list of full-screen and window modes, and keeps a
// ring of frame times. vidInitModes settles vidDDraw and builds the first list; vidConfigure
// stores the settings and builds it again, as does each query through vidGetModes. The list lives
// in one pool block that is freed and refilled at every rebuild, so a pointer into vidModes does
// not outlive the next of these calls. vidShutdown closes the display first, then gives back the
// interfaces, the library and the list.
VidSettings vidSettings = {0, 0, 0, 0, 0, 0, 0, 0, 2, nullptr, nullptr, nullptr};
BYTE    vidWindowModesWanted = 1;
VidModeInfo* vidModes = nullptr;
int     vidModeCount = 0, vidModeCapacity = 0;
LONG    vidWindowSizes[7][2] = {{320, 200}, {320, 240}, {400, 300}, {512, 384}, {640, 400}, {640, 480}, {800, 600}};

DWORD   vidFrameTimes[256] = {};
DWORD   vidFramePosition = 0;

HMODULE vidDDrawModule = nullptr;
LPDIRECTDRAWCREATE vidDirectDrawCreate = nullptr;
LPDIRECTDRAW  vidDirectDraw = nullptr;
LPDIRECTDRAW2 vidDirectDraw2 = nullptr;
char    vidLastError[128] = "";

namespace {

// The full-screen modes DirectDraw enumerated: built once per process.
std::vector<VidModeInfo> s_modeCache;

int KeepEveryMode(VidModeInfo) { return 1; }

// Collects one display mode into the vector passed as context. Each path returns DDENUMRET_OK,
// because another value would end the enumeration; unwanted modes, such as 24-bit or non-RGB ones,
// are just skipped.
HRESULT WINAPI EnumModeCallback(DDSURFACEDESC* desc, LPVOID context)
{
    auto* cache = static_cast<std::vector<VidModeInfo>*>(context);
    DWORD bits = desc->ddpfPixelFormat.dwRGBBitCount;
    if (!(desc->ddpfPixelFormat.dwFlags & DDPF_RGB) || (bits != 8 && bits != 16 && bits != 32))
        return DDENUMRET_OK;
    VidModeInfo mode = {};
    mode.width = LONG(desc->dwWidth);
    mode.height = LONG(desc->dwHeight);
    mode.bitsPerPixel = BYTE(bits);
    mode.displayKind = VID_KIND_FULLSCREEN;
    mode.explicitBuffers = 1;
    mode.flipBuffers = 1;
    mode.extraSurfaces = 0;
    cache->push_back(mode);
    return DDENUMRET_OK;
}

// Adds a mode at the end and doubles the block when it is full: 16 slots, then 32, so the 21
// window modes alone cause one growth. When memory runs out the mode is left out and the count
// stays.
void AppendMode(const VidModeInfo& mode)
{
    if (vidModeCount + 1 > vidModeCapacity) {
        int capacity = vidModeCapacity ? vidModeCapacity * 2 : 16;
        DWORD bytes = DWORD(size_t(capacity) * sizeof(VidModeInfo));
        void* grown = vidModes ? winReAllocBlock(vidModes, bytes) : winAllocBlock(bytes);
        if (!grown)
            return;
        vidModes = static_cast<VidModeInfo*>(grown);
        vidModeCapacity = capacity;
    }
    vidModes[vidModeCount++] = mode;
}

void BuildModeList()
{
    if (vidModes)
        winFreeBlock(vidModes);
    vidModes = nullptr;
    vidModeCount = vidModeCapacity = 0;
    int (*filter)(VidModeInfo) = vidSettings.modeFilter ? vidSettings.modeFilter : KeepEveryMode;

    // The enumeration runs only while the cache is empty. The cache holds the modes before
    // filtering, so a changed modeFilter needs no new enumeration.
    if (vidDDraw == 1 && vidDirectDraw2) {
        if (s_modeCache.empty())
            vidDirectDraw2->EnumDisplayModes(0, nullptr, &s_modeCache, EnumModeCallback);
        for (const VidModeInfo& mode : s_modeCache)
            if (filter(mode))
                AppendMode(mode);
    }
    if (vidWindowModesWanted && !vidSettings.fullScreenOnly) {
        static const BYTE kDepths[3] = {8, 16, 32};
        for (BYTE bits : kDepths)
            for (const auto& size : vidWindowSizes) {
                VidModeInfo mode = {};
                mode.width = size[0];
                mode.height = size[1];
                mode.bitsPerPixel = bits;
                mode.displayKind = VID_KIND_WINDOW;
                if (filter(mode))
                    AppendMode(mode);
            }
    }
    // The order decides which mode vidSetMode gets when a request leaves fields open, as it takes
    // the first match. Kind 5 sorts before kind 4, then 32 bits before 16, then the larger area;
    // the product is taken in 64 bits so that it cannot overflow.
    std::sort(vidModes, vidModes + vidModeCount, [](const VidModeInfo& a, const VidModeInfo& b) {
        if (a.displayKind != b.displayKind)
            return a.displayKind > b.displayKind;
        if (a.bitsPerPixel != b.bitsPerPixel)
            return a.bitsPerPixel > b.bitsPerPixel;
        return int64_t(a.width) * a.height > int64_t(b.width) * b.height;
    });
}

// A 0 in a request's kind, width, height or depth matches anything, so an all-zero request accepts
// the whole list. A request with explicitBuffers 1 passes over window modes, because BuildModeList
// leaves that field 0 in them.
bool Matches(const VidModeInfo& r, const VidModeInfo& m)
{
    bool kind = r.displayKind == VID_KIND_ANY || (r.displayKind == VID_KIND_ANY_WINDOW && m.displayKind == VID_KIND_WINDOW) ||
                (r.displayKind == VID_KIND_ANY_FULLSCREEN && m.displayKind == VID_KIND_FULLSCREEN) ||
                r.displayKind == m.displayKind;
    return kind && (r.explicitBuffers != 1 || m.explicitBuffers != 0) && (r.width == 0 || r.width == m.width) &&
           (r.height == 0 || r.height == m.height) && (r.bitsPerPixel == 0 || r.bitsPerPixel == m.bitsPerPixel) &&
           (r.masksGiven == 0 ||
            (m.redMask == r.redMask && m.greenMask == r.greenMask && m.blueMask == r.blueMask));
}

// Total and free video memory with the visible display counted in, and the
// AGP memory; false when DirectDraw cannot tell.
bool QueryVideoMemory(DWORD* total, DWORD* free, DWORD* agpTotal, DWORD* agpFree)
{
    *total = *free = *agpTotal = *agpFree = 0;
    if (!vidDirectDraw2 || !vidMemCheck)
        return false;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    if (vidDirectDraw2->GetDisplayMode(&desc) < 0)
        return false;
    DDSCAPS caps = {DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM};
    if (vidDirectDraw2->GetAvailableVidMem(&caps, total, free) < 0)
        return false;
    *total += DWORD(uint64_t(desc.dwBackBufferCount + 1) * desc.dwWidth * desc.dwHeight *
                    desc.ddpfPixelFormat.dwRGBBitCount / 8);
    // The result is not checked: both AGP values were zeroed above, and vidInitModes prints N/A
    // for a total of 0.
    DDSCAPS agp = {DDSCAPS_NONLOCALVIDMEM};
    vidDirectDraw2->GetAvailableVidMem(&agp, agpTotal, agpFree);
    return true;
}

} // namespace

// ---- Start-up and settings ------------------------------------------------------------------
void vidInitModes()
{
    winLog("VID: Checking for available video modes");
    // -1 means undecided, and only then is the library loaded here. With a preset 0 or 1 no
    // interface is created, so at start-up the list gets no full-screen modes.
    if (vidDDraw != -1) {
        winLog("VID: DirectDraw check skipped on user request");
        BuildModeList();
        return;
    }
    // The version resource is not read here: the host's libraries carry
    // none, and the text only decorates the log line.
    const char* version = "";
    vidDDrawModule = LoadLibraryA("ddraw.dll");
    if (vidDDrawModule)
        vidDirectDrawCreate = reinterpret_cast<LPDIRECTDRAWCREATE>(GetProcAddress(vidDDrawModule, "DirectDrawCreate"));
    // Each step needs the one before it, so the chain stops at the first failure. The object may
    // then exist without its second interface, which is why the failure branch tests each pointer.
    bool usable = vidDirectDrawCreate && vidDirectDrawCreate(nullptr, &vidDirectDraw, nullptr) == DD_OK &&
                  vidDirectDraw &&
                  vidDirectDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&vidDirectDraw2)) == DD_OK;
    if (usable) {
        winLog("VID:     DirectDraw%s found", version);
        DWORD total, free, agpTotal, agpFree;
        if (QueryVideoMemory(&total, &free, &agpTotal, &agpFree)) {
            char agp[64] = " N/A";
            if (agpTotal)
                snprintf(agp, sizeof(agp), " %uKb (%uKb Free)", unsigned(agpTotal / 1024), unsigned(agpFree / 1024));
            winLog("VID:     Video memory %uKb (%uKb Free), AGP memory%s", unsigned(total / 1024),
                   unsigned(free / 1024), agp);
        }
        vidDDraw = 1;
    } else {
        winLog("VID:     DirectDraw not found or too old - Disabled");
        if (vidDirectDraw2)
            vidDirectDraw2->Release();
        if (vidDirectDraw)
            vidDirectDraw->Release();
        vidDirectDraw2 = nullptr;
        vidDirectDraw = nullptr;
        vidDirectDrawCreate = nullptr;
        if (vidDDrawModule)
            FreeLibrary(vidDDrawModule);
        vidDDrawModule = nullptr;
        vidDDraw = 0;
    }
    IUnknown* direct3D = nullptr;
    if (vidDirectDraw2 && vidDirectDraw2->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&direct3D)) == DD_OK) {
        winLog("VID:     Direct3D found");
        direct3D->Release();
    } else {
        winLog("VID:     Direct3D not found - Disabled");
    }
    vidDDrawWindowed = 0;
    BuildModeList();
}

int vidConfigure(VidSettings settings)
{
    // Stored first, because BuildModeList reads fullScreenOnly and modeFilter from the global
    // copy.
    vidSettings = settings;
    winFreeScale = settings.scalingMode == 1 ? 1 : 0;
    BuildModeList();
    winBuildMenu();
    winCalcFrameSize();
    winSnapWindow();
    return 1;
}

void vidRebuildModeList() { BuildModeList(); }

int vidGetModes(const VidModeInfo* request, VidModeInfo* out, int capacity)
{
    BuildModeList();
    if (!out || capacity <= 0)
        return 0;
    int written = 0;
    for (int i = 0; i < vidModeCount && written < capacity; ++i)
        if (!request || Matches(*request, vidModes[i]))
            out[written++] = vidModes[i];
    return written;
}

// Compares with DD_OK rather than testing the sign, so another success code counts as a failure
// too. Success leaves the text of an earlier error in place.
int vidCheckResult(HRESULT result)
{
    if (result == DD_OK)
        return 1;
    snprintf(vidLastError, sizeof(vidLastError), "DirectDraw error %08X", unsigned(result));
    return 0;
}

// ---- Frame times -------------------------------------------------------------------------------
void vidFrameTick()
{
    vidFrameTimes[vidFramePosition] = winGetTime();
    // The mask wraps 255 back to 0, which works because the ring has 256 slots, a power of two.
    vidFramePosition = (vidFramePosition + 1) & 255;
}

// Counts stamps by age instead of walking the ring, so the write position does not matter. At 5000
// ms the limit is 4000; with 196 stamps below it the result is 60. The result cannot exceed 256.
int vidGetFrameRate()
{
    DWORD oldest = winGetTime() - 1000;
    int older = 0;
    for (DWORD t : vidFrameTimes)
        if (t < oldest)
            ++older;
    return 256 - older;
}

// ---- Shutdown --------------------------------------------------------------------------------------
void vidShutdown()
{
    vidCloseDisplay(FALSE);
    // Each interface holds one reference and gives back exactly that one: a
    // further release would free the object under the other interface.
    if (vidDirectDraw2)
        vidDirectDraw2->Release();
    if (vidDirectDraw)
        vidDirectDraw->Release();
    vidDirectDraw2 = nullptr;
    vidDirectDraw = nullptr;
    vidDirectDrawCreate = nullptr;
    if (vidDDrawModule)
        FreeLibrary(vidDDrawModule);
    vidDDrawModule = nullptr;
    if (vidModes)
        winFreeBlock(vidModes);
    vidModes = nullptr;
    vidModeCount = vidModeCapacity = 0;
}

// Empties the cache alone; a list already built stays until the next BuildModeList.
void vidResetModeCache() { s_modeCache.clear(); }
