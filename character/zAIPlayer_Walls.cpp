// ============================================================================
//  zAIPlayer_Walls.cpp - wall probes, the wall response, the turn impulse
//  and the room checks
// ============================================================================
#include "zAIPlayer.h"

#include "zCamera.h"
#include "zFrameClock.h"
#include "zModel.h"
#include "zPolygon.h"
#include "zVob.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps the character out of walls and tells whether there is room to move. ProbeWalls casts four
// rays around the body, pushes it out of what they hit and hands the combined normal to
// RespondToWall, which either slides and turns the body or leaves it to be stopped. The turn is
// spread over several calls through the turnImpulse fields, which ApplyTurnImpulse uses up.
// HasRoomInDirection is a separate query, but it reads the probeReach that ProbeWalls last stored.
constexpr float kPi = 3.14159265358979f;
constexpr float kFarProbeDistance = 900.0f;

// The four probes: forward, backward, right, left.
enum { PROBE_FRONT, PROBE_BACK, PROBE_RIGHT, PROBE_LEFT, NUM_PROBES };

// Result of one probe. vob stays null when the ray met no object, and push is the vector that
// moves the body back until the probe just touches the hit point.
struct zTProbe {
    int             hit = 0;
    zCVob*          vob = nullptr;
    zCPolygon*      poly = nullptr;
    zVEC3           point = zVEC3(0.0f);
    zVEC3           push = zVEC3(0.0f);
};

// The push of a pair: the mean of two hits, one hit's own, or nothing.
zVEC3 PairPush(const zTProbe& a, const zTProbe& b, const zTProbe& c, const zTProbe& d)
{
    if (!a.hit && !b.hit)
        return zVEC3(0.0f);
    // With walls on both sides across this pair, a single hit along it gives no push: in a narrow
    // dead end the front hit is ignored here and only the sides are evened out.
    if (c.hit && d.hit && !(a.hit && b.hit))
        return zVEC3(0.0f);
    // The two pushes oppose each other, so the mean centres the body: 20 backward and 10 forward
    // leave 5 backward.
    if (a.hit && b.hit)
        return (a.push + b.push) * 0.5f;
    return a.hit ? a.push : b.push;
}

zVEC3 Horizontal(const zVEC3& v)
{
    return zVEC3(v.x, 0.0f, v.z);
}

} // namespace

// ----------------------------------------------------------------------------
//  ProbeWalls
// ----------------------------------------------------------------------------

void zCAIPlayer::ProbeWalls()
{
    if (!Ready())
        return;
    // Continues a turn begun in an earlier call. It comes before the heading is read, so the
    // probes use the turned direction.
    ApplyTurnImpulse();

    // Reaches.
    const zVEC3 at = vob->GetWorldAtVector();
    // Picks the world axis closest to the heading, because the world box is measured along axes.
    // An extent of 100 gives a forward reach of 50 and a probeReach of 60; swimming shortens them
    // to 39 and 46.8.
    int axis = 0;
    for (int a = 1; a < 3; a++)
        if (std::fabs(at[a]) > std::fabs(at[axis]))
            axis = a;
    float fwdReach = (vob->bbox3DWS.maxs[axis] - vob->bbox3DWS.mins[axis]) * (moveState == zMV_STATE_SWIM ? 0.39f : 0.5f);
    probeReach = fwdReach * 1.2f;
    const zAABB3D& mbox = model->bbox3D;
    // Scales the forward reach by how far the model box extends behind the root compared with in
    // front: z from -30 to 60 halves it. A front extent of zero would divide by zero, so the
    // forward reach is used instead.
    float backReach = mbox.maxs.z != 0.0f ? fwdReach * std::fabs(mbox.mins.z) / std::fabs(mbox.maxs.z) : fwdReach;
    float sideReach = (mbox.maxs.x - mbox.mins.x) * 0.4f;

    // Origin.
    zVEC3 origin = centerPos;
    // Low models probe from a point raised along their own up axis. If something is in the way,
    // the origin goes only 80 percent of the distance to it: at height 30 the raise is 19.5, but
    // an obstacle 10 away limits it to 8.
    if (HasConfig(zAIPL_GROUND_ALIGN) && GetModelHeight() < 40.0f) {
        const zVEC3 raise = vob->trafoOSToWS.GetYAxis() * (0.65f * GetModelHeight());
        if (Ray(origin, raise, 0x70))
            origin += raise * (0.8f * (world->rayReport.foundIntersection - origin).Length() / std::max(raise.Length(), 1e-6f));
        else
            origin += raise;
    }

    zCRenderCamera* cam = zCRenderCamera::activeCam;
    if (!cam)
        return;
    const zCVob* camVob = cam->GetVob();
    const zVEC3 camPos = camVob ? camVob->GetWorldPosition() : zCRenderCamera::activeCamPos;
    bool probe = true;
    // Far from the camera, bit 1 of the counter makes probing alternate: two calls with probes,
    // two without. Skipped calls still reach the ground alignment, with probes that count as
    // misses.
    if ((centerPos - camPos).LengthApprox() > kFarProbeDistance)
        probe = ((++frameCounter) & 2) != 0;

    zTProbe probes[NUM_PROBES];
    const zVEC3 right = vob->GetWorldRightVector();
    // The second pass runs only after a successful wall response. It uses shorter reaches and only
    // pushes, so one call never responds twice.
    for (int pass = 0; probe && pass < 2; pass++) {
        if (pass == 1) {
            fwdReach *= 0.8f;
            backReach *= 0.8f;
            sideReach *= 0.8f;
        }
        const zVEC3 dirs[NUM_PROBES] = { at, at.Negated(), right, right.Negated() };
        const float reaches[NUM_PROBES] = { fwdReach, backReach, sideReach, sideReach };
        int numHits = 0;
        for (int i = 0; i < NUM_PROBES; i++) {
            probes[i] = zTProbe();
            if (!Ray(origin, dirs[i] * reaches[i], 0x70))
                continue;
            const zTTraceRayReport& r = world->rayReport;
            probes[i].hit = 1;
            probes[i].vob = r.foundVob;
            probes[i].poly = r.foundPoly;
            probes[i].point = r.foundIntersection;
            // The push is the part of the reach beyond the hit, pointing backwards: a reach of 50
            // with a hit at 35 gives 15.
            probes[i].push = dirs[i] * -(reaches[i] - (r.foundIntersection - origin).LengthApprox());
            ++numHits;
        }
        if (!vob->cdStatic || numHits == 0)
            break;
        const zVEC3 push = PairPush(probes[PROBE_FRONT], probes[PROBE_BACK], probes[PROBE_RIGHT], probes[PROBE_LEFT])
                           + PairPush(probes[PROBE_RIGHT], probes[PROBE_LEFT], probes[PROBE_FRONT], probes[PROBE_BACK]);
        vob->Translate(push);
        vob->UpdateTrafoWorld();
        if (pass == 1)
            break;

        // The wall normal and how far the walls around agree.
        zVEC3 sum(0.0f);
        zVEC3 normals[NUM_PROBES];
        int numNormals = 0;
        for (const zTProbe& p : probes) {
            if (!p.hit || !p.poly)
                continue;
            // Polygons of an object carry normals in its own space, so they are rotated into the
            // world before being summed with others.
            zVEC3 n = p.poly->polyPlane.normal;
            if (p.vob)
                n = p.vob->trafoOSToWS.Rotate(n);
            normals[numNormals++] = n;
            sum += n;
        }
        // Agreement is the smallest cosine between the mean normal and each single one. Walls
        // meeting at a right angle give about 0.71, which RespondToWall rejects; normals 60
        // degrees apart give about 0.87 and pass. A lone normal agrees fully.
        float agreement = 1.0f;
        if (numNormals > 1) {
            sum.NormalizeFast();
            agreement = 100.0f;
            for (int i = 0; i < numNormals; i++)
                agreement = std::min(agreement, sum * normals[i]);
        }
        int responded = 0;
        // The move is measured from the start of the vob's current movement and already includes
        // the push above.
        if (numNormals > 0)
            RespondToWall(vob->GetWorldPosition() - vob->GetMovementStartPosition(), sum, agreement, responded);
        if (!responded) {
            // Nothing slid, so the character stops. With physics on and a hit in front, the bit
            // set here is what ReactToCollision later consumes.
            stopRequest = 1;
            if (vob->physicsEnabled && probes[PROBE_FRONT].hit)
                SetBit(zAIPL_COLLISION_PENDING, true);
            break;
        }
    }

    // Ground alignment.
    if (HasConfig(zAIPL_GROUND_ALIGN) && moveState == zMV_STATE_GROUND) {
        const zVEC3 back = probes[PROBE_BACK].hit ? probes[PROBE_BACK].point : origin - at * backReach;
        const zVEC3 front = probes[PROBE_FRONT].hit ? probes[PROBE_FRONT].point : origin + at * fwdReach;
        const zVEC3 down(0.0f, -(origin.y - (feetY + stepHeight)), 0.0f);
        zVEC3 hits[2];
        bool ok = true;
        const zVEC3 starts[2] = { back, front };
        for (int i = 0; i < 2 && ok; i++) {
            ok = Ray(starts[i], down, 0xF0) && world->rayReport.foundPoly
                 && std::acos(std::clamp(world->rayReport.foundPoly->polyPlane.normal.y, -1.0f, 1.0f)) < bounceSlope;
            hits[i] = world->rayReport.foundIntersection;
        }
        // Only when both ends found floor flatter than bounceSlope is the body aimed from the rear
        // floor point to the front one, tilting it with the ground. Otherwise its orientation
        // stays as it was.
        if (ok) {
            zVEC3 dir = hits[1] - hits[0];
            if (dir.LengthSquared() > 0.0f)
                vob->FaceDirection(dir.NormalizeFast());
        }
    }
}

// ----------------------------------------------------------------------------
//  The wall response and the turn impulse
// ----------------------------------------------------------------------------

void zCAIPlayer::RespondToWall(const zVEC3& move, const zVEC3& normal, float agreement, int& result)
{
    // result becomes 1 only when the move was rolled back and replaced by a slide. Below an
    // agreement of 0.8, about 37 degrees of spread, no common wall direction is assumed.
    result = 0;
    if (!Ready() || !HasConfig(zAIPL_WALL_RESPONSE) || agreement < 0.8f)
        return;
    zVEC3 n = normal;
    if (moveState != zMV_STATE_DIVE) {
        if (n.y != 0.0f) {
            n.y = 0.0f;
            if (n.LengthSquared() > 0.0f)
                n.NormalizeFast();
        }
        zVEC3 u = velocity.Negated();
        if (u.LengthSquared() > 0.0f)
            u.NormalizeFast();
        // The angle lies between the reversed velocity and the wall normal, so 0 is head-on and
        // 180 is straight away from the wall. Up to 25 or from 140 he stops; 60 slides. A zero
        // velocity yields 90 and slides too.
        const float angle = std::acos(std::clamp(u * n, -1.0f, 1.0f)) * 180.0f / kPi;
        if (angle <= 25.0f || angle >= 140.0f) {
            TraceText("wall: stop");
            stopRequest = 1;
            return;
        }
        vob->RollbackMovement();
        const zVEC3 m = Horizontal(move);
        // Removes the part of the move along the normal and adds one unit off the wall. With move
        // (10, 0, 5) and normal (-1, 0, 0) the slide is (-1, 0, 5). This needs a unit normal.
        const zVEC3 slide = m - n * (m * n) + n;
        const float q = (u ^ n).y;
        turnImpulseAxis = zVEC3(0.0f, 1.0f, 0.0f);
        // The steeper the impact, the longer the turn: 60 degrees on level ground gives |q| of
        // about 0.87 and 113 ms. The sign of q tells which side the wall is on.
        turnImpulseTime = (2.0f - std::fabs(q)) * 100.0f;
        turnImpulseSign = q > 0.0f ? 1.0f : -1.0f;
        TraceText("wall: slide");
        ApplyTurnImpulse();
        vob->Translate(slide);
        vob->UpdateTrafoWorld();
        result = 1;
        return;
    }
    const zVEC3 w = move - n * (move * n) + n;
    zVEC3 a = w ^ n;
    // A dive straight at the surface leaves only the unit along the normal, so there is no axis to
    // turn about. Leaving before the rollback keeps the move untouched and result at 0.
    if (!(a.LengthSquared() > 0.0f))
        return;
    a.Normalize();
    vob->RollbackMovement();
    turnImpulseAxis = a;
    zVEC3 v = velocity;
    if (v.LengthSquared() > 0.0f)
        v.Normalize();
    // a ^ n points against the slide, so a velocity along the slide gives d = -1: the shortest
    // turn, 100 ms, with a negative sign.
    const float d = v * (a ^ n);
    turnImpulseTime = (2.0f - std::fabs(d)) * 100.0f;
    turnImpulseSign = d > 0.0f ? 1.0f : -1.0f;
    ApplyTurnImpulse();
    vob->Translate(w);
    vob->UpdateTrafoWorld();
    result = 1;
}

void zCAIPlayer::ApplyTurnImpulse()
{
    if (!vob || !(turnImpulseTime > 0.0f))
        return;
    const float ft = zframeClock.frameTimeFloat;
    // The angle grows with frame time: a 20 ms frame turns by 2.8, against the sign of the
    // impulse. The last slice is not shortened when less time than a frame remains.
    const float angle = ft * 0.14f * (turnImpulseSign >= 0.0f ? -1.0f : 1.0f);
    if (turnImpulseAxis.LengthSquared() > 0.0f && std::isfinite(angle))
        vob->RotateAroundWorldAxis(turnImpulseAxis, angle);
    vob->UpdateTrafoWorld();
    turnImpulseTime -= ft;
    if (!std::isfinite(turnImpulseTime))
        turnImpulseTime = 0.0f;
}

void zCAIPlayer::ResolvePendingCollision(const zVEC3& moveDelta, int& restart)
{
    if (collisionKind == 0 || !Ready())
        return;
    SetBit(zAIPL_BLOCK_REPORTED, false);
    // A single surface is involved, so full agreement is passed. Without a polygon, or with kind
    // 0, restart keeps the value the caller gave it.
    zCPolygon* poly = collisionKind == 1 ? ceilingPoly : floorPoly;
    if (poly)
        RespondToWall(moveDelta, poly->polyPlane.normal, 1.0f, restart);
}

// ----------------------------------------------------------------------------
//  Room checks
// ----------------------------------------------------------------------------

int zCAIPlayer::HasRoomInDirection(const zVEC3& d)
{
    if (!Ready())
        return 0;
    const bool inWater = moveState == zMV_STATE_SWIM || moveState == zMV_STATE_DIVE;
    if (Ray(centerPos, d * std::max(spaceProbeDist * 1.3f, probeReach), 0x60, false))
        return 0;
    // In water a clear path is enough; slope, headroom and chasm are not examined.
    if (inWater)
        return 1;
    const zVEC3 p = centerPos + d * (spaceProbeDist * 0.5f);
    // The floor is tested half a probe distance ahead, and only on dry ground. One steeper than
    // floorSlopeMax means no room.
    if (waterLevel == 0 && Ray(p, zVEC3(0.0f, -100000.0f, 0.0f), 0x51) && world->rayReport.foundPoly) {
        const float angle = std::acos(std::clamp(world->rayReport.foundPoly->polyPlane.normal.y, -1.0f, 1.0f));
        if (angle > floorSlopeMax && angle < kPi)
            return 0;
    }
    if (Ray(p, zVEC3(0.0f, 100000.0f, 0.0f), 0x60) && world->rayReport.foundIntersection.y - p.y < GetModelHeight())
        return 0;
    if (HasConfig(zAIPL_DETECT_CHASMS) && waterLevel == 0) {
        // An obstacle within the chasm distance means there is no open drop to look for. Otherwise
        // the floor must lie within stepHeight below the feet: with the centre 90 up and a step of
        // 40 the ray is 130 long, so a drop of 50 counts as a chasm.
        if (Ray(centerPos, d * chasmProbeDist, 0x60, false))
            return 1;
        const zVEC3 end = centerPos + d * chasmProbeDist;
        if (!Ray(end, zVEC3(0.0f, -(centerPos.y - feetY + stepHeight), 0.0f), 0x40, false))
            return 0;
    }
    return 1;
}

// The vob is tested here because its direction is read before HasRoomInDirection makes its own
// checks; without one the answer is no room.
int zCAIPlayer::HasRoomForward() { return vob ? HasRoomInDirection(vob->GetWorldAtVector()) : 0; }
int zCAIPlayer::HasRoomBackward() { return vob ? HasRoomInDirection(vob->GetWorldAtVector().Negated()) : 0; }
int zCAIPlayer::HasRoomRight() { return vob ? HasRoomInDirection(vob->GetWorldRightVector()) : 0; }
int zCAIPlayer::HasRoomLeft() { return vob ? HasRoomInDirection(vob->GetWorldRightVector().Negated()) : 0; }
