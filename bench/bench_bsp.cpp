// ============================================================================
//  bench_bsp.cpp - the render BSP's ray tests, box queries and block
//
//  Levels of about 1k, 10k, 100k and 1M polygons are generated once per size
//  (zBspGridTree: an outdoor terrain grid, an indoor grid of closed rooms,
//  balanced axis splits) and kept for the run. Items are rays or queries, so
//  items_per_second shows how the cost per ray grows with the level; for a
//  tree it should grow like its depth (log N).
//
//      outdoor first:   short downward segments hitting the terrain, first
//                       polygon per leaf (polyTest 0)
//      outdoor nearest: the same segments, nearest polygon per leaf
//      indoor:          segments from a room's centre out through its wall,
//                       polygons tested (first hit in the leaf)
//      box:             non-portal polygons in a box about 1.5 cells wide
//      block save/load: the outdoor level written and read back through a
//                       chunked file; items are polygons (flat per polygon)
//
//  Peer: Embree 3 (found at run time) on the same triangles with single rays,
//  rtcOccluded1 for the first-hit tests and rtcIntersect1 for the nearest;
//  ratio_vs_embree is our time per ray over Embree's.
// ============================================================================
#include "z3d.h"
#include "zBSP.h"
#include "zError.h"
#include "zFileBin.h"
#include "zBenchTime.h"

#include "../render/tests/zBspTestKit.h"
#include "hostPath.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#if __has_include(<embree3/rtcore.h>)
#include <embree3/rtcore.h>
// The header supplies only Embree's types and inline helpers, and the functions are looked up at
// run time. Without the header the peer code is left out and the ray benchmarks report just our
// own figures.
#define SKARBEL_BENCH_EMBREE 1
#endif

namespace {

// ----------------------------------------------------------------------------
//  Levels and rays
// ----------------------------------------------------------------------------

struct zTBenchLevel {
    zCBspTree           tree;
    int                 cells = 0;
    // The two lists run in step: starts[i] and ends[i] are one segment, so they must always be
    // filled together.
    std::vector<zVEC3>  starts, ends;                           // 4096 segments
};

// Cells for about `polygons` polygons: 2 per terrain cell, 12 per room.
int CellsFor(int mode, int polygons)
{
    // For 1000 polygons outdoors, sqrt(1000 / 2) is 22.4, so 22 x 22 cells and about 968 polygons;
    // indoors sqrt(1000 / 12) is 9.1, so 9 x 9 rooms and about 972. The lower bound of 1 keeps a
    // tiny request from rounding to an empty level.
    const double perCell = mode == zBSP_MODE_OUTDOOR ? 2.0 : 12.0;
    return std::max(1, int(std::lround(std::sqrt(polygons / perCell))));
}

// Google Benchmark may call a benchmark several times while it settles the iteration count, so
// each level is built on first request and then reused. Callers fetch it before their timed loop,
// which keeps the building out of the figures. The level lives on the heap behind a unique_ptr
// that is never reset, so its address stays valid as the key in EmbreeScene.
zTBenchLevel& Level(int mode, int polygons)
{
    static std::map<std::pair<int, int>, std::unique_ptr<zTBenchLevel>> levels;
    // Indexing creates an empty slot for a new key, and the reference lets the code below fill it
    // in place.
    std::unique_ptr<zTBenchLevel>& slot = levels[{ mode, polygons }];
    if (slot)
        return *slot;
    zLOG::SetConsoleOutput(0);
    slot = std::make_unique<zTBenchLevel>();
    zTBenchLevel& level = *slot;
    level.cells = CellsFor(mode, polygons);
    zBspGridTree grid(level.tree, mode, level.cells);
    const float size = level.cells * 100.0f;
    // The fixed seed gives the same segments on every run, so timings of the same level can be
    // compared.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> along(0.0f, size), offset(-100.0f, 100.0f), angle(0.0f, 6.2831853f);
    std::uniform_int_distribution<int> cell(0, level.cells - 1);
    for (int i = 0; i < 4096; ++i) {
        if (mode == zBSP_MODE_OUTDOOR) {
            // Each segment falls from y 60 to y -60 and drifts up to 100 units, one cell, in x and
            // z. An end may lie outside 0..size, so segments near the border can miss and
            // hit_share can stay below 1.
            const float x = along(rng), z = along(rng);
            level.starts.push_back(zVEC3(x, 60.0f, z));
            level.ends.push_back(zVEC3(x + offset(rng), -60.0f, z + offset(rng)));
        } else {
            // The centre of cell 3 is at 350, with its edges 50 units away. The 70 units of reach
            // end 20 beyond the edge along an axis, but near a diagonal they cover only about 49.5
            // on each axis, so a few segments end inside their own cell.
            const zVEC3 centre(cell(rng) * 100.0f + 50.0f, 25.0f, cell(rng) * 100.0f + 50.0f);
            const float a = angle(rng);
            level.starts.push_back(centre);
            level.ends.push_back(centre + zVEC3(std::cos(a) * 70.0f, 10.0f, std::sin(a) * 70.0f));
        }
    }
    return level;
}

// ----------------------------------------------------------------------------
//  Embree, found at run time
// ----------------------------------------------------------------------------

#ifdef SKARBEL_BENCH_EMBREE
struct zTEmbree {
    // All pointers start null. newDevice doubles as the sign that Embree is usable, and it is the
    // only one callers check.
    RTCDevice   (*newDevice)(const char*) = nullptr;
    RTCScene    (*newScene)(RTCDevice) = nullptr;
    RTCGeometry (*newGeometry)(RTCDevice, RTCGeometryType) = nullptr;
    void*       (*setNewGeometryBuffer)(RTCGeometry, RTCBufferType, unsigned, RTCFormat, size_t, size_t) = nullptr;
    void        (*commitGeometry)(RTCGeometry) = nullptr;
    unsigned    (*attachGeometry)(RTCScene, RTCGeometry) = nullptr;
    void        (*releaseGeometry)(RTCGeometry) = nullptr;
    void        (*commitScene)(RTCScene) = nullptr;
    void        (*intersect1)(RTCScene, RTCIntersectContext*, RTCRayHit*) = nullptr;
    void        (*occluded1)(RTCScene, RTCIntersectContext*, RTCRay*) = nullptr;

    // The library is loaded once, on first use, and never closed, because the pointers are used
    // until the process ends.
    static const zTEmbree& Get()
    {
        static const zTEmbree api = [] {
            zTEmbree e;
            // RTLD_NOW resolves the library's symbols here, so a broken installation fails at
            // loading and not in a timed pass. On failure every pointer stays null.
            void* lib = dlopen("libembree3.so.3", RTLD_NOW | RTLD_LOCAL);
            if (!lib)
                return e;
            // The target type is deduced from the member passed in, so a member's declared
            // signature must match the Embree function of that name; the cast checks nothing.
            auto bind = [lib](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name)); };
            bind(e.newDevice, "rtcNewDevice");
            bind(e.newScene, "rtcNewScene");
            bind(e.newGeometry, "rtcNewGeometry");
            bind(e.setNewGeometryBuffer, "rtcSetNewGeometryBuffer");
            bind(e.commitGeometry, "rtcCommitGeometry");
            bind(e.attachGeometry, "rtcAttachGeometry");
            bind(e.releaseGeometry, "rtcReleaseGeometry");
            bind(e.commitScene, "rtcCommitScene");
            bind(e.intersect1, "rtcIntersect1");
            bind(e.occluded1, "rtcOccluded1");
            // One missing function makes the whole table unusable, so newDevice is cleared and no
            // caller starts with a partial set.
            if (!e.newDevice || !e.newScene || !e.newGeometry || !e.setNewGeometryBuffer || !e.commitGeometry
                || !e.attachGeometry || !e.releaseGeometry || !e.commitScene || !e.intersect1 || !e.occluded1)
                e.newDevice = nullptr;
            return e;
        }();
        return api;
    }
};

// The level's triangles as one Embree scene, made once per level.
RTCScene EmbreeScene(const zTBenchLevel& level)
{
    // Scenes are keyed by the level's address and kept for the run, so a level must not change
    // once its scene exists.
    static std::map<const zTBenchLevel*, RTCScene> scenes;
    const zTEmbree& e = zTEmbree::Get();
    if (!e.newDevice)
        return nullptr;
    auto found = scenes.find(&level);
    if (found != scenes.end())
        return found->second;
    // This is reached only when newDevice is set. One device with the default configuration serves
    // all scenes.
    static RTCDevice device = e.newDevice(nullptr);
    const zCMesh* mesh = level.tree.mesh;
    RTCScene scene = e.newScene(device);
    RTCGeometry geometry = e.newGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Embree allocates the buffer and returns the memory to fill, three tightly packed floats per
    // vertex. It must be filled before the geometry is committed.
    auto* verts = static_cast<float*>(e.setNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                             3 * sizeof(float), size_t(mesh->numVert)));
    // Polygons point at their vertices while Embree wants indices, so this maps each vertex to its
    // place in vertList without a search per corner.
    std::unordered_map<const zCMeshVertex*, unsigned> index;
    for (int i = 0; i < mesh->numVert; ++i) {
        const zVEC3& p = mesh->vertList[i]->position;
        verts[3 * i] = p.x;
        verts[3 * i + 1] = p.y;
        verts[3 * i + 2] = p.z;
        index[mesh->vertList[i]] = unsigned(i);
    }
    auto* tris = static_cast<unsigned*>(e.setNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                               3 * sizeof(unsigned), size_t(mesh->numPoly)));
    // Only the first three corners are read, so every polygon must be a triangle. Each corner must
    // also be in vertList, since a vertex the map does not know would come back as index 0.
    for (int i = 0; i < mesh->numPoly; ++i)
        for (int c = 0; c < 3; ++c)
            tris[3 * i + c] = index[mesh->polyList[i]->vertex[c]];
    // The order matters: the filled geometry is committed, then attached, after which the scene
    // holds its own reference and ours can be released. Committing the scene builds the search
    // structure and has to come before any ray.
    e.commitGeometry(geometry);
    e.attachGeometry(scene, geometry);
    e.releaseGeometry(geometry);
    e.commitScene(scene);
    scenes[&level] = scene;
    return scene;
}

// Seconds per ray for Embree over the level's segments (t from 0 to 1).
double EmbreeSecondsPerRay(const zTBenchLevel& level, bool nearest, int& hits)
{
    // Returns 0 when Embree is not available, and hits is then left as the caller set it. The
    // scene is made before the timing starts, so its building is not counted.
    const zTEmbree& e = zTEmbree::Get();
    RTCScene scene = EmbreeScene(level);
    if (!scene)
        return 0.0;
    const size_t n = level.starts.size();
    hits = 0;
    const double perPass = zBenchSecondsPerCall([&] {
        int passHits = 0;
        for (size_t i = 0; i < n; ++i) {
            RTCIntersectContext context;
            rtcInitIntersectContext(&context);
            RTCRayHit rh{};
            const zVEC3& s = level.starts[i];
            // The direction is deliberately not normalised, so t from 0 to 1 spans exactly the
            // segment. An outdoor ray has d.y = -120 and meets height 0 at t = 0.5.
            const zVEC3 d = level.ends[i] - s;
            rh.ray.org_x = s.x; rh.ray.org_y = s.y; rh.ray.org_z = s.z;
            rh.ray.dir_x = d.x; rh.ray.dir_y = d.y; rh.ray.dir_z = d.z;
            rh.ray.tnear = 0.0f;
            rh.ray.tfar = 1.0f;
            rh.ray.mask = ~0u;
            // A miss leaves this value alone, which is how the nearest test below tells a hit from
            // a miss.
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            if (nearest) {
                e.intersect1(scene, &context, &rh);
                passHits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
            } else {
                e.occluded1(scene, &context, &rh.ray);
                // rtcOccluded1 reports a hit by setting tfar to minus infinity; on a miss it stays
                // 1.
                passHits += rh.ray.tfar < 0.0f;
            }
        }
        hits = passHits;
    });
    return perPass / double(n);
}
#endif

// ----------------------------------------------------------------------------
//  Ray tests
// ----------------------------------------------------------------------------

void RayBench(benchmark::State& state, int mode, int polyTest, bool nearestPeer)
{
    zTBenchLevel& level = Level(mode, int(state.range(0)));
    const size_t n = level.starts.size();
    int hits = 0;
    auto pass = [&] {
        // Reset on each pass, so hits holds the count of one pass and hit_share needs no division
        // by the iterations.
        hits = 0;
        zVEC3 hit;
        zCPolygon* poly = nullptr;
        for (size_t i = 0; i < n; ++i)
            hits += level.tree.TestRay(level.starts[i], level.ends[i], polyTest, 0, 0, hit, poly, nullptr);
    };
    for (auto _ : state)
        pass();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
    state.counters["polygons"] = level.tree.numPolys;
    state.counters["hit_share"] = double(hits) / double(n);
#ifdef SKARBEL_BENCH_EMBREE
    int peerHits = 0;
    const double peer = EmbreeSecondsPerRay(level, nearestPeer, peerHits);
    // A peer time of 0 means Embree is absent, and the test also prevents a division by zero. If a
    // pass takes 1 microsecond per ray and Embree 0.25, the ratio is 4.
    if (peer > 0.0) {
        state.counters["ratio_vs_embree"] = zBenchSecondsPerCall(pass) / double(n) / peer;
        state.counters["embree_hit_share"] = double(peerHits) / double(n);
    }
#else
    (void)nearestPeer;
#endif
}

void BM_BspRayOutdoorFirst(benchmark::State& state)   { RayBench(state, zBSP_MODE_OUTDOOR, 0, false); }
void BM_BspRayOutdoorNearest(benchmark::State& state) { RayBench(state, zBSP_MODE_OUTDOOR, 1, true); }
// polyTest is 1 as in the outdoor nearest test, but the peer is the any-hit call, because the
// indoor test stops at a first hit.
void BM_BspRayIndoor(benchmark::State& state)         { RayBench(state, zBSP_MODE_INDOOR, 1, false); }

BENCHMARK(BM_BspRayOutdoorFirst)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BspRayOutdoorNearest)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BspRayIndoor)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// ----------------------------------------------------------------------------
//  Box queries
// ----------------------------------------------------------------------------

void BoxBench(benchmark::State& state, int mode)
{
    zTBenchLevel& level = Level(mode, int(state.range(0)));
    const size_t n = level.starts.size();
    int64_t found = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            const zVEC3& c = level.starts[i];
            // The box reaches 75 units each way in x and z and covers heights from -100 to 100.
            // Around x 250 it spans 175 to 325 and so touches cells 1, 2 and 3.
            const zAABB3D box = zBspBox(c.x - 75, -100, c.z - 75, c.x + 75, 100, c.z + 75);
            zCPolygon** list = nullptr;
            int count = 0;
            level.tree.bspRoot->GatherPolysInBox(box, list, count);
            found += count;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
    // Unlike the hits in RayBench, found adds up over all iterations, so it is divided by
    // iterations times boxes.
    state.counters["polygons_per_box"] = double(found) / double(std::max<int64_t>(1, int64_t(state.iterations()) * int64_t(n)));
}

void BM_BspBoxOutdoor(benchmark::State& state) { BoxBench(state, zBSP_MODE_OUTDOOR); }
void BM_BspBoxIndoor(benchmark::State& state)  { BoxBench(state, zBSP_MODE_INDOOR); }

BENCHMARK(BM_BspBoxOutdoor)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BspBoxIndoor)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// ----------------------------------------------------------------------------
//  The block
// ----------------------------------------------------------------------------

// A scratch directory, current while a block benchmark runs.
class zCBspBenchScratch {
public:
    zCBspBenchScratch()
    {
        // The static root makes one directory per process, shared by all block benchmarks and
        // deleted at exit. Each class list is registered only if a class from it is still unknown,
        // the foundation list first.
        static const struct Root {
            std::string path;
            Root()
            {
                if (!zCClassDef::GetClassDefByName("zCObject"))
                    zCClassDef::RegisterList(zGetFoundationClassList());
                if (!zCClassDef::GetClassDefByName("zCMesh"))
                    zCClassDef::RegisterList(zGetRenderClassList());
                char tmpl[] = "/tmp/skarbel-bench-bsp-XXXXXX";
                path = mkdtemp(tmpl);
            }
            ~Root() { std::error_code ec; std::filesystem::remove_all(path, ec); }
        } root;
        // The working directory belongs to the whole process, so the old one is kept and the
        // destructor goes back to it, also when a benchmark returns early. Callers must check ok
        // before writing.
        before = hpGetCwd();
        ok = chdir(root.path.c_str()) == 0;
    }
    ~zCBspBenchScratch() { (void)chdir(before.c_str()); }
    bool ok = false;

private:
    std::string before;
};

bool SaveLevel(zCBspTree& tree, const zTEXT& name)
{
    zCFileBin out;
    if (out.BinCreate(name) != 0)
        return false;
    // The file is closed whether or not the save worked, and write failure is asked for only
    // afterwards, so an error that shows up on closing counts too.
    const bool saved = tree.SaveBIN(out);
    out.BinClose();
    return saved && !out.BinWriteFailed();
}

void BM_BspBlockSave(benchmark::State& state)
{
    zCBspBenchScratch scratch;
    zTBenchLevel& level = Level(zBSP_MODE_OUTDOOR, int(state.range(0)));
    // The size is part of the name, as in LEVEL1000.BIN, so levels of different sizes do not
    // overwrite each other.
    const zTEXT name = "LEVEL" + zTEXT(int(state.range(0))) + ".BIN";
    for (auto _ : state)
        if (!scratch.ok || !SaveLevel(level.tree, name))
            return state.SkipWithError("the block was not written");
    state.SetItemsProcessed(int64_t(state.iterations()) * level.tree.numPolys);
}

void BM_BspBlockLoad(benchmark::State& state)
{
    zCBspBenchScratch scratch;
    zTBenchLevel& level = Level(zBSP_MODE_OUTDOOR, int(state.range(0)));
    const zTEXT name = "LEVEL" + zTEXT(int(state.range(0))) + ".BIN";
    // The file is written here, outside the timing, so loading does not depend on the save
    // benchmark having run.
    if (!scratch.ok || !SaveLevel(level.tree, name))
        return state.SkipWithError("the block was not written");
    for (auto _ : state) {
        // Each pass loads into a new tree, and destroying it at the end of the pass is part of the
        // measured time.
        zCBspTree tree;
        zCFileBin in;
        in.BinOpen(name);
        if (!tree.LoadBIN(in, 0))
            return state.SkipWithError("the block was not read");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * level.tree.numPolys);
}

// The mesh cache holds at most 65535 vertices: 100k terrain polygons fit.
BENCHMARK(BM_BspBlockSave)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// 100000 polygons give 224 x 224 cells, which with shared corners is 225 x 225 = 50625 vertices. A
// million would need 708 x 708 = 501264, so the block sizes stop here.
BENCHMARK(BM_BspBlockLoad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
