// ============================================================================
//  oAI_NpcMoveKit.h - what the movement code and the executors of weapons,
//  walk modes, states, turns, looks, steps and jumps share: one frame's view
//  of the manager's NPC (oNpc_Move.cpp, oAI_NpcManager_Exec.cpp,
//  oAI_NpcManager_Look.cpp)
// ============================================================================
#pragma once

#include "oAI_NpcManager.h"
#include "oAniCtrl_Human.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zVob.h"

#include <cmath>

class oCNpc;
class oCNpcInterface;
class zCWorld;

// The NPC of one executor's frame: its vob, the character behind it (an
// oCNpc, or another character of the NPC interface), its model, controller
// and world. Any of them may be missing; the executors do what they can.
struct oCMoveStep {
    explicit        oCMoveStep(oCAI_NpcManager& manager);

    bool            Runs(const zCModelAniInst* ani) const { return ani && model && model->IsAniActiveAlone(ani); }
    bool            Active(const zCModelAniInst* ani) const { return ani && model && ani->IsActive(); }
    zCModelAniInst* Row(int row, int mode = 0) const { return ctrl ? ctrl->GetAni(row, mode) : nullptr; }
    zCModelAniInst* Stand() const { return Row(oCAniCtrl_Human::CUR_WALK + oCAniCtrl_Human::STEM_S); }
    zCModelAniInst* Named(const char* name) const { return model ? model->GetAniInst(name) : nullptr; }
    void            Start(zCModelAniInst* ani) const
    {
        if (ani && model)
            model->StartAniInst(ani, zCModel::zMDL_STARTANI_DEFAULT);
    }
    bool            InStand() const { return !ctrl || ctrl->IsInStandState(); }
    void            GoToStand() const
    {
        if (ctrl)
            ctrl->GoToStand();
    }
    void            StopLayer20() const
    {
        if (ctrl)
            ctrl->StopLayer20Anis();
    }
    int             FightMode() const;
    // A world ray test ignoring the NPC, counted with the movement AI's rays;
    // nothing is cast without a world.
    int             Ray(const zVEC3& start, const zVEC3& ray, int flags, bool nearest) const;
    bool            IsPlayer() const;
    void            SetMoveScale(float x, float y, float z) const
    {
        if (model)
            model->rootPosTransScale = zVEC3(x, y, z);
    }

    oCAI_NpcManager& manager;
    oCAI_NpcCommand* command = nullptr;
    oCAI_NpcHost*   host = nullptr;
    zCVob*          self = nullptr;
    oCNpcInterface* character = nullptr;
    oCNpc*          npc = nullptr;
    zCModel*        model = nullptr;
    oCAniCtrl_Human* ctrl = nullptr;
    zCWorld*        world = nullptr;
};

// The frame's whole milliseconds: the fixed step's too, which leaves the
// clock's measured integer time as it was.
inline int oWholeFrameMs() { return int(zframeClock.frameTimeFloat); }

inline bool oIsFinite(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Whether |azimuth| truncated to whole degrees is at most one: facing.
inline bool oIsFacing(float azimuth) { return std::isfinite(azimuth) && std::fabs(azimuth) < 2.0f; }

// A turn about the up axis by the controller (its turn animation), or of
// the bare vob without one.
void                oTurnInPlace(const oCMoveStep& s, float degrees);

// The approximate distance of the follow and flee executors: max - max/16 +
// (mid + min) * 3/8 of the absolute coordinate differences.
float               oApproxDistance(const zVEC3& a, const zVEC3& b);

// The first argument's forward axis turned about the up axis by `degrees`.
zVEC3               oTurnedForward(zCVob* vob, float degrees);
