// ============================================================================
//  datagen_halls.cpp - the project's own level: the hall and its side room
//
//  Writes into data/worlds the level mesh HALLS.3DS (a hall of 3000 x 3000
//  around the origin, 600 high, with a platform reached by steps and a ramp,
//  four pillars and a doorway to a side room) and the uncompiled world
//  HALLS_SRC.TVX (the level component, four lights, start points, a small
//  way net and the door vob), and the three textures into data/textures.
//  `worldtool compile HALLS_SRC.TVX HALLS.TVX` in data/worlds makes the lit
//  level (tools/gendata.sh runs both). The waypoints' marker mesh goes to
//  data/meshes/WAYPOINT.3DS, the meshes of the game scripts' items and crate
//  beside it.
// ============================================================================
#include "datagen_halls.h"

#include "zLevelMeshTestKit.h"

#include "zConfig.h"
#include "zDisk.h"
#include "zFile3d_Export.h"
#include "zObject.h"
#include "z3d.h"
#include "zVob.h"
#include "zVobLevelCompo.h"
#include "zVobLight.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "zTime.h"

#include "hostPath.h"

#include <cmath>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// A 64 x 64 texture, 24 bits, uncompressed, from a shade function.
template <class Shade>
bool HallTexture(const std::string& path, Shade shade)
{
    const int side = 64;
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
    return WriteBytes(path, bytes);
}

// A cheap repeatable grain from a position.
int Grain(int x, int y)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return int((h >> 24) & 15);
}

bool Textures(const std::string& dir)
{
    // Floor: large flags with dark joints.
    const bool floor = HallTexture(dir + "/HALL_FLOOR.TGA", [](int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) {
        const bool joint = x % 32 == 31 || y % 32 == 31;
        const int v = joint ? 60 : 120 + Grain(x, y) * 3;
        r = uint8_t(v), g = uint8_t(v - 8), b = uint8_t(v - 20);
    });
    // Wall: courses of bricks, every other course shifted by half.
    const bool wall = HallTexture(dir + "/HALL_WALL.TGA", [](int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) {
        const int shift = (y / 16) % 2 ? 16 : 0;
        const bool joint = y % 16 == 15 || (x + shift) % 32 == 31;
        const int v = joint ? 70 : 140 + Grain(x, y) * 2;
        r = uint8_t(v), g = uint8_t(v * 3 / 4), b = uint8_t(v / 2);
    });
    // Stone: a rough grey for pillars, steps and the platform.
    const bool stone = HallTexture(dir + "/HALL_STONE.TGA", [](int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) {
        const int v = 100 + Grain(x / 2, y / 2) * 4 + Grain(x, y);
        r = g = uint8_t(v), b = uint8_t(v + 10);
    });
    return floor && wall && stone;
}

zCMaterial* Material(const char* name, const char* texture)
{
    zCMaterial* mat = zMakeLevelMaterial(name);
    zTEXT tex = texture;
    mat->SetTextureByName(tex);
    return mat;
}

constexpr float kHalf = 1500.0f, kHeight = 600.0f;                  // the hall
constexpr float kDoorHalf = 150.0f, kDoorHeight = 300.0f;           // the doorway in the +x wall
constexpr float kSideFar = 2500.0f, kSideHalf = 500.0f, kSideHeight = 400.0f;   // the side room

// A wall in the plane x = `x` from z0 to z1 and y0 to y1, with the doorway
// cut out, looking along `facing`.
void DoorWall(zCLevelMeshBuilder& b, float x, float z0, float z1, float y1, const zVEC3& facing, zCMaterial* mat)
{
    auto quad = [&](float za, float zb, float ya, float yb) {
        b.Quad(zVEC3(x, ya, za), zVEC3(x, ya, zb), zVEC3(x, yb, zb), zVEC3(x, yb, za), facing, mat);
    };
    quad(z0, -kDoorHalf, 0.0f, y1);
    quad(kDoorHalf, z1, 0.0f, y1);
    quad(-kDoorHalf, kDoorHalf, kDoorHeight, y1);
}

zCMesh* HallMesh()
{
    zCMesh* mesh = new zCMesh;
    zCLevelMeshBuilder b(mesh);
    zCMaterial* floor = Material("HALL_FLOOR", "HALL_FLOOR.TGA");
    zCMaterial* wall = Material("HALL_WALL", "HALL_WALL.TGA");
    zCMaterial* stone = Material("HALL_STONE", "HALL_STONE.TGA");
    const zVEC3 up(0, 1, 0), down(0, -1, 0);

    // The hall: floor, ceiling, three closed walls, the +x wall with the doorway.
    b.Ground(-kHalf, -kHalf, 2 * kHalf, 6, 0.0f, floor);
    for (int i = 0; i < 6; i++)
        for (int j = 0; j < 6; j++) {
            const float x = -kHalf + 500.0f * float(i), z = -kHalf + 500.0f * float(j);
            b.Quad(zVEC3(x, kHeight, z), zVEC3(x + 500, kHeight, z), zVEC3(x + 500, kHeight, z + 500),
                   zVEC3(x, kHeight, z + 500), down, stone);
        }
    auto wallQuad = [&](const zVEC3& a, const zVEC3& c, const zVEC3& facing) {
        // a and c are opposite corners of a vertical rectangle
        if (a.x == c.x)
            b.Quad(a, zVEC3(a.x, a.y, c.z), c, zVEC3(a.x, c.y, a.z), facing, wall);
        else
            b.Quad(a, zVEC3(c.x, a.y, a.z), c, zVEC3(a.x, c.y, a.z), facing, wall);
    };
    wallQuad(zVEC3(-kHalf, 0, -kHalf), zVEC3(-kHalf, kHeight, kHalf), zVEC3(1, 0, 0));
    wallQuad(zVEC3(-kHalf, 0, -kHalf), zVEC3(kHalf, kHeight, -kHalf), zVEC3(0, 0, 1));
    wallQuad(zVEC3(-kHalf, 0, kHalf), zVEC3(kHalf, kHeight, kHalf), zVEC3(0, 0, -1));
    DoorWall(b, kHalf, -kHalf, kHalf, kHeight, zVEC3(-1, 0, 0), wall);

    // The side room beyond the doorway, its -x wall open at the doorway.
    b.Ground(kHalf, -kSideHalf, kSideFar - kHalf, 2, 0.0f, floor);
    b.Quad(zVEC3(kHalf, kSideHeight, -kSideHalf), zVEC3(kSideFar, kSideHeight, -kSideHalf),
           zVEC3(kSideFar, kSideHeight, kSideHalf), zVEC3(kHalf, kSideHeight, kSideHalf), down, stone);
    wallQuad(zVEC3(kSideFar, 0, -kSideHalf), zVEC3(kSideFar, kSideHeight, kSideHalf), zVEC3(-1, 0, 0));
    wallQuad(zVEC3(kHalf, 0, -kSideHalf), zVEC3(kSideFar, kSideHeight, -kSideHalf), zVEC3(0, 0, 1));
    wallQuad(zVEC3(kHalf, 0, kSideHalf), zVEC3(kSideFar, kSideHeight, kSideHalf), zVEC3(0, 0, -1));
    DoorWall(b, kHalf, -kSideHalf, kSideHalf, kSideHeight, zVEC3(1, 0, 0), wall);

    // The platform in the -x, -z corner: 150 high, reached by five 30-unit
    // steps from +x and by a ramp from +z.
    const float px0 = -1300.0f, px1 = -700.0f, pz0 = -1300.0f, pz1 = -700.0f, ph = 150.0f;
    b.Block(zVEC3(px0, 0, pz0), zVEC3(px1, ph, pz1), stone);
    for (int s = 0; s < 5; s++) {
        const float top = 30.0f * float(s + 1), x0 = px1, x1 = px1 + 40.0f * float(5 - s);
        b.Block(zVEC3(x0, 0, pz0 + 150.0f), zVEC3(x1, top, pz1 - 150.0f), stone);
    }
    const float rz1 = pz1 + 600.0f;                                  // the ramp runs from z = pz1 to rz1
    b.Quad(zVEC3(px0 + 150, ph, pz1), zVEC3(px1 - 150, ph, pz1), zVEC3(px1 - 150, 0, rz1), zVEC3(px0 + 150, 0, rz1),
           up, stone);
    b.Tri(zVEC3(px0 + 150, ph, pz1), zVEC3(px0 + 150, 0, rz1), zVEC3(px0 + 150, 0, pz1), zVEC3(-1, 0, 0), stone);
    b.Tri(zVEC3(px1 - 150, ph, pz1), zVEC3(px1 - 150, 0, rz1), zVEC3(px1 - 150, 0, pz1), zVEC3(1, 0, 0), stone);

    // Four pillars.
    for (float x : {-600.0f, 600.0f})
        for (float z : {-600.0f, 600.0f})
            b.Block(zVEC3(x - 50, 0, z - 50), zVEC3(x + 50, kHeight, z + 50), stone);

    floor->Release();
    wall->Release();
    stone->Release();
    return mesh;
}

zCVobLight* Light(zCWorld& world, const char* name, const zVEC3& at, float range, zTRGBA color)
{
    zCVobLight* light = new zCVobLight;
    light->SetName(name);
    light->lightData.color = color;
    world.InsertVob(light);
    light->SetWorldPosition(at);
    light->SetLightRange(range, false);
    return light;
}

zCVob* Waypoint(zCWorld& world, const char* name, const zVEC3& at)
{
    zCVob* vob = new zCVobWaypoint;
    vob->SetName(name);
    vob->SetVisual(static_cast<zCVisual*>(nullptr));            // no marker mesh in the level
    world.InsertVob(vob);
    vob->SetWorldPosition(at);
    zCWayNode* node = new zCWayNode;
    node->InitFromVob(vob);
    world.GetWayNet()->AddWayNode(node);
    return vob;
}

void Connect(zCWorld& world, const char* a, const char* b)
{
    zTEXT na = a, nb = b;
    zCWayNet* net = world.GetWayNet();
    net->ConnectWayNodes(net->FindWayNodeByName(na), net->FindWayNodeByName(nb));
}

// The meshes of the items the debug keys hand out and of the crate: a few
// blocks each, in one coloured material, standing on y = 0.
struct zTItemPart {
    zVEC3 lo, hi;
};
struct zTItemMesh {
    const char* file;
    const char* material;
    zTRGBA      color;
    std::vector<zTItemPart> parts;
};

bool ItemMeshes(const std::string& dir)
{
    const zTItemMesh items[] = {
        {"IT_BLADE_SHORT.3DS", "IT_STEEL", {180, 185, 195, 255}, {{{-2, 0, -1}, {2, 20, 1}}, {{-8, 20, -2}, {8, 23, 2}}, {{-3, 23, -1}, {3, 90, 1}}}},
        {"IT_BLADE_LONG.3DS", "IT_STEEL", {180, 185, 195, 255}, {{{-2, 0, -1}, {2, 30, 1}}, {{-10, 30, -2}, {10, 33, 2}}, {{-3, 33, -1}, {3, 130, 1}}}},
        {"IT_CLUB.3DS", "IT_WOOD", {120, 80, 40, 255}, {{{-2, 0, -2}, {2, 40, 2}}, {{-5, 40, -5}, {5, 70, 5}}}},
        {"IT_ARROW.3DS", "IT_WOOD", {150, 110, 60, 255}, {{{-0.5f, 0, -0.5f}, {0.5f, 70, 0.5f}}, {{-2, 70, -0.5f}, {2, 75, 0.5f}}}},
        {"IT_ARMOUR.3DS", "IT_LEATHER", {110, 70, 40, 255}, {{{-20, 0, -8}, {20, 50, 8}}, {{-28, 40, -8}, {28, 50, 8}}}},
        {"IT_HELMET.3DS", "IT_STEEL", {150, 150, 160, 255}, {{{-12, 0, -12}, {12, 14, 12}}, {{-14, 0, -14}, {14, 3, 14}}}},
        {"IT_NUGGET.3DS", "IT_ORE", {90, 100, 140, 255}, {{{-4, 0, -3}, {4, 5, 3}}, {{-2, 5, -2}, {3, 7, 2}}}},
        {"IT_APPLE.3DS", "IT_APPLE", {190, 40, 30, 255}, {{{-4, 0, -4}, {4, 8, 4}}, {{-0.5f, 8, -0.5f}, {0.5f, 10, 0.5f}}}},
        {"IT_LOAF.3DS", "IT_BREAD", {200, 150, 80, 255}, {{{-12, 0, -6}, {12, 8, 6}}, {{-10, 8, -5}, {10, 11, 5}}}},
        {"IT_KEY.3DS", "IT_BRASS", {200, 170, 60, 255}, {{{-3, 0, -0.5f}, {3, 6, 0.5f}}, {{-0.5f, 6, -0.5f}, {0.5f, 16, 0.5f}}, {{0.5f, 12, -0.5f}, {3, 14, 0.5f}}}},
        {"MOB_CRATE.3DS", "MOB_CRATE", {140, 100, 55, 255}, {{{-40, 0, -40}, {40, 80, 40}}}},
    };
    for (const zTItemMesh& item : items) {
        zCMesh* mesh = new zCMesh;
        zCMaterial* mat = zMakeLevelMaterial(item.material);
        mat->color = item.color;
        for (const zTItemPart& part : item.parts)
            zCLevelMeshBuilder(mesh).Block(part.lo, part.hi, mat);
        mat->Release();
        std::vector<uint8_t> image;
        const bool written = zBuild3dsImage(mesh, image) && WriteBytes(dir + "/" + item.file, image);
        mesh->Release();
        if (!written)
            return false;
    }
    return true;
}

} // namespace

bool HallsLevel(const std::string& data)
{
    if (!Textures(data + "/textures") || !ItemMeshes(data + "/meshes"))
        return false;
    const std::string worlds = data + "/worlds";
    zCMesh* mesh = HallMesh();
    std::vector<uint8_t> image;
    const bool meshWritten = zBuild3dsImage(mesh, image) && WriteBytes(worlds + "/HALLS.3DS", image);
    if (!meshWritten) {
        mesh->Release();
        return false;
    }

    // The marker the editor shows at a waypoint: a small arrow along +z.
    zCMesh* marker = new zCMesh;
    zCMaterial* markerMat = Material("WAYPOINT_MARK", "");
    zCLevelMeshBuilder m(marker);
    m.Block(zVEC3(-5, 0, -20), zVEC3(5, 10, 10), markerMat);
    m.Tri(zVEC3(-15, 10, 10), zVEC3(15, 10, 10), zVEC3(0, 10, 30), zVEC3(0, 1, 0), markerMat);
    m.Tri(zVEC3(-15, 10, 10), zVEC3(15, 10, 10), zVEC3(0, 10, 30), zVEC3(0, -1, 0), markerMat);
    markerMat->Release();
    std::vector<uint8_t> markerImage;
    const bool markerWritten = zBuild3dsImage(marker, markerImage) && WriteBytes(data + "/meshes/WAYPOINT.3DS", markerImage);
    marker->Release();
    if (!markerWritten) {
        mesh->Release();
        return false;
    }

    // The world is saved through the file layer, rooted at the level's folder.
    const std::string here = std::filesystem::current_path().string();
    if (chdir(worlds.c_str()) != 0) {
        mesh->Release();
        return false;
    }
    zconfig.InitDefault(std::filesystem::current_path().string().c_str());
    int saved = 0;
    {
        zCClassRegistration foundation(zGetFoundationClassList());
        zCClassRegistration render(zGetRenderClassList());
        zCClassRegistration worldClasses(zGetWorldClassList());
        zCWorld world;
        mesh->SetMeshName("HALLS.3DS");
        zCVob* compo = new zCVobLevelCompo;
        compo->SetName("HALLS");
        compo->SetVisual(mesh);
        world.InsertVob(compo);

        Light(world, "LIGHT_HALL_WEST", zVEC3(-700, 350, 200), 5000.0f, zTRGBA{255, 240, 220, 255});
        Light(world, "LIGHT_HALL_EAST", zVEC3(700, 350, 800), 5000.0f, zTRGBA{255, 240, 220, 255});
        Light(world, "LIGHT_PLATFORM", zVEC3(-1000, 400, -1000), 3000.0f, zTRGBA{90, 140, 255, 255});
        Light(world, "LIGHT_SIDEROOM", zVEC3(2000, 300, 0), 2500.0f, zTRGBA{255, 255, 255, 255});

        zCVob* group = new zCVob;
        group->SetName("HALL_MIDDLE");
        world.InsertVob(group);
        zCVob* inner = new zCVob;
        inner->SetName("HALL_MIDDLE_MARK");
        world.InsertVobUnderVob(inner, group);
        zCVob* player = new zCVobStartpoint;
        player->SetName("START_PLAYER");
        world.InsertVobUnderVob(player, inner);
        player->SetWorldPosition(zVEC3(0, 0, 300));
        // Inserted after the group, so the walk meets it first and the
        // nested START_PLAYER last: the player's.
        zCVob* start = new zCVobStartpoint;
        start->SetName("START_HALL");
        world.InsertVob(start);
        start->SetWorldPosition(zVEC3(0, 0, -800));

        Waypoint(world, "OC1", zVEC3(0, 0, 0));
        Waypoint(world, "OC2", zVEC3(0, 0, 1000));
        Waypoint(world, "OW_FT", zVEC3(-1000, 150, -1000));
        Waypoint(world, "OW_FW7", zVEC3(1000, 0, 0));
        Waypoint(world, "NC", zVEC3(2000, 0, 0));
        Connect(world, "OC1", "OC2");
        Connect(world, "OC1", "OW_FW7");
        Connect(world, "OC1", "OW_FT");
        Connect(world, "OW_FW7", "NC");

        zCVob* door = new zCVob;
        door->SetName("DOOR_1");
        world.InsertVob(door);
        door->SetWorldPosition(zVEC3(kHalf, 0, 0));

        // The archive records the day it was written: always the same one.
        struct tm day = {};
        day.tm_year = 2026 - 1900;
        day.tm_mday = 1;
        day.tm_isdst = -1;
        std::mktime(&day);
        zFixLocalTime(&day);
        saved = world.SaveWorldArchive("HALLS_SRC.TVX", zWLD_SAVE_EDITOR_UNCOMPILED, 0, 0);
        world.ClearWorld();
    }
    mesh->Release();
    zconfig.Clear();
    const bool back = chdir(here.c_str()) == 0;
    return saved == 1 && back;
}
