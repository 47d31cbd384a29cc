// ============================================================================
//  zBSP_Constr.h - the construction BSP, as far as the render BSP reads it
//
//  A world's level mesh is split into a construction tree (zCBspConstrTree,
//  one zCBspConstrNode per node) before it is converted into the compact
//  render BSP (zCBspTree::Build). This header holds the records and the few
//  operations the conversion, the portals and the polygon split need: the
//  split planes, children, boxes and polygon lists, and the counts Build
//  sizes its arrays with. Building the tree itself (split selection,
//  portalizing, sectors, level of detail) lives with the compile code.
//
//  New corners made while splitting or by a portal belong to the mesh handed
//  over; zBspAddVertex keeps them alive when there is none.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zBVolume.h"
#include "zTree.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class zCBspSector;
class zCMesh;
class zCPolygon;
class zCPortal;
struct zCMeshVertex;

// One entry of a construction node's polygon list.
struct zTBspConstrPolyEntry {
    zCPolygon*              poly = nullptr;
    zTBspConstrPolyEntry*   next = nullptr;
    int                     used = 0;                           // its plane served as a split plane
    uint8_t                 usable = 1;                         // 0 once it straddled a split plane
};

// How a polygon lies against a cell's split plane (ClassifyPolyInCell).
enum { zBSP_CELL_FRONT = 0, zBSP_CELL_BACK = 1, zBSP_CELL_BOTH = 2 };

// The polygons a LOD node gathers from its subtree, in the order they are
// found (the tree's own order, never by address: the same tree always gives
// the same LOD).
struct zTLodPolySet {
    std::vector<zCPolygon*>                 list;
    std::unordered_set<const zCPolygon*>    has;
};

class zCBspConstrNode {
public:
    explicit                zCBspConstrNode(zCBspConstrNode* parent = nullptr);
                            ~zCBspConstrNode();                 // the list and both subtrees
                            zCBspConstrNode(const zCBspConstrNode&) = delete;
    zCBspConstrNode&        operator=(const zCBspConstrNode&) = delete;

    bool                    IsLeaf() const { return !front && !back; }

    // Polygon list (the count follows every change)
    void                    AddPoly(zCPolygon* poly);           // new entry (used 0, usable 1) at the head
    void                    RemovePoly(zCPolygon* poly);        // the first entry holding it; absent: nothing
    void                    DeletePolyList();
    void                    InsertEntry(zTBspConstrPolyEntry* entry);  // at the head
    void                    UnlinkEntry(zTBspConstrPolyEntry* entry);  // not deleted; absent: nothing
    void                    MoveEntryToFront(zTBspConstrPolyEntry* entry);  // to the head of the front child
                                                                // (made when missing)
    bool                    HasPoly(const zCPolygon* poly) const;
    zCBspConstrNode*        GetFront();                         // made when missing
    zCBspConstrNode*        GetBack();

    // Counts and boxes over the subtree (iterative: any depth)
    int                     CountNodes() const;                 // inner nodes and leafs
    int                     CountLeafs() const;
    int                     CountPolys() const;                 // the sum of the list counts
    void                    GetDepthStats(int& minDepth, int& maxDepth, int& avgDepth) const;  // root depth 0
    void                    CalcBBox();                         // over the list's polygons; empty list: empty box
    void                    CalcBBoxes();                       // children first; inner nodes grow by theirs
    // Every node of the subtree, children before their parents (a back
    // subtree before its front sibling's).
    std::vector<zCBspConstrNode*> CollectChildrenFirst();
    int                     MergeLeafs();                       // equal sibling leafs folded into their parent

    // Building (the current construction tree's parameters)
    void                    BuildRecursive(int depth);          // this node and its subtree
    zTBspConstrPolyEntry*   FindSplitPlane(zPLANE& plane) const;  // indoor; null: no candidate left
    void                    FindSplitPlaneOutdoor(zPLANE& plane);   // derives the split box from the parent's
    int                     ClassifyPolyInCell(const zCPolygon* poly) const;  // zBSP_CELL_*, against this
                                                                // node's plane within its ancestors' cell
    static int              ClassifyPolyAxis(const zCPolygon* poly, const zPLANE& plane);  // zPLANE_* codes
    bool                    IsPolyInCell(const zCPolygon* poly) const;  // every corner inside (0.001)

    // Portals (zBSP_Portalize.cpp)
    void                    PortalizeRecursive();
    void                    RemoveUnconnectedPortals();
    int                     CheckPortals() const;               // portal entries; both-sided ones count twice

    // Level of detail (zBSP_LOD.cpp)
    void                    GenerateLOD(zCMesh* mesh);          // on the root: bottom-up over the tree
    void                    CollectLODPolys(zCBspConstrNode* lodNode, zTLodPolySet& polys);

    // Box query (zBSP_Sectors.cpp): the entries of every leaf the box reaches,
    // into zCBspTreeNodeBase::s_polyBuffer; 1 when any.
    int                     GatherPolysInBox(const zAABB3D& box, zCPolygon**& polyList, int& numPolys) const;

    // The data, in this order.
    zPLANE                  plane{0.0f, zVEC3(0.0f, 1.0f, 0.0f)};  // split plane; only with children
    zCBspConstrNode*        front = nullptr;                    // owned
    zCBspConstrNode*        back = nullptr;                     // owned
    zCBspConstrNode*        parent = nullptr;
    zAABB3D                 bbox3D;                             // its polygons and children
    zAABB3D                 splitBox;                           // outdoor: the space it stands for
    int                     lodDepth = 0;
    int                     numPolys = 0;
    zTBspConstrPolyEntry*   polyList = nullptr;

private:
    void                    Distribute();                       // the list to the children by `plane`
    void                    DistributeEntry(zTBspConstrPolyEntry* entry, int side);
    void                    SplitEntry(zTBspConstrPolyEntry* entry);
    int                     ClassifyForBuild(const zCPolygon* poly) const;
};

// Build parameters (InitParams).
struct zTBspConstrParams {
    int                     spanHandling = 2;                   // 0 split, 1 by centre, 2 by cell
    int                     spatialSplit = 0;                   // 0 polygon planes, 1 axis planes
    float                   optimize = 1.0f;                    // share of the candidates tried
    float                   balanceWeight = 0.2f;
    float                   splitWeight = 0.6f;
    float                   planeWeight = 0.2f;
    int                     portalize = 0;                      // portalize after the build
};

// The tree object begins with its root node.
class zCBspConstrTree : public zCBspConstrNode {
public:
                            zCBspConstrTree();                  // a new empty mesh, mode 0
                            ~zCBspConstrTree();                 // releases the mesh

    void                    InitParams(int mode);               // the mode and its parameters
    void                    AddPolys(zCMesh* source, const zMAT4& trafo);  // merged into the mesh
    void                    BuildTree(float optimize);          // the whole build with its log lines
    void                    DeleteTree();                       // subtrees and root list; the mesh stays

    // Portals (zBSP_Portalize.cpp)
    void                    Portalize();

    // Sectors (zBSP_Sectors.cpp)
    void                    CreateBspSectors();
    zCBspSector*            GetSectorByName(const zTEXT& name) const;  // exact, the first; null when empty
    int                     TestRay(const zVEC3& start, const zVEC3& end, zCPolygon*& hitPoly, zVEC3& hitPoint) const;
    int                     TestRay(const zVEC3& start, const zVEC3& end, zCPolygon*& hitPoly) const;
    void                    GetNeighbourPolys(const zCPolygon* poly, zCArray<zCPolygon*>& out) const;

    // Occluders (zBSP_Occluders.cpp)
    void                    MarkGhostOccluders();

    zCMesh*                 mesh = nullptr;                     // one reference held
    int                     bspTreeMode = 0;                    // 0 indoor, 1 outdoor
    zCArray<zCBspSector*>   sectorList;
    zTBspConstrParams       params;
    int                     numSplits = 0;                      // of the running build
    int                     numNodesDone = 0;                   // progress count
    int                     numLeafsPortalized = 0;
    std::vector<zCPortal*>  portals;                            // made by Portalize, owned; deleted with the tree

    static zCBspConstrTree* s_current;                          // the tree being built or portalized
    static int              s_splitThreads;                     // threads of the split search; 0: every core
};

// A new corner at `position` (transform stamp -1), owned by `mesh`; without a
// mesh it is kept until the process ends, so no caller is left holding it.
zCMeshVertex* zBspAddVertex(zCMesh* mesh, const zVEC3& position);
