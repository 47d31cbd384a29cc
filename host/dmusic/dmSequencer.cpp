// ============================================================================
//  dmSequencer.cpp - parts on the sample clock, events into FluidSynth
// ============================================================================
#include "dmSequencer.h"

#include "dmHost.h"
#include "dmInternal.h"

#include "hWin32.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Plays scheduled parts by cutting each render request at the frames where something falls due:
// Dispatch starts parts and sends events for the current frame, then the synthesiser fills the
// stretch up to NextDue. The play calls only queue entries with a start frame; starting, looping
// and ending happen while rendering. The queue, the bands and the clock are shared between
// threads, so the public scheduling and render calls take the lock and the private helpers expect
// it held. While inactive, the clock and the parts still advance over silent output.
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
constexpr float kBaseGain = 0.2f;                       // FluidSynth's own default

const char* BoundaryWord(uint32_t flags)
{
    if (flags & DMPLAY_MEASURE)
        return "measure";
    if (flags & DMPLAY_BEAT)
        return "beat";
    return "now";
}

// The audio thread's entry: both channels rendered in place.
int DeviceCallback(void* data, int length, int /*nfx*/, float** /*fx*/, int nout, float** out)
{
    if (nout < 2)
        return FLUID_FAILED;
    static_cast<dmSequencer*>(data)->Render(out[0], out[1], 1, length);
    return FLUID_OK;
}

} // namespace

dmSequencer::dmSequencer()
{
    if (dmSynthLoaded())
        fluid_synth_system_reset(dmSynth());
}

dmSequencer::~dmSequencer()
{
    // The driver goes first and without the lock: its audio thread may be waiting for that lock
    // inside Render, and deleting the driver waits for the thread.
    if (device)
        delete_fluid_audio_driver(device);
    std::lock_guard<std::mutex> guard(lock);
    playing.clear();
    if (dmSynthLoaded())
        fluid_synth_all_sounds_off(dmSynth(), -1);
}

// ---- Output ----------------------------------------------------------------------------------------------
bool dmSequencer::OpenDevice()
{
    const char* output = getenv("SKARBEL_MUSIC_OUTPUT");
    if (dmPullForced() || hostBackend() == HOST_BACKEND_HEADLESS || (output && strcmp(output, "null") == 0))
        return false;
    fluid_synth_t* synth = dmSynth();
    if (!synth || device)
        return device != nullptr;
    fluid_settings_t* settings = fluid_synth_get_settings(synth);
    for (const char* driver : {"pulseaudio", "alsa"}) {
        fluid_settings_setstr(settings, "audio.driver", driver);
        device = new_fluid_audio_driver2(settings, DeviceCallback, this);
        if (device)
            return true;
    }
    dmReport("no audio output opens: the music is not heard");
    return false;
}

int64_t dmSequencer::Now()
{
    std::lock_guard<std::mutex> guard(lock);
    return now;
}

void dmSequencer::Render(float* left, float* right, int stride, int frames)
{
    std::lock_guard<std::mutex> guard(lock);
    fluid_synth_t* synth = active ? dmSynth() : nullptr;
    // Hundredths of a decibel over 2000 is the power of ten for amplitude: -600 gives about 0.5,
    // so a gain near 0.1.
    if (synth)
        fluid_synth_set_gain(synth, kBaseGain * std::pow(10.0f, float(masterVolume) / 2000.0f));
    int done = 0;
    while (done < frames) {
        Dispatch();
        const int64_t due = NextDue();
        // With 512 frames asked for at frame 1000 and an event due at 1200, the slices are 200 and
        // 312. The minimum of 1 keeps the loop moving should something still be due now.
        const int n = int(std::min<int64_t>(frames - done, std::max<int64_t>(1, due - now)));
        if (synth) {
            fluid_synth_write_float(synth, n, left, done * stride, stride, right, done * stride, stride);
        } else {
            for (int i = done; i < done + n; ++i)
                left[i * stride] = right[i * stride] = 0.0f;
        }
        now += n;
        done += n;
    }
}

// ---- Scheduling ----------------------------------------------------------------------------------------------
int64_t dmSequencer::StartFrame(uint32_t flags)
{
    std::lock_guard<std::mutex> guard(lock);
    return StartFrameLocked(flags);
}

int64_t dmSequencer::StartFrameLocked(uint32_t flags) const
{
    if (!(flags & (DMPLAY_BEAT | DMPLAY_MEASURE)))
        return now;
    const zTPlaying* primary = nullptr;
    for (const auto& p : playing)
        if (p->primary && p->started)
            primary = p.get();
    if (!primary)
        return now;
    const dmTimeMap& time = primary->part.data->time;
    int64_t rel = now - primary->start;
    int64_t base = 0;
    // The time map covers one pass, so a looping position is folded back into it. At 120 beats a
    // minute in 4/4, with start 1000, loopFrames 176400 and now 201000, rel is 200000, base 176400
    // and the rest 23600; the next measure lies at 88200, giving frame 265600.
    if (primary->part.loop && primary->loopFrames > 0) {
        base = rel / primary->loopFrames * primary->loopFrames;
        rel -= base;
    }
    const uint32_t tick = time.TickAtOrAfter(rel, hostDMusicRate);
    const uint32_t boundary = flags & DMPLAY_MEASURE ? time.NextMeasure(tick) : time.NextBeat(tick);
    return primary->start + base + time.Samples(boundary, hostDMusicRate);
}

void dmSequencer::Schedule(const dmPart& part, bool primary, int64_t at, uint32_t flags)
{
    auto p = std::make_unique<zTPlaying>();
    p->part = part;
    p->primary = primary;
    p->start = at;
    // At least 1, since StartFrameLocked divides by it and Dispatch advances loops by it; an empty
    // track would otherwise give 0.
    p->loopFrames = std::max<int64_t>(1, part.data->time.Samples(part.track->length, hostDMusicRate));
    dmNote(part.label + " at sample " + std::to_string(at) + ", " + BoundaryWord(flags) +
           (primary ? "" : ", secondary"));
    playing.push_back(std::move(p));
}

void dmSequencer::PlayPrimary(const dmPart* embellishment, const dmPart& music, uint32_t flags)
{
    std::lock_guard<std::mutex> guard(lock);
    int64_t at = StartFrameLocked(flags);
    // Only waiting primaries go here; the playing one sounds on until Begin replaces it at the
    // boundary.
    std::erase_if(playing, [](const std::unique_ptr<zTPlaying>& p) { return p->primary && !p->started; });
    if (embellishment) {
        Schedule(*embellishment, true, at, flags);
        at += playing.back()->loopFrames;
        flags = DMPLAY_MEASURE;                         // the music follows on the measure it ends on
    }
    Schedule(music, true, at, flags);
}

void dmSequencer::PlaySecondary(const dmPart& part, uint32_t flags)
{
    std::lock_guard<std::mutex> guard(lock);
    Schedule(part, false, StartFrameLocked(flags), flags);
}

void dmSequencer::StopAll()
{
    std::lock_guard<std::mutex> guard(lock);
    // Dropping the entries skips Silence, so the synthesiser call below cuts the voices on all
    // channels, which is what -1 means.
    playing.clear();
    if (dmSynthLoaded())
        fluid_synth_all_sounds_off(dmSynth(), -1);
}

void dmSequencer::AddBand(const std::shared_ptr<const dmSegmentData>& data)
{
    std::lock_guard<std::mutex> guard(lock);
    if (std::find(bands.begin(), bands.end(), data) == bands.end())
        bands.push_back(data);
}

void dmSequencer::SetMasterVolume(int hundredthsOfDb)
{
    std::lock_guard<std::mutex> guard(lock);
    masterVolume = std::clamp(hundredthsOfDb, -10000, 0);
}

void dmSequencer::SetActive(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    active = on;
}

// ---- Playing ----------------------------------------------------------------------------------------------
int64_t dmSequencer::EventFrame(const zTPlaying& p) const
{
    // Measured from tick 0 of the pass each time, so rounding does not add up from event to event.
    // The caller makes sure next is inside the events.
    return p.start + p.loopBase + p.part.data->time.Samples(p.part.track->events[p.next].tick, hostDMusicRate);
}

int64_t dmSequencer::NextDue() const
{
    int64_t due = kNever;
    for (const auto& p : playing) {
        // A looping part without events gives no due frame: Dispatch never moves its loopBase, so
        // its round end would soon lie in the past and cut rendering into single frames.
        if (!p->started)
            due = std::min(due, p->start);
        else if (p->next < p->part.track->events.size())
            due = std::min(due, EventFrame(*p));
        else if (!p->part.loop)
            due = std::min(due, p->start + p->loopFrames);    // its end
        else if (!p->part.track->events.empty())
            due = std::min(due, p->start + p->loopBase + p->loopFrames);   // its next round
    }
    return due;
}

void dmSequencer::Dispatch()
{
    for (size_t i = 0; i < playing.size(); ++i) {
        zTPlaying& p = *playing[i];
        if (!p.started) {
            if (p.start > now)
                continue;
            Begin(p);                                   // may end earlier primaries
            // Begin may erase entries before this one, which shifts the indices, so its place is
            // looked up again; the reference p stays good because the part itself lives on the
            // heap.
            i = std::find_if(playing.begin(), playing.end(),
                             [&](const std::unique_ptr<zTPlaying>& q) { return q.get() == &p; }) - playing.begin();
        }
        const std::vector<dmEvent>& events = p.part.track->events;
        for (;;) {
            if (p.next < events.size()) {
                if (EventFrame(p) > now)
                    break;
                Send(p, events[p.next++]);
                continue;
            }
            if (!p.part.loop || events.empty())
                break;
            // A round restarts only when its events are all sent and its full length has passed,
            // which keeps trailing rests.
            if (p.start + p.loopBase + p.loopFrames > now)
                break;
            p.loopBase += p.loopFrames;                 // the next repetition
            p.next = 0;
        }
    }
    // Ended parts go after the loop, so that indices hold while it runs. Notes still held are
    // released first.
    std::erase_if(playing, [&](const std::unique_ptr<zTPlaying>& p) {
        const bool ended = p->started && !p->part.loop && p->next >= p->part.track->events.size() &&
                           p->start + p->loopFrames <= now;
        if (ended)
            Silence(*p);
        return ended;
    });
}

void dmSequencer::Begin(zTPlaying& p)
{
    p.started = true;
    if (p.primary) {
        // An embellishment that ends on this very frame stands earlier in the list, so its events
        // due now were sent before it is silenced here.
        std::erase_if(playing, [&](const std::unique_ptr<zTPlaying>& q) {
            const bool replaced = q.get() != &p && q->primary && q->started;
            if (replaced)
                Silence(*q);
            return replaced;
        });
    }
    // Only a primary sets its band, and it does so before its first event; a secondary sets none.
    const auto band = std::find(bands.begin(), bands.end(), p.part.data);
    if (p.primary && band != bands.end())
        ApplyBand(**band);
}

void dmSequencer::Send(zTPlaying& p, const dmEvent& e)
{
    const int channel = e.status & 0x0F;
    const uint16_t key = uint16_t(channel << 8 | e.data1);
    const int kind = e.status & 0xF0;
    // Held notes are tracked before the synthesiser check, so the list stays right while inactive.
    // A note-on with velocity 0 counts as note-off, and one release removes one entry.
    if (kind == 0x90 && e.data2 > 0) {
        p.held.push_back(key);
    } else if (kind == 0x80 || kind == 0x90) {
        const auto it = std::find(p.held.begin(), p.held.end(), key);
        if (it != p.held.end())
            p.held.erase(it);
    }
    fluid_synth_t* synth = active ? dmSynth() : nullptr;
    if (!synth)
        return;
    switch (kind) {
    case 0x80: fluid_synth_noteoff(synth, channel, e.data1); break;
    case 0x90:
        if (e.data2 > 0)
            fluid_synth_noteon(synth, channel, e.data1, e.data2);
        else
            fluid_synth_noteoff(synth, channel, e.data1);
        break;
    case 0xA0: fluid_synth_key_pressure(synth, channel, e.data1, e.data2); break;
    case 0xB0: fluid_synth_cc(synth, channel, e.data1, e.data2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, e.data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, channel, e.data1); break;
    case 0xE0: fluid_synth_pitch_bend(synth, channel, e.data1 | e.data2 << 7); break;
    default: break;
    }
}

void dmSequencer::Silence(zTPlaying& p)
{
    fluid_synth_t* synth = active && dmSynthLoaded() ? dmSynth() : nullptr;
    // Only the notes this part holds are released, so other notes on the channel sound on; key
    // 0x0926 is channel 9, note 38.
    if (synth)
        for (uint16_t key : p.held)
            fluid_synth_noteoff(synth, key >> 8, key & 0xFF);
    p.held.clear();
}

void dmSequencer::ApplyBand(const dmSegmentData& data)
{
    dmNote("band " + data.name + " at sample " + std::to_string(now));
    fluid_synth_t* synth = active ? dmSynth() : nullptr;
    if (!synth)
        return;
    for (int channel = 0; channel < 16; ++channel) {
        const dmBandEntry& b = data.band[channel];
        // Bank select comes before the program change, which picks its program from the bank
        // chosen by then. Entries at -1 leave the channel's earlier setting.
        if (b.bankMsb >= 0)
            fluid_synth_cc(synth, channel, 0, b.bankMsb);
        if (b.bankLsb >= 0)
            fluid_synth_cc(synth, channel, 32, b.bankLsb);
        if (b.program >= 0)
            fluid_synth_program_change(synth, channel, b.program);
        if (b.volume >= 0)
            fluid_synth_cc(synth, channel, 7, b.volume);
        if (b.pan >= 0)
            fluid_synth_cc(synth, channel, 10, b.pan);
    }
}
