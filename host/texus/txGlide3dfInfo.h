// ============================================================================
//  txGlide3dfInfo.h - the in-memory description of one .3DF texture
//
//  The record that the renderer's .3DF reader fills and that the array
//  conversion (txConvert) fills for lightmaps. Its table and data go to Glide
//  as they are, so the NCC table is held in Glide's form: the values and the
//  twelve packed words the hardware loads.
// ============================================================================
#pragma once

#include <cstddef>
#include <cstdint>

// An NCC table as Glide takes it.
struct TxNccTable {
    uint8_t     yRGB[16];                   // luminance values 0..255
    int16_t     iRGB[4][3];                 // I rows: red, green, blue contributions, -256..255
    int16_t     qRGB[4][3];                 // Q rows, the same
    uint32_t    packed[12];                 // words 0-3: Y bytes four per word, lowest index in the lowest byte;
                                            // 4-7: I rows, 8-11: Q rows, each (r&0x1FF)<<18 | (g&0x1FF)<<9 | (b&0x1FF)
};
static_assert(sizeof(TxNccTable) == 112, "TxNccTable is Glide's 112-byte NCC table");

// The text header of a .3DF file, decoded.
struct Glide3dfHeader {
    int32_t     width;                      // texels of the largest level
    int32_t     height;
    int32_t     smallLod;                   // Glide LOD numbers: 0 = 256 texels ... 8 = 1 texel
    int32_t     largeLod;
    int32_t     aspectRatio;                // Glide aspect code 0 (8:1) ... 6 (1:8)
    int32_t     format;                     // Glide texture format code
};
static_assert(sizeof(Glide3dfHeader) == 24, "Glide3dfHeader is six 32-bit fields");

struct Glide3dfInfo {
    Glide3dfHeader header;
    union {
        TxNccTable  nccTable;               // yiq, ayiq8422
        uint32_t    palette[256];           // p8, ap88: 0xAARRGGBB entries, the alpha byte unused by Glide
        uint8_t     raw[1024];
    } table;
    void*       data;                       // texel data of all levels, largest first; the caller allocates it
    uint32_t    memRequired;                // bytes at data
};
static_assert(sizeof(Glide3dfInfo::table) == 1024, "the table of a .3DF info record is 1024 bytes");
static_assert(offsetof(Glide3dfInfo, table) == 24, "the table follows the header");
