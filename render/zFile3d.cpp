// ============================================================================
//  zFile3d.cpp - 3D Studio import
//
//  The whole file is read into memory and walked chunk by chunk. Every read
//  is bounded by the chunk it belongs to: a length past its parent is cut at
//  the parent's end, a count past its chunk is cut at the chunk's end, a
//  string without terminator ends at the chunk's end. Each of these is
//  reported once per chunk; the walk always resumes at start + length, so it
//  ends whatever the file holds.
//
//  Vertices are welded exactly as zCMesh::AddVertexSmart would (the first
//  mesh vertex closer than 0.01 on every axis), found through a hash of unit
//  cells instead of a linear search.
// ============================================================================
#include "zFile3d.h"

#include "z3d.h"
#include "zMeshWeld.h"
#include "zDisk.h"
#include "zDisk_File.h"
#include "zError.h"
#include "zMaterial.h"
#include "zObjectFactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Each value picks what RunChunk does with a chunk, so support for another chunk id usually needs
// only a table row. A handler gets a cursor over that chunk's data alone and may leave bytes
// unread, because ReadChunks finds the next chunk from the length in the header and not from the
// cursor.
enum z3DSAction {
    zACT_SKIP,
    zACT_DESCEND,
    zACT_IGNORE_BYTES,          // read `bytes` bytes and ignore them
    zACT_RGB_BYTE,
    zACT_OBJECT,
    zACT_VERTICES,
    zACT_FACES,
    zACT_FACE_MATERIAL,
    zACT_MAPPINGS,
    zACT_SMOOTHINGS,
    zACT_MAT_NAME,
    zACT_COLOR_SCRATCH,         // colour target = scratch colour, then descend
    zACT_COLOR_DIFFUSE,         // colour target = current material, then descend
    zACT_TEXTURE_MAP,           // descend; a map file name in it sets the texture
    zACT_BUMP_MAP,              // descend; a map file name in it is ignored
    zACT_MAP_FILENAME,
    zACT_TRACK_NAME,
    zACT_KEY_TRACK,             // `bytes` = size of one key's data
};

// Ties a chunk id to its handling; name is used in the short-read report.
struct z3DSChunkRow {
    uint16_t    id;
    const char* name;
    z3DSAction  action;
    // Read only by zACT_IGNORE_BYTES, as the whole size, and by zACT_KEY_TRACK, as the data size
    // of one key; the other actions leave it 0.
    int         bytes;
};

// Searched in this order by id.
const z3DSChunkRow s_chunkTable[] = {
    { z3DS_RGB_FLOAT,         "RGB float",               zACT_IGNORE_BYTES, 12 },
    { z3DS_RGB_BYTE,          "RGB byte",                zACT_RGB_BYTE,      0 },
    { z3DS_RGB_INTERN,        "RGB intern",              zACT_SKIP,          0 },
    { 0xC23D,                 "Project",                 zACT_DESCEND,       0 },
    { z3DS_MATERIAL_LIBRARY,  "Material Library",        zACT_DESCEND,       0 },
    { z3DS_MAIN,              "Main",                    zACT_DESCEND,       0 },
    { z3DS_VERSION,           "3DS Version",             zACT_IGNORE_BYTES,  4 },
    { z3DS_OBJECT_MESH,       "Object Mesh",             zACT_DESCEND,       0 },
    { z3DS_MESH_VERSION,      "Mesh Version",            zACT_IGNORE_BYTES,  4 },
    { z3DS_MASTER_SCALE,      "Master Scale",            zACT_SKIP,          0 },
    { z3DS_BACKGROUND_COLOR,  "Background color",        zACT_DESCEND,       0 },
    { z3DS_AMBIENT_COLOR,     "Ambient color",           zACT_DESCEND,       0 },
    { z3DS_OBJECT_BLOCK,      "Object Block",            zACT_OBJECT,        0 },
    { z3DS_TRI_MESH,          "Tri-Mesh",                zACT_DESCEND,       0 },
    { z3DS_VERTEX_LIST,       "Vertex list",             zACT_VERTICES,      0 },
    { z3DS_FACE_LIST,         "Face list",               zACT_FACES,         0 },
    { z3DS_FACE_MATERIAL,     "Face material",           zACT_FACE_MATERIAL, 0 },
    { z3DS_MAPPINGS_LIST,     "Mappings list",           zACT_MAPPINGS,      0 },
    { z3DS_MAPPING_ICON,      "Mapping Icon",            zACT_SKIP,          0 },
    { z3DS_SMOOTHINGS,        "Smoothings",              zACT_SMOOTHINGS,    0 },
    { z3DS_MATRIX,            "Matrix",                  zACT_IGNORE_BYTES, 48 },
    { z3DS_LIGHT,             "Light",                   zACT_SKIP,          0 },
    { z3DS_SPOTLIGHT,         "Spotlight",               zACT_IGNORE_BYTES, 20 },
    { z3DS_CAMERA,            "Camera",                  zACT_SKIP,          0 },
    { z3DS_HIERARCHY,         "Hierarchy",               zACT_SKIP,          0 },
    { z3DS_VIEWPORT_INFO,     "Viewport info",           zACT_SKIP,          0 },
    { z3DS_MATERIAL,          "Material",                zACT_DESCEND,       0 },
    { z3DS_MAT_NAME,          "Material name",           zACT_MAT_NAME,      0 },
    { z3DS_MAT_AMBIENT,       "Ambient color",           zACT_COLOR_SCRATCH, 0 },
    { z3DS_MAT_DIFFUSE,       "Diffuse color",           zACT_COLOR_DIFFUSE, 0 },
    { z3DS_MAT_SPECULAR,      "Specular color",          zACT_COLOR_SCRATCH, 0 },
    { z3DS_MAT_SHININESS,     "Shininess",               zACT_SKIP,          0 },
    { z3DS_MAT_SHINY2_PERC,   "Shiny2 Perc",             zACT_SKIP,          0 },
    { z3DS_MAT_TRANSPARENCY,  "Transparency",            zACT_SKIP,          0 },
    { z3DS_MAT_SHADING,       "Shading",                 zACT_SKIP,          0 },
    { z3DS_MAT_TEXTURE_MAP,   "Texture map",             zACT_TEXTURE_MAP,   0 },
    { z3DS_MAT_MAP_FILENAME,  "Map filename",            zACT_MAP_FILENAME,  0 },
    { z3DS_MAT_MAP_TILING,    "Map tiling",              zACT_SKIP,          0 },
    { z3DS_MAT_MAP_TEXBLUR,   "Map textureblur",         zACT_SKIP,          0 },
    { z3DS_MAT_BUMP_MAP,      "Bump map",                zACT_BUMP_MAP,      0 },
    { z3DS_KEYFRAMER,         "Keyframer data",          zACT_SKIP,          0 },
    { z3DS_KF_AMBIENT_KEY,    "Ambient key",             zACT_DESCEND,       0 },
    { z3DS_KF_TRACK_INFO,     "Track info",              zACT_DESCEND,       0 },
    { z3DS_KF_FRAMES,         "Frames",                  zACT_IGNORE_BYTES,  8 },
    { z3DS_KF_TRACK_OBJ_NAME, "Track Obj. Name",         zACT_TRACK_NAME,    0 },
    { z3DS_KF_PIVOT_POINT,    "Pivot point",             zACT_IGNORE_BYTES, 12 },
    { z3DS_KF_POSITION_KEYS,  "Position keys",           zACT_KEY_TRACK,    12 },
    { z3DS_KF_ROTATION_KEYS,  "Rotation keys",           zACT_KEY_TRACK,    16 },
    { z3DS_KF_SCALE_KEYS,     "Scale keys",              zACT_KEY_TRACK,    12 },
    { z3DS_KF_OBJECT_NUMBER,  "Object number",           zACT_IGNORE_BYTES,  2 },
    { z3DS_KF_CAMERA_TRACK,   "Camera track",            zACT_DESCEND,       0 },
    { z3DS_KF_CAMERA_TARGET,  "Camera target track",     zACT_DESCEND,       0 },
    { z3DS_KF_POINTLIGHT,     "Pointlight track",        zACT_DESCEND,       0 },
    { z3DS_KF_POINTLIGHT_TGT, "Pointlight target track", zACT_DESCEND,       0 },
    { z3DS_KF_SPOTLIGHT,      "Spotlight track",         zACT_DESCEND,       0 },
    { z3DS_KF_FOV_TRACK,      "FOV track",               zACT_DESCEND,       0 },
    { z3DS_KF_ROLL_TRACK,     "Roll track",              zACT_DESCEND,       0 },
};
// Adding or removing a row fails the build until this count is changed with it.
static_assert(std::size(s_chunkTable) == 57);

// A linear search: if two rows shared an id, the first would win. An id not in the table gives -1,
// and the caller passes over the whole chunk without a report.
int Find3dsChunk(uint16_t id)
{
    for (size_t i = 0; i < std::size(s_chunkTable); i++)
        if (s_chunkTable[i].id == id)
            return int(i);
    return -1;
}

// Nesting deeper than this is not a mesh any tool writes; it is cut so that a
// crafted file cannot exhaust the stack.
constexpr int zMAX_CHUNK_DEPTH = 64;

// A bounded little-endian reader over one chunk's data.
struct z3DSCursor {
    // Start of the whole file's buffer, not of the chunk: pos and end are offsets from the file
    // start, so a nested ReadChunks can take all three as they are.
    const uint8_t*  data;
    size_t          pos;
    size_t          end;
    // Set by the first read that does not fit and never cleared by the cursor; ReadChunks looks at
    // it once after the handler, which gives one report per chunk however many reads failed.
    bool            shortRead = false;

    // The comparison comes first because the offsets are unsigned: with pos past end, the
    // subtraction would wrap to a huge size.
    size_t          Left() const { return end > pos ? end - pos : 0; }
    bool            Has(size_t n) { if (Left() >= n) return true; shortRead = true; return false; }
    // A failed read returns 0 and moves pos to the end, so the following reads of one byte or more
    // fail too instead of picking up a misplaced remainder. With one byte left, that byte is given
    // up.
    uint16_t        U16() { if (!Has(2)) { pos = end; return 0; } uint16_t v = uint16_t(data[pos] | (data[pos + 1] << 8)); pos += 2; return v; }
    uint32_t        U32() { if (!Has(4)) { pos = end; return 0; } uint32_t v; std::memcpy(&v, data + pos, 4); pos += 4; return v; }
    // Copied with memcpy because values in the file need not be aligned; the bytes are taken in
    // the machine's own order, which has to be little-endian as in the file.
    float           F32() { if (!Has(4)) { pos = end; return 0.0f; } float v; std::memcpy(&v, data + pos, 4); pos += 4; return v; }
    void            Skip(size_t n) { if (!Has(n)) { pos = end; return; } pos += n; }
    // Returns the text without its zero byte and leaves pos just behind that byte. Without a zero
    // byte the text is all that was left, pos equals end, and shortRead stays unset: terminated is
    // the only sign of it.
    zTEXT           String(bool& terminated)
    {
        const size_t start = pos;
        while (pos < end && data[pos] != 0)
            pos++;
        zTEXT text(reinterpret_cast<const char*>(data + start), pos - start);
        terminated = pos < end;
        if (terminated)
            pos++;
        return text;
    }
};

// One vertex as the file lists it, before welding. The mapping is kept here and not in the mesh
// vertex, because file vertices at one position may carry different u and v.
struct z3DSVertex {
    zVEC3   position;
    float   u = 0.0f, v = 0.0f;
    bool    finite = true;
};

// The indices count into the vertex list of the same object and are checked only in
// Flush3dsObject. Copying a face does not add a reference, so code that overwrites or discards
// faces must release the material itself.
struct z3DSFace {
    uint16_t    a, b, c;
    zCMaterial* material = nullptr;                             // one reference held
};

// The state of one import.
class z3DSImport {
public:
    explicit z3DSImport(zCMesh* mesh) : mesh(mesh), weld(mesh) {}
    // Drops what is still pending without adding it to the mesh, so Flush3dsObject has to run
    // before the import goes out of scope, or the last object is lost.
    ~z3DSImport()
    {
        ClearPending();
        // Materials made here were held for the import only: from now on
        // the polygons that use them hold them.
        for (zCMaterial* mat : madeMaterials)
            mat->Release();
    }

    void    ReadChunks(const uint8_t* data, size_t pos, size_t end, int depth);
    void    Flush3dsObject();

private:
    void    RunChunk(const z3DSChunkRow& row, z3DSCursor& in, int depth);
    void    ReadVertices(z3DSCursor& in);
    void    ReadFaces(z3DSCursor& in, int depth);
    void    FaceMatReader(z3DSCursor& in);
    void    MapListReader(z3DSCursor& in);
    void    ReadMaterialName(z3DSCursor& in);
    void    ReadMapFilename(z3DSCursor& in);
    zTEXT   ReadString(z3DSCursor& in, const char* what);
    void    ClearPending();

    zCMesh*                     mesh;
    // Lives as long as the import, so vertices are welded across objects too and not only within
    // one.
    zCMeshWeld                  weld;
    // Vertices and faces belong to the object being read; Flush3dsObject moves them into the mesh
    // and empties both.
    std::vector<z3DSVertex>     vertices;
    std::vector<z3DSFace>       faces;
    // Set by a material name chunk and null before the first one; the colour and map chunks that
    // follow apply to it.
    zCMaterial*                 material = nullptr;             // current material
    // Takes the colours that are read but not wanted, so the RGB handler can write without a test.
    zTRGBA                      scratchColor;
    // Where the next RGB byte chunk writes. It keeps its value after the chunk that set it has
    // ended.
    zTRGBA*                     colorTarget = &scratchColor;
    // Counters and not flags, so that leaving a nested chunk of the same kind does not end the
    // outer one.
    int                         mapDepth = 0;                   // inside a "Texture map"
    int                         bumpDepth = 0;                  // inside a "Bump map"
    // Holds only materials created by this import, each with one reference to give back; those
    // found by name are not listed.
    std::vector<zCMaterial*>    madeMaterials;
};

// Walks the sibling chunks between pos and end. It recurses through RunChunk and ReadFaces, each
// time with the child range limited to the parent's, so a wrong length cannot lead outside the
// buffer.
void z3DSImport::ReadChunks(const uint8_t* data, size_t pos, size_t end, int depth)
{
    // Depth grows by 2 per level, hence the doubled limit: 128 is still read, 130 is cut.
    if (depth > zMAX_CHUNK_DEPTH * 2) {
        zLOG::Report(2, 1000, "D: zFile3DS(Read3dsChunks): zFILE CORRUPT, chunks nested too deep, cut");
        return;
    }
    while (pos < end) {
        const size_t start = pos;
        if (end - pos < z3DS_CHUNK_HEADER_SIZE)
            return;                                             // no header to read: this level ends
        const uint16_t id = uint16_t(data[pos] | (data[pos + 1] << 8));
        uint32_t length;
        std::memcpy(&length, data + pos + 2, 4);
        // A zero length would leave pos where it is and loop forever, so this level ends, here
        // without a report.
        if (length == 0)
            return;
        // The length counts the header as well; a smaller one would put the chunk's end before its
        // data.
        if (length < z3DS_CHUNK_HEADER_SIZE) {
            zLOG::Report(2, 1000, zTEXT("D: zFile3DS(Read3dsChunks): zFILE CORRUPT, chunk shorter than its header, id: ") + zTEXT(int(id)));
            return;
        }
        size_t chunkEnd = start + length;
        // Compared with the room left and not with start + length, since that sum could wrap where
        // size_t has 32 bits. For example, a chunk at 100 with length 50 in a parent ending at 120
        // is cut to end at 120.
        if (length > end - start) {
            zLOG::Report(2, 1000, zTEXT("D: zFile3DS(Read3dsChunks): zFILE CORRUPT, chunk reaches past its parent, cut, id: ") + zTEXT(int(id)));
            chunkEnd = end;
        }
        const int row = Find3dsChunk(id);
        // Rows marked zACT_SKIP are passed over here just like unknown ids, so their contents are
        // not checked at all.
        if (row >= 0 && s_chunkTable[row].action != zACT_SKIP) {
            z3DSCursor in{data, start + z3DS_CHUNK_HEADER_SIZE, chunkEnd};
            RunChunk(s_chunkTable[row], in, depth);
            // Covers only this chunk's own reads: nested chunks run on cursors of their own and
            // report for themselves.
            if (in.shortRead)
                zLOG::Report(2, 1000, zTEXT("D: zFile3DS(Read3dsChunks): zFILE CORRUPT, data past the end of chunk '") + s_chunkTable[row].name + "', cut");
        }
        // Independent of how far the handler read, which is why handlers need not consume their
        // chunk. The end is always past start, so the loop advances.
        pos = chunkEnd;
    }
}

// Runs the handler for one chunk. State that nested chunks depend on, such as the colour target or
// the map counters, must be set before descending, because the children are read inside that call.
void z3DSImport::RunChunk(const z3DSChunkRow& row, z3DSCursor& in, int depth)
{
    // Starts at the cursor's present position, so anything a handler has read first is not taken
    // for a chunk header.
    auto descend = [&] { ReadChunks(in.data, in.pos, in.end, depth + 2); };
    switch (row.action) {
    case zACT_SKIP:
        break;
    case zACT_DESCEND:
        descend();
        break;
    case zACT_IGNORE_BYTES:
        in.Skip(size_t(row.bytes));
        break;
    case zACT_RGB_BYTE:
        if (in.Has(3)) {
            colorTarget->r = in.data[in.pos];
            colorTarget->g = in.data[in.pos + 1];
            colorTarget->b = in.data[in.pos + 2];
        }
        break;
    case zACT_OBJECT:
        // The pending lists hold one object only, so the previous one must go into the mesh before
        // this object's chunks overwrite them. The last object has no successor and is flushed by
        // Load3DS.
        Flush3dsObject();
        // Read only to move past it: the nested chunks begin right after its zero byte.
        ReadString(in, "object name");
        ReadChunks(in.data, in.pos, in.end, depth + 2);
        break;
    case zACT_VERTICES:
        ReadVertices(in);
        break;
    case zACT_FACES:
        ReadFaces(in, depth);
        break;
    case zACT_FACE_MATERIAL:
        FaceMatReader(in);
        break;
    case zACT_MAPPINGS:
        MapListReader(in);
        break;
    case zACT_SMOOTHINGS:
        in.pos = in.end;                                        // 4-byte groups, ignored
        break;
    case zACT_MAT_NAME:
        ReadMaterialName(in);
        break;
    case zACT_COLOR_SCRATCH:
        colorTarget = &scratchColor;
        descend();
        break;
    case zACT_COLOR_DIFFUSE:
        // A diffuse colour before any material name goes to the scratch colour, as there is no
        // material to receive it.
        colorTarget = material ? &material->color : &scratchColor;
        descend();
        break;
    case zACT_TEXTURE_MAP:
        mapDepth++;
        descend();
        mapDepth--;
        break;
    case zACT_BUMP_MAP:
        bumpDepth++;
        descend();
        bumpDepth--;
        break;
    case zACT_MAP_FILENAME:
        ReadMapFilename(in);
        break;
    case zACT_TRACK_NAME:
        ReadString(in, "track name");
        in.Skip(6);
        break;
    // Nothing is kept from a track; stepping through it only checks that it fits its chunk.
    // Position keys take 6 + 12 bytes each, so a track with 3 keys needs 14 + 3 * 18 = 68 bytes.
    case zACT_KEY_TRACK: {
        in.Skip(10);
        const int keys = in.U16();
        in.Skip(2);
        // Stopping at the first short read spares up to 65535 useless rounds when the count is
        // wrong.
        for (int i = 0; i < keys && !in.shortRead; i++)
            in.Skip(6 + size_t(row.bytes));
        break;
    }
    }
}

zTEXT z3DSImport::ReadString(z3DSCursor& in, const char* what)
{
    bool terminated = false;
    zTEXT text = in.String(terminated);
    if (!terminated)
        zLOG::Report(2, 1000, zTEXT("D: zFile3DS(Read3dsChunks): zFILE CORRUPT, ") + what + " without terminator, cut at the chunk end");
    return text;
}

// Replaces the pending vertices and sets their mapping back to 0, so a mappings list counts only
// if it comes after the vertex list.
void z3DSImport::ReadVertices(z3DSCursor& in)
{
    size_t count = in.U16();
    // Twelve bytes per vertex: with 30 bytes left and a count of 5, two vertices are read and the
    // last 6 bytes stay unread. A 16-bit count cannot overflow the product.
    if (count * 12 > in.Left()) {
        zLOG::Report(2, 1000, "D: zFile3DS(VertexReader): zFILE CORRUPT, vertex count past the chunk end, cut");
        count = in.Left() / 12;
    }
    vertices.assign(count, z3DSVertex());
    bool reported = false;
    for (z3DSVertex& v : vertices) {
        // Separate initialisers run from left to right, which keeps the file order; as arguments
        // of one call the three reads could run in any order.
        const float x = in.F32(), y = in.F32(), z = in.F32();
        v.position = zVEC3(x, z, y);                            // the file's z is our y
        v.finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
        if (!v.finite) {
            // The broken vertex keeps its place in the list, since removing it would shift the
            // indices of all later ones. Its finite flag makes Flush3dsObject drop the faces that
            // use it.
            v.position = zVEC3(0.0f, 0.0f, 0.0f);
            if (!reported)
                zLOG::Report(2, 1000, "D: zFile3DS(VertexReader): zFILE CORRUPT, vertex not a finite number, its faces dropped");
            reported = true;
        }
    }
}

// Reads the face array, then the chunks that follow it inside the same chunk. Face material lists
// index into this array, so it must be complete before ReadChunks is called.
void z3DSImport::ReadFaces(z3DSCursor& in, int depth)
{
    // The assign below overwrites the material pointers without releasing them, so a second face
    // list in one object would otherwise leak references.
    for (z3DSFace& f : faces)
        if (f.material)
            f.material->Release();
    size_t count = in.U16();
    // Eight bytes per face: three indices and the flags, 2 bytes each.
    if (count * 8 > in.Left()) {
        zLOG::Report(2, 1000, "D: zFile3DS(FaceReader): zFILE CORRUPT, face count past the chunk end, cut");
        count = in.Left() / 8;
    }
    faces.assign(count, z3DSFace());
    for (z3DSFace& f : faces) {
        f.a = in.U16();
        f.b = in.U16();
        f.c = in.U16();
        in.U16();                                               // edge flags
    }
    ReadChunks(in.data, in.pos, in.end, depth + 2);
}

// Gives the faces named by the index list one material. The material is looked up at this moment,
// so it must already exist when the face list is read.
void z3DSImport::FaceMatReader(z3DSCursor& in)
{
    zTEXT name = ReadString(in, "material name");
    // ReadMaterialName changes its names to upper case as well, so names that differ only in case
    // match.
    name.ToUpper();
    zCMaterial* mat = zCMaterial::SearchName(name);
    if (!mat)
        zLOG::Fatal("D: File3d.FaceMatReader: ! noper !");
    size_t count = in.U16();
    if (count * 2 > in.Left()) {
        zLOG::Report(2, 1000, "D: zFile3DS(FaceMatReader): zFILE CORRUPT, face count past the chunk end, cut");
        count = in.Left() / 2;
    }
    for (size_t i = 0; i < count; i++) {
        const int index = in.U16();
        if (index >= int(faces.size())) {
            zLOG::Report(2, 1000, zTEXT("D: zFile3DS(FaceMatReader): zFILE CORRUPT, material '") + name
                                      + "' is assigned to non-existant poly, index: " + zTEXT(index));
            continue;
        }
        // Without a material the loop still goes through the indices, so bad ones are reported,
        // but the faces keep what they had.
        if (!mat)
            continue;
        // The new reference comes before the release: if the face already has this material,
        // releasing first could destroy it while it is being assigned.
        mat->AddRef();
        if (faces[size_t(index)].material)
            faces[size_t(index)].material->Release();
        faces[size_t(index)].material = mat;
    }
}

// Entry i belongs to vertex i. The count is cut first to the vertices present, then to the bytes
// present; vertices beyond it keep 0, 0.
void z3DSImport::MapListReader(z3DSCursor& in)
{
    size_t count = in.U16();
    if (count > vertices.size()) {
        zLOG::Report(2, 1000, "D: zFile3DS(MapListReader): zFILE CORRUPT, texture-coords assign to non-existant vertex");
        count = vertices.size();
    }
    if (count * 8 > in.Left()) {
        zLOG::Report(2, 1000, "D: zFile3DS(MapListReader): zFILE CORRUPT, mapping count past the chunk end, cut");
        count = in.Left() / 8;
    }
    for (size_t i = 0; i < count; i++) {
        const float u = in.F32(), v = in.F32();
        vertices[i].u = std::isfinite(u) ? u : 0.0f;
        // Turns the v axis round, so 0.25 in the file becomes 0.75; a value that is not finite
        // becomes 0 and is not turned.
        vertices[i].v = std::isfinite(v) ? 1.0f - v : 0.0f;
    }
}

// Makes the named material current, creating it if the search finds none. The reference from
// creation is kept in madeMaterials until the import ends.
void z3DSImport::ReadMaterialName(z3DSCursor& in)
{
    zTEXT name = ReadString(in, "material name");
    name.ToUpper();
    material = zCMaterial::SearchName(name);
    if (material)
        return;                                                 // the shared one is changed by what follows
    material = new zCMaterial;
    material->name = name;
    madeMaterials.push_back(material);
    // The target may still point at the previous material's colour; a colour read before this
    // material's own diffuse chunk would then change the wrong one.
    if (colorTarget != &scratchColor)
        colorTarget = &scratchColor;
}

void z3DSImport::ReadMapFilename(z3DSCursor& in)
{
    // Read before the test below, so a missing terminator is reported even for a name that is then
    // ignored.
    zTEXT name = ReadString(in, "map file name");
    // Only the colour map is the material's texture: a bump map's file
    // name must not replace it.
    if (!material || mapDepth == 0 || bumpDepth > 0)
        return;
    material->SetTextureByName(name);
}

// Gives back the faces' references before clearing, because the faces do not release them when
// destroyed.
void z3DSImport::ClearPending()
{
    for (z3DSFace& f : faces)
        if (f.material)
            f.material->Release();
    faces.clear();
    vertices.clear();
}

// Moves the pending object into the mesh: vertices first, through the weld, then the faces with
// their indices translated to mesh vertices. Both lists are empty afterwards, so another call does
// nothing.
void z3DSImport::Flush3dsObject()
{
    // An object with vertices but no faces adds nothing to the mesh, not even its vertices.
    if (faces.empty()) {
        ClearPending();
        return;
    }
    // The full count is an upper bound, since welding may map several file vertices to one mesh
    // vertex.
    mesh->GrowVertArray(int(vertices.size()));
    // Starts as null pointers, and vertices that are not finite stay null; the face loop relies on
    // this.
    std::vector<zCMeshVertex*> mapped(vertices.size());
    for (size_t i = 0; i < vertices.size(); i++)
        if (vertices[i].finite)
            mapped[i] = weld.AddVertexSmart(vertices[i].position);
    mesh->GrowPolyArray(int(faces.size()));
    int dropped = 0;
    for (z3DSFace& f : faces) {
        const size_t n = vertices.size();
        // The range tests must come first, as they protect the accesses to mapped. With 8 vertices
        // the valid indices are 0 to 7, so a face using 8 is dropped.
        if (f.a >= n || f.b >= n || f.c >= n || !mapped[f.a] || !mapped[f.b] || !mapped[f.c]) {
            dropped++;
            continue;
        }
        zCPolygon* poly = mesh->AddPoly(mapped[f.a], mapped[f.b], mapped[f.c]);
        // The mapping is set per polygon corner from the file vertex. Two file vertices welded
        // into one mesh vertex therefore keep their own texture coordinates.
        poly->SetMapping(zVEC2(vertices[f.a].u, vertices[f.a].v), zVEC2(vertices[f.b].u, vertices[f.b].v),
                         zVEC2(vertices[f.c].u, vertices[f.c].v));
        if (!f.material) {
            zLOG::Fatal("D: zFile3d(): Mesh has polys without material !");
            continue;
        }
        poly->SetMaterial(f.material);
    }
    if (dropped > 0)
        zLOG::Report(2, 1000, zTEXT("D: zFile3DS(Flush3dsObject): zFILE CORRUPT, faces with a vertex index past the vertex list or a broken vertex dropped: ") + zTEXT(dropped));
    ClearPending();
}

} // namespace

// Adds the file's polygons to the given mesh, then computes what depends on them and names the
// mesh. A null mesh ends the call before the file is touched.
void zCFile3DS::Load3DS(const zTEXT& fileName, zCMesh* mesh)
{
    zLOG::Info(zTEXT("D: Loading 3DS-File: \"") + fileName + "\" ... ");
    if (!mesh)
        return;
    {
        // The block ends the import before the mesh is finished, so its material references are
        // released by then.
        z3DSImport import(mesh);
        std::unique_ptr<zFILE> file(zfactory ? zfactory->CreateZFile(fileName) : new zFILE_FILE(fileName));
        if (file && file->Exists() && file->Open(false) == 0) {
            // A negative size counts as an empty file, as it would become huge when converted to
            // size_t.
            const long size = std::max(file->Size(), 0L);
            std::vector<uint8_t> data(static_cast<size_t>(size));
            // May be less than size; only the bytes really read are walked, so the zero-filled
            // rest of the buffer is not taken for chunks.
            const long got = size > 0 ? file->Read(data.data(), size) : 0;
            file->Close();
            import.ReadChunks(data.data(), 0, size_t(std::max(got, 0L)), 0);
        } else {
            zLOG::Fatal(zTEXT("D: zFile3d(::Load3dsFile): Can't open ") + fileName);
        }
        import.Flush3dsObject();
    }
    // These steps need the complete geometry, so they come after the last flush.
    mesh->ComputeBBox3D();
    mesh->ComputeVertexNormals(2);
    mesh->PrelightDefault(nullptr);

    // The name part, "." and the extension: no directory.
    zTEXT name = fileName;
    // Tests i before lowering it, so the unsigned index stops cleanly at 0 and an empty name skips
    // the loop. Going backwards finds the last separator first: MESHES\ROOM.3DS becomes ROOM.3DS.
    for (size_t i = name.size(); i-- > 0;)
        if (name[i] == '\\' || name[i] == '/') {
            name = name.substr(i + 1);
            break;
        }
    mesh->SetMeshName(name);
}
