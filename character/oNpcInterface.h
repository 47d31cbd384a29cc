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

class zCModel;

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
};
