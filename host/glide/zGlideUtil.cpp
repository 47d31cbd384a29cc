// ============================================================================
//  zGlideUtil.cpp - the gu utilities
// ============================================================================
#include "zGlideUtil.h"
#include "zGlideBoard.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <memory>
#include <vector>

namespace {

zCGlideBoard& B() { return zGlideBoard(); }

// The result points into guMipMaps, so don't keep it across an allocation or a reset, which grow
// or empty that list.
zCGlideBoard::zTGuMipMap* MipMap(GrMipMapId_t id)
{
    if (id >= B().guMipMaps.size() || !B().guMipMaps[id].info.valid)
        return nullptr;
    return &B().guMipMaps[id];
}

// Level n has a longer side of 256 >> n: 256 gives 0, 32 gives 3 and 1 gives 8. A size that is no
// such power of two, like 100, gives -1.
int LodOfSize(int size)
{
    for (int lod = 0; lod <= 8; ++lod)
        if ((256 >> lod) == size)
            return lod;
    return -1;
}

} // namespace

// ---- texture-memory manager ---------------------------------------------------------
GrMipMapId_t zGuTexAllocate(GrChipID_t tmu, FxU8 oddEven, int width, int height, GrTextureFormat_t fmt,
                            GrMipMapMode_t mipMode, GrLOD_t smallLod, GrLOD_t largeLod, GrAspectRatio_t aspect,
                            GrTextureClampMode_t clampS, GrTextureClampMode_t clampT, GrTextureFilterMode_t minFilter,
                            GrTextureFilterMode_t magFilter, float lodBias, FxBool trilinear)
{
    if (!B().ValidTmu(tmu, "guTexAllocateMemory"))
        return GR_NULL_MIPMAP_HANDLE;
    if (!zGlideTexInfoValid(smallLod, largeLod, aspect, fmt) || (oddEven & GR_MIPMAPLEVELMASK_BOTH) == 0) {
        B().Report(2, "glide: guTexAllocateMemory: bad texture description");
        return GR_NULL_MIPMAP_HANDLE;
    }
    const FxU32 size = zGlideTexMemRequired(smallLod, largeLod, aspect, fmt, oddEven);
    const FxU32 start = B().guNextAddress[tmu];
    // The sum is made in 64 bits so that a large size cannot wrap round and pass the limit check.
    if ((uint64_t)start + size > B().TexMaxAddress(tmu) || B().guMipMaps.size() >= 65536) {
        B().Report(2, "glide: guTexAllocateMemory: texture memory full");
        return GR_NULL_MIPMAP_HANDLE;
    }
    zCGlideBoard::zTGuMipMap m;
    // Clears what is not set below, such as ncc_table, which stays zero until a download brings a
    // table.
    std::memset(&m.info, 0, sizeof(m.info));
    m.info.sst = 0;
    m.info.valid = FXTRUE;
    m.info.width = width;
    m.info.height = height;
    m.info.aspect_ratio = aspect;
    m.info.format = fmt;
    m.info.mipmap_mode = mipMode;
    m.info.magfilter_mode = magFilter;
    m.info.minfilter_mode = minFilter;
    m.info.s_clamp_mode = clampS;
    m.info.t_clamp_mode = clampT;
    // The field holds the bits of the float, not a converted number; zGuTexSource copies them back
    // the same way.
    std::memcpy(&m.info.lod_bias, &lodBias, sizeof(float));
    // "Min" and "max" go by image size, while LOD numbers run the other way: for 256 down to 32,
    // lod_max is 0 and lod_min is 3. Loops over the levels therefore count up from lod_max to
    // lod_min.
    m.info.lod_min = smallLod;
    m.info.lod_max = largeLod;
    m.info.tmu = tmu;
    m.info.odd_even_mask = oddEven & GR_MIPMAPLEVELMASK_BOTH;
    m.info.tmu_base_address = start;
    m.info.trilinear = trilinear;
    // The reserved size stays the ceiling for later changes in zGuTexChangeAttributes.
    m.size = size;
    B().guMipMaps.push_back(m);
    // Each map starts where the previous one on its TMU ended; a single map cannot be given back,
    // only all at once by zGuTexMemReset.
    B().guNextAddress[tmu] = start + size;
    return (GrMipMapId_t)(B().guMipMaps.size() - 1);
}

// Works on a copy and stores it only if the new shape is valid and still fits the bytes reserved
// at allocation, so a refused change leaves the record as it was. TMU, base address, odd/even
// mask, LOD bias and trilinear flag stay fixed. The TMU state is not touched here; zGuTexSource
// carries the new values there.
FxBool zGuTexChangeAttributes(GrMipMapId_t id, int width, int height, GrTextureFormat_t fmt, GrMipMapMode_t mipMode,
                              GrLOD_t smallLod, GrLOD_t largeLod, GrAspectRatio_t aspect, GrTextureClampMode_t clampS,
                              GrTextureClampMode_t clampT, GrTextureFilterMode_t minFilter,
                              GrTextureFilterMode_t magFilter)
{
    zCGlideBoard::zTGuMipMap* m = MipMap(id);
    if (!m)
        return FXFALSE;
    GrMipMapInfo n = m->info;     // -1 keeps a value
    if (width != -1) n.width = width;
    if (height != -1) n.height = height;
    if (fmt != -1) n.format = fmt;
    if (mipMode != -1) n.mipmap_mode = mipMode;
    if (smallLod != -1) n.lod_min = smallLod;
    if (largeLod != -1) n.lod_max = largeLod;
    if (aspect != -1) n.aspect_ratio = aspect;
    if (clampS != -1) n.s_clamp_mode = clampS;
    if (clampT != -1) n.t_clamp_mode = clampT;
    if (minFilter != -1) n.minfilter_mode = minFilter;
    if (magFilter != -1) n.magfilter_mode = magFilter;
    if (!zGlideTexInfoValid(n.lod_min, n.lod_max, n.aspect_ratio, n.format) ||
        zGlideTexMemRequired(n.lod_min, n.lod_max, n.aspect_ratio, n.format, n.odd_even_mask) > m->size)
        return FXFALSE;
    m->info = n;
    return FXTRUE;
}

// Resets the bookkeeping of both TMUs, not the texels. Ids start again at 0, so an old id kept by
// a caller may later name a different map.
void zGuTexMemReset()
{
    B().guMipMaps.clear();
    B().guNextAddress[0] = B().guNextAddress[1] = 0;
    B().guCurrent[0] = B().guCurrent[1] = GR_NULL_MIPMAP_HANDLE;
}

// Adds up every level from largest to smallest without regard to the odd/even mask, because the
// source data holds the full chain even if this TMU takes only half of the levels. An unknown id
// gives 0.
size_t zGuTexDataBytes(GrMipMapId_t id)
{
    const zCGlideBoard::zTGuMipMap* m = MipMap(id);
    if (!m)
        return 0;
    size_t bytes = 0;
    for (int l = m->info.lod_max; l <= m->info.lod_min; ++l)
        bytes += zGlideLevelBytes(l, m->info.aspect_ratio, m->info.format);
    return bytes;
}

size_t zGuTexLevelBytes(GrMipMapId_t id, GrLOD_t lod)
{
    const zCGlideBoard::zTGuMipMap* m = MipMap(id);
    if (!m || lod < m->info.lod_max || lod > m->info.lod_min)
        return 0;
    return zGlideLevelBytes(lod, m->info.aspect_ratio, m->info.format);
}

void zGuTexDownloadMipMap(GrMipMapId_t id, const void* src, size_t srcBytes, const GuNccTable* table)
{
    zCGlideBoard::zTGuMipMap* m = MipMap(id);
    if (!m || !src) {
        B().Report(2, "glide: guTexDownloadMipMap: no such mip map or no data");
        return;
    }
    // The table is only kept in the record here and reaches the TMU in zGuTexSource. Without one,
    // the table stored earlier stays.
    if (table)
        m->info.ncc_table = *table;
    GrTexInfo info{m->info.lod_min, m->info.lod_max, m->info.aspect_ratio, m->info.format, const_cast<void*>(src)};
    B().TexDownloadMipMap(m->info.tmu, m->info.tmu_base_address, m->info.odd_even_mask, &info, srcBytes);
}

void zGuTexDownloadMipMapLevel(GrMipMapId_t id, GrLOD_t lod, const void* src, size_t srcBytes)
{
    zCGlideBoard::zTGuMipMap* m = MipMap(id);
    // Valid levels satisfy lod_max <= lod <= lod_min; with 0 and 3 stored, lod 4 is refused.
    if (!m || !src || lod < m->info.lod_max || lod > m->info.lod_min) {
        B().Report(2, "glide: guTexDownloadMipMapLevel: no such mip map or level");
        return;
    }
    B().TexDownloadLevel(m->info.tmu, m->info.tmu_base_address, lod, m->info.lod_max, m->info.aspect_ratio,
                         m->info.format, m->info.odd_even_mask, src, 0, 255, srcBytes);
}

void zGuTexSource(GrMipMapId_t id)
{
    zCGlideBoard::zTGuMipMap* m = MipMap(id);
    if (!m) {
        B().Report(2, "glide: guTexSource: no such mip map %u", id);
        return;
    }
    const GrMipMapInfo& i = m->info;
    // No data pointer is needed, since the texels are already in texture memory and only their
    // place and shape matter.
    GrTexInfo info{i.lod_min, i.lod_max, i.aspect_ratio, i.format, nullptr};
    B().TexSource(i.tmu, i.tmu_base_address, i.odd_even_mask, &info);
    zTGlideTmuState& t = B().State().tmu[i.tmu];
    t.minFilter = i.minfilter_mode;
    t.magFilter = i.magfilter_mode;
    t.clampS = i.s_clamp_mode;
    t.clampT = i.t_clamp_mode;
    t.mipMode = i.mipmap_mode;
    t.lodBlend = i.trilinear ? 1 : 0;
    float bias;
    std::memcpy(&bias, &i.lod_bias, sizeof(float));
    // The bias is rounded to quarter levels, held to -32..31 quarters and scaled by 64: 0.6 gives
    // 2.4, then 2, then 128, and 100 ends at 31 * 64 = 1984. The inner clamp keeps lround's
    // argument small; a NaN or infinite bias leaves the previous lodBias in place.
    if (std::isfinite(bias))
        t.lodBias = (int)std::clamp(std::lround(std::clamp(bias, -100.f, 100.f) * 4.f), -32L, 31L) * 64;
    // These formats need an NCC table to decode, so the map's own table replaces whatever NCC0
    // held and is selected.
    if (i.format == GR_TEXFMT_YIQ_422 || i.format == GR_TEXFMT_AYIQ_8422) {
        B().TexDownloadTable(i.tmu, GR_TEXTABLE_NCC0, &i.ncc_table, 0, 255);
        t.nccTable = 0;
    }
    B().guCurrent[i.tmu] = id;
}

// ---- fog tables -------------------------------------------------------------------------
float zGuFogTableIndexToW(int i)
{
    // An index outside the table is moved to the nearest end.
    i = std::clamp(i, 0, GR_FOG_TABLE_SIZE - 1);
    // Four entries cover each doubling of w: i = 0 gives 8 / 8 = 1, i = 4 gives 16 / 8 = 2, and i
    // = 5 gives 16 / 7, about 2.29.
    return (float)(std::pow(2.0, 3.0 + (double)(i >> 2)) / (double)(8 - (i & 3)));
}

// The fog is 1 - e^-d with d = density * w, or the square of that product. With density 0.5, entry
// 4 (w = 2) has d = 1, so f is about 0.632 and the entry is 161.
void zGuFogGenerateExp(GrFog_t* table, float density, bool squared)
{
    for (int i = 0; i < GR_FOG_TABLE_SIZE; ++i) {
        double d = (double)density * zGuFogTableIndexToW(i);
        if (squared)
            d *= d;
        double f = 1.0 - std::exp(-d);
        // Written as a negated test so that NaN also becomes 0 before it can reach lround.
        if (!(f > 0.0))
            f = 0.0;
        table[i] = (GrFog_t)std::lround(std::min(f, 1.0) * 255.0);
    }
}

void zGuFogGenerateLinear(GrFog_t* table, float nearW, float farW)
{
    for (int i = 0; i < GR_FOG_TABLE_SIZE; ++i) {
        const double w = zGuFogTableIndexToW(i);
        double f;
        // An empty or reversed range would divide by zero or flip the ramp, so it becomes a step
        // at farW. Otherwise near 1 and far 5 give entry 4 (w = 2) a fog of 0.25, stored as 64.
        if (!(farW > nearW))
            f = w >= farW ? 1.0 : 0.0;
        else
            f = (w - nearW) / ((double)farW - nearW);
        if (!(f > 0.0))
            f = 0.0;
        table[i] = (GrFog_t)std::lround(std::min(f, 1.0) * 255.0);
    }
}

// ---- run-length images -------------------------------------------------------------------
int zGuEncodeRle16(void* dst, const FxU16* src, FxU32 width, FxU32 height)
{
    if (!src || width == 0 || height == 0)
        return 0;
    FxU16* out = (FxU16*)dst;
    size_t words = 0;
    for (FxU32 y = 0; y < height; ++y) {
        const FxU16* row = src + (size_t)y * width;
        FxU32 x = 0;
        while (x < width) {
            FxU32 run = 1;
            // A run ends with its row, and at 65535 because the count must fit one 16-bit word. A
            // row A A A B becomes 3, A, 1, B: 8 bytes.
            while (x + run < width && row[x + run] == row[x] && run < 65535)
                ++run;
            // A null dst takes the same path without writing, so a first call can tell how large
            // dst must be.
            if (out) {
                out[words] = (FxU16)run;
                out[words + 1] = row[x];
            }
            words += 2;
            x += run;
        }
    }
    return (int)std::min<size_t>(words * 2, 0x7FFFFFFF);
}

FxU16* zGuColorMipMap()
{
    // Built on the first call and shared by all later ones: the caller must not free it, and
    // anything written into it stays.
    static std::vector<FxU16> texels;
    if (texels.empty()) {
        static const FxU16 colors[9] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F, 0x07FF, 0xFFFF, 0x8410, 0x0000};
        // Levels follow each other without gaps, largest first, from 256 x 256 down to 1 x 1:
        // 87381 texels in all.
        for (int lod = 0; lod <= 8; ++lod)
            texels.insert(texels.end(), (size_t)(256 >> lod) * (256 >> lod), colors[lod]);
    }
    return texels.data();
}

// ---- .3DF files ---------------------------------------------------------------------------
namespace {

// The position of a name is the format number stored in the header, so the order must not change.
const char* const kFormatNames[16] = {"rgb332", "yiq",      "a8",     "i8",       "ai44", "p8",   "rsvd1", "rsvd2",
                                      "argb8332", "ayiq8422", "rgb565", "argb1555", "argb4444", "ai88", "ap88", "rsvd4"};

// unique_ptr skips the closer for a null pointer, so a failed fopen never reaches fclose.
struct zTFileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using zTFile = std::unique_ptr<FILE, zTFileCloser>;

// Characters that don't fit are dropped but still consumed, so the next read starts on the next
// line, or exactly at the binary data after the header. Trailing white space, including the '\r'
// of DOS line ends, is cut. A last line without '\n' still counts; false means the end of the file
// with no text left.
bool ReadLine(FILE* f, char* line, size_t size)
{
    size_t n = 0;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
        if (n + 1 < size)
            line[n++] = (char)c;
    line[n] = 0;
    while (n > 0 && (line[n - 1] == '\r' || std::isspace((unsigned char)line[n - 1])))
        line[--n] = 0;
    return c != EOF || n > 0;
}

// Reads the text header; the file is left at the table or texel data.
bool ReadHeader(FILE* f, Gu3dfInfo& info)
{
    char line[256];
    if (!ReadLine(f, line, sizeof(line)) || std::tolower((unsigned char)line[0]) != '3' ||
        std::tolower((unsigned char)line[1]) != 'd')
        return false;
    // Leaves the first line that is not a '#' comment in the buffer; it must be the format name.
    do {
        if (!ReadLine(f, line, sizeof(line)))
            return false;
    } while (line[0] == '#');
    int format = -1;
    for (int i = 0; i < 15; ++i)
        if (strcasecmp(line, kFormatNames[i]) == 0)
            format = i;
    int smallest = 0, largest = 0, aw = 0, ah = 0;
    // The || chain fixes the reading order: the LOD line is read and parsed before the aspect
    // line.
    if (format < 0 || !ReadLine(f, line, sizeof(line)) || std::sscanf(line, "lod range: %d %d", &smallest, &largest) != 2 ||
        !ReadLine(f, line, sizeof(line)) || std::sscanf(line, "aspect ratio: %d %d", &aw, &ah) != 2)
        return false;
    const int smallLod = LodOfSize(smallest), largeLod = LodOfSize(largest);
    // The file gives sizes in texels, so "lod range: 1 256" yields smallLod 8 and largeLod 0.
    // Equal values are a single level.
    if (smallLod < 0 || largeLod < 0 || smallLod < largeLod)
        return false;
    // The row index is the aspect code: 8:1 is 0, 1:1 is 3 and 1:8 is 6.
    static const int kAspects[7][2] = {{8, 1}, {4, 1}, {2, 1}, {1, 1}, {1, 2}, {1, 4}, {1, 8}};
    int aspect = -1;
    for (int a = 0; a < 7; ++a)
        if (kAspects[a][0] == aw && kAspects[a][1] == ah)
            aspect = a;
    if (aspect < 0)
        return false;
    int w, h;
    zGlideLevelSize(largeLod, aspect, w, h);
    // The info is written only after all header checks have passed.
    info.header.width = (FxU32)w;
    info.header.height = (FxU32)h;
    info.header.small_lod = smallLod;
    info.header.large_lod = largeLod;
    info.header.aspect_ratio = aspect;
    info.header.format = format;
    info.mem_required = zGlideTexMemRequired(smallLod, largeLod, aspect, format, GR_MIPMAPLEVELMASK_BOTH);
    return true;
}

// The high byte comes first, and the cast through int16_t keeps the sign: FF FE reads as -2.
bool ReadBig16(FILE* f, int& v)
{
    const int hi = std::fgetc(f), lo = std::fgetc(f);
    if (hi == EOF || lo == EOF)
        return false;
    v = (int16_t)(FxU16)((hi << 8) | lo);
    return true;
}

} // namespace

// Reads only the header and leaves info->data alone, so a caller can size a buffer from the
// result, set the pointer and then call zGu3dfLoad, which parses the header again.
FxBool zGu3dfGetInfo(const char* filename, Gu3dfInfo* info)
{
    if (!filename || !info)
        return FXFALSE;
    zTFile f(std::fopen(filename, "rb"));
    if (!f) {
        B().Report(2, "glide: gu3dfGetInfo: cannot open \"%s\"", filename);
        return FXFALSE;
    }
    if (!ReadHeader(f.get(), *info)) {
        B().Report(2, "glide: gu3dfGetInfo: \"%s\" has no valid 3DF header", filename);
        return FXFALSE;
    }
    return FXTRUE;
}

FxBool zGu3dfLoad(const char* filename, Gu3dfInfo* info)
{
    if (!filename || !info)
        return FXFALSE;
    zTFile f(std::fopen(filename, "rb"));
    if (!f || !ReadHeader(f.get(), *info)) {
        B().Report(2, "glide: gu3dfLoad: cannot read \"%s\"", filename);
        return FXFALSE;
    }
    const int format = info->header.format;
    if (format == GR_TEXFMT_YIQ_422 || format == GR_TEXFMT_AYIQ_8422) {
        int v[40];
        for (int& x : v)
            if (!ReadBig16(f.get(), x))
                return FXFALSE;
        GuNccTable& t = info->table.nccTable;
        for (int i = 0; i < 16; ++i)
            t.yRGB[i] = (FxU8)v[i];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) {
                t.iRGB[r][c] = (FxI16)v[16 + r * 3 + c];
                t.qRGB[r][c] = (FxI16)v[28 + r * 3 + c];
            }
        // Words 0 to 3 take four Y values each, the first in the lowest byte: 1, 2, 3, 4 pack to
        // 0x04030201.
        for (int i = 0; i < 4; ++i)
            t.packed_data[i] = (FxU32)t.yRGB[i * 4] | ((FxU32)t.yRGB[i * 4 + 1] << 8) |
                               ((FxU32)t.yRGB[i * 4 + 2] << 16) | ((FxU32)t.yRGB[i * 4 + 3] << 24);
        for (int r = 0; r < 4; ++r) {
            t.packed_data[4 + r] = ((FxU32)(t.iRGB[r][0] & 0x1FF) << 18) | ((FxU32)(t.iRGB[r][1] & 0x1FF) << 9) |
                                   (FxU32)(t.iRGB[r][2] & 0x1FF);
            t.packed_data[8 + r] = ((FxU32)(t.qRGB[r][0] & 0x1FF) << 18) | ((FxU32)(t.qRGB[r][1] & 0x1FF) << 9) |
                                   (FxU32)(t.qRGB[r][2] & 0x1FF);
        }
    } else if (format == GR_TEXFMT_P_8 || format == GR_TEXFMT_AP_88) {
        for (FxU32& e : info->table.palette.data) {
            FxU8 b[4];
            if (std::fread(b, 1, 4, f.get()) != 4)
                return FXFALSE;
            // Palette entries are stored high byte first: 00 FF 80 10 becomes 0x00FF8010.
            e = ((FxU32)b[0] << 24) | ((FxU32)b[1] << 16) | ((FxU32)b[2] << 8) | b[3];
        }
    }
    // Tested only after the table is read, so header and table are already filled in when this
    // fails.
    if (!info->data) {
        B().Report(2, "glide: gu3dfLoad: no buffer for the texels of \"%s\"", filename);
        return FXFALSE;
    }
    // 16-bit texels are little-endian, as this system writes them
    size_t bytes = 0;
    // The file holds the levels back to back, and one read takes them all; info->data must have
    // room for this sum.
    for (int l = info->header.large_lod; l <= info->header.small_lod; ++l)
        bytes += zGlideLevelBytes(l, info->header.aspect_ratio, format);
    if (std::fread(info->data, 1, bytes, f.get()) != bytes) {
        B().Report(2, "glide: gu3dfLoad: \"%s\" is too short", filename);
        return FXFALSE;
    }
    return FXTRUE;
}
