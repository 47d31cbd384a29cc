// ============================================================================
//  hModule.cpp - Win32 stand-in: LoadLibraryA for the stand-in's own modules
//
//  A module is a table of named entry points that its library registered
//  (hostRegisterModule). A handle stays valid until FreeLibrary; loading a
//  module that is not registered, or not available now, fails with
//  ERROR_MOD_NOT_FOUND, as a missing DLL does.
// ============================================================================
#include "hInternal.h"

#include <strings.h>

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

} // namespace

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
