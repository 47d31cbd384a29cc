// ============================================================================
//  bench_sky.cpp - the outdoor sky's per-frame work
//
//  BM_SkyCloudShadow tints N level vertices (quads of four) through the light
//  table, without and with cloud shadows (the sine road), in the batches the
//  render's level pass hands the sky (a leaf's visible polygons, at most
//  zBSP_LIGHT_BATCH_POLYS at once); the goal: cost per vertex flat from 10k
//  to 1M, the sine road at most 3 x the table road (ratio_to_table: the two
//  roads timed in turns, in CPU time).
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
#include "zBspTestKit.h"
#include "zCamera.h"
#include "zFrameClock.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zRenderer.h"
#include "zRndGlide_Headless.h"
#include "tests/zBareRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

class zCSkyBenchRenderer : public zCBareRenderer {};

// Quads of four vertices spread over a 20000-unit square, light levels varied;
// vertices and polygons each in one block, as a level mesh keeps them close.
struct zTSkyBenchPolys {
    long        count;
    std::unique_ptr<zCMeshVertex[]> verts;
    std::unique_ptr<zCPolygon[]> polys;
    std::vector<zCPolygon*> list;                               // the polygons in drawing order
    zTRGBA      light[zBSP_LIGHT_BATCH_CORNERS];

    explicit zTSkyBenchPolys(long vertices)
        : count(vertices / 4), verts(new zCMeshVertex[size_t(count) * 4]), polys(new zCPolygon[size_t(count)])
    {
        list.reserve(size_t(count));
        for (long q = 0; q < count; ++q) {
            zCPolygon& poly = polys[size_t(q)];
            const float x = float(q % 1000) * 20.0f, z = float(q / 1000 % 1000) * 20.0f;
            for (int k = 0; k < 4; ++k) {
                zCMeshVertex& v = verts[size_t(q) * 4 + size_t(k)];
                v.position = zVEC3(x + float(k & 1) * 20.0f, 0.0f, z + float(k >> 1) * 20.0f);
                poly.AddVertex(&v);
                poly.feature[k]->lightStat = zTRGBA{uint8_t((q * 7 + k * 60) & 255), 0, 0, 255};
            }
            poly.ResetClipVertList();
            list.push_back(&poly);
        }
    }

    // What the level pass asks of the sky for these polygons, batch by batch.
    void        Shade(zCSkyControler_Outdoor& sky)
    {
        for (long q = 0; q < count; q += zBSP_LIGHT_BATCH_POLYS)
            sky.ApplyCloudShadowToBatch(&list[size_t(q)], int(std::min<long>(count - q, zBSP_LIGHT_BATCH_POLYS)),
                                        light);
    }
};

void BM_SkyCloudShadow(benchmark::State& state)
{
    zCSkyBenchRenderer rnd;
    zrenderer = &rnd;
    zCSkyControler_Outdoor sky;
    sky.SetTime(0.1f);
    sky.Interpolate();
    sky.cloudShadowScale = state.range(1) ? 1.0f : 0.0f;
    zTSkyBenchPolys level(state.range(0));
    zframeClock.Reset();
    for (auto _ : state) {
        zframeClock.totalTimeFloat += 40.0f;
        level.Shade(sky);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(level.count) * 4);
    if (state.range(1)) {
        // The sine road against the table road over the same level, in turns.
        auto pass = [&](float scale) {
            return [&, scale] {
                sky.cloudShadowScale = scale;
                zframeClock.totalTimeFloat += 40.0f;
                level.Shade(sky);
                benchmark::ClobberMemory();
            };
        };
        zBenchSetRatio(state, "ratio_to_table", zBenchCpuRatioInTurns(pass(1.0f), pass(0.0f), 15, 0.02));
    }
    zrenderer = nullptr;
}
BENCHMARK(BM_SkyCloudShadow)->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})->Unit(benchmark::kMicrosecond);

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
