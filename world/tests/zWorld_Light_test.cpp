// ============================================================================
//  zWorld_Light_test.cpp - static vertex light of level meshes
// ============================================================================
#include "zWorld.h"

#include "zLevelWorldTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class zCWorldLightTest : public zCLevelWorldTest {
protected:
    // One up-facing triangle as a level component; its mesh.
    zCMesh* AddFloorTri(const zVEC3& a, const zVEC3& b, const zVEC3& c, zCMaterial* mat)
    {
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder(mesh).Tri(a, b, c, zVEC3(0, 1, 0), mat);
        AddCompo(mesh);
        return mesh;
    }
    // Every corner at pos has the grey value `expected`.
    static void ExpectGrey(const zCMesh* mesh, const zVEC3& pos, int expected)
    {
        const std::vector<zTRGBA> found = LightAt(mesh, pos);
        ASSERT_FALSE(found.empty()) << pos.ToString();
        for (const zTRGBA& c : found) {
            EXPECT_EQ(int(c.r), expected) << pos.ToString();
            EXPECT_EQ(int(c.g), expected);
            EXPECT_EQ(int(c.b), expected);
            EXPECT_EQ(int(c.alpha), 255);
        }
    }
    // Ground 2000 x 2000 around the origin (cells of 500), a roof of 800 x 800
    // at height 200 over the middle, and a down-facing plate far out.
    void BuildSunLevel()
    {
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder b(mesh);
        b.Ground(-1000.0f, -1000.0f, 2000.0f, 4, 0.0f, Mat("GRASS"));
        b.Quad(zVEC3(-400, 200, -400), zVEC3(400, 200, -400), zVEC3(400, 200, 400), zVEC3(-400, 200, 400),
               zVEC3(0, 1, 0), Mat("ROOF"));
        b.Quad(zVEC3(600, 100, 600), zVEC3(800, 100, 600), zVEC3(800, 100, 800), zVEC3(600, 100, 800),
               zVEC3(0, -1, 0), Mat("PLATE"), false);
        AddCompo(mesh);
    }
};

TEST_F(zCWorldLightTest, NoLightsGiveBlackYetTheOutdoorSunLights)
{
    AddRoom(zVEC3(0, 0, 0), zVEC3(500, 300, 500), Mat("WALL"));
    world.CompileWorld(0, 0.5f, 1, 1, nullptr);
    zCMesh* mesh = world.bspTree.GetMesh();
    mesh->SetStaticLight(zTRGBA{ 9, 9, 9, 9 });                 // a previous run's light is replaced
    world.ComputeStaticVertexLight();
    ExpectGrey(mesh, zVEC3(0, 0, 0), 0);
    ExpectGrey(mesh, zVEC3(500, 300, 500), 0);

    // Outdoors: the sun (no light vob needed) lights the open ground fully:
    // 0.866 from above plus 0.15 is capped at 1, i.e. 255 * 255 >> 8.
    zCWorld outdoor;
    log.Clear();
    zCMesh* ground = new zCMesh;
    zCLevelMeshBuilder(ground).Ground(-1000.0f, -1000.0f, 2000.0f, 2, 0.0f, mats[0]);
    zCVob* vob = new zCVobLevelCompo;
    vob->SetVisual(ground);
    ground->Release();
    outdoor.InsertVob(vob);
    outdoor.CompileWorld(1, 0.5f, 1, 1, nullptr);
    outdoor.ComputeStaticVertexLight();
    ExpectGrey(outdoor.bspTree.GetMesh(), zVEC3(0, 0, 0), 254);
    ExpectGrey(outdoor.bspTree.GetMesh(), zVEC3(1000, 0, -1000), 254);
    // The sun is the run's own: it lights, is named in the log and leaves again.
    EXPECT_EQ(log.Count("D: WORLD: Light, id:"), 1);
    EXPECT_TRUE(log.Contains(", Range: 100., Col: 255 255 255 255"));
    EXPECT_EQ(outdoor.GetGlobalVobTree().GetFirstChild(), nullptr);
    EXPECT_EQ(zCWorld::s_staticLightList.next, nullptr);
}

TEST_F(zCWorldLightTest, SunShadowAndSectorPolygons)
{
    BuildSunLevel();
    AddLight(zVEC3(0, 100, 0), 5000.0f);                        // outdoors the world's lights do not count
    world.CompileWorld(1, 0.5f, 1, 1, nullptr);
    zCMesh* mesh = world.bspTree.GetMesh();
    // The plate becomes a sector polygon.
    for (int i = 0; i < mesh->numPoly; i++)
        if (mesh->polyList[i]->polyPlane.normal.y < -0.5f)
            mesh->polyList[i]->flags |= 8;

    world.ComputeStaticVertexLight();
    // Open ground: fully lit.
    ExpectGrey(mesh, zVEC3(1000, 0, 1000), 254);
    // Under the roof: a quarter of 0.866 plus 0.15 -> 0.3665, n = 93.
    ExpectGrey(mesh, zVEC3(0, 0, 0), 93 * 255 >> 8);
    // The plate faces away from the sun: (1 - 0.866) * 0.25 + 0.15 = 0.1835,
    // times 0.4 is below 0.1, so 0.1: n = 25.
    ExpectGrey(mesh, zVEC3(600, 100, 600), 25 * 255 >> 8);
}

TEST_F(zCWorldLightTest, PointLightFallOffAndRange)
{
    // The light 60 above the origin, range 100: the origin gets 0.4 of the
    // fall-off times diffuse 0.9 = 0.36 (n 91); (80, 0, 0) lies exactly at
    // the range and gets nothing.
    zCMesh* mesh = AddFloorTri(zVEC3(0, 0, 0), zVEC3(80, 0, 0), zVEC3(0, 0, -30), Mat("FLOOR"));
    AddLight(zVEC3(0, 60, 0), 100.0f);
    world.ComputeStaticVertexLight();
    ExpectGrey(mesh, zVEC3(0, 0, 0), 91 * 255 >> 8);
    ExpectGrey(mesh, zVEC3(80, 0, 0), 0);
}

TEST_F(zCWorldLightTest, PolygonWithoutMaterialUsesDiffuseEightTenths)
{
    // Half the range away, straight above: 0.5 * 0.8 = 0.4 (n 102) without a
    // material, 0.5 * 0.9 = 0.45 (n 114) with a default material.
    zCMesh* bare = AddFloorTri(zVEC3(0, 0, 0), zVEC3(10, 0, 0), zVEC3(0, 0, -10), nullptr);
    zCMesh* dressed = AddFloorTri(zVEC3(1000, 0, 0), zVEC3(1010, 0, 0), zVEC3(1000, 0, -10), Mat("FLOOR"));
    AddLight(zVEC3(0, 50, 0), 100.0f);
    AddLight(zVEC3(1000, 50, 0), 100.0f);
    world.ComputeStaticVertexLight();
    ExpectGrey(bare, zVEC3(0, 0, 0), 102 * 255 >> 8);
    ExpectGrey(dressed, zVEC3(1000, 0, 0), 114 * 255 >> 8);
}

TEST_F(zCWorldLightTest, TwoStrongLightsSaturateAndNonStaticLightsAddNothing)
{
    zCMaterial* bright = Mat("BRIGHT");
    bright->ambient = 1.0f;                                     // every light gives its full colour
    zCMesh* mesh = AddFloorTri(zVEC3(0, 0, 0), zVEC3(10, 0, 0), zVEC3(0, 0, -10), bright);
    AddLight(zVEC3(0, 10, 0), 100.0f, zTRGBA{ 200, 255, 10, 255 });
    world.ComputeStaticVertexLight();
    const zTRGBA one = LightAt(mesh, zVEC3(0, 0, 0))[0];
    EXPECT_EQ(int(one.r), 200 * 255 >> 8);
    EXPECT_EQ(int(one.g), 255 * 255 >> 8);
    EXPECT_EQ(int(one.b), 10 * 255 >> 8);

    // A dynamic light contributes nothing; a second static one saturates.
    zCVobLight* dynamic = AddLight(zVEC3(0, 10, 0), 100.0f);
    dynamic->lightData.lightStatic = 0;
    world.ComputeStaticVertexLight();
    EXPECT_EQ(LightAt(mesh, zVEC3(0, 0, 0))[0].GetPacked(), one.GetPacked());
    AddLight(zVEC3(0, 10, 0), 100.0f, zTRGBA{ 200, 255, 10, 255 });
    world.ComputeStaticVertexLight();
    const zTRGBA two = LightAt(mesh, zVEC3(0, 0, 0))[0];
    EXPECT_EQ(int(two.r), 255);
    EXPECT_EQ(int(two.g), 255);
    EXPECT_EQ(int(two.b), 2 * (10 * 255 >> 8));

    // A plain vob carrying the light kind code is not a light.
    zCVob* fake = new zCVob;
    fake->vobType = zVOB_TYPE_LIGHT;
    world.InsertVob(fake);
    log.Clear();
    world.ComputeStaticVertexLight();
    EXPECT_TRUE(log.Contains("D: WORLD: NumLights: 2"));
}

TEST_F(zCWorldLightTest, OneShadowRayPerSharedVertexAndLight)
{
    // 4 x 4 cells as triangles: 32 polygons over 25 shared vertices.
    zCMesh* mesh = new zCMesh;
    zCLevelMeshBuilder(mesh).Ground(0.0f, 0.0f, 400.0f, 4, 0.0f, Mat("FLOOR"));
    AddCompo(mesh);
    ASSERT_EQ(mesh->numVert, 25);
    AddLight(zVEC3(200, 100, 200), 1000.0f);
    AddLight(zVEC3(100, 50, 100), 1000.0f);
    world.ComputeStaticVertexLight();
    EXPECT_EQ(zCWorld::s_numShadowRays, 2 * 25);

    // Out of range nothing is tested.
    world.ClearWorld();
    mesh = new zCMesh;
    zCLevelMeshBuilder(mesh).Ground(0.0f, 0.0f, 400.0f, 4, 0.0f, mats[0]);
    AddCompo(mesh);
    AddLight(zVEC3(5000, 100, 200), 100.0f);
    world.ComputeStaticVertexLight();
    EXPECT_EQ(zCWorld::s_numShadowRays, 0);
}

TEST_F(zCWorldLightTest, LogNamesEachLightAndMesh)
{
    zCMesh* mesh = AddFloorTri(zVEC3(0, 0, 0), zVEC3(10, 0, 0), zVEC3(0, 0, -10), Mat("FLOOR"));
    mesh->SetMeshName("FLOOR.3DS");
    zCVobLight* first = AddLight(zVEC3(0, 10, 0), 100.0f, zTRGBA{ 255, 255, 255, 255 }, "FIRST");
    zCVobLight* second = AddLight(zVEC3(0, 10, 0), 250.0f, zTRGBA{ 1, 2, 3, 4 }, "SECOND");
    // Hidden components are not lit.
    zCMesh* hidden = AddFloorTri(zVEC3(0, 0, 0), zVEC3(10, 0, 0), zVEC3(0, 0, -10), mats[0]);
    world.GetGlobalVobTree().GetFirstChild()->GetVob()->showVisual = 0;   // the newest vob comes first
    hidden->SetStaticLight(zTRGBA{ 7, 7, 7, 255 });

    log.Clear();
    world.ComputeStaticVertexLight();
    // New vobs enter the tree in front, so the walk meets SECOND before FIRST;
    // the list holds them the other way round.
    const std::vector<std::string> expected = {
        "D: WORLD: Calculating static Vertex Light for world ...",
        "D: WORLD: NumLights: 2",
        "D: MESH: Lighting Mesh: FLOOR.3DS, polys: 1",
        "D: MESH: Calculating Vertex-Normals for Mesh (smoothing)...",
        "D: WORLD: Light, id:" + std::to_string(first->GetID()) + ", name: FIRST, Range: 100., Col: 255 255 255 255",
        "D: WORLD: Light, id:" + std::to_string(second->GetID()) + ", name: SECOND, Range: 250., Col: 1 2 3 4",
        "D: WORLD: ... Finished.",
    };
    EXPECT_EQ(Texts({ "D: WORLD:", "D: MESH:" }), expected);
    ExpectGrey(hidden, zVEC3(0, 0, 0), 7);

    // The lightmap switch runs the lightmap pass first, then the same vertex light.
    for (const int on : { 0, 1 }) {
        log.Clear();
        const int settings[1] = { on };
        world.ComputeStaticLighting(settings);
        EXPECT_EQ(Texts({ "D: WORLD:", "D: MESH:" }), expected);
    }
    log.Clear();
    world.ComputeStaticLighting(nullptr);
    EXPECT_TRUE(log.Contains("D: WORLD: ... Finished."));
}

TEST_F(zCWorldLightTest, DegeneratePolygonsCompileAndLight)
{
    for (const int mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        world.ClearWorld();
        zCMesh* mesh = new zCMesh;
        zCLevelMeshBuilder b(mesh);
        b.Room(zVEC3(0, 0, 0), zVEC3(400, 300, 400), Mat("WALL"), 1);
        zCMeshVertex* a = mesh->AddVertex(zVEC3(100, 0, 100));
        zCMeshVertex* c = mesh->AddVertex(zVEC3(200, 0, 100));
        zCMeshVertex* d = mesh->AddVertex(zVEC3(300, 0, 100));
        mesh->AddPoly(a, c, d)->SetMaterial(mats.back());       // zero area: three corners on a line
        mesh->AddPoly(a, a, c)->SetMaterial(mats.back());       // a repeated corner
        mesh->AddPoly(a, c, mesh->AddVertex(zVEC3(100, 0, 200)));   // no material
        zCPolygon* point = mesh->AddPoly(a, a, a);              // every corner the same
        point->SetMaterial(mats.back());
        AddCompo(mesh);
        AddLight(zVEC3(200, 150, 200), 1000.0f);

        world.ComputeStaticVertexLight();                       // uncompiled first
        world.CompileWorld(mode, 0.5f, 1, 0, nullptr);
        ASSERT_EQ(world.compiled, 1);
        world.ComputeStaticVertexLight();
        const zCMesh* level = world.bspTree.GetMesh();
        ASSERT_NE(level, nullptr);
        for (int i = 0; i < level->numPoly; i++) {
            const zCPolygon* p = level->polyList[i];
            for (int k = 0; k < p->polyNumVert; k++) {
                EXPECT_EQ(p->feature[k]->lightStat.alpha, 255);
                EXPECT_FALSE(std::isnan(p->vertex[k]->position.x));
            }
        }
    }
}

TEST_F(zCWorldLightTest, TriangleSoupCompilesAndLightsInBothModes)
{
    // Triangles on a coarse grid: many coplanar, touching, repeated or
    // degenerate; some without material, some of portal material.
    for (const unsigned seed : { 1u, 2u, 3u }) {
        for (const int mode : { 0, 1 }) {
            SCOPED_TRACE(std::to_string(seed) + " mode " + std::to_string(mode));
            world.ClearWorld();
            unsigned state = seed * 2654435761u;
            auto next = [&state](int n) {
                state = state * 1664525u + 1013904223u;
                return int((state >> 8) % unsigned(n));
            };
            zCMaterial* mats3[3] = { Mat("ROCK"), Mat("P:HUT_OUTSIDE"), nullptr };
            zCMesh* mesh = new zCMesh;
            for (int t = 0; t < 60; t++) {
                zCMeshVertex* v[3];
                for (zCMeshVertex*& vert : v)
                    vert = mesh->AddVertexSmart(
                        zVEC3(float(next(5) * 100), float(next(3) * 100), float(next(5) * 100)));
                mesh->AddPoly(v[0], v[1], v[2])->SetMaterial(mats3[next(3)]);
            }
            AddCompo(mesh);
            AddLight(zVEC3(200, 150, 200), 600.0f);
            world.ComputeStaticVertexLight();
            world.CompileWorld(mode, 0.5f, 1, 0, nullptr);
            world.ComputeStaticVertexLight();
            EXPECT_EQ(world.compiled, 1);
        }
    }
}

} // namespace
