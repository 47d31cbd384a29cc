// ============================================================================
//  bench_files.cpp - reading files through zFILE_FILE and zFILE_VDFS
//
//  A 64 MB file read in 64 KB blocks through zFILE_FILE, through zFILE_VDFS
//  out of a volume, and with plain fread; a 16 MB text read line by line
//  through both file classes and with plain fgets; and zFILE_VDFS reading
//  blocks of 4 bytes to 1 MB out of the volume and from the disk. The C
//  library's side reads the very file ours reads at the same offsets: for a
//  file in the volume, the volume file from that file's offset in it. Before
//  timing, every block's bytes are compared, not only their count. The files
//  sit in the page cache after the first pass, so this measures the layers,
//  not the disk. Each of ours carries the ratio counter: our time over the C
//  library's (below 1 we are faster), the median of rounds taken in turns
//  with its lowest and highest.
// ============================================================================
#include "zDisk_File.h"
#include "zDisk_Vdfs.h"

#include "hostPath.h"
#include "vdfsVolume.h"

#include "zBenchTime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const long kBigSize = 64L * 1024 * 1024;
const long kBlock = 64 * 1024;
const long kMaxBlock = 1024 * 1024;
const long kTextSize = 16L * 1024 * 1024;

// The offset of an entry's bytes in a volume, from its header and directory; -1 when missing.
long EntryOffset(const std::string& volume, const std::string& name)
{
    FILE* f = fopen(volume.c_str(), "rb");
    if (!f)
        return -1;
    uint8_t head[vdfHEADER_SIZE];
    vdfHEADER header;
    std::vector<vdfENTRY> entries;
    std::string error;
    fseek(f, 0, SEEK_END);
    const long size = ftell(f);
    rewind(f);
    bool ok = fread(head, 1, sizeof head, f) == sizeof head &&
              vdfParseHeader(head, sizeof head, uint64_t(size), &header, &error);
    std::vector<uint8_t> dir(ok ? size_t(header.dirSize) : 0);
    ok = ok && fseek(f, long(header.dirOffset), SEEK_SET) == 0 && fread(dir.data(), 1, dir.size(), f) == dir.size() &&
         vdfParseDirectory(header, dir.data(), dir.size(), &entries, &error);
    fclose(f);
    for (const vdfENTRY& entry : entries)
        if (ok && entry.name == name)
            return long(entry.offset);
    return -1;
}

// The scratch root: BIG.BIN and LINES.TXT on disk and in BENCH.VDF, the
// library started on it. Made once, removed at exit.
struct zTBenchRoot {
    std::string posix;
    long bigOffset = -1;                            // where BIG.BIN's bytes start in BENCH.VDF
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
        bigOffset = EntryOffset(posix + "/bench.vdf", "VOL\\BIG.BIN");
        zTEXT root = posix;
        for (char& c : root)
            c = (c == '/') ? '\\' : c;
        zFILE::SetRootDir(root.ToUpper());
        int drives = 0, volumes = 0;
        ok = zFILE_VDFS::InitLibrary(&drives, &volumes) == 0 && volumes == 1 && bigOffset >= 0;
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

// Where the C library reads a file's bytes: the disk file itself, or its
// range inside the volume file.
struct zTRange {
    std::string     posix;
    long            offset;
};

zTRange DiskBig()   { return { Root().posix + "/big.bin", 0 }; }
zTRange VolumeBig() { return { Root().posix + "/bench.vdf", Root().bigOffset }; }

// fread of the first `wanted` bytes of BIG.BIN at RANGE in blocks of `block`
// bytes; with `compare`, each block is compared with what `compare` reads
// (a block not alike, or short on either side, ends the pass with -1).
long FreadBlocks(const zTRange& range, long block, long wanted, zFILE* compare = nullptr)
{
    static std::vector<char> buffer(kMaxBlock), other(kMaxBlock);
    FILE* f = fopen(range.posix.c_str(), "rb");
    if (!f || fseek(f, range.offset, SEEK_SET) != 0) {
        if (f)
            fclose(f);
        return 0;
    }
    long total = 0;
    size_t n;
    while (total < wanted && (n = fread(buffer.data(), 1, size_t(std::min(block, wanted - total)), f)) > 0) {
        if (compare && (compare->Read(other.data(), long(n)) != long(n) || std::memcmp(buffer.data(), other.data(), n) != 0)) {
            total = -1;
            break;
        }
        total += long(n);
    }
    fclose(f);
    return total;
}

long FreadPass()       { return FreadBlocks(DiskBig(), kBlock, kBigSize); }
long FreadVolumePass() { return FreadBlocks(VolumeBig(), kBlock, kBigSize); }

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
        zBenchSetRatio(state, ratioName, zBenchRatioInTurns(pass, peer, 5, 0.1));
}

void BM_fread_64MB(benchmark::State& state)         { Run(state, &FreadPass, &FreadPass, kBigSize, ""); }
void BM_zFILE_FILE_64MB(benchmark::State& state)    { Run(state, &FileFilePass, &FreadPass, kBigSize, "ratio_vs_fread"); }
void BM_zFILE_VDFS_64MB(benchmark::State& state)    { Run(state, &VdfsPass, &FreadVolumePass, kBigSize, "ratio_vs_fread"); }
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

long VdfsBlocks(const char* path, long block)
{
    static std::vector<char> buffer(kMaxBlock);
    zFILE_VDFS f(path);
    if (f.Open() != 0)
        return 0;
    long total = 0, wanted = BytesFor(block), n;
    while (total < wanted && (n = f.Read(buffer.data(), std::min(block, wanted - total))) > 0)
        total += n;
    f.Close();
    return total;
}

// Arg: block size. From the volume (VOL\BIG.BIN) or from the disk (BIG.BIN,
// which no volume holds), against fread of the same file at the same offsets.
template <bool fromVolume>
void BM_zFILE_VDFS_Blocks(benchmark::State& state)
{
    if (!Root().ok) {
        state.SkipWithError("cannot set up the scratch files");
        return;
    }
    const long block = long(state.range(0));
    const char* path = fromVolume ? "\\VOL\\BIG.BIN" : "\\BIG.BIN";
    const zTRange range = fromVolume ? VolumeBig() : DiskBig();
    const long expected = BytesFor(block);
    zFILE_VDFS checked(path);
    if (checked.Open() != 0 || FreadBlocks(range, block, expected, &checked) != expected) {
        state.SkipWithError("read other bytes than the C library");
        return;
    }
    checked.Close();
    auto ours = [&] { return VdfsBlocks(path, block); };
    auto peer = [&] { return FreadBlocks(range, block, expected); };
    for (auto _ : state) {
        if (ours() != expected) {
            state.SkipWithError("read a different amount than the C library");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * expected);
    zBenchSetRatio(state, "ratio_vs_fread", zBenchRatioInTurns(ours, peer, 5, 0.05));
}

BENCHMARK(BM_fread_64MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zFILE_FILE_64MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zFILE_VDFS_64MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fgets_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zFILE_FILE_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zFILE_VDFS_lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zFILE_VDFS_Blocks<true>)->Name("BM_zFILE_VDFS_VolumeBlocks")->RangeMultiplier(4)->Range(4, kMaxBlock)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zFILE_VDFS_Blocks<false>)->Name("BM_zFILE_VDFS_DiskBlocks")->RangeMultiplier(4)->Range(4, kMaxBlock)
    ->Unit(benchmark::kMillisecond);

} // namespace
