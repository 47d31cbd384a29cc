// ============================================================================
//  zWorld_Quake.cpp - the lights of imported Quake levels
//
//  The Quake BSP importer (render layer) hands every light entity of a level
//  it reads for a world to AddImportedLight, through the call InstallRenderCalls
//  puts in place: a light vob at the position, made static with the range,
//  inserted at the root.
// ============================================================================
#include "zWorld.h"

#include "zFile3d_Quake.h"
#include "zVob.h"

void (*zCWorld::importedLightSetup)(zCVob* lightVob, float range) = nullptr;

void zCWorld::AddImportedLight(const zVEC3& position, float range)
{
    int madeByHook = 0;
    zCVob* light = zCVob::CreateVobOfType(zVOB_TYPE_LIGHT, madeByHook);
    light->trafo = zMAT4::MakeTranslation(position);
    if (importedLightSetup)
        importedLightSetup(light, range);
    InsertVob(light);
}

void zCWorld::InstallImportCalls()
{
    zquakeWorldCalls.AddStaticLight = [](zCWorld* world, const zVEC3& position, float range) {
        world->AddImportedLight(position, range);
    };
}
