// ============================================================================
//  zBenchTime.h - timing a peer beside our own code in one benchmark
// ============================================================================
#pragma once

#include <chrono>

// Seconds per call of `work`, over at least a fifth of a second.
template <class F>
double zBenchSecondsPerCall(F work)
{
    const auto start = std::chrono::steady_clock::now();
    int passes = 0;
    double spent = 0;
    do {
        work();
        ++passes;
        spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (spent < 0.2);
    return spent / passes;
}
