// ============================================================================
//  datagen_halls.h - the project's own level (datagen_halls.cpp)
// ============================================================================
#pragma once

#include <string>

// HALLS.3DS and HALLS_SRC.TVX into DATA/worlds, their textures into
// DATA/textures; false when a file could not be written.
bool HallsLevel(const std::string& data);
