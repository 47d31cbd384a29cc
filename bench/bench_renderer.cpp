// ============================================================================
//  bench_renderer.cpp - the Glide renderer's frame overhead and 2D lines
//
//  The board is the baseline: each benchmark first times the bare board
//  doing the same work (clear and swap; one grDrawLine) and prints the
//  renderer's time over it as the counter "vs_board". Goals: a frame
//  (BeginFrame, Vid_Clear, Vid_Blit) at most 1.10 x the board's clear and
//  swap, full screen and on an add-on board in a window, with the copy into
//  the window bitmap under 1 ms; DrawLine2D within 2 x a bare grDrawLine.
//  The renderer runs headless on the board linked into this program.
// ============================================================================
#include "zGlideHost.h"
#include "win.h"
#include "zRndGlide_Headless.h"

#include <benchmark/benchmark.h>

#include <chrono>

// The framework's application record: the benchmark plays the game's part.
const WinApplicationInfo WinAppInfo = {
    "Skarbel Bench", "1.0", "", 1024, "Ostrel Vantis", "Skarbel Bench", "1.0", 0,
    "Skarbel Bench", "skarbelbench", "skarbelbench.log", "About", "No browser", nullptr,
};
int MainProg() { return 0; }

namespace {

void* LinkedBoard(const char* name)
{
    return hostGlideGetProcAddress(name);
}

zCRnd_Glide* Renderer(const char* board, bool windowed)
{
    zRndHeadless_UseBoard(&LinkedBoard);
    zCRnd_Glide* r = zRndHeadless_Up(board);
    r->Vid_SetMode(640, 480, 16);
    if (windowed)
        r->Vid_FullScreen(zRND_SCRMODE_WINDOWED);
    return r;
}

// Seconds per call of `work`, over `count` calls.
template <typename F>
double TimePerCall(int count, F work)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / count;
}

double BoardFrame()
{
    return TimePerCall(200, [] {
        zglide.grBufferClear(0x204080FF, 0, 0xFFFF);
        zglide.grBufferSwap(1);
    });
}

void RendererFrame(benchmark::State& state, bool windowed)
{
    zCRnd_Glide* r = Renderer("voodoo", windowed);
    const double board = BoardFrame();
    zTRGBA clear = {32, 64, 128, 255};
    auto frame = [&] {
        r->BeginFrame();
        r->Vid_Clear(clear);
        r->Vid_Blit();
    };
    for (auto _ : state)
        frame();
    const double renderer = TimePerCall(200, frame);
    state.counters["vs_board"] = renderer / board;
    zRndHeadless_Down();
}

void BM_RendererFrameFullScreen(benchmark::State& state)
{
    RendererFrame(state, false);
}
BENCHMARK(BM_RendererFrameFullScreen)->Unit(benchmark::kMicrosecond);

void BM_RendererFrameAddOnWindowed(benchmark::State& state)
{
    RendererFrame(state, true);
}
BENCHMARK(BM_RendererFrameAddOnWindowed)->Unit(benchmark::kMicrosecond);

// The add-on board's presentation alone: the back buffer into the window
// bitmap and the bitmap into the window (goal: under 1 ms).
void BM_RendererWindowCopy(benchmark::State& state)
{
    zCRnd_Glide* r = Renderer("voodoo", true);
    for (auto _ : state)
        r->Vid_Blit();
    zRndHeadless_Down();
}
BENCHMARK(BM_RendererWindowCopy)->Unit(benchmark::kMicrosecond);

void BM_RendererDrawLine2D(benchmark::State& state)
{
    zCRnd_Glide* r = Renderer("voodoo", false);
    GrVertex a = {}, b = {};
    a.x = 10.0f;
    a.y = 20.0f;
    b.x = 300.0f;
    b.y = 200.0f;
    a.r = b.r = a.a = b.a = 255.0f;
    a.oow = b.oow = 1.0f;
    const double board = TimePerCall(20000, [&] { zglide.grDrawLine(&a, &b); });
    auto line = [&] { r->DrawLine2D(10, 20, 300, 200, 0xF800); };
    for (auto _ : state)
        line();
    state.counters["vs_board"] = TimePerCall(20000, line) / board;
    zRndHeadless_Down();
}
BENCHMARK(BM_RendererDrawLine2D)->Unit(benchmark::kMicrosecond);

} // namespace
