// ============================================================================
//  bench_lightning.cpp - live lightning effects chaining figures in levels
//  of 1k and 10k polygons, and particle effects taking a key each frame
//
//  N lightnings (20, 50, 200), each cast by a figure of its own among ten
//  candidate figures, five of them below the floor, invested until the
//  chain holds the other five (6 bolt points); a level of blocks around the
//  scene (1k or 10k polygons). Each frame runs every lightning's step
//  (candidates tested against the bolt's segments, decals placed), and every
//  fourth frame each one invests again: the chain's end sends rays through
//  the level to the five below the floor, finds none, and the bolt returns
//  to the caster for a phase. per_effect is the cost of one lightning for one
//  frame, to stay flat (within 1.2x) from 20 to 200; rays_per_frame counts
//  the segment tests and level rays of all of them. Beside them, 200
//  particle effects each apply one of two keys a frame. No peer.
// ============================================================================
#include "oVisFX_Lightning.h"
#include "zBenchFX.h"

#include "zFrameClock.h"
#include "zParticleFX.h"
#include "zRandom.h"
#include "zSimLevel.h"
#include "zVob.h"
#include "zWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kKeyed =
    "instance BENCH_KEYED (CFX_BASE) { visName_S = \"FX_EMBER.PFX\"; emTrjMode_S = \"FIXED\"; };\n"
    "instance BENCH_KEY_A (C_PARTICLEFXEMITKEY) { pfx_emitRate = 40.0; pfx_accel_S = \"0 -0.0002 0\";\n"
    "    pfx_shpDim_S = \"20 20 20\"; pfx_dirMode_S = \"DIR\"; emVelocity_S = \"0 10 0\"; };\n"
    "instance BENCH_KEY_B (C_PARTICLEFXEMITKEY) { pfx_emitRate = 20.0; pfx_velocity = 0.1; pfx_lifeTime = 500.0;\n"
    "    emTrjMode_S = \"FIXED\"; };\n";

zTFXBenchSystem& BoltSystem()
{
    static zTFXBenchSystem system("skarbel-boltbench", zBenchFXShipped("VISUALFX/VISUALFX.D") + kKeyed);
    return system;
}

// N casters on a grid inside the level's clear middle, each with ten
// candidates in a fan ahead of it.
struct zTBoltScene {
    zCSimLevel          level;
    std::vector<CFXVis_Lightning*> bolts;
    std::vector<zCVob*> vobs;
    int                 frame = 0;

    zTBoltScene(int n, int polys)
    {
        zSRand(1);
        zframeClock.Reset();
        level.Ground(-8000.0f, -8000.0f, 8000.0f, 8000.0f);
        level.BlockGrid(7000.0f, polys, 3200.0f);
        level.Compile();
        for (int i = 0; i < n; i++) {
            const float x = float(i % 20) * 300.0f - 3000.0f, z = float(i / 20) * 300.0f - 3000.0f;
            zCArray<zCVob*> list;
            list.Append(level.FigureStandIn(zVEC3(x, 90.0f, z), zVEC3(40.0f, 90.0f, 40.0f)));
            for (int k = 0; k < 10; k++) {                      // five to chain, five below the floor
                const float y = k < 5 ? 90.0f : -200.0f;
                list.Append(level.FigureStandIn(zVEC3(x + float(k % 3 - 1) * 90.0f, y, z + 60.0f + float(k % 5) * 48.0f),
                                                zVEC3(40.0f, 90.0f, 40.0f)));
            }
            CFXVis_Lightning* bolt = new CFXVis_Lightning;
            bolt->SetByScript("SPELLFX_LIGHTNING");
            bolt->GetVob()->SetWorldPosition(zVEC3(x, 90.0f, z));
            level.world.InsertVob(bolt->GetVob());
            bolt->Open();
            bolt->Init(list);
            bolts.push_back(bolt);
            vobs.push_back(bolt->GetVob());
        }
        for (int step = 0; step < 9; step++) {                  // five hops: six bolt points
            for (CFXVis_Lightning* b : bolts)
                b->InvestNext();
            Frame(false);
        }
    }
    void Frame(bool invest)
    {
        zframeClock.SetFrameTime(40.0f);
        if (invest && ++frame % 4 == 0)
            for (CFXVis_Lightning* b : bolts)
                b->InvestNext();
        for (zCVob* v : vobs)
            v->DoFrameActivity();
    }
};

// Args: lightnings, level polygons.
void BM_LightningFrame(benchmark::State& state)
{
    BoltSystem();
    auto scene = std::make_unique<zTBoltScene>(int(state.range(0)), int(state.range(1)));
    const long long raysBefore = CFXVis_Lightning::rayTests;
    long long frames = 0;
    for (auto _ : state) {
        scene->Frame(true);
        frames++;
    }
    state.counters["per_effect"] = benchmark::Counter(double(state.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
    state.counters["rays_per_frame"] = frames ? double(CFXVis_Lightning::rayTests - raysBefore) / double(frames) : 0.0;
    double points = 0.0;
    for (CFXVis_Lightning* b : scene->bolts)
        points += b->GetNumBoltPoints();
    state.counters["bolt_points"] = points / double(scene->bolts.size());
}

// 200 particle effects, each applying one of two keys a frame.
void BM_KeyEachFrame(benchmark::State& state)
{
    BoltSystem();
    zCWorld world;
    zCVob* caster = new zCVob;
    world.InsertVob(caster);
    std::vector<CFXVis_Base*> fxs;
    for (int i = 0; i < 200; i++) {
        CFXVis_Base* fx = new CFXVis_Base;
        fx->SetByScript("BENCH_KEYED");
        for (const char* name : { "BENCH_KEY_A", "BENCH_KEY_B" }) {
            CEmitterKey* key = new CEmitterKey;
            key->SetByScript(name);
            fx->keys.Append(key);
        }
        fx->Init(caster, zVEC3(float(i) * 10.0f, 0.0f, 500.0f));
        fxs.push_back(fx);
    }
    int frame = 0;
    for (auto _ : state) {
        zframeClock.SetFrameTime(40.0f);
        frame++;
        for (CFXVis_Base* fx : fxs) {
            fx->ApplyEmitterKey(fx->keys[frame % 2]);
            fx->GetVob()->DoFrameActivity();
        }
    }
    state.counters["per_effect"] = benchmark::Counter(200.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_LightningFrame)
    ->ArgsProduct({ { 20, 50, 200 }, { 1000, 10000 } })
    ->ArgNames({ "effects", "polys" })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyEachFrame)->Unit(benchmark::kMicrosecond);
