// ============================================================================
//  zParticleFX_Emit.cpp - the birth of particles: rate and shape keys, the
//  emission step, positions on the shapes, start velocities and the
//  follow-up effect
// ============================================================================
#include "zParticleFX.h"

#include "z3d.h"
#include "zFrameClock.h"
#include "zPolygon.h"
#include "zRandom.h"
#include "zTexture.h"
#include "zVob.h"
#include "zWorld.h"

#include <climits>
#include <cmath>

namespace {

// Each step works out how many particles an effect owes for the elapsed frame time, takes them
// from a free list shared by the effects and gives each a place, a velocity and rates of change.
// EmitFrameParticles leads: follow-up first, then the count, the spread values and the birth loop.
// The emitter holds the shape and launch settings and samples from them, while clocks, fractions
// and walk position belong to the effect. The spread position passes from effect to emitter
// through static members, so they are set right before the loop.
constexpr float kPi = 3.14159265f;

// The factors fit a zRand() of 0..32767: 0 gives -16383.5 * 6.1037019e-5 = -1 and 32767 gives +1,
// so both ends can occur.
float RandSigned() { return (float(zRand()) - 16383.5f) * 6.1037019e-5f; }     // -1..1
float RandFraction() { return float(zRand()) * 3.0518509e-5f; }                // 0..1
float RandAngle() { return float(zRand()) / 16383.5f * kPi; }                  // 0..2 pi
int   RandChoice(int count) { return zRand() % count; }

// A whole count from a float: NaN and what lies beyond the int range clamp.
int CountOf(float value)
{
    // Written as a negated test so that NaN, which fails each comparison, also ends up as 0.
    if (!(value > 0.0f))
        return 0;
    return value >= float(INT_MAX) ? INT_MAX : int(value);
}

zVEC3 NormalizedFast(zVEC3 d)
{
    return d * zFastInvSqrt(d.LengthSquared());
}

// One key list at clock t (advanced by fps keys per second). `clamped`
// tells that a list without loop has just reached its end.
float EvalKeys(const zCArray<float>& keys, float& t, float fps, int loop, int smooth, bool& clamped)
{
    // The list must hold at least one key, as keys[k] is read unchecked; both callers test for
    // that. The value is read before the clock moves, so a fresh clock starts exactly on key 0.
    const int n = keys.GetNumInArray();
    clamped = false;
    if (!std::isfinite(t) || t < 0.0f)
        t = 0.0f;
    // The clock may lie beyond the list, for instance when the emitter now has fewer keys; then
    // the last key is used.
    const int k = t < float(n) ? int(t) : n - 1;                // t >= 0: the whole part
    float value = keys[k];
    // Keys 1, 2, 4 at t = 1.5 give k = 1 and 2 + (4 - 2) * 0.5 = 3. The neighbour of the last key
    // is the first one.
    if (smooth)
        value += (keys[k + 1 < n ? k + 1 : 0] - value) * (t - float(k));
    // Frame time is in milliseconds: 10 keys per second and a 20 ms frame move t by 0.2.
    t += fps * 0.001f * zframeClock.frameTimeFloat;
    if (std::floor(t) >= float(n)) {
        if (loop) {
            // The overshoot is kept, so with 3 keys t = 3.2 goes on at 0.2 and the loop keeps its
            // pace. An infinite t becomes NaN in fmod and restarts at 0.
            t = std::fmod(t, float(n));
            if (!std::isfinite(t))
                t = 0.0f;
        } else {
            t = float(n - 1);
            clamped = true;
        }
    }
    return value;
}

} // namespace

// ----------------------------------------------------------------------------
//  Keys and counts
// ----------------------------------------------------------------------------
float zCParticleFX::EvalShapeScale()
{
    // Each call moves shapeKeyTime on. The emission step calls it only after the count proved
    // positive, so there the scale clock stands still in steps without births.
    const zCPFXEmitter* em = emitter;
    if (em->shapeScaleKeysFPS <= 0.0f || em->shapeScaleKeys.GetNumInArray() == 0)
        return 1.0f;
    bool clamped = false;
    return EvalKeys(em->shapeScaleKeys, shapeKeyTime, em->shapeScaleKeysFPS, em->shapeScaleKeysLoop,
                    em->shapeScaleKeysSmooth, clamped);
}

// Moves the rate clock and the carried fraction, so a second call in the same frame would count
// the frame time twice.
int zCParticleFX::CountNewParticles()
{
    const zCPFXEmitter* em = emitter;
    float rate;
    // A key is a factor on emitRate: key 0.5 with emitRate 100 means 50 particles per second.
    if (em->emitRateKeysFPS > 0.0f && em->rateKeys.GetNumInArray() > 0) {
        bool clamped = false;
        rate = EvalKeys(em->rateKeys, rateKeyTime, em->emitRateKeysFPS, em->emitRateKeysLoop,
                        em->emitRateKeysSmooth, clamped) * em->emitRate;
        if (clamped)
            emissionEnded = 1;                                  // this effect only: the prototype is shared
    } else {
        // Here emitRate is a plain number of particles, not a rate: 40 means 40 at once, whatever
        // the frame time, and the fraction stays untouched.
        if (IsEmissionOver())
            return CountOf(em->emitRate);                       // the burst
        rate = em->emitRate;
    }
    // Whole particles are born; the fraction waits for the next step.
    const float x = rate * 0.001f * zframeClock.frameTimeFloat + rateFraction;
    if (!std::isfinite(x)) {
        rateFraction = 0.0f;
        return 0;
    }
    // At 50 per second and 30 ms frames x is 1.5, so one is born and 0.5 carried; the next frame
    // gives 2.0 and two births. Truncating without the carry would lose a third of them.
    const float whole = std::floor(x);
    rateFraction = x - whole;
    return CountOf(whole);
}

// ----------------------------------------------------------------------------
//  The emission step
// ----------------------------------------------------------------------------
void zCParticleFX::EmitFrameParticles()
{
    if (!ownerVob)                                                              // 1
        return;
    // Must run before the count can end the step, or an effect that bears nothing would never
    // start its successor. It must also precede the spread setup, because the new effect emits at
    // once and may overwrite the static spread values.
    UpdateFollowUp();                                                           // 2
    const int n = CountNewParticles();                                          // 3
    if (n <= 0)
        return;
    // An empty list means the old box describes particles that are gone, so it starts anew around
    // the owner. This has to be tested before the loop links the first newborn.
    if (!particles) {                                                           // 4
        bboxCountdown = 0;
        SetBoxAroundOwner();
    }
    zCPFXEmitter* em = emitter;
    const float scale = EvalShapeScale();                                       // 5
    const float dt = zframeClock.frameTimeFloat;
    // Four particles get 0, 0.25, 0.5 and 0.75. Position 1 is left out, so on a circle the last
    // one does not fall on the first.
    if (em->spread == zPFX_SPREAD_UNI) {                                        // 6
        walkPos = 0.0f;
        walkStep = 1.0f / float(n);
        s_spreadPos = 0.0f;
        s_spreadStep = walkStep;
    } else if (em->spread == zPFX_SPREAD_WALK) {
        // The walk continues from step to step. With walkPos 0.9, g = 0.2 and n = 4 it wraps to
        // 0.1, and the births lie at 0.1, 0.15, 0.2 and 0.25.
        const float g = em->shapeWalkSpeed * dt;
        walkPos += g;
        if (walkPos > 1.0f)
            walkPos -= std::floor(walkPos);
        walkStep = g / float(n);
        s_spreadPos = walkPos;
        s_spreadStep = walkStep;
    }
    const zMAT4& ownerTrafo = ownerVob->trafoOSToWS;
    // The offset is turned with the owner, then added to its position. World-space shapes take
    // only the owner's position, further down.
    zMAT4 shapeTrafo = ownerTrafo;                                              // 7
    if (em->shapeInObjectSpace)
        shapeTrafo.SetTranslation(ownerTrafo.GetTranslation() + ownerTrafo.Rotate(em->shapeOffset));
    const zVEC3 ownerPos = ownerTrafo.GetTranslation();

    // Spreads the animation over the newborn: 8 frames and 4 particles start at frames 0, 2, 4 and
    // 6.
    const float frameStep = em->texture ? float(em->texture->numAniFrames[0]) / float(n) : 0.0f;   // 8
    float frame = 0.0f;
    const bool colorAnimates = em->colorEnd.x != em->colorStart.x || em->colorEnd.y != em->colorStart.y ||
                               em->colorEnd.z != em->colorStart.z;              // 9
    const bool sizeAnimates = em->lookSizeEndScale != 1.0f;
    const float now = zframeClock.totalTimeFloat;

    zTParticle* born = nullptr;
    for (int i = 0; i < n; ++i) {                                               // 10
        zTParticle* p = s_freeList;
        if (!p) {
            born = nullptr;                                     // the pool is empty: no widening
            break;
        }
        // The free list must move on before p->next is overwritten, or the rest of the pool would
        // be lost. Newborn particles go to the head of the effect's list.
        s_freeList = p->next;
        p->next = particles;
        particles = p;

        // Scaled while still around the shape's origin, so the scale changes the shape's size but
        // neither its offset nor the owner's position.
        zVEC3 pos = em->SamplePosition() * scale;
        pos = em->shapeInObjectSpace ? shapeTrafo * pos : pos + ownerPos;
        p->position = pos;
        // Has to follow SamplePosition: a target launch needs the final world position, a mesh
        // launch the polygon that was just picked.
        p->velocity = em->SampleVelocity(pos, this);
        if (em->launchInObjectSpace)
            p->velocity = ownerTrafo.Rotate(p->velocity);

        // A lifeTime of 1000 with a lifeTimeVar of 200 gives 800 to 1200, in the unit of the frame
        // clock.
        const float life = RandSigned() * em->lifeTimeVar + em->lifeTime;
        p->deathTime = now + life;
        // The added 5 stretches the ramps a little past the life. A life of 995 gives 0.001, so
        // alpha going from 255 to 0 changes by -0.255 per time unit and has about 1.3 left at
        // death.
        const float inv = 1.0f / (life + 5.0f);
        p->alpha = em->lookAlphaStart;
        p->alphaRate = (em->lookAlphaEnd - em->lookAlphaStart) * inv;
        p->texFrame = frame;
        frame += frameStep;
        p->size = em->sizeStart;
        p->sizeRate = sizeAnimates ? (em->sizeStart * em->lookSizeEndScale - em->sizeStart) * inv : zVEC2(0.0f);
        p->color = em->colorStart;
        p->colorRate = colorAnimates ? (em->colorEnd - em->colorStart) * inv : zVEC3(0.0f);
        born = p;
    }
    if (born)                                                                   // 11
        bbox.AddPoint(born->position);
    ownerVob->UpdateBBoxFromVisual();                                           // 12
}

// ----------------------------------------------------------------------------
//  Shapes and start velocities
// ----------------------------------------------------------------------------
zVEC3 zCPFXEmitter::SamplePosition()
{
    // Hands out the current spread position and advances it, so each call stands for one particle.
    // Only line and circle use it, and only when the spread is not random.
    const auto spreadPosition = []() {
        const float at = zCParticleFX::s_spreadPos;
        zCParticleFX::s_spreadPos += zCParticleFX::s_spreadStep;
        return at;
    };
    switch (shape) {
    case zPFX_SHAPE_LINE: {
        // Maps 0..1 to -1..1: with a uniform spread, four particles and an extent of 100, z is
        // -100, -50, 0 and 50.
        const float t = spread == zPFX_SPREAD_RAND ? RandSigned() : 2.0f * spreadPosition() - 1.0f;
        return zVEC3(0.0f, 0.0f, t * shapeExtent.x);
    }
    case zPFX_SHAPE_BOX: {
        // Extents count from the centre, so 50 spans 100 units. Separate variables fix the order
        // of the random draws, which constructor arguments would leave open.
        const float x = RandSigned() * shapeExtent.x;
        const float y = RandSigned() * shapeExtent.y;
        const float z = RandSigned() * shapeExtent.z;
        return zVEC3(x, y, z);
    }
    case zPFX_SHAPE_CIRCLE: {
        // The circle lies in the xz plane, with angle 0 at +z and growing angles turning towards
        // -x.
        const float a = spread == zPFX_SPREAD_RAND ? RandAngle() : 2.0f * kPi * spreadPosition();
        const float r = shapeFilled ? RandFraction() * shapeRadius : shapeRadius;
        return zVEC3(-std::sin(a), 0.0f, std::cos(a)) * r;
    }
    case zPFX_SHAPE_SPHERE: {
        const float x = RandSigned();
        const float y = RandSigned();
        const float z = RandSigned();
        const float r = shapeFilled ? RandFraction() * shapeRadius : shapeRadius;
        return NormalizedFast(zVEC3(x, y, z)) * r;
    }
    case zPFX_SHAPE_MESH: {
        if (!shapeMesh || shapeMesh->numPoly <= 0)
            return zVEC3(0.0f);
        // Polygons are picked by index, so small ones get as many particles as large ones.
        zCPolygon* poly = shapeMesh->polyList[RandChoice(shapeMesh->numPoly)];
        const int count = poly->polyNumVert;
        if (count <= 0)
            return zVEC3(0.0f);
        const int i = RandChoice(count);
        // The two corners after i, wrapping round: in a polygon of 4, i = 3 gives j = 0 and k = 1.
        const int j = i + 1 < count ? i + 1 : 0;
        const int k = j + 1 < count ? j + 1 : 0;
        const zVEC3& vj = poly->vertex[j]->position;
        const zVEC3 e1 = poly->vertex[i]->position - vj;
        const zVEC3 e2 = poly->vertex[k]->position - vj;
        const float f2 = RandFraction();
        const float f1 = RandFraction();
        lastMeshPoly = poly;
        // The point lies in the parallelogram spanned at corner j by the edges to its two
        // neighbours.
        return vj + e1 * f1 + e2 * f2;
    }
    default:
        return zVEC3(0.0f);
    }
}

zVEC3 zCPFXEmitter::SampleVelocity(const zVEC3& position, const zCParticleFX* effect)
{
    // One draw varies the speed for each launch mode: launchSpeed 10 with launchSpeedVar 2 gives 8
    // to 12.
    const float s = RandSigned();
    zVEC3 dir(0.0f);
    switch (launchMode) {
    case zPFX_LAUNCH_DIR: {
        // A random point of the direction box, brought to unit length so that its distance from
        // the origin does not alter the speed.
        const float x = dirBoxMin.x + RandFraction() * dirBoxExtent.x;
        const float y = dirBoxMin.y + RandFraction() * dirBoxExtent.y;
        const float z = dirBoxMin.z + RandFraction() * dirBoxExtent.z;
        dir = NormalizedFast(zVEC3(x, y, z));
        break;
    }
    case zPFX_LAUNCH_TARGET: {
        const zCVob* owner = effect ? effect->ownerVob : nullptr;
        // Without an effect or owner there is no matrix to apply, and targetPos is taken as a
        // world position.
        const zVEC3 target = targetInObjectSpace && owner ? owner->trafoOSToWS * targetPos : targetPos;
        dir = target - position;
        dir.NormalizeFast();
        break;
    }
    case zPFX_LAUNCH_MESH:
        dir = lastMeshPoly ? lastMeshPoly->polyPlane.normal : zVEC3(0.0f);
        break;
    default: {
        const float x = RandSigned();
        const float y = RandSigned();
        const float z = RandSigned();
        dir = NormalizedFast(zVEC3(x, y, z));
        break;
    }
    }
    return dir * (s * launchSpeedVar + launchSpeed);
}

// ----------------------------------------------------------------------------
//  The follow-up effect
// ----------------------------------------------------------------------------
void zCParticleFX::UpdateFollowUp()
{
    zCPFXEmitter* next = emitter->followUp;
    if (!next || followUpDone)
        return;
    // One step of the clock per frame, however often the frame asks.
    const float now = zframeClock.totalTimeFloat;
    // The timer must not gain the same frame time twice when the step is run again within a frame.
    if (followUpClockTime == now)
        return;
    followUpClockTime = now;
    followUpTimer += zframeClock.frameTimeFloat;                                // 1
    // The timer goes on counting while owner or world is missing, so an overdue follow-up starts
    // in the first frame that has both.
    if (followUpTimer < emitter->emitFollowUpDelay || !ownerVob || !ownerVob->homeWorld)   // 2
        return;

    zCWorld* world = ownerVob->homeWorld;
    zCParticleFX* fx = new zCParticleFX;
    zCVob* vob = new zCVob;
    vob->SetStaticCollision(false);
    vob->SetDynamicCollision(false);
    vob->trafo = zMAT4::MakeIdentity();
    // Only the owner's position is handed on; the rotation stays identity.
    vob->trafo.SetTranslation(ownerVob->GetWorldPosition());
    vob->trafoOSToWS = vob->trafo;
    vob->SetVisual(fx);
    fx->AssignEmitter(next, 0);
    // EmitFrameParticles below runs the new effect's own UpdateFollowUp, which returns on this
    // equal time. Otherwise an effect that names itself with no delay would create successors
    // without end in one call.
    fx->followUpClockTime = now;                                // its own follow-up waits a frame
    world->InsertVob(vob);
    followUpDone = 1;
    fx->EmitFrameParticles();
}
