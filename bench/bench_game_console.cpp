// ============================================================================
//  bench_game_console.cpp - console lines through the engine's and the
//  game's evaluators in a running session
//
//  - One line through both evaluators, as the console offers it: an engine
//    line ("ZTOGGLE VOBBOX"), a game line found early ("toggle time") and
//    one found last, unknown to both ("xyz"). Goal: under 10 us a line.
//  - "insert" of N NPC instances ahead of the player (1k, 10k): the time
//    per insertion should stay flat.
//  - "ZLIST MESH" over N shared meshes (1k, 10k): the time per mesh should
//    stay flat.
//  No peer.
// ============================================================================
#include "zBenchSession.h"

#include "oGameConsole.h"
#include "z3d.h"

#include <vector>

namespace {

int EvalLine(const zTEXT& line)
{
    zTEXT reply;
    return EvalEngineCommand(line, reply) || ConsoleEvalFunc(line, reply);
}

void BM_GameConsoleLine(benchmark::State& state)
{
    zTSessionBench* ready = Ready(state);
    if (!ready)
        return;
    zTRunningGame running(*ready, 1000);
    ToggleConsole();
    static const char* const lines[] = {"ZTOGGLE VOBBOX", "toggle time", "xyz"};
    const zTEXT line = lines[state.range(0)];
    zLOG::minLevel = 2;                                         // the lines' own reports are not timed
    for (auto _ : state)
        benchmark::DoNotOptimize(EvalLine(line));
    zLOG::minLevel = 1;
    state.SetLabel(line.c_str());
}
BENCHMARK(BM_GameConsoleLine)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_GameConsoleInsert(benchmark::State& state)
{
    zTSessionBench* ready = Ready(state);
    if (!ready)
        return;
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* running = new zTRunningGame(*ready, 1000);
        ToggleConsole();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i)
            EvalLine("insert NPC_" + zTEXT(i % 400));
        state.PauseTiming();
        delete running;
        state.ResumeTiming();
    }
    PerVob(state);
}
BENCHMARK(BM_GameConsoleInsert)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GameConsoleListMeshes(benchmark::State& state)
{
    zTSessionBench* ready = Ready(state);
    if (!ready)
        return;
    zTRunningGame running(*ready, 1000);
    std::vector<zCMesh*> meshes;
    for (int i = 0; i < state.range(0); ++i)
        meshes.push_back(new zCMesh);
    zLOG::minLevel = 2;                                         // the list's formatting is timed, not the log
    for (auto _ : state)
        EvalLine("ZLIST MESH");
    zLOG::minLevel = 1;
    for (zCMesh* mesh : meshes)
        mesh->Release();
    PerVob(state);
}
BENCHMARK(BM_GameConsoleListMeshes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
