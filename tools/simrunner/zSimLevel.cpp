// ============================================================================
//  zSimLevel.cpp - levels built in code (see zSimLevel.h)
// ============================================================================
#include "zSimLevel.h"

#include "zDecal.h"

#include "z3d.h"
#include "zLevelMeshTestKit.h"
#include "zVobLevelCompo.h"

#include <cmath>

zCSimLevel::zCSimLevel() = default;

zCSimLevel::~zCSimLevel()
{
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
    materials.push_back(mat);
    return mat;
}

zCMaterial* zCSimLevel::Stone() { return stone ? stone : (stone = Make("SIM_STONE", zMAT_GROUP_STONE, 1)); }
zCMaterial* zCSimLevel::Grass() { return grass ? grass : (grass = Make("SIM_GRASS", zMAT_GROUP_EARTH, 1)); }
zCMaterial* zCSimLevel::Water() { return water ? water : (water = Make("SIM_WATER", zMAT_GROUP_WATER, 2)); }
zCMaterial* zCSimLevel::Wood() { return wood ? wood : (wood = Make("SIM_WOOD", zMAT_GROUP_WOOD, 1)); }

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
    numPolys += 1;
}

void zCSimLevel::Block(const zVEC3& lo, const zVEC3& hi, zCMaterial* mat)
{
    const int before = Builder().mesh->numPoly;
    Builder().Block(lo, hi, mat ? mat : Stone());
    numPolys += Builder().mesh->numPoly - before;
}

void zCSimLevel::BlockGrid(float span, int polys, float clear)
{
    const int blocks = polys / 12;
    const int perSide = int(std::ceil(std::sqrt(double(blocks))));
    for (int i = 0; i < blocks; i++) {
        const float x = -span + (float(i % perSide) + 0.5f) * (2.0f * span / float(perSide));
        const float z = -span + (float(i / perSide) + 0.5f) * (2.0f * span / float(perSide));
        if (std::fabs(x) < clear && std::fabs(z) < clear)
            continue;
        Block(zVEC3(x - 10, -10, z - 10), zVEC3(x + 10, 40.0f + float(i % 7) * 20.0f, z + 10));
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
    const float rise = std::tan(degrees * 3.14159265358979f / 180.0f) * length;
    Builder().Quad(zVEC3(x0, y0, z0), zVEC3(x1, y0, z0), zVEC3(x1, y0 + rise, z0 + length),
                   zVEC3(x0, y0 + rise, z0 + length), zVEC3(0.0f, 1.0f, 0.0f), Stone(), false);   // one polygon, no seam
    numPolys += 1;
}

void zCSimLevel::WaterSurface(float x0, float z0, float x1, float z1, float y)
{
    for (const float side : { 1.0f, -1.0f })
        Quad(zVEC3(x0, y, z0), zVEC3(x1, y, z0), zVEC3(x1, y, z1), zVEC3(x0, y, z1), zVEC3(0.0f, side, 0.0f), Water());
}

void zCSimLevel::Wall(const zVEC3& center, const zVEC3& normal, float width, float y0, float y1)
{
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
    mesh->Release();
    mesh = nullptr;
    delete builder;
    builder = nullptr;
    world.InsertVob(compo);
    world.CompileWorld(1, 0.5f, 1, 1, nullptr);
}

zCVob* zCSimLevel::FigureStandIn(const zVEC3& at, const zVEC3& halfExtents)
{
    zCVob* v = new zCVob;
    zCDecal* decal = new zCDecal;
    decal->SetDim(halfExtents.x, halfExtents.y);
    v->SetVisual(decal);
    v->trafo = zMAT4::MakeTranslation(at);
    world.InsertVob(v);
    v->bbox3DWS.mins = at - halfExtents;
    v->bbox3DWS.maxs = at + halfExtents;
    return v;
}
