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
    openList.FreeArray();
}

bool zCWayNet::IsInNet(const zCWayNode* node) const
{
    for (const zCWayNode* n = firstNode; n; n = n->next)
        if (n == node)
            return true;
    return false;
}

void zCWayNet::AddWayNode(zCWayNode* node)
{
    if (!node || IsInNet(node))
        return;
    node->next = firstNode;
    firstNode = node;
    ++numNodes;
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
    --numNodes;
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

void zCWayNet::ResetRouteSearch()
{
    for (zCWayEdge* w = firstWay; w; w = w->next)
        w->used = 0;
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
            if (way->used)
                continue;
            way->used = 1;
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
