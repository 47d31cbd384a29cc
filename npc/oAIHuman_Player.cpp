// ============================================================================
//  oAIHuman_Player.cpp - the player's keys: the control step of the player's
//  frame, the walk cycle, the movement noise, the use key, carrying,
//  pushing and the interactive object in use
//
//  The keys are read straight from the framework's key table (Windows
//  virtual-key codes, 256 more for extended keys). Nothing here moves the
//  character itself: the controller's animations move it, and the NPC's
//  commands are queued on its AI manager.
// ============================================================================
#include "oAIHuman.h"

#include "oItem.h"
#include "oMob.h"
#include "oNpc.h"
#include "oWorld.h"
#include "winInput.h"
#include "zAICamera.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zView.h"

#include <cmath>
#include <utility>

// Stands in for the player in GetPlayer while oCNpc::player is null.
oCNpcInterface* oCAIHuman::scenePlayer = nullptr;

namespace {

using H = oCAniCtrl_Human;

constexpr int kShift = 16, kCtrl = 17, kAlt = 18, kSpace = 32, kInsert = 45, kKeyA = 65;
// Extended keys have 256 added to their virtual-key code: left is 37, so 256 + 37 = 293.
constexpr int kLeft = 293, kUp = 294, kRight = 295, kDown = 296;

constexpr int kNoiseMove = 4;                                   // the noise of steps
constexpr int kNoiseWeapon = 6;                                 // a weapon drawn or put away
constexpr float kNoiseInterval = 500.0f;                        // ms
constexpr int kTalentSteal = 4;
constexpr int kMaxHumanGuild = 17;                              // true guilds of humans
constexpr int kGuildTakenLikeItem = 23;
constexpr float kCallFromAfarSq = 360000.0f;                    // 600 squared
// Flag bits for ItemHasFlag. An item without the first can't be brought into the throwing aim by
// UseAction.
constexpr int kItemAims = 0x20000000;                           // an item that can be aimed and thrown
constexpr int kItemTorch = 0x10000000;
constexpr int kMobTakeable = 2, kMobHandled = 1;
// A 20 ms frame turns by 0.075 * 20 = 1.5 degrees, which makes 75 degrees a second at any frame
// rate.
constexpr float kCarryTurnPerMs = 0.075f;                       // degrees

bool Key(int code) { return WinKeyState[code] != 0; }

// Accepts null, so the result of GetAni or Named can be passed in unchecked.
bool Active(const zCModelAniInst* ani) { return ani && ani->IsActive(); }

zCModelAniInst* Named(const oCAIHuman& ai, const char* name) { return ai.model ? ai.model->GetAniInst(name) : nullptr; }

bool ActiveNamed(const oCAIHuman& ai, const char* name) { return ai.model && ai.model->IsAniActiveByName(name); }

// Does nothing without a model or an animation; a caller that needs a fallback for a missing row
// has to choose it beforehand, as the jump stand does.
void Play(oCAIHuman& ai, zCModelAniInst* ani)
{
    if (ai.model && ani)
        ai.model->StartAniInst(ani, zCModel::zMDL_STARTANI_DEFAULT);
}

void PlayNamed(oCAIHuman& ai, const char* name) { Play(ai, Named(ai, name)); }

bool InCameraMode(const oCAIHuman& ai, const char* mode) { return ai.cameraAI && ai.cameraAI->GetMode() == mode; }

// The hook gets the code even when there is no camera.
void CameraEvent(oCAIHuman& ai, int code)
{
    if (oCAniCtrl_Human::cameraEventHook)
        oCAniCtrl_Human::cameraEventHook(code);
    if (ai.cameraAI)
        ai.cameraAI->SetEventFlags(code);
}

oCItem* AsItem(zCVob* vob) { return vob && vob->vobType == zVOB_TYPE_ITEM ? dynamic_cast<oCItem*>(vob) : nullptr; }

// False for null and for vobs that aren't items, so an empty hand needs no test of its own.
bool ItemHasFlag(zCVob* vob, int flag)
{
    const oCItem* item = AsItem(vob);
    return item && item->HasFlag(flag);
}

oCNpcInterface* AsNpc(zCVob* vob) { return vob && vob->vobType == zVOB_TYPE_NSC ? dynamic_cast<oCNpcInterface*>(vob) : nullptr; }

int CombatValue(const char* name) { return ogameSessionLink ? ogameSessionLink->GetCombatValue(name) : 0; }

// The same modes that FightControl keeps for its melee part.
bool IsMeleeMode(int fightMode) { return fightMode >= 1 && fightMode <= 5; }

// Starts a transition whose next animation is made `next` (when there is one).
void StartChained(oCAIHuman& ai, zCModelAniInst* ani, zCModelAniInst* next)
{
    if (!ani)
        return;
    // The link is written into the animation itself and so outlasts this start, until something
    // sets it again.
    if (next)
        ani->nextAni = next;
    Play(ai, ani);
}

void PrintToTextView(const zTEXT& text)
{
    if (ogameSessionLink)
        ogameSessionLink->PrintMessage(text);
}

} // namespace

oCNpcInterface* oCAIHuman::GetPlayer()
{
    if (oCNpc::player)
        return oCNpc::player;
    return scenePlayer;
}

// ----------------------------------------------------------------------------
//  The control step
// ----------------------------------------------------------------------------

void oCAIHuman::PlayerControl()
{
    // One frame of the player's keys. The order is a ranking: sliding, an object in use, a
    // movement lock, weapon selection and looking around each end the step before the walking keys
    // are read; fighting doesn't.
    oCNpcInterface* self = npc;
    if (!self || !model || !vob)
        return;
    // Fetched anew each frame and null without a session, so the uses of cameraAI below have to
    // allow for null.
    cameraAI = ogameSessionLink ? ogameSessionLink->GetCameraAI() : nullptr;
    CollectNearEnemies();
    if (IsSliding())
        return;
    // While an object is in use, it gets the keys and the step ends. When the interaction
    // finishes, the result is 0 and the rest of the step runs in the same frame.
    if (mobInteraction && MobInteractionControl())
        return;
    ToggleAlwaysWalk(Key(kKeyA));
    // With walking switched on permanently, a running character is taken out of the run here,
    // before the keys are read.
    if (IsAlwaysWalk() && walkMode == WALKMODE_RUN && StartSneakTransition())
        ApplyWalkModeTransition();
    if (self->GetMoveLock()) {
        GoToStand();
        return;
    }
    // Mode 2 sends the keys to the weapon selection, frame after frame, until that code sets
    // weaponMode back to 1.
    if (weaponMode == 2) {
        WeaponSelectKeys();
        return;
    }
    // Looking around while Insert is held.
    if (Key(kInsert)) {
        // Random animations are turned off while the head is steered; the first later frame that
        // gets past this block without Ctrl turns them on again.
        model->EnableRandomAnis(0);
        CameraEvent(*this, 0x80000);
        // The four keys are tested one by one, so two directions combine into a diagonal, while
        // opposite ones cancel out in the head's turn.
        if (Key(kLeft)) {
            CameraEvent(*this, 0x400000);
            TurnHeadBy(-0.05f, 0.0f);
        }
        if (Key(kRight)) {
            CameraEvent(*this, 0x800000);
            TurnHeadBy(0.05f, 0.0f);
        }
        if (Key(kDown)) {
            CameraEvent(*this, 0x200000);
            TurnHeadBy(0.0f, -0.05f);
        }
        if (Key(kUp)) {
            CameraEvent(*this, 0x100000);
            TurnHeadBy(0.0f, 0.05f);
        }
        return;
    }
    // With Ctrl held the head is left where it is, because the focus code at the end of the step
    // may be turning it towards the focus.
    if (!Key(kCtrl)) {
        TurnHeadTowards(nullptr);
        model->EnableRandomAnis(1);
    }
    SendCameraKeyEvents();
    if (ActiveNamed(*this, "T_JUMPUP_2_FALLDN"))
        SetCameraMode("CAMMODNORMAL");
    // Runs before the walk cycle and doesn't end the step: with a weapon drawn, the swimming,
    // carrying and walking code below still gets its turn.
    if (self->GetFightMode() != 0)
        FightControl();
    if (walkMode == WALKMODE_SWIM || walkMode == WALKMODE_DIVE) {
        SwimDiveControl();
        return;
    }
    if (self->GetCarryVob()) {
        CarryControl();
        return;
    }
    WalkCycleControl();
    // New states are started only when no command is waiting in the AI queue. A result of 1 also
    // skips turning and focus for this frame.
    if (self->IsAIQueueEmpty() && StateKeys())
        return;
    // Turning and the focus.
    if (Key(kLeft))
        Turn(-1.0f, 1);
    else if (Key(kRight))
        Turn(1.0f, 1);
    else {
        // Neither turn key is held, so the lean goes back to upright and the turning animations
        // stop.
        bankTarget = 0.0f;
        StopLayer20Anis();
    }
    if (self->GetFightMode() == 0) {
        zCVob* focus = self->GetFocusVob();
        if (Key(kCtrl) && focus) {
            SetCameraMode("CAMMODFOCUS", focus);
            TurnHeadTowards(focus);
        }
        // The focus camera is left when the focus is gone; releasing Ctrl alone doesn't end it
        // here.
        if (InCameraMode(*this, "CAMMODFOCUS") && !focus) {
            SetCameraMode("CAMMODNORMAL");
            TurnHeadTowards(nullptr);
            if (cameraAI)
                cameraAI->ClearTargetList();
        }
    }
}

// The states of step 11, the first that applies; 1: the step ends.
int oCAIHuman::StateKeys()
{
    // Each block below belongs to one active animation state. A result of 0 lets PlayerControl go
    // on to turning and focus, so blocks that use left and right themselves return 1 when they
    // have taken the key.
    oCNpcInterface* self = npc;
    const int fightMode = self->GetFightMode();
    const bool up = Key(kUp), down = Key(kDown), left = Key(kLeft), right = Key(kRight);
    const bool alt = Key(kAlt), ctrl = Key(kCtrl), space = Key(kSpace), shift = Key(kShift);

    if (IsInJumpStand()) {
        jumpRequested = 0;
        CheckWaterWalkMode();
        SetCameraMode(camModeStand);
        self->SetTorchAni(1);
        SetCollisionEnabled(1);
        // The jump stand lasts as long as Alt is held. If the way back has no row, the standing
        // row is started directly.
        if (!alt) {
            zCModelAniInst* back = GetAni(ANI_T_JUMPSTAND_2_STAND);
            Play(*this, back ? back : GetAni(CUR_WALK + STEM_S));
            return 1;
        }
        if (up) {
            self->SetTorchAni(0);
            const int kind = JumpUpOrForward();
            // Kind 4 is the jump forward: the followers are told to jump as well, from here to a
            // point 1000 units ahead. Any other kind except 0 gets the upward camera, and 0 means
            // no jump was started.
            if (kind == 4) {
                SetCameraMode("CAMMODJUMP");
                const zVEC3 from = vob->GetWorldPosition();
                self->FollowersJump(from, from + vob->GetWorldAtVector() * 1000.0f);
            } else if (kind != 0) {
                SetCameraMode("CAMMODJUMPUP");
            }
            if (kind != 0)
                UpdateMoveNoise(1);
            return 1;
        }
        if (left && HasRoomLeft()) {
            StrafeLeftFromJumpStand();
            UpdateMoveNoise(1);
            return 1;
        }
        if (right && HasRoomRight()) {
            StrafeRightFromJumpStand();
            UpdateMoveNoise(1);
            return 1;
        }
        // Down steps back with a weapon drawn and kneels without one.
        if (down) {
            if (fightMode != 0) {
                if (HasRoomBackward()) {
                    StartBackward();
                    UpdateMoveNoise(1);
                }
            } else {
                PlayNamed(*this, "T_JUMPSTAND_2_KNEEL");
            }
        }
        return 0;
    }

    if (Active(GetAni(ANI_S_JUMP))) {
        // Landing in water deep enough, with the feet below the surface, turns the jump into a
        // fall.
        if (waterLevel == 2 && feetY < waterY) {
            Play(*this, GetAni(ANI_T_JUMP_2_FALLDN));
        } else if (aboveFloor > 0.0f) {
            // Physics is started once, in the first frame above the floor; later frames of the
            // jump find it enabled.
            if (!vob->physicsEnabled)
                StartPhysicsWithVelocity();
        } else {
            // On the ground, a run with Up still held and Alt released goes straight on into the
            // forward loop; anything else ends in the stand.
            const bool runOn = up && !alt && walkMode == WALKMODE_RUN;
            StartAniIfGrounded(runOn ? GetAni(CUR_JUMP_TO_FWDL) : GetAni(ANI_T_JUMP_2_STAND));
        }
        return 0;
    }

    if (IsInStandState()) {
        // Standing must not push out the focus camera, which PlayerControl ends by itself.
        if (!InCameraMode(*this, "CAMMODFOCUS"))
            SetCameraMode(camModeStand);
        // Undoes the collision settings that walking and jumping have left behind, before a key
        // starts the next movement.
        SetCollisionReaction(zAIPL_WALL_RESPONSE, 0);
        SetCollisionReaction(zAIPL_SNAP_TO_FLOOR, 1);
        if (walkMode == WALKMODE_RUN)
            SetCollisionReaction(zAIPL_DETECT_CHASMS, 0);
        SetCollisionEnabled(1);
        self->SetTorchAni(1);
        jumpRequested = 0;
        CheckWaterWalkMode();
        // One action per frame, in the order Alt, Ctrl, Up, Down, Space. Ctrl keeps the later keys
        // from acting even when UseAction finds nothing to do; Up or Down without room falls
        // through to the next test.
        if (alt) {
            SetCollisionReaction(zAIPL_WALL_RESPONSE, 0);
            Play(*this, GetAni(ANI_T_STAND_2_JUMPSTAND));
        } else if (ctrl) {
            if (UseAction())
                return 1;
        } else if (up && HasRoomForward()) {
            StartForward();
            UpdateMoveNoise(1);
            if (walkMode == WALKMODE_RUN)
                SetCameraMode(camModeRun);
        } else if (down && HasRoomBackward()) {
            StartBackward();
            UpdateMoveNoise(1);
        } else if (space) {
            // Space without a weapon first empties the hands, right before left, and draws the
            // last weapon only when both are empty. With a weapon drawn, human guilds put it away,
            // while others go to the weapon selection in mode 2.
            zCVob* rightHand = self->GetItemInHand(0);
            zCVob* leftHand = self->GetItemInHand(1);
            if (fightMode == 0 && rightHand) {
                self->QueueDropItemInHand(0);
            } else if (fightMode == 0 && leftHand) {
                self->QueueDropItemInHand(1);
            } else if (fightMode == 0) {
                self->QueueDrawWeapon1(wmodeLast);
                self->NotifyNoise(kNoiseWeapon);
            } else if (self->GetTrueGuild() <= kMaxHumanGuild) {
                self->QueueRemoveWeapon1();
                self->NotifyNoise(kNoiseWeapon);
            } else {
                weaponMode = 2;
            }
        } else if (!up && !down) {
            if (walkMode == WALKMODE_RUN && self->GetEnemy() && IsMeleeMode(fightMode))
                self->QueueSetWalkMode(WALKMODE_WALK);
            // Shift leaves the run, releasing it brings the run back. The water test keeps a
            // wading character from being set running again.
            if ((shift && walkMode == WALKMODE_RUN) || (!shift && walkMode != WALKMODE_RUN && waterLevel == 0)) {
                if (StartSneakTransition())
                    ApplyWalkModeTransition();
            }
        }
        return 0;
    }

    if (Active(GetAni(ANI_S_HANG))) {
        SetCameraMode("CAMMODCLIMB");
        // Alt is the grip: with it held, Up climbs onto the ledge. Without it the body gets
        // physics, is set back 10 units against its facing direction and falls.
        if (alt) {
            if (up)
                Play(*this, GetAni(ANI_T_HANG_2_STAND));
            return 1;
        }
        SetPhysicsEnabled(1);
        vob->SetWorldPosition(vob->GetWorldPosition() - vob->GetWorldAtVector() * 10.0f);
        PlayNamed(*this, "T_HANG_2_FALLDN");
        return 1;
    }

    if (Active(GetAni(ANI_S_IAIM))) {
        ::SetFocusMode(3);
        if (up) {
            // Without a focus the distance is 0, and the throw velocity is worked out from that.
            zCVob* focus = self->GetFocusVob();
            const float distance = focus ? vob->DistanceTo(focus) : 0.0f;
            self->QueueThrowItemInHand(self->CalcThrowVelocity(distance, 35.0f));
            ::SetFocusMode(0);
        } else if (down) {
            self->QueueDropItemInHand(0);
            ::SetFocusMode(0);
        } else if (left && !self->GetItemInHand(1) && ItemHasFlag(self->GetItemInHand(0), kItemTorch)) {
            self->QueuePutTorchLeft();
        }
        // Tested apart from the keys above, so releasing Ctrl lowers the aim even in a frame that
        // has just queued a throw or a drop.
        if (!ctrl) {
            StartChained(*this, Named(*this, "T_IAIM_2_STAND"), GetAni(CUR_FROM_ITEMAIM));
            ::SetFocusMode(0);
        }
        return 0;
    }

    const bool fallen = Active(GetAni(ANI_S_FALLEN));
    // Lying on the ground keeps physics and the torch animation off. Up starts the way up that
    // matches the side the character lies on, and brings both vob collisions back.
    if (fallen || Active(GetAni(ANI_S_FALLENB))) {
        SetPhysicsEnabled(0);
        self->SetTorchAni(0);
        if (up) {
            Play(*this, GetAni(fallen ? ANI_T_FALLEN_2_STAND : ANI_T_FALLENB_2_STAND));
            vob->SetStaticCollision(true);
            vob->SetDynamicCollision(true);
            SetCollisionReaction(zAIPL_STUMBLE_REACTION, 0);
        }
        return 0;
    }

    if (Active(GetAni(ANI_S_KNEEL))) {
        // Kneeling turns by its own animations: the step ends here.
        if (up || space) {
            StartChained(*this, Named(*this, "T_KNEEL_2_STAND"), GetAni(CUR_WALK + STEM_S));
            // Space gets up and draws the last weapon in one go; Up merely gets up.
            if (space) {
                self->QueueDrawWeapon1(wmodeLast);
                self->NotifyNoise(kNoiseWeapon);
            }
        } else if (left) {
            PlayNamed(*this, "T_KNEELTURNL");
            Turn(-1.0f, 0);
        } else if (right) {
            PlayNamed(*this, "T_KNEELTURNR");
            Turn(1.0f, 0);
        } else {
            StopLayer20Anis();
        }
        return 1;
    }

    // Walking may start out of a turn on the spot, without going back to the stand first.
    if (Active(GetAni(CUR_WALK + STEM_TURNL)) || Active(GetAni(CUR_WALK + STEM_TURNR))) {
        if (up)
            StartForward();
        else if (down)
            StartBackward();
        return 0;
    }
    // Reached when none of the states above applies, since each of them returns.
    if (self->GetPushVob())
        PushControl();
    return 0;
}

// ----------------------------------------------------------------------------
//  The walk cycle and the noise of steps
// ----------------------------------------------------------------------------

void oCAIHuman::WalkCycleControl()
{
    oCNpcInterface* self = npc;
    const int fightMode = self->GetFightMode();
    const bool up = Key(kUp), down = Key(kDown), alt = Key(kAlt), ctrl = Key(kCtrl), shift = Key(kShift);
    zCModelAniInst* forward = GetAni(CUR_WALK + STEM_FWDL);
    zCModelAniInst* backward = GetAni(CUR_WALK + STEM_BACKL);
    // Returns true when the Shift state calls for a change of walk mode, even if no transition
    // could be started; the backward loop relies on this to leave out its stop.
    auto sneakKey = [&] {
        if ((shift && walkMode == WALKMODE_RUN) || (!shift && walkMode != WALKMODE_RUN && waterLevel == 0)) {
            if (StartSneakTransition())
                ApplyWalkModeTransition();
            return true;
        }
        return false;
    };
    if (Active(forward)) {
        const float p = forward->GetProgress();
        // In this mode the step's reach comes from the session's combat values; without a session
        // it is 0.
        if (walkMode == WALKMODE_WALK && fightMode == 3)
            StartAniWithMove(forward, float(CombatValue("STEP")));
        SetCollisionReaction(zAIPL_WALL_RESPONSE, 1);
        // Water may change the walk mode here. The rows fetched above belong to the old mode, so
        // the rest of the cycle waits for the next frame.
        const int before = walkMode;
        CheckWaterWalkMode();
        if (walkMode != before)
            return;
        if (walkMode == WALKMODE_WALK && IsMeleeMode(fightMode) && !Key(kLeft) && !Key(kRight))
            self->TurnToEnemy();
        // Remembers Alt pressed between two phase points; the jump then starts at the next one,
        // even if the key has been released by then.
        if (alt)
            jumpRequested = 1;
        // The ray test comes last, so the 400 units ahead are probed only when a jump is wanted
        // during a run.
        const bool wantsJump = ((up && alt) || jumpRequested) && walkMode == WALKMODE_RUN && !RayTestForward(400.0f);
        // A phase point: the foot down at the loop's start and end (left) or
        // in its middle (right), where a stop or a run-jump may begin.
        auto phasePoint = [&](int stopRow, int jumpRow, bool leftPhase) {
            UpdateMoveNoise(0);
            // Ranked: a stop first, then the jump, the change into sneaking and the aim. Without
            // Up the stop is played directly and StopIfRequested isn't called; with Up it can
            // still bring a stop asked for elsewhere.
            if (!up || StopIfRequested(GetAni(stopRow))) {
                if (!up)
                    Play(*this, GetAni(stopRow));
                if (walkMode == WALKMODE_RUN)
                    SetCameraMode(camModeStand);
                jumpRequested = 0;
            } else if (wantsJump && GetAni(jumpRow)) {
                // The wall response is switched off for the jump; the loop turns it on again in
                // each of its frames.
                SetCollisionReaction(zAIPL_WALL_RESPONSE, 0);
                Play(*this, GetAni(jumpRow));
                jumpRequested = 0;
            } else if (leftPhase && shift && walkMode == WALKMODE_RUN) {
                if (StartSneakTransition())
                    ApplyWalkModeTransition();
                SetCameraMode(camModeStand);
            } else {
                if (leftPhase)
                    sneakKey();
                if (ctrl && fightMode != 0 && walkMode == WALKMODE_WALK)
                    Play(*this, GetAni(CUR_WALKL_TO_AIM));
            }
        };
        // At p = 0.05 or 0.95 the left stop and jump rows fit, at 0.5 the right ones. At 0.3
        // nothing is started, and the keys have to wait.
        if (p <= 0.1f || p > 0.9f)
            phasePoint(CUR_WALK + STEM_STOP_FWDL, CUR_FWDL_TO_JUMP, true);
        else if (p > 0.4f && p < 0.6f)
            phasePoint(CUR_WALK + STEM_STOP_FWDR, CUR_FWDR_TO_JUMP, false);
        return;
    }
    if (Active(backward)) {
        const float p = backward->GetProgress();
        if (walkMode == WALKMODE_WALK && fightMode == 3)
            StartAniWithMove(backward, float(CombatValue("BACK")));
        const int before = walkMode;
        CheckWaterWalkMode();
        if (walkMode != before)
            return;
        bool stopped = false;
        // The windows are narrower than in the forward loop: 0.05 around the ends and around the
        // middle.
        if (p > 0.95f || p < 0.05f) {
            if (StopIfRequested(GetAni(CUR_WALK + STEM_STOP_BACKL))) {
                stopped = true;
            } else if (!down) {
                // A change of walk mode takes the place of the stop, so the camera isn't set to
                // standing in that case.
                if (!sneakKey()) {
                    Play(*this, GetAni(CUR_WALK + STEM_STOP_BACKL));
                    stopped = true;
                }
            } else {
                sneakKey();
            }
        } else if (p > 0.45f && p < 0.55f) {
            const bool consumed = StopIfRequested(GetAni(CUR_WALK + STEM_STOP_BACKR));
            if (!consumed && !down)
                Play(*this, GetAni(CUR_WALK + STEM_STOP_BACKR));
            stopped = consumed || !down;
        }
        if (stopped && walkMode == WALKMODE_RUN)
            SetCameraMode(camModeStand);
    }
}

// With reset the noise is made at once and the interval begins anew, which suits the start of a
// movement. Otherwise it comes when 500 ms have been counted, and the rest is carried over: 490 +
// 20 = 510 makes a noise and leaves 10. Sneaking makes none.
void oCAIHuman::UpdateMoveNoise(int reset)
{
    if (walkMode == WALKMODE_SNEAK || !npc)
        return;
    if (reset) {
        moveNoiseTime = 0.0f;
    } else {
        moveNoiseTime += zframeClock.frameTimeFloat;
        if (moveNoiseTime < kNoiseInterval)
            return;
        moveNoiseTime -= kNoiseInterval;
    }
    npc->NotifyNoise(kNoiseMove);
}

// ----------------------------------------------------------------------------
//  The use key
// ----------------------------------------------------------------------------

int oCAIHuman::UseAction()
{
    oCNpcInterface* self = npc;
    const int fightMode = self->GetFightMode();
    if (fightMode != 0) {
        // Magic reads Ctrl itself in MagicControl, so there is no aim to queue for it.
        if (fightMode > 7)
            return 0;
        self->QueueFightAim();
        return 1;
    }
    zCVob* rightHand = self->GetItemInHand(0);
    if (rightHand) {
        // A full right hand blocks everything below: the item is either aimed or the key has no
        // effect.
        if (!ItemHasFlag(rightHand, kItemAims))
            return 0;
        Play(*this, GetAni(CUR_TO_ITEMAIM) ? GetAni(CUR_TO_ITEMAIM) : Named(*this, "T_STAND_2_IAIM"));
        return 1;
    }
    zCVob* focus = self->GetFocusVob();
    // Ctrl with Right is a group of its own: the torch goes to the right hand if there is no
    // enemy, otherwise stealing is tried. If neither works, the focus isn't used either.
    if (Key(kRight)) {
        if (!self->GetEnemy() && ItemHasFlag(self->GetItemInHand(1), kItemTorch)) {
            self->QueuePutTorchRight();
            return 1;
        }
        if (self->HasAnyTalent(1 << kTalentSteal)) {
            if (oCNpcInterface* victim = AsNpc(focus)) {
                self->StartStealing(victim);
                return 1;
            }
        }
        return 0;
    }
    if (!focus)
        return 0;
    // Only the object is noted here; the first Interact comes from MobInteractionControl in the
    // next frame. Ctrl alone is enough for such objects, while everything after this needs Up as
    // well.
    if (oCMobInter* mob = dynamic_cast<oCMobInter*>(focus)) {
        mobInteraction = mob;
        return 1;
    }
    if (!Key(kUp))
        return 0;
    // Takes the vob out of the camera's targets as soon as its taking is queued.
    auto untarget = [this](zCVob* taken) {
        if (cameraAI)
            cameraAI->RemoveTarget(taken);
    };
    if (focus->vobType == zVOB_TYPE_ITEM) {
        if (!self->MayTake(focus))
            return 0;
        self->QueueTakeItemAlt(focus);
        untarget(focus);
        return 1;
    }
    if (oCNpcInterface* other = AsNpc(focus)) {
        if (other->IsDead()) {
            self->StartPlundering(other);
            return 1;
        }
        // Squares are compared, so no root is needed: an offset of 300, 0, 520 gives 360400, just
        // above the limit, and the other one is called from afar instead of addressed.
        const zVEC3 d = other->GetWorldPosition() - vob->GetWorldPosition();
        if (d.x * d.x + d.y * d.y + d.z * d.z > kCallFromAfarSq) {
            PrintToTextView("< Zurufen >\n");
            self->CallFromAfar(other, "ZS_DIALOG");
            return 1;
        }
        // NPCs of guild 23 are picked up and not spoken to.
        if (other->GetTrueGuild() != kGuildTakenLikeItem) {
            self->AddressForDialogue(other);
            return 1;
        }
        self->QueueTakeItem(other);
        untarget(other);
        return 1;
    }
    if (focus->vobType == zVOB_TYPE_MOB) {
        const oCMob* mob = dynamic_cast<oCMob*>(focus);
        if (!mob)
            return 0;
        if (mob->HasFlag(kMobTakeable)) {
            if (!self->MayTake(focus))
                return 0;
            self->QueueTakeMob(focus);
            ::SetFocusMode(4);
            SetCameraMode("CAMMODNORMAL");
            untarget(focus);
            return 1;
        }
        // Nothing is started for this kind, but 1 marks the key as used and ends the step.
        return mob->HasFlag(kMobHandled) ? 1 : 0;
    }
    return 0;
}

// ----------------------------------------------------------------------------
//  Carrying, pushing, an interactive object in use
// ----------------------------------------------------------------------------

void oCAIHuman::CarryControl()
{
    oCNpcInterface* self = npc;
    zCVob* carried = self->GetCarryVob();
    const bool up = Key(kUp), down = Key(kDown), left = Key(kLeft), right = Key(kRight);
    const bool alt = Key(kAlt), ctrl = Key(kCtrl);
    // The probes reach over the carried vob for this step.
    const float depth = carried->bbox3DWS.maxs.z - carried->bbox3DWS.mins.z;
    // Kept so that the probes can be put back at the end. There must be no return in between, or
    // the added depth would pile up frame by frame. With a depth of 50, a probe of 100 reaches 150
    // for this step.
    const float spaceBefore = spaceProbeDist, chasmBefore = chasmProbeDist;
    spaceProbeDist += depth;
    chasmProbeDist += depth;
    SetCollisionReaction(zAIPL_DETECT_CHASMS, 1);
    bool strafing = false;
    // A walk loop's phases follow each other by the model while the key is
    // held; released, the phase stops into the carry stand.
    auto walkLoop = [&](const char* loopL, const char* loopR, const char* stopL, const char* stopR, bool key) {
        for (auto [loop, stop] : { std::pair{ loopL, stopL }, std::pair{ loopR, stopR } })
            if (ActiveNamed(*this, loop)) {
                // If a requested stop has been started already, the stop animation isn't played a
                // second time.
                if (!key && !StopIfRequested(Named(*this, stop)))
                    PlayNamed(*this, stop);
                // True means that one of the two loops is active, whatever was done with it, which
                // ends the chain of states below.
                return true;
            }
        return false;
    };
    if (ActiveNamed(*this, "S_OSTAND")) {
        // Alt with a side key strafes; without Alt the same keys turn the body further down.
        if (alt && left && HasRoomLeft()) {
            PlayNamed(*this, "T_OSTRAFEL");
            strafing = true;
        } else if (alt && right && HasRoomRight()) {
            PlayNamed(*this, "T_OSTRAFER");
            strafing = true;
        } else if (ctrl) {
            PlayNamed(*this, "T_OSTAND_2_OAIM");
        } else if (up && HasRoomForward()) {
            PlayNamed(*this, "T_OSTAND_2_OWALKL");
        } else if (down && HasRoomBackward()) {
            PlayNamed(*this, "T_OSTAND_2_OWALKBL");
        }
    } else if (walkLoop("S_OWALKL", "S_OWALKR", "T_OWALKL_2_OSTAND", "T_OWALKR_2_OSTAND", up) ||
               walkLoop("S_OWALKBL", "S_OWALKBR", "T_OWALKBL_2_OSTAND", "T_OWALKBR_2_OSTAND", down)) {
    } else if (ActiveNamed(*this, "S_OAIM")) {
        if (!ctrl) {
            PlayNamed(*this, "T_OAIM_2_OSTAND");
        } else if (up) {
            zCVob* focus = self->GetFocusVob();
            const float distance = focus ? vob->DistanceTo(focus) : 0.0f;
            // The velocity is cut to 0.7 of the calculated value, so 1000 becomes 700. Without a
            // focus the distance counts as 0.
            self->QueueThrowMob(0.7f * self->CalcThrowVelocity(distance, 20.0f));
            ::SetFocusMode(0);
        } else if (down) {
            self->QueueDropMob();
            ::SetFocusMode(0);
        }
    }
    // Also covers a strafe begun in an earlier frame, so the side keys don't turn the body until
    // its animation has ended.
    strafing = strafing || ActiveNamed(*this, "T_OSTRAFEL") || ActiveNamed(*this, "T_OSTRAFER");
    if (!strafing && (left || right)) {
        const float angle = kCarryTurnPerMs * zframeClock.frameTimeFloat * (left ? -1.0f : 1.0f);
        vob->RotateLocal(zVEC3(0.0f, 1.0f, 0.0f), angle);
        PlayNamed(*this, left ? "T_OTURNL" : "T_OTURNR");
    } else if (!strafing) {
        // With no side key held, whichever turning animation is still active is stopped.
        if (zCModelAniInst* turn = Named(*this, "T_OTURNL"); Active(turn))
            model->StopAniInst(turn);
        if (zCModelAniInst* turn = Named(*this, "T_OTURNR"); Active(turn))
            model->StopAniInst(turn);
    }
    spaceProbeDist = std::trunc(spaceBefore);
    chasmProbeDist = std::trunc(chasmBefore);
}

void oCAIHuman::PushControl()
{
    oCNpcInterface* self = npc;
    zCVob* pushed = self->GetPushVob();
    if (!pushed)
        return;
    const zVEC3 here = vob->GetWorldPosition();
    zVEC3 moved = here - pushLastPos;
    // The pushed vob follows on the level and keeps its own height.
    moved.y = 0.0f;
    // Stored before anything below can return, so that the next frame measures a single frame's
    // way.
    pushLastPos = here;
    if (showDebug && zCView::s_screen) {
        const float frameMs = zframeClock.frameTimeFloat;
        // Units per millisecond; a frame time of 0 shows 0 and avoids the division.
        const float speed = frameMs > 0.0f ? std::sqrt(moved.x * moved.x + moved.z * moved.z) / frameMs : 0.0f;
        zCView::s_screen->PrintText(0, 2000, "Vel :" + zTEXT(speed, 4));
    }
    // The first frame of a push has no earlier place to follow.
    if (std::isfinite(moved.x) && std::isfinite(moved.z) && moved.Length() < 1000.0f) {
        // The vob is moved by the same offset as the character, which keeps the gap between them,
        // inside a movement bracket of its own.
        pushed->BeginMovement();
        pushed->SetWorldPosition(pushed->GetWorldPosition() + moved);
        pushed->EndMovement();
    }
    const bool ctrl = Key(kCtrl), up = Key(kUp), down = Key(kDown);
    // The push and pull phases follow each other while Ctrl and the key are
    // held; otherwise the aim stand takes over.
    auto phases = [&](const char* l, const char* r, bool key) {
        // True as long as one of the two phases is active, so that the pull pair is looked at only
        // when no push is running.
        if (!ActiveNamed(*this, l) && !ActiveNamed(*this, r))
            return false;
        if (!ctrl || !key)
            PlayNamed(*this, "S_PAIM");
        return true;
    };
    if (ActiveNamed(*this, "S_PAIM")) {
        if (!ctrl) {
            // Letting go of Ctrl in the aim stand ends the push: once the vob is unset, StateKeys
            // no longer comes here.
            self->SetPushVob(nullptr);
            Play(*this, GetAni(CUR_WALK + STEM_S));
        } else if (up) {
            PlayNamed(*this, "T_PAIM_2_PUSHL");
        } else if (down) {
            PlayNamed(*this, "T_PAIM_2_PULLL");
        }
        return;
    }
    if (!phases("S_PUSHL", "S_PUSHR", up))
        phases("S_PULLL", "S_PULLR", down);
}

int oCAIHuman::MobInteractionControl()
{
    oCNpcInterface* self = npc;
    if (!mobInteraction || !self)
        return 0;
    // The object gets the raw key states each frame and decides itself what they do.
    mobInteraction->Interact(self, Key(kCtrl), Key(kUp), Key(kDown), Key(kLeft), Key(kRight));
    // Asked after Interact, because that call may have ended the interaction. The pointer is then
    // cleared, and 0 gives the keys back to the normal step.
    if (!mobInteraction->IsInteracting(self)) {
        mobInteraction = nullptr;
        return 0;
    }
    return 1;
}
