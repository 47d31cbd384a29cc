// ============================================================================
//  sampleLib.cpp - the sample library on OpenAL Soft: preferences, drivers,
//  sample handles and their statuses, the script and the call record
//
//  A driver is an OpenAL device with one context; each of its sample handles
//  is one source. A sample's data is its decoded WAV in one buffer, queued
//  once per loop (a loop count of 0 loops the source without end). Pan places
//  a mono source left or right of the listener, playback rate is the pitch
//  against the file's own rate, volume is the source's gain and the master
//  volume the listener's.
//
//  The wave back end (SKARBEL_SAMPLE_OUTPUT=wave:FILE, or a test's
//  hostSampleLibUseWave) is a loopback driver that mixes as its clock goes:
//  before any call that starts, stops or asks about a sample, and at
//  AIL_serve, it mixes everything from its open up to the clock's reading
//  into FILE. The clock is the millisecond clock (timeGetTime, which follows
//  the frames when the stepped clock runs) or a test's own, so that a line
//  lasts exactly as many frames as its wave.
//
//  Main thread only, as the sound system calls it.
// ============================================================================
#define AL_ALEXT_PROTOTYPES
#include "sampleLibInternal.h"

#include "hWin32.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

struct AILSAMPLE {
    AILDRIVER*  driver = nullptr;
    int         number = 0;                         // 1.. within its driver, as the record names it
    bool        allocated = false;
    ALuint      source = 0, buffer = 0;
    bool        hasData = false;
    int         fileRate = 0;
    int         channels = 1;
    int         playbackRate = 0;
    int         volume = 127;
    int         pan = 64;
    int         loopCount = 1;
    float       reverb[3] = {};
    int         state = AIL_SAMPLE_DONE;            // of an allocated sample
    bool        queued = false;                     // the buffer is queued on the source (started once)
    const void* file = nullptr;                     // the file it was given, as the caller holds it
    int         fileBytes = 0;
    uint8_t     fileMark[64] = {};                  // see FileMark
};

struct AILDRIVER {
    ALCdevice*  device = nullptr;                   // null for a scripted driver
    ALCcontext* context = nullptr;
    bool        loopback = false;
    FILE*       wave = nullptr;                     // the wave back end's file
    uint32_t    (*waveClock)() = nullptr;           // its clock, as the open found it (null: timeGetTime)
    uint32_t    waveStart = 0;                      // the clock at the open
    uint64_t    waveFrames = 0;                     // mixed into the file so far
    int         rate = 0, bits = 16, channels = 2;
    int         master = 127;
    std::string description;
    AILSAMPLE   samples[AIL_MAX_SAMPLES];
};

namespace {

const char kVersion[] = "Skarbel sample mixer 1.00 (OpenAL Soft)";

struct LibState {
    int         prefs[AIL_NUM_PREFS] = {};
    std::string lastError;
    std::unique_ptr<AILSCRIPT> script;
    size_t      statusTurn = 0;
    std::vector<std::string> calls;
    bool        loopback = false;
    std::string wavePath;                           // the wave back end: the file each open writes
    uint32_t    (*waveClock)() = nullptr;           // its clock; null: timeGetTime
    bool        backendChosen = false;
    std::vector<AILDRIVER*> drivers;

    LibState() { ResetPrefs(); }
    void ResetPrefs()
    {
        std::fill(std::begin(prefs), std::end(prefs), 0);
        prefs[AIL_PREF_DEFAULT_VOLUME] = 127;
        prefs[AIL_PREF_MIX_BUFFER] = 262144;
    }
};

LibState& S()
{
    static LibState state;
    return state;
}

// ---- The call record --------------------------------------------------------------------------
void Note(const char* call, std::initializer_list<std::string> args = {})
{
    if (!S().script)
        return;
    std::string line = call;
    for (const std::string& a : args)
        line += " " + a;
    S().calls.push_back(line);
}

std::string N(int v) { return std::to_string(v); }
std::string N(AILSAMPLE* s) { return s ? std::to_string(s->number) : "0"; }

std::string F(float v)
{
    char text[32];
    snprintf(text, sizeof(text), "%g", double(v));
    return text;
}

// ---- OpenAL ---------------------------------------------------------------------------------------
// OpenAL Soft picks its back end once per process, at its first use: with no
// display its null output. SKARBEL_SAMPLE_OUTPUT=wave:FILE chooses the wave
// back end (loopback drivers mixed by the clock into FILE). ALSOFT_DRIVERS
// set by the caller wins.
void ChooseBackend()
{
    if (S().backendChosen)
        return;
    S().backendChosen = true;
    const char* output = getenv("SKARBEL_SAMPLE_OUTPUT");
    if (output && strncmp(output, "wave:", 5) == 0 && output[5] && S().wavePath.empty())
        S().wavePath = output + 5;
    if (!getenv("ALSOFT_DRIVERS") && hostBackend() == HOST_BACKEND_HEADLESS)
        setenv("ALSOFT_DRIVERS", "null", 1);
}

uint32_t WaveClock(uint32_t (*clock)()) { return clock ? clock() : uint32_t(timeGetTime()); }

void PutLE(FILE* f, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        fputc(int((v >> (8 * i)) & 0xFF), f);
}

// The file's RIFF header for what it holds now (44 bytes at its start).
void WriteWaveHeader(AILDRIVER* d)
{
    const uint32_t block = uint32_t(d->channels * 2);
    const uint64_t bytes = std::min<uint64_t>(d->waveFrames * block, 0xFFFFFFF0u - 36);
    fseek(d->wave, 0, SEEK_SET);
    fwrite("RIFF", 1, 4, d->wave);
    PutLE(d->wave, uint32_t(36 + bytes), 4);
    fwrite("WAVEfmt ", 1, 8, d->wave);
    PutLE(d->wave, 16, 4);
    PutLE(d->wave, 1, 2);
    PutLE(d->wave, uint32_t(d->channels), 2);
    PutLE(d->wave, uint32_t(d->rate), 4);
    PutLE(d->wave, uint32_t(d->rate) * block, 4);
    PutLE(d->wave, block, 2);
    PutLE(d->wave, 16, 2);
    fwrite("data", 1, 4, d->wave);
    PutLE(d->wave, uint32_t(bytes), 4);
    fseek(d->wave, 0, SEEK_END);
}

// Mixes a wave driver from where it stands up to the clock's reading. A clock
// that went back mixes nothing; one that jumped is caught up a minute at most
// (the file then skips the rest of the jump).
void CatchUp(AILDRIVER* d)
{
    if (!d || !d->wave || !d->device)
        return;
    const uint32_t elapsed = WaveClock(d->waveClock) - d->waveStart;
    if (elapsed > 0x80000000u)
        return;
    const uint64_t due = uint64_t(elapsed) * uint64_t(d->rate) / 1000;
    if (due <= d->waveFrames)
        return;
    uint64_t missing = due - d->waveFrames;
    const uint64_t most = uint64_t(d->rate) * 60;
    if (missing > most) {
        d->waveFrames = due - most;
        missing = most;
    }
    std::vector<int16_t> mix(size_t(std::min<uint64_t>(missing, 4096)) * size_t(d->channels));
    while (missing > 0) {
        const int frames = int(std::min<uint64_t>(missing, 4096));
        alcRenderSamplesSOFT(d->device, mix.data(), frames);
        fwrite(mix.data(), sizeof(int16_t) * size_t(d->channels), size_t(frames), d->wave);
        d->waveFrames += uint64_t(frames);
        missing -= uint64_t(frames);
    }
    WriteWaveHeader(d);
    fflush(d->wave);
}

// The driver's context made current; one already current (asked of OpenAL,
// which others may use as well) is not made current again: every property
// change comes here.
bool Use(AILDRIVER* d)
{
    if (!d || !d->context)
        return false;
    return alcGetCurrentContext() == d->context || alcMakeContextCurrent(d->context);
}

// The sample's buffer queued from its start, as often as its loop count
// says (once, looping, for 0). The context is current.
void Queue(AILSAMPLE* sample)
{
    alSourceStop(sample->source);
    alSourcei(sample->source, AL_BUFFER, 0);
    alSourcei(sample->source, AL_LOOPING, sample->loopCount == 0 ? AL_TRUE : AL_FALSE);
    const int queued = sample->loopCount == 0 ? 1 : std::min(sample->loopCount, 4096);
    std::vector<ALuint> queue(size_t(queued), sample->buffer);
    alSourceQueueBuffers(sample->source, queued, queue.data());
    sample->queued = true;
}

// What tells one file in memory from another at the same place: its size,
// the start of its header and its last bytes, kept as they were.
struct FileMark {
    uint8_t     head[32] = {}, tail[32] = {};
};

FileMark MarkOf(const void* file, int bytes)
{
    FileMark mark;
    const uint8_t* b = static_cast<const uint8_t*>(file);
    if (!b || bytes <= 0)
        return mark;
    memcpy(mark.head, b, size_t(std::min(bytes, 32)));
    memcpy(mark.tail, b + std::max(0, bytes - 32), size_t(std::min(bytes, 32)));
    return mark;
}

void FreeSource(AILSAMPLE* s)
{
    if (!Use(s->driver))
        return;
    CatchUp(s->driver);
    if (s->source) {
        alSourceStop(s->source);
        alSourcei(s->source, AL_BUFFER, 0);
        alDeleteSources(1, &s->source);
    }
    if (s->buffer)
        alDeleteBuffers(1, &s->buffer);
    s->source = s->buffer = 0;
}

enum { kApplyPitch = 1, kApplyGain = 2, kApplyPosition = 4, kApplyAll = 7 };

// The sample's rate, volume and pan (those `what` names) on its source.
void Apply(AILSAMPLE* s, int what = kApplyAll)
{
    if (!s->source || !Use(s->driver))
        return;
    CatchUp(s->driver);
    if (what & kApplyPitch) {
        const float pitch = s->fileRate > 0 && s->playbackRate > 0 ? float(s->playbackRate) / float(s->fileRate) : 1.0f;
        alSourcef(s->source, AL_PITCH, std::clamp(pitch, 0.01f, 16.0f));
    }
    if (what & kApplyGain)
        alSourcef(s->source, AL_GAIN, float(std::clamp(s->volume, 0, 127)) / 127.0f);
    if (what & kApplyPosition) {
        const float x = std::clamp(float(s->pan - 64) / 63.0f, -1.0f, 1.0f);
        alSource3f(s->source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
    }
}

// The status of an allocated sample; a playing one that ran out is done.
int OwnStatus(AILSAMPLE* s)
{
    if (!s->allocated)
        return AIL_SAMPLE_FREE;
    if (s->state == AIL_SAMPLE_PLAYING && s->source && Use(s->driver)) {
        CatchUp(s->driver);
        ALint state = AL_STOPPED;
        alGetSourcei(s->source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED || state == AL_INITIAL)
            s->state = AIL_SAMPLE_DONE;
    }
    return s->state;
}

// ---- "MSS32.DLL" -----------------------------------------------------------------------------------
FARPROC NoProc(const char*) { return nullptr; }
const char* LibString(UINT id) { return id == 1 ? kVersion : nullptr; }

const bool s_registered = [] {
    HOSTMODULE module{"MSS32.DLL", NoProc, nullptr};
    module.getString = LibString;
    hostRegisterModule(module);
    return true;
}();

} // namespace

// ---- Entry points --------------------------------------------------------------------------------------
int AIL_startup()
{
    if (S().script)
        Note("AIL_startup");
    return 1;
}

void AIL_shutdown()
{
    if (S().script)
        Note("AIL_shutdown");
    while (!S().drivers.empty())
        AIL_waveOutClose(S().drivers.back());
    if (!S().script)
        S().ResetPrefs();
}

int AIL_set_preference(unsigned number, int value)
{
    if (S().script)
        Note("AIL_set_preference", {N(int(number)), N(value)});
    if (number >= AIL_NUM_PREFS)
        return 0;
    const int old = S().prefs[number];
    S().prefs[number] = value;
    return old;
}

int AIL_get_preference(unsigned number)
{
    if (S().script)
        Note("AIL_get_preference", {N(int(number))});
    return number < AIL_NUM_PREFS ? S().prefs[number] : 0;
}

int AIL_waveOutOpen(HAILDRIVER* driver, void** waveOut, int deviceId, const AILWAVEFORMAT* format)
{
    if (waveOut)
        *waveOut = nullptr;
    if (!driver || !format) {
        S().lastError = "no driver or format given";
        return 1;
    }
    *driver = nullptr;
    const int rate = int(format->samplesPerSec), bits = format->bitsPerSample, channels = format->channels;
    if (S().script)
        Note("AIL_waveOutOpen", {N(rate), N(bits), N(channels), N(deviceId)});
    auto d = std::make_unique<AILDRIVER>();
    d->rate = rate, d->bits = bits, d->channels = channels;
    if (const AILSCRIPT* script = S().script.get()) {
        int result = script->otherOpens;
        for (const AILSCRIPTOPEN& o : script->opens)
            if (o.rate == rate && o.bits == bits && (o.waveOut < 0 || o.waveOut == S().prefs[AIL_PREF_USE_WAVEOUT])) {
                result = o.result;
                break;
            }
        if (result != 0) {
            S().lastError = script->lastError;
            return result;
        }
        d->description = script->description;
    } else {
        if (format->formatTag != 1 || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < 8000) {
            S().lastError = "unsupported output format";
            return 2;
        }
        ChooseBackend();                                        // whichever device comes first starts the library
        const bool wave = !S().wavePath.empty();
        if (S().loopback || wave) {
            ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
            const ALCint attrs[] = {ALC_FREQUENCY, rate, ALC_FORMAT_CHANNELS_SOFT, channels == 2 ? ALC_STEREO_SOFT : ALC_MONO_SOFT,
                                    ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_HRTF_SOFT, ALC_FALSE, 0};
            d->device = device;
            d->context = device ? alcCreateContext(device, attrs) : nullptr;
            d->loopback = !wave;
            d->description = wave ? "OpenAL Soft wave " + S().wavePath : std::string("OpenAL Soft loopback");
            if (wave && d->context) {
                d->wave = fopen(S().wavePath.c_str(), "wb");
                if (!d->wave) {
                    alcDestroyContext(d->context);
                    d->context = nullptr;
                } else {
                    d->waveClock = S().waveClock;
                    d->waveStart = WaveClock(d->waveClock);
                    WriteWaveHeader(d.get());
                }
            }
        } else {
            ALCdevice* device = alcOpenDevice(nullptr);
            const ALCint attrs[] = {ALC_FREQUENCY, rate, 0};
            d->device = device;
            d->context = device ? alcCreateContext(device, attrs) : nullptr;
            if (device)
                d->description = std::string("OpenAL Soft ") + alcGetString(device, ALC_DEVICE_SPECIFIER);
        }
        if (!d->context) {
            if (d->device)
                alcCloseDevice(d->device);
            S().lastError = wave && d->device ? "the wave file \"" + S().wavePath + "\" could not be written"
                                              : "no audio output device could be opened";
            return 3;
        }
        Use(d.get());
        alDistanceModel(AL_NONE);
        alListenerf(AL_GAIN, 1.0f);
    }
    for (int i = 0; i < AIL_MAX_SAMPLES; ++i)
        d->samples[i].driver = d.get(), d->samples[i].number = i + 1;
    *driver = d.release();
    S().drivers.push_back(*driver);
    return 0;
}

void AIL_waveOutClose(HAILDRIVER driver)
{
    if (S().script)
        Note("AIL_waveOutClose");
    auto& list = S().drivers;
    auto it = std::find(list.begin(), list.end(), driver);
    if (it == list.end())
        return;
    list.erase(it);
    CatchUp(driver);
    if (driver->wave)
        fclose(std::exchange(driver->wave, nullptr));   // freeing the sources below mixes no more
    for (AILSAMPLE& s : driver->samples)
        FreeSource(&s);
    if (driver->context) {
        if (alcGetCurrentContext() == driver->context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(driver->context);
    }
    if (driver->device)
        alcCloseDevice(driver->device);
    delete driver;
}

int AIL_digital_configuration(HAILDRIVER driver, int* rate, int* format, char* text)
{
    if (S().script)
        Note("AIL_digital_configuration");
    if (!driver)
        return 0;
    if (rate)
        *rate = driver->rate;
    if (format)
        *format = (driver->channels == 2 ? 2 : 0) + (driver->bits == 16 ? 1 : 0);
    if (text) {
        const size_t n = std::min(driver->description.size(), size_t(AIL_DESCRIPTION_SIZE - 1));
        memcpy(text, driver->description.data(), n);
        text[n] = 0;
    }
    return driver->rate;
}

void AIL_set_digital_master_volume(HAILDRIVER driver, int volume)
{
    if (S().script)
        Note("AIL_set_digital_master_volume", {N(volume)});
    if (!driver)
        return;
    driver->master = std::clamp(volume, 0, 127);
    if (Use(driver) && (CatchUp(driver), true))
        alListenerf(AL_GAIN, float(driver->master) / 127.0f);
}

const char* AIL_last_error()
{
    if (S().script)
        Note("AIL_last_error");
    return S().lastError.c_str();
}

HAILSAMPLE AIL_allocate_sample_handle(HAILDRIVER driver)
{
    if (!driver) {
        if (S().script)
            Note("AIL_allocate_sample_handle", {"0"});
        return nullptr;
    }
    for (AILSAMPLE& s : driver->samples)
        if (!s.allocated) {
            s.allocated = true;
            s.state = AIL_SAMPLE_DONE;
            s.hasData = false;
            if (S().script)
                Note("AIL_allocate_sample_handle", {N(&s)});
            return &s;
        }
    S().lastError = "all sample handles are in use";
    if (S().script)
        Note("AIL_allocate_sample_handle", {"0"});
    return nullptr;
}

void AIL_release_sample_handle(HAILSAMPLE sample)
{
    if (S().script)
        Note("AIL_release_sample_handle", {N(sample)});
    if (!sample)
        return;
    FreeSource(sample);
    AILDRIVER* driver = sample->driver;
    const int number = sample->number;
    *sample = AILSAMPLE{};
    sample->driver = driver, sample->number = number;
}

void AIL_init_sample(HAILSAMPLE sample)
{
    if (S().script)
        Note("AIL_init_sample", {N(sample)});
    if (!sample || !sample->allocated)
        return;
    FreeSource(sample);
    sample->hasData = false;
    sample->fileRate = sample->playbackRate = 0;
    sample->volume = S().prefs[AIL_PREF_DEFAULT_VOLUME];
    sample->pan = 64;
    sample->loopCount = 1;
    sample->state = AIL_SAMPLE_DONE;
}

int AIL_set_sample_file(HAILSAMPLE sample, const void* file, int bytes)
{
    if (S().script)
        Note("AIL_set_sample_file", {N(sample), N(bytes)});
    if (!sample || !sample->allocated) {
        S().lastError = "no sample handle";
        return 0;
    }
    // The file it already holds (the sound system gives it again with every
    // update of a playing sound): it plays on where it is, as it was set.
    const FileMark mark = MarkOf(file, bytes);
    if (sample->hasData && file == sample->file && bytes == sample->fileBytes && !memcmp(&mark, sample->fileMark, 64))
        return 1;
    AILSOUNDINFO info;
    std::vector<int16_t> pcm;
    if (!ail::ParseWav(file, bytes, info, S().lastError) || !ail::DecodeWav(file, info, pcm, S().lastError))
        return 0;
    // A stopped sample given another file stays stopped, at the new file's
    // start: resuming it plays the new file.
    const bool stopped = OwnStatus(sample) == AIL_SAMPLE_STOPPED;
    FreeSource(sample);
    sample->fileRate = sample->playbackRate = info.rate;
    sample->channels = info.channels;
    sample->hasData = true;
    sample->state = stopped ? AIL_SAMPLE_STOPPED : AIL_SAMPLE_DONE;
    sample->queued = false;
    sample->file = file, sample->fileBytes = bytes;
    memcpy(sample->fileMark, &mark, 64);
    if (Use(sample->driver)) {
        alGenBuffers(1, &sample->buffer);
        alBufferData(sample->buffer, info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                     ALsizei(pcm.size() * sizeof(int16_t)), info.rate);
        alGenSources(1, &sample->source);
        alSourcei(sample->source, AL_SOURCE_RELATIVE, AL_TRUE);
        Apply(sample);
    }
    return 1;
}

void AIL_set_sample_playback_rate(HAILSAMPLE sample, int rate)
{
    if (S().script)
        Note("AIL_set_sample_playback_rate", {N(sample), N(rate)});
    if (sample && sample->playbackRate != rate)
        sample->playbackRate = rate, Apply(sample, kApplyPitch);
}

void AIL_set_sample_pan(HAILSAMPLE sample, int pan)
{
    if (S().script)
        Note("AIL_set_sample_pan", {N(sample), N(pan)});
    if (sample && sample->pan != pan)
        sample->pan = pan, Apply(sample, kApplyPosition);
}

void AIL_set_sample_volume(HAILSAMPLE sample, int volume)
{
    if (S().script)
        Note("AIL_set_sample_volume", {N(sample), N(volume)});
    if (sample && sample->volume != volume)
        sample->volume = volume, Apply(sample, kApplyGain);
}

void AIL_set_sample_reverb(HAILSAMPLE sample, float level, float reflectTime, float decayTime)
{
    if (S().script)
        Note("AIL_set_sample_reverb", {N(sample), F(level), F(reflectTime), F(decayTime)});
    if (sample)
        sample->reverb[0] = level, sample->reverb[1] = reflectTime, sample->reverb[2] = decayTime;
}

void AIL_set_sample_loop_count(HAILSAMPLE sample, int count)
{
    if (S().script)
        Note("AIL_set_sample_loop_count", {N(sample), N(count)});
    if (sample)
        sample->loopCount = std::max(count, 0);
}

void AIL_start_sample(HAILSAMPLE sample)
{
    if (S().script)
        Note("AIL_start_sample", {N(sample)});
    if (!sample || !sample->allocated || !sample->hasData)
        return;
    sample->state = AIL_SAMPLE_PLAYING;
    if (!sample->source || !Use(sample->driver))
        return;
    CatchUp(sample->driver);                                    // it starts at the clock's reading
    Queue(sample);
    alSourcePlay(sample->source);
}

void AIL_stop_sample(HAILSAMPLE sample)
{
    if (S().script)
        Note("AIL_stop_sample", {N(sample)});
    if (!sample || OwnStatus(sample) != AIL_SAMPLE_PLAYING)
        return;
    sample->state = AIL_SAMPLE_STOPPED;
    if (sample->source && Use(sample->driver))
        alSourcePause(sample->source);
}

void AIL_resume_sample(HAILSAMPLE sample)
{
    if (S().script)
        Note("AIL_resume_sample", {N(sample)});
    if (!sample || OwnStatus(sample) != AIL_SAMPLE_STOPPED)
        return;
    sample->state = AIL_SAMPLE_PLAYING;
    if (!sample->source || !Use(sample->driver))
        return;
    if (!sample->queued)
        Queue(sample);
    alSourcePlay(sample->source);
}

void AIL_end_sample(HAILSAMPLE sample)
{
    if (S().script)
        Note("AIL_end_sample", {N(sample)});
    if (!sample || !sample->allocated)
        return;
    sample->state = AIL_SAMPLE_DONE;
    if (sample->source && Use(sample->driver)) {
        CatchUp(sample->driver);
        alSourceStop(sample->source);
    }
}

int AIL_sample_status(HAILSAMPLE sample)
{
    if (S().script)
        Note("AIL_sample_status", {N(sample)});
    if (const AILSCRIPT* script = S().script.get(); script && !script->statuses.empty()) {
        const size_t turn = std::min(S().statusTurn++, script->statuses.size() - 1);
        return script->statuses[turn];
    }
    return sample ? OwnStatus(sample) : AIL_SAMPLE_FREE;
}

void AIL_serve()
{
    if (S().script)
        Note("AIL_serve");
    for (AILDRIVER* d : S().drivers)
        if (d->wave && Use(d))
            CatchUp(d);
}

int AIL_WAV_info(const void* file, AILSOUNDINFO* info, int bytes)
{
    if (S().script)
        Note("AIL_WAV_info", {N(bytes)});
    AILSOUNDINFO read;
    if (!ail::ParseWav(file, bytes, read, S().lastError))
        return 0;
    if (info)
        *info = read;
    return 1;
}

// ---- For tests and tools ------------------------------------------------------------------------------------
void hostSampleLibUseScript(const AILSCRIPT* script)
{
    S().script.reset(script ? new AILSCRIPT(*script) : nullptr);
    S().calls.clear();
    S().statusTurn = 0;
    S().ResetPrefs();
    if (script)
        for (auto [number, value] : script->preferences)
            if (number >= 0 && number < AIL_NUM_PREFS)
                S().prefs[number] = value;
}

std::vector<std::string> hostSampleLibCalls()
{
    return S().calls;
}

void hostSampleLibUseLoopback(bool on)
{
    S().loopback = on;
}

void hostSampleLibUseWave(const char* file, uint32_t (*clock)())
{
    S().wavePath = file ? file : "";
    S().waveClock = clock;
}

uint64_t hostSampleLibWaveFrames(HAILDRIVER driver)
{
    if (!driver || !driver->wave)
        return 0;
    if (Use(driver))
        CatchUp(driver);
    return driver->waveFrames;
}

bool hostSampleLibRender(HAILDRIVER driver, int16_t* out, int frames)
{
    if (!driver || !driver->loopback || !driver->device || !out || frames <= 0)
        return false;
    alcRenderSamplesSOFT(driver->device, out, frames);
    return true;
}

const char* hostSampleLibVersion()
{
    return kVersion;
}
