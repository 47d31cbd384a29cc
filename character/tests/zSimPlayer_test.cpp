// ============================================================================
//  zSimPlayer_test.cpp - every player scenario of the runner against its
//  golden trace (60 frames of 40 ms)
// ============================================================================
#include "zAIPlayer.h"
#include "zCrc.h"
#include "zSimGoldenKit.h"
#include "zSimPlayer.h"
#include "zWorldTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

TEST(zCPlayerSim, ScenariosEqualTheirGoldens)
{
    zCWorldTestClasses classes;
    zCClassRegistration character(zGetCharacterClassList());
    for (const std::string& name : zCPlayerSim::ScenarioNames())
        zExpectGoldenTrace("player_" + name + ".txt", zCPlayerSim::Run(name, 60, 40.0f));
}

TEST(zCPlayerSim, UnknownScenarioRunsNothing)
{
    zCWorldTestClasses classes;
    EXPECT_TRUE(zCPlayerSim::Run("no such place", 10, 40.0f).empty());
}

// Frame 20 of the steps scenario seen from above (on the second step).
TEST(zCPlayerSim, StepsShotMatchesItsChecksum)
{
    zCWorldTestClasses classes;
    zCClassRegistration character(zGetCharacterClassList());
    std::vector<unsigned char> shot;
    zCPlayerSim::Run("steps", 40, 40.0f, 20, &shot);
    ASSERT_EQ(shot.size(), 18u + 128u * 128u * 3u);
    EXPECT_EQ(zCCrc32::Update(0, shot.data(), int(shot.size())), 0x8191d093u);
}
