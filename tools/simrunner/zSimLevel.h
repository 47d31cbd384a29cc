// ============================================================================
//  zSimLevel.h - levels built in code for the headless scenario runner and
//  the tests that share its scenarios
//
//  A zCSimLevel owns a world and the materials of its level mesh. Pieces are
//  added to one level mesh, then Compile turns it into an outdoor BSP world.
//  Every mode of the runner (player, and the camera, NPC and effect modes
//  to come) builds its levels from these pieces; the class lists of the
//  foundation, render and world layers must be registered first.
//
//  Units are centimetres, y is up; a piece's "facing" is the side its
//  polygons are seen from.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zMaterial.h"
#include "zWorld.h"

#include <memory>
#include <string>
#include <vector>

class zCMesh;
class zCLevelMeshBuilder;

class zCSimLevel {
public:
                    zCSimLevel();
    // With `gameWorld` the level is a game world (oCWorld): the game's own
    // vobs can be made in it by kind and instance.
    explicit        zCSimLevel(bool gameWorld);
                    ~zCSimLevel();
                    zCSimLevel(const zCSimLevel&) = delete;
    zCSimLevel&     operator=(const zCSimLevel&) = delete;

    // Materials: stone, ground, and water (material group water, blended, so
    // that rays for opaque polygons pass it).
    zCMaterial*     Stone();
    zCMaterial*     Grass();
    zCMaterial*     Water();
    zCMaterial*     Wood();                                     // material group wood (projectiles stick)

    // ---- pieces ----
    // Ground facing up over x and z from lo to hi at height y.
    void            Ground(float x0, float z0, float x1, float z1, float y = 0.0f);
    // A closed box seen from outside (a step, a platform, a pillar).
    void            Block(const zVEC3& lo, const zVEC3& hi, zCMaterial* mat = nullptr);
    // About `polys` polygons of blocks 20 wide (12 polygons each, 40 to 160
    // high) on a square grid over -span..span about `center`, leaving out
    // those within `clear` of the centre along both axes (benchmark levels).
    void            BlockGrid(float span, int polys, float clear = 0.0f, const zVEC3& center = zVEC3(0.0f, 0.0f, 0.0f));
    // A quad of four corners facing `facing`.
    void            Quad(const zVEC3& a, const zVEC3& b, const zVEC3& c, const zVEC3& d, const zVEC3& facing,
                         zCMaterial* mat = nullptr);
    // A slope across x0..x1 rising along +z from (z0, y0) at `degrees`, over
    // the horizontal length `length`, facing up.
    void            Slope(float x0, float x1, float z0, float y0, float degrees, float length);
    // A water surface at height y over the rectangle, seen from above and below.
    void            WaterSurface(float x0, float z0, float x1, float z1, float y);
    // A wall facing `normal` (horizontal) through `center`, `width` wide, from y0 to y1.
    void            Wall(const zVEC3& center, const zVEC3& normal, float width, float y0, float y1);

    // The NPCs' walking room, compiled: a floor of 3000 by 3000 about the
    // origin with an L-shaped wall, ledges 80 and 150 high, a platform with
    // a drop of 200, a pool 300 deep, and a way net of ten nodes
    // ("RM_START" ...) flagged J, C, S and D where they lead over the
    // ledges, the drop and into the water.
    void            MovementRoom();

    // Compiles the pieces into the world (outdoor BSP); once.
    void            Compile();

    // A vob standing in for a figure: a shown decal and a box of the half
    // extents about `at`, so that rays and box tests meet it; the world owns
    // it. `v`: that vob (a character) becomes the stand-in instead of a new one.
    zCVob*          FigureStandIn(const zVEC3& at, const zVEC3& halfExtents, zCVob* v = nullptr);

private:
    std::unique_ptr<zCWorld> ownWorld;                          // before `world`, which refers to it

public:
    zCWorld&        world;
    int             numPolys = 0;                               // in the level mesh

private:
    zCMaterial*     Make(const char* name, int group, int alphaFunc);
    zCLevelMeshBuilder& Builder();

    zCMesh*         mesh = nullptr;                             // until Compile
    zCLevelMeshBuilder* builder = nullptr;
    std::vector<zCMaterial*> materials;                         // one reference each
    zCMaterial*     stone = nullptr;
    zCMaterial*     grass = nullptr;
    zCMaterial*     water = nullptr;
    zCMaterial*     wood = nullptr;
};
