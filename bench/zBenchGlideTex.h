// ============================================================================
//  zBenchGlideTex.h - Glide textures made in memory for the benchmarks
// ============================================================================
#pragma once

#include "zRndGlide_Tex.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// Makes Glide textures whose mip chain is zeroed memory, with the header worked out from the size
// and level count. A level is numbered by its halvings from 256: side 64 is level 2, side 1 is
// level 8.
inline int zBenchLodOfSide(int side)
{
    int lod = 0;
    for (int n = 256; n > side; n >>= 1)
        ++lod;
    return lod;
}

// A texture whose whole chain is in memory: w x h (w >= h), `levels` levels.
inline zCTex_RndGlide* zBenchChainTexture(int w, int h, int levels, int format)
{
    static const int aspects[4] = {GR_ASPECT_1x1, GR_ASPECT_2x1, GR_ASPECT_4x1, GR_ASPECT_8x1};
    zCTex_RndGlide* t = new zCTex_RndGlide;
    Glide3dfHeader& hd = t->fileData.header;
    hd.width = w;
    hd.height = h;
    hd.largeLod = zBenchLodOfSide(w);
    // Side 64 with 3 levels runs from level 2 to 4; 8, the 1 x 1 level, is the last.
    hd.smallLod = std::min(hd.largeLod + levels - 1, 8);
    int ratio = 0;
    // 64 x 16 halves twice, giving 4x1; w may be at most 8 times h, the table's end.
    for (int r = w; r > h; r >>= 1)
        ++ratio;
    hd.aspectRatio = aspects[ratio];
    hd.format = format;
    uint32_t texels = 0;
    for (int l = hd.largeLod, lw = w, lh = h; l <= hd.smallLod; ++l, lw = std::max(lw / 2, 1), lh = std::max(lh / 2, 1))
        texels += uint32_t(lw * lh);
    t->fileData.memRequired = texels * (format < 8 ? 1 : 2);
    t->fileData.data = calloc(t->fileData.memRequired, 1);
    t->width = w;
    t->height = h;
    t->sScale = 256.0f;
    t->tScale = 256.0f * float(h) / float(w);
    t->dataLoaded = 1;
    return t;
}
