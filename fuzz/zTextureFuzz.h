// ============================================================================
//  zTextureFuzz.h - what the Glide texture fuzz targets share
//
//  The Glide texture code sits beside the renderer, which the framework
//  starts: the target plays the game's part (application record, main).
//  TextureFuzzInit runs in a scratch directory with the reporter quiet, Fatal
//  reports returning and the converter's messages dropped; TextureFuzzInput
//  puts the input into a scratch file.
// ============================================================================
#pragma once

#include "texus.h"
#include "win.h"
#include "zRenderFuzz.h"

#include <cstdio>

const WinApplicationInfo WinAppInfo = {
    "Skarbel Fuzz", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Fuzz", "1.0", 0,
    "Skarbel Fuzz", "skarbelfuzz", "skarbelfuzz.log", "About", "No browser", nullptr,
};
int MainProg() { return 0; }

inline void TextureFuzzInit(const char* scratchPrefix)
{
    RenderFuzzInit(scratchPrefix);
    txErrorSetCallback([](const char*, int) {});
}

inline void TextureFuzzInput(const char* name, const uint8_t* data, size_t size)
{
    FILE* f = fopen(name, "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
}
