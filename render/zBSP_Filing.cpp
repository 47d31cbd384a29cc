// ============================================================================
//  zBSP_Filing.cpp - filing vobs in the render BSP's leaves
//
//  A vob is filed in every leaf its world box touches; a light in every leaf
//  its range sphere touches, and also beside a plane it lies clear of when
//  its box reaches into the other child's box. The vob's leaf list and the
//  leaves' vob lists always match: a vob is in a leaf's list exactly when the
//  leaf is in the vob's. The vob also keeps its index in each leaf's list,
//  so unlinking finds it at once, and a crowded leaf keeps its grid
//  (zBSP_VobGrid.h) in step with its list.
// ============================================================================
#include "zBSP.h"
#include "zBSP_BoxStarts.h"
#include "zBSP_VobGrid.h"

#include "zCamera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr int kPrefetchVobs = 8;                                // a leaf's vob boxes fetched ahead, at most
constexpr int kWalkStack = 64;                                  // back sides a box walk keeps waiting

// The slot list follows the leaf list; entries it has lost track of (leaf
// lists changed by hand) are -1.
void SyncSlots(zCBspVob* vob)
{
    while (vob->leafSlotList.GetNumInArray() < vob->leafList.GetNumInArray())
        vob->leafSlotList.Append(-1);
    vob->leafSlotList.numInArray = vob->leafList.GetNumInArray();
}

// The vob's index in the list of its i-th leaf, or -1.
int SlotIn(const zCBspVob* vob, int i)
{
    const zCBspTreeLeaf* leaf = vob->leafList[i];
    const zCArray<zCBspVob*>& vobs = leaf->leafVobList;
    const int slot = i < vob->leafSlotList.GetNumInArray() ? vob->leafSlotList[i] : -1;
    if (slot >= 0 && slot < vobs.GetNumInArray() && vobs[slot] == vob)
        return slot;
    for (int k = 0; k < vobs.GetNumInArray(); ++k)
        if (vobs[k] == vob)
            return k;
    return -1;
}

// The leaf's grid, when it has one in step with its list.
zCBspLeafVobGrid* GridInStep(const zCBspTreeLeaf* leaf)
{
    zCBspLeafVobGrid* grid = leaf->vobGrid;
    return grid && grid->GetNumEntries() == leaf->leafVobList.GetNumInArray() ? grid : nullptr;
}

// Calls f(grid, index) for each leaf grid in step that holds the vob.
template <class F>
void ForVobInGrids(zCBspVob* vob, F&& f)
{
    for (int i = 0; i < vob->leafList.GetNumInArray(); ++i) {
        zCBspLeafVobGrid* grid = vob->leafList[i] ? GridInStep(vob->leafList[i]) : nullptr;
        const int k = grid ? SlotIn(vob, i) : -1;
        if (k >= 0)
            f(*grid, k);
    }
}

bool IsRayInert(const zCBspVob* vob)
{
    return vob && zCBspTree::s_vobRayInert && zCBspTree::s_vobRayInert(vob);
}

// The leaf's inert bits taken again from its list (a list changed by hand).
void RetakeRayInert(zCBspTreeLeaf* leaf)
{
    const zCArray<zCBspVob*>& vobs = leaf->leafVobList;
    leaf->rayInertSlots = 0;
    for (int i = 0; i < vobs.GetNumInArray() && i < zCBspTreeLeaf::kRayInertSlots; ++i)
        if (IsRayInert(vobs[i]))
            leaf->rayInertSlots |= uint64_t(1) << i;
    leaf->rayInertFor = vobs.GetNumInArray();
}

// Entry i's inert bit set to `inert` (i within the bits).
void SetRayInertSlot(zCBspTreeLeaf* leaf, int i, bool inert)
{
    if (i < 0 || i >= zCBspTreeLeaf::kRayInertSlots)
        return;
    const uint64_t bit = uint64_t(1) << i;
    leaf->rayInertSlots = inert ? leaf->rayInertSlots | bit : leaf->rayInertSlots & ~bit;
}

void DropGrid(zCBspTreeLeaf* leaf)
{
    delete leaf->vobGrid;
    leaf->vobGrid = nullptr;
}

void FileInLeaf(zCBspTreeNodeBase* node, zCBspVob* vob)
{
    zCBspTreeLeaf* leaf = static_cast<zCBspTreeLeaf*>(node);
    SyncSlots(vob);
    const int slot = leaf->leafVobList.GetNumInArray();
    const bool inertInStep = leaf->rayInertFor == slot;
    leaf->leafVobList.Append(vob);
    vob->leafList.Append(leaf);
    vob->leafSlotList.Append(slot);
    if (inertInStep) {
        SetRayInertSlot(leaf, slot, slot < zCBspTreeLeaf::kRayInertSlots && IsRayInert(vob));
        leaf->rayInertFor = slot + 1;
    } else {
        RetakeRayInert(leaf);
    }

    // The grid takes the new entry; a leaf grown crowded, or changed by hand,
    // gets a new one.
    zCBspLeafVobGrid* grid = leaf->vobGrid;
    if (grid && grid->GetNumEntries() == slot && !grid->IsOutgrown()) {
        grid->Append(vob->bbox3DWS);
        return;
    }
    if (slot + 1 >= zCBspLeafVobGrid::kMinVobs) {
        zCBspLeafVobGrid* fresh = new zCBspLeafVobGrid(*leaf, grid && grid->GetNumEntries() == slot ? grid : nullptr);
        DropGrid(leaf);
        leaf->vobGrid = fresh;
    }
}

bool MeetsChild(const zCBspTreeNodeBase* child, const zCBspVob* vob)
{
    return child && vob->bbox3DWS.IsIntersecting(child->bbox3D);
}

// A leaf's vobs whose box meets `box`, appended to vobList unless among
// those from `first` on.
void TakeLeafVobs(const zCBspTreeNodeBase* node, zCArray<zCVob*>& vobList, const zAABB3D& box, int first)
{
    const zCBspTreeLeaf& leaf = *static_cast<const zCBspTreeLeaf*>(node);
    const zCArray<zCBspVob*>& vobs = leaf.leafVobList;
    // A few vobs' boxes, owners and leaf counts are asked for together, not
    // one after another.
    if (vobs.GetNumInArray() <= kPrefetchVobs)
        for (int i = 0; i < vobs.GetNumInArray(); ++i) {
            __builtin_prefetch(&vobs[i]->bbox3DWS);
            __builtin_prefetch(&vobs[i]->leafList);
        }
    zBspForVobsNear(leaf, &box, [&](int i) {
        zCVob* vob = vobs[i]->owner;
        if (!vobs[i]->bbox3DWS.IsIntersecting(box))
            return;
        // A walk reaches each leaf once, so only a vob filed in several
        // leaves can come up twice (a crowd of small vobs searches nothing).
        bool known = false;
        if (vobs[i]->leafList.GetNumInArray() > 1 || !vob)
            for (int k = first; k < vobList.GetNumInArray() && !known; ++k)
                known = vobList[k] == vob;
        if (!known)
            vobList.Append(vob);
    });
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
    SyncSlots(vob);
    for (int i = 0; i < vob->leafList.GetNumInArray(); ++i) {
        zCBspTreeLeaf* leaf = vob->leafList[i];
        if (!leaf)
            continue;
        const int k = SlotIn(vob, i);
        if (k < 0)
            continue;
        zCArray<zCBspVob*>& vobs = leaf->leafVobList;
        zCBspLeafVobGrid* grid = GridInStep(leaf);
        const bool inertInStep = leaf->rayInertFor == vobs.numInArray;
        const int last = vobs.numInArray - 1;
        vobs[k] = vobs[last];
        vobs[--vobs.numInArray] = nullptr;
        if (inertInStep) {
            // The moved vob is asked only when its new slot has a bit: in a
            // crowded leaf it is most often beyond them, and cold.
            const bool lastInert = k < zCBspTreeLeaf::kRayInertSlots && k < last &&
                                   (last < zCBspTreeLeaf::kRayInertSlots ? ((leaf->rayInertSlots >> last) & 1u) != 0
                                                                         : IsRayInert(vobs[k]));
            SetRayInertSlot(leaf, k, lastInert);
            SetRayInertSlot(leaf, last, false);
            leaf->rayInertFor = last;
        } else {
            RetakeRayInert(leaf);
        }
        if (grid)
            grid->RemoveAt(k);
        if (!grid || grid->GetNumEntries() < zCBspLeafVobGrid::kMinVobs / 2)
            DropGrid(leaf);
        // The entry moved into the freed slot keeps its index known.
        zCBspVob* moved = k < last ? vobs[k] : nullptr;
        for (int p = 0; moved && p < moved->leafList.GetNumInArray() && p < moved->leafSlotList.GetNumInArray(); ++p)
            if (moved->leafList[p] == leaf && moved->leafSlotList[p] == last) {
                moved->leafSlotList[p] = k;
                break;
            }
    }
    vob->leafList.numInArray = 0;
    vob->leafSlotList.numInArray = 0;
}

void zCBspTree::VobBoxChanged(zCBspVob* vob)
{
    ForVobInGrids(vob, [vob](zCBspLeafVobGrid& grid, int k) {
        if (!grid.IsLoose(k))
            grid.Place(k, vob->bbox3DWS);
    });
}

void zCBspTree::LoosenVob(zCBspVob* vob)
{
    ForVobInGrids(vob, [](zCBspLeafVobGrid& grid, int k) { grid.Loosen(k); });
}

void zCBspTree::RefileVob(zCBspVob* vob)
{
    if (vob->IsLight()) {
        // A static light does not move between two renders: every other
        // frame is enough.
        // Its box is placed again in the grids of the leaves it stays in.
        if ((s_renderFrame & 1) == 0 && vob->leafList.GetNumInArray() > 0 && vob->IsStaticLight()) {
            ForVobInGrids(vob, [vob](zCBspLeafVobGrid& grid, int k) { grid.Place(k, vob->bbox3DWS); });
            return;
        }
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
    zBspVisitLeafsInBox(this, box, [&vobList, &box](const zCBspTreeNodeBase* node) {
        const zCBspTreeLeaf& leaf = *static_cast<const zCBspTreeLeaf*>(node);
        const zCArray<zCBspVob*>& vobs = leaf.leafVobList;
        zBspForVobsNear(leaf, &box, [&](int i) {
            if (vobs[i]->bbox3DWS.IsIntersecting(box) && !vobList.IsInList(vobs[i]->owner))
                vobList.Insert(vobs[i]->owner);
        });
    });
}

void zCBspTreeNodeBase::GatherVobsInBox(zCArray<zCVob*>& vobList, const zAABB3D& box) const
{
    // The movement code's form: no node to allocate, the array keeps its room.
    const int first = vobList.GetNumInArray();
    auto take = [&vobList, &box, first](const zCBspTreeNodeBase* node) { TakeLeafVobs(node, vobList, box, first); };
    // zBspVisitLeafsInBox's walk (front side first), with the back sides of
    // the planes the box spans kept on a stack of its own: each is fetched
    // from memory while the walk of its front side runs. A stack full (a
    // tree deeper than any level makes) walks that front side by recursion.
    const zCBspTreeNodeBase* pending[kWalkStack];
    int top = 0;
    const zCBspTreeNodeBase* node = this;
    for (;;) {
        while (node && !node->IsLeaf()) {
            const auto* inner = static_cast<const zCBspTreeNode*>(node);
            const int side = inner->ClassifyBox(box);
            if (side == zPLANE_SPANNING) {
                if (top == kWalkStack) {
                    zBspVisitLeafsInBox(static_cast<const zCBspTreeNodeBase*>(inner->front), box, take);
                    node = inner->back;
                    continue;
                }
                __builtin_prefetch(inner->back);
                pending[top++] = inner->back;
                node = inner->front;
            } else {
                node = side == zPLANE_INFRONT ? inner->front : inner->back;
            }
        }
        if (node)
            take(node);
        if (top == 0)
            return;
        node = pending[--top];
    }
}

// ----------------------------------------------------------------------------
//  zCBspTreeLeaf
// ----------------------------------------------------------------------------

zCBspTreeLeaf::~zCBspTreeLeaf()
{
    delete vobGrid;
}

// ----------------------------------------------------------------------------
//  zCBspVob
// ----------------------------------------------------------------------------

void zCBspTree::VobRayInertChanged(zCBspVob* vob)
{
    const bool inert = IsRayInert(vob);
    SyncSlots(vob);
    for (int i = 0; i < vob->leafList.GetNumInArray(); ++i) {
        zCBspTreeLeaf* leaf = vob->leafList[i];
        if (leaf && leaf->rayInertFor == leaf->leafVobList.GetNumInArray())
            SetRayInertSlot(leaf, SlotIn(vob, i), inert);
    }
}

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

void zCBspTree::GatherVobsInBox(zCArray<zCVob*>& vobList, const zAABB3D& box) const
{
    const int first = vobList.GetNumInArray();
    const auto take = [&vobList, &box, first](const zCBspTreeNodeBase* node) { TakeLeafVobs(node, vobList, box, first); };
    if (boxStarts && boxStarts->VisitLeafsInBox(bspRoot, box, take))
        return;
    if (const zCBspTreeNodeBase* start = GetBoxStart(box))
        start->GatherVobsInBox(vobList, box);
}
