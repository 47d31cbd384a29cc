// ============================================================================
//  zBSP_Build.cpp - converting the construction BSP into the render BSP
//
//  Build sizes the node, leaf and polygon arrays once from the construction
//  tree's counts and fills them depth first, front before back, so that the
//  leafs of any subtree and (indoors) the polygons of any subtree are one
//  contiguous range. Faults in the construction tree (null polygons, portals
//  that link neither side) are reported and carried over as they are.
//
//  The polygon split that the construction code runs lives here as well.
// ============================================================================
#include "zBSP.h"

#include "z3d.h"
#include "zBSP_Constr.h"
#include "zError.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zPortal.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

// ============================================================================
//  Splitting a polygon by a plane
// ============================================================================
namespace {

enum { zSPLIT_FRONT = 0, zSPLIT_BACK = 1, zSPLIT_ON = 2 };

int zSplitClass(double distance)
{
    if (distance > 0.001) return zSPLIT_FRONT;
    if (distance >= -0.001) return zSPLIT_ON;
    return zSPLIT_BACK;
}

// a + floor(k (b - a) / 256): the light byte a fraction k/255 of the way.
uint8_t zSplitLightByte(uint8_t a, uint8_t b, int k)
{
    return uint8_t(int(a) + int(std::floor(double(k) * double(int(b) - int(a)) / 256.0)));
}

zCMeshFeature zSplitFeature(const zCMeshFeature& a, const zCMeshFeature& b, float t)
{
    zCMeshFeature f;
    f.texu = a.texu + t * (b.texu - a.texu);
    f.texv = a.texv + t * (b.texv - a.texv);
    const int k = int(t * 255.0f);
    f.lightStat.r = zSplitLightByte(a.lightStat.r, b.lightStat.r, k);
    f.lightStat.g = zSplitLightByte(a.lightStat.g, b.lightStat.g, k);
    f.lightStat.b = zSplitLightByte(a.lightStat.b, b.lightStat.b, k);
    f.lightStat.alpha = zSplitLightByte(a.lightStat.alpha, b.lightStat.alpha, k);
    f.lightDyn = f.lightStat;
    f.vertNormal = a.vertNormal + (b.vertNormal - a.vertNormal) * t;
    if (f.vertNormal.LengthSquared() > 0.0f)                   // a zero normal stays zero, never NaN
        f.vertNormal.Normalize();
    return f;
}

} // namespace

void zCPolygon::SplitPolygon(const zPLANE& plane, zCPolygon* front, zCPolygon* back, zCMesh* mesh) const
{
    if (!front || !back || polyNumVert == 0)
        return;
    const double planeDist = plane.distance;
    auto dot = [&](int i) {
        const zVEC3& p = vertex[i]->position;
        return double(p.x) * plane.normal.x + double(p.y) * plane.normal.y + double(p.z) * plane.normal.z;
    };
    const bool hasFeatures = feature != nullptr;
    for (int i = 0; i < polyNumVert; i++) {
        const int j = (i + 1) % polyNumVert;
        const double di = dot(i), dj = dot(j);
        const int ci = zSplitClass(di - planeDist), cj = zSplitClass(dj - planeDist);
        const zCMeshFeature* feat = hasFeatures ? feature[i] : nullptr;
        if (ci != zSPLIT_FRONT) back->AddVertexAndFeature(vertex[i], feat);
        if (ci != zSPLIT_BACK) front->AddVertexAndFeature(vertex[i], feat);
        if (ci == cj)
            continue;
        // dj == di only when both lie within the tolerance band: the corner itself.
        const double t = dj != di ? (planeDist - di) / (dj - di) : 0.0;
        const zVEC3& a = vertex[i]->position;
        const zVEC3& b = vertex[j]->position;
        const zVEC3 position(float(a.x + t * (b.x - a.x)), float(a.y + t * (b.y - a.y)), float(a.z + t * (b.z - a.z)));
        zCMeshVertex* vert = zBspAddVertex(mesh, position);
        if (hasFeatures) {
            const zCMeshFeature newFeat = zSplitFeature(*feature[i], *feature[j], float(t));
            back->AddVertexAndFeature(vert, &newFeat);
            front->AddVertexAndFeature(vert, &newFeat);
        } else {
            back->AddVertex(vert);
            front->AddVertex(vert);
        }
    }
    for (zCPolygon* half : {back, front}) {
        half->polyPlane = polyPlane;
        half->SetMaterial(material);
        half->flags = flags;
        half->axisFlags = axisFlags;
    }
}

// ============================================================================
//  Build
// ============================================================================
namespace {

// The vobs filed in a tree, each once, in leaf order.
std::vector<zCBspVob*> zGatherFiledVobs(const zCBspTree& tree)
{
    std::vector<zCBspVob*> vobs;
    std::unordered_set<zCBspVob*> seen;
    auto gather = [&](const zCBspTreeLeaf& leaf) {
        for (int i = 0; i < leaf.leafVobList.GetNumInArray(); i++)
            if (leaf.leafVobList[i] && seen.insert(leaf.leafVobList[i]).second)
                vobs.push_back(leaf.leafVobList[i]);
    };
    if (tree.leafList)
        for (int i = 0; i < tree.numLeafs; i++)
            gather(tree.leafList[i]);
    else if (tree.bspRoot && tree.bspRoot->IsLeaf())
        gather(*static_cast<const zCBspTreeLeaf*>(tree.bspRoot));
    return vobs;
}

} // namespace

void zCBspTree::SwapStorage(zCBspTree& other)
{
    std::swap(bspRoot, other.bspRoot);
    std::swap(mesh, other.mesh);
    std::swap(treePolyList, other.treePolyList);
    std::swap(nodeList, other.nodeList);
    std::swap(leafList, other.leafList);
    std::swap(numNodes, other.numNodes);
    std::swap(numLeafs, other.numLeafs);
    std::swap(numPolys, other.numPolys);
    std::swap(rayIndex, other.rayIndex);
    std::swap(sectorList.array, other.sectorList.array);
    std::swap(sectorList.numAlloc, other.sectorList.numAlloc);
    std::swap(sectorList.numInArray, other.sectorList.numInArray);
}

void zCBspTree::Build(zCBspConstrTree* constrTree)
{
    if (!constrTree) {
        zLOG::Report(2, 1000, "D: zBSP(zCBspTree::Build): no construction tree");
        return;
    }
    zLOG::Info("D: RBSP: Building RENDER-BSP from CONSTR-BSP ...");

    // The old tree stands aside until its vobs are filed into the new one.
    zCBspTree old;
    SwapStorage(old);
    FreeStorage();

    bspTreeMode = constrTree->bspTreeMode;
    converted = 1;
    mesh = constrTree->mesh;
    if (mesh)
        mesh->AddRef();

    numNodes = constrTree->CountNodes();
    numLeafs = constrTree->CountLeafs();
    numPolys = constrTree->CountPolys();
    nodeList = new zCBspTreeNode[size_t(numNodes)];
    leafList = new zCBspTreeLeaf[size_t(numLeafs)];
    treePolyList = new zCPolygon*[size_t(std::max(numPolys, 1))];
    polyCursor = treePolyList;
    nodeCursor = nodeList;
    leafCursor = leafList;
    bspRoot = BuildRecursive(constrTree);
    // Null polygons were left out: the array holds only what was written.
    numPolys = int(polyCursor - treePolyList);

    // The old tree's vobs move over. Their leaves are the old tree's, so each
    // is unlinked first (a static light would otherwise keep them past the
    // old tree's end).
    for (zCBspVob* vob : zGatherFiledVobs(old)) {
        UnlinkVob(vob);
        RefileVob(vob);
    }

    if (bspTreeMode != zBSP_MODE_INDOOR) {
        TakeSectors(constrTree);
        MarkOccluders();
    }
    SortLeafPolys(bspRoot);
    LayOutLeafCorners();
    BuildRayIndex();
    BuildBoxStarts();
    zLOG::Info("D: RBSP: ... Finished Building RENDER-BSP.");
}

// Takes the construction node's polygons as the next range of the polygon array.
void zCBspTree::CopyPolyRange(const zCBspConstrNode* k, zCBspTreeNodeBase* record)
{
    record->polyList = nullptr;
    record->numPolys = 0;
    if (k->numPolys <= 0)
        return;
    record->polyList = polyCursor;
    for (const zTBspConstrPolyEntry* e = k->polyList; e && polyCursor < treePolyList + numPolys; e = e->next) {
        if (!e->poly) {
            // Reported and left out: every query of the tree takes its
            // polygon lists as whole.
            zLOG::Report(2, 1000, "D: zBSP(zCBspTree::BuildRecursive): Illegal Poly in List !");
            continue;
        }
        *polyCursor++ = e->poly;
        record->numPolys++;
    }
}

zCBspTreeNodeBase* zCBspTree::BuildRecursive(const zCBspConstrNode* k)
{
    // The back-link names the node record written just before this one.
    zCBspTreeNode* lastNode = nodeCursor > nodeList ? nodeCursor - 1 : nullptr;

    if (!k->IsLeaf()) {
        zCBspTreeNode* node = nodeCursor++;
        node->parent = lastNode;
        node->plane = k->plane;
        node->bbox3D = k->bbox3D;
        node->CalcPlaneType(bspTreeMode);
        zCBspTreeLeaf* firstLeaf = leafCursor;
        zCPolygon** firstPoly = polyCursor;
        if (k->front) node->front = BuildRecursive(k->front);
        if (k->back) node->back = BuildRecursive(k->back);
        node->firstLeaf = firstLeaf;
        node->numLeafs = int(leafCursor - firstLeaf);
        if (bspTreeMode != zBSP_MODE_INDOOR) {
            CopyPolyRange(k, node);
            node->lodFlag = node->numPolys > 0 ? 1 : 0;
        } else {
            // The children's ranges lie side by side in the array.
            node->numPolys = (node->front ? node->front->numPolys : 0) + (node->back ? node->back->numPolys : 0);
            node->polyList = node->numPolys > 0 ? firstPoly : nullptr;
        }
        return node;
    }

    zCBspTreeLeaf* leaf = leafCursor++;
    leaf->parent = lastNode;
    leaf->bbox3D = k->bbox3D;
    CopyPolyRange(k, leaf);
    if (bspTreeMode == zBSP_MODE_INDOOR)
        RelinkPortals(k, leaf);
    return leaf;
}

// Portals of an indoor leaf now link render leafs instead of construction nodes.
void zCBspTree::RelinkPortals(const zCBspConstrNode* k, zCBspTreeLeaf* leaf)
{
    for (int i = 0; i < leaf->numPolys; i++) {
        zCPolygon* poly = leaf->polyList[i];
        if (!poly || poly->GetPortalKind() == 0)
            continue;
        // Only a portal object wears the portal material; anything else
        // with portal bits cannot carry links.
        zCPortal* portal = poly->material == zCPortal::GetDummyMaterial() ? static_cast<zCPortal*>(poly) : nullptr;
        if (portal && portal->frontNode == k)
            portal->frontNode = leaf;
        else if (portal && portal->backNode == k)
            portal->backNode = leaf;
        else
            zLOG::Report(2, 1000, "D: zBSP(zCBspTree::BuildRecursive): Illegal Portal Connection !");
    }
}

// ============================================================================
//  Passes of the build
// ============================================================================
namespace {

// Plain polygons, then portals, then sector polygons.
int zLeafPolyGroup(const zCPolygon* poly)
{
    if (!poly) return 0;
    if (poly->GetPortalKind() != 0) return 1;
    return (poly->flags & 8) ? 2 : 0;
}

// Two partitions, nothing allocated: the order within a group is free.
void zSortPolyRange(zCBspTreeNodeBase* record)
{
    if (!record->polyList || record->numPolys < 2)
        return;
    zCPolygon** end = record->polyList + record->numPolys;
    zCPolygon** portals = std::partition(record->polyList, end, [](const zCPolygon* p) { return zLeafPolyGroup(p) == 0; });
    std::partition(portals, end, [](const zCPolygon* p) { return zLeafPolyGroup(p) == 1; });
}

} // namespace

void zCBspTree::SortLeafPolys(zCBspTreeNodeBase* root)
{
    for (int i = 0; leafList && i < numLeafs; i++)
        zSortPolyRange(&leafList[i]);
    if (bspTreeMode == zBSP_MODE_INDOOR)
        return;
    for (int i = 0; nodeList && i < numNodes; i++)
        if (nodeList[i].numPolys > 0)
            zSortPolyRange(&nodeList[i]);
    (void)root;
}

// The render pass walks a leaf's polygons one after the other; their corner
// blocks, laid out in the mesh's order, would lie scattered over the level.
// They are laid out again leaf by leaf, the first leaf first.
void zCBspTree::LayOutLeafCorners()
{
    std::vector<zCPolygon*> walk;
    walk.reserve(size_t(std::max(numPolys, 0)));
    for (int l = 0; leafList && l < numLeafs; l++)
        if (leafList[l].polyList)
            walk.insert(walk.end(), leafList[l].polyList, leafList[l].polyList + std::max(leafList[l].numPolys, 0));
    // The tree's polygons are mostly the mesh's: each named once, in order.
    const int treeHolders = treePolyList ? std::max(numPolys, 0) : 0;
    const int meshHolders = mesh && mesh->polyList ? std::max(mesh->numPoly, 0) : 0;
    std::vector<zCPolygon*> holders;
    holders.reserve(size_t(treeHolders) + size_t(meshHolders));
    holders.insert(holders.end(), treePolyList, treePolyList + treeHolders);
    if (meshHolders > 0)
        holders.insert(holders.end(), mesh->polyList, mesh->polyList + meshHolders);
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    zCPolygon::LayOutCornerBlocks(walk.data(), int(walk.size()), holders.data(), int(holders.size()));
}

// The mean of the portals' centres; a sector without portals sits at the origin.
void zCBspSector::CalcCenterByPortals()
{
    sectorCenter = zVEC3(0.0f, 0.0f, 0.0f);
    int count = 0;
    for (int i = 0; i < sectorPortals.GetNumInArray(); i++) {
        if (!sectorPortals[i])
            continue;
        sectorCenter += sectorPortals[i]->GetCenter();
        count++;
    }
    if (count > 0)
        sectorCenter *= 1.0f / float(count);
}
