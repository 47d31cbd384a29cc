// ============================================================================
//  zModel_Render_test.cpp - the model around its drawing: texture lists and
//  frames, the skeleton display, attached vobs, lighting, node hits and the
//  debug printouts
// ============================================================================
#include "zCameraTestKit.h"
#include "zTextureTestKit.h"

#include "zMeshSoftSkin.h"
#include "zModel.h"
#include "zModelTestKit.h"
#include "zModelVisuals.h"
#include "zOBBox.h"
#include "zTestSupport.h"
#include "zVob.h"
#include "zVobTree.h"
#include "zWorld.h"
#include "zWorldServices.h"
#include "z3d.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A closed box of 12 triangles around `center`; polygon i takes material
// i % materials.size() when materials are given. The mesh has its boxes.
// Built into `into` when given (a soft skin), else into a new mesh.
zCMesh* MakeBox(const zVEC3& center, float half, const std::vector<zCMaterial*>& materials = {},
                zCMesh* into = nullptr)
{
    zCMesh* mesh = into ? into : new zCMesh;
    zCMeshVertex* v[8];
    for (int k = 0; k < 8; k++)
        v[k] = mesh->AddVertex(center + zVEC3((k & 1) ? half : -half, (k & 2) ? half : -half, (k & 4) ? half : -half));
    static const int faces[6][4] = { { 0, 2, 3, 1 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 },
                                     { 2, 6, 7, 3 }, { 0, 4, 6, 2 }, { 1, 3, 7, 5 } };
    int n = 0;
    for (const auto& f : faces)
        for (int t = 0; t < 2; t++) {
            zCPolygon* poly = mesh->AddPoly(v[f[0]], v[f[1 + t]], v[f[2 + t]]);
            poly->CalcNormal();
            if (!materials.empty())
                poly->SetMaterial(materials[size_t(n++) % materials.size()]);
        }
    mesh->CalcNormals();
    mesh->ComputeBBox3D();
    return mesh;
}

// Materials with a texture each; the caller releases them.
std::vector<zCMaterial*> MakeTexturedMaterials(int count)
{
    std::vector<zCMaterial*> materials;
    for (int i = 0; i < count; i++) {
        zCMaterial* mat = new zCMaterial;
        zCTexture* tex = new zCTestTexture;
        tex->name = "TEX" + zTEXT(i);
        mat->SetTexture(tex);
        materials.push_back(mat);
    }
    return materials;
}

void ReleaseAll(const std::vector<zCMaterial*>& materials)
{
    for (zCMaterial* m : materials)
        m->Release();
}

// Gives node `index` of the builder's prototype a visual (the prototype
// holds the only reference afterwards).
void GiveNodeVisual(zCModelProtoBuilder& b, int index, zCVisual* visual)
{
    b.proto->nodeList[index]->SetNodeVisual(visual);
    visual->Release();
}

struct zTPrinted {
    int         x, y;
    std::string text;
};
std::vector<zTPrinted> s_printed;

// The camera kit with a camera at the origin looking along +z and the model
// printouts recorded.
class ModelDrawTest : public zCRenderTestKit {
protected:
    zTTestVob       camVob;
    zCRenderCamera  cam;
    zCModelProtoBuilder b;

    void            SetUp() override
    {
        zCRenderTestKit::SetUp();
        SetUpCamera(cam, camVob, zVEC3(0, 0, 0));
        s_printed.clear();
        zCModel::s_printCalls.PrintText = [](zCView*, int x, int y, const zTEXT& text) {
            s_printed.push_back({ x, y, text });
        };
        zCModel::s_printCalls.GetFontHeight = [](zCView*) { return 200; };
        zTestSetFrameTime(40);
    }
    void            TearDown() override
    {
        zCModel::s_printCalls = zCModel::zTPrintCalls();
        zCModel::s_drawSkeleton = 0;
        zframeClock.Reset();
        zCRenderTestKit::TearDown();
    }
    int             Draw(zCModel* m, int clipFlags = zCRenderCamera::CLIP_FLAGS_ALL)
    {
        cam.MakeCurrent();
        zTRenderContext context;
        context.clipFlags = clipFlags;
        return m->Render(context);
    }
    static std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (const zTPrinted& p : s_printed)
            out.push_back(p.text);
        return out;
    }
};

// ---------------------------------------------------------------------------
//  Texture lists and frames
// ---------------------------------------------------------------------------
TEST(ModelTexList, FourTexturesAreListedAndAFifthIsFatal)
{
    struct Case { int textures; int fatal; };
    for (const Case& c : { Case{ 4, 0 }, Case{ 5, 1 } }) {
        zCFatalCapture fatal;
        std::vector<zCMaterial*> materials = MakeTexturedMaterials(c.textures);
        zCMesh* mesh = MakeBox(zVEC3(0, 0, 0), 5, materials);   // 12 polygons: textures repeat
        zCModelNodeState node;
        if (c.fatal) {
            EXPECT_THROW(node.SetNodeVisual(mesh, 1), zTFatalReport);
        } else {
            node.SetNodeVisual(mesh, 1);
        }
        mesh->Release();
        EXPECT_EQ(fatal.Count(), c.fatal) << c.textures;
        if (c.fatal) {
            EXPECT_NE(fatal.LastFatal().find("Too many textures on node .. 5"), std::string::npos);
        }
        EXPECT_EQ(node.texAniState.numNodeTex, 4);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(node.texAniState.nodeTexList[k], materials[size_t(k)]->texture);
        EXPECT_FLOAT_EQ(materials[0]->ambient, 0.4f);           // model meshes take more dynamic light
        EXPECT_FLOAT_EQ(materials[0]->diffuse, 0.6f);
        ReleaseAll(materials);
    }
}

TEST_F(ModelDrawTest, TextureFramesReachTheTexturesEvenOfCulledNodes)
{
    std::vector<zCMaterial*> materials = MakeTexturedMaterials(2);
    materials[1]->texture->name = "FIRE_A0";
    GiveNodeVisual(b, 1, MakeBox(zVEC3(0, 0, -500), 5, materials));   // behind the camera
    std::unique_ptr<zCModel> m(b.MakeModel());
    m->SetMeshTexAniFrame(2, 7, "", "", "fire");
    EXPECT_EQ(Draw(m.get()), 0);
    EXPECT_EQ(materials[1]->texture->actAniFrame[2], 7);
    EXPECT_EQ(materials[0]->texture->actAniFrame[2], 0);        // the filter leaves it out
    ReleaseAll(materials);
}

// A prototype's soft skin is shared by every model of it: each model's
// frames reach the skin's textures when that model draws (every figure once
// wore the same body variant).
TEST_F(ModelDrawTest, EachModelShowsItsOwnFramesOnASharedSoftSkin)
{
    std::vector<zCMaterial*> materials = MakeTexturedMaterials(2);
    materials[0]->texture->name = "BODY_V0";
    const float ambient = materials[0]->ambient;
    auto* skin = new zCMeshSoftSkin;
    MakeBox(zVEC3(0, 0, -500), 5, materials, skin);             // behind the camera: frames set all the same
    skin->SetMeshName("BODY");
    b.proto->meshSoftSkinList.Append(skin);                     // the prototype's reference
    std::unique_ptr<zCModel> warden(b.MakeModel()), scribe(b.MakeModel());
    warden->SetMeshTexAniFrame(0, 2, "", "", "body");
    scribe->SetMeshTexAniFrame(0, 1, "", "", "body");
    scribe->SetMeshTexAniFrame(1, 3, "", "", "");
    scribe->SetMeshTexAniFrame(0, 5, "HEAD", "", "");           // names another mesh: the skin keeps its frame

    Draw(warden.get());
    EXPECT_EQ(materials[0]->texture->actAniFrame[0], 2);
    EXPECT_EQ(materials[0]->texture->actAniFrame[1], 0);
    Draw(scribe.get());
    EXPECT_EQ(materials[0]->texture->actAniFrame[0], 1);
    EXPECT_EQ(materials[0]->texture->actAniFrame[1], 3);
    EXPECT_EQ(materials[1]->texture->actAniFrame[0], 0);        // the filter left it out
    EXPECT_EQ(materials[1]->texture->actAniFrame[1], 3);
    Draw(warden.get());
    EXPECT_EQ(materials[0]->texture->actAniFrame[0], 2);

    // A new body from a mesh library starts at frame 0 again.
    warden->RemoveSoftSkins();
    skin->AddRef();
    warden->AddSoftSkin(skin);
    Draw(warden.get());
    EXPECT_EQ(materials[0]->texture->actAniFrame[0], 0);
    EXPECT_FLOAT_EQ(materials[0]->ambient, ambient) << "a skin's materials keep their lighting";
    ReleaseAll(materials);
}

// ---------------------------------------------------------------------------
//  The skeleton display
// ---------------------------------------------------------------------------
TEST_F(ModelDrawTest, SkeletonDrawsBonesAxesAndLabelsNodesNearTheEye)
{
    b.proto->nodeList[0]->trafo.SetTranslation(zVEC3(0, 0, 30));   // root near the eye
    b.proto->nodeList[1]->trafo.SetTranslation(zVEC3(5, 0, 0));    // a child near it
    b.proto->nodeList[2]->trafo.SetTranslation(zVEC3(0, 0, 70));   // a child far from it
    std::unique_ptr<zCModel> m(b.MakeModel());
    Draw(m.get());
    EXPECT_TRUE(renderer.depthLines.empty());                   // the display is off
    EXPECT_TRUE(s_printed.empty());

    zCModel::s_drawSkeleton = 1;
    Draw(m.get());
    // Two bones and three axes for each of the three nodes in front.
    EXPECT_EQ(renderer.depthLines.size(), 2u + 9u);
    EXPECT_EQ(Texts(), (std::vector<std::string>{ "root: >BIP01<", "BIP01 N1" }));
    // The root's label stands where its origin is seen: the middle.
    EXPECT_EQ(s_printed[0].x, 320 * 10);
    EXPECT_EQ(s_printed[0].y, 240 * 10);
}

// ---------------------------------------------------------------------------
//  Attached vobs
// ---------------------------------------------------------------------------
TEST_F(ModelDrawTest, AttachedVobFollowsItsNodeAndIsDroppedOnceGone)
{
    b.proto->nodeList[1]->trafo.SetTranslation(zVEC3(0, 40, 0));
    zCWorld world;
    cam.SetVob(nullptr);                                        // the world's camera calls want a real vob
    zCVob* owner = new zCVob;
    zCModel* m = b.MakeModel();
    owner->SetVisual(m);                                        // the vob's to delete
    world.InsertVob(owner);
    zCVob* fx = new zCVob;
    world.InsertVobUnderVob(fx, owner);
    zCVob* sibling = new zCVob;                                 // in front of fx, with a child
    world.InsertVobUnderVob(sibling, owner);
    zCVob* deep = new zCVob;
    world.InsertVobUnderVob(deep, sibling);
    zCVob* stranger = new zCVob;
    world.InsertVob(stranger);
    m->AddAttachedVob(fx->vobTreeNode, m->nodeList[1]);
    m->AddAttachedVob(stranger->vobTreeNode, m->nodeList[2]);   // not below the owner: dropped
    m->AddAttachedVob(deep->vobTreeNode, m->nodeList[2]);

    Draw(m);
    ASSERT_EQ(m->attachedVobList.GetNumInArray(), 2);
    EXPECT_EQ(m->attachedVobList[0].vobNode, fx->vobTreeNode);
    EXPECT_EQ(m->attachedVobList[1].vobNode, deep->vobTreeNode);  // the last pair took the stranger's place
    EXPECT_FLOAT_EQ(fx->trafo.GetTranslation().y, 40);

    world.TakeOutVob(fx);
    Draw(m);
    ASSERT_EQ(m->attachedVobList.GetNumInArray(), 1);
    EXPECT_EQ(m->attachedVobList[0].vobNode, deep->vobTreeNode);
    delete fx;
    world.TakeOutVob(deep);
    delete deep;
    world.TakeOutVob(sibling);
    delete sibling;
    world.TakeOutVob(stranger);
    delete stranger;
    world.TakeOutVob(owner);
    delete owner;
}

// ---------------------------------------------------------------------------
//  Lighting
// ---------------------------------------------------------------------------
// The static and the dynamic light of a mesh's first corner.
zTRGBA StatOf(zCMesh* mesh) { return mesh->polyList[0]->feature[0]->lightStat; }
zTRGBA DynOf(zCMesh* mesh) { return mesh->polyList[0]->feature[0]->lightDyn; }

TEST_F(ModelDrawTest, PrelitInModeZeroRelitByTheLightsOnlyInOtherModes)
{
    zCMaterial* plain = new zCMaterial;
    zCMesh* mesh = MakeBox(zVEC3(0, 0, 0), 20, { plain });
    plain->Release();
    mesh->AddRef();                                             // the test reads it to the end
    GiveNodeVisual(b, 1, mesh);
    std::unique_ptr<zCModel> m(b.MakeModel());
    zCMeshSoftSkin* skin = new zCMeshSoftSkin;
    m->AddSoftSkin(skin);                                       // the model releases it

    m->SetDynamicLightMode(0);
    const zTRGBA prelit = StatOf(mesh);
    EXPECT_GT(int(prelit.r), 0);
    EXPECT_EQ(DynOf(mesh).GetPacked(), prelit.GetPacked());
    zTTestLight light(zVEC3(0, 0, -30), zTRGBA{ 255, 0, 0, 255 }, 500, 1.0f / 500, 0);
    zCArray<zCBspVob*> lights;
    lights.Append(light.AsLight());
    m->ApplyLights(lights, nullptr);                            // mode 0: kept as prelit
    EXPECT_EQ(DynOf(mesh).GetPacked(), prelit.GetPacked());

    m->SetDynamicLightMode(1);
    EXPECT_EQ(StatOf(mesh).r, 0);                               // no static light of its own
    m->ApplyLights(lights, nullptr);
    int red = 0, green = 0;
    for (int p = 0; p < mesh->numPoly; p++)
        for (int i = 0; i < mesh->polyList[p]->polyNumVert; i++) {
            red = std::max(red, int(mesh->polyList[p]->feature[i]->lightDyn.r));
            green = std::max(green, int(mesh->polyList[p]->feature[i]->lightDyn.g));
        }
    EXPECT_GT(red, 0);                                          // lit by the red light
    EXPECT_EQ(green, 0);
    mesh->Release();
}

// ---------------------------------------------------------------------------
//  Node hits
// ---------------------------------------------------------------------------
TEST(ModelHits, NodesTouchedByAnotherModelsNodeComeFirstInTheList)
{
    zCModelProtoBuilder sword, body;
    GiveNodeVisual(sword, 1, MakeBox(zVEC3(0, 0, 0), 5));
    GiveNodeVisual(body, 1, MakeBox(zVEC3(0, 0, 0), 10));
    GiveNodeVisual(body, 2, MakeBox(zVEC3(0, 0, 0), 10));
    body.proto->nodeList[2]->trafo.SetTranslation(zVEC3(0, 100, 0));
    std::unique_ptr<zCModel> src(sword.MakeModel()), target(body.MakeModel());
    zCArray<zCModelNodeState*> hits;
    hits.Append(nullptr);                                       // what the list held before

    target->CollectNodesHitByNode(src.get(), src->nodeList[0], zMAT4::MakeIdentity(), hits);
    EXPECT_EQ(hits.GetNumInArray(), 1);                         // a node without visual hits nothing

    // The target stands 8 to the side: only its first box reaches the sword.
    zMAT4 place = zMAT4::MakeIdentity();
    place.SetTranslation(zVEC3(8, 0, 0));
    target->CollectNodesHitByNode(src.get(), src->nodeList[1], place, hits);
    ASSERT_EQ(hits.GetNumInArray(), 2);
    EXPECT_EQ(hits[0], target->nodeList[1]);

    place.SetTranslation(zVEC3(100, 0, 0));
    target->CollectNodesHitByNode(src.get(), src->nodeList[1], place, hits);
    EXPECT_EQ(hits.GetNumInArray(), 2);
}

TEST(ModelHits, WorldCallReportsTheOtherModelsNodes)
{
    zInstallModelVisuals();
    zCModelProtoBuilder sword, body;
    GiveNodeVisual(sword, 1, MakeBox(zVEC3(0, 0, 0), 5));
    GiveNodeVisual(body, 1, MakeBox(zVEC3(0, 0, 0), 10));
    std::unique_ptr<zCModel> src(sword.MakeModel()), target(body.MakeModel());
    zMAT4 srcPlace = zMAT4::MakeIdentity(), targetPlace = zMAT4::MakeIdentity();
    srcPlace.SetTranslation(zVEC3(500, 0, 0));
    targetPlace.SetTranslation(zVEC3(510, 0, 0));
    zCArray<zCModelNodeInst*> hits;
    zmodelCalls.CollectNodesHit(src.get(), zmodelCalls.SearchNode(src.get(), "BIP01 N1"), srcPlace, target.get(),
                                targetPlace, hits);
    ASSERT_EQ(hits.GetNumInArray(), 1);
    EXPECT_EQ(hits[0], zmodelCalls.SearchNode(target.get(), "BIP01 N1"));
    zUninstallModelVisuals();
}

// ---------------------------------------------------------------------------
//  Debug output
// ---------------------------------------------------------------------------
TEST_F(ModelDrawTest, DebugLinesListTheStartedAnisNewestLast)
{
    for (const char* name : { "S_A", "S_B", "S_C" })
        b.Add({ .name = name });
    std::unique_ptr<zCModel> m(b.MakeModel());
    m->StartAni("S_A", 0);
    m->StartAni("S_B", 0);
    m->StartAni("S_B", 2);                                      // the same as the newest: not listed again
    m->StartAni("S_C", 0);
    m->PrintDebugLines(6200);
    EXPECT_EQ(Texts(), (std::vector<std::string>{ "S_A", "S_B", "S_C" }));
    ASSERT_EQ(s_printed.size(), 3u);
    EXPECT_EQ(s_printed[0].x, 6200);
    EXPECT_EQ(s_printed[0].y, 8191 - 17 * 200);
    EXPECT_EQ(s_printed[2].y, s_printed[0].y + 2 * 200);           // the empty slots take no line
}

TEST_F(ModelDrawTest, ActiveAnisPrintTheirColumnsAndWeightRange)
{
    b.Add({ .name = "S_RUN", .frames = 20, .fps = 12.5f, .blendIn = 4, .blendOut = -4 });
    b.Add({ .name = "S_WALK", .frames = 10, .blendIn = 4, .blendOut = -4 });
    std::unique_ptr<zCModel> m(b.MakeModel());
    m->StartAni("S_RUN", 0);
    m->StartAni("S_WALK", 0);                                   // S_RUN fades out
    zTestSetFrameTime(100);
    m->ProcessAniFrame();
    float lo, hi;
    m->GetNodeWeightRange(m->GetAniInst("S_WALK"), lo, hi);
    EXPECT_NEAR(lo, 0.4f, 1e-5f);
    EXPECT_NEAR(hi, 0.4f, 1e-5f);
    m->GetNodeWeightRange(nullptr, lo, hi);
    EXPECT_EQ(lo, 2);                                           // on no node: the start values
    EXPECT_EQ(hi, -2);

    s_printed.clear();
    m->PrintActiveAnis(0, 6000);
    const std::vector<std::string> expected = {
        "AniName", "AscName", "Layer", "Frame", "dir", "fps", "(#anis: 2)",
        "S_RUN", "S_RUN", "1", "1.2500", ", 20", "1", "12.500", "0.6", "0.6",
        "S_WALK", "S_WALK", "1", "2.5000", ", 10", "1", "25.000", "0.4", "0.4",
    };
    EXPECT_EQ(Texts(), expected);
    ASSERT_EQ(s_printed.size(), expected.size());
    EXPECT_EQ(s_printed[7].y, 6250);
    EXPECT_EQ(s_printed[16].y, 6500);
    EXPECT_EQ(s_printed[9].x, 3600);
    EXPECT_EQ(s_printed[15].x, 5400);
}

TEST(ModelWeights, EntriesWithoutActiveAnisWarn)
{
    zCLogRecorder log;
    zCModelProtoBuilder b;
    b.Add({ .name = "S_A" });
    std::unique_ptr<zCModel> m(b.MakeModel());
    m->StartAni("S_A", 0);
    m->numActiveAnis = 0;                                       // the entries stay behind
    float lo, hi;
    m->GetNodeWeightRange(m->GetAniInst("S_A"), lo, hi);
    EXPECT_EQ(log.Count("D: ((numActiveAnis==0) && (mnode->numNodeAnis>0))"), 3);
    EXPECT_EQ(lo, 1);
    m->numActiveAnis = 1;
    m->nodeList[0]->masterAni = 1;
    m->GetNodeWeightRange(m->GetAniInst("S_A"), lo, hi);
    EXPECT_EQ(log.Count("D: masterAni: 1"), 1);
    m->nodeList[0]->masterAni = 0;
}

} // namespace
