// ============================================================================
//  datagen_items.h - the meshes of the game's items and mobs (datagen_items.cpp)
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zColor.h"

#include <string>
#include <vector>

// A mesh of a few blocks in one coloured material.
struct zTBlock {
    zVEC3 lo, hi;
};
struct zTThing {
    const char* file;
    const char* material;
    zTRGBA      color;
    std::vector<zTBlock> blocks;
};

// The thing's mesh as a 3DS file at PATH; false when it could not be written.
bool WriteMesh(const std::string& path, const zTThing& thing);

// The item and mob meshes into DATA/meshes and the placeholder box into
// DATA/meshes/_intern; false when a file could not be written.
bool ItemsAndMobs(const std::string& data);
