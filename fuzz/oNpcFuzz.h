// ============================================================================
//  oNpcFuzz.h - the start-up the NPC-layer fuzz targets share: the world
//  layer's fuzz set-up, the game object, item and NPC classes, no exit on a
//  fault, and the NPC kind the script parser checks instances against
// ============================================================================
#pragma once

#include "zWorldFuzz.h"

#include "oItem.h"
#include "oNpc.h"
#include "zError.h"

inline void oNpcFuzzInit(const char* name)
{
    zWorldFuzzInit(name);
    zCClassDef::RegisterList(zGetGameBaseClassList());
    zCClassDef::RegisterList(zGetItemClassList());
    zCClassDef::RegisterList(zGetNpcClassList());
    zLOG::exitCallback = nullptr;
    oCNpc::InstallKind();
}
