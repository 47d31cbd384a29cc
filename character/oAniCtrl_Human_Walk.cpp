// ============================================================================
//  oAniCtrl_Human_Walk.cpp - walk modes, stand animations and fight slots
// ============================================================================
#include "oAniCtrl_Human.h"

#include "oNpcInterface.h"
#include "zError.h"
#include "zModel.h"

namespace {

constexpr int kReportId = -1;

// The guild-values array of each melee weapon mode's base fight range.
constexpr int kRangeArray[6] = { 0, 16, 17, 18, 20, 21 };

} // namespace

// Copies handles by index, missing ones included, so no animation of the previous stem stays
// behind in the current slots.
void oCAniCtrl_Human::CopyStemToCurrent(int firstRow, int mode)
{
    for (int i = 0; i < NUM_STEM_ROWS; i++)
        Slot(CUR_WALK + i) = GetAni(firstRow + i, mode);
}

// Points the current slots at the animations of mode m and sets the collision reactions. It starts
// nothing itself; callers start the stand or transition.
void oCAniCtrl_Human::SetWalkMode(int m)
{
    const int w = npc ? npc->GetFightMode() : 0;
    // If the weapon mode is refused, no later branch matches a land mode either, so slots and
    // walkMode stay as they were and only the chasm rule at the end applies.
    if (m >= WALKMODE_RUN && m <= WALKMODE_SNEAK && CheckWeaponMode(w, "SetWalkMode")) {
        static const int kStem[3] = { ANI_RUN, ANI_WALK, ANI_SNEAK };
        static const int kToItemAim[3] = { ANI_T_RUN_2_IAIM, ANI_T_WALK_2_IAIM, ANI_T_SNEAK_2_IAIM };
        static const int kFromItemAim[3] = { ANI_T_IAIM_2_RUN, ANI_T_IAIM_2_WALK, ANI_T_IAIM_2_SNEAK };
        CopyStemToCurrent(kStem[m], w);
        Slot(CUR_JUMPBACK) = m == WALKMODE_RUN ? GetAni(ANI_T_JUMPB, w) : nullptr;
        if (m == WALKMODE_RUN)
            for (int i = 0; i < 3; i++)
                Slot(CUR_FWDL_TO_JUMP + i) = GetAni(ANI_T_RUNL_2_JUMP + i, w);
        Slot(CUR_TO_ITEMAIM) = GetAni(kToItemAim[m], w);
        Slot(CUR_FROM_ITEMAIM) = GetAni(kFromItemAim[m], w);
        // Must follow the stem copy, because both the stand and the two backward stop rows it
        // links come from the new stem.
        LinkTransitionsToStand(GetAni(CUR_WALK + STEM_S));
        walkMode = m;
        if (m == WALKMODE_RUN) {
            SetCollisionReaction(zAIPL_DETECT_CHASMS, 0);
        } else {
            SetCollisionReaction(zAIPL_STUMBLE_REACTION, 0);
            const bool sneakingGuild19 = m == WALKMODE_SNEAK && npc && npc->GetTrueGuild() == 19;
            // Walking and sneaking detect chasms, except when the true guild is 19 and it sneaks.
            // The last lines of the method switch this off again for all but the player.
            SetCollisionReaction(zAIPL_DETECT_CHASMS, !sneakingGuild19);
        }
    } else if (m == WALKMODE_WATER) {
        // The water rows contain no stand of their own, so wading borrows the unarmed walk stand.
        Slot(CUR_WALK + STEM_S) = GetAni(ANI_WALK + STEM_S, 0);
        for (int i = 0; i < 7; i++) {
            Slot(CUR_WALK + STEM_START_FWD + i) = GetAni(ANI_WATER + i);
            Slot(CUR_WALK + STEM_START_BACK + i) = GetAni(ANI_WATER + 7 + i);
        }
        static const char* const kWaterTurns[4] = { "T_WALKWTURNL", "T_WALKWTURNR", "T_WALKWSTRAFEL", "T_WALKWSTRAFER" };
        // These four names are not in the handle table and are searched in the model on each entry
        // into water mode.
        for (int i = 0; i < 4; i++)
            Slot(CUR_WALK + STEM_TURNL + i) = model ? model->GetAniInst(kWaterTurns[i]) : nullptr;
        Slot(CUR_JUMPBACK) = nullptr;
        Slot(CUR_TO_ITEMAIM) = GetAni(ANI_T_WALK_2_IAIM, 0);
        Slot(CUR_FROM_ITEMAIM) = GetAni(ANI_T_IAIM_2_WALK, 0);
        LinkTransitionsToStand(GetAni(CUR_WALK + STEM_S));
        walkMode = WALKMODE_WATER;
    } else if (m == WALKMODE_SWIM || m == WALKMODE_DIVE) {
        Slot(CUR_TO_ITEMAIM) = nullptr;
        // The time is refilled only on a real change of mode, so setting the same mode again
        // doesn't extend it. The test needs the old walkMode and must stay above the assignment.
        if (walkMode != m)
            diveTime = m == WALKMODE_SWIM ? swimTimeLimit : diveTimeLimit;
        walkMode = m;
    }
    if (!npc || !npc->IsPlayer())
        SetCollisionReaction(zAIPL_DETECT_CHASMS, 0);
}

bool oCAniCtrl_Human::IsUsableStand(zCModelAniInst* ani) const
{
    return ani && ani->protoAni && ani->protoAni->aniType != zCModelAni::zMDL_ANI_TYPE_DISABLED;
}

// Takes the first usable stand of the weapon mode in the order run, walk, sneak, makes that the
// walk mode and starts it. If there is none, it warns and goes on with the stand already in the
// current slot.
void oCAniCtrl_Human::InitStandAni()
{
    const int w = npc ? npc->GetFightMode() : 0;
    if (CheckWeaponMode(w, "InitStandAni")) {
        if (IsUsableStand(GetAni(ANI_RUN + STEM_S, w))) {
            walkMode = WALKMODE_RUN;
            SetWalkMode(WALKMODE_RUN);
        } else if (IsUsableStand(GetAni(ANI_WALK + STEM_S, w))) {
            walkMode = WALKMODE_WALK;
            SetWalkMode(WALKMODE_WALK);
        } else if (IsUsableStand(GetAni(ANI_SNEAK + STEM_S, w))) {
            walkMode = WALKMODE_SNEAK;
            SetWalkMode(WALKMODE_SNEAK);
        } else {
            zLOG::Report(zERR_WARN, kReportId, "U:ANI:No Stand-Ani for current Weaponmode found.");
        }
    }
    zCModelAniInst* stand = GetAni(CUR_WALK + STEM_S);
    if (model && stand)
        model->StartAniInst(stand, zCModel::zMDL_STARTANI_DEFAULT);
    // Repeats the link for the case where no SetWalkMode call was reached. A null stand clears the
    // follow-ups.
    LinkTransitionsToStand(stand);
}

// The fight rows are rebuilt first so that they match the present talents; the run slots must be
// set before the stand is started from them.
void oCAniCtrl_Human::ResetToRunStand()
{
    BuildFightAniTable(npc ? npc->GetFightMode() : 0);
    SetWalkMode(WALKMODE_RUN);
    StartStandAni();
}

void oCAniCtrl_Human::SetStandAni(int t, const zTEXT& name)
{
    static const int kStands[3] = { ANI_RUN + STEM_S, ANI_WALK + STEM_S, ANI_SNEAK + STEM_S };
    if (t >= 0 && t <= 2) {
        // A reference into the table, so the assignment below changes the table itself. The old
        // handle is saved first because ReplaceNextAni needs it to find the links. An unknown name
        // empties the slot, but the links stay.
        zCModelAniInst*& slot = Slot(kStands[t]);
        zCModelAniInst* old = slot;
        slot = model ? model->GetAniInst(name) : nullptr;
        if (slot)
            ReplaceNextAni(old, slot);
        else
            zLOG::Report(zERR_WARN, kReportId, "U:ANICTRL:SetStandAni:Ani " + name + " not found.");
    }
    // With a weapon drawn, the current stand comes from another column, so only the table changes.
    if (!npc || npc->GetFightMode() != 0)
        return;
    zCModelAniInst*& stand = Slot(CUR_WALK + STEM_S);
    // Read before the slot changes, so that the old stand is stopped and the new one starts only
    // if a stand was playing.
    const bool playing = stand && stand->IsActive();
    if (playing && model)
        model->StopAniInst(stand, 1);
    if (walkMode >= WALKMODE_RUN && walkMode <= WALKMODE_SNEAK)
        stand = GetAni(kStands[walkMode]);
    if (playing && model && stand)
        model->StartAniInst(stand, zCModel::zMDL_STARTANI_DEFAULT);
}

void oCAniCtrl_Human::ReplaceNextAni(zCModelAniInst* oldAni, zCModelAniInst* newAni)
{
    // A missing old stand is linked from nowhere: every animation without a
    // follow-up would otherwise end in the new stand.
    if (!model || !oldAni)
        return;
    for (int i = 0; i < model->aniInstList.GetNumInArray(); i++)
        if (model->aniInstList[i]->nextAni == oldAni)
            model->aniInstList[i]->nextAni = newAni;
}

void oCAniCtrl_Human::LinkTransitionsToStand(zCModelAniInst* stand)
{
    // The last two rows are current slots whose handles change with the walk mode, which is why
    // each change links again.
    static const int kRows[] = {
        ANI_T_JUMPSTAND_2_STAND, ANI_T_JUMP_2_STAND, ANI_T_HANG_2_STAND, ANI_T_JUMPUPMID_2_STAND,
        ANI_T_JUMPUPLOW_2_STAND, ANI_T_STUMBLE, ANI_T_STUMBLEB, ANI_T_FALLEN_2_STAND, ANI_T_FALLENB_2_STAND,
        ANI_T_TORCH_2_STAND, CUR_WALK + STEM_STOP_BACKR, CUR_WALK + STEM_STOP_BACKL };
    for (int row : kRows)
        if (zCModelAniInst* ani = GetAni(row))
            ani->nextAni = stand;
}

// Copies the fight rows of mode w to the current slots at the same offsets, then derives the
// defend length, the parade frames and the fight range from them and the guild values.
void oCAniCtrl_Human::SelectFightAnis(int w)
{
    if (!CheckWeaponMode(w, "SelectFightAnis"))
        return;
    for (int row = ANI_T_WALKL_2_AIM; row <= ANI_T_AIM_2_WALK; row++)
        Slot(CUR_FIGHT + row - ANI_FIGHT_FIRST) = GetAni(row, w);
    if (w <= 5) {
        for (int row = ANI_T_ATTACKL; row <= ANI_FIGHT_LAST; row++)
            Slot(CUR_FIGHT + row - ANI_FIGHT_FIRST) = GetAni(row, w);
        auto frames = [](zCModelAniInst* ani) { return ani && ani->protoAni ? ani->protoAni->numFrames : 0; };
        // A missing animation counts as 0 frames: 6 frames into the defence and 10 in it give 16.
        defendFrames = frames(GetAni(CUR_AIM_TO_DEFEND)) + frames(GetAni(CUR_DEFEND));
        for (int i = 0; i < 3; i++)
            paradeOptFrame[i] = GetOptimalFrame(GetAni(CUR_PARADE + i));
    } else if (w <= 7) {
        Slot(CUR_ATBACK) = GetAni(ANI_T_ATBACK, w);
        Slot(CUR_AT) = GetAni(ANI_T_AT, w);
        Slot(CUR_ATEND) = GetAni(ANI_S_ATEND, w);
    }
    if (w >= 1 && w <= 5 && npc) {
        const int g = npc->GetTrueGuild();
        int v = 0;
        if (g >= 0 && g < oTGilValues::NUM_GUILDS) {
            // The array numbers count from 1, hence the minus 1: mode 4 has number 20 and reads
            // values[19].
            const int32_t* array = gilValues.values[kRangeArray[w] - 1];
            v = array[g];
            // A zero entry for a guild below 17 falls back to the value of guild 1; for higher
            // guilds the zero stands.
            if (v == 0 && g < 17)
                v = array[1];
        } else {
            zLOG::Report(zERR_WARN, kReportId, "U:ANI:SelectFightAnis: guild " + zTEXT(g) + " has no guild values");
        }
        npc->SetFightRangeBase(v);
    }
}

// Returns the number in the first DEF_OPT_FRAME event. An animation without that event gives 0
// silently, while a number of 0 or less is reported and still returned.
int oCAniCtrl_Human::GetOptimalFrame(zCModelAniInst* h)
{
    if (!h || !h->protoAni)
        return 0;
    const zCModelAni* ani = h->protoAni;
    for (int i = 0; i < ani->numAniEvents && ani->aniEvents; i++) {
        const zCModelAniEventRec& event = ani->aniEvents[i];
        if (event.tagString != "DEF_OPT_FRAME")
            continue;
        const int n = event.string[0].ToInt();
        if (n <= 0)
            zLOG::Report(zERR_WARN, kReportId, "U:ANI:Missing optimal frame :" + ani->aniName);
        return n;
    }
    return 0;
}
