// ============================================================================
//  zPortal.cpp - portal polygons
// ============================================================================
#include "zPortal.h"

#include "zBSP_Constr.h"
#include "zError.h"
#include "zMaterial.h"

#include <cmath>

namespace {

// Builds portal polygons for the BSP. The constructor and CreateFromPlane both start from
// InitEmpty, which leaves an unlinked polygon wearing the shared dummy material; CreateFromPlane
// then adds four corners, and Detach takes the portal off the nodes it links.
zCMaterial* s_portalDummyMat = nullptr;

} // namespace

zCMaterial* zCPortal::GetDummyMaterial()
{
    if (!s_portalDummyMat) {
        s_portalDummyMat = new zCMaterial;                      // the process keeps this reference
        s_portalDummyMat->name = "Z_PORTALDUMMYMAT";
    }
    return s_portalDummyMat;
}

zCPortal::zCPortal()
{
    InitEmpty();
}

void zCPortal::InitEmpty()
{
    DeleteVertexLists();
    // Only the low two bits are replaced, by kind 1: 0x0E becomes 0x0D.
    flags = uint8_t((flags & ~3) | 1);
    frontNode = backNode = nullptr;
    portalInt = -1;
    SetMaterial(GetDummyMaterial());
}

void zCPortal::CreateFromPlane(const zPLANE& plane, zCMesh* mesh)
{
    InitEmpty();
    const zVEC3& n = plane.normal;

    // Dominant axis: the first of equal components wins.
    int axis = -1;
    float largest = -30000.0f;
    for (int i = 0; i < 3; i++) {
        if (std::fabs(n[i]) > largest) {
            largest = std::fabs(n[i]);
            axis = i;
        }
    }
    // Any absolute value exceeds -30000, so axis stays -1 only when every component is NaN.
    if (axis < 0)
        zLOG::Report(2, 1000, "D: zBSP(zCPortal::CreateFromPlane): no axis found");

    // h must not be parallel to n, or u would have zero length. Z serves unless n leans mostly
    // along Z.
    const zVEC3 h = axis == 2 ? zVEC3(1.0f, 0.0f, 0.0f) : zVEC3(0.0f, 0.0f, 1.0f);
    zVEC3 u = h - n * (n * h);
    u.Normalize();
    const zVEC3 v = u ^ n;
    const zVEC3 c = n * plane.distance;
    const float size = 10000.0f;
    AddVertex(zBspAddVertex(mesh, c + (-u - v) * size));
    AddVertex(zBspAddVertex(mesh, c + (v - u) * size));
    AddVertex(zBspAddVertex(mesh, c + (u + v) * size));
    AddVertex(zBspAddVertex(mesh, c + (u - v) * size));
    polyPlane = plane;
}

void zCPortal::Detach()
{
    // The links are untyped; these casts hold only while they point at construction nodes, before
    // Build re-links them.
    if (frontNode)
        static_cast<zCBspConstrNode*>(frontNode)->RemovePoly(this);
    if (backNode)
        static_cast<zCBspConstrNode*>(backNode)->RemovePoly(this);
}
