// ============================================================================
//  zWorldClasses.cpp - the world layer's ordered class list
// ============================================================================
#include "zWorldClasses.h"

#include "zAIBase.h"
#include "zAIManager.h"
#include "zVob.h"
#include "zMover.h"
#include "zVobLevelCompo.h"
#include "zVobLight.h"
#include "zVobLightPreset.h"
#include "zVobMisc.h"
#include "zVobSound.h"
#include "zVobWaypoint.h"
#include "zWayNet.h"
#include "zWorld.h"

namespace {

// Every class version is 0. "zCVob" opens the list; the other vob classes of
// the vob source follow it in their order (the light preset joins after the
// level component), then the place-marking vobs, the AI bases, the AI
// command and its queue, the world and its way net.
const zTClassEntry kWorldClasses[] = {
    zCLASS_ENTRY(zCVob, zCObject, 0),
    zCLASS_ENTRY(zCVobSound, zCVob, 0),
    zCLASS_ENTRY(zCVobSoundDaytime, zCVobSound, 0),
    zCLASS_ENTRY(zCVobLight, zCVob, 0),
    zCLASS_ENTRY(zCVobLevelCompo, zCVob, 0),
    zCLASS_ENTRY(zCVobLightPreset, zCObject, 0),
    zCLASS_ENTRY(zCTrigger, zCVob, 0),
    zCLASS_ENTRY(zCMover, zCTrigger, 0),
    zCLASS_ENTRY(zCTriggerTeleport, zCTrigger, 0),
    zCLASS_ENTRY(zCTriggerJumper, zCTrigger, 0),
    zCLASS_ENTRY_ABSTRACT(zCEffect, zCVob, 0),
    zCLASS_ENTRY(zCEarthquake, zCEffect, 0),
    zCLASS_ENTRY(zCVobWaypoint, zCVob, 0),
    zCLASS_ENTRY(zCVobSpot, zCVob, 0),
    zCLASS_ENTRY(zCVobStartpoint, zCVob, 0),
    zCLASS_ENTRY(zCVobMarker, zCVob, 0),
    zCLASS_ENTRY_ABSTRACT(zCAIBase, zCObject, 0),
    zCLASS_ENTRY_ABSTRACT(zCAIBaseSound, zCAIBase, 0),
    zCLASS_ENTRY(zCAICommand, zCObject, 0),
    zCLASS_ENTRY(zCAIManager, zCObject, 0),
    zCLASS_ENTRY(zCWorld, zCObject, 0),
    zCLASS_ENTRY(zCWayNet, zCObject, 0),
};

} // namespace

std::span<const zTClassEntry> zGetWorldClassList()
{
    return kWorldClasses;
}
