// ============================================================================
//  oAIThrow.h - the AIs of thrown vobs: oCAIThrow (anything thrown),
//  oCAIThrowNpc (a character thrown: to its first collision), oCAITorch (a
//  lit torch, held or thrown, that burns out), oCAIGobboFlies (a small
//  creature thrown by a large one at its enemy)
//
//  A throw starts at the thrower's right hand and tilts up in the thrower's
//  own frame; the thrower is never hit. The vob flies under the rigid body
//  until it rests; collisions sound by material and make noise, and a thrown
//  scripted mob hurts each character it hits once.
// ============================================================================
#pragma once

#include "oAISound.h"

class oCItem;
class oCNpcInterface;

class oCAIThrow : public oCAISound {
    zCLASS_DECLARATION(oCAIThrow)
public:
                    oCAIThrow() = default;

    // The vob into the thrower's world at its right hand, thrown at 1000
    // and 35 degrees; the caller may throw again with its own values.
    void            Init(zCVob* thrownVob, zCVob* thrower);
    void            Throw(float speed, float angleDeg);        // along the thrower's facing, tilted up
    void            SetVelocity(const zVEC3& velocity);
    void            SetPosition(const zVEC3& position);        // moved without colliding, unturned

    void            DoAI(zCVob* vob, int& deleteRequested) override;    // at rest: asleep, ended
    int             CanCollideWith(zCVob* other) override { return ignoreVobs.Contains(other) ? 0 : 1; }
    void            OnCollision(const zTCollisionReport& report, int& restart) override;
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;

    oTIgnoreList    ignoreVobs;
    zCVob*          vob = nullptr;                              // it owns this AI
    zCVob*          owner = nullptr;                            // the thrower

protected:
    void            ForgetVob(const zCVob* gone) override;
    void            ArchiveThrow(zCArchiver& arc);
    void            UnarchiveThrow(zCArchiver& arc, const char* where);
};

class oCAIThrowNpc : public oCAIThrow {
    zCLASS_DECLARATION(oCAIThrowNpc)
public:
    void            Init(zCVob* thrownVob, zCVob* thrower);    // the throw's, then the missile's response
    void            DoAI(zCVob* vob, int& deleteRequested) override;
    void            OnCollision(const zTCollisionReport& report, int& restart) override;
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;

    zCVob*          npc = nullptr;                              // the vob when it is a character

protected:
    void            ForgetVob(const zCVob* gone) override;
};

class oCAITorch : public oCAIThrow {
    zCLASS_DECLARATION(oCAITorch)
public:
    // The throw's start, then the burn time: an item's burnTime seconds,
    // any other vob 30 s; the torch passes through everything while held.
    void            Init(zCVob* torchVob, zCVob* holder);
    void            DoAI(zCVob* vob, int& deleteRequested) override;
    // Out: the same object becomes the burnt torch ("TORCHBURNED") where it was.
    void            BurnOut();
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;

    static constexpr float kDefaultBurnTime = 30000.0f;         // ms
    static constexpr float kWaterRayLength = 1000.0f;

    float           timeLeft = 0.0f;                            // ms
    int             removed = 0;                                // burnt out
    oCItem*         torch = nullptr;

protected:
    void            ForgetVob(const zCVob* gone) override;
};

class oCAIGobboFlies : public oCAISound {
    zCLASS_DECLARATION(oCAIGobboFlies)
public:
    void            Init(zCVob* flyer, zCVob* thrower, zCVob* target);   // target null: 1000 ahead
    void            StartFlight(const zMAT4& trafo, float distance);     // at most 2000
    void            FlyingLook();                               // the model's sneak without moving, the walk mode's
    void            Land(oCNpcInterface& npc);                  // moving again, running: its landing, else the stand
    void            DoAI(zCVob* vob, int& deleteRequested) override;    // nothing while it flies
    int             CanCollideWith(zCVob* other) override { return ignoreVobs.Contains(other) ? 0 : 1; }
    void            OnCollision(const zTCollisionReport& report, int& restart) override;  // lands: ended
    void            Archive(zCArchiver& arc) override;
    void            Unarchive(zCArchiver& arc) override;

    static constexpr float kMaxDistance = 2000.0f;
    static constexpr float kUntargetedDistance = 1000.0f;
    static constexpr const char* kLandingAni = "T_FLY_2_RUN";

    oTIgnoreList    ignoreVobs;
    zCVob*          gobbo = nullptr;
    int             collision = 0;
    float           lastSpeed = 0.0f;                           // the launch speed (not stored)
    // Read from a savegame in flight: the creature's model and walk mode,
    // which no savegame keeps, are made the flight's again on the next frame.
    int             resumeFlight = 0;

protected:
    void            ForgetVob(const zCVob* gone) override;
};
