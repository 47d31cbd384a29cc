// ============================================================================
//  bench_mesh.cpp - reading meshes from their binary cache (.MSH)
//
//  A flat grid of n triangles (one material) is written once per size and
//  read back into a new mesh per iteration; items are polygons, so the time
//  per polygon shows whether the cost stays flat as meshes grow. The same
//  grid written as a .3DS file is read by assimp (found at run time, no
//  post-processing) for ratio_vs_assimp.
// ============================================================================
#include "z3d.h"
#include "zBenchGrid.h"
#include "zDisk.h"
#include "zError.h"
#include "zFileBin.h"
#include "zBenchAssimp.h"
#include "zBenchTime.h"
#include "zMaterial.h"

#include "hostPath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// A .3DS file of the mesh's vertices and triangles: main, editor, one named
// object holding one triangle mesh (vertex list, face list).
class zCWrite3DS {
public:
    static bool Write(const std::string& path, const zCMesh* mesh)
    {
        if (mesh->numVert > 0xFFFF || mesh->numPoly > 0xFFFF)
            return false;
        zCWrite3DS w;
        const size_t main = w.Open(0x4D4D), editor = w.Open(0x3D3D), object = w.Open(0x4000);
        for (const char c : std::string("GRID"))
            w.U8(static_cast<uint8_t>(c));
        w.U8(0);
        const size_t trimesh = w.Open(0x4100), verts = w.Open(0x4110);
        w.U16(static_cast<uint16_t>(mesh->numVert));
        for (int i = 0; i < mesh->numVert; ++i)
            for (int a = 0; a < 3; ++a)
                w.F32(mesh->vertList[i]->position[a]);
        w.Close(verts);
        const size_t faces = w.Open(0x4120);
        w.U16(static_cast<uint16_t>(mesh->numPoly));
        for (int i = 0; i < mesh->numPoly; ++i) {
            for (int c = 0; c < 3; ++c)
                w.U16(static_cast<uint16_t>(std::find(mesh->vertList, mesh->vertList + mesh->numVert, mesh->polyList[i]->vertex[c]) - mesh->vertList));
            w.U16(0);
        }
        for (const size_t chunk : { faces, trimesh, object, editor, main })
            w.Close(chunk);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(w.bytes.data()), static_cast<std::streamsize>(w.bytes.size()));
        return static_cast<bool>(out);
    }

private:
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) { U8(v & 0xFF); U8(v >> 8); }
    void U32(uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
    void F32(float v) { uint32_t u; std::memcpy(&u, &v, 4); U32(u); }
    size_t Open(uint16_t id) { U16(id); U32(0); return bytes.size() - 6; }
    void Close(size_t at)
    {
        const uint32_t length = static_cast<uint32_t>(bytes.size() - at);
        for (int i = 0; i < 4; ++i)
            bytes[at + 2 + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    std::vector<uint8_t> bytes;
};

void BM_MeshLoadMSH(benchmark::State& state)
{
    static const struct Scratch {
        std::string root;
        Scratch()
        {
            // Other benchmarks of the program may have registered the foundation.
            if (!zCClassDef::GetClassDefByName("zCObject"))
                zCClassDef::RegisterList(zGetFoundationClassList());
            if (!zCClassDef::GetClassDefByName("zCMesh"))
                zCClassDef::RegisterList(zGetRenderClassList());
            char tmpl[] = "/tmp/skarbel-bench-msh-XXXXXX";
            root = mkdtemp(tmpl);
            zLOG::SetConsoleOutput(0);
        }
        ~Scratch() { std::error_code ec; std::filesystem::remove_all(root, ec); }
    } scratch;
    const std::string before = hpGetCwd();
    if (chdir(scratch.root.c_str()) != 0)
        return state.SkipWithError("no scratch directory");

    const zTEXT fileName = "GRID" + zTEXT(static_cast<int>(state.range(0))) + ".MSH";
    zCMaterial* mat = new zCMaterial;
    mat->name = "BENCHGRID";
    zCMesh* grid = MakeGrid(static_cast<int>(state.range(0)), mat);
    {
        zCFileBin out;
        out.BinCreate(fileName);
        zCMesh::SaveMSH(out, grid);
        out.BinClose();
    }
    const int polys = grid->numPoly;
    const std::string peerName = scratch.root + "/GRID" + std::to_string(state.range(0)) + ".3DS";
    const bool peerFile = zCWrite3DS::Write(peerName, grid);
    grid->Release();

    auto ownLoad = [&fileName] {
        zCFileBin in;
        in.BinOpen(fileName);
        zCMesh* mesh = new zCMesh;
        benchmark::DoNotOptimize(mesh->LoadMSH(in));
        in.BinClose();
        mesh->Release();
    };
    for (auto _ : state)
        ownLoad();
    state.SetItemsProcessed(state.iterations() * polys);
    const zTAssimp& assimp = zTAssimp::Get();
    if (assimp.import && peerFile) {
        bool read = true;
        const double peer = zBenchSecondsPerCall([&] {
            const zTAssimp::Scene* scene = assimp.import(peerName.c_str(), 0);
            read = read && scene && scene->numMeshes == 1 && static_cast<int>(scene->meshes[0]->numFaces) == polys;
            if (scene)
                assimp.release(scene);
        });
        if (read)
            state.counters["ratio_vs_assimp"] = zBenchSecondsPerCall(ownLoad) / peer;
        else
            state.SkipWithError("assimp did not read the .3DS grid");
    }
    mat->Release();
    (void)chdir(before.c_str());
}
BENCHMARK(BM_MeshLoadMSH)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Merging a coplanar grid with continuous texture coordinates: every
// triangle is a candidate of one group. The plain pass restarts after every
// merge (its cost grows with the cube), the quick one picks up where the
// last merge was found.
void MergeGrid(benchmark::State& state, void (*convert)(zCPolygon**, int, zCMesh*, bool))
{
    zLOG::SetConsoleOutput(0);
    zCMaterial* mat = new zCMaterial;
    int removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zCMesh* grid = MakeGrid(static_cast<int>(state.range(0)), mat);
        for (int i = 0; i < grid->numPoly; ++i)
            for (int c = 0; c < 3; ++c) {
                const zVEC3& p = grid->polyList[i]->vertex[c]->position;
                grid->polyList[i]->SetMapping(c, zVEC2(p.x / 100.0f, p.y / 100.0f));
            }
        const int before = grid->numPoly;
        state.ResumeTiming();
        convert(grid->polyList, grid->numPoly, grid, false);
        state.PauseTiming();
        removed = before - grid->numPoly;
        grid->Release();
        state.ResumeTiming();
    }
    state.counters["merges"] = removed;
    mat->Release();
}

void BM_MeshConvertTrisToNPolys(benchmark::State& state) { MergeGrid(state, zCMesh::ConvertTrisToNPolys); }
void BM_MeshConvertTrisToNPolysPlain(benchmark::State& state) { MergeGrid(state, zCMesh::ConvertTrisToNPolysPlain); }
BENCHMARK(BM_MeshConvertTrisToNPolys)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MeshConvertTrisToNPolysPlain)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
