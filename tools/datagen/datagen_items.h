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
class zCMesh;
zCMesh* BuildMesh(const zTThing& thing);            // one reference for the caller

// Texture coordinates on the mesh's axes: floors and ceilings take x and z,
// walls their run and the height, one repetition every `repeat` units.
class zCMesh;
void MapTexturesOnAxes(zCMesh* mesh, float repeat);

// A square texture of `side` texels, 24 bits, uncompressed, at PATH from a
// shade function (x, y, r, g, b); false when it could not be written.
// A picture of width x height texels, 24 bits, uncompressed, rows from the
// bottom (shade's y 0 is the bottom row), at PATH; false when it could not
// be written.
template <class Shade>
bool WritePicture24(const std::string& path, int width, int height, Shade shade)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = uint8_t(width), bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height), bytes[15] = uint8_t(height >> 8);
    bytes[16] = 24;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t r, g, b;
            shade(x, y, r, g, b);
            bytes.insert(bytes.end(), {b, g, r});
        }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

template <class Shade>
bool WriteTexture24(const std::string& path, int side, Shade shade)
{
    return WritePicture24(path, side, side, shade);
}

// The item and mob meshes into DATA/meshes, their materials' textures into
// DATA/textures and the placeholder box into
// DATA/meshes/_intern; false when a file could not be written.
bool ItemsAndMobs(const std::string& data);

// TORCH.QWF into DATA/meshes: the vobs a lit torch carries, its mesh with
// the flickering light and the flame under it (datagen_torch.cpp); false
// when it could not be written.
bool TorchCarrier(const std::string& data);

// The item pages' pictures into DATA/textures/desktop (datagen_inventory.cpp):
// the page's background, markers, arrows and category icons, their
// see-through parts in (0, 255, 255); false when one could not be written.
bool InventoryPictures(const std::string& data);

// The status screen's icons into DATA/textures/desktop and a wheel decal for
// each spell into DATA/textures/decals (datagen_magic.cpp); false when one
// could not be written.
bool StatusPictures(const std::string& data);
bool SpellDecals(const std::string& data);
