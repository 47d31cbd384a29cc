// ============================================================================
//  zBSP_Bin.cpp - the render BSP's binary block and its sectors' names
//
//  Block:  u32 version word, u32 length of what follows, the level mesh's
//          .MSH chunks, then the BSP chunks 0xC000 tree mode, 0xC010 tree
//          polygons, 0xC040 node records (depth first from the root, front
//          subtree first), 0xC050 sectors (outdoor only), 0xC0FF end.
//
//  Polygon references are positions in the mesh's polygon array, which is
//  sorted by address before the mesh is written (the mesh chunks store it in
//  that order), found by binary search; -1 for a polygon not in the mesh.
//
//  Reading never passes the block's stated end: the mesh chunks' headers are
//  walked inside the block before the mesh reader runs, the BSP chunks are
//  read into memory and decoded with checked counts, indices and child
//  flags. Everything is read into new storage and swapped in only when the
//  whole block was read; a refused block leaves the old tree as it was and
//  the file right after the block.
//
//  A tree whose root is a leaf is written as one leaf record (and a leaf
//  count of at least 1); the reader knows it by the counts: no inner node,
//  or one leaf and exactly one leaf record's bytes.
// ============================================================================
#include "zBSP.h"

#include "z3d.h"
#include "zError.h"
#include "zFileBin.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zRenderer.h"

#include <algorithm>
#include <unordered_map>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

const uint8_t kEndMark = 0x42;                                  // 'B'
const int     kBspChunkVersion = 0;
const long    kMshEndChunk = 0xB060;
const int     kLeafRecordSize = 32;                             // box, first polygon, count
// The 18 extra bytes are 1 for the child flags, 16 for the plane's four floats and 1 for the LOD
// flag, so an inner node's record takes 50 bytes.
const int     kNodeRecordSize = kLeafRecordSize + 18;           // + child flags, plane, LOD flag
const int     kSectorRecordMin = 9;                             // empty name's line feed, two counts
const int     kMaxTreeDepth = 4096;                             // deeper trees are refused (queries recurse)

// ----------------------------------------------------------------------------
//  Writing
// ----------------------------------------------------------------------------

// The mesh's polygons by position, made when a save starts. The mesh keeps
// its own order (never one by address), so the same tree saves the same bytes.
std::unordered_map<const zCPolygon*, int32_t> s_meshIndex;

// Position of a polygon in the mesh's polygon array; -1 when absent.
int32_t MeshIndexOf(const zCMesh*, const zCPolygon* poly)
{
    // The lookup uses the map SaveBIN fills just before writing, so an answer holds for the mesh
    // now being saved and its current polygon order.
    const auto at = s_meshIndex.find(poly);
    return at != s_meshIndex.end() ? at->second : -1;
}

void WriteBox(zCFileBin& file, const zAABB3D& box)
{
    uint8_t bytes[24];
    box.GetBinary(bytes);
    file.BinWrite(bytes, sizeof bytes);
}

// Writes a node and its subtree by recursion. Records carry no index or size of their own: the
// parent's flags tell the reader what follows, so the field order and the front-before-back order
// here must match ReadRecord exactly.
void SaveRecord(zCFileBin& file, const zCBspTree& tree, const zCBspTreeNodeBase* node)
{
    WriteBox(file, node->bbox3D);
    // The range is stored as an offset into the tree's polygon list. An empty node stores 0
    // instead, so its polyList pointer is not used in the subtraction.
    file.BinWriteDWord(node->numPolys > 0 ? uint32_t(node->polyList - tree.treePolyList) : 0);
    file.BinWriteDWord(uint32_t(node->numPolys));
    if (node->IsLeaf())
        return;
    const zCBspTreeNode* inner = static_cast<const zCBspTreeNode*>(node);
    // The flags say which children exist and which of them are leaves. The reader needs the leaf
    // bit before it reaches the child, because it picks the array the child comes from by it.
    uint8_t flags = 0;
    if (inner->front)
        flags |= zBSP_CHILD_FRONT | (inner->front->IsLeaf() ? zBSP_CHILD_FRONT_IS_LEAF : 0);
    if (inner->back)
        flags |= zBSP_CHILD_BACK | (inner->back->IsLeaf() ? zBSP_CHILD_BACK_IS_LEAF : 0);
    file.BinWrite(&flags, 1);
    file.BinWriteFloat(inner->plane.distance);
    file.BinWriteFloat(inner->plane.normal.x);
    file.BinWriteFloat(inner->plane.normal.y);
    file.BinWriteFloat(inner->plane.normal.z);
    file.BinWrite(&inner->lodFlag, 1);
    if (inner->front)
        SaveRecord(file, tree, inner->front);
    if (inner->back)
        SaveRecord(file, tree, inner->back);
}

void SaveSectors(zCFileBin& file, const zCBspTree& tree)
{
    file.BinWriteDWord(uint32_t(tree.sectorList.GetNumInArray()));
    for (int s = 0; s < tree.sectorList.GetNumInArray(); ++s) {
        const zCBspSector* sector = tree.sectorList[s];
        file.BinWriteString(sector->sectorName);
        file.BinWriteDWord(uint32_t(sector->sectorLeafs.GetNumInArray()));
        file.BinWriteDWord(uint32_t(sector->sectorPortals.GetNumInArray()));
        for (int i = 0; i < sector->sectorLeafs.GetNumInArray(); ++i) {
            const zCBspTreeLeaf* leaf = sector->sectorLeafs[i];
            // A leaf is stored as its position in leafList. The reader numbers leaves in the order
            // their records come, so leafList has to be in that same depth-first order for a
            // sector to get its own leaves back.
            const bool inArray = tree.leafList && leaf >= tree.leafList && leaf < tree.leafList + tree.numLeafs;
            if (!inArray)
                zLOG::Report(zERR_FATAL, 1000, "D: Save-BSP: Leafs expected !!!");
            // When the report returns, a stray leaf still writes an index of 0, which keeps the
            // number of entries equal to the count written above.
            file.BinWriteDWord(inArray ? uint32_t(leaf - tree.leafList) : 0);
        }
        for (int i = 0; i < sector->sectorPortals.GetNumInArray(); ++i)
            file.BinWriteInt(MeshIndexOf(tree.mesh, sector->sectorPortals[i]));
    }
}

// ----------------------------------------------------------------------------
//  Reading
// ----------------------------------------------------------------------------

// Bytes with a cursor that never passes their end.
class zCBspByteReader {
public:
    // The reader borrows the bytes and does not copy them, so the buffer must outlive it.
    zCBspByteReader(const uint8_t* data, size_t size) : data(data), size(size) {}

    // The cursor moves only after a successful check, so pos stays at or below size and this
    // subtraction cannot wrap.
    size_t  Left() const { return size - pos; }
    // The count is 64 bits wide so that callers can pass a product of a file's count without
    // overflow: 0x40000001 entries of 4 bytes would wrap to 4 in 32 bits, but stay 4294967300 here
    // and are refused.
    bool    Has(uint64_t count) const { return count <= Left(); }
    // All or nothing: when too few bytes are left, both the output and the cursor stay as they
    // were.
    bool    Read(void* out, size_t count)
    {
        if (!Has(count))
            return false;
        std::memcpy(out, data + pos, count);
        pos += count;
        return true;
    }
    // The type of the variable decides how many bytes are taken from the file, so changing a
    // variable's type at a call changes the format that is read.
    template <typename T> bool Get(T& out) { return Read(&out, sizeof out); }   // little-endian host
    // Takes the bytes up to the next line feed, which is consumed but not stored: "ab" and a line
    // feed give "ab" and move the cursor by 3. Without a line feed before the end it fails and
    // does not move.
    bool    GetLine(zTEXT& line)
    {
        const uint8_t* begin = data + pos;
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(begin, '\n', Left()));
        if (!end)
            return false;
        line.assign(reinterpret_cast<const char*>(begin), size_t(end - begin));
        pos += size_t(end - begin) + 1;
        return true;
    }
    bool    GetBox(zAABB3D& box)
    {
        uint8_t bytes[24];
        if (!Read(bytes, sizeof bytes))
            return false;
        box.SetByBinary(bytes);
        return true;
    }

private:
    const uint8_t* data;
    size_t  size;
    size_t  pos = 0;
};

// A mesh reference that goes away with the load unless the tree takes it.
struct zTMeshRelease {
    void operator()(zCMesh* mesh) const { mesh->Release(); }
};

// What one block holds, read into new storage.
class zCBspBlockLoader {
public:
    // blockStart is the first byte after the block's two header words; blockEnd is one past its
    // last byte.
    zCBspBlockLoader(zCFileBin& file, long blockStart, long blockEnd)
        : file(file), blockStart(blockStart), blockEnd(blockEnd) {}

    bool    Load();                                             // reported when false
    void    MoveInto(zCBspTree& tree);

private:
    bool    Fail(const zTEXT& what);
    bool    FindMeshEnd(long& meshEnd);
    bool    ReadBspChunks(long from);
    bool    ReadInfo(zCBspByteReader& in);
    bool    ReadPolys(zCBspByteReader& in);
    bool    ReadNodes(zCBspByteReader& in);
    bool    ReadRecord(zCBspByteReader& in, zCBspTreeNodeBase* node, int depth);
    bool    ReadSectors(zCBspByteReader& in);
    bool    ReadPolyIndex(zCBspByteReader& in, zCPolygon*& poly);

    zCFileBin& file;
    long    blockStart, blockEnd;

    std::unique_ptr<zCMesh, zTMeshRelease> mesh;
    int     mode = zBSP_MODE_INDOOR;
    int     numPolys = 0;
    // The nodes' polyList pointers point into this array, so it must not be replaced once node
    // records have been read.
    std::unique_ptr<zCPolygon*[]> polys;
    int     numNodes = 0, numLeafs = 0;
    std::unique_ptr<zCBspTreeNode[]> nodes;
    std::unique_ptr<zCBspTreeLeaf[]> leafs;
    zCBspTreeNodeBase* root = nullptr;
    // Each cursor is the index of the next unused element of its array; elements are handed out in
    // the order their records are read.
    int     nodeCursor = 0, leafCursor = 0;
    std::vector<std::unique_ptr<zCBspSector>> sectors;
    // An end chunk can arrive without a node chunk before it; this flag lets ReadBspChunks refuse
    // such a block instead of delivering a tree without a root.
    bool    nodesRead = false;
    int     chunkRank = 0;                                      // the known chunks come once each, in order
};

// Returns false whatever the text, so a caller can report and leave in one statement.
bool zCBspBlockLoader::Fail(const zTEXT& what)
{
    zLOG::Report(zERR_WARN, 1000, "D: zBSP(zCBspTree::LoadBIN): damaged block, " + what);
    return false;
}

// The mesh chunks end with their end chunk, which must lie inside the block.
bool zCBspBlockLoader::FindMeshEnd(long& meshEnd)
{
    long pos = blockStart;
    // A header takes 6 bytes, a 16-bit id and a 32-bit length, so the last place one can start is
    // blockEnd - 6. Every pass moves on by at least 6 bytes, so chunks of length 0 cannot keep the
    // loop going for ever.
    while (pos <= blockEnd - 6) {
        uint8_t head[6];
        if (file.file->Seek(pos) != 0 || file.file->Read(head, 6) != 6)
            return Fail("mesh chunk header");
        const long id = long(head[0] | (head[1] << 8));
        const uint32_t length = uint32_t(head[2]) | (uint32_t(head[3]) << 8) | (uint32_t(head[4]) << 16)
                              | (uint32_t(head[5]) << 24);
        // The loop condition keeps the right side at 0 or more. With pos 8 and blockEnd 100, up to
        // 86 bytes of content are accepted. Checking before the addition below keeps pos from
        // passing blockEnd or overflowing.
        if (uint64_t(length) > uint64_t(blockEnd - pos - 6))
            return Fail("mesh chunk beyond the block");
        pos += 6 + long(length);
        if (id == kMshEndChunk) {
            meshEnd = pos;
            return true;
        }
    }
    return Fail("the mesh has no end chunk inside the block");
}

bool zCBspBlockLoader::Load()
{
    long meshEnd = 0;
    if (!FindMeshEnd(meshEnd))
        return false;
    zLOG::Info("D: MESH: Loading Mesh..");
    mesh.reset(new zCMesh);
    file.nextChunk = -1;
    // FindMeshEnd has moved the file while walking the headers, so the mesh reader has to be put
    // back to the first mesh chunk.
    file.BinSeek(blockStart);
    // The mesh reader must stop exactly where the header walk ended, because the BSP chunks are
    // read from that position. Any difference means the two disagree about the data, and the block
    // is refused.
    if (!mesh->LoadMSH(file) || file.BinPos() != meshEnd)
        return Fail("level mesh");
    zLOG::Info("D: BSP : Loading Tree..");
    return ReadBspChunks(meshEnd);
}

bool zCBspBlockLoader::ReadBspChunks(long from)
{
    // FindMeshEnd has made sure that from is not beyond blockEnd, so the size cannot be negative.
    // It may be 0; then nothing is read and the loop falls through to the missing end chunk.
    std::vector<uint8_t> bytes(size_t(blockEnd - from));
    if (!bytes.empty() && (file.file->Seek(from) != 0 || file.file->Read(bytes.data(), long(bytes.size())) != long(bytes.size())))
        return Fail("short read");
    size_t offset = 0;
    while (offset < bytes.size()) {
        zCBspByteReader head(bytes.data() + offset, bytes.size() - offset);
        uint16_t id = 0;
        uint32_t length = 0;
        if (!head.Get(id) || !head.Get(length))
            return Fail("chunk header cut off");
        if (!head.Has(length))
            return Fail("chunk " + zTEXT(int(id)) + " beyond the block");
        // The decoder sees just this chunk's content, so a wrong count inside it cannot run into
        // the next chunk. Bytes it leaves unread are skipped, since offset is moved on
        // independently of it.
        zCBspByteReader in(bytes.data() + offset + 6, length);
        offset += 6 + size_t(length);
        static const uint16_t order[] = { zBSP_CHUNK_INFO, zBSP_CHUNK_POLYS, zBSP_CHUNK_NODES, zBSP_CHUNK_SECTORS };
        const auto known = std::find(std::begin(order), std::end(order), id);
        if (known != std::end(order)) {
            // Ranks run from 1 for the info chunk to 4 for the sectors. A rank must be higher than
            // the last one seen, so 1 then 3 passes, while a repeated or earlier chunk is refused.
            // The order matters: nodes need the tree mode and point into the polygon list, and
            // sectors point to leaves, so replacing an earlier array would leave those pointers
            // dangling.
            const int rank = int(known - std::begin(order)) + 1;
            if (rank <= chunkRank)
                return Fail("chunk " + zTEXT(int(id)) + " out of order");
            chunkRank = rank;
        }
        bool ok = true;
        switch (id) {
        case zBSP_CHUNK_INFO:    ok = ReadInfo(in); break;
        case zBSP_CHUNK_POLYS:   ok = ReadPolys(in); break;
        case zBSP_CHUNK_NODES:   ok = ReadNodes(in); break;
        case zBSP_CHUNK_SECTORS: ok = ReadSectors(in); break;
        case zBSP_CHUNK_END:
            // Its one byte, unless the writer left the chunk's length at 0.
            if (length > 0 && bytes[offset - length] != kEndMark)
                return Fail("end chunk");
            return nodesRead || Fail("no tree nodes");
        default:                 break;                         // unknown: skipped by its length
        }
        if (!ok)
            return false;
    }
    return Fail("no end chunk");
}

bool zCBspBlockLoader::ReadInfo(zCBspByteReader& in)
{
    uint16_t version = 0;
    uint32_t treeMode = 0;
    if (!in.Get(version))
        return Fail("tree info");
    if (version != kBspChunkVersion) {
        zLOG::Report(zERR_FATAL, 1000, "D: zBSP(zCBspTree::LoadBIN): wrong bsp-file version, engine: "
                                       + zTEXT(kBspChunkVersion) + ", file: " + zTEXT(int(version)));
        return false;
    }
    // The value is unsigned, so one comparison covers the whole range. Without an info chunk the
    // mode stays at its indoor default.
    if (!in.Get(treeMode) || treeMode > zBSP_MODE_OUTDOOR)
        return Fail("tree mode");
    mode = int(treeMode);
    return true;
}

bool zCBspBlockLoader::ReadPolyIndex(zCBspByteReader& in, zCPolygon*& poly)
{
    int32_t index = -1;
    // The index starts at -1, so a read that is cut off is reported as -1. Negative values are
    // refused too, including the -1 that MeshIndexOf gives for an absent polygon.
    if (!in.Get(index) || index < 0 || index >= mesh->numPoly)
        return Fail("polygon index " + zTEXT(int(index)));
    poly = mesh->polyList[index];
    return true;
}

bool zCBspBlockLoader::ReadPolys(zCBspByteReader& in)
{
    uint32_t count = 0;
    // The count is checked against the bytes present before it sizes an allocation. As a chunk's
    // length is a 32-bit number, this also keeps the count below 2^30, so it fits an int.
    if (!in.Get(count) || !in.Has(uint64_t(count) * 4))
        return Fail("tree polygon count beyond its chunk");
    polys.reset(new zCPolygon*[count > 0 ? count : 1]);
    numPolys = int(count);
    for (int i = 0; i < numPolys; ++i)
        if (!ReadPolyIndex(in, polys[i]))
            return false;
    return true;
}

bool zCBspBlockLoader::ReadNodes(zCBspByteReader& in)
{
    uint32_t nodeCount = 0, leafCount = 0;
    if (!in.Get(nodeCount) || !in.Get(leafCount))
        return Fail("node counts");
    // Even the smallest record takes 32 bytes, so neither count can exceed this number: 320 bytes
    // left allow at most 10 nodes and 10 leaves. This bounds the allocations below; the exact use
    // is checked record by record in ReadRecord.
    const uint64_t records = in.Left() / kLeafRecordSize;
    if (nodeCount > records || leafCount > records)
        return Fail("node counts beyond their chunk");
    nodes.reset();
    leafs.reset();
    numNodes = int(nodeCount);
    numLeafs = int(leafCount);
    nodes.reset(new zCBspTreeNode[numNodes > 0 ? numNodes : 1]);
    leafs.reset(new zCBspTreeLeaf[numLeafs > 0 ? numLeafs : 1]);
    // The second case covers a leaf root saved with a node count above 0. An inner root with one
    // leaf would need 50 + 32 = 82 bytes, so exactly 32 bytes with one leaf can only be the leaf
    // itself.
    const bool leafRoot = numNodes == 0 || (numLeafs == 1 && in.Left() == size_t(kLeafRecordSize));
    if (leafRoot && numLeafs == 0)
        return Fail("a leaf root without leaves");
    nodeCursor = leafCursor = 0;
    // The root takes the first element of its array before the recursion starts, so its children
    // continue from the next one.
    if (leafRoot)
        root = &leafs[leafCursor++];
    else
        root = &nodes[nodeCursor++];
    root->parent = nullptr;
    if (!ReadRecord(in, root, 0))
        return false;
    nodesRead = true;
    return true;
}

// Fills a node the caller has already taken from its array and linked to its parent, then takes
// and reads its children. Whether the record is a leaf's or an inner node's follows from the array
// the node came from, not from the record itself.
bool zCBspBlockLoader::ReadRecord(zCBspByteReader& in, zCBspTreeNodeBase* node, int depth)
{
    if (depth > kMaxTreeDepth)
        return Fail("tree deeper than " + zTEXT(kMaxTreeDepth));
    uint32_t first = 0, count = 0;
    if (!in.GetBox(node->bbox3D) || !in.Get(first) || !in.Get(count))
        return Fail("node record cut off");
    if (count > 0) {
        // Testing first, and then count against what remains, avoids the sum first + count, which
        // could wrap. With 10 polygons, first 8 and count 2 pass, while first 8 and count 3 fail
        // because 3 > 2. For an empty node the stored offset is ignored.
        if (first > uint32_t(numPolys) || count > uint32_t(numPolys) - first)
            return Fail("polygon range " + zTEXT(int(first)) + " + " + zTEXT(int(count)));
        node->polyList = polys.get() + first;
        node->numPolys = int(count);
    }
    if (node->IsLeaf())
        return true;

    zCBspTreeNode* inner = static_cast<zCBspTreeNode*>(node);
    uint8_t flags = 0;
    if (!in.Get(flags) || !in.Get(inner->plane.distance) || !in.Get(inner->plane.normal.x)
        || !in.Get(inner->plane.normal.y) || !in.Get(inner->plane.normal.z) || !in.Get(inner->lodFlag))
        return Fail("node record cut off");
    // Refuses bits outside the low four, and a leaf bit for a child that is not marked as present.
    const bool badFlags = (flags & ~0x0F) != 0
                       || ((flags & zBSP_CHILD_FRONT_IS_LEAF) && !(flags & zBSP_CHILD_FRONT))
                       || ((flags & zBSP_CHILD_BACK_IS_LEAF) && !(flags & zBSP_CHILD_BACK));
    if (badFlags)
        return Fail("child flags " + zTEXT(int(flags)));
    // This has to come after the plane has been read, and it uses the mode from the info chunk.
    inner->CalcPlaneType(mode);
    // Leaves are handed out depth first, so those below this node form one unbroken run starting
    // here. If the cursor is 5 now and 8 after the children, the node covers leaves 5, 6 and 7.
    const int leafMark = leafCursor;
    // The table lets one loop handle both children through a pointer to the member to set. Front
    // must stay first, as SaveRecord writes the whole front subtree before the back one.
    const struct { int present, isLeaf; zCBspTreeNodeBase* zCBspTreeNode::*slot; } children[2] = {
        { zBSP_CHILD_FRONT, zBSP_CHILD_FRONT_IS_LEAF, &zCBspTreeNode::front },
        { zBSP_CHILD_BACK,  zBSP_CHILD_BACK_IS_LEAF,  &zCBspTreeNode::back  },
    };
    for (const auto& c : children) {
        if (!(flags & c.present))
            continue;
        zCBspTreeNodeBase* child;
        if (flags & c.isLeaf) {
            if (leafCursor >= numLeafs)
                return Fail("more leaves than counted");
            child = &leafs[leafCursor++];
        } else {
            if (nodeCursor >= numNodes)
                return Fail("more nodes than counted");
            child = &nodes[nodeCursor++];
        }
        child->parent = inner;
        inner->*c.slot = child;
        if (!ReadRecord(in, child, depth + 1))
            return false;
    }
    // A node without children gets a leaf count of 0, and firstLeaf may then point one past the
    // last leaf, so the count has to be looked at before the pointer is followed.
    inner->firstLeaf = leafs.get() + leafMark;
    inner->numLeafs = leafCursor - leafMark;
    return true;
}

bool zCBspBlockLoader::ReadSectors(zCBspByteReader& in)
{
    uint32_t count = 0;
    // A sector takes at least 9 bytes, which bounds the count before memory is reserved for it.
    if (!in.Get(count) || !in.Has(uint64_t(count) * kSectorRecordMin))
        return Fail("sector count beyond its chunk");
    sectors.clear();
    sectors.reserve(count);
    for (uint32_t s = 0; s < count; ++s) {
        auto sector = std::make_unique<zCBspSector>();
        uint32_t numSectorLeafs = 0, numPortals = 0;
        if (!in.GetLine(sector->sectorName))
            return Fail("sector name without line feed");
        // One check covers both index lists, with the sum made in 64 bits. After it the reads in
        // the two loops below cannot run out of bytes, which is why the leaf loop does not test
        // the result of Get.
        if (!in.Get(numSectorLeafs) || !in.Get(numPortals)
            || !in.Has((uint64_t(numSectorLeafs) + uint64_t(numPortals)) * 4))
            return Fail("sector counts beyond their chunk");
        sector->sectorLeafs.Grow(int(numSectorLeafs));
        for (uint32_t i = 0; i < numSectorLeafs; ++i) {
            uint32_t index = 0;
            in.Get(index);
            // numLeafs is 0 until the node chunk has been read, so sectors that come without nodes
            // cannot refer to a leaf.
            if (index >= uint32_t(numLeafs))
                return Fail("sector leaf index " + zTEXT(int(index)));
            sector->sectorLeafs.Append(&leafs[index]);
        }
        sector->sectorPortals.Grow(int(numPortals));
        for (uint32_t i = 0; i < numPortals; ++i) {
            zCPolygon* portal = nullptr;
            if (!ReadPolyIndex(in, portal))
                return false;
            sector->sectorPortals.Append(portal);
        }
        // The loader owns the sectors until MoveInto, so an early return frees those read so far.
        sectors.push_back(std::move(sector));
    }
    return true;
}

// Must follow a successful Load, and works once: it empties the loader. The arrays are handed over
// as pointers and not copied, so the links between nodes, leaves, polygons and sectors stay valid.
void zCBspBlockLoader::MoveInto(zCBspTree& tree)
{
    tree.FreeStorage();
    if (tree.mesh)
        tree.mesh->Release();
    // This release is the smart pointer's: it gives up the pointer without calling
    // zCMesh::Release, so the loader's reference becomes the tree's.
    tree.mesh = mesh.release();
    tree.bspTreeMode = mode;
    tree.numPolys = numPolys;
    tree.treePolyList = polys.release();
    tree.numNodes = numNodes;
    tree.numLeafs = numLeafs;
    tree.nodeList = nodes.release();
    tree.leafList = leafs.release();
    tree.bspRoot = root;
    for (auto& sector : sectors)
        tree.sectorList.Append(sector.release());
}

} // namespace

// ----------------------------------------------------------------------------
//  zCBspTree
// ----------------------------------------------------------------------------

uint32_t zCBspTree::GetBinVersion()
{
    const uint32_t bspVersion = uint32_t(kBspChunkVersion);
    const uint32_t meshVersion = uint32_t(zCMesh::GetMeshFileVersion());
    const uint32_t lightmapVersion = zrenderer ? zrenderer->GetLightmapVersion() : 0;
    // The mesh version goes into bits 16 to 23, the BSP version above it and the lightmap version
    // into the low 16 bits: mesh 9 and lightmap 4 give 0x00090004. LoadBIN compares the whole
    // word, so a change in one part makes existing blocks be skipped.
    return ((bspVersion * 256 + meshVersion) << 16) + lightmapVersion;
}

bool zCBspTree::SaveBIN(zCFileBin& file)
{
    s_currentTree = this;
    if (!mesh) {
        zLOG::Report(zERR_WARN, 1000, "D: zBSP(zCBspTree::SaveBIN): the tree has no level mesh");
        return false;
    }
    const long blockStart = file.BinPos();
    file.BinWriteDWord(GetBinVersion());
    // Holds the place of the length, which is filled in at the end of the save, when it is known.
    file.BinWriteDWord(0);

    s_meshIndex.clear();
    // The map must be complete before the tree chunks are written, and the positions must be the
    // ones under which the mesh chunks store the polygons. If a polygon is listed twice, emplace
    // keeps its first position.
    for (int i = 0; i < mesh->numPoly; ++i)
        s_meshIndex.emplace(mesh->polyList[i], i);
    if (!zCMesh::SaveMSH(file, mesh)) {
        zLOG::Report(zERR_WARN, 1000, "D: zBSP(zCBspTree::SaveBIN): the level mesh could not be written");
        return false;
    }

    file.BinStartChunk(zBSP_CHUNK_INFO);
    file.BinWriteWord(uint16_t(kBspChunkVersion));
    file.BinWriteDWord(uint32_t(bspTreeMode));

    file.BinStartChunk(zBSP_CHUNK_POLYS);
    file.BinWriteDWord(uint32_t(numPolys));
    for (int i = 0; i < numPolys; ++i)
        file.BinWriteInt(MeshIndexOf(mesh, treePolyList[i]));

    file.BinStartChunk(zBSP_CHUNK_NODES);
    file.BinWriteDWord(uint32_t(numNodes));
    // A lone leaf root needs a count of at least 1, since ReadNodes refuses a leaf root with no
    // leaves.
    file.BinWriteDWord(uint32_t(bspRoot->IsLeaf() ? std::max(numLeafs, 1) : numLeafs));
    SaveRecord(file, *this, bspRoot);

    if (bspTreeMode == zBSP_MODE_OUTDOOR) {
        file.BinStartChunk(zBSP_CHUNK_SECTORS);
        SaveSectors(file, *this);
    }

    file.BinStartChunk(zBSP_CHUNK_END);
    file.BinWrite(&kEndMark, 1);

    const long blockEnd = file.BinPos();
    file.BinSeek(blockStart + 4);
    // The length leaves out the two header words: a block from 100 to 1108 stores 1000 at position
    // 104. The seek afterwards returns to the end, so that what the caller writes next does not
    // overwrite the mesh.
    file.BinWriteDWord(uint32_t(blockEnd - blockStart - 8));
    file.BinSeek(blockEnd);
    return !file.BinWriteFailed();
}

// Returns 1 only when a new tree is in place, and 0 for a skipped, outdated or damaged block.
int zCBspTree::LoadBIN(zCFileBin& file, int skip)
{
    zLOG::Info("D: BSP: Loading Mesh & BSP..");
    const uint32_t engineVersion = GetBinVersion();
    const long start = file.BinPos();
    const long size = file.BinSize();
    uint8_t head[8];
    if (start < 0 || size - start < 8 || file.file->Read(head, 8) != 8) {
        zLOG::Report(zERR_WARN, 1000, "D: zBSP(zCBspTree::LoadBIN): damaged block, header cut off");
        file.BinSeek(std::max(size, 0L));
        return 0;
    }
    uint32_t version, length;
    std::memcpy(&version, head, 4);
    std::memcpy(&length, head + 4, 4);
    const long blockStart = start + 8;
    // The length is compared as an unsigned 64-bit number before it is converted to long, so a
    // huge value cannot turn negative and place blockEnd before the block.
    if (uint64_t(length) > uint64_t(size - blockStart)) {
        zLOG::Report(zERR_WARN, 1000, "D: zBSP(zCBspTree::LoadBIN): damaged block, cut off: "
                                      + zTEXT(int(size - blockStart)) + " of " + zTEXT(int64_t(length)) + " bytes");
        file.BinSeek(size);
        return 0;
    }
    const long blockEnd = blockStart + long(length);
    // Skipping is decided before the version is compared, because it needs just the length; blocks
    // of other versions can be skipped too.
    if (skip) {
        zLOG::Info("D: BSP: Skipping BSP/Mesh File-Chunk..");
        file.BinSeek(blockEnd);
        return 0;
    }
    if (version != engineVersion) {
        zLOG::Report(zERR_WARN, 1000, "D: BSP: Skipping BSP/Mesh Chunk, cannot read old format, file: "
                                      + zTEXT(int64_t(version)) + ", now: " + zTEXT(int64_t(engineVersion)));
        file.BinSeek(blockEnd);
        return 0;
    }
    s_currentTree = this;
    zCBspBlockLoader loader(file, blockStart, blockEnd);
    const bool ok = loader.Load();
    file.nextChunk = -1;
    // Done for success and failure alike, so the caller goes on right after the block wherever the
    // loader stopped.
    file.BinSeek(blockEnd);
    if (!ok)
        return 0;
    loader.MoveInto(*this);
    // These steps work on the tree's new contents, so they come after MoveInto;
    // LinkSectorMaterials, for one, searches the sector list that was just filled.
    LayOutLeafCorners();
    BuildRayIndex();
    BuildBoxStarts();
    LinkSectorMaterials();
    return 1;
}

// ----------------------------------------------------------------------------
//  Sectors
// ----------------------------------------------------------------------------

void GetPortalSectorNames(const zTEXT& matName, zTEXT& front, zTEXT& back)
{
    // The front name lies between the first colon and the first underscore after it, the back name
    // after the first underscore of the whole name. "P:a_b" gives "a" and "b", "P:_b" gives an
    // empty front, and "P:a_b_c" gives "b_c" as the back. Without an underscore the back is the
    // whole name, prefix included.
    front = matName;
    const size_t colon = front.find(':');
    if (colon != zTEXT::npos)
        front.erase(0, colon + 1);
    const size_t frontCut = front.find('_');
    if (frontCut != zTEXT::npos)
        front.erase(frontCut);
    back = matName;
    const size_t backCut = back.find('_');
    if (backCut != zTEXT::npos)
        back.erase(0, backCut + 1);
}

zCBspSector* zCBspTree::GetSectorByName(const zTEXT& name) const
{
    // An empty name means that there is no sector on that side, as for the front of "P:_b", so it
    // is not compared with the list.
    if (name.empty())
        return nullptr;
    for (int i = 0; i < sectorList.GetNumInArray(); ++i)
        if (sectorList[i]->sectorName == name)
            return sectorList[i];
    return nullptr;
}

void zCBspTree::LinkSectorMaterials()
{
    // This walks the global material list, not just the materials of this tree's mesh. A matching
    // material gets null where the sector is not found; the others keep the links they had.
    for (zCMaterial* mat = zCMaterial::s_matList; mat; mat = mat->next) {
        const zTEXT& name = mat->name;
        if (name.size() < 2 || name[1] != ':')
            continue;
        if (name[0] == 'P') {
            zTEXT front, back;
            GetPortalSectorNames(name, front, back);
            mat->alphaFunc = 2;                                 // BLEND
            mat->bspSectorFront = GetSectorByName(front);
            mat->bspSectorBack = GetSectorByName(back);
        } else if (name[0] == 'S') {
            // Both sides of such a material belong to one sector, whose name ends at the first
            // underscore: "S:a_b" links front and back to "a".
            zTEXT sectorName = name.substr(2);
            const size_t cut = sectorName.find('_');
            if (cut != zTEXT::npos)
                sectorName.erase(cut);
            mat->bspSectorFront = mat->bspSectorBack = GetSectorByName(sectorName);
        }
    }
}
