// ============================================================================
//  oFightAI_test.cpp - the fight-AI tables, the foe's situation, the
//  decision and the parade wait
// ============================================================================
#include "oFightAI.h"
#include "oNpc.h"
#include "oNpcTestKit.h"
#include "win.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zModelProto.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A fight file whose every situation holds `moves` (script text, e.g.
// "move[0] = 2;"), and FWD `fwd`.
std::string FightFile(const std::string& fwd, const std::string& others, int classSize = 11)
{
    // classSize sets the number of ints in the class; 11 is the size the loader accepts. There is
    // one instance for each situation, its name built from the situation's word, such as "instance
    // W2_FOE_FWD (C_FIGHTAI) { move[0] = 1; };".
    std::string text = "class C_FIGHTAI { var int move[" + std::to_string(classSize) + "]; };\n";
    for (int s = 0; s < NPC_FOE_NUM_SITUATIONS; s++)
        text += std::string("instance W2_FOE_") + oGetFightSituationWord(s) + " (C_FIGHTAI) { " +
                (s == NPC_FOE_FWD ? fwd : others) + " };\n";
    return text;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    // Copies the characters without a closing zero.
    return std::vector<uint8_t>(text.begin(), text.end());
}

class oFightAITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables are global and outlive a test, so they are reset here and again in TearDown.
        oResetFightAI();
        // The order of the names matters: an NPC's fightTactic is the index into it, so 0 is A.D
        // and 2 is C.D.
        root.Put("CONFIG/FIGHT.D", Bytes("const string FIGHT_AI_FILES[3] = { \"A.D\", \"B.D\", \"C.D\" };\n"));
        root.Put("A.D", Bytes(FightFile("move[0] = 1;", "move[0] = 5;")));
        root.Put("B.D", Bytes(FightFile("move[0] = 2;", "move[0] = 4;")));
        // The two move texts of C.D check where a record ends: FWD stops at the 0 in fourth place,
        // while the others use all 11 entries and have no 0 at all.
        root.Put("C.D", Bytes(FightFile("move[0] = 6; move[1] = 6; move[2] = 3; move[3] = 0; move[4] = 5;",
                                        "move[0] = 1; move[1] = 2; move[2] = 3; move[3] = 4; move[4] = 5; "
                                        "move[5] = 6; move[6] = 1; move[7] = 2; move[8] = 3; move[9] = 4; "
                                        "move[10] = 5;")));
        self.Enable(0.0f, 0.0f, 0.0f, nullptr);
        foe.Enable(100.0f, 0.0f, 0.0f, nullptr);
        manager = self.CreateNpcManager();
    }
    void TearDown() override
    {
        self.Disable();
        foe.Disable();
        oResetFightAI();
    }
    // Counts the waiting commands of one type. A finished command can stay in the queue marked as
    // deleted, so those are left out.
    int Queued(int type)
    {
        int n = 0;
        for (int i = 0; i < manager->GetNumCommands(); i++)
            if (static_cast<oCAI_NpcCommand*>(manager->GetCommand(i))->commandType == type &&
                !manager->GetCommand(i)->IsDeleted())
                n++;
        return n;
    }

    zCScratchRoot root{ "npc-fightai" };
    zCLogRecorder log;
    oCNpcTestWorld kit;
    oCNpc self, foe;
    oCAI_NpcManager* manager = nullptr;
};

TEST_F(oFightAITest, EveryFileNamedIsOneTableInItsOrder)
{
    oLoadFightAI();
    ASSERT_EQ(oGetFightAITables().size(), 3u);
    EXPECT_TRUE(log.Contains("U:AI: Reading Script-fight-ai"));
    EXPECT_TRUE(log.Contains("U:AI: Reading Script-fight-ai finished"));
    const auto& tables = oGetFightAITables();
    EXPECT_EQ(tables[2].situation[NPC_FOE_FWD].count, 3) << "the 5 after the 0 is never drawn";
    EXPECT_EQ(tables[2].situation[NPC_FOE_WAIT].count, 11);
    self.block.fightTactic = 1;
    // B.D has a single move for FWD, so a draw can have just one result.
    EXPECT_EQ(manager->PickFightMove(NPC_FOE_FWD), 2) << "the second file's move";
    self.block.fightTactic = 0;
    EXPECT_EQ(manager->PickFightMove(NPC_FOE_FWD), 1);
    oLoadFightAI();
    EXPECT_EQ(oGetFightAITables().size(), 3u) << "a second load replaces the tables";
}

TEST_F(oFightAITest, BrokenOrMissingDataLeavesRecordsEmpty)
{
    // Twelve ints make 48 bytes where 44 are expected. Both files replace those from SetUp and
    // have to be written before the load.
    root.Put("B.D", Bytes(FightFile("move[0] = 2;", "move[0] = 4;", 12)));   // a class of 48 bytes
    root.Put("C.D", Bytes("instance W2_FOE_FWD ( {"));
    oLoadFightAI();
    // Broken files keep their place as empty tables, so the tactic numbers of the others do not
    // shift.
    ASSERT_EQ(oGetFightAITables().size(), 3u);
    EXPECT_TRUE(log.Contains("W2_FOE_FWD not read"));
    EXPECT_EQ(oGetFightAITables()[1].situation[NPC_FOE_FWD].count, 0);
    EXPECT_EQ(oGetFightAITables()[2].situation[NPC_FOE_FWD].count, 0);
    // No move for an empty record nor for a tactic without a table: told once.
    self.block.fightTactic = 2;
    log.Clear();
    EXPECT_EQ(manager->PickFightMove(NPC_FOE_FWD), 0);
    self.block.fightTactic = 7;
    EXPECT_EQ(manager->PickFightMove(NPC_FOE_FWD), 0);
    // 99 is no situation, and it has to be refused before it is used as an index.
    EXPECT_EQ(manager->PickFightMove(99), 0);
    // Three picks failed since the log was cleared, with one message between them.
    EXPECT_EQ(log.Count("gives no move"), 1);
    // Without FIGHT_AI_FILES nothing is loaded and nothing more said.
    root.Put("CONFIG/FIGHT.D", Bytes("var int nothing;\n"));
    log.Clear();
    oLoadFightAI();
    // A load that finds no file list drops the earlier tables and does not keep them.
    EXPECT_TRUE(oGetFightAITables().empty());
    EXPECT_FALSE(log.Contains("finished"));
    EXPECT_EQ(manager->PickFightMove(NPC_FOE_FWD), 0);
}

TEST_F(oFightAITest, TheFoeIsClassifiedByItsAnimationsInTheirOrder)
{
    EXPECT_EQ(manager->GetEnemySituation(), NPC_FOE_WAIT) << "no focus";
    foe.CreateHumanAI();
    self.SetFocusNpc(&foe);
    oCAniCtrl_Human* c = foe.humanAI;
    zCModelAni proto;
    // Both live on the stack while the foe's slots point at them, so each slot is set back to null
    // before the test ends.
    zCModelAniInst running(&proto, nullptr), stumbling(&proto, nullptr);
    running.flags |= zCModelAniInst::zMDL_ANIINST_ACTIVE;
    stumbling.flags |= zCModelAniInst::zMDL_ANIINST_ACTIVE;
    // A human AI whose slots hold no active animation counts as waiting, just like having no
    // focus.
    EXPECT_EQ(manager->GetEnemySituation(), NPC_FOE_WAIT);
    c->Slot(oCAniCtrl_Human::ANI_T_STUMBLE) = &stumbling;
    EXPECT_EQ(manager->GetEnemySituation(), NPC_FOE_HIT_STUMBLE);
    c->Slot(oCAniCtrl_Human::CUR_WALK + oCAniCtrl_Human::STEM_FWDL) = &running;
    EXPECT_EQ(manager->GetEnemySituation(), NPC_FOE_FWD) << "running comes first";
    // Running would win over the parade as well, so both slots are emptied before CUR_DEFEND is
    // tried.
    c->Slot(oCAniCtrl_Human::CUR_WALK + oCAniCtrl_Human::STEM_FWDL) = nullptr;
    c->Slot(oCAniCtrl_Human::ANI_T_STUMBLE) = nullptr;
    c->Slot(oCAniCtrl_Human::CUR_DEFEND) = &running;
    EXPECT_EQ(manager->GetEnemySituation(), NPC_FOE_PA);
    c->Slot(oCAniCtrl_Human::CUR_DEFEND) = nullptr;
    self.SetFocusNpc(nullptr);
}

// There is no focus, so the situation is WAIT and A.D gives 5 on each draw. Decisions one and two
// count to 1 and 2 and raise the weapon. The third draws again until the count is 10 and then
// raises it; the fourth makes it 11 and raises it without more draws.
TEST_F(oFightAITest, TheWeaponIsRaisedTwiceThenRedrawnUpToTheTenth)
{
    oLoadFightAI();
    self.block.fightTactic = 0;                                 // every situation but FWD: 5
    // Two decisions raise the weapon; the third redraws up to the tenth 5,
    // which is carried out, and so is the next decision's.
    const int raised[] = { 1, 2, 3, 4 };
    const int counter[] = { 1, 2, 10, 11 };
    for (int i = 0; i < 4; i++) {
        manager->DoFightAI();
        EXPECT_EQ(Queued(AIT_WEAPONUP), raised[i]) << i;
        EXPECT_EQ(oFightWeaponUpCount, counter[i]) << i;
    }
    // B.D answers WAIT with a 4, which queues a wait command and sets the count back to 0.
    self.block.fightTactic = 1;                                 // a 4 resets the count
    manager->DoFightAI();
    EXPECT_EQ(Queued(AIT_WAIT), 1);
    EXPECT_EQ(oFightWeaponUpCount, 0);
}

TEST_F(oFightAITest, NoDecisionInDeepWater)
{
    oLoadFightAI();
    self.CreateHumanAI();
    // At water level 2 the decision ends before a move is drawn, although the tables are loaded
    // and would give one.
    self.humanAI->waterLevel = 2;
    manager->DoFightAI();
    EXPECT_EQ(manager->GetNumCommands(), 0);
}

// The clock is set by hand to 250 a frame, so a wait of 1000 takes 1000 / 250 = 4 calls of
// ProcessCommands.
TEST_F(oFightAITest, TheParadeWaitEndsAfterItsTime)
{
    zframeClock.frameTimeFloat = 250.0f;
    manager->QueueCheckAndStartParade(1000.0f);
    manager->ProcessCommands();
    // A command that is done may be gone from the queue or still there marked as deleted; either
    // will do.
    EXPECT_TRUE(manager->IsEmpty() || manager->GetCommand(0)->IsDeleted()) << "no focus: done at once";
    self.SetFocusNpc(&foe);
    manager->QueueCheckAndStartParade(1000.0f);
    int frames = 0;
    // The limit of 10 keeps a wait that does not end from hanging the test.
    while (Queued(AIT_CHECKANDSTARTPARADE) && frames < 10) {
        manager->ProcessCommands();
        frames++;
    }
    EXPECT_EQ(frames, 4);
    self.SetFocusNpc(nullptr);
}

} // namespace
