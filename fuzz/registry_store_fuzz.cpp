// ============================================================================
//  registry_store_fuzz.cpp - the registry's value file on any bytes
//
//  Each input becomes the value file of one key; every value the framework
//  reads is then queried with a small and a large buffer, and one value is
//  written back, which rewrites the file from what was read. Nothing may be
//  read past the data, and a value never comes back larger than its buffer.
// ============================================================================
#include "windows.h"

#include "zFuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string s_values;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& dir = zFuzzScratchDir("registryfuzz");
    setenv("SKARBEL_REGISTRY_DIR", dir.c_str(), 1);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Fuzz\\System", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        abort();
    RegCloseKey(key);
    s_values = dir + "/HKEY_CURRENT_USER/Software/Fuzz/System/.values";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(s_values.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Fuzz\\System", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        abort();
    static const char* kNames[] = {"Last VideoMode", "Free Scale", "Music Volume", "Sound Mixing Rate",
                                   "Window Snap Data", "Window Position", "", "a"};
    for (const char* name : kNames) {
        BYTE small[4], large[512];
        DWORD type = 0, size4 = sizeof(small), sizeLarge = sizeof(large);
        if (RegQueryValueExA(key, name, nullptr, &type, small, &size4) == ERROR_SUCCESS && size4 > sizeof(small))
            abort();
        if (RegQueryValueExA(key, name, nullptr, &type, large, &sizeLarge) == ERROR_SUCCESS &&
            sizeLarge > sizeof(large))
            abort();
    }
    BYTE value[4] = {1, 2, 3, 4};
    RegSetValueExA(key, "Music Volume", 0, REG_BINARY, value, sizeof(value));
    RegCloseKey(key);
    return 0;
}
