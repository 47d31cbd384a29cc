// ============================================================================
//  zWorld_RayCount.h - how many ray tests the worlds have run on this thread
//
//  Every RayTestAny and RayTestNearest, with or without an ignore list, counts
//  once, whoever casts it (the AI, a vob's collision search, perception).
//  Benchmarks read it to divide a frame's cost by the rays the frame paid for.
// ============================================================================
#pragma once

#include <cstdint>

uint64_t            zGetRayTestsOfThread();
