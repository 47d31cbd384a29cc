// ============================================================================
//  bench_model_playback.cpp - the model's per-frame advance and cross-fade
//
//  BM_ProcessAniFrame/M/A/I: M models of a generated 50-node model, each
//  running A anis on their own layers (so every node blends A entries),
//  advanced by one 40 ms frame, interpolating (I = 1) or not. Items are node
//  entries (models x nodes x anis), so items per second shows the cost per
//  node and ani across counts.
//
//  BM_EasedSlerp: the pairwise eased slerp of the node blend over 4096 pairs;
//  ratio_vs_eigen is our time over Eigen 3's Quaternionf::slerp on the same
//  pairs and weights (when Eigen is there); max_diff the largest component
//  difference between the two, and max_err_ours / max_err_eigen each one's
//  largest difference from the slerp worked in double precision (the float
//  arc cosine loses digits for nearly equal pairs).
// ============================================================================
#include "zBenchTime.h"
#include "zModelTestKit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#if __has_include(<eigen3/Eigen/Geometry>)
#include <eigen3/Eigen/Geometry>
#define SKARBEL_BENCH_EIGEN 1
#endif

namespace {

constexpr int kNodes = 50;
const char* const kAniNames[] = { "S_A0", "S_A1", "S_A2", "S_A3", "S_A4", "S_A5" };

void BM_ProcessAniFrame(benchmark::State& state)
{
    const int numModels = int(state.range(0));
    const int numAnis = int(state.range(1));
    const bool interp = state.range(2) != 0;
    std::vector<int> parents(kNodes);
    for (int i = 0; i < kNodes; i++)
        parents[size_t(i)] = i == 0 ? -1 : (i - 1) / 2;
    zCModelProtoBuilder b(parents);
    for (int a = 0; a < 6; a++)
        b.Add({ .name = kAniNames[a], .layer = a + 1, .frames = 100, .flags = "M", .next = kAniNames[a],
                .blendIn = 1e-3f, .rot = [a](int f, int k) { return zTestQuatY(0.01f * float(f + k + a)); },
                .pos = [](int f, int) { return zVEC3(0, 0, float(f)); } });
    std::vector<std::unique_ptr<zCModel>> models;
    for (int m = 0; m < numModels; m++) {
        models.emplace_back(b.MakeModel());
        for (int a = 0; a < numAnis; a++)
            models.back()->StartAni(kAniNames[a], 0);
    }
    zTestSetFrameTime(interp ? 20.0f : 40.0f);
    for (auto _ : state) {
        for (auto& m : models) {
            m->modelDistToCam = interp ? 100.0f : 5000.0f;
            m->ProcessAniFrame();
        }
    }
    zframeClock.Reset();
    state.SetItemsProcessed(int64_t(state.iterations()) * numModels * kNodes * numAnis);
}

void BM_EasedSlerp(benchmark::State& state)
{
    constexpr int kPairs = 4096;
    std::vector<zQUAT> a(kPairs), c(kPairs), out(kPairs);
    std::vector<float> t(kPairs);
    for (int i = 0; i < kPairs; i++) {
        a[size_t(i)] = zTestQuatY(0.001f * float(i));
        c[size_t(i)] = zTestQuatY(1.5f - 0.0003f * float(i));
        t[size_t(i)] = zMdlEaseWeight(float(i % 97) / 96.0f);
    }
    for (auto _ : state) {
        for (int i = 0; i < kPairs; i++)
            out[size_t(i)].Slerp(t[size_t(i)], a[size_t(i)], c[size_t(i)]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
#ifdef SKARBEL_BENCH_EIGEN
    std::vector<Eigen::Quaternionf> ea(kPairs), ec(kPairs), eo(kPairs);
    for (int i = 0; i < kPairs; i++) {
        ea[size_t(i)] = Eigen::Quaternionf(a[size_t(i)].w, a[size_t(i)].x, a[size_t(i)].y, a[size_t(i)].z);
        ec[size_t(i)] = Eigen::Quaternionf(c[size_t(i)].w, c[size_t(i)].x, c[size_t(i)].y, c[size_t(i)].z);
    }
    const double ours = zBenchSecondsPerCall([&] {
        for (int i = 0; i < kPairs; i++)
            out[size_t(i)].Slerp(t[size_t(i)], a[size_t(i)], c[size_t(i)]);
        benchmark::DoNotOptimize(out.data());
    });
    const double eigen = zBenchSecondsPerCall([&] {
        for (int i = 0; i < kPairs; i++)
            eo[size_t(i)] = ea[size_t(i)].slerp(t[size_t(i)], ec[size_t(i)]);
        benchmark::DoNotOptimize(eo.data());
    });
    float maxDiff = 0;
    double errOurs = 0, errEigen = 0;
    for (int i = 0; i < kPairs; i++) {
        const zQUAT& q = out[size_t(i)];
        const Eigen::Quaternionf& e = eo[size_t(i)];
        maxDiff = std::max({ maxDiff, std::abs(q.x - e.x()), std::abs(q.y - e.y()), std::abs(q.z - e.z()),
                             std::abs(q.w - e.w()) });
        const Eigen::Quaterniond exact = ea[size_t(i)].cast<double>().slerp(double(t[size_t(i)]),
                                                                             ec[size_t(i)].cast<double>());
        errOurs = std::max({ errOurs, std::abs(q.x - exact.x()), std::abs(q.y - exact.y()),
                             std::abs(q.z - exact.z()), std::abs(q.w - exact.w()) });
        errEigen = std::max({ errEigen, std::abs(e.x() - exact.x()), std::abs(e.y() - exact.y()),
                              std::abs(e.z() - exact.z()), std::abs(e.w() - exact.w()) });
    }
    state.counters["ratio_vs_eigen"] = eigen > 0 ? ours / eigen : 0;
    state.counters["max_diff"] = maxDiff;
    state.counters["max_err_ours"] = errOurs;
    state.counters["max_err_eigen"] = errEigen;
#endif
}

} // namespace

BENCHMARK(BM_ProcessAniFrame)->ArgsProduct({ { 100, 500, 2000 }, { 1, 3, 6 }, { 0, 1 } })->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EasedSlerp)->Unit(benchmark::kMicrosecond);
