// ============================================================================
//  zSimGoldenKit.h - a run of the scenario runner against its golden trace
// ============================================================================
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

// The lines of tools/simrunner/golden/`file` equal `run`; the first
// differing line is reported.
inline void zExpectGoldenTrace(const std::string& file, const std::vector<std::string>& run)
{
    std::ifstream in(std::string(SKARBEL_SIM_GOLDEN_DIR) + "/" + file);
    ASSERT_TRUE(in) << file;
    std::vector<std::string> golden;
    for (std::string line; std::getline(in, line);)
        golden.push_back(line);
    EXPECT_EQ(run.size(), golden.size()) << file;
    for (size_t i = 0; i < run.size() && i < golden.size(); i++)
        if (run[i] != golden[i]) {
            ADD_FAILURE() << file << " line " << i + 1 << "\n  golden: " << golden[i] << "\n  run:    " << run[i];
            break;
        }
}
