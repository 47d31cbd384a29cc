// ============================================================================
//  datagen_items.cpp - the meshes of the game's weapons, tools, food and
//  mobs beyond the debug keys' twelve, and the placeholder box
//
//  Each thing is a few blocks in one coloured material. Weapons and tools
//  lie along +z with +y up, so that the inventory poses stand them in a
//  page; munition lies along +y like the arrow; mobs stand on y = 0. The placeholder box "vobbox.3ds" goes to
//  data/meshes/_intern, where items and mobs without a mesh find it. Each
//  material but the box's has its own texture (MATERIAL.TGA in
//  data/textures), its colour with a grain: streaks for metal, rings for
//  wood, boards for the crate and the barrel, speckles for the rest.
// ============================================================================
#include "datagen_items.h"

#include "zLevelMeshTestKit.h"

#include "zFile3d_Export.h"
#include "z3d.h"
#include "zMaterial.h"
#include "zPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr float kItemTextureRepeat = 16.0f;         // an item's texture repeats every 16 units

} // namespace

void MapTexturesOnAxes(zCMesh* mesh, float repeat)
{
    for (int i = 0; i < mesh->numPoly; i++) {
        zCPolygon* poly = mesh->polyList[i];
        const zVEC3& n = poly->polyPlane.normal;
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        zVEC3 u(repeat, 0.0f, 0.0f), v(0.0f, 0.0f, repeat);
        if (ax > ay && ax >= az)
            u = zVEC3(0.0f, 0.0f, repeat), v = zVEC3(0.0f, -repeat, 0.0f);
        else if (az > ay && az > ax)
            v = zVEC3(0.0f, -repeat, 0.0f);
        poly->TexApplyMapping(zVEC3(0.0f, 0.0f, 0.0f), u, v, false);
        poly->TexCorrectUV();
    }
}

bool WriteMesh(const std::string& path, const zTThing& thing)
{
    zCMesh* mesh = BuildMesh(thing);
    std::vector<uint8_t> image;
    bool written = zBuild3dsImage(mesh, image);
    mesh->Release();
    if (written) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        written = bool(out);
    }
    return written;
}

zCMesh* BuildMesh(const zTThing& thing)
{
    zCMesh* mesh = new zCMesh;
    zCMaterial* mat = zMakeLevelMaterial(thing.material);
    mat->color = thing.color;
    if (thing.textured) {
        zTEXT texture = zTEXT(thing.material) + ".TGA";
        mat->SetTextureByName(texture);
    }
    for (const zTBlock& block : thing.blocks)
        zCLevelMeshBuilder(mesh).Block(block.lo, block.hi, mat);
    mat->Release();
    if (thing.textured)
        MapTexturesOnAxes(mesh, kItemTextureRepeat);
    return mesh;
}

namespace {

// The look of a material's texture over its colour.
enum class zTGrain { SPECKLE, STREAKS, WOOD, PLANKS };

// A cheap repeatable noise from a position, 0..15.
int Noise(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return int((h >> 24) & 15);
}

// A 32 x 32 texture, 24 bits, uncompressed: the colour shaded by the grain.
bool WriteTexture(const std::string& path, zTRGBA color, zTGrain grain, uint32_t seed)
{
    return WriteTexture24(path, 32, [&](int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) {
        int shade = 0;                                          // in 1/64 of the colour
        switch (grain) {
        case zTGrain::SPECKLE:
            shade = (Noise(x, y, seed) - 8) * 2;
            break;
        case zTGrain::STREAKS:                                  // fine lines along the length
            shade = (Noise(x, 0, seed) - 8) * 2 + (Noise(x, y, seed) - 8) / 2;
            break;
        case zTGrain::WOOD:                                     // rings wavering across the grain
            shade = ((x + Noise(0, y / 4, seed) / 4) % 8 < 2 ? -14 : 0) + (Noise(x, y, seed) - 8) / 2;
            break;
        case zTGrain::PLANKS:                                   // boards with dark gaps
            shade = (y % 8 == 7 ? -30 : 0) + (Noise(x / 4, y / 8, seed) - 8) + (Noise(x, y, seed) - 8) / 2;
            break;
        }
        auto channel = [&](uint8_t c) { return uint8_t(std::clamp(int(c) * (64 + shade) / 64, 0, 255)); };
        r = channel(color.r), g = channel(color.g), b = channel(color.b);
    });
}

bool ItemTextures(const std::string& dir)
{
    const struct {
        const char* material;
        zTRGBA      color;
        zTGrain     grain;
    } textures[] = {
        {"IT_STEEL", {180, 185, 195, 255}, zTGrain::STREAKS}, {"IT_WOOD", {135, 95, 50, 255}, zTGrain::WOOD},
        {"IT_LEATHER", {110, 70, 40, 255}, zTGrain::SPECKLE}, {"IT_ORE", {90, 100, 140, 255}, zTGrain::SPECKLE},
        {"IT_APPLE", {190, 40, 30, 255}, zTGrain::SPECKLE},   {"IT_BREAD", {200, 150, 80, 255}, zTGrain::SPECKLE},
        {"IT_BRASS", {200, 170, 60, 255}, zTGrain::STREAKS},  {"IT_GLASS", {60, 160, 80, 255}, zTGrain::SPECKLE},
        {"IT_CHAR", {40, 35, 30, 255}, zTGrain::SPECKLE},     {"IT_WAX", {230, 225, 200, 255}, zTGrain::SPECKLE},
        {"IT_GOLD", {220, 180, 50, 255}, zTGrain::STREAKS},   {"IT_FLESH", {100, 120, 80, 255}, zTGrain::SPECKLE},
        {"MOB_CRATE", {140, 100, 55, 255}, zTGrain::PLANKS},  {"MOB_BARREL", {120, 85, 45, 255}, zTGrain::PLANKS},
        {"MOB_STONE", {120, 120, 115, 255}, zTGrain::SPECKLE},
    };
    uint32_t seed = 1;
    for (const auto& t : textures)
        if (!WriteTexture(dir + "/" + t.material + ".TGA", t.color, t.grain, seed++))
            return false;
    return true;
}

// A blade along +z: grip from z = 0, guard, then the blade to `length`.
zTThing Blade(const char* file, float grip, float guard, float width, float length)
{
    return {file, "IT_STEEL", {180, 185, 195, 255},
            {{{-1, -1, 0}, {1, 1, grip}},
             {{-guard, -1.5f, grip}, {guard, 1.5f, grip + 3}},
             {{-width, -0.5f, grip + 3}, {width, 0.5f, length}}}};
}

} // namespace

bool ItemsAndMobs(const std::string& data)
{
    const std::string meshes = data + "/meshes";
    const zTThing things[] = {
        Blade("IT_DAGGER.3DS", 10, 5, 1.5f, 40),
        Blade("IT_SHORTSWORD.3DS", 15, 7, 2, 75),
        Blade("IT_LONGSWORD.3DS", 20, 9, 2.5f, 110),
        Blade("IT_GREATSWORD.3DS", 30, 12, 3.5f, 125),
        {"IT_AXE.3DS", "IT_WOOD", {120, 80, 40, 255},
         {{{-1.5f, -1.5f, 0}, {1.5f, 1.5f, 120}}, {{-1, 0, 95}, {1, 25, 120}}}},
        {"IT_SHIELD.3DS", "IT_WOOD", {130, 90, 50, 255},
         {{{-25, -30, -1.5f}, {25, 30, 1.5f}}, {{-4, -4, 1.5f}, {4, 4, 4}}}},
        {"IT_BOW.3DS", "IT_WOOD", {150, 110, 60, 255},
         {{{-1, -2, 0}, {1, 2, 90}}, {{-1, 2, 0}, {1, 6, 8}}, {{-1, 2, 82}, {1, 6, 90}}}},
        {"IT_CROSSBOW.3DS", "IT_WOOD", {110, 75, 40, 255},
         {{{-2, -2, 0}, {2, 2, 60}}, {{-25, -1, 50}, {25, 1, 54}}}},
        // Munition lies along +y as the arrow does: its pose only turns it about z.
        {"IT_BOLT.3DS", "IT_WOOD", {150, 110, 60, 255},
         {{{-0.5f, 0, -0.5f}, {0.5f, 35, 0.5f}}, {{-1.5f, 35, -1.5f}, {1.5f, 39, 1.5f}}}},
        {"IT_POTION.3DS", "IT_GLASS", {60, 160, 80, 255},
         {{{-3, -3, 0}, {3, 3, 8}}, {{-1, -1, 8}, {1, 1, 12}}}},
        {"IT_TORCH.3DS", "IT_WOOD", {110, 70, 35, 255},
         {{{-1.5f, -1.5f, 0}, {1.5f, 1.5f, 45}}, {{-3, -3, 45}, {3, 3, 55}}}},
        {"IT_TORCHBURNED.3DS", "IT_CHAR", {40, 35, 30, 255},
         {{{-1.5f, -1.5f, 0}, {1.5f, 1.5f, 35}}}},
        {"IT_LOCKPICK.3DS", "IT_STEEL", {170, 170, 180, 255},
         {{{-2, -0.5f, 0}, {2, 0.5f, 5}}, {{-0.3f, -0.3f, 5}, {0.3f, 0.3f, 18}}}},
        {"IT_CANDLE.3DS", "IT_WAX", {230, 225, 200, 255},
         {{{-2, 0, -2}, {2, 14, 2}}, {{-0.3f, 14, -0.3f}, {0.3f, 16, 0.3f}}}},
        {"IT_RING.3DS", "IT_GOLD", {220, 180, 50, 255},
         {{{-3, -3, -0.5f}, {3, -2, 0.5f}}, {{-3, 2, -0.5f}, {3, 3, 0.5f}},
          {{-3, -2, -0.5f}, {-2, 2, 0.5f}}, {{2, -2, -0.5f}, {3, 2, 0.5f}}}},
        {"IT_ZOMBIEHEAD.3DS", "IT_FLESH", {100, 120, 80, 255},
         {{{-8, 0, -9}, {8, 18, 9}}, {{-3, 3, 9}, {3, 7, 11}}}},
        {"MOB_BARREL.3DS", "MOB_BARREL", {120, 85, 45, 255},
         {{{-30, 0, -30}, {30, 90, 30}}, {{-33, 10, -33}, {33, 16, 33}}, {{-33, 74, -33}, {33, 80, 33}}}},
        {"MOB_CRATE_BROKEN.3DS", "MOB_CRATE", {140, 100, 55, 255},
         {{{-40, 0, -40}, {40, 6, 40}}, {{-40, 6, -40}, {-34, 30, 40}}, {{20, 6, -10}, {45, 12, 30}}}},
        {"MOB_STONE.3DS", "MOB_STONE", {120, 120, 115, 255},
         {{{-60, 0, -45}, {60, 70, 45}}, {{-40, 70, -30}, {35, 95, 30}}}},
    };
    for (const zTThing& thing : things)
        if (!WriteMesh(meshes + "/" + thing.file, thing))
            return false;
    std::filesystem::create_directories(meshes + "/_intern");
    const zTThing box = {"vobbox.3ds", "VOBBOX", {255, 0, 255, 255}, {{{-10, 0, -10}, {10, 20, 10}}}, false};
    return WriteMesh(meshes + "/_intern/vobbox.3ds", box) && ItemTextures(data + "/textures");
}
