// ============================================================================
//  zCrc.cpp - CRC-32 and CRC-16 accumulators
//
//  CRC-32 runs eight bytes per pass with eight derived tables (each byte's
//  contribution shifted through 0..7 further table steps), which gives the
//  result of the byte-by-byte form at a fraction of its cost. CRC-16 only ever
//  sees a handful of bytes (class versions): one table, unrolled by eight.
// ============================================================================
#include "zCrc.h"

#include <array>

namespace {

constexpr std::array<std::array<uint32_t, 256>, 8> MakeCrc32Tables()
{
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (int s = 1; s < 8; ++s)
        for (int i = 0; i < 256; ++i)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

constexpr std::array<uint16_t, 256> MakeCrc16Table()
{
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
        t[i] = static_cast<uint16_t>(c);
    }
    return t;
}

constexpr auto kCrc32 = MakeCrc32Tables();
constexpr auto kCrc16 = MakeCrc16Table();

inline uint32_t LoadLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

uint32_t zCCrc32::Update(uint32_t crc, const void* data, int size)
{
    if (!data || size <= 0)
        return crc;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t c = ~crc;
    while (size >= 8) {
        uint32_t lo = LoadLE32(p) ^ c;
        uint32_t hi = LoadLE32(p + 4);
        c = kCrc32[7][lo & 0xFF] ^ kCrc32[6][(lo >> 8) & 0xFF] ^
            kCrc32[5][(lo >> 16) & 0xFF] ^ kCrc32[4][lo >> 24] ^
            kCrc32[3][hi & 0xFF] ^ kCrc32[2][(hi >> 8) & 0xFF] ^
            kCrc32[1][(hi >> 16) & 0xFF] ^ kCrc32[0][hi >> 24];
        p += 8;
        size -= 8;
    }
    while (size-- > 0)
        c = kCrc32[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

void zCCrc32::AddBuffer(const void* data, int size)
{
    crc = Update(crc, data, size);
}

uint16_t zCCrc16::AddBuffer(const void* data, int size)
{
    if (!data || size <= 0)
        return crc;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t c = crc;
    auto step = [&c](unsigned char b) { c = kCrc16[(c ^ b) & 0xFF] ^ (c >> 8); };
    while (size >= 8) {
        step(p[0]); step(p[1]); step(p[2]); step(p[3]);
        step(p[4]); step(p[5]); step(p[6]); step(p[7]);
        p += 8;
        size -= 8;
    }
    while (size-- > 0)
        step(*p++);
    crc = static_cast<uint16_t>(c);
    return crc;
}
