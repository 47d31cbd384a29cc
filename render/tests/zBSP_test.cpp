// ============================================================================
//  zBSP_test.cpp - the render BSP: binary block, sectors, level queries
// ============================================================================
#include "zBSP.h"

#include "z3d.h"
#include "zBspTestKit.h"
#include "zError.h"
#include "zFileBin.h"
#include "zMaterial.h"
#include "zScratchRootTest.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Little-endian bytes as the block stores them.
class zCBytes {
public:
    // Each call appends to the end and returns the object itself, so a whole record can be spelled
    // as one chain in file order.
    zCBytes& U8(uint8_t v)   { bytes.push_back(v); return *this; }
    zCBytes& U16(uint16_t v) { return Raw(&v, 2); }
    zCBytes& U32(uint32_t v) { return Raw(&v, 4); }
    zCBytes& F(float v)      { return Raw(&v, 4); }
    // Six floats, 24 bytes: the three minimums come first, then the three maximums.
    zCBytes& Box(const zAABB3D& b)
    {
        return F(b.mins.x).F(b.mins.y).F(b.mins.z).F(b.maxs.x).F(b.maxs.y).F(b.maxs.z);
    }
    zCBytes& Raw(const void* p, size_t n)
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// Arguments run min x, y, z and then max x, y, z.
const auto Box = zBspBox;

// A scratch root directory and the class lists.
class zCBspTest : public zCScratchRootTest {
protected:
    // Held as members, so both registrations outlive the test body and TearDown. They are undone
    // in reverse order, render before foundation.
    zCClassRegistration foundation{ zGetFoundationClassList() };
    zCClassRegistration render{ zGetRenderClassList() };

    void TearDown() override
    {
        zCScratchRootTest::TearDown();
        // Saving leaves s_currentTree pointing at the saved tree, which in these tests is mostly a
        // local that is gone by now. Clearing it keeps a dangling pointer from reaching the next
        // test.
        zCBspTree::s_currentTree = nullptr;
    }

    // The hand-built indoor tree: the root splits at x = 0; in front a leaf
    // with P0, behind a node splitting at z = 0 with a leaf holding P1 and P2
    // in front and one holding P3 behind.
    void MakeIndoorTree(zCBspTree& tree)
    {
        // A tree as constructed already has a lone leaf as its root, so it is emptied before the
        // new mesh and storage are put in.
        tree.DisposeTree();
        zCMesh* mesh = new zCMesh;
        // Each triangle lies in the plane y = 0 with legs of 10. The four first corners all
        // differ, which lets FirstCorner tell the polygons apart after a reload.
        auto tri = [mesh](float x, float z) {
            return mesh->AddPoly(mesh->AddVertex(zVEC3(x, 0, z)), mesh->AddVertex(zVEC3(x + 10, 0, z)),
                                 mesh->AddVertex(zVEC3(x, 0, z + 10)));
        };
        // Made in another order than the tree lists them, so the address order matters.
        zCPolygon* p3 = tri(-50, -50);
        zCPolygon* p0 = tri(50, 0);
        zCPolygon* p2 = tri(-40, 20);
        zCPolygon* p1 = tri(-50, 10);
        mesh->ComputeBBox3D();
        tree.mesh = mesh;
        zBspTreeStorage(tree, 2, 3, 4);
        zCPolygon* order[4] = { p0, p1, p2, p3 };
        std::copy(order, order + 4, tree.treePolyList);
        const zAABB3D boxes[3] = { Box(0, -10, -100, 100, 10, 100), Box(-100, -10, 0, 0, 10, 100),
                                   Box(-100, -10, -100, 0, 10, 0) };
        // The leaf ranges are slices of the one polygon list: leaf 0 takes position 0, leaf 1
        // takes 1 and 2, leaf 2 takes 3. They follow each other without gaps, so the inner node's
        // range is the union of its leaves': first 1, count 3.
        const int first[3] = { 0, 1, 3 }, count[3] = { 1, 2, 1 };
        for (int i = 0; i < 3; ++i) {
            tree.leafList[i].bbox3D = boxes[i];
            tree.leafList[i].polyList = tree.treePolyList + first[i];
            tree.leafList[i].numPolys = count[i];
        }
        // The plane is given as distance and then normal, and the front child is passed before the
        // back one. The inner node is linked first, since the root takes it as its back child.
        zBspLinkNode(tree, &tree.nodeList[1], zPLANE{ 0, zVEC3(0, 0, 1) }, &tree.leafList[1], &tree.leafList[2]);
        zBspLinkNode(tree, &tree.nodeList[0], zPLANE{ 0, zVEC3(1, 0, 0) }, &tree.leafList[0], &tree.nodeList[1]);
        tree.bspRoot = &tree.nodeList[0];
    }

    // An ASSERT in here leaves only this helper; the calling test goes on. The result of SaveBIN
    // is compared with expectOk, so a test of a failing save passes false.
    void Save(zCBspTree& tree, const char* name = "W.BIN", bool expectOk = true)
    {
        zCFileBin file;
        ASSERT_EQ(file.BinCreate(name), 0);
        EXPECT_EQ(tree.SaveBIN(file), expectOk);
        file.BinClose();
    }
    // Loads from the start; `after` receives the position the call left.
    int Load(zCBspTree& tree, int skip = 0, long* after = nullptr, const char* name = "W.BIN")
    {
        // The helper returns a value, which rules out the ASSERT macros, so a file that does not
        // open is only recorded as a failure. A result of 1 means the block was read, 0 that it
        // was skipped or refused.
        zCFileBin file;
        EXPECT_TRUE(file.BinOpen(name));
        const int rc = tree.LoadBIN(file, skip);
        if (after)
            *after = file.BinPos();
        return rc;
    }
    std::string Bytes(const char* name = "W.BIN") const { return zCScratchRootTest::Bytes(name); }
    void PutBytes(const std::string& bytes, const char* name = "W.BIN") const { zCScratchRootTest::PutBytes(bytes, name); }
    static std::vector<zTChunk> Chunks(const std::string& bytes) { return zCScratchRootTest::Chunks(bytes, 8); }   // after the block head
    // Gives the first chunk with this id, or null when there is none. The pointer leads into the
    // vector passed in, so it is good only as long as that vector lives.
    static const zTChunk* Find(const std::vector<zTChunk>& chunks, uint16_t id)
    {
        for (const zTChunk& c : chunks)
            if (c.id == id)
                return &c;
        return nullptr;
    }
    static int MeshIndex(const zCMesh* mesh, const zCPolygon* poly)
    {
        // A linear search by address; -1 says that the polygon is not in this mesh.
        for (int i = 0; i < mesh->numPoly; ++i)
            if (mesh->polyList[i] == poly)
                return i;
        return -1;
    }
    // Pointers of two trees cannot be compared, so tests recognise a reloaded polygon by the
    // position of its first corner.
    static zVEC3 FirstCorner(const zCPolygon* poly) { return poly->vertex[0]->position; }
};

// ----------------------------------------------------------------------------
//  The block
// ----------------------------------------------------------------------------

TEST_F(zCBspTest, VersionWordIsBspMeshAndLightmapVersionAndZeroWithoutRenderer)
{
    // 0x00050000 is 5 * 65536 = 327680. The decimal form is the one the log message of a skipped
    // block shows.
    EXPECT_EQ(zCBspTree::GetBinVersion(), 0x00050000u);
    EXPECT_EQ(zCBspTree::GetBinVersion(), 327680u);
}

TEST_F(zCBspTest, IndoorTreeWritesTheGoldenBspChunksAndReadsBackDepthFirst)
{
    zCBspTree tree;
    MakeIndoorTree(tree);
    // A copy of the polygon pointers from before the save, to show afterwards that saving did not
    // reorder the mesh.
    const std::vector<zCPolygon*> order(tree.mesh->polyList, tree.mesh->polyList + tree.mesh->numPoly);
    Save(tree);
    EXPECT_EQ(zCBspTree::s_currentTree, &tree);

    const std::string bytes = Bytes();
    uint32_t version, length;
    std::memcpy(&version, bytes.data(), 4);
    std::memcpy(&length, bytes.data() + 4, 4);
    EXPECT_EQ(version, 327680u);
    // The block starts with two 32-bit words, version and length. The length leaves out these 8
    // bytes, so the next block begins at 8 + length.
    EXPECT_EQ(length, bytes.size() - 8);

    // Saving keeps the mesh's own order (never one by address, so the same
    // tree saves the same bytes); every reference is a position in it.
    const zCMesh* mesh = tree.mesh;
    EXPECT_EQ(std::vector<zCPolygon*>(mesh->polyList, mesh->polyList + mesh->numPoly), order);

    const std::vector<zTChunk> chunks = Chunks(bytes);
    std::vector<uint16_t> ids;
    for (const zTChunk& c : chunks)
        if (c.id >= 0xC000)
            ids.push_back(c.id);
    // Only ids from 0xC000 up are collected, which filters out the mesh chunks. Four are left, so
    // the fifth chunk from the end is the last one of the mesh.
    EXPECT_EQ(ids, (std::vector<uint16_t>{ 0xC000, 0xC010, 0xC040, 0xC0FF }));
    EXPECT_EQ(chunks.end()[-5].id, 0xB060);                     // the mesh chunks come first

    // The leading 16-bit word is the chunk's version, the one that the wrong-version test patches
    // to 1.
    EXPECT_EQ(Find(chunks, 0xC000)->data, zCBytes().U16(0).U32(0).bytes);
    zCBytes polys;
    polys.U32(4);
    for (int i = 0; i < 4; ++i)
        polys.U32(uint32_t(MeshIndex(mesh, tree.treePolyList[i])));
    EXPECT_EQ(Find(chunks, 0xC010)->data, polys.bytes);

    // The two counts are followed by the records depth first, front before back. A node record is
    // a box, first polygon, polygon count, child flags, plane distance, normal and one more byte:
    // 24 + 4 + 4 + 1 + 16 + 1 = 50 bytes. A leaf record is just box and range, 32 bytes. In the
    // flags 1 and 2 mark an existing front and back child, 4 and 8 mark that child as a leaf: the
    // root has 1 + 2 + 4 = 7 since its back child is a node, the inner node has all four, 15.
    const zCBytes nodes = zCBytes().U32(2).U32(3)
        .Box(tree.nodeList[0].bbox3D).U32(0).U32(4).U8(7).F(0).F(1).F(0).F(0).U8(0)
        .Box(tree.leafList[0].bbox3D).U32(0).U32(1)
        .Box(tree.nodeList[1].bbox3D).U32(1).U32(3).U8(15).F(0).F(0).F(0).F(1).U8(0)
        .Box(tree.leafList[1].bbox3D).U32(1).U32(2)
        .Box(tree.leafList[2].bbox3D).U32(3).U32(1);
    EXPECT_EQ(Find(chunks, 0xC040)->data, nodes.bytes);
    EXPECT_EQ(Find(chunks, 0xC0FF)->data, std::vector<uint8_t>{ 0x42 });   // length 1 after the close

    // Read back into another tree: the same records, ranges and polygons.
    std::vector<zVEC3> corners;
    for (int i = 0; i < 4; ++i)
        corners.push_back(FirstCorner(tree.treePolyList[i]));
    zCBspTree back;
    long after = 0;
    ASSERT_EQ(Load(back, 0, &after), 1);
    // The block is the whole file here, so a complete read must stop exactly at the file's end.
    EXPECT_EQ(after, long(bytes.size()));
    EXPECT_EQ(back.numNodes, 2);
    EXPECT_EQ(back.numLeafs, 3);
    EXPECT_EQ(back.bspTreeMode, zBSP_MODE_INDOOR);
    ASSERT_EQ(back.bspRoot, &back.nodeList[0]);
    const zCBspTreeNode& rootNode = back.nodeList[0];
    const zCBspTreeNode& backNode = back.nodeList[1];
    EXPECT_EQ(rootNode.front, &back.leafList[0]);
    EXPECT_EQ(rootNode.back, &backNode);
    EXPECT_EQ(backNode.front, &back.leafList[1]);
    EXPECT_EQ(backNode.back, &back.leafList[2]);
    EXPECT_EQ(backNode.parent, &rootNode);
    // The leaves below a node form one run of leafList, because they are numbered depth first: the
    // root covers 0 to 2, the inner node 1 and 2.
    EXPECT_EQ(rootNode.firstLeaf, back.leafList);
    EXPECT_EQ(rootNode.numLeafs, 3);
    EXPECT_EQ(backNode.firstLeaf, back.leafList + 1);
    EXPECT_EQ(backNode.numLeafs, 2);
    // Zero components count as not negative, so all three bits are set: 1 + 2 + 4 = 7.
    EXPECT_EQ(rootNode.planeType, 7);                           // sign bits of (1, 0, 0)
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.leafList[i].bbox3D.mins, tree.leafList[i].bbox3D.mins);
        // The two trees own separate arrays, so the ranges are compared as offsets from the start
        // of each list.
        EXPECT_EQ(back.leafList[i].polyList - back.treePolyList, tree.leafList[i].polyList - tree.treePolyList);
        EXPECT_EQ(back.leafList[i].numPolys, tree.leafList[i].numPolys);
    }
    ASSERT_EQ(back.numPolys, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FirstCorner(back.treePolyList[i]), corners[i]) << i;
    EXPECT_EQ(back.mesh->numPoly, 4);
}

TEST_F(zCBspTest, OutdoorTreeWritesItsSectorsEvenNoneAndNamesWithBlanksSurvive)
{
    zCBspTree tree;
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 4);
    Save(tree);
    const std::vector<zTChunk> chunks = Chunks(Bytes());
    const zTChunk* none = Find(chunks, 0xC050);
    ASSERT_NE(none, nullptr);
    // An outdoor tree without sectors still writes the chunk, holding nothing but a count of 0.
    EXPECT_EQ(none->data, zCBytes().U32(0).bytes);

    // Not deleted by the test: the sector belongs to the tree once it is in sectorList, and goes
    // with DisposeTree.
    auto* sector = new zCBspSector;
    sector->sectorName = "BIG HALL";
    sector->sectorLeafs.Append(&tree.leafList[5]);
    sector->sectorPortals.Append(tree.treePolyList[7]);
    tree.sectorList.Append(sector);
    Save(tree);
    const zVEC3 portalCorner = FirstCorner(tree.treePolyList[7]);

    zCBspTree back;
    ASSERT_EQ(Load(back), 1);
    EXPECT_EQ(back.bspTreeMode, zBSP_MODE_OUTDOOR);
    // Outdoor nodes get an axis type instead of sign bits; the added 0 stands for x, the axis this
    // root splits.
    EXPECT_EQ(back.nodeList[0].planeType, zBSP_PLANE_AXIS + 0);
    ASSERT_EQ(back.sectorList.GetNumInArray(), 1);
    const zCBspSector* read = back.sectorList[0];
    EXPECT_EQ(read->sectorName, "BIG HALL");
    ASSERT_EQ(read->sectorLeafs.GetNumInArray(), 1);
    EXPECT_EQ(read->sectorLeafs[0], &back.leafList[5]);
    ASSERT_EQ(read->sectorPortals.GetNumInArray(), 1);
    EXPECT_EQ(FirstCorner(read->sectorPortals[0]), portalCorner);
    EXPECT_EQ(read->activated, -1);
    EXPECT_EQ(read->rendered, -1);
    EXPECT_EQ(back.GetSectorByName("BIG HALL"), read);
    // Box walks of the tree read start at their cells' nodes: a box inside
    // one of its 100-unit cells at that leaf.
    ASSERT_TRUE(back.boxStarts);
    // The point (125, 125) lies in the cell from 100 to 200 on both axes. The box below spans 120
    // to 130, so it stays inside that one cell and its walk may start at the leaf.
    const zCBspTreeNodeBase* cellLeaf = back.GetRoot()->FindLeaf(zVEC3(125, 0, 125));
    EXPECT_EQ(back.GetBoxStart(Box(120, -10, 120, 130, 10, 130)), cellLeaf);

    // Saved again, the node records are the same byte for byte.
    const std::vector<uint8_t> first = Find(Chunks(Bytes()), 0xC040)->data;
    Save(back, "W2.BIN");
    EXPECT_EQ(Find(Chunks(Bytes("W2.BIN")), 0xC040)->data, first);
}

TEST_F(zCBspTest, AnIndoorTreeWritesNoSectorChunk)
{
    zCBspTree tree;
    zBspGridTree grid(tree, zBSP_MODE_INDOOR, 2);
    Save(tree);
    // A missing chunk is the indoor form; an outdoor tree with no sectors has the chunk with a
    // count of 0 instead.
    EXPECT_EQ(Find(Chunks(Bytes()), 0xC050), nullptr);
}

TEST_F(zCBspTest, OtherVersionsAndTheSkipFlagPassOverTheBlock)
{
    zCBspTree tree;
    MakeIndoorTree(tree);
    Save(tree);
    std::string bytes = Bytes();
    const size_t blockSize = bytes.size();
    // Stands for whatever follows the block in a larger file. Reading it back after LoadBIN shows
    // that the position is neither short of the block's end nor past it.
    bytes += "NEXT";
    // One above the current 327680. The version has to match exactly, so a higher one is passed
    // over just like a lower one.
    const uint32_t newer = 327681;
    std::string other = bytes;
    std::memcpy(other.data(), &newer, 4);

    struct { const char* what; const std::string* data; int skip; const char* warning; } cases[] = {
        { "newer version", &other, 0, "D: BSP: Skipping BSP/Mesh Chunk, cannot read old format, file: 327681, now: 327680" },
        { "skip flag",     &bytes, 1, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutBytes(*c.data);
        zCBspTree target;
        zCLogRecorder log;
        zCFileBin file;
        ASSERT_TRUE(file.BinOpen("W.BIN"));
        EXPECT_EQ(target.LoadBIN(file, c.skip), 0);
        // The version does not match or the caller asked to skip, yet the length word still leads
        // to the end of the block.
        EXPECT_EQ(file.BinPos(), long(blockSize));
        char next[4];
        EXPECT_EQ(file.BinRead(next, 4), 4);
        EXPECT_EQ(std::string(next, 4), "NEXT");
        // A skipped block leaves the target as it was constructed, with a lone leaf as root.
        EXPECT_TRUE(target.bspRoot->IsLeaf());
        if (c.warning) {
            EXPECT_TRUE(log.Contains(c.warning));
        } else {
            EXPECT_TRUE(log.Contains("D: BSP: Skipping BSP/Mesh File-Chunk.."));
            EXPECT_FALSE(log.Contains("cannot read old format"));
        }
    }
}

TEST_F(zCBspTest, ReadingReportsItsSteps)
{
    zCBspTree tree;
    MakeIndoorTree(tree);
    Save(tree);
    // Started after the save, so only messages of the load can match.
    zCLogRecorder log;
    zCBspTree back;
    ASSERT_EQ(Load(back), 1);
    for (const char* step : { "D: BSP: Loading Mesh & BSP..", "D: MESH: Loading Mesh..", "D: BSP : Loading Tree.." })
        EXPECT_TRUE(log.Contains(step)) << step;
}

TEST_F(zCBspTest, AOneLeafLevelRoundTrips)
{
    zCBspTree tree;
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 1);
    ASSERT_TRUE(tree.bspRoot->IsLeaf());
    tree.numNodes = 1;                                          // as the conversion counts a lone leaf
    Save(tree);
    const std::vector<zTChunk> chunks = Chunks(Bytes());
    const zTChunk* nodes = Find(chunks, 0xC040);
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes->data.size(), 8u + 32u);                    // the counts and one leaf record

    zCBspTree back;
    ASSERT_EQ(Load(back), 1);
    ASSERT_TRUE(back.bspRoot->IsLeaf());
    EXPECT_EQ(back.bspRoot, &back.leafList[0]);
    // The single cell of this grid holds two triangles, both in the root leaf.
    EXPECT_EQ(back.bspRoot->numPolys, 2);
    EXPECT_EQ(back.bspRoot->bbox3D.maxs, tree.bspRoot->bbox3D.maxs);
    Save(back, "W2.BIN");
    EXPECT_EQ(Find(Chunks(Bytes("W2.BIN")), 0xC040)->data, nodes->data);

    zCBspTree empty;                                            // as constructed: no node at all
    empty.mesh = new zCMesh;
    Save(empty, "E.BIN");
    zCBspTree emptyBack;
    // Even a tree saved without nodes loads successfully, and the result has a leaf as its root
    // rather than a null pointer.
    ASSERT_EQ(Load(emptyBack, 0, nullptr, "E.BIN"), 1);
    EXPECT_TRUE(emptyBack.bspRoot->IsLeaf());
}

// ----------------------------------------------------------------------------
//  Damaged blocks: refused, the old tree kept, the file after the block
// ----------------------------------------------------------------------------

class zCBspDamaged : public zCBspTest {
protected:
    void SetUp() override
    {
        zCBspTest::SetUp();
        zCBspTree source;
        MakeIndoorTree(source);
        Save(source);
        good = Bytes();
        chunks = Chunks(good);
        // Built here and not as a plain member, so that the tree is made after the base SetUp and
        // can be destroyed before the base TearDown.
        old.emplace();
        // The helper fills the tree and may go at the end of SetUp; the tree keeps its 4 leaves
        // and 48 polygons, 12 for each room.
        zBspGridTree grid(*old, zBSP_MODE_INDOOR, 2);
        oldRoot = old->bspRoot;
        oldMesh = old->mesh;
    }
    void TearDown() override
    {
        // The old tree has to go first, while the scratch root is still in place.
        old.reset();
        zCBspTest::TearDown();
    }
    // Loads `bytes` + "NEXT" into the old tree and checks it was refused.
    void ExpectRefused(const std::string& bytes, const char* what)
    {
        SCOPED_TRACE(what);
        PutBytes(bytes + "NEXT");
        zCLogRecorder log;
        long after = 0;
        EXPECT_EQ(Load(*old, 0, &after), 0);
        EXPECT_EQ(old->bspRoot, oldRoot);
        EXPECT_EQ(old->mesh, oldMesh);
        EXPECT_EQ(old->numLeafs, 4);
        EXPECT_EQ(old->mesh->numPoly, 48);
        EXPECT_TRUE(log.Contains("D: zBSP(zCBspTree::LoadBIN): damaged block")) << what;
        const size_t fileSize = bytes.size() + 4;
        // Where the file position must end up: at 8 + length, but not past the file's end. With
        // fewer than 8 bytes of block there is no length of its own, so the file's end is
        // expected. Cut at 20 with the original length, the position is the end of the file at 24.
        // With the length fitted to 12 it is 8 + 12 = 20, right before "NEXT".
        uint32_t length = uint32_t(fileSize);
        if (bytes.size() >= 8)
            std::memcpy(&length, bytes.data() + 4, 4);
        EXPECT_EQ(after, long(std::min<size_t>(size_t(8) + length, fileSize))) << what;
    }
    size_t Offset(uint16_t id) const { return Find(chunks, id)->offset; }
    // Makes the length word agree with the bytes present. The string must have at least 8 bytes,
    // or the subtraction wraps and the copy writes outside it; callers check this first.
    static std::string WithLength(std::string bytes)
    {
        const uint32_t length = uint32_t(bytes.size() - 8);
        std::memcpy(bytes.data() + 4, &length, 4);
        return bytes;
    }
    // Overwrites as many bytes as T has, so the type of the argument matters: uint8_t changes one
    // flag byte, uint32_t a whole count. The block keeps its size, so its length word stays right
    // and only the patched value is wrong.
    template <typename T> std::string Patched(size_t at, T value) const
    {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    }

    std::string good;
    std::vector<zTChunk> chunks;
    std::optional<zCBspTree> old;
    zCBspTreeNodeBase* oldRoot = nullptr;
    zCMesh* oldMesh = nullptr;
};

TEST_F(zCBspDamaged, BadIndicesCountsAndFlagsAreRefused)
{
    // A chunk head is 6 bytes, a 16-bit id and a 32-bit length, so the data starts at offset + 6.
    const size_t polys = Offset(0xC010) + 6;
    const size_t nodes = Offset(0xC040) + 6;
    // Behind the two counts (8 bytes) and the root's box and polygon range (24 + 8) stands the
    // root's flag byte.
    const size_t rootFlags = nodes + 8 + 32;
    ExpectRefused(Patched(polys + 4, int32_t(-1)), "polygon index -1");
    // The mesh has four polygons, so 3 is the last valid index and 4 the first one past it.
    ExpectRefused(Patched(polys + 8, int32_t(4)), "polygon index past the mesh");
    // At 4 bytes an index this count needs 2^32 bytes, which is 0 in 32-bit arithmetic. A size
    // check done in 32 bits would let it through.
    ExpectRefused(Patched(polys, uint32_t(0x40000000)), "polygon count past the chunk");
    ExpectRefused(Patched(nodes, uint32_t(1)), "fewer nodes than the records");
    ExpectRefused(Patched(nodes + 4, uint32_t(2)), "fewer leaves than the records");
    ExpectRefused(Patched(nodes + 4, uint32_t(0x7FFFFFFF)), "leaf count past the chunk");
    // The root's first polygon becomes 3 while its count stays 4, so the range would end at 7 in a
    // list of 4.
    ExpectRefused(Patched(nodes + 8 + 24, uint32_t(3)), "polygon range past the list");
    // 0x17 is the valid 7 plus the bit 0x10, which belongs to none of the four child flags.
    ExpectRefused(Patched(rootFlags, uint8_t(0x17)), "unknown child flag");
    // 6 is 2 + 4: a back child, and the leaf mark of a front child that is not there.
    ExpectRefused(Patched(rootFlags, uint8_t(0x06)), "leaf flag of a missing child");
    // Changes only the id, so a second 0xC010 stands where 0xC040 is due.
    ExpectRefused(Patched(Offset(0xC040), uint16_t(0xC010)), "chunks out of order");
}

TEST_F(zCBspDamaged, ABlockCutAnywhereIsRefused)
{
    // Cuts in the head: an empty file, inside the version, inside the length, just behind the
    // head, and a little further on. The loop adds three cuts for each chunk: before it, halfway
    // through its 6-byte head and in the middle of its data.
    std::vector<size_t> cuts = { 0, 3, 7, 8, 20 };
    for (const zTChunk& c : chunks) {
        cuts.push_back(c.offset);
        cuts.push_back(c.offset + 3);
        cuts.push_back(c.offset + 6 + c.data.size() / 2);
    }
    cuts.push_back(good.size() - 1);
    for (size_t cut : cuts) {
        // Each cut is tried in two forms. With the original length the block claims more than the
        // file has; with a fitted length it is consistent in size but ends too early, and the
        // bytes of "NEXT" must not be taken for its missing part.
        const std::string part = good.substr(0, cut);
        ExpectRefused(part, ("cut at " + std::to_string(cut)).c_str());
        if (cut >= 8)
            ExpectRefused(WithLength(part), ("cut at " + std::to_string(cut) + ", length fitted").c_str());
    }
}

TEST_F(zCBspDamaged, ASectorNameWithoutLineFeedIsRefused)
{
    zCBspTree source;
    zBspGridTree grid(source, zBSP_MODE_OUTDOOR, 2);
    auto* sector = new zCBspSector;
    sector->sectorName = "A";
    source.sectorList.Append(sector);
    Save(source);
    std::string bytes = Bytes();
    // Steps over the chunk head (6), the sector count (4) and the name "A" (1) to the line feed
    // that ends the name. The ASSERT below catches a change of this layout before the wrong byte
    // is patched.
    const size_t at = Find(Chunks(bytes), 0xC050)->offset + 6 + 4 + 1;
    ASSERT_EQ(bytes[at], '\n');
    bytes[at] = 'X';
    ExpectRefused(bytes, "name without line feed");
}

TEST_F(zCBspDamaged, AWrongChunkVersionIsFatalAndTheOldTreeStays)
{
    // The version is the first word of the chunk's data, right behind the 6-byte head.
    const std::string bytes = Patched(Offset(0xC000) + 6, uint16_t(1));
    PutBytes(bytes);
    {
        // While this object lives, a fatal report is thrown as an exception. The braces end it
        // before the second half, which needs a report that returns.
        zCFatalCapture fatal;
        EXPECT_THROW(Load(*old), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find("D: zBSP(zCBspTree::LoadBIN): wrong bsp-file version, engine: 0, file: 1"),
                  std::string::npos);
    }
    EXPECT_EQ(old->bspRoot, oldRoot);

    // When the report returns, the block is refused like any other.
    zLOG::zTExitCallback exit = zLOG::exitCallback;
    // Without a callback the fatal report returns and LoadBIN has to refuse the block by itself.
    // The callback is global, so it is put back after the call; the check in between is an EXPECT,
    // which cannot leave the test before that.
    zLOG::exitCallback = nullptr;
    long after = 0;
    EXPECT_EQ(Load(*old, 0, &after), 0);
    zLOG::exitCallback = exit;
    EXPECT_EQ(after, long(bytes.size()));
    EXPECT_EQ(old->bspRoot, oldRoot);
    EXPECT_EQ(old->mesh, oldMesh);
}

TEST_F(zCBspTest, SavingFailsWhenTheMeshCannotBeWritten)
{
    zCBspTree tree;
    MakeIndoorTree(tree);
    // These come on top of the corners the triangles already use, so there are more vertices than
    // a 16-bit index can number.
    for (int i = 0; i < 65536; ++i)
        tree.mesh->AddVertex(zVEC3(float(i), 0, 0));
    zLOG::zTExitCallback exit = zLOG::exitCallback;
    // Lets a fatal report return, so that the failure shows as the result of SaveBIN.
    zLOG::exitCallback = nullptr;
    Save(tree, "W.BIN", false);
    zLOG::exitCallback = exit;
}

// ----------------------------------------------------------------------------
//  Sectors and their materials
// ----------------------------------------------------------------------------

TEST_F(zCBspTest, PortalSectorNamesSplitAtColonAndUnderscore)
{
    // The front name is what stands between the colon and the first underscore, or from the start
    // if there is no colon. The back name is everything behind that first underscore, so "P:A_B_C"
    // gives "B_C". Without an underscore the back name is the whole text with its prefix, as in
    // "P:HALL".
    const struct { const char* name; const char* front; const char* back; } cases[] = {
        { "P:HALL_CAVE", "HALL", "CAVE" },
        { "P:_CAVE",     "",     "CAVE" },
        { "P:HALL",      "HALL", "P:HALL" },
        { "HALL_CAVE",   "HALL", "CAVE" },
        { "P:A_B_C",     "A",    "B_C" },
    };
    for (const auto& c : cases) {
        zTEXT front, back;
        GetPortalSectorNames(c.name, front, back);
        EXPECT_EQ(front, c.front) << c.name;
        EXPECT_EQ(back, c.back) << c.name;
    }
}

TEST_F(zCBspTest, SectorMaterialsAreLinkedByName)
{
    zCBspTree tree;
    for (const char* name : { "A", "B", "A" }) {
        auto* sector = new zCBspSector;
        sector->sectorName = name;
        tree.sectorList.Append(sector);
    }
    // Of two sectors with the same name the first in the list is found. The name must match in
    // full and in case, and an empty name finds nothing.
    EXPECT_EQ(tree.GetSectorByName("A"), tree.sectorList[0]);
    EXPECT_EQ(tree.GetSectorByName(""), nullptr);
    EXPECT_EQ(tree.GetSectorByName("a"), nullptr);
    EXPECT_EQ(tree.GetSectorByName("AB"), nullptr);

    // "P:" links front and back to the two sectors named, "S:" links both sides to the one sector
    // before the underscore. A name without a sector leaves its side null. "PN:" and a "P:" that
    // is not at the start link nothing.
    const char* names[] = { "P:A_B", "PN:A_B", "S:A_WOOD", "P:A_NOWHERE", "XP:A_B" };
    std::vector<zCMaterial*> mats;
    for (const char* name : names) {
        mats.push_back(new zCMaterial);
        mats.back()->name = name;
        // Starts at 1 so that the change to 2 on a linked portal material can be seen, and its
        // absence on "PN:" too.
        mats.back()->alphaFunc = 1;
    }
    // No materials are passed in: the call finds the existing ones by itself.
    tree.LinkSectorMaterials();
    zCBspSector* a = tree.sectorList[0];
    zCBspSector* b = tree.sectorList[1];
    EXPECT_EQ(mats[0]->bspSectorFront, a);
    EXPECT_EQ(mats[0]->bspSectorBack, b);
    EXPECT_EQ(mats[0]->alphaFunc, 2);
    EXPECT_EQ(mats[1]->bspSectorFront, nullptr);
    EXPECT_EQ(mats[1]->alphaFunc, 1);
    EXPECT_EQ(mats[2]->bspSectorFront, a);
    EXPECT_EQ(mats[2]->bspSectorBack, a);
    EXPECT_EQ(mats[3]->bspSectorFront, a);
    EXPECT_EQ(mats[3]->bspSectorBack, nullptr);
    EXPECT_EQ(mats[4]->bspSectorFront, nullptr);
    // The materials outlive the sectors they point to, so disposing the tree must set these links
    // to null or they would dangle.
    tree.DisposeTree();                                         // the sectors go, the links with them
    EXPECT_EQ(mats[0]->bspSectorFront, nullptr);
    EXPECT_EQ(mats[2]->bspSectorBack, nullptr);
    for (zCMaterial* mat : mats)
        mat->Release();
}

// ----------------------------------------------------------------------------
//  Queries
// ----------------------------------------------------------------------------

TEST_F(zCBspTest, FindLeafSendsPointsOnThePlaneToTheFront)
{
    zCBspTree tree;
    MakeIndoorTree(tree);
    // Points up to 0.001 behind a plane still go to the front. At x = -0.002 the root sends the
    // point back, and z = 5 then picks the inner node's front leaf; with z = -5 it is the back
    // leaf.
    const struct { zVEC3 point; zCBspTreeLeaf* leaf; } cases[] = {
        { zVEC3(0, 0, 5),       &tree.leafList[0] },           // on the root plane
        { zVEC3(-0.0005f, 0, 5), &tree.leafList[0] },           // within 0.001 behind
        { zVEC3(-0.002f, 0, 5),  &tree.leafList[1] },
        { zVEC3(-5, 0, -5),      &tree.leafList[2] },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tree.bspRoot->FindLeaf(c.point), c.leaf) << c.point.x << " " << c.point.z;
    EXPECT_EQ(tree.leafList[2].FindLeaf(zVEC3(100, 0, 100)), &tree.leafList[2]);   // a leaf is its own answer
    // Where a child is missing there is no leaf to return, so callers have to expect null.
    tree.nodeList[1].back = nullptr;
    EXPECT_EQ(tree.bspRoot->FindLeaf(zVEC3(-5, 0, -5)), nullptr);
}

TEST_F(zCBspTest, BoxesAgainstNodePlanes)
{
    zCBspTreeNode general;
    general.plane = zPLANE{ 0, zVEC3(1, 0, 0) };
    // The type is worked out from the plane, so the plane must be set first. It also decides how
    // ClassifyBox tests: by the plane's normal or by one coordinate.
    general.CalcPlaneType(zBSP_MODE_INDOOR);
    zCBspTreeNode axis;
    axis.plane = zPLANE{ 10, zVEC3(0, 0, 1) };
    axis.CalcPlaneType(zBSP_MODE_OUTDOOR);
    EXPECT_EQ(axis.planeType, zBSP_PLANE_AXIS + 2);
    // The two kinds treat a touching box differently. For the general plane a box from x = -5 to 0
    // has its far corner at distance 0, which counts as in front, so it spans. For the axis plane
    // at 10 a box whose maximum is exactly 10 is behind.
    const struct { const zCBspTreeNode* node; zAABB3D box; int side; const char* what; } cases[] = {
        { &general, Box(-5, 0, 0, 0, 1, 1), zPLANE_SPANNING, "touching from behind" },
        { &general, Box(0, 0, 0, 5, 1, 1),  zPLANE_INFRONT,  "touching from the front" },
        { &general, Box(-5, 0, 0, -1, 1, 1), zPLANE_BEHIND,  "behind" },
        { &axis,    Box(0, 0, 0, 1, 1, 10),  zPLANE_BEHIND,   "max on the split" },
        { &axis,    Box(0, 0, 10, 1, 1, 20), zPLANE_INFRONT,  "min on the split" },
        { &axis,    Box(0, 0, 9, 1, 1, 11),  zPLANE_SPANNING, "across" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.node->ClassifyBox(c.box), c.side) << c.what;
}

TEST_F(zCBspTest, GatherPolysInBoxUsesLeafBoxesAndOneSharedBuffer)
{
    zCBspTree tree;
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 4);
    // A junk pointer and a count of -1, so the check below shows that the count is written even
    // when nothing is found.
    zCPolygon** list = reinterpret_cast<zCPolygon**>(1);
    int count = -1;
    EXPECT_EQ(tree.bspRoot->GatherPolysInBox(Box(1000, 0, 1000, 1100, 10, 1100), list, count), 0);
    EXPECT_EQ(count, 0);

    zCBspTreeLeaf* cell = tree.bspRoot->FindLeaf(zVEC3(15, 0, 15));
    ASSERT_NE(cell, nullptr);
    cell->polyList[0]->flags = 1;                               // a portal in cell (0, 0)
    ASSERT_EQ(tree.bspRoot->GatherPolysInBox(Box(10, -50, 10, 20, 50, 20), list, count), 1);
    EXPECT_EQ(count, 1);                                        // the cell's other triangle
    EXPECT_EQ(list[0], cell->polyList[1]);
    // Copies the address of the buffer, not the polygons in it.
    zCPolygon** firstList = list;

    // The box runs from 150 to 250 on both axes and crosses the cell borders at 200, so it touches
    // 2 * 2 cells. A result that is still needed must be copied before the next gather overwrites
    // it.
    ASSERT_EQ(tree.bspRoot->GatherPolysInBox(Box(150, -50, 150, 250, 50, 250), list, count), 1);
    EXPECT_EQ(count, 8);                                        // four cells touched, two triangles each
    EXPECT_EQ(firstList, list);                                 // the same buffer: the first answer is gone
    EXPECT_NE(firstList[0], cell->polyList[1]);
}

TEST_F(zCBspTest, RayHitsSolidOnlyInMissingChildren)
{
    zCBspTree tree;
    MakeIndoorTree(tree);
    const zCBspTreeNodeBase* root = tree.bspRoot;
    EXPECT_EQ(root->RayHitsSolid(zVEC3(10, 0, 5), zVEC3(-10, 0, 5)), 0);
    // Makes the region x < 0, z > 0 solid. The ray below runs at z = 5 and enters it on crossing x
    // = 0.
    tree.nodeList[1].front = nullptr;
    EXPECT_EQ(root->RayHitsSolid(zVEC3(10, 0, 5), zVEC3(-10, 0, 5)), 1);
    EXPECT_EQ(root->RayHitsSolid(zVEC3(10, 0, 5), zVEC3(-0.05f, 0, 5)), 0);    // within the 0.1 band
    // Stays at x = -10 with z below 0, entirely in the leaf that still exists.
    EXPECT_EQ(root->RayHitsSolid(zVEC3(-10, 0, -5), zVEC3(-10, 0, -20)), 0);
}

TEST_F(zCBspTest, IndoorRaysReportSolidSpaceAndPolygonsOnlyWhenAsked)
{
    zCBspTree tree;
    zBspGridTree grid(tree, zBSP_MODE_INDOOR, 2);
    zVEC3 hit;
    // Not null on purpose: a miss has to reset it.
    zCPolygon* poly = reinterpret_cast<zCPolygon*>(1);
    // Inside room (0, 0), across its wall at x = 1: no solid space passed.
    EXPECT_EQ(tree.TestRay(zVEC3(50, 10, 50), zVEC3(0.5f, 10, 50), 0, 0, 0, hit, poly, nullptr), 0);
    // On a miss the polygon is null and the hit point is the end of the ray.
    EXPECT_EQ(poly, nullptr);
    EXPECT_EQ(hit, zVEC3(0.5f, 10, 50));
    // The same ray with the third argument, the polygon test, switched on now reports the wall at
    // x = 1.
    ASSERT_EQ(tree.TestRay(zVEC3(50, 10, 50), zVEC3(0.5f, 10, 50), 1, 0, 0, hit, poly, nullptr), 1);
    ASSERT_NE(poly, nullptr);
    EXPECT_NEAR(hit.x, 1.0f, 1e-3f);

    // Ends just short of the floor: less than 1 % short still hits.
    EXPECT_EQ(tree.TestRay(zVEC3(50, 40, 50), zVEC3(50, 0.3f, 50), 1, 0, 0, hit, poly, nullptr), 1);
    // The ray is 39.7 long and the floor lies 40 away: 40 / 39.7 = 1.0076, less than 1.01, so it
    // hits. Ending at 0.5 gives 40 / 39.5 = 1.0127, which is too far.
    EXPECT_NEAR(hit.y, 0.0f, 1e-3f);
    EXPECT_EQ(tree.TestRay(zVEC3(50, 40, 50), zVEC3(50, 0.5f, 50), 1, 0, 0, hit, poly, nullptr), 0);

    // A missing child is solid: the hit point is where the ray meets its plane.
    zCBspTreeNode* rootNode = static_cast<zCBspTreeNode*>(tree.bspRoot);
    // The next rays depend on a root split along x, with the half below 100 behind it.
    ASSERT_EQ(rootNode->plane.normal, zVEC3(1, 0, 0));
    rootNode->back = nullptr;
    ASSERT_EQ(tree.TestRay(zVEC3(150, 10, 50), zVEC3(50, 10, 50), 0, 0, 0, hit, poly, nullptr), 1);
    // A null polygon together with a result of 1 is how a hit on solid space differs from one on a
    // polygon.
    EXPECT_EQ(poly, nullptr);
    EXPECT_NEAR(hit.x, 100.0f, 1e-3f);
    // Solid space counts when the ray enters it, not when it starts there: from x = 50 in the
    // removed half out to 150 nothing is reported.
    EXPECT_EQ(tree.TestRay(zVEC3(50, 10, 50), zVEC3(150, 10, 50), 0, 0, 0, hit, poly, nullptr), 0);
}

TEST_F(zCBspTest, OutdoorRaysFindPolygonsAndSkipLeavesTheyPassAbove)
{
    zCBspTree tree;
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 4);
    zVEC3 hit;
    zCPolygon* poly = nullptr;
    const zVEC3 from(130, 100, 170), to(130, -100, 170);
    // Outdoors a polygon is reported with either value, while the indoor test needs 1 to report
    // one.
    for (int polyTest : { 0, 1 }) {
        ASSERT_EQ(tree.TestRay(from, to, polyTest, 0, 0, hit, poly, nullptr), 1) << polyTest;
        ASSERT_NE(poly, nullptr);
        EXPECT_EQ(tree.bspRoot->FindLeaf(hit), tree.bspRoot->FindLeaf(from));
        EXPECT_NEAR(hit.x, 130.0f, 1e-3f);
        EXPECT_LT(std::fabs(hit.y), 25.0f);
    }
    // A diagonal across several cells finds the first surface on its way.
    ASSERT_EQ(tree.TestRay(zVEC3(10, 200, 10), zVEC3(390, -200, 390), 1, 0, 0, hit, poly, nullptr), 1);
    EXPECT_LT(hit.x, 390.0f);

    // Leaves whose tops lie below the segment are not tested at all.
    for (int i = 0; i < tree.numLeafs; ++i)
        tree.leafList[i].bbox3D.maxs.y = -150.0f;
    // The ray goes no lower than y = -140, above all the lowered tops at -150. The polygons
    // themselves have not moved, so only the box check can cause this miss.
    EXPECT_EQ(tree.TestRay(from, zVEC3(130, -140, 170), 1, 0, 0, hit, poly, nullptr), 0);
    EXPECT_EQ(poly, nullptr);
}

// Each ray test keeps its state to itself: rays traced on several threads at
// once give what they give one after the other.
TEST_F(zCBspTest, RaysTracedOnSeveralThreadsAnswerAsOnOne)
{
    for (int mode : { zBSP_MODE_INDOOR, zBSP_MODE_OUTDOOR }) {
        SCOPED_TRACE(mode);
        zCBspTree tree;
        zBspGridTree grid(tree, mode, 6);
        struct Answer { int result; zVEC3 hit; zCPolygon* poly; int solid; };
        // The ray depends on the index alone, so it is the same whichever thread traces it. The
        // different divisors mix start, end and the three option flags across the rays.
        auto trace = [&tree](int i) {
            const zVEC3 from(float(i % 37) * 16.0f + 3.0f, 90.0f - float(i % 11) * 15.0f, float(i % 29) * 20.0f + 5.0f);
            const zVEC3 to(590.0f - float(i % 31) * 19.0f, float(i % 7) * 14.0f - 40.0f, float(i % 23) * 25.0f + 7.0f);
            Answer a{};
            a.result = tree.TestRay(from, to, i % 2, i % 3 == 0, i % 5 == 0, a.hit, a.poly, nullptr);
            a.solid = tree.bspRoot->RayHitsSolid(from, to);
            return a;
        };
        constexpr int kRays = 4000;
        // Both lists get their full size up front. The threads then write to separate elements and
        // nothing is reallocated, so no lock is needed.
        std::vector<Answer> alone(kRays), together(kRays);
        for (int i = 0; i < kRays; ++i)
            alone[size_t(i)] = trace(i);
        // Thread t takes the rays t, t + 4, t + 8 and so on. It captures t by value, because the
        // loop changes the variable while the thread runs.
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = t; i < kRays; i += 4)
                    together[size_t(i)] = trace(i);
            });
        // All threads must have ended before their answers are read.
        for (std::thread& thread : threads)
            thread.join();
        int hits = 0;
        for (int i = 0; i < kRays; ++i) {
            const Answer& a = alone[size_t(i)];
            const Answer& b = together[size_t(i)];
            // Compared exactly, without a tolerance: the same calculation on the same ray has to
            // give the same bits.
            ASSERT_EQ(a.result, b.result) << i;
            ASSERT_EQ(a.poly, b.poly) << i;
            ASSERT_EQ(a.hit, b.hit) << i;
            ASSERT_EQ(a.solid, b.solid) << i;
            hits += a.poly != nullptr;
        }
        // Keeps the comparison from passing on misses alone: more than 400 of the 4000 rays must
        // have hit a polygon.
        EXPECT_GT(hits, kRays / 10);
    }
}

TEST_F(zCBspTest, NearestHitKeepsTheFirstOfEqualDistancesAndOpaqueOnlySkipsBlended)
{
    zCBspTree tree;
    zBspGridTree grid(tree, zBSP_MODE_OUTDOOR, 1);
    zCMesh* mesh = tree.mesh;
    zCPolygon* a = tree.treePolyList[0];
    // Built on the same three vertices, so a ray meets both polygons at exactly the same distance.
    zCPolygon* twin = mesh->AddPoly(a->vertex[0], a->vertex[1], a->vertex[2]);
    // Takes the place of the tree's own array and is handed over to the tree, so it comes from
    // new[] like the one deleted here. The cell's second triangle drops out of the list.
    zCPolygon** list = new zCPolygon*[2]{ a, twin };
    delete[] tree.treePolyList;
    tree.treePolyList = list;
    tree.numPolys = 2;
    // The leaf points into the tree's list, so it must be moved along or it would read the freed
    // array.
    tree.bspRoot->polyList = list;
    tree.bspRoot->numPolys = 2;

    const zVEC3 from(20, 100, 20), to(20, -100, 20);
    zVEC3 hit;
    zCPolygon* poly = nullptr;
    ASSERT_EQ(tree.TestRay(from, to, 1, 0, 0, hit, poly, nullptr), 1);
    EXPECT_EQ(poly, a);
    // The tree and its leaf share this array, so the swap reverses the order of testing. The
    // winner changes with it: a later polygon replaces the hit only if it is nearer.
    std::swap(list[0], list[1]);
    ASSERT_EQ(tree.TestRay(from, to, 1, 0, 0, hit, poly, nullptr), 1);
    EXPECT_EQ(poly, twin);

    zCMaterial* glass = new zCMaterial;
    glass->alphaFunc = 2;
    // The twin is first in the list now and would win the tie. Asking for opaque polygons only
    // makes the ray pass over it and return the other.
    twin->SetMaterial(glass);
    ASSERT_EQ(tree.TestRay(from, to, 0, 1, 0, hit, poly, nullptr), 1);
    EXPECT_EQ(poly, a);
    twin->flags = 1;                                            // portals: only skipped when asked
    a->flags = 1;
    EXPECT_EQ(tree.TestRay(from, to, 1, 0, 1, hit, poly, nullptr), 0);
    // Takes the material off the polygon before the test gives up its own reference.
    twin->SetMaterial(nullptr);
    glass->Release();
}

} // namespace
