// ============================================================================
//  zAlgebraInline.h - algebra the per-frame loops want compiled in place
//
//  zQUAT::ToMatrix is this same code out of line; the model's frame writes a
//  rotation block per node and calls this one, which the compiler can fold
//  into its loop.
// ============================================================================
#pragma once

#include "zAlgebra.h"

// The rotation block of q into m; the rest of m stays.
inline void zQuatToMatrix(const zQUAT& q, zMAT4& m)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    m.v[0].x = ww + xx - yy - zz;
    m.v[0].y = 2.0f * (x * y + z * w);
    m.v[0].z = 2.0f * (x * z - y * w);
    m.v[1].x = 2.0f * (x * y - z * w);
    m.v[1].y = ww - xx + yy - zz;
    m.v[1].z = 2.0f * (y * z + x * w);
    m.v[2].x = 2.0f * (x * z + y * w);
    m.v[2].y = 2.0f * (y * z - x * w);
    m.v[2].z = ww - xx - yy + zz;
}
