// ============================================================================
//  bench_world.cpp - world files and the awake-vob pass
//
//  Worlds of 1k, 10k and 100k named vobs (a tenth of them children of
//  another) are saved and loaded again, BINARY and ASCII; counters
//  "save_ns_per_vob" and "load_ns_per_vob" should stay flat as the count
//  grows. The per-frame pass over 1k to 100k awake vobs reports
//  "ns_per_vob" the same way. Files go to a scratch directory.
// ============================================================================
#include "zObject.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The class lists and a scratch directory, for one benchmark run.
class zCWorldBenchScope {
public:
    zCWorldBenchScope()
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), world(zGetWorldClassList())
    {
        char tmpl[] = "/tmp/skarbel-worldbench-XXXXXX";
        if (!mkdtemp(tmpl))
            std::abort();
        root = tmpl;
        before = std::filesystem::current_path();
        std::filesystem::current_path(root);
    }
    ~zCWorldBenchScope()
    {
        std::filesystem::current_path(before);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

private:
    zCClassRegistration foundation;
    zCClassRegistration render;
    zCClassRegistration world;
    std::filesystem::path before;
    std::string root;
};

void Populate(zCWorld& world, int count)
{
    zCVob* parent = nullptr;
    for (int i = 0; i < count; ++i) {
        zCVob* vob = new zCVob;
        vob->SetName("VOB_" + std::to_string(i));
        vob->trafo.SetTranslation(zVEC3(float(i % 1000), 0.0f, float(i / 1000)));
        if (i % 10 == 9 && parent)
            world.InsertVobUnderVob(vob, parent);
        else
            world.InsertVob(vob);
        parent = vob;
    }
}

}   // namespace

static void BM_WorldSaveLoad(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int binary = int(state.range(1));
    zCWorldBenchScope scope;
    zCWorld world;
    Populate(world, count);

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
        save += Seconds(t0, t1);
        load += Seconds(t1, t2);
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
        seconds += Seconds(t0, std::chrono::steady_clock::now());
    }
    state.counters["ns_per_vob"] = seconds * 1e9 / (double(state.iterations()) * count);
}
BENCHMARK(BM_WorldProcessActiveVobs)->Arg(1000)->Arg(10000)->Arg(100000);
