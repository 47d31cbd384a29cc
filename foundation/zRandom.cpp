// ============================================================================
//  zRandom.cpp - linear congruential generator with the classic 15-bit output
// ============================================================================
#include "zRandom.h"

namespace {
unsigned int s_state = 1;
}

int zRand()
{
    s_state = s_state * 214013u + 2531011u;
    return static_cast<int>((s_state >> 16) & 0x7FFF);
}

void zSRand(unsigned int seed)
{
    s_state = seed;
}
