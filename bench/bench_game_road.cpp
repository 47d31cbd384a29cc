// ============================================================================
//  bench_game_road.cpp - the typical road on the project's own content
//
//  The engine on a scratch copy of data/ (the session benchmarks' one):
//  - NEW_GAME to the first level frame on HALLS.TVX, the scripts from
//    GAME.SRC (parse caches removed) and from the image GAME.DAT;
//  - a steady frame of the hall with the player in view at 640 x 480 on the
//    software board, split into the world's render, the HUD and the blit
//    (goal: at least 60 frames a second with the board's threads on all
//    cores).
//  No peer.
// ============================================================================
#include "zBenchSession.h"
#include "zBenchTime.h"

#include "zRenderer.h"

#include <vector>

namespace {

// The game options of the README's run while a benchmark runs; the session
// benchmarks' own afterwards.
struct zTRoadOptions {
    explicit zTRoadOptions(const char* scripts)
    {
        zoptions->SetString("gameScripts", scripts);
        zoptions->SetString("gamePath", "HALLS.TVX");
    }
    ~zTRoadOptions()
    {
        zoptions->SetString("gameScripts", "TEST.SRC");
        zoptions->SetString("gamePath", "");
    }
};

void BM_GameRoadNewGameToFirstFrame(benchmark::State& state)
{
    zTSessionBench* ready = Ready(state);
    if (!ready)
        return;
    zTSessionBench& bench = *ready;
    const bool image = state.range(0) != 0;
    zTRoadOptions options(image ? "GAME.DAT" : "GAME.SRC");
    {
        oCGame warm;
        warm.LoadScripts("GAME.SRC");                           // writes the image
    }
    zBenchNewGamesToFirstFrame(state, [&] {
        if (!image)
            bench.RemoveParseCaches();
    });
}
BENCHMARK(BM_GameRoadNewGameToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The steady frame, and its parts timed in turns: the world's render, the
// frame without the HUD (the HUD is the difference) and the blit alone.
void BM_GameRoadHallFrame(benchmark::State& state)
{
    zTSessionBench* ready = Ready(state);
    if (!ready)
        return;
    zTRoadOptions options("GAME.SRC");
    oCGame* game = zBenchNewGame();
    for (int i = 0; i < 9; i++)
        game->RunFrame();
    for (auto _ : state)
        game->RunFrame();
    std::vector<double> frames, renders, huds, blits;
    for (int round = 0; round < 5; round++) {
        const double frame = zBenchSecondsPerCall([&] { game->RunFrame(); }, 0.1);
        game->showHud = 0;
        const double noHud = zBenchSecondsPerCall([&] { game->RunFrame(); }, 0.1);
        game->showHud = 1;
        const double render = zBenchSecondsPerCall([&] {
            game->GetWorld()->Render(game->GetCamera());
            zrenderer->Vid_Unlock();
        }, 0.1);
        const double blit = zBenchSecondsPerCall([&] { zrenderer->Vid_Blit(); }, 0.1);
        frames.push_back(frame);
        renders.push_back(render);
        huds.push_back(frame - noHud);
        blits.push_back(blit);
    }
    const double frame = zBenchMedian(frames);
    state.counters["frames_per_s"] = frame > 0 ? 1.0 / frame : 0.0;
    state.counters["render_ms"] = zBenchMedian(renders) * 1000.0;
    state.counters["hud_ms"] = zBenchMedian(huds) * 1000.0;
    state.counters["blit_ms"] = zBenchMedian(blits) * 1000.0;
    delete game;
}
BENCHMARK(BM_GameRoadHallFrame)->Unit(benchmark::kMillisecond);

} // namespace
