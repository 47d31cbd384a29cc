// ============================================================================
//  bench_archive.cpp - writing and reading worlds of linked objects
//
//  A world is a list of objects, each with a few entries, a reference to the
//  object before it and one to an earlier object picked at random, so most
//  object writes are back-references that search the object table. The
//  counter "per object" is the time for one object: it must stay flat from
//  1,000 to 50,000 objects (a linear table search would make it grow with
//  the count).
//
//  Arguments: mode (0 BINARY, 1 ASCII), number of objects.
//
//  Saving replaces the file whole (written beside it, synced, renamed over
//  it), so the writes are timed on the wall clock, where the wait for the
//  disk shows (the processor is idle meanwhile). BM_ArchiveWrite takes each
//  save of the world in turns with a save of an empty one: "fixed per save"
//  (creating, syncing and renaming the file, the header) is the empty save's
//  median, "per object" the rest of the world's median save over its
//  objects. BM_OptionsSave (an options file of 80 entries, written as
//  zCOption::Save writes it) shows the whole cost of a small save.
// ============================================================================
#include "zArchiver.h"

#include "zError.h"
#include "zObject.h"
#include "zRandom.h"
#include "zoption.h"

#include "zBenchTime.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class zCBenchVob : public zCObject {
    zCLASS_DECLARATION(zCBenchVob)
public:
    int Release() override { return 0; }           // the world owns its objects

    void Archive(zCArchiver& arc) override
    {
        arc.WriteInt("id", id);
        arc.WriteString("name", name);
        arc.WriteVec3("pos", pos);
        arc.WriteFloat("range", range);
        arc.WriteObject("prev", prev);
        arc.WriteObject("link", link);
    }
    void Unarchive(zCArchiver& arc) override
    {
        arc.ReadInt("id", id);
        arc.ReadString("name", name);
        arc.ReadVec3("pos", pos);
        arc.ReadFloat("range", range);
        prev = static_cast<zCBenchVob*>(arc.ReadObject("prev", nullptr));
        link = static_cast<zCBenchVob*>(arc.ReadObject("link", nullptr));
    }

    int         id = 0;
    zTEXT       name;
    zVEC3       pos = zVEC3(0, 0, 0);
    float       range = 0;
    zCBenchVob* prev = nullptr;
    zCBenchVob* link = nullptr;
};
zCLASS_DEFINITION(zCBenchVob)

void RegisterOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static const zTClassEntry classes[] = { zCLASS_ENTRY(zCBenchVob, zCObject, 0) };
    if (!zCClassDef::GetClassDefByName("zCObject"))
        zCClassDef::RegisterList(zGetFoundationClassList());
    zCClassDef::RegisterList(classes);
    zLOG::SetConsoleOutput(0);                      // the archiver's open and close lines
}

struct zTWorld {
    std::vector<std::unique_ptr<zCBenchVob>> vobs;
};

std::unique_ptr<zTWorld> MakeWorld(int count)
{
    auto world = std::make_unique<zTWorld>();
    zSRand(7);
    for (int i = 0; i < count; ++i) {
        auto vob = std::make_unique<zCBenchVob>();
        vob->id = i;
        vob->name = "VOB_" + zTEXT(i);
        vob->pos = zVEC3(float(i), float(i) * 0.5f, -float(i));
        vob->range = 100.0f + float(i % 17);
        vob->prev = i ? world->vobs.back().get() : nullptr;
        vob->link = i ? world->vobs[size_t((zRand() * 32768 + zRand()) % i)].get() : nullptr;
        world->vobs.push_back(std::move(vob));
    }
    return world;
}

std::string TempPath()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/zarcbenchXXXXXX";
        std::string made = mkdtemp(tmpl) ? tmpl : "/tmp";
        atexit([] { std::error_code ec; std::filesystem::remove_all(dir, ec); });
        return made;
    }();
    return dir + "/WORLD.TVX";
}

void WriteWorld(const zTWorld& world, int mode, const std::string& path)
{
    zCArchiver arc;
    arc.OpenWriteFile(zTEXT(path), mode, 0);
    arc.WriteInt("count", int(world.vobs.size()));
    for (const auto& vob : world.vobs)
        arc.WriteObject("vob", vob.get());
    arc.Close();
}

// Wall seconds of one save, the sync and rename in Close included.
double SaveSeconds(const zTWorld& world, int mode, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    WriteWorld(world, mode, path);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ArchiveWrite(benchmark::State& state)
{
    RegisterOnce();
    const int mode = int(state.range(0));
    const int count = int(state.range(1));
    const auto world = MakeWorld(count);
    const zTWorld empty;
    const std::string path = TempPath();
    std::vector<double> saves, fixed;
    for (auto _ : state) {
        saves.push_back(SaveSeconds(*world, mode, path));
        state.PauseTiming();
        fixed.push_back(SaveSeconds(empty, mode, path));
        state.ResumeTiming();
    }
    const double perSave = zBenchMedian(saves), perFixed = zBenchMedian(fixed);
    state.counters["fixed per save"] = perFixed;
    state.counters["per object"] = (perSave - perFixed) / double(count);
    state.SetLabel(mode == zARC_MODE_BINARY ? "BINARY" : "ASCII");
}

void BM_ArchiveRead(benchmark::State& state)
{
    RegisterOnce();
    const int mode = int(state.range(0));
    const int count = int(state.range(1));
    const std::string path = TempPath();
    WriteWorld(*MakeWorld(count), mode, path);
    std::vector<zCObject*> read;
    read.reserve(size_t(count));
    for (auto _ : state) {
        zCArchiver arc;
        arc.OpenFile(zTEXT(path));
        const int n = arc.ReadInt("count");
        for (int i = 0; i < n; ++i)
            read.push_back(arc.ReadObject("vob", nullptr));
        arc.Close();
        state.PauseTiming();
        if (int(read.size()) != count)
            state.SkipWithError("not every object was read");
        for (zCObject* object : read)
            delete object;
        read.clear();
        state.ResumeTiming();
    }
    state.counters["per object"] = benchmark::Counter(double(count),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(mode == zARC_MODE_BINARY ? "BINARY" : "ASCII");
}

void ArchiveSizes(benchmark::internal::Benchmark* b)
{
    for (int mode : { zARC_MODE_BINARY, zARC_MODE_ASCII })
        for (int count : { 1000, 10000, 50000 })
            b->Args({ mode, count });
    b->Unit(benchmark::kMillisecond);
    b->UseRealTime();
}

void BM_OptionsSave(benchmark::State& state)
{
    RegisterOnce();
    zCOption store;
    for (int i = 0; i < 80; ++i) {
        const zTEXT name = "ZOPT_BENCH_" + zTEXT(i);
        switch (i % 4) {
        case 0:  store.SetString(name, "a value of some length " + zTEXT(i)); break;
        case 1:  store.SetInt(name, i * 1000); break;
        case 2:  store.SetFloat(name, float(i) / 7.0f); break;
        default: store.SetWord(name, uint16_t(i)); break;
        }
    }
    const std::string path = TempPath();
    for (auto _ : state) {
        zCArchiver arc;
        arc.OpenWriteFile(zTEXT(path), zARC_MODE_ASCII, 0);
        store.Archive(arc);
        if (!arc.Close())
            state.SkipWithError("saving failed");
    }
}
BENCHMARK(BM_OptionsSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK(BM_ArchiveWrite)->Apply(ArchiveSizes);
BENCHMARK(BM_ArchiveRead)->Apply(ArchiveSizes);

} // namespace
