// ============================================================================
//  oNpc_States_Archive.cpp - the state machine in savegames
//
//  A savegame keeps the state by name: the scripts of another build number
//  their symbols differently, so a script state finds its start, loop and
//  end functions again by the name, and the perception set by "PERC_" and
//  the name. The routine is not kept: binding the character rebuilt it.
// ============================================================================
#include "oNpc_States.h"

#include "oNpc.h"
#include "zAIManager.h"
#include "zArchiver.h"
#include "zError.h"
#include "zParser.h"

namespace {

constexpr int kWalkModes = 6;                                   // 0..5

// An int entry that must lie in first..last: else reported, `fallback`.
int ReadRanged(zCArchiver& arc, const char* name, int first, int last, int current, int fallback)
{
    int value = current;
    arc.ReadInt(name, value);
    if (value >= first && value <= last)
        return value;
    zLOG::Warn(zTEXT("U:NPC:Load: state machine's ") + name + " " + zTEXT(value) + " is none of " + zTEXT(first)
               + ".." + zTEXT(last) + ": " + zTEXT(fallback) + " taken");
    return fallback;
}

} // namespace

void oCNpcStateMachine::Archive(zCArchiver& arc)
{
    if (!arc.InSaveGame())
        return;
    arc.WriteObject("npc", npc);
    arc.WriteInt("percCurrent", percCurrent);
    arc.WriteBool("script", script);
    arc.WriteBool("scriptFunc", scriptFunc);
    arc.WriteBool("scriptOnce", scriptOnce);
    // The state's own name: a program state's is "ZS_" + its name, which
    // binds its perception set again (symbols 0..7 are other things).
    arc.WriteString("scriptName", stateName);
    arc.WriteInt("scriptState", scriptState);
    arc.WriteInt("scriptPhase", scriptPhase);
    arc.WriteInt("timeHour1", timeHour1);
    arc.WriteInt("timeMin1", timeMin1);
    arc.WriteInt("timeHour2", timeHour2);
    arc.WriteInt("timeMin2", timeMin2);
    arc.WriteInt("lastState", lastState);
    arc.WriteBool("inRoutine", inRoutine);
    arc.WriteInt("lastRoutine", lastRoutine);
    arc.WriteInt("lastRtnPhase", lastRtnPhase);
    arc.WriteInt("walkmodeRtn", walkmodeRtn);
    arc.WriteInt("weaponRtn", weaponRtn);
    arc.WriteInt("inCutscene", IsInCutscene());
}

void oCNpcStateMachine::Unarchive(zCArchiver& arc)
{
    if (!arc.InSaveGame())
        return;
    // "npc" names the character being read: the machine stays its own.
    const unsigned mark = zAIReadMark();
    zCObject* owner = arc.ReadObject("npc", nullptr);
    if (owner && owner != npc) {
        zLOG::Warn("U:NPC:Load: the state machine names another object as its character: its own kept");
        if (!dynamic_cast<zCVob*>(owner))
            zAIPutAsideIfRead(owner, mark);
    }
    arc.ReadInt("percCurrent", percCurrent);
    arc.ReadBool("script", script);
    arc.ReadBool("scriptFunc", scriptFunc);
    arc.ReadBool("scriptOnce", scriptOnce);
    arc.ReadString("scriptName", stateName);
    arc.ReadInt("scriptState", scriptState);
    arc.ReadInt("scriptPhase", scriptPhase);
    arc.ReadInt("timeHour1", timeHour1);
    arc.ReadInt("timeMin1", timeMin1);
    arc.ReadInt("timeHour2", timeHour2);
    arc.ReadInt("timeMin2", timeMin2);
    arc.ReadInt("lastState", lastState);
    arc.ReadBool("inRoutine", inRoutine);
    arc.ReadInt("lastRoutine", lastRoutine);
    arc.ReadInt("lastRtnPhase", lastRtnPhase);
    walkmodeRtn = ReadRanged(arc, "walkmodeRtn", 0, kWalkModes - 1, walkmodeRtn, 0);
    arc.ReadInt("weaponRtn", weaponRtn);
    int cutscene = IsInCutscene();
    arc.ReadInt("inCutscene", cutscene);
    SetInCutscene(cutscene ? 1 : 0);
    script = script ? 1 : 0;
    stateFunc = loopFunc = endFunc = 0;
    if (script) {
        const int func = stateName.empty() ? -1 : IndexOf(stateName);
        if (!IsScriptFunction(func)) {
            zLOG::Warn("U:NPC:Load: the script state \"" + stateName + "\" is no function of the scripts: state 0");
            script = 0;
            scriptState = NPC_AISTATE_NONE;
            stateName = zTEXT("ZS_") + GetProgramStateName(NPC_AISTATE_NONE);
        } else {
            scriptState = stateFunc = func;
            loopFunc = IndexOf(stateName + "_LOOP");
            endFunc = IndexOf(stateName + "_END");
        }
    } else if (!scriptFunc && (scriptState < 0 || scriptState >= NPC_NUM_PROGRAM_STATES)) {
        zLOG::Warn("U:NPC:Load: program state " + zTEXT(scriptState) + " is none of 0..7: state 0");
        scriptState = NPC_AISTATE_NONE;
        stateName = zTEXT("ZS_") + GetProgramStateName(NPC_AISTATE_NONE);
    }
    RebindPerception();
}

void oCNpcStateMachine::RebindPerception()
{
    zCScriptParser* parser = GetParser();
    if (!parser)
        return;
    if (parser->GetIndex("PERC_" + stateName) < 0 && parser->GetIndex("PERC_DEFAULT") < 0)
        return;
    BindPerception(stateName);
}
