// ============================================================================
//  zFile3d_Export_test.cpp - 3D Studio export: chunk tree, materials, vertex
//  splitting, fans, the format's limits, the hashed vertex search
// ============================================================================
#include "zFile3d.h"
#include "zFile3d_Export.h"

#include "z3d.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zScratchRootTest.h"
#include "zTestSupport.h"
#include "zTextureTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// ----------------------------------------------------------------------------
//  Reading the written bytes back: chunks (length with header) and the
//  records the exporter writes
// ----------------------------------------------------------------------------

struct z3dsChunk {
    uint16_t id = 0;
    std::string data;                                           // the contents after the header
    // Parsed from the same bytes that data holds, so a container's data still includes its
    // children in raw form.
    std::vector<z3dsChunk> children;
};

// Copies a value out of the bytes with memcpy, since chunk fields lie at unaligned offsets. A read
// that would pass the end gives zero, so a short chunk shows up as a failed expectation and not as
// a stray read. The bytes are taken in host order, which must be little-endian to match the
// format.
template <typename T>
T Get(const std::string& bytes, size_t at)
{
    T value{};
    if (at + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// The chunks in bytes[from, to); `skip` bytes of a container's own data come first.
std::vector<z3dsChunk> Chunks(const std::string& bytes, size_t from, size_t to)
{
    // Ids listed here hold nested chunks, and the number is how many bytes of their own come
    // before the first one. npos marks a container that starts with a zero-terminated name. An id
    // that is not listed is kept as a leaf.
    static const std::map<uint16_t, size_t> containers = {
        {0x4D4D, 0}, {0x3D3D, 0}, {0xAFFF, 0}, {0xA010, 0}, {0xA020, 0}, {0xA030, 0}, {0xA040, 0},
        {0xA041, 0}, {0xA050, 0}, {0xA200, 0}, {0x4100, 0}, {0x4000, std::string::npos}, {0x4120, 2},
    };
    std::vector<z3dsChunk> chunks;
    size_t at = from;
    // A header takes six bytes: a 16-bit id, then a 32-bit length that counts the header too.
    while (at + 6 <= to) {
        z3dsChunk c;
        c.id = Get<uint16_t>(bytes, at);
        const uint32_t length = Get<uint32_t>(bytes, at + 2);
        // A length under 6 could keep the loop from moving on, and one past the end would read
        // into a neighbour. Parsing stops there and keeps the chunks found so far.
        if (length < 6 || at + length > to)
            break;
        c.data = bytes.substr(at + 6, length - 6);
        const auto container = containers.find(c.id);
        if (container != containers.end()) {
            size_t own = container->second;
            // The own bytes vary for two containers. A name such as "tarVex" takes 7 with its
            // terminator; a face list takes 2 for the count and 8 per face, so 12 faces put the
            // first child at 98.
            if (own == std::string::npos)
                own = c.data.find('\0') + 1;                    // the object's name
            else if (c.id == 0x4120)
                own = 2 + 8 * size_t(Get<uint16_t>(c.data, 0));
            // The offsets restart inside the container's contents, so the recursion works on
            // c.data and not on the outer bytes.
            c.children = Chunks(c.data, own, c.data.size());
        }
        chunks.push_back(c);
        at += length;
    }
    return chunks;
}

// Lists one level in file order, without descending, so a test can compare both the presence and
// the order of siblings.
std::vector<uint16_t> Ids(const std::vector<z3dsChunk>& chunks)
{
    std::vector<uint16_t> ids;
    for (const z3dsChunk& c : chunks)
        ids.push_back(c.id);
    return ids;
}

// Searches depth first, a chunk before its children and before its later siblings, and returns the
// first match or null. The pointer leads into the given tree and is good only while that tree
// lives unchanged.
const z3dsChunk* Find(const std::vector<z3dsChunk>& chunks, uint16_t id)
{
    for (const z3dsChunk& c : chunks) {
        if (c.id == id)
            return &c;
        if (const z3dsChunk* inner = Find(c.children, id))
            return inner;
    }
    return nullptr;
}

// Four 16-bit values, 8 bytes per face as in the file. Bits 0, 1 and 2 of flags mark the edges
// a-b, b-c and c-a as visible.
struct z3dsFace { uint16_t a, b, c, flags; };

struct z3dsImage {
    std::vector<z3dsChunk> top;
    std::vector<zVEC3> verts;                                   // as written: x, z, y
    std::vector<zVEC2> maps;                                    // as written: u, 1 - v
    std::vector<z3dsFace> faces;
    // Maps a material name to the indices of its faces. The map sorts by name, so the order in the
    // file is kept separately in faceMaterialOrder.
    std::map<std::string, std::vector<uint16_t>> faceMaterials;
    std::vector<std::string> faceMaterialOrder;

    // Turns an in-memory image into a string and delegates, so built images and files read back
    // from disk take the same path.
    explicit z3dsImage(const std::vector<uint8_t>& image)
        : z3dsImage(std::string(image.begin(), image.end())) {}
    explicit z3dsImage(const std::string& bytes)
    {
        top = Chunks(bytes, 0, bytes.size());
        // A 16-bit count precedes 12-byte records, so vertex i starts at 2 + 12 * i.
        if (const z3dsChunk* v = Find(top, 0x4110))
            for (uint16_t i = 0; i < Get<uint16_t>(v->data, 0); ++i)
                verts.push_back(zVEC3(Get<float>(v->data, 2 + 12 * i), Get<float>(v->data, 6 + 12 * i),
                                      Get<float>(v->data, 10 + 12 * i)));
        // Mappings are optional in a file; without the chunk maps stays empty.
        if (const z3dsChunk* m = Find(top, 0x4140))
            for (uint16_t i = 0; i < Get<uint16_t>(m->data, 0); ++i)
                maps.push_back(zVEC2(Get<float>(m->data, 2 + 8 * i), Get<float>(m->data, 6 + 8 * i)));
        // A file without a face list leaves faces and the material lists empty.
        const z3dsChunk* f = Find(top, 0x4120);
        if (!f)
            return;
        for (uint16_t i = 0; i < Get<uint16_t>(f->data, 0); ++i)
            faces.push_back({Get<uint16_t>(f->data, 2 + 8 * i), Get<uint16_t>(f->data, 4 + 8 * i),
                             Get<uint16_t>(f->data, 6 + 8 * i), Get<uint16_t>(f->data, 8 + 8 * i)});
        // The children of the face list assign materials: a name, a count, then face indices. For
        // "STONE" the terminator is at 5, the count at 6 and the first index at 8.
        for (const z3dsChunk& c : f->children) {
            const std::string name = c.data.substr(0, c.data.find('\0'));
            const size_t at = name.size() + 1;
            std::vector<uint16_t>& list = faceMaterials[name];
            for (uint16_t i = 0; i < Get<uint16_t>(c.data, at); ++i)
                list.push_back(Get<uint16_t>(c.data, at + 2 + 2 * i));
            // A name written twice would appear twice here, while its indices would run together
            // in the map.
            faceMaterialOrder.push_back(name);
        }
    }
};

// ----------------------------------------------------------------------------
//  Fixture: meshes built in code
// ----------------------------------------------------------------------------

class z3dsExport : public zCScratchRootTest {
protected:
    // Members are constructed in this order, so both class lists are registered before the mesh is
    // created, and the registrations are destroyed only after TearDown has released the mesh and
    // materials.
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };
    zCLogRecorder log;
    // The fixture owns one reference. A test that wants a fresh mesh releases this one and stores
    // the new one here, so that TearDown releases whichever is current.
    zCMesh* mesh = new zCMesh;

    void TearDown() override
    {
        mesh->Release();
        for (zCMaterial* mat : mats)
            mat->Release();
        // The base class goes last, once the test's own objects are gone.
        zCScratchRootTest::TearDown();
    }

    // Creates a material and leaves its reference with the fixture, so tests pass the pointer
    // around without releasing it.
    zCMaterial* Material(const char* name, uint8_t r = 10, uint8_t g = 20, uint8_t b = 30)
    {
        zCMaterial* mat = new zCMaterial;
        mat->name = name;
        mat->color = zTRGBA{r, g, b, 255};
        mats.push_back(mat);
        return mat;
    }

    // Adds one polygon to the mesh. The corner array must be allocated before vertices and
    // mappings are stored in it. uv may be shorter than corners or empty; the remaining corners
    // then keep the mapping they were created with.
    zCPolygon* Poly(const std::vector<zVEC3>& corners, zCMaterial* mat, const std::vector<zVEC2>& uv = {})
    {
        zCPolygon* poly = mesh->AddPoly();
        poly->AllocVerts(int(corners.size()));
        for (size_t i = 0; i < corners.size(); ++i) {
            poly->vertex[i] = mesh->AddVertex(corners[i]);
            if (i < uv.size())
                poly->SetMapping(int(i), uv[i]);
        }
        poly->SetMaterial(mat);
        return poly;
    }

    // Builds the export in memory, without touching the disk. The check is an EXPECT because a
    // gtest ASSERT cannot be used in a function that returns a value.
    std::vector<uint8_t> Image(zT3dsVertexSearch search = zT3dsVertexSearch::Hashed)
    {
        std::vector<uint8_t> image;
        EXPECT_TRUE(zBuild3dsImage(mesh, image, search));
        return image;
    }

    std::vector<zCMaterial*> mats;
};

TEST_F(z3dsExport, TwelveTrianglesOfOneMaterialMakeTheWholeChunkTree)
{
    zCMaterial* stone = Material("STONE", 1, 2, 3);
    // Triangle i starts at x = 10 * i, and its second corner is where the next triangle begins.
    for (int i = 0; i < 12; ++i) {
        const float x = float(i) * 10.0f;
        Poly({zVEC3(x, 0, 0), zVEC3(x + 10, 0, 0), zVEC3(x, 5, 7)}, stone);
    }
    zCFile3DS::Save3dsFile("CUBE.3DS", mesh);
    EXPECT_TRUE(log.Contains("D: 3DS-EXP: Saving 3DS-File: \"CUBE.3DS\" ... "));
    // The message about polygons with more corners must be absent, because the mesh holds only
    // triangles.
    EXPECT_FALSE(log.Contains("NPolys"));
    const z3dsImage file(Bytes("CUBE.3DS"));

    ASSERT_EQ(Ids(file.top), std::vector<uint16_t>{0x4D4D});
    const z3dsChunk& main = file.top[0];
    EXPECT_EQ(Ids(main.children), (std::vector<uint16_t>{0x0002, 0x3D3D}));
    EXPECT_EQ(Get<uint32_t>(main.children[0].data, 0), 3u);
    const z3dsChunk& objects = main.children[1];
    EXPECT_EQ(Ids(objects.children), (std::vector<uint16_t>{0x3D3E, 0xAFFF, 0x0100, 0x4000}));
    EXPECT_EQ(Get<uint32_t>(objects.children[0].data, 0), 3u);
    EXPECT_EQ(Get<float>(objects.children[2].data, 0), 1.0f);
    const z3dsChunk& object = objects.children[3];
    // The length 7 is given explicitly; built from the literal alone, the expected string would
    // stop before the terminator.
    EXPECT_EQ(object.data.substr(0, 7), std::string("tarVex\0", 7));
    ASSERT_EQ(Ids(object.children), std::vector<uint16_t>{0x4100});
    EXPECT_EQ(Ids(object.children[0].children), (std::vector<uint16_t>{0x4110, 0x4160, 0x4120}));

    const z3dsChunk* matrix = Find(file.top, 0x4160);
    // Nine values of an identity matrix followed by a zero origin.
    const float expected[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Get<float>(matrix->data, size_t(4 * i)), expected[i]) << i;

    ASSERT_EQ(file.faces.size(), 12u);
    // A lone triangle has no inner edge, so all three visibility bits are set: 1 + 2 + 4.
    for (const z3dsFace& f : file.faces)
        EXPECT_EQ(f.flags, 7);
    ASSERT_EQ(file.faceMaterialOrder, std::vector<std::string>{"STONE"});
    EXPECT_EQ(file.faceMaterials.at("STONE"), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(file.verts[2], zVEC3(0.0f, 7.0f, 5.0f));          // (x, z, y)
}

TEST_F(z3dsExport, MaterialChunksCarryColoursLightingAndTheTextureWhenThereIsOne)
{
    // With a renderer in place the texture name leads to a texture object, which the textured
    // branch below asks for its name.
    zCTestTexRenderer renderer;
    zCMaterial* plain = Material("PLAIN", 200, 100, 50);
    zCMaterial* rock = Material("ROCK", 7, 8, 9);
    zTEXT texName = "rock.tga";
    rock->SetTextureByName(texName);
    rock->color = zTRGBA{7, 8, 9, 255};                         // the texture brought its own
    // ROCK is used first although PLAIN was created first, which separates order of use from order
    // of creation.
    Poly({zVEC3(0, 0, 0), zVEC3(1, 0, 0), zVEC3(0, 1, 0)}, rock);
    Poly({zVEC3(5, 0, 0), zVEC3(6, 0, 0), zVEC3(5, 1, 0)}, plain);
    const z3dsImage file(Image());

    std::vector<const z3dsChunk*> materials;
    for (const z3dsChunk& c : file.top[0].children[1].children)
        if (c.id == 0xAFFF)
            materials.push_back(&c);
    ASSERT_EQ(materials.size(), 2u);                            // in order of first use
    struct { const char* name; uint8_t r, g, b; bool textured; } const cases[] = {
        { "ROCK", 7, 8, 9, true }, { "PLAIN", 200, 100, 50, false },
    };
    for (size_t m = 0; m < 2; ++m) {
        const auto& c = cases[m];
        SCOPED_TRACE(c.name);
        const std::vector<z3dsChunk>& parts = materials[m]->children;
        std::vector<uint16_t> ids = {0xA000, 0xA010, 0xA020, 0xA030, 0xA040, 0xA041, 0xA050, 0xA100};
        // The texture map chunk is the only difference between the two lists, and it comes last.
        if (c.textured)
            ids.push_back(0xA200);
        ASSERT_EQ(Ids(parts), ids);
        EXPECT_EQ(parts[0].data, std::string(c.name) + '\0');
        // Parts 1 to 3 each wrap the same material colour in a child chunk of three bytes, in the
        // order r, g, b.
        for (int colour = 1; colour <= 3; ++colour)
            EXPECT_EQ(parts[size_t(colour)].children.at(0).data, std::string({char(c.r), char(c.g), char(c.b)}));
        // Parts 4 to 6 hold their 16-bit number in a child chunk, while part 7 carries it
        // directly.
        EXPECT_EQ(Get<uint16_t>(parts[4].children.at(0).data, 0), 50);
        EXPECT_EQ(Get<uint16_t>(parts[5].children.at(0).data, 0), 50);
        EXPECT_EQ(Get<uint16_t>(parts[6].children.at(0).data, 0), 0);
        EXPECT_EQ(Get<uint16_t>(parts[7].data, 0), 2);
        if (!c.textured)
            continue;
        const z3dsChunk& map = parts[8];
        // The textured part holds four children in a fixed order, with the zero-terminated texture
        // name second.
        ASSERT_EQ(Ids(map.children), (std::vector<uint16_t>{0x0030, 0xA300, 0xA351, 0xA353}));
        EXPECT_EQ(Get<uint16_t>(map.children[0].data, 0), 100);
        EXPECT_EQ(map.children[1].data, rock->GetTextureName() + '\0');
        EXPECT_EQ(map.children[2].data.size(), 2u);
        EXPECT_EQ(Get<float>(map.children[3].data, 0), 0.0f);
    }
    EXPECT_NE(Find(file.top, 0x4140), nullptr);                  // a textured material: mappings
}

TEST_F(z3dsExport, PolygonsBecomeFansWithHiddenInnerEdges)
{
    zCMaterial* mat = Material("FLOOR");
    // A polygon of n corners becomes n - 2 triangles around its first corner, so the quad gives 2
    // faces and the pentagon 3.
    Poly({zVEC3(0, 0, 0), zVEC3(10, 0, 0), zVEC3(10, 0, 10), zVEC3(0, 0, 10)}, mat);
    Poly({zVEC3(20, 0, 0), zVEC3(30, 0, 0), zVEC3(35, 0, 5), zVEC3(30, 0, 10), zVEC3(20, 0, 10)}, mat);
    const z3dsImage file(Image());
    ASSERT_EQ(file.faces.size(), 5u);
    // The first triangle of a fan hides c-a (1 + 2 = 3), the last hides a-b (2 + 4 = 6), and one
    // in between shows only b-c (2).
    const uint16_t flags[] = {3, 6, 3, 2, 6};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(file.faces[i].flags, flags[i]) << i;
    EXPECT_EQ(file.faces[1].a, 0);                              // (i0, i2, i3)
    EXPECT_EQ(file.faces[1].b, 2);
    EXPECT_EQ(file.faces[1].c, 3);
    // Both polygons have more than three corners, yet the message is logged once for the mesh and
    // not once per polygon.
    EXPECT_EQ(log.Count("D: 3DS-EXP: Save3Ds: Mesh has NPolys.. => should not be"), 1);
}

TEST_F(z3dsExport, CornersAreSharedOnlyWhereTheirMappingAgrees)
{
    zCMaterial* mat = Material("WALL");
    const zVEC3 a(0, 0, 0), b(10, 0, 0), c(0, 10, 0), d(10, 10, 0);
    // Both triangles contain b and c. With equal mappings the four positions make 4 vertices; when
    // b has another mapping on the second triangle it is written twice, which makes 5. This holds
    // although the material has no texture.
    struct { const char* name; zVEC2 bOnSecond; size_t verts; } const cases[] = {
        { "same mapping", zVEC2(1, 0), 4 },
        { "b mapped apart", zVEC2(0.5f, 0), 5 },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case needs an empty mesh, or the vertices of the first would count in the second.
        // The material survives because the fixture holds its own reference.
        mesh->Release();
        mesh = new zCMesh;
        Poly({a, b, c}, mat, {zVEC2(0, 0), zVEC2(1, 0), zVEC2(0, 1)});
        Poly({b, d, c}, mat, {k.bOnSecond, zVEC2(1, 1), zVEC2(0, 1)});
        const z3dsImage file(Image());
        EXPECT_EQ(file.verts.size(), k.verts);
        EXPECT_EQ(file.faces[1].c, 2);                          // c is shared either way
    }
}

TEST_F(z3dsExport, APolygonWithoutMaterialIsInNoFaceMaterialList)
{
    zCMaterial* mat = Material("ONLY");
    // Face 0 has no material but is still written and counted, so the only list entry below is
    // face index 1.
    Poly({zVEC3(0, 0, 0), zVEC3(1, 0, 0), zVEC3(0, 1, 0)}, nullptr);
    Poly({zVEC3(0, 0, 0), zVEC3(1, 0, 0), zVEC3(0, 0, 1)}, mat);
    const z3dsImage file(Image());
    EXPECT_EQ(file.faces.size(), 2u);
    ASSERT_EQ(file.faceMaterialOrder, std::vector<std::string>{"ONLY"});
    EXPECT_EQ(file.faceMaterials.at("ONLY"), std::vector<uint16_t>{1});
}

TEST_F(z3dsExport, WrittenPositionsAndMappingsGiveTheMeshBack)
{
    zCTestTexRenderer renderer;
    zCMaterial* mat = Material("MAPPED");
    zTEXT texName = "grass.tga";
    mat->SetTextureByName(texName);
    // The triangles share two corners with equal mappings, so the indices have to be followed to
    // recover each corner.
    const std::vector<std::vector<zVEC3>> tris = {
        {zVEC3(1, 2, 3), zVEC3(4, -5, 6), zVEC3(-7, 8, 9)},
        {zVEC3(4, -5, 6), zVEC3(1, 2, 3), zVEC3(0.5f, 0.25f, -9)},
    };
    // These fractions are exact in binary, so 1 - v can be undone and compared with EXPECT_EQ. The
    // values 2 and -1 show that mappings are not clamped to 0..1.
    const std::vector<std::vector<zVEC2>> uvs = {
        {zVEC2(0.25f, 0.25f), zVEC2(1, 0.5f), zVEC2(0, 2)},
        {zVEC2(1, 0.5f), zVEC2(0.25f, 0.25f), zVEC2(-1, 0.125f)},
    };
    for (size_t t = 0; t < tris.size(); ++t)
        Poly(tris[t], mat, uvs[t]);
    const z3dsImage file(Image());
    ASSERT_EQ(file.faces.size(), 2u);
    // Mappings run parallel to vertices: one face index selects both.
    ASSERT_EQ(file.maps.size(), file.verts.size());
    for (size_t t = 0; t < 2; ++t) {
        const uint16_t index[3] = {file.faces[t].a, file.faces[t].b, file.faces[t].c};
        for (int i = 0; i < 3; ++i) {
            const zVEC3& v = file.verts[index[i]];
            // The file stores x, z, y, so swapping the last two gives the mesh position again.
            EXPECT_EQ(zVEC3(v.x, v.z, v.y), tris[t][size_t(i)]);
            EXPECT_EQ(file.maps[index[i]].x, uvs[t][size_t(i)].x);
            EXPECT_EQ(1.0f - file.maps[index[i]].y, uvs[t][size_t(i)].y);
        }
    }
}

// A tool without a renderer names the texture; the mappings are written all the same.
TEST_F(z3dsExport, ATextureNamedWithoutARendererKeepsTheMappings)
{
    zCMaterial* mat = Material("NAMED");
    zTEXT texName = "named.tga";
    mat->SetTextureByName(texName);
    // Confirms that only the name was stored; with a texture object the test would just repeat the
    // ordinary textured case.
    ASSERT_EQ(mat->texture, nullptr);
    Poly({zVEC3(0, 0, 0), zVEC3(1, 0, 0), zVEC3(0, 1, 0)}, mat, {zVEC2(0, 0), zVEC2(2, 0), zVEC2(0, 3)});
    const z3dsImage file(Image());
    ASSERT_EQ(file.maps.size(), file.verts.size());
    ASSERT_EQ(file.maps.size(), 3u);
    EXPECT_EQ(file.maps[1].x, 2.0f);
    EXPECT_EQ(1.0f - file.maps[2].y, 3.0f);
}

TEST_F(z3dsExport, TheImporterReadsBackThePositionsAndV)
{
    zCTestTexRenderer renderer;
    zCMaterial* mat = Material("BACK");
    zTEXT texName = "back.tga";
    mat->SetTextureByName(texName);                             // mappings are written for textured meshes only
    Poly({zVEC3(1, 2, 3), zVEC3(4, 5, 6), zVEC3(7, 8, 10)}, mat, {zVEC2(0, 0.25f), zVEC2(1, 0.5f), zVEC2(0, 1)});
    zCFile3DS::Save3dsFile("BACK.3DS", mesh);
    zCMesh* back = new zCMesh;
    zCFile3DS::Load3DS("BACK.3DS", back);
    ASSERT_EQ(back->numPoly, 1);
    const zCPolygon* poly = back->polyList[0];
    const zCPolygon* original = mesh->polyList[0];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The importer may order the corners differently, so each one is looked up by position.
        // The three positions are distinct, so a match is unambiguous.
        int found = -1;
        for (int j = 0; j < 3; ++j)
            if (poly->vertex[j]->position == original->vertex[i]->position)
                found = j;
        // Stops before -1 could be used as an index.
        ASSERT_GE(found, 0);
        EXPECT_FLOAT_EQ(poly->feature[found]->texv, original->feature[i]->texv);
    }
    back->Release();
}

TEST_F(z3dsExport, MeshesBeyondTheFormatsCountsAreRefusedAndLeaveNoFile)
{
    // Each case breaks just one limit. The grid has 256 * 128 * 2 = 65536 faces on 257 * 129
    // vertices; the loose triangles have 21846 * 3 = 65538 vertices.
    struct { const char* name; int quadsX, quadsZ; bool shared; } const cases[] = {
        { "65536 faces", 256, 128, true },                      // 33153 vertices
        { "65538 vertices", 21846, 1, false },                  // 21846 faces of their own
    };
    zCMaterial* mat = Material("BIG");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mesh->Release();
        mesh = new zCMesh;
        // Without this the message of the first case could satisfy the check in the second.
        log.Clear();
        if (c.shared) {
            std::vector<zCMeshVertex*> grid;
            for (int z = 0; z <= c.quadsZ; ++z)
                for (int x = 0; x <= c.quadsX; ++x)
                    grid.push_back(mesh->AddVertex(zVEC3(float(x), 0, float(z))));
            // A row has one more vertex than quads, so at(0, 1) is index 257. Neighbouring quads
            // thus share vertices and the vertex count stays under the limit.
            const auto at = [&](int x, int z) { return grid[size_t(z * (c.quadsX + 1) + x)]; };
            for (int z = 0; z < c.quadsZ; ++z)
                for (int x = 0; x < c.quadsX; ++x) {
                    mesh->AddPoly(at(x, z), at(x + 1, z), at(x + 1, z + 1))->SetMaterial(mat);
                    mesh->AddPoly(at(x, z), at(x + 1, z + 1), at(x, z + 1))->SetMaterial(mat);
                }
        } else {
            for (int i = 0; i < c.quadsX; ++i) {
                // A step of 3 leaves gaps between triangles one unit wide, so no two of them have
                // a corner in common that could be merged.
                const float x = float(i) * 3.0f;
                mesh->AddPoly(mesh->AddVertex(zVEC3(x, 0, 0)), mesh->AddVertex(zVEC3(x + 1, 0, 0)),
                              mesh->AddVertex(zVEC3(x, 0, 1)))->SetMaterial(mat);
            }
        }
        zCFile3DS::Save3dsFile("BIG.3DS", mesh);
        EXPECT_TRUE(log.Contains("a 3DS file holds at most 65535 of each: not exported"));
        EXPECT_TRUE(Bytes("BIG.3DS").empty());
        // The whole folder must be empty, so a partly written file under another name would fail
        // as well.
        EXPECT_TRUE(std::filesystem::is_empty(root));
    }
}

TEST_F(z3dsExport, HashedAndLinearVertexSearchWriteTheSameBytes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    zCMaterial* mat = Material("SAME");
    Poly({zVEC3(0, 0, 0), zVEC3(1, 0, 0), zVEC3(0, 1, 0)}, mat, {zVEC2(0, 0), zVEC2(1, 0), zVEC2(0, 1)});
    // Minus zero equals zero but has different bits. A hash over the raw bits would put the two in
    // different buckets and miss a match that the linear search finds.
    Poly({zVEC3(-0.0f, 0, 0), zVEC3(0, 1, 0), zVEC3(1, 1, 0)}, mat, {zVEC2(-0.0f, 0), zVEC2(0, 1), zVEC2(1, 1)});
    // A NaN does not even equal itself, so both searches must add a new vertex each time, whether
    // it sits in the position or in the mapping.
    Poly({zVEC3(nan, 0, 0), zVEC3(1, 1, 0), zVEC3(5, 5, 5)}, mat, {zVEC2(0, 0), zVEC2(1, 1), zVEC2(nan, 0)});
    Poly({zVEC3(nan, 0, 0), zVEC3(5, 5, 5), zVEC3(6, 6, 6)}, mat, {zVEC2(0, 0), zVEC2(nan, 0), zVEC2(0, 0)});
    // The small remainders repeat positions and mappings often, giving both searches many matches
    // as well as near misses.
    for (int i = 0; i < 40; ++i)
        Poly({zVEC3(float(i % 7), 0, float(i % 5)), zVEC3(float(i % 3), 1, 0), zVEC3(0, float(i % 4), 1)}, mat,
             {zVEC2(float(i % 2), 0), zVEC2(0, 0), zVEC2(1, float(i % 3))});
    const std::vector<uint8_t> hashed = Image(zT3dsVertexSearch::Hashed);
    // Comparing whole images covers vertex order and face indices too, so the hashed search must
    // pick the same vertex as the linear one.
    EXPECT_EQ(hashed, Image(zT3dsVertexSearch::Linear));
    const z3dsImage file(hashed);
    EXPECT_EQ(file.faces[1].a, file.faces[0].a);                // -0 is 0
    EXPECT_NE(file.faces[3].a, file.faces[2].a);                // a NaN equals nothing
}

} // namespace
