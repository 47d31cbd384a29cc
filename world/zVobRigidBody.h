// ============================================================================
//  zVobRigidBody.h - the point mass every vob owns
//
//  Moves a vob while its physicsEnabled flag is set: thrown and falling
//  objects, objects knocked by a collision, objects sliding down slopes. Only
//  linear motion is integrated (force, momentum, velocity, position) under
//  gravity (0, -981, 0) units/s^2. Sliding constrains gravity to a slope
//  direction; a bounce reflects the velocity. The vob's per-frame pass runs
//  one step per frame and places the vob at the result; the collision
//  response switches sliding and bouncing.
//
//  A body never takes in NaN: with no velocity there is no direction to
//  reflect or to slide against, so such a body does not slide and bounces
//  with zero velocity; steps of no length do nothing.
// ============================================================================
#pragma once

#include "zAlgebra.h"

class zCArchiver;

enum {
    zPHY_RBMODE_FLY   = 0,              // free
    zPHY_RBMODE_SLIDE = 1,              // sliding along slideDir
};

class zCVobRigidBody {
public:
                    zCVobRigidBody();                           // mass 10, inertia box 50^3, gravity on

    void            SetInertiaBox(float width, float height, float depth);
    void            AddForce(const zVEC3& f) { force += f; }
    void            SetVelocity(const zVEC3& v);                // force 0, momentum = v * mass
    void            SetMode(int m) { mode = m; }
    void            StopMotion();                               // forces, momenta, velocities 0

    void            RunSimulation();                            // one step of the frame clock's frame time
    void            Integrate(float dt);                        // one step of dt seconds; dt <= 0: nothing

    bool            CanSlideOn(const zVEC3& normal) const;      // < 70 deg to up, 40..110 deg to -v, speed < 700
    void            StartSliding(const zVEC3& normal);
    void            Bounce(const zVEC3& normal, float unused);  // velocity reflected, 0.3 of the speed kept

    void            Archive(zCArchiver& arc);                   // "vel" "mode" "gravOn" "gravScale" "slideDir"
    void            Unarchive(zCArchiver& arc);

    static float    AngleDeg(const zVEC3& a, const zVEC3& b);   // acos(a . b) in degrees, the dot clamped to -1..1

    static constexpr float GRAVITY = 981.0f;                    // units per second squared, downward

    // The data; read and written directly by the vob's per-frame pass and
    // the collision response.
    float           mass;
    float           invMass;
    zMAT3           inertia;                                    // box inertia tensor
    zMAT3           invInertia;
    zVEC3           position;                                   // world space
    zMAT3           orientation;                                // not integrated
    zVEC3           momentum;
    zVEC3           velocity;                                   // units per second
    zVEC3           force;                                      // accumulated until the next step
    zVEC3           angMomentum;                                // cleared, never integrated
    zVEC3           angVelocity;
    zVEC3           torque;
    bool            gravityOn;
    float           gravityScale;
    int             mode;                                       // zPHY_RBMODE_...
    zVEC3           slideDir;                                   // downhill, not normalised
    float           slideAngle;                                 // degrees from horizontal
    int             bounced;                                    // set by Bounce, used up by the next step
};
