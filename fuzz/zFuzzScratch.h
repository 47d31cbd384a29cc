// ============================================================================
//  zFuzzScratch.h - the scratch directory a fuzz target works in
//
//  Made once per run below /tmp, made the current directory, and removed
//  with everything in it when the run ends. zFuzzWriteFile puts an input
//  there as a file.
// ============================================================================
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

inline const std::string& zFuzzScratchDir(const char* prefix)   // its path
{
    static std::string root;
    std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
    if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0)
        abort();
    root = tmpl;
    atexit([] { std::error_code ec; std::filesystem::remove_all(root, ec); });
    return root;
}

inline void zFuzzWriteFile(const char* name, const uint8_t* data, size_t size)
{
    FILE* f = fopen(name, "wb");
    if (!f)
        abort();
    if (size > 0)                                               // an empty input may come as null
        fwrite(data, 1, size, f);
    fclose(f);
}
