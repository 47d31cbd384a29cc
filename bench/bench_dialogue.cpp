// ============================================================================
//  bench_dialogue.cpp - asking for an NPC's dialogue info, and news spread
//
//  - BM_GetInfo: 250, 500 and 1,000 infos of 10 NPCs, half of them with a
//    condition that returns 0 outright, half with one that reads OTHER and
//    answers 0 too: every query walks the whole list and calls the asked
//    NPC's conditions (a tenth of them). "per_info" should stay flat over the
//    counts; "ratio_vs_lua" is our time over Lua 5.4's for the same walk
//    (records with the NPC's id, the told flag and the condition as a
//    function; below 1 we are faster).
//  - BM_SpreadNews: one news entry spread to 50, 200 and 500 living NPCs
//    (B_ASSESSANDMEMORIZE counts its calls); "per_npc" should stay flat.
// ============================================================================
#include <benchmark/benchmark.h>

#include "oNpcTestKit.h"

#include "oInfo.h"
#include "oNews.h"
#include "zBenchLua.h"
#include "zBenchTime.h"
#include "zError.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kNpcs = 10;

// The lists' and the spread's Info lines are not timed.
struct zTQuietLog {
    int previous = zLOG::minLevel;
    zTQuietLog() { zLOG::minLevel = 2; }
    ~zTQuietLog() { zLOG::minLevel = previous; }
};

std::string InfoScripts(int count)
{
    std::string text =
        "class C_INFO { var int npc; var int nr; var func condition; var string openingText;\n"
        "  var string playerText[6]; var string answerText; };\n"
        "instance OTHER(C_NPC);\n"
        "func int C_ZERO() { return 0; };\n"
        "func int C_CHECK() { if (other.id == 999) { return 1; }; return 0; };\n"
        "instance ASKER(C_NPC) { id = 1; };\n";
    for (int i = 0; i < count; i++)
        text += "instance INFO_" + std::to_string(i) + "(C_INFO) { npc = " + std::to_string(300 + i % kNpcs) +
                "; nr = " + std::to_string(i + 1) + "; condition = " + (i % 2 ? "C_CHECK" : "C_ZERO") + "; };\n";
    return text;
}

// The same records and the same walk in Lua: the first untold record of the
// NPC whose condition returns above 0, none here.
const char kLuaInfos[] =
    "function C_ZERO(self, other) return 0 end\n"
    "function C_CHECK(self, other) if other.id == 999 then return 1 end return 0 end\n"
    "infos = {}\n"
    "function Build(count) infos = {} for i = count - 1, 0, -1 do\n"
    "  infos[#infos + 1] = { npc = 300 + i % 10, nr = i + 1, told = 0, condition = (i % 2 == 1) and C_CHECK or C_ZERO }\n"
    "end return #infos end\n"
    "local asker = { id = 1 }\n"
    "function GetInfo(id) local self = { id = id }\n"
    "  for i = 1, #infos do local info = infos[i]\n"
    "    if info.npc == id and info.told == 0 and info.condition(self, asker) > 0 then return info.nr end\n"
    "  end return 0 end\n";

zTLua& Lua()
{
    static zTLua lua(kLuaInfos);
    return lua;
}

void BM_GetInfo(benchmark::State& state)
{
    const int count = int(state.range(0));
    oCNpcTestWorld kit;
    if (!kit.Parse(InfoScripts(count))) {
        state.SkipWithError("the info scripts did not compile");
        return;
    }
    oCNpc::InstallKind();
    zTQuietLog quiet;
    oCDialogInfoList infos(&kit.parser);
    std::unique_ptr<oCNpc> asker(new oCNpc(kit.parser.GetIndex("ASKER")));
    std::vector<std::unique_ptr<oCNpc>> npcs;
    for (int i = 0; i < kNpcs; i++) {
        npcs.emplace_back(new oCNpc);
        npcs.back()->block.id = 300 + i;
    }
    auto own = [&] {
        for (auto& npc : npcs)
            benchmark::DoNotOptimize(infos.GetInfo(asker.get(), npc.get()));
    };
    for (auto _ : state)
        own();
    state.counters["per_info"] = benchmark::Counter(double(state.iterations()) * count * kNpcs,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    zTLua& lua = Lua();
    if (!lua.state || lua.Call("Build", {count}) != count) {
        state.SetLabel("no Lua 5.4 on this machine");
        return;
    }
    auto peer = [&] {
        for (int i = 0; i < kNpcs; i++)
            benchmark::DoNotOptimize(lua.Call("GetInfo", {300 + i}));
    };
    static std::map<int, zTBenchRatio> measured;
    auto known = measured.find(count);
    if (known == measured.end())
        known = measured.emplace(count, zBenchRatioInTurns(own, peer, 7, 0.05)).first;
    zBenchSetRatio(state, "ratio_vs_lua", known->second);
}
BENCHMARK(BM_GetInfo)->Arg(250)->Arg(500)->Arg(1000);

const char kNewsScripts[] =
    "instance OTHER(C_NPC);\ninstance VICTIM(C_NPC);\n"
    "var int learned;\n"
    "func void B_ASSESSANDMEMORIZE(var int id, var int spread) { learned = learned + self.id; };\n";

void BM_SpreadNews(benchmark::State& state)
{
    const int count = int(state.range(0));
    oCNpcTestWorld kit;
    if (!kit.Parse(kNewsScripts)) {
        state.SkipWithError("the news scripts did not compile");
        return;
    }
    oCNpc::InstallKind();
    zTQuietLog quiet;
    std::vector<std::unique_ptr<oCNpc>> npcs;
    for (int i = 0; i < count; i++) {
        npcs.emplace_back(new oCNpc);
        npcs.back()->block.id = 1;
        npcs.back()->block.attribute[NPC_ATR_HITPOINTS] = 1;
        npcs.back()->Enable(float(i), 0.0f, 0.0f, nullptr);
    }
    oCNewsSystem news;
    oCNews entry(3, 0, npcs[0].get(), npcs[1].get(), npcs[2].get(), 0);
    for (auto _ : state)
        news.SpreadNews(&entry);
    if (kit.GetInt("LEARNED") <= 0)
        state.SkipWithError("nobody learned the news");
    state.counters["per_npc"] = benchmark::Counter(double(state.iterations()) * count,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpreadNews)->Arg(50)->Arg(200)->Arg(500);

} // namespace
