// ============================================================================
//  oEngineCommands.cpp - the engine's console commands
//
//  The engine's start-up registers its diagnostic commands and their
//  evaluator with the console here. None are registered yet.
// ============================================================================
#include "oGameHooks.h"

void RegisterEngineCommands()
{
}
