// ============================================================================
//  oNpc_Damage.cpp - fighting an NPC: the enemy and the eight attack slots
//  around a victim, fight ranges, turning toward the enemy, hits, falls,
//  death, and the alarm of a guild
//
//  A victim hands its attackers places around itself, one bit of
//  `enemySlots` each: 0, 180, 90, -90, 45, -45, 135 and -135 degrees in
//  that order. An attacker keeps the angle and the victim that gave it
//  (`enemySlotDegree`, `enemySlotHolder`) and gives the place back when it
//  takes another enemy, dies or goes.
// ============================================================================
#include "oNpc.h"

#include "oAI_NpcManager.h"
#include "oAniCtrl_Human.h"
#include "oSessionManagers.h"
#include "oSpellBook.h"
#include "oSpell_Kinds.h"
#include "oWorld.h"
#include "zAICamera.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zParticleFX.h"
#include "zWorld.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Lies far beyond the 1000 that ReceiveHit accepts as a direction, so a hit without a hitter costs
// hit points and can kill but plays no stumble or fall.
constexpr float kNoAzimuth = 99999.0f;                          // a hit without hitter
constexpr float kAlarmReach = 1000.0f;
constexpr int kSpellBodyControl = 15;
constexpr int kFallTalent = 64;
constexpr int kCallerGuild = 20;                                // the true guild that calls a follower...
constexpr int kCalledGuild = 19;                                // ... and the one it calls

// The table's order is the order in which places are handed out. The angles must stay whole
// degrees and differ from one another: AllocAttackSlot returns them as int, and ReleaseAttackSlot
// finds the bit again by comparing the float exactly.
struct oSAttackSlot { int bit; float angle; };
constexpr oSAttackSlot kAttackSlots[8] = {
    { 1, 0.0f }, { 2, 180.0f }, { 4, 90.0f }, { 8, -90.0f }, { 16, 45.0f }, { 32, -45.0f }, { 64, 135.0f }, { 128, -135.0f },
};

// Null for a null vob, for one of another type and for one that FindLive doesn't find, so callers
// need a single test.
oCNpc* NpcOf(zCVob* vob)
{
    return vob && vob->vobType == zVOB_TYPE_NSC ? oCNpc::FindLive(vob) : nullptr;
}

// The blood of a hit: a plain vob without collision at the place, the
// effect "PFX_BLOOD" as its visual. A played-out effect leaves the world
// with its vob.
void ShowBlood(zCWorld* world, const zVEC3& at)
{
    // Checked before anything is allocated, so without a world or the effect no empty vob is left
    // standing.
    if (!world || !zCParticleFX::FindEmitterProto("PFX_BLOOD"))
        return;
    auto* vob = new zCVob;
    vob->SetStaticCollision(false);
    vob->SetDynamicCollision(false);
    vob->SetWorldPosition(at);
    auto* fx = new zCParticleFX;
    vob->SetVisual(fx);
    // A refused vob is still ours and is deleted here; the emitter is started only once the vob is
    // in the world.
    if (!world->InsertVob(vob)) {
        delete vob;
        return;
    }
    fx->AssignEmitterByName("PFX_BLOOD", 0);
    fx->EmitFrameParticles();
}

} // namespace

// ----------------------------------------------------------------------------
//  The enemy and the attack slots
// ----------------------------------------------------------------------------

void oCNpc::SetEnemy(oCNpc* npc)
{
    // Clears only the pointer. The place at the holder stays taken until the next enemy is set or
    // ReleaseEnemySlot runs.
    if (!npc) {                                                                 // 1
        enemy = nullptr;
        return;
    }
    if (npc == this) {                                                          // 2
        zLOG::Warn("U:NPC:NPC attacks himself !");
        return;
    }
    // Only a warning: the attack on a friend goes ahead.
    if (GetAttitude(npc) == NPC_ATT_FRIENDLY)                                   // 3
        zLOG::Warn("U:NPC:NPC attacks friendly NPC");
    // Setting the same enemy again stops here, so an attacker never takes a second place at the
    // same victim.
    if (npc == enemy || npc->IsDead())                                          // 4
        return;
    // The player takes no place, so places limit only the other attackers.
    if (!IsPlayer()) {                                                          // 5
        // The place taken at the former holder goes back first, so that
        // retargeting attackers never lock a victim's places away.
        ReleaseEnemySlot();
        const float angle = float(npc->AllocAttackSlot());
        enemySlotDegree = angle;
        enemySlotHolder = npc;
        if (angle == float(kNoAttackSlot))
            return;
        enemySlotDist = 150.0f;
    }
    // Written last: when the victim has no place left, the return above leaves the enemy as it
    // was.
    enemy = npc;                                                                // 6
}

int oCNpc::AllocAttackSlot()
{
    // The first clear bit wins. With enemySlots at 5 (bits 1 and 4 taken) the next is bit 2: the
    // mask becomes 7 and 180 is returned.
    for (const oSAttackSlot& slot : kAttackSlots)
        if (!(enemySlots & slot.bit)) {
            enemySlots |= slot.bit;
            return int(slot.angle);
        }
    return kNoAttackSlot;
}

void oCNpc::ReleaseAttackSlot(float angle)
{
    // An angle that isn't in the table clears nothing.
    for (const oSAttackSlot& slot : kAttackSlots)
        if (slot.angle == angle) {
            enemySlots &= ~slot.bit;
            return;
        }
}

void oCNpc::ReleaseEnemySlot()
{
    if (oCNpc* holder = enemySlotHolder)
        holder->ReleaseAttackSlot(enemySlotDegree);
    // Cleared so that a second release can't free a place that has meanwhile gone to another
    // attacker.
    enemySlotHolder = nullptr;
}

// ----------------------------------------------------------------------------
//  Fight ranges and turning
// ----------------------------------------------------------------------------

int oCNpc::GetFightRangeClassTo(zCVob* vob, float& distance)
{
    // Without a vob the class is 2 and distance isn't written, so the caller must not read it
    // then.
    return vob ? oFightRangeClassTo(*this, *vob, fightRangeBase, fightRangeStep, fightRangeFar, distance) : 2;
}

bool oCNpc::IsInVerticalReach(zCVob* vob)
{
    if (!vob)
        return false;
    const zAABB3D& other = vob->bbox3DWS;
    // A quarter of the other's height is the overlap asked for. If it is 200 high, q is 50:
    // standing no higher than it, our top must be at least 50 above its bottom; standing higher,
    // its top must be at least 50 above our bottom.
    const float q = (other.maxs.y - other.mins.y) / 4.0f;
    if (GetWorldPosition().y <= vob->GetWorldPosition().y)
        return other.mins.y <= bbox3DWS.maxs.y - q;
    return other.maxs.y - q >= bbox3DWS.mins.y;
}

void oCNpc::TurnBy(float azimuth, bool limited)
{
    // Whole degrees decide: 1.9 counts as 1 and causes no turn, which keeps the character from
    // trembling around its target. With limited set, a target too far to the side isn't turned to
    // at all.
    const float truncated = std::fabs(std::trunc(azimuth));
    if (truncated <= 1.0f || (limited && truncated > float(oFightMeleeHeading)))
        return;
    // The turn is capped by the frame time, so its speed doesn't depend on the frame rate. A frame
    // time of 20 allows 3 degrees: an azimuth of 40 turns 3, one of -2 turns the full -2.
    const float step = zframeClock.frameTimeFloat * 0.15f;
    const float angle = std::clamp(azimuth, -step, step);
    if (humanAI && humanAI->vob)
        humanAI->TurnInPlace(angle);
    else
        RotateAroundWorldAxis(zVEC3(0.0f, 1.0f, 0.0f), angle);
}

void oCNpc::TurnToEnemy()
{
    if (!enemy)
        return;
    float azimuth, elevation;
    GetAngles(enemy, azimuth, elevation);
    TurnBy(azimuth, true);
}

void oCNpc::TurnToVob(zCVob* vob)
{
    if (!vob)
        return;
    float azimuth, elevation;
    GetAngles(vob, azimuth, elevation);
    TurnBy(azimuth, false);
}

// ----------------------------------------------------------------------------
//  Hits
// ----------------------------------------------------------------------------

void oCNpc::ReceiveHitFromVob(zCVob* hitter, oCNpcInterface* attacker, const zVEC3* position)
{
    // Picks the damage by the kind of hitter: a character's weapon, or its strength when it has
    // none, an item's own total, or a mob's damage with negatives raised to 0. Any other hitter,
    // or none, gives 0, and the hit is still passed on.
    hitsReceived++;
    int damage = 0;
    if (hitter && hitter->vobType == zVOB_TYPE_NSC) {
        if (oCNpc* hitting = FindLive(hitter)) {
            hitting->StartFaceAniDefault("V_TALK");
            oCItem* weapon = hitting->GetWeapon();
            damage = weapon ? weapon->GetDamageTotal() : hitting->GetAttribute(NPC_ATR_STRENGTH);
        }
    } else if (hitter && hitter->vobType == zVOB_TYPE_ITEM) {
        damage = static_cast<oCItem*>(hitter)->GetDamageTotal();
    } else if (hitter && hitter->vobType == zVOB_TYPE_MOB) {
        if (auto* mob = dynamic_cast<oCMob*>(hitter))
            damage = std::max(0, mob->block.damage);
    }
    ReceiveDamage(damage, hitter, attacker, position);
}

void oCNpc::ReceiveDamage(int damage, zCVob* hitter, oCNpcInterface* attacker, const zVEC3* position)
{
    float azimuth = kNoAzimuth, elevation = 0.0f;                               // 1
    if (hitter)
        GetAngles(hitter, azimuth, elevation);
    const zVEC3 at = position ? *position : GetWorldPosition();                 // 2
    // The attacker pointer is looked up among the live characters before it is used; if it isn't
    // found, neither reaction nor witnesses follow.
    oCNpc* attackerNpc = attacker ? FindLive(static_cast<zCVob*>(attacker)) : nullptr;
    ReceiveHit(damage, azimuth, at, attackerNpc);                               // 3
    if (!attackerNpc || attackerNpc == this)                                    // 4
        return;
    // Read after ReceiveHit, which may just have killed: that decides whether witnesses see a
    // murder or an attack. Only a survivor reacts to the attacker.
    if (IsDead()) {
        attackerNpc->CheckWitnesses(this, NPC_PERC_WITNESSMURDER);
    } else {
        ReactToDamage(attackerNpc);
        attackerNpc->CheckWitnesses(this, NPC_PERC_WITNESSATTACK);
    }
}

void oCNpc::ReceiveHit(int damage, float azimuth, const zVEC3& position, oCNpc* /*attacker*/)
{
    if (IsDead())                                                               // 1
        return;
    healTime = manaTime = willTime = 0;                                         // 2
    // Computed in 64 bits, since subtracting a negative protection could overflow an int. Damage
    // 30 against protection 12 loses 18; against 40 the result is -10, which costs nothing and
    // draws no blood, but the reaction below still runs.
    const long long rawLoss = (long long)damage - GetAttribute(NPC_ATR_PROTECTION);  // 3
    const int loss = int(std::clamp<long long>(rawLoss, INT_MIN, INT_MAX));
    if (loss > 0 && !(IsPlayer() && godMode))
        ChangeAttribute(NPC_ATR_HITPOINTS, -loss);
    // Tests the loss, not the hit points, so a player in god mode still bleeds.
    if (loss > 0)                                                               // 4
        ShowBlood(homeWorld, position);
    if (humanAI)                                                                // 5
        humanAI->SetHitCheckArmed(0);
    if (oCSpellBook* book = GetBook(-1))
        book->RenewSelectedSpell();
    if (zCModel* model = GetModel())
        model->StopAnisOfLayers(2, 1000);
    const bool special = humanAI && humanAI->IsInFixedPose();
    if (std::fabs(azimuth) <= 1000.0f && !special) {                            // 6
        // Old commands go first, so the reaction queued below isn't waiting behind them.
        DeleteAllCommands();
        SetStaticCollision(true);
        const bool behind = std::fabs(std::trunc(azimuth)) > 90.0f;
        oCAI_NpcManager* queue = CreateNpcManager();
        // Characters dead beforehand left at the top, so this is the killing hit. From behind, the
        // turn is taken against the opposite direction: 150 becomes -30 and -120 becomes 60.
        if (IsDead()) {
            float turn = azimuth;
            if (behind)
                turn += azimuth > 0.0f ? -180.0f : 180.0f;
            const char* name = behind ? "T_DEAD" : "T_DEADB";
            queue->QueuePlayAniEx(name, int(turn));
            if (zCModel* model = GetModel())
                model->StartAni(name, 0);
        } else if ((long long)loss < 3LL * GetAttribute(NPC_ATR_STRENGTH)) {
            if (humanAI)
                queue->QueuePlayAniInst(humanAI->GetAni(behind ? oCAniCtrl_Human::ANI_T_STUMBLE
                                                               : oCAniCtrl_Human::ANI_T_STUMBLEB));
            lastHitReaction = behind ? "T_STUMBLE" : "T_STUMBLEB";
        } else {
            const char* name = behind ? "T_FALL_2_FALLEN" : "T_FALLB_2_FALLENB";
            queue->QueuePlayAniEx(name, int(azimuth));
            lastHitReaction = name;
        }
    }
    // Outside the reaction block, so a hit without direction or in a fixed pose kills too.
    if (IsDead())                                                               // 7
        Die();
    if (humanAI)                                                                // 8
        humanAI->weaponMode = 1;
}

void oCNpc::ApplyFallDamage(float height)
{
    fallDamageCalls++;
    lastFallDistance = height;
    int damage;
    // The talent shifts the steps by one: a fall of 1000 costs 3 with it and 6 without. From 1550
    // on, a character without it loses all its hit points, one with it 10.
    if (HasTalent(kFallTalent))
        damage = height >= 1550.0f ? 10 : height >= 1250.0f ? 6 : height >= 950.0f ? 3 : height >= 650.0f ? 1 : 0;
    else
        damage = height >= 1550.0f ? GetAttribute(NPC_ATR_HITPOINTS)
               : height >= 1250.0f ? 10 : height >= 950.0f ? 6 : height >= 650.0f ? 3 : height >= 350.0f ? 1 : 0;
    if (damage == 0 || IsDead())
        return;
    if (!(IsPlayer() && godMode))
        ChangeAttribute(NPC_ATR_HITPOINTS, -damage);
    if (IsDead())
        Die();
}

void oCNpc::Die()
{
    deathCount++;
    if (oCSpellBook* book = GetBook(-1)) {                                      // 1
        book->RenewSelectedSpell();
        CloseSpellBook(GetFightMode(), 0);
    }
    // 2: the human AI reads death from the hit points.
    if (IsPlayer()) {                                                           // 3
        if (zCAICamera* camera = ogameSessionLink ? ogameSessionLink->GetCameraAI() : nullptr)
            camera->SetMode(CAMMODDEATH, zCArray<zCVob*>());
    } else {                                                                    // 4
        // Ties to others are cut here: the attack place goes back to the victim and the leader's
        // list loses this character.
        DropHandVobs();
        CloseSpellBook(8, 0);
        CloseSpellBook(9, 0);
        SetFightMode(0);
        ReleaseEnemySlot();
        SetLeader(nullptr);
    }
    if (IsSpellRunning(kSpellBodyControl))                                      // 5
        ClearSpellRunning(kSpellBodyControl);
    zLOG::Info("U:NPC:" + GetName() + " died.");
    // Comes last, after the spell book, weapons and links are dealt with.
    StartAIState(oCNpcStateMachine::NPC_AISTATE_DEAD);                          // 6
}

// ----------------------------------------------------------------------------
//  The guild's alarm, leaders
// ----------------------------------------------------------------------------

void oCNpc::AlarmGuild(oCNpc* attacker)
{
    zCArray<zCVob*> found;
    oGatherVobsAround(this, kAlarmReach, found);
    for (int i = 0; i < found.GetNumInArray(); i++) {
        oCNpc* mate = NpcOf(found[i]);
        if (mate && mate != this && !mate->IsPlayer() && mate->GetGuild() == GetGuild())
            mate->AlarmReact(attacker);
    }
}

void oCNpc::AlarmReact(oCNpc* attacker)
{
    // The attack state is asked for whether or not SetEnemy then accepts the attacker.
    stateMachine.ChangeProgramStatePerc(oCNpcStateMachine::NPC_AISTATE_ATTACK, -1);
    SetEnemy(attacker);
}

void oCNpc::SetLeader(oCNpc* npc)
{
    // Keeps the pointer and the leader's list in step; the early return prevents a double entry.
    // New followers go to the front.
    if (npc == leader)
        return;
    if (leader)
        leader->followers.remove(this);
    leader = npc;
    if (leader)
        leader->followers.push_front(this);
}

int oCNpc::FollowersJump(const zVEC3& traceTarget, const zVEC3& jumpPos)
{
    int id = 0;
    for (oCNpc* follower : followers) {
        oCAI_NpcManager* queue = follower->CreateNpcManager();
        queue->QueueSetWalkMode(oCAniCtrl_Human::WALKMODE_RUN);
        queue->QueueJumpForward(jumpPos);
        queue->QueueRobustTrace(traceTarget, 1, 0);
        // Run, jump and trace are queued before the return to walking. The id returned is that of
        // the last follower in the list, or 0 without followers.
        id = queue->QueueSetWalkMode(oCAniCtrl_Human::WALKMODE_WALK);
    }
    return id;
}

int oCNpc::CanCallFollower()
{
    if (GetTrueGuild() != kCallerGuild || !IsAIQueueEmpty())
        return 0;
    for (zCVob* vob : vobList) {
        oCNpc* npc = FindLive(vob);
        if (npc && npc != this && !npc->IsDead() && npc->GetTrueGuild() == kCalledGuild && !npc->hasFollower) {
            // The choice is stored as this character's leader, and CallFollower takes it from
            // there; a successful check therefore changes state.
            SetLeader(npc);
            return 1;
        }
    }
    return 0;
}

void oCNpc::CallFollower()
{
    // Saved before SetLeader clears the link. CanCallFollower must have found someone first,
    // otherwise nothing happens.
    oCNpc* called = leader;
    if (!called || called->IsDead() || called->GetTrueGuild() != kCalledGuild)
        return;
    SetLeader(nullptr);
    oCAI_NpcManager* queue = called->CreateNpcManager();
    queue->DeleteAllCommands();
    // Both enemies are set directly, not through SetEnemy, so no attack place is taken at the
    // player.
    enemy = called->enemy = player;
    queue->QueueGoRouteBeside(&aiHost);
    // Makes CanCallFollower pass over this character from now on.
    called->hasFollower = 1;
}
