// ============================================================================
//  txQuantize.cpp - ARGB 8888 to the Glide texel formats and back
//
//  The fixed packings round to the nearest representable value (so pure
//  colours such as the chroma key survive exactly); yiq, ayiq8422, p8 and ap88
//  take their table from the fitting quantisers in txNcc.cpp and
//  txPalette.cpp unless the caller hands one over.
// ============================================================================
#include "txInternal.h"

#include <cstring>

namespace {

// Converts whole mip chains between ARGB 8888 and the packed Glide texel formats, and copies NCC
// tables between TxNcc and TxNccTable. txMipQuantize checks its input, gets a colour table from
// level 0 or from the caller if the format needs one, then packs the texels level by level through
// one switch. txMipDequantize goes the other way with the table stored in the source mip. Both
// build the result in a local TxMip and move it out last, so a refused call leaves the destination
// untouched and source and destination may be the same object. Refusals go through txError and
// return 0; success returns 1.
int Fail(const std::string& text)
{
    txError(text);
    return 0;
}

bool IsArgb8888(int format) { return format == TX_FMT_ARGB_8888 || format == TX_FMT_ARGB_8888_3DF; }

// Having a name is not enough, the three reserved ids are ruled out as well. Both conversions ask
// this before they use the format for a texel size or enter their switch.
bool Quantisable(int format)
{
    return txFormatName(format) && format != TX_FMT_RSVD1 && format != TX_FMT_RSVD2 && format != TX_FMT_RSVD4;
}

// 0..255 -> 0..max, rounded to nearest.
uint32_t Scale(int v, int max) { return uint32_t((v * max + 127) / 255); }

// Repeating the top bits in the low ones makes 0 stay 0 and 7 become 255; 5 gives 160 + 20 + 2 =
// 182, which Scale brings back to 5.
int Expand3(int v) { return (v << 5) | (v << 2) | (v >> 1); }
// Multiplying by 17 writes the nibble twice: 10 becomes 170 (0xAA), 15 becomes 255.
int Expand4(int v) { return v * 17; }
// 16 becomes 128 + 4 = 132 and 31 becomes 248 + 7 = 255, so full intensity survives a round trip.
int Expand5(int v) { return (v << 3) | (v >> 2); }
int Expand6(int v) { return (v << 2) | (v >> 4); }

// Red takes bits 7-5, green 4-2 and blue the last two, hence its maximum of 3. 0xFF8000 scales to
// 7, 4 and 0 and packs as 0xF0.
uint32_t Rgb332(uint32_t c) { return (Scale(txR(c), 7) << 5) | (Scale(txG(c), 7) << 2) | Scale(txB(c), 3); }
// Alpha comes from the caller because this byte has none. Two-bit blue expands by 85 to 0, 85, 170
// or 255; 0xF0 gives red 255, green 146, blue 0.
uint32_t Rgb332ToArgb(int a, uint32_t v)
{
    return txArgb(a, Expand3(int(v >> 5) & 7), Expand3(int(v >> 2) & 7), int(v & 3) * 85);
}

uint32_t Luma(uint32_t c) { return uint32_t(txLuma(txR(c), txG(c), txB(c))); }

}  // namespace

// ---------------------------------------------------------------------------
//  NCC table forms
// ---------------------------------------------------------------------------

void txNccToTable(const TxNcc& ncc, TxNccTable* table)
{
    // The cast keeps a single byte, so a y outside 0..255 does not survive the copy.
    for (int k = 0; k < 16; k++)
        table->yRGB[k] = uint8_t(ncc.y[k]);
    for (int row = 0; row < 4; row++)
        for (int ch = 0; ch < 3; ch++) {
            table->iRGB[row][ch] = int16_t(ncc.i[row][ch]);
            table->qRGB[row][ch] = int16_t(ncc.q[row][ch]);
        }
    // Four y entries share a word, the lowest index in the lowest byte: 1, 2, 3, 4 pack as
    // 0x04030201.
    for (int w = 0; w < 4; w++)
        table->packed[w] = uint32_t(table->yRGB[4 * w]) | (uint32_t(table->yRGB[4 * w + 1]) << 8) |
                           (uint32_t(table->yRGB[4 * w + 2]) << 16) | (uint32_t(table->yRGB[4 * w + 3]) << 24);
    // Three signed nine-bit fields in one word. The mask cuts off the sign extension, which would
    // otherwise spill a negative value into the fields above it: (-1, 0, 1) packs as 0x07FC0001.
    // Values must lie in -256..255 to keep their meaning.
    auto pack = [](const int16_t row[3]) {
        return ((uint32_t(row[0]) & 0x1FF) << 18) | ((uint32_t(row[1]) & 0x1FF) << 9) | (uint32_t(row[2]) & 0x1FF);
    };
    // The i rows follow the four y words as words 4 to 7, the q rows as words 8 to 11.
    for (int row = 0; row < 4; row++) {
        table->packed[4 + row] = pack(table->iRGB[row]);
        table->packed[8 + row] = pack(table->qRGB[row]);
    }
}

// Reads just the unpacked arrays. A change made to the packed words alone is not seen here.
void txNccFromTable(const TxNccTable& table, TxNcc* ncc)
{
    for (int k = 0; k < 16; k++)
        ncc->y[k] = table.yRGB[k];
    for (int row = 0; row < 4; row++)
        for (int ch = 0; ch < 3; ch++) {
            ncc->i[row][ch] = table.iRGB[row][ch];
            ncc->q[row][ch] = table.qRGB[row][ch];
        }
}

// ---------------------------------------------------------------------------
//  Quantise
// ---------------------------------------------------------------------------

int txMipQuantize(TxMip* dst, const TxMip& src, int format, uint32_t flags, const void* palNcc)
{
    if (!IsArgb8888(src.format))
        return Fail("txMipQuantize: Source must be ARGB_8888.");
    // The exact size match is what lets the level loop below read the data without further bounds
    // checks; the sides are tested before TotalSize is asked.
    if (src.width < 1 || src.height < 1 || src.depth < 1 || src.data.size() != src.TotalSize())
        return Fail("txMipQuantize: Bad mipmap.");
    if (!Quantisable(format))
        return Fail(txFormatText("txMipQuantize: Unsupported format %d.", format));

    TxMip out;
    out.format = format;
    out.width = src.width;
    out.height = src.height;
    out.depth = src.depth;
    out.chromaKeyed = src.chromaKeyed;
    out.meanRed = src.meanRed;
    out.meanGreen = src.meanGreen;
    out.meanBlue = src.meanBlue;
    // TotalSize follows from the format and dimensions, so those have to be set before this line.
    out.data.resize(out.TotalSize());

    const bool ignoreAlpha = (flags & TX_IGNORE_ALPHA) != 0;
    const int iterations = (flags & TX_QUALITY_BEST) ? 16 : 6;
    // The table is fitted to level 0 alone and shared by the smaller levels. Alpha is forced here
    // already, so that the fitting sees the same opaque colours the packing loop will store.
    std::vector<uint32_t> level0 = txLevelPixels(src, 0);
    if (ignoreAlpha)
        for (uint32_t& c : level0)
            c |= 0xFF000000u;

    std::unique_ptr<TxNccEncoder> ncc;
    std::unique_ptr<TxPaletteSearch> palette;
    if (txFormatHasNcc(format)) {
        // The meaning of palNcc depends on the format: a TxNcc for the yiq formats, a full palette
        // array for the palette ones, and ignored otherwise. The whole size is copied, so the
        // caller must supply that many bytes.
        if (palNcc)
            std::memcpy(&out.ncc, palNcc, sizeof(TxNcc));
        else
            txNccBuild(level0, iterations, &out.ncc);
        // The encoder is made after the table is final. Whichever pointer the format does not need
        // stays null, and the switch uses them just in the yiq and palette cases.
        ncc = std::make_unique<TxNccEncoder>(out.ncc);
    } else if (txFormatHasPalette(format)) {
        if (palNcc)
            std::memcpy(out.palette, palNcc, sizeof(out.palette));
        else
            txPaletteBuild(level0, iterations, out.palette);
        palette = std::make_unique<TxPaletteSearch>(out.palette);
    }

    const int bytes = txFormatBytesPerTexel(format);
    // The output pointer is not reset per level: the levels lie back to back in the data.
    uint8_t* o = out.data.data();
    for (int level = 0; level < src.depth; level++) {
        const std::vector<uint32_t> pixels = level == 0 ? level0 : txLevelPixels(src, level);
        for (uint32_t c : pixels) {
            // Level 0 was made opaque above, but the smaller levels come straight from the source
            // and still need it.
            if (ignoreAlpha)
                c |= 0xFF000000u;
            const uint32_t a = uint32_t(txA(c));
            uint32_t v = 0;
            switch (format) {
            case TX_FMT_RGB_332:            v = Rgb332(c); break;
            case TX_FMT_YIQ_422:            v = ncc->Encode(c); break;
            case TX_FMT_ALPHA_8:            v = a; break;
            case TX_FMT_INTENSITY_8:        v = Luma(c); break;
            // Alpha goes to the high nibble: alpha 128 scales to 8 and luma 255 to 15, giving
            // 0x8F.
            case TX_FMT_ALPHA_INTENSITY_44: v = (Scale(int(a), 15) << 4) | Scale(int(Luma(c)), 15); break;
            case TX_FMT_P_8:                v = uint32_t(palette->Nearest(c)); break;
            case TX_FMT_ARGB_8332:          v = (a << 8) | Rgb332(c); break;
            case TX_FMT_AYIQ_8422:          v = (a << 8) | ncc->Encode(c); break;
            case TX_FMT_RGB_565:
                // Magenta 0xFF00FF packs as 0xF81F and expands back to exactly 255, 0, 255.
                v = (Scale(txR(c), 31) << 11) | (Scale(txG(c), 63) << 5) | Scale(txB(c), 31);
                break;
            case TX_FMT_ARGB_1555:
                // The single alpha bit is a plain threshold: 127 becomes transparent, 128 opaque.
                v = (a >= 128 ? 0x8000u : 0u) | (Scale(txR(c), 31) << 10) | (Scale(txG(c), 31) << 5) |
                    Scale(txB(c), 31);
                break;
            case TX_FMT_ARGB_4444:
                v = (Scale(int(a), 15) << 12) | (Scale(txR(c), 15) << 8) | (Scale(txG(c), 15) << 4) |
                    Scale(txB(c), 15);
                break;
            case TX_FMT_ALPHA_INTENSITY_88: v = (a << 8) | Luma(c); break;
            case TX_FMT_AP_88:              v = (a << 8) | uint32_t(palette->Nearest(c)); break;
            default:                        v = c; break;  // ARGB 8888
            }
            txStoreTexel(o, bytes, v);
            o += bytes;
        }
    }
    *dst = std::move(out);
    return 1;
}

// ---------------------------------------------------------------------------
//  Dequantise
// ---------------------------------------------------------------------------

int txMipDequantize(TxMip* argb, const TxMip& src)
{
    if (!Quantisable(src.format))
        return Fail(txFormatText("txMipDequantize: Unsupported format %d.", src.format));
    if (src.width < 1 || src.height < 1 || src.depth < 1 || src.data.size() != src.TotalSize())
        return Fail("txMipDequantize: Bad mipmap.");

    TxMip out;
    out.format = TX_FMT_ARGB_8888;
    out.width = src.width;
    out.height = src.height;
    out.depth = src.depth;
    out.chromaKeyed = src.chromaKeyed;
    out.meanRed = src.meanRed;
    out.meanGreen = src.meanGreen;
    out.meanBlue = src.meanBlue;
    out.data.resize(out.TotalSize());

    const TxNccEncoder ncc(src.ncc);
    const int bytes = txFormatBytesPerTexel(src.format);
    // The levels need no separate handling: source and output hold the same number of texels in
    // the same order, so one flat index serves both.
    const size_t count = src.data.size() / size_t(bytes);
    const uint8_t* in = src.data.data();
    for (size_t k = 0; k < count; k++, in += bytes) {
        const uint32_t v = txLoadTexel(in, bytes);
        const int hi = int(v >> 8) & 0xFF;        // alpha byte of the 16-bit alpha formats
        uint32_t c = 0;
        switch (src.format) {
        case TX_FMT_RGB_332:            c = Rgb332ToArgb(255, v); break;
        case TX_FMT_YIQ_422:            c = ncc.Decode(uint8_t(v)); break;
        // The format stores no colour, so the texel becomes white with the stored alpha.
        case TX_FMT_ALPHA_8:            c = txArgb(int(v), 255, 255, 255); break;
        case TX_FMT_INTENSITY_8:        c = txArgb(255, int(v), int(v), int(v)); break;
        case TX_FMT_ALPHA_INTENSITY_44: {
            const int i = Expand4(int(v) & 15);
            c = txArgb(Expand4(int(v) >> 4), i, i, i);
            break;
        }
        // The alpha bits of the palette entry are overwritten, as p8 texels are opaque.
        case TX_FMT_P_8:                c = src.palette[v] | 0xFF000000u; break;
        case TX_FMT_ARGB_8332:          c = Rgb332ToArgb(hi, v & 0xFF); break;
        case TX_FMT_AYIQ_8422:          c = (ncc.Decode(uint8_t(v)) & 0x00FFFFFFu) | (uint32_t(hi) << 24); break;
        case TX_FMT_RGB_565:
            c = txArgb(255, Expand5(int(v >> 11) & 31), Expand6(int(v >> 5) & 63), Expand5(int(v) & 31));
            break;
        case TX_FMT_ARGB_1555:
            c = txArgb((v & 0x8000) ? 255 : 0, Expand5(int(v >> 10) & 31), Expand5(int(v >> 5) & 31),
                       Expand5(int(v) & 31));
            break;
        case TX_FMT_ARGB_4444:
            c = txArgb(Expand4(int(v >> 12) & 15), Expand4(int(v >> 8) & 15), Expand4(int(v >> 4) & 15),
                       Expand4(int(v) & 15));
            break;
        case TX_FMT_ALPHA_INTENSITY_88: c = txArgb(hi, int(v) & 0xFF, int(v) & 0xFF, int(v) & 0xFF); break;
        // The palette supplies the colour alone; alpha is the texel's own high byte.
        case TX_FMT_AP_88:              c = (src.palette[v & 0xFF] & 0x00FFFFFFu) | (uint32_t(hi) << 24); break;
        default:                        c = v; break;  // ARGB 8888
        }
        txStoreTexel(&out.data[k * 4], 4, c);
    }
    *argb = std::move(out);
    return 1;
}
