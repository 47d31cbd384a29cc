// ============================================================================
//  bench_mesh.cpp - reading meshes from their binary cache (.MSH)
//
//  A flat grid of n triangles (one material) is written once per size and
//  read back into a new mesh per iteration; items are polygons, so the time
//  per polygon shows whether the cost stays flat as meshes grow.
// ============================================================================
#include "z3d.h"
#include "zDisk.h"
#include "zError.h"
#include "zFileBin.h"
#include "zMaterial.h"

#include "hostPath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// A square grid of about `triangles` triangles, two per cell.
zCMesh* MakeGrid(int triangles, zCMaterial* mat)
{
    const int cells = std::max(1, static_cast<int>(std::sqrt(triangles / 2.0)));
    zCMesh* mesh = new zCMesh;
    mesh->GrowVertArray((cells + 1) * (cells + 1));
    mesh->GrowPolyArray(cells * cells * 2);
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x)
            mesh->AddVertex(zVEC3(x * 100.0f, y * 100.0f, 0.0f));
    auto at = [mesh, cells](int x, int y) { return mesh->vertList[y * (cells + 1) + x]; };
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x) {
            mesh->AddPoly(at(x, y), at(x, y + 1), at(x + 1, y + 1))->SetMaterial(mat);
            mesh->AddPoly(at(x, y), at(x + 1, y + 1), at(x + 1, y))->SetMaterial(mat);
        }
    mesh->ComputeBBox3D();
    return mesh;
}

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
    grid->Release();

    for (auto _ : state) {
        zCFileBin in;
        in.BinOpen(fileName);
        zCMesh* mesh = new zCMesh;
        benchmark::DoNotOptimize(mesh->LoadMSH(in));
        in.BinClose();
        mesh->Release();
    }
    state.SetItemsProcessed(state.iterations() * polys);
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
