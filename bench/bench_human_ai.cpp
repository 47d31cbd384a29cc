// ============================================================================
//  bench_human_ai.cpp - the human AI's frame and the near enemies
//
//  BM_HumanAIFrame: 100 or 1,000 standing NPC doubles on the runner's human
//  figure with the human AI, a tenth within 4000 of the player (equally
//  crowded in both), the rest farther (they fall asleep in sleep mode 2 on
//  their first frame). An
//  iteration runs every NPC's frame; items_per_second counts the near ones,
//  so the time per near NPC should stay flat from 100 to 1,000.
//  BM_HumanAISleeping runs only the far ones' frames: a sleeping NPC's frame
//  should cost under 5 % of a near one's.
//  BM_CollectNearEnemies: 10, 100 or 1,000 armed, living NPCs spread over
//  the level, a fifth within the ±600 box around the player: the cost should
//  grow linearly with the NPCs in the box, not with the level's; "enemies"
//  counts those found (alive, armed, in sight).
//  No peer: the human AI is the game's own.
// ============================================================================
#include "oAIHuman.h"
#include "oItem.h"
#include "oNpc.h"
#include "zFrameClock.h"
#include "zObject.h"
#include "zSimNpc.h"
#include "zSimPlayer.h"
#include "zVob.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

class zCHumanAIBench {
public:
    explicit zCHumanAIBench(int npcs)
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), worldClasses(zGetWorldClassList()),
          gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList()), items(zGetItemClassList()),
          npcClasses(zGetNpcClassList())
    {
        sim = std::make_unique<zCPlayerSim>();
        sim->level.Ground(-12000, -12000, 12000, 12000);
        sim->level.Compile();
        sim->AddHuman(zVEC3(0.0f), zVEC3(0, 0, 1), new oCAIHuman);
        player = sim->humanNpc;
        player->recordCalls = false;                            // a run's memory stays the same
        static_cast<oCAIHuman*>(player->ai)->Init(player);
        oCAIHuman::scenePlayer = player;
        // The near tenth on a sunflower spiral from 500 out, as densely at
        // 100 as at 1,000 NPCs (one per 250 x 250 about; within 3000 for
        // 100 of them), so that the time per near one shows what the
        // number of NPCs costs, not their crowding; the rest in rows 100
        // apart from 5000 on.
        const int near = npcs / 10;
        for (int i = 0; i < npcs; i++) {
            const bool isNear = i < near;
            const int k = isNear ? i : i - near;
            const float radius = isNear ? 500.0f + 250.0f * std::sqrt(float(k)) : 5000.0f + float(k % 60) * 100.0f;
            const float angle = float(k) * (isNear ? 2.39996f : 0.7f);
            auto* ai = new oCAIHuman;
            sim->AddHuman(zVEC3(radius * std::sin(angle), 0.0f, radius * std::cos(angle)), zVEC3(0, 0, 1), ai);
            ai->Init(sim->humanNpc);
            sim->humanNpc->player = false;
            sim->humanNpc->recordCalls = false;
            (isNear ? nearVobs : farVobs).push_back(sim->humanNpc);
        }
        zframeClock.Reset();
        zframeClock.SetFrameTime(40.0f);
        for (int i = 0; i < 3; i++)
            Frame(true, true);                                  // the far ones fall asleep
    }
    ~zCHumanAIBench() { oCAIHuman::scenePlayer = nullptr; }

    void Frame(bool nearOnes, bool farOnes)
    {
        if (nearOnes)
            for (zCVob* vob : nearVobs)
                vob->DoFrameActivity();
        if (farOnes)
            for (zCVob* vob : farVobs)
                vob->DoFrameActivity();
    }

    zCClassRegistration foundation, render, worldClasses, gameBase, character, items, npcClasses;
    std::unique_ptr<zCPlayerSim> sim;
    zCSimNpc* player = nullptr;
    std::vector<zCVob*> nearVobs, farVobs;
};

void BM_HumanAIFrame(benchmark::State& state)
{
    zCHumanAIBench bench(int(state.range(0)));
    for (auto _ : state)
        bench.Frame(true, true);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bench.nearVobs.size()));
    state.counters["asleep"] = double(bench.farVobs.size());
}
BENCHMARK(BM_HumanAIFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_HumanAINearOnly(benchmark::State& state)
{
    zCHumanAIBench bench(int(state.range(0)));
    for (auto _ : state)
        bench.Frame(true, false);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bench.nearVobs.size()));
}
BENCHMARK(BM_HumanAINearOnly)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_HumanAISleeping(benchmark::State& state)
{
    zCHumanAIBench bench(int(state.range(0)));
    for (auto _ : state)
        bench.Frame(false, true);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bench.farVobs.size()));
}
BENCHMARK(BM_HumanAISleeping)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Armed NPCs over a level of 8000 by 8000, a fifth of them near the player.
class zCEnemyBench {
public:
    explicit zCEnemyBench(int npcs)
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), worldClasses(zGetWorldClassList()),
          gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList()), items(zGetItemClassList()),
          npcClasses(zGetNpcClassList())
    {
        sim = std::make_unique<zCPlayerSim>();
        sim->level.Ground(-4000, -4000, 4000, 4000);
        sim->level.Compile();
        hero = new oCNpc;
        sim->level.world.InsertVob(hero);
        hero->SetWorldPosition(zVEC3(0.0f, 100.0f, 0.0f));
        ai = new oCAIHuman;
        hero->humanAI = ai;
        ai->Init(hero);
        oCNpc::player = hero;
        for (int i = 0; i < npcs; i++) {
            const bool isNear = i % 5 == 0;
            const float radius = isNear ? 100.0f + 400.0f * float(i) / float(npcs) : 1000.0f + 2900.0f * float(i) / float(npcs);
            const float angle = float(i) * 0.7f;
            // Placed before entering the world: moved in it, each would
            // collide with the hero at the origin and stay there.
            auto* npc = new oCNpc;
            npc->SetWorldPosition(zVEC3(radius * std::sin(angle), 100.0f, radius * std::cos(angle)));
            sim->level.world.InsertVob(npc);
            npc->SetFightMode(1);
            // Alive: a character without hit points is dead and no enemy.
            npc->block.attribute[NPC_ATR_HITPOINTS] = npc->block.attribute[NPC_ATR_HITPOINTS_MAX] = 40;
        }
    }
    ~zCEnemyBench()
    {
        oCNpc::player = nullptr;
        oCAIHuman::ResetStatics();
    }

    zCClassRegistration foundation, render, worldClasses, gameBase, character, items, npcClasses;
    std::unique_ptr<zCPlayerSim> sim;
    oCNpc* hero = nullptr;
    oCAIHuman* ai = nullptr;
};

void BM_CollectNearEnemies(benchmark::State& state)
{
    zCEnemyBench bench(int(state.range(0)));
    for (auto _ : state) {
        bench.ai->CollectNearEnemies();
        benchmark::DoNotOptimize(oCAIHuman::GetNearEnemies().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.counters["enemies"] = double(oCAIHuman::GetNearEnemies().size());
}
BENCHMARK(BM_CollectNearEnemies)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
