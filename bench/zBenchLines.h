// ============================================================================
//  zBenchLines.h - the bare line reader as the peer of a text format's reader
// ============================================================================
#pragma once

#include "zDisk_File.h"

#include <benchmark/benchmark.h>

#include <cstddef>

// Reads every line of the file through zFILE and nothing else.
inline void zBenchReadLines(const zTEXT& name)
{
    zFILE_FILE file;
    file.Open(name);
    zTEXT line;
    size_t bytes = 0;
    while (!file.Eof()) {
        file.Read(line);
        bytes += line.size();
    }
    benchmark::DoNotOptimize(bytes);
}
