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

    // ---- the player's swimming, fighting, weapon selection and magic ----
    // Least forms: nothing happens and nothing is there; the NPC layer and
    // the tests' doubles override them.
    virtual zCVob*  GetFocusVob() { return nullptr; }
    virtual void    StartPlundering(oCNpcInterface* victim) { (void)victim; }   // when it is dead
    virtual void    TurnToEnemy() {}                            // a turn step towards the enemy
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
    virtual void    QueueTakeItemAlt(zCVob* item) { (void)item; }
    virtual void    QueueWaterAttack(zCModelAniInst* ani) { (void)ani; }
    virtual void    QueueAutoHit(zCModelAniInst* ani) { (void)ani; }
    virtual void    QueueAcidAttack(oCNpcInterface* target, zCModelAniInst* ani) { (void)target; (void)ani; }
    virtual void    QueueParade(oCNpcInterface* attacker) { (void)attacker; }
    virtual void    QueueChooseNextWeapon(int step) { (void)step; }
    virtual void    QueueDrawWeapon2() {}                       // the weapon of the selected mode
    virtual void    QueueRemoveWeapon2() {}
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
