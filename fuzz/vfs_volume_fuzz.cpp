// ============================================================================
//  vfs_volume_fuzz.cpp - the volume reader on any bytes
//
//  Each input is parsed as a volume in memory; when it is accepted, every
//  entry's data must lie inside the input. Then the same bytes are mounted
//  through the library from a scratch root and every file is opened, read
//  in pieces, sought, listed and searched.
// ============================================================================
#include "zFuzzScratch.h"
#include "vdfs.h"
#include "vdfsVolume.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

void Mounted()
{
    int32_t drives = 0, volumes = 0;
    vdf_initall(1, "morvek", &drives, &volumes);

    int32_t listing = vdf_findfirst("*", vdfSEARCH_VOLUMES);
    std::vector<std::string> names;
    VDFS_FINDDATA entry;
    while (listing >= 1 && vdf_findnext(listing, &entry) == 0)
        names.push_back(entry.name);
    vdf_findclose(listing);

    char buffer[vdfPATH_BUFFER];
    for (const std::string& name : names) {
        vdf_searchfile(name.c_str(), buffer);
        int32_t h = vdf_fopen(name.c_str(), vdfSEARCH_VOLUMES);
        if (h < 0)
            continue;
        char chunk[97];
        int32_t size = vdf_ffilesize(h);
        while (vdf_fread(h, chunk, sizeof chunk) > 0) {
        }
        vdf_fseek(h, size / 2);
        vdf_fread(h, chunk, sizeof chunk);
        vdf_fseek(h, size + 1);
        vdf_fclose(h);
    }
    vdf_exitall();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzScratchDir("vdfsfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<vdfENTRY> entries;
    std::string error;
    if (vdfParseVolume(data, size, &entries, &error)) {
        uint32_t sum = 0;
        for (const vdfENTRY& e : entries)
            for (uint64_t i = 0; i < e.size; ++i)
                sum += data[e.offset + i];
        if (sum == 0xFFFFFFFFu)
            fputc(' ', stderr);                     // keeps the loop from being optimised away
    }

    FILE* f = fopen("game.vdf", "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
    Mounted();
    return 0;
}
