// ============================================================================
//  oAniCtrl_Human_test.cpp - the handle table, binding, walk modes, stands
//  and fight slots of the human animation controller
// ============================================================================
#include "oAniCtrl_HumanTest.h"

#include "zModelProto.h"

#include <climits>

namespace {

using H = oCAniCtrl_Human;

// The run, walk and sneak stands and a few cycle names of weapon mode 0.
const std::vector<std::string> kWeaponless = {
    "S_RUN", "T_RUN_2_RUNL", "S_RUNL", "T_RUNTURNL", "S_WALK", "T_WALK_2_WALKL", "S_WALKBR", "S_SNEAK",
    "T_SNEAK_2_IAIM", "T_JUMPB", "T_RUNL_2_JUMP", "T_RUN_2_IAIM", "T_IAIM_2_RUN", "T_WALK_2_IAIM",
    "T_STUMBLE", "T_JUMP_2_STAND", "S_SWIM", "S_DIVEF", "S_PAIM", "S_LOOK", "D3", "S_DEAD", "S_" };

bool Has(const std::vector<int>& list, int value) { return std::find(list.begin(), list.end(), value) != list.end(); }

using oCAniCtrlTableTest = oCAniCtrlTest;
using oCAniCtrlWalkTest = oCAniCtrlTest;
using oCAniCtrlFightTest = oCAniCtrlTest;

// ----------------------------------------------------------------------------
//  Table layout and construction
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlTableTest, RowsAreAddressedByRowAndModeAndEveryPlaceIsDistinct)
{
    // A row that depends on the weapon mode takes ten handles and any other row one. With 344
    // rows, 97 of them mode rows, that is 970 + 247 = 1217, and 345 is the first row past the end.
    EXPECT_EQ(H::GetNumHandles(), 1217);
    // Writing a distinct value into every place reads back from that place only.
    std::vector<zCModelAniInst*> fakes;
    // The fake handles are the addresses 16, 32, 48 and so on: none is null and no two are equal,
    // so two places that shared storage would show up in the second pass. They point at no object
    // and may be compared but not followed.
    int n = 0;
    for (int row = 1; row <= H::NUM_ROWS; row++)
        for (int w = 0; w < (H::IsModeRow(row) ? 10 : 1); w++)
            ctrl->Slot(row, w) = reinterpret_cast<zCModelAniInst*>(uintptr_t(++n) * 16);
    EXPECT_EQ(n, 1217);
    n = 0;
    for (int row = 1; row <= H::NUM_ROWS; row++)
        for (int w = 0; w < (H::IsModeRow(row) ? 10 : 1); w++)
            ASSERT_EQ(ctrl->GetAni(row, w), reinterpret_cast<zCModelAniInst*>(uintptr_t(++n) * 16)) << row << " " << w;
    // Outside the table: null reads, writes that nobody sees.
    EXPECT_EQ(ctrl->GetAni(0), nullptr);
    EXPECT_EQ(ctrl->GetAni(345), nullptr);
    EXPECT_EQ(ctrl->GetAni(H::ANI_S_DEAD, 1), nullptr);
    EXPECT_EQ(ctrl->GetAni(H::ANI_RUN, 10), nullptr);
    // ANI_S_DEAD does not depend on the mode, so mode 3 lies outside the table. The write has to
    // land away from the real slot, which must still hold its fake handle afterwards.
    ctrl->Slot(H::ANI_S_DEAD, 3) = nullptr;
    EXPECT_NE(ctrl->GetAni(H::ANI_S_DEAD), nullptr);
    // The fakes are taken out again before the test ends, since code that follows a handle during
    // cleanup would read through an invalid address.
    for (int row = 1; row <= H::NUM_ROWS; row++)
        for (int w = 0; w < (H::IsModeRow(row) ? 10 : 1); w++)
            ctrl->Slot(row, w) = nullptr;
}

TEST_F(oCAniCtrlTableTest, ConstructionLeavesEverythingZeroButTheWeaponStateAndCollision)
{
    // Weapon state 1 means that nothing is drawn. It is the state a finished put-away returns to,
    // so zero would not be a valid start.
    EXPECT_EQ(ctrl->weaponMode, 1);
    EXPECT_EQ(ctrl->stateBits, zAIPL_COLLISION_ALLOWED);
    EXPECT_EQ(ctrl->configBits, 0);
    EXPECT_EQ(ctrl->bankEnabled, 0);
    EXPECT_EQ(ctrl->bankRate, 0.0f);
    EXPECT_EQ(ctrl->bankMaxDegrees, 0.0f);
    EXPECT_EQ(ctrl->frameCounter, 0);
    EXPECT_EQ(ctrl->diveTime, 0.0f);
    EXPECT_EQ(ctrl->swimTimeLimit, 0.0f);
    EXPECT_EQ(ctrl->npc, nullptr);
    EXPECT_EQ(ctrl->aniTable, nullptr);                         // made on the first write
    // Reads have to work while the table pointer is still null. The loop also asks for modes 1 to
    // 9 of rows that have a single slot, which must give null as well.
    for (int row = 1; row <= H::NUM_ROWS; row++)
        for (int mode = 0; mode < H::NUM_WEAPONMODES; mode++)
            ASSERT_EQ(ctrl->GetAni(row, mode), nullptr);
    // Slot returns a reference, so it needs real storage even when the value stored is null. This
    // call therefore creates the table, and the loop after it checks that the new memory starts
    // out cleared.
    ctrl->Slot(H::ANI_S_DEAD) = nullptr;
    ASSERT_NE(ctrl->aniTable, nullptr);
    for (int i = 0; i < H::GetNumHandles(); i++)
        ASSERT_EQ(ctrl->aniTable[i], nullptr);
    // These values belong to the class and are shared by all controllers, so a change would leak
    // into later tests. Each is first moved away from its default so that the reset has something
    // to undo.
    H::alwaysWalk = 1;
    H::walkKeyLatch = 0;
    H::turningEnabled = 0;
    H::gilValuesIndex = 5;
    H::ResetStatics();
    EXPECT_EQ(H::alwaysWalk, 0);
    EXPECT_EQ(H::walkKeyLatch, 1);
    EXPECT_EQ(H::turningEnabled, 1);
    EXPECT_EQ(H::gilValuesIndex, -1);
    ASSERT_NE(ctrl->GetClassDef(), nullptr);
    EXPECT_EQ(ctrl->GetClassDef()->className, "oCAniCtrl_Human");
    EXPECT_EQ(ctrl->GetClassDef()->baseClassName, "zCAIPlayer");
}

TEST_F(oCAniCtrlTableTest, WalkPrefixesFightWordsAndTalents)
{
    // Movement names and fight names use different words for the same mode. Modes 2 and 3 both
    // move as "1H", but fight as "DAG" and "1HS"; the remaining modes use one word for both.
    const char* walk[] = { "", "FIST", "1H", "1H", "2HS", "2HA", "BOW", "CBOW", "MAG", "PSI" };
    const char* fight[] = { "", "FIST", "DAG", "1HS", "2HS", "2HA", "BOW", "CBOW", "MAG", "PSI" };
    // Each weapon with talents owns three neighbouring bits, and the talent bit is the lowest of
    // them: for mode 3 the mask 0x38 is 0x8 | 0x10 | 0x20 and the bit is 0x8. Modes without
    // talents have mask 0 and bit -1, so -1 must not be used as a mask.
    const int mask[] = { 0, 0, 0x7, 0x38, 0xE00, 0x7000, 0x38000, 0x1C0000, 0, 0 };
    const int bit[] = { -1, -1, 0x1, 0x8, 0x200, 0x1000, 0x8000, 0x40000, -1, -1 };
    for (int w = 0; w < 10; w++) {
        EXPECT_STREQ(H::GetWalkPrefix(w), walk[w]);
        EXPECT_STREQ(H::GetFightWord(w), fight[w]);
        EXPECT_EQ(H::GetTalentMask(w), mask[w]);
        EXPECT_EQ(H::GetTalentBit(w), bit[w]);
    }
    // A mode outside the table yields an empty word instead of a null pointer, so the result can
    // still be used as a string.
    EXPECT_STREQ(H::GetWalkPrefix(10), "");
    EXPECT_STREQ(H::GetFightWord(-1), "");
}

// ----------------------------------------------------------------------------
//  Building
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlTableTest, OnlyWeaponlessAnimationsFillModeZeroAndAMissingNameNullsItsSlotOnly)
{
    Bind(kWeaponless);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_RUN + H::STEM_S, 0)), "S_RUN");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_RUN + H::STEM_START_FWD, 0)), "T_RUN_2_RUNL");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_RUN + H::STEM_FWDL, 0)), "S_RUNL");
    // The gap sits between two rows that were found. A missing name must leave null in its own
    // place without shifting the rows behind it.
    EXPECT_EQ(ctrl->GetAni(H::ANI_RUN + H::STEM_STOP_FWDL, 0), nullptr);          // T_RUNL_2_RUN is missing
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_RUN + H::STEM_TURNL, 0)), "T_RUNTURNL");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_WALK + H::STEM_BACKR, 0)), "S_WALKBR");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_SNEAK + H::STEM_S, 0)), "S_SNEAK");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_SNEAK_2_IAIM, 0)), "T_SNEAK_2_IAIM");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_JUMPB, 0)), "T_JUMPB");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_RUNL_2_JUMP, 0)), "T_RUNL_2_JUMP");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_STUMBLE)), "T_STUMBLE");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_SWIM)), "S_SWIM");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_DIVEF)), "S_DIVEF");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_OBJECT_FIRST)), "S_PAIM");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_LOOK)), "S_LOOK");
    // The rows count from 0 and the names from 1, so offset 2 holds D3.
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_D + 2)), "D3");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_DEAD)), "S_DEAD");
    // The weapon stand is "S_" followed by the walk prefix. Mode 0 has an empty prefix, which
    // leaves the bare "S_".
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_WEAPON, 0)), "S_");
    // Every other weapon mode stays empty.
    for (int row = 1; row <= H::NUM_ROWS; row++)
        for (int w = 1; w < (H::IsModeRow(row) ? 10 : 1); w++) {
            // The bound names carry no weapon prefix, so a filled slot here would mean that a
            // weaponless animation had been used as a substitute in another mode.
            ASSERT_EQ(ctrl->GetAni(row, w), nullptr) << row << " " << w;
        }
    // The drawing rows lie in groups of four per weapon mode, beginning with mode 1: offset 0 is
    // the draw from the run and offset 1 the weapon stand. Mode 3 therefore begins at 4 * (3 - 1)
    // = 8.
    EXPECT_EQ(ctrl->GetAni(H::ANI_DRAW + 1), nullptr);                        // S_FIST
}

TEST_F(oCAniCtrlTableTest, DaggerAndOneHandedShareMovementButNotFightAnimations)
{
    Bind({ "S_1HRUN", "T_1HWALK_2_1HRUN", "S_DAGAIM", "S_1HSAIM", "T_1HWALKL_2_DAGAIM", "T_DAGATTACKL",
           "T_1HSATTACKL", "T_RUN_2_1H", "T_1HRUN_2_1H", "S_1H" });
    for (int row : { H::ANI_RUN + H::STEM_S, int(H::ANI_T_WALK_2_RUN) }) {
        // The null check has to come first, because two missing animations would also compare
        // equal in the next line.
        EXPECT_NE(ctrl->GetAni(row, 2), nullptr) << row;
        EXPECT_EQ(ctrl->GetAni(row, 2), ctrl->GetAni(row, 3)) << row;
    }
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_AIM, 2)), "S_DAGAIM");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_AIM, 3)), "S_1HSAIM");
    // A transition between movement and fighting mixes both words: the walk prefix in front and
    // the fight word behind. Mode 3 would need T_1HWALKL_2_1HSAIM, which was not bound, so its
    // slot is null and does not borrow the dagger's.
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_WALKL_2_AIM, 2)), "T_1HWALKL_2_DAGAIM");
    EXPECT_EQ(ctrl->GetAni(H::ANI_T_WALKL_2_AIM, 3), nullptr);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_ATTACKL, 2)), "T_DAGATTACKL");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_ATTACKL, 3)), "T_1HSATTACKL");
    // The drawing rows of modes 2 and 3 both name the "1H" animations.
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_DRAW + 4)), "T_RUN_2_1H");
    // The two modes keep separate rows, but both rows compose the same name and so end up with the
    // same animation instance.
    EXPECT_EQ(ctrl->GetAni(H::ANI_DRAW + 4), ctrl->GetAni(H::ANI_DRAW + 8));
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_DRAW + 5)), "S_1H");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_DRAW_RUN + 2)), "T_1HRUN_2_1H");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_WEAPON, 3)), "S_1H");
}

TEST_F(oCAniCtrlTableTest, GuildNineteenSneaksWeaponlessInEveryModeUntilTheNextBuild)
{
    const std::vector<std::string> names = { "S_RUN", "S_SNEAK", "S_1HSNEAK", "T_SNEAK_2_IAIM", "T_IAIM_2_1HSNEAK" };
    // The guild has to be set before binding, because it is read while the table is built.
    npc->guild = 19;
    Bind(names);
    // For guild 19 the sneak rows of all ten modes take the weaponless names. Mode 3 shows that
    // this is a choice and not a fallback, since S_1HSNEAK is in the model too.
    for (int w = 0; w < 10; w++) {
        EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_SNEAK + H::STEM_S, w)), "S_SNEAK") << w;
        EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_SNEAK_2_IAIM, w)), "T_SNEAK_2_IAIM") << w;
    }
    // Changing the guild does not touch the finished table. The slot keeps S_SNEAK until
    // BuildAniTable composes the names again, and then mode 3 gets S_1HSNEAK while mode 1 loses
    // its entry.
    npc->guild = 1;
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_SNEAK + H::STEM_S, 3)), "S_SNEAK");
    ctrl->BuildAniTable();
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_SNEAK + H::STEM_S, 0)), "S_SNEAK");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_SNEAK + H::STEM_S, 3)), "S_1HSNEAK");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_IAIM_2_SNEAK, 2)), "T_IAIM_2_1HSNEAK");
    EXPECT_EQ(ctrl->GetAni(H::ANI_SNEAK + H::STEM_S, 1), nullptr);            // no S_FISTSNEAK
}

TEST_F(oCAniCtrlTableTest, MeleeRowsOfModesWithoutMeleeAndAimRowsOfModeZeroStayEmpty)
{
    // Names that modes 0 and 6 to 9 would compose if they had melee rows.
    Bind({ "S_RUN", "T_ATTACKL", "S_AIM", "T_WALK_2_AIM", "S_DEFEND", "T_BOWATTACKL", "S_BOWDEFEND",
           "T_MAGPARADEL", "S_PSIAT1END", "T_CBOWAT2", "S_BOWAIM", "S_MAGAIM" });
    // Mode 0 has an empty fight word, so composing its melee names would find T_ATTACKL, S_AIM and
    // S_DEFEND in this model. The rows have to be skipped for that mode, not just looked up.
    for (int row = H::ANI_FIGHT_FIRST; row <= H::ANI_FIGHT_LAST; row++)
        EXPECT_EQ(ctrl->GetAni(row, 0), nullptr) << row;
    for (int w = 6; w <= 9; w++)
        for (int row = H::ANI_T_ATTACKL; row <= H::ANI_FIGHT_LAST; row++)
            if (!(w <= 7 && (row == H::ANI_T_ATBACK || row == H::ANI_T_AT || row == H::ANI_S_ATEND))) {
                // The bow modes 6 and 7 reuse three melee rows for the reload, the shot and the
                // shooting loop, so those three are left out of the check. In modes 8 and 9 the
                // whole range must be empty.
                EXPECT_EQ(ctrl->GetAni(row, w), nullptr) << row << " " << w;
            }
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_AIM, 6)), "S_BOWAIM");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_AIM, 8)), "S_MAGAIM");
}

TEST_F(oCAniCtrlTableTest, TalentsPickTheInfixedAttackAndParadeButNeverTheDefend)
{
    const std::vector<std::string> names = {
        "S_RUN", "T_1HSPARADEL", "T_1HSTPARADEL", "S_1HSDEFEND", "S_1HSTDEFEND", "T_1HSAT1", "T_1HSTAT1",
        "T_DAGAT1", "T_DAGTAT1" };
    // The value 0x10 lies inside the one-handed mask 0x38 but not in the dagger mask 0x7. Mode 3
    // therefore gets the names with the extra "T" while mode 2 keeps the plain ones.
    npc->fightTalents = 0x10;                                   // the second level of one-handed
    Bind(names);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_PARADE, 3)), "T_1HSTPARADEL");
    // S_1HSTDEFEND is bound as well, so this shows that the defend row ignores the talent and does
    // not merely fall back.
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_DEFEND, 3)), "S_1HSDEFEND");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_AT, 3)), "T_1HSTAT1");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_AT, 2)), "T_DAGAT1");             // no dagger talent
    // The test character records the masks it is asked about. Both must appear, because each mode
    // has to be judged by its own talents.
    EXPECT_TRUE(Has(npc->talentAsks, 0x38));
    EXPECT_TRUE(Has(npc->talentAsks, 0x7));
    // Talents learnt later count from the next build of that mode.
    npc->fightTalents = 0x1;
    // Only the fight rows of mode 2 are composed again. With talent 0x1 the dagger attack changes
    // from T_DAGAT1 to T_DAGTAT1, and the bit of the mode built last stays in fightTalentBit.
    ctrl->BuildFightAniTable(2);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_AT, 2)), "T_DAGTAT1");
    EXPECT_EQ(ctrl->fightTalentBit, 0x1);
}

TEST_F(oCAniCtrlTableTest, ReloadByTheBowLevelsForBothBows)
{
    const std::vector<std::string> names = {
        "S_RUN", "T_CBOWRELOAD", "T_CBOWRELOAD2", "T_CBOWTRELOAD", "T_CBOWTRELOAD1", "T_BOWTRELOAD2",
        "T_BOWRELOAD", "T_CBOWTAIM_2_CBOWTSHOOT", "S_CBOWTSHOOT", "T_BOWAIM_2_BOWSHOOT", "S_BOWSHOOT" };
    // The "T" in a reload name comes from the weapon's own talents, but the number at its end
    // comes from the bow's level for both weapons. With 0x10000 the bow has level 2, so the
    // crossbow gets T_CBOWRELOAD2 without a "T"; with 0x40000 it gets T_CBOWTRELOAD without a
    // number.
    struct Case {
        int talents;
        const char* bow;
        const char* crossbow;
    } cases[] = {
        { 0, "T_BOWRELOAD", "T_CBOWRELOAD" },
        { 0x40000, "T_BOWRELOAD", "T_CBOWTRELOAD" },            // crossbow talents only
        { 0x10000, "T_BOWTRELOAD2", "T_CBOWRELOAD2" },          // the bow's second level only
        { 0x40000 | 0x8000, "", "T_CBOWTRELOAD1" },             // T_BOWTRELOAD1 is missing
    };
    UseModel(names);
    for (const Case& c : cases) {
        npc->fightTalents = c.talents;
        // Binding again rebuilds the table, which is what lets the changed talents reach the
        // reload rows.
        ctrl->SetVob(npc);
        EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_ATBACK, 6)), c.bow) << c.talents;
        EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_ATBACK, 7)), c.crossbow) << c.talents;
    }
    // The last case still applies here. Its talents include 0x40000, so both halves of the
    // crossbow's shot name carry the "T".
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_AT, 7)), "T_CBOWTAIM_2_CBOWTSHOOT");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_ATEND, 7)), "S_CBOWTSHOOT");
    // Without talents the bow's shot and loop fall back to the plain names, and rebuilding mode 6
    // alone is enough for that.
    npc->fightTalents = 0;
    ctrl->BuildFightAniTable(6);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_AT, 6)), "T_BOWAIM_2_BOWSHOOT");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_ATEND, 6)), "S_BOWSHOOT");
}

TEST_F(oCAniCtrlTableTest, FightTableOutsideOneToNineChangesNothing)
{
    Bind({ "S_RUN", "S_FISTAIM" });
    for (int w : { 1, 2, 3, 4, 5, 6, 7, 8, 9 }) {
        ctrl->BuildFightAniTable(w);
        // The bit follows the mode that was built last, including -1 for fists, magic and mode 9,
        // which have no talents.
        EXPECT_EQ(ctrl->fightTalentBit, H::GetTalentBit(w)) << w;
    }
    // Mode 5 leaves the known bit 0x1000 behind. A rejected mode must keep it and must return
    // before the character is asked for talents, which is why the number of questions is noted as
    // well.
    ctrl->BuildFightAniTable(5);
    const int asks = int(npc->talentAsks.size());
    for (int w : { 0, 10, -1 }) {
        ctrl->BuildFightAniTable(w);
        EXPECT_EQ(ctrl->fightTalentBit, 0x1000) << w;
    }
    EXPECT_EQ(int(npc->talentAsks.size()), asks);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_S_AIM, 1)), "S_FISTAIM");
}

TEST_F(oCAniCtrlTableTest, ARebuildNullsVanishedRowsClearsTheAimSlotsAndKeepsOtherFightSlots)
{
    Bind({ "S_RUN", "S_1HSAIM", "T_1HSATTACKL", "S_1HSDEFEND" });
    // Copies the one-handed column into the current fight slots, so that the rebuild below has
    // filled slots to clear or to keep.
    ctrl->SelectFightAnis(3);
    ASSERT_NE(ctrl->GetAni(H::CUR_AIM), nullptr);
    ASSERT_NE(ctrl->GetAni(H::CUR_ATTACKL), nullptr);
    // This instance belongs to the model that UseModel replaces next. From then on it serves as an
    // address to compare with and must not be followed.
    zCModelAniInst* attack = ctrl->GetAni(H::CUR_ATTACKL);
    UseModel({ "S_RUN" });
    // The model is assigned directly instead of binding again, so what changes below comes from
    // BuildAniTable alone.
    ctrl->model = model;
    ctrl->BuildAniTable();
    EXPECT_EQ(ctrl->GetAni(H::ANI_S_AIM, 3), nullptr);
    EXPECT_EQ(ctrl->GetAni(H::CUR_AIM), nullptr);
    EXPECT_EQ(ctrl->GetAni(H::CUR_DEFEND), nullptr);
    EXPECT_EQ(ctrl->GetAni(H::CUR_ATTACKL), attack);                           // until SelectFightAnis runs
}

// ----------------------------------------------------------------------------
//  Binding
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlTableTest, BindingWithoutAModelKeepsOnlyTheCharacter)
{
    npc->trueGuild = 23;
    // Without a model there are no animations to look up, so binding stops after storing the
    // character. Range, configuration bits and current slots stay untouched, even though a guild
    // is already set.
    ctrl->SetVob(npc);
    EXPECT_EQ(ctrl->npc, npc);
    EXPECT_EQ(ctrl->model, nullptr);
    EXPECT_EQ(npc->rangeCalls, 0);
    EXPECT_EQ(ctrl->configBits, 0);
    EXPECT_EQ(ctrl->GetAni(H::CUR_WALK), nullptr);
}

TEST_F(oCAniCtrlTableTest, BindingSetsLimitsBuildsTheTableAndStartsTheStand)
{
    Bind(kWeaponless);
    EXPECT_EQ(ctrl->model, model);
    EXPECT_EQ(ctrl->vob, npc);
    EXPECT_EQ(npc->rangeCalls, 1);
    EXPECT_EQ(ctrl->GetWalkMode(), 0);
    // Binding fills the current slots from the run row and also starts the stand, so the character
    // has an active animation before the first movement.
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK + H::STEM_S)), "S_RUN");
    EXPECT_TRUE(ctrl->GetAni(H::CUR_WALK + H::STEM_S)->IsActive());
    EXPECT_TRUE(ctrl->configBits & zAIPL_WALL_RESPONSE);
    EXPECT_FALSE(ctrl->configBits & zAIPL_STUMBLE_REACTION);
    EXPECT_FALSE(ctrl->configBits & zAIPL_DETECT_CHASMS);                  // an NPC's
    EXPECT_GT(ctrl->stepHeight, 0.0f);                                     // the size-scaled limits

    // A fresh controller begins with no configuration bits, so what is checked here comes from
    // this binding alone. True guild 23 gets no wall response, unlike the character bound above.
    oCAniCtrl_Human other;
    npc->trueGuild = 23;
    other.SetVob(npc);
    EXPECT_FALSE(other.configBits & zAIPL_WALL_RESPONSE);
    EXPECT_FALSE(other.configBits & zAIPL_STUMBLE_REACTION);
}

TEST_F(oCAniCtrlTableTest, TransitionsEndInTheStandButTheForwardStopsDoNot)
{
    Bind({ "S_RUN", "T_STUMBLE", "T_JUMP_2_STAND", "T_TORCH_2_STAND", "T_RUNBR_2_RUN", "T_RUNL_2_RUN",
           "S_WALK", "T_WALKBR_2_WALK" });
    // The null check matters: without a stand the comparisons below could succeed with null on
    // both sides.
    zCModelAniInst* stand = ctrl->GetAni(H::CUR_WALK + H::STEM_S);
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(ctrl->GetAni(H::ANI_T_STUMBLE)->nextAni, stand);
    EXPECT_EQ(ctrl->GetAni(H::ANI_T_JUMP_2_STAND)->nextAni, stand);
    EXPECT_EQ(ctrl->GetAni(H::ANI_T_TORCH_2_STAND)->nextAni, stand);
    EXPECT_EQ(ctrl->GetAni(H::CUR_WALK + H::STEM_STOP_BACKR)->nextAni, stand);
    // T_RUNL_2_RUN exists, so the null is its follow-up and not a missing animation. Forward stops
    // are left without a link to the stand, while the backward stop above has one.
    EXPECT_EQ(ctrl->GetAni(H::CUR_WALK + H::STEM_STOP_FWDL)->nextAni, nullptr);
    // The follow-up is stored in the animation itself, so changing the walk mode has to redirect
    // shared transitions such as T_STUMBLE from the run stand to the walk stand.
    ctrl->SetWalkMode(1);
    zCModelAniInst* walk = ctrl->GetAni(H::CUR_WALK + H::STEM_S);
    EXPECT_EQ(ctrl->GetAni(H::ANI_T_STUMBLE)->nextAni, walk);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK + H::STEM_STOP_BACKR)->nextAni), "S_WALK");
}

// ----------------------------------------------------------------------------
//  Walk modes
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlWalkTest, RunWalkAndSneakFillTheCurrentSlotsOfTheWeaponMode)
{
    // Set before binding, because the current slots are filled from the column of the character's
    // fight mode. With mode 3 the names carry "1H", and the weaponless S_RUN in the model must not
    // be picked.
    npc->fightMode = 3;
    Bind({ "S_1HRUN", "T_1HRUN_2_1HRUNL", "T_1HRUNBR_2_1HRUN", "T_1HJUMPB", "T_1HRUNL_2_JUMP", "T_JUMP_2_1HRUNL",
           "T_1HRUN_2_IAIM", "T_IAIM_2_1HRUN", "S_1HWALK", "T_1HWALKTURNR", "T_1HWALK_2_IAIM", "S_1HSNEAK",
           "T_IAIM_2_1HSNEAK", "S_RUN" });
    EXPECT_EQ(ctrl->GetWalkMode(), 0);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK)), "S_1HRUN");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK + H::STEM_START_FWD)), "T_1HRUN_2_1HRUNL");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK + H::STEM_STOP_BACKR)), "T_1HRUNBR_2_1HRUN");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_JUMPBACK)), "T_1HJUMPB");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_FWDL_TO_JUMP)), "T_1HRUNL_2_JUMP");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_JUMP_TO_FWDL)), "T_JUMP_2_1HRUNL");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_TO_ITEMAIM)), "T_1HRUN_2_IAIM");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_FROM_ITEMAIM)), "T_IAIM_2_1HRUN");

    ctrl->SetWalkMode(1);
    EXPECT_EQ(ctrl->GetWalkMode(), 1);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK)), "S_1HWALK");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK + H::STEM_TURNR)), "T_1HWALKTURNR");
    // The run had an animation in this slot but walking has none. The slot must become null, or a
    // walker would start off with the running animation.
    EXPECT_EQ(ctrl->GetAni(H::CUR_WALK + H::STEM_START_FWD), nullptr);
    // T_1HJUMPB is still in the model, but the slot is emptied for walking. The forward jump
    // behaves differently and keeps the animation of the run.
    EXPECT_EQ(ctrl->GetAni(H::CUR_JUMPBACK), nullptr);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_FWDL_TO_JUMP)), "T_1HRUNL_2_JUMP");   // kept from the run
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_TO_ITEMAIM)), "T_1HWALK_2_IAIM");

    ctrl->SetWalkMode(2);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK)), "S_1HSNEAK");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_FROM_ITEMAIM)), "T_IAIM_2_1HSNEAK");
    // Neither the run's nor the walk's way into item aiming may remain here. T_1HSNEAK_2_IAIM was
    // not bound, so the slot is null.
    EXPECT_EQ(ctrl->GetAni(H::CUR_TO_ITEMAIM), nullptr);
}

TEST_F(oCAniCtrlWalkTest, WaterWalkingUsesTheWeaponlessStandAndTheWaterRowsWhenArmed)
{
    // The character is armed with mode 4, yet wading takes names without a weapon prefix. S_2HSRUN
    // and T_2HSJUMPB are bound to show that neither ends up in the current slots.
    npc->fightMode = 4;
    Bind({ "S_2HSRUN", "S_WALK", "T_WALK_2_WALKWL", "T_WALKWR_2_WALK", "T_WALK_2_WALKWBL", "T_WALKWBR_2_WALK",
           "T_WALKWTURNL", "T_WALKWSTRAFER", "T_WALK_2_IAIM", "T_IAIM_2_WALK", "T_2HSJUMPB" });
    ctrl->SetWalkMode(3);
    EXPECT_EQ(ctrl->GetWalkMode(), 3);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK)), "S_WALK");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK + H::STEM_START_FWD)), "T_WALK_2_WALKWL");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK + H::STEM_STOP_FWDR)), "T_WALKWR_2_WALK");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK + H::STEM_START_BACK)), "T_WALK_2_WALKWBL");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK + H::STEM_STOP_BACKR)), "T_WALKWBR_2_WALK");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK + H::STEM_TURNL)), "T_WALKWTURNL");
    // T_WALKWTURNR was not bound, so the slot is null instead of falling back to an ordinary
    // walking turn.
    EXPECT_EQ(ctrl->GetAni(H::CUR_WALK + H::STEM_TURNR), nullptr);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK + H::STEM_STRAFER)), "T_WALKWSTRAFER");
    EXPECT_EQ(ctrl->GetAni(H::CUR_JUMPBACK), nullptr);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_TO_ITEMAIM)), "T_WALK_2_IAIM");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_FROM_ITEMAIM)), "T_IAIM_2_WALK");
}

TEST_F(oCAniCtrlWalkTest, SwimAndDiveLoadTheirTimerOnlyOnAChange)
{
    Bind(kWeaponless);
    // Two different limits make it visible which of them is loaded, since swimming and diving
    // share the one timer diveTime.
    ctrl->swimTimeLimit = 30000.0f;
    ctrl->diveTimeLimit = 20000.0f;
    zCModelAniInst* stand = ctrl->GetAni(H::CUR_WALK);
    ctrl->SetWalkMode(4);
    EXPECT_EQ(ctrl->GetWalkMode(), 4);
    EXPECT_EQ(ctrl->diveTime, 30000.0f);
    EXPECT_EQ(ctrl->GetAni(H::CUR_TO_ITEMAIM), nullptr);
    // Entering the water leaves the current stand in its slot, although the way into item aiming
    // is cleared.
    EXPECT_EQ(ctrl->GetAni(H::CUR_WALK), stand);
    // Stands for a timer that has partly run down. Setting mode 4 again must keep 1234, or
    // repeated calls would refill the time; changing to mode 5 then loads the 20000 of the dive
    // limit.
    ctrl->diveTime = 1234.0f;
    ctrl->SetWalkMode(4);
    EXPECT_EQ(ctrl->diveTime, 1234.0f);
    ctrl->SetWalkMode(5);
    EXPECT_EQ(ctrl->diveTime, 20000.0f);
    EXPECT_EQ(ctrl->GetWalkMode(), 5);
}

TEST_F(oCAniCtrlWalkTest, ChasmDetectionByWalkModeGuildAndPlayer)
{
    // The cases cover the player running, walking and sneaking, and NPCs. The flag is on for a
    // walking or sneaking player, but guild 19 loses it when sneaking while keeping it when
    // walking. An NPC has it off in both modes.
    struct Case {
        bool player;
        int trueGuild;
        int mode;
        bool chasms;
    } cases[] = {
        { true, 1, 0, false }, { true, 1, 1, true }, { true, 1, 2, true }, { true, 19, 2, false },
        { true, 19, 1, true }, { false, 1, 1, false }, { false, 1, 2, false },
    };
    Bind(kWeaponless);
    for (const Case& c : cases) {
        npc->player = c.player;
        npc->trueGuild = c.trueGuild;
        ctrl->SetWalkMode(c.mode);
        EXPECT_EQ((ctrl->configBits & zAIPL_DETECT_CHASMS) != 0, c.chasms) << c.player << " " << c.trueGuild << " " << c.mode;
    }
    // Walk mode 3 leaves the player's flag as it was.
    npc->player = true;
    // Walking switches the flag on first, so that the wading mode has something to leave
    // unchanged.
    ctrl->SetWalkMode(1);
    ctrl->SetWalkMode(3);
    EXPECT_TRUE(ctrl->configBits & zAIPL_DETECT_CHASMS);
    // 6 changes nothing but an NPC's chasm detection.
    const int mode = ctrl->GetWalkMode();
    // Mode 6 is no walk mode with slots of its own, so the mode and the stand are remembered to
    // show that neither moves. Its one effect is to clear the flag once the character is not the
    // player.
    zCModelAniInst* stand = ctrl->GetAni(H::CUR_WALK);
    ctrl->SetWalkMode(6);
    EXPECT_TRUE(ctrl->configBits & zAIPL_DETECT_CHASMS);
    npc->player = false;
    ctrl->SetWalkMode(6);
    EXPECT_FALSE(ctrl->configBits & zAIPL_DETECT_CHASMS);
    EXPECT_EQ(ctrl->GetWalkMode(), mode);
    EXPECT_EQ(ctrl->GetAni(H::CUR_WALK), stand);
}

TEST_F(oCAniCtrlWalkTest, AWeaponModeOutsideTheTableIsReportedAndTouchesNoSlot)
{
    Bind(kWeaponless);
    zCModelAniInst* stand = ctrl->GetAni(H::CUR_WALK);
    // The modes run from 0 to 9, so 12 would index outside the table. Each function has to check
    // the mode before it stores a walk mode or touches a slot.
    npc->fightMode = 12;
    log.Clear();
    ctrl->SetWalkMode(1);
    EXPECT_EQ(ctrl->GetWalkMode(), 0);
    EXPECT_EQ(ctrl->GetAni(H::CUR_WALK), stand);
    // This function takes the mode as its argument and not from the character, so it needs its own
    // check, also against negative values.
    ctrl->SelectFightAnis(-1);
    ctrl->InitStandAni();
    EXPECT_EQ(log.Count("U:ANI:SetWalkMode: weapon mode 12"), 1);
    EXPECT_EQ(log.Count("U:ANI:SelectFightAnis: weapon mode -1"), 1);
    EXPECT_EQ(log.Count("U:ANI:InitStandAni: weapon mode 12"), 1);
    // Counts from the start of the test: neither the weaponless binding nor the rejected modes may
    // set a base range.
    EXPECT_EQ(npc->rangeBaseCalls, 0);
}

// ----------------------------------------------------------------------------
//  Stands
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlWalkTest, TheFirstUsableStandChoosesTheWalkMode)
{
    // Stands are tried in the order run, walk, sneak. Without S_RUN the walk stand wins over the
    // sneak stand, and the walk mode becomes 1 to match.
    Bind({ "S_WALK", "S_SNEAK" });
    EXPECT_EQ(ctrl->GetWalkMode(), 1);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK)), "S_WALK");
    EXPECT_TRUE(ctrl->GetAni(H::CUR_WALK)->IsActive());

    // A disabled stand does not count.
    UseModel({ "S_RUN", "S_SNEAK" });
    // The instance still exists, so a null check alone would accept it. The type of the underlying
    // animation has to be looked at too, which moves the choice on to the sneak stand.
    model->GetAniInst("S_RUN")->protoAni->aniType = zCModelAni::zMDL_ANI_TYPE_DISABLED;
    oCAniCtrl_Human sneaker;
    sneaker.SetVob(npc);
    EXPECT_EQ(sneaker.GetWalkMode(), 2);
    EXPECT_EQ(oAniName(sneaker.GetAni(H::CUR_WALK)), "S_SNEAK");

    // None at all: the warning, and nothing changes. (A controller of its
    // own: the first one still holds anis of the model UseModel deleted.)
    log.Clear();
    UseModel({ "T_STUMBLE" });
    oCAniCtrl_Human standless;
    // This controller has a model but no character, so the build also has to cope with a null npc.
    standless.model = model;
    // Set to 1 instead of the default 0, so that a silent reset of the walk mode would be noticed.
    standless.walkMode = 1;
    standless.BuildAniTable();
    EXPECT_EQ(log.Count("U:ANI:No Stand-Ani for current Weaponmode found."), 1);
    EXPECT_EQ(standless.GetWalkMode(), 1);
}

TEST_F(oCAniCtrlWalkTest, SetStandAniReplacesTheWeaponlessStandAndItsLinks)
{
    Bind({ "S_RUN", "S_WALK", "S_RELAXED", "T_JUMP_2_STAND", "T_ODD", "S_ODD" });
    zCModelAniInst* run = ctrl->GetAni(H::CUR_WALK);
    zCModelAniInst* odd = model->GetAniInst("T_ODD");
    // T_ODD is linked by hand to the old stand. Replacing the stand must find such links in the
    // model's animations and not just in the transitions the controller knows.
    odd->nextAni = run;
    ctrl->SetStandAni(0, "S_RELAXED");
    zCModelAniInst* relaxed = model->GetAniInst("S_RELAXED");
    EXPECT_EQ(ctrl->GetAni(H::ANI_RUN, 0), relaxed);
    EXPECT_EQ(ctrl->GetAni(H::CUR_WALK), relaxed);
    EXPECT_EQ(odd->nextAni, relaxed);
    EXPECT_EQ(ctrl->GetAni(H::ANI_T_JUMP_2_STAND)->nextAni, relaxed);
    EXPECT_TRUE(relaxed->IsActive());
    // Changing the handle is not enough: the old stand was playing, so the new one has to take
    // over from it.
    EXPECT_FALSE(run->IsActive());
    // A stand that was missing before is linked from nowhere: animations
    // without a follow-up keep none.
    ctrl->SetStandAni(2, "S_ODD");
    // The old sneak stand was null, and so is the follow-up of S_WALK. A plain comparison of the
    // two would match and wrongly link S_WALK to the new stand.
    EXPECT_EQ(model->GetAniInst("S_WALK")->nextAni, nullptr);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_SNEAK, 0)), "S_ODD");
    EXPECT_EQ(ctrl->GetAni(H::CUR_WALK), relaxed);                             // walking mode 0 still
}

TEST_F(oCAniCtrlWalkTest, SetStandAniWithAMissingNameWarnsAndLeavesAnUnarmedWalkerWithoutAStand)
{
    Bind({ "S_RUN", "S_WALK" });
    // Makes the walk stand the current one, so that replacing kind 1 reaches both the table and
    // the current slot.
    ctrl->SetWalkMode(1);
    log.Clear();
    ctrl->SetStandAni(1, "S_GONE");
    EXPECT_EQ(log.Count("U:ANICTRL:SetStandAni:Ani S_GONE not found."), 1);
    // A name that is not found stores null and does not keep the old stand. As the walker is
    // unarmed, the current slot loses its stand with it, so callers must expect null there.
    EXPECT_EQ(ctrl->GetAni(H::ANI_WALK, 0), nullptr);
    EXPECT_EQ(ctrl->GetAni(H::CUR_WALK), nullptr);
    // Armed, only the table changes.
    npc->fightMode = 1;
    ctrl->SetStandAni(0, "S_WALK");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_RUN, 0)), "S_WALK");
    // The current slots now belong to fist mode, so the new weaponless run stand must not be
    // copied into them.
    EXPECT_EQ(ctrl->GetAni(H::CUR_WALK), nullptr);
    // Other kinds change no slot.
    ctrl->SetStandAni(3, "S_RUN");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_RUN, 0)), "S_WALK");
}

TEST_F(oCAniCtrlWalkTest, ResetToRunStandRebuildsTheFightRowsAndRuns)
{
    npc->fightMode = 3;
    Bind({ "S_1HWALK", "S_1HRUN", "T_1HSATTACKL", "T_1HSTATTACKL" });
    ctrl->SetWalkMode(1);
    // The talent is learnt after binding, so the table still holds T_1HSATTACKL. The reset has to
    // rebuild the fight rows of the current mode to arrive at T_1HSTATTACKL.
    npc->fightTalents = 0x8;
    ctrl->ResetToRunStand();
    EXPECT_EQ(ctrl->GetWalkMode(), 0);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_WALK)), "S_1HRUN");
    EXPECT_TRUE(ctrl->GetAni(H::CUR_WALK)->IsActive());
    EXPECT_EQ(oAniName(ctrl->GetAni(H::ANI_T_ATTACKL, 3)), "T_1HSTATTACKL");
}

// ----------------------------------------------------------------------------
//  Fight slots
// ----------------------------------------------------------------------------

TEST_F(oCAniCtrlFightTest, MagicAfterOneHandedReplacesOnlyTheAimSlots)
{
    // Magic has aim animations but no melee rows, which is what decides the slots that survive the
    // change from mode 3 to mode 8.
    Bind({ "S_RUN", "S_1HSAIM", "T_1HSATTACKL", "T_1HSAT2", "S_1HSAT3END", "T_1HSAIM_2_1HSDEFEND", "S_1HSDEFEND",
           "T_1HSPARADES", "S_MAGAIM", "T_MAGAIM_2_MAGWALK" });
    ctrl->SelectFightAnis(3);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_AIM)), "S_1HSAIM");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_ATTACKL)), "T_1HSATTACKL");
    // Attack, loop and parade slots count from 0 while the names count from 1, so CUR_AT + 1 holds
    // the second attack.
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_AT + 1)), "T_1HSAT2");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_ATEND + 2)), "S_1HSAT3END");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_PARADE + 2)), "T_1HSPARADES");
    EXPECT_EQ(ctrl->defendFrames, 20);
    // The aim group is replaced and the melee slots keep their one-handed animations. A filled
    // attack slot therefore does not prove that the current weapon can strike.
    ctrl->SelectFightAnis(8);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_AIM)), "S_MAGAIM");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_AIM_TO_WALK)), "T_MAGAIM_2_MAGWALK");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_ATTACKL)), "T_1HSATTACKL");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_DEFEND)), "S_1HSDEFEND");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_PARADE + 2)), "T_1HSPARADES");
}

TEST_F(oCAniCtrlFightTest, BowsReplaceReloadShotAndLoopOnly)
{
    Bind({ "S_RUN", "T_1HSAT1", "T_1HSAT2", "T_BOWRELOAD", "T_BOWAIM_2_BOWSHOOT", "S_BOWSHOOT", "S_BOWAIM" });
    // The one-handed attacks come first, to show what the bow overwrites. Reload, first attack and
    // first loop change their meaning, while the second attack stays T_1HSAT2.
    ctrl->SelectFightAnis(3);
    ctrl->SelectFightAnis(6);
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_ATBACK)), "T_BOWRELOAD");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_AT)), "T_BOWAIM_2_BOWSHOOT");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_AT + 1)), "T_1HSAT2");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_ATEND)), "S_BOWSHOOT");
    EXPECT_EQ(oAniName(ctrl->GetAni(H::CUR_AIM)), "S_BOWAIM");
}

TEST_F(oCAniCtrlFightTest, NoWeaponEmptiesEveryFightSlotAndKeepsTheBaseRange)
{
    Bind({ "S_RUN", "S_1HSAIM", "T_1HSATTACKL", "S_1HSDEFEND", "T_1HSPARADEL" });
    ctrl->SelectFightAnis(3);
    // The count is taken after mode 3 has set a range, so equality below means that putting the
    // weapon away leaves the last base range in force.
    const int calls = npc->rangeBaseCalls;
    ctrl->SelectFightAnis(0);
    for (int slot = H::CUR_FIGHT; slot < H::CUR_FIGHT + 25; slot++)
        EXPECT_EQ(ctrl->GetAni(slot), nullptr) << slot;
    EXPECT_EQ(npc->rangeBaseCalls, calls);
    // The frame count belongs to the defend slot and has to fall to 0 together with it.
    EXPECT_EQ(ctrl->defendFrames, 0);
}

TEST_F(oCAniCtrlFightTest, BaseRangeFromTheGuildValuesWithGuildOneBelowSeventeen)
{
    Bind({ "S_RUN" });
    // Both arrays are cleared for all guilds first, so a 0 in the results means that no value was
    // found and no substitute was used.
    for (int g = 0; g < oTGilValues::NUM_GUILDS; g++) {
        H::gilValues.values[15][g] = 0;
        H::gilValues.values[17][g] = 0;
    }
    // The first index selects the weapon and the second the guild. Index 15 serves mode 1, index
    // 17 mode 3 and index 19 mode 4.
    H::gilValues.values[15][1] = 60;                            // fists
    H::gilValues.values[17][1] = 90;                            // one-handed
    H::gilValues.values[17][4] = 95;
    H::gilValues.values[19][1] = 110;                           // two-handed: array 20
    // Guild 4 has its own 95. Guild 5 has 0 and lies below 17, so it takes the 90 of guild 1, as
    // does guild 16. Guild 17 is the first without that substitute and keeps 0.
    struct Case {
        int trueGuild, mode, base;
    } cases[] = {
        { 4, 3, 95 }, { 5, 3, 90 }, { 16, 3, 90 }, { 17, 3, 0 }, { 20, 1, 0 }, { 2, 1, 60 }, { 2, 4, 110 },
        { 2, 2, 0 },
    };
    for (const Case& c : cases) {
        npc->trueGuild = c.trueGuild;
        ctrl->SelectFightAnis(c.mode);
        EXPECT_EQ(npc->rangeBase, c.base) << c.trueGuild << " " << c.mode;
    }
    const int calls = npc->rangeBaseCalls;
    // For a crossbow the function must not set a base range at all, which differs from setting 0.
    ctrl->SelectFightAnis(7);
    EXPECT_EQ(npc->rangeBaseCalls, calls);
    // A guild beyond the arrays must be caught before it is used as an index. The range becomes 0
    // and the problem is logged once.
    npc->trueGuild = 34;
    log.Clear();
    ctrl->SelectFightAnis(3);
    EXPECT_EQ(npc->rangeBase, 0);
    EXPECT_EQ(log.Count("guild 34 has no guild values"), 1);
}

TEST_F(oCAniCtrlFightTest, OptimalFrameFromTheFirstExactTag)
{
    // Each case has an animation of its own, because the events are attached to it and would
    // otherwise carry over to the next case.
    UseModel({ "T_A", "T_B", "T_C", "T_D", "T_E", "T_F", "T_G", "T_H" });
    // In T_E the lower-case tag and the one with a trailing blank do not count, so 9 is the first
    // exact match and 4 is ignored. A tag whose number is 0 or less is warned about, though -3 is
    // still returned; no tag at all gives 0 silently. A number too large for an int is limited to
    // INT_MAX.
    struct Case {
        const char* ani;
        std::vector<std::pair<std::string, std::string>> events;
        int frame;
        int warnings;
    } cases[] = {
        { "T_A", { { "DEF_OPT_FRAME", "12" } }, 12, 0 },
        { "T_B", { { "DEF_OPT_FRAME", "0" } }, 0, 1 },
        { "T_C", { { "DEF_OPT_FRAME", "" } }, 0, 1 },
        { "T_D", { { "DEF_HIT_LIMB", "5" } }, 0, 0 },
        { "T_E", { { "def_opt_frame", "7" }, { "DEF_OPT_FRAME ", "8" }, { "DEF_OPT_FRAME", "9" }, { "DEF_OPT_FRAME", "4" } }, 9, 0 },
        { "T_F", { { "DEF_OPT_FRAME", "abc" } }, 0, 1 },
        { "T_G", { { "DEF_OPT_FRAME", "-3" } }, -3, 1 },
        { "T_H", { { "DEF_OPT_FRAME", "99999999999" } }, INT_MAX, 0 },
    };
    for (const Case& c : cases) {
        zCModelAni* ani = model->GetAniInst(c.ani)->protoAni;
        ani->numAniEvents = int(c.events.size());
        ani->aniEvents = new zCModelAniEventRec[c.events.size()];
        for (size_t i = 0; i < c.events.size(); i++) {
            ani->aniEvents[i].tagString = c.events[i].first;
            ani->aniEvents[i].string[0] = c.events[i].second;
        }
        log.Clear();
        EXPECT_EQ(ctrl->GetOptimalFrame(model->GetAniInst(c.ani)), c.frame) << c.ani;
        EXPECT_EQ(log.Count("U:ANI:Missing optimal frame :" + std::string(c.ani)), c.warnings) << c.ani;
    }
    // A null animation gives 0, so empty parade slots can be passed in without a check.
    EXPECT_EQ(ctrl->GetOptimalFrame(nullptr), 0);
}

TEST_F(oCAniCtrlFightTest, ParadeFramesComeWithTheFightSlots)
{
    Bind({ "S_RUN", "T_2HSPARADEL", "T_2HSPARADEM" });
    // The event is added after binding and still counts, because the frames are read when
    // SelectFightAnis fills the parade slots.
    zCModelAni* ani = model->GetAniInst("T_2HSPARADEM")->protoAni;
    ani->numAniEvents = 1;
    ani->aniEvents = new zCModelAniEventRec[1];
    ani->aniEvents[0].tagString = "DEF_OPT_FRAME";
    ani->aniEvents[0].string[0] = "6";
    ctrl->SelectFightAnis(4);
    // Two ways lead to 0 here: T_2HSPARADEL exists but has no event, and the third parade was not
    // bound. The index matches the offset from CUR_PARADE.
    EXPECT_EQ(ctrl->paradeOptFrame[0], 0);
    EXPECT_EQ(ctrl->paradeOptFrame[1], 6);
    EXPECT_EQ(ctrl->paradeOptFrame[2], 0);
}

TEST_F(oCAniCtrlFightTest, AccessorsOfTheActionState)
{
    oCTestNpc other;
    ctrl->SetParadeAttacker(&other);
    EXPECT_EQ(ctrl->IsParadingAgainst(&other), 1);
    EXPECT_EQ(ctrl->IsParadingAgainst(npc), 0);
    // The stored frame is meaningful only during an attack. The getter returns 0 while the attack
    // slot is empty, hides the 7 again once the slot is cleared, and does not change the field.
    ctrl->optimalFrame = 7;
    EXPECT_EQ(ctrl->GetAttackOptimalFrame(), 0);
    UseModel({ "T_1HSAT1" });
    ctrl->Slot(H::ANI_ATTACK) = model->GetAniInst("T_1HSAT1");
    EXPECT_EQ(ctrl->GetAttackOptimalFrame(), 7);
    ctrl->Slot(H::ANI_ATTACK) = nullptr;
    EXPECT_EQ(ctrl->GetAttackOptimalFrame(), 0);
    ctrl->SetHitCheckArmed(1);
    EXPECT_EQ(ctrl->hitCheckArmed, 1);
    // A value that differs from the new state, so the check after the call shows that changing the
    // move state leaves the water level alone.
    ctrl->waterLevel = 1;
    EXPECT_EQ(ctrl->SetMoveState(3), 3);
    EXPECT_EQ(ctrl->moveState, 3);
    EXPECT_EQ(ctrl->waterLevel, 1);
}

} // namespace
