// ============================================================================
//  zSimPlayer_test.cpp - every player scenario of the runner against its
//  golden trace (60 frames of 40 ms)
// ============================================================================
#include "zAIPlayer.h"
#include "zCrc.h"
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
        const std::vector<std::string> run = zCPlayerSim::Run(name, 60, 40.0f);
        EXPECT_EQ(run.size(), golden.size()) << name;
        for (size_t i = 0; i < run.size() && i < golden.size(); i++)
            if (run[i] != golden[i]) {
                ADD_FAILURE() << name << " line " << i + 1 << "\n  golden: " << golden[i] << "\n  run:    " << run[i];
                break;
            }
    }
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
