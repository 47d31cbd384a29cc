// ============================================================================
//  zVobMisc.cpp - teleport and jumper triggers, effects, the earthquake
// ============================================================================
#include "zVobMisc.h"

#include "zArchiver.h"
#include "zCamera.h"
#include "zError.h"
#include "zVobArchiveCheck.h"
#include "zVobRigidBody.h"
#include "zWorld.h"

#include <cmath>

// Defines the four classes and gives the two triggers and the earthquake their behaviour. The
// teleport trigger looks up its destination by name in its homeWorld each time it fires, and holds
// one sound reference from unarchiving until the next unarchive or the destructor. The jumper
// hands the touching vob to its rigid body, whose simulation carries the throw on. The earthquake
// only holds parameters and passes them to the active camera.
zCLASS_DEFINITION(zCTriggerTeleport)
zCLASS_DEFINITION(zCTriggerJumper)
zCLASS_DEFINITION_ABSTRACT(zCEffect)
zCLASS_DEFINITION(zCEarthquake)

// ----------------------------------------------------------------------------
//  zCTriggerTeleport
// ----------------------------------------------------------------------------

zCTriggerTeleport::~zCTriggerTeleport()
{
    if (teleportSound)
        teleportSound->Release();
    teleportSound = nullptr;
}

void zCTriggerTeleport::DoTeleport(zCVob* other)
{
    if (!MayFire(other) || !other)
        return;
    zCVob* dest = homeWorld ? homeWorld->FindVobByName(triggerTarget) : nullptr;
    if (!dest) {
        zLOG::Report(zERR_WARN, 1000, "D: (zCTriggerTeleport::DoTeleport): destination vob does not exist");
        return;
    }
    // The moved vob ends up in the same place as the destination. Nothing in this method turns the
    // destination's collision on again.
    dest->SetStaticCollision(false);
    dest->SetDynamicCollision(false);
    zLOG::Info("D: teleport from: " + GetName() + ", to: " + triggerTarget);
    EndMovement();
    other->EndMovement();
    // Saved so that a vob that came without collision also leaves without it; the move itself is
    // made with both kinds off.
    const bool cdStaticBefore = other->cdStatic;
    const bool cdDynBefore = other->cdDyn;
    other->SetStaticCollision(false);
    other->SetDynamicCollision(false);
    other->SetLocalTransform(dest->trafo);
    if (zsound)
        zsound->PlaySound3D(teleportSound, other, 0);
    other->SetStaticCollision(cdStaticBefore);
    other->SetDynamicCollision(cdDynBefore);
}

void zCTriggerTeleport::Archive(zCArchiver& arc)
{
    zCTrigger::Archive(arc);
    arc.WriteString("sfxTeleport", sfxTeleport);
}

void zCTriggerTeleport::Unarchive(zCArchiver& arc)
{
    zCTrigger::Unarchive(arc);
    sfxTeleport = arc.ReadString("sfxTeleport");
    // Unarchiving a second time would otherwise lose the reference already held.
    if (teleportSound)
        teleportSound->Release();
    teleportSound = zsound ? zsound->LoadSoundFX(sfxTeleport) : nullptr;
    // Set after the base class has read its entries, so it overrides whatever volume they left.
    collisionVolume = zVOB_CDVOLUME_TOUCH_ONLY;
}

// ----------------------------------------------------------------------------
//  zCTriggerJumper
// ----------------------------------------------------------------------------

void zCTriggerJumper::OnTouch(zCVob* other)
{
    // A vob with physics already on is left alone, so one in mid-throw is not lifted and pushed
    // again.
    if (!other || other->physicsEnabled)
        return;
    EndMovement();
    other->SetWorldPosition(other->GetWorldPosition() + zVEC3(0.0f, kLift, 0.0f));
    other->EnablePhysics(true);
    // The rigid body's next step treats force gathered since the last one as an impulse, so the
    // throw does not depend on frame time.
    other->rigidBody->AddForce(zVEC3(0.0f, kForce, 0.0f));
}

// ----------------------------------------------------------------------------
//  zCEarthquake
// ----------------------------------------------------------------------------

zCEarthquake::zCEarthquake()
{
    SetStaticCollision(false);
    SetDynamicCollision(false);
    showVisual = 0;
    staticVob = 1;
    ignoredByTraceRay = 1;
}

void zCEarthquake::Shake()
{
    if (zCRenderCamera::activeCam)
        zCRenderCamera::activeCam->AddEarthquake(GetWorldPosition(), radiusSquared, timeMs, amplitudeCM);
}

void zCEarthquake::OnTrigger(zCVob* /*other*/)
{
    Shake();
}

void zCEarthquake::OnUntrigger(zCVob* /*other*/)
{
    // A trigger followed by an untrigger therefore shakes twice.
    Shake();
}

void zCEarthquake::Archive(zCArchiver& arc)
{
    zCVob::Archive(arc);
    arc.WriteGroupBegin("Earthquake");
    // The file holds plain units: the default 40000 is written as radius 200, and 5000 ms as 5
    // seconds.
    arc.WriteFloat("radius", std::sqrt(radiusSquared));
    arc.WriteFloat("timeSec", timeMs * 0.001f);
    arc.WriteVec3("amplitudeCM", amplitudeCM);
    arc.WriteGroupEnd("Earthquake");
}

void zCEarthquake::Unarchive(zCArchiver& arc)
{
    zCVob::Unarchive(arc);
    const char* where = "zCEarthquake::Unarchive";
    // Starts from the current field in the file's unit and is squared again after the read, as the
    // time is turned back into milliseconds.
    float radius = std::sqrt(radiusSquared);
    zReadCheckedFloat(arc, "radius", radius, where, true);
    radiusSquared = radius * radius;
    float seconds = timeMs * 0.001f;
    zReadCheckedFloat(arc, "timeSec", seconds, where, true);
    timeMs = seconds * 1000.0f;
    zReadCheckedVec3(arc, "amplitudeCM", amplitudeCM, where);
}
