// ============================================================================
//  zModelVisuals_test.cpp - a vob showing a model: advance and root motion
// ============================================================================
#include "zModelTestKit.h"
#include "zModelVisuals.h"
#include "zVob.h"
#include "zWorldServices.h"

#include <gtest/gtest.h>

namespace {

// Installs the model calls before each test and removes them afterwards, so zmodelCalls,
// zmoverModelCalls and zvisualCalls reach a real zCModel. The tests then go through those tables
// and compare the answers with the model's own fields.
class ModelVobTest : public ::testing::Test {
protected:
    void            SetUp() override
    {
        zInstallModelVisuals();
        zTestSetFrameTime(40);
    }
    void            TearDown() override
    {
        zUninstallModelVisuals();
        zframeClock.Reset();
    }
};

TEST_F(ModelVobTest, VobMovesByTheSumOfTheRootDeltas)
{
    zCModelProtoBuilder b;
    // The squared term makes the steps of one pass differ: 3.25 from row 0 to 1, but 6.25 from row
    // 6 to 7.
    b.Add({ .name = "S_WALK", .frames = 8, .flags = "M", .next = "S_WALK",
            .pos = [](int f, int) { return zVEC3(0, 0, 3.0f * float(f) + 0.25f * float(f * f)); } });
    zCModel* model = b.MakeModel();
    model->StartAni("S_WALK", zCModel::zMDL_STARTANI_DEFAULT);
    auto* vob = new zCVob;
    vob->SetVisual(model);
    vob->SetSleepMode(zVOB_AWAKE);
    float sum = 0;
    for (int frame = 0; frame < 25; frame++) {
        vob->DoFrameActivity();
        // vobTrans holds one frame's movement, so it has to be read after each DoFrameActivity and
        // before the next replaces it.
        sum += model->vobTrans.z;
    }
    EXPECT_GT(sum, 100.0f);
    EXPECT_NEAR(vob->GetWorldPosition().z, sum, 1e-3f);
    EXPECT_NEAR(zmodelCalls.GetRootVelocity(model).z, model->GetVelocity().z, 1e-6f);
    // The vob deletes the model set as its visual, so the model is not released here.
    delete vob;
}

TEST_F(ModelVobTest, WorldCallsAnswerForTheModelsNodes)
{
    zCModelProtoBuilder b;
    b.proto->nodeList[1]->trafo.SetTranslation(zVEC3(0, 40, 0));
    b.Add({ .name = "S_A" });
    b.Add({ .name = "S_B" });
    std::unique_ptr<zCModel> model(b.MakeModel());
    zCModelNodeInst* node = zmodelCalls.SearchNode(model.get(), "BIP01 N1");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(zmodelCalls.SearchNode(model.get(), "BIP01 N"), nullptr);
    EXPECT_FLOAT_EQ(zmodelCalls.GetNodeTransform(model.get(), node).GetTranslation().y, 40);
    zMAT4 place = zMAT4::MakeIdentity();
    place.SetTranslation(zVEC3(100, 0, 0));
    const zAABB3D box = zmodelCalls.GetNodeBBox3D(model.get(), node, place);
    // Placement and node offset must both arrive: x 100 comes from the matrix handed in, y 40 from
    // the node's own trafo.
    EXPECT_FLOAT_EQ(box.mins.x, 100);
    EXPECT_FLOAT_EQ(box.mins.y, 40);
    zAABB3D coll;
    EXPECT_EQ(zmodelCalls.GetCollisionBox(model.get(), coll), 1);
    EXPECT_EQ(zmoverModelCalls.GetNumAnis(model.get()), 2);
    // Index 1 is S_B, since the instances stand in name order.
    zmoverModelCalls.StartAniByIndex(model.get(), 1);
    EXPECT_EQ(zmoverModelCalls.IsAniActive(model.get(), "S_B"), 1);
    zmoverModelCalls.ReverseActiveAnis(model.get());
    EXPECT_EQ(model->GetAniInst("S_B")->direction, -1);
    zvisualCalls.SetModelDrawnThisFrame(model.get(), 0);
    EXPECT_EQ(model->isVisible, 0);
}

} // namespace
