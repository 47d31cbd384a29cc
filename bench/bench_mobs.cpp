// ============================================================================
//  bench_mobs.cpp - the conversion of old furniture and interactive objects
//  stepped mid-transition
//
//  - BM_ConvertOldMobs: worlds of 1,000, 10,000 and 100,000 root vobs, a
//    tenth of them convertible (a stool mesh of the table); "per_vob" should
//    stay flat: the walk keeps its own stack and each replacement touches
//    only its node.
//  - BM_MobsMidTransition: 100 and 1,000 objects, each with its user, stepped
//    once a frame while their transitions run; "per_object" should stay flat.
//  No peer.
// ============================================================================
#include "oItem.h"
#include "oMobConvertKit.h"
#include "oMobInter.h"
#include "oWorld.h"
#include "z3d.h"
#include "zError.h"
#include "zModelTestKit.h"
#include "zSimNpc.h"
#include "zVisual.h"
#include "zWorldClasses.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct zTMobBench {
    zTMobBench()
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), world(zGetWorldClassList()),
          gameBase(zGetGameBaseClassList()), items(zGetItemClassList())
    {
    }
    zCClassRegistration foundation, render, world, gameBase, items;
};

zTMobBench& Classes()
{
    static zTMobBench bench;
    return bench;
}

void BM_ConvertOldMobs(benchmark::State& state)
{
    Classes();
    const zTVobVisualLoaders previous = oMobConvertKit::InstallLoaders();
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<oCWorld>();
        for (int i = 0; i < count; i++) {
            zCVob* vob = oMobConvertKit::AddVob(*world, "zCVob", i % 10 == 0 ? "OC_COB_STOOL.3DS" : "OC_PLAIN_ROCK.3DS");
            vob->SetWorldPosition(zVEC3(float(i % 300) * 300.0f, 0.0f, float(i / 300) * 300.0f));
        }
        zLOG::minLevel = 4;
        state.ResumeTiming();
        ConvertOldMobs(world.get());
        state.PauseTiming();
        zLOG::minLevel = 1;
        world.reset();
        state.ResumeTiming();
    }
    zCVob::visualLoaders = previous;
    state.counters["per_vob"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}

// A user whose figure never returns to standing while the transition runs.
class zCBenchUser : public zCSimNpc {
public:
    int             IsInStandState() override { return 0; }
};

void BM_MobsMidTransition(benchmark::State& state)
{
    Classes();
    const int count = int(state.range(0));
    oCWorld world;
    zCModelProtoBuilder builder({ -1, 0 }, "CHESTSMALL_OC");
    builder.proto->nodeList[1]->nodeName = "ZS_POS0";
    for (const char* name : { "S_S0", "S_S1" }) {
        zTTestAni spec;
        spec.name = name;
        spec.next = name;
        builder.Add(spec);
    }
    std::vector<oCMobInter*> mobs;
    std::vector<zCBenchUser*> users;
    for (int i = 0; i < count; i++) {
        auto* mob = new oCMobInter;
        zCModel* model = builder.MakeModel();
        mob->SetVisual(model);                                 // the vob's from here
        world.InsertVob(mob);
        mob->SetWorldPosition(zVEC3(float(i % 40) * 300.0f, 0.0f, float(i / 40) * 300.0f));
        auto* user = new zCBenchUser;
        world.InsertVob(user);
        // Mid-transition: the target's state animation has not begun.
        mob->interact = true;
        mob->user = user;
        mob->stateTarget = 1;
        mob->mobStateAni = model->GetAniInst("S_S1");
        mobs.push_back(mob);
        users.push_back(user);
    }
    zLOG::minLevel = 4;
    for (auto _ : state)
        for (int i = 0; i < count; i++)
            mobs[size_t(i)]->Interact(users[size_t(i)], 1, 0, 0, 0, 0);
    zLOG::minLevel = 1;
    for (oCMobInter* mob : mobs)
        mob->interact = false, mob->user = nullptr;
    state.counters["per_object"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                         benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ConvertOldMobs)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MobsMidTransition)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
