// ============================================================================
//  hModule.cpp - Win32 stand-in: LoadLibraryA for the stand-in's own modules
//
//  A module is a table of named entry points that its library registered
//  (hostRegisterModule). A handle stays valid until FreeLibrary; loading a
//  module that is not registered, or not available now, fails with
//  ERROR_MOD_NOT_FOUND, as a missing DLL does.
//
//  "glide2x.dll" - bare, or in the Windows or system directory - is our
//  software 3D board, the shared library libglide2x.so, opened at run time
//  and never linked. It is looked for, first found wins:
//    1. SKARBEL_GLIDE_PATH: the library file itself, or the folder holding it;
//    2. the folder of the executable;
//    3. where the build put it (SKARBEL_GLIDE_LIBRARY, set by CMake).
//  Names, decorated ("_grDrawLine@8") or not, resolve through the library's
//  own hostGlideGetProcAddress. The library stays open once opened.
//
//  A module's string resources (LoadStringA) are what its registration's
//  getString answers.
// ============================================================================
#include "hInternal.h"

#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <algorithm>
#include <map>
#include <vector>

namespace {

constexpr DWORD kModNotFound = 126;         // ERROR_MOD_NOT_FOUND
constexpr DWORD kProcNotFound = 127;        // ERROR_PROC_NOT_FOUND

struct ModuleState {
    std::mutex  mutex;
    std::vector<HOSTMODULE> registered;
    std::map<uintptr_t, HOSTMODULE> loaded;
    uintptr_t   next = 0x7E0010;
};

ModuleState& M()
{
    static auto* state = new ModuleState;
    return *state;
}

// ---- the 3D board library ------------------------------------------------------------------
const char kWindowsDirectory[] = "C:\\WINDOWS";
const char kSystemDirectory[] = "C:\\WINDOWS\\SYSTEM";
const char kGlideName[] = "glide2x.dll";
const char kGlideFile[] = "libglide2x.so";

typedef void* (*GlideLookupFnc)(const char* name);

std::mutex     glideMutex;
void*          glideLibrary = nullptr;     // kept open for the life of the process
GlideLookupFnc glideLookup = nullptr;

// True for "glide2x.dll" alone or in one of the two directories above.
bool IsGlideName(const char* name)
{
    const char* slash = nullptr;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/')
            slash = p;
    if (!slash)
        return strcasecmp(name, kGlideName) == 0;
    if (strcasecmp(slash + 1, kGlideName) != 0)
        return false;
    std::string folder(name, size_t(slash - name));
    return strcasecmp(folder.c_str(), kWindowsDirectory) == 0 || strcasecmp(folder.c_str(), kSystemDirectory) == 0;
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FindGlideLibrary()
{
    if (const char* env = getenv("SKARBEL_GLIDE_PATH"); env && *env) {
        std::string path = env;
        if (IsFile(path))
            return path;
        if (IsFile(path + "/" + kGlideFile))
            return path + "/" + kGlideFile;
    }
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n > 0) {
        std::string folder(exe, size_t(n));
        folder.erase(folder.find_last_of('/') + 1);
        if (IsFile(folder + kGlideFile))
            return folder + kGlideFile;
    }
#ifdef SKARBEL_GLIDE_LIBRARY
    if (IsFile(SKARBEL_GLIDE_LIBRARY))
        return SKARBEL_GLIDE_LIBRARY;
#endif
    return {};
}

// Opens the library on first use; false (and a report to stderr) when it
// cannot be found or is not our board.
bool OpenGlide()
{
    hst::Lock lock(glideMutex);
    if (glideLookup)
        return true;
    std::string path = FindGlideLibrary();
    if (path.empty()) {
        fprintf(stderr, "LoadLibraryA: %s not found (set SKARBEL_GLIDE_PATH to %s or its folder)\n", kGlideName,
                kGlideFile);
        return false;
    }
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "LoadLibraryA: cannot open %s: %s\n", path.c_str(), dlerror());
        return false;
    }
    auto lookup = reinterpret_cast<GlideLookupFnc>(dlsym(library, "hostGlideGetProcAddress"));
    if (!lookup) {
        fprintf(stderr, "LoadLibraryA: %s has no hostGlideGetProcAddress\n", path.c_str());
        dlclose(library);
        return false;
    }
    glideLibrary = library;
    glideLookup = lookup;
    return true;
}

FARPROC GlideGetProc(const char* name)
{
    GlideLookupFnc lookup;
    {
        hst::Lock lock(glideMutex);
        lookup = glideLookup;
    }
    return lookup ? reinterpret_cast<FARPROC>(lookup(name)) : nullptr;
}

UINT CopyDirectory(const char* folder, LPSTR buffer, UINT size)
{
    UINT length = UINT(strlen(folder));
    if (!buffer || size <= length)
        return length + 1;
    memcpy(buffer, folder, size_t(length) + 1);
    return length;
}

} // namespace

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size)
{
    return CopyDirectory(kWindowsDirectory, buffer, size);
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    return CopyDirectory(kSystemDirectory, buffer, size);
}

void hostRegisterModule(const HOSTMODULE& module)
{
    if (!module.name || !module.getProc)
        return;
    hostUnregisterModule(module.name);
    hst::Lock lock(M().mutex);
    M().registered.push_back(module);
}

void hostUnregisterModule(const char* name)
{
    if (!name)
        return;
    hst::Lock lock(M().mutex);
    auto& r = M().registered;
    for (auto it = r.begin(); it != r.end(); ++it)
        if (strcasecmp(it->name, name) == 0) {
            r.erase(it);
            return;
        }
}

HMODULE LoadLibraryA(LPCSTR name)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HOSTMODULE found = {};
    {
        hst::Lock lock(M().mutex);
        for (const HOSTMODULE& m : M().registered)
            if (strcasecmp(m.name, name) == 0)
                found = m;
    }
    // A registered double (tests) takes the place of the real board.
    if (!found.name && IsGlideName(name) && OpenGlide())
        found = {kGlideName, GlideGetProc, nullptr};
    // Asked outside the lock: a display library may start the back end.
    if (!found.name || (found.available && !found.available())) {
        SetLastError(kModNotFound);
        return nullptr;
    }
    hst::Lock lock(M().mutex);
    uintptr_t id = M().next;
    M().next += 0x10;
    M().loaded[id] = found;
    return reinterpret_cast<HMODULE>(id);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    HOSTMODULE m = {};
    {
        hst::Lock lock(M().mutex);
        auto it = M().loaded.find(reinterpret_cast<uintptr_t>(module));
        if (it == M().loaded.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        m = it->second;
    }
    FARPROC proc = name ? m.getProc(name) : nullptr;
    if (!proc)
        SetLastError(kProcNotFound);
    return proc;
}

BOOL FreeLibrary(HMODULE module)
{
    hst::Lock lock(M().mutex);
    return M().loaded.erase(reinterpret_cast<uintptr_t>(module)) ? TRUE : FALSE;
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size)
{
    HOSTMODULE m = {};
    {
        hst::Lock lock(M().mutex);
        auto it = M().loaded.find(reinterpret_cast<uintptr_t>(module));
        if (it == M().loaded.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        m = it->second;
    }
    const char* text = m.getString ? m.getString(id) : nullptr;
    if (!buffer || size <= 0)
        return 0;
    if (!text) {
        buffer[0] = 0;
        return 0;
    }
    const size_t n = std::min(strlen(text), size_t(size - 1));
    memcpy(buffer, text, n);
    buffer[n] = 0;
    return int(n);
}
