// ============================================================================
//  z3d_Merge.cpp - triangle merging, corner normals and the material check
// ============================================================================
#include "z3d.h"

#include "zError.h"
#include "zMaterial.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const int   kMaxMergedCorners = 21;
const float kPlaneEpsilon     = 0.1f;
const float kUVEpsilon        = 0.01f;

bool SamePlane(const zPLANE& a, const zPLANE& b)
{
    return std::fabs(a.distance - b.distance) <= kPlaneEpsilon && (a.normal - b.normal).Length() <= kPlaneEpsilon;
}

bool SameUV(const zCMeshFeature& a, const zCMeshFeature& b)
{
    return std::fabs(a.texu - b.texu) <= kUVEpsilon && std::fabs(a.texv - b.texv) <= kUVEpsilon;
}

// x on |nx| >= |ny| and |nz| <= |nx|; y on |ny| > |nx| and |nz| <= |ny|; else z.
int DominantAxis(const zVEC3& n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && az <= ax)
        return 0;
    if (ay > ax && az <= ay)
        return 1;
    return 2;
}

struct zTMergedCorners {
    std::vector<zCMeshVertex*>  vert;
    std::vector<zCMeshFeature>  feat;
};

// h's corners with o's whole outline (from o's corner m+1) in place of h's
// corner l, and h's corner l+1 left out: o contributes both shared corners.
void BuildMerged(const zCPolygon* h, int l, const zCPolygon* o, int m, zTMergedCorners& out)
{
    out.vert.clear();
    out.feat.clear();
    const int hn = h->polyNumVert, on = o->polyNumVert;
    for (int i = 0; i < hn; ++i) {
        if (i == (l + 1) % hn)
            continue;
        if (i != l) {
            out.vert.push_back(h->vertex[i]);
            out.feat.push_back(*h->feature[i]);
            continue;
        }
        for (int k = 0; k < on; ++k) {
            const int j = (m + 1 + k) % on;
            out.vert.push_back(o->vertex[j]);
            out.feat.push_back(*o->feature[j]);
        }
    }
}

// Convex (no turn against the others; straight corners count as neither)
// and free of spikes (a corner's two neighbours never coincide).
bool IsConvexOutline(const zTMergedCorners& c, int axisA, int axisB)
{
    const int n = static_cast<int>(c.vert.size());
    bool positive = false, negative = false;
    for (int i = 0; i < n; ++i) {
        const zVEC3& r = c.vert[(i + n - 1) % n]->position;
        const zVEC3& p = c.vert[i]->position;
        const zVEC3& q = c.vert[(i + 1) % n]->position;
        if (r.x == q.x && r.y == q.y && r.z == q.z)
            return false;
        const float turn = (p[axisA] - r[axisA]) * (q[axisB] - p[axisB]) - (p[axisB] - r[axisB]) * (q[axisA] - p[axisA]);
        positive |= turn > 0.0f;
        negative |= turn < 0.0f;
    }
    return !(positive && negative);
}

void SetCorners(zCPolygon* poly, const zTMergedCorners& c)
{
    poly->DeleteVertexLists();
    poly->AllocVerts(static_cast<int>(c.vert.size()));
    for (int i = 0; i < poly->polyNumVert; ++i) {
        poly->vertex[i] = c.vert[i];
        *poly->feature[i] = c.feat[i];
    }
}

// One acceptable merge of two polygons of the group, applied; false when
// a whole pass finds none.
bool MergeOnce(std::vector<zCPolygon*>& group, zCMesh* mesh, int axisA, int axisB, int& maxVert)
{
    zTMergedCorners merged;
    for (size_t hi = 0; hi < group.size(); ++hi) {
        zCPolygon* h = group[hi];
        for (size_t oi = 0; oi < group.size(); ++oi) {
            zCPolygon* o = group[oi];
            if (o == h)
                continue;
            for (int l = 0; l < h->polyNumVert; ++l) {
                const int l1 = (l + 1) % h->polyNumVert;
                for (int m = 0; m < o->polyNumVert; ++m) {
                    const int m1 = (m + 1) % o->polyNumVert;
                    if (o->vertex[m] != h->vertex[l1] || o->vertex[m1] != h->vertex[l])
                        continue;
                    if (!SameUV(*o->feature[m], *h->feature[l1]) || !SameUV(*o->feature[m1], *h->feature[l]))
                        continue;
                    const int count = h->polyNumVert + o->polyNumVert - 2;
                    if (count < 3 || count > kMaxMergedCorners)
                        continue;
                    BuildMerged(h, l, o, m, merged);
                    if (!IsConvexOutline(merged, axisA, axisB))
                        continue;
                    SetCorners(h, merged);
                    maxVert = std::max(maxVert, count);
                    group.erase(group.begin() + static_cast<long>(oi));
                    if (mesh)
                        mesh->DeletePoly(o);
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace

void zCMesh::ConvertTrisToNPolys(zCPolygon** polys, int count, zCMesh* mesh, bool flaggedOnly)
{
    zLOG::Info("D: MSH: Converting tris to n-Polys...");
    int removed = 0;
    int maxVert = 0;
    std::vector<zCPolygon*> candidates;
    for (int i = 0; i < count; ++i)
        if (polys[i] && (!flaggedOnly || (polys[i]->flags & 8)))
            candidates.push_back(polys[i]);

    std::vector<zCPolygon*> group;
    while (!candidates.empty()) {
        const zPLANE plane = candidates[0]->polyPlane;
        const zCMaterial* material = candidates[0]->material;
        group.clear();
        for (size_t i = 0; i < candidates.size();) {
            zCPolygon* poly = candidates[i];
            if (poly->material == material && SamePlane(poly->polyPlane, plane)) {
                group.push_back(poly);
                candidates[i] = candidates.back();          // the last one takes the place
                candidates.pop_back();
            } else {
                ++i;
            }
        }
        if (group.size() < 2)
            continue;
        const int dominant = DominantAxis(plane.normal);
        const int axisA = (dominant + 1) % 3;
        const int axisB = (dominant + 2) % 3;
        while (MergeOnce(group, mesh, axisA, axisB, maxVert))
            ++removed;
    }
    zLOG::Info("D: MSH: ..polys removed: " + zTEXT(removed) + ", maxVert: " + zTEXT(maxVert));
}

void zCMesh::ComputeVertexNormals(int mode)
{
    for (int pi = 0; pi < numPoly; ++pi) {
        zCPolygon* b = polyList[pi];
        const zVEC3& own = b->polyPlane.normal;
        const zCMaterial* mat = b->material;
        const bool smoothByMaterial = mode == 0 && mat && mat->smooth;
        for (int c = 0; c < b->polyNumVert; ++c) {
            zVEC3 sum = own;
            if (mode == 1 || smoothByMaterial) {
                for (int ni = 0; ni < numPoly; ++ni) {
                    const zCPolygon* n = polyList[ni];
                    if (n == b || !n->HasVertex(b->vertex[c]))
                        continue;
                    if (mode == 0) {
                        if (n->material != mat)
                            continue;
                        const float dot = own * n->polyPlane.normal;
                        const float angle = (dot > 1.0f ? 0.0f : dot < -1.0f ? 3.14159265f : std::acos(dot)) * 57.29578f;
                        if (!(angle < std::max(mat->smoothAngle, n->material->smoothAngle)))
                            continue;
                    }
                    sum = sum + n->polyPlane.normal;
                }
                sum.Normalize();
            }
            b->feature[c]->vertNormal = sum;
        }
    }
}

void zCMesh::CheckForMaterials()
{
    for (int i = 0; i < numPoly; ++i)
        if (polyList[i]->GetPortalKind() == 0 && !polyList[i]->material)
            zLOG::Report(zERR_FATAL, 1000, "D: z3d(zCMesh::CheckForMaterials): poly without material ! (" + meshName + ")");
}
