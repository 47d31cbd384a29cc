// ============================================================================
//  oAI_NpcManager_Look.cpp - the executors that turn the NPC, point its head
//  and hand, step, jump and climb, follow, flee, and blow it away
// ============================================================================
#include "oAI_NpcMoveKit.h"

#include "oNpc.h"
#include "zError.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

#include <algorithm>
#include <optional>

namespace {

using H = oCAniCtrl_Human;

// A frame of 20 ms turns 6 degrees, so a quarter turn takes 300 ms.
constexpr float kTurnRate = 0.3f;                               // degrees per ms
constexpr int   kTalentRouteJump = 0x10000;
// Tolerance on both sides of the distance to keep. Without it ExecFollow would switch between
// walking and standing at the smallest movement of the target.
constexpr float kFollowSlack = 50.0f;
constexpr float kFleeArrived = 50.0f;
constexpr int   kFleeDirections = 19;                           // 0, 10 ... 180 degrees
constexpr int   kRayFreeWay = 0x50;
constexpr float kBlowAwayLift = 30.0f;

// Always returns true, so an executor can write "return Refuse(...)" and have the command count as
// finished instead of being tried again on each frame.
bool Refuse(oCAI_NpcCommand* command, const char* what)
{
    zLOG::Warn(zTEXT("U:AI:") + oCAI_NpcManager::GetTypeName(command->commandType) + ": " + what + "; nothing done");
    return true;
}

void RequestScan(const oCMoveStep& s)
{
    if (s.npc)
        s.npc->RequestPerceptionScan();
}

// A null target is passed on to the controller; that is how ExecStopLookAt and ExecWatchVob let go
// of the head.
void TurnHead(const oCMoveStep& s, zCVob* target)
{
    if (s.ctrl)
        s.ctrl->TurnHeadTowards(target);
}

void CollisionOn(const oCMoveStep& s)
{
    if (s.ctrl)
        s.ctrl->SetCollisionEnabled(1);
}

} // namespace

// ----------------------------------------------------------------------------
//  Turning
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecTurn()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    // An infinite or NaN angle would never count down to 0, and the command would never end.
    if (!std::isfinite(c->value1.f))
        return Refuse(c, "no angle to turn by");
    if (!c->started) {
        // The turn begins only from the stand. Until then value1 is left as it was queued.
        if (!s.InStand()) {
            s.GoToStand();
            return false;
        }
        c->started = 1;
        // The sign is kept: 450 becomes 90, -450 becomes -90, and 720 becomes 0.
        c->value1.f = std::fmod(c->value1.f, 360.0f);           // whole turns add nothing
    }
    const float most = kTurnRate * float(oWholeFrameMs());
    // The clamp works for both directions. The last step equals the remaining angle itself, so the
    // subtraction leaves exactly 0 and the comparison below needs no tolerance. With 6 degrees a
    // frame, 20 degrees go as 6, 6, 6, 2.
    const float step = std::clamp(c->value1.f, -most, most);
    c->value1.f -= step;
    oTurnInPlace(s, step);
    if (c->value1.f != 0.0f)
        return false;
    s.StopLayer20();
    return true;
}

bool oCAI_NpcManager::ExecTurnToVec()
{
    oCMoveStep s(*this);
    if (!oIsFacing(TurnToPos(s.command->pos)))
        return false;
    // Requested only once the NPC faces the new direction, and only if the command asks for it
    // through flag.
    if (s.command->flag)
        RequestScan(s);
    return true;
}

bool oCAI_NpcManager::ExecTurnToVob()
{
    oCMoveStep s(*this);
    zCVob* target = s.command->GetTargetVob();
    if (!target)
        return true;
    // Repeated on each call, as is reading the target's position, so a target that moves is still
    // followed by the turn.
    s.GoToStand();
    return oIsFacing(TurnToPos(target->GetWorldPosition()));
}

bool oCAI_NpcManager::ExecTurnAway()
{
    oCMoveStep s(*this);
    zCVob* target = s.command->GetTargetVob();
    if (!target)
        return true;
    const zVEC3 at = s.self->GetWorldPosition();
    // The point is the target mirrored through the NPC: standing at x = 0 with the target at x =
    // 200, the NPC turns to x = -200.
    if (!oIsFacing(TurnToPos(at + (at - target->GetWorldPosition()))))
        return false;
    s.StopLayer20();
    return true;
}

bool oCAI_NpcManager::ExecWhirlAround()
{
    oCMoveStep s(*this);
    zCVob* target = s.command->GetTargetVob();
    if (!target)
        return true;
    if (!oIsFacing(TurnToPos(target->GetWorldPosition())))
        return false;
    // Scans on every completed turn, where ExecTurnToVec leaves that to flag.
    RequestScan(s);
    return true;
}

// ----------------------------------------------------------------------------
//  The head and the pointing hand (overlays)
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecLookAt()
{
    oCMoveStep s(*this);
    TurnHead(s, s.command->GetTargetVob());
    // Never finishes by itself. The look lasts until ExecStopLookAt deletes the command.
    return false;
}

bool oCAI_NpcManager::ExecStopLookAt()
{
    oCMoveStep s(*this);
    // The look commands have to go before the head is released, or the next one to run would turn
    // it back to its target.
    DeleteCommandsOfType(AIT_LOOKAT);
    TurnHead(s, nullptr);
    return true;
}

bool oCAI_NpcManager::ExecWatchVob()
{
    oCMoveStep s(*this);
    zCVob* target = s.command->GetTargetVob();
    // Ends as soon as the target is gone or no longer detected, and then releases the head, unlike
    // ExecLookAt, which keeps looking.
    if (target && s.npc && s.npc->HasVobDetected(target)) {
        TurnHead(s, target);
        return false;
    }
    TurnHead(s, nullptr);
    return true;
}

bool oCAI_NpcManager::ExecPointAt()
{
    // Keeps pointing until ExecStopPointAt deletes the command; only a missing animation finishes
    // it. The angles are worked out anew on each call, so the hand stays on the place while the
    // NPC turns.
    oCMoveStep s(*this);
    zCModelAniInst* point = s.Row(H::ANI_S_POINT);
    if (!point)
        return true;
    float azimuth = 0.0f, elevation = 0.0f;
    GetAnglesToPos(s.command->pos, azimuth, elevation);
    // From -90 to 90 degrees maps to 0 to 1, so 45 degrees gives 0.75. Anything further to the
    // side stays at the edge.
    const float x = std::clamp((azimuth + 90.0f) / 180.0f, 0.0f, 1.0f);
    const float y = std::clamp((elevation + 45.0f) / 90.0f, 0.0f, 1.0f);
    // Started once only; a restart on each call would hold the animation at its beginning.
    if (!point->IsActive())
        s.Start(point);
    // The vertical axis of the blend runs the other way: 45 degrees up gives 0, 45 degrees down
    // gives 1.
    point->SetCombineXY(x, 1.0f - y);
    return false;
}

bool oCAI_NpcManager::ExecPointAtVob()
{
    zCVob* target = currentCommand->GetTargetVob();
    if (!target)
        return true;
    // Refreshed on each call so that the hand follows a moving target. ExecPointAt then works on
    // this same command.
    currentCommand->pos = target->GetWorldPosition();
    return ExecPointAt();
}

bool oCAI_NpcManager::ExecStopPointAt()
{
    oCMoveStep s(*this);
    // Both kinds of pointing are deleted before the animation is blended out, because ExecPointAt
    // would start it again once it found it inactive.
    DeleteCommandsOfType(AIT_POINTAT);
    DeleteCommandsOfType(AIT_POINTATVOB);
    if (zCModelAniInst* point = s.Row(H::ANI_S_POINT); point && s.model)
        s.model->BlendOutAni(point);
    return true;
}

// ----------------------------------------------------------------------------
//  Steps
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecStepForward()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    if (!s.ctrl)
        return true;
    // The remaining steps are kept in intArg4. The command is done only when they are used up and
    // the NPC stands again.
    s.ctrl->WalkForwardSteps(c->intArg4);
    // Close to the enemy in a fight the steps keep the NPC on the spot.
    if (s.character && s.character->GetEnemy() && s.FightMode() != 0 &&
        s.character->IsInState(oCNpcStateMachine::NPC_AISTATE_ATTACK) && s.character->GetFightRangeBase() <= 1)
        s.SetMoveScale(0.0f, 1.0f, 0.0f);
    if (c->intArg4 > 0 || !s.InStand())
        return false;
    // Undoes the scale that may have been set above; without this the next movement would stay on
    // the spot.
    s.SetMoveScale(1.0f, 1.0f, 1.0f);
    return true;
}

bool oCAI_NpcManager::ExecStepBackward()
{
    oCMoveStep s(*this);
    if (!s.ctrl)
        return true;
    s.ctrl->WalkBackwardSteps(s.command->intArg4);
    return s.command->intArg4 <= 0 && s.InStand();
}

// ----------------------------------------------------------------------------
//  Jumps and climbs
// ----------------------------------------------------------------------------
// After a jump or climb: down from the hang or the jump stand, then done
// once standing.
static bool LandAfterJump(const oCMoveStep& s)
{
    // Called on each frame once the jump has started. A hang is left first, then the jump stand;
    // any other animation is waited out.
    if (s.Runs(s.Row(H::ANI_S_HANG))) {
        s.Start(s.Row(H::ANI_T_HANG_2_STAND));
        return false;
    }
    if (s.Runs(s.Row(H::ANI_S_JUMPSTAND))) {
        CollisionOn(s);
        s.Start(s.Row(H::ANI_T_JUMPSTAND_2_STAND));
        return false;
    }
    if (!s.Runs(s.Stand()))
        return false;
    // The way down from a hang does not pass the jump stand branch, so collision is switched on
    // here as well.
    CollisionOn(s);
    return true;
}

// What every jump and climb decides first: without a controller it is done;
// one toward a place refuses a place that is no position and, once started,
// only lands. Empty when the executor goes on.
static std::optional<bool> JumpOpening(const oCMoveStep& s, bool toPlace)
{
    // The callers test whether there is an answer, not whether it is true: an answer of false
    // still ends the call, with the command unfinished.
    if (!s.ctrl)
        return true;
    if (!toPlace)
        return std::nullopt;
    if (!oIsFinite(s.command->pos))
        return Refuse(s.command, "the place is no position");
    if (s.command->started)
        return LandAfterJump(s);
    return std::nullopt;
}

bool oCAI_NpcManager::ExecJumpUpLow()
{
    // Works from the jump stand only. It is finished when the way back to the jump stand is
    // started, without waiting for it to end.
    oCMoveStep s(*this);
    if (const auto decided = JumpOpening(s, false))
        return *decided;
    if (s.Runs(s.Row(H::ANI_S_JUMPSTAND))) {
        s.Start(s.Row(H::ANI_T_JUMPSTAND_2_JUMPUPLOW));
        return false;
    }
    if (s.Runs(s.Row(H::ANI_S_JUMPUPLOW))) {
        s.Start(s.Named("T_JUMPUPLOW_2_JUMPSTAND"));
        return true;
    }
    return false;
}

bool oCAI_NpcManager::ExecJumpUpMid()
{
    oCMoveStep s(*this);
    if (const auto decided = JumpOpening(s, false))
        return *decided;
    // One transition per call: stand, jump stand, jump, stand. Each branch waits for the previous
    // animation to have become the running one.
    if (s.Runs(s.Stand())) {
        s.Start(s.Row(H::ANI_T_STAND_2_JUMPSTAND));
        return false;
    }
    if (s.Runs(s.Row(H::ANI_S_JUMPSTAND))) {
        s.Start(s.Row(H::ANI_T_JUMPSTAND_2_JUMPUPMID));
        return false;
    }
    if (s.Runs(s.Row(H::ANI_S_JUMPUPMID))) {
        s.Start(s.Row(H::ANI_T_JUMPUPMID_2_STAND));
        return true;
    }
    return false;
}

bool oCAI_NpcManager::ExecJumpForward()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    if (const auto decided = JumpOpening(s, true))
        return *decided;
    // The NPC is brought to a halt once; flag remembers it, so the jump stand reached later is not
    // taken for a failure to stand.
    if (!c->flag) {
        StandAtCommandPos();
        if (!s.InStand())
            return false;
        c->flag = 1;
    }
    if (!oIsFacing(TurnToPos(c->pos)))
        return false;
    if (s.Runs(s.Stand())) {
        s.Start(s.Row(H::ANI_T_STAND_2_JUMPSTAND));
    } else if (s.Runs(s.Row(H::ANI_S_JUMPSTAND))) {
        s.ctrl->JumpUpOrForward();
        // From the next call on JumpOpening hands over to LandAfterJump, and nothing below it runs
        // again.
        c->started = 1;
    } else if (s.Runs(s.Row(H::ANI_S_HANG))) {
        s.Start(s.Row(H::ANI_T_HANG_2_STAND));
        c->started = 1;
    }
    return false;
}

bool oCAI_NpcManager::ExecClimbUp()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    if (const auto decided = JumpOpening(s, true))
        return *decided;
    if (!oIsFacing(TurnToPos(c->pos)))
        return false;
    if (s.Runs(s.Stand())) {
        zCModelAniInst* toJumpStand = s.Row(H::ANI_T_STAND_2_JUMPSTAND);
        // Guards against starting the transition anew while it is already playing.
        if (!s.Active(toJumpStand))
            s.Start(toJumpStand);
    } else if (s.Runs(s.Row(H::ANI_S_JUMPSTAND))) {
        s.ctrl->JumpUpOrForward();
        c->started = 1;
    } else if (s.Runs(s.Row(H::ANI_S_SWIM))) {
        // With no ledge to climb, the command ends in the water instead of waiting for one.
        if (!s.ctrl->IsLedgeInReach())
            return true;
        s.ctrl->ClimbFromSwim();
        c->started = 1;
    } else if (!s.Active(s.Row(H::ANI_T_STAND_2_JUMPSTAND))) {
        s.GoToStand();
    }
    return false;
}

// ----------------------------------------------------------------------------
//  Following and fleeing
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecFollow()
{
    // Goes on for as long as the target exists. value1 is the angle around the target and value2
    // the distance to keep; both are read anew on each call.
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    zCVob* target = c->GetTargetVob();
    if (!target)
        return true;                                            // nobody left to follow
    if (!std::isfinite(c->value1.f) || !std::isfinite(c->value2.f))
        return Refuse(c, "no angle or distance to follow at");
    npc->SetTalentBits(kTalentRouteJump, 1);
    const zVEC3 there = target->GetWorldPosition();
    const float angle = c->value1.f, distance = c->value2.f;
    c->pos = there + oTurnedForward(target, angle) * distance;
    const float t = oApproxDistance(s.self->GetWorldPosition(), there);
    // The distance is measured to the target itself, not to the place beside it. With 300 to keep,
    // the NPC walks above 350 and stands facing the target from 250 to 350. Below 250 it gives
    // way, but only if intArg1 is 1.
    if (c->intArg1 != 1 || t + kFollowSlack >= distance) {
        c->flag = 0;
        if (t - distance > kFollowSlack) {
            // The walk keeps its side choice elsewhere: value1 is the angle.
            ExecRobustTrace();
            c->value1.f = angle;
            c->started = 0;
        } else {
            s.GoToStand();
            TurnToPos(there);
        }
        return false;
    }
    // Too close: jump back from a moving target, else flee from it (once).
    oCAI_NpcHost* other = oCAI_NpcHost::OfVob(target);
    // Only a target that is itself a host makes the NPC give way.
    if (!other)
        return false;
    oCAniCtrl_Human* otherCtrl = other->GetHostAniCtrl();
    // The jump back needs the animation, room behind the NPC and a target whose walk mode is not
    // running. If one of these is missing, the NPC flees instead.
    if (otherCtrl && otherCtrl->GetWalkMode() != H::WALKMODE_RUN && s.ctrl && s.Row(H::CUR_JUMPBACK) &&
        s.ctrl->HasRoomBackward()) {
        s.ctrl->JumpBack();
    } else {
        bool fleeing = false;
        // Deleted commands may still be in the queue and do not count. Without this search each
        // call would put another flee command in front.
        for (int i = 0; i < GetNumCommands() && !fleeing; ++i)
            fleeing = static_cast<oCAI_NpcCommand*>(GetCommand(i))->commandType == AIT_FLEE && !GetCommand(i)->IsDeleted();
        if (!fleeing) {
            oCAI_NpcCommand* flee = NewCommand(AIT_FLEE);
            flee->SetTargetVob(target);
            // Twice the distance to keep, so 300 gives a flight of 600. Placed at the front, the
            // flight runs ahead of the following.
            flee->value2.f = 2.0f * distance;
            PrependNpcCommand(flee);
        }
    }
    return false;
}

bool oCAI_NpcManager::FindFleePoint()
{
    // Tries directions from the target's own forward round to its back, 10 degrees apart and to
    // one side only, and takes the first with a clear ray from the NPC. With i = 9 that is 90
    // degrees.
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    zCVob* target = c->GetTargetVob();
    if (!target || !s.world)
        return false;
    const zVEC3 at = s.self->GetWorldPosition();
    for (int i = 0; i < kFleeDirections; ++i) {
        const zVEC3 dir = oTurnedForward(target, float(i * 10)) * c->value2.f;
        // A direction without length or with an infinite part cannot be tested with a ray.
        if (!oIsFinite(dir) || (dir.x == 0.0f && dir.y == 0.0f && dir.z == 0.0f))
            continue;
        if (!s.Ray(at, dir, kRayFreeWay, false)) {
            c->pos = at + dir;
            c->started = 1;
            return true;
        }
    }
    // With all directions blocked started stays 0, so ExecFlee searches again on its next call.
    return false;
}

bool oCAI_NpcManager::ExecFlee()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    // The target matters only while the point is being chosen. After that the NPC runs to the
    // fixed point even if the target is gone.
    if (!c->started) {
        if (!c->GetTargetVob())
            return true;                                        // nothing left to flee from
        if (!std::isfinite(c->value2.f))
            return Refuse(c, "no distance to flee over");
        if (!FindFleePoint())
            return false;
    }
    c->flag = 0;
    if (oApproxDistance(s.self->GetWorldPosition(), c->pos) > kFleeArrived) {
        ExecRobustTrace();
        return false;
    }
    s.GoToStand();
    return s.InStand();
}

// ----------------------------------------------------------------------------
//  Blown away: lifted, thrown up by the controller's force, down again
// ----------------------------------------------------------------------------
bool oCAI_NpcManager::ExecBlowAway()
{
    // The first call throws the NPC up, and the following ones only count the time in value1 down
    // before the movement settings are restored.
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = s.command;
    zCVobRigidBody* body = s.self->rigidBody;
    if (!c->started) {
        s.Start(s.Named("S_FALLDN"));
        // Lifted off the ground before physics takes over and the force is applied.
        s.self->SetWorldPosition(s.self->GetWorldPosition() + zVEC3(0.0f, kBlowAwayLift, 0.0f));
        s.self->EnablePhysics(true);
        if (body) {
            body->gravityOn = true;
            const float force = s.ctrl ? s.ctrl->jumpUpForce : 0.0f;
            // An infinite or NaN force is not passed on to the body; the NPC then just falls back
            // from the lift.
            if (std::isfinite(force))
                body->AddForce(zVEC3(0.0f, force, 0.0f));
        }
        c->started = 1;
    }
    // The time is whole milliseconds, as queued.
    if (c->value1.i > 0)
        c->value1.i -= oWholeFrameMs();
    // The rest may fall below zero: 100 ms with frames of 40 ms runs 60, 20, -20 and ends on the
    // third call. A time of zero or less ends on the first.
    if (c->value1.i > 0)
        return false;
    s.self->EnablePhysics(true);
    if (body)
        body->gravityOn = true;
    if (s.ctrl)
        s.ctrl->stateBits |= zAIPL_DUST_PENDING;
    s.SetMoveScale(1.0f, 1.0f, 1.0f);
    s.self->collisionClass = 1;
    return true;
}
