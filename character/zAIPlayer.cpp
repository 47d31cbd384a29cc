// ============================================================================
//  zAIPlayer.cpp - the movement AI: class, binding, model helpers, banking
// ============================================================================
#include "zAIPlayer.h"

#include "oAniCtrl_Human.h"

#include "zConstants.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zRandom.h"
#include "zVob.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>

// Holds the part of the movement AI that changes rarely within a frame: tying it to a vob, scaling
// its measures to the model, and small helpers on body height, hands, feet, animations and tilt.
// SetVob binds first and calls InitFromModel, since most helpers need the vob or the model and
// otherwise do nothing or return a neutral value. PlaceFeetAt, StartAniIfGrounded and
// StopIfRequested act on places and requests that the floor steps leave in the object's fields, so
// they belong after those steps.
zCLASS_DEFINITION(zCAIPlayer)

namespace {

const zTClassEntry kCharacterClasses[] = {
    zCLASS_ENTRY(zCAIPlayer, zCAIBase, 0),
    zCLASS_ENTRY(oCAniCtrl_Human, zCAIPlayer, 0),
};

// Multiplying by this turns degrees into radians, dividing turns radians into degrees.
constexpr float kDeg = 3.14159265358979f / 180.0f;
// Ten degrees short of vertical: PitchOf measures with an arcsine, which folds back beyond 90
// degrees.
constexpr float kMaxPitchDeg = 80.0f;

// The frame counter's start: drawn in every case, kept or 0.
int DrawFrameCounter(bool keep)
{
    const int drawn = zRand();
    return keep ? drawn : 0;
}

} // namespace

std::span<const zTClassEntry> zGetCharacterClassList() { return kCharacterClasses; }

void (*zCAIPlayer::traceHook)(const zCAIPlayer&, const zTEXT&) = nullptr;

zCAIPlayer::zCAIPlayer() : zCAIPlayer(zAIPL_START_BANKING | zAIPL_START_RANDOM_FRAME)
{
}

// With banking, bankFactor starts at 0 and heads for 1 at 0.003 per millisecond. With frames of 40
// ms each step is 0.12, so the ninth frame reaches the full 10 degrees.
zCAIPlayer::zCAIPlayer(int startFlags)
    : stateBits((startFlags & zAIPL_START_COLLISION) ? zAIPL_COLLISION_ALLOWED : 0),
      frameCounter(DrawFrameCounter(startFlags & zAIPL_START_RANDOM_FRAME)),
      bankTarget((startFlags & zAIPL_START_BANKING) ? 1.0f : 0.0f),
      bankRate((startFlags & zAIPL_START_BANKING) ? 0.003f : 0.0f),
      bankMaxDegrees((startFlags & zAIPL_START_BANKING) ? 10.0f : 0.0f),
      bankEnabled((startFlags & zAIPL_START_BANKING) ? 1 : 0)
{
}

void zCAIPlayer::TraceText(const zTEXT& text) const
{
    if (traceHook)
        traceHook(*this, text);
}

// Reads world without a test, so callers check it first. The hit is left in world->rayReport,
// which the next ray test overwrites.
int zCAIPlayer::Ray(const zVEC3& start, const zVEC3& ray, int flags, bool nearest)
{
    ++numRays;
    return nearest ? world->RayTestNearest(start, ray, vob, flags) : world->RayTestAny(start, ray, vob, flags);
}

// ----------------------------------------------------------------------------
//  Binding
// ----------------------------------------------------------------------------

void zCAIPlayer::SetVob(zCVob* newVob)
{
    // Unbinding with null leaves model and world as they were, so other methods have to test vob
    // before using them.
    vob = newVob;
    if (!vob)
        return;
    // The vob's own flag replaces whatever the constructor's start flags allowed.
    SetBit(zAIPL_COLLISION_ALLOWED, vob->cdStatic);
    // This stays null for a vob outside a world. BeginFrame then binds again each frame until a
    // world is there.
    world = vob->homeWorld;
    vob->rigidBody->mass = 80.0f;
    // Must stay the inverse of the mass: 1 / 80 = 0.0125.
    vob->rigidBody->invMass = 0.0125f;
    InitFromModel(vob);
    floorSlopeMax = 40.0f * kDeg;
    bounceSlope = 60.0f * kDeg;
    // Binding again overwrites switches made through SetCollisionReaction, so a caller has to
    // repeat them after SetVob.
    configBits = zAIPL_DETECT_CHASMS | zAIPL_WALL_RESPONSE | zAIPL_SNAP_TO_FLOOR;
    wallHeadingMax = 45.0f * kDeg;
    wallHorizMax = 45.0f * kDeg;
    ledgeGroundMax = 45.0f * kDeg;
}

// The movement measures grow and shrink with the model's box, so a scaled
// model takes them anew.
void zCAIPlayer::InitFromModel(zCVob* modelVob)
{
    if (!modelVob)
        return;
    // The cast is valid for a visual of the model kind alone. Other visuals leave model null,
    // which makes Ready() fail and the frame's steps return early.
    model = modelVob->visual && modelVob->visual->visualKind == zVISUAL_KIND_MODEL ? static_cast<zCModel*>(modelVob->visual)
                                                                                   : nullptr;
    headNode = model ? model->FindNode(zMDL_NODE_NAME_HEAD) : nullptr;

    float s = 1.0f;
    if (model) {
        const zAABB3D& box = model->bbox3D;
        const float w = box.maxs.x - box.mins.x, h = box.maxs.y - box.mins.y, d = box.maxs.z - box.mins.z;
        // A box 100 wide, 100 deep and 120 high gives (200 * 0.8 + 120) / 280 = 1, hence a step
        // height of 70. Doubling the box on each axis doubles the measures. Without a model the
        // scale stays 1.
        s = ((w + d) * 0.8f + h) / 280.0f;
    }
    spaceProbeDist = 50.0f * s;
    chasmProbeDist = 50.0f * s;
    stepHeight = 70.0f * s;
    jumpUpHeadroom = 50.0f * s;
    wadeDepth = 50.0f * s;
    swimDepth = 151.0f * s;
    ledgeReach = 100.0f * s;
    jumpUpForce = 60000.0f * s;
    ledgeMidHeight = 105.0f * s;
    ledgeHighHeight = 200.0f * s;
}

void zCAIPlayer::SetCollisionEnabled(int on)
{
    // The request is granted only if collision was allowed at binding, and the vob receives the
    // granted state, not the requested one.
    SetBit(zAIPL_COLLISION_ON, on && HasBit(zAIPL_COLLISION_ALLOWED));
    if (vob)
        vob->SetStaticCollision(HasBit(zAIPL_COLLISION_ON));
}

void zCAIPlayer::SetPhysicsEnabled(int on)
{
    if (vob)
        vob->EnablePhysics(on != 0);
}

void zCAIPlayer::StartPhysicsWithVelocity()
{
    if (!vob)
        return;
    vob->EnablePhysics(true);
    vob->rigidBody->SetVelocity(velocity);
}

void zCAIPlayer::SetCollisionReaction(int configBit, int on)
{
    configBits = on ? (configBits | configBit) : (configBits & ~configBit);
}

// ----------------------------------------------------------------------------
//  Collision slots
// ----------------------------------------------------------------------------

int zCAIPlayer::HasPendingCollision()
{
    // A block found earlier in the frame answers without new ray tests. BeginFrame clears the bit.
    if (HasBit(zAIPL_BLOCK_REPORTED))
        return 1;
    return CheckCeilingFloorHit();
}

// Every report counts, of the level and of vobs alike.
void zCAIPlayer::OnCollision(const zTCollisionReport&, int& restart)
{
    SetBit(zAIPL_COLLISION_PENDING, true);
    restart = 0;
}

// ----------------------------------------------------------------------------
//  The model
// ----------------------------------------------------------------------------

int zCAIPlayer::IsFlying() const
{
    return model && model->isFlying;
}

float zCAIPlayer::GetModelHeight() const
{
    return model ? model->bbox3D.maxs.y - model->bbox3D.mins.y : 0.0f;
}

float zCAIPlayer::GetModelFeetY() const
{
    if (!vob)
        return 0.0f;
    // The root's local height is the distance from the feet to the vob's origin: origin at 190 and
    // root at 90 put the feet at 100.
    return vob->GetWorldPosition().y - (model ? model->rootPosLocal.y : 0.0f);
}

void zCAIPlayer::PlaceFeetAt(float y)
{
    // Works from the measured centerPos and feetY, not from the vob's present place. With the
    // centre at 190 and feet at 100, asking for 120 gives 190 - (100 - 120) = 210. Sideways
    // movement made since the measurement is undone.
    if (vob)
        vob->SetWorldPosition(centerPos - zVEC3(0.0f, feetY - y, 0.0f));
}

namespace {

zVEC3 NodeMidpoint(const zCAIPlayer& ai, const zTEXT& a, const zTEXT& b)
{
    // Without a model, a vob or one of the two nodes, the character's centre stands in for the
    // midpoint.
    if (!ai.model || !ai.vob)
        return ai.centerPos;
    const zCModelNodeState* na = ai.model->FindNode(a);
    const zCModelNodeState* nb = ai.model->FindNode(b);
    if (!na || !nb)
        return ai.centerPos;
    // Applied right to left: from the node into model space, then into the world.
    const zVEC3 pa = (ai.vob->trafoOSToWS * ai.model->CalcNodeToModelTrafo(na)).GetTranslation();
    const zVEC3 pb = (ai.vob->trafoOSToWS * ai.model->CalcNodeToModelTrafo(nb)).GetTranslation();
    return (pa + pb) * 0.5f;
}

} // namespace

zVEC3 zCAIPlayer::GetHandsMidpoint() const
{
    return NodeMidpoint(*this, zMDL_NODE_NAME_R_HAND, zMDL_NODE_NAME_L_HAND);
}

zVEC3 zCAIPlayer::GetFeetMidpoint() const
{
    return NodeMidpoint(*this, zMDL_NODE_NAME_R_FOOT, zMDL_NODE_NAME_L_FOOT);
}

void zCAIPlayer::StartAni(const zTEXT& name, int startMode)
{
    if (model)
        model->StartAni(name, startMode);
}

void zCAIPlayer::StartAniByName(const zTEXT& name)
{
    if (model)
        StartAniIfGrounded(model->GetAniInst(name));
}

void zCAIPlayer::StartAniIfGrounded(zCModelAniInst* ani)
{
    // CheckSlope is more than a question: it can start a slide or a bounce, and then the requested
    // animation must not replace that one. IsOnGround relies on aboveFloor from
    // DetectFloorAndWater.
    if (!Ready() || CheckSlope() || !IsOnGround())
        return;
    model->StartAniInst(ani, zCModel::zMDL_STARTANI_DEFAULT);
    // Physics goes off before the feet are set on the floor, so the body is no longer simulated at
    // its new place.
    vob->EnablePhysics(false);
    vob->SetWorldPosition(snapPos);
    vob->UpdateTrafoWorld();
    if (waterLevel == 0)
        SetBit(zAIPL_DUST_PENDING, true);
}

int zCAIPlayer::StopIfRequested(zCModelAniInst* standAni)
{
    // The request comes from a low ceiling, a high step or a chasm. Clearing it here makes it work
    // once per request, even when there is no model to animate.
    if (!stopRequest)
        return 0;
    if (model)
        model->StartAniInst(standAni, zCModel::zMDL_STARTANI_DEFAULT);
    stopRequest = 0;
    return 1;
}

// ----------------------------------------------------------------------------
//  Banking and pitch
// ----------------------------------------------------------------------------

void zCAIPlayer::ResetBank()
{
    if (!vob || !vob->homeWorld)
        return;
    // Clearing the target too keeps UpdateBank from tilting the body again on the next frame.
    bankFactor = bankTarget = 0.0f;
    vob->MakeUpright();
}

void zCAIPlayer::UpdateBank()
{
    if (!vob)
        return;
    if (bankFactor != bankTarget) {
        const float step = bankRate * zframeClock.frameTimeFloat;
        // The clamp to the target prevents overshooting, which would make the factor swing around
        // it.
        if (bankFactor < bankTarget)
            bankFactor = std::min(bankFactor + step, bankTarget);
        else
            bankFactor = std::max(bankFactor - step, bankTarget);
    }
    // Rounding can push a unit vector's component slightly past 1, where acos would return NaN.
    const float rightY = std::clamp(vob->GetWorldRightVector().y, -1.0f, 1.0f);
    // A level right vector has y = 0 and gives 90 - 90 = 0. With y = 0.5 the arccosine is 60
    // degrees, so the roll is 30.
    const float roll = 90.0f - std::acos(rightY) / kDeg;
    // Turns by the difference alone: a wanted bank of 5 degrees with a present roll of 2 turns by
    // 3.
    vob->TurnLocalZ(bankMaxDegrees * bankFactor - roll);
    if (bankFactor == 0.0f && moveState != zMV_STATE_DIVE && std::fabs(vob->GetWorldRightVector().y) > 0.0001f)
        vob->MakeUpright();
}

namespace {

float PitchOf(const zCVob* vob)
{
    const zVEC3 at = vob->GetWorldAtVector();
    return std::asin(std::clamp(at.y, -1.0f, 1.0f)) / kDeg;
}

} // namespace

void zCAIPlayer::PitchClamped(float degrees)
{
    // NaN would pass through the clamps below and end up in the vob's transform.
    if (!vob || !std::isfinite(degrees))
        return;
    // Which way a turn about the own x axis tilts the at-vector follows from
    // the transform's convention: one small probe turn finds it.
    const float before = PitchOf(vob);
    // The probe turns a copy, so the vob itself stays put.
    zMAT4 probe = vob->trafoOSToWS;
    probe.PostRotateX(1.0f);
    const float sign = std::asin(std::clamp(probe.GetZAxis().y, -1.0f, 1.0f)) / kDeg >= before ? 1.0f : -1.0f;
    // At a pitch of 70 and a sign of 1, a request for 30 wants 100, is held at 80 and turns by 10.
    // A pitch already past the limit is brought back to it, even by a request of 0.
    const float wanted = std::clamp(before + sign * std::clamp(degrees, -180.0f, 180.0f), -kMaxPitchDeg, kMaxPitchDeg);
    vob->TurnLocalX((wanted - before) * sign);
}
