// ============================================================================
//  zBSP_LOD.cpp - level of detail for the inner nodes of an outdoor
//  construction BSP
//
//  Bottom-up, a node small enough (or standing right above two leafs) gathers
//  the polygons of its subtree that lie wholly in its cell and reduces them
//  by collapsing edges, shortest first. Vertices on the border of the set
//  never move, so a patch keeps its outline. Changed polygons are new copies
//  (flag 0x10) in the construction mesh; the originals stay for the leafs.
//  A moved corner takes the mapping its new vertex has in a neighbouring
//  polygon of the same material. Nothing here is ordered by address: the
//  same tree gives the same LOD in every run.
// ============================================================================
#include "zBSP_Constr.h"

#include "z3d.h"
#include "zError.h"
#include "zMaterial.h"
#include "zPolygon.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

// Alternates with every collapse, across calls: which end of an edge goes.
int s_collapseToggle = 0;

struct zTLodEdge {
    float               lenSq = 0.0f;
    zCMeshVertex*       v1 = nullptr;
    zCMeshVertex*       v2 = nullptr;
    int                 valid = 0;
    zCPolygon*          p = nullptr;
    zCPolygon*          r = nullptr;
    std::vector<zCPolygon*> list1, list2;                       // other polygons touching v1 / v2
};

bool zHasEdgeEither(const zCPolygon* poly, const zCMeshVertex* a, const zCMeshVertex* b)
{
    return poly->HasEdge(a, b) || poly->HasEdge(b, a);
}

// Fills the record from its two vertices over the set; false without a pair
// of polygons sharing the edge.
bool zCalcEdge(zTLodEdge& e, const std::vector<zCPolygon*>& set)
{
    e.list1.clear();
    e.list2.clear();
    e.p = e.r = nullptr;
    for (zCPolygon* poly : set) {
        if (!zHasEdgeEither(poly, e.v1, e.v2))
            continue;
        if (!e.p) e.p = poly;
        else if (!e.r) { e.r = poly; break; }
    }
    if (!e.p || !e.r)
        return false;
    for (zCPolygon* poly : set) {
        if (poly == e.p || poly == e.r)
            continue;
        if (poly->HasVertex(e.v1)) e.list1.push_back(poly);
        if (poly->HasVertex(e.v2)) e.list2.push_back(poly);
    }
    e.valid = 1;
    e.lenSq = (e.v2->position - e.v1->position).LengthSquared();
    return true;
}

bool zSharesPoly(const zTLodEdge& e, const std::unordered_set<const zCPolygon*>& polys)
{
    if (polys.count(e.p) || polys.count(e.r))
        return true;
    for (const zCPolygon* p : e.list1) if (polys.count(p)) return true;
    for (const zCPolygon* p : e.list2) if (polys.count(p)) return true;
    return false;
}

// A polygon of the collapsed edge: its material and the mapping it has at
// the removed end E and at the kept end F, read before it goes.
struct zTEdgeMapping {
    const zCMaterial*   material = nullptr;
    float               eu = 0, ev = 0, fu = 0, fv = 0;
};

bool zCornerMapping(const zCPolygon* p, const zCMeshVertex* at, float& u, float& v)
{
    for (int i = 0; i < p->polyNumVert; i++)
        if (p->vertex[i] == at) {
            u = p->feature[i]->texu;
            v = p->feature[i]->texv;
            return true;
        }
    return false;
}

// The mapping the moved corner of S takes at F, given the mapping it had at
// E (eu, ev). Polygons may lie whole repetitions apart (TexCorrectUV moves
// each changed copy on its own, and LOD copies of a lower node are the
// originals of a higher one), so a mapping read in another polygon Q is
// moved by the whole numbers that part S from Q at a corner both have:
// - a polygon of the collapsed edge in S's material: it has E and F, and S
//   had E;
// - else an original of the material with F that shares another corner with
//   S (the originals are read, which the collapses never change).
// False when neither exists: the corner keeps its own mapping.
bool zMappingAt(const zCPolygon* s, const zCMeshVertex* f, const zTEdgeMapping (&edge)[2], float eu, float ev,
                const std::vector<zCPolygon*>& originals, float& u, float& v)
{
    for (const zTEdgeMapping& m : edge)
        if (m.material && m.material == s->material) {
            u = m.fu + std::round(eu - m.eu);
            v = m.fv + std::round(ev - m.ev);
            return true;
        }
    for (const zCPolygon* n : originals) {
        if (n == s || n->material != s->material || !n->HasVertex(f))
            continue;
        for (int i = 0; i < s->polyNumVert; i++) {
            float nu = 0, nv = 0;
            if (s->vertex[i] == f || !zCornerMapping(n, s->vertex[i], nu, nv))
                continue;
            zCornerMapping(n, f, u, v);
            u += std::round(s->feature[i]->texu - nu);
            v += std::round(s->feature[i]->texv - nv);
            return true;
        }
    }
    return false;
}

} // namespace

void zCMesh::SimplifyPolys(const zCArray<zCPolygon*>& in, zCArray<zCPolygon*>& out)
{
    std::vector<zCPolygon*> set(in.array, in.array + in.GetNumInArray());
    for (zCPolygon* p : set)
        p->flags &= uint8_t(~0x10);

    std::unordered_set<const zCMeshVertex*> locked;
    std::vector<zTLodEdge> edges;
    for (zCPolygon* p : set)
        for (int i = 0; i < p->polyNumVert; i++) {
            zCMeshVertex* a = p->vertex[i];
            zCMeshVertex* b = p->vertex[(i + 1) % p->polyNumVert];
            const bool recorded = std::any_of(edges.begin(), edges.end(), [&](const zTLodEdge& e) { return e.v1 == b && e.v2 == a; });
            if (recorded)
                continue;
            zTLodEdge e;
            e.v1 = a;
            e.v2 = b;
            zCPolygon* other = nullptr;
            for (zCPolygon* r : set)
                if (r != p && zHasEdgeEither(r, a, b)) { other = r; break; }
            if (!other) {
                locked.insert(a);
                locked.insert(b);
                continue;
            }
            // The record names p and the first other polygon found.
            e.p = p;
            e.r = other;
            for (zCPolygon* q : set) {
                if (q == p || q == other) continue;
                if (q->HasVertex(a)) e.list1.push_back(q);
                if (q->HasVertex(b)) e.list2.push_back(q);
            }
            e.valid = 1;
            e.lenSq = (b->position - a->position).LengthSquared();
            if (e.list1.empty()) locked.insert(a);
            if (e.list2.empty()) locked.insert(b);
            edges.push_back(std::move(e));
        }
    auto byLength = [](const zTLodEdge& x, const zTLodEdge& y) { return x.lenSq < y.lenSq; };
    std::stable_sort(edges.begin(), edges.end(), byLength);

    std::vector<zCPolygon*> b = set;
    while (!edges.empty()) {
        zTLodEdge l = std::move(edges.front());
        edges.erase(edges.begin());
        // Records may name polygons replaced since: read them afresh.
        const bool fresh = zCalcEdge(l, b);
        if (fresh && l.list1.size() + l.list2.size() > 2 && l.valid && !locked.count(l.v1) && !locked.count(l.v2)) {
            zCMeshVertex* removed = s_collapseToggle == 0 ? l.v2 : l.v1;
            zCMeshVertex* kept = removed == l.v2 ? l.v1 : l.v2;
            s_collapseToggle ^= 1;
            std::unordered_set<const zCPolygon*> around(l.list1.begin(), l.list1.end());
            around.insert(l.list2.begin(), l.list2.end());
            zTEdgeMapping edge[2];
            for (int k = 0; k < 2; k++) {
                const zCPolygon* q = k == 0 ? l.p : l.r;
                if (zCornerMapping(q, removed, edge[k].eu, edge[k].ev) && zCornerMapping(q, kept, edge[k].fu, edge[k].fv))
                    edge[k].material = q->material;
            }
            for (zCPolygon* gone : {l.p, l.r}) {
                b.erase(std::remove(b.begin(), b.end(), gone), b.end());
                if (gone->flags & 0x10)
                    DeletePoly(gone);
            }
            const int savedMin = zLOG::minLevel;
            zLOG::minLevel = std::max(zLOG::minLevel, 3);
            for (zCPolygon*& s : b) {
                if (!s->HasVertex(removed))
                    continue;
                if (!(s->flags & 0x10)) {
                    zCPolygon* copy = AddPoly();
                    s->CopyTo(copy);
                    copy->flags |= 0x10;
                    around.insert(copy);
                    s = copy;
                }
                if (s->HasVertex(kept))
                    continue;
                // The moved corner maps as F does around it, so the patch
                // keeps the look of the one it replaces.
                for (int i = 0; i < s->polyNumVert; i++)
                    if (s->vertex[i] == removed) {
                        s->vertex[i] = kept;
                        zCMeshFeature* at = s->feature[i];
                        zMappingAt(s, kept, edge, at->texu, at->texv, set, at->texu, at->texv);
                    }
                s->CalcNormal();
                if (s->material && s->material->texture)
                    s->TexCorrectUV();
            }
            zLOG::minLevel = savedMin;
            for (size_t i = 0; i < edges.size();) {
                zTLodEdge& e = edges[i];
                bool changed = false;
                if (e.v1 == removed) { e.v1 = kept; changed = true; }
                if (e.v2 == removed) { e.v2 = kept; changed = true; }
                if (e.v1 == e.v2 || ((changed || zSharesPoly(e, around)) && !zCalcEdge(e, b))) {
                    edges.erase(edges.begin() + long(i));
                    continue;
                }
                i++;
            }
        }
        std::stable_sort(edges.begin(), edges.end(), byLength);
    }
    out.numInArray = 0;
    for (zCPolygon* p : b)
        out.Append(p);
}

// ============================================================================
//  The tree pass
// ============================================================================
void zCBspConstrNode::CollectLODPolys(zCBspConstrNode* lodNode, zTLodPolySet& polys)
{
    std::vector<zCBspConstrNode*> stack{this};
    while (!stack.empty()) {
        zCBspConstrNode* node = stack.back();
        stack.pop_back();
        if (!node->IsLeaf() && node->lodDepth == 0) {
            if (node->back) stack.push_back(node->back);
            if (node->front) stack.push_back(node->front);
            continue;
        }
        for (const zTBspConstrPolyEntry* e = node->polyList; e; e = e->next) {
            zCPolygon* poly = e->poly;
            if (!poly || (poly->flags & (8 | 0x40)) || lodNode->HasPoly(poly) || polys.has.count(poly))
                continue;
            if (!lodNode->IsPolyInCell(poly))
                lodNode->AddPoly(poly);
            else if (polys.has.insert(poly).second)
                polys.list.push_back(poly);
        }
    }
}

void zCBspConstrNode::GenerateLOD(zCMesh* mesh)
{
    zLOG::Info("D: BSP: Generating BSP-Node LOD...");
    int count = 0;
    for (zCBspConstrNode* node : CollectChildrenFirst()) {
        if (!node->front || !node->back)
            continue;
        int depth = 0;
        for (const zCBspConstrNode* a = node->parent; a; a = a->parent)
            depth++;
        const zAABB3D& box = node->splitBox;
        const float area = (box.maxs.z - box.mins.z) * (box.maxs.x - box.mins.x);
        if (area >= 25000000.0f && !(node->front->IsLeaf() && node->back->IsLeaf()))
            continue;
        count++;
        if (count % 4 == 0)
            zLOG::Info(zTEXT("D: BSP: ... building LOD ... (depth: ") + zTEXT(depth) + ", num: " + zTEXT(count) + ")");
        zTLodPolySet found;
        node->front->CollectLODPolys(node, found);
        node->back->CollectLODPolys(node, found);
        zCArray<zCPolygon*> a;
        for (zCPolygon* poly : found.list)
            a.Append(poly);
        if (a.GetNumInArray() == 0) {
            node->DeletePolyList();
            continue;
        }
        zCArray<zCPolygon*> b;
        if (mesh)
            mesh->SimplifyPolys(a, b);
        if (b.GetNumInArray() > 0 && b.GetNumInArray() < a.GetNumInArray()) {
            for (int i = 0; i < b.GetNumInArray(); i++)
                node->AddPoly(b[i]);
            node->lodDepth = node->front->lodDepth + 1;
        } else {
            node->DeletePolyList();
        }
    }
}
