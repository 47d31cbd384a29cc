// ============================================================================
//  oAI_CmdItems.cpp - the executors that move things between the world, the
//  inventory, the hands and the carry slot: items, carried objects, torches
//  and potions
//
//  Most run from the stand into the item-aim stand S_IAIM, from there into
//  the get, drop or throw stand, change the world there and go back to the
//  stand. Every change of the world happens with the NPC's movement closed
//  around it; every transition back to the stand gets the stand as its
//  follow-up (the stand itself when the model lacks it). A model that lacks
//  the first transition out of the stand changes the world at once, so that
//  the command cannot wait forever.
// ============================================================================
#include "oAI_CmdKit.h"

#include "oAIHuman.h"
#include "oItem.h"
#include "oNpc.h"

namespace {

using H = oCAniCtrl_Human;

constexpr int kGuildLastHuman = 17;                             // creatures above drop the weapon they hold
// ExecPutTorchLeft swaps from this frame upwards, ExecPutTorchRight from this frame downwards.
constexpr int kTorchSwapFrame = 4;
// Shares of the drinking animation's progress, from 0 to 1. They must keep this order, because
// each step requires the one before it.
constexpr float kDrinkTakeAt = 0.15f, kDrinkUseAt = 0.65f, kDrinkGoneAt = 0.85f;
// Kept in the command's intArg4. The value only moves forward while drinking, so no step is done
// twice.
enum { DRINK_START, DRINK_IN_HAND, DRINK_USED, DRINK_GONE };

// Null when there is no controller or it is of another kind; callers test it before they use the
// ignore list.
oCAIHuman* HumanAI(const oCActorStep& s) { return dynamic_cast<oCAIHuman*>(s.ctrl); }
bool Swimming(const oCActorStep& s) { return s.Runs(s.Row(H::ANI_S_SWIM)) || s.Runs(s.Row(H::ANI_S_DIVE)); }

// From the stand through the get stand S_IGET, where `take` changes the
// world, back to the stand (from the item aim too when `fromAim`); true
// once back. A model without the way into it takes at once.
template <class F> bool RunGetSequence(const oCActorStep& s, F&& take, bool fromAim)
{
    // `started` tells the way down from the way back: it is 0 until `take` has run and 1
    // afterwards. The stand therefore means "begin" at first and "finished" later.
    oCAI_NpcCommand* c = s.command;
    if (s.StandRuns()) {
        if (c->started)
            return true;
        if (!s.Ani(ACT_T_STAND_2_IGET)) {
            take();
            return true;
        }
        s.Start(s.Ani(ACT_T_STAND_2_IGET));
    } else if (fromAim && s.Runs(s.Row(H::ANI_S_IAIM))) {
        // Entries are reached by offset from ANI_T_IAIM_2_IDROP: +1 is the drop stand, +3 and +4
        // the way into the get stand and that stand, +6 and +7 the same for the throw. A row
        // inserted between them would shift all the executors that count this way.
        s.Start(c->started ? s.Row(H::CUR_FROM_ITEMAIM) : s.Row(H::ANI_T_IAIM_2_IDROP + 3));
    } else if (s.Runs(s.Row(H::ANI_T_IAIM_2_IDROP + 4)) && !c->started) {
        take();
        s.StartToStand(s.Ani(ACT_T_IGET_2_STAND));
        // The get stand may still be running at the next call; with `started` set, `take` is not
        // run a second time.
        c->started = 1;
    }
    return false;
}

// The torch changes hands, once per command.
void SwapHandsOnce(const oCActorStep& s)
{
    s.Bracket([&] { s.actor->SwapHands(); });
    s.command->started = 1;
}

} // namespace

// ----------------------------------------------------------------------------
//  Items from and to the world
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecTakeItem()
{
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    // Once taken, the item may be gone from the world (and merged into a
    // stack): the way back to the stand plays on without it.
    zCVob* item = c->GetTargetVob();
    if (!c->started && (!item || item == s.self))
        return s.Refuse("nothing to take");
    auto take = [&] { s.Bracket([&] { s.actor->TakeVob(item); }); };
    // RunGetSequence has no stage for swimming or diving and would wait there, so in water the
    // item is taken at once, without an animation.
    if (Swimming(s)) {
        take();
        return true;
    }
    // The item aim counts as a starting point as well, so an NPC already aiming need not return to
    // the stand first.
    return RunGetSequence(s, take, true);
}

bool oCAI_NpcManager::ExecDropItem()
{
    // `started` is set by the drop itself, intArg5 by the entry in the controller's ignore list.
    // The entry is made before the first animation and stays until the NPC stands again, so both
    // ways out have to remove it.
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    oCAIHuman* human = HumanAI(s);
    zCVob* item = c->GetTargetVob();
    if (!item) {
        // Gone meanwhile: the ignore list lets go of what it held.
        if (human && c->intArg5)
            human->RemoveIgnoredVob(c->targetVob);
        return c->started || s.Refuse("nothing to drop");
    }
    if (!c->intArg5) {
        if (human)
            human->AddIgnoredVob(item);
        c->intArg5 = 1;
    }
    auto drop = [&] { s.Bracket([&] { s.actor->DropVob(item); }); };
    if (!c->started) {
        if (s.StandRuns()) {
            // Without the transition the item is dropped here and control falls through to the end
            // check, where the stand still runs: the command finishes in this call and the ignore
            // entry goes with it.
            if (!s.Ani(ACT_T_STAND_2_IAIM)) {
                drop();
                c->started = 1;
            } else {
                s.Start(s.Ani(ACT_T_STAND_2_IAIM));
                return false;
            }
        } else if (s.Runs(s.Row(H::ANI_S_IAIM))) {
            s.Start(s.Row(H::ANI_T_IAIM_2_IDROP));
            return false;
        } else if (s.Runs(s.Row(H::ANI_T_IAIM_2_IDROP + 1))) {
            drop();
            s.StartToStand(s.Ani(ACT_T_IDROP_2_STAND));
            c->started = 1;
            return false;
        } else {
            return false;
        }
    }
    // The dropped item stays ignored while the NPC straightens up.
    if (!s.StandRuns())
        return false;
    if (human)
        human->RemoveIgnoredVob(item);
    return true;
}

bool oCAI_NpcManager::ExecTakeWeapon()
{
    // Uses the same sequence as ExecTakeItem, but what happens in the get stand differs: the
    // weapon goes through the inventory into the hand.
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    auto* weapon = dynamic_cast<oCItem*>(c->GetTargetVob());
    if (!weapon && !c->started)
        return s.Refuse("no weapon to take");
    auto take = [&] {
        if (!weapon)
            return;
        s.Bracket([&] {
            s.actor->RemoveVobFromWorld(weapon);
            // Guild 17 keeps what it holds, guild 18 drops it. The old weapon has to leave before
            // the new one is put in hand.
            if (npc->GetTrueGuild() > kGuildLastHuman)
                if (oCItem* held = s.actor->GetWeapon())
                    s.actor->DropVob(held);
            // A stack may have taken the weapon over, so the object that InsertItem returns goes
            // into the hand, not the one picked up.
            if (oCItem* held = s.actor->InsertItem(weapon))
                s.actor->PutWeaponInHand(held);
        });
    };
    // Unlike ExecTakeItem, this does not begin from the item aim; an NPC in that aim waits until
    // the stand runs.
    return RunGetSequence(s, take, false);
}

bool oCAI_NpcManager::ExecLookForItem()
{
    // Puts an item of the wanted instance into its slot in one call, without an animation. One
    // already in either hand is enough; otherwise a unit comes from the inventory, and failing
    // that a new one is created.
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    const int instance = c->intArg1;
    for (zCVob* held : { s.actor->GetRightHand(), s.actor->GetLeftHand() })
        if (auto* item = dynamic_cast<oCItem*>(held); item && item->GetInstance() == instance)
            return true;
    // Remembers where the item came from, because a refusal further down must return an owned unit
    // but destroy a created one.
    bool fromInventory = true;
    oCItem* item = s.actor->RemoveFromInventoryByInstance(instance, 1);
    if (!item) {
        fromInventory = false;
        item = s.actor->CreateItem(instance, 1);
    }
    if (!item)
        return s.Refuse(("no item of instance " + zTEXT(instance)).c_str());
    const zTEXT slotName = item->block.slotName.Get();
    // An item that names no slot goes into the right hand. A name that is not known gives a
    // negative index, which must not reach PutInSlot.
    const int slot = slotName.empty() ? NPC_SLOT_RIGHTHAND : oCNpc::GetSlotIndexByName(slotName);
    if (slot < 0) {
        // Back where it came from.
        if (fromInventory)
            s.actor->InsertItem(item);
        else
            s.actor->DestroyItem(item);
        return s.Refuse(("unknown slot \"" + slotName + "\"").c_str());
    }
    s.Bracket([&] {
        s.actor->InsertItemInWorld(item);
        s.actor->PutInSlot(slot, item, 0);
    });
    return true;
}

bool oCAI_NpcManager::ExecRemoveFromHand()
{
    oCActorStep s(*this);
    // Read before the loop, so that a drawn weapon stays in the hand while whatever else is held
    // goes.
    oCItem* weapon = s.actor->GetWeapon();
    s.Bracket([&] {
        for (int slot : { NPC_SLOT_RIGHTHAND, NPC_SLOT_LEFTHAND }) {
            zCVob* held = slot == NPC_SLOT_RIGHTHAND ? s.actor->GetRightHand() : s.actor->GetLeftHand();
            // The second argument is the drop flag: a thing that is in an inventory just leaves
            // the hand, anything else falls into the world.
            if (held && held != weapon)
                s.actor->RemoveFromSlot(slot, s.actor->IsInInventory(held) ? 0 : 1);
        }
    });
    return true;
}

bool oCAI_NpcManager::ExecDropAll()
{
    // Empties both hands at once, then picks the stance that fits the water. A dead NPC, or one
    // without a controller, gets no new animation.
    oCActorStep s(*this);
    s.Bracket([&] {
        s.actor->DropFromSlot(NPC_SLOT_RIGHTHAND);
        s.actor->DropFromSlot(NPC_SLOT_LEFTHAND);
    });
    if (s.actor->IsDead() || !s.ctrl)
        return true;
    const int level = s.ctrl->GetWaterLevel();
    // Levels 0 and 1 are passed on directly as the walk mode; from level 2 on the NPC swims, which
    // needs the move state set as well.
    if (level <= 1) {
        s.ctrl->SetWalkMode(level);
        s.Start(s.Stand());
    } else {
        s.ctrl->SetWalkMode(H::WALKMODE_SWIM);
        s.ctrl->SetMoveState(zMV_STATE_SWIM);
        s.Start(s.Row(H::ANI_S_SWIM));
    }
    return true;
}

// ----------------------------------------------------------------------------
//  Hands
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecDropItemInHand()
{
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    auto drop = [&] {
        s.Bracket([&] {
            // Looked at when the drop happens, not when the command starts: the hand may have been
            // emptied during the animations, and then nothing is dropped.
            if (s.actor->GetRightHand())
                s.actor->RemoveFromSlot(NPC_SLOT_RIGHTHAND, 1);
        });
    };
    if (!c->started) {
        if (s.StandRuns()) {
            // Without a way into the item aim the later stages could not be reached, so the drop
            // is done at once.
            if (!s.Row(H::CUR_TO_ITEMAIM)) {
                drop();
                return true;
            }
            s.Start(s.Row(H::CUR_TO_ITEMAIM));
        } else if (s.Runs(s.Row(H::ANI_S_IAIM))) {
            s.Start(s.Row(H::ANI_T_IAIM_2_IDROP));
        } else if (s.Runs(s.Row(H::ANI_T_IAIM_2_IDROP + 1))) {
            drop();
            s.StartToStand(s.Ani(ACT_T_IDROP_2_STAND));
            c->started = 1;
        }
        return false;
    }
    if (s.StandRuns())
        return true;
    // The way back can pass through the item aim, which would hold the NPC there unless it is led
    // on to the stand.
    if (s.Runs(s.Row(H::ANI_S_IAIM)))
        s.StartToStand(s.Ani(ACT_T_IAIM_2_STAND));
    return false;
}

bool oCAI_NpcManager::ExecDropItemInLeftHand()
{
    // Unlike the right hand's command this plays no animation and finishes in one call, whether or
    // not the hand held something.
    oCActorStep s(*this);
    s.Bracket([&] {
        if (s.actor->GetLeftHand())
            s.actor->RemoveFromSlot(NPC_SLOT_LEFTHAND, 1);
    });
    return true;
}

bool oCAI_NpcManager::ExecThrowItemInHand()
{
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    const float force = c->value2.f;
    // Checked on every call, before any animation starts, so that a bad number cannot reach
    // ThrowVob.
    if (!oIsSaneForce(force))
        return s.Refuse("the force is no number from 0 to 100000");
    if (s.StandRuns()) {
        if (c->started)
            return true;
        if (!s.Row(H::CUR_TO_ITEMAIM))
            return s.Refuse("no way into the item aim");
        s.Start(s.Row(H::CUR_TO_ITEMAIM));
    } else if (s.Runs(s.Row(H::ANI_S_IAIM))) {
        // The aim is passed on the way to the throw and possibly again on the way back; `started`,
        // set by the throw, tells which it is.
        s.Start(c->started ? s.Row(H::CUR_FROM_ITEMAIM) : s.Row(H::ANI_T_IAIM_2_IDROP + 6));
    } else if (s.Runs(s.Row(H::ANI_T_IAIM_2_IDROP + 7)) && !c->started) {
        s.Bracket([&] {
            // Taken from the slot without dropping, so that ThrowVob alone decides how it moves.
            // With an empty hand the animation plays and nothing is thrown.
            if (zCVob* vob = s.actor->GetRightHand() ? s.actor->RemoveFromSlot(NPC_SLOT_RIGHTHAND, 0) : nullptr)
                s.actor->ThrowVob(vob, force);
        });
        s.StartToStand(s.Ani(ACT_T_ITHROW_2_STAND));
        c->started = 1;
    }
    return false;
}

// ----------------------------------------------------------------------------
//  Carried objects
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecTakeMob()
{
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    zCVob* mob = c->GetTargetVob();
    if (!mob || mob == s.self)
        return s.Refuse("nothing to lift");
    auto take = [&] { s.Bracket([&] { s.actor->TakeVob(mob); }); };
    if (!c->started) {
        // The lift begins from the stand state only; until then the NPC is sent there on each
        // call.
        if (!s.InStandState()) {
            StandAtCommandPos();
            return false;
        }
        if (!s.Ani(ACT_T_STAND_2_OGET)) {
            take();
            return true;
        }
        s.Start(s.Ani(ACT_T_STAND_2_OGET));
        c->started = 1;
        return false;
    }
    if (!s.Runs(s.Ani(ACT_S_OGET)))
        return false;
    // The command ends here, with the NPC still on its way up into the carrying stand. The
    // commands that drop or throw the object begin from that stand.
    s.Start(s.Ani(ACT_T_OGET_2_OSTAND));
    take();
    return true;
}

bool oCAI_NpcManager::ExecDropMob()
{
    // Keeps no state in the command: the running animation alone tells the stage, from the
    // carrying stand through the aim to the drop. An NPC already in its normal stand is finished
    // at once.
    oCActorStep s(*this);
    if (s.Runs(s.Ani(ACT_S_OSTAND))) {
        s.Start(s.Ani(ACT_T_OSTAND_2_OAIM));
    } else if (s.Runs(s.Ani(ACT_S_OAIM))) {
        s.Start(s.Ani(ACT_T_OAIM_2_ODROP));
    } else if (s.Runs(s.Ani(ACT_S_ODROP))) {
        s.Bracket([&] {
            if (zCVob* carried = s.actor->GetCarryVob())
                s.actor->DropVob(carried);
        });
        s.StartToStand(s.Ani(ACT_T_ODROP_2_STAND));
    }
    return s.StandRuns();
}

bool oCAI_NpcManager::ExecThrowMob()
{
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    const float force = c->value2.f;
    if (!oIsSaneForce(force))
        return s.Refuse("the force is no number from 0 to 100000");
    // The stages run only while the carry slot is filled. Once it is empty, or if it was from the
    // start, all that is left is to wait for the stand state.
    if (zCVob* carried = s.actor->GetCarryVob()) {
        if (s.Runs(s.Ani(ACT_S_OSTAND))) {
            s.Start(s.Ani(ACT_T_OSTAND_2_OAIM));
        } else if (s.Runs(s.Ani(ACT_S_OAIM))) {
            s.Start(s.Ani(ACT_T_OAIM_2_OTHROW));
        } else if (s.Runs(s.Ani(ACT_S_OTHROW))) {
            s.Bracket([&] { s.actor->ThrowVob(carried, force); });
            s.StartToStand(s.Ani(ACT_T_OTHROW_2_STAND));
        }
    }
    return s.InStandState();
}

bool oCAI_NpcManager::ExecDropFall()
{
    oCActorStep s(*this);
    zCVob* carried = s.actor->GetCarryVob();
    if (!carried)
        return true;
    // Lets go of the object without an animation. The slot is cleared before the throw AI takes
    // over, and the object starts from where it is, with speed 100, angle 0 and no velocity of its
    // own.
    s.Bracket([&] {
        s.actor->SetCarryVob(nullptr);
        s.actor->StartThrowAI(carried, carried->GetWorldPosition(), 100.0f, 0.0f, nullptr);
    });
    return true;
}

// ----------------------------------------------------------------------------
//  Torches
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecPutTorchLeft()
{
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    zCModelAniInst* toTorch = s.Row(H::ANI_T_STAND_2_TORCH);
    // The swap happens inside the transition, so it is tested before the stand: frame 3 waits,
    // frame 4 or later swaps. If the transition ends before a call saw frame 4, the stand below
    // starts it again.
    if (oCActorStep::Active(toTorch) && !c->started) {
        if (toTorch->actFrame >= float(kTorchSwapFrame))
            SwapHandsOnce(s);
        return false;
    }
    if (s.StandRuns()) {
        if (!c->started && !toTorch)
            SwapHandsOnce(s);                                   // no animation for it: at once
        if (c->started) {
            // The torch animations are switched on after the swap and back in the stand, not in
            // the middle of the transition.
            s.actor->SetTorchAni(1);
            return true;
        }
        s.Start(toTorch);
    } else if (s.Runs(s.Row(H::ANI_S_IAIM))) {
        s.Start(c->started ? s.Stand() : toTorch);
    }
    return false;
}

bool oCAI_NpcManager::ExecPutTorchRight()
{
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    zCModelAniInst* fromTorch = s.Row(H::ANI_T_TORCH_2_STAND);
    if (oCActorStep::Active(fromTorch) && !c->started) {
        // This transition is read downwards: at frame 9 the torch stays where it is, at frame 4 or
        // below it changes hands.
        if (fromTorch->actFrame <= float(kTorchSwapFrame))
            SwapHandsOnce(s);
        return false;
    }
    if (s.Runs(s.Row(H::ANI_S_IAIM))) {
        s.Start(c->started ? s.Row(H::CUR_FROM_ITEMAIM) : fromTorch);
    } else if (s.StandRuns()) {
        if (!c->started && !fromTorch)
            SwapHandsOnce(s);                                   // no animation for it: at once
        if (!c->started) {
            s.Start(fromTorch);
        } else if (!oCActorStep::Active(fromTorch)) {
            // The stand running is not enough: the transition must have ended too before the torch
            // animations are switched off.
            s.actor->SetTorchAni(0);
            return true;
        }
    }
    return false;
}

// ----------------------------------------------------------------------------
//  Potions
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecDrink()
{
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    auto* potion = dynamic_cast<oCItem*>(c->GetTargetVob());
    auto destroyUnit = [&] {
        s.Bracket([&] {
            // Looks at what the left hand holds now, so an empty hand or a thing that is no item
            // is left alone.
            if (auto* unit = dynamic_cast<oCItem*>(s.actor->GetLeftHand())) {
                s.actor->RemoveFromSlot(NPC_SLOT_LEFTHAND, 0);
                s.actor->DestroyItem(unit);
            }
        });
    };
    if (s.InStandState()) {
        if (c->started) {
            // The animation can end between the effect and the moment the unit is due to vanish;
            // the used unit is then destroyed here.
            if (c->intArg4 == DRINK_USED)
                destroyUnit();
            return true;
        }
        if (!potion)
            return s.Refuse("no potion to drink");
        zCModelAniInst* drink = s.Ani(ACT_T_DRINKPOTION);
        if (!drink)
            return s.Refuse("no drinking animation");
        // The stand must follow, because the command's end is recognised by the stand state with
        // `started` set.
        drink->nextAni = s.Stand();
        c->ani = drink;
        s.Start(drink);
        c->started = 1;
        c->intArg4 = DRINK_START;
        return false;
    }
    if (!c->started || !oCActorStep::Active(c->ani))
        return false;
    const float progress = c->ani->GetProgress();
    // These tests are not exclusive, so a long pause between calls loses nothing: a jump from 0.1
    // to 0.9 takes, uses and destroys the unit in one call.
    if (c->intArg4 == DRINK_START && progress >= kDrinkTakeAt) {
        // One unit is split off and handled from here on; the rest of a stack stays in the
        // inventory. The target can also have gone since the start, which counts as none left.
        oCItem* unit = potion ? s.actor->RemoveFromInventory(potion, 1) : nullptr;
        if (!unit)
            return true;                                        // none left: nothing drunk
        s.Bracket([&] { s.actor->PutInSlot(NPC_SLOT_LEFTHAND, unit, 1); });
        c->intArg4 = DRINK_IN_HAND;
    }
    if (c->intArg4 == DRINK_IN_HAND && progress >= kDrinkUseAt) {
        if (auto* unit = dynamic_cast<oCItem*>(s.actor->GetLeftHand()))
            s.actor->UseItem(unit);
        c->intArg4 = DRINK_USED;
    }
    if (c->intArg4 == DRINK_USED && progress >= kDrinkGoneAt) {
        destroyUnit();
        c->intArg4 = DRINK_GONE;
    }
    return false;
}
