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
#include "zSimNpc.h"
#include "zTestSupport.h"

#include <string>
#include <vector>

namespace {

// A character with every attribute; 0 is its hit points.
class zCSpellNpc : public zCSimNpc {
public:
    zCSpellNpc() { vobType = zVOB_TYPE_NSC; }
    int  GetAttribute(int i) override { return i >= 0 && i < 18 ? attributes[i] : 0; }
    void ChangeAttribute(int i, int delta) override
    {
        if (i >= 0 && i < 18)
            attributes[i] += delta;
    }
    bool IsDead() override { return attributes[0] <= 0; }
    // What the spells ask.
    oCSpellBookInterface* GetSpellBook(int) override { return book; }
    void SetTempSpellBook(oCSpellBookInterface* b) override
    {
        if (b) {
            kept = book;
            book = b;
        } else {
            book = kept;
            kept = nullptr;
        }
    }
    void SetSpellRunning(int spell) override { running |= 1ull << spell; }
    void ClearSpellRunning(int spell) override { running &= ~(1ull << spell); }
    bool IsSpellRunning(int spell) override { return (running >> spell) & 1; }
    int  SetAsPlayer() override
    {
        playerCalls++;
        return 1;
    }
    void QueueDoState(int stateFunc, int minutes, const zTEXT&) override
    {
        commands.push_back("DOSTATE " + std::to_string(stateFunc) + " " + std::to_string(minutes));
    }
    int  GetTeleportPos(zVEC3& at) override
    {
        at = teleportPos;
        return canTeleport;
    }
    bool FreeLineOfSightToPos(const zVEC3&, zCVob*) override { return sight; }
    void SetCamModeForWeapon(int mode) override { camModes.push_back(mode); }

    int                 attributes[18] = { 10, 0, 100 };
    oCSpellBookInterface* book = nullptr;                       // not owned
    oCSpellBookInterface* kept = nullptr;
    uint64_t            running = 0;
    int                 playerCalls = 0;
    int                 canTeleport = 0;
    zVEC3               teleportPos = zVEC3(0.0f);
    std::vector<int>    camModes;
};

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
