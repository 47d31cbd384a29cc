// ============================================================================
//  bench_bsp.cpp - render-BSP conversion and frames over generated levels
//
//  Levels are generated, never loaded: a ridged terrain grid split along
//  axes into an outdoor construction tree (steep ridge faces marked as
//  occluders), with vobs filed in the leafs they stand in. Build is timed
//  per polygon (items per second);
//  frames run along a camera path on a renderer that draws nothing and
//  report the leafs drawn and the nodes the horizon hid per frame. The
//  behind-the-ridge pair renders a level and the same level with four times
//  the terrain behind its ridge; the ratio counter is the second's frame
//  time over the first's. BM_BspBoardFrame draws the outdoor path through
//  the Glide renderer on the software board, beside Mesa's llvmpipe drawing
//  the same triangles (ratio_vs_llvmpipe: our frame time over the peer's;
//  the goal at most 1.0, and at most 5 ms a frame).
// ============================================================================
#include "zBSP.h"
#include "zBSP_Constr.h"
#include "z3d.h"
#include "zCamera.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zPortal.h"
#include "zRenderer.h"
#include "tests/zBareRenderer.h"
#include "zGlideHost.h"
#include "zBenchCamera.h"
#include "zBenchGlideTex.h"
#include "zBenchLlvmpipe.h"
#include "zRndGlide_Headless.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <deque>
#include <memory>
#include <vector>

namespace {

// The null draw path: polygons are counted, nothing is drawn.
class zCBenchNullRenderer : public zCBareRenderer {
public:
    void        DrawPoly(zCPolygon*) override { ++polys; }

    long        polys = 0;
};

// ---- the vobs of the generated levels ----
struct zTBenchVob : zCBspVob {
    zTBenchVob() { trafoOSToWS = zMAT4::MakeIdentity(); }
};


void InstallBenchCalls()
{
    zCRenderCamera::vobCalls.GetTrafoLocal = [](const zCBspVob* v) -> const zMAT4& { return v->trafoOSToWS; };
    zCRenderCamera::vobCalls.HasHomeWorld = [](const zCBspVob*) { return true; };
    zTBspWorldCalls& w = zCBspTree::s_worldCalls;
    w = zTBspWorldCalls{};
    w.DrawVob = [](zCBspVobDraw& draw) {                       // every vob shown and drawn
        draw.EnterVobSpace(0);
        draw.Drawn(1);
        draw.DrawDebug(0, 0);
    };
}

// ---- generated levels ----
struct zTBenchLevel {
    std::unique_ptr<zCBspConstrTree> constr = std::make_unique<zCBspConstrTree>();
    std::unique_ptr<zCBspTree> tree;
    std::deque<zTBenchVob> vobs;                                // stable addresses; filed by pointer
    zCMaterial* mat = nullptr;
    int         numPolys = 0;

    ~zTBenchLevel()
    {
        tree.reset();
        constr.reset();
        if (mat) mat->Release();
    }
};

// Terrain height: rolling ridges across z, one high ridge at ridgeZ.
float Height(float x, float z, float ridgeZ)
{
    const float rolling = 120.0f * std::fabs(std::sin(z * 0.0011f)) + 40.0f * std::sin(x * 0.003f);
    const float d = std::fabs(z - ridgeZ);
    return rolling + (d < 2000.0f ? 1500.0f * (1.0f - d / 2000.0f) : 0.0f);
}

// A terrain grid of cellsX x cellsZ cells of 100 units, two triangles each.
struct zTTerrain {
    zTBenchLevel& level;
    int         cellsX, cellsZ;
    std::vector<zCMeshVertex*> verts;                           // (cellsX + 1) x (cellsZ + 1) grid points
    std::vector<std::vector<zCPolygon*>> cellPolys;

    zCMeshVertex* At(int x, int z) { return verts[size_t(z * (cellsX + 1) + x)]; }

    // Facing up, wound as CalcNormal expects; steep faces are occluders.
    zCPolygon* Tri(zCMeshVertex* a, zCMeshVertex* b, zCMeshVertex* c, uint8_t flags)
    {
        const bool down = ((a->position - b->position) ^ (c->position - b->position)).y < 0.0f;
        zCPolygon* p = down ? level.constr->mesh->AddPoly(a, c, b) : level.constr->mesh->AddPoly(a, b, c);
        p->SetMaterial(level.mat);
        p->flags = uint8_t(flags | (p->polyPlane.normal.y < 0.8f ? 4 : 0));
        return p;
    }

    // Halves a block on its longer side until a leaf holds at most 8 cells.
    // Blocks of up to 16 x 16 cells also get 8 coarse triangles over their
    // corners and midpoints, the level-of-detail polygons a compile makes.
    void Split(zCBspConstrNode* node, int x0, int z0, int x1, int z1)
    {
        if ((x1 - x0) * (z1 - z0) <= 8) {
            for (int z = z0; z < z1; z++)
                for (int x = x0; x < x1; x++)
                    for (zCPolygon* p : cellPolys[size_t(z * cellsX + x)])
                        node->AddPoly(p);
        } else {
            const bool alongX = x1 - x0 >= z1 - z0;
            const int mid = alongX ? (x0 + x1) / 2 : (z0 + z1) / 2;
            node->plane = zPLANE{mid * 100.0f, alongX ? zVEC3(1, 0, 0) : zVEC3(0, 0, 1)};
            node->front = new zCBspConstrNode(node);
            node->back = new zCBspConstrNode(node);
            Split(node->front, alongX ? mid : x0, alongX ? z0 : mid, x1, z1);
            Split(node->back, x0, z0, alongX ? mid : x1, alongX ? z1 : mid);
            if ((x1 - x0) <= 16 && (z1 - z0) <= 16) {
                const int xs[3] = {x0, (x0 + x1) / 2, x1}, zs[3] = {z0, (z0 + z1) / 2, z1};
                for (int j = 0; j < 2; j++)
                    for (int i = 0; i < 2; i++) {
                        node->AddPoly(Tri(At(xs[i], zs[j]), At(xs[i], zs[j + 1]), At(xs[i + 1], zs[j + 1]), 0x10));
                        node->AddPoly(Tri(At(xs[i], zs[j]), At(xs[i + 1], zs[j + 1]), At(xs[i + 1], zs[j]), 0x10));
                    }
            }
        }
        node->bbox3D.InitEmpty();
        for (zTBspConstrPolyEntry* e = node->polyList; e; e = e->next)
            for (int i = 0; i < e->poly->polyNumVert; i++)
                node->bbox3D.AddPoint(e->poly->vertex[i]->position);
        if (node->front) node->bbox3D.Union(node->front->bbox3D);
        if (node->back) node->bbox3D.Union(node->back->bbox3D);
    }
};

// The terrain's tree, and vobs spread over it.
void MakeTerrain(zTBenchLevel& level, int cellsX, int cellsZ, int numVobs, float ridgeZ)
{
    zCMesh* mesh = level.constr->mesh;
    level.constr->bspTreeMode = zBSP_MODE_OUTDOOR;
    level.mat = new zCMaterial;
    zTTerrain t{level, cellsX, cellsZ, {}, std::vector<std::vector<zCPolygon*>>(size_t(cellsX * cellsZ))};
    for (int z = 0; z <= cellsZ; z++)
        for (int x = 0; x <= cellsX; x++)
            t.verts.push_back(mesh->AddVertex(zVEC3(x * 100.0f, Height(x * 100.0f, z * 100.0f, ridgeZ), z * 100.0f)));
    for (int z = 0; z < cellsZ; z++)
        for (int x = 0; x < cellsX; x++) {
            std::vector<zCPolygon*>& cell = t.cellPolys[size_t(z * cellsX + x)];
            cell.push_back(t.Tri(t.At(x, z), t.At(x, z + 1), t.At(x + 1, z + 1), 0));
            cell.push_back(t.Tri(t.At(x, z), t.At(x + 1, z + 1), t.At(x + 1, z), 0));
        }
    t.Split(level.constr.get(), 0, 0, cellsX, cellsZ);
    level.numPolys = mesh->numPoly;
    level.vobs.resize(size_t(numVobs));
    for (int i = 0; i < numVobs; i++) {
        const float x = float((i * 7919) % cellsX) * 100.0f + 50.0f, z = float((i * 104729) % cellsZ) * 100.0f + 50.0f;
        level.vobs[size_t(i)].trafoOSToWS.SetTranslation(zVEC3(x, Height(x, z, ridgeZ) + 50.0f, z));
    }
}

// Files each vob in the leaf below its position.
void FileVobs(zTBenchLevel& level)
{
    for (zTBenchVob& vob : level.vobs) {
        const zVEC3 p = vob.trafoOSToWS.GetTranslation();
        zCBspTreeNodeBase* node = level.tree->bspRoot;
        while (node && !node->IsLeaf()) {
            const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(node);
            node = inner->plane.normal * p >= inner->plane.distance ? inner->front : inner->back;
        }
        if (node)
            static_cast<zCBspTreeLeaf*>(node)->leafVobList.Append(&vob);
    }
}

void BuildLevel(zTBenchLevel& level)
{
    level.tree = std::make_unique<zCBspTree>();
    level.tree->Build(level.constr.get());
    FileVobs(level);
}

zTBenchVob benchCamVob;

// A 640 x 480 camera on the bench's camera vob.
void SetUpCamera(zCRenderCamera& cam)
{
    zBenchCamera640(cam, &benchCamVob, 20000.0f);
}

// The camera at `eye`, looking a little downwards.
void PlaceCamera(zCRenderCamera& cam, const zVEC3& eye)
{
    benchCamVob.trafoOSToWS = zMAT4::MakeIdentity();
    benchCamVob.trafoOSToWS.PostRotateX(8.0f);
    benchCamVob.trafoOSToWS.SetTranslation(eye);
    cam.MakeCurrent();
}

struct zTFrameStats { double ms = 0; double leafs = 0; double hidden = 0; };

// Renders `frames` frames along a camera path; per-frame averages.
zTFrameStats RunFrames(zTBenchLevel& level, int frames, zVEC3 (*eyeAt)(int frame, float startZ, float step),
                       float startZ, float step)
{
    static zCBenchNullRenderer rnd;
    zrenderer = &rnd;
    zCRenderCamera cam;
    SetUpCamera(cam);
    zTFrameStats stats;
    timespec start, end;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);             // one core's time, whatever the machine's load
    for (int f = 0; f < frames; f++) {
        PlaceCamera(cam, eyeAt(f, startZ, step));
        zCPolygon::ResetClipPools();
        level.tree->Render();
        stats.leafs += level.tree->numLeafsRendered;
        stats.hidden += zCBspTree::s_renderState.numNodesHidden;
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    stats.ms = ((end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) * 1e-6) / frames;
    stats.leafs /= frames;
    stats.hidden /= frames;
    return stats;
}

// Over the terrain at walking height.
zVEC3 TerrainEye(int f, float startZ, float step)
{
    const float z = startZ + step * float(f % 64);
    const float x = 1000.0f + 20.0f * float(f % 64);
    return zVEC3(x, Height(x, z, -1e9f) + 180.0f, z);
}

zTFrameStats RunPath(zTBenchLevel& level, int frames, float startZ, float step)
{
    return RunFrames(level, frames, &TerrainEye, startZ, step);
}

// A row of rooms along z, 1000 x 400 x 1000 units each, walls split into
// g x g quads facing inwards; a door portal joins each room to the next.
// Each room is a leaf; the tree halves the row at room boundaries.
struct zTRooms {
    zTBenchLevel& level;
    std::deque<zCPortal> portals;
    std::vector<zCBspConstrNode*> roomLeafs;

    void Wall(zCBspConstrNode* leaf, const zVEC3& origin, const zVEC3& du, const zVEC3& dv, int g)
    {
        zCMesh* mesh = level.constr->mesh;
        for (int j = 0; j < g; j++)
            for (int i = 0; i < g; i++) {
                const zVEC3 o = origin + du * (float(i) / g) + dv * (float(j) / g);
                zCPolygon* p = mesh->AddQuad(mesh->AddVertex(o), mesh->AddVertex(o + dv * (1.0f / g)),
                                             mesh->AddVertex(o + dv * (1.0f / g) + du * (1.0f / g)),
                                             mesh->AddVertex(o + du * (1.0f / g)));
                p->SetMaterial(level.mat);
                leaf->AddPoly(p);
            }
    }

    zCBspConstrNode* Split(zCBspConstrNode* node, int first, int last)
    {
        if (first == last) {
            roomLeafs[size_t(first)] = node;
            return node;
        }
        const int mid = (first + last + 1) / 2;
        node->plane = zPLANE{mid * 1000.0f, zVEC3(0, 0, 1)};
        node->front = Split(new zCBspConstrNode(node), mid, last);
        node->back = Split(new zCBspConstrNode(node), first, mid - 1);
        return node;
    }
};

void MakeRooms(zTBenchLevel& level, zTRooms& rooms, int numRooms, int g)
{
    level.mat = new zCMaterial;
    rooms.roomLeafs.resize(size_t(numRooms));
    rooms.Split(level.constr.get(), 0, numRooms - 1);
    for (int r = 0; r < numRooms; r++) {
        zCBspConstrNode* leaf = rooms.roomLeafs[size_t(r)];
        const float z0 = r * 1000.0f;
        const zVEC3 x(1000, 0, 0), y(0, 400, 0), z(0, 0, 1000);
        rooms.Wall(leaf, zVEC3(-500, 0, z0), z, x, g);                  // floor
        rooms.Wall(leaf, zVEC3(-500, 400, z0), x, z, g);                // ceiling
        rooms.Wall(leaf, zVEC3(-500, 0, z0), y, z, g);                  // left
        rooms.Wall(leaf, zVEC3(500, 0, z0), z, y, g);                   // right
        if (r + 1 < numRooms) {
            rooms.portals.emplace_back();
            zCPortal& door = rooms.portals.back();
            door.CreateFromPlane(zPLANE{z0 + 1000.0f, zVEC3(0, 0, 1)}, level.constr->mesh);
            door.backNode = leaf;
            door.frontNode = rooms.roomLeafs[size_t(r + 1)];
            leaf->AddPoly(&door);
            rooms.roomLeafs[size_t(r + 1)]->AddPoly(&door);
        }
        leaf->bbox3D = zAABB3D{zVEC3(-500, 0, z0), zVEC3(500, 400, z0 + 1000.0f)};
    }
    // Inner nodes hold the boxes of their rooms (children after parents in `order`).
    std::vector<zCBspConstrNode*> order{level.constr.get()};
    for (size_t i = 0; i < order.size(); i++) {
        if (order[i]->front) order.push_back(order[i]->front);
        if (order[i]->back) order.push_back(order[i]->back);
    }
    for (size_t i = order.size(); i-- > 0;)
        if (!order[i]->IsLeaf()) {
            order[i]->bbox3D = order[i]->front->bbox3D;
            order[i]->bbox3D.Union(order[i]->back->bbox3D);
        }
    level.numPolys = level.constr->mesh->numPoly;
}

zVEC3 RoomEye(int f, float startZ, float step)
{
    return zVEC3(-200.0f + 6.0f * float(f % 64), 180.0f, startZ + step * float(f % 64));
}

// ---- benchmarks ----
void BM_BspBuild(benchmark::State& state)
{
    const int polys = int(state.range(0));
    const int side = int(std::sqrt(polys / 2.0));
    zTBenchLevel level;
    MakeTerrain(level, side, side, 0, -1e9f);
    for (auto _ : state) {
        zCBspTree tree;
        tree.Build(level.constr.get());
        benchmark::DoNotOptimize(tree.bspRoot);
        state.PauseTiming();
        tree.DisposeTree();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * level.numPolys);   // polygons per second
}
BENCHMARK(BM_BspBuild)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_BspOutdoorFrame(benchmark::State& state)
{
    InstallBenchCalls();
    zLOG::SetConsoleOutput(0);
    zTBenchLevel level;
    MakeTerrain(level, 240, 240, 1000, 12000.0f);               // ~200,000 polygons with the coarse ones
    BuildLevel(level);
    zTFrameStats stats;
    for (auto _ : state)
        stats = RunPath(level, 64, 2000.0f, 60.0f);
    state.counters["ms_per_frame"] = stats.ms;
    state.counters["leafs_drawn"] = stats.leafs;
    state.counters["nodes_hidden"] = stats.hidden;
    state.counters["polys"] = level.numPolys;
}
BENCHMARK(BM_BspOutdoorFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BspIndoorFrame(benchmark::State& state)
{
    InstallBenchCalls();
    zLOG::SetConsoleOutput(0);
    zTBenchLevel level;
    zTRooms rooms{level, {}, {}};
    MakeRooms(level, rooms, 125, 10);                           // 50,000 polygons
    BuildLevel(level);
    zTFrameStats stats;
    for (auto _ : state)
        stats = RunFrames(level, 64, &RoomEye, 500.0f, 100.0f);
    state.counters["ms_per_frame"] = stats.ms;
    state.counters["leafs_drawn"] = stats.leafs;
    state.counters["polys"] = level.numPolys;
    level.tree.reset();                                         // before the portals its leafs name
}
BENCHMARK(BM_BspIndoorFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same path before a ridge, with the land behind it four times as deep.
void BM_BspBehindRidge(benchmark::State& state)
{
    InstallBenchCalls();
    zLOG::SetConsoleOutput(0);
    zTBenchLevel small, large;
    MakeTerrain(small, 160, 160, 0, 6000.0f);
    MakeTerrain(large, 160, 640, 0, 6000.0f);
    BuildLevel(small);
    BuildLevel(large);
    zTFrameStats a, b;
    for (auto _ : state) {
        a = RunPath(small, 64, 1000.0f, 30.0f);
        b = RunPath(large, 64, 1000.0f, 30.0f);
    }
    state.counters["ms_small"] = a.ms;
    state.counters["ms_large"] = b.ms;
    state.counters["ratio_large_vs_small"] = b.ms / a.ms;
    state.counters["nodes_hidden_large"] = b.hidden;
}
BENCHMARK(BM_BspBehindRidge)->Unit(benchmark::kMillisecond)->Iterations(3);


// ---- with the board ----
// The real renderer headless on the board linked into this program, at
// 640 x 480 on one board thread, textured and depth-tested, along the
// outdoor path. Every polygon the renderer hands the board is kept (its
// corners as the board got them); the peer draws the same fans into a
// 5-6-5 target with a 16-bit depth buffer and the same 256 x 256 texture,
// glFinish inside the timing. Both are timed in process CPU time (the
// peer's rasterizer thread included), the best of three passes over the
// recorded frames.
const int kBoardFrames = 32;

struct zTBoardRecord {
    std::vector<GrVertex> corners;
    std::vector<int>      fans;             // corner count per polygon
    std::vector<size_t>   fanStarts;        // first corner per polygon
    std::vector<size_t>   frameEnds;        // fans per frame, cumulative
    long                  triangles = 0;
};
zTBoardRecord boardRecord;
decltype(zglide.grDrawPolygonVertexList) boardDraw = nullptr;

void FX_CALL RecordingDraw(int count, const GrVertex* list)
{
    boardRecord.fanStarts.push_back(boardRecord.corners.size());
    boardRecord.corners.insert(boardRecord.corners.end(), list, list + count);
    boardRecord.fans.push_back(count);
    boardRecord.triangles += count - 2;
    boardDraw(count, list);
}

void* BspBoardEntry(const char* name) { return hostGlideGetProcAddress(name); }

double ProcessMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

struct zTBspPeerResult {
    double ms = 0;
    double triangles = 0;
    char renderer[64] = {};
};

// The peer's side, in the child: the recorded frames, best of three passes.
zTBspPeerResult BspPeerMeasure(const uint16_t* texels)
{
    zTBspPeerResult r;
    zCLlvmpipe gl;
    if (!gl.OpenNamed(r.renderer, sizeof(r.renderer)))
        return r;
    gl.Target(640, 480);
    gl.Texture565(texels, 256);
    gl.TexturedDepthTested();
    gl.clearColor(0, 0, 0, 0);
    gl.clearDepth(1.0);
    const zTBoardRecord& rec = boardRecord;
    auto frame = [&](size_t f) {
        gl.clear(gl::kColorBufferBit | gl::kDepthBufferBit);
        for (size_t i = f ? rec.frameEnds[f - 1] : 0; i < rec.frameEnds[f]; ++i) {
            gl.begin(gl::kTriangleFan);
            for (int k = 0; k < rec.fans[i]; ++k) {
                const GrVertex& v = rec.corners[rec.fanStarts[i] + size_t(k)];
                const float w = 1.0f / v.oow, x = v.x - 786432.0f, y = v.y - 786432.0f;
                gl.color4f(v.r / 255.f, v.g / 255.f, v.b / 255.f, v.a / 255.f);
                gl.texCoord2f(v.tmuvtx[0].sow * w / 256.f, v.tmuvtx[0].tow * w / 256.f);
                gl.vertex4f((x / 320.f - 1.f) * w, (1.f - y / 240.f) * w, w - 1.f, w);
            }
            gl.end();
        }
        gl.finish();
    };
    unsigned q = 0, generated = 0;
    gl.genQueries(1, &q);
    gl.beginQuery(gl::kPrimitivesGenerated, q);
    for (size_t f = 0; f < rec.frameEnds.size(); ++f)
        frame(f);
    gl.endQuery(gl::kPrimitivesGenerated);
    gl.getQueryObjectuiv(q, gl::kQueryResult, &generated);
    r.triangles = gl.complete ? double(generated) : -1.0;
    r.ms = 1e30;
    for (int pass = 0; pass < 3; ++pass) {
        const double start = ProcessMs();
        for (size_t f = 0; f < rec.frameEnds.size(); ++f)
            frame(f);
        r.ms = std::min(r.ms, (ProcessMs() - start) / double(rec.frameEnds.size()));
    }
    return r;
}

void BM_BspBoardFrame(benchmark::State& state)
{
    InstallBenchCalls();
    zLOG::SetConsoleOutput(0);
    zTBenchLevel level;
    MakeTerrain(level, 240, 240, 1000, 12000.0f);
    for (int i = 0; i < level.constr->mesh->numPoly; ++i) {   // one texture repeat every 4 cells
        zCPolygon* p = level.constr->mesh->polyList[i];
        for (int k = 0; k < p->polyNumVert; ++k) {
            p->feature[k]->texu = p->vertex[k]->position.x / 400.0f;
            p->feature[k]->texv = p->vertex[k]->position.z / 400.0f;
        }
    }
    BuildLevel(level);

    zrenderer = nullptr;                                        // the null renderers here are not the heap's
    zRndHeadless_UseBoard(&BspBoardEntry);
    zCRnd_Glide* rnd = zRndHeadless_Up("voodoo2");
    hostGlideSetThreads(1);
    rnd->Vid_SetMode(640, 480, 16);
    zCTex_RndGlide* tex = zBenchChainTexture(256, 256, 9, GR_TEXFMT_RGB_565);
    uint16_t* texels = static_cast<uint16_t*>(tex->fileData.data);
    for (int side = 256, at = 0; side >= 1; at += side * side, side /= 2)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                texels[at + y * side + x] = uint16_t(((x * 7) ^ (y * 13)) * 0x0841 + side);
    level.mat->SetTexture(tex);
    zCRenderCamera cam;
    SetUpCamera(cam);
    zTRGBA black{0, 0, 0, 255};
    auto frame = [&](int f) {
        rnd->BeginFrame();
        rnd->Vid_Clear(black);
        PlaceCamera(cam, TerrainEye(f, 2000.0f, 60.0f));
        zCPolygon::ResetClipPools();
        level.tree->Render();
        rnd->EndFrame();
        zglide.grSstIdle();
    };

    boardRecord = zTBoardRecord{};                              // the frames as the board gets them
    boardDraw = zglide.grDrawPolygonVertexList;
    zglide.grDrawPolygonVertexList = &RecordingDraw;
    for (int f = 0; f < kBoardFrames; ++f) {
        frame(f);
        boardRecord.frameEnds.push_back(boardRecord.fans.size());
    }
    zglide.grDrawPolygonVertexList = boardDraw;

    double ms = 1e30;
    for (auto _ : state) {
        const double start = ProcessMs();
        for (int f = 0; f < kBoardFrames; ++f)
            frame(f);
        ms = std::min(ms, (ProcessMs() - start) / kBoardFrames);
    }
    zRndHeadless_Down();
    hostGlideSetThreads(0);
    state.counters["ms_per_frame"] = ms;
    state.counters["triangles_per_frame"] = double(boardRecord.triangles) / kBoardFrames;

    const zTBspPeerResult peer = zBenchInChild<zTBspPeerResult>(1, [&] { return BspPeerMeasure(texels); });
    if (peer.ms <= 0 || peer.ms > 1e29 || std::strstr(peer.renderer, "llvmpipe") == nullptr)
        state.SetLabel(std::string("no llvmpipe peer: ") + peer.renderer);
    else if (peer.triangles != double(boardRecord.triangles))
        state.SetLabel("peer drew " + std::to_string((long long)peer.triangles) + " triangles, the board " +
                       std::to_string(boardRecord.triangles));
    else {
        state.counters["llvmpipe ms_per_frame"] = peer.ms;
        state.counters["ratio_vs_llvmpipe"] = ms / peer.ms;
    }
}
BENCHMARK(BM_BspBoardFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
