// ============================================================================
//  oAI_CmdKit.h - what the executors of the actor commands share: the NPC's
//  actor side, its animations by handle, the stand and the movement bracket
//  (oAI_CmdMobs.cpp, oAI_CmdItems.cpp, oAI_CmdCreatures.cpp)
// ============================================================================
#pragma once

#include "oAI_CmdActor.h"
#include "oAI_NpcManager.h"
#include "oAniCtrl_Human.h"
#include "zModel.h"
#include "zVob.h"

#include <cmath>

// The animations the actor commands start by name; looked up once per model.
enum oTActorAni {
    ACT_T_STAND_2_IGET, ACT_T_STAND_2_IAIM, ACT_T_IGET_2_STAND, ACT_T_IDROP_2_STAND, ACT_T_IAIM_2_STAND,
    ACT_T_ITHROW_2_STAND, ACT_T_ODROP_2_STAND, ACT_T_OTHROW_2_STAND, ACT_T_DRINKPOTION, ACT_T_STAND_2_OGET,
    ACT_S_OGET, ACT_T_OGET_2_OSTAND, ACT_S_OSTAND, ACT_T_OSTAND_2_OAIM, ACT_S_OAIM, ACT_T_OAIM_2_ODROP, ACT_S_ODROP,
    ACT_T_OAIM_2_OTHROW, ACT_S_OTHROW, ACT_S_IGET, ACT_S_SITF, ACT_T_STAND_2_SITF, ACT_S_LEAN, ACT_T_STAND_2_LEAN,
    ACT_T_RUN_2_HANDSUP, ACT_T_GTHROWARM, ACT_T_GTHROWGRAB_2_GGRABBED, ACT_S_GGRABBED, ACT_T_GGRABBED_2_GTHROW,
    ACT_T_GTHROW_2_STAND, ACT_S_GTHROW, ACT_T_HANDSUP_2_FLY, ACT_S_FLY, ACT_T_FISTRUN_2_IAIM, ACT_T_IAIM_2_IGET,
    ACT_T_IAIM_2_FISTRUN, ACT_T_IGET_2_IAIM, ACT_T_IGET_2_IHEAD, ACT_S_IHEAD, ACT_T_IHEAD_2_FISTRUN,
    ACT_T_FISTRUN_2_GOBGOT,
    ACT_NUM_ANIS
};

// The model nodes the creature specials use.
inline constexpr const char* kNodeRightHand = "BIP01 R HAND";
inline constexpr const char* kNodeLeftHand = "BIP01 L HAND";
inline constexpr const char* kNodeHead = "BIP01 HEAD";

// One frame of an actor command: the manager's NPC, its model and
// controller, and the command, with the small steps every executor takes.
class oCActorStep {
public:
    explicit        oCActorStep(oCAI_NpcManager& manager);

    bool            Ok() const { return actor && self && command; }
    zCModelAniInst* Ani(oTActorAni which) const { return model ? manager.actorAnis[which] : nullptr; }
    zCModelAniInst* Row(int row) const { return ctrl ? ctrl->GetAni(row) : nullptr; }
    zCModelAniInst* Stand() const { return Row(oCAniCtrl_Human::CUR_WALK + oCAniCtrl_Human::STEM_S); }
    bool            Runs(const zCModelAniInst* ani) const { return ani && model && model->IsAniActiveAlone(ani); }
    // Active and still playing: one fading out, or held at its end after
    // handing over to its follow-up on another layer, has ended for us.
    static bool     Active(const zCModelAniInst* ani)
    {
        return ani && ani->IsActive() && !ani->IsFadingOut() && ani->direction != 0;
    }
    bool            StandRuns() const { return Runs(Stand()); }
    bool            InStandState() const { return ctrl && ctrl->IsInStandState(); }
    void            Start(zCModelAniInst* ani) const;
    // A transition back to the stand: the stand as its follow-up, or the
    // stand itself when the model lacks it.
    void            StartToStand(zCModelAniInst* ani) const;
    // The NPC's movement closed around a change of the world (and opened
    // again when it was open).
    template <class F> void Bracket(F&& change) const { BracketOf(self, change); }
    template <class F> static void BracketOf(zCVob* vob, F&& change)
    {
        const bool moving = vob && vob->IsInMovement();
        if (moving)
            vob->EndMovement();
        change();
        if (moving)
            vob->BeginMovement();
    }
    // A bad argument or target: reported once per command, then finished.
    bool            Refuse(const char* what) const;

    oCAI_NpcManager& manager;
    oCAI_NpcCommand* command = nullptr;
    oCAI_NpcActor*  actor = nullptr;
    zCVob*          self = nullptr;
    zCModel*        model = nullptr;
    oCAniCtrl_Human* ctrl = nullptr;
};

// A force or speed from a script or savegame: finite, 0 and up, at most this.
inline constexpr float kMaxThrowForce = 100000.0f;
inline bool oIsSaneForce(float force) { return std::isfinite(force) && force >= 0.0f && force <= kMaxThrowForce; }
