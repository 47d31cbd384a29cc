// ============================================================================
//  bench_static_light.cpp - static vertex light of a compiled level
//
//  A generated indoor level (a hall whose six walls are cut into cells x
//  cells quads of two triangles, with a row of pillars) is compiled once per
//  size; the benchmark then lights its level mesh with `lights` static point
//  lights whose range covers the hall, so every vertex gets one shadow ray
//  per light. Counter "ns_per_vertex_light" (time / (vertices x lights))
//  stays about flat over both axes when the lighting is linear in vertices x
//  lights; "vertices" and "shadow_rays" show the work done. The lights stand
//  on a ring around the hall's middle, so each costs about the same.
// ============================================================================
#include "zBenchWorld.h"
#include "zError.h"
#include "zLevelMeshTestKit.h"
#include "zVobLevelCompo.h"
#include "zVobLight.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

// Silences the engine's info lines while it lives.
class zCBenchQuietLog {
public:
    zCBenchQuietLog() : saved(zLOG::minLevel) { zLOG::minLevel = zERR_FAULT; }
    ~zCBenchQuietLog() { zLOG::minLevel = saved; }

private:
    int saved;
};

void BuildHall(zCWorld& world, int cells, zCMaterial* mat)
{
    zCMesh* mesh = new zCMesh;
    zCLevelMeshBuilder b(mesh);
    b.Room(zVEC3(0, 0, 0), zVEC3(4000, 1000, 4000), mat, cells);
    for (int i = 0; i < 3; i++) {
        const float x = 1000.0f * float(i + 1);
        b.Room(zVEC3(x - 50, 0, 1950), zVEC3(x + 50, 1000, 2050), mat, 1);
    }
    zCVob* compo = new zCVobLevelCompo;
    compo->SetVisual(mesh);
    mesh->Release();
    world.InsertVob(compo);
}

} // namespace

static void BM_StaticVertexLight(benchmark::State& state)
{
    const int cells = int(state.range(0));
    const int numLights = int(state.range(1));
    zCWorldBenchScope scope;
    zCBenchQuietLog quiet;
    zCMaterial* mat = zMakeLevelMaterial("STONE");
    {
        zCWorld world;
        BuildHall(world, cells, mat);
        world.CompileWorld(0, 0.1f, 1, 1, nullptr);
        zCMesh* mesh = world.GetBspTree().GetMesh();
        std::vector<zCVobLight*> lights;
        for (int i = 0; i < numLights; i++) {
            zCVobLight* light = new zCVobLight;
            light->SetLightRange(8000.0f, false);
            world.InsertVob(light);
            // On a ring around the hall's middle: every light sees the hall alike.
            const float angle = 6.2831853f * float(i) / float(numLights) + 0.3f;
            light->SetWorldPosition(zVEC3(2000.0f + 1200.0f * std::cos(angle), 500.0f,
                                          2000.0f + 1200.0f * std::sin(angle)));
            lights.push_back(light);
        }
        mesh->ComputeVertexNormals(0, &world.GetBspTree());
        zMAT4 identity;
        identity.SetIdentity();

        double seconds = 0.0;
        long runs = 0;
        for (auto _ : state) {
            zCWorld::s_numShadowRays = 0;
            const auto from = std::chrono::steady_clock::now();
            mesh->SetStaticLight(zTRGBA{ 0, 0, 0, 255 });
            for (zCVobLight* light : lights)
                zCWorld::LightMesh(mesh, light, identity, &world);
            seconds += zBenchSeconds(from, std::chrono::steady_clock::now());
            ++runs;
            benchmark::DoNotOptimize(mesh->polyList[0]->feature[0]->lightStat);
        }
        const double work = double(mesh->numVert) * double(numLights) * double(runs);
        state.counters["ns_per_vertex_light"] = seconds * 1e9 / work;
        state.counters["vertices"] = double(mesh->numVert);
        state.counters["shadow_rays"] = double(zCWorld::s_numShadowRays);
        world.ClearWorld();
    }
    mat->Release();
}
BENCHMARK(BM_StaticVertexLight)
    ->ArgsProduct({ { 8, 16, 32 }, { 1, 4, 16 } })
    ->ArgNames({ "cells", "lights" })
    ->Unit(benchmark::kMillisecond);
