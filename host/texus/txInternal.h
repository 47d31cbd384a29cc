// ============================================================================
//  txInternal.h - what the converter's source files share and nobody else sees
// ============================================================================
#pragma once

#include "texus.h"

#include <cstdio>
#include <memory>
#include <string>

// ---------------------------------------------------------------------------
//  Messages (texus.cpp)
// ---------------------------------------------------------------------------
void        txError             (const std::string& text);         // fatal flag set
void        txMessage           (const std::string& text);         // fatal flag clear
std::string txFormatText        (const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------
//  Files (txPath.cpp)
// ---------------------------------------------------------------------------
struct TxFileCloser { void operator()(FILE* f) const { if (f) std::fclose(f); } };
using TxFile = std::unique_ptr<FILE, TxFileCloser>;

// The POSIX path for a system file name: backslashes become slashes, a drive is
// dropped, and every component that exists is found whatever its case (the
// exact spelling first, else the smallest matching name in byte order); the
// rest keeps the spelling given.
std::string txResolve           (const std::string& systemName);
TxFile      txOpen              (const std::string& systemName, const char* mode);
bool        txReadWholeFile     (const std::string& systemName, std::vector<uint8_t>* bytes);  // quiet on failure

// An uncompressed 32-bit .TGA of one level of an ARGB 8888 image (txTga.cpp).
bool        txWriteTGA          (FILE* file, const TxMip& argb, int level);

// ---------------------------------------------------------------------------
//  Texels
// ---------------------------------------------------------------------------
inline uint32_t txArgb(int a, int r, int g, int b)
{
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
inline int  txA(uint32_t c) { return int(c >> 24); }
inline int  txR(uint32_t c) { return int((c >> 16) & 0xFF); }
inline int  txG(uint32_t c) { return int((c >> 8) & 0xFF); }
inline int  txB(uint32_t c) { return int(c & 0xFF); }
inline bool txIsChromaKey(uint32_t c) { return (c & 0x00FFFFFFu) == 0x0000FFFFu; }  // red 0, green 255, blue 255

inline bool txIsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

uint32_t    txLoadTexel         (const uint8_t* p, int bytes);      // little-endian
void        txStoreTexel        (uint8_t* p, int bytes, uint32_t v);

std::vector<uint32_t> txLevelPixels(const TxMip& argb, int level);  // 0xAARRGGBB, row by row
inline int  txLuma              (int r, int g, int b) { return (299 * r + 587 * g + 114 * b + 500) / 1000; }

// ---------------------------------------------------------------------------
//  Quantisers (txNcc.cpp, txPalette.cpp)
// ---------------------------------------------------------------------------

// Fits an NCC table to the pixels (alpha 0 pixels are skipped unless all are 0).
void        txNccBuild          (const std::vector<uint32_t>& pixels, int iterations, TxNcc* ncc);

// Encodes colours with a fixed NCC table; the best of the table's 256 codes.
class TxNccEncoder {
public:
    explicit    TxNccEncoder    (const TxNcc& ncc);
    uint8_t     Encode          (uint32_t argb) const;              // Y<<4 | I<<2 | Q
    uint32_t    Decode          (uint8_t code) const;               // as the board shows it, alpha 255
private:
    TxNcc       ncc;
    uint8_t     nearestY[1280];                                     // residual -512..767 -> Y index
    int8_t      below[16], above[16];                               // the next smaller / larger Y value, or -1
    int         offset[16][3];                                      // I row + Q row of the code's low four bits
    int         offsetSum[16];
};

// Builds a palette of up to 256 colours (median cut, then k-means). Unused
// entries repeat entry 0. Alpha 0 pixels are skipped unless all are 0.
void        txPaletteBuild      (const std::vector<uint32_t>& pixels, int iterations, uint32_t palette[256]);

// Nearest palette entry by squared RGB distance (ties: lowest index).
class TxPaletteSearch {
public:
    explicit    TxPaletteSearch (const uint32_t palette[256]);
    int         Nearest         (uint32_t argb) const;
private:
    struct Entry { int g, r, b, index; };
    std::vector<Entry> sorted;                                      // by green, then index
};
