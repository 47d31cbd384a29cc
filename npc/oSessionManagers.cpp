// ============================================================================
//  oSessionManagers.cpp - least forms of the session's NPC-layer managers
//  (the game's script built-ins: oGame_Externals.cpp)
// ============================================================================
#include "oSessionManagers.h"

#include "oFightAI.h"

oCGuildAttitudeTable* oCGuildAttitudeTable::Load()
{
    return new oCGuildAttitudeTable;
}

void oLoadFightAITables()
{
    oLoadFightAI();
}
