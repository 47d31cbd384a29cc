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

class zCMesh;

class zCPortal : public zCPolygon {
public:
                    zCPortal();                                 // kind 1, no links, portalInt -1, dummy material

    void            CreateFromPlane(const zPLANE& plane, zCMesh* mesh); // a 20000-unit square on the plane;
                                                                // corners owned by `mesh` (see zBspAddVertex)
    void            Detach();                                   // off the lists of both construction nodes

    static zCMaterial* GetDummyMaterial();                      // made once, never released

    // A construction node while the construction tree stands, the render leaf
    // (zCBspTreeLeaf) once zCBspTree::Build has re-linked the portal.
    void*           frontNode = nullptr;
    void*           backNode = nullptr;
    int             portalInt = -1;

private:
    void            InitEmpty();
};
