// ============================================================================
//  zRndGlide_Tex.cpp - Glide textures: loading, lightmaps, drawing
// ============================================================================
#include "zRndGlide_Tex.h"

#include "zDisk.h"

#include <cstdlib>

zCTex_RndGlide::zCTex_RndGlide()
{
    texInfo.largeLod = zGLIDE_LOD_NONE;
    zrndTexCache.requestedLod = zGLIDE_LOD_NONE;
}

zCTex_RndGlide::~zCTex_RndGlide()
{
    zCTex_RndGlide::ReleaseData();
}

void zCTex_RndGlide::LoadData() {}
void zCTex_RndGlide::ReleaseData()
{
    free(fileData.data);
    fileData.data = nullptr;
    dataLoaded = 0;
}
void zCTex_RndGlide::Draw(int, int, int, int) {}
void zCTex_RndGlide::SetByArray(const void*, int, int, int) {}
int zCTex_RndGlide::LoadPortableBinary(zFILE&) { return 0; }
void zCTex_RndGlide::SavePortableBinary(zFILE&) {}
void zCTex_RndGlide::Load(const zTEXT&) {}
void zCTex_RndGlide::Load3df(const zTEXT&) {}
int zCTex_RndGlide::Draw(uint16_t*, int, int, int, int, int) { return 0; }
int zCTex_RndGlide::ReadPortable(zFILE&) { return 0; }
void zCTex_RndGlide::SetGeometry(int, int, int, const char*) {}
