// ============================================================================
//  z3d_MSH.cpp - the mesh's binary cache (.MSH)
//
//  Chunks, in the order they are written:
//      0xB000  version 5, the source's 16-byte stamp, its name and a line feed
//      0xB010  bounding box (24 bytes) and the root of the box tree (60 bytes)
//      0xB020  materials: an embedded BINARY archive (only when one is used)
//      0xB025  lightmaps (only when a polygon has one)
//      0xB030  vertex positions           0xB040  corner features (24 bytes)
//      0xB050  polygons (23-byte head + 6 bytes per corner)
//      0xB060  end, empty
//
//  Reading takes every chunk into memory first and decodes it there with
//  checked counts and indices: a damaged cache is reported and refused, never
//  read past its chunk, and the caller falls back to the source.
// ============================================================================
#include "z3d.h"

#include "zArchiver.h"
#include "zBuffer.h"
#include "zConfig.h"
#include "zError.h"
#include "zFileBin.h"
#include "zMaterial.h"
#include "zRenderer.h"
#include "zResourceFile.h"
#include "zTexture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Stores a mesh as a stream of binary chunks and rebuilds it from one. Saving collects the
// distinct materials and lightmaps, then writes positions, corner features and polygons, the
// polygons naming the rest by index. Loading runs through zCMshLoader, which holds the decoded
// materials, lightmaps and features until the polygon chunk ties them together, so that chunk has
// to follow the ones it refers to. A refused stream, damaged or out of date, leaves the mesh
// without geometry. Writer and reader mirror each other field by field, so a layout change must be
// made in both.
enum : uint16_t {
    zMSH_CHUNK_HEADER    = 0xB000,
    zMSH_CHUNK_BBOX3D    = 0xB010,
    zMSH_CHUNK_MATLIST   = 0xB020,
    zMSH_CHUNK_LIGHTMAPS = 0xB025,
    zMSH_CHUNK_VERTLIST  = 0xB030,
    zMSH_CHUNK_FEATLIST  = 0xB040,
    zMSH_CHUNK_POLYLIST  = 0xB050,
    zMSH_CHUNK_END       = 0xB060,
};

// 4 + 4 + 4 + 12 bytes. The reader uses these sizes to bound counts, so they must match what
// SaveMSH writes.
const int kFeatureSize  = 24;                                   // u, v, static light, normal
// Material and lightmap index 2 + 2, plane distance 4, normal 12, flag word 2, corner count 1.
const int kPolyHeadSize = 23;
const int kCornerSize   = 6;                                    // u16 vertex, u32 feature

// The modification time of a mesh source below DIR_MESHES; false when missing.
bool FindSourceStamp(const zTEXT& meshName, zTIMESTAMP& stamp)
{
    // Leaves the configured directory at DIR_MESHES, so a caller that goes on to open files
    // elsewhere has to change it again.
    zconfig.ChangeDir(zDIR_MESHES);
    const zTEXT file = zResourceWithoutDir(meshName);
    std::unique_ptr<zFILE> search = zResourceMakeFile(zSTR_EMPTY);
    if (search->SearchFile(file) != 0)
        return false;
    zTFILEINFO info;
    // SearchFile only locates the file; a second file object on the found path supplies its times.
    // Both calls report success as 0.
    if (zResourceMakeFile(search->GetPath())->GetFileInfo(info) != 0)
        return false;
    stamp = info.modified;
    return true;
}

// Removes whole texture repetitions: u and v each move by the integer part
// (toward zero) of the middle of their range, so the image stays the same.
void RecentreMapping(zCPolygon* poly)
{
    // Without corners there is no feature[0] to start the ranges from.
    if (poly->polyNumVert == 0)
        return;
    float minU = poly->feature[0]->texu, maxU = minU;
    float minV = poly->feature[0]->texv, maxV = minV;
    for (int i = 1; i < poly->polyNumVert; ++i) {
        minU = std::min(minU, poly->feature[i]->texu);
        maxU = std::max(maxU, poly->feature[i]->texu);
        minV = std::min(minV, poly->feature[i]->texv);
        maxV = std::max(maxV, poly->feature[i]->texv);
    }
    // For u from 3.2 to 4.6 the middle is 3.9, so the shift is -3 and the range becomes 0.2 to
    // 1.6. For -2.5 to -1.1 the middle is -1.8, the shift +1 and the result -1.5 to -0.1. A middle
    // between -1 and 1 moves nothing.
    const float shiftU = -std::trunc((minU + maxU) * 0.5f);
    const float shiftV = -std::trunc((minV + maxV) * 0.5f);
    for (int i = 0; i < poly->polyNumVert; ++i) {
        poly->feature[i]->texu += shiftU;
        poly->feature[i]->texv += shiftV;
    }
}

// The distinct materials or lightmaps of a mesh's polygons, in the order the
// polygons first use them (null not entered), and each one's position.
template <typename T>
struct zTMshList {
    std::vector<T*>                         items;
    std::unordered_map<const T*, int>       index;
    // Null gives -1, which the file uses for "none". An item that was not collected makes at()
    // throw, so ask only for items of the mesh the list was built from.
    int     IndexOf(const T* item) const { return item ? index.at(item) : -1; }
};

// The member pointer picks the polygon field to gather, so one function serves materials and
// lightmaps. Polygons using A, B, A, null, C give the items A, B, C at positions 0, 1, 2.
template <typename T>
zTMshList<T> CollectDistinct(const zCMesh* mesh, T* zCPolygon::*slot)
{
    zTMshList<T> list;
    for (int i = 0; i < mesh->numPoly; ++i) {
        T* item = mesh->polyList[i]->*slot;
        // The position is the list's size before the push. emplace reports true just for an item's
        // first appearance, so repeats keep their first position.
        if (item && list.index.emplace(item, static_cast<int>(list.items.size())).second)
            list.items.push_back(item);
    }
    return list;
}

// Minimum corner before maximum, then the oriented box as its own binary block: the order in which
// ReadBoxes takes them back.
void WriteBoxes(zCFileBin& file, zCMesh* mesh)
{
    const zAABB3D& box = mesh->bbox3D;
    for (float f : { box.mins.x, box.mins.y, box.mins.z, box.maxs.x, box.maxs.y, box.maxs.z })
        file.BinWriteFloat(f);
    uint8_t obb[zOBB3D::BINARY_SIZE];
    mesh->obbox3D.GetBinary(obb);
    file.BinWrite(obb, sizeof obb);
}

// The archive is written straight into the open chunk: a count, then a name and an object per
// material. The name goes ahead of its object so the reader can look for an existing material
// before it creates a new one.
void WriteMaterials(zCFileBin& file, const std::vector<zCMaterial*>& mats)
{
    zCArchiver arc;
    arc.OpenWriteFile(file.file, zARC_MODE_BINARY, 0);
    arc.WriteInt("", static_cast<int>(mats.size()));
    for (zCMaterial* mat : mats) {
        arc.WriteString("", mat->name);
        arc.WriteObject("", mat);
    }
    arc.Close();
}

// Each lightmap: its origin and two axes as the texture keeps them (36
// bytes), then the renderer's portable form of its texels.
void WriteLightmaps(zCFileBin& file, const std::vector<zCTexture*>& lightmaps)
{
    file.BinWriteDWord(static_cast<uint32_t>(lightmaps.size()));
    for (zCTexture* lm : lightmaps) {
        for (const zVEC3* v : { &lm->lmOrigin, &lm->lmAxisS, &lm->lmAxisT }) {
            file.BinWriteFloat(v->x);
            file.BinWriteFloat(v->y);
            file.BinWriteFloat(v->z);
        }
        lm->SavePortableBinary(*file.file);
    }
}

// ----------------------------------------------------------------------------
//  Reading from memory
// ----------------------------------------------------------------------------

// A chunk's bytes with a cursor that never passes their end.
class zCMshChunkReader {
public:
    explicit zCMshChunkReader(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

    // pos never exceeds the size, so the subtraction cannot wrap; adding a huge count to pos
    // could.
    bool    Has(uint64_t count) const { return count <= data.size() - pos; }
    size_t  Left() const { return data.size() - pos; }
    bool    Read(void* out, size_t count)
    {
        if (!Has(count))
            return false;
        std::memcpy(out, data.data() + pos, count);
        pos += count;
        return true;
    }
    // Copies raw bytes, so T must be a plain type whose memory layout equals the one in the file.
    template <typename T> bool Get(T& out) { return Read(&out, sizeof out); }   // little-endian host
    bool    GetVec3(zVEC3& v) { return Get(v.x) && Get(v.y) && Get(v.z); }
    // Takes the text up to the line feed and steps over the line feed without storing it. With
    // none left in the chunk it fails and the cursor stays where it was.
    bool    GetLine(zTEXT& line)
    {
        const auto* begin = data.data() + pos;
        const auto* end = static_cast<const uint8_t*>(std::memchr(begin, '\n', Left()));
        if (!end)
            return false;
        line.assign(reinterpret_cast<const char*>(begin), end - begin);
        pos += (end - begin) + 1;
        return true;
    }
    uint8_t* Data() { return data.data(); }
    size_t  Size() const { return data.size(); }

private:
    std::vector<uint8_t> data;
    size_t  pos = 0;
};

// One material of the B020 list and whether this load holds a reference.
struct zTMshMaterial {
    zCMaterial* mat;
    // True for a material created from the archive, false for one found by name, which must not be
    // released here.
    bool        owned;
};

// State of a single load. The vectors keep the file's order because polygon records address them
// by position, and the destructor gives back the loader's own references on success and failure
// alike.
class zCMshLoader {
public:
    zCMshLoader(zCMesh* mesh) : mesh(mesh) {}
    ~zCMshLoader()
    {
        for (const zTMshMaterial& m : mats)
            if (m.owned)
                m.mat->Release();
        for (zCTexture* lm : lightmaps)                         // the polygons hold theirs
            if (lm)
                lm->Release();
    }
    bool    Load(zCFileBin& file);

private:
    bool    Fail(const zTEXT& what);
    bool    ReadHeader(zCMshChunkReader& in, bool& useCache);
    bool    ReadBoxes(zCMshChunkReader& in);
    bool    ReadMaterials(zCMshChunkReader& in);
    bool    ReadLightmaps(zCFileBin& file);
    bool    ReadVertices(zCMshChunkReader& in);
    bool    ReadFeatures(zCMshChunkReader& in);
    bool    ReadPolygons(zCMshChunkReader& in);
    bool    ReadCount(zCMshChunkReader& in, uint64_t recordSize, uint32_t& count);

    zCMesh* mesh;
    std::vector<zTMshMaterial> mats;
    std::vector<zCMeshFeature> feats;
    std::vector<zCTexture*> lightmaps;                          // one reference each while loading
    // Tells Load whether the stored boxes arrived or the bounding box has to be computed.
    bool    boxesRead = false;
};

// Returns false in every case, so a reader can report and leave in one statement.
bool zCMshLoader::Fail(const zTEXT& what)
{
    zLOG::Report(zERR_WARN, 1000, "D: z3d(zCMesh::LoadMSH): damaged mesh cache, " + what);
    return false;
}

// The product is formed in 64 bits: a count of 0xFFFFFFFF times 24 does not wrap to a small number
// but fails the check. Callers can therefore size arrays by the count, which the chunk's length
// limits.
bool zCMshLoader::ReadCount(zCMshChunkReader& in, uint64_t recordSize, uint32_t& count)
{
    return in.Get(count) && in.Has(count * recordSize);
}

// Has two outcomes to tell apart: false means the chunk is damaged, while true with useCache
// cleared means it is readable but of another version or older than its source. Load stops in both
// cases, but just the first is reported as damage.
bool zCMshLoader::ReadHeader(zCMshChunkReader& in, bool& useCache)
{
    uint16_t version = 0;
    uint8_t stampBytes[zTIMESTAMP::zSIZE_IN_FILE];
    zTEXT name;
    if (!in.Get(version) || !in.Read(stampBytes, sizeof stampBytes) || !in.GetLine(name))
        return Fail("header chunk");
    // Set before the version and time checks, so a refused cache still leaves its name on the
    // mesh.
    mesh->SetMeshName(name);
    if (version != zCMesh::GetMeshFileVersion()) {
        zLOG::Report(zERR_WARN, 1000, "D: z3d(zCMesh::LoadMSH): wrong mesh-file version, engine: "
                                      + zTEXT(zCMesh::GetMeshFileVersion()) + ", file: " + zTEXT(int(version)));
        useCache = false;
        return true;
    }
    if (!name.empty() && zCTexture::s_autoConvertData) {
        zTIMESTAMP source;
        if (!FindSourceStamp(name, source)) {
            // A missing source does not refuse the cache: useCache stays true and the stored mesh
            // is used.
            zLOG::Report(zERR_WARN, 1000, "D: MSH: z3d(zCMesh::LoadMSH): ASC not found: " + name);
        } else {
            zTIMESTAMP stored;
            stored.FromBytes(stampBytes);
            if (!(source == stored || source < stored))
                useCache = false;                               // the source is newer: rebuild
        }
    }
    return true;
}

bool zCMshLoader::ReadBoxes(zCMshChunkReader& in)
{
    uint8_t obb[zOBB3D::BINARY_SIZE];
    if (!in.GetVec3(mesh->bbox3D.mins) || !in.GetVec3(mesh->bbox3D.maxs) || !in.Read(obb, sizeof obb))
        return Fail("box chunk");
    mesh->obbox3D.SetByBinary(obb);
    // Set after the whole chunk has decoded, so a partial box is not taken for a complete one.
    boxesRead = true;
    return true;
}

bool zCMshLoader::ReadMaterials(zCMshChunkReader& in)
{
    zCBuffer buffer(in.Data(), static_cast<uint32_t>(in.Size()));
    zCArchiver arc;
    if (!arc.OpenBuffer(&buffer))
        return Fail("material archive");
    const int count = arc.ReadInt("");
    // Every material takes up more than one byte, so a count above the chunk's size cannot be
    // genuine.
    if (count < 0 || static_cast<size_t>(count) > in.Size())
        return Fail("material count");
    for (int i = 0; i < count && !arc.HasReadError(); ++i) {
        zTEXT name = arc.ReadString("");
        // Only a name shares: an unnamed material is read as stored, or it
        // would take the colour of whatever unnamed material exists.
        if (zCMaterial* known = name.empty() ? nullptr : zCMaterial::SearchName(name)) {
            // The existing material is used, but its stored copy still sits in the archive.
            // Opening and closing its chunk skips it; otherwise the next ReadString would start
            // inside this object.
            zTEXT chunkName;
            uint16_t version = 0;
            if (!arc.ReadChunkStart(chunkName, version))
                return Fail("material archive");
            arc.ReadChunkEnd();
            mats.push_back({ known, false });
            continue;
        }
        zCObject* read = arc.ReadObject("", nullptr);
        if (!read)
            return Fail("material " + name);
        if (read->GetClassDef() != zCMaterial::classDef) {
            read->Release();
            return Fail("material " + name);
        }
        // Made by the class registry (one reference) and counted once more by
        // the reader: this load keeps a single one, the polygons add theirs.
        if (read->GetRefCtr() > 1)
            read->Release();
        mats.push_back({ static_cast<zCMaterial*>(read), true });
    }
    if (arc.HasReadError())
        return Fail("material archive");
    return true;
}

// Read straight from the file: the texels' portable form is the renderer's own
// and its length is known only to the texture that reads it. Every lightmap
// must end inside the chunk.
bool zCMshLoader::ReadLightmaps(zCFileBin& file)
{
    const long end = file.nextChunk;
    uint32_t count = 0;
    const bool gotCount = file.file->Read(&count, 4) == 4;
    // Measured after the count has been read, so it covers the lightmap records alone. Each needs
    // at least 36 bytes for origin and axes: a count of 3 requires 108 bytes to be left.
    const long left = end - file.BinPos();                      // negative when the chunk is shorter than its count
    if (!gotCount || left < 0 || uint64_t(count) * 36 > uint64_t(left))
        return Fail("lightmap count beyond its chunk");
    if (count > 0 && !zrenderer)
        zLOG::Warn("D: z3d(zCMesh::LoadMSH): no renderer, the mesh's lightmaps are left out");
    // Sized in full even without a renderer, so polygon indices still pass their range check and
    // simply meet null entries.
    lightmaps.assign(count, nullptr);
    for (uint32_t i = 0; i < count && zrenderer; ++i) {
        float v[9];
        if (file.file->Read(v, sizeof v) != long(sizeof v))
            return Fail("lightmap " + zTEXT(int(i)));
        zCTexture* lm = zrenderer->CreateTexture();
        if (!lm)
            return Fail("lightmap " + zTEXT(int(i)) + ": the renderer made no texture");
        // Entered in the list before the texels are read, so the destructor releases it if a later
        // step fails.
        lightmaps[i] = lm;
        lm->name = "lm" + zTEXT(int(i));
        lm->lmOrigin = zVEC3(v[0], v[1], v[2]);
        lm->lmAxisS = zVEC3(v[3], v[4], v[5]);
        lm->lmAxisT = zVEC3(v[6], v[7], v[8]);
        if (!lm->LoadPortableBinary(*file.file))
            return Fail("lightmap " + zTEXT(int(i)) + " refused");
        const long pos = file.BinPos();
        if (pos < 0 || pos > end)
            return Fail("lightmap " + zTEXT(int(i)) + " beyond its chunk");
    }
    mesh->hasLightmaps = 1;
    return true;
}

bool zCMshLoader::ReadVertices(zCMshChunkReader& in)
{
    uint32_t count = 0;
    if (!ReadCount(in, 12, count))
        return Fail("vertex count beyond its chunk");
    // Corners later look vertices up in vertList by their position in the file, so the mesh should
    // hold no vertices before this chunk.
    mesh->GrowVertArray(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i) {
        zVEC3 p;
        in.GetVec3(p);
        mesh->AddVertex(p);
    }
    return true;
}

bool zCMshLoader::ReadFeatures(zCMshChunkReader& in)
{
    uint32_t count = 0;
    if (!ReadCount(in, kFeatureSize, count))
        return Fail("feature count beyond its chunk");
    feats.resize(count);
    for (zCMeshFeature& f : feats) {
        in.Get(f.texu);
        in.Get(f.texv);
        in.Read(&f.lightStat, 4);
        in.GetVec3(f.vertNormal);
        // Not stored in the file. This is a starting value until Load copies the static light over
        // at the end.
        f.lightDyn = zTRGBA{0, 0, 0, 255};
    }
    return true;
}

bool zCMshLoader::ReadPolygons(zCMshChunkReader& in)
{
    uint32_t count = 0;
    // Counts heads alone, the least a polygon can take. The corners vary from record to record and
    // are checked in the loop.
    if (!ReadCount(in, kPolyHeadSize, count))
        return Fail("polygon count beyond its chunk");
    mesh->GrowPolyArray(static_cast<int>(count));
    for (uint32_t p = 0; p < count; ++p) {
        int16_t matIndex = 0, lmIndex = 0;
        zPLANE plane;
        uint16_t flagWord = 0;
        uint8_t corners = 0;
        // Also makes sure that all corners are present, at most 255 * 6 = 1530 bytes, so the Get
        // calls in the corner loop need no check of their own.
        if (!in.Get(matIndex) || !in.Get(lmIndex) || !in.Get(plane.distance) || !in.GetVec3(plane.normal)
            || !in.Get(flagWord) || !in.Get(corners) || !in.Has(uint64_t(corners) * kCornerSize))
            return Fail("polygon record beyond its chunk");
        // -1 stands for no material. Any other value must lie within the list read so far, so a
        // polygon chunk placed ahead of the materials is refused as soon as it names one.
        if (matIndex < -1 || matIndex >= static_cast<int>(mats.size()))
            return Fail("material index " + zTEXT(int(matIndex)));
        if (lmIndex < -1 || lmIndex >= static_cast<int>(lightmaps.size()))
            return Fail("lightmap index " + zTEXT(int(lmIndex)));
        zCPolygon* poly = mesh->AddPoly();
        poly->polyPlane = plane;
        // Only the low byte is kept. The high byte holds the axis flags as saved, and
        // CalcDominantAxis works the axis out again from the plane, which must be set by then.
        poly->flags = static_cast<uint8_t>(flagWord & 0xFF);
        poly->CalcDominantAxis();
        poly->AllocVerts(corners);
        for (int c = 0; c < corners; ++c) {
            uint16_t vert = 0;
            uint32_t feat = 0;
            in.Get(vert);
            in.Get(feat);
            if (vert >= mesh->numVert || feat >= feats.size())
                return Fail("corner index");
            poly->vertex[c] = mesh->vertList[vert];
            *poly->feature[c] = feats[feat];
        }
        // The polygon takes its own reference here, so the material outlives the loader's release.
        if (matIndex >= 0)
            poly->SetMaterial(mats[matIndex].mat);
        if (lmIndex >= 0)
            poly->SetLightmap(lightmaps[lmIndex]);
    }
    return true;
}

// Walks the chunks until the end marker, the end of the file or a header that rules the cache out.
// Chunks other than the lightmaps are copied into memory and dispatched by id; an unknown id is
// skipped.
bool zCMshLoader::Load(zCFileBin& file)
{
    const long size = file.BinSize();
    bool useCache = true;
    while (useCache && file.BinHasMoreChunks()) {
        uint16_t id = 0;
        file.BinReadChunk(id);
        const long start = file.BinPos();
        // Has to precede the buffer's allocation: a next chunk before the start would give a
        // negative length, which turns into an enormous size_t.
        if (file.nextChunk > size || file.nextChunk < start)
            return Fail("chunk beyond the end of the file");
        if (id == zMSH_CHUNK_END)
            break;
        if (id == zMSH_CHUNK_LIGHTMAPS) {
            if (!ReadLightmaps(file))
                return false;
            // Needed because the reader may stop early: without a renderer the records are left
            // unread.
            file.BinSeek(file.nextChunk);
            continue;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(file.nextChunk - start));
        if (file.BinRead(bytes.data(), static_cast<long>(bytes.size())) != static_cast<long>(bytes.size()))
            return Fail("short chunk");
        zCMshChunkReader in(std::move(bytes));
        bool ok = true;
        switch (id) {
        case zMSH_CHUNK_HEADER:    ok = ReadHeader(in, useCache); break;
        case zMSH_CHUNK_BBOX3D:    ok = ReadBoxes(in); break;
        case zMSH_CHUNK_MATLIST:   ok = ReadMaterials(in); break;
        case zMSH_CHUNK_VERTLIST:  ok = ReadVertices(in); break;
        case zMSH_CHUNK_FEATLIST:  ok = ReadFeatures(in); break;
        case zMSH_CHUNK_POLYLIST:  ok = ReadPolygons(in); break;
        default:                   break;
        }
        if (!ok)
            return false;
        file.BinSeek(file.nextChunk);
    }
    // An outdated cache ends here with no damage report, since ReadHeader has already logged or
    // decided the reason.
    if (!useCache)
        return false;
    if (!boxesRead)
        mesh->ComputeBBox3D();
    // Runs last because it needs the polygons' corner features in place.
    mesh->CopyStaticToDynamicLight();
    return true;
}

} // namespace

// ----------------------------------------------------------------------------
//  zCMesh
// ----------------------------------------------------------------------------

bool zCMesh::SaveMSH(zCFileBin& file, zCMesh* mesh)
{
    if (!mesh || !mesh->CheckVertCount())
        return false;

    file.BinStartChunk(zMSH_CHUNK_HEADER);
    file.BinWriteWord(static_cast<uint16_t>(GetMeshFileVersion()));
    zTIMESTAMP stamp;
    zTEXT sourceName;
    // Names starting with '#' are not looked up as files. They, and sources that cannot be found,
    // are stored with an empty name, and ReadHeader then skips the time comparison.
    if (!mesh->meshName.empty() && mesh->meshName[0] != '#') {
        if (FindSourceStamp(mesh->meshName, stamp))
            sourceName = mesh->meshName;
        else
            zLOG::Report(zERR_WARN, 1000, "D: MSH: z3d(zCMesh::SaveMSH): source-file not found: " + mesh->meshName);
    }
    uint8_t stampBytes[zTIMESTAMP::zSIZE_IN_FILE];
    stamp.ToBytes(stampBytes);
    file.BinWrite(stampBytes, sizeof stampBytes);
    file.BinWriteString(sourceName);

    // Changes the mesh in memory, not just the written copy, and must come before the features are
    // written.
    for (int i = 0; i < mesh->numPoly; ++i)
        RecentreMapping(mesh->polyList[i]);

    file.BinStartChunk(zMSH_CHUNK_BBOX3D);
    WriteBoxes(file, mesh);

    const zTMshList<zCMaterial> mats = CollectDistinct(mesh, &zCPolygon::material);
    if (!mats.items.empty()) {
        file.BinStartChunk(zMSH_CHUNK_MATLIST);
        WriteMaterials(file, mats.items);
    }
    const zTMshList<zCTexture> lightmaps = CollectDistinct(mesh, &zCPolygon::lightmap);
    if (!lightmaps.items.empty()) {
        file.BinStartChunk(zMSH_CHUNK_LIGHTMAPS);
        WriteLightmaps(file, lightmaps.items);
    }

    file.BinStartChunk(zMSH_CHUNK_VERTLIST);
    file.BinWriteDWord(static_cast<uint32_t>(mesh->numVert));
    // Maps each vertex pointer to its place in the list, so a corner's index is found without
    // searching all vertices.
    std::unordered_map<const zCMeshVertex*, int> vertIndex;
    for (int i = 0; i < mesh->numVert; ++i) {
        const zVEC3& p = mesh->vertList[i]->position;
        file.BinWriteFloat(p.x);
        file.BinWriteFloat(p.y);
        file.BinWriteFloat(p.z);
        vertIndex.emplace(mesh->vertList[i], i);
    }

    // Each corner gets a feature record of its own, with no sharing. A triangle followed by a quad
    // gives 7 records: 0 to 2 for the triangle, 3 to 6 for the quad.
    uint32_t numFeat = 0;
    for (int i = 0; i < mesh->numPoly; ++i)
        numFeat += mesh->polyList[i]->polyNumVert;
    file.BinStartChunk(zMSH_CHUNK_FEATLIST);
    file.BinWriteDWord(numFeat);
    for (int i = 0; i < mesh->numPoly; ++i) {
        const zCPolygon* poly = mesh->polyList[i];
        for (int c = 0; c < poly->polyNumVert; ++c) {
            const zCMeshFeature& f = *poly->feature[c];
            file.BinWriteFloat(f.texu);
            file.BinWriteFloat(f.texv);
            file.BinWrite(&f.lightStat, 4);
            file.BinWriteFloat(f.vertNormal.x);
            file.BinWriteFloat(f.vertNormal.y);
            file.BinWriteFloat(f.vertNormal.z);
        }
    }

    file.BinStartChunk(zMSH_CHUNK_POLYLIST);
    file.BinWriteDWord(static_cast<uint32_t>(mesh->numPoly));
    // Runs through the polygons and corners in the same order as the feature loop above, which is
    // what makes the numbers match.
    uint32_t feat = 0;
    for (int i = 0; i < mesh->numPoly; ++i) {
        const zCPolygon* poly = mesh->polyList[i];
        // A missing material is -1, stored as 0xFFFF and read back as -1 through the reader's
        // int16_t.
        file.BinWriteWord(static_cast<uint16_t>(mats.IndexOf(poly->material)));
        file.BinWriteWord(static_cast<uint16_t>(lightmaps.IndexOf(poly->lightmap)));
        file.BinWriteFloat(poly->polyPlane.distance);
        file.BinWriteFloat(poly->polyPlane.normal.x);
        file.BinWriteFloat(poly->polyPlane.normal.y);
        file.BinWriteFloat(poly->polyPlane.normal.z);
        file.BinWriteWord(static_cast<uint16_t>(poly->flags | (poly->axisFlags << 8)));
        const uint8_t corners = poly->polyNumVert;
        file.BinWrite(&corners, 1);
        for (int c = 0; c < corners; ++c) {
            auto found = vertIndex.find(poly->vertex[c]);
            file.BinWriteWord(static_cast<uint16_t>(found == vertIndex.end() ? 0 : found->second));
            file.BinWriteDWord(feat++);
        }
    }

    file.BinStartChunk(zMSH_CHUNK_END);
    file.BinEndChunk();
    return !file.BinWriteFailed();
}

bool zCMesh::LoadMSH(zCFileBin& file)
{
    bool ok;
    {
        // The inner scope ends the loader, and with it its references, before the geometry may be
        // deleted.
        zCMshLoader loader(this);
        ok = loader.Load(file);
    }
    // Polygons and vertices added before the failure are dropped, so the caller does not see half
    // a mesh.
    if (!ok)
        DeleteGeometry();
    return ok;
}

// Vertex indices are 16-bit: a larger mesh is reported and nothing is written.
bool zCMesh::CheckVertCount() const
{
    if (numVert <= 65535)
        return true;
    zLOG::Report(zERR_FATAL, 1000, "D: z3d(zCMesh::SaveMSH): too many verts in Mesh...");
    return false;
}

bool zCMesh::SaveMSHFile(const zTEXT& fileName)
{
    zLOG::Report(zERR_INFO, 0, "D: MSH: Saving Mesh: " + fileName);
    if (!CheckVertCount())
        return false;                                           // no file at all, not an empty one
    // Chosen right before the file is created. SaveMSH may move the directory to DIR_MESHES while
    // it looks for the source, but by then the file is open.
    zconfig.ChangeDir(zDIR_COMPILED_MESHES);
    zCFileBin file;
    if (file.BinCreate(fileName) != 0)
        return false;
    const bool ok = SaveMSH(file, this);
    file.BinClose();
    // The failure flag is asked again after closing, so an error that shows up only then counts as
    // well.
    return ok && !file.BinWriteFailed();
}

// False when the file cannot be opened or its content is refused; zCMesh::Load then goes on to the
// source with the same mesh object.
bool zCMesh::LoadMSHFile(const zTEXT& fileName)
{
    zLOG::Report(zERR_INFO, 0, "D: MSH: Loading Mesh: " + fileName);
    zconfig.ChangeDir(zDIR_COMPILED_MESHES);
    zCFileBin file;
    if (!file.BinOpen(fileName))
        return false;
    const bool ok = LoadMSH(file);
    file.BinClose();
    return ok;
}
