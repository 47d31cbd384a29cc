// ============================================================================
//  bench_game_session.cpp - a game session's new game, savegame and frame
//
//  The engine runs on a scratch copy of data/ with the session tests' game
//  scripts (grown by a few hundred instances and functions) and generated
//  levels: the tests' room with 1k, 10k or 100k plain vobs.
//  - NEW_GAME to the first frame by stage: the scripts from source (parse
//    caches removed) and from their compiled image (goal: the image at least
//    5x faster), the level's load, and the whole start with its first frame.
//  - SaveGame and LoadGame at 1k, 10k and 100k vobs: the time per vob should
//    stay flat.
//  - RunFrame beside the world's render alone: the session's own part of a
//    frame (goal: under 3 % of the render).
//  No peer.
// ============================================================================
#include "zBenchSession.h"
#include "zBenchTime.h"

namespace {

// ---- NEW_GAME by stage -----------------------------------------------------------------------------------
void BM_GameSessionScripts(benchmark::State& state)
{
    zTSessionBench* ready = Ready(state);
    if (!ready)
        return;
    zTSessionBench& bench = *ready;
    oCGame game;
    game.LoadScripts("TEST.SRC");                               // writes the image
    const double source = zBenchSecondsPerCall([&] {
        bench.RemoveParseCaches();
        game.LoadScripts("TEST.SRC");
    });
    const double image = zBenchSecondsPerCall([&] { game.LoadScripts("TEST.DAT"); });
    for (auto _ : state)
        game.LoadScripts(state.range(0) ? "TEST.DAT" : "TEST.SRC");
    state.counters["source_ms"] = source * 1000.0;
    state.counters["image_ms"] = image * 1000.0;
    state.counters["image_speedup"] = image > 0 ? source / image : 0.0;
}
BENCHMARK(BM_GameSessionScripts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GameSessionLoadLevel(benchmark::State& state)
{
    zTSessionBench* ready = Ready(state);
    if (!ready)
        return;
    zTSessionBench& bench = *ready;
    const zTEXT level = bench.Level(int(state.range(0)));
    for (auto _ : state) {
        oCWorld world;
        world.LoadWorld(level, zWLD_LOAD_GAME_STARTUP);
        state.PauseTiming();
        world.ClearWorld();
        state.ResumeTiming();
    }
    state.counters["vobs"] = double(state.range(0));
}
BENCHMARK(BM_GameSessionLoadLevel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GameSessionNewGameToFirstFrame(benchmark::State& state)
{
    zTSessionBench* ready = Ready(state);
    if (!ready)
        return;
    zTSessionBench& bench = *ready;
    zoptions->SetString("gamePath", bench.Level(int(state.range(0))));
    zBenchNewGamesToFirstFrame(state);
}
BENCHMARK(BM_GameSessionNewGameToFirstFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- The savegame ----------------------------------------------------------------------------------------------
void BM_GameSessionSaveGame(benchmark::State& state)
{
    zTSessionBench* ready = Ready(state);
    if (!ready)
        return;
    zTSessionBench& bench = *ready;
    zTRunningGame running(bench, int(state.range(0)));
    for (auto _ : state)
        running.game->SaveGame("SAVEGAME0.TVX");
    PerVob(state);
}
BENCHMARK(BM_GameSessionSaveGame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GameSessionLoadGame(benchmark::State& state)
{
    zTSessionBench* ready = Ready(state);
    if (!ready)
        return;
    zTSessionBench& bench = *ready;
    zTRunningGame running(bench, int(state.range(0)));
    running.game->SaveGame("SAVEGAME0.TVX");
    for (auto _ : state)
        running.game->LoadGame("SAVEGAME0.TVX");
    PerVob(state);
}
BENCHMARK(BM_GameSessionLoadGame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---- The frame ----------------------------------------------------------------------------------------------------
// The frame and the world's render alone, timed in turns; the counter is the
// frame's share beyond the render.
void BM_GameSessionFrameBeyondRender(benchmark::State& state)
{
    zTSessionBench* ready = Ready(state);
    if (!ready)
        return;
    zTSessionBench& bench = *ready;
    zTRunningGame running(bench, 1000);
    oCGame* game = running.game;
    for (auto _ : state)
        game->RunFrame();
    std::vector<double> shares, sharesNoHud;
    for (int round = 0; round < 5; round++) {
        const double frame = zBenchSecondsPerCall([&] { game->RunFrame(); }, 0.1);
        game->showHud = 0;
        const double frameNoHud = zBenchSecondsPerCall([&] { game->RunFrame(); }, 0.1);
        game->showHud = 1;
        const double render = zBenchSecondsPerCall([&] {
            game->GetWorld()->Render(game->GetCamera());
            zrenderer->Vid_Unlock();
            zrenderer->Vid_Blit();
        }, 0.1);
        shares.push_back(render > 0 ? (frame - render) / render * 100.0 : 0.0);
        sharesNoHud.push_back(render > 0 ? (frameNoHud - render) / render * 100.0 : 0.0);
    }
    state.counters["beyond_render_pct"] = zBenchMedian(shares);
    state.counters["beyond_render_pct_nohud"] = zBenchMedian(sharesNoHud);
}
BENCHMARK(BM_GameSessionFrameBeyondRender)->Unit(benchmark::kMillisecond);

} // namespace
