// ============================================================================
//  zCrc.cpp - CRC-32 and CRC-16 accumulators
//
//  CRC-32 runs eight bytes per pass with eight derived tables (each byte's
//  contribution shifted through 0..7 further table steps), which gives the
//  result of the byte-by-byte form at a fraction of its cost. On processors
//  with carry-less multiplication (PCLMULQDQ, checked at run time) long runs
//  are folded 64 bytes per pass instead: four 128-bit lanes are multiplied
//  forward by x^512 (and finally merged by x^128) modulo the polynomial,
//  which keeps the remainder, and the 16 bytes left after folding go through
//  the tables. The values are the same either way. CRC-16 only ever sees a
//  handful of bytes (class versions): one table, unrolled by eight.
// ============================================================================
#include "zCrc.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// The table form on the raw (inverted) register.
uint32_t Crc32Tables(uint32_t c, const unsigned char* p, size_t size)
{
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
    return c;
}

#if defined(__x86_64__)

// Folding constants of the reflected polynomial, each x^n mod P bit-reflected
// and shifted left by one: x^(512+32) and x^(512-32) fold a lane 64 bytes on,
// x^(128+32) and x^(128-32) fold one lane into the next.
const long long kFold4Low = 0x154442bd4LL;
const long long kFold4High = 0x1c6e41596LL;
const long long kFold1Low = 0x1751997d0LL;
const long long kFold1High = 0x0ccaa009eLL;

__attribute__((target("pclmul,sse2")))
inline __m128i Fold(__m128i lane, __m128i constants, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// At least 64 bytes. The register enters as the first four data bytes would.
__attribute__((target("pclmul,sse2")))
uint32_t Crc32Folded(uint32_t c, const unsigned char* p, size_t size)
{
    auto load = [](const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(c)));
    __m128i x1 = load(p + 16);
    __m128i x2 = load(p + 32);
    __m128i x3 = load(p + 48);
    p += 64;
    size -= 64;

    const __m128i by4 = _mm_set_epi64x(kFold4High, kFold4Low);
    while (size >= 64) {
        x0 = Fold(x0, by4, load(p));
        x1 = Fold(x1, by4, load(p + 16));
        x2 = Fold(x2, by4, load(p + 32));
        x3 = Fold(x3, by4, load(p + 48));
        p += 64;
        size -= 64;
    }
    const __m128i by1 = _mm_set_epi64x(kFold1High, kFold1Low);
    __m128i x = Fold(x0, by1, x1);
    x = Fold(x, by1, x2);
    x = Fold(x, by1, x3);
    while (size >= 16) {
        x = Fold(x, by1, load(p));
        p += 16;
        size -= 16;
    }

    // The lane stands for the message so far: its 16 bytes from a zero
    // register leave the same remainder.
    alignas(16) unsigned char lane[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), x);
    return Crc32Tables(Crc32Tables(0, lane, 16), p, size);
}

bool HasCarrylessMultiply()
{
    static const bool has = __builtin_cpu_supports("pclmul");
    return has;
}

#endif

} // namespace

uint32_t zCCrc32::Update(uint32_t crc, const void* data, int size)
{
    if (!data || size <= 0)
        return crc;
    const unsigned char* p = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
    if (size >= 64 && HasCarrylessMultiply())
        return ~Crc32Folded(~crc, p, size_t(size));
#endif
    return ~Crc32Tables(~crc, p, size_t(size));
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
