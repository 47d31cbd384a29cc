// ============================================================================
//  bench_vob.cpp - a world's worth of vobs: created sharing one visual,
//  filed under one parent node, detached and deleted. The cost per vob
//  (counter "ns_per_vob", split into "create", "detach" and "delete") should
//  stay flat from a thousand to a hundred thousand vobs; what still grows
//  with the count is the memory the vobs occupy, not the work per vob.
// ============================================================================
#include "zVisual.h"
#include "zVob.h"
#include "zVobTree.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

// A shared, counted visual as meshes are.
class zCBenchMesh : public zCVisual {
public:
    zCBenchMesh() { visualKind = zVISUAL_KIND_MESH; }
    int       Render(zTRenderContext&) override { return 0; }
    zAABB3D   GetBBox3D() override { zAABB3D b; b.mins = zVEC3(-50.0f); b.maxs = zVEC3(50.0f); return b; }
    zTEXT     GetVisualName() override { return "CHAIR.3DS"; }
    zCObject* AddRef() override { ++refCtr; return this; }
    int       Release() override { return --refCtr; }          // owned by the benchmark
    int       GetRefCtr() const override { return refCtr; }
    int       refCtr = 1;
};

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

}   // namespace

static void BM_VobCreateDetachDelete(benchmark::State& state)
{
    const int count = int(state.range(0));
    zCBenchMesh mesh;
    std::vector<zCVob*> vobs(count);

    // The heap grows once before timing: the first touch of fresh pages
    // costs more than all the vob work and would hide it.
    for (int i = 0; i < count; i++)
        vobs[i] = new zCVob;
    for (zCVob* vob : vobs)
        delete vob;

    double create = 0.0, detach = 0.0, remove = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        zCVobTreeNode root;
        for (int i = 0; i < count; i++) {
            zCVob* vob = new zCVob;
            vob->trafoOSToWS.SetTranslation(zVEC3(float(i), 0.0f, float(i % 100)));
            vob->SetVisual(&mesh);
            vob->vobTreeNode = root.AddChild(vob);
            vobs[i] = vob;
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (zCVob* vob : vobs)
            vob->DetachFromWorld();
        const auto t2 = std::chrono::steady_clock::now();
        for (zCVob* vob : vobs)
            delete vob;
        const auto t3 = std::chrono::steady_clock::now();
        create += Seconds(t0, t1);
        detach += Seconds(t1, t2);
        remove += Seconds(t2, t3);
    }
    zCVob::ResetNextFreeVobID();

    const double perVob = 1e9 / (double(count) * double(state.iterations()));
    state.counters["ns_per_vob"] = (create + detach + remove) * perVob;
    state.counters["create"]     = create * perVob;
    state.counters["detach"]     = detach * perVob;
    state.counters["delete"]     = remove * perVob;
}
BENCHMARK(BM_VobCreateDetachDelete)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
