// ============================================================================
//  bench_cutscene_text.cpp - cutscene trees read from and written to text
//
//  Generated trees of 1k, 10k and 100k commands: scenes of ten commands (a
//  role, every other one positioned), each command with a text, an integer
//  and a float parameter, the scenes in groups of ten below one top block.
//  "per block" is the time per command; reading should stay within 1.2x of
//  it from 1k to 100k. No other reader knows this format, so the reading
//  benchmark times the bare line reader over the same file beside it and
//  shows ours divided by it as `ratio_to_lines`.
// ============================================================================
#include "zBenchLines.h"
#include "zBenchTime.h"
#include "zCSBlock.h"
#include "zCSDataType.h"
#include "zCSPlayer.h"
#include "zDisk_File.h"
#include "zScratchRoot.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class zCBenchPlayer : public zCCSPlayer {
public:
    zCBenchPlayer()
    {
        for (const char* name : { "AI_PLAYANI", "AI_GOTO", "AI_WAIT" })
            commandNames.Append(name);
        zcsplayer = this;
    }
    ~zCBenchPlayer() override { zcsplayer = nullptr; }
};

std::unique_ptr<zCCSBlock> MakeTree(int commands)
{
    auto top = std::make_unique<zCCSBlock>();
    zCCSBlock* group = nullptr;
    zCCSBlock* scene = nullptr;
    for (int i = 0; i < commands; ++i) {
        if (i % 100 == 0) {
            group = new zCCSBlock;
            top->AppendChild(group);
        }
        if (i % 10 == 0) {
            scene = new zCCSBlock;
            scene->SetRoleName(i % 20 ? "ANTON" : "HERO");
            group->AppendChild(scene, float(i / 10 % 10) * 0.5f);
        }
        auto* command = new zCCSAtomicBlock(i % 3);
        command->AddParameter(new zCCSString("WP_INTRO_" + zTEXT(i)));
        command->AddParameter(new zCCSInteger(i));
        command->AddParameter(new zCCSFloat(float(i) * 0.25f));
        scene->AppendChild(command, i % 2 ? 0.5f : 0.0f);
    }
    return top;
}

void WriteTree(zCCSBlock& tree, const char* name)
{
    zFILE_FILE file;
    file.Create(zTEXT(name));
    tree.WriteText(file);
    file.Close();
}

void BM_CutsceneWrite(benchmark::State& state)
{
    zCScratchRoot root("cs-bench");
    zCBenchPlayer player;
    const int commands = int(state.range(0));
    auto tree = MakeTree(commands);
    for (auto _ : state)
        WriteTree(*tree, "TREE.CS");
    state.counters["per block"] = benchmark::Counter(double(state.iterations()) * commands,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CutsceneRead(benchmark::State& state)
{
    zCScratchRoot root("cs-bench");
    zCBenchPlayer player;
    const int commands = int(state.range(0));
    WriteTree(*MakeTree(commands), "TREE.CS");
    const auto readTree = [] {
        zFILE_FILE file;
        file.Open(zTEXT("TREE.CS"));
        zCCSBlock tree;
        tree.ReadText(file);
        benchmark::DoNotOptimize(tree.GetNumChildren());
    };
    const auto readLines = [] { zBenchReadLines(zTEXT("TREE.CS")); };
    for (auto _ : state)
        readTree();
    state.counters["per block"] = benchmark::Counter(double(state.iterations()) * commands,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    zBenchSetRatio(state, "ratio_to_lines", zBenchRatioInTurns(readTree, readLines, 5, 0.05));
}

} // namespace

BENCHMARK(BM_CutsceneWrite)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutsceneRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
