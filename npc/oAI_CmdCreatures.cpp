// ============================================================================
//  oAI_CmdCreatures.cpp - the creatures' tricks: a large creature grabs a
//  small one and throws it at its enemy, a creature loses its head as a
//  thrown item and another puts a head on, a creature carries dead prey in
//  its jaws
// ============================================================================
#include "oAI_CmdKit.h"

#include "oItem.h"
#include "oNpc.h"
#include "zModelProto.h"
#include "zVobRigidBody.h"

#include <cmath>

namespace {

constexpr int kGuildHeadless = 30;                              // the script guild that can lose its head
// The thrower lets go once TurnToPos reports at most this much turn left, to either side: at 10
// degrees it goes on turning, at -2.5 it throws.
constexpr float kGrabAimDegrees = 3.0f;
// A factor on the command's vector as given, so the vector's length counts: (3, 0, 4) has length 5
// and flies at 500.
constexpr float kFlightSpeed = 100.0f;
constexpr float kHeadThrowSpeed = 500.0f;
// A frame of the fist-to-carry transition. Taking and dropping the prey both play that transition
// and both act at this frame.
constexpr float kPreyFrame = 30.0f;
const char* const kHeadInstance = "ZombieHead";

// Null for a null vob and for a visual that is no model, so callers test the result before
// starting an animation on it.
zCModel* ModelOf(zCVob* vob)
{
    return vob ? dynamic_cast<zCModel*>(vob->visual) : nullptr;
}

bool IsFinite(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// ----------------------------------------------------------------------------
//  Grab and throw
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecStartGrab()
{
    // Runs on the small creature, with the grabber as the command's target. It finishes in one
    // call: the grabbing goes on as a command in the grabber's own manager, which gets no
    // reference to this creature and finds it by looking at its own hand.
    oCActorStep s(*this);
    zCVob* grabberVob = s.command->GetTargetVob();
    oCAI_NpcHost* grabber = oCAI_NpcHost::OfVob(grabberVob);     // a character holds its host as a member
    oCAI_NpcManager* grabberManager = grabber && grabberVob != s.self ? grabber->GetNpcManager() : nullptr;
    if (!grabberManager)
        return s.Refuse("no creature to be grabbed by");
    grabberManager->QueueTrollGrabsGobbo();
    s.Start(s.Ani(ACT_T_RUN_2_HANDSUP));
    return true;
}

bool oCAI_NpcManager::ExecTrollGrabsGobbo()
{
    // The running animation tells the stage. The command's target is empty until something is
    // caught and holds the catch until the throw; intArg5 is set by the throw.
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    if (!c->started) {
        c->started = 1;
        c->SetTargetVob(nullptr);
        s.Start(s.Ani(ACT_T_GTHROWARM));
        return false;
    }
    zCVob* grabbed = c->GetTargetVob();
    // The search is repeated on each call of the grabbing transition until something is at the
    // hand. With a catch stored the test fails, and the stages below take over.
    if (oCActorStep::Active(s.Ani(ACT_T_GTHROWGRAB_2_GGRABBED)) && !c->targetVob && !c->intArg5) {
        zCVob* found = s.actor->FindVobAtNode(kNodeRightHand);
        if (found && found != s.self) {
            c->SetTargetVob(found);
            // Collision and physics go off before the vob enters the slot, so that it neither
            // pushes against its holder nor falls while the hand carries it.
            found->SetDynamicCollision(false);
            found->EnablePhysics(false);
            found->SetAsleep(true);
            s.Bracket([&] { s.actor->PutInSlot(NPC_SLOT_RIGHTHAND, found, 0); });
            s.actor->SetModelFlag(1);
        }
        return false;
    }
    if (s.Runs(s.Ani(ACT_S_GGRABBED))) {
        if (grabbed) {
            // TurnToPos does the turning as well as the measuring, so this stage repeats until the
            // aim is close enough. Without an enemy there is nothing to aim at and the throw
            // starts at once.
            zCVob* enemy = s.actor->GetEnemyVob();
            if (!enemy || std::fabs(TurnToPos(enemy->GetWorldPosition())) <= kGrabAimDegrees)
                s.Start(s.Ani(ACT_T_GGRABBED_2_GTHROW));
        } else {
            // Nothing was caught during the transition, so the creature goes back to its stand
            // without a throw.
            s.Start(s.Ani(ACT_T_GTHROW_2_STAND));
        }
        return false;
    }
    if (s.Runs(s.Ani(ACT_S_GTHROW))) {
        s.Start(s.Ani(ACT_T_GTHROW_2_STAND));
        if (grabbed) {
            s.Bracket([&] {
                // Out of the hand first, then the flight AI, then awake. Physics and dynamic
                // collision, switched off at the grab, are not restored here; ExecGobboFlies
                // switches them on for the creature it drives.
                s.actor->RemoveFromSlot(NPC_SLOT_RIGHTHAND, 0);
                s.actor->StartGobboFliesAI(grabbed, s.self, s.actor->GetEnemyVob());
                grabbed->SetAsleep(false);
            });
            c->SetTargetVob(nullptr);
            c->intArg5 = 1;                                     // thrown: never grabbed again
        }
        return false;
    }
    return s.StandRuns();
}

bool oCAI_NpcManager::ExecGobboFlies()
{
    // The thrown creature's side: the first call turns it and gives it its velocity, the flight
    // stand waits for the floor, and the command ends in the normal stand.
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    if (!c->started) {
        if (!IsFinite(c->pos))
            return s.Refuse("the flight direction is no vector");
        c->ani = s.Ani(ACT_T_HANDSUP_2_FLY);
        s.Start(c->ani);
        const float length = std::sqrt(c->pos.x * c->pos.x + c->pos.y * c->pos.y + c->pos.z * c->pos.z);
        // Facing needs a unit vector: (3, 0, 4) becomes (0.6, 0, 0.8). A zero vector would divide
        // by zero, so the creature then keeps its facing.
        if (length > 0.0f)
            s.self->FaceDirection(c->pos * (1.0f / length));
        if (s.self->rigidBody)
            s.self->rigidBody->SetVelocity(c->pos * kFlightSpeed);
        s.actor->ResetAniCtrlState();
        s.self->EnablePhysics(false);
        s.self->MakeUpright();
        c->started = 1;
        return false;
    }
    if (s.Runs(s.Ani(ACT_S_FLY))) {
        // Physics stays off during the transition into flight and comes on at the first call that
        // sees the flight stand.
        if (!s.self->physicsEnabled)
            s.self->EnablePhysics(true);
        // Landing is due when the controller measures no more distance to the floor; without a
        // controller there is no such measure, and it lands at once.
        if (!s.ctrl || s.ctrl->aboveFloor <= 0.0f) {
            s.self->SetDynamicCollision(true);
            s.self->MakeUpright();
            s.actor->LandWith("T_FLY_2_RUN");
        }
        return false;
    }
    if (!s.StandRuns())
        return false;
    s.actor->ResetAniCtrlState();
    return true;
}

// ----------------------------------------------------------------------------
//  Heads
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecLoseHead()
{
    // Done in a single call. The wrong guild, a missing head node or a head node without a visual
    // ends the command quietly; a bad vector or a missing item instance is refused with a message.
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    zCModelNodeState* head = s.model ? s.model->FindNode(kNodeHead) : nullptr;
    if (npc->GetGuild() != kGuildHeadless || !head || !head->nodeVisual)
        return true;
    if (!IsFinite(c->pos))
        return s.Refuse("the throw direction is no vector");
    // Created before the model is touched, so that a refusal leaves the head where it is.
    oCItem* item = s.actor->CreateItemByName(kHeadInstance);
    if (!item)
        return s.Refuse("no item instance ZombieHead");
    // The item gets the visual before the node is emptied; the other way round, the node would
    // have nothing left to hand over.
    item->SetVisual(head->nodeVisual);
    s.model->AssignNodeVisual(head, nullptr, 0);
    s.Bracket([&] {
        const zVEC3 from = s.self->GetModelNodeWorldTransform(kNodeHead).GetTranslation();
        s.actor->InsertItemInWorld(item);
        const float length = std::sqrt(c->pos.x * c->pos.x + c->pos.y * c->pos.y + c->pos.z * c->pos.z);
        // A usable direction is cut to length 1, so its length does not change the speed: (0, 0,
        // 2) gives a velocity of (0, 0, 500). A zero vector is replaced by the direction the
        // creature faces.
        c->pos = length > 0.0f ? c->pos * (1.0f / length) : s.self->GetWorldAtVector();
        const zVEC3 velocity = c->pos * kHeadThrowSpeed;
        s.actor->StartThrowAI(item, from, kHeadThrowSpeed, 0.0f, &velocity);
        item->SetDynamicCollision(false);
    });
    return true;
}

bool oCAI_NpcManager::ExecTakeHead()
{
    // Kept in the command's `started`. HEAD_NOT_YET is 0, so a plain test of `started` means that
    // the reach has begun.
    enum { HEAD_NOT_YET, HEAD_REACHING, HEAD_ON };
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    auto* head = dynamic_cast<oCItem*>(c->GetTargetVob());
    if (!head && c->started != HEAD_ON)
        return s.Refuse("the head is gone or no item");
    // 1-2: from the stand into the item aim
    if (s.StandRuns()) {
        // A null head gets this far only with HEAD_ON, so testing `started` first keeps the null
        // from being used. A head that somebody else has taken ends the command here too.
        if (c->started || head->IsInInventory())
            return true;
        if (!s.Ani(ACT_T_FISTRUN_2_IAIM))
            return s.Refuse("no way into the item aim");
        s.Start(s.Ani(ACT_T_FISTRUN_2_IAIM));
        return false;
    }
    // Waits the transition out; otherwise the call would reach step 7, which sends the creature
    // back to its stand.
    if (oCActorStep::Active(s.Ani(ACT_T_FISTRUN_2_IAIM)))
        return false;
    // 3: reach for it, or back out of the aim
    if (s.Runs(s.Row(oCAniCtrl_Human::ANI_S_IAIM))) {
        // The aim is passed twice when the reach fails: on the way down `started` is 0, on the way
        // back it is set and leads out.
        if (c->started) {
            s.Start(s.Ani(ACT_T_IAIM_2_FISTRUN));
        } else {
            s.Start(s.Ani(ACT_T_IAIM_2_IGET));
            c->started = HEAD_REACHING;
        }
        return false;
    }
    // 4: pick it up unless somebody was quicker
    if (head && s.Runs(s.Ani(ACT_S_IGET))) {
        if (head->IsInInventory()) {
            s.Start(s.Ani(ACT_T_IGET_2_IAIM));
        } else {
            s.Start(s.Ani(ACT_T_IGET_2_IHEAD));
            oCActorStep::BracketOf(s.self, [&] {
                // A head thrown by ExecLoseHead carries a throw AI, which must not go on moving it
                // once it is in the hands.
                s.actor->ClearVobAI(head);
                head->SetDynamicCollision(false);
                head->EnablePhysics(false);
                head->SetAsleep(true);
                head->RotateAroundWorldAxis(zVEC3(0, 0, 1), 90.0f);
                // This mark claims the head: another creature running the same command finds
                // IsInInventory true and gives up.
                head->SetInInventory(true);
            });
        }
        return false;
    }
    // 5: between the hands on the way up
    if (head && oCActorStep::Active(s.Ani(ACT_T_IGET_2_IHEAD))) {
        // No slot holds the head here, so each call places it anew, halfway between the hands:
        // (-20, 100, 0) and (20, 110, 0) give (0, 105, 0).
        s.Bracket([&] {
            const zVEC3 left = s.self->GetModelNodeWorldTransform(kNodeLeftHand).GetTranslation();
            const zVEC3 right = s.self->GetModelNodeWorldTransform(kNodeRightHand).GetTranslation();
            head->SetWorldPosition((left + right) * 0.5f);
        });
        return false;
    }
    // 6: onto the neck
    if (head && s.Runs(s.Ani(ACT_S_IHEAD))) {
        if (zCModelNodeState* node = s.model ? s.model->FindNode(kNodeHead) : nullptr)
            s.model->AssignNodeVisual(node, head->visual, 0);
        s.Bracket([&] {
            s.actor->RemoveVobFromWorld(head);
            s.actor->DestroyItem(head);
        });
        // From here on the target may be missing, since the item has just been destroyed; the test
        // at the top accepts that in this state.
        c->started = HEAD_ON;
        s.Start(s.Ani(ACT_T_IHEAD_2_FISTRUN));
        return false;
    }
    // 7: anything else: back to the fists' stand
    if (s.ctrl && !(s.ctrl->weaponMode == 1 && s.ctrl->GetWalkMode() == oCAniCtrl_Human::WALKMODE_RUN)) {
        s.actor->SetStandAnisForFist();
        s.Start(s.Stand());
    }
    StandAtCommandPos();
    return false;
}

// ----------------------------------------------------------------------------
//  Carried prey in the jaws slot
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecTakeDeadGobbo()
{
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    zCVob* prey = c->GetTargetVob();
    // A missing prey is no failure once it has reached the jaws, which a set `started` with a
    // cleared `ani` shows; the command then ends in the stand state.
    if (!prey || prey == s.self)
        return (c->started && !c->ani && s.InStandState()) || s.Refuse("the prey is gone");
    if (!c->started) {
        if (s.InStandState()) {
            c->ani = s.Ani(ACT_T_FISTRUN_2_GOBGOT);
            if (!c->ani)
                return s.Refuse("no animation to take it");
            s.Start(c->ani);
            prey->EnablePhysics(false);
            prey->SetAsleep(true);
            c->started = 1;
        } else if (s.ctrl) {
            s.ctrl->GoToStand();
        }
        return false;
    }
    // In the jaws at the frame the jaws close (or once the animation ended short of it).
    if (c->ani && (!oCActorStep::Active(c->ani) || c->ani->actFrame >= kPreyFrame)) {
        prey->SetStaticCollision(false);
        prey->SetDynamicCollision(false);
        s.Bracket([&] {
            s.actor->PutInSlot(NPC_SLOT_JAWS, prey, 0);
            if (zCModel* preyModel = ModelOf(prey))
                preyModel->StartAni("S_GOBGOT", zCModel::zMDL_STARTANI_DEFAULT);
        });
        // Clearing `ani` marks the prey as taken: the block above runs once, and the command may
        // end.
        c->ani = nullptr;
    }
    return !c->ani && s.InStandState();
}

bool oCAI_NpcManager::ExecDropDeadGobbo()
{
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    if (!c->started) {
        c->ani = s.Ani(ACT_T_FISTRUN_2_GOBGOT);
        s.Start(c->ani);
        c->started = 1;
        // Without the animation there is no frame to wait for, so the prey is dropped in this same
        // call.
        if (c->ani)
            return false;
    }
    if (!c->ani || !oCActorStep::Active(c->ani) || c->ani->actFrame >= kPreyFrame) {
        // The step from 1 to 2 empties the slot once, though the outer test stays true on later
        // calls.
        if (c->started == 1) {
            c->started = 2;
            zCVob* prey = s.actor->RemoveFromSlot(NPC_SLOT_JAWS, 1);
            c->SetTargetVob(prey);
            if (prey)
                s.Bracket([&] {
                    // Undoes what ExecTakeDeadGobbo set: physics, both collisions and wakefulness
                    // return. Empty jaws skip all this, and the command still waits for the stand.
                    prey->ClearRotation();
                    prey->EnablePhysics(true);
                    prey->SetStaticCollision(true);
                    prey->SetDynamicCollision(true);
                    prey->SetAsleep(false);
                    if (zCModel* preyModel = ModelOf(prey))
                        preyModel->StartAni("T_GOBGOT_2_DEADB", zCModel::zMDL_STARTANI_DEFAULT);
                });
        }
        c->ani = nullptr;
    }
    return !oCActorStep::Active(c->ani) && s.InStandState();
}
