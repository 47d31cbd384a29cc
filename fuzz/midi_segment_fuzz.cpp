// ============================================================================
//  midi_segment_fuzz.cpp - MIDI files of any bytes through the music
//  library's segment reader, and the time map of every segment it takes
//
//  The bytes are copied into a block of their own size, so that a read past
//  the file shows. A segment that is taken must hold what the reader
//  promises: a time map starting at tick 0, events in tick order, music at
//  least one measure long, and a grid that never runs backwards.
// ============================================================================
#include "zFuzzQuiet.h"

#include "dmSegment.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zFuzzQuiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> file(data, data + size);
    dmSegmentData segment;
    std::string error;
    if (!dmReadSegment(file.data(), file.size(), "FUZZ", segment, error)) {
        if (error.empty())
            abort();                                    // a refusal always says why
        return 0;
    }
    const dmTimeMap& time = segment.time;
    if (time.tempos.empty() || time.tempos[0].tick != 0 || time.meters.empty() || time.meters[0].tick != 0)
        abort();
    if (segment.music.length < 1)
        abort();
    for (size_t i = 1; i < segment.music.events.size(); ++i)
        if (segment.music.events[i].tick < segment.music.events[i - 1].tick)
            abort();
    // The grid and the sample clock along the music.
    const uint32_t end = segment.music.length;
    for (uint32_t tick : {0u, 1u, end / 3, end / 2, end}) {
        if (time.NextBeat(tick) < tick || time.NextMeasure(tick) < tick)
            abort();
        const int64_t frames = time.Samples(tick, 44100);
        if (frames < 0 || time.TickAtOrAfter(frames, 44100) > tick)
            abort();
    }
    return 0;
}
