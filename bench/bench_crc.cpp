// ============================================================================
//  bench_crc.cpp - CRC-32 over a few megabytes
//
//  The system's zCCrc32 against zlib's crc32 when the shared library is on the
//  machine (loaded at run time, so the build needs no zlib). The ratio counter
//  is our time over zlib's: below 1 we are faster.
// ============================================================================
#include "zCrc.h"

#include "zRandom.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

// 4 * 1024 * 1024 = 4194304 bytes, which fits both an int and the unsigned int length that zlib's
// crc32 takes in one call.
const int kBufferSize = 4 * 1024 * 1024;

// Filled on the first call from a fixed seed and then shared, so both checksums run over the same
// bytes. The benchmarks call it before their loops to keep the filling out of the measured time.
const std::vector<unsigned char>& Buffer()
{
    static const std::vector<unsigned char> buffer = [] {
        std::vector<unsigned char> b(kBufferSize);
        zSRand(11);
        for (unsigned char& c : b)
            c = static_cast<unsigned char>(zRand());
        return b;
    }();
    return buffer;
}

typedef unsigned long (*zTZlibCrc32)(unsigned long crc, const unsigned char* buf, unsigned int len);

// Looked up once and cached. Null when the library or the symbol is missing, so callers test it
// before calling through it. The library handle is never closed, which keeps the pointer valid.
zTZlibCrc32 ZlibCrc32()
{
    static zTZlibCrc32 func = [] {
        void* lib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
        return lib ? reinterpret_cast<zTZlibCrc32>(dlsym(lib, "crc32")) : nullptr;
    }();
    return func;
}

// Mean wall time of one pass over 20 runs. The XOR of 20 equal checksums is 0; the sink only keeps
// the results in use.
double SecondsPerPass(uint32_t (*pass)())
{
    const int passes = 20;
    auto start = std::chrono::steady_clock::now();
    uint32_t sink = 0;
    for (int i = 0; i < passes; ++i)
        sink ^= pass();
    benchmark::DoNotOptimize(sink);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
}

uint32_t OwnPass()
{
    zCCrc32 crc;
    crc.AddBuffer(Buffer().data(), kBufferSize);
    return crc.GetCRC();
}

// Needs ZlibCrc32() to be non-null. 0 is zlib's starting value for a new checksum.
uint32_t ZlibPass()
{
    return static_cast<uint32_t>(ZlibCrc32()(0, Buffer().data(), kBufferSize));
}

void BM_zCCrc32_4MB(benchmark::State& state)
{
    const std::vector<unsigned char>& data = Buffer();
    for (auto _ : state) {
        zCCrc32 crc;
        crc.AddBuffer(data.data(), kBufferSize);
        benchmark::DoNotOptimize(crc.GetCRC());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBufferSize);
    // Runs after the timed loop, so these extra passes don't count towards the benchmark's own
    // time. Without zlib the counter is simply absent.
    if (ZlibCrc32()) {
        // A time ratio means something only if both give the same checksum.
        if (ZlibPass() != OwnPass())
            state.SkipWithError("zCCrc32 and zlib disagree");
        else
            state.counters["ratio_vs_zlib"] = SecondsPerPass(&OwnPass) / SecondsPerPass(&ZlibPass);
    }
}
BENCHMARK(BM_zCCrc32_4MB)->Unit(benchmark::kMillisecond);

void BM_zlib_crc32_4MB(benchmark::State& state)
{
    zTZlibCrc32 func = ZlibCrc32();
    if (!func) {
        state.SkipWithError("libz.so.1 not found");
        return;
    }
    const std::vector<unsigned char>& data = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(func(0, data.data(), kBufferSize));
    state.SetBytesProcessed(int64_t(state.iterations()) * kBufferSize);
}
BENCHMARK(BM_zlib_crc32_4MB)->Unit(benchmark::kMillisecond);

} // namespace
