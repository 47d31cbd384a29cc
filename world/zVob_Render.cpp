// ============================================================================
//  zVob_Render.cpp - what the vob gives the BSP renderer besides its drawing:
//  its screen rectangle, the approximate length both use, and the size rule
//  of the ground shadow under models
// ============================================================================
#include "zVob.h"

#include "zCamera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

float zCVob::GetApproxLength(const zVEC3& v)
{
    // Sorted absolute components a >= b >= c: a - a/16 + (b + c)/4 + (b + c)/8.
    float a = std::fabs(v.x), b = std::fabs(v.y), c = std::fabs(v.z);
    if (a < b) std::swap(a, b);
    if (a < c) std::swap(a, c);
    const float rest = b + c;
    return a - a / 16.0f + rest / 4.0f + rest / 8.0f;
}

void zCVob::GetScreenRect(const zCRenderCamera& camera, float& x0, float& y0, float& x1, float& y1) const
{
    const zVEC3 center = camera.camMatrix * bbox3DWS.GetCenter();
    if (center.z < 2.0f) {
        // Closer than 2 units (or behind the eye): the whole screen.
        x0 = y0 = 0.0f;
        x1 = y1 = FLT_MAX;
        return;
    }
    float cx, cy;
    camera.ProjectToScreen(center, cx, cy);
    const float radius = 0.5f * GetApproxLength(bbox3DWS.maxs - bbox3DWS.mins);
    const float extent = camera.projScale * radius / center.z;
    x0 = cx - extent;
    y0 = cy - extent;
    x1 = cx + extent;
    y1 = cy + extent;
}

bool zCVob::GetGroundShadowSize(float heightAboveGround, const zAABB3D& box, float& width, float& depth)
{
    // No shadow from 190 units up; below, it shrinks with the height and never
    // covers more than 90 % of the box, nor less than 10 units a side.
    if (heightAboveGround >= kGroundShadowMaxHeight)
        return false;
    const float factor = std::min(1.0f - heightAboveGround / kGroundShadowMaxHeight, 0.9f);
    width = std::max(factor * (box.maxs.x - box.mins.x), 10.0f);
    depth = std::max(factor * (box.maxs.z - box.mins.z), 10.0f);
    return true;
}
