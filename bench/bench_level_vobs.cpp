// ============================================================================
//  bench_level_vobs.cpp - one frame of a living level: awake movers stepping
//  along their keys through the world's pass of awake vobs, and sound vobs
//  updated as the sound pass does for the camera's leaf.
//
//  Counters: "ns_per_mover_step" (one FrameHook of a moving mover, its
//  movement bracket included) and "ns_per_sound_update" (one DoSoundUpdate of
//  a random-mode sound vob). Both should stay flat as the counts grow. The
//  world has a terrain BSP of many leaves, so filing a moved vob costs what
//  it costs in a level.
// ============================================================================
#include "zBspTestKit.h"
#include "zFrameClock.h"
#include "zMover.h"
#include "zVobSound.h"
#include "zWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

// A sound system that plays nothing and answers at once.
class zCBenchSoundSystem : public zCSoundSystem {
public:
    zTSoundHandle PlaySound(zCSoundFX*, int) override { return 1; }
    zTSoundHandle PlaySound3D(zCSoundFX*, zCVob*, int, float, int) override { return 1; }
    zTSoundHandle PlaySound3D(zCSoundFX*, zCVob*, int) override { return 1; }
    void          DoSoundUpdate() override {}
};

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

static void BM_LevelVobFrame(benchmark::State& state)
{
    const int movers = int(state.range(0));
    const int sounds = movers / 2;
    zCBenchSoundSystem soundSystem;
    zCSoundSystem* savedSound = zsound;
    zsound = &soundSystem;

    // A terrain of 128 x 128 cells of 400 units: each mover in a cell of
    // its own, as doors and lifts stand apart in a level.
    zCWorld world;
    zBspGridTree terrain(world.bspTree, zBSP_MODE_OUTDOOR, 128, 400.0f);
    world.compiled = 1;
    for (int i = 0; i < movers; ++i) {
        auto* mover = new zCMover;
        const float x = float(i % 128) * 400.0f + 200.0f, z = float(i / 128) * 400.0f + 200.0f;
        const zTMoverKeyframe keys[] = {{zVEC3(x, 0.0f, z), zQUAT(0.0f, 0.0f, 0.0f, 1.0f)},
                                        {zVEC3(x, 200.0f, z), zQUAT(0.0f, 0.0f, 0.0f, 1.0f)}};
        mover->SetKeyframes(keys, 2);
        mover->moverBehavior = zMOVER_NSTATE_LOOP;
        world.InsertVob(mover);
        mover->StartMove(0.0f, 0.0f);
        mover->SetSleepMode(zVOB_AWAKE);
        mover->StartMove(0.0f, 1.0f);                          // loops for ever
    }
    std::vector<zCVobSound*> soundVobs;
    for (int i = 0; i < sounds; ++i) {
        auto* vob = new zCVobSound;
        vob->sndMode = zVOBSOUND_MODE_RANDOM;
        world.InsertVob(vob);
        soundVobs.push_back(vob);
    }

    double moverSeconds = 0.0, soundSeconds = 0.0;
    for (auto _ : state) {
        zCWorld::AdvanceClock(0.016f);
        const auto t0 = std::chrono::steady_clock::now();
        world.ProcessActiveVobs();
        const auto t1 = std::chrono::steady_clock::now();
        for (zCVobSound* vob : soundVobs)
            vob->DoSoundUpdate();
        const auto t2 = std::chrono::steady_clock::now();
        moverSeconds += Seconds(t0, t1);
        soundSeconds += Seconds(t1, t2);
    }
    const double frames = double(state.iterations());
    state.counters["ns_per_mover_step"] = moverSeconds * 1e9 / (frames * movers);
    state.counters["ns_per_sound_update"] = soundSeconds * 1e9 / (frames * (sounds > 0 ? sounds : 1));
    zsound = savedSound;
}
BENCHMARK(BM_LevelVobFrame)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The mover's own share of a step: the same movers outside any world, so
// that the movement bracket files nothing in a BSP.
static void BM_MoverStepOutsideWorld(benchmark::State& state)
{
    const int movers = int(state.range(0));
    std::vector<zCMover*> list;
    for (int i = 0; i < movers; ++i) {
        auto* mover = new zCMover;
        const zTMoverKeyframe keys[] = {{zVEC3(float(i), 0.0f, 0.0f), zQUAT(0.0f, 0.0f, 0.0f, 1.0f)},
                                        {zVEC3(float(i), 200.0f, 0.0f), zQUAT(0.0f, 0.7071068f, 0.0f, 0.7071068f)}};
        mover->SetKeyframes(keys, 2);
        mover->moverBehavior = zMOVER_NSTATE_LOOP;
        mover->StartMove(0.0f, 1.0f);
        list.push_back(mover);
    }
    zCWorld::AdvanceClock(0.016f);
    for (auto _ : state)
        for (zCMover* mover : list)
            mover->FrameHook();
    state.counters["ns_per_mover_step"] =
        benchmark::Counter(double(state.iterations()) * movers, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (zCMover* mover : list)
        delete mover;
}
BENCHMARK(BM_MoverStepOutsideWorld)->Arg(1000)->Arg(4000);
