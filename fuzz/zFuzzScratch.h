// ============================================================================
//  zFuzzScratch.h - the scratch directory a fuzz target works in
//
//  Made once per run below /tmp, made the current directory, and removed
//  with everything in it when the run ends.
// ============================================================================
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

inline void zFuzzScratchDir(const char* prefix)
{
    static std::string root;
    std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
    if (!mkdtemp(tmpl.data()) || chdir(tmpl.c_str()) != 0)
        abort();
    root = tmpl;
    atexit([] { std::error_code ec; std::filesystem::remove_all(root, ec); });
}
