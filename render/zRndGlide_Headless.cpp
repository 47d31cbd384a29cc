// ============================================================================
//  zRndGlide_Headless.cpp - the renderer brought up without a display
// ============================================================================
#include "zRndGlide_Headless.h"

#include "hWin32.h"
#include "winWindow.h"

namespace {

// Runs the renderer on the host's headless window layer and steers the board through functions
// found by name in glide2x.dll. zRndHeadless_UseBoard decides which module answers to that name,
// so it belongs before zRndHeadless_Up, which resets and chooses the board and then creates the
// renderer. The control functions share the handle in s_loader, while zRndHeadless_ReadBuffer goes
// through the renderer's own bound library.
void* (*s_boardLookup)(const char*) = nullptr;
HMODULE s_loader = nullptr;                 // the board's controls, by its bare name

FARPROC LinkedBoardProc(const char* name)
{
    return s_boardLookup ? reinterpret_cast<FARPROC>(s_boardLookup(name)) : nullptr;
}

const char* const kBoardPaths[] = {"C:\\WINDOWS\\glide2x.dll", "C:\\WINDOWS\\SYSTEM\\glide2x.dll", "glide2x.dll"};


// The controls come from a handle of our own, so they work before the
// renderer binds and whatever doubles stand in the two directories.
template <typename T>
T LoaderProc(const char* name)
{
    // Loaded on first use and kept. If loading fails the result is null and the next call tries
    // again, so callers test the pointer they get.
    if (!s_loader)
        s_loader = LoadLibraryA("glide2x.dll");
    return s_loader ? reinterpret_cast<T>(GetProcAddress(s_loader, name)) : nullptr;
}

void FrameworkUp()
{
    hostUseHeadless();
    hostSetBoxEcho(FALSE);
    winStartWindowOnly();
}

} // namespace

void zRndHeadless_UseBoard(void* (*lookup)(const char* name))
{
    s_boardLookup = lookup;
    // Forgets the handle of the former module, so the next control call loads the one registered
    // below.
    s_loader = nullptr;
    for (const char* path : kBoardPaths) {
        if (lookup)
            hostRegisterModule({path, &LinkedBoardProc, nullptr});
        else
            hostUnregisterModule(path);
    }
}

zCRnd_Glide* zRndHeadless_Up(const char* board)
{
    // The old renderer has to be gone first, because its destructor shuts down Glide and the
    // texture cache that the new one sets up.
    zRndHeadless_Down();
    FrameworkUp();
    // Reset and board choice come before the constructor, which queries the hardware and sets its
    // memory sizes by it.
    if (auto reset = LoaderProc<decltype(&hostGlideReset)>("hostGlideReset"))
        reset();
    if (auto setBoard = LoaderProc<decltype(&hostGlideSetBoard)>("hostGlideSetBoard"))
        setBoard(board);
    auto* renderer = new zCRnd_Glide;
    zrenderer = renderer;
    return renderer;
}

void zRndHeadless_Down()
{
    delete zrenderer;
    zrenderer = nullptr;
}

bool zRndHeadless_SetBoard(const char* board)
{
    auto setBoard = LoaderProc<decltype(&hostGlideSetBoard)>("hostGlideSetBoard");
    return setBoard && setBoard(board);
}

void zRndHeadless_Record(bool on)
{
    auto record = LoaderProc<decltype(&hostGlideRecord)>("hostGlideRecord");
    auto clear = LoaderProc<decltype(&hostGlideRecordClear)>("hostGlideRecordClear");
    if (!record || !clear)
        return;
    // Switching off leaves the record in place, so it can still be read afterwards.
    if (on)
        clear();
    record(on ? FXTRUE : FXFALSE);
}

std::vector<std::string> zRndHeadless_Recorded()
{
    std::vector<std::string> lines;
    auto count = LoaderProc<decltype(&hostGlideRecordCount)>("hostGlideRecordCount");
    auto text = LoaderProc<decltype(&hostGlideRecordText)>("hostGlideRecordText");
    if (!count || !text)
        return lines;
    for (int i = 0, n = count(); i < n; ++i)
        if (const char* line = text(i))
            lines.emplace_back(line);
    return lines;
}

std::vector<uint16_t> zRndHeadless_ReadBuffer(int buffer)
{
    std::vector<uint16_t> pixels;
    // The Glide entry points need a bound library. An empty result stands for any failure here, a
    // refused read included.
    if (!zglideModule)
        return pixels;
    int width = int(zglide.grSstScreenWidth()), height = int(zglide.grSstScreenHeight());
    if (width <= 0 || height <= 0)
        return pixels;
    pixels.assign(size_t(width) * size_t(height), 0);
    if (!zglide.grLfbReadRegion(buffer, 0, 0, FxU32(width), FxU32(height), FxU32(width) * 2, pixels.data()))
        pixels.clear();
    return pixels;
}

bool zRndHeadless_WindowPixels(std::vector<uint32_t>& pixels, int& width, int& height)
{
    std::vector<DWORD> image;
    // pixels is replaced only on success.
    if (!zrndGlide.glideWindow || !hostGetWindowPixels(zrndGlide.glideWindow, &image, &width, &height))
        return false;
    pixels.assign(image.begin(), image.end());
    return true;
}
