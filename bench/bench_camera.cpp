// ============================================================================
//  bench_camera.cpp - the camera AI's per-frame work against the level
//
//  Outdoor ground of about 1k, 10k or 100k triangles; the target walks over
//  it. One iteration is a camera frame's share of this layer: the focus
//  (probe points, memory of kind 0), the memory of kind 1 and the full
//  position test of the ideal position with the probe points. The counter
//  rays_per_call gives the rays cast per frame; items_per_second counts rays,
//  so the cost per ray compares directly with BM_CameraBareRay, the world's
//  ray test alone on the same segments (within 1.5 times is the aim).
// ============================================================================
#include "zAICamera.h"
#include "zBspTestKit.h"
#include "zObject.h"
#include "zVisual.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "zWorldServices.h"
#include "z3d.h"

#include <benchmark/benchmark.h>

namespace {

class zCBenchModel : public zCVisual {
public:
    zCBenchModel() { visualKind = zVISUAL_KIND_MODEL; }
    int             Render(zTRenderContext&) override { return 0; }
    zAABB3D         GetBBox3D() override { return zAABB3D{ zVEC3(-20, 0, -20), zVEC3(20, 180, 20) }; }
    zTEXT           GetVisualName() override { return "BENCHMODEL"; }
};

class zCCameraBenchLevel {
public:
    explicit zCCameraBenchLevel(int cells)
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), worldClasses(zGetWorldClassList()),
          camera(zGetCameraClassList())
    {
        zBspGridTree ground(world.bspTree, zBSP_MODE_OUTDOOR, cells, 100.0f);
        world.compiled = 1;
        size = float(cells) * 100.0f;
        target = new zCVob;
        target->SetVisual(new zCBenchModel);
        world.InsertVob(target);
        target->SetWorldPosition(Spot(0));
        camVob = new zCVob;
        world.InsertVob(camVob);
        camVob->SetWorldPosition(Spot(0) - zVEC3(0.0f, 0.0f, 150.0f));
        cam.SetWorld(&world);
        cam.SwitchCamera(camVob, 1);
        cam.prevCamVob = camVob;
        cam.SetTarget(target);
        cam.modeRecord.bestRange = 3.0f;
        cam.modeRecord.minRange = 1.0f;
        cam.modeRecord.maxRange = 5.0f;
        cam.modeRecord.bestElevation = 25.0f;
        cam.modeRecord.positionTests = 1;
        cam.frameTimeSec = 0.04f;
    }
    ~zCCameraBenchLevel() { world.ClearWorld(); }

    // The target moved without a movement bracket: its cost is not the camera's.
    void Place(const zVEC3& p)
    {
        target->trafoOSToWS.SetTranslation(p);
        target->trafo.SetTranslation(p);
        target->bbox3DWS.mins = p + zVEC3(-20.0f, 0.0f, -20.0f);
        target->bbox3DWS.maxs = p + zVEC3(20.0f, 180.0f, 20.0f);
        camVob->trafoOSToWS.SetTranslation(p + zVEC3(0.0f, 130.0f, -270.0f));      // where the camera follows
    }
    // A walk around the middle of the ground, above the terrain.
    zVEC3 Spot(int i) const
    {
        const float t = float(i % 64) / 64.0f;
        return zVEC3(size * (0.3f + 0.4f * t), 400.0f, size * (0.7f - 0.4f * t));
    }

    zCClassRegistration foundation, render, worldClasses, camera;
    zCWorld world;
    zCAICamera cam;
    zCVob* target = nullptr;
    zCVob* camVob = nullptr;
    float size = 0.0f;
};

int CellsFor(int polys) { return polys <= 1000 ? 23 : polys <= 10000 ? 71 : 224; }

void BM_CameraFrameTests(benchmark::State& state)
{
    zCCameraBenchLevel level(CellsFor(int(state.range(0))));
    zCAICamera& cam = level.cam;
    long rays = 0, calls = 0;
    int i = 0;
    for (auto _ : state) {
        level.Place(level.Spot(i++));
        cam.moveFlags = TARGET_MOVED | TARGET_ROT_NONE;
        cam.rayTestCount = 0;
        cam.aiPos = level.camVob->GetWorldPosition();
        cam.CalcFocusPose();
        cam.UpdatePosMemory(1);
        benchmark::DoNotOptimize(cam.IsValidCamPos(cam.IdealPosition(), 0, 1, 0));
        rays += cam.rayTestCount + 3;                           // the memory's three probe rays are not counted
        calls++;
    }
    state.counters["rays_per_call"] = double(rays) / double(calls ? calls : 1);
    state.SetItemsProcessed(rays);
}
BENCHMARK(BM_CameraFrameTests)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_CameraBareRay(benchmark::State& state)
{
    zCCameraBenchLevel level(CellsFor(int(state.range(0))));
    zCAICamera& cam = level.cam;
    int i = 0;
    for (auto _ : state) {
        const zVEC3 focus = level.Spot(i++) + zVEC3(0.0f, 20.0f, 0.0f);
        const zVEC3 camPos = focus + zVEC3(0.0f, 130.0f, -270.0f);
        benchmark::DoNotOptimize(level.world.RayTestAny(focus, camPos - focus, level.target, 96));
    }
    (void)cam;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraBareRay)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace
