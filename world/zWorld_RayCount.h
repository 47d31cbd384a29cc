// ============================================================================
//  zWorld_RayCount.h - how many ray tests the worlds have run on this thread,
//  and, when asked for, how long they took
//
//  Every RayTestAny and RayTestNearest, with or without an ignore list, counts
//  once, whoever casts it (the AI, a vob's collision search, perception).
//  Benchmarks read it to divide a frame's cost by the rays the frame paid for.
//  A benchmark that wants the rays' own share of a frame switches the ray
//  clock on: each ray test then adds the ticks it took (zReadRayTicks before
//  and after, so a pair of reads is counted into every ray) to this thread's
//  sum and counts itself as timed. The ticks run on while the thread waits
//  for a core: a ray that took longer than the limit given was interrupted
//  and is left out of both. Off, as the game runs, a ray test reads no clock.
// ============================================================================
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

uint64_t            zGetRayTestsOfThread();

void                zSetRayClockOfThread(uint64_t longestTicks);    // 0: off
uint64_t            zGetRayTicksOfThread();             // summed while the clock was on
uint64_t            zGetTimedRaysOfThread();            // the ray tests those ticks are of

// A cheap running tick count (the processor's time stamp where there is one);
// only differences on one thread mean anything.
inline uint64_t zReadRayTicks()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}
