// ============================================================================
//  oGameModelServices_test.cpp - the model visual behind the session: console
//  commands on the player's model, the model tree key, the ani debug infos
// ============================================================================
#include "oGameSessionTest.h"

#include "oGameConsole.h"
#include "oGameKeys.h"
#include "oGameServices.h"

#include "zModelTestKit.h"

#include <string>
#include <vector>

namespace {

// Sends console commands, the model tree key and the ani debug display to a player whose model is
// built by hand. SetUp starts a session, installs the model services and makes an NPC with that
// model the player; the tests then pass lines through Eval or call the session, and read the
// model, the log or the printed texts. The service tables, print calls and lookup hook are global
// and have to be reset after use. The printed texts are collected at file scope because the print
// call is a lambda without captures.
std::vector<std::string> s_texts;

class oCModelServicesTest : public oGameSessionTest {
protected:
    zCModelProtoBuilder b;
    oCNpc*          player = nullptr;
    zCModel*        model = nullptr;

    void SetUp() override
    {
        oGameSessionTest::SetUp();
        Engine();
        NewGame();
        ToggleConsole();
        oInstallModelServices();
        b.proto->meshTreeRoot.AddChild(b.proto->nodeList[0]);
        b.Add({ .name = "S_RUN" });
        b.Add({ .name = "S_IDLE", .layer = 2 });
        model = b.MakeModel();
        player = new oCNpc;
        player->SetVisual(model);                               // the player's to release
        player->SetAsPlayer();
        s_texts.clear();
        // Starting the session logs lines of its own; the tests look only at what follows.
        log->Clear();
    }
    void TearDown() override
    {
        delete player;
        // SetUp made the deleted NPC the player, so the static is set anew from the session, or to
        // null without one, before the base class deletes the session.
        oCNpc::player = session ? session->GetPlayer() : nullptr;
        oconsoleCalls = oTConsoleCalls();
        ogameKeyCalls = oTGameKeyCalls();
        zCModel::s_printCalls = zCModel::zTPrintCalls();
        zCModel::s_drawSkeleton = 0;
        oGameSessionTest::TearDown();
    }
    zTEXT Eval(const zTEXT& line)
    {
        zTEXT reply;
        // The engine gets the line first, and only a line it does not take goes on to the game's
        // console function. The reply comes from whichever handled it.
        if (!EvalEngineCommand(line, reply))
            ConsoleEvalFunc(line, reply);
        return reply;
    }
};

TEST_F(oCModelServicesTest, ConsoleStartsAnisAndAddsRandomAnisOnThePlayersModel)
{
    // The ani name may be typed in lower case; the reply gives it in capitals.
    EXPECT_EQ(Eval("play ani s_idle"), "Ani S_IDLE started.");
    EXPECT_EQ(model->IsAniActiveByName("S_IDLE"), 1);
    EXPECT_EQ(Eval("play ani S_NONE"), "Ani S_NONE not found.");

    EXPECT_EQ(Eval("apply randomani S_IDLE S_RUN"), "Randomani applied.");
    // The first name is the ani that gets the list, the second the ani put into it. The frequency
    // stands at 1.0 until "apply anifreq" changes it.
    zCModelAniInst* idle = model->GetAniInst("S_IDLE");
    ASSERT_EQ(idle->randAniList.GetNumInArray(), 1);
    EXPECT_EQ(idle->randAniList[0].aniInst, model->GetAniInst("S_RUN"));
    EXPECT_EQ(idle->randAniFreq, 1.0f);
    EXPECT_EQ(Eval("apply anifreq S_IDLE 3.5"), "Random-Ani-Freq 3.5");
    EXPECT_EQ(idle->randAniFreq, 3.5f);

    Eval("ZTOGGLE MODELSKELETON");
    EXPECT_EQ(zCModel::s_drawSkeleton, 1);
    Eval("ZTOGGLE MODELSKELETON");
    EXPECT_EQ(zCModel::s_drawSkeleton, 0);
}

TEST_F(oCModelServicesTest, ConsoleAppliesAnOverlayToThePlayersModel)
{
    zCModelProtoBuilder overlay{ { -1, 0, 0 }, "OVL_WALK" };
    // The overlay has S_RUN only, so S_RUN moves to the overlay's ani while S_IDLE stays with the
    // base model's.
    overlay.Add({ .name = "S_RUN" });
    EXPECT_EQ(Eval("apply overlaymds OVL_WALK.MDS"), "OVL_WALK.MDS applied.");
    ASSERT_EQ(model->modelProtoList.GetNumInArray(), 2);
    EXPECT_EQ(model->modelProtoList[1], overlay.proto);
    EXPECT_EQ(model->GetAniInst("S_RUN")->protoAni, overlay.proto->SearchAni("S_RUN"));
    EXPECT_EQ(model->GetAniInst("S_IDLE")->protoAni, b.proto->SearchAni("S_IDLE"));
}

TEST_F(oCModelServicesTest, AnOverlayRebuildsTheHumanAIsAnimationTable)
{
    zCModelProtoBuilder overlay{ { -1, 0, 0 }, "OVL_RUN" };
    overlay.Add({ .name = "S_RUN" });
    static int lookups;
    lookups = 0;
    // The hook takes no captures, so the counter is static; it is therefore set to 0 by hand
    // before each use.
    oCAniCtrl_Human::lookupHook = [](int, int, const zTEXT&, zCModelAniInst*) { lookups++; };
    EXPECT_EQ(Eval("apply overlaymds OVL_RUN.MDS"), "OVL_RUN.MDS applied.");
    EXPECT_EQ(lookups, 0) << "no human AI: nothing to rebuild";

    auto* ai = new oCAIHuman;
    player->humanAI = ai;                                       // the player deletes it
    ai->Init(player);
    // Counted from here on, so that lookups made by Init do not pass for the rebuild.
    lookups = 0;
    EXPECT_EQ(Eval("apply overlaymds OVL_RUN.MDS"), "OVL_RUN.MDS applied.");
    EXPECT_GT(lookups, 1000) << "the whole table looked up again";
    ASSERT_NE(ai->GetAni(oCAniCtrl_Human::ANI_RUN), nullptr);
    EXPECT_EQ(ai->GetAni(oCAniCtrl_Human::ANI_RUN)->protoAni, overlay.proto->SearchAni("S_RUN"));
    // The hook is static too and would go on counting in later tests.
    oCAniCtrl_Human::lookupHook = nullptr;
}

TEST_F(oCModelServicesTest, ModelTreeKeyAndAniInfosReachThePlayersModel)
{
    oCallService(ogameKeyCalls.PrintModelTree, player);
    EXPECT_TRUE(log->Contains("- BIP01 (root)."));
    log->Clear();
    session->testMode = 1;
    EXPECT_EQ(session->HandleEvent('E'), 1);                    // the debug key reaches the same tree
    EXPECT_TRUE(log->Contains("- BIP01 (root)."));

    zCModel::s_printCalls.PrintText = [](zCView*, int, int, const zTEXT& text) { s_texts.push_back(text); };
    model->StartAni("S_RUN", 0);
    session->showAniInfo = 1;
    session->ShowDebugInfos();
    // The header, one ani line of nine columns, then the ani history.
    ASSERT_EQ(s_texts.size(), 7u + 9u + 1u);
    EXPECT_EQ(s_texts[6], "(#anis: 2)");
    EXPECT_EQ(s_texts[7], "S_RUN");
    EXPECT_EQ(s_texts.back(), "S_RUN");
}

} // namespace
