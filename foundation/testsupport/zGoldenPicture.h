// ============================================================================
//  zGoldenPicture.h - a 16-bit picture compared with its golden file
//
//  The golden file holds the pixels as little-endian 16-bit words, row by row.
//  With SKARBEL_WRITE_GOLDEN set the picture is written as the new golden
//  instead of being compared.
// ============================================================================
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Every byte equals the golden's, and more than `minLit` pixels are not black
// (a picture that drew nothing never passes as its own golden).
inline void zExpectGoldenPicture(const std::vector<uint16_t>& picture, const std::string& path, int minLit)
{
    std::vector<uint8_t> bytes;
    for (uint16_t p : picture) {
        bytes.push_back(uint8_t(p));
        bytes.push_back(uint8_t(p >> 8));
    }
    if (getenv("SKARBEL_WRITE_GOLDEN")) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(golden.size(), bytes.size()) << path;
    int differ = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        differ += golden[i] != bytes[i];
    EXPECT_EQ(differ, 0) << path;
    int lit = 0;
    for (uint16_t p : picture)
        lit += p != 0;
    EXPECT_GT(lit, minLit) << path;
}
