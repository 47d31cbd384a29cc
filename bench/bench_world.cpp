// ============================================================================
//  bench_world.cpp - world files and the awake-vob pass
//
//  Worlds of 1k, 10k and 100k named vobs (a tenth of them children of
//  another) are saved and loaded again, BINARY and ASCII; counters
//  "save_ns_per_vob" and "load_ns_per_vob" should stay flat as the count
//  grows. The per-frame pass over 1k to 100k awake vobs reports
//  "ns_per_vob" the same way. Files go to a scratch directory. Ray tests
//  among 1k and 10k vobs report "ns_per_ray" beside "vobs_per_ray".
// ============================================================================
#include "zBenchWorld.h"
#include "zBspTestKit.h"
#include "zObject.h"
#include "zVisual.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

static void BM_WorldSaveLoad(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int binary = int(state.range(1));
    zCWorldBenchScope scope;
    zCWorld world;
    zBenchPopulateWorld(world, count);

    double save = 0.0, load = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!world.SaveWorldArchive("BENCH.TVX", zWLD_SAVE_EDITOR_COMPILED, binary, 0))
            state.SkipWithError("save failed");
        const auto t1 = std::chrono::steady_clock::now();
        zCWorld loaded;
        loaded.LoadWorldArchive("BENCH.TVX", zWLD_LOAD_GAME_STARTUP);
        const auto t2 = std::chrono::steady_clock::now();
        if (loaded.CountVobs() != count)
            state.SkipWithError("load lost vobs");
        save += zBenchSeconds(t0, t1);
        load += zBenchSeconds(t1, t2);
    }
    const double runs = double(state.iterations()) * count;
    state.counters["save_ns_per_vob"] = save * 1e9 / runs;
    state.counters["load_ns_per_vob"] = load * 1e9 / runs;
    state.SetLabel(binary ? "BINARY" : "ASCII");
}
BENCHMARK(BM_WorldSaveLoad)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

static void BM_WorldProcessActiveVobs(benchmark::State& state)
{
    const int count = int(state.range(0));
    zCWorldBenchScope scope;
    zCWorld world;
    for (int i = 0; i < count; ++i) {
        zCVob* vob = new zCVob;
        world.InsertVob(vob);
        world.AddActiveVob(vob);
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        world.ProcessActiveVobs();
        seconds += zBenchSeconds(t0, std::chrono::steady_clock::now());
    }
    state.counters["ns_per_vob"] = seconds * 1e9 / (double(state.iterations()) * count);
}
BENCHMARK(BM_WorldProcessActiveVobs)->Arg(1000)->Arg(10000)->Arg(100000);

// ----------------------------------------------------------------------------
//  Ray tests among vobs spread over an outdoor grid of 32 x 32 cells: the
//  cost per ray follows the vobs in the cells the ray crosses
//  ("vobs_per_ray"), not the number of vobs in the world.
// ----------------------------------------------------------------------------

namespace {

class zCBenchBoxVisual : public zCVisual {
public:
    zCBenchBoxVisual() { visualKind = zVISUAL_KIND_DECAL; }
    int       Render(zTRenderContext&) override { return 0; }
    zAABB3D   GetBBox3D() override { zAABB3D b; b.mins = zVEC3(-5.0f); b.maxs = zVEC3(5.0f); return b; }
    zTEXT     GetVisualName() override { return ""; }
    zCObject* AddRef() override { return this; }
    int       Release() override { return 1; }                  // owned by the benchmark
    int       GetRefCtr() const override { return 1; }
};

}   // namespace

static void BM_WorldRayTestNearest(benchmark::State& state)
{
    const int count = int(state.range(0));
    zCWorldBenchScope scope;
    zCWorld world;
    zBspGridTree terrain(world.bspTree, zBSP_MODE_OUTDOOR, 32);
    world.compiled = 1;
    zCBenchBoxVisual visual;
    unsigned seed = 12345;
    const auto next = [&seed](float range) {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) % 65536u) / 65536.0f * range;
    };
    for (int i = 0; i < count; ++i) {
        zCVob* vob = new zCVob;
        vob->SetVisual(&visual);
        vob->trafo = zMAT4::MakeTranslation(zVEC3(next(3200.0f), next(20.0f) - 10.0f, next(3200.0f)));
        world.InsertVob(vob);
    }

    // Horizontal rays of 300 units at vob height, from fixed random starts.
    std::vector<std::pair<zVEC3, zVEC3>> rays;
    for (int i = 0; i < 256; ++i) {
        const zVEC3 start(100.0f + next(3000.0f), 0.0f, 100.0f + next(3000.0f));
        const float angle = next(6.2831853f);
        rays.emplace_back(start, zVEC3(300.0f * std::cos(angle), 0.0f, 300.0f * std::sin(angle)));
    }
    double seconds = 0.0;
    long tests = 0, listed = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const auto& [start, ray] : rays)
            benchmark::DoNotOptimize(world.RayTestNearest(start, ray, nullptr, zTRACERAY_POLY_TEST));
        seconds += zBenchSeconds(t0, std::chrono::steady_clock::now());
        tests += long(rays.size());
    }
    for (const auto& [start, ray] : rays) {
        zCLinkList<zCVob*> vobs;
        zVEC3 hit;
        zCPolygon* poly = nullptr;
        world.bspTree.TestRay(start, start + ray, 1, 0, 1, hit, poly, &vobs);
        listed += vobs.GetNumInList();
    }
    state.counters["ns_per_ray"] = seconds * 1e9 / double(tests);
    state.counters["vobs_per_ray"] = double(listed) / double(rays.size());
}
BENCHMARK(BM_WorldRayTestNearest)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
