// ============================================================================
//  zWayNet.h - the way net of a world: waypoints, ways and route search
//
//  A world owns one zCWayNet: named way nodes, each made from a waypoint vob,
//  joined by undirected ways whose cost is the squared distance of their
//  ends. Characters ask it for the nearest node to a place, for the node
//  positions within a distance band, and for least-cost routes between nodes.
//
//  Nodes and ways live in two singly linked lists; new entries go in at the
//  front, so "first from the front" means "added last". The net owns its
//  nodes and ways; a node owns its waypoint vob in that deleting the node (or
//  the whole net) deletes the vob.
//
//  Route search is Dijkstra's search over an open list kept sorted by route
//  cost. A node whose cost drops while it waits in the open list is taken out
//  and put in again at its new place, so the route found is a least-cost one.
//
//  Files (zWayNet.cpp): the text block that follows the world block of old
//  text worlds ("Waynet {" ... "}") and the archive object inside world
//  archives. Neither stores positions: both name waypoint vobs, which the
//  world file holds, and the net is rebuilt from the vobs found by name.
//  Waypoint vobs that no node uses are deleted after a complete read.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zObject.h"
#include "zTree.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_set>

class zCArchiver;
class zCRenderCamera;
class zCView;
class zCVob;
class zCWayEdge;
class zCWayNet;
class zCWayNameIndex;
class zCWayNodeGrid;
class zCWorld;
class zFILE;

// Way node flags, written as these letters in this order (J C S D F)
enum {
    zWAYNODE_FLAG_J = 1,                // stored and shown; travels with route points
    zWAYNODE_FLAG_C = 2,                // stored and shown; travels with route points
    zWAYNODE_FLAG_S = 4,                // kept on the water surface; left out of range queries and skipping
    zWAYNODE_FLAG_D = 8,                // never moved by height correction; left out like S
    zWAYNODE_FLAG_F = 16,               // never moved by height correction
};

// Grows by one whenever a vob's (or a vobless node's) name is set, so that
// the net's name index sees that a name may have changed; kept by zVob.cpp.
uint32_t            zGetVobNameChanges();
void                zNoteVobNameChange();

// ----------------------------------------------------------------------------
//  zCWayNode - one waypoint of the net
// ----------------------------------------------------------------------------
class zCWayNode {
public:
                    zCWayNode() = default;
                    ~zCWayNode();                               // its ways leave the other ends and are freed;
                                                                // its waypoint vob is deleted
                    zCWayNode(const zCWayNode&) = delete;
    zCWayNode&      operator=(const zCWayNode&) = delete;

    void            InitFromVob(zCVob* vob);                    // vob, position, facing, name; flags and search state 0

    const zVEC3&    GetPosition() const { return position; }
    const zTEXT&    GetName();                                  // refreshed from the vob first
    void            SetName(const zTEXT& text);                 // the vob's name too
    zCVob*          GetVob() const { return vob; }

    void            SetFlag(int bits) { flags |= bits; }
    bool            HasFlag(int bits) const { return (flags & bits) != 0; }     // any common bit
    int             GetFlags() const { return flags; }
    zTEXT           GetFlagText() const;                        // "" for 0, else " [" letters in J C S D F order "]"
    void            ParseFlagText(const zTEXT& text);           // flags = the letters found anywhere in the text

    int             GetNumWays() const { return wayList.GetNumInList(); }
    zCWayEdge*      GetWayTo(const zCWayNode* node) const;      // the first way whose other end it is, or null
    void            AddWay(zCWayEdge* way) { wayList.Insert(way); }             // at the front
    void            RemoveWay(zCWayEdge* way) { wayList.Remove(way); }          // the entry only, not the way

    void            CorrectHeight(zCWorld* world);              // onto the ground (or water for S); D and F stay

    // Told of every node being destroyed, so that whoever keeps a pointer to
    // it (the way-net editor's selections) lets go; null: nobody.
    static void     (*destroyHook)(zCWayNode* node);

    // ---- the data, in this order ----
    int             flags = 0;                                  // zWAYNODE_FLAG_...
    zCVob*          vob = nullptr;                              // the waypoint vob; deleted with the node
    zCLinkList<zCWayEdge*> wayList;                             // every way with this node as an end; front first
    zVEC3           position = zVEC3(0.0f);
    zVEC3           direction = zVEC3(0.0f);                    // the vob's facing (local z axis in the world)
    zTEXT           name;                                       // kept equal to the vob's name
    zCWayNode*      next = nullptr;                             // link of the net's node list
    zCWayNode*      routeParent = nullptr;                      // route search: reached from
    int             routeCost = 0;                              // route search: summed way cost from the start
    int             inOpenList = 0;                             // route search: 1 while in the open list
};

// ----------------------------------------------------------------------------
//  zCWayEdge - one undirected way between two nodes
// ----------------------------------------------------------------------------
class zCWayEdge {
public:
                    zCWayEdge(zCWayNode* left, zCWayNode* right);   // at the front of both ends' lists; cost computed
                    zCWayEdge(const zCWayEdge&) = delete;
    zCWayEdge&      operator=(const zCWayEdge&) = delete;

    zCWayNode*      GetOtherEnd(const zCWayNode* node) const { return node == left ? right : left; }
    static int      ComputeCost(const zVEC3& a, const zVEC3& b);    // squared distance truncated to int32

    // ---- the data, in this order ----
    zCWayNode*      left = nullptr;
    zCWayNode*      right = nullptr;
    int             used = 0;                                   // route search: the stamp of the search that
                                                                // relaxed it last (0: none yet)
    zCWayEdge*      next = nullptr;                             // link of the net's way list
    int             cost = 0;
};

// ----------------------------------------------------------------------------
//  zCWayRoute - a route found by the net, from the start to the goal; owned
//  by the caller
// ----------------------------------------------------------------------------
struct zTWayRoutePoint {
    zVEC3           position = zVEC3(0.0f);
    int             flags = 0;                                  // of the node it came from; 0 for a plain position
};

class zCWayRoute {
public:
    void            PushFrontPosition(const zVEC3& position);   // a point with flags 0
    void            PushFrontPoint(const zTWayRoutePoint& point);
    bool            PopFront(zTWayRoutePoint& point);           // false when empty
    bool            PeekLast(zTWayRoutePoint& point) const;     // the goal; false when empty
    void            GetPoint(int index, zTWayRoutePoint& point) const;  // caller keeps index < GetNumPoints()
    int             GetNumPoints() const { return int(points.size()); }
    bool            IsEmpty() const { return points.empty(); }

    // Drops the first point once the character is at least as near the
    // second point as the first point is; never when the second is S or D.
    void            SkipPassedFirstPoint(const zCVob* character);

private:
    std::deque<zTWayRoutePoint> points;
};

// ----------------------------------------------------------------------------
//  zCWayNet
// ----------------------------------------------------------------------------
class zCWayNet : public zCObject {
    zCLASS_DECLARATION(zCWayNet)
public:
                    zCWayNet();                                 // no world (the class registry's create)
    explicit        zCWayNet(zCWorld* world);
                    ~zCWayNet() override;                       // every node deleted, with its waypoint vob
                    zCWayNet(const zCWayNet&) = delete;
    zCWayNet&       operator=(const zCWayNet&) = delete;

    // ---- files ----
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;        // vobs found by name in the net's world
    void            WriteText(zFILE& file);                     // the "Waynet {" ... "}" block
    void            ReadText(zFILE& file);                      // from the file's position; the net should be empty

    // ---- editing ----
    bool            IsInNet(const zCWayNode* node) const;
    void            AddWayNode(zCWayNode* node);                // at the front, unless in the net already
    void            DeleteWayNode(zCWayNode* node);             // its ways gone, the node and its vob deleted
    void            ConnectWayNodes(zCWayNode* a, zCWayNode* b);    // no self-way, one way per pair at most
    void            DisconnectWayNodes(zCWayNode* a, zCWayNode* b);
    void            RemoveUnusedWaypointVobs();                 // waypoint vobs of the world no node refers to
    void            SnapWayNodesToGround();                     // CorrectHeight for every node

    // ---- finding nodes (first from the front wins) ----
    zCWayNode*      FindWayNodeAtPosition(const zVEC3& position) const;     // exact compare
    zCWayNode*      FindWayNodeByName(zTEXT& name) const;       // upper-cases the caller's text; large nets
                                                                // answer from an index of the names
    zCWayNode*      FindWayNodeByVob(const zCVob* vob) const;
    // |trunc dz| + |trunc dx|, height ignored. Large nets answer from a grid
    // over x and z; a node's x and z stay as they are while it is in the
    // net (set them before AddWayNode).
    zCWayNode*      GetNearestWayNode(const zVEC3& position) const;
    zCWayNode*      GetSecondNearestWayNode(const zVEC3& position) const;   // null with fewer than two nodes
    // Positions of the nodes (S and D left out) whose approximate distance
    // lies within [minDist, maxDist], each put at the front of the list.
    void            CollectWayNodePositionsInRange(zCLinkList<zVEC3>& list, const zVEC3& position,
                                                   float minDist, float maxDist) const;

    // ---- routes ----
    int             FindRoute(zCWayNode* start, zCWayNode* goal, zCWayRoute* route);    // 1: appended in front
    zCWayRoute*     FindRouteToPosition(const zVEC3& from, const zVEC3& to);   // null without nodes; ends at `to`
    zCWayRoute*     FindRouteToWaypoint(const zVEC3& from, zTEXT& waypointName);    // always a route, maybe empty

    // ---- debug drawing: ways as red lines, names of near ends ----
    void            DrawDebug(zCRenderCamera* camera);
    // The text output of the screen view, installed by the view layer:
    // prints text at a pixel position of the view. Null: no names drawn.
    static void     (*s_printHook)(zCView* view, int pixelX, int pixelY, const zTEXT& text);

    // ---- walking the lists (front first) ----
    int             GetNumWayNodes() const { return numNodes; }
    zCWayNode*      GetFirstWayNode() const { return firstNode; }
    int             GetNumWays() const { return numWays; }
    zCWayEdge*      GetFirstWay() const { return firstWay; }
    zCWorld*        GetWorld() const { return world; }

    // ---- the data, in this order ----
    zCWorld*        world = nullptr;                            // not owned; null for a net made by class name
    int             numNodes = 0;
    zCWayNode*      firstNode = nullptr;
    int             numWays = 0;
    zCWayEdge*      firstWay = nullptr;
    zCArraySort<zCWayNode*> openList;                           // route search: sorted by routeCost, ties allowed;
    int             openHead = 0;                               // its entries start here
    int             searchStamp = 0;                            // route search: the current search's number

private:
    void            InsertWay(zCWayEdge* way);                  // at the front of the way list
    void            RemoveWayFromList(zCWayEdge* way);          // out of the way list only
    int             GetNumOpen() const { return openList.numInArray - openHead; }
    zCWayNode*&     OpenAt(int index) { return openList.array[openHead + index]; }
    void            InsertOpen(zCWayNode* node);                // at its place by cost
    void            RemoveOpen(zCWayNode* node);                // found by its current cost
    void            RemoveOpenAt(int index);
    void            CompactOpen();                              // entries moved to the array's start
    zCWayNode*      TakeFirstOpen();
    void            ResetRouteSearch();
    bool            IsWritten(const zCWayNode* node) const;     // flagged or wayless
    zCWayNode*      NodeForVobName(const zTEXT& name, bool byPosition);     // found or made; null: reported
    zCWayNode*      NearestByScan(const zVEC3& position) const;
    zCWayNode*      NameByScan(const zTEXT& upperName) const;
    void            NoteNodesChanged() { ++nodeChanges; }       // the node list or a node's place changed

    // The node queries' indexes. One is built only when the nodes stayed
    // as they were since the query before: a net being filled or renamed
    // between queries (files read, editing) is scanned instead, so that
    // nothing is built anew for every query.
    uint32_t        nodeChanges = 0;
    std::unordered_set<const zCWayNode*> nodesInNet;            // what the node list holds
    mutable std::unique_ptr<zCWayNodeGrid> nodeGrid;
    mutable std::unique_ptr<zCWayNameIndex> nameIndex;
    mutable uint64_t gridAskedAt = ~uint64_t(0);                // the changes seen at the last query
    mutable uint64_t namesAskedAt = ~uint64_t(0);
};
