// ============================================================================
//  bench_ai_queue.cpp - the NPC command queue
//
//  Pass: ProcessCommands on queues of 1, 10 and 100 commands, in mode 2 (the
//  first main command and every overlay: here all overlays, so each command
//  runs) and mode 0 (every command, its time counted); the commands never
//  finish. "per command" should stay flat within 1.3x from 1 to 100.
//  Append, sweep and wire: per command, flat over the same sizes. Savegame:
//  a file written and read back whole, so its fixed cost shows at 1 command;
//  queues of 1,000 and 10,000 show the cost per command once that is spread.
// ============================================================================
#include "oAI_NpcManager.h"
#include "oNpcSimKit.h"
#include "zArchiver.h"
#include "zBuffer.h"
#include "zFrameClock.h"
#include "zScratchRoot.h"
#include "zWorldClasses.h"

#include <benchmark/benchmark.h>

namespace {

// Commands that stay: waits far longer than any run (40 ms a pass taken off
// 1e30 ms leaves it unchanged). Every type has its executor in the manager,
// so a wait is a command as the game runs it; one that finished would leave
// mode 0 an empty queue after its first pass.
constexpr float kEndlessWait = 1.0e30f;

void Fill(oCAI_NpcManager& m, int n, bool overlays)
{
    for (int i = 0; i < n; ++i) {
        auto* command = new oCAI_NpcCommand(AIT_WAIT);
        command->value1.f = kEndlessWait;
        command->SetOverlay(overlays);
        m.AppendNpcCommand(command);
    }
}

void BM_AIQueuePass(benchmark::State& state)
{
    const int n = int(state.range(0));
    oCAI_NpcManager m;
    m.SetExecMode(int(state.range(1)));
    Fill(m, n, true);
    zframeClock.SetFrameTime(40.0f);
    for (auto _ : state)
        m.ProcessCommands();
    if (m.GetNumCommands() != n)
        state.SkipWithError("a command finished: the passes ran a shorter queue");
    state.counters["per command"] = benchmark::Counter(double(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    zframeClock.Reset();
}
BENCHMARK(BM_AIQueuePass)->ArgsProduct({ { 1, 10, 100 }, { 2, 0 } });

void BM_AIQueueAppendAndSweep(benchmark::State& state)
{
    const int n = int(state.range(0));
    oCAI_NpcManager m;
    for (auto _ : state) {
        Fill(m, n, false);
        m.zCAIManager::DeleteAllCommands();
        m.ProcessCommands();                                    // the sweep destroys them
    }
    state.counters["per command"] = benchmark::Counter(double(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AIQueueAppendAndSweep)->Arg(1)->Arg(10)->Arg(100);

void BM_AIQueueWire(benchmark::State& state)
{
    const int n = int(state.range(0));
    oCAI_NpcManager m;
    Fill(m, n, false);
    zCBuffer buffer(uint32_t(n) * 128 + 64);
    oCSimNpc npc("BENCH");                                      // a host: no warning per command
    oCAI_NpcCommand back;
    for (auto _ : state) {
        buffer.SetCursor(0);
        buffer.usedSize = 0;
        for (int i = 0; i < n; ++i)
            static_cast<oCAI_NpcCommand*>(m.GetCommand(i))->NetPack(buffer);
        buffer.SetCursor(0);
        for (int i = 0; i < n; ++i)
            back.NetUnpack(buffer, &npc);
    }
    state.counters["per command"] = benchmark::Counter(double(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AIQueueWire)->Arg(1)->Arg(10)->Arg(100);

void BM_AIQueueSavegame(benchmark::State& state)
{
    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration world(zGetWorldClassList());
    zCClassRegistration npcAI(zGetNpcAIClassList());
    const int n = int(state.range(0));
    oCAI_NpcManager m;
    Fill(m, n, false);
    zCScratchRoot root("bench-aiqueue");
    for (auto _ : state) {
        zCArchiver out;
        out.OpenWriteFile("BENCH.SAV", zARC_MODE_BINARY, 1);    // only savegames hold the queue
        out.WriteObject(&m);
        out.Close();
        zCArchiver in;
        if (in.OpenFile("BENCH.SAV")) {
            zCObject* object = in.ReadObject(nullptr);
            in.Close();
            if (object)
                object->Release();
        }
    }
    state.counters["per command"] = benchmark::Counter(double(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AIQueueSavegame)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

} // namespace
