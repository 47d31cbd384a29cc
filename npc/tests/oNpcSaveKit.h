// ============================================================================
//  oNpcSaveKit.h - what the tests, the fuzz target and the benchmark of NPC
//  savegames share: a game world with the shipped classes, items and AI
//  states, the tests' own characters, and characters as a running game has
//  them (items, queued commands, used slots, a script state)
// ============================================================================
#pragma once

#include "oItem.h"
#include "oNpc.h"
#include "oNpcTestKit.h"
#include "oScriptObject.h"
#include "oSessionManagers.h"
#include "oWorldClock.h"
#include "zAIManager.h"
#include "zArchiver.h"
#include "zParser.h"
#include "z3d.h"
#include "zWorldClasses.h"

#include <fstream>
#include <sstream>
#include <string>

// A file of the shipped scripts (the fuzz target cannot take the hand kit,
// which records the log through the test support).
inline std::string oSaveKitScript(const std::string& rel)
{
    std::ifstream in(std::string(SKARBEL_DATA_DIR) + "/scripts/" + rel, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline const char* oSaveKitScripts()
{
    return "var int ROUTINES;\n"
           "func void Rtn_Guard() { ROUTINES = ROUTINES + 1; TA(self, 0, 24, ZS_KEEPWATCH, \"WP_GATE\"); };\n"
           "instance GUARD(C_NPC) { name[0] = \"Guard\"; guild = 2; attribute[0] = 40; attribute[1] = 40;\n"
           "  attribute[6] = 20; dailyRoutine = Rtn_Guard; scriptWp = \"WP_GATE\"; };\n"
           "instance RIVAL(C_NPC) { name[0] = \"Rival\"; guild = 3; attribute[0] = 30; attribute[1] = 30; };\n"
           "instance PERC_ZS_ATTACK(C_PERCEPTION) { priority[0] = 9; priority[5] = 8; };\n";
}

// Every class list, a game parser with the shipped classes, items and AI
// states and the kit's own characters, a clock at noon.
class oCNpcSaveWorld {
public:
    explicit oCNpcSaveWorld(const char* extra = "")
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), world(zGetWorldClassList()),
          gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList()), items(zGetItemClassList()),
          npcs(zGetNpcClassList()), npcAI(zGetNpcAIClassList())
    {
        oScriptBound::ResetClassSizeChecks();
        oCNpcStateMachine::clockOverride = &clock;
        clock.SetTime(0, 12, 0);
        zCScriptParser& parser = kit.parser;
        parser.SetStopOnError(0);
        oDefineExternals(&parser, &clock);
        parser.ParseText(oSaveKitScript("GAME/GAME_CLASSES.D"), "CLASSES.D");
        parser.ParseText(oSaveKitScript("GAME/GAME_ITEMS.D"), "ITEMS.D");
        parser.ParseText(oSaveKitScript("GAME/GAME_AI.D"), "AI.D");
        parser.ParseText(oSaveKitScripts(), "SAVE.D");
        if (*extra)
            parser.ParseText(extra, "EXTRA.D");
        ok = parser.HasError() == 0;
        parser.RelocateClassMembers("C_NPC", oCNpc::GetScriptBlockOffset());
        parser.RelocateClassMembers("C_ITEM", oCItem::GetScriptBlockOffset());
        parser.Link();
        ok = ok && parser.HasError() == 0;
        ogameParser = &parser;
        oCItem::InstallKind();
        oCNpc::InstallKind();
    }
    ~oCNpcSaveWorld()
    {
        oCNpcStateMachine::clockOverride = nullptr;
        oCWorld::wakeAllNpcsHook = nullptr;
    }

    int Index(const char* name) { return kit.parser.GetIndex(name); }

    // A bound character in the world.
    oCNpc* Make(const char* instance, const zVEC3& at = zVEC3(0, 0, 0))
    {
        auto* npc = new oCNpc;
        npc->BindScriptInstance(Index(instance), 0);
        npc->Enable(at.x, at.y, at.z, nullptr, &kit.world);
        return npc;
    }

    // As a running game has it: ten items (one stack among them), three
    // queued commands, two used slots and the routine's script state.
    oCNpc* MakeBusy(const char* instance, const zVEC3& at)
    {
        oCNpc* npc = Make(instance, at);
        const char* kinds[] = {"BroadSword", "Dagger", "Club", "Mace", "Apple", "Loaf", "Key", "Helmet", "Nugget"};
        for (const char* kind : kinds)
            npc->InsertIntoInventory(new oCItem(Index(kind), 1));
        npc->InsertIntoInventory(new oCItem(Index("Arrow"), 12));
        npc->PutInSlot(NPC_SLOT_SWORD, npc->inventory.IsIn(Index("BroadSword"), 1), 1);
        npc->PutInSlot(NPC_SLOT_HELMET, npc->inventory.IsIn(Index("Helmet"), 1), 1);
        npc->stateMachine.StartScriptState(Index("ZS_KEEPWATCH"), -1, 0);
        npc->npcManager->QueueWait(1.5f);
        npc->npcManager->QueueGoRoute("WP_GATE");
        npc->npcManager->QueueStand(0);
        return npc;
    }

    zCClassRegistration foundation, render, world, gameBase, character, items, npcs, npcAI;
    oCNpcTestWorld kit;
    oCWorldClock clock;
    bool ok = false;
};
