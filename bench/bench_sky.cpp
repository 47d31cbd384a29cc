// ============================================================================
//  bench_sky.cpp - the outdoor sky's per-frame work
//
//  BM_SkyCloudShadow tints N level vertices (quads of four) through the light
//  table, without and with cloud shadows (the sine road), in the batches the
//  render's level pass hands the sky (a leaf's visible polygons, at most
//  zBSP_LIGHT_BATCH_POLYS at once), each batch prepared just before as the
//  pass prepares it: every polygon of it culled, clipped (a leaf wholly in
//  view: its own outline) and projected by zCBspTree::PreparePoly, so the
//  shade finds the polygons as the game hands them. The level goes through
//  the BSP build an outdoor level goes through, and the batches are its
//  leaves' polygons in the build's order, as the game's levels hand them,
//  their corner blocks laid out leaf by leaf as the build lays them out
//  (memory_run: polygons handed side by side in memory on average). Each iteration is such a
//  frame; its time is the shade's alone, each batch's call timed on the wall
//  clock (reading the thread's CPU clock is a system call costing several
//  times a batch's shade; the wall clock's own cost is taken off), a batch
//  the scheduler interrupted (over 50 us, some fifty times a cold batch)
//  left out and the frame's time scaled to all its vertices. The goal: cost
//  per vertex flat from 10k to 1M, the sine road at most 3 x the table road
//  (ratio_to_table: the two roads' shade timed so, in turns). The sizes run
//  one after the other, at different moments of a noisy machine, so the
//  larger levels also give their growth measured in turns against a 10k
//  (and the 1M against a 100k) level: growth_from_10k, growth_from_100k.
//  layout_ms: laying the level's corner blocks out in leaf order from a
//  random scatter, the most the build or a load pays for that order.
//  BM_SkyInterpolate blends the presets and rebuilds the light table for a
//  moving time; the goal: constant per call. BM_SkyBoardFrame draws an
//  outdoor frame at 640 x 480 on the software board over terrain grids of
//  growing size and reports the sky's part (sky_ms) beside the whole frame
//  (frame_ms); the goal: sky_ms flat, since the sky draws no level geometry.
// ============================================================================
#include "zSky.h"

#include "z3d.h"
#include "zBenchCamera.h"
#include "zBenchGlideTex.h"
#include "zBenchTime.h"
#include "zBenchWorld.h"
#include "zBSP.h"
#include "zBSP_Constr.h"
#include "zBspTestKit.h"
#include "zCamera.h"
#include "zFrameClock.h"
#include "zLevelMeshTestKit.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zRenderer.h"
#include "zRndGlide_Headless.h"
#include "tests/zBareRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

class zCSkyBenchRenderer : public zCBareRenderer {};

// Quads of four vertices spread over a 20000-unit square, light levels varied,
// put through the BSP build an outdoor level goes through (the construction
// tree over the level's mesh, then the render tree), so that the batches are
// the leaves' polygons in the order the build files them: a leaf is a patch
// of the ground, its strips each a run of polygons side by side in memory,
// a jump between strips and between leaves (what the game's levels give, far
// from the mesh's own order). The ground faces up to a camera high above it,
// and every polygon has a material, so the pass's preparation finds each one
// to be lit and drawn.
struct zTSkyBenchPolys {
    long        count = 0;                                      // polygons handed to the sky
    long        corners = 0;
    double      meanRun = 0;                                    // polygons a batch hands with their corner blocks
                                                                // side by side (either way), on average
    zCBspTree   tree;
    std::vector<zCPolygon*> list;                               // the polygons in drawing order
    std::vector<std::pair<long, int>> batches;                  // first in list, count
    zCRenderCamera cam;
    zTRGBA      light[zBSP_LIGHT_BATCH_CORNERS];
    long        prepared = 0;                                   // polygons to be lit in the last frame
    double      clockCost = 0;                                  // an empty timing's seconds (EmptyTimingSeconds)

    explicit zTSkyBenchPolys(long vertices)
    {
        zCMaterial* ground = new zCMaterial;
        {
            zCMesh* source = new zCMesh;
            zCLevelMeshBuilder build(source);
            for (long q = 0; q < vertices / 4; ++q) {
                const float x = float(q % 1000) * 20.0f, z = float(q / 1000 % 1000) * 20.0f;
                build.Quad(zVEC3(x, 0.0f, z), zVEC3(x, 0.0f, z + 20.0f), zVEC3(x + 20.0f, 0.0f, z + 20.0f),
                           zVEC3(x + 20.0f, 0.0f, z), zVEC3(0.0f, 1.0f, 0.0f), ground, false);
            }
            zCBspConstrTree constr;
            constr.InitParams(zBSP_MODE_OUTDOOR);
            constr.AddPolys(source, zMAT4::MakeIdentity());
            source->Release();
            constr.BuildTree(1.0f);
            tree.Build(&constr);
        }
        ground->Release();
        list.reserve(size_t(tree.numPolys));
        std::unordered_set<const zCPolygon*> listed;            // a polygon in several leaves is drawn once
        for (int l = 0; l < tree.numLeafs; ++l) {
            const zCBspTreeLeaf& leaf = tree.leafList[l];
            int n = 0;
            for (int i = 0; i < leaf.numPolys; ++i) {
                if (!listed.insert(leaf.polyList[i]).second)
                    continue;
                if (n == zBSP_LIGHT_BATCH_POLYS) {
                    batches.emplace_back(long(list.size()) - n, n);
                    n = 0;
                }
                list.push_back(leaf.polyList[i]);
                ++n;
            }
            if (n > 0)
                batches.emplace_back(long(list.size()) - n, n);
        }
        count = long(list.size());
        long runs = 0;                                          // of corner blocks side by side
        for (const auto& [first, n] : batches)
            for (int i = 0; i < n; ++i) {
                const auto at = [&](int k) { return reinterpret_cast<uintptr_t>(list[size_t(first + k)]->vertex); };
                runs += i == 0 || (at(i) > at(i - 1) ? at(i) - at(i - 1) : at(i - 1) - at(i)) > 256;
            }
        meanRun = runs > 0 ? double(count) / double(runs) : 0.0;
        for (long q = 0; q < count; ++q)
            for (int k = 0; k < list[size_t(q)]->polyNumVert; ++k, ++corners)
                list[size_t(q)]->feature[k]->lightStat = zTRGBA{uint8_t((q * 7 + k * 60) & 255), 0, 0, 255};
        zBenchCamera640(cam, nullptr, 60000.0f);
        cam.camMatrixInv = zMAT4::MakeIdentity();
        cam.camMatrixInv.PostRotateX(90.0f);                    // looking straight down
        cam.camMatrixInv.SetTranslation(zVEC3(10000.0f, 20000.0f, 2500.0f));
        clockCost = EmptyTimingSeconds();
    }

    // What an empty timing adds, found once for the process, so every level
    // takes off the same. An empty timing reads about 20 ns or about 30 ns,
    // near half of each: its median flips between the two from one level to
    // the next (some 5 % of a batch's shade). The mean of the middle 80 % is
    // what a batch's timing gains on average, interruptions left out.
    static double EmptyTimingSeconds()
    {
        static const double seconds = [] {
            std::vector<double> empty;
            for (int i = 0; i < 10001; ++i) {
                const auto start = std::chrono::steady_clock::now();
                empty.push_back(zBenchSeconds(start, std::chrono::steady_clock::now()));
            }
            std::sort(empty.begin(), empty.end());
            const size_t trim = empty.size() / 10;
            double sum = 0;
            for (size_t i = trim; i < empty.size() - trim; ++i)
                sum += empty[i];
            return sum / double(empty.size() - 2 * trim);
        }();
        return seconds;
    }

    // A frame of the level pass over these polygons, batch by batch: each
    // polygon of the batch prepared, then the sky asked for the batch's
    // light. Gives the shade's seconds, scaled from the batches kept.
    double      Frame(zCSkyControler_Outdoor& sky)
    {
        cam.MakeCurrent();
        ++zCBspTree::s_renderFrame;
        zframeClock.totalTimeFloat += 40.0f;
        prepared = 0;
        double spent = 0;
        long kept = 0;
        for (const auto& [first, n] : batches) {
            zCPolygon* const* batch = &list[size_t(first)];
            for (int i = 0; i < n; ++i)
                prepared += zCBspTree::PreparePoly(batch[i], 0) == 2;
            const auto start = std::chrono::steady_clock::now();
            sky.ApplyCloudShadowToBatch(batch, n, light);
            const double took = zBenchSeconds(start, std::chrono::steady_clock::now());
            if (took < 50e-6) {
                spent += std::max(0.0, took - clockCost);
                kept += n;
            }
        }
        benchmark::ClobberMemory();
        return kept > 0 ? spent * double(count) / double(kept) : 0.0;
    }

    // The shade's seconds per vertex over frames until at least
    // `minSeconds` of it (or ten thousand frames).
    double      ShadePerVertex(zCSkyControler_Outdoor& sky, double minSeconds)
    {
        double spent = 0;
        long frames = 0;
        do {
            spent += Frame(sky);
            ++frames;
        } while (spent < minSeconds && frames < 10000);
        return spent / (double(frames) * double(corners));
    }
};

// The level's shade per vertex over that of a level of `smaller` vertices,
// round by round: both timed at the same moment of the machine, so the
// growth with the level's size is read without the machine's phases.
zTBenchRatio GrowthInTurns(zCSkyControler_Outdoor& sky, zTSkyBenchPolys& level, long smaller)
{
    zTSkyBenchPolys small(smaller);
    const zTBenchRatio growth = zBenchRatioOfRounds(15, [&] {
        const double large = level.ShadePerVertex(sky, 0.003);
        return large / small.ShadePerVertex(sky, 0.003);
    });
    level.cam.MakeCurrent();
    return growth;
}

// The layout of the corner blocks in leaf order over the level's polygons
// first scattered at random: the most the build or a load pays for it (a
// level's mesh comes nearer its leaves' order). The median of three, in
// milliseconds; the blocks end as the build laid them out.
double LayoutMs(zTSkyBenchPolys& level)
{
    zCBspTree& tree = level.tree;
    std::vector<zCPolygon*> holders(tree.treePolyList, tree.treePolyList + tree.numPolys);
    holders.insert(holders.end(), tree.mesh->polyList, tree.mesh->polyList + tree.mesh->numPoly);
    std::vector<zCPolygon*> scattered = level.list;
    double took[3];
    for (int r = 0; r < 3; ++r) {
        std::shuffle(scattered.begin(), scattered.end(), std::mt19937(unsigned(r + 1)));
        zCPolygon::LayOutCornerBlocks(scattered.data(), int(scattered.size()), holders.data(), int(holders.size()));
        const auto start = std::chrono::steady_clock::now();
        tree.LayOutLeafCorners();
        took[r] = zBenchSeconds(start, std::chrono::steady_clock::now()) * 1e3;
    }
    std::sort(took, took + 3);
    return took[1];
}

void BM_SkyCloudShadow(benchmark::State& state)
{
    zCSkyBenchRenderer rnd;
    zrenderer = &rnd;
    zCSkyControler_Outdoor sky;
    sky.SetTime(0.1f);
    sky.Interpolate();
    const float scale = state.range(1) ? 1.0f : 0.0f;
    sky.cloudShadowScale = scale;
    zTSkyBenchPolys level(state.range(0));
    const double layoutMs = LayoutMs(level);
    zframeClock.Reset();
    level.Frame(sky);
    if (level.prepared != level.count) {
        state.SkipWithError("a polygon was not prepared to be lit");
    } else {
        for (auto _ : state)
            state.SetIterationTime(level.Frame(sky));
        state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(level.corners));
        state.counters["clock_ns"] = level.clockCost * 1e9;
        state.counters["leafs"] = level.tree.numLeafs;
        state.counters["memory_run"] = level.meanRun;
        state.counters["layout_ms"] = layoutMs;
        if (level.corners > 10000)
            zBenchSetRatio(state, "growth_from_10k", GrowthInTurns(sky, level, 10000));
        if (level.corners > 100000)
            zBenchSetRatio(state, "growth_from_100k", GrowthInTurns(sky, level, 100000));
    }
    if (state.range(1) && level.prepared == level.count) {
        // The sine road against the table road over the same level, in turns.
        zBenchSetRatio(state, "ratio_to_table", zBenchRatioOfRounds(15, [&] {
            sky.cloudShadowScale = 1.0f;
            const double sine = level.ShadePerVertex(sky, 0.005);
            sky.cloudShadowScale = 0.0f;
            return sine / level.ShadePerVertex(sky, 0.005);
        }));
    }
    zCRenderCamera::activeCam = nullptr;
    zrenderer = nullptr;
}
BENCHMARK(BM_SkyCloudShadow)->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SkyInterpolate(benchmark::State& state)
{
    zCSkyBenchRenderer rnd;
    zrenderer = &rnd;
    zCSkyControler_Outdoor sky;
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.0001f;
        if (t > 1.0f)
            t -= 1.0f;
        sky.SetTime(t);
        sky.Interpolate();
        benchmark::DoNotOptimize(sky.polyLightTable[254]);
    }
    zrenderer = nullptr;
}
BENCHMARK(BM_SkyInterpolate);

void BM_SkyBoardFrame(benchmark::State& state)
{
    zCWorldBenchScope scope;
    zLOG::SetConsoleOutput(0);
    zrenderer = nullptr;
    zCRnd_Glide* rnd = zRndHeadless_Up("voodoo2");
    rnd->Vid_SetMode(640, 480, 16);
    zCWorld::InstallRenderCalls();
    zSkyInstall();
    {
        zCWorld world;
        const int cells = int(state.range(0));
        zBspGridTree grid(world.bspTree, zBSP_MODE_OUTDOOR, cells, 12000.0f / float(cells));
        world.compiled = 1;
        // The ground's texture and the sky's, made in memory under the keys the
        // sky loads them by, so that nothing is looked for on disk.
        auto* sky = static_cast<zCSkyControler_Outdoor*>(world.SelectSkyControler());
        std::vector<zTEXT> names = {"SKYBENCH.TGA", "UNSUN5.TGA", "MOON.TGA"};
        for (zCSkyState* s : sky->states)
            for (const zCSkyLayerData& layer : s->layer)
                if (!layer.texName.empty() && !zCTexture::SearchName(zCTexture::GetKeyName(layer.texName)))
                    names.push_back(zCTexture::GetKeyName(layer.texName));
        std::vector<zCTexture*> textures;
        for (const zTEXT& name : names) {
            zCTex_RndGlide* tex = zBenchChainTexture(128, 128, 8, GR_TEXFMT_RGB_565);
            uint16_t* texels = static_cast<uint16_t*>(tex->fileData.data);
            for (uint32_t i = 0; i < tex->fileData.memRequired / 2; ++i)
                texels[i] = uint16_t((i * (11 + textures.size())) ^ (i >> 7) * 0x0841);
            tex->name = name;
            textures.push_back(tex);
        }
        zCMaterial* ground = new zCMaterial;
        ground->SetTexture(textures[0]->AddRef());              // the material holds one reference
        grid.mesh->SetMaterial(ground);
        ground->Release();
        grid.mesh->SetStaticLight(zTRGBA{200, 200, 200, 255});
        sky->SetTime(0.1f);

        zCVob* camVob = new zCVob;
        world.InsertVob(camVob);
        camVob->trafo = zMAT4::MakeIdentity();
        camVob->trafo.PostRotateX(-10.0f);
        camVob->trafo.SetTranslation(zVEC3(6000.0f, 300.0f, 1000.0f));
        camVob->trafoOSToWS = camVob->trafo;
        zCRenderCamera cam;
        zBenchCamera640(cam, camVob, 12000.0f);
        zframeClock.Reset();
        zframeClock.SetFrameTime(40.0f);

        cam.MakeCurrent();                                      // a first frame makes the planets and
        zskyControler = sky;                                    // downloads the textures
        world.Render(&cam);
        double skyMs = 0.0, frameMs = 0.0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            rnd->BeginFrame();
            cam.MakeCurrent();
            zskyControler = sky;
            sky->RenderSkyPre();
            sky->RenderSkyPost();
            rnd->EndFrame();
            zglide.grSstIdle();
            const auto skyEnd = std::chrono::steady_clock::now();
            world.Render(&cam);
            zglide.grSstIdle();
            const auto end = std::chrono::steady_clock::now();
            skyMs += zBenchSeconds(start, skyEnd) * 1e3;
            frameMs += zBenchSeconds(skyEnd, end) * 1e3;
            zframeClock.totalTimeFloat += 40.0f;
        }
        const double n = double(state.iterations());
        state.counters["sky_ms"] = skyMs / n;
        state.counters["frame_ms"] = frameMs / n;
        state.counters["sky_share"] = skyMs / frameMs;
        state.counters["level_tris"] = double(cells) * double(cells) * 2.0;
        world.DeleteVobs(nullptr);
        for (zCTexture* tex : textures)
            tex->Release();
    }
    zCreateSkyControlerHook = nullptr;
    zskyControler = nullptr;
    zRndHeadless_Down();
}
BENCHMARK(BM_SkyBoardFrame)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
