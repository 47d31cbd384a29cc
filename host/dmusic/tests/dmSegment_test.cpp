// ============================================================================
//  dmSegment_test.cpp - the MIDI file reader: what it takes out of a file by
//  the convention, the files it refuses, and the time map's grid
// ============================================================================
#include "dmMidiBuilder.h"
#include "dmSegment.h"
#include "dmusic.h"

#include <gtest/gtest.h>

namespace {

bool Read(const std::vector<uint8_t>& bytes, dmSegmentData& out, std::string& error)
{
    return dmReadSegment(bytes.data(), bytes.size(), "TEST", out, error);
}

// A theme of two measures with a band, a fill and a motif.
std::vector<uint8_t> Theme()
{
    dmMidiBuilder midi(480);
    // 600000 microseconds a quarter is 100 beats a minute. The meter's last number is a power of
    // two, so 3 and 2 mean 3/4.
    midi.Track("tempo").Tempo(0, 600000).Meter(0, 3, 2);
    // The controls and the program at tick 0 form the band. What stays is note on and off at 0 and
    // 480, the volume change at 960, and note on and off at 1440 and 1920: the five events the
    // test counts.
    midi.Track("strings").Control(0, 0, 0, 1).Program(0, 48).Control(0, 0, 7, 90).Control(0, 0, 10, 30)
        .Note(0, 480, 0, 60, 90).Control(960, 0, 7, 70).Note(1440, 480, 0, 64, 90);
    midi.Track("Fill").Note(0, 240, 9, 38, 100);
    midi.Track("motif Fanfare").Program(3, 56).Note(0, 100, 3, 72, 110);
    return midi.Bytes();
}

} // namespace

TEST(dmSegment, TakesTheBandTheStyleAndTheGridOutOfAFile)
{
    dmSegmentData s;
    std::string error;
    ASSERT_TRUE(Read(Theme(), s, error)) << error;

    EXPECT_EQ(s.band[0].bankMsb, 1);
    EXPECT_EQ(s.band[0].program, 48);
    EXPECT_EQ(s.band[0].volume, 90);
    EXPECT_EQ(s.band[0].pan, 30);
    EXPECT_FALSE(s.band[3].IsSet());                            // a motif's program stays in the motif
    // The band left the music; the later volume change did not.
    ASSERT_EQ(s.music.events.size(), 5u);
    EXPECT_EQ(s.music.events[0].status, 0x90);
    // Index 2 is the volume change, after the first note's on and off.
    EXPECT_EQ(s.music.events[2].tick, 960u);
    // 3/4: notes up to tick 1920 make two measures of 1440 ticks.
    EXPECT_EQ(s.music.length, 2880u);
    EXPECT_EQ(s.embellishments[DMCOMMAND_FILL].events.size(), 2u);
    // The fill's 240 ticks are rounded up to a whole measure of 3 * 480.
    EXPECT_EQ(s.embellishments[DMCOMMAND_FILL].length, 1440u);
    EXPECT_TRUE(s.embellishments[DMCOMMAND_INTRO].events.empty());
    ASSERT_EQ(s.motifs.size(), 1u);
    EXPECT_EQ(s.motifs[0].name, "Fanfare");
    // The note ends at tick 100 and the length is rounded up to one beat, not to a measure as for
    // music and embellishments.
    EXPECT_EQ(s.motifs[0].length, 480u);                        // whole beats
    EXPECT_EQ(s.time.tempos[0].usPerQuarter, 600000u);
}

TEST(dmSegment, AFileWithoutTempoOrSignatureRunsAt120In4_4)
{
    dmMidiBuilder midi(96);
    midi.Track().Note(0, 96, 0, 60, 100);
    dmSegmentData s;
    std::string error;
    ASSERT_TRUE(Read(midi.Bytes(), s, error)) << error;
    // 96 ticks are one quarter, half a second at 120 beats a minute.
    EXPECT_EQ(s.time.Samples(96, 44100), 22050);                // one beat: half a second
    EXPECT_EQ(s.time.NextMeasure(1), 384u);
    EXPECT_EQ(s.music.length, 384u);
}

TEST(dmSegment, RefusesBrokenFilesWithTheirReason)
{
    const std::vector<uint8_t> header = dmMidiBuilder::Header(0, 1, 480);
    // Puts a raw track body behind a valid header with the right chunk length, so the fault under
    // test is in the body alone.
    const auto track = [&](std::vector<uint8_t> body) {
        std::vector<uint8_t> f = header;
        const std::vector<uint8_t> c = dmMidiBuilder::Chunk("MTrk", body);
        f.insert(f.end(), c.begin(), c.end());
        return f;
    };
    std::vector<uint8_t> pastEnd = track({0x00, 0x90, 60, 100});
    // The header chunk takes bytes 0 to 13 and the track's name 14 to 17; its big-endian length is
    // in 18 to 21. Byte 21 is the lowest, so the length becomes 64 while 4 bytes follow.
    pastEnd[21] = 0x40;                                         // the chunk claims more than the file has
    // A null reason marks a file that must be accepted. The other texts are compared in full, so a
    // reworded message in the reader needs a change here.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0}, "no MIDI file header"},
        {"chunk past the end", pastEnd, "a chunk runs past the end of the file"},
        {"0 tracks", dmMidiBuilder::Header(1, 0, 480), "0 tracks"},
        {"division 0", dmMidiBuilder::Header(1, 1, 0), "division 0"},
        {"SMPTE division", dmMidiBuilder::Header(1, 1, 0xE728), "an SMPTE division"},
        {"fewer tracks than named", dmMidiBuilder::Header(1, 2, 480), "fewer tracks than the header names"},
        {"running status first", track({0x00, 60, 100}), "running status before any status"},
        {"number over 4 bytes", track({0x81, 0x81, 0x81, 0x81, 0x00, 0x90, 60, 100}), "a number longer than 4 bytes"},
        {"tempo 0", track({0x00, 0xFF, 0x51, 0x03, 0, 0, 0}), "tempo 0"},
        {"meta past its track", track({0x00, 0xFF, 0x03, 0x09, 'a'}), "a meta event runs past the end of its track"},
        {"SysEx past its track", track({0x00, 0xF0, 0x05, 0x7E, 0x7F}), "a SysEx message runs past the end of its track"},
        {"note cut off", track({0x00, 0x90, 60}), "an event runs past the end of its track"},
        {"data byte with high bit", track({0x00, 0x90, 0xBC, 100}), "a data byte over 127"},
        {"system common status", track({0x00, 0xF2, 0, 0}), "an unknown status byte"},
        {"beat below a tick", track({0x00, 0xFF, 0x58, 0x04, 4, 6, 24, 8}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dmSegmentData s;
        std::string error;
        // The accepted case has denominator 2^6: a whole note of 1920 ticks divided by 64 gives a
        // beat of 30 ticks.
        if (!c.reason) {
            EXPECT_TRUE(Read(c.bytes, s, error)) << error;      // 1/64 notes at 480 ticks a quarter are fine
            continue;
        }
        EXPECT_FALSE(Read(c.bytes, s, error));
        EXPECT_EQ(error, c.reason);
    }
    // A beat finer than a tick is refused where the division is coarse.
    std::vector<uint8_t> coarse = dmMidiBuilder::Header(0, 1, 1);
    // With one tick to the quarter, the 2^3 denominator asks for eighth-note beats, half a tick
    // long.
    const std::vector<uint8_t> c = dmMidiBuilder::Chunk("MTrk", {0x00, 0xFF, 0x58, 0x04, 4, 3, 24, 8});
    coarse.insert(coarse.end(), c.begin(), c.end());
    dmSegmentData s;
    std::string error;
    EXPECT_FALSE(Read(coarse, s, error));
    EXPECT_EQ(error, "a time signature whose beat is shorter than a tick");
}

TEST(dmSegment, UnknownChunksAndRunningStatusAreRead)
{
    std::vector<uint8_t> f = dmMidiBuilder::Header(0, 1, 480);
    // The unknown chunk stands between the header and the track; it must be skipped without
    // counting as the one track the header names.
    const std::vector<uint8_t> extra = dmMidiBuilder::Chunk("XTRA", {1, 2, 3});
    // After the first note comes the delta 0x60, 96 ticks, and then 62 and 100 with no status
    // byte, so 0x90 carries over. The last four bytes are a delta of 0 and the end-of-track event.
    const std::vector<uint8_t> t = dmMidiBuilder::Chunk("MTrk", {0x00, 0x90, 60, 100, 0x60, 62, 100, 0x00, 0xFF, 0x2F, 0x00});
    f.insert(f.end(), extra.begin(), extra.end());
    f.insert(f.end(), t.begin(), t.end());
    dmSegmentData s;
    std::string error;
    ASSERT_TRUE(Read(f, s, error)) << error;
    ASSERT_EQ(s.music.events.size(), 2u);
    EXPECT_EQ(s.music.events[1].status, 0x90);
    EXPECT_EQ(s.music.events[1].data1, 62);
    EXPECT_EQ(s.music.events[1].tick, 96u);
}

TEST(dmTimeMap, FollowsTempoAndSignatureChanges)
{
    dmTimeMap time;
    time.division = 480;
    time.tempos = {{0, 500000}, {1920, 250000}};                // 120, then 240 beats a minute
    time.meters = {{0, 4, 2}, {1920, 3, 3}};                    // 4/4, then 3/8
    EXPECT_EQ(time.Samples(1920, 44100), 88200);
    // The 480 ticks after the change last 250000 microseconds, 11025 frames, on top of the 88200
    // before it.
    EXPECT_EQ(time.Samples(2400, 44100), 88200 + 11025);
    EXPECT_EQ(time.TickAtOrAfter(88200 + 11025, 44100), 2400u);
    // A tick is about 46 frames at this tempo, so frame 1 lies between ticks 0 and 1 and rounds
    // up.
    EXPECT_EQ(time.TickAtOrAfter(1, 44100), 1u);
    EXPECT_EQ(time.TickAtOrAfter(0, 44100), 0u);
    EXPECT_EQ(time.NextBeat(481), 960u);
    EXPECT_EQ(time.NextMeasure(1), 1920u);
    // In 3/8 a beat is 240 ticks, counted from the meter change at 1920.
    EXPECT_EQ(time.NextBeat(1921), 2160u);                      // eighth-note beats
    EXPECT_EQ(time.NextMeasure(1921), 1920u + 720u);
    // A tick already on a measure line is returned unchanged; the search does not skip to the
    // following measure.
    EXPECT_EQ(time.NextMeasure(1920), 1920u);
}
