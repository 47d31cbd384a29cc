// ============================================================================
//  zFile3d_Export.cpp - meshes written back as 3D Studio files
//
//  One triangle object "tarVex" with every vertex, mapping and face of the
//  mesh and the materials its polygons use, in the chunk tree the importer
//  reads. Polygons of more than three corners become fans whose inner edges
//  are hidden (and a warning: meshes meant for export should be triangles).
//  Exported vertices are split wherever the texture coordinates differ.
//
//  The vertex search hashes the exact (position, u, v) of each corner; it
//  finds what a linear search over the exported vertices finds (the first
//  vertex comparing equal: -0 equals 0, a NaN equals nothing), so the output
//  does not depend on which search ran. The linear search is kept for tests
//  and the benchmark.
//
//  The file is built in memory first. A mesh that needs more than the
//  format's 65535 vertices or faces is refused with a report before any file
//  is made; a file is put in place only when it was written whole.
// ============================================================================
#include "zFile3d.h"
#include "zFile3d_Export.h"

#include "z3d.h"
#include "zError.h"
#include "zDisk_File.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zResourceFile.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kMax3dsCount = 65535;                          // the format's 16-bit counts and indices

zCMesh* s_exportMesh = nullptr;                                 // the mesh Save3dsFile is writing

// Chunks are written as id, a length placeholder, the contents; the length
// (of the whole chunk, header included) is filled in when it ends.
class zC3dsWriter {
public:
    explicit zC3dsWriter(std::vector<uint8_t>& out) : out(out) {}

    void Begin(uint16_t id)
    {
        open.push_back(out.size());
        U16(id);
        U32(0);
    }
    void End()
    {
        const size_t start = open.back();
        open.pop_back();
        const uint32_t length = uint32_t(out.size() - start);
        for (int i = 0; i < 4; ++i)
            out[start + 2 + size_t(i)] = uint8_t(length >> (8 * i));
    }

    void U16(uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); }
    void F32(float f) { uint32_t u; std::memcpy(&u, &f, 4); U32(u); }
    void Text(const zTEXT& text) { out.insert(out.end(), text.begin(), text.end()); out.push_back(0); }

    void ChunkU16(uint16_t id, uint16_t v) { Begin(id); U16(v); End(); }
    void Percent(uint16_t id, uint16_t v) { Begin(id); ChunkU16(0x0030, v); End(); }
    void Color(uint16_t id, const zTRGBA& c)
    {
        Begin(id);
        Begin(0x0011);
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
        End();
        End();
    }

private:
    std::vector<uint8_t>& out;
    std::vector<size_t> open;
};

struct zT3dsVertex {
    zVEC3           position;
    float           u, v;
};

struct zT3dsFace {
    uint16_t        index[3];
    uint16_t        flags;
    int             material;                                   // in the material list; -1: none
};

// The exact key of a corner: -0 folded onto 0, so that the hash agrees with ==.
struct zT3dsVertexKey {
    float           value[5];
    bool operator==(const zT3dsVertexKey& k) const { return std::memcmp(value, k.value, sizeof value) == 0; }
};
struct zT3dsVertexKeyHash {
    size_t operator()(const zT3dsVertexKey& k) const
    {
        uint32_t words[5];
        std::memcpy(words, k.value, sizeof words);
        size_t h = 1469598103934665603ull;
        for (uint32_t w : words)
            h = (h ^ w) * 1099511628211ull;
        return h;
    }
};

// Everything the file holds, gathered from the mesh.
class zC3dsExport {
public:
    zC3dsExport(zCMesh* mesh, zT3dsVertexSearch search) : mesh(mesh), search(search) {}

    void Gather();
    bool Fits() const { return verts.size() <= kMax3dsCount && faces.size() <= kMax3dsCount; }
    void WriteFile(std::vector<uint8_t>& out) const;
    void WriteTriMesh(zC3dsWriter& w) const;

    size_t          NumVerts() const { return verts.size(); }
    size_t          NumFaces() const { return faces.size(); }

private:
    size_t          VertexIndex(const zVEC3& position, float u, float v);
    void            WriteMaterial(zC3dsWriter& w, const zCMaterial* mat) const;

    zCMesh*         mesh;
    zT3dsVertexSearch search;
    std::vector<zCMaterial*> materials;                         // in order of first use
    std::vector<zT3dsVertex> verts;
    std::vector<zT3dsFace> faces;
    std::unordered_map<zT3dsVertexKey, size_t, zT3dsVertexKeyHash> vertIndex;
    bool            textured = false;
};

size_t zC3dsExport::VertexIndex(const zVEC3& position, float u, float v)
{
    if (search == zT3dsVertexSearch::Linear) {
        for (size_t i = 0; i < verts.size(); ++i)
            if (verts[i].position == position && verts[i].u == u && verts[i].v == v)
                return i;
        verts.push_back({position, u, v});
        return verts.size() - 1;
    }
    const float values[5] = {position.x, position.y, position.z, u, v};
    zT3dsVertexKey key;
    for (int i = 0; i < 5; ++i) {
        if (values[i] != values[i]) {                           // NaN: equal to nothing
            verts.push_back({position, u, v});
            return verts.size() - 1;
        }
        key.value[i] = values[i] == 0.0f ? 0.0f : values[i];
    }
    const auto [at, added] = vertIndex.try_emplace(key, verts.size());
    if (added)
        verts.push_back({position, u, v});
    return at->second;
}

void zC3dsExport::Gather()
{
    std::unordered_map<const zCMaterial*, int> matIndex;
    std::vector<size_t> index;
    for (int p = 0; p < mesh->numPoly; ++p) {
        const zCPolygon* poly = mesh->polyList[p];
        if (!poly)
            continue;
        int material = -1;
        if (zCMaterial* mat = poly->material) {
            const auto [at, added] = matIndex.try_emplace(mat, int(materials.size()));
            if (added)
                materials.push_back(mat);
            material = at->second;
            // A texture named without a renderer to load it is still written
            // with the material, so its mappings go with it.
            textured = textured || !mat->GetTextureName().empty();
        }

        const int corners = poly->polyNumVert;
        index.resize(size_t(corners));
        for (int i = 0; i < corners; ++i) {
            const zCMeshFeature* feat = poly->feature ? poly->feature[i] : nullptr;
            index[size_t(i)] = VertexIndex(poly->vertex[i]->position, feat ? feat->texu : 0.0f,
                                           feat ? feat->texv : 0.0f);
        }
        for (int j = 2; j < corners; ++j) {
            uint16_t flags = 2;                                 // edge b-c is always the polygon's own
            if (j == 2)
                flags |= 1;                                     // a-b: the polygon's first edge
            if (j == corners - 1)
                flags |= 4;                                     // c-a: its last edge
            faces.push_back({{uint16_t(index[0]), uint16_t(index[size_t(j - 1)]), uint16_t(index[size_t(j)])},
                             flags, material});
        }
    }
}

void zC3dsExport::WriteMaterial(zC3dsWriter& w, const zCMaterial* mat) const
{
    w.Begin(0xAFFF);
    w.Begin(0xA000);
    w.Text(mat->name);
    w.End();
    w.Color(0xA010, mat->color);
    w.Color(0xA020, mat->color);
    w.Color(0xA030, mat->color);
    w.Percent(0xA040, 50);
    w.Percent(0xA041, 50);
    w.Percent(0xA050, 0);
    w.ChunkU16(0xA100, 2);
    if (!mat->GetTextureName().empty()) {                     // also when no texture object could be made
        w.Begin(0xA200);
        w.ChunkU16(0x0030, 100);
        w.Begin(0xA300);
        w.Text(mat->GetTextureName());
        w.End();
        w.ChunkU16(0xA351, 0);
        w.Begin(0xA353);
        w.F32(0.0f);
        w.End();
        w.End();
    }
    w.End();
}

void zC3dsExport::WriteTriMesh(zC3dsWriter& w) const
{
    w.Begin(0x4100);

    w.Begin(0x4110);
    w.U16(uint16_t(verts.size()));
    for (const zT3dsVertex& v : verts) {
        w.F32(v.position.x);
        w.F32(v.position.z);                                    // the file's z axis is the engine's y
        w.F32(v.position.y);
    }
    w.End();

    if (textured) {
        w.Begin(0x4140);
        w.U16(uint16_t(verts.size()));
        for (const zT3dsVertex& v : verts) {
            w.F32(v.u);
            w.F32(1.0f - v.v);
        }
        w.End();
    }

    w.Begin(0x4160);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            w.F32(row == col ? 1.0f : 0.0f);
    for (int i = 0; i < 3; ++i)
        w.F32(0.0f);
    w.End();

    w.Begin(0x4120);
    w.U16(uint16_t(faces.size()));
    for (const zT3dsFace& f : faces) {
        for (uint16_t i : f.index)
            w.U16(i);
        w.U16(f.flags);
    }
    std::vector<std::vector<uint16_t>> byMaterial(materials.size());
    for (size_t i = 0; i < faces.size(); ++i)
        if (faces[i].material >= 0)
            byMaterial[size_t(faces[i].material)].push_back(uint16_t(i));
    for (size_t m = 0; m < materials.size(); ++m) {
        w.Begin(0x4130);
        w.Text(materials[m]->name);
        w.U16(uint16_t(byMaterial[m].size()));
        for (uint16_t i : byMaterial[m])
            w.U16(i);
        w.End();
    }
    w.End();

    w.End();
}

void zC3dsExport::WriteFile(std::vector<uint8_t>& out) const
{
    zC3dsWriter w(out);
    w.Begin(0x4D4D);
    w.Begin(0x0002);
    w.U32(3);
    w.End();
    w.Begin(0x3D3D);
    w.Begin(0x3D3E);
    w.U32(3);
    w.End();
    for (const zCMaterial* mat : materials)
        WriteMaterial(w, mat);
    w.Begin(0x0100);
    w.F32(1.0f);
    w.End();
    w.Begin(0x4000);
    w.Text("tarVex");
    WriteTriMesh(w);
    w.End();
    w.End();
    w.End();
}

// Gathers and checks; false (reported) when the mesh does not fit the format.
bool Prepare(zC3dsExport& exporter, zCMesh* mesh)
{
    exporter.Gather();
    bool multi = false;
    for (int p = 0; p < mesh->numPoly && !multi; ++p)
        multi = mesh->polyList[p] && mesh->polyList[p]->polyNumVert > 3;
    if (multi)
        zLOG::Report(zERR_WARN, 1000, "D: 3DS-EXP: Save3Ds: Mesh has NPolys.. => should not be");
    if (exporter.Fits())
        return true;
    zLOG::Report(zERR_FAULT, 1000, "D: 3DS-EXP: Save3Ds: mesh \"" + mesh->GetMeshName() + "\" needs "
                                   + zTEXT(int(exporter.NumVerts())) + " vertices and "
                                   + zTEXT(int(exporter.NumFaces())) + " faces, a 3DS file holds at most "
                                   + zTEXT(int(kMax3dsCount)) + " of each: not exported");
    return false;
}

} // namespace

bool zBuild3dsImage(zCMesh* mesh, std::vector<uint8_t>& image, zT3dsVertexSearch search)
{
    image.clear();
    if (!mesh)
        return false;
    zC3dsExport exporter(mesh, search);
    if (!Prepare(exporter, mesh))
        return false;
    exporter.WriteFile(image);
    return true;
}

// ----------------------------------------------------------------------------
//  zCFile3DS
// ----------------------------------------------------------------------------

void zCFile3DS::Save3dsFile(const zTEXT& fileName, zCMesh* mesh)
{
    zLOG::Info("D: 3DS-EXP: Saving 3DS-File: \"" + fileName + "\" ... ");
    std::vector<uint8_t> image;
    s_exportMesh = mesh;
    const bool fits = zBuild3dsImage(mesh, image, zT3dsVertexSearch::Hashed);
    s_exportMesh = nullptr;
    if (!fits)
        return;

    std::unique_ptr<zFILE> file = zResourceMakeFile(fileName);
    if (zFileCreateReplacing(*file) != 0)
        return;
    if (file->Write(image.data(), long(image.size())) != long(image.size())) {
        zFileDiscard(*file);
        return;
    }
    file->Close();                                              // puts the file in place; failures reported
}

void zCFile3DS::Save3Ds(zFILE* file)
{
    if (!file || !s_exportMesh)
        return;
    zC3dsExport exporter(s_exportMesh, zT3dsVertexSearch::Hashed);
    if (!Prepare(exporter, s_exportMesh))
        return;
    std::vector<uint8_t> chunk;
    zC3dsWriter writer(chunk);
    exporter.WriteTriMesh(writer);
    file->Write(chunk.data(), long(chunk.size()));
}
