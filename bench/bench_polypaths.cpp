// ============================================================================
//  bench_polypaths.cpp - deferred polygons and mesh drawing
//
//  Both run the Glide renderer headless on the board linked into this
//  program, with the board's window closed: every Glide call is made, none
//  rasterises, so the figures are the engine's own work up to the calls.
//
//  DeferredPolys/n: n transparent polygons at random depths are deferred
//  (not timed), then DrawDeferredPolys sorts and draws them (timed). Goal:
//  time per polygon grows no faster than log n; ns_per_poly_log2n stays flat.
//
//  MeshRender/n: a grid mesh of n triangles in full view, drawn through the
//  camera (box test, back faces, projection, camera light, DrawPoly). Goal:
//  ns per polygon flat over n, and vertices transformed once per draw
//  (verts_per_poly near the grid's 0.5).
// ============================================================================
#include "zGlideHost.h"
#include "z3d.h"
#include "zBenchGrid.h"
#include "zCamera.h"
#include "zMaterial.h"
#include "zRndGlide_Headless.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace {

void* BoardEntry(const char* name)
{
    return hostGlideGetProcAddress(name);
}

// The renderer with a mode set, then the board's window closed.
zCRnd_Glide* ClosedRenderer()
{
    zRndHeadless_UseBoard(&BoardEntry);
    zCRnd_Glide* r = zRndHeadless_Up("voodoo2");
    r->Vid_SetMode(640, 480, 16);
    zglide.grSstWinClose();
    return r;
}

// Triangles with projected corners at random depths, for the deferred list.
struct zTPolySet {
    std::deque<zCMeshVertex>                vertices;
    std::vector<std::unique_ptr<zCPolygon>> polys;

    zTPolySet(int n, zCMaterial* mat)
    {
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> depth(10.0f, 5000.0f), screen(0.0f, 600.0f);
        for (int p = 0; p < n; ++p) {
            polys.push_back(std::make_unique<zCPolygon>());
            zCPolygon* poly = polys.back().get();
            const float z = depth(random), x = screen(random), y = screen(random) * 0.75f;
            for (int i = 0; i < 3; ++i) {
                vertices.emplace_back();
                zCMeshVertex& v = vertices.back();
                v.vertCamSpace = zVEC3(0.0f, 0.0f, z + float(i));
                v.vertCamSpaceZInv = 1.0f / v.vertCamSpace.z;
                v.vertScrX = x + float(i % 2) * 4.0f;
                v.vertScrY = y + float(i / 2) * 4.0f;
                poly->AddVertex(&v);
            }
            poly->SetMaterial(mat);
            poly->ResetClipVertList();
        }
    }
};

void DeferredPolys(benchmark::State& state)
{
    const int n = int(state.range(0));
    zCRnd_Glide* r = ClosedRenderer();
    r->SetRenderMode(4);
    zCMaterial* mat = new zCMaterial;
    mat->color.alpha = 128;
    mat->alphaFunc = zRND_ALPHA_FUNC_BLEND;
    zTPolySet set(n, mat);
    double seconds = 0.0;
    for (auto _ : state) {
        for (const auto& poly : set.polys)
            r->DrawPoly(poly.get());
        const auto start = std::chrono::steady_clock::now();
        r->DrawDeferredPolys();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
    }
    const double perPoly = seconds * 1e9 / (double(state.iterations()) * n);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_poly"] = perPoly;
    state.counters["ns_per_poly_log2n"] = perPoly / std::log2(double(n));
    set.polys.clear();
    mat->Release();
    zRndHeadless_Down();
}
BENCHMARK(DeferredPolys)->Arg(500)->Arg(5000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A 640 x 480 camera that sees the whole grid from the side its polygons face.
void AimAt(zCRenderCamera& cam, const zCMesh* mesh)
{
    const float size = mesh->bbox3D.maxs.x;
    const bool facesMinusZ = mesh->polyList[0]->polyPlane.normal.z < 0.0f;
    cam.vpWidth = 640;
    cam.vpHeight = 480;
    cam.SetFarClipZ(size * 10.0f);
    cam.UpdateViewport();
    zMAT4 pose = zMAT4::MakeIdentity();
    if (!facesMinusZ) {                         // turned half round to look along -z
        pose.v[0].x = -1.0f;
        pose.v[2].z = -1.0f;
    }
    pose.SetTranslation(zVEC3(size * 0.5f, size * 0.5f, facesMinusZ ? -size * 1.5f : size * 1.5f));
    cam.camMatrixInv = pose;
    cam.MakeCurrent();
}

void MeshRender(benchmark::State& state)
{
    zCRnd_Glide* r = ClosedRenderer();
    r->SetRenderMode(4);
    zCMaterial* mat = new zCMaterial;
    zCMesh* mesh = MakeGrid(int(state.range(0)), mat);
    zCRenderCamera cam;
    AimAt(cam, mesh);
    zCPolygon::ResetClipPools();
    r->drawStats = zTRnd_DrawStats{};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(mesh->Render(-1));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double drawn = double(r->drawStats.numPolysDrawn);
    state.SetItemsProcessed(int64_t(drawn));
    state.counters["polys_per_draw"] = drawn / double(state.iterations());
    state.counters["verts_per_poly"] = double(r->drawStats.numVertTransformed) / std::max(1.0, drawn);
    state.counters["ns_per_poly"] = seconds * 1e9 / std::max(1.0, drawn);
    zCRenderCamera::activeCam = nullptr;
    mesh->Release();
    mat->Release();
    zRndHeadless_Down();
}
BENCHMARK(MeshRender)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
