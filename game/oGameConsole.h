// ============================================================================
//  oGameConsole.h - the engine's and the game's console commands and the
//  two tuning consoles
//
//  The engine's start-up registers its 22 diagnostic commands on zcon with
//  EvalEngineCommand; the first opening of the console by the debug keys
//  (ToggleConsole) adds the game's 52 command lines and ConsoleEvalFunc
//  after it. Both evaluators act on the console's world and the current
//  session at the time a line is entered.
//
//  oEngineCommands.cpp     the engine's commands
//  oGameConsole.cpp        the game's commands
//  oTuningConsoles.cpp     the species and combat consoles
// ============================================================================
#pragma once

#include "zAlgebra.h"
#include "zString.h"

class oCNpc;
class zCCommandConsole;
class zCMesh;
class zCVob;

// ---- The engine's commands ----------------------------------------------------------------------------
int         EvalEngineCommand(const zTEXT& line, zTEXT& reply);     // 1 when handled
void        PrintRendererStatistics();
zCVob*      FindVobByCommandWord(const zTEXT& line, int wordNumber);    // non-zero number: ID, else name

// ---- The game's commands ------------------------------------------------------------------------------
void        ToggleConsole();                        // registers the commands at the first call
void        RegisterConsoleCommands();
int         ConsoleEvalFunc(const zTEXT& line, zTEXT& reply);
void        ConsoleInsertInstance(const zTEXT& instanceName, zTEXT& reply);
void        ConsoleGotoWaypoint(const zTEXT& waypointName, zTEXT& reply);
void        ToggleFullScreen();
void        SavePlayerPosition();
void        LoadPlayerPosition();
void        MarkOccluderPolys(zCMesh* mesh);        // "Occluder_Poly_Mat" on the occluder polygons

// ---- The tuning consoles (oTuningConsoles.cpp) ------------------------------------------------------------
void        OpenSpeciesConsole();
void        OpenCombatConsole();
int         OnSpeciesChanged(const zTEXT& name);
zCCommandConsole* GetSpeciesConsole();              // null when none is open
zCCommandConsole* GetCombatConsole();
void        CheckTuningConsoles();                  // a console of a former player is deleted
void        RedrawSpeciesConsole();                 // each frame while it is shown
void        ResetTuningConsoles();                  // both deleted

// ---- Read by tests ------------------------------------------------------------------------------------
int         AreConsoleCommandsRegistered();
oCNpc*      GetLastInsertedNpc();
zCCommandConsole* GetInstanceConsole();             // the instance-editing console, or null
void        ResetGameConsole();                     // consoles deleted, every flag and global cleared

// ----------------------------------------------------------------------------
//  What the commands ask of the model, sound-manager and particle layers,
//  which fill the table when they are linked in (tests fill it with
//  recording doubles). A null entry does nothing; a null lookup finds nothing.
// ----------------------------------------------------------------------------
struct oTConsoleCalls {
    // Models: the skeleton display, the player's ani instances by name
    // (null when the model has none), starting one, random anis, overlays.
    void        (*ToggleModelSkeleton)() = nullptr;
    void*       (*GetAniInst)(oCNpc* npc, const zTEXT& aniName) = nullptr;
    void        (*StartAniInst)(oCNpc* npc, void* ani, int mode) = nullptr;
    void        (*AddRandomAniEntry)(void* ani, void* randomAni, int weight) = nullptr;
    void        (*SetRandomFrequency)(void* ani, float seconds) = nullptr;
    void        (*ApplyOverlayMds)(oCNpc* npc, const zTEXT& mdsName) = nullptr;
    void        (*BuildAniTable)(oCNpc* npc) = nullptr;                 // the human AI's animation table

    // The sound manager's debug output.
    void        (*ToggleSoundManagerDebug)() = nullptr;

    // The particle-effect editor: made on first use, bound to the world.
    void        (*ParticleReset)() = nullptr;
    void        (*ParticleSetEmitter)(const zTEXT& instanceName) = nullptr;
    void        (*ParticleSetPosition)(const zVEC3& position) = nullptr;
    void        (*ParticleRecreate)() = nullptr;
    void        (*ParticleWriteInstanceFile)(const zTEXT& instanceName) = nullptr;
    void        (*ParticleEditInstance)() = nullptr;
};

extern oTConsoleCalls oconsoleCalls;
