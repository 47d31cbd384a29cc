// ============================================================================
//  zRndGlide_3df.cpp - .3DF texture files and TGA conversion
//
//  A .3DF file is a four-line text header, an NCC table or palette for the
//  formats that have one, the texel data of all levels (largest first) and
//  an 11-byte trailer (chroma-key flag, alpha flag, mean colour). The readers
//  report nothing; the texture class does. Conversion runs the texture
//  converter's command line into DIR_COMPILED_TEXTURES.
// ============================================================================
#include "zRndGlide_Tex.h"

#include "hostPath.h"
#include "texus.h"
#include "zConfig.h"
#include "zDisk.h"
#include "zError.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The reader's name table: exactly these, in format-code order.
const char* const kFormatNames[15] = {
    "rgb332", "yiq",      "a8",     "i8",       "ai44",     "p8",   "rsvd1", "rsvd2",
    "argb8332", "ayiq8422", "rgb565", "argb1555", "argb4444", "ai88", "ap88",
};

// One ratio as the aspect line gives it, with its Glide code. In the rows below one side is always
// 1, which the size computation in Read3dfHeader relies on.
struct zTAspectRow {
    int         w, h, code;
};
const zTAspectRow kAspects[7] = {
    {8, 1, GR_ASPECT_8x1}, {4, 1, GR_ASPECT_4x1}, {2, 1, GR_ASPECT_2x1}, {1, 1, GR_ASPECT_1x1},
    {1, 2, GR_ASPECT_1x2}, {1, 4, GR_ASPECT_1x4}, {1, 8, GR_ASPECT_1x8},
};

// Counts the halvings from 256 down to the level's larger side: 64 takes two (256, 128, 64) and
// gives 2. Sizes have to be powers of two from 1 to 256, which Read3dfHeader checks first.
int LodOfCount(int texels)                              // 256 -> 0 ... 1 -> 8
{
    int lod = 0;
    for (int n = 256; n > texels; n >>= 1)
        ++lod;
    return lod;
}

// 0 passes this test as well, so callers need their own range check.
bool IsPowerOfTwo(int v) { return (v & (v - 1)) == 0; }

// `count` big-endian values of `bytes` bytes each, read at once.
bool ReadBigEndian(zFILE& file, int bytes, int count, uint32_t* values)
{
    // Holds the largest request made here, a palette of 256 entries of 4 bytes. A bigger table
    // needs a bigger buffer.
    uint8_t raw[1024];
    if (file.Read(raw, long(bytes) * count) != long(bytes) * count)
        return false;
    for (int i = 0; i < count; ++i) {
        uint32_t v = 0;
        // The first byte ends up highest: 12 34 becomes 0x1234 on a host of either byte order.
        for (int b = 0; b < bytes; ++b)
            v = v << 8 | raw[i * bytes + b];
        values[i] = v;
    }
    return true;
}

bool ReadNcc(zFILE& file, TxNccTable& ncc)
{
    uint32_t v[40];
    if (!ReadBigEndian(file, 2, 40, v))
        return false;
    for (int i = 0; i < 16; ++i)
        ncc.yRGB[i] = uint8_t(v[i]);
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 3; ++c) {
            // The nine bits are kept without extending the sign, so 0xFFFF is stored as 0x1FF, not
            // as -1.
            ncc.iRGB[row][c] = int16_t(v[16 + row * 3 + c] & 0x1FF);
            ncc.qRGB[row][c] = int16_t(v[28 + row * 3 + c] & 0x1FF);
        }
    // The packed form repeats the same table in 12 words. Words 0 to 3 take four luminance values
    // each, the lowest index in the lowest byte.
    for (int w = 0; w < 4; ++w)
        ncc.packed[w] = uint32_t(ncc.yRGB[w * 4]) | uint32_t(ncc.yRGB[w * 4 + 1]) << 8 |
                        uint32_t(ncc.yRGB[w * 4 + 2]) << 16 | uint32_t(ncc.yRGB[w * 4 + 3]) << 24;
    // Three 9-bit fields fill bits 0 to 26, the first component highest.
    auto pack = [](const int16_t* row) {
        return uint32_t(row[0] & 0x1FF) << 18 | uint32_t(row[1] & 0x1FF) << 9 | uint32_t(row[2] & 0x1FF);
    };
    for (int row = 0; row < 4; ++row) {
        ncc.packed[4 + row] = pack(ncc.iRGB[row]);
        ncc.packed[8 + row] = pack(ncc.qRGB[row]);
    }
    return true;
}

// The comparison is case-sensitive, so the name must be in upper case already. The length test
// keeps the start position from wrapping below zero for short names.
bool NameEndsWithTga(const zTEXT& upperName)
{
    return upperName.size() >= 4 && upperName.compare(upperName.size() - 4, 4, ".TGA") == 0;
}

} // namespace

// ---- Readers ---------------------------------------------------------------------------------------------
int Read3dfHeader(zFILE& file, Glide3dfInfo& info, int& version)
{
    // Takes only "3d" or "3D"; the "f" that follows is left for the version read below.
    char magic[2];
    if (file.Read(magic, 2) != 2 || magic[0] != '3' || (magic[1] != 'd' && magic[1] != 'D'))
        return 0;

    // "f v2.0": the numbers at the fourth and the sixth byte.
    char ver[7] = {};
    if (file.Read(ver, 6) != 6)
        ver[0] = 0;                                     // a short line still yields its numbers as far as read
    // atoi stops at the dot, so "f v2.0" gives 2 * 256 + 0 = 512. The array's seventh byte stays 0
    // and ends the string.
    version = atoi(ver + 3) * 256 + atoi(ver + 5);

    // The version line's line feed, then the format line after any "#"
    // comment lines.
    char ch = 0;
    if (file.ReadChar(ch) != 0)
        return 0;
    zTEXT formatLine, lodLine, aspectLine;
    do {
        // Without this test a file holding nothing but comment lines would never leave the loop.
        // An empty line does end it, and then fails as a format name.
        if (file.Eof())
            return 0;
        file.Read(formatLine);
    } while (!formatLine.empty() && formatLine[0] == '#');
    file.Read(lodLine);
    file.Read(aspectLine);
    int smallest = 0, largest = 0, ratioW = 0, ratioH = 0;
    // The smaller level comes first in the line, as in "lod range: 1 256".
    if (sscanf(lodLine.c_str(), "lod range: %i %i", &smallest, &largest) != 2)
        return 0;
    if (sscanf(aspectLine.c_str(), "aspect ratio: %i %i", &ratioW, &ratioH) != 2)
        return 0;

    // The longest names have eight characters. Taking nine lets a longer word fail instead of
    // matching by its beginning. The index found is the format code itself.
    const std::string name = formatLine.substr(0, 9);
    int format = -1;
    for (int i = 0; i < 15; ++i)
        if (name == kFormatNames[i])
            format = i;
    if (format < 0)
        return 0;

    // The lower bounds are needed besides the power-of-two test, which lets 0 through.
    if (!IsPowerOfTwo(largest) || !IsPowerOfTwo(smallest) || largest < 1 || largest > 256 || smallest < 1 ||
        smallest > largest)
        return 0;

    const zTAspectRow* aspect = nullptr;
    for (const zTAspectRow& row : kAspects)
        if (row.w == ratioW && row.h == ratioH)
            aspect = &row;
    if (!aspect)
        return 0;
    // Each side is divided by the other side's ratio, so the larger one gets the full level size:
    // 4:1 at 256 gives 256 / 1 = 256 by 256 / 4 = 64.
    int w = largest / aspect->h, h = largest / aspect->w;
    if (w < 1 || h < 1)
        return 0;                                       // a ratio wider than the level (8:1 of 4 texels)

    // The header is filled only after every check has passed; a rejected file leaves info as it
    // was.
    info.header.width = w;
    info.header.height = h;
    info.header.aspectRatio = aspect->code;
    info.header.format = format;
    info.header.smallLod = LodOfCount(smallest);
    info.header.largeLod = LodOfCount(largest);

    // Adds up all levels, with no side going below 1: 8:1 from 8 down to 1 is 8 + 4 + 2 + 1 = 15
    // texels. Format codes below 8 take one byte per texel, the others two, so 15 or 30 bytes.
    uint32_t texels = uint32_t(w) * uint32_t(h);
    for (int level = largest; level > smallest; level >>= 1) {
        if (w > 1)
            w >>= 1;
        if (h > 1)
            h >>= 1;
        texels += uint32_t(w) * uint32_t(h);
    }
    info.memRequired = texels * (format < 8 ? 1u : 2u);
    return 1;
}

// Continues where Read3dfHeader stopped and depends on its format and memRequired. The caller
// provides info.data with room for memRequired bytes; on a short read it may be partly filled.
int Read3dfData(zFILE& file, Glide3dfInfo& info)
{
    const int format = info.header.format;
    if (format == GR_TEXFMT_YIQ_422 || format == GR_TEXFMT_AYIQ_8422) {
        if (!ReadNcc(file, info.table.nccTable))
            return 0;
    } else if (format == GR_TEXFMT_P_8 || format == GR_TEXFMT_AP_88) {
        if (!ReadBigEndian(file, 4, 256, info.table.palette))
            return 0;
    }
    // The table has been read by now even without a buffer, but the call succeeds only if no texel
    // data was due.
    if (!info.data)
        return info.memRequired == 0;
    return file.Read(info.data, long(info.memRequired)) == long(info.memRequired);
}

// Must follow Read3dfData, since the trailer comes right after the texels. The trailer is left
// untouched unless all 11 bytes arrive.
int Read3dfTrailer(zFILE& file, zTRndGlide_3dfTrailer& trailer)
{
    uint8_t b[11];
    if (file.Read(b, 11) != 11)
        return 0;
    // Both flags are 32-bit values with the low byte first, unlike the big-endian tables before
    // the texels.
    trailer.chromaKeyed = int(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    trailer.hasAlpha = int(uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24);
    trailer.meanRed = b[8];
    trailer.meanGreen = b[9];
    trailer.meanBlue = b[10];
    return 1;
}

// ---- Conversion ------------------------------------------------------------------------------------------
void ConvertTgaTo3df(const zTEXT& sourcePath)
{
    zconfig.ChangeDir(zDIR_COMPILED_TEXTURES);
    zTEXT path = sourcePath;
    ExpandRootPathAndSetDir(path, 1);
    zLOG::Info("C: Converting TGA texture " + path + " to 3DF...");
    // "16BIT" counts anywhere in the expanded path, folder names included, and only in upper case.
    const char* format = path.find("16BIT") != std::string::npos ? "rgb565" : "yiq";
    // Laid out like a command line with the program name first. The last entry points into path,
    // which must stay unchanged until the converter returns.
    const char* const argv[6] = {"texus", "-t", format, "-o", ".3df", path.c_str()};
    texus(6, argv);
    SetProcessDir(0);
}

zTEXT Get3dfName(const zTEXT& sourceName)
{
    const size_t dot = sourceName.find_last_of('.');
    const size_t slash = sourceName.find_last_of("\\/");
    // A dot before the last slash belongs to a folder: "A.B\SKY" becomes "A.B\SKY.3DF", while
    // "SKY.TGA" becomes "SKY.3DF".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return zTEXT(hasExt ? sourceName.substr(0, dot) : std::string(sourceName)) + ".3DF";
}

// Walks the current directory and everything below it. found grows by one for each TGA met,
// including those already up to date.
int ConvertTextureTree(int& found)
{
    hpFINDDATA entry;
    const intptr_t search = hpFindFirst("*.*", &entry);
    if (search < 0)
        return 0;
    do {
        zTEXT name = entry.name;
        name.ToUpper();
        if (entry.attrib & hpATTR_DIR) {
            // Skips "." and "..", which would recurse without end, and any other folder whose name
            // starts with a dot. continue still runs hpFindNext in the loop condition.
            if (name[0] == '.' || hpChDir(entry.name) != 0)
                continue;
            ConvertTextureTree(found);
            // One step up is enough because the nested walk goes back to its own directory after
            // every file.
            hpChDir("..");
            continue;
        }
        if (!NameEndsWithTga(name))
            continue;
        ++found;
        // Remembered because the check and the conversion below change the current directory,
        // while the walk depends on it.
        const std::string here = hpGetCwd();
        const zTEXT compiledName = Get3dfName(name);
        const zTEXT sourcePath = zTEXT(here) + "\\" + name;

        zconfig.ChangeDir(zDIR_COMPILED_TEXTURES);
        hpFINDDATA compiled;
        const zTEXT compiledPath = zFILE::GetPhysicalCurrentDir() + compiledName;
        // Converts when the compiled file is missing or older than its source; equal times count
        // as up to date.
        if (hpStat(compiledPath, &compiled) != 0 || compiled.timeWrite < entry.timeWrite)
            ConvertTgaTo3df(sourcePath);
        hpChDir(here);
    } while (hpFindNext(search, &entry) == 0);
    hpFindClose(search);
    return 1;
}

// Starts from the current directory, so the caller has to change to the texture root first.
int ConvertTextureTree()
{
    int found = 0;
    return ConvertTextureTree(found);
}
