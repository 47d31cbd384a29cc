// ============================================================================
//  zFile3d_test.cpp - 3D Studio import: axes, mapping, welding, materials,
//  damaged files
// ============================================================================
#include "zFile3d.h"

#include "z3d.h"
#include "zFile3dsTestKit.h"
#include "zMaterial.h"
#include "zScratchRootTest.h"
#include "zTestSupport.h"
#include "zTextureTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <tuple>

namespace {

// Builds 3D Studio files chunk by chunk in memory, writes them to disk, loads them with
// zCFile3DS::Load3DS and checks the mesh, the materials and the log. Most tests go through a
// fixture whose Main wraps the chunks in the outer two levels and whose Import writes, loads and
// keeps the mesh for release in TearDown. The welding test works without the fixture, in its own
// temporary directory, and compares the result with the mesh's own vertex search. The last test
// sets the importer beside assimp's command line tool and is skipped where that is not installed.
const std::vector<z3dsVert> kQuadVerts = { {0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0} };
// The two triangles share the diagonal from corner 0 to corner 2. Corner 0 thus belongs to both,
// which matters where a damaged vertex decides how many faces survive.
const std::vector<z3dsFace> kQuadFaces = { {0, 1, 2}, {0, 2, 3} };

class zCFile3DSImport : public zCScratchRootTest {
protected:
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCTestTexRenderer   renderer;

    void TearDown() override
    {
        // The meshes go while the registrations and the renderer still exist, since those members
        // are destroyed only after TearDown.
        for (zCMesh* mesh : meshes)
            mesh->Release();
        zCScratchRootTest::TearDown();
    }
    // Writes the file, imports it into a new mesh the fixture releases.
    zCMesh* Import(const z3dsBytes& file, const char* name = "T.3DS")
    {
        PutBytes(file.Text(), name);
        zCMesh* mesh = new zCMesh;
        // Entered in the list before loading, so the mesh is released even if Load3DS throws.
        meshes.push_back(mesh);
        zCFile3DS::Load3DS(name, mesh);
        return mesh;
    }
    // The body must close each chunk it begins, because the two End calls here are meant for the
    // object mesh and the main chunk.
    static z3dsBytes Main(const std::function<void(z3dsBytes&)>& body)
    {
        z3dsBytes f;
        f.Begin(z3DS_MAIN).Begin(z3DS_OBJECT_MESH);
        body(f);
        f.End().End();
        return f;
    }
    // Holds the reference of each mesh a test creates; a mesh in this list must not be released by
    // the test as well.
    std::vector<zCMesh*> meshes;
};

TEST_F(zCFile3DSImport, SwapsYAndZFlipsVAndNamesTheMeshWithoutDirectory)
{
    z3dsBytes file = Main([](z3dsBytes& f) {
        f.Material("Stone", 10, 20, 30);
        f.Object("A", {{1, 2, 3}, {5, 2, 3}, {1, 2, 9}}, {{0, 1, 2}}, "stone", {0.25f, 0.25f, 1, 0, 0, 1});
    });
    std::filesystem::create_directory(root + "/SUB");
    PutBytes(file.Text(), "SUB/T.3DS");
    zCMesh* mesh = new zCMesh;
    meshes.push_back(mesh);
    // The backslash path has to reach the file in the SUB directory, yet the mesh name checked
    // below keeps only T.3DS.
    zCFile3DS::Load3DS("SUB\\T.3DS", mesh);

    ASSERT_EQ(mesh->numPoly, 1);
    ASSERT_EQ(mesh->numVert, 3);
    const zCPolygon* poly = mesh->polyList[0];
    EXPECT_EQ(poly->vertex[0]->position, zVEC3(1, 3, 2));
    EXPECT_FLOAT_EQ(poly->feature[0]->texu, 0.25f);
    // V is flipped as 1 - v: 0.25 becomes 0.75 here, and the second corner's 0 becomes 1.
    EXPECT_FLOAT_EQ(poly->feature[0]->texv, 0.75f);
    EXPECT_FLOAT_EQ(poly->feature[1]->texv, 1.0f);
    ASSERT_NE(poly->material, nullptr);
    EXPECT_EQ(poly->material->name, zTEXT("STONE"));
    EXPECT_EQ(poly->material->color.r, 10);
    EXPECT_EQ(poly->material->GetRefCtr(), 1);                  // only the polygon holds it
    EXPECT_EQ(mesh->GetMeshName(), zTEXT("T.3DS"));
    // The largest file coordinates are (5, 2, 9), which the axis swap turns into (5, 9, 2).
    EXPECT_EQ(mesh->bbox3D.maxs, zVEC3(5, 9, 2));
}

TEST_F(zCFile3DSImport, WeldsCornersAcrossObjectsOfOneFile)
{
    z3dsBytes file = Main([](z3dsBytes& f) {
        f.Material("M", 1, 1, 1);
        f.Object("A", kQuadVerts, kQuadFaces, "M");
        // The first corner lies 0.005 from the quad's (100, 0, 0) and must weld to it, so 4 + 3
        // corners give 6 vertices.
        f.Object("B", {{100.005f, 0, 0}, {200, 0, 0}, {200, 100, 0}}, {{0, 1, 2}}, "M");
    });
    zCMesh* mesh = Import(file);
    EXPECT_EQ(mesh->numPoly, 3);
    EXPECT_EQ(mesh->numVert, 6);                                // (100, 0, 0) once
    EXPECT_EQ(mesh->polyList[2]->vertex[0], mesh->polyList[0]->vertex[1]);
}

// The hash must pick exactly the vertex the linear search of the mesh picks,
// also for points on cell borders and chains of near points.
TEST(zCFile3DSWeld, PicksTheSameVertexAsTheLinearSearch)
{
    // Outside the fixture nothing is set up, so the registrations and the renderer are made here.
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCTestTexRenderer renderer;
    // The fixed seed keeps the engine's sequence the same from run to run, so a mismatch can be
    // repeated.
    std::mt19937 rng(7);
    // Grid steps of 0.01 with a jitter of up to 0.012 let neighbouring cells overlap, and 600
    // points crowd into a few hundredths of a unit, which gives many near pairs and chains.
    std::uniform_int_distribution<int> cell(-3, 3);
    std::uniform_real_distribution<float> jitter(-0.012f, 0.012f);
    z3dsBytes f;
    std::vector<z3dsVert> verts;
    std::vector<z3dsFace> faces;
    for (int i = 0; i < 600; i++)
        verts.push_back({cell(rng) * 0.01f + jitter(rng), cell(rng) * 0.01f, 0.005f * cell(rng) + jitter(rng)});
    // Each vertex is used once and in order: 600 vertices make 200 faces, the last starting at
    // 597. Corner c of face p is therefore vertex p * 3 + c.
    for (uint16_t i = 0; size_t(i) + 2 < verts.size(); i += 3)
        faces.push_back({i, uint16_t(i + 1), uint16_t(i + 2)});
    f.Begin(z3DS_MAIN).Begin(z3DS_OBJECT_MESH).Material("W", 1, 1, 1).Object("A", verts, faces, "W").End().End();

    zCMesh* reference = new zCMesh;
    std::vector<zCMeshVertex*> expected;
    // Added in file order, because which vertex a near point joins depends on those already
    // present. Y and z are swapped as the importer does it.
    for (const z3dsVert& v : verts)
        expected.push_back(reference->AddVertexSmart(zVEC3(v.x, v.z, v.y)));

    // A writable array, since mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/skarbel-weld-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/W.3DS";
    { std::ofstream out(path, std::ios::binary); out << f.Text(); }
    // The stream's block has closed the file by now, so its whole content is on disk before the
    // import reads it.
    zCMesh* mesh = new zCMesh;
    zCFile3DS::Load3DS(path.c_str(), mesh);
    ASSERT_EQ(mesh->numVert, reference->numVert);
    for (int p = 0; p < mesh->numPoly; p++)
        for (int c = 0; c < 3; c++) {
            const zCMeshVertex* got = mesh->polyList[p]->vertex[c];
            // The index holds only while the importer keeps the faces in file order and drops
            // none. Positions are compared, not pointers, because the two meshes own separate
            // vertices.
            const zCMeshVertex* want = expected[size_t(p * 3 + c)];
            EXPECT_EQ(got->position, want->position) << "face " << p << " corner " << c;
        }
    mesh->Release();
    reference->Release();
    std::filesystem::remove_all(dir);
}

TEST_F(zCFile3DSImport, ASecondFileRedefiningAMaterialChangesTheSharedOne)
{
    zCMesh* first = Import(Main([](z3dsBytes& f) {
        f.Material("Hall", 10, 20, 30);
        f.Object("A", kQuadVerts, kQuadFaces, "HALL");
    }), "A.3DS");
    // The first mesh stays alive in the fixture's list, so this material still exists when the
    // second file names it in another case.
    zCMaterial* shared = first->polyList[0]->material;
    ASSERT_NE(shared, nullptr);
    const int materials = zCMaterial::GetNumMaterials();

    zCMesh* second = Import(Main([](z3dsBytes& f) {
        f.Material("hall", 200, 100, 50);
        f.Object("B", kQuadVerts, kQuadFaces, "HALL");
    }), "B.3DS");
    EXPECT_EQ(zCMaterial::GetNumMaterials(), materials);
    EXPECT_EQ(second->polyList[0]->material, shared);
    EXPECT_EQ(shared->color.r, 200);
    EXPECT_EQ(shared->color.b, 50);
    // Two quads of two triangles each hold the one material, 2 + 2 = 4.
    EXPECT_EQ(shared->GetRefCtr(), 4);
}

TEST_F(zCFile3DSImport, AmbientAndSpecularColoursDoNotReachTheMaterial)
{
    z3dsBytes file = Main([](z3dsBytes& f) {
        f.Begin(z3DS_MATERIAL).Begin(z3DS_MAT_NAME).Str("C").End();
        f.Begin(z3DS_MAT_DIFFUSE).Begin(z3DS_RGB_BYTE).Raw("\x01\x02\x03", 3).End().End();
        // All three colours use the same byte colour chunk, so only the enclosing chunk tells them
        // apart. Specular and ambient come after diffuse and would overwrite it if that were
        // ignored.
        f.Begin(z3DS_MAT_SPECULAR).Begin(z3DS_RGB_BYTE).Raw("\x09\x09\x09", 3).End().End();
        f.Begin(0x7777).U32(5).End();                           // unknown chunk in a material
        f.Begin(z3DS_MAT_AMBIENT).Begin(z3DS_RGB_BYTE).Raw("\x08\x08\x08", 3).End().End();
        f.End();
        f.Object("A", kQuadVerts, kQuadFaces, "C");
    });
    zCMesh* mesh = Import(file);
    ASSERT_EQ(mesh->numPoly, 2);
    const zCMaterial* mat = mesh->polyList[0]->material;
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->color.r, 1);
    EXPECT_EQ(mat->color.b, 3);
}

TEST_F(zCFile3DSImport, BumpMapAfterTheTextureMapKeepsTheTexture)
{
    z3dsBytes file = Main([](z3dsBytes& f) {
        f.Begin(z3DS_MATERIAL).Begin(z3DS_MAT_NAME).Str("T").End();
        f.Begin(z3DS_MAT_TEXTURE_MAP).Begin(z3DS_MAT_MAP_FILENAME).Str("rock.tga").End().End();
        // The file name chunk is the same one as in the texture map, and it comes later, so a
        // reader that ignored the parent would end with the bump map's name.
        f.Begin(z3DS_MAT_BUMP_MAP).Begin(z3DS_MAT_MAP_FILENAME).Str("bump.tga").End().End();
        f.Begin(z3DS_MAT_MAP_FILENAME).Str("loose.tga").End();  // outside any map
        f.End();
        f.Object("A", kQuadVerts, kQuadFaces, "T");
    });
    zCMesh* mesh = Import(file);
    ASSERT_EQ(mesh->numPoly, 2);
    EXPECT_EQ(mesh->polyList[0]->material->GetTextureName(), zTEXT("ROCK.TGA"));
}

TEST_F(zCFile3DSImport, FaceIndexAndMappingCountPastTheTablesAreReportedAndCut)
{
    zCLogRecorder log;
    std::vector<z3dsVert> verts;
    // Neighbours lie at least 10 apart, so nothing welds, and the alternating z keeps three
    // consecutive points off one line.
    for (int i = 0; i < 10; i++)
        verts.push_back({float(i * 10), 0, float(i % 2) * 10});
    std::vector<z3dsFace> faces;
    for (uint16_t i = 0; i < 8; i++)
        faces.push_back({i, uint16_t(i + 1), uint16_t(i + 2)});
    std::vector<float> uv;
    // U equals the vertex index, which lets the last check recognise the vertex: corner 2 of face
    // 7 is vertex 9, so its u is 9.
    for (int i = 0; i < 12; i++)
        uv.insert(uv.end(), {float(i), 0.0f});
    z3dsBytes file = Main([&](z3dsBytes& f) {
        f.Material("M", 1, 1, 1);
        // Written out by hand because the counts must disagree with the tables: 12 mappings for 10
        // vertices, and a material list naming face 10 where the faces end at 7.
        f.Begin(z3DS_OBJECT_BLOCK).Str("A").Begin(z3DS_TRI_MESH);
        f.Begin(z3DS_VERTEX_LIST).U16(10);
        for (const z3dsVert& v : verts)
            f.F32(v.x).F32(v.y).F32(v.z);
        f.End();
        f.Begin(z3DS_MAPPINGS_LIST).U16(12);
        for (float x : uv)
            f.F32(x);
        f.End();
        f.Begin(z3DS_FACE_LIST).U16(8);
        for (const z3dsFace& x : faces)
            f.U16(x.a).U16(x.b).U16(x.c).U16(0);
        // The material list is nested inside the face list, so four chunks are open when it ends.
        f.Begin(z3DS_FACE_MATERIAL).Str("M").U16(9);
        for (uint16_t i : {0, 1, 2, 3, 4, 5, 6, 7, 10})
            f.U16(i);
        f.End().End().End().End();
    });
    zCMesh* mesh = Import(file);
    EXPECT_EQ(log.Count("' is assigned to non-existant poly, index: 10"), 1);
    // Two mappings are in excess, 10 and 11, yet one report is expected for the whole list.
    EXPECT_EQ(log.Count("texture-coords assign to non-existant vertex"), 1);
    ASSERT_EQ(mesh->numPoly, 8);
    for (int i = 0; i < 8; i++)
        EXPECT_NE(mesh->polyList[i]->material, nullptr);
    EXPECT_FLOAT_EQ(mesh->polyList[7]->feature[2]->texu, 9.0f);
}

// Damaged files: each is reported, cut where it breaks, and what stands
// before the damage is kept.
TEST_F(zCFile3DSImport, DamagedFilesAreReportedAndCut)
{
    zCFatalCapture noFatal;                                     // none of these may end the program
    // One kind of damage: spoil changes the finished bytes of a good file, report is the text the
    // log must contain, and polys is how many of the two faces must remain.
    struct zTCase {
        const char* what;
        std::function<void(z3dsBytes&)> spoil;
        const char* report;
        int polys;
    };
    auto good = [](z3dsBytes& f) {
        f.Begin(z3DS_MAIN).Begin(z3DS_OBJECT_MESH).Material("M", 1, 1, 1).Object("A", kQuadVerts, kQuadFaces, "M").End().End();
    };
    // A 3DS chunk starts with a 2-byte id and a 4-byte length that includes these 6 bytes. Offset
    // 2 is thus the length of the main chunk, and the last row's length of 3 cannot even cover its
    // own header.
    const zTCase cases[] = {
        { "a chunk length past the file", [](z3dsBytes& f) { uint32_t big = 1u << 30; std::memcpy(&f.bytes[2], &big, 4); },
          "chunk reaches past its parent", 2 },
        { "a vertex count past its chunk", [](z3dsBytes& f) {
              // Finds the vertex list by its id 0x4110, low byte first, and sets the count behind
              // the header to 65535. The four vertices really present are kept, so both faces
              // survive.
              for (size_t i = 0; i + 8 < f.bytes.size(); i++)
                  if (f.bytes[i] == 0x10 && f.bytes[i + 1] == 0x41) { f.bytes[i + 6] = 0xFF; f.bytes[i + 7] = 0xFF; break; }
          }, "vertex count past the chunk end", 2 },
        { "a non-finite coordinate", [](z3dsBytes& f) {
              // Offset 8 skips the header and the 2-byte count and hits x of vertex 0, a corner of
              // both faces, so neither remains.
              for (size_t i = 0; i + 8 < f.bytes.size(); i++)
                  if (f.bytes[i] == 0x10 && f.bytes[i + 1] == 0x41) { float nan = NAN; std::memcpy(&f.bytes[i + 8], &nan, 4); break; }
          }, "vertex not a finite number", 0 },
        { "a face index past the vertices", [](z3dsBytes& f) {
              // In the face list, id 0x4120, offset 8 is the first index of the first face. It
              // becomes 40 with only 4 vertices there, and the second face is left.
              for (size_t i = 0; i + 8 < f.bytes.size(); i++)
                  if (f.bytes[i] == 0x20 && f.bytes[i + 1] == 0x41) { f.bytes[i + 8] = 40; break; }
          }, "faces with a vertex index past the vertex list", 1 },
        { "a string without terminator at the file end", [](z3dsBytes& f) {
              f.bytes.resize(f.bytes.size());
              // Appended behind the closed main chunk, so the three letters are the last bytes of
              // the file and no zero follows them.
              f.Begin(z3DS_MATERIAL).Begin(z3DS_MAT_NAME).Raw("ABC", 3).End().End();
          }, "material name without terminator", 2 },
        { "a chunk shorter than its header", [](z3dsBytes& f) { f.Raw("\x00\x40\x03\x00\x00\x00", 6); },
          "chunk shorter than its header", 2 },
    };
    for (const zTCase& c : cases) {
        // A new recorder for each row, so a report from an earlier row cannot satisfy this one.
        zCLogRecorder log;
        z3dsBytes f;
        good(f);
        c.spoil(f);
        zCMesh* mesh = Import(f);
        EXPECT_TRUE(log.Contains(c.report)) << c.what;
        EXPECT_EQ(mesh->numPoly, c.polys) << c.what;
    }
    EXPECT_EQ(noFatal.Count(), 0);
}

TEST_F(zCFile3DSImport, AMissingFileIsFatal)
{
    zCFatalCapture fatal;
    // Import cannot be used here, as it would write the file first. The mesh goes into the list
    // before the call because Load3DS is left by an exception.
    zCMesh* mesh = new zCMesh;
    meshes.push_back(mesh);
    EXPECT_THROW(zCFile3DS::Load3DS("NONE.3DS", mesh), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("D: zFile3d(::Load3dsFile): Can't open NONE.3DS"), std::string::npos);
}

} // namespace

namespace {

// The importer beside assimp's command line tool, when it is installed: the
// same files give the same face count and, mapped back to the file's axes,
// the same corner positions.
std::string zRun(const std::string& command)
{
    std::string out;
    // If the pipe cannot be opened the result is empty, the same as for a command that prints
    // nothing; the exit status is not passed on.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof(buffer), pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

TEST_F(zCFile3DSImport, AssimpReadsTheSameFacesAndCorners)
{
    // The shell prints a path only if it finds the tool, so empty output means it is absent.
    if (zRun("command -v assimp").empty())
        GTEST_SKIP() << "assimp's command line tool is not installed";
    z3dsBytes file = Main([](z3dsBytes& f) {
        f.Material("M", 1, 1, 1);
        f.Object("A", kQuadVerts, kQuadFaces, "M");
        f.Object("B", {{100, 0, 0}, {200, 0, 0}, {200, 100, 5}}, {{0, 1, 2}}, "M");
    });
    zCMesh* mesh = Import(file);

    const std::string info = zRun("cd " + root + " && assimp info T.3DS 2>/dev/null");
    int faces = 0;
    const size_t at = info.find("Faces:");
    ASSERT_NE(at, std::string::npos);
    // Skips the 6 characters of the label; atoi passes over the blanks before the number.
    faces = std::atoi(info.c_str() + at + 6);
    EXPECT_EQ(faces, mesh->numPoly);

    // pclose waits for the command to end, so the exported file is finished before it is opened
    // below.
    zRun("cd " + root + " && assimp export T.3DS T.obj >/dev/null 2>&1");
    std::ifstream obj(root + "/T.obj");
    // Sets ignore order and repetition, so a corner that one side stores several times and the
    // other once still matches.
    std::set<std::tuple<float, float, float>> theirs, ours;
    for (std::string line; std::getline(obj, line);) {
        float x, y, z;
        // Lines for normals and texture coordinates fail at the letter after the v, so only
        // positions get through. For example (200, 5, -100) returns to (200, 100, 5).
        if (std::sscanf(line.c_str(), "v %f %f %f", &x, &y, &z) == 3)
            theirs.insert({x, -z, y});                          // their (x, z, -y) back to the file's axes
    }
    for (int i = 0; i < mesh->numVert; i++) {
        const zVEC3& p = mesh->vertList[i]->position;
        ours.insert({p.x, p.z, p.y});                           // our (x, z, y) likewise
    }
    // Exact comparison works because the coordinates are small whole numbers that survive the text
    // form, and a -0 from the negation equals 0.
    EXPECT_EQ(theirs, ours);
}

} // namespace
