// Tests of the ASC reader's transform tracks and soft-skin weights.
#include "zAscTestKit.h"
#include "zMeshSoftSkin.h"
#include "zTestSupport.h"
#include "z3d.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Writes small ASC files, has a prototype read them and compares the resulting samples and skin
// weights with values worked out here. Track tests use two files: the first gives the node tree
// and the mesh side, the second adds one ani to the same prototype, so the tree has to be loaded
// first. Soft-skin tests put nodes, mesh and weight block into a single file. Both fixtures work
// in a scratch folder, record the log to check the reader's reports, and own one reference to
// their prototype, which TearDown releases.
class AscTracks : public ::testing::Test {
protected:
    zCScratchRoot root{ "skarbel-tracks" };
    zCLogRecorder log;
    zCModelPrototype* proto = new zCModelPrototype;

    void            TearDown() override { proto->Release(); }

    // Mesh and tree from `tree`, then one ani from `anim` over the window.
    zCModelAni*     Read(const std::string& tree, const std::string& anim, int first = 0, int last = -1, float maxFps = -1)
    {
        // Both files have fixed names, so another call overwrites them. A test that needs a second
        // ani beside the first writes its own file and calls Load3DSMAXAsc directly.
        zAscWriteFile("TREE.ASC", tree);
        zAscWriteFile("ANIM.ASC", anim);
        proto->modelProtoName = "TEST";
        zCModelAni* ani = nullptr;
        proto->Load3DSMAXAsc(ani, "TREE.ASC", "0", 0, 0, 0, 1, 1, -1);
        // Loading the tree must leave the pointer null. EXPECT is used because the ASSERT macros
        // return without a value and cannot stand in a function that returns a pointer.
        EXPECT_EQ(ani, nullptr);
        // With the default window of 0 to -1 the ani runs to the last key: the tests that leave it
        // out get as many frames as they wrote keys. The returned ani is registered in the
        // prototype and is not released by the tests.
        proto->Load3DSMAXAsc(ani, "ANIM.ASC", "WALK", first, last, 1, 0, 0, maxFps);
        return ani;
    }
    static zTAscNode Bone(const std::string& name, const std::string& parent = "", zTAscVert pos = { 0, 0, 0 })
    {
        zTAscNode n;
        n.name   = name;
        n.parent = parent;
        n.pos    = pos;
        return n;
    }
    // Turns file coordinates into engine coordinates: x is negated, the file's z becomes y, and
    // the file's y becomes negative z. A file position of (1, 2, 3) gives (-1, 3, -2).
    static zVEC3 Engine(float x, float y, float z) { return zVEC3(-x, z, -y); }
};

void ExpectNear(const zVEC3& got, const zVEC3& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// The sample as a matrix: rotation and position.
zMAT4 SampleMatrix(const zTMdl_AniSample& s)
{
    zMAT4 m = zMAT4::MakeIdentity();
    s.rotation.ToMatrix(m);
    m.SetTranslation(s.position);
    return m;
}

void ExpectMatrixNear(const zMAT4& got, const zMAT4& want, const char* what)
{
    // Three rows are compared, each with its w, which is where the position sits. The fourth row
    // is not looked at.
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(got.v[r].x, want.v[r].x, 1e-4f) << what << " row " << r;
        EXPECT_NEAR(got.v[r].y, want.v[r].y, 1e-4f) << what << " row " << r;
        EXPECT_NEAR(got.v[r].z, want.v[r].z, 1e-4f) << what << " row " << r;
        EXPECT_NEAR(got.v[r].w, want.v[r].w, 1e-4f) << what << " row " << r;
    }
}

TEST_F(AscTracks, WindowPicksSamplesByOrder)
{
    std::vector<zTAscKey> keys(50);
    // Each key stores its own number as x, so a sample tells which key it came from. The window 10
    // to 19 includes both ends and gives 10 samples: sample 0 must hold key 10, at x = -10 in
    // engine space.
    for (int f = 0; f < 50; ++f)
        keys[size_t(f)].pos = { float(f), 0, 0 };
    zTAscNode bip = Bone("Bip01");
    bip.extra = zAscTrack("Bip01", keys, true, false);
    zCAscWriter tree, anim;
    tree.Header(104).Scene(0, 49).Node(Bone("Bip01"));
    anim.Header(104).Scene(0, 49, 30).Node(bip);
    zCModelAni* ani = Read(tree.text, anim.text, 10, 19);
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(proto->SearchAni("WALK"), ani);
    EXPECT_EQ(ani->numFrames, 10);
    EXPECT_EQ(ani->numNodes, 1);
    EXPECT_EQ(ani->fpsRate, 30.0f);
    EXPECT_EQ(ani->ascName, "ANIM.ASC");
    EXPECT_EQ(ani->rootNodeIndex, 0);
    for (int f = 0; f < 10; ++f)
        ExpectNear(ani->GetSample(f, 0).position, Engine(float(10 + f), 0, 0), "root position");
}

// A missing track takes the exported pose; a child is relative to its
// parent's frame, and a parent without frames (FIX) lends its exported
// transform.
TEST_F(AscTracks, FallbacksAndLocalFrames)
{
    const int frames = 4;
    std::vector<zTAscKey> keys(frames);
    for (int f = 0; f < frames; ++f) {
        keys[size_t(f)].pos   = { float(f), 2, 3 };
        keys[size_t(f)].axis  = { 0, 0, 1 };
        // The angle starts at 0.2 and not at 0, so even the first frame differs from an unrotated
        // pose. The four frames have 0.2, 0.4, 0.6 and 0.8, each taken as a full angle and not as
        // a step from the frame before.
        keys[size_t(f)].angle = 0.2f * float(f + 1);
    }
    zTAscNode bip = Bone("Bip01");
    bip.axis  = { 1, 0, 0 };
    bip.angle = 0.5f;
    zTAscNode rotOnly = Bone("Bip01 RotOnly", "Bip01", { 5, 6, 7 });
    zTAscNode posOnly = Bone("Bip01 PosOnly", "Bip01");
    posOnly.axis  = { 0, 1, 0 };
    posOnly.angle = 0.7f;
    zTAscNode fix = Bone("Bip01 Fix 'FIX'", "Bip01", { 0, 0, 20 });
    zTAscNode child = Bone("Bip01 Hand", "Bip01 Fix");
    zCAscWriter tree;
    // The tree is written before any track is attached, so it gives the exported poses alone. The
    // same node variables then receive their tracks for the second file.
    tree.Header(104).Scene(0, frames - 1).Node(bip).Node(rotOnly).Node(posOnly).Node(fix).Node(child);

    bip.extra     = zAscTrack("Bip01", keys);
    rotOnly.extra = zAscTrack("Bip01 RotOnly", keys, false, true);
    posOnly.extra = zAscTrack("Bip01 PosOnly", keys, true, false);
    fix.extra     = zAscTrack("Bip01 Fix", keys);
    child.extra   = zAscTrack("Bip01 Hand", keys);
    // The text goes in ahead of the last three characters, the length of a closing tab, brace and
    // newline, so that the scale track lies inside the animation block. The reader has to report
    // it and still read the tracks around it.
    child.extra.insert(child.extra.size() - 3, "\t\t*CONTROL_SCALE_TRACK {\n\t\t\t*CONTROL_SCALE_SAMPLE 0\t1\t1\t1\n\t\t}\n");
    zCAscWriter anim;
    anim.Header(104).Scene(0, frames - 1).Node(bip).Node(rotOnly).Node(posOnly).Node(fix).Node(child);
    zCModelAni* ani = Read(tree.text, anim.text);
    ASSERT_NE(ani, nullptr);
    ASSERT_EQ(ani->numNodes, 4);                                // the FIX node has no track
    // Tracks are numbered without the FIX node, so the hand is track 3 here and its place in the
    // prototype's node list has to be looked up. A track number must not be used as a node index.
    EXPECT_EQ(ani->nodeIndexList[3], proto->FindNodeListIndex("BIP01 HAND"));
    EXPECT_TRUE(log.Contains("D: MDL: Skipped unsupported Controller: CONTROL_SCALE_TRACK {"));

    // Scene-space frames, as the reader shapes them: rotation x scale signs
    // (-1, 1, -1 for a scale of 1), the position in column 3.
    auto scene = [&](int f, bool pos, bool rot, const zCModelNode* node) {
        // The file's axis needs the change of coordinates, while nodeRotAxis is used as the node
        // stores it. The node is touched just when a track is missing, which is why callers with
        // both tracks may pass null.
        zVEC3 axis = Engine(0, 0, 1);
        zMAT4 m = rot ? zMAT4::MakeRotation(axis, 0.2f * float(f + 1)) : zMAT4::MakeRotation(node->nodeRotAxis, node->nodeRotAngle);
        m.PostScale(zVEC3(-1, 1, -1));
        m.SetTranslation(pos ? Engine(float(f), 2, 3) : node->trafoObjToWorld.GetTranslation());
        return m;
    };
    const zCModelNode* fixNode = proto->SearchNode("BIP01 FIX");
    for (int f = 0; f < frames; ++f) {
        // The expected local sample is the inverse of the parent's scene matrix times the node's
        // own. The root has no parent, so its sample is the scene matrix itself.
        const zMAT4 root = scene(f, true, true, nullptr);
        ExpectMatrixNear(SampleMatrix(ani->GetSample(f, 0)), root, "root in scene space");
        ExpectMatrixNear(SampleMatrix(ani->GetSample(f, 1)), root.Inverse() * scene(f, false, true, ani->nodeList[1]),
                         "rotation only: exported position");
        ExpectMatrixNear(SampleMatrix(ani->GetSample(f, 2)), root.Inverse() * scene(f, true, false, ani->nodeList[2]),
                         "position only: exported rotation");
        // The FIX node was given moving keys in the animation file, yet its exported transform is
        // expected as the parent in all four frames. Using those keys here would give a different
        // hand position.
        ExpectMatrixNear(SampleMatrix(ani->GetSample(f, 3)), fixNode->trafoObjToWorld.Inverse() * scene(f, true, true, nullptr),
                         "child of a FIX node");
    }
}

// Sample lines repeating the values of the line before, in the exporter's
// layout and out of it: the samples are those of the same file read by
// words line by line (each sample line behind a blank, which the words skip
// and the layout refuses). A line in the layout with "}" after its frame
// number closes its track.
TEST_F(AscTracks, RepeatedAndChangedSampleLinesReadAsByWords)
{
    const int frames = 60;
    const char* const positions[] = { "1.0000\t2.0000\t3.0000", "-0.5000\t0.2500\t12.1250", "0.1\t0.2\t0.3" };
    // The last entry starts with a run of 17 digits, so the comparison also covers a number far
    // longer than the usual four decimals.
    const char* const rotations[] = { "0.0000\t0.0000\t1.0000\t0.5000", "0.5774\t0.5774\t0.5774\t1.2000",
                                      "0.0000\t1.0000\t0.0000\t-0.3000", "12345678901234567\t0\t1\t0.1" };
    uint32_t seed = 5;
    auto next = [&seed] {
        // A fixed generator keeps the file the same on every run. The lowest bits of such a
        // generator repeat after a few steps, so they are shifted out before the remainders are
        // taken.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto track = [&](const char* keyword, const char* const* values, int numValues, bool blank) {
        std::string s;
        int pick = 0;
        for (int f = 0; f < frames; ++f) {
            // A new value is drawn on about three lines in ten and may be the old one again, so
            // long runs of equal values come up between the changes.
            if (next() % 10 < 3)
                pick = int(next() % uint32_t(numValues));
            // One front in four has two tabs instead of three. Together with the double space and
            // the line endings below, this mixes lines in and out of the exporter's layout within
            // one track.
            static const char* const fronts[] = { "\t\t\t", "\t\t\t", "\t\t\t", "\t\t" };
            std::string line = std::string(blank ? " " : "") + fronts[next() % 4] + keyword + (next() % 5 ? " " : "  ") +
                               std::to_string(f * 160) + "\t" + values[pick];
            switch (next() % 6) {
                case 0: line += "\r"; break;
                case 1: line += " "; break;
                default: break;
            }
            s += line + "\n";
        }
        // This line closes the track with its own brace, so the text built around it adds no
        // further one for the track, just the one that ends the animation block.
        return s + (blank ? " " : "") + "\t\t\t" + keyword + " 9999\t}\n";
    };
    auto anim = [&](bool blank) {
        // Restarting the seed makes both versions draw the same values, fronts and endings. The
        // blank itself draws nothing, so it is the sole difference between the two files.
        seed = 5;
        zCAscWriter w;
        w.Header(104).Scene(0, frames - 1);
        const char* const names[] = { "Bip01", "Bip01 A", "Bip01 B" };
        for (int i = 0; i < 3; ++i) {
            zTAscNode n = Bone(names[i], i == 0 ? "" : names[i - 1]);
            n.extra = std::string("\t*TM_ANIMATION {\n\t\t*NODE_NAME \"") + names[i] + "\"\n\t\t*CONTROL_POS_TRACK {\n" +
                      track("*CONTROL_POS_SAMPLE", positions, 3, blank) + "\t\t*CONTROL_ROT_TRACK {\n" +
                      track("*CONTROL_ROT_SAMPLE", rotations, 4, blank) + "\t}\n";
            w.Node(n);
        }
        return w.text;
    };
    zCAscWriter tree;
    tree.Header(104).Scene(0, frames - 1).Node(Bone("Bip01")).Node(Bone("Bip01 A", "Bip01")).Node(Bone("Bip01 B", "Bip01 A"));
    const zCModelAni* inLayout = Read(tree.text, anim(false), 5, 50);
    ASSERT_NE(inLayout, nullptr);
    zAscWriteFile("BYWORDS.ASC", anim(true));
    zCModelAni* byWords = nullptr;
    // The second ani goes into the same prototype under another name, so both are read against the
    // same nodes. The window 5 to 50 includes both ends: 50 - 5 + 1 = 46 frames.
    proto->Load3DSMAXAsc(byWords, "BYWORDS.ASC", "RUN", 5, 50, 1, 0, 0, -1);
    ASSERT_NE(byWords, nullptr);
    ASSERT_EQ(inLayout->numFrames, 46);
    ASSERT_EQ(byWords->numFrames, 46);
    ASSERT_EQ(byWords->numNodes, 3);
    // The samples are compared byte for byte, without a tolerance: both ways of reading must give
    // the very same numbers. The block holds 46 frames of 3 nodes.
    EXPECT_EQ(std::memcmp(inLayout->aniSamples, byWords->aniSamples, sizeof(zTMdl_AniSample) * 46 * 3), 0);
    // Two readings that both failed to pick up the values could still be equal, so at least one
    // later frame of the last node must differ from its first.
    bool moves = false;                                         // the values are read at all
    for (int f = 1; f < 46; ++f)
        moves |= std::memcmp(&byWords->GetSample(f, 2), &byWords->GetSample(0, 2), sizeof(zTMdl_AniSample)) != 0;
    EXPECT_TRUE(moves);
}

// Beyond 256 animated nodes the tables grow.
TEST_F(AscTracks, ThreeHundredAnimatedNodes)
{
    const std::vector<zTAscKey> keys(3);
    zCAscWriter tree, anim;
    tree.Header(104).Scene(0, 2);
    anim.Header(104).Scene(0, 2);
    for (int i = 0; i < 300; ++i) {
        const std::string name = i == 0 ? "Bip01" : "Bip01 B" + std::to_string(i);
        zTAscNode n = Bone(name, i == 0 ? "" : "Bip01");
        // The tree receives the node before its track is set. The assignment below then affects
        // the animation file alone.
        tree.Node(n);
        n.extra = zAscTrack(name, keys);
        anim.Node(n);
    }
    zCModelAni* ani = Read(tree.text, anim.text);
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(ani->numNodes, 300);
    EXPECT_EQ(ani->numFrames, 3);
    // Both files list the nodes in the same order and each node has a track, so track and node
    // numbers agree, also past 256.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(ani->nodeIndexList[i], i);
}

// ----------------------------------------------------------------------------
//  Soft-skin weights
// ----------------------------------------------------------------------------
class AscSoftSkin : public ::testing::Test {
protected:
    zCScratchRoot root{ "skarbel-skin" };
    zCLogRecorder log;
    zCModelPrototype* proto = new zCModelPrototype;
    // The skin node points to this mesh instead of holding a copy, so it is a member that outlives
    // the writing. Read starts it afresh each time.
    zTAscMesh mesh;

    void            TearDown() override { proto->Release(); }

    // A soft skin of one vertex a link list, on nodes A (at z 10), B and C.
    zCMeshSoftSkin* Read(const std::vector<std::vector<std::pair<std::string, float>>>& links, const std::string& verts = "")
    {
        mesh = zTAscMesh();
        // At least three vertices are made, enough for one face even when no links are given. With
        // more, each face moves on by one vertex: four vertices give (0, 1, 2) and (1, 2, 3).
        for (size_t i = 0; i < std::max<size_t>(links.size(), 3); ++i)
            mesh.verts.push_back({ float(i), 1, 2 });
        for (size_t i = 0; i + 2 < mesh.verts.size(); ++i)
            mesh.faces.push_back({ int(i), int(i + 1), int(i + 2), 0 });
        zTAscNode bip, a, b, c, skin;
        bip.name = "Bip01";
        a.name = "Bip01 A", a.parent = "Bip01", a.pos = { 0, 0, 10 };
        b.name = "Bip01 B", b.parent = "Bip01";
        c.name = "Bip01 C", c.parent = "Bip01";
        skin.name = "ZM_Skin", skin.mesh = &mesh, skin.softSkin = true;
        zCAscWriter w;
        w.Header(104).Scene(0, 0).Node(bip).Node(a).Node(b).Node(c).Node(skin);
        // A test may pass its own weight block to replace the generated one. The block says
        // ZM_SKIN while the node is called ZM_Skin; the two still have to be matched.
        w.text += verts.empty() ? zAscSoftSkinVerts("ZM_SKIN", links) : verts;
        zAscWriteFile("SKIN.ASC", w.text);
        proto->modelProtoName = "TEST";
        zCModelAni* ani = nullptr;
        proto->Load3DSMAXAsc(ani, "SKIN.ASC", "0", 0, 0, 0, 1, 1, -1);
        // Null stands for any count other than one, which is how a dropped soft skin shows up. The
        // skin stays with the prototype and is valid no longer than that.
        return proto->meshSoftSkinList.numInArray == 1 ? proto->meshSoftSkinList[0] : nullptr;
    }
    static std::vector<zTWeightEntry> Vertex(zCMeshSoftSkin* skin, int v)
    {
        // Weights are read in sequence and not by vertex number, so the walk restarts at vertex 0
        // and skips the entries of the vertices before v. Each vertex's count has to be asked for
        // before its entries are skipped or read.
        skin->ResetVertWeightIterator();
        for (int i = 0; i < v; ++i)
            skin->SkipWeightEntries(skin->GetNumWeightEntries());
        std::vector<zTWeightEntry> out(static_cast<size_t>(skin->GetNumWeightEntries()));
        for (zTWeightEntry& e : out)
            e = skin->GetWeightEntry();
        return out;
    }
};

TEST_F(AscSoftSkin, StrongestLinksAddUp)
{
    struct zTCase {
        std::vector<std::pair<std::string, float>> links;
        std::vector<float> kept;
    };
    // Each row is one vertex: the links in the file, then the weights expected in the skin. In the
    // first, three of four links stay and the missing 0.05 is shared equally, so 0.5 becomes about
    // 0.5167. In the third, two links already add up to 1 and remain as they are. In the last, the
    // kept weights add up to 1.205 and none is changed.
    const std::vector<zTCase> cases = {
        { { { "Bip01 A", 0.5f }, { "Bip01 B", 0.3f }, { "Bip01 C", 0.15f }, { "Bip01", 0.05f } },
          { 0.5f + 0.05f / 3, 0.3f + 0.05f / 3, 0.15f + 0.05f / 3 } },
        { { { "Bip01 A", 0.9f }, { "Bip01 B", 0.005f }, { "Bip01 C", 0.095f } }, { 0.9475f, 0.0525f } },
        { { { "Bip01 A", 0.7f }, { "Bip01 B", 0.3f } }, { 0.7f, 0.3f } },
        { { { "Bip01 A", 0.005f }, { "Bip01 B", 0.6f }, { "Bip01 C", 0.6f }, { "Bip01", 0.6f } }, { 0.005f, 0.6f, 0.6f } },
    };
    std::vector<std::vector<std::pair<std::string, float>>> links;
    for (const zTCase& c : cases)
        links.push_back(c.links);
    zCMeshSoftSkin* skin = Read(links);
    ASSERT_NE(skin, nullptr);
    for (size_t v = 0; v < cases.size(); ++v) {
        const std::vector<zTWeightEntry> got = Vertex(skin, int(v));
        ASSERT_EQ(got.size(), cases[v].kept.size()) << v;
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k].weight, cases[v].kept[k], 1e-5f) << v << " link " << k;
    }
    // Positions in the node's space: node A sits 10 up the file's z.
    const zTWeightEntry first = Vertex(skin, 0)[0];
    EXPECT_EQ(first.nodeIndex, proto->FindNodeListIndex("BIP01 A"));
    // The vertex is (0, 1, 2) in the file, which is (-0, 2, -1) in engine space. The inverse of
    // the node's transform then takes it into that node's space.
    ExpectNear(first.vertPosOS, proto->nodeList[first.nodeIndex]->trafoObjToWorld.Inverse() * zVEC3(-0.0f, 2, -1),
               "vertex in node space");
    EXPECT_EQ(skin->nodeIndexList.numInArray, skin->nodeOBBList.numInArray);
    // The first number is the largest link count found in the file, the one in brackets the number
    // kept for a vertex.
    EXPECT_TRUE(log.Contains("D: MDL: Parsed SoftSkin, maxLinks: 4(3)"));
}

TEST_F(AscSoftSkin, TwentyLinksAndUnknownNodes)
{
    std::vector<std::pair<std::string, float>> many;
    for (int i = 0; i < 20; ++i)
        many.push_back({ "Bip01 A", 0.05f });
    zCMeshSoftSkin* skin = Read({ many, { { "NOBODY", 1.0f } }, { { "Bip01 B", 1.0f } } });
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(log.Contains("D: MDL: Parsed SoftSkin, maxLinks: 20(3)"));
    // All twenty links name the same node, yet three separate entries remain: links to one node
    // are not merged.
    EXPECT_EQ(Vertex(skin, 0).size(), 3u);
    EXPECT_TRUE(log.Contains("vertex is linked to non-existant node: NOBODY"));
    // A link to an unknown node is reported and attached to node 0, so the vertex keeps a weight.
    EXPECT_EQ(Vertex(skin, 1)[0].nodeIndex, 0);
}

// A block that names no soft skin, gives another vertex count or a vertex
// without links is skipped; the soft skin without weights goes.
TEST_F(AscSoftSkin, UnusableBlocksAreSkipped)
{
    // No links are passed to Read, so the mesh has three vertices. The first block differs in the
    // name alone, the second in the count, and the third has the right count but an empty vertex
    // in the middle.
    const std::vector<std::pair<std::string, const char*>> blocks = {
        { "ZM_OTHER\n3\n1\t\"Bip01\"\t1\n1\t\"Bip01\"\t1\n1\t\"Bip01\"\t1\n", "no soft skin of this name" },
        { "ZM_SKIN\n2\n1\t\"Bip01\"\t1\n1\t\"Bip01\"\t1\n", "weights for 2 vertices" },
        { "ZM_SKIN\n3\n1\t\"Bip01\"\t1\n0\n1\t\"Bip01\"\t1\n", "vertex 1 of ZM_SKIN has 0 links" },
    };
    for (const auto& [block, report] : blocks) {
        // Each block gets a new prototype and an empty log. Otherwise nodes would pile up and a
        // report from an earlier block could satisfy the check.
        proto->Release();
        proto = new zCModelPrototype;
        log.Clear();
        EXPECT_EQ(Read({}, "*MESH_SOFTSKINVERTS {\n" + block + "}\n"), nullptr) << report;
        EXPECT_TRUE(log.Contains(report)) << report;
        EXPECT_TRUE(log.Contains("soft skin without weights dropped: ZM_SKIN")) << report;
        // The four are Bip01 and its children A, B and C; the skin node is not among them.
        EXPECT_EQ(proto->nodeList.numInArray, 4) << report;     // the file is read on
    }
}

} // namespace
