// ============================================================================
//  zWorldClasses.h - the world layer's part of the class registration order
//
//  Registered after the render layer's list:
//      zCClassDef::RegisterList(zGetWorldClassList());
// ============================================================================
#pragma once

#include "zObject.h"

#include <span>

std::span<const zTClassEntry> zGetWorldClassList();
