// ============================================================================
//  zWayNet.cpp - the way net: nodes, ways, node queries, route search, height
//  correction, debug drawing and the net's two file forms
// ============================================================================
#include "zWayNet.h"

#include "zArchiver.h"
#include "zCamera.h"
#include "zDisk.h"
#include "zError.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zRenderer.h"
#include "zVob.h"
#include "zVobTree.h"
#include "zWorld.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

zCLASS_DEFINITION(zCWayNet)

void (*zCWayNet::s_printHook)(zCView* view, int pixelX, int pixelY, const zTEXT& text) = nullptr;

namespace {

const char kFlagLetters[] = "JCSDF";                            // bit i is letter i

void ReportMissingWaypoint(const zTEXT& name)
{
    zLOG::Warn("U:WAY: Waypoint not found : " + name);
}

// A float truncated toward zero into the int range; out-of-range values and
// NaN cannot make the conversion undefined.
int64_t TruncToInt64(float value)
{
    if (!(value == value))
        return 0;
    const double t = std::trunc(double(value));
    return int64_t(std::clamp(t, double(INT_MIN), double(INT_MAX)));
}

int64_t NearDistance(const zCWayNode* node, const zVEC3& p)
{
    const zVEC3& q = node->GetPosition();
    return std::llabs(TruncToInt64(q.z - p.z)) + std::llabs(TruncToInt64(q.x - p.x));
}

// Route costs add up; a very long route stays at the largest cost instead of
// wrapping round to a small one.
int AddCost(int a, int b)
{
    const int64_t sum = int64_t(a) + int64_t(b);
    return sum > INT_MAX ? INT_MAX : int(sum);
}

int CompareRouteCost(zCWayNode* const* a, zCWayNode* const* b)
{
    const int x = (*a)->routeCost, y = (*b)->routeCost;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Words of a net text line: separated by blanks, tabs and carriage returns,
// each parenthesis a word of its own.
zTEXT LineWord(const zTEXT& line, int n)
{
    static const zTEXT kParens("()");
    static const zTEXT kSkip(" \t\r");
    return line.GetWord(n, kParens, kSkip);
}

zTEXT IndexedKey(const char* key, int index)
{
    return zTEXT(key) + zTEXT(index);
}

void MoveVob(zCVob* vob, const zVEC3& position)
{
    if (vob)
        vob->SetWorldPosition(position);
}

} // namespace

// ============================================================================
//  zCWayNodeGrid - the nodes of a net filed in square cells over x and z, for
//  the nearest-node query
//
//  It answers exactly as the scan of the node list does: the least
//  |trunc dz| + |trunc dx|, ties to the node nearest the list's front. Cells
//  are visited in rings round the query's cell; a node in ring r lies at
//  least (r - 1) cells away along one axis, so the rings stop once that bound
//  passes the best distance found. Nodes too far out for the cells' integer
//  coordinates (or not numbers) are kept aside and always looked at; a query
//  out there is left to the scan.
// ============================================================================
class zCWayNodeGrid {
public:
    static constexpr int kMinNodes = 48;                        // below: the scan is as quick
    uint64_t        builtAt = 0;                                // the net's changes it was built at

    explicit        zCWayNodeGrid(zCWayNode* firstNode);

    // False: the query lies where the cells cannot answer; scan instead.
    bool            FindNearest(const zVEC3& position, zCWayNode*& found) const;

private:
    struct zTEntry {
        zCWayNode*  node;
        int         order;                                      // place in the node list, 0 the front
    };
    static constexpr double kFarOut = 1.0e7;                    // coordinates beyond: kept aside

    static bool     IsFiled(const zVEC3& p) { return std::fabs(p.x) < kFarOut && std::fabs(p.z) < kFarOut; }
    int             Cell(double value, double origin) const { return int(std::floor((value - origin) / cellSize)); }
    static void     Consider(const zTEntry& entry, const zVEC3& position, int64_t& bestDist, const zTEntry*& best);

    double          minX = 0.0, minZ = 0.0, cellSize = 1.0;
    int             numX = 0, numZ = 0;
    std::vector<int> cellStart;                                 // entries of cell i: [cellStart[i], cellStart[i + 1])
    std::vector<zTEntry> entries;                               // by cell, each cell's in list order
    std::vector<zTEntry> aside;                                 // nodes out of the cells' reach
};

zCWayNodeGrid::zCWayNodeGrid(zCWayNode* firstNode)
{
    std::vector<zTEntry> filed;
    int order = 0;
    double maxX = 0.0, maxZ = 0.0;
    for (zCWayNode* n = firstNode; n; n = n->next, ++order) {
        const zVEC3& p = n->GetPosition();
        if (!IsFiled(p)) {
            aside.push_back({n, order});
            continue;
        }
        if (filed.empty()) {
            minX = maxX = p.x;
            minZ = maxZ = p.z;
        }
        minX = std::min(minX, double(p.x));
        maxX = std::max(maxX, double(p.x));
        minZ = std::min(minZ, double(p.z));
        maxZ = std::max(maxZ, double(p.z));
        filed.push_back({n, order});
    }
    if (filed.empty())
        return;
    // About two nodes a cell where they spread evenly; never more cells than
    // a few per node, however thin or sparse the net.
    const double count = double(filed.size());
    const double width = maxX - minX, depth = maxZ - minZ;
    cellSize = std::max(1.0, width * depth > 0.0 ? std::sqrt(2.0 * width * depth / count) : 2.0 * (width + depth) / count);
    const double maxCells = 4.0 * count + 16.0;
    while ((std::floor(width / cellSize) + 1.0) * (std::floor(depth / cellSize) + 1.0) > maxCells)
        cellSize *= 1.5;
    numX = int(std::floor(width / cellSize)) + 1;
    numZ = int(std::floor(depth / cellSize)) + 1;

    const auto cellOf = [this](const zTEntry& e) {
        const zVEC3& p = e.node->GetPosition();
        const int x = std::clamp(Cell(p.x, minX), 0, numX - 1);
        const int z = std::clamp(Cell(p.z, minZ), 0, numZ - 1);
        return z * numX + x;
    };
    cellStart.assign(size_t(numX) * size_t(numZ) + 1, 0);
    for (const zTEntry& e : filed)
        ++cellStart[size_t(cellOf(e)) + 1];
    for (size_t i = 1; i < cellStart.size(); ++i)
        cellStart[i] += cellStart[i - 1];
    entries.resize(filed.size());
    std::vector<int> next(cellStart.begin(), cellStart.end() - 1);
    for (const zTEntry& e : filed)                              // list order kept within each cell
        entries[size_t(next[size_t(cellOf(e))]++)] = e;
}

void zCWayNodeGrid::Consider(const zTEntry& entry, const zVEC3& position, int64_t& bestDist, const zTEntry*& best)
{
    const int64_t d = NearDistance(entry.node, position);
    if (d < bestDist || (d == bestDist && best && entry.order < best->order)) {
        bestDist = d;
        best = &entry;
    }
}

bool zCWayNodeGrid::FindNearest(const zVEC3& position, zCWayNode*& found) const
{
    if (!(std::isfinite(position.x) && std::isfinite(position.z)) || !IsFiled(position))
        return false;
    int64_t bestDist = INT64_MAX;
    const zTEntry* best = nullptr;
    for (const zTEntry& e : aside)
        Consider(e, position, bestDist, best);

    if (numX > 0) {
        const int qx = Cell(position.x, minX), qz = Cell(position.z, minZ);
        const auto visit = [&](int x, int z) {
            if (x < 0 || x >= numX || z < 0 || z >= numZ)
                return;
            const int cell = z * numX + x;
            for (int i = cellStart[size_t(cell)]; i < cellStart[size_t(cell) + 1]; ++i)
                Consider(entries[size_t(i)], position, bestDist, best);
        };
        // Rings wholly outside the cells hold nothing; the last ring reaches
        // the farthest corner.
        const int first = std::max({0, -qx, qx - (numX - 1), -qz, qz - (numZ - 1)});
        const int last = std::max({std::abs(qx), std::abs(qx - (numX - 1)), std::abs(qz), std::abs(qz - (numZ - 1))});
        for (int r = first; r <= last; ++r) {
            // Truncation takes less than one unit off each axis; the rest
            // of the margin covers rounding at the cells' borders.
            const double bound = (double(r) - 1.0) * cellSize * (1.0 - 1.0e-6) - 2.0;
            if (best && bound > double(bestDist))
                break;
            // The ring's rows and columns, clipped to the cells.
            const int x0 = std::max(qx - r, 0), x1 = std::min(qx + r, numX - 1);
            const int z0 = std::max(qz - r + 1, 0), z1 = std::min(qz + r - 1, numZ - 1);
            for (int x = x0; x <= x1; ++x) {
                visit(x, qz - r);
                if (r > 0)
                    visit(x, qz + r);
            }
            for (int z = z0; z <= z1; ++z) {
                visit(qx - r, z);
                visit(qx + r, z);
            }
        }
    }
    found = best ? best->node : nullptr;
    return true;
}

// ============================================================================
//  zCWayNameIndex - the upper-cased names of a net's nodes, each to the node
//  nearest the list's front that bears it, as the scan finds it
// ============================================================================
class zCWayNameIndex {
public:
    static constexpr int kMinNodes = 16;                        // below: the scan is as quick
    uint64_t        builtAt = 0;                                // the net's changes and the names' it was built at

    explicit        zCWayNameIndex(zCWayNode* firstNode)
    {
        for (zCWayNode* n = firstNode; n; n = n->next) {
            zTEXT name = n->GetName();
            byName.emplace(name.ToUpper(), n);                  // the first one stays
        }
    }
    zCWayNode*      Find(const zTEXT& upperName) const
    {
        const auto it = byName.find(upperName);
        return it == byName.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<std::string, zCWayNode*> byName;
};

namespace {

// The index current at `now` (the count of changes it depends on): the one
// kept if it was built at `now`; else a new one if nothing changed since the
// query before, or none (the caller scans).
template <class Index, class Make>
const Index* CurrentIndex(std::unique_ptr<Index>& index, uint64_t& askedAt, uint64_t now, Make make)
{
    if (index && index->builtAt == now)
        return index.get();
    const bool quiet = askedAt == now;
    askedAt = now;
    index.reset();
    if (!quiet)
        return nullptr;
    index = make();
    index->builtAt = now;
    return index.get();
}

} // namespace

// ============================================================================
//  zCWayNode
// ============================================================================

void (*zCWayNode::destroyHook)(zCWayNode* node) = nullptr;

zCWayNode::~zCWayNode()
{
    if (destroyHook)
        destroyHook(this);
    for (zCLinkList<zCWayEdge*>* link = wayList.next; link; link = link->next) {
        zCWayEdge* way = link->GetData();
        if (zCWayNode* other = way->GetOtherEnd(this); other && other != this)
            other->RemoveWay(way);
        delete way;
    }
    wayList.DeleteList();
    delete vob;                                                 // takes itself out of its world
    vob = nullptr;
}

void zCWayNode::InitFromVob(zCVob* source)
{
    vob = source;
    position = source->GetWorldPosition();
    direction = source->GetWorldAtVector();
    name = source->GetName();
    flags = 0;
    wayList.DeleteList();
    routeCost = 0;
    inOpenList = 0;
}

const zTEXT& zCWayNode::GetName()
{
    if (vob)
        name = vob->GetName();
    return name;
}

void zCWayNode::SetName(const zTEXT& text)
{
    name = text;
    if (vob)
        vob->SetName(text);
    else
        zNoteVobNameChange();                                // the net's name index reads this name
}

zTEXT zCWayNode::GetFlagText() const
{
    if (flags == 0)
        return zTEXT();
    zTEXT text(" [");
    for (int i = 0; i < 5; ++i)
        if (flags & (1 << i))
            text += kFlagLetters[i];
    text += ']';
    return text;
}

void zCWayNode::ParseFlagText(const zTEXT& text)
{
    flags = 0;
    for (int i = 0; i < 5; ++i)
        if (text.find(kFlagLetters[i]) != zTEXT::npos)
            flags |= 1 << i;
}

zCWayEdge* zCWayNode::GetWayTo(const zCWayNode* node) const
{
    for (const zCLinkList<zCWayEdge*>* link = wayList.next; link; link = link->next)
        if (link->GetData()->GetOtherEnd(this) == node)
            return link->GetData();
    return nullptr;
}

void zCWayNode::CorrectHeight(zCWorld* world)
{
    if (!world || HasFlag(zWAYNODE_FLAG_D | zWAYNODE_FLAG_F))
        return;

    const auto hitPoly = [&](const zVEC3& ray) -> const zCPolygon* {
        if (!world->RayTestNearest(position, ray, vob, zTRACERAY_POLY_TEST))
            return nullptr;
        return world->rayReport.foundPoly;
    };
    const auto isWater = [](const zCPolygon* poly) {
        return poly && poly->material && poly->material->matGroup == zMAT_GROUP_WATER;
    };

    if (!HasFlag(zWAYNODE_FLAG_S)) {
        if (hitPoly(zVEC3(0.0f, -1000.0f, 0.0f))) {
            position = world->rayReport.foundIntersection + zVEC3(0.0f, 50.0f, 0.0f);
            MoveVob(vob, position);
        }
        return;
    }
    // On the water surface: below first, else above.
    if (isWater(hitPoly(zVEC3(0.0f, -1000.0f, 0.0f))) || isWater(hitPoly(zVEC3(0.0f, 1000.0f, 0.0f)))) {
        position = world->rayReport.foundIntersection;
        MoveVob(vob, position);
    }
}

// ============================================================================
//  zCWayEdge
// ============================================================================

zCWayEdge::zCWayEdge(zCWayNode* left, zCWayNode* right) : left(left), right(right)
{
    left->AddWay(this);
    right->AddWay(this);
    cost = ComputeCost(left->GetPosition(), right->GetPosition());
}

int zCWayEdge::ComputeCost(const zVEC3& a, const zVEC3& b)
{
    return int(TruncToInt64((a - b).LengthSquared()));
}

// ============================================================================
//  zCWayRoute
// ============================================================================

void zCWayRoute::PushFrontPosition(const zVEC3& position)
{
    points.push_front(zTWayRoutePoint{position, 0});
}

void zCWayRoute::PushFrontPoint(const zTWayRoutePoint& point)
{
    points.push_front(point);
}

bool zCWayRoute::PopFront(zTWayRoutePoint& point)
{
    if (points.empty())
        return false;
    point = points.front();
    points.pop_front();
    return true;
}

bool zCWayRoute::PeekLast(zTWayRoutePoint& point) const
{
    if (points.empty())
        return false;
    point = points.back();
    return true;
}

void zCWayRoute::GetPoint(int index, zTWayRoutePoint& point) const
{
    if (index >= 0 && index < int(points.size()))
        point = points[size_t(index)];
}

void zCWayRoute::SkipPassedFirstPoint(const zCVob* character)
{
    if (!character || points.size() < 2)
        return;
    const zTWayRoutePoint& p0 = points[0];
    const zTWayRoutePoint& p1 = points[1];
    if (p1.flags & (zWAYNODE_FLAG_S | zWAYNODE_FLAG_D))
        return;
    if ((p0.position - p1.position).LengthSquared() >= (character->GetWorldPosition() - p1.position).LengthSquared())
        points.pop_front();
}

// ============================================================================
//  zCWayNet - construction and editing
// ============================================================================

zCWayNet::zCWayNet()
{
    openList.SetCompare(CompareRouteCost);
}

zCWayNet::zCWayNet(zCWorld* world) : zCWayNet()
{
    this->world = world;
}

zCWayNet::~zCWayNet()
{
    // All ways first, so that each node goes without a search of the way list.
    while (firstWay) {
        zCWayEdge* way = firstWay;
        firstWay = way->next;
        delete way;
    }
    numWays = 0;
    // Nodes read from damaged files may share a waypoint vob: each vob is
    // deleted once, with the first node that holds it.
    std::unordered_set<const zCVob*> deleted;
    while (firstNode) {
        zCWayNode* node = firstNode;
        firstNode = node->next;
        node->wayList.DeleteList();
        if (node->vob && !deleted.insert(node->vob).second)
            node->vob = nullptr;
        delete node;
    }
    numNodes = 0;
    nodesInNet.clear();
    openList.FreeArray();
}

bool zCWayNet::IsInNet(const zCWayNode* node) const
{
    return nodesInNet.count(node) != 0;
}

void zCWayNet::AddWayNode(zCWayNode* node)
{
    if (!node || !nodesInNet.insert(node).second)
        return;
    node->next = firstNode;
    firstNode = node;
    ++numNodes;
    NoteNodesChanged();
}

void zCWayNet::InsertWay(zCWayEdge* way)
{
    way->next = firstWay;
    firstWay = way;
    ++numWays;
}

void zCWayNet::RemoveWayFromList(zCWayEdge* way)
{
    for (zCWayEdge** link = &firstWay; *link; link = &(*link)->next) {
        if (*link == way) {
            *link = way->next;
            way->next = nullptr;
            --numWays;
            return;
        }
    }
}

void zCWayNet::DeleteWayNode(zCWayNode* node)
{
    if (!node)
        return;
    zCWayNode** link = &firstNode;
    while (*link && *link != node)
        link = &(*link)->next;
    if (!*link)
        return;

    // Its ways leave the way list in one pass; the node's destruction frees them.
    for (zCWayEdge** w = &firstWay; *w;) {
        if ((*w)->left == node || (*w)->right == node) {
            zCWayEdge* way = *w;
            *w = way->next;
            way->next = nullptr;
            --numWays;
        } else {
            w = &(*w)->next;
        }
    }
    *link = node->next;
    node->next = nullptr;
    nodesInNet.erase(node);
    --numNodes;
    NoteNodesChanged();
    if (node->inOpenList)
        RemoveOpen(node);
    // Another node made from the same vob keeps it.
    if (node->vob && FindWayNodeByVob(node->vob))
        node->vob = nullptr;
    delete node;
}

void zCWayNet::ConnectWayNodes(zCWayNode* a, zCWayNode* b)
{
    if (!a || !b || a == b)
        return;
    AddWayNode(a);
    AddWayNode(b);
    if (a->GetWayTo(b))
        return;
    InsertWay(new zCWayEdge(a, b));
}

void zCWayNet::DisconnectWayNodes(zCWayNode* a, zCWayNode* b)
{
    if (!a || !b)
        return;
    zCWayEdge* way = a->GetWayTo(b);
    if (!way)
        return;
    a->RemoveWay(way);
    b->RemoveWay(way);
    RemoveWayFromList(way);
    delete way;
}

void zCWayNet::RemoveUnusedWaypointVobs()
{
    if (!world)
        return;
    std::unordered_set<const zCVob*> used;
    for (const zCWayNode* n = firstNode; n; n = n->next)
        if (n->vob)
            used.insert(n->vob);

    // Collected first: deleting a vob changes the tree being walked.
    std::vector<zCVob*> unused;
    std::vector<zCVobTreeNode*> stack{&world->GetGlobalVobTree()};
    while (!stack.empty()) {
        zCVobTreeNode* treeNode = stack.back();
        stack.pop_back();
        zCVob* vob = treeNode->GetVob();
        if (vob && vob->vobType == zVOB_TYPE_WAYPOINT && !used.count(vob))
            unused.push_back(vob);
        for (zCVobTreeNode* child = treeNode->GetFirstChild(); child; child = child->GetNextChild())
            stack.push_back(child);
    }
    for (zCVob* vob : unused)
        delete vob;                                             // takes itself out of the world
}

void zCWayNet::SnapWayNodesToGround()
{
    for (zCWayNode* n = firstNode; n; n = n->next)
        n->CorrectHeight(world);
    NoteNodesChanged();                                           // the ground's hit may move x and z a little
}

// ============================================================================
//  Finding nodes
// ============================================================================

zCWayNode* zCWayNet::FindWayNodeAtPosition(const zVEC3& position) const
{
    for (zCWayNode* n = firstNode; n; n = n->next)
        if (n->GetPosition() == position)
            return n;
    return nullptr;
}

zCWayNode* zCWayNet::FindWayNodeByName(zTEXT& name) const
{
    name.ToUpper();
    if (numNodes < zCWayNameIndex::kMinNodes)
        return NameByScan(name);
    const uint64_t now = (uint64_t(nodeChanges) << 32) | zGetVobNameChanges();
    const zCWayNameIndex* index = CurrentIndex(nameIndex, namesAskedAt, now, [this] {
        return std::make_unique<zCWayNameIndex>(firstNode);
    });
    return index ? index->Find(name) : NameByScan(name);
}

zCWayNode* zCWayNet::NameByScan(const zTEXT& name) const
{
    for (zCWayNode* n = firstNode; n; n = n->next) {
        zTEXT nodeName = n->GetName();
        if (nodeName.ToUpper() == name)
            return n;
    }
    return nullptr;
}

zCWayNode* zCWayNet::FindWayNodeByVob(const zCVob* vob) const
{
    for (zCWayNode* n = firstNode; n; n = n->next)
        if (n->vob == vob)
            return n;
    return nullptr;
}

zCWayNode* zCWayNet::GetNearestWayNode(const zVEC3& position) const
{
    if (numNodes < zCWayNodeGrid::kMinNodes)
        return NearestByScan(position);
    const zCWayNodeGrid* grid = CurrentIndex(nodeGrid, gridAskedAt, nodeChanges, [this] {
        return std::make_unique<zCWayNodeGrid>(firstNode);
    });
    zCWayNode* found = nullptr;
    return grid && grid->FindNearest(position, found) ? found : NearestByScan(position);
}

zCWayNode* zCWayNet::NearestByScan(const zVEC3& position) const
{
    zCWayNode* best = nullptr;
    int64_t bestDist = INT64_MAX;
    for (zCWayNode* n = firstNode; n; n = n->next) {
        const int64_t d = NearDistance(n, position);
        if (d < bestDist) {
            bestDist = d;
            best = n;
        }
    }
    return best;
}

zCWayNode* zCWayNet::GetSecondNearestWayNode(const zVEC3& position) const
{
    zCWayNode* best = nullptr;
    zCWayNode* second = nullptr;
    int64_t bestDist = INT64_MAX, secondDist = INT64_MAX;
    for (zCWayNode* n = firstNode; n; n = n->next) {
        const int64_t d = NearDistance(n, position);
        if (d < bestDist) {
            second = best;
            secondDist = bestDist;
            best = n;
            bestDist = d;
        } else if (d < secondDist) {
            second = n;
            secondDist = d;
        }
    }
    return second;
}

void zCWayNet::CollectWayNodePositionsInRange(zCLinkList<zVEC3>& list, const zVEC3& position,
                                              float minDist, float maxDist) const
{
    for (const zCWayNode* n = firstNode; n; n = n->next) {
        if (n->HasFlag(zWAYNODE_FLAG_S | zWAYNODE_FLAG_D))
            continue;
        const float dist = (n->GetPosition() - position).LengthApprox();
        if (minDist <= dist && dist <= maxDist)
            list.Insert(n->GetPosition());
    }
}

// ============================================================================
//  Route search
// ============================================================================

// The open list's entries are array[openHead .. numInArray): taking the
// first entry only moves the head, and an entry going in or out moves the
// shorter side of the list, so that a search stays near n log n while the
// entries keep exactly the order the binary search gives them.

void zCWayNet::InsertOpen(zCWayNode* node)
{
    node->inOpenList = 1;
    const int count = GetNumOpen();
    const int cost = node->routeCost;
    int lo = 0, hi = count;
    int mid = hi / 2;
    while (lo < hi) {
        if (cost > OpenAt(mid)->routeCost)
            lo = mid + 1;
        else
            hi = mid - 1;
        mid = lo + (hi - lo) / 2;
    }
    if (mid < count && cost > OpenAt(mid)->routeCost)
        ++mid;

    if (openHead > 0 && mid < count - mid) {
        --openHead;                                             // the entries before mid move down
        for (int i = 0; i < mid; ++i)
            OpenAt(i) = OpenAt(i + 1);
    } else {
        if (openHead > 0 && openList.numInArray == openList.numAlloc)
            CompactOpen();
        openList.Append(node);                                  // room at the end; the rest move up
        for (int i = count; i > mid; --i)
            OpenAt(i) = OpenAt(i - 1);
    }
    OpenAt(mid) = node;
}

void zCWayNet::RemoveOpenAt(int index)
{
    const int count = GetNumOpen();
    if (index < count - 1 - index) {
        for (int i = index; i > 0; --i)
            OpenAt(i) = OpenAt(i - 1);
        OpenAt(0) = nullptr;
        ++openHead;
    } else {
        for (int i = index; i < count - 1; ++i)
            OpenAt(i) = OpenAt(i + 1);
        openList.array[--openList.numInArray] = nullptr;
    }
    if (GetNumOpen() == 0)
        openHead = openList.numInArray = 0;
}

void zCWayNet::CompactOpen()
{
    const int count = GetNumOpen();
    for (int i = 0; i < count; ++i)
        openList.array[i] = openList.array[openHead + i];
    for (int i = count; i < openList.numInArray; ++i)
        openList.array[i] = nullptr;
    openList.numInArray = count;
    openHead = 0;
}

void zCWayNet::RemoveOpen(zCWayNode* node)
{
    // The entries of the node's cost form one run; the node is inside it.
    zCWayNode** begin = openList.array + openHead;
    zCWayNode** end = openList.array + openList.numInArray;
    zCWayNode** it = std::lower_bound(begin, end, node->routeCost,
                                      [](const zCWayNode* n, int cost) { return n->routeCost < cost; });
    for (; it != end && (*it)->routeCost == node->routeCost; ++it) {
        if (*it == node) {
            RemoveOpenAt(int(it - begin));
            break;
        }
    }
    node->inOpenList = 0;
}

zCWayNode* zCWayNet::TakeFirstOpen()
{
    zCWayNode* node = OpenAt(0);
    RemoveOpenAt(0);
    node->inOpenList = 0;
    return node;
}

// A search marks the ways it relaxed with its own stamp, so that a new one
// starts without visiting every way of the net; only when the stamps run out
// are the ways cleared.
void zCWayNet::ResetRouteSearch()
{
    if (searchStamp == INT_MAX) {
        for (zCWayEdge* w = firstWay; w; w = w->next)
            w->used = 0;
        searchStamp = 0;
    }
    ++searchStamp;
    for (int i = 0; i < GetNumOpen(); ++i) {
        OpenAt(i)->routeCost = 0;
        OpenAt(i)->inOpenList = 0;
    }
    for (int i = 0; i < openList.numInArray; ++i)
        openList.array[i] = nullptr;
    openList.numInArray = 0;
    openHead = 0;
}

int zCWayNet::FindRoute(zCWayNode* start, zCWayNode* goal, zCWayRoute* route)
{
    if (!start || !goal)
        return 0;
    ResetRouteSearch();
    start->routeCost = 0;
    start->routeParent = nullptr;
    InsertOpen(start);

    while (GetNumOpen() > 0) {
        zCWayNode* node = TakeFirstOpen();
        if (node == goal) {
            // From the goal back to the start, each point in front.
            for (zCWayNode* n = goal; n; n = n == start ? nullptr : n->routeParent)
                if (route)
                    route->PushFrontPoint(zTWayRoutePoint{n->GetPosition(), n->flags});
            return 1;
        }
        // Each way is relaxed once, from the end that is settled first: a
        // node taken from the list has relaxed all its ways, so the other
        // end of an unused way has not been settled yet.
        for (zCLinkList<zCWayEdge*>* link = node->wayList.next; link; link = link->next) {
            zCWayEdge* way = link->GetData();
            if (way->used == searchStamp)
                continue;
            way->used = searchStamp;
            zCWayNode* other = way->GetOtherEnd(node);
            const int cost = AddCost(node->routeCost, way->cost);
            if (other->inOpenList) {
                if (other->routeCost <= cost)
                    continue;
                RemoveOpen(other);                              // moves to the place of its lower cost
            }
            other->routeParent = node;
            other->routeCost = cost;
            InsertOpen(other);
        }
    }
    return 0;
}

zCWayRoute* zCWayNet::FindRouteToPosition(const zVEC3& from, const zVEC3& to)
{
    zCWayNode* start = GetNearestWayNode(from);
    zCWayNode* goal = GetNearestWayNode(to);
    if (!start || !goal)
        return nullptr;
    zCWayRoute* route = new zCWayRoute;
    route->PushFrontPosition(to);
    FindRoute(start, goal, route);
    return route;
}

zCWayRoute* zCWayNet::FindRouteToWaypoint(const zVEC3& from, zTEXT& waypointName)
{
    zCWayRoute* route = new zCWayRoute;
    zCWayNode* start = GetNearestWayNode(from);
    zCWayNode* goal = FindWayNodeByName(waypointName);
    if (start && goal)
        FindRoute(start, goal, route);
    return route;
}

// ============================================================================
//  Debug drawing
// ============================================================================

void zCWayNet::DrawDebug(zCRenderCamera* camera)
{
    if (!camera)
        return;
    camera->MakeCurrent();
    zCView* screen = zCRenderCamera::viewCalls.GetScreen ? zCRenderCamera::viewCalls.GetScreen() : nullptr;
    const int red = 0xF800;                                     // 5-6-5

    for (zCWayEdge* way = firstWay; way; way = way->next) {
        zVEC3 a = camera->camMatrix * way->left->GetPosition();
        zVEC3 b = camera->camMatrix * way->right->GetPosition();
        // An end behind the eye moves to where the way crosses the eye plane,
        // a little in front of it.
        if ((a.z < 0.0f) != (b.z < 0.0f)) {
            zVEC3& behind = a.z < 0.0f ? a : b;
            const zVEC3& front = a.z < 0.0f ? b : a;
            const float t = behind.z / (behind.z - front.z);
            behind = behind + (front - behind) * t;
            behind.z = 10.0f;
        }
        if (a.z <= 0.0f || b.z <= 0.0f)
            continue;

        float ax, ay, bx, by;
        camera->ProjectToScreen(a, ax, ay);
        camera->ProjectToScreen(b, bx, by);
        int x1 = zFloatToIntTrunc(ax), y1 = zFloatToIntTrunc(ay);
        int x2 = zFloatToIntTrunc(bx), y2 = zFloatToIntTrunc(by);
        if (!screen || !zCRenderCamera::viewCalls.ClipLine || !zCRenderCamera::viewCalls.ClipLine(screen, x1, y1, x2, y2))
            continue;
        if (!zrenderer)
            continue;
        zrenderer->DrawLineDepth(x1, y1, 1.0f / a.z, x2, y2, 1.0f / b.z, red);

        if (!s_printHook)
            continue;
        zrenderer->Vid_Lock();
        if (a.z < 1000.0f)
            s_printHook(screen, zFloatToIntTrunc(ax), zFloatToIntTrunc(ay),
                        way->left->GetName() + way->left->GetFlagText());
        if (b.z < 1000.0f)
            s_printHook(screen, zFloatToIntTrunc(bx), zFloatToIntTrunc(by),
                        way->right->GetName() + way->right->GetFlagText());
        zrenderer->Vid_Unlock();
    }
}

// ============================================================================
//  Files
// ============================================================================

bool zCWayNet::IsWritten(const zCWayNode* node) const
{
    return node->flags != 0 || node->wayList.next == nullptr;
}

void zCWayNet::WriteText(zFILE& file)
{
    file.Write("Waynet {\n");
    for (zCWayNode* n = firstNode; n; n = n->next)
        if (IsWritten(n) && n->vob)
            file.Write("Waypoint (" + n->GetName() + ") " + n->GetFlagText() + "\n");
    for (zCWayEdge* w = firstWay; w; w = w->next)
        file.Write("Way (" + w->left->GetName() + ") (" + w->right->GetName() + ")\n");
    file.Write("}\n");
}

zCWayNode* zCWayNet::NodeForVobName(const zTEXT& name, bool byPosition)
{
    zCVob* vob = world ? world->FindVobByName(name) : nullptr;
    if (!vob) {
        ReportMissingWaypoint(name);
        return nullptr;
    }
    zCWayNode* node = nullptr;
    if (byPosition) {
        node = FindWayNodeAtPosition(vob->GetWorldPosition());
    } else {
        zTEXT key = name;
        node = FindWayNodeByName(key);
    }
    if (!node) {
        node = new zCWayNode;
        node->InitFromVob(vob);
        AddWayNode(node);
    }
    return node;
}

void zCWayNet::ReadText(zFILE& file)
{
    zTEXT line;
    bool found = false;
    while (!found && !file.Eof()) {
        if (file.Read(line) != 0)
            return;
        found = line.Search("Waynet") >= 0;
    }
    if (!found)
        return;

    while (!file.Eof()) {
        if (file.Read(line) != 0)
            return;
        if (line.Search("Waypoint") >= 0) {
            const zTEXT name = LineWord(line, 3);
            zCVob* vob = world ? world->FindVobByName(name) : nullptr;
            if (!vob) {
                ReportMissingWaypoint(name);
                continue;
            }
            zCWayNode* node = new zCWayNode;
            node->InitFromVob(vob);
            AddWayNode(node);
            const int bracket = line.Search("[");
            if (bracket > 0)
                node->ParseFlagText(line.Substr(bracket, int(line.size()) - bracket));
        } else if (line.Search("Way") >= 0) {
            zCWayNode* left = NodeForVobName(LineWord(line, 3), true);
            zCWayNode* right = NodeForVobName(LineWord(line, 6), true);
            if (left && right && left != right)
                InsertWay(new zCWayEdge(left, right));
        } else if (line.Search("}") >= 0) {
            RemoveUnusedWaypointVobs();
            return;
        }
    }
}

void zCWayNet::Archive(zCArchiver& arc)
{
    int count = 0;
    for (const zCWayNode* n = firstNode; n; n = n->next)
        if (IsWritten(n))
            ++count;
    arc.WriteInt("numWaypoints", count);
    int index = 0;
    for (zCWayNode* n = firstNode; n; n = n->next)
        if (IsWritten(n))
            arc.WriteString(IndexedKey("waypoint", index++).c_str(), n->GetName() + n->GetFlagText());

    arc.WriteInt("numWays", numWays);
    index = 0;
    for (zCWayEdge* w = firstWay; w; w = w->next)
        arc.WriteString(IndexedKey("way", index++).c_str(), w->left->GetName() + "/" + w->right->GetName());
}

void zCWayNet::Unarchive(zCArchiver& arc)
{
    // A count larger than the entries present stops at the first missing one.
    const auto readEntry = [&arc](const char* key, int index, zTEXT& value) {
        const int missing = arc.GetNumMissingReads();
        value = arc.ReadString(IndexedKey(key, index).c_str());
        return arc.GetNumMissingReads() == missing;
    };

    zTEXT entry;
    const int numWaypoints = arc.ReadInt("numWaypoints");
    for (int i = 0; i < numWaypoints && readEntry("waypoint", i, entry); ++i) {
        const size_t bracket = entry.find('[');
        zTEXT name = bracket == zTEXT::npos ? entry : zTEXT(entry.substr(0, bracket));
        const zTEXT flagText = bracket == zTEXT::npos ? zTEXT() : zTEXT(entry.substr(bracket));
        if (bracket != zTEXT::npos && !name.empty() && name.back() == ' ')
            name.pop_back();
        zCVob* vob = world ? world->FindVobByName(name) : nullptr;
        if (!vob) {
            ReportMissingWaypoint(name);
            continue;
        }
        zTEXT key = name;
        if (FindWayNodeByName(key))
            continue;
        zCWayNode* node = new zCWayNode;
        node->InitFromVob(vob);
        AddWayNode(node);
        node->ParseFlagText(flagText);
    }

    const int numWayEntries = arc.ReadInt("numWays");
    for (int i = 0; i < numWayEntries && readEntry("way", i, entry); ++i) {
        const size_t slash = entry.find('/');
        const zTEXT leftName = slash == zTEXT::npos ? entry : zTEXT(entry.substr(0, slash));
        const zTEXT rightName = slash == zTEXT::npos ? zTEXT() : zTEXT(entry.substr(slash + 1));
        zCWayNode* left = NodeForVobName(leftName, false);
        if (!left)
            continue;
        zCWayNode* right = NodeForVobName(rightName, false);
        if (right && left != right)
            InsertWay(new zCWayEdge(left, right));
    }
    RemoveUnusedWaypointVobs();
}
