// ============================================================================
//  bench_editors.cpp - the editors' script files and the camera-path files
//
//  BM_AppendAndReparse: an effect-script set whose instance file already
//  holds n empty instances gets one more appended (WriteFXInstance: the
//  append and a parse of the whole set). BM_PathSave and BM_PathLoad: a
//  camera path of n keys written to and read from the cutscenes directory.
//  All three should grow linearly with n (the items_per_second counter stays
//  flat). There is no peer to compare with.
// ============================================================================
#include "oCutsceneRecorder.h"
#include "oVisFX.h"
#include "oVisFXEditor.h"

#include "zObject.h"
#include "zScratchRoot.h"
#include "zWorldClasses.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Shipped(const std::string& rel)
{
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + rel, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Put(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
}

void BM_AppendAndReparse(benchmark::State& state)
{
    zCScratchRoot root("bench-editors");
    std::filesystem::create_directory("config");
    Put("visualfx.src", "VFXCLASSES.D\nconfig\\visualfxinst.d\n");
    Put("VFXCLASSES.D", Shipped("VISUALFX/VISUALFX_CLASSES.D"));
    std::string instances;
    for (int i = 0; i < state.range(0); i++)
        instances += "\nINSTANCE FX_BENCH_" + std::to_string(i) + "(CFx_Base)\n{\n};\n";
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Put("config/visualfxinst.d", instances);
        state.ResumeTiming();
        WriteFXInstance("FX_BENCH_NEW_" + std::to_string(added++));
    }
    CFXVis_Base::FreeVisualFXParser();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendAndReparse)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A path of n keys along a helix.
void MakePath(oCCutsceneRecorder& recorder, int n)
{
    for (int i = 0; i < n; i++) {
        const float a = float(i) * 0.3f;
        zQUAT q(0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f));
        recorder.AddKey(zVEC3(500.0f * std::cos(a), 10.0f * float(i), 500.0f * std::sin(a)), q);
    }
}

void BM_PathSave(benchmark::State& state)
{
    zCScratchRoot root("bench-paths");
    oCCutsceneRecorder recorder;
    MakePath(recorder, int(state.range(0)));
    for (auto _ : state)
        recorder.Save("bench.cs");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PathSave)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PathLoad(benchmark::State& state)
{
    zCScratchRoot root("bench-paths");
    {
        oCCutsceneRecorder recorder;
        MakePath(recorder, int(state.range(0)));
        recorder.Save("bench.cs");
    }
    oCCutsceneRecorder loaded;
    for (auto _ : state)
        loaded.Load("bench.cs");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PathLoad)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
