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
//
//  A benchmark that wants to cast a frame's rays again, alone, hands this
//  thread a ray log: each ray test then notes what it was asked (which test,
//  start, ray, flags, the vob or the list it ignores), before it reads the
//  clock, and nothing of its answer. The log is for benchmarks and tests
//  only; off, as the game runs, a ray test checks one pointer beside its
//  count.
// ============================================================================
#pragma once

#include "zAlgebra.h"

#include <cstdint>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

uint64_t            zGetRayTestsOfThread();

void                zSetRayClockOfThread(uint64_t longestTicks);    // 0: off
uint64_t            zGetRayTicksOfThread();             // summed while the clock was on
uint64_t            zGetTimedRaysOfThread();            // the ray tests those ticks are of

class zCVob;

// One ray test as it was asked for. The one-vob forms (RayTestAny,
// RayTestNearest) given a vob are noted as such; given none they ask what
// the list forms ask without a list, and are noted as that call.
struct zTRayAsked {
    enum zTTest : uint8_t {
        zRAY_ANY,                                               // RayTestAny(start, ray, ignoreVob, flags)
        zRAY_NEAREST,                                           // RayTestNearest(start, ray, ignoreVob, flags)
        zRAY_ANY_LIST,                                          // RayTestAnyIgnoreList
        zRAY_NEAREST_LIST,                                      // RayTestNearestIgnoreList
    };
    zTTest          test = zRAY_ANY;
    bool            listGiven = false;                          // list forms: a list, not null
    int             flags = 0;
    zVEC3           start = zVEC3(0.0f);
    zVEC3           ray = zVEC3(0.0f);
    zCVob*          ignoreVob = nullptr;                        // one-vob forms
    std::vector<zCVob*> ignoreList;                             // list forms: the list's vobs, in order
};

void                zSetRayLogOfThread(std::vector<zTRayAsked>* log);  // appended to; null: off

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
