// ============================================================================
//  oAI_NpcManager_Fight.cpp - the executors of combat: the fight step the
//  ATTACK state runs every frame (melee and ranged), aiming and shooting,
//  raising the weapon, single attacks, parrying and defending, and the
//  creatures' acid spit and attack from the water
// ============================================================================
#include "oAI_NpcMoveKit.h"

#include "oNpc.h"
#include "zRandom.h"

#include <algorithm>
#include <cmath>

namespace {

using H = oCAniCtrl_Human;

// ExecFight sets this again on each call, before it looks at the enemy.
constexpr int kFightTalent = 0x10000;                           // marks a fighting NPC
constexpr int kHumanGuildLimit = 16;                            // true guilds up to this put weapons away
// Compared with a squared distance, which saves the square root: 3000 * 3000 = 9000000.
constexpr float kRangedApproachSq = 9000000.0f;                 // 3000 units
constexpr float kDefendAzimuth = 30.0f;                         // the enemy ahead within this...
constexpr float kDefendFacing = 50.0f;                          // ... and both facing each other within this
constexpr int kFightStateAttacking = 2;                         // the controller's fight state: a blow pending

} // namespace

// Turns the two angles into the blend position of the aim animation and decides whether the shot
// counts as a hit. Across, -side gives 0, straight ahead 0.5 and +side 1. Upwards the scale is
// reversed: an elevation of +up gives 0 and -up gives 1. A limit of zero would divide by zero, so
// that axis then stays at the middle, 0.5.
void oCAI_NpcManager::GetBowAim(float azimuth, float elevation, float& blendX, float& blendY, int& hit)
{
    const float side = float(oFightAutoAimSide), up = float(oFightAutoAimUp);
    blendX = side > 0.0f ? std::clamp((side + azimuth) / (2.0f * side), 0.0f, 1.0f) : 0.5f;
    blendY = up > 0.0f ? 1.0f - (up + elevation) / (2.0f * up) : 0.5f;
    // The fraction is cut off before comparing, so with a limit of 45 an angle of 45.9 still hits
    // and 46 misses. ExecRangedFight applies the same test before it queues a shot.
    hit = std::fabs(std::trunc(azimuth)) <= side && std::fabs(std::trunc(elevation)) <= up ? 1 : 0;
}

// The return value says whether the command belongs to combat at all, and finished says whether it
// is done. For other types finished is left untouched, so the caller has to look at the return
// value first.
bool oCAI_NpcManager::ExecFightCommand(bool& finished)
{
    switch (currentCommand->commandType) {
    case AIT_FIGHT:    finished = ExecFight(); return true;
    case AIT_BOWSHOOT: finished = ExecBowShoot(); return true;
    case AIT_FIGHTAIM: finished = ExecFightAim(); return true;
    case AIT_WEAPONUP: finished = ExecWeaponUp(); return true;
    case AIT_PARADE:   finished = ExecParade(); return true;
    case AIT_AUTOHIT:  finished = ExecAutoHit(); return true;
    case AIT_DEFEND:   finished = ExecDefend(); return true;
    case AIT_ACIDATTACK: finished = ExecAcidAttack(); return true;
    case AIT_WATERATTACK: finished = ExecWaterAttack(); return true;
    default:           return false;
    }
}

// Returns true only when there is nobody left to fight. Otherwise the command stays and decides
// anew on each call between shooting, striking, closing in and running.
bool oCAI_NpcManager::ExecFight()
{
    oCMoveStep s(*this);
    oCNpc* self = s.npc;
    if (!self)
        return true;
    self->SetTalent(kFightTalent);                                              // 1
    oCNpc* enemy = self->enemy;
    // Only true guilds up to kHumanGuildLimit queue the putting away of a weapon. The others just
    // end the state and stand.
    if (!enemy || enemy->IsDead()) {                                            // 2
        EndFight(self->GetTrueGuild() <= kHumanGuildLimit);
        return true;
    }
    const int waterLevel = s.ctrl ? s.ctrl->GetWaterLevel() : 0;
    // Standing is queued ahead of drawing. In water deeper than level 1 nothing is drawn, and the
    // approach below goes on without a weapon.
    if (self->GetFightMode() == 0 && waterLevel <= 1) {                         // 3
        QueueStand(0);
        QueueDrawWeapon(-1);
    }
    // Written again on each call, because self->enemy can change while the same command keeps
    // running.
    currentCommand->SetTargetVob(enemy);                                        // 4
    FaceEnemyInFocus(self, enemy);
    if (self->GetFightMode() == 6 || self->GetFightMode() == 7)
        return ExecRangedFight();
    float distance = 0.0f;                                                      // 5
    const int rangeClass = self->GetFightRangeClass(distance);
    // Near enough to deal with on foot. Range classes 0 to 2 leave the choice to DoFightAI, while
    // 3 and 4 step forward. Water level 2, or an enemy out of vertical reach, goes to RunToEnemy
    // even when the distance is short.
    if (rangeClass <= 4 && waterLevel != 2 && self->IsInVerticalReach(enemy)) {
        TurnToPos(enemy->GetWorldPosition());
        // A change to walking takes up this call. The blow or step waits until the walk mode is
        // already right or no transition can be started.
        if (s.ctrl && s.ctrl->GetWalkMode() != H::WALKMODE_WALK && s.ctrl->StartWalkModeTransition(H::WALKMODE_WALK)) {
            s.ctrl->ApplyWalkModeTransition();
        } else {
            currentCommand->intArg4 = rangeClass;
            if (rangeClass < 3) {
                DoFightAI();
            } else {
                s.SetMoveScale(1.0f, 1.0f, 1.0f);
                if (s.ctrl)
                    s.ctrl->StartForward();
            }
        }
        return false;
    }
    RunToEnemy(self, enemy);                                                    // 6
    return false;
}

// Only the player collects a focus. A fighting NPC keeps its enemy there,
// so that its fight AI reads the enemy's moves (without a focus every foe
// would only ever wait) and a parade finds whom it answers.
void oCAI_NpcManager::FaceEnemyInFocus(oCNpc* self, oCNpc* enemy)
{
    // The player's own focus must not be overwritten. When the NPC already has this enemy in
    // focus, there is nothing to write.
    if (self->IsPlayer() || self->GetFocusNpc() == enemy)
        return;
    self->SetFocusVob(enemy);
    self->SetFocusNpc(enemy);
}

// Shared by ExecFight and ExecDefend, which both return true straight after it. The stand is
// queued before the weapon is removed, so the NPC comes to rest first.
void oCAI_NpcManager::EndFight(bool removeWeapon)
{
    oCMoveStep s(*this);
    if (s.Runs(s.Row(H::CUR_AIM)))
        s.Start(s.Row(H::CUR_AIM_TO_WALK));
    // The state ends first: its clearing would delete what follows.
    if (s.npc)
        s.npc->StartAIState(oCNpcStateMachine::NPC_AISTATE_NONE);
    QueueStand(0);
    if (removeWeapon)
        QueueRemoveWeapon();
}

// Resets the move scale, changes to running only on dry ground (water level 0), and heads for the
// attack point in the same call, whether or not the mode changed.
void oCAI_NpcManager::RunToEnemy(oCNpc* self, oCNpc* enemy)
{
    oCMoveStep s(*this);
    s.SetMoveScale(1.0f, 1.0f, 1.0f);
    if (s.ctrl && s.ctrl->GetWaterLevel() == 0 && s.ctrl->GetWalkMode() != H::WALKMODE_RUN &&
        s.ctrl->StartWalkModeTransition(H::WALKMODE_RUN))
        s.ctrl->ApplyWalkModeTransition();
    ApproachAttackPoint(self, enemy);
}

// Runs not to the enemy itself but to a point on a circle around it, at this NPC's own
// enemySlotDegree, so that NPCs with different degrees come from different sides. The point is
// computed anew on each call because the enemy moves and turns.
void oCAI_NpcManager::ApproachAttackPoint(oCNpc* self, oCNpc* enemy)
{
    SetRanges(20.0f, 50.0f);
    // With a base of 100 and a step of 50 the circle has a radius of 200.
    currentCommand->value2.f = float(self->fightRangeBase + 2 * self->fightRangeStep);
    currentCommand->value1.f = self->enemySlotDegree;
    currentCommand->flag = 1;
    const float angle = currentCommand->value1.f * 3.14159265f / 180.0f;
    const zVEC3 at = enemy->GetWorldAtVector();
    // Rotates the enemy's forward vector about the vertical axis. For a forward of (0, 0, 1) and
    // 90 degrees this gives (1, 0, 0); at 0 degrees the point lies straight in front of the enemy.
    const zVEC3 turned(at.x * std::cos(angle) + at.z * std::sin(angle), at.y,
                       -at.x * std::sin(angle) + at.z * std::cos(angle));
    currentCommand->pos = enemy->GetWorldPosition() + turned * currentCommand->value2.f;
    // The result is ignored on purpose: reaching the point must not end the fight command that is
    // running.
    ExecRobustTrace();
}

// Beyond the approach distance the NPC runs closer; within it the NPC stands, turns and queues
// shots. Apart from a missing enemy nothing ends it here, so the fight command outlives each shot
// it queues.
bool oCAI_NpcManager::ExecRangedFight()
{
    oCMoveStep s(*this);
    oCNpc* self = s.npc;
    oCNpc* enemy = self ? self->enemy : nullptr;
    if (!enemy)
        return true;
    const zVEC3 target = enemy->GetWorldPosition();                             // 1
    currentCommand->pos = target;
    const zVEC3 d = target - self->GetWorldPosition();
    // At exactly 3000 units the NPC still approaches; at 2999 it stops to shoot.
    if (d.x * d.x + d.y * d.y + d.z * d.z >= kRangedApproachSq) {
        SetRanges(20.0f, 50.0f);
        rangedApproaches++;
        ExecRobustTrace();
        return false;
    }
    StandAtCommandPos();                                                        // 2
    TurnToPosAndStop(target);
    float azimuth, elevation;                                                   // 3
    self->GetAngles(enemy, azimuth, elevation);
    // Without a controller there is no animation to wait for, so the NPC counts as standing.
    const bool standing = !s.ctrl || s.Runs(s.Stand()) || s.Runs(s.Row(H::CUR_AIM));
    if (standing && self->CanSee(enemy) && std::fabs(std::trunc(azimuth)) <= float(oFightAutoAimSide) &&
        std::fabs(std::trunc(elevation)) <= float(oFightAutoAimUp)) {
        // The three commands must be queued in this order. The random wait is 0 or 1, so that
        // shots do not follow each other in a fixed rhythm.
        QueueStand(0);
        QueueWait(float(zRand() % 2));
        QueueBowShoot();
    }
    return false;
}

// Spread over many calls: from the stand into the aim, the shot itself, then the way back. The
// started field is set when the missile leaves, so finding the stand or the aim again with it set
// means the shot is over.
bool oCAI_NpcManager::ExecBowShoot()
{
    oCMoveStep s(*this);
    oCNpc* self = s.npc;
    if (!self)
        return true;
    if (s.Runs(s.Stand())) {                                                    // 1
        if (currentCommand->started)
            return true;
        s.Start(s.Row(H::CUR_TO_AIM));
        return false;
    }
    if (!s.ctrl || s.Runs(s.Row(H::CUR_AIM))) {                                 // 2
        if (currentCommand->started)
            return true;
        float azimuth = 0.0f, elevation = 0.0f;
        // Without an enemy both angles stay 0, which gives a blend of 0.5 and 0.5: a shot straight
        // ahead.
        if (self->enemy)
            self->GetAngles(self->enemy, azimuth, elevation);
        float blendX, blendY;
        int hit;
        GetBowAim(azimuth, elevation, blendX, blendY, hit);
        currentCommand->value1.f = blendX;
        currentCommand->value2.f = blendY;
        currentCommand->intArg5 = hit;
        if (zCModelAniInst* aim = s.Row(H::CUR_AIM))
            aim->SetCombineXY(blendX, blendY);
        // The missile is launched outside a running movement. The movement is opened again only if
        // it was open before, which keeps EndMovement and BeginMovement paired.
        const bool moving = self->IsInMovement();
        if (moving)
            self->EndMovement();
        self->ShootMissile(hit);
        if (moving)
            self->BeginMovement();
        s.Start(s.Row(H::CUR_AT));
        currentCommand->started = 1;
        // With no controller there is no animation to play out, so the command is done with the
        // shot.
        return !s.ctrl;
    }
    if (s.Active(s.Row(H::CUR_ATEND)))                                          // 3
        s.Start(s.Row(H::CUR_ATBACK));
    else if (s.Active(s.Row(H::CUR_ATBACK)))
        self->HandleAniEvent();
    return false;
}

// Finishes once the aim stand runs. It raises the weapon only from the normal stand and otherwise
// waits for the current animation to pass.
bool oCAI_NpcManager::ExecFightAim()
{
    oCMoveStep s(*this);
    if (!s.npc || !s.npc->HasAmmunition() || !s.ctrl)
        return true;
    if (s.Runs(s.Row(H::CUR_AIM))) {
        if (s.npc->IsPlayer())
            s.npc->NotifyAim();
        return true;
    }
    if (s.Runs(s.Stand())) {
        zCModelAniInst* toAim = s.Row(H::CUR_TO_AIM);
        // Without this transition the aim stand would never be reached and the command would wait
        // forever.
        if (!toAim)
            return true;
        s.Start(toAim);
    }
    return false;
}

// Unlike ExecFightAim it does not wait for the stand, but starts the transition from whatever is
// playing. The check that it is not yet active keeps it from being restarted on each call.
bool oCAI_NpcManager::ExecWeaponUp()
{
    oCMoveStep s(*this);
    if (!s.npc || s.npc->GetFightMode() == 0 || !s.ctrl)
        return true;
    if (s.Active(s.Row(H::CUR_AIM)))
        return true;
    if (!s.Active(s.Row(H::CUR_TO_AIM)))
        s.Start(s.Row(H::CUR_TO_AIM));
    return !s.Row(H::CUR_TO_AIM);
}

// Goes from aim to defend, starts the parade there, and comes back to aim. Here too started
// separates the way in from the way out, since both pass through the same two stands.
bool oCAI_NpcManager::ExecParade()
{
    oCMoveStep s(*this);
    if (!s.ctrl)
        return true;
    oCNpcInterface* attacker = dynamic_cast<oCNpcInterface*>(currentCommand->GetTargetVob());
    // The NPC has left the fight stance, so the parade is dropped. Both ways out after this point
    // clear the parade attacker, which would otherwise remain set after the command.
    if (s.Active(s.Row(H::CUR_WALK + H::STEM_FWDL)) || s.Runs(s.Stand())) {    // 1
        s.ctrl->SetParadeAttacker(nullptr);
        return true;
    }
    if (!currentCommand->started) {                                             // 2
        if (s.Runs(s.Row(H::CUR_AIM))) {
            s.Start(s.Row(H::CUR_AIM_TO_DEFEND));
        } else if (s.Runs(s.Row(H::CUR_DEFEND))) {
            s.ctrl->StartParade(attacker, currentCommand->intArg4, currentCommand->intArg5);
            currentCommand->started = 1;
        }
        // Ends the command when the model has neither the transition nor the defend stand, as no
        // parade could then begin.
        return !s.Row(H::CUR_AIM_TO_DEFEND) && !s.Row(H::CUR_DEFEND);
    }
    if (s.Runs(s.Row(H::CUR_DEFEND))) {                                         // 3
        s.Start(s.Row(H::CUR_DEFEND_TO_AIM));
    } else if (s.Runs(s.Row(H::CUR_AIM))) {
        s.ctrl->SetParadeAttacker(nullptr);
        return true;
    }
    return false;
}

// ----------------------------------------------------------------------------
//  Single attacks, defending, the creatures' attacks
// ----------------------------------------------------------------------------

bool oCAI_NpcManager::ExecAutoHit()
{
    // Two marks carry the progress: started means the fight stand was entered, intArg2 means the
    // blow was ordered. Reaching the aim stand with intArg2 set therefore means the blow is over.
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = currentCommand;
    // Without a controller, an aim stand or an attack there is nothing that
    // could ever end the command.
    if (!s.npc || !s.ctrl || !c->ani || !s.Row(H::CUR_AIM))
        return true;
    s.StopLayer20();                                                            // 1
    if (!c->started) {
        // Asked again on each call until the controller reports that the fight stand is taken.
        c->started = s.ctrl->EnterFightStand();
        if (!c->started)
            return false;
    }
    if (s.Runs(s.Stand()))                                                      // 2
        return true;
    const bool left = c->ani == s.Row(H::CUR_ATTACKL);
    const bool side = left || c->ani == s.Row(H::CUR_ATTACKR);
    if (s.Runs(s.Row(H::CUR_AIM))) {                                            // 3
        // With flag at 0 the NPC also leaves the aim stand for walking; any other value keeps it
        // in the stance for whatever comes next.
        if (c->intArg2) {
            if (c->flag == 0)
                s.Start(s.Row(H::CUR_AIM_TO_WALK));
            return true;
        }
        // A side attack strikes the nearest NPC on its side, or nobody.
        if (side)
            s.npc->enemy = left ? s.npc->FindNpcLeft() : s.npc->FindNpcRight();
        s.ctrl->StartAttackAni(c->ani);
        c->intArg2 = 1;
        return false;
    }
    // The enemy of a side attack is not in front, so the NPC keeps turning to it while the blow
    // plays.
    if (side && s.Active(c->ani) && s.npc->enemy)                               // 4
        s.npc->TurnToVob(s.npc->enemy);
    s.ctrl->CheckMeleeHit();
    // A combo attack ends in its loop, where only the player orders the next
    // blow: the NPC goes back to the aim stand, which finishes the command.
    for (int step = 0; step < 3; step++)
        if (s.Runs(s.Row(H::CUR_ATEND + step))) {
            // Loop and return animation belong together by index: ATEND + 1 is left through ATBACK
            // + 1. The movement values are cleared with it.
            s.Start(s.Row(H::CUR_ATBACK + step));
            s.ctrl->moveDone = s.ctrl->moveNow = 0.0f;
            break;
        }
    return false;
}

// Holds its ground instead of striking: class 4 and above runs up, class 3 walks a step, and
// anything closer waits in the aim stand to parry.
bool oCAI_NpcManager::ExecDefend()
{
    oCMoveStep s(*this);
    oCNpc* self = s.npc;
    if (!self)
        return true;
    oCNpc* enemy = self->enemy;
    if (!enemy || enemy->IsDead()) {                                            // 1
        // Here the weapon is put away whatever the guild, unlike in ExecFight.
        EndFight(true);
        return true;
    }
    currentCommand->SetTargetVob(enemy);                                        // 2
    FaceEnemyInFocus(self, enemy);
    float distance = 0.0f;
    const int rangeClass = self->GetFightRangeClass(distance);
    if (rangeClass >= 4) {                                                      // 3
        RunToEnemy(self, enemy);
        return false;
    }
    TurnToPos(enemy->GetWorldPosition());
    if (!s.ctrl)
        return false;
    if (s.ctrl->GetWalkMode() != H::WALKMODE_WALK && s.ctrl->StartWalkModeTransition(H::WALKMODE_WALK)) {
        s.ctrl->ApplyWalkModeTransition();
    } else if (rangeClass == 3) {
        s.SetMoveScale(1.0f, 1.0f, 1.0f);
        // A fresh count on each call, so the NPC keeps stepping for as long as the range class
        // stays 3.
        int steps = 1;
        s.ctrl->WalkForwardSteps(steps);
    } else if (s.Runs(s.Row(H::CUR_AIM))) {
        float azimuth, elevation;
        self->GetAngles(enemy, azimuth, elevation);
        if (std::fabs(azimuth) <= kDefendAzimuth && IsFacingEachOther(self, enemy, kDefendFacing)) {
            s.SetMoveScale(1.0f, 1.0f, 1.0f);
            oCAniCtrl_Human* attacker = enemy->GetAniCtrl();
            // A parade is queued only against a blow that is pending, and only if the controller
            // accepts it. The checks run left to right, so HasPendingParade is asked only after
            // CheckParadeAgainst has succeeded.
            if (attacker && attacker->IsDefending() == kFightStateAttacking && s.ctrl->CheckParadeAgainst(enemy) &&
                s.ctrl->HasPendingParade())
                QueueParade(&enemy->aiHost);
        }
    } else {
        currentCommand->flag = 1;
        // From any other pose the NPC first comes to a stand, and only then raises the weapon into
        // the aim stand, where parrying is possible.
        if (StandAtCommandPos())
            s.Start(s.Row(H::CUR_TO_AIM));
    }
    return false;
}

// Turns its back, plays the attack, and turns round again. Each turn happens only in the aim
// stand, so while another animation runs the call just waits.
bool oCAI_NpcManager::ExecAcidAttack()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = currentCommand;
    if (!s.self || !s.ctrl || !s.Row(H::CUR_AIM))
        return true;
    if (!s.Runs(s.Row(H::CUR_AIM)))
        return false;
    const zVEC3 own = s.self->GetWorldPosition();
    if (!c->started) {
        // Spat over the shoulder: first the back to the target.
        zCVob* target = c->GetTargetVob();
        // Mirrors the target through the NPC: at x = 100 with the target at x = 300, the point is
        // x = -100. Without a target vob, pos is taken as a direction, not a place.
        const zVEC3 away = target ? own + (own - target->GetWorldPosition()) : own - c->pos;
        if (std::fabs(std::trunc(TurnToPos(away))) == 0.0f) {
            s.Start(c->ani);
            c->started = 1;
        }
        return false;
    }
    // Turning back uses pos as a direction even when there was a target vob, so pos has to be
    // filled in both cases. Less than one degree left counts as turned.
    if (std::fabs(std::trunc(TurnToPos(own + c->pos))) != 0.0f)
        return false;
    s.Start(s.Row(H::CUR_AIM));
    return true;
}

bool oCAI_NpcManager::ExecWaterAttack()
{
    oCMoveStep s(*this);
    oCAI_NpcCommand* c = currentCommand;
    if (!s.ctrl || !c->ani)
        return true;
    if (!c->started) {
        const bool swimming = s.Active(s.Row(H::ANI_S_SWIM)) || s.Active(s.Row(H::ANI_S_SWIMF));
        // The state in which the attack began is kept in intArg4 and set again on each call, so
        // the NPC goes on swimming or diving during the attack.
        c->intArg4 = swimming ? zMV_STATE_SWIM : zMV_STATE_DIVE;
        s.ctrl->StartAttackAni(c->ani);
        c->started = 1;
    }
    s.ctrl->SetMoveState(c->intArg4);
    if (s.ctrl->hitCheckArmed)
        s.ctrl->CheckMeleeHit();
    // If the animation did not start, this is true at once and the command does not hang.
    return !s.Active(c->ani);
}
