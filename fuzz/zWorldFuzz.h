// ============================================================================
//  zWorldFuzz.h - the set-up the world's fuzz targets share
//
//  A scratch directory, the quiet reporter (a Fatal report aborts) and the
//  class lists of the engine, the render layer and the world in start-up
//  order, so that world files can create every vob class by name.
// ============================================================================
#pragma once

#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"

#include "zObject.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline void zWorldFuzzInit(const char* scratchPrefix)
{
    zFuzzScratchDir(scratchPrefix);
    zFuzzQuiet();
    zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(zGetRenderClassList());
    zCClassDef::RegisterList(zGetWorldClassList());
}

// The input as a scratch file of that name.
inline void zWorldFuzzWriteFile(const char* name, const uint8_t* data, size_t size)
{
    FILE* f = fopen(name, "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
}
