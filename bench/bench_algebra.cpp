// ============================================================================
//  bench_algebra.cpp - per-frame algebra: pose products, vertex transforms,
//  inverses, quaternion blending and box-against-plane tests
// ============================================================================
#include "zAlgebra.h"
#include "zBVolume.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times single algebra operations on fixed inputs, so that runs can be compared. Pose and Points
// supply the matrices and positions, and each benchmark prepares its data before the timed loop.
// Inside the loops, DoNotOptimize and ClobberMemory keep the compiler from dropping results or,
// where inputs are passed too, from computing them once ahead of the loop. The two benchmarks over
// arrays also report items per second.
zMAT4 Pose(float degrees, const zVEC3& pos)
{
    // The axis has length 1 (0.2304 + 0.36 + 0.4096), so no scale slips into the rotation.
    zMAT4 m = zMAT4::MakeRotationDeg(zVEC3(0.48f, 0.6f, 0.64f), degrees);
    m.SetTranslation(pos);
    return m;
}

std::vector<zVEC3> Points(int n)
{
    std::vector<zVEC3> points(n);
    // The three remainders repeat together only after 17 * 23 * 5 = 1955 points, so the 1024 used
    // here are all different.
    for (int i = 0; i < n; i++)
        points[i] = zVEC3(float(i % 17) - 8.0f, float(i % 23) * 0.5f, float(i % 5) * 3.0f);
    return points;
}

}   // namespace

// A node hierarchy concatenates one pose product per node and frame.
static void BM_Mat4Multiply(benchmark::State& state)
{
    zMAT4 a = Pose(30, zVEC3(1, 2, 3)), b = Pose(-70, zVEC3(-4, 0, 9));
    for (auto _ : state) {
        // Makes the compiler assume that a may have changed, so the product is computed anew on
        // each pass.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        zMAT4 c = a * b;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_Mat4Multiply);

// Mesh vertices into camera space.
static void BM_Mat4TransformPoints(benchmark::State& state)
{
    const zMAT4 m = Pose(45, zVEC3(10, -5, 100));
    const std::vector<zVEC3> in = Points(int(state.range(0)));
    std::vector<zVEC3> out(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); i++) out[i] = m * in[i];
        benchmark::DoNotOptimize(out.data());
        // Counts all memory as read, so the stores into out must really happen on each pass.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Mat4TransformPoints)->Arg(1024);

static void BM_Mat4Inverse(benchmark::State& state)
{
    zMAT4 m = Pose(30, zVEC3(1, 2, 3));
    // Uneven scaling means the transpose of the upper 3x3 part is no longer its inverse. The scale
    // factors multiply to 1.5, not zero, so the matrix stays invertible.
    m.PostScale(zVEC3(2, 0.5f, 1.5f));
    for (auto _ : state) {
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(m.Inverse());
    }
}
BENCHMARK(BM_Mat4Inverse);

static void BM_Mat4InverseRigid(benchmark::State& state)
{
    // The same pose without the scale: rotation and translation only, as a rigid inverse requires.
    zMAT4 m = Pose(30, zVEC3(1, 2, 3));
    for (auto _ : state) {
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(m.InverseRigid());
    }
}
BENCHMARK(BM_Mat4InverseRigid);

// Animation blending: one slerp and matrix per bone.
static void BM_QuatSlerpToMatrix(benchmark::State& state)
{
    zQUAT q0, q1;
    // Both rotations share one axis and lie 70 degrees apart, so the blend runs between clearly
    // different ends.
    q0.FromMatrix(Pose(10, zVEC3(0)));
    q1.FromMatrix(Pose(80, zVEC3(0)));
    zMAT4 m = zMAT4::MakeIdentity();
    float t = 0.0f;
    for (auto _ : state) {
        zQUAT q;
        q.Slerp(t, q0, q1);
        q.ToMatrix(m);
        benchmark::DoNotOptimize(m);
        // Sweeps the blend in about 1000 steps and starts over. The test comes before the
        // addition, so t can pass 1 by less than one step.
        t = t < 1.0f ? t + 0.001f : 0.0f;
    }
}
BENCHMARK(BM_QuatSlerpToMatrix);

// Frustum culling of BSP nodes: boxes against a plane by its sign type.
static void BM_AABBClassifyToPlaneType(benchmark::State& state)
{
    const std::vector<zVEC3> centers = Points(int(state.range(0)));
    std::vector<zAABB3D> boxes(centers.size());
    for (size_t i = 0; i < boxes.size(); i++) {
        boxes[i].mins = centers[i] - zVEC3(1.0f);
        boxes[i].maxs = centers[i] + zVEC3(1.5f);
    }
    zPLANE plane;
    // A unit normal with mixed signs. The boxes fall on both sides: point 0 at (-8, 0, 0) projects
    // to -4.8 on it, point 14 at (6, 7, 12) to 7.92.
    plane.normal = zVEC3(0.6f, -0.48f, 0.64f);
    plane.distance = 1.0f;
    // Depends on the plane alone, so one value serves all boxes; a changed normal would need a new
    // one.
    const int signType = plane.GetSignBits();
    for (auto _ : state) {
        int sum = 0;
        // Summing makes every classification count towards a result that is kept.
        for (const zAABB3D& b : boxes) sum += b.ClassifyToPlaneType(plane, signType);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AABBClassifyToPlaneType)->Arg(1024);

static void BM_AABBTransform(benchmark::State& state)
{
    const zMAT4 m = Pose(45, zVEC3(10, -5, 100));
    zAABB3D box;
    // Unequal extents around the origin, so the turned box differs from the original in more than
    // its position.
    box.mins = zVEC3(-1, 0, -2);
    box.maxs = zVEC3(3, 4, 1);
    for (auto _ : state) {
        zAABB3D out;
        benchmark::DoNotOptimize(box);
        box.Transform(m, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_AABBTransform);
