// ============================================================================
//  bench_anictrl_table.cpp - building a character's animation table
//
//  BuildAniTable composes and looks up about 1,070 names in the model's
//  sorted animation list. On models of 300, 1,100 and 5,000 animations (the
//  table's own names plus others) the time per lookup should grow like
//  log N. The same lookups with the names made beforehand show what the
//  composing costs: compose_ratio (table build over prepared lookups) should
//  stay within 2x. Binding 10, 100 and 1,000 characters to one model: the
//  time per character (items_per_second) should stay flat.
//  No peer: the table is the engine's own.
// ============================================================================
#include "oAniCtrl_Human.h"
#include "zModel.h"
#include "zSimAniTable.h"
#include "zSimNpc.h"

#include "zBenchTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A guild-3 character with the one-handed talents.
struct oCBenchNpc : zCSimNpc {
    oCBenchNpc()
    {
        guild = trueGuild = 3;
        fightTalents = 0x38;
    }
};

std::vector<zTEXT>* s_names = nullptr;
void Record(int, int, const zTEXT& name, zCModelAniInst*) { s_names->push_back(name); }

// Every name one build looks up, in lookup order.
const std::vector<zTEXT>& TableNames()
{
    static std::vector<zTEXT> names;
    if (names.empty()) {
        const std::unique_ptr<zCModel> model(zSimMakeAniModel({ "S_RUN" }));
        oCBenchNpc npc;
        npc.model = model.get();
        oCAniCtrl_Human ctrl;
        s_names = &names;
        oCAniCtrl_Human::lookupHook = Record;
        ctrl.SetVob(&npc);
        oCAniCtrl_Human::lookupHook = nullptr;
    }
    return names;
}

// A model of `count` animations: the table's names first, then others.
std::unique_ptr<zCModel> MakeModel(int count)
{
    std::vector<std::string> names;
    for (const zTEXT& name : TableNames())
        if (int(names.size()) < count && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    for (int i = 0; int(names.size()) < count; i++)
        names.push_back("T_EXTRA" + std::to_string(i) + "_2_S");
    return std::unique_ptr<zCModel>(zSimMakeAniModel(names));
}

void BM_AniCtrlBuildTable(benchmark::State& state)
{
    const std::unique_ptr<zCModel> model = MakeModel(int(state.range(0)));
    oCBenchNpc npc;
    npc.model = model.get();
    oCAniCtrl_Human ctrl;
    ctrl.SetVob(&npc);
    for (auto _ : state) {
        ctrl.BuildAniTable();
        benchmark::ClobberMemory();
    }
    const double lookups = double(TableNames().size());
    state.counters["lookups"] = lookups;
    state.counters["ns_per_lookup"] = benchmark::Counter(
        lookups * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The same lookups with the names made beforehand.
    const std::vector<zTEXT>& names = TableNames();
    zBenchSetRatio(state, "compose_ratio", zBenchRatioInTurns(
        [&] { ctrl.BuildAniTable(); },
        [&] {
            for (const zTEXT& name : names)
                benchmark::DoNotOptimize(model->GetAniInst(name));
        }));
}
BENCHMARK(BM_AniCtrlBuildTable)->Arg(300)->Arg(1100)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_AniCtrlBindCharacters(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::unique_ptr<zCModel> model = MakeModel(1100);
    std::vector<std::unique_ptr<oCBenchNpc>> npcs;
    std::vector<std::unique_ptr<oCAniCtrl_Human>> ctrls;
    for (int i = 0; i < count; i++) {
        npcs.push_back(std::make_unique<oCBenchNpc>());
        npcs.back()->model = model.get();
        ctrls.push_back(std::make_unique<oCAniCtrl_Human>());
    }
    for (auto _ : state) {
        for (int i = 0; i < count; i++)
            ctrls[size_t(i)]->SetVob(npcs[size_t(i)].get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_AniCtrlBindCharacters)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
