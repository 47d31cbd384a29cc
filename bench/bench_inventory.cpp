// ============================================================================
//  bench_inventory.cpp - a character's inventory: sorted inserts with stacks
//  merged, taking amounts out, looking items up, switching categories; and
//  two open item pages drawn over a frame
//
//  The engine runs on a scratch copy of data/ with the project's game scripts
//  (GAME.SRC); the items are the first 20 item instances of the scripts,
//  cycled (stackable ones merge into one stack each).
//  - BM_InventoryInsert: 100, 1,000 and 10,000 items inserted; "per_item".
//    Beside it BM_MultisetInsert: the same items into nine std::multiset
//    with the inventory's own orders and a hash map of the stacks.
//  - BM_InventoryOps: on an inventory of 100, 1,000 and 10,000 items, 1,000
//    rounds of: an amount of 1 taken off a stack (split off and put back),
//    the instance looked up (IsIn) and the category switched; the time per
//    1,000 rounds is the figure (goal: under 1 ms).
//  - BM_TwoPagesFrame: a chest page and the inventory, 5 items each, open at
//    640 x 480 on the software board: PrepareDrawAll and DrawAll per frame
//    (goal: under 2 ms).
//  No peer but the multiset.
// ============================================================================
#include "oBenchItems.h"

#include "oItemContainer.h"
#include "zView.h"

#include <set>
#include <unordered_map>

namespace {

// The inventory's order of each category, read off a list that holds an item.
struct zTOrders {
    oTItemList::Compare compare[oCNpcInventory2::kNumCategories] = {};
};

zTOrders OrdersOf(const std::vector<oCItem*>& sample)
{
    zTOrders orders;
    oCNpcInventory2 probe;
    for (oCItem* item : sample) {
        const int c = oCNpcInventory2::GetInventoryCategory(item);
        if (orders.compare[c])
            continue;
        oCItem* copy = new oCItem(item->GetInstance(), 1);
        probe.Insert(copy);
        if (oTItemList* first = probe.GetCategoryList(c))
            orders.compare[c] = first->compare;
    }
    return orders;
}

void BM_InventoryInsert(benchmark::State& state)
{
    zTItemBench* items = ItemsReady(state);
    if (!items)
        return;
    const int count = int(state.range(0));
    oCBenchItemSessionScope sessionScope;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<oCItem*> made;
        MakeItems(*items, count, made);
        auto* inventory = new oCNpcInventory2;
        state.ResumeTiming();
        for (oCItem* item : made)
            inventory->Insert(item);
        state.PauseTiming();
        delete inventory;                                       // and its items
        state.ResumeTiming();
    }
    state.counters["per_item"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_InventoryInsert)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MultisetInsert(benchmark::State& state)
{
    zTItemBench* items = ItemsReady(state);
    if (!items)
        return;
    const int count = int(state.range(0));
    oCBenchItemSessionScope sessionScope;
    std::vector<oCItem*> sample;
    MakeItems(*items, int(items->names.size()), sample);
    const zTOrders orders = OrdersOf(sample);
    for (oCItem* item : sample)
        delete item;
    struct zTLess {
        oTItemList::Compare compare;
        bool operator()(oCItem* a, oCItem* b) const { return compare && compare(a, b) < 0; }
    };
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<oCItem*> made;
        MakeItems(*items, count, made);
        std::vector<std::multiset<oCItem*, zTLess>> lists;
        for (int c = 0; c < oCNpcInventory2::kNumCategories; c++)
            lists.emplace_back(zTLess{orders.compare[c]});
        std::unordered_map<int, oCItem*> stacks;
        state.ResumeTiming();
        for (oCItem* item : made) {
            if (item->IsStackable()) {
                auto [at, fresh] = stacks.emplace(item->GetInstance(), item);
                if (!fresh) {
                    at->second->amount += item->amount;
                    delete item;
                    continue;
                }
            }
            lists[size_t(oCNpcInventory2::GetInventoryCategory(item))].insert(item);
        }
        state.PauseTiming();
        for (auto& list : lists)
            for (oCItem* item : list)
                delete item;
        state.ResumeTiming();
    }
    state.counters["per_item"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_MultisetInsert)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_InventoryOps(benchmark::State& state)
{
    zTItemBench* items = ItemsReady(state);
    if (!items)
        return;
    const int count = int(state.range(0));
    oCBenchItemSessionScope sessionScope;
    oCNpcInventory2 inventory;
    std::vector<oCItem*> made;
    MakeItems(*items, count, made);
    std::vector<int> stackable;
    for (oCItem* item : made) {
        if (item->IsStackable() && item->amount == 1)
            stackable.push_back(item->GetInstance());
        inventory.Insert(item);
    }
    inventory.Open(0, 0);
    if (stackable.empty()) {
        state.SkipWithError("no stackable item");
        return;
    }
    int found = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; i++) {
            const int instance = stackable[size_t(i) % stackable.size()];
            oCItem* stack = inventory.IsIn(instance, 1);
            found += stack != nullptr;
            if (stack && stack->amount > 1)
                if (oCItem* part = inventory.RemoveAmount(stack, 1)) {
                    stack->amount += part->amount;
                    delete part;
                }
            inventory.NextCategory();
        }
    }
    inventory.Close();
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_InventoryOps)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TwoPagesFrame(benchmark::State& state)
{
    zTItemBench* items = ItemsReady(state);
    if (!items || !zCView::s_screen)
        return;
    oCBenchItemSessionScope sessionScope;
    std::vector<oCItem*> made;
    MakeItems(*items, 5, made);
    oCItemContainer2 chest;
    for (oCItem* item : made)
        chest.Insert(item);
    oCNpcInventory2 inventory;
    for (const char* name : {"BroadSword", "BastardSword", "Club", "Dagger", "Mace"})
        inventory.Insert(new oCItem(zTEXT(name), 1));
    int width = 0, height = 0;
    inventory.GetSize(width, height);
    inventory.Open(zVIEW_VIRTUAL - width, 0);
    chest.Open(0, 0);
    for (auto _ : state) {
        oCItemContainer2::PrepareDrawAll();
        oCItemContainer2::DrawAll();
    }
    chest.Close();
    inventory.Close();
    for (oCItem* item : made) {
        chest.Remove(item);
        delete item;
    }
}
BENCHMARK(BM_TwoPagesFrame)->Unit(benchmark::kMicrosecond);

} // namespace
