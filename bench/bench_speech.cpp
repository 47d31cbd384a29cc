// ============================================================================
//  bench_speech.cpp - NPCs speaking output units at once
//
//  20, 50 and 200 simulated characters each speak a library line of their
//  own (a sound and an animation command) over and over on the silent sound
//  system: "per speaker", the frame's time divided by the speakers, should
//  stay flat. Output to first command: the executor of an output unit, from
//  the queued AIT_OUTPUT to the unit's first command in the queue (the
//  library cutscene made, started and its commands queued): under 20 us.
// ============================================================================
#include "oAI_NpcManager.h"
#include "oCSPlayer.h"
#include "oNpcSimKit.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The game's player with a library of `units` lines held in memory.
struct oCSpeechBench {
    CCSPlayer       player;
    zCSoundSystemDummy silence;

    explicit oCSpeechBench(int units)
    {
        zframeClock.Reset();
        zsound = &silence;
        oSimFillLibrary(player, units, "BENCH_", "Ein Satz zum Messen", "BENCH.WAV");
    }
    ~oCSpeechBench()
    {
        zsound = nullptr;
        zframeClock.Reset();
    }
};

void BM_SpeechFrame(benchmark::State& state)
{
    const int speakers = int(state.range(0));
    oCSpeechBench bench(speakers);
    std::vector<std::unique_ptr<oCSimNpc>> npcs;
    std::vector<oCSimNpc*> all;
    for (int i = 0; i < speakers; ++i) {
        npcs.push_back(std::make_unique<oCSimNpc>(("SPEAKER_" + std::to_string(i)).c_str(), nullptr,
                                                  zVEC3(float(i % 20) * 300.0f, 0, float(i / 20) * 300.0f)));
        all.push_back(npcs.back().get());
    }
    for (auto _ : state) {
        for (int i = 0; i < speakers; ++i)
            if (!all[size_t(i)]->inCutscene && all[size_t(i)]->manager.GetNumCommands() == 0)
                all[size_t(i)]->manager.QueueOutput(i);
        oSimFrame(all, 40.0f);
    }
    state.counters["per speaker"] = benchmark::Counter(
        double(speakers), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpeechFrame)->Arg(20)->Arg(50)->Arg(200);

void BM_OutputToFirstCommand(benchmark::State& state)
{
    oCSpeechBench bench(4);
    oCSimNpc npc("SPEAKER");
    for (auto _ : state) {
        npc.manager.QueueOutput(1);
        npc.manager.ProcessCommands();                          // ExecOutput: the unit's commands are queued
        benchmark::DoNotOptimize(npc.manager.GetNumCommands());
        state.PauseTiming();
        npc.SetCutscene(nullptr);                               // let go of the line, empty the queue
        npc.manager.SetExecMode(2);
        npc.manager.DeleteAllCommands();
        npc.manager.ProcessCommands();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OutputToFirstCommand);

} // namespace
