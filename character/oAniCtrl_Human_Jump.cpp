// ============================================================================
//  oAniCtrl_Human_Jump.cpp - the standing jump's flight, the climbs onto a
//  ledge, the end of a forward jump, falling and landing, and the probe for
//  a drop ahead
//
//  The movement AI measures floor, ceiling, water and the fall; the code here
//  decides which animation follows and switches the vob's physics for the
//  flight. Called once per frame by the human AI after its first frame steps.
// ============================================================================
#include "oAniCtrl_Human.h"

#include "oNpcInterface.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zVob.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

#include <cmath>

namespace {

constexpr int kReportId = -1;
constexpr float kLandingHeight = 10.0f;                         // the feet this close above the floor have landed
constexpr float kFallAfter = 200.0f;                            // a fall down turns into a fall this far
constexpr float kGroundNear = 150.0f;                           // ... unless the ground is this near below
constexpr float kJumpFallAfter = 350.0f;                        // a flying jump turns into a fall this far
constexpr float kCeilingGap = 4.0f;                             // the head stopped this far below a ceiling
constexpr float kProbeDepth = 100.0f;                           // ground this far below the feet is no drop

// The root's height in one frame of an animation; 0 without samples.
float RootHeight(const zCModelAniInst* inst, bool lastFrame)
{
    const zCModelAni* ani = inst ? inst->protoAni : nullptr;
    if (!ani || !ani->aniSamples || ani->numFrames <= 0 || ani->rootNodeIndex < 0 || ani->rootNodeIndex >= ani->numNodes)
        return 0.0f;
    const int frame = lastFrame ? ani->numFrames - 1 : 0;
    return const_cast<zCModelAni*>(ani)->GetSample(frame, ani->rootNodeIndex).position.y;
}

// One climb onto a ledge: the jump to the climb (collision off), the climb's
// loop (lifting the vob), the way up to the stand (the hands or the feet put
// on the ledge).
struct zTClimb {
    int     jumpToRow;
    int     loopRow;
    int     toStandRow;
    float   rise;
    bool    hands;
};

} // namespace

// ----------------------------------------------------------------------------
//  The standing jump
// ----------------------------------------------------------------------------

float oCAniCtrl_Human::GetClimbSpeed(int jumpToRow, int loopRow, int toStandRow, float rise) const
{
    const float d = RootHeight(GetAni(toStandRow), true) - RootHeight(GetAni(jumpToRow), false);
    const zCModelAniInst* loop = GetAni(loopRow);
    const zCModelAni* ani = loop ? loop->protoAni : nullptr;
    const float ms = ani && ani->fpsRate > 0.0f ? float(ani->numFrames) / ani->fpsRate * 1000.0f : 0.0f;
    if (!(ms > 0.0f) || !std::isfinite(ms)) {
        zLOG::Report(zERR_WARN, kReportId, "U:ANI:UpdateJump: the climb loop " +
                     zTEXT(ani ? ani->aniName : zTEXT("(none)")) + " has no length; the climb does not lift");
        return 0.0f;
    }
    const float speed = -((d * rise - (ledgePos.y - floorY)) / ms);
    return std::isfinite(speed) ? speed : 0.0f;
}

void oCAniCtrl_Human::UpdateJump()
{
    if (!vob || !model)
        return;
    const float vy = velocity.y;

    // The high jump up: the push off, the flight, the ceiling, the ledge.
    if (IsAlone(GetAni(ANI_S_JUMPUP))) {
        if (!vob->physicsEnabled) {
            SetPhysicsEnabled(1);
            vob->rigidBody->AddForce(zVEC3(0.0f, jumpUpForce, 0.0f));
            vob->SetWorldPosition(snapPos);
        } else {
            if (vy < 0.0f)
                Start(GetAni(ANI_T_JUMPUP_2_FALLDN));
            if (feetY > floorY || vy >= 0.0f) {
                if (vy > 0.0f && headY > ceilingY) {
                    vob->rigidBody->StopMotion();
                    vob->TranslateLocal(0.0f, -(headY - ceilingY + kCeilingGap), 0.0f);
                }
                if (ledgeFound && vy >= 0.0f && headY > ledgePos.y)
                    GrabLedge("T_JUMPUP_2_HANG");
            } else {
                StartAni("T_JUMPUP_2_FALLDN");
                SetPhysicsEnabled(0);
                PlaceFeetAt(floorY);
            }
        }
    }

    // The jump forward: into deep water, or down onto the ground.
    zCModelAniInst* jumpForward = GetAni(ANI_T_JUMPSTAND_2_JUMP);
    if (IsActive(jumpForward) || IsActive(GetAni(CUR_FWDR_TO_JUMP)) || IsActive(GetAni(CUR_FWDL_TO_JUMP))) {
        if (waterLevel == 2 && feetY <= waterY) {
            StartPhysicsWithVelocity();
            StartAni("T_JUMP_2_FALLDN");
        } else if (IsActive(jumpForward) && aboveFloor <= 0.0f) {
            if (vy < 0.0f && jumpForward->GetProgress() > 0.7f)
                StartAniIfGrounded(GetAni(ANI_T_JUMP_2_STAND));
            vob->SetWorldPosition(snapPos);
        }
    }

    // The climbs: the middle one ends with the hands on the ledge, the low
    // one with the feet.
    static const zTClimb kClimbs[] = {
        { ANI_T_JUMPSTAND_2_JUMPUPMID, ANI_S_JUMPUPMID, ANI_T_JUMPUPMID_2_STAND, 1.2f, true },
        { ANI_T_JUMPSTAND_2_JUMPUPLOW, ANI_S_JUMPUPLOW, ANI_T_JUMPUPLOW_2_STAND, 1.4f, false },
    };
    for (const zTClimb& c : kClimbs) {
        if (IsActive(GetAni(c.jumpToRow))) {
            climbPhase = 0;
            SetCollisionEnabled(0);
        } else if (IsActive(GetAni(c.loopRow))) {
            if (climbPhase != 1) {
                climbSpeed = GetClimbSpeed(c.jumpToRow, c.loopRow, c.toStandRow, c.rise);
                climbPhase = 1;
            }
            vob->Translate(0.0f, zframeClock.frameTimeFloat * climbSpeed, 0.0f);
        } else if (IsAlone(GetAni(c.toStandRow)) && climbPhase == 1) {
            vob->Translate(ledgePos - (c.hands ? GetHandsMidpoint() : GetFeetMidpoint()));
            if (ledgeDir.LengthSquared() > 0.0f)
                vob->FaceDirection(ledgeDir);
            climbPhase = 2;
        }
    }

    if (IsActive(GetAni(ANI_S_JUMP)) && IsFlying()) {
        if (fallDistance >= kJumpFallAfter)
            Start(GetAni(ANI_S_FALLDN));
        return;
    }
    UpdateFall();
}

void oCAniCtrl_Human::UpdateForwardJump()
{
    if (!vob || !IsActive(GetAni(ANI_S_JUMP)))
        return;
    if (waterLevel != 2 || feetY > waterY) {
        if (aboveFloor > 0.0f) {
            if (!vob->physicsEnabled) {
                vob->EnablePhysics(true);
                vob->rigidBody->SetVelocity(velocity);
            }
        } else {
            StartAniIfGrounded(GetAni(ANI_T_JUMP_2_STAND));
        }
    } else {
        StartAni("T_JUMP_2_FALLDN");
    }
}

// ----------------------------------------------------------------------------
//  Falling
// ----------------------------------------------------------------------------

void oCAniCtrl_Human::UpdateFall()
{
    if (!vob || !IsFlying())
        return;
    if (IsAlone(GetAni(ANI_S_FALLDN))) {
        if (npc)
            npc->SetTorchAni(0);
        if (waterLevel == 2) {
            if (headY < waterY) {
                SetPhysicsEnabled(0);
                StartAni("T_FALLDN_2_DIVE");
                SetWalkMode(WALKMODE_DIVE);
            }
        } else if (aboveFloor < kLandingHeight) {
            if (waterLevel == 1) {
                SetWalkMode(WALKMODE_WATER);
                StartAniIfGrounded(GetAni(CUR_WALK + STEM_S));
            } else {
                SetWalkMode(WALKMODE_RUN);
                if (zCModelAniInst* land = FindAni("T_FALLDN_2_STAND")) {
                    land->nextAni = GetAni(CUR_WALK + STEM_S);
                    StartAniIfGrounded(land);
                }
            }
        } else if (fallDistance >= kFallAfter && world) {
            const zVEC3 pos = vob->GetWorldPosition();
            if (Ray(zVEC3(pos.x, feetY, pos.z), zVEC3(0.0f, -kGroundNear, 0.0f), 2))
                return;                                         // the ground is near: land from the fall down
            const char* name = vob->GetWorldAtVector() * velocity >= 0.0f ? "T_FALLDN_2_FALL" : "T_FALLDN_2_FALLB";
            if (zCModelAniInst* fall = FindAni(name)) {
                fall->protoAni->SetFlags("MF");
                Start(fall);
            }
        }
        return;
    }
    const bool back = IsAlone(GetAni(ANI_S_FALLB));
    if (!back && !IsAlone(GetAni(ANI_S_FALL)))
        return;
    if (waterLevel != 2 || headY >= waterY) {
        if (aboveFloor >= kLandingHeight)
            return;
        if (npc)
            npc->ApplyFallDamage(fallDistance);
        vob->SetStaticCollision(true);
        vob->SetDynamicCollision(true);
        StartAni(back ? "T_FALLB_2_FALLENB" : "T_FALL_2_FALLEN");
    } else {
        SetPhysicsEnabled(0);
        StartAni(back ? "T_FALLB_2_DIVE" : "T_FALL_2_DIVE");
    }
}

// ----------------------------------------------------------------------------
//  The drop ahead
// ----------------------------------------------------------------------------

int oCAniCtrl_Human::ProbeGroundAt(const zVEC3& start, const zVEC3& dir, zVEC3& face)
{
    if (!vob || !world)
        return 0;
    const zVEC3 h(dir.x, 0.0f, dir.z);
    if (Ray(start, h, 64))
        return 0;                                               // the way is blocked
    const zVEC3 over = start + h;
    const zVEC3 down(0.0f, -(start.y - feetY + kProbeDepth), 0.0f);
    if (Ray(over, down, 64))
        return 0;                                               // ground within reach below the feet
    if (Ray(over + down, h * -2.0f, 64))
        face = world->rayReport.foundIntersection;
    return 1;
}
