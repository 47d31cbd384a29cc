// ============================================================================
//  bench_cutscene_library.cpp - the cutscene library and running cutscenes
//
//  Generated libraries of 1k and 10k spoken lines (a sound and an animation
//  command each). Loading: "per entry" should stay within 1.2x from 1k to
//  10k, and `ratio_to_lines` (the load over reading the same lines through
//  the bare line reader) within 3. Finding a line by name in the 10k
//  library (first, middle, last, missing) goes through the name index: under
//  1 us a lookup. DoFrame of 1,000 running library lines: flat per context.
// ============================================================================
#include "zAIManager.h"
#include "zBenchLines.h"
#include "zBenchTime.h"
#include "zCSBlock.h"
#include "zCSDataType.h"
#include "zCSPlayer.h"
#include "zCSPlayerContext.h"
#include "zConfig.h"
#include "zDisk_File.h"
#include "zFrameClock.h"
#include "zScratchRoot.h"
#include "zVob.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A spoken line that goes on: the running contexts stay running.
class zCBenchCommand : public zCCSAtomicBlock {
public:
    using zCCSAtomicBlock::zCCSAtomicBlock;
    using zCCSAtomicBlock::IsFinished;
    int             IsFinished(zCAIManager* /*manager*/) override { return 0; }
};

class zCLibraryBenchPlayer : public zCCSPlayer {
public:
    void            CreateCommand(int id, zCCSBlockBase*& block) override { block = new zCBenchCommand(id); }
    zCLibraryBenchPlayer()
    {
        for (const char* name : { "AI_POINTAT", "AI_OUTPUT", "AI_PLAYSND", "AI_PLAYANI" })
            commandNames.Append(name);
        zcsplayer = this;
    }
};

struct zCLibraryBenchRoot {
    zCScratchRoot   root{ "cs-lib-bench" };
    zCLibraryBenchRoot() { zconfig.InitDefault(root.root); }
    ~zCLibraryBenchRoot() { zconfig.Clear(); }
};

zTEXT LineName(int i) { return "DIA_LINE_" + zTEXT(i) + "_SPOKEN"; }

// Writes a library of `entries` lines as the current language's file.
void WriteLibrary(zCCSPlayer& player, int entries)
{
    player.GetFirstLibraryBlock();
    for (int i = 0; i < entries; ++i) {
        auto* line = new zCCSBlock;
        line->SetRoleName(LineName(i));
        auto* sound = new zCCSAtomicBlock(2);
        sound->AddParameter(new zCCSString("Tekst wypowiedzi numer " + zTEXT(i)));
        sound->AddParameter(new zCCSString(LineName(i) + ".WAV"));
        auto* anim = new zCCSAtomicBlock(3);
        anim->AddParameter(new zCCSString("T_DIALOGGESTURE_" + zTEXT(i % 20)));
        line->AppendChild(sound);
        line->AppendChild(anim);
        player.AddLibraryBlock(line);
    }
    player.SaveLibrary();
    player.GetLibrary().Clear();
}

void BM_CutsceneLibraryLoad(benchmark::State& state)
{
    zCLibraryBenchRoot root;
    zCLibraryBenchPlayer player;
    const int entries = int(state.range(0));
    WriteLibrary(player, entries);
    // The load is timed alone: emptying the library read before is not part
    // of reading it.
    const auto clear = [&player] { player.GetLibrary().Clear(); };
    const auto load = [&player] { benchmark::DoNotOptimize(player.GetFirstLibraryBlock()); };
    const auto readLines = [&player] { zBenchReadLines(player.GetLibraryFileName()); };
    for (auto _ : state) {
        state.PauseTiming();
        clear();
        state.ResumeTiming();
        load();
    }
    state.counters["per entry"] = benchmark::Counter(double(state.iterations()) * entries,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    zBenchSetRatio(state, "ratio_to_lines", zBenchPreparedRatioInTurns(clear, load, readLines, 5, 0.05));
}

void BM_CutsceneLibraryFind(benchmark::State& state)
{
    zCLibraryBenchRoot root;
    zCLibraryBenchPlayer player;
    const int entries = 10000;
    WriteLibrary(player, entries);
    player.GetFirstLibraryBlock();
    const std::vector<zTEXT> names = { LineName(0), LineName(entries / 2), LineName(entries - 1), "DIA_MISSING" };
    const zTEXT& name = names[size_t(state.range(0))];
    for (auto _ : state)
        benchmark::DoNotOptimize(player.FindLibraryBlock(name));
}

class zCBenchActor : public zCVob {
public:
    zCAIManager* GetAIManager() override { return &manager; }
    zCAIManager manager;
};

void BM_CutsceneContextDoFrame(benchmark::State& state)
{
    zCLibraryBenchRoot root;
    zCLibraryBenchPlayer player;
    const int contexts = int(state.range(0));
    WriteLibrary(player, contexts);
    std::vector<std::unique_ptr<zCBenchActor>> actors;
    std::vector<zCCSPlayerContext*> running;
    zframeClock.Reset();
    for (int i = 0; i < contexts; ++i) {
        actors.push_back(std::make_unique<zCBenchActor>());
        running.push_back(player.CallLibraryCutscene(i, actors.back().get()));
    }
    for (auto _ : state) {
        zframeClock.totalTimeFloat += 1.0f;
        for (zCCSPlayerContext* context : running)
            context->DoFrame();
    }
    for (zCCSPlayerContext* context : running)
        context->Release();
    zframeClock.Reset();
    state.counters["per context"] = benchmark::Counter(double(state.iterations()) * contexts,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_CutsceneLibraryLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutsceneLibraryFind)->DenseRange(0, 3)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_CutsceneContextDoFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
