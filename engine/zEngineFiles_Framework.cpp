// ============================================================================
//  zEngineFiles_Framework.cpp - InitEngineFiles with the framework's command
//  line
//
//  A file of its own, so that only a program that runs inside the framework
//  (and so defines the game's application record) links the framework's
//  process entry through it; the tests pass their command lines themselves.
// ============================================================================
#include "zEngineFiles.h"

#include "win.h"

void InitEngineFiles()
{
    // The framework's kept copy: its own switches are already removed.
    InitEngineFiles(zTEXT(winCmdLine ? winCmdLine : ""));
}
