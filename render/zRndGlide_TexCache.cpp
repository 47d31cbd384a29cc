// ============================================================================
//  zRndGlide_TexCache.cpp - the texture-memory cache of TMU 0
// ============================================================================
#include "zRndGlide_Tex.h"

zCGlideTexCache zrndTexCache;

void zCTex_RndGlide::Activate() {}
void zCTex_RndGlide::Select(int lod)
{
    zrndTexCache.requestedLod = lod;
    Activate();
}
void zCTex_RndGlide::SetCurrent(zCTex_RndGlide* texture) { zrndTexCache.current = texture; }
zCTex_RndGlide* zCTex_RndGlide::GetCurrent() { return zrndTexCache.current; }

void zCGlideTexCache::Init(uint32_t, uint32_t, int) {}
void zCGlideTexCache::Shutdown() {}
void zCGlideTexCache::Dump() {}
void zCGlideTexCache::ResetCounters() {}
int zCGlideTexCache::CheckConsistency() const { return 1; }
