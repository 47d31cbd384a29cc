// ============================================================================
//  bench_game_world.cpp - the game world's vob list and the free-position
//  search
//
//  BM_GameVobList: N game vobs are listed (sorted insertion), each searched
//  by ID once in a sample of 1000 searches, then all taken out
//  (RemoveFromVobList, which also deletes them) in the order they were made
//  or in a shuffled order; the same beside a std::set of vob pointers, whose
//  search by ID is a walk as the list's is. Counters "insert_ns",
//  "search_ns", "remove_ns" per vob (per search). Goal: within 3x of the set
//  at 10k; the list's insert and remove move the entries on the shorter side
//  of the change, so a shuffled order grows with N where the set's does not.
//
//  BM_SearchFreePositionBlocked: every one of the 112 candidates is blocked
//  by one big box, so a search costs 112 rays and 112 space tests.
// ============================================================================
#include "oVob.h"
#include "oWorld.h"

#include "zBspTestKit.h"
#include "zOBBox.h"
#include "z3d.h"
#include "zVisual.h"
#include "zWorldClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <vector>

namespace {

class oCBenchVob : public oCVob {
public:
    ~oCBenchVob() override { oCWorld::LeaveVobLists(this); }
};

double Ns(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to, int n)
{
    return std::chrono::duration<double, std::nano>(to - from).count() / n;
}

constexpr int kSearches = 1000;

}   // namespace

static void BM_GameVobList(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool useSet = state.range(1) != 0;
    const bool shuffled = state.range(2) != 0;
    double insertNs = 0, searchNs = 0, removeNs = 0;
    for (auto _ : state) {
        oCWorld world;
        std::set<zCVob*> set;
        std::vector<zCVob*> vobs;
        vobs.reserve(n);
        for (int i = 0; i < n; i++)
            vobs.push_back(new oCBenchVob);
        auto t0 = std::chrono::steady_clock::now();
        for (zCVob* vob : vobs)
            useSet ? void(set.insert(vob)) : world.AddToVobList(vob);
        auto t1 = std::chrono::steady_clock::now();
        std::vector<zCVob*> removal = vobs;
        if (shuffled)
            std::shuffle(removal.begin(), removal.end(), std::mt19937(7));
        int found = 0;
        for (int s = 0; s < kSearches; s++) {
            const int id = vobs[(s * 7919) % n]->vobID;
            if (useSet) {
                for (zCVob* vob : set)
                    if (vob->vobID == id) {
                        found++;
                        break;
                    }
            } else {
                found += world.SearchVobByID(id) != nullptr;
            }
        }
        benchmark::DoNotOptimize(found);
        auto t2 = std::chrono::steady_clock::now();
        for (zCVob* vob : removal) {
            if (useSet) {
                set.erase(vob);
                delete vob;
            } else {
                world.RemoveFromVobList(vob);
            }
        }
        auto t3 = std::chrono::steady_clock::now();
        insertNs = Ns(t0, t1, n);
        searchNs = Ns(t1, t2, kSearches);
        removeNs = Ns(t2, t3, n);
    }
    state.counters["insert_ns"] = insertNs;
    state.counters["search_ns"] = searchNs;
    state.counters["remove_ns"] = removeNs;
    state.SetLabel(std::string(useSet ? "std::set" : "vob list") + (shuffled ? ", shuffled removal" : ", removal as made"));
}
BENCHMARK(BM_GameVobList)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

namespace {

class oCBenchBox : public zCVisual {
public:
    oCBenchBox(const zVEC3& size) { visualKind = zVISUAL_KIND_MESH; box.mins = zVEC3(0.0f); box.maxs = size;
                                    tree.center = size * 0.5f; tree.extent = size * 0.5f; }
    int       Render(zTRenderContext&) override { return 0; }
    zAABB3D   GetBBox3D() override { return box; }
    zTEXT     GetVisualName() override { return "BOX"; }
    zOBB3D*   GetOBBox3D() override { return &tree; }
    zAABB3D   box;
    zOBB3D    tree;
};

zCVob* Place(zCWorld& world, zCVob* vob, const zVEC3& size, const zVEC3& at, bool collides)
{
    vob->SetVisual(new oCBenchBox(size));
    vob->trafo = zMAT4::MakeTranslation(at);
    vob->SetStaticCollision(collides);
    vob->SetDynamicCollision(collides);
    world.InsertVob(vob);
    return vob;
}

}   // namespace

static void BM_SearchFreePositionBlocked(benchmark::State& state)
{
    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration render(zGetRenderClassList());
    zCClassRegistration worldClasses(zGetWorldClassList());
    zCClassRegistration game(zGetGameBaseClassList());
    oCWorld world;
    zBspGridTree room(world.bspTree, zBSP_MODE_INDOOR, 1, 1000.0f);
    world.compiled = 1;
    Place(world, new zCVob, zVEC3(300, 200, 300), zVEC3(350, 0, 350), true);
    zCVob* origin = Place(world, new oCBenchVob, zVEC3(4, 4, 4), zVEC3(500, 10, 100), false);
    auto* vob = static_cast<oCBenchVob*>(Place(world, new oCBenchVob, zVEC3(4, 4, 4), zVEC3(100, 10, 100), true));
    int failed = 0;
    for (auto _ : state) {
        zVEC3 pos(500, 10, 500);
        failed += !vob->SearchFreePosition(pos, origin);
    }
    if (failed != static_cast<int>(state.iterations()))
        state.SkipWithError("a candidate was free");
    state.counters["candidates"] = 112;
    world.ClearWorld();
}
BENCHMARK(BM_SearchFreePositionBlocked)->Unit(benchmark::kMicrosecond);
