// ============================================================================
//  oSessionManagers.h - what a game session keeps of the NPC layer
//
//  The guild attitudes (oGuilds.h), the dialogue infos (oInfo.h), the news
//  (oNews.h) and the voice modules (oSVM.h) that a session owns, the
//  fight-AI tables its construction loads (the cutscene player: oCSPlayer.h),
//  and the game's script built-ins, registered with their signatures.
// ============================================================================
#pragma once

#include "oCSPlayer.h"
#include "oGuilds.h"
#include "oInfo.h"
#include "oNews.h"
#include "oSVM.h"
#include "zString.h"

class oCWorldClock;
class zCScriptParser;
class zCView;
class zCVob;

// ----------------------------------------------------------------------------
//  The game's script built-ins
// ----------------------------------------------------------------------------
void        oLoadFightAITables();                               // run by every session's construction
// Registers the built-ins and the clock's "wld_hour" and "wld_min" with the
// game parser; the clock must outlive the registration (it is bound by address).
void        oDefineExternals(zCScriptParser* parser, oCWorldClock* clock);
int         oGetNumExternals();                                 // the functions it registers: 155
extern zCView* oscriptTextView;                                 // where Print and the AI commands write
