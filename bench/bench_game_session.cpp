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
#include "zGlideHost.h"
#include "oGame.h"
#include "oGameHooks.h"
#include "oGameManager.h"
#include "oNpc.h"
#include "oTestLevel.h"
#include "zConsole.h"
#include "zError.h"
#include "zMenu.h"
#include "zRndGlide_Headless.h"
#include "zoption.h"

#include "win.h"

#include "zBenchTime.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

void* SessionBoard(const char* name)
{
    return hostGlideGetProcAddress(name);
}

// The engine up on a scratch copy of data/ with the scripts and levels.
struct zTSessionBench {
    std::string dir, before;
    std::string commandLine = "-ZNOSOUND -ZNOMUSIC";
    CGameManager* manager = nullptr;

    zTSessionBench()
    {
        char tmpl[] = "/tmp/benchsessionXXXXXX";
        if (!mkdtemp(tmpl))
            return;
        dir = tmpl;
        std::filesystem::copy(SKARBEL_DATA_DIR, dir, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(dir + "/worlds");
        oWriteTestScripts(dir + "/scripts");
        GrowScripts(dir + "/scripts/TEST.D");
        before = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        setenv("SKARBEL_LOCK_DIR", dir.c_str(), 1);
        zRndHeadless_UseBoard(&SessionBoard);
        winCmdLine = commandLine.data();
        zLOG::SetConsoleOutput(0);
        manager = new CGameManager;
        manager->Init();
        zLOG::SetConsoleOutput(0);
        zoptions->SetString("gameScripts", "TEST.SRC");
    }
    ~zTSessionBench()
    {
        if (manager) {
            manager->Done();
            delete manager;
            zCMenu::ResetState();
            zcon.Reset();
            ResetGameHooks();
        }
        winCmdLine = nullptr;
        zRndHeadless_UseBoard(nullptr);
        std::filesystem::current_path(before);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A script set of some weight: instances with initialisers and functions.
    static void GrowScripts(const std::string& file)
    {
        std::ofstream out(file, std::ios::app);
        for (int i = 0; i < 400; i++) {
            out << "instance NPC_" << i << "(C_NPC) { id = " << i << "; level = " << i % 7 << "; };\n";
            out << "func int CALC_" << i << "(var int a) { var int b; b = a * " << i
                << " + 3; if (b > 100) { return b - 100; }; return b; };\n";
        }
    }

    // The level with `vobs` plain vobs, named for its size; once per size.
    zTEXT Level(int vobs)
    {
        const zTEXT name = "LEVEL" + zTEXT(vobs) + ".TVX";
        if (!std::filesystem::exists(dir + "/worlds/" + name.c_str())) {
            oTTestLevel layout;
            layout.plainVobs = vobs;
            oWriteTestLevel(name, layout);
        }
        return name;
    }

    void RemoveParseCaches() const
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir + "/_compiled/scripts", ec))
            if (entry.path().extension() == ".TRE" || entry.path().extension() == ".tre")
                std::filesystem::remove(entry.path(), ec);
    }

    bool Ok() const { return manager != nullptr; }
};

zTSessionBench& Bench()
{
    static zTSessionBench bench;
    return bench;
}

// The engine, or the benchmark skipped.
zTSessionBench* Ready(benchmark::State& state)
{
    zTSessionBench& bench = Bench();
    if (bench.Ok())
        return &bench;
    state.SkipWithError("no engine");
    return nullptr;
}

// Time per vob of the level (the argument).
void PerVob(benchmark::State& state)
{
    state.counters["per_vob"] = benchmark::Counter(double(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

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
    for (auto _ : state) {
        auto* game = new oCGame;
        game->Start(1);
        game->timeStep = 0.04f;
        game->RunFrame();
        state.PauseTiming();
        delete game;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GameSessionNewGameToFirstFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- The savegame ----------------------------------------------------------------------------------------------
struct zTRunningGame {
    oCGame* game = nullptr;
    explicit zTRunningGame(zTSessionBench& bench, int vobs)
    {
        zoptions->SetString("gamePath", bench.Level(vobs));
        game = new oCGame;
        game->Start(1);
        game->timeStep = 0.04f;
        game->RunFrame();
    }
    ~zTRunningGame() { delete game; }
};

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
