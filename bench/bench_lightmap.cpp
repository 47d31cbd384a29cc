// ============================================================================
//  bench_lightmap.cpp - lightmaps of generated compiled levels
//
//  Indoor: 6 x 6 halls of 1200 x 400 x 1200, every face 8 x 8 quads sharing
//  their corners. Outdoor: a terrain grid with 4 x 4 such halls standing on
//  it, the halls' faces marked as sector polygons (the terrain gets no
//  lightmaps). 4 to 64 static lights of range 1500 spread over the level.
//  Each case runs on one thread and on every core; the two runs must give
//  the same texels. Counters: texels, texels/s and ms per 1,000 texels on
//  one core and on all cores, cores, and speedup (one-core time over
//  all-core time; the goal is at least 0.7 x cores).
// ============================================================================
#include "zBareRenderer.h"
#include "zBenchWorld.h"
#include "zWorld_Lightmap.h"

#include "zBSP.h"
#include "zBSP_Constr.h"
#include "zError.h"
#include "zTexture.h"
#include "zVobLight.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Keeps a checksum of what it is filled with.
class zCBenchLightmap : public zCTexture {
public:
    void        GetDimensions(int& w, int& h) override { w = h = 0; }
    void        LoadData() override {}
    void        ReleaseData() override {}
    void        Draw(int, int, int, int) override {}
    void        SetByArray(const void* texels, int w, int h, int) override
    {
        const float* rgb = static_cast<const float*>(texels);
        for (int i = 0; i < w * h * 3; ++i) {
            uint32_t word;
            std::memcpy(&word, &rgb[i], sizeof word);
            sum = sum * 1000003u + word;
        }
        this->texels = w * h;
    }
    uint64_t    sum = 0;
    int         texels = 0;
};

using zCBenchLightmapRenderer = zCTextureMakingRenderer<zCBenchLightmap>;

// A face of n x n quads sharing corners, spanned by a and b; it faces along a x b.
void zAddFace(zCMesh* mesh, const zVEC3& origin, const zVEC3& a, const zVEC3& b, int n)
{
    std::vector<zCMeshVertex*> v;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            v.push_back(mesh->AddVertex(origin + b * (float(i) / n) + a * (float(j) / n)));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int k = j * (n + 1) + i;
            mesh->AddQuad(v[k], v[k + 1], v[k + n + 2], v[k + n + 1]);
        }
}

// The inward faces of a box room.
void zAddRoom(zCMesh* mesh, const zVEC3& lo, const zVEC3& size, int n)
{
    const zVEC3 X(size.x, 0, 0), Y(0, size.y, 0), Z(0, 0, size.z);
    zAddFace(mesh, lo, Z, X, n);
    zAddFace(mesh, lo + Y, X, Z, n);
    zAddFace(mesh, lo, X, Y, n);
    zAddFace(mesh, lo + Z, Y, X, n);
    zAddFace(mesh, lo, Y, Z, n);
    zAddFace(mesh, lo + X, Z, Y, n);
}

constexpr int kRooms = 6;                                       // indoor: per side
constexpr int kHouses = 4;                                      // outdoor: per side
constexpr float kSpacing = 1500.0f;
const zVEC3     kHall(1200.0f, 400.0f, 1200.0f);

void zMakeLevel(zCWorld& world, int mode, int numLights)
{
    zCMesh* mesh = world.constrBspTree.mesh;
    const int side = mode == zBSP_MODE_INDOOR ? kRooms : kHouses;
    if (mode == zBSP_MODE_OUTDOOR)
        zAddFace(mesh, zVEC3(-200, 0, -200), zVEC3(0, 0, kSpacing * side + 400), zVEC3(kSpacing * side + 400, 0, 0),
                 16);                                           // the ground, facing up
    const int firstSector = mesh->numPoly;
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            zAddRoom(mesh, zVEC3(x * kSpacing, 1.0f, z * kSpacing), kHall, 8);
    world.constrBspTree.InitParams(mode);
    world.constrBspTree.BuildTree(1.0f);
    world.bspTree.Build(&world.constrBspTree);
    world.compiled = 1;
    if (mode == zBSP_MODE_OUTDOOR) {
        zCMesh* level = world.bspTree.GetMesh();
        for (int i = firstSector; i < level->numPoly; ++i)
            level->polyList[i]->flags |= 8;
    }
    for (int i = 0; i < numLights; ++i) {
        const int room = (i * 7) % (side * side);
        zCVobLight* light = new zCVobLight;
        world.InsertVob(light);
        light->SetWorldPosition(zVEC3((room % side) * kSpacing + 200.0f + 400.0f * float(i % 3),
                                      60.0f + 80.0f * float(i % 4), (room / side) * kSpacing + 300.0f + 200.0f * float(i % 4)));
        light->SetLightRange(1500.0f, true);
        light->lightData.color = zTRGBA{uint8_t(120 + i * 2), 180, uint8_t(255 - i * 3), 255};
    }
}

struct zTLightmapRun {
    double seconds = 0.0;
    int texels = 0;
    uint64_t sum = 0;                                           // over every lightmap, in polygon order
};

zTLightmapRun zGenerate(zCWorld& world, int threads)
{
    zCLightmapGenerator::s_numThreads = threads;
    const int settings[1] = {1};
    const auto start = std::chrono::steady_clock::now();
    world.GenerateLightmaps(settings);
    zTLightmapRun run;
    run.seconds = zBenchSeconds(start, std::chrono::steady_clock::now());
    zCMesh* mesh = world.bspTree.GetMesh();
    zCTexture* last = nullptr;
    for (int i = 0; i < mesh->numPoly; ++i) {
        auto* lm = static_cast<zCBenchLightmap*>(mesh->polyList[i]->lightmap);
        if (!lm)
            continue;
        run.sum = run.sum * 31u + lm->sum;
        if (lm != last)
            run.texels += lm->texels;                           // a surface's polygons follow each other
        last = lm;
    }
    return run;
}

void BM_Lightmaps(benchmark::State& state)
{
    zCWorldBenchScope scope;
    zCBenchLightmapRenderer renderer;
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(0);
    const int mode = int(state.range(0));
    const int numLights = int(state.range(1));
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    zCWorld world;
    zMakeLevel(world, mode, numLights);
    zTLightmapRun all, one;
    for (auto _ : state) {
        all = zGenerate(world, cores);
        state.SetIterationTime(all.seconds);
    }
    one = zGenerate(world, 1);
    zCLightmapGenerator::s_numThreads = 0;
    if (one.sum != all.sum || one.texels != all.texels)
        return state.SkipWithError("one thread and every core made different lightmaps");
    const double texels = double(all.texels);
    state.counters["texels"] = texels;
    state.counters["texels_per_s_1core"] = texels / one.seconds;
    state.counters["texels_per_s_all"] = texels / all.seconds;
    state.counters["ms_per_1k_texels_1core"] = one.seconds * 1e3 / (texels / 1000.0);
    state.counters["ms_per_1k_texels_all"] = all.seconds * 1e3 / (texels / 1000.0);
    state.counters["cores"] = cores;
    state.counters["speedup"] = one.seconds / all.seconds;
}
BENCHMARK(BM_Lightmaps)->ArgsProduct({{0, 1}, {4, 16, 64}})->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
