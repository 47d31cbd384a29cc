// ============================================================================
//  zBSP_Filing.cpp - filing vobs in the render BSP's leaves
//
//  A vob is filed in every leaf its world box touches; a light in every leaf
//  its range sphere touches, and also beside a plane it lies clear of when
//  its box reaches into the other child's box. The vob's leaf list and the
//  leaves' vob lists always match: a vob is in a leaf's list exactly when the
//  leaf is in the vob's.
// ============================================================================
#include "zBSP.h"

#include "zCamera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

void FileInLeaf(zCBspTreeNodeBase* node, zCBspVob* vob)
{
    zCBspTreeLeaf* leaf = static_cast<zCBspTreeLeaf*>(node);
    leaf->leafVobList.Append(vob);
    vob->leafList.Append(leaf);
}

bool MeetsChild(const zCBspTreeNodeBase* child, const zCBspVob* vob)
{
    return child && vob->bbox3DWS.IsIntersecting(child->bbox3D);
}

} // namespace

// ----------------------------------------------------------------------------
//  Filing
// ----------------------------------------------------------------------------

void zCBspTreeNodeBase::AddVobToLeafs(zCBspVob* vob)
{
    zBspVisitLeafsInBox(this, vob->bbox3DWS, [vob](zCBspTreeNodeBase* leaf) { FileInLeaf(leaf, vob); });
}

void zCBspTreeNodeBase::AddLightToLeafs(zCBspVob* light)
{
    const float range = light->GetLightRange();
    const zVEC3 position = light->trafoOSToWS.GetTranslation();

    zCBspTreeNodeBase* node = this;
    while (node && !node->IsLeaf()) {
        zCBspTreeNode* inner = static_cast<zCBspTreeNode*>(node);
        const float s = inner->plane.GetDistanceToPlane(position);
        bool toFront = true, toBack = true;
        if (s > range)
            toBack = MeetsChild(inner->back, light);
        else if (s < -range)
            toFront = MeetsChild(inner->front, light);
        if (toFront && toBack && inner->front)
            inner->front->AddLightToLeafs(light);
        node = toBack ? inner->back : inner->front;
    }
    if (node)
        FileInLeaf(node, light);
}

void zCBspTree::UnlinkVob(zCBspVob* vob)
{
    for (int i = 0; i < vob->leafList.GetNumInArray(); ++i) {
        if (!vob->leafList[i])
            continue;
        zCArray<zCBspVob*>& vobs = vob->leafList[i]->leafVobList;
        for (int k = 0; k < vobs.numInArray; ++k) {
            if (vobs[k] == vob) {
                vobs[k] = vobs[vobs.numInArray - 1];
                vobs[--vobs.numInArray] = nullptr;
                break;
            }
        }
    }
    vob->leafList.numInArray = 0;
}

void zCBspTree::RefileVob(zCBspVob* vob)
{
    if (vob->IsLight()) {
        // A static light does not move between two renders: every other
        // frame is enough.
        if ((s_renderFrame & 1) == 0 && vob->leafList.GetNumInArray() > 0 && vob->IsStaticLight())
            return;
        UnlinkVob(vob);
        bspRoot->AddLightToLeafs(vob);
        return;
    }
    UnlinkVob(vob);
    bspRoot->AddVobToLeafs(vob);
}

// ----------------------------------------------------------------------------
//  Box query
// ----------------------------------------------------------------------------

void zCBspTreeNodeBase::GatherVobsInBox(zCLinkList<zCVob*>& vobList, const zAABB3D& box) const
{
    zBspVisitLeafsInBox(this, box, [&vobList, &box](const zCBspTreeNodeBase* leaf) {
        const zCArray<zCBspVob*>& vobs = static_cast<const zCBspTreeLeaf*>(leaf)->leafVobList;
        for (int i = 0; i < vobs.GetNumInArray(); ++i)
            if (vobs[i]->bbox3DWS.IsIntersecting(box) && !vobList.IsInList(vobs[i]->owner))
                vobList.Insert(vobs[i]->owner);
    });
}

void zCBspTreeNodeBase::GatherVobsInBox(zCArray<zCVob*>& vobList, const zAABB3D& box) const
{
    // The movement code's form: no node to allocate, the array keeps its room.
    const int first = vobList.GetNumInArray();
    zBspVisitLeafsInBox(this, box, [&vobList, &box, first](const zCBspTreeNodeBase* leaf) {
        const zCArray<zCBspVob*>& vobs = static_cast<const zCBspTreeLeaf*>(leaf)->leafVobList;
        for (int i = 0; i < vobs.GetNumInArray(); ++i) {
            zCVob* vob = vobs[i]->owner;
            if (!vobs[i]->bbox3DWS.IsIntersecting(box))
                continue;
            bool known = false;
            for (int k = first; k < vobList.GetNumInArray() && !known; ++k)
                known = vobList[k] == vob;
            if (!known)
                vobList.Append(vob);
        }
    });
}

// ----------------------------------------------------------------------------
//  zCBspVob
// ----------------------------------------------------------------------------

float zCBspVob::GetApproxLength(const zVEC3& v)
{
    // Sorted absolute components a >= b >= c: a - a/16 + (b + c)/4 + (b + c)/8.
    float a = std::fabs(v.x), b = std::fabs(v.y), c = std::fabs(v.z);
    if (a < b) std::swap(a, b);
    if (a < c) std::swap(a, c);
    const float rest = b + c;
    return a - a / 16.0f + rest / 4.0f + rest / 8.0f;
}

void zCBspVob::GetScreenRect(const zCRenderCamera& camera, float& x0, float& y0, float& x1, float& y1) const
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
