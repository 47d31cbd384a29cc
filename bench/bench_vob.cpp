// ============================================================================
//  bench_vob.cpp - a world's worth of vobs: created sharing one visual,
//  filed under one parent node, detached and deleted. The cost per vob
//  ("ns_per_vob") should stay flat from a thousand to a hundred thousand.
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

}   // namespace

static void BM_VobCreateDetachDelete(benchmark::State& state)
{
    const int count = int(state.range(0));
    zCBenchMesh mesh;
    std::vector<zCVob*> vobs(count);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        zCVobTreeNode root;
        for (int i = 0; i < count; i++) {
            zCVob* vob = new zCVob;
            vob->trafoOSToWS.SetTranslation(zVEC3(float(i), 0.0f, float(i % 100)));
            vob->SetVisual(&mesh);
            vob->vobTreeNode = root.AddChild(vob);
            vobs[i] = vob;
        }
        for (zCVob* vob : vobs)
            vob->DetachFromWorld();
        for (zCVob* vob : vobs)
            delete vob;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    zCVob::ResetNextFreeVobID();
    state.counters["ns_per_vob"] = seconds * 1e9 / (double(count) * double(state.iterations()));
}
BENCHMARK(BM_VobCreateDetachDelete)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
