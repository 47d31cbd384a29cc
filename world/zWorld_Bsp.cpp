// ============================================================================
//  zWorld_Bsp.cpp - the world's use of its render BSP, in one place: filing
//  vobs, the camera's leaf, the status lines, occluder marking and the block
//  inside world files
// ============================================================================
#include "zWorld.h"

#include "zDisk.h"
#include "zError.h"
#include "zFileBin.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "z3d.h"
#include "zVob.h"

namespace {

constexpr uint8_t kOccluderFlag = 4;                            // bit 2 of a polygon's flag word

} // namespace

void zCWorld::BspAddVob(zCVob* vob)
{
    bspTree.InsertVob(vob);
}

void zCWorld::BspRemoveVob(zCVob* vob)
{
    zCBspTree::UnlinkVob(vob);                                  // empties its leaf list
}

// Touches the tree's render list alone; the vob stays filed in its leaves, which BspRemoveVob
// handles.
void zCWorld::BspRemoveFromFrameList(zCVob* vob)
{
    bspTree.renderVobList.Remove(vob);
}

void zCWorld::BspClear()
{
    bspTree.DisposeTree();
}

// Static lighting branches on this: when true, LightLevelMesh replaces the collected lights with
// one sun, and LightPolygon treats a light in this world as directional.
bool zCWorld::BspIsOutdoor() const
{
    return bspTree.GetBspTreeMode() == zBSP_MODE_OUTDOOR;
}

// Walks from the root to the leaf around the point and hands out that leaf's own list, not a copy,
// so refiling vobs can change it under the caller. Null means there is no tree or no leaf was
// found.
const zCArray<zCBspVob*>* zCWorld::BspGetLeafVobs(const zVEC3& point)
{
    zCBspTreeNodeBase* root = bspTree.GetRoot();
    zCBspTreeLeaf* leaf = root ? root->FindLeaf(point) : nullptr;
    return leaf ? &leaf->leafVobList : nullptr;
}

void zCWorld::DumpBspStatus()
{
    zLOG::Info("D: BSP: ");
    zLOG::Info(BspIsOutdoor() ? "D: - Mode            : outdoor" : "D: - Mode            : indoor");
    zLOG::Info("D: - Num meshPolys   : " + zTEXT(bspTree.GetMesh() ? bspTree.GetMesh()->numPoly : 0));
    zLOG::Info("D: - Num treePolys   : " + zTEXT(bspTree.numPolys));
    zLOG::Info("D: - Num Leafs       : " + zTEXT(bspTree.numLeafs));
    zLOG::Info("D: - Num Nodes       : " + zTEXT(bspTree.numNodes));
}

void zCWorld::MarkOccluderPolys()
{
    zLOG::Info("D: marking occluder polys (outdoor)");
    zCMesh* mesh = bspTree.GetMesh();
    if (!compiled || !mesh)
        return;

    zCMaterial* mat = new zCMaterial;
    mat->name = "OCCLUDER_POLY_MAT";
    mat->color.r = 255;
    mat->color.g = 50;
    mat->color.b = 50;
    for (int i = 0; i < mesh->numPoly; ++i) {
        zCPolygon* poly = mesh->polyList[i];
        // Flags 0x14 & 4 gives 4 and the polygon is repainted; 0x10 & 4 gives 0 and it keeps its
        // material.
        if (poly && (poly->flags & kOccluderFlag))
            poly->SetMaterial(mat);
    }
    mat->Release();                                             // the polygons hold it now
}

// Reads from the file's current position, inside the chunk Unarchive has opened. The result
// matters there: on 0, a following "VobTree" chunk clears the static world and switches to the
// uncompiled load mode, except in the saved-dynamic and merge modes.
int zCWorld::ReadBspBlock(zFILE& file, int skip)
{
    zCFileBin bin;
    bin.BinSetFile(&file);
    const int result = bspTree.LoadBIN(bin, skip);
    if (result)
        RefileVobSubtree(&globalVobTree);                       // their leaves belonged to the tree just replaced
    // Both lightmap switches are set together from the mesh; with no mesh they keep their earlier
    // values.
    if (zCMesh* mesh = bspTree.GetMesh()) {
        hasLightmaps = mesh->hasLightmaps ? 1 : 0;
        bspTree.drawLightmaps = hasLightmaps;
    }
    compiled = result ? 1 : 0;
    return compiled;
}

// Archive calls this between the chunk's start and end marks, and only for a compiled world.
void zCWorld::WriteBspBlock(zFILE& file)
{
    zLOG::Info("D: WORLD: Saving BSP: " + file.GetFilename());
    zCFileBin bin;
    bin.BinSetFile(&file);
    bspTree.SaveBIN(bin);
    bin.BinClose();
}
