// ============================================================================
//  bench_texus.cpp - converting a 256 x 256 picture into Glide texels
//
//  What the renderer waits for when a texture has no compiled .3DF yet: the
//  mip chain and the quantiser for "yiq" (its default format) and "p8"
//  (colour-mapped sources), in memory; and the whole command-line run from a
//  .TGA on disk to the .3DF beside it. No other converter is on this machine
//  to compare with.
// ============================================================================
#include "texus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void Quiet(const char*, int) {}

// A wall-like picture: bricks of varying colour, mortar, noise and light.
TxMip Picture()
{
    TxMip m;
    m.format = TX_FMT_ARGB_8888;
    m.width = m.height = 256;
    m.depth = 1;
    uint32_t seed = 7;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            seed = seed * 1103515245u + 12345u;
            const int n = int((seed >> 16) % 32) - 16;
            const int row = y / 16, bx = (x + (row % 2) * 16) % 32;
            const double light = 0.75 + 0.25 * std::sin(x * 0.02) * std::cos(y * 0.03);
            int r = 150 + row * 23 % 50 + n, g = 70 + row * 11 % 30 + n / 2, b = 50 + n / 2;
            if (bx < 2 || y % 16 < 2)
                r = g = b = 140 + n / 2;
            const uint32_t c = 0xFF000000u | uint32_t(std::clamp(int(r * light), 0, 255)) << 16 |
                               uint32_t(std::clamp(int(g * light), 0, 255)) << 8 |
                               uint32_t(std::clamp(int(b * light), 0, 255));
            for (int k = 0; k < 4; k++)
                m.data.push_back(uint8_t(c >> (8 * k)));
        }
    txMipSourceFacts(&m);
    return m;
}

void Convert(benchmark::State& state, int format)
{
    txErrorSetCallback(Quiet);
    const TxMip source = Picture();
    for (auto _ : state) {
        TxMip argb = source;
        txMipMipmap(&argb);
        TxMip texture;
        txMipQuantize(&texture, argb, format, TX_QUALITY_BEST, nullptr);
        benchmark::DoNotOptimize(texture.data.data());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}

void BM_TexusConvert256ToYiq(benchmark::State& state) { Convert(state, TX_FMT_YIQ_422); }
void BM_TexusConvert256ToP8(benchmark::State& state) { Convert(state, TX_FMT_P_8); }

// The renderer's run: "texus -t yiq -o .3df WALL.TGA" in a scratch directory.
void BM_TexusCommandLine256(benchmark::State& state)
{
    txErrorSetCallback(Quiet);
    const std::filesystem::path old = std::filesystem::current_path();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_texus";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    const TxMip source = Picture();
    if (!txMipWrite(&source, "WALL", ".tga", 0))
        state.SkipWithError("could not write the source picture");
    const char* const args[] = { "texus", "-t", "yiq", "-o", ".3df", "WALL.TGA" };
    for (auto _ : state)
        benchmark::DoNotOptimize(texus(6, args));
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_TexusConvert256ToYiq)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexusConvert256ToP8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexusCommandLine256)->Unit(benchmark::kMillisecond);
