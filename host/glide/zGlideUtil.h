// ============================================================================
//  zGlideUtil.h - the gu utilities: texture-memory manager, fog tables,
//  run-length images and .3DF files
//
//  The entry points of zGlideExports.cpp record themselves and call these.
//  A size of SIZE_MAX vouches for the data; a smaller one bounds what is read.
// ============================================================================
#pragma once

#include "glide.h"

#include <cstddef>

// texture-memory manager (ids are indices of the board's mip-map list)
GrMipMapId_t zGuTexAllocate(GrChipID_t tmu, FxU8 oddEven, int width, int height, GrTextureFormat_t fmt,
                            GrMipMapMode_t mipMode, GrLOD_t smallLod, GrLOD_t largeLod, GrAspectRatio_t aspect,
                            GrTextureClampMode_t clampS, GrTextureClampMode_t clampT, GrTextureFilterMode_t minFilter,
                            GrTextureFilterMode_t magFilter, float lodBias, FxBool trilinear);
FxBool  zGuTexChangeAttributes(GrMipMapId_t id, int width, int height, GrTextureFormat_t fmt, GrMipMapMode_t mipMode,
                               GrLOD_t smallLod, GrLOD_t largeLod, GrAspectRatio_t aspect,
                               GrTextureClampMode_t clampS, GrTextureClampMode_t clampT,
                               GrTextureFilterMode_t minFilter, GrTextureFilterMode_t magFilter);
void    zGuTexMemReset();
size_t  zGuTexDataBytes(GrMipMapId_t id);              // all levels, as the host holds them
size_t  zGuTexLevelBytes(GrMipMapId_t id, GrLOD_t lod);
void    zGuTexDownloadMipMap(GrMipMapId_t id, const void* src, size_t srcBytes, const GuNccTable* table);
void    zGuTexDownloadMipMapLevel(GrMipMapId_t id, GrLOD_t lod, const void* src, size_t srcBytes);
void    zGuTexSource(GrMipMapId_t id);

// fog tables: entry i holds the fog at w = zGuFogTableIndexToW(i)
float   zGuFogTableIndexToW(int i);
void    zGuFogGenerateExp(GrFog_t* table, float density, bool squared);
void    zGuFogGenerateLinear(GrFog_t* table, float nearW, float farW);

// run-length 16-bit images: per row, runs of (count, pixel) 16-bit pairs;
// dst null only measures. Returns the bytes written.
int     zGuEncodeRle16(void* dst, const FxU16* src, FxU32 width, FxU32 height);

// a 256 x 256 RGB 5-6-5 mip chain whose levels have distinct colours
FxU16*  zGuColorMipMap();

// .3DF files
FxBool  zGu3dfGetInfo(const char* filename, Gu3dfInfo* info);
FxBool  zGu3dfLoad(const char* filename, Gu3dfInfo* info);
