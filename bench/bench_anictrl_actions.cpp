// ============================================================================
//  bench_anictrl_actions.cpp - what the human controller's actions cost
//
//  The ledge scan: a standing jump's choice (JumpUpOrForward) before ledges
//  90, 150 and 230 up and a wall with no ledge, on levels of about 1k and
//  10k polygons. rays_per_jump counts its ray tests; ray_cost_ratio is its
//  time per ray over that of the same forward rays made bare with
//  RayTestNearest from the same heights: it should stay within 1.5x.
//  The fall: one UpdateJump of a character falling 100 above the ground (the
//  ground ray under the feet each frame) and one ProbeGroundAt finding a drop
//  (all three of its rays); both should cost about their rays.
//  The melee hit test: CheckMeleeHit with an attack of four limbs, in a level
//  of about 11k polygons holding 1k or 10k objects of which 1, 5 or 20 lie
//  within the limbs' reach (the rest spread over 6,000 by 6,000 units, none
//  within 500 of the fighter). The enemy stands out of range, so the check
//  stays armed and every call runs the four limb tests. The objects are plain
//  vobs, which the limbs touch but never strike, so every call costs the
//  same. The time per call should follow the objects in reach only.
//  No peer: the controller is the engine's own.
// ============================================================================
#include "oAniCtrl_Human.h"
#include "oVob.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zObject.h"
#include "zSimMelee.h"
#include "zSimHuman.h"
#include "zSimPlayer.h"
#include "zVob.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include "zBenchTime.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using H = oCAniCtrl_Human;

// A level of about `polys` polygons (ground, a grid of small blocks away from
// the character), one obstacle 60 ahead of the character at the origin.
class zCAniCtrlBenchLevel {
public:
    zCAniCtrlBenchLevel(int polys, float ledge, const zVEC3& feet)
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), worldClasses(zGetWorldClassList()),
          models(zGetModelClassList()), gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList())
    {
        oCAniCtrl_Human::ResetStatics();
        sim = std::make_unique<zCPlayerSim>();
        const float span = 4000.0f;
        sim->level.Ground(-span, -span, span, span);
        sim->level.BlockGrid(span, polys, 700.0f);
        if (ledge > 0.0f)
            sim->level.Block(zVEC3(-300, -10, 60), zVEC3(300, ledge, 400));
        sim->level.Compile();
        numPolys = sim->level.numPolys;
        zframeClock.Reset();
        zframeClock.SetFrameTime(40.0f);
        sim->AddHuman(feet, zVEC3(0, 0, 1));
        ai = sim->human;
        ai->BeginFrame(sim->player);
    }
    ~zCAniCtrlBenchLevel() { oCAniCtrl_Human::ResetStatics(); }

    zCClassRegistration foundation, render, worldClasses, models, gameBase, character;
    std::unique_ptr<zCPlayerSim> sim;
    zCHumanSimAI* ai = nullptr;
    int numPolys = 0;
};

void BM_AniCtrlLedgeScan(benchmark::State& state)
{
    const float ledge = float(state.range(1));
    zCAniCtrlBenchLevel level(int(state.range(0)), ledge, zVEC3(0.0f));
    zCHumanSimAI& ai = *level.ai;
    zCModel* model = level.sim->model;
    zCModelAniInst* jumpStand = ai.GetAni(H::ANI_S_JUMPSTAND);
    auto jump = [&] {
        model->StartAniInst(jumpStand, zCModel::zMDL_STARTANI_FORCE);
        benchmark::DoNotOptimize(ai.JumpUpOrForward());
    };
    const int raysBefore = ai.numRays;
    int64_t jumps = 0;
    for (auto _ : state) {
        jump();
        ++jumps;
    }
    const double raysPerJump = double(ai.numRays - raysBefore) / double(jumps);
    state.SetItemsProcessed(jumps);
    state.counters["polys"] = level.numPolys;
    state.counters["rays_per_jump"] = raysPerJump;

    // The same number of forward rays, bare, down the scan's heights.
    const int rays = int(std::lround(raysPerJump));
    zCWorld& world = level.sim->level.world;
    const zVEC3 center = ai.centerPos;
    const zVEC3 ahead = level.sim->player->GetWorldAtVector() * 150.0f;
    auto bare = [&] {
        model->StartAniInst(jumpStand, zCModel::zMDL_STARTANI_FORCE);
        for (int i = 0; i < rays; i++)
            benchmark::DoNotOptimize(world.RayTestNearest(zVEC3(center.x, ai.feetY + 680.0f - 30.0f * float(i), center.z),
                                                          ahead, level.sim->player, 0x90));
    };
    const double jumpSeconds = zBenchSecondsPerCall(jump, 0.1);
    const double bareSeconds = zBenchSecondsPerCall(bare, 0.1);
    state.counters["ray_cost_ratio"] = bareSeconds > 0 ? jumpSeconds / bareSeconds : 0.0;
}

// Falling 210 so far, 100 over the ground: the fall down's frame finds the
// ground near under the feet and waits (the character is held still: the
// ray is the cost).
void BM_AniCtrlFallFrame(benchmark::State& state)
{
    zCAniCtrlBenchLevel level(int(state.range(0)), 0.0f, zVEC3(0, 100, 0));
    zCHumanSimAI& ai = *level.ai;
    level.sim->model->StartAni("S_FALLDN", zCModel::zMDL_STARTANI_FORCE);
    level.sim->model->ProcessAniFrame();                // the fly flag
    ai.aboveFloor = 100.0f;
    ai.fallDistance = 210.0f;
    const int raysBefore = ai.numRays;
    int64_t frames = 0;
    for (auto _ : state) {
        ai.UpdateJump();
        ++frames;
    }
    state.SetItemsProcessed(frames);
    state.counters["polys"] = level.numPolys;
    state.counters["rays_per_frame"] = double(ai.numRays - raysBefore) / double(frames);
}

// The probe for a drop 300 over open ground: the way, the ground and the
// face are asked for.
void BM_AniCtrlProbeGround(benchmark::State& state)
{
    zCAniCtrlBenchLevel level(int(state.range(0)), 0.0f, zVEC3(0, 300, 0));
    zCHumanSimAI& ai = *level.ai;
    const zVEC3 start = level.sim->player->GetWorldPosition();
    const int raysBefore = ai.numRays;
    int64_t probes = 0;
    zVEC3 face(0.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ai.ProbeGroundAt(start, zVEC3(0, 0, 150), face));
        ++probes;
    }
    state.SetItemsProcessed(probes);
    state.counters["polys"] = level.numPolys;
    state.counters["rays_per_probe"] = double(ai.numRays - raysBefore) / double(probes);
}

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

// Ledges 90, 150 and 230 up, and a wall of 1000 without a ledge.
BENCHMARK(BM_AniCtrlLedgeScan)
    ->Args({ 1000, 90 })
    ->Args({ 1000, 150 })
    ->Args({ 1000, 230 })
    ->Args({ 1000, 1000 })
    ->Args({ 10000, 150 })
    ->Args({ 10000, 1000 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AniCtrlFallFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AniCtrlProbeGround)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckMeleeHit)
    ->Args({ 1000, 1 })
    ->Args({ 10000, 1 })
    ->Args({ 1000, 5 })
    ->Args({ 10000, 5 })
    ->Args({ 1000, 20 })
    ->Args({ 10000, 20 })
    ->Unit(benchmark::kMicrosecond);
