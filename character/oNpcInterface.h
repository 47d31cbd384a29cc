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
    virtual zCModel* GetModel() = 0;                            // the visual when it is a model, else null
    virtual bool    HasFightTalent(int mask) = 0;               // any bit of the mask in the fight talents
    virtual void    SetFightRanges(int step, int far, int third) = 0;
    virtual void    SetFightRangeBase(int base) = 0;            // the weapon's reach
    virtual bool    IsPlayer() = 0;                             // the player's character
};
