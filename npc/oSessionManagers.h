// ============================================================================
//  oSessionManagers.h - what a game session keeps of the NPC layer
//
//  The guild attitudes, the dialogue infos, the news and the voice modules
//  that a session owns, the fight-AI tables its construction loads (the
//  cutscene player: oCSPlayer.h), and the game's script built-ins. These are their least
//  forms: they hold no data yet, but are made, kept and freed as the session
//  does with the real ones, and the built-ins the project's scripts call are
//  registered with their signatures.
// ============================================================================
#pragma once

#include "oCSPlayer.h"
#include "zString.h"

class oCWorldClock;
class zCScriptParser;
class zCView;
class zCVob;

class oCGuildAttitudeTable {
public:
    static oCGuildAttitudeTable* Load();                        // a new table, owned by the caller
    void            Release() {}                                // its contents; the owner deletes it
};

class oCDialogInfoList {
public:
    explicit        oCDialogInfoList(zCScriptParser* parser) : parser(parser) {}
    zCScriptParser* GetParser() const { return parser; }

private:
    zCScriptParser* parser;                                     // not owned
};

class oCNewsSystem {};                                          // no initialisation of its own

class oCVoiceModules {
public:
    void            Init() {}
    void            Release() {}
};


// ----------------------------------------------------------------------------
//  The game's script built-ins
// ----------------------------------------------------------------------------
void        oLoadFightAITables();                               // run by every session's construction
// Registers the built-ins and the clock's "wld_hour" and "wld_min" with the
// game parser; the clock must outlive the registration (it is bound by address).
void        oDefineExternals(zCScriptParser* parser, oCWorldClock* clock);
int         oGetNumExternals();                                 // the functions it registers: 155
extern zCView* oscriptTextView;                                 // where Print and the AI commands write
