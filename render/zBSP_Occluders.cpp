// ============================================================================
//  zBSP_Occluders.cpp - the leak test and the occluder marks of the BSP
//
//  Flag bits of the polygons: 0-1 portal kind, 2 (0x04) occluder, 3 (0x08)
//  sector polygon, 6 (0x40) ghost occluder (visibility only).
// ============================================================================
#include "zBSP.h"

#include "z3d.h"
#include "zBSP_Constr.h"
#include "zError.h"
#include "zMaterial.h"
#include "zPolygon.h"

#include <cmath>

namespace {

bool zIsWater(const zCPolygon* poly) { return poly->material && poly->material->matGroup == zMAT_GROUP_WATER; }

} // namespace

// Takes a step of one plane normal behind a polygon's center and asks the tree for a leaf there: a
// hit means there is open space behind the face. Portals and water are left out, as they may have
// space on both sides. Returns 1 and leaves the polygons in leakPolys, recolored, or 0 with an
// empty list.
int zCBspTree::FindLeaks(zCArray<zCPolygon*>& leakPolys)
{
    leakPolys.numInArray = 0;
    for (int i = 0; i < numPolys; i++) {
        zCPolygon* poly = treePolyList[i];
        if (!poly || poly->GetPortalKind() != 0 || zIsWater(poly))
            continue;
        const zVEC3 behind = poly->GetCenter() - poly->polyPlane.normal;
        if (!bspRoot || !bspRoot->FindLeaf(behind))
            continue;
        // The tree's list can name a polygon more than once; this keeps the reported number a
        // count of different polygons.
        if (std::find(leakPolys.array, leakPolys.array + leakPolys.numInArray, poly) == leakPolys.array + leakPolys.numInArray)
            leakPolys.Append(poly);
    }
    if (leakPolys.GetNumInArray() == 0) {
        zLOG::Info("D: RBSP: No Leaks found !");
        return 0;
    }
    // One green material replaces the materials of the leaking polygons, so their former look is
    // lost in this tree.
    zCMaterial* leakMat = new zCMaterial;
    leakMat->color.r = 0;
    leakMat->color.g = 255;
    leakMat->color.b = 0;
    for (int i = 0; i < leakPolys.GetNumInArray(); i++)
        leakPolys[i]->SetMaterial(leakMat);
    leakMat->Release();                                         // the polygons hold it
    zLOG::Report(2, 1000, zTEXT("D: RBSP: Leaks found, numLeakPolys: ") + zTEXT(leakPolys.GetNumInArray()));
    return 1;
}

// Runs before MarkOccluders, which recognises ghosts by the 0x40 bit set here.
void zCBspConstrTree::MarkGhostOccluders()
{
    int count = 0;
    for (int i = 0; mesh && i < mesh->numPoly; i++) {
        zCPolygon* poly = mesh->polyList[i];
        // Cleared first, so a mark from an earlier pass does not outlive a change of material.
        poly->flags &= uint8_t(~0x40);
        if (!poly->material || poly->material->name.find("GHOSTOCCLUDER") == zTEXT::npos)
            continue;
        // The portal kind is replaced, not merged: flags 0x0A become 0x08 without the kind bits,
        // then 0x4D with kind 1, occluder and ghost added. The sector bit survives.
        poly->flags = uint8_t((poly->flags & ~3) | 1 | 4 | 0x40);
        count++;
        poly->material->SetTexture(nullptr);                    // the name goes too
    }
    zLOG::Info(zTEXT("D: BSP: Num GhostOccluder: ") + zTEXT(count));
}

namespace {

// Is anything facing up beneath `q` that it overlaps seen from above?
bool zRestsOnSomething(const zCBspTree& tree, zCPolygon* q)
{
    zAABB3D box;
    q->GetBBox3D(box);
    // The true extent is kept for the height test below; `box` is only widened for the search.
    const zAABB3D qBox = box;
    // An axis-aligned wall has no thickness in x or z, and scaling a zero width leaves it zero. A
    // wall at x = 5 searches from 4 to 6 before the scaling.
    if (box.maxs.x - box.mins.x == 0.0f) { box.mins.x -= 1.0f; box.maxs.x += 1.0f; }
    if (box.maxs.z - box.mins.z == 0.0f) { box.mins.z -= 1.0f; box.maxs.z += 1.0f; }
    box.Scale(1.2f);
    // Height is left open here, so the tree returns candidates from the whole column and the loop
    // sorts them by height.
    box.mins.y = -1000000.0f;
    box.maxs.y = 1000000.0f;
    zCPolygon** list;
    int count;
    if (!tree.GetRoot() || !tree.GetRoot()->GatherPolysInBox(box, list, count))
        return false;
    const zVEC3& qn = q->polyPlane.normal;
    for (int i = 0; i < count; i++) {
        zCPolygon* p = list[i];
        if (!p || p == q || (p->flags & 8) || p->polyPlane.normal.y < 0.0001f || zIsWater(p))
            continue;
        // A polygon facing the same way, within 0.001 per axis, is taken as part of the same slope
        // and not as ground under it.
        const zVEC3& pn = p->polyPlane.normal;
        if (std::fabs(pn.x - qn.x) < 0.001f && std::fabs(pn.y - qn.y) < 0.001f && std::fabs(pn.z - qn.z) < 0.001f)
            continue;
        zAABB3D pBox;
        p->GetBBox3D(pBox);
        // Ground counts when its highest point is no higher than the lowest point of `q`; touching
        // at equal height still counts.
        if (pBox.maxs.y > qBox.mins.y)
            continue;
        if (q->OverlapsXZ(p))
            return true;
    }
    return false;
}

} // namespace

// Sets or clears the occluder bit of the mesh's polygons. Ghosts keep it whatever their slope and
// are not in the logged count.
void zCBspTree::MarkOccluders()
{
    zLOG::Info("D: RBSP: Marking Occluder Polys...");
    int occluders = 0;
    for (int i = 0; mesh && i < mesh->numPoly; i++) {
        zCPolygon* q = mesh->polyList[i];
        if (q->flags & 0x40) {
            q->flags |= 4;
            continue;
        }
        const float ny = q->polyPlane.normal.y;
        // Leaves walls and steep slopes as candidates. A floor (ny = 1) or a ceiling (ny = -1)
        // loses the bit, and 0.8 is a face tilted about 37 degrees from level.
        if (ny < -0.01f || ny > 0.8f) {
            q->flags &= uint8_t(~4);
            continue;
        }
        if (zRestsOnSomething(*this, q)) {
            q->flags &= uint8_t(~4);
        } else {
            q->flags |= 4;
            occluders++;
        }
    }
    zLOG::Info(zTEXT("D: RBSP: ... numOccluder: ") + zTEXT(occluders) + " of " + zTEXT(mesh ? mesh->numPoly : 0));
}

namespace {

// Even-odd rule in x and z: a ray toward +x crosses the outline's edges.
bool zInsideXZ(const zCPolygon* poly, float x, float z)
{
    bool inside = false;
    const int n = poly->polyNumVert;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const zVEC3& a = poly->vertex[i]->position;
        const zVEC3& b = poly->vertex[j]->position;
        // The first test holds only when the ends lie on different sides of z, so the division
        // never meets b.z == a.z. For a square from 0 to 10 and the point (4, 5), the edge at x =
        // 10 toggles and the one at x = 0 does not: inside.
        if ((a.z > z) != (b.z > z) && x < (b.x - a.x) * (z - a.z) / (b.z - a.z) + a.x)
            inside = !inside;
    }
    return inside;
}

// Solves a0 + s * da = b0 + t * db; the segments meet when s and t are both within 0 to 1, ends
// included. From (0,0) to (4,0) against (1,-1) to (1,3), denom is 16 and s and t are both 0.25.
// Segments on one line count as parallel, so they do not cross.
bool zSegmentsCrossXZ(const zVEC3& a0, const zVEC3& a1, const zVEC3& b0, const zVEC3& b1)
{
    const float dax = a1.x - a0.x, daz = a1.z - a0.z;
    const float dbx = b1.x - b0.x, dbz = b1.z - b0.z;
    const float denom = dax * dbz - daz * dbx;
    if (denom == 0.0f)
        return false;                                           // parallel
    const float ex = b0.x - a0.x, ez = b0.z - a0.z;
    const float s = (ex * dbz - ez * dbx) / denom;
    const float t = (ex * daz - ez * dax) / denom;
    return s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
}

} // namespace

// Tests this polygon, drawn in toward its center and moved behind its face, against the outline of
// `other` in x and z. The test is not symmetric: swapping the two can change the answer.
int zCPolygon::OverlapsXZ(const zCPolygon* other) const
{
    const zVEC3 center = GetCenter();
    const zVEC3& n = polyPlane.normal;
    for (int i = 0; i < polyNumVert; i++) {
        const zVEC3& v = vertex[i]->position;
        // Drawing the corner in by a fifth keeps neighbours that merely share an edge from
        // counting: a corner 10 from the center is tested at 8. Subtracting the normal puts the
        // point behind the face, which matters for a wall, whose outline from above is just a
        // line.
        const zVEC3 p = v + (center - v) * 0.2f - n;
        if (zInsideXZ(other, p.x, p.z))
            return 1;
    }
    // Two outlines can cross without a corner of this one inside the other, as in a plus sign, so
    // the edges are tested too, drawn in by a tenth and moved two normals back.
    for (int i = 0; i < polyNumVert; i++) {
        const zVEC3& v0 = vertex[i]->position;
        const zVEC3& v1 = vertex[(i + 1) % polyNumVert]->position;
        const zVEC3 a0 = v0 + (center - v0) * 0.1f - n * 2.0f;
        const zVEC3 a1 = v1 + (center - v1) * 0.1f - n * 2.0f;
        for (int k = 0; k < other->polyNumVert; k++)
            if (zSegmentsCrossXZ(a0, a1, other->vertex[k]->position, other->vertex[(k + 1) % other->polyNumVert]->position))
                return 1;
    }
    return 0;
}
