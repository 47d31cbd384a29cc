// ============================================================================
//  oNpc_Routine.cpp - the daily routine of the NPC state machine
// ============================================================================
#include "oNpc_States.h"

#include "oAIHuman.h"
#include "oAI_NpcManager.h"
#include "oNpc.h"
#include "oWorldClock.h"
#include "zParser.h"

namespace {

constexpr int kGuildLastHuman = 17;                             // true guilds above are creatures

} // namespace

void oCNpcStateMachine::FreeRoutines()
{
    for (oCRtnEntry* entry = rtnHead; entry;) {
        // The successor is read before the delete, since the entry cannot be touched afterwards.
        oCRtnEntry* next = entry->next;
        delete entry;
        entry = next;
    }
    // currentRoutine points into the freed list, so it has to be dropped together with the ends.
    rtnHead = rtnTail = currentRoutine = nullptr;
    rtnCount = 0;
}

void oCNpcStateMachine::RunDailyRoutineFunction()
{
    if (!npc || npc->block.dailyRoutine < 0)
        return;
    SetSelf();
    CallFunction(npc->block.dailyRoutine);
}

void oCNpcStateMachine::InsertRoutine(int h1, int m1, int h2, int m2, int func, const zTEXT& waypoint)
{
    auto* entry = new oCRtnEntry;
    entry->hour1 = h1;
    entry->min1 = m1;
    entry->hour2 = h2;
    entry->min2 = m2;
    entry->stateFunc = func;
    entry->wpName = waypoint;
    // Appending keeps the order of insertion, which decides in FindRoutineEntry: of two entries
    // with overlapping times the earlier inserted one wins.
    if (rtnTail)
        rtnTail->next = entry;
    else
        rtnHead = entry;
    rtnTail = entry;
    rtnCount++;
}

oCRtnEntry* oCNpcStateMachine::FindRoutineEntry()
{
    oCWorldClock* clock = GetWorldClock();
    for (oCRtnEntry* entry = rtnHead; entry && clock; entry = entry->next)
        if (clock->IsTimeBetween(entry->hour1, entry->min1, entry->hour2, entry->min2))
            return entry;
    // With no fitting entry, or no clock, the NPC falls back to the NONE state, which also clears
    // its queued commands.
    ChangeProgramState(NPC_AISTATE_NONE);
    return nullptr;
}

void oCNpcStateMachine::StartRoutineState()
{
    currentRoutine = FindRoutineEntry();                                        // 1
    if (!currentRoutine)
        return;
    // The times are copied because RunScriptState tests these fields to decide between looping and
    // ending.
    currentRoutine->GetTime(timeHour1, timeMin1, timeHour2, timeMin2);          // 2
    if (npc)                                                                    // 3
        npc->block.scriptWp.Set(currentRoutine->wpName);
    StartScriptState(currentRoutine->stateFunc, -1, 0);                         // 4
    // This has to follow StartScriptState, whose ClearState sets inRoutine to 0.
    inRoutine = 1;                                                              // 5
}

void oCNpcStateMachine::ApplyRoutineModes()
{
    if (!npc || npc->IsPlayer() || npc->GetTrueGuild() > kGuildLastHuman)
        return;
    oCAI_NpcManager* manager = npc->CreateNpcManager();
    const int fightMode = npc->GetFightMode();
    // An empty hand with weaponRtn set draws. If hand and routine agree, only a differing walk
    // mode is queued. A weapon held without weaponRtn is put away.
    if (fightMode == 0 && weaponRtn) {
        manager->QueueDrawWeapon(-1);
    } else if (fightMode == 0 || weaponRtn) {
        const int walkMode = npc->humanAI ? npc->humanAI->GetWalkMode() : 0;
        if (walkmodeRtn != walkMode)
            manager->QueueSetWalkMode(walkmodeRtn);
    } else {
        manager->QueueRemoveWeapon();
    }
}
