// ============================================================================
//  z3d.h - the render library's part of the class registration order
//
//  Registered right after the foundation's list:
//      zCClassDef::RegisterList(zGetFoundationClassList());
//      zCClassDef::RegisterList(zGetRenderClassList());
//
//  It holds the visual base (abstract) and the decal visual. The decal class
//  itself belongs to the visual layer: that layer installs the function that
//  makes a new decal (zrenderDecalCreateHook) and answers GetClassDef of its
//  decals with zrenderDecalClassDef, the record registered here.
// ============================================================================
#pragma once

#include "zObject.h"

#include <span>

std::span<const zTClassEntry> zGetRenderClassList();

extern zTCreateNewInstance zrenderDecalCreateHook;              // set by the visual layer
extern zCClassDef*         zrenderDecalClassDef;                // the "zCDecal" record while registered
