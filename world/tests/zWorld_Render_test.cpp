// ============================================================================
//  zWorld_Render_test.cpp - a world drawing its BSP tree and its vobs
//
//  A compiled two-by-two room grid, a camera vob inside it and vobs with
//  counting visuals: zCWorld::Render reaches each visible vob through the
//  render BSP and the call tables the world installs.
// ============================================================================
#include "zWorld.h"
#include "zCameraTestKit.h"
#include "zBspTestKit.h"
#include "zVob.h"
#include "zWorldServices.h"
#include "zWorldTestSupport.h"
#include "z3d.h"
#include "zMaterial.h"
#include "zPolygon.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <algorithm>

namespace {

// Renders small worlds through a camera and checks which vobs get drawn, in what order and with
// which lights. Visuals count their own draws, while a recording renderer logs visibility tests,
// overrides, fog and polygons; a visual pointed at that same log puts its draw among those events.
// The fixtures build on one another: the first makes the world, camera and vobs, the next swaps in
// the recording renderer, the last also records decal and model calls. Tests add vobs, render a
// frame or a single vob, then compare the records.
class zCCountingVisual : public zCTestVisual {
public:
    zCCountingVisual() : zCTestVisual(zVISUAL_KIND_MESH, zBspBox(-10, -10, -10, 10, 10, 10), "", true) {}
    int Render(zTRenderContext& context) override
    {
        ++renders;
        clipFlags = context.clipFlags;
        if (log)
            log->push_back("visual");
        return result;
    }
    // Each call replaces the previous list, so the field shows the lights of the latest draw. The
    // check on an uncompiled world depends on this: an empty list has to be handed over, since
    // skipping the call would leave the old lights in place.
    void ApplyLights(const zCArray<zCBspVob*>& list, const zMAT4*) override
    {
        lights.clear();
        for (int i = 0; i < list.GetNumInArray(); ++i)
            lights.push_back(list[i]->owner);
    }
    int renders = 0;
    int result = 1;                                             // what Render reports
    // Starts at a value that fails the test's check for flags within 0 to 63: -2 & ~63 is not
    // zero, so a visual that was never drawn cannot pass by accident.
    int clipFlags = -2;
    std::vector<zCVob*> lights;
    // Not owned, and null unless a test wants draws recorded; it then points at the renderer's log
    // so that both write into one sequence.
    std::vector<std::string>* log = nullptr;
};

// Records what vob drawing asks of the renderer, in order.
class zCVobDrawRenderer : public zCBareRenderer {
public:
    // The box drawn for a visibility test is told from other polygons by its material's name; a
    // polygon without a material counts as an ordinary one.
    void        DrawPoly(zCPolygon* poly) override
    {
        const bool ztest = poly->material && poly->material->name == "ZTEST";
        log.push_back(ztest ? "quad" : "poly");
    }
    // Answers for capability 1 alone and reports 0 for the rest, so a test can switch visibility
    // testing off through the field.
    int         HasCapability(int capability) override { return capability == 1 ? visibilityTests : 0; }
    void        BeginVisibilityTest() override { log.push_back("begin test"); }
    // The outcome is whatever the test put in the field beforehand; nothing is measured.
    int         EndVisibilityTest() override { log.push_back("end test"); return passes; }
    void        SetAlphaOverride(const int& on) override { alphaOverride = on; log.push_back("alpha override " + std::to_string(on)); }
    void        SetAlphaFuncOverride(const int& func) override { alphaFuncOverride = func; log.push_back("func override " + std::to_string(func)); }
    // std::to_string(0.5f) gives "0.500000", and its first three characters give the "0.5" the
    // tests compare with.
    void        SetPolyAlpha(const float& alpha) override { log.push_back("poly alpha " + std::to_string(alpha).substr(0, 3)); }
    // Returns what SetFog stored last, so code that reads the fog state, turns it off and puts it
    // back leaves its whole round trip in the log.
    int         GetFog() override { return fog; }
    void        SetFog(int on) override { fog = on; log.push_back("fog " + std::to_string(on)); }

    std::vector<std::string> log;
    int         visibilityTests = 1;
    int         passes = 1;
    int         alphaOverride = 0;
    int         alphaFuncOverride = 0;
    int         fog = 0;
};

class zWorldRender : public zCRenderTestKit {
protected:
    zCWorld world;
    zCRenderCamera camera;
    zCVob* camVob = nullptr;

    void SetUp() override
    {
        zCRenderTestKit::SetUp();
        zCWorld::InstallRenderCalls();                          // the kit put in its own vob doubles
        zBspGridTree grid(world.bspTree, zBSP_MODE_INDOOR, 2);
        // Set by hand because the grid is built straight into the tree without CompileWorld. With
        // 0 here the vobs would get no lights.
        world.compiled = 1;
        camVob = new zCVob;
        Place(camVob, zVEC3(100, 50, 5));
        world.InsertVob(camVob);
        camera.SetFarClipZ(50000.0f);
        camera.SetVob(camVob);
        camera.SetTargetView(screen.AsView());
    }
    // The global pointers refer to vobs and to the camera member of this fixture, so they are
    // cleared before those objects are destroyed.
    void TearDown() override
    {
        zCVob::renderedVob = nullptr;
        zCRenderCamera::activeCam = nullptr;
        zskyControler = nullptr;
        zCRenderTestKit::TearDown();
    }

    // Writes the same matrix as local and world transform, which holds only for a vob without a
    // transformed parent. The world box is not updated here; a test that needs it without
    // inserting the vob has to compute it itself.
    static void Place(zCVob* vob, const zVEC3& pos)
    {
        vob->trafo = zMAT4::MakeIdentity();
        vob->trafo.SetTranslation(pos);
        vob->trafoOSToWS = vob->trafo;
    }

    // A vob passed in must come from new, because the destructor has the world delete its vobs.
    // The fixture keeps its own reference to the visual, so the counters stay readable whatever
    // happens to the vob. Placing comes before inserting, so the world takes the vob in at its
    // final position.
    zCCountingVisual* AddVob(const zVEC3& pos, zCVob* vob = nullptr)
    {
        auto* visual = new zCCountingVisual;
        visuals.push_back(visual);
        if (!vob)
            vob = new zCVob;
        vob->SetVisual(visual);
        Place(vob, pos);
        world.InsertVob(vob);
        return visual;
    }

    ~zWorldRender() override
    {
        world.DeleteVobs(nullptr);                              // before the visuals go
        for (zCCountingVisual* v : visuals)
            v->Release();
    }
    std::vector<zCCountingVisual*> visuals;
};

// A vob lying in several leaves is reached once per leaf but must be drawn once per frame. The
// second frame shows that the mark preventing repeats does not carry over, as each count goes from
// 1 to 2.
TEST_F(zWorldRender, EachVisibleVobIsDrawnOnceThroughItsLeaves)
{
    zCCountingVisual* near = AddVob(zVEC3(50, 50, 50));
    zCCountingVisual* straddling = AddVob(zVEC3(100, 50, 150));  // in all four leaves
    zCCountingVisual* behind = AddVob(zVEC3(100, 50, -400));     // behind the camera, outside the grid
    ASSERT_GT(world.FindVobByID(camVob->GetID()) ? 1 : 0, 0);

    world.Render(&camera);

    EXPECT_EQ(near->renders, 1);
    EXPECT_EQ(straddling->renders, 1);
    EXPECT_EQ(behind->renders, 0);
    EXPECT_EQ(near->clipFlags & ~63, 0);                        // a frustum test ran before drawing

    world.Render(&camera);                                      // the next frame draws them again, once
    EXPECT_EQ(near->renders, 2);
    EXPECT_EQ(straddling->renders, 2);
}

// The answer comes from the tree mode of the world the drawn vob is in, and is false when no vob
// is being drawn. Changing the mode field alone is enough to flip it.
TEST_F(zWorldRender, TheMeshAsksWhetherTheDrawnVobIsOutdoors)
{
    zCVob vob;
    ASSERT_NE(zCMesh::s_worldCalls.RenderedVobOutdoors, nullptr);
    zCVob::renderedVob = nullptr;
    EXPECT_FALSE(zCMesh::s_worldCalls.RenderedVobOutdoors());
    world.InsertVob(&vob);
    zCVob::renderedVob = &vob;
    EXPECT_FALSE(zCMesh::s_worldCalls.RenderedVobOutdoors());
    world.bspTree.bspTreeMode = zBSP_MODE_OUTDOOR;
    EXPECT_TRUE(zCMesh::s_worldCalls.RenderedVobOutdoors());
    world.bspTree.bspTreeMode = zBSP_MODE_INDOOR;
    // The vob lives on the stack and ends with this test, so it must leave the world before the
    // fixture's destructor deletes the world's vobs.
    world.TakeOutVob(&vob);
    zCVob::renderedVob = nullptr;
}

// Calls Render on a vob that is in no world, so the test sets the active camera and its matrices
// itself, as no world render does it here.
TEST_F(zWorldRender, AVobWithoutAVisualOrOutsideTheFrustumIsNotDrawn)
{
    zCVob bare;
    zCRenderCamera::activeCam = &camera;
    EXPECT_EQ(bare.Render(), 0);
    auto* visual = new zCCountingVisual;
    visuals.push_back(visual);
    bare.SetVisual(visual);
    camera.MakeCurrent();
    camera.camMatrix = zMAT4::MakeIdentity();
    camera.camMatrix.SetTranslation(zVEC3(0, 0, -100));           // the box lies behind the eye
    // The order matters: the inverse comes from the new matrix, the camera position from the
    // inverse, and the frustum planes are rebuilt last. Leaving out a step would test the box
    // against the previous view.
    camera.camMatrixInv = camera.camMatrix.InverseRigid();
    zCRenderCamera::activeCamPos = camera.camMatrixInv.GetTranslation();
    camera.BuildFrustumPlanes();
    EXPECT_EQ(bare.Render(), 0);
    EXPECT_EQ(visual->renders, 0);
    camera.camMatrix.SetTranslation(zVEC3(0, 0, 100));
    camera.camMatrixInv = camera.camMatrix.InverseRigid();
    zCRenderCamera::activeCamPos = camera.camMatrixInv.GetTranslation();
    camera.BuildFrustumPlanes();
    EXPECT_EQ(bare.Render(), 1);
    EXPECT_EQ(zCVob::renderedVob, &bare);
    // The cast picks the overload taking a visual, as SetVisual also accepts a file name and a
    // bare nullptr would fit both.
    bare.SetVisual(static_cast<zCVisual*>(nullptr));
    zCVob::renderedVob = nullptr;
}

// ----------------------------------------------------------------------------
//  Drawing one vob
// ----------------------------------------------------------------------------
class zVobDraw : public zWorldRender {
protected:
    zCVobDrawRenderer rnd;
    void SetUp() override
    {
        zWorldRender::SetUp();
        zrenderer = &rnd;
    }
    // Drops the plain polygons, which include those of the level itself, so that the expected
    // lists hold just the vob's events.
    std::vector<std::string> VobEvents() const
    {
        std::vector<std::string> out;
        for (const std::string& e : rnd.log)
            if (e != "poly")
                out.push_back(e);
        return out;
    }
};

// Three frames trace the state kept between tests. Hidden with a passing test: quad, then visual.
// Visible with a failing test: the visual itself is drawn inside the test, and the result counts
// from the next frame on. Hidden and failing again: the quad alone. That makes two draws of the
// visual in all.
TEST_F(zVobDraw, AVobHiddenLastTimeDrawsTheQuadFirst)
{
    zCVob* vob = new zCVob;
    zCCountingVisual* visual = AddVob(zVEC3(100, 50, 150), vob);
    visual->log = &rnd.log;
    vob->visibleInLastTest = 0;
    world.Render(&camera);
    EXPECT_EQ(VobEvents(), (std::vector<std::string>{"begin test", "quad", "end test", "visual"}));
    EXPECT_EQ(vob->visibleInLastTest, 1);

    // Visible now: tested with its own visual, no quad.
    rnd.log.clear();
    rnd.passes = 0;
    world.Render(&camera);
    EXPECT_EQ(VobEvents(), (std::vector<std::string>{"begin test", "visual", "end test"}));
    EXPECT_EQ(vob->visibleInLastTest, 0);

    // Hidden, and the quad fails too: the visual is not drawn.
    rnd.log.clear();
    world.Render(&camera);
    EXPECT_EQ(VobEvents(), (std::vector<std::string>{"begin test", "quad", "end test"}));
    EXPECT_EQ(visual->renders, 2);
}

// The vob is marked as hidden, yet it is drawn: without the capability the stored result is
// ignored and neither test nor quad appears.
TEST_F(zVobDraw, WithoutVisibilityTestsTheVisualIsDrawnStraight)
{
    rnd.visibilityTests = 0;
    zCVob* vob = new zCVob;
    AddVob(zVEC3(100, 50, 150), vob)->log = &rnd.log;
    vob->visibleInLastTest = 0;
    world.Render(&camera);
    EXPECT_EQ(VobEvents(), (std::vector<std::string>{"visual"}));
}

TEST_F(zVobDraw, HalfAlphaLeavesTheOverridesOffAfterwards)
{
    rnd.visibilityTests = 0;
    zCVob* vob = new zCVob;
    AddVob(zVEC3(100, 50, 150), vob)->log = &rnd.log;
    vob->visualAlphaEnabled = 1;
    vob->visualAlpha = 0.5f;
    world.Render(&camera);
    EXPECT_EQ(VobEvents(), (std::vector<std::string>{"func override 2", "alpha override 1", "poly alpha 0.5",
                                                     "visual", "alpha override 0", "func override 0"}));
    EXPECT_EQ(rnd.alphaOverride, 0);
    EXPECT_EQ(rnd.alphaFuncOverride, 0);

    // Outside the frustum it is not drawn, and the overrides are off again too.
    rnd.log.clear();
    camera.MakeCurrent();
    camera.camMatrix = zMAT4::MakeIdentity();
    camera.camMatrix.SetTranslation(zVEC3(0, 0, -100));
    camera.camMatrixInv = camera.camMatrix.InverseRigid();
    zCRenderCamera::activeCamPos = camera.camMatrixInv.GetTranslation();
    camera.BuildFrustumPlanes();
    // The overrides are set before the frustum check rejects the vob, so the early way out has to
    // undo them as well; otherwise whatever is drawn next would inherit them.
    EXPECT_EQ(vob->Render(), 0);
    EXPECT_EQ(VobEvents(), (std::vector<std::string>{"func override 2", "alpha override 1", "poly alpha 0.5",
                                                     "alpha override 0", "func override 0"}));
}

// Records what vob drawing asks of decals and models through the installed calls.
class zVobDrawVisualCalls : public zVobDraw {
protected:
    // Static because the installed calls are lambdas without captures and cannot reach the fixture
    // object. They outlive a single test, so SetUp empties them.
    static inline std::vector<std::string> calls;
    static inline std::vector<zCVisual*> visualsAsked;
    void SetUp() override
    {
        zVobDraw::SetUp();
        rnd.visibilityTests = 0;
        calls.clear();
        visualsAsked.clear();
        zvisualCalls.RenderDecalAligned = [](zCVisual* decal, int camAlign, zTRenderContext& context) {
            visualsAsked.push_back(decal);
            calls.push_back("decal align " + std::to_string(camAlign) + " clip " + std::to_string(context.clipFlags));
            return 1;
        };
        zvisualCalls.SetModelDrawnThisFrame = [](zCVisual* model, int drawn) {
            visualsAsked.push_back(model);
            calls.push_back("model drawn " + std::to_string(drawn));
        };
    }
    void TearDown() override
    {
        // Takes the recording calls out again, so that later tests do not run into them.
        zvisualCalls = zTWorldVisualCalls{};
        zVobDraw::TearDown();
    }
};

TEST_F(zVobDrawVisualCalls, ADecalIsDrawnAlignedWithTheVobsModeAndClipFlags)
{
    zCVob* vob = new zCVob;
    zCCountingVisual* decal = AddVob(zVEC3(100, 50, 150), vob);
    decal->visualKind = zVISUAL_KIND_DECAL;
    vob->visualCamAlign = zVISUAL_CAMALIGN_FULL;
    world.Render(&camera);
    ASSERT_EQ(calls.size(), 1u);
    // rfind with position 0 looks at the start of the string alone, making this a prefix test; the
    // clip flags behind it depend on the view.
    EXPECT_EQ(calls[0].rfind("decal align 2 clip ", 0), 0u) << calls[0];
    EXPECT_NE(calls[0], "decal align 2 clip -1");              // the box was tested first
    EXPECT_EQ(visualsAsked, (std::vector<zCVisual*>{decal}));
    EXPECT_EQ(decal->renders, 0);

    // Nothing installed: the decal draws through its own Render.
    zvisualCalls = zTWorldVisualCalls{};
    world.Render(&camera);
    EXPECT_EQ(decal->renders, 1);
}

// The value passed on is what the model's own Render returned, 1 in the first frame and 0 in the
// second, and not whether Render was called: it ran both times.
TEST_F(zVobDrawVisualCalls, AModelIsToldWhetherItWasDrawnOtherVisualsAreNot)
{
    zCVob* vob = new zCVob;
    zCCountingVisual* model = AddVob(zVEC3(100, 50, 150), vob);
    model->visualKind = zVISUAL_KIND_MODEL;
    AddVob(zVEC3(100, 50, 160));                                // a mesh: neither call
    world.Render(&camera);
    model->result = 0;                                          // it drew nothing
    world.Render(&camera);
    EXPECT_EQ(calls, (std::vector<std::string>{"model drawn 1", "model drawn 0"}));
    EXPECT_EQ(visualsAsked, (std::vector<zCVisual*>{model, model}));
    EXPECT_EQ(model->renders, 2);
}

TEST_F(zVobDraw, ALightIsLitOnlyByItselfOthersByEachLightOfTheirLeavesOnce)
{
    rnd.visibilityTests = 0;
    zCVob* lightA = new zCVob;
    // The type is set before AddVob inserts the vob, so that the world can enter it in its leaves
    // as a light.
    lightA->vobType = zVOB_TYPE_LIGHT;
    zCCountingVisual* lightVisual = AddVob(zVEC3(100, 50, 100), lightA);   // in all four leaves
    zCVob* lightB = new zCVob;
    lightB->vobType = zVOB_TYPE_LIGHT;
    AddVob(zVEC3(100, 50, 110), lightB);
    zCVob* plain = new zCVob;
    zCCountingVisual* plainVisual = AddVob(zVEC3(100, 50, 150), plain);
    // With a single leaf no light could be met twice, and the check for exactly two lights below
    // would prove nothing.
    ASSERT_GT(plain->leafList.GetNumInArray(), 1);

    world.Render(&camera);
    EXPECT_EQ(lightVisual->lights, (std::vector<zCVob*>{lightA}));
    ASSERT_EQ(plainVisual->lights.size(), 2u);
    EXPECT_NE(std::find(plainVisual->lights.begin(), plainVisual->lights.end(), lightA), plainVisual->lights.end());
    EXPECT_NE(std::find(plainVisual->lights.begin(), plainVisual->lights.end(), lightB), plainVisual->lights.end());

    world.compiled = 0;                                         // no compiled BSP: no lights
    world.Render(&camera);
    EXPECT_TRUE(plainVisual->lights.empty());
}

// The height counts from 4 units above the ground plane to the bottom of the vob's box, and the
// limit itself is excluded: a bottom at 154 gives 150 and draws, one at 194 gives 190 and does
// not.
TEST_F(zVobDraw, TheGroundShadowIsDrawnBelow190UnitsWithFogOff)
{
    // A flat square facing up, as the shadow file holds it.
    zCMesh* shadow = new zCMesh;
    zCMeshVertex* a = shadow->AddVertex(zVEC3(-50, 0, -50));
    zCMeshVertex* b = shadow->AddVertex(zVEC3(50, 0, -50));
    zCMeshVertex* c = shadow->AddVertex(zVEC3(50, 0, 50));
    zCMeshVertex* d = shadow->AddVertex(zVEC3(-50, 0, 50));
    zCPolygon* square = shadow->AddQuad(a, b, c, d);
    // The order of the corners decides which way the plane faces, so a square facing down is given
    // its corners in reverse.
    if (square->polyPlane.normal.y < 0.0f)
        square->SetVertices(d, c, b, a, true);
    ASSERT_GT(square->polyPlane.normal.y, 0.5f);
    shadow->ComputeBBox3D();
    zCMaterial* mat = new zCMaterial;
    shadow->SetMaterial(mat);
    mat->Release();
    zCVob::LoadGroundShadowMesh(shadow);
    EXPECT_EQ(shadow->polyList[0]->material->alphaFunc, zRND_ALPHA_FUNC_MUL);
    EXPECT_EQ(shadow->polyList[0]->feature[0]->lightDyn.alpha, 0);
    EXPECT_EQ(shadow->polyList[0]->feature[0]->lightDyn.r, 255);

    // The ground: a floor polygon at height 0 facing up.
    zCMesh floor;
    // The polygon gets a plane and no corners, so the height is worked out from the plane alone.
    zCPolygon* ground = floor.AddPoly();
    ground->polyPlane.normal = zVEC3(0, 1, 0);
    ground->polyPlane.distance = 0.0f;

    zCVob vob;
    vob.groundPoly = ground;
    const auto standAt = [&](float bottom) {
        // The box reaches 10 units below the vob's origin, so raising the origin by 10 puts the
        // bottom of the box at the height asked for.
        Place(&vob, zVEC3(100, bottom + 10, 200));
        vob.bbox3DLocal = zBspBox(-10, -10, -10, 10, 10, 10);
        vob.bbox3DLocal.Transform(vob.trafoOSToWS, vob.bbox3DWS);
        camera.MakeCurrent();
        camera.camMatrix = camera.camMatrix * vob.trafoOSToWS;  // as the BSP render loads it
        camera.camMatrixInv = camera.camMatrix.InverseRigid();
        zCRenderCamera::activeCamPos = camera.camMatrixInv.GetTranslation();
        camera.BuildFrustumPlanes();
        rnd.log.clear();
    };
    standAt(4.0f + 150.0f);                                     // 150 above the ground (+4)
    // Set directly and not through SetFog, so the log starts with the switch made by the drawing
    // code, and the final "fog 1" proves that the earlier state came back.
    rnd.fog = 1;
    vob.RenderGroundShadow();
    EXPECT_EQ(rnd.log, (std::vector<std::string>{"fog 0", "poly", "fog 1"}));

    standAt(4.0f + 190.0f);
    vob.RenderGroundShadow();
    EXPECT_TRUE(rnd.log.empty());

    // The vob is put at height 0, well within the limit, so the missing ground polygon is the one
    // reason left for drawing nothing.
    vob.groundPoly = nullptr;
    standAt(0.0f);
    vob.RenderGroundShadow();
    EXPECT_TRUE(rnd.log.empty());
}

} // namespace
