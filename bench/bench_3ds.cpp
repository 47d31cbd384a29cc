// ============================================================================
//  bench_3ds.cpp - importing .3DS files, against assimp
//
//  A terrain of n triangles is written the way modelling tools often export
//  it: every face with three vertices of its own, in objects of at most
//  20000 faces, one material. Our import welds the corners of all objects;
//  assimp (found at run time) reads the same file with its vertex joining.
//  ratio_vs_assimp is our time over assimp's.
// ============================================================================
#include "z3d.h"
#include "zBenchAssimp.h"
#include "zBenchTime.h"
#include "zError.h"
#include "zFile3d.h"

#include "hostPath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// Builds a terrain file in memory as nested 3DS chunks, writes it to a temporary directory, and
// times importing it again. The byte buffer opens a chunk by writing its id and an empty length,
// and closing it fills in the length, so inner chunks must be closed before the ones around them.
// The benchmark loads the same file on each pass, then times both importers for the ratio, which
// is reported only if their face counts agree.
class z3dsFileBytes {
public:
    // Returns the offset of the chunk's 6-byte header, which the matching End needs. An offset
    // stays valid when the vector reallocates, where a pointer would not.
    size_t Begin(uint16_t id) { Put(&id, 2); const uint32_t zero = 0; Put(&zero, 4); return bytes.size() - 6; }
    // The length counts the header too: the name chunk below holds 12 letters and a terminator, so
    // 6 + 13 = 19. Numbers are copied in host byte order, which must be little-endian as the
    // format is.
    void   End(size_t at) { const uint32_t n = uint32_t(bytes.size() - at); std::memcpy(&bytes[at + 2], &n, 4); }
    template <class T> void Put(const T* p, size_t n) { const auto* b = reinterpret_cast<const uint8_t*>(p); bytes.insert(bytes.end(), b, b + n); }
    void   Text(const char* s) { Put(s, std::strlen(s) + 1); }
    std::vector<uint8_t> bytes;
};

bool zWriteTerrain(const std::string& path, int triangles)
{
    // Rounds down to a full square of cells, so the file holds somewhat fewer faces than asked:
    // 1000 gives 22 cells a side and 2 * 22 * 22 = 968 faces, 60000 gives 173 and 59858.
    const int cells = std::max(1, int(std::sqrt(triangles / 2.0)));
    auto height = [](int x, int z) { return 50.0f * std::sin(x * 0.3f) * std::cos(z * 0.2f); };
    std::vector<float> corners;                                 // x, y, z per corner, three per face
    for (int z = 0; z < cells; z++)
        for (int x = 0; x < cells; x++) {
            // Two triangles along the diagonal from (x, z) to (x + 1, z + 1). Its two ends appear
            // twice, which leaves the importers something to weld.
            const int q[6][2] = { {x, z}, {x + 1, z}, {x + 1, z + 1}, {x, z}, {x + 1, z + 1}, {x, z + 1} };
            for (const auto& c : q)
                corners.insert(corners.end(), {c[0] * 100.0f, c[1] * 100.0f, height(c[0], c[1])});
        }
    z3dsFileBytes f;
    const size_t main = f.Begin(z3DS_MAIN), editor = f.Begin(z3DS_OBJECT_MESH);
    const size_t mat = f.Begin(z3DS_MATERIAL), name = f.Begin(z3DS_MAT_NAME);
    f.Text("BENCHTERRAIN");
    f.End(name);
    f.End(mat);
    const int faces = int(corners.size() / 9);
    // Counts and indices are 16 bits wide: 20000 faces need 60000 vertices, which still fits below
    // 65536. 59858 faces become objects of 20000, 20000 and 19858.
    for (int first = 0; first < faces; first += 20000) {
        const uint16_t count = uint16_t(std::min(20000, faces - first));
        const size_t object = f.Begin(z3DS_OBJECT_BLOCK);
        f.Text("PART");
        const size_t tri = f.Begin(z3DS_TRI_MESH), verts = f.Begin(z3DS_VERTEX_LIST);
        const uint16_t nv = uint16_t(count * 3);
        f.Put(&nv, 2);
        // A face is nine floats, hence the index times 9 and 36 bytes per face.
        f.Put(&corners[size_t(first) * 9], size_t(count) * 36);
        f.End(verts);
        const size_t list = f.Begin(z3DS_FACE_LIST);
        f.Put(&count, 2);
        for (uint16_t i = 0; i < count; i++) {
            // Indices start again at 0 in each object, because they refer to that object's own
            // vertex list.
            const uint16_t face[4] = { uint16_t(i * 3), uint16_t(i * 3 + 1), uint16_t(i * 3 + 2), 7 };
            f.Put(face, 8);
        }
        const size_t fm = f.Begin(z3DS_FACE_MATERIAL);
        f.Text("BENCHTERRAIN");
        f.Put(&count, 2);
        for (uint16_t i = 0; i < count; i++)
            f.Put(&i, 2);
        // The material chunk lies inside the face list, so it is closed first and the list's
        // length covers it.
        f.End(fm);
        f.End(list);
        f.End(tri);
        f.End(object);
    }
    f.End(editor);
    f.End(main);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
    return bool(out);
}

constexpr unsigned int zAI_JOIN_IDENTICAL_VERTICES = 0x2;

void BM_Import3DS(benchmark::State& state)
{
    // The benchmark library may call this function several times in one process, so the lists are
    // registered only if their classes are not yet known.
    if (!zCClassDef::GetClassDefByName("zCObject"))
        zCClassDef::RegisterList(zGetFoundationClassList());
    if (!zCClassDef::GetClassDefByName("zCMesh"))
        zCClassDef::RegisterList(zGetRenderClassList());
    zLOG::SetConsoleOutput(0);
    zLOG::SetViewerOutput(0);
    // A writable array, since mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/skarbel-bench-3ds-XXXXXX";
    const std::string root = mkdtemp(tmpl);
    const std::string path = root + "/T.3DS";
    if (!zWriteTerrain(path, int(state.range(0))))
        return state.SkipWithError("could not write the file");
    int polys = 0, verts = 0;
    // Used for the main loop and again for the ratio, so both time the same work: creating,
    // loading and releasing a mesh. The counts are taken before the release.
    auto own = [&] {
        zCMesh* mesh = new zCMesh;
        zCFile3DS::Load3DS(path.c_str(), mesh);
        polys = mesh->numPoly;
        verts = mesh->numVert;
        mesh->Release();
    };
    for (auto _ : state)
        own();
    state.SetItemsProcessed(state.iterations() * polys);
    state.counters["vertices"] = verts;
    const zTAssimp& ai = zTAssimp::Get();
    if (ai.import) {
        unsigned int faces = 0;
        const double peer = zBenchSecondsPerCall([&] {
            const zTAssimp::Scene* scene = ai.import(path.c_str(), zAI_JOIN_IDENTICAL_VERTICES);
            // Reset on each call, so that a failed import leaves 0 and is caught by the comparison
            // below rather than keeping an earlier count.
            faces = 0;
            for (unsigned int i = 0; scene && i < scene->numMeshes; i++)
                faces += scene->meshes[i]->numFaces;
            if (scene)
                ai.release(scene);
        });
        if (int(faces) == polys)
            state.counters["ratio_vs_assimp"] = zBenchSecondsPerCall(own) / peer;
        else
            state.SkipWithError("assimp read another face count");
    }
    // With an error code, remove_all reports a failed cleanup there instead of throwing.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_Import3DS)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

} // namespace
