// ============================================================================
//  zAIBase.h - the interface through which a vob is steered
//
//  Every AI object a vob can own derives from zCAIBase: camera AI, human and
//  monster AI, projectile AI, spell and effect AI. The vob calls DoAI once per
//  frame and consults the object during collision handling. A vob owns its AI
//  object and deletes it through the virtual destructor.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zObject.h"

class zCVob;
struct zTCollisionReport;

class zCAIBase : public zCObject {
    zCLASS_DECLARATION(zCAIBase)
public:
                    zCAIBase() = default;
                    ~zCAIBase() override = default;

    // Virtual operations after those of zCObject, in slot order (7..11).
    // One frame of behaviour; a set deleteRequested makes the vob skip its
    // frame hook and timer and be deleted after its movement.
    virtual void    DoAI(zCVob* vob, int& deleteRequested) = 0;
    virtual int     HasPendingCollision() { return 0; }        // non-zero: a pass without hits counts as one
    virtual int     CanCollideWith(zCVob* /*vob*/) { return 1; }  // both AIs of a pair must agree
    virtual void    OnCollision(const zTCollisionReport& /*report*/, int& /*restart*/) {}
    virtual void    ResolvePendingCollision(const zVEC3& /*moveDelta*/, int& /*restart*/) {}
};

// Registered for the archive's sake; no class of the engine derives from it.
class zCAIBaseSound : public zCAIBase {
    zCLASS_DECLARATION(zCAIBaseSound)
public:
                    zCAIBaseSound() = default;
                    ~zCAIBaseSound() override = default;
};
