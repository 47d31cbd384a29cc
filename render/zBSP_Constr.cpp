// ============================================================================
//  zBSP_Constr.cpp - the construction BSP: lists, counts, boxes and the build
//
//  Indoor trees split by the planes of their own polygons, chosen by a
//  weighted score over the node's candidates; outdoor trees halve a box on
//  its longer horizontal axis. Both walk the tree with an explicit stack in
//  the order a recursion would (node, front subtree, back subtree), so the
//  progress lines and the tree are the same and any depth is safe.
//
//  The split search of a big indoor node scores its candidates on several
//  threads; the choice (the lowest score, the first of equal ones) does not
//  depend on how the candidates were shared out.
// ============================================================================
#include "zBSP_Constr.h"

#include "z3d.h"
#include "zBSP.h"
#include "zError.h"
#include "zPolygon.h"
#include "zPortal.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

// Nodes hold no pointer to their tree, so the build helpers reach the parameters, the mesh and the
// counters through this. BuildTree sets it and leaves it set until another tree builds or this one
// is destroyed, so two builds must not overlap.
zCBspConstrTree* zCBspConstrTree::s_current = nullptr;
// A positive value fixes the thread count of the split search; 0 or less takes the hardware's
// count, with at least one thread.
int zCBspConstrTree::s_splitThreads = 0;

zCBspConstrNode::zCBspConstrNode(zCBspConstrNode* parentNode)
    : parent(parentNode)
{
    bbox3D.InitEmpty();
    splitBox.InitEmpty();
}

// Children are taken apart with an explicit stack, so a degenerate tree of
// any depth is freed without deep recursion.
zCBspConstrNode::~zCBspConstrNode()
{
    DeletePolyList();
    std::vector<zCBspConstrNode*> stack;
    if (front) stack.push_back(front);
    if (back) stack.push_back(back);
    front = back = nullptr;
    while (!stack.empty()) {
        zCBspConstrNode* node = stack.back();
        stack.pop_back();
        if (node->front) stack.push_back(node->front);
        if (node->back) stack.push_back(node->back);
        // The children are already on the stack. Clearing the links first means the destructor
        // that delete runs finds none and does not nest.
        node->front = node->back = nullptr;
        delete node;
    }
}

void zCBspConstrNode::AddPoly(zCPolygon* poly)
{
    zTBspConstrPolyEntry* entry = new zTBspConstrPolyEntry;
    entry->poly = poly;
    InsertEntry(entry);
}

// Takes ownership of the entry and puts it at the head, so moving a list entry by entry into a
// child reverses its order. That order matters, because the split search prefers the earlier of
// equal candidates.
void zCBspConstrNode::InsertEntry(zTBspConstrPolyEntry* entry)
{
    entry->next = polyList;
    polyList = entry;
    numPolys++;
}

// Finds the entry by address and hands it back to the caller without freeing it; an entry that is
// not in this list changes nothing. Its next pointer is cleared, so a loop over the list must save
// the next entry beforehand.
void zCBspConstrNode::UnlinkEntry(zTBspConstrPolyEntry* entry)
{
    for (zTBspConstrPolyEntry** link = &polyList; *link; link = &(*link)->next) {
        if (*link != entry)
            continue;
        *link = entry->next;
        entry->next = nullptr;
        numPolys--;
        return;
    }
}

void zCBspConstrNode::MoveEntryToFront(zTBspConstrPolyEntry* entry)
{
    // Unlinking has to come first: InsertEntry overwrites the next pointer, which would cut the
    // rest of this list off.
    UnlinkEntry(entry);
    GetFront()->InsertEntry(entry);
}

bool zCBspConstrNode::HasPoly(const zCPolygon* poly) const
{
    for (const zTBspConstrPolyEntry* e = polyList; e; e = e->next)
        if (e->poly == poly)
            return true;
    return false;
}

// Children are created on first use, so a child appears when something is put into it, and a split
// node may end up with just one.
zCBspConstrNode* zCBspConstrNode::GetFront()
{
    if (!front)
        front = new zCBspConstrNode(this);
    return front;
}

zCBspConstrNode* zCBspConstrNode::GetBack()
{
    if (!back)
        back = new zCBspConstrNode(this);
    return back;
}

// Frees the first entry that names this polygon and stops there; the polygon itself is left alive.
void zCBspConstrNode::RemovePoly(zCPolygon* poly)
{
    for (zTBspConstrPolyEntry** link = &polyList; *link; link = &(*link)->next) {
        if ((*link)->poly != poly)
            continue;
        zTBspConstrPolyEntry* entry = *link;
        *link = entry->next;
        delete entry;
        numPolys--;
        return;
    }
}

// The list owns its entries but not the polygons. Entries in different leaves can share one
// polygon, so freeing polygons here could free one twice.
void zCBspConstrNode::DeletePolyList()
{
    while (polyList) {
        zTBspConstrPolyEntry* entry = polyList;
        polyList = entry->next;
        delete entry;
    }
    numPolys = 0;
}

namespace {

// Visits every node of the subtree, parents before children.
template <class F>
void zForEachConstrNode(const zCBspConstrNode* root, F&& visit)
{
    std::vector<const zCBspConstrNode*> stack{root};
    while (!stack.empty()) {
        const zCBspConstrNode* node = stack.back();
        stack.pop_back();
        visit(*node);
        // The back child is pushed first so that the front subtree is popped and finished before
        // it.
        if (node->back) stack.push_back(node->back);
        if (node->front) stack.push_back(node->front);
    }
}

} // namespace

int zCBspConstrNode::CountNodes() const
{
    int count = 0;
    zForEachConstrNode(this, [&](const zCBspConstrNode&) { count++; });
    return count;
}

int zCBspConstrNode::CountLeafs() const
{
    int count = 0;
    zForEachConstrNode(this, [&](const zCBspConstrNode& node) { count += node.IsLeaf() ? 1 : 0; });
    return count;
}

int zCBspConstrNode::CountPolys() const
{
    int count = 0;
    zForEachConstrNode(this, [&](const zCBspConstrNode& node) { count += node.numPolys; });
    return count;
}

// Measures the leaves only, counting this node as depth 0. The average is cut down to a whole
// number: leaves at depths 1, 2 and 2 give 5 / 3 = 1.
void zCBspConstrNode::GetDepthStats(int& minDepth, int& maxDepth, int& avgDepth) const
{
    minDepth = 999999;
    maxDepth = -1;
    long sum = 0;
    int leafs = 0;
    std::vector<std::pair<const zCBspConstrNode*, int>> stack{{this, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        if (node->IsLeaf()) {
            minDepth = std::min(minDepth, depth);
            maxDepth = std::max(maxDepth, depth);
            sum += depth;
            leafs++;
        }
        if (node->back) stack.push_back({node->back, depth + 1});
        if (node->front) stack.push_back({node->front, depth + 1});
    }
    avgDepth = leafs > 0 ? int(sum / leafs) : 0;
}

// Covers only the polygons in this node's own list, so a node without any keeps an empty box.
// CalcBBoxes adds the children's boxes afterwards.
void zCBspConstrNode::CalcBBox()
{
    bbox3D.InitEmpty();
    for (const zTBspConstrPolyEntry* e = polyList; e; e = e->next)
        if (e->poly)
            for (int i = 0; i < e->poly->polyNumVert; i++)
                bbox3D.AddPoint(e->poly->vertex[i]->position);
}

std::vector<zCBspConstrNode*> zCBspConstrNode::CollectChildrenFirst()
{
    // Parents before children on the way down; reversed, every child comes
    // before its parent.
    std::vector<zCBspConstrNode*> order;
    std::vector<zCBspConstrNode*> stack{this};
    while (!stack.empty()) {
        zCBspConstrNode* node = stack.back();
        stack.pop_back();
        order.push_back(node);
        if (node->front) stack.push_back(node->front);
        if (node->back) stack.push_back(node->back);
    }
    std::reverse(order.begin(), order.end());
    return order;
}

void zCBspConstrNode::CalcBBoxes()
{
    // Children must come first because each parent unites boxes that have to be final already.
    for (zCBspConstrNode* node : CollectChildrenFirst()) {
        node->CalcBBox();
        if (node->front) node->bbox3D.Union(node->front->bbox3D);
        if (node->back) node->bbox3D.Union(node->back->bbox3D);
    }
}

namespace {

// Exact comparison without tolerance, meant for boxes computed from the same vertex positions.
bool zBoxesEqual(const zAABB3D& a, const zAABB3D& b)
{
    return a.mins.x == b.mins.x && a.mins.y == b.mins.y && a.mins.z == b.mins.z
        && a.maxs.x == b.maxs.x && a.maxs.y == b.maxs.y && a.maxs.z == b.maxs.z;
}

} // namespace

// Folds two sibling leaves into their parent when their counts and boxes match, and returns how
// many pairs were folded. The boxes must be up to date, so CalcBBoxes has to run before it.
// Parents are visited before children, so a node that becomes a leaf here is not compared with its
// own sibling in the same call.
int zCBspConstrNode::MergeLeafs()
{
    int merged = 0;
    std::vector<zCBspConstrNode*> stack{this};
    while (!stack.empty()) {
        zCBspConstrNode* node = stack.back();
        stack.pop_back();
        zCBspConstrNode* f = node->front;
        zCBspConstrNode* b = node->back;
        if (f && b && f->IsLeaf() && b->IsLeaf() && f->numPolys == b->numPolys && zBoxesEqual(f->bbox3D, b->bbox3D)) {
            node->bbox3D = f->bbox3D;
            while (f->polyList) {
                // The pointer is read before RemovePoly frees the entry. Each round removes the
                // head of the front list, which is what ends the loop, and AddPoly gives the
                // parent a fresh entry with default flags.
                zCPolygon* poly = f->polyList->poly;
                f->RemovePoly(poly);
                b->RemovePoly(poly);
                node->AddPoly(poly);
            }
            delete f;
            delete b;
            // Cleared before the pushes below, which would otherwise put freed nodes on the stack.
            node->front = node->back = nullptr;
            merged++;
        }
        if (node->back) stack.push_back(node->back);
        if (node->front) stack.push_back(node->front);
    }
    return merged;
}

// ============================================================================
//  Building
// ============================================================================
namespace {

// Falls back to default parameters, so node methods also work while no tree is current.
const zTBspConstrParams& Params()
{
    static const zTBspConstrParams s_default;
    return zCBspConstrTree::s_current ? zCBspConstrTree::s_current->params : s_default;
}

zCMesh* ConstrMesh()
{
    return zCBspConstrTree::s_current ? zCBspConstrTree::s_current->mesh : nullptr;
}

// A distance against a side: the front child's side holds distance >= 0.
bool zOnSide(float distance, bool frontSide) { return frontSide ? distance >= 0.0f : distance < 0.0f; }

// Meant for planes square to an axis, where one component of the normal is non-zero; y is the
// answer when x and z are both zero.
int zAxisOf(const zVEC3& normal)
{
    if (normal.x != 0.0f) return 0;
    if (normal.z != 0.0f) return 2;
    return 1;
}

// The score of one candidate's plane over all candidates.
float zScoreCandidate(const std::vector<const zCPolygon*>& candidates, size_t c, const zTBspConstrParams& p)
{
    const zPLANE& plane = candidates[c]->polyPlane;
    int f = 0, b = 0, on = 0, s = 0;
    for (size_t i = 0; i < candidates.size(); i++) {
        if (i == c)
            continue;
        switch (candidates[i]->ClassifyPlane(plane)) {
        case zPLANE_INFRONT: f++; break;
        case zPLANE_BEHIND: b++; break;
        case zPLANE_ONPLANE: on++; break;
        default: s++; break;
        }
    }
    // Lower is better. With weights 0.2, 0.6 and 0.2 for balance, split and plane, ten candidates
    // giving 6 in front, 2 behind and 1 cut score (4 * 0.2 + 1 * 0.6) / 10 = 0.14. The divisor is
    // the same for every candidate of a node, so it does not affect which one wins.
    return (float(std::abs(f - b)) * p.balanceWeight + float(s) * p.splitWeight + float(on) * p.planeWeight)
         / float(candidates.size());
}

// Below this many polygon classifications one thread does the search.
constexpr size_t zPARALLEL_SCORE_WORK = 1u << 17;

} // namespace

// Considers only entries not yet used as a splitter. It returns null when none is left, which
// BuildRecursive takes as the sign that the node stays a leaf. The entry remains in the list; the
// caller marks and moves it.
zTBspConstrPolyEntry* zCBspConstrNode::FindSplitPlane(zPLANE& outPlane) const
{
    // Both vectors are filled in step, so one index finds the polygon to score and the entry to
    // return.
    std::vector<zTBspConstrPolyEntry*> entries;
    std::vector<const zCPolygon*> candidates;
    for (zTBspConstrPolyEntry* e = polyList; e; e = e->next)
        if (!e->used && e->poly) {
            entries.push_back(e);
            candidates.push_back(e->poly);
        }
    const size_t n = candidates.size();
    if (n == 0)
        return nullptr;
    const zTBspConstrParams& p = Params();
    // The optimize value is the share of candidates to try. With 100 candidates and 0.1, tried is
    // 10 and the stride 10, so candidates 0, 10, ... 90 are scored. Values above 1 are clamped to
    // a stride of 1, and a tiny value leaves just candidate 0.
    const float tried = float(n) * p.optimize;
    const size_t stride = tried > 0.0f ? size_t(std::clamp(float(n) / tried, 1.0f, 1e9f)) : 1;

    std::vector<size_t> tries;
    for (size_t c = 0; c < n; c += stride)
        tries.push_back(c);

    // Scores of the tries in order; a score of 0 ends the search, and since
    // no score is below 0 the result is the first lowest either way.
    std::vector<float> scores(tries.size(), FLT_MAX);
    // Lowest try known to score 0; the start value, one past the last try, means none. It only
    // ever falls, so each try below its final value does get scored on some thread, and this keeps
    // the choice independent of timing.
    std::atomic<size_t> firstZero{tries.size()};
    auto scoreRange = [&](size_t from, size_t to) {
        for (size_t t = from; t < to && t < firstZero.load(std::memory_order_relaxed); t++) {
            scores[t] = zScoreCandidate(candidates, tries[t], p);
            if (scores[t] == 0.0f) {
                // Lowers firstZero to t unless another thread has already stored a smaller index.
                // A failed exchange reloads seen, so the loop ends once t is stored or is no
                // longer the smaller one.
                size_t seen = firstZero.load();
                while (t < seen && !firstZero.compare_exchange_weak(seen, t)) {}
                return;
            }
        }
    };
    const unsigned threads = zCBspConstrTree::s_splitThreads > 0 ? unsigned(zCBspConstrTree::s_splitThreads)
                                                                : std::max(1u, std::thread::hardware_concurrency());
    // With a stride of 1 this is reached at 363 candidates, since 363 * 363 = 131769 and the
    // threshold is 131072.
    if (threads > 1 && tries.size() * n >= zPARALLEL_SCORE_WORK) {
        // Interleaved blocks keep the early tries (where a 0 ends it) spread.
        std::vector<std::thread> pool;
        const size_t block = 16;
        std::atomic<size_t> next{0};
        for (unsigned i = 0; i < threads; i++)
            pool.emplace_back([&] {
                // Each fetch_add hands out a block no other thread gets: 40 tries become 0-15,
                // 16-31 and 32-39. Every score slot therefore has a single writer, and the joins
                // below finish the writes before the scores are read.
                for (size_t from; (from = next.fetch_add(block)) < tries.size();)
                    scoreRange(from, std::min(from + block, tries.size()));
            });
        for (std::thread& t : pool)
            t.join();
    } else {
        scoreRange(0, tries.size());
    }

    // The first lowest score; tries after a 0 were not (all) scored.
    const size_t limit = std::min(firstZero.load(), tries.size() - 1);
    // The strict comparison below keeps the earlier of equal scores. At least one try exists here
    // because n is not 0.
    size_t best = 0;
    for (size_t t = 1; t <= limit; t++)
        if (scores[t] < scores[best])
            best = t;
    outPlane = candidates[tries[best]]->polyPlane;
    return entries[tries[best]];
}

// Derives this node's box from the parent's box and plane, then halves it on x or z, never on
// height. A box with x from 0 to 4000 and z from 0 to 1000 gets a plane at x = 2000; its front
// child then covers 2000 to 4000 and its back child 0 to 2000. Equal sides split on z. A root has
// no parent, so its splitBox must be set before the call.
void zCBspConstrNode::FindSplitPlaneOutdoor(zPLANE& outPlane)
{
    if (parent) {
        splitBox = parent->splitBox;
        const zVEC3& n = parent->plane.normal;
        const int axis = n.x > 0.0f ? 0 : n.y > 0.0f ? 1 : n.z > 0.0f ? 2 : -1;
        if (axis >= 0) {
            const float middle = (parent->splitBox.mins[axis] + parent->splitBox.maxs[axis]) * 0.5f;
            if (parent->front == this)
                splitBox.mins[axis] = middle;
            else
                splitBox.maxs[axis] = middle;
        }
    }
    const zVEC3 mid = splitBox.GetCenter();
    if (splitBox.maxs.z - splitBox.mins.z < splitBox.maxs.x - splitBox.mins.x)
        outPlane = zPLANE{mid.x, zVEC3(1.0f, 0.0f, 0.0f)};
    else
        outPlane = zPLANE{mid.z, zVEC3(0.0f, 0.0f, 1.0f)};
}

// Compares one coordinate of each vertex with the plane, within a tolerance of 0.005. For a plane
// at x = 2000, vertices at 1990 and 2010 mean spanning, while a polygon whose vertices all lie
// within 1999.996 to 2000.004 counts as on the plane.
int zCBspConstrNode::ClassifyPolyAxis(const zCPolygon* poly, const zPLANE& p)
{
    const int axis = zAxisOf(p.normal);
    bool anyFront = false, anyBack = false;
    for (int i = 0; i < poly->polyNumVert; i++) {
        const float d = poly->vertex[i]->position[axis] - p.distance;
        if (d > 0.005f) anyFront = true;
        else if (d < -0.005f) anyBack = true;
    }
    if (anyFront && anyBack) return zPLANE_SPANNING;
    if (anyFront) return zPLANE_INFRONT;
    if (anyBack) return zPLANE_BEHIND;
    return zPLANE_ONPLANE;
}

// Reads this node's plane, which must therefore be set before Distribute runs.
int zCBspConstrNode::ClassifyForBuild(const zCPolygon* poly) const
{
    if (Params().spatialSplit)
        return ClassifyPolyAxis(poly, plane);
    return poly->ClassifyPlaneBSPBuild(plane);
}

// Decides on which side of this plane the polygon lies, counting only what falls inside this
// node's cell. It tests the edges lifted by half the normal, then lines from points along the
// edges to a point one normal above the centre. The first segment that crosses the plane inside
// the cell settles it as both. If no segment reaches the cell, the answer is front.
int zCBspConstrNode::ClassifyPolyInCell(const zCPolygon* poly) const
{
    bool seenFront = false, seenBack = false;
    // One segment: cut to the cell of the ancestors, then against our plane.
    auto test = [&](zVEC3 a, zVEC3 b) -> bool {                 // true: crossing
        const zCBspConstrNode* child = this;
        // Climbs to the root, with child remembering which side of each ancestor we came from. The
        // end points are copies, so cutting them does not touch the polygon's vertices.
        for (const zCBspConstrNode* anc = parent; anc; child = anc, anc = anc->parent) {
            const bool frontSide = anc->front == child;
            const float da = anc->plane.GetDistanceToPlane(a);
            const float db = anc->plane.GetDistanceToPlane(b);
            const bool ina = zOnSide(da, frontSide), inb = zOnSide(db, frontSide);
            if (ina && inb)
                continue;
            if (!ina && !inb)
                return false;                                   // outside the cell: ignored
            // The ends lie on different sides, so da - db cannot be 0. With da = 3 and db = -1, t
            // is 0.75, and the outer end moves to the point three quarters of the way from a to b.
            const float t = da / (da - db);
            const zVEC3 m = a + (b - a) * t;
            if (ina) b = m; else a = m;
        }
        const float da = plane.GetDistanceToPlane(a), db = plane.GetDistanceToPlane(b);
        if (da >= 0.0f && db >= 0.0f) seenFront = true;
        else if (da < 0.0f && db < 0.0f) seenBack = true;
        else return true;
        return false;
    };
    const int n = poly->polyNumVert;
    const zVEC3 normal = poly->polyPlane.normal;
    const zVEC3 half = normal * 0.5f;
    for (int i = 0; i < n; i++) {
        const zVEC3& a = poly->vertex[i]->position;
        const zVEC3& b = poly->vertex[(i + 1) % n]->position;
        if (test(a + half, b + half))
            return zBSP_CELL_BOTH;
    }
    const zVEC3 target = poly->GetCenter() + normal;
    for (int i = 0; i < n; i++) {
        const zVEC3& a = poly->vertex[i]->position;
        const zVEC3& b = poly->vertex[(i + 1) % n]->position;
        // Samples stop at 15/16 because the edge's end is the start of the next edge.
        for (int k = 0; k < 16; k++)
            if (test(a + (b - a) * (float(k) / 16.0f), target))
                return zBSP_CELL_BOTH;
    }
    if (seenFront && seenBack) return zBSP_CELL_BOTH;
    if (seenBack) return zBSP_CELL_BACK;
    return zBSP_CELL_FRONT;
}

// Every vertex must be on the right side of every ancestor plane, give or take 0.001, so a vertex
// on a plane fits both of its sides. A root has no ancestors and accepts any polygon.
bool zCBspConstrNode::IsPolyInCell(const zCPolygon* poly) const
{
    for (int i = 0; i < poly->polyNumVert; i++) {
        const zVEC3& p = poly->vertex[i]->position;
        const zCBspConstrNode* child = this;
        for (const zCBspConstrNode* anc = parent; anc; child = anc, anc = anc->parent) {
            const float d = anc->plane.GetDistanceToPlane(p);
            if (anc->front == child ? d < -0.001f : d > 0.001f)
                return false;
        }
    }
    return true;
}

// Replaces the entry and its polygon with the pieces on each side of the plane; a piece with fewer
// than three vertices is dropped. The pieces inherit the used flag, so a polygon whose plane has
// already split the tree does not offer it again through them. Entry and polygon are both freed,
// so callers must not touch them afterwards.
void zCBspConstrNode::SplitEntry(zTBspConstrPolyEntry* entry)
{
    zCMesh* mesh = ConstrMesh();
    zCPolygon* poly = entry->poly;
    entry->usable = 0;
    zCPolygon* parts[2] = { new zCPolygon, new zCPolygon };
    poly->SplitPolygon(plane, parts[0], parts[1], mesh);
    for (int side = 0; side < 2; side++) {
        if (parts[side]->polyNumVert < 3) {
            delete parts[side];
            continue;
        }
        zTBspConstrPolyEntry* part = new zTBspConstrPolyEntry;
        part->poly = parts[side];
        part->used = entry->used;
        part->usable = 0;
        (side == 0 ? GetFront() : GetBack())->InsertEntry(part);
        if (mesh)
            mesh->AddPoly(parts[side]);
    }
    UnlinkEntry(entry);
    delete entry;
    if (mesh)
        mesh->DeletePoly(poly);
    else
        delete poly;
    // One polygon turning into two adds one to the total, which is how BuildTree arrives at its
    // "after" figure.
    if (zCBspConstrTree::s_current)
        zCBspConstrTree::s_current->numSplits++;
}

// Moves the entry into a child, or for a spanning polygon does what spanHandling asks: cut it,
// assign it whole, or sort it by cell.
void zCBspConstrNode::DistributeEntry(zTBspConstrPolyEntry* entry, int side)
{
    switch (side) {
    case zPLANE_INFRONT:
        UnlinkEntry(entry);
        GetFront()->InsertEntry(entry);
        return;
    case zPLANE_BEHIND:
        UnlinkEntry(entry);
        GetBack()->InsertEntry(entry);
        return;
    case zPLANE_ONPLANE:
        // A polygon on the plane would only offer the same plane again, so it is retired as a
        // splitter. It goes to the front if it faces the same way as the plane, otherwise to the
        // back.
        entry->used = 1;
        UnlinkEntry(entry);
        (entry->poly->polyPlane.normal * plane.normal > 0.0f ? GetFront() : GetBack())->InsertEntry(entry);
        return;
    default:
        break;
    }
    switch (Params().spanHandling) {
    case 0:
        SplitEntry(entry);
        return;
    case 1: {
        entry->usable = 0;
        UnlinkEntry(entry);
        // The polygon stays whole and goes where its centre lies; a centre that is not clearly in
        // front sends it to the back.
        const bool inFront = plane.ClassifyPoint(entry->poly->GetCenter()) == zPLANE_INFRONT;
        (inFront ? GetFront() : GetBack())->InsertEntry(entry);
        return;
    }
    default: {
        const int cell = ClassifyPolyInCell(entry->poly);
        if (cell == zBSP_CELL_FRONT) {
            UnlinkEntry(entry);
            GetFront()->InsertEntry(entry);
        } else if (cell == zBSP_CELL_BACK) {
            UnlinkEntry(entry);
            GetBack()->InsertEntry(entry);
        } else {
            // Both children now hold an entry for the same polygon, so CountPolys counts it twice.
            // Clearing usable on both lowers the share that BuildRecursive checks before it splits
            // further.
            MoveEntryToFront(entry);
            zTBspConstrPolyEntry* copy = new zTBspConstrPolyEntry;
            copy->poly = entry->poly;
            copy->used = entry->used;
            copy->usable = 0;
            GetBack()->InsertEntry(copy);
            entry->usable = 0;
        }
        return;
    }
    }
}

// Leaves the node's list without polygons, so after a split they live further down. The node's
// plane must be set, and indoors the splitter has already been moved out.
void zCBspConstrNode::Distribute()
{
    // The list is taken apart while walked: remember the next entry first.
    for (zTBspConstrPolyEntry* e = polyList; e;) {
        zTBspConstrPolyEntry* next = e->next;
        if (e->poly)
            DistributeEntry(e, ClassifyForBuild(e->poly));
        e = next;
    }
}

namespace {

// Counts nodes that were split, not leaves.
void zCountNodeDone()
{
    zCBspConstrTree* tree = zCBspConstrTree::s_current;
    if (!tree)
        return;
    tree->numNodesDone++;
    if (tree->numNodesDone % 256 == 0)
        zLOG::Info(zTEXT("D: BSP: ... still working ... (") + zTEXT(tree->numNodesDone) + ")");
}

} // namespace

// Indoors a node is split until no unused polygon is left. This ends because every split uses up
// one polygon and no child receives more than one unused entry for each remaining one. Outdoors
// the size of the box and the share of usable polygons decide.
void zCBspConstrNode::BuildRecursive(int depth)
{
    std::vector<std::pair<zCBspConstrNode*, int>> stack{{this, depth}};
    const bool outdoor = Params().spatialSplit != 0;
    while (!stack.empty()) {
        auto [node, d] = stack.back();
        stack.pop_back();
        if (!outdoor) {
            zPLANE splitPlane;
            zTBspConstrPolyEntry* splitter = node->FindSplitPlane(splitPlane);
            if (!splitter)
                continue;
            splitter->used = 1;
            // The splitter lies on its own plane, so it goes straight to the front without being
            // classified.
            node->MoveEntryToFront(splitter);
            node->plane = splitPlane;
        } else {
            if (node->numPolys == 0)
                continue;
            zPLANE splitPlane;
            if (d == 0) {
                node->CalcBBox();
                // The root has no parent to derive a box from, so the search below needs this one.
                // The root is also split without the area and share tests.
                node->splitBox = node->bbox3D;
                for (zTBspConstrPolyEntry* e = node->polyList; e; e = e->next)
                    e->used = 1;
                node->FindSplitPlaneOutdoor(splitPlane);
            } else {
                node->FindSplitPlaneOutdoor(splitPlane);
                const zAABB3D& box = node->splitBox;
                const float area = (box.maxs.z - box.mins.z) * (box.maxs.x - box.mins.x);
                int counted = 0, usable = 0;
                for (const zTBspConstrPolyEntry* e = node->polyList; e; e = e->next)
                    if (e->poly && !(e->poly->flags & 8)) {
                        counted++;
                        usable += e->usable ? 1 : 0;
                    }
                // A box of 900 by 1100 has an area of 990000 and stays a leaf. So does a node with
                // 2 usable of 12 counted polygons (0.17), while 3 of 12 (0.25) goes on. Testing
                // usable for 0 first also avoids dividing by a counted of 0.
                if (area < 1000000.0f || usable == 0 || float(usable) / float(counted) < 0.2f)
                    continue;
            }
            node->plane = splitPlane;
        }
        node->Distribute();
        zCountNodeDone();
        if (node->back) stack.push_back({node->back, d + 1});
        if (node->front) stack.push_back({node->front, d + 1});
    }
}

// ============================================================================
//  The tree
// ============================================================================
zCBspConstrTree::zCBspConstrTree()
    : mesh(new zCMesh)
{
    InitParams(0);
}

zCBspConstrTree::~zCBspConstrTree()
{
    // Otherwise Params and ConstrMesh would go on reading a destroyed tree.
    if (s_current == this)
        s_current = nullptr;
    DeleteTree();                                               // lists first: they may name portals
    for (zCPortal* portal : portals)
        delete portal;
    portals.clear();
    if (mesh)
        mesh->Release();
    mesh = nullptr;
}

// Resets every parameter to its default first, so individual changes must come after this call.
// Take one plane with an imbalance of 6 and no cuts, and another with perfect balance and 4 cuts.
// Before the division, mode 0 scores them 1.2 and 2.4 and takes the first; the other weights give
// 3.6 and 0.8 and favour the second.
void zCBspConstrTree::InitParams(int mode)
{
    bspTreeMode = mode;
    params = zTBspConstrParams();
    params.spatialSplit = mode == 1 ? 1 : 0;
    params.optimize = mode == 0 || mode == 1 ? 1.0f : 0.5f;
    params.balanceWeight = mode == 0 ? 0.2f : 0.6f;
    params.splitWeight = mode == 0 ? 0.6f : 0.2f;
    params.planeWeight = 0.2f;
}

// Only fills the mesh; the polygons enter the tree when BuildTree runs, so call this before it.
void zCBspConstrTree::AddPolys(zCMesh* source, const zMAT4& trafo)
{
    if (!mesh || !source)
        return;
    zLOG::Info(zTEXT("D: BSP: Adding Polys To Bsp-Mesh: ") + zTEXT(source->numPoly));
    mesh->MergeMesh(source, trafo);
}

// The tree object is its own root node, so only its children and its list are freed. Clearing the
// pointers keeps the node destructor from deleting the children again. The mesh and its polygons
// stay.
void zCBspConstrTree::DeleteTree()
{
    delete front;
    delete back;
    front = back = nullptr;
    DeletePolyList();
}

// Expects an empty root: nothing here removes an earlier tree, so call DeleteTree before building
// again.
void zCBspConstrTree::BuildTree(float optimize)
{
    zLOG::Info("D: BSP: Start BuildTree...");
    for (int i = 0; mesh && i < mesh->numPoly; i++)
        AddPoly(mesh->polyList[i]);
    // Taken now because the build empties the root's list as soon as the root is split.
    const int before = numPolys;
    numSplits = 0;
    numNodesDone = 0;
    // Must be set before BuildRecursive, which would otherwise run on default parameters and
    // without the mesh.
    s_current = this;

    zLOG::Info(zTEXT("D: BSP: Optimize: ") + zTEXT(optimize, 4));
    // This replaces the value InitParams chose. Zero or less becomes a tiny share, which makes
    // FindSplitPlane try just the first candidate of each node.
    params.optimize = optimize > 0.0f ? optimize : 0.00001f;
    BuildRecursive(0);

    const int nodes = CountNodes();
    const int leafs = CountLeafs();
    const long bytes = long(nodes) * long(sizeof(zCBspTreeNode)) + long(leafs) * long(sizeof(zCBspTreeLeaf));
    zLOG::Info("D: BSP: ... Finished BuildTree.");
    zLOG::Info(zTEXT("D: BSP: * Polys, before: ") + zTEXT(before) + ", after: " + zTEXT(before + numSplits));
    if (numSplits > 0)
        zLOG::Info(zTEXT("D: BSP: * Splits: ") + zTEXT(numSplits));
    zLOG::Info(zTEXT("D: BSP: * Num Nodes: ") + zTEXT(nodes) + ", Leafs: " + zTEXT(leafs) + "(" + zTEXT(bytes) + " bytes)");
    // MergeLeafs compares these boxes, so they come first. The node and leaf counts logged above
    // are from before the merge, the depths below from after it.
    CalcBBoxes();
    if (bspTreeMode == 1) {
        const int merged = MergeLeafs();
        if (merged > 0)
            zLOG::Info(zTEXT("D: BSP: Killed Nodes: ") + zTEXT(merged));
    }
    int minDepth, maxDepth, avgDepth;
    GetDepthStats(minDepth, maxDepth, avgDepth);
    zLOG::Info(zTEXT("D: BSP: * Depth, min: ") + zTEXT(minDepth) + ", max: " + zTEXT(maxDepth) + ", avg: " + zTEXT(avgDepth));
    if (params.portalize)
        Portalize();
}

// Without a mesh the vertex is kept in a static list until the program ends. Each one is allocated
// separately, so pointers already handed out stay valid when the list grows.
zCMeshVertex* zBspAddVertex(zCMesh* mesh, const zVEC3& position)
{
    if (mesh)
        return mesh->AddVertex(position);
    static std::vector<std::unique_ptr<zCMeshVertex>> s_looseVertices;
    s_looseVertices.push_back(std::make_unique<zCMeshVertex>());
    s_looseVertices.back()->position = position;
    return s_looseVertices.back().get();
}
