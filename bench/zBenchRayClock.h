// ============================================================================
//  zBenchRayClock.h - a ray's own cost inside a frame against the same ray
//  cast bare
//
//  A frame's CPU time over its ray count counts all the animation and AI work
//  around the rays as ray cost. The world's ray clock (zWorld_RayCount.h, on
//  for benchmarks alone) sums the ticks spent inside the ray tests, so a ray's
//  own cost in the frame can be read apart from that work. zCBenchRayCost
//  runs the twin loop: a scene's frames with the clock on; the scene made
//  again from the same seed (so it casts the same rays) and its frames run
//  with the ray log noting every ray test; then those rays cast again by
//  zBenchCastAgain, one after another in the order noted, in the level as the
//  frames left it, under the same clock. The clocked frames note nothing: the
//  log they would fill pushes the level out of the caches and slows their
//  rays. Both sides are less what a pair of clock reads costs; their ratio is
//  what the frame adds to its own rays (colder caches), not the mix of the
//  rays it casts.
// ============================================================================
#pragma once

#include "zWorld.h"
#include "zWorld_RayCount.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The world's ray clock, on for as long as one lives. A ray test that takes
// longer than 20 us was interrupted (the thread lost its core) and is left
// out: a ray in the benchmarks' levels takes 0.05-2 us.
struct zCRayClockOn {
    explicit zCRayClockOn(double ticksPerSecond) { zSetRayClockOfThread(uint64_t(ticksPerSecond * 20e-6)); }
    ~zCRayClockOn() { zSetRayClockOfThread(0); }
    zCRayClockOn(const zCRayClockOn&) = delete;
    zCRayClockOn& operator=(const zCRayClockOn&) = delete;
};

// What a start and an end read of the ray clock add to a ray's ticks: the
// lowest mean over a few batches, as a ray test reads it (the ticks between
// its two reads).
inline double zRayClockReadPairTicks()
{
    constexpr int kPairs = 10000;
    double best = 1e30;
    for (int batch = 0; batch < 20; ++batch) {
        uint64_t sum = 0;
        for (int i = 0; i < kPairs; ++i) {
            const uint64_t start = zReadRayTicks();
            benchmark::ClobberMemory();
            sum += zReadRayTicks() - start;
        }
        best = std::min(best, double(sum) / kPairs);
    }
    return best;
}

// Ray clock ticks per second of the steady clock, over a short busy wait.
inline double zRayTicksPerSecond()
{
    const auto wallStart = std::chrono::steady_clock::now();
    const uint64_t ticksStart = zReadRayTicks();
    double wall = 0;
    do
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    while (wall < 0.02);
    return double(zReadRayTicks() - ticksStart) / wall;
}

// The ray clock's sums over a stretch of ray tests, added up over stretches.
struct zTRayTicks {
    uint64_t        ticks = 0, timed = 0, rays = 0;
    uint64_t        ticksAt = 0, timedAt = 0, raysAt = 0;

    void Start()
    {
        ticksAt = zGetRayTicksOfThread();
        timedAt = zGetTimedRaysOfThread();
        raysAt = zGetRayTestsOfThread();
    }
    void Stop()
    {
        ticks += zGetRayTicksOfThread() - ticksAt;
        timed += zGetTimedRaysOfThread() - timedAt;
        rays += zGetRayTestsOfThread() - raysAt;
    }
    // A ray's own ticks, less the clock's read pair; 0 without a timed ray.
    double PerRay(double readPair) const { return timed > 0 ? double(ticks) / double(timed) - readPair : 0.0; }
    double Interrupted() const { return rays > 0 ? double(rays - timed) / double(rays) : 0.0; }
};

// Casts noted ray tests again, in order, each by the call it was made with.
inline void zBenchCastAgain(zCWorld& world, const std::vector<zTRayAsked>& log)
{
    zCArray<zCVob*> list;
    for (const zTRayAsked& asked : log) {
        int found = 0;
        switch (asked.test) {
        case zTRayAsked::zRAY_ANY:
            found = world.RayTestAny(asked.start, asked.ray, asked.ignoreVob, asked.flags);
            break;
        case zTRayAsked::zRAY_NEAREST:
            found = world.RayTestNearest(asked.start, asked.ray, asked.ignoreVob, asked.flags);
            break;
        case zTRayAsked::zRAY_ANY_LIST:
        case zTRayAsked::zRAY_NEAREST_LIST: {
            list.numInArray = 0;
            for (zCVob* vob : asked.ignoreList)
                list.Append(vob);
            const zCArray<zCVob*>* ignore = asked.listGiven ? &list : nullptr;
            found = asked.test == zTRayAsked::zRAY_ANY_LIST
                        ? world.RayTestAnyIgnoreList(asked.start, asked.ray, ignore, asked.flags)
                        : world.RayTestNearestIgnoreList(asked.start, asked.ray, ignore, asked.flags);
            break;
        }
        }
        benchmark::DoNotOptimize(found);
    }
}

// Whether two noted ray tests asked the same.
inline bool zBenchSameRayAsked(const zTRayAsked& a, const zTRayAsked& b)
{
    return a.test == b.test && a.listGiven == b.listGiven && a.flags == b.flags && a.start == b.start
           && a.ray == b.ray && a.ignoreVob == b.ignoreVob && a.ignoreList == b.ignoreList;
}

// The twin loop, run on this thread with the ray clock on for as long as one
// lives. The figures sum over every twin run.
class zCBenchRayCost {
public:
    zCBenchRayCost() : readPair(zRayClockReadPairTicks()), ticksPerSecond(zRayTicksPerSecond()), clock(ticksPerSecond) {}

    // One twin: `start()` makes the scene afresh from its seed, as far as
    // the frames to be measured, and returns its world; `frames()` runs
    // those frames. Clocked frames, then the noting twin and the replay of
    // its rays; last, untimed, the replay once more with the log on, to
    // count the rays it asks as they were noted.
    template <class Start, class Frames>
    void Twin(Start start, Frames frames)
    {
        start();
        frame.Start();
        frames();
        frame.Stop();
        zCWorld& world = start();
        asked.clear();
        zSetRayLogOfThread(&asked);
        frames();
        zSetRayLogOfThread(nullptr);
        replay.Start();
        zBenchCastAgain(world, asked);
        replay.Stop();
        askedAgain.clear();
        zSetRayLogOfThread(&askedAgain);
        zBenchCastAgain(world, asked);
        zSetRayLogOfThread(nullptr);
        noted += asked.size();
        for (size_t i = 0; i < asked.size() && i < askedAgain.size(); ++i)
            alike += zBenchSameRayAsked(asked[i], askedAgain[i]) ? 1 : 0;
    }

    // A frame ray's own ticks over a replayed ray's; 0 without both.
    double Ratio() const
    {
        const double frameTicks = frame.PerRay(readPair), replayTicks = replay.PerRay(readPair);
        return frameTicks > 0 && replayTicks > 0 ? frameTicks / replayTicks : 0.0;
    }
    // The share of noted rays the replay asked again exactly as noted.
    double RaysAlike() const { return noted > 0 ? double(alike) / double(noted) : 0.0; }

    // The counters: ray_cost_ratio; frame_ray_us and <replayed>_ray_us, a
    // ray's own time on each side in microseconds; rays_interrupted and
    // <replayed>_rays_interrupted, the share of rays left out on each side;
    // twin_rays_alike.
    void Report(benchmark::State& state, const std::string& replayed) const
    {
        state.counters["ray_cost_ratio"] = Ratio();
        state.counters["frame_ray_us"] = frame.PerRay(readPair) / ticksPerSecond * 1e6;
        state.counters[replayed + "_ray_us"] = replay.PerRay(readPair) / ticksPerSecond * 1e6;
        state.counters["rays_interrupted"] = frame.Interrupted();
        state.counters[replayed + "_rays_interrupted"] = replay.Interrupted();
        state.counters["twin_rays_alike"] = RaysAlike();
    }

private:
    double          readPair;
    double          ticksPerSecond;
    zCRayClockOn    clock;
    zTRayTicks      frame, replay;
    std::vector<zTRayAsked> asked, askedAgain;
    uint64_t        noted = 0, alike = 0;
};
