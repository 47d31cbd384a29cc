// ============================================================================
//  oAniCtrl_Human_Weapons_test.cpp - drawing, switching and putting away
// ============================================================================
#include "oAniCtrl_HumanTest.h"

namespace {

using H = oCAniCtrl_Human;

// The kit covers weaponless movement plus the draw, stand and put-away chains of fists and
// one-handed weapons. It holds no bow names, which the missing-animation case at the end relies
// on.
const std::vector<std::string> kKit = {
    "S_RUN", "S_WALK", "S_SNEAK", "T_RUN_2_FIST", "S_FIST", "T_FIST_2_FISTRUN", "S_FISTRUN", "T_FISTRUN_2_FIST",
    "T_FIST_2_RUN", "T_RUN_2_1H", "S_1H", "T_1H_2_1HRUN", "S_1HRUN", "S_1HSNEAK", "T_FIST_2_1H", "T_1H_2_FIST" };

class oCAniCtrlWeaponTest : public oCAniCtrlTest {
protected:
    oCAniCtrlWeaponTest()
    {
        // Bits are indexed by weapon mode, so modes 1 and 3 give 2 | 8 = 10.
        npc->usableModes = (1 << 1) | (1 << 3);
        Bind(kKit);
        Start(H::CUR_WALK + H::STEM_S);
    }
    // Makes a table animation active directly, so a test decides when a stand counts as reached
    // instead of advancing the model through the transition.
    void Start(int row, int mode = 0) { model->StartAniInst(ctrl->GetAni(row, mode), 0); }
    std::string Newest() const { return oNewestAniName(model); }
};

TEST_F(oCAniCtrlWeaponTest, FistsAreDrawnInTwoStepsAndPutAwayInTwo)
{
    // Mode 0 names no weapon, and the draw settles on fists. weaponMode goes from 1 (put away)
    // through 2 (in transition) to 3 (drawn), and putting away runs the same way back.
    EXPECT_EQ(ctrl->StartDrawWeapon(0), 0);
    EXPECT_EQ(Newest(), "T_RUN_2_FIST");
    EXPECT_EQ(ctrl->weaponMode, 2);
    EXPECT_EQ(ctrl->wmodeSelect, 1);
    EXPECT_EQ(ctrl->FinishDrawWeapon(), 0);                 // the weapon stand is not reached yet
    EXPECT_EQ(ctrl->weaponMode, 2);
    Start(H::ANI_S_WEAPON, 1);
    EXPECT_EQ(ctrl->StartDrawWeapon(0), 1);
    ctrl->FinishDrawWeapon();
    EXPECT_EQ(ctrl->weaponMode, 3);
    EXPECT_EQ(Newest(), "T_FIST_2_FISTRUN");
    EXPECT_EQ(oAniName(model->GetAniInst("T_FIST_2_FISTRUN")->nextAni), "S_FISTRUN");
    EXPECT_EQ(npc->fightMode, 1);                           // fists set the mode themselves
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK + H::STEM_S)), "S_FISTRUN");

    // The finished draw has refilled the current slots, so this starts S_FISTRUN and the removal
    // leaves from the fist run.
    Start(H::CUR_WALK + H::STEM_S);
    ctrl->StartRemoveWeapon();
    EXPECT_EQ(Newest(), "T_FISTRUN_2_FIST");
    EXPECT_EQ(ctrl->weaponMode, 2);
    Start(H::ANI_S_WEAPON, 1);
    ctrl->FinishRemoveWeapon();
    EXPECT_EQ(ctrl->weaponMode, 1);
    EXPECT_EQ(Newest(), "T_FIST_2_RUN");
    EXPECT_EQ(npc->fightMode, 0);
    EXPECT_EQ(ctrl->wmodeSelect, 0);
}

TEST_F(oCAniCtrlWeaponTest, ASneakingDrawEndsInTheSneakStandAndAMissingDrawIsReported)
{
    // Sneaking must survive the draw: the second step still plays the run transition, but its
    // follow-up is redirected to the sneak stand.
    ctrl->SetWalkMode(2);
    Start(H::CUR_WALK + H::STEM_S);
    ctrl->StartDrawWeapon(3);
    EXPECT_EQ(Newest(), "T_RUN_2_1H");
    Start(H::ANI_S_WEAPON, 3);
    ctrl->FinishDrawWeapon();
    EXPECT_EQ(oAniName(model->GetAniInst("T_1H_2_1HRUN")->nextAni), "S_1HSNEAK");
    EXPECT_EQ(npc->fightMode, 0);                           // a real weapon's mode is the NPC code's

    // Switching from the weapon stand.
    Start(H::ANI_S_WEAPON, 3);
    EXPECT_EQ(ctrl->SwitchWeapon(1), 1);
    EXPECT_EQ(Newest(), "T_1H_2_FIST");
    EXPECT_EQ(ctrl->wmodeLast, 3);
    EXPECT_EQ(ctrl->wmodeSelect, 1);

    npc->usableModes = 1 << 6;                              // a bow, without its animations
    // Cleared first, so the final check shows that the failed draw did not record mode 6 as
    // selected.
    ctrl->wmodeSelect = 0;
    Start(H::CUR_WALK + H::STEM_S);
    ctrl->StartDrawWeapon(6);
    EXPECT_TRUE(log.Contains("U:DRAWWEAPON:Ani not found."));
    EXPECT_EQ(ctrl->wmodeSelect, 0);
}

} // namespace
