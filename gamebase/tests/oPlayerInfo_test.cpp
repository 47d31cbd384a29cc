// ============================================================================
//  oPlayerInfo_test.cpp
// ============================================================================
#include "oPlayerInfo.h"

#include <gtest/gtest.h>

#include "zTestSupport.h"
#include "zoption.h"

namespace {

// A fresh option store for the test's lifetime.
class oCPlayerInfoTest : public ::testing::Test {
protected:
    // The global is switched in the body, once the store member is built, and put back before that
    // member is destroyed.
    oCPlayerInfoTest() : previous(zoptions) { zoptions = &store; }
    ~oCPlayerInfoTest() override { zoptions = previous; }

    zCOption store;
    zCOption* previous;
};

} // namespace

TEST_F(oCPlayerInfoTest, DefaultsComeFromTheOptionsAndCreateThem)
{
    oCGameInfo info;
    // There is no player info until Init makes it.
    EXPECT_EQ(info.GetPlayerInfo(), nullptr);
    info.Init();
    oCPlayerInfo* player = info.GetPlayerInfo();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetPlayerClass(), 1);
    EXPECT_EQ(player->GetInstanceName(), zTEXT("PC_HERO"));
    EXPECT_EQ(player->GetName(), zTEXT("Player"));
    EXPECT_EQ(info.GetName(), zTEXT("This Game"));
    for (auto [name, value] : {std::pair{"playerInstanceName", "PC_HERO"}, std::pair{"playerName", "Player"},
                               std::pair{"gameName", "This Game"}}) {
        zTEXT stored;
        // Find is asserted first, so the GetString below, with its empty default, reads an entry
        // that Init left in the store.
        ASSERT_NE(store.Find(name), nullptr) << name;
        store.GetString(name, stored, "");
        EXPECT_EQ(stored, zTEXT(value)) << name;
    }
    info.DeletePlayerInfo();
}

TEST_F(oCPlayerInfoTest, InstanceNameIsLookedUpExactly)
{
    // Only an exact match selects a class. Lower case, a trailing blank or an empty name each end
    // in class 0 with an empty instance name, not in the PC_HERO default, because the option does
    // exist.
    struct { const char* option; int playerClass; const char* instance; } cases[] = {
        {"PC_MAGE", 4, "PC_MAGE"}, {"PC_PSIONIC", 5, "PC_PSIONIC"}, {"pc_hero", 0, ""},
        {"PC_HERO ", 0, ""},       {"", 0, ""},
    };
    for (auto c : cases) {
        // The option must be set before Init, which reads it.
        store.SetString("playerInstanceName", c.option);
        oCGameInfo info;
        info.Init();
        EXPECT_EQ(info.GetPlayerInfo()->GetPlayerClass(), c.playerClass) << c.option;
        EXPECT_EQ(info.GetPlayerInfo()->GetInstanceName(), zTEXT(c.instance)) << c.option;
        info.DeletePlayerInfo();
    }
}

TEST_F(oCPlayerInfoTest, ClassOutsideTheTableIsRefused)
{
    zCLogRecorder log;
    oCPlayerInfo player;
    player.SetPlayerClass(3);
    // Class 5 is valid, as PC_PSIONIC shows, so 6 is the first value past the end and -1 the first
    // below the start. Each refusal logs one line and keeps class 3.
    for (int bad : {-1, 6, 1000})
        player.SetPlayerClass(bad);
    EXPECT_EQ(player.GetPlayerClass(), 3);
    EXPECT_EQ(player.GetInstanceName(), zTEXT("PC_THIEF"));
    EXPECT_EQ(log.Count("SetPlayerClass"), 3);
}

TEST_F(oCPlayerInfoTest, ResetMakesANewPlayerInfo)
{
    oCGameInfo info;
    info.Init();
    // Only the address matters: it is a non-null mark that must be gone once Reset has replaced
    // the player info.
    int npcStandIn = 0;
    info.GetPlayerInfo()->SetPlayerVob(reinterpret_cast<oCNpc*>(&npcStandIn));
    // Changed between Init and Reset, so the new name proves that Reset reads the options again
    // and does not carry the old name over.
    store.SetString("playerName", "Ilvra");
    info.Reset();
    ASSERT_NE(info.GetPlayerInfo(), nullptr);
    EXPECT_EQ(info.GetPlayerInfo()->GetPlayerVob(), nullptr);
    EXPECT_EQ(info.GetPlayerInfo()->GetName(), zTEXT("Ilvra"));
    info.DeletePlayerInfo();
    // Deleting also clears the pointer, so the getter returns null and not a dangling address.
    EXPECT_EQ(info.GetPlayerInfo(), nullptr);
}
