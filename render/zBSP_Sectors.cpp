// ============================================================================
//  zBSP_Sectors.cpp - outdoor sectors: found from portal materials, spread
//  over the level polygons, handed to the render BSP
//
//  A sector is a closed region named by the portal materials around it
//  ("P:" or "PN:" + front + "_" + back). Starting from polygons that rays
//  from its portals hit, the sector spreads from polygon to polygon over
//  shared edges (the same two vertex objects, in opposite directions) and
//  never over a portal; every polygon it reaches gets the material
//  "S:" + sector + "_" + its own material's name.
// ============================================================================
#include "zBSP.h"

#include "z3d.h"
#include "zBSP_Constr.h"
#include "zConfig.h"
#include "zError.h"
#include "zMaterial.h"
#include "zPolygon.h"

#include <algorithm>
#include <cfloat>
#include <unordered_set>
#include <vector>

// ============================================================================
//  Queries of the construction tree
// ============================================================================
int zCBspConstrNode::GatherPolysInBox(const zAABB3D& box, zCPolygon**& list, int& count) const
{
    // The result lives in the shared s_polyBuffer, not in memory of the caller's own. The next use
    // of that buffer overwrites it, so take what you need from list before gathering again.
    zCArray<zCPolygon*>& out = zCBspTreeNodeBase::s_polyBuffer;
    out.numInArray = 0;
    std::vector<const zCBspConstrNode*> stack{this};
    while (!stack.empty()) {
        // An explicit stack replaces recursion, so the depth of the tree does not load the call
        // stack. A box that straddles the plane sends both children on; the front one is pushed
        // last and therefore visited first.
        const zCBspConstrNode* node = stack.back();
        stack.pop_back();
        if (node->IsLeaf()) {
            // A polygon entered in several leaves is appended once per leaf, so the list may hold
            // duplicates. GetNeighbourPolys filters them out.
            for (const zTBspConstrPolyEntry* e = node->polyList; e; e = e->next)
                out.Append(e->poly);
            continue;
        }
        const int side = box.ClassifyToPlane(node->plane);
        if (side != zPLANE_INFRONT && node->back) stack.push_back(node->back);
        if (side != zPLANE_BEHIND && node->front) stack.push_back(node->front);
    }
    list = out.array;
    count = out.GetNumInArray();
    return count != 0;
}

zCBspSector* zCBspConstrTree::GetSectorByName(const zTEXT& name) const
{
    // A portal name may leave one side empty. Answering null for it keeps such a side from
    // matching a sector.
    if (name.empty())
        return nullptr;
    for (int i = 0; i < sectorList.GetNumInArray(); i++)
        if (sectorList[i]->sectorName == name)
            return sectorList[i];
    return nullptr;
}

namespace {

// A test can succeed with poly still null, when the ray ends up on a side of a plane that has no
// child node. Callers that need a polygon must check it as well as the result.
struct zTRayHit {
    zCPolygon*  poly = nullptr;
    zVEC3       point;
};

// The nearest polygon of a node's subtree on start..end.
bool zConstrTestRay(const zCBspConstrNode* node, const zVEC3& start, const zVEC3& end, zTRayHit& hit)
{
    if (!node)
        return false;
    if (node->IsLeaf()) {
        // The segment is lengthened by 1% so that a polygon lying right at its end, often a point
        // cut at a splitting plane, is not lost to rounding.
        const zVEC3 dir = (end - start) * 1.01f;
        float best = 9999.0f;
        bool found = false;
        for (const zTBspConstrPolyEntry* e = node->polyList; e; e = e->next) {
            zVEC3 point;
            float t;
            // Written as !(t < best) so that a t that is not a number is rejected too. Each
            // accepted hit lowers best, which leaves the nearest polygon of the leaf in hit.
            if (!e->poly || !e->poly->CheckRayIntersection(start, dir, point, t) || !(t < best))
                continue;
            best = t;
            hit.poly = e->poly;
            hit.point = point;
            found = true;
        }
        return found;
    }
    const float ds = node->plane.GetDistanceToPlane(start);
    const float de = node->plane.GetDistanceToPlane(end);
    // Both ends lie on one side, so only that child matters; a point on the plane counts as in
    // front. A missing child answers true without setting hit.poly.
    if (ds >= 0.0f && de >= 0.0f)
        return node->front ? zConstrTestRay(node->front, start, end, hit) : true;
    if (ds < 0.0f && de < 0.0f)
        return node->back ? zConstrTestRay(node->back, start, end, hit) : true;
    // The ends lie on different sides here, so ds - de cannot be zero. With ds = 3 and de = -1 the
    // cut lies at 3 / 4 = 0.75 of the way.
    const zVEC3 m = start + (end - start) * (ds / (ds - de));
    // The cut point is moved a little to each side of the plane, so that either half of the
    // segment stays clearly within the child it is handed to.
    const zVEC3 offset = node->plane.normal * 0.0001f;
    const zCBspConstrNode* near = ds < 0.0f ? node->back : node->front;
    const zCBspConstrNode* far = ds < 0.0f ? node->front : node->back;
    const zVEC3 mNear = ds < 0.0f ? m - offset : m + offset;
    const zVEC3 mFar = ds < 0.0f ? m + offset : m - offset;
    // The half nearer to the start goes first and ends the search when it hits; this is what makes
    // the result the nearest hit across leaves.
    if (near && zConstrTestRay(near, start, mNear, hit))
        return true;
    return far && zConstrTestRay(far, mFar, end, hit);
}

} // namespace

int zCBspConstrTree::TestRay(const zVEC3& start, const zVEC3& end, zCPolygon*& hitPoly, zVEC3& hitPoint) const
{
    zTRayHit hit;
    // A hit without a polygon leaves this point alone, so the caller then gets the end of the ray
    // as hitPoint.
    hit.point = end;
    hitPoly = nullptr;
    hitPoint = end;
    if (!zConstrTestRay(this, start, end, hit))
        return 0;
    hitPoly = hit.poly;
    hitPoint = hit.point;
    return 1;
}

int zCBspConstrTree::TestRay(const zVEC3& start, const zVEC3& end, zCPolygon*& hitPoly) const
{
    zVEC3 point;
    return TestRay(start, end, hitPoly, point);
}

// Collects the polygons around poly that the flood fill may meet at its edges, each once. The box
// is enlarged by a tenth so that polygons only touching poly's bounds are found too. The result
// goes to out because the gathered list sits in the shared buffer.
void zCBspConstrTree::GetNeighbourPolys(const zCPolygon* poly, zCArray<zCPolygon*>& out) const
{
    out.numInArray = 0;
    zAABB3D box;
    poly->GetBBox3D(box);
    box.Scale(1.1f);
    zCPolygon** list;
    int count;
    GatherPolysInBox(box, list, count);
    std::unordered_set<const zCPolygon*> seen;
    for (int i = 0; i < count; i++) {
        zCPolygon* p = list[i];
        // Polygons already given to a sector are dropped, but portals stay in: one that shares an
        // edge must still be seen by the fill. Duplicates have to go, because the same polygon
        // found twice would make its edge look ambiguous there.
        if (!p || p == poly || ((p->flags & 8) && p->GetPortalKind() == 0) || !seen.insert(p).second)
            continue;
        out.Append(p);
    }
}

// ============================================================================
//  CreateBspSectors
// ============================================================================
namespace {

template <class T>
bool zArrayHas(const zCArray<T>& array, const T& element)
{
    return std::find(array.array, array.array + array.GetNumInArray(), element) != array.array + array.GetNumInArray();
}

bool zContains(const zTEXT& text, const char* part) { return text.find(part) != zTEXT::npos; }

// Asks the material rather than the flags, so it also recognises portals that the ZSECTOR filter
// left unmarked.
bool zHasPortalMaterial(const zCPolygon* poly) { return poly && poly->material && poly->material->IsPortalMaterial(); }

// The start list: a stack that holds each polygon once.
struct zTStartList {
    zCArray<zCPolygon*> polys;
    bool Contains(zCPolygon* p) const { return zArrayHas(polys, p); }
    // Null is ignored, so the result of a ray that hit no polygon can be passed in unchecked.
    // Uniqueness covers only what is in the list now; for polygons already taken out, bit 8 does
    // that job.
    void AddOnce(zCPolygon* p) { if (p && !Contains(p)) polys.Append(p); }
};

} // namespace

// Works in two passes: the first marks the portals and files each under a sector, the second looks
// for start polygons of each sector and floods from them. All portals must be marked before the
// first flood, since the fill relies on their flags to stop. TakeSectors later reads the flags and
// materials set here.
void zCBspConstrTree::CreateBspSectors()
{
    zTEXT filter;
    // The filter is matched anywhere in the material name. A value of CAVE keeps "P:CAVE_X" and
    // also "P:CAVE2_X", but not "PN:CAVE_X".
    if (zconfig.HasParam("ZSECTOR"))
        filter = zTEXT("P:") + zconfig.GetParamValue("ZSECTOR");
    const bool skipSectors = zconfig.HasParam("ZSKIPSECTORS") != 0;

    sectorList.numInArray = 0;
    int kinds[4] = {};
    for (int i = 0; mesh && i < mesh->numPoly; i++) {
        zCPolygon* poly = mesh->polyList[i];
        // Marks of an earlier run are cleared on every polygon, even when sectors are skipped. Bit
        // 8 then means "portal or already in a sector", and the two lowest bits hold the portal
        // kind, 0 for none.
        poly->flags = uint8_t(poly->flags & ~(8 | 3 | 0x40));
        const zCMaterial* mat = poly->material;
        if (skipSectors || !mat || !mat->IsPortalMaterial() || (!filter.empty() && !zContains(mat->name, filter.c_str())))
            continue;
        poly->flags |= 8;
        zTEXT frontName, backName;
        GetPortalSectorNames(mat->name, frontName, backName);
        const bool pn = zContains(mat->name, "PN:");
        // A "PN:" name decides first, then the size: a portal of 700 by 700 has an area of 490000
        // and becomes kind 2, one of 600 by 800 has 480000 and stays kind 1.
        const int kind = pn ? 3 : poly->GetArea() > 485000.0f ? 2 : 1;
        kinds[kind]++;
        poly->flags = uint8_t((poly->flags & ~3) | kind);
        zTEXT sectorName = frontName;
        poly->flags &= uint8_t(~0x20);
        // A portal that names both sides is filed under its front sector only. Bit 0x20 marks one
        // that names just the back, so its normal points away from the sector; the search for
        // start polygons passes over it.
        if (frontName.empty()) {
            sectorName = backName;
            poly->flags |= 0x20;
        }
        zCBspSector* sector = GetSectorByName(sectorName);
        if (!sector) {
            sector = new zCBspSector;
            sector->sectorName = sectorName;
            sectorList.Append(sector);
        }
        sector->sectorPortals.Append(poly);
        // Once set it stays set: a single "PN:" portal switches on the extra rays and the extra
        // wall test for the whole sector.
        if (!sector->hasPNPortals)
            sector->hasPNPortals = pn ? 1 : 0;
    }
    zLOG::Info(zTEXT("D: BSP: numPortalTypes: ") + zTEXT(kinds[1]) + ", " + zTEXT(kinds[2]) + ", " + zTEXT(kinds[3]));
    zLOG::Info(zTEXT("D: BSP: Creating BSP Sectors: ") + zTEXT(sectorList.GetNumInArray()));

    zCArray<zCPolygon*> candidates;
    for (int s = 0; s < sectorList.GetNumInArray(); s++) {
        zCBspSector* sector = sectorList[s];
        zLOG::Info(zTEXT("D: BSP: Sector#: ") + zTEXT(s) + ", \"" + sector->sectorName + "\", portals: "
                   + zTEXT(sector->sectorPortals.GetNumInArray()));
        sector->CalcCenterByPortals();
        zTStartList start;

        zCPolygon* startPortal = nullptr;
        for (int i = 0; i < sector->sectorPortals.GetNumInArray() && !startPortal; i++)
            if (!(sector->sectorPortals[i]->flags & 0x20))
                startPortal = sector->sectorPortals[i];
        if (!startPortal) {
            zLOG::Fatal(zTEXT("D: zBSP(zCBspTree::CreateBspSectors): Illegal Sector Portals: ") + sector->sectorName);
            continue;                                           // when the log goes on: skipped like no start
        }
        const zVEC3 n = startPortal->polyPlane.normal;
        // The rays begin 5 units in front of the portal, so that they do not hit the portal
        // itself.
        const zVEC3 p = startPortal->GetCenter() + n * 5.0f;
        // This vector is perpendicular to n and points downwards, so the ray runs parallel to the
        // portal's plane. A wall portal with n = (1, 0, 0) gives (0, -1, 0) times 50000. For a
        // level portal, n = (0, 1, 0), it has no length, and the ray along n matters instead.
        const zVEC3 down = zVEC3(n.x * n.y, -(n.x * n.x + n.z * n.z), n.y * n.z) * 50000.0f;
        zCPolygon* hit = nullptr;
        if (TestRay(p, p + down, hit))
            start.AddOnce(hit);
        bool found = false;
        // The opposite ray must reach a polygon the downward one did not. Only this sets found; a
        // hit below alone still leads to the ray along the normal.
        if (TestRay(p, p - down, hit) && hit && !start.Contains(hit)) {
            start.AddOnce(hit);
            found = true;
        }
        if (!found) {
            if (!TestRay(p, p + n * 50000.0f, hit) || !hit) {
                zLOG::Report(2, 1000, zTEXT("D: zBSP(zCBspTree::CreateBspSectors):  No startPoly found, Illegal Sector Portals: ") + sector->sectorName);
                zLOG::Info(zTEXT("D: start: ") + p.ToString() + ", dir: " + (n * 50000.0f).ToString());
                continue;
            }
            start.AddOnce(hit);
        }

        // Between each two front-named portals of the sector, rays from corner to corner collect
        // further start polygons. This reaches surfaces that edges alone may not connect to the
        // first start.
        if (sector->hasPNPortals) {
            const zCArray<zCPolygon*>& portals = sector->sectorPortals;
            for (int j = 0; j < portals.GetNumInArray(); j++)
                for (int k = 0; k < portals.GetNumInArray(); k++) {
                    if (j == k || (portals[j]->flags & 0x20) || (portals[k]->flags & 0x20))
                        continue;
                    for (int va = 0; va < portals[j]->polyNumVert; va++)
                        for (int vb = 0; vb < portals[k]->polyNumVert; vb++) {
                            const zVEC3& a0 = portals[j]->vertex[va]->position;
                            const zVEC3& b0 = portals[k]->vertex[vb]->position;
                            if (portals[j]->vertex[va] == portals[k]->vertex[vb])
                                continue;
                            // Both corners are pulled 5% towards the sector's centre, so that the
                            // ray runs inside the region and not along the portal's rim.
                            const zVEC3 A = a0 + (sector->sectorCenter - a0) * 0.05f;
                            const zVEC3 B = b0 + (sector->sectorCenter - b0) * 0.05f;
                            const zVEC3 D = B - A;
                            const zVEC3 E = A + D * 0.9f;
                            const float dd = D.LengthSquared();
                            for (float t = 0.1f; t <= 0.9f;) {
                                zVEC3 point;
                                if (!TestRay(A + D * t, E, hit, point) || !hit || zHasPortalMaterial(hit))
                                    break;
                                start.AddOnce(hit);
                                // Coinciding points give dd = 0; r = 1 then ends the loop instead
                                // of dividing by zero. As r compares squared lengths, the limit of
                                // 0.8 is met at about 0.89 of the way, just short of E.
                                const float r = dd > 0.0f ? (point - A).LengthSquared() / dd : 1.0f;
                                if (r >= 0.8f)
                                    break;
                                // The step of at least 0.03 gets the ray past a polygon it keeps
                                // hitting and guarantees that the loop ends.
                                t = std::max(t + 0.03f, r + 0.03f);
                            }
                        }
                }
        }

        // Flood fill over shared edges.
        while (start.polys.GetNumInArray() > 0) {
            zCPolygon* poly = start.polys[0];
            // The last entry fills the gap, so removal is cheap but the order is not kept. The
            // fill does not depend on the order.
            start.polys[0] = start.polys[start.polys.GetNumInArray() - 1];
            start.polys.numInArray--;
            // A start polygon found by a ray may be a portal or belong to an earlier sector. It
            // keeps its material, yet the fill still spreads from it.
            if (!(poly->flags & 8)) {
                zTEXT name = zTEXT("S:") + sector->sectorName + "_" + (poly->material ? poly->material->name : zTEXT());
                // The name is put in upper case before the search, so that polygons of one sector
                // with the same source material share one new material, such as "S:CAVE_STONE".
                name.ToUpper();
                zCMaterial* mat = zCMaterial::SearchName(name);
                if (!mat) {
                    mat = new zCMaterial;
                    mat->name = name;
                    // Texture and colour must be copied before SetMaterial replaces the polygon's
                    // old material.
                    if (poly->material) {
                        mat->CopyTextureFrom(*poly->material);
                        mat->color = poly->material->color;
                    }
                    mat->bspSectorFront = mat->bspSectorBack = sector;
                    poly->SetMaterial(mat);
                    mat->Release();                             // the polygon holds it now
                } else {
                    poly->SetMaterial(mat);
                }
                poly->flags |= 8;
            }
            GetNeighbourPolys(poly, candidates);
            for (int i = 0; i < poly->polyNumVert; i++) {
                zCMeshVertex* a = poly->vertex[i];
                zCMeshVertex* b = poly->vertex[(i + 1) % poly->polyNumVert];
                int found = -1;
                bool ambiguous = false;
                for (int c = 0; c < candidates.GetNumInArray(); c++) {
                    // The neighbour runs along the shared edge the other way, from b to a. If two
                    // candidates do so, the edge is ambiguous and the fill does not cross it; a
                    // portal on the edge counts as a candidate too.
                    if (!candidates[c]->HasEdge(b, a))
                        continue;
                    if (found >= 0) {
                        ambiguous = true;
                        break;
                    }
                    found = c;
                }
                if (found < 0 || ambiguous)
                    continue;
                zCPolygon* next = candidates[found];
                // The matched polygon leaves the candidates, so the remaining edges of poly no
                // longer consider it.
                candidates[found] = candidates[candidates.GetNumInArray() - 1];
                candidates.numInArray--;
                // Bit 8 is set on each polygon as it is taken from the list, so none is queued
                // again after that and the fill comes to an end.
                if (next->GetPortalKind() != 0 || zHasPortalMaterial(next) || (next->flags & 8) || start.Contains(next))
                    continue;
                if (sector->hasPNPortals) {
                    // For these sectors a shared edge is not enough. The middle 80% of the line
                    // between points 5 units above both polygons must not meet a portal first;
                    // other polygons in the way do not stop the fill.
                    const zVEC3 A = poly->GetCenter() + poly->polyPlane.normal * 5.0f;
                    const zVEC3 B = next->GetCenter() + next->polyPlane.normal * 5.0f;
                    const zVEC3 D = B - A;
                    zCPolygon* wall = nullptr;
                    if (TestRay(A + D * 0.1f, A + D * 0.9f, wall) && zHasPortalMaterial(wall))
                        continue;
                }
                start.polys.Append(next);
            }
        }
    }
}

// ============================================================================
//  Handing the sectors to the render BSP
// ============================================================================
void zCBspTree::TakeSectors(zCBspConstrTree* constrTree)
{
    if (constrTree->sectorList.GetNumInArray() == 0)
        return;
    for (int i = 0; i < constrTree->sectorList.GetNumInArray(); i++) {
        zCBspSector* sector = constrTree->sectorList[i];
        // The portal list is emptied here and rebuilt below from the polygons that the leaves of
        // this tree hold.
        sector->sectorPortals.numInArray = 0;
        sectorList.Append(sector);
    }
    // The sectors now belong to this tree's list alone; the construction tree must not keep them
    // as well.
    constrTree->sectorList.numInArray = 0;

    for (int l = 0; l < numLeafs; l++) {
        zCBspTreeLeaf* leaf = &leafList[l];
        for (int i = 0; i < leaf->numPolys; i++) {
            zCPolygon* poly = leaf->polyList[i];
            if (!poly || !(poly->flags & 8) || !poly->material)
                continue;
            zCMaterial* mat = poly->material;
            zCBspSector* sector = nullptr;
            if (poly->GetPortalKind() != 0) {
                zTEXT frontName, backName;
                GetPortalSectorNames(mat->name, frontName, backName);
                mat->alphaFunc = 2;                             // BLEND
                mat->bspSectorFront = GetSectorByName(frontName);
                mat->bspSectorBack = GetSectorByName(backName);
                // The front sector takes the portal and its leaf; the back one gets them only if
                // there is no front sector. Both stay reachable through the material.
                sector = mat->bspSectorFront ? mat->bspSectorFront : mat->bspSectorBack;
                // The same portal can turn up in several leaves, hence the check before it is
                // added.
                if (sector && !zArrayHas(sector->sectorPortals, poly))
                    sector->sectorPortals.Append(poly);
            } else {
                // CreateBspSectors sets front and back of a sector material to the same sector, so
                // reading one side is enough.
                sector = mat->bspSectorFront;
            }
            // Many polygons of a leaf can belong to one sector, but the leaf is listed there once.
            // A leaf with polygons of several sectors is listed in each of them.
            if (sector && !zArrayHas(sector->sectorLeafs, leaf))
                sector->sectorLeafs.Append(leaf);
        }
    }
}
