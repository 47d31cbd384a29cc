// ============================================================================
//  zWayNet.h - the way net of a world
//
//  Every world owns one from construction on. The net itself (waypoints,
//  ways, route search and its file forms) comes with the way net code; here
//  it is an empty archivable object that knows its world, so that worlds can
//  create, replace and store it.
// ============================================================================
#pragma once

#include "zObject.h"

class zCWorld;

class zCWayNet : public zCObject {
    zCLASS_DECLARATION(zCWayNet)
public:
                    zCWayNet() = default;                       // for the class registry
    explicit        zCWayNet(zCWorld* world) : world(world) {}

    zCWorld*        world = nullptr;                            // not owned
};
