// ============================================================================
//  bench_npc_frame.cpp - the NPCs' AI frame: the state machine, the command
//  queue and the routine's script calls
//
//  - BM_NpcAIFrame: 10, 50, 200 and 500 NPCs of the hall's warden routine
//    (data/scripts/GAME/GAME_AI.D: keeping watch by day, strolling by night)
//    run one 40 ms frame each, the clock advancing with it, from 19:58 on:
//    the switch to the night's state falls inside the run. "per_npc" should
//    stay flat over the counts (within 1.3 times); "calls_per_npc_frame" is
//    the script functions the states called per NPC and frame.
//  NPCs are made outside the timing. No peer.
// ============================================================================
#include <benchmark/benchmark.h>

#include "oNpcTestKit.h"

#include "oSessionManagers.h"
#include "oWorldClock.h"
#include "zFrameClock.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

std::string HallScripts()
{
    std::ifstream in(SKARBEL_DATA_DIR "/scripts/GAME/GAME_AI.D", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Every state function counts its calls.
    std::string scripts = "var int calls;\n" + text.str();
    for (const char* name : { "ZS_KEEPWATCH ()", "ZS_KEEPWATCH_LOOP ()", "ZS_KEEPWATCH_END ()", "ZS_STROLL ()",
                              "ZS_STROLL_LOOP ()", "ZS_STROLL_END ()" }) {
        const size_t at = scripts.find(std::string("func void ") + name);
        const size_t open = at == std::string::npos ? at : scripts.find('{', at);
        if (open != std::string::npos)
            scripts.insert(open + 1, " calls = calls + 1;");
    }
    return scripts + "instance BENCH_WARDEN(C_NPC) { guild = 6; attribute[0] = 80; dailyRoutine = Rtn_HallWarden; };\n";
}

void BM_NpcAIFrame(benchmark::State& state)
{
    const int count = int(state.range(0));
    oCNpcTestWorld kit;
    oCWorldClock clock;
    clock.SetTime(0, 19, 58);
    oCNpcStateMachine::clockOverride = &clock;
    oDefineExternals(&kit.parser, &clock);
    if (!kit.Parse(HallScripts())) {
        state.SkipWithError("the hall's scripts do not compile");
        oCNpcStateMachine::clockOverride = nullptr;
        return;
    }
    const int instance = kit.parser.GetIndex("BENCH_WARDEN");
    std::vector<std::unique_ptr<oCNpc>> npcs;
    for (int i = 0; i < count; i++) {
        npcs.push_back(std::make_unique<oCNpc>());
        npcs.back()->BindScriptInstance(instance, 0);
    }
    zframeClock.frameTimeFloat = 40.0f;
    zframeClock.frameTime = 40;
    int64_t frames = 0;
    for (auto _ : state) {
        clock.AdvanceBy(40);
        for (auto& npc : npcs) {
            kit.parser.SetInstanceByName("SELF", npc.get());
            npc->stateMachine.DoAI();
        }
        frames++;
    }
    state.counters["per_npc"] = benchmark::Counter(double(state.iterations()) * count,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["calls_per_npc_frame"] = frames ? double(kit.GetInt("CALLS")) / (double(frames) * count) : 0.0;
    npcs.clear();
    oCNpcStateMachine::clockOverride = nullptr;
}

} // namespace

BENCHMARK(BM_NpcAIFrame)->Arg(10)->Arg(50)->Arg(200)->Arg(500);
