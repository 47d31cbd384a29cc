// ============================================================================
//  bench_asc.cpp - the mesh-and-tree read of an ASC export
//
//  Exports of 50 bones and about 1k, 10k and 100k triangles are written by
//  tools/modelgen and read into a new prototype each pass. Items are the
//  file's lines, so items per second shows the time per line across sizes;
//  ratio_vs_assimp compares with assimp reading the same file, when it is there,
//  call by call in turns with ours, in CPU time (zBenchReadersInTurns). Each
//  assimp call sets up its importers afresh (about 3 ms here), which weighs
//  most at 1k.
// ============================================================================
#include "zBenchAssimp.h"
#include "zBenchTime.h"
#include "zError.h"
#include "zModelProto.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void BM_ReadAscMeshAndTree(benchmark::State& state)
{
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(0);
    char tmpl[] = "/tmp/skarbel-bench-asc-XXXXXX";
    const std::string root = mkdtemp(tmpl);
    const std::string path = root + "/SIZED.ASC";
    const std::string command = std::string("python3 '") + SKARBEL_MODELGEN + "' --sized 50 " +
                                std::to_string(state.range(0)) + " '" + path + "'";
    if (std::system(command.c_str()) != 0)
        return state.SkipWithError("modelgen failed");
    long lines = 0;
    {
        std::ifstream in(path);
        std::string l;
        while (std::getline(in, l))
            ++lines;
    }
    int polys = 0;
    auto own = [&] {
        zCModelPrototype* proto = new zCModelPrototype;
        proto->modelProtoName = "SIZED";
        zCModelAni* ani = nullptr;
        proto->Load3DSMAXAsc(ani, path.c_str(), "", 0, 0, 0, 1, 1, -1);
        polys = proto->nodeList.numInArray;
        proto->Release();
    };
    for (auto _ : state)
        own();
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["lines"] = double(lines);
    const zTAssimp& ai = zTAssimp::Get();
    if (ai.import)
        zBenchSetReaders(state, "ratio_vs_assimp", zBenchReadersInTurns(own, [&] { ai.Read(path.c_str()); }));
    (void)polys;
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

} // namespace

BENCHMARK(BM_ReadAscMeshAndTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
