// Tests of the model script reader, the references between anis and the model caches.
#include "zMaterial.h"
#include "zMeshSoftSkin.h"
#include "zModel.h"
#include "zModelScriptKit.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <sstream>

namespace {

using ModelScript = zCModelScriptTest;

// The tests write exports and a script into a scratch root, load them through
// zCModelPrototype::Load() and compare what arrives. The first load reads the exports and leaves
// cache files; a Reload() then shows whether those are used, and the log lines "Parsing Ani" and
// "Parsing Model Hierarchy" tell that an export was read instead. The tests of references skip all
// files: they build anis by hand and call ResolveReferences() on their prototype. The last test
// works on the sample block alone. Script() supplies the frame of a model script around the lines
// a test is about.
std::string Script(const std::string& meshAndTree, const std::string& aniEnum)
{
    // aniEnum has to bring its own tabs and line ends, because the closing brace follows it
    // directly.
    return "Model (\"TEST\")\n{\n\tmeshAndTree (" + meshAndTree + ")\n\taniEnum\n\t{\n" + aniEnum + "\t}\n}\n";
}

// There is no range check, so i must be below numAniEvents; most callers assert the count first.
const zCModelAniEventRec& Event(zCModelAni* ani, int i) { return ani->aniEvents[i]; }

// One script that puts the reader's special cases next to each other: comments, events of several
// kinds, a rate limit, a model tag with a block behind it, a keyword without a blank, and a batch.
TEST_F(ModelScript, ParserRules)
{
    Put("SKEL.ASC", Skeleton(40));
    Put("WALK.ASC", Skeleton(40));
    Put("TEST.MDS", Script("\"SKEL.ASC\"",
                           "// ani (\"GONE\" 1 \"\" 0 0 M. \"WALK.ASC\" F 0 9)\n"
                           "\t\tani (\"A\" 1 \"A\" 0.5 0 MR \"WALK.ASC\" R 10 19)\n"
                           "\t\t{\n"
                           "\t\t\t*eventTag (15 \"HIT\" \"ARG\")\n"
                           "\t\t\t} // a commented brace ends nothing\n"
                           "\t\t\t*eventTag (0 \"ZERO\")\n"
                           "\t\t\t*eventPFX (-1 2 \"FIRE\" \"BIP01\" ATTACH)\n"
                           "\t\t\t*eventSFXGrnd (12 \"STEP\")\n"
                           "\t\t\t*eventSwapMesh (-1 \"ZS_A\" \"ZS_B\")\n"
                           "\t\t\t*eventWhatever (3)\n"
                           "\t\t}\n"
                           "\t\taniMaxFps (10)\n"
                           "\t\tani (\"B\" 1 \"\" 0 0 \"\" \"WALK.ASC\" F 0 -1)\n"
                           "\t\tmodelTag (\"DEF_TAG\" \"X\")\n"
                           "\t\t{\n\t\t\t*eventTag (5 \"AFTERTAG\")\n\t\t}\n"
                           "\t\tani(\"C\" 1 \"\" 0 0 \"\" \"WALK.ASC\" F 0 -1)\n"
                           "\t\taniBatch (\"BATCH\")\n\t\t{\n\t\t\t*aniBatch (\"A\")\n\t\t\t*aniBatch (\"B\")\n\t\t}\n"));
    // The file is asked for in lower case, while the prototype's name comes out in upper case.
    zCModelPrototype* proto = Load("test.mds");
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->modelProtoName, "TEST");
    EXPECT_EQ(proto->nodeList.numInArray, 2);
    EXPECT_EQ(proto->SearchAni("GONE"), nullptr);
    EXPECT_EQ(proto->SearchAni("C"), nullptr);                  // "ANI(" is no keyword

    zCModelAni* a = proto->SearchAni("A");
    ASSERT_NE(a, nullptr);
    // The range 10 to 19 includes both ends, so ten frames are kept of the 40 in the export.
    EXPECT_EQ(a->numFrames, 10);
    EXPECT_EQ(a->fpsRate, 25.0f);
    EXPECT_EQ(a->aniFlags, zCModelAni::zMDL_ANIFLAG_MOVE | zCModelAni::zMDL_ANIFLAG_ROTATE);
    // The R after the file name sets the direction; it is separate from the R in the flags word
    // MR.
    EXPECT_EQ(a->aniDir, 1);
    EXPECT_FLOAT_EQ(a->blendInSpeed, 2.0f);
    // The ani names itself as its successor, so it links back to itself and loops.
    EXPECT_EQ(a->nextAni, a);
    // All six events are there, which shows that the brace followed by a comment did not close the
    // block after the first one.
    ASSERT_EQ(a->numAniEvents, 6);
    EXPECT_EQ(Event(a, 0).frameNr, 5);                          // 15 - first frame 10
    EXPECT_EQ(Event(a, 0).tagString, "HIT");
    EXPECT_EQ(Event(a, 0).string[0], "ARG");
    // Frame 0 lies before the ani's first frame 10. The result is held at 0 and does not become
    // -10.
    EXPECT_EQ(Event(a, 1).frameNr, 0);
    EXPECT_EQ(Event(a, 2).aniEventType, zCModelAniEventRec::zMDL_EVENT_PFX);
    EXPECT_EQ(Event(a, 2).frameNr, 9);                          // -1: the last frame
    EXPECT_EQ(Event(a, 2).value1, 2.0f);
    // The word ATTACH arrives as 1 in value2, while the number behind the frame is value1.
    EXPECT_EQ(Event(a, 2).value2, 1.0f);
    EXPECT_EQ(Event(a, 2).string[0], "BIP01");
    EXPECT_EQ(Event(a, 2).pfxEmitterList.numInArray, 1);       // no particle effects known: null
    EXPECT_EQ(Event(a, 3).aniEventType, zCModelAniEventRec::zMDL_EVENT_SOUND_GRND);
    // One ground sound is looked up once per ground kind, six in all. The recording sound system
    // returns null for each, and the list still gets its six entries.
    EXPECT_EQ(Event(a, 3).soundList.numInArray, 6);
    EXPECT_EQ(Event(a, 4).string[1], "ZS_B");
    EXPECT_EQ(Event(a, 5).aniEventType, zCModelAniEventRec::zMDL_EVENT_TAG);
    // The unknown keyword *eventWhatever is not skipped: it becomes a plain tag event with an
    // empty tag.
    EXPECT_TRUE(Event(a, 5).tagString.empty());
    EXPECT_EQ(sound.asked, (std::vector<std::string>{ "STEP_UNDEF", "STEP_METAL", "STEP_STONE", "STEP_WOOD", "STEP_EARTH",
                                                      "STEP_WATER" }));

    // ANIMAXFPS holds for the ANI after it; the event block after the model
    // tag belongs to that ANI, its frames scaled by 10 / 25.
    zCModelAni* b = proto->SearchAni("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->fpsRate, 10.0f);
    EXPECT_EQ(b->fpsRateSource, 25.0f);
    // The range 0 to -1 takes all 40 frames, and going from 25 to 10 frames a second leaves 40 *
    // 10 / 25 = 16.
    EXPECT_EQ(b->numFrames, 16);
    ASSERT_EQ(b->numAniEvents, 1);
    // The event was written at frame 5 of the source; 5 * 10 / 25 puts it at 2.
    EXPECT_EQ(Event(b, 0).frameNr, 2);
    ASSERT_EQ(proto->modelTags.numInArray, 1);
    EXPECT_EQ(proto->modelTags[0]->tagString, "DEF_TAG");
    EXPECT_EQ(proto->modelTags[0]->string[0], "X");

    zCModelAni* batch = proto->SearchAni("BATCH");
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->aniType, zCModelAni::zMDL_ANI_TYPE_BATCH);
    // Both batch lines end up in a single event, the second name in string[1]. Its frameNr is 2,
    // with two names listed.
    ASSERT_EQ(batch->numAniEvents, 1);
    EXPECT_EQ(Event(batch, 0).frameNr, 2);
    EXPECT_EQ(Event(batch, 0).string[1], "B");
    // A, B and BATCH are the three anis. Only A and B have samples of their own, so two .MAN files
    // are counted.
    EXPECT_TRUE(log.Contains("numAnis: 3, numMAN: 2"));
}

TEST_F(ModelScript, MissingScriptIsAFault)
{
    EXPECT_EQ(Load("NONE.MDS"), nullptr);
    EXPECT_TRUE(log.Contains("Fault:") && log.Contains("MDS not found: NONE.MDS"));
}

// Cached anis take the events of the script; "SPD:" leaves event frames where
// the source rate puts them on both roads.
TEST_F(ModelScript, CachedAniTakesTheScriptsEventsAndSpeedScalesNoEvent)
{
    Put("SKEL.ASC", Skeleton(40));
    Put("WALK.ASC", Skeleton(40));
    // Rewrites the script with the event at another frame and leaves everything else, including
    // both exports, as it was.
    auto script = [&](int tagFrame) {
        Put("TEST.MDS", Script("\"SKEL.ASC\"", "\t\tani (\"A\" 1 \"A\" 0 0 M. \"WALK.ASC\" F 0 39 SPD: 2)\n\t\t{\n"
                                               "\t\t\t*eventTag (" + std::to_string(tagFrame) + " \"HIT\")\n\t\t}\n"));
    };
    script(10);
    zCModelAni* a = Load()->SearchAni("A");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->fpsRate, 2.0f);
    // SPD: 2 changes the playing rate from 25 to 2 but not the event. Scaled like a reduced rate
    // it would land at 10 * 2 / 25, which is frame 0.
    EXPECT_EQ(Event(a, 0).frameNr, 10);

    script(20);
    a = Reload()->SearchAni("A");
    // The line is missing from the log of this load, so the samples came from the cache, while the
    // event below has the new frame 20 and so came from the script.
    EXPECT_FALSE(log.Contains("Parsing Ani"));
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->fpsRate, 2.0f);
    ASSERT_EQ(a->numAniEvents, 1);
    EXPECT_EQ(Event(a, 0).frameNr, 20);
}

// ----------------------------------------------------------------------------
//  References
// ----------------------------------------------------------------------------
class References : public ::testing::Test {
protected:
    zCLogRecorder   log;
    // With fatal reports returning, ResolveReferences() goes on after a bad ani, and one call can
    // be checked for several faults.
    zCFatalReturns  fatalReturns;
    zCModelPrototype* proto = new zCModelPrototype;
    // One node on the fixture serves all anis. They own the arrays that point to it, not the node
    // itself.
    zCModelNode     node;
    // The body runs before the members are destroyed, so the anis go while the node they point to
    // still exists and fatal reports still return.
    ~References() override { proto->Release(); }

    // Only a normal ani gets frames, nodes and samples here. The other types start with nothing
    // but their names, so whatever they hold later was put there by ResolveReferences(). For a
    // comb, alias names the last of its parts.
    zCModelAni*     Ani(const char* name, int type = zCModelAni::zMDL_ANI_TYPE_NORMAL, const char* alias = "", int frames = 10)
    {
        zCModelAni* ani = new zCModelAni;
        ani->aniName   = name;
        ani->aniType   = type;
        ani->aliasName = alias;
        if (type == zCModelAni::zMDL_ANI_TYPE_NORMAL) {
            ani->numFrames  = frames;
            ani->numNodes   = 1;
            ani->fpsRate    = 25;
            ani->nodeList   = new zCModelNode*[1]{ &node };
            ani->aniSamples = new zTMdl_AniSample[size_t(frames)];
            // The frame count is written into the first sample as a mark, so a test can see whose
            // samples an ani has received.
            ani->aniSamples[0].position = zVEC3(float(frames), 0, 0);
            ani->nodeIndexList.Append(0);
        }
        // AddAni() sorts by name, and the anis are resolved in that order. The names in the tests
        // below are chosen to come before or after one another.
        proto->AddAni(ani);
        return ani;
    }
    bool            Goodbye() const { return log.Contains("D: FATAL ! .. goodbye !!"); }
};

TEST_F(References, NextAnis)
{
    zCModelAni* loop = Ani("LOOP");
    loop->nextAniName = "LOOP";
    zCModelAni* lost = Ani("LOST");
    lost->nextAniName = "NOPE";
    zCModelAni::ResolveReferences(proto);
    EXPECT_EQ(loop->nextAni, loop);
    // A successor that does not exist is logged and left null; it does not count as fatal.
    EXPECT_EQ(lost->nextAni, nullptr);
    EXPECT_TRUE(log.Contains("Could not find nextAni: NOPE, this:LOST"));
    EXPECT_FALSE(Goodbye());
}

// A_ALIAS is resolved before B_ALIAS and C_ALIAS after it, and both must fail. It is the type of
// the target that is refused, whether or not the target already has its samples.
TEST_F(References, AliasOfAliasFailsInEitherOrderAndAnEmptyAliasKeepsNothing)
{
    Ani("BASE", zCModelAni::zMDL_ANI_TYPE_NORMAL, "", 12);
    Ani("B_ALIAS", zCModelAni::zMDL_ANI_TYPE_ALIAS, "BASE");
    zCModelAni* before = Ani("A_ALIAS", zCModelAni::zMDL_ANI_TYPE_ALIAS, "B_ALIAS");
    zCModelAni* after = Ani("C_ALIAS", zCModelAni::zMDL_ANI_TYPE_ALIAS, "B_ALIAS");
    zCModelAni* empty = Ani("EMPTY", zCModelAni::zMDL_ANI_TYPE_ALIAS, "");
    zCModelAni::ResolveReferences(proto);
    EXPECT_TRUE(log.Contains("aliasAni references ani of illegal type: A_ALIAS, B_ALIAS"));
    EXPECT_TRUE(log.Contains("aliasAni references ani of illegal type: C_ALIAS, B_ALIAS"));
    EXPECT_TRUE(Goodbye());
    EXPECT_EQ(proto->SearchAni("B_ALIAS")->numFrames, 12);
    // An alias points to the very same samples as its base and makes no copy, unlike a comb.
    EXPECT_EQ(proto->SearchAni("B_ALIAS")->aniSamples, proto->SearchAni("BASE")->aniSamples);
    EXPECT_EQ(before->aniSamples, nullptr);
    EXPECT_EQ(after->aniSamples, nullptr);
    // An alias with no target gets no samples and no frames, and none of the reports looked for
    // above concerns it.
    EXPECT_EQ(empty->aniSamples, nullptr);
    EXPECT_EQ(empty->numFrames, 0);
}

TEST_F(References, Combs)
{
    zCFatalReturns returns;
    Ani("P1", zCModelAni::zMDL_ANI_TYPE_NORMAL, "", 10);
    Ani("P2", zCModelAni::zMDL_ANI_TYPE_NORMAL, "", 10);
    // The comb names its last part P2, and the parts are found by counting up to that number: P1,
    // then P2.
    zCModelAni* good = Ani("GOOD", zCModelAni::zMDL_ANI_TYPE_COMB, "P2");
    zCModelAni::ResolveReferences(proto);
    EXPECT_FALSE(Goodbye());
    ASSERT_EQ(good->combAniList.numInArray, 2);
    EXPECT_EQ(good->combAniList[0], proto->SearchAni("P1"));
    EXPECT_EQ(good->numFrames, 10);
    ASSERT_NE(good->aniSamples, nullptr);
    // The comb has samples of its own, so freeing it does not touch those of P1.
    EXPECT_NE(good->aniSamples, proto->SearchAni("P1")->aniSamples);     // a copy of its own
    EXPECT_EQ(good->aniSamples[0].position.x, 10.0f);

    // A part of another length fails; aliases sorted after the comb are not
    // resolved yet and pass with no frames.
    Ani("Q1", zCModelAni::zMDL_ANI_TYPE_NORMAL, "", 10);
    Ani("Q2", zCModelAni::zMDL_ANI_TYPE_NORMAL, "", 12);
    Ani("Q3", zCModelAni::zMDL_ANI_TYPE_NORMAL, "", 10);
    // Parts Q1 and Q3 have 10 frames and Q2 has 12, so the report names Q2.
    Ani("BAD", zCModelAni::zMDL_ANI_TYPE_COMB, "Q3");
    Ani("Z1", zCModelAni::zMDL_ANI_TYPE_ALIAS, "P1");
    Ani("Z2", zCModelAni::zMDL_ANI_TYPE_ALIAS, "P1");
    // EARLY sorts before Z1 and Z2, so both still have 0 frames when it is resolved. Equal counts
    // raise no fault, and the comb is left with 0 frames and its two parts listed.
    zCModelAni* early = Ani("EARLY", zCModelAni::zMDL_ANI_TYPE_COMB, "Z2");
    log.Clear();
    zCModelAni::ResolveReferences(proto);
    EXPECT_TRUE(log.Contains("combAnis have different frame-numbers: Q2"));
    EXPECT_TRUE(Goodbye());
    EXPECT_FALSE(log.Contains("EARLY"));
    EXPECT_EQ(early->numFrames, 0);
    EXPECT_EQ(early->combAniList.numInArray, 2);
}

// ----------------------------------------------------------------------------
//  Caches
// ----------------------------------------------------------------------------
TEST_F(ModelScript, WhatTheMeshCacheHolds)
{
    // A node mesh and DONT_USE_MESH: no .mdm written or read.
    Put("SKEL.ASC", Skeleton(2, 25, "ZM_HAT"));
    Put("TEST.MDS", Script("\"SKEL.ASC\" DONT_USE_MESH", ""));
    ASSERT_NE(Load(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Cache("TEST.MDM")));
    ASSERT_NE(Reload(), nullptr);
    EXPECT_TRUE(log.Contains("Loading Model-Hierarchy"));
    EXPECT_FALSE(log.Contains("Loading Model-Mesh"));

    // No meshes: no .mdm.
    std::filesystem::remove_all(root.root + "/_COMPILED/ANIMS");
    std::filesystem::create_directories(root.root + "/_COMPILED/ANIMS");
    Put("SKEL.ASC", Skeleton(2));
    Put("TEST.MDS", Script("\"SKEL.ASC\"", ""));
    ASSERT_NE(Reload(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(Cache("TEST.MDH")));
    EXPECT_FALSE(std::filesystem::exists(Cache("TEST.MDM")));

    // Soft skins only: D000, D010, D040.
    static const zTAscMesh tri = zAscTriangle();
    zTAscNode skin;
    skin.name     = "ZM_SKIN";
    skin.mesh     = &tri;
    // A soft skin is kept in the prototype's soft skin list and not as a node. Its weights follow
    // in a block of their own: three vertices, each bound fully to Bip01.
    skin.softSkin = true;
    zTAscNode bip;
    bip.name = "Bip01";
    zCAscWriter w;
    w.Header(104).Scene(0, 0).Node(bip).Node(skin);
    w.text += zAscSoftSkinVerts("ZM_SKIN", { { { "Bip01", 1.0f } }, { { "Bip01", 1.0f } }, { { "Bip01", 1.0f } } });
    Put("SKEL.ASC", w.text);
    // The load before this wrote only the hierarchy cache, so removing that one is enough to have
    // the export read again.
    std::filesystem::remove(Cache("TEST.MDH"));
    ASSERT_NE(Reload(), nullptr);
    std::vector<uint16_t> ids;
    // Only ids with the high byte D0 are collected; other chunks in the file do not matter for
    // this check.
    for (const auto& c : Chunks("TEST.MDM"))
        if ((c.id & 0xFF00) == 0xD000)
            ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<uint16_t>{ 0xD000, 0xD010, 0xD040 }));
    zCModelPrototype* again = Reload();
    ASSERT_EQ(again->meshSoftSkinList.numInArray, 1);
    // The skin comes from the cache here and must have its whole weight stream: 24 bytes for each
    // of the three vertices.
    EXPECT_EQ(again->meshSoftSkinList[0]->GetVertWeightStreamSize(), 3 * 24);

    // A damaged soft skin in the .mdm: both caches are made anew.
    std::vector<uint8_t> mdm = CacheBytes("TEST.MDM");
    // Cutting 20 bytes leaves a chunk that promises more than the file still holds.
    mdm.resize(mdm.size() - 20);
    PutCacheBytes("TEST.MDM", mdm);
    zCModelPrototype* rebuilt = Reload();
    EXPECT_TRUE(log.Contains("Parsing Model Hierarchy"));
    ASSERT_EQ(rebuilt->meshSoftSkinList.numInArray, 1);
    // The hierarchy is read anew from the export and must not be added to nodes already taken from
    // the .mdh; the one bone would then be there twice.
    EXPECT_EQ(rebuilt->nodeList.numInArray, 1);
    // The local copy was shortened by 20, so its size plus 20 is that of the undamaged file.
    EXPECT_EQ(CacheBytes("TEST.MDM").size(), mdm.size() + 20);
}

// What a material's polygons are lit with, one line per distinct material of
// the meshes, in the order the polygons use them.
std::vector<std::string> Materials(const std::vector<zCMesh*>& meshes)
{
    std::vector<std::string> out;
    // Materials are told apart by address within one set of meshes. The result is text, because
    // materials loaded at another time have other addresses and can only be compared by their
    // values.
    std::set<const zCMaterial*> seen;
    for (zCMesh* mesh : meshes)
        for (int i = 0; i < mesh->numPoly; ++i) {
            const zCMaterial* m = mesh->polyList[i]->material;
            // insert() reports false in second when the material was already there, so each one
            // gives a line at its first polygon only.
            if (!m || !seen.insert(m).second)
                continue;
            std::ostringstream line;
            line << m->name << " ambient " << m->ambient << " diffuse " << m->diffuse << " offset " << m->offset
                 << " colour " << int(m->color.r) << "," << int(m->color.g) << "," << int(m->color.b) << ","
                 << int(m->color.alpha) << " smooth " << m->smooth;
            out.push_back(line.str());
        }
    return out;
}

std::vector<zCMesh*> Meshes(zCModelPrototype* proto)
{
    // Node meshes come first and soft skins after them. The caller relies on that order when it
    // takes the skin's material as the third line.
    std::vector<zCMesh*> meshes;
    zCArray<zCModelNode*> nodes;
    proto->CollectMeshNodes(nodes);
    for (int i = 0; i < nodes.numInArray; ++i)
        meshes.push_back(static_cast<zCMesh*>(nodes[i]->visual));
    for (int i = 0; i < proto->meshSoftSkinList.numInArray; ++i)
        meshes.push_back(proto->meshSoftSkinList[i]);
    return meshes;
}

// A model's meshes are lit as the export reader gave their materials, whether
// they come from the export or from the mesh cache, on the prototype's road
// and on a model's, where the cache is all there is.
TEST_F(ModelScript, MaterialsReadFromTheMeshCacheAreTheExportsOwn)
{
    static const zTAscMesh hat = zAscTriangle(10, 0);
    static const zTAscMesh body = zAscTriangle(20, 0);
    static const zTAscMesh buckle = zAscTriangle(5, 0);
    zTAscNode bip, hatNode, beltNode, skin;
    bip.name = "Bip01";
    hatNode.name = "ZM_HAT";
    hatNode.parent = "Bip01";
    hatNode.mesh = &hat;
    hatNode.materialRef = 0;
    beltNode.name = "ZM_BELT";                                   // a wire-frame colour: unnamed, lit as a default
    beltNode.parent = "Bip01";
    beltNode.mesh = &buckle;
    beltNode.wireframe = "0.2000\t0.3000\t0.4000";
    skin.name = "ZM_SKIN";
    skin.mesh = &body;
    skin.softSkin = true;
    skin.materialRef = 1;
    zCAscWriter w;
    w.Header(104).Scene(0, 0).Materials({ { "FELT|0.8 0.4 0.2|" }, { "HIDE|0.1 0.5 0.9|" } }).Node(bip).Node(hatNode).Node(beltNode).Node(skin);
    w.text += zAscSoftSkinVerts("ZM_SKIN", { { { "Bip01", 1.0f } }, { { "Bip01", 1.0f } }, { { "Bip01", 1.0f } } });
    Put("SKEL.ASC", w.text);
    Put("TEST.MDS", Script("\"SKEL.ASC\"", ""));

    zCModelPrototype* source = Load();
    ASSERT_NE(source, nullptr);
    const std::vector<std::string> fromSource = Materials(Meshes(source));
    ASSERT_EQ(fromSource.size(), 3u);
    // find() giving 0 means the line begins with this text; the smooth value behind it is not part
    // of the check. The colours are cut after scaling by 255: 0.8 is 204, 0.4 is 102 and 0.2 is
    // 51.
    EXPECT_EQ(fromSource[0].find("TEST;FELT ambient 0.4 diffuse 0.6 offset 0 colour 204,102,51,255"), 0u) << fromSource[0];
    // The wire-frame material has no name, so its line begins with the blank before "ambient".
    EXPECT_EQ(fromSource[1].find(" ambient 0 diffuse 0.9 offset 0 colour 51,76,102,255"), 0u) << fromSource[1];
    EXPECT_EQ(fromSource[2].find("TEST;HIDE ambient 0.4 diffuse 0.6 offset 0 colour 25,127,229,255"), 0u) << fromSource[2];

    Unload();
    for (const char* name : { "TEST;FELT", "TEST;HIDE" }) {
        zTEXT n(name);
        // Materials are looked up by name. One still in memory could be found in place of the
        // cached one, and the comparison below would then prove nothing about the cache.
        ASSERT_EQ(zCMaterial::SearchName(n), nullptr) << name << " outlived its model: the cache would not make it";
    }
    zCModelPrototype* cached = Reload();
    ASSERT_NE(cached, nullptr);
    EXPECT_FALSE(log.Contains("Parsing Model Hierarchy"));
    EXPECT_EQ(Materials(Meshes(cached)), fromSource);

    // A model's mesh library: the soft skin reaches the model from the cache only.
    Unload();
    // This prototype uses the same skeleton but takes no meshes, so the skin cannot reach the
    // model through it.
    Put("BARE.MDS", "Model (\"BARE\")\n{\n\tmeshAndTree (\"SKEL.ASC\" DONT_USE_MESH)\n}\n");
    zCModelPrototype* bare = Load("BARE.MDS");
    ASSERT_NE(bare, nullptr);
    zTEXT hide("TEST;HIDE");
    ASSERT_EQ(zCMaterial::SearchName(hide), nullptr);
    // Two references are needed: the fixture releases one when it unloads, and the model gives up
    // the other when it is released.
    bare->refCtr++;                                             // the model holds one
    zCModel* model = new zCModel(bare);
    model->ApplyMeshLib("TEST", 1);
    ASSERT_EQ(model->meshSoftSkinList.GetNumInArray(), 1);
    EXPECT_EQ(Materials({ model->meshSoftSkinList[0] }), std::vector<std::string>{ fromSource[2] });
    model->Release();
}

// SetUp() loads the script once, so each test begins with a fresh TEST;A.MAN on disk. The helpers
// change the script, the file times or the cache's bytes, and the next Reload() shows whether the
// cache was accepted.
class AniCache : public zCModelScriptTest {
protected:
    void            SetUp() override
    {
        zCModelScriptTest::SetUp();
        Put("SKEL.ASC", Skeleton(10));
        Put("WALK.ASC", Skeleton(10));
        Script("M.");
        ASSERT_NE(Load(), nullptr);
        ASSERT_TRUE(log.Contains("Parsing Ani"));
    }
    void            Script(const char* flags)
    {
        // The method hides the function of the same name, so the leading :: is needed to reach it.
        Put("TEST.MDS", ::Script("\"SKEL.ASC\"", std::string("\t\tani (\"A\" 1 \"A\" 0 0 ") + flags + " \"WALK.ASC\" F 0 9)\n"));
    }
    // True if the ani was read from the export again. Reload() clears the log first, so the line
    // can only come from this load. A rebuild also writes a good cache, which the next call finds.
    bool            Rebuilt()
    {
        zCModelPrototype* proto = Reload();
        return proto && proto->SearchAni("A") && log.Contains("Parsing Ani");
    }
    // Offset in the file where the body of the first chunk with this id starts. 0 means there is
    // none, as a body has at least its 6-byte header before it.
    size_t          ChunkBody(uint16_t id) const
    {
        for (const auto& c : Chunks("TEST;A.MAN"))
            if (c.id == id)
                return c.body;
        return 0;
    }
    // Overwrites bytes in place, where at plus the number of bytes must stay within the file. With
    // append set, at is ignored and the file grows.
    void            Patch(size_t at, std::vector<uint8_t> bytes, bool append = false)
    {
        std::vector<uint8_t> man = CacheBytes("TEST;A.MAN");
        if (append)
            man.insert(man.end(), bytes.begin(), bytes.end());
        else
            std::copy(bytes.begin(), bytes.end(), man.begin() + long(at));
        PutCacheBytes("TEST;A.MAN", man);
    }
    static void     Touch(const std::string& path)
    {
        // An hour ahead makes the export clearly newer than a cache written moments ago, however
        // coarse the file system's times are.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    }
};

TEST_F(AniCache, KeptAndRebuilt)
{
    EXPECT_FALSE(Rebuilt());
    for (const auto& c : Chunks("TEST;A.MAN"))
        EXPECT_NE(c.id, 0xA030);                                // no events, no event chunk

    // Without the switch a newer export and another flags word keep the cache.
    Touch(root.root + "/WALK.ASC");
    Script("MR");
    EXPECT_FALSE(Rebuilt());
    // The samples come from the cache, but the flags are those of the changed script line.
    EXPECT_EQ(loaded[0]->SearchAni("A")->aniFlags, zCModelAni::zMDL_ANIFLAG_MOVE | zCModelAni::zMDL_ANIFLAG_ROTATE);
    // With it the changed line rebuilds it.
    zCModelPrototype::s_autoConvertData = true;
    EXPECT_TRUE(Rebuilt());
    // The export is still dated an hour ahead of the cache just written; that must not cause a
    // rebuild on every load.
    EXPECT_FALSE(Rebuilt());

    Patch(ChunkBody(0xA020), { 8, 0 });                         // another version
    EXPECT_TRUE(Rebuilt());
    Patch(ChunkBody(0xA090) + 4, { 99, 0, 0, 0 });              // the first node index outside the prototype
    EXPECT_TRUE(Rebuilt());
    // Three bytes are half of a 6-byte header: an id and the first byte of a length.
    Patch(0, { 0x90, 0xA0, 1 }, true);                          // the file ends in a chunk header
    EXPECT_TRUE(Rebuilt());
    // The bytes are the number 0x7FFFFFFF, low byte first. It has to be checked against the
    // chunk's length before any samples are read.
    Patch(ChunkBody(0xA020) + 6 + 4, { 0xFF, 0xFF, 0xFF, 0x7F });   // frames the chunk cannot hold
    EXPECT_TRUE(Rebuilt());
    EXPECT_FALSE(Rebuilt());
}

// The samples come back from the cache bit for bit, whatever the bits: every
// pattern of a float (NaNs, negative zeros, denormals) in every field.
TEST_F(AniCache, SamplesComeBackBitForBit)
{
    zCModelPrototype* proto = Reload();
    ASSERT_NE(proto, nullptr);
    zCModelAni* ani = proto->SearchAni("A");
    ASSERT_NE(ani, nullptr);
    ASSERT_GT(ani->numFrames * ani->numNodes, 0);
    const size_t bytes = size_t(ani->numFrames * ani->numNodes) * sizeof(zTMdl_AniSample);
    // The fixed seed gives the same patterns on every run, so a failing round can be repeated.
    std::mt19937 bits(47);
    for (int round = 0; round < 8; ++round) {
        std::vector<uint32_t> pattern(bytes / 4);
        // Round 0 makes NaNs, 0x7FC00001 and up. Round 1 sets the sign and leaves the exponent 0,
        // which gives negative zeros and denormals. The other rounds take any bits.
        for (uint32_t& b : pattern)
            b = round == 0 ? 0x7FC00001u + (bits() & 0xFF) : round == 1 ? 0x80000000u | (bits() & 0x7FFFFF) : bits();
        // The bits are copied in as bytes, since moving them as floats could change a NaN on the
        // way.
        std::memcpy(ani->aniSamples, pattern.data(), bytes);
        ani->SaveMAN(proto, "LINE");
        zCModelAni read;
        ASSERT_EQ(read.LoadMAN("A.man", proto, ""), 1);
        ASSERT_EQ(read.numFrames, ani->numFrames);
        ASSERT_EQ(read.numNodes, ani->numNodes);
        // Comparing floats would not do: a NaN differs from itself, and -0 equals 0. Only a byte
        // comparison sees both.
        EXPECT_EQ(std::memcmp(read.aniSamples, pattern.data(), bytes), 0) << "round " << round;
        EXPECT_EQ(read.rootNodeIndex, ani->rootNodeIndex);
        for (int i = 0; i < read.numNodes; ++i)
            EXPECT_EQ(read.nodeList[i], ani->nodeList[i]);
    }
}

// With the switch a newer hierarchy export makes both caches anew; what the
// stale .mdh had read is gone first, so no node is there twice.
TEST_F(AniCache, TouchedHierarchyExportRebuildsWithTheSwitch)
{
    zCFatalCapture fatal;
    Touch(root.root + "/SKEL.ASC");
    EXPECT_FALSE(Reload() == nullptr);
    // Without the switch the newer export alone leaves the hierarchy cache in use.
    EXPECT_FALSE(log.Contains("Parsing Model Hierarchy"));
    zCModelPrototype::s_autoConvertData = true;
    zCModelPrototype* proto = Reload();
    ASSERT_NE(proto, nullptr);
    EXPECT_TRUE(log.Contains("Parsing Model Hierarchy"));
    // Two nodes and not four: the nodes read from the stale .mdh were removed before the export
    // was read.
    EXPECT_EQ(proto->nodeList.numInArray, 2);
    EXPECT_EQ(fatal.Count(), 0);
}

// Anis read from caches share their prototype's sample block (a small first
// ani keeps an array of its own): every ani comes back with the samples the
// exports gave, none in another's room, across more than one block.
TEST_F(ModelScript, CachedAnisInTheSampleBlockMatchTheExports)
{
    Put("SKEL.ASC", Skeleton(10));
    Put("WALK.ASC", Skeleton(20000));
    // Each ani has one frame more than its number here, with two nodes a frame: A0 needs 20
    // samples, A1 2400 and A3 40000. The small A2 and A7 come after a block has been opened.
    const std::vector<int> lastFrames{ 9, 1199, 4, 19999, 14999, 19999, 19999, 0 };
    std::string anis;
    for (size_t i = 0; i < lastFrames.size(); ++i)
        anis += "\t\tani (\"A" + std::to_string(i) + "\" 1 \"\" 0 0 M. \"WALK.ASC\" F 0 " + std::to_string(lastFrames[i]) + ")\n";
    Put("TEST.MDS", Script("\"SKEL.ASC\"", anis));
    // Copies the samples out as bytes, because the prototype that owns them is released before the
    // comparison.
    auto bytesOf = [](const zCModelAni* ani) {
        const size_t n = size_t(ani->numFrames) * size_t(ani->numNodes) * sizeof(zTMdl_AniSample);
        const auto* b = reinterpret_cast<const uint8_t*>(ani->aniSamples);
        return std::vector<uint8_t>(b, b + n);
    };
    std::vector<std::vector<uint8_t>> fromExports;
    zCModelPrototype* proto = Load();
    ASSERT_NE(proto, nullptr);
    for (size_t i = 0; i < lastFrames.size(); ++i) {
        const zCModelAni* ani = proto->SearchAni(("A" + std::to_string(i)).c_str());
        ASSERT_NE(ani, nullptr);
        ASSERT_EQ(ani->numFrames, lastFrames[i] + 1);
        // Anis read from an export have arrays of their own; the shared block is used only on the
        // way from the cache.
        EXPECT_FALSE(ani->samplesInBlock);
        fromExports.push_back(bytesOf(ani));
    }

    proto = Reload();
    ASSERT_NE(proto, nullptr);
    EXPECT_FALSE(log.Contains("Parsing Ani"));
    std::vector<std::pair<const uint8_t*, size_t>> ranges;
    for (size_t i = 0; i < lastFrames.size(); ++i) {
        const zCModelAni* ani = proto->SearchAni(("A" + std::to_string(i)).c_str());
        ASSERT_NE(ani, nullptr);
        EXPECT_EQ(ani->samplesInBlock, i != 0) << i;             // the first is small, the block opens with the second
        EXPECT_TRUE(bytesOf(ani) == fromExports[i]) << i;
        ranges.emplace_back(reinterpret_cast<const uint8_t*>(ani->aniSamples), fromExports[i].size());
    }
    std::sort(ranges.begin(), ranges.end());
    // Sorted by address, each range has to end before or where the next begins. Checking
    // neighbours is enough to show that no two overlap.
    for (size_t i = 1; i < ranges.size(); ++i)
        EXPECT_LE(ranges[i - 1].first + ranges[i - 1].second, ranges[i].first);
}

TEST(SampleBlock, TakesInTurnAndTakesTheLastAgain)
{
    zCModelSampleBlock block;
    EXPECT_EQ(block.Take(0), nullptr);
    EXPECT_EQ(block.Take(100), nullptr);                        // small: no block opens for it
    zTMdl_AniSample* first = block.Take(5000);
    ASSERT_NE(first, nullptr);
    zTMdl_AniSample* small = block.Take(100);                   // the block is there: small ones join
    // Samples are handed out without gaps, so the second piece starts right behind the 5000 of the
    // first.
    EXPECT_EQ(small, first + 5000);
    block.GiveBack(first, 5000);                                // not the last: kept
    // The room of the first piece is not used again, since another piece lies behind it; the new
    // sample follows small.
    EXPECT_EQ(block.Take(1), small + 100);
    block.GiveBack(small + 100, 1);
    // The single sample was the last one taken, so its room came back and the next request starts
    // at the same place.
    EXPECT_EQ(block.Take(2), small + 100);
    zTMdl_AniSample* big = block.Take(200000);                  // more than the block's room: a block of its own
    ASSERT_NE(big, nullptr);
    // The pieces in use reach from first to small + 102, counting the two samples taken last. The
    // new block must lie wholly before or after them.
    EXPECT_TRUE(big + 200000 <= first || big >= small + 102);
    // Writing to all of it shows that the room is really there for the full 200000 samples.
    std::fill_n(reinterpret_cast<uint8_t*>(big), 200000 * sizeof(zTMdl_AniSample), uint8_t(0xA5));
    // The size in bytes would overflow size_t and could come out small; the request must give null
    // and not a block that is too short.
    EXPECT_EQ(block.Take(SIZE_MAX / 4), nullptr);
}

} // namespace
