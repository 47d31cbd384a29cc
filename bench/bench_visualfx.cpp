// ============================================================================
//  bench_visualfx.cpp - live visual effects on paths recomputed every frame
//
//  N effects (20, 50, 200) past their first 0.1 s, so that each one builds
//  its path anew every frame: a 5-key SPLINE through five vobs, or a TARGET
//  + RANDOM path of five keys to a target vob. Each frame runs every
//  effect's step through its vob (motion, path, rotation) and draws its
//  ember particles through a renderer that only counts polygons. The
//  counter per_effect is the cost of one effect for one frame; it should
//  stay flat (within 1.2x) from 20 to 200. No peer.
// ============================================================================
#include "oVisFX.h"
#include "zBenchFX.h"

#include "zCamera.h"
#include "zEffectVisuals.h"
#include "zFrameClock.h"
#include "zObject.h"
#include "zParticleFX.h"
#include "zRandom.h"
#include "zRenderer.h"
#include "zScratchRoot.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "z3d.h"
#include "tests/zBareRenderer.h"
#include "zBenchCamera.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class zCFXCountingRenderer : public zCBareRenderer {
public:
    void        DrawPoly(zCPolygon*) override { ++polys; }
    long        polys = 0;
};

const char* const kEffects =
    "instance BENCH_SPLINE (CFX_BASE) { visName_S = \"FX_EMBER.PFX\"; emTrjMode_S = \"SPLINE\";\n"
    "    emTrjEaseFunc_S = \"SINE\"; emTrjEaseVel = 2.0; emTrjLoopMode_S = \"PINGPONG\"; };\n"
    "instance BENCH_RANDOM (CFX_BASE) { visName_S = \"FX_EMBER.PFX\"; emTrjMode_S = \"TARGET RANDOM\";\n"
    "    emTrjNumKeys = 4; emTrjAngleElevVar = 15.0; emTrjAngleHeadVar = 20.0; emTrjKeyDistVar = 30.0;\n"
    "    emTrjEaseVel = 300.0; emTrjLoopMode_S = \"RESTART\"; };\n";

zTFXBenchSystem& VfxSystem()
{
    static zTFXBenchSystem system("skarbel-vfxbench", kEffects);
    return system;
}

zCVob* Place(zCWorld& world, const zVEC3& at)
{
    zCVob* v = new zCVob;
    v->trafo = zMAT4::MakeTranslation(at);
    world.InsertVob(v);
    return v;
}

// N effects in a row, each with its own origin and path vobs.
struct zTVfxScene {
    zCWorld             world;
    zCVob*              camVob = nullptr;
    zCRenderCamera      cam;
    std::vector<zCVob*> vobs;

    zTVfxScene(int n, bool spline)
    {
        zSRand(1);
        zframeClock.Reset();
        camVob = Place(world, zVEC3(0.0f, 200.0f, -1500.0f));
        zBenchCamera640(cam, camVob, 10000.0f);
        for (int i = 0; i < n; i++) {
            const float x = float(i % 20) * 60.0f - 600.0f, y = float(i / 20) * 60.0f;
            CFXVis_Base* fx = new CFXVis_Base;
            fx->SetByScript(spline ? "BENCH_SPLINE" : "BENCH_RANDOM");
            if (spline) {
                zCArray<zCVob*> path;
                for (int k = 0; k < 5; k++)
                    path.Append(Place(world, zVEC3(x + float(k % 2) * 40.0f, y, float(k) * 150.0f)));
                fx->Init(path);                                 // the list only: the vob enters by Open
                world.InsertVob(fx->GetVob());
                fx->Open();
            } else {
                fx->Init(Place(world, zVEC3(x, y, 0.0f)), Place(world, zVEC3(x, y, 800.0f)));
            }
            fx->Cast();
            vobs.push_back(fx->GetVob());
        }
        for (int f = 0; f < 5; f++)                             // past 0.1 s: paths rebuilt every frame
            Frame();
    }
    ~zTVfxScene() { zCRenderCamera::activeCam = nullptr; }
    void Frame()
    {
        zframeClock.SetFrameTime(40.0f);
        for (zCVob* v : vobs) {
            v->DoFrameActivity();
            cam.MakeCurrent();
            zTRenderContext context;
            if (v->visual)
                v->visual->Render(context);
        }
    }
};

// Args: effects, spline (1) or random (0).
void BM_VisualFXFrame(benchmark::State& state)
{
    VfxSystem();
    zCFXCountingRenderer renderer;
    zrenderer = &renderer;
    {
        zTVfxScene scene(int(state.range(0)), state.range(1) != 0);
        for (auto _ : state)
            scene.Frame();
        state.counters["per_effect"] = benchmark::Counter(double(state.range(0)),
                                                          benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
        long live = 0;
        for (zCVob* v : scene.vobs)
            if (v->visual && v->visual->visualKind == zVISUAL_KIND_PARTICLEFX)
                live += static_cast<zCParticleFX*>(v->visual)->CountLiveParticles();
        state.counters["particles"] = double(live);
    }
    zrenderer = nullptr;
}

}  // namespace

BENCHMARK(BM_VisualFXFrame)
    ->ArgsProduct({ { 20, 50, 200 }, { 1, 0 } })
    ->ArgNames({ "effects", "spline" })
    ->Unit(benchmark::kMicrosecond);
