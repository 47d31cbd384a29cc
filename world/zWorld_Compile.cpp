// ============================================================================
//  zWorld_Compile.cpp - compiling the level: the level-component meshes
//  become the construction BSP, then the render BSP the world draws
//
//  Indoors one real BSP is built (triangles merged first unless quick) and
//  the leak test can report the polygons that open onto the outside.
//  Outdoors a level with portal materials first gets a coarse sector BSP
//  (whose sector polygons are merged afterwards), then the real BSP with its
//  ghost occluders and, unless quick, the level of detail of its nodes.
// ============================================================================
#include "zWorld.h"

#include "z3d.h"
#include "zError.h"
#include "zMaterial.h"
#include "zPortal.h"
#include "zVob.h"

#include <vector>

namespace {

bool zHasPortalMaterial()
{
    for (const zCMaterial* mat = zCMaterial::s_matList; mat; mat = mat->next)
        if (mat->IsPortalMaterial())
            return true;
    return false;
}

// The construction mesh's triangles into larger polygons; flaggedOnly keeps
// the merge to the polygons the sector build marked.
void zMergeConstrMesh(zCBspConstrTree& tree, bool flaggedOnly)
{
    zCMesh* mesh = tree.mesh;
    if (!mesh || mesh->numPoly == 0)
        return;
    // The merge deletes polygons from the mesh: it works on its own copy of the list.
    std::vector<zCPolygon*> polys(mesh->polyList, mesh->polyList + mesh->numPoly);
    zCMesh::ConvertTrisToNPolys(polys.data(), int(polys.size()), mesh, flaggedOnly);
}

// What an earlier compile left in the construction tree (its nodes, portals
// and level mesh) goes, so a world cleared and compiled again holds each
// level polygon once. The render BSP keeps its own reference to the old mesh.
void zResetConstrTree(zCBspConstrTree& tree)
{
    tree.DeleteTree();
    for (zCPortal* portal : tree.portals)
        delete portal;
    tree.portals.clear();
    for (int i = 0; i < tree.sectorList.GetNumInArray(); i++)
        delete tree.sectorList[i];
    tree.sectorList.numInArray = 0;
    if (tree.mesh && (tree.mesh->numPoly > 0 || tree.mesh->numVert > 0)) {
        tree.mesh->Release();
        tree.mesh = new zCMesh;
    }
}

} // namespace

void zCWorld::CompileWorld(int bspMode, float optimize, int removeLevelCompos, int quick,
                           zCArray<zCPolygon*>* leakPolyList)
{
    if (compiled) {
        zLOG::Report(zERR_WARN, 1000, "D: zWorld(zCWorld::CompileWorld): World already compiled !");
        return;
    }
    zLOG::Info("D: WORLD: *** STARTING BSP-TREE COMPILING ***");
    zResetConstrTree(constrBspTree);
    constrBspTree.InitParams(bspMode);
    CollectLevelMeshes(constrBspTree, &globalVobTree, removeLevelCompos);

    if (bspMode != 0) {
        zLOG::Info("D: WORLD: BspMode: OUTDOOR");
        if (!quick && zHasPortalMaterial()) {
            zLOG::Info("D: WORLD: Building Sector-BSP...");
            constrBspTree.BuildTree(optimize);
            constrBspTree.CreateBspSectors();
            constrBspTree.DeleteTree();
            zMergeConstrMesh(constrBspTree, true);
        }
        zLOG::Info("D: WORLD: Building real BSP...");
        constrBspTree.BuildTree(optimize);
        constrBspTree.MarkGhostOccluders();
        if (!quick)
            constrBspTree.GenerateLOD(constrBspTree.mesh);
        bspTree.Build(&constrBspTree);
    } else {
        zLOG::Info("D: WORLD: BspMode: INDOOR");
        if (!quick)
            zMergeConstrMesh(constrBspTree, false);
        constrBspTree.BuildTree(optimize);
        bspTree.Build(&constrBspTree);
        if (leakPolyList)
            bspTree.FindLeaks(*leakPolyList);
    }

    compiled = 1;
    zLOG::Info("D: WORLD: *** FINISHED BSP-TREE COMPILING ***");
}

int zCWorld::CollectLevelMeshes(zCBspConstrTree& constrTree, zCVobTreeNode* node, int removeLevelCompos)
{
    if (!node)
        return 0;
    zCVob* vob = node->GetVob();
    const bool levelCompo = vob && vob->vobType == zVOB_TYPE_LEVEL_COMPO;
    if (levelCompo && vob->visual && vob->visual->visualKind == zVISUAL_KIND_MESH) {
        // The world transform anew from the parent's, as the tree stands now.
        const zCVob* parentVob = node->GetParent() ? node->GetParent()->GetVob() : nullptr;
        const zMAT4 toWorld = parentVob ? parentVob->trafoOSToWS * vob->trafo : vob->trafo;
        constrTree.AddPolys(static_cast<zCMesh*>(vob->visual), toWorld);
    }

    zCVobTreeNode* child = node->GetFirstChild();
    while (child) {
        // A deleted component has unlinked its node: go on with the current first child.
        if (CollectLevelMeshes(constrTree, child, removeLevelCompos))
            child = node->GetFirstChild();
        else
            child = child->GetNextChild();
    }

    if (levelCompo) {
        if (removeLevelCompos) {
            delete vob;                                         // detaches it and unlinks its node
            return 1;
        }
        vob->showVisual = 0;
    }
    return 0;
}
