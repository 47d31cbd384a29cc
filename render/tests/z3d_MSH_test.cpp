// ============================================================================
//  z3d_MSH_test.cpp - the mesh cache: chunk layout, round trip, bad input
// ============================================================================
#include "z3d.h"

#include "zDisk.h"
#include "zFileBin.h"
#include "zMaterial.h"
#include "zObjectFactory.h"
#include "zScratchRootTest.h"
#include "zTestSupport.h"
#include "zTextureTestKit.h"
#include "zTime.h"

#include "hostPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// A scratch root directory, the class lists and a fixed clock.
class zCMeshMSH : public zCScratchRootTest {
protected:
    // Both lists are members, so they are constructed before SetUp runs and destroyed after
    // TearDown. They cover the whole test body and the mesh count check at its end. Members are
    // built in declaration order, foundation before render, and destroyed in reverse.
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };

    // The base SetUp runs first and the clock is fixed last. TearDown undoes this in reverse.
    void SetUp() override
    {
        zCScratchRootTest::SetUp();
        struct tm fixed{};
        // struct tm counts years from 1900 and months from 0, so 126, 4 and 3 mean 3 May 2026.
        // That is the "3.5.2026" the chunk test looks for in the material archive.
        fixed.tm_year = 126;
        fixed.tm_mon = 4;
        fixed.tm_mday = 3;
        zFixLocalTime(&fixed);
    }
    void TearDown() override
    {
        // The fixed time is process-wide state, so it is taken back here and does not reach the
        // next test.
        zFixLocalTime(nullptr);
        zCScratchRootTest::TearDown();
        // Every test must release all its meshes, including those a refused load leaves with the
        // caller. One forgotten reference shows up here, whatever the test itself checked.
        EXPECT_EQ(zCMesh::s_numMeshes, 0);
    }

    // One triangle (0,0,0) (100,0,0) (0,100,0) with u from 3.2 to 4.1 and v from -2.6 to -1.4.
    static zCMesh* Triangle(zCMaterial* mat)
    {
        // The caller gets the mesh with one reference and must release it. The mesh does not take
        // over the caller's reference to mat: SetMaterial adds one of its own. mat may be null,
        // which gives a polygon without a material.
        zCMesh* mesh = new zCMesh;
        zCMeshVertex* a = mesh->AddVertex(zVEC3(0, 0, 0));
        zCMeshVertex* b = mesh->AddVertex(zVEC3(100, 0, 0));
        zCMeshVertex* c = mesh->AddVertex(zVEC3(0, 100, 0));
        zCPolygon* poly = mesh->AddPoly(a, b, c);
        poly->SetMapping(zVEC2(3.2f, -2.6f), zVEC2(4.1f, -1.4f), zVEC2(3.5f, -2.0f));
        // Four different bytes, so that a swapped channel would show after loading.
        poly->feature[1]->lightStat = zTRGBA{1, 2, 3, 4};
        // This value comes back as byte 20 of the saved polygon record and as the loaded polygon's
        // flags.
        poly->flags = 8;
        poly->SetMaterial(mat);
        mesh->ComputeBBox3D();
        return mesh;
    }
    // The ASSERT inside this helper leaves only the helper, not the calling test. When the file
    // cannot be created the failure is recorded and the test goes on to read a file that was not
    // written.
    void Save(zCMesh* mesh, const char* name = "T.MSH")
    {
        zCFileBin file;
        ASSERT_EQ(file.BinCreate(name), 0);
        EXPECT_TRUE(zCMesh::SaveMSH(file, mesh));
        file.BinClose();
    }
    // False means either that the file did not open or that LoadMSH refused it. Tests that expect
    // a refusal therefore also check the log or the state of the mesh. The mesh stays with the
    // caller in both cases.
    bool Load(zCMesh* mesh, const char* name = "T.MSH")
    {
        zCFileBin file;
        if (!file.BinOpen(name))
            return false;
        return mesh->LoadMSH(file);
    }
    // The qualified call is needed: an unqualified Bytes would find this method again and recurse
    // without end. The same holds for PutBytes, which takes the contents first and the name
    // second.
    std::string Bytes(const char* name = "T.MSH") const { return zCScratchRootTest::Bytes(name); }
    void PutBytes(const std::string& bytes, const char* name = "T.MSH") const { zCScratchRootTest::PutBytes(bytes, name); }
};

// Compares the saved file with fixed ids, sizes and offsets instead of reading it back through the
// loader. A change made to writer and reader alike would pass the round trip but fail here.
TEST_F(zCMeshMSH, OneTriangleWithAMaterialWritesTheChunksInOrder)
{
    zCMaterial* mat = new zCMaterial;
    mat->name = "STONE";
    zCMesh* mesh = Triangle(mat);
    Save(mesh);
    const std::vector<zTChunk> chunks = Chunks(Bytes());
    std::vector<uint16_t> ids;
    for (const zTChunk& c : chunks)
        ids.push_back(c.id);
    // The order is part of the format. Two chunks depend on content: 0xB020 is written only when
    // there are materials, and 0xB025, absent here, carries the lightmaps.
    EXPECT_EQ(ids, (std::vector<uint16_t>{ 0xB000, 0xB010, 0xB020, 0xB030, 0xB040, 0xB050, 0xB060 }));
    ASSERT_EQ(chunks.size(), 7u);
    // version 5, a zero stamp and no source name for a "#" mesh
    std::vector<uint8_t> header(19, 0);
    // The header data is 18 fixed bytes followed by the source name and a newline. With no name
    // the newline lands on offset 18 and the total is 19 bytes.
    header[0] = 5;
    header[18] = '\n';
    EXPECT_EQ(chunks[0].data, header);
    EXPECT_EQ(chunks[1].data.size(), 84u);
    // A 4-byte count, then 12 bytes for each of the three vertices: 40 bytes. The feature chunk
    // below follows the same pattern with 24 bytes each, 76 in all.
    EXPECT_EQ(chunks[3].data.size(), 4u + 3 * 12);
    EXPECT_EQ(chunks[4].data.size(), 4u + 3 * 24);
    // A 4-byte count, 23 fixed bytes for the one polygon and three corners of 6 bytes: 45 bytes.
    // This has to be an ASSERT because the checks below index straight into that record.
    ASSERT_EQ(chunks[5].data.size(), 4u + 23 + 18);
    EXPECT_EQ(chunks[6].data.size(), 0u);
    const uint8_t* rec = chunks[5].data.data() + 4;
    // Indices are 16 bits, low byte first. The shift binds tighter than the or, so no brackets are
    // needed.
    EXPECT_EQ(rec[0] | rec[1] << 8, 0);                          // material 0
    EXPECT_EQ(rec[2] | rec[3] << 8, 0xFFFF);                     // no lightmap
    EXPECT_EQ(rec[20], 8);                                       // flags
    EXPECT_EQ(rec[22], 3);                                       // corners
    // A corner is a 16-bit vertex index followed by a 32-bit feature index, both low byte first.
    // The third corner starts 12 bytes after the fixed part and names vertex 2 and feature 2.
    const uint8_t corner2[6] = { 2, 0, 2, 0, 0, 0 };
    EXPECT_EQ(std::memcmp(rec + 23 + 12, corner2, 6), 0);
    // The archive is searched as raw bytes, so the test depends on the name and date appearing in
    // it as plain text and not on the rest of its layout.
    const std::string archive(chunks[2].data.begin(), chunks[2].data.end());
    EXPECT_NE(archive.find("STONE"), std::string::npos);
    EXPECT_NE(archive.find("3.5.2026"), std::string::npos);      // the archive's date, from the fixed clock
    mesh->Release();
    mat->Release();
}

TEST_F(zCMeshMSH, WithoutMaterialsThereIsNoMaterialChunkAndIndicesAreMinusOne)
{
    zCMesh* mesh = Triangle(nullptr);
    Save(mesh);
    const std::vector<zTChunk> chunks = Chunks(Bytes());
    ASSERT_EQ(chunks.size(), 6u);
    for (const zTChunk& c : chunks)
        EXPECT_NE(c.id, 0xB020);
    // Without the material chunk the polygon chunk moves up from position 5 to 4. Its material
    // index then holds 0xFFFF, the 16-bit form of minus one.
    const uint8_t* rec = chunks[4].data.data() + 4;
    EXPECT_EQ(rec[0] | rec[1] << 8, 0xFFFF);
    mesh->Release();
}

// Saving changes the mesh in memory, so the values are read from the saved mesh itself and nothing
// is loaded. A polygon's corners all move by the same whole number, which keeps the picture on it
// unchanged.
TEST_F(zCMeshMSH, SavingRemovesWholeTextureRepetitions)
{
    zCMesh* mesh = Triangle(nullptr);
    Save(mesh);
    const zCPolygon* poly = mesh->polyList[0];
    // u runs from 3.2 to 4.1 and drops by 3 to 0.2 and 1.1; v runs from -2.6 to -1.4 and rises by
    // 2 to -0.6 and 0.6. Subtracting from a float such as 3.2 leaves rounding error, hence the
    // tolerance.
    EXPECT_NEAR(poly->feature[0]->texu, 0.2f, 1e-5f);
    EXPECT_NEAR(poly->feature[1]->texu, 1.1f, 1e-5f);
    EXPECT_NEAR(poly->feature[0]->texv, -0.6f, 1e-5f);
    EXPECT_NEAR(poly->feature[1]->texv, 0.6f, 1e-5f);
    mesh->Release();
}

TEST_F(zCMeshMSH, SaveThenLoadGivesTheSameMeshAndSharesAKnownMaterial)
{
    zCMaterial* mat = new zCMaterial;
    mat->name = "STONE";
    mat->color = zTRGBA{9, 8, 7, 255};
    zCMesh* mesh = Triangle(mat);
    // A name starting with "#" is not written as a source name, so the loaded mesh comes back
    // unnamed.
    mesh->SetMeshName("#ROCK");
    Save(mesh);

    zCMesh* loaded = new zCMesh;
    ASSERT_TRUE(Load(loaded));
    EXPECT_EQ(loaded->GetMeshName(), zTEXT(""));
    ASSERT_EQ(loaded->numVert, 3);
    ASSERT_EQ(loaded->numPoly, 1);
    EXPECT_EQ(loaded->vertList[1]->position.x, 100.0f);
    const zCPolygon* a = mesh->polyList[0];
    const zCPolygon* b = loaded->polyList[0];
    EXPECT_EQ(b->material, mat);                                 // the known one, not re-read
    // One reference each for the test, the original polygon and the loaded polygon.
    EXPECT_EQ(mat->GetRefCtr(), 3);
    EXPECT_EQ(b->flags, 8);
    EXPECT_EQ(b->GetDominantAxis(), a->GetDominantAxis());
    EXPECT_EQ(b->polyPlane.normal.z, a->polyPlane.normal.z);
    // The saved index must become a pointer into the loaded mesh's own vertex list, not into the
    // mesh that was saved.
    EXPECT_EQ(b->vertex[2], loaded->vertList[2]);
    // Exact equality works because Save has already shifted the original mesh, so both sides hold
    // the value that was written.
    EXPECT_EQ(b->feature[1]->texu, a->feature[1]->texu);
    EXPECT_EQ(b->feature[1]->lightStat.GetPacked(), (zTRGBA{1, 2, 3, 4}).GetPacked());
    // Triangle sets only lightStat. After loading, the dynamic light starts out equal to the
    // static one.
    EXPECT_EQ(b->feature[1]->lightDyn.GetPacked(), (zTRGBA{1, 2, 3, 4}).GetPacked());
    EXPECT_EQ(loaded->bbox3D.maxs.x, mesh->bbox3D.maxs.x);
    loaded->Release();
    mesh->Release();
    // Release returns the references left. Zero proves that both meshes gave theirs back.
    EXPECT_EQ(mat->Release(), 0);
}

// A lightmap whose portable form is an 8-byte record: a tag and a texel word.
class zCTestLightmap : public zCTestTexture {
public:
    void        SavePortableBinary(zFILE& file) override
    {
        const uint32_t rec[2] = { 0x504D4C21, texel };
        file.Write(rec, sizeof rec);
    }
    int         LoadPortableBinary(zFILE& file) override
    {
        // A short read or a wrong tag leaves texel as it was, 0 for a new lightmap, and still
        // returns 1. A misplaced read therefore shows up only in the texel checks of the test.
        uint32_t rec[2] = {};
        if (file.Read(rec, sizeof rec) == long(sizeof rec) && rec[0] == 0x504D4C21)
            texel = rec[1];
        return 1;
    }
    uint32_t    texel = 0;
};

class zCTestLightmapRenderer : public zCTestTexRenderer {
public:
    // The loader gets its lightmaps from here, which is what makes the static_casts to
    // zCTestLightmap in the tests valid. MakeLightmap does not pass through this method, so
    // created counts only what loading made.
    zCTexture*  CreateTexture() override { ++created; return new zCTestLightmap; }
};

// The caller owns one reference and drops it once the polygons hold theirs. Texel and origin
// differ from lightmap to lightmap to tell them apart, while the axes are the same for all.
zCTestLightmap* MakeLightmap(uint32_t texel, float originX)
{
    auto* lm = new zCTestLightmap;
    lm->texel = texel;
    lm->lmOrigin = zVEC3(originX, 0, 0);
    lm->lmAxisS = zVEC3(0, 1, 0);
    lm->lmAxisT = zVEC3(0, 0, 1);
    return lm;
}

// Two polygons share one lightmap, a third has its own: the cache stores
// each once, in the order polygons first use them, and polygons hold the
// loaded ones ("lm0", "lm1") by reference.
TEST_F(zCMeshMSH, LightmapsAreStoredOnceAndComeBackHeldByTheirPolygons)
{
    zCTestLightmapRenderer renderer;
    // Lightmaps are counted against this starting number, so textures that exist already do not
    // matter.
    const int texturesBefore = zCTexture::GetNumTextures();
    zCMesh* mesh = Triangle(nullptr);
    zCMeshVertex* d = mesh->AddVertex(zVEC3(100, 100, 0));
    mesh->AddPoly(mesh->vertList[1], d, mesh->vertList[2]);
    mesh->AddPoly(mesh->vertList[0], mesh->vertList[2], d);
    zCTestLightmap* shared = MakeLightmap(0xAAAA, 1.0f);
    zCTestLightmap* own = MakeLightmap(0xBBBB, 2.0f);
    mesh->polyList[0]->SetLightmap(shared);
    mesh->polyList[1]->SetLightmap(own);
    mesh->polyList[2]->SetLightmap(shared);
    shared->Release();
    own->Release();
    // The test's own reference is gone, so the two left belong to polygons 0 and 2.
    EXPECT_EQ(shared->refCtr, 2);
    Save(mesh);
    mesh->Release();
    EXPECT_EQ(zCTexture::GetNumTextures(), texturesBefore);     // freed with the last polygon

    const std::vector<zTChunk> chunks = Chunks(Bytes());
    auto lmChunk = std::find_if(chunks.begin(), chunks.end(), [](const zTChunk& c) { return c.id == 0xB025; });
    ASSERT_NE(lmChunk, chunks.end());
    // A 4-byte count, then for each of the two lightmaps 36 bytes for its origin and two axes
    // (three vectors of 12) and the 8-byte record of the test class: 92 bytes. A lightmap stored
    // once per polygon would give 136.
    EXPECT_EQ(lmChunk->data.size(), 4u + 2 * (36 + 8));
    EXPECT_EQ(lmChunk->data[0], 2);

    zCMesh* loaded = new zCMesh;
    ASSERT_TRUE(Load(loaded));
    ASSERT_EQ(loaded->numPoly, 3);
    EXPECT_TRUE(loaded->hasLightmaps);
    auto* lm0 = static_cast<zCTestLightmap*>(loaded->polyList[0]->lightmap);
    auto* lm1 = static_cast<zCTestLightmap*>(loaded->polyList[1]->lightmap);
    ASSERT_NE(lm0, nullptr);
    ASSERT_NE(lm1, nullptr);
    EXPECT_EQ(loaded->polyList[2]->lightmap, lm0);
    EXPECT_EQ(lm0->name, zTEXT("lm0"));
    EXPECT_EQ(lm1->name, zTEXT("lm1"));
    EXPECT_EQ(lm0->texel, 0xAAAAu);
    EXPECT_EQ(lm1->texel, 0xBBBBu);
    EXPECT_EQ(lm1->lmOrigin.x, 2.0f);
    EXPECT_EQ(lm1->lmAxisT.z, 1.0f);
    EXPECT_EQ(lm0->refCtr, 2);                                  // only the polygons hold them
    EXPECT_EQ(lm1->refCtr, 1);
    loaded->Release();
    EXPECT_EQ(zCTexture::GetNumTextures(), texturesBefore);
}

// A lightmap count the chunk cannot hold, or a chunk too short for the count
// itself, is refused before anything is made.
TEST_F(zCMeshMSH, ALightmapCountBeyondItsChunkIsRefused)
{
    zCTestLightmapRenderer renderer;
    zCMesh* mesh = Triangle(nullptr);
    zCTestLightmap* lm = MakeLightmap(1, 0.0f);
    mesh->polyList[0]->SetLightmap(lm);
    lm->Release();
    Save(mesh);
    mesh->Release();

    const std::string saved = Bytes();
    // Chunk ids are stored low byte first, so 0xB025 is searched for as 25 B0. The size follows at
    // offset 2 and the lightmap count, the first data, at offset 6.
    const size_t at = saved.find(std::string("\x25\xB0", 2));
    ASSERT_NE(at, std::string::npos);
    struct Case { const char* what; size_t offset; char value; };
    // With one lightmap the chunk holds 4 + 36 + 8 = 48 bytes. Each case replaces only the low
    // byte of a field whose higher bytes are zero: the count becomes 64, or the size becomes 2,
    // less than the 4-byte count needs.
    const Case cases[] = {
        { "64 lightmaps in a 48-byte chunk", at + 6, char(0x40) },
        { "a 2-byte chunk",                  at + 2, char(0x02) },
    };
    for (const Case& c : cases) {
        std::string bytes = saved;
        bytes[c.offset] = c.value;
        PutBytes(bytes);
        // A new recorder for each case, so a message from the previous one cannot satisfy the
        // check.
        zCLogRecorder log;
        zCMesh* loaded = new zCMesh;
        EXPECT_FALSE(Load(loaded)) << c.what;
        EXPECT_TRUE(log.Contains("damaged mesh cache, lightmap count beyond its chunk")) << c.what;
        EXPECT_EQ(renderer.created, 0) << c.what;
        loaded->Release();
    }
}

TEST_F(zCMeshMSH, AnUnknownMaterialIsReadFromTheEmbeddedArchive)
{
    zCMaterial* mat = new zCMaterial;
    mat->name = "MOSS";
    mat->color = zTRGBA{9, 8, 7, 128};
    zCMesh* mesh = Triangle(mat);
    Save(mesh);
    mesh->Release();
    // The material must be gone before the load. If it still existed, the loader would find it by
    // name and the archive would not be read.
    EXPECT_EQ(mat->Release(), 0);

    zCMesh* loaded = new zCMesh;
    ASSERT_TRUE(Load(loaded));
    zCMaterial* read = loaded->polyList[0]->material;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name, zTEXT("MOSS"));
    EXPECT_EQ(read->color.GetPacked(), (zTRGBA{9, 8, 7, 128}).GetPacked());
    EXPECT_EQ(read->GetRefCtr(), 1);                             // held by the polygon only
    loaded->Release();
}

// Only a name shares: an unnamed material (a wire-frame colour) is read as
// stored, never swapped for another unnamed one that happens to exist.
TEST_F(zCMeshMSH, AnUnnamedMaterialIsNeverSharedWithAnotherUnnamedOne)
{
    zCMaterial* mat = new zCMaterial;
    mat->color = zTRGBA{51, 76, 102, 255};
    zCMesh* mesh = Triangle(mat);
    Save(mesh);
    mesh->Release();
    EXPECT_EQ(mat->Release(), 0);

    // Created only after the saved material has been freed, so at load time it is the one unnamed
    // material a lookup by empty name could wrongly return.
    zCMaterial* other = new zCMaterial;                         // unnamed, of another colour
    other->color = zTRGBA{1, 2, 3, 255};
    zCMesh* loaded = new zCMesh;
    ASSERT_TRUE(Load(loaded));
    zCMaterial* read = loaded->polyList[0]->material;
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read, other);
    EXPECT_EQ(read->color.GetPacked(), (zTRGBA{51, 76, 102, 255}).GetPacked());
    EXPECT_EQ(read->GetRefCtr(), 1);
    loaded->Release();
    EXPECT_EQ(other->Release(), 0);
}

TEST_F(zCMeshMSH, AnOtherVersionIsReportedAndRefusedButTheNameIsKept)
{
    zCMesh* mesh = Triangle(nullptr);
    Save(mesh);
    mesh->Release();
    std::string bytes = Bytes();
    // The first chunk's data starts after its 6-byte head, so byte 6 is the low byte of the
    // version.
    bytes[6] = 4;
    // The name goes in front of the closing newline at data offset 18. The chunk's size must grow
    // with it, from 19 to 28, or the reader would look for the next chunk in the middle of the
    // name.
    bytes.insert(6 + 18, "CHAIR.3DS");
    bytes[2] += 9;
    PutBytes(bytes);
    zCLogRecorder log;
    zCMesh* loaded = new zCMesh;
    EXPECT_FALSE(Load(loaded));
    EXPECT_TRUE(log.Contains("D: z3d(zCMesh::LoadMSH): wrong mesh-file version, engine: 5, file: 4"));
    // The name is read even though the version is refused, so a caller can still tell which source
    // to import again.
    EXPECT_EQ(loaded->GetMeshName(), zTEXT("CHAIR.3DS"));
    EXPECT_EQ(loaded->numPoly, 0);
    loaded->Release();
}

TEST_F(zCMeshMSH, DamagedCachesAreReportedRefusedAndLeaveTheMeshEmpty)
{
    zCMaterial* mat = new zCMaterial;
    mat->name = "SAND";
    zCMesh* mesh = Triangle(mat);
    Save(mesh);
    mesh->Release();
    mat->Release();
    const std::string good = Bytes();
    const std::vector<zTChunk> chunks = Chunks(good);
    size_t polyAt = 0, vertAt = 0, matAt = 0;
    // Walks the file chunk by chunk, each one 6 bytes of head plus its data. The positions kept
    // point at the data, just past the head.
    for (size_t pos = 0, i = 0; i < chunks.size(); pos += 6 + chunks[i].data.size(), ++i) {
        if (chunks[i].id == 0xB050) polyAt = pos + 6;
        if (chunks[i].id == 0xB030) vertAt = pos + 6;
        if (chunks[i].id == 0xB020) matAt = pos + 6;
    }
    struct Case { const char* what; std::string bytes; };
    // Works on a copy and overwrites bytes in place. Length and offsets stay valid, so each case
    // damages only the field it names.
    auto patched = [&good](size_t at, std::initializer_list<uint8_t> values) {
        std::string b = good;
        size_t i = at;
        for (uint8_t v : values)
            b[i++] = static_cast<char>(v);
        return b;
    };
    // Offsets count from the 4-byte polygon count: material index at +4, lightmap index at +6,
    // corner count at +26, first corner at +27. The mesh has three vertices and three features, so
    // index 3 is the first one out of range. Lightmap index 0 is wrong because this file has no
    // lightmaps, and nine corners need 54 bytes where 18 are left.
    const Case cases[] = {
        { "truncated",            good.substr(0, polyAt + 10) },
        { "vertex count",         patched(vertAt, { 0xFF, 0xFF, 0xFF, 0x0F }) },
        { "polygon count",        patched(polyAt, { 0x00, 0x00, 0x00, 0x40 }) },
        { "material index",       patched(polyAt + 4, { 0x05, 0x00 }) },
        { "lightmap index",       patched(polyAt + 6, { 0x00, 0x00 }) },
        { "vertex index",         patched(polyAt + 4 + 23, { 0x03, 0x00 }) },
        { "feature index",        patched(polyAt + 4 + 25, { 0x03, 0x00, 0x00, 0x00 }) },
        { "corner count",         patched(polyAt + 4 + 22, { 0x09 }) },
        { "material archive",     patched(matAt, { 'X', 'X', 'X', 'X' }) },
    };
    for (const Case& c : cases) {
        PutBytes(c.bytes);
        zCLogRecorder log;
        zCMesh* loaded = new zCMesh;
        EXPECT_FALSE(Load(loaded)) << c.what;
        EXPECT_TRUE(log.Contains("damaged mesh cache")) << c.what;
        EXPECT_EQ(loaded->numPoly, 0) << c.what;
        // The vertex chunk comes before the polygon chunk and is intact in most cases, so zero
        // vertices shows that a refused load also clears what it had already read.
        EXPECT_EQ(loaded->numVert, 0) << c.what;
        loaded->Release();
    }
}

// 65536 vertices is one more than 65535 and must be refused before the file is created, which is
// why the test looks for the file after both attempts.
TEST_F(zCMeshMSH, OverSixtyFiveThousandVerticesIsReportedAndWritesNothing)
{
    zCMesh* mesh = new zCMesh;
    mesh->GrowVertArray(65536);
    for (int i = 0; i < 65536; ++i)
        mesh->AddVertex(zVEC3(float(i), 0, 0));
    {
        // The capture is limited to this block, so the second attempt runs without it and has to
        // report failure through its return value.
        zCFatalCapture fatal;
        EXPECT_THROW(mesh->SaveMSHFile("BIG.MSH"), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find("too many verts in Mesh..."), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(root + "/BIG.MSH"));
    zLOG::minLevel = 5;                                         // reporting off: a plain failure
    EXPECT_FALSE(mesh->SaveMSHFile("BIG.MSH"));
    // The level is static and shared with later tests, several of which search the log, so it goes
    // back to 0.
    zLOG::minLevel = 0;
    EXPECT_FALSE(std::filesystem::exists(root + "/BIG.MSH"));
    mesh->Release();
}

// ----------------------------------------------------------------------------
//  Loading by name, with a stand-in importer that makes one triangle
// ----------------------------------------------------------------------------

class zCMeshLoad : public zCMeshMSH {
protected:
    void SetUp() override
    {
        zCMeshMSH::SetUp();
        // Counter and last source are static and outlive the fixture object, so each test has to
        // start them afresh.
        imports = 0;
        lastSource.clear();
        zCMesh::s_importers.load3DS = &Import;
        zCMesh::s_importers.loadQuakeBSP = &Import;
    }
    void TearDown() override
    {
        // Importers and the cache switch are static members of zCMesh. They are restored even for
        // tests that left them alone, and before the base TearDown counts the meshes.
        zCMesh::s_importers = zTMeshImporters();
        zCMesh::s_useMeshCache = true;
        zCMeshMSH::TearDown();
    }
    // Static, so its address can be stored as an importer without a fixture object. It does not
    // look at the file's contents, so the sources in these tests can hold a few arbitrary bytes.
    static bool Import(const zTEXT& fileName, zCMesh* mesh)
    {
        ++imports;
        lastSource = fileName;
        zCMeshVertex* a = mesh->AddVertex(zVEC3(0, 0, 0));
        zCMeshVertex* b = mesh->AddVertex(zVEC3(0, 100, 0));
        zCMeshVertex* c = mesh->AddVertex(zVEC3(100, 100, 0));
        zCMeshVertex* d = mesh->AddVertex(zVEC3(100, 0, 0));
        // Both triangles share the diagonal from a to c and lie in one plane, so the merge can
        // join them. One polygon means the merge ran, two that it did not.
        mesh->AddPoly(a, b, c);                                 // a square as two triangles
        mesh->AddPoly(a, c, d);
        mesh->ComputeBBox3D();
        return true;
    }
    static inline int imports = 0;
    static inline std::string lastSource;
};

TEST_F(zCMeshLoad, ImportsOnceCachesAndSharesByKey)
{
    PutBytes("3ds", "CHAIR.3DS");
    zCMesh* first = zCMesh::Load("chair.3ds");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(first->GetMeshName(), zTEXT("CHAIR.3DS"));
    EXPECT_EQ(first->numPoly, 1);                               // merged before caching
    EXPECT_TRUE(std::filesystem::exists(root + "/CHAIR.MSH"));
    // Letter case and directory do not count for sharing, so all three spellings give the same
    // mesh, each call adding a reference.
    EXPECT_EQ(zCMesh::Load("CHAIR.3DS"), first);
    EXPECT_EQ(zCMesh::Load("LEVEL\\CHAIR.3DS"), first);
    EXPECT_EQ(first->GetRefCtr(), 3);
    first->Release();
    first->Release();
    // The last reference frees the mesh, so the next Load cannot share it and has to go to disk.
    first->Release();

    zCMesh* cached = zCMesh::Load("CHAIR.3DS");                 // from CHAIR.MSH, no import
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(cached->numPoly, 1);
    cached->Release();
}

TEST_F(zCMeshLoad, WithoutTheCacheSwitchNothingIsCached)
{
    PutBytes("3ds", "CHAIR.3DS");
    zCMesh::s_useMeshCache = false;
    zCMesh* mesh = zCMesh::Load("CHAIR.3DS");
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(std::filesystem::exists(root + "/CHAIR.MSH"));
    EXPECT_EQ(mesh->numPoly, 2);                                // the triangles stay
    mesh->Release();
}

TEST_F(zCMeshLoad, ASourceInASubdirectoryIsFoundBySearch)
{
    std::filesystem::create_directories(root + "/props");
    PutBytes("3ds", "props/TABLE.3DS");
    zCMesh* mesh = zCMesh::Load("TABLE.3DS");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(imports, 1);
    EXPECT_NE(lastSource.find("TABLE.3DS"), std::string::npos);
    // The directory was created in lower case; the path handed to the importer has it in upper
    // case.
    EXPECT_NE(lastSource.find("PROPS"), std::string::npos);
    mesh->Release();
}

TEST_F(zCMeshLoad, NothingFoundOrAnUnknownKindGivesNullAndAReport)
{
    zCLogRecorder log;
    EXPECT_EQ(zCMesh::Load("Missing.3ds"), nullptr);
    // The report quotes the name as the caller wrote it, not in upper case.
    EXPECT_TRUE(log.Contains("D: z3d(zCMesh::Load): Could not load Mesh: Missing.3ds"));

    // The file exists here, but its kind has no importer. The result is null without an import,
    // and no cache file may be left behind.
    PutBytes("x", "ROCK.ASC");
    EXPECT_EQ(zCMesh::Load("ROCK.ASC"), nullptr);
    EXPECT_EQ(imports, 0);
    EXPECT_FALSE(std::filesystem::exists(root + "/ROCK.MSH"));
}

TEST_F(zCMeshLoad, AnOldCacheWithoutSourceLeavesNoMesh)
{
    zCMesh* mesh = Triangle(nullptr);
    Save(mesh, "OLD.MSH");
    mesh->Release();
    std::string bytes = Bytes("OLD.MSH");
    bytes[6] = 4;
    PutBytes(bytes, "OLD.MSH");
    zCLogRecorder log;
    EXPECT_EQ(zCMesh::Load("OLD.3DS"), nullptr);
    EXPECT_TRUE(log.Contains("wrong mesh-file version, engine: 5, file: 4"));
    EXPECT_TRUE(log.Contains("Could not load Mesh: OLD.3DS"));
    // Load must release the mesh it had begun when both the cache and the source fail.
    EXPECT_EQ(zCMesh::s_numMeshes, 0);
}

TEST_F(zCMeshLoad, ARefusedCacheIsRefilledFromTheSearchedSourceInTheSameMesh)
{
    PutBytes("3ds", "CHAIR.3DS");
    zCMesh* mesh = Triangle(nullptr);
    mesh->SetMeshName("CHAIR.3DS");
    Save(mesh, "CHAIR.MSH");
    mesh->Release();
    std::string bytes = Bytes("CHAIR.MSH");
    // The header stores "CHAIR.3DS" after the fixed fields, so the version stays at byte 6 despite
    // the name.
    bytes[6] = 4;                                               // refused: version 4
    PutBytes(bytes, "CHAIR.MSH");
    zCMesh* loaded = zCMesh::Load("LEVEL\\CHAIR.3DS");          // found by the search
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(loaded->GetRefCtr(), 1);
    // One mesh with one reference shows that the import filled the mesh the refused cache had been
    // read into, with no second one left over.
    EXPECT_EQ(zCMesh::s_numMeshes, 1);
    loaded->Release();
}

} // namespace
