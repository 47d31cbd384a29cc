// ============================================================================
//  z3d_Merge.cpp - triangle merging, corner normals and the material check
// ============================================================================
#include "z3d.h"

#include "zBSP.h"
#include "zError.h"
#include "zMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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

// The first acceptable merge of o into h (h's edges l in order, o's m), applied.
bool TryMerge(zCPolygon* h, zCPolygon* o, zCMesh* mesh, int axisA, int axisB, int& maxVert, zTMergedCorners& merged)
{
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
            if (mesh)
                mesh->DeletePoly(o);
            return true;
        }
    }
    return false;
}

// The plain pass: every ordered pair (h, o) of the group in turn, starting
// over after each merge. Cubic in the group's size; kept as the reference
// the quick pass must match merge for merge.
int MergeGroupPlain(std::vector<zCPolygon*>& group, zCMesh* mesh, int axisA, int axisB, int& maxVert)
{
    zTMergedCorners merged;
    int removed = 0;
    for (bool again = true; again;) {
        again = false;
        for (size_t hi = 0; hi < group.size() && !again; ++hi)
            for (size_t oi = 0; oi < group.size() && !again; ++oi) {
                if (group[oi] == group[hi] || !TryMerge(group[hi], group[oi], mesh, axisA, axisB, maxVert, merged))
                    continue;
                group.erase(group.begin() + static_cast<long>(oi));
                ++removed;
                again = true;
            }
    }
    return removed;
}

// The plain pass's merges, in its order, without its restarts. A pair that
// failed keeps failing while neither polygon changes, and a merge changes
// only h and drops o (the others keep their order). So the pass remembers
// the scan position of the last merge found beyond everything scanned
// (`front`); the next merge is the first in scan order among the pairs
// holding the changed polygon before `front`, and all pairs from `front` on.
// Two polygons can only merge across a shared edge running the other way,
// so each row looks only at the polygons listed under its reversed edges.
// Positions are the group's first order; merged ones are marked gone.
class zCQuickMerge {
public:
    zCQuickMerge(const std::vector<zCPolygon*>& group, zCMesh* mesh, int axisA, int axisB, int& maxVert)
        : poly(group), alive(group.size(), true), mesh(mesh), axisA(axisA), axisB(axisB), maxVert(maxVert)
    {
        for (int i = 0; i < static_cast<int>(poly.size()); ++i)
            ListEdges(i);
    }

    int Run()
    {
        int removed = 0;
        Pos front { 0, 0 };
        int changed = -1;
        for (;;) {
            Pos at;
            if (changed >= 0 && FirstBeforeFront(changed, front, at)) {
                changed = at.h;
            } else if (FirstFrom(front, at)) {
                front = at;
                changed = at.h;
            } else {
                break;
            }
            ++removed;
        }
        return removed;
    }

private:
    struct Pos {
        int h, o;
        bool operator<(const Pos& b) const { return h != b.h ? h < b.h : o < b.o; }
        bool operator==(const Pos& b) const { return h == b.h && o == b.o; }
    };
    struct EdgeHash {
        size_t operator()(const std::pair<const void*, const void*>& e) const
        {
            return std::hash<const void*>()(e.first) * 31 + std::hash<const void*>()(e.second);
        }
    };

    // Entries of a polygon's earlier outlines stay behind: they only add
    // pairs that fail.
    void ListEdges(int i)
    {
        const zCPolygon* p = poly[i];
        for (int c = 0; c < p->polyNumVert; ++c)
            edges[{ p->vertex[c], p->vertex[(c + 1) % p->polyNumVert] }].push_back(i);
    }

    // Live polygons sharing an edge of i in reverse, ascending.
    void Neighbours(int i, std::vector<int>& out) const
    {
        out.clear();
        const zCPolygon* p = poly[i];
        for (int c = 0; c < p->polyNumVert; ++c) {
            const auto it = edges.find({ p->vertex[(c + 1) % p->polyNumVert], p->vertex[c] });
            if (it == edges.end())
                continue;
            for (int j : it->second)
                if (j != i && alive[j])
                    out.push_back(j);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

    bool Try(const Pos& at)
    {
        if (!TryMerge(poly[at.h], poly[at.o], mesh, axisA, axisB, maxVert, merged))
            return false;
        alive[at.o] = false;
        ListEdges(at.h);
        return true;
    }

    bool FirstBeforeFront(int changed, const Pos& front, Pos& at)
    {
        Neighbours(changed, near);
        pairs.clear();
        for (int j : near) {
            pairs.push_back({ changed, j });
            pairs.push_back({ j, changed });
        }
        std::sort(pairs.begin(), pairs.end());
        for (const Pos& p : pairs) {
            if (!(p < front))
                break;
            if (Try(p)) {
                at = p;
                return true;
            }
        }
        return false;
    }

    bool FirstFrom(const Pos& front, Pos& at)
    {
        for (int h = front.h; h < static_cast<int>(poly.size()); ++h) {
            if (!alive[h])
                continue;
            Neighbours(h, near);
            for (int o : near) {
                const Pos p { h, o };
                if (p < front)
                    continue;
                if (Try(p)) {
                    at = p;
                    return true;
                }
            }
        }
        return false;
    }

    std::vector<zCPolygon*> poly;
    std::vector<bool>       alive;
    zCMesh*                 mesh;
    int                     axisA, axisB;
    int&                    maxVert;
    std::unordered_map<std::pair<const void*, const void*>, std::vector<int>, EdgeHash> edges;
    std::vector<int>        near;
    std::vector<Pos>        pairs;
    zTMergedCorners         merged;
};

} // namespace

namespace {

using zTGroupMerge = int (*)(std::vector<zCPolygon*>& group, zCMesh* mesh, int axisA, int axisB, int& maxVert);

int MergeGroupQuick(std::vector<zCPolygon*>& group, zCMesh* mesh, int axisA, int axisB, int& maxVert)
{
    // A polygon listed twice is told apart by pointer in the plain pass.
    std::vector<zCPolygon*> sorted(group);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return MergeGroupPlain(group, mesh, axisA, axisB, maxVert);
    return zCQuickMerge(group, mesh, axisA, axisB, maxVert).Run();
}

// Groups of one material and plane, each merged by `merge`.
void ConvertGroups(zCPolygon** polys, int count, zCMesh* mesh, bool flaggedOnly, zTGroupMerge merge)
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
        removed += merge(group, mesh, (dominant + 1) % 3, (dominant + 2) % 3, maxVert);
    }
    zLOG::Info("D: MSH: ..polys removed: " + zTEXT(removed) + ", maxVert: " + zTEXT(maxVert));
}

} // namespace

void zCMesh::ConvertTrisToNPolys(zCPolygon** polys, int count, zCMesh* mesh, bool flaggedOnly)
{
    ConvertGroups(polys, count, mesh, flaggedOnly, MergeGroupQuick);
}

void zCMesh::ConvertTrisToNPolysPlain(zCPolygon** polys, int count, zCMesh* mesh, bool flaggedOnly)
{
    ConvertGroups(polys, count, mesh, flaggedOnly, MergeGroupPlain);
}

void zCMesh::ComputeVertexNormals(int mode)
{
    ComputeVertexNormals(mode, nullptr);
}

void zCMesh::ComputeVertexNormals(int mode, const zCBspTree* bsp)
{
    const zCBspTreeNodeBase* root = bsp && (mode == 0 || mode == 1) ? bsp->GetRoot() : nullptr;
    std::vector<zCPolygon*> near;
    std::unordered_set<const zCPolygon*> nearSeen;

    // Without a tree the neighbours of a corner are the mesh's polygons that
    // hold its vertex: (vertex, polygon) pairs grouped by vertex, each once,
    // polygons ascending in a group, so each corner visits them in polygon
    // order, as a walk over every polygon would. Each corner (cornerStart[pi]
    // + c) keeps the range of its vertex's pairs. The groups are filled in
    // corner order after counting, the vertices numbered by a small hash table.
    std::vector<std::pair<const zCMeshVertex*, int>> users;
    std::vector<int> cornerStart;
    std::vector<std::pair<int, int>> cornerUsers;
    if (!root && mode != 2) {
        cornerStart.resize(size_t(numPoly) + 1, 0);
        for (int pi = 0; pi < numPoly; ++pi)
            cornerStart[size_t(pi) + 1] = cornerStart[size_t(pi)] + polyList[pi]->polyNumVert;
        const size_t numCorners = size_t(cornerStart.back());
        std::vector<int> cornerVertex(numCorners);
        std::vector<int> groupStart(1, 0);                      // counts first, then where each group starts
        {
            // Vertex numbers by open addressing; the table grows at half full.
            std::vector<const zCMeshVertex*> numbered;
            numbered.reserve(size_t(std::max(numVert, 0)));
            std::vector<int> table;
            int shift = 0;
            auto slotOf = [&](const zCMeshVertex* v) {
                size_t h = size_t((uint64_t(reinterpret_cast<uintptr_t>(v)) * 0x9E3779B97F4A7C15ull) >> shift);
                while (table[h] >= 0 && numbered[size_t(table[h])] != v)
                    h = (h + 1) & (table.size() - 1);
                return h;
            };
            auto makeTable = [&](size_t slots) {
                table.assign(slots, -1);
                shift = 64 - __builtin_ctzll(slots);
                for (size_t id = 0; id < numbered.size(); ++id)
                    table[slotOf(numbered[id])] = int(id);
            };
            size_t slots = 64;
            while (slots < 2 * size_t(std::max(numVert, 0)))
                slots *= 2;
            makeTable(slots);
            size_t corner = 0;
            for (int pi = 0; pi < numPoly; ++pi)
                for (int c = 0; c < polyList[pi]->polyNumVert; ++c, ++corner) {
                    const zCMeshVertex* v = polyList[pi]->vertex[c];
                    size_t h = slotOf(v);
                    if (table[h] < 0) {
                        table[h] = int(numbered.size());
                        numbered.push_back(v);
                        groupStart.push_back(0);
                        if (2 * numbered.size() > table.size()) {
                            makeTable(2 * table.size());
                            h = slotOf(v);
                        }
                    }
                    const int id = table[h];
                    cornerVertex[corner] = id;
                    ++groupStart[size_t(id) + 1];
                }
        }
        const size_t numVerts = groupStart.size() - 1;
        for (size_t id = 0; id < numVerts; ++id)
            groupStart[id + 1] += groupStart[id];
        users.resize(numCorners);
        {
            std::vector<int> fill(groupStart.begin(), groupStart.end() - 1);
            size_t corner = 0;
            for (int pi = 0; pi < numPoly; ++pi)
                for (int c = 0; c < polyList[pi]->polyNumVert; ++c, ++corner)
                    users[size_t(fill[size_t(cornerVertex[corner])]++)] = { polyList[pi]->vertex[c], pi };
        }
        // A polygon holding a vertex twice is in its group once.
        std::vector<std::pair<int, int>> groupRange(numVerts);
        size_t kept = 0;
        for (size_t id = 0; id < numVerts; ++id) {
            const size_t first = kept;
            for (int u = groupStart[id]; u < groupStart[id + 1]; ++u)
                if (kept == first || users[kept - 1] != users[size_t(u)])
                    users[kept++] = users[size_t(u)];
            groupRange[id] = { int(first), int(kept) };
        }
        users.resize(kept);
        cornerUsers.resize(numCorners);
        for (size_t corner = 0; corner < numCorners; ++corner)
            cornerUsers[corner] = groupRange[size_t(cornerVertex[corner])];
    }

    for (int pi = 0; pi < numPoly; ++pi) {
        zCPolygon* b = polyList[pi];
        const zVEC3& own = b->polyPlane.normal;
        const zCMaterial* mat = b->material;
        const bool smoothByMaterial = mode == 0 && mat && mat->smooth;
        const bool smoothing = mode == 1 || smoothByMaterial;

        // The candidate neighbours: the tree's polygons in the box around b
        // (each once: a polygon can lie in several leaves), else the mesh's.
        zCPolygon* const* cand = polyList;
        int numCand = numPoly;
        if (root && smoothing) {
            zAABB3D box;
            b->GetBBox3D(box);
            const zVEC3 centre = (box.mins + box.maxs) * 0.5f;
            const zVEC3 half = (box.maxs - box.mins) * 0.75f;
            box.mins = centre - half;
            box.maxs = centre + half;
            for (int axis = 0; axis < 3; ++axis)
                if ((axis != 1 || mode == 1) && box.maxs[axis] - box.mins[axis] == 0.0f) {
                    box.mins[axis] -= 1.0f;
                    box.maxs[axis] += 1.0f;
                }
            zCPolygon** found = nullptr;
            int numFound = 0;
            root->GatherPolysInBox(box, found, numFound);
            // Each once, in the tree's order (never by address: the sums
            // below must come out the same in every run).
            near.clear();
            nearSeen.clear();
            for (int i = 0; i < numFound; ++i)
                if (nearSeen.insert(found[i]).second)
                    near.push_back(found[i]);
            cand = near.data();
            numCand = int(near.size());
        }

        for (int c = 0; c < b->polyNumVert; ++c) {
            zVEC3 sum = own;
            if (smoothing) {
                auto add = [&](const zCPolygon* n, bool holdsVertex) {
                    if (n == b || (!holdsVertex && !n->HasVertex(b->vertex[c])))
                        return;
                    if (mode == 0) {
                        const bool qualifies = root ? n->material && n->material->smooth : n->material == mat;
                        if (!qualifies)
                            return;
                        const float dot = own * n->polyPlane.normal;
                        const float angle = (dot > 1.0f ? 0.0f : dot < -1.0f ? 3.14159265f : std::acos(dot)) * 57.29578f;
                        if (!(angle < std::max(mat->smoothAngle, n->material->smoothAngle)))
                            return;
                    }
                    sum = sum + n->polyPlane.normal;
                };
                if (root) {
                    for (int ni = 0; ni < numCand; ++ni)
                        add(cand[ni], false);
                } else {
                    const std::pair<int, int> range = cornerUsers[size_t(cornerStart[size_t(pi)] + c)];
                    for (int u = range.first; u < range.second; ++u)
                        add(polyList[users[size_t(u)].second], true);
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
