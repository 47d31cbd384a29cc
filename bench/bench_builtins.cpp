// ============================================================================
//  bench_builtins.cpp - the game's script built-ins called from scripts
//
//  - BM_Builtin/StrCmp, /IsDead, /Wait: a script calling Hlp_StrCmp,
//    Npc_IsDead or AI_Wait 1,000 times (a tail call per round, the language
//    has no loops). "ratio_vs_empty" is its time over the same script calling
//    an empty engine function of the same signature (the handler's own cost
//    beside the interpreter's; about 1.5 at most is the aim); "ratio_vs_lua"
//    is its time over Lua 5.4 calling a C function that does the same
//    (Debian's liblua5.4, loaded at run time; below 1 we are faster). The
//    waits are dropped after each run of 1,000.
//  - BM_WaitQueue: 10,000 and 100,000 AI_Wait on one NPC, each a call of a
//    script function from the engine; "per_wait" should stay flat.
// ============================================================================
#include <benchmark/benchmark.h>

#include "oNpcTestKit.h"

#include "oAI_NpcManager.h"
#include "oSessionManagers.h"
#include "oWorldClock.h"
#include "zBenchLua.h"
#include "zBenchTime.h"
#include "zError.h"
#include "zString.h"

#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int kRounds = 1000;

// Info lines are not timed.
struct zTQuietLogLevel {
    int previous = zLOG::minLevel;
    zTQuietLogLevel() { zLOG::minLevel = 2; }
    ~zTQuietLogLevel() { zLOG::minLevel = previous; }
};

const char kScripts[] =
    "func int RunStrCmp (var int n, var int acc)\n"
    "{ if (n == 0) { return acc; }; return RunStrCmp (n - 1, acc + Hlp_StrCmp (\"abc\", \"ABC\")); };\n"
    "func int RunStrCmpEmpty (var int n, var int acc)\n"
    "{ if (n == 0) { return acc; }; return RunStrCmpEmpty (n - 1, acc + E_StrCmp (\"abc\", \"ABC\")); };\n"
    "func int RunIsDead (var int n, var int acc)\n"
    "{ if (n == 0) { return acc; }; return RunIsDead (n - 1, acc + Npc_IsDead (self)); };\n"
    "func int RunIsDeadEmpty (var int n, var int acc)\n"
    "{ if (n == 0) { return acc; }; return RunIsDeadEmpty (n - 1, acc + E_IsDead (self)); };\n"
    "func int RunWait (var int n, var int acc)\n"
    "{ if (n == 0) { return acc; }; AI_Wait (self, 1.5); return RunWait (n - 1, acc + 1); };\n"
    "func int RunWaitEmpty (var int n, var int acc)\n"
    "{ if (n == 0) { return acc; }; E_Wait (self, 1.5); return RunWaitEmpty (n - 1, acc + 1); };\n"
    "func void WaitOnce () { AI_Wait (self, 1.5); };\n";

// The empty engine functions: they take what the built-in takes and give 1.
int E_StrCmp()
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    zTEXT a, b;
    parser->GetParameter(b);
    parser->GetParameter(a);
    parser->SetReturnInt(1);
    return 0;
}

int E_IsDead()
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    parser->GetInstance(-1);
    parser->SetReturnInt(0);
    return 0;
}

int E_Wait()
{
    zCScriptParser* parser = zCScriptParser::GetCurrent();
    float seconds = 0;
    parser->GetParameter(seconds);
    parser->GetInstance(zVOB_KIND_NPC);
    return 0;
}

// The Lua side: the same tail calls into C functions doing the same.
const char kLuaScripts[] =
    "function RunStrCmp(n, acc) if n == 0 then return acc end return RunStrCmp(n - 1, acc + strcmp_up('abc', 'ABC')) end\n"
    "function RunIsDead(n, acc) if n == 0 then return acc end return RunIsDead(n - 1, acc + is_dead(npc)) end\n"
    "function RunWait(n, acc) if n == 0 then return acc end ai_wait(npc, 1.5) return RunWait(n - 1, acc + 1) end\n";

zTLua* s_lua = nullptr;                                        // the C functions' library

int LuaStrCmpUp(zTLua::lua_State* L)
{
    zTEXT a = s_lua->tolstring(L, 1, nullptr), b = s_lua->tolstring(L, 2, nullptr);
    a.ToUpper();
    b.ToUpper();
    s_lua->pushinteger(L, a == b ? 1 : 0);
    return 1;
}

int LuaIsDead(zTLua::lua_State* L)
{
    auto* npc = static_cast<oCNpc*>(s_lua->touserdata(L, 1));
    s_lua->pushinteger(L, npc && npc->IsDead() ? 1 : 0);
    return 1;
}

int LuaWait(zTLua::lua_State* L)
{
    auto* npc = static_cast<oCNpc*>(s_lua->touserdata(L, 1));
    const float seconds = float(s_lua->tonumberx(L, 2, nullptr));
    if (npc)
        npc->CreateNpcManager()->QueueWait(seconds);
    return 0;
}

// A game parser with the built-ins and the empty ones, and SELF an NPC.
struct zTBuiltinsBench {
    zTBuiltinsBench()
    {
        oDefineExternals(&kit.parser, &clock);
        kit.parser.DefineExternal("E_StrCmp", &E_StrCmp, zPAR_TYPE_INT, zPAR_TYPE_STRING, zPAR_TYPE_STRING, 0);
        kit.parser.DefineExternal("E_IsDead", &E_IsDead, zPAR_TYPE_INT, zPAR_TYPE_INSTANCE, 0);
        kit.parser.DefineExternal("E_Wait", &E_Wait, zPAR_TYPE_VOID, zPAR_TYPE_INSTANCE, zPAR_TYPE_FLOAT, 0);
        ok = kit.Parse(kScripts);
        kit.parser.SetInstanceByName("SELF", &npc);
        npc.block.attribute[NPC_ATR_HITPOINTS] = 10;
    }
    int Run(const char* function, int rounds)
    {
        return *zCScriptParser::CallScriptFunction(&kit.parser, kit.parser.GetIndex(function), rounds, 0);
    }
    // The waits queued so far are let go: a new manager is made at the next.
    void DropWaits()
    {
        npc.SetOwnManager(nullptr);
    }

    oCNpcTestWorld kit;
    oCWorldClock clock;
    oCNpc npc;
    bool ok = false;
};

zTLua& Lua(oCNpc* npc)
{
    static zTLua lua(kLuaScripts);
    if (lua.HasCFunctions() && !s_lua) {
        s_lua = &lua;
        lua.pushcclosure(lua.state, &LuaStrCmpUp, 0);
        lua.setglobal(lua.state, "strcmp_up");
        lua.pushcclosure(lua.state, &LuaIsDead, 0);
        lua.setglobal(lua.state, "is_dead");
        lua.pushcclosure(lua.state, &LuaWait, 0);
        lua.setglobal(lua.state, "ai_wait");
    }
    if (s_lua) {
        lua.pushlightuserdata(lua.state, npc);
        lua.setglobal(lua.state, "npc");
    }
    return lua;
}

struct zTBuiltinCase {
    const char* name;
    const char* function;
    const char* emptyFunction;
    bool        queues;
};

void BuiltinBench(benchmark::State& state, const zTBuiltinCase& c)
{
    zTQuietLogLevel quiet;
    zTBuiltinsBench bench;
    if (!bench.ok) {
        state.SkipWithError("the bench scripts do not compile");
        return;
    }
    auto own = [&] {
        const int result = bench.Run(c.function, kRounds);
        if (c.queues)
            bench.DropWaits();
        return result;
    };
    auto empty = [&] { return bench.Run(c.emptyFunction, kRounds); };
    for (auto _ : state)
        benchmark::DoNotOptimize(own());
    state.SetItemsProcessed(state.iterations() * kRounds);

    static std::map<std::string, zTBenchRatio> vsEmpty, vsLua;
    auto known = vsEmpty.find(c.name);
    if (known == vsEmpty.end())
        known = vsEmpty.emplace(c.name, zBenchRatioInTurns(own, empty, 7, 0.05)).first;
    zBenchSetRatio(state, "ratio_vs_empty", known->second);

    zTLua& lua = Lua(&bench.npc);
    if (!lua.HasCFunctions()) {
        state.SetLabel("no Lua 5.4 on this machine");
        return;
    }
    auto peer = [&] {
        const long long result = lua.Call(c.function, { kRounds, 0 });
        if (c.queues)
            bench.DropWaits();
        return result;
    };
    if (peer() != own()) {
        state.SkipWithError("Lua computed another result than the script");
        return;
    }
    auto knownLua = vsLua.find(c.name);
    if (knownLua == vsLua.end())
        knownLua = vsLua.emplace(c.name, zBenchRatioInTurns(own, peer, 7, 0.05)).first;
    zBenchSetRatio(state, "ratio_vs_lua", knownLua->second);
}

void BM_Builtin_StrCmp(benchmark::State& state) { BuiltinBench(state, { "StrCmp", "RunStrCmp", "RunStrCmpEmpty", false }); }
void BM_Builtin_IsDead(benchmark::State& state) { BuiltinBench(state, { "IsDead", "RunIsDead", "RunIsDeadEmpty", false }); }
void BM_Builtin_Wait(benchmark::State& state) { BuiltinBench(state, { "Wait", "RunWait", "RunWaitEmpty", true }); }
BENCHMARK(BM_Builtin_StrCmp);
BENCHMARK(BM_Builtin_IsDead);
BENCHMARK(BM_Builtin_Wait);

void BM_WaitQueue(benchmark::State& state)
{
    zTQuietLogLevel quiet;
    zTBuiltinsBench bench;
    const int waits = int(state.range(0));
    const int index = bench.kit.parser.GetIndex("WaitOnce");
    for (auto _ : state) {
        for (int i = 0; i < waits; i++)
            zCScriptParser::CallScriptFunction(&bench.kit.parser, index);
        state.PauseTiming();
        if (bench.npc.npcManager->GetNumCommands() != waits)
            state.SkipWithError("a wait was not queued");
        bench.DropWaits();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * waits);
    state.counters["per_wait"] = benchmark::Counter(double(state.iterations()) * waits,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WaitQueue)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
