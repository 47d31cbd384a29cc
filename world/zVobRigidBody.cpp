// ============================================================================
//  zVobRigidBody.cpp - point-mass integration, sliding and bouncing
// ============================================================================
#include "zVobRigidBody.h"

#include "zArchiver.h"
#include "zFrameClock.h"

#include <algorithm>
#include <cmath>

namespace {

const zVEC3 kUp(0.0f, 1.0f, 0.0f);

constexpr float kMaxSlideUpAngle     = 70.0f;     // steeper surfaces are not slid on
constexpr float kMinSlideAgainstVel  = 40.0f;     // angle between the normal and -velocity, exclusive
constexpr float kMaxSlideAgainstVel  = 110.0f;
constexpr float kMaxSlideSpeedSq     = 490000.0f; // speed 700
constexpr float kBounceKeep          = 0.3f;      // share of the speed a bounce keeps
constexpr float kSlideLift           = 5.0f;      // upward speed given when sliding starts

bool IsFinite(const zVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

zCVobRigidBody::zCVobRigidBody()
{
    mass         = 10.0f;
    invMass      = 1.0f / mass;
    SetInertiaBox(50.0f, 50.0f, 50.0f);
    position     = zVEC3(0.0f);
    orientation  = zMAT3::MakeIdentity();
    gravityOn    = true;
    gravityScale = 1.0f;
    mode         = zPHY_RBMODE_FLY;
    slideDir     = zVEC3(0.0f);
    slideAngle   = 0.0f;
    bounced      = 0;
    StopMotion();
}

void zCVobRigidBody::SetInertiaBox(float width, float height, float depth)
{
    const float k = mass / 12.0f;
    inertia = zMAT3(zVEC3(k * (height * height + depth * depth), 0.0f, 0.0f),
                    zVEC3(0.0f, k * (width * width + depth * depth), 0.0f),
                    zVEC3(0.0f, 0.0f, k * (width * width + height * height)));
    invInertia = inertia.Inverse();
}

void zCVobRigidBody::SetVelocity(const zVEC3& v)
{
    velocity = v;
    force    = zVEC3(0.0f);
    momentum = v * mass;
}

void zCVobRigidBody::StopMotion()
{
    force       = zVEC3(0.0f);
    momentum    = zVEC3(0.0f);
    velocity    = zVEC3(0.0f);
    angMomentum = zVEC3(0.0f);
    angVelocity = zVEC3(0.0f);
    torque      = zVEC3(0.0f);
}

void zCVobRigidBody::RunSimulation()
{
    const float dt = zframeClock.frameTimeFloat * 0.001f;
    if (dt > 0.0f)
        Integrate(dt);
}

void zCVobRigidBody::Integrate(float dt)
{
    // A step of no length would turn the accumulated force into infinity.
    if (!(dt > 0.0f))
        return;

    // What was added since the last step counts as an impulse spread over this one.
    force /= dt;

    if (bounced) {
        bounced = 0;
        force += kUp;                                           // instead of gravity, for one step
    } else if (gravityOn) {
        const zVEC3 gravity = zVEC3(0.0f, -GRAVITY, 0.0f) * (gravityScale * mass);
        if (mode == zPHY_RBMODE_SLIDE) {
            force -= velocity * mass;                           // damping along the slope
            force += slideDir * (gravity * slideDir);           // slideDir as stored, not normalised
        } else {
            force += gravity;
        }
    }

    momentum += force * dt;
    velocity  = momentum * invMass;
    position += velocity * dt;

    force  = zVEC3(0.0f);
    torque = zVEC3(0.0f);
}

float zCVobRigidBody::AngleDeg(const zVEC3& a, const zVEC3& b)
{
    const float dot = std::clamp(a * b, -1.0f, 1.0f);
    return std::acos(dot) * (180.0f / 3.14159265358979f);
}

bool zCVobRigidBody::CanSlideOn(const zVEC3& normal) const
{
    // Without a velocity there is no direction opposite to it to measure against.
    const float speedSq = velocity.LengthSquared();
    if (!(speedSq > 0.0f) || speedSq >= kMaxSlideSpeedSq)
        return false;
    if (AngleDeg(normal, kUp) >= kMaxSlideUpAngle)
        return false;
    const zVEC3 against = velocity.Negated() * (1.0f / std::sqrt(speedSq));
    const float angle = AngleDeg(normal, against);
    return angle > kMinSlideAgainstVel && angle < kMaxSlideAgainstVel;
}

void zCVobRigidBody::StartSliding(const zVEC3& normal)
{
    slideAngle = AngleDeg(normal, kUp);

    zVEC3 v = velocity - normal * (velocity * normal);
    v.y += kSlideLift;
    SetVelocity(v);

    const zVEC3 c(normal.z, 0.0f, -normal.x);
    slideDir = c ^ normal;
    if (slideDir.y > 0.0f)
        slideDir = slideDir.Negated();                          // downhill
    mode = zPHY_RBMODE_SLIDE;
}

void zCVobRigidBody::Bounce(const zVEC3& normal, float /*unused*/)
{
    const float speed = velocity.Length();
    zVEC3 reflected(0.0f);                                      // nothing to reflect without a velocity
    if (speed > 0.0f) {
        const zVEC3 u = velocity.Negated() * (1.0f / speed);
        reflected = (normal * (2.0f * (u * normal)) - u) * (speed * kBounceKeep);
    }
    SetVelocity(reflected);
    bounced = 1;
}

void zCVobRigidBody::Archive(zCArchiver& arc)
{
    arc.WriteVec3 ("vel", velocity);
    arc.WriteByte ("mode", uint8_t(mode));
    arc.WriteBool ("gravOn", gravityOn);
    arc.WriteFloat("gravScale", gravityScale);
    arc.WriteVec3 ("slideDir", slideDir);
}

void zCVobRigidBody::Unarchive(zCArchiver& arc)
{
    const zVEC3 vel   = arc.ReadVec3("vel");
    mode              = arc.ReadByte("mode");
    gravityOn         = arc.ReadBool("gravOn") != 0;
    const float scale = arc.ReadFloat("gravScale");
    const zVEC3 dir   = arc.ReadVec3("slideDir");

    // Entries come from world files and savegames: a value that is not a
    // number would spread through every later step, so it is refused.
    if (IsFinite(vel)) {
        SetVelocity(vel);
    } else {
        StopMotion();
        zLOG::Warn("D: zVob(zCVobRigidBody::Unarchive): illegal value for \"vel\", motion stopped");
    }
    if (std::isfinite(scale)) gravityScale = scale;
    else zLOG::Warn("D: zVob(zCVobRigidBody::Unarchive): illegal value for \"gravScale\", kept");
    if (IsFinite(dir)) slideDir = dir;
    else zLOG::Warn("D: zVob(zCVobRigidBody::Unarchive): illegal value for \"slideDir\", kept");
}
