// ============================================================================
//  zBSP.cpp - the render BSP: records, life cycle, level queries
// ============================================================================
#include "zBSP.h"
#include "zBSP_Ray.h"

#include "z3d.h"
#include "zBSP_BoxStarts.h"
#include "zBSP_RayGrid.h"
#include "zBSP_VobGrid.h"
#include "zMaterial.h"
#include "zPolygon.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

zCArray<zCPolygon*> zCBspTreeNodeBase::s_polyBuffer;
zCBspTree*          zCBspTree::s_currentTree = nullptr;
int                 zCBspTree::s_renderFrame = 0;
bool                (*zCBspTree::s_vobRayInert)(const zCBspVob*) = nullptr;

// ----------------------------------------------------------------------------
//  Life cycle
// ----------------------------------------------------------------------------

zCBspTree::zCBspTree()
{
    bspRoot = new zCBspTreeLeaf;
}

zCBspTree::~zCBspTree()
{
    FreeStorage();
    if (mesh)
        mesh->Release();
    if (s_currentTree == this)
        s_currentTree = nullptr;
}

void zCBspTree::FreeStorage()
{
    // The root is an entry of the node or leaf array once a tree was built or
    // read; before that it is the constructor's own leaf.
    const bool rootOwned = bspRoot && !(nodeList && bspRoot >= nodeList && bspRoot < nodeList + numNodes)
                                   && !(leafList && bspRoot >= leafList && bspRoot < leafList + numLeafs);
    if (rootOwned) {
        if (bspRoot->IsLeaf())
            delete static_cast<zCBspTreeLeaf*>(bspRoot);
        else
            delete static_cast<zCBspTreeNode*>(bspRoot);
    }
    bspRoot = nullptr;
    delete[] nodeList;
    delete[] leafList;
    delete[] treePolyList;
    nodeList = nullptr;
    leafList = nullptr;
    treePolyList = nullptr;
    numNodes = numLeafs = numPolys = 0;
    rayIndex.reset();
    boxStarts.reset();
    UnlinkSectorMaterials();
    for (int i = 0; i < sectorList.GetNumInArray(); ++i)
        delete sectorList[i];
    sectorList.FreeArray();
    portalList.FreeArray();
}

// Materials linked to this tree's sectors forget them before they go.
void zCBspTree::UnlinkSectorMaterials()
{
    if (sectorList.GetNumInArray() == 0)
        return;
    auto ours = [this](const zCBspSector* sector) {
        for (int i = 0; i < sectorList.GetNumInArray(); ++i)
            if (sectorList[i] == sector)
                return true;
        return false;
    };
    for (zCMaterial* mat = zCMaterial::s_matList; mat; mat = mat->next) {
        if (mat->bspSectorFront && ours(mat->bspSectorFront))
            mat->bspSectorFront = nullptr;
        if (mat->bspSectorBack && ours(mat->bspSectorBack))
            mat->bspSectorBack = nullptr;
    }
}

void zCBspTree::DisposeTree()
{
    FreeStorage();
    if (mesh)
        mesh->Release();
    mesh = nullptr;
    renderVobList.DeleteList();
    polyCursor = nullptr;
    nodeCursor = nullptr;
    leafCursor = nullptr;
    renderStampCtr = 0;
    converted = 0;
    bspTreeMode = zBSP_MODE_INDOOR;
    drawVobBBox3D = 0;
    constructedFlag = 1;
    bspRoot = new zCBspTreeLeaf;
}

// ----------------------------------------------------------------------------
//  The node plane
// ----------------------------------------------------------------------------

void zCBspTreeNode::CalcPlaneType(int treeMode)
{
    if (treeMode == zBSP_MODE_OUTDOOR) {
        const int axis = plane.normal.x != 0.0f ? 0 : plane.normal.y != 0.0f ? 1 : 2;
        planeType = uint8_t(zBSP_PLANE_AXIS + axis);
    } else {
        planeType = uint8_t(plane.GetSignBits());
    }
}

// ----------------------------------------------------------------------------
//  Point and box queries
// ----------------------------------------------------------------------------

zCBspTreeLeaf* zCBspTreeNodeBase::FindLeaf(const zVEC3& point)
{
    zCBspTreeNodeBase* node = this;
    while (node && !node->IsLeaf()) {
        const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(node);
        node = inner->plane.GetDistanceToPlane(point) < -0.001f ? inner->back : inner->front;
    }
    return static_cast<zCBspTreeLeaf*>(node);
}

void zCBspTreeNodeBase::CollectVobsInSubtree(zCLinkList<zCVob*>& vobList) const
{
    auto collectLeaf = [&vobList](const zCBspTreeLeaf& leaf) {
        for (int i = 0; i < leaf.leafVobList.GetNumInArray(); ++i)
            if (!vobList.IsInList(leaf.leafVobList[i]->owner))
                vobList.Insert(leaf.leafVobList[i]->owner);
    };
    if (IsLeaf()) {
        collectLeaf(*static_cast<const zCBspTreeLeaf*>(this));
        return;
    }
    const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(this);
    for (int i = 0; i < inner->numLeafs; ++i)
        collectLeaf(inner->firstLeaf[i]);
}

namespace {

void GatherPolysRec(const zCBspTreeNodeBase* root, const zAABB3D& box, zCArray<zCPolygon*>& out)
{
    zBspVisitLeafsInBox(root, box, [&box, &out](const zCBspTreeNodeBase* leaf) {
        if (leaf->numPolys <= 0 || !leaf->bbox3D.IsIntersecting(box))
            return;
        for (int i = 0; i < leaf->numPolys; ++i)
            if (leaf->polyList[i]->GetPortalKind() == 0)
                out.Append(leaf->polyList[i]);
    });
}

} // namespace

int zCBspTreeNodeBase::GatherPolysInBox(const zAABB3D& box, zCPolygon**& list, int& count) const
{
    s_polyBuffer.numInArray = 0;
    GatherPolysRec(this, box, s_polyBuffer);
    list = s_polyBuffer.array;
    count = s_polyBuffer.GetNumInArray();
    return count != 0;
}

int zCBspTreeNodeBase::RayHitsSolid(const zVEC3& a, const zVEC3& b) const
{
    if (IsLeaf())
        return 0;
    const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(this);
    const float da = inner->plane.GetDistanceToPlane(a);
    const float db = inner->plane.GetDistanceToPlane(b);
    if (da >= -0.1f && db >= -0.1f)
        return inner->front ? inner->front->RayHitsSolid(a, b) : 1;
    if (da < 0.1f && db < 0.1f)
        return inner->back ? inner->back->RayHitsSolid(a, b) : 1;
    const zVEC3 m = a + (b - a) * (da / (da - db));
    const zCBspTreeNodeBase* first  = da >= 0.0f ? inner->front : inner->back;
    const zCBspTreeNodeBase* second = da >= 0.0f ? inner->back : inner->front;
    if (!first || first->RayHitsSolid(a, m))
        return 1;
    return second ? second->RayHitsSolid(m, b) : 1;
}

// ----------------------------------------------------------------------------
//  Ray test
// ----------------------------------------------------------------------------

namespace {

// The state of one TestRay call, handed down the trace: every call has its
// own, so rays may be traced on several threads at once.
// The vobs already in a ray's list. Many vobs (lights above all) are filed
// in every leaf a ray passes; a set keeps collecting them linear in what the
// leaves hold, where a search of the list made it quadratic. Most rays list
// a few vobs or none: the first few are searched in a short array, which a
// ray starting needs not clear, and only a longer list is spread into open
// addressing over room kept in the record, then on the heap.
class zCRayVobSet {
public:
    bool Insert(const zCBspVob* vob)                               // true when it was not there yet
    {
        if (!vob)
            return false;                                       // never listed, as the table answers
        if (capacity == 0) {
            for (int i = 0; i < count; ++i)
                if (few[i] == vob)
                    return false;
            if (count < kFew) {
                few[count++] = vob;
                return true;
            }
            Spread();
        }
        if ((count + 1) * 2 > capacity)
            Grow();
        return Place(slots, capacity, vob);
    }

private:
    static constexpr int kFew = 8;
    static constexpr int kInline = 32;

    bool Place(const zCBspVob** table, int size, const zCBspVob* vob)
    {
        auto hash = uint64_t(reinterpret_cast<uintptr_t>(vob)) * 0x9E3779B97F4A7C15ull;
        for (int i = int(hash >> 40) & (size - 1);; i = (i + 1) & (size - 1)) {
            if (table[i] == vob)
                return false;
            if (!table[i]) {
                table[i] = vob;
                ++count;
                return true;
            }
        }
    }
    // The few into the cleared room in the record.
    void Spread()
    {
        std::fill(std::begin(inlineSlots), std::end(inlineSlots), nullptr);
        slots = inlineSlots;
        capacity = kInline;
        const int listed = count;
        count = 0;
        for (int i = 0; i < listed; ++i)
            Place(slots, capacity, few[i]);
    }
    void Grow()
    {
        std::vector<const zCBspVob*> bigger(size_t(capacity) * 2, nullptr);
        const zCBspVob** old = slots;
        const int oldSize = capacity;
        capacity *= 2;
        count = 0;
        for (int i = 0; i < oldSize; ++i)
            if (old[i])
                Place(bigger.data(), capacity, old[i]);
        heap.swap(bigger);
        slots = heap.data();
    }

    const zCBspVob*            few[kFew];                          // the first ones, while capacity is 0
    const zCBspVob*            inlineSlots[kInline];               // cleared when the few are spread
    std::vector<const zCBspVob*> heap;
    const zCBspVob**           slots = nullptr;
    int                     capacity = 0;                       // 0: the few only
    int                     count = 0;
};

struct zTBspRayState {
    const zCBspTree*    tree = nullptr;
    std::vector<zCVob*>* vobList = nullptr;                     // in the order met
    zCRayVobSet         vobsListed;                             // what vobList holds
    zCBspTree::zTBspVobFilter vobFilter = nullptr;
    const void*         filterContext = nullptr;
    const zAABB3D*      vobBox = nullptr;
    bool                skipRayInert = false;                   // vobs marked rayInert left out unread
    int                 polyTest = 0;
    int                 opaqueOnly = 0;
    int                 skipPortals = 0;
    zCPolygon*          hitPoly = nullptr;
};

bool SkippedByOpacity(const zTBspRayState& ray, const zCPolygon* poly)
{
    return ray.opaqueOnly && poly->material && poly->material->alphaFunc != 1;
}

// The leaf's ray grid, when the tree built one for its polygon list.
const zTBspLeafRayGrid* GridOf(const zTBspRayState& ray, const zCBspTreeNodeBase* leaf)
{
    return ray.tree && ray.tree->rayIndex ? ray.tree->rayIndex->Find(*ray.tree, leaf) : nullptr;
}

// Both tests look up to 1 % beyond the end point.
// The leaf's packed planes, when the tree keeps them.
const zTBspRayPlane* PlanesOf(const zTBspRayState& ray, const zCBspTreeNodeBase* leaf)
{
    return ray.tree && ray.tree->rayIndex ? ray.tree->rayIndex->PlanesOf(*ray.tree, leaf) : nullptr;
}

// False when the packed plane of the leaf's i-th polygon shows the ray
// cannot hit it; the polygon itself is not read then.
bool PlaneMayBeHit(const zTBspRayPlane* planes, int i, const zCPolygon* poly, const zTBspRaySegment& seg)
{
    return !planes || planes[i].poly != poly || planes[i].MayBeHit(seg);
}

// The leaf tests take the leaf's grid and packed planes (either may be null)
// as GridOf and PlanesOf give them.
int LeafFirstHit(zTBspRayState& ray, const zCBspTreeNodeBase* leaf, const zTBspLeafRayGrid* grid,
                 const zTBspRayPlane* planes, const zVEC3& start, const zVEC3& end, zVEC3& hit)
{
    const zVEC3 dir = (end - start) * 1.01f;
    const zTBspRaySegment seg(start, dir);
    // Through the grid: the hit of the lowest index among the candidates.
    if (grid) {
        int first = leaf->numPolys;
        zVEC3 firstPoint;
        const bool searched = grid->ForCandidates(start, dir, [&](uint32_t i) {
            zCPolygon* poly = leaf->polyList[i];
            if (int(i) >= first || !PlaneMayBeHit(planes, int(i), poly, seg) || poly->GetPortalKind() != 0 ||
                SkippedByOpacity(ray, poly))
                return;
            zVEC3 point;
            float t;
            if (poly->CheckRayIntersection(start, dir, point, t)) {
                first = int(i);
                firstPoint = point;
            }
        }, [] { return 9999.0f; });                              // the lowest index: no early end
        if (searched) {
            if (first == leaf->numPolys)
                return 0;
            ray.hitPoly = leaf->polyList[first];
            hit = firstPoint;
            return 1;
        }
    }
    for (int i = 0; i < leaf->numPolys; ++i) {
        zCPolygon* poly = leaf->polyList[i];
        if (!PlaneMayBeHit(planes, i, poly, seg) || poly->GetPortalKind() != 0 || SkippedByOpacity(ray, poly))
            continue;
        float t;
        if (poly->CheckRayIntersection(start, dir, hit, t)) {
            ray.hitPoly = poly;
            return 1;
        }
    }
    return 0;
}

int LeafNearestHit(zTBspRayState& ray, const zCBspTreeNodeBase* leaf, const zTBspLeafRayGrid* grid,
                   const zTBspRayPlane* planes, const zVEC3& start, const zVEC3& end, zVEC3& hit)
{
    const zVEC3 dir = (end - start) * 1.01f;
    float best = 9999.0f;
    int bestIndex = leaf->numPolys;
    zCPolygon* bestPoly = nullptr;
    zVEC3 bestPoint;
    // The nearest hit; of equal ones the lowest index, as the list's order gives.
    const zTBspRaySegment seg(start, dir);
    auto test = [&](int i) {
        zCPolygon* poly = leaf->polyList[i];
        if (!PlaneMayBeHit(planes, i, poly, seg) || (ray.skipPortals && poly->GetPortalKind() != 0) ||
            SkippedByOpacity(ray, poly))
            return;
        zVEC3 point;
        float t;
        if (poly->CheckRayIntersection(start, dir, point, t) && (t < best || (t == best && i < bestIndex))) {
            best = t;
            bestIndex = i;
            bestPoly = poly;
            bestPoint = point;
        }
    };
    if (!grid || !grid->ForCandidates(start, dir, [&](uint32_t i) { test(int(i)); }, [&] { return best; }))
        for (int i = 0; i < leaf->numPolys; ++i)
            test(i);
    if (!bestPoly)
        return 0;
    ray.hitPoly = bestPoly;
    hit = bestPoint;
    return 1;
}

// As CollectVobsInSubtree on the leaf: each vob once, in the order met.
constexpr int kPrefetchLeafVobs = 16;                           // a leaf's vob boxes asked for ahead, at most

void CollectLeafVobs(zTBspRayState& ray, const zCBspTreeNodeBase* leaf)
{
    if (!ray.vobList)
        return;
    const zCBspTreeLeaf& filed = *static_cast<const zCBspTreeLeaf*>(leaf);
    const zCArray<zCBspVob*>& vobs = filed.leafVobList;
    // Entries the leaf knows no ray can hit (waypoints and other vobs
    // without a visual) are passed over without reading their vobs.
    const uint64_t inert = ray.skipRayInert ? filed.GetRayInertSlots() : 0;
    const auto isInert = [inert](int i) { return i < zCBspTreeLeaf::kRayInertSlots && ((inert >> i) & 1u); };
    // A leaf without a grid has every other vob's box read: their lines are
    // asked for together, so the misses overlap instead of coming one by one.
    if (!filed.vobGrid && vobs.GetNumInArray() <= kPrefetchLeafVobs)
        for (int i = 0; i < vobs.GetNumInArray(); ++i) {
            if (isInert(i))
                continue;
            const char* box = reinterpret_cast<const char*>(&vobs[i]->bbox3DWS);
            __builtin_prefetch(box);
            __builtin_prefetch(box + sizeof(zAABB3D) - 1);
        }
    zBspForVobsNear(filed, ray.vobBox, [&](int i) {
        if (isInert(i))
            return;
        if (ray.vobBox && !vobs[i]->bbox3DWS.IsIntersecting(*ray.vobBox))
            return;
        if ((!ray.vobFilter || ray.vobFilter(vobs[i]->owner, ray.filterContext)) && ray.vobsListed.Insert(vobs[i]))
            ray.vobList->push_back(vobs[i]->owner);
    });
}

int TraceIndoor(zTBspRayState& ray, const zCBspTreeNodeBase* node, const zVEC3& start, const zVEC3& end, zVEC3& hit)
{
    hit = end;
    if (!node)
        return 0;
    // Down the nodes the segment lies wholly on one side of, without a call each.
    while (!node->IsLeaf()) {
        const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(node);
        const float ds = inner->plane.GetDistanceToPlane(start);
        const float de = inner->plane.GetDistanceToPlane(end);
        if (ds >= 0.0f && de >= 0.0f)
            node = inner->front;
        else if (ds < 0.0f && de < 0.0f)
            node = inner->back;
        else
            break;
        if (!node)
            return 1;
    }
    if (node->IsLeaf()) {
        CollectLeafVobs(ray, node);
        return ray.polyTest ? LeafFirstHit(ray, node, GridOf(ray, node), PlanesOf(ray, node), start, end, hit) : 0;
    }
    // The segment crosses this node's plane.
    const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(node);
    const float ds = inner->plane.GetDistanceToPlane(start);
    const float de = inner->plane.GetDistanceToPlane(end);
    const zVEC3 mid = start + (end - start) * (ds / (ds - de));
    const zVEC3 offset = inner->plane.normal * 0.0001f;
    const zVEC3 midFront = mid + offset;
    const zVEC3 midBack = mid - offset;
    // The near side up to just past the plane, then the far side from just
    // before it; a far side that is solid at the crossing stops the ray there.
    zCBspTreeNodeBase* nearSide = ds < 0.0f ? inner->back : inner->front;
    zCBspTreeNodeBase* farSide  = ds < 0.0f ? inner->front : inner->back;
    if (!nearSide)
        return ds < 0.0f ? 0 : 1;
    if (TraceIndoor(ray, nearSide, start, midFront, hit))
        return 1;
    if (!farSide || !farSide->FindLeaf(midBack)) {
        hit = mid;
        return 1;
    }
    return TraceIndoor(ray, farSide, midBack, end, hit);
}

// What an outdoor trace reads of a node, from the nodes themselves or from
// the ray index's compact copy of them: one walk over either.
struct zTTreeNodes {
    using Ref = const zCBspTreeNodeBase*;
    static constexpr Ref kNone = nullptr;
    bool            IsLeaf(Ref node) const { return node->IsLeaf(); }
    int             Axis(Ref node) const { return static_cast<const zCBspTreeNode*>(node)->planeType & 3; }
    float           Coord(Ref node) const { return static_cast<const zCBspTreeNode*>(node)->plane.distance; }
    Ref             Front(Ref node) const { return static_cast<const zCBspTreeNode*>(node)->front; }
    Ref             Back(Ref node) const { return static_cast<const zCBspTreeNode*>(node)->back; }
    float           Top(Ref leaf) const { return leaf->bbox3D.maxs.y; }
    const zCBspTreeNodeBase* Leaf(Ref leaf) const { return leaf; }
    const zTBspRayLeaf* Record(Ref) const { return nullptr; }
};

struct zTCompactNodes {
    using Ref = int;
    static constexpr Ref kNone = -1;
    const zTBspRayNode* walk;
    const zTBspColumnStarts::zTNode* nodes;
    const zTBspRayLeaf* leaves;                                 // null: none
    bool            IsLeaf(Ref at) const { return walk[at].axis < 0; }
    int             Axis(Ref at) const { return walk[at].axis; }
    float           Coord(Ref at) const { return walk[at].coord; }
    Ref             Front(Ref at) const { return walk[at].front; }
    Ref             Back(Ref at) const { return walk[at].back; }
    float           Top(Ref at) const { return walk[at].coord; }
    const zCBspTreeNodeBase* Leaf(Ref at) const
    {
        return leaves && walk[at].front >= 0 ? leaves[walk[at].front].leaf : nodes[at].node;
    }
    const zTBspRayLeaf* Record(Ref at) const
    {
        return leaves && walk[at].front >= 0 ? leaves + walk[at].front : nullptr;
    }
};

template <class Nodes>
int TraceOutdoor(zTBspRayState& ray, const Nodes& tree, typename Nodes::Ref node, const zVEC3& start,
                 const zVEC3& end, zVEC3& hit)
{
    hit = end;
    if (node == Nodes::kNone)
        return 0;
    // Down the nodes the segment lies wholly on one side of, without a call
    // each: a ray straight up or down crosses no plane across x or z, so it
    // goes down its column to a leaf this way.
    while (!tree.IsLeaf(node)) {
        const int axis = tree.Axis(node);
        const float coord = tree.Coord(node);
        const float s = start[axis], e = end[axis];
        if (s >= coord && e >= coord)
            node = tree.Front(node);
        else if (s < coord && e < coord)
            node = tree.Back(node);
        else
            break;
        if (node == Nodes::kNone)
            return 1;
    }
    if (tree.IsLeaf(node)) {
        const float top = tree.Top(node);
        if (start.y > top && end.y > top)
            return 0;
        const zCBspTreeNodeBase* leaf = tree.Leaf(node);
        CollectLeafVobs(ray, leaf);
        // The leaf's record, where it has one in step with the leaf, holds
        // its grid and planes, and passes a segment off its polygons' hits
        // over at once. The first-hit test's plain loop leaves the point of
        // a miss in `hit`, so that test is passed over only where its grid
        // would read the cells instead (the nearest-hit test writes `hit`
        // for a hit only).
        if (const zTBspRayLeaf* record = tree.Record(node); record && record->Holds(leaf)) {
            const zVEC3 dir = (end - start) * 1.01f;
            if (record->Misses(start, dir) && (ray.polyTest || record->GridTakes(dir)))
                return 0;
            return ray.polyTest ? LeafNearestHit(ray, leaf, record->grid, record->planes, start, end, hit)
                                : LeafFirstHit(ray, leaf, record->grid, record->planes, start, end, hit);
        }
        return ray.polyTest ? LeafNearestHit(ray, leaf, GridOf(ray, leaf), PlanesOf(ray, leaf), start, end, hit)
                            : LeafFirstHit(ray, leaf, GridOf(ray, leaf), PlanesOf(ray, leaf), start, end, hit);
    }
    // The segment crosses this node's plane.
    const int axis = tree.Axis(node);
    const float coord = tree.Coord(node);
    const float s = start[axis];
    const float e = end[axis];
    const zVEC3 mid = start + (end - start) * ((coord - s) / (e - s));
    zVEC3 midFront = mid, midBack = mid;
    midFront[axis] = coord + 0.0001f;
    midBack[axis] = coord - 0.0001f;
    const typename Nodes::Ref nearSide = s < coord ? tree.Back(node) : tree.Front(node);
    const typename Nodes::Ref farSide  = s < coord ? tree.Front(node) : tree.Back(node);
    if (nearSide != Nodes::kNone && TraceOutdoor(ray, tree, nearSide, start, midFront, hit))
        return 1;
    return TraceOutdoor(ray, tree, farSide, midBack, end, hit);
}

int TraceRay(const zCBspTree& tree, const zVEC3& start, const zVEC3& end, int polyTest, int opaqueOnly,
             int skipPortals, zVEC3& hitPoint, zCPolygon*& hitPoly, std::vector<zCVob*>* vobList,
             zCBspTree::zTBspVobFilter vobFilter, const void* filterContext, const zAABB3D* vobBox,
             bool skipRayInert = false)
{
    zTBspRayState ray;
    ray.tree = &tree;
    ray.vobList = vobList;
    ray.vobFilter = vobFilter;
    ray.filterContext = filterContext;
    ray.vobBox = vobBox;
    ray.skipRayInert = skipRayInert;
    ray.polyTest = polyTest || opaqueOnly;
    ray.opaqueOnly = opaqueOnly;
    ray.skipPortals = skipPortals;
    ray.hitPoly = nullptr;
    int result;
    if (tree.bspTreeMode == zBSP_MODE_OUTDOOR) {
        // The index's compact copy of the nodes where it has one.
        const int place = tree.rayIndex ? tree.rayIndex->StartPlace(tree, start, end) : -1;
        if (place >= 0) {
            const zTBspColumnStarts& columns = tree.rayIndex->Columns();
            const zTBspRayLeaf* leaves = tree.rayIndex->Leaves(tree);
            result = TraceOutdoor(ray, zTCompactNodes{ columns.walk.data(), columns.nodes.data(), leaves }, place,
                                  start, end, hitPoint);
        } else {
            result = TraceOutdoor(ray, zTTreeNodes{}, tree.GetRoot(), start, end, hitPoint);
        }
    } else {
        result = TraceIndoor(ray, tree.GetRoot(), start, end, hitPoint);
    }
    hitPoly = ray.hitPoly;
    return result;
}

} // namespace

int zCBspTree::TestRay(const zVEC3& start, const zVEC3& end, int polyTest, int opaqueOnly, int skipPortals,
                       zVEC3& hitPoint, zCPolygon*& hitPoly, zCLinkList<zCVob*>* vobList,
                       zTBspVobFilter vobFilter, const void* filterContext, const zAABB3D* vobBox)
{
    if (!vobList)
        return TraceRay(*this, start, end, polyTest, opaqueOnly, skipPortals, hitPoint, hitPoly, nullptr, vobFilter,
                        filterContext, vobBox);
    vobList->DeleteList();
    std::vector<zCVob*> met;
    const int result = TraceRay(*this, start, end, polyTest, opaqueOnly, skipPortals, hitPoint, hitPoly, &met,
                                vobFilter, filterContext, vobBox);
    for (zCVob* vob : met)
        vobList->Insert(vob);                                   // new ones to the front
    return result;
}

int zBspTestRay(const zCBspTree& tree, const zVEC3& start, const zVEC3& end, int polyTest, int opaqueOnly,
                int skipPortals, zVEC3& hitPoint, zCPolygon*& hitPoly, std::vector<zCVob*>& vobs,
                zCBspTree::zTBspVobFilter vobFilter, const void* filterContext, const zAABB3D* vobBox,
                bool skipRayInert)
{
    vobs.clear();
    return TraceRay(tree, start, end, polyTest, opaqueOnly, skipPortals, hitPoint, hitPoly, &vobs, vobFilter,
                    filterContext, vobBox, skipRayInert);
}

void zCBspTree::BuildRayIndex()
{
    rayIndex.reset();
    if (bspTreeMode != zBSP_MODE_OUTDOOR)
        return;
    rayIndex = std::make_unique<zCBspRayIndex>();
    rayIndex->Build(*this);
}
