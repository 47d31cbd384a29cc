// ============================================================================
//  zCrc_test.cpp - CRC-32 and CRC-16 accumulators
// ============================================================================
#include "zCrc.h"

#include "zRandom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The plain bitwise forms, to hold the table-driven ones against.
uint32_t BitwiseCrc32(const unsigned char* p, size_t n)
{
    // Presetting all ones makes leading zero bytes count, and the final complement brings an empty
    // input back to 0, since ~0xFFFFFFFF is 0.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

// Works low bit first like the CRC-32 above, but with no preset and no final complement, so a
// register of 0 stays 0 through any run of zero bytes.
uint16_t BitwiseCrc16(const unsigned char* p, size_t n)
{
    uint16_t c = 0;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
    }
    return c;
}

// The array also holds a terminating zero, so callers pass the count 9 to keep it out of the
// checksum.
const char kCheck[] = "123456789";

} // namespace

TEST(zCCrc, CheckValuesOfThePublishedAlgorithms)
{
    zCCrc32 crc32;
    EXPECT_EQ(crc32.GetCRC(), 0u);
    crc32.AddBuffer(kCheck, 9);
    EXPECT_EQ(crc32.GetCRC(), 0xCBF43926u);

    zCCrc16 crc16;
    // The 16-bit AddBuffer returns the running checksum, so the result is checked both there and
    // through GetCRC.
    EXPECT_EQ(crc16.AddBuffer(kCheck, 9), 0xBB3D);
    EXPECT_EQ(crc16.GetCRC(), 0xBB3D);

    crc32.Reset();
    crc16.Reset();
    EXPECT_EQ(crc32.GetCRC(), 0u);
    EXPECT_EQ(crc16.GetCRC(), 0);
}

TEST(zCCrc, TableFormsEqualBitwiseFormsForEveryLengthAndAlignment)
{
    // Long enough for the folded form of CRC-32 too: several 64-byte passes,
    // 16-byte steps and every tail length.
    zSRand(3);
    std::vector<unsigned char> data(400);
    for (unsigned char& b : data)
        b = static_cast<unsigned char>(zRand());
    for (size_t start = 0; start < 8; ++start) {
        // The bound is inclusive, so each start also tests the empty range and the range that ends
        // exactly at the last byte: start 7 runs up to n = 393.
        for (size_t n = 0; start + n <= data.size(); ++n) {
            zCCrc32 crc32;
            crc32.AddBuffer(data.data() + start, static_cast<int>(n));
            ASSERT_EQ(crc32.GetCRC(), BitwiseCrc32(data.data() + start, n)) << start << " " << n;
            zCCrc16 crc16;
            ASSERT_EQ(crc16.AddBuffer(data.data() + start, static_cast<int>(n)),
                      BitwiseCrc16(data.data() + start, n)) << start << " " << n;
        }
    }
}

TEST(zCCrc, PiecesGiveTheChecksumOfTheWhole)
{
    const char text[] = "The quick brown fox jumps over the lazy dog, twice over.";
    const int len = static_cast<int>(std::strlen(text));
    zCCrc32 whole;
    whole.AddBuffer(text, len);
    zCCrc16 whole16;
    whole16.AddBuffer(text, len);
    // Both ends are included, so at split 0 the first piece is empty and at split len the second
    // one is.
    for (int split = 0; split <= len; ++split) {
        zCCrc32 parts;
        parts.AddBuffer(text, split);
        parts.AddBuffer(text + split, len - split);
        ASSERT_EQ(parts.GetCRC(), whole.GetCRC()) << split;
        zCCrc16 parts16;
        parts16.AddBuffer(text, split);
        parts16.AddBuffer(text + split, len - split);
        ASSERT_EQ(parts16.GetCRC(), whole16.GetCRC()) << split;
    }
    // Update continues from a finished checksum, and 0 is the checksum of no bytes, so this must
    // equal the whole.
    EXPECT_EQ(zCCrc32::Update(0, text, len), whole.GetCRC());

    // Long pieces, each folded from a running value.
    zSRand(5);
    std::vector<unsigned char> data(5000);
    for (unsigned char& b : data)
        b = static_cast<unsigned char>(zRand());
    const uint32_t expected = BitwiseCrc32(data.data(), data.size());
    // The splits lie on and next to the 64-byte border; 4936 leaves exactly 64 bytes for the
    // second piece.
    for (int split : { 1, 63, 64, 65, 1000, 2500, 4936 }) {
        zCCrc32 parts;
        parts.AddBuffer(data.data(), split);
        parts.AddBuffer(data.data() + split, static_cast<int>(data.size()) - split);
        ASSERT_EQ(parts.GetCRC(), expected) << split;
    }
}

TEST(zCCrc, NullDataAndNonPositiveCountsChangeNothing)
{
    zCCrc32 crc32;
    // Four real bytes come first so that an ignored call can be told from one that resets the
    // value to 0.
    crc32.AddBuffer(kCheck, 4);
    uint32_t before = crc32.GetCRC();
    crc32.AddBuffer(nullptr, 100);
    crc32.AddBuffer(kCheck, 0);
    crc32.AddBuffer(kCheck, -5);
    EXPECT_EQ(crc32.GetCRC(), before);

    zCCrc16 crc16;
    crc16.AddBuffer(kCheck, 4);
    uint16_t before16 = crc16.GetCRC();
    EXPECT_EQ(crc16.AddBuffer(nullptr, 3), before16);
    EXPECT_EQ(crc16.AddBuffer(kCheck, -1), before16);
}

TEST(zCCrc16, ClassVersionChains)
{
    struct Case { std::vector<unsigned char> bytes; uint16_t expected; };
    // For bytes 1, 0 the register goes from 0x0001 to 0xC0C1 after the first byte and to 0x9001,
    // or 36865, after the second.
    const Case cases[] = {
        { { 0, 0, 0, 0, 0, 0 }, 0 },          // three classes of version 0
        { { 1, 0 }, 36865 },                  // version 1, base not yet linked
        { { 0, 0, 1, 0 }, 36865 },            // leading zeros leave the value at 0
        { { 0, 0, 0, 0, 1, 0 }, 36865 },
    };
    for (const Case& c : cases) {
        zCCrc16 crc;
        crc.Reset();
        // Bytes are fed in pairs, so each case needs an even byte count, or the last call would
        // read past the vector.
        for (size_t i = 0; i < c.bytes.size(); i += 2)
            crc.AddBuffer(&c.bytes[i], 2);
        EXPECT_EQ(crc.GetCRC(), c.expected) << c.bytes.size();
    }
}
