// ============================================================================
//  bench_string.cpp - zTEXT: the engine's float text and case mapping
//
//  The float text is written by our own formatter; the C library's "%.9g" does
//  comparable work and runs beside it as the peer. BM_FloatText also times one
//  batch of each and shows ours divided by the peer's as `ratio_to_snprintf`.
// ============================================================================
#include "zString.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

std::vector<double> MakeValues()
{
    std::vector<double> values;
    double v = 0.000123;
    for (int i = 0; i < 256; ++i) {
        values.push_back((i & 1) ? -v : v);
        v *= 1.37;
    }
    return values;
}

template <typename Work>
double SecondsFor(const std::vector<double>& values, int rounds, Work work)
{
    auto begin = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (double v : values)
            work(v);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void FloatTextOurs(double v)
{
    zTEXT text(v, 9);
    benchmark::DoNotOptimize(text.data());
}

void FloatTextPeer(double v)
{
    char buffer[64];
    int n = std::snprintf(buffer, sizeof(buffer), "%.9g", v);
    zTEXT text(buffer, static_cast<size_t>(n));
    benchmark::DoNotOptimize(text.data());
}

void BM_FloatText(benchmark::State& state)
{
    const std::vector<double> values = MakeValues();
    size_t i = 0;
    for (auto _ : state)
        FloatTextOurs(values[i++ & 255]);

    double ours = SecondsFor(values, 200, FloatTextOurs);
    double peer = SecondsFor(values, 200, FloatTextPeer);
    state.counters["ratio_to_snprintf"] = peer > 0 ? ours / peer : 0.0;
}
BENCHMARK(BM_FloatText);

void BM_FloatText_PeerSnprintf(benchmark::State& state)
{
    const std::vector<double> values = MakeValues();
    size_t i = 0;
    for (auto _ : state)
        FloatTextPeer(values[i++ & 255]);
}
BENCHMARK(BM_FloatText_PeerSnprintf);

void BM_ToUpper(benchmark::State& state)
{
    const zTEXT source("DIR_COMPILED_textures\\kleiner_\x84rger_mit_\x81ml\x94uten.tga");
    for (auto _ : state) {
        zTEXT text(source);
        text.ToUpper();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_ToUpper);

} // namespace
