// ============================================================================
//  zRenderFuzz.h - what the geometry fuzz targets share
//
//  zCFuzzReader hands out the input's bytes as the values a mesh file or cache
//  could hold: raw floats (NaN and infinities included), bytes and small
//  counts; past the end it gives zeros. RenderFuzzInit runs the targets in a
//  scratch directory (the box-tree builder writes eigen.err there) with all
//  log output off and Fatal reports not ending the program.
// ============================================================================
#pragma once

#include "zFuzzScratch.h"
#include "zAlgebra.h"
#include "zError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

class zCFuzzReader {
public:
    zCFuzzReader(const uint8_t* data, size_t size) : data(data), size(size) {}

    uint8_t     Byte() { return at < size ? data[at++] : 0; }
    float       Float()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; i++)
            bits |= uint32_t(Byte()) << (8 * i);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    zVEC3       Vec() { const float x = Float(), y = Float(); return zVEC3(x, y, Float()); }
    bool        More() const { return at < size; }

private:
    const uint8_t* data;
    size_t      size;
    size_t      at = 0;
};

inline void RenderFuzzInit(const char* scratchPrefix)
{
    zFuzzScratchDir(scratchPrefix);
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(0);
    zLOG::exitCallback = nullptr;
}
