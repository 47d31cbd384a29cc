// ============================================================================
//  zPortal.h - the portal polygon of the BSP
//
//  A zCPortal models an opening between two cells of the level: a polygon
//  with portal kind 1 that links the node in front of it and the node behind
//  it. While the construction tree is built those are construction nodes;
//  zCBspTree::Build re-links them to the render leafs that replace them.
//  Every portal wears the one process-wide dummy material "Z_PORTALDUMMYMAT",
//  made on first use and kept until the process ends.
// ============================================================================
#pragma once

#include "zPolygon.h"

class zCBspConstrNode;
class zCMesh;

class zCPortal : public zCPolygon {
public:
                    zCPortal();                                 // kind 1, no links, portalInt -1, dummy material

    void            CreateFromPlane(const zPLANE& plane, zCMesh* mesh); // a 20000-unit square on the plane;
                                                                // corners owned by `mesh` (see zBspAddVertex)
    void            Detach();                                   // off the lists of both construction nodes

    // Portalizing (zBSP_Portalize.cpp); `node` is a construction node.
    static zCPortal* SplitPortal(zCBspConstrNode* node, zCPortal* newPortal);  // clipped by the portals in
                                                                // the node's list; may be a new object
    static void     SplitPortals(zCBspConstrNode* node);        // the node's portals handed to its children
    static zCPortal* AsPortal(zCPolygon* poly);                 // the portal object, or null

    static zCMaterial* GetDummyMaterial();                      // made once, never released

    // A construction node while the construction tree stands, the render leaf
    // (zCBspTreeLeaf) once zCBspTree::Build has re-linked the portal.
    void*           frontNode = nullptr;
    void*           backNode = nullptr;
    int             portalInt = -1;

private:
    void            InitEmpty();
};
