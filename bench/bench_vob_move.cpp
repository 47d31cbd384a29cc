// ============================================================================
//  bench_vob_move.cpp - movement brackets among colliding vobs
//
//  A box level of rooms (12 polygons each: about 1k or 10k polygons) holds
//  10, 100 or 1,000 colliding vobs, half crates, half models, spread evenly
//  over the whole level. Each iteration moves one vob by 2 units (back and
//  forth, so nothing drifts) through a full bracket: level and vob tests,
//  touch events, refiling, ground polygon. The brackets per second
//  (items_per_second) should stay flat as the vob count grows and fall like
//  log N with the level's polygons.
//  No peer: the bracket is the engine's own.
// ============================================================================
#include "zBspTestKit.h"
#include "zObject.h"
#include "zVisual.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "zWorldServices.h"
#include "z3d.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

class zCBenchBoxVisual : public zCVisual {
public:
    zCBenchBoxVisual(int kind, const zAABB3D& box) : box(box) { visualKind = kind; }
    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override { return box; }
    zTEXT           GetVisualName() override { return "BENCHBOX"; }

    zAABB3D         box;
};

zAABB3D BenchBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    zAABB3D box;
    box.mins = zVEC3(x0, y0, z0);
    box.maxs = zVEC3(x1, y1, z1);
    return box;
}

// Models collide with an upright box about their origin.
int ModelCollisionBox(zCVisual*, zAABB3D& box)
{
    box = BenchBox(-10.0f, 0.0f, -10.0f, 10.0f, 80.0f, 10.0f);
    return 1;
}

class zCMoveBenchLevel {
public:
    zCMoveBenchLevel(int cells, int vobs)
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), worldClasses(zGetWorldClassList()),
          previousModelCalls(zmodelCalls)
    {
        zmodelCalls = zTWorldModelCalls();
        zmodelCalls.GetCollisionBox = &ModelCollisionBox;
        zBspGridTree rooms(world.bspTree, zBSP_MODE_INDOOR, cells, kCellSize);
        world.compiled = 1;
        numPolys = world.bspTree.numPolys;

        // An even spread over the level's floor, away from the walls.
        const int perSide = int(std::ceil(std::sqrt(double(vobs))));
        const float span = cells * kCellSize;
        for (int i = 0; i < vobs; ++i) {
            const bool model = i % 2 == 1;
            const float fx = (float(i % perSide) + 0.5f) / float(perSide);
            const float fz = (float(i / perSide) + 0.5f) / float(perSide);
            zVEC3 at(fx * span, model ? 1.0f : 0.5f, fz * span);
            // Keep clear of the room walls: the middle band of each cell.
            at.x = std::floor(at.x / kCellSize) * kCellSize + 30.0f + std::fmod(at.x, 40.0f);
            at.z = std::floor(at.z / kCellSize) * kCellSize + 30.0f + std::fmod(at.z, 40.0f);
            zCVob* vob = new zCVob;
            vob->SetVisual(model ? new zCBenchBoxVisual(zVISUAL_KIND_MODEL, BenchBox(-10, 0, -10, 10, 80, 10))
                                 : new zCBenchBoxVisual(zVISUAL_KIND_MESH, BenchBox(0, 0, 0, 20, 20, 20)));
            vob->trafo = zMAT4::MakeTranslation(at);
            vob->SetStaticCollision(true);
            vob->SetDynamicCollision(true);
            world.InsertVob(vob);
            movers.push_back(vob);
        }
    }
    ~zCMoveBenchLevel()
    {
        world.ClearWorld();
        zmodelCalls = previousModelCalls;
    }

    static constexpr float kCellSize = 100.0f;

    zCClassRegistration foundation;
    zCClassRegistration render;
    zCClassRegistration worldClasses;
    zTWorldModelCalls previousModelCalls;
    zCWorld         world;
    std::vector<zCVob*> movers;
    int             numPolys = 0;
};

// cells: 9 x 9 rooms are 972 polygons, 29 x 29 rooms 10,092.
void BM_VobMovementBracket(benchmark::State& state)
{
    const int cells = int(state.range(0));
    const int vobs = int(state.range(1));
    zCMoveBenchLevel level(cells, vobs);
    size_t next = 0;
    long brackets = 0;
    for (auto _ : state) {
        zCVob* vob = level.movers[next];
        const float dx = (brackets / long(level.movers.size())) % 2 ? -2.0f : 2.0f;
        vob->Translate(dx, 0.0f, 0.0f);
        next = next + 1 == level.movers.size() ? 0 : next + 1;
        ++brackets;
    }
    state.SetItemsProcessed(brackets);
    state.counters["level_polys"] = level.numPolys;
    state.counters["vobs"] = vobs;
}

BENCHMARK(BM_VobMovementBracket)
    ->ArgsProduct({ { 9, 29 }, { 10, 100, 1000 } })
    ->ArgNames({ "cells", "vobs" })
    ->Unit(benchmark::kMicrosecond);

} // namespace
