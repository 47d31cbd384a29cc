// ============================================================================
//  zSndMSS_Play.cpp - playback: the starts, the table of started sounds by
//  handle, sharing the library's samples, 3D volume and pan from the
//  listener, the per-frame upkeep and the debug line
// ============================================================================
#include "zSndMSS.h"

#include "zAlgebra.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zVob.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kChannel = 8000;
constexpr int kSampleTimeout = 3000;                            // ms a stopped or lost sample is kept waiting

void Warn(const zTEXT& text) { zLOG::Report(zERR_WARN, kChannel, text); }

// A float truncated toward zero within the int range (NaN: 0).
int Truncate(float v)
{
    if (!(v == v))
        return 0;
    if (v >= float(INT_MAX))
        return INT_MAX;
    if (v <= float(INT_MIN))
        return INT_MIN;
    return int(v);
}

int PanOf(float pan) { return pan == -2.0f ? 64 : Truncate((pan + 1.0f) / 2.0f * 127.0f); }

zCSndFX_MSS* EffectOf(zCSoundFX* sfx)
{
    zCSndFX_MSS* fx = dynamic_cast<zCSndFX_MSS*>(sfx);
    if (!fx)
        Warn("C:zCSndMSS(zCSndSys_MSS :: PlaySound): SFX == 0!");
    return fx;
}

const char* FormatText(int format)
{
    switch (format) {
    case AIL_FORMAT_MONO_8: return " MONO 8 BITS ";
    case AIL_FORMAT_MONO_16: return " MONO 16 BITS ";
    case AIL_FORMAT_STEREO_8: return " STEREO 8 BITS ";
    case AIL_FORMAT_STEREO_16: return " STEREO 16 BITS ";
    case AIL_FORMAT_ADPCM_MONO: return " ADPCM MONO 16 BITS ";
    case AIL_FORMAT_ADPCM_STEREO: return " ADPCM STEREO 16 BITS ";
    default: return "";
    }
}

void SetFile(HAILSAMPLE sample, const zTSfxFrame* frame)
{
    const CWaveData* wave = frame->wave;
    AIL_set_sample_file(sample, wave ? wave->data : nullptr, wave && wave->data ? wave->size : 0);
}

void SetReverb(HAILSAMPLE sample, const zTSfxFrame* frame)
{
    const zTSndSysConfig& c = zCSndSys_MSS::s_config;
    AIL_set_sample_reverb(sample, frame->block.reverbAmount, c.reverbReflectTime, c.reverbDecayTime);
}

} // namespace

zCArraySort<zTPlayingSound*> zCSndSys_MSS::s_playing;
zCArray<zTPlayingSound*> zCSndSys_MSS::s_holders;
int                     zCSndSys_MSS::s_lastHandle = 0;
zCVob*                  zCSndSys_MSS::s_listener = nullptr;

// ---- 3D --------------------------------------------------------------------------------------------------------
int zTPlayingSound::CalcVolume3D()
{
    zCVob* listener = zCSndSys_MSS::s_listener;
    if (!vob || !listener) {
        volume = frame->actVolume;
        return volume;
    }
    const zVEC3 d = listener->trafoOSToWS.GetTranslation() - vob->trafoOSToWS.GetTranslation();
    float a = std::fabs(d.x), b = std::fabs(d.y), c = std::fabs(d.z);
    float m = a, s = b + c;
    if (b > m)
        m = b, s = a + c;
    if (c > m)
        m = c, s = a + b;
    const float distance = m - m * 0.0625f + s * 0.25f + s * 0.125f;
    float r = distance / radius;
    if (!(r <= 1.0f))                                            // also a radius of 0
        r = 1.0f;
    volume = Truncate(float(frame->actVolume) * (1.0f - r));
    return volume;
}

int zTPlayingSound::CalcPan3D()
{
    zCVob* listener = zCSndSys_MSS::s_listener;
    if (!vob || !listener) {
        pan = 64;
        return pan;
    }
    zVEC3 dir = vob->trafoOSToWS.GetTranslation() - listener->trafoOSToWS.GetTranslation();
    dir.y = 0.0f;
    // Normalised exactly: the fast inverse square root is short by up to a
    // fifth of a percent, which near the sides is several degrees of arc
    // cosine, and a source straight to the right would never pan fully right.
    const float length = std::sqrt(dir.LengthSquared());
    dir = dir * (1.0f / length);
    const float c = dir * listener->trafoOSToWS.GetXAxis();
    float angle;
    if (c > 1.0f)
        angle = 0.0f;
    else if (c < -1.0f)
        angle = 180.0f;
    else if (c == c)
        angle = std::acos(c) * 57.29578f;
    else
        angle = 90.0f;                                          // the listener's own place: centre
    pan = angle < 90.0f ? Truncate(121.0f - angle * 0.76666665f) : Truncate(64.0f - (angle - 90.0f) * 0.64444447f);
    return pan;
}

// ---- The table ----------------------------------------------------------------------------------------------------
int zCSndSys_MSS::ComparePlaying(zTPlayingSound* const* a, zTPlayingSound* const* b)
{
    return (*a)->handle < (*b)->handle ? -1 : (*a)->handle > (*b)->handle ? 1 : 0;
}

// Handles rise strictly along the table (a new one is always the last + 1 and
// goes in by its order), so a record lies no further from either end than
// its handle lies from that end's handle: the search starts within those
// bounds, which hold only the record itself while no sound has ended.
zTPlayingSound* zCSndSys_MSS::FindPlayingSound(int handle)
{
    const int count = s_playing.GetNumInArray();
    if (handle == 0 || count == 0)
        return nullptr;
    const int64_t first = s_playing[0]->handle, last = s_playing[count - 1]->handle;
    int64_t low = std::max<int64_t>(0, count - 1 - (last - handle));
    int64_t high = std::min<int64_t>(count - 1, int64_t(handle) - first);
    while (low <= high) {
        const int64_t mid = (low + high) / 2;
        zTPlayingSound* sound = s_playing[int(mid)];
        if (sound->handle == handle)
            return sound;
        if (sound->handle < handle)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return nullptr;
}

// Handles only grow: one past the last given out, even when the sounds with
// the largest handles have ended.
int zCSndSys_MSS::NewSoundHandle()
{
    return ++s_lastHandle;
}

// The holders are kept apart, so that finding the one to give its sample up
// costs the same however many silent sounds the table holds.
void zCSndSys_MSS::GiveSample(zTPlayingSound* sound, HAILSAMPLE sample)
{
    sound->sample = sample;
    if (sample)
        s_holders.Append(sound);
}

void zCSndSys_MSS::TakeSample(zTPlayingSound* sound)
{
    sound->sample = nullptr;
    for (int i = 0; i < s_holders.GetNumInArray(); ++i)
        if (s_holders[i] == sound) {
            s_holders[i] = s_holders[s_holders.GetNumInArray() - 1];
            --s_holders.numInArray;
            return;
        }
}

HAILSAMPLE zCSndSys_MSS::AllocateSampleHandle()
{
    if (s_holders.GetNumInArray() >= s_sampleLimit) {
        // The fewest update passes; of equals the later in the table.
        zTPlayingSound* victim = nullptr;
        for (int i = 0; i < s_holders.GetNumInArray(); ++i) {
            zTPlayingSound* s = s_holders[i];
            if (!victim || s->updatePasses < victim->updatePasses ||
                (s->updatePasses == victim->updatePasses && s->handle > victim->handle))
                victim = s;
        }
        if (victim) {
            AIL_release_sample_handle(victim->sample);
            TakeSample(victim);
            victim->playing = 0;
        }
    }
    return AIL_allocate_sample_handle(s_driver);
}

void zCSndSys_MSS::RemovePlayingSound(zTPlayingSound* sound)
{
    if (sound->sample) {
        AIL_end_sample(sound->sample);
        AIL_release_sample_handle(sound->sample);
        TakeSample(sound);
    }
    const int index = s_playing.Search(sound);
    if (index >= 0 && s_playing[index] == sound)
        s_playing.RemoveIndex(index);
    delete sound;
}

void zCSndSys_MSS::RemoveSoundOfVobSlot(zCVob* vob, int slot)
{
    for (int i = 0; i < s_playing.GetNumInArray(); ++i)
        if (s_playing[i]->vob == vob && s_playing[i]->slot == slot) {
            RemovePlayingSound(s_playing[i]);
            return;
        }
}

// One pass over the table: the records `leave` picks are ended and go, the
// others close up in their order.
template <class F>
static void RemoveSoundsWhere(F leave)
{
    zCArraySort<zTPlayingSound*>& table = zCSndSys_MSS::s_playing;
    int kept = 0;
    const int count = table.GetNumInArray();
    for (int i = 0; i < count; ++i) {
        zTPlayingSound* s = table[i];
        if (!leave(s)) {
            table[kept++] = s;
            continue;
        }
        if (s->sample) {
            AIL_end_sample(s->sample);
            AIL_release_sample_handle(s->sample);
            zCSndSys_MSS::TakeSample(s);
        }
        delete s;
    }
    table.numInArray = kept;
}

// The same removals in the same order as a scan started again after each.
void zCSndSys_MSS::RemoveSoundsOfFrame(zTSfxFrame* frame)
{
    RemoveSoundsWhere([frame](zTPlayingSound* s) { return s->frame == frame; });
}

void zCSndSys_MSS::StopSoundsOfFrame(zTSfxFrame* frame)
{
    for (int i = 0; i < s_playing.GetNumInArray(); ++i)
        if (s_playing[i]->frame == frame && s_playing[i]->sample)
            AIL_stop_sample(s_playing[i]->sample);
}

void zCSndSys_MSS::ReapplySoundsOfFrame(zTSfxFrame* frame)
{
    for (int i = 0; i < s_playing.GetNumInArray(); ++i) {
        zTPlayingSound* s = s_playing[i];
        if (s->frame != frame)
            continue;
        frame->ResetCurrent();
        s->rate = frame->GetPlayRate();
        s->looping = frame->block.looped;
        if (!s->sample)
            continue;
        SetFile(s->sample, frame);
        AIL_set_sample_playback_rate(s->sample, s->rate);
        SetReverb(s->sample, frame);
        AIL_set_sample_pan(s->sample, s->CalcPan3D());
        AIL_set_sample_volume(s->sample, s->CalcVolume3D());
        AIL_set_sample_loop_count(s->sample, s->looping ? 0 : 1);
    }
}

void zCSndSys_MSS::ResumeSoundsOfFrame(zTSfxFrame* frame)
{
    for (int i = 0; i < s_playing.GetNumInArray(); ++i)
        if (s_playing[i]->frame == frame && s_playing[i]->sample)
            AIL_resume_sample(s_playing[i]->sample);
}

// ---- Starting ------------------------------------------------------------------------------------------------------
// The common tail: the sample set up and started, the record listed. A start
// the library gave no sample is listed silent, as one whose sample was taken.
zTSoundHandle zCSndSys_MSS::StartSample(zTPlayingSound* sound, HAILSAMPLE sample)
{
    GiveSample(sound, sample);
    if (sample) {
        AIL_init_sample(sample);
        SetReverb(sample, sound->frame);
        SetFile(sample, sound->frame);
        AIL_set_sample_playback_rate(sample, sound->rate);
        AIL_set_sample_pan(sample, sound->pan);
        AIL_set_sample_volume(sample, sound->volume);
        AIL_set_sample_loop_count(sample, sound->looping ? 0 : 1);
        AIL_start_sample(sample);
    }
    s_playing.SetCompare(ComparePlaying);
    s_playing.InsertSort(sound);
    if (s_debug)
        LogStartedSound(*sound);
    sound->playing = sample != nullptr;
    return sound->handle;
}

zTSoundHandle zCSndSys_MSS::PlaySound(zCSoundFX* sfx, int /*slot*/)
{
    zCSndFX_MSS* fx = EffectOf(sfx);
    zTSfxFrame* frame = fx ? fx->ChooseFrame() : nullptr;
    if (!frame)
        return 0;
    zTPlayingSound* sound = new zTPlayingSound;
    sound->frame = frame;
    sound->handle = NewSoundHandle();
    HAILSAMPLE sample = AllocateSampleHandle();
    sound->rate = frame->GetPlayRate();
    sound->pan = frame->actPan;
    sound->volume = frame->actVolume;
    sound->looping = frame->block.looped;
    return StartSample(sound, sample);
}

zTSoundHandle zCSndSys_MSS::PlaySound(zCSoundFX* sfx, int /*slot*/, int freq, float vol, float pan)
{
    zCSndFX_MSS* fx = EffectOf(sfx);
    zTSfxFrame* frame = fx ? fx->ChooseFrame() : nullptr;
    if (!frame)
        return 0;
    zTPlayingSound* sound = new zTPlayingSound;
    sound->frame = frame;
    sound->handle = NewSoundHandle();
    HAILSAMPLE sample = AllocateSampleHandle();
    if (sample)
        SetFile(sample, frame);
    sound->pan = PanOf(pan);
    sound->volume = vol == -1.0f ? frame->block.volume : Truncate(vol * 127.0f);
    sound->rate = freq == -1 ? frame->WaveRate() : freq;
    sound->looping = frame->block.looped;
    return StartSample(sound, sample);
}

zTSoundHandle zCSndSys_MSS::PlaySound3D(zCSoundFX* sfx, zCVob* source, int slot, float radius, int freq)
{
    zCSndFX_MSS* fx = EffectOf(sfx);
    zTSfxFrame* frame = fx ? fx->ChooseFrame() : nullptr;
    if (!frame)
        return 0;
    zTPlayingSound* sound = new zTPlayingSound;
    sound->handle = NewSoundHandle();
    if (slot != 0)
        RemoveSoundOfVobSlot(source, slot);
    sound->radius = radius;
    sound->vob = source;
    sound->slot = slot;
    sound->frame = frame;
    sound->rate = freq == -1 ? frame->GetPlayRate() : freq;
    sound->looping = frame->block.looped;
    HAILSAMPLE sample = AllocateSampleHandle();
    sound->CalcPan3D();
    sound->CalcVolume3D();
    return StartSample(sound, sample);
}

zTSoundHandle zCSndSys_MSS::PlaySound3D(zCSoundFX* sfx, zCVob* source, int slot)
{
    return PlaySound3D(sfx, source, slot, defaultRadius, -1);
}

// ---- Stopping, updating, asking ---------------------------------------------------------------------------------------
void zCSndSys_MSS::StopSound(zTSoundHandle& handle)
{
    if (zTPlayingSound* sound = FindPlayingSound(handle))
        RemovePlayingSound(sound);
}

// The properties set on a sample that plays on (propsOrder 0: as a 3D update
// sets them, 1: as a property update does), then started or resumed. A
// sound that cannot be heard is stopped instead.
void zCSndSys_MSS::ApplyProps(zTPlayingSound* sound, int propsOrder)
{
    sound->unattendedTime = 0;
    if (sound->volume <= 0) {
        if (sound->playing) {
            sound->playing = 0;
            AIL_stop_sample(sound->sample);
        }
        return;
    }
    bool fresh = false;
    if (!sound->sample) {
        GiveSample(sound, AllocateSampleHandle());
        if (!sound->sample)
            return;
        AIL_init_sample(sound->sample);
        SetFile(sound->sample, sound->frame);
        sound->silentTime = 0;
        fresh = true;
    }
    HAILSAMPLE sample = sound->sample;
    if (propsOrder == 0) {
        AIL_set_sample_playback_rate(sample, sound->rate);
        AIL_set_sample_pan(sample, sound->pan);
        SetReverb(sample, sound->frame);
        SetFile(sample, sound->frame);
        AIL_set_sample_loop_count(sample, sound->looping ? 0 : 1);
        AIL_set_sample_volume(sample, sound->volume);
    } else {
        AIL_set_sample_playback_rate(sample, sound->rate);
        AIL_set_sample_pan(sample, sound->pan);
        AIL_set_sample_volume(sample, sound->volume);
        SetReverb(sample, sound->frame);
        SetFile(sample, sound->frame);
        AIL_set_sample_loop_count(sample, sound->looping ? 0 : 1);
    }
    if (sound->playing)
        return;
    sound->playing = 1;
    if (fresh)
        AIL_start_sample(sample);
    else
        AIL_resume_sample(sample);
}

void zCSndSys_MSS::UpdateSound3D(zTSoundHandle& handle)
{
    zTPlayingSound* sound = FindPlayingSound(handle);
    if (!sound || !sound->vob)
        return;
    sound->CalcPan3D();
    sound->CalcVolume3D();
    ApplyProps(sound, 0);
}

void zCSndSys_MSS::UpdateSoundProps(zTSoundHandle& handle, int freq, float vol, float pan)
{
    zTPlayingSound* sound = FindPlayingSound(handle);
    if (!sound)
        return;
    sound->pan = PanOf(pan);
    sound->volume = vol == -1.0f ? sound->frame->block.volume : Truncate(vol * 127.0f);
    sound->rate = freq == -1 ? sound->frame->WaveRate() : freq;
    ApplyProps(sound, 1);
}

void zCSndSys_MSS::GetSoundProps(zTSoundHandle& handle, int& freq, float& vol, float& pan)
{
    zTPlayingSound* sound = FindPlayingSound(handle);
    if (!sound) {
        Warn("C: zSndMSS(zCSndSys_MSS::GetSoundProps): Handle not used!");
        vol = 0.0f, freq = -1, pan = -2.0f;
        return;
    }
    vol = sound->volume == sound->frame->block.volume ? -1.0f : float(sound->volume) / 127.0f;
    pan = sound->pan == 64 ? -2.0f : float(sound->pan) / 127.0f * 2.0f - 1.0f;
    freq = sound->rate == sound->frame->WaveRate() ? -1 : sound->rate;
}

int zCSndSys_MSS::IsSoundActive(zTSoundHandle& handle)
{
    zTPlayingSound* sound = FindPlayingSound(handle);
    return sound ? sound->playing : 0;
}

// ---- The upkeep ---------------------------------------------------------------------------------------------------------
void zCSndSys_MSS::DoSoundUpdate()
{
    UpdatePlayingSounds();
    AIL_serve();
}

// A record that lost its sample and that nobody updates any more (a start
// without a vob whose sample was taken) would stay for ever: once it is
// not looping and has gone 3000 ms without sample and without an update
// call, it leaves like an ended one.
void zCSndSys_MSS::UpdatePlayingSounds()
{
    const int frameTime = int(zframeClock.frameTime);
    RemoveSoundsWhere([frameTime](zTPlayingSound* s) {
        if (s->sample && AIL_sample_status(s->sample) == AIL_SAMPLE_DONE)
            return true;
        if (s->playing || !s->sample) {
            ++s->updatePasses;
            if (s->sample || s->looping)
                return false;
            s->unattendedTime += frameTime;
            return s->unattendedTime > kSampleTimeout;
        }
        s->silentTime += frameTime;
        if (s->silentTime <= kSampleTimeout) {
            ++s->updatePasses;
            return false;
        }
        if (AIL_sample_status(s->sample) == AIL_SAMPLE_PLAYING)
            AIL_stop_sample(s->sample);
        AIL_release_sample_handle(s->sample);
        zCSndSys_MSS::TakeSample(s);
        return false;
    });
}

// ---- The debug line -----------------------------------------------------------------------------------------------------
void zCSndSys_MSS::LogStartedSound(const zTPlayingSound& sound)
{
    const AILSOUNDINFO empty{};
    const AILSOUNDINFO& info = sound.frame && sound.frame->wave && sound.frame->wave->info ? *sound.frame->wave->info : empty;
    zLOG::Report(zERR_INFO, kChannel,
                 "C: starting wave: channels:" + zTEXT(info.channels) + " orig. rate: " + zTEXT(info.rate) +
                     " orig. bits: " + zTEXT(info.bits) + " samples: " + zTEXT(info.frames) + " volume:  " +
                     zTEXT(sound.volume) + " pan: " + zTEXT(sound.pan) + " radius:" + zTEXT(sound.radius) +
                     " looping: " + zTEXT(sound.looping) + " freq: " + zTEXT(sound.rate) + FormatText(info.format));
}
