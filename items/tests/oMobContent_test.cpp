// ============================================================================
//  oMobContent_test.cpp - the shipped usable objects (data/anims, written by
//  tools/modelgen): every model's scheme, places and state animations, the
//  figure's rows for each scheme, and the figure opening the small chest on
//  the generated models
// ============================================================================
#include "oMobInterTestKit.h"

#include "zConfig.h"
#include "zModelProto.h"

#include <string>
#include <vector>

namespace {

class oCMobContentTest : public oCMobInterTestBase {
protected:
    void SetUp() override
    {
        oCMobInterTestBase::SetUp();
        // The shipped exports in the scratch root, its caches below it.
        std::filesystem::copy(std::string(SKARBEL_DATA_DIR) + "/anims", root.root,
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(root.root + "/_COMPILED/ANIMS");
        zconfig.InitDefault(root.root.c_str());
    }
    void TearDown() override
    {
        oCMobInterTestBase::TearDown();
        zconfig.Clear();
    }

    // The object on its shipped model at the origin.
    template <class T>
    T* Shipped(T* mob, const char* visual)
    {
        mob->SetVisual(zTEXT(visual));
        world.InsertVob(mob);
        return mob;
    }

    // A character on the shipped figure, standing.
    oCMobUser* Hero(const zVEC3& at)
    {
        zCModelPrototype* figure = zCModelPrototype::Load("FIGURE.MDS");
        if (!figure)
            return nullptr;
        auto* npc = new oCMobUser;
        npc->model = new zCModel(figure);
        npc->SetVisual(npc->model);                             // the vob's from here
        npc->player = true;
        world.InsertVob(npc);
        npc->SetWorldPosition(at);
        npc->model->StartAni("S_RUN", zCModel::zMDL_STARTANI_DEFAULT);
        return npc;
    }

    // The node's up axis in the model's space, as its animations place it now.
    static zVEC3 NodeUp(zCModel* model, const char* node)
    {
        zCModelNodeState* inst = model->FindNode(node);
        return inst ? model->CalcNodeToModelTrafo(inst).GetYAxis() : zVEC3(0, 0, 0);
    }
};

struct oTShippedMob {
    const char*     visual;
    const char*     scheme;
    std::vector<const char*> places;
    bool            locks;
    bool            seat = false;                               // the sitter's back to it, else facing it
};

const oTShippedMob kShipped[] = {
    { "CHESTSMALL_OC.MDS", "CHESTSMALL", { "ZS_POS0" }, true },
    { "CHESTBIG_OC.MDS", "CHESTBIG", { "ZS_POS0" }, true },
    { "LEVER_1_OC.MDS", "LEVER", { "ZS_POS0" }, false },
    { "VWHEEL_1_OC.MDS", "VWHEEL", { "ZS_POS0_DIST" }, false },
    { "DOOR_1_OC.MDS", "DOOR", { "ZS_POS0" }, false },
    { "BEDLOW_OC.MDS", "BEDLOW", { "ZS_POS0", "ZS_POS1" }, false },
    { "BEDHIGH_PSI.MDS", "BEDHIGH", { "ZS_POS0", "ZS_POS1" }, false },
    { "CHAIR_1_OC.MDS", "CHAIR", { "ZS_POS0" }, false, true },
    { "CHAIR_2_OC.MDS", "CHAIR", { "ZS_POS0" }, false, true },
    { "BENCH_1_OC.MDS", "BENCH", { "ZS_POS0" }, false, true },
    { "IDOL_SLEEPER1_PC.MDS", "IDOL", { "ZS_POS0" }, false },
};

} // namespace

// Each shipped model: its scheme, its places (the wheel's placing by
// distance) and which way they face, its rest, used state and both transitions, a chest's lock
// animations; the figure steps in, holds both states, changes between them
// and leaves from 0 with the scheme's names, each ending in the next one.
TEST_F(oCMobContentTest, EveryShippedObjectHasItsSchemePlacesAndBothModelsAnimations)
{
    oCMobUser* hero = Hero(zVEC3(0, 0, -300));
    ASSERT_NE(hero, nullptr);
    zCModel* figure = hero->GetModel();
    for (const oTShippedMob& shipped : kShipped) {
        SCOPED_TRACE(shipped.visual);
        oCMobInter* mob = Shipped(new oCMobInter, shipped.visual);
        zCModel* model = mob->GetModel();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(mob->GetScheme(), shipped.scheme);
        zVEC3 place;
        ASSERT_TRUE(mob->GetFreePosition(hero, place));
        ASSERT_EQ(mob->GetNumPositions(), int(shipped.places.size()));
        for (const char* node : shipped.places)
            EXPECT_NE(model->FindNode(node), nullptr) << node;
        EXPECT_EQ(mob->GetPosition(0)->distance, std::string(shipped.places[0]).find("DIST") != std::string::npos);
        EXPECT_LT(place.z, -30.0f) << "the place lies before the object's front";
        for (int i = 0; i < mob->GetNumPositions(); i++)
            EXPECT_NEAR(mob->GetPosition(i)->trafo.GetZAxis().z, shipped.seat ? -1.0f : 1.0f, 0.01f)
                << "place " << i << ": a character placed there faces the object (a seat: turns his back to it)";

        const std::vector<std::pair<std::string, std::string>> own = {
            { "S_S0", "S_S0" }, { "S_S1", "S_S1" }, { "T_S0_2_S1", "S_S1" }, { "T_S1_2_S0", "S_S0" } };
        for (const auto& [name, next] : own) {
            zCModelAniInst* ani = model->GetAniInst(name.c_str());
            ASSERT_NE(ani, nullptr) << name;
            EXPECT_EQ(ani->protoAni->nextAni, model->GetAniInst(next.c_str())->protoAni) << name;
        }
        const std::string s = shipped.scheme;
        const std::vector<std::pair<std::string, std::string>> npc = {
            { "T_" + s + "_STAND_2_S0", "S_" + s + "_S0" }, { "S_" + s + "_S0", "S_" + s + "_S0" },
            { "S_" + s + "_S1", "S_" + s + "_S1" },         { "T_" + s + "_S0_2_S1", "S_" + s + "_S1" },
            { "T_" + s + "_S1_2_S0", "S_" + s + "_S0" },    { "T_" + s + "_S0_2_STAND", "S_RUN" } };
        for (const auto& [name, next] : npc) {
            zCModelAniInst* ani = figure->GetAniInst(name.c_str());
            ASSERT_NE(ani, nullptr) << name;
            EXPECT_EQ(ani->protoAni->nextAni, figure->GetAniInst(next.c_str())->protoAni) << name;
        }
        for (const char* lock : { "_LOCK", "_UNLOCK", "_TRY" }) {
            EXPECT_EQ(model->GetAniInst(zTEXT("T_S0") + lock) != nullptr, shipped.locks) << lock;
            EXPECT_EQ(figure->GetAniInst(("T_" + s + "_S0" + lock).c_str()) != nullptr, shipped.locks) << lock;
        }
        EXPECT_EQ(figure->GetAniInst(("T_" + s + "_S1_2_STAND").c_str()), nullptr) << "left from 0 only";
    }
}

// The figure opens the small chest: placed on its place, the lid turns up
// over the transition and the page opens with the contents; let go, it
// steps back to 0 first (no leave from 1), the lid comes down, the page
// closes and the figure leaves.
TEST_F(oCMobContentTest, TheFigureOpensTheShippedChestAndClosesItOnLeaving)
{
    zCLogRecorder log;
    auto* chest = Shipped(new oCMobContainer, "CHESTSMALL_OC.MDS");
    chest->CreateContents("Apple:3, Nugget:50, Torch:2, LOCKPICK");
    oCMobUser* hero = Hero(zVEC3(0, 0, -300));
    ASSERT_NE(hero, nullptr);
    zCModel* lidModel = chest->GetModel();
    ASSERT_NE(lidModel, nullptr);
    lidModel->ProcessAniFrame();
    EXPECT_NEAR(NodeUp(lidModel, "BIP01 LID").y, 1.0f, 0.01f) << "shut at rest";

    RunFrames(chest, hero, 1, 0, 0, 8);                         // steps in
    ASSERT_TRUE(chest->interact);
    EXPECT_NEAR(hero->GetWorldPosition().z, -65.0f, 0.5f) << "on ZS_POS0, before the front";
    EXPECT_GT(hero->GetWorldAtVector().z, 0.99f) << "facing the chest";
    EXPECT_TRUE(chest->IsStateChangeDone(hero, 0));
    RunFrames(chest, hero, 1, 1, 0, 10);                        // up
    ASSERT_EQ(chest->state, 1);
    EXPECT_LT(NodeUp(lidModel, "BIP01 LID").y, -0.1f) << "the lid turned up past the vertical";
    ASSERT_NE(chest->containerWindow, nullptr);
    EXPECT_TRUE(chest->containerWindow->IsOpen());
    EXPECT_EQ(chest->GetNumItems(), 4);
    EXPECT_TRUE(log.Contains("U:MI:Kiste offen."));

    RunFrames(chest, hero, 0, 0, 0, 20);                        // let go
    EXPECT_EQ(chest->state, 0);
    EXPECT_FALSE(chest->interact);
    EXPECT_FALSE(chest->containerWindow->IsOpen());
    EXPECT_NEAR(NodeUp(lidModel, "BIP01 LID").y, 1.0f, 0.01f) << "shut again";
    EXPECT_TRUE(log.Contains("U:MI:Interaction off."));
    EXPECT_EQ(log.Count("Fault:"), 0);
}
