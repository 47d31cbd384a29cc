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

class zCBspSector;
class zCMesh;
class zCPolygon;
struct zCMeshVertex;

// One entry of a construction node's polygon list.
struct zTBspConstrPolyEntry {
    zCPolygon*              poly = nullptr;
    zTBspConstrPolyEntry*   next = nullptr;
    int                     used = 0;                           // its plane served as a split plane
    uint8_t                 usable = 1;                         // 0 once it straddled a split plane
};

class zCBspConstrNode {
public:
    explicit                zCBspConstrNode(zCBspConstrNode* parent = nullptr);
                            ~zCBspConstrNode();                 // the list and both subtrees
                            zCBspConstrNode(const zCBspConstrNode&) = delete;
    zCBspConstrNode&        operator=(const zCBspConstrNode&) = delete;

    bool                    IsLeaf() const { return !front && !back; }

    // Polygon list (the count follows every change)
    void                    AddPoly(zCPolygon* poly);           // new entry at the head
    void                    RemovePoly(zCPolygon* poly);        // the first entry holding it; absent: nothing
    void                    DeletePolyList();

    // Counts over the subtree (iterative: any depth)
    int                     CountNodes() const;                 // inner nodes and leafs
    int                     CountLeafs() const;
    int                     CountPolys() const;                 // the sum of the list counts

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
};

// The tree object begins with its root node.
class zCBspConstrTree : public zCBspConstrNode {
public:
                            zCBspConstrTree();                  // a new empty mesh, mode 0
                            ~zCBspConstrTree();                 // releases the mesh

    zCMesh*                 mesh = nullptr;                     // one reference held
    int                     bspTreeMode = 0;                    // 0 indoor, 1 outdoor
    zCArray<zCBspSector*>   sectorList;
};

// A new corner at `position` (transform stamp -1), owned by `mesh`; without a
// mesh it is kept until the process ends, so no caller is left holding it.
zCMeshVertex* zBspAddVertex(zCMesh* mesh, const zVEC3& position);
