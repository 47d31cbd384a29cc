// ============================================================================
//  oAI_NpcManager_Fight.cpp - the executors of combat: the fight step the
//  ATTACK state runs every frame (melee and ranged), aiming and shooting,
//  raising the weapon, and parrying
// ============================================================================
#include "oAI_NpcMoveKit.h"

#include "oNpc.h"
#include "zRandom.h"

#include <algorithm>
#include <cmath>

namespace {

using H = oCAniCtrl_Human;

constexpr int kFightTalent = 0x10000;                           // marks a fighting NPC
constexpr int kHumanGuildLimit = 16;                            // true guilds up to this put weapons away
constexpr float kRangedApproachSq = 9000000.0f;                 // 3000 units

} // namespace

void oCAI_NpcManager::GetBowAim(float azimuth, float elevation, float& blendX, float& blendY, int& hit)
{
    const float side = float(oFightAutoAimSide), up = float(oFightAutoAimUp);
    blendX = side > 0.0f ? std::clamp((side + azimuth) / (2.0f * side), 0.0f, 1.0f) : 0.5f;
    blendY = up > 0.0f ? 1.0f - (up + elevation) / (2.0f * up) : 0.5f;
    hit = std::fabs(std::trunc(azimuth)) <= side && std::fabs(std::trunc(elevation)) <= up ? 1 : 0;
}

bool oCAI_NpcManager::ExecFightCommand(bool& finished)
{
    switch (currentCommand->commandType) {
    case AIT_FIGHT:    finished = ExecFight(); return true;
    case AIT_BOWSHOOT: finished = ExecBowShoot(); return true;
    case AIT_FIGHTAIM: finished = ExecFightAim(); return true;
    case AIT_WEAPONUP: finished = ExecWeaponUp(); return true;
    case AIT_PARADE:   finished = ExecParade(); return true;
    default:           return false;
    }
}

bool oCAI_NpcManager::ExecFight()
{
    oCMoveStep s(*this);
    oCNpc* self = s.npc;
    if (!self)
        return true;
    self->SetTalent(kFightTalent);                                              // 1
    oCNpc* enemy = self->enemy;
    if (!enemy || enemy->IsDead()) {                                            // 2
        if (s.Runs(s.Row(H::CUR_AIM)))
            s.Start(s.Row(H::CUR_AIM_TO_WALK));
        // The state ends first: its clearing would delete what follows.
        self->stateMachine.ChangeProgramState(oCNpcStateMachine::NPC_AISTATE_NONE);
        QueueStand(0);
        if (self->GetTrueGuild() <= kHumanGuildLimit)
            QueueRemoveWeapon();
        return true;
    }
    const int waterLevel = s.ctrl ? s.ctrl->GetWaterLevel() : 0;
    if (self->GetFightMode() == 0 && waterLevel <= 1) {                         // 3
        QueueStand(0);
        QueueDrawWeapon(-1);
    }
    currentCommand->SetTargetVob(enemy);                                        // 4
    if (self->GetFightMode() == 6 || self->GetFightMode() == 7)
        return ExecRangedFight();
    float distance = 0.0f;                                                      // 5
    const int rangeClass = self->GetFightRangeClass(distance);
    if (rangeClass <= 4 && waterLevel != 2 && self->IsInVerticalReach(enemy)) {
        TurnToPos(enemy->GetWorldPosition());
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
    s.SetMoveScale(1.0f, 1.0f, 1.0f);                                           // 6
    if (s.ctrl && waterLevel == 0 && s.ctrl->GetWalkMode() != H::WALKMODE_RUN &&
        s.ctrl->StartWalkModeTransition(H::WALKMODE_RUN))
        s.ctrl->ApplyWalkModeTransition();
    ApproachAttackPoint(self, enemy);
    return false;
}

void oCAI_NpcManager::ApproachAttackPoint(oCNpc* self, oCNpc* enemy)
{
    SetRanges(20.0f, 50.0f);
    currentCommand->value2.f = float(self->fightRangeBase + 2 * self->fightRangeStep);
    currentCommand->value1.f = self->enemySlotDegree;
    currentCommand->flag = 1;
    const float angle = currentCommand->value1.f * 3.14159265f / 180.0f;
    const zVEC3 at = enemy->GetWorldAtVector();
    const zVEC3 turned(at.x * std::cos(angle) + at.z * std::sin(angle), at.y,
                       -at.x * std::sin(angle) + at.z * std::cos(angle));
    currentCommand->pos = enemy->GetWorldPosition() + turned * currentCommand->value2.f;
    ExecRobustTrace();
}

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
    const bool standing = !s.ctrl || s.Runs(s.Stand()) || s.Runs(s.Row(H::CUR_AIM));
    if (standing && self->CanSee(enemy) && std::fabs(std::trunc(azimuth)) <= float(oFightAutoAimSide) &&
        std::fabs(std::trunc(elevation)) <= float(oFightAutoAimUp)) {
        QueueStand(0);
        QueueWait(float(zRand() % 2));
        QueueBowShoot();
    }
    return false;
}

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
        const bool moving = self->IsInMovement();
        if (moving)
            self->EndMovement();
        self->ShootMissile(hit);
        if (moving)
            self->BeginMovement();
        s.Start(s.Row(H::CUR_AT));
        currentCommand->started = 1;
        return !s.ctrl;
    }
    if (s.Active(s.Row(H::CUR_ATEND)))                                          // 3
        s.Start(s.Row(H::CUR_ATBACK));
    else if (s.Active(s.Row(H::CUR_ATBACK)))
        self->HandleAniEvent();
    return false;
}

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
        if (!toAim)
            return true;
        s.Start(toAim);
    }
    return false;
}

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

bool oCAI_NpcManager::ExecParade()
{
    oCMoveStep s(*this);
    if (!s.ctrl)
        return true;
    oCNpcInterface* attacker = dynamic_cast<oCNpcInterface*>(currentCommand->GetTargetVob());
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
