// ============================================================================
//  cMath.h - math helpers for timed camera moves and poses
//
//  An ease-in/ease-out curve, a pose built from a position and a viewing
//  direction, and a 4x4 inverse whose failure report names its caller.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zString.h"

class cMath {
public:
    // Eased time in 0..1: a quarter sine up to k1, constant speed from k1 to
    // k2, a quarter sine after k2 (0 <= k1 <= k2 <= 1). A t outside 0..1 (or
    // NaN) is reported and still run through the formula.
    static float Ease(const float& t, const float& k1, const float& k2);

    // Pose at `pos` looking along the unit direction `dir` (column 2), with
    // the world's up (column 1) kept as far as the direction allows.
    static zMAT4 DirToMatrix(const zVEC3& pos, const zVEC3& dir);

    // zMAT4::Inverse whose singular-matrix report names `caller`.
    static zMAT4 InverseMatD(zMAT4 m, const zTEXT& caller);
};
