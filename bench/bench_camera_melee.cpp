// ============================================================================
//  bench_camera_melee.cpp - the melee camera against 1, 3, 5 and 8 opponents
//
//  An outdoor arena of about 10k terrain triangles, cluttered with pillars and
//  crates (mesh vobs, which the camera's rays test as well) from 1.5 m to 10 m
//  around the fight; the player stands in the middle with the opponents in a
//  half ring 2.5 to 4 m ahead, and a 640 x 480 render camera on the headless
//  board. One iteration is one melee step from
//  a camera put back on the line behind the player, so that every frame
//  searches: the pose checks, the pull-in rays and the projections of up to
//  34 azimuths. rays_per_call counts the rays the camera counts (the checks'
//  sight lines; the pull-in rays are not counted); the cost per opponent
//  should stay flat. BM_CameraMeleeSearchNarrow looks through a field of
//  view too narrow to frame the fight: every check answers 2 and every
//  search runs through all its azimuths, the bound of a frame's work.
//  BM_CameraMeleeDebug measures the control dots and the
//  overlay, switched off (0, nothing to do) and on (1).
// ============================================================================
#include "zAICamera.h"
#include "zBenchCamera.h"
#include "zBspTestKit.h"
#include "zFrameClock.h"
#include "zObject.h"
#include "zPolygon.h"
#include "zRndGlide_Headless.h"
#include "zRndGlide.h"
#include "zVob.h"
#include "zWorld.h"
#include "zWorldClasses.h"
#include "z3d.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A closed box mesh of the given size standing on its base's middle.
zCMesh* zMeleeBenchCrate(float width, float height, float depth)
{
    zCMesh* mesh = new zCMesh;
    const float x = width * 0.5f, z = depth * 0.5f;
    zCMeshVertex* c[8] = { mesh->AddVertex(zVEC3(-x, 0, -z)), mesh->AddVertex(zVEC3(x, 0, -z)),
                           mesh->AddVertex(zVEC3(x, 0, z)), mesh->AddVertex(zVEC3(-x, 0, z)),
                           mesh->AddVertex(zVEC3(-x, height, -z)), mesh->AddVertex(zVEC3(x, height, -z)),
                           mesh->AddVertex(zVEC3(x, height, z)), mesh->AddVertex(zVEC3(-x, height, z)) };
    const int faces[6][4] = { {0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0} };
    const zVEC3 middle(0.0f, height * 0.5f, 0.0f);
    for (const auto& f : faces) {
        zCPolygon* p = mesh->AddQuad(c[f[0]], c[f[1]], c[f[2]], c[f[3]]);
        p->CalcNormal();
        if (p->polyPlane.normal * (c[f[0]]->position - middle) < 0.0f) {   // seen from outside
            mesh->DeletePoly(p);
            mesh->AddQuad(c[f[3]], c[f[2]], c[f[1]], c[f[0]])->CalcNormal();
        }
    }
    mesh->ComputeBBox3D();
    return mesh;
}

class zCMeleeBenchArena {
public:
    explicit zCMeleeBenchArena(int opponents)
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), worldClasses(zGetWorldClassList()),
          camera(zGetCameraClassList())
    {
        board = zRndHeadless_Up("voodoo2");
        if (board)
            board->Vid_SetMode(640, 480, 16);
        zCWorld::InstallRenderCalls();
        zBspGridTree ground(world.bspTree, zBSP_MODE_OUTDOOR, 71, 100.0f);
        world.compiled = 1;
        middle = zVEC3(3550.0f, 400.0f, 3550.0f);
        target = new zCVob;
        world.InsertVob(target);
        target->SetWorldPosition(middle);
        camVob = new zCVob;
        world.InsertVob(camVob);
        camVob->SetWorldPosition(middle - zVEC3(0.0f, 0.0f, 300.0f));
        zBenchCamera640(view, camVob, 5000.0f);
        cam.renderCamera = &view;
        cam.SetWorld(&world);
        cam.SwitchCamera(camVob, 1);
        cam.prevCamVob = camVob;
        cam.SetTarget(target);
        zTCamModeRecord& m = cam.modeRecord;
        m.bestRange = 3.0f; m.minRange = 1.6f; m.maxRange = 4.5f; m.bestElevation = 28.0f;
        m.positionTests = 1; m.flags = 1;
        cam.SetCurMode(CAMMODMELEE);
        cam.requestedMode = CAMMODMELEE;
        cam.frameTimeSec = 0.04f;
        for (int i = 0; i < opponents; i++) {
            const float a = (float(i) / float(opponents > 1 ? opponents - 1 : 1) - 0.5f) * 2.4f;
            const float r = 250.0f + 150.0f * float(i % 3) / 2.0f;
            zCVob* vob = new zCVob;
            world.InsertVob(vob);
            vob->SetWorldPosition(middle + zVEC3(std::sin(a) * r, 0.0f, std::cos(a) * r));
            cam.AddTarget(vob);
        }
        cam.CalcFocusPose();
        AddClutter();
    }

    // 48 pillars and crates on a spiral from 1.5 m to 10 m around the middle,
    // none within 1 m of the player or an opponent.
    void AddClutter()
    {
        std::vector<zVEC3> people{ middle };
        for (int i = 0; i < cam.targetList.GetNumInArray(); i++)
            people.push_back(cam.targetList[i]->GetWorldPosition());
        for (int i = 0; i < 48; i++) {
            const float a = float(i) * 2.39996323f;               // the golden angle
            const float r = 150.0f + 850.0f * std::sqrt((float(i) + 0.5f) / 48.0f);
            const zVEC3 at = middle + zVEC3(std::sin(a) * r, 0.0f, std::cos(a) * r);
            bool clear = true;
            for (const zVEC3& p : people)
                clear &= (zVEC3(at.x - p.x, 0.0f, at.z - p.z)).Length() > 100.0f;
            if (!clear)
                continue;
            const bool pillar = i % 3 == 0;
            zCMesh* mesh = pillar ? zMeleeBenchCrate(40.0f, 320.0f, 40.0f)
                                  : zMeleeBenchCrate(60.0f + float(i % 4) * 15.0f, 60.0f + float(i % 5) * 25.0f, 70.0f);
            zCVob* vob = new zCVob;
            vob->SetVisual(mesh);
            mesh->Release();
            world.InsertVob(vob);
            vob->SetWorldPosition(at - zVEC3(0.0f, 120.0f, 0.0f));
            numClutter++;
        }
    }
    ~zCMeleeBenchArena()
    {
        cam.RemoveDebugVobs();
        world.ClearWorld();
        zCRenderCamera::activeCam = nullptr;
        zCRenderCamera::vobCalls = zTCameraVobCalls{};
        if (board)
            zRndHeadless_Down();
    }

    // One melee step from the line behind the player; the rays it counted.
    int Step()
    {
        camVob->trafoOSToWS.SetTranslation(middle + zVEC3(0.0f, 120.0f, -300.0f));
        camVob->trafo.SetTranslation(middle + zVEC3(0.0f, 120.0f, -300.0f));
        cam.rayTestCount = 0;
        camVob->BeginMovement();
        cam.AI_Melee();
        camVob->EndMovement();
        cam.TransitionStep();
        return cam.rayTestCount;
    }

    zCClassRegistration foundation, render, worldClasses, camera;
    zCRnd_Glide* board = nullptr;
    zCWorld world;
    zCRenderCamera view;
    zCAICamera cam;
    zCVob* target = nullptr;
    zCVob* camVob = nullptr;
    zVEC3 middle;
    int numClutter = 0;
};

void MeleeSearch(benchmark::State& state, float fov)
{
    zCMeleeBenchArena arena(int(state.range(0)));
    arena.view.SetFOV(fov);
    long rays = 0, calls = 0;
    for (auto _ : state) {
        rays += arena.Step();
        calls++;
    }
    state.counters["rays_per_call"] = double(rays) / double(calls ? calls : 1);
    state.counters["rays_per_opponent"] = double(rays) / double(calls ? calls : 1) / double(state.range(0));
    state.counters["obstacles"] = arena.numClutter;
    state.SetItemsProcessed(rays);
}

void BM_CameraMeleeSearch(benchmark::State& state) { MeleeSearch(state, 2.0f); }
BENCHMARK(BM_CameraMeleeSearch)->Arg(1)->Arg(3)->Arg(5)->Arg(8);

void BM_CameraMeleeSearchNarrow(benchmark::State& state) { MeleeSearch(state, 0.05f); }
BENCHMARK(BM_CameraMeleeSearchNarrow)->Arg(1)->Arg(3)->Arg(5)->Arg(8);

void BM_CameraMeleeDebug(benchmark::State& state)
{
    zCMeleeBenchArena arena(3);
    arena.Step();
    if (state.range(0)) {
        arena.cam.CreateDebugVobs();
        arena.cam.showDots = 1;
    }
    zCAICamera::overlayPrintHook = [](int, int, const zTEXT& text) { benchmark::DoNotOptimize(text.c_str()); };
    for (auto _ : state) {
        arena.camVob->BeginMovement();
        arena.cam.DrawControlDots();
        if (state.range(0))
            arena.cam.DrawDebugInfo();
        arena.camVob->EndMovement();
    }
    zCAICamera::overlayPrintHook = nullptr;
    zlineCache.Clear();
}
BENCHMARK(BM_CameraMeleeDebug)->Arg(0)->Arg(1);

} // namespace
