// ============================================================================
//  zBenchSession.h - the engine on a scratch copy of data/ with the session
//  tests' scripts (grown by a few hundred instances and functions) and
//  generated levels, shared by the session and console benchmarks
// ============================================================================
#pragma once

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

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

inline void* SessionBoard(const char* name)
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

inline zTSessionBench& Bench()
{
    static zTSessionBench bench;
    return bench;
}

// The engine, or the benchmark skipped.
inline zTSessionBench* Ready(benchmark::State& state)
{
    zTSessionBench& bench = Bench();
    if (bench.Ok())
        return &bench;
    state.SkipWithError("no engine");
    return nullptr;
}

// Time per vob of the level (the argument).
inline void PerVob(benchmark::State& state)
{
    state.counters["per_vob"] = benchmark::Counter(double(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// A new game on the level the options name, with its first frame run.
inline oCGame* zBenchNewGame()
{
    auto* game = new oCGame;
    game->Start(1);
    game->timeStep = 0.04f;
    game->RunFrame();
    return game;
}

// The benchmark loop of NEW_GAME to the first frame; `prepare` runs untimed
// before each start, the session's end is not timed either.
template <class F>
void zBenchNewGamesToFirstFrame(benchmark::State& state, F prepare)
{
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        oCGame* game = zBenchNewGame();
        state.PauseTiming();
        delete game;
        state.ResumeTiming();
    }
}

inline void zBenchNewGamesToFirstFrame(benchmark::State& state)
{
    zBenchNewGamesToFirstFrame(state, [] {});
}

// A started new game on the level with `vobs` plain vobs, one frame run.
struct zTRunningGame {
    oCGame* game = nullptr;
    explicit zTRunningGame(zTSessionBench& bench, int vobs)
    {
        zoptions->SetString("gamePath", bench.Level(vobs));
        game = zBenchNewGame();
    }
    ~zTRunningGame() { delete game; }
};
