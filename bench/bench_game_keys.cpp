// ============================================================================
//  bench_game_keys.cpp - the debug keys over many NPCs, and the key help
//
//  - Extended Home over 1k and 10k NPCs: one full watch cycle (a press per
//    NPC). The watch steps on from the NPC watched last, so the time per
//    press stays flat; beside it, the walk from the list's head to the watch
//    index on every press (quadratic over a cycle) for comparison.
//  - RemoveNpcsFarFrom over 10k NPCs, all beyond the radius: linear.
//  - The key help's Redraw with its twelve pictures (goal: under 50 µs).
//  No peer.
// ============================================================================
#include "zGlideHost.h"
#include "oGame.h"
#include "oGameKeys.h"
#include "oKeyHelp.h"
#include "oTestPcx.h"
#include "oNpc.h"
#include "zRndGlide_Headless.h"
#include "zView.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

void* KeysBoard(const char* name)
{
    return hostGlideGetProcAddress(name);
}

// A session without engine in test mode, and `count` NPCs spread out.
struct zTKeysBench {
    oCGame* game = nullptr;
    explicit zTKeysBench(int count)
    {
        game = new oCGame;
        game->testMode = 1;
        oInstallDebugKeyHooks();
        oResetDebugKeys();
        for (int i = 0; i < count; i++) {
            auto* npc = new oCNpc;
            npc->SetWorldPosition(zVEC3(float(i) * 10.0f + 1000.0f, 0.0f, 0.0f));
        }
    }
    ~zTKeysBench()
    {
        while (oCNpc* npc = oCNpc::GetNpcList())
            delete npc;
        oResetDebugKeys();
        delete game;
    }
};

void BM_GameKeysWatchCycle(benchmark::State& state)
{
    const int count = int(state.range(0));
    zTKeysBench bench(count);
    for (auto _ : state)
        for (int i = 0; i < count; i++)
            bench.game->HandleEvent(292);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_GameKeysWatchCycle)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The walk to the watch index from the head on every press, for comparison.
void BM_GameKeysWatchCycleFromHead(benchmark::State& state)
{
    const int count = int(state.range(0));
    zTKeysBench bench(count);
    for (auto _ : state)
        for (int index = 1; index <= count; index++) {
            oCNpc* npc = oCNpc::GetNpcList();
            for (int i = 1; npc && i < index; i++)
                npc = npc->nextNpc;
            benchmark::DoNotOptimize(npc);
        }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_GameKeysWatchCycleFromHead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_GameKeysRemoveNpcsFarFrom(benchmark::State& state)
{
    const int count = int(state.range(0));
    zTKeysBench bench(0);
    auto* player = new oCNpc;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < count; i++)
            (new oCNpc)->SetWorldPosition(zVEC3(float(i) * 10.0f + 1000.0f, 0.0f, 0.0f));
        state.ResumeTiming();
        bench.game->RemoveNpcsFarFrom(player, player, 300.0f);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_GameKeysRemoveNpcsFarFrom)->Arg(10000)->Unit(benchmark::kMillisecond);

// An 8-bit PCX of a grey ramp.
std::vector<uint8_t> RampPcx(int width, int height)
{
    return oMakeTestPcx(width, height, [](int x, int y) { return (x + y) & 255; });
}

void BM_GameKeysKeyHelpRedraw(benchmark::State& state)
{
    char tmpl[] = "/tmp/benchkeyhelpXXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string before = std::filesystem::current_path().string();
    for (const char* name : oCKeyHelp::kPictureNames) {
        const std::vector<uint8_t> pcx = RampPcx(50, 20);
        std::ofstream(std::string(tmpl) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(pcx.data()), std::streamsize(pcx.size()));
    }
    zRndHeadless_UseBoard(&KeysBoard);
    zRndHeadless_Up("voodoo2");
    zCView::SetVideoMode(640, 480, 16);
    std::filesystem::current_path(tmpl);
    {
        oCKeyHelp help;                                         // made shown
        for (auto _ : state) {
            help.Redraw();
            benchmark::ClobberMemory();
        }
        state.counters["pictures"] = 0;
        for (int i = 0; i < oCKeyHelp::NUM_PICTURES; i++)
            state.counters["pictures"] += oCKeyHelp::GetPicture(i) ? 1 : 0;
    }
    oCKeyHelp::ReleasePictures();
    std::filesystem::current_path(before);
    zRndHeadless_Down();
    std::filesystem::remove_all(tmpl);
}
BENCHMARK(BM_GameKeysKeyHelpRedraw)->Unit(benchmark::kMicrosecond);

} // namespace
