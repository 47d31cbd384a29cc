// ============================================================================
//  oAniCtrl_Human_Moves.cpp - standing, starting, stopping, turning and
//  looking: what the player's input and the NPCs' commands turn into
//  animation changes, and the state tests the AI asks every frame
//
//  Stops wait for the walk cycle's foot-down moments, so GoToStand may have
//  to be called over several frames.
// ============================================================================
#include "oAniCtrl_Human.h"

#include "oNpcInterface.h"
#include "oWorld.h"
#include "winInput.h"
#include "zAICamera.h"
#include "zFrameClock.h"
#include "zModel.h"

#include <algorithm>
#include <cmath>

namespace {

const zVEC3 kUp(0.0f, 1.0f, 0.0f);

// Program states of the NPC state machine tested here.
constexpr int kStateAttack = 3;
constexpr int kStateSleep = 5;

// A posture loop and the transition that leaves it; `toStand` links the
// transition to the stand.
struct zTPosture {
    // Names of animations. The loop is looked up through IsAloneByName and the transition through
    // LeavePosture, so a name the model lacks simply makes that row do nothing.
    const char* loop;
    const char* leave;
    // False where the transition ends in another posture, such as lying to sitting. Its own
    // nextAni is then left alone, and a later call finds the new posture and takes the next step
    // up.
    bool        toStand;
};

} // namespace

// ----------------------------------------------------------------------------
//  State tests
// ----------------------------------------------------------------------------

// What an interactive object asks of the character using it.
int oCNpcInterface::IsInStandState()
{
    // A character without an animation controller counts as not standing.
    oCAniCtrl_Human* ctrl = GetAniCtrl();
    return ctrl ? ctrl->IsInStandState() : 0;
}

zCModelAniInst* oCNpcInterface::GetStandAni()
{
    oCAniCtrl_Human* ctrl = GetAniCtrl();
    return ctrl ? ctrl->GetAni(oCAniCtrl_Human::CUR_WALK + oCAniCtrl_Human::STEM_S) : nullptr;
}

// More than a test: it can start the stand animation and end the sleep state, so calling it from a
// new place can change the character.
int oCAniCtrl_Human::IsInStandState()
{
    // In run mode the run stand of the present fight mode may still be playing while another stand
    // is current. The current one is started first, so that the test below asks about the right
    // animation.
    if (walkMode == WALKMODE_RUN && IsActive(GetAni(ANI_WALK + STEM_S, PresentFightMode())))
        Start(GetAni(CUR_WALK + STEM_S));
    // Resting in the water counts as standing too, but returns here, before the sleep state is
    // looked at.
    if (!IsAlone(GetAni(CUR_WALK + STEM_S)))
        return IsAlone(GetAni(ANI_S_SWIM)) || IsAlone(GetAni(ANI_S_DIVE)) ? 1 : 0;
    // A sleeper found in the stand is woken: its state ends, both kinds of collision are switched
    // on and it snaps to the floor again.
    if (npc && npc->IsInState(kStateSleep)) {
        npc->StartAIState(0);
        npc->SetStaticCollision(true);
        npc->SetDynamicCollision(true);
        SetCollisionReaction(zAIPL_SNAP_TO_FLOOR, 1);
    }
    return 1;
}

int oCAniCtrl_Human::IsInJumpStand() const { return IsAlone(GetAni(ANI_S_JUMPSTAND)) ? 1 : 0; }

int oCAniCtrl_Human::IsWalkingForward() const
{
    return IsAlone(GetAni(CUR_WALK + STEM_FWDL)) || IsAlone(GetAni(CUR_WALK + STEM_FWDR)) ? 1 : 0;
}

int oCAniCtrl_Human::IsFallen() const { return IsAlone(GetAni(ANI_S_FALLEN)) || IsAlone(GetAni(ANI_S_FALLENB)) ? 1 : 0; }

// The transition into the aim counts as aiming already.
int oCAniCtrl_Human::IsInAim() const { return IsActive(GetAni(CUR_AIM)) || IsActive(GetAni(CUR_TO_AIM)) ? 1 : 0; }

// True while hanging, fallen, dead, sitting or lying, and during the listed transitions between
// these postures. The rows are asked first, then the animations that are looked up by name.
int oCAniCtrl_Human::IsInFixedPose() const
{
    static const int kRows[] = { ANI_S_HANG, ANI_T_HANG_2_STAND, ANI_S_FALLEN, ANI_S_FALLENB, ANI_S_DEAD, ANI_S_DEADB };
    for (int row : kRows)
        if (IsActive(GetAni(row)))
            return 1;
    static const char* const kNames[] = {
        "T_STAND_2_HANG", "T_STAND_2_SITB", "S_SITB", "T_SITB_2_STAND", "T_SITB_2_LIEB", "S_LIEB", "T_LIEB_2_SITB",
        "T_STAND_2_SITF", "S_SITF", "T_SITF_2_STAND", "T_SITF_2_LIEF", "S_LIEF", "T_LIEF_2_SITF" };
    for (const char* name : kNames)
        if (IsActiveByName(name))
            return 1;
    return 0;
}

// ----------------------------------------------------------------------------
//  Death
// ----------------------------------------------------------------------------

int oCAniCtrl_Human::CheckDeath()
{
    // Returns 1 when the death has been dealt with in this call, and 0 for the living as well as
    // for a death still on its way (the dying animation playing, or the drop from a ledge). Made
    // to be called repeatedly: each call acts on the animation it finds active.
    if (!npc || !npc->IsDead())
        return 0;
    constexpr int kStateDead = 1;
    // The body has come to rest. It stops colliding dynamically, sleeps and loses its pending
    // commands. This repeats on each call while it lies there, so Die is kept behind the state
    // test.
    if (IsActive(GetAni(ANI_S_DEAD)) || IsActive(GetAni(ANI_S_DEADB)) || IsActive(GetAni(ANI_S_FALLEN)) ||
        IsActive(GetAni(ANI_S_FALLENB))) {
        npc->SetDynamicCollision(false);
        npc->SetStaticCollision(true);
        npc->SetAsleep(true);
        npc->DeleteAllCommands();
        if (!npc->IsInState(kStateDead))
            npc->Die();
        return 1;
    }
    // Drowning has its own end: the body stays in the dive move state and gets neither the ground
    // animation nor the floor alignment. UpdateSwimDiveTimer starts the first of these two
    // animations.
    if (IsActiveByName("T_DIVE_2_DROWNED") || IsActiveByName("S_DROWNED")) {
        SetMoveState(zMV_STATE_DIVE);
        if (!npc->IsInState(kStateDead))
            npc->Die();
        return 1;
    }
    // The fall is already playing. Nothing is started again until one of the resting poses tested
    // above becomes active.
    if (IsActiveByName("T_DEADB") || IsActiveByName("T_DEAD"))
        return 0;
    // IsInStandState also wakes a sleeper, so one that died asleep leaves the sleep state here
    // before Die is reached.
    if (IsInStandState() || IsInJumpStand() || IsWalkingForward()) {
        // A hit that killed has died already: dying twice would report
        // the death twice and end its state again.
        if (!npc->IsInState(kStateDead))
            npc->Die();
        StartAni("T_DEADB");
        SetCollisionReaction(zAIPL_GROUND_ALIGN, 1);
        return 1;
    }
    if (IsActive(GetAni(ANI_S_HANG))) {
        // Let go of the ledge: fall from a little behind it.
        npc->EnablePhysics(true);
        // Physics is on again before the move, and the negative factor shifts the body 10 units
        // against its facing direction.
        npc->Translate(npc->GetWorldAtVector() * -10.0f);
        StartAni("T_HANG_2_FALLDN");
    }
    return 0;
}

// ----------------------------------------------------------------------------
//  Turning
// ----------------------------------------------------------------------------

float oCAniCtrl_Human::Turn(float rate, int startAni)
{
    // CheckDeath stands last on purpose of order: it acts as well as tests, and runs only when no
    // strafe or fallen pose has ended the chain. A refused turn also clears the lean, which would
    // otherwise stay from the frame before.
    if (IsActive(GetAni(CUR_WALK + STEM_STRAFEL)) || IsActive(GetAni(CUR_WALK + STEM_STRAFER)) ||
        IsActive(GetAni(ANI_S_FALLEN)) || IsActive(GetAni(ANI_S_FALLENB)) || CheckDeath()) {
        bankTarget = 0.0f;
        return 0.0f;
    }
    if (startAni) {
        // A negative rate turns left, zero and above turn right. When the character isn't
        // standing, only the layer 20 animations are stopped and the body turns without one.
        if (IsActive(GetAni(CUR_WALK + STEM_S)))
            Start(GetAni(CUR_WALK + (rate < 0.0f ? STEM_TURNL : STEM_TURNR)));
        else
            StopLayer20Anis();
    }
    float angle = 0.0f;
    if (turningEnabled) {
        // Scaled by the frame's milliseconds, so the speed doesn't depend on the frame rate: at
        // rate 1 a 40 ms frame gives 40 * 0.15 = 6.
        angle = zframeClock.frameTimeFloat * 0.15f * rate;
        if (IsActive(GetAni(CUR_FWDR_TO_JUMP)) || IsActive(GetAni(CUR_FWDL_TO_JUMP)) ||
            IsActive(GetAni(ANI_T_JUMPSTAND_2_JUMP)))
            angle *= 0.33333334f;
        // The two reductions multiply if both apply: 6 becomes 2 during a jump, and 1 if an attack
        // is active as well.
        if (IsActive(GetAni(CUR_ATTACKL)) || IsActive(GetAni(CUR_ATTACKR)))
            angle *= 0.5f;
        if (vob)
            vob->RotateAroundWorldAxis(kUp, angle);
    }
    // Running, the body leans into the turn.
    bankTarget = walkMode == WALKMODE_RUN && IsActive(GetAni(CUR_WALK + STEM_FWDL)) ? -rate : 0.0f;
    // The angle turned in this frame, with its sign; 0 while turning is disabled.
    return angle;
}

void oCAniCtrl_Human::TurnInPlace(float angle)
{
    // Sitting, lying and leaning characters are not turned at all. Unlike in Turn, the angle is
    // applied whole, without frame time, so the caller decides how much one call turns.
    for (const char* posture : { "S_SITF", "S_LIEF", "S_SITB", "S_LIEB", "S_LEAN" })
        if (IsActiveByName(posture))
            return;
    if (IsActive(GetAni(CUR_WALK + STEM_S))) {
        // One turn animation serves both directions.
        if (!IsActive(GetAni(CUR_WALK + STEM_TURNL)))
            Start(GetAni(CUR_WALK + STEM_TURNL));
    } else {
        StopLayer20Anis();
    }
    if (vob)
        vob->RotateAroundWorldAxis(kUp, angle);
}

// ----------------------------------------------------------------------------
//  Starting and standing up
// ----------------------------------------------------------------------------

int oCAniCtrl_Human::StartForwardOrStandUp(bool standUp)
{
    // Serves both StartForward and StandUp. The branches are tried in order and the first that
    // matches decides; `standUp` changes what happens before them, in the dive and at the end.
    zCModelAniInst* stand = GetAni(CUR_WALK + STEM_S);
    if (standUp) {
        // Standing up from the run stand of the present fight mode first changes to the current
        // stand, which the next test then finds active.
        if (IsAlone(GetAni(ANI_RUN + STEM_S, PresentFightMode())) && !IsAlone(stand))
            Start(stand);
    } else {
        StopLayer20Anis();
    }
    if (IsActive(stand)) {
        Start(GetAni(CUR_WALK + STEM_START_FWD));
    } else if (IsAlone(GetAni(ANI_S_SWIM))) {
        // Coming from another move state the body may be tilted, so it is set upright before it
        // swims off.
        if (prevMoveState != zMV_STATE_SWIM && vob)
            vob->MakeUpright();
        StartAni("T_SWIM_2_SWIMF");
        moveState = zMV_STATE_SWIM;
        // The swimming branches return here and skip the water check at the end.
        return 0;
    } else if (IsAlone(GetAni(ANI_S_SWIMF))) {
        moveState = zMV_STATE_SWIM;
        return 0;
    } else if (standUp && IsAlone(GetAni(ANI_S_DIVE))) {
        // Only StandUp sets a resting diver moving forward.
        Start(GetAni(ANI_S_DIVEF));
        moveState = zMV_STATE_DIVE;
        return 0;
    } else if (IsAlone(GetAni(ANI_S_DIVEF)) || IsActive(GetAni(ANI_T_SWIM_2_DIVE)) ||
               IsActiveByName("T_DIVE_2_DIVEF") || IsActiveByName("T_DIVEF_2_DIVE")) {
        // StandUp is finished here, while StartForward goes on to the water check below.
        moveState = zMV_STATE_DIVE;
        if (standUp)
            return 0;
    } else if (IsAlone(GetAni(ANI_S_JUMPSTAND))) {
        Start(GetAni(ANI_T_JUMPSTAND_2_STAND));
    } else if (IsAlone(GetAni(CUR_AIM))) {
        // The transition is told to end in the current stand. The row may be empty, hence the test
        // before writing to it.
        if (zCModelAniInst* aimToWalk = GetAni(CUR_AIM_TO_WALK))
            aimToWalk->nextAni = stand;
        Start(GetAni(CUR_AIM_TO_WALK));
    } else if (IsAlone(GetAni(CUR_DEFEND))) {
        Start(GetAni(CUR_DEFEND_TO_AIM));
    } else {
        // Lying takes two calls: from S_LIEB the first leads to sitting, and once S_SITB plays
        // alone a second leads to the stand.
        static const zTPosture kPostures[] = {
            { "S_SITF", "T_SITF_2_STAND", true }, { "S_SITB", "T_SITB_2_STAND", true },
            { "S_LIEB", "T_LIEB_2_SITB", false }, { "S_LIEF", "T_LIEF_2_SITF", false },
            { "S_KNEEL", "T_KNEEL_2_JUMPSTAND", false }, { "S_LEAN", "T_LEAN_2_STAND", true } };
        for (const zTPosture& p : kPostures)
            if (IsAloneByName(p.loop)) {
                LeavePosture(p.leave, p.toStand);
                break;
            }
    }
    if (standUp && walkMode == WALKMODE_DIVE)
        return 0;
    return CheckWaterWalkMode();
}

int oCAniCtrl_Human::StartForward() { return StartForwardOrStandUp(false); }
int oCAniCtrl_Human::StandUp() { return StartForwardOrStandUp(true); }

void oCAniCtrl_Human::LeavePosture(const char* transition, bool toStand)
{
    // A model without this transition stays in its posture.
    zCModelAniInst* t = FindAni(transition);
    if (!t)
        return;
    // Set at each start, so the transition leads to the stand that is current now, not to one from
    // an earlier walk or fight mode.
    if (toStand)
        t->nextAni = GetAni(CUR_WALK + STEM_S);
    Start(t);
}

// ----------------------------------------------------------------------------
//  Counted steps, backward, jump back
// ----------------------------------------------------------------------------

void oCAniCtrl_Human::WalkSteps(int& counter, int loopRow, int stopRow, bool fromStand)
{
    // `counter` belongs to the caller and is reduced here. Once it is 0 or less, calls do nothing,
    // so the caller may keep calling.
    if (counter <= 0)
        return;
    zCModelAniInst* loop = GetAni(loopRow);
    // Forward steps begin only from the stand or the aim. Backward steps begin whenever the loop
    // isn't already playing alone.
    const bool startLoop = fromStand ? IsAlone(GetAni(CUR_WALK + STEM_S)) || IsAlone(GetAni(CUR_AIM)) : !IsAlone(loop);
    if (startLoop) {
        Start(loop);
    } else if (IsAlone(loop) && loop->GetProgress() > 0.9f) {
        // Compares the value before the decrease: the call that takes the counter from 1 to 0
        // starts the stop animation.
        if (counter-- == 1)
            Start(GetAni(stopRow));
    }
}

void oCAniCtrl_Human::WalkForwardSteps(int& counter) { WalkSteps(counter, CUR_WALK + STEM_FWDL, CUR_WALK + STEM_STOP_FWDL, true); }
void oCAniCtrl_Human::WalkBackwardSteps(int& counter) { WalkSteps(counter, CUR_WALK + STEM_BACKL, CUR_WALK + STEM_STOP_BACKL, false); }

void oCAniCtrl_Human::StartBackward()
{
    if (IsAlone(GetAni(CUR_WALK + STEM_S)) || IsAlone(GetAni(ANI_S_JUMPSTAND))) {
        // Where there is no animation for starting backward, the jump back takes its place.
        zCModelAniInst* startBack = GetAni(CUR_WALK + STEM_START_BACK);
        Start(startBack ? startBack : GetAni(CUR_JUMPBACK));
    }
}

void oCAniCtrl_Human::JumpBack()
{
    CheckWaterWalkMode();
    if (IsAlone(GetAni(CUR_WALK + STEM_S))) {
        Start(GetAni(CUR_JUMPBACK));
    } else if (IsAlone(GetAni(ANI_S_SWIMF))) {
        // In the water it takes two commands: the first ends the forward swimming, and the next,
        // from the resting swim, starts swimming backward.
        moveState = zMV_STATE_SWIM;
        StartAni("T_SWIMF_2_SWIM");
    } else if (IsAlone(GetAni(ANI_S_SWIM))) {
        moveState = zMV_STATE_SWIM;
        StartAni("T_SWIM_2_SWIMB");
    }
}

int oCAniCtrl_Human::StrafeLeftFromJumpStand()
{
    if (IsActive(GetAni(ANI_S_JUMPSTAND)))
        Start(GetAni(CUR_WALK + STEM_STRAFEL));
    return 0;
}

int oCAniCtrl_Human::StrafeRightFromJumpStand()
{
    if (IsActive(GetAni(ANI_S_JUMPSTAND)))
        Start(GetAni(CUR_WALK + STEM_STRAFER));
    return 0;
}

// ----------------------------------------------------------------------------
//  Back to the stand
// ----------------------------------------------------------------------------

bool oCAniCtrl_Human::StopAtFootDown(int loopRow, int stopLRow, int stopRRow, float leftEdge, float rightLow,
                                     float rightHigh)
{
    // Returns whether the loop is active, not whether a stop has begun. True therefore tells
    // GoToStand to leave everything else alone and try again on its next call.
    zCModelAniInst* loop = GetAni(loopRow);
    if (!IsActive(loop))
        return false;
    // The left foot is down around the loop's seam, the right one halfway;
    // in between the call waits for the next frame.
    const float p = loop->GetProgress();
    // With the forward walk's values 0.15, 0.35 and 0.65, progress 0.9 or 0.1 stops on the left
    // foot and 0.5 on the right, while 0.25 starts nothing.
    if (p > 1.0f - leftEdge || p < leftEdge)
        Start(GetAni(stopLRow));
    else if (p > rightLow && p < rightHigh)
        Start(GetAni(stopRRow));
    return true;
}

void oCAniCtrl_Human::GoToStand()
{
    // Each call makes one change at most after this, so reaching the stand can take several calls.
    // Walking comes first because its stops have to wait for the foot.
    StopLayer20Anis();
    if (StopAtFootDown(CUR_WALK + STEM_FWDL, CUR_WALK + STEM_STOP_FWDL, CUR_WALK + STEM_STOP_FWDR, 0.15f, 0.35f, 0.65f))
        return;
    // The backward walk uses narrower windows: 0.1 either side of the seam and 0.4 to 0.6 in the
    // middle.
    if (StopAtFootDown(CUR_WALK + STEM_BACKL, CUR_WALK + STEM_STOP_BACKL, CUR_WALK + STEM_STOP_BACKR, 0.1f, 0.4f, 0.6f))
        return;
    if (IsActive(GetAni(ANI_S_SWIMF))) {
        StartAni("T_SWIMF_2_SWIM");
        moveState = zMV_STATE_SWIM;
    } else if (IsActiveByName("S_SWIMB")) {
        StartAni("T_SWIMB_2_SWIM");
        moveState = zMV_STATE_SWIM;
    } else if (IsActive(GetAni(ANI_S_DIVEF))) {
        StartAni("T_DIVEF_2_DIVE");
        moveState = zMV_STATE_DIVE;
    } else if (IsActive(GetAni(ANI_S_JUMPSTAND))) {
        Start(GetAni(ANI_T_JUMPSTAND_2_STAND));
    } else if (IsAlone(GetAni(CUR_AIM))) {
        Start(GetAni(CUR_AIM_TO_WALK));
    } else {
        // Reaches further than the table for standing up, with the cooking, repairing, music and
        // praying loops, but it has no way out of S_KNEEL.
        static const zTPosture kPostures[] = {
            { "S_SITF", "T_SITF_2_STAND", true }, { "S_LIEF", "T_LIEF_2_SITF", false },
            { "S_SITB", "T_SITB_2_STAND", true }, { "S_LIEB", "T_LIEB_2_SITB", false },
            { "S_LEAN", "T_LEAN_2_STAND", true }, { "S_COOK", "T_COOK_2_STAND", true },
            { "S_REPAIRHUT", "T_REPAIRHUT_2_STAND", true }, { "S_PLAYMUSIC", "T_PLAYMUSIC_2_STAND", true },
            { "S_PRAY", "T_PRAY_2_STAND", true } };
        for (const zTPosture& p : kPostures)
            if (IsAloneByName(p.loop)) {
                LeavePosture(p.leave, p.toStand);
                break;
            }
    }
}

// ----------------------------------------------------------------------------
//  Rays, camera keys, the head
// ----------------------------------------------------------------------------

int oCAniCtrl_Human::RayTestForward(float distance)
{
    if (!vob || !world)
        return 0;
    // The direction is scaled by `distance`, so the ray ends that far in front of the body's
    // centre.
    return Ray(centerPos, vob->GetWorldAtVector() * distance, 16, true);
}

void oCAniCtrl_Human::SendCameraKeyEvents()
{
    zCAICamera* camera = ogameSessionLink ? ogameSessionLink->GetCameraAI() : nullptr;
    // Each code goes to the hook and to the camera, and either may be absent.
    auto report = [camera](int code) {
        if (cameraEventHook)
            cameraEventHook(code);
        if (camera)
            camera->SetEventFlags(code);
    };
    // WinKeyState is indexed by virtual key code, with the extended keys 0x100 higher. Alt
    // therefore has two entries, and `alt` accepts either.
    auto down = [](int key) { return WinKeyState[key] != 0; };
    constexpr int kExtended = 0x100;
    constexpr int kAlt = 0x12;
    const bool alt = down(kAlt) || down(kExtended + kAlt);
    if (down(kExtended + 0x26)) {
        if (down(kAlt)) {
            report(2);
            report(32);
        }
        report(2);
    }
    if (down(kExtended + 0x28))
        report(4);
    // Alt changes the code sent: 8 instead of 128 here, and 16 instead of 256 for the key below.
    if (down(kExtended + 0x25))
        report(alt ? 8 : 128);
    if (down(kExtended + 0x27))
        report(alt ? 16 : 256);
    if (down('A'))
        report(32);
    if (down('Y'))
        report(64);
}

void oCAniCtrl_Human::TurnHeadTowards(zCVob* target)
{
    zCModelAniInst* look = GetAni(ANI_S_LOOK);
    if (!look)
        return;
    // An attacking character doesn't follow a target with its head: like a missing target, the
    // attack state ends the look.
    if (target && npc && !npc->IsInState(kStateAttack)) {
        Start(look);
        float h = 0.0f, v = 0.0f;
        npc->GetAngles(target, h, v);
        // 120 degrees across, 90 up and down.
        const float x = std::clamp((h + 60.0f) * 0.008333334f, 0.0f, 1.0f);
        // Angles become blend positions from 0 to 1 with 0.5 straight ahead: h = 30 gives 90 / 120
        // = 0.75, and anything beyond 60 is held at 1. The vertical one is turned over when set,
        // so v = 22.5 gives 0.75 and is passed as 0.25.
        const float y = std::clamp((v + 45.0f) * 0.011111111f, 0.0f, 1.0f);
        look->SetCombineXY(x, 1.0f - y);
    } else {
        if (model)
            model->StopAniInst(look);
        // Back to the middle, so that the next TurnHeadBy starts from straight ahead. Following a
        // target does not touch these two values.
        lookX = lookY = 0.5f;
    }
}

void oCAniCtrl_Human::TurnHeadBy(float dx, float dy)
{
    zCModelAniInst* look = GetAni(ANI_S_LOOK);
    if (!look)
        return;
    // The position adds up over the calls and is held within 0 and 1: 0.9 plus 0.3 stays at 1, so
    // turning back takes effect at once.
    lookX = std::clamp(lookX + dx, 0.0f, 1.0f);
    lookY = std::clamp(lookY + dy, 0.0f, 1.0f);
    Start(look);
    look->SetCombineXY(lookX, 1.0f - lookY);
}

// ----------------------------------------------------------------------------
//  Standing jumps and ledges
// ----------------------------------------------------------------------------

int oCAniCtrl_Human::JumpUpOrForward()
{
    // Switched off even when no jump follows. The result names the jump: 1 to 3 for the low,
    // middle and high jump up, 4 for the jump forward, 0 for none.
    SetCollisionReaction(zAIPL_WALL_RESPONSE, 0);
    if (!IsAlone(GetAni(ANI_S_JUMPSTAND)))
        return 0;
    ledgeFound = DetectLedge(1);
    if (ledgeFound) {
        // Strictly above each height: a ledge exactly a step up is jumped onto.
        const float h = ledgePos.y - feetY;
        // Tested from the highest down, as a high ledge would pass the lower tests too.
        if (h > ledgeHighHeight)
            return StartJump(ANI_T_JUMPSTAND_2_JUMPUP, 3);
        if (h > ledgeMidHeight)
            return StartJump(ANI_T_JUMPSTAND_2_JUMPUPMID, 2);
        if (h > stepHeight)
            return StartJump(ANI_T_JUMPSTAND_2_JUMPUPLOW, 1);
        // The ledge is no higher than a step, so it is forgotten and the jump goes forward as if
        // there were none.
        ledgeFound = 0;
        return StartJump(ANI_T_JUMPSTAND_2_JUMP, 4);
    }
    // Without a ledge, the jump goes forward if nothing stands within 150 units and the water
    // level isn't 1. Otherwise only the jump straight up is left.
    if (!RayTestForward(150.0f) && GetWaterLevel() != 1)
        return StartJump(ANI_T_JUMPSTAND_2_JUMP, 4);
    // Same animation and result as for a high ledge, but ledgeFound is 0 here, which tells the two
    // apart.
    if (ceilingY - headY >= jumpUpHeadroom)
        return StartJump(ANI_T_JUMPSTAND_2_JUMPUP, 3);
    return 0;
}

int oCAniCtrl_Human::StartJump(int row, int result)
{
    Start(GetAni(row));
    return result;
}

int oCAniCtrl_Human::IsLedgeInReach()
{
    // Measured from the head, upwards or downwards alike; a ledge exactly ledgeReach away is out
    // of reach.
    return DetectLedge(0) && std::fabs(ledgePos.y - headY) < ledgeReach ? 1 : 0;
}

void oCAniCtrl_Human::ClimbFromSwim()
{
    if (!IsLedgeInReach())
        return;
    GrabLedge("T_SWIM_2_HANG");
    walkMode = WALKMODE_RUN;
    SetWalkMode(WALKMODE_RUN);
}

void oCAniCtrl_Human::BeginMoveFrame(zCVob* v)
{
    BeginFrame(v);
    DetectFloorAndWater();
    CheckFallOrStep();
}

// ----------------------------------------------------------------------------
//  The swim and dive timer
// ----------------------------------------------------------------------------

namespace {

// A limit of -1000000 means no limit; so does 0, the value of a limit that
// was never set (otherwise a fresh swimmer would dive at once and drown a
// hit point per frame).
bool IsUnlimited(float limit) { return limit == -1000000.0f || limit == 0.0f; }

} // namespace

void oCAniCtrl_Human::SetSwimDiveTime(float swimSeconds, float diveSeconds)
{
    // Seconds come in and milliseconds are kept: 30 becomes 30000. Passing -1000 gives exactly the
    // -1000000 that IsUnlimited takes as no limit.
    swimTimeLimit = swimSeconds * 1000.0f;
    diveTimeLimit = diveSeconds * 1000.0f;
    diveTime = 0.0f;
}

void oCAniCtrl_Human::UpdateSwimDiveTimer()
{
    // One countdown serves swimming and diving. It runs on in every walk mode and may fall below
    // zero, which is why the tests ask for 0 or less.
    diveTime -= zframeClock.frameTimeFloat;
    if (walkMode == WALKMODE_SWIM && !IsUnlimited(swimTimeLimit) && diveTime <= 0.0f) {
        SetWalkMode(WALKMODE_DIVE);
        Start(GetAni(ANI_S_DIVE));
    } else if (walkMode == WALKMODE_DIVE && !IsUnlimited(diveTimeLimit) && diveTime <= 0.0f && npc) {
        // Time is up under water: attribute 0, the hit points, loses one. When none are left the
        // drowning animation starts, which CheckDeath recognises.
        npc->ChangeAttribute(0, -1);
        if (npc->GetAttribute(0) <= 0)
            StartAni("T_DIVE_2_DROWNED");
        // Only a positive limit gets the pause of a second. With a negative one other than
        // -1000000, a point is lost on each call once the countdown has run out.
        if (diveTimeLimit > 0.0f)
            diveTime = 1000.0f;                                 // one more hit point per second
    }
}

int oCAniCtrl_Human::GetDiveTimeDisplay() const
{
    // Counts whole tens of seconds, cut off rather than rounded: 45000 ms shows 4, and less than
    // 10 seconds shows 0, the same as no limit.
    return IsUnlimited(diveTimeLimit) ? 0 : int(diveTime * 0.0001f);
}
