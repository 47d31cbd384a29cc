// ============================================================================
//  bench_glide.cpp - fill and triangle rates of the software 3D board
//
//  Fill: full-screen layers at 640 x 480, bilinear-filtered, mip-mapped,
//  perspective-textured, Gouraud-modulated, W-buffered (each layer nearer
//  than the last, so every pixel passes), with and without alpha blending
//  and table fog, on one thread and on every core. Triangles: small
//  Gouraud-textured triangles scattered over the screen.
//  The labels carry the boards' own figures: a Voodoo Graphics fills about
//  50 Mpixels/s, a Voodoo2 SLI pair about 180 Mpixels/s (our goals).
// ============================================================================
#include "glide.h"
#include "hostGlide.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

int AllCores()
{
    return (int)std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
}

GrVertex V(float x, float y, float r, float g, float b, float a, float w, float s, float t)
{
    GrVertex v;
    std::memset(&v, 0, sizeof(v));
    v.x = x + 786432.0f;
    v.y = y + 786432.0f;
    v.r = r;
    v.g = g;
    v.b = b;
    v.a = a;
    v.oow = 1.0f / w;
    v.tmuvtx[0].sow = s / w;
    v.tmuvtx[0].tow = t / w;
    return v;
}

// The renderer's usual textured state on a fresh 640 x 480 board.
void OpenBoard(int threads, bool blend, bool fog)
{
    hostGlideReset();
    hostGlideSetBoard("voodoo:4:4");
    hostGlideSetThreads(threads);
    grGlideInit();
    grSstWinOpen(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_RGBA, GR_ORIGIN_UPPER_LEFT, 2, 1);

    std::vector<FxU16> tex;
    for (int side = 256; side >= 1; side /= 2)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                tex.push_back((FxU16)(((x * 7) ^ (y * 13)) * 0x0841 + side));
    GrTexInfo info{GR_LOD_1, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, tex.data()};
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    grTexMipMapMode(GR_TMU0, GR_MIPMAP_NEAREST, FXFALSE);
    grTexLodBiasValue(GR_TMU0, 0.5f);
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
    grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, GR_COMBINE_FUNCTION_LOCAL,
                 GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
    grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                   GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_CONSTANT,
                   GR_COMBINE_OTHER_ITERATED, FXFALSE);
    grConstantColorValue(0xFFFFFFFF);
    grDepthBufferMode(GR_DEPTHBUFFER_WBUFFER);
    grDepthBufferFunction(GR_CMP_LESS);
    grDepthMask(FXTRUE);
    grDitherMode(GR_DITHER_4x4);
    if (blend)
        grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ZERO, GR_BLEND_ZERO);
    if (fog) {
        GrFog_t table[GR_FOG_TABLE_SIZE];
        guFogGenerateLinear(table, 50.0f, 3000.0f);
        grFogTable(table);
        grFogColorValue(0x80808000);
        grFogMode(GR_FOG_WITH_TABLE);
    }
}

// One frame: a clear and four full-screen layers, each a quad leaning into
// the distance (w from 60 to 900 over its height), each nearer than the last.
void Frame(float shift)
{
    grBufferClear(0, 0, 0xFFFF);
    for (int layer = 0; layer < 4; ++layer) {
        const float nearW = 60.0f - layer * 10.0f, farW = 900.0f - layer * 150.0f;
        const GrVertex q[4] = {V(0, 0, 255, 200, 160, 180, farW, shift, 0),
                               V(640, 0, 160, 255, 200, 140, farW, shift + 2048, 0),
                               V(640, 480, 200, 160, 255, 220, nearW, shift + 2048, 1536),
                               V(0, 480, 255, 255, 255, 255, nearW, shift, 1536)};
        grDrawPolygonVertexList(4, q);
    }
    grSstIdle();
}

void Fill(benchmark::State& state, bool blend, bool fog, const char* goal)
{
    const int threads = state.range(0) == 0 ? AllCores() : (int)state.range(0);
    OpenBoard(threads, blend, fog);
    float shift = 0;
    for (auto _ : state)
        Frame(shift += 1.0f);
    GrSstPerfStats_t s;
    grSstPerfStats(&s);
    const double pixels = 640.0 * 480.0 * 4.0 * (double)state.iterations();
    state.counters["Mpixels/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
    state.SetLabel(goal);
    grGlideShutdown();
    hostGlideReset();
}

void BM_GlideFill(benchmark::State& state)
{
    Fill(state, false, false, state.range(0) == 1 ? "goal 50 (Voodoo Graphics)" : "goal 180 (Voodoo2 SLI)");
}

void BM_GlideFillBlendFog(benchmark::State& state)
{
    Fill(state, true, true, state.range(0) == 1 ? "goal 50 (Voodoo Graphics)" : "goal 180 (Voodoo2 SLI)");
}

// Small triangles, about 25 pixels each.
void BM_GlideSmallTriangles(benchmark::State& state)
{
    const int threads = state.range(0) == 0 ? AllCores() : (int)state.range(0);
    OpenBoard(threads, false, false);
    grDepthBufferFunction(GR_CMP_ALWAYS);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> px(0.f, 630.f), py(0.f, 470.f);
    std::vector<GrVertex> tris;
    for (int i = 0; i < 3000; ++i) {
        const float x = px(rng), y = py(rng);
        tris.push_back(V(x, y, 255, 0, 0, 255, 2.0f, 0, 0));
        tris.push_back(V(x + 9.3f, y + 1.2f, 0, 255, 0, 255, 2.5f, 60, 0));
        tris.push_back(V(x + 2.1f, y + 6.7f, 0, 0, 255, 255, 3.0f, 0, 60));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < tris.size(); i += 3)
            grDrawTriangle(&tris[i], &tris[i + 1], &tris[i + 2]);
        grSstIdle();
    }
    state.counters["Mtriangles/s"] = benchmark::Counter((double)state.iterations() * 3000.0 / 1e6,
                                                        benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
    state.SetLabel("Voodoo Graphics about 1, Voodoo2 about 3 Mtriangles/s");
    grGlideShutdown();
    hostGlideReset();
}

} // namespace

BENCHMARK(BM_GlideFill)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlideFillBlendFog)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlideSmallTriangles)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
