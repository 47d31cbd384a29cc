// ============================================================================
//  bench_particlefx.cpp - the particle pool at saturation
//
//  One effect of N live particles (256 to 4096) and 64 effects of 64, drawn
//  and moved frame by frame at 40 ms: standing bursts (drawing and moving
//  only) and steady emission (particles born and dying every frame), each
//  with and without collisions against a walled room, through a renderer
//  that only counts the polygons and through the software board (voodoo2,
//  one raster thread). The counter per_particle is the cost of one live
//  particle for one frame; it should stay flat from 256 to 4096. Taking
//  particles from the pool and giving them back is measured per particle.
//  No peer.
// ============================================================================
#include "zCamera.h"
#include "zFrameClock.h"
#include "zGlideHost.h"
#include "zObject.h"
#include "zParticleFX.h"
#include "zRandom.h"
#include "zRenderer.h"
#include "zRndGlide.h"
#include "zRndGlide_Headless.h"
#include "zScratchRoot.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "z3d.h"
#include "tests/zBareRenderer.h"
#include "tests/zBspTestKit.h"
#include "zBenchCamera.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Counts what reaches the renderer.
class zCCountingRenderer : public zCBareRenderer {
public:
    void        DrawPoly(zCPolygon*) override { ++polys; }
    long        polys = 0;
};

const char* const kInstances =
    // Standing: no speed, a lifetime longer than any run.
    "instance BENCH_STAND (PFX_BASE) { emitRate = 4096.0; shapeKind_S = \"SPHERE\"; shapeSize_S = \"40\";\n"
    "    shapeFilled = 1; lifeTime = 1000000000.0; lookVisual_S = \"NONE.3DS\"; };\n"
    "instance BENCH_STAND_C (PFX_BASE) { emitRate = 4096.0; shapeKind_S = \"SPHERE\"; shapeSize_S = \"40\";\n"
    "    shapeFilled = 1; lifeTime = 1000000000.0; launchSpeed = 0.02; flightCollide = 1;\n"
    "    flightGravity_S = \"0 -0.0001 0\"; lookVisual_S = \"NONE.3DS\"; };\n"
    // Flowing: born and dying every frame; the rate is set per run.
    "instance BENCH_FLOW (PFX_BASE) { emitRate = 1000.0; emitRateKeys_S = \"1\"; emitRateKeysLoop = 1;\n"
    "    emitRateKeysFPS = 1.0; shapeKind_S = \"SPHERE\"; shapeSize_S = \"40\"; shapeFilled = 1;\n"
    "    lifeTime = 1000.0; launchSpeed = 0.01; lookVisual_S = \"NONE.3DS\"; lookColorEnd_S = \"0 0 255\";\n"
    "    lookSizeEndScale = 2.0; };\n";

// The classes, the scratch root with the script set, the pool.
struct zTPfxBenchSystem {
    zCScratchRoot       root{"skarbel-pfxbench", true};
    zCClassRegistration foundation{zGetFoundationClassList()};
    zCClassRegistration render{zGetRenderClassList()};
    zCClassRegistration world{zGetWorldClassList()};
    zCClassRegistration effects{zGetParticleFXClassList()};

    zTPfxBenchSystem()
    {
        zLOG::SetConsoleOutput(0);
        std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/PFX/PFX_CLASSES.D", std::ios::binary);
        std::stringstream classes;
        classes << in.rdbuf();
        const std::string set = "PFX.D\n", text = classes.str() + "\n" + kInstances;
        root.Put("ParticleFX.src", std::vector<uint8_t>(set.begin(), set.end()));
        root.Put("PFX.D", std::vector<uint8_t>(text.begin(), text.end()));
        const int boxLevel = zLOG::msgBoxLevel;
        zLOG::msgBoxLevel = 99;                                 // no mesh directory here: the report stays quiet
        zCParticleFX::InitSystem();
        zLOG::msgBoxLevel = boxLevel;
    }
    ~zTPfxBenchSystem() { zCParticleFX::ShutdownSystem(); }
};

zTPfxBenchSystem& PfxSystem()
{
    static zTPfxBenchSystem system;
    return system;
}

// A walled room (1000 x 50 x 1000 in cells of 100) with the effects in rows
// of eight inside it and the camera outside, far enough back to see them all.
struct zTPfxScene {
    zCWorld             world;
    zBspGridTree        grid{world.bspTree, zBSP_MODE_INDOOR, 10};
    zCVob*              camVob = new zCVob;
    zCRenderCamera      cam;
    std::vector<zCParticleFX*> effects;

    zTPfxScene(int numEffects, int perEffect, bool flowing, bool collide)
    {
        world.compiled = 1;
        camVob->trafo = zMAT4::MakeTranslation(zVEC3(400.0f, 25.0f, -700.0f));
        world.InsertVob(camVob);
        zBenchCamera640(cam, camVob, 5000.0f);
        const char* name = flowing ? "BENCH_FLOW" : collide ? "BENCH_STAND_C" : "BENCH_STAND";
        zSRand(1);
        zframeClock.Reset();
        for (int i = 0; i < numEffects; ++i) {
            zCVob* vob = new zCVob;
            vob->trafo = zMAT4::MakeTranslation(zVEC3(50.0f + float(i % 8) * 100.0f, 25.0f, 150.0f + float(i / 8) * 100.0f));
            zCParticleFX* fx = new zCParticleFX;
            vob->SetVisual(fx);
            world.InsertVob(vob);
            fx->AssignEmitter(zCParticleFX::FindEmitterProto(name), 1);
            zCPFXEmitter* em = fx->GetEmitter();
            em->emitRate = float(perEffect);                    // a burst of N, or N per second for 1 s
            em->flightCollide = collide ? 1 : 0;
            fx->EmitFrameParticles();
            effects.push_back(fx);
        }
        for (int f = 0; f < 30; ++f)                            // into the steady state
            Frame();
    }
    ~zTPfxScene()
    {
        zCRenderCamera::activeCam = nullptr;
        world.DeleteVobs(nullptr);
    }
    void Frame()
    {
        zframeClock.SetFrameTime(40.0f);
        for (zCParticleFX* fx : effects) {
            cam.MakeCurrent();
            zTRenderContext context;                            // clipped against every plane
            fx->Render(context);
        }
    }
    long Live() const
    {
        long n = 0;
        for (const zCParticleFX* fx : effects)
            n += fx->CountLiveParticles();
        return n;
    }
};

void Report(benchmark::State& state, long live)
{
    state.counters["live"] = double(live);
    // The time of one live particle for one frame ("41n" reads 41 ns).
    state.counters["per_particle"] =
        benchmark::Counter(double(live), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Args: effects, particles per effect, flowing, collide.
void BM_PfxCounting(benchmark::State& state)
{
    PfxSystem();
    zCCountingRenderer renderer;
    zrenderer = &renderer;
    {
        zTPfxScene scene(int(state.range(0)), int(state.range(1)), state.range(2) != 0, state.range(3) != 0);
        for (auto _ : state)
            scene.Frame();
        Report(state, scene.Live());
    }
    zrenderer = nullptr;
}

void* PfxBoardEntry(const char* name) { return hostGlideGetProcAddress(name); }

void BM_PfxBoard(benchmark::State& state)
{
    PfxSystem();
    zrenderer = nullptr;
    zRndHeadless_UseBoard(&PfxBoardEntry);
    zCRnd_Glide* rnd = zRndHeadless_Up("voodoo2");
    hostGlideSetThreads(1);
    rnd->Vid_SetMode(640, 480, 16);
    {
        zTPfxScene scene(int(state.range(0)), int(state.range(1)), state.range(2) != 0, state.range(3) != 0);
        zTRGBA black{0, 0, 0, 255};
        for (auto _ : state) {
            rnd->BeginFrame();
            rnd->Vid_Clear(black);
            scene.Frame();
            rnd->DrawDeferredPolys();                           // the blended ones wait for this
            rnd->EndFrame();
            zglide.grSstIdle();
        }
        Report(state, scene.Live());
    }
    zRndHeadless_Down();
    hostGlideSetThreads(0);
}

void PfxArgs(benchmark::internal::Benchmark* b)
{
    for (int flowing : {0, 1})
        for (int collide : {0, 1}) {
            for (int n : {256, 1024, 4096})
                b->Args({1, n, flowing, collide});
            b->Args({64, 64, flowing, collide});
        }
    b->ArgNames({"effects", "each", "flow", "collide"});
}

// Taking N particles from the pool (one burst) and giving them all back.
void BM_PfxPoolTakeAndReturn(benchmark::State& state)
{
    PfxSystem();
    zCCountingRenderer renderer;
    zrenderer = &renderer;
    {
        zCVob vob;
        zCParticleFX* fx = new zCParticleFX;
        vob.SetVisual(fx);
        fx->AssignEmitter(zCParticleFX::FindEmitterProto("BENCH_STAND"), 1);
        fx->GetEmitter()->emitRate = float(state.range(0));
        for (auto _ : state) {
            fx->EmitFrameParticles();
            fx->FreeAllParticles();
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
        vob.SetVisual(static_cast<zCVisual*>(nullptr));
    }
    zrenderer = nullptr;
}

} // namespace

BENCHMARK(BM_PfxCounting)->Apply(PfxArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PfxBoard)->Apply(PfxArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PfxPoolTakeAndReturn)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
