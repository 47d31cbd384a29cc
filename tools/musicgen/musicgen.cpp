// ============================================================================
//  musicgen.cpp - composes the project's own music themes as Standard MIDI
//  Files, in the music library's convention (host/dmusic/dmusic.h)
//
//      musicgen DATA_DIR       writes DATA_DIR/sound/music/*.MID
//
//  Every theme is eight measures of chords, bass, melody and drums, with its
//  band at tick 0 and the four embellishments ("intro", "fill", "break",
//  "end") and the motif "LEARNTALENT" as named tracks. Everything comes from
//  the tables below and a generator seeded by the theme's name, so running
//  the tool again writes the same bytes.
// ============================================================================
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns small tables of moods and keys into format 1 MIDI files. The functions from Conductor to
// LearnTalent each build one track of timed raw messages; ThemeFile gathers them, TrackChunk sorts
// and serialises each, and main writes one file per row of kThemes. Pitches are counted in scale
// steps and become MIDI keys in ScaleNote, so one mood serves themes in different keys. Events may
// be added in no particular order, as sorting happens only at serialisation. Only the melody draws
// random numbers, from a generator made afresh for each theme, so themes do not influence one
// another.
constexpr int kDivision = 480;                          // ticks per quarter note
constexpr int kBeat = kDivision;
constexpr int kMeasure = 4 * kBeat;
constexpr int kMeasures = 8;

// ---- Moods and themes --------------------------------------------------------------------------------------
enum class Drums { Light, Night, Threat, Fight };

// Progression degrees count from 0, so {0, 5, 3, 4} is I-vi-IV-V, played twice over the eight
// measures. bassSteps must be above zero and should divide the 1920 ticks of a measure evenly.
// melodyDensity must stay at 7 or below, or Melody may look for more free eighths than a measure
// has.
struct zTMood {
    int         bpm;
    bool        minor;
    int         progression[4];                         // scale degrees, one a measure
    int         bassSteps;                              // bass notes a measure
    Drums       drums;
    int         melodyDensity;                          // notes a measure, about
};

const zTMood kMenu       = {84, false, {0, 5, 3, 4}, 2, Drums::Light, 4};
const zTMood kDayStd     = {96, false, {0, 4, 5, 3}, 2, Drums::Light, 5};
const zTMood kDayThreat  = {104, true, {0, 3, 0, 4}, 4, Drums::Threat, 4};
const zTMood kNightStd   = {72, true, {0, 5, 2, 6}, 1, Drums::Night, 3};
const zTMood kNightThreat = {88, true, {0, 1, 0, 4}, 4, Drums::Threat, 3};
const zTMood kFight      = {140, true, {0, 6, 5, 6}, 8, Drums::Fight, 6};

// The name is also the seed of the melody, so renaming a theme changes its tune as well as its
// file.
struct zTTheme {
    const char* name;                                   // the file, without ".MID"
    const zTMood* mood;
    int         root;                                   // MIDI note of the key's tonic, octave 4
    int         pad, bass, lead;                        // General MIDI programs
};

const zTTheme kThemes[] = {
    {"SYS_MENU", &kMenu, 62, 48, 32, 73},
    {"OW_DAYSTD", &kDayStd, 67, 49, 32, 71},
    {"OW_DAYTHREAT", &kDayThreat, 64, 48, 33, 68},
    {"OW_NIGHTSTD", &kNightStd, 57, 89, 32, 73},
    {"OW_NIGHTTHREAT", &kNightThreat, 62, 95, 38, 42},
    {"OW_FIGHT", &kFight, 64, 48, 33, 61},
    {"OC_DAYSTD", &kDayStd, 60, 52, 32, 24},
    {"OC_DAYTHREAT", &kDayThreat, 57, 49, 33, 71},
    {"OC_NIGHTSTD", &kNightStd, 62, 91, 32, 74},
    {"OC_NIGHTTHREAT", &kNightThreat, 59, 94, 38, 68},
    {"OC_FIGHT", &kFight, 62, 48, 33, 56},
};

const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// The n-th scale note from the tonic (n may run past the octave or below it).
int ScaleNote(const zTTheme& t, int n)
{
    const int* scale = t.mood->minor ? kMinor : kMajor;
    // Integer division rounds toward zero, so notes below the tonic need their own formula to
    // round down. For n = -1 it gives -(7 / 7) = -1, and the index becomes -1 + 7 = 6, the seventh
    // note one octave lower. The index thus stays within 0 to 6.
    const int octave = n >= 0 ? n / 7 : -((6 - n) / 7);
    // With root 62 in major, n = 9 lies in octave 1 at index 2: 62 + 12 + 4 = 78.
    return t.root + 12 * octave + scale[n - 7 * octave];
}

// A small generator of our own, so the notes never depend on a library's.
struct zTRandom {
    uint32_t    state;
    // Hashes the name with 32-bit FNV-1a to get the starting state.
    explicit zTRandom(const char* seed) : state(2166136261u)
    {
        for (const char* c = seed; *c; ++c)
            state = (state ^ uint8_t(*c)) * 16777619u;
    }
    // Returns 0 to range - 1; range must be above zero. Each call advances the state, so adding,
    // removing or reordering calls changes the notes that follow in that theme.
    int Next(int range)
    {
        state = state * 1103515245u + 12345u;
        // Uses the upper half of the state, because the low bits of a generator that wraps at a
        // power of two repeat after short periods.
        return int((state >> 16) % uint32_t(range));
    }
};

// ---- Tracks ------------------------------------------------------------------------------------------------
struct zTEvent {
    uint32_t    tick;
    // Offs come before ons so that a key struck again at the tick where its last note ends is not
    // silenced at once. Control changes share rank 1 with programs.
    int         order;                                  // at one tick: metas, programs, note-offs, note-ons
    std::vector<uint8_t> bytes;
};

struct zTTrack {
    std::string name;
    std::vector<zTEvent> events;
    // The tick where the track closes. Add pushes it forward, and a builder may set it later than
    // the last event to keep trailing silence, but it must not lie before that event.
    uint32_t    end = 0;

    void Add(uint32_t tick, int order, std::vector<uint8_t> bytes)
    {
        events.push_back({tick, order, std::move(bytes)});
        end = std::max(end, tick);
    }
    void Program(int channel, int program) { Add(0, 1, {uint8_t(0xC0 | channel), uint8_t(program)}); }
    void Control(uint32_t tick, int channel, int controller, int value)
    {
        Add(tick, 1, {uint8_t(0xB0 | channel), uint8_t(controller), uint8_t(value)});
    }
    void Note(uint32_t tick, uint32_t length, int channel, int key, int velocity)
    {
        key = std::clamp(key, 0, 127);
        // Velocity is kept at 1 or more because a note-on with velocity 0 counts as a note-off in
        // MIDI.
        Add(tick, 3, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(std::clamp(velocity, 1, 127))});
        Add(tick + length, 2, {uint8_t(0x80 | channel), uint8_t(key), 0});
    }
};

// Writes a MIDI variable-length number: seven bits a byte, highest group first, the top bit set on
// all bytes but the last. 480 splits into 96 and 3 and is written as 0x83 0x60. Four bytes hold at
// most 0x0FFFFFFF.
void PutVarLen(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t bytes[4];
    int n = 0;
    do {
        bytes[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v && n < 4);
    while (n > 1)
        out.push_back(bytes[--n] | 0x80);
    out.push_back(bytes[0]);
}

// MIDI files store numbers with the highest byte first, whatever the machine's own order.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// Takes the track by value, since it adds the name event and sorts the list without touching the
// caller's track.
std::vector<uint8_t> TrackChunk(zTTrack track)
{
    std::vector<uint8_t> body;
    std::vector<uint8_t> name = {0xFF, 0x03};
    PutVarLen(name, uint32_t(track.name.size()));
    name.insert(name.end(), track.name.begin(), track.name.end());
    track.events.insert(track.events.begin(), zTEvent{0, 0, name});
    // The sort has to be stable: a bank select (controller 0) and the program change after it
    // share tick and rank, and the bank must go out first to apply to that program. It also keeps
    // the name, inserted at the front, ahead of the other metas.
    std::stable_sort(track.events.begin(), track.events.end(), [](const zTEvent& a, const zTEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    uint32_t last = 0;
    for (const zTEvent& e : track.events) {
        // Times are stored as the distance from the previous event. The subtraction is unsigned
        // and relies on the sorted order.
        PutVarLen(body, e.tick - last);
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
        last = e.tick;
    }
    // The end-of-track event carries the remaining silence as its distance, so a track lasts until
    // its end tick even when its last note stops earlier.
    PutVarLen(body, track.end - last);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
    // The length counts the body with its end-of-track event, but not the eight bytes of tag and
    // length.
    PutU32(chunk, uint32_t(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

// ---- Composition --------------------------------------------------------------------------------------------
enum { kPadChannel = 0, kBassChannel = 1, kLeadChannel = 2, kMotifChannel = 3, kDrumChannel = 9 };

int Degree(const zTTheme& t, int measure) { return t.mood->progression[measure % 4]; }

// Stacks every other scale note into a triad, one octave below the theme's root. In major with
// root 62, degree 5 gives 71, 74 and 78, lowered to 59, 62 and 66. Whether the chord is major or
// minor follows from the scale.
void Chord(zTTrack& track, const zTTheme& t, uint32_t tick, uint32_t length, int degree, int velocity)
{
    for (int step : {0, 2, 4})
        track.Note(tick, length, kPadChannel, ScaleNote(t, degree + step) - 12, velocity);
}

zTTrack Conductor(const zTTheme& t)
{
    zTTrack track{"tempo", {}, 0};
    // Tempo is stored as microseconds per quarter note in three bytes: 84 bpm gives 714285, or 0A
    // E6 2D. Below 4 bpm the value would no longer fit.
    const uint32_t us = uint32_t(60000000 / t.mood->bpm);
    track.Add(0, 0, {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
    // Four quarters to the measure; the denominator is stored as a power of two, so 2 means 4.
    track.Add(0, 0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});
    track.end = kMeasures * kMeasure;
    return track;
}

zTTrack Chords(const zTTheme& t)
{
    zTTrack track{"chords", {}, 0};
    track.Control(0, kPadChannel, 0, 0);
    track.Program(kPadChannel, t.pad);
    track.Control(0, kPadChannel, 7, 84);
    track.Control(0, kPadChannel, 10, 52);
    for (int m = 0; m < kMeasures; ++m)
        Chord(track, t, uint32_t(m * kMeasure), kMeasure - 10, Degree(t, m), 62);
    return track;
}

zTTrack Bass(const zTTheme& t)
{
    zTTrack track{"bass", {}, 0};
    track.Control(0, kBassChannel, 0, 0);
    track.Program(kBassChannel, t.bass);
    track.Control(0, kBassChannel, 7, 100);
    track.Control(0, kBassChannel, 10, 64);
    const int steps = t.mood->bassSteps;
    const uint32_t step = uint32_t(kMeasure / steps);
    for (int m = 0; m < kMeasures; ++m)
        for (int s = 0; s < steps; ++s) {
            // With four or more steps, the third of each group of four goes up four scale notes to
            // the chord's fifth; the others stay on the chord's root.
            const int degree = Degree(t, m) + (steps >= 4 && s % 4 == 2 ? 4 : 0);
            track.Note(uint32_t(m * kMeasure) + s * step, step - 20, kBassChannel, ScaleNote(t, degree) - 24,
                       s == 0 ? 96 : 80);
        }
    return track;
}

zTTrack Melody(const zTTheme& t)
{
    zTTrack track{"melody", {}, 0};
    track.Control(0, kLeadChannel, 0, 0);
    track.Program(kLeadChannel, t.lead);
    track.Control(0, kLeadChannel, 7, 96);
    track.Control(0, kLeadChannel, 10, 76);
    zTRandom random(t.name);
    // Counted in scale steps and carried from note to note, also across measures, so the line
    // moves on from where it stopped.
    int position = 7 + 2;                                   // the third above the tonic, an octave up
    for (int m = 0; m < kMeasures; ++m) {
        if (m % 4 == 3 && t.mood->melodyDensity < 5)
            continue;                                       // a breath every fourth measure
        // Gives the density plus or minus one, but at least two. The highest density in the moods,
        // 6, gives at most 7 notes, so the loop below can find enough different eighths among the
        // eight.
        const int notes = std::max(2, t.mood->melodyDensity + random.Next(3) - 1);
        const uint32_t unit = uint32_t(kMeasure / 8);       // eighth notes
        std::vector<uint32_t> starts = {0};
        while (int(starts.size()) < notes) {
            const uint32_t at = uint32_t(random.Next(8)) * unit;
            if (std::find(starts.begin(), starts.end(), at) == starts.end())
                starts.push_back(at);
        }
        // Each note lasts until the next start, so the starts must be in order; 0 is always among
        // them.
        std::sort(starts.begin(), starts.end());
        for (size_t i = 0; i < starts.size(); ++i) {
            const uint32_t next = i + 1 < starts.size() ? starts[i + 1] : kMeasure;
            if (i == 0) {                                   // strong beats land on the chord
                const int chordTone = Degree(t, m) + 2 * random.Next(3);
                // Shifts the chord tone by whole octaves toward the previous position: from 9, a
                // chord tone of 0 becomes 0 + 7 * (12 / 7) = 7.
                position = chordTone + 7 * ((position - chordTone + 3) / 7);
            } else {
                position += random.Next(5) - 2;
            }
            // Holds the line between 5 and 16 scale steps above the tonic; the clamped value is
            // where the next note starts from.
            position = std::clamp(position, 5, 16);
            track.Note(uint32_t(m * kMeasure) + starts[i], next - starts[i] - 15, kLeadChannel, ScaleNote(t, position),
                       i == 0 ? 92 : 76 + random.Next(10));
        }
    }
    return track;
}

// Adds one measure of a pattern starting at tick at. The accent is added to the velocity of each
// hit, and Note keeps the sum in range.
void DrumBar(zTTrack& track, Drums style, uint32_t at, int accent)
{
    const auto hit = [&](uint32_t offset, int key, int velocity) {
        track.Note(at + offset, 60, kDrumChannel, key, velocity + accent);
    };
    switch (style) {
    case Drums::Light:
        for (int e = 0; e < 8; ++e)
            hit(uint32_t(e * kBeat / 2), 42, e % 2 ? 40 : 56);
        hit(0, 36, 80);
        hit(2 * kBeat, 36, 70);
        hit(3 * kBeat, 37, 50);
        break;
    case Drums::Night:
        for (int b = 0; b < 4; ++b)
            hit(uint32_t(b * kBeat), 51, b == 0 ? 50 : 36);
        hit(0, 35, 60);
        break;
    case Drums::Threat:
        for (int b = 0; b < 4; ++b)
            hit(uint32_t(b * kBeat), b % 2 ? 45 : 41, 72);
        hit(3 * kBeat + kBeat / 2, 47, 64);
        hit(0, 36, 90);
        break;
    case Drums::Fight:
        for (int e = 0; e < 8; ++e)
            hit(uint32_t(e * kBeat / 2), 42, 60);
        for (int b = 0; b < 4; ++b)
            hit(uint32_t(b * kBeat), b % 2 ? 38 : 36, 96);
        hit(3 * kBeat + kBeat / 2, 36, 80);
        break;
    }
}

zTTrack DrumTrack(const zTTheme& t)
{
    zTTrack track{"drums", {}, 0};
    track.Control(0, kDrumChannel, 7, 100);
    // The first measure of each pass through the progression, 0 and 4, is struck harder.
    for (int m = 0; m < kMeasures; ++m)
        DrumBar(track, t.mood->drums, uint32_t(m * kMeasure), m % 4 == 0 ? 8 : 0);
    // The last hit stops before the bar line, so the end is set by hand to make the track eight
    // full measures long.
    track.end = kMeasures * kMeasure;
    return track;
}

// ---- Embellishments and the motif ---------------------------------------------------------------------------------
// Two measures that open the theme: its first chord swelling, the bass on the tonic.
zTTrack Intro(const zTTheme& t)
{
    zTTrack track{"intro", {}, 0};
    // Raises the pad's expression once a beat, from 40 to 117, while the chord is held.
    for (int v = 0; v < 8; ++v)
        track.Control(uint32_t(v * kBeat), kPadChannel, 11, 40 + v * 11);
    Chord(track, t, 0, 2 * kMeasure - 20, 0, 70);
    track.Note(0, kMeasure, kBassChannel, ScaleNote(t, 0) - 24, 90);
    // The second measure moves the bass up to the fifth note of the scale.
    track.Note(kMeasure, kMeasure - 20, kBassChannel, ScaleNote(t, 4) - 24, 80);
    // Expression stays in force on its channel after the track ends, so it is put back to full for
    // the pad's later notes.
    track.Control(2 * kMeasure - 1, kPadChannel, 11, 127);
    return track;
}

// One measure of tom and snare runs over the fifth chord.
zTTrack Fill(const zTTheme& t)
{
    zTTrack track{"fill", {}, 0};
    Chord(track, t, 0, kMeasure - 20, 4, 66);
    const int toms[8] = {38, 38, 50, 48, 47, 45, 43, 41};
    for (int s = 0; s < 8; ++s)
        track.Note(uint32_t(s * kBeat / 2), 60, kDrumChannel, toms[s], 70 + s * 5);
    return track;
}

// One measure of drums alone, a crash at its end.
zTTrack Break(const zTTheme& t)
{
    zTTrack track{"break", {}, 0};
    // The night pattern has just five soft hits, too thin to stand alone, so the light one takes
    // its place.
    DrumBar(track, t.mood->drums == Drums::Night ? Drums::Light : t.mood->drums, 0, 10);
    track.Note(kMeasure - kBeat / 2, kBeat / 2, kDrumChannel, 49, 100);
    return track;
}

// Two measures: the tonic chord held to its end, a cymbal roll under it.
zTTrack End(const zTTheme& t)
{
    zTTrack track{"end", {}, 0};
    Chord(track, t, 0, 2 * kMeasure - 40, 0, 80);
    track.Note(0, 2 * kMeasure - 40, kBassChannel, ScaleNote(t, 0) - 24, 96);
    track.Note(0, 2 * kMeasure - 40, kLeadChannel, ScaleNote(t, 7), 80);
    for (int s = 0; s < 8; ++s)
        track.Note(uint32_t(s * kBeat), kBeat / 2, kDrumChannel, 51, 40 + s * 6);
    return track;
}

// The talent's fanfare: the key's triad rising to its octave, on brass.
zTTrack LearnTalent(const zTTheme& t)
{
    // Has a channel of its own, so its program change leaves the lead's instrument alone. With
    // root 62 in major it climbs 62, 66, 69, 74, then holds 74 over 69.
    zTTrack track{"motif LEARNTALENT", {}, 0};
    track.Program(kMotifChannel, 56);
    track.Control(0, kMotifChannel, 7, 110);
    track.Control(0, kMotifChannel, 10, 64);
    const int steps[4] = {0, 2, 4, 7};
    for (int i = 0; i < 4; ++i)
        track.Note(uint32_t(i * kBeat / 2), kBeat / 2 - 10, kMotifChannel, ScaleNote(t, steps[i]), 100);
    track.Note(2 * kBeat, 2 * kBeat - 20, kMotifChannel, ScaleNote(t, 7), 110);
    track.Note(2 * kBeat, 2 * kBeat - 20, kMotifChannel, ScaleNote(t, 4), 96);
    return track;
}

std::vector<uint8_t> ThemeFile(const zTTheme& t)
{
    const std::vector<zTTrack> tracks = {Conductor(t), Chords(t), Bass(t), Melody(t), DrumTrack(t),
                                         Intro(t),     Fill(t),   Break(t), End(t),    LearnTalent(t)};
    // The header is six bytes long: format 1, the track count and the ticks per quarter note. The
    // tempo track goes first, where format 1 keeps its tempo map.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    file.push_back(uint8_t(tracks.size() >> 8));
    file.push_back(uint8_t(tracks.size()));
    file.push_back(uint8_t(kDivision >> 8));
    file.push_back(uint8_t(kDivision & 0xFF));
    for (const zTTrack& track : tracks) {
        const std::vector<uint8_t> chunk = TrackChunk(track);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failed close counts as failure too, since
    // buffered bytes may reach the disk only then.
    return fclose(f) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: musicgen DATA_DIR\n");
        return 2;
    }
    // The folder must already exist, as nothing here creates it. The first file that fails ends
    // the run, and those written before it stay.
    const std::string dir = std::string(argv[1]) + "/sound/music/";
    for (const zTTheme& theme : kThemes) {
        const std::string path = dir + theme.name + ".MID";
        if (!WriteFile(path, ThemeFile(theme))) {
            fprintf(stderr, "musicgen: cannot write %s\n", path.c_str());
            return 1;
        }
        printf("%s\n", path.c_str());
    }
    return 0;
}
