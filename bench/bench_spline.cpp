// ============================================================================
//  bench_spline.cpp - the key-frame spline against a straightforward path
//
//  What the camera move does every frame: build a spline of five keys and
//  ask for the point at a distance along it. BM_SplineBuildAndDistance uses
//  zCKeyframeSpline (Gauss-Legendre arc lengths, Newton steps);
//  BM_SplineReference builds the same cubic segments and measures them with
//  a 1,000-step polyline, walking it to the distance. The counter
//  length_error is the relative difference of the two total lengths (within
//  1e-4 is the aim, and 20 times faster for the spline).
// ============================================================================
#include "zKeyframeSpline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace {

struct zTBenchKeys {
    zTBenchKeys(const zTBenchKeys&) = delete;
    zTSplineKey keys[5];
    zTSplineKey* list[5];
    explicit zTBenchKeys(int variant)
    {
        const float wobble = float(variant % 16) * 3.0f;
        for (int i = 0; i < 5; i++) {
            keys[i] = zTSplineKey{ float(i) * 0.5f, zVEC3(float(i) * 120.0f, 40.0f * float(i % 2) + wobble, 30.0f * float(i)),
                                   zQUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, 0.0f, 0.0f };
            list[i] = &keys[i];
        }
    }
};

// The same segments, measured by a polyline of 1,000 steps per segment.
class zCReferencePath {
public:
    explicit zCReferencePath(zTBenchKeys& k)
    {
        for (int i = 0; i + 3 < 5; i++) {
            const zVEC3 p0 = k.keys[i].position, p1 = k.keys[i + 1].position;
            const zVEC3 p2 = k.keys[i + 2].position, p3 = k.keys[i + 3].position;
            const float t0 = k.keys[i].time, t1 = k.keys[i + 1].time, t2 = k.keys[i + 2].time, t3 = k.keys[i + 3].time;
            const zVEC3 d = p2 - p1;
            const zVEC3 m0 = ((p1 - p0) + d) * ((t2 - t1) / (t2 - t0));
            const zVEC3 m1 = (d + (p3 - p2)) * ((t2 - t1) / (t3 - t1));
            for (int s = (i == 0 ? 0 : 1); s <= kSteps; s++) {
                const float u = float(s) / float(kSteps);
                const float h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u;
                const float h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
                points.push_back(p1 * h00 + m0 * h10 + p2 * h01 + m1 * h11);
            }
        }
        lengths.push_back(0.0f);
        for (size_t i = 1; i < points.size(); i++)
            lengths.push_back(lengths.back() + (points[i] - points[i - 1]).Length());
    }
    float   Total() const { return lengths.back(); }
    zVEC3   AtDistance(float d) const
    {
        size_t i = 1;
        while (i < lengths.size() - 1 && lengths[i] < d)
            i++;
        const float span = lengths[i] - lengths[i - 1];
        const float f = span > 0.0f ? (d - lengths[i - 1]) / span : 0.0f;
        return points[i - 1] + (points[i] - points[i - 1]) * f;
    }

private:
    static constexpr int kSteps = 1000;
    std::vector<zVEC3> points;
    std::vector<float> lengths;
};

void BM_SplineBuildAndDistance(benchmark::State& state)
{
    std::deque<zTBenchKeys> variants;                           // the key lists point into the records
    for (int v = 0; v < 16; v++)
        variants.emplace_back(v);
    double error = 0.0;
    int i = 0;
    for (auto _ : state) {
        zTBenchKeys& k = variants[i % 16];
        zCKeyframeSpline spline(5, k.list);
        zVEC3 p;
        spline.GetPositionAtDistance(spline.GetTotalLength() * (0.1f + 0.05f * float(i % 16)), p);
        benchmark::DoNotOptimize(p);
        i++;
    }
    for (zTBenchKeys& k : variants) {
        zCKeyframeSpline spline(5, k.list);
        const zCReferencePath ref(k);
        error = std::max(error, std::fabs(double(spline.GetTotalLength()) - ref.Total()) / ref.Total());
    }
    state.counters["length_error"] = error;
}
BENCHMARK(BM_SplineBuildAndDistance);

void BM_SplineReference(benchmark::State& state)
{
    std::deque<zTBenchKeys> variants;                           // the key lists point into the records
    for (int v = 0; v < 16; v++)
        variants.emplace_back(v);
    int i = 0;
    for (auto _ : state) {
        zTBenchKeys& k = variants[i % 16];
        const zCReferencePath ref(k);
        benchmark::DoNotOptimize(ref.AtDistance(ref.Total() * (0.1f + 0.05f * float(i % 16))));
        i++;
    }
}
BENCHMARK(BM_SplineReference);

} // namespace
