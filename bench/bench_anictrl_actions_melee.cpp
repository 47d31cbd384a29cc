// ============================================================================
//  bench_anictrl_actions_melee.cpp - the melee hit test
//
//  CheckMeleeHit with an attack of four limbs, in a level of about 11k
//  polygons holding 1k or 10k objects of which 1, 5 or 20 lie within the
//  limbs' reach (the rest spread over 6,000 by 6,000 units, none within 500
//  of the fighter). The enemy stands out of range, so the check stays armed
//  and every call runs the four limb tests. The objects are plain vobs,
//  which the limbs touch but never strike, so every call costs the same.
//  The time per call should follow the objects in reach: the limb tests
//  visit only the level's leaves around the fighter, and what 10k objects
//  add over 1k is those leaves' share of the distant ones (the world's
//  filing, not the hit test).
//  No peer: the hit test is the engine's own.
// ============================================================================
#include "oAniCtrl_Human.h"
#include "oVob.h"
#include "z3d.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zObject.h"
#include "zSimMelee.h"
#include "zWorldClasses.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

class zCMeleeBenchScene {
public:
    zCMeleeBenchScene(int objects, int inReach)
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), worldClasses(zGetWorldClassList()),
          gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList())
    {
        // Blocks of 12 polygons on a grid 200 apart (the nearest 140 from the
        // fighter) give the level's tree small leaves: about 11k polygons.
        rig = std::make_unique<zCSimMeleeRig>([](zCSimLevel& level) {
            for (int gx = 0; gx < 30; gx++)
                for (int gz = 0; gz < 30; gz++) {
                    const float x = -2900.0f + float(gx) * 200.0f, z = -2900.0f + float(gz) * 200.0f;
                    level.Block(zVEC3(x - 20, -10, z - 20), zVEC3(x + 20, 60.0f + float((gx + gz) % 5) * 30.0f, z + 20));
                }
        });
        static const char* const kLimbs[] = { "BIP01 R HAND", "BIP01 L HAND", "BIP01 R FOOT", "BIP01 L FOOT" };
        for (int i = 0; i < inReach; i++) {
            const zVEC3 limb = rig->NodePosition(kLimbs[i % 4]);
            rig->AddObject(limb + zVEC3(0.0f, float(i / 4), 0.0f), 20.0f, zVOB_TYPE_NORMAL);
        }
        // The rest on a grid over the level, none within 500 of the fighter.
        const int rest = objects - inReach;
        const int side = int(std::ceil(std::sqrt(double(rest) * 1.1))) + 1;
        const float spacing = 6000.0f / float(side);
        int placed = 0;
        for (int k = 0; k < side * side && placed < rest; k++) {
            const float x = -3000.0f + (float(k % side) + 0.5f) * spacing;
            const float z = -3000.0f + (float(k / side) + 0.5f) * spacing;
            if (x * x + z * z < 500.0f * 500.0f)
                continue;
            rig->AddObject(zVEC3(x, 100.0f, z), 20.0f, zVOB_TYPE_NORMAL);
            placed++;
        }
        rig->PlaceEnemy(250.0f);                                // class 3: the blow is never due
        rig->ctrl.StartAttackAni(rig->model->GetAniInst("T_FISTATTACKL"));
    }

    zCClassRegistration foundation, render, worldClasses, gameBase, character;
    std::unique_ptr<zCSimMeleeRig> rig;
};

void BM_CheckMeleeHit(benchmark::State& state)
{
    zCMeleeBenchScene scene(int(state.range(0)), int(state.range(1)));
    oCAniCtrl_Human& ctrl = scene.rig->ctrl;
    for (auto _ : state) {
        ctrl.CheckMeleeHit();
        benchmark::DoNotOptimize(ctrl.contactFound);
    }
    if (!ctrl.hitCheckArmed)
        state.SkipWithError("the hit check was disarmed");
    state.SetItemsProcessed(state.iterations());
    state.counters["objects"] = double(state.range(0));
    state.counters["in_reach"] = double(state.range(1));
}

} // namespace

BENCHMARK(BM_CheckMeleeHit)
    ->Args({ 1000, 1 })
    ->Args({ 10000, 1 })
    ->Args({ 1000, 5 })
    ->Args({ 10000, 5 })
    ->Args({ 1000, 20 })
    ->Args({ 10000, 20 })
    ->Unit(benchmark::kMicrosecond);
