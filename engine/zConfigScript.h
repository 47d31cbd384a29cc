// ============================================================================
//  zConfigScript.h - the game's script parser, and config.d read through it
//
//  The game's scripts are compiled into one global parser object. Before they
//  are, the directory configuration borrows it for config.d: it is reset,
//  compiles config.d with both parse-cache flags off, gives out the keys'
//  texts, and is reset again. zInstallConfigScript connects that reader (and
//  the parser's directory changes) to zCConfig; the engine's start-up calls it
//  before the configuration is read.
// ============================================================================
#pragma once

#include "zString.h"

class zCScriptParser;

zCScriptParser& zGetGameParser();               // made on first use (5000 symbols), freed at exit
void            zInstallConfigScript();         // zCConfig::scriptReader and the parser's directory hook
