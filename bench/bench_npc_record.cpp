// ============================================================================
//  bench_npc_record.cpp - binding NPCs to their script instance, and their
//  body slots following the model
//
//  - BM_NpcBindScriptInstance: 10, 100 and 1,000 NPCs bound to an instance
//    of the engine's C_NPC class (a prototype, names, attributes, talents,
//    the waypoint, a daily routine) and given their human AI and command
//    manager; "per_npc" (of the binding's time alone) should stay flat
//    over the counts. "initialiser_share": the instance's initialiser and
//    routine over the binding (the rest is the block's blanking, the human
//    AI, the manager and the log lines). Each few NPCs are timed by the
//    thread's CPU clock and by the wall clock, and the smaller reading
//    counts (see TimeOnFreshNpcs). Binding runs the initialiser on a
//    block it has just blanked, which brought the block's lines in: so the
//    initialiser is timed the same way, right after a blanking, on as many
//    fresh NPCs, less the blanking timed alone on as many again. (Run on
//    the block as the constructor left it, the initialiser also paid for
//    fetching the block, which binding pays in its blanking.)
//    The NPCs are made ten at a time, each ten bound right after, as a game
//    binds a character it has just made.
//  - BM_NpcUpdateSlotVobs: 10, 100 and 1,000 NPCs on a model with nine
//    world vobs in their slots (one pair linked), each following its nodes
//    once. The world has no level, so every vob is in its one BSP leaf, whose
//    grid keeps each move's refiling short. The NPCs stand on a square, 50
//    apart, as characters stand about a level: on one line the grid (at most
//    256 cells an axis) would put ever more vobs into each cell. The models
//    share one prototype, as the models made from one file do in a game.
//    A vob put in a slot is filed where it stands, at the world's origin:
//    each NPC's held vobs follow its nodes once when it is set up, as the
//    game's next frame has them do, so the timing starts from vobs filed
//    by their NPCs, not from thousands in the origin's cell.
//    "per_npc" should stay flat.
//  NPCs are made and destroyed outside the timing. No peer.
// ============================================================================
#include <benchmark/benchmark.h>

#include "oNpcTestKit.h"

#include "zModelTestKit.h"
#include "zModelVisuals.h"

#include "zBenchTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

const char kBenchScripts[] =
    "var int routines;\n"
    "func void RTN_BENCH() { routines = routines + 1; };\n"
    "prototype BENCH_BASE(C_NPC) { level = 3; attribute[0] = 40; attribute[1] = 40; attribute[6] = 10;\n"
    "  attribute[7] = 12; senses = 7; sensesRange = 2000; fightTactic = 2; voice = 4; };\n"
    "instance BENCH_NPC(BENCH_BASE) { id = 77; name[0] = \"Bencher\"; name[1] = \"the Second\"; guild = 3;\n"
    "  talents = 9; fightTalents = 4; aivar[3] = 5; aivar[7] = 8; mission[0] = 0; attribute[10] = 6;\n"
    "  scriptWp = \"WP_BENCH\"; dailyRoutine = RTN_BENCH; };\n";

struct zTNpcBench {
    oCNpcTestWorld kit;
    int instance = -1;

    zTNpcBench()
    {
        if (kit.Parse(kBenchScripts))
            instance = kit.parser.GetIndex("BENCH_NPC");
        oCNpc::InstallKind();
        zInstallModelVisuals();
    }
};

void SetPerNpc(benchmark::State& state, int count)
{
    state.counters["per_npc"] = benchmark::Counter(double(state.iterations()) * count,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The kit sets the game's parser and world while a benchmark runs, and puts
// back what was there after it.
bool Ready(benchmark::State& state, const zTNpcBench& bench)
{
    if (bench.instance >= 0)
        return true;
    state.SkipWithError("the bench scripts do not compile");
    return false;
}

// What a pair of readings of `read` adds to each timed stretch: the median
// of many back-to-back pairs, taken once per clock.
template <class R>
double PairCost(R read)
{
    std::vector<double> pairs;
    for (int i = 0; i < 201; i++) {
        const double start = read();
        pairs.push_back(read() - start);
    }
    return zBenchMedian(pairs);
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ClockCost()
{
    static const double cost = PairCost(zBenchThreadCpuSeconds);
    return cost;
}

double WallClockCost()
{
    static const double cost = PairCost(WallSeconds);
    return cost;
}

// A game binds each character right after making it (a world's vob read,
// a script's insert): the NPCs are made a few at a time, outside the
// timing, each few bound while they are fresh; all stay until the count is
// reached, as characters stay in a world.
constexpr size_t kNpcsMadeTogether = 10;

// The seconds of `work` over fresh NPCs made (and destroyed) outside the
// timing. Each few are timed by two clocks, each less what its own readings
// cost, and the smaller reading counts. The thread's CPU clock leaves out
// the time the thread was not running, but it is read by a system call: the
// reading after the work costs more than back-to-back readings do (the
// kernel's code and data are fetched again after the work put them out of
// the cache), so it adds about a tenth to a few microseconds' work.
// The wall clock is read in user space at a steady cost, but counts
// whatever ran in the thread's place: in a stretch this short that is
// seldom, and then the CPU clock's reading is the smaller.
template <class F>
double TimeOnFreshNpcs(std::vector<oCNpc*>& npcs, F work)
{
    double spent = 0;
    for (size_t first = 0; first < npcs.size(); first += kNpcsMadeTogether) {
        const size_t end = std::min(npcs.size(), first + kNpcsMadeTogether);
        for (size_t i = first; i < end; i++)
            npcs[i] = new oCNpc;
        const double cpuStart = zBenchThreadCpuSeconds();
        const double wallStart = WallSeconds();
        for (size_t i = first; i < end; i++)
            work(npcs[i]);
        const double wall = WallSeconds() - wallStart - WallClockCost();
        const double cpu = zBenchThreadCpuSeconds() - cpuStart - ClockCost() - 2 * WallClockCost();
        spent += std::max(0.0, std::min(wall, cpu));
    }
    for (oCNpc* npc : npcs)
        delete npc;
    return spent;
}

// Each iteration binds `count` fresh NPCs (timed: the iteration's time),
// then blanks the blocks of as many fresh ones and runs the instance's
// initialiser and routine on each right after, as binding does, and blanks
// as many again alone: "initialiser_share" is the second time less the
// third over the first, all timed alike and from the same state.
void BM_NpcBindScriptInstance(benchmark::State& state)
{
    zTNpcBench ready;
    zTNpcBench* bench = &ready;
    if (!Ready(state, ready))
        return;
    const int count = int(state.range(0));
    std::vector<oCNpc*> npcs(size_t(count), nullptr);
    double bound = 0, initialised = 0;
    for (auto _ : state) {
        const double binding = TimeOnFreshNpcs(npcs, [&](oCNpc* npc) { npc->BindScriptInstance(bench->instance, 0); });
        state.SetIterationTime(binding);
        bound += binding;
        initialised += TimeOnFreshNpcs(npcs, [&](oCNpc* npc) {
            npc->block.Blank();
            bench->kit.parser.CreateInstance(bench->instance, npc);
            zCScriptParser::CallScriptFunction(&bench->kit.parser, npc->block.dailyRoutine);
        });
        initialised -= TimeOnFreshNpcs(npcs, [&](oCNpc* npc) { npc->block.Blank(); });
    }
    SetPerNpc(state, count);
    state.counters["initialiser_share"] = bound > 0 ? std::max(0.0, initialised) / bound : 0.0;
    state.counters["clock_ns"] = ClockCost() * 1e9;
    state.counters["wall_clock_ns"] = WallClockCost() * 1e9;
}
BENCHMARK(BM_NpcBindScriptInstance)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime();

// Root, head and the nine slot nodes, spread over the figure: one prototype
// the NPCs' models share, as the models of one file do in a game.
std::vector<int> SlotFigureParents()
{
    std::vector<int> parents(11, 0);
    parents[0] = -1;
    return parents;
}

struct zTSlotFigure {
    zTSlotFigure() : builder(SlotFigureParents(), "BENCHFIG")
    {
        builder.proto->nodeList[1]->nodeName = "BIP01 HEAD";
        for (int i = 0; i < NPC_SLOT_COUNT; i++) {
            builder.proto->nodeList[2 + i]->nodeName = oNpcSlotNodeNames[i];
            builder.proto->nodeList[2 + i]->trafo = zMAT4::MakeTranslation(zVEC3(float(i) * 7.0f - 30.0f, 100.0f, 5.0f));
        }
        builder.Add({.name = "S_RUN"});
    }
    zCModelProtoBuilder builder;
};

void BM_NpcUpdateSlotVobs(benchmark::State& state)
{
    zTNpcBench ready;
    if (!Ready(state, ready))
        return;
    const int count = int(state.range(0));
    std::vector<oCNpc*> npcs;
    std::vector<zCVob*> held;
    const int side = int(std::ceil(std::sqrt(double(count))));
    zTSlotFigure figure;
    for (int n = 0; n < count; n++) {
        auto* npc = new oCNpc;
        npc->SetVisual(figure.builder.MakeModel());
        npc->Enable(float(n % side) * 50.0f, 0.0f, float(n / side) * 50.0f, nullptr);
        for (int slot = NPC_SLOT_SWORD; slot < NPC_SLOT_COUNT; slot++) {
            held.push_back(new zCVob);
            npc->PutInSlot(slot, held.back(), 0);
            npc->bodySlots[slot].rotY = slot == NPC_SLOT_BOW ? 90.0f : 0.0f;
        }
        held.push_back(new zCVob);
        npc->PutInTwoSlots(NPC_SLOT_RIGHTHAND, NPC_SLOT_LEFTHAND, held.back(), 0);
        npc->UpdateSlotVobs();
        npcs.push_back(npc);
    }
    for (auto _ : state)
        for (oCNpc* npc : npcs)
            npc->UpdateSlotVobs();
    for (oCNpc* npc : npcs) {
        npc->Disable();
        delete npc;
    }
    for (zCVob* vob : held) {
        if (vob->homeWorld)
            vob->homeWorld->TakeOutVob(vob);
        vob->Release();
    }
    SetPerNpc(state, count);
}
BENCHMARK(BM_NpcUpdateSlotVobs)->Arg(10)->Arg(100)->Arg(1000);

} // namespace
