// ============================================================================
//  bench_qwf.cpp - old text worlds beside ASCII archive worlds
//
//  The same generated world of 10,000 vobs (a tenth of them children of
//  another) is saved and loaded as a .QWF text world and as an ASCII archive
//  world. Counters: "qwf_save_ms", "qwf_load_ms", and the text form's time
//  over the archive's for saving, loading and both ("ratio_vs_archive";
//  goal: at most 1.5).
// ============================================================================
#include "zBenchWorld.h"
#include "zDisk_File.h"

#include <benchmark/benchmark.h>

#include <chrono>

static void BM_QwfSaveLoad(benchmark::State& state)
{
    const int count = int(state.range(0));
    zCWorldBenchScope scope;
    zCWorld world;
    zBenchPopulateWorld(world, count);

    double qwfSave = 0.0, qwfLoad = 0.0, arcSave = 0.0, arcLoad = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        {
            zFILE_FILE file;
            if (file.Create(zTEXT("BENCH.QWF")) != 0)
                return state.SkipWithError("the text world could not be created");
            world.SaveWorldFile(file, zWLD_SAVE_EDITOR_COMPILED, 0);
            file.Close();
        }
        const auto t1 = std::chrono::steady_clock::now();
        {
            zCWorld loaded;
            zFILE_FILE file;
            file.Open(zTEXT("BENCH.QWF"));
            loaded.LoadWorldFile(file, zWLD_LOAD_GAME_STARTUP);
            file.Close();
            if (loaded.CountVobs() != count)
                return state.SkipWithError("the text world lost vobs");
        }
        const auto t2 = std::chrono::steady_clock::now();
        if (!world.SaveWorldArchive("BENCH.TVX", zWLD_SAVE_EDITOR_COMPILED, 0, 0))
            return state.SkipWithError("the archive world could not be saved");
        const auto t3 = std::chrono::steady_clock::now();
        {
            zCWorld loaded;
            loaded.LoadWorldArchive("BENCH.TVX", zWLD_LOAD_GAME_STARTUP);
            if (loaded.CountVobs() != count)
                return state.SkipWithError("the archive world lost vobs");
        }
        const auto t4 = std::chrono::steady_clock::now();
        qwfSave += zBenchSeconds(t0, t1);
        qwfLoad += zBenchSeconds(t1, t2);
        arcSave += zBenchSeconds(t2, t3);
        arcLoad += zBenchSeconds(t3, t4);
    }
    const double runs = double(state.iterations());
    state.counters["qwf_save_ms"] = qwfSave * 1e3 / runs;
    state.counters["qwf_load_ms"] = qwfLoad * 1e3 / runs;
    state.counters["save_ratio_vs_archive"] = qwfSave / arcSave;
    state.counters["load_ratio_vs_archive"] = qwfLoad / arcLoad;
    state.counters["ratio_vs_archive"] = (qwfSave + qwfLoad) / (arcSave + arcLoad);
}
BENCHMARK(BM_QwfSaveLoad)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
