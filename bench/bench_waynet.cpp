// ============================================================================
//  bench_waynet.cpp - route search and the nearest-node query over generated
//  way nets
//
//  Square grids of n x n nodes 100 apart (each moved by up to 20 on x and z,
//  so that route costs differ), each joined to its four neighbours. The
//  route runs from one corner to the opposite one, which settles nearly the
//  whole net; "per settled" is the time per node taken from the open list.
// ============================================================================
#include "zWayNet.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct zTBenchWayGrid {
    std::unique_ptr<zCWayNet> net = std::make_unique<zCWayNet>();
    std::vector<zCWayNode*> nodes;                              // row by row
    int side = 0;

    explicit zTBenchWayGrid(int n) : side(n)
    {
        uint32_t seed = 12345u;
        const auto jitter = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(int(seed >> 16) % 41 - 20);
        };
        nodes.reserve(size_t(n) * size_t(n));
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                zCWayNode* node = new zCWayNode;
                node->position = zVEC3(x * 100.0f + jitter(), 0.0f, z * 100.0f + jitter());
                net->AddWayNode(node);
                nodes.push_back(node);
            }
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                if (x + 1 < n)
                    net->ConnectWayNodes(At(x, z), At(x + 1, z));
                if (z + 1 < n)
                    net->ConnectWayNodes(At(x, z), At(x, z + 1));
            }
    }

    zCWayNode* At(int x, int z) const { return nodes[size_t(z) * size_t(side) + size_t(x)]; }

    // The nodes one corner-to-corner search takes from the open list.
    int CountSettled()
    {
        for (zCWayNode* node : nodes)
            node->routeCost = -1;
        zCWayRoute route;
        net->FindRoute(At(0, 0), At(side - 1, side - 1), &route);
        int settled = 0;
        for (const zCWayNode* node : nodes)
            if (node->routeCost >= 0 && !node->inOpenList)
                ++settled;
        return settled;
    }
};

} // namespace

static void BM_WayNetFindRouteCornerToCorner(benchmark::State& state)
{
    zTBenchWayGrid grid(int(state.range(0)));
    const int settled = grid.CountSettled();
    for (auto _ : state) {
        zCWayRoute route;
        benchmark::DoNotOptimize(grid.net->FindRoute(grid.At(0, 0), grid.At(grid.side - 1, grid.side - 1), &route));
    }
    state.counters["nodes"] = double(grid.nodes.size());
    state.counters["settled"] = settled;
    state.counters["per settled"] = benchmark::Counter(double(settled),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WayNetFindRouteCornerToCorner)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

static void BM_WayNetGetNearestWayNode(benchmark::State& state)
{
    zTBenchWayGrid grid(int(state.range(0)));
    float t = 0.0f;
    for (auto _ : state) {
        t += 37.0f;
        const zVEC3 query(float(int(t) % (grid.side * 100)), 0.0f, float(int(t * 0.37f) % (grid.side * 100)));
        benchmark::DoNotOptimize(grid.net->GetNearestWayNode(query));
    }
    state.counters["nodes"] = double(grid.nodes.size());
    state.counters["per node"] = benchmark::Counter(double(grid.nodes.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WayNetGetNearestWayNode)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);
