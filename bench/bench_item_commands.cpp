// ============================================================================
//  bench_item_commands.cpp - NPCs picking items up, dropping and throwing
//  them, and taking a torch in and out, frame after frame
//
//  20 and 200 characters, each with its own model of one shared figure
//  (as the game loads one prototype per model file for all who wear it),
//  cycle through take, drop, throw and the torch's way up and down; every
//  frame runs each one's commands and animations. "per NPC frame" should
//  stay flat within 1.3x from 20 to 200; the animations' names are looked
//  up once per character (the first frames), never per frame.
// ============================================================================
#include "oActorCmdKit.h"
#include "oNpc.h"
#include "z3d.h"
#include "oWorld.h"
#include "zWorldClasses.h"

#include <benchmark/benchmark.h>

namespace {

struct zTCrowd {
    zTCrowd(int n)
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), world(zGetWorldClassList()),
          gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList()), items(zGetItemClassList()),
          npcs(zGetNpcClassList())
    {
        zCModel* figure = oMakeFigure(oHumanFigureAnis());
        zCModelPrototype* proto = figure->modelProtoList[0];
        for (int i = 0; i < n; ++i) {
            zCModel* model = figure;
            if (i > 0) {
                proto->refCtr++;                                // the new model's reference
                model = new zCModel(proto);
            }
            auto npc = std::make_unique<oCActorNpc>("NPC", model, nullptr);
            npc->ai->StartStandAni();
            oCItem* stone = npc->NewItem(1);
            stone->SetFlag(ITEM_THROWABLE);
            oCItem* torch = npc->NewItem(2);
            npc->ground.insert(stone);
            npc->slots[1] = torch;
            stones.push_back(stone);
            all.push_back(npc.get());
            owned.push_back(std::move(npc));
        }
    }
    // Whatever a character has finished, the next order of its cycle.
    void Feed()
    {
        for (size_t i = 0; i < all.size(); ++i) {
            oCActorNpc* npc = all[i];
            if (!npc->manager.IsEmpty())
                continue;
            oCItem* stone = stones[i];
            switch (step[i]++ % 5) {
            case 0: npc->manager.QueueTakeItem(stone); break;
            case 1: npc->manager.QueueDropItem(stone); break;
            case 2:
                npc->places->ground.erase(stone);
                npc->slots[0] = stone;
                npc->manager.QueueThrowItemInHand(200.0f);
                break;
            case 3: npc->manager.QueuePutTorchLeft(); break;
            default: npc->manager.QueuePutTorchRight(); break;
            }
        }
    }

    zCClassRegistration foundation, render, world, gameBase, character, items, npcs;
    std::vector<std::unique_ptr<oCActorNpc>> owned;
    std::vector<oCActorNpc*> all;
    std::vector<oCItem*> stones;
    std::vector<int> step = std::vector<int>(1000, 0);
};

void BM_ItemCommandFrame(benchmark::State& state)
{
    const int n = int(state.range(0));
    oCAniCtrl_Human::ResetStatics();
    zframeClock.Reset();
    zTCrowd crowd(n);
    for (int i = 0; i < 50; ++i) {                              // the names looked up, the cycles under way
        crowd.Feed();
        oActorFrame(crowd.all);
    }
    for (auto _ : state) {
        crowd.Feed();
        oActorFrame(crowd.all);
    }
    state.counters["per NPC frame"] = benchmark::Counter(double(state.iterations()) * n,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    zframeClock.Reset();
    oCAniCtrl_Human::ResetStatics();
}
BENCHMARK(BM_ItemCommandFrame)->Arg(20)->Arg(200);

} // namespace
