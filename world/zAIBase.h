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
                    ~zCAIBase() override;                       // no longer held by a read

    // Virtual operations after those of zCObject, in slot order (7..11).
    // One frame of behaviour; a set deleteRequested makes the vob skip its
    // frame hook and timer and be deleted after its movement.
    virtual void    DoAI(zCVob* vob, int& deleteRequested) = 0;
    virtual int     HasPendingCollision() { return 0; }        // non-zero: a pass without hits counts as one
    virtual int     CanCollideWith(zCVob* /*vob*/) { return 1; }  // both AIs of a pair must agree
    virtual void    OnCollision(const zTCollisionReport& /*report*/, int& /*restart*/) {}
    virtual void    ResolvePendingCollision(const zVEC3& /*moveDelta*/, int& /*restart*/) {}

    // An AI whose work is done inside DoAI or OnCollision asks to end: it
    // lets go of its vob (or gives the vob another AI) and the vob frees it
    // once the call has returned, so nothing runs on a freed object.
    void            EndAI() { ended = 1; }
    int             IsEnded() const { return ended; }
    // After a call into `running` for `vob`: an ended AI is freed, and the
    // vob forgets it when it still holds it. True when it was freed.
    static bool     ReleaseIfEnded(zCVob* vob, zCAIBase* running);

private:
    int             ended = 0;
};

// Registered for the archive's sake; no class of the engine derives from it.
class zCAIBaseSound : public zCAIBase {
    zCLASS_DECLARATION(zCAIBaseSound)
public:
                    zCAIBaseSound() = default;
                    ~zCAIBaseSound() override = default;
};
