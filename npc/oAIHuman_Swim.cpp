// ============================================================================
//  oAIHuman_Swim.cpp - the player's keys while swimming and diving
//
//  Walk mode 4 floats and swims the S_SWIM loops, walk mode 5 hovers and
//  dives the S_DIVE loops; the step keeps the movement AI's move state in
//  line (2 swimming, 3 diving) and switches the camera between "CAMMODSWIM",
//  "CAMMODDIVE" and "CAMMODNORMAL". The water lets go of the character when
//  its level drops: at most 1 for the swim loops, below 2 for the dive loops.
// ============================================================================
#include "oAIHuman.h"

#include "oNpc.h"
#include "oSpellBookInterface.h"
#include "winInput.h"
#include "zAICamera.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zVob.h"

namespace {

// The swim and dive rows of the controller's table, in row order.
enum {
    T_SWIMF_2_WALKWL = oCAniCtrl_Human::ANI_SWIM_FIRST + 2,
    S_SWIMB = oCAniCtrl_Human::ANI_SWIM_FIRST + 4,
    T_SWIMB_2_WALKWBL,
    T_SWIMF_2_SWIM,
    S_SWIM,
    T_SWIM_2_SWIMF,
    T_SWIM_2_SWIMB,
    T_SWIMB_2_SWIM,
    T_SWIM_2_DIVE,
    S_DIVE,
    T_DIVEF_2_SWIM,
    T_DIVE_2_DIVEF,
    S_DIVEF,
    T_DIVEF_2_DIVE,
    T_SWIMTURNL = oCAniCtrl_Human::ANI_SWIM_FIRST + 19,
    T_SWIMTURNR,
    T_DIVETURNL,
    T_DIVETURNR,
};
static_assert(int(S_SWIM) == oCAniCtrl_Human::ANI_S_SWIM && int(T_SWIM_2_DIVE) == oCAniCtrl_Human::ANI_T_SWIM_2_DIVE &&
              int(S_DIVE) == oCAniCtrl_Human::ANI_S_DIVE && int(S_DIVEF) == oCAniCtrl_Human::ANI_S_DIVEF);

constexpr float kSwimTurnPerMs = 0.1f;                          // degrees, turning and pitching
constexpr int kHumanGuildMax = 17;

} // namespace

bool oCAIHuman::IsKeyDown(int code)
{
    return code >= 0 && code < WIN_KEY_CODES && WinKeyState[code] != 0;
}

bool oCAIHuman::IsRowActive(int row) const
{
    const zCModelAniInst* ani = GetAni(row);
    return ani && ani->IsActive();
}

void oCAIHuman::StartRow(int row)
{
    if (zCModelAniInst* ani = GetAni(row); ani && model)
        model->StartAniInst(ani, zCModel::zMDL_STARTANI_DEFAULT);
}

void oCAIHuman::SwimDiveControl()
{
    if (!npc || !vob || !model)
        return;
    auto standUp = [&](int row) {                               // wading depth: walk in the water
        SetWalkMode(WALKMODE_WATER);
        StartRow(row);
        SetCameraMode("CAMMODNORMAL");
    };
    const bool ctrl = IsKeyDown(KEY_CTRL), alt = IsKeyDown(KEY_ALT);
    const bool up = IsKeyDown(KEY_UP), down = IsKeyDown(KEY_DOWN);
    const bool left = IsKeyDown(KEY_LEFT), right = IsKeyDown(KEY_RIGHT);
    const float pitchStep = kSwimTurnPerMs * zframeClock.frameTimeFloat;

    // 1. Swimming closes the spell wheel; the selected spell stays in the hand.
    if (npc->GetFightMode() != 0)
        if (oCSpellBookInterface* book = npc->GetSpellBook(-1))
            book->Close(0);
    UpdateSwimDiveTimer();

    // 2. A human floating in place grabs what it focuses.
    const bool hovering = IsRowActive(S_DIVE);
    if ((hovering || IsRowActive(S_SWIM)) && npc->GetGuild() <= kHumanGuildMax && ctrl && up) {
        if (zCVob* focus = npc->GetFocusVob()) {
            if (focus->vobType == zVOB_TYPE_ITEM) {
                npc->QueueTakeItemAlt(focus);
                if (cameraAI)
                    cameraAI->RemoveTarget(focus);
            } else if (focus->vobType == zVOB_TYPE_NSC) {
                npc->StartPlundering(static_cast<oCNpcInterface*>(focus));   // a living one says no
            }
        }
        SetMoveState(hovering ? zMV_STATE_DIVE : zMV_STATE_SWIM);
    }

    // 3. The first active loop decides.
    if (IsRowActive(S_SWIM)) {
        SetCameraMode("CAMMODSWIM");
        if (prevMoveState != zMV_STATE_SWIM)
            vob->MakeUpright();
        SetMoveState(zMV_STATE_SWIM);
        if (ctrl && up) {
            npc->QueueWaterAttack(GetAni(S_SWIM));
            return;
        }
        if (alt) {
            if (IsLedgeInReach()) {
                if (up)
                    ClimbFromSwim();
            } else if (!altWasDown) {                           // one dive per press
                StartRow(T_SWIM_2_DIVE);
                SetWalkMode(WALKMODE_DIVE);
            }
        } else if (up) {
            if (HasRoomForward())
                StartRow(T_SWIM_2_SWIMF);
        } else if (down && HasRoomBackward()) {
            StartRow(T_SWIM_2_SWIMB);
        }
    } else if (IsRowActive(ANI_S_SWIMF)) {
        StopLayer20Anis();
        SetCameraMode("CAMMODSWIM");
        SetMoveState(zMV_STATE_SWIM);
        if (ctrl && up) {
            npc->QueueWaterAttack(GetAni(ANI_S_SWIMF));
            return;
        }
        if (waterLevel <= 1) {
            standUp(T_SWIMF_2_WALKWL);
        } else if (alt) {
            StartAni("T_SWIMF_2_DIVE");
            SetWalkMode(WALKMODE_DIVE);
        } else if (!up || !HasRoomForward()) {
            StartRow(T_SWIMF_2_SWIM);
        }
    } else if (IsRowActive(S_SWIMB)) {
        SetMoveState(zMV_STATE_SWIM);
        if (waterLevel <= 1)
            standUp(T_SWIMB_2_WALKWBL);
        else if (down && !HasRoomBackward())
            StartRow(T_SWIMF_2_SWIM);
        else if (!down)
            StartRow(T_SWIMB_2_SWIM);
    } else if (IsRowActive(ANI_SWIM_FIRST) || IsRowActive(T_SWIMF_2_WALKWL) || IsRowActive(ANI_SWIM_FIRST + 3) ||
               IsRowActive(T_SWIMB_2_WALKWBL) || IsRowActive(T_SWIMF_2_SWIM) || IsRowActive(T_SWIM_2_SWIMF) ||
               IsRowActive(T_SWIM_2_SWIMB) || IsRowActive(T_SWIMB_2_SWIM)) {
        SetMoveState(zMV_STATE_SWIM);
    } else if (hovering) {
        SetCameraMode("CAMMODDIVE");
        if (waterLevel < 2) {
            SetWalkMode(WALKMODE_WATER);
            StartRow(T_SWIMF_2_WALKWL);
            vob->MakeUpright();
            return;
        }
        SetMoveState(zMV_STATE_DIVE);
        SetWalkMode(WALKMODE_DIVE);
        if (alt && HasRoomForward()) {
            StartRow(T_DIVE_2_DIVEF);
        } else if (up) {
            if (ctrl) {
                npc->QueueWaterAttack(GetAni(S_DIVE));
                return;
            }
            PitchClamped(pitchStep);
        } else if (down) {
            PitchClamped(-pitchStep);
        }
    } else if (IsRowActive(S_DIVEF)) {
        if (waterLevel < 2) {
            SetWalkMode(WALKMODE_WATER);
            vob->MakeUpright();
            StartRow(T_SWIMF_2_WALKWL);
            return;
        }
        SetMoveState(zMV_STATE_DIVE);
        if (ctrl && up) {
            npc->QueueWaterAttack(GetAni(S_DIVE));
            return;
        }
        if (headY > waterY) {                                   // the head broke the surface
            StartRow(S_SWIM);
            SetWalkMode(WALKMODE_SWIM);
        } else if (!alt || !HasRoomForward()) {
            StartRow(T_DIVEF_2_DIVE);
        }
        if (up)
            PitchClamped(pitchStep);
        else if (down)
            PitchClamped(-pitchStep);
    } else if (IsRowActive(ANI_S_JUMPSTAND)) {
        SetWalkMode(WALKMODE_WATER);
        StartRow(ANI_T_JUMPSTAND_2_STAND);
    }

    // 4. Turning about the world's up axis; a diver banks into the turn.
    if (left || right) {
        const float sign = left ? -1.0f : 1.0f;
        vob->RotateAroundWorldAxis(zVEC3(0.0f, 1.0f, 0.0f), sign * kSwimTurnPerMs * zframeClock.frameTimeFloat);
        bankTarget = walkMode == WALKMODE_DIVE ? -sign : 0.0f;
        if (!IsRowActive(ANI_S_SWIMF) && !IsRowActive(S_SWIMB) && !IsRowActive(S_DIVEF)) {
            if (moveState == zMV_STATE_SWIM)
                StartRow(left ? T_SWIMTURNL : T_SWIMTURNR);
            else if (moveState == zMV_STATE_DIVE)
                StartRow(left ? T_DIVETURNL : T_DIVETURNR);
        }
    } else {
        bankTarget = 0.0f;
        StopLayer20Anis();
    }

    // 5. A dive starts only on the frame Alt goes down.
    altWasDown = alt ? 1 : 0;
}
