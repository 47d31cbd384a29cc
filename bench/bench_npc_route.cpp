// ============================================================================
//  bench_npc_route.cpp - NPCs walking routes along the way net
//
//  10, 100 and 500 NPCs on the human figure walk routes between random nodes
//  of a way net of about 50 or 500 nodes (a square grid, each node joined to
//  its four neighbours) in levels of about 1k and 10k polygons (blocks
//  around the square the net covers). An NPC whose route ended gets the next
//  at once. One iteration is one frame of every NPC at 40 ms.
//  npc_frame_us: the time per NPC-frame, which should stay flat within 1.3x
//  as the NPCs grow in number. rays_per_npc_frame: the movement AI's and the
//  walk's ray tests per NPC-frame; bare_ray_us: one bare RayTestNearest along
//  a walker's facing in the same level, for the rays' share of the frame.
//  No peer: the movement code is the engine's own.
// ============================================================================
#include "oNpcMoveKit.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>

namespace {

class oCRouteBench {
public:
    oCRouteBench(int polys, int nodes, int npcs)
    {
        const float span = 4000.0f, clear = 1600.0f;
        w.level.Ground(-span, -span, span, span);
        w.level.BlockGrid(span, polys, clear);
        w.level.Compile();
        side = std::max(2, int(std::lround(std::sqrt(double(nodes)))));
        const float step = 2800.0f / float(side - 1);
        std::vector<zCWayNode*> grid;
        for (int i = 0; i < side * side; ++i) {
            names.push_back("RT_" + std::to_string(i));
            grid.push_back(w.Node(names.back().c_str(),
                                  zVEC3(-1400.0f + float(i % side) * step, 0.0f, -1400.0f + float(i / side) * step)));
            if (i % side)
                w.Connect(grid[i - 1], grid[i]);
            if (i >= side)
                w.Connect(grid[i - side], grid[i]);
        }
        for (int i = 0; i < npcs; ++i)
            w.AddNpc(grid[random() % grid.size()]->GetPosition() + zVEC3(float(i % 7) * 3.0f, 0.0f, 0.0f));
    }
    // Every NPC that stands idle gets a new route.
    void Frame()
    {
        for (oCNpc* npc : w.npcs)
            if (oCNpcMoveWorld::Idle(npc))
                npc->npcManager->QueueGoRoute(names[random() % names.size()].c_str());
        w.Frame(40.0f);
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
    std::vector<std::string> names;
    std::minstd_rand random{ 7 };
    int             side = 0;
};

void BM_NpcRoutes(benchmark::State& state)
{
    const int npcs = int(state.range(2));
    oCRouteBench bench(int(state.range(0)), int(state.range(1)), npcs);
    for (int i = 0; i < 25; ++i)
        bench.Frame();
    const long raysBefore = bench.Rays();
    long frames = 0;
    for (auto _ : state) {
        bench.Frame();
        ++frames;
    }
    const double npcFrames = double(frames) * npcs;
    state.counters["npc_frame_us"] =
        benchmark::Counter(npcFrames * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["rays_per_npc_frame"] = double(bench.Rays() - raysBefore) / npcFrames;
    // One bare ray along each walker's facing, as the probe ahead casts it.
    zCWorld& world = bench.w.level.world;
    const auto start = std::chrono::steady_clock::now();
    long rays = 0;
    for (int pass = 0; pass < 20; ++pass)
        for (oCNpc* npc : bench.w.npcs) {
            world.RayTestNearest(npc->GetWorldPosition(), npc->GetWorldAtVector() * 80.0f, npc, 16);
            ++rays;
        }
    state.counters["bare_ray_us"] =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / double(rays);
    state.counters["polys"] = bench.w.level.numPolys;
    state.counters["nodes"] = bench.side * bench.side;
}
BENCHMARK(BM_NpcRoutes)
    ->ArgNames({ "polys", "nodes", "npcs" })
    ->ArgsProduct({ { 1000, 10000 }, { 50, 500 }, { 10, 100, 500 } })
    ->Unit(benchmark::kMillisecond);

} // namespace
