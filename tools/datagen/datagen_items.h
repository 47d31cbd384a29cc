// ============================================================================
//  datagen_items.h - the meshes of the game's items and mobs (datagen_items.cpp)
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zColor.h"

#include <cstdint>
#include <fstream>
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
    bool        textured = true;                    // MATERIAL.TGA mapped on the world axes
};

// The thing's mesh as a 3DS file at PATH; false when it could not be written.
bool WriteMesh(const std::string& path, const zTThing& thing);

// Texture coordinates on the mesh's axes: floors and ceilings take x and z,
// walls their run and the height, one repetition every `repeat` units.
class zCMesh;
void MapTexturesOnAxes(zCMesh* mesh, float repeat);

// A square texture of `side` texels, 24 bits, uncompressed, at PATH from a
// shade function (x, y, r, g, b); false when it could not be written.
template <class Shade>
bool WriteTexture24(const std::string& path, int side, Shade shade)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = uint8_t(side);
    bytes[14] = uint8_t(side);
    bytes[16] = 24;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            uint8_t r, g, b;
            shade(x, y, r, g, b);
            bytes.insert(bytes.end(), {b, g, r});
        }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The item and mob meshes into DATA/meshes, their materials' textures into
// DATA/textures and the placeholder box into
// DATA/meshes/_intern; false when a file could not be written.
bool ItemsAndMobs(const std::string& data);
