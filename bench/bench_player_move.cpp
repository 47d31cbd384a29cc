// ============================================================================
//  bench_player_move.cpp - the characters' movement frame
//
//  Levels of about 1k and 10k polygons built in code (ground and blocks) hold
//  100 or 1,000 characters at the same density, half of them farther than
//  900 from the camera (their wall probes run in half the frames). Each
//  iteration runs one movement frame of every character, from BeginFrame to
//  EndMovement: the time per character (items_per_second) should stay within
//  1.3x from 100 to 1,000 characters. The level's randomness (zRand, which
//  starts each movement AI's frame counter) is seeded, so that every level
//  of a size is built alike and its frames cast the same rays.
//  rays_per_frame: the ray tests of one character's frame.
//  ray_cost_ratio: a ray's own cost in the frame over the same ray cast bare
//  (within 1.5x), by the twin loop of zBenchRayClock.h, outside the timed
//  loop (the clock's reads cost a little in every ray): a fresh level's
//  frames (10 to set off, then enough for 20,000 character-frames, at least
//  20) with the world's ray clock on, summing the ticks spent inside the ray
//  tests; the same level and frames again with the ray log noting every ray
//  test (floor and ceiling probes, wall probes, the moves' rays); those rays
//  cast again by the same calls, one after another in the order noted, in
//  the level as the frames left it, under the same clock. Both sides are
//  less what a pair of clock reads costs, so the animation and AI work
//  around the rays is not counted; the ratio is what the frame adds to its
//  own rays (colder caches), not the mix of the rays it casts.
//  frame_ray_us, replayed_ray_us: those two, a ray's own time in
//  microseconds. rays_interrupted, replayed_rays_interrupted: the share of
//  rays left out on each side, as the thread lost its core within them
//  (longer than 20 us).
//  twin_rays_alike: the share of noted rays that the replay asks again
//  exactly as noted; below 1 the replay casts other rays than the frames
//  noted.
//  bare_ray_us: a bare RayTestNearest down from every character's place in
//  the timed level, in this thread's CPU time.
//  frame_cost_per_ray_ratio: the whole frame's CPU time per ray (a
//  character's frame over rays_per_frame) over bare_ray_us, both in this
//  thread's CPU time on the timed level: the animation and AI work of the
//  frame counts as ray cost in it.
//  No peer: the movement AI is the engine's own.
// ============================================================================
#include "zAIPlayer.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zObject.h"
#include "zRandom.h"
#include "zSimPlayer.h"
#include "zVob.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include "zBenchRayClock.h"
#include "zBenchTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

class zCPlayerBenchLevel {
public:
    zCPlayerBenchLevel(int polys, int characters)
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), worldClasses(zGetWorldClassList()),
          character(zGetCharacterClassList())
    {
        zSRand(1);
        sim = std::make_unique<zCPlayerSim>();
        const float span = 4000.0f;
        sim->level.Ground(-span, -span, span, span);
        // Blocks of 12 polygons on a grid, clear of the characters' lanes.
        sim->level.BlockGrid(span, polys);
        sim->level.Compile();
        numPolys = sim->level.numPolys;
        // The same density for every count: two square grids 50 apart, one
        // around the camera at the origin (all within 900 of it), one beyond
        // 1000 from it.
        const int perRow = int(std::ceil(std::sqrt(double(characters / 2))));
        const float spacing = 50.0f;
        for (int i = 0; i < characters; i++) {
            const bool far = i % 2 == 1;
            const int k = i / 2;
            const float x0 = far ? 1000.0f : -0.5f * spacing * float(perRow);
            const float z0 = -0.5f * spacing * float(perRow);
            const zVEC3 feet(x0 + (float(k % perRow) + 0.37f) * spacing, 0.0f, z0 + (float(k / perRow) + 0.37f) * spacing);
            zCVob* vob = sim->AddCharacter(feet, zVEC3(0, 0, 1), 0.0f);
            // The runner files a character at the origin and moves it to its
            // feet with collision, so a block in the way stops it short (a
            // sixth of them ended in a heap near the origin, growing with the
            // count). A game puts a character on its place: it is set there
            // again with the level's collision off.
            vob->SetStaticCollision(false);
            vob->SetWorldPosition(feet + zVEC3(0, 100, 0));
            vob->SetStaticCollision(true);
            sim->StartAni("S_RUN");
            vobs.push_back(vob);
            ais.push_back(sim->ai);
        }
        sim->PlaceCamera(zVEC3(0, 200, 0));
        zframeClock.Reset();
        zframeClock.SetFrameTime(40.0f);
    }

    void Frame()
    {
        for (zCVob* vob : vobs)
            vob->DoFrameActivity();
    }
    int Rays() const
    {
        int n = 0;
        for (const zCAIPlayer* ai : ais)
            n += ai->numRays;
        return n;
    }
    void BareRays()
    {
        for (zCVob* vob : vobs)
            benchmark::DoNotOptimize(
                sim->level.world.RayTestNearest(vob->GetWorldPosition(), zVEC3(0, -100000, 0), vob, 0x50));
    }

    zCClassRegistration foundation, render, worldClasses, character;
    std::unique_ptr<zCPlayerSim> sim;
    std::vector<zCVob*> vobs;
    std::vector<zCAIPlayer*> ais;
    int numPolys = 0;
};

void BM_PlayerMoveFrame(benchmark::State& state)
{
    const int polys = int(state.range(0)), characters = int(state.range(1));
    auto level = std::make_unique<zCPlayerBenchLevel>(polys, characters);
    const int raysBefore = level->Rays();
    int64_t frames = 0;
    for (auto _ : state) {
        level->Frame();
        ++frames;
    }
    const double characterFrames = double(frames) * double(characters);
    const double raysPerFrame = double(level->Rays() - raysBefore) / characterFrames;
    state.SetItemsProcessed(int64_t(characterFrames));
    state.counters["polys"] = level->numPolys;
    state.counters["rays_per_frame"] = raysPerFrame;

    // The whole frame's cost per ray against a bare ray test from the same
    // places, both in this thread's CPU time (as items_per_second), so that
    // the load of the machine falls on neither side alone.
    const double frameSeconds = zBenchCpuSecondsPerCall([&] { level->Frame(); }, 0.1) / double(characters);
    const double raySeconds = zBenchCpuSecondsPerCall([&] { level->BareRays(); }, 0.1) / double(characters);
    state.counters["bare_ray_us"] = raySeconds * 1e6;
    state.counters["frame_cost_per_ray_ratio"] = raysPerFrame > 0 ? frameSeconds / raysPerFrame / raySeconds : 0.0;

    // The rays' own cost in fresh levels' frames against the same rays
    // replayed, by the ray clock.
    constexpr int kSetOffFrames = 10;
    const int twinFrames = std::max(20, (20000 + characters - 1) / characters);
    level.reset();
    zCBenchRayCost rayCost;
    rayCost.Twin(
        [&]() -> zCWorld& {
            level.reset();
            level = std::make_unique<zCPlayerBenchLevel>(polys, characters);
            for (int i = 0; i < kSetOffFrames; ++i)
                level->Frame();
            return level->sim->level.world;
        },
        [&] {
            for (int i = 0; i < twinFrames; ++i)
                level->Frame();
        });
    rayCost.Report(state, "replayed");
}

} // namespace

BENCHMARK(BM_PlayerMoveFrame)
    ->Args({ 1000, 100 })
    ->Args({ 1000, 1000 })
    ->Args({ 10000, 100 })
    ->Args({ 10000, 1000 })
    ->Unit(benchmark::kMicrosecond);
