// ============================================================================
//  zAIPlayer_Floor.cpp - floor, ceiling and water, falls, steps, slopes,
//  chasms, and the frame's first and last steps
// ============================================================================
#include "zAIPlayer.h"

#include "zError.h"
#include "zMaterial.h"
#include "zModel.h"
#include "zPolygon.h"
#include "zVob.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// A floor farther down than this length counts as no floor.
const zVEC3 kDownRay(0.0f, -100000.0f, 0.0f);
const zVEC3 kUpRay(0.0f, 100000.0f, 0.0f);
constexpr float kPi = 3.14159265358979f;

bool IsWater(const zCPolygon* poly)
{
    // A missing polygon or one without a material counts as dry.
    return poly && poly->material && poly->material->matGroup == zMAT_GROUP_WATER;
}

bool IsFinite(const zVEC3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// ----------------------------------------------------------------------------
//  BeginFrame
// ----------------------------------------------------------------------------

void zCAIPlayer::BeginFrame(zCVob* frameVob)
{
    if (!frameVob || !frameVob->visual || frameVob->visual->visualKind != zVISUAL_KIND_MODEL)
        return;
    // A vob bound before it had a world is bound again here, which picks up the world once it has
    // one.
    if (frameVob != vob || !world)
        SetVob(frameVob);
    frameInvalid = 0;
    centerPos = vob->GetWorldPosition();
    // The place is tested before anything is derived from it, since one NaN would spread into the
    // heights and ray tests. A missing world skips the frame without a warning.
    if (!IsFinite(centerPos) || !world) {
        if (world)
            zLOG::Warn("D: zAIPlayer(zCAIPlayer::BeginFrame): the character's place is not a point, frame skipped, vobName"
                       + vob->GetName());
        frameInvalid = 1;
        return;
    }
    velocity = vob->GetCurrentVelocity();
    // A bad velocity does not cost the frame: the character is treated as standing still.
    if (!IsFinite(velocity))
        velocity = zVEC3(0.0f);
    speedSq = velocity.LengthSquared();

    // moveState and waterLevel still hold last frame's values here, because they are reset further
    // down. A diver's head height comes from the head node instead of the top of the whole box.
    if (moveState == zMV_STATE_DIVE && headNode)
        headY = model->GetNodeBBox3D(headNode).maxs.y;
    else
        headY = vob->bbox3DWS.maxs.y;
    if (IsFlying() || waterLevel == 2)
        feetY = vob->bbox3DWS.mins.y;
    else
        feetY = GetModelFeetY();

    // Must precede the resets: the previous values tell DetectFloorAndWater about divers and
    // swimmers, and UpdateAirState whether a fall goes on.
    prevWaterLevel = waterLevel;
    prevMoveState = moveState;
    waterLevel = 0;
    // Ground is the starting assumption. UpdateAirState may raise it to air, and EndFrame brings
    // the previous state back in deep water.
    moveState = zMV_STATE_GROUND;
    SetBit(zAIPL_BLOCK_REPORTED, false);
    collisionKind = 0;
    if (bankEnabled)
        UpdateBank();
}

// ----------------------------------------------------------------------------
//  Floor, water, ceiling
// ----------------------------------------------------------------------------

void zCAIPlayer::DetectFloorAndWater()
{
    if (!Ready())
        return;
    // A reference to the world's one report, not a copy: each further ray replaces its contents,
    // so needed values are taken out before the next Ray call.
    const zTTraceRayReport& report = world->rayReport;
    // Probes from where the movement began. CheckFallOrStep probes again from the place reached.
    const zVEC3 start = vob->GetMovementStartPosition();
    auto levelFromDepth = [&]() {
        // At scale 1 the limits are 50 and 151: a depth of 40 gives 0, 60 gives 1 and 160 gives 2.
        waterLevel = waterDepth >= swimDepth ? 2 : waterDepth >= wadeDepth ? 1 : 0;
    };

    bool ceilingDone = false;
    if (!Ray(start, kDownRay, 0x50)) {
        // Without a floor the height falls back to the remembered one, the null polygon keeps
        // CheckSlope from acting, and the ceiling search is skipped as if the sky were open.
        floorY = prevFloorY;
        ceilingY = FLT_MAX;
        floorPoly = nullptr;
        ceilingDone = true;
    } else {
        prevFloorY = floorY;
        // The floor is raised by half a unit and the ceiling below lowered by as much, so snapped
        // feet rest just above the surface: a hit at 100 gives 100.5.
        floorY = report.foundIntersection.y + 0.5f;
        floorPoly = report.foundPoly;
        if (IsWater(floorPoly)) {
            waterY = report.foundIntersection.y;
            zCPolygon* surface = floorPoly;
            // The first hit was the water's surface, so a second ray looks for the bottom. Surface
            // 300 and bottom 140 give a depth of 160, which is level 2 at scale 1, and the floor
            // becomes 140.
            if (Ray(start, kDownRay, 0x20)) {
                waterDepth = waterY - report.foundIntersection.y;
                levelFromDepth();
                floorY = report.foundIntersection.y;
                floorPoly = report.foundPoly;
            } else {
                // No bottom below the surface: the surface stays the floor.
                floorY = waterY;
                floorPoly = surface;
            }
        }
        floorIsVob = report.foundVob != nullptr;
    }

    if (!ceilingDone) {
        if (!Ray(start, kUpRay, 0x50)) {
            ceilingY = FLT_MAX;
            ceilingPoly = nullptr;
        } else {
            ceilingY = report.foundIntersection.y - 0.5f;
            ceilingPoly = report.foundPoly;
            const bool ceilingIsVob = report.foundVob != nullptr;
            const zVEC3 ceilingNormal = ceilingPoly ? ceilingPoly->polyPlane.normal : report.foundPolyNormal;
            // Water overhead means the character is below the surface. The depth then runs from
            // the surface down to the floor, and another ray looks for the real ceiling above the
            // water.
            if (IsWater(ceilingPoly)) {
                waterY = ceilingY;
                waterDepth = waterY - floorY;
                levelFromDepth();
                ceilingY = Ray(start, kUpRay, 0x20) ? report.foundIntersection.y : FLT_MAX;
            } else if (ceilingPoly && ceilingPoly->material && prevWaterLevel == 2 && prevMoveState == zMV_STATE_DIVE) {
                waterLevel = 2;                                 // a diver under rock
                // Rock hides the surface from the ray, so it is put far overhead. That keeps the
                // depth large and headY below waterY, as for a diver in open water.
                waterY = ceilingY + 1000000.0f;
                waterDepth = waterY - floorY;
            }
            // The gap is too low to stand in. A level ceiling has a normal with y = -1 and an
            // angle of 0, which asks for a stop. One tilted by 45 degrees exceeds the limit of 40
            // and sets collisionKind 1, unless it belongs to a vob.
            if (prevMoveState != zMV_STATE_DIVE && ceilingY - floorY < GetModelHeight() && !vob->physicsEnabled) {
                const float angle = std::acos(std::clamp(-ceilingNormal.y, -1.0f, 1.0f));
                SetBit(zAIPL_BLOCK_REPORTED, true);
                if (angle >= 40.0f * kPi / 180.0f && !ceilingIsVob)
                    collisionKind = 1;
                else
                    stopRequest = 1;
            }
        }
    }

    if (waterLevel == 2 && prevMoveState == zMV_STATE_SWIM) {
        // A swimmer hangs at the surface, far above the bottom. The 0 makes CheckFallOrStep take
        // its last branch, which places the model's feet height at the waterline instead of
        // starting a fall.
        aboveFloor = 0.0f;
        snapPos = centerPos - zVEC3(0.0f, GetModelFeetY() - waterY, 0.0f);
    } else {
        // Feet at 130 over a floor at 100.5 are 29.5 above it, so snapPos lies 29.5 below the
        // centre. Feet sunk into the floor give a negative value and a snap upwards.
        aboveFloor = feetY - floorY;
        snapPos = centerPos - zVEC3(0.0f, aboveFloor, 0.0f);
    }
    if (!HasConfig(zAIPL_SNAP_TO_FLOOR))
        snapPos = centerPos;

    if (vob->physicsEnabled) {
        if (waterLevel == 2 && headY < waterY) {
            vob->rigidBody->gravityScale = 0.7f;
            // Applied once per frame, so a submerged body's speed shrinks from 10 to 8 to 6.4.
            vob->rigidBody->SetVelocity(vob->rigidBody->velocity * 0.8f);
        } else {
            vob->rigidBody->gravityScale = 1.0f;
        }
    }
}

// ----------------------------------------------------------------------------
//  Falls and steps
// ----------------------------------------------------------------------------

int zCAIPlayer::IsOnGround() const
{
    // Feet below the floor give a negative value and count as grounded too.
    return aboveFloor <= stepHeight;
}

int zCAIPlayer::IsSliding() const
{
    return vob && vob->physicsEnabled && vob->rigidBody->mode == zPHY_RBMODE_SLIDE;
}

void zCAIPlayer::CheckFallOrStep()
{
    if (!Ready() || IsFlying())
        return;
    // aboveFloor remains the answer in deep water, or when the ray from the present centre finds
    // nothing.
    float drop = aboveFloor;
    if (waterLevel <= 1 && Ray(centerPos, kDownRay, 0x70))
        drop = feetY - world->rayReport.foundIntersection.y;

    // With a step height of 70, a drop of 90 starts a fall, -90 is a step too high, and 30 is
    // simply snapped to the floor.
    if (drop > stepHeight) {
        // Water carries the body while the feet are under the surface.
        if (waterLevel == 2 && feetY <= waterY)
            return;
        TraceText("fall: " + zTEXT(drop));
        vob->EnablePhysics(true);
        StartAni("S_FALLDN");
        vob->rigidBody->SetVelocity(velocity * 0.8f);
        vob->rigidBody->SetMode(zPHY_RBMODE_FLY);
    } else if (drop < -stepHeight) {
        TraceText("step too high");
        // The whole move is taken back. The block and the stop request are then raised for the
        // rest of the frame, and clearing collisionKind drops a sloped ceiling found earlier.
        vob->RollbackMovement();
        vob->UpdateTrafoWorld();
        collisionKind = 0;
        stopRequest = 1;
        SetBit(zAIPL_BLOCK_REPORTED, true);
    } else {
        // Feet back within reach of the floor end a fall. A slide keeps its physics, because
        // CheckSlope decides when it ends.
        if (vob->physicsEnabled && !IsSliding())
            vob->EnablePhysics(false);
        CheckSlope();
        vob->SetWorldPosition(snapPos);
        vob->UpdateTrafoWorld();
    }
}

// ----------------------------------------------------------------------------
//  Slopes
// ----------------------------------------------------------------------------

int zCAIPlayer::CheckSlope()
{
    if (!Ready() || moveState == zMV_STATE_SWIM || moveState == zMV_STATE_DIVE)
        return 0;
    zCVobRigidBody& body = *vob->rigidBody;
    // Wading or deeper water ends a slide or a fall. Setting the mode back to flying matters
    // because IsSliding reads it.
    if (waterLevel > 0) {
        if (IsSliding())
            TraceText("Slide down: end in water");
        vob->EnablePhysics(false);
        body.SetMode(zPHY_RBMODE_FLY);
        return 0;
    }
    if (floorIsVob || !floorPoly)
        return 0;
    const zVEC3 n = floorPoly->polyPlane.normal;
    const float angle = std::acos(std::clamp(n.y, -1.0f, 1.0f));
    // Written as a negation so that a NaN angle is turned away as well as a normal pointing
    // straight down.
    if (!(angle < kPi))
        return 0;

    if (angle > floorSlopeMax) {
        const bool sliding = IsSliding();
        // The product with the normal is negative when moving into the slope. For n = (0.7, 0.7,
        // 0), a velocity of (-100, 0, 0) gives -70 and is blocked below, while (100, 0, 0) gives
        // 70 and slides. Standing still gives 0 and slides too.
        if (IsFlying() || sliding || velocity * n >= 0.0f) {
            // A normal with y = 0.5 lies at 60 degrees and bounces off; one with y = 0.707 lies at
            // 45 and slides.
            if (angle >= bounceSlope) {
                TraceText("Slope: bounce");
                if (sliding)
                    StartAni("S_FALLDN");
                vob->EnablePhysics(true);
                body.AddForce(n * 30000.0f);
                body.SetMode(zPHY_RBMODE_FLY);
                return 1;
            }
            // Still on the same plane: starting over would reset the velocity and the animation
            // every frame. A different normal starts a new slide.
            if (sliding && std::fabs(n.x - slideNormal.x) < 0.001f && std::fabs(n.y - slideNormal.y) < 0.001f
                && std::fabs(n.z - slideNormal.z) < 0.001f)
                return 0;
            TraceText("Slide down: start");
            vob->EnablePhysics(true);
            body.SetVelocity(velocity);
            body.StartSliding(n);
            slideNormal = n;
            // A positive product means the character faces the way it slides; otherwise the other
            // animation plays.
            StartAni(vob->GetWorldAtVector() * body.slideDir > 0.0f ? "S_SLIDE" : "S_SLIDEB");
            return 1;
        }
        // Climbing a steep floor is reported as a block, yet the result is 0 because no slide or
        // bounce began.
        SetBit(zAIPL_BLOCK_REPORTED, true);
        collisionKind = 2;
        return 0;
    }
    if (IsSliding()) {
        TraceText("Slide down: end");
        vob->EnablePhysics(false);
        body.SetMode(zPHY_RBMODE_FLY);
        StartStandAni();
    }
    return 0;
}

int zCAIPlayer::CheckCeilingFloorHit()
{
    // Tests its pointers itself instead of calling Ready(), and reads the place anew because the
    // vob may have moved since BeginFrame.
    if (!vob || !world || !model || moveState == zMV_STATE_DIVE)
        return 0;
    centerPos = vob->GetWorldPosition();
    if (!IsFinite(centerPos))
        return 0;
    // Having no floor beneath counts as a hit, so the move is not accepted over a void.
    if (!Ray(centerPos, kDownRay, 0x60))
        return 1;
    floorY = world->rayReport.foundIntersection.y;
    if (!Ray(centerPos, kUpRay, 0x60))
        return 0;
    ceilingY = world->rayReport.foundIntersection.y;
    // With the centre at 190, the root at 90 and a height of 180, the top is at 280, so a ceiling
    // at 270 is a hit.
    const float top = centerPos.y + GetModelHeight() - model->rootPosLocal.y;
    return top > ceilingY || GetModelHeight() > ceilingY - floorY;
}

// ----------------------------------------------------------------------------
//  The air and chasms
// ----------------------------------------------------------------------------

int zCAIPlayer::UpdateAirState()
{
    if (!Ready())
        return 0;
    // Belongs after CheckFallOrStep, so a fall that began this frame already counts as air.
    if (vob->physicsEnabled || IsFlying())
        moveState = zMV_STATE_AIR;
    const int chasm = CheckChasm();
    if (chasm)
        stopRequest = 1;
    // The start height follows the character until a frame has ended in the air, then stays fixed.
    // A fall from 500 down to 350 gives a distance of 150, which remains readable after landing.
    if (prevMoveState != zMV_STATE_AIR)
        fallStartY = centerPos.y;
    if (moveState == zMV_STATE_AIR)
        fallDistance = fallStartY - centerPos.y;
    return chasm;
}

int zCAIPlayer::CheckChasm()
{
    // 1600 is the square of 40: anything slower is not checked, nor is a character in water or one
    // that was not on the ground last frame.
    if (!Ready() || waterLevel != 0 || prevMoveState != 0 || speedSq < 1600.0f || !HasConfig(zAIPL_DETECT_CHASMS))
        return 0;
    zVEC3 d(velocity.x, 0.0f, velocity.z);
    d.NormalizeFast();
    d *= chasmProbeDist;
    const zVEC3 a = d * 0.7f;
    // Something solid ahead is no chasm. At scale 1 the probe reaches 50 * 0.7 = 35 units.
    if (Ray(centerPos, a, 0x40, false))
        return 0;
    // The ray runs from centre height to one step below the feet: centre 190, feet 100 and step 70
    // give a length of 160, ending at 30. Ground within that reach can be walked onto.
    if (Ray(centerPos + a, zVEC3(0.0f, -(centerPos.y - feetY + stepHeight), 0.0f), 0x40, false))
        return 0;
    TraceText("chasm detected");
    const zVEC3 moved = vob->GetWorldPosition() - vob->GetMovementStartPosition();
    // Takes back the sideways part of the move alone; the height gained or lost stays.
    vob->Translate(-moved.x, 0.0f, -moved.z);
    vob->UpdateTrafoWorld();
    return 1;
}

// ----------------------------------------------------------------------------
//  EndFrame
// ----------------------------------------------------------------------------

void zCAIPlayer::EndFrame()
{
    if (!Ready())
        return;
    // Unanswered stop requests expire here, so they cannot halt a movement in the next frame.
    stopRequest = 0;
    // BeginFrame reset the state to ground. If nothing has set another one in deep water, swimming
    // or diving carries on.
    if (waterLevel == 2 && moveState == zMV_STATE_GROUND)
        moveState = prevMoveState;
    ProbeWalls();
    CreateEffects();
}
