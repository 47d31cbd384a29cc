// ============================================================================
//  zFile3d_Quake.cpp - compiled Quake levels (version 29 BSP files) as meshes
//
//  The world model's faces become polygons over the file's vertices (no
//  welding), in engine space: a file point (x, y, z) is (x, z, y) * 3.4,
//  normals are swapped alike and not scaled, plane distances scaled. Every
//  import makes three plain materials, chosen per face by its normal. With a
//  world the light entities become static lights in it, through the call the
//  world layer installs (zquakeWorldCalls).
//
//  The file comes from outside. The whole of it is checked before the mesh is
//  touched: the header, every used lump's offset and size against the file,
//  the world model's face range, each face's plane index and surface-edge
//  range, and the vertex indices of the edges its surface edges name. A file
//  that fails is reported and leaves the mesh empty; nothing is read past a
//  lump. Surface edges that name no edge are reported and skipped, and faces
//  of more than 21 edges dropped, as the importer always did.
// ============================================================================
#include "zFile3d.h"
#include "zFile3d_Quake.h"

#include "z3d.h"
#include "zConfig.h"
#include "zError.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zResourceFile.h"
#include "zTexture.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Turns a compiled Quake level held in memory into mesh vertices, polygons and, given a world,
// static lights. LoadQuakeBSP drives it: Read takes in the bytes and the lump table, and Check
// then proves the indices that ReadFaces later follows without testing them again. Every vertex is
// added before any face, because faces find their corners by file index in the pointer table built
// along the way. The light entities are parsed from the same bytes between the two steps.
// zquakeWorldCalls is the one link to the world code, and lights are counted even while no call is
// installed.
zTQuakeWorldCalls zquakeWorldCalls;

namespace {

constexpr float   kQuakeScale = 3.4f;
// 4 bytes of version plus 15 lump entries of 8 bytes each: 4 + 15 * 8 = 124.
constexpr int     kHeaderSize = 124;                            // version + 15 lumps
// Check and ReadFaces must apply this limit alike: Check leaves the surface edges of longer faces
// untested, so ReadFaces must never follow them.
constexpr int     kMaxFaceEdges = 21;
constexpr float   kDefaultLightRange = 260.0f * kQuakeScale;    // 884

enum {
    kLumpEntities = 0, kLumpPlanes = 1, kLumpVertices = 3, kLumpFaces = 7,
    kLumpEdges = 12, kLumpSurfEdges = 13, kLumpModels = 14, kNumLumps = 15,
};
constexpr int     kPlaneSize = 20;
constexpr int     kVertexSize = 12;
constexpr int     kFaceSize = 20;
constexpr int     kEdgeSize = 4;
constexpr int     kSurfEdgeSize = 4;
constexpr int     kModelSize = 64;

void QuakeError(const zTEXT& text)
{
    zLOG::Report(zERR_WARN, 1000, "D: QBSP: Error: " + text);
}

// The file in memory, with little-endian reads that never leave it.
class zCQuakeFile {
public:
    std::vector<uint8_t> bytes;
    int32_t         lumpOffset[kNumLumps] = {};
    int32_t         lumpSize[kNumLumps] = {};

    // The readers do not test their offset. They rely on Read having matched the lumps to the file
    // and on Check having tested the indices. Assembling single bytes makes the result independent
    // of the host's byte order and of alignment.
    uint32_t U32(size_t at) const
    {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16
               | uint32_t(bytes[at + 3]) << 24;
    }
    int32_t  I32(size_t at) const { return int32_t(U32(at)); }
    uint16_t U16(size_t at) const { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
    int16_t  I16(size_t at) const { return int16_t(U16(at)); }
    float    F32(size_t at) const { const uint32_t u = U32(at); float f; std::memcpy(&f, &u, 4); return f; }

    // The division rounds down, so an incomplete record at a lump's end is not counted: 50 bytes
    // of 20-byte planes give 2.
    size_t   Count(int lump, int recordSize) const { return size_t(lumpSize[lump]) / size_t(recordSize); }
    size_t   Record(int lump, int recordSize, size_t index) const
    {
        return size_t(lumpOffset[lump]) + index * size_t(recordSize);
    }

    // Face record fields
    size_t   Face(size_t index) const       { return Record(kLumpFaces, kFaceSize, index); }
    uint16_t FacePlane(size_t index) const  { return U16(Face(index)); }
    int16_t  FaceSide(size_t index) const   { return I16(Face(index) + 2); }
    int32_t  FaceFirstEdge(size_t index) const { return I32(Face(index) + 4); }
    int16_t  FaceNumEdges(size_t index) const  { return I16(Face(index) + 8); }
    int32_t  SurfEdge(size_t index) const   { return I32(Record(kLumpSurfEdges, kSurfEdgeSize, index)); }
    // The corner a surface edge stands for: vertex 2 of edge e, or vertex 1 of edge -e.
    uint16_t EdgeCorner(int32_t e) const
    {
        // Each edge is two 16-bit vertex indices. Edge 5 starts at byte 20 of the lump, so e = 5
        // reads bytes 22-23 and e = -5 reads bytes 20-21. Widening to 64 bits before negating
        // keeps the most negative 32-bit value from overflowing.
        return e >= 0 ? U16(Record(kLumpEdges, kEdgeSize, size_t(e)) + 2)
                      : U16(Record(kLumpEdges, kEdgeSize, size_t(-int64_t(e))));
    }
    // Precondition of EdgeCorner: the edge number, sign dropped, must lie inside the edge lump.
    // Zero passes whenever the file has any edge.
    static bool NamesEdge(int32_t e, size_t numEdges) { return size_t(std::llabs(int64_t(e))) < numEdges; }

    int32_t  modelFirstFace = 0;
    int32_t  modelNumFaces = 0;

    bool     Read(zFILE& file);
    bool     Check() const;
};

// Fills bytes, the lump table and the world model's face numbers, in an order where each step
// proves what the next one reads. On false the object may be partly filled and must not be used.
bool zCQuakeFile::Read(zFILE& file)
{
    const long size = file.Size();
    // Guarantees that the lump table read below lies inside the buffer.
    if (size < kHeaderSize) {
        QuakeError("file too short for its header: " + zTEXT(int(size < 0 ? 0 : size)) + " bytes");
        return false;
    }
    bytes.resize(size_t(size));
    file.Seek(0);
    if (file.Read(bytes.data(), size) != size) {
        QuakeError("file could not be read");
        return false;
    }
    for (int lump = 0; lump < kNumLumps; ++lump) {
        // Offset and size alternate after the version: lump 3 has its offset at byte 28 and its
        // size at byte 32.
        lumpOffset[lump] = I32(4 + size_t(lump) * 8);
        lumpSize[lump] = I32(8 + size_t(lump) * 8);
    }
    for (int lump : {kLumpEntities, kLumpPlanes, kLumpVertices, kLumpFaces, kLumpEdges, kLumpSurfEdges, kLumpModels}) {
        // 64-bit values, so that the sum of two large 32-bit numbers cannot wrap and pass the
        // test. Lumps the importer does not use are not tested, and their offsets must not be
        // followed.
        const int64_t offset = lumpOffset[lump], length = lumpSize[lump];
        if (offset < 0 || length < 0 || offset + length > int64_t(size)) {
            QuakeError("lump " + zTEXT(lump) + " (offset " + zTEXT(int(offset)) + ", size " + zTEXT(int(length))
                       + ") lies outside the file of " + zTEXT(int(size)) + " bytes");
            return false;
        }
    }
    // The first model record is the world model. It must be there in full, since its last 8 bytes,
    // at 56 and 60, are read next.
    if (lumpSize[kLumpModels] < kModelSize) {
        QuakeError("no world model");
        return false;
    }
    modelFirstFace = I32(size_t(lumpOffset[kLumpModels]) + 56);
    modelNumFaces = I32(size_t(lumpOffset[kLumpModels]) + 60);
    return Check();
}

// Tests the indices ReadFaces will use, before the mesh is touched. The first bad one is reported
// and refuses the whole file, so no half-built mesh results.
bool zCQuakeFile::Check() const
{
    const size_t numFaces = Count(kLumpFaces, kFaceSize);
    if (modelFirstFace < 0 || modelNumFaces < 0 || size_t(modelNumFaces) > numFaces) {
        QuakeError("world model's faces " + zTEXT(modelFirstFace) + " + " + zTEXT(modelNumFaces)
                   + " do not fit the " + zTEXT(int(numFaces)) + " faces of the file");
        return false;
    }
    const size_t numPlanes = Count(kLumpPlanes, kPlaneSize);
    const size_t numVerts = Count(kLumpVertices, kVertexSize);
    const size_t numEdges = Count(kLumpEdges, kEdgeSize);
    const size_t numSurfEdges = Count(kLumpSurfEdges, kSurfEdgeSize);
    for (size_t face = size_t(modelFirstFace); face < size_t(modelNumFaces); ++face) {
        // Tested ahead of the edge limit, so a bad plane refuses the file even on a face that
        // would be dropped.
        if (FacePlane(face) >= numPlanes) {
            QuakeError("face " + zTEXT(int(face)) + " names plane " + zTEXT(int(FacePlane(face))) + " of "
                       + zTEXT(int(numPlanes)));
            return false;
        }
        const int numEdgesOfFace = FaceNumEdges(face);
        if (numEdgesOfFace > kMaxFaceEdges)
            continue;                                           // dropped unread
        const int64_t first = FaceFirstEdge(face);
        // A negative count is refused here, having passed the upper limit above. The sum is 64-bit
        // and cannot overflow.
        if (numEdgesOfFace < 0 || first < 0 || first + numEdgesOfFace > int64_t(numSurfEdges)) {
            QuakeError("face " + zTEXT(int(face)) + " names surface edges " + zTEXT(int(first)) + " + "
                       + zTEXT(numEdgesOfFace) + " of " + zTEXT(int(numSurfEdges)));
            return false;
        }
        for (int i = 0; i < numEdgesOfFace; ++i) {
            const int32_t e = SurfEdge(size_t(first) + size_t(i));
            // NamesEdge has to come first, as EdgeCorner would otherwise read outside the edge
            // lump. A surface edge that names no edge does not refuse the file; ReadFaces skips it
            // by the same test.
            if (NamesEdge(e, numEdges) && EdgeCorner(e) >= numVerts) {
                QuakeError("edge " + zTEXT(int(std::llabs(int64_t(e)))) + " names vertex "
                           + zTEXT(int(EdgeCorner(e))) + " of " + zTEXT(int(numVerts)));
                return false;
            }
        }
    }
    return true;
}

// ----------------------------------------------------------------------------
//  Light entities
// ----------------------------------------------------------------------------

zVEC3 ToEngine(float x, float y, float z)
{
    // The file point (32, 64, 16) becomes (108.8, 54.4, 217.6).
    return zVEC3(x, z, y) * kQuakeScale;
}

// The text between a line's third and fourth double quote: the value of
// a "key" "value" line.
zTEXT EntityValue(const zTEXT& line)
{
    // For the line "origin" "32 64 16" the third quote is at 9, so the value starts at 10 and ends
    // before the quote at 18. With fewer than three quotes the result is empty; with no fourth
    // quote it runs to the line's end.
    size_t at = 0;
    for (int quote = 0; quote < 3; ++quote) {
        at = line.find('"', at);
        if (at == zTEXT::npos)
            return zTEXT();
        ++at;
    }
    const size_t end = line.find('"', at);
    return zTEXT(line.substr(at, end == zTEXT::npos ? zTEXT::npos : end - at));
}

// Walks the entity text line by line with one light pending at a time. A classname line opens it,
// an origin line places it and a light line gives its range and inserts it. Returns the number of
// lights found.
int ReadLightEntities(const zCQuakeFile& file, zCWorld* world)
{
    const char* text = reinterpret_cast<const char*>(file.bytes.data()) + file.lumpOffset[kLumpEntities];
    const size_t size = size_t(file.lumpSize[kLumpEntities]);

    int numLights = 0;
    bool pending = false;
    zVEC3 position(0.0f);
    // Captures by reference, so it uses the position as it stands at the call and closes the
    // pending light.
    const auto insert = [&](float range) {
        if (zquakeWorldCalls.AddStaticLight)
            zquakeWorldCalls.AddStaticLight(world, position, range);
        ++numLights;
        pending = false;
    };

    size_t at = 0;
    while (at < size) {
        const char* start = text + at;
        // The search is bounded by the bytes left, because the lump is a slice of the file and
        // need not end in a zero byte.
        const void* feed = std::memchr(start, '\n', size - at);
        const size_t length = feed ? size_t(static_cast<const char*>(feed) - start) : size - at;
        zTEXT line(start, length);
        // Steps over the newline too. After a last line without one, this passes size and ends the
        // loop.
        at += length + 1;

        // The missing closing quote is deliberate matching by prefix: class names that merely
        // begin with light count as well. Asking for the classname key keeps a line such as
        // "light" "300" out of this branch.
        if (line.Search("\"light") >= 0 && line.Search("\"classname\"") >= 0) {
            // The previous light had no light line, so it is inserted with the default range
            // before its state is reset.
            if (pending)
                insert(kDefaultLightRange);
            pending = true;
            position = zVEC3(0.0f);
        } else if (pending) {
            const zTEXT value = EntityValue(line);
            if (line.Search("\"origin\"") >= 0) {
                const char* p = value.c_str();
                char* end = nullptr;
                float v[3] = {};
                for (float& f : v) {
                    // Where no number is left, strtof returns 0 and sets end to its start, so
                    // missing coordinates become 0.
                    f = std::strtof(p, &end);
                    p = end;
                }
                position = ToEngine(v[0], v[1], v[2]);
            } else if (line.Search("\"light\"") >= 0) {
                // A value of 300 gives a range of 1020; text that is not a number gives 0.
                insert(float(std::atof(value.c_str())) * kQuakeScale);
            }
        }
    }
    if (pending)
        insert(kDefaultLightRange);
    return numLights;
}

// ----------------------------------------------------------------------------
//  Geometry
// ----------------------------------------------------------------------------

zCMaterial* MakeMaterial(const char* name, uint8_t r, uint8_t g, uint8_t b)
{
    // The caller holds the first reference and must release it once the polygons have taken
    // theirs.
    zCMaterial* mat = new zCMaterial;
    mat->name = name;
    mat->color.r = r;
    mat->color.g = g;
    mat->color.b = b;
    mat->color.alpha = 255;
    return mat;
}

// Builds one polygon per accepted face. verts must hold the file's vertices in file order, since
// EdgeCorner's result indexes it directly.
void ReadFaces(const zCQuakeFile& file, zCMesh* mesh, const std::vector<zCMeshVertex*>& verts,
               zCMaterial* const mats[3])
{
    const size_t numEdges = file.Count(kLumpEdges, kEdgeSize);
    mesh->GrowPolyArray(file.modelNumFaces);
    int maxEdges = 0;
    int64_t totalEdges = 0;
    std::vector<zCMeshVertex*> corners;
    for (size_t face = size_t(file.modelFirstFace); face < size_t(file.modelNumFaces); ++face) {
        const int numFaceEdges = file.FaceNumEdges(face);
        // The statistics count dropped faces too, so the logged maximum can exceed 21.
        totalEdges += numFaceEdges;
        if (numFaceEdges > maxEdges)
            maxEdges = numFaceEdges;
        if (numFaceEdges > kMaxFaceEdges)
            continue;

        corners.clear();
        const size_t first = size_t(file.FaceFirstEdge(face));
        for (int i = 0; i < numFaceEdges; ++i) {
            const int32_t e = file.SurfEdge(first + size_t(i));
            if (!zCQuakeFile::NamesEdge(e, numEdges)) {
                zLOG::Report(zERR_WARN, 1000, "D: QBSP: Error: Illegal edgeList index :" + zTEXT(e));
                // The polygon simply gets fewer corners, which is why its size is later taken from
                // corners and not from the face record.
                continue;
            }
            // Edge 0 is reported but still used: it passes NamesEdge and yields the second vertex
            // of the first edge.
            if (e == 0)
                zLOG::Report(zERR_WARN, 1000, "D: QBSP: Error: Illegal edgeList index: _0_");
            corners.push_back(verts[file.EdgeCorner(e)]);
        }

        zCPolygon* poly = mesh->AddPoly();
        poly->AllocVerts(int(corners.size()));
        // Swapping y and z mirrors the geometry and so turns the winding round; storing the
        // corners backwards undoes that.
        for (size_t i = 0; i < corners.size(); ++i)
            poly->vertex[i] = corners[corners.size() - 1 - i];

        const size_t plane = file.Record(kLumpPlanes, kPlaneSize, file.FacePlane(face));
        // A nonzero side means the face looks against its plane. Normal and distance must change
        // sign together, or the plane would move to the other side of the origin.
        const float sign = file.FaceSide(face) != 0 ? -1.0f : 1.0f;
        const zVEC3 normal(sign * file.F32(plane), sign * file.F32(plane + 8), sign * file.F32(plane + 4));
        poly->polyPlane.normal = normal;
        // The distance needs the points' scale: with every point 3.4 times larger and the normal's
        // length unchanged, their dot product grows by 3.4 as well.
        poly->polyPlane.distance = sign * file.F32(plane + 12) * kQuakeScale;

        const float ny = std::abs(normal.y), nz = std::abs(normal.z);
        // Absolute values give opposite directions the same material. y is tested first, so a
        // normal of (0, 0.7, 0.7) takes mats[1]; one with both y and z below 0.5 takes mats[2].
        poly->SetMaterial(ny >= 0.5f ? mats[1] : nz >= 0.5f ? mats[0] : mats[2]);
    }
    const float average = file.modelNumFaces > 0 ? float(totalEdges) / float(file.modelNumFaces) : 0.0f;
    zLOG::Info("D: QBSP: Verts per Poly. Max: " + zTEXT(maxEdges) + ", Avg: " + zTEXT(average));
}

} // namespace

// ----------------------------------------------------------------------------
//  zCFile3DS::LoadQuakeBSP
// ----------------------------------------------------------------------------

void zCFile3DS::LoadQuakeBSP(const zTEXT& fileName, zCMesh* mesh, zCWorld* world)
{
    zLOG::Info("D: QBSP: Loading QuakeBSP: \"" + fileName + "\"");
    if (!mesh)
        return;
    if (!zconfig.GetDirPath(zDIR_MESHES).empty())
        zconfig.ChangeDir(zDIR_MESHES);

    // Outlives the block below, which closes the disk file as soon as its bytes are in memory;
    // everything afterwards reads from this copy.
    zCQuakeFile file;
    {
        std::unique_ptr<zFILE> disk = zResourceMakeFile(fileName);
        if (disk->Open(false) != 0) {
            QuakeError("could not open \"" + fileName + "\"");
            return;
        }
        const bool ok = file.Read(*disk);
        disk->Close();
        if (!ok) {
            QuakeError("\"" + fileName + "\" is damaged; the mesh stays empty");
            return;
        }
    }

    const size_t numVerts = file.Count(kLumpVertices, kVertexSize);
    mesh->GrowVertArray(int(numVerts));
    std::vector<zCMeshVertex*> verts(numVerts);
    for (size_t i = 0; i < numVerts; ++i) {
        const size_t at = file.Record(kLumpVertices, kVertexSize, i);
        // All vertices of the lump are added, used by a face or not, so that position i in verts
        // stays the file's index i.
        verts[i] = mesh->AddVertex(ToEngine(file.F32(at), file.F32(at + 4), file.F32(at + 8)));
    }

    if (world) {
        zLOG::Info("D: QBSP: Reading light entities ..");
        const int numLights = ReadLightEntities(file, world);
        zLOG::Info("D: QBSP: numLights: " + zTEXT(numLights));
    }

    zCMaterial* const mats[3] = {
        MakeMaterial(".BSPMAT1", 200, 200, 200),
        MakeMaterial(".BSPMAT2", 128, 42, 42),
        MakeMaterial(".BSPMAT3", 150, 150, 170),
    };
    // Must come before the releases at the end, since it is here that polygons take hold of the
    // materials.
    ReadFaces(file, mesh, verts, mats);

    mesh->ComputeBBox3D();
    mesh->SetMeshName(zResourceWithoutDir(fileName));
    zLOG::Info("D: QBSP: ... Finished. Verts: " + zTEXT(mesh->numVert) + " Polys: " + zTEXT(mesh->numPoly)
               + " Mat: " + zTEXT(zCMaterial::GetNumMaterials()) + " Tex: " + zTEXT(zCTexture::GetNumTextures()));
    // Only the polygons hold them now; one that no face took goes at once.
    for (zCMaterial* mat : mats)
        mat->Release();
}
