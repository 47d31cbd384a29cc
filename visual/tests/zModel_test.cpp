// ============================================================================
//  zModel_test.cpp - the model visual: nodes, starts, weights, the advance
// ============================================================================
#include "zModel.h"
#include "zAlgebraInline.h"
#include "zCamera.h"
#include "zMeshSoftSkin.h"
#include "zModelTestKit.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Blend speeds are weight per second, positive to gain and negative to lose: 4 moves a weight by
// 0.4 in a 100 ms frame. The two float limits stand for no blend at all, and a start treats them
// as instant.
constexpr float kInstantIn = std::numeric_limits<float>::max();
constexpr float kInstantOut = -std::numeric_limits<float>::max();
constexpr float kPi = std::numbers::pi_v<float>;

// The angle about Y of a node's local rotation.
float YawOf(const zMAT4& m)
{
    // A turn by a about Y has y = sin(a/2) and w = cos(a/2), so twice the arc tangent gives a back
    // with its sign. A yaw of 0.6 gives y 0.2955 and w 0.9553, and from them 0.6 again. This holds
    // for turns about Y alone; a tilt would falsify the angle.
    zQUAT q;
    q.FromMatrix(m);
    return 2 * std::atan2(q.y, q.w);
}

// Common ground of the model tests: a log recorder, a prototype builder and the one model made
// from it. A test first adds its anis to b, then calls Make, because a model gets its instances
// from the anis the prototype has at that moment. After that it drives StartAni and
// ProcessAniFrame, or single node methods, and reads the public fields.
class ModelTest : public ::testing::Test {
protected:
    zCLogRecorder   log;
    zCModelProtoBuilder b;
    std::unique_ptr<zCModel> model;

    // At 25 fps a frame of 40 ms advances an ani by exactly one ani frame (0.040 * 25 = 1), so the
    // tests can count ProcessAniFrame calls as frames. Tests of weights mostly switch to 100 ms.
    void            SetUp() override { zTestSetFrameTime(40); }
    void            TearDown() override
    {
        // Deletes the model while the builder, the log and the frame time it worked with are still
        // in place.
        model.reset();
        zframeClock.Reset();
    }
    // The fixture keeps ownership; the returned pointer is good until the next Make or TearDown.
    // Anis added to b after this call have no instance in the model.
    zCModel*        Make()
    {
        model.reset(b.MakeModel());
        return model.get();
    }
    // Gives null for a name the model has no instance of. Most callers use the result unchecked,
    // so the name must have been added before Make.
    zCModelAniInst* Inst(const char* name) { return model->GetAniInst(name); }
    // S_L1 on layer 1, then S_L2 on layer 2 over it.
    zCModel*        MakeTwoLayers()
    {
        b.Add({ .name = "S_L1", .layer = 1 });
        b.Add({ .name = "S_L2", .layer = 2 });
        zCModel* m = Make();
        m->StartAni("S_L1", 0);
        m->StartAni("S_L2", 0);
        return m;
    }
};

// ---------------------------------------------------------------------------
//  The model
// ---------------------------------------------------------------------------
TEST_F(ModelTest, NamesAreFoundWholeAndAnisByExactName)
{
    b.Add({ .name = "S_RUN" });
    // S_RUN is the beginning of S_RUNL, and S_RU the beginning of both. A search that compared
    // just the shorter length would return a wrong instance for one of the three.
    b.Add({ .name = "S_RUNL" });
    b.Add({ .name = "T_JUMP" });
    zCModel* m = Make();
    EXPECT_EQ(m->nodeList.GetNumInArray(), 3);
    EXPECT_EQ(m->nodeList[1]->parentNode, m->nodeList[0]);
    EXPECT_EQ(m->FindNode("BIP01 N"), nullptr);
    EXPECT_EQ(m->FindNode("BIP01 N2"), m->nodeList[2]);
    ASSERT_NE(Inst("S_RUN"), nullptr);
    ASSERT_NE(Inst("S_RUNL"), nullptr);
    EXPECT_EQ(Inst("S_RUN")->protoAni->aniName, "S_RUN");
    EXPECT_EQ(Inst("S_RUNL")->protoAni->aniName, "S_RUNL");
    EXPECT_EQ(Inst("S_RU"), nullptr);
    EXPECT_EQ(m->GetVisualName(), "FIGTEST.MDS");
    EXPECT_EQ(m->visualKind, zVISUAL_KIND_MODEL);
    // Without a prototype (read where no model script loads) it names no
    // file, so a savegame does not send its reader after a bare ".MDS".
    zCModel bare;
    EXPECT_EQ(bare.GetVisualName(), "");
}

TEST_F(ModelTest, ScaleCountsEveryBitAndScalesTheBoxes)
{
    zCModel* m = Make();
    m->SetModelScale(zVEC3(1, 1, 1));
    EXPECT_EQ(m->modelScaleOn, 0);
    // This is the next float above 1. A comparison with a tolerance would take it for 1 and leave
    // the scale switched off.
    m->SetModelScale(zVEC3(1, 1, 1.0000001f));
    EXPECT_EQ(m->modelScaleOn, 1);
    m->SetModelScale(zVEC3(2, 1, 1));
    // Doubling x takes the collision box from 10 to 20, while y keeps its scale of 1 and so its
    // value below.
    EXPECT_FLOAT_EQ(m->bbox3DCollDet.maxs.x, 20);
    // No visuals, no soft skins: the prototype's box.
    EXPECT_FLOAT_EQ(m->bbox3D.maxs.y, 100);
}

TEST_F(ModelTest, NodeToModelTrafoComposesTheParents)
{
    b.proto->nodeList[0]->trafo.SetTranslation(zVEC3(0, 50, 0));
    b.proto->nodeList[1]->trafo.SetTranslation(zVEC3(0, 10, 0));
    zCModel* m = Make();
    // The child's 10 is added to its parent's 50. With the scale of 2 the sum becomes 120, which
    // shows that the whole chain is scaled and not just the last node's offset.
    EXPECT_FLOAT_EQ(m->CalcNodeToModelTrafo(m->nodeList[1]).GetTranslation().y, 60);
    m->SetModelScale(zVEC3(2, 2, 2));
    const zMAT4 scaled = m->CalcNodeToModelTrafo(m->nodeList[1]);
    EXPECT_FLOAT_EQ(scaled.GetTranslation().y, 120);
    // The scale goes into the translation alone. Were it in the axes too, the Y axis would have
    // length 2 here.
    EXPECT_NEAR(scaled.GetYAxis().y, 1.0f, 1e-6f);               // the rotation stays orthonormal
    EXPECT_FLOAT_EQ(m->CalcNodeToModelTrafo(nullptr).GetTranslation().y, 0);
}

TEST_F(ModelTest, NodeBoxWithoutAWorldIsTheZeroBox)
{
    zCModel* m = Make();
    const zAABB3D box = m->GetNodeBBox3D(m->nodeList[0]);
    EXPECT_FLOAT_EQ(box.mins.x, 0);
    EXPECT_FLOAT_EQ(box.maxs.y, 0);
}

// ---------------------------------------------------------------------------
//  Starts
// ---------------------------------------------------------------------------
TEST_F(ModelTest, RunningAniRestartsOnlyWhenForced)
{
    b.Add({ .name = "S_RUN", .next = "S_RUN" });
    zCModel* m = Make();
    m->StartAni("S_RUN", zCModel::zMDL_STARTANI_DEFAULT);
    // One step moves the ani to frame 1, so that a restart shows as a return to frame 0.
    m->ProcessAniFrame();
    ASSERT_FLOAT_EQ(Inst("S_RUN")->actFrame, 1);
    for (int mode : { 0, 1 }) {
        m->StartAni("S_RUN", mode);
        EXPECT_FLOAT_EQ(Inst("S_RUN")->actFrame, 1) << mode;
    }
    // A forced start resets the running instance in place. The count below stays at 1, as the ani
    // must not get a second channel.
    m->StartAni("S_RUN", zCModel::zMDL_STARTANI_FORCE);
    EXPECT_FLOAT_EQ(Inst("S_RUN")->actFrame, 0);
    EXPECT_EQ(m->numActiveAnis, 1);
}

TEST_F(ModelTest, ReplacingRemovesAtOnceOnlyWhenBothBlendsAreInstant)
{
    // Both ends have to be instant for the old ani to go at once. If either speed is finite, S_A
    // stays active as a fading ani beside S_B, and the model counts two.
    struct Case { float oldOut, newIn; bool oldStillActive; };
    const Case cases[] = { { kInstantOut, kInstantIn, false }, { -4, kInstantIn, true },
                           { kInstantOut, 4, true }, { -4, 4, true } };
    for (const Case& c : cases) {
        // The speeds belong to the prototype's anis, so each case needs a prototype of its own;
        // adding to b would pile up anis of the same names.
        zCModelProtoBuilder pb;
        pb.Add({ .name = "S_A", .blendOut = c.oldOut });
        pb.Add({ .name = "S_B", .blendIn = c.newIn });
        std::unique_ptr<zCModel> m(pb.MakeModel());
        m->StartAni("S_A", 0);
        m->StartAni("S_B", 0);
        zCModelAniInst* a = m->GetAniInst("S_A");
        EXPECT_EQ(a->IsActive(), c.oldStillActive);
        EXPECT_EQ(a->IsFadingOut(), c.oldStillActive);
        EXPECT_EQ(m->numActiveAnis, c.oldStillActive ? 2 : 1);
    }
}

TEST_F(ModelTest, QueuedAniWaitsForTheEndOfTheLayersAni)
{
    b.Add({ .name = "S_A", .frames = 2 });
    // With flag E the ani does not replace the running one on its layer but is remembered in that
    // ani's queueAni. Its own name as next keeps it running once it has started.
    b.Add({ .name = "T_B", .flags = "E", .next = "T_B" });
    zCModel* m = Make();
    m->StartAni("S_A", 0);
    m->StartAni("T_B", 0);
    EXPECT_EQ(Inst("S_A")->queueAni, Inst("T_B"));
    EXPECT_FALSE(Inst("T_B")->IsActive());
    m->StartAni("T_B", 0);                                      // already waiting
    EXPECT_EQ(m->numActiveAnis, 1);
    m->ProcessAniFrame();
    // S_A has two frames and moves one per step: 0 to 1, then 1 to 2, which is its end. T_B takes
    // over in that same step, so the count stays at 1.
    m->ProcessAniFrame();                                       // S_A reaches its end
    EXPECT_TRUE(Inst("T_B")->IsActive());
    EXPECT_FALSE(Inst("S_A")->IsActive());
    EXPECT_EQ(m->numActiveAnis, 1);
}

TEST_F(ModelTest, ForcedStartOfAQueuedAniReplacesAtOnce)
{
    b.Add({ .name = "S_A", .blendIn = 4, .blendOut = -4 });
    b.Add({ .name = "T_B", .flags = "E", .blendIn = 4, .blendOut = -4 });
    zCModel* m = Make();
    m->StartAni("S_A", 0);
    m->StartAni("T_B", 0);
    // The finite speeds would normally leave S_A fading beside T_B. Forcing an ani that already
    // waits in the queue removes S_A without a fade.
    m->StartAni("T_B", zCModel::zMDL_STARTANI_FORCE);
    EXPECT_FALSE(Inst("S_A")->IsActive());
    EXPECT_TRUE(Inst("T_B")->IsActive());
}

TEST_F(ModelTest, BlendAniHandsOnItsSpeedsAndNeverRuns)
{
    b.Add({ .name = "S_A", .blendOut = kInstantOut });
    // A blend ani has no run of its own. Starting it starts its next ani with the blend-in speed 5
    // and makes the ani before fade at -3.
    b.Add({ .name = "T_A_2_B", .next = "S_B", .blendIn = 5, .blendOut = -3, .type = zCModelAni::zMDL_ANI_TYPE_BLEND });
    b.Add({ .name = "S_B" });
    zCModel* m = Make();
    EXPECT_FLOAT_EQ(Inst("T_A_2_B")->actFrame, 99999);
    m->StartAni("S_A", 0);
    m->StartAni("T_A_2_B", 0);
    EXPECT_FALSE(Inst("T_A_2_B")->IsActive());
    EXPECT_TRUE(Inst("S_B")->IsActive());
    EXPECT_FLOAT_EQ(Inst("S_B")->GetBlendInSpeed(), 5);
    // S_A's own blend-out was instant. The -3 handed over replaces it, which is why S_A still
    // fades instead of vanishing.
    EXPECT_FLOAT_EQ(Inst("S_A")->GetBlendOutSpeed(), -3);
    EXPECT_TRUE(Inst("S_A")->IsFadingOut());
    for (int i = 0; i < m->numActiveAnis; i++)
        EXPECT_NE(m->aniChannels[i], Inst("T_A_2_B"));
    // The history grows at its end. The blend ani is entered before the ani it starts, though it
    // never held a channel.
    EXPECT_EQ(m->aniHistory[zCModel::zMDL_ANI_HISTORY - 1], Inst("S_B")->protoAni);
    EXPECT_EQ(m->aniHistory[zCModel::zMDL_ANI_HISTORY - 2], Inst("T_A_2_B")->protoAni);
}

TEST_F(ModelTest, BatchStartsItsAnisAndDisabledStartsNothing)
{
    // Three different layers, so that the anis started by the batch do not replace one another and
    // the count can reach 3.
    b.Add({ .name = "S_L1", .layer = 1 });
    b.Add({ .name = "S_L2", .layer = 2 });
    b.Add({ .name = "S_L3", .layer = 3 });
    b.Add({ .name = "S_OFF", .type = zCModelAni::zMDL_ANI_TYPE_DISABLED });
    zCModelAni* batch = b.Add({ .name = "S_ALL", .type = zCModelAni::zMDL_ANI_TYPE_BATCH });
    batch->numAniEvents = 1;
    batch->aniEvents = new zCModelAniEventRec[1];
    // A batch takes the names of the anis to start from the strings of its event records.
    batch->aniEvents[0].string[0] = "S_L1";
    batch->aniEvents[0].string[1] = "S_L2";
    batch->aniEvents[0].string[2] = "S_L3";
    batch->aniEvents[0].frameNr = 3;
    zCModel* m = Make();
    // Done while the model is still idle, so a count of 0 is proof that the disabled ani took no
    // channel.
    m->StartAni("S_OFF", 0);
    EXPECT_EQ(m->numActiveAnis, 0);
    m->StartAni("S_ALL", 0);
    EXPECT_EQ(m->numActiveAnis, 3);
    EXPECT_FALSE(Inst("S_ALL")->IsActive());
}

TEST_F(ModelTest, SeventhAniIsIgnored)
{
    const char* names[] = { "S_0", "S_1", "S_2", "S_3", "S_4", "S_5", "S_6" };
    // One layer each, so none of the starts replaces an earlier ani. The limit of six is what
    // stops S_6; the anis already running keep their channels and their node entries.
    for (int i = 0; i < 7; i++)
        b.Add({ .name = names[i], .layer = i });
    zCModel* m = Make();
    for (const char* n : names)
        m->StartAni(n, 0);
    EXPECT_EQ(m->numActiveAnis, 6);
    EXPECT_FALSE(Inst("S_6")->IsActive());
    for (zCModelNodeState* node : { m->nodeList[0], m->nodeList[2] })
        EXPECT_EQ(node->numNodeAnis, 6);
}

TEST_F(ModelTest, UnknownAndEmptyAnisWarnAndStartNothing)
{
    b.Add({ .name = "S_EMPTY", .frames = 0 });
    zCModel* m = Make();
    m->StartAni("S_NONE", 0);
    EXPECT_TRUE(log.Contains("D: zModel(zCModel::StartAni): Ani not found: S_NONE"));
    // An ani without frames has no sample to show. It is refused with a warning that names it, and
    // takes no channel.
    m->StartAni("S_EMPTY", 0);
    EXPECT_EQ(m->numActiveAnis, 0);
    EXPECT_TRUE(log.Contains("S_EMPTY"));
}

TEST_F(ModelTest, DirectionProgressAndBackwardStarts)
{
    zCModelAni* back = b.Add({ .name = "S_BACK" });
    back->aniDir = 1;
    b.Add({ .name = "S_FWD" , .layer = 2 });
    zCModel* m = Make();
    zCModelAniInst* fwd = Inst("S_FWD");
    fwd->actFrame = 5;
    // Direction 2 lets the position decide: the ani runs to the nearer end. Of 10 frames, 5 counts
    // as the second half and goes forward, 4.9 goes backward.
    fwd->SetDirection(2);
    EXPECT_EQ(fwd->direction, 1);
    fwd->actFrame = 4.9f;
    fwd->SetDirection(2);
    EXPECT_EQ(fwd->direction, -1);
    m->StartAni("S_BACK", 0);
    EXPECT_EQ(Inst("S_BACK")->direction, -1);
    // A backward start begins just below the frame count, 10 - 0.0001. The whole part is then 9,
    // the last row there is, while 10 itself would be past the end.
    EXPECT_FLOAT_EQ(Inst("S_BACK")->actFrame, 9.9999f);
    EXPECT_NEAR(Inst("S_BACK")->GetProgress(), 0.00001f, 1e-5f);
    Inst("S_BACK")->SetProgress(0.25f);
    // Going backward, progress counts down from the last row: 9 * (1 - 0.25) = 6.75.
    EXPECT_FLOAT_EQ(Inst("S_BACK")->actFrame, 6.75f);
}

TEST_F(ModelTest, ActiveAloneLooksForStandingAndTransitionNames)
{
    b.Add({ .name = "S_A", .blendOut = -4 });
    b.Add({ .name = "R_B", .blendIn = 4 });
    b.Add({ .name = "T_C", .blendIn = 4 });
    zCModel* m = Make();
    m->StartAni("S_A", 0);
    EXPECT_EQ(m->IsAniActiveAloneByName("S_A"), 1);
    m->StartAni("R_B", 0);
    EXPECT_EQ(m->IsAniActiveAloneByName("R_B"), 0);             // the fading S_A counts
    // Takes S_A out at once, so that the next answers depend on R_B and T_C alone.
    m->StopAniInst(Inst("S_A"));
    m->StartAni("T_C", 0);
    // T_C counts against R_B because its name begins with T. The other way round, R_B does not
    // count against T_C, although both are active.
    EXPECT_EQ(m->IsAniActiveAloneByName("R_B"), 0);
    EXPECT_EQ(m->IsAniActiveAloneByName("T_C"), 1);             // R_B begins with R
    EXPECT_EQ(m->IsAniActiveAlone(nullptr), 0);
}

// ---------------------------------------------------------------------------
//  Weights and blending
// ---------------------------------------------------------------------------
TEST_F(ModelTest, LowerLayerUnderAMasterGetsNothing)
{
    b.Add({ .name = "S_L1", .layer = 1 });
    b.Add({ .name = "S_L2", .layer = 2 });
    zCModel* m = Make();
    // The higher layer starts first here, which makes S_L2 entry 0 and master. S_L1 is added
    // behind it and keeps an entry, but with no weight and no speed, so the pose stays that of
    // S_L2.
    m->StartAni("S_L2", 0);
    m->StartAni("S_L1", 0);
    const zCModelNodeState* node = m->nodeList[0];
    ASSERT_EQ(node->numNodeAnis, 2);
    EXPECT_EQ(node->masterAni, 0);
    EXPECT_FLOAT_EQ(node->nodeAniList[1].weight, 0);
    EXPECT_FLOAT_EQ(node->nodeAniList[1].weightSpeed, 0);
}

TEST_F(ModelTest, MasterTakesItsGainFromTheSteadyEntries)
{
    b.Add({ .name = "S_L1", .layer = 1 });
    b.Add({ .name = "S_L2", .layer = 2, .blendIn = 4 });
    zCModel* m = Make();
    m->StartAni("S_L1", 0);
    m->StartAni("S_L2", 0);
    zTestSetFrameTime(100);
    zCModelNodeState* node = m->nodeList[0];
    // Calling the node directly moves the weights without advancing the anis. S_L2 gains 4 * 0.1 =
    // 0.4, and that amount is taken from S_L1, 1 - 0.4 = 0.6, so the sum stays 1.
    node->CalcWeights(m);
    EXPECT_NEAR(node->nodeAniList[1].weight, 0.4f, 1e-6f);
    EXPECT_NEAR(node->nodeAniList[0].weight, 0.6f, 1e-6f);
}

TEST_F(ModelTest, SettledWeightsMoveAgainWithTheNextStart)
{
    // Frames with every weight at rest skip the entries; a start after them
    // still fades in, and a removal hands the master its blend-in again.
    b.Add({ .name = "S_L1", .layer = 1, .blendIn = 4, .blendOut = -4 });
    b.Add({ .name = "S_L2", .layer = 2, .blendIn = 4, .blendOut = -4 });
    zCModel* m = Make();
    m->StartAni("S_L1", 0);
    zTestSetFrameTime(100);
    zCModelNodeState* node = m->nodeList[0];
    // At 4 per second a weight needs three such frames from 0 to 1: 0.4, 0.8, then capped at 1.
    // The fourth one runs with nothing left to move.
    for (int i = 0; i < 4; i++)
        node->CalcWeights(m);
    ASSERT_FLOAT_EQ(node->nodeAniList[0].weight, 1);
    EXPECT_EQ(node->weightsMoving, 0);
    m->StartAni("S_L2", 0);
    node->CalcWeights(m);
    EXPECT_NEAR(node->nodeAniList[1].weight, 0.4f, 1e-6f);
    EXPECT_NEAR(node->nodeAniList[0].weight, 0.6f, 1e-6f);
    // From the 0.4 above, two more frames give 0.8 and 1, and the flag must be clear as soon as 1
    // is reached.
    for (int i = 0; i < 2; i++)
        node->CalcWeights(m);
    ASSERT_EQ(node->weightsMoving, 0);
    // Set by hand while all weights are at rest. Unless RemoveAni gives the new master its speed
    // again and marks the weights as moving, CalcWeights would leave the 0.5; with both it becomes
    // 0.5 + 4 * 0.1 = 0.9.
    node->nodeAniList[0].weight = 0.5f;
    node->RemoveAni(Inst("S_L2"));
    node->CalcWeights(m);
    EXPECT_FLOAT_EQ(node->nodeAniList[0].weight, 0.9f);
}

TEST_F(ModelTest, FadingEntryAtZeroStopsItsAniAndHandsOnItsLoss)
{
    zCModel* m = MakeTwoLayers();
    zCModelNodeState* node = m->nodeList[0];
    // The entries are set by hand: a steady one at 0.7 and a fading one at 0.1 that loses 2 * 0.1
    // = 0.2 in the frame. Without a master the loss goes to the steady entry, and the full 0.2 is
    // handed on though just 0.1 was left, hence 0.9.
    node->nodeAniList[0].weight = 0.7f;
    node->nodeAniList[0].weightSpeed = 0;
    node->nodeAniList[1].weight = 0.1f;
    node->nodeAniList[1].weightSpeed = -2;
    node->nodeAniList[1].blendState = zCModelNodeState::zMDL_NODEANI_BLENDOUT;
    node->masterAni = -1;
    zTestSetFrameTime(100);
    node->CalcWeights(m);
    EXPECT_FALSE(Inst("S_L2")->IsActive());
    EXPECT_EQ(m->numActiveAnis, 1);
    ASSERT_EQ(node->numNodeAnis, 1);
    EXPECT_NEAR(node->nodeAniList[0].weight, 0.9f, 1e-6f);
    // Weights were worked out for node 0 alone. Reaching 0 there stops the ani for the whole
    // model, which takes its entries from the other nodes as well.
    EXPECT_EQ(m->nodeList[1]->numNodeAnis, 1);                  // gone from every node
}

TEST_F(ModelTest, SoleEntryFadingOutIsBlendedByTheFrame)
{
    // A node whose one entry fades still has its weight moved every frame,
    // and the ani stops where it reaches 0.
    b.Add({ .name = "S_A", .frames = 100, .next = "S_A", .blendOut = -4 });
    zCModel* m = Make();
    m->StartAni("S_A", 0);
    zTestSetFrameTime(100);
    m->ProcessAniFrame();
    m->BlendOutAni(Inst("S_A"));
    // The weight goes 1, 0.6, 0.2 at -4 per second and 100 ms a frame. The third frame would take
    // it below 0, and there the ani stops.
    const float expected[] = { 0.6f, 0.2f };
    for (float w : expected) {
        m->ProcessAniFrame();
        ASSERT_TRUE(Inst("S_A")->IsActive());
        for (int n = 0; n < m->nodeList.GetNumInArray(); n++)
            EXPECT_NEAR(m->nodeList[n]->nodeAniList[0].weight, w, 1e-6f) << n;
    }
    m->ProcessAniFrame();
    EXPECT_FALSE(Inst("S_A")->IsActive());
    EXPECT_EQ(m->numActiveAnis, 0);
    for (int n = 0; n < m->nodeList.GetNumInArray(); n++)
        EXPECT_EQ(m->nodeList[n]->numNodeAnis, 0) << n;
}

TEST_F(ModelTest, PairwiseBlendIsEasedAndCarriesTheOddOne)
{
    struct Case { float w[3]; int n; float yaw; };
    const float q = kPi / 2;
    // In the last case the first two entries give a quarter of a half turn, q / 2, with the joint
    // weight 1. The third also weighs 1, so the result lies halfway between q / 2 and q.
    const Case cases[] = {
        { { 0.5f, 0.5f, 0 }, 2, q / 2 },                         // halfway
        { { 1, 0, 0 }, 2, 0 },                                  // the first
        { { 0.5f, 0.5f, 1 }, 3, q / 2 + (q - q / 2) * 0.5f },   // first two, then with the third
    };
    for (const Case& c : cases) {
        zCModelNodeState node;
        zCModelProtoBuilder pb;
        pb.Add({ .name = "S_A" });
        std::unique_ptr<zCModel> m(pb.MakeModel());
        node.trafo = zMAT4::MakeIdentity();
        const float yaws[3] = { 0, q, q };
        for (int i = 0; i < c.n; i++) {
            // The entries may share one instance, as the blend reads their own weight and quat;
            // the ani itself is not advanced here.
            node.nodeAniList[i].modelAni = m->GetAniInst("S_A");
            node.nodeAniList[i].weight = c.w[i];
            node.nodeAniList[i].quat = zTestQuatY(yaws[i]);
        }
        node.numNodeAnis = c.n;
        node.CalcBlending(m.get());
        EXPECT_NEAR(YawOf(node.trafo), c.yaw, 1e-4f) << c.n << " " << c.w[0];
    }
    // The ease matches (1 + sin(pi * (w - 0.5))) / 2: for 0.75 that is (1 + 0.7071) / 2 = 0.8536,
    // and one half stays one half. This is why the even cases above could be written without the
    // ease.
    EXPECT_NEAR(zMdlEaseWeight(0.75f), 0.8535534f, 1e-6f);
    EXPECT_FLOAT_EQ(zMdlEaseWeight(0.5f), 0.5f);
}

TEST_F(ModelTest, RemovingBeforeTheMasterKeepsItOneLower)
{
    zCModel* m = MakeTwoLayers();
    zCModelNodeState* node = m->nodeList[0];
    ASSERT_EQ(node->masterAni, 1);
    // masterAni is an index into the entry list. Taking out entry 0 moves S_L2 down from 1 to 0,
    // and the index has to follow or it would point past the last entry.
    node->RemoveAni(Inst("S_L1"));
    EXPECT_EQ(node->masterAni, 0);
    EXPECT_EQ(node->nodeAniList[0].modelAni, Inst("S_L2"));
}

TEST_F(ModelTest, NewMasterOverAFadingOneWarns)
{
    b.Add({ .name = "S_A", .blendIn = 4, .blendOut = -4 });
    b.Add({ .name = "S_B", .blendIn = 4, .blendOut = -4 });
    zCModel* m = Make();
    m->StartAni("S_A", 0);
    zCModelNodeState* node = m->nodeList[0];
    // The state is set by hand and AddAni called on the node itself, past StartAni, so that the
    // node still holds a fading entry as its master when the new one arrives. It warns, yet makes
    // the new entry the master.
    node->nodeAniList[0].blendState = zCModelNodeState::zMDL_NODEANI_BLENDOUT;
    node->AddAni(Inst("S_B"));
    EXPECT_TRUE(log.Contains("D: masterAni beim Faden !"));
    EXPECT_EQ(node->masterAni, 1);
}

// ---------------------------------------------------------------------------
//  The advance
// ---------------------------------------------------------------------------
TEST_F(ModelTest, ZeroFrameTimeChangesNothing)
{
    b.Add({ .name = "S_A" });
    zCModel* m = Make();
    m->StartAni("S_A", 0);
    zCModelAniEventRec rec;
    // The list now points to a record on this function's stack. The last ProcessAniFrame empties
    // the list before the record goes out of scope.
    m->occuredAniEvents.Append(&rec);
    zTestSetFrameTime(0);
    m->ProcessAniFrame();
    // A frame without time leaves before the events of the last frame are cleared; the 40 ms frame
    // below clears them.
    EXPECT_EQ(m->occuredAniEvents.GetNumInArray(), 1);
    EXPECT_FLOAT_EQ(Inst("S_A")->actFrame, 0);
    zTestSetFrameTime(40);
    m->ProcessAniFrame();
    EXPECT_EQ(m->occuredAniEvents.GetNumInArray(), 0);
}

TEST_F(ModelTest, WholeFrameStepsAreNotInterpolated)
{
    b.Add({ .name = "S_A", .rot = [](int f, int) { return zTestQuatY(0.1f * float(f)); } });
    zCModel* m = Make();
    m->StartAni("S_A", 0);
    // Stands between two rows on purpose. A step samples first and advances afterwards, so this
    // frame shows row 0 and then moves to 1.5; interpolation would have shown a yaw of 0.05.
    Inst("S_A")->actFrame = 0.5f;
    m->ProcessAniFrame();                                       // 25 fps, 40 ms: one frame
    EXPECT_FLOAT_EQ(Inst("S_A")->actFrame, 1.5f);
    EXPECT_NEAR(YawOf(m->nodeList[1]->trafo), 0.0f, 1e-6f);
    zTestSetFrameTime(20);
    // Each advance puts the distance back to a far value, so it must be set again before every
    // frame that should interpolate.
    m->modelDistToCam = 100;                                    // as a render leaves it
    m->ProcessAniFrame();                                       // half a frame: between 1 and 2
    EXPECT_NEAR(YawOf(m->nodeList[1]->trafo), 0.15f, 1e-5f);
    m->modelDistToCam = 100;
    // The ani now stands at frame 2, after 1.5 + 0.5, and the yaw is that of row 2.
    m->isVisible = 0;                                           // not drawn: no interpolation
    m->ProcessAniFrame();
    EXPECT_NEAR(YawOf(m->nodeList[1]->trafo), 0.2f, 1e-5f);
}

// Many models side by side, each starting, fading and stopping up to six
// anis on their own and shared layers at random: after each frame every node
// holds what its entries say, worked out here from the samples alone (each
// entry's sample at the frame its instance stood at, interpolated or not,
// then the pairwise eased blend), bit for bit.
TEST_F(ModelTest, EveryNodeOfManyModelsHoldsTheBlendOfItsEntriesSamples)
{
    constexpr int kNodes = 20, kModels = 24, kAnis = 8;
    std::vector<int> parents(kNodes);
    // A binary tree: nodes 1 and 2 hang on 0, nodes 3 and 4 on 1, and so on. Each parent comes
    // before its children.
    for (int i = 0; i < kNodes; i++)
        parents[size_t(i)] = i == 0 ? -1 : (i - 1) / 2;
    zCModelProtoBuilder pb(parents);
    const char* const names[kAnis] = { "S_A0", "S_A1", "S_A2", "S_A3", "S_A4", "S_A5", "S_A6", "S_A7" };
    // Eight anis on six layers: S_A0 and S_A6 share layer 1, S_A1 and S_A7 layer 2, so replacing
    // and overlaying both occur. Lengths of 7 to 14 frames keep the loops out of step, and the
    // speeds mix instant with gradual blends on both ends.
    for (int a = 0; a < kAnis; a++)
        pb.Add({ .name = names[a], .layer = a % 6 + 1, .frames = 7 + a, .next = names[a],
                 .blendIn = a % 3 == 0 ? kInstantIn : 3.0f + float(a), .blendOut = a % 4 == 0 ? kInstantOut : -5.0f,
                 .rot = [a](int f, int k) { return zTestQuatY(0.3f * float(f) + 0.07f * float(k * (a + 1))); },
                 .pos = [a](int f, int k) { return zVEC3(float(k), float(a), float(f)); } });
    std::vector<std::unique_ptr<zCModel>> models;
    for (int m = 0; m < kModels; m++)
        models.emplace_back(pb.MakeModel());
    uint32_t seed = 12345;
    // A fixed seed gives the same run each time, so a failure can be repeated. The lowest bits of
    // such a generator repeat after few calls, so they are shifted out before the remainder is
    // taken.
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    // Works out a sample without the model's help. The row is kept within the ani, and the last
    // row blends into row 0: frame 6.5 of a 7 frame ani lies halfway between rows 6 and 0.
    auto sampleOf = [](const zCModelAniInst* inst, float frame, int k, bool interp) {
        zCModelAni* ani = inst->protoAni;
        const int f = std::min(std::max(int(frame), 0), ani->numFrames - 1);
        const zQUAT& cur = ani->GetSample(f, k).rotation;
        if (!interp)
            return cur;
        zQUAT q;
        q.Slerp(frame - std::floor(frame), cur, ani->GetSample(f + 1 < ani->numFrames ? f + 1 : 0, k).rotation);
        return q;
    };
    int blended = 0;
    for (int step = 0; step < 80; step++) {
        const bool interp = next(2) == 0;
        // 20 ms is half an ani frame and leads to interpolation; 40 ms is a whole one and does
        // not.
        zTestSetFrameTime(interp ? 20.0f : 40.0f);
        // Before the step: each instance's frame and direction, each node's entry count.
        std::vector<std::vector<std::pair<float, int>>> frameOf(kModels);
        std::vector<std::vector<int>> entriesOf(kModels);
        // The state is noted after the random action but before the advance, because
        // ProcessAniFrame samples at the old frame and then moves it.
        for (int m = 0; m < kModels; m++) {
            zCModel* model = models[size_t(m)].get();
            const int action = next(6);
            zCModelAniInst* inst = model->GetAniInst(names[next(kAnis)]);
            // Actions 0 to 2 double as the start mode, so plain and forced starts both come up. 3
            // fades, 4 stops in one case of three, and 5 does nothing.
            if (action <= 2)
                model->StartAniInst(inst, action);
            else if (action == 3)
                model->BlendOutAni(inst);
            else if (action == 4 && next(3) == 0)
                model->StopAniInst(inst);
            model->modelDistToCam = 100;
            for (int i = 0; i < model->aniInstList.GetNumInArray(); i++)
                frameOf[size_t(m)].emplace_back(model->aniInstList[i]->actFrame, model->aniInstList[i]->direction);
            for (int k = 0; k < kNodes; k++)
                entriesOf[size_t(m)].push_back(model->nodeList[k]->numNodeAnis);
        }
        // All models advance before the first one is checked, so data of one model spilling into
        // another would show in the comparison.
        for (auto& model : models)
            model->ProcessAniFrame();
        for (int m = 0; m < kModels; m++) {
            zCModel* model = models[size_t(m)].get();
            // Finds the noted frame by the instance's place in the model's list, which is the
            // order in which frameOf was filled.
            auto before = [&](const zCModelAniInst* inst) {
                for (int i = 0; i < model->aniInstList.GetNumInArray(); i++)
                    if (model->aniInstList[i] == inst)
                        return frameOf[size_t(m)][size_t(i)];
                return std::pair<float, int>(-1.0f, 0);
            };
            for (int k = 0; k < kNodes; k++) {
                const zCModelNodeState* node = model->nodeList[k];
                const int n = node->numNodeAnis;
                if (n == 0 || n != entriesOf[size_t(m)][size_t(k)])
                    continue;                                   // an ani stopped by the fade: blended next frame
                zQUAT rot[zCModelNodeState::zMDL_MAX_ANIS_PER_NODE];
                float weight[zCModelNodeState::zMDL_MAX_ANIS_PER_NODE];
                for (int e = 0; e < n; e++) {
                    const zCModelAniInst* inst = node->nodeAniList[e].modelAni;
                    ASSERT_TRUE(inst->IsActive()) << step << " " << m << " " << k;
                    const auto [frame, direction] = before(inst);
                    // Interpolation needs the ani to run forward; one that runs backward or is
                    // held at its end takes its whole row.
                    rot[e] = sampleOf(inst, frame, k, interp && direction == 1);
                    weight[e] = node->nodeAniList[e].weight;
                    // A node with a single entry is checked through its trafo alone.
                    if (n > 1) {
                        EXPECT_EQ(std::memcmp(&node->nodeAniList[e].quat, &rot[e], sizeof(zQUAT)), 0)
                            << "step " << step << " model " << m << " node " << k << " entry " << e;
                    }
                }
                // Blends neighbours until one rotation is left; five entries become three, two,
                // one. Results go to the front of the same arrays, which is possible because o
                // never passes i, so no unread entry is overwritten.
                for (int c = n; c > 1;) {
                    int o = 0;
                    for (int i = 0; i + 1 < c; i += 2, o++) {
                        const float s = weight[i] + weight[i + 1];
                        zQUAT q;
                        // The share of the second entry decides the blend. Two entries without
                        // weight would mean 0 / 0, so they meet in the middle instead.
                        q.Slerp(zMdlEaseWeight(s == 0 ? 0.5f : weight[i + 1] / s), rot[i], rot[i + 1]);
                        rot[o] = q;
                        weight[o] = s;
                    }
                    if (c & 1) {
                        rot[o] = rot[c - 1];
                        weight[o] = weight[c - 1];
                        o++;
                    }
                    c = o;
                }
                // Starts from the node's own matrix, so the translation is equal from the outset
                // and the byte comparison judges the rotation.
                zMAT4 expected = node->trafo;
                zQuatToMatrix(rot[0], expected);
                EXPECT_EQ(std::memcmp(&expected, &node->trafo, sizeof(zMAT4)), 0)
                    << "step " << step << " model " << m << " node " << k << " entries " << n;
                blended += n > 1;
            }
        }
    }
    // Guards against an empty success: were most nodes skipped or left with one entry, the loops
    // above would prove little.
    EXPECT_GT(blended, 1000);                                   // the blend was reached often
}

TEST_F(ModelTest, LoopWrapsAndTheRootRepeatsItsStep)
{
    b.Add({ .name = "S_RUN", .flags = "M", .next = "S_RUN",
            .pos = [](int f, int) { return zVEC3(0, 0, 10.0f * float(f)); } });
    zCModel* m = Make();
    m->StartAni("S_RUN", 0);
    zTestSetFrameTime(20);                                      // half a frame per step
    // The first frame after a start just sets the root's base position, so movement is checked
    // from the second frame on.
    m->ProcessAniFrame();
    // 40 half frames are two passes of 10 frames, so the loop's end is crossed. The step there
    // must be 5 like the others, neither a jump back nor a gap, and it goes to vobTrans while the
    // root node stays at 0.
    for (int step = 0; step < 40; step++) {
        m->modelDistToCam = 100;
        m->ProcessAniFrame();
        EXPECT_NEAR(m->vobTrans.z, 5.0f, 1e-4f) << step;
        EXPECT_FLOAT_EQ(m->nodeList[0]->trafo.GetTranslation().z, 0);
    }
    EXPECT_NEAR(m->GetVelocity().z, 250.0f, 1e-2f);             // 5 per 20 ms
    zCModelAniInst* run = Inst("S_RUN");
    // Placed shortly before the end: 9.8 + 0.5 = 10.3 wraps to 0.3. The event index returns to 0
    // with it, so that the next pass begins at its first event again.
    run->actFrame = 9.8f;
    run->aniEventIndex = 3;
    m->ProcessAniFrame();
    EXPECT_NEAR(run->actFrame, 0.3f, 1e-5f);
    EXPECT_EQ(run->aniEventIndex, 0);
}

// Without interpolation (far or not drawn) the root takes whole sample rows;
// across the wrap it moves from the last row taken to the loop's end and on
// from the first row to the new one, so over many loops it covers its rows'
// distance at any frame time.
TEST_F(ModelTest, LoopWrapWithoutInterpolationKeepsTheRowsDistance)
{
    b.Add({ .name = "S_RUN", .flags = "M", .next = "S_RUN",
            .pos = [](int f, int) { return zVEC3(0, 0, 10.0f * float(f)); } });
    zCModel* m = Make();
    // At 25 fps these are 0.5, 1, 1.5, 2.5 and 11.25 ani frames a step; the last is longer than
    // the loop of 10.
    for (const float ms : { 20.0f, 40.0f, 60.0f, 100.0f, 450.0f }) {      // half a frame up to a loop and more
        m->StartAni("S_RUN", zCModel::zMDL_STARTANI_FORCE);
        zTestSetFrameTime(ms);
        double frames = 0, sampled = 0;                         // frames run, the row of the last step
        float moved = 0;
        for (int step = 0; step < 60; step++) {
            // The row is noted before the frame count grows, because a step samples where the ani
            // stood when it began. The distance may differ from 10 per row by one row.
            sampled = std::floor(frames);
            m->ProcessAniFrame();
            frames += double(ms) * 0.025;
            EXPECT_GE(m->vobTrans.z, 0.0f) << ms << " ms, step " << step;
            moved += m->vobTrans.z;
        }
        EXPECT_NEAR(moved, 10.0 * sampled, 10.0) << ms << " ms";
    }
}

TEST_F(ModelTest, EndWithoutNextStopsOrFades)
{
    b.Add({ .name = "S_A", .layer = 1, .frames = 2, .blendOut = -4 });
    b.Add({ .name = "S_B", .layer = 2, .next = "S_B" });
    zCModel* m = Make();
    m->StartAni("S_A", 0);
    m->ProcessAniFrame();
    m->ProcessAniFrame();
    // Alone on the model, the ani has nothing to fade into and stops at its end despite its finite
    // blend-out speed.
    EXPECT_FALSE(Inst("S_A")->IsActive());
    EXPECT_EQ(m->numActiveAnis, 0);

    m->StartAni("S_A", 0);
    m->StartAni("S_B", 0);
    m->ProcessAniFrame();
    m->ProcessAniFrame();
    // With S_B running it fades instead. Meanwhile it is held, direction 0, just below its frame
    // count, so that the whole part of 1.9999 still names row 1, its last.
    EXPECT_TRUE(Inst("S_A")->IsFadingOut());
    EXPECT_EQ(Inst("S_A")->direction, 0);
    EXPECT_FLOAT_EQ(Inst("S_A")->actFrame, 2 - 0.0001f);
}

TEST_F(ModelTest, CombOfFourPicksItsCorners)
{
    const char* parts[] = { "S_AIM1", "S_AIM2", "S_AIM3", "S_AIM4" };
    // Each part holds one constant yaw, 0.2 for the first up to 0.8 for the fourth, so the result
    // tells which part was chosen.
    for (int i = 0; i < 4; i++)
        b.Add({ .name = parts[i], .rot = [i](int, int) { return zTestQuatY(0.2f * float(i + 1)); } });
    zCModelAni* comb = b.Add({ .name = "S_AIM", .type = zCModelAni::zMDL_ANI_TYPE_COMB });
    for (int i = 0; i < 4; i++)
        comb->combAniList.Append(b.proto->SearchAni(parts[i]));
    zCModel* m = Make();
    struct Case { float x, y, yaw; };
    // At the corners the part's index is x + 2 * y: (1, 0) gives part 1 with yaw 0.4, and (0, 1)
    // gives part 2 with 0.6.
    for (const Case& c : { Case{ 0, 1, 0.6f }, Case{ 1, 0, 0.4f }, Case{ 0, 0, 0.2f }, Case{ 1, 1, 0.8f } }) {
        m->StopAniInst(Inst("S_AIM"));
        m->StartAni("S_AIM", 0);
        Inst("S_AIM")->SetCombineXY(c.x, c.y);
        m->ProcessAniFrame();
        EXPECT_NEAR(YawOf(m->nodeList[1]->trafo), c.yaw, 1e-5f) << c.x << "," << c.y;
    }
}

TEST_F(ModelTest, CombOfFiveIsFatal)
{
    zCFatalCapture fatal;
    const char* parts[] = { "S_P1", "S_P2", "S_P3", "S_P4", "S_P5" };
    zCModelAni* comb = b.Add({ .name = "S_P", .type = zCModelAni::zMDL_ANI_TYPE_COMB });
    for (const char* p : parts)
        comb->combAniList.Append(b.Add({ .name = p }));
    zCModel* m = Make();
    // The start itself accepts five parts; the count is refused when the advance comes to combine
    // them.
    m->StartAni("S_P", 0);
    EXPECT_THROW(m->ProcessAniFrame(), zTFatalReport);
    EXPECT_EQ(fatal.Count(), 1);
    EXPECT_NE(fatal.LastFatal().find("illegal # of combineAnis: 5, Ani:S_P"), std::string::npos);
}

TEST_F(ModelTest, RootMotionOfTwoAnisIsEased)
{
    b.Add({ .name = "S_A", .layer = 1, .flags = "M" });
    b.Add({ .name = "S_B", .layer = 2, .flags = "M" });
    zCModel* m = Make();
    m->StartAni("S_A", 0);
    m->StartAni("S_B", 0);
    zCModelAniInst* a = Inst("S_A");
    zCModelAniInst* bi = Inst("S_B");
    // Weights and positions are set by hand and BlendRootMotion called directly. The moves are 1
    // and 2 and the eased share of the second is 0.8536, so the result is 1 + 0.8536; without the
    // ease it would be 1.75.
    a->rootWeight = 0.25f;
    a->rootPosStart = zVEC3(0, 0, 0);
    a->rootPosLast = zVEC3(1, 0, 0);
    bi->rootWeight = 0.75f;
    bi->rootPosStart = zVEC3(0, 0, 0);
    bi->rootPosLast = zVEC3(2, 0, 0);
    m->BlendRootMotion();
    EXPECT_NEAR(m->vobTrans.x, 1.8535534f, 1e-5f);
    // An ani that does not move the root must not slow the other down, so the full 1 is taken and
    // not a share of it.
    bi->rootPosLast = zVEC3(0, 0, 0);                           // a zero translation takes the other
    m->BlendRootMotion();
    EXPECT_FLOAT_EQ(m->vobTrans.x, 1);
}

TEST_F(ModelTest, RootRotationIsHandedToTheVob)
{
    b.Add({ .name = "S_TURN", .flags = "R", .next = "S_TURN", .rot = [](int f, int) { return zTestQuatY(0.1f * float(f)); } });
    zCModel* m = Make();
    // Not drawn means no interpolation, so each step takes one whole row and the turn between two
    // steps is exactly 0.1.
    m->isVisible = 0;
    m->StartAni("S_TURN", 0);
    m->ProcessAniFrame();                                       // first frame: the base rotation
    EXPECT_EQ(m->vobRotValid, 0);
    m->ProcessAniFrame();
    EXPECT_EQ(m->vobRotValid, 1);
    // vobRot.y is sin(0.05) for a turn of 0.1 about Y. The turn goes to the vob and is kept out of
    // the root node, or it would be seen twice.
    EXPECT_NEAR(2 * std::asin(m->vobRot.y), 0.1f, 1e-5f);
    EXPECT_NEAR(YawOf(m->nodeList[0]->trafo), 0.0f, 1e-6f);    // the root keeps its start
}

TEST_F(ModelTest, FarIdleModelIsNotAnimated)
{
    b.Add({ .name = "S_IDLE", .flags = "IF", .next = "S_IDLE" });
    zCModel* m = Make();
    m->StartAni("S_IDLE", 0);
    m->ProcessAniFrame();
    EXPECT_EQ(m->isFlying, 1);
    // Beyond the distance up to which an idle ani is advanced, so the frame stays at 1. The call
    // still clears isFlying and puts the distance back to its far value.
    m->modelDistToCam = 1500;
    m->ProcessAniFrame();
    EXPECT_FLOAT_EQ(Inst("S_IDLE")->actFrame, 1);
    EXPECT_EQ(m->isFlying, 0);
    EXPECT_FLOAT_EQ(m->modelDistToCam, 999999);
}

TEST_F(ModelTest, RandomAnisOfNoWeightStartNothing)
{
    b.Add({ .name = "S_A", .layer = 1, .next = "S_A" });
    b.Add({ .name = "R_SCRATCH", .layer = 2 });
    zCModel* m = Make();
    zCModelAniInst* a = Inst("S_A");
    // An entry with weight 0 adds nothing to the sum the choice is made from. The timer must be
    // set again even so, or the choice would be tried anew each frame.
    a->AddRandomAniEntry(Inst("R_SCRATCH"), 0);
    m->StartAni("S_A", 0);
    a->randAniTimer = 0;
    m->ProcessAniFrame();
    EXPECT_FALSE(Inst("R_SCRATCH")->IsActive());
    EXPECT_GT(a->randAniTimer, 0);

    // Now the weights are 0 and 3, so the choice falls on this entry whatever number is drawn.
    a->AddRandomAniEntry(Inst("R_SCRATCH"), 3);
    a->randAniTimer = 0;
    m->ProcessAniFrame();
    EXPECT_TRUE(Inst("R_SCRATCH")->IsActive());
    m->StopAniInst(a);                                          // its random anis fade
    // Whether the random ani fades or is gone at once depends on its blend-out speed, so both are
    // accepted.
    EXPECT_TRUE(Inst("R_SCRATCH")->IsFadingOut() || !Inst("R_SCRATCH")->IsActive());
}

} // namespace

namespace {

// ---------------------------------------------------------------------------
//  Drawing
// ---------------------------------------------------------------------------
TEST_F(ModelTest, RenderReportsDrawnOnlyWithSomethingToDraw)
{
    b.proto->nodeList[0]->trafo.SetTranslation(zVEC3(0, 0, 300));
    zCModel* m = Make();
    zCRenderCamera cam;
    // activeCam is shared by the whole program. It has to be put back at the end, or later tests
    // would find a pointer to this function's camera.
    zCRenderCamera* saved = zCRenderCamera::activeCam;
    zCRenderCamera::activeCam = &cam;
    zTRenderContext context;
    context.clipFlags = zCRenderCamera::CLIP_FLAGS_ALL;
    EXPECT_EQ(m->Render(context), 0);
    EXPECT_EQ(m->isVisible, 0);
    // The distance is recorded even when nothing is drawn, since the advance decides by it whether
    // to interpolate or skip.
    EXPECT_FLOAT_EQ(m->modelDistToCam, 300);                    // the first node's distance
    m->AddSoftSkin(new zCMeshSoftSkin);                         // the model releases it
    EXPECT_EQ(m->Render(context), 1);
    zCRenderCamera::activeCam = saved;
}

} // namespace

namespace {

TEST_F(ModelTest, RestartingAFadingAniBehindTheLayersFirstListsItOnce)
{
    b.Add({ .name = "S_A", .blendIn = 4, .blendOut = -4 });
    b.Add({ .name = "S_B", .blendIn = 4, .blendOut = -4 });
    zCModel* m = Make();
    m->StartAni("S_A", 0);
    m->StartAni("S_B", 0);                                      // S_A fades, S_B after it
    m->BlendOutAni(Inst("S_B"));
    m->StartAni("S_B", 0);                                      // the scan meets S_A first
    // Counts S_B's channels. A scan that ended at the fading S_A, the first ani of the layer,
    // would take S_B for inactive and list it a second time.
    int listed = 0;
    for (int i = 0; i < m->numActiveAnis; i++)
        listed += m->aniChannels[i] == Inst("S_B");
    EXPECT_EQ(listed, 1);
    EXPECT_FALSE(Inst("S_B")->IsFadingOut());
}

} // namespace

namespace {

// Two quick starts on one layer: the second replaces the first even while the
// ani before both still fades out ahead of it in the list.
TEST_F(ModelTest, StartReplacesTheLayersAniBehindAFadingOne)
{
    b.Add({ .name = "S_A", .blendIn = 4, .blendOut = -4 });
    b.Add({ .name = "T_B", .blendIn = 4, .blendOut = -4 });
    b.Add({ .name = "T_C", .blendIn = 4, .blendOut = -4 });
    zCModel* m = Make();
    m->StartAni("S_A", 0);
    m->StartAni("T_B", 0);                                      // S_A fades, T_B after it
    // The channels hold S_A, fading, and then T_B. The start must look past S_A to find T_B, or
    // T_B would run on at full weight beside T_C.
    m->StartAni("T_C", 0);
    EXPECT_TRUE(Inst("T_B")->IsFadingOut());
    EXPECT_FALSE(Inst("T_C")->IsFadingOut());
    EXPECT_EQ(m->IsAniActiveAloneByName("T_C"), 0);             // both fading ones still count
    m->StopAniInst(Inst("S_A"));
    m->StopAniInst(Inst("T_B"));
    EXPECT_EQ(m->IsAniActiveAloneByName("T_C"), 1);
}

} // namespace

namespace {

// The search over the model's own instances by their names, as the model
// searched before it took the names from its prototype.
zCModelAniInst* InstanceByOwnNames(const zCModel& m, const zTEXT& name)
{
    // A binary search that needs the instances sorted by name in byte order. An empty list starts
    // with hi at -1 and gives null.
    int lo = 0, hi = m.aniInstList.GetNumInArray() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const zTEXT& own = m.aniInstList[mid]->protoAni->aniName;
        const size_t n = std::min(own.size(), name.size());
        int c = n ? std::memcmp(own.data(), name.data(), n) : 0;
        // With an equal beginning the shorter name comes first, S_RUN before S_RUNL; without this
        // step the two would count as equal.
        if (c == 0)
            c = own.size() < name.size() ? -1 : (own.size() > name.size() ? 1 : 0);
        if (c == 0)
            return m.aniInstList[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

// Generated names, with overlays put on and taken off, and anis added to the
// prototype after a model was made: every name asked (each ani's, cut short,
// lengthened, unknown, empty) finds what the search over the instances finds.
TEST_F(ModelTest, AnisByNameAreTheOnesTheSearchOverTheInstancesFinds)
{
    std::minstd_rand random(71);
    // Few letters, so that names often share beginnings. The byte 0xe4 is above 127 and would sort
    // wrongly if characters were compared as signed.
    const char kLetters[] = "ST_AB2\xe4z";
    auto makeName = [&] {
        std::string name(1 + random() % 14, ' ');
        for (char& ch : name)
            ch = kLetters[random() % (sizeof(kLetters) - 1)];
        return name;
    };
    // The set drops duplicates, so the loop runs until there are 60 different names.
    std::set<std::string> names;
    while (names.size() < 60)
        names.insert(makeName());
    for (const std::string& name : names)
        b.Add({ .name = name.c_str() });
    zCModelProtoBuilder overlayA{ { -1, 0, 0 }, "OVL_A" }, overlayB{ { -1, 0, 0 }, "OVL_B" };
    int k = 0;
    for (const std::string& name : names) {
        // The two choices overlap at k = 9, 21, 33, 45 and 57. Those names are in both overlays,
        // so taking off the lower one must leave the upper one's anis in place.
        if (k % 3 == 0)
            overlayA.Add({ .name = name.c_str() });
        if (k % 4 == 1)
            overlayB.Add({ .name = name.c_str() });
        ++k;
    }
    overlayA.Add({ .name = "ONLY_IN_OVERLAY" });
    zCModel* m = Make();
    std::vector<zTEXT> asked{ zTEXT(), "ONLY_IN_OVERLAY", "\xff" };
    for (const std::string& name : names) {
        asked.push_back(name);
        // A shortened name may be empty or equal another ani's. That does no harm, as no fixed
        // answer is expected, just the same one from both searches.
        asked.push_back(name.substr(0, name.size() - 1));
        asked.push_back(name + "_");
        asked.push_back(makeName());
    }
    // Reads asked by reference, so names added further down are included in the later calls.
    auto expectSame = [&](const zCModel& model, const char* when) {
        for (const zTEXT& name : asked)
            EXPECT_EQ(model.GetAniInst(name), InstanceByOwnNames(model, name)) << when << ": " << name;
    };
    expectSame(*m, "base");
    m->ApplyModelProtoOverlay(overlayA.proto);
    m->ApplyModelProtoOverlay(overlayB.proto);
    expectSame(*m, "two overlays");
    m->RemoveModelProtoOverlay(overlayA.proto);
    expectSame(*m, "the lower one taken off");
    // Anis added to the prototype now sort before and among the model's.
    for (const char* late : { "AAA", "S_", "T_LATE", "zzz" })
        b.Add({ .name = late });
    asked.insert(asked.end(), { "AAA", "S_", "T_LATE", "zzz" });
    expectSame(*m, "prototype grown");
    std::unique_ptr<zCModel> later(b.MakeModel());
    later->ApplyModelProtoOverlay(overlayB.proto);
    expectSame(*later, "made after it grew");
    // A model made now has the late ani, while the earlier one must answer null although the
    // prototype knows the name.
    EXPECT_NE(later->GetAniInst("T_LATE"), nullptr);
    EXPECT_EQ(m->GetAniInst("T_LATE"), nullptr);
}

} // namespace
