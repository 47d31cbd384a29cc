// ============================================================================
//  bench_render.cpp - the per-frame geometry of the camera and the polygons,
//  and the box-tree builder
//
//  Frustum box tests, frustum clipping of triangles that cross two side
//  planes, dynamic corner lighting, box trees over growing meshes, and the
//  3 x 3 eigen solver against Eigen 3's SelfAdjointEigenSolver (header-only;
//  used only when its headers are there). The solver's benchmark carries the
//  ratio counter (our time over Eigen's) and the largest eigenvector
//  difference over the matrices.
// ============================================================================
#include "zBSP_Filing.h"
#include "zCamera.h"
#include "zOBBox.h"
#include "zPolygon.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#if __has_include(<eigen3/Eigen/Dense>)
#include <eigen3/Eigen/Dense>
// Set only when Eigen's headers are found. Without it BM_EigenStuff3 still runs and reports its
// throughput, but has no ratio and no vector difference.
#define SKARBEL_BENCH_EIGEN 1
#endif

namespace {

// A 640 x 480 camera at the origin looking along +z.
zCRenderCamera& BenchCamera()
{
    // Built once, on the first call, and shared by the benchmarks that call this function, so a
    // change made to it by one would reach the next.
    static zCRenderCamera cam = [] {
        zCRenderCamera c;
        c.vpWidth = 640;
        c.vpHeight = 480;
        c.vpCenterX = 320.0f;
        c.vpCenterY = 240.0f;
        c.SetFOV(2.0f);
        c.SetFarClipZ(5000.0f);
        return c;
    }();
    // Repeated on every call, not just the first. BM_ClipToFrustum_TwoPlanes calls this function
    // for that effect alone: it drops the returned reference and hands ClipToFrustum no camera.
    cam.MakeCurrent();
    return cam;
}

// Polygons over vertices owned by the set.
struct zTPolySet {
    // A deque, because growing it at the end leaves the addresses of its elements valid. Vert
    // hands out raw pointers that callers keep over many later Vert calls; a vector would move its
    // elements and leave them dangling.
    std::deque<zCMeshVertex> verts;
    // Declared after verts, so the polygons are destroyed before the vertices they were built
    // over. The list below holds the same polygons in the same order as plain pointers, the form
    // BuildOBBTree takes.
    std::vector<std::unique_ptr<zCPolygon>> polys;
    std::vector<zCPolygon*> list;

    zCMeshVertex* Vert(const zVEC3& p) { verts.emplace_back(); verts.back().position = p; return &verts.back(); }
    void Add(zCMeshVertex* a, zCMeshVertex* b, zCMeshVertex* c)
    {
        polys.push_back(std::make_unique<zCPolygon>());
        polys.back()->AddVertex(a);
        polys.back()->AddVertex(b);
        polys.back()->AddVertex(c);
        polys.back()->CalcNormal();
        list.push_back(polys.back().get());
    }
};

} // namespace

// The BSP traversal tests every node box against the frustum.
static void BM_ClassifyBBox3D(benchmark::State& state)
{
    const zCRenderCamera& cam = BenchCamera();
    std::vector<zAABB3D> boxes(4096);
    for (size_t i = 0; i < boxes.size(); i++) {
        // Centres spread over x -200 to 200, y -150 to 150 and z -50 to 449, so some boxes lie
        // behind the camera. The remainder is cast to int before the subtraction, as size_t would
        // wrap below zero: i = 1 gives (-163, -97, -39).
        const zVEC3 c(float(int(i * 37 % 401) - 200), float(int(i * 53 % 301) - 150), float(int(i * 11 % 500) - 50));
        boxes[i] = zAABB3D{c - zVEC3(8.0f), c + zVEC3(8.0f)};
    }
    for (auto _ : state) {
        int sum = 0;
        for (const zAABB3D& box : boxes) {
            // Set afresh for each box, so that no box depends on the result of the one before it.
            int flags = 63;
            sum += cam.ClassifyBBox3D(box, flags) + flags;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(boxes.size()));
}
BENCHMARK(BM_ClassifyBBox3D);

// Triangles that stick out over the right and the top side plane.
static void BM_ClipToFrustum_TwoPlanes(benchmark::State& state)
{
    BenchCamera();
    zTPolySet set;
    for (int i = 0; i < 1000; i++) {
        // The outer corners grow with the depth, so x / z or y / z is 3 at each depth and every
        // triangle crosses the same planes. For i = 0 the corners are (0, 0, 10), (30, 0, 10) and
        // (0, 30, 10).
        const float z = 10.0f + float(i % 50);
        set.Add(set.Vert(zVEC3(0.0f, 0.0f, z)), set.Vert(zVEC3(3.0f * z, 0.0f, z)), set.Vert(zVEC3(0.0f, 3.0f * z, z)));
    }
    for (auto _ : state) {
        zCPolygon::ResetClipPools();
        int corners = 0;
        for (zCPolygon* poly : set.list)
            corners += poly->ClipToFrustum(15) ? poly->numClipVert : 0;
        benchmark::DoNotOptimize(corners);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(set.list.size()));
}
BENCHMARK(BM_ClipToFrustum_TwoPlanes);

// Level polygons after clipping, lit by a handful of dynamic lights.
static void BM_LightDynamicClipped(benchmark::State& state)
{
    // Carries its light's values with it, so that the hook below can answer from the vob pointer
    // alone.
    struct zTBenchLight : zCBspVob {
        explicit zTBenchLight(const zTPolyLight& light) : light(light) {}
        zTPolyLight light;
    };
    static std::deque<zTBenchLight> store;
    // The library may call this function several times and the store is static: without the
    // clearing, each call would add four more lights to the work.
    store.clear();
    zCArray<zCBspVob*> lights;
    for (int i = 0; i < 4; i++)
        store.emplace_back(zTPolyLight{zVEC3(float(i) * 3.0f, 2.0f, 5.0f), zTRGBA{200, 150, 100, 255}, 30.0f,
                                       1.0f / 30.0f, 0});
    for (zTBenchLight& l : store)
        lights.Append(&l);
    // The cast holds only while every vob in the lights array is a zTBenchLight.
    zCPolygon::getLightHook = [](const zCBspVob* l, zTPolyLight& out) {
        out = static_cast<const zTBenchLight*>(l)->light;
    };

    zTPolySet set;
    for (int i = 0; i < 256; i++) {
        const float x = float(i % 16) * 2.0f, y = float(i / 16) * 2.0f;
        set.Add(set.Vert(zVEC3(x, y, 0)), set.Vert(zVEC3(x + 2, y, 0)), set.Vert(zVEC3(x, y + 2, 0)));
    }
    for (zCPolygon* poly : set.list) {
        for (int i = 0; i < 3; i++)
            poly->feature[i]->vertNormal = zVEC3(0, 0, 1);
        poly->ResetClipVertList();
    }
    for (auto _ : state) {
        for (zCPolygon* poly : set.list) {
            // Starts every pass from the static light again, so that the light of one pass does
            // not add up into the next.
            poly->CopyStaticToDynamicLight();
            poly->LightDynamicClipped(lights);
        }
        benchmark::DoNotOptimize(set.list[7]->feature[1]->lightDyn);
    }
    // An item is one corner under one light: 256 polygons x 3 corners x 4 lights make 3,072 items
    // a pass.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(set.list.size()) * 3 * lights.GetNumInArray());
    // The hook is shared by the whole program. Left in place, it would cast other vobs to
    // zTBenchLight.
    zCPolygon::getLightHook = nullptr;
}
BENCHMARK(BM_LightDynamicClipped);

// A mesh's box tree at load time: a wavy grid of shared vertices, depth 3.
static void BM_BuildOBBTree(benchmark::State& state)
{
    // The argument is a wish for the number of vertices, rounded to a square grid: 500 gives a
    // side of 22, so 484 vertices and 2 x 21 x 21 = 882 triangles. The counter at the end reports
    // the true vertex count.
    const int side = int(std::lround(std::sqrt(double(state.range(0)))));
    zTPolySet set;
    std::vector<zCMeshVertex*> grid;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            grid.push_back(set.Vert(zVEC3(float(x), std::sin(float(x) * 0.3f) * 4.0f, float(y) * 0.5f)));
    for (int y = 0; y + 1 < side; y++)
        for (int x = 0; x + 1 < side; x++) {
            // The vertices lie row by row, so y * side + x finds one. Each cell is split along the
            // diagonal from b to c, and both triangles wind the same way round.
            zCMeshVertex* a = grid[y * side + x];
            zCMeshVertex* b = grid[y * side + x + 1];
            zCMeshVertex* c = grid[(y + 1) * side + x];
            zCMeshVertex* d = grid[(y + 1) * side + x + 1];
            set.Add(a, b, c);
            set.Add(b, d, c);
        }
    for (auto _ : state) {
        // A new root for every pass, so each build starts from nothing; making and destroying it
        // counts in the time.
        zOBB3D root;
        root.BuildOBBTree(int(set.list.size()), set.list.data(), 3);
        benchmark::DoNotOptimize(root.extent);
    }
    state.counters["vertices"] = double(grid.size());
}
BENCHMARK(BM_BuildOBBTree)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// ---- The eigen solver ------------------------------------------------------------

namespace {

// Covariance-like symmetric matrices.
std::vector<std::array<double, 9>> EigenInputs()
{
    std::vector<std::array<double, 9>> m(256);
    for (size_t i = 0; i < m.size(); i++) {
        // The differing periods 7, 5 and 11 repeat together only after 385 steps, so no two of the
        // 256 matrices are equal. The first has a = 1, b = -0.6, c = 0, d = 2, e = 0, f = 0.5.
        const double a = 1.0 + double(i % 7), b = 0.3 * double(i % 5) - 0.6, c = 0.1 * double(i % 11);
        const double d = 2.0 + double(i % 3), e = -0.2 * double(i % 4), f = 0.5 + double(i % 9);
        m[i] = {a, b, c, b, d, e, c, e, f};
    }
    return m;
}

double OwnEigenPass(const std::vector<std::array<double, 9>>& inputs, zCMgcEigenD& eigen)
{
    double sink = 0;
    for (const auto& m : inputs) {
        // Filled again before every solve, because EigenStuff3 leaves the eigenvectors in the
        // columns of mat, where the input was. k = 5 goes to row 1, column 2.
        for (int k = 0; k < 9; k++)
            eigen.mat[k / 3][k % 3] = m[k];
        eigen.EigenStuff3();
        // Takes in a value and a vector element, so that the compiler can drop neither result.
        sink += eigen.diag[0] + eigen.mat[2][1];
    }
    return sink;
}

#ifdef SKARBEL_BENCH_EIGEN
double PeerEigenPass(const std::vector<std::array<double, 9>>& inputs, Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>& solver)
{
    // This sum need not equal that of OwnEigenPass, as the two solvers may differ in the order and
    // sign of their vectors.
    double sink = 0;
    for (const auto& m : inputs) {
        Eigen::Matrix3d a;
        a << m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8];
        solver.compute(a);
        sink += solver.eigenvalues()[0] + solver.eigenvectors()(2, 1);
    }
    return sink;
}

// Eigenvectors compared up to order and sign: each of ours against Eigen's
// vector of the nearest eigenvalue.
double LargestVectorDifference(const std::vector<std::array<double, 9>>& inputs)
{
    zCMgcEigenD eigen(3);
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
    double worst = 0;
    for (const auto& m : inputs) {
        for (int k = 0; k < 9; k++)
            eigen.mat[k / 3][k % 3] = m[k];
        eigen.EigenStuff3();
        Eigen::Matrix3d a;
        a << m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8];
        solver.compute(a);
        for (int k = 0; k < 3; k++) {
            // Index of Eigen's eigenvalue nearest to ours; on a tie the lower index stays.
            int best = 0;
            for (int j = 1; j < 3; j++)
                if (std::fabs(solver.eigenvalues()[j] - eigen.diag[k]) < std::fabs(solver.eigenvalues()[best] - eigen.diag[k]))
                    best = j;
            // A vector and its negative are equally valid, so the largest element difference is
            // taken for both signs and the smaller one counts. Ours (0.6, 0.8, 0) against (-0.6,
            // -0.8, 0) gives plus = 1.6 and minus = 0, so a difference of 0.
            double plus = 0, minus = 0;
            for (int r = 0; r < 3; r++) {
                plus  = std::max(plus,  std::fabs(eigen.mat[r][k] - solver.eigenvectors()(r, best)));
                minus = std::max(minus, std::fabs(eigen.mat[r][k] + solver.eigenvectors()(r, best)));
            }
            worst = std::max(worst, std::min(plus, minus));
        }
    }
    return worst;
}
#endif

// Mean wall-clock time of one call over 2,000 calls. The pass must return a number: the sum is
// kept alive so that the calls are not optimised away.
template <class Pass>
double SecondsPerPass(Pass pass)
{
    const int passes = 2000;
    double sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < passes; i++)
        sink += pass();
    benchmark::DoNotOptimize(sink);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
}

} // namespace

static void BM_EigenStuff3(benchmark::State& state)
{
    const auto inputs = EigenInputs();
    zCMgcEigenD eigen(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(OwnEigenPass(inputs, eigen));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(inputs.size()));
#ifdef SKARBEL_BENCH_EIGEN
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
    // Both solvers are timed here one after the other over the same inputs, outside the library's
    // own loop, so the ratio does not rest on two separate benchmark runs. Above 1, ours is the
    // slower.
    const double own = SecondsPerPass([&] { return OwnEigenPass(inputs, eigen); });
    const double peer = SecondsPerPass([&] { return PeerEigenPass(inputs, solver); });
    state.counters["ratio_vs_eigen"] = own / peer;
    state.counters["max_vector_diff"] = LargestVectorDifference(inputs);
#endif
}
BENCHMARK(BM_EigenStuff3);

#ifdef SKARBEL_BENCH_EIGEN
static void BM_Eigen_SelfAdjointEigenSolver(benchmark::State& state)
{
    const auto inputs = EigenInputs();
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
    for (auto _ : state)
        benchmark::DoNotOptimize(PeerEigenPass(inputs, solver));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(inputs.size()));
}
BENCHMARK(BM_Eigen_SelfAdjointEigenSolver);
#endif
