// ============================================================================
//  bench_glide.cpp - fill and triangle rates of the software 3D board
//
//  Fill: full-screen layers at 640 x 480, bilinear-filtered, mip-mapped,
//  perspective-textured, Gouraud-modulated, W-buffered (each layer nearer
//  than the last, so every pixel passes), with and without alpha blending
//  and table fog, on one thread and on every core. Triangles: small
//  Gouraud-textured triangles scattered over the screen.
//
//  The peer: Mesa's software OpenGL (llvmpipe), loaded at run time through
//  EGL (the build needs none of it), draws the same frame surfaceless into a
//  5-6-5 frame-buffer object, glFinish inside the timing. Each peer run is a
//  child process, so LP_NUM_THREADS is read afresh (1, or every core). The
//  peer is used only when its renderer string says llvmpipe and it passes
//  as many pixels as the board draws (an occlusion query). ratio_vs_llvmpipe
//  is the board's rate over the peer's: above 1 the board is faster.
//
//  BM_GlideFillBusy starts one busy process itself and prints the all-core
//  rate's share of the quiet rate, for the board and for the peer: medians
//  of quiet and busy rounds taken in turns.
//  The labels carry the boards' own figures in Mpixels/s (replaced by the
//  reason when there is no usable peer).
// ============================================================================
#include "glide.h"
#include "zGlideHost.h"
#include "zBenchLlvmpipe.h"
#include "zBenchTime.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

int AllCores()
{
    return (int)std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
}

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

// The texture of both: 256 x 256 and its levels, 5-6-5.
std::vector<FxU16> MipMap()
{
    std::vector<FxU16> tex;
    for (int side = 256; side >= 1; side /= 2)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                tex.push_back((FxU16)(((x * 7) ^ (y * 13)) * 0x0841 + side));
    return tex;
}

const float kFogNear = 50.0f, kFogFar = 3000.0f;

// The renderer's usual textured state on a fresh 640 x 480 board.
void OpenBoard(int threads, bool blend, bool fog)
{
    hostGlideReset();
    hostGlideSetBoard("voodoo:4:4");
    hostGlideSetThreads(threads);
    grGlideInit();
    grSstWinOpen(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_RGBA, GR_ORIGIN_UPPER_LEFT, 2, 1);

    std::vector<FxU16> tex = MipMap();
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
        guFogGenerateLinear(table, kFogNear, kFogFar);
        grFogTable(table);
        grFogColorValue(0x80808000);
        grFogMode(GR_FOG_WITH_TABLE);
    }
}

// One layer's corners: screen x, y, colour, alpha, w, texture s, t (texels).
struct zTCorner {
    float x, y, r, g, b, a, w, s, t;
};

// Frame layer k: a quad leaning into the distance (w from 60 to 900 over its
// height), each nearer than the last.
void Layer(int layer, float shift, zTCorner out[4])
{
    const float nearW = 60.0f - layer * 10.0f, farW = 900.0f - layer * 150.0f;
    out[0] = {0, 0, 255, 200, 160, 180, farW, shift, 0};
    out[1] = {640, 0, 160, 255, 200, 140, farW, shift + 2048, 0};
    out[2] = {640, 480, 200, 160, 255, 220, nearW, shift + 2048, 1536};
    out[3] = {0, 480, 255, 255, 255, 255, nearW, shift, 1536};
}

const int kLayers = 4;
const double kFramePixels = 640.0 * 480.0 * kLayers;

// One frame: a clear and the layers.
void Frame(float shift)
{
    grBufferClear(0, 0, 0xFFFF);
    for (int layer = 0; layer < kLayers; ++layer) {
        zTCorner c[4];
        Layer(layer, shift, c);
        GrVertex q[4];
        for (int i = 0; i < 4; ++i)
            q[i] = V(c[i].x, c[i].y, c[i].r, c[i].g, c[i].b, c[i].a, c[i].w, c[i].s, c[i].t);
        grDrawPolygonVertexList(4, q);
    }
    grSstIdle();
}

// ---- the peer ------------------------------------------------------------------

// What a peer run gives back: Mpixels/s, and pixels passed in one frame.
struct zTPeerResult {
    double rate = 0;
    double pixels = 0;
    char renderer[64] = {};
};

class zCPeer : public zCLlvmpipe {
public:
    // The board's frame state, into a 640 x 480 frame-buffer object.
    void Prepare(bool blend, bool fog)
    {
        Target(640, 480);
        const std::vector<FxU16> data = MipMap();
        Texture565(data.data(), 256);
        TexturedDepthTested();
        if (blend) {
            enable(gl::kBlend);
            blendFunc(gl::kSrcAlpha, gl::kOneMinusSrcAlpha);
        }
        fogOn = fog;
        if (fog) {
            const float color[4] = {0.5f, 0.5f, 0.5f, 0.0f};
            enable(gl::kFog);
            fogi(gl::kFogMode, (int)gl::kLinear);
            fogf(gl::kFogStart, kFogNear);
            fogf(gl::kFogEnd, kFogFar);
            fogfv(gl::kFogColor, color);
            fogi(gl::kFogCoordSrc, (int)gl::kFogCoord);
        }
        clearColor(0, 0, 0, 0);
        clearDepth(1.0);
    }

    // The frame as the board draws it: vertices in clip space, so 1/w
    // interpolates as on the board (z / w = 1 - 20 / w keeps the order).
    void Frame(float shift)
    {
        clear(gl::kColorBufferBit | gl::kDepthBufferBit);
        for (int layer = 0; layer < kLayers; ++layer) {
            zTCorner c[4];
            Layer(layer, shift, c);
            begin(gl::kTriangleFan);
            for (const zTCorner& v : c) {
                color4f(v.r / 255.f, v.g / 255.f, v.b / 255.f, v.a / 255.f);
                texCoord2f(v.s / 256.f, v.t / 256.f);
                if (fogOn)
                    fogCoordf(v.w);
                vertex4f((v.x / 320.f - 1.f) * v.w, (1.f - v.y / 240.f) * v.w, v.w - 20.f, v.w);
            }
            end();
        }
    }

    // Samples that pass in one frame.
    double FramePixels(float shift)
    {
        unsigned q = 0, result = 0;
        genQueries(1, &q);
        beginQuery(gl::kSamplesPassed, q);
        Frame(shift);
        endQuery(gl::kSamplesPassed);
        getQueryObjectuiv(q, gl::kQueryResult, &result);
        return complete ? (double)result : -1.0;
    }

    void Finish() { finish(); }

    bool fogOn = false;
};

// The peer's side of one measurement, in the child: frames for about the
// given time after a warm-up, the best of three rounds.
zTPeerResult PeerMeasure(bool blend, bool fog, double seconds)
{
    zTPeerResult r;
    zCPeer peer;
    if (!peer.OpenNamed(r.renderer, sizeof(r.renderer)))
        return r;
    peer.Prepare(blend, fog);
    r.pixels = peer.FramePixels(0.0f);
    float shift = 0;
    for (int i = 0; i < 3; ++i)
        peer.Frame(shift += 1.0f);
    peer.Finish();
    for (int round = 0; round < 3; ++round) {
        const double start = Seconds();
        int frames = 0;
        double now = start;
        while (now - start < seconds / 3) {
            peer.Frame(shift += 1.0f);
            peer.Finish();
            ++frames;
            now = Seconds();
        }
        r.rate = std::max(r.rate, kFramePixels * frames / (now - start) / 1e6);
    }
    return r;
}

// Runs the peer in a child process with LP_NUM_THREADS set.
zTPeerResult Peer(int threads, bool blend, bool fog, double seconds = 1.5)
{
    return zBenchInChild<zTPeerResult>(threads, [&] { return PeerMeasure(blend, fog, seconds); });
}

// The peer's figures per setting, measured once in a run (the benchmark
// library calls a benchmark more than once while it picks the iterations).
const zTPeerResult& QuietPeer(int threads, bool blend, bool fog)
{
    static std::vector<std::pair<int, zTPeerResult>> known;
    const int key = threads * 4 + (blend ? 2 : 0) + (fog ? 1 : 0);
    for (const auto& k : known)
        if (k.first == key)
            return k.second;
    known.emplace_back(key, Peer(threads, blend, fog));
    return known.back().second;
}

// Puts the peer's figures beside the board's; false when there is no usable peer.
bool AddPeer(benchmark::State& state, const zTPeerResult& peer, double boardRate, double boardPixels,
             const char* rateName = "llvmpipe Mpixels/s", const char* ratioName = "ratio_vs_llvmpipe")
{
    if (peer.rate <= 0 || std::strstr(peer.renderer, "llvmpipe") == nullptr) {
        state.SetLabel(std::string("no llvmpipe peer: ") + peer.renderer);
        return false;
    }
    if (peer.pixels != boardPixels) {
        state.SetLabel("peer passed " + std::to_string((long long)peer.pixels) + " pixels, the board " +
                       std::to_string((long long)boardPixels));
        return false;
    }
    state.counters[rateName] = peer.rate;
    state.counters[ratioName] = boardRate / peer.rate;
    return true;
}

// The board's rate over about the given time, frames after a warm-up.
double BoardRate(double seconds, float& shift)
{
    for (int i = 0; i < 2; ++i)
        Frame(shift += 1.0f);
    const double start = Seconds();
    int frames = 0;
    double now = start;
    while (now - start < seconds) {
        Frame(shift += 1.0f);
        ++frames;
        now = Seconds();
    }
    return kFramePixels * frames / (now - start) / 1e6;
}

double BoardFramePixels()
{
    grSstResetPerfStats();
    Frame(0.0f);
    GrSstPerfStats_t s;
    grSstPerfStats(&s);
    return (double)s.pixelsOut;
}

void Fill(benchmark::State& state, bool blend, bool fog)
{
    const int threads = state.range(0) == 0 ? AllCores() : (int)state.range(0);
    OpenBoard(threads, blend, fog);
    const double pixels = BoardFramePixels();
    float shift = 0;
    const double start = Seconds();
    for (auto _ : state)
        Frame(shift += 1.0f);
    const double rate = kFramePixels * (double)state.iterations() / (Seconds() - start) / 1e6;
    grGlideShutdown();
    hostGlideReset();
    state.counters["Mpixels/s"] = rate;
    state.counters["threads"] = threads;
    state.SetLabel(threads == 1 ? "Voodoo Graphics about 50" : "Voodoo2 SLI about 180");
    AddPeer(state, QuietPeer(threads, blend, fog), rate, pixels);
}

void BM_GlideFill(benchmark::State& state)
{
    Fill(state, false, false);
}

void BM_GlideFillBlendFog(benchmark::State& state)
{
    Fill(state, true, true);
}

// A process that keeps one core busy until it is ended.
class zCBusyProcess {
public:
    zCBusyProcess()
    {
        child = fork();
        if (child == 0) {
            volatile unsigned long spin = 0;
            const double end = Seconds() + 120.0;     // never outlives a lost parent for long
            while (Seconds() < end)
                for (int i = 0; i < 1000000; ++i)
                    spin = spin + (unsigned long)i;
            _exit(0);
        }
    }
    ~zCBusyProcess()
    {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }

private:
    pid_t child = -1;
};

// All cores, quiet and with one busy process beside, in turns (so a change in
// the machine's other load falls on both alike): the medians of the rounds
// and the share kept. The peer's rounds are taken the same way.
const int kBusyRounds = 7;
const double kBusyRoundSeconds = 0.4;

void BM_GlideFillBusy(benchmark::State& state)
{
    const int threads = AllCores();
    const bool blend = state.range(0) != 0, fog = blend;
    std::vector<double> quiet, busy;
    OpenBoard(threads, blend, fog);
    const double pixels = BoardFramePixels();
    float shift = 0;
    for (auto _ : state) {
        for (int round = 0; round < kBusyRounds; ++round) {
            quiet.push_back(BoardRate(kBusyRoundSeconds, shift));
            zCBusyProcess spinner;
            busy.push_back(BoardRate(kBusyRoundSeconds, shift));
        }
    }
    grGlideShutdown();
    hostGlideReset();
    const double quietRate = zBenchMedian(quiet), busyRate = zBenchMedian(busy);
    state.counters["quiet Mpixels/s"] = quietRate;
    state.counters["busy Mpixels/s"] = busyRate;
    state.counters["busy_share"] = busyRate / quietRate;
    state.counters["busy_share lowest"] = *std::min_element(busy.begin(), busy.end()) / quietRate;
    state.counters["threads"] = threads;
    std::vector<double> peerQuiet, peerBusy;
    zTPeerResult peer;
    for (int round = 0; round < 3; ++round) {
        peer = Peer(threads, blend, fog, 0.6);
        peerQuiet.push_back(peer.rate);
        zCBusyProcess spinner;
        peerBusy.push_back(Peer(threads, blend, fog, 0.6).rate);
    }
    peer.rate = zBenchMedian(peerQuiet);
    if (AddPeer(state, peer, quietRate, pixels, "llvmpipe quiet", "ratio_vs_llvmpipe") && zBenchMedian(peerBusy) > 0)
        state.counters["llvmpipe busy_share"] = zBenchMedian(peerBusy) / peer.rate;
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
BENCHMARK(BM_GlideFillBusy)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlideSmallTriangles)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
