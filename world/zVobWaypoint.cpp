// ============================================================================
//  zVobWaypoint.cpp - the place-marking vobs
// ============================================================================
#include "zVobWaypoint.h"

// Holds the definitions of the four place-marking classes; the waypoint constructor also sets its
// kind and picks its visual by file name.
zCLASS_DEFINITION(zCVobWaypoint)
zCLASS_DEFINITION(zCVobSpot)
zCLASS_DEFINITION(zCVobStartpoint)
zCLASS_DEFINITION(zCVobMarker)

zCVobWaypoint::zCVobWaypoint()
{
    vobType = zVOB_TYPE_WAYPOINT;
    SetVisual(zTEXT("waypoint.3ds"));
}
