// ============================================================================
//  oNpc_States.h - oCNpcStateMachine, what an NPC does when its queue is empty,
//  and oCRtnEntry, one entry of its daily routine
//
//  Every NPC carries one state machine. With an empty command queue it runs
//  one of eight program states ("ZS_NONE" ... "ZS_SOULLESS"), a script AI
//  state of up to three functions (name, name + "_LOOP", name + "_END"), a
//  single reaction function, its daily routine or a cutscene. Script states
//  act by queueing commands through the built-ins; the machine calls their
//  next function only once the queue ran dry. Each state binds a perception
//  set, "PERC_" + its name, whose 22 priorities say which perceptions may
//  interrupt it.
//
//  The routine is a list of time windows with a state and a waypoint, built
//  by the built-in TA from the NPC's dailyRoutine function. Whenever nothing
//  else runs, the first entry whose window holds the game time now runs as
//  a routine state, looping while the window holds.
//
//  oNpc_States.cpp   program and script states, perceptions, cutscenes
//  oNpc_Routine.cpp  the daily routine
// ============================================================================
#pragma once

#include <cstdint>

#include "zString.h"

class oCNpc;
class oCWorldClock;
class zCArchiver;
class zCCSPlayerContext;
class zCScriptParser;

// ----------------------------------------------------------------------------
//  oCRtnEntry - one routine entry, in the order of its fields
// ----------------------------------------------------------------------------
struct oCRtnEntry {
    oCRtnEntry*     next = nullptr;
    int             hour1 = 0, min1 = 0;                        // start of the window
    int             hour2 = 0, min2 = 0;                        // end of the window (inclusive)
    int             stateFunc = 0;                              // symbol index of the state's start function
    zTEXT           wpName;
    int             instance = -1;                              // never read

    void            GetTime(int& h1, int& m1, int& h2, int& m2) const { h1 = hour1; m1 = min1; h2 = hour2; m2 = min2; }
    zTEXT           GetWaypoint() const { return wpName; }      // a copy
};

// ----------------------------------------------------------------------------
//  oCNpcStateMachine
// ----------------------------------------------------------------------------
class oCNpcStateMachine {
public:
    enum {
        NPC_PERC_COUNT      = 22,
        NPC_PERC_CLASS_SIZE = NPC_PERC_COUNT * 4,               // the script class of the perception sets
        NPC_NUM_PROGRAM_STATES = 8,
    };
    enum oTProgramState {
        NPC_AISTATE_NONE, NPC_AISTATE_DEAD, NPC_AISTATE_FOLLOW, NPC_AISTATE_ATTACK, NPC_AISTATE_DIALOG,
        NPC_AISTATE_SLEEP, NPC_AISTATE_CUTSCENE, NPC_AISTATE_SOULLESS,
    };

                    oCNpcStateMachine() = default;              // all zero, state changes allowed
                    oCNpcStateMachine(const oCNpcStateMachine&) = delete;
    oCNpcStateMachine& operator=(const oCNpcStateMachine&) = delete;
                    ~oCNpcStateMachine();                       // frees the routine entries

    void            InitValues(oCNpc* owner) { npc = owner; }
    static const char* GetProgramStateName(int state);          // "NONE" ... "SOULLESS"; "" outside 0..7

    // ---- states (oNpc_States.cpp) ----
    void            ClearState();
    void            ChangeProgramState(int state);              // 0..7; others warned, the state stays cleared
    int             ChangeProgramStatePerc(int state, int perception);   // 0: an unknown state
    int             StartScriptState(int func, int perception, int once);   // 1 started
    int             CallScriptFunc(int func, int perception, int endCurrent);   // 1 called
    void            SetStateTime(int h1, int m1, int h2, int m2, const zTEXT& waypoint);
    void            BindPerception(const zTEXT& stateName);
    // Savegames only (oNpc_States_Archive.cpp). A script state comes back by
    // its name with its three functions; then RebindPerception.
    void            Archive(zCArchiver& arc);
    void            Unarchive(zCArchiver& arc);
    void            RebindPerception();                         // "PERC_" + the state, else "PERC_DEFAULT"; silent
    int             GetProgramState() const { return script ? -1 : scriptState; }
    void            DoAI();
    void            RunScriptState();
    int             GetLastState() const { return lastState; }
    int             GetLastRoutine() const { return lastRoutine; }
    void            SetScriptOnce(int once) { scriptOnce = once; }
    int             GetScriptOnce() const { return scriptOnce; }
    int             IsInRoutine() const { return inRoutine; }
    zTEXT           GetStateText() const;

    // ---- perception priorities ----
    int             CanInterrupt(int perception) const { return percCurrent < GetPerceptionPriority(perception); }
    void            SetCurrentPerception(int perception) { percCurrent = GetPerceptionPriority(perception); }
    int             GetPerceptionPriority(int perception) const;    // -1 outside 0..21
    int             IsPerceptionEnabled(int perception) const { return GetPerceptionPriority(perception) > 0; }
    int             GetHighestPerception() const;               // -1 when all are -1 or lower
    int             GetNextLowerPerception(int perception) const;

    // ---- cutscenes ----
    // Held by the NPC's command host (oNpc_AIHost.cpp), which the cutscene
    // player's commands reach as well.
    void            SetCutscene(zCCSPlayerContext* context);
    void            SetInCutscene(int on);
    int             IsInCutscene() const;
    void            UpdateCutscene();

    // ---- the daily routine (oNpc_Routine.cpp) ----
    void            RunDailyRoutineFunction();
    void            InsertRoutine(int h1, int m1, int h2, int m2, int stateFunc, const zTEXT& waypoint);
    oCRtnEntry*     FindRoutineEntry();                         // none: program state 0
    void            StartRoutineState();
    void            SetRoutineModes(int walkMode, int weapon) { walkmodeRtn = walkMode; weaponRtn = weapon; }
    void            ApplyRoutineModes();
    oCRtnEntry*     GetRoutineList() const { return rtnHead; }
    int             GetNumRoutines() const { return rtnCount; }
    void            FreeRoutines();

    // The clock that decides the windows: the one tests and runners set,
    // else the running session's.
    static oCWorldClock* GetWorldClock();
    static oCWorldClock* clockOverride;
    // The parser whose script functions run: the game's, unless set.
    static zCScriptParser* GetParser();
    static zCScriptParser* parserOverride;

    // ---- the data, in this order ----
    zTEXT           stateName;
    oCNpc*          npc = nullptr;
    int32_t         percPriority[NPC_PERC_COUNT] = {};
    int             percCurrent = 0;
    int             stateChangeAllowed = 1;
    int             script = 0;
    int             scriptFunc = 0;
    int             scriptOnce = 0;
    int             scriptState = 0;
    int             scriptPhase = 0;
    int             stateFunc = 0, loopFunc = 0, endFunc = 0;
    int             timeHour1 = 0, timeMin1 = 0, timeHour2 = 0, timeMin2 = 0;
    int             lastState = 0;
    int             inRoutine = 0;
    int             rtnCount = 0;
    oCRtnEntry*     rtnTail = nullptr;
    oCRtnEntry*     rtnHead = nullptr;
    oCRtnEntry*     currentRoutine = nullptr;
    int             lastRoutine = 0;
    int             lastRtnPhase = 0;
    int             walkmodeRtn = 0, weaponRtn = 0;

private:
    bool            IsScriptFunction(int func) const;
    int             IndexOf(const zTEXT& name) const;           // -1 when absent
    void            CallFunction(int func);
    void            SetSelf();
};
