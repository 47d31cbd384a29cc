// ============================================================================
//  bench_npc_route.cpp - NPCs walking routes along the way net
//
//  10, 100 and 500 NPCs on the human figure walk routes between random nodes
//  of a way net of about 50 or 500 nodes (a square grid, each node joined to
//  its four neighbours) in a room of about 1k or 10k polygons (blocks around
//  the square the net covers). The level is made of as many such rooms side
//  by side as there are tens of NPCs, each room with its own net and ten
//  walkers, so that the NPCs stand as densely at every N and only their
//  number grows. An NPC whose route ended gets the next in its room at once.
//  One iteration is one scenario: a fresh level whose walkers set off from
//  their start nodes (25 frames, untimed), then 100 timed frames of every NPC
//  at 40 ms. Walkers crossing each other's way bump and over the game time
//  stand in knots for good (after some 2,000 frames hardly one moves), so
//  every N is timed over the same frames of its scenarios: a number of frames
//  set by the clock would time walkers at 500 NPCs and knots at 10. Each
//  scenario has its own seed for the start and goal nodes.
//  npc_frame_us: the time per NPC-frame, which should stay flat within 1.3x
//  as the NPCs grow in number. rays_per_npc_frame: every ray test the frame
//  pays for, per NPC-frame (the movement AI's and the walk's, and those of
//  the collision's search for a free place); ai_rays_per_npc_frame: the
//  movement AI's and the walk's alone.
//  ray_cost_ratio: a ray's own cost in the frame over the same ray cast
//  bare (within 1.5x), by the twin loop of zBenchRayClock.h. Further
//  scenarios (untimed, at least 5,000 NPC-frames, so the ray clock stays out
//  of npc_frame_us) run the same 100 frames with the world's ray clock on
//  (ticks summed inside every ray test, switched on for the bench alone).
//  Each is run again from the same seed, which casts the same rays, with the
//  ray log noting every ray test its frames ask for (floor and ceiling
//  probes, probes ahead, the static level's ray along each move); right
//  after those frames, before the level is torn down, the rays are cast
//  again by the same calls, one after another in the order noted, in the
//  level as the frames left it, under the same clock. Both sides are less
//  what a pair of clock reads costs, so the animation, AI and queue work of
//  the frame around the rays is not counted into them; the ratio is what
//  the frame adds to its own rays (colder caches), not the mix of the rays
//  it casts.
//  frame_ray_us, bare_ray_us: those two, a ray's own time in microseconds.
//  The clock runs on while the thread waits for a core: a ray interrupted
//  so (longer than 20 us) is left out; rays_interrupted,
//  bare_rays_interrupted: their share on each side. twin_rays_alike: the
//  share of noted rays that the replay asks again exactly as noted (the
//  same test, start, ray, flags and ignored vobs); below 1 the replay casts
//  other rays than the frames noted.
//  ahead_ray_us: one RayTestNearest 80 ahead along a walker's facing (flags
//  16, as the probe ahead casts it) in the last timed scenario's level, in
//  this thread's CPU time; a cheap ray, as most of its way is empty air.
//  frame_cost_per_ray_ratio: the whole frame's CPU time per ray over that
//  ray's.
//  No peer: the movement code is the engine's own.
// ============================================================================
#include "oNpcMoveKit.h"

#include "zBenchRayClock.h"
#include "zBenchTime.h"
#include "zWorld_RayCount.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kStartFrames = 25;                                // untimed: the walkers set off
constexpr int kTimedFrames = 100;

class oCRouteBench {
public:
    static constexpr int kNpcsPerRoom = 10;

    oCRouteBench(int polys, int nodes, int npcs, unsigned seed) : random(seed)
    {
        const float span = 4000.0f, clear = 1600.0f;
        const int rooms = std::max(1, npcs / kNpcsPerRoom);
        const int roomsPerSide = int(std::ceil(std::sqrt(double(rooms))));
        side = std::max(2, int(std::lround(std::sqrt(double(nodes)))));
        const float step = 2800.0f / float(side - 1);
        names.resize(size_t(rooms));
        for (int r = 0; r < rooms; ++r) {
            const zVEC3 center(float(r % roomsPerSide) * 2.0f * span, 0.0f, float(r / roomsPerSide) * 2.0f * span);
            w.level.Ground(center.x - span, center.z - span, center.x + span, center.z + span);
            w.level.BlockGrid(span, polys, clear, center);
            std::vector<zCWayNode*> grid;
            for (int i = 0; i < side * side; ++i) {
                names[r].push_back("RT_" + std::to_string(r) + "_" + std::to_string(i));
                const zVEC3 at(-1400.0f + float(i % side) * step, 0.0f, -1400.0f + float(i / side) * step);
                grid.push_back(w.Node(names[r].back().c_str(), center + at));
                if (i % side)
                    w.Connect(grid[i - 1], grid[i]);
                if (i >= side)
                    w.Connect(grid[i - side], grid[i]);
            }
            starts.push_back(grid);
            centers.push_back(center);
        }
        w.level.Compile();
        for (int i = 0; i < npcs; ++i) {
            const auto& grid = starts[size_t(i % rooms)];
            room.push_back(i % rooms);
            byRoom.resize(size_t(rooms));
            byRoom[size_t(i % rooms)].push_back(
                w.AddNpc(grid[random() % grid.size()]->GetPosition() + zVEC3(float(i % 7) * 3.0f, 0.0f, 0.0f)));
        }
    }
    // Every NPC that stands idle gets a new route in its room. The onlooker
    // stands in each room while its NPCs take their frame, so that none of
    // them falls asleep for being far from the player.
    void Frame()
    {
        for (size_t i = 0; i < w.npcs.size(); ++i)
            if (oCNpcMoveWorld::Idle(w.npcs[i])) {
                const auto& own = names[size_t(room[i])];
                w.npcs[i]->npcManager->QueueGoRoute(own[random() % own.size()].c_str());
            }
        zframeClock.frameTime = 40;
        zframeClock.SetFrameTime(40.0f);
        for (size_t r = 0; r < byRoom.size(); ++r) {
            w.onlooker->SetWorldPosition(centers[r]);
            for (oCNpc* npc : byRoom[r])
                npc->DoFrameActivity();
        }
    }
    long Rays() const
    {
        long rays = 0;
        for (oCNpc* npc : w.npcs)
            rays += npc->humanAI->numRays;
        return rays;
    }

    oTNpcMoveClasses classes;
    oCNpcMoveWorld  w;
    std::vector<std::vector<std::string>> names;             // each room's nodes
    std::vector<std::vector<zCWayNode*>> starts;
    std::vector<int> room;                                      // each NPC's
    std::vector<std::vector<oCNpc*>> byRoom;
    std::vector<zVEC3> centers;
    std::minstd_rand random;
    int             side = 0;
};

void BM_NpcRoutes(benchmark::State& state)
{
    const int polys = int(state.range(0)), nodes = int(state.range(1)), npcs = int(state.range(2));
    std::unique_ptr<oCRouteBench> bench;
    long rays = 0, aiRays = 0, npcFrames = 0;
    double scenarioCpu = 0;
    unsigned seed = 7;
    // A fresh scenario whose walkers have set off.
    const auto startScenario = [&](unsigned scenarioSeed) {
        bench.reset();
        bench = std::make_unique<oCRouteBench>(polys, nodes, npcs, scenarioSeed);
        for (int i = 0; i < kStartFrames; ++i)
            bench->Frame();
    };
    for (auto _ : state) {
        state.PauseTiming();
        startScenario(seed++);
        const long aiRaysBefore = bench->Rays();
        const uint64_t raysBefore = zGetRayTestsOfThread();
        state.ResumeTiming();
        const double cpuBefore = zBenchThreadCpuSeconds();
        for (int i = 0; i < kTimedFrames; ++i)
            bench->Frame();
        scenarioCpu += zBenchThreadCpuSeconds() - cpuBefore;
        state.PauseTiming();
        rays += long(zGetRayTestsOfThread() - raysBefore);
        aiRays += bench->Rays() - aiRaysBefore;
        npcFrames += long(kTimedFrames) * npcs;
        state.ResumeTiming();
    }
    const double raysPerFrame = double(rays) / double(npcFrames);
    state.counters["npc_frame_us"] =
        benchmark::Counter(double(npcFrames) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["rays_per_npc_frame"] = raysPerFrame;
    state.counters["ai_rays_per_npc_frame"] = double(aiRays) / double(npcFrames);
    // One ray along each walker's facing, as the probe ahead casts it, in
    // the last scenario's level as it stands. Timed in this thread's CPU
    // time, as npc_frame_us is, in batches of passes: a read of that clock
    // costs about as much as ten rays, and one read per pass of ten walkers
    // would be counted into their rays.
    zCWorld& aheadWorld = bench->w.level.world;
    const auto aheadRays = [&] {
        for (oCNpc* npc : bench->w.npcs)
            benchmark::DoNotOptimize(
                aheadWorld.RayTestNearest(npc->GetWorldPosition(), npc->GetWorldAtVector() * 80.0f, npc, 16));
    };
    const double aheadRay = zBenchCpuSecondsPerCallBatched(aheadRays, 0.05) / double(npcs);
    state.counters["ahead_ray_us"] = aheadRay * 1e6;
    // The rays' own time, by the ray clock less its reads, in further
    // scenarios (untimed, as the clock's reads cost a little in every ray):
    // the rays of their frames, then the same rays, noted in the ray log,
    // cast again alone, in order, in the level those frames left.
    zCBenchRayCost rayCost;
    for (int npcFrame = 0; npcFrame < 5000; npcFrame += kTimedFrames * npcs) {
        const unsigned twinSeed = seed + 1000 + unsigned(npcFrame);
        rayCost.Twin(
            [&]() -> zCWorld& {
                startScenario(twinSeed);
                return bench->w.level.world;
            },
            [&] {
                for (int i = 0; i < kTimedFrames; ++i)
                    bench->Frame();
            });
    }
    rayCost.Report(state, "bare");
    const double frameCpu = state.iterations() > 0 ? scenarioCpu / double(npcFrames) : 0.0;
    state.counters["frame_cost_per_ray_ratio"] = raysPerFrame > 0 ? frameCpu / raysPerFrame / aheadRay : 0.0;
    state.counters["polys"] = bench->w.level.numPolys;
    state.counters["nodes"] = bench->side * bench->side;         // in each room
    state.counters["rooms"] = double(bench->names.size());
    state.counters["scenarios"] = double(seed - 7);
}
BENCHMARK(BM_NpcRoutes)
    ->ArgNames({ "polys", "nodes", "npcs" })
    ->ArgsProduct({ { 1000, 10000 }, { 50, 500 }, { 10, 100, 500 } })
    ->Unit(benchmark::kMillisecond);

} // namespace
