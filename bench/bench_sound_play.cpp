// ============================================================================
//  bench_sound_play.cpp - the sound system at play: the upkeep over many
//  silent sounds, the world's sound pass over many sound vobs against the
//  same updates made straight on OpenAL Soft, removing a frame's sounds, and
//  choosing a hit sound among many names against a hash lookup
//
//  The sample library plays on OpenAL Soft's null output (no display).
// ============================================================================
#include "zBenchTime.h"
#include "zConfig.h"
#include "zFrameClock.h"
#include "zScratchRoot.h"
#include "zSndMSS.h"
#include "zSoundMan.h"
#include "zVob.h"
#include "zWorld.h"

#include "sampleLib.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const char kClasses[] =
    "class C_SFX { var string waveFile; var int pitchShift; var int pitchSpread; var int volume;\n"
    "  var int looped; var float reverbAmount; var string extraName; };\n"
    "class C_SNDSYS_CFG { var float masterVolume; var int bitsPerSample; var int outputRate; var int stereoOutput;\n"
    "  var int maxSamples; var int mssPreference40; var float reverbReflectTime; var float reverbDecayTime; };\n"
    "instance LOOP (C_SFX) { waveFile = \"LOOP.WAV\"; looped = 1; };\n";

// A mono 16-bit tone of a tenth of a second.
std::vector<uint8_t> ToneWave()
{
    const int frames = 2205;
    std::vector<uint8_t> b(44 + size_t(frames) * 2, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i)); };
    memcpy(b.data(), "RIFF", 4);
    put32(4, uint32_t(b.size() - 8));
    memcpy(b.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put32(20, 1 | 1 << 16);
    put32(24, 22050);
    put32(28, 44100);
    put32(32, 2 | 16 << 16);
    memcpy(b.data() + 36, "data", 4);
    put32(40, uint32_t(frames * 2));
    for (int i = 0; i < frames; ++i) {
        const int16_t v = int16_t(8000.0 * std::sin(i * 0.1));
        b[44 + size_t(i) * 2] = uint8_t(v), b[45 + size_t(i) * 2] = uint8_t(uint16_t(v) >> 8);
    }
    return b;
}

// The sound system on a scratch folder with extra script text, on the null output.
class zCBenchSound {
public:
    explicit zCBenchSound(const std::string& script = "")
    {
        root.Put("sfx.src", Bytes("SFX.D\n"));
        root.Put("SFX.D", Bytes(std::string(kClasses) + script));
        root.Put("LOOP.WAV", ToneWave());
        root.Put("DEFAULT.WAV", ToneWave());
        hostSampleLibUseScript(nullptr);
        sys = std::make_unique<zCSndSys_MSS>();
        zsound = sys.get();
        loop = sys->LoadSoundFXByIdentifier("LOOP");
        zframeClock.frameTime = 0;
    }
    ~zCBenchSound()
    {
        loop->Release();
        zsound = nullptr;
        sys.reset();
    }
    static std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

    zCScratchRoot root{"skarbel-bench-play"};
    std::unique_ptr<zCSndSys_MSS> sys;
    zCSoundFX* loop = nullptr;
};

zCVob* At(const zVEC3& p)
{
    zCVob* vob = new zCVob;
    vob->trafoOSToWS.SetTranslation(p);
    return vob;
}

} // namespace

// The upkeep with 16 sounds playing and the rest silent (their samples taken).
static void BM_SoundUpkeep(benchmark::State& state)
{
    const int silent = int(state.range(0));
    zCBenchSound bench;
    for (int i = 0; i < silent + 16; ++i)
        bench.sys->PlaySound(bench.loop, 0);
    for (auto _ : state)
        bench.sys->DoSoundUpdate();
    state.counters["per_record_ns"] = benchmark::Counter(double(silent + 16) * 1e-9,
                                                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoundUpkeep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The world's sound pass: every sound vob in the camera's leaf updates its
// sound, then the upkeep. Sixteen stand near the listener, the rest beyond
// their radius (stopped, their samples taken after the timeout).
static void BM_SoundWorldPass(benchmark::State& state)
{
    const int count = int(state.range(0));
    zCBenchSound bench;
    std::unique_ptr<zCVob> listener(At(zVEC3(0, 0, 0)));
    bench.sys->SetListener(listener.get());
    std::vector<std::unique_ptr<zCVob>> vobs;
    std::vector<zTSoundHandle> handles;
    for (int i = 0; i < count; ++i) {
        const float d = i < 16 ? 100.0f + float(i) * 10.0f : 5000.0f + float(i);
        vobs.emplace_back(At(zVEC3(d * std::cos(float(i)), 0, d * std::sin(float(i)))));
        handles.push_back(bench.sys->PlaySound3D(bench.loop, vobs.back().get(), 0, 1500.0f, -1));
    }
    zframeClock.frameTime = 100;
    for (int i = 0; i < 40; ++i) {                              // the far ones stopped and released
        for (zTSoundHandle& h : handles)
            bench.sys->UpdateSound3D(h);
        bench.sys->DoSoundUpdate();
    }
    zframeClock.frameTime = 20;
    for (auto _ : state) {
        for (zTSoundHandle& h : handles)
            bench.sys->UpdateSound3D(h);
        bench.sys->DoSoundUpdate();
    }
    state.counters["per_vob_ns"] = benchmark::Counter(double(count) * 1e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoundWorldPass)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The library's share of a pass: the calls one update of the 16 audible
// sounds makes (rate, pan, reverb, file, loop count, volume), then the status
// of each in the upkeep.
static void BM_SoundPassLibraryCalls(benchmark::State& state)
{
    zCBenchSound bench;
    const CWaveData* wave = static_cast<zCSndFX_MSS*>(bench.loop)->channels[0]->frames[0]->wave;
    std::vector<HAILSAMPLE> samples;
    for (int i = 0; i < 16; ++i) {
        HAILSAMPLE s = AIL_allocate_sample_handle(zCSndSys_MSS::s_driver);
        AIL_init_sample(s);
        AIL_set_sample_file(s, wave->data, wave->size);
        AIL_set_sample_loop_count(s, 0);
        AIL_start_sample(s);
        samples.push_back(s);
    }
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (int i = 0; i < 16; ++i) {
            HAILSAMPLE s = samples[size_t(i)];
            AIL_set_sample_playback_rate(s, 22050 + (step + i) % 7);
            AIL_set_sample_pan(s, (step + i) % 128);
            AIL_set_sample_reverb(s, 0.5f, 1.0f, 2.0f);
            AIL_set_sample_file(s, wave->data, wave->size);
            AIL_set_sample_loop_count(s, 0);
            AIL_set_sample_volume(s, (step * 3 + i) % 128);
        }
        for (HAILSAMPLE s : samples)
            benchmark::DoNotOptimize(AIL_sample_status(s));
    }
    for (HAILSAMPLE s : samples)
        AIL_release_sample_handle(s);
}
BENCHMARK(BM_SoundPassLibraryCalls)->Unit(benchmark::kMicrosecond);

// The peer: the same 16 updates made straight on OpenAL Soft's sources
// (pitch, position for the pan, gain), and their states read.
static void BM_SoundPassOpenAL(benchmark::State& state)
{
    zCBenchSound bench;                                         // the same device and context, current
    ALuint sources[16];
    alGenSources(16, sources);
    ALuint buffer;
    alGenBuffers(1, &buffer);
    std::vector<int16_t> pcm(2205, 1000);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * 2), 22050);
    for (ALuint s : sources) {
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(s, AL_BUFFER, ALint(buffer));
        alSourcei(s, AL_LOOPING, AL_TRUE);
        alSourcePlay(s);
    }
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (int i = 0; i < 16; ++i) {
            alSourcef(sources[i], AL_PITCH, float(22050 + (step + i) % 7) / 22050.0f);
            const float x = float((step + i) % 128 - 64) / 63.0f;
            alSource3f(sources[i], AL_POSITION, x, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - x * x)));
            alSourcef(sources[i], AL_GAIN, float((step * 3 + i) % 128) / 127.0f);
        }
        for (ALuint s : sources) {
            ALint st = 0;
            alGetSourcei(s, AL_SOURCE_STATE, &st);
            benchmark::DoNotOptimize(st);
        }
    }
    alDeleteSources(16, sources);
    alDeleteBuffers(1, &buffer);
}
BENCHMARK(BM_SoundPassOpenAL)->Unit(benchmark::kMicrosecond);

// Every sound of one frame removed from a table of 1,000 (every other one).
static void BM_SoundRemoveSoundsOfFrame(benchmark::State& state)
{
    const int count = int(state.range(0));
    zCBenchSound bench;
    zTSfxFrame other;
    zTSfxFrame* frame = static_cast<zCSndFX_MSS*>(bench.loop)->channels[0]->frames[0];
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < count; ++i) {
            auto* s = new zTPlayingSound;
            s->handle = zCSndSys_MSS::NewSoundHandle();
            s->frame = i % 2 ? frame : &other;
            zCSndSys_MSS::s_playing.Append(s);
        }
        state.ResumeTiming();
        zCSndSys_MSS::RemoveSoundsOfFrame(frame);
        state.PauseTiming();
        zCSndSys_MSS::RemoveSoundsOfFrame(&other);
        state.ResumeTiming();
    }
    state.counters["per_record_ns"] = benchmark::Counter(double(count) * 1e-9,
                                                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoundRemoveSoundsOfFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A hit's choice among 2,000 material-pair names of one slot: the pair name
// built and found, the loaded sound handed out.
static std::string PairScript(int count)
{
    std::string text = "const string CS_IH = \"";
    std::string codes;
    for (int i = 0; i < 45; ++i)
        codes += std::string(1, char('A' + i / 26)) + char('A' + i % 26) + (i < 44 ? "_" : "");
    text += codes + "\";\nconst string CS_HI = \"" + codes + "\";\n";
    for (int i = 0; i < count; ++i) {
        const int a = i / 45, b = i % 45;
        const std::string pair = std::string(1, char('A' + a / 26)) + char('A' + a % 26) + "_" + char('A' + b / 26) + char('A' + b % 26);
        text += "instance CS_IHI_" + pair + " (C_SFX) { waveFile = \"LOOP.WAV\"; };\n";
    }
    return text + "instance CS_IHI (C_SFX) { waveFile = \"LOOP.WAV\"; };\n";
}

// The peer: the same pair names built and found in a hash map.
class zCHitChoiceHashMap {
public:
    zCHitChoiceHashMap()
    {
        for (int i = 0; i < 45; ++i)
            codes.push_back(std::string(1, char('A' + i / 26)) + char('A' + i % 26));
        for (int i = 0; i < 2000; ++i)
            pairs[codes[size_t(i / 45)] + "_" + codes[size_t(i % 45)]] = i;
    }
    void Choose(int m)
    {
        const std::string pair = codes[size_t(m / 45)] + "_" + codes[size_t(m % 45)];
        auto it = pairs.find(pair);
        benchmark::DoNotOptimize(it);
    }
    std::vector<std::string> codes;
    std::unordered_map<std::string, int> pairs;
};

static void BM_SoundHitChoice(benchmark::State& state)
{
    zCBenchSound bench(PairScript(2000));
    zCSoundManager man;
    man.Init();
    zCSoundFX* sfx = nullptr;
    zCPFXEmitter* emitter = nullptr;
    for (int p = 0; p < man.slots[4].pairSounds.GetNumInArray(); ++p)   // every sound loaded once, as in play
        man.slots[4].pairSounds[p]->LoadWithPrefix("CS_IHI_", sfx, emitter);
    auto choose = [&](int m) {
        const zTEXT pair = man.GetMaterialCode("IH", m / 45) + "_" + man.GetMaterialCode("HI", m % 45);
        if (zTScriptSound* entry = man.FindPairSound(4, pair))
            entry->LoadWithPrefix("CS_IHI_", sfx, emitter);
        benchmark::DoNotOptimize(sfx);
    };
    int i = 0;
    for (auto _ : state)
        choose(i++ % 2000);
    // Against the hash map in turns, over every pair.
    zCHitChoiceHashMap peer;
    auto all = [](auto&& one) {
        return [one] {
            for (int k = 0; k < 2000; ++k)
                one(k);
        };
    };
    zBenchSetRatio(state, "ratio_to_hash", zBenchRatioInTurns(all(choose), all([&peer](int m) { peer.Choose(m); }), 15, 0.02));
}
BENCHMARK(BM_SoundHitChoice);

static void BM_SoundHitChoiceHashMap(benchmark::State& state)
{
    zCHitChoiceHashMap peer;
    int i = 0;
    for (auto _ : state)
        peer.Choose(i++ % 2000);
}
BENCHMARK(BM_SoundHitChoiceHashMap);
