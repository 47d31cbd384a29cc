// ============================================================================
//  bench_morph.cpp - morphing a head, and loading one
//
//  BM_MorphVerts/I/L: a head of 1520 vertices with I active instances of
//  three frames, each listing L vertices, morphed by CalcMorphedVerts. Items
//  are listed vertices of all instances, so items per second shows the cost
//  per instance and listed vertex; ratio_vs_eigen is our time over Eigen 3
//  doing the same blend (clear, interpolate, weigh, add the base) with array
//  expressions over contiguous columns (in turns, in CPU time), when Eigen
//  is there.
//
//  BM_MorphLoad: the same head from a morph script over its exports (a
//  reference and four animations of ten frames); the timed loop loads the
//  compiled file the first load wrote. source_over_compiled is the time of
//  the first load over one load from the compiled file.
// ============================================================================
#include "zBenchTime.h"
#include "zConfig.h"
#include "zError.h"
#include "zMorphMesh.h"
#include "zObject.h"
#include "z3d.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if __has_include(<eigen3/Eigen/Dense>)
#include <eigen3/Eigen/Dense>
#define SKARBEL_BENCH_EIGEN 1
#endif

namespace {

// Vertices are numbered row by row, v = y * kGridX + x. GridMesh, GridExport and the Eigen base
// positions each work this layout out for themselves, so a change to the numbering has to be made
// in all three.
const int kGridX = 40, kGridY = 38;                             // 1520 vertices

void Quiet()
{
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(0);
    zLOG::msgBoxLevel = 99;
}

// Builds the flat reference in the z = 0 plane. Each grid cell gets one triangle, not two, which
// makes 39 * 37 = 1443 polygons, the same faces GridExport writes.
zCMesh* GridMesh()
{
    zCMesh* mesh = new zCMesh;
    std::vector<zCMeshVertex*> v;
    for (int y = 0; y < kGridY; y++)
        for (int x = 0; x < kGridX; x++)
            v.push_back(mesh->AddVertex(zVEC3(float(x), float(y), 0)));
    for (int y = 0; y + 1 < kGridY; y++)
        for (int x = 0; x + 1 < kGridX; x++) {
            // For x = 2, y = 1 this is 42, and the triangle joins vertices 42, 43 and 83.
            const int a = y * kGridX + x;
            mesh->AddPoly(v[size_t(a)], v[size_t(a + 1)], v[size_t(a + kGridX + 1)]);
        }
    return mesh;
}

void BM_MorphVerts(benchmark::State& state)
{
    const int instances = int(state.range(0)), listed = int(state.range(1)), frames = 3;
    zCMorphMeshProto* proto = new zCMorphMeshProto;
    proto->SetRefMesh(GridMesh());
    const int numVert = kGridX * kGridY;
    zCMorphMesh* mesh = new zCMorphMesh(proto);
    for (int i = 0; i < instances; i++) {
        zCMorphAni* ani = new zCMorphAni;
        ani->aniName = "T_" + std::to_string(i);
        ani->layer = i;
        // Odd instances add to what lower ones left, even ones blend over it, so with more than
        // one instance both paths are measured.
        ani->flags = zCMorphAni::zMORPH_FLAG_HOLD | (i % 2 ? zCMorphAni::zMORPH_FLAG_ADDITIVE : 0);
        ani->numVert = listed;
        ani->numFrames = frames;
        // 7 shares no factor with 1520, so the indices stay distinct as long as listed is at most
        // 1520. With i = 1 they run 13, 20, 27 and wrap at j = 216, where 1525 becomes 5. A
        // repeated index would be blended twice within one instance.
        for (int j = 0; j < listed; j++)
            ani->vertIndexList.push_back((j * 7 + i * 13) % numVert);
        // Frames lie one after another, three floats per listed vertex; the Eigen side maps them
        // as 3 x listed columns and relies on this order.
        for (int k = 0; k < frames * listed * 3; k++)
            ani->frameData.push_back(float(k % 17) * 0.1f);
        proto->aniList.push_back(ani);
        mesh->StartAni(ani, 1.0f, -2.0f);
        // Takes the last channel to be the one just started. Its state is then pinned in
        // mid-blend, between frames 1 and 2, so that interpolation and weighting both have work to
        // do.
        zCMorphMesh::zTMorphAniInst* inst = mesh->aniChannels[mesh->aniChannels.GetNumInArray() - 1];
        inst->weight = 0.7f;
        inst->frame = 1;
        inst->nextFrame = 2;
        inst->frac = 0.3f;
    }
    // Gives up this function's reference only. The anis are still read through the mesh below, so
    // the mesh has to keep the proto alive until its own release.
    proto->Release();
    auto own = [&] { mesh->CalcMorphedVerts(); };
    for (auto _ : state)
        own();
    state.SetItemsProcessed(state.iterations() * instances * listed);
#ifdef SKARBEL_BENCH_EIGEN
    Eigen::Array3Xf pos(3, numVert), base(3, numVert);
    // Recomputes GridMesh's positions from the index: vertex 83 lies at x = 3, y = 2.
    for (int v = 0; v < numVert; v++)
        base.col(v) << float(v % kGridX), float(v / kGridX), 0.0f;
    struct zTEigenAni {
        std::vector<int> index;
        Eigen::Array3Xf a, b, value;
        float d, k, t;
    };
    std::vector<zTEigenAni> anis;
    for (int i = 0; i < mesh->aniChannels.GetNumInArray(); i++) {
        const zCMorphMesh::zTMorphAniInst* inst = mesh->aniChannels[i];
        zTEigenAni e;
        e.index.assign(inst->ani->vertIndexList.begin(), inst->ani->vertIndexList.end());
        e.a = Eigen::Map<const Eigen::Array3Xf>(inst->ani->GetFrame(inst->frame), 3, listed);
        e.b = Eigen::Map<const Eigen::Array3Xf>(inst->ani->GetFrame(inst->nextFrame), 3, listed);
        e.value.resize(3, listed);
        e.d = zMorphEaseWeight(inst->weight);
        // k is the share of the earlier offset that survives. With d = 0.8, an earlier offset of 1
        // and a new value of 2, a blending ani gives 0.8 * 2 + 0.2 * 1 = 1.8, an additive one 1.6
        // + 1 = 2.6.
        e.k = (inst->ani->flags & zCMorphAni::zMORPH_FLAG_ADDITIVE) ? 1.0f : 1.0f - e.d;
        e.t = inst->frac;
        anis.push_back(std::move(e));
    }
    auto eigenLoop = [&] {
        // Offsets are gathered from zero and the base is added last; starting from the base would
        // let the factor k shrink the rest positions too.
        pos.setZero();
        for (zTEigenAni& e : anis) {
            e.value = e.d * (e.a + (e.b - e.a) * e.t);
            for (int j = 0; j < listed; j++)
                pos.col(e.index[size_t(j)]) = e.value.col(j) + e.k * pos.col(e.index[size_t(j)]);
        }
        pos += base;
        benchmark::DoNotOptimize(pos.data());
    };
    // Calls the mesh's morph again through own, so the mesh may only be released after this.
    zBenchSetRatio(state, "ratio_vs_eigen", zBenchCpuRatioInTurns(own, eigenLoop));
#endif
    mesh->Release();
}
BENCHMARK(BM_MorphVerts)->ArgsProduct({ { 1, 3, 5 }, { 200, 700, 1500 } });

// ---- loading ----

std::string GridExport(int frames)
{
    // The last frame is frames - 1, so ten frames give 0 to 9, the range the morph script asks
    // for.
    std::string s = "*3DSMAX_ASCIIEXPORT\t200\n*SCENE {\n\t*SCENE_FIRSTFRAME 0\n\t*SCENE_LASTFRAME " +
                    std::to_string(frames - 1) + "\n\t*SCENE_FRAMESPEED 25\n\t*SCENE_TICKSPERFRAME 192\n}\n" +
                    "*GEOMOBJECT {\n\t*NODE_NAME \"ZM_HEAD\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"ZM_HEAD\"\n"
                    "\t\t*TM_ROW0 1.0\t0.0\t0.0\n\t\t*TM_ROW1 0.0\t1.0\t0.0\n\t\t*TM_ROW2 0.0\t0.0\t1.0\n"
                    "\t\t*TM_ROW3 0.0\t0.0\t0.0\n\t}\n\t*WIREFRAME_COLOR 0.5\t0.5\t0.5\n";
    // A single frame is written as a bare mesh, several are wrapped in one animation block; the
    // closing brace below tests the same condition.
    if (frames > 1)
        s += "\t*MESH_ANIMATION {\n";
    for (int f = 0; f < frames; f++) {
        s += "\t*MESH {\n\t\t*TIMEVALUE 0\n\t\t*MESH_NUMVERTEX " + std::to_string(kGridX * kGridY) +
             "\n\t\t*MESH_NUMFACES " + std::to_string((kGridX - 1) * (kGridY - 1)) + "\n\t\t*MESH_VERTEX_LIST {\n";
        for (int y = 0; y < kGridY; y++)
            for (int x = 0; x < kGridX; x++) {
                // Only columns 11 to 29 and rows 6 to 19 move, 266 of the 1520 vertices. Frame 0
                // is flat like the reference and frame 9 is lifted by 4.5.
                const float lift = (x > 10 && x < 30 && y > 5 && y < 20) ? float(f) * 0.5f : 0.0f;
                s += "\t\t\t*MESH_VERTEX " + std::to_string(y * kGridX + x) + "\t" + std::to_string(x) + ".0\t" +
                     std::to_string(y) + ".0\t" + std::to_string(lift) + "\n";
            }
        s += "\t\t}\n\t\t*MESH_FACE_LIST {\n";
        int face = 0;
        for (int y = 0; y + 1 < kGridY; y++)
            for (int x = 0; x + 1 < kGridX; x++) {
                const int a = y * kGridX + x;
                s += "\t\t\t*MESH_FACE " + std::to_string(face++) + ":  A: " + std::to_string(a) +
                     " B: " + std::to_string(a + 1) + " C: " + std::to_string(a + kGridX + 1) +
                     " AB: 1 BC: 1 CA: 1\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n";
            }
        s += "\t\t}\n\t}\n";
    }
    if (frames > 1)
        s += "\t}\n";
    return s + "}\n";
}

// Each call works in a fresh scratch directory, so its first load finds no compiled file even when
// the benchmark library calls the function several times.
void BM_MorphLoad(benchmark::State& state)
{
    Quiet();
    const std::filesystem::path before = std::filesystem::current_path();
    // mkdtemp replaces the X's in place, so root holds the real path afterwards.
    std::string root = "/tmp/skarbel-bench-morph-XXXXXX";
    if (!mkdtemp(root.data()))
        return state.SkipWithError("no scratch directory");
    std::filesystem::create_directories(root + "/_COMPILED/ANIMS");
    zconfig.InitDefault(root);
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before a load reads it. The other files are written the same way.
    std::ofstream(root + "/HEAD.ASC") << GridExport(1);
    std::string script = "MORPHMESH \"HEAD.MMS\" {\n\tMORPHREF (\"HEAD.ASC\")\n";
    for (int i = 0; i < 4; i++) {
        std::ofstream(root + "/ANI" + std::to_string(i) + ".ASC") << GridExport(10);
        script += "\tMORPHANI (\"T_ANI" + std::to_string(i) + "\" 1 0.1 1 0.1 \"\" \"ANI" + std::to_string(i) +
                  ".ASC\" 0 9 SPD:25)\n";
    }
    std::ofstream(root + "/HEAD.MMS") << script + "}\n";

    auto load = [] {
        zCMorphMeshProto* proto = zCMorphMeshProto::Load("HEAD.MMS");
        const size_t anis = proto->aniList.size();
        proto->Release();
        return anis;
    };
    // Must stay ahead of the timed loop: this is the one load from source, and so a single sample.
    const auto start = std::chrono::steady_clock::now();
    // SkipWithError does not return. The timed loop then runs no iterations, but the clean-up
    // below is still reached.
    if (load() != 4)
        state.SkipWithError("the head did not load");
    const double source = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto _ : state)
        benchmark::DoNotOptimize(load());
    state.counters["source_over_compiled"] = source / zBenchSecondsPerCall(load);
    zconfig.Clear();
    // Goes back to the starting directory before the scratch directory is deleted, so the process
    // is not left inside a removed one.
    std::filesystem::current_path(before);
    std::error_code ec;
    // With the error code overload a failed removal is ignored instead of throwing.
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_MorphLoad)->Unit(benchmark::kMillisecond);

} // namespace
