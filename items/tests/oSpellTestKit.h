// ============================================================================
//  oSpellTestKit.h - what the spell tests share: a character with every
//  attribute that records what the spells ask of it, and a world with the
//  game's spell classes, a test's spell data and effects
// ============================================================================
#pragma once

#include "oMission.h"
#include "oSpell.h"
#include "oVisFXTestKit.h"
#include "zParser.h"
#include "zSimCaster.h"
#include "zTestSupport.h"

#include <string>
#include <vector>

namespace {

// A character with every attribute; 0 is its hit points.
using zCSpellNpc = zCSimCaster;

// Every spell id with data (a decal in the book, a level a step of 100 ms,
// 10 damage a level); their looks are the shipped ones.
inline std::string AllSpellData()
{
    std::string text = R"(
prototype P_TEST (C_SPELL) { visualName = "FX_BOLT.TGA"; investAttribute = 2; stepTime = 100; stepsPerLevel = 1; levels = 3; damagePerLevel = 10; };
)";
    for (int id = 0; id < kSpellNumIDs; id++)
        text += std::string("instance Spell_") + CSpl_Spell::GetSpellName(id) + " (P_TEST) {};\n";
    return text;
}

class SpellWorld : public VisualFXWorld {
protected:
    zCClassRegistration gameClasses{ zGetGameBaseClassList() };
    zCScriptParser      game;
    zCScriptParser*     previousParser = ogameParser;
    zCSpellNpc*         mage = nullptr;
    zCSpellNpc*         foe = nullptr;

    void SetUpSpells(const std::string& data)
    {
        VisualFXWorld::SetUp();
        game.SetStopOnError(0);
        ASSERT_EQ(game.ParseText(Shipped("GAME/GAME_CLASSES.D"), "CLASSES.D"), 0);
        ASSERT_EQ(game.ParseText(data, "SPELLS.D"), 0);
        game.Link();
        ASSERT_EQ(game.HasError(), 0);
        ogameParser = &game;
        mage = PlaceNpc(zVEC3(0, 0, 0));
        foe = PlaceNpc(zVEC3(0, 0, 500));
    }
    void TearDown() override
    {
        ogameParser = previousParser;
        VisualFXWorld::TearDown();
    }
    zCSpellNpc* PlaceNpc(const zVEC3& at)
    {
        zCSpellNpc* npc = new zCSpellNpc;
        npc->SetWorldPosition(at);
        level->InsertVob(npc);                                  // the world deletes it
        return npc;
    }
};

}  // namespace
