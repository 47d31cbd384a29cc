// ============================================================================
//  zMeshSoftSkin.cpp - weight stream, node boxes, cache form, deformation
// ============================================================================
#include "zMeshSoftSkin.h"

#include "zCamera.h"
#include "zError.h"
#include "zFileBin.h"
#include "zMaterial.h"
#include "zModelProto.h"
#include "zRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace {

// Skins a mesh by placing each vertex with the transforms of the nodes it hangs on. The weight
// stream is a byte array that holds, for each vertex in mesh order, a count and then that many
// 20-byte entries. The Add and Get calls share one cursor, while the const checks walk with
// offsets of their own. BuildNodeIndexList has to run before BuildNodeOBBList, whose boxes follow
// the order of that list. For a draw, DeformVertices writes the vertex positions first, and
// RenderCamSpace then takes them as camera space, projects them and passes the polygons on.
enum : uint16_t {
    zSS_CHUNK_START = 0xE100,
    zSS_CHUNK_END   = 0xE110,
};

const float kFarDistance   = 500.0f;                            // beyond: the dominant node only
// Applied to the finished box: a half size of 10 becomes 8.
const float kBoxShrink     = 0.8f;
const float kDummyExtent   = 0.0001f;
const int   kCamLightRange = 7000;

inline float ClampScreen(float value, float largest)
{
    // The negated test also catches NaN, which fails every comparison and so becomes 0. With a
    // largest value of 799, -3 gives 0 and 900 gives 799.
    if (!(value >= 0.0f))
        return 0.0f;
    return value > largest ? largest : value;
}

} // namespace

zCMeshSoftSkin::zCMeshSoftSkin()
{
    visualKind = zVISUAL_KIND_SOFTSKIN;
}

zCMeshSoftSkin::~zCMeshSoftSkin()
{
    // The list holds plain pointers that this object owns, so they have to be deleted by hand.
    DeleteNodeOBBList();
}

// ----------------------------------------------------------------------------
//  The weight stream
// ----------------------------------------------------------------------------
void zCMeshSoftSkin::AllocVertWeightStream(int numVerts, int numEntries)
{
    // One word for each vertex's count and five for each entry: 3 vertices with 4 entries need 3 +
    // 20 = 23 words, or 92 bytes. Negative arguments count as 0, and the 64-bit sum cannot
    // overflow.
    const long long words = std::max(0LL, (long long)numVerts) + 5LL * std::max(0LL, (long long)numEntries);
    vertWeightStream.assign(size_t(words) * 4, 0);
    cursor    = 0;
    // The buffer's size is only room to write in; streamEnd marks how far it is filled, and the
    // readers stop there.
    streamEnd = 0;
}

void zCMeshSoftSkin::AddNumWeightEntry(int count)
{
    // A count that no longer fits is dropped without a message, so the sizes given to
    // AllocVertWeightStream must cover all that is added.
    if (cursor + 4 > vertWeightStream.size())
        return;
    const int32_t value = count;
    std::memcpy(vertWeightStream.data() + cursor, &value, 4);
    cursor += 4;
    // The maximum keeps the filled length when the cursor was set back and earlier bytes are
    // written again.
    streamEnd = std::max(streamEnd, cursor);
}

void zCMeshSoftSkin::AddWeightEntry(const zTWeightEntry& entry)
{
    if (cursor + zENTRY_SIZE > vertWeightStream.size())
        return;
    uint8_t* p = vertWeightStream.data() + cursor;
    // Copying field by field fixes the layout, whatever padding the struct has: node at 0, weight
    // at 4, position at 8 to 19. DeformVertices and NodeIndicesBelow read the bytes at these
    // offsets.
    std::memcpy(p, &entry.nodeIndex, 4);
    std::memcpy(p + 4, &entry.weight, 4);
    std::memcpy(p + 8, &entry.vertPosOS.x, 4);
    std::memcpy(p + 12, &entry.vertPosOS.y, 4);
    std::memcpy(p + 16, &entry.vertPosOS.z, 4);
    cursor += zENTRY_SIZE;
    streamEnd = std::max(streamEnd, cursor);
}

int zCMeshSoftSkin::GetNumWeightEntries()
{
    // At the end of the stream the count is 0, so the callers' entry loops simply do not run.
    if (cursor + 4 > streamEnd)
        return 0;
    int32_t value;
    std::memcpy(&value, vertWeightStream.data() + cursor, 4);
    cursor += 4;
    return value;
}

zTWeightEntry zCMeshSoftSkin::GetWeightEntry()
{
    zTWeightEntry entry;
    // A cut-off entry returns a default one and leaves the cursor where it is.
    if (cursor + zENTRY_SIZE > streamEnd)
        return entry;
    const uint8_t* p = vertWeightStream.data() + cursor;
    std::memcpy(&entry.nodeIndex, p, 4);
    std::memcpy(&entry.weight, p + 4, 4);
    std::memcpy(&entry.vertPosOS.x, p + 8, 4);
    std::memcpy(&entry.vertPosOS.y, p + 12, 4);
    std::memcpy(&entry.vertPosOS.z, p + 16, 4);
    cursor += zENTRY_SIZE;
    return entry;
}

void zCMeshSoftSkin::SkipWeightEntries(int count)
{
    // The jump stops at streamEnd, so a count that is too large cannot carry the cursor past the
    // data.
    if (count > 0)
        cursor = std::min(streamEnd, cursor + size_t(count) * zENTRY_SIZE);
}

int zCMeshSoftSkin::GetVertWeightStreamSize() const
{
    size_t at = 0;
    long long size = 0;
    for (int v = 0; v < numVert && at + 4 <= streamEnd; ++v) {
        int32_t count;
        std::memcpy(&count, vertWeightStream.data() + at, 4);
        // A negative count is stepped over as four bytes. Two vertices with 2 and 1 entries give
        // 44 + 24 = 68 bytes.
        const long long bytes = 4 + 20LL * std::max(0, count);
        size += bytes;
        at = size_t(std::min<long long>((long long)streamEnd, (long long)at + bytes));
    }
    return int(std::min<long long>(size, (long long)streamEnd));
}

bool zCMeshSoftSkin::WeightStreamMatchesMesh() const
{
    size_t at = 0;
    for (int v = 0; v < numVert; ++v) {
        if (at + 4 > streamEnd)
            return false;
        int32_t count;
        std::memcpy(&count, vertWeightStream.data() + at, 4);
        // The count is compared with the bytes left in 64 bits, since 20 times a large count would
        // overflow an int.
        if (count < 0 || (long long)(streamEnd - at - 4) < 20LL * count)
            return false;
        at += 4 + size_t(count) * zENTRY_SIZE;
    }
    // Bytes left over are refused as well: the stream has to end exactly behind the last vertex,
    // and a mesh without vertices needs an empty one.
    return at == streamEnd;
}

// ----------------------------------------------------------------------------
//  Nodes and boxes
// ----------------------------------------------------------------------------
void zCMeshSoftSkin::BuildNodeIndexList()
{
    nodeIndexList.numInArray = 0;
    std::unordered_set<int> listed;
    // The walk uses the shared cursor, so it rewinds first and leaves the cursor behind the last
    // vertex read.
    ResetVertWeightIterator();
    for (int v = 0; v < numVert; ++v) {
        const int count = GetNumWeightEntries();
        for (int e = 0; e < count; ++e) {
            const int node = GetWeightEntry().nodeIndex;
            // Nodes are listed in the order of their first appearance: entries for 5, 2 and then
            // 2, 7 give the list 5, 2, 7.
            if (listed.insert(node).second)
                nodeIndexList.Append(node);
        }
    }
}

void zCMeshSoftSkin::DeleteNodeOBBList()
{
    for (int i = 0; i < nodeOBBList.numInArray; ++i)
        delete nodeOBBList[i];
    // With the count at 0 a second call finds nothing, so no box is deleted twice.
    nodeOBBList.numInArray = 0;
}

void zCMeshSoftSkin::BuildNodeOBBList()
{
    DeleteNodeOBBList();

    // The dominant node of each vertex, and each vertex's polygons in polygon order.
    std::vector<int> firstNode(size_t(std::max(numVert, 0)), INT32_MIN);
    ResetVertWeightIterator();
    for (int v = 0; v < numVert; ++v) {
        const int count = GetNumWeightEntries();
        if (count > 0) {
            // The first entry is taken as the dominant one without comparing weights, so whoever
            // fills the stream must put the strongest node first.
            firstNode[size_t(v)] = GetWeightEntry().nodeIndex;
            // Moves the cursor over the remaining entries to the next vertex's count.
            SkipWeightEntries(count - 1);
        }
    }
    std::unordered_map<const zCMeshVertex*, int> vertIndex;
    vertIndex.reserve(size_t(std::max(numVert, 0)));
    for (int v = 0; v < numVert; ++v)
        vertIndex.emplace(vertList[v], v);
    std::vector<std::vector<int>> vertPolys(firstNode.size());
    for (int p = 0; p < numPoly; ++p) {
        zCPolygon* poly = polyList[p];
        for (int c = 0; c < poly->polyNumVert; ++c) {
            auto found = vertIndex.find(poly->vertex[c]);
            // A polygon corner that is not in the vertex list is left out.
            if (found == vertIndex.end())
                continue;
            std::vector<int>& list = vertPolys[size_t(found->second)];
            // Polygons are visited in rising order, so looking at the last element is enough to
            // keep one from being listed twice for a vertex.
            if (list.empty() || list.back() != p)
                list.push_back(p);
        }
    }

    // Holds for each polygon the list position of the node that last collected it, so nothing has
    // to be cleared between nodes; -1 matches no position. A polygon touching two vertices of one
    // node goes in once, yet the next node can collect it again.
    std::vector<int> collectedAt(size_t(std::max(numPoly, 0)), -1);
    std::vector<zCPolygon*> collected;
    for (int i = 0; i < nodeIndexList.numInArray; ++i) {
        const int node = nodeIndexList[i];
        collected.clear();
        for (int v = 0; v < numVert; ++v) {
            if (firstNode[size_t(v)] != node)
                continue;
            for (int p : vertPolys[size_t(v)])
                if (collectedAt[size_t(p)] != i) {
                    collectedAt[size_t(p)] = i;
                    collected.push_back(polyList[p]);
                }
        }
        zOBB3D* box = new zOBB3D;
        // This happens to a node that is the first entry of no vertex, or only of vertices without
        // polygons. It still gets a tiny box, because the boxes and the node list share their
        // indices.
        if (collected.empty()) {
            zLOG::Report(zERR_WARN, zMDL_REPORT_ID, "D: MSH_SS: node without obb: " + zTEXT(i));
            box->center = zVEC3(0, 0, 0);
            box->axis[0] = zVEC3(1, 0, 0);
            box->axis[1] = zVEC3(0, 1, 0);
            box->axis[2] = zVEC3(0, 0, 1);
            box->extent = zVEC3(kDummyExtent, kDummyExtent, kDummyExtent);
        } else {
            box->BuildOBBTree(int(collected.size()), collected.data(), 1);
            box->extent *= kBoxShrink;
        }
        nodeOBBList.Append(box);
    }
}

bool zCMeshSoftSkin::NodeIndicesBelow(int numNodes) const
{
    // The list and the stream are stored separately in the cache and need not agree, so both are
    // checked. With 30 nodes the valid indices are 0 to 29.
    for (int i = 0; i < nodeIndexList.numInArray; ++i)
        if (nodeIndexList[i] < 0 || nodeIndexList[i] >= numNodes)
            return false;
    size_t at = 0;
    for (int v = 0; v < numVert && at + 4 <= streamEnd; ++v) {
        int32_t count;
        std::memcpy(&count, vertWeightStream.data() + at, 4);
        at += 4;
        // The second condition stops at an entry that is cut off, so nothing is read past
        // streamEnd.
        for (int e = 0; e < count && at + zENTRY_SIZE <= streamEnd; ++e, at += zENTRY_SIZE) {
            int32_t node;
            std::memcpy(&node, vertWeightStream.data() + at, 4);
            if (node < 0 || node >= numNodes)
                return false;
        }
    }
    return true;
}

// ----------------------------------------------------------------------------
//  The cache form
// ----------------------------------------------------------------------------
void zCMeshSoftSkin::Save(zCFileBin& file)
{
    file.BinStartChunk(zSS_CHUNK_START);
    file.BinWriteDWord(GetFileVersion());
    SaveMSHChunks(file);                                        // the 0xB060 chunk stays open for what follows
    // The size comes from the counts of the mesh's vertices, not from the buffer, so unused room
    // is not written.
    const int size = GetVertWeightStreamSize();
    file.BinWriteDWord(uint32_t(size));
    if (size > 0)
        file.BinWrite(vertWeightStream.data(), size);
    // This one count serves the node list and the boxes alike, so both must have the same length
    // when Save is called. It has 16 bits and holds at most 65535.
    file.BinWriteWord(uint16_t(nodeIndexList.numInArray));
    for (int i = 0; i < nodeIndexList.numInArray; ++i)
        file.BinWriteInt(nodeIndexList[i]);
    for (int i = 0; i < nodeOBBList.numInArray; ++i)
        nodeOBBList[i]->SaveBIN(file);
    // Load reports success only when it meets this id.
    file.BinStartChunk(zSS_CHUNK_END);
    zLOG::Report(zERR_INFO, zMDL_REPORT_ID, "D: MDL: Saving SoftSkin, polys: " + zTEXT(numPoly) + ", verts: " +
                                                zTEXT(numVert) + ", mem: " + zTEXT(size));
}

int zCMeshSoftSkin::Load(zCFileBin& file)
{
    const long size = file.BinSize();
    while (file.BinHasMoreChunks()) {
        uint16_t id = 0;
        file.BinReadChunk(id);
        const long start = file.BinPos();
        // On a return of 0 the parts read so far stay in the object.
        if (file.BinReadFailed() || file.nextChunk > size || file.nextChunk < start)
            return 0;                                           // a header cut off, or a length past the end
        if (id == zSS_CHUNK_END)
            return 1;
        if (id != zSS_CHUNK_START) {
            // Chunks with other ids are skipped.
            file.BinSeek(file.nextChunk);
            continue;
        }
        // The version has to match exactly; a cache with another one is refused before its mesh is
        // read.
        if (file.nextChunk - start < 4 || file.BinReadDWord() != GetFileVersion())
            return 0;
        if (!LoadMSH(file))
            return 0;
        // The mesh reader stopped behind the header of its end chunk, whose
        // length covers the stream, the node list and the boxes.
        const long end = file.nextChunk;
        // Counts the bytes still unread in the chunk; each size from the file is checked against
        // it before it is used.
        long left = end - file.BinPos();
        if (left < 4)
            return 0;
        const uint32_t streamSize = file.BinReadDWord();
        left -= 4;
        if (streamSize > uint32_t(left))
            return 0;
        vertWeightStream.assign(streamSize, 0);
        if (streamSize > 0 && file.BinRead(vertWeightStream.data(), long(streamSize)) != long(streamSize))
            return 0;
        cursor    = 0;
        streamEnd = streamSize;
        left -= long(streamSize);
        // Checked before anything walks the stream: its counts must fit the vertices that LoadMSH
        // has just read.
        if (!WeightStreamMatchesMesh() || left < 2)
            return 0;
        const int numNodes = file.BinReadWord();
        left -= 2;
        // Each node costs 4 bytes for its index and BINARY_SIZE for its box, so a count that is
        // too large is refused before either list is touched.
        if (long(numNodes) * (4 + zOBB3D::BINARY_SIZE) > left)
            return 0;
        nodeIndexList.numInArray = 0;
        for (int i = 0; i < numNodes; ++i)
            nodeIndexList.Append(file.BinReadInt());
        DeleteNodeOBBList();
        for (int i = 0; i < numNodes; ++i) {
            zOBB3D* box = new zOBB3D;
            box->LoadBIN(file);
            nodeOBBList.Append(box);
        }
        if (file.BinReadFailed())
            return 0;
        file.nextChunk = file.BinPos();                         // the next header follows at once
    }
    return 0;                                                   // no end marker
}

// ----------------------------------------------------------------------------
//  Drawing
// ----------------------------------------------------------------------------
void zCMeshSoftSkin::DeformVertices(const zMAT4* nodeTrafos, int numNodes, float camDistance)
{
    // Four lanes at once: a node's transform is kept as its four columns, so
    // that M * p is c0 * x + c1 * y + c2 * z + c3, every lane summed in the
    // order of the row-by-row sums (the same products and roundings). The
    // stream is walked in place: one check a vertex that its entries are all
    // there, then the entries as they stand.
    typedef float zTLanes __attribute__((vector_size(16)));
    struct zTColumns {
        zTLanes     c[4];
    };
    static_assert(zENTRY_SIZE == 20);
    // The buffer outlives the call, so its memory is used again; each thread has its own, so
    // threads do not overwrite each other's columns.
    static thread_local std::vector<zTColumns> columns;
    columns.resize(size_t(std::max(numNodes, 0)));
    for (int n = 0; n < numNodes; ++n) {
        const zMAT4& m = nodeTrafos[n];
        // The three upper rows are turned into columns, with the translation in column 3. The
        // fourth lane is 0 and is not used when the position is stored.
        for (int k = 0; k < 4; ++k)
            columns[size_t(n)].c[k] = zTLanes{ m.v[0][k], m.v[1][k], m.v[2][k], 0.0f };
    }
    const zTColumns* const cols = columns.data();
    const unsigned numCols = unsigned(std::max(numNodes, 0));
    // An entry: node index, weight, the position in the node's space.
    auto place = [cols, numCols](const uint8_t* entry) {
        int32_t node;
        float p[3];
        std::memcpy(&node, entry, 4);
        std::memcpy(p, entry + 8, 12);
        // As unsigned, -1 becomes 4294967295, so one comparison catches negative indices and those
        // that are too large.
        if (unsigned(node) >= numCols)
            return zTLanes{ p[0], p[1], p[2], 0.0f };           // a node the model lacks: left in place
        const zTColumns& m = cols[node];
        return m.c[0] * p[0] + m.c[1] * p[1] + m.c[2] * p[2] + m.c[3];
    };
    auto weighted = [&place](const uint8_t* entry) {
        float weight;
        std::memcpy(&weight, entry + 4, 4);
        // Weights are used as stored and not brought to a sum of 1. Weights 0.75 and 0.25 on
        // placed x values 10 and 14 give 7.5 + 3.5 = 11.
        return weight * place(entry);
    };
    // The argument's type carries the choice, so the compiler builds one loop for each case and no
    // vertex has to test the distance.
    auto deform = [&](auto far) {
        const uint8_t* at = vertWeightStream.data();
        const uint8_t* const end = at + streamEnd;
        zCMeshVertex* const* const verts = vertList;
        for (int v = 0; v < numVert && end - at >= 4; ++v) {
            int32_t count;
            std::memcpy(&count, at, 4);
            at += 4;
            // A vertex without entries keeps the position it had.
            if (count <= 0)
                continue;
            // When entries are cut off, the place of the next count is unknown, so this vertex and
            // those after it keep their old positions.
            if (end - at < long(count) * zENTRY_SIZE)
                break;
            zTLanes sum;
            if constexpr (far()) {
                // The first entry is taken at full strength, its weight ignored, and the others
                // are stepped over.
                sum = place(at);
                at += size_t(count) * zENTRY_SIZE;
            } else {
                sum = weighted(at);
                at += zENTRY_SIZE;
                for (int k = 1; k < count; ++k, at += zENTRY_SIZE)
                    sum += weighted(at);
            }
            verts[v]->position = zVEC3(sum[0], sum[1], sum[2]);
        }
    };
    // A distance of exactly 500 still blends all entries.
    if (camDistance > kFarDistance)
        deform(std::true_type());
    else
        deform(std::false_type());
}

int zCMeshSoftSkin::RenderCamSpace(int clipFlags)
{
    // The new number makes the marks of earlier passes stale, so each vertex is projected again in
    // this call.
    ++masterFrameCtr;
    const zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam || !zrenderer)
        return 1;
    zTRnd_DrawStats& stats = zrenderer->drawStats;
    for (int p = 0; p < numPoly; ++p) {
        zCPolygon* poly = polyList[p];
        if (poly->material)
            poly->material->ApplyTexAniMapping(poly);
        // Without clip flags the polygon is taken whole; ResetClipVertList is still needed,
        // because the code below reads only the clipped list.
        if (clipFlags > 0) {
            if (!poly->ClipToFrustum(clipFlags))
                continue;
        } else
            poly->ResetClipVertList();
        if (poly->numClipVert < 3)
            continue;
        for (int i = 0; i < poly->numClipVert; ++i) {
            zCMeshVertex* vert = poly->clipVert[i];
            // Polygons share vertices; one already marked in this call keeps its results.
            if (vert->transformed == masterFrameCtr)
                continue;
            // No camera transform is applied: the node transforms given to DeformVertices must
            // already lead into camera space.
            vert->vertCamSpace = vert->position;
            const float w = 1.0f / vert->vertCamSpace.z;
            vert->vertCamSpaceZInv = w;
            // With a centre of 400 and a scale of 400, x = 1 at z = 2 lands at 400 + 400 * 1 * 0.5
            // = 600.
            vert->vertScrX = ClampScreen(cam->vpCenterX + cam->projScale * vert->vertCamSpace.x * w, cam->vpRight);
            // The term is subtracted because screen y grows downwards while camera y grows
            // upwards.
            vert->vertScrY = ClampScreen(cam->vpCenterY - cam->projScale * vert->vertCamSpace.y * w, cam->vpBottom);
            vert->transformed = masterFrameCtr;
            stats.numVertTransformed++;
        }
        const zCMeshVertex* a = poly->clipVert[0];
        const zCMeshVertex* b = poly->clipVert[1];
        const zCMeshVertex* c = poly->clipVert[2];
        // The sign of this cross product gives the winding of the first three corners on the
        // screen. (10,10), (10,0), (0,0) gives 100 and is drawn; the reverse order gives -100 and
        // is skipped.
        const float facing = (a->vertScrX - b->vertScrX) * (c->vertScrY - b->vertScrY) -
                             (a->vertScrY - b->vertScrY) * (c->vertScrX - b->vertScrX);
        // Written as a negation so that polygons without area and NaN results are skipped too.
        if (!(facing > 0.0f))
            continue;
        // In camera space the viewer stands at the origin, hence the zero vector.
        poly->ApplyCamLight(zVEC3(0, 0, 0), kCamLightRange);
        zrenderer->DrawPoly(poly);
        stats.numPolysDrawn++;
        // A polygon of n corners counts as n - 2 triangles, so 5 corners add 3.
        stats.numTrisDrawn += poly->numClipVert - 2;
    }
    return 1;
}
