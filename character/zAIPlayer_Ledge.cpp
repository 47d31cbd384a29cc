// ============================================================================
//  zAIPlayer_Ledge.cpp - ledges, collision reactions, splash and dust
// ============================================================================
#include "zAIPlayer.h"

#include "zModel.h"
#include "zParticleFX.h"
#include "zPolygon.h"
#include "zVob.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Finds a ledge in front of the character, hangs him on it, answers a collision reported by the
// wall probes, and spawns splash and dust effects. DetectLedge leaves its find in ledgePos and
// ledgeDir, which GrabLedge reads, so a grab is only meaningful after a detection that returned 1.
// ReactToCollision runs the two in that order for a character in flight. CreateEffects decides
// which effect is due and SpawnEffect builds it.
constexpr float kLedgeScanTop = 480.0f;
constexpr float kLedgeScanStep = 30.0f;
constexpr int   kLedgeScanMaxSteps = 100;
constexpr float kLedgeProbeLength = 150.0f;
constexpr float kHangReach = 60.0f;

float AngleToUp(const zVEC3& n)
{
    // Yields radians and expects a unit normal. The clamp matters because rounding can push n.y
    // just past 1, where acos returns NaN and every later comparison would be false.
    return std::acos(std::clamp(n.y, -1.0f, 1.0f));
}

} // namespace

// ----------------------------------------------------------------------------
//  Ledges
// ----------------------------------------------------------------------------

int zCAIPlayer::DetectLedge(int fromFeet)
{
    if (!Ready())
        return 0;
    const zTTraceRayReport& report = world->rayReport;
    // With no ceiling overhead FLT_MAX stands in, so the caps below decide the range. Otherwise
    // the scan starts no higher than the ceiling.
    const float c = Ray(centerPos, zVEC3(0.0f, 100000.0f, 0.0f), 2) ? report.foundIntersection.y : FLT_MAX;
    const float base = fromFeet ? feetY : headY;
    const float range = fromFeet ? std::min(c - feetY, headY - feetY + kLedgeScanTop) : std::min(c - headY, kLedgeScanTop);
    // Checked before the cast, as converting a NaN or infinite float to int is undefined. A
    // ceiling below the base gives a negative range and ends at the steps test.
    if (!std::isfinite(range))
        return 0;
    // From the head with no ceiling, 480 / 30 gives 16 steps, probing from 480 down to 30 above
    // the head.
    int steps = int(range / kLedgeScanStep);
    if (steps <= 0)
        return 0;
    steps = std::min(steps, kLedgeScanMaxSteps);

    const zVEC3 at = vob->GetWorldAtVector();
    const zVEC3 f = at * kLedgeProbeLength;
    bool free = false;
    zVEC3 freeStart(0.0f);
    float height = base + range;
    // Scans downwards for a forward ray that passes, followed lower down by one that hits: the
    // edge lies between the two. A hit with no free ray above it is just wall. freeStart keeps the
    // lowest free height so far.
    for (int i = 0; i < steps; i++, height -= kLedgeScanStep) {
        const zVEC3 start(centerPos.x, height, centerPos.z);
        if (!Ray(start, f, 0x90)) {
            free = true;
            freeStart = start;
            continue;
        }
        if (!free || !report.foundPoly)
            continue;
        const zVEC3 n = report.foundPoly->polyPlane.normal;
        if (AngleToUp(n) < ledgeGroundMax)
            continue;                                           // a floor: the free mark stays
        zVEC3 into(-n.x, 0.0f, -n.z);
        if (into.LengthSquared() > 0.0f)
            into.Normalize();
        // A wall turned too far from the heading also cancels the free mark, so a new gap must be
        // found before a lower hit can count.
        if (std::acos(std::clamp(into * at, -1.0f, 1.0f)) >= wallHeadingMax) {
            free = false;
            continue;
        }
        // Copied now because report refers to the world's single ray report, which the downward
        // ray overwrites.
        const zVEC3 wallHit = report.foundIntersection;
        ledgeDir = into;
        if (!Ray(freeStart + f, zVEC3(0.0f, -100000.0f, 0.0f), 0x90) || !report.foundPoly
            || AngleToUp(report.foundPoly->polyPlane.normal) >= ledgeGroundMax)
            return 0;
        // The edge combines two hits: x and z from the wall face, y from the floor on top.
        ledgePos = zVEC3(wallHit.x, report.foundIntersection.y, wallHit.z);
        return 1;
    }
    return 0;
}

void zCAIPlayer::GrabLedge(const zTEXT& aniName)
{
    if (!Ready())
        return;
    // Collision and physics go off before the body is shifted onto the edge. The hang animation is
    // started and advanced one frame before the hands are measured, and the shift then brings
    // their midpoint exactly onto ledgePos.
    SetCollisionEnabled(0);
    vob->EnablePhysics(false);
    model->StartAni(aniName, zCModel::zMDL_STARTANI_FORCE);
    model->ProcessAniFrame();
    vob->Translate(ledgePos - GetHandsMidpoint());
    vob->UpdateTrafoWorld();
    if (ledgeDir.LengthSquared() > 0.0f)
        vob->FaceDirection(ledgeDir);
    vob->UpdateTrafoWorld();
}

// ----------------------------------------------------------------------------
//  Collision reactions
// ----------------------------------------------------------------------------

int zCAIPlayer::ReactToCollision()
{
    // A nonzero collisionKind belongs to ResolvePendingCollision; the pending bit then stays set.
    // Past this test the bit is cleared, so one report gets one reaction.
    if (!Ready() || !HasBit(zAIPL_COLLISION_PENDING) || collisionKind != 0)
        return 0;
    SetBit(zAIPL_COLLISION_PENDING, false);
    moveState = prevMoveState;
    switch (moveState) {
    case zMV_STATE_AIR: {
        if (!IsFlying())
            return 0;
        if (DetectLedge(1)) {
            const zVEC3 hands = GetHandsMidpoint();
            // Hands 40 aside and 40 below the edge are about 57 away and catch it; at 45 and 45
            // the distance is about 64 and they miss.
            if ((hands - ledgePos).Length() < kHangReach && std::fabs(hands.y - ledgePos.y) < kHangReach) {
                TraceText("ledge: hang");
                GrabLedge("S_HANG");
                return 1;
            }
        }
        if (std::fabs(aboveFloor) < stepHeight && !vob->physicsEnabled)
            CheckSlope();
        if (HasConfig(zAIPL_STUMBLE_REACTION) && !(waterLevel == 2 && feetY < waterY))
            StartAni("T_OOPS");
        return 0;
    }
    case zMV_STATE_SWIM:
    case zMV_STATE_DIVE:
        return 0;
    default:
        // Evaluation order counts: CheckSlope runs only when he is not already sliding and physics
        // is off. Any of the three conditions requests a stop in place of the stumble.
        if (IsSliding() || (!vob->physicsEnabled && CheckSlope()) || !HasConfig(zAIPL_STUMBLE_REACTION)) {
            stopRequest = 1;
            return 0;
        }
        StartAni("T_OOPS");
        return 1;
    }
}

// ----------------------------------------------------------------------------
//  Splash and dust
// ----------------------------------------------------------------------------

void zCAIPlayer::CreateEffects()
{
    // Leaving here keeps a pending dust bit for a later call.
    if (!Ready() || zCParticleFX::GetNumPrototypes() <= 0)
        return;
    // The surface must cut the body, above the feet and below the head; a fully submerged
    // character makes no splash.
    if (vob->physicsEnabled && waterLevel > 0 && feetY < waterY && waterY < headY)
        SpawnEffect("PFX_WATERSPLASH", false);
    if (HasBit(zAIPL_DUST_PENDING)) {
        SetBit(zAIPL_DUST_PENDING, false);
        SpawnEffect("PFX_DUST", true);
    }
}

void zCAIPlayer::SpawnEffect(const char* emitterName, bool dust)
{
    // Tested before anything is allocated, so an unknown name leaves nothing to free.
    if (!zCParticleFX::FindEmitterProto(emitterName))
        return;                                                 // the effect scripts have none of that name
    zCVob* fxVob = new zCVob;
    zCParticleFX* fx = new zCParticleFX;
    fxVob->BeginMovement();
    fxVob->SetStaticCollision(false);
    fxVob->SetDynamicCollision(false);
    fxVob->SetWorldPosition(zVEC3(centerPos.x, floorY, centerPos.z));
    fxVob->UpdateTrafoWorld();
    fxVob->SetVisual(fx);
    // The dust is sized to the body: it gets an emitter of its own.
    fx->AssignEmitterByName(emitterName, dust ? 1 : 0);
    // Only an emitter this effect owns may be resized, since a shared one would pass the change on
    // to its other users.
    if (dust && fx->ownsEmitter) {
        zCPFXEmitter& em = *fx->GetEmitter();
        em.shapeExtent.x = 0.2f * (vob->bbox3DWS.maxs.x - vob->bbox3DWS.mins.x);
        em.shapeExtent.z = 0.2f * (vob->bbox3DWS.maxs.z - vob->bbox3DWS.mins.z);
        // A box 100 by 100 wide gives extents of 20 by 20 and a rate of 16; one of 50 by 50 works
        // out at 4 and is raised to 8.
        em.emitRate = std::clamp(em.shapeExtent.x * em.shapeExtent.z * 0.04f, 8.0f, 64.0f);
    }
    fx->EmitFrameParticles();
    fxVob->EndMovement();
    world->InsertVob(fxVob);                                    // the world owns it now, the vob its effect
}
