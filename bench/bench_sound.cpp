// ============================================================================
//  bench_sound.cpp - the sound system's waves: caching in many files against
//  reading their bytes through the file layer alone, and decoding a long
//  ADPCM file against libsndfile's own read loop
// ============================================================================
#include "zBenchTime.h"
#include "zConfig.h"
#include "zDisk_File.h"
#include "zScratchRoot.h"
#include "zSndMSS.h"

#include "sampleLib.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A mono 16-bit wave of `frames` frames in memory.
std::vector<uint8_t> SmallWave(int frames)
{
    // The 44 header bytes come first, then two bytes per frame. The buffer starts zeroed, so the
    // samples are silence; 4000 frames make 8044 bytes.
    std::vector<uint8_t> b(44 + size_t(frames) * 2, 0);
    // Writes the low byte first whatever the host's byte order: 22050 (0x5622) is stored as 22 56
    // 00 00.
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i)); };
    memcpy(b.data(), "RIFF", 4);
    // The RIFF size leaves out its own eight-byte chunk header, so 8044 bytes in all gives 8036.
    put32(4, uint32_t(b.size() - 8));
    memcpy(b.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    // Two 16-bit fields go in one write: the format tag in the low half, the channel count in the
    // high half.
    put32(20, 1 | 1 << 16);
    put32(24, 22050);
    put32(28, 44100);
    put32(32, 2 | 16 << 16);
    memcpy(b.data() + 36, "data", 4);
    put32(40, uint32_t(frames * 2));
    return b;
}

// 60 s of stereo IMA ADPCM at 22050 Hz, written once by libsndfile.
const std::vector<uint8_t>& LongAdpcm()
{
    // The lambda runs on the first call only, so both decoding benchmarks share one set of bytes
    // and fetch it before their timed loops.
    static std::vector<uint8_t> bytes = [] {
        const std::string path = std::string(P_tmpdir) + "/skarbel-bench-adpcm.wav";
        SF_INFO info{};
        info.samplerate = 22050, info.channels = 2, info.format = SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM;
        SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
        std::vector<short> frames(size_t(22050) * 60 * 2);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = short(8000.0 * std::sin(double(i) * 0.01));
        // This call counts frames, not samples: the 2,646,000 interleaved shorts are 1,323,000
        // stereo frames.
        sf_writef_short(sf, frames.data(), sf_count_t(frames.size() / 2));
        // Closing finishes the header and flushes the data, so it has to precede reading the file
        // back.
        sf_close(sf);
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        return b;
    }();
    return bytes;
}

// Keeps a scratch folder of identical waves, W0.WAV upwards, configured for as long as the object
// lives.
class zCWaveFolder {
public:
    explicit zCWaveFolder(int count)
    {
        const std::vector<uint8_t> wave = SmallWave(4000);
        for (int i = 0; i < count; ++i)
            root.Put("W" + std::to_string(i) + ".WAV", wave);
        // The folder is the sound directory, as a configuration would make it.
        zTEXT system = root.root;
        std::replace(system.begin(), system.end(), '/', '\\');
        zconfig.InitDefault(system.ToUpper());
    }
    // The destructor body runs before members are destroyed, so the configuration is cleared while
    // the folder object still exists.
    ~zCWaveFolder() { zconfig.Clear(); }
    zCScratchRoot root{"skarbel-bench-snd"};
};

} // namespace

// The peer: the waves' bytes through the file layer alone, by path.
static void ReadThroughFileLayer(int count, std::vector<uint8_t>& buffer)
{
    for (int i = 0; i < count; ++i) {
        zFILE_FILE file("W" + zTEXT(i) + ".WAV");
        file.Open(false);
        const long size = file.Size();
        // Limited by the buffer: the 8044-byte waves fit whole in the callers' 65,536 bytes.
        file.Read(buffer.data(), std::min(size, long(buffer.size())));
        file.Close();
    }
}

// Every wave found, opened, read and described as the sound system loads it.
static void BM_SoundCacheInWaves(benchmark::State& state)
{
    const int count = int(state.range(0));
    zCWaveFolder folder(count);
    // No sound system object is built here, so the statics that wave loading works on are set up
    // by hand.
    zCSndSys_MSS::s_cache = new zCLRUCache<CWaveData>(3145728, 0);
    zCSndSys_MSS::s_searchWave = new CWaveData;
    hostSampleLibUseScript(nullptr);
    // All waves are attached before the first is released, so one pass holds all `count` of them
    // at once.
    auto cacheIn = [count] {
        std::vector<zTSfxFrame> frames(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            frames[size_t(i)].block.waveFile.Set("W" + zTEXT(i) + ".WAV");
            frames[size_t(i)].AttachWave();
        }
        for (zTSfxFrame& f : frames)
            f.ReleaseWave();
    };
    for (auto _ : state)
        cacheIn();
    // The inverted rate is time divided by files and iterations: 100 files in 10 ms come to 100
    // microseconds each.
    state.counters["per_file_us"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Against the file layer alone over the same files, in turns.
    std::vector<uint8_t> buffer(1 << 16);
    zBenchSetRatio(state, "ratio_to_file_layer",
                   zBenchRatioInTurns(cacheIn, [&] { ReadThroughFileLayer(count, buffer); }, 9, 0.05));
    zCSndSys_MSS::s_searchWave->refCtr = 0;
    delete zCSndSys_MSS::s_searchWave;
    // The statics outlive this run and the function runs once per argument, so no dangling pointer
    // may stay behind.
    zCSndSys_MSS::s_searchWave = nullptr;
    delete zCSndSys_MSS::s_cache;
    zCSndSys_MSS::s_cache = nullptr;
}
BENCHMARK(BM_SoundCacheInWaves)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

static void BM_SoundFileLayerRead(benchmark::State& state)
{
    const int count = int(state.range(0));
    zCWaveFolder folder(count);
    std::vector<uint8_t> buffer(1 << 16);
    for (auto _ : state)
        ReadThroughFileLayer(count, buffer);
    state.counters["per_file_us"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoundFileLayerRead)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A sample's file: checked, decoded and handed over (the scripted library
// opens nothing, so only the reading is measured).
static void BM_SoundDecodeAdpcmStereo60s(benchmark::State& state)
{
    const std::vector<uint8_t>& file = LongAdpcm();
    AILSCRIPT script;
    hostSampleLibUseScript(&script);
    // The rates agree: two channels of 16 bits make 4 bytes a frame, and 22050 frames make 88200
    // bytes a second.
    AILWAVEFORMAT format{1, 2, 22050, 88200, 4, 16};
    HAILDRIVER driver = nullptr;
    AIL_waveOutOpen(&driver, nullptr, 0, &format);
    HAILSAMPLE sample = AIL_allocate_sample_handle(driver);
    for (auto _ : state) {
        AIL_init_sample(sample);
        benchmark::DoNotOptimize(AIL_set_sample_file(sample, file.data(), int(file.size())));
    }
    // The script is a local, so the library shuts down and lets go of it before it leaves scope.
    AIL_shutdown();
    hostSampleLibUseScript(nullptr);
}
BENCHMARK(BM_SoundDecodeAdpcmStereo60s)->Unit(benchmark::kMillisecond);

// The peer: libsndfile's own read loop over the same bytes.
static void BM_SoundDecodeAdpcmStereo60sLibsndfile(benchmark::State& state)
{
    const std::vector<uint8_t>& file = LongAdpcm();
    // The read cursor that the callbacks below share through their user pointer.
    struct Block {
        const uint8_t* data;
        sf_count_t size, at;
    };
    SF_VIRTUAL_IO io{
        [](void* u) { return static_cast<Block*>(u)->size; },
        [](sf_count_t o, int w, void* u) {
            Block* b = static_cast<Block*>(u);
            // The last arm serves SEEK_END, where offsets count from the end: -10 in 1000 bytes
            // lands at 990.
            b->at = w == SEEK_SET ? o : w == SEEK_CUR ? b->at + o : b->size + o;
            return b->at;
        },
        [](void* out, sf_count_t n, void* u) {
            Block* b = static_cast<Block*>(u);
            // Cuts a request at the end of the data: 64 bytes asked for at 990 of 1000 yield 10,
            // and the next read yields 0.
            n = std::min(n, b->size - b->at);
            memcpy(out, b->data + b->at, size_t(n));
            b->at += n;
            return n;
        },
        [](const void*, sf_count_t, void*) { return sf_count_t(0); },
        [](void* u) { return static_cast<Block*>(u)->at; },
    };
    for (auto _ : state) {
        // A new block each pass puts the cursor back at 0; opening, allocating and closing are
        // timed along with the decoding.
        Block block{file.data(), sf_count_t(file.size()), 0};
        // libsndfile wants the format field zero when opening for reading, and fills in the frames
        // and channels that size the buffer.
        SF_INFO info{};
        SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &block);
        std::vector<short> pcm(size_t(info.frames) * size_t(info.channels));
        benchmark::DoNotOptimize(sf_readf_short(sf, pcm.data(), info.frames));
        sf_close(sf);
    }
}
BENCHMARK(BM_SoundDecodeAdpcmStereo60sLibsndfile)->Unit(benchmark::kMillisecond);
