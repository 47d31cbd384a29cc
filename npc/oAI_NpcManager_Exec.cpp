// ============================================================================
//  oAI_NpcManager_Exec.cpp - the dispatch of the movement commands and the
//  executors that draw and put away weapons, change the walk mode, enter AI
//  states, wait, stand, and equip
// ============================================================================
#include "oAI_NpcMoveKit.h"

#include "oAI_CmdActor.h"
#include "oMob.h"
#include "oNpc.h"
#include "oWorldClock.h"
#include "winInput.h"
#include "zError.h"

#include <cstdint>

namespace {

using H = oCAniCtrl_Human;

constexpr int kKeySpellBook = 0x20;                             // held while putting a weapon away
// The first fight mode that counts as a spell mode: mode 8 opens the spell book in
// ExecRemoveWeapon1, mode 7 does not.
constexpr int kFirstSpellMode = 8;                              // magic, psi

// Returns true so that an executor can write `return Refuse(...)`: true means finished, and a
// command that cannot be carried out ends with a warning instead of being run again on the next
// pass.
bool Refuse(oCAI_NpcCommand* command, const char* what)
{
    zLOG::Warn(zTEXT("U:AI:") + oCAI_NpcManager::GetTypeName(command->commandType) + ": " + what + "; nothing done");
    return true;
}

// The focus NPC learns that the player put the weapon away.
void TellFocusOfRemoval(const oCMoveStep& s)
{
    if (s.npc && s.npc->IsPlayer())
        if (oCNpc* focus = s.npc->GetFocusNpc())
            focus->AssessRemoveWeapon(s.npc);
}

// The interactive object the NPC uses; leave it, false while leaving.
bool LeaveMob(const oCMoveStep& s, bool wait)
{
    // A host that is no oCAI_NpcActor leaves mob null and returns just below, so actor is valid
    // wherever it is used further down.
    auto* actor = dynamic_cast<oCAI_NpcActor*>(s.host);
    oCMobInter* mob = actor ? actor->GetInteractMob() : nullptr;
    if (!mob)
        return true;
    // With wait set, a true result from DoLeave keeps the object assigned, and the next pass asks
    // again. Without wait, DoLeave is still called, but its result is ignored and the object is
    // cleared at once.
    if (mob->DoLeave(dynamic_cast<oCVob*>(s.self)) && wait)
        return false;
    actor->SetInteractMob(nullptr);
    return true;
}

// The first inventory item of a main category that passes `fits`.
template <class F>
oCItem* FirstItem(oCNpc* npc, int mainCategory, F fits)
{
    for (int i = 0; i < npc->inventory.GetNumItemsTotal(); ++i) {
        // An empty slot is skipped. Where several items fit, the lowest inventory index wins.
        oCItem* item = npc->inventory.GetItemOfAll(i);
        if (item && item->block.mainCategory == mainCategory && fits(*item))
            return item;
    }
    return nullptr;
}

// The item a command names: a vob of the world, or one of the NPC's own
// items by its ID (inventory items are in no world, where the command's
// lookup searches).
oCItem* NamedItem(const oCMoveStep& s, int mainCategory)
{
    // A vob found by the command's own lookup is returned whatever its main category; the category
    // filter applies to the inventory search below.
    if (auto* item = dynamic_cast<oCItem*>(s.command->GetTargetVob()))
        return item;
    // No target at all means the command names no item. The equip executors take the null as a cue
    // to pick one themselves.
    if (!s.command->targetVob)
        return nullptr;
    const int id = s.command->targetVobID;
    return FirstItem(s.npc, mainCategory, [id](const oCItem& i) { return i.GetID() == id; });
}

} // namespace

// ----------------------------------------------------------------------------
//  The dispatch
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecMoveCommand(bool& finished)
{
    // Two results leave this method: the return value says whether the type belongs to this
    // dispatch, and finished says whether the command is done. An executor that returns false is
    // still in progress and must be able to run again from the state it keeps in the command.
    bool (oCAI_NpcManager::*exec)() = nullptr;
    switch (currentCommand->commandType) {
    case AIT_ROBUSTTRACE:           exec = &oCAI_NpcManager::ExecRobustTrace; break;
    case AIT_GOTOVOB:               exec = &oCAI_NpcManager::ExecGoToVob; break;
    case AIT_GOROUTE:               exec = &oCAI_NpcManager::ExecGoRoute; break;
    case AIT_DRAWWEAPON:            exec = &oCAI_NpcManager::ExecDrawWeapon; break;
    case AIT_DRAWWEAPON1:           exec = &oCAI_NpcManager::ExecDrawWeapon1; break;
    case AIT_DRAWWEAPON2:           exec = &oCAI_NpcManager::ExecDrawWeapon2; break;
    case AIT_REMOVEWEAPON:          exec = &oCAI_NpcManager::ExecRemoveWeapon; break;
    case AIT_REMOVEWEAPON1:         exec = &oCAI_NpcManager::ExecRemoveWeapon1; break;
    case AIT_REMOVEWEAPON2:         exec = &oCAI_NpcManager::ExecRemoveWeapon2; break;
    case AIT_CHOOSENEXTWEAPON:      exec = &oCAI_NpcManager::ExecChooseNextWeapon; break;
    case AIT_SETWALKMODE:           exec = &oCAI_NpcManager::ExecSetWalkMode; break;
    case AIT_SETTOATTACK:           exec = &oCAI_NpcManager::ExecSetToAttack; break;
    case AIT_SETTOIDLE:             exec = &oCAI_NpcManager::ExecSetToIdle; break;
    case AIT_DOSTATE:               exec = &oCAI_NpcManager::ExecDoState; break;
    case AIT_WAITTILLEND:           exec = &oCAI_NpcManager::ExecWaitTillEnd; break;
    case AIT_STAND:                 exec = &oCAI_NpcManager::ExecStand; break;
    case AIT_STANDUP:               exec = &oCAI_NpcManager::ExecStandUp; break;
    case AIT_EQUIPMELEEWEAPON:      exec = &oCAI_NpcManager::ExecEquipMeleeWeapon; break;
    case AIT_EQUIPRANGEDWEAPON:     exec = &oCAI_NpcManager::ExecEquipRangedWeapon; break;
    case AIT_EQUIPARMOR:            exec = &oCAI_NpcManager::ExecEquipArmor; break;
    case AIT_UNEQUIPMELEEWEAPON:    exec = &oCAI_NpcManager::ExecUnequipMeleeWeapon; break;
    case AIT_UNEQUIPRANGEDWEAPON:   exec = &oCAI_NpcManager::ExecUnequipRangedWeapon; break;
    case AIT_UNEQUIPARMOR:          exec = &oCAI_NpcManager::ExecUnequipArmor; break;
    case AIT_TURN:                  exec = &oCAI_NpcManager::ExecTurn; break;
    case AIT_TURNTOVEC:             exec = &oCAI_NpcManager::ExecTurnToVec; break;
    case AIT_TURNTOVOB:             exec = &oCAI_NpcManager::ExecTurnToVob; break;
    case AIT_TURNAWAY:              exec = &oCAI_NpcManager::ExecTurnAway; break;
    case AIT_WHIRLAROUND:           exec = &oCAI_NpcManager::ExecWhirlAround; break;
    case AIT_LOOKAT:                exec = &oCAI_NpcManager::ExecLookAt; break;
    case AIT_STOPLOOKAT:            exec = &oCAI_NpcManager::ExecStopLookAt; break;
    case AIT_WATCHVOB:              exec = &oCAI_NpcManager::ExecWatchVob; break;
    case AIT_POINTAT:               exec = &oCAI_NpcManager::ExecPointAt; break;
    case AIT_POINTATVOB:            exec = &oCAI_NpcManager::ExecPointAtVob; break;
    case AIT_STOPPOINTAT:           exec = &oCAI_NpcManager::ExecStopPointAt; break;
    case AIT_STEPFORWARD:           exec = &oCAI_NpcManager::ExecStepForward; break;
    case AIT_STEPBACKWARD:          exec = &oCAI_NpcManager::ExecStepBackward; break;
    case AIT_JUMPUPLOW:             exec = &oCAI_NpcManager::ExecJumpUpLow; break;
    case AIT_JUMPUPMID:             exec = &oCAI_NpcManager::ExecJumpUpMid; break;
    case AIT_JUMPFORWARD:           exec = &oCAI_NpcManager::ExecJumpForward; break;
    case AIT_CLIMBUP:               exec = &oCAI_NpcManager::ExecClimbUp; break;
    case AIT_FOLLOW:                exec = &oCAI_NpcManager::ExecFollow; break;
    case AIT_FLEE:                  exec = &oCAI_NpcManager::ExecFlee; break;
    case AIT_BLOWAWAY:              exec = &oCAI_NpcManager::ExecBlowAway; break;
    // finished stays untouched here, so the caller must not read it after a false return.
    default:                        return false;
    }
    // Without an NPC or its vob there is nothing to move, so the command counts as done and the
    // executor is not entered.
    finished = !npc || !npc->GetHostVob() ? true : (this->*exec)();
    return true;
}

// ----------------------------------------------------------------------------
//  Weapons
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecDrawWeapon()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    // The mode is tested while flag is still 0. The flag is set right after, because the fight
    // mode may change while the weapon is being drawn, and a later pass must not take that for a
    // weapon that was already out.
    if (!c->flag && s.FightMode() != 0)
        return true;
    if (!s.ctrl)
        return true;
    c->flag = 1;
    s.StopLayer20();
    if (s.character)
        s.character->HandleAniEvent();
    if (!c->started) {
        if (s.npc) {
            for (int hand : { NPC_SLOT_RIGHTHAND, NPC_SLOT_LEFTHAND }) {
                // Anything in the hands other than the weapon itself is taken out of its slot
                // before the draw starts. This repeats on each pass until StartDrawWeapon
                // succeeds.
                zCVob* held = s.npc->GetSlotVob(hand);
                if (held && held != s.npc->GetWeapon())
                    s.npc->RemoveFromSlot(hand, 1);
            }
        }
        // A failed start leaves started at 0 and is tried again on the next pass. A successful one
        // also returns false, so FinishDrawWeapon is first asked one pass later.
        c->started = s.ctrl->StartDrawWeapon(c->intArg1) ? 1 : 0;
        return false;
    }
    if (!s.ctrl->FinishDrawWeapon())
        return false;
    if (s.npc && s.npc->IsPlayer())
        s.npc->NotifyDrawWeapon();
    return true;
}

// The first half of ExecDrawWeapon as a command of its own: it repeats until StartDrawWeapon
// succeeds and leaves both the finish and the player's notification to ExecDrawWeapon2.
bool oCAI_NpcManager::ExecDrawWeapon1()
{
    oCMoveStep s(*this);
    if (s.character)
        s.character->HandleAniEvent();
    return !s.ctrl || s.ctrl->StartDrawWeapon(s.command->intArg1);
}

bool oCAI_NpcManager::ExecDrawWeapon2()
{
    oCMoveStep s(*this);
    if (s.character)
        s.character->HandleAniEvent();
    // Without an animation controller there is no draw to wait for, but the player's notification
    // below is still sent.
    if (s.ctrl && !s.ctrl->FinishDrawWeapon())
        return false;
    if (s.npc && s.npc->IsPlayer())
        s.npc->NotifyDrawWeapon();
    return true;
}

bool oCAI_NpcManager::ExecRemoveWeapon()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    // The flag works the other way round from ExecDrawWeapon: a set flag allows the early exit at
    // fight mode 0. It is cleared below, so that a mode dropping to 0 during the removal does not
    // end the command before FinishRemoveWeapon has succeeded.
    if ((c->flag && s.FightMode() == 0) || !s.ctrl)
        return true;
    c->flag = 0;
    if (s.character)
        s.character->HandleAniEvent();
    if (!c->started) {
        c->started = s.ctrl->StartRemoveWeapon() ? 1 : 0;
        return false;
    }
    if (!s.ctrl->FinishRemoveWeapon())
        return false;
    // Reached on the pass that completes the removal, so the focus NPC is told once per command.
    TellFocusOfRemoval(s);
    return true;
}

// The first half of the removal: it ends when StartRemoveWeapon succeeds. The focus NPC is not
// told here but in ExecRemoveWeapon2.
bool oCAI_NpcManager::ExecRemoveWeapon1()
{
    oCMoveStep s(*this);
    if (s.character)
        s.character->HandleAniEvent();
    if (s.ctrl && !s.ctrl->StartRemoveWeapon())
        return false;
    const int mode = s.FightMode();
    if (s.IsPlayer() && WinKeyState[kKeySpellBook] && mode >= kFirstSpellMode)
        s.character->OpenSpellBook(mode);
    return true;
}

bool oCAI_NpcManager::ExecRemoveWeapon2()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    if (!s.ctrl)
        return true;
    if (!c->started) {
        // Done on the first pass, before FinishRemoveWeapon is asked. A value outside the weapon
        // modes, such as -1, leaves the controller's mode as it is.
        if (c->intArg1 >= 0 && c->intArg1 < H::NUM_WEAPONMODES)
            s.ctrl->weaponMode = c->intArg1;
        c->started = 1;
    }
    if (s.character)
        s.character->HandleAniEvent();
    if (!s.ctrl->FinishRemoveWeapon())
        return false;
    TellFocusOfRemoval(s);
    return true;
}

bool oCAI_NpcManager::ExecChooseNextWeapon()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    if (!s.ctrl)
        return true;
    if (s.character)
        s.character->HandleAniEvent();
    if (!c->started) {
        // Set before the switch, so later passes just wait and do not move on by another weapon. A
        // negative argument steps back by one; zero and positive ones step forward.
        c->started = 1;
        // No other mode to switch to (or no weapon out): nothing to wait for.
        if (!s.ctrl->SwitchWeapon(c->intArg1 < 0 ? -1 : 1))
            return true;
    }
    // Done once the weapon stand of the selected mode runs. The row is looked up on each pass, so
    // it follows wmodeSelect if that changes meanwhile.
    return s.Runs(s.Row(oCAniCtrl_Human::ANI_S_WEAPON, s.ctrl->wmodeSelect));
}

// ----------------------------------------------------------------------------
//  The walk mode: from the stand that runs to the target's, through the
//  fight mode's transition between them
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecSetWalkMode()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    const int target = c->intArg4;
    if (!s.ctrl)
        return true;
    // Besides rejecting bad input, this check keeps target usable as an index into the three
    // stands below.
    if (target < H::WALKMODE_RUN || target > H::WALKMODE_SNEAK)
        return Refuse(c, "no walk mode to walk in");
    // The current mode is compared on the first pass alone: change() sets the new mode as soon as
    // the transition starts, so a later comparison would end the command before the target stand
    // runs.
    if (!c->started) {
        if (s.ctrl->GetWalkMode() == target)
            return true;
        c->started = 1;
    }
    // change() stores the stand to wait for in ani. From run to sneak, one pass starts the
    // transition and returns false, and a later pass finds the sneak stand running and ends here.
    if (c->ani && s.Runs(c->ani))
        return true;
    // A fight mode outside the weapon modes falls back to 0. Rows that do not depend on the mode
    // are read at 0 as well.
    const int w = s.FightMode() >= 0 && s.FightMode() < H::NUM_WEAPONMODES ? s.FightMode() : 0;
    auto row = [&](int r) { return s.Row(r, H::IsModeRow(r) ? w : 0); };
    // The order must match the walk mode constants, since the array is indexed by them.
    zCModelAniInst* const stands[3] = { row(H::ANI_RUN + H::STEM_S), row(H::ANI_WALK + H::STEM_S),
                                        row(H::ANI_SNEAK + H::STEM_S) };
    // From `from` to the target: through `transition` (or the stand itself
    // with none needed); false when the way is missing.
    auto change = [&](zCModelAniInst* transition, bool needed) {
        // The walk mode is set after this test, so a missing transition leaves mode and animation
        // unchanged.
        if (!transition && needed)
            return false;
        s.ctrl->SetWalkMode(target);
        s.Start(transition ? transition : stands[target]);
        c->ani = stands[target];
        return true;
    };
    bool started = true;
    if (s.Runs(stands[target])) {
        s.ctrl->SetWalkMode(target);                            // already there: nothing to start
        return true;
    } else if (s.Runs(stands[H::WALKMODE_WALK])) {
        // From walk, running needs its transition, while the sneak stand is started directly.
        started = target == H::WALKMODE_RUN ? change(row(H::ANI_T_WALK_2_RUN), true) : change(nullptr, false);
    } else if (s.Runs(stands[H::WALKMODE_RUN])) {
        // Target run was already dealt with by the first branch, so anything other than walk is
        // sneak here.
        started = change(row(target == H::WALKMODE_WALK ? H::ANI_T_RUN_2_WALK : H::ANI_T_RUN_2_SNEAK), true);
    } else if (s.Runs(stands[H::WALKMODE_SNEAK])) {
        // Towards walk, the walk stand itself is passed as the transition, so it starts at once,
        // and a missing one counts as a missing way.
        started = target == H::WALKMODE_WALK ? change(stands[H::WALKMODE_WALK], true)
                                             : change(row(H::ANI_T_SNEAK_2_RUN), true);
    }
    // A missing animation ends the command; waiting would not make it appear. If none of the three
    // stands runs, started stays true and the command tries again on the next pass.
    if (!started)
        return true;
    StandAtCommandPos();
    return false;
}

// ----------------------------------------------------------------------------
//  AI states
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecSetToAttack()
{
    oCMoveStep s(*this);
    // The player is left out: this command does not change the player's state or enemy.
    if (!s.npc || s.npc->IsPlayer())
        return true;
    s.npc->stateMachine.ChangeProgramStatePerc(oCNpcStateMachine::NPC_AISTATE_ATTACK, -1);
    // A target that is missing or not an NPC makes the cast null, and that null is passed on as
    // the enemy.
    s.npc->SetEnemy(dynamic_cast<oCNpc*>(s.command->GetTargetVob()));
    return true;
}

bool oCAI_NpcManager::ExecSetToIdle()
{
    oCMoveStep s(*this);
    // Asked for on each pass until the stand runs; the AI state is changed after that, not in the
    // middle of another animation.
    s.GoToStand();
    if (!s.InStand())
        return false;
    if (s.character)
        s.character->StartAIState(0);
    // Putting the weapon away becomes a command of its own in the queue, so this one ends without
    // waiting for it.
    if (s.FightMode() != 0)
        QueueRemoveWeapon();
    return true;
}

bool oCAI_NpcManager::ExecDoState()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    if (!s.npc)
        return true;
    oCWorldClock* clock = oCNpcStateMachine::GetWorldClock();
    // No duration, or no clock to measure it with: the state starts without a time window.
    if (c->intArg3 == 0 || !clock) {
        s.npc->stateMachine.StartScriptState(c->intArg1, -1, 1);
        return true;
    }
    int hour = 0, minute = 0;
    clock->GetTime(hour, minute);
    // The start time is written back into the command; intArg3, the duration in minutes, is kept.
    c->intArg4 = hour;
    c->intArg2 = minute;
    // Minutes carry into hours, hours wrap at 24; any count of minutes.
    constexpr int64_t kDay = 24 * 60;
    // Worked examples: 23:50 plus 30 gives 1460, which wraps to 20, so 0:20. 0:10 minus 30 gives
    // -20, which the added day turns into 1420, so 23:40. The sum is 64-bit, so a large duration
    // cannot overflow it. Whole days drop out: 1440 minutes end at the start time.
    const int64_t end = ((int64_t(hour) * 60 + minute + c->intArg3) % kDay + kDay) % kDay;
    s.npc->stateMachine.StartScriptState(c->intArg1, -1, 0);
    s.npc->stateMachine.SetStateTime(hour, minute, int(end / 60), int(end % 60), c->name);
    return true;
}

bool oCAI_NpcManager::ExecWait()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    // NaN never compares as less than or equal to zero and infinity never counts down, so either
    // would keep the command waiting forever.
    if (!std::isfinite(c->value1.f))
        return Refuse(c, "no time to wait");
    c->started = 1;
    if (!(s.model && s.model->IsAniActiveByName("S_LEAN")) && !s.InStand())
        StandAtCommandPos();
    // value1 holds the milliseconds left. With 100 to wait and 40 per pass it goes 60, 20, -20 and
    // ends on the third pass. Zero or a negative time ends on the first.
    c->value1.f -= float(oWholeFrameMs());
    return c->value1.f <= 0.0f;
}

bool oCAI_NpcManager::ExecWaitTillEnd()
{
    oCAI_NpcHost* other = oCAI_NpcHost::OfVob(currentCommand->GetTargetVob());
    if (!other)
        return true;
    oCAI_NpcManager* queue = other->GetNpcManager();
    // Both must hold: the other host is out of cutscenes and its queue is empty. A host without a
    // queue counts as having an empty one.
    return !other->IsInCutscene() && (!queue || queue->IsEmpty());
}

// ----------------------------------------------------------------------------
//  Standing
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecStand()
{
    oCMoveStep s(*this);
    if (!LeaveMob(s, true))
        return false;
    // With flag set, movement is scaled to zero while the NPC comes to a stand; the line before
    // the final return restores it.
    if (s.command->flag)
        s.SetMoveScale(0.0f, 0.0f, 0.0f);
    // A running aim is led out through its own transition before the stand is asked for.
    if (s.Runs(s.Row(H::CUR_AIM)))
        s.Start(s.Row(H::CUR_AIM_TO_WALK));
    s.GoToStand();
    if (!s.InStand())
        return false;
    // An NPC still in the sleep state is moved to state 0 once it stands.
    if (s.character && s.character->IsInState(oCNpcStateMachine::NPC_AISTATE_SLEEP))
        s.character->StartAIState(0);
    // Runs whether or not flag was set, so a finished command leaves the full scale behind.
    s.SetMoveScale(1.0f, 1.0f, 1.0f);
    return true;
}

bool oCAI_NpcManager::ExecStandUp()
{
    oCMoveStep s(*this);
    // The object is released without waiting for the leave to play out, unlike in ExecStand. The
    // first pass clears it, so later passes skip straight to the stand.
    LeaveMob(s, false);
    s.GoToStand();
    return s.InStand();
}

// ----------------------------------------------------------------------------
//  Equipment, all at once
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecEquipMeleeWeapon()
{
    oCMoveStep s(*this);
    if (!s.npc)
        return true;
    oCItem* item = NamedItem(s, ITEM_CAT_MELEE);
    if (!item)
        item = FirstItem(s.npc, ITEM_CAT_MELEE, [](const oCItem&) { return true; });
    s.npc->EquipMeleeWeapon(item);
    return true;
}

bool oCAI_NpcManager::ExecEquipRangedWeapon()
{
    oCMoveStep s(*this);
    if (!s.npc)
        return true;
    // A named item is taken as it is; the requirements are tested just for the fallback search.
    oCItem* item = NamedItem(s, ITEM_CAT_RANGED);
    // Without one: the first ranged weapon the NPC may use.
    if (!item)
        item = FirstItem(s.npc, ITEM_CAT_RANGED, [&](const oCItem& i) { return s.npc->MeetsRequirements(i); });
    s.npc->EquipRangedWeapon(item);
    return true;
}

bool oCAI_NpcManager::ExecEquipArmor()
{
    oCMoveStep s(*this);
    if (!s.npc)
        return true;
    oCItem* item = NamedItem(s, ITEM_CAT_ARMOR);
    if (!item)
        item = FirstItem(s.npc, ITEM_CAT_ARMOR,
                         [&](const oCItem& i) { return s.npc->MeetsRequirements(i) && i.HasFlag(ITEM_CAT_ARMOR); });
    // With no suitable armor, nothing is changed and the command still ends.
    if (item)
        s.npc->WearItem(item);
    return true;
}

bool oCAI_NpcManager::ExecUnequipMeleeWeapon()
{
    oCMoveStep s(*this);
    // Nothing equipped is no error: the command simply ends.
    if (s.npc)
        if (oCItem* item = s.npc->GetEquippedMeleeWeapon())
            s.npc->RemoveItemEffects(item);
    return true;
}

bool oCAI_NpcManager::ExecUnequipRangedWeapon()
{
    oCMoveStep s(*this);
    if (s.npc)
        if (oCItem* item = s.npc->GetEquippedRangedWeapon())
            s.npc->RemoveItemEffects(item);
    return true;
}

bool oCAI_NpcManager::ExecUnequipArmor()
{
    oCMoveStep s(*this);
    // The worn armor is found by scanning the inventory for the equipped flag, so the first armor
    // item that carries it is the one taken off.
    if (s.npc)
        if (oCItem* item = FirstItem(s.npc, ITEM_CAT_ARMOR, [](const oCItem& i) { return i.HasFlag(ITEM_EQUIPPED); }))
            s.npc->RemoveItemEffects(item);
    return true;
}
