// ============================================================================
//  zBSP_Ray.h - the tree's ray test collecting its vobs into an array
// ============================================================================
#pragma once

#include "zBSP.h"

#include <vector>

// As zCBspTree::TestRay, the vobs put into `vobs` (emptied first) in the
// order the ray meets them, where TestRay's list holds them last met first.
// No list nodes: a caller that keeps its array keeps its room from ray to ray.
// With `skipRayInert` the vobs marked rayInert are left out unread, for a
// caller whose filter refuses them anyway (no ray can hit them).
int zBspTestRay(const zCBspTree& tree, const zVEC3& start, const zVEC3& end, int polyTest, int opaqueOnly,
                int skipPortals, zVEC3& hitPoint, zCPolygon*& hitPoly, std::vector<zCVob*>& vobs,
                zCBspTree::zTBspVobFilter vobFilter = nullptr, const void* filterContext = nullptr,
                const zAABB3D* vobBox = nullptr, bool skipRayInert = false);
