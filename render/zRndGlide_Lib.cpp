// ============================================================================
//  zRndGlide_Lib.cpp - binding "glide2x.dll" and the Glide video-mode table
// ============================================================================
#include "zRndGlide_Lib.h"

#include <cstring>

// Loads the Glide library at run time, fills zglide with the address of each listed export, and
// answers lookups in a fixed table of video modes. LoadGlideLibrary sets zglideModule before it
// binds anything, because FreeGlideLibrary and ResolveExtra both work on that handle. The table,
// the handle and the extras are shared globals that FreeGlideLibrary clears together, so calls
// through zglide are valid only between a load that returned 0 and the next release. The mode
// lookups use none of this state and work without a library.
zTGlideProcs  zglide = {};
HMODULE       zglideModule = nullptr;
zTGlideExtras zglideExtras = {};

namespace {

#define zGLIDE_EXPORT_NAME(name, bytes) "_" #name "@" #bytes,
const char* const s_exportNames[] = {zGLIDE_PROC_LIST(zGLIDE_EXPORT_NAME)};
#undef zGLIDE_EXPORT_NAME
static_assert(sizeof(s_exportNames) / sizeof(s_exportNames[0]) == zGLIDE_PROC_COUNT);
// ProcSlot treats the struct as an array of pointers, which holds only while it is exactly one
// pointer per entry without padding.
static_assert(sizeof(zTGlideProcs) == zGLIDE_PROC_COUNT * sizeof(void*));

// The table's slots in binding order, so that one loop binds them all.
void** ProcSlot(int index)
{
    return reinterpret_cast<void**>(&zglide) + index;
}

// "<directory>\glide2x.dll" loaded as a library; null when it cannot be.
HMODULE LoadFromDirectory(UINT (*getDirectory)(LPSTR, UINT))
{
    char path[512];
    UINT length = getDirectory(path, 511);
    // Zero means the call failed, and a length at or above the size passed means the path did not
    // fit; path is not usable in either case.
    if (length == 0 || length >= 511)
        return nullptr;
    static const char kFile[] = "\\glide2x.dll";
    // sizeof(kFile) is 13 with its terminating zero, so the longest directory accepted has 499
    // characters: 499 + 13 = 512. The copy brings the terminator along.
    if (length + sizeof(kFile) > sizeof(path))
        return nullptr;
    memcpy(path + length, kFile, sizeof(kFile));
    return LoadLibraryA(path);
}

template <typename T>
void ResolveExtra(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(GetProcAddress(zglideModule, name));
}

} // namespace

const char* GetGlideExportName(int index)
{
    return index >= 0 && index < zGLIDE_PROC_COUNT ? s_exportNames[index] : nullptr;
}

int LoadGlideLibrary()
{
    HMODULE module = LoadFromDirectory(GetWindowsDirectoryA);
    if (!module)
        module = LoadFromDirectory(GetSystemDirectoryA);
    if (!module)
        return -1;
    zglideModule = module;
    for (int i = 0; i < zGLIDE_PROC_COUNT; ++i) {
        void* proc = reinterpret_cast<void*>(GetProcAddress(module, s_exportNames[i]));
        *ProcSlot(i) = proc;
        if (!proc) {
            // This also zeroes the entries bound so far, so no partial table stays behind.
            FreeGlideLibrary();
            return 1;
        }
    }
    ResolveExtra(zglideExtras.setPresentHook, "hostGlideSetPresentHook");
    ResolveExtra(zglideExtras.setWindowSize, "hostGlideSetWindowSize");
    ResolveExtra(zglideExtras.setLogHook, "hostGlideSetLogHook");
    return 0;
}

void FreeGlideLibrary()
{
    if (!zglideModule)
        return;
    FreeLibrary(zglideModule);
    zglideModule = nullptr;
    zglide = {};
    zglideExtras = {};
}

// ---- Video modes --------------------------------------------------------------------------------------
const GlideVideoMode zglideModes[zGLIDE_MODE_COUNT] = {
    {"glide 512x384x16", GR_RESOLUTION_512x384, 512.0f, 384.0f},
    {"glide 640x400x16", GR_RESOLUTION_640x400, 640.0f, 400.0f},
    {"glide 640x480x16", GR_RESOLUTION_640x480, 640.0f, 480.0f},
    {"glide 800x600x16", GR_RESOLUTION_800x600, 800.0f, 600.0f},
    {"glide 1024x768x16", GR_RESOLUTION_1024x768, 1024.0f, 768.0f},
    {"glide 1280x1024x16", GR_RESOLUTION_1280x1024, 1280.0f, 1024.0f},
};

int GetGlideModeIndex(int resolution)
{
    for (int i = 0; i < zGLIDE_MODE_COUNT; ++i)
        if (zglideModes[i].resolution == resolution)
            return i;
    return -1;
}

void GetGlideModeSize(int resolution, float& width, float& height)
{
    int i = GetGlideModeIndex(resolution);
    if (i < 0)
        return;
    width = zglideModes[i].width;
    height = zglideModes[i].height;
}

void FindGlideModeBySize(int& resolution, int width, int height)
{
    // The table holds floats, so the size is converted first; whole numbers this small compare
    // exactly.
    float w = float(width), h = float(height);
    for (const GlideVideoMode& mode : zglideModes)
        if (mode.width == w && mode.height == h) {
            resolution = mode.resolution;
            return;
        }
}

int FindGlideModeByName(const char* name, float& width, float& height)
{
    if (!name)
        return 255;
    for (const GlideVideoMode& mode : zglideModes)
        if (strcmp(mode.name, name) == 0) {
            width = mode.width;
            height = mode.height;
            return mode.resolution;
        }
    return 255;
}
