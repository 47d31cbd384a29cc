// ============================================================================
//  zMorphMesh_test.cpp - morph-mesh prototypes from scripts and compiled
//  files, and the morph visual's blending, random starts and drawing
// ============================================================================
#include "zModelScriptKit.h"
#include "zModelTestKit.h"
#include "zMaterial.h"
#include "zMorphMesh.h"
#include "zParticleFXTestKit.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

namespace {

// A 3 x 3 grid of vertices in the x-y plane, 10 apart, two triangles a cell;
// `moved` is added to the listed vertices.
zTAscMesh HeadGrid(const std::vector<std::pair<int, zTAscVert>>& moved = {})
{
    // Vertex numbers run row by row, v = y * 3 + x, so 4 is the middle vertex and 5 its neighbour
    // in +x. The tests' vertex lists rely on this numbering.
    zTAscMesh m;
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++)
            m.verts.push_back({ float(x) * 10, float(y) * 10, 0 });
    // The displacement is added after all nine vertices exist, so an index in `moved` must lie in
    // 0..8; there is no range check.
    for (const auto& [v, d] : moved) {
        m.verts[size_t(v)].x += d.x;
        m.verts[size_t(v)].y += d.y;
        m.verts[size_t(v)].z += d.z;
    }
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++) {
            // `a` is the cell's corner with the lowest number, a + 1 its neighbour in x and a + 3
            // the one in y. The last cell has a = 4 and gives the triangles 4, 5, 8 and 4, 8, 7.
            const int a = y * 3 + x;
            m.faces.push_back({ a, a + 1, a + 4, 0 });
            m.faces.push_back({ a, a + 4, a + 3, 0 });
        }
    return m;
}

// An export of one mesh node; several frames make a mesh animation.
std::string HeadExport(const std::vector<zTAscMesh>& frames)
{
    zTAscNode node;
    node.name = "ZM_HEAD";
    // A single frame is written as the node's ordinary mesh. With several frames the node gets no
    // mesh of its own, and the frames go in as text through `extra` instead. The pointer refers
    // into the caller's vector, which outlives the writing below.
    node.mesh = frames.size() == 1 ? &frames[0] : nullptr;
    if (frames.size() > 1) {
        zCAscWriter part;
        for (const zTAscMesh& f : frames)
            part.Mesh(f, "\t\t*MESH {\n", "\t\t");
        node.extra = "\t*MESH_ANIMATION {\n" + part.text + "\t}\n";
        node.wireframe = "0.5000\t0.5000\t0.5000";
    }
    zCAscWriter w;
    // The scene range names the last frame, not the count: three frames give 0 to 2.
    w.Header().Scene(0, int(frames.size()) - 1).Node(node);
    return w.text;
}

// Each MORPHANI line sets up one case: lower-case names with a given speed, one still frame with a
// flag, several equal frames, a line with a trailing remark, and offsets at the listing threshold.
// The numbers after the name are layer, blend-in seconds, hold seconds and blend-out seconds; the
// two after the export's name are its first and last frame.
const char* const kHeadScript =
    "MORPHMESH \"HEAD.MMS\"\n"
    "{\n"
    "\tMORPHREF (\"head.asc\")\n"
    "\tMORPHANI (\"t_talk\" 1 0.1 -1 0.2 \"D\" \"talk.asc\" 0 2 SPD:25)\n"
    "\tMORPHANI (\"T_BLINK\" 2 0 0.5 0 \"S\" \"HEAD.ASC\" 0 0)\n"
    "\tMORPHANI (\"T_STILL\" 1 0 0 0 \"\" \"STILL.ASC\" 0 1)\n"
    "\tMORPHANI (\"T_NOTE\" 1 0 0 0 \"\" \"TALK.ASC\" 0 2) // not yet\n"
    "\tMORPHANI (\"T_EDGE\" 3 0 1 0 \"\" \"EDGE.ASC\" 0 0)\n"
    "}\n";

// Fixture that writes a script and its exports into the test's root, loads prototypes from them
// and keeps the references it gets, so that a test can drop them all and load again from the
// compiled file.
class MorphProto : public zCModelScriptTest {
protected:
    // One entry for each successful LoadHead. A prototype handed out twice stands here twice and
    // is released twice, which balances its reference count.
    std::vector<zCMorphMeshProto*> protos;

    void            SetUp() override
    {
        zCModelScriptTest::SetUp();
        // The switch is static and outlives a test, so it is set back both here and in TearDown.
        zCMorphMeshProto::s_autoConvertData = 0;
        Put("HEAD.ASC", HeadExport({ HeadGrid() }));
        // Vertex 4 moves by 2, then by 4, and is back at rest in the third frame, where vertex 5
        // moves by 1 instead. Neither vertex moves in every frame, yet both have to be listed.
        Put("TALK.ASC", HeadExport({ HeadGrid({ { 4, { 0, 2, 0 } } }), HeadGrid({ { 4, { 0, 4, 0 } } }),
                                     HeadGrid({ { 5, { 1, 0, 0 } } }) }));
        Put("STILL.ASC", HeadExport({ HeadGrid(), HeadGrid() }));
        // Two offsets on either side of the threshold: vertex 0 moves by exactly 0.001 and vertex
        // 1 by 0.0009.
        Put("EDGE.ASC", HeadExport({ HeadGrid({ { 0, { 0.001f, 0, 0 } }, { 1, { 0, 0.0009f, 0 } } }) }));
        Put("HEAD.MMS", kHeadScript);
    }
    void            TearDown() override
    {
        for (zCMorphMeshProto* p : protos)
            p->Release();
        zCMorphMeshProto::s_autoConvertData = 0;
        zCModelScriptTest::TearDown();
    }
    zCMorphMeshProto* LoadHead(const char* name = "head.mms")
    {
        // If Load throws, nothing is appended, so TearDown has no entry to release for a failed
        // load.
        protos.push_back(zCMorphMeshProto::Load(name));
        return protos.back();
    }
    void            Unload()
    {
        // Without giving up every reference, the next LoadHead would be handed the shared
        // prototype and would read no file. Clearing the log as well makes later log checks speak
        // of the next load alone.
        for (zCMorphMeshProto* p : protos)
            p->Release();
        protos.clear();
        log.Clear();
    }
    static std::string Dump(const zCMorphMeshProto* p)
    {
        // Everything the tests want to survive a round trip goes into one string, so two
        // prototypes can be compared at once. std::to_string writes six decimals, so smaller
        // differences do not show.
        std::string s = std::string(p->protoName) + " verts " + std::to_string(p->refPositions.size()) + "\n";
        // The reference mesh's materials, lit as the export reader makes them.
        for (int i = 0; p->refMesh && i < p->refMesh->numPoly; ++i)
            if (const zCMaterial* m = p->refMesh->polyList[i]->material)
                s += std::string(m->name) + " ambient " + std::to_string(m->ambient) + " diffuse " +
                     std::to_string(m->diffuse) + "\n";
        for (const zVEC3& v : p->refPositions)
            s += std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + "\n";
        // One line per animation: name, blend speeds, hold time, layer, speed, flags and frame
        // count, then the vertex indices and the offsets of all frames.
        for (const zCMorphAni* a : p->aniList) {
            s += std::string(a->aniName) + " " + std::to_string(a->blendInSpeed) + " " + std::to_string(a->blendOutSpeed) + " " +
                 std::to_string(a->holdTime) + " " + std::to_string(a->layer) + " " + std::to_string(a->speed) + " " +
                 std::to_string(a->flags) + " " + std::to_string(a->numFrames) + " :";
            for (int i : a->vertIndexList)
                s += " " + std::to_string(i);
            for (float f : a->frameData)
                s += " " + std::to_string(f);
            s += "\n";
        }
        return s;
    }
    std::string     MmbName() const
    {
        // The compiled file's name may be in mixed case, as the log's "HEAD.mmb" is, and the file
        // system may tell cases apart. The directory is therefore searched without regard to case
        // and the name returned as it is spelt there.
        for (const auto& e : std::filesystem::directory_iterator(root.root + "/_COMPILED/ANIMS"))
            if (zTEXT(e.path().filename().string()).ToUpper() == "HEAD.MMB")
                return e.path().filename().string();
        return "HEAD.MMB";
    }
    // The body offset of the first vertex index of the first animation record.
    size_t          FirstIndexAt()
    {
        for (const zTChunk& c : Chunks(MmbName()))
            if (c.id == 0xE030) {
                const std::vector<uint8_t> bytes = CacheBytes(MmbName());
                // Two bytes precede the first record, which begins with its name, ended by a line
                // feed.
                size_t at = c.body + 2;
                while (bytes[at] != '\n')
                    at++;
                // After the line feed come five 4-byte fields, one single byte and two 4-byte
                // counts, 29 bytes in all, and then the indices. The frame count is the second of
                // the two counts, directly before the first index.
                return at + 1 + 5 * 4 + 1 + 4 + 4;
            }
        // No animation chunk found. The damage cases index backwards from this result, so they
        // need a file that has one.
        return 0;
    }
};

// Loads the whole script once and checks each of its lines against the animation it makes or
// leaves out, then asks for the same head under another path and extension.
TEST_F(MorphProto, ScriptMakesTheAnimationsAndTheNameIsShared)
{
    zCMorphMeshProto* p = LoadHead();
    EXPECT_EQ(p->GetName(), "HEAD");
    ASSERT_NE(p->refMesh, nullptr);
    EXPECT_EQ(p->refPositions.size(), 9u);

    zCMorphAni* talk = p->FindAni("T_TALK");
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(talk->ascName, "TALK.ASC");
    EXPECT_EQ(talk->numFrames, 3);
    // The list is the union over all frames: 4 from the first two, 5 from the third.
    EXPECT_EQ(talk->vertIndexList, (std::vector<int32_t>{ 4, 5 }));
    // SPD counts frames a second and the field frames a millisecond: 25 / 1000 = 0.025.
    EXPECT_FLOAT_EQ(talk->speed, 0.025f);
    // Blend times become weight per millisecond: 0.1 s gives 1 / 100 = 0.01. The blend-out speed
    // is negative, so 0.2 s gives -1 / 200 = -0.005.
    EXPECT_FLOAT_EQ(talk->blendInSpeed, 0.01f);
    EXPECT_FLOAT_EQ(talk->blendOutSpeed, -0.005f);
    // The script's -1 is scaled to milliseconds like any other hold time; the sign is what marks
    // an endless hold, and the HOLD flag goes with it.
    EXPECT_EQ(talk->holdTime, -1000.0f);
    EXPECT_EQ(talk->flags, zCMorphAni::zMORPH_FLAG_RANDOM | zCMorphAni::zMORPH_FLAG_HOLD);
    EXPECT_NEAR(std::fabs(talk->GetFrame(1)[1] + talk->GetFrame(1)[2]), 4.0f, 1e-4f);   // 4 up, in the engine's axes

    zCMorphAni* blink = p->FindAni("T_BLINK");                  // one still frame: every vertex, no offset
    ASSERT_NE(blink, nullptr);
    // The script says layer 2, but the "S" animation is additive and ends up on layer 999, above
    // the ordinary ones.
    EXPECT_EQ(blink->layer, 999);
    EXPECT_EQ(blink->numVert, 9);
    EXPECT_EQ(blink->flags, zCMorphAni::zMORPH_FLAG_ADDITIVE);
    // No SPD was given, so the speed is one frame a second.
    EXPECT_FLOAT_EQ(blink->speed, 0.001f);
    // A blend time of 0 cannot be divided by; the speed is the largest float scaled to
    // milliseconds, which carries the weight to its target in a single step.
    EXPECT_EQ(blink->blendInSpeed, 3.4028235e38f * 0.001f);
    for (float f : blink->frameData)
        EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(p->FindAni("T_STILL"), nullptr);                  // two still frames: nothing moves
    EXPECT_EQ(p->FindAni("T_NOTE"), nullptr);                   // "//" skips the whole line
    zCMorphAni* edge = p->FindAni("T_EDGE");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->vertIndexList, (std::vector<int32_t>{ 0 }));   // 0.001 listed, 0.0009 not

    // Folder, case and extension do not matter to the lookup: all that counts is the bare name
    // HEAD. The second load returns the same object with one more reference.
    zCMorphMeshProto* again = LoadHead("_work\\HEAD.mmb");
    EXPECT_EQ(again, p);
    EXPECT_EQ(p->refCtr, 2);
    EXPECT_EQ(log.Count("D: MORPH: Sharing MorphProto: HEAD"), 1);
}

// Compares a prototype made from the script with one read from the compiled file, then moves the
// file's chunks around to show that their order carries no meaning.
TEST_F(MorphProto, CompiledFileReadsBackTheSamePrototype)
{
    // A named material: the export reader lights it as a model's.
    const zTAscMesh grid = HeadGrid();
    zTAscNode head;
    head.name = "ZM_HEAD";
    head.mesh = &grid;
    head.materialRef = 0;
    zCAscWriter w;
    // The material replaces nothing in the geometry; it is there so that the Dump has material
    // lines to compare.
    w.Header().Scene(0, 0).Materials({ { "SKIN|0.9 0.7 0.6|" } }).Node(head);
    Put("HEAD.ASC", w.text);
    // The first load finds no compiled file, reads the script and leaves the compiled file behind
    // that the rest of the test works on.
    const std::string fromScript = Dump(LoadHead());
    // Makes sure the material is in the text at all; otherwise the comparisons below would pass
    // even if both prototypes lacked it.
    EXPECT_NE(fromScript.find("HEAD.ASC;SKIN ambient 0.4"), std::string::npos) << fromScript;
    Unload();
    zCMorphMeshProto* p = LoadHead();
    EXPECT_TRUE(log.Contains("D: MORPH: Loading MorphMesh: HEAD.mmb"));
    EXPECT_FALSE(log.Contains("Loading Morph-Script"));
    EXPECT_EQ(Dump(p), fromScript);

    // Chunks in another order, with an unknown one among them.
    std::vector<uint8_t> bytes = CacheBytes(MmbName());
    // An unknown chunk in little-endian order: id 0x1234, body length 3, then the three body
    // bytes. A reader has to use the length to step over it.
    std::vector<uint8_t> reordered = { 0x34, 0x12, 3, 0, 0, 0, 1, 2, 3 };
    std::vector<zTChunk> chunks = Chunks(MmbName());
    size_t e010 = 0;
    // A chunk's header is six bytes, two of id and four of length, so the chunk starts six bytes
    // before its body.
    for (const zTChunk& c : chunks)
        if (c.id == 0xE010)
            e010 = c.body - 6;
    // The file is turned round at chunk 0xE010: that chunk and all after it come first, then
    // everything that stood before it.
    reordered.insert(reordered.end(), bytes.begin() + long(e010), bytes.end());
    reordered.insert(reordered.end(), bytes.begin(), bytes.begin() + long(e010));
    Unload();
    PutCacheBytes(MmbName(), reordered);
    EXPECT_EQ(Dump(LoadHead()), fromScript);
    EXPECT_FALSE(log.Contains("Loading Morph-Script"));
}

// Damages a good compiled file in one place at a time and expects the loader to turn it down and
// go back to the script, with the full set of animations as the result.
TEST_F(MorphProto, UnusableCompiledFilesAreRebuilt)
{
    LoadHead();
    // Kept as the starting point of every case, so that damages do not add up. The offsets below
    // are taken from this same file.
    const std::vector<uint8_t> good = CacheBytes(MmbName());
    struct zTCase {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const size_t firstIndex = FirstIndexAt();
    size_t e020 = 0;
    for (const zTChunk& c : Chunks(MmbName()))
        if (c.id == 0xE020)
            e020 = c.body;
    // The grid has vertices 0 to 8, so 9 is the first index outside. Setting the top byte of a
    // little-endian index to 0x80 sets its sign bit. The byte two before the first index is the
    // third byte of the frame count, and 0x7f there makes it more than eight million frames, far
    // more than the file holds.
    const zTCase cases[] = {
        { "version 1", [&](std::vector<uint8_t>& b) { b[e020] = 1; } },
        { "index outside the mesh", [&](std::vector<uint8_t>& b) { b[firstIndex] = 9; } },
        { "negative index", [&](std::vector<uint8_t>& b) { b[firstIndex + 3] = 0x80; } },
        { "truncated", [&](std::vector<uint8_t>& b) { b.resize(b.size() - 7); } },
        { "lying frame count", [&](std::vector<uint8_t>& b) { b[firstIndex - 2] = 0x7f; } },
    };
    for (const zTCase& c : cases) {
        Unload();
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        PutCacheBytes(MmbName(), bytes);
        zCMorphMeshProto* p = LoadHead();
        // The script's log line is the proof of the rebuild, since a file accepted by mistake
        // could still yield a usable prototype.
        EXPECT_TRUE(log.Contains("Loading Morph-Script")) << c.what;
        // T_TALK, T_BLINK and T_EDGE; the still animation and the commented one make no entry.
        EXPECT_EQ(p->aniList.size(), 3u) << c.what;
    }
}

// A source newer than the compiled file is ignored with the switch off and causes a rebuild with
// it on.
TEST_F(MorphProto, NewerSourcesCountOnlyWithTheSwitch)
{
    LoadHead();
    Unload();
    // Two hours ahead puts the export clearly after the compiled file, whatever the resolution of
    // the file times. The script itself stays untouched, so the rebuild has to come from the date
    // of an animation's export.
    const auto later = std::filesystem::last_write_time(root.root + "/TALK.ASC") + std::chrono::hours(2);
    std::filesystem::last_write_time(root.root + "/TALK.ASC", later);
    LoadHead();
    EXPECT_FALSE(log.Contains("Loading Morph-Script"));
    Unload();
    zCMorphMeshProto::s_autoConvertData = 1;
    LoadHead();
    EXPECT_TRUE(log.Contains("Loading Morph-Script"));
}

// Covers a script that is not there, which is fatal, and faults inside a script, which are logged
// while the load goes on.
TEST_F(MorphProto, ScriptFaultsAreReported)
{
    {
        // While this object lives, a fatal report arrives as an exception that the test can catch,
        // with its text kept for LastFatal.
        zCFatalCapture fatal;
        EXPECT_THROW(LoadHead("NOHEAD.MMS"), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find("D: zMorphMesh(zCMorphMeshProto::LoadmorphScript): MMS not found: NOHEAD.MMS"),
                  std::string::npos);
    }
    // The failed load must not leave a half-made prototype behind under its name, or a later load
    // would share it.
    EXPECT_EQ(zCMorphMeshProto::SearchName("NOHEAD"), nullptr);
    // Three faults in one script: an animation ahead of any reference, a second reference that
    // replaces the first, and a third without a mesh, which must leave the second in force.
    Put("ODD.MMS", "MORPHANI (\"T_EARLY\" 1 0 0 0 \"\" \"TALK.ASC\" 0 2)\n"
                   "MORPHREF (\"EDGE.ASC\")\nMORPHREF (\"HEAD.ASC\")\n"
                   "MORPHREF (\"NOMESH.ASC\")\n");
    Put("NOMESH.ASC", zCAscWriter().Header().Scene(0, 0).text);
    zCMorphMeshProto* p = LoadHead("ODD.MMS");
    EXPECT_TRUE(log.Contains("animation before the reference, skipped"));
    EXPECT_TRUE(log.Contains("no mesh in the reference NOMESH.ASC"));
    EXPECT_TRUE(p->aniList.empty());
    ASSERT_EQ(p->refPositions.size(), 9u);
    EXPECT_EQ(p->refPositions[1].y, 0.0f);                      // the second reference, not the first
}

// Runs the model tool as a separate process on the same kind of script and checks both its printed
// lines and the pictures it writes.
TEST_F(MorphProto, ModelToolShowsTheHeadTalking)
{
    Put("TOOL.MMS", "MORPHMESH \"TOOL.MMS\" {\n\tMORPHREF (\"HEAD.ASC\")\n"
                    "\tMORPHANI (\"T_TALK\" 1 0.1 -1 0.1 \"\" \"TALK.ASC\" 0 2 SPD:25)\n}\n");
    const std::string out = [&] {
        std::string text;
        // The tool is started inside the test's root, so it finds the script by its bare name and
        // its pictures land where root.Get looks. Its error output is dropped to keep the text to
        // the lines checked.
        FILE* pipe = popen(("cd '" + root.root + "' && '" + SKARBEL_MODELTOOL + "' view TOOL.MMS T_TALK 20 head 2>/dev/null").c_str(), "r");
        char buf[512];
        while (pipe && fgets(buf, sizeof buf, pipe))
            text += buf;
        if (pipe)
            pclose(pipe);
        return text;
    }();
    // The numbers fit one animation frame per picture in a loop of three: 4 mod 3 = 1 is the frame
    // that moves vertex 4 by 4, and 20 mod 3 = 2 the one that moves vertex 5 by 1.
    EXPECT_NE(out.find("frame 4: T_TALK, 1 playing, largest offset 4.000, head_004.tga"), std::string::npos) << out;
    EXPECT_NE(out.find("frame 20: T_TALK, 1 playing, largest offset 1.000, head_020.tga"), std::string::npos) << out;
    const std::vector<uint8_t> first = root.Get("head_004.tga"), last = root.Get("head_020.tga");
    // An 18-byte TGA header and 640 x 480 pixels of three bytes, 921618 bytes in all. The size has
    // to hold before the pixel loop below steps through the file in threes.
    ASSERT_EQ(first.size(), 18u + 640 * 480 * 3);
    EXPECT_NE(first, last);                                     // the mouth moved
    // In the file's byte order, which for TGA is blue, green, red.
    const uint8_t background[3] = { 40, 28, 24 };
    size_t face = 0;
    for (size_t at = 18; at < first.size(); at += 3)
        face += first[at] != background[0] || first[at + 1] != background[1] || first[at + 2] != background[2];
    EXPECT_GT(face, 1000u);                                     // the head fills part of the picture
}

// ---------------------------------------------------------------------------
//  The visual, on prototypes built in code
// ---------------------------------------------------------------------------
class MorphVisual : public zCParticleFXTest {
protected:
    // This fixture keeps its prototype in memory: a quad whose vertex 0 is moved by hand-made
    // animations, held by one visual. Tests set the frame time through Render and read back the
    // vertex.
    zCLogRecorder   log;
    zCMorphMeshProto* proto = nullptr;
    // The visual is reference counted, so the pointer's deleter calls Release rather than delete.
    std::unique_ptr<zCMorphMesh, void (*)(zCMorphMesh*)> mesh{ nullptr, [](zCMorphMesh* m) { m->Release(); } };

    void            SetUp() override
    {
        zCParticleFXTest::SetUp();
        zTestSetFrameTime(40);
        proto = new zCMorphMeshProto;
        proto->protoName = "TESTHEAD";
        zCMesh* quad = zCMesh::MakeQuadMesh(true);
        // Moving the quad away from the origin makes a vertex left at (0, 0, 0) distinguishable
        // from one at its reference position. It has to happen before SetRefMesh, so that the
        // reference positions are the moved ones.
        quad->TransformVertices(zMAT4::MakeTranslation(zVEC3(0, 0, 500)), true);
        proto->SetRefMesh(quad);
        mesh.reset(new zCMorphMesh(proto));
        proto->Release();                                       // the visual holds it
    }
    void            TearDown() override
    {
        // The visual goes first, while the clock and the base fixture's renderer are still there.
        mesh.reset();
        zframeClock.Reset();
        zCParticleFXTest::TearDown();
    }
    // One frame; vertex 0 moves by `offset` (frame f: offset x (f + 1)).
    zCMorphAni*     Add(const char* name, int layer, float blendSec, float holdMs, int flags = 0,
                        const zVEC3& offset = zVEC3(0, 10, 0), int frames = 1)
    {
        // The prototype's list takes over the new animation; tests use the returned pointer but do
        // not release it.
        zCMorphAni* ani = new zCMorphAni;
        ani->aniName = name;
        ani->layer = layer;
        ani->SetBlending(blendSec, blendSec);
        ani->holdTime = holdMs;
        ani->flags = uint8_t(flags);
        // One frame a second, so a render of 40 ms advances 0.04 frames.
        ani->speed = 0.001f;
        // numVert, the index list and the frame data have to agree: numFrames * numVert * 3
        // floats, here three a frame.
        ani->numVert = 1;
        ani->vertIndexList = { 0 };
        ani->numFrames = frames;
        for (int f = 0; f < frames; f++)
            ani->frameData.insert(ani->frameData.end(), { offset.x * float(f + 1), offset.y * float(f + 1),
                                                          offset.z * float(f + 1) });
        proto->aniList.push_back(ani);
        return ani;
    }
    int             Render(float ms)
    {
        zframeClock.SetFrameTime(ms);
        // The list is emptied first, so the returned count covers this one render.
        renderer.draws.clear();
        camera.MakeCurrent();
        zTRenderContext context;
        context.clipFlags = 0;
        EXPECT_EQ(mesh->Render(context), 1);
        return int(renderer.draws.size());
    }
    // Reads the mesh that belongs to the prototype. With several visuals on one prototype this is
    // the result of whichever morphed last.
    zVEC3           Vert0() const { return mesh->GetMesh()->vertList[0]->position; }
    const zCMorphMesh::zTMorphAniInst* Inst(int i) const { return mesh->aniChannels[i]; }
};

TEST_F(MorphVisual, ReferenceShapeMakesNoInstanceAndBecomesTheBase)
{
    // A reference shape's data are positions, not offsets: the vertex is expected at (7, 7, 7)
    // itself, not that far from its reference position.
    zCMorphAni* r = Add("R_WIDE", 1, 0, 0, zCMorphAni::zMORPH_FLAG_REFSHAPE, zVEC3(7, 7, 7));
    // The second argument is the target weight; -2 as hold time means the animation's own.
    mesh->StartAni("R_WIDE", 1, -2);
    EXPECT_EQ(mesh->aniChannels.GetNumInArray(), 0);
    EXPECT_EQ(mesh->refShapeAni, r);
    Render(40);
    EXPECT_EQ(Vert0(), zVEC3(7, 7, 7));
}

// With a blend time of 0 one render reaches the full weight. The ordinary animation then replaces
// what lies below it, and the additive one on layer 999 is added on top: (0, 10, 0) and (1, 0, 0)
// give (1, 10, 0).
TEST_F(MorphVisual, AFullInstanceSitsAtItsOffsetAndAdditiveOnesAddUp)
{
    const zVEC3 ref = proto->refPositions[0];
    Add("T_SMILE", 1, 0, -1, zCMorphAni::zMORPH_FLAG_HOLD);
    Add("T_TWITCH", 999, 0, -1, zCMorphAni::zMORPH_FLAG_HOLD | zCMorphAni::zMORPH_FLAG_ADDITIVE, zVEC3(1, 0, 0));
    mesh->StartAni("T_SMILE", 1, -2);
    Render(40);
    EXPECT_EQ(Vert0(), ref + zVEC3(0, 10, 0));
    mesh->StartAni("T_TWITCH", 1, -2);
    Render(40);
    EXPECT_EQ(Vert0(), ref + zVEC3(1, 10, 0));
    mesh->StopAni("T_SMILE");
    Render(40);
    EXPECT_EQ(Vert0(), ref + zVEC3(1, 0, 0));
}

TEST_F(MorphVisual, MeshesSharingAPrototypeEachMorphFromTheReference)
{
    const zVEC3 ref = proto->refPositions[0];
    Add("T_SMILE", 1, 0, -1, zCMorphAni::zMORPH_FLAG_HOLD);
    zCMorphAni* wide = Add("R_WIDE", 1, 0, 0, zCMorphAni::zMORPH_FLAG_REFSHAPE, zVEC3(7, 7, 7));
    // Both visuals write into the same vertices, so each must put back whatever the other left
    // there before its own morph shows.
    zCMorphMesh* other = new zCMorphMesh(proto);
    mesh->StartAni("T_SMILE", 1, -2);
    Render(40);
    EXPECT_EQ(Vert0(), ref + zVEC3(0, 10, 0));
    zTRenderContext context;
    context.clipFlags = 0;
    other->Render(context);                                     // nothing playing: the reference shape
    EXPECT_EQ(Vert0(), ref);
    other->StartAni(wide, 1, -2);
    other->Render(context);
    EXPECT_EQ(Vert0(), zVEC3(7, 7, 7));
    EXPECT_EQ(mesh->GetMesh()->vertList[1]->position, zVEC3(0, 0, 0));   // no shape entry: no base
    Render(40);
    EXPECT_EQ(Vert0(), ref + zVEC3(0, 10, 0));
    // The other visual left this vertex at the origin. No animation here lists it, so it comes
    // back only if the morph also resets vertices it does not blend.
    EXPECT_EQ(mesh->GetMesh()->vertList[1]->position, proto->refPositions[1]);
    other->Release();
}

// T_A and T_B share layer 1 with blends of 0.2 s, long enough for one render to leave a weight in
// between. That makes it visible whether a start resets an instance, reverses it or leaves it
// alone.
TEST_F(MorphVisual, StartsOnAnOccupiedLayerAndRestarts)
{
    zCMorphAni* a = Add("T_A", 1, 0.2f, 1000);
    Add("T_B", 1, 0.2f, 1000);
    Add("T_LOW", 0, 0.2f, 1000);
    mesh->StartAni("T_A", 1, -2);
    mesh->StartAni("T_LOW", 1, -2);
    ASSERT_EQ(mesh->aniChannels.GetNumInArray(), 2);
    // Channels are sorted by layer, not by start: T_LOW came second but takes index 0 and pushes
    // T_A to 1.
    EXPECT_EQ(Inst(0)->ani->aniName, "T_LOW");                   // by layer
    Render(40);
    const float weightA = Inst(1)->weight;
    mesh->StartAni("T_A", 1, -2);                               // running: left alone
    EXPECT_EQ(mesh->aniChannels.GetNumInArray(), 2);
    EXPECT_EQ(Inst(1)->weight, weightA);
    mesh->StartAni("T_B", 1, -2);                               // the layer's other blends out
    // The blended-out instance stays in the list until it has faded, so T_B joins behind it at
    // index 2.
    ASSERT_EQ(mesh->aniChannels.GetNumInArray(), 3);
    EXPECT_EQ(Inst(1)->state, zCMorphMesh::zMORPH_BLEND_OUT);
    mesh->StartAni(a, 1, -2);                                   // blends in again from where it is
    EXPECT_EQ(Inst(1)->state, zCMorphMesh::zMORPH_BLEND_IN);
    EXPECT_EQ(Inst(2)->state, zCMorphMesh::zMORPH_BLEND_OUT);
    // Starting T_A again turns its fading instance round instead of adding a second one for the
    // same animation.
    EXPECT_EQ(mesh->aniChannels.GetNumInArray(), 3);
}

TEST_F(MorphVisual, HoldTimeOfTheAniOrGivenAndAnEasedTargetNeverPassed)
{
    Add("T_HOLD", 1, 0, 400);
    mesh->StartAni("T_HOLD", 1, -2);
    EXPECT_EQ(Inst(0)->holdTime, 400.0f);
    mesh->StopAni("T_HOLD");
    // A given hold time other than -2 replaces the animation's 400 ms; with -1 nothing is left to
    // hold once the blend-in is done.
    mesh->StartAni("T_HOLD", 1, -1);
    Render(40);                                                 // in at once
    Render(40);                                                 // no hold left: out
    EXPECT_EQ(Inst(0)->state, zCMorphMesh::zMORPH_BLEND_OUT);
    mesh->StopAni("T_HOLD");

    Add("T_SOFT", 2, 0.5f, 100000);
    mesh->StartAni("T_SOFT", 0.6f, -2);
    const float ref = proto->refPositions[0].y;
    float highest = 0;
    // 100 renders of 40 ms are 4 s, well past the 0.5 s blend and well short of the 100 s hold, so
    // the weight has to settle at its target.
    for (int i = 0; i < 100; i++) {
        Render(40);
        highest = std::max(highest, Vert0().y - ref);
    }
    // The instance's weight runs linearly and is eased before use, so the offset of 10 is scaled
    // by the eased 0.6, not by 0.6 itself. The first check says the target is reached, the second
    // that no step overshoots it.
    EXPECT_NEAR(highest, 10 * zMorphEaseWeight(0.6f), 1e-4f);
    EXPECT_LE(highest, 10 * zMorphEaseWeight(0.6f));
}

TEST_F(MorphVisual, RandomAnisWaitTwiceIntervalBAndStartOneARender)
{
    zCMorphAni* blink = Add("T_BLINK", 1, 0.05f, 100);
    zCMorphAni* look = Add("T_LOOK", 2, 0.05f, 100);
    // The times are in seconds: interval A of 1 and interval B of 3, each with a variation of 0.
    // The first wait is twice B, 6 s or 60 renders of 100 ms, and the start falls on the one
    // after.
    mesh->AddRandAni(blink, 1, 0, 3, 0, 1);
    mesh->AddRandAni(look, 1, 0, 3, 0, 1);
    for (int i = 0; i < 60; i++)
        Render(100);
    EXPECT_EQ(mesh->aniChannels.GetNumInArray(), 0);
    Render(100);
    // Both timers have run out by now, but a render starts a single random animation; the other
    // follows in the next one.
    ASSERT_EQ(mesh->aniChannels.GetNumInArray(), 1);
    EXPECT_EQ(Inst(0)->ani, blink);
    // The target weight is drawn at random between 0.6 and 1, so a range is checked here.
    EXPECT_GE(Inst(0)->weightDest, 0.6f);
    EXPECT_LE(Inst(0)->weightDest, 1.0f);
    EXPECT_FLOAT_EQ(mesh->randAniList[0].timer, 1000.0f);        // interval A now, no variation
    Render(100);
    EXPECT_EQ(mesh->aniChannels.GetNumInArray(), 2);            // the second one's turn
}

TEST_F(MorphVisual, NoTimeStillRedrawsAndFramesMoveInOrder)
{
    Add("T_TALK", 1, 0, -1, zCMorphAni::zMORPH_FLAG_HOLD, zVEC3(0, 10, 0), 3);
    mesh->StartAni("T_TALK", 1, -2);
    const int drawn = Render(40);
    EXPECT_GT(drawn, 0);
    // A frame of no length must still draw the mesh, and as much of it as before.
    EXPECT_EQ(Render(0), drawn);
    Render(1500);                                               // 0.04 + 1.5 frames
    EXPECT_EQ(Inst(0)->frame, 1);
    EXPECT_EQ(Inst(0)->nextFrame, 2);
    // At 1.54 frames the vertex lies between frame 1, offset 20, and frame 2, offset 30: 20 + 10 *
    // 0.54 = 25.4.
    EXPECT_NEAR(Vert0().y - proto->refPositions[0].y, 20 + 10 * Inst(0)->frac, 1e-3f);
    // One more second leads to 2.54, past the last frame, 2, so the frame blended towards is 0
    // again.
    Render(1000);
    EXPECT_EQ(Inst(0)->nextFrame, 0);                           // wraps
}

// A prototype over a mesh of `count` vertices at `place(i)`, every three in
// a row a triangle.
template <class F>
zCMorphMeshProto* TriangleProto(int count, zCMesh*& mesh, F place)
{
    // The caller releases the prototype alone and may use the mesh pointer for as long as the
    // prototype lives.
    zCMorphMeshProto* proto = new zCMorphMeshProto;
    mesh = new zCMesh;
    std::vector<zCMeshVertex*> corner;
    for (int i = 0; i < count; i++)
        corner.push_back(mesh->AddVertex(place(i)));
    // Left-over vertices stay without a triangle: with 40 vertices the last triangle is 36, 37,
    // 38, and 39 has none. With one or two vertices there are no triangles at all.
    for (int i = 0; i + 2 < count; i += 3)
        mesh->AddPoly(corner[size_t(i)], corner[size_t(i + 1)], corner[size_t(i + 2)]);
    proto->SetRefMesh(mesh);
    return proto;
}

} // namespace

// A mesh's morphs in turn, blending few, many or all vertices, once or by
// several instances (a morph sets only those blended now or moved by the
// last one, and every vertex after the mesh's first morph), two meshes sharing
// the prototype's mesh: each leaves every vertex exactly where the plain
// blend puts it, a base of -0 included.
TEST_F(MorphVisual, FewOrManyListedVerticesGiveThePlainBlendEverywhere)
{
    constexpr int kVerts = 40;
    zCMesh* gridMesh = nullptr;
    // Every z and the x of vertex 3 are -0. Adding an offset of +0 to such a value would turn it
    // into +0, which the bitwise comparison below notices.
    zCMorphMeshProto* grid = TriangleProto(kVerts, gridMesh, [](int i) {
        return zVEC3(i == 3 ? -0.0f : float(i), float(i % 5), -0.0f);
    });
    struct zTCaseAni {
        int layer;
        bool additive;
        std::vector<int32_t> index;
    };
    std::vector<int32_t> many, every;
    // 7 and 40 have no common factor, so the 30 indices are all different, but out of order.
    // `every` lists all the vertices backwards.
    for (int i = 0; i < 30; i++)
        many.push_back((i * 7) % kVerts);
    for (int i = kVerts - 1; i >= 0; i--)
        every.push_back(i);
    // Layers are all different, so starting one never blends out another. The second kind lists
    // vertex 5 twice, and each listing has to be blended in its turn.
    const zTCaseAni kinds[] = { { 1, false, { 1, 2 } }, { 2, true, { 2, 5, 5, 7 } }, { 3, false, many },
                                { 4, true, { 3, 39 } },  { 5, true, every } };
    std::vector<zCMorphAni*> anis;
    for (const zTCaseAni& kind : kinds) {
        zCMorphAni* ani = new zCMorphAni;
        ani->aniName = "T_" + std::to_string(anis.size());
        ani->layer = kind.layer;
        ani->flags = zCMorphAni::zMORPH_FLAG_HOLD | (kind.additive ? zCMorphAni::zMORPH_FLAG_ADDITIVE : 0);
        ani->numVert = int(kind.index.size());
        ani->numFrames = 3;
        ani->vertIndexList = kind.index;
        // A fixed pattern between -2 and about 3.9 that differs by layer, so mixed-up animations
        // or frames show.
        for (int k = 0; k < 3 * ani->numVert * 3; k++)
            ani->frameData.push_back(float((k * 5 + ani->layer) % 17) * 0.37f - 2.0f);
        grid->aniList.push_back(ani);
        anis.push_back(ani);
    }
    // Each entry names the animations to play together. The empty one plays nothing, so every
    // vertex an earlier morph moved has to return to its base.
    const std::vector<int> steps[] = { { 0 },       { 0, 1 }, { 2 }, { 0, 3 }, {},  { 1, 2, 3 },
                                       { 0 },       { 3 },    { 4 }, { 4, 0 }, { 1 }, { 2, 4 },
                                       { 3, 1, 4 }, { 2 },    { 0 } };
    int turn = 0;
    for (const std::vector<int>& step : steps) {
        for (int copy = 0; copy < 2; copy++, turn++) {          // a second mesh of the prototype in between
            SCOPED_TRACE(turn);
            // The visual is new each time, but the mesh still holds what the previous one put
            // there; that leftover state is what the order of steps exercises.
            zCMorphMesh* morph = new zCMorphMesh(grid);
            std::vector<float> sum(size_t(kVerts) * 3, 0.0f);
            std::vector<bool> listed(size_t(kVerts), false);
            // The copy plays a single animation, running through all five in turn: `turn` is odd
            // here, and 1, 3, 5 give animations 0, 1, 2.
            for (int which : copy ? std::vector<int>{ turn / 2 % 5 } : step) {
                const zCMorphAni* ani = anis[size_t(which)];
                morph->StartAni(anis[size_t(which)], 1.0f, -2.0f);
                // The instance has to be searched for, because its index depends on the layers of
                // the others.
                zCMorphMesh::zTMorphAniInst* inst = nullptr;
                for (int i = 0; i < morph->aniChannels.GetNumInArray(); i++)
                    if (morph->aniChannels[i]->ani == ani)
                        inst = morph->aniChannels[i];
                ASSERT_NE(inst, nullptr);
                // Set by hand for uneven numbers. With `which` at most 4, the frame is 0 or 1, so
                // the next one stays within the three there are. Animation 4 gets a `frac` of
                // 1.25, beyond its next frame, and the plain blend extends the line in the same
                // way.
                inst->weight = 0.3f + 0.15f * float(which);
                inst->frame = which % 2;
                inst->nextFrame = inst->frame + 1;
                inst->frac = 0.25f * float(which + 1);
            }
            // The plain blend, in layer order.
            for (int i = 0; i < morph->aniChannels.GetNumInArray(); i++) {
                const zCMorphMesh::zTMorphAniInst* inst = morph->aniChannels[i];
                const zCMorphAni* ani = inst->ani;
                const float d = zMorphEaseWeight(inst->weight);
                // An ordinary animation fades what lies below it by 1 - d, an additive one leaves
                // it whole. With d = 0.25, an offset of 10 and a sum of 4 so far, the results are
                // 2.5 + 3 = 5.5 and 2.5 + 4 = 6.5.
                const float k = (ani->flags & zCMorphAni::zMORPH_FLAG_ADDITIVE) ? 1.0f : 1.0f - d;
                const float* a = ani->GetFrame(inst->frame);
                const float* b = ani->GetFrame(inst->nextFrame);
                for (int j = 0; j < ani->numVert; j++) {
                    const size_t v = size_t(ani->vertIndexList[size_t(j)]);
                    if (!listed[v])
                        sum[3 * v] = sum[3 * v + 1] = sum[3 * v + 2] = 0.0f;
                    listed[v] = true;
                    for (size_t c = 0; c < 3; c++) {
                        const size_t e = size_t(j) * 3 + c;
                        // The results are compared bit for bit, so the order of these operations
                        // matters: an algebraically equal form could round differently.
                        sum[3 * v + c] = d * (a[e] + (b[e] - a[e]) * inst->frac) + k * sum[3 * v + c];
                    }
                }
            }
            // Called directly rather than through Render, so no time passes and the weights and
            // frames set above are the ones used.
            morph->CalcMorphedVerts();
            for (int v = 0; v < kVerts; v++) {
                const zVEC3 base = grid->refPositions[size_t(v)];
                // An unlisted vertex is expected at the base itself, not at base plus a zero sum,
                // since -0 + 0 is +0.
                const zVEC3 want = listed[size_t(v)] ? zVEC3(sum[size_t(v) * 3] + base.x, sum[size_t(v) * 3 + 1] + base.y,
                                                             sum[size_t(v) * 3 + 2] + base.z)
                                                     : base;
                const zVEC3 got = gridMesh->vertList[v]->position;
                // memcmp rather than ==, which would take -0 and +0 for equal.
                EXPECT_EQ(std::memcmp(&got, &want, sizeof(zVEC3)), 0) << v << ": " << got.x << " " << got.y << " "
                                                                       << got.z;
            }
            morph->Release();
        }
    }
    grid->Release();
}

// An animation made in memory may list vertices outside the mesh, negative
// ones too: they are passed over, the listed ones inside still move, and the
// rest stay at their reference positions, with few or many listed.
TEST_F(MorphVisual, IndicesOutsideTheMeshArePassedOver)
{
    constexpr int kVerts = 12;
    zCMesh* gridMesh = nullptr;
    zCMorphMeshProto* grid = TriangleProto(kVerts, gridMesh, [](int i) { return zVEC3(float(i), 1.0f, 2.0f); });
    // The short list has one index inside, 2; the long one has eight, 0 to 7. kVerts is the first
    // index past the end, and INT32_MIN would overflow in careless index arithmetic.
    const std::vector<int32_t> lists[] = { { -1, 2, kVerts, INT32_MIN },
                                           { -5, 0, 1, 2, 3, 4, 5, 6, -1, kVerts + 3, 7 } };
    for (const std::vector<int32_t>& list : lists) {
        SCOPED_TRACE(list.size());
        zCMorphAni* ani = new zCMorphAni;
        ani->aniName = "T_OUTSIDE" + std::to_string(list.size());
        ani->flags = zCMorphAni::zMORPH_FLAG_HOLD;
        ani->numVert = int(list.size());
        ani->numFrames = 1;
        ani->vertIndexList = list;
        ani->frameData.assign(list.size() * 3, 10.0f);
        grid->aniList.push_back(ani);
        zCMorphMesh* morph = new zCMorphMesh(grid);
        morph->StartAni(ani, 1.0f, -2.0f);
        ASSERT_EQ(morph->aniChannels.GetNumInArray(), 1);
        // At full weight an ordinary animation puts the vertex at its whole offset, so the
        // expected positions are plain sums: 10 on every axis.
        morph->aniChannels[0]->weight = 1.0f;
        for (int pass = 0; pass < 2; pass++) {                  // the second from the first one's result
            morph->CalcMorphedVerts();
            for (int v = 0; v < kVerts; v++) {
                const bool moved = std::find(list.begin(), list.end(), v) != list.end();
                const zVEC3 want = moved ? zVEC3(float(v) + 10.0f, 11.0f, 12.0f) : zVEC3(float(v), 1.0f, 2.0f);
                EXPECT_EQ(gridMesh->vertList[v]->position, want) << v;
            }
        }
        morph->Release();
    }
    grid->Release();
}

// Generated meshes (one vertex to a few hundred, bases with -0) and
// animations (lists with repeats, indices outside the mesh, now and then one
// too long to number its places in 16 bits, one to three frames, additive or
// not), morphed again and again by two meshes of one
// prototype while instances come and go and their weights and frames change,
// now and then over a reference shape: after every morph each vertex is
// exactly where the plain blend puts it.
TEST_F(MorphVisual, RepeatedMorphsOfGeneratedMeshesGiveThePlainBlend)
{
    // Six rounds through the sizes over the 48 seeds. One and two vertices make a mesh without
    // triangles.
    const int kSizes[] = { 1, 2, 15, 16, 17, 40, 97, 300 };
    for (int seed = 0; seed < 48; seed++) {
        SCOPED_TRACE(seed);
        // The seed alone decides the data, so a failing seed shown by the trace can be run again
        // with the same library.
        std::mt19937 rng{ uint32_t(seed) };
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        const int numVert = kSizes[seed % 8];
        zCMesh* gridMesh = nullptr;
        zCMorphMeshProto* grid = TriangleProto(numVert, gridMesh, [&](int) {
            // About one vertex in six has -0 in x and z.
            return uniform(0, 5) == 0 ? zVEC3(-0.0f, real(-9, 9), -0.0f) : zVEC3(real(-9, 9), real(-9, 9), real(-9, 9));
        });
        std::vector<zCMorphAni*> anis;
        for (int i = 0; i < 6; i++) {
            zCMorphAni* ani = new zCMorphAni;
            ani->aniName = "T_GEN" + std::to_string(i);
            ani->layer = uniform(0, 4);
            ani->flags = zCMorphAni::zMORPH_FLAG_HOLD | (uniform(0, 1) ? zCMorphAni::zMORPH_FLAG_ADDITIVE : 0);
            // Seeds 5, 17, 29 and 41 get one list of 70000 places, more than the 65536 that 16
            // bits can number, on meshes of 40 or 2 vertices. Such a list consists almost wholly
            // of repeats.
            const bool huge = seed % 12 == 5 && i == 0;         // more places than 16 bits number
            const int shape = huge ? 3 : uniform(0, 3);         // few, about half, all in a row, many with repeats
            const int count = huge ? 70000 : shape == 0 ? uniform(0, 5) : shape == 2 ? numVert : uniform(1, 2 * numVert);
            // About one index in 61 takes the odd form uniform(-3, 2) * numVert - 1. Its factors
            // from -3 to 0 give negative indices, 2 gives one past the end, and 1 gives the last
            // valid vertex.
            for (int j = 0; j < count; j++)
                ani->vertIndexList.push_back(shape == 2 ? j : uniform(0, 60) == 0 ? uniform(-3, 2) * numVert - 1
                                                                                  : uniform(0, numVert - 1));
            ani->numVert = count;
            ani->numFrames = uniform(1, 3);
            for (int k = 0; k < ani->numFrames * count * 3; k++)
                ani->frameData.push_back(uniform(0, 9) == 0 ? -0.0f : real(-4, 4));
            grid->aniList.push_back(ani);
            anis.push_back(ani);
        }
        zCMorphAni* shapeAni = new zCMorphAni;
        shapeAni->aniName = "T_GENSHAPE";
        shapeAni->flags = zCMorphAni::zMORPH_FLAG_REFSHAPE;
        // For more than three vertices the shape leaves the last three without an entry; otherwise
        // it still has at least one.
        shapeAni->numVert = std::max(1, numVert - 3);
        shapeAni->numFrames = 1;
        for (int k = 0; k < shapeAni->numVert * 3; k++)
            shapeAni->frameData.push_back(real(-9, 9));
        grid->aniList.push_back(shapeAni);
        zCMorphMesh* morphs[2] = { new zCMorphMesh(grid), new zCMorphMesh(grid) };
        for (int turn = 0; turn < 24; turn++) {
            SCOPED_TRACE(turn);
            // The second visual takes about one turn in four, so the first often finds its own
            // last result in the mesh and sometimes the other's.
            zCMorphMesh* morph = morphs[uniform(0, 3) == 0];
            for (int n = uniform(0, 2); n > 0; n--) {
                zCMorphAni* ani = anis[size_t(uniform(0, 5))];
                if (uniform(0, 2) == 0)
                    morph->StopAni(ani);
                else
                    morph->StartAni(ani, 1.0f, -2.0f);
            }
            // Happens in turns 10 and 21, for the visual chosen in that turn, and switches its
            // shape on or off while instances are playing.
            if (turn % 11 == 10)
                morph->refShapeAni = morph->refShapeAni ? nullptr : shapeAni;
            for (int i = 0; i < morph->aniChannels.GetNumInArray(); i++) {
                zCMorphMesh::zTMorphAniInst* inst = morph->aniChannels[i];
                inst->weight = uniform(0, 4) == 0 ? 1.0f : real(0, 1);
                // The two frames are drawn independently, so the next one may equal the current
                // one or come before it.
                inst->frame = uniform(0, inst->ani->numFrames - 1);
                inst->nextFrame = uniform(0, inst->ani->numFrames - 1);
                inst->frac = real(0, 1);
            }
            // The plain blend, in layer order.
            std::vector<float> sum(size_t(numVert) * 3, 0.0f);
            std::vector<bool> listed(size_t(numVert), false);
            for (int i = 0; i < morph->aniChannels.GetNumInArray(); i++) {
                const zCMorphMesh::zTMorphAniInst* inst = morph->aniChannels[i];
                const zCMorphAni* ani = inst->ani;
                const float d = zMorphEaseWeight(inst->weight);
                const float k = (ani->flags & zCMorphAni::zMORPH_FLAG_ADDITIVE) ? 1.0f : 1.0f - d;
                // An animation of one frame has nothing to step to and is taken as it stands at
                // frame 0.
                const bool moves = ani->numFrames > 1;
                const float* a = ani->GetFrame(moves ? inst->frame : 0);
                const float* b = ani->GetFrame(moves ? inst->nextFrame : 0);
                const float t = moves ? inst->frac : 0.0f;
                for (int j = 0; j < ani->numVert; j++) {
                    const int v = ani->vertIndexList[size_t(j)];
                    // The bound has to be tested before `v` is used, as the arrays here have
                    // numVert entries just as the mesh has.
                    if (v < 0 || v >= numVert)
                        continue;
                    listed[size_t(v)] = true;
                    for (size_t c = 0; c < 3; c++) {
                        const size_t e = size_t(j) * 3 + c;
                        sum[size_t(v) * 3 + c] = d * (a[e] + (b[e] - a[e]) * t) + k * sum[size_t(v) * 3 + c];
                    }
                }
            }
            morph->CalcMorphedVerts();
            for (int v = 0; v < numVert; v++) {
                const zVEC3 own = listed[size_t(v)] ? zVEC3(sum[size_t(v) * 3], sum[size_t(v) * 3 + 1],
                                                            sum[size_t(v) * 3 + 2])
                                                    : zVEC3(0, 0, 0);
                zVEC3 want;
                // With a reference shape the mesh's own positions do not count. The offsets are
                // added to the shape's position, and a vertex without an entry there starts from
                // the origin.
                if (morph->refShapeAni) {
                    want = own;
                    if (v < shapeAni->numVert) {
                        const float* s = shapeAni->GetFrame(0) + size_t(v) * 3;
                        want = want + zVEC3(s[0], s[1], s[2]);
                    }
                } else {
                    const zVEC3 base = grid->refPositions[size_t(v)];
                    want = listed[size_t(v)] ? own + base : base;
                }
                const zVEC3 got = gridMesh->vertList[v]->position;
                // Stops at the first wrong vertex, because later turns build on the mesh's state
                // and would mostly repeat the failure.
                ASSERT_EQ(std::memcmp(&got, &want, sizeof(zVEC3)), 0)
                    << v << ": " << got.x << " " << got.y << " " << got.z << " want " << want.x << " " << want.y
                    << " " << want.z;
            }
        }
        // The visuals give up their hold on the prototype before the test releases its own
        // reference.
        morphs[0]->Release();
        morphs[1]->Release();
        grid->Release();
    }
}
