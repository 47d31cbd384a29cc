// ============================================================================
//  oAI_CmdMobs.cpp - the executors that put an NPC on a seat, a bed, a wall
//  or any interactive object, and that sit or lean it on the spot
//
//  The object's own state machine plays the interaction; these executors
//  find the object, send the NPC there (a walk queued ahead of the command)
//  and step the object's states each frame.
// ============================================================================
#include "oAI_CmdKit.h"

#include "oItem.h"
#include "zError.h"

#include <cmath>

namespace {

void ReportRefusal(const oCActorStep& s)
{
    zLOG::Info("U:AI:Npc-Mob-Interaction failed (" + s.actor->GetNpcName() + ")");
}

} // namespace

// Seats and beds: look for one, walk there, then step it until the NPC sits or lies.
static bool ExecSeatOrBed(oCAI_NpcManager& manager, bool bed)
{
    oCActorStep s(manager);
    oCAI_NpcCommand* c = s.command;
    auto* self = dynamic_cast<oCVob*>(s.self);
    if (!c->targetVob) {
        oCMobInter* found = bed ? s.actor->FindFreeBed() : s.actor->FindFreeSeat();
        zVEC3 place;
        if (!found || !found->GetFreePosition(self, place))
            return true;
        c->dir = place;
        manager.QueueRobustTrace(place, 0, 1);
        c->SetTargetVob(found);
        return false;
    }
    auto* mob = dynamic_cast<oCMobInter*>(c->GetTargetVob());
    if (!mob) {
        s.actor->SetInteractMob(nullptr);
        return s.Refuse("the object is gone or no interactive object");
    }
    if (!mob->DoNextState(self)) {
        s.actor->SetInteractMob(nullptr);
        ReportRefusal(s);
        return true;
    }
    s.actor->SetInteractMob(mob);
    return mob->IsInFinalState();
}

bool oCAI_NpcManager::ExecSitChair() { return ExecSeatOrBed(*this, false); }
bool oCAI_NpcManager::ExecLieBed() { return ExecSeatOrBed(*this, true); }

bool oCAI_NpcManager::ExecUseMob()
{
    oCActorStep s(*this);
    oCAI_NpcCommand* c = s.command;
    auto* self = dynamic_cast<oCVob*>(s.self);
    auto* mob = dynamic_cast<oCMobInter*>(c->GetTargetVob());
    if (!mob) {
        if (c->started)
            s.actor->SetInteractMob(nullptr);
        return s.Refuse("the object is gone or no interactive object");
    }
    if (!c->started) {
        if (!mob->DoNextState(self)) {
            ReportRefusal(s);
            return true;
        }
        s.actor->SetInteractMob(mob);
        if (mob->IsInFinalState())
            c->started = 1;
        return false;
    }
    if (mob->DoLeave(self))
        return false;
    s.actor->SetInteractMob(nullptr);
    return true;
}

// Sit down or lean on the spot: walk to `pos`, stand there exactly, turn to
// face `pos` + `dir`, then the transition into the pose.
static bool ExecPose(oCAI_NpcManager& manager, oTActorAni pose, oTActorAni toPose)
{
    oCActorStep s(manager);
    oCAI_NpcCommand* c = s.command;
    if (s.Runs(s.Ani(pose)))
        return true;
    if (!std::isfinite(c->pos.x + c->pos.y + c->pos.z + c->dir.x + c->dir.y + c->dir.z))
        return s.Refuse("the place is no position");
    if (!c->started) {
        if (!c->flag) {
            c->pos.y = s.self->GetWorldPosition().y;
            c->flag = 1;
            manager.SetRanges(10.0f, 40.0f);
        }
        if (manager.ExecRobustTrace()) {
            c->started = 1;
            s.self->SetWorldPosition(c->pos);
        }
        return false;
    }
    if (s.StandRuns()) {
        const float azimuth = manager.TurnToPos(c->pos + c->dir);
        if (int(std::fabs(azimuth)) == 0) {
            if (!s.Ani(toPose))
                return s.Refuse("no transition into the pose");
            s.Start(s.Ani(toPose));
        }
    }
    return false;
}

bool oCAI_NpcManager::ExecSit() { return ExecPose(*this, ACT_S_SITF, ACT_T_STAND_2_SITF); }
bool oCAI_NpcManager::ExecLean() { return ExecPose(*this, ACT_S_LEAN, ACT_T_STAND_2_LEAN); }
