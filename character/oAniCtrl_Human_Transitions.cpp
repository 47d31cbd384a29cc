// ============================================================================
//  oAniCtrl_Human_Transitions.cpp - changes between running, walking and
//  sneaking, between dry land, wading and swimming, and always-walk
//
//  A walk-mode change always plays a transition animation; the Start
//  operations only look one up (into nextWalkModeAni), so that a caller that
//  finds none may try again next frame without anything having changed.
// ============================================================================
#include "oAniCtrl_Human.h"
#include "oAniNameHint.h"

#include "oNpcInterface.h"
#include "oWorld.h"
#include "zModel.h"
#include "zModelProto.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

// Script guild 19 sneaks without a weapon stance.
constexpr int kWeaponlessSneakGuild = 19;
constexpr int kLastHumanGuild = 17;
constexpr int kSneakTalentMask = 1;

// Where a name asked by oFindAniByName stood last; keyed by the name's
// address, so that a clash only costs a search.
struct zTAniHint {
    const char* name = nullptr;
    int         at = -1;
};
constexpr size_t kNumAniHints = 64;
thread_local zTAniHint aniHints[kNumAniHints];

} // namespace

// The posture tests ask the model for the same few names every frame. Each
// name keeps the place in the model's list (sorted by name) where it was
// found or would stand; where the neighbours there still prove it (the name
// there and unique, or absent between them), that is the search's answer
// without the search. Any other place sends the name to the model's search
// and moves the hint.
zCModelAniInst* oFindAniByName(const zCModel& model, const char* name)
{
    const int num = model.aniInstList.GetNumInArray();
    const zCModelPrototype* base = model.GetBaseProto();
    const bool byBase = base && base->anis.GetNumInArray() == num;  // as the model's search reads the names
    const auto nameAt = [&](int i) -> std::string_view {
        return byBase ? base->anis[i]->aniName : model.aniInstList[i]->protoAni->aniName;
    };
    const std::string_view key(name);
    zTAniHint& hint = aniHints[(reinterpret_cast<uintptr_t>(name) >> 3) % kNumAniHints];
    if (hint.name == name && hint.at >= 0 && hint.at <= num) {
        const int at = hint.at;
        const bool below = at == 0 || nameAt(at - 1) < key;
        if (below && at < num && nameAt(at) == key && (at + 1 == num || key < nameAt(at + 1)))
            return model.aniInstList[at];
        if (below && (at == num || key < nameAt(at)))
            return nullptr;
    }
    zCModelAniInst* found = model.GetAniInst(name);
    int lo = 0, hi = num;                                       // where the name stands or would stand
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (nameAt(mid) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    hint = { name, lo };
    return found;
}

// StartAniInst lists an instance on a channel before it marks it active, and
// StopAniInst unmarks it before it takes it off; an overlay puts an ani of
// the same name in the place it replaces, and a search by instance reads the
// instances' own names. So the instance a name finds is active only on a
// channel, under that name: a name no channel carries is not active. A
// channel that carries it sends the question to the search, which also
// answers for an instance left on its channel inactive or a second of that
// name.
int oIsAniActiveByName(const zCModel& model, const char* name)
{
    const std::string_view key(name);
    const int numActive = std::min<int>(model.numActiveAnis, zCModel::zMDL_MAX_ANIS_PARALLEL);
    for (int i = 0; i < numActive; i++) {
        const zCModelAniInst* inst = model.aniChannels[i];
        if (inst && inst->protoAni && std::string_view(inst->protoAni->aniName) == key) {
            const zCModelAniInst* found = oFindAniByName(model, name);
            return found && found->IsActive() ? 1 : 0;
        }
    }
    return 0;
}

const char* oCAniCtrl_Human::GetWalkWord(int walkMode)
{
    static const char* const kWords[3] = { "RUN", "WALK", "SNEAK" };
    return walkMode >= 0 && walkMode <= 2 ? kWords[walkMode] : "";
}

// ----------------------------------------------------------------------------
//  Model helpers
// ----------------------------------------------------------------------------

bool oCAniCtrl_Human::IsActive(zCModelAniInst* ani) const { return ani && ani->IsActive(); }
bool oCAniCtrl_Human::IsAlone(zCModelAniInst* ani) const { return model && ani && model->IsAniActiveAlone(ani); }
bool oCAniCtrl_Human::IsActiveByName(const char* name) const { return model && oIsAniActiveByName(*model, name); }
bool oCAniCtrl_Human::IsAloneByName(const char* name) const { return model && IsAlone(oFindAniByName(*model, name)); }

void oCAniCtrl_Human::Start(zCModelAniInst* ani)
{
    if (model && ani)
        model->StartAniInst(ani, zCModel::zMDL_STARTANI_DEFAULT);
}

void oCAniCtrl_Human::StopLayer20Anis()
{
    if (model)
        model->StopAnisOfLayers(20, 20);
}

zCModelAniInst* oCAniCtrl_Human::FindAni(const zTEXT& name) const { return model ? model->GetAniInst(name) : nullptr; }

void oCAniCtrl_Human::PrintMessage(const char* text)
{
    if (ogameSessionLink)
        ogameSessionLink->PrintMessage(text);
}

int oCAniCtrl_Human::PresentFightMode() const { return npc ? npc->GetFightMode() : 0; }

// ----------------------------------------------------------------------------
//  Run, walk and sneak
// ----------------------------------------------------------------------------

int oCAniCtrl_Human::PrepareTransition(const zTEXT& standing, const zTEXT& moving, int target)
{
    // The stand test comes first: a stand and a loop blending into each
    // other count as neither.
    if (IsAlone(GetAni(CUR_WALK + STEM_S)))
        Slot(ANI_NEXT_WALKMODE) = standing.empty() ? nullptr : FindAni(standing);
    else if (IsAlone(GetAni(CUR_WALK + STEM_FWDL)))
        Slot(ANI_NEXT_WALKMODE) = moving.empty() ? nullptr : FindAni(moving);
    nextWalkMode = target;
    return IsUsableStand(GetAni(ANI_NEXT_WALKMODE)) ? 1 : 0;
}

int oCAniCtrl_Human::StartWalkModeTransition(int target)
{
    Slot(ANI_NEXT_WALKMODE) = nullptr;
    const int w = PresentFightMode();
    const zTEXT p = GetWalkPrefix(w);
    const bool guild19 = npc && npc->GetGuild() == kWeaponlessSneakGuild;
    const zTEXT from = zTEXT(GetWalkWord(walkMode));
    switch (target) {
    case WALKMODE_RUN:
        if (IsAlwaysWalk())
            return 0;
        if (walkMode == WALKMODE_WALK || walkMode == WALKMODE_SNEAK)
            return PrepareTransition("T_" + p + from + "_2_" + p + "RUN", "T_" + p + from + "L_2_" + p + "RUNL", 0);
        return PrepareTransition("", "", 0);
    case WALKMODE_WALK:
        if (walkMode == WALKMODE_RUN || walkMode == WALKMODE_SNEAK)
            return PrepareTransition("T_" + p + from + "_2_" + p + "WALK", "T_" + p + from + "L_2_" + p + "WALKL", 1);
        return PrepareTransition("", "", 1);
    case WALKMODE_SNEAK: {
        if (!npc || !npc->HasAnyTalent(kSneakTalentMask))
            return 0;
        const zTEXT sneak = guild19 ? zTEXT("SNEAK") : p + "SNEAK";
        if (walkMode == WALKMODE_RUN)
            return PrepareTransition("T_" + p + "RUN_2_" + sneak, "T_" + p + "RUNL_2_" + sneak + "L", 2);
        if (walkMode == WALKMODE_WALK && IsAlone(GetAni(CUR_WALK + STEM_S))) {
            // From walking there is no transition: the sneak stand itself.
            Slot(ANI_NEXT_WALKMODE) = guild19 ? GetAni(ANI_SNEAK + STEM_S, 0) : GetAni(ANI_SNEAK + STEM_S, w);
            nextWalkMode = 2;
            return IsUsableStand(GetAni(ANI_NEXT_WALKMODE)) ? 1 : 0;
        }
        return PrepareTransition("", "", 2);
    }
    default:
        return 0;
    }
}

int oCAniCtrl_Human::StartSneakTransition()
{
    Slot(ANI_NEXT_WALKMODE) = nullptr;
    const zTEXT p = GetWalkPrefix(PresentFightMode());
    const bool guild19 = npc && npc->GetGuild() == kWeaponlessSneakGuild;
    switch (walkMode) {
    case WALKMODE_RUN:
        if (npc && npc->HasAnyTalent(kSneakTalentMask)) {
            const zTEXT sneak = guild19 ? zTEXT("SNEAK") : p + "SNEAK";
            return PrepareTransition("T_" + p + "RUN_2_" + sneak, "T_" + p + "RUNL_2_" + sneak + "L", 2);
        }
        return PrepareTransition("T_" + p + "RUN_2_" + p + "WALK", "T_" + p + "RUNL_2_" + p + "WALKL", 1);
    case WALKMODE_WALK:
        if (IsAlwaysWalk())
            return 0;
        return PrepareTransition("T_" + p + "WALK_2_" + p + "RUN", "T_" + p + "WALKL_2_" + p + "RUNL", 0);
    case WALKMODE_SNEAK: {
        if (IsAlwaysWalk())
            return 0;
        const zTEXT sneak = guild19 ? zTEXT("SNEAK") : p + "SNEAK";
        return PrepareTransition("T_" + sneak + "_2_" + p + "RUN", "T_" + sneak + "L_2_" + p + "RUNL", 0);
    }
    default:
        return 0;
    }
}

void oCAniCtrl_Human::ApplyWalkModeTransition()
{
    StopLayer20Anis();
    Start(GetAni(ANI_NEXT_WALKMODE));
    walkMode = nextWalkMode;
    SetWalkMode(nextWalkMode);
}

// ----------------------------------------------------------------------------
//  Water
// ----------------------------------------------------------------------------

int oCAniCtrl_Human::CheckWaterWalkMode()
{
    const int f = PresentFightMode();
    zCModelAniInst* stand = GetAni(CUR_WALK + STEM_S);
    zCModelAniInst* fwd = GetAni(CUR_WALK + STEM_FWDL);
    zCModelAniInst* back = GetAni(CUR_WALK + STEM_BACKL);
    zCModelAniInst* jumpStand = GetAni(ANI_S_JUMPSTAND);
    switch (waterLevel) {
    case 0:
        if (walkMode == WALKMODE_WATER) {
            Slot(ANI_NEXT_WALKMODE) = nullptr;
            nextWalkMode = WALKMODE_RUN;
            zCModelAniInst* t = nullptr;
            if (IsAlone(stand))
                t = FindAni("T_WALK_2_RUN");
            else if (IsAlone(fwd))
                t = FindAni("T_WALKWL_2_RUNL");
            else if (IsAlone(back))
                t = FindAni("T_WALKWBL_2_RUNBL");
            else if (IsAlone(jumpStand))
                t = jumpStand;
            Slot(ANI_NEXT_WALKMODE) = t;
            if (t) {
                PrintMessage("< Switched to Run-Mode.>\n");
                ApplyWalkModeTransition();
            }
        }
        return 0;
    case 1:
        if (f == 0 && walkMode != WALKMODE_WATER) {
            const zTEXT word = GetWalkWord(walkMode);
            zCModelAniInst* t = nullptr;
            if (IsAlone(stand)) {
                if (walkMode == WALKMODE_RUN)
                    t = FindAni("T_" + word + "_2_WALK");
                else if (walkMode == WALKMODE_SNEAK)
                    t = GetAni(ANI_WALK + STEM_S, 0);
            } else if (IsAlone(fwd)) {
                t = FindAni("T_" + word + "L_2_WALKWL");
            } else if (IsAlone(back)) {
                t = FindAni("T_" + word + "L_2_WALKWBL");
            } else if (IsAlone(jumpStand)) {
                t = jumpStand;
            }
            if (t) {
                // Said once, when the switch starts: a wader standing in
                // walk mode 1 would otherwise be told so every frame.
                PrintMessage("< Switched to WaterWalk >\n");
                SetWalkMode(WALKMODE_WATER);
                Start(t);
            }
        } else if (f != 0 && walkMode != WALKMODE_WALK) {
            SetWalkMode(WALKMODE_WALK);
            Start(GetAni(CUR_WALK + STEM_S));
        }
        return 0;
    case 2:
        if (f != 0) {
            if (npc && npc->GetGuild() <= kLastHumanGuild) {
                Start(stand);
                npc->QueueRemoveWeapon();
                return 1;
            }
            if (npc)
                npc->QueueDropAll();
        }
        if (walkMode == WALKMODE_WATER) {
            PrintMessage("< Switched to Swim-Mode.>\n");
            if (IsAlone(fwd))
                StartAni("T_WALKWL_2_SWIMF");
            else if (IsAlone(back))
                StartAni("T_WALKWBL_2_SWIMB");
            else
                Start(GetAni(ANI_S_SWIM));
            moveState = zMV_STATE_SWIM;
            if (walkMode != WALKMODE_SWIM)
                SetWalkMode(WALKMODE_SWIM);
        }
        return 1;
    default:
        return 0;
    }
}

// ----------------------------------------------------------------------------
//  Always-walk and the stand
// ----------------------------------------------------------------------------

void oCAniCtrl_Human::ToggleAlwaysWalk(int keyDown)
{
    if (!keyDown) {
        walkKeyLatch = 1;
        return;
    }
    if (!walkKeyLatch)
        return;
    walkKeyLatch = 0;
    alwaysWalk = !alwaysWalk;
    PrintMessage(alwaysWalk ? "<Always walk on.>\n" : "<Always walk off.>\n");
}

int oCAniCtrl_Human::IsAlwaysWalk() { return alwaysWalk && npc && npc->IsPlayer() ? 1 : 0; }

void oCAniCtrl_Human::CheckStandAni()
{
    if (walkMode == WALKMODE_SNEAK && IsAlone(GetAni(ANI_WALK + STEM_S, PresentFightMode())))
        Start(GetAni(CUR_WALK + STEM_S));
    if (model && model->numActiveAnis == 0)
        InitStandAni();
}
