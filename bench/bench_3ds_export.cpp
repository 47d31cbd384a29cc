// ============================================================================
//  bench_3ds_export.cpp - 3D Studio export of 1k, 10k and 60k faces
//
//  A grid of textured quads split into triangles, every corner mapped, so
//  the vertex search has real work. "ns_per_face" of the hashed vertex
//  search should stay flat as the mesh grows; "linear_ratio" is the linear
//  search's time over it (the old quadratic way), and "same_bytes" is 1 when
//  both wrote the same file. The peer `assimp info` (assimp-utils) then
//  reads each exported file: "peer_faces" is the face count it reports,
//  "peer_material" 1 when it names our material; without the command the
//  peer part is left out.
// ============================================================================
#include "zBenchTime.h"

#include "z3d.h"
#include "zFile3d.h"
#include "zFile3d_Export.h"
#include "zError.h"
#include "zMaterial.h"
#include "zObject.h"
#include "zPolygon.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A square grid of quads, each two triangles, mapped by grid position so
// that neighbours share their corners, except along a seam every eighth
// column, where the mapping starts again and the corners split.
zCMesh* MakeMappedGrid(int faces, zCMaterial* mat)
{
    zCMesh* mesh = new zCMesh;
    const int quads = faces / 2;
    const int side = int(std::ceil(std::sqrt(double(quads))));
    std::vector<zCMeshVertex*> grid;
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x)
            grid.push_back(mesh->AddVertex(zVEC3(float(x), 0, float(z))));
    const auto at = [&](int x, int z) { return grid[size_t(z * (side + 1) + x)]; };
    for (int q = 0; q < quads; ++q) {
        const int x = q % side, z = q / side;
        const float u0 = float(x % 8), u1 = u0 + 1, v0 = float(z) / float(side), v1 = float(z + 1) / float(side);
        zCPolygon* first = mesh->AddPoly(at(x, z), at(x + 1, z), at(x + 1, z + 1));
        zCPolygon* second = mesh->AddPoly(at(x, z), at(x + 1, z + 1), at(x, z + 1));
        first->SetMapping(zVEC2(u0, v0), zVEC2(u1, v0), zVEC2(u1, v1));
        second->SetMapping(zVEC2(u0, v0), zVEC2(u1, v1), zVEC2(u0, v1));
        first->SetMaterial(mat);
        second->SetMaterial(mat);
    }
    return mesh;
}

// What `assimp info` says about a file: its face count and whether it names
// the material. False when the command is not there or failed.
bool PeerInfo(const std::string& path, const std::string& material, long& faces, bool& named)
{
    if (std::system("command -v assimp >/dev/null 2>&1") != 0)
        return false;
    FILE* out = popen(("assimp info '" + path + "' 2>/dev/null").c_str(), "r");
    if (!out)
        return false;
    faces = -1;
    named = false;
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
        const std::string text(line);
        const size_t at = text.find("Faces:");
        if (at != std::string::npos)
            faces = std::strtol(text.c_str() + at + 6, nullptr, 10);
        if (text.find(material) != std::string::npos)
            named = true;
    }
    return pclose(out) == 0 && faces >= 0;
}

}   // namespace

static void BM_3dsExport(benchmark::State& state)
{
    const int faces = int(state.range(0));
    zCClassRegistration foundation(zGetFoundationClassList());
    zCClassRegistration render(zGetRenderClassList());
    zLOG::SetConsoleOutput(0);
    zCMaterial* mat = new zCMaterial;
    mat->name = "EXPORTGRID";
    zCMesh* mesh = MakeMappedGrid(faces, mat);

    std::vector<uint8_t> hashed, linear;
    for (auto _ : state) {
        zBuild3dsImage(mesh, hashed, zT3dsVertexSearch::Hashed);
        benchmark::DoNotOptimize(hashed.data());
    }
    state.counters["ns_per_face"] = benchmark::Counter(double(faces), benchmark::Counter::kIsIterationInvariantRate
                                                                          | benchmark::Counter::kInvert);
    const double own = zBenchSecondsPerCall([&] { zBuild3dsImage(mesh, hashed, zT3dsVertexSearch::Hashed); });
    zBuild3dsImage(mesh, linear, zT3dsVertexSearch::Linear);
    const auto t0 = std::chrono::steady_clock::now();
    zBuild3dsImage(mesh, linear, zT3dsVertexSearch::Linear);
    const double slow = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["linear_ratio"] = slow / own;
    state.counters["same_bytes"] = hashed == linear ? 1 : 0;

    const std::string path = std::filesystem::temp_directory_path() / ("skarbel-export-" + std::to_string(getpid())
                                                                        + "-" + std::to_string(faces) + ".3ds");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(hashed.data()), long(hashed.size()));
    long peerFaces = -1;
    bool named = false;
    if (PeerInfo(path, "EXPORTGRID", peerFaces, named)) {
        state.counters["peer_faces"] = double(peerFaces);
        state.counters["peer_material"] = named ? 1 : 0;
    }
    std::filesystem::remove(path);

    mesh->Release();
    mat->Release();
}
BENCHMARK(BM_3dsExport)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);
