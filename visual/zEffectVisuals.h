// ============================================================================
//  zEffectVisuals.h - how the world reaches the particle effects and decals
//
//  The world layer below knows these visuals only through its hooks: the
//  vob's loaders by visual name (".PFX" effects, ".TGA" decals), the decal's
//  aligned draw, the count of effects for "ZWORLD STATUS" and the render
//  library's maker of "zCDecal" objects. zInstallEffectVisuals fills them
//  in; the program does so once at start-up, tests in their fixtures.
// ============================================================================
#pragma once

void                zInstallEffectVisuals();
void                zUninstallEffectVisuals();                  // the hooks back to null
