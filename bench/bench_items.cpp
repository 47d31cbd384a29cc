// ============================================================================
//  bench_items.cpp - items made by name, their savegame, and the inventory
//  page's picture
//
//  The engine runs on a scratch copy of data/ with the project's game scripts
//  (GAME.SRC), so items load their real meshes through the mesh loader.
//  - BM_ItemsMadeByName: 1,000 and 10,000 items of 20 instances made by name
//    into a game world's list; "per_item" should stay flat (each mesh is
//    loaded once and shared, the class size is checked once) but for the
//    game world's sorted list, whose insertion moves the entries above the
//    new one.
//  - BM_ItemsSavegame: those items written into a binary savegame archive
//    and read back (bound again by name); linear in the count.
//  - BM_ItemRenderIntoView: a sword drawn into an 80 x 66 page on the
//    software board through the temporary camera, per call.
//  No peer.
// ============================================================================
#include "oBenchItems.h"

#include "oItem.h"
#include "oMission.h"
#include "oWorld.h"
#include "zArchiver.h"
#include "zParser.h"
#include "zView.h"

#include <vector>

namespace {

void BM_ItemsMadeByName(benchmark::State& state)
{
    zTItemBench* items = ItemsReady(state);
    if (!items)
        return;
    const int count = int(state.range(0));
    oCBenchItemSessionScope sessionScope;
    for (auto _ : state) {
        std::vector<oCItem*> made;
        MakeItems(*items, count, made);
        state.PauseTiming();
        for (oCItem* item : made)
            delete item;
        state.ResumeTiming();
    }
    state.counters["per_item"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_ItemsMadeByName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ItemsSavegame(benchmark::State& state)
{
    zTItemBench* items = ItemsReady(state);
    if (!items)
        return;
    const int count = int(state.range(0));
    const bool reading = state.range(1) != 0;
    oCBenchItemSessionScope sessionScope;
    std::vector<oCItem*> made;
    MakeItems(*items, count, made);
    auto write = [&] {
        zCArchiver out;
        out.OpenWriteFile(zTEXT("ITEMS.SAV"), zARC_MODE_BINARY, 1);
        out.WriteInt("count", count);
        for (oCItem* item : made)
            out.WriteObject(item);
        out.Close();
    };
    write();
    int readBack = 0;
    for (auto _ : state) {
        if (!reading) {
            write();
            continue;
        }
        std::vector<zCObject*> back;
        back.reserve(size_t(count));
        zCArchiver in;
        in.OpenFile(zTEXT("ITEMS.SAV"));
        const int n = in.ReadInt("count");
        for (int i = 0; i < n; i++)
            back.push_back(in.ReadObject(nullptr));
        in.Close();
        state.PauseTiming();
        readBack = 0;
        for (zCObject* object : back) {
            readBack += dynamic_cast<oCItem*>(object) != nullptr;
            delete object;
        }
        state.ResumeTiming();
    }
    for (oCItem* item : made)
        delete item;
    if (reading && readBack != count)
        state.SkipWithError("the savegame did not give every item back");
    state.counters["per_item"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_ItemsSavegame)->Args({1000, 0})->Args({10000, 0})->Args({1000, 1})->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ItemRenderIntoView(benchmark::State& state)
{
    zTItemBench* items = ItemsReady(state);
    if (!items || !zCView::s_screen)
        return;
    oCBenchItemSessionScope sessionScope;
    oCItem sword("BroadSword", 1);
    sword.SetInventoryPose(1);
    oCWorld page;
    zCView* screen = zCView::s_screen;
    zCView view(0, 0, screen->PixelToVirtualX(80), screen->PixelToVirtualY(66), zVIEW_RENDERER);
    screen->InsertChild(&view);
    for (auto _ : state)
        sword.RenderIntoView(&page, &view, 0.0f);
    screen->RemoveChild(&view);
}
BENCHMARK(BM_ItemRenderIntoView)->Unit(benchmark::kMicrosecond);

} // namespace
