// ============================================================================
//  zVobMisc.h - the small level vobs: teleport and jumper triggers, effects
//  and the earthquake
//
//  zCTriggerTeleport moves the vob that activates it onto the vob named by
//  its triggerTarget (position and rotation) and plays its sound there; it
//  books nothing, so it teleports at every touch. zCTriggerJumper throws a
//  touching vob up with its physics. zCEffect is the abstract base of effect
//  vobs; zCEarthquake asks the active camera to shake when it is triggered
//  or untriggered.
// ============================================================================
#pragma once

#include "zTrigger.h"
#include "zWorldServices.h"

// ----------------------------------------------------------------------------
//  zCTriggerTeleport
// ----------------------------------------------------------------------------
class zCTriggerTeleport : public zCTrigger {
    zCLASS_DECLARATION(zCTriggerTeleport)
public:
                    zCTriggerTeleport() = default;
                    ~zCTriggerTeleport() override;

    void            Archive(zCArchiver& arc) override;          // the trigger's entries, then "sfxTeleport"
    void            Unarchive(zCArchiver& arc) override;        // loads the sound; touch-only volume again

    void            OnTrigger(zCVob* other) override  { DoTeleport(other); }
    void            OnUntrigger(zCVob* other) override { DoTeleport(other); }
    void            OnTouch(zCVob* other) override    { DoTeleport(other); }

    void            DoTeleport(zCVob* other);                   // MayFire, then onto the destination

    zTEXT           sfxTeleport;
    zCSoundFX*      teleportSound = nullptr;                    // one reference held
};

// ----------------------------------------------------------------------------
//  zCTriggerJumper - no fields of its own; archives as a trigger
// ----------------------------------------------------------------------------
class zCTriggerJumper : public zCTrigger {
    zCLASS_DECLARATION(zCTriggerJumper)
public:
    void            OnTouch(zCVob* other) override;             // lifted 200, physics on, pushed up

    static constexpr float kLift = 200.0f;
    static constexpr float kForce = 120000.0f;
};

// ----------------------------------------------------------------------------
//  zCEffect - abstract: cannot be created by name
// ----------------------------------------------------------------------------
class zCEffect : public zCVob {
    zCLASS_DECLARATION(zCEffect)
};

// ----------------------------------------------------------------------------
//  zCEarthquake
// ----------------------------------------------------------------------------
class zCEarthquake : public zCEffect {
    zCLASS_DECLARATION(zCEarthquake)
public:
                    zCEarthquake();                             // invisible, static, no collision

    void            Archive(zCArchiver& arc) override;          // radius, timeSec, amplitudeCM
    void            Unarchive(zCArchiver& arc) override;

    void            OnTrigger(zCVob* other) override;           // shakes the active camera
    void            OnUntrigger(zCVob* other) override;         // the same

    float           radiusSquared = 40000.0f;
    float           timeMs = 5000.0f;
    zVEC3           amplitudeCM = zVEC3(2.0f, 30.0f, 2.0f);

private:
    void            Shake();
};
