// ============================================================================
//  oAniCtrl_Human_Table.cpp - building the handle table
//
//  About 1,070 names are composed and looked up per build, each by binary
//  search in the model's sorted animation list; builds happen at binding,
//  after model changes and after talent changes, never per frame.
// ============================================================================
#include "oAniCtrl_Human.h"

#include "oNpcInterface.h"
#include "zModel.h"

#include <iterator>

namespace {

using H = oCAniCtrl_Human;

// A movement stem's nineteen names; '%' is the stem.
const char* const kStemPatterns[H::NUM_STEM_ROWS] = {
    "S_%", "T_%_2_%L", "T_%L_2_%", "S_%L", "T_%L_2_%R", "T_%R_2_%L", "S_%R", "T_%R_2_%",
    "T_%TURNL", "T_%TURNR", "T_%STRAFEL", "T_%STRAFER",
    "T_%_2_%BL", "T_%BL_2_%", "S_%BL", "T_%BL_2_%BR", "T_%BR_2_%BL", "S_%BR", "T_%BR_2_%" };

// The single rows and their names.
struct zTFixedRow {
    // Row of the handle table. BuildAniTable stores each of these in column 0, because the names
    // don't change with the weapon mode.
    int row;
    const char* name;
};

// Looked up by BuildAniTable itself.
const zTFixedRow kFixedRows[] = {
    { H::ANI_D, "D1" }, { H::ANI_D + 1, "D2" }, { H::ANI_D + 2, "D3" }, { H::ANI_D + 3, "D4" },
    { H::ANI_S_DEAD, "S_DEAD" }, { H::ANI_S_DEADB, "S_DEADB" }, { H::ANI_S_HANG, "S_HANG" },
    { H::ANI_T_HANG_2_STAND, "T_HANG_2_STAND" },
    { H::ANI_S_FALL, "S_FALL" }, { H::ANI_S_FALLB, "S_FALLB" }, { H::ANI_S_FALLEN, "S_FALLEN" },
    { H::ANI_S_FALLENB, "S_FALLENB" }, { H::ANI_S_FALLDN, "S_FALLDN" },
    { H::ANI_T_STUMBLE, "T_STUMBLE" }, { H::ANI_T_STUMBLEB, "T_STUMBLEB" },
    { H::ANI_T_FALLEN_2_STAND, "T_FALLEN_2_STAND" }, { H::ANI_T_FALLENB_2_STAND, "T_FALLENB_2_STAND" },
    { H::ANI_T_STAND_2_JUMPSTAND, "T_STAND_2_JUMPSTAND" }, { H::ANI_S_JUMPSTAND, "S_JUMPSTAND" },
    { H::ANI_T_JUMPSTAND_2_STAND, "T_JUMPSTAND_2_STAND" }, { H::ANI_T_JUMPSTAND_2_JUMP, "T_JUMPSTAND_2_JUMP" },
    { H::ANI_S_JUMP, "S_JUMP" }, { H::ANI_T_JUMP_2_STAND, "T_JUMP_2_STAND" },
    { H::ANI_T_JUMPSTAND_2_JUMPUP, "T_JUMPSTAND_2_JUMPUP" }, { H::ANI_S_JUMPUP, "S_JUMPUP" },
    { H::ANI_T_JUMPUP_2_FALLDN, "T_JUMPUP_2_FALLDN" }, { H::ANI_T_JUMP_2_FALLDN, "T_JUMP_2_FALLDN" },
    { H::ANI_S_KNEEL, "S_KNEEL" }, { H::ANI_S_IAIM, "S_IAIM" },
    { H::ANI_T_IAIM_2_IDROP, "T_IAIM_2_IDROP" }, { H::ANI_T_IAIM_2_IDROP + 1, "S_IDROP" },
    { H::ANI_T_IAIM_2_IDROP + 2, "T_IDROP_2_IAIM" }, { H::ANI_T_IAIM_2_IDROP + 3, "T_IAIM_2_IGET" },
    { H::ANI_T_IAIM_2_IDROP + 4, "S_IGET" }, { H::ANI_T_IAIM_2_IDROP + 5, "T_IGET_2_IAIM" },
    { H::ANI_T_IAIM_2_IDROP + 6, "T_IAIM_2_ITHROW" }, { H::ANI_T_IAIM_2_IDROP + 7, "S_ITHROW" },
    { H::ANI_T_IAIM_2_IDROP + 8, "T_ITHROW_2_IAIM" },
    { H::ANI_MAGIC_FIRST, "T_MAGWALK_2_FBCAST" }, { H::ANI_MAGIC_FIRST + 1, "S_FBCAST" },
    { H::ANI_MAGIC_FIRST + 2, "S_FBSHOOT" }, { H::ANI_MAGIC_FIRST + 3, "T_PSIWALK_2_COCAST" },
    { H::ANI_MAGIC_FIRST + 4, "S_COCAST" }, { H::ANI_MAGIC_FIRST + 5, "T_COCAST_2_PSIWALK" },
    { H::ANI_MAGIC_FIRST + 6, "T_COCAST_2_COSUCC" }, { H::ANI_MAGIC_FIRST + 7, "S_COSUCC" },
    { H::ANI_MAGIC_FIRST + 8, "T_COSUCC_2_PSIWALK" }, { H::ANI_MAGIC_FIRST + 9, "S_LIGHTCAST" },
    { H::ANI_T_STAND_2_TORCH, "T_STAND_2_TORCH" }, { H::ANI_S_TORCH, "S_TORCH" },
    { H::ANI_T_TORCH_2_STAND, "T_TORCH_2_STAND" },
};

// Looked up last by the movement builder: jump-ups, water walking, swimming
// and diving, pushing, pulling and carrying, looking and pointing.
const char* const kJumpUpNames[] = {
    "T_JUMPSTAND_2_JUMPUPLOW", "S_JUMPUPLOW", "T_JUMPUPLOW_2_STAND",
    "T_JUMPSTAND_2_JUMPUPMID", "S_JUMPUPMID", "T_JUMPUPMID_2_STAND" };
// The order is load-bearing. SetWalkMode copies entries 0 to 6 onto the forward part of the
// current stem and entries 7 to 13 onto the backward part, so both halves must list the same
// phases in the same order: S_WALKWL is entry 2 and its backward twin S_WALKWBL is entry 9.
const char* const kWaterNames[] = {
    "T_WALK_2_WALKWL", "T_WALKWL_2_WALK", "S_WALKWL", "T_WALKWL_2_WALKWR", "T_WALKWR_2_WALKWL", "S_WALKWR",
    "T_WALKWR_2_WALK", "T_WALK_2_WALKWBL", "T_WALKWBL_2_WALK", "S_WALKWBL", "T_WALKWBL_2_WALKWBR",
    "T_WALKWBR_2_WALKWBL", "S_WALKWBR", "T_WALKWBR_2_WALK" };
// Entry i goes to row ANI_SWIM_FIRST + i, so a name may only be added or moved together with its
// row.
const char* const kSwimNames[] = {
    "T_WALKWL_2_SWIMF", "S_SWIMF", "T_SWIMF_2_WALKWL", "T_WALKWBL_2_SWIMB", "S_SWIMB", "T_SWIMB_2_WALKWBL",
    "T_SWIMF_2_SWIM", "S_SWIM", "T_SWIM_2_SWIMF", "T_SWIM_2_SWIMB", "T_SWIMB_2_SWIM", "T_SWIM_2_DIVE", "S_DIVE",
    "T_DIVEF_2_SWIM", "T_DIVE_2_DIVEF", "S_DIVEF", "T_DIVEF_2_DIVE", "T_DIVE_2_DROWNED", "S_DROWNED",
    "T_SWIMTURNL", "T_SWIMTURNR", "T_DIVETURNL", "T_DIVETURNR" };
const char* const kObjectNames[] = {
    "S_PAIM", "T_PAIM_2_PUSHL", "S_PUSHL", "T_PUSHL_2_PAIM", "T_PUSHL_2_PUSHR", "S_PUSHR", "T_PUSHR_2_PUSHL",
    "T_PUSHR_2_PAIM", "T_PAIM_2_PULLL", "S_PULLL", "T_PULLL_2_PAIM", "T_PULLL_2_PULLR", "S_PULLR",
    "T_PULLR_2_PULLL", "T_PULLR_2_PAIM", "S_OGET", "T_OGET_2_OSTAND", "S_OSTAND", "T_OTURNL", "T_OTURNR",
    "T_OSTRAFEL", "T_OSTRAFER", "T_OSTAND_2_OWALKBL", "T_OWALKBL_2_OSTAND", "S_OWALKBL", "T_OWALKBL_2_OWALKBR",
    "T_OWALKBR_2_OWALKBL", "S_OWALKBR", "T_OWALKBR_2_OSTAND", "T_OSTAND_2_OWALKL", "T_OWALKL_2_OSTAND",
    "S_OWALKL", "T_OWALKL_2_OWALKR", "T_OWALKR_2_OWALKL", "S_OWALKR", "T_OWALKR_2_OSTAND", "T_OSTAND_2_OAIM",
    "T_OAIM_2_OSTAND", "S_OAIM", "T_ODROP_2_OAIM", "T_OAIM_2_ODROP", "S_ODROP", "T_OTHROW_2_OAIM",
    "T_OAIM_2_OTHROW", "S_OTHROW" };
// A name too many or too few would shift every row after it without any other sign. The check
// catches a wrong count but not two names that have changed places.
static_assert(std::size(kWaterNames) == 14 && std::size(kSwimNames) == 23 && std::size(kObjectNames) == 45);

// The rows of a weapon mode after its run and walk stems; '%' is its walk prefix.
struct zTPatternRow {
    int row;
    const char* pattern;
};
// In the rows that change walk mode the prefix stands on both sides, so a prefix X gives
// T_XRUN_2_XWALK. In the item-aim rows only the run side carries it.
const zTPatternRow kRunRows[] = {
    { H::ANI_T_JUMPB, "T_%JUMPB" }, { H::ANI_T_RUN_2_IAIM, "T_%RUN_2_IAIM" }, { H::ANI_T_IAIM_2_RUN, "T_IAIM_2_%RUN" },
    { H::ANI_T_RUN_2_WALK, "T_%RUN_2_%WALK" }, { H::ANI_T_WALK_2_RUN, "T_%WALK_2_%RUN" },
    { H::ANI_T_RUN_2_SNEAK, "T_%RUN_2_%SNEAK" }, { H::ANI_T_SNEAK_2_RUN, "T_%SNEAK_2_%RUN" } };
// The three jump rows belong to the run loop although they are looked up after the walk stem.
// SetWalkMode copies them as three consecutive rows, and only for running.
const zTPatternRow kWalkRows[] = {
    { H::ANI_T_RUNL_2_JUMP, "T_%RUNL_2_JUMP" }, { H::ANI_T_RUNR_2_JUMP, "T_%RUNR_2_JUMP" },
    { H::ANI_T_JUMP_2_RUNL, "T_JUMP_2_%RUNL" }, { H::ANI_T_WALK_2_IAIM, "T_%WALK_2_IAIM" },
    { H::ANI_T_IAIM_2_WALK, "T_IAIM_2_%WALK" } };

// The weapon-drawing rows of a weapon mode; '%' is its walk prefix.
const char* const kDrawPatterns[] = { "T_RUN_2_%", "S_%", "T_%_2_%RUN", "S_%RUN" };
// Two rows per weapon mode, kept in a block of their own at ANI_DRAW_RUN.
const char* const kDrawRunPatterns[] = { "T_%RUN_2_%", "T_%_2_RUN" };

// The fight rows 82 to 86; '%' is the walk prefix, '#' the fight word.
const char* const kAimPatterns[] = { "T_%WALKL_2_#AIM", "T_%WALKR_2_#AIM", "T_%WALK_2_#AIM", "S_#AIM", "T_#AIM_2_%WALK" };
// The melee rows 87 to 100 with the stem {F}{T}.
const char* const kMeleePatterns[] = {
    "T_%ATTACKL", "T_%ATTACKR", "T_%AT1BACK", "T_%AT2BACK", "T_%AT3BACK", "T_%AT1", "T_%AT2", "T_%AT3",
    "T_%AT1STEP", "T_%AT2STEP", "T_%AT3STEP", "S_%AT1END", "S_%AT2END", "S_%AT3END" };
// Rows 101 to 103 with {F} alone, rows 104 to 106 with {F}{T}.
const char* const kDefendPatterns[] = { "T_%AIM_2_%DEFEND", "S_%DEFEND", "T_%DEFEND_2_%AIM" };
const char* const kParadePatterns[] = { "T_%PARADEL", "T_%PARADEM", "T_%PARADES" };

} // namespace

// ----------------------------------------------------------------------------
//  Lookups
// ----------------------------------------------------------------------------

void oCAniCtrl_Human::Look(int row, int mode, const zTEXT& name)
{
    // Without a model the result is null, and it is still stored, so a handle from an earlier
    // build can't stay in the slot.
    zCModelAniInst* ani = model ? model->GetAniInst(name) : nullptr;
    Slot(row, mode) = ani;
    // The optional hook runs after the slot is written and is also told of names that gave no
    // handle. A composed name arrives as a reference to nameBuffer, which the next lookup
    // overwrites, so a hook that wants to keep it must copy it.
    if (lookupHook)
        lookupHook(row, mode, name, ani);
}

// Composes a name by putting a for every '%' and b for every '#', then looks it up. The pattern
// T_%_2_%L with RUN becomes T_RUN_2_RUNL. The text b is read only where the pattern has a '#', so
// patterns without one may leave it out.
void oCAniCtrl_Human::LookPattern(int row, int mode, const char* pattern, const char* a, const char* b)
{
    // The buffer is a member shared by all composed lookups. It is cleared before a and b are
    // read, so neither may point into it.
    nameBuffer.clear();
    for (const char* p = pattern; *p; ++p) {
        if (*p == '%')
            nameBuffer += a;
        else if (*p == '#')
            nameBuffer += b;
        else
            nameBuffer += *p;
    }
    Look(row, mode, nameBuffer);
}

// Fills nineteen consecutive rows in the order of kStemPatterns. CopyStemToCurrent relies on the
// same order when it copies a stem by index, so the patterns can't be rearranged on their own.
void oCAniCtrl_Human::LookStem(int firstRow, int mode, const char* stem)
{
    for (int i = 0; i < NUM_STEM_ROWS; i++)
        LookPattern(firstRow + i, mode, kStemPatterns[i], stem);
}

// ----------------------------------------------------------------------------
//  The builders
// ----------------------------------------------------------------------------

void oCAniCtrl_Human::BuildAniTable()
{
    // Leaves before any slot is written, so the table keeps what it held and no stand is started.
    if (!model)
        return;
    for (const zTFixedRow& fixed : kFixedRows)
        Look(fixed.row, 0, fixed.name);
    for (int w = 0; w < NUM_WEAPONMODES; w++)
        LookPattern(ANI_S_WEAPON, w, "S_%", GetWalkPrefix(w));
    // Starts at 1 because mode 0 has no weapon to draw. The drawing rows don't use the mode
    // column: they lie one after another in column 0, four to a mode, so mode 3 with k = 2 goes to
    // ANI_DRAW + 10.
    for (int w = 1; w < NUM_WEAPONMODES; w++) {
        for (int k = 0; k < 4; k++)
            LookPattern(ANI_DRAW + (w - 1) * 4 + k, 0, kDrawPatterns[k], GetWalkPrefix(w));
        // The same packing with two rows to a mode: mode 3 with k = 1 goes to ANI_DRAW_RUN + 5.
        for (int k = 0; k < 2; k++)
            LookPattern(ANI_DRAW_RUN + (w - 1) * 2 + k, 0, kDrawRunPatterns[k], GetWalkPrefix(w));
    }
    // These current slots may still hold handles from the previous build, and nothing further down
    // in the build writes them.
    for (int slot = CUR_WALKL_TO_AIM; slot <= CUR_AIM_TO_WALK; slot++)
        Slot(slot) = nullptr;
    BuildMoveAniTable();
    // Must come last: it picks the stand from the rows filled above and has SetWalkMode copy the
    // new handles into the current slots.
    InitStandAni();
}

// Fills the rows that depend on the weapon mode one column at a time, then the rows that exist
// once in column 0.
void oCAniCtrl_Human::BuildMoveAniTable()
{
    Slot(CUR_DEFEND) = nullptr;
    for (int w = 0; w < NUM_WEAPONMODES; w++) {
        const char* prefix = GetWalkPrefix(w);
        const zTEXT run = zTEXT(prefix) + "RUN";
        const zTEXT walk = zTEXT(prefix) + "WALK";
        LookStem(ANI_RUN, w, run.c_str());
        for (const zTPatternRow& r : kRunRows)
            LookPattern(r.row, w, r.pattern, prefix);
        LookStem(ANI_WALK, w, walk.c_str());
        for (const zTPatternRow& r : kWalkRows)
            LookPattern(r.row, w, r.pattern, prefix);

        // The sneak stem by the script guild as it is now.
        const zTEXT sneak = (npc && npc->GetGuild() == 19) ? zTEXT("SNEAK") : zTEXT(prefix) + "SNEAK";
        // For guild 19 the stem has no prefix, so all weapon columns get the same sneak names. The
        // choice is fixed in the table until the next build, so a change of guild shows only after
        // one.
        LookStem(ANI_SNEAK, w, sneak.c_str());
        // The whole sneak stem is passed for '%', not the walk prefix, so these two rows follow
        // the guild rule as well and can't move into the pattern tables above.
        LookPattern(ANI_T_SNEAK_2_IAIM, w, "T_%_2_IAIM", sneak.c_str());
        LookPattern(ANI_T_IAIM_2_SNEAK, w, "T_IAIM_2_%", sneak.c_str());

        // Mode 0 is passed too; the range check in the callee turns it away.
        BuildFightAniTable(w);
    }
    for (int i = 0; i < int(std::size(kJumpUpNames)); i++)
        Look(ANI_T_JUMPSTAND_2_JUMPUPLOW + i, 0, kJumpUpNames[i]);
    for (int i = 0; i < int(std::size(kWaterNames)); i++)
        Look(ANI_WATER + i, 0, kWaterNames[i]);
    for (int i = 0; i < int(std::size(kSwimNames)); i++)
        Look(ANI_SWIM_FIRST + i, 0, kSwimNames[i]);
    for (int i = 0; i < int(std::size(kObjectNames)); i++)
        Look(ANI_OBJECT_FIRST + i, 0, kObjectNames[i]);
    Look(ANI_S_LOOK, 0, "S_LOOK");
    Look(ANI_S_POINT, 0, "S_POINT");
}

// Fills one weapon column in three ways: modes 1 to 5 get aim and melee rows, modes 6 and 7 get
// aim, reload and shoot rows, and modes 8 and 9 get the aim rows alone.
void oCAniCtrl_Human::BuildFightAniTable(int w)
{
    if (w < 1 || w > 9)
        return;
    const char* fight = GetFightWord(w);
    const char* prefix = GetWalkPrefix(w);
    const bool talented = w >= 2 && w <= 7;
    // Every call overwrites this member, so it belongs to the mode built last.
    fightTalentBit = GetTalentBit(w);
    // The talent is part of the name. With a fight word X the left attack is T_XTATTACKL for an
    // NPC with the talent and T_XATTACKL otherwise, so a talent change needs a rebuild. Without an
    // NPC the plain names are used.
    const zTEXT stem = zTEXT(fight) + (talented && npc && npc->HasFightTalent(GetTalentMask(w)) ? "T" : "");

    for (int i = 0; i < int(std::size(kAimPatterns)); i++)
        LookPattern(ANI_T_WALKL_2_AIM + i, w, kAimPatterns[i], prefix, fight);
    if (w <= 5) {
        for (int i = 0; i < int(std::size(kMeleePatterns)); i++)
            LookPattern(ANI_T_ATTACKL + i, w, kMeleePatterns[i], stem.c_str());
        // Takes the bare fight word, so defending looks the same with and without the talent,
        // while the parades below use the talent stem.
        for (int i = 0; i < int(std::size(kDefendPatterns)); i++)
            LookPattern(ANI_T_AIM_2_DEFEND + i, w, kDefendPatterns[i], fight);
        for (int i = 0; i < int(std::size(kParadePatterns)); i++)
            LookPattern(ANI_T_PARADE + i, w, kParadePatterns[i], stem.c_str());
    } else if (w <= 7) {
        // The reload by the bow's talent levels, for the crossbow as well.
        const char* level = "";
        // Tested from the highest bit down, so an NPC that holds several of them gets the highest
        // level. With none the level stays empty and the name ends in RELOAD.
        if (npc && npc->HasFightTalent(0x20000))
            level = "3";
        else if (npc && npc->HasFightTalent(0x10000))
            level = "2";
        else if (npc && npc->HasFightTalent(0x8000))
            level = "1";
        // The ranged modes reuse three melee rows: reload in ATBACK, shooting in AT and the
        // shooting state in ATEND. With the stem XT and level 2 the reload is T_XTRELOAD2.
        // SelectFightAnis copies exactly these three for modes 6 and 7.
        LookPattern(ANI_T_ATBACK, w, "T_%RELOAD#", stem.c_str(), level);
        LookPattern(ANI_T_AT, w, "T_%AIM_2_%SHOOT", stem.c_str());
        LookPattern(ANI_S_ATEND, w, "S_%SHOOT", stem.c_str());
    }
}
