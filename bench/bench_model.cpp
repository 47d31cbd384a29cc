// ============================================================================
//  bench_model.cpp - model scripts from source and from caches, the track
//  reader, and soft-skin deformation
//
//  BM_ModelLoad/N: a model written by tools/modelgen (50 bones, a soft skin
//  of 5k vertices, N anis of 100 frames) loaded through its model script;
//  the timed loop reads the caches the first load wrote. All figures are
//  this thread's CPU time (medians of 7 loads beside the loop), as the
//  machine may be busy: source_over_cache is the first load from the exports
//  over one load from the caches; cache_ms a load from the caches, fixed_ms
//  one of a script with the same hierarchy and meshes and no anis, so
//  ms_per_ani = (cache_ms - fixed_ms) / N and faults_per_ani (page faults)
//  show what each ani adds, which should not grow with N. Whether a load
//  finds the pages the last one freed is the heap's choice; the "_fresh"
//  figures give the heap's free memory back before each load, so each one
//  pays for new pages, as the first load of a model does.
//
//  BM_ReadTracks: an ani export of 50 bones and 1000 frames read as an ani;
//  ratio_vs_assimp is our time over assimp's for the same file, when assimp
//  is there (loaded at run time).
//
//  BM_Skinning/V/L: V vertices of L links each deformed by DeformVertices;
//  ratio_vs_plain is against the same sums over a plain array of entries,
//  ratio_vs_eigen against Eigen 3 (header-only, when it is there), both in
//  CPU time taken in turns. Items are vertex links, so items per second
//  shows the cost per link.
// ============================================================================
#include "zBenchAssimp.h"
#include "zBenchTime.h"
#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"
#include "zMeshSoftSkin.h"
#include "zModelProto.h"
#include "zObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#if __has_include(<eigen3/Eigen/Dense>)
#include <eigen3/Eigen/Dense>
#define SKARBEL_BENCH_EIGEN 1
#endif

namespace {

void Quiet()
{
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(0);
    zLOG::msgBoxLevel = 99;
}

std::string TempDir(const char* prefix)
{
    std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
    return mkdtemp(tmpl.data());
}

bool Modelgen(const std::string& args)
{
    return std::system((std::string("python3 '") + SKARBEL_MODELGEN + "' " + args).c_str()) == 0;
}

// CPU seconds and page faults of one call of `work`, medians over `calls`;
// `fresh`: the heap's free memory goes back to the system before each call,
// so every call takes new pages as the first load of a model does.
template <class F>
void zBenchCpuMedian(F work, int calls, bool fresh, double& seconds, double& faults)
{
    std::vector<double> times, faultCounts;
    for (int i = 0; i < calls; ++i) {
        if (fresh)
            malloc_trim(0);
        const long faultsBefore = zBenchThreadPageFaults();
        const double start = zBenchThreadCpuSeconds();
        work();
        times.push_back(zBenchThreadCpuSeconds() - start);
        faultCounts.push_back(double(zBenchThreadPageFaults() - faultsBefore));
    }
    seconds = zBenchMedian(times);
    faults = zBenchMedian(faultCounts);
}

void BM_ModelLoad(benchmark::State& state)
{
    Quiet();
    const std::filesystem::path before = std::filesystem::current_path();
    const zTEXT beforeRoot = zFILE::GetRootDir();               // the configuration below moves it
    const int anis = int(state.range(0));
    const std::string root = TempDir("skarbel-bench-mds");
    if (!Modelgen("--figure FIG 50 5000 " + std::to_string(anis) + " 100 '" + root + "'"))
        return state.SkipWithError("modelgen failed");
    // The same hierarchy and meshes without anis: the part of a load that
    // does not grow with the ani count.
    if (FILE* base = std::fopen((root + "/FIGBASE.MDS").c_str(), "w")) {
        std::fputs("Model (\"FIGBASE\")\n{\n\tmeshAndTree (\"FIG.ASC\")\n}\n", base);
        std::fclose(base);
    }
    std::filesystem::create_directories(root + "/_COMPILED/ANIMS");
    zconfig.InitDefault(root);
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };

    auto loadScript = [](const char* script) {
        zCModelPrototype* proto = zCModelPrototype::Load(script);
        const int count = proto ? proto->anis.numInArray : -1;
        if (proto)
            proto->Release();
        return count;
    };
    auto load = [&] { return loadScript("FIG.MDS"); };
    auto loadBase = [&] { return loadScript("FIGBASE.MDS"); };
    const double sourceStart = zBenchThreadCpuSeconds();
    if (load() < anis || loadBase() < 0)
        return state.SkipWithError("the model did not load");
    const double source = zBenchThreadCpuSeconds() - sourceStart;
    for (auto _ : state)
        benchmark::DoNotOptimize(load());
    state.SetItemsProcessed(state.iterations() * anis);
    for (const bool fresh : { false, true }) {
        double cache = 0, fixed = 0, cacheFaults = 0, fixedFaults = 0;
        zBenchCpuMedian(load, 7, fresh, cache, cacheFaults);
        zBenchCpuMedian(loadBase, 7, fresh, fixed, fixedFaults);
        const std::string mode = fresh ? "_fresh" : "";
        if (!fresh)
            state.counters["source_over_cache"] = source / cache;
        state.counters["cache_ms" + mode] = cache * 1e3;
        state.counters["fixed_ms" + mode] = fixed * 1e3;
        state.counters["ms_per_ani" + mode] = (cache - fixed) * 1e3 / anis;
        state.counters["faults_per_ani" + mode] = (cacheFaults - fixedFaults) / anis;
    }
    zconfig.Clear();
    zFILE::SetRootDir(beforeRoot);                              // later benchmarks' paths are not below it
    std::filesystem::current_path(before);                      // the root made current goes
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

void BM_ReadTracks(benchmark::State& state)
{
    Quiet();
    const std::string root = TempDir("skarbel-bench-tracks");
    const std::string path = root + "/TRACKS.ASC";
    if (!Modelgen("--tracks 50 1000 '" + path + "'"))
        return state.SkipWithError("modelgen failed");
    zCModelPrototype* proto = new zCModelPrototype;
    proto->modelProtoName = "TRACKS";
    zCModelAni* ani = nullptr;
    proto->Load3DSMAXAsc(ani, path.c_str(), "0", 0, 0, 0, 1, 1, -1);
    int frames = 0;
    auto own = [&] {
        zCModelAni* read = nullptr;
        proto->Load3DSMAXAsc(read, path.c_str(), "READ", 0, -1, 1, 0, 0, -1);
        frames = read ? read->numFrames : 0;
        proto->anis.numInArray = 0;                             // this pass's ani only
        delete read;
    };
    for (auto _ : state)
        own();
    if (frames != 1000)
        state.SkipWithError("the tracks were not read");
    state.SetItemsProcessed(state.iterations() * 50 * 1000);
    const zTAssimp& ai = zTAssimp::Get();
    if (ai.import)
        zBenchSetReaders(state, "ratio_vs_assimp", zBenchReadersInTurns(own, [&] { ai.Read(path.c_str()); }));
    proto->Release();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// The same weighted sums over a plain array.
struct zTPlainEntry {
    int             node;
    float           weight;
    zVEC3           pos;
};

void BM_Skinning(benchmark::State& state)
{
    const int numVerts = int(state.range(0)), links = int(state.range(1)), numNodes = 50;
    zCMeshSoftSkin* skin = new zCMeshSoftSkin;
    skin->AllocVertWeightStream(numVerts, numVerts * links);
    std::vector<int> counts;
    std::vector<zTPlainEntry> plain;
    for (int v = 0; v < numVerts; ++v) {
        skin->AddVertex(zVEC3(0, 0, 0));
        skin->AddNumWeightEntry(links);
        counts.push_back(links);
        for (int l = 0; l < links; ++l) {
            zTWeightEntry e;
            e.nodeIndex = (v + 7 * l) % numNodes;
            e.weight    = 1.0f / float(links);
            e.vertPosOS = zVEC3(float(v % 13), float(l), float(v % 7));
            skin->AddWeightEntry(e);
            plain.push_back({ e.nodeIndex, e.weight, e.vertPosOS });
        }
    }
    std::vector<zMAT4> nodes(static_cast<size_t>(numNodes));
    for (int n = 0; n < numNodes; ++n) {
        nodes[size_t(n)] = zMAT4::MakeRotation(zVEC3(0, 1, 0), 0.05f * float(n));
        nodes[size_t(n)].SetTranslation(zVEC3(float(n), 2, 3));
    }
    auto own = [&] { skin->DeformVertices(nodes.data(), numNodes, 100.0f); };
    std::vector<zVEC3> out(static_cast<size_t>(numVerts));
    auto plainLoop = [&] {
        const zTPlainEntry* e = plain.data();
        for (int v = 0; v < numVerts; ++v) {
            zVEC3 sum(0, 0, 0);
            for (int l = 0; l < counts[size_t(v)]; ++l, ++e)
                sum += e->weight * (nodes[size_t(e->node)] * e->pos);
            out[size_t(v)] = sum;
        }
        benchmark::DoNotOptimize(out.data());
    };
    for (auto _ : state)
        own();
    state.SetItemsProcessed(state.iterations() * numVerts * links);
    zBenchSetRatio(state, "ratio_vs_plain", zBenchCpuRatioInTurns(own, plainLoop));
#ifdef SKARBEL_BENCH_EIGEN
    struct zTEigenEntry {
        int             node;
        float           weight;
        Eigen::Vector3f pos;
    };
    std::vector<zTEigenEntry> eigenEntries;
    for (const zTPlainEntry& e : plain)
        eigenEntries.push_back({ e.node, e.weight, Eigen::Vector3f(e.pos.x, e.pos.y, e.pos.z) });
    std::vector<Eigen::Matrix<float, 3, 4>> eigenNodes(static_cast<size_t>(numNodes));
    for (int n = 0; n < numNodes; ++n)
        for (int r = 0; r < 3; ++r)
            eigenNodes[size_t(n)].row(r) << nodes[size_t(n)].v[r].x, nodes[size_t(n)].v[r].y, nodes[size_t(n)].v[r].z,
                nodes[size_t(n)].v[r].w;
    std::vector<Eigen::Vector3f> eigenOut(static_cast<size_t>(numVerts));
    auto eigenLoop = [&] {
        const zTEigenEntry* e = eigenEntries.data();
        for (int v = 0; v < numVerts; ++v) {
            Eigen::Vector3f sum = Eigen::Vector3f::Zero();
            for (int l = 0; l < counts[size_t(v)]; ++l, ++e) {
                const Eigen::Matrix<float, 3, 4>& m = eigenNodes[size_t(e->node)];
                sum += e->weight * (m.leftCols<3>() * e->pos + m.col(3));
            }
            eigenOut[size_t(v)] = sum;
        }
        benchmark::DoNotOptimize(eigenOut.data());
    };
    zBenchSetRatio(state, "ratio_vs_eigen", zBenchCpuRatioInTurns(own, eigenLoop));
#endif
    skin->Release();
}

} // namespace

BENCHMARK(BM_ModelLoad)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReadTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Skinning)->ArgsProduct({ { 1000, 5000, 20000 }, { 1, 2, 3 } })->Unit(benchmark::kMicrosecond);
