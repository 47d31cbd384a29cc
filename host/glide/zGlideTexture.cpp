// ============================================================================
//  zGlideTexture.cpp - texture memory, downloads, tables and decoded texels
//
//  Texture memory is bytes per texture unit, as downloaded. A texture's mip
//  levels lie one after the other from its start address, largest first,
//  each width x height texels of 1 or 2 bytes with no padding; levels left
//  out by an even/odd mask take no room. The rasterizer samples decoded
//  copies (0xAARRGGBB per texel), made on first use and kept until the
//  memory they came from, or the palette or NCC table they used, changes.
// ============================================================================
#include "zGlideBoard.h"

#include <algorithm>
#include <cstring>

// ---- sizes and layout -----------------------------------------------------------
int zGlideTexBytesPerTexel(FxI32 format)
{
    // Works because the format numbers are ordered: those from GR_TEXFMT_16BIT up take two bytes a
    // texel, those below it one.
    return format >= GR_TEXFMT_16BIT ? 2 : 1;
}

// The long side is 256 shifted right by lod, so 0 gives 256 and 8 gives 1. Each step of aspect
// away from 1x1 halves the other side: lod 2 two steps below 1x1 is 64 x 16. The floor of 1 keeps
// narrow textures from losing a side at their smallest levels, as with lod 7 three steps away,
// where 2 >> 3 would be 0.
void zGlideLevelSize(FxI32 lod, FxI32 aspect, int& w, int& h)
{
    const int longSide = 256 >> lod;
    if (aspect <= GR_ASPECT_1x1) {
        w = longSide;
        h = std::max(1, longSide >> (GR_ASPECT_1x1 - aspect));
    } else {
        w = std::max(1, longSide >> (aspect - GR_ASPECT_1x1));
        h = longSide;
    }
}

FxU32 zGlideLevelBytes(FxI32 lod, FxI32 aspect, FxI32 format)
{
    int w, h;
    zGlideLevelSize(lod, aspect, w, h);
    return (FxU32)(w * h * zGlideTexBytesPerTexel(format));
}

// A lower lod number means a larger level, hence largeLod <= smallLod. Code that handles one level
// passes it as smallLod, which also proves that the level is not larger than the texture's
// largest.
bool zGlideTexInfoValid(FxI32 smallLod, FxI32 largeLod, FxI32 aspect, FxI32 format)
{
    return largeLod >= GR_LOD_256 && smallLod <= GR_LOD_1 && largeLod <= smallLod && aspect >= GR_ASPECT_8x1 &&
           aspect <= GR_ASPECT_1x8 && format >= 0 && format <= GR_TEXFMT_RSVD2;
}

namespace {

// The mask picks levels by the parity of the lod number: 256 (lod 0) is even, 128 (lod 1) is odd.
bool InMask(FxI32 lod, FxU32 evenOdd)
{
    return (evenOdd & ((lod & 1) ? GR_MIPMAPLEVELMASK_ODD : GR_MIPMAPLEVELMASK_EVEN)) != 0;
}

// Byte offset of a level from the texture's start address.
FxU32 LevelOffset(FxI32 largeLod, FxI32 lod, FxI32 aspect, FxI32 format, FxU32 evenOdd)
{
    FxU32 offset = 0;
    // Sums the levels before this one that the mask keeps. For an 8-bit square texture from 256
    // down, lod 2 lies at 65536 + 16384 = 81920 with both masks, but at 65536 with the even mask
    // alone.
    for (FxI32 l = largeLod; l < lod; ++l)
        if (InMask(l, evenOdd))
            offset += zGlideLevelBytes(l, aspect, format);
    return offset;
}

// Address of a level, also under multibase addressing.
FxU32 LevelAddress(const zTGlideTmuState& t, FxI32 lod)
{
    if (!t.multibase)
        return t.startAddress + LevelOffset(t.largeLod, lod, t.aspect, t.format, t.evenOdd);
    // Under multibase the three levels above 32 have an address of their own, indexed by lod, so
    // no offset is added.
    if (lod < GR_LOD_32)
        return t.multibaseAddress[lod];
    // Levels from 32 down share one address and lie one after the other from it. The max starts
    // the sum at the texture's own largest level when that is already smaller than 32.
    return t.multibaseAddress[GR_TEXBASE_32_TO_1] +
           LevelOffset(std::max<FxI32>(t.largeLod, GR_LOD_32), lod, t.aspect, t.format, t.evenOdd);
}

// Mixes in one byte at a time by xor and multiply, so position counts as well as value. The
// results mark table contents: equal contents give equal hashes, which Decoded uses as part of its
// key.
uint64_t Hash(const void* data, size_t bytes)
{
    uint64_t h = 1469598103934665603ull;
    const FxU8* p = (const FxU8*)data;
    for (size_t i = 0; i < bytes; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The Expand functions repeat the top bits in the freed low bits, so that 0 stays 0 and the
// largest value becomes 255. Expand3(5) is 160 + 20 + 2 = 182. The input must already be cut to
// its bit width.
inline int Expand3(int v) { return (v << 5) | (v << 2) | (v >> 1); }
inline int Expand5(int v) { return (v << 3) | (v >> 2); }
inline int Expand6(int v) { return (v << 2) | (v >> 4); }
inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// The parts are not masked, so a value outside 0..255 would spill into its neighbours; callers
// clamp or expand first.
inline FxU32 Argb(int a, int r, int g, int b)
{
    return ((FxU32)a << 24) | ((FxU32)r << 16) | ((FxU32)g << 8) | (FxU32)b;
}

// Two bits of blue times 85 give 0, 85, 170 or 255. For v = 0xE3 red is 7, green 0 and blue 3,
// which makes 0xFFFF00FF. v must be at most 255, as the red shift has no mask.
FxU32 Rgb332(int v)
{
    return Argb(255, Expand3(v >> 5), Expand3((v >> 2) & 7), (v & 3) * 85);
}

FxU32 Ncc(const FxU32* table, int v)
{
    const int y = (int)table[(v >> 4) & 15];
    const FxU32* i = table + 16 + ((v >> 2) & 3) * 3;
    const FxU32* q = table + 28 + (v & 3) * 3;
    return Argb(255, Clamp255(y + (int)i[0] + (int)q[0]), Clamp255(y + (int)i[1] + (int)q[1]),
                Clamp255(y + (int)i[2] + (int)q[2]));
}

// v is the raw texel, one byte or two with the low byte first. Four-bit parts are multiplied by
// 17, so 15 becomes 255. Formats made of an alpha byte and an 8-bit colour decode the low byte,
// drop the alpha that came with it and put the high byte in its place.
FxU32 DecodeTexel(FxI32 format, int v, const FxU32* palette, const FxU32* ncc)
{
    switch (format) {
    case GR_TEXFMT_RGB_332:             return Rgb332(v);
    case GR_TEXFMT_YIQ_422:             return Ncc(ncc, v);
    case GR_TEXFMT_ALPHA_8:             return Argb(v, v, v, v);
    case GR_TEXFMT_INTENSITY_8:         return Argb(255, v, v, v);
    case GR_TEXFMT_ALPHA_INTENSITY_44:  return Argb((v >> 4) * 17, (v & 15) * 17, (v & 15) * 17, (v & 15) * 17);
    case GR_TEXFMT_P_8:                 return palette[v & 255];
    case GR_TEXFMT_ARGB_8332:           return (Rgb332(v & 255) & 0xFFFFFF) | ((FxU32)(v >> 8) << 24);
    case GR_TEXFMT_AYIQ_8422:           return (Ncc(ncc, v & 255) & 0xFFFFFF) | ((FxU32)(v >> 8) << 24);
    case GR_TEXFMT_RGB_565:             return Argb(255, Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31));
    case GR_TEXFMT_ARGB_1555:
        return Argb((v & 0x8000) ? 255 : 0, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
    case GR_TEXFMT_ARGB_4444:
        return Argb((v >> 12) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
    case GR_TEXFMT_ALPHA_INTENSITY_88:  return Argb(v >> 8, v & 255, v & 255, v & 255);
    case GR_TEXFMT_AP_88:               return (palette[v & 255] & 0xFFFFFF) | ((FxU32)(v >> 8) << 24);
    default:                            return 0;   // reserved formats
    }
}

// Reads the low nine bits as two's complement: 0x0FF is 255, 0x100 is -256 and 0x1FF is -1. The
// mask lets callers pass a shifted word with other fields still above.
inline int Signed9(FxU32 v)
{
    v &= 0x1FF;
    return (v & 0x100) ? (int)v - 512 : (int)v;
}

} // namespace

FxU32 zGlideTexMemRequired(FxI32 smallLod, FxI32 largeLod, FxI32 aspect, FxI32 format, FxU32 evenOdd)
{
    // Accepts the two ends in either order; the validity check below insists on largest first.
    if (smallLod < largeLod)
        std::swap(smallLod, largeLod);
    if (!zGlideTexInfoValid(smallLod, largeLod, aspect, format))
        return 0;
    FxU32 bytes = 0;
    for (FxI32 l = largeLod; l <= smallLod; ++l)
        if (InMask(l, evenOdd))
            bytes += zGlideLevelBytes(l, aspect, format);
    // Rounds up to the next multiple of GR_TEXTURE_ALIGN, which must be a power of two for the
    // mask to work. Were it 8, 21 bytes would become 24.
    return (bytes + GR_TEXTURE_ALIGN - 1) & ~(FxU32)(GR_TEXTURE_ALIGN - 1);
}

// ---- board: addresses and downloads ------------------------------------------------
FxU32 zCGlideBoard::TexMinAddress(FxI32 tmu)
{
    if (!ValidTmu(tmu, "grTexMinAddress"))
        return 0;
    return 0;
}

FxU32 zCGlideBoard::TexMaxAddress(FxI32 tmu)
{
    if (!ValidTmu(tmu, "grTexMaxAddress"))
        return 0;
    // tmuRam counts megabytes, so the result is the size in bytes, one past the last address: 2
    // gives 2097152.
    return (FxU32)board.tmuRam * 1048576u;
}

void zCGlideBoard::TexSource(FxI32 tmu, FxU32 start, FxU32 evenOdd, const GrTexInfo* info)
{
    if (!ValidTmu(tmu, "grTexSource"))
        return;
    zTGlideTmuState& t = State().tmu[tmu];
    // A bad description switches the source off and leaves the other fields as they were.
    if (!info || !zGlideTexInfoValid(info->smallLod, info->largeLod, info->aspectRatio, info->format)) {
        Report(2, "glide: grTexSource: bad texture description");
        t.sourceSet = FXFALSE;
        return;
    }
    t.startAddress = start;
    // Stray bits are dropped here, so two sources that mean the same get the same key in Decoded.
    t.evenOdd = evenOdd & GR_MIPMAPLEVELMASK_BOTH;
    t.smallLod = info->smallLod;
    t.largeLod = info->largeLod;
    t.aspect = info->aspectRatio;
    t.format = info->format;
    t.sourceSet = FXTRUE;
    // Setting a source puts the unit back to plain addressing, so multibase has to be switched on
    // after it.
    t.multibase = FXFALSE;
}

void zCGlideBoard::TexMultibaseAddress(FxI32 tmu, FxI32 range, FxU32 start, FxU32 evenOdd, const GrTexInfo* info)
{
    (void)evenOdd;
    (void)info;
    if (!ValidTmu(tmu, "grTexMultibaseAddress"))
        return;
    // range indexes multibaseAddress below, so it must be checked first.
    if (range < GR_TEXBASE_256 || range > GR_TEXBASE_32_TO_1) {
        Report(2, "glide: grTexMultibaseAddress: bad range %d", range);
        return;
    }
    // Just the address is kept. Mask, aspect and format come from the unit's source, and
    // LevelAddress reads this value while multibase is on.
    State().tmu[tmu].multibaseAddress[range] = start;
}

// Drops the decoded copies of one unit that touch the bytes lo up to but not including hi.
// Pointers that Decoded returned for them are dead afterwards.
void zCGlideBoard::InvalidateTextures(FxI32 tmu, FxU32 lo, FxU32 hi)
{
    for (auto it = decoded.begin(); it != decoded.end();) {
        const zTDecoded& d = *it->second;
        // Both ranges are half open, so a copy of bytes 0 to 4096 survives a write that starts at
        // 4096. A copy without levels has lo at its maximum and hi at 0 and so matches no write.
        if (d.unit == tmu && d.lo < hi && lo < d.hi) {
            // The size must be taken off before the erase, because d refers into the entry being
            // freed.
            decodedBytes -= d.texels.size() * 4;
            it = decoded.erase(it);
        } else
            ++it;
    }
    StateChanged();
}

void zCGlideBoard::WriteTexMemory(FxI32 tmu, FxU32 address, const FxU8* src, size_t bytes)
{
    std::vector<FxU8>& mem = tmuMemory[tmu].bytes;
    // Memory is made on the first download, filled with zeros. Decoded reads missing memory as
    // zeros too, so copies made before this stay right.
    if (mem.empty())
        mem.assign((size_t)board.tmuRam * 1048576u, 0);
    if (bytes == 0)
        return;
    // The sum is taken in 64 bits, so an address near the top of the 32-bit range cannot wrap and
    // pass the test. A write over the end is cut: 512 bytes at 0x1FFF00 in 2 MB of memory keep
    // their first 256.
    if ((uint64_t)address + bytes > mem.size()) {
        Report(2, "glide: texture download to 0x%X (%zu bytes) goes past the end of texture memory", address, bytes);
        if (address >= mem.size())
            return;
        bytes = mem.size() - address;
    }
    // The order matters: Flush runs while the old bytes and their decoded copies still exist, then
    // the bytes change, and then the copies over that range go.
    Flush();
    std::memcpy(mem.data() + address, src, bytes);
    InvalidateTextures(tmu, address, (FxU32)(address + bytes));
}

void zCGlideBoard::TexDownloadMipMap(FxI32 tmu, FxU32 start, FxU32 evenOdd, const GrTexInfo* info, size_t dataSize)
{
    if (!ValidTmu(tmu, "grTexDownloadMipMap"))
        return;
    if (!info || !info->data || !zGlideTexInfoValid(info->smallLod, info->largeLod, info->aspectRatio, info->format)) {
        Report(2, "glide: grTexDownloadMipMap: bad texture description");
        return;
    }
    const FxU8* src = (const FxU8*)info->data;
    size_t srcOffset = 0;
    for (FxI32 l = info->largeLod; l <= info->smallLod; ++l) {
        const FxU32 bytes = zGlideLevelBytes(l, info->aspectRatio, info->format);
        if (InMask(l, evenOdd) && srcOffset < dataSize) {
            const FxU32 address = start + LevelOffset(info->largeLod, l, info->aspectRatio, info->format, evenOdd);
            WriteTexMemory(tmu, address, src + srcOffset, std::min<size_t>(bytes, dataSize - srcOffset));
        }
        // The source holds the levels left out by the mask as well, so its offset moves on for
        // each one, while LevelOffset skips them in texture memory. With the even mask on an 8-bit
        // square texture from 256, level 64 is read at 81920 and written at start + 65536.
        srcOffset += bytes;
    }
}

void zCGlideBoard::TexDownloadLevel(FxI32 tmu, FxU32 start, FxI32 thisLod, FxI32 largeLod, FxI32 aspect, FxI32 format,
                                    FxU32 evenOdd, const void* data, int firstRow, int lastRow, size_t dataSize)
{
    if (!ValidTmu(tmu, "grTexDownloadMipMapLevel"))
        return;
    if (!data || !zGlideTexInfoValid(thisLod, largeLod, aspect, format)) {
        Report(2, "glide: grTexDownloadMipMapLevel: bad level description");
        return;
    }
    // A level outside the mask is not an error; the call just has nothing to store.
    if (!InMask(thisLod, evenOdd))
        return;
    int w, h;
    zGlideLevelSize(thisLod, aspect, w, h);
    const size_t rowBytes = (size_t)w * zGlideTexBytesPerTexel(format);
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, h - 1);
    if (firstRow > lastRow)
        return;
    // data points to the start of the level, not to firstRow, so the same offset applies to source
    // and target. Rows 16 to 31 of a 64 x 64 16-bit level start at 2048 and take 2048 bytes.
    const size_t from = (size_t)firstRow * rowBytes;
    if (from >= dataSize)
        return;
    const size_t bytes = std::min((size_t)(lastRow - firstRow + 1) * rowBytes, dataSize - from);
    const FxU32 address = start + LevelOffset(largeLod, thisLod, aspect, format, evenOdd) + (FxU32)from;
    WriteTexMemory(tmu, address, (const FxU8*)data + from, bytes);
}

void zCGlideBoard::TexDownloadTable(FxI32 tmu, FxI32 type, const void* data, int first, int last)
{
    if (!ValidTmu(tmu, "grTexDownloadTable"))
        return;
    if (!data) {
        Report(2, "glide: grTexDownloadTable: no table");
        return;
    }
    zTGlideTmuMemory& m = tmuMemory[tmu];
    if (type == GR_TEXTABLE_PALETTE) {
        const FxU32* entries = ((const GuTexPalette*)data)->data;
        // The range is clamped to the 256 entries; entries outside it keep their earlier colours.
        first = std::max(first, 0);
        last = std::min(last, 255);
        for (int i = first; i <= last; ++i)
            m.palette[i] = 0xFF000000u | (entries[i] & 0xFFFFFFu);
        // The hash covers the whole stored palette, so a partial download counts too, and sending
        // the same colours again changes nothing. Decoded copies need no removal here: the hash is
        // in their key, so a new palette misses them and an earlier one finds them again.
        const uint64_t h = Hash(m.palette, sizeof(m.palette));
        if (h != m.paletteHash) {
            m.paletteHash = h;
            StateChanged();
        }
        return;
    }
    // type is the index into m.ncc and m.nccHash below, so other values must stop here. first and
    // last play no part for these tables.
    if (type != GR_TEXTABLE_NCC0 && type != GR_TEXTABLE_NCC1) {
        Report(2, "glide: grTexDownloadTable: unknown table type %d", type);
        return;
    }
    const GuNccTable* ncc = (const GuNccTable*)data;
    FxU32* t = m.ncc[type];
    // Four Y values are packed in each word, lowest byte first: entry 6 is in word 1, shifted by
    // 16.
    for (int i = 0; i < 16; ++i)
        t[i] = (ncc->packed_data[i >> 2] >> ((i & 3) * 8)) & 255;
    for (int row = 0; row < 4; ++row) {
        const FxU32 iw = ncc->packed_data[4 + row], qw = ncc->packed_data[8 + row];
        t[16 + row * 3 + 0] = (FxU32)Signed9(iw >> 18);
        t[16 + row * 3 + 1] = (FxU32)Signed9(iw >> 9);
        t[16 + row * 3 + 2] = (FxU32)Signed9(iw);
        t[28 + row * 3 + 0] = (FxU32)Signed9(qw >> 18);
        t[28 + row * 3 + 1] = (FxU32)Signed9(qw >> 9);
        t[28 + row * 3 + 2] = (FxU32)Signed9(qw);
    }
    const uint64_t h = Hash(t, sizeof(m.ncc[0]));
    if (h != m.nccHash[type]) {
        m.nccHash[type] = h;
        StateChanged();
    }
}

void zCGlideBoard::ConvertAndDownloadRle(FxI32 tmu, FxU32 start, FxI32 thisLod, FxI32 largeLod, FxI32 aspect,
                                         FxI32 format, FxU32 evenOdd, const FxU8* data, size_t dataSize, long rows,
                                         FxU32 u0, FxU32 v0, FxU32 w, FxU32 h, FxU32 dw, FxU32 dh, const FxU16* tlut)
{
    // The source is an 8-bit bitmap of `rows` rows, each row a count n and
    // n (run length, colour index) byte pairs; the rectangle (u0, v0, w, h)
    // of it is scaled to dw x dh texels through the 16-bit colour table.
    if (!ValidTmu(tmu, "ConvertAndDownloadRle"))
        return;
    // The limits bound the buffers allocated below and keep the scaling from dividing by zero. The
    // format must have two bytes a texel, because the colour table's entries are stored unchanged.
    if (!data || !tlut || rows <= 0 || rows > 4096 || w == 0 || h == 0 || w > 4096 || h > 4096 || dw == 0 ||
        dh == 0 || dw > 256 || dh > 256 || zGlideTexBytesPerTexel(format) != 2) {
        Report(2, "glide: ConvertAndDownloadRle: bad arguments");
        return;
    }
    std::vector<std::vector<FxU8>> bitmap((size_t)rows);
    size_t at = 0;
    for (long r = 0; r < rows && at < dataSize; ++r) {
        int n = data[at++];
        // The bytes 2, 3, 7, 1, 9 make the row 7 7 7 9. A pair is read if both its bytes are
        // there; when the data runs out, the remaining rows stay empty.
        while (n-- > 0 && at + 2 <= dataSize) {
            const int run = data[at], index = data[at + 1];
            at += 2;
            std::vector<FxU8>& row = bitmap[(size_t)r];
            // A row stops growing once it has 8192 texels, but its pairs are still stepped over,
            // so that the next row's count is found in the right place.
            if (row.size() < 8192)
                row.insert(row.end(), (size_t)run, (FxU8)index);
        }
    }
    std::vector<FxU16> texels((size_t)dw * dh, 0);
    for (FxU32 y = 0; y < dh; ++y)
        for (FxU32 x = 0; x < dw; ++x) {
            // Takes the nearest source texel, rounding down: with h = 128 and dh = 64, row 10
            // reads source row v0 + 20.
            const uint64_t sy = v0 + (uint64_t)y * h / dh, sx = u0 + (uint64_t)x * w / dw;
            // Points outside the bitmap keep texel value 0 and do not go through the colour table.
            if (sy < (uint64_t)rows && sx < bitmap[(size_t)sy].size())
                texels[(size_t)y * dw + x] = tlut[bitmap[(size_t)sy][(size_t)sx]];
        }
    int lw, lh;
    zGlideLevelSize(thisLod, aspect, lw, lh);
    if (!zGlideTexInfoValid(thisLod, largeLod, aspect, format))
        return;
    // TexDownloadLevel wants a complete level, so the scaled picture goes in the top left corner;
    // what is too large is cut off and what is missing stays 0.
    std::vector<FxU16> level((size_t)lw * lh, 0);
    for (int y = 0; y < lh && (FxU32)y < dh; ++y)
        for (int x = 0; x < lw && (FxU32)x < dw; ++x)
            level[(size_t)y * lw + x] = texels[(size_t)y * dw + x];
    TexDownloadLevel(tmu, start, thisLod, largeLod, aspect, format, evenOdd, level.data(), 0, lh - 1,
                     level.size() * 2);
}

// ---- decoded texels ------------------------------------------------------------------
bool zCGlideBoard::zTDecodedKey::operator==(const zTDecodedKey& o) const
{
    // A field that affects the decoded texels must be compared here, filled in by Decoded and, for
    // a good spread, hashed below.
    return start == o.start && evenOdd == o.evenOdd && unit == o.unit && smallLod == o.smallLod &&
           largeLod == o.largeLod && aspect == o.aspect && format == o.format && multibase == o.multibase &&
           std::memcmp(multibaseAddress, o.multibaseAddress, sizeof(multibaseAddress)) == 0 &&
           tableHash == o.tableHash;
}

size_t zCGlideBoard::zTDecodedKeyHash::operator()(const zTDecodedKey& k) const
{
    // Mixes in just fields that the comparison also checks, so equal keys get equal hashes.
    // Collisions cost time, not correctness.
    uint64_t h = k.start * 0x9E3779B97F4A7C15ull;
    h ^= ((uint64_t)k.unit << 56) ^ ((uint64_t)k.format << 48) ^ ((uint64_t)k.largeLod << 40) ^
         ((uint64_t)k.smallLod << 32) ^ ((uint64_t)k.aspect << 24) ^ ((uint64_t)k.evenOdd << 20) ^
         ((uint64_t)k.multibase << 19);
    h ^= k.tableHash + (h << 6) + (h >> 2);
    for (FxU32 a : k.multibaseAddress)
        h = h * 31 + a;
    return (size_t)h;
}

// Finds or makes the decoded copy for the unit's present source. The cache owns the result; the
// pointer holds until InvalidateTextures or TrimDecoded removes the entry, and adding others does
// not move it.
const zCGlideBoard::zTDecoded* zCGlideBoard::Decoded(int unit)
{
    const zTGlideTmuState& t = state.tmu[unit];
    const zTGlideTmuMemory& m = tmuMemory[unit];
    // Starts from zeros, so the multibase addresses compare equal for textures that do not use
    // them.
    zTDecodedKey key{};
    key.start = t.startAddress;
    key.evenOdd = t.evenOdd;
    key.unit = unit;
    key.smallLod = t.smallLod;
    key.largeLod = t.largeLod;
    key.aspect = t.aspect;
    key.format = t.format;
    key.multibase = t.multibase ? 1 : 0;
    if (t.multibase)
        std::memcpy(key.multibaseAddress, t.multibaseAddress, sizeof(key.multibaseAddress));
    const FxU32* ncc = m.ncc[t.nccTable == GR_NCCTABLE_NCC1 ? 1 : 0];
    // The table hash goes in the key for formats that read a table; for the others it stays 0, so
    // a palette change does not make them decode again.
    if (t.format == GR_TEXFMT_P_8 || t.format == GR_TEXFMT_AP_88)
        key.tableHash = m.paletteHash;
    else if (t.format == GR_TEXFMT_YIQ_422 || t.format == GR_TEXFMT_AYIQ_8422)
        key.tableHash = m.nccHash[t.nccTable == GR_NCCTABLE_NCC1 ? 1 : 0] ^ (uint64_t)(t.nccTable + 1);

    auto it = decoded.find(key);
    if (it != decoded.end()) {
        it->second->lastUse = useClock;
        return it->second.get();
    }

    auto d = std::make_unique<zTDecoded>();
    d->unit = unit;
    d->lastUse = useClock;
    // lo and hi start the wrong way round, so that the first level present sets both.
    d->lo = 0xFFFFFFFFu;
    d->hi = 0;
    size_t total = 0;
    for (int l = 0; l < 9; ++l) {
        d->present[l] = l >= t.largeLod && l <= t.smallLod && InMask(l, t.evenOdd);
        int w, h;
        zGlideLevelSize(l, t.aspect, w, h);
        // Sides are powers of two and at least 1, so counting trailing zeros gives the logarithm:
        // 64 gives 6.
        d->wlog[l] = (FxU8)__builtin_ctz((unsigned)w);
        d->hlog[l] = (FxU8)__builtin_ctz((unsigned)h);
        // Offsets count texels, not bytes. Levels that are absent get one too but add no room.
        d->offset[l] = total;
        if (d->present[l])
            total += (size_t)w * h;
    }
    d->texels.assign(total, 0);
    const std::vector<FxU8>& mem = m.bytes;
    const int bpp = zGlideTexBytesPerTexel(t.format);
    for (int l = 0; l < 9; ++l) {
        if (!d->present[l])
            continue;
        const int count = 1 << (d->wlog[l] + d->hlog[l]);
        const uint64_t address = LevelAddress(t, l);
        const uint64_t end = address + (uint64_t)count * bpp;
        d->lo = (FxU32)std::min<uint64_t>(d->lo, address);
        // The span runs from the lowest to the highest byte of the levels present, gaps included,
        // so InvalidateTextures may drop a copy too many but not one too few. Ends beyond 32 bits
        // are capped.
        d->hi = (FxU32)std::min<uint64_t>(std::max<uint64_t>(d->hi, end), 0xFFFFFFFFu);
        FxU32* out = d->texels.data() + d->offset[l];
        for (int i = 0; i < count; ++i) {
            const uint64_t a = address + (uint64_t)i * bpp;
            int v = 0;
            // Texels past the end of memory are decoded from value 0, which is not always black: a
            // palette format gives palette entry 0.
            if (a + bpp <= mem.size())
                v = bpp == 2 ? (mem[a] | (mem[a + 1] << 8)) : mem[a];
            out[i] = DecodeTexel(t.format, v, m.palette, ncc);
        }
    }
    decodedBytes += d->texels.size() * 4;
    // The plain pointer must be taken before the move, which leaves d empty.
    const zTDecoded* result = d.get();
    decoded.emplace(key, std::move(d));
    return result;
}

void zCGlideBoard::TrimDecoded()
{
    // 96 MB of decoded texels, at four bytes each.
    const size_t limit = (size_t)96 << 20;
    if (decodedBytes <= limit)
        return;
    std::vector<std::pair<uint64_t, zTDecodedKey>> old;
    for (const auto& [key, d] : decoded)
        if (d->lastUse < useClock)
            old.emplace_back(d->lastUse, key);
    std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Removes the longest unused first and goes down to half the limit, so that the next few
    // textures do not set off another trim.
    for (const auto& [use, key] : old) {
        if (decodedBytes <= limit / 2)
            break;
        // The lookup succeeds because the keys were copied from this map just above and each one
        // is erased once.
        auto it = decoded.find(key);
        decodedBytes -= it->second->texels.size() * 4;
        decoded.erase(it);
    }
}
