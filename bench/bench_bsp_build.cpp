// ============================================================================
//  bench_bsp_build.cpp - building the construction BSP of generated levels
//
//  Outdoor: a terrain grid of n triangles split by halving boxes; the counter
//  time_per_nlogn (microseconds per n log2 n) should stay flat across sizes.
//  Indoor: rooms on a grid joined by corridors, every wall cut into cells,
//  split by the planes of its own polygons; the split search runs on one
//  thread and on every core, the two trees are compared (they must be the
//  same) and speedup is one-core time over all-core time. Counters: nodes,
//  splits (polygons listed in more than one leaf), depth.
// ============================================================================
#include "z3d.h"
#include "zBSP_Constr.h"
#include "zError.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void zBenchRegister()
{
    if (!zCClassDef::GetClassDefByName("zCObject"))
        zCClassDef::RegisterList(zGetFoundationClassList());
    if (!zCClassDef::GetClassDefByName("zCMesh"))
        zCClassDef::RegisterList(zGetRenderClassList());
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(0);
}

// A wall of cells x cells quads (two triangles each) from `origin` along u and v.
void zAddWall(zCMesh* mesh, const zVEC3& origin, const zVEC3& u, const zVEC3& v, int cells)
{
    for (int i = 0; i < cells; i++)
        for (int j = 0; j < cells; j++) {
            const zVEC3 a = origin + u * (float(i) / cells) + v * (float(j) / cells);
            const zVEC3 b = a + u * (1.0f / cells), c = b + v * (1.0f / cells), d = a + v * (1.0f / cells);
            zCMeshVertex* va = mesh->AddVertex(a);
            zCMeshVertex* vb = mesh->AddVertex(b);
            zCMeshVertex* vc = mesh->AddVertex(c);
            zCMeshVertex* vd = mesh->AddVertex(d);
            mesh->AddPoly(va, vb, vc);
            mesh->AddPoly(va, vc, vd);
        }
}

// Rooms 400 x 300 x 400 on a grid, 600 apart, walls of 2 x 2 cells (48
// triangles), and a corridor box between each room and its +x neighbour.
void zMakeIndoor(zCMesh* mesh, int triangles)
{
    const int rooms = std::max(1, int(std::sqrt(triangles / 56.0)));
    for (int rz = 0; rz < rooms; rz++)
        for (int rx = 0; rx < rooms; rx++) {
            const zVEC3 o(rx * 600.0f, 0.0f, rz * 600.0f);
            const zVEC3 X(400, 0, 0), Y(0, 300, 0), Z(0, 0, 400);
            zAddWall(mesh, o, Z, X, 2);                         // floor
            zAddWall(mesh, o + Y, X, Z, 2);                     // ceiling
            zAddWall(mesh, o, X, Y, 2);
            zAddWall(mesh, o + Z, Y, X, 2);
            zAddWall(mesh, o, Y, Z, 2);
            zAddWall(mesh, o + X, Z, Y, 2);
            if (rx + 1 < rooms) {
                const zVEC3 c = o + zVEC3(400, 100, 150);
                const zVEC3 L(200, 0, 0), H(0, 100, 0), W(0, 0, 100);
                zAddWall(mesh, c, W, L, 1);
                zAddWall(mesh, c + H, L, W, 1);
                zAddWall(mesh, c, L, H, 1);
                zAddWall(mesh, c + W, H, L, 1);
            }
        }
}

// A rolling terrain grid of 100-unit cells.
void zMakeOutdoor(zCMesh* mesh, int triangles)
{
    const int cells = std::max(1, int(std::sqrt(triangles / 2.0)));
    std::vector<zCMeshVertex*> v;
    for (int z = 0; z <= cells; z++)
        for (int x = 0; x <= cells; x++)
            v.push_back(mesh->AddVertex(zVEC3(x * 100.0f, 50.0f * std::sin(x * 0.3f) * std::cos(z * 0.2f), z * 100.0f)));
    for (int z = 0; z < cells; z++)
        for (int x = 0; x < cells; x++) {
            const int i = z * (cells + 1) + x;
            mesh->AddPoly(v[i], v[i + 1], v[i + cells + 2]);
            mesh->AddPoly(v[i], v[i + cells + 2], v[i + cells + 1]);
        }
}

struct zTBuildStats {
    int nodes = 0, listed = 0, depth = 0;
    double seconds = 0.0;
    uint64_t shape = 0;                                         // plane and list sizes in walk order
};

zTBuildStats zBuildOnce(int mode, int triangles, float optimize)
{
    zCBspConstrTree tree;
    tree.InitParams(mode);
    (mode == 0 ? zMakeIndoor : zMakeOutdoor)(tree.mesh, triangles);
    const auto start = std::chrono::steady_clock::now();
    tree.BuildTree(optimize);
    zTBuildStats s;
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s.nodes = tree.CountNodes();
    s.listed = tree.CountPolys() - tree.mesh->numPoly;
    int minDepth, avgDepth;
    tree.GetDepthStats(minDepth, s.depth, avgDepth);
    std::vector<const zCBspConstrNode*> stack{&tree};
    while (!stack.empty()) {
        const zCBspConstrNode* n = stack.back();
        stack.pop_back();
        uint32_t d;
        std::memcpy(&d, &n->plane.distance, 4);
        s.shape = s.shape * 1000003u + d + uint64_t(n->numPolys) * 7u;
        if (n->back) stack.push_back(n->back);
        if (n->front) stack.push_back(n->front);
    }
    return s;
}

void BM_BspBuildOutdoor(benchmark::State& state)
{
    zBenchRegister();
    const int n = int(state.range(0));
    const float optimize = float(state.range(1)) / 10.0f;
    zTBuildStats s;
    for (auto _ : state) {
        s = zBuildOnce(1, n, optimize);
        state.SetIterationTime(s.seconds);
    }
    state.counters["nodes"] = s.nodes;
    state.counters["splits"] = s.listed;
    state.counters["depth"] = s.depth;
    state.counters["time_per_nlogn_us"] = s.seconds * 1e6 / (n * std::log2(double(n)));
}
BENCHMARK(BM_BspBuildOutdoor)->ArgsProduct({{1000, 10000, 50000}, {10, 5}})->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BspBuildIndoor(benchmark::State& state)
{
    zBenchRegister();
    const int n = int(state.range(0));
    const float optimize = float(state.range(1)) / 10.0f;
    zTBuildStats all, one;
    for (auto _ : state) {
        zCBspConstrTree::s_splitThreads = 0;
        all = zBuildOnce(0, n, optimize);
        state.SetIterationTime(all.seconds);
    }
    zCBspConstrTree::s_splitThreads = 1;
    one = zBuildOnce(0, n, optimize);
    zCBspConstrTree::s_splitThreads = 0;
    if (one.shape != all.shape || one.nodes != all.nodes)
        return state.SkipWithError("one thread and every core built different trees");
    state.counters["nodes"] = all.nodes;
    state.counters["splits"] = all.listed;
    state.counters["depth"] = all.depth;
    state.counters["speedup"] = one.seconds / all.seconds;
}
BENCHMARK(BM_BspBuildIndoor)->ArgsProduct({{1000, 10000, 50000}, {10, 5}})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
