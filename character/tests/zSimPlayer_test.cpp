// ============================================================================
//  zSimPlayer_test.cpp - every player scenario of the runner against its
//  golden trace (60 frames of 40 ms)
// ============================================================================
#include "zAIPlayer.h"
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
    for (const std::string& name : zCPlayerSim::ScenarioNames()) {
        std::ifstream in(std::string(SKARBEL_SIM_GOLDEN_DIR) + "/player_" + name + ".txt");
        ASSERT_TRUE(in) << name;
        std::vector<std::string> golden;
        for (std::string line; std::getline(in, line);)
            golden.push_back(line);
        EXPECT_EQ(zCPlayerSim::Run(name, 60, 40.0f), golden) << name;
    }
}

TEST(zCPlayerSim, UnknownScenarioRunsNothing)
{
    zCWorldTestClasses classes;
    EXPECT_TRUE(zCPlayerSim::Run("no such place", 10, 40.0f).empty());
}
