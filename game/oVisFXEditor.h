// ============================================================================
//  oVisFXEditor.h - the visual-effect editor (the magic editor)
//
//  "EDIT FX name" on the game console plays a CFX_BASE effect from the player
//  at the nearest NPC (or at a point ahead of the player) and opens two
//  consoles: one on the effect's script fields (left) and one on its active
//  emitter key (right). Changing a field changes the running effect; unknown
//  effects and keys get empty instances appended to "config\visualfxinst.d"
//  in the scripts directory, and the effect script set is parsed again.
//
//  Instance names written into the scripts must be identifiers (letters,
//  digits, "_"): any other name is answered "fx id invalid" and nothing is
//  written. A console that is replaced while it evaluates the very line that
//  replaces it is emptied and deleted at the next line, never under itself.
//  The consoles edit the effect's own memory: when the effect goes (STOP,
//  another effect, or its vob leaving the world) they are emptied with it.
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zString.h"

class CFXVis_Base;
class zCCommandConsole;
class zCVob;

// ---- The console evaluators and change callbacks ----------------------------------------------
int         EvalFXCommand(const zTEXT& line, zTEXT& reply);         // EDIT FX, SETDRAWBBOX, DRAWTRJ, RESET, RESETALL, STOP
int         EvalFXKeyCommand(const zTEXT& line, zTEXT& reply);      // KEY ..., PLAY
int         OnFXFieldChanged(const zTEXT& field);
int         OnFXKeyFieldChanged(const zTEXT& field);

// ---- Targets and script files -------------------------------------------------------------------
zCVob*      FindFXTarget();                                         // the first NPC but the player within +-2000
int         WriteFXInstance(const zTEXT& name);                     // 1 when appended and the set parsed again
int         WriteEmitterKeyInstance(const zTEXT& name);

// Where the editor finds the player (the game's player when null; tests).
extern zCVob* (*oVisFXEditorPlayer)();

// ---- Read by tests ----------------------------------------------------------------------------------
CFXVis_Base*      GetEditorFX();                                    // the current effect, or null
zCCommandConsole* GetFXConsole();
zCCommandConsole* GetFXKeyConsole();
void        ResetVisFXEditor();                                     // effect and consoles deleted, switches off
