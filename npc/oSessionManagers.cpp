// ============================================================================
//  oSessionManagers.cpp - the fight-AI tables a session's construction loads
//  (the game's script built-ins: oGame_Externals.cpp)
// ============================================================================
#include "oSessionManagers.h"

#include "oFightAI.h"

void oLoadFightAITables()
{
    oLoadFightAI();
}
