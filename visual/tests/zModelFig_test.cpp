// ============================================================================
//  zModelFig_test.cpp - the generated model read from its script and played
// ============================================================================
#include "zModel.h"
#include "zModelScriptKit.h"
#include "zModelTestKit.h"
#include "zMeshSoftSkin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// Plays a model built from FIG.MDS through the script loader and checks its structure and its
// movement. SetUp lets the base fixture run first, copies the data files into its root folder,
// loads the prototype there and wraps it in a model. The frame time is then set to 40, so that the
// tests can count calls of ProcessAniFrame instead of real time. TearDown goes the other way
// round: the model is released while the base fixture is still up, then the clock is reset for
// later tests.
class ModelFigTest : public zCModelScriptTest {
protected:
    std::unique_ptr<zCModel> model;

    void            SetUp() override
    {
        zCModelScriptTest::SetUp();
        for (const auto& e : std::filesystem::directory_iterator(std::string(SKARBEL_VISUAL_DATA_DIR) + "/fig"))
            std::filesystem::copy_file(e.path(), root.root + "/" + e.path().filename().string());
        zCModelPrototype* proto = Load("FIG.MDS");
        ASSERT_NE(proto, nullptr);
        proto->refCtr++;                                        // the model's, released with it
        model = std::make_unique<zCModel>(proto);
        zTestSetFrameTime(40);
    }
    void            TearDown() override
    {
        model.reset();
        zframeClock.Reset();
        zCModelScriptTest::TearDown();
    }
    void            Frames(int n)
    {
        for (int i = 0; i < n; i++)
            model->ProcessAniFrame();
    }
};

TEST_F(ModelFigTest, ModelOfTheScriptHasItsNodesSkinAndAnis)
{
    EXPECT_EQ(model->GetVisualName(), "FIG.MDS");
    EXPECT_EQ(model->nodeList.GetNumInArray(), 5);
    EXPECT_EQ(model->nodeList[4]->parentNode, model->nodeList[3]);
    EXPECT_NE(model->nodeList[4]->nodeVisual, nullptr);
    EXPECT_EQ(model->meshSoftSkinList.GetNumInArray(), 1);
    EXPECT_EQ(model->aniInstList.GetNumInArray(), 4);
    EXPECT_EQ(model->GetAniInst("S_ANI0")->nextAni, model->GetAniInst("S_ANI0"));      // loops
    // The alias does not follow itself: once it ends, playback passes to S_ANI0, which then loops.
    // The next test relies on this link.
    EXPECT_EQ(model->GetAniInst("S_ALIAS")->nextAni, model->GetAniInst("S_ANI0"));
    // The soft skin's node boxes widen the model box beyond the prototype's.
    EXPECT_GE(model->bbox3D.maxs.y, 40.0f);
}

TEST_F(ModelFigTest, AliasRunsItsAniBackwardThenFadesIntoItsNext)
{
    model->StartAni("S_ALIAS", zCModel::zMDL_STARTANI_DEFAULT);
    zCModelAniInst* alias = model->GetAniInst("S_ALIAS");
    EXPECT_EQ(alias->direction, -1);
    EXPECT_NEAR(alias->actFrame, 9.9999f, 1e-4f);               // a backward start at n - 1 + 0.9999
    // vobTrans is added up after each call because it is read here as the movement of a single
    // frame, not as a running total.
    float moved = 0;
    for (int i = 0; i < 9; i++) {
        model->ProcessAniFrame();
        moved += model->vobTrans.z;
    }
    EXPECT_NEAR(moved, 8.0f, 1e-3f);                            // the alias walks the other way
    Frames(1);                                                  // the end: the next ani fades in
    EXPECT_TRUE(alias->IsFadingOut());
    EXPECT_EQ(model->IsAniActiveByName("S_ANI0"), 1);
    Frames(3);
    EXPECT_FALSE(alias->IsActive());
    EXPECT_EQ(model->numActiveAnis, 1);
    // S_ANI0 runs forward, so the sign is opposite to that of the 8.0 gathered from the backward
    // alias.
    EXPECT_NEAR(model->vobTrans.z, -0.5f, 1e-4f);
}

} // namespace
