// ============================================================================
//  dmSegment.h - a segment as read from a Standard MIDI File (dmusic.h holds
//  the convention), and its time map
//
//  dmReadSegment takes the file's bytes and gives the segment, or false and
//  the reason: chunks past the end, a header that is no MIDI header, no
//  tracks, division 0 or an SMPTE division, running status before any
//  status, a number longer than 4 bytes, tempo 0, a meta event or SysEx past
//  its track, a data byte with the high bit, an unknown status.
// ============================================================================
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One channel message.
struct dmEvent {
    uint32_t    tick;
    uint8_t     status;                             // 0x80..0xEF
    uint8_t     data1, data2;
};

struct dmTrack {
    std::string name;
    std::vector<dmEvent> events;                    // by tick, file order within a tick
    uint32_t    length = 0;                         // ticks: whole measures (music, embellishments) or beats (motifs)
};

// A channel's band entry: -1 where the file sets nothing at tick 0.
struct dmBandEntry {
    int         bankMsb = -1, bankLsb = -1, program = -1, volume = -1, pan = -1;
    bool        IsSet() const { return bankMsb >= 0 || bankLsb >= 0 || program >= 0 || volume >= 0 || pan >= 0; }
};

struct dmTempo { uint32_t tick; uint32_t usPerQuarter; };
struct dmMeter { uint32_t tick; uint32_t beatsPerMeasure; uint32_t beatPower; };   // beat = whole note / 2^power

// Ticks to samples and the beat and measure grid.
class dmTimeMap {
public:
    int         division = 480;                     // ticks per quarter note
    std::vector<dmTempo> tempos;                    // first at tick 0
    std::vector<dmMeter> meters;                    // first at tick 0

    int64_t     Samples(uint32_t tick, int rate) const;                 // from tick 0, rounded down
    uint32_t    TickAtOrAfter(int64_t samples, int rate) const;         // the first tick at or after
    uint32_t    NextBeat(uint32_t tick) const;                          // the first beat at or after tick
    uint32_t    NextMeasure(uint32_t tick) const;
    uint32_t    MeasureTicks(uint32_t tick) const;                      // the length of the measure there
    uint32_t    BeatTicks(uint32_t tick) const;

private:
    uint32_t    NextOnGrid(uint32_t tick, bool measure) const;
};

struct dmSegmentData {
    std::string name;                               // upper case, no extension
    dmTimeMap   time;
    dmBandEntry band[16];
    dmTrack     music;                              // every music track, merged; whole measures long
    dmTrack     embellishments[5];                  // by command (DMCOMMAND_*); [0] stays empty
    std::vector<dmTrack> motifs;                    // track name less "motif ", as written
};

bool        dmReadSegment(const uint8_t* data, size_t size, const std::string& name,
                          dmSegmentData& out, std::string& error);
