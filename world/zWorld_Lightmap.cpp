// ============================================================================
//  zWorld_Lightmap.cpp - lightmaps over the coplanar surfaces of a compiled
//  level mesh
// ============================================================================
#include "zWorld.h"

// Not generated yet: the level keeps the lightmaps it has.
void zCWorld::GenerateLightmaps(const int* /*lightmapSettings*/)
{
}
