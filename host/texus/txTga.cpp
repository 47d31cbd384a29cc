// ============================================================================
//  txTga.cpp - reading .TGA pictures, writing ARGB 8888 ones
//
//  The reader trusts nothing in the file: every size, colour-map field, index
//  and run-length packet is checked against the bytes that are really there
//  before anything is allocated or copied.
// ============================================================================
#include "txInternal.h"

#include <algorithm>

namespace {

// Decodes a TGA picture held in memory into a one-level ARGB 8888 mip, and writes one level of
// such a mip to a stream. The reader checks the header, converts the colour map, expands raw or
// run-length pixels in stored order and finally turns them so that the top left texel comes first.
// The read position moves past the ID field and the colour map before the pixels, so these steps
// depend on their order. On failure the reader reports through txError and returns 0 without
// touching the mip, but the source info has been reset by then.
constexpr int maxSide = 8192;               // larger pictures are no textures; refusing them bounds memory

// TGA_RLE is a flag on top of the other three: type 10 is 8 + 2, run-length true colour.
enum { TGA_MAPPED = 1, TGA_TRUE = 2, TGA_GREY = 3, TGA_RLE = 8 };

// Low byte first; the caller must know that both bytes are there.
int Read16(const uint8_t* p) { return p[0] | (p[1] << 8); }

int Expand5(int v) { return (v << 3) | (v >> 2); }

// The text is used during the call only, so callers may pass c_str() of a temporary string.
// Returning 0 lets them report and leave in one statement.
int Fail(const char* text)
{
    txError(text);
    return 0;
}

// One stored pixel value -> 0xAARRGGBB. `alphaBits` 0 makes every texel opaque.
uint32_t DecodeColour(const uint8_t* p, int bits, int alphaBits)
{
    // Bytes are stored blue first, so red is p[2]. At 15 bits the top bit is ignored, and anything
    // not listed is read as 32 bits, so the depth must be checked before calling.
    switch (bits) {
    case 15:
    case 16: {
        const int v = Read16(p);
        const int a = (alphaBits > 0 && bits == 16) ? ((v & 0x8000) ? 255 : 0) : 255;
        return txArgb(a, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
    }
    case 24:
        return txArgb(255, p[2], p[1], p[0]);
    default:  // 32
        return txArgb(alphaBits > 0 ? p[3] : 255, p[2], p[1], p[0]);
    }
}

// The one- and two-byte fields are widened to int, so that sums such as mapFirst + mapLength
// cannot wrap.
struct Header {
    int idLength, mapType, imageType, mapFirst, mapLength, mapBits;
    int width, height, bits, descriptor;
};

}  // namespace

int txReadTGA(const uint8_t* bytes, size_t size, TxMip* argb, TxSourceInfo* info)
{
    *info = TxSourceInfo();
    // The header reads below reach up to bytes[17] and rely on this check.
    if (size < 18)
        return Fail("txReadTGA: Truncated header.");

    Header h;
    h.idLength   = bytes[0];
    h.mapType    = bytes[1];
    h.imageType  = bytes[2];
    h.mapFirst   = Read16(bytes + 3);
    h.mapLength  = Read16(bytes + 5);
    h.mapBits    = bytes[7];
    h.width      = Read16(bytes + 12);
    h.height     = Read16(bytes + 14);
    h.bits       = bytes[16];
    h.descriptor = bytes[17];

    // Only the run-length bit is removed. Any other stray bit stays in kind and fails the
    // comparison below.
    const int kind = h.imageType & ~TGA_RLE;
    const bool rle = (h.imageType & TGA_RLE) != 0;
    if (kind != TGA_MAPPED && kind != TGA_TRUE && kind != TGA_GREY)
        return Fail(txFormatText("txReadTGA: Unsupported image type %d.", h.imageType).c_str());
    // The limit keeps the picture to 8192 * 8192 = 67108864 texels, or 268435456 bytes as ARGB.
    if (h.width < 1 || h.height < 1 || h.width > maxSide || h.height > maxSide)
        return Fail(txFormatText("txReadTGA: Bad image size %dx%d.", h.width, h.height).c_str());

    const bool depthOk = (kind == TGA_MAPPED && (h.bits == 8 || h.bits == 16)) ||
                         (kind == TGA_TRUE && (h.bits == 15 || h.bits == 16 || h.bits == 24 || h.bits == 32)) ||
                         (kind == TGA_GREY && (h.bits == 8 || h.bits == 16));
    if (!depthOk)
        return Fail(txFormatText("txReadTGA: Unsupported pixel depth %d.", h.bits).c_str());

    const bool mapBitsOk = h.mapBits == 15 || h.mapBits == 16 || h.mapBits == 24 || h.mapBits == 32;
    // A colour map may also accompany a picture that does not use it. It must be well formed even
    // then, because its size decides where the pixels start.
    if (h.mapType > 1 || (h.mapType == 1 && (!mapBitsOk || h.mapLength < 1)) || (kind == TGA_MAPPED && h.mapType != 1))
        return Fail("txReadTGA: Bad colour map.");

    // The alpha bits that the stored pixels (or colour-map entries) can really carry.
    const int colourBits = kind == TGA_MAPPED ? h.mapBits : h.bits;
    // The descriptor's claim is capped by the depth: 8 alpha bits claimed for 16-bit pixels count
    // as 1, for 24-bit pixels as 0. Grey pictures ignore the claim, as their second byte serves as
    // alpha.
    int alphaBits = h.descriptor & 0x0F;
    if (kind == TGA_GREY)
        alphaBits = h.bits == 16 ? 8 : 0;
    else if (colourBits == 16)
        alphaBits = std::min(alphaBits, 1);
    else if (colourBits == 32)
        alphaBits = std::min(alphaBits, 8);
    else
        alphaBits = 0;

    // The position may already lie beyond the end here; the checks on the map and on the remaining
    // bytes catch that.
    size_t pos = 18 + size_t(h.idLength);
    std::vector<uint32_t> map;
    if (h.mapType == 1) {
        // Rounded up, so that a 15-bit entry takes two bytes.
        const size_t entryBytes = size_t(h.mapBits + 7) / 8;
        if (pos + entryBytes * size_t(h.mapLength) > size)
            return Fail("txReadTGA: Unexpected end of file.");
        // An unused map is skipped without being decoded.
        if (kind == TGA_MAPPED) {
            map.resize(size_t(h.mapLength));
            for (int i = 0; i < h.mapLength; i++)
                map[size_t(i)] = DecodeColour(bytes + pos + size_t(i) * entryBytes, h.mapBits, alphaBits);
        }
        pos += entryBytes * size_t(h.mapLength);
    }

    // Stored pixel value -> colour.
    const int pixelBytes = (h.bits + 7) / 8;
    const size_t count = size_t(h.width) * size_t(h.height);
    std::vector<uint32_t> pixels(0);

    auto decode = [&](const uint8_t* p, uint32_t* out) -> bool {
        if (kind == TGA_MAPPED) {
            const int index = pixelBytes == 1 ? p[0] : Read16(p);
            // Pixel indices count from mapFirst: with mapFirst 16, index 20 is entry 4, while
            // index 15 gives -1 and is refused.
            const int entry = index - h.mapFirst;
            if (entry < 0 || entry >= h.mapLength) {
                txError(txFormatText("txReadTGA: Colour index %d outside the colour map.", index));
                return false;
            }
            *out = map[size_t(entry)];
        } else if (kind == TGA_GREY) {
            *out = txArgb(h.bits == 16 ? p[1] : 255, p[0], p[0], p[0]);
        } else {
            *out = DecodeColour(p, h.bits, alphaBits);
        }
        return true;
    };

    // Check the data is there before allocating for it.
    const size_t remaining = size - std::min(size, pos);
    if (!rle) {
        if (count > remaining / size_t(pixelBytes))
            return Fail("txReadTGA: Unexpected end of file.");
    } else {
        // A packet of at least 1 + pixelBytes bytes gives at most 128 pixels.
        if (count > (remaining / size_t(1 + pixelBytes)) * 128)
            return Fail("txReadTGA: Unexpected end of file.");
    }

    pixels.resize(count);
    if (!rle) {
        // No bounds check per pixel: the division above has shown that the data holds them all.
        for (size_t i = 0; i < count; i++, pos += size_t(pixelBytes))
            if (!decode(bytes + pos, &pixels[i]))
                return 0;
    } else {
        size_t done = 0;
        while (done < count) {
            if (pos >= size)
                return Fail("txReadTGA: Unexpected end of file.");
            const int packet = bytes[pos++];
            // The low seven bits hold the length minus one: 0x83 repeats one pixel 4 times, 0x03
            // is followed by 4 separate ones. So a packet yields at least one pixel and the loop
            // must end.
            const size_t run = size_t(packet & 0x7F) + 1;
            // Only the whole image bounds a packet, so a run may cross from one row into the next.
            if (run > count - done)
                return Fail("txReadTGA: RLE packet runs past the end of the image.");
            if (packet & 0x80) {
                if (pos + size_t(pixelBytes) > size)
                    return Fail("txReadTGA: Unexpected end of file.");
                uint32_t colour;
                if (!decode(bytes + pos, &colour))
                    return 0;
                pos += size_t(pixelBytes);
                std::fill_n(pixels.begin() + std::ptrdiff_t(done), run, colour);
            } else {
                if (pos + run * size_t(pixelBytes) > size)
                    return Fail("txReadTGA: Unexpected end of file.");
                for (size_t i = 0; i < run; i++, pos += size_t(pixelBytes))
                    if (!decode(bytes + pos, &pixels[done + i]))
                        return 0;
            }
            done += run;
        }
    }

    // Stored rows run bottom to top unless bit 5 says otherwise; bit 4 mirrors columns.
    const bool topFirst = (h.descriptor & 0x20) != 0;
    const bool rightFirst = (h.descriptor & 0x10) != 0;
    TxMip out;
    out.format = TX_FMT_ARGB_8888;
    out.width = h.width;
    out.height = h.height;
    out.depth = 1;
    out.data.resize(count * 4);
    for (int y = 0; y < h.height; y++) {
        // In a picture 4 rows high stored bottom to top, output row 0 is taken from stored row 3.
        const int sy = topFirst ? y : h.height - 1 - y;
        for (int x = 0; x < h.width; x++) {
            const int sx = rightFirst ? h.width - 1 - x : x;
            txStoreTexel(&out.data[(size_t(y) * size_t(h.width) + size_t(x)) * 4], 4,
                         pixels[size_t(sy) * size_t(h.width) + size_t(sx)]);
        }
    }
    txMipSourceFacts(&out);

    info->paletted = kind == TGA_MAPPED ? 1 : 0;
    info->alphaBits = alphaBits;
    // The palette is handed on so that it can be indexed by the file's own pixel values. With
    // mapFirst 16 and 4 entries it gets 20 colours, the unused first 16 filled with map[0]. With
    // wider indices or a longer map it stays empty although paletted is 1.
    if (kind == TGA_MAPPED && pixelBytes == 1 && h.mapFirst + h.mapLength <= 256) {
        info->palette.assign(size_t(h.mapFirst + h.mapLength), map[0]);
        std::copy(map.begin(), map.end(), info->palette.begin() + h.mapFirst);
    }
    *argb = std::move(out);
    return 1;
}

// An uncompressed 32-bit picture, top row first, 8 alpha bits.
bool txWriteTGA(FILE* file, const TxMip& argb, int level)
{
    // The mip must be ARGB 8888 and contain the level, neither is checked here; the header has 16
    // bits for each side.
    const int w = argb.LevelWidth(level);
    const int h = argb.LevelHeight(level);
    uint8_t header[18] = {};
    header[2] = TGA_TRUE;
    header[12] = uint8_t(w);
    header[13] = uint8_t(w >> 8);
    header[14] = uint8_t(h);
    header[15] = uint8_t(h >> 8);
    header[16] = 32;
    header[17] = 0x20 | 8;
    if (std::fwrite(header, 1, sizeof(header), file) != sizeof(header))
        return false;
    // Texels are stored little-endian 0xAARRGGBB, which is TGA's B, G, R, A byte order.
    const size_t bytes = argb.LevelSize(level);
    // A short write returns false. The stream is neither flushed nor closed here, so an error in
    // buffered data shows up only when the caller does that.
    return std::fwrite(argb.data.data() + argb.LevelOffset(level), 1, bytes, file) == bytes;
}
