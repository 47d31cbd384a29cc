// ============================================================================
//  zFuzzPicture.h - what the picture reader targets share
//
//  The input becomes a scratch file that the picture loader reads by name;
//  the first byte of the input also picks the screen format the picture is
//  converted to (5-6-5, 8-bit palette, 32-bit), so every converter runs.
// ============================================================================
#pragma once

#include "zFuzzApp.h"
#include "zFuzzQuiet.h"
#include "zFuzzScratch.h"
#include "zGrafix.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

inline int zFuzzPictureSetUp(const char* prefix)
{
    zFuzzScratchDir(prefix);
    zFuzzQuiet();
    return 0;
}

inline int zFuzzPictureLoad(const char* name, const uint8_t* data, size_t size)
{
    FILE* f = fopen(name, "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
    static const zTScreenFormat formats[] = {
        {16, 5, 6, 5, 11, 5, 0}, {8, 0, 0, 0, 0, 0, 0}, {32, 8, 8, 8, 16, 8, 0},
    };
    zCImage2D::SetScreenFormat(formats[size ? data[0] % 3 : 0]);
    std::unique_ptr<zTImage2DData> picture(zCImage2D::LoadByExtension(name));
    if (picture) {
        const size_t bytes = size_t(zCImage2D::GetScreenFormat().BytesPerPixel());
        if (picture->width <= 0 || picture->height <= 0 ||
            picture->pixels.size() != size_t(picture->width) * size_t(picture->height) * bytes)
            abort();
    }
    return 0;
}
