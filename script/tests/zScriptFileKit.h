// ============================================================================
//  zScriptFileKit.h - a scratch data tree for the compiler tests
//
//  Each test gets an empty directory as the engine's root, with the scripts
//  directory \SCRIPTS\ and the compiled scripts in \SCRIPTS\_COMPILED\ (made
//  current through the parser's directory hook, as the directory
//  configuration does it). The fixture sources in script/tests/data are
//  copied in on request, so tests may rewrite and touch them.
// ============================================================================
#pragma once

#include "zDisk.h"
#include "zDisk_File.h"
#include "zParser.h"
#include "zScratchRoot.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

// The fixture sources (script/tests/data) and one of them as text.
inline std::string zScriptFixtureDir()
{
    return SKARBEL_SCRIPT_FIXTURES;
}

inline std::string zReadScriptFixture(const std::string& rel)
{
    std::ifstream in(zScriptFixtureDir() + "/" + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class zCScriptFileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch.emplace("zscript");
        rootPosix = scratch->root;
        zCScriptParser::changeDirHook = &ChangeDir;
        std::filesystem::create_directories(rootPosix + "/SCRIPTS/_COMPILED");
        ChangeDir(zPAR_DIR_SCRIPTS);
    }

    void TearDown() override
    {
        zCScriptParser::changeDirHook = nullptr;
        zCScriptSymbol::SetInstance(nullptr);
        scratch.reset();
    }

    static void ChangeDir(int entry)
    {
        zFILE_FILE dir;
        dir.SetPath(entry == zPAR_DIR_COMPILED_SCRIPTS ? "\\SCRIPTS\\_COMPILED\\" : "\\SCRIPTS\\");
        dir.ChangeDir();
    }

    // The fixture tree script/tests/data/<from> into SCRIPTS/<to>.
    void CopyFixtures(const std::string& from, const std::string& to = "")
    {
        std::filesystem::path target = rootPosix + "/SCRIPTS/" + to;
        std::filesystem::create_directories(target);
        std::filesystem::copy(zScriptFixtureDir() + "/" + from, target,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }

    // Files below the scripts directory, by their disk spelling.
    std::string Path(const std::string& rel) const { return rootPosix + "/SCRIPTS/" + rel; }
    void Put(const std::string& rel, const std::string& content)
    {
        std::filesystem::path p = Path(rel);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    std::string Get(const std::string& rel) const
    {
        std::ifstream in(Path(rel), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool OnDisk(const std::string& rel) const { return std::filesystem::exists(Path(rel)); }

    // Moves the modification time of every file below SCRIPTS/<rel> into the past.
    void Age(const std::string& rel, int seconds)
    {
        auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconds);
        std::filesystem::path p = Path(rel);
        if (std::filesystem::is_directory(p)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(p))
                if (entry.is_regular_file())
                    std::filesystem::last_write_time(entry.path(), when);
        } else {
            std::filesystem::last_write_time(p, when);
        }
    }

    std::optional<zCScratchRoot> scratch;
    std::string rootPosix;
};
