// ============================================================================
//  bench_game_shell.cpp - the game shell's start-up to the first frame of the
//  main menu, and its shut-down
//
//  The whole engine start-up (files, options, views, renderer on the
//  software board linked into this program, lens flares, light presets,
//  menu scripts) on a scratch copy of data/, then the main menu opened to its
//  first full frame; apart, the shut-down back to nothing. Warm: the texture
//  cache already holds the compiled textures (goal: start-up under 0.5 s);
//  cold: the compiled textures are removed before every start. No peer.
// ============================================================================
#include "zGlideHost.h"
#include "oGameHooks.h"
#include "oGameManager.h"
#include "zConsole.h"
#include "zError.h"
#include "zMenu.h"
#include "zRndGlide_Headless.h"
#include "zView.h"

#include "win.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

void* ShellBoard(const char* name)
{
    return hostGlideGetProcAddress(name);
}

struct zTShellBench {
    std::string dir, before;
    std::string commandLine = "-ZNOSOUND -ZNOMUSIC";

    zTShellBench()
    {
        char tmpl[] = "/tmp/benchshellXXXXXX";
        if (!mkdtemp(tmpl))
            return;
        dir = tmpl;
        std::filesystem::copy(SKARBEL_DATA_DIR, dir, std::filesystem::copy_options::recursive);
        before = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        setenv("SKARBEL_LOCK_DIR", dir.c_str(), 1);
        zRndHeadless_UseBoard(&ShellBoard);
        winCmdLine = commandLine.data();
    }
    ~zTShellBench()
    {
        winCmdLine = nullptr;
        zRndHeadless_UseBoard(nullptr);
        std::filesystem::current_path(before);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The engine up and the main menu at its first full frame.
    static zCMenu* StartUp(CGameManager& manager)
    {
        manager.Init();
        zLOG::SetConsoleOutput(0);
        zCMenu* menu = zCMenu::Create("MENU_MAIN");
        menu->ScreenInit();                     // opens over a few frames
        zCMenu::RenderScreen();
        return menu;
    }
    static void ShutDown(CGameManager& manager, zCMenu* menu)
    {
        menu->ScreenDone();
        delete menu;
        manager.Done();
        zCMenu::ResetState();
        zcon.Reset();
        ResetGameHooks();
    }
    void RemoveCompiledTextures() const
    {
        std::error_code ec;
        std::filesystem::remove_all(dir + "/_compiled/textures", ec);
        std::filesystem::create_directories(dir + "/_compiled/textures", ec);
    }
};

void RunStartUp(benchmark::State& state, bool cold)
{
    zTShellBench bench;
    if (bench.dir.empty()) {
        state.SkipWithError("no scratch copy of data/");
        return;
    }
    zLOG::SetConsoleOutput(0);
    {
        CGameManager warm;                      // fills the texture cache
        zTShellBench::ShutDown(warm, zTShellBench::StartUp(warm));
    }
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            bench.RemoveCompiledTextures();
            state.ResumeTiming();
        }
        CGameManager manager;
        zCMenu* menu = zTShellBench::StartUp(manager);
        state.PauseTiming();
        zTShellBench::ShutDown(manager, menu);
        state.ResumeTiming();
    }
}

void BM_GameShellStartUpToMainMenuWarm(benchmark::State& state) { RunStartUp(state, false); }
BENCHMARK(BM_GameShellStartUpToMainMenuWarm)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GameShellStartUpToMainMenuCold(benchmark::State& state) { RunStartUp(state, true); }
BENCHMARK(BM_GameShellStartUpToMainMenuCold)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_GameShellShutDown(benchmark::State& state)
{
    zTShellBench bench;
    if (bench.dir.empty()) {
        state.SkipWithError("no scratch copy of data/");
        return;
    }
    zLOG::SetConsoleOutput(0);
    for (auto _ : state) {
        state.PauseTiming();
        CGameManager manager;
        zCMenu* menu = zTShellBench::StartUp(manager);
        state.ResumeTiming();
        zTShellBench::ShutDown(manager, menu);
    }
}
BENCHMARK(BM_GameShellShutDown)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
