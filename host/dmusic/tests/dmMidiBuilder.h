// ============================================================================
//  dmMidiBuilder.h - Standard MIDI Files built in tests, track by track
//
//      dmMidiBuilder midi(480);
//      midi.Track("motif FANFARE").Note(0, 240, 3, 72, 100);
//      std::vector<uint8_t> bytes = midi.Bytes();
//
//  Raw lets a test put any bytes into a track, to build broken files.
// ============================================================================
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Builds a format 1 Standard MIDI File in memory from events given in any order at absolute ticks.
// The track calls append raw bytes and chain; Bytes sorts a copy of each track, turns ticks into
// delta times and wraps the result in chunks. Values are cut to their byte width without checks,
// so a test can also produce files a reader must refuse.
class dmMidiBuilder {
public:
    struct zTTrack {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;   // absolute tick, bytes

        zTTrack& Add(uint32_t tick, std::vector<uint8_t> bytes)
        {
            events.emplace_back(tick, std::move(bytes));
            return *this;
        }
        zTTrack& Name(const std::string& name)
        {
            // One length byte holds names of up to 127 characters.
            std::vector<uint8_t> b = {0xFF, 0x03, uint8_t(name.size())};
            b.insert(b.end(), name.begin(), name.end());
            return Add(0, b);
        }
        zTTrack& Tempo(uint32_t tick, uint32_t us)
        {
            // Three bytes, high first: 500000 is 07 A1 20.
            return Add(tick, {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
        }
        zTTrack& Meter(uint32_t tick, int beats, int power) { return Add(tick, {0xFF, 0x58, 0x04, uint8_t(beats), uint8_t(power), 24, 8}); }
        zTTrack& Program(int channel, int program) { return Add(0, {uint8_t(0xC0 | channel), uint8_t(program)}); }
        zTTrack& Control(uint32_t tick, int channel, int controller, int value)
        {
            return Add(tick, {uint8_t(0xB0 | channel), uint8_t(controller), uint8_t(value)});
        }
        zTTrack& Note(uint32_t tick, uint32_t length, int channel, int key, int velocity)
        {
            // For back-to-back notes on one key, added in order, the first note's release is added
            // before the second's start and stays ahead of it at the shared tick.
            Add(tick, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)});
            return Add(tick + length, {uint8_t(0x80 | channel), uint8_t(key), 0});
        }
    };

    explicit dmMidiBuilder(int division = 480) : division(division) {}

    zTTrack& Track(const std::string& name = "")
    {
        tracks.emplace_back();
        if (!name.empty())
            tracks.back().Name(name);
        return tracks.back();
    }

    static void VarLen(std::vector<uint8_t>& out, uint32_t v)
    {
        uint8_t b[5];
        int n = 0;
        // Seven-bit groups are gathered low first and written high first, with the high bit on all
        // but the last: 480 becomes 83 60. Zero still gives one byte; from 2^28 on there are five,
        // more than the format's four.
        do {
            b[n++] = uint8_t(v & 0x7F);
            v >>= 7;
        } while (v);
        while (n > 1)
            out.push_back(b[--n] | 0x80);
        out.push_back(b[0]);
    }

    // A track chunk from the given body bytes as they stand.
    static std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body)
    {
        std::vector<uint8_t> c(id, id + 4);
        const uint32_t n = uint32_t(body.size());
        c.insert(c.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        c.insert(c.end(), body.begin(), body.end());
        return c;
    }

    static std::vector<uint8_t> Header(int format, int count, int division)
    {
        return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, uint8_t(format), uint8_t(count >> 8), uint8_t(count),
                uint8_t(division >> 8), uint8_t(division)};
    }

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> file = Header(1, int(tracks.size()), division);
        for (const zTTrack& t : tracks) {
            // Sorting a copy keeps Bytes const and repeatable; the stable sort keeps events on one
            // tick in the order added.
            auto events = t.events;
            std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<uint8_t> body;
            uint32_t last = 0;
            for (const auto& [tick, bytes] : events) {
                // The sort keeps tick at or above last, so the unsigned difference cannot wrap.
                VarLen(body, tick - last);
                body.insert(body.end(), bytes.begin(), bytes.end());
                last = tick;
            }
            // End of track comes at delta 0, so the track ends on its last event's tick.
            body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
            const std::vector<uint8_t> chunk = Chunk("MTrk", body);
            file.insert(file.end(), chunk.begin(), chunk.end());
        }
        return file;
    }

    int         division;
    std::deque<zTTrack> tracks;                         // a track stays where it is while more are added
};
