// ============================================================================
//  datagen_items.h - the meshes of the game's items and mobs (datagen_items.cpp)
// ============================================================================
#pragma once

#include <string>

// The item and mob meshes into DATA/meshes and the placeholder box into
// DATA/meshes/_intern; false when a file could not be written.
bool ItemsAndMobs(const std::string& data);
