// ============================================================================
//  zBSP_Vob.cpp - filing vobs in the render BSP's leaves
//
//  A vob is filed in every leaf its world box touches; a light in every leaf
//  its range sphere touches, and also beside a plane it lies clear of when
//  its box reaches into the other child's box. The vob's leaf list and the
//  leaves' vob lists always match: a vob is in a leaf's list exactly when the
//  leaf is in the vob's.
// ============================================================================
#include "zBSP.h"

#include "zVob.h"

namespace {

void FileInLeaf(zCBspTreeNodeBase* node, zCVob* vob)
{
    zCBspTreeLeaf* leaf = static_cast<zCBspTreeLeaf*>(node);
    leaf->leafVobList.Append(vob);
    vob->leafList.Append(leaf);
}

bool MeetsChild(const zCBspTreeNodeBase* child, const zCVob* vob)
{
    return child && vob->bbox3DWS.IsIntersecting(child->bbox3D);
}

} // namespace

// ----------------------------------------------------------------------------
//  Filing
// ----------------------------------------------------------------------------

void zCBspTreeNodeBase::AddVobToLeafs(zCVob* vob)
{
    zBspVisitLeafsInBox(this, vob->bbox3DWS, [vob](zCBspTreeNodeBase* leaf) { FileInLeaf(leaf, vob); });
}

void zCBspTreeNodeBase::AddLightToLeafs(zCVob* light)
{
    float range = 0.0f;
    int lightStatic = 0;
    if (zCBspTree::s_lightInfoHook)
        zCBspTree::s_lightInfoHook(light, range, lightStatic);
    const zVEC3 position = light->GetWorldPosition();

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

void zCBspTree::UnlinkVob(zCVob* vob)
{
    for (int i = 0; i < vob->leafList.GetNumInArray(); ++i) {
        if (!vob->leafList[i])
            continue;
        zCArray<zCVob*>& vobs = vob->leafList[i]->leafVobList;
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

void zCBspTree::RefileVob(zCVob* vob)
{
    if (vob->vobType == zVOB_TYPE_LIGHT) {
        float range = 0.0f;
        int lightStatic = 0;
        if (s_lightInfoHook)
            s_lightInfoHook(vob, range, lightStatic);
        // A static light does not move between two renders: every other
        // frame is enough.
        if ((s_renderFrame & 1) == 0 && vob->leafList.GetNumInArray() > 0 && lightStatic)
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
        const zCArray<zCVob*>& vobs = static_cast<const zCBspTreeLeaf*>(leaf)->leafVobList;
        for (int i = 0; i < vobs.GetNumInArray(); ++i)
            if (vobs[i]->bbox3DWS.IsIntersecting(box) && !vobList.IsInList(vobs[i]))
                vobList.Insert(vobs[i]);
    });
}

void zCBspTreeNodeBase::GatherVobsInBox(zCArray<zCVob*>& vobList, const zAABB3D& box) const
{
    // The movement code's form: no node to allocate, the array keeps its room.
    const int first = vobList.GetNumInArray();
    zBspVisitLeafsInBox(this, box, [&vobList, &box, first](const zCBspTreeNodeBase* leaf) {
        const zCArray<zCVob*>& vobs = static_cast<const zCBspTreeLeaf*>(leaf)->leafVobList;
        for (int i = 0; i < vobs.GetNumInArray(); ++i) {
            zCVob* vob = vobs[i];
            if (!vob->bbox3DWS.IsIntersecting(box))
                continue;
            bool known = false;
            for (int k = first; k < vobList.GetNumInArray() && !known; ++k)
                known = vobList[k] == vob;
            if (!known)
                vobList.Append(vob);
        }
    });
}
