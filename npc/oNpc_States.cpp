// ============================================================================
//  oNpc_States.cpp - the NPC state machine: program and script states,
//  reactions, perception sets and cutscenes
// ============================================================================
#include "oNpc_States.h"

#include "oAIHuman.h"
#include "oAI_NpcManager.h"
#include "oMission.h"
#include "oNpc.h"
#include "oWorld.h"
#include "oWorldClock.h"
#include "zCSPlayerContext.h"
#include "zError.h"
#include "zParser.h"

oCWorldClock* oCNpcStateMachine::clockOverride = nullptr;
zCScriptParser* oCNpcStateMachine::parserOverride = nullptr;

namespace {

const char* const kProgramStateNames[oCNpcStateMachine::NPC_NUM_PROGRAM_STATES] = {
    "NONE", "DEAD", "FOLLOW", "ATTACK", "DIALOG", "SLEEP", "CUTSCENE", "SOULLESS",
};

} // namespace

oCNpcStateMachine::~oCNpcStateMachine()
{
    FreeRoutines();
}

const char* oCNpcStateMachine::GetProgramStateName(int state)
{
    // A negative number is no program state either: the table is never read
    // outside it.
    return state >= 0 && state < NPC_NUM_PROGRAM_STATES ? kProgramStateNames[state] : "";
}

oCWorldClock* oCNpcStateMachine::GetWorldClock()
{
    // A clock set here takes precedence over the session's. Without either the result is null,
    // which callers have to expect.
    if (clockOverride)
        return clockOverride;
    return ogameSessionLink ? ogameSessionLink->GetWorldClock() : nullptr;
}

zCScriptParser* oCNpcStateMachine::GetParser()
{
    return parserOverride ? parserOverride : ogameParser;
}

// ----------------------------------------------------------------------------
//  Helpers
// ----------------------------------------------------------------------------

bool oCNpcStateMachine::IsScriptFunction(int func) const
{
    zCScriptParser* parser = GetParser();
    // Index 0 and negative numbers are rejected without a lookup, so a missing function, which
    // IndexOf gives as -1, fails here too.
    const zCScriptSymbol* symbol = parser && func > 0 ? parser->GetSymbol(func) : nullptr;
    return symbol && symbol->type == zPAR_TYPE_FUNC && symbol->HasFlag(zPAR_FLAG_CONST) &&
           !symbol->HasFlag(zPAR_FLAG_EXTERNAL);
}

int oCNpcStateMachine::IndexOf(const zTEXT& name) const
{
    zCScriptParser* parser = GetParser();
    return parser ? parser->GetIndex(name) : -1;
}

void oCNpcStateMachine::SetSelf()
{
    if (zCScriptParser* parser = GetParser())
        parser->SetInstanceByName("SELF", npc);
}

void oCNpcStateMachine::CallFunction(int func)
{
    // Only defined script functions run: a func field of any value may name
    // a variable, an engine function or nothing at all.
    if (IsScriptFunction(func))
        zCScriptParser::CallScriptFunction(GetParser(), func);
}

int oCNpcStateMachine::GetPerceptionPriority(int perception) const
{
    return perception >= 0 && perception < NPC_PERC_COUNT ? percPriority[perception] : -1;
}

// The first of several equal priorities wins. With every priority at 0 the result is perception 0
// and not -1, so callers have to test the priority as well.
int oCNpcStateMachine::GetHighestPerception() const
{
    int best = -1, bestPriority = -1;
    for (int i = 0; i < NPC_PERC_COUNT; i++)
        if (percPriority[i] > bestPriority) {
            bestPriority = percPriority[i];
            best = i;
        }
    return best;
}

int oCNpcStateMachine::GetNextLowerPerception(int perception) const
{
    // Only priorities strictly between 0 and the given one count. From 90, with others at 90, 40
    // and 0, the next is the one at 40; the second 90 is passed over. An unknown perception has
    // the limit -1 and gives -1.
    const int limit = GetPerceptionPriority(perception);
    int best = -1, bestPriority = 0;
    for (int i = 0; i < NPC_PERC_COUNT; i++)
        if (percPriority[i] > 0 && percPriority[i] < limit && percPriority[i] > bestPriority) {
            bestPriority = percPriority[i];
            best = i;
        }
    return best;
}

// ----------------------------------------------------------------------------
//  State changes
// ----------------------------------------------------------------------------

void oCNpcStateMachine::ClearState()
{
    stateName.clear();
    // percCurrent drops to 0 here, so callers set their own perception after this call, never
    // before it.
    scriptPhase = scriptState = script = scriptFunc = inRoutine = scriptOnce = percCurrent = 0;
    SetInCutscene(0);
    if (!npc)
        return;
    // The manager is read and not created, as without one there is nothing to delete. The stand
    // below is queued after the deletion so that it survives.
    if (oCAI_NpcManager* manager = npc->npcManager)
        manager->DeleteAllCommands();
    // A body out of its stand first goes back to it.
    if (npc->humanAI && !npc->humanAI->IsInStandState())
        npc->CreateNpcManager()->QueueStand(0);
}

void oCNpcStateMachine::ChangeProgramState(int state)
{
    stateChangeAllowed = 1;
    // The old state is saved before ClearState zeroes it. This order holds in each of the four
    // ways to change a state.
    lastState = scriptState;
    ClearState();
    if (state < 0 || state >= NPC_NUM_PROGRAM_STATES) {
        zLOG::Warn("U:NPC:Unknown AI-State : " + zTEXT(state));
        return;
    }
    scriptState = state;
    // Number 3 gives the name ZS_ATTACK, and BindPerception then looks for the set PERC_ZS_ATTACK.
    stateName = zTEXT("ZS_") + kProgramStateNames[state];
    BindPerception(stateName);
}

int oCNpcStateMachine::ChangeProgramStatePerc(int state, int perception)
{
    stateChangeAllowed = 1;
    lastState = scriptState;
    ClearState();
    script = 0;
    if (state < 0 || state >= NPC_NUM_PROGRAM_STATES) {
        zLOG::Warn("U:NPC:Unknown AI-State : " + zTEXT(state));
        return 0;
    }
    scriptState = state;
    stateName = zTEXT("ZS_") + kProgramStateNames[state];
    // The perception is set before BindPerception overwrites the priorities, so it is handled
    // while the set it fired from is still in place.
    if (perception >= 0)
        SetCurrentPerception(perception);
    BindPerception(stateName);
    return 1;
}

// While changes are not allowed the running state stays untouched. An unknown function is noticed
// only after the clearing, so the NPC is then left without a state. No script runs here; DoAI
// starts it once the queue is empty.
int oCNpcStateMachine::StartScriptState(int func, int perception, int once)
{
    if (!stateChangeAllowed)
        return 0;
    lastState = scriptState;
    ClearState();
    if (!IsScriptFunction(func)) {
        zLOG::Warn("U:NPC:Unknown AI-Script-State : " + zTEXT(func));
        return 0;
    }
    script = 1;
    scriptState = func;
    stateName = GetParser()->GetSymbol(func)->name;
    scriptPhase = 0;
    if (perception >= 0)
        SetCurrentPerception(perception);
    BindPerception(stateName);
    scriptOnce = once;
    stateFunc = func;
    // A state ZS_SIT gets the loop ZS_SIT_LOOP and the end ZS_SIT_END. A missing one is stored as
    // -1, and RunScriptState skips the call but still moves the phase on.
    loopFunc = IndexOf(stateName + "_LOOP");
    endFunc = IndexOf(stateName + "_END");
    return 1;
}

int oCNpcStateMachine::CallScriptFunc(int func, int perception, int endCurrent)
{
    if (!stateChangeAllowed)
        return 0;
    lastState = scriptState;
    // Without endCurrent the queued commands survive, although the script state itself is ended
    // below in either case.
    if (endCurrent)
        ClearState();
    if (!IsScriptFunction(func)) {
        zLOG::Warn("U:NPC:Unknown AI-Script-Func : " + zTEXT(func));
        return 0;
    }
    scriptState = script = 0;
    // This flag tells DoAI to release percCurrent once the commands the function queued are done.
    // As scriptState is 0, the daily routine then takes over.
    scriptFunc = 1;
    inRoutine = 0;
    SetInCutscene(0);
    stateName = GetParser()->GetSymbol(func)->name;
    scriptPhase = 0;
    if (perception >= 0)
        SetCurrentPerception(perception);
    BindPerception(stateName);
    // The script runs before this returns, so name, phase and perceptions are set first.
    zCScriptParser::CallScriptFunction(GetParser(), func);
    return 1;
}

void oCNpcStateMachine::SetStateTime(int h1, int m1, int h2, int m2, const zTEXT& waypoint)
{
    timeHour1 = h1;
    timeMin1 = m1;
    timeHour2 = h2;
    timeMin2 = m2;
    if (npc)
        npc->block.scriptWp.Set(waypoint);
}

void oCNpcStateMachine::BindPerception(const zTEXT& name)
{
    zCScriptParser* parser = GetParser();
    // A state without a set of its own uses PERC_DEFAULT. Without a parser the index stays -1,
    // which keeps the lines below from using the null parser.
    int index = parser ? parser->GetIndex("PERC_" + name) : -1;
    if (index < 0 && parser)
        index = parser->GetIndex("PERC_DEFAULT");
    const zCScriptSymbol* symbol = index >= 0 ? parser->GetSymbol(index) : nullptr;
    // Each early return leaves the priorities of the former set in force.
    if (!symbol || symbol->type != zPAR_TYPE_INSTANCE) {
        zLOG::Warn("U:NPC:Default-Percetion not found.");
        return;
    }
    // The set writes into the 22 priorities as its class lays them out: a
    // class of another size would write past them or leave some unset.
    const int classIndex = parser->GetBaseClass(index);
    const zCScriptSymbol* cls = classIndex >= 0 ? parser->GetSymbol(classIndex) : nullptr;
    if (!cls || cls->type != zPAR_TYPE_CLASS || cls->GetOffset() != NPC_PERC_CLASS_SIZE) {
        zLOG::Warn("U:NPC:Perception " + symbol->name + " not bound: its class is not of " +
                   zTEXT(int(NPC_PERC_CLASS_SIZE)) + " bytes");
        return;
    }
    // The instance is built directly over percPriority, so the script's values take effect without
    // a copy.
    parser->CreateInstance(index, percPriority);
}

// ----------------------------------------------------------------------------
//  The frame
// ----------------------------------------------------------------------------

void oCNpcStateMachine::DoAI()
{
    if (!npc)
        return;
    const bool isPlayer = npc->IsPlayer();
    if (!isPlayer && npc->humanAI)                                              // 1
        npc->humanAI->GetUpFromGround();
    oCAI_NpcManager* manager = npc->npcManager;
    // The queue runs before the test for emptiness below, so commands that finish in this frame
    // let the state go on in the same frame.
    npc->aiHost.ProcessQueue();                                                 // 2
    if (IsInCutscene()) {                                                       // 3
        UpdateCutscene();
        return;
    }
    // States of NPCs wait until their commands are done. The player's states are not run from here
    // at all.
    if (isPlayer || (manager && !manager->IsEmpty()))                           // 4
        return;
    if (scriptFunc) {                                                           // 5
        scriptFunc = 0;
        percCurrent = 0;
    }
    // A routine state started here sets script, so its first step already runs below in this
    // frame.
    if (scriptState == 0)                                                       // 6
        StartRoutineState();
    if (script) {                                                               // 7
        RunScriptState();
        return;
    }
    if (!npc->humanAI)                                                          // 8
        return;
    if (scriptState == NPC_AISTATE_ATTACK)
        npc->humanAI->RunFightStep();
    else if (scriptState == NPC_AISTATE_DIALOG)
        npc->humanAI->UpdateDialogTimer();
}

void oCNpcStateMachine::RunScriptState()
{
    SetSelf();
    auto startStep = [this] {
        if (stateFunc > 0)
            CallFunction(stateFunc);
        if (inRoutine)
            lastRoutine = stateFunc;
        scriptPhase = 1;
    };
    auto loopStep = [this] {
        if (loopFunc > 0)
            CallFunction(loopFunc);
        if (inRoutine)
            lastRoutine = loopFunc;
        scriptPhase = 2;
    };
    auto endStep = [this] {
        if (endFunc > 0)
            CallFunction(endFunc);
        // With scriptState at 0 the next DoAI that gets this far picks a routine entry again, and
        // percCurrent at 0 lets weaker perceptions through.
        percCurrent = script = scriptState = scriptPhase = 0;
    };
    // A reaction takes one step per call: start, then a single loop, then the end. The time window
    // is not looked at.
    if (scriptOnce) {
        if (scriptPhase == 0)
            startStep();
        else if (scriptPhase == 1)
            loopStep();
        else
            endStep();
        return;
    }
    oCWorldClock* clock = GetWorldClock();
    // For a window from 8 to 12 the state starts once, loops on each call and ends on the first
    // call after the window closes. Without a clock it goes straight to its end.
    if (clock && clock->IsTimeBetween(timeHour1, timeMin1, timeHour2, timeMin2)) {
        if (scriptPhase == 0)
            startStep();
        else
            loopStep();
        if (inRoutine) {
            // A routine holds no priority of its own, so each enabled perception can break into
            // it.
            percCurrent = 0;
            lastRtnPhase = scriptPhase;
        }
    } else {
        endStep();
    }
}

zTEXT oCNpcStateMachine::GetStateText() const
{
    // A routine state ZS_SIT in its loop with percCurrent 0 reads ZS_SIT_LOOP/R/S/(0).
    zTEXT text = stateName;
    if (script && scriptPhase > 1)
        text += "_LOOP";
    text += "/";
    if (inRoutine)
        text += "R/";
    if (script)
        text += "S/";
    if (IsInCutscene())
        text += "CS/";
    return text + "(" + zTEXT(percCurrent) + ")";
}

// ----------------------------------------------------------------------------
//  Cutscenes
// ----------------------------------------------------------------------------

void oCNpcStateMachine::SetCutscene(zCCSPlayerContext* context)
{
    if (npc)
        npc->aiHost.SetCutscene(context);
}

void oCNpcStateMachine::SetInCutscene(int on)
{
    // The flag lives in the NPC's aiHost and not in the state machine, so without an NPC nothing
    // is kept and IsInCutscene gives 0.
    if (npc)
        npc->aiHost.inCutscene = on;
}

int oCNpcStateMachine::IsInCutscene() const
{
    return npc ? npc->aiHost.inCutscene : 0;
}

void oCNpcStateMachine::UpdateCutscene()
{
    if (npc)
        npc->aiHost.UpdateCutscene();
}
