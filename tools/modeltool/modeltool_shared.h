// ============================================================================
//  modeltool_shared.h - what several of the model tool's modes share: the
//  number texts of the printouts and the loading of a model script
// ============================================================================
#pragma once

#include "zAlgebra.h"

class zCModelPrototype;

#include <string>

// A number with 4 decimals, rounded so that no "-0.0000" appears.
std::string zModelToolNum(float v);
std::string zModelToolVec(const zVEC3& v);

// The model script's prototype, with the script's folder as the game root and
// the caches in _COMPILED/ANIMS below it; null with a line on stderr when it
// cannot be loaded.
zCModelPrototype* zModelToolLoadScript(const std::string& path);
