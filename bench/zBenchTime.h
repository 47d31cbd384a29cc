// ============================================================================
//  zBenchTime.h - timing a peer beside our own code in one benchmark
//
//  A ratio taken from one pass of each side after the timed loop swings with
//  whatever else the machine does in that moment. zBenchRatioInTurns times
//  the two sides in turns (ours, the peer's, ours, ...), so a change in the
//  machine's load falls on both alike, and keeps the ratio of every round:
//  the median is the figure, the lowest and highest show how far it strays.
// ============================================================================
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

// Seconds per call of `work`, over at least `minSeconds` (one call at least).
template <class F>
double zBenchSecondsPerCall(F work, double minSeconds = 0.2)
{
    const auto start = std::chrono::steady_clock::now();
    int passes = 0;
    double spent = 0;
    do {
        work();
        ++passes;
        spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (spent < minSeconds);
    return spent / passes;
}

inline double zBenchMedian(std::vector<double> figures)                // 0 for none
{
    std::sort(figures.begin(), figures.end());
    const size_t n = figures.size();
    return n == 0 ? 0.0 : (n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2);
}

struct zTBenchRatio {
    double          median = 0;
    double          lowest = 0;
    double          highest = 0;
};

// Our seconds per call over the peer's, round by round: each round times
// `own`, then `peer`, each over at least `turnSeconds`.
template <class F, class G>
zTBenchRatio zBenchRatioInTurns(F own, G peer, int rounds = 7, double turnSeconds = 0.05)
{
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const double ours = zBenchSecondsPerCall(own, turnSeconds);
        ratios.push_back(ours / zBenchSecondsPerCall(peer, turnSeconds));
    }
    zTBenchRatio ratio;
    ratio.median = zBenchMedian(ratios);
    ratio.lowest = *std::min_element(ratios.begin(), ratios.end());
    ratio.highest = *std::max_element(ratios.begin(), ratios.end());
    return ratio;
}

// The counters NAME (the median), "NAME lowest" and "NAME highest".
inline void zBenchSetRatio(benchmark::State& state, const std::string& name, const zTBenchRatio& ratio)
{
    state.counters[name] = ratio.median;
    state.counters[name + " lowest"] = ratio.lowest;
    state.counters[name + " highest"] = ratio.highest;
}
