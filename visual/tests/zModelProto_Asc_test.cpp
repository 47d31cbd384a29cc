// Tests of the ASC reader: node tree, transforms, scene window, meshes and materials.
#include "zAscTestKit.h"
#include "zCrc.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include "zTestSupport.h"
#include "z3d.h"

#include <gtest/gtest.h>

namespace {

// Each test describes nodes with zTAscNode, has zCAscWriter turn them into ASC text, and lets
// Read() write that text to TEST.ASC and load it into a new prototype. The checks then look at the
// node list, the tree, the visuals and the log recorded while loading. The current prototype sits
// in the member proto, which Read() overwrites without releasing the one before. A test that reads
// more than once must therefore release the old prototype first or keep its own pointer to it.
// TearDown() releases whatever is left there.
class AscRead : public ::testing::Test {
protected:
    zCScratchRoot root{ "skarbel-asc" };
    zCLogRecorder log;
    zCModelPrototype* proto = nullptr;

    // Tests that release early set proto to nullptr, so nothing is released twice here. When a
    // load throws, proto already points at the half-read prototype, and this is where it goes.
    void            TearDown() override
    {
        if (proto)
            proto->Release();
    }
    // Writes the text to TEST.ASC and loads it into a fresh prototype. protoName becomes the
    // prefix of material names, as in "ORC;SKIN"; first and last are the frame window, and the
    // scene tests pass -1 as last to read to the end of the scene.
    zCModelPrototype* Read(const std::string& text, const char* protoName = "HUMAN", int first = 0, int last = 0)
    {
        zAscWriteFile("TEST.ASC", text);
        // Stored in the member before loading, so a fatal report that throws out of the load still
        // leaves the prototype where the caller or TearDown() can release it.
        proto = new zCModelPrototype;
        proto->modelProtoName = protoName;
        zCModelAni* ani = nullptr;
        proto->Load3DSMAXAsc(ani, "TEST.ASC", "", first, last, 0, 1, 1, -1);
        EXPECT_EQ(ani, nullptr);
        return proto;
    }
    // Names of the direct children of one tree entry, in sibling order; deeper levels are not
    // visited.
    static std::vector<std::string> TreeOrder(zCModelTreeNode* entry)
    {
        std::vector<std::string> names;
        for (zCModelTreeNode* c = entry->firstChild; c; c = c->next)
            names.push_back(c->data->nodeName);
        return names;
    }
};

// A node without a mesh. An empty parent makes it a root, so a scene should hold one such Bip01
// node.
zTAscNode Bone(const std::string& name, const std::string& parent = "")
{
    zTAscNode n;
    n.name   = name;
    n.parent = parent;
    return n;
}

// Eight nodes go in and six stay: the footsteps node and the light are left out. Names come back
// in upper case, and the 'FIXSUB' tag is cut from the spine's name and turned into a flag, so its
// children name their parent without the tag.
TEST_F(AscRead, NamesTagsAndTreeOrder)
{
    const zTAscMesh tri = zAscTriangle();
    zTAscNode head = Bone("Bip01 Head", "Bip01");
    // The node keeps a pointer to the mesh, so tri has to live until the writer has used it.
    head.mesh = &tri;
    zTAscNode light = Bone("Omni01", "Bip01");
    zCAscWriter w;
    w.Header(104).Scene(0, 10).Node(Bone("Bip01")).Node(Bone("Bip01 Spine 'FIXSUB'", "Bip01"))
        .Node(Bone("Bip01 Footsteps", "Bip01")).Node(head).Node(light)
        .Node(Bone("a ZS_", "Bip01 Spine")).Node(Bone("b ZS_", "Bip01 Spine")).Node(Bone("c ZS_", "Bip01 Spine"));
    Read(w.text);

    ASSERT_EQ(proto->nodeList.numInArray, 6);
    std::vector<std::string> list;
    for (int i = 0; i < proto->nodeList.numInArray; ++i)
        list.push_back(proto->nodeList[i]->nodeName);
    EXPECT_EQ(list, (std::vector<std::string>{ "BIP01", "BIP01 SPINE", "BIP01 HEAD", "A ZS_", "B ZS_", "C ZS_" }));
    zCModelNode* spine = proto->SearchNode("BIP01 SPINE");
    EXPECT_TRUE(spine->flags & zCModelNode::zMDL_NODE_FIXED_TREE);
    // The head was written with a mesh, but a node with a BIP01 name ends up with no visual from
    // it.
    EXPECT_EQ(proto->SearchNode("BIP01 HEAD")->visual, nullptr);
    // The list keeps file order while the tree puts a later child in front of its siblings: A, B,
    // C in the file are C, B, A here.
    EXPECT_EQ(TreeOrder(proto->FindTreeNode("BIP01 SPINE")), (std::vector<std::string>{ "C ZS_", "B ZS_", "A ZS_" }));
    EXPECT_TRUE(log.Contains("illegal node-name prefix: OMNI01"));
    EXPECT_EQ(proto->SearchNode("BIP01")->parent, nullptr);
    EXPECT_EQ(proto->SearchNode("A ZS_")->parent, spine);
}

// A ZM_ node hands its mesh to a parent bone that has none and then disappears from the prototype.
// If the bone already has a mesh, the node stays and keeps its own.
TEST_F(AscRead, MeshNodeMovesToMeshlessBone)
{
    const zTAscMesh tri = zAscTriangle();
    zTAscNode armMesh = Bone("ZM_Arm", "Bip01 Arm");
    armMesh.mesh = &tri;
    zTAscNode legMesh = Bone("ZM_Leg", "Bip01 Leg");
    legMesh.mesh = &tri;
    zTAscNode legOwn = Bone("ZM_LegOwn", "Bip01 Leg");
    legOwn.mesh = &tri;
    zCAscWriter w;
    // The leg bone gets its mesh first (from ZM_LEG), so ZM_LEGOWN stays a node.
    w.Header().Scene(0, 0).Node(Bone("Bip01")).Node(Bone("Bip01 Arm", "Bip01")).Node(Bone("Bip01 Leg", "Bip01"))
        .Node(armMesh).Node(legMesh).Node(legOwn);
    Read(w.text);

    EXPECT_NE(proto->SearchNode("BIP01 ARM")->visual, nullptr);
    EXPECT_EQ(proto->SearchNode("ZM_ARM"), nullptr);
    EXPECT_NE(proto->SearchNode("BIP01 LEG")->visual, nullptr);
    ASSERT_NE(proto->SearchNode("ZM_LEGOWN"), nullptr);
    EXPECT_NE(proto->SearchNode("ZM_LEGOWN")->visual, nullptr);
}

// Two ways to break the hierarchy: a second node without a parent, and a name used twice. The
// second "Bip01" has no parent either, yet the report expected for it is the repeated name.
TEST_F(AscRead, SecondRootAndRepeatedNameAreFatal)
{
    for (const char* second : { "Bip01 Other", "Bip01" }) {
        zCAscWriter w;
        w.Header().Scene(0, 0).Node(Bone("Bip01")).Node(Bone(second));
        zCFatalCapture fatal;
        EXPECT_THROW(Read(w.text), zTFatalReport) << second;
        EXPECT_NE(fatal.LastFatal().find(std::string(second) == "Bip01" ? "Same node-name used several times: BIP01"
                                                                         : "more than 1 'BIP01' rootNode in hierarchy: BIP01 OTHER"),
                  std::string::npos);
        // Read() was left by the throw after it had set proto, so the broken prototype is released
        // here before the next pass overwrites the pointer.
        proto->Release();
        proto = nullptr;
    }
}

// The file's axes (x, y, z) become (-x, z, -y) in the engine, so the root at (1, 2, 3) lands at
// (-1, 3, -2). The child differs from it by 10 along the file's z, which is 10 along the engine's
// y.
TEST_F(AscRead, TransformsSignsAndRootTranslation)
{
    zTAscNode root = Bone("Bip01");
    root.pos = { 1, 2, 3 };
    zTAscNode child = Bone("Bip01 Child", "Bip01");
    child.pos   = { 1, 2, 13 };
    child.scale = { -2, 3, 0.5f };
    zCAscWriter w;
    w.Header().Scene(0, 0).Node(root).Node(child);
    Read(w.text);

    EXPECT_FLOAT_EQ(proto->rootNodeTrans.x, -1);
    EXPECT_FLOAT_EQ(proto->rootNodeTrans.y, 3);
    EXPECT_FLOAT_EQ(proto->rootNodeTrans.z, -2);
    zCModelNode* r = proto->SearchNode("BIP01");
    // The root's position is moved out into rootNodeTrans, and its own matrix is left without a
    // translation.
    EXPECT_EQ(r->trafo.GetTranslation().x, 0);
    // Unscaled: signs (-1, 1, -1) on the diagonal; the axis (0, 0, 0) is no rotation.
    EXPECT_FLOAT_EQ(r->trafoObjToWorld.v[0].x, -1);
    EXPECT_FLOAT_EQ(r->trafoObjToWorld.v[1].y, 1);
    EXPECT_FLOAT_EQ(r->trafoObjToWorld.v[2].z, -1);
    EXPECT_FLOAT_EQ(r->nodeRotAngle, 0);
    zCModelNode* c = proto->SearchNode("BIP01 CHILD");
    // (-2, 3, 0.5) converts to (2, 0.5, -3): signs (1, 1, -1).
    EXPECT_FLOAT_EQ(c->trafoObjToWorld.v[0].x, 1);
    EXPECT_FLOAT_EQ(c->trafoObjToWorld.v[1].y, 1);
    EXPECT_FLOAT_EQ(c->trafoObjToWorld.v[2].z, -1);
    // Relative to the parent: the parent's mirror undone, 10 up in engine axes.
    const zVEC3 t = c->trafo.GetTranslation();
    EXPECT_NEAR(t.x, 0, 1e-5);
    EXPECT_NEAR(t.y, 10, 1e-5);
    EXPECT_NEAR(t.z, 0, 1e-5);
    EXPECT_EQ(c->translation.y, t.y);
}

// 200 is reported as version 0 and so counts as older than 104, although the number is larger. 103
// is one too old; 104 and 150 pass without a warning.
TEST_F(AscRead, VersionWarnings)
{
    const struct { int version; bool warns; const char* shown; } cases[] = {
        { 200, true, "file: 0, engine: 104" }, { 103, true, "file: 103, engine: 104" }, { 104, false, "" }, { 150, false, "" },
    };
    for (const auto& c : cases) {
        // The recorder lives for the whole test; without clearing it, the warning of an earlier
        // case would be found again for 104 and 150.
        log.Clear();
        zCAscWriter w;
        w.Header(c.version).Scene(0, 0).Node(Bone("Bip01"));
        Read(w.text);
        EXPECT_EQ(log.Contains("old exporter version"), c.warns) << c.version;
        if (c.warns) {
            EXPECT_TRUE(log.Contains(c.shown)) << c.version;
        }
        proto->Release();
        proto = nullptr;
    }
}

TEST_F(AscRead, SceneWindowAndMeshAnimation)
{
    // Ten meshes, each a triangle of its own size; the window 2 to 4 keeps three, chained.
    zTAscNode node = Bone("ZM_Anim");
    // The meshes go into extra, not into mesh, because they have to stand inside one
    // MESH_ANIMATION block of the node.
    node.wireframe = "0.5\t0.5\t0.5";
    for (int i = 0; i < 10; ++i) {
        zTAscMesh m = zAscTriangle(float(i + 1));
        zCAscWriter part;
        part.Mesh(m, "\t\t*MESH {\n", "\t\t");
        node.extra += part.text;
    }
    node.extra = "\t*MESH_ANIMATION {\n" + node.extra + "\t}\n";
    zCAscWriter w;
    w.Header().Scene(0, 40).Node(node);
    // Frames 2 to 4 of a scene that starts at 0 select the third to fifth mesh. Mesh i has the
    // size i + 1, so the sizes kept are 3, 4 and 5.
    Read(w.text, "ANIM", 2, 4);
    zCModelNode* n = proto->SearchNode("ZM_ANIM");
    ASSERT_NE(n, nullptr);
    std::vector<float> sizes;
    // The meshes of the animation hang on the node as a chain through nextLODVisual; the ones
    // after the first must also have a link back.
    for (zCVisual* v = n->visual; v; v = v->nextLODVisual) {
        zCMesh* mesh = static_cast<zCMesh*>(v);
        sizes.push_back(mesh->bbox3D.maxs.x - mesh->bbox3D.mins.x);
        if (v != n->visual) {
            EXPECT_NE(v->prevLODVisual, nullptr);
        }
    }
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_NEAR(sizes[0], 3, 1e-4);
    EXPECT_NEAR(sizes[2], 5, 1e-4);
}

TEST_F(AscRead, SceneWindows)
{
    zCAscWriter w40, w100, w5, wide;
    w40.Header().Scene(0, 40);
    w100.Header().Scene(100, 200);
    w5.Header().Scene(5, 50);
    wide.Header().Scene(0, 100000);
    // Only the window's effect on a mesh animation shows from outside: count the meshes kept.
    auto meshes = [&](zCAscWriter w, int first, int last, int total) {
        zTAscNode node = Bone("ZM_Anim");
        node.wireframe = "0.5\t0.5\t0.5";
        for (int i = 0; i < total; ++i) {
            zCAscWriter part;
            part.Mesh(zAscTriangle(), "\t\t*MESH {\n", "\t\t");
            node.extra += part.text;
        }
        node.extra = "\t*MESH_ANIMATION {\n" + node.extra + "\t}\n";
        w.Node(node);
        Read(w.text, "WIN", first, last);
        int n = 0;
        if (zCModelNode* node2 = proto->SearchNode("ZM_ANIM"))
            for (zCVisual* v = node2->visual; v; v = v->nextLODVisual)
                ++n;
        proto->Release();
        proto = nullptr;
        return n;
    };
    // With -1 the window runs to the scene's last frame: 10 to 40 makes 31 meshes, and the 45
    // supplied are more than enough.
    EXPECT_EQ(meshes(w40, 10, -1, 45), 31);
    // Meshes are counted from the scene's first frame: frames 120 to 130 of a scene starting at
    // 100 are meshes 20 to 30, eleven in all. Without that offset the window would lie past the 40
    // meshes.
    EXPECT_EQ(meshes(w100, 120, 130, 40), 11);
    log.Clear();
    // A scene of 100001 frames is refused with a log line, not a fatal report, and no mesh is
    // kept.
    EXPECT_EQ(meshes(wide, 0, -1, 2), 0);
    EXPECT_TRUE(log.Contains("frames refused"));
    zCFatalCapture fatal;
    // The scene begins at frame 5, so a window at frame 0 lies outside it, which is fatal.
    EXPECT_THROW(meshes(w5, 0, 0, 1), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("illegal frame-range in MDS"), std::string::npos);
    // The throw skipped the release inside the lambda, so the prototype is still set.
    if (proto) {
        proto->Release();
        proto = nullptr;
    }
}

TEST_F(AscRead, FaceAndTextureLines)
{
    zTAscMesh m = zAscTriangle();
    m.verts.push_back({ 5, 5, 5 });
    zTAscNode node = Bone("ZM_Body");
    node.mesh = &m;
    zCAscWriter w;
    w.Header().Scene(0, 0).Node(node);
    // Corner A written without a blank before B, no smoothing group, and a face naming vertex 10 of 4.
    std::string text = w.text;
    const std::string face = zCAscWriter::FaceLine(0, m.faces[0]);
    std::string joined = "\t\t\t*MESH_FACE    0:    A:    0B:    1 C:    2 AB:    1 BC:    1 CA:    1\t *MESH_SMOOTHING \t*MESH_MTLID 4";
    // If the writer's face line no longer matched, find() would give npos and replace() would
    // throw, so the test cannot go on quietly with the unchanged text.
    text.replace(text.find(face), face.size(), joined);
    Read(text);
    zCMesh* mesh = static_cast<zCMesh*>(proto->SearchNode("ZM_BODY")->visual);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->numPoly, 1);
    // B read as 0 as well (the joined word shifts it), so the corners are 0, 0, 2.
    EXPECT_EQ(mesh->polyList[0]->vertex[0], mesh->vertList[0]);
    // v 0.25 of the second texture vertex is 0.75.
    EXPECT_FLOAT_EQ(mesh->polyList[0]->feature[1]->texv, 0.75f);
    EXPECT_FLOAT_EQ(mesh->polyList[0]->feature[1]->texu, 1.0f);
}

// Dropping a face must not shift the texture faces of those after it. The middle face names vertex
// 10 of 8 and goes, and the last one still has to get the third texture face.
TEST_F(AscRead, FacesOutsideTheMeshAreDropped)
{
    zTAscMesh m;
    // The points lie on the parabola y = x * x, where no three are in line, so no face here is
    // degenerate and the bad index alone decides what is dropped.
    for (int i = 0; i < 8; ++i)
        m.verts.push_back({ float(i), float(i * i), 1 });
    m.faces  = { { 0, 1, 2, 0 }, { 0, 10, 2, 0 }, { 3, 4, 5, 0 } };
    m.tverts = { { 0, 0, 0 }, { 1, 1, 0 } };
    m.tfaces = { { 0, 1, 0, 0 }, { 0, 1, 1, 0 }, { 0, 1, 9, 0 } };
    zTAscNode node = Bone("ZM_Body");
    node.mesh = &m;
    zCAscWriter w;
    w.Header().Scene(0, 0).Node(node);
    Read(w.text);
    zCMesh* mesh = static_cast<zCMesh*>(proto->SearchNode("ZM_BODY")->visual);
    ASSERT_EQ(mesh->numPoly, 2);
    EXPECT_TRUE(log.Contains("vertex index outside the mesh dropped: 1 of 3"));
    // The third texture face went to the second triangle; its vertex 9 maps to (0, 0).
    EXPECT_EQ(mesh->polyList[1]->vertex[0], mesh->vertList[3]);
    EXPECT_FLOAT_EQ(mesh->polyList[1]->feature[2]->texu, 0.0f);
    // Texture vertices from the file have v turned into 1 - v, but an index outside the list gives
    // plain (0, 0), so v is 0 here and not 1.
    EXPECT_FLOAT_EQ(mesh->polyList[1]->feature[2]->texv, 0.0f);
    EXPECT_FLOAT_EQ(mesh->polyList[1]->feature[1]->texu, 1.0f);
}

TEST_F(AscRead, Materials)
{
    // The triangle carries material id 7, which has a meaning only for the body, whose material
    // has three sub-materials.
    const zTAscMesh tri7 = zAscTriangle(10, 7);
    zTAscNode body = Bone("ZM_Body");
    body.mesh = &tri7;
    body.materialRef = 1;
    zTAscNode wire = Bone("ZM_Wire", "ZM_Body");
    wire.mesh = &tri7;
    // The wire node has both a reference to list 0 and a wire-frame colour; the colour wins and
    // gives an unnamed material.
    wire.materialRef = 0;
    wire.wireframe = "0.5000\t0.2000\t1.0000";
    zTAscNode far = Bone("ZM_Far", "ZM_Body");
    far.mesh = &tri7;
    far.materialRef = 9;
    zCAscWriter w;
    w.Header().Scene(0, 0)
        .Materials({ { "Skin|1.0 0.5 0.0|C:\\work\\maps\\skin.tga" }, { "Sub A|0 0 1", "Sub B|0 1 0", "Sub C|1 0 0" } })
        .Node(body).Node(wire).Node(far);
    Read(w.text, "ORC");

    auto matOf = [&](const char* node) {
        return static_cast<zCMesh*>(proto->SearchNode(node)->visual)->polyList[0]->material;
    };
    zCMaterial* sub = matOf("ZM_BODY");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->name, "ORC;SUB A");                          // id 7 of 3: the first
    EXPECT_EQ(sub->color.b, 255);
    EXPECT_FLOAT_EQ(sub->ambient, 0.4f);
    EXPECT_FLOAT_EQ(sub->diffuse, 0.6f);
    EXPECT_EQ(sub->smooth, 1);
    EXPECT_EQ(sub->GetRefCtr(), 1);
    zTEXT multi = "ORC;MULTI1";
    EXPECT_EQ(zCMaterial::SearchName(multi), nullptr);          // the multi-material is gone
    zCMaterial* wm = matOf("ZM_WIRE");
    EXPECT_EQ(wm->name, "");
    // Colours are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127, and 0.2 gives
    // 51.
    EXPECT_EQ(wm->color.r, 127);
    EXPECT_EQ(wm->color.g, 51);
    EXPECT_EQ(wm->color.b, 255);
    zCMaterial* skin = matOf("ZM_FAR");                         // reference 9 of 2 lists: list 0
    EXPECT_EQ(skin->name, "ORC;SKIN");
    EXPECT_EQ(skin->color.r, 255);
    EXPECT_EQ(skin->color.g, 127);
    EXPECT_EQ(skin->color.b, 0);
    EXPECT_EQ(log.Count("beyond the 2 material lists"), 1);
    EXPECT_EQ(zCModelPrototype::AscMapName("\t\t\t*BITMAP \"C:\\work\\maps\\skin.tga\""), "SKIN.TGA");

    // Another prototype of the same file gets materials of its own.
    zCModelPrototype* first = proto;
    // The first prototype is kept alive, so its ORC materials exist during the second load. The
    // second must still make its own under the GOBLIN prefix and not pick up the existing ones.
    proto = nullptr;
    Read(w.text, "GOBLIN");
    EXPECT_EQ(static_cast<zCMesh*>(proto->SearchNode("ZM_FAR")->visual)->polyList[0]->material->name, "GOBLIN;SKIN");
    first->Release();
}

TEST_F(AscRead, BoxesAndChecksum)
{
    const zTAscMesh tri = zAscTriangle(10);
    zTAscNode root = Bone("Bip01");
    root.pos = { 0, 0, 5 };
    zTAscNode mesh = Bone("ZM_Body", "Bip01");
    mesh.mesh = &tri;
    zTAscNode body = Bone("Bip01 Body", "Bip01");
    zCAscWriter w;
    w.Header().Scene(0, 0).Node(root).Node(body).Node(mesh);
    Read(w.text);
    // The triangle spans x -10..0, y 0..10, z -0..0 in engine axes; the root sits at y 5.
    EXPECT_NEAR(proto->bbox3D.mins.x, -10, 1e-4);
    EXPECT_NEAR(proto->bbox3D.mins.y, -5, 1e-4);
    EXPECT_NEAR(proto->bbox3D.maxs.y, 5, 1e-4);
    // The collision box is narrower than the visible one: x starts at -5 against -10, and y runs
    // from -3.5 to 4 against -5 to 5.
    EXPECT_NEAR(proto->bbox3DCollDet.mins.x, -5, 1e-4);
    EXPECT_NEAR(proto->bbox3DCollDet.mins.y, -3.5, 1e-4);
    EXPECT_NEAR(proto->bbox3DCollDet.maxs.y, 4, 1e-4);
    zCCrc32 crc;
    // The checksum runs over the names in list order with nothing between them: 5 characters of
    // BIP01 and 10 of BIP01 BODY make 15. The mesh node does not count, as it is no longer in the
    // list.
    crc.AddBuffer("BIP01BIP01 BODY", 15);
    EXPECT_EQ(proto->nodeListChecksum, crc.GetCRC());
    // The mesh node is gone into the mesh-less root (a BIP01 parent).
    EXPECT_EQ(proto->SearchNode("ZM_BODY"), nullptr);
    EXPECT_NE(proto->SearchNode("BIP01")->visual, nullptr);
}

// Text that is cut off or holds absurd counts must come back from the reader without a fatal
// report. Counts such as 2000000000 or -5 are not backed by any data in the file.
TEST_F(AscRead, BadInputIsReported)
{
    const char* cases[] = {
        "*GEOMOBJECT {\n\t*NODE_NAME Bip01\n}\n",                                         // unquoted
        "*GEOMOBJECT {\n\t*NODE_NAME \"Bip01\"\n\t*MESH {\n\t\t*MESH_NUMVERTEX 2000000000\n\t\t*MESH_VERTEX_LIST {\n",  // truncated, huge count
        "*GEOMOBJECT {\n\t*NODE_NAME \"ZM_X\"\n\t*MESH {\n\t\t*MESH_NUMVERTEX -5\n\t\t*MESH_NUMFACES -1\n\t\t*MESH_FACE_LIST {\n\t\t}\n\t}\n}\n",
        "*GEOMOBJECT {\n\t*NODE_NAME \"ZM_Y\"\n\t*MESH_ANIMATION {\n\t\t*MESH {\n",            // unclosed
        "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 999999999\n\t*MATERIAL 0 {\n\t\t*NUMSUBMTLS 999999999\n",
    };
    for (const char* text : cases) {
        zCAscWriter w;
        w.Header().Scene(0, 0);
        Read(w.text + text);
        proto->Release();
        proto = nullptr;
    }
    EXPECT_TRUE(log.Contains("name without quotes"));
    zCFatalCapture fatal;
    // The transform block comes before a NODE_NAME, so there is no node to put it on; this case is
    // fatal, unlike those above.
    EXPECT_THROW(Read("*GEOMOBJECT {\n\t*NODE_TM {\n\t}\n}\n"), zTFatalReport);
    EXPECT_NE(fatal.LastFatal().find("D: MDL: no mnode !!!"), std::string::npos);
}

} // namespace
