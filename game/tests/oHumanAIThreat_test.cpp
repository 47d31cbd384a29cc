// ============================================================================
//  oHumanAIThreat_test.cpp - the player's human AI in the session's level:
//  the armed enemies near the player and the threat the music hears
// ============================================================================
#include "oGameSessionTest.h"

#include "oAIHuman.h"

#include <string>

namespace {

class oHumanAIThreatTest : public oGameSessionTest {
protected:
    void SetUp() override
    {
        oGameSessionTest::SetUp();
        Engine();
        NewGame();
        player = session->GetPlayer();
        ASSERT_NE(player, nullptr);
        ai = new oCAIHuman;
        player->humanAI = ai;
        ai->Init(player);
        here = player->GetWorldPosition();
    }
    void TearDown() override
    {
        oCAIHuman::ResetStatics();
        oGameSessionTest::TearDown();
    }
    // An NPC of the level at this offset from the player, weapon drawn or not.
    oCNpc* AddNpc(const zVEC3& offset, int fightMode)
    {
        auto* npc = new oCNpc(ogameParser->GetIndex("PC_TRADER"));
        npc->AddToWorld(here + offset, nullptr, session->GetWorld());
        npc->SetFightMode(fightMode);
        return npc;
    }
    bool Listed(oCNpc* npc) const
    {
        const auto& list = oCAIHuman::GetNearEnemies();
        return std::find(list.begin(), list.end(), npc) != list.end();
    }

    oCNpc*          player = nullptr;
    oCAIHuman*      ai = nullptr;
    zVEC3           here;
};

TEST_F(oHumanAIThreatTest, OnlyArmedNpcsNearerThan600AreEnemies)
{
    oCNpc* near = AddNpc(zVEC3(599.0f, 0.0f, 0.0f), 1);
    oCNpc* far = AddNpc(zVEC3(0.0f, 0.0f, 601.0f), 1);
    oCNpc* unarmed = AddNpc(zVEC3(100.0f, 0.0f, 0.0f), 0);
    oCNpc* corner = AddNpc(zVEC3(590.0f, 0.0f, 590.0f), 1);    // in the box, beyond 600
    ai->CollectNearEnemies();
    EXPECT_TRUE(Listed(near));
    for (oCNpc* npc : {far, unarmed, corner, player})
        EXPECT_FALSE(Listed(npc));
    EXPECT_EQ(oCAIHuman::GetNearEnemies().size(), 1u);
}

TEST_F(oHumanAIThreatTest, TheThreatIsTwoForAnAttackerOneForEnoughEnemiesAndGoesWithThem)
{
    EXPECT_EQ(ai->GetThreatLevel(), 0) << "nobody near";
    oCNpc* enemy = AddNpc(zVEC3(200.0f, 0.0f, 0.0f), 3);
    ai->CollectNearEnemies();
    EXPECT_EQ(ai->GetThreatLevel(), 1) << "the enemies' strength reaches the player's";
    enemy->StartAIState(3);
    EXPECT_EQ(ai->GetThreatLevel(), 2) << "an enemy attacks";
    EXPECT_EQ(std::string(oCGame::GetMusicThemeName()).substr(3), "FIGHT");

    // Gone from the world, then destroyed, long after the list was made.
    session->GetWorld()->RemoveVob(enemy);
    EXPECT_EQ(ai->GetThreatLevel(), 0);
    oCNpc* other = AddNpc(zVEC3(-200.0f, 0.0f, 0.0f), 1);
    ai->CollectNearEnemies();
    ASSERT_TRUE(Listed(other));
    delete other;
    EXPECT_TRUE(oCAIHuman::GetNearEnemies().empty());
    EXPECT_EQ(ai->GetThreatLevel(), 0);
    delete enemy;
}

} // namespace
