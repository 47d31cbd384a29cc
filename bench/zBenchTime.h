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

#include <time.h>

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

// The CPU seconds this thread has spent: the clock google benchmark's
// items_per_second and rate counters use, so a figure taken beside the timed
// loop compares like with like however loaded the machine is.
inline double zBenchThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// CPU seconds per call of `work`, over at least `minSeconds` of CPU time.
template <class F>
double zBenchCpuSecondsPerCall(F work, double minSeconds = 0.2)
{
    const double start = zBenchThreadCpuSeconds();
    int passes = 0;
    double spent = 0;
    do {
        work();
        ++passes;
        spent = zBenchThreadCpuSeconds() - start;
    } while (spent < minSeconds);
    return spent / passes;
}

// Seconds per call of `work`, each call after an untimed `prepare` (a reader
// timed without the freeing of what its previous call read, say).
template <class P, class F>
double zBenchSecondsPerPreparedCall(P prepare, F work, double minSeconds = 0.2)
{
    using clock = std::chrono::steady_clock;
    int passes = 0;
    double spent = 0;
    do {
        prepare();
        const auto start = clock::now();
        work();
        spent += std::chrono::duration<double>(clock::now() - start).count();
        ++passes;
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

// The median, lowest and highest of `rounds` calls of `round`.
template <class R>
zTBenchRatio zBenchRatioOfRounds(int rounds, R round)
{
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i)
        ratios.push_back(round());
    zTBenchRatio ratio;
    ratio.median = zBenchMedian(ratios);
    ratio.lowest = *std::min_element(ratios.begin(), ratios.end());
    ratio.highest = *std::max_element(ratios.begin(), ratios.end());
    return ratio;
}

// Our seconds per call over the peer's, round by round: each round times
// `own`, then `peer`, each over at least `turnSeconds`.
template <class F, class G>
zTBenchRatio zBenchRatioInTurns(F own, G peer, int rounds = 7, double turnSeconds = 0.05)
{
    return zBenchRatioOfRounds(rounds, [&] {
        const double ours = zBenchSecondsPerCall(own, turnSeconds);
        return ours / zBenchSecondsPerCall(peer, turnSeconds);
    });
}

// CPU seconds per call of `work`, the clock read after batches of calls
// that double in size (reading this clock is a system call, as long as a
// call of a microsecond's work).
template <class F>
double zBenchCpuSecondsPerCallBatched(F work, double minSeconds)
{
    const double start = zBenchThreadCpuSeconds();
    long passes = 0, batch = 1;
    double spent = 0;
    do {
        for (long i = 0; i < batch; ++i)
            work();
        passes += batch;
        batch *= 2;
        spent = zBenchThreadCpuSeconds() - start;
    } while (spent < minSeconds);
    return spent / double(passes);
}

// As zBenchRatioInTurns in the thread's CPU time: on a loaded machine the
// wall clock also counts the time other work held the core.
template <class F, class G>
zTBenchRatio zBenchCpuRatioInTurns(F own, G peer, int rounds = 7, double turnSeconds = 0.05)
{
    return zBenchRatioOfRounds(rounds, [&] {
        const double ours = zBenchCpuSecondsPerCallBatched(own, turnSeconds);
        return ours / zBenchCpuSecondsPerCallBatched(peer, turnSeconds);
    });
}

// As zBenchRatioInTurns, with an untimed `prepare` before each call of `own`.
template <class P, class F, class G>
zTBenchRatio zBenchPreparedRatioInTurns(P prepare, F own, G peer, int rounds = 7, double turnSeconds = 0.05)
{
    return zBenchRatioOfRounds(rounds, [&] {
        const double ours = zBenchSecondsPerPreparedCall(prepare, own, turnSeconds);
        return ours / zBenchSecondsPerCall(peer, turnSeconds);
    });
}

// The counters NAME (the median), "NAME lowest" and "NAME highest".
inline void zBenchSetRatio(benchmark::State& state, const std::string& name, const zTBenchRatio& ratio)
{
    state.counters[name] = ratio.median;
    state.counters[name + " lowest"] = ratio.lowest;
    state.counters[name + " highest"] = ratio.highest;
}
