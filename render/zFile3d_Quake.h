// ============================================================================
//  zFile3d_Quake.h - what the Quake BSP importer asks of the world layer
//
//  zCFile3DS::LoadQuakeBSP turns the light entities of a level into static
//  lights when it is given a world. Lights and worlds live in the world
//  layer above this one, which installs the call; until then (and for a null
//  entry) the lights are counted and reported but not made.
// ============================================================================
#pragma once

#include "zAlgebra.h"

class zCWorld;

struct zTQuakeWorldCalls {
    // A new static light at the position (engine space) with the range,
    // inserted into the world.
    void            (*AddStaticLight)(zCWorld* world, const zVEC3& position, float range) = nullptr;
};

extern zTQuakeWorldCalls zquakeWorldCalls;
