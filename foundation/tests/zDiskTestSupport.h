// ============================================================================
//  zDiskTestSupport.h - a scratch game root on disk for the file tests
//
//  Each test gets an empty directory that is the file layer's root and the
//  process's working directory; the directory state, the factory and the
//  working directory are restored afterwards.
// ============================================================================
#pragma once

#include "zScratchRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <vector>

#include <unistd.h>

class zCDiskFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch.emplace("zdisk");
        rootPosix = scratch->root;
        rootSystem = scratch->systemRoot;
    }
    void TearDown() override { scratch.reset(); }

    // Files below the root, in their disk spelling.
    void Put(const std::string& rel, const std::string& content)
    {
        std::filesystem::path p = rootPosix + "/" + rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    std::string Get(const std::string& rel) const
    {
        std::ifstream in(rootPosix + "/" + rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool OnDisk(const std::string& rel) const { return std::filesystem::exists(rootPosix + "/" + rel); }
    // The names in a directory below the root (every file, temporaries too), sorted.
    std::vector<std::string> Listing(const std::string& rel = "") const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(rootPosix + "/" + rel))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<zCScratchRoot> scratch;
    std::string     rootPosix;              // "/tmp/zdisk-Ab12Cd"
    zTEXT           rootSystem;             // "\TMP\ZDISK-AB12CD"
};
