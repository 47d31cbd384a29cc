// ============================================================================
//  bench_npc_savegame.cpp - savegames of worlds full of characters
//
//  - BM_NpcSavegameWrite / BM_NpcSavegameRead: a world of 50, 200 and 800
//    characters as a running game has them (ten items each, one a stack,
//    three queued commands, two used slots, a script state) beside 400
//    plain vobs, written as a savegame and read back, BINARY (mode 1) and
//    ASCII (mode 0). "per_npc" (time) and "bytes_per_npc" should stay flat
//    over the counts, within 1.2x; "npc_share" is the part of the savegame
//    the characters take (the file without them against the file with them).
//  The world is built outside the timing; reading replaces the world's vobs
//  with the ones read, each time the same. No peer.
// ============================================================================
#include <benchmark/benchmark.h>

#include "oNpcSaveKit.h"
#include "zScratchRoot.h"

#include <filesystem>
#include <memory>

namespace {

constexpr int kScenery = 400;

struct zTSaveBench {
    zCScratchRoot root{"bench-npc-savegame"};
    oCNpcSaveWorld save;
    long bytesWithout[2] = {0, 0};

    explicit zTSaveBench(int count)
    {
        for (int i = 0; i < kScenery; ++i) {
            auto* vob = new zCVob;
            vob->SetName("SCENERY_" + zTEXT(i));
            vob->SetWorldPosition(zVEC3(float(i % 40) * 100.0f, 0.0f, float(i / 40) * 100.0f));
            save.kit.world.InsertVob(vob);
        }
        for (int binary = 0; binary < 2; ++binary)
            bytesWithout[binary] = Write(binary);
        for (int i = 0; i < count; ++i)
            save.MakeBusy(i % 2 ? "GUARD" : "RIVAL", zVEC3(float(i % 30) * 150.0f, 0.0f, float(i / 30) * 150.0f));
    }
    ~zTSaveBench()
    {
        save.kit.world.DeleteVobs(nullptr);
        oCNpc::ResetStatics();
    }

    const char* File(int binary) const { return binary ? "BENCH.BIN.TVX" : "BENCH.TVX"; }
    long Write(int binary)
    {
        save.kit.world.SaveWorldArchive(File(binary), zWLD_SAVE_GAME_SAVED_DYN, binary, 0);
        return long(std::filesystem::file_size(root.root + "/" + File(binary)));
    }
};

void SetCounters(benchmark::State& state, int count, long bytes, long without)
{
    state.counters["per_npc"] = benchmark::Counter(double(state.iterations()) * count,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_npc"] = double(bytes - without) / count;
    state.counters["npc_share"] = bytes > 0 ? double(bytes - without) / double(bytes) : 0.0;
}

// Writes (reading = 0) or reads the savegame of the state's count and form.
void RunSavegame(benchmark::State& state, bool reading)
{
    const int count = int(state.range(0));
    const int binary = int(state.range(1));
    zTSaveBench bench(count);
    if (!bench.save.ok) {
        state.SkipWithError("the bench scripts do not compile");
        return;
    }
    long bytes = bench.Write(binary);
    for (auto _ : state) {
        if (reading)
            bench.save.kit.world.LoadWorldArchive(bench.File(binary), zWLD_LOAD_GAME_SAVED_DYN);
        else
            bytes = bench.Write(binary);
    }
    if (oCNpc::GetNpcListCount() != count)
        state.SkipWithError("the savegame did not bring every character back");
    SetCounters(state, count, bytes, bench.bytesWithout[binary]);
}

void BM_NpcSavegameWrite(benchmark::State& state)
{
    RunSavegame(state, false);
}

void BM_NpcSavegameRead(benchmark::State& state)
{
    RunSavegame(state, true);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int binary : {1, 0})
        for (int count : {50, 200, 800})
            b->Args({count, binary});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_NpcSavegameWrite)->Apply(Sizes);
BENCHMARK(BM_NpcSavegameRead)->Apply(Sizes);

} // namespace
