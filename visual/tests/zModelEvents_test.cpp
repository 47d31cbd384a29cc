// ============================================================================
//  zModelEvents_test.cpp - ani events, set-mesh libraries, overlays and mesh
//  libraries on models built in code (frames of 40 ms at 25 fps: one frame a
//  step), with a recording sound system and a world for the effects
// ============================================================================
#include "zModelScriptKit.h"
#include "zModelTestKit.h"
#include "zParticleFXTestKit.h"

#include <memory>
#include <set>

namespace {

// The arguments of one PlaySound3D call, kept so that a test can check which sound was played, on
// which vob and how far it carries.
struct zTPlayed {
    zCSoundFX*  sfx;
    zCVob*      vob;
    int         slot;
    float       radius;
    int         freq;
};

class zCPlayingSound : public zCSoundSystemDummy {
public:
    using zCSoundSystem::PlaySound3D;
    // The using line above keeps the other PlaySound3D overloads visible, which this override
    // would otherwise hide. Each call returns the same handle 1, so sounds are told apart by their
    // entry in played.
    zTSoundHandle PlaySound3D(zCSoundFX* sfx, zCVob* vob, int slot, float radius, int freq) override
    {
        played.push_back({ sfx, vob, slot, radius, freq });
        return 1;
    }
    std::vector<zTPlayed> played;
};

// One event as a test writes it; AddAni copies it into an engine record. Designated initializers
// must follow the order of the fields here, and fields left out keep these defaults, so a bare {
// .frame = 5 } is a tag event.
struct zTEv {
    int         type = zCModelAniEventRec::zMDL_EVENT_TAG;
    int         frame = 0;
    const char* s0 = "";
    const char* s1 = "";
    float       key = 0;
    float       attached = 0;
    const char* pfx = nullptr;                                  // emitter name
};

// Shared setup for the tests below: a four-node prototype, a world with an owner vob at x = 100, a
// recording sound system and two effect scripts. A test adds anis with AddAni, gets a model from
// Make and steps it with Play.
class ModelEvents : public zCParticleFXTest {
protected:
    zCLogRecorder   log;
    zCModelProtoBuilder b{ { -1, 0, 0, 1 } };                   // BIP01, N1 and N2 under it, ZM_BODY under N1
    // Indexed by node number, so slot 0 stays null. The pointers hold no reference of their own
    // and serve for comparing which mesh a node carries.
    zCVisual*       baseMesh[3] = {};                            // the base meshes of N1 and N2
    std::vector<std::unique_ptr<zCModel>> models;
    zCPlayingSound  sound;
    zCSoundSystem*  savedSound = nullptr;
    zCWorld*        world = nullptr;
    zCVob*          owner = nullptr;
    zCSoundFX       sfx[6];

    void            SetUp() override
    {
        zCParticleFXTest::SetUp();
        std::filesystem::create_directories(root.root + "/_COMPILED/ANIMS");
        zconfig.InitDefault(root.root);
        zTestSetFrameTime(40);
        savedSound = zsound;
        zsound = &sound;
        // The scripts must be loaded before AddAni looks up an emitter by name. LOOP repeats its
        // emission and can be given a handle; BURST lacks the loop key and counts as a one-shot.
        LoadScript("instance LOOP (PFX_BASE) { emitRate = 10.0; emitRateKeysLoop = 1; lifeTime = 10000.0; };\n"
                   "instance BURST (PFX_BASE) { emitRate = 5.0; lifeTime = 10000.0; };\n");
        world = new zCWorld;
        owner = new zCVob;
        // Away from the origin, so an effect placed at the owner can be told from one left at
        // zero.
        owner->SetWorldPosition(zVEC3(100, 0, 0));
        world->InsertVob(owner);
        b.proto->nodeList[3]->nodeName = "ZM_BODY";
        for (int i = 1; i <= 2; i++) {
            zCMesh* mesh = zCMesh::MakeQuadMesh(true);
            b.proto->nodeList[i]->SetNodeVisual(mesh);
            // The node holds its own reference after SetNodeVisual; the one from MakeQuadMesh is
            // given back here, so the mesh lives as long as a node uses it.
            mesh->Release();
            baseMesh[i] = mesh;
        }
    }
    void            TearDown() override
    {
        // The models go first, while the world, the sound system and the prototypes they refer to
        // still exist.
        models.clear();
        delete world;
        // sound is a member of the fixture, so the global must stop pointing at it before the
        // fixture is destroyed.
        zsound = savedSound;
        zframeClock.Reset();
        zconfig.Clear();
        zCParticleFXTest::TearDown();
    }
    zCModelAni*     AddAni(zTTestAni spec, const std::vector<zTEv>& events)
    {
        zCModelAni* ani = b.Add(spec);
        ani->numAniEvents = int(events.size());
        ani->aniEvents = new zCModelAniEventRec[events.size()];
        // Events keep the order the test gave them and are not sorted by frame;
        // ListOrderHoldsBackALaterEarlierFrame depends on this.
        for (size_t i = 0; i < events.size(); i++) {
            zCModelAniEventRec& rec = ani->aniEvents[i];
            rec.aniEventType = events[i].type;
            rec.frameNr = events[i].frame;
            rec.string[0] = events[i].s0;
            rec.string[1] = events[i].s1;
            rec.value1 = events[i].key;
            rec.value2 = events[i].attached;
            if (events[i].pfx)
                rec.pfxEmitterList.Append(zCParticleFX::FindEmitterProto(events[i].pfx));
            // Every event gets all six sounds, whatever its type: a plain sound event plays entry
            // 0, a ground sound the entry of the floor's material group.
            for (zCSoundFX& s : sfx)
                rec.soundList.Append(&s);
        }
        return ani;
    }
    zCModel*        Make(zCVob* home = nullptr)
    {
        // models owns the new model and the caller gets a plain pointer, valid until its entry is
        // erased or the list is cleared. Later calls may grow the vector without moving the model.
        models.emplace_back(b.MakeModel());
        models.back()->SetOwnerVob(home);
        return models.back().get();
    }
    // The frames of the events fired in each of `steps` steps after the start.
    std::vector<std::vector<int>> Play(zCModel* m, const char* ani, int steps)
    {
        // FORCE makes a second Play of the same ani start over from its beginning, which tests
        // that play an ani twice rely on.
        m->StartAni(ani, zCModel::zMDL_STARTANI_FORCE);
        std::vector<std::vector<int>> out;
        for (int i = 0; i < steps; i++) {
            m->ProcessAniFrame();
            out.emplace_back();
            // The list holds only the events of the latest step, so it is copied after each one;
            // step 0 shows the ani's starting frame.
            for (int k = 0; k < m->occuredAniEvents.GetNumInArray(); k++)
                out.back().push_back(m->occuredAniEvents[k]->frameNr);
        }
        return out;
    }
    // A mesh cache of a prototype with the node names of the builder's
    // model, carrying `mesh` on `node`.
    void            WriteMdm(const char* name, const char* node, zCMesh* mesh)
    {
        zCModelProtoBuilder lib({ -1, 0, 0 }, name);
        lib.proto->SearchNode(node)->SetNodeVisual(mesh);
        // Takes over the caller's reference, which lets tests pass a freshly made mesh straight
        // into the call; it must not be used afterwards.
        mesh->Release();
        lib.proto->SaveMDM();
    }
    static zCMesh*  NodeMesh(zCModel* m, const char* node)
    {
        // The node must exist. An empty node or a visual of another kind gives null, so the cast
        // is made only when the visual is a plain mesh.
        zCVisual* v = m->FindNode(node)->nodeVisual;
        return v && v->visualKind == zVISUAL_KIND_MESH ? static_cast<zCMesh*>(v) : nullptr;
    }
};

// ---- firing order ----

TEST_F(ModelEvents, ForwardEventsFireOnceTheTruncatedFrameReachesThem)
{
    AddAni({ .name = "S_RUN", .next = "S_RUN" }, { { .frame = 0 }, { .frame = 5 }, { .frame = 5 }, { .frame = 9 } });
    const auto steps = Play(Make(), "S_RUN", 10);
    // Step i stands at frame i: both events of frame 5 fire together in step 5, and ten steps end
    // at frame 9, before the loop starts again.
    const std::vector<std::vector<int>> want = { { 0 }, {}, {}, {}, {}, { 5, 5 }, {}, {}, {}, { 9 } };
    EXPECT_EQ(steps, want);
}

TEST_F(ModelEvents, BackwardEventsFireFromTheLastFrameDown)
{
    zCModelAni* ani =
        AddAni({ .name = "S_BACK" }, { { .frame = 0 }, { .frame = 5 }, { .frame = 5 }, { .frame = 9 } });
    // 1 plays the ani backwards. It is set on the prototype's ani before the model is made.
    ani->aniDir = 1;
    const auto steps = Play(Make(), "S_BACK", 10);
    // Step i stands at frame 9 - i, so frame 5 comes in step 4. The events are still listed from
    // low to high, which means a backward ani takes them from the end of the list.
    const std::vector<std::vector<int>> want = { { 9 }, {}, {}, {}, { 5, 5 }, {}, {}, {}, {}, { 0 } };
    EXPECT_EQ(steps, want);
}

TEST_F(ModelEvents, ListOrderHoldsBackALaterEarlierFrame)
{
    AddAni({ .name = "S_ODD" }, { { .frame = 6 }, { .frame = 2 } });
    const auto steps = Play(Make(), "S_ODD", 8);
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(steps[size_t(i)].empty()) << i;
    // Only the next event in the list is looked at: frame 2 is passed in step 2 but stands behind
    // frame 6, and both fire in step 6, in list order.
    EXPECT_EQ(steps[6], (std::vector<int>{ 6, 2 }));
}

TEST_F(ModelEvents, BlendAniFiresEverythingOnItsStart)
{
    b.Add({ .name = "S_NEXT" });
    AddAni({ .name = "T_BLEND", .next = "S_NEXT", .type = zCModelAni::zMDL_ANI_TYPE_BLEND },
           { { .frame = 3 }, { .frame = 40 } });
    zCModel* m = Make();
    // No ProcessAniFrame follows: both events, even the one at frame 40, have to be fired by the
    // start itself.
    m->StartAni("T_BLEND", 0);
    EXPECT_EQ(m->occuredAniEvents.GetNumInArray(), 2);
}

TEST_F(ModelEvents, AnInstanceAtRestFiresNothingAndTheLoopEnds)
{
    AddAni({ .name = "S_REST" }, { { .frame = 50 }, { .frame = 60 } });
    zCModel* m = Make();
    zCModelAniInst* inst = m->GetAniInst("S_REST");
    inst->direction = 0;
    // Frame 70 is past both events and the index says that none has fired, so only the direction 0
    // holds them back. DoAniEvents must also return; a loop waiting for progress would hang here.
    inst->actFrame = 70;
    inst->aniEventIndex = 0;
    m->DoAniEvents(inst);
    EXPECT_EQ(m->occuredAniEvents.GetNumInArray(), 0);
}

// ---- sounds, meshes ----

TEST_F(ModelEvents, SoundsPlayAtTheOwnerAndOnTheGroundByMaterialGroup)
{
    AddAni({ .name = "S_STEP" }, { { .type = zCModelAniEventRec::zMDL_EVENT_SOUND },
                                   { .type = zCModelAniEventRec::zMDL_EVENT_SOUND_GRND, .frame = 1 } });
    zCModel* m = Make(owner);
    Play(m, "S_STEP", 2);
    ASSERT_EQ(sound.played.size(), 1u);                         // no ground polygon: no ground sound
    EXPECT_EQ(sound.played[0].sfx, &sfx[0]);
    EXPECT_EQ(sound.played[0].vob, owner);
    EXPECT_EQ(sound.played[0].slot, 1);
    // Both values of the event are 0, so the radius is not taken from them: 1500 for a plain
    // sound, 1000 for a ground sound below.
    EXPECT_EQ(sound.played[0].radius, 1500.0f);
    EXPECT_EQ(sound.played[0].freq, -1);

    zCMaterial* wood = new zCMaterial;
    wood->matGroup = 3;                                         // the "_WOOD" entry of the list
    zCPolygon floor;
    floor.material = wood;
    owner->groundPoly = &floor;
    sound.played.clear();
    Play(m, "S_STEP", 2);
    // floor lives on the stack, so the owner must let go of it before the test ends.
    owner->groundPoly = nullptr;
    ASSERT_EQ(sound.played.size(), 2u);
    // The second Play sounds sfx[0] again as entry 0; entry 1 is the ground sound, where matGroup
    // 3 picks sfx[3].
    EXPECT_EQ(sound.played[1].sfx, &sfx[3]);
    EXPECT_EQ(sound.played[1].radius, 1000.0f);
}

TEST_F(ModelEvents, SwapMeshExchangesTheNodesVisualsWithoutCounting)
{
    // Both events fire at frame 0 in list order. The second one names no real partner node and
    // must leave the result of the first swap alone.
    AddAni({ .name = "T_SWAP" }, { { .type = zCModelAniEventRec::zMDL_EVENT_SWAPMESH, .s0 = "BIP01 N1", .s1 = "BIP01 N2" },
                                   { .type = zCModelAniEventRec::zMDL_EVENT_SWAPMESH, .s0 = "BIP01 N1", .s1 = "NONE" } });
    zCModel* m = Make();
    zCMesh* a = zCMesh::MakeTriangleMesh();
    zCMesh* c = zCMesh::MakeQuadMesh(false);
    m->FindNode("BIP01 N1")->SetNodeVisual(a, 0);
    m->FindNode("BIP01 N2")->SetNodeVisual(c, 0);
    Play(m, "T_SWAP", 1);
    EXPECT_EQ(m->FindNode("BIP01 N1")->nodeVisual, c);
    EXPECT_EQ(m->FindNode("BIP01 N2")->nodeVisual, a);
    // One reference from MakeTriangleMesh and one from the node that carries it; the swap moves
    // the pointer and leaves the count as it was.
    EXPECT_EQ(a->GetRefCtr(), 2);
    a->Release();
    c->Release();
}

// ---- particle effects ----

TEST_F(ModelEvents, KeyedEffectsGetOneHandleAndAStopEndsOnlyThatOne)
{
    using E = zCModelAniEventRec;
    AddAni({ .name = "T_MAGIC" }, { { .type = E::zMDL_EVENT_PFX, .frame = 0, .key = 3, .pfx = "LOOP" },
                                    { .type = E::zMDL_EVENT_PFX, .frame = 1, .key = 3, .pfx = "LOOP" },
                                    { .type = E::zMDL_EVENT_PFX, .frame = 2, .key = 0, .pfx = "LOOP" },
                                    { .type = E::zMDL_EVENT_PFX_STOP, .frame = 3, .key = 3 },
                                    { .type = E::zMDL_EVENT_PFX_STOP, .frame = 4, .key = 3 } });
    zCModel* m = Make(owner);
    Play(m, "T_MAGIC", 3);
    // The owner and three effects. All three events start an effect, whether or not it gets a
    // handle.
    EXPECT_EQ(world->CountVobs(), 4);
    // The two events with key 3 share one entry, and key 0 asks for none.
    ASSERT_EQ(m->pfxHandleList.GetNumInArray(), 1);
    zCVob* first = m->pfxHandleList[0].vob;
    EXPECT_EQ(first->GetWorldPosition().x, 100.0f);             // no node named: at the owner
    m->ProcessAniFrame();
    EXPECT_EQ(m->pfxHandleList.GetNumInArray(), 0);
    // Counts the effects that have stopped emitting among the top-level vobs of the world, where
    // effects not attached to a node stand. A stop ends the emission but leaves the vob, so the
    // effect can still be found.
    auto ended = [&] {
        int n = 0;
        for (zCVobTreeNode* t = world->GetGlobalVobTree().GetFirstChild(); t; t = t->GetNextChild())
            if (t->GetVob()->visual && t->GetVob()->visual->visualKind == zVISUAL_KIND_PARTICLEFX)
                n += static_cast<zCParticleFX*>(t->GetVob()->visual)->emissionEnded;
        return n;
    };
    EXPECT_EQ(ended(), 1);
    EXPECT_TRUE(static_cast<zCParticleFX*>(first->visual)->emissionEnded);
    m->ProcessAniFrame();                                       // the second stop finds nothing
    EXPECT_EQ(ended(), 1);
}

TEST_F(ModelEvents, AOneShotWithAKeyWarnsAndAnAttachedEffectFollowsItsNode)
{
    using E = zCModelAniEventRec;
    // attached = 1 hangs the effect on the node, so its vob becomes a child of the owner and takes
    // the node's height of 50.
    AddAni({ .name = "T_HIT" }, { { .type = E::zMDL_EVENT_PFX, .s0 = "BIP01 N1", .key = 2, .attached = 1, .pfx = "BURST" } });
    zCModel* m = Make(owner);
    m->FindNode("BIP01 N1")->trafo = zMAT4::MakeTranslation(zVEC3(0, 50, 0));
    Play(m, "T_HIT", 1);
    EXPECT_TRUE(log.Contains("D: zModel(zCModel::DoAniEvents): tried to give a handle to a oneShot PFX, pfx: BURST"));
    // The effect starts all the same; it just cannot be stopped by key.
    EXPECT_EQ(m->pfxHandleList.GetNumInArray(), 0);
    ASSERT_EQ(m->attachedVobList.GetNumInArray(), 1);
    zCVob* fx = m->attachedVobList[0].vobNode->GetVob();
    EXPECT_EQ(fx->vobTreeNode->GetParent(), owner->vobTreeNode);
    EXPECT_EQ(fx->trafo.GetTranslation().y, 50.0f);
    EXPECT_FALSE(fx->cdStatic || fx->cdDyn);
}

TEST_F(ModelEvents, AStopAfterTheEffectVobLeftTheWorldTouchesNothing)
{
    using E = zCModelAniEventRec;
    AddAni({ .name = "T_GONE" }, { { .type = E::zMDL_EVENT_PFX, .frame = 0, .key = 5, .pfx = "LOOP" },
                                   { .type = E::zMDL_EVENT_PFX_STOP, .frame = 1, .key = 5 } });
    zCModel* m = Make(owner);
    Play(m, "T_GONE", 1);
    ASSERT_EQ(m->pfxHandleList.GetNumInArray(), 1);
    zCVob* fx = m->pfxHandleList[0].vob;
    // The vob leaves the world and is freed while a stop for its key is still to come in the next
    // step. That stop must drop the entry without reading the dead pointer.
    world->TakeOutVob(fx);
    delete fx;
    m->ProcessAniFrame();
    EXPECT_EQ(m->pfxHandleList.GetNumInArray(), 0);
}

// ---- set-mesh libraries ----

TEST_F(ModelEvents, SetMeshPutsTheLibraryOnWhileTheAniPlaysAndLoadsItOnce)
{
    // The library brings a triangle and the base mesh is a quad, so three vertices show that the
    // library's mesh is on the node.
    WriteMdm("ARMOR", "BIP01 N1", zCMesh::MakeTriangleMesh());
    AddAni({ .name = "T_DRESS", .frames = 5 }, { { .type = zCModelAniEventRec::zMDL_EVENT_SETMESH, .s0 = "ARMOR" } });
    zCModel* m = Make();
    log.Clear();
    Play(m, "T_DRESS", 1);
    ASSERT_NE(NodeMesh(m, "BIP01 N1"), nullptr);
    EXPECT_EQ(NodeMesh(m, "BIP01 N1")->numVert, 3);
    m->StopAniInst(m->GetAniInst("T_DRESS"));
    // Stopping the ani gives the node back the very mesh it had before, not a copy.
    EXPECT_EQ(m->FindNode("BIP01 N1")->nodeVisual, baseMesh[1]);
    Play(m, "T_DRESS", 1);
    EXPECT_NE(m->FindNode("BIP01 N1")->nodeVisual, baseMesh[1]);
    // Cleared before the first Play, the log covers both: the second one reuses the library
    // already loaded.
    EXPECT_EQ(log.Count("D: MDL: Loading Model-Mesh: ARMOR.MDM"), 1);

    m->StopAniInst(m->GetAniInst("T_DRESS"));                   // fading out: nothing is put on
    zCModelAniInst* inst = m->GetAniInst("T_DRESS");
    m->StartAniInst(inst, 0);
    // The flag is set before the first step, so the event at frame 0 meets an instance that is
    // already fading and must not put the library on.
    inst->flags |= zCModelAniInst::zMDL_ANIINST_FADING;
    m->ProcessAniFrame();
    EXPECT_EQ(m->FindNode("BIP01 N1")->nodeVisual, baseMesh[1]);
}

TEST_F(ModelEvents, TheHigherLayersLibraryWinsInEitherOrder)
{
    WriteMdm("LOW", "BIP01 N1", zCMesh::MakeTriangleMesh());
    WriteMdm("HIGH", "BIP01 N1", zCMesh::MakeQuadMesh(false));
    using E = zCModelAniEventRec;
    AddAni({ .name = "T_LOW", .layer = 1 }, { { .type = E::zMDL_EVENT_SETMESH, .s0 = "LOW" } });
    AddAni({ .name = "T_HIGH", .layer = 2 }, { { .type = E::zMDL_EVENT_SETMESH, .s0 = "HIGH" } });
    // If the latest start decided, the second pass would end with LOW's triangle. A new model for
    // each pass keeps the first from influencing the second.
    for (bool lowFirst : { true, false }) {
        zCModel* m = Make();
        m->StartAni(lowFirst ? "T_LOW" : "T_HIGH", 0);
        m->ProcessAniFrame();
        m->StartAni(lowFirst ? "T_HIGH" : "T_LOW", 0);
        m->ProcessAniFrame();
        ASSERT_NE(NodeMesh(m, "BIP01 N1"), nullptr);
        EXPECT_EQ(NodeMesh(m, "BIP01 N1")->numVert, 4) << lowFirst;   // the quad of HIGH
    }
}

TEST_F(ModelEvents, ModelsSharingASetMeshAniKeepTheirOwnMeshes)
{
    WriteMdm("CAPE", "BIP01 N2", zCMesh::MakeTriangleMesh());
    AddAni({ .name = "T_CAPE" }, { { .type = zCModelAniEventRec::zMDL_EVENT_SETMESH, .s0 = "CAPE" } });
    zCModel* a = Make();
    zCModel* c = Make();
    Play(a, "T_CAPE", 1);
    EXPECT_NE(a->FindNode("BIP01 N2")->nodeVisual, baseMesh[2]);
    EXPECT_EQ(c->FindNode("BIP01 N2")->nodeVisual, baseMesh[2]);
    Play(c, "T_CAPE", 1);
    EXPECT_NE(c->FindNode("BIP01 N2")->nodeVisual, baseMesh[2]);
    // Each model has its own mesh object even though the event, and with it the library's name,
    // belongs to the prototype they share.
    EXPECT_NE(c->FindNode("BIP01 N2")->nodeVisual, a->FindNode("BIP01 N2")->nodeVisual);
    // a dangles from here on. The other model must still be able to take its library off and put
    // it on again after the one that used it first is gone.
    models.erase(models.begin());                               // the first model goes
    c->StopAniInst(c->GetAniInst("T_CAPE"));
    EXPECT_EQ(c->FindNode("BIP01 N2")->nodeVisual, baseMesh[2]);
    Play(c, "T_CAPE", 1);
    EXPECT_NE(c->FindNode("BIP01 N2")->nodeVisual, baseMesh[2]);
}

// ---- mesh libraries by name ----

TEST_F(ModelEvents, AMeshLibraryWithoutCacheIsConvertedOnceAndAnotherHierarchyReportsItsNode)
{
    static const zTAscMesh tri = zAscTriangle();
    zTAscNode bip, n1, body;                                    // the mesh node hands its mesh to N1
    bip.name = "Bip01";
    n1.name = "Bip01 N1";
    n1.parent = "Bip01";
    body.name = "ZM_BODY";
    body.parent = "Bip01 N1";
    body.mesh = &tri;
    zCAscWriter w;
    w.Header().Scene(0, 0).Node(bip).Node(n1).Node(body);
    zAscWriteFile(root.root + "/BODY.ASC", w.text);
    zCModel* m = Make();
    log.Clear();
    // Only the part before the semicolon names the library, as the logged name shows. The 1 asks
    // for the old meshes to be removed, which empties N2, a node the source does not have.
    m->ApplyMeshLib("BODY;extra", 1);
    EXPECT_TRUE(log.Contains("D: MDL: Converting Mesh-ASC into .MDM: \"BODY\""));
    EXPECT_TRUE(zCModelPrototype::CacheFileExists("BODY.mdm"));
    ASSERT_NE(NodeMesh(m, "BIP01 N1"), nullptr);               // the mesh node's mesh went to its bone
    EXPECT_EQ(NodeMesh(m, "BIP01 N1")->numVert, 3);
    EXPECT_EQ(m->FindNode("BIP01 N2")->nodeVisual, nullptr);   // the old meshes went
    std::set<int> greys;                                        // stored prelit: shaded, not the reader's flat grey
    // The three corners of the first triangle must not all have the same stored grey; a set with
    // one value would mean flat light.
    for (int k = 0; k < 3; ++k)
        greys.insert(NodeMesh(m, "BIP01 N1")->polyList[0]->feature[k]->lightStat.r);
    EXPECT_GT(greys.size(), 1u);

    zCModel* second = Make();
    log.Clear();
    // The cache written by the first call is used now, so nothing is converted, and with 0 the
    // meshes of nodes the library does not cover stay.
    second->ApplyMeshLib("BODY", 0);
    EXPECT_FALSE(log.Contains("Converting"));
    ASSERT_NE(NodeMesh(second, "BIP01 N1"), nullptr);
    EXPECT_EQ(NodeMesh(second, "BIP01 N1")->numVert, 3);
    EXPECT_EQ(second->FindNode("BIP01 N2")->nodeVisual, baseMesh[2]);   // kept without remove-old

    zCModelProtoBuilder other({ -1, 0 }, "ALIEN");
    // A name the model does not have. Its mesh has nowhere to go, which is reported in the log.
    other.proto->nodeList[1]->nodeName = "ZM_TAIL";
    zCMesh* tail = zCMesh::MakeTriangleMesh();
    other.proto->nodeList[1]->SetNodeVisual(tail);
    tail->Release();
    other.proto->SaveMDM();
    log.Clear();
    second->ApplyMeshLib("ALIEN", 0);
    EXPECT_TRUE(log.Contains("node in mesh but not in model: ZM_TAIL"));
}

// ---- overlays ----

class ModelOverlays : public ModelEvents {
protected:
    // Found by name when a test applies OVL_A.MDS, since no such script is written. TearDown
    // clears the models before these builders are destroyed, so no model outlives its overlays.
    zCModelProtoBuilder a{ { -1, 0, 0 }, "OVL_A" };
    zCModelProtoBuilder c{ { -1, 0, 0 }, "OVL_B" };
    void            SetUp() override
    {
        ModelEvents::SetUp();
        b.Add({ .name = "S_RUN" });
        b.Add({ .name = "S_WALK" });
        a.Add({ .name = "S_RUN" });
        a.Add({ .name = "S_WALK" });
        a.Add({ .name = "S_FLY" });                            // the base has none
        c.Add({ .name = "S_RUN" });
    }
    // Tells which prototype an instance comes from by comparing its ani with the one of that name
    // in the base and in OVL_A; when neither matches, the answer is OVL_B. The model must know the
    // ani.
    zCModelPrototype* ProtoOf(zCModel* m, const char* ani) { return m->GetAniInst(ani)->protoAni == b.proto->SearchAni(ani) ? b.proto
                                                                    : m->GetAniInst(ani)->protoAni == a.proto->SearchAni(ani) ? a.proto
                                                                    : c.proto; }
};

TEST_F(ModelOverlays, ApplyingTheLastOverlayAgainOnlyStopsTheAnis)
{
    zCModel* m = Make();
    zCModelAniInst* before = m->GetAniInst("S_RUN");
    m->ApplyOverlayMds("OVL_A.MDS");
    EXPECT_TRUE(log.Contains("D: MDL: Applying mds-overlay: OVL_A"));
    EXPECT_TRUE(log.Contains("D: MDL: (zCModel::ApplyModelProtoOverlay): no corresponding ani found: S_FLY"));
    EXPECT_NE(m->GetAniInst("S_RUN"), before);                  // a handle fetched before is stale
    EXPECT_EQ(ProtoOf(m, "S_RUN"), a.proto);
    // One reference from the builder and one from the model that has the overlay on.
    EXPECT_EQ(a.proto->refCtr, 2);
    m->StartAni("S_RUN", 0);
    log.Clear();
    m->ApplyOverlayMds("OVL_A.MDS");
    // Applying the overlay that is already last adds no entry and no reference, but the running
    // ani is stopped all the same.
    EXPECT_EQ(m->numActiveAnis, 0);
    EXPECT_FALSE(log.Contains("Applying"));
    EXPECT_EQ(m->modelProtoList.GetNumInArray(), 2);
    EXPECT_EQ(a.proto->refCtr, 2);
    models.clear();
    // The model gives its reference back when destroyed, leaving the builder's.
    EXPECT_EQ(a.proto->refCtr, 1);
}

TEST_F(ModelOverlays, RemovingAnOverlayBringsBackTheBaseEvenUnderALaterOne)
{
    zCModel* m = Make();
    m->ApplyModelProtoOverlay(a.proto);
    m->ApplyModelProtoOverlay(c.proto);
    EXPECT_EQ(ProtoOf(m, "S_RUN"), c.proto);
    m->RemoveOverlayMds("FIGTEST.MDS");                         // the base stays
    // Base, OVL_A and OVL_B: the first entry of the list cannot be removed as an overlay.
    EXPECT_EQ(m->modelProtoList.GetNumInArray(), 3);
    // The folder and the extension are ignored when the name is matched.
    m->RemoveOverlayMds("anims\\OVL_A.MDS");
    EXPECT_EQ(m->modelProtoList.GetNumInArray(), 2);
    // OVL_B is still in the list and has its own S_RUN, yet removing OVL_A puts the base ani in
    // place for every ani that OVL_A had.
    EXPECT_EQ(ProtoOf(m, "S_RUN"), b.proto);
    EXPECT_EQ(ProtoOf(m, "S_WALK"), b.proto);
    EXPECT_EQ(m->GetAniInst("S_RUN")->nextAni, nullptr);
}

} // namespace
