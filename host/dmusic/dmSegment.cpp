// ============================================================================
//  dmSegment.cpp - the Standard MIDI File reader and the time map
// ============================================================================
#include "dmSegment.h"

#include "dmusic.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

// The largest tick allowed anywhere; it also fits a signed 32-bit number. The reader refuses
// longer tracks, and the rounding functions stop here.
constexpr uint32_t kMaxTick = 0x7FFFFFFF;

// MIDI files store numbers high byte first. The caller must have checked that the bytes are there.
uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One track chunk's events and metas, as read.
struct zTRawTrack {
    std::string name;
    // Channel messages only; tempos and time signatures go to the time map, and SysEx is dropped.
    std::vector<dmEvent> events;
    uint32_t    end = 0;                            // the last event's tick, or the end of track
};

// Reads one track chunk from front to back and stops at the first error. Tempos and signatures
// from every track are appended to the one time map, unsorted, until Settle puts them in order.
// pos never passes size, so size - pos cannot wrap.
class TrackReader {
public:
    TrackReader(const uint8_t* p, size_t size, dmTimeMap& time, std::string& error)
        : p(p), size(size), time(time), error(error) {}

    bool Read(zTRawTrack& track)
    {
        // Wider than a tick, so that adding a delta of up to 28 bits cannot wrap before the limit
        // is checked.
        uint64_t tick = 0;
        // 0 means no status to repeat; metas and SysEx messages reset it.
        uint8_t running = 0;
        while (pos < size) {
            uint32_t delta;
            if (!Number(delta))
                return false;
            tick += delta;
            if (tick > kMaxTick)
                return Fail("the track is longer than the time line");
            if (pos >= size)
                return Fail("an event runs past the end of its track");
            const uint8_t b = p[pos++];
            if (b == 0xFF) {
                running = 0;
                bool ended = false;
                if (!Meta(uint32_t(tick), track, ended))
                    return false;
                // Metas move the end as well, so silence before the end-of-track event counts
                // towards the track's length.
                track.end = std::max(track.end, uint32_t(tick));
                // Bytes of the chunk after the end-of-track event are ignored.
                if (ended)
                    return true;
                continue;
            }
            if (b == 0xF0 || b == 0xF7) {
                running = 0;
                uint32_t length;
                if (!Number(length))
                    return false;
                // Compared with what is left instead of adding to pos, which could overflow.
                if (length > size - pos)
                    return Fail("a SysEx message runs past the end of its track");
                pos += length;
                continue;
            }
            // What remains above 0xEF are system messages, which have no place as events in a MIDI
            // file.
            if (b > 0xEF)
                return Fail("an unknown status byte");
            dmEvent e{uint32_t(tick), b, 0, 0};
            // Running status: after 90 3C 64, an event that begins with 40 takes status 90 again,
            // and 40 is its note number.
            if (b < 0x80) {
                if (!running)
                    return Fail("running status before any status");
                e.status = running;
                --pos;                                  // b is the first data byte
            }
            running = e.status;
            // Program change (Cx) and channel pressure (Dx) have one data byte, and data2 stays 0
            // for them.
            const int count = (e.status & 0xF0) == 0xC0 || (e.status & 0xF0) == 0xD0 ? 1 : 2;
            if (size - pos < size_t(count))
                return Fail("an event runs past the end of its track");
            e.data1 = p[pos++];
            if (count == 2)
                e.data2 = p[pos++];
            // Joins both bytes to test their top bits at once; a set bit would mean a status byte
            // in the middle of an event.
            if ((e.data1 | e.data2) & 0x80)
                return Fail("a data byte over 127");
            track.events.push_back(e);
            track.end = std::max(track.end, uint32_t(tick));
        }
        return true;                                    // a track without an end-of-track event ends here
    }

private:
    // Returns false so that a caller can store the reason and leave in one statement.
    bool Fail(const char* why)
    {
        error = why;
        return false;
    }

    // A variable-length number of at most 4 bytes.
    bool Number(uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos >= size)
                return Fail("a number runs past the end of its track");
            const uint8_t b = p[pos++];
            // Seven bits per byte, the high part first; a set top bit means more follow. 81 48
            // gives 1 x 128 + 72 = 200.
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        return Fail("a number longer than 4 bytes");
    }

    bool Meta(uint32_t tick, zTRawTrack& track, bool& ended)
    {
        if (pos >= size)
            return Fail("a meta event runs past the end of its track");
        const uint8_t type = p[pos++];
        uint32_t length;
        if (!Number(length))
            return false;
        if (length > size - pos)
            return Fail("a meta event runs past the end of its track");
        const uint8_t* d = p + pos;
        // Moved on before the content is looked at, so unknown types are skipped whole.
        pos += length;
        switch (type) {
        case 0x03:                                      // track name: the first one counts
            if (track.name.empty())
                track.name.assign(reinterpret_cast<const char*>(d), length);
            break;
        case 0x2F:
            ended = true;
            break;
        case 0x51: {
            if (length != 3)
                return Fail("a tempo event that is not 3 bytes long");
            // Microseconds per quarter note: 07 A1 20 is 500000, or 120 quarters a minute.
            const uint32_t us = uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2];
            // TickAtOrAfter divides by this value, so 0 must not get into the map.
            if (us == 0)
                return Fail("tempo 0");
            time.tempos.push_back({tick, us});
            break;
        }
        case 0x58: {
            if (length < 2)
                return Fail("a time signature shorter than 2 bytes");
            if (d[0] == 0)
                return Fail("a time signature of 0 beats");
            // The second byte is a power of two: 2 means quarters, 3 eighths. With division 8, a
            // beat of power 6 would be 32 >> 6 = 0 ticks and is refused. The division must
            // therefore be set before any track is read.
            if (d[1] > 6 || ((uint32_t(time.division) * 4) >> d[1]) == 0)
                return Fail("a time signature whose beat is shorter than a tick");
            time.meters.push_back({tick, d[0], d[1]});
            break;
        }
        default:
            break;
        }
        return true;
    }

    const uint8_t* p;
    size_t      size;
    size_t      pos = 0;
    dmTimeMap&  time;
    std::string& error;
};

// Sorted by tick, the file's order kept among equals; later entries at the
// same tick win; the first at tick 0 (defaults when the file has none there).
template <class T>
void Settle(std::vector<T>& list, const T& atZero)
{
    // Stability matters: the loop below takes the last of equal ticks to be the latest in the
    // file.
    std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) { return a.tick < b.tick; });
    std::vector<T> kept;
    for (const T& e : list) {
        if (!kept.empty() && kept.back().tick == e.tick)
            kept.back() = e;
        else
            kept.push_back(e);
    }
    // Guarantees a list that is not empty, starts at tick 0 and rises strictly, which the
    // functions of dmTimeMap rely on.
    if (kept.empty() || kept.front().tick != 0)
        kept.insert(kept.begin(), atZero);
    list = std::move(kept);
}

uint32_t RoundUp(uint32_t tick, uint32_t unitTicks)
{
    // 64 bits keep the sum from wrapping near the end of the time line. With a unit of 384, 100
    // becomes 384, while 384 and 0 stay. The unit must not be 0.
    const uint64_t rounded = (uint64_t(tick) + unitTicks - 1) / unitTicks * unitTicks;
    return uint32_t(std::min<uint64_t>(rounded, kMaxTick));
}

// The band's controllers and programs at tick 0 move from the music into the band.
bool TakeIntoBand(const dmEvent& e, dmBandEntry (&band)[16])
{
    // Later changes are part of the music and stay events.
    if (e.tick != 0)
        return false;
    // The low four bits of the status are the channel. Calls come in file order, so the last value
    // for a channel wins.
    dmBandEntry& b = band[e.status & 0x0F];
    if ((e.status & 0xF0) == 0xC0) {
        b.program = e.data1;
        return true;
    }
    if ((e.status & 0xF0) != 0xB0)
        return false;
    switch (e.data1) {
    case 0:  b.bankMsb = e.data2; return true;
    case 32: b.bankLsb = e.data2; return true;
    case 7:  b.volume = e.data2; return true;
    case 10: b.pan = e.data2; return true;
    // Other controllers at tick 0 are not kept in the band and must remain in the music.
    default: return false;
    }
}

// The whole name must match. 0 means an ordinary track, which is how dmReadSegment tests the
// result.
int EmbellishmentOf(const std::string& lowerName)
{
    if (lowerName == "fill")  return DMCOMMAND_FILL;
    if (lowerName == "intro") return DMCOMMAND_INTRO;
    if (lowerName == "break") return DMCOMMAND_BREAK;
    if (lowerName == "end")   return DMCOMMAND_END;
    return 0;
}

} // namespace

// ---- The time map ----------------------------------------------------------------------------------------
int64_t dmTimeMap::Samples(uint32_t tick, int rate) const
{
    // 128 bits leave room for the later multiplication by the rate, so the only rounding is the
    // single division at the end.
    __int128 acc = 0;                                   // ticks x microseconds per quarter
    for (size_t i = 0; i < tempos.size(); ++i) {
        const uint32_t from = tempos[i].tick;
        if (from >= tick)
            break;
        // A tempo holds until the next one begins or until the tick asked for, whichever is
        // earlier.
        const uint32_t to = i + 1 < tempos.size() ? std::min(tempos[i + 1].tick, tick) : tick;
        acc += __int128(to - from) * tempos[i].usPerQuarter;
    }
    // Rounds down. With division 480 and 500000 microseconds, tick 480 at 44100 Hz gives 22050
    // samples.
    return int64_t(acc * rate / (__int128(1000000) * division));
}

uint32_t dmTimeMap::TickAtOrAfter(int64_t samples, int rate) const
{
    if (samples <= 0)
        return 0;
    // The least tick whose accumulated ticks x microseconds reach `need`.
    const __int128 scale = __int128(1000000) * division;
    // Rounded up, so that Samples of the tick found is not below the position asked for, unless
    // the tick hits the limit. For sample 1 at 44100 Hz and division 480 it is 10885, which leads
    // to tick 1.
    const __int128 need = (__int128(samples) * scale + rate - 1) / rate;
    __int128 acc = 0;
    for (size_t i = 0; i < tempos.size(); ++i) {
        const uint32_t from = tempos[i].tick;
        const __int128 us = tempos[i].usPerQuarter;
        const bool last = i + 1 == tempos.size();
        // The last tempo has no end, so it gets no span and is always accepted below.
        const __int128 span = last ? 0 : __int128(tempos[i + 1].tick - from) * us;
        if (last || acc + span >= need) {
            // Rounded up again, to the first whole tick in this tempo that reaches the need.
            const __int128 ticks = (need - acc + us - 1) / us;
            return uint32_t(std::min<__int128>(from + ticks, kMaxTick));
        }
        acc += span;
    }
    return 0;
}

uint32_t dmTimeMap::BeatTicks(uint32_t tick) const
{
    // Settle guarantees a first entry. As the list is sorted, the last signature not after tick is
    // the one in force.
    const dmMeter* m = &meters.front();
    for (const dmMeter& e : meters)
        if (e.tick <= tick)
            m = &e;
    // With division 480, power 2 gives 1920 >> 2 = 480 ticks and power 3 gives 240. At least 1,
    // because RoundUp divides by it.
    return std::max<uint32_t>(1, (uint32_t(division) * 4) >> m->beatPower);
}

uint32_t dmTimeMap::MeasureTicks(uint32_t tick) const
{
    const dmMeter* m = &meters.front();
    for (const dmMeter& e : meters)
        if (e.tick <= tick)
            m = &e;
    // With division 480, 4/4 gives 1920 ticks and 6/8 gives 6 x 240 = 1440.
    return std::max<uint32_t>(1, m->beatsPerMeasure * ((uint32_t(division) * 4) >> m->beatPower));
}

// Gives the next beat or measure, or tick itself if it already lies on one.
uint32_t dmTimeMap::NextOnGrid(uint32_t tick, bool measure) const
{
    size_t region = 0;
    for (size_t i = 0; i < meters.size(); ++i)
        if (meters[i].tick <= tick)
            region = i;
    const uint32_t start = meters[region].tick;
    const uint32_t unit = measure ? MeasureTicks(start) : BeatTicks(start);
    // The grid is counted from the signature's own start, not from tick 0. With division 480 and
    // 3/4 from tick 1920, tick 2000 gives 1920 + 1440 = 3360.
    const uint32_t next = start + RoundUp(tick - start, unit);
    if (region + 1 < meters.size() && next > meters[region + 1].tick)
        return meters[region + 1].tick;                 // a new signature starts a measure
    return next;
}

uint32_t dmTimeMap::NextBeat(uint32_t tick) const { return NextOnGrid(tick, false); }
uint32_t dmTimeMap::NextMeasure(uint32_t tick) const { return NextOnGrid(tick, true); }

// ---- The reader --------------------------------------------------------------------------------------------
bool dmReadSegment(const uint8_t* data, size_t size, const std::string& name, dmSegmentData& out, std::string& error)
{
    out = dmSegmentData{};
    out.name = name;
    // 14 bytes are the chunk's 8-byte head and the 6 bytes of fields read below. The size is
    // tested first, as the reads depend on it.
    if (size < 14 || U32(data) != 0x4D546864 /* MThd */ || U32(data + 4) < 6) {
        error = "no MIDI file header";
        return false;
    }
    const uint32_t headerLength = U32(data + 4);
    // A longer header is allowed, and its extra bytes are skipped.
    if (headerLength > size - 8) {
        error = "a chunk runs past the end of the file";
        return false;
    }
    const uint32_t declared = U16(data + 10);
    const uint32_t division = U16(data + 12);
    if (declared == 0) {
        error = "0 tracks";
        return false;
    }
    // A set top bit means time counted in SMPTE frames, which the tempo arithmetic here cannot
    // express.
    if (division & 0x8000) {
        error = "an SMPTE division";
        return false;
    }
    if (division == 0) {
        error = "division 0";
        return false;
    }
    // Must be set before the tracks are read, since time signatures are checked against it.
    out.time.division = int(division);

    std::vector<zTRawTrack> tracks;
    size_t pos = 8 + headerLength;
    while (pos < size) {
        // The first test makes sure the 8-byte head is there before its length is read.
        if (size - pos < 8 || U32(data + pos + 4) > size - pos - 8) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        const uint32_t length = U32(data + pos + 4);
        // Chunks of other kinds are stepped over by their length.
        if (U32(data + pos) == 0x4D54726B /* MTrk */) {
            zTRawTrack track;
            TrackReader reader(data + pos + 8, length, out.time, error);
            if (!reader.Read(track))
                return false;
            tracks.push_back(std::move(track));
        }
        pos += 8 + size_t(length);
    }
    // More tracks than declared are accepted and used.
    if (tracks.size() < declared) {
        error = "fewer tracks than the header names";
        return false;
    }

    // Done after all tracks, because any of them may carry tempos and signatures. The defaults are
    // 120 quarters a minute and 4/4.
    Settle(out.time.tempos, dmTempo{0, 500000});
    Settle(out.time.meters, dmMeter{0, 4, 2});

    uint32_t musicEnd = 0;
    for (zTRawTrack& t : tracks) {
        const std::string lower = Lower(t.name);
        dmTrack* target = nullptr;
        // The blank belongs to the prefix. The comparison ignores case, but the stored name keeps
        // the file's spelling.
        if (lower.rfind("motif ", 0) == 0) {
            out.motifs.push_back(dmTrack{t.name.substr(6), {}, 0});
            // Used in this pass only, since a later push_back may move the motifs.
            target = &out.motifs.back();
        } else if (const int command = EmbellishmentOf(lower)) {
            // If two tracks carry the same embellishment name, the later one replaces the earlier.
            target = &out.embellishments[command];
            target->name = lower;
            target->events.clear();
        }
        if (target) {
            // Taken whole: controllers and programs at tick 0 stay in motifs and embellishments
            // and do not touch the band.
            target->events = std::move(t.events);
            target->length = t.end;
            continue;
        }
        for (const dmEvent& e : t.events)
            if (!TakeIntoBand(e, out.band))
                out.music.events.push_back(e);
        musicEnd = std::max(musicEnd, t.end);
    }
    // The tracks were appended one after another. Stable sorting merges them by time and keeps the
    // track order among events of the same tick.
    std::stable_sort(out.music.events.begin(), out.music.events.end(),
                     [](const dmEvent& a, const dmEvent& b) { return a.tick < b.tick; });

    // Lengths on the grid: the music and the embellishments in whole measures
    // (what follows them starts on a measure), motifs in whole beats.
    const auto measures = [&](uint32_t end) { return std::max(out.time.NextMeasure(std::max<uint32_t>(end, 1)), 1u); };
    // Rounds the end up from at least tick 1, so an empty motif still lasts one beat.
    const auto beats = [&](uint32_t end) { return std::max(out.time.NextBeat(std::max<uint32_t>(end, 1)), 1u); };
    // In 4/4 with division 480, an end at 2000 becomes 3840, 1920 stays, and 0 becomes 1920.
    out.music.length = measures(musicEnd);
    for (dmTrack& e : out.embellishments)
        e.length = e.events.empty() ? 0 : measures(e.length);
    for (dmTrack& m : out.motifs)
        m.length = beats(m.length);
    return true;
}
