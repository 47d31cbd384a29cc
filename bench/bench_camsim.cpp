// ============================================================================
//  bench_camsim.cpp - the camera AI's whole frame in the runner's scenarios
//
//  The camera mode of the scenario runner (tools/simrunner) in levels of
//  about 1k, 10k and 100k polygons (the scenario's level and blocks spread
//  over the ground around it): follow (the walk scenario), blocked (a failed
//  search, then the shoulder fallback) and look (held looking around). One
//  iteration is one frame of 40 ms, the target's scripted step and DoAI.
//  rays_per_frame is the camera's ray count; time_per_ray the frame time per ray,
//  which should stay flat over the level sizes. The scenario restarts every
//  100 frames (Rewind) so that each run sees the same mix of frames.
// ============================================================================
#include "zAICamera.h"
#include "zAIPlayer.h"
#include "zFrameClock.h"
#include "zObject.h"
#include "zSimCamera.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <benchmark/benchmark.h>


namespace {

const char* const kScenarios[] = { "walk", "blocked", "look" };

void BM_CamsimFrame(benchmark::State& state)
{
    zCClassRegistration foundation(zGetFoundationClassList()), render(zGetRenderClassList()),
        world(zGetWorldClassList()), character(zGetCharacterClassList()), camera(zGetCameraClassList());
    const char* scenario = kScenarios[state.range(1)];
    const int blocks = int(state.range(0)) / 12;
    zframeClock.Reset();
    zCCameraSim sim(SKARBEL_DATA_DIR);
    sim.clutterBlocks = blocks;
    sim.Setup(scenario);
    long rays = 0, frames = 0;
    for (auto _ : state) {
        if (sim.frame == 100) {
            state.PauseTiming();
            sim.Rewind();
            state.ResumeTiming();
        }
        sim.Frame(40.0f);
        rays += sim.cam->rayTestCount;
        frames++;
    }
    const double perFrame = double(rays) / double(frames ? frames : 1);
    state.counters["polys"] = sim.level.numPolys;
    state.counters["rays_per_frame"] = perFrame;
    state.counters["time_per_ray"] = benchmark::Counter(perFrame > 0 ? double(frames) * perFrame : 0.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(scenario);
}

} // namespace

BENCHMARK(BM_CamsimFrame)
    ->ArgsProduct({ { 1000, 10000, 100000 }, { 0, 1, 2 } })
    ->Unit(benchmark::kMicrosecond);
