// ============================================================================
//  oNpcFightKit.h - what the fight executors' tests, the fight fuzz target
//  and the perception bench share: a fist fighter on a figure of named
//  animations (the walk and aim stands with their ways, the defend stand,
//  the side attacks and a blow that end in the aim, a spit, the swim and
//  the attack from the water)
// ============================================================================
#pragma once

#include "oActorCmdKit.h"
#include "oAIHuman.h"
#include "oNpc.h"

#include <vector>

inline const std::vector<oTFigureAni>& oFistFigureAnis()
{
    static const std::vector<oTFigureAni> anis = {
        { "S_FISTRUN", "S_FISTRUN" }, { "S_FISTWALK", "S_FISTWALK" }, { "S_FISTWALKL", "S_FISTWALKL", 20 },
        { "T_FISTWALKL_2_FISTWALK", "S_FISTWALK", 5 },
        { "T_FISTWALK_2_FISTAIM", "S_FISTAIM", 5 }, { "S_FISTAIM", "S_FISTAIM" },
        { "T_FISTAIM_2_FISTWALK", "S_FISTWALK", 5 },
        { "T_FISTAIM_2_FISTDEFEND", "S_FISTDEFEND", 2 }, { "S_FISTDEFEND", "S_FISTDEFEND" },
        { "T_FISTDEFEND_2_FISTAIM", "S_FISTAIM", 2 },
        { "T_FISTPARADEL", "S_FISTDEFEND", 4 }, { "T_FISTPARADEM", "S_FISTDEFEND", 4 },
        { "T_FISTPARADES", "S_FISTDEFEND", 4 },
        { "T_FISTATTACKL", "S_FISTAIM", 10 }, { "T_FISTATTACKR", "S_FISTAIM", 10 }, { "T_FISTAT1", "S_FISTAIM", 10 },
        { "T_FISTAT1STEP", "S_FISTAIM", 10 }, { "T_SPIT", "S_FISTAIM", 8 },
        { "T_FISTAT2", "S_FISTAT2END", 10 }, { "S_FISTAT2END", "S_FISTAT2END" }, { "T_FISTAT2BACK", "S_FISTAIM", 4 },
        { "S_SWIM", "S_SWIM" }, { "T_FISTATWATER", "S_SWIM", 6 },
    };
    return anis;
}

// A fighter with fists in the walk stand at `at` facing `facing`, 100 hit
// points, strength 10, fight ranges 100 and 50 (classes: < 100 0, < 150 1,
// < 200 2, < 300 3, < 400 4), with its human AI and command manager; in no world.
inline oCNpc* oMakeFistFighter(const zVEC3& at, const zVEC3& facing = zVEC3(0.0f, 0.0f, 1.0f))
{
    auto* npc = new oCNpc;
    npc->block.attribute[NPC_ATR_HITPOINTS] = npc->block.attribute[NPC_ATR_HITPOINTS_MAX] = 100;
    npc->block.attribute[NPC_ATR_STRENGTH] = 10;
    npc->trueGuild = 30;
    npc->SetVisual(oMakeFigure(oFistFigureAnis()));             // the NPC's to release
    npc->SetWorldPosition(at);
    npc->FaceDirection(facing);
    npc->CreateHumanAI();
    npc->SetFightMode(1);
    npc->humanAI->SelectFightAnis(1);
    npc->humanAI->SetWalkMode(oCAniCtrl_Human::WALKMODE_WALK);
    npc->humanAI->StartStandAni();
    npc->fightRangeBase = 100;
    npc->fightRangeStep = 50;
    npc->fightRangeFar = 100;
    npc->CreateNpcManager();
    return npc;
}
