// ============================================================================
//  oNpcHandKit.h - what the tests of items in hand and of thrown things
//  share: the shipped game classes and items with a few characters of the
//  tests' own, bound in a game world, and a recorder of hits and noise
// ============================================================================
#pragma once

#include "oAISound.h"
#include "oItem.h"
#include "oNpc.h"
#include "oNpcScriptKit.h"
#include "oScriptObject.h"
#include "oSessionManagers.h"
#include "z3d.h"
#include "zAIPlayer.h"
#include "zParser.h"
#include "zTestSupport.h"
#include "zWorldClasses.h"

#include <fstream>
#include <sstream>
#include <string>

inline const char* oHandScripts()
{
    return "instance ARCHER(C_NPC) { name[0] = \"Rask\"; guild = 2; attribute[ATR_HITPOINTS] = 20; attribute[ATR_HITPOINTS_MAX] = 40;\n"
           "  attribute[ATR_STRENGTH] = 30; attribute[ATR_DEXTERITY] = 12; };\n"
           "instance DUMMY(C_NPC) { guild = 3; attribute[ATR_HITPOINTS] = 30; attribute[ATR_HITPOINTS_MAX] = 30; };\n"
           "instance CORPSE(C_NPC) { guild = 3; };\n"
           "instance CRATEMOB(C_MOB) { name = \"Crate\"; };\n";
}

// A game world with the shipped scripts bound; the characters are made by
// the test and put into `kit.world`.
class oCHandWorld {
public:
    oCHandWorld()
        : foundation(zGetFoundationClassList()), render(zGetRenderClassList()), world(zGetWorldClassList()),
          gameBase(zGetGameBaseClassList()), character(zGetCharacterClassList()), items(zGetItemClassList()),
          npcs(zGetNpcClassList())
    {
        ok = oParseWithBuiltins(kit, oShippedScript("GAME/GAME_ITEMS.D") + oHandScripts(), "HAND.D");
        oCItem::InstallKind();                                  // stacks split through the world
        othrowCalls.notifyNoise = [](zCVob*) { noises++; };
        noises = 0;
    }
    ~oCHandWorld() { othrowCalls.notifyNoise = nullptr; }

    int Index(const char* name) { return kit.parser.GetIndex(name); }
    int GetInt(const char* name) const { return kit.GetInt(name); }

    // A bound character in the world at a position, facing +z.
    oCNpc* MakeNpc(const char* instance, const zVEC3& at)
    {
        auto* npc = new oCNpc;
        npc->BindScriptInstance(Index(instance), 0);
        npc->Enable(at.x, at.y, at.z, nullptr, &kit.world);
        return npc;
    }

    oCItem* Give(oCNpc& npc, const char* instance, int amount = 1)
    {
        auto* item = new oCItem(Index(instance), amount);
        return npc.InsertIntoInventory(item);
    }

    zCClassRegistration foundation, render, world, gameBase, character, items, npcs;
    oCNpcTestWorld kit;
    zCLogRecorder log;
    bool ok = false;
    static inline int noises = 0;
};
