// ============================================================================
//  bench_camera.cpp - the camera AI's per-frame work against the level
//
//  Outdoor ground of about 1k, 10k or 100k triangles; the target walks over
//  it. One iteration is a camera frame's share of this layer: the focus
//  (probe points, memory of kind 0), the memory of kind 1 and the full
//  position test of the ideal position with the probe points. The counter
//  rays_per_call gives the rays cast per frame; items_per_second counts rays,
//  so the cost per ray compares directly with BM_CameraBareRay, the world's
//  ray test alone on the segments the frames cast (within 1.5 times is the
//  aim).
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

#include <cmath>
#include <vector>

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
    // Outdoors: terrain of 100 cells. Indoors: a closed room of 150 x 75 x 150
    // in every cell, the target in one of the middle ones.
    explicit zCCameraBenchLevel(int cells, bool indoor = false)
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), worldClasses(zGetWorldClassList()),
          camera(zGetCameraClassList()), indoor(indoor)
    {
        cellSize = indoor ? 150.0f : 100.0f;
        zBspGridTree ground(world.bspTree, indoor ? zBSP_MODE_INDOOR : zBSP_MODE_OUTDOOR, cells, cellSize);
        world.compiled = 1;
        size = float(cells) * cellSize;
        target = new zCVob;
        target->SetVisual(new zCBenchModel);
        world.InsertVob(target);
        target->SetWorldPosition(Spot(0));
        camVob = new zCVob;
        world.InsertVob(camVob);
        camVob->SetWorldPosition(Spot(0) - zVEC3(0.0f, 0.0f, indoor ? 50.0f : 150.0f));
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
    // A walk to and fro across the middle of the ground, above the terrain, at
    // the same pace in every level: 14 cm a frame, a run at 25 frames a second.
    // (A pace growing with the level made the focus trail the target farther
    // in the larger levels, and so the rays longer: the ray count stayed, the
    // work per ray did not.)
    zVEC3 Spot(int i) const
    {
        if (indoor) {
            const float middle = (std::floor(size / cellSize * 0.5f) + 0.5f) * cellSize;
            return zVEC3(middle, 30.0f, middle);
        }
        const int leg = i % 128;
        const float t = float(leg < 64 ? leg : 128 - leg) / 64.0f - 0.5f;
        const float half = size * 0.5f;
        return zVEC3(half + 640.0f * t, 400.0f, half - 640.0f * t);
    }

    zCClassRegistration foundation, render, worldClasses, camera;
    zCWorld world;
    zCAICamera cam;
    zCVob* target = nullptr;
    zCVob* camVob = nullptr;
    bool indoor = false;
    float cellSize = 100.0f;
    float size = 0.0f;
};

int CellsFor(int polys) { return polys <= 1000 ? 23 : polys <= 10000 ? 71 : 224; }
int RoomsFor(int polys) { return polys <= 1000 ? 9 : polys <= 10000 ? 29 : 91; }          // 12 polygons a room

// One camera frame of this layer; returns the rays it cast.
int Frame(zCCameraBenchLevel& level, int i)
{
    zCAICamera& cam = level.cam;
    level.Place(level.Spot(i));
    cam.moveFlags = TARGET_MOVED | TARGET_ROT_NONE;
    cam.rayTestCount = 0;
    cam.aiPos = level.camVob->GetWorldPosition();
    cam.CalcFocusPose();
    cam.UpdatePosMemory(1);
    benchmark::DoNotOptimize(cam.IsValidCamPos(cam.IdealPosition(), 0, 1, 0));
    return cam.rayTestCount + 3;                                // the memory's three probe rays are not counted
}

void BM_CameraFrameTests(benchmark::State& state)
{
    zCCameraBenchLevel level(CellsFor(int(state.range(0))));
    long rays = 0, calls = 0;
    int i = 0;
    for (auto _ : state) {
        rays += Frame(level, i++);
        calls++;
    }
    state.counters["rays_per_call"] = double(rays) / double(calls ? calls : 1);
    state.SetItemsProcessed(rays);
}
BENCHMARK(BM_CameraFrameTests)->Arg(1000)->Arg(10000)->Arg(100000);

// The segments one frame casts, in its order, rebuilt from the camera's state
// around the frame (nothing on the way is hit, so no point is pulled).
struct zTBenchRay {
    zVEC3   from, to;
    zCVob*  ignore;
    int     flags;
};

void FrameRays(zCCameraBenchLevel& level, int i, std::vector<zTBenchRay>& out)
{
    zCAICamera& cam = level.cam;
    const zVEC3 focusBefore = cam.focusPos;
    Frame(level, i);
    const zVEC3 camPos = level.camVob->GetWorldPosition();
    const zVEC3 ideal = cam.IdealPosition();
    zCVob* t = level.target;
    out.push_back({ focusBefore, cam.probePoints[0], t, 96 });                 // the look point inside the level
    for (const zVEC3& p : cam.probePoints)
        out.push_back({ cam.aiPos, p, t, zTRACERAY_IGNORE_MODELS });          // the memory of kind 0
    out.push_back({ cam.focusPos, cam.aiPos, t, 96 });                         // the memory of kind 1
    out.push_back({ cam.aiPos, camPos, nullptr, 96 });
    for (const zVEC3& p : cam.probePoints)
        out.push_back({ p, ideal, t, 96 });                                    // the ideal position
    out.push_back({ ideal, camPos, nullptr, 96 });
}

// The world's ray test alone on the segments of the frames above: the cost
// per ray that the frame's own cost per ray is measured against.
void BM_CameraBareRay(benchmark::State& state)
{
    zCCameraBenchLevel level(CellsFor(int(state.range(0))));
    std::vector<zTBenchRay> rays;
    for (int i = 0; i < 256; i++)
        FrameRays(level, i, rays);
    size_t k = 0;
    for (auto _ : state) {
        const zTBenchRay& r = rays[k];
        k = k + 1 < rays.size() ? k + 1 : 0;
        benchmark::DoNotOptimize(level.world.RayTestAny(r.from, r.to - r.from, r.ignore, r.flags));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CameraBareRay)->Arg(1000)->Arg(10000)->Arg(100000);

// A strategy search with the target shut in a small room: every candidate on
// the sphere is blocked, so every strategy runs to its end. rays_per_call is
// the rays of one search; items_per_second counts rays (flat over the level
// sizes is the aim).
void BM_CameraSearchBlocked(benchmark::State& state)
{
    zCCameraBenchLevel level(RoomsFor(int(state.range(0))), true);
    zCAICamera& cam = level.cam;
    zTCamModeRecord& m = cam.modeRecord;
    m.minElevation = -60.0f; m.maxElevation = 80.0f;
    cam.effMinAzimuth = -180.0f; cam.effMaxAzimuth = 180.0f;
    cam.effMinElevation = -89.0f; cam.effMaxElevation = 89.0f;
    cam.aiPos = level.camVob->GetWorldPosition();
    long rays = 0, calls = 0, found = 0;
    for (auto _ : state) {
        cam.rayTestCount = 0;
        found += cam.RunStrategySearch(0);
        rays += cam.rayTestCount;
        calls++;
    }
    state.counters["rays_per_call"] = double(rays) / double(calls ? calls : 1);
    state.counters["found"] = double(found);
    state.SetItemsProcessed(rays);
}
BENCHMARK(BM_CameraSearchBlocked)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace
