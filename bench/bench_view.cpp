// ============================================================================
//  bench_view.cpp - text and picture output of the 2D views through the
//  Glide renderer on the software board
//
//  PrintText of 80-character lines in 8 x 12 picture-glyph and bit-glyph
//  fonts, into a mode 2 view and onto the screen view: items are glyphs, so
//  the reported rate is glyphs per second (goal: 10 M/s into a mode 2 view).
//  A 25 x 80 console repaint (goal: under 0.5 ms) and BlitImageStretched of
//  a 640 x 480 picture over the screen-sized view (items are pixels; goal:
//  500 M pixels/s). The renderer runs headless on the board linked into this
//  program.
// ============================================================================
#include "zGlideHost.h"
#include "zFont.h"
#include "zGrafix.h"
#include "zRndGlide_Headless.h"
#include "zView.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void* ViewBoard(const char* name)
{
    return hostGlideGetProcAddress(name);
}

void PutU16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void PutU32(std::vector<uint8_t>& b, uint32_t v) { PutU16(b, v & 0xFFFF); PutU16(b, v >> 16); }

// 8 x 12 glyphs for the codes 33 to 126, every other pixel inked.
std::vector<uint8_t> Font(bool pictures)
{
    constexpr int kW = 8, kH = 12;
    std::vector<uint8_t> b;
    uint8_t widths[256] = {};
    for (int c = 33; c <= 126; ++c)
        widths[c] = kW;
    if (pictures) {
        PutU16(b, 1);
        PutU32(b, 94);
        PutU32(b, kH);
        b.insert(b.end(), widths, widths + 256);
        for (int c = 0; c < 256; ++c)
            PutU32(b, c >= 33 && c <= 126 ? uint32_t(c - 33) * kW * kH * 2 : 0);
        PutU32(b, 94 * kW * kH * 2);
        for (int i = 0; i < 94 * kW * kH; ++i)
            PutU16(b, (i & 1) ? 0xFFE0 : 0);
        return b;
    }
    constexpr int kWords = kW * kH / 32;
    PutU16(b, 0);
    PutU16(b, kH);
    b.insert(b.end(), widths, widths + 256);
    PutU16(b, kWords);
    for (int c = 0; c < 256; ++c)
        for (int w = 0; w < kWords; ++w)
            PutU32(b, widths[c] ? 0x55555555u : 0);
    return b;
}

struct zTViewBench {
    zCBitmapFont font;
    zCView* view = nullptr;
    std::string line;

    zTViewBench(bool pictures, int mode)
    {
        zRndHeadless_UseBoard(&ViewBoard);
        zRndHeadless_Up("voodoo2");
        zCView::SetVideoMode(640, 480, 16);
        std::vector<uint8_t> bytes = Font(pictures);
        font.LoadFromBytes(bytes.data(), bytes.size(), "bench");
        if (mode == zVIEW_SCREEN) {
            view = zCView::s_screen;
        } else {
            view = new zCView(0, 0, 8191, 8191, mode);
            zCView::s_screen->InsertChild(view);
        }
        view->SetFont(&font);
        for (int i = 0; i < 80; ++i)
            line += char(33 + (i * 7) % 94);
    }
    ~zTViewBench()
    {
        zCView::ResetState();
        zRndHeadless_Down();
    }
};

void PrintLines(benchmark::State& state, bool pictures, int mode)
{
    zTViewBench b(pictures, mode);
    if (mode == zVIEW_SCREEN)
        zrenderer->Vid_BeginLfbAccess();
    int row = 0;
    for (auto _ : state) {
        b.view->PrintText(0, (row++ % 25) * 320, b.line);
        benchmark::ClobberMemory();
    }
    if (mode == zVIEW_SCREEN) {
        zrenderer->Vid_EndBlitTarget();
        zrenderer->Vid_EndLfbAccess();
    }
    state.SetItemsProcessed(state.iterations() * 80);
}

void BM_ViewPrintPictureGlyphsBuffered(benchmark::State& s) { PrintLines(s, true, zVIEW_BUFFERED); }
void BM_ViewPrintBitGlyphsBuffered(benchmark::State& s) { PrintLines(s, false, zVIEW_BUFFERED); }
void BM_ViewPrintPictureGlyphsScreen(benchmark::State& s) { PrintLines(s, true, zVIEW_SCREEN); }
void BM_ViewPrintBitGlyphsScreen(benchmark::State& s) { PrintLines(s, false, zVIEW_SCREEN); }
BENCHMARK(BM_ViewPrintPictureGlyphsBuffered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewPrintBitGlyphsBuffered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewPrintPictureGlyphsScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewPrintBitGlyphsScreen)->Unit(benchmark::kMicrosecond);

// A console's whole page: the background and 25 lines of 80 characters.
void ConsoleRepaint(benchmark::State& state, bool pictures)
{
    zTViewBench b(pictures, zVIEW_BUFFERED);
    for (auto _ : state) {
        b.view->Fill(0);
        for (int row = 0; row < 25; ++row)
            b.view->PrintText(0, row * 320, b.line);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 25 * 80);
}
void BM_ViewConsoleRepaintPictureGlyphs(benchmark::State& s) { ConsoleRepaint(s, true); }
void BM_ViewConsoleRepaintBitGlyphs(benchmark::State& s) { ConsoleRepaint(s, false); }
BENCHMARK(BM_ViewConsoleRepaintPictureGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewConsoleRepaintBitGlyphs)->Unit(benchmark::kMicrosecond);

void BM_ViewBlitImageStretched640x480(benchmark::State& state)
{
    zTViewBench b(true, zVIEW_BUFFERED);
    zCImage2D picture(640, 480);
    for (size_t i = 0; i < size_t(640 * 480 * 2); ++i)
        picture.GetPixels()[i] = uint8_t(i * 13);
    for (auto _ : state) {
        b.view->BlitImageStretched(0, 0, 8191, 8191, &picture);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_ViewBlitImageStretched640x480)->Unit(benchmark::kMicrosecond);

} // namespace
