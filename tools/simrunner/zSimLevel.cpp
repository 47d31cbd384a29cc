// ============================================================================
//  zSimLevel.cpp - levels built in code (see zSimLevel.h)
// ============================================================================
#include "zSimLevel.h"

#include "oWorld.h"
#include "zDecal.h"

#include "z3d.h"
#include "zLevelMeshTestKit.h"
#include "zVobLevelCompo.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"

#include <cmath>

zCSimLevel::zCSimLevel() : zCSimLevel(false) {}

// The flag picks the world's class at run time; the rest of the level works through the zCWorld
// reference.
zCSimLevel::zCSimLevel(bool gameWorld)
    : ownWorld(gameWorld ? std::make_unique<oCWorld>() : std::make_unique<zCWorld>()), world(*ownWorld)
{
}

zCSimLevel::~zCSimLevel()
{
    // The world goes first, so its vobs let go of the mesh and materials before the level drops
    // its own references. The builder and mesh are non-null here only when pieces were added but
    // not compiled.
    world.ClearWorld();
    delete builder;
    if (mesh)
        mesh->Release();
    for (zCMaterial* mat : materials)
        mat->Release();
}

zCMaterial* zCSimLevel::Make(const char* name, int group, int alphaFunc)
{
    zCMaterial* mat = zMakeLevelMaterial(name);
    mat->matGroup = group;
    mat->alphaFunc = alphaFunc;
    // The list holds the level's reference, which the destructor releases.
    materials.push_back(mat);
    return mat;
}

// Made on first use and then shared by later pieces, so a level without water never creates a
// water material.
zCMaterial* zCSimLevel::Stone() { return stone ? stone : (stone = Make("SIM_STONE", zMAT_GROUP_STONE, 1)); }
zCMaterial* zCSimLevel::Grass() { return grass ? grass : (grass = Make("SIM_GRASS", zMAT_GROUP_EARTH, 1)); }
zCMaterial* zCSimLevel::Water() { return water ? water : (water = Make("SIM_WATER", zMAT_GROUP_WATER, 2)); }
zCMaterial* zCSimLevel::Wood() { return wood ? wood : (wood = Make("SIM_WOOD", zMAT_GROUP_WOOD, 1)); }

// The mesh begins with the first piece. A level without pieces keeps it null, and Compile then
// does nothing.
zCLevelMeshBuilder& zCSimLevel::Builder()
{
    if (!mesh) {
        mesh = new zCMesh;
        builder = new zCLevelMeshBuilder(mesh);
    }
    return *builder;
}

void zCSimLevel::Ground(float x0, float z0, float x1, float z1, float y)
{
    // One polygon: a ray straight down the seam of two would find neither.
    Builder().Quad(zVEC3(x0, y, z0), zVEC3(x1, y, z0), zVEC3(x1, y, z1), zVEC3(x0, y, z1), zVEC3(0, 1, 0), Grass(),
                   false);
    // The final false above asks for one polygon; Quad leaves it out and counts two.
    numPolys += 1;
}

void zCSimLevel::Block(const zVEC3& lo, const zVEC3& hi, zCMaterial* mat)
{
    // Counted from the mesh itself, so numPolys stays right whatever number of polygons the
    // builder makes for a box.
    const int before = Builder().mesh->numPoly;
    Builder().Block(lo, hi, mat ? mat : Stone());
    numPolys += Builder().mesh->numPoly - before;
}

void zCSimLevel::BlockGrid(float span, int polys, float clear, const zVEC3& center)
{
    // The division drops the remainder. With polys 1200 and span 1000 there are 100 blocks, 10 per
    // side and 200 apart, the first centred at -900. Below 12 polygons there are no blocks, and
    // the loop, which divides by perSide, does not run.
    const int blocks = polys / 12;
    const int perSide = int(std::ceil(std::sqrt(double(blocks))));
    for (int i = 0; i < blocks; i++) {
        const float x = -span + (float(i % perSide) + 0.5f) * (2.0f * span / float(perSide));
        const float z = -span + (float(i / perSide) + 0.5f) * (2.0f * span / float(perSide));
        // Both axes must be within clear, so the gap is a square. Blocks left out are not made up
        // elsewhere, which lowers the polygon count; a clear of 0 leaves none out.
        if (std::fabs(x) < clear && std::fabs(z) < clear)
            continue;
        // Only x and z follow center; the blocks stand from -10 whatever its y. Heights climb in
        // steps of 20 from 40 to 160 and start again every seven blocks.
        Block(zVEC3(center.x + x - 10, -10, center.z + z - 10),
              zVEC3(center.x + x + 10, 40.0f + float(i % 7) * 20.0f, center.z + z + 10));
    }
}

void zCSimLevel::Quad(const zVEC3& a, const zVEC3& b, const zVEC3& c, const zVEC3& d, const zVEC3& facing,
                      zCMaterial* mat)
{
    Builder().Quad(a, b, c, d, facing, mat ? mat : Stone());
    numPolys += 2;
}

void zCSimLevel::Slope(float x0, float x1, float z0, float y0, float degrees, float length)
{
    // At 45 degrees a length of 200 rises 200. The angle must stay below 90, where the tangent has
    // no finite value.
    const float rise = std::tan(degrees * 3.14159265358979f / 180.0f) * length;
    Builder().Quad(zVEC3(x0, y0, z0), zVEC3(x1, y0, z0), zVEC3(x1, y0 + rise, z0 + length),
                   zVEC3(x0, y0 + rise, z0 + length), zVEC3(0.0f, 1.0f, 0.0f), Stone(), false);   // one polygon, no seam
    numPolys += 1;
}

void zCSimLevel::WaterSurface(float x0, float z0, float x1, float z1, float y)
{
    // Two quads with the same corners and opposite facings, so a surface adds 4 to numPolys.
    for (const float side : { 1.0f, -1.0f })
        Quad(zVEC3(x0, y, z0), zVEC3(x1, y, z0), zVEC3(x1, y, z1), zVEC3(x0, y, z1), zVEC3(0.0f, side, 0.0f), Water());
}

void zCSimLevel::Wall(const zVEC3& center, const zVEC3& normal, float width, float y0, float y1)
{
    // The normal turned a quarter about y and scaled to half the width; it must have unit length
    // or the width changes with it. For normal (0, 0, -1) and width 600 this is (-300, 0, 0). The
    // height comes from y0 and y1, not from center.
    const zVEC3 along = zVEC3(normal.z, 0.0f, -normal.x) * (width * 0.5f);
    const zVEC3 a(center.x - along.x, y0, center.z - along.z), b(center.x + along.x, y0, center.z + along.z);
    Quad(a, b, zVEC3(b.x, y1, b.z), zVEC3(a.x, y1, a.z), normal);
}

void zCSimLevel::Compile()
{
    if (!mesh)
        return;
    zCVob* compo = new zCVobLevelCompo;
    compo->SetVisual(mesh);
    // The component vob has the mesh as its visual by now, so the level gives up its reference;
    // the null pointer keeps the destructor from releasing it again.
    mesh->Release();
    mesh = nullptr;
    delete builder;
    builder = nullptr;
    // Must come before CompileWorld, which builds the BSP from the level mesh found in the world.
    world.InsertVob(compo);
    world.CompileWorld(1, 0.5f, 1, 1, nullptr);
}

zCVob* zCSimLevel::FigureStandIn(const zVEC3& at, const zVEC3& halfExtents, zCVob* v)
{
    if (!v)
        v = new zCVob;
    zCDecal* decal = new zCDecal;
    decal->SetDim(halfExtents.x, halfExtents.y);
    v->SetVisual(decal);
    v->trafo = zMAT4::MakeTranslation(at);
    world.InsertVob(v);
    // Written after the insertion, so the box has these extents whatever the flat decal gives.
    // Half extents of (25, 90, 25) about y 90 make it reach from 0 to 180.
    v->bbox3DWS.mins = at - halfExtents;
    v->bbox3DWS.maxs = at + halfExtents;
    return v;
}

void zCSimLevel::MovementRoom()
{
    // The floor around the pool (x and z from -1400 to -800), the pool's
    // floor 300 down, its walls and its water.
    Ground(-1500, -800, 1500, 1500);
    // The four floor strips meet edge to edge and leave a square hole for the pool; a single large
    // floor would cover it.
    Ground(-800, -1500, 1500, -800);
    Ground(-1500, -1500, -1400, -800);
    Ground(-1400, -1500, -800, -1400);
    Ground(-1400, -1400, -800, -800, -300.0f);
    // Each pool wall faces inwards, the side from which a swimmer sees it.
    Wall(zVEC3(-1100, 0, -800), zVEC3(0, 0, -1), 600, -300, 0);
    Wall(zVEC3(-1100, 0, -1400), zVEC3(0, 0, 1), 600, -300, 0);
    Wall(zVEC3(-800, 0, -1100), zVEC3(-1, 0, 0), 600, -300, 0);
    Wall(zVEC3(-1400, 0, -1100), zVEC3(1, 0, 0), 600, -300, 0);
    WaterSurface(-1400, -1400, -800, -800, -20.0f);
    // The L-shaped wall across the way north, its wing bent back.
    Block(zVEC3(-400, -10, 300), zVEC3(100, 250, 330));
    // The straight way from RM_START to RM_NORTH crosses z 300 at about x -56, inside the wall's
    // span of -400 to 100, so a walker has to go round.
    Block(zVEC3(-430, -10, 100), zVEC3(-400, 250, 330));
    // The ledges, and the platform with its drop.
    Block(zVEC3(400, -10, 200), zVEC3(800, 80, 600));
    Block(zVEC3(900, -10, 200), zVEC3(1300, 150, 600));
    Block(zVEC3(400, -10, -900), zVEC3(800, 200, -500));
    Compile();

    struct zTNode { const char* name; float x, y, z; int flags; };
    const zTNode kNodes[] = {
        { "RM_START", 0, 0, -200, 0 },
        { "RM_NORTH", -100, 0, 700, 0 },
        { "RM_LEDGE80_FOOT", 600, 0, 100, zWAYNODE_FLAG_C },
        { "RM_LEDGE80", 600, 80, 400, zWAYNODE_FLAG_C },
        { "RM_LEDGE150_FOOT", 1100, 0, 100, zWAYNODE_FLAG_C },
        { "RM_LEDGE150", 1100, 150, 400, zWAYNODE_FLAG_C },
        { "RM_DROP_FOOT", 600, 0, -300, zWAYNODE_FLAG_J },
        { "RM_DROP_TOP", 600, 200, -700, zWAYNODE_FLAG_J },
        { "RM_POOL_EDGE", -850, -20, -850, zWAYNODE_FLAG_S },
        { "RM_POOL_DEEP", -1100, -250, -1100, zWAYNODE_FLAG_D },
    };
    zCWayNet* net = world.GetWayNet();
    // The size, the loop bound below and the number of rows in kNodes must change together.
    zCWayNode* nodes[10] = {};
    for (int i = 0; i < 10; i++) {
        zCVob* vob = new zCVobWaypoint;
        vob->SetName(kNodes[i].name);
        vob->trafo = zMAT4::MakeTranslation(zVEC3(kNodes[i].x, kNodes[i].y, kNodes[i].z));
        world.InsertVob(vob);
        nodes[i] = new zCWayNode;
        // The node is made from the vob, so the name and position have to be set by now.
        nodes[i]->InitFromVob(vob);
        nodes[i]->SetFlag(kNodes[i].flags);
        net->AddWayNode(nodes[i]);
    }
    // Pairs of row numbers in kNodes, so a row put in the middle shifts them. Nine ways join ten
    // nodes into a tree around RM_START: each ledge top is reached only through its foot, and the
    // deep pool node only through the edge.
    const int kWays[][2] = { { 0, 1 }, { 0, 2 }, { 2, 3 }, { 0, 4 }, { 4, 5 }, { 0, 6 }, { 6, 7 }, { 0, 8 }, { 8, 9 } };
    for (const auto& way : kWays)
        net->ConnectWayNodes(nodes[way[0]], nodes[way[1]]);
}
