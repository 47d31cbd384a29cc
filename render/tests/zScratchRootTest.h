// ============================================================================
//  zScratchRootTest.h - tests that write files in a scratch root directory
//
//  The directory is made below /tmp, becomes the current directory and the
//  file layer's root (no object factory) while the test runs, and is removed
//  with everything in it afterwards. Bytes/PutBytes read and write whole
//  files there; Chunks splits chunked binary data into its chunks.
// ============================================================================
#pragma once

#include "zScratchRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

struct zTChunk {
    size_t               offset = 0;                            // of the chunk header
    uint16_t             id = 0;
    std::vector<uint8_t> data;                                  // cut at the end of the bytes
};

class zCScratchRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch.emplace("skarbel-root");
        root = scratch->root;
    }
    void TearDown() override { scratch.reset(); }

    std::string Bytes(const char* name) const
    {
        std::ifstream in(root + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void PutBytes(const std::string& bytes, const char* name) const
    {
        std::ofstream(root + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::vector<zTChunk> Chunks(const std::string& bytes, size_t from = 0)
    {
        std::vector<zTChunk> chunks;
        size_t pos = from;
        while (pos + 6 <= bytes.size()) {
            zTChunk c;
            uint32_t len;
            c.offset = pos;
            std::memcpy(&c.id, bytes.data() + pos, 2);
            std::memcpy(&len, bytes.data() + pos + 2, 4);
            c.data.assign(bytes.begin() + pos + 6, bytes.begin() + std::min(bytes.size(), pos + 6 + len));
            chunks.push_back(c);
            pos += 6 + len;
        }
        return chunks;
    }

    std::optional<zCScratchRoot> scratch;
    std::string root;
};
