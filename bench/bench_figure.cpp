// ============================================================================
//  bench_figure.cpp - the project's own figure (data/anims/FIGURE.MDS)
//
//  BM_FigureLoad: the figure's model script loaded from the exports once,
//  then from the caches that load wrote in the timed loop; the counter
//  source_over_cache is the time of the load from the exports over one load
//  from the caches.
//
//  BM_FigureRun/N: N figures in five files before a 640 x 480 camera (each
//  in full view, so each draws as much), all running S_RUNL; a pass advances each by one 40 ms frame, deforms its soft skin and
//  draws it through a renderer that only counts polygons. Items are figures,
//  so items per second shows the cost per figure across 10 to 500.
// ============================================================================
#include "zBareRenderer.h"
#include "zBenchCamera.h"
#include "zBenchTime.h"
#include "zConfig.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zObject.h"
#include "zPolygon.h"
#include "z3d.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class zCBenchPolyCounter : public zCBareRenderer {
public:
    void        DrawPoly(zCPolygon*) override { ++polys; }
    void        DrawPolyList(int count, zCPolygon**) override { polys += count; }
    long        polys = 0;
};

// A scratch game root holding a copy of the figure's exports; made current.
class zCBenchFigureRoot {
public:
    zCBenchFigureRoot()
    {
        zLOG::SetConsoleOutput(0);
        zLOG::SetViewerOutput(0);
        zLOG::msgBoxLevel = 99;
        std::string tmpl = "/tmp/skarbel-bench-figure-XXXXXX";
        root = mkdtemp(tmpl.data());
        std::filesystem::copy(std::string(SKARBEL_DATA_DIR) + "/anims", root, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(root + "/_COMPILED/ANIMS");
        zconfig.InitDefault(root);
    }
    ~zCBenchFigureRoot()
    {
        zconfig.Clear();
        std::filesystem::current_path(before);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    zCModelPrototype* Load() { return zCModelPrototype::Load("FIGURE.MDS"); }

    std::filesystem::path before = std::filesystem::current_path();
    std::string root;
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
};

void BM_FigureLoad(benchmark::State& state)
{
    zCBenchFigureRoot figure;
    auto load = [&] {
        zCModelPrototype* proto = figure.Load();
        const int count = proto ? proto->anis.numInArray : 0;
        if (proto)
            proto->Release();
        return count;
    };
    const auto start = std::chrono::steady_clock::now();
    const int anis = load();
    if (anis == 0)
        return state.SkipWithError("the figure did not load");
    const double source = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state)
        benchmark::DoNotOptimize(load());
    state.SetItemsProcessed(state.iterations() * anis);
    state.counters["source_over_cache"] = source / zBenchSecondsPerCall(load);
}

void BM_FigureRun(benchmark::State& state)
{
    const int count = int(state.range(0));
    zCBenchPolyCounter rnd;
    zCRenderer* savedRenderer = zrenderer;
    zrenderer = &rnd;
    zCBenchFigureRoot figure;
    zCModelPrototype* proto = figure.Load();
    if (!proto) {
        zrenderer = savedRenderer;
        return state.SkipWithError("the figure did not load");
    }
    std::vector<std::unique_ptr<zCModel, void (*)(zCModel*)>> models;
    std::vector<zMAT4> places;
    for (int i = 0; i < count; ++i) {
        proto->refCtr++;
        models.emplace_back(new zCModel(proto), [](zCModel* m) { m->Release(); });
        models.back()->StartAni("S_RUNL", zCModel::zMDL_STARTANI_DEFAULT);
        places.push_back(zMAT4::MakeTranslation(zVEC3(float(i % 5 - 2) * 60.0f, 0.0f, 500.0f)));
    }
    zCRenderCamera cam;
    zBenchCamera640(cam, nullptr, 20000.0f);
    const zMAT4 eye = zMAT4::MakeTranslation(zVEC3(0.0f, 100.0f, 0.0f));
    zframeClock.frameTime = 40;
    zframeClock.frameTimeFloat = 40.0f;
    for (auto _ : state) {
        zCPolygon::ResetClipPools();
        cam.camMatrixInv = eye;
        cam.MakeCurrent();
        const zMAT4 view = cam.camMatrix;
        for (int i = 0; i < count; ++i) {
            zCModel& model = *models[size_t(i)];
            model.ProcessAniFrame();
            cam.camMatrix = view * places[size_t(i)];
            cam.camMatrixInv = cam.camMatrix.InverseRigid();
            zCRenderCamera::activeCamPos = cam.camMatrixInv.GetTranslation();
            cam.BuildFrustumPlanes();
            zTRenderContext context;
            context.clipFlags = -1;
            model.Render(context);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["polys_per_figure"] = double(rnd.polys) / double(state.iterations()) / double(count);
    zCRenderCamera::activeCam = nullptr;
    models.clear();
    proto->Release();
    zrenderer = savedRenderer;
}

} // namespace

BENCHMARK(BM_FigureLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FigureRun)->Arg(10)->Arg(50)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
