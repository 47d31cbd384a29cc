// ============================================================================
//  bsp_block_fuzz.cpp - the render BSP's block reader on any bytes
//
//  Each input is written to a scratch file and read into a tree that already
//  holds a small level. A refused block must leave that tree as it was; the
//  file must be left inside its bounds. A block that was read must answer
//  the queries without touching anything outside the tree. Fatal reports
//  return here, as a log set not to end the program lets them: the block is
//  then refused like any other damage.
// ============================================================================
#include "zRenderFuzz.h"
#include "z3d.h"
#include "zBSP.h"
#include "zError.h"
#include "zFileBin.h"
#include "zMaterial.h"
#include "zPolygon.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The old level: one leaf with one triangle.
void MakeOldLevel(zCBspTree& tree)
{
    zCMesh* mesh = new zCMesh;
    zCPolygon* poly = mesh->AddPoly(mesh->AddVertex(zVEC3(0, 0, 0)), mesh->AddVertex(zVEC3(10, 0, 0)),
                                    mesh->AddVertex(zVEC3(0, 0, 10)));
    tree.mesh = mesh;
    tree.FreeStorage();
    tree.numLeafs = 1;
    tree.numPolys = 1;
    tree.leafList = new zCBspTreeLeaf[1];
    tree.treePolyList = new zCPolygon*[1]{ poly };
    tree.leafList[0].polyList = tree.treePolyList;
    tree.leafList[0].numPolys = 1;
    tree.bspRoot = &tree.leafList[0];
}

void Query(zCBspTree& tree)
{
    zCBspTreeNodeBase* root = tree.bspRoot;
    const zVEC3 a(-1000, 50, -1000), b(1000, -50, 1000);
    zAABB3D box;
    box.mins = zVEC3(-500, -500, -500);
    box.maxs = zVEC3(500, 500, 500);
    root->FindLeaf(zVEC3(1, 2, 3));
    zCPolygon** list = nullptr;
    int count = 0;
    root->GatherPolysInBox(box, list, count);
    root->RayHitsSolid(a, b);
    zVEC3 hit;
    zCPolygon* poly = nullptr;
    zCLinkList<zCVob*> vobs;
    for (int polyTest = 0; polyTest < 2; ++polyTest)
        tree.TestRay(a, b, polyTest, 0, 0, hit, poly, &vobs);
    tree.GetSectorByName("A");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RenderFuzzInit("bspblockfuzz");                 // a wrong chunk version's Fatal report returns
    zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(zGetRenderClassList());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zFuzzWriteFile("FUZZ.BIN", data, size);

    const int materials = zCMaterial::GetNumMaterials();
    {
        zCBspTree tree;
        MakeOldLevel(tree);
        zCBspTreeNodeBase* oldRoot = tree.bspRoot;
        zCMesh* oldMesh = tree.mesh;
        zCFileBin bin;
        if (!bin.BinOpen("FUZZ.BIN"))
            abort();
        const int read = tree.LoadBIN(bin, 0);
        const long pos = bin.BinPos();
        if (pos < 0 || pos > long(size))
            abort();                                // left outside the file
        if (!read && (tree.bspRoot != oldRoot || tree.mesh != oldMesh || tree.mesh->numPoly != 1))
            abort();                                // a refused block changed the tree
        bin.BinClose();
        Query(tree);
    }
    for (zCMaterial* mat = zCMaterial::s_matList; mat; mat = mat->next)
        if (mat->bspSectorFront || mat->bspSectorBack)
            abort();                                // a material kept a freed sector
    if (zCMaterial::GetNumMaterials() != materials)
        abort();                                    // a material read from the block leaked
    return 0;
}
