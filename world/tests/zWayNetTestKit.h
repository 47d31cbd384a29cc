// ============================================================================
//  zWayNetTestKit.h - a world with a way net, and nodes made from waypoint
//  vobs standing at given places
// ============================================================================
#pragma once

#include "zVobWaypoint.h"
#include "zWayNet.h"
#include "zWorld.h"

#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>

class zWayNetTest : public ::testing::Test {
protected:
    zCWorldTestClasses classes;
    zCTestVisualLoaders loaders;
    zCWorld world;

    zCWayNet& net() { return *world.GetWayNet(); }

    // A waypoint vob of that name at that place, in the world.
    zCVob* Waypoint(const std::string& name, const zVEC3& at)
    {
        zCVob* vob = new zCVobWaypoint;
        vob->SetName(name.c_str());
        vob->trafo = zMAT4::MakeTranslation(at);
        world.InsertVob(vob);
        return vob;
    }

    // A node of the net made from a new waypoint vob.
    zCWayNode* Node(const std::string& name, const zVEC3& at, int flags = 0)
    {
        zCWayNode* node = new zCWayNode;
        node->InitFromVob(Waypoint(name, at));
        node->SetFlag(flags);
        net().AddWayNode(node);
        return node;
    }

    void ClearNet() { world.DeleteVobs(nullptr); }             // a new empty net, no vobs

    // The names of the route's points, blank-separated ("?" for a position
    // no node stands at).
    std::string RouteNames(const zCWayRoute& route)
    {
        std::string names;
        for (int i = 0; i < route.GetNumPoints(); ++i) {
            zTWayRoutePoint point;
            route.GetPoint(i, point);
            zCWayNode* node = net().FindWayNodeAtPosition(point.position);
            names += (i ? " " : "") + (node ? std::string(node->GetName()) : std::string("?"));
        }
        return names;
    }

    // The summed way costs along the route's node points; -1 when two
    // neighbouring points have no way between them.
    long long RouteCost(const zCWayRoute& route)
    {
        long long sum = 0;
        zCWayNode* previous = nullptr;
        for (int i = 0; i < route.GetNumPoints(); ++i) {
            zTWayRoutePoint point;
            route.GetPoint(i, point);
            zCWayNode* node = net().FindWayNodeAtPosition(point.position);
            if (previous) {
                const zCWayEdge* way = previous->GetWayTo(node);
                if (!way)
                    return -1;
                sum += way->cost;
            }
            previous = node;
        }
        return sum;
    }
};
