// ============================================================================
//  oNpcInterface.h - what the character layer asks of an NPC
//
//  The human animation controller and the human AI live below the NPC layer,
//  so they see a character through this interface: a game vob with exactly
//  the NPC operations they call. oCNpc implements it; tests use recording
//  doubles. It adds no data to oCVob, so an NPC's script block still starts
//  right after its zCVob part.
// ============================================================================
#pragma once

#include "oVob.h"

#include <cmath>

class oCAniCtrl_Human;
class oCItem;
class oCSpellBookInterface;
class zCModel;
class zCModelAniInst;

class oCNpcInterface : public oCVob {
public:
    virtual int     GetGuild() = 0;                             // the script guild field (0 to 33)
    virtual int     GetTrueGuild() = 0;                         // the guild copied at binding
    virtual int     GetFightMode() = 0;                         // weapon mode 0 to 9
    virtual void    SetFightMode(int mode) = 0;
    virtual int     GetNextFightMode(int mode, int step) = 0;   // the next usable mode after `mode`, 1 to 9
    virtual void    OpenSpellBook(int mode) = 0;                // 8 magic, 9 psi
    virtual void    CloseSpellBook(int mode, int keepSpell) = 0;
    virtual zCModel* GetModel() = 0;                            // the visual when it is a model, else null
    virtual bool    HasFightTalent(int mask) = 0;               // any bit of the mask in the fight talents
    virtual void    SetFightRanges(int step, int far, int third) = 0;
    virtual void    SetFightRangeBase(int base) = 0;            // the weapon's reach
    virtual bool    IsPlayer() = 0;                             // the player's character
    virtual bool    HasAnyTalent(int mask) = 0;                 // any bit of the mask in the talent bits
    virtual bool    IsInState(int programState) = 0;            // 1 "DEAD", 3 "ATTACK", 5 "SLEEP"
    virtual void    StartAIState(int programState) = 0;
    virtual void    GetAngles(zCVob* target, float& azimuth, float& elevation) = 0;    // degrees
    virtual int     GetAttribute(int index) = 0;                // 0: hit points
    virtual void    ChangeAttribute(int index, int delta) = 0;
    virtual bool    IsDead() = 0;                               // no hit points left
    virtual void    Die() = 0;
    virtual void    DeleteAllCommands() = 0;                    // the AI manager's queue emptied
    // Commands queued on the character's AI manager.
    virtual void    QueueRemoveWeapon() = 0;                    // put the weapon in hand away
    virtual void    QueueDropAll() = 0;                         // drop whatever is held
    // jumps and falls
    virtual void    SetTorchAni(int on) = 0;                    // the torch-holding layer started (1) or stopped (0)
    virtual void    ApplyFallDamage(float distance) = 0;        // hit points lost by the fall's height

    // melee
    virtual oCNpcInterface* GetEnemy() = 0;                     // the current enemy, or null
    virtual oCAniCtrl_Human* GetAniCtrl() = 0;                  // the human AI's controller, or null
    virtual int     GetFightRangeClass(float& distance) = 0;    // 0 to 5 to the enemy (see below); 2 without one
    virtual int     GetFightRangeBase() = 0;                    // the weapon's reach
    virtual int     GetThirdFightRange() = 0;                   // SetFightRanges' third value
    virtual int     GetWeaponDamage() = 0;                      // the present mode's weapon's damage total, 0 without
    // The attack sound's attacker class (0, 1) and material: from the weapon
    // in hand, else from "FIST", "JAW" or "TAIL" in the name.
    virtual void    GetAttackKind(const zTEXT& name, int& attackerClass, int& material) = 0;
    virtual void    GetArmorHitKind(int& targetClass, int& material, int hitValue) = 0;
    // Damage from a blow; contact null: none known.
    virtual void    ReceiveHitFromVob(zCVob* hitter, oCNpcInterface* attacker, const zVEC3* contact) = 0;

    // ---- the human AI's frame and the player's keys ----
    // Least forms until the NPC layer brings its state machine, command
    // queue, upkeep, focus, carrying, pushing, stealing and dialogues: the
    // upkeep does nothing, the queue stays empty, commands are dropped.
    virtual void    UpdateTempAttitude() {}
    virtual void    StateMachineDoAI() {}                       // the state machine's frame
    virtual void    UpdateStealing() {}
    virtual void    PerceiveSurroundings() {}
    virtual void    NpcAIStep() {}                              // an NPC's own step of the frame
    virtual void    CheckTalkTimeout() {}                       // a conversation's idle end
    virtual void    UpdateSpellBooks() {}
    virtual void    UpdateSlotVobs() {}
    virtual void    UpdateStatusTimers() {}
    virtual void    UpdateNews() {}
    virtual int     IsAIQueueEmpty() { return 1; }              // the AI manager's command queue
    virtual zTEXT   GetAIDebugText() { return zTEXT(); }        // the AI manager's debug line
    virtual int     GetMoveLock() { return 0; }
    virtual zCVob*  GetFocusVob() { return nullptr; }
    virtual zCVob*  GetCarryVob() { return nullptr; }           // carried in both hands
    virtual zCVob*  GetPushVob() { return nullptr; }            // pushed or pulled
    virtual void    SetPushVob(zCVob* vob) { (void)vob; }
    virtual zCVob*  GetItemInHand(int hand) { (void)hand; return nullptr; }    // 0 right, 1 left
    virtual bool    FreeLineOfSight(zCVob* vob) { (void)vob; return true; }
    virtual int     MayTake(zCVob* vob) { (void)vob; return 1; }                // 0: owned by another
    virtual void    TurnToEnemy() {}
    // The followers jump along to `jumpPos` and walk on to `traceTarget`.
    virtual int     FollowersJump(const zVEC3& traceTarget, const zVEC3& jumpPos) { (void)traceTarget; (void)jumpPos; return 0; }
    virtual void    NotifyNoise(int kind) { (void)kind; }        // heard by the NPCs around
    virtual void    StartStealing(oCNpcInterface* victim) { (void)victim; }
    virtual void    StartPlundering(oCNpcInterface* victim) { (void)victim; }
    // Another NPC asked into a dialogue state from afar, or addressed near.
    virtual void    CallFromAfar(oCNpcInterface* other, const zTEXT& state) { (void)other; (void)state; }
    virtual void    AddressForDialogue(oCNpcInterface* other) { (void)other; }
    // The speed that throws something `distance` far at `angleDeg` above
    // the horizontal, under a gravity of 981 units per second squared, less
    // a tenth; 0 where no such throw exists.
    virtual float   CalcThrowVelocity(float distance, float angleDeg) { return oThrowVelocity(distance, angleDeg); }
    static float    oThrowVelocity(float distance, float angleDeg)
    {
        const float s = std::sin(2.0f * angleDeg * 3.14159265f / 180.0f);
        return s > 0.0f && distance > 0.0f ? 0.9f * std::sqrt(distance * 981.0f / s) : 0.0f;
    }
    // ---- what the thrown-object AIs ask ----
    virtual oCItem* GetEquippedArmor() const { return nullptr; }   // the armour worn, or null
    virtual void    SetHumanAIActive() {}                       // its human AI is the vob's AI again
    virtual void    QueueSetToAttack(oCNpcInterface* target) { (void)target; }
    // Commands queued on the AI manager.
    virtual void    ExecDropFall() {}                           // the carried vob dropped as it falls
    virtual void    QueueDropItemInHand(int hand) { (void)hand; }
    virtual void    QueueDrawWeapon1(int mode) { (void)mode; }
    virtual void    QueueRemoveWeapon1() {}
    virtual void    QueueSetWalkMode(int mode) { (void)mode; }
    virtual void    QueueFightAim() {}
    virtual void    QueuePutTorchRight() {}
    virtual void    QueuePutTorchLeft() {}
    virtual void    QueueTakeItemAlt(zCVob* item) { (void)item; }
    virtual void    QueueTakeItem(zCVob* vob) { (void)vob; }
    virtual void    QueueTakeMob(zCVob* mob) { (void)mob; }
    virtual void    QueueThrowItemInHand(float speed) { (void)speed; }
    virtual void    QueueThrowMob(float speed) { (void)speed; }
    virtual void    QueueDropMob() {}
    virtual void    QueuePlayAniEx(const zTEXT& aniName, int value) { (void)aniName; (void)value; }
    // ---- the player's swimming, fighting, weapon selection and magic ----
    // Least forms: nothing happens and nothing is there; the NPC layer and
    // the tests' doubles override them.
    virtual void    TurnToVob(zCVob* target) { (void)target; }
    virtual bool    HasAmmunition() { return false; }           // arrows in bow mode, bolts in crossbow mode
    virtual void    ShootMissile(int hitAllowed) { (void)hitAllowed; }
    virtual void    HandleAniEvent() {}                         // the animation events of the reload
    // The book of mode 8 (magic) or 9 (psi), -1 the present mode's; null: none.
    virtual oCSpellBookInterface* GetSpellBook(int mode) { (void)mode; return nullptr; }
    virtual void    SetTempSpellBook(oCSpellBookInterface* book) { (void)book; }   // null: the kept book back
    virtual bool    IsSpellRunning(int bit) { (void)bit; return false; }
    virtual void    TakeSpell(int spellId) { (void)spellId; }   // a spell chosen from a temporary book
    // Commands queued on the character's AI manager.
    virtual void    QueueWaterAttack(zCModelAniInst* ani) { (void)ani; }
    virtual void    QueueAutoHit(zCModelAniInst* ani) { (void)ani; }
    virtual void    QueueAcidAttack(oCNpcInterface* target, zCModelAniInst* ani) { (void)target; (void)ani; }
    virtual void    QueueParade(oCNpcInterface* attacker) { (void)attacker; }
    virtual void    QueueChooseNextWeapon(int step) { (void)step; }
    virtual void    QueueDrawWeapon2() {}                       // the weapon of the selected mode
    virtual void    QueueRemoveWeapon2() {}

    // ---- what the spells ask of their caster, target and victim ----
    // Least forms: no running bits, no teleport place, nothing queued, a
    // free line everywhere; damage lowers the hit points.
    virtual void    SetSpellRunning(int spell) { (void)spell; }
    virtual void    ClearSpellRunning(int spell) { (void)spell; }
    virtual int     SetAsPlayer() { return 0; }
    virtual void    ReceiveDamage(int damage, zCVob* hitter, oCNpcInterface* attacker, const zVEC3* position)
    {
        (void)hitter, (void)attacker, (void)position;
        ChangeAttribute(0, -damage);
    }
    virtual void    QueueDoState(int stateFunc, int minutes, const zTEXT& waypoint)
    {
        (void)stateFunc, (void)minutes, (void)waypoint;
    }
    virtual int     GetTeleportPos(zVEC3& position) { (void)position; return 0; }    // 1: a place was set
    virtual bool    FreeLineOfSightToPos(const zVEC3& position, zCVob* ignored) { (void)position, (void)ignored; return true; }
    virtual void    SetCamModeForWeapon(int fightMode) { (void)fightMode; }         // its human AI's

    // ---- what the item pages ask of the inventory's owner and the player ----
    // Least forms: nothing happens; an item given is not taken.
    virtual void    SetMoveLock(int on) { (void)on; }
    virtual oCItem* InsertIntoInventory(oCItem* item) { return item; }     // the object holding it afterwards
    virtual void    EquipItem(oCItem* item) { (void)item; }                 // equips or takes off
    virtual void    EquipMeleeWeapon(oCItem* item) { (void)item; }
    virtual void    EquipRangedWeapon(oCItem* item) { (void)item; }
    virtual void    WearItem(oCItem* item) { (void)item; }
    virtual void    QueueDropItem(oCItem* item) { (void)item; }
    virtual void    QueueDrawWeapon(int mode) { (void)mode; }               // -1: the NPC chooses
    virtual int     CloseInventory() { return 0; }
    virtual void    StopStealingAndPlundering() {}              // whichever of the two runs

    // ---- what the interactive objects ask ----
    virtual int     IsInStandState();                           // the controller's; 0 without one
    virtual zCModelAniInst* GetStandAni();                      // the controller's present stand; null without
    virtual oCItem* FindInInventory(const zTEXT& instanceName, int amount)
    {
        (void)instanceName, (void)amount;
        return nullptr;
    }
    virtual void    SetFocusVob(zCVob* vob) { (void)vob; }
};

// The fight-range class of the horizontal (x, z) distance d from one vob to
// another against the base b, the step s and the extra far range: below b 0,
// b + s 1, b + 2s 2, b + 4s 3, b + 4s + far 4, beyond 5; d is written out.
inline int oFightRangeClassTo(const zCVob& from, const zCVob& to, int base, int step, int far, float& distance)
{
    const zVEC3 a = from.GetWorldPosition(), c = to.GetWorldPosition();
    const float dx = c.x - a.x, dz = c.z - a.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    distance = d;
    const float b = float(base), s = float(step);
    if (d < b)
        return 0;
    if (d < b + s)
        return 1;
    if (d < b + 2.0f * s)
        return 2;
    if (d < b + 4.0f * s)
        return 3;
    return d < b + 4.0f * s + float(far) ? 4 : 5;
}
