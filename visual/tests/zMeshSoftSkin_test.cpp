// Tests of the soft-skin mesh: weight stream, node list and boxes, cache form, deformation.
#include "zMeshSoftSkin.h"
#include "zModelProto.h"
#include "zBareRenderer.h"
#include "zCamera.h"
#include "zFileBin.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A strip of `verts` vertices along x, triangles between neighbours; vertex
// v gets the links of links[v].
zCMeshSoftSkin* Skin(const std::vector<std::vector<zTWeightEntry>>& links)
{
    // Builds a skin with one reference, which the calling test gives back with Release.
    zCMeshSoftSkin* skin = new zCMeshSoftSkin;
    // Every second vertex is lifted to y = 1, so three neighbours never lie on one line and no
    // triangle is flat.
    for (size_t v = 0; v < links.size(); ++v)
        skin->AddVertex(zVEC3(float(v), float(v % 2), 0));
    // n vertices give n - 2 triangles: four vertices give 0-1-2 and 1-2-3, while one or two give
    // none, so those skins have a weight stream but no polygons.
    for (int v = 0; v + 2 < skin->numVert; ++v)
        skin->AddPoly(skin->vertList[v], skin->vertList[v + 1], skin->vertList[v + 2]);
    // The stream is allocated once for a fixed number of entries, so the links of all vertices are
    // summed before the first one is written.
    int entries = 0;
    for (const auto& l : links)
        entries += int(l.size());
    skin->AllocVertWeightStream(int(links.size()), entries);
    for (const auto& l : links) {
        // The stream runs vertex by vertex, a count followed by that many links; the count must go
        // in first and the vertices must follow the order of vertList.
        skin->AddNumWeightEntry(int(l.size()));
        for (const zTWeightEntry& e : l)
            skin->AddWeightEntry(e);
    }
    return skin;
}

zTWeightEntry Link(int node, float weight, zVEC3 pos = zVEC3(0, 0, 0))
{
    zTWeightEntry e;
    e.nodeIndex = node;
    e.weight    = weight;
    e.vertPosOS = pos;
    return e;
}

TEST(MeshSoftSkin, StreamSizeAndNodeList)
{
    zCMeshSoftSkin* skin = Skin({ { Link(5, 1) }, { Link(2, 0.5f), Link(5, 0.3f), Link(7, 0.2f) } });
    EXPECT_EQ(skin->visualKind, zVISUAL_KIND_SOFTSKIN);
    // Two vertices with four links between them: 2 counts of 4 bytes and 4 entries of 20 bytes
    // make 8 + 80 = 88.
    EXPECT_EQ(skin->vertWeightStream.size(), 88u);
    EXPECT_EQ(skin->GetVertWeightStreamSize(), 88);
    EXPECT_TRUE(skin->WeightStreamMatchesMesh());
    skin->BuildNodeIndexList();
    // Nodes are listed in the order they first appear in the stream, not sorted, and the second
    // link to node 5 adds nothing: 5, 2, 7.
    ASSERT_EQ(skin->nodeIndexList.numInArray, 3);
    EXPECT_EQ(skin->nodeIndexList[0], 5);
    EXPECT_EQ(skin->nodeIndexList[1], 2);
    EXPECT_EQ(skin->nodeIndexList[2], 7);
    skin->AddNumWeightEntry(1);                                 // past the allocation: refused
    EXPECT_EQ(skin->GetVertWeightStreamSize(), 88);
    skin->Release();
}

// A node that only ever stands second carries no polygon: a dummy box.
TEST(MeshSoftSkin, NodeBoxes)
{
    zCLogRecorder log;
    // The strip has triangles 0-1-2 and 1-2-3. The first links name nodes 1, 1, 2, 2, so nodes 1
    // and 2 get geometry, while node 3 appears only as the second link of vertex 1.
    zCMeshSoftSkin* skin = Skin({ { Link(1, 1) }, { Link(1, 0.6f), Link(3, 0.4f) }, { Link(2, 1) }, { Link(2, 1) } });
    skin->BuildNodeIndexList();
    skin->BuildNodeOBBList();
    ASSERT_EQ(skin->nodeOBBList.numInArray, 3);                 // nodes 1, 3, 2
    EXPECT_TRUE(log.Contains("D: MSH_SS: node without obb: 1"));
    // Node 3 sits at index 1 of the list. It still gets a box, tiny but present, so nodeOBBList
    // stays parallel to nodeIndexList.
    EXPECT_EQ(skin->nodeOBBList[1]->extent.x, 0.0001f);
    EXPECT_GT(skin->nodeOBBList[0]->extent.x, 0.01f);
    skin->Release();
}

TEST(MeshSoftSkin, SaveLoadSaveIsTheSame)
{
    zCScratchRoot root{ "skarbel-softskin" };
    zCLogRecorder log;
    zCMeshSoftSkin* skin = Skin({ { Link(0, 1, zVEC3(1, 2, 3)) }, { Link(0, 0.5f), Link(1, 0.5f, zVEC3(4, 5, 6)) },
                                  { Link(1, 1) } });
    skin->BuildNodeIndexList();
    skin->BuildNodeOBBList();
    // An ASSERT inside the lambda leaves only the lambda; if creating the file fails, the test
    // goes on to the next check.
    auto save = [](zCMeshSoftSkin* s, const char* name) {
        zCFileBin file;
        ASSERT_EQ(file.BinCreate(name), 0);
        s->Save(file);
        file.BinClose();
    };
    save(skin, "A.BIN");
    zCMeshSoftSkin* copy = new zCMeshSoftSkin;
    {
        zCFileBin file;
        ASSERT_TRUE(file.BinOpen("A.BIN"));
        EXPECT_EQ(copy->Load(file), 1);
    }
    EXPECT_EQ(copy->numVert, 3);
    EXPECT_EQ(copy->nodeIndexList.numInArray, 2);
    // Saving the loaded copy and comparing bytes covers what Load reads and Save writes, without a
    // check for each field.
    save(copy, "B.BIN");
    const std::vector<uint8_t> a = root.Get("A.BIN");
    EXPECT_EQ(a, root.Get("B.BIN"));
    // The length 10 has to be given: the literal begins with a zero byte, and without the length
    // the string would end there and be empty.
    EXPECT_EQ(std::string(a.begin(), a.begin() + 10), std::string("\x00\xE1\x04\x00\x00\x00\x00\x00\x00\x00", 10));

    // A stream longer than its chunk, a cut file: not loaded.
    std::vector<uint8_t> longer = a;
    // Counted from the end of the file: 6 closing bytes, a block of 4 + 60 for each of the two
    // nodes, their 2-byte count, the stream, then the 4 bytes of its length. With 3 counts and 4
    // links the stream is 12 + 80 = 92 bytes, so streamAt is a.size() - 232. A change to the
    // skin's nodes or to the format must be followed here.
    const size_t streamAt = a.size() - 6 - 2 * (4 + 60) - 2 - size_t(skin->GetVertWeightStreamSize()) - 4;
    // The third byte of the little-endian length becomes 0x10, which adds 16 * 65536 = 1048576
    // bytes to the 92 and carries the stream far past its chunk.
    longer[streamAt + 2] = 0x10;
    // Losing 30 bytes removes the 6 closing ones and 24 of the last node's block, so here the
    // stream is whole and the node boxes are cut short.
    std::vector<uint8_t> cut(a.begin(), a.end() - 30);
    for (const auto& bad : { longer, cut }) {
        root.Put("C.BIN", bad);
        zCMeshSoftSkin* broken = new zCMeshSoftSkin;
        zCFileBin file;
        ASSERT_TRUE(file.BinOpen("C.BIN"));
        EXPECT_EQ(broken->Load(file), 0);
        broken->Release();
    }
    copy->Release();
    skin->Release();
}

// Up to a camera distance of 500 every link counts; beyond it the first only.
TEST(MeshSoftSkin, DeformationByDistance)
{
    zCMeshSoftSkin* skin = Skin({ { Link(0, 0.5f, zVEC3(1, 0, 0)), Link(1, 0.5f, zVEC3(1, 0, 0)) } });
    const zMAT4 nodes[2] = { zMAT4::MakeTranslation(zVEC3(0, 10, 0)), zMAT4::MakeTranslation(zVEC3(0, 0, 20)) };
    // 500 itself still counts as near. The nodes place the link at (1, 10, 0) and (1, 0, 20); half
    // of each adds up to (1, 5, 10).
    skin->DeformVertices(nodes, 2, 500.0f);
    EXPECT_EQ(skin->vertList[0]->position, zVEC3(1, 5, 10));
    // Beyond the limit the first link is taken at full weight: (1, 10, 0), not its half (0.5, 5,
    // 0).
    skin->DeformVertices(nodes, 2, 501.0f);
    EXPECT_EQ(skin->vertList[0]->position, zVEC3(1, 10, 0));
    skin->Release();
}

// Every vertex comes out bit for bit as the sum, link by link, of weight
// times (node transform * position), a node the model lacks leaving the
// position in place.
TEST(MeshSoftSkin, DeformationIsTheWeightedSumOfTheLinks)
{
    // Besides plain links, the third vertex names node 9 of a three-node model and the fourth
    // starts with node -1; at the far distance that fourth vertex depends on the missing node
    // alone.
    const std::vector<std::vector<zTWeightEntry>> links = {
        { Link(0, 1.0f, zVEC3(0.1f, -2.3f, 7.7f)) },
        { Link(2, 0.3f, zVEC3(1.3f, 0.7f, -0.9f)), Link(1, 0.7f, zVEC3(-4.1f, 3.3f, 0.05f)) },
        { Link(1, 0.45f, zVEC3(3, 1, 2)), Link(9, 0.35f, zVEC3(-1, 5, 0.5f)), Link(0, 0.2f, zVEC3(0.3f, 0.3f, 0.3f)) },
        { Link(-1, 0.6f, zVEC3(2, 2, 2)), Link(2, 0.4f, zVEC3(1.1f, 1.9f, -3.7f)) },
    };
    zCMeshSoftSkin* skin = Skin(links);
    zMAT4 nodes[3];
    for (int n = 0; n < 3; ++n) {
        // The axis has squared length 0.09 + 0.64 + 0.25 = 0.98, so dividing by its root makes it
        // a unit vector. The translation is set afterwards, as this assignment replaces the whole
        // matrix.
        nodes[n] = zMAT4::MakeRotation(zVEC3(0.3f, 0.8f, -0.5f) * (1.0f / std::sqrt(0.98f)), 0.7f + 0.9f * float(n));
        nodes[n].SetTranslation(zVEC3(1.25f * float(n), -3.5f, 0.1f * float(n + 1)));
    }
    auto place = [&](const zTWeightEntry& e) {
        return e.nodeIndex < 0 || e.nodeIndex >= 3 ? e.vertPosOS : nodes[e.nodeIndex] * e.vertPosOS;
    };
    for (const float distance : { 100.0f, 900.0f }) {
        // The second distance runs on vertices already moved by the first, so a deformation that
        // started from the current positions instead of those in the stream would fail here.
        skin->DeformVertices(nodes, 3, distance);
        for (size_t v = 0; v < links.size(); ++v) {
            zVEC3 want = distance > 500.0f ? place(links[v][0]) : links[v][0].weight * place(links[v][0]);
            // The links are added in stream order, because float sums depend on the order and the
            // comparison below allows no tolerance.
            for (size_t k = 1; k < links[v].size() && distance <= 500.0f; ++k)
                want += links[v][k].weight * place(links[v][k]);
            const zVEC3 got = skin->vertList[v]->position;
            EXPECT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z) << "vertex " << v << " at " << distance;
        }
    }
    skin->Release();
}

} // namespace

namespace {

class zCCountingRenderer : public zCBareRenderer {
public:
    void DrawPoly(zCPolygon* poly) override
    {
        drawn.push_back(poly);
        for (int i = 0; i < poly->numClipVert; ++i)
            corners.push_back({ poly->clipVert[i]->vertScrX, poly->clipVert[i]->vertScrY });
    }
    std::vector<zCPolygon*> drawn;
    std::vector<std::pair<float, float>> corners;
};

// Camera-space positions projected through the active camera: shared
// vertices once, the screen clamped, back faces (and edge-on ones) left out.
TEST(MeshSoftSkin, RenderCamSpace)
{
    zCRenderCamera cam;
    // A point lands at x = 320 + 100 * X / Z and y = 240 - 100 * Y / Z, with screen y running
    // downwards.
    cam.vpCenterX = 320, cam.vpCenterY = 240, cam.projScale = 100, cam.vpRight = 639, cam.vpBottom = 479;
    zCRenderCamera* savedCam = zCRenderCamera::activeCam;
    zCRenderer* savedRenderer = zrenderer;
    zCCountingRenderer renderer;
    zCRenderCamera::activeCam = &cam;
    zrenderer = &renderer;

    zCMeshSoftSkin* skin = new zCMeshSoftSkin;
    // The first three corners project to (310, 250), (330, 250) and (320, 230); far would land at
    // x = 5320 and is held at 639, on the same line y = 250 as a and b.
    zCMeshVertex* a = skin->AddVertex(zVEC3(-1, -1, 10));
    zCMeshVertex* b = skin->AddVertex(zVEC3(1, -1, 10));
    zCMeshVertex* c = skin->AddVertex(zVEC3(0, 1, 10));
    zCMeshVertex* far = skin->AddVertex(zVEC3(500, -1, 10));
    zCPolygon* front = skin->AddPoly(a, b, c);                  // (A - B) x (C - B) above 0 on the screen
    skin->AddPoly(a, c, b);                                     // the same triangle seen from behind
    skin->AddPoly(a, b, far);                                   // edge-on: a, b and far on one screen line
    EXPECT_EQ(skin->RenderCamSpace(0), 1);
    ASSERT_EQ(renderer.drawn.size(), 1u);
    EXPECT_EQ(renderer.drawn[0], front);
    // Three polygons use nine corners but only four different vertices; far is counted too,
    // although its polygon is not drawn.
    EXPECT_EQ(zrenderer->drawStats.numVertTransformed, 4);
    EXPECT_EQ(zrenderer->drawStats.numPolysDrawn, 1);
    EXPECT_EQ(zrenderer->drawStats.numTrisDrawn, 1);
    EXPECT_FLOAT_EQ(a->vertScrX, 310.0f);
    EXPECT_FLOAT_EQ(a->vertScrY, 250.0f);
    EXPECT_FLOAT_EQ(far->vertScrX, 639.0f);                    // clamped to the view

    // The globals point at objects on this test's stack and must be put back before these go out
    // of scope.
    zCRenderCamera::activeCam = savedCam;
    zrenderer = savedRenderer;
    skin->Release();
}

} // namespace
