// ============================================================================
//  zBSP.cpp - the render BSP: records, life cycle, level queries
// ============================================================================
#include "zBSP.h"

#include "z3d.h"
#include "zPolygon.h"

zCArray<zCPolygon*> zCBspTreeNodeBase::s_polyBuffer;
zCBspTree*          zCBspTree::s_currentTree = nullptr;
int                 zCBspTree::s_renderFrame = 0;
void                (*zCBspTree::s_lightInfoHook)(const zCVob*, float&, int&) = nullptr;

// ----------------------------------------------------------------------------
//  Life cycle
// ----------------------------------------------------------------------------

zCBspTree::zCBspTree()
{
    bspRoot = new zCBspTreeLeaf;
}

zCBspTree::~zCBspTree()
{
    FreeStorage();
    if (mesh)
        mesh->Release();
    if (s_currentTree == this)
        s_currentTree = nullptr;
}

void zCBspTree::FreeStorage()
{
    // The root is an entry of the node or leaf array once a tree was built or
    // read; before that it is the constructor's own leaf.
    const bool rootOwned = bspRoot && !(nodeList && bspRoot >= nodeList && bspRoot < nodeList + numNodes)
                                   && !(leafList && bspRoot >= leafList && bspRoot < leafList + numLeafs);
    if (rootOwned) {
        if (bspRoot->IsLeaf())
            delete static_cast<zCBspTreeLeaf*>(bspRoot);
        else
            delete static_cast<zCBspTreeNode*>(bspRoot);
    }
    bspRoot = nullptr;
    delete[] nodeList;
    delete[] leafList;
    delete[] treePolyList;
    nodeList = nullptr;
    leafList = nullptr;
    treePolyList = nullptr;
    numNodes = numLeafs = numPolys = 0;
    for (int i = 0; i < sectorList.GetNumInArray(); ++i)
        delete sectorList[i];
    sectorList.FreeArray();
    portalList.FreeArray();
}

void zCBspTree::DisposeTree()
{
    FreeStorage();
    if (mesh)
        mesh->Release();
    mesh = nullptr;
    renderVobList.DeleteList();
    polyCursor = nullptr;
    nodeCursor = nullptr;
    leafCursor = nullptr;
    renderStampCtr = 0;
    converted = 0;
    bspTreeMode = zBSP_MODE_INDOOR;
    drawVobBBox3D = 0;
    constructedFlag = 1;
    bspRoot = new zCBspTreeLeaf;
}

// ----------------------------------------------------------------------------
//  Queries (filled in below)
// ----------------------------------------------------------------------------

int zCBspTreeNode::ClassifyBox(const zAABB3D& box) const
{
    if (planeType >= zBSP_PLANE_AXIS) {
        const int axis = planeType & 3;
        if (box.maxs[axis] <= plane.distance)
            return zPLANE_BEHIND;
        if (box.mins[axis] >= plane.distance)
            return zPLANE_INFRONT;
        return zPLANE_SPANNING;
    }
    return box.ClassifyToPlaneType(plane, planeType);
}

void zCBspTreeNode::CalcPlaneType(int treeMode)
{
    if (treeMode == zBSP_MODE_OUTDOOR) {
        const int axis = plane.normal.x != 0.0f ? 0 : plane.normal.y != 0.0f ? 1 : 2;
        planeType = uint8_t(zBSP_PLANE_AXIS + axis);
    } else {
        planeType = uint8_t(plane.GetSignBits());
    }
}

zCBspTreeLeaf* zCBspTreeNodeBase::FindLeaf(const zVEC3&) { return nullptr; }
int zCBspTreeNodeBase::GatherPolysInBox(const zAABB3D&, zCPolygon**& list, int& n) const { list = nullptr; n = 0; return 0; }
int zCBspTreeNodeBase::RayHitsSolid(const zVEC3&, const zVEC3&) const { return 0; }
int zCBspTree::TestRay(const zVEC3&, const zVEC3& end, int, int, int, zVEC3& hit, zCPolygon*& poly, zCLinkList<zCVob*>*)
{
    hit = end;
    poly = nullptr;
    return 0;
}
bool zCBspTree::SaveBIN(zCFileBin&) { return false; }
int zCBspTree::LoadBIN(zCFileBin&, int) { return 0; }
uint32_t zCBspTree::GetBinVersion() { return 0x00050000; }
void zCBspTree::LinkSectorMaterials() {}
zCBspSector* zCBspTree::GetSectorByName(const zTEXT&) const { return nullptr; }
void GetPortalSectorNames(const zTEXT&, zTEXT& front, zTEXT& back) { front.clear(); back.clear(); }
