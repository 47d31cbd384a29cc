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
//  The melee hit test joins these once it is built.
//  No peer: the controller is the engine's own.
// ============================================================================
#include "oAniCtrl_Human.h"
#include "oVob.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zObject.h"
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
