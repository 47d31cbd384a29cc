// ============================================================================
//  modeltool_shared.h - what several of the model tool's modes share: the
//  number texts of the printouts
// ============================================================================
#pragma once

#include "zAlgebra.h"

#include <string>

// A number with 4 decimals, rounded so that no "-0.0000" appears.
std::string zModelToolNum(float v);
std::string zModelToolVec(const zVEC3& v);
