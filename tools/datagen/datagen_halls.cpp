// ============================================================================
//  datagen_halls.cpp - the project's own level: the hall and its side room
//
//  Writes into data/worlds the level mesh HALLS.3DS (a hall of 3000 x 3000
//  around the origin, 600 high, with a platform reached by steps and a ramp,
//  four pillars and a doorway to a side room) and the uncompiled world
//  HALLS_SRC.TVX (the level component, four lights, start points, a small
//  way net with the arena's spots, the door vob, and items and mobs ahead of the player's start, and
//  the usable objects: chests, a lever and its gate, a wheel and its arrow
//  generator, a bed, chairs, a bench and a door), and the three textures into data/textures.
//  `worldtool compile HALLS_SRC.TVX HALLS.TVX` in data/worlds makes the lit
//  level (tools/gendata.sh runs both). The waypoints' marker mesh goes to
//  data/meshes/WAYPOINT.3DS, the meshes of the game scripts' items and crate
//  beside it.
// ============================================================================
#include "datagen_halls.h"
#include "datagen_items.h"

#include "zLevelMeshTestKit.h"

#include "oItem.h"
#include "oMob.h"
#include "oMobInter.h"
#include "oNpcRecord.h"

#include "zConfig.h"
#include "zDisk.h"
#include "zModel.h"
#include "zModelVisuals.h"
#include "zMover.h"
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

#include <algorithm>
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
    return WriteTexture24(path, 64, shade);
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
constexpr float kWall = 50.0f;                                      // the doorway's depth
constexpr float kSideNear = kHalf + kWall, kSideFar = 2500.0f;      // the side room
constexpr float kSideHalf = 500.0f, kSideHeight = 400.0f;
// The platform in the -x, -z corner, 150 high, reached by five 30-unit steps
// from +x and by a ramp from +z; the four pillars.
constexpr float kPlatLo = -1300.0f, kPlatHi = -700.0f, kPlatHeight = 150.0f;
constexpr float kStepsLo = -1150.0f, kStepsHi = -850.0f, kStepDepth = 40.0f, kStepRise = 30.0f;
constexpr int   kSteps = 5;
constexpr float kRampLo = -1150.0f, kRampHi = -850.0f, kRampEnd = -100.0f;
constexpr float kPillar = 600.0f, kPillarHalf = 50.0f;

// The level is the closed skin of its empty space: no face lies inside a
// solid or against another face, and faces meeting at an edge share its
// corners. Floors, ceilings and walls are cut along common grid lines: every
// 250 units and at every edge of the pillars, platform, steps, ramp and
// doorway.
std::vector<float> GridLines(std::vector<float> lines)
{
    for (float v = -kHalf; v <= kHalf; v += 250.0f)
        lines.push_back(v);
    for (float v = kSideNear; v < kSideFar; v += 250.0f)
        lines.push_back(v);
    lines.push_back(kSideFar);
    for (float p : {-kPillar, kPillar})
        lines.insert(lines.end(), {p - kPillarHalf, p + kPillarHalf});
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

const std::vector<float>& LinesX()
{
    static const std::vector<float> lines = [] {
        std::vector<float> edges = {kPlatLo, kPlatHi, kRampLo, kRampHi};
        for (int k = 1; k <= kSteps; k++)
            edges.push_back(kPlatHi + kStepDepth * float(k));
        return GridLines(edges);
    }();
    return lines;
}

const std::vector<float>& LinesZ()
{
    static const std::vector<float> lines = GridLines({kPlatLo, kPlatHi, kStepsLo, kStepsHi, kRampEnd, -kDoorHalf, kDoorHalf});
    return lines;
}

// The grid lines from a to b, both ends included.
std::vector<float> Span(const std::vector<float>& lines, float a, float b)
{
    std::vector<float> out = {a};
    for (float v : lines)
        if (v > a && v < b)
            out.push_back(v);
    out.push_back(b);
    return out;
}

bool Inside(float x, float z, float x0, float x1, float z0, float z1) { return x > x0 && x < x1 && z > z0 && z < z1; }

// Is the floor at (x, z) covered by a solid?
bool UnderSolid(float x, float z)
{
    for (float px : {-kPillar, kPillar})
        for (float pz : {-kPillar, kPillar})
            if (Inside(x, z, px - kPillarHalf, px + kPillarHalf, pz - kPillarHalf, pz + kPillarHalf))
                return true;
    return Inside(x, z, kPlatLo, kPlatHi, kPlatLo, kPlatHi) ||
           Inside(x, z, kPlatHi, kPlatHi + kStepDepth * kSteps, kStepsLo, kStepsHi) ||
           Inside(x, z, kRampLo, kRampHi, kPlatHi, kRampEnd);
}

// A level face over the cells of the grid from x0 to x1 and z0 to z1 at
// height y, skipping the cells `skip` says no to.
template <class Skip>
void Level(zCLevelMeshBuilder& b, float x0, float x1, float z0, float z1, float y, const zVEC3& facing, zCMaterial* mat,
           Skip skip)
{
    const std::vector<float> xs = Span(LinesX(), x0, x1), zs = Span(LinesZ(), z0, z1);
    for (size_t i = 0; i + 1 < xs.size(); i++)
        for (size_t j = 0; j + 1 < zs.size(); j++) {
            if (skip((xs[i] + xs[i + 1]) / 2, (zs[j] + zs[j + 1]) / 2))
                continue;
            b.Quad(zVEC3(xs[i], y, zs[j]), zVEC3(xs[i + 1], y, zs[j]), zVEC3(xs[i + 1], y, zs[j + 1]),
                   zVEC3(xs[i], y, zs[j + 1]), facing, mat);
        }
}

void Level(zCLevelMeshBuilder& b, float x0, float x1, float z0, float z1, float y, const zVEC3& facing, zCMaterial* mat)
{
    Level(b, x0, x1, z0, z1, y, facing, mat, [](float, float) { return false; });
}

// A wall in the plane x = `at` (alongX false) or z = `at` from `from` to `to`,
// cut at the grid lines and at the heights `rows`, skipping the cells
// `skip` (given the cell's middle along the wall and its height) says no to.
template <class Skip>
void Wall(zCLevelMeshBuilder& b, bool alongX, float at, float from, float to, const std::vector<float>& rows,
          const zVEC3& facing, zCMaterial* mat, Skip skip)
{
    const std::vector<float> cuts = Span(alongX ? LinesX() : LinesZ(), from, to);
    auto corner = [&](float u, float y) { return alongX ? zVEC3(u, y, at) : zVEC3(at, y, u); };
    for (size_t i = 0; i + 1 < cuts.size(); i++)
        for (size_t r = 0; r + 1 < rows.size(); r++) {
            if (skip((cuts[i] + cuts[i + 1]) / 2, (rows[r] + rows[r + 1]) / 2))
                continue;
            b.Quad(corner(cuts[i], rows[r]), corner(cuts[i + 1], rows[r]), corner(cuts[i + 1], rows[r + 1]),
                   corner(cuts[i], rows[r + 1]), facing, mat);
        }
}

void Wall(zCLevelMeshBuilder& b, bool alongX, float at, float from, float to, const std::vector<float>& rows,
          const zVEC3& facing, zCMaterial* mat)
{
    Wall(b, alongX, at, from, to, rows, facing, mat, [](float, float) { return false; });
}

zCMesh* HallMesh()
{
    zCMesh* mesh = new zCMesh;
    zCLevelMeshBuilder b(mesh);
    zCMaterial* floor = Material("HALL_FLOOR", "HALL_FLOOR.TGA");
    zCMaterial* wall = Material("HALL_WALL", "HALL_WALL.TGA");
    zCMaterial* stone = Material("HALL_STONE", "HALL_STONE.TGA");
    const zVEC3 up(0, 1, 0), down(0, -1, 0), east(1, 0, 0), west(-1, 0, 0), south(0, 0, 1), north(0, 0, -1);
    auto inDoorway = [](float u, float y) { return std::fabs(u) < kDoorHalf && y < kDoorHeight; };

    // The hall: the floor around the solids, the ceiling around the pillars,
    // three closed walls and the +x wall with the doorway.
    Level(b, -kHalf, kHalf, -kHalf, kHalf, 0.0f, up, floor, UnderSolid);
    Level(b, -kHalf, kHalf, -kHalf, kHalf, kHeight, down, stone, [](float x, float z) {
        return std::fabs(std::fabs(x) - kPillar) < kPillarHalf && std::fabs(std::fabs(z) - kPillar) < kPillarHalf;
    });
    const std::vector<float> hallRows = {0.0f, kDoorHeight, kHeight};
    Wall(b, false, -kHalf, -kHalf, kHalf, hallRows, east, wall);
    Wall(b, true, -kHalf, -kHalf, kHalf, hallRows, south, wall);
    Wall(b, true, kHalf, -kHalf, kHalf, hallRows, north, wall);
    Wall(b, false, kHalf, -kHalf, kHalf, hallRows, west, wall, inDoorway);

    // The doorway through the wall: its floor, lintel and sides.
    Level(b, kHalf, kSideNear, -kDoorHalf, kDoorHalf, 0.0f, up, floor);
    Level(b, kHalf, kSideNear, -kDoorHalf, kDoorHalf, kDoorHeight, down, stone);
    Wall(b, true, -kDoorHalf, kHalf, kSideNear, {0.0f, kDoorHeight}, south, wall);
    Wall(b, true, kDoorHalf, kHalf, kSideNear, {0.0f, kDoorHeight}, north, wall);

    // The side room beyond it.
    const std::vector<float> sideRows = {0.0f, kDoorHeight, kSideHeight};
    Level(b, kSideNear, kSideFar, -kSideHalf, kSideHalf, 0.0f, up, floor);
    Level(b, kSideNear, kSideFar, -kSideHalf, kSideHalf, kSideHeight, down, stone);
    Wall(b, false, kSideFar, -kSideHalf, kSideHalf, sideRows, west, wall);
    Wall(b, true, -kSideHalf, kSideNear, kSideFar, sideRows, south, wall);
    Wall(b, true, kSideHalf, kSideNear, kSideFar, sideRows, north, wall);
    Wall(b, false, kSideNear, -kSideHalf, kSideHalf, sideRows, east, wall, inDoorway);

    // The platform: its top and sides, open where the steps and the ramp
    // meet it.
    const std::vector<float> platRows = {0.0f, kPlatHeight};
    Level(b, kPlatLo, kPlatHi, kPlatLo, kPlatHi, kPlatHeight, up, stone);
    Wall(b, false, kPlatLo, kPlatLo, kPlatHi, platRows, west, stone);
    Wall(b, true, kPlatLo, kPlatLo, kPlatHi, platRows, north, stone);
    Wall(b, false, kPlatHi, kPlatLo, kPlatHi, platRows, east, stone,
         [](float z, float) { return z > kStepsLo && z < kStepsHi; });
    Wall(b, true, kPlatHi, kPlatLo, kPlatHi, platRows, south, stone,
         [](float x, float) { return x > kRampLo && x < kRampHi; });

    // The steps: each a tread, its riser and two sides; the highest is level
    // with the platform.
    for (int k = 0; k < kSteps; k++) {
        const float x0 = kPlatHi + kStepDepth * float(k), x1 = x0 + kStepDepth;
        const float top = kPlatHeight - kStepRise * float(k);
        Level(b, x0, x1, kStepsLo, kStepsHi, top, up, stone);
        Wall(b, false, x1, kStepsLo, kStepsHi, {top - kStepRise, top}, east, stone);
        Wall(b, true, kStepsLo, x0, x1, {0.0f, top}, north, stone);
        Wall(b, true, kStepsHi, x0, x1, {0.0f, top}, south, stone);
    }

    // The ramp down from the platform's edge to the floor: its slope, and
    // each side a fan from the top corner over the floor's grid points.
    const std::vector<float> rampX = Span(LinesX(), kRampLo, kRampHi), rampZ = Span(LinesZ(), kPlatHi, kRampEnd);
    for (size_t i = 0; i + 1 < rampX.size(); i++)
        b.Quad(zVEC3(rampX[i], kPlatHeight, kPlatHi), zVEC3(rampX[i + 1], kPlatHeight, kPlatHi),
               zVEC3(rampX[i + 1], 0.0f, kRampEnd), zVEC3(rampX[i], 0.0f, kRampEnd), up, stone);
    for (float x : {kRampLo, kRampHi})
        for (size_t j = 0; j + 1 < rampZ.size(); j++)
            b.Tri(zVEC3(x, kPlatHeight, kPlatHi), zVEC3(x, 0.0f, rampZ[j]), zVEC3(x, 0.0f, rampZ[j + 1]),
                  x == kRampLo ? west : east, stone);

    // The pillars from floor to ceiling.
    for (float px : {-kPillar, kPillar})
        for (float pz : {-kPillar, kPillar}) {
            const float x0 = px - kPillarHalf, x1 = px + kPillarHalf, z0 = pz - kPillarHalf, z1 = pz + kPillarHalf;
            Wall(b, false, x0, z0, z1, hallRows, west, stone);
            Wall(b, false, x1, z0, z1, hallRows, east, stone);
            Wall(b, true, z0, x0, x1, hallRows, north, stone);
            Wall(b, true, z1, x0, x1, hallRows, south, stone);
        }

    MapTexturesOnAxes(mesh, 200.0f);                           // one repetition every 200 units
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

// The gate the lever lifts (bars in a frame) and the board the wheel's arrows hit.
const zTThing kGate = {"GATE_BARS.3DS", "GATE_IRON", {70, 70, 80, 255},
                       {{{-100, 0, -5}, {100, 12, 5}}, {{-100, 238, -5}, {100, 250, 5}}, {{-100, 0, -5}, {-88, 250, 5}},
                        {{-52, 0, -3}, {-44, 250, 3}}, {{-4, 0, -3}, {4, 250, 3}}, {{44, 0, -3}, {52, 250, 3}},
                        {{88, 0, -5}, {100, 250, 5}}},
                       false};
const zTThing kBoard = {"BOARD_TARGET.3DS", "BOARD_WOOD", {170, 130, 80, 255}, {{{-5, 0, -60}, {5, 170, 60}}}, false};

// A vob showing the thing's mesh under the mesh file's name.
void ShowThing(zCVob* vob, const zTThing& thing)
{
    zCMesh* mesh = BuildMesh(thing);
    mesh->SetMeshName(thing.file);
    vob->SetVisual(mesh);
    mesh->Release();
}

// The meshes of the items the debug keys hand out and of the crate: a few
// blocks each, in one coloured material, standing on y = 0.
bool ItemMeshes(const std::string& dir)
{
    const zTThing items[] = {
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
    for (const zTThing& item : items)
        if (!WriteMesh(dir + "/" + item.file, item))
            return false;
    return WriteMesh(dir + "/" + kGate.file, kGate) && WriteMesh(dir + "/" + kBoard.file, kBoard);
}

// A usable object of the given model, standing at `at` turned by `yaw`
// degrees about the vertical (0: its front looks along -z). The model is
// named only (zInstallModelNamesOnly): the game loads it with the level.
template <class Mob>
Mob* UsableObject(zCWorld& world, const char* name, const char* model, const char* focus, const zVEC3& at, float yaw)
{
    Mob* mob = new Mob;
    mob->zCVob::SetName(name);
    mob->SetName(focus);
    mob->SetVisual(zTEXT(model) + ".MDS");
    world.InsertVob(mob);
    mob->SetWorldPosition(at);
    mob->RotateAroundWorldAxis(zVEC3(0, 1, 0), yaw);
    return mob;
}

// The usable objects: a chest beside the player's start, and along the
// south wall (turned to face the hall) a lever that lifts a gate, a locked
// chest, a wheel that makes a generator shoot at a board, and a bed; beside
// them chairs and a bench, and a door in the east wall.
void UsableObjects(zCWorld& world)
{
    // Left of the start, facing it: ahead of the start the items would take
    // the focus (they rank above objects).
    auto* chest = UsableObject<oCMobContainer>(world, "CHEST_START", "CHESTSMALL_OC", "Truhe", zVEC3(-250, 0, 300), -90);
    chest->contains = "Apple:3, Nugget:50, Torch:2, LOCKPICK";
    auto* locked = UsableObject<oCMobContainer>(world, "CHEST_LOCKED", "CHESTBIG_OC", "Truhe", zVEC3(650, 0, -1350), 180);
    locked->contains = "Loaf:2, Nugget:20";
    locked->locked = true;
    locked->keyInstance = "Key";

    auto* lever = UsableObject<oCMobSwitch>(world, "LEVER_GATE", "LEVER_1_OC", "Hebel", zVEC3(150, 0, -1350), 180);
    lever->triggerTarget = "GATE_HALL";
    zCMover* gate = new zCMover;
    gate->SetName("GATE_HALL");
    ShowThing(gate, kGate);
    world.InsertVob(gate);
    const zVEC3 closed(400, 0, -1400);
    gate->SetWorldPosition(closed);
    const zTMoverKeyframe keys[] = {{closed, zQUAT(0, 0, 0, 1)}, {closed + zVEC3(0, 240, 0), zQUAT(0, 0, 0, 1)}};
    gate->SetKeyframes(keys, 2);
    gate->moverBehavior = zMOVER_2STATE_TRIGGER_CTRL;

    auto* wheel = UsableObject<oCMobWheel>(world, "WHEEL_GENERATOR", "VWHEEL_1_OC", "Rad", zVEC3(900, 0, -1350), 180);
    wheel->triggerTarget = "ARROW_GENERATOR";
    // It shoots along +x, at the board.
    zCVob* generator = new oCDummyVobGenerator;
    generator->SetName("ARROW_GENERATOR");
    world.InsertVob(generator);
    generator->SetWorldPosition(zVEC3(950, 120, -1050));
    zCVob* board = new zCVob;
    board->SetName("BOARD_TARGET");
    ShowThing(board, kBoard);
    world.InsertVob(board);
    board->SetWorldPosition(zVEC3(1350, 0, -1050));
    board->SetStaticCollision(true);

    UsableObject<oCMobBed>(world, "BED_HALL", "BEDLOW_OC", "Bett", zVEC3(1250, 0, -1400), 180);
    UsableObject<oCMobInter>(world, "CHAIR_EAST", "CHAIR_1_OC", "Stuhl", zVEC3(1050, 0, -500), 180);
    UsableObject<oCMobInter>(world, "CHAIR_EAST_HIGH", "CHAIR_2_OC", "Stuhl", zVEC3(1200, 0, -500), 180);
    UsableObject<oCMobInter>(world, "BENCH_EAST", "BENCH_1_OC", "Bank", zVEC3(1120, 0, -750), 180);
    UsableObject<oCMobInter>(world, "DOOR_EAST", "DOOR_1_OC", "Tuer", zVEC3(1480, 0, -800), 90);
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
        zCClassRegistration gameBase(zGetGameBaseClassList());
        zCClassRegistration itemClasses(zGetItemClassList());
        zCClassRegistration characters(oGetNpcRecordClassList());
        zCWorld world;
        mesh->SetMeshName("HALLS.3DS");
        zCVob* compo = new zCVobLevelCompo;
        compo->SetName("HALLS");
        compo->SetVisual(mesh);
        world.InsertVob(compo);

        Light(world, "LIGHT_HALL_WEST", zVEC3(-700, 350, 200), 5000.0f, zTRGBA{255, 240, 220, 255});
        Light(world, "LIGHT_HALL_EAST", zVEC3(700, 350, 800), 5000.0f, zTRGBA{255, 240, 220, 255});
        Light(world, "LIGHT_PLATFORM", zVEC3(-1000, 400, -1000), 3000.0f, zTRGBA{90, 140, 255, 255});
        // Its reach ends off the level's planes (x = -400): a box edge lying
        // on a plane may fall into other leaves once a savegame is read back.
        Light(world, "LIGHT_SIDEROOM", zVEC3(2000, 300, 0), 2400.0f, zTRGBA{255, 255, 255, 255});

        zCVob* group = new zCVob;
        group->SetName("HALL_MIDDLE");
        world.InsertVob(group);
        zCVob* inner = new zCVob;
        inner->SetName("HALL_MIDDLE_MARK");
        world.InsertVobUnderVob(inner, group);
        zCVob* player = new zCVobStartpoint;
        player->SetName("START_PLAYER");
        world.InsertVobUnderVob(player, inner);
        // One unit above the floor: the main menu's camera stands on this
        // start point too, and in the floor's plane it would see no floor.
        player->SetWorldPosition(zVEC3(0, 1, 300));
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
        // The arena in the hall's east half: the two fighters' spots 400
        // apart, and the place 1200 away from which they are watched.
        Waypoint(world, "ARENA_RED", zVEC3(800, 0, -900));
        Waypoint(world, "ARENA_BLUE", zVEC3(1200, 0, -900));
        Waypoint(world, "ARENA_VIEW", zVEC3(1000, 0, 300));
        Connect(world, "OW_FW7", "ARENA_VIEW");
        Connect(world, "ARENA_VIEW", "ARENA_RED");
        Connect(world, "ARENA_VIEW", "ARENA_BLUE");
        Connect(world, "ARENA_RED", "ARENA_BLUE");

        zCVob* door = new zCVob;
        door->SetName("DOOR_1");
        world.InsertVob(door);
        door->SetWorldPosition(zVEC3(kHalf, 0, 0));

        // Things lying on the floor before the player's start, where the camera looks, named by
        // their script instances: the game binds them when it loads the level.
        const struct {
            const char* instance;
            zVEC3       at;                                     // the mesh's origin: its lowest point on the floor
        } things[] = {
            {"APPLE", {-90, 0, 470}},         {"LOAF", {-140, 0, 520}},      {"KEY", {-70, 0, 545}},
            {"SHORTSWORD", {100, 1, 450}},    {"HEALINGPOTION", {150, 3, 490}}, {"TORCH", {60, 3, 560}},
            {"MOB_CRATE", {-260, 0, 760}},    {"MOB_BARREL", {260, 0, 760}},  {"MOB_STONE", {-160, 0, 1160}},
        };
        for (const auto& thing : things) {
            oCVob* vob = nullptr;
            if (std::string(thing.instance).rfind("MOB_", 0) == 0) {
                oCMob* mob = new oCMob;
                mob->unknownInstance = thing.instance;
                vob = mob;
            } else {
                oCItem* item = new oCItem;
                item->unknownInstance = thing.instance;
                vob = item;
            }
            vob->SetName(thing.instance);
            world.InsertVob(vob);
            vob->SetWorldPosition(thing.at);
            vob->SetStaticCollision(true);
            vob->SetDynamicCollision(true);
        }

        zCClassRegistration models(zGetModelClassList());
        zInstallModelNamesOnly();
        UsableObjects(world);

        // The inn's folk, named by their script instances, which the game
        // binds when it loads the level: Wirt 300 before the player's start
        // and a little to its left (the player's figure would hide him from
        // the camera behind it), turned to face him; the smith by the east
        // wall, facing the hall.
        const struct {
            const char* instance;
            zVEC3       at;
            float       turn;                                   // degrees about the vertical
        } folk[] = {
            {"WIRT", {-120, 0, 600}, 180.0f},
            {"SCHMIED", {550, 0, 1000}, 270.0f},
        };
        for (const auto& one : folk) {
            auto* npc = new oCNpcRecord;
            npc->npcInstance = one.instance;
            npc->SetName(one.instance);
            world.InsertVob(npc);
            npc->SetWorldPosition(one.at);
            npc->RotateLocal(zVEC3(0, 1, 0), one.turn);
        }

        // The archive records the day it was written: always the same one.
        struct tm day = {};
        day.tm_year = 2026 - 1900;
        day.tm_mday = 1;
        day.tm_isdst = -1;
        std::mktime(&day);
        zFixLocalTime(&day);
        saved = world.SaveWorldArchive("HALLS_SRC.TVX", zWLD_SAVE_EDITOR_UNCOMPILED, 0, 0);
        world.ClearWorld();
        zUninstallModelVisuals();
    }
    mesh->Release();
    zconfig.Clear();
    const bool back = chdir(here.c_str()) == 0;
    return saved == 1 && back;
}
