// ============================================================================
//  bench_music.cpp - the music library stand-in: a minute of music rendered
//  headless, and the MIDI reader across file sizes
//
//  The minute is a theme of chords, bass, melody and drums at 120 beats a
//  minute, rendered through the performance (its sequencer feeding
//  FluidSynth with the General MIDI SoundFont) in blocks of 1024 frames.
//  ratio_vs_fluidsynth compares with FluidSynth's own player rendering the
//  same file with the same SoundFont into a WAV file (`fluidsynth -ni -F`),
//  when it is installed: its time for a file of one note is taken off, so
//  that both sides count the rendering alone, not the SoundFont's load.
//  The reader's items are file bytes: bytes per second flat across sizes
//  shows the load is linear in the file's size.
// ============================================================================
#include "zBenchTime.h"

#include "dmHost.h"
#include "dmMidiBuilder.h"
#include "dmSegment.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kMinuteFrames = 60 * hostDMusicRate;

// `beats` beats at 120 a minute: four parts on their band's programs.
std::vector<uint8_t> Theme(int beats)
{
    dmMidiBuilder midi(480);
    auto& chords = midi.Track("chords").Program(0, 48).Control(0, 0, 7, 90);
    auto& bass = midi.Track("bass").Program(1, 32).Control(0, 1, 7, 100);
    auto& lead = midi.Track("melody").Program(2, 73).Control(0, 2, 7, 100);
    auto& drums = midi.Track("drums");
    const int degrees[4] = {0, 7, 9, 5};
    for (int b = 0; b < beats; ++b) {
        const uint32_t at = uint32_t(b * 480);
        const int root = 48 + degrees[(b / 4) % 4];
        if (b % 4 == 0)
            for (int step : {0, 4, 7})
                chords.Note(at, 1900, 0, root + 12 + step, 70);
        bass.Note(at, 440, 1, root - 12, 90);
        lead.Note(at, 220, 2, root + 24 + (b * 5) % 12, 90).Note(at + 240, 220, 2, root + 24 + (b * 7) % 12, 80);
        drums.Note(at, 100, 9, b % 2 ? 38 : 36, 100).Note(at + 240, 60, 9, 42, 60);
    }
    return midi.Bytes();
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The library's objects in pulled mode, one theme loaded and downloaded.
struct zTBenchPerformance {
    IDirectMusicPerformance* performance = nullptr;
    IDirectMusicLoader* loader = nullptr;
    IDirectMusicSegment* segment = nullptr;

    zTBenchPerformance(const std::string& dir, const std::string& file)
    {
        hostDMusicUsePull(true);
        CoInitialize(nullptr);
        CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicPerformance,
                         reinterpret_cast<void**>(&performance));
        CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader,
                         reinterpret_cast<void**>(&loader));
        IDirectMusic* music = nullptr;
        performance->Init(&music, nullptr, nullptr);
        DMPORTPARAMS params = {sizeof(DMPORTPARAMS), DMPORT_CHANNELGROUPS, 0, 1, 0, 0, 0, 0};
        IDirectMusicPort* port = nullptr;
        music->CreatePort(CLSID_DirectMusicSynth, &params, &port, nullptr);
        music->Activate(TRUE);
        performance->AddPort(port);
        port->Release();
        music->Release();
        const std::u16string wideDir(dir.begin(), dir.end());
        loader->SetSearchDirectory(GUID_DirectMusicAllTypes, wideDir.c_str(), FALSE);
        DMOBJDESC desc = {};
        desc.size = sizeof(desc);
        desc.validData = DMDESC_CLASS | DMDESC_FILENAME;
        desc.classId = CLSID_DirectMusicSegment;
        std::copy(file.begin(), file.end(), desc.fileName);
        loader->GetObject(&desc, IID_IDirectMusicSegment, reinterpret_cast<void**>(&segment));
        if (!segment)
            return;
        IDirectMusicStyle* style = nullptr;
        segment->GetParam(GUID_IDirectMusicStyle, 0xFFFFFFFF, 0, 0, nullptr, &style);
        IDirectMusicBand* band = nullptr;
        style->GetDefaultBand(&band);
        band->Download(performance);
        band->Release();
        style->Release();
    }
    ~zTBenchPerformance()
    {
        if (segment)
            segment->Release();
        loader->Release();
        performance->CloseDown();
        performance->Release();
        CoUninitialize();
        hostDMusicUsePull(false);
    }
};

double SecondsOf(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MusicRenderMinuteHeadless(benchmark::State& state)
{
    char tmpl[] = "/tmp/skarbel-bench-music-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    Write(dir + "/MINUTE.MID", Theme(120));
    Write(dir + "/NOTE.MID", Theme(1));
    {
        zTBenchPerformance bench(dir, "MINUTE.MID");
        if (!bench.segment) {
            std::filesystem::remove_all(dir);
            return state.SkipWithError("the theme did not load");
        }
        std::vector<int16_t> block(2 * 1024);
        hostDMusicRender(block.data(), 1024);                   // the SoundFont is loaded here, untimed
        auto own = [&] {
            bench.performance->Stop(nullptr, nullptr, 0, 0);
            bench.performance->PlaySegment(bench.segment, DMPLAY_IMMEDIATE, 0, nullptr);
            for (int done = 0; done < kMinuteFrames; done += 1024)
                hostDMusicRender(block.data(), 1024);
        };
        for (auto _ : state)
            own();
        state.SetItemsProcessed(state.iterations() * int64_t(kMinuteFrames));

        if (std::system("command -v fluidsynth >/dev/null 2>&1") == 0) {
            const std::string font = getenv("SKARBEL_SOUNDFONT") ? getenv("SKARBEL_SOUNDFONT")
                                                                 : "/usr/share/sounds/sf2/FluidR3_GM.sf2";
            const auto peer = [&](const char* file) {
                return SecondsOf("fluidsynth -ni -q -r 44100 -o synth.dynamic-sample-loading=1 -F '" + dir +
                                 "/out.wav' '" + font + "' '" + dir + "/" + file + "' >/dev/null 2>&1");
            };
            std::vector<double> ratios;
            for (int round = 0; round < 3; ++round) {
                const double rendering = peer("MINUTE.MID") - peer("NOTE.MID");
                if (rendering <= 0)
                    break;
                ratios.push_back(zBenchSecondsPerCall(own, 0.0) / rendering);
            }
            if (!ratios.empty())
                state.counters["ratio_vs_fluidsynth"] = zBenchMedian(ratios);
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_MusicRenderMinuteHeadless)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MusicSegmentLoad(benchmark::State& state)
{
    const std::vector<uint8_t> file = Theme(int(state.range(0)));
    dmSegmentData segment;
    std::string error;
    for (auto _ : state) {
        const bool taken = dmReadSegment(file.data(), file.size(), "BENCH", segment, error);
        benchmark::DoNotOptimize(taken);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(file.size()));
    state.SetComplexityN(int64_t(file.size()));
}
BENCHMARK(BM_MusicSegmentLoad)->Arg(64)->Arg(512)->Arg(4096)->Arg(32768)->Complexity(benchmark::oN);

} // namespace
