// ============================================================================
//  waveCheck.cpp - the program tests' look at what the wave back end wrote:
//
//      skarbel_wave_check HEARD.WAV SOURCE.WAV FROM TO FRAME_MS
//
//  finds SOURCE in HEARD between FROM and TO seconds and prints where it
//  starts, how long its loud part lasts there and in SOURCE, and how closely
//  it follows SOURCE. Exit 0 when the lengths differ by a frame at most and
//  the correlation is above 0.8, 1 otherwise, 2 on unreadable input.
// ============================================================================
#include "sampleLibWaveCheck.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: skarbel_wave_check HEARD.WAV SOURCE.WAV FROM TO FRAME_MS\n");
        return 2;
    }
    const waveCheck::Wave heard = waveCheck::Read(argv[1]), source = waveCheck::Read(argv[2]);
    if (heard.Empty() || source.Empty()) {
        fprintf(stderr, "cannot read %s\n", heard.Empty() ? argv[1] : argv[2]);
        return 2;
    }
    const long from = long(atof(argv[3]) * heard.rate), to = long(atof(argv[4]) * heard.rate);
    const long frame = long(atof(argv[5]) * heard.rate / 1000.0);
    const waveCheck::Found found = waveCheck::Find(heard, source, from, to);
    printf("start %.3f s, loud %.3f s (source %.3f s), correlation %.3f\n", double(found.start) / heard.rate,
           double(found.heardLength) / heard.rate, double(found.sourceLength) / heard.rate, found.correlation);
    const bool ok = found.start >= 0 && labs(found.heardLength - found.sourceLength) <= frame && found.correlation > 0.8;
    return ok ? 0 : 1;
}
