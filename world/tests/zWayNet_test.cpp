// ============================================================================
//  zWayNet_test.cpp - the way net: node queries, editing, route search and
//  height correction
// ============================================================================
#include "zWayNet.h"

#include "zBspTestKit.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zVob.h"
#include "zVobWaypoint.h"
#include "zWorld.h"

#include "zTestSupport.h"
#include "zWayNetTestKit.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

using zWayNetQueries = zWayNetTest;

// Distance here is the truncated z offset plus the truncated x offset, with height left out. A new
// node goes to the front of the node list and a tie keeps the one met first, so among equally near
// nodes the latest added wins.
TEST_F(zWayNetQueries, NearestNodeCountsOnlyTruncatedXAndZAndPrefersTheNodeAddedLast)
{
    zCWayNode* first = Node("FIRST", zVEC3(0.0f, 0.0f, 0.0f));
    Node("HIGH", zVEC3(10.0f, 500.0f, 0.0f));
    EXPECT_EQ(net().GetNearestWayNode(zVEC3(0.0f, 0.0f, 4.0f)), first);     // 4 against 10 + 4
    // HIGH lies 1400 units above the query but matches it in x and z, so its distance is 0 while
    // FIRST is 10 away. The exact position serves to get the node back, as its pointer was not
    // kept.
    EXPECT_EQ(net().GetNearestWayNode(zVEC3(10.0f, -900.0f, 0.0f)), net().FindWayNodeAtPosition(zVEC3(10.0f, 500.0f, 0.0f)));

    zCWayNode* later = Node("LATER", zVEC3(8.0f, 0.0f, 0.0f));
    EXPECT_EQ(net().GetNearestWayNode(zVEC3(4.0f, 0.0f, 0.0f)), later);     // 4 and 4: the front of the list
    // The runner-up follows the same measure and tie rule: LATER and FIRST are both 4 away, HIGH
    // is 10 - 4 = 6 away, so FIRST comes second.
    EXPECT_EQ(net().GetSecondNearestWayNode(zVEC3(4.0f, 0.0f, 0.0f)), first);

    // Offsets below one unit truncate to distance 0: the node at 0.9 off is
    // as near as the one exactly at the query point, and was added last.
    zCWayNode* exact = Node("EXACT", zVEC3(100.0f, 0.0f, 200.0f));
    zCWayNode* offset = Node("OFFSET", zVEC3(100.9f, 0.0f, 200.9f));
    EXPECT_EQ(net().GetNearestWayNode(zVEC3(100.0f, 0.0f, 200.0f)), offset);
    EXPECT_EQ(net().GetSecondNearestWayNode(zVEC3(100.0f, 0.0f, 200.0f)), exact);
}

TEST_F(zWayNetQueries, EmptyAndSingleNodeNetsAnswerNull)
{
    EXPECT_EQ(net().GetNearestWayNode(zVEC3(0.0f)), nullptr);
    EXPECT_EQ(net().GetSecondNearestWayNode(zVEC3(0.0f)), nullptr);
    // With no node to start from there is no route object at all. A net that has nodes but no way
    // between them answers differently: it returns a route holding just the target.
    EXPECT_EQ(net().FindRouteToPosition(zVEC3(0.0f), zVEC3(1.0f)), nullptr);
    Node("ONLY", zVEC3(0.0f));
    // One node is the nearest and leaves no second, even when it stands exactly at the query
    // point.
    EXPECT_EQ(net().GetSecondNearestWayNode(zVEC3(0.0f)), nullptr);
}

TEST_F(zWayNetQueries, FarAwayQueriesNeitherOverflowNorLoseTheNearestNode)
{
    // 3.0e9 lies beyond INT_MAX (2147483647), so an offset to this node has to be clamped before
    // it can be handled as an int.
    zCWayNode* a = Node("A", zVEC3(-3.0e9f, 0.0f, 3.0e9f));
    zCWayNode* b = Node("B", zVEC3(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(net().GetNearestWayNode(zVEC3(0.0f)), b);
    EXPECT_EQ(net().GetNearestWayNode(zVEC3(-1.0e30f, 0.0f, 1.0e30f)), b);   // both beyond the int range: the first wins
    // A is about 1.0e8 away in z and 0 in x. B is clamped in both axes, and the sum of two clamped
    // offsets is near 4.29e9, which would wrap in 32 bits and could then look nearer than A.
    EXPECT_EQ(net().GetNearestWayNode(zVEC3(-3.0e9f, 0.0f, 2.9e9f)), a);
    // The squared distance is 1.0e12, far above the int range, so the cost stops at INT_MAX
    // instead of wrapping to a small or negative number.
    EXPECT_EQ(zCWayEdge::ComputeCost(zVEC3(0.0f), zVEC3(1.0e6f, 0.0f, 0.0f)), INT_MAX);
}

// The nearest node as the node list's scan defines it: the least
// |trunc dz| + |trunc dx| (each clamped to the int range, NaN as 0), ties to
// the front.
zCWayNode* NearestByDefinition(zCWayNet& net, const zVEC3& p)
{
    // The comparison v == v fails for NaN alone, which then counts as 0. Clamping comes before the
    // cast because converting a double that the integer type cannot hold is undefined.
    const auto trunc = [](float v) -> int64_t {
        return v == v ? int64_t(std::clamp(std::trunc(double(v)), double(INT_MIN), double(INT_MAX))) : 0;
    };
    zCWayNode* best = nullptr;
    int64_t bestDist = INT64_MAX;
    for (zCWayNode* n = net.GetFirstWayNode(); n; n = n->next) {
        const zVEC3& q = n->GetPosition();
        // The sum is kept in 64 bits: two offsets clamped to INT_MIN give 2 x 2147483648 =
        // 4294967296, too much for an int.
        const int64_t d = std::llabs(trunc(q.z - p.z)) + std::llabs(trunc(q.x - p.x));
        // The strict comparison keeps the node nearest the front among equals; with <= the last
        // one in the list would win and the tie checks would turn round.
        if (d < bestDist) {
            bestDist = d;
            best = n;
        }
    }
    return best;
}

// Large nets answer from their grid and name index; the answers stay those
// of the scan: clustered and coinciding nodes (ties), a node not a number,
// nodes far out, and queries inside, around, far off and not numbers.
TEST_F(zWayNetQueries, LargeNetsAnswerNearestAndNamedNodesAsTheScanDoes)
{
    // The fixed seed makes the random sequence repeat from run to run, so a failing query can be
    // reproduced.
    std::minstd_rand random(3);
    // The remainder gives 0..20000, shifted to -10000..10000 and scaled. With a range of 3000 the
    // coordinates run from -3000 to 3000 in steps of 0.3, so truncation has fractions to work on.
    const auto coord = [&](float range) { return float(int(random() % 20001) - 10000) * range / 10000.0f; };
    for (int i = 0; i < 400; ++i) {
        zVEC3 at(coord(3000.0f), 0.0f, coord(3000.0f));
        // Each fifth node, 80 in total, lands on x 0, 40 or 80 at z 40. Only their heights differ,
        // which the distance ignores, so these nodes tie and list order has to decide.
        if (i % 5 == 0)
            at = zVEC3(float(i % 3) * 40.0f, float(i), 40.0f);   // many nodes on a few spots
        if (i % 97 == 0)
            at.x += 0.5f;                                        // inside the same truncated unit
        Node("N" + std::to_string(i), at);
    }
    // Ten by ten nodes, 600 apart, from 4000 to 9400 in both axes. This lies outside the random
    // cluster, whose coordinates end at 3000.
    for (int i = 0; i < 100; ++i)                                // a lattice: equal distances across cells
        Node("L" + std::to_string(i), zVEC3(4000.0f + float(i % 10) * 600.0f, 0.0f, 4000.0f + float(i / 10) * 600.0f));
    Node("FAR", zVEC3(5.0e8f, 0.0f, -5.0e8f));
    // Its x offset is NaN and counts as 0, so its distance is the z offset alone: a query at z
    // 2000 is at distance 0 whatever its x. A lookup that sorts nodes by x must still consider it
    // for queries far away in x.
    zCWayNode* notANumber = new zCWayNode;                       // no vob could stand there
    notANumber->position = zVEC3(std::nanf(""), 0.0f, 2000.0f);
    net().AddWayNode(notANumber);
    Node("n7", zVEC3(1.0f, 2.0f, 3.0f));                       // a second N7, nearer the front

    // These fixed points cover the crowded spots, places far outside the nodes, offsets beyond the
    // int range and a NaN x. For that last one the x offsets count as 0 and z alone decides.
    std::vector<zVEC3> queries = { zVEC3(0.0f), zVEC3(40.0f, 0.0f, 40.0f), zVEC3(80.4f, 9.0f, 40.9f),
                                   zVEC3(1.0e6f, 0.0f, 1.0e6f), zVEC3(-2.0e7f, 0.0f, 3.0f),
                                   zVEC3(1.0e30f, 0.0f, -1.0e30f), zVEC3(std::nanf(""), 0.0f, 10.0f),
                                   zVEC3(4.0e8f, 0.0f, -4.0e8f) };
    for (int i = 0; i < 300; ++i)
        queries.push_back(zVEC3(coord(4000.0f), 0.0f, coord(4000.0f)));
    // The points lie in the middle of lattice squares: (4300, 4300) is 300 + 300 = 600 from each
    // of the four nodes around it. The last row and column reach 9700, past the edge of the
    // lattice.
    for (int i = 0; i < 100; ++i)
        queries.push_back(zVEC3(4300.0f + float(i % 10) * 600.0f, 0.0f, 4300.0f + float(i / 10) * 600.0f));
    for (int pass = 0; pass < 2; ++pass)                         // the first queries scan, later ones use the grid
        for (const zVEC3& q : queries)
            ASSERT_EQ(net().GetNearestWayNode(q), NearestByDefinition(net(), q)) << q.x << " " << q.z;

    // A node added, one deleted: the next answers see them.
    zCWayNode* added = Node("ADDED", zVEC3(-2999.0f, 0.0f, 2999.0f));
    // ADDED is 1 + 1 = 2 from the query. Asking twice checks the first answer after the edit as
    // well as a repeated one, so neither may come from data gathered before the node was added.
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(net().GetNearestWayNode(zVEC3(-3000.0f, 0.0f, 3000.0f)), added);
    // The pointer is not used again after this. The expected node is worked out afresh by the
    // scan, which no longer meets the deleted one.
    net().DeleteWayNode(added);
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(net().GetNearestWayNode(zVEC3(-3000.0f, 0.0f, 3000.0f)),
                  NearestByDefinition(net(), zVEC3(-3000.0f, 0.0f, 3000.0f)));

    // Names: the front one of two, any case; a vob or a node renamed
    // between queries is found by its new name only.
    for (int pass = 0; pass < 3; ++pass) {
        // The texts are made anew in each pass because the lookup upper-cases its argument in
        // place. N400 is a near miss: the loop above stopped at N399.
        zTEXT twin("N7"), lower("n123"), none("N400");
        EXPECT_EQ(net().FindWayNodeByName(twin), net().FindWayNodeAtPosition(zVEC3(1.0f, 2.0f, 3.0f)));
        EXPECT_EQ(net().FindWayNodeByName(lower)->GetName(), "N123");
        EXPECT_EQ(net().FindWayNodeByName(none), nullptr);
    }
    // The lookup writes to the text it is given, so the lambda supplies a local variable for it
    // rather than a temporary.
    zCWayNode* renamed = [&] { zTEXT n("N5"); return net().FindWayNodeByName(n); }();
    // Only the vob is renamed, without telling the net. The name index already answered lookups
    // above, so it has to notice a changed vob name by itself.
    renamed->GetVob()->SetName("ELSEWHERE");
    for (int pass = 0; pass < 2; ++pass) {
        zTEXT oldName("N5"), newName("elsewhere");
        EXPECT_EQ(net().FindWayNodeByName(oldName), nullptr);
        EXPECT_EQ(net().FindWayNodeByName(newName), renamed);
    }
    // Until it is named, this node must not turn up under LOOSE. The two failed lookups come
    // before SetName so that a remembered miss would show when the name is set afterwards.
    zCWayNode* loose = new zCWayNode;                            // no vob: the node's own name
    net().AddWayNode(loose);
    for (int pass = 0; pass < 2; ++pass) {
        zTEXT name("LOOSE");
        EXPECT_EQ(net().FindWayNodeByName(name), nullptr);
    }
    loose->SetName("LOOSE");
    zTEXT name("loose");
    EXPECT_EQ(net().FindWayNodeByName(name), loose);
}

TEST_F(zWayNetQueries, FindsByExactPositionNameAndVob)
{
    zCWayNode* node = Node("Tower_1", zVEC3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(net().FindWayNodeAtPosition(zVEC3(1.0f, 2.0f, 3.0f)), node);
    // Positions are compared exactly: 0.001 off in z is already a different place, with no
    // rounding or nearest match.
    EXPECT_EQ(net().FindWayNodeAtPosition(zVEC3(1.0f, 2.0f, 3.001f)), nullptr);
    EXPECT_EQ(net().FindWayNodeByVob(node->GetVob()), node);

    zTEXT name("tower_1");
    EXPECT_EQ(net().FindWayNodeByName(name), node);
    EXPECT_EQ(name, "TOWER_1");                                  // the caller's text, upper-cased

    node->GetVob()->SetName("RENAMED");                          // the node follows its vob
    zTEXT renamed("renamed");
    EXPECT_EQ(net().FindWayNodeByName(renamed), node);
    // After the lookup the node's own name field holds the vob's new name. SetName goes the other
    // way and passes the node's name on to the vob, so the two agree in both directions.
    EXPECT_EQ(node->name, "RENAMED");
    node->SetName("BACK");
    EXPECT_EQ(node->GetVob()->GetName(), "BACK");
}

// SWIM and DOOR share IN's position, so their flags alone keep them out. JUMP shows that J and F
// do not exclude a node.
TEST_F(zWayNetQueries, RangeQueryLeavesOutSAndDNodesAndIncludesItsBounds)
{
    Node("IN", zVEC3(100.0f, 0.0f, 0.0f));                       // approximate distance 93.75
    Node("SWIM", zVEC3(100.0f, 0.0f, 0.0f), zWAYNODE_FLAG_S);
    Node("DOOR", zVEC3(100.0f, 0.0f, 0.0f), zWAYNODE_FLAG_D);
    Node("JUMP", zVEC3(0.0f, 0.0f, 100.0f), zWAYNODE_FLAG_J | zWAYNODE_FLAG_F);
    Node("FAR", zVEC3(1000.0f, 0.0f, 0.0f));
    Node("NEAR", zVEC3(1.0f, 0.0f, 0.0f));

    zCLinkList<zVEC3> found;
    // Lower and upper bound are both 93.75, the approximate distance of IN and JUMP, so a match
    // needs both ends to be inclusive. NEAR falls below the range and FAR above it.
    net().CollectWayNodePositionsInRange(found, zVEC3(0.0f), 93.75f, 93.75f);
    ASSERT_EQ(found.GetNumInList(), 2);
    // Each put at the front: the node list's last match comes first.
    EXPECT_EQ(found.Get(0), zVEC3(100.0f, 0.0f, 0.0f));
    EXPECT_EQ(found.Get(1), zVEC3(0.0f, 0.0f, 100.0f));
}

// Unlike the nearest-node distance, the cost includes height: from B to C it is 3 x 3 in y plus 4
// x 4 in z, which gives 25.
TEST_F(zWayNetQueries, AWayCostsTheTruncatedSquaredDistance)
{
    zCWayNode* a = Node("A", zVEC3(0.0f, 0.0f, 0.0f));
    zCWayNode* b = Node("B", zVEC3(1.5f, 0.0f, 0.0f));
    zCWayNode* c = Node("C", zVEC3(1.5f, 3.0f, 4.0f));
    net().ConnectWayNodes(a, b);
    net().ConnectWayNodes(b, c);
    EXPECT_EQ(a->GetWayTo(b)->cost, 2);                          // 2.25
    EXPECT_EQ(b->GetWayTo(c)->cost, 25);
}

// ----------------------------------------------------------------------------
//  Editing
// ----------------------------------------------------------------------------
using zWayNetEditing = zWayNetTest;

TEST_F(zWayNetEditing, FlagTextsListTheLettersInTheirOrder)
{
    // No flags give an empty text, without a space or brackets. Otherwise the text starts with a
    // space and the letters keep the order J, C, S, D, F however the flags were combined.
    const struct { int flags; const char* text; } cases[] = {
        {0, ""},
        {12, " [SD]"},
        {zWAYNODE_FLAG_J | zWAYNODE_FLAG_F, " [JF]"},
        {31, " [JCSDF]"},
    };
    for (const auto& c : cases) {
        zCWayNode node;
        node.SetFlag(c.flags);
        EXPECT_EQ(node.GetFlagText(), c.text) << c.flags;
        zCWayNode back;
        // The node starts with C set so that parsing has something to clear. In the case of 0 the
        // text is empty and C must go, which shows that parsing replaces the flags rather than
        // adding to them.
        back.SetFlag(zWAYNODE_FLAG_C);
        back.ParseFlagText(node.GetFlagText());
        EXPECT_EQ(back.GetFlags(), c.flags);
    }
    zCWayNode node;
    node.ParseFlagText("xDxxS");                                 // letters anywhere
    EXPECT_EQ(node.GetFlags(), 12);
    // HasFlag asks for at least one of the given flags, not for the whole set: the node has S but
    // not J and still answers true.
    EXPECT_TRUE(node.HasFlag(zWAYNODE_FLAG_S | zWAYNODE_FLAG_J));
    EXPECT_FALSE(node.HasFlag(zWAYNODE_FLAG_J | zWAYNODE_FLAG_F));
}

TEST_F(zWayNetEditing, APairIsConnectedOnceAndNeverToItself)
{
    zCWayNode* a = Node("A", zVEC3(0.0f));
    zCWayNode* b = Node("B", zVEC3(10.0f, 0.0f, 0.0f));
    net().ConnectWayNodes(a, b);
    // The repeat, the reversed pair and the node with itself are all ignored, so the counts below
    // stay at 1.
    net().ConnectWayNodes(a, b);
    net().ConnectWayNodes(b, a);
    net().ConnectWayNodes(a, a);
    EXPECT_EQ(net().GetNumWays(), 1);
    EXPECT_EQ(a->GetNumWays(), 1);
    EXPECT_EQ(b->GetNumWays(), 1);
    // Both ends hold the same way object. A change to its cost is therefore seen from either side,
    // and removing it has to clear both nodes' lists.
    EXPECT_EQ(a->GetWayTo(b), b->GetWayTo(a));

    // The ends are given in the opposite order to the connection; a way has no direction, so it is
    // still found.
    net().DisconnectWayNodes(b, a);
    EXPECT_EQ(net().GetNumWays(), 0);
    EXPECT_EQ(a->GetNumWays(), 0);
    EXPECT_EQ(b->GetNumWays(), 0);
    net().DisconnectWayNodes(a, b);                              // nothing left to take out

    // Connecting adds nodes that were not in the net yet, at the front.
    zCWayNode* loose = new zCWayNode;
    loose->position = zVEC3(5.0f, 0.0f, 0.0f);
    net().ConnectWayNodes(a, loose);
    EXPECT_EQ(net().GetFirstWayNode(), loose);
    EXPECT_EQ(net().GetNumWayNodes(), 3);
}

TEST_F(zWayNetEditing, DeletingANodeTakesItsWaysFromBothEndsAndItsVobFromTheWorld)
{
    zCWayNode* a = Node("A", zVEC3(0.0f));
    zCWayNode* b = Node("B", zVEC3(10.0f, 0.0f, 0.0f));
    zCWayNode* c = Node("C", zVEC3(20.0f, 0.0f, 0.0f));
    net().ConnectWayNodes(a, b);
    net().ConnectWayNodes(b, c);
    net().ConnectWayNodes(a, c);

    // Of the triangle's three ways, a-b and b-c end at the deleted node, which leaves a-c. A way
    // left behind in a or c would refer to a node that is no longer in the net.
    net().DeleteWayNode(b);
    EXPECT_EQ(net().GetNumWayNodes(), 2);
    EXPECT_FALSE(net().IsInNet(b));
    EXPECT_EQ(net().GetNumWays(), 1);
    EXPECT_EQ(a->GetNumWays(), 1);
    EXPECT_EQ(c->GetNumWays(), 1);
    EXPECT_EQ(world.FindVobByName("B"), nullptr);
    EXPECT_EQ(world.CountVobs(), 2);

    // This node is a local variable, so the net must leave it alone: deleting a node it does not
    // hold would free stack memory.
    zCWayNode outside;
    net().DeleteWayNode(&outside);                               // not in the net: nothing
    EXPECT_EQ(net().GetNumWayNodes(), 2);
}

TEST_F(zWayNetEditing, DeletingANodeWhileItWaitsInTheOpenListLeavesTheNextSearchSound)
{
    zCWayNode* a = Node("A", zVEC3(0.0f));
    zCWayNode* b = Node("B", zVEC3(10.0f, 0.0f, 0.0f));
    zCWayNode* c = Node("C", zVEC3(0.0f, 0.0f, 10.0f));
    net().ConnectWayNodes(a, b);
    net().ConnectWayNodes(a, c);
    zCWayRoute route;
    // The search ends once b is reached. Both ways cost 100, and c was put into the open list but
    // not taken out again, which is the state this test needs.
    ASSERT_EQ(net().FindRoute(a, b, &route), 1);                 // c is still waiting
    ASSERT_EQ(c->inOpenList, 1);
    net().DeleteWayNode(c);
    // The open list is an array read from openHead on, so the entries still waiting are its size
    // less the head index. Had c stayed there, a later search could touch a node that is gone.
    EXPECT_EQ(net().openList.GetNumInArray() - net().openHead, 0);
    zCWayRoute again;
    EXPECT_EQ(net().FindRoute(b, a, &again), 1);
    EXPECT_EQ(again.GetNumPoints(), 2);
}

TEST_F(zWayNetEditing, UnusedWaypointVobsGoOthersStay)
{
    zCWayNode* kept = Node("KEPT", zVEC3(0.0f));
    Waypoint("LOOSE", zVEC3(5.0f, 0.0f, 0.0f));
    zCVob* plain = new zCVob;
    plain->SetName("PLAIN");
    zCVob* nested = Waypoint("NESTED", zVEC3(7.0f, 0.0f, 0.0f));
    world.InsertVob(plain);
    // The waypoint now hangs below a plain vob, so the clean-up must walk the whole vob tree and
    // not stop at the top level.
    world.MoveVobSubtreeTo(nested, plain->vobTreeNode);

    // A waypoint vob goes when no node uses it. PLAIN has no node either, but it is no waypoint
    // vob and stays, even though its child is removed.
    net().RemoveUnusedWaypointVobs();
    EXPECT_EQ(world.FindVobByName("LOOSE"), nullptr);
    EXPECT_EQ(world.FindVobByName("NESTED"), nullptr);
    EXPECT_EQ(world.FindVobByName("KEPT"), kept->GetVob());
    EXPECT_EQ(world.FindVobByName("PLAIN"), plain);
}

// ----------------------------------------------------------------------------
//  Routes
// ----------------------------------------------------------------------------
using zWayNetRoutes = zWayNetTest;

TEST_F(zWayNetRoutes, TwoCheapWaysBeatOneDearWay)
{
    zCWayNode* a = Node("A", zVEC3(0.0f, 0.0f, 0.0f));
    zCWayNode* b = Node("B", zVEC3(2.0f, 0.0f, 0.0f));
    zCWayNode* c = Node("C", zVEC3(3.0f, 0.0f, 0.0f));
    net().ConnectWayNodes(a, c);                                 // 9
    net().ConnectWayNodes(a, b);                                 // 4
    net().ConnectWayNodes(b, c);
    // The positions alone would give this way a cost of 1. Raised to 4, it makes the detour 8
    // against 9, so a search that counts steps instead of costs would pick A C.
    b->GetWayTo(c)->cost = 4;                                    // 4 + 4 against 9

    zCWayRoute route;
    ASSERT_EQ(net().FindRoute(a, c, &route), 1);
    EXPECT_EQ(RouteNames(route), "A B C");
}

// Expanding S sets G to 9, A to 10 and X to 2. Expanding X lowers A to 2 + 2 = 4, and expanding A
// lowers G to 4 + 1 = 5. Both drops hit nodes already waiting, whose place in the open list must
// change with the cost.
TEST_F(zWayNetRoutes, ACostThatDropsInTheOpenListGivesTheLeastCostRoute)
{
    // s-g costs 9 and is relaxed first; the way round through x and a costs 5.
    zCWayNode* s = Node("S", zVEC3(0.0f, 0.0f, 0.0f));
    zCWayNode* x = Node("X", zVEC3(1.5f, 0.0f, 0.5f));
    zCWayNode* a = Node("A", zVEC3(3.0f, 0.0f, 1.0f));
    zCWayNode* g = Node("G", zVEC3(3.0f, 0.0f, 0.0f));
    net().ConnectWayNodes(a, g);
    net().ConnectWayNodes(x, a);
    net().ConnectWayNodes(s, a);
    net().ConnectWayNodes(s, g);
    net().ConnectWayNodes(s, x);
    EXPECT_EQ(s->GetWayTo(x)->cost, 2);
    EXPECT_EQ(s->GetWayTo(g)->cost, 9);
    EXPECT_EQ(s->GetWayTo(a)->cost, 10);
    EXPECT_EQ(x->GetWayTo(a)->cost, 2);
    EXPECT_EQ(a->GetWayTo(g)->cost, 1);

    // The searches keep their costs in the nodes themselves. If the first run's values survived,
    // the second would start with G already at 5 and could fail to lead a route there.
    for (int run = 0; run < 2; ++run) {                          // the second search starts from a reset
        zCWayRoute route;
        ASSERT_EQ(net().FindRoute(s, g, &route), 1);
        EXPECT_EQ(RouteNames(route), "S X A G");
        EXPECT_EQ(g->routeCost, 5);
    }
}

TEST_F(zWayNetRoutes, StartEqualsGoalGivesOnePointAndRoutesPutNodesInFront)
{
    zCWayNode* a = Node("A", zVEC3(0.0f), zWAYNODE_FLAG_J);
    zCWayRoute route;
    // The route holds a point before the search. FindRoute adds its nodes in front and does not
    // clear the route, so the result is A followed by (7, 7, 7).
    route.PushFrontPosition(zVEC3(7.0f));
    ASSERT_EQ(net().FindRoute(a, a, &route), 1);
    ASSERT_EQ(route.GetNumPoints(), 2);
    zTWayRoutePoint point;
    route.GetPoint(0, point);
    EXPECT_EQ(point.position, zVEC3(0.0f));
    EXPECT_EQ(point.flags, zWAYNODE_FLAG_J);
    ASSERT_TRUE(route.PeekLast(point));
    EXPECT_EQ(point.position, zVEC3(7.0f));
    EXPECT_EQ(point.flags, 0);

    // A missing start or goal returns 0 and leaves the two points already in the route untouched.
    EXPECT_EQ(net().FindRoute(nullptr, a, &route), 0);
    EXPECT_EQ(net().FindRoute(a, nullptr, &route), 0);
    EXPECT_EQ(route.GetNumPoints(), 2);
}

TEST_F(zWayNetRoutes, ADisconnectedNetGivesTheTargetAloneAndAnUnknownNameAnEmptyRoute)
{
    zCWayNode* a = Node("A", zVEC3(0.0f));
    Node("B", zVEC3(100.0f, 0.0f, 0.0f));
    // The nearest nodes are A for the start and B for the target, with no way between them. The
    // search fails, yet the target itself is still added, so a caller always has somewhere to go.
    // The returned route belongs to the caller, who deletes it.
    zCWayRoute* route = net().FindRouteToPosition(zVEC3(1.0f, 0.0f, 0.0f), zVEC3(99.0f, 5.0f, 0.0f));
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->GetNumPoints(), 1);
    zTWayRoutePoint point;
    route->GetPoint(0, point);
    EXPECT_EQ(point.position, zVEC3(99.0f, 5.0f, 0.0f));
    delete route;

    zTEXT unknown("nowhere");
    route = net().FindRouteToWaypoint(zVEC3(0.0f), unknown);
    ASSERT_NE(route, nullptr);
    EXPECT_TRUE(route->IsEmpty());
    delete route;

    zTEXT known("b");
    // A search by name adds no extra target position, so a failed one leaves the route empty,
    // though not null.
    route = net().FindRouteToWaypoint(zVEC3(0.0f), known);      // known, but no way leads there
    EXPECT_TRUE(route->IsEmpty());
    delete route;

    net().ConnectWayNodes(a, net().GetNearestWayNode(zVEC3(100.0f, 0.0f, 0.0f)));
    route = net().FindRouteToWaypoint(zVEC3(0.0f), known);
    EXPECT_EQ(RouteNames(*route), "A B");
    delete route;
    // Now A and B are joined and the exact target follows them, which makes three points.
    route = net().FindRouteToPosition(zVEC3(1.0f, 0.0f, 0.0f), zVEC3(99.0f, 5.0f, 0.0f));
    EXPECT_EQ(route->GetNumPoints(), 3);
    delete route;
}

// Random nets against a plain priority-queue search: the net's route must
// cost exactly the least cost, and find a route exactly when one exists.
TEST_F(zWayNetRoutes, RoutesOfRandomNetsCostTheLeastPossible)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        ClearNet();
        const int n = 12 + round;
        std::vector<zCWayNode*> nodes;
        std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
        for (int i = 0; i < n; ++i)
            nodes.push_back(Node("N" + std::to_string(i), zVEC3(coord(rng), coord(rng) * 0.1f, coord(rng))));
        std::uniform_int_distribution<int> pick(0, n - 1);
        // Up to 2n ways are drawn. Repeated pairs and a node with itself are ignored by
        // ConnectWayNodes, so some nets stay in pieces and the case without a route gets tested
        // too.
        for (int w = 0; w < n * 2; ++w)
            net().ConnectWayNodes(nodes[size_t(pick(rng))], nodes[size_t(pick(rng))]);

        // Reference search over the same ways.
        const int s = pick(rng), g = pick(rng);
        std::map<const zCWayNode*, long long> best;
        using Entry = std::pair<long long, const zCWayNode*>;
        // std::greater puts the smallest cost on top. The first time a node is taken out its cost
        // is final, so later entries for it are skipped instead of being updated in the queue.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
        queue.push({0, nodes[size_t(s)]});
        while (!queue.empty()) {
            auto [d, node] = queue.top();
            queue.pop();
            if (best.count(node))
                continue;
            best[node] = d;
            // The list's head element carries no data, so the walk begins at its next.
            for (const zCLinkList<zCWayEdge*>* l = node->wayList.next; l; l = l->next)
                queue.push({d + l->GetData()->cost, l->GetData()->GetOtherEnd(node)});
        }

        zCWayRoute route;
        const int found = net().FindRoute(nodes[size_t(s)], nodes[size_t(g)], &route);
        ASSERT_EQ(found, best.count(nodes[size_t(g)]) ? 1 : 0);
        if (!found)
            continue;
        // Costs are compared rather than nodes, because several different routes may share the
        // least cost.
        EXPECT_EQ(RouteCost(route), best[nodes[size_t(g)]]);
        zTWayRoutePoint first;
        route.GetPoint(0, first);
        EXPECT_EQ(first.position, nodes[size_t(s)]->GetPosition());
    }
}

TEST_F(zWayNetRoutes, APassedFirstPointIsSkippedFromEqualDistanceOnButNotBeforeSOrD)
{
    zCVob character;
    // The first point is at x 10 and the second at 20, 10 apart. At 10 the character is exactly 10
    // from the second and the first is dropped; at 9.5 it is 10.5 away and the first stays. At 15
    // it is nearer, but S or D on the second point still keeps the first.
    const struct { float characterX; int secondFlags; int expectedPoints; } cases[] = {
        {10.0f, 0, 1},                                           // as far from the second point as the first
        {11.0f, 0, 1},
        {9.5f, 0, 2},
        {15.0f, zWAYNODE_FLAG_S, 2},
        {15.0f, zWAYNODE_FLAG_D, 2},
        {15.0f, zWAYNODE_FLAG_J, 1},
    };
    for (const auto& c : cases) {
        zCWayRoute route;
        // Points are pushed to the front, so the second point has to go in before the first.
        route.PushFrontPoint(zTWayRoutePoint{zVEC3(20.0f, 0.0f, 0.0f), c.secondFlags});
        route.PushFrontPosition(zVEC3(10.0f, 0.0f, 0.0f));
        character.trafoOSToWS = zMAT4::MakeTranslation(zVEC3(c.characterX, 0.0f, 0.0f));
        route.SkipPassedFirstPoint(&character);
        EXPECT_EQ(route.GetNumPoints(), c.expectedPoints) << c.characterX << " " << c.secondFlags;
    }
    zCWayRoute single;
    single.PushFrontPosition(zVEC3(0.0f));
    // A lone point is kept although the character stands past it; skipping needs a second point to
    // measure against.
    single.SkipPassedFirstPoint(&character);
    EXPECT_EQ(single.GetNumPoints(), 1);

    zTWayRoutePoint point;
    EXPECT_TRUE(single.PopFront(point));
    EXPECT_FALSE(single.PopFront(point));
    EXPECT_FALSE(single.PeekLast(point));
}

// ----------------------------------------------------------------------------
//  Height correction over a compiled world of 2 x 2 rooms (cells of 100,
//  floors at y 0, ceilings at 50): the floor of the room at x 100..200, z
//  0..100 is water, and so is the ceiling of the room at x 0..100, z 100..200.
// ----------------------------------------------------------------------------
class zWayNetHeight : public zWayNetTest {
protected:
    zWayNetHeight()
    {
        zBspGridTree rooms(world.bspTree, zBSP_MODE_INDOOR, 2);
        world.compiled = 1;
        for (int i = 0; i < world.bspTree.numPolys; ++i) {
            zCPolygon* poly = world.bspTree.treePolyList[i];
            zAABB3D box;
            poly->GetBBox3D(box);
            // A box without height is a floor or a ceiling, which rules out the walls. The strict
            // comparisons with 100 below then accept polygons that keep clear of the border
            // between rooms.
            const bool flat = box.mins.y == box.maxs.y;
            const bool waterFloor = flat && box.mins.y == 0.0f && box.mins.x > 100.0f && box.maxs.z < 100.0f;
            const bool waterCeiling = flat && box.mins.y == 50.0f && box.maxs.x < 100.0f && box.mins.z > 100.0f;
            if (waterFloor || waterCeiling) {
                zCMaterial* water = new zCMaterial;
                water->matGroup = zMAT_GROUP_WATER;
                poly->SetMaterial(water);
                // This gives up the reference that came with new; from here on the polygon keeps
                // the material alive.
                water->Release();
            }
        }
    }
};

TEST_F(zWayNetHeight, NodesSettleOnTheFloorOrOnTheWaterAndDAndFNodesStay)
{
    // Every node starts at y 30, so an expected 30 means it was not moved. PLAIN ends at floor 0 +
    // 50, while the S nodes settle on the water surface itself, without that offset.
    const struct { const char* name; zVEC3 at; int flags; float expectedY; } cases[] = {
        {"PLAIN", zVEC3(50.0f, 30.0f, 50.0f), 0, 50.0f},                      // floor + 50
        {"SWIM_DOWN", zVEC3(150.0f, 30.0f, 50.0f), zWAYNODE_FLAG_S, 0.0f},    // the water floor below
        {"SWIM_UP", zVEC3(50.0f, 30.0f, 150.0f), zWAYNODE_FLAG_S, 50.0f},     // the water ceiling above
        {"SWIM_DRY", zVEC3(150.0f, 30.0f, 150.0f), zWAYNODE_FLAG_S, 30.0f},   // no water either way
        {"DOOR", zVEC3(50.0f, 30.0f, 50.0f), zWAYNODE_FLAG_D, 30.0f},
        {"FIXED", zVEC3(50.0f, 30.0f, 50.0f), zWAYNODE_FLAG_F | zWAYNODE_FLAG_S, 30.0f},
    };
    for (const auto& c : cases)
        Node(c.name, c.at, c.flags);
    net().SnapWayNodesToGround();
    for (const auto& c : cases) {
        // PLAIN, DOOR and FIXED start at the same position, so the name is what tells them apart.
        zTEXT name(c.name);
        const zCWayNode* node = net().FindWayNodeByName(name);
        ASSERT_NE(node, nullptr);
        EXPECT_NEAR(node->GetPosition().y, c.expectedY, 1e-3f) << c.name;
        EXPECT_EQ(node->GetPosition().x, c.at.x) << c.name;
        // The vob has to move along with its node; otherwise the two would disagree about where
        // the waypoint stands.
        EXPECT_NEAR(node->GetVob()->GetWorldPosition().y, c.expectedY, 1e-3f) << c.name;
    }
}

} // namespace
