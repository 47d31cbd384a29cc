// ============================================================================
//  bench_files.cpp - reading files through zFILE_FILE and zFILE_VDFS
//
//  A 64 MB file read in 64 KB blocks through zFILE_FILE, through zFILE_VDFS
//  out of a volume, and with plain fread; a 16 MB text read line by line
//  through both file classes and with plain fgets; and zFILE_VDFS reading
//  blocks of 4 bytes to 64 KB out of the volume and from the disk against
//  fread of the same blocks. The files sit in the page cache after the first
//  pass, so this measures the layers, not the disk. Each of ours carries the
//  ratio counter: our time over the C library's, below 1 we are faster.
// ============================================================================
#include "zDisk_File.h"
#include "zDisk_Vdfs.h"

#include "hostPath.h"
#include "vdfsVolume.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const long kBigSize = 64L * 1024 * 1024;
const long kBlock = 64 * 1024;
const long kTextSize = 16L * 1024 * 1024;

// The scratch root: BIG.BIN and LINES.TXT on disk and in BENCH.VDF, the
// library started on it. Made once, removed at exit.
struct zTBenchRoot {
    std::string posix;
    bool ok = false;

    zTBenchRoot()
    {
        char tmpl[] = "/tmp/benchfilesXXXXXX";
        if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
            return;
        posix = tmpl;
        std::vector<char> block(kBlock);
        FILE* big = fopen("big.bin", "wb");
        uint32_t x = 12345;
        for (long done = 0; big && done < kBigSize; done += kBlock) {
            for (char& c : block)
                c = char((x = x * 1103515245u + 12345u) >> 24);
            fwrite(block.data(), 1, block.size(), big);
        }
        FILE* text = fopen("lines.txt", "wb");
        for (long done = 0, n = 0; text && done < kTextSize; ++n) {
            std::string line = "line " + std::to_string(n) + " " + std::string(size_t(20 + n % 100), 'a' + char(n % 26)) + "\r\n";
            fwrite(line.data(), 1, line.size(), text);
            done += long(line.size());
        }
        if (!big || !text || fclose(big) != 0 || fclose(text) != 0)
            return;
        std::string error;
        if (!vdfWriteVolume(posix + "/bench.vdf", { { "VOL\\BIG.BIN", posix + "/big.bin" },
                                                    { "VOL\\LINES.TXT", posix + "/lines.txt" } }, &error))
            return;
        zTEXT root = posix;
        for (char& c : root)
            c = (c == '/') ? '\\' : c;
        zFILE::SetRootDir(root.ToUpper());
        int drives = 0, volumes = 0;
        ok = zFILE_VDFS::InitLibrary(&drives, &volumes) == 0 && volumes == 1;
    }
    ~zTBenchRoot()
    {
        zFILE_VDFS::ExitLibrary();
        std::error_code ec;
        std::filesystem::remove_all(posix, ec);
    }
};

const zTBenchRoot& Root()
{
    static zTBenchRoot root;
    return root;
}

// ---- one pass each, returning something to keep ------------------------------

long FreadPass()
{
    static std::vector<char> buffer(kBlock);
    FILE* f = fopen((Root().posix + "/big.bin").c_str(), "rb");
    long total = 0;
    size_t n;
    while (f && (n = fread(buffer.data(), 1, buffer.size(), f)) > 0)
        total += long(n);
    if (f)
        fclose(f);
    return total;
}

long ZFilePass(zFILE& f)
{
    static std::vector<char> buffer(kBlock);
    long total = 0, n;
    if (f.Open() != 0)
        return 0;
    while ((n = f.Read(buffer.data(), kBlock)) > 0)
        total += n;
    f.Close();
    return total;
}

long FileFilePass()
{
    zFILE_FILE f("\\BIG.BIN");
    return ZFilePass(f);
}

long VdfsPass()
{
    zFILE_VDFS f("\\VOL\\BIG.BIN");
    return ZFilePass(f);
}

long FgetsPass()
{
    char line[1024];
    long lines = 0;
    FILE* f = fopen((Root().posix + "/lines.txt").c_str(), "rb");
    while (f && fgets(line, sizeof line, f))
        ++lines;
    if (f)
        fclose(f);
    return lines;
}

long LinesPass(zFILE& f)
{
    if (f.Open() != 0)
        return 0;
    zTEXT line;
    long lines = 0;
    for (;;) {
        f.Read(line);
        if (f.Eof() && line.empty())
            break;
        ++lines;
    }
    f.Close();
    return lines;
}

long FileLinesPass()
{
    zFILE_FILE f("\\LINES.TXT");
    return LinesPass(f);
}

long VdfsLinesPass()
{
    zFILE_VDFS f("\\VOL\\LINES.TXT");
    return LinesPass(f);
}

double SecondsPerPass(long (*pass)())
{
    const int passes = 5;
    auto start = std::chrono::steady_clock::now();
    long sink = 0;
    for (int i = 0; i < passes; ++i)
        sink += pass();
    benchmark::DoNotOptimize(sink);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
}

// ---- benchmarks --------------------------------------------------------------

void Run(benchmark::State& state, long (*pass)(), long (*peer)(), long bytes, const char* ratioName)
{
    if (!Root().ok) {
        state.SkipWithError("cannot set up the scratch files");
        return;
    }
    long expected = peer();
    for (auto _ : state) {
        long got = pass();
        if (got != expected) {
            state.SkipWithError("read a different amount than the C library");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    if (pass != peer)
        state.counters[ratioName] = SecondsPerPass(pass) / SecondsPerPass(peer);
}

void BM_fread_64MB(benchmark::State& state)         { Run(state, &FreadPass, &FreadPass, kBigSize, ""); }
void BM_zFILE_FILE_64MB(benchmark::State& state)    { Run(state, &FileFilePass, &FreadPass, kBigSize, "ratio_vs_fread"); }
void BM_zFILE_VDFS_64MB(benchmark::State& state)    { Run(state, &VdfsPass, &FreadPass, kBigSize, "ratio_vs_fread"); }
void BM_fgets_lines(benchmark::State& state)        { Run(state, &FgetsPass, &FgetsPass, kTextSize, ""); }
void BM_zFILE_FILE_lines(benchmark::State& state)   { Run(state, &FileLinesPass, &FgetsPass, kTextSize, "ratio_vs_fgets"); }
void BM_zFILE_VDFS_lines(benchmark::State& state)   { Run(state, &VdfsLinesPass, &FgetsPass, kTextSize, "ratio_vs_fgets"); }

// ---- reads of one block size, from the volume and from the disk ------------

// The first bytes of BIG.BIN in blocks of `block` bytes: a million blocks,
// at most the whole file.
long BytesFor(long block)
{
    return std::min(kBigSize, block * (1L << 20));
}

long FreadBlocks(long block)
{
    static std::vector<char> buffer(kBlock);
    FILE* f = fopen((Root().posix + "/big.bin").c_str(), "rb");
    long total = 0, wanted = BytesFor(block);
    size_t n;
    while (f && total < wanted && (n = fread(buffer.data(), 1, size_t(block), f)) > 0)
        total += long(n);
    if (f)
        fclose(f);
    return total;
}

long VdfsBlocks(const char* path, long block)
{
    static std::vector<char> buffer(kBlock);
    zFILE_VDFS f(path);
    if (f.Open() != 0)
        return 0;
    long total = 0, wanted = BytesFor(block), n;
    while (total < wanted && (n = f.Read(buffer.data(), block)) > 0)
        total += n;
    f.Close();
    return total;
}

double SecondsPerBlockPass(long (*pass)(long), long block)
{
    const int passes = 3;
    auto start = std::chrono::steady_clock::now();
    long sink = 0;
    for (int i = 0; i < passes; ++i)
        sink += pass(block);
    benchmark::DoNotOptimize(sink);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
}

// Arg: block size. From the volume (VOL\BIG.BIN) or from the disk (BIG.BIN,
// which no volume holds), against fread of the same blocks.
template <bool fromVolume>
void BM_zFILE_VDFS_Blocks(benchmark::State& state)
{
    if (!Root().ok) {
        state.SkipWithError("cannot set up the scratch files");
        return;
    }
    long block = long(state.range(0));
    auto ours = [](long b) { return VdfsBlocks(fromVolume ? "\\VOL\\BIG.BIN" : "\\BIG.BIN", b); };
    long expected = FreadBlocks(block);
    for (auto _ : state) {
        if (ours(block) != expected) {
            state.SkipWithError("read a different amount than the C library");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * expected);
    state.counters["ratio_vs_fread"] = SecondsPerBlockPass(ours, block) / SecondsPerBlockPass(&FreadBlocks, block);
}

BENCHMARK(BM_fread_64MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zFILE_FILE_64MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zFILE_VDFS_64MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fgets_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zFILE_FILE_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zFILE_VDFS_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zFILE_VDFS_Blocks<true>)->Name("BM_zFILE_VDFS_VolumeBlocks")->RangeMultiplier(4)->Range(4, 64 * 1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zFILE_VDFS_Blocks<false>)->Name("BM_zFILE_VDFS_DiskBlocks")->RangeMultiplier(4)->Range(4, 64 * 1024)
    ->Unit(benchmark::kMillisecond);

} // namespace
