// ============================================================================
//  zVobWaypoint.h - vobs that mark places: waypoint, spot, start point, marker
//
//  They add nothing to zCVob but their class and kind code (which game code
//  tests): waypoints build the way net, spots are where characters are placed
//  or sent, start points where the player can start. The waypoint shows the
//  mesh "waypoint.3ds" so that it can be seen in editing views.
// ============================================================================
#pragma once

#include "zVob.h"

class zCVobWaypoint : public zCVob {
    zCLASS_DECLARATION(zCVobWaypoint)
public:
                    zCVobWaypoint();                            // kind 7, visual "waypoint.3ds"
};

class zCVobSpot : public zCVob {
    zCLASS_DECLARATION(zCVobSpot)
public:
                    zCVobSpot() { vobType = zVOB_TYPE_SPOT; }
};

class zCVobStartpoint : public zCVob {
    zCLASS_DECLARATION(zCVobStartpoint)
public:
                    zCVobStartpoint() { vobType = zVOB_TYPE_STARTPOINT; }
};

class zCVobMarker : public zCVob {
    zCLASS_DECLARATION(zCVobMarker)
public:
                    zCVobMarker() { vobType = zVOB_TYPE_MARKER; }
};
