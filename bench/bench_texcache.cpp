// ============================================================================
//  bench_texcache.cpp - Glide textures: the cache's Activate, .3DF loading
//  and lightmaps from arrays
//
//  Activate: the current texture and a resident one (ns per call); a
//  miss-heavy trace of 600 mixed textures on 2 and 8 MB per unit (downloads
//  and bytes per frame as counters); the time of one miss with 50 to 2,000
//  textures resident. Load3df of 256 x 256 yiq and rgb565 files beside plain
//  fopen/malloc/fread of the same bytes (counter ratio_vs_fread: fread's
//  time over ours, the goal at least 0.8). SetByArray of 64 x 64 lightmaps, p8 and i8.
//  The renderer runs headless on the board linked into this program.
// ============================================================================
#include "zGlideHost.h"
#include "texus.h"
#include "zBenchGlideTex.h"
#include "zDisk.h"
#include "zRandom.h"
#include "zRndGlide_Headless.h"
#include "zRndGlide_Tex.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

void* TexLinkedBoard(const char* name) { return hostGlideGetProcAddress(name); }

zCRnd_Glide* TexRenderer(const char* board)
{
    zRndHeadless_UseBoard(&TexLinkedBoard);
    zCRnd_Glide* r = zRndHeadless_Up(board);
    r->Vid_SetMode(640, 480, 16);
    return r;
}

void ReleaseAll(std::vector<zCTex_RndGlide*>& textures)
{
    for (zCTex_RndGlide* t : textures)
        t->Release();
    textures.clear();
}

// ---- Activate ----------------------------------------------------------------------------------------------
void BM_TexActivateCurrent(benchmark::State& state)
{
    TexRenderer("voodoo");
    zCTex_RndGlide* t = zBenchChainTexture(64, 64, 7, GR_TEXFMT_RGB_565);
    t->Select(0);
    zCTex_RndGlide::SetCurrent(t);
    for (auto _ : state) {
        t->Select(0);
        benchmark::ClobberMemory();
    }
    t->Release();
    zRndHeadless_Down();
}
BENCHMARK(BM_TexActivateCurrent);

void BM_TexActivateResident(benchmark::State& state)
{
    TexRenderer("voodoo");
    zCTex_RndGlide* a = zBenchChainTexture(64, 64, 7, GR_TEXFMT_RGB_565);
    zCTex_RndGlide* b = zBenchChainTexture(64, 64, 7, GR_TEXFMT_RGB_565);
    a->Select(0);
    b->Select(0);
    for (auto _ : state) {
        zCTex_RndGlide::SetCurrent(nullptr);
        a->Select(0);
        zCTex_RndGlide::SetCurrent(nullptr);
        b->Select(0);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    a->Release();
    b->Release();
    zRndHeadless_Down();
}
BENCHMARK(BM_TexActivateResident);

// 600 textures of mixed size and format, 250 selections a frame at random
// levels of detail, the most recent 150 textures drawn most often.
void BM_TexActivateMissTrace(benchmark::State& state)
{
    const int megabytes = int(state.range(0));
    TexRenderer(megabytes == 2 ? "voodoo" : "voodoo:4:8:1");
    zSRand(11);
    std::vector<zCTex_RndGlide*> pool;
    for (int i = 0; i < 600; ++i) {
        const int side = 16 << (zRand() % 5), ratio = zRand() % 3;
        pool.push_back(zBenchChainTexture(side, std::max(side >> ratio, 1), 9, zRand() % 2 ? GR_TEXFMT_RGB_565
                                                                                      : GR_TEXFMT_YIQ_422));
    }
    std::vector<int> order(250 * 64), lods(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const int frame = int(i / 250);
        order[i] = zRand() % 4 ? (frame * 7 + zRand() % 150) % 600 : zRand() % 600;
        lods[i] = zRand() % 5;
    }
    zrndTexCache.ResetCounters();
    uint64_t frames = 0;
    size_t at = 0;
    for (auto _ : state) {
        for (int k = 0; k < 250; ++k, ++at) {
            if (at == order.size())
                at = 0;
            pool[size_t(order[at])]->Select(lods[at]);
            zCTex_RndGlide::SetCurrent(pool[size_t(order[at])]);
        }
        zrndTexCache.NextFrame();
        ++frames;
    }
    state.counters["downloads_per_frame"] = double(zrndTexCache.downloads) / double(frames);
    state.counters["kbytes_per_frame"] = double(zrndTexCache.bytesDownloaded) / 1024.0 / double(frames);
    state.counters["flushes_per_frame"] = double(zrndTexCache.flushes) / double(frames);
    ReleaseAll(pool);
    zRndHeadless_Down();
}
BENCHMARK(BM_TexActivateMissTrace)->Arg(2)->Arg(8)->Unit(benchmark::kMicrosecond);

// One miss (the texture taken out and placed again) with n small textures resident.
void BM_TexMissWithResident(benchmark::State& state)
{
    const int n = int(state.range(0));
    TexRenderer("voodoo:4:8:1");
    std::vector<zCTex_RndGlide*> pool;
    for (int i = 0; i < n; ++i) {
        pool.push_back(zBenchChainTexture(16, 16, 1, GR_TEXFMT_RGB_565));
        pool.back()->Select(0);
    }
    zCTex_RndGlide::SetCurrent(nullptr);
    size_t at = 0;
    for (auto _ : state) {
        zCTex_RndGlide* t = pool[at];
        at = (at + 97) % pool.size();
        zrndTexCache.Unlink(t);
        zrndTexCache.freeTotal += t->residentSize;
        zrndTexCache.RecomputeLargest();
        t->Select(0);
    }
    ReleaseAll(pool);
    zRndHeadless_Down();
}
BENCHMARK(BM_TexMissWithResident)->Arg(50)->Arg(200)->Arg(1000)->Arg(2000);

// ---- Load3df beside fread --------------------------------------------------------------------------------
struct zTBenchDir {
    zTBenchDir()
    {
        char tmpl[] = "/tmp/skarbel-bench-tex-XXXXXX";
        if (!mkdtemp(tmpl))
            abort();
        dir = tmpl;
        before = std::filesystem::current_path().string();
        if (chdir(dir.c_str()) != 0)
            abort();
        // Engine paths are taken from the root directory, which another
        // benchmark of this program may have moved elsewhere.
        beforeRoot = zFILE::GetRootDir();
        zTEXT root = dir.c_str();
        for (char& c : root)
            c = (c == '/') ? '\\' : c;
        zFILE::SetRootDir(root.ToUpper());
    }
    ~zTBenchDir()
    {
        zFILE::SetRootDir(beforeRoot);
        (void)chdir(before.c_str());
        std::filesystem::remove_all(dir);
    }
    std::string dir, before;
    zTEXT beforeRoot;
};

void BM_TexLoad3df(benchmark::State& state)
{
    const int format = int(state.range(0));
    zTBenchDir scratch;
    TxMip argb;
    argb.width = argb.height = 256;
    argb.depth = 1;
    argb.data.resize(256 * 256 * 4);
    for (size_t i = 0; i < 256 * 256; ++i) {
        const uint32_t c = 0xFF000000u | uint32_t(i * 7 % 256) << 16 | uint32_t(i / 256) << 8 | uint32_t(i % 256);
        memcpy(&argb.data[i * 4], &c, 4);
    }
    txMipMipmap(&argb);
    TxMip mip;
    txMipQuantize(&mip, argb, format, 0, nullptr);
    txErrorSetCallback([](const char*, int) {});
    txMipWrite(&mip, "BENCH", ".3df", 0);
    txErrorSetCallback(nullptr);
    const size_t bytes = std::filesystem::file_size("BENCH.3df");

    // The peer reads the same bytes into a fresh buffer, as any loader must.
    auto plain = [&] {
        FILE* f = fopen("BENCH.3df", "rb");
        void* buffer = malloc(bytes);
        size_t got = fread(buffer, 1, bytes, f);
        fclose(f);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(buffer);
        free(buffer);
    };
    auto ours = [] {
        zCTex_RndGlide* t = new zCTex_RndGlide;
        t->Load3df("BENCH.3DF");
        benchmark::DoNotOptimize(t->fileData.data);
        t->Release();
    };
    for (auto _ : state)
        ours();
    // The best of several interleaved rounds: the machine may be shared.
    auto timeOf = [](auto work) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i)
            work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double freadTime = 1e9, oursTime = 1e9;
    for (int round = 0; round < 9; ++round) {
        freadTime = std::min(freadTime, timeOf(plain));
        oursTime = std::min(oursTime, timeOf(ours));
    }
    state.counters["ratio_vs_fread"] = freadTime / oursTime;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_TexLoad3df)->Arg(GR_TEXFMT_YIQ_422)->Arg(GR_TEXFMT_RGB_565);

// ---- Lightmaps ------------------------------------------------------------------------------------------------
void BM_TexSetByArray(benchmark::State& state)
{
    const int type = int(state.range(0));
    std::vector<uint32_t> argb(64 * 64);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = 0xFF000000u | uint32_t(i % 64 * 4) << 16 | uint32_t(i / 64 * 4) << 8 | uint32_t(i % 200);
    zCTex_RndGlide* lm = new zCTex_RndGlide;
    for (auto _ : state) {
        lm->SetByArray(argb.data(), 64, 64, type);
        benchmark::DoNotOptimize(lm->fileData.data);
    }
    lm->Release();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TexSetByArray)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
