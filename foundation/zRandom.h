// ============================================================================
//  zRandom.h - the process's one 15-bit random generator
//
//  The contract of the C library that the system was built with: values
//  0..32767 (zRAND_MAX), seeded by zSRand, seed 1 when never seeded. The
//  sequence for a seed is fixed, so runs and tests are repeatable.
// ============================================================================
#pragma once

enum { zRAND_MAX = 32767 };

int     zRand();                        // next value, 0..zRAND_MAX
void    zSRand(unsigned int seed);      // restarts the sequence
