// ============================================================================
//  texus.h - texture conversion: TGA in, Glide texel formats and .3DF files out
//
//  The renderer's texture converter. It reads .TGA pictures (and .3DF files),
//  builds mip chains, quantises them into the Glide texel formats (NCC "yiq"
//  tables, 256-colour palettes, the 8- and 16-bit packings) and writes .3DF
//  files with the engine's 11-byte trailer (chroma-key flag, alpha flag, mean
//  colour). It also converts texel arrays straight into a Glide3dfInfo, the
//  way lightmaps are built.
//
//  Everything it has to say goes through one error callback: errors with the
//  fatal flag set, messages (progress dots, verbose lines, the trailer lines)
//  without it. Functions answer 1 for success and 0 for failure; no input,
//  however broken, ends the program. Callbacks may throw: the library holds
//  no resource across a callback that it would not release on unwinding.
//
//  File names are the system's (any case, backslashes); every component is
//  found on disk whatever its case, and a new file keeps the given spelling.
// ============================================================================
#pragma once

#include "txGlide3dfInfo.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// ---------------------------------------------------------------------------
//  Formats, levels of detail and aspect ratios (Glide numbering)
// ---------------------------------------------------------------------------

enum : int {
    TX_FMT_RGB_332              = 0,        // "rgb332"
    TX_FMT_YIQ_422              = 1,        // "yiq": NCC, 4 bits Y, 2 bits I, 2 bits Q
    TX_FMT_ALPHA_8              = 2,        // "a8"
    TX_FMT_INTENSITY_8          = 3,        // "i8"
    TX_FMT_ALPHA_INTENSITY_44   = 4,        // "ai44"
    TX_FMT_P_8                  = 5,        // "p8": index into a 256-entry palette
    TX_FMT_RSVD1                = 6,        // "rsvd1"
    TX_FMT_RSVD2                = 7,        // "rsvd2"
    TX_FMT_ARGB_8332            = 8,        // "argb8332"
    TX_FMT_AYIQ_8422            = 9,        // "ayiq8422": alpha byte over an NCC byte
    TX_FMT_RGB_565              = 10,       // "rgb565"
    TX_FMT_ARGB_1555            = 11,       // "argb1555"
    TX_FMT_ARGB_4444            = 12,       // "argb4444"
    TX_FMT_ALPHA_INTENSITY_88   = 13,       // "ai88"
    TX_FMT_AP_88                = 14,       // "ap88": alpha byte over a palette index
    TX_FMT_RSVD4                = 15,       // "rsvd4"
    TX_FMT_ARGB_8888_3DF        = 16,       // "argb8888" as the .3DF writer numbers it
    TX_FMT_ARGB_8888            = 18,       // "argb8888": 32-bit 0xAARRGGBB words, the converter's source format
};

enum : int {                                // a level is named by the texel count of its longer side
    TX_LOD_256 = 0, TX_LOD_128, TX_LOD_64, TX_LOD_32, TX_LOD_16, TX_LOD_8, TX_LOD_4, TX_LOD_2, TX_LOD_1,
};

enum : int {                                // width : height
    TX_ASPECT_8x1 = 0, TX_ASPECT_4x1, TX_ASPECT_2x1, TX_ASPECT_1x1, TX_ASPECT_1x2, TX_ASPECT_1x4, TX_ASPECT_1x8,
};

const char* txFormatName        (int format);                       // .3DF header name; nullptr for an unknown code
int         txFormatFromName    (const char* name);                 // exact name (any case) -> code; -1 if unknown
int         txFormatBytesPerTexel(int format);                      // 1 below 8, 2 for 8..15, 4 from 16 on
int         txFormatHasAlpha    (int format);                       // a8 ai44 argb8332 ayiq8422 argb1555 argb4444 ai88 ap88
int         txFormatHasNcc      (int format);                       // yiq, ayiq8422
int         txFormatHasPalette  (int format);                       // p8, ap88
int         txLodFromSize       (int texels);                       // 256 -> 0 ... 1 -> 8; -1 for other sizes
int         txAspectFromSize    (int width, int height);            // 0..6; -1 beyond 8:1 or not a power-of-two ratio
const char* txAspectText        (int aspect);                       // "8 1" ... "1 8"; nullptr outside 0..6

// ---------------------------------------------------------------------------
//  Messages
// ---------------------------------------------------------------------------

// Receives every message and error. Without a callback they go to stderr.
typedef void (*TxErrorCallback)(const char* message, int fatal);

TxErrorCallback txErrorSetCallback(TxErrorCallback callback);       // returns the previous one
void        txVerboseSet        (int verbose);                      // verbose adds "Writing file ..." lines
int         txVerbose           ();

// ---------------------------------------------------------------------------
//  The mip-mapped image
// ---------------------------------------------------------------------------

// NCC table values as the quantiser computes them and the .3DF file stores them.
struct TxNcc {
    int         y[16];                      // 0..255
    int         i[4][3];                    // -256..255: red, green, blue contribution of each I row
    int         q[4][3];
};

struct TxMip {
    int         format = TX_FMT_ARGB_8888;
    int         width  = 0;                 // largest level
    int         height = 0;
    int         depth  = 0;                 // number of levels; each halves width and height, neither below 1
    std::vector<uint8_t> data;              // all levels, largest first, rows top to bottom; multi-byte texels
                                            // little-endian; data.size() is the total size
    TxNcc       ncc = {};                   // yiq, ayiq8422
    uint32_t    palette[256] = {};          // p8, ap88: 0xFFRRGGBB

    // What the source picture said about itself; the .3DF trailer carries it.
    int         chromaKeyed = 0;            // some source texel is exactly red 0, green 255, blue 255
    uint8_t     meanRed = 0, meanGreen = 0, meanBlue = 0;   // the source reduced to one texel

    int         LevelWidth  (int level) const;
    int         LevelHeight (int level) const;
    size_t      LevelOffset (int level) const;                      // bytes before the level in data
    size_t      LevelSize   (int level) const;                      // bytes of the level
    size_t      TotalSize   () const;                               // what data.size() must be for format and depth
    uint32_t    Argb        (int level, int x, int y) const;        // ARGB 8888 images only
};

// What the header of a source picture says; the output format choice needs no more.
struct TxSourceInfo {
    int         paletted = 0;               // colour-mapped picture
    int         alphaBits = 0;              // alpha bits the header names, as far as the pixels can hold them (0..8)
    std::vector<uint32_t> palette;          // colour map addressed by 8-bit indices (at most 256 entries, 0xAARRGGBB)
};

// Sets chromaKeyed and the mean colour from level 0 of an ARGB 8888 image.
void        txMipSourceFacts    (TxMip* argb);

// ---------------------------------------------------------------------------
//  Reading
// ---------------------------------------------------------------------------

// A .TGA picture in memory -> one ARGB 8888 level, top row first. Uncompressed
// and run-length-encoded true colour (15, 16, 24, 32 bits), colour-mapped and
// grey pictures, either origin. Sets the source facts. 0 on bad input.
int         txReadTGA           (const uint8_t* bytes, size_t size, TxMip* argb, TxSourceInfo* info);

// A .3DF file in memory -> the mip as stored (texels quantised, table values as
// read). hasTrailer (may be null) tells whether the 11 trailer bytes followed;
// when they did, the source facts come from them.
int         txRead3DF           (const uint8_t* bytes, size_t size, TxMip* mip, int* hasTrailer);

// A picture file (".tga" or ".3df" by its extension, any case) -> ARGB 8888.
int         txMipRead           (const char* path, TxMip* argb, TxSourceInfo* info);

// ---------------------------------------------------------------------------
//  Building and converting
// ---------------------------------------------------------------------------

enum : uint32_t {
    TX_QUALITY_BEST     = 0x0001,           // refine NCC tables and palettes longer
    TX_IGNORE_ALPHA     = 0x0100,           // take every source texel as opaque
};

// The output format: a chroma-key texel gives rgb565, a colour-mapped source p8,
// 1-bit alpha argb1555, wider alpha ayiq8422; anything else keeps `requested`.
int         txChooseFormat      (int paletted, int alphaBits, int chromaKeyed, int requested);

// Adds the levels below level 0 of an ARGB 8888 image down to 1 x 1 (2 x 2 box
// filter, colour weighted by alpha; a chroma-keyed image keeps its key texels).
int         txMipMipmap         (TxMip* argb);

// Halves an ARGB 8888 image (level 0 only) until its longer side is at most
// `maxSize`, and stretches its shorter side so that the sides stay within 8:1.
// Sides that are not powers of two are left alone.
void        txMipFit            (TxMip* argb, int maxSize);

// ARGB 8888 (all levels) -> `format`. palNcc, when given, fixes the table:
// 256 palette entries for p8 and ap88, a TxNcc for yiq and ayiq8422.
int         txMipQuantize       (TxMip* dst, const TxMip& src, int format, uint32_t flags, const void* palNcc);

// Any format -> ARGB 8888, the way the board would show the texels.
int         txMipDequantize     (TxMip* argb, const TxMip& src);

// Writes `mip` to path + ext, ext ".3df" (with the trailer) or ".tga" (ARGB 8888,
// level 0). With perLevel each level i goes to path + i + ext on its own,
// without trailer. Errors: "txMipWrite: size not power of 2!", "txMipWrite: Bad
// output format", "txMipWrite: TGA format must be ARGB_8888", "txMipWrite: Bad
// mipmap." (depth or data not matching the size), "txMipWrite: aspect ratio not
// supported!" (.3df beyond 8:1), "Unable to open output file.", "txMipWrite:
// Write failed.", "write failed." (the trailer). A failed write leaves no
// partial file behind.
int         txMipWrite          (const TxMip* mip, const char* path, const char* ext, int perLevel);

// Converts a texel array into the format, levels and size that info->header
// names, into info->data (memRequired bytes, allocated by the caller) and
// info->table. srcFormat must be TX_FMT_ARGB_8888; width and height are the
// array's (the header's size, or that size times a power of two).
int         txConvert           (Glide3dfInfo* info, int srcFormat, int width, int height,
                                 const void* src, uint32_t flags, const void* palNcc);

// NCC values <-> Glide's table form.
void        txNccToTable        (const TxNcc& ncc, TxNccTable* table);
void        txNccFromTable      (const TxNccTable& table, TxNcc* ncc);

// ---------------------------------------------------------------------------
//  Command line
// ---------------------------------------------------------------------------

// texus [-v] [-t FORMAT] [-o .3df|.tga|OUTFILE] SOURCE
// Reads SOURCE, chooses the format (txChooseFormat; FORMAT defaults to "yiq"),
// fits the size (longer side at most 256, sides within 8:1), builds the whole
// mip chain and writes it. With an extension for -o the output is named after
// the source, without its directory and last extension, in the working
// directory. Answers 0 on success, 1 on failure (the reason went to the callback).
int         texus               (int argc, const char* const* argv);
